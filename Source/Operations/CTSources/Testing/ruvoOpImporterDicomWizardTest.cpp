// The interactive DICOM importer driven through its wizard on series
// written by dcmtk: the load page, the crop page (a rectangle drawn with
// the mouse device, a slice range) and the build, compared with what the
// console sequence builds with the same crop; the page without a crop
// step, cancelling, and text mode, which makes no wizard at all.

#include "ruvoOpImporterDicom.h"

#include "qxaMaterial.h"
#include "ruvoDeviceButtonsPadMouse.h"
#include "ruvoDicomTestSupport.h"
#include "ruvoEvent.h"
#include "ruvoEventInteraction.h"
#include "ruvoGUIDicomSettings.h"
#include "ruvoGUILutSlider.h"
#include "ruvoGUIWizard.h"
#include "ruvoGUIWizardPageNew.h"
#include "ruvoIds.h"
#include "ruvoInteractorDICOMImporter.h"
#include "ruvoRWI.h"
#include "ruvoRWIBase.h"
#include "ruvoSettingsStore.h"
#include "ruvoTestGUI.h"
#include "ruvoVME.h"
#include "ruvoVMEImage.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkLookupTable.h>
#include <vtkPointData.h>
#include <vtkRenderer.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/weakref.h>

using namespace ruvoDicomTest;

namespace {
// The GUI on the X11 backend (the views' OpenGL canvas is GLX); a wx
// assertion fails the running test.
bool StartGUI()
{
  // The last argument replaces a value already set in the environment. GTK reads this variable
  // when it opens the display, so it has to be set before ruvoTestStartGUI.
  setenv("GDK_BACKEND", "x11", 1);
  if (std::getenv("DISPLAY") == nullptr || !ruvoTestStartGUI()) {
    return false;
  }
  // Reached only when the GUI has started; a start that fails returns false above, and SetUp turns
  // that into a failed test.
  ruvoTestFailOnWxAssertions();
  return true;
}

// Handles events until the condition holds, or returns false once the limit has passed. The
// condition is tested first, so one that already holds costs no wait, and a false result stops
// nothing by itself: the caller has to check it.
bool PumpUntil(const std::function<bool()>& done, long limitMs = 10000)
{
  wxStopWatch watch;
  while (!done()) {
    if (watch.Time() > limitMs) {
      return false;
    }
    // The work the condition waits for is done while events are handled here. The short sleep
    // after it keeps the loop from taking a whole processor.
    ruvoTestYield();
    wxMilliSleep(2);
  }
  return true;
}

// Collects the descendants of a window that are of type T or derived from it, depth first, a
// parent before its children. The window itself is not tested and the vector is not cleared. The
// order is that of the child lists, and the tests rely on it when they take lists[0] or
// sliders[1].
template<class T>
void FindAll(wxWindow* window, std::vector<T*>& found)
{
  for (wxWindow* child : window->GetChildren()) {
    if (T* t = dynamic_cast<T*>(child)) {
      found.push_back(t);
    }
    FindAll(child, found);
  }
}

// Keeps the run results (OP_RUN_OK, OP_RUN_CANCEL) among the events the
// listener gets (progress, camera notices).
struct ResultRecorder : ruvoObserver
{
  // Last takes the id of each event while Ids takes only results. When Last equals the result as
  // well, no progress or camera event came after it.
  void OnEvent(ruvoEventBase* event) override
  {
    if (event->GetId() == OP_RUN_OK || event->GetId() == OP_RUN_CANCEL) {
      Ids.push_back(event->GetId());
    }
    Last = event->GetId();
  }
  std::vector<int> Ids;
  int Last = 0;
};

// A user's move of a panel slider.
void MoveSlider(wxSlider* slider, int value)
{
  // SetValue moves the slider without sending an event, so the scroll event is made by hand.
  // ProcessEvent runs the handlers before it returns, which lets a test check the outcome on the
  // next line.
  slider->SetValue(value);
  wxScrollEvent scroll(wxEVT_SCROLL_CHANGED, slider->GetId(), value);
  scroll.SetEventObject(slider);
  slider->GetEventHandler()->ProcessEvent(scroll);
}

// Presses a button of the wizard by its id, such as wxID_FORWARD or wxID_CANCEL. The handlers have
// run when it returns. A button that is not found fails the test but leaves only this function,
// not the caller.
void Click(ruvoGUIWizard* wizard, int id)
{
  wxWindow* button = wizard->FindWindow(id);
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent e(wxEVT_BUTTON, id);
  e.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(e);
}

// Each test gets its own settings, mouse device and folder with m_Series written into it. Tests
// change m_Settings or write another series before they run the importer, then drive the wizard
// and read m_Results.
class DicomWizard : public ::testing::Test
{
protected:
  // A failed assertion leaves SetUp at once and skips the test body, but TearDown still runs. The
  // members set further down are then still null.
  void SetUp() override
  {
    ASSERT_TRUE(StartGUI());
    m_Home = std::make_unique<DicomSettingsHome>();
    ASSERT_TRUE(m_Home->Ready());
    m_Settings = m_Home->Settings();
    m_Mouse = ruvoDeviceButtonsPadMouse::New();
    m_Mouse->Register(nullptr);
    ASSERT_TRUE(Write(m_Series, m_Folder.Path(), &m_Sop)) << "dump2dcm failed";
  }
  void TearDown() override
  {
    // Events still waiting are handled while the device and the settings they may refer to exist.
    ruvoTestYield();
    if (m_Mouse != nullptr) { // null when the display could not be opened
      m_Mouse->UnRegister(nullptr);
    }
    // The pointer came from m_Home, so it is dropped before its source is destroyed.
    m_Settings = nullptr;
    m_Home.reset();
  }

  // The caller owns the importer, which points to the fixture's settings, mouse and result
  // recorder. It has to be destroyed before TearDown gives these back; a local variable of the
  // test body is.
  std::unique_ptr<ruvoOpImporterDicom> NewImporter()
  {
    auto importer = std::make_unique<ruvoOpImporterDicom>();
    importer->SetSettings(m_Settings);
    importer->SetListener(&m_Results);
    importer->m_Mouse = m_Mouse;
    return importer;
  }

  // Sends a device event from the host at the display position of a
  // slice point on the page's view.
  void SendAt(ruvoGUIWizardPageNew* page, int id, double x, double y)
  {
    // The point on the slice plane (z = 0, w = 1) is projected with the renderer's present camera
    // and size, so the view has to be laid out before this is called.
    vtkRenderer* renderer = page->GetRWI()->GetFrontRenderer();
    renderer->SetWorldPoint(x, y, 0, 1);
    renderer->WorldToDisplay();
    ruvoEventInteraction e;
    e.SetSender(static_cast<void*>(page->GetRWI()->GetRwiBase()));
    e.SetId(id);
    e.SetButton(0);
    // Mouse positions are whole pixels. A rectangle drawn this way therefore differs a little from
    // the slice coordinates asked for, which is why the test reads back the bounds it got.
    e.Set2DPosition(std::round(renderer->GetDisplayPoint()[0]),
                    std::round(renderer->GetDisplayPoint()[1]));
    e.SetChannel(MCH_OUTPUT);
    m_Mouse->OnEvent(&e);
  }

  // The console sequence with a crop rectangle and a slice range.
  ruvoVMEVolumeGray* ConsoleImport(ruvoOpImporterDicom& importer,
                                   const double bounds[4],
                                   int zStart,
                                   int zEnd)
  {
    importer.SetTestMode(true);
    importer.SetSettings(m_Settings);
    importer.CreateSliceVTKPipeline();
    EXPECT_TRUE(importer.OpenDir(m_Folder.Path().c_str()));
    // Choosing a series also sets the slice range to all of its slices, so SetZRange has to come
    // later in the sequence.
    importer.SelectSeriesWithMostSlices();
    importer.ImportDicomTags();
    // The rectangle has to be set before CalculateCropExtent, which derives the extent to build
    // from it.
    importer.SetCropBounds(bounds, true);
    importer.CalculateCropExtent();
    importer.SetZRange(zStart, zEnd);
    EXPECT_EQ(OP_RUN_OK, importer.BuildVMEVolume());
    return ruvoVMEVolumeGray::SafeDownCast(importer.GetOutput());
  }

  Series m_Series;
  std::unique_ptr<DicomSettingsHome> m_Home;
  TempFolder m_Folder;
  ruvoGUIDicomSettings* m_Settings = nullptr;
  ruvoDeviceButtonsPadMouse* m_Mouse = nullptr;
  // NewImporter hands out its address as the listener. Results add up over a whole test and are
  // not cleared between two runs.
  ResultRecorder m_Results;
  // Each Write of a test gets the address of this one counter, so all the series a test writes
  // share it.
  int m_Sop = 0;
};

// Gives null both for a null volume and for output that is not image data, so a test needs to
// assert on one pointer only.
vtkImageData* ImageOf(ruvoVMEVolumeGray* volume)
{
  return volume ? vtkImageData::SafeDownCast(volume->GetOutput()->GetVTKData()) : nullptr;
}

// RunOnFolder does not return until the wizard is closed, so the user's steps are queued with
// CallAfter and run inside the wizard's own event loop. What they see is kept in locals and
// checked after the run.
TEST_F(DicomWizard, CropPageRectangleAndRangeBuildWhatTheConsoleBuilds)
{
  auto importer = NewImporter();
  ruvoOpImporterDicom* op = importer.get();
  // Becomes null by itself when the window is destroyed, so it shows whether the wizard is really
  // gone.
  wxWeakRef<wxWindow> wizardWindow;
  double drawn[6] = { 0, 0, 0, 0, 0, 0 };
  bool ready = false;
  std::string nextOnLoad, nextOnCrop;
  wxTheApp->CallAfter([&] {
    ruvoGUIWizard* wizard = op->GetWizard();
    ASSERT_NE(wizard, nullptr);
    wizardWindow = wizard;
    ruvoGUIWizardPageNew* load = op->GetLoadPage();
    ruvoGUIWizardPageNew* crop = op->GetCropPage();
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(wizard->GetCurrentPage(), load);
    EXPECT_EQ(load->GetNext(), crop);
    nextOnLoad = wizard->GetNextButton()->GetLabel().utf8_string();

    // The load page: one study, its series, the radio box of the output.
    std::vector<wxListBox*> lists;
    FindAll(load, lists);
    // The study list comes first and the series list second, in the order of the page's children.
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0]->GetString(0), "Study 0");
    EXPECT_EQ(lists[1]->GetString(0), "Series 16x12x4");
    EXPECT_EQ(op->GetOutputType(), 0);
    EXPECT_EQ(load->GetSliceActor(), op->GetSliceActor());

    // Slice 3 on the load page's slider.
    std::vector<wxSlider*> sliders;
    FindAll(load, sliders);
    ASSERT_EQ(sliders.size(), 1u);
    // Four slices are numbered from 0, so the slider ends at 3.
    EXPECT_EQ(sliders[0]->GetMax(), 3);
    MoveSlider(sliders[0], 3);
    EXPECT_EQ(op->GetLastShownSlice(), 3);

    Click(wizard, wxID_FORWARD);
    ASSERT_EQ(wizard->GetCurrentPage(), crop);
    nextOnCrop = wizard->GetNextButton()->GetLabel().utf8_string();
    ruvoInteractorDICOMImporter* interactor = op->GetCropInteractor();
    ASSERT_NE(interactor, nullptr);
    EXPECT_TRUE(interactor->GetPlaneVisibility());
    ruvoRWIBase* host = crop->GetRWI()->GetRwiBase();
    // SendAt projects through this view, so the mouse events wait until it can render. A time-out
    // is only recorded here and fails the check on ready after the run.
    ready = PumpUntil([host] { return host->IsRenderingReady(); });

    // A rectangle inside the 7.5 x 16.5 slice, then the slices 0.6 .. 2.4.
    SendAt(crop, ruvoDeviceButtonsPadMouse::GetButtonDownId(), 1.2, 3.7);
    SendAt(crop, ruvoDeviceButtonsPadMouse::GetMouse2DMoveId(), 5.3, 12.1);
    SendAt(crop, ruvoDeviceButtonsPadMouse::GetButtonUpId(), 5.3, 12.1);
    // Read back as x, y and z ranges. The first four numbers are the rectangle as really drawn and
    // are given to the console import below.
    interactor->GetPlaneBounds(drawn);
    // Setting the range tells nobody; SendChange does. Slices 1 and 2 are the whole numbers
    // between 0.6 and 2.4, so they become the first and last slice.
    crop->GetZCropSlider()->SetSelectedRange(0.6, 2.4);
    crop->GetZCropSlider()->SendChange(0);
    EXPECT_EQ(op->GetZStart(), 1);
    EXPECT_EQ(op->GetZEnd(), 2);
    // The slice shown (3) lay outside the range: the first one is shown.
    EXPECT_EQ(op->GetCurrentSlice(), 1);
    EXPECT_EQ(op->GetLastShownSlice(), 1);
    // The crop page is the last one, so going forward from it ends the wizard and starts the
    // build.
    Click(wizard, wxID_FORWARD);
  });
  importer->RunOnFolder(m_Folder.Path().c_str());
  EXPECT_TRUE(ready);
  EXPECT_EQ(nextOnLoad, "&Crop >");
  // The crop page keeps this label although no page follows it; "Finish" appears only when the
  // crop step is left out.
  EXPECT_EQ(nextOnCrop, "&Crop >");
  EXPECT_EQ(m_Results.Ids, std::vector<int>{ OP_RUN_OK });
  EXPECT_EQ(m_Results.Last, OP_RUN_OK);
  // Everything of the wizard is gone.
  EXPECT_EQ(importer->GetWizard(), nullptr);
  EXPECT_EQ(importer->GetCropInteractor(), nullptr);
  EXPECT_EQ(importer->GetStudyList(), nullptr);
  // wxWidgets puts off the deletion of a top-level window until pending events are handled, so the
  // loop has to run before the weak reference clears.
  EXPECT_TRUE(PumpUntil([&] { return !wizardWindow; }));

  // The drawn rectangle is a real crop of the slice.
  EXPECT_GT(drawn[0], 0.5);
  // A slice spans (16 - 1) x 0.5 = 7.5 by (12 - 1) x 1.5 = 16.5. The bounds must lie well inside
  // that, or the comparison below would pass without any crop.
  EXPECT_LT(drawn[1], 7.0);
  EXPECT_GT(drawn[2], 1.0);
  EXPECT_LT(drawn[3], 15.0);

  ruvoVMEVolumeGray* wizardVolume = ruvoVMEVolumeGray::SafeDownCast(importer->GetOutput());
  ASSERT_NE(wizardVolume, nullptr);
  // The name gives the size of the series, 16x12x4, and not that of the cropped volume.
  EXPECT_STREQ(wizardVolume->GetName(), "CT Thorax DOE JANE 16x12x4");
  ruvoOpImporterDicom console;
  // The bounds drawn are used, not the points sent, so the rounding to pixels cannot make the two
  // volumes differ.
  const double bounds[4] = { drawn[0], drawn[1], drawn[2], drawn[3] };
  ruvoVMEVolumeGray* consoleVolume = ConsoleImport(console, bounds, 1, 2);
  vtkImageData* a = ImageOf(wizardVolume);
  vtkImageData* b = ImageOf(consoleVolume);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  int da[3], db[3];
  a->GetDimensions(da);
  b->GetDimensions(db);
  for (int i = 0; i < 3; ++i) {
    // Origin and spacing are compared without a tolerance: the same bounds must give exactly the
    // same numbers on both ways.
    EXPECT_EQ(da[i], db[i]) << i;
    EXPECT_EQ(a->GetOrigin()[i], b->GetOrigin()[i]) << i;
    EXPECT_EQ(a->GetSpacing()[i], b->GetSpacing()[i]) << i;
  }
  EXPECT_LT(da[0], 16);
  EXPECT_LT(da[1], 12);
  // Both ends of the range count, so slices 1 to 2 make two slices.
  EXPECT_EQ(da[2], 2);
  vtkDataArray* va = a->GetPointData()->GetScalars();
  vtkDataArray* vb = b->GetPointData()->GetScalars();
  ASSERT_EQ(va->GetNumberOfTuples(), vb->GetNumberOfTuples());
  EXPECT_EQ(va->GetDataType(), vb->GetDataType());
  // Differences are counted so that a mismatch gives one failure and not one for each voxel.
  int differ = 0;
  for (vtkIdType i = 0; i < va->GetNumberOfTuples(); ++i) {
    differ += va->GetTuple1(i) != vb->GetTuple1(i);
  }
  EXPECT_EQ(differ, 0);
}

TEST_F(DicomWizard, WithoutTheCropStepOnePageBuildsTheWholeSeries)
{
  m_Settings->m_SkipCrop = 1;
  auto importer = NewImporter();
  ruvoOpImporterDicom* op = importer.get();
  std::string next;
  wxTheApp->CallAfter([&] {
    ruvoGUIWizard* wizard = op->GetWizard();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(op->GetCropPage(), nullptr);
    // With no crop page the load page is the last one, so its button reads "Finish" and pressing
    // it builds all four slices.
    EXPECT_EQ(op->GetLoadPage()->GetNext(), nullptr);
    next = wizard->GetNextButton()->GetLabel().utf8_string();
    Click(wizard, wxID_FORWARD);
  });
  importer->RunOnFolder(m_Folder.Path().c_str());
  EXPECT_EQ(next, "Finish");
  EXPECT_EQ(m_Results.Ids, std::vector<int>{ OP_RUN_OK });
  vtkImageData* image = ImageOf(ruvoVMEVolumeGray::SafeDownCast(importer->GetOutput()));
  ASSERT_NE(image, nullptr);
  int dims[3];
  image->GetDimensions(dims);
  EXPECT_EQ(dims[0], 16);
  EXPECT_EQ(dims[1], 12);
  EXPECT_EQ(dims[2], 4);
}

TEST_F(DicomWizard, CancellingBuildsNothingAndReleasesEverything)
{
  auto importer = NewImporter();
  ruvoOpImporterDicom* op = importer.get();
  // The click is queued before the run because the wizard exists only while RunOnFolder is
  // running.
  wxTheApp->CallAfter([&] { Click(op->GetWizard(), wxID_CANCEL); });
  importer->RunOnFolder(m_Folder.Path().c_str());
  EXPECT_EQ(m_Results.Ids, std::vector<int>{ OP_RUN_CANCEL });
  EXPECT_EQ(m_Results.Last, OP_RUN_CANCEL);
  EXPECT_EQ(importer->GetOutput(), nullptr);
  EXPECT_EQ(importer->GetWizard(), nullptr);
  EXPECT_EQ(importer->GetSliceActor(), nullptr);
  // No observer is left on the device.
  ruvoEventBroadcaster* input = m_Mouse->GetChannelBroadcaster(MCH_INPUT);
  // A broadcaster that is missing counts as one without observers.
  EXPECT_TRUE(input == nullptr || input->GetNumberOfObservers() == 0);
}

TEST_F(DicomWizard, FramesHaveTheirOwnSliderAndNameTheSortedSliceShown)
{
  // Six slices in three frames of two: trigger times 0, 10, 20.
  Series frames;
  frames.SeriesUID += ".2";
  frames.FilePrefix = "frame";
  frames.Offsets = { 0.0, 2.5, 0.0, 2.5, 0.0, 2.5 };
  // Paired with the offsets by index and out of order on purpose. Sorted by time and then offset,
  // slices 0 and 1 have time 0, slices 2 and 3 time 10, slices 4 and 5 time 20.
  frames.TriggerTimes = { 20, 20, 0, 10, 10, 0 };
  frames.CardiacImages = 3;
  TempFolder folder;
  ASSERT_TRUE(Write(frames, folder.Path(), &m_Sop));
  auto importer = NewImporter();
  ruvoOpImporterDicom* op = importer.get();
  wxTheApp->CallAfter([&] {
    ruvoGUIWizardPageNew* load = op->GetLoadPage();
    std::vector<wxListBox*> lists;
    FindAll(load, lists);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[1]->GetString(0), "Series 16x12x2 f3");
    std::vector<wxSlider*> sliders;
    FindAll(load, sliders);
    // The slice slider comes first and the frame slider second: two slices give a maximum of 1,
    // three frames one of 2.
    ASSERT_EQ(sliders.size(), 2u);
    EXPECT_EQ(sliders[0]->GetMax(), 1);
    EXPECT_EQ(sliders[1]->GetMax(), 2);
    // Frame 2, then slice 1 of it: sorted slices 4 and 5.
    MoveSlider(sliders[1], 2);
    // A sorted slice is frame x 2 + slice, so frame 2 with slice 0 is 4, and slice 1 of the same
    // frame is 5.
    EXPECT_EQ(op->GetLastShownSlice(), 4);
    MoveSlider(sliders[0], 1);
    EXPECT_EQ(op->GetLastShownSlice(), 5);
    // The range counts the slices within one frame, not all six.
    EXPECT_EQ(op->GetZEnd(), 1);
    // The crop page's slice slider follows.
    std::vector<wxSlider*> cropSliders;
    FindAll(op->GetCropPage(), cropSliders);
    ASSERT_FALSE(cropSliders.empty());
    EXPECT_EQ(cropSliders[0]->GetValue(), 1);
    Click(op->GetWizard(), wxID_CANCEL);
  });
  importer->RunOnFolder(folder.Path().c_str());
  EXPECT_EQ(m_Results.Ids, std::vector<int>{ OP_RUN_CANCEL });
}

TEST_F(DicomWizard, NameCheckBoxesRecomposeTheResultAtOnce)
{
  auto importer = NewImporter();
  ruvoOpImporterDicom* op = importer.get();
  std::vector<std::string> results;
  wxTheApp->CallAfter([&] {
    Click(op->GetWizard(), wxID_FORWARD);
    ruvoGUIWizardPageNew* crop = op->GetCropPage();
    ASSERT_EQ(op->GetWizard()->GetCurrentPage(), crop);
    // Finds the composed name as the first label on the crop page that starts with "CT". It gives
    // an empty string when there is none, which then fails the comparison at the end.
    auto result = [crop] {
      std::vector<wxStaticText*> labels;
      FindAll(crop, labels);
      for (wxStaticText* label : labels) {
        if (label->GetLabel().StartsWith("CT")) {
          return label->GetLabel().utf8_string();
        }
      }
      return std::string();
    };
    results.push_back(result());
    std::vector<wxCheckBox*> boxes;
    FindAll(crop, boxes);
    for (wxCheckBox* box : boxes) {
      if (box->GetLabel() == "Patient Name") {
        // SetValue sends no event, so the check box event is sent by hand, with 0 as its new
        // state.
        box->SetValue(false);
        wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
        e.SetEventObject(box);
        e.SetInt(0);
        box->GetEventHandler()->ProcessEvent(e);
      }
    }
    // Read without handling events in between, so the label has to be renewed within the handler
    // itself.
    results.push_back(result());
    Click(op->GetWizard(), wxID_CANCEL);
  });
  importer->RunOnFolder(m_Folder.Path().c_str());
  EXPECT_EQ(results,
            (std::vector<std::string>{ "CT Thorax DOE JANE 16x12x4", "CT Thorax 16x12x4" }));
}

TEST_F(DicomWizard, ASingleSliceOffersNoChoiceAndBuildsImages)
{
  Series single;
  single.SeriesUID += ".3";
  single.FilePrefix = "single";
  single.Offsets = { 0.0 };
  TempFolder folder;
  ASSERT_TRUE(Write(single, folder.Path(), &m_Sop));
  m_Settings->m_SkipCrop = 1;
  auto importer = NewImporter();
  ruvoOpImporterDicom* op = importer.get();
  wxTheApp->CallAfter([&] {
    std::vector<wxStaticText*> labels;
    FindAll(op->GetLoadPage(), labels);
    bool imageLabel = false;
    for (wxStaticText* label : labels) {
      imageLabel = imageLabel || label->GetLabel() == "Output type: Image";
    }
    EXPECT_TRUE(imageLabel);
    // One slice makes no volume, so the output type is 1 (images) without a choice, where the
    // four-slice series starts at 0.
    EXPECT_EQ(op->GetOutputType(), 1);
    std::vector<wxSlider*> sliders;
    FindAll(op->GetLoadPage(), sliders);
    ASSERT_EQ(sliders.size(), 1u);
    EXPECT_FALSE(sliders[0]->IsEnabled());
    Click(op->GetWizard(), wxID_FORWARD);
  });
  importer->RunOnFolder(folder.Path().c_str());
  EXPECT_EQ(m_Results.Ids, std::vector<int>{ OP_RUN_OK });
  ruvoVME* group = importer->GetOutput();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetNumberOfChildren(), 1);
  EXPECT_STREQ(group->GetName(), "CT Thorax DOE JANE 16x12x1 images");
}

// Built images go under a group node, each with a copy of the preview's
// lookup table: the first slice's value range, grays inverted for
// MONOCHROME1.
TEST_F(DicomWizard, ImagesGoUnderAGroupWithThePreviewsLookupTable)
{
  m_Settings->m_SkipCrop = 1;
  m_Settings->m_AutoVMEType = 1;
  // The output type comes from the settings here: 1 asks for images even though three slices could
  // make a volume.
  m_Settings->m_VMEType = 1;
  for (const char* photometric : { "MONOCHROME1", "MONOCHROME2" }) {
    SCOPED_TRACE(photometric);
    Series series;
    series.Photometric = photometric;
    series.Offsets = { 5.0, 0.0, 2.5 };
    TempFolder folder;
    ASSERT_TRUE(Write(series, folder.Path(), &m_Sop));
    // The preview shows the first sorted slice (offset 0): its corners
    // hold the smallest and the largest value.
    double first[3];
    double last[3];
    // The second file (index 1) has offset 0.0 and is thus the first after sorting. Its first and
    // last pixels give the ends of the table's range.
    PixelPosition(series, 1, 0, 0, first);
    PixelPosition(series, 1, series.Columns - 1, series.Rows - 1, last);
    auto importer = NewImporter();
    ruvoOpImporterDicom* op = importer.get();
    wxTheApp->CallAfter([&] { Click(op->GetWizard(), wxID_FORWARD); });
    importer->RunOnFolder(folder.Path().c_str());
    // Results of both passes of the loop are in the list, so only the last one belongs to this
    // run.
    EXPECT_EQ(m_Results.Ids.back(), OP_RUN_OK);
    ruvoVME* group = importer->GetOutput();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->IsA("ruvoVMEGroup")) << group->GetTypeName();
    ASSERT_EQ(group->GetNumberOfChildren(), 3);
    for (int i = 0; i < 3; ++i) {
      ruvoVMEImage* image = ruvoVMEImage::SafeDownCast(group->GetChild(i));
      ASSERT_NE(image, nullptr);
      vtkLookupTable* table = image->GetMaterial()->m_ColorLut;
      // All three images are held to the range of the first slice, although slices 1 and 2 have
      // values of their own.
      EXPECT_DOUBLE_EQ(table->GetTableRange()[0], Field(first));
      EXPECT_DOUBLE_EQ(table->GetTableRange()[1], Field(last));
      double low[4];
      double high[4];
      table->GetTableValue(0, low);
      table->GetTableValue(table->GetNumberOfTableValues() - 1, high);
      // Near white and near black.
      const bool inverted = std::string(photometric) == "MONOCHROME1";
      // For MONOCHROME1 the lowest value is shown white, so entry 0 must be near 1 and the last
      // entry near 0; for MONOCHROME2 it is the other way round.
      EXPECT_GT(inverted ? low[0] : high[0], 0.95);
      EXPECT_LT(inverted ? high[0] : low[0], 0.05);
      // Gray: the same in every channel.
      EXPECT_DOUBLE_EQ(low[0], low[1]);
      EXPECT_DOUBLE_EQ(low[0], low[2]);
    }
  }
}

TEST_F(DicomWizard, TextModeMakesNoWizard)
{
  auto importer = NewImporter();
  importer->SetTestMode(true);
  importer->OpRun();
  importer->RunOnFolder(m_Folder.Path().c_str());
  // OpRun and RunOnFolder each report one cancel, hence two results.
  EXPECT_EQ(m_Results.Ids, (std::vector<int>{ OP_RUN_CANCEL, OP_RUN_CANCEL }));
  EXPECT_EQ(importer->GetWizard(), nullptr);
  EXPECT_EQ(importer->GetStudyList(), nullptr);
  // Even when the slice pipeline is made explicitly, text mode creates no crop interactor.
  importer->CreateSliceVTKPipeline();
  EXPECT_EQ(importer->GetCropInteractor(), nullptr);
}
} // namespace
