// The slicer's panel under a display: the volume button shows the linked
// volume's name, asks up the tree for a volume, links the answer, slices it
// and asks the views to refresh; a cancelled choice changes nothing.
#include "ruvoVMESlicer.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "../../Widgets/Testing/ruvoTestEventRecorder.h"
#include "ruvoAutoPointer.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoTestLog.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMESurface.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <wx/button.h>
#include <wx/control.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A parent that answers volume requests from below with its own choice and
// records every event that climbs to it.
class ruvoTestChoosingGroup : public ruvoVMEGroup
{
public:
  ruvoObjectMacro(ruvoTestChoosingGroup, ruvoVMEGroup);

  // Takes over only ruvoEvents on the upward channel: they are recorded and not passed to the base
  // class, so they climb no further than this parent. Anything else gets the normal group
  // handling.
  void OnEvent(ruvoEventBase* event) override
  {
    ruvoEvent* e = ruvoEvent::SafeDownCast(event);
    if (e == nullptr || event->GetChannel() != MCH_UP) {
      ruvoVMEGroup::OnEvent(event);
      return;
    }
    // Ids and Args grow together, so one index describes one event in both; the refresh check
    // looks up its argument that way.
    Ids.push_back(e->GetId());
    Args.push_back(e->GetArg());
    if (e->GetId() == VME_CHOOSE) {
      Title = e->GetString() != nullptr ? e->GetString()->GetCStr() : "";
      Filter = e->GetNodeAccept();
      // The reply travels back inside the event itself. A null Answer stands for a cancelled
      // choice, and it is the default until a test sets one.
      e->SetVme(Answer);
    }
  }
  int Count(int id) const { return static_cast<int>(std::count(Ids.begin(), Ids.end(), id)); }

  ruvoVME* Answer = nullptr;
  std::vector<int> Ids;
  std::vector<int> Args;
  std::string Title;
  ruvoEvent::NodeAcceptFunction Filter = nullptr;

protected:
  ruvoTestChoosingGroup() = default;
};

// Builds 5 x 5 x 5 = 125 points from -2 to 2 on each axis, with the default spacing of 1, so the
// origin lies at the centre. Every point holds the same value, which lets one sample of a slice
// tell which volume was cut.
vtkSmartPointer<vtkImageData> Cube(float value)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(5, 5, 5);
  image->SetOrigin(-2, -2, -2);
  vtkNew<vtkFloatArray> scalars;
  scalars->SetNumberOfTuples(125);
  scalars->Fill(value);
  image->GetPointData()->SetScalars(scalars);
  return image;
}

// The labels of every control in the window.
void Labels(wxWindow* window, std::vector<std::string>& labels)
{
  // Windows that are not controls add no label, but their children are still visited, so nested
  // panels are covered.
  if (wxControl* control = dynamic_cast<wxControl*>(window)) {
    labels.push_back(control->GetLabel().utf8_string());
  }
  for (wxWindow* child : window->GetChildren()) {
    Labels(child, labels);
  }
}

::testing::AssertionResult Shows(wxWindow* window, const std::string& text)
{
  std::vector<std::string> labels;
  Labels(window, labels);
  if (std::find(labels.begin(), labels.end(), text) != labels.end()) {
    return ::testing::AssertionSuccess();
  }
  // Lists each label found, so a failure shows what the panel held instead.
  std::string all;
  for (const std::string& label : labels) {
    all += "[" + label + "]";
  }
  return ::testing::AssertionFailure() << "no label " << text << " in " << all;
}

// Searches depth first and returns the first button whose label matches exactly, or null when
// there is none.
wxButton* FindButton(wxWindow* window, const std::string& label)
{
  if (wxButton* button = dynamic_cast<wxButton*>(window)) {
    if (button->GetLabel().utf8_string() == label) {
      return button;
    }
  }
  for (wxWindow* child : window->GetChildren()) {
    if (wxButton* found = FindButton(child, label)) {
      return found;
    }
  }
  return nullptr;
}

class VMESlicerPanel : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A failed assertion here leaves SetUp at once with the later fields still null. TearDown runs
    // all the same, hence its null checks.
    ASSERT_TRUE(ruvoTestStartWidgets());
    m_Log = std::make_unique<ruvoTestLog>();
    m_Parent = ruvoTestChoosingGroup::New();
    m_First = AddVolume("first", 10);
    m_Second = AddVolume("second", 20);
    m_Slicer = ruvoVMESlicer::New();
    // The slicer has to hang below the recording parent before a press, or its request would have
    // nobody to climb to.
    ASSERT_EQ(0, m_Parent->AddChild(m_Slicer));
    ASSERT_NE(nullptr, m_Slicer->GetGui());
    m_Button = FindButton(m_Slicer->GetGui(), "Volume");
    ASSERT_NE(nullptr, m_Button);
  }
  void TearDown() override
  {
    // The panel goes while its slicer is still in the tree; m_Button points into that panel and
    // must not be used afterwards.
    if (m_Slicer != nullptr) {
      m_Slicer->DeleteGui();
    }
    if (m_Parent != nullptr) { // null when the display could not be opened
      m_Parent->RemoveAllChildren();
      m_Parent = nullptr;
    }
    ruvoTestYield();
  }

  // The returned pointer is a plain one into the tree, for use only until TearDown removes the
  // children.
  ruvoVMEVolumeGray* AddVolume(const char* name, float value)
  {
    ruvoVMEVolumeGray* volume = ruvoVMEVolumeGray::New();
    volume->SetName(name);
    EXPECT_EQ(0, volume->SetData(Cube(value), 0));
    EXPECT_EQ(0, m_Parent->AddChild(volume));
    return volume;
  }
  void Press() { ruvoTestSendCommand(m_Button, wxEVT_BUTTON); }
  // The value at the middle of the slice image.
  double MiddleValue()
  {
    // Called for the update it triggers, not for its result: the texture is read only after the
    // slicer has been brought up to date.
    m_Slicer->GetOutput()->GetVTKData();
    vtkDataArray* scalars = m_Slicer->GetTextureImage()->GetPointData()->GetScalars();
    // Index 256 * 512 + 256 = 131328 is column 256 of row 256 in an image 512 wide. Without
    // scalars the result is -1, which matches neither volume's value, 10 or 20.
    return scalars != nullptr ? scalars->GetComponent(256 * 512 + 256, 0) : -1;
  }

  std::unique_ptr<ruvoTestLog> m_Log;
  ruvoAutoPointer<ruvoTestChoosingGroup> m_Parent;
  ruvoVMEVolumeGray* m_First = nullptr;
  ruvoVMEVolumeGray* m_Second = nullptr;
  ruvoVMESlicer* m_Slicer = nullptr;
  wxButton* m_Button = nullptr;
};

TEST_F(VMESlicerPanel, ANewSlicerShowsNoneBesideTheVolumeButton)
{
  EXPECT_TRUE(Shows(m_Slicer->GetGui(), "none"));
  EXPECT_FALSE(m_Slicer->IsDataAvailable());
  // A slicer whose link was set elsewhere shows the volume in a new panel.
  m_Slicer->SetLink("SlicedVME", m_First);
  EXPECT_TRUE(Shows(m_Slicer->CreateGui(), "first"));
  EXPECT_TRUE(m_Slicer->IsDataAvailable());
}

TEST_F(VMESlicerPanel, ChoosingAVolumeLinksAndSlicesItAndRefreshesTheViews)
{
  struct Step
  {
    const char* Name;
    ruvoVME* Answer;
    ruvoVME* Linked; // afterwards
    const char* Shown;
    double Middle;
    int CameraUpdates; // so far
  };
  // CameraUpdates is a running total: 1 after the first choice, still 1 after the cancelled one, 2
  // after the second. The cancelled step also expects the link, label and slice of the step before
  // it.
  const Step steps[] = {
    { "first chosen", m_First, m_First, "first", 10, 1 },
    { "cancelled", nullptr, m_First, "first", 10, 1 },
    { "second chosen", m_Second, m_Second, "second", 20, 2 },
  };
  int requests = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Name);
    m_Parent->Answer = s.Answer;
    Press();
    // Each press asks once, the cancelled one included, so the requests reach 3 while the
    // refreshes reach 2.
    ++requests;
    EXPECT_EQ(requests, m_Parent->Count(VME_CHOOSE));
    EXPECT_EQ("Choose volume vme", m_Parent->Title);
    EXPECT_EQ(&ruvoVMESlicer::AcceptVolume, m_Parent->Filter);
    EXPECT_EQ(s.Linked, m_Slicer->GetLink("SlicedVME"));
    EXPECT_TRUE(Shows(m_Slicer->GetGui(), s.Shown));
    EXPECT_EQ(s.CameraUpdates, m_Parent->Count(CAMERA_UPDATE));
    EXPECT_EQ(s.Middle, MiddleValue());
  }
  // The refresh request comes right after the choice, with argument 0.
  const auto at = std::find(m_Parent->Ids.begin(), m_Parent->Ids.end(), CAMERA_UPDATE);
  // Both assertions guard the iterator: at the end it could not be read, and at the beginning
  // there would be no event before it to compare. The search finds the first refresh, the one from
  // the first step.
  ASSERT_NE(m_Parent->Ids.end(), at);
  ASSERT_NE(m_Parent->Ids.begin(), at);
  EXPECT_EQ(VME_CHOOSE, *(at - 1));
  EXPECT_EQ(0, m_Parent->Args[at - m_Parent->Ids.begin()]);
}

TEST_F(VMESlicerPanel, TheChooserOffersVolumesOnly)
{
  // Answer is still null, so this press links nothing; it only makes the slicer hand over its
  // filter, which is then called directly.
  Press();
  ASSERT_NE(nullptr, m_Parent->Filter);
  ruvoAutoPointer<ruvoVMESurface> surface = ruvoVMESurface::New();
  ruvoAutoPointer<ruvoVMEGroup> group = ruvoVMEGroup::New();
  ruvoAutoPointer<ruvoVMESlicer> slicer = ruvoVMESlicer::New();
  EXPECT_TRUE(m_Parent->Filter(m_First));
  EXPECT_FALSE(m_Parent->Filter(surface));
  EXPECT_FALSE(m_Parent->Filter(group));
  EXPECT_FALSE(m_Parent->Filter(slicer));
  EXPECT_FALSE(m_Parent->Filter(nullptr));
}

TEST_F(VMESlicerPanel, TheButtonsIdFromElsewhereIsNotAClick)
{
  // With an answer ready, a request sent by mistake would link the first volume and change the
  // label, so the checks below would notice it.
  m_Parent->Answer = m_First;
  // Carries the volume button's id but a null sender, and goes straight to the slicer instead of
  // through the button.
  ruvoEvent stray(nullptr, ruvoVMESlicer::ID_VOLUME_LINK);
  m_Slicer->OnEvent(&stray);
  EXPECT_EQ(0, m_Parent->Count(VME_CHOOSE));
  EXPECT_EQ(nullptr, m_Slicer->GetLink("SlicedVME"));
  EXPECT_TRUE(Shows(m_Slicer->GetGui(), "none"));
}

} // namespace
