/*
 * Checks an attribute that holds named tags: listing, replacing, copying, storing, restoring and
 * printing them. The storage tests write an array into an in-memory element, often alter that
 * element, and restore it into a fresh array, so nothing can survive by accident from the first
 * one. A restore that fails still keeps the tags it read before the failure, and the tests check
 * both the return code and what is left.
 */
#include "ruvoTagArray.h"
#include "ruvoAutoPointer.h"
#include "ruvoTestStorageElement.h"

#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {
// An attribute that is not a tag array, used to show that DeepCopy checks the class of its source.
class OtherAttribute : public ruvoAttribute
{
public:
  ruvoObjectMacro(OtherAttribute, ruvoAttribute);
};

std::vector<std::string> Names(const ruvoTagArray* tags)
{
  // Starts with an entry that no test uses as a tag, so a GetTagList that appended instead of
  // replacing the list would be noticed.
  std::vector<std::string> list{ "stale" };
  tags->GetTagList(list);
  return list;
}
}

TEST(ruvoTagArrayTest, TagsListInByteOrderAndCanBeReplacedAndDeleted)
{
  ruvoAutoPointer<ruvoTagArray> tags = ruvoTagArray::New();
  EXPECT_TRUE(tags->GetHeapFlag());
  tags->SetTag("b", 1.0);
  tags->SetTag("B", "x", RUVO_STRING_TAG);
  tags->SetTag("a", "y", RUVO_MISSING_TAG);
  // Upper case sorts before lower case: "B" is byte 66, "a" 97 and "b" 98.
  EXPECT_EQ(Names(tags), (std::vector<std::string>{ "B", "a", "b" }));

  // Setting an existing name replaces the whole item: the string "x" becomes the number 4, and the
  // list does not grow.
  tags->SetTag("B", 4.0);
  ASSERT_NE(tags->GetTag("B"), nullptr);
  EXPECT_EQ(tags->GetTag("B")->GetType(), RUVO_NUMERIC_TAG);
  EXPECT_STREQ(tags->GetTag("B")->GetValue(0), "4");
  EXPECT_STREQ(tags->GetTag("B")->GetName(), "B");

  // The array holds a copy of the item it was given.
  ruvoTagItem item("c", "1", RUVO_STRING_TAG);
  tags->SetTag(item);
  item.SetValue("2", 0);
  EXPECT_STREQ(tags->GetTag("c")->GetValue(0), "1");

  EXPECT_EQ(tags->GetTag("missing"), nullptr);
  EXPECT_FALSE(tags->IsTagPresent("missing"));
  // Deleting an unknown name is allowed and changes nothing.
  tags->DeleteTag("missing");
  tags->DeleteTag("a");
  EXPECT_FALSE(tags->IsTagPresent("a"));
  EXPECT_EQ(Names(tags), (std::vector<std::string>{ "B", "b", "c" }));
}

TEST(ruvoTagArrayTest, DeepCopyMergesTheOtherArraysTags)
{
  ruvoAutoPointer<ruvoTagArray> source = ruvoTagArray::New();
  source->SetName("Source");
  source->SetTag("A", 1.0);
  source->SetTag("B", 2.0);
  ruvoAutoPointer<ruvoTagArray> target = ruvoTagArray::New();
  target->SetTag("B", "old", RUVO_STRING_TAG);
  target->SetTag("C", 3.0);

  // Goes through the base class pointer, as a caller that only knows ruvoAttribute would.
  ruvoAttribute* asAttribute = source;
  target->DeepCopy(asAttribute);
  EXPECT_STREQ(target->GetName(), "Source");
  // "A" is added, "B" takes the number 2 in place of the text "old", and "C" stays although the
  // source has no such tag. That leftover is why the arrays are not equal below.
  EXPECT_EQ(Names(target), (std::vector<std::string>{ "A", "B", "C" }));
  EXPECT_TRUE(*target->GetTag("B") == *source->GetTag("B"));
  EXPECT_FALSE(target->Equals(source.GetPointer()));

  // Another attribute class is ignored.
  ruvoAutoPointer<OtherAttribute> other = OtherAttribute::New();
  other->SetName("Other");
  target->DeepCopy(static_cast<ruvoAttribute*>(other));
  EXPECT_STREQ(target->GetName(), "Source");

  // MakeCopy returns a plain pointer that the caller must release, hence the Delete at the end.
  ruvoAttribute* copy = source->MakeCopy();
  ASSERT_NE(ruvoTagArray::SafeDownCast(copy), nullptr);
  EXPECT_TRUE(source->Equals(ruvoTagArray::SafeDownCast(copy)));
  EXPECT_TRUE(source->Equals(copy));
  copy->Delete();
}

TEST(ruvoTagArrayTest, StoredArrayRestoresEqualTags)
{
  ruvoAutoPointer<ruvoTagArray> tags = ruvoTagArray::New();
  tags->SetName("TagArray");
  tags->SetTag("VME_NATURE", "NATURAL", RUVO_STRING_TAG);
  tags->SetTag("Spacing", 0.25);

  ruvoTestStorageElement element("Attribute");
  ASSERT_EQ(tags->Store(&element), 0);
  EXPECT_EQ(element.Attribute("NumberOfTags"), "2");
  std::vector<ruvoStorageElement*> items;
  element.GetNestedElementsByName("TItem", items);
  ASSERT_EQ(items.size(), 2u);
  // Map order: "Spacing" before "VME_NATURE".
  EXPECT_EQ(static_cast<ruvoTestStorageElement*>(items[0])->Attribute("Name"), "Spacing");

  ruvoAutoPointer<ruvoTagArray> restored = ruvoTagArray::New();
  EXPECT_EQ(restored->Restore(&element), 0);
  EXPECT_STREQ(restored->GetName(), "TagArray");
  EXPECT_TRUE(restored->Equals(tags.GetPointer()));
}

TEST(ruvoTagArrayTest, FewerTagsThanAnnouncedKeepsThemAndFails)
{
  ruvoAutoPointer<ruvoTagArray> tags = ruvoTagArray::New();
  tags->SetTag("A", 1.0);
  tags->SetTag("B", 2.0);
  ruvoTestStorageElement element("Attribute");
  ASSERT_EQ(tags->Store(&element), 0);
  // Announces one tag more than was stored. Restoring must fail, yet both tags that exist are
  // kept.
  element.SetAttribute("NumberOfTags", "3");

  ruvoTestLog log;
  ruvoAutoPointer<ruvoTagArray> restored = ruvoTagArray::New();
  EXPECT_EQ(restored->Restore(&element), 1);
  EXPECT_EQ(Names(restored), (std::vector<std::string>{ "A", "B" }));
  EXPECT_TRUE(log.Contains("Error in: Source\\Core\\ruvoTagArray"));
  // Three children: "Name" and the two items.
  EXPECT_TRUE(
    log.Contains("Error Restoring TagArray: wrong number of restored items, should be 3, found 3"))
    << log.Text();
}

TEST(ruvoTagArrayTest, RestoreWalksOnlyTheChildrenThatExist)
{
  // Two tags are stored each time and only the announced count changes. No count reads as zero and
  // succeeds; "1" takes one tag and ignores the other; two thousand million takes the two that
  // exist and then fails, without looping up to the count. A negative or unrepresentable count
  // fails before any tag is read.
  struct Case
  {
    const char* Count; // null: no "NumberOfTags"
    int Result;
    int Tags;
  } cases[] = {
    { nullptr, 0, 0 }, { "1", 0, 1 }, { "2000000000", 1, 2 }, { "-5", 1, 0 }, { "9e99", 1, 0 }
  };
  for (const Case& c : cases) {
    ruvoAutoPointer<ruvoTagArray> tags = ruvoTagArray::New();
    tags->SetTag("A", 1.0);
    tags->SetTag("B", 2.0);
    ruvoTestStorageElement element("Attribute");
    ASSERT_EQ(tags->Store(&element), 0);
    if (c.Count != nullptr) {
      element.SetAttribute("NumberOfTags", c.Count);
    } else {
      element.RemoveAttribute("NumberOfTags");
    }
    ruvoTestLog log;
    ruvoAutoPointer<ruvoTagArray> restored = ruvoTagArray::New();
    EXPECT_EQ(restored->Restore(&element), c.Result) << (c.Count ? c.Count : "none");
    EXPECT_EQ(restored->GetNumberOfTags(), c.Tags) << (c.Count ? c.Count : "none");
  }
}

TEST(ruvoTagArrayTest, AFailingTagStopsTheRestoreButIsKept)
{
  ruvoAutoPointer<ruvoTagArray> tags = ruvoTagArray::New();
  tags->SetTag("A", 1.0);
  tags->SetTag("B", 2.0);
  ruvoTestStorageElement element("Attribute");
  ASSERT_EQ(tags->Store(&element), 0);
  std::vector<ruvoStorageElement*> items;
  element.GetNestedElementsByName("TItem", items);
  // Items follow the map order, so this damages "A". It has already received its name when the
  // missing attribute stops the restore, so it is kept, while "B" is never reached.
  static_cast<ruvoTestStorageElement*>(items[0])->RemoveAttribute("Mult");

  ruvoTestLog log;
  ruvoAutoPointer<ruvoTagArray> restored = ruvoTagArray::New();
  EXPECT_EQ(restored->Restore(&element), 1);
  EXPECT_EQ(Names(restored), (std::vector<std::string>{ "A" }));
}

TEST(ruvoTagArrayTest, PrintListsEveryTagOneLevelDeeper)
{
  ruvoAutoPointer<ruvoTagArray> tags = ruvoTagArray::New();
  tags->SetName("TagArray");
  tags->SetTag("A", 1.0);
  std::ostringstream out;
  tags->Print(out, 0);
  // The array prints at indent 0 and its tags at indent 1, which is two spaces.
  EXPECT_EQ(out.str(),
            "Object Type Name: ruvoTagArray\n"
            "Name: TagArray\n"
            "Tags:\n"
            "  Name: \"A\" Type: NUMERIC (1)  Components: (\"1\") NumComp: 1\n");
}
