// The wrapped meter's panel: which widgets each wrap mode enables, links
// chosen through the tree (the wrapped link only to a parametric surface),
// middle points added (same and reserved names refused), removed and moved
// up and down, and the list a restored meter shows.
#include "ruvoVMEWrappedMeter.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "qxaMaterial.h"
#include "qxaMeter.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"
#include "ruvoTestWidgetIdsHeld.h"
#include "ruvoTextMode.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMELandmark.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMEOutputWrappedMeter.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"
#include "ruvoVMESurfaceParametric.h"

#include <gtest/gtest.h>

#include <wx/listbox.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void RegisterClasses()
{
  ruvoTestRegisterStorageClasses();
}

// A parent that answers every node choice with `m_Answer` when the
// chooser's test accepts it, and counts the camera updates it is sent.
class Chooser : public ruvoVMEGroup
{
public:
  // Stands between the root and the meter, so events the meter sends to its parent arrive here and
  // a test can answer them without a dialog.
  ruvoTypeMacro(Chooser, ruvoVMEGroup);
  static Chooser* New()
  {
    Chooser* o = new Chooser;
    ruvoObject::MarkHeapObject(o);
    return o;
  }
  ruvoObject* NewObjectInstance() const override { return Chooser::New(); }

  // Node choices and camera updates end here. Other events, and ones that are no ruvoEvent, go on
  // to the group's own handling at the end.
  void OnEvent(ruvoEventBase* event) override
  {
    ruvoEvent* e = ruvoEvent::SafeDownCast(event);
    if (e != nullptr && e->GetId() == VME_CHOOSE) {
      m_Title = e->GetString() != nullptr ? e->GetString()->GetCStr() : "";
      // The chooser's own test decides, so a node of the wrong kind is refused here just as in a
      // real choice. A request that brings no test is refused too. Refusal and cancelling look
      // alike to the meter: both give it a null node.
      const bool accepted = e->GetNodeAccept() != nullptr && e->GetNodeAccept()(m_Answer);
      e->SetVme(accepted ? m_Answer : nullptr);
      return;
    }
    if (e != nullptr && e->GetId() == CAMERA_UPDATE) {
      ++m_CameraUpdates;
      return;
    }
    ruvoVMEGroup::OnEvent(event);
  }

  ruvoVME* m_Answer = nullptr;
  std::string m_Title;
  int m_CameraUpdates = 0;
};

// Walks the window tree below `gui` with a stack and returns the first widget that is both a T and
// filed under `ownerId` in the panel. The type matters because several widgets may share one owner
// id, such as a label beside its control. Gives null when nothing matches.
template<class T>
T* Owned(ruvoGUI* gui, int ownerId)
{
  std::vector<wxWindow*> stack{ gui };
  while (!stack.empty()) {
    wxWindow* w = stack.back();
    stack.pop_back();
    T* typed = dynamic_cast<T*>(w);
    if (typed != nullptr && gui->GetOwnerId(w->GetId()) == ownerId) {
      return typed;
    }
    for (wxWindow* child : w->GetChildren()) {
      stack.push_back(child);
    }
  }
  return nullptr;
}

// True only if every widget filed under `ownerId` is enabled, so one disabled widget in a group
// makes the answer false. An id without widgets fails the test and counts as disabled, which keeps
// a missing widget from passing as a disabled one.
bool OwnerEnabled(ruvoGUI* gui, int ownerId)
{
  bool found = false;
  bool enabled = true;
  std::vector<wxWindow*> stack{ gui };
  while (!stack.empty()) {
    wxWindow* w = stack.back();
    stack.pop_back();
    if (w != gui && gui->GetOwnerId(w->GetId()) == ownerId) {
      found = true;
      // IsThisEnabled gives the widget's own state. IsEnabled would also be false when a parent
      // window is disabled.
      enabled = enabled && w->IsThisEnabled();
    }
    for (wxWindow* child : w->GetChildren()) {
      stack.push_back(child);
    }
  }
  EXPECT_TRUE(found) << ownerId;
  return found && enabled;
}

std::vector<std::string> Entries(wxListBox* list)
{
  std::vector<std::string> entries;
  for (unsigned int i = 0; i < list->GetCount(); ++i) {
    entries.push_back(list->GetString(i).ToStdString());
  }
  return entries;
}

// The meter's side of the comparison with Entries: tests check both after a change, so the list
// box and the meter cannot drift apart unnoticed.
std::vector<std::string> Names(ruvoVMEWrappedMeter* meter)
{
  std::vector<std::string> names;
  for (const ruvoString& name : meter->GetMiddlePointNames()) {
    names.emplace_back(name.GetCStr());
  }
  return names;
}

// The tree is root, chooser, meter. Nodes made by At go under the root beside the chooser, and the
// storage's Delete in TearDown is the one release for the whole tree.
class VMEWrappedMeterPanel : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A failed assertion leaves SetUp at once with m_Storage still null. Google Test then skips
    // the test body but still runs TearDown, which relies on that null.
    ASSERT_TRUE(ruvoTestStartGUI());
    RegisterClasses();
    // The mode is global to the process, so the old value is kept here and put back in TearDown
    // for the tests that follow.
    m_TextMode = ruvoGetTextMode();
    // The refusals of "Add" are logged instead of shown in a box.
    ruvoSetTextMode(true);
    m_Storage = ruvoVMEStorage::New();
    m_Storage->SetURL(m_Folder.File("panel.kdx").c_str());
    m_Chooser = Chooser::New();
    m_Chooser->SetName("chooser");
    ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(m_Chooser));
    m_Meter = ruvoVMEWrappedMeter::New();
    m_Meter->SetName("wrapped meter");
    ASSERT_EQ(0, m_Chooser->AddChild(m_Meter));
  }
  void TearDown() override
  {
    if (m_Storage == nullptr) { // the display could not be opened
      return;
    }
    // The panel goes first, while m_Meter is still valid: the meter belongs to the tree that the
    // storage takes down next.
    if (m_Meter != nullptr) {
      m_Meter->DeleteGui();
    }
    m_Storage->Delete();
    ruvoSetTextMode(m_TextMode);
  }

  // Adds a plain group under the root, placed in the plane z = 0 so that path lengths can be
  // worked out by hand. It uses EXPECT, since ASSERT cannot be used in a function that returns a
  // value.
  ruvoVME* At(double x, double y, const char* name)
  {
    ruvoVMEGroup* node = ruvoVMEGroup::New();
    node->SetName(name);
    EXPECT_EQ(0, m_Storage->GetRoot()->AddChild(node));
    node->SetPose(x, y, 0, 0, 0, 0);
    return node;
  }

  // The path's ends: s at (0, 0), e at (10, 0).
  void LinkEnds()
  {
    m_Meter->SetMeterLink("StartVME", At(0, 0, "s"));
    m_Meter->SetMeterLink("EndVME1", At(10, 0, "e"));
  }
  // May be called again to rebuild the panel. m_Panel then holds the latest one, so widgets
  // fetched from an earlier panel must not be kept.
  void Open() { m_Panel = m_Meter->CreateGui(); }
  // Looks the box up afresh on each call, which keeps it right after a rebuild. The result is null
  // if the panel has no such box.
  wxListBox* List() { return Owned<wxListBox>(m_Panel, ruvoVMEWrappedMeter::ID_LISTBOX); }

  // Hands the meter the event a widget would cause, without touching the widget. Whatever the
  // handler reads, such as the wrap mode or the list's selection, must therefore be set
  // beforehand.
  void Press(int ownerId)
  {
    ruvoEvent e(m_Panel, ownerId);
    m_Meter->OnEvent(&e);
  }

  // The answer is set before the press because the meter asks for its node while it handles the
  // event.
  void Add(ruvoVME* node)
  {
    m_Chooser->m_Answer = node;
    Press(ruvoVMEWrappedMeter::ID_ADD_POINT);
  }

  ruvoTestFolder m_Folder;
  ruvoVMEStorage* m_Storage = nullptr;
  Chooser* m_Chooser = nullptr;
  ruvoVMEWrappedMeter* m_Meter = nullptr;
  ruvoGUI* m_Panel = nullptr;
  bool m_TextMode = false;
};

TEST_F(VMEWrappedMeterPanel, WrapModeEnablesItsWidgets)
{
  Open();
  // Mode 0 works with the list of middle points, mode 1 with the wrapped node and a side, and mode
  // 2 with the wrapped node alone.
  const struct
  {
    int mode;
    bool list, wrapped, side;
  } cases[] = { { 0, true, false, false }, { 1, false, true, true }, { 2, false, true, false } };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Setting the mode does not stand in for the event: the widgets are checked after the press,
    // which must also send exactly one camera update.
    m_Meter->SetWrapMode(c.mode);
    const int before = m_Chooser->m_CameraUpdates;
    Press(ruvoVMEWrappedMeter::ID_WRAP_MODE);
    EXPECT_EQ(before + 1, m_Chooser->m_CameraUpdates);
    for (int id : { ruvoVMEWrappedMeter::ID_LISTBOX,
                    ruvoVMEWrappedMeter::ID_ADD_POINT,
                    ruvoVMEWrappedMeter::ID_REMOVE_POINT,
                    ruvoVMEWrappedMeter::ID_UP,
                    ruvoVMEWrappedMeter::ID_DOWN }) {
      EXPECT_EQ(c.list, OwnerEnabled(m_Panel, id)) << id;
    }
    EXPECT_EQ(c.wrapped, OwnerEnabled(m_Panel, ruvoVMEWrappedMeter::ID_WRAPPED_METER_LINK));
    EXPECT_EQ(c.side, OwnerEnabled(m_Panel, ruvoVMEWrappedMeter::ID_WRAP_SIDE));
  }
}

TEST_F(VMEWrappedMeterPanel, LinksChosenThroughTheTree)
{
  Open();
  ruvoVME* start = At(0, 0, "tip");
  m_Chooser->m_Answer = start;
  Press(ruvoVMEWrappedMeter::ID_START_METER_LINK);
  EXPECT_EQ("Choose meter vme link", m_Chooser->m_Title);
  EXPECT_EQ(start, m_Meter->GetLink("StartVME"));
  EXPECT_STREQ("tip", m_Meter->GetStartName());
  // The start link is kept apart from the middle points, although both are links of the same
  // meter.
  EXPECT_TRUE(m_Meter->GetMiddlePointNames().empty());

  // The wrapped link takes a parametric surface only.
  m_Chooser->m_Answer = At(0, 0, "group");
  // The same kind of node was accepted as the start link above, so the refusal comes from the test
  // that goes with the wrapped link.
  Press(ruvoVMEWrappedMeter::ID_WRAPPED_METER_LINK);
  EXPECT_EQ(nullptr, m_Meter->GetLink("WrappedVME"));
  EXPECT_STREQ("none", m_Meter->GetWrappedName());
  ruvoVMESurfaceParametric* sphere = ruvoVMESurfaceParametric::New();
  sphere->SetName("ball");
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(sphere));
  m_Chooser->m_Answer = sphere;
  Press(ruvoVMEWrappedMeter::ID_WRAPPED_METER_LINK);
  EXPECT_EQ(sphere, m_Meter->GetLink("WrappedVME"));
  EXPECT_STREQ("ball", m_Meter->GetWrappedName());

  // A cancelled choice changes nothing.
  m_Chooser->m_Answer = nullptr;
  // The start link is already set at this point, so this shows that a null reply keeps an existing
  // link instead of clearing it.
  Press(ruvoVMEWrappedMeter::ID_START_METER_LINK);
  EXPECT_EQ(start, m_Meter->GetLink("StartVME"));
}

TEST_F(VMEWrappedMeterPanel, AddingMiddlePointsRefusesSameAndReservedNames)
{
  Open();
  LinkEnds();
  // The order of the rows matters: "p1" is refused because "P1" is already in the list, so middle
  // point names are compared without regard to case. Reserved names are compared exactly:
  // "WrappedVME" is refused even though no wrapped node is linked, while "startvme" is taken.
  const struct
  {
    const char* name;
    const char* refusal;
  } cases[] = {
    { "P1", nullptr },
    { "p1", "Can't introduce vme with the same name" },
    { "WrappedVME",
      "Can't introduce vme with the name of StartVME or EndVME1 or EndVME2 or WrappedVME" },
    { "startvme", nullptr },
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new log for each row, so a refusal from an earlier row cannot satisfy the check of a later
    // one.
    ruvoTestLog log;
    const int before = m_Chooser->m_CameraUpdates;
    Add(At(0, 10, c.name));
    EXPECT_EQ("Choose a vme", m_Chooser->m_Title);
    if (c.refusal != nullptr) {
      EXPECT_TRUE(log.Contains(c.refusal));
      EXPECT_EQ(before, m_Chooser->m_CameraUpdates);
    } else {
      // `expected` grows only with accepted names, so after a refusal both lists must still equal
      // what the earlier rows left.
      expected.push_back(c.name);
      EXPECT_EQ(before + 1, m_Chooser->m_CameraUpdates);
    }
    EXPECT_EQ(expected, Entries(List()));
    EXPECT_EQ(expected, Names(m_Meter));
  }
  // Two points were accepted, and the one added last, at index 1, is left selected.
  EXPECT_EQ(1, List()->GetSelection());
  // s (0, 0) to P1 (0, 10) to startvme (0, 10) to e (10, 0).
  EXPECT_NEAR(10 + std::sqrt(200.0), m_Meter->GetDistance(), 1e-9);
}

TEST_F(VMEWrappedMeterPanel, MovingAndRemovingMiddlePoints)
{
  Open();
  LinkEnds();
  Add(At(10, 10, "A"));
  Add(At(0, 10, "B"));
  // s, A (10, 10), B (0, 10), e: 14.14 + 10 + 14.14.
  EXPECT_NEAR(10 + 2 * std::sqrt(200.0), m_Meter->GetDistance(), 1e-9);

  // Each row starts from the order the one before it left: the third turns A, B into B, A and the
  // fourth turns it back. The selection follows the moved entry, and a press at either end of the
  // list changes nothing and sends no camera update.
  const struct
  {
    const char* what;
    int selected;
    int button;
    std::vector<std::string> entries;
    int selection;
    bool moved;
  } cases[] = {
    { "up on the first", 0, ruvoVMEWrappedMeter::ID_UP, { "A", "B" }, 0, false },
    { "down on the last", 1, ruvoVMEWrappedMeter::ID_DOWN, { "A", "B" }, 1, false },
    { "up on the last", 1, ruvoVMEWrappedMeter::ID_UP, { "B", "A" }, 0, true },
    { "down on the first", 0, ruvoVMEWrappedMeter::ID_DOWN, { "A", "B" }, 1, true },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // wxWidgets sends no event for a selection set by code, so the handler has to read the
    // selection when the button is pressed.
    List()->SetSelection(c.selected);
    const int before = m_Chooser->m_CameraUpdates;
    Press(c.button);
    EXPECT_EQ(c.entries, Entries(List()));
    EXPECT_EQ(c.entries, Names(m_Meter));
    EXPECT_EQ(c.selection, List()->GetSelection());
    EXPECT_EQ(before + (c.moved ? 1 : 0), m_Chooser->m_CameraUpdates);
  }
  // B first: s (0, 0), B (0, 10), A (10, 10), e (10, 0) = 30.
  List()->SetSelection(1);
  Press(ruvoVMEWrappedMeter::ID_UP);
  EXPECT_NEAR(30, m_Meter->GetDistance(), 1e-9);

  // The order is now B, A, so index 0 is B.
  List()->SetSelection(0);
  Press(ruvoVMEWrappedMeter::ID_REMOVE_POINT);
  EXPECT_EQ(std::vector<std::string>{ "A" }, Entries(List()));
  EXPECT_EQ(std::vector<std::string>{ "A" }, Names(m_Meter));
  // Removing an entry must drop the meter's link as well as the name in the list.
  EXPECT_EQ(nullptr, m_Meter->GetLink("B"));
  // s (0, 0), A (10, 10), e (10, 0).
  EXPECT_NEAR(std::sqrt(200.0) + 10, m_Meter->GetDistance(), 1e-9);
  // Without a selection nothing is removed.
  List()->SetSelection(wxNOT_FOUND);
  Press(ruvoVMEWrappedMeter::ID_REMOVE_POINT);
  EXPECT_EQ(std::vector<std::string>{ "A" }, Entries(List()));
}

TEST_F(VMEWrappedMeterPanel, PanelBuiltAgainBeforeASaveKeepsTheMiddlePoints)
{
  Open();
  LinkEnds();
  Add(At(10, 10, "A"));
  Add(At(0, 10, "B"));
  const double distance = 10 + 2 * std::sqrt(200.0);
  ASSERT_NEAR(distance, m_Meter->GetDistance(), 1e-9);
  // Nothing has been stored since the points were added, so the new list has to come from the
  // meter's live points. If they were added a second time, the path s, A, B, A, B, e would measure
  // 48.28 instead of 34.14.
  Open();
  EXPECT_EQ((std::vector<std::string>{ "A", "B" }), Entries(List()));
  EXPECT_EQ((std::vector<std::string>{ "A", "B" }), Names(m_Meter));
  EXPECT_NEAR(distance, m_Meter->GetDistance(), 1e-9);
}

TEST_F(VMEWrappedMeterPanel, PanelWithoutWidgetIdsStillListsTheMiddlePoints)
{
  LinkEnds();
  // A link under a name that is not reserved becomes a middle point, here set without the panel.
  m_Meter->SetMeterLink("A", At(10, 10, "A"));
  // Must be in place before the panel is built and stay in scope while it is.
  ruvoTestWidgetIdsHeld held;
  Open();
  // List() finds its box through the owner id, so this search goes by type alone and insists on
  // exactly one list box.
  const std::vector<wxListBox*> lists = ruvoTestFindWidgets<wxListBox>(m_Panel);
  ASSERT_EQ(1u, lists.size());
  EXPECT_EQ(std::vector<std::string>{ "A" }, Entries(lists[0]));
}

TEST_F(VMEWrappedMeterPanel, RestoredMeterListsItsMiddlePoints)
{
  // Stored outside the test's chooser, which no document can make.
  m_Storage->GetRoot()->RemoveChild(m_Chooser);
  // The first meter is a child of the chooser just taken out, so m_Meter moves to a new one. It is
  // added before any other node to be the root's first child, which is where the restored tree is
  // searched for it.
  m_Meter = ruvoVMEWrappedMeter::New();
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(m_Meter));
  LinkEnds();
  m_Meter->SetMeterLink("P1", At(0, 10, "P1"));
  ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::New();
  cloud->SetName("L");
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(cloud));
  // The last landmark, at index 3, shares its name with both the cloud and the link. The restored
  // list must still show "L" once, and none of the other landmarks.
  for (const char* name : { "a", "b", "c", "L" }) {
    ruvoVMELandmark* landmark = ruvoVMELandmark::New();
    landmark->SetName(name);
    ASSERT_EQ(0, cloud->AddChild(landmark));
  }
  m_Meter->SetMeterLink("L", cloud);
  ASSERT_EQ(0, m_Storage->Store());

  ruvoVMEStorage* loaded = ruvoVMEStorage::New();
  loaded->SetURL(m_Folder.File("panel.kdx").c_str());
  ASSERT_EQ(0, loaded->Restore());
  ruvoVMEWrappedMeter* restored = ruvoVMEWrappedMeter::SafeDownCast(loaded->GetRoot()->GetChild(0));
  ASSERT_NE(nullptr, restored);
  ruvoGUI* panel = restored->CreateGui();
  wxListBox* list = Owned<wxListBox>(panel, ruvoVMEWrappedMeter::ID_LISTBOX);
  ASSERT_NE(nullptr, list);
  EXPECT_EQ((std::vector<std::string>{ "P1", "L" }), Entries(list));
  // TearDown only closes the panel of m_Meter, so this one is closed here, before its tree goes.
  restored->DeleteGui();
  loaded->Delete();
}

TEST_F(VMEWrappedMeterPanel, OutputPanelShowsTheDistanceAndTheEndsOfThePath)
{
  ruvoVMEOutputWrappedMeter* output = ruvoVMEOutputWrappedMeter::SafeDownCast(m_Meter->GetOutput());
  ASSERT_NE(nullptr, output);
  // The ends lie 60 apart on y = 0. The sphere of radius 10 has its centre only 5 above that line,
  // so the straight path runs through it and a wrapped path has to be longer.
  m_Meter->SetMeterLink("StartVME", At(-30, 0, "s"));
  m_Meter->SetMeterLink("EndVME1", At(30, 0, "e"));
  ruvoVMESurfaceParametric* sphere = ruvoVMESurfaceParametric::New();
  sphere->SetSphereRadius(10);
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(sphere));
  sphere->SetPose(0, 5, 0, 0, 0, 0);
  m_Meter->SetMeterLink("WrappedVME", sphere);
  const struct
  {
    const char* what;
    int mode;
    bool points;
  } cases[] = { { "manual without middle points", 0, false },
                { "automated", 1, true },
                { "automated by axes", 2, true } };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_Meter->SetWrapMode(c.mode);
    // Asked for before the panel is built, so that the panel's texts and the meter's getters below
    // belong to the mode just set.
    m_Meter->GetOutput()->GetVTKData();
    output->CreateGui();
    char distance[64];
    // The %.16g format drops trailing zeros, so a distance of exactly 60 reads "60".
    std::snprintf(distance, sizeof(distance), "%.16g", m_Meter->GetDistance());
    EXPECT_STREQ(distance, output->GetDistanceText());
    EXPECT_STREQ("0", output->GetAngleText());
    if (c.points) {
      const double* a = m_Meter->GetFirstTangentPoint();
      const double* b = m_Meter->GetLastTangentPoint();
      char first[128], last[128];
      std::snprintf(first, sizeof(first), "%.2f %.2f %.2f", a[0], a[1], a[2]);
      std::snprintf(last, sizeof(last), "%.2f %.2f %.2f", b[0], b[1], b[2]);
      EXPECT_STREQ(first, output->GetFirstPointText());
      EXPECT_STREQ(last, output->GetLastPointText());
      EXPECT_GT(m_Meter->GetDistance(), 60);
    } else {
      // Manual mode takes no notice of the linked sphere: the path stays straight and there are no
      // tangent points to show.
      EXPECT_STREQ("", output->GetFirstPointText());
      EXPECT_STREQ("60", output->GetDistanceText());
    }
  }
}

} // namespace
