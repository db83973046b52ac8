/*
 * Exercises how storage elements turn values into XML and back: numbers, lists, matrices, strings
 * and attributes, with wrong counts, odd text and missing children. The tests run on the fixture's
 * document, whose top element is TEST. Write and Read hand that element to a callback, and Read
 * picks up what Write left; ReadBody starts from hand-written XML instead, so a test can use input
 * the writer would not produce. A restore that fails inside a callback does not fail the read by
 * itself, so results are captured in locals of the test and compared there.
 */
#include "ruvoXMLElement.h"
#include "ruvoIOTestSupport.h"
#include "ruvoTestLog.h"
#include "ruvoXMLStorage.h"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class XMLElement : public ruvoStorageTest
{};

TEST_F(XMLElement, ValuesAreChildElementsWithShortestRoundTripNumbers)
{
  // Ratio is set on the top element itself and becomes an attribute; the other values become child
  // elements named by their key.
  std::string text = Write([](ruvoStorageElement* e) {
    // One third needs sixteen digits to read back as the same double, while 0.1 needs just one;
    // printing both with a fixed seventeen digits would give 0.10000000000000001.
    std::vector<double> doubles = { 0.1, 1.0 / 3.0, -2.5e-300 };
    std::vector<int> ints = { 1, -2, 30 };
    e->StoreVectorN("Doubles", doubles, 3);
    e->StoreVectorN("Ints", ints, 3);
    e->StoreDouble("Big", 1e20);
    e->StoreInteger("Seven", 7);
    e->SetAttributeAsDouble("Ratio", 0.25);
    e->StoreText("Empty", "");
    std::vector<ruvoString> strings = { "a", "b" };
    // The last argument names the item element, so the strings become two S children of Strings,
    // whereas numbers share a single text.
    e->StoreVectorN("Strings", strings, 2, "S");
  });
  // A space follows each number, the last one included, which is why the expected text has one
  // before the closing tag.
  EXPECT_NE(text.find("<Doubles>0.1 0.3333333333333333 -2.5e-300 </Doubles>"), std::string::npos)
    << text;
  EXPECT_NE(text.find("<Ints>1 -2 30 </Ints>"), std::string::npos);
  EXPECT_NE(text.find("<Big>1e+20</Big>"), std::string::npos);
  EXPECT_NE(text.find("<Seven>7</Seven>"), std::string::npos);
  EXPECT_NE(text.find("Ratio=\"0.25\""), std::string::npos);
  EXPECT_NE(text.find("<S>a</S>"), std::string::npos);
  EXPECT_NE(text.find("<S>b</S>"), std::string::npos);

  // The number vectors start empty, so the restore has to size them to the count.
  std::vector<double> doubles;
  std::vector<int> ints;
  double big = 0;
  int seven = 0;
  // Preset to a visible value, because an output the restore never touched would otherwise look
  // just like a restored empty text.
  ruvoString empty = "unset";
  std::vector<ruvoString> strings(2);
  EXPECT_EQ(0, Read([&](ruvoStorageElement* e) {
              EXPECT_EQ(0, e->RestoreVectorN("Doubles", doubles, 3));
              EXPECT_EQ(0, e->RestoreVectorN("Ints", ints, 3));
              EXPECT_EQ(0, e->RestoreDouble("Big", big));
              EXPECT_EQ(0, e->RestoreInteger("Seven", seven));
              EXPECT_EQ(0, e->RestoreText("Empty", empty));
              EXPECT_EQ(0, e->RestoreVectorN("Strings", strings, 2, "S"));
            }));
  // Exact comparison is meant here: the digits written must give back the very same doubles, with
  // no tolerance.
  EXPECT_EQ(doubles, (std::vector<double>{ 0.1, 1.0 / 3.0, -2.5e-300 }));
  EXPECT_EQ(ints, (std::vector<int>{ 1, -2, 30 }));
  EXPECT_EQ(big, 1e20);
  EXPECT_EQ(seven, 7);
  EXPECT_STREQ(empty.GetCStr(), "");
  EXPECT_STREQ(strings[1].GetCStr(), "b");
}

// Reads the same text through the vector and the plain array overload. Both give 0 when the text
// holds at least the wanted number of values, and 1 when it runs out or a token does not parse;
// surplus numbers are ignored.
TEST_F(XMLElement, NumberListsRestoreOnlyWhatTheTextHolds)
{
  struct Case
  {
    const char* Text;
    int Count;
    int Result;
    // Has Count entries even after a failure, with zeros after the last number read. For "1 2 x 4"
    // and count 4 reading stops at x, so the result is 1, 2, 0, 0 and the 4 is never reached.
    std::vector<double> Vector; // the vector form afterwards
    // Unlike the vector, the array is not padded: with three numbers and count 4 the vector ends
    // in 0, but entry 3 of the array keeps its -1.
    double LastOfArray;         // entry 3 of a 4-entry array preset to -1
  };
  const Case cases[] = {
    { "1.5 2.5 3.5 ", 3, 0, { 1.5, 2.5, 3.5 }, -1 },
    { "1.5 2.5 3.5 ", 4, 1, { 1.5, 2.5, 3.5, 0 }, -1 },
    { "1.5 2.5 3.5 ", 2, 0, { 1.5, 2.5 }, -1 },
    { "1 2 x 4", 4, 1, { 1, 2, 0, 0 }, -1 },
    { "", 0, 0, {}, -1 },
    { "", 1, 1, { 0 }, -1 },
    { "\n 7\t8 ", 2, 0, { 7, 8 }, -1 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.Text + "\" count " + std::to_string(c.Count));
    ruvoTestLog log;
    // Six entries are more than any count in the table, so the vector must shrink, and a leftover
    // 9 would show that an old value survived.
    std::vector<double> vector = { 9, 9, 9, 9, 9, 9 };
    double array[4] = { -1, -1, -1, -1 };
    int vectorResult = -1;
    int arrayResult = -1;
    ASSERT_EQ(0, ReadBody(std::string("<V>") + c.Text + "</V>", [&](ruvoStorageElement* e) {
                vectorResult = e->RestoreVectorN("V", vector, c.Count);
                // The cap is the size of the array, so a case added with a larger count cannot
                // write past its end.
                arrayResult = e->RestoreVectorN("V", array, c.Count < 4 ? c.Count : 4);
              }));
    EXPECT_EQ(c.Result, vectorResult);
    EXPECT_EQ(c.Result, arrayResult);
    EXPECT_EQ(c.Vector, vector);
    EXPECT_EQ(c.LastOfArray, array[3]);
    if (c.Result != 0) {
      EXPECT_TRUE(log.Contains("Warning in: Source\\IO\\ruvoXMLElement, line 484"));
      EXPECT_TRUE(log.Contains("XML Parse Error while parsing <V> element: wrong number of "
                               "fields inside XML element."));
    }
  }
}

// Where a slightly short text still resizes the vector and pads it with zeros, these counts leave
// it as it was. INT_MAX doubles would take nearly 16 GiB and 1 << 30 ints 4 GiB, for a text of
// three numbers.
TEST_F(XMLElement, HugeOrNegativeCountsAreRefusedWithoutSizingTheVector)
{
  ruvoTestLog log;
  std::vector<double> doubles = { 5 };
  std::vector<int> ints = { 5 };
  int results[3] = { -1, -1, -1 };
  ASSERT_EQ(0, ReadBody("<V>1 2 3</V>", [&](ruvoStorageElement* e) {
              results[0] = e->RestoreVectorN("V", doubles, INT_MAX);
              results[1] = e->RestoreVectorN("V", ints, 1 << 30);
              results[2] = e->RestoreVectorN("V", doubles, -3);
            }));
  EXPECT_EQ(1, results[0]);
  EXPECT_EQ(1, results[1]);
  EXPECT_EQ(1, results[2]);
  EXPECT_EQ(doubles, std::vector<double>{ 5 });
  EXPECT_EQ(ints, std::vector<int>{ 5 });
}

// From "3.5" the leading 3 is taken, then reading stops at the point. The second entry is
// therefore the zero padding, not the 4 that follows, and the restore gives 1.
TEST_F(XMLElement, IntegerListsStopAtTheFirstTokenThatIsNoInteger)
{
  ruvoTestLog log;
  std::vector<int> ints;
  int result = -1;
  ASSERT_EQ(0, ReadBody("<V>3.5 4</V>", [&](ruvoStorageElement* e) {
              result = e->RestoreVectorN("V", ints, 2);
            }));
  EXPECT_EQ(1, result);
  EXPECT_EQ(ints, (std::vector<int>{ 3, 0 }));
  EXPECT_TRUE(log.Contains("line 496"));
}

TEST_F(XMLElement, MatrixRoundTripsWithItsTimeStamp)
{
  // The reference taken by Register is given back by UnRegister at the end of the test.
  ruvoMatrix* stored = ruvoMatrix::New();
  stored->Register(nullptr);
  double* elements = stored->GetElements();
  for (int i = 0; i < 16; ++i) {
    elements[i] = i * 0.1 - 0.75;
  }
  // The elements were changed through a raw pointer, so the matrix is told of the change by hand.
  stored->Modified();
  stored->SetTimeStamp(2.5);
  std::string text = Write([&](ruvoStorageElement* e) { e->StoreMatrix("Pose", stored); });
  // The time stamp travels as an attribute of the matrix element, and the sixteen numbers are
  // broken into lines of four.
  EXPECT_NE(text.find("<Pose TimeStamp=\"2.5\">-0.75 -0.65 -0.55 -0.45 \n"), std::string::npos)
    << text;

  ruvoMatrix* restored = ruvoMatrix::New();
  restored->Register(nullptr);
  int result = -1;
  EXPECT_EQ(0, Read([&](ruvoStorageElement* e) { result = e->RestoreMatrix("Pose", restored); }));
  EXPECT_EQ(0, result);
  EXPECT_TRUE(restored->Equals(stored));
  EXPECT_EQ(2.5, restored->GetTimeStamp());
  restored->UnRegister(nullptr);
  stored->UnRegister(nullptr);
}

// One number short of a full matrix: the fifteen that exist are stored, the last element is 0 and
// the restore gives 1. The time stamp keeps the 4 set beforehand; the 9 in the XML is not taken
// over from a matrix that fails.
TEST_F(XMLElement, MatrixWithFifteenNumbersFailsAndLeavesTheRestZero)
{
  ruvoTestLog log;
  ruvoMatrix* matrix = ruvoMatrix::New();
  matrix->Register(nullptr);
  matrix->SetTimeStamp(4);
  int result = -1;
  ASSERT_EQ(0,
            ReadBody("<Pose TimeStamp=\"9\">1 2 3 4 5 6 7 8 9 10 11 12 13 14 15</Pose>",
                     [&](ruvoStorageElement* e) { result = e->RestoreMatrix("Pose", matrix); }));
  EXPECT_EQ(1, result);
  EXPECT_EQ(15, matrix->GetElements()[14]);
  EXPECT_EQ(0, matrix->GetElements()[15]);
  EXPECT_EQ(4, matrix->GetTimeStamp());
  // The line break in the expected text matters: this message ends right after "element", while
  // the one for number lists has a full stop there.
  EXPECT_TRUE(log.Contains("XML Parse Error while parsing <Pose> element: wrong number of fields "
                           "inside XML element\n"));
  matrix->UnRegister(nullptr);
}

// String lists are stricter than number lists: with count 2, a third item is an error rather than
// ignored. Items read before the fault stay in the vector, so the first one is "one" in the
// failing cases too.
TEST_F(XMLElement, StringListsMustHoldExactlyTheAnnouncedItems)
{
  struct Case
  {
    const char* Body;
    int Result;
    const char* First;
    // Part of the text the log must hold, or null where the log is not looked at.
    const char* Warning;
  };
  const Case cases[] = {
    { "<L><S>one</S><S>two</S></L>", 0, "one", nullptr },
    { "<L><S>one</S><X>two</X></L>",
      1,
      "one",
      "> item_node: wrong sub-element inside nested XML "
      "element <S>" },
    { "<L><S>one</S><S>two</S><S>three</S></L>", 1, "one", "wrong number of <S> items" },
    { "<L><S>one</S></L>", 1, "one", "wrong number of <S> items" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Body);
    ruvoTestLog log;
    // Sized beforehand, so that looking at the first entry is valid whatever the restore did.
    std::vector<ruvoString> strings(2);
    int result = -1;
    ASSERT_EQ(0, ReadBody(c.Body, [&](ruvoStorageElement* e) {
                result = e->RestoreVectorN("L", strings, 2, "S");
              }));
    EXPECT_EQ(c.Result, result);
    EXPECT_STREQ(c.First, strings[0].GetCStr());
    if (c.Warning != nullptr) {
      EXPECT_TRUE(log.Contains(c.Warning)) << log.Text();
    }
  }
}

TEST_F(XMLElement, TextsAreUTF8WhateverTheirCharacters)
{
  // Holds a two-byte and a three-byte UTF-8 character, then markup characters and quotes, which
  // have to be escaped in an attribute as well as in element text.
  const std::string name = "F\xC3\xA9mur \xE9\xAA\xA8 <&> \"q\"";
  std::string text = Write([&](ruvoStorageElement* e) {
    e->SetAttribute("Name", name.c_str());
    e->StoreText("Note", name.c_str());
    // Bytes that are not UTF-8 are kept as Latin-1 characters.
    e->StoreText("Latin", "caf\xE9");
  });
  // Only the part before the markup characters is searched for, as the rest is stored in escaped
  // form.
  EXPECT_NE(text.find("F\xC3\xA9mur \xE9\xAA\xA8"), std::string::npos);
  EXPECT_NE(text.find("caf\xC3\xA9"), std::string::npos);

  ruvoString attribute, note, latin;
  EXPECT_EQ(0, Read([&](ruvoStorageElement* e) {
              EXPECT_TRUE(e->GetAttribute("Name", attribute));
              e->RestoreText("Note", note);
              e->RestoreText("Latin", latin);
            }));
  EXPECT_EQ(name, attribute.GetCStr());
  EXPECT_EQ(name, note.GetCStr());
  // This text does not come back byte for byte: the single byte E9 is no complete UTF-8 sequence,
  // is taken as Latin-1 and returns as the two bytes C3 A9. In the name above, the same byte
  // starts a valid three-byte character and is kept.
  EXPECT_STREQ("caf\xC3\xA9", latin.GetCStr());
}

// The text is read as a floating-point number and cut towards zero, so -3.9 gives -3. Text without
// a number counts as present with value 0, but nan and values an int cannot hold make the call
// return false and leave the output alone.
TEST_F(XMLElement, IntegerAttributesTruncateAndRefuseValuesOutsideTheRange)
{
  struct Case
  {
    const char* Text;
    bool Present;
    // The value afterwards; 77 is the preset, so it marks the cases where the output must stay
    // untouched.
    int Value;
  };
  const Case cases[] = {
    { "3.9", true, 3 },     { "-3.9", true, -3 },
    { "abc", true, 0 },     { " 12", true, 12 },
    { "1e300", false, 77 }, { "-3e9", false, 77 },
    { "nan", false, 77 },   { "2147483647", true, INT_MAX },
  };
  std::string body = "<E";
  for (std::size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    // Puts every case on one element as attributes a0, a1 and so on, in table order; the loop in
    // the callback rebuilds the same names.
    body += " a" + std::to_string(i) + "=\"" + cases[i].Text + "\"";
  }
  body += "/>";
  ruvoTestLog log;
  ASSERT_EQ(0, ReadBody(body, [&](ruvoStorageElement* e) {
              ruvoStorageElement* element = e->FindNestedElement("E");
              // A fatal assertion inside a lambda leaves only the lambda, so this guards the calls
              // on the element below but does not end the test.
              ASSERT_NE(element, nullptr);
              for (std::size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
                SCOPED_TRACE(cases[i].Text);
                int value = 77;
                std::string name = "a" + std::to_string(i);
                EXPECT_EQ(cases[i].Present, element->GetAttributeAsInteger(name.c_str(), value));
                EXPECT_EQ(cases[i].Value, value);
              }
              int untouched = 5;
              EXPECT_FALSE(element->GetAttributeAsInteger("missing", untouched));
              EXPECT_EQ(5, untouched);
            }));
}

TEST_F(XMLElement, AttributeValuesOfThePredecessorReadWithTheFrameworksNames)
{
  // Every read of a value that begins with "zok" turns each "zok" into
  // "ruvo"; other values, and what is written, stay as they are.
  struct Case
  {
    const char* Stored;
    const char* Read;
  };
  // The second case shows that a later "zok" changes too once the value begins with one. The third
  // holds it only in the middle and stays whole, and the last is shorter than the prefix.
  const Case cases[] = {
    { "zokVMESurface", "ruvoVMESurface" },
    { "zokVMEItemzok", "ruvoVMEItemruvo" },
    { "my zok text", "my zok text" },
    { "zo", "zo" },
  };
  std::string body = "<E";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    body += " a" + std::to_string(i) + "=\"" + cases[i].Stored + "\"";
  }
  body += "/>";
  std::vector<std::string> read;
  ASSERT_EQ(0, ReadBody(body, [&](ruvoStorageElement* e) {
              ruvoStorageElement* element = e->FindNestedElement("E");
              for (std::size_t i = 0; i < std::size(cases); ++i) {
                ruvoString value;
                element->GetAttribute(("a" + std::to_string(i)).c_str(), value);
                read.push_back(value.GetCStr());
              }
            }));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].Read, read[i]);
  }
}

// Text and comments between the elements are not children, so A yields B, C, B. Lookup by name
// finds both B elements.
TEST_F(XMLElement, ChildrenAreTheElementsOnlyInDocumentOrder)
{
  std::vector<std::string> names;
  std::vector<std::string> named;
  int afterAppend = 0;
  ASSERT_EQ(0,
            ReadBody("<A>text<!-- note --><B/> more <C>c</C><B/></A>", [&](ruvoStorageElement* e) {
              ruvoStorageElement* a = e->FindNestedElement("A");
              for (ruvoStorageElement* child : a->GetChildren()) {
                names.push_back(child->GetName());
              }
              std::vector<ruvoStorageElement*> bs;
              EXPECT_TRUE(a->GetNestedElementsByName("B", bs));
              EXPECT_EQ(2u, bs.size());
              // The vector still holds the two B elements here; a lookup that finds nothing must
              // empty it, not just return false.
              EXPECT_FALSE(a->GetNestedElementsByName("Z", bs));
              EXPECT_TRUE(bs.empty());
              ruvoStorageElement* d = a->AppendChild("D");
              // The children were already listed once above, so this also checks that an earlier
              // listing does not hide the new element: three from the text plus D make 4.
              afterAppend = static_cast<int>(a->GetChildren().size());
              EXPECT_EQ(d, a->GetChildren().back());
              EXPECT_EQ(d, a->FindNestedElement("D"));
            }));
  EXPECT_EQ(names, (std::vector<std::string>{ "B", "C", "B" }));
  EXPECT_EQ(4, afterAppend);
}

// Text is gathered through nested elements in document order: "ab", "cd" from the inner element,
// then "ef".
TEST_F(XMLElement, TextOfAnElementJoinsAllItsDescendantTexts)
{
  ruvoString text;
  char* copy = nullptr;
  ASSERT_EQ(0, ReadBody("<T>ab<i>cd</i>ef</T>", [&](ruvoStorageElement* e) {
              ruvoStorageElement* t = e->FindNestedElement("T");
              t->RestoreText(text);
              // The char pointer overload hands out a new array that the caller owns.
              EXPECT_EQ(0, t->RestoreText(copy));
            }));
  EXPECT_STREQ("abcdef", text.GetCStr());
  // Takes ownership before the assertion, which may leave the test early, and frees with the array
  // form of delete.
  std::unique_ptr<char[]> owned(copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ("abcdef", copy);
}

// Calls each restore overload for a child that is not there. Each gives 1 and a warning that names
// the parent being parsed as well as the missing child.
TEST_F(XMLElement, MissingChildrenWarnAndLeaveTheOutputsAlone)
{
  struct Case
  {
    // The number the warning must carry. The text, integer and double restores share one; the
    // matrix, vector and array forms each have their own.
    int Line;
    std::function<int(ruvoStorageElement*)> Restore;
  };
  ruvoString text = "kept";
  int integer = 3;
  double number = 4;
  std::vector<int> ints = { 1 };
  std::vector<double> doubles = { 2 };
  std::vector<ruvoString> strings(1);
  int intArray[1] = { 5 };
  double doubleArray[1] = { 6 };
  ruvoMatrix* matrix = ruvoMatrix::New();
  matrix->Register(nullptr);
  // The callbacks hold the outputs by reference, so those must outlive the table, and the matrix
  // is released only after the loop.
  const Case cases[] = {
    { 564, [&](ruvoStorageElement* e) { return e->RestoreText("No", text); } },
    { 564, [&](ruvoStorageElement* e) { return e->RestoreInteger("No", integer); } },
    { 564, [&](ruvoStorageElement* e) { return e->RestoreDouble("No", number); } },
    { 464, [&](ruvoStorageElement* e) { return e->RestoreMatrix("No", matrix); } },
    { 521, [&](ruvoStorageElement* e) { return e->RestoreVectorN("No", ints, 1); } },
    { 507, [&](ruvoStorageElement* e) { return e->RestoreVectorN("No", doubles, 1); } },
    { 535, [&](ruvoStorageElement* e) { return e->RestoreVectorN("No", strings, 1, "S"); } },
    { 493, [&](ruvoStorageElement* e) { return e->RestoreVectorN("No", intArray, 1); } },
    { 479, [&](ruvoStorageElement* e) { return e->RestoreVectorN("No", doubleArray, 1); } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    ruvoTestLog log;
    // Preset to 0, so the 1 expected below can only come from the restore.
    int result = 0;
    ASSERT_EQ(0, ReadBody("<Yes/>", [&](ruvoStorageElement* e) { result = c.Restore(e); }));
    EXPECT_EQ(1, result);
    EXPECT_TRUE(log.Contains("Warning in: Source\\IO\\ruvoStorageElement, line " +
                             std::to_string(c.Line) +
                             "\nParse Error while parsing <TEST> element: cannot find nested XML "
                             "element <No>"))
      << log.Text();
  }
  EXPECT_STREQ("kept", text.GetCStr());
  EXPECT_EQ(3, integer);
  EXPECT_EQ(4, number);
  EXPECT_EQ(ints, std::vector<int>{ 1 });
  EXPECT_EQ(5, intArray[0]);
  matrix->UnRegister(nullptr);
}

} // namespace
