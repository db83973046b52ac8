/*
 * Checks how storage elements write objects to XML and make them again: vectors of objects, single
 * objects, lookups by name and the renaming of older class names. A test passes a lambda to a
 * helper such as Write, Read or ReadBody, which calls it with an element of the document; the
 * lambda copies results into locals, and the test compares these with the text or the log
 * afterwards. Objects are reference counted by hand, so a test gives back the references it took.
 */
#include "ruvoIOTestSupport.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ownership rule for the vectors used here: one reference per non-null entry. MakeStorable takes
// it for new objects, Hold takes it for restored ones, and Release gives it back.
class StorageElement : public ruvoStorageTest
{
protected:
  static ruvoTestStorable* MakeStorable(const char* label, double value)
  {
    ruvoTestStorable* object = ruvoTestStorable::New();
    // This reference belongs to the caller, who drops it through Release or UnRegister.
    object->Register(nullptr);
    object->Label = label;
    object->Value = value;
    return object;
  }
  // Gives back one reference per entry and empties the vector, so no pointer to a freed object
  // stays in it. Null entries are skipped.
  static void Release(std::vector<ruvoObject*>& objects)
  {
    for (ruvoObject* object : objects) {
      if (ruvoReferenceCounted* counted = ruvoReferenceCounted::SafeDownCast(object)) {
        counted->UnRegister(nullptr);
      } else if (object != nullptr) {
        // Only an object without a reference count is deleted directly; deleting a counted one
        // would ignore its other holders.
        object->Delete();
      }
    }
    objects.clear();
  }
  static std::vector<std::string> Labels(const std::vector<ruvoObject*>& objects)
  {
    std::vector<std::string> labels;
    for (ruvoObject* object : objects) {
      ruvoTestStorable* storable = ruvoTestStorable::SafeDownCast(object);
      // An entry of another type, or a null one, becomes "?" instead of being left out, so the
      // labels keep the positions of the objects and a wrong entry shows up in the comparison.
      labels.push_back(storable != nullptr ? storable->Label.GetCStr() : "?");
    }
    return labels;
  }
  // A restored object is held by the factory's reference only; take one
  // of ours so that Release treats every entry alike.
  static void Hold(std::vector<ruvoObject*>& objects)
  {
    for (ruvoObject* object : objects) {
      // The cast is used unchecked, so entries must be non-null and reference counted.
      ruvoReferenceCounted::SafeDownCast(object)->Register(nullptr);
    }
  }
};

// A null entry costs a log message but not the store: of three entries two are written, the count
// says 2, and the result is still 0.
TEST_F(StorageElement, ObjectVectorsSkipNullEntriesAndRoundTrip)
{
  ruvoTestLog log;
  // The null sits in the middle, so the test also shows that the entries around it keep their
  // order.
  std::vector<ruvoObject*> objects = { MakeStorable("a", 1.5), nullptr, MakeStorable("b", -2) };
  // Starts at -1 so that a lambda that never ran cannot look like a success, which is 0.
  int stored = -1;
  std::string text =
    Write([&](ruvoStorageElement* e) { stored = e->StoreObjectVector("Things", objects, "Item"); });
  EXPECT_EQ(0, stored);
  EXPECT_NE(text.find("<Things NumberOfItems=\"2\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<Item Label=\"a\" Type=\"ruvoTestStorable\">"), std::string::npos) << text;
  EXPECT_NE(log.Text().find("line 123\nNULL object in a vector being stored"), std::string::npos);
  // The first and the last occurrence are at the same place, so the message was logged once, for
  // the one null entry.
  EXPECT_EQ(log.Text().find("line 123"), log.Text().rfind("line 123"));

  std::vector<ruvoObject*> restored;
  int result = -1;
  EXPECT_EQ(0, Read([&](ruvoStorageElement* e) {
              result = e->RestoreObjectVector("Things", restored, "Item");
            }));
  EXPECT_EQ(0, result);
  EXPECT_EQ(Labels(restored), (std::vector<std::string>{ "a", "b" }));
  EXPECT_EQ(-2, ruvoTestStorable::SafeDownCast(restored[1])->Value);
  Hold(restored);
  Release(restored);
  Release(objects);
}

// An empty vector still writes its element. Reading it back is therefore a success with no
// objects, unlike a missing element, which makes RestoreObjectVector return 1.
TEST_F(StorageElement, EmptyObjectVectorWritesACountOfZero)
{
  std::vector<ruvoObject*> none;
  std::string text = Write([&](ruvoStorageElement* e) { e->StoreObjectVector("Things", none); });
  EXPECT_NE(text.find("<Things NumberOfItems=\"0\"/>"), std::string::npos) << text;
  int result = -1;
  std::vector<ruvoObject*> restored;
  EXPECT_EQ(
    0, Read([&](ruvoStorageElement* e) { result = e->RestoreObjectVector("Things", restored); }));
  EXPECT_EQ(0, result);
  EXPECT_TRUE(restored.empty());
}

// Covers two kinds of refusal: an object whose storable flag is cleared and an object of a type
// that is not storable. In a vector either one fails the vector and the document; a flagged object
// stored on its own is skipped quietly.
TEST_F(StorageElement, ObjectsThatCannotBeStoredFailTheVector)
{
  ruvoTestStorable* hidden = MakeStorable("hidden", 0);
  hidden->SetStorable(false);
  ruvoTestPlainObject* plain = ruvoTestPlainObject::New();
  plain->Register(nullptr);
  struct Case
  {
    ruvoObject* Object;
    const char* Error;
  };
  const Case cases[] = {
    { hidden,
      "line 117\nFailed to store object of type \"ruvoTestStorable\" in vector of objects" },
    { plain, "line 245\nCannot store the given object because it's not a storable object" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Error);
    // A new log for each case, so a message from the case before cannot satisfy this one.
    ruvoTestLog log;
    std::vector<ruvoObject*> objects = { c.Object };
    int stored = -1;
    // Returns 0 although the vector failed, so the 1 from Store must come from the failure noted
    // by the storage, not from this callback.
    m_Document.OnStore = [&](ruvoStorageElement* e) {
      stored = e->StoreObjectVector("Things", objects);
      return 0;
    };
    EXPECT_EQ(1, m_Storage->Store()) << "an incomplete document is not written";
    EXPECT_EQ(1, stored);
    EXPECT_TRUE(log.Contains(c.Error)) << log.Text();
  }
  // A single object whose flag is cleared writes nothing and logs nothing.
  ruvoTestLog log;
  // A non-null marker that is never dereferenced. It proves that StoreObject itself returned null.
  ruvoStorageElement* child = reinterpret_cast<ruvoStorageElement*>(1);
  m_Document.OnStore = [&](ruvoStorageElement* e) {
    child = e->StoreObject("Hidden", hidden, "ruvoTestStorable");
    // Turns a leftover "Hidden" element into a failure of Store, so the 0 expected below means
    // that no such element was created.
    return e->FindNestedElement("Hidden") == nullptr ? 0 : 1;
  };
  EXPECT_EQ(0, m_Storage->Store());
  EXPECT_EQ(nullptr, child);
  EXPECT_TRUE(log.Text().empty());
  hidden->UnRegister(nullptr);
  plain->UnRegister(nullptr);
}

// One bad item does not stop the vector. The items before and after it load, while the result and
// the error code of the storage report the loss.
TEST_F(StorageElement, ItemsThatCannotBeMadeMarkTheStorageAndTheRestStillLoad)
{
  ruvoTestLog log;
  std::vector<ruvoObject*> restored;
  int result = -1;
  int errorCode = -1;
  // The count of 4 covers the "Item" elements only; "Other" does not match the item name and is
  // passed over. Two of the four cannot be made, one for its unknown type and one for its missing
  // type, which leaves "a" and "b".
  int read = ReadBody("<Things NumberOfItems=\"4\">"
                      "<Item Type=\"ruvoTestStorable\" Label=\"a\"><Value>1</Value></Item>"
                      "<Item Type=\"NoSuchClass\"/>"
                      "<Other Type=\"ruvoTestStorable\" Label=\"x\"><Value>1</Value></Other>"
                      "<Item/>"
                      "<Item Type=\"ruvoTestStorable\" Label=\"b\"><Value>2</Value></Item>"
                      "</Things>",
                      [&](ruvoStorageElement* e) {
                        result = e->RestoreObjectVector("Things", restored, "Item");
                        errorCode = e->GetStorage()->GetErrorCode();
                      });
  EXPECT_EQ(1, result);
  EXPECT_EQ(2, errorCode);
  // The error code of the storage is also what the whole read returns, although the lambda itself
  // reports nothing.
  EXPECT_EQ(2, read);
  EXPECT_EQ(Labels(restored), (std::vector<std::string>{ "a", "b" }));
  EXPECT_TRUE(
    log.Contains("Cannot restore object of type \"NoSuchClass\" from element <Item> since "
                 "this object type is unknown."));
  EXPECT_TRUE(
    log.Contains("Cannot restore object from element <Item> since no 'Type' attribute is present"));
  // Each failed item is also reported with its type; a missing type appears as an empty string.
  EXPECT_TRUE(
    log.Contains("cannot restore object from element <Item>, object's Type=\"NoSuchClass\"."));
  EXPECT_TRUE(log.Contains("cannot restore object from element <Item>, object's Type=\"\"."));
  Hold(restored);
  Release(restored);
}

// The document holds two items in each case and only the count attribute changes. A missing count
// is just a warning, while a count other than 2 makes the result 1.
TEST_F(StorageElement, ItemCountsAreCheckedAgainstTheItemsFound)
{
  struct Case
  {
    const char* Count; // null: no attribute
    int Result;
    // Null when the case expects no particular message.
    const char* Warning;
  };
  // 1e12 does not fit a 32-bit int and -1 is negative; both have to end as a plain mismatch with
  // the two items found.
  const Case cases[] = {
    { "2", 0, nullptr },
    { nullptr,
      0,
      "line 158\nWarning while restoring vector of objects from element <TEST>: "
      "cannot find \"NumberOfItems\" attribute..." },
    { "3",
      1,
      "line 192\nError while restoring <TEST> element: wrong number of items in Objects "
      "vector" },
    { "1e12", 1, "line 192" },
    { "-1", 1, "line 192" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Count != nullptr ? c.Count : "(none)");
    ruvoTestLog log;
    // The leading space lets the attribute follow the element name directly; an empty string
    // leaves the tag without a count.
    std::string attribute =
      c.Count != nullptr ? std::string(" NumberOfItems=\"") + c.Count + "\"" : std::string();
    std::vector<ruvoObject*> restored;
    int result = -1;
    ASSERT_EQ(0,
              ReadBody("<Things" + attribute +
                         "><Item Type=\"ruvoTestStorable\" Label=\"a\"><Value>1</Value></Item>"
                         "<Item Type=\"ruvoTestStorable\" Label=\"b\"><Value>2</Value></Item>"
                         "</Things>",
                       [&](ruvoStorageElement* e) {
                         result = e->RestoreObjectVector("Things", restored, "Item");
                       }));
    EXPECT_EQ(c.Result, result);
    if (c.Warning != nullptr) {
      EXPECT_TRUE(log.Contains(c.Warning)) << log.Text();
    }
    Hold(restored);
    Release(restored);
  }
}

TEST_F(StorageElement, RestoringByNameFindsTheFirstChildOrFails)
{
  ruvoTestLog log;
  // The label starts empty, so "first" can only come from the document. The object is filled in
  // place, not created by the restore.
  ruvoTestStorable* object = MakeStorable("", 0);
  int missing = -1;
  int found = -1;
  int missingVector = -1;
  std::vector<ruvoObject*> none;
  ASSERT_EQ(0,
            ReadBody("<One Label=\"first\"><Value>1</Value></One>"
                     "<One Label=\"second\"><Value>2</Value></One>",
                     [&](ruvoStorageElement* e) {
                       missing = e->RestoreObject("Two", object);
                       // Has to be checked between the calls: a missing single object is silent,
                       // but the missing vector below writes to the same log.
                       EXPECT_TRUE(log.Text().empty());
                       found = e->RestoreObject("One", object);
                       missingVector = e->RestoreObjectVector("Nothing", none);
                     }));
  EXPECT_EQ(1, missing);
  EXPECT_EQ(0, found);
  EXPECT_STREQ("first", object->Label.GetCStr());
  EXPECT_EQ(1, missingVector);
  EXPECT_TRUE(log.Contains(
    "line 142\nError while restoring <TEST> element: cannot find nested element <Nothing>"));
  object->UnRegister(nullptr);
}

// A failed restore returns null instead of a half-filled object. "A" names a class that can be
// made but not restored; "B" names a restorable class but carries neither label nor value.
TEST_F(StorageElement, ObjectsThatFailToRestoreAreReleased)
{
  ruvoTestLog log;
  // Both pointers start as non-null markers, so the null checks show what RestoreObject returned.
  ruvoObject* notStorable = reinterpret_cast<ruvoObject*>(1);
  ruvoObject* broken = reinterpret_cast<ruvoObject*>(1);
  ASSERT_EQ(0,
            ReadBody("<A Type=\"ruvoTestPlainObject\"/><B Type=\"ruvoTestStorable\"/>",
                     [&](ruvoStorageElement* e) {
                       notStorable = e->FindNestedElement("A")->RestoreObject();
                       broken = e->FindNestedElement("B")->RestoreObject();
                     }));
  EXPECT_EQ(nullptr, notStorable);
  EXPECT_EQ(nullptr, broken);
  EXPECT_TRUE(log.Contains("line 323\nCannot restore object of type ruvoTestPlainObject from "
                           "element <A> since it's a not a restorable object"));
  EXPECT_TRUE(
    log.Contains("line 318\nProblems restoring object of type ruvoTestStorable from element <B>"));
}

// The renaming does not depend on the upgrade flag: only 2.0 reports NeedsUpgrade, yet both
// versions give the same names.
TEST_F(StorageElement, PredecessorClassNamesReadAsTheFrameworksInEveryVersion)
{
  // The label begins with "zok" as well, which shows that the renaming reaches attribute values
  // other than the type.
  const std::string body =
    "<Things NumberOfItems=\"1\"><Item Type=\"zokTestStorable\" Label=\"zok label\">"
    "<Value>3</Value></Item></Things>";
  struct Case
  {
    const char* Version;
    int Result;
    std::vector<std::string> Labels;
  };
  const Case cases[] = {
    { "2.0", 0, { "ruvo label" } },
    { "2.2", 0, { "ruvo label" } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Version);
    ruvoTestLog log;
    std::vector<ruvoObject*> restored;
    int result = -1;
    bool upgrading = false;
    ReadVersioned(c.Version, body, [&](ruvoStorageElement* e) {
      upgrading = e->GetStorage()->NeedsUpgrade();
      result = e->RestoreObjectVector("Things", restored, "Item");
    });
    EXPECT_EQ(c.Result, result);
    EXPECT_EQ(std::string(c.Version) == "2.0", upgrading);
    EXPECT_EQ(c.Labels, Labels(restored));
    Hold(restored);
    Release(restored);
  }
}

TEST_F(StorageElement, UpgradedTypeNamesFollowTheRenamedClasses)
{
  // Type and ItemType are what the document holds; Result and ItemTypeAfter are what the two
  // attributes must hold after the upgrade.
  struct Case
  {
    const char* Type;
    const char* ItemType;
    const char* Result;
    const char* ItemTypeAfter;
  };
  // The item type changes depending on the type of the node around it. "ruvoVMEItemScalar" becomes
  // "ruvoVMEItemScalarMatrix" inside a "ruvoVMESurface", but stays as it is inside a
  // "ruvoVMEItemScalar" or a "qxaMaterial".
  const Case cases[] = {
    { "ruvoVMEItemScalar", "ruvoVMEItemScalar", "ruvoVMEItemScalarMatrix", "ruvoVMEItemScalar" },
    { "ruvoVMEScalar", "ruvoVMEItemScalar", "ruvoVMEScalarMatrix", "ruvoVMEItemScalarMatrix" },
    { "ruvoVMESurface", "ruvoVMEItemScalar", "ruvoVMESurface", "ruvoVMEItemScalarMatrix" },
    { "ruvoVMESurface", "ruvoVMEItemVTK", "ruvoVMESurface", "ruvoVMEItemVTK" },
    { "qxaMaterial", "ruvoVMEItemScalar", "qxaMaterial", "ruvoVMEItemScalar" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    std::string result;
    std::string type;
    std::string itemType;
    ReadVersioned("2.0",
                  std::string("<N Type=\"") + c.Type + "\"><DataVector ItemTypeName=\"" +
                    c.ItemType + "\"/></N>",
                  [&](ruvoStorageElement* e) {
                    ruvoStorageElement* n = e->FindNestedElement("N");
                    // Must run before the attributes are read: it returns the new name and also
                    // rewrites "Type" and the nested "ItemTypeName" in the element.
                    result = n->UpgradeTypeName("Type").GetCStr();
                    ruvoString text;
                    n->GetAttribute("Type", text);
                    type = text.GetCStr();
                    n->FindNestedElement("DataVector")->GetAttribute("ItemTypeName", text);
                    itemType = text.GetCStr();
                  });
    EXPECT_EQ(c.Result, result);
    EXPECT_EQ(c.Result, type);
    EXPECT_EQ(c.ItemTypeAfter, itemType);
  }
}

} // namespace
