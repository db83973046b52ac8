/*
 * Pins the numeric values and printed names of the fixed IDs, and the behaviour of the allocator
 * that hands out further IDs at run time. The static assertions stop the build when a key value
 * moves. The tests then compare the list with ruvoGetIdName in both directions: listed entries
 * must print their names, and numbers around them must not. Allocated IDs come from one counter
 * shared by the whole process, so those tests compare IDs with each other and do not expect exact
 * values.
 */
#include "ruvoIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

static_assert(MENU_START == 10000 && MENU_VIEW_START == 10017, "menu run");
static_assert(VIEW_CLICKED == 10109 && VIEW_RESIZE == 10111, "second VIEW_CLICKED keeps 10110");
static_assert(OP_RUN_OK == 10161 && OP_RUN_CANCEL == 10162, "operation results");
static_assert(MCH_UP == 13206 && MCH_DOWN == 13207 && MCH_NODE == 13210, "channels");
// The widget range spans 4096 steps, 17329 - 13233, and only its two ends carry names.
static_assert(MINID == 13233 && MAXID == 17329 && ID_GUI_UPDATE == 17330, "widget range");
static_assert(HELP_PAGE_QUERY == 10077 && OPEN_HELP_PAGE == 10078, "help IDs");
static_assert(RUVO_FIRST_ALLOCATED_ID == 17331, "allocation starts after the fixed IDs");

namespace {
// One row per fixed ID. The list macro gets the same row macro for both of its parameters, so both
// kinds of entries end up in one array, with the name turned into text by the preprocessor.
struct Listed
{
  const char* Name;
  int Id;
};

// The list in declaration order, both VIEW_CLICKED entries included.
const Listed FixedIds[] = {
#define LISTED_ID(name, value) { #name, value },
  RUVO_FIXED_IDS(LISTED_ID, LISTED_ID)
#undef LISTED_ID
};

// ruvoGetIdName falls back to the decimal number, so an ID has a name exactly when the text
// differs from that number: 10018 gives "10018" and is unnamed.
bool IsNamed(int id)
{
  return ruvoGetIdName(id) != std::to_string(id);
}
} // namespace

TEST(ruvoIds, NamesOfFixedAndOtherIds)
{
  // Some rows are numbers that print as such on purpose: 10077 has a constant, HELP_PAGE_QUERY,
  // but no printed name, and 13234 lies inside the widget range.
  const struct
  {
    int Id;
    const char* Name;
  } cases[] = {
    { 10000, "MENU_START" },
    { 10017, "MENU_VIEW_START" },
    { 10018, "10018" },
    { 10077, "10077" },
    { 10109, "VIEW_CLICKED" },
    { 10110, "VIEW_CLICKED" },
    { 10161, "OP_RUN_OK" },
    { 11189, "EVT_END" },
    { 12392, "OP_END" },
    { 13206, "MCH_UP" },
    { 13233, "MINID" },
    { 13234, "13234" },
    { 17329, "MAXID" },
    { 17330, "ID_GUI_UPDATE" },
    { 17331, "17331" },
    { 9999, "9999" },
    { -1, "-1" },
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ruvoGetIdName(c.Id), c.Name) << c.Id;
  }
}

TEST(ruvoIds, ListIsStrictlyIncreasingAndEveryEntryPrintsItsName)
{
  ASSERT_EQ(std::size(FixedIds), 176u);
  for (std::size_t i = 0; i < std::size(FixedIds); ++i) {
    EXPECT_EQ(ruvoGetIdName(FixedIds[i].Id), FixedIds[i].Name);
    if (i > 0) {
      // Strictly increasing also means that no two entries share a value, even where two share a
      // name.
      EXPECT_LT(FixedIds[i - 1].Id, FixedIds[i].Id) << FixedIds[i].Name;
    }
  }
  int named = 0;
  // The scan reaches well past both ends of the list, 10000 and 17330, so a named ID that is not
  // listed would push the count above 176.
  for (int id = 9000; id < 18000; ++id) {
    named += IsNamed(id) ? 1 : 0;
  }
  EXPECT_EQ(named, 176);
}

TEST(ruvoIds, RunsAreContiguousAndBoundedByUnnamedIds)
{
  const struct
  {
    const char* FirstName;
    int First;
    const char* LastName;
    int Last;
  } runs[] = {
    { "MENU_START", 10000, "MENU_VIEW_START", 10017 },
    { "SASH_START", 10020, "MENU_VIEW_TIMEBAR", 10024 },
    { "SASH_END", 10046, "MENU_OPTION_MEASURE_UNIT_SETTINGS", 10064 },
    { "ID_APP_SETTINGS", 10066, "MENU_SETTINGS_END", 10069 },
    { "EVT_START", 10080, "UPDATE_PROPERTY", 10082 },
    { "VME_ADDED", 10088, "VME_PICKING", 10096 },
    { "VME_REF_SYS_CHOOSED", 10100, "PER_POP", 10114 },
    { "CAMERA_FRONT", 10116, "CAMERA_RX_RIGHT", 10125 },
    { "CAMERA_CT", 10129, "CAMERA_OS_P", 10133 },
    { "CAMERA_UPDATE", 10142, "CAMERA_FLYTO", 10145 },
    { "CAMERA_RXFEM_XNEG", 10149, "CAMERA_BLEND", 10155 },
    { "OP_RUN", 10160, "OP_FORCE_STOP", 10167 },
    { "IMPORT_FILE", 10169, "CLEAR_UNDO_STACK", 10170 },
    { "SHOW_VIEW_CONTEXTUAL_MENU", 10178, "DEVICE_GET", 10184 },
    { "EVT_END", 11189, "EVT_END", 11189 },
    { "MENU_END", 12191, "OP_RENAME", 12199 },
    { "OP_SELECT", 12202, "OP_TRANSFORM", 12203 },
    { "OP_END", 12392, "OP_END", 12392 },
    { "WIDGETS_START", 12594, "ID_SETTINGS", 12599 },
    { "WIDGETS_END", 12601, "MOVIE_RECORD", 12610 },
    { "MCH_START", 13205, "MINID", 13233 },
    { "MAXID", 17329, "ID_GUI_UPDATE", 17330 },
  };
  int total = 0;
  for (const auto& run : runs) {
    EXPECT_EQ(ruvoGetIdName(run.First), run.FirstName);
    EXPECT_EQ(ruvoGetIdName(run.Last), run.LastName);
    // Checking the neighbours fixes the limits of a run: for the one from 10020 to 10024, both
    // 10019 and 10025 must be unnamed.
    EXPECT_FALSE(IsNamed(run.First - 1)) << run.FirstName;
    EXPECT_FALSE(IsNamed(run.Last + 1)) << run.LastName;
    for (int id = run.First; id <= run.Last; ++id) {
      EXPECT_TRUE(IsNamed(id)) << id;
    }
    // Both ends belong to the run, hence the 1: 10000 to 10017 holds 18 IDs. The runs add up to
    // 176, so together they cover the whole list.
    total += run.Last - run.First + 1;
  }
  EXPECT_EQ(total, 176);
}

TEST(ruvoIds, AllocationHandsOutConsecutiveIdsAndKeepsTheLaterIdOfARepeatedName)
{
  const int first = ruvoAllocateIdByName("ruvoIdsTest::FIRST");
  const int again = ruvoAllocateIdByName("ruvoIdsTest::REPEATED");
  const int later = ruvoAllocateIdByName("ruvoIdsTest::REPEATED");
  // Other tests in the process may have allocated before, so only a lower bound holds for the
  // first ID.
  EXPECT_GE(first, RUVO_FIRST_ALLOCATED_ID);
  // A repeated name gets a fresh ID each time. Looking up the name then returns the later one,
  // while the earlier ID still maps back to the same name.
  EXPECT_EQ(again, first + 1);
  EXPECT_EQ(later, first + 2);
  EXPECT_EQ(ruvoGetAllocatedId("ruvoIdsTest::REPEATED"), later);
  EXPECT_EQ(ruvoGetAllocatedIdName(again), "ruvoIdsTest::REPEATED");
  EXPECT_EQ(ruvoGetAllocatedId("ruvoIdsTest::NEVER"), -1);
  // Allocated IDs print as numbers.
  EXPECT_EQ(ruvoGetIdName(later), std::to_string(later));
  // The first ID the process ever handed out is 17331.
  EXPECT_NE(ruvoGetAllocatedIdName(RUVO_FIRST_ALLOCATED_ID), "");
  EXPECT_EQ(ruvoGetAllocatedIdName(ID_GUI_UPDATE), "");
}

TEST(ruvoIds, ConcurrentAllocationsNeverShareAnId)
{
  constexpr int Threads = 4;
  constexpr int PerThread = 250;
  // The outer vector has its full size before the threads start and each worker appends only to
  // its own inner vector, so the test itself needs no lock.
  std::vector<std::vector<int>> ids(Threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < Threads; ++t) {
    workers.emplace_back([&ids, t] {
      for (int i = 0; i < PerThread; ++i) {
        ids[t].push_back(ruvoAllocateIdByName("ruvoIdsTest::CONCURRENT"));
      }
    });
  }
  for (std::thread& w : workers) {
    w.join();
  }
  std::set<int> all;
  for (const auto& v : ids) {
    all.insert(v.begin(), v.end());
  }
  // A set drops duplicates, so 4 * 250 = 1000 elements mean that no ID was handed out twice. This
  // has to hold before the ends of the set are read.
  ASSERT_EQ(all.size(), static_cast<std::size_t>(Threads * PerThread));
  // The span from lowest to highest ID equals the count, so no number was skipped either.
  EXPECT_EQ(*all.rbegin() - *all.begin() + 1, Threads * PerThread);
}
