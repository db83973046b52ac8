// The meter's panel: which link buttons the mode enables, links chosen
// through the tree (accepted, refused by the test, cancelled), and the
// profile dialog that the plot check box opens and closes.
#include "ruvoVMEMeter.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "qxaMeter.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUIDialogPreview.h"
#include "ruvoTestGUI.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkXYPlotActor.h>

#include <vector>

#include <wx/checkbox.h>

namespace {

// A parent that answers every node choice with `m_Answer` when the
// chooser's test accepts it, with none otherwise.
class Chooser : public ruvoVMEGroup
{
public:
  ruvoTypeMacro(Chooser, ruvoVMEGroup);
  // NewObjectInstance() goes through this method as well, so each instance made either way is
  // marked as a heap object before anyone uses it.
  static Chooser* New()
  {
    Chooser* o = new Chooser;
    ruvoObject::MarkHeapObject(o);
    return o;
  }
  ruvoObject* NewObjectInstance() const override { return Chooser::New(); }

  // Answers a choice at once by writing the node into the event, where the sender finds it when
  // the call returns. The request stops here and is not passed further up; other events take the
  // group's usual way.
  void OnEvent(ruvoEventBase* event) override
  {
    ruvoEvent* e = ruvoEvent::SafeDownCast(event);
    if (e != nullptr && e->GetId() == VME_CHOOSE) {
      ++m_Requests;
      m_Title = e->GetString() != nullptr ? e->GetString()->GetCStr() : "";
      // A request that brings no test counts as refused. When m_Answer is null the test is still
      // called with it, and null is set whatever it says, which is how a cancelled choice is
      // played.
      const bool accepted = e->GetNodeAccept() != nullptr && e->GetNodeAccept()(m_Answer);
      e->SetVme(accepted ? m_Answer : nullptr);
      return;
    }
    ruvoVMEGroup::OnEvent(event);
  }

  // Not owned. It has to be set before the button is pressed, because the answer is given during
  // the press.
  ruvoVME* m_Answer = nullptr;
  int m_Requests = 0;
  std::string m_Title;
};

// The first window of the panel of class T bound to `ownerId`.
template<class T>
T* Owned(ruvoGUI* gui, int ownerId)
{
  // Depth first from the panel, last child first, so with several matches the first one found need
  // not be the topmost. Returns null when nothing fits.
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

// Whether every window of the panel bound to `ownerId` is enabled.
bool OwnerEnabled(ruvoGUI* gui, int ownerId)
{
  // Kept apart from `enabled` so that an ID bound to no window is not reported as enabled. Such an
  // ID also records a failure below, so even a caller that expects false notices it.
  bool found = false;
  bool enabled = true;
  std::vector<wxWindow*> stack{ gui };
  while (!stack.empty()) {
    wxWindow* w = stack.back();
    stack.pop_back();
    if (w != gui && gui->GetOwnerId(w->GetId()) == ownerId) {
      found = true;
      enabled = enabled && w->IsThisEnabled();
    }
    for (wxWindow* child : w->GetChildren()) {
      stack.push_back(child);
    }
  }
  EXPECT_TRUE(found) << ownerId;
  return found && enabled;
}

class VMEMeterPanel : public ::testing::Test
{
protected:
  // Builds root, chooser and meter in one line of descent, so that the meter's request for a node
  // travels up to the chooser. The panel is created last, when the meter already has its place in
  // the tree.
  void SetUp() override
  {
    ASSERT_TRUE(ruvoTestStartGUI());
    m_Storage = ruvoVMEStorage::New();
    m_Chooser = Chooser::New();
    m_Chooser->SetName("chooser");
    ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(m_Chooser));
    m_Meter = ruvoVMEMeter::New();
    m_Meter->SetName("meter");
    ASSERT_EQ(0, m_Chooser->AddChild(m_Meter));
    m_Panel = m_Meter->CreateGui();
  }
  void TearDown() override
  {
    if (m_Storage == nullptr) { // the display could not be opened
      return;
    }
    if (m_Meter != nullptr) {
      // The panel goes first, because deleting the storage takes the tree and the meter with it.
      m_Meter->DeleteGui();
    }
    m_Storage->Delete();
  }

  // Adds a named group under the root at x on the first axis, so the distance of two such nodes is
  // the difference of their x values.
  ruvoVME* At(double x, const char* name)
  {
    ruvoVMEGroup* node = ruvoVMEGroup::New();
    node->SetName(name);
    EXPECT_EQ(0, m_Storage->GetRoot()->AddChild(node));
    node->SetPose(x, 0, 0, 0, 0, 0);
    return node;
  }

  // Plays a control of the panel: the event names the panel as its sender, which the meter
  // requires, as the last test shows with an event from another sender.
  void Press(int ownerId)
  {
    ruvoEvent e(m_Panel, ownerId);
    m_Meter->OnEvent(&e);
  }

  ruvoVMEStorage* m_Storage = nullptr;
  Chooser* m_Chooser = nullptr;
  ruvoVMEMeter* m_Meter = nullptr;
  ruvoGUI* m_Panel = nullptr;
};

TEST_F(VMEMeterPanel, ModeEnablesTheButtonsItUses)
{
  // Modes 1 and 2 use a second end but no profile, mode 0 the reverse. Mode 7 stands for an
  // unknown mode, which enables neither.
  const struct
  {
    int mode;
    bool end2;
    bool profile;
  } cases[] = { { 1, true, false }, { 2, true, false }, { 0, false, true }, { 7, false, false } };
  // A new meter is in mode 0, and its buttons must be right before any mode event has arrived.
  EXPECT_FALSE(OwnerEnabled(m_Panel, ruvoVMEMeter::ID_END2_METER_LINK));
  EXPECT_TRUE(OwnerEnabled(m_Panel, ruvoVMEMeter::ID_PLOT_PROFILE));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // The setting is changed directly, so the event that follows is what has to bring the buttons
    // into line with it.
    m_Meter->GetMeterAttributes()->m_MeterMode = c.mode;
    const vtkMTimeType before = m_Meter->GetMTime();
    Press(ruvoVMEMeter::ID_METER_MODE);
    // The modification time must grow, or what depends on the meter would keep results from the
    // former mode.
    EXPECT_GT(m_Meter->GetMTime(), before);
    EXPECT_EQ(c.end2, OwnerEnabled(m_Panel, ruvoVMEMeter::ID_END2_METER_LINK));
    EXPECT_EQ(c.profile, OwnerEnabled(m_Panel, ruvoVMEMeter::ID_PLOT_PROFILE));
    EXPECT_EQ(c.profile, OwnerEnabled(m_Panel, ruvoVMEMeter::ID_PLOTTED_VME_LINK));
  }
}

TEST_F(VMEMeterPanel, LinkButtonsLinkTheChosenNode)
{
  const struct
  {
    int button;
    const char* link;
    const char* (ruvoVMEMeter::*name)() const;
  } cases[] = {
    { ruvoVMEMeter::ID_START_METER_LINK, "StartVME", &ruvoVMEMeter::GetStartName },
    { ruvoVMEMeter::ID_END1_METER_LINK, "EndVME1", &ruvoVMEMeter::GetEnd1Name },
    { ruvoVMEMeter::ID_END2_METER_LINK, "EndVME2", &ruvoVMEMeter::GetEnd2Name },
  };
  // The nodes stand at x = 1, 4 and 16, so each pair has a different distance and a mixed-up link
  // would show in the final value.
  double x = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    ruvoVME* node = At(x, c.link);
    x *= 4;
    m_Chooser->m_Answer = node;
    Press(c.button);
    EXPECT_EQ(node, m_Meter->GetLink(c.link));
    EXPECT_STREQ(c.link, (m_Meter->*c.name)());
    EXPECT_STREQ("Choose meter vme link", m_Chooser->m_Title.c_str());

    // The second press must leave both the link and the shown name as the first press set them.
    m_Chooser->m_Answer = nullptr; // cancelled
    Press(c.button);
    EXPECT_EQ(node, m_Meter->GetLink(c.link));
    EXPECT_STREQ(c.link, (m_Meter->*c.name)());
  }
  // Start at 1, end 1 at 4: the output was brought up to date.
  EXPECT_DOUBLE_EQ(3.0, m_Meter->GetDistance());
}

TEST_F(VMEMeterPanel, ProbedButtonTakesOnlyGrayVolumes)
{
  // A group fails the test that the meter sends with its request, so the chooser hands back null
  // and the link is never made.
  m_Chooser->m_Answer = At(0, "group");
  Press(ruvoVMEMeter::ID_PLOTTED_VME_LINK);
  EXPECT_EQ(nullptr, m_Meter->GetLink("PlottedVME"));
  EXPECT_STREQ("none", m_Meter->GetProbedName());

  ruvoVMEVolumeGray* volume = ruvoVMEVolumeGray::New();
  volume->SetName("ct");
  // The volume has no data yet; being a gray volume is enough to be accepted.
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(volume));
  m_Chooser->m_Answer = volume;
  Press(ruvoVMEMeter::ID_PLOTTED_VME_LINK);
  EXPECT_EQ(volume, m_Meter->GetLink("PlottedVME"));
  EXPECT_EQ(volume, m_Meter->GetPlottedVolume());
  EXPECT_STREQ("ct", m_Meter->GetProbedName());
}

TEST_F(VMEMeterPanel, PlotProfileOpensAndClosesTheDialog)
{
  // Eleven samples at unit spacing cover x from 0 to 10, so the line from 0 to 8 lies inside the
  // volume. Every sample is 3, so the profile must be flat.
  vtkNew<vtkImageData> image;
  image->SetDimensions(11, 2, 2);
  image->AllocateScalars(VTK_FLOAT, 1);
  image->GetPointData()->GetScalars()->Fill(3);
  ruvoVMEVolumeGray* volume = ruvoVMEVolumeGray::New();
  volume->SetName("ct");
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(volume));
  ASSERT_EQ(0, volume->SetData(image, 0));
  m_Meter->SetLink("StartVME", At(0, "a"));
  m_Meter->SetLink("EndVME1", At(8, "b"));
  m_Meter->SetLink("PlottedVME", volume);
  // Measures the distance of 8 first, since the profile's length and number of samples follow from
  // it.
  m_Meter->GetOutput()->Update();
  EXPECT_EQ(nullptr, m_Meter->GetProfileDialog());

  // Another sender's event with the same ID does nothing.
  ruvoEvent stranger(m_Chooser, ruvoVMEMeter::ID_PLOT_PROFILE);
  m_Meter->OnEvent(&stranger);
  EXPECT_EQ(nullptr, m_Meter->GetProfileDialog());

  // Without a dialog the flag is not even taken.
  m_Meter->ShowProfile(1);
  EXPECT_EQ(0, m_Meter->GetPlotProfile());

  wxCheckBox* box = Owned<wxCheckBox>(m_Panel, ruvoVMEMeter::ID_PLOT_PROFILE);
  ASSERT_NE(nullptr, box);
  // Opens, closes and opens again. The last state is open, so the profile and the plot can be read
  // after the loop.
  const bool clicks[] = { true, false, true };
  for (bool click : clicks) {
    SCOPED_TRACE(click);
    // SetValue() changes the box without sending an event, so the event is built by hand and
    // carries the new state in its integer.
    box->SetValue(click);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(click ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
    // The dialog is still there after the closing click: it is hidden, not destroyed, and the next
    // click shows it again.
    ASSERT_NE(nullptr, m_Meter->GetProfileDialog());
    EXPECT_EQ(click, m_Meter->GetProfileDialog()->IsShown());
    EXPECT_EQ(click ? 1 : 0, m_Meter->GetPlotProfile());
  }
  ASSERT_NE(nullptr, m_Meter->GetProfileData());
  // A length of 8 gives 8 intervals and so 9 points; index 4 is the middle one.
  EXPECT_EQ(9, m_Meter->GetProfileData()->GetNumberOfPoints());
  EXPECT_EQ(3.0, m_Meter->GetProfileData()->GetPointData()->GetScalars()->GetTuple1(4));
  // The x axis ends at the measured distance, and the lower end of the y axis is the constant
  // value of the volume.
  EXPECT_EQ(8.0, m_Meter->GetPlotActor()->GetXRange()[1]);
  EXPECT_EQ(3.0, m_Meter->GetPlotActor()->GetYRange()[0]);
  m_Meter->ShowProfile(0);
}

} // namespace
