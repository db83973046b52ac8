/*
 * Pins down how ruvoTimeMap orders, finds, replaces and releases time-stamped items, and that
 * ruvoTimeMapScalar follows the same rules for plain values. The item class defined here adds to a
 * counter owned by the test when it is destroyed, which makes the map's reference handling
 * visible. New items start without a reference, so handing one to a map makes the map its owner,
 * and a refused item is destroyed at once unless the test holds it. Counters and modification
 * times build up through a test, so the order of its steps matters.
 */
#include "ruvoTimeMap.h"
#include "ruvoTimeMapScalar.h"

#include "ruvoReferenceCounted.h"
#include "ruvoTestLog.h"
#include "ruvoObjectPointer.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

namespace {

// A time-stamped item that counts its destructions.
class TimeMapItem : public ruvoReferenceCounted
{
public:
  ruvoObjectMacro(TimeMapItem, ruvoReferenceCounted);

  // Returns an item nobody holds yet. `destroyed` must outlive the item, since the destructor
  // writes through it; null turns the counting off.
  static TimeMapItem* Make(double t, int* destroyed = nullptr, int value = 0)
  {
    TimeMapItem* item = New();
    item->m_TimeStamp = t;
    item->Destroyed = destroyed;
    item->Value = value;
    return item;
  }
  double GetTimeStamp() const { return m_TimeStamp; }
  void SetTimeStamp(double t) { m_TimeStamp = t; }
  // Leaves Destroyed alone, so destroying a copy does not add to the source item's counter.
  void DeepCopy(const TimeMapItem* other)
  {
    m_TimeStamp = other->m_TimeStamp;
    Value = other->Value;
  }

  int* Destroyed = nullptr;
  int Value = 0;

protected:
  TimeMapItem() = default;
  ~TimeMapItem() override
  {
    if (Destroyed != nullptr) {
      ++*Destroyed;
    }
  }
  double m_TimeStamp = 0;
};

// An item of another class, for the type filter.
class OtherTimeMapItem : public TimeMapItem
{
public:
  ruvoObjectMacro(OtherTimeMapItem, TimeMapItem);

protected:
  OtherTimeMapItem() = default;
};

using ItemMap = ruvoTimeMap<TimeMapItem>;

using MapPtr = ruvoObjectPointer<ItemMap>;

// Times may be given in any order, as the map sorts them. A repeated time would be dropped,
// because AppendItem keeps the first.
MapPtr MakeMap(const std::vector<double>& times)
{
  MapPtr map(ItemMap::New());
  for (double t : times) {
    map->AppendItem(TimeMapItem::Make(t));
  }
  return map;
}

// Turns a missing item into -999, a time no test here uses, so a failed lookup shows up as a wrong
// number instead of a null access.
double TimeOf(TimeMapItem* item)
{
  return item != nullptr ? item->GetTimeStamp() : -999;
}

} // namespace

TEST(ruvoTimeMap, LookupTakesEntryAtOrLastBeforeAndClampsAtTheEnds)
{
  MapPtr map = MakeMap({ 2, 0, 1 });
  struct Case
  {
    double Asked;
    double Expected;
  };
  // Between entries the earlier one wins (1.5 gives 1), before the first entry the first is
  // returned (-3 gives 0), and after the last the last (10 gives 2).
  const Case cases[] = {
    { 1, 1 },         { 1.5, 1 },      { -3, 0 },        { 10, 2 }, { 0, 0 },
    { 2, 2 },         { 0.999999, 0 }, { 1 + 1e-12, 1 }, // exact keys: no tolerance pulls it to 2
    { 2 - 1e-12, 1 },
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Expected, TimeOf(map->GetItemBefore(c.Asked))) << "t = " << c.Asked;
  }

  // Starts with a stray value to show that GetTimeStamps replaces the contents rather than adding
  // to them.
  std::vector<double> times = { 42 };
  map->GetTimeStamps(times);
  EXPECT_EQ((std::vector<double>{ 0, 1, 2 }), times);
  EXPECT_EQ(1, TimeOf(map->GetItemByIndex(1)));
  EXPECT_EQ(nullptr, map->GetItemByIndex(-1));
  EXPECT_EQ(nullptr, map->GetItemByIndex(3));
  // FindByTimeStamp wants the exact key, while GetItemBefore finds the entry at 1 for this same
  // time.
  EXPECT_EQ(map->End(), map->FindByTimeStamp(1 + 1e-12));
  EXPECT_EQ(1, map->FindByTimeStamp(1)->first);

  MapPtr empty = MakeMap({});
  EXPECT_EQ(nullptr, empty->GetItemBefore(0));
  EXPECT_EQ(empty->End(), empty->FindItemBefore(5));
}

TEST(ruvoTimeMap, AppendKeepsTheOldItemWhileInsertReplacesIt)
{
  int destroyed = 0;
  MapPtr map(ItemMap::New());
  map->AppendItem(TimeMapItem::Make(3, &destroyed, 1));

  // A duplicate time on append (or prepend): the newcomer is released.
  map->AppendItem(TimeMapItem::Make(3, &destroyed, 2));
  map->PrependItem(TimeMapItem::Make(3, &destroyed, 3));
  // The two newcomers at time 3 are gone, and the item with value 1 is still in place.
  EXPECT_EQ(2, destroyed);
  ASSERT_EQ(1, map->GetNumberOfItems());
  EXPECT_EQ(1, map->GetItemBefore(3)->Value);

  // An item someone else holds survives the refusal.
  TimeMapItem* held = TimeMapItem::Make(3, &destroyed, 4);
  // Takes a reference for the test. The refused append must leave the count at exactly this one.
  held->Register(nullptr);
  map->AppendItem(held);
  EXPECT_EQ(2, destroyed);
  EXPECT_EQ(1, held->GetReferenceCount());

  // Insert replaces and releases the old one.
  map->InsertItem(held);
  // The replaced item is the one with value 1. The new one now has two holders, the map and the
  // test.
  EXPECT_EQ(3, destroyed);
  EXPECT_EQ(4, map->GetItemBefore(3)->Value);
  EXPECT_EQ(2, held->GetReferenceCount());
  // From here the map alone keeps the item alive, so removing time 3 below destroys it and raises
  // the counter to 4.
  held->UnRegister(nullptr);

  // Prepending a late item still keeps time order.
  map->PrependItem(TimeMapItem::Make(9, &destroyed));
  map->AppendItem(TimeMapItem::Make(-1, &destroyed));
  std::vector<double> times;
  map->GetTimeStamps(times);
  EXPECT_EQ((std::vector<double>{ -1, 3, 9 }), times);

  map->RemoveItem(map->FindByTimeStamp(3));
  EXPECT_EQ(4, destroyed);
  // Removing the end iterator must do nothing.
  map->RemoveItem(map->End());
  EXPECT_EQ(2, map->GetNumberOfItems());
  map.reset();
  // Six items were made in this test; the last two, at times -1 and 9, go with the map.
  EXPECT_EQ(6, destroyed);
}

TEST(ruvoTimeMap, AppendAndSetItemTimeStepsOneAfterTheLastEntry)
{
  MapPtr map(ItemMap::New());
  TimeMapItem* first = TimeMapItem::Make(55);
  map->AppendAndSetItemTime(first);
  // In an empty map the item's own time, 55, is overwritten with 0.
  EXPECT_EQ(0, first->GetTimeStamp());

  map->InsertItem(TimeMapItem::Make(7.25));
  TimeMapItem* next = TimeMapItem::Make(0);
  map->AppendAndSetItemTime(next);
  // The last entry is at 7.25, so the next time is 7.25 + 1 = 8.25, whatever time the item came
  // with.
  EXPECT_EQ(8.25, next->GetTimeStamp());
  EXPECT_EQ(next, map->GetItemBefore(100));
}

TEST(ruvoTimeMap, TypeFilterRefusesOtherClassesWithTheMessage)
{
  struct Case
  {
    // A member pointer lets the same steps run through the three ways of adding an item; they
    // differ in the message's ending and line.
    void (ItemMap::*Add)(TimeMapItem*);
    const char* Suffix;
    const char* Line;
  };
  const Case cases[] = {
    { &ItemMap::AppendItem, ": cannot Append item!", "line 217" },
    { &ItemMap::PrependItem, ": cannot Prepend item!", "line 236" },
    { &ItemMap::InsertItem, ": cannot Insert item!", "line 254" },
  };
  for (const Case& c : cases) {
    ruvoTestLog log;
    int destroyed = 0;
    MapPtr map(ItemMap::New());
    // The filter goes by class name, and TimeMapItem is the base of the allowed class, so it must
    // be refused.
    map->SetItemTypeName("OtherTimeMapItem");
    (map.get()->*c.Add)(TimeMapItem::Make(1, &destroyed));
    EXPECT_EQ(0, map->GetNumberOfItems());
    // The refused item had no other holder, so the map must release it.
    EXPECT_EQ(1, destroyed);
    EXPECT_TRUE(log.Contains("Source\\Core\\ruvoTimeMapWIN")) << log.Text();
    EXPECT_TRUE(log.Contains(c.Line)) << log.Text();
    EXPECT_TRUE(log.Contains(std::string("Unsupported Item type \"TimeMapItem\", allowed type is "
                                         "\"OtherTimeMapItem\"") +
                             c.Suffix))
      << log.Text();

    // Objects of the allowed class (and of its subclasses) pass.
    OtherTimeMapItem* allowed = OtherTimeMapItem::New();
    allowed->SetTimeStamp(2);
    (map.get()->*c.Add)(allowed);
    EXPECT_EQ(1, map->GetNumberOfItems());
  }
}

TEST(ruvoTimeMap, DeepCopyMakesIndependentCopiesInTimeOrder)
{
  MapPtr source = MakeMap({ 0, 5 });
  source->GetItemByIndex(1)->Value = 7;
  // The entry at 99 must vanish, since DeepCopy replaces what the target held.
  MapPtr copy = MakeMap({ 99 });
  copy->DeepCopy(source.get());

  std::vector<double> times;
  copy->GetTimeStamps(times);
  EXPECT_EQ((std::vector<double>{ 0, 5 }), times);
  // Different objects with equal contents; the change to the source below must not reach the copy.
  EXPECT_NE(source->GetItemByIndex(1), copy->GetItemByIndex(1));
  EXPECT_EQ(7, copy->GetItemByIndex(1)->Value);
  source->GetItemByIndex(1)->Value = 8;
  EXPECT_EQ(7, copy->GetItemByIndex(1)->Value);
}

TEST(ruvoTimeMap, ChangesMarkTheMapModified)
{
  MapPtr map(ItemMap::New());
  vtkMTimeType last = map->GetMTime();
  // Tells whether the map was modified since the previous call, and moves the mark forward. It has
  // to be called once after each step, or a later check would also cover an earlier change.
  auto changed = [&] {
    const vtkMTimeType now = map->GetMTime();
    const bool newer = now > last;
    last = now;
    return newer;
  };
  map->AppendItem(TimeMapItem::Make(1));
  EXPECT_TRUE(changed());
  map->AppendItem(TimeMapItem::Make(1)); // refused duplicate still counts
  EXPECT_TRUE(changed());
  map->InsertItem(TimeMapItem::Make(2));
  EXPECT_TRUE(changed());
  map->RemoveItem(map->Begin());
  EXPECT_TRUE(changed());
  map->RemoveAllItems();
  EXPECT_TRUE(changed());
  // A lookup alone must not count as a change.
  map->GetItemBefore(3);
  EXPECT_FALSE(changed());
}

TEST(ruvoTimeMap, PrintListsCountAndTimes)
{
  MapPtr empty = MakeMap({});
  std::ostringstream text;
  empty->Print(text);
  EXPECT_EQ("Number of Items:0\nTime Stamps: {}\n", text.str());

  MapPtr map = MakeMap({ 2.5, 0, 1 });
  std::ostringstream full;
  // One indent level is two spaces in front of each line.
  map->Print(full, 1);
  EXPECT_EQ("  Number of Items:3\n  Time Stamps: {0, 1, 2.5}\n", full.str());
}

TEST(ruvoTimeMapScalar, KeepsOneValuePerTimeWithTheSameLookupRule)
{
  ruvoTimeMapScalar<double>* map = ruvoTimeMapScalar<double>::New();
  // A failed lookup must leave the caller's variable as it was, which 123 makes visible.
  double value = 123;
  EXPECT_FALSE(map->GetItemBefore(0, value));
  EXPECT_EQ(123, value);

  map->AppendItem(1, 10);
  map->AppendItem(1, 11); // the old value stays
  map->PrependItem(1, 12);
  map->PrependItem(0, 5);
  map->InsertItem(2, 20);
  map->InsertItem(2, 21); // overwritten
  EXPECT_EQ(3, map->GetNumberOfItems());

  struct Case
  {
    double Asked;
    double Expected;
  };
  // The entries are now 0 to 5, 1 to 10 and 2 to 21; times outside them clamp to the nearest end.
  for (const Case& c : { Case{ 1, 10 }, Case{ 1.5, 10 }, Case{ -3, 5 }, Case{ 10, 21 } }) {
    ASSERT_TRUE(map->GetItemBefore(c.Asked, value));
    EXPECT_EQ(c.Expected, value) << "t = " << c.Asked;
  }

  std::ostringstream text;
  map->Print(text);
  EXPECT_EQ("Number of Items:3\nTime Stamps: {0, 1, 2}\n", text.str());

  const vtkMTimeType before = map->GetMTime();
  map->RemoveItem(map->FindByTimeStamp(1));
  EXPECT_GT(map->GetMTime(), before);
  std::vector<double> times;
  map->GetTimeStamps(times);
  EXPECT_EQ((std::vector<double>{ 0, 2 }), times);
  map->RemoveAllItems();
  EXPECT_EQ(0, map->GetNumberOfItems());
  // Held by a plain pointer here, so the test frees the map itself.
  map->Delete();
}
