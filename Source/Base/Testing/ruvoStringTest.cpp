/*
 * Checks the text class ruvoString, above all who owns the characters. A string either owns a
 * buffer, whose size in bytes GetSize returns, or refers to text owned elsewhere, and then GetSize
 * is 0. Set makes it refer, while copying, assigning, appending and writing through an index lead
 * to a buffer of its own. Many tests therefore check the text together with the size, and pass a
 * string its own characters to see that they survive the change. Null text is kept apart from
 * empty text throughout.
 */
#include "ruvoString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/string.h>

// A default string is empty but not null, and owns no buffer, hence the size of 0.
TEST(ruvoString, DefaultRefersToEmptyConstantText)
{
  ruvoString s;
  ASSERT_NE(s.GetCStr(), nullptr);
  EXPECT_STREQ(s.GetCStr(), "");
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_TRUE(s == "");
  EXPECT_FALSE(s == nullptr);
}

TEST(ruvoString, NullTextComparesBeforeEveryText)
{
  ruvoString s;
  // Set is the way to get a null text in these tests; the constructors turn null into an empty
  // text.
  s.Set(nullptr);
  EXPECT_EQ(s.GetCStr(), nullptr);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_TRUE(s == nullptr);
  EXPECT_FALSE(s != nullptr);
  EXPECT_FALSE(s < nullptr);
  EXPECT_FALSE(s > nullptr);
  EXPECT_TRUE(s < "a");
  EXPECT_FALSE(s > "a");
  // Null and empty differ in comparisons even though both have length 0.
  EXPECT_TRUE(s != "");

  ruvoString present("b");
  EXPECT_TRUE(present > nullptr);
  EXPECT_FALSE(present < nullptr);
  EXPECT_TRUE(present != nullptr);
  EXPECT_TRUE(present < "c");
  EXPECT_TRUE(present > "a");

  // Copying a null text gives an owned empty text.
  ruvoString copy(s);
  ASSERT_NE(copy.GetCStr(), nullptr);
  EXPECT_STREQ(copy.GetCStr(), "");
  // The single byte is the terminator, so the copy owns a buffer where its source had none.
  EXPECT_EQ(copy.GetSize(), 1);
}

TEST(ruvoString, CompareOrdersNullFirst)
{
  // With a null on one side the results are exactly 1 and -1. Between two texts only the sign is
  // checked, as with strcmp.
  EXPECT_EQ(ruvoString::Compare(nullptr, nullptr), 0);
  EXPECT_EQ(ruvoString::Compare("a", nullptr), 1);
  EXPECT_EQ(ruvoString::Compare(nullptr, "a"), -1);
  EXPECT_LT(ruvoString::Compare("abc", "abd"), 0);
  // The first byte that differs decides, not the length.
  EXPECT_GT(ruvoString::Compare("b", "abc"), 0);
  EXPECT_EQ(ruvoString::Compare("abc", "abc"), 0);
  // Byte-wise: bytes above 127 sort after ASCII.
  EXPECT_GT(ruvoString::Compare("\xc3\xa9", "z"), 0);
}

TEST(ruvoString, ConstructionAlwaysOwnsACopy)
{
  char text[] = "abc";
  ruvoString s(text);
  // Changing the source afterwards shows that the constructor copied the characters instead of
  // keeping the pointer.
  text[0] = 'x';
  EXPECT_STREQ(s.GetCStr(), "abc");
  EXPECT_EQ(s.GetSize(), 4);

  ruvoString fromNull(static_cast<const char*>(nullptr));
  EXPECT_STREQ(fromNull.GetCStr(), "");
  EXPECT_EQ(fromNull.GetSize(), 1);

  ruvoString referenced;
  referenced.Set("constant");
  ruvoString copy(referenced);
  // Copying a string that only refers to its text still gives a buffer of its own, here 8
  // characters and the terminator.
  EXPECT_NE(copy.GetCStr(), referenced.GetCStr());
  EXPECT_STREQ(copy.GetCStr(), "constant");
  EXPECT_EQ(copy.GetSize(), 9);

  ruvoString fromStd(std::string("std"));
  EXPECT_STREQ(fromStd.GetCStr(), "std");
}

TEST(ruvoString, WxStringsConvertAsUTF8)
{
  // The literal is split because a hex escape takes in every hex digit that follows, so "\x9fe"
  // would be read as one escape.
  const wxString wide = wxString::FromUTF8("Gr\xc3\xb6\xc3\x9f"
                                           "e \xe2\x82\xac");
  ruvoString s(wide);
  EXPECT_STREQ(s.GetCStr(),
               "Gr\xc3\xb6\xc3\x9f"
               "e \xe2\x82\xac");
  EXPECT_EQ(s.GetSize(), s.Length() + 1);
  EXPECT_TRUE(s.ToWxString() == wide);

  ruvoString assigned("a much longer text than the next one");
  const int size = assigned.GetSize();
  assigned = wxString::FromUTF8("\xc3\xa9t\xc3\xa9");
  EXPECT_STREQ(assigned.GetCStr(), "\xc3\xa9t\xc3\xa9");
  // The new text needs 6 bytes and fits the old buffer, which keeps its size.
  EXPECT_EQ(assigned.GetSize(), size);
}

TEST(ruvoString, AssignmentGrowsToFitAndNeverShrinks)
{
  ruvoString s("ab");
  EXPECT_EQ(s.GetSize(), 3);
  s = "abcdef";
  EXPECT_STREQ(s.GetCStr(), "abcdef");
  EXPECT_EQ(s.GetSize(), 7);
  s = "xy";
  EXPECT_STREQ(s.GetCStr(), "xy");
  EXPECT_EQ(s.GetSize(), 7);
  // A text as long as the buffer needs one byte more.
  s.Copy("1234567");
  // Seven characters and the terminator need 8 bytes, one more than the 7 that were there.
  EXPECT_EQ(s.GetSize(), 8);

  ruvoString nullText;
  nullText.Set(nullptr);
  ruvoString owning("abc");
  // Assigning a null text leaves a string that owns its text unchanged, but gives one without a
  // buffer an owned empty text, as the next case shows.
  owning = nullText;
  EXPECT_STREQ(owning.GetCStr(), "abc");
  ruvoString fresh;
  fresh = nullText;
  EXPECT_STREQ(fresh.GetCStr(), "");
  EXPECT_EQ(fresh.GetSize(), 1);

  ruvoString self("keep");
  const ruvoString& alias = self;
  self = alias;
  EXPECT_STREQ(self.GetCStr(), "keep");
}

TEST(ruvoString, AssignmentFromOwnTextKeepsIt)
{
  ruvoString s("prefix/name");
  // The source lies inside the buffer being written. The first 7 characters are "prefix/", so
  // "name" has to move to the front without being overwritten or freed first.
  s.Copy(s.GetCStr() + 7);
  EXPECT_STREQ(s.GetCStr(), "name");
  s.Copy(s.GetCStr());
  EXPECT_STREQ(s.GetCStr(), "name");

  ruvoString referenced;
  referenced.Set("constant text");
  // The pointer stays the same but the string must end up with its own copy, which the size above
  // 0 shows.
  referenced.Copy(referenced.GetCStr());
  EXPECT_STREQ(referenced.GetCStr(), "constant text");
  EXPECT_GT(referenced.GetSize(), 0);
}

TEST(ruvoString, SetRefersWithoutCopying)
{
  // Set keeps the pointer only, so the text must outlive the string. Static storage ensures that
  // here.
  static const char text[] = "literal";
  ruvoString s("owned");
  s.Set(text);
  EXPECT_EQ(s.GetCStr(), text);
  EXPECT_EQ(s.GetSize(), 0);

  // Writing makes a copy; the constant text is never written.
  *s[0] = 'L';
  // The index operator returns a pointer to the character and must first copy the text it refers
  // to. The copy takes 7 characters and the terminator, so 8 bytes.
  EXPECT_STREQ(s.GetCStr(), "Literal");
  EXPECT_STREQ(text, "literal");
  EXPECT_EQ(s.GetSize(), 8);

  // Referring to a part of its own buffer keeps the text valid.
  s.Set(s.GetCStr() + 3);
  // The pointer was 3 characters into the string's own "Literal", which Set must not free before
  // the text has been taken over.
  EXPECT_STREQ(s.GetCStr(), "eral");
}

TEST(ruvoString, SetSizeCutsAndZeroFrees)
{
  ruvoString s("abcdef");
  // The size includes the terminator, so 4 bytes leave 3 characters of text. Growing to 20
  // afterwards does not bring back what was cut.
  EXPECT_EQ(s.SetSize(4), 0);
  EXPECT_STREQ(s.GetCStr(), "abc");
  EXPECT_EQ(s.GetSize(), 4);
  EXPECT_EQ(s.SetSize(20), 0);
  EXPECT_STREQ(s.GetCStr(), "abc");
  EXPECT_EQ(s.SetSize(0), 0);
  EXPECT_STREQ(s.GetCStr(), "");
  EXPECT_EQ(s.GetSize(), 0);
  // A negative size is refused with -1; the calls above return 0 for success.
  EXPECT_EQ(s.SetSize(-1), -1);
}

TEST(ruvoString, IndexOnNullTextGivesOwnedEmptyText)
{
  ruvoString s;
  s.Set(nullptr);
  // Even on a null text the caller gets a pointer it may read, so a one-byte buffer holding the
  // terminator is made.
  char* p = s[0];
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, '\0');
  EXPECT_STREQ(s.GetCStr(), "");
  EXPECT_EQ(s.GetSize(), 1);
}

TEST(ruvoString, DuplicateIsCallersCopy)
{
  ruvoString s("dup");
  // The caller owns the copy and frees it with delete[], which is what unique_ptr<char[]> does.
  std::unique_ptr<char[]> copy(s.Duplicate());
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy.get(), "dup");
  EXPECT_NE(copy.get(), s.GetCStr());
  s.Set(nullptr);
  // A null text has no duplicate, unlike the copy constructor, which gives an empty text.
  EXPECT_EQ(s.Duplicate(), nullptr);
}

TEST(ruvoString, AppendGrowsToExactlyWhatIsNeeded)
{
  ruvoString s("abc");
  s.Append("def");
  EXPECT_STREQ(s.GetCStr(), "abcdef");
  // After this append the buffer is 8 bytes for 6 characters, one more than the length plus
  // terminator that an assignment takes.
  EXPECT_EQ(s.GetSize(), 8);
  s.Append(nullptr);
  EXPECT_STREQ(s.GetCStr(), "abcdef");

  ruvoString referenced;
  referenced.Set("ref");
  // Appending nothing still turns the referenced text into an owned one.
  referenced.Append("");
  EXPECT_GT(referenced.GetSize(), 0);
  EXPECT_STREQ(referenced.GetCStr(), "ref");

  ruvoString chained;
  chained << "n=" << 42 << ", x=" << 0.5 << ruvoString("!");
  EXPECT_STREQ(chained.GetCStr(), "n=42, x=0.5!");
}

TEST(ruvoString, AppendOfOwnTextSurvivesTheResize)
{
  ruvoString s("abc");
  // The source is the string's own buffer, which growing may replace, and whose terminator the
  // first appended character overwrites. Both the position and the length must be settled
  // beforehand.
  s.Append(s.GetCStr());
  EXPECT_STREQ(s.GetCStr(), "abcabc");
  s.Append(s.GetCStr() + 4);
  EXPECT_STREQ(s.GetCStr(), "abcabcbc");
}

// With 17 digits 0.1 would print as 0.10000000000000001, while 16 give "0.1". Trailing zeros are
// dropped, so 3.0 becomes "3".
TEST(ruvoString, NumbersUseSixteenSignificantDigits)
{
  struct Case
  {
    double Value;
    const char* Text;
  };
  const Case cases[] = {
    { 0.1, "0.1" }, { 1.0 / 3, "0.3333333333333333" }, { 1e20, "1e+20" },
    { 3.0, "3" },   { -2.5e-7, "-2.5e-07" },
  };
  for (const Case& c : cases) {
    ruvoString constructed(c.Value);
    EXPECT_STREQ(constructed.GetCStr(), c.Text) << c.Value;
    // Numbers get a fixed buffer of 32 bytes, whatever the length of their text.
    EXPECT_EQ(constructed.GetSize(), 32);
    ruvoString assigned("x");
    assigned = c.Value;
    EXPECT_STREQ(assigned.GetCStr(), c.Text);
    EXPECT_EQ(assigned.GetSize(), 32);
    ruvoString appended;
    appended << c.Value;
    EXPECT_STREQ(appended.GetCStr(), c.Text);
  }
}

TEST(ruvoString, NumbersIgnoreTheProcessLocale)
{
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (german == nullptr) {
    german = std::setlocale(LC_NUMERIC, "de_DE");
  }
  if (german == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  ruvoString s;
  // Formats three ways while the comma locale is active; plain printf would write "1,50" here. The
  // locale is set back to "C" before the checks, so a failure cannot leave it behind.
  s.Printf("%.2f", 1.5);
  ruvoString n(0.25);
  const wxString f = ruvoString::Format("%g", 2.5);
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_STREQ(s.GetCStr(), "1.50");
  EXPECT_STREQ(n.GetCStr(), "0.25");
  EXPECT_EQ(f.utf8_string(), "2.5");
}

TEST(ruvoString, SearchesFollowTheirRules)
{
  const ruvoString s("abcb");
  EXPECT_EQ(s.FindFirst("b"), 1);
  EXPECT_EQ(s.FindLast("b"), 3);
  EXPECT_EQ(s.FindLast("cb"), 2);
  EXPECT_EQ(s.FindLast("x"), -1);
  EXPECT_EQ(s.FindFirst("x"), -1);
  EXPECT_EQ(s.FindFirst("abcbx"), -1);
  // An empty or null search text is found at the start by FindFirst, and an empty one at the end,
  // position 4, by FindLast.
  EXPECT_EQ(s.FindFirst(""), 0);
  EXPECT_EQ(s.FindFirst(nullptr), 0);
  EXPECT_EQ(s.FindLast(""), 4);
  EXPECT_EQ(s.FindLastChar('b'), 3);
  EXPECT_EQ(s.FindLastChar('z'), -1);
  EXPECT_EQ(ruvoString().FindLastChar('a'), -1);

  EXPECT_TRUE(s.StartsWith("ab"));
  EXPECT_FALSE(s.StartsWith("abcbb"));
  EXPECT_TRUE(s.EndsWith("cb"));
  EXPECT_TRUE(s.EndsWith(""));
  EXPECT_FALSE(s.EndsWith(nullptr));
  EXPECT_FALSE(s.EndsWith("xabcb"));

  ruvoString nullText;
  nullText.Set(nullptr);
  // A null text ends with nothing, not even with "", although any present text does.
  EXPECT_FALSE(nullText.EndsWith(""));
  EXPECT_FALSE(nullText.StartsWith(""));
  EXPECT_EQ(nullText.FindFirst("a"), -1);
  EXPECT_EQ(nullText.FindLastChar('a'), -1);
}

TEST(ruvoString, EraseRemovesAnInclusiveRange)
{
  struct Case
  {
    int Start, End;
    const char* Result;
  };
  const Case cases[] = {
    { 1, -1, "a" },
    { 2, 3, "abef" },
    { 3, 1, "abcdef" },
    { 0, 0, "bcdef" },
    { 4, 99, "abcd" },
    { 5, 5, "abcde" },
    // Outside the text: the caller's mistake, left alone.
    { 6, -1, "abcdef" },
    { -1, 2, "abcdef" },
  };
  for (const Case& c : cases) {
    ruvoString s;
    // The string refers to a literal, so Erase has to copy it before moving characters.
    s.Set("abcdef");
    s.Erase(c.Start, c.End);
    // Both ends are removed too: 2 to 3 takes "cd" out of "abcdef". An end of -1 or past the text
    // means up to the last character, and an end before the start removes nothing.
    EXPECT_STREQ(s.GetCStr(), c.Result) << c.Start << ".." << c.End;
  }
  ruvoString nullText;
  nullText.Set(nullptr);
  nullText.Erase(0, -1);
  // Erase turns a null text into an empty one, whereas Replace below leaves it null.
  EXPECT_STREQ(nullText.GetCStr(), "");
}

TEST(ruvoString, ReplaceSwapsEveryCharacter)
{
  static const char path[] = "a\\b\\c";
  ruvoString s;
  s.Set(path);
  s.Replace('\\', '/');
  EXPECT_STREQ(s.GetCStr(), "a/b/c");
  // The literal itself must stay as it was, since the change is made in an owned copy.
  EXPECT_STREQ(path, "a\\b\\c");
  ruvoString nullText;
  nullText.Set(nullptr);
  nullText.Replace('a', 'b');
  EXPECT_EQ(nullText.GetCStr(), nullptr);
}

TEST(ruvoString, BaseNamePrefersTheLastSlash)
{
  struct Case
  {
    const char* Path;
    const char* Base;
  };
  // A backslash separates only where the path has no slash, so "a/b\c" gives "b\c". A path that
  // ends in a slash has an empty base name.
  const Case cases[] = {
    { "C:\\dir\\file.txt", "file.txt" },
    { "a/b\\c", "b\\c" },
    { "name", "name" },
    { "/usr/lib/", "" },
    { "", "" },
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(ruvoString::BaseName(c.Path), c.Base) << c.Path;
    EXPECT_STREQ(ruvoString(c.Path).BaseName(), c.Base) << c.Path;
  }
  EXPECT_EQ(ruvoString::BaseName(nullptr), nullptr);
  const char* path = "x/y";
  // The result points into the given path and is no copy, so it is valid only as long as the path
  // is.
  EXPECT_EQ(ruvoString::BaseName(path), path + 2);
}

TEST(ruvoString, StripFileNameKeepsTheFolder)
{
  struct Case
  {
    std::string Path;
    const char* Folder;
  };
  // Unlike BaseName, this cuts at the last separator of either kind, so "a/b\c" gives "a/b". A
  // root keeps its separator, and a drive letter without a folder becomes "C:.", but "1:" is no
  // drive. A path of 1024 characters still works, and one of 1025 gives an empty text.
  const Case cases[] = {
    { "C:\\dir\\file.txt", "C:\\dir" },
    { "file.txt", "" },
    { "C:file", "C:." },
    { "\\x", "\\" },
    { "/usr/lib/libz.so", "/usr/lib" },
    { "a/b\\c", "a/b" },
    { "1:file", "" },
    { "", "" },
    { "d/" + std::string(1022, 'x'), "d" },
    { "d/" + std::string(1023, 'x'), "" },
  };
  for (const Case& c : cases) {
    ruvoString s(c.Path.c_str());
    s.StripFileName();
    EXPECT_STREQ(s.GetCStr(), c.Folder) << c.Path.substr(0, 20);
  }
}

TEST(ruvoString, NPrintfUsesExactlyTheGivenBuffer)
{
  ruvoString s("old");
  // Returns the full length as snprintf does, 6 for "abc-12", although 5 bytes hold just 4
  // characters and the terminator.
  EXPECT_EQ(s.NPrintf(5, "%s-%d", "abc", 12), 6);
  EXPECT_STREQ(s.GetCStr(), "abc-");
  EXPECT_EQ(s.GetSize(), 5);

  EXPECT_EQ(s.NPrintf(0, "%d", 12345), 5);
  EXPECT_STREQ(s.GetCStr(), "");
  EXPECT_EQ(s.GetSize(), 0);

  // The arguments may be the string's own text.
  ruvoString own("name");
  // The argument points into the buffer that is about to be replaced, so the text must be
  // formatted before the old buffer goes.
  own.NPrintf(32, "<%s>", own.GetCStr());
  EXPECT_STREQ(own.GetCStr(), "<name>");
}

TEST(ruvoString, PrintfKeepsLengthPlusOne)
{
  ruvoString s("a rather long text that is replaced");
  // The return value counts the terminator, unlike that of NPrintf. The buffer is also cut to this
  // size, where an assignment would keep the larger one.
  EXPECT_EQ(s.Printf("%d items", 3), 8);
  EXPECT_STREQ(s.GetCStr(), "3 items");
  EXPECT_EQ(s.GetSize(), 8);

  s.Printf("[%s]", s.GetCStr());
  EXPECT_STREQ(s.GetCStr(), "[3 items]");

  const std::string longText(3000, 'x');
  // The text is cut to 2047 characters, and the terminator makes it 2048.
  EXPECT_EQ(s.Printf("%s", longText.c_str()), 2048);
  EXPECT_EQ(s.Length(), 2047);
}

TEST(ruvoString, FormatReturnsAWxStringCutAt2047)
{
  EXPECT_EQ(ruvoString::Format("%s=%d", "n", 7).utf8_string(), "n=7");
  // The length counts characters: these 5 bytes of UTF-8 are 3 characters.
  EXPECT_EQ(ruvoString::Format("%s", "\xc3\xa9t\xc3\xa9").length(), 3u);
  const std::string longText(3000, 'y');
  EXPECT_EQ(ruvoString::Format("%s", longText.c_str()).length(), 2047u);
  // A cut through a character drops the half character, not the text.
  const std::string accents = std::string(2046, 'a') + "\xc3\xa9";
  // The text has 2048 bytes, and the limit of 2047 falls between the two bytes of the last
  // character. What remains is the 2046 letters before it.
  const wxString cut = ruvoString::Format("%s", accents.c_str());
  EXPECT_EQ(cut.length(), 2046u);
}

TEST(ruvoString, FormatIsSafeFromManyThreads)
{
  std::vector<std::thread> threads;
  // One slot per thread, created before the threads start. Each thread writes only its own, so no
  // lock is needed.
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &mismatches] {
      // Each thread formats a different letter, so characters from another thread's call would
      // show up as a mismatch.
      const std::string mine(500, static_cast<char>('a' + t));
      for (int i = 0; i < 2000; ++i) {
        const wxString s = ruvoString::Format("%s%d", mine.c_str(), i);
        if (s.utf8_string() != mine + std::to_string(i)) {
          ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& th : threads) {
    // Every thread must be joined before the counts are read, and before its std::thread object is
    // destroyed, which would otherwise end the program.
    th.join();
  }
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
  }
}

TEST(ruvoString, ToWxStringKeepsBytesThatAreNotUTF8)
{
  EXPECT_TRUE(ruvoString::ToWxString(nullptr).empty());
  // Latin-1 "été".
  const wxString latin = ruvoString::ToWxString("\xe9t\xe9");
  // A lone 0xE9 is not valid UTF-8, so each byte becomes the character with the same number
  // instead of the text being lost.
  ASSERT_EQ(latin.length(), 3u);
  EXPECT_EQ(static_cast<int>(latin[0].GetValue()), 0xE9);
}

TEST(ruvoString, OrdersInStandardContainers)
{
  ruvoString a("apple");
  ruvoString b("banana");
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b > a);
  // Equality goes by content, since the two strings have separate buffers.
  EXPECT_TRUE(a == ruvoString("apple"));
  EXPECT_TRUE(a != b);
}
