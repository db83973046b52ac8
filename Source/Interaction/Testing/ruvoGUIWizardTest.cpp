/*
 * Tests the wizard, its pages and the preview page's sliders by driving a real window. Run blocks,
 * so the steps are queued beforehand with CallAfter, run inside the wizard's event loop and end
 * with a click on Cancel, which makes Run return false. Recorders stand in as listeners and show
 * which events leave the wizard or a page and in which order; the preview tests also read back the
 * lookup table and the sliders' state.
 */
#include "ruvoGUIWizard.h"

#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUILutSlider.h"
#include "ruvoGUIWizardPageNew.h"
#include "ruvoRWI.h"
#include "ruvoRWIBase.h"

#include "ruvoInteractionTestRecorder.h"
#include "ruvoViewTestSupport.h"

#include <gtest/gtest.h>

#include <vtkActor.h>
#include <vtkImageData.h>
#include <vtkLookupTable.h>
#include <vtkOutlineSource.h>
#include <vtkPlaneSource.h>
#include <vtkPolyDataMapper.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkTexture.h>

#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>

using namespace ruvoViewTesting;

namespace {
// What reached the listener, with the wizard's current page at the time.
struct PageRecorder : ruvoObserver
{
  void OnEvent(ruvoEventBase* event) override
  {
    // A bare ruvoEventBase is not a ruvoEvent, so the cast gives null and Forward is recorded as
    // false.
    ruvoEvent* e = ruvoEvent::SafeDownCast(event);
    Events.push_back({ event->GetId(),
                       e && e->GetBool(),
                       Wizard ? Wizard->GetCurrentPage() : nullptr,
                       event->GetSender() });
  }
  struct Entry
  {
    int Id;
    bool Forward;
    // Tells the two notices apart: the old page while changing, the new one once changed.
    wxWizardPage* Current;
    void* Sender;
    bool operator==(const Entry& o) const
    {
      return Id == o.Id && Forward == o.Forward && Current == o.Current && Sender == o.Sender;
    }
  };
  ruvoGUIWizard* Wizard = nullptr;
  std::vector<Entry> Events;
};

// A click on one of the wizard's own buttons.
void Click(ruvoGUIWizard* wizard, int id)
{
  wxWindow* button = wizard->FindWindow(id);
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent e(wxEVT_BUTTON, id);
  e.SetEventObject(button);
  // ProcessEvent runs the handlers before it returns, so the events caused by the click are
  // already recorded afterwards.
  button->GetEventHandler()->ProcessEvent(e);
}

TEST(GUIWizardTest, PageChangesReachTheListenerBeforeAndAfter)
{
  ASSERT_TRUE(StartGUI());
  // On the heap, because Destroy deletes it; the yield at the end lets the event loop finish that.
  ruvoGUIWizard* wizard = new ruvoGUIWizard("wizard");
  ASSERT_TRUE(wizard->HasWindow());
  auto* first = new ruvoGUIWizardPageNew(wizard);
  auto* second = new ruvoGUIWizardPageNew(wizard);
  // Links both ways: second gets first as its previous page, which is the way the Back click
  // takes.
  first->SetNextPage(second);
  EXPECT_EQ(first->GetNext(), second);
  EXPECT_EQ(second->GetPrev(), first);
  PageRecorder listener;
  listener.Wizard = wizard;
  wizard->SetListener(&listener);
  wizard->SetFirstPage(first);
  wizard->SetNextButtonLabel("&Crop >");
  EXPECT_EQ(wizard->GetNextButton()->GetId(), 5106);
  EXPECT_EQ(wizard->GetNextButton()->GetLabel(), "&Crop >");

  std::vector<PageRecorder::Entry> forward, back;
  wxTheApp->CallAfter([&] {
    // Drops what arrived while the wizard opened, so that forward holds only the events of the
    // click.
    listener.Events.clear();
    Click(wizard, wxID_FORWARD);
    forward = listener.Events;
    listener.Events.clear();
    Click(wizard, wxID_BACKWARD);
    back = listener.Events;
    Click(wizard, wxID_CANCEL);
  });
  EXPECT_FALSE(wizard->Run());
  void* sender = static_cast<void*>(wizard);
  const int changing = ruvoGUIWizard::ID_PAGE_CHANGING;
  const int changed = ruvoGUIWizard::ID_PAGE_CHANGED;
  EXPECT_EQ(changing, 13233);
  EXPECT_EQ(changed, 13234);
  // Before the change first is still current, after it second is; going back gives the same pair
  // with the pages swapped and Forward false.
  EXPECT_EQ(forward,
            (std::vector<PageRecorder::Entry>{ { changing, true, first, sender },
                                               { changed, true, second, sender } }));
  EXPECT_EQ(back,
            (std::vector<PageRecorder::Entry>{ { changing, false, second, sender },
                                               { changed, false, first, sender } }));

  // Framework events go on to the listener; bare records are dropped.
  listener.Events.clear();
  ruvoEvent e(nullptr, 20000);
  wizard->OnEvent(&e);
  ruvoEventBase bare(nullptr, 20001);
  wizard->OnEvent(&bare);
  ASSERT_EQ(listener.Events.size(), 1u);
  EXPECT_EQ(listener.Events[0].Id, 20000);
  wizard->Destroy();
  ruvoTestYield();
}

TEST(GUIWizardTest, TestModeMakesNoWindowAndRunsNothing)
{
  ASSERT_TRUE(StartGUI());
  // With true the wizard makes no window, so it can live on the stack and needs no Destroy.
  ruvoGUIWizard wizard("wizard", true);
  EXPECT_FALSE(wizard.HasWindow());
  EXPECT_EQ(wizard.GetNextButton(), nullptr);
  EXPECT_FALSE(wizard.Run());
}

// A preview page with a textured slice and, as the second actor of the
// view, an outline without texture.
class WizardPreviewTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(StartGUI());
    Wizard = new ruvoGUIWizard("wizard");
    // These arguments give the page a view, a windowing slider and a Z-crop slider, which the page
    // built with 1 alone lacks.
    Page = new ruvoGUIWizardPageNew(Wizard, 3, true);
    Page->SetListener(&Listener);
    Wizard->SetFirstPage(Page);

    auto outline = vtkSmartPointer<vtkOutlineSource>::New();
    outline->SetBounds(0, 16, 0, 12, 0, 0);
    auto outlineMapper = vtkSmartPointer<vtkPolyDataMapper>::New();
    outlineMapper->SetInputConnection(outline->GetOutputPort());
    Outline = vtkSmartPointer<vtkActor>::New();
    Outline->SetMapper(outlineMapper);

    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetDimensions(16, 12, 1);
    image->AllocateScalars(VTK_SHORT, 1);
    // The 16 x 12 pixels get the values 0 to 191, which is also the range first given to the
    // table.
    for (int i = 0; i < 16 * 12; ++i) {
      static_cast<short*>(image->GetScalarPointer())[i] = static_cast<short>(i);
    }
    Lut = vtkSmartPointer<vtkLookupTable>::New();
    // Four hand-set grays, 0, 0.25, 0.5 and 0.75; a rebuilt table would lose them, which the
    // windowing test checks.
    Lut->SetNumberOfTableValues(4);
    for (int i = 0; i < 4; ++i) {
      Lut->SetTableValue(i, i / 4.0, i / 4.0, i / 4.0, 1);
    }
    Lut->SetTableRange(0, 191);
    auto texture = vtkSmartPointer<vtkTexture>::New();
    texture->SetInputData(image);
    texture->SetLookupTable(Lut);
    // Sends the scalars through the table, so that its range decides the grays shown.
    texture->SetColorModeToMapScalars();
    auto plane = vtkSmartPointer<vtkPlaneSource>::New();
    plane->SetOrigin(0, 0, 0);
    plane->SetPoint1(16, 0, 0);
    plane->SetPoint2(0, 12, 0);
    auto planeMapper = vtkSmartPointer<vtkPolyDataMapper>::New();
    planeMapper->SetInputConnection(plane->GetOutputPort());
    Slice = vtkSmartPointer<vtkActor>::New();
    Slice->SetMapper(planeMapper);
    Slice->SetTexture(texture);

    vtkRenderer* renderer = Page->GetRWI()->GetFrontRenderer();
    renderer->AddActor(Slice);
    renderer->AddActor(Outline);
    // Tells the page whose texture table the windowing changes; the outline has none and must stay
    // without.
    Page->SetSliceActor(Slice);
  }
  void TearDown() override
  {
    // Wizard is null when SetUp stopped at its first assertion.
    if (Wizard) {
      Wizard->Destroy();
      ruvoTestYield();
    }
  }

  // Runs `steps` inside the shown wizard once its view can draw, then
  // cancels it.
  void RunShown(const std::function<void()>& steps)
  {
    bool ready = false;
    // The captured locals stay alive because Run returns only after the cancel click.
    wxTheApp->CallAfter([&] {
      ruvoRWIBase* host = Page->GetRWI()->GetRwiBase();
      // Waits for the view first, because the steps render into it.
      ready = PumpUntil([host] { return host->IsRenderingReady(); });
      steps();
      Click(Wizard, wxID_CANCEL);
    });
    EXPECT_FALSE(Wizard->Run());
    EXPECT_TRUE(ready);
  }

  ruvoGUIWizard* Wizard = nullptr;
  ruvoGUIWizardPageNew* Page = nullptr;
  ruvoInteractionRecorder Listener;
  vtkSmartPointer<vtkActor> Outline;
  vtkSmartPointer<vtkActor> Slice;
  vtkSmartPointer<vtkLookupTable> Lut;
};

TEST_F(WizardPreviewTest, WindowingSetsOnlyTheSliceTableAndStaysInThePage)
{
  RunShown([&] {
    const double range[2] = { 0, 191 };
    const double sub[2] = { 10, 100 };
    Page->UpdateWindowing(range, sub);
    // Starting from -1 shows that both arrays were really written.
    double r[2] = { -1, -1 }, s[2] = { -1, -1 };
    Page->GetWindowing(r, s);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 191);
    EXPECT_EQ(s[0], 10);
    EXPECT_EQ(s[1], 100);
    // The table gets the selected part, 10 to 100, not the full range of 0 to 191.
    EXPECT_EQ(Lut->GetTableRange()[0], 10);
    EXPECT_EQ(Lut->GetTableRange()[1], 100);
    EXPECT_EQ(Outline->GetTexture(), nullptr);

    // A change of the windowing slider renders again and stays here.
    Page->GetWindowingSlider()->SetSelectedRange(20, 50);
    Page->GetWindowingSlider()->SendChange(0);
    EXPECT_EQ(Lut->GetTableRange()[0], 20);
    EXPECT_EQ(Lut->GetTableRange()[1], 50);
    // The hand-set entries survive the renders.
    ASSERT_EQ(Lut->GetNumberOfTableValues(), 4);
    for (int i = 0; i < 4; ++i) {
      double rgba[4];
      Lut->GetTableValue(i, rgba);
      // Stored as bytes.
      for (int c = 0; c < 3; ++c) {
        // A byte holds 0.25 as 63 or 64 of 255, at most one step off.
        EXPECT_NEAR(rgba[c], i / 4.0, 1.0 / 255);
      }
    }
    EXPECT_TRUE(Listener.Events.empty());

    // Z-crop changes and other ids reach the listener; 12600 from anybody
    // else is dropped.
    Page->GetZCropSlider()->SendChange(1);
    int stranger = 0;
    ruvoEvent stray(&stranger, ruvoGUILutSlider::ID_SUBRANGE_CHANGED);
    Page->OnEvent(&stray);
    ruvoEvent other(&stranger, 13240);
    Page->OnEvent(&other);
    // The crop slider gives the 12600; had the stray event passed, a second one would stand
    // between the two.
    ASSERT_EQ(Listener.Ids(), (std::vector<int>{ 12600, 13240 }));
    EXPECT_EQ(Listener.Events[0].Sender, static_cast<void*>(Page->GetZCropSlider()));
  });
}

TEST_F(WizardPreviewTest, ZCropSliderHidesForAnEmptyRangeAndComesBack)
{
  ASSERT_NE(Page->GetZCropSlider(), nullptr);
  EXPECT_TRUE(Page->IsZCropSliderShown());
  struct Case
  {
    int Min, Max;
    bool Shown;
    double Low, High; // range and selection when shown
  };
  // The order matters, since a minimum of -1 leaves the slider as the case before it did: 0 to 20
  // after { 0, 20 }, hidden after { 9, 2 }. An equal or reversed pair hides it.
  const Case cases[] = {
    { 5, 5, false, 0, 0 }, { 0, 20, true, 0, 20 },  { -1, 20, true, 0, 20 }, { 3, 7, true, 3, 7 },
    { 9, 2, false, 0, 0 }, { -1, 20, false, 0, 0 }, { 0, 20, true, 0, 20 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Min << ", " << c.Max);
    Page->UpdateZCropSlider(c.Min, c.Max);
    ruvoGUILutSlider* slider = Page->GetZCropSlider();
    EXPECT_EQ(Page->IsZCropSliderShown(), c.Shown);
    // Hidden means more than not shown: the slider also leaves the panel and its sizer.
    EXPECT_EQ(slider->GetParent() == Page->GetGuiView(), c.Shown);
    EXPECT_EQ(slider->IsShown(), c.Shown);
    EXPECT_EQ(Page->GetGuiView()->GetSizer()->GetItem(slider) != nullptr, c.Shown);
    if (c.Shown) {
      double lower, upper, bounds[2];
      slider->GetRangeLimits(&lower, &upper);
      Page->GetZCropBounds(bounds);
      EXPECT_EQ(lower, c.Low);
      EXPECT_EQ(upper, c.High);
      EXPECT_EQ(bounds[0], c.Low);
      EXPECT_EQ(bounds[1], c.High);
    }
  }
}

TEST(GUIWizardPageTest, SlotsOnlyPageHasNoViewAndHoldsPanels)
{
  ASSERT_TRUE(StartGUI());
  ruvoGUIWizard* wizard = new ruvoGUIWizard("wizard");
  auto* page = new ruvoGUIWizardPageNew(wizard, 1);
  EXPECT_EQ(page->GetRWI(), nullptr);
  EXPECT_EQ(page->GetWindowingSlider(), nullptr);
  EXPECT_EQ(page->GetZCropSlider(), nullptr);
  // Without the sliders these calls must do nothing, and GetZCropBounds must leave 7 and 8 as they
  // are.
  page->UpdateWindowing();
  const double range[2] = { 0, 1 };
  page->UpdateWindowing(range, range);
  page->UpdateZCropSlider(0, 20);
  double bounds[2] = { 7, 8 };
  page->GetZCropBounds(bounds);
  EXPECT_EQ(bounds[0], 7);
  EXPECT_EQ(bounds[1], 8);

  ruvoGUI* left = new ruvoGUI(nullptr);
  left->Label("left");
  ruvoGUI* under = new ruvoGUI(nullptr);
  under->Label("under");
  page->AddGuiLowerLeft(left);
  page->AddGuiLowerUnderRight(under);
  // The page is the grandparent, since a window of the slot lies between.
  EXPECT_EQ(left->GetParent()->GetParent(), page);
  EXPECT_EQ(under->GetParent()->GetParent(), page);
  EXPECT_TRUE(left->IsShown());
  page->RemoveGuiLowerLeft(left);
  EXPECT_FALSE(left->IsShown());
  // Removal does not delete the panel but parks it under another window, so the test destroys it
  // itself.
  EXPECT_EQ(left->GetParent(), ruvoGUI::GetParkingWindow());
  left->Destroy();
  wizard->Destroy();
  ruvoTestYield();
}
} // namespace
