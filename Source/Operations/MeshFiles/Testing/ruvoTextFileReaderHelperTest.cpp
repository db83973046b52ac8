/*
 * Checks the line reader beneath the text importers. After OpenFile a caller either takes single
 * lines with GetLine until it returns 0, or looks at a window of whole lines with PeekLines and
 * passes over some of them with SkipLines. Both ways share one position, line number and byte
 * count, and the tests compare these with the text that was written. Short texts cover line ends,
 * cut lines and refused lines; texts sized from BufferSize cover lines that straddle two reads.
 */
#include "ruvoTextFileReaderHelper.h"

#include "ruvoMeshTestSupport.h"
#include "ruvoProgressBarHelper.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using ruvoMeshTest::TempFolder;
using ruvoMeshTest::WriteText;

namespace {
// Every line the reader delivers, until GetLine returns 0.
std::vector<std::string> ReadAll(ruvoTextFileReaderHelper& reader, int upperCase = 0)
{
  std::vector<std::string> lines;
  while (true) {
    // Zero can mark the end because a blank line still has its line feed and so has length 1.
    const int n = reader.GetLine(upperCase);
    if (n == 0) {
      EXPECT_STREQ(reader.GetLineText(), "");
      break;
    }
    // The returned length must match the text up to its terminating zero, which is where a parser
    // stops.
    EXPECT_EQ(n, static_cast<int>(std::string(reader.GetLineText()).size()));
    lines.push_back(reader.GetLineText());
  }
  return lines;
}
} // namespace

TEST(TextFileReaderHelper, DeliversLinesWithTheirLineEnds)
{
  struct Case
  {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  // The returned length counts the delivered text, not the bytes on disk: "EBLOCK,19" with CR LF
  // takes 11 bytes and arrives as 10 characters. The empty file gives no line at all, not one
  // empty line.
  const Case cases[] = {
    { "plain", "NBLOCK,6\nN,1\n", { "NBLOCK,6\n", "N,1\n" } },
    { "last line without line feed", "a\nlast", { "a\n", "last" } },
    { "blank line", "a\n\nb\n", { "a\n", "\n", "b\n" } },
    { "CR LF becomes LF", "EBLOCK,19\r\n-1\r\n", { "EBLOCK,19\n", "-1\n" } },
    { "empty file", "", {} },
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("lines.txt");
    ASSERT_TRUE(WriteText(path, c.text));
    ruvoTextFileReaderHelper reader;
    ASSERT_EQ(reader.OpenFile(path.c_str(), 1, 0, "", nullptr), 0);
    EXPECT_EQ(ReadAll(reader), c.lines);
    // Blank lines count too, so "a\n\nb\n" ends at 3, and the call that finds the end does not
    // raise the number.
    EXPECT_EQ(reader.GetLineNumber(), static_cast<int>(c.lines.size()));
    // At the end it keeps returning 0 with an empty line.
    EXPECT_EQ(reader.GetLine(), 0);
    EXPECT_STREQ(reader.GetLineText(), "");
    reader.CloseFile();
    EXPECT_FALSE(reader.IsFileOpen());
  }
}

TEST(TextFileReaderHelper, UpperCasingAppliesToTheWholeLineOnlyWhenAsked)
{
  TempFolder folder;
  const std::string path = folder.File("abaqus.inp");
  // The two lines are equal, so a difference in the results can come only from the argument of
  // each call, and the first call must not affect the second.
  ASSERT_TRUE(WriteText(path, "*Elastic, type=Isotropic\n*Elastic, type=Isotropic\n"));
  ruvoTextFileReaderHelper reader;
  ASSERT_EQ(reader.OpenFile(path.c_str(), 1, 0, "", nullptr), 0);
  reader.GetLine(1);
  EXPECT_STREQ(reader.GetLineText(), "*ELASTIC, TYPE=ISOTROPIC\n");
  reader.GetLine(0);
  EXPECT_STREQ(reader.GetLineText(), "*Elastic, type=Isotropic\n");
}

TEST(TextFileReaderHelper, LongLineIsCutInsideTheLineFieldAndReported)
{
  TempFolder folder;
  const std::string path = folder.File("long.cdb");
  const std::string longLine(3000, 'x');
  ASSERT_TRUE(WriteText(path, "first\n" + longLine + "\nNEXT\n" + longLine));
  ruvoTestLog log;
  ruvoTextFileReaderHelper reader;
  ASSERT_EQ(reader.OpenFile(path.c_str(), 1, 0, "", nullptr), 0);
  const std::vector<std::string> lines = ReadAll(reader);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], std::string(510, 'x') + "\n");
  EXPECT_EQ(lines[2], "NEXT\n");
  EXPECT_EQ(lines[3], std::string(511, 'x'));
  EXPECT_TRUE(log.Contains(path + ", line 2: the line is longer than"));
  EXPECT_TRUE(log.Contains(path + ", line 4"));
  EXPECT_FALSE(log.Contains("line 3"));
}

// A line holding a NUL byte would end at it for the parsers: it is refused
// with its number, and the file reads as ended there (also where the NUL
// lies in the part of a long line that is dropped).
TEST(TextFileReaderHelper, LineWithANulByteIsRefusedAndEndsTheReading)
{
  TempFolder folder;
  const std::string path = folder.File("nul.cdb");
  // Built by count, since a string made from the literal "\0" would end at that byte and be empty.
  const std::string nul(1, '\0');
  struct Case
  {
    std::string text;
    const char* message;
  };
  // Characters count from 1: "2.5" fills three places, so the NUL is character 4. In the second
  // case it follows 600 letters, beyond the part of a line that is kept, so the dropped tail has
  // to be searched as well. The third case has the NUL alone on a last line without a line feed.
  const Case cases[] = {
    { "first\n2.5" + nul + "E+01\nthird\n", ", line 2: the line holds a NUL byte (character 4)" },
    { "first\n" + std::string(600, 'x') + nul + "\nthird\n",
      ", line 2: the line holds a NUL byte (character 601)" },
    { "first\n" + nul, ", line 2: the line holds a NUL byte (character 1)" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ASSERT_TRUE(WriteText(path, c.text));
    ruvoTestLog log;
    ruvoTextFileReaderHelper reader;
    ASSERT_EQ(reader.OpenFile(path.c_str(), 1, 0, "", nullptr), 0);
    EXPECT_EQ(ReadAll(reader), std::vector<std::string>{ "first\n" });
    EXPECT_TRUE(reader.GetLineRefused());
    // The refused line is counted though it is not delivered: one line came out, and the number is
    // 2.
    EXPECT_EQ(reader.GetLineNumber(), 2);
    EXPECT_TRUE(log.Contains(path + c.message + "; the file cannot be read")) << log.Text();
    // For the line of 600 letters the refusal takes the place of the report about its length.
    EXPECT_FALSE(log.Contains("longer than")) << log.Text();
    const char* begin = nullptr;
    const char* end = nullptr;
    // Both ways of reading must stop at the refused line, or a caller that uses windows would read
    // past it.
    EXPECT_FALSE(reader.PeekLines(1, begin, end));
    EXPECT_EQ(reader.GetLine(), 0);
    // Opening the file again starts afresh.
    ASSERT_EQ(reader.OpenFile(path.c_str(), 1, 0, "", nullptr), 0);
    EXPECT_FALSE(reader.GetLineRefused());
    // Six is "first" with its line feed; the refusal of the earlier pass must not carry over.
    EXPECT_EQ(reader.GetLine(), 6);
  }
}

TEST(TextFileReaderHelper, LinesAcrossBlockBoundariesArriveWhole)
{
  TempFolder folder;
  const std::string path = folder.File("big.txt");
  std::string text;
  std::vector<std::string> expected;
  // The text is longer than two buffers, so lines have to be joined across reads. The changing
  // widths shift where a boundary falls within a line: row 30 is "30", a tab and thirty times "e".
  for (int i = 0; text.size() < 2u * ruvoTextFileReaderHelper::BufferSize + 1000; ++i) {
    expected.push_back(std::to_string(i) + "\t" + std::string(i % 97, 'a' + i % 26) + "\n");
    text += expected.back();
  }
  ASSERT_TRUE(WriteText(path, text));
  ruvoTextFileReaderHelper reader;
  ASSERT_EQ(reader.OpenFile(path.c_str(), 1, 0, "", nullptr), 0);
  EXPECT_EQ(reader.GetFileSize(), static_cast<int64_t>(text.size()));
  EXPECT_EQ(ReadAll(reader), expected);
  EXPECT_EQ(reader.GetBytesConsumed(), static_cast<int64_t>(text.size()));
}

// Lines read one by one and windows of lines peeked and passed over, in
// turn, across refills and a line longer than a read: every line comes
// once, in order, with its number and byte count.
TEST(TextFileReaderHelper, PeekedWindowsAndLinesReadInTurnGiveEveryLineOnce)
{
  TempFolder folder;
  const std::string path = folder.File("mixed.txt");
  std::vector<std::string> lines;
  std::string text;
  for (int i = 0; text.size() < 3u * ruvoTextFileReaderHelper::BufferSize; ++i) {
    // The row at index 5000 is longer than BufferSize, so one buffer cannot hold it whole.
    lines.push_back(i == 5000 ? std::string(ruvoTextFileReaderHelper::BufferSize + 300, 'L') + "\n"
                              : std::to_string(i) + std::string(i % 61, ' ') + "\n");
    text += lines.back();
  }
  // Removes the last line feed from both copies, so they still agree and the final window ends
  // without one.
  lines.back().pop_back();
  text.pop_back();
  ASSERT_TRUE(WriteText(path, text));
  ruvoTextFileReaderHelper reader;
  ASSERT_EQ(reader.OpenFile(path.c_str(), 1, 0, "", nullptr), 0);
  // A fixed seed gives the same mix of calls on each run, so a failure can be repeated.
  uint32_t state = 7;
  size_t next = 0;
  int64_t consumed = 0;
  while (next < lines.size()) {
    // Unsigned arithmetic wraps by definition. The first step gives 1025555898, so `want` is
    // 4006077 % 200000 = 6077; that is not divisible by 3, and the loop starts with a window.
    state = state * 1664525u + 1013904223u;
    const size_t want = (state >> 8) % 200000;
    // Longer lines go through PeekLines, since GetLine would cut them and the comparison would
    // fail.
    if (lines[next].size() < 500 && want % 3 == 0) {
      ASSERT_EQ(reader.GetLine(), static_cast<int>(lines[next].size()));
      EXPECT_EQ(std::string(reader.GetLineText()), lines[next]);
      consumed += static_cast<int64_t>(lines[next].size());
      ++next;
    } else {
      const char* begin = nullptr;
      const char* end = nullptr;
      ASSERT_TRUE(reader.PeekLines(want, begin, end));
      const std::string window(begin, end);
      // The window must begin right after the last consumed byte, also when part of it was already
      // seen in the window before.
      ASSERT_EQ(window.compare(0, std::string::npos, text, consumed, window.size()), 0);
      const bool atEnd =
        consumed + static_cast<int64_t>(window.size()) == static_cast<int64_t>(text.size());
      // Short of the end of the file, a window has at least the bytes asked for and stops at a
      // line end.
      EXPECT_TRUE(atEnd || (window.size() >= want && window.back() == '\n'));
      // Passes over about half of it, in whole lines.
      size_t taken = 0;
      int count = 0;
      // `count == 0` lets the first line through whatever its length, so each round moves on. With
      // a window of 100 bytes and lines of 30, two lines are taken and 40 bytes are left to be
      // seen again.
      while (next < lines.size() && taken + lines[next].size() <= window.size() &&
             (count == 0 || taken < window.size() / 2)) {
        taken += lines[next++].size();
        ++count;
      }
      // The reader is given the new position and the number of lines passed, which must agree with
      // each other: the checks below compare the byte count and the line number separately.
      reader.SkipLines(begin + taken, count);
      consumed += static_cast<int64_t>(taken);
    }
    ASSERT_EQ(reader.GetLineNumber(), static_cast<int>(next));
    ASSERT_EQ(reader.GetBytesConsumed(), consumed);
  }
  EXPECT_EQ(reader.GetLine(), 0);
  const char* begin = nullptr;
  const char* end = nullptr;
  EXPECT_FALSE(reader.PeekLines(1, begin, end));
  EXPECT_EQ(reader.GetBytesConsumed(), static_cast<int64_t>(text.size()));
}

TEST(TextFileReaderHelper, ProgressEndsAtTheEndOfTheFileWithoutWrongValues)
{
  TempFolder folder;
  const std::string path = folder.File("progress.txt");
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    // Nine bytes on disk, 18000 in all, but eight characters once CR LF has become LF. Counting
    // delivered characters would stop at 16000, about 88 percent, and miss both the file size and
    // the limit of 98 below.
    text += "N,1,2,3\r\n";
  }
  ASSERT_TRUE(WriteText(path, text));
  ruvoTestLog log;
  testing::internal::CaptureStdout();
  {
    ruvoTextFileReaderHelper reader;
    ASSERT_EQ(reader.OpenFile(path.c_str(), 1, 1, "Please wait parsing CDBAnsys File...", nullptr),
              0);
    ASSERT_NE(reader.GetProgressBarHelper(), nullptr);
    ReadAll(reader);
    EXPECT_EQ(reader.GetBytesConsumed(), reader.GetFileSize());
    EXPECT_GE(reader.GetProgressBarHelper()->GetProgress(), 98);
    reader.CloseFile();
    // The bar exists only while the file is open; a pointer to it must not be kept past CloseFile.
    EXPECT_EQ(reader.GetProgressBarHelper(), nullptr);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Please wait parsing CDBAnsys File..."), std::string::npos);
  EXPECT_FALSE(log.Contains("Wrong progress"));
}

// The importers show the failure; the reader prints nothing, in text mode
// or not.
TEST(TextFileReaderHelper, MissingFileFailsWithoutAMessage)
{
  ruvoMeshTest::ModeScope mode(false, false);
  for (const int textMode : { 1, 0 }) {
    SCOPED_TRACE(textMode);
    ruvoTextFileReaderHelper reader;
    testing::internal::CaptureStdout();
    EXPECT_EQ(reader.OpenFile("/nonexistent/quorvel/mesh.cdb", textMode, 1, "label", nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(reader.IsFileOpen());
    EXPECT_EQ(reader.GetProgressBarHelper(), nullptr);
    // Reading with no open file acts like the end of a file, and closing twice must do no harm.
    EXPECT_EQ(reader.GetLine(), 0);
    reader.CloseFile();
    reader.CloseFile();
  }
}

TEST(TextFileReaderHelper, ReplaceInLineCountsAndReplacesEveryOccurrence)
{
  struct Case
  {
    const char* text;
    char from;
    char to;
    const char* result;
    int count;
  };
  // One character replaces another, so the length stays the same. The first text has seven commas,
  // among them the one right before the line feed.
  const Case cases[] = {
    { "MPDATA,R5.0,1,EX,1,1,210000.,\n", ',', ' ', "MPDATA R5.0 1 EX 1 1 210000. \n", 7 },
    { "1,2,3", ',', ' ', "1 2 3", 2 },
    { "a,b,c,", ',', ' ', "a b c ", 3 },
    { "no commas here\n", ',', ' ', "no commas here\n", 0 },
    { "TYPE,1$MAT,2", '$', ' ', "TYPE,1 MAT,2", 1 },
    { "", ',', ' ', "", 0 },
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    // The text is changed in place, hence the copy into a string. For the empty case &text[0] is
    // the terminating zero, and the result is 0.
    EXPECT_EQ(ruvoTextFileReaderHelper::ReplaceInLine(&text[0], c.from, c.to), c.count) << c.text;
    EXPECT_EQ(text, c.result);
  }
  EXPECT_EQ(ruvoTextFileReaderHelper::ReplaceInLine(nullptr, ',', ' '), 0);
}
