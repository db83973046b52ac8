/*
 * Checks a single tag: a name, a type and a list of components held as text. Numbers are converted
 * to text when set and parsed again when read, so much here concerns what survives that trip. The
 * other tests cover how writes change the type and the number of components, how access out of
 * range behaves, and how a tag is printed, compared, stored and restored. The restore tests alter
 * one attribute of a properly stored tag at a time.
 */
#include "ruvoTagItem.h"
#include "ruvoTestStorageElement.h"

#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(ruvoTagItemTest, NumbersAreHeldAsShortestRoundTripText)
{
  // The text has just enough digits to give the same double back: 0.1 stays "0.1", while a third
  // needs sixteen digits. Whole numbers lose their decimal point.
  struct Case
  {
    double Value;
    const char* Text;
  } cases[] = { { 0.1, "0.1" },
                { 2.5, "2.5" },
                { -3.0, "-3" },
                { 1.0 / 3.0, "0.3333333333333333" },
                { 1e300, "1e+300" } };
  for (const Case& c : cases) {
    ruvoTagItem item("N", c.Value);
    EXPECT_EQ(item.GetType(), RUVO_NUMERIC_TAG);
    ASSERT_EQ(item.GetNumberOfComponents(), 1);
    EXPECT_STREQ(item.GetValue(0), c.Text) << c.Value;
    // Reading the number back must equal parsing the expected text, so the stored form loses
    // nothing.
    EXPECT_EQ(item.GetValueAsDouble(0), ruvoTagItem("M", c.Text, 2).GetValueAsDouble(0));
  }
  EXPECT_EQ(ruvoTagItem("N", 0.1).GetValueAsDouble(0), 0.1);
}

TEST(ruvoTagItemTest, TheLastWriteDecidesTheType)
{
  ruvoTagItem item("T", "text", RUVO_STRING_TAG);
  item.SetValue(2.5, 0);
  EXPECT_EQ(item.GetType(), RUVO_NUMERIC_TAG);
  EXPECT_STREQ(item.GetValue(0), "2.5");

  // Writing at index 2 of a one-component tag grows it to three; the gap at index 1 is filled with
  // an empty text.
  item.SetValue("b", 2);
  EXPECT_EQ(item.GetType(), RUVO_STRING_TAG);
  ASSERT_EQ(item.GetNumberOfComponents(), 3);
  EXPECT_STREQ(item.GetValue(1), "");

  // No components: the type stays; some: NUMERIC.
  item.SetComponents(nullptr, 0);
  EXPECT_EQ(item.GetNumberOfComponents(), 0);
  EXPECT_EQ(item.GetType(), RUVO_STRING_TAG);
  const double values[] = { 1, 2.25 };
  item.SetComponents(values, 2);
  EXPECT_EQ(item.GetType(), RUVO_NUMERIC_TAG);
  EXPECT_STREQ(item.GetValue(1), "2.25");

  // A type given to the constructor is kept even though a text value comes with it.
  ruvoTagItem missing("M", "x", RUVO_MISSING_TAG);
  EXPECT_EQ(missing.GetType(), RUVO_MISSING_TAG);
  missing.Initialize();
  EXPECT_STREQ(missing.GetName(), "");
  EXPECT_EQ(missing.GetNumberOfComponents(), 0);
}

TEST(ruvoTagItemTest, ComponentAccessOutsideTheRangeGivesNothing)
{
  ruvoTagItem item("T", "12.5abc", RUVO_STRING_TAG);
  item.SetValue("abc", 1);
  EXPECT_EQ(item.GetValue(2), nullptr);
  EXPECT_EQ(item.GetValue(-1), nullptr);
  // An index out of range and a text without a leading number both read as 0.0, so the result
  // alone does not tell them apart from a real zero.
  EXPECT_EQ(item.GetValueAsDouble(2), 0.0);
  EXPECT_EQ(item.GetValueAsDouble(0), 12.5); // the leading number
  EXPECT_EQ(item.GetValueAsDouble(1), 0.0);

  item.RemoveValue(5);
  EXPECT_EQ(item.GetNumberOfComponents(), 2);
  // Removing a component moves the later ones down: "abc" goes from index 1 to 0.
  item.RemoveValue(0);
  ASSERT_EQ(item.GetNumberOfComponents(), 1);
  EXPECT_STREQ(item.GetValue(0), "abc");

  // Growing pads with empty texts; shrinking drops components from the end.
  item.SetNumberOfComponents(3);
  EXPECT_STREQ(item.GetValue(2), "");
  item.SetNumberOfComponents(1);
  EXPECT_EQ(item.GetNumberOfComponents(), 1);
}

TEST(ruvoTagItemTest, SingleStringAndPrintout)
{
  const double values[] = { 1, 2 };
  ruvoTagItem item("Size", values, 2);
  ruvoString single;
  item.GetValueAsSingleString(single);
  EXPECT_STREQ(single.GetCStr(), "(\"1\",\"2\")");
  std::ostringstream out;
  item.Print(out, 1);
  EXPECT_EQ(out.str(),
            "  Name: \"Size\" Type: NUMERIC (1)  Components: (\"1\",\"2\") NumComp: 2\n");

  ruvoTagItem empty;
  // The string still holds the previous result, so this also shows that a tag without components
  // clears it.
  empty.GetValueAsSingleString(single);
  EXPECT_STREQ(single.GetCStr(), "");
  std::ostringstream none;
  empty.Print(none, 0);
  // Without components the count at the end of the line is left out as well.
  EXPECT_EQ(none.str(), "Name: \"(NULL)\" Type: MISSING (0)  Components: \n");

  ruvoTagItem odd("X", "v", 5);
  std::ostringstream unknown;
  odd.Print(unknown, 0);
  EXPECT_EQ(unknown.str(), "Name: \"X\" Type: UNKNOWN (5)  Components: (\"v\") NumComp: 1\n");
}

TEST(ruvoTagItemTest, EqualityComparesNameTypeAndEveryComponent)
{
  ruvoTagItem a("A", 1.0);
  ruvoTagItem b(a);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a.Equals(nullptr));

  // Each variant differs from the original in one respect only: name, type, number of components
  // or value. Setting 2.0 keeps the type numeric, so the last one tests the value alone.
  ruvoTagItem renamed(a);
  renamed.SetName("B");
  ruvoTagItem retyped(a);
  retyped.SetType(RUVO_STRING_TAG);
  ruvoTagItem longer(a);
  longer.SetNumberOfComponents(2);
  ruvoTagItem changed(a);
  changed.SetValue(2.0, 0);
  for (const ruvoTagItem* other : { &renamed, &retyped, &longer, &changed }) {
    EXPECT_TRUE(a != *other) << other->GetName();
  }

  ruvoTagItem copy;
  copy.DeepCopy(&longer);
  EXPECT_TRUE(copy == longer);
}

TEST(ruvoTagItemTest, StoredTagRestoresEqual)
{
  ruvoTagItem item("Spacing", "0.5", RUVO_STRING_TAG);
  // An empty text between two others must keep its place, or the restored tag would not be equal.
  item.SetValue("", 1);
  item.SetValue("x y", 2);
  ruvoTestStorageElement element("TItem");
  ASSERT_EQ(item.Store(&element), 0);
  EXPECT_EQ(element.Attribute("Name"), "Spacing");
  EXPECT_EQ(element.Attribute("Mult"), "3");
  EXPECT_EQ(element.Attribute("Type"), "STR");
  // The components sit in a child that has the same element name as the tag itself, each in its
  // own "TC" element.
  ruvoTestStorageElement* values = element.Child("TItem");
  ASSERT_NE(values, nullptr);
  std::vector<ruvoStorageElement*> components;
  values->GetNestedElementsByName("TC", components);
  EXPECT_EQ(components.size(), 3u);

  ruvoTagItem restored;
  EXPECT_EQ(restored.Restore(&element), 0);
  EXPECT_TRUE(restored == item);
}

TEST(ruvoTagItemTest, StoredTypeTextsRestoreToTheirTypes)
{
  // An unknown type such as 9 is stored as "UNK" and comes back as MISSING, so it is the one type
  // here that does not survive the round trip.
  struct Case
  {
    int Type;
    const char* Stored;
    int Restored;
  } cases[] = { { RUVO_MISSING_TAG, "MIS", RUVO_MISSING_TAG },
                { RUVO_NUMERIC_TAG, "NUM", RUVO_NUMERIC_TAG },
                { RUVO_STRING_TAG, "STR", RUVO_STRING_TAG },
                { 9, "UNK", RUVO_MISSING_TAG } };
  for (const Case& c : cases) {
    ruvoTagItem item("T", "1", c.Type);
    ruvoTestStorageElement element("TItem");
    ASSERT_EQ(item.Store(&element), 0);
    EXPECT_EQ(element.Attribute("Type"), c.Stored);
    ruvoTagItem restored;
    EXPECT_EQ(restored.Restore(&element), 0) << c.Stored;
    EXPECT_EQ(restored.GetType(), c.Restored) << c.Stored;
  }
}

TEST(ruvoTagItemTest, RestoreRefusesMissingOrOutOfRangeHeaders)
{
  struct Case
  {
    const char* Attribute;
    const char* Value; // null: the attribute is removed
    // False means that the log is not checked, not that it must be empty.
    bool LogsError;
  } cases[] = { { "Name", nullptr, false },     { "Type", nullptr, false },
                { "Mult", nullptr, false },     { "Mult", "-1", true },
                { "Mult", "3", true },          { "Mult", "1", false },
                { "Mult", "2000000000", true }, { "Mult", "1e30", false },
                { "Type", "3", true },          { "Type", "-2", true },
                { "Type", "1e300", true } };
  for (const Case& c : cases) {
    // The stored tag has two components, so "Mult" is wrong both at 3 and at 1. With 1 the storage
    // element itself refuses, because its two children do not match a vector of one.
    ruvoTagItem item("T", "a", RUVO_STRING_TAG);
    item.SetValue("b", 1);
    ruvoTestStorageElement element("TItem");
    ASSERT_EQ(item.Store(&element), 0);
    if (c.Value != nullptr) {
      element.SetAttribute(c.Attribute, c.Value);
    } else {
      element.RemoveAttribute(c.Attribute);
    }
    ruvoTestLog log;
    ruvoTagItem restored;
    EXPECT_EQ(restored.Restore(&element), 1) << c.Attribute << "=" << (c.Value ? c.Value : "-");
    // A refused count must not leave the tag with more components than were stored, even when two
    // thousand million were announced.
    EXPECT_LE(restored.GetNumberOfComponents(), 2);
    if (c.LogsError) {
      EXPECT_TRUE(log.Contains("Error in: Source\\Core\\ruvoTagItem")) << log.Text();
    }
  }
}
