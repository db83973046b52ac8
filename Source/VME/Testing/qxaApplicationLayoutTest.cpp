// Layout and traceability attributes of a node: round trips through a
// document on disk (restored twice), copies, comparisons, and trial-event
// sequences that do not fit.
#include "qxaApplicationLayout.h"
#include "ruvoAttributeTraceability.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "ruvoTestLog.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// SetUp calls this for every test, before any storage is created, so registering has to stand
// being repeated within one process.
void RegisterAttributeClasses()
{
  ruvoTestRegisterStorageClasses();
}

using Record = ruvoAttributeTraceability::TrialEventRecord;

// Only the kind and the natural flag vary between events. The other six strings are fixed and not
// empty, so a test can look for a known value such as "op7" after a restore, and the parameters
// hold a blank to show that inner spaces survive storage.
Record Event(const char* kind, const char* natural)
{
  Record r;
  r.m_TrialEvent = kind;
  r.m_Operation = "Import STL";
  r.m_Parameters = "file=a b.stl";
  r.m_Date = "2026-12-16 12:00:00";
  r.m_Application = "Quorvel";
  r.m_BuildNum = "42";
  r.m_OperatorID = "op7";
  r.m_IsNatural = natural;
  return r;
}

// The size check is fatal, so the loop cannot index past the end of the shorter list. It ends this
// helper only, however, and the calling test carries on.
void ExpectSameEvents(const std::vector<Record>& a, const std::vector<Record>& b)
{
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(a[i].m_TrialEvent.GetCStr(), b[i].m_TrialEvent.GetCStr());
    EXPECT_STREQ(a[i].m_Operation.GetCStr(), b[i].m_Operation.GetCStr());
    EXPECT_STREQ(a[i].m_Parameters.GetCStr(), b[i].m_Parameters.GetCStr());
    EXPECT_STREQ(a[i].m_Date.GetCStr(), b[i].m_Date.GetCStr());
    EXPECT_STREQ(a[i].m_Application.GetCStr(), b[i].m_Application.GetCStr());
    EXPECT_STREQ(a[i].m_BuildNum.GetCStr(), b[i].m_BuildNum.GetCStr());
    EXPECT_STREQ(a[i].m_OperatorID.GetCStr(), b[i].m_OperatorID.GetCStr());
    EXPECT_STREQ(a[i].m_IsNatural.GetCStr(), b[i].m_IsNatural.GetCStr());
  }
}

// The fixture owns every storage that Save, Load or a test puts into m_Storages and deletes them
// in TearDown. Nodes and attributes obtained from a loaded document can therefore be used up to
// the end of the test without being released one by one.
class LayoutAttributes : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterAttributeClasses();
    m_Path = m_Folder.File("layout.kdx");
  }
  void TearDown() override
  {
    // The folder is a member and is destroyed with the fixture, so it still exists while the
    // storages are deleted here.
    for (ruvoVMEStorage* storage : m_Storages) {
      storage->Delete();
    }
  }

  // Stores a document whose one node carries the attributes.
  void Save(qxaApplicationLayout* layout, ruvoAttributeTraceability* trace)
  {
    ruvoVMEStorage* storage = ruvoVMEStorage::New();
    // The storage is recorded before the first fatal check below, so TearDown deletes it even when
    // Save returns early.
    m_Storages.push_back(storage);
    storage->SetURL(m_Path.c_str());
    ruvoVMEGroup* node = ruvoVMEGroup::New();
    node->SetName("carrier");
    ASSERT_EQ(0, storage->GetRoot()->AddChild(node));
    if (layout != nullptr) {
      // The attribute is filed under this key, and the tests ask the restored node for it with the
      // same string.
      node->SetAttribute("ApplicationLayout", layout);
    }
    if (trace != nullptr) {
      node->SetAttribute("Traceability", trace);
    }
    ASSERT_EQ(0, storage->Store());
  }

  // The document's node after restoring it `times` times into one storage.
  ruvoVME* Load(int times, int expected = 0)
  {
    // A new storage is used instead of the one that saved, so whatever the node carries must have
    // come from the file.
    ruvoVMEStorage* storage = ruvoVMEStorage::New();
    m_Storages.push_back(storage);
    storage->SetURL(m_Path.c_str());
    for (int i = 0; i < times; ++i) {
      // Any nonzero result is folded to 1, so `expected` says only whether the restore succeeds
      // (0) or fails (1), not which code it returns.
      EXPECT_EQ(expected, storage->Restore() != 0 ? 1 : 0);
    }
    // With `times` = 2 this also proves that a second restore replaces the first one's node. If it
    // added to the tree there would be two children, and the caller would get null.
    if (storage->GetRoot()->GetNumberOfChildren() != 1) {
      return nullptr;
    }
    return storage->GetRoot()->GetChild(0);
  }

  // Raw pointers owned by the fixture; a test that creates its own storage has to add it here to
  // have it deleted.
  std::vector<ruvoVMEStorage*> m_Storages;
  ruvoTestFolder m_Folder;
  // The one file shared by Save, Load and the tests that rewrite it; writing it again changes what
  // the next Load sees.
  std::string m_Path;
};

TEST_F(LayoutAttributes, LayoutRoundTripKeepsEveryValue)
{
  qxaApplicationLayout* fresh = qxaApplicationLayout::New();
  // This object is never attached to a node, so the test takes a reference of its own and gives it
  // back with UnRegister at the end.
  fresh->Register(nullptr);
  EXPECT_STREQ("ApplicationLayout", fresh->GetName());
  EXPECT_EQ(800, fresh->m_AppSize[0]);
  EXPECT_EQ(450, fresh->m_ChooserSize[1]);

  qxaApplicationLayout* layout = qxaApplicationLayout::New();
  // The numbers differ from one another apart from the flags, so two swapped values would show up
  // below, and the negative position checks that the sign is stored.
  layout->m_AppMaximized = 1;
  layout->m_AppPosition[0] = 10;
  layout->m_AppPosition[1] = -20;
  layout->m_AppSize[0] = 1280;
  layout->m_AppSize[1] = 1024;
  layout->m_SideBarVisible = 0;
  layout->m_ToolBarVisible = 0;
  layout->m_LogBarVisible = 0;
  layout->m_ChooserPosition[0] = 3;
  layout->m_ChooserPosition[1] = 4;
  layout->m_ChooserSize[0] = 300;
  layout->m_ChooserSize[1] = 200;
  Save(layout, nullptr);
  // A round trip alone would still pass if writer and reader both changed a key, so two key names
  // are looked up in the file text itself.
  const std::string text = ruvoTestReadFile(m_Path);
  EXPECT_NE(std::string::npos, text.find("VME_CHOOSER_SIZE"));
  EXPECT_NE(std::string::npos, text.find("APPLICATION_MAXIMIZED"));

  ruvoVME* node = Load(2);
  ASSERT_NE(nullptr, node);
  qxaApplicationLayout* restored =
    qxaApplicationLayout::SafeDownCast(node->GetAttribute("ApplicationLayout"));
  ASSERT_NE(nullptr, restored);
  // Pointers in the same order as `want`. The loop is bounded by the size of `want`, so a value
  // added there needs its pointer added here too, or the loop reads past this array.
  const int* got[] = { &restored->m_AppMaximized,   restored->m_AppPosition,
                       restored->m_AppPosition + 1, restored->m_AppSize,
                       restored->m_AppSize + 1,     &restored->m_SideBarVisible,
                       &restored->m_ToolBarVisible, &restored->m_LogBarVisible,
                       restored->m_ChooserPosition, restored->m_ChooserPosition + 1,
                       restored->m_ChooserSize,     restored->m_ChooserSize + 1 };
  const int want[] = { 1, 10, -20, 1280, 1024, 0, 0, 0, 3, 4, 300, 200 };
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(want[i], *got[i]) << "value " << i;
  }

  // Values do not take part in the comparison; the copy takes them all.
  EXPECT_TRUE(fresh->Equals(restored));
  fresh->DeepCopy(restored);
  EXPECT_EQ(1280, fresh->m_AppSize[0]);
  EXPECT_EQ(-20, fresh->m_AppPosition[1]);
  EXPECT_EQ(200, fresh->m_ChooserSize[1]);
  EXPECT_EQ(1, fresh->m_AppMaximized);
  // All values agree after the copy, so the name alone makes this comparison fail.
  fresh->SetName("Other");
  EXPECT_FALSE(fresh->Equals(restored));
  fresh->UnRegister(nullptr);
}

TEST_F(LayoutAttributes, TraceabilityRoundTripRestoredTwice)
{
  ruvoAttributeTraceability* trace = ruvoAttributeTraceability::New();
  trace->SetName("Traceability");
  trace->AddTrialEvent(Event("Create", "true"));
  trace->AddTrialEvent(Event("Modify", "ignored"));
  // The natural flag is kept only for the "Create" event; the "Modify" event drops the text it was
  // given, already when it is added and not just in the file.
  EXPECT_STREQ("", trace->GetTrialEvents()[1].m_IsNatural.GetCStr());
  Save(nullptr, trace);

  ruvoVME* node = Load(2);
  ASSERT_NE(nullptr, node);
  auto* restored = ruvoAttributeTraceability::SafeDownCast(node->GetAttribute("Traceability"));
  ASSERT_NE(nullptr, restored);
  EXPECT_STREQ("Traceability", restored->GetName());
  // Both lists must hold two events after two restores. A restore that appended to the existing
  // list would give four.
  ExpectSameEvents(trace->GetTrialEvents(), restored->GetTrialEvents());
}

TEST_F(LayoutAttributes, EmptyTraceabilityRestoresEmpty)
{
  ruvoAttributeTraceability* trace = ruvoAttributeTraceability::New();
  trace->SetName("Traceability");
  Save(nullptr, trace);
  ruvoVME* node = Load(1);
  ASSERT_NE(nullptr, node);
  auto* restored = ruvoAttributeTraceability::SafeDownCast(node->GetAttribute("Traceability"));
  // An attribute without events must still be written and re-created; a missing attribute is not
  // accepted in place of an empty one.
  ASSERT_NE(nullptr, restored);
  EXPECT_TRUE(restored->GetTrialEvents().empty());
}

TEST_F(LayoutAttributes, CopiesAppendTheOthersEvents)
{
  ruvoAttributeTraceability* a = ruvoAttributeTraceability::New();
  ruvoAttributeTraceability* b = ruvoAttributeTraceability::New();
  a->Register(nullptr);
  b->Register(nullptr);
  a->AddTrialEvent(Event("Create", "false"));
  a->AddTrialEvent(Event("Export", ""));
  b->DeepCopy(a);
  ExpectSameEvents(a->GetTrialEvents(), b->GetTrialEvents());
  // DeepCopy adds to the target's list and does not clear it. The first copy into the empty `b`
  // gives 2 events, equal to those of `a`, and the second gives 2 + 2 = 4.
  b->DeepCopy(a);
  EXPECT_EQ(4u, b->GetTrialEvents().size());
  a->UnRegister(nullptr);
  b->UnRegister(nullptr);
}

// Documents edited by hand: older ones without build numbers restore; a
// child out of sequence stops the restore, keeping the events before it.
TEST_F(LayoutAttributes, StoredSequencesThatDoNotFit)
{
  ruvoAttributeTraceability* trace = ruvoAttributeTraceability::New();
  trace->SetName("Traceability");
  trace->AddTrialEvent(Event("Create", "true"));
  trace->AddTrialEvent(Event("Modify", ""));
  Save(nullptr, trace);
  const std::string stored = ruvoTestReadFile(m_Path);

  // Removes each occurrence from its opening tag to the end of the next closing tag, so every
  // opening tag needs a closing one. For "<BuildNum>42</BuildNum>" the closing tag starts 12
  // characters in and is 11 long, so 23 are erased. The text is taken by value, which leaves
  // `stored` whole for the second edit below.
  auto eraseAll = [](std::string text, const std::string& element) {
    for (std::size_t at; (at = text.find("<" + element + ">")) != std::string::npos;) {
      const std::string close = "</" + element + ">";
      text.erase(at, text.find(close, at) + close.size() - at);
    }
    return text;
  };
  ruvoTestWriteFile(m_Path, eraseAll(stored, "BuildNum"));
  {
    ruvoVME* node = Load(1);
    ASSERT_NE(nullptr, node);
    auto* restored = ruvoAttributeTraceability::SafeDownCast(node->GetAttribute("Traceability"));
    ASSERT_NE(nullptr, restored);
    ASSERT_EQ(2u, restored->GetTrialEvents().size());
    // The missing number becomes an empty string, and the operator of the second event still lands
    // in its own field, so leaving out one element does not shift those that follow.
    EXPECT_STREQ("", restored->GetTrialEvents()[0].m_BuildNum.GetCStr());
    EXPECT_STREQ("op7", restored->GetTrialEvents()[1].m_OperatorID.GetCStr());
  }

  // The second event's "TrialEvent" is renamed "Operation".
  std::string broken = stored;
  // Searching from one past the first match finds the opening tag of the second event.
  const std::size_t second = broken.find("<TrialEvent>", broken.find("<TrialEvent>") + 1);
  ASSERT_NE(std::string::npos, second);
  broken.replace(second, std::string("<TrialEvent>").size(), "<Operation>");
  // Both tags are renamed so that the XML stays well formed and only the order of elements is
  // wrong. The new opening tag is one character shorter, but `second` still lies before the
  // closing tag, so it remains a valid start for the search.
  const std::size_t close = broken.find("</TrialEvent>", second);
  broken.replace(close, std::string("</TrialEvent>").size(), "</Operation>");
  ruvoTestWriteFile(m_Path, broken);
  // Created before the restore, because the message checked below is logged while it runs.
  ruvoTestLog log;
  ruvoVMEStorage* storage = ruvoVMEStorage::New();
  m_Storages.push_back(storage);
  storage->SetURL(m_Path.c_str());
  storage->Restore();
  EXPECT_TRUE(log.Contains("out of sequence"));
  // Whether the node and its attribute remain after the stopped restore is left open. If they do,
  // the attribute must hold just the "Create" event that came before the renamed element.
  if (storage->GetRoot()->GetNumberOfChildren() == 1) {
    auto* restored = ruvoAttributeTraceability::SafeDownCast(
      storage->GetRoot()->GetChild(0)->GetAttribute("Traceability"));
    if (restored != nullptr) {
      EXPECT_EQ(1u, restored->GetTrialEvents().size());
    }
  }
}

// Hand-written attribute elements restored directly, each twice into the
// same attribute: the result, the events kept and their build numbers.
class TraceabilityElements : public ruvoStorageTest
{};

TEST_F(TraceabilityElements, SequencesRestoreOrStop)
{
  // Both fragments stop after the application, so each case can add or leave out the build number,
  // operator and natural flag that follow.
  const std::string create = "<TrialEvent>Create</TrialEvent><Operation>o</Operation>"
                             "<Parameters>p</Parameters><Date>d</Date><Application>a</Application>";
  const std::string modify = "<TrialEvent>Modify</TrialEvent><Operation>o</Operation>"
                             "<Parameters>p</Parameters><Date>d</Date><Application>a</Application>";
  struct Case
  {
    const char* what;
    std::string body;
    int result;
    std::size_t events;
    const char* firstBuild;
  };
  // The build number may be missing, but the operator may not, and "Create" also needs its natural
  // flag. In "create without natural flag" the complete "Modify" event is kept with build "3",
  // then the "Create" event fails, giving result 1 with one event.
  const Case cases[] = {
    { "empty", "<Name>T</Name>", 0, 0, "" },
    { "two events",
      "<Name>T</Name>" + create + "<BuildNum>7</BuildNum><OperatorID>u</OperatorID>" +
        "<IsNatural>true</IsNatural>" + modify + "<BuildNum>8</BuildNum><OperatorID>u</OperatorID>",
      0,
      2,
      "7" },
    { "no build numbers",
      "<Name>T</Name>" + create + "<OperatorID>u</OperatorID><IsNatural>1</IsNatural>" + modify +
        "<OperatorID>u</OperatorID>",
      0,
      2,
      "" },
    { "operation first", "<Name>T</Name><Operation>o</Operation>", 1, 0, "" },
    { "create without natural flag",
      "<Name>T</Name>" + modify + "<BuildNum>3</BuildNum><OperatorID>u</OperatorID>" + create +
        "<OperatorID>u</OperatorID>",
      1,
      1,
      "3" },
    { "cut short", "<Name>T</Name>" + modify, 1, 0, "" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ruvoAttributeTraceability* trace = ruvoAttributeTraceability::New();
    trace->Register(nullptr);
    // No case expects -1, so a callback that never ran is reported as a failure.
    int results[2] = { -1, -1 };
    ruvoTestLog log;
    ReadBody(c.body, [&](ruvoStorageElement* e) {
      results[0] = trace->InternalRestore(e);
      // Unlike DeepCopy, a restore starts from an empty list: the same element read twice gives
      // the same count, not double. The name is also set in the cases that fail.
      results[1] = trace->InternalRestore(e);
    });
    EXPECT_EQ(c.result, results[0]);
    EXPECT_EQ(c.result, results[1]);
    EXPECT_STREQ("T", trace->GetName());
    ASSERT_EQ(c.events, trace->GetTrialEvents().size());
    if (c.events > 0) {
      EXPECT_STREQ(c.firstBuild, trace->GetTrialEvents()[0].m_BuildNum.GetCStr());
    }
    trace->UnRegister(nullptr);
  }
}

} // namespace
