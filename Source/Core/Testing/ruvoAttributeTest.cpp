/*
 * Checks how an attribute stores and restores its name, compares itself with others, copies itself
 * and prints. Three small classes supply the type relations the checks need: one with a value of
 * its own, one derived from it and one unrelated to both. Make builds a named instance held by an
 * auto pointer, and the tests start from such instances.
 */
#include "ruvoAttribute.h"
#include "ruvoAutoPointer.h"
#include "ruvoTestStorageElement.h"

#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {
class TestAttribute : public ruvoAttribute
{
public:
  ruvoObjectMacro(TestAttribute, ruvoAttribute);

  // The base part is copied first. Value is taken over only if the source is a TestAttribute or
  // derived from it, so another source leaves Value as it was.
  void DeepCopy(const ruvoAttribute* other) override
  {
    Superclass::DeepCopy(other);
    if (const TestAttribute* same = TestAttribute::SafeDownCast(other)) {
      Value = same->Value;
    }
  }
  int Value = 0;
};

class DerivedTestAttribute : public TestAttribute
{
public:
  ruvoObjectMacro(DerivedTestAttribute, TestAttribute);
};

class OtherAttribute : public ruvoAttribute
{
public:
  ruvoObjectMacro(OtherAttribute, ruvoAttribute);
};

template<class T>
ruvoAutoPointer<T> Make(const char* name)
{
  ruvoAutoPointer<T> attribute = T::New();
  attribute->SetName(name);
  return attribute;
}
}

TEST(ruvoAttributeTest, StoredNameRestoresAndMissingNameKeepsTheOldOne)
{
  ruvoAutoPointer<TestAttribute> stored = Make<TestAttribute>("Material");
  ruvoTestStorageElement element("Attribute");
  ASSERT_EQ(stored->Store(&element), 0);
  ASSERT_NE(element.Child("Name"), nullptr);
  EXPECT_EQ(element.Child("Name")->Text(), "Material");

  // Starts with an empty name, so "Material" can only have come from the element.
  ruvoAutoPointer<TestAttribute> restored = Make<TestAttribute>("");
  EXPECT_EQ(restored->Restore(&element), 0);
  EXPECT_STREQ(restored->GetName(), "Material");

  ruvoTestLog log;
  ruvoTestStorageElement empty("Attribute");
  ruvoAutoPointer<TestAttribute> kept = Make<TestAttribute>("Old");
  // The element has no Name child: Restore reports 1 and must leave the old name in place.
  EXPECT_EQ(kept->Restore(&empty), 1);
  EXPECT_STREQ(kept->GetName(), "Old");
}

TEST(ruvoAttributeTest, EqualsAsksForTheClassOfTheAskingAttributeAndTheName)
{
  ruvoAutoPointer<TestAttribute> base = Make<TestAttribute>("A");
  ruvoAutoPointer<DerivedTestAttribute> derived = Make<DerivedTestAttribute>("A");
  ruvoAutoPointer<OtherAttribute> other = Make<OtherAttribute>("A");
  ruvoAutoPointer<TestAttribute> renamed = Make<TestAttribute>("B");
  ruvoAutoPointer<TestAttribute> same = Make<TestAttribute>("A");

  EXPECT_TRUE(base->Equals(same));
  EXPECT_TRUE(base->Equals(derived));
  // The class check is one-way. A derived instance passes as a TestAttribute, but a TestAttribute
  // is no DerivedTestAttribute, so swapping the two sides changes the answer.
  EXPECT_FALSE(derived->Equals(base));
  EXPECT_FALSE(base->Equals(other));
  EXPECT_FALSE(other->Equals(base));
  EXPECT_FALSE(base->Equals(renamed));
  EXPECT_FALSE(base->Equals(nullptr));
}

TEST(ruvoAttributeTest, MakeCopyGivesTheSameClassWithCopiedContent)
{
  ruvoAutoPointer<DerivedTestAttribute> original = Make<DerivedTestAttribute>("Layout");
  original->Value = 7;
  // MakeCopy hands back a raw pointer, which this test must release itself with Delete.
  ruvoAttribute* copy = original->MakeCopy();
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetTypeName(), "DerivedTestAttribute");
  EXPECT_TRUE(copy->GetHeapFlag());
  EXPECT_STREQ(copy->GetName(), "Layout");
  EXPECT_EQ(static_cast<DerivedTestAttribute*>(copy)->Value, 7);
  EXPECT_TRUE(original->Equals(copy));
  copy->Delete();
}

TEST(ruvoAttributeTest, PrintWritesTheNameLineAfterTheBaseLine)
{
  ruvoAutoPointer<TestAttribute> attribute = Make<TestAttribute>("TagArray");
  std::ostringstream out;
  attribute->Print(out, 0);
  EXPECT_EQ(out.str(), "Object Type Name: TestAttribute\nName: TagArray\n");
  std::ostringstream indented;
  attribute->Print(indented, 1);
  // One indent level prints as two spaces.
  EXPECT_NE(indented.str().find("\n  Name: TagArray\n"), std::string::npos);
}
