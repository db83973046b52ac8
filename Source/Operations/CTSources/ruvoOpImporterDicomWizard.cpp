/*
 * Runs the interactive part of the DICOM import, from the folder choice to the call that builds
 * the output. RunOnFolder sets up the pages, reads the folder and selects the first study, then
 * RunWizard waits for the user and builds a volume or images. Meanwhile OnEvent routes list,
 * slider and page events to handlers that share the current slice, time, crop range and windowing
 * held in members. The crop page is optional, so m_CropWizardPage may be null. DestroyWizard takes
 * the windows down again.
 */
#include "ruvoOpImporterDicom.h"

#include "ruvoDeviceButtonsPadMouse.h"
#include "ruvoDicomSeries.h"
#include "ruvoDicomSlice.h"
#include "ruvoDicomStudy.h"
#include "ruvoDicomStudyList.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUIDicomSettings.h"
#include "ruvoGUIWizard.h"
#include "ruvoGUIWizardPageNew.h"
#include "ruvoIds.h"
#include "ruvoInteractorDICOMImporter.h"
#include "ruvoRWI.h"
#include "ruvoRWIBase.h"
#include "ruvoUtilities.h"

#include <wx/dirdlg.h>
#include <wx/intl.h>
#include <wx/slider.h>
#include <wx/utils.h>

#include <vtkActor2D.h>
#include <vtkRenderer.h>

#include <wx/listbox.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

void ruvoOpImporterDicom::OpRun()
{
  if (IsTextMode()) {
    // Text mode has no wizard.
    OpStop(OP_RUN_CANCEL);
    return;
  }
  m_Wizard = new ruvoGUIWizard(wxGetTranslation("DICOM Importer"));
  m_Wizard->SetListener(this);
  ruvoGUIDicomSettings* settings = GetSettings();
  std::string start;
  if (settings) {
    start = settings->GetLastDicomDir().GetCStr();
  }
  // An empty setting or this placeholder text means no folder is remembered, and the last user
  // folder is used. The comparison is exact, so the spelling has to stay as it is.
  if (start.empty() || start == "UNEDFINED_m_LastDicomDir") {
    start = ruvoGetLastUserFolder();
  }
  wxDirDialog dialog(m_Wizard,
                     wxEmptyString,
                     wxString::FromUTF8(start.c_str()),
                     wxDD_DEFAULT_STYLE,
                     m_Wizard->GetPosition());
  if (dialog.ShowModal() != wxID_OK) {
    OpStop(OP_RUN_CANCEL);
    return;
  }
  RunOnFolder(dialog.GetPath().utf8_str());
}

// Can be called without OpRun, since it creates the wizard when there is none. Each return follows
// one OpStop: cancel for text mode, a null folder or a folder where ReadDirectory finds nothing,
// otherwise the result of RunWizard.
void ruvoOpImporterDicom::RunOnFolder(const char* folder)
{
  if (IsTextMode() || !folder) {
    OpStop(OP_RUN_CANCEL);
    return;
  }
  if (!m_Wizard) {
    m_Wizard = new ruvoGUIWizard(wxGetTranslation("DICOM Importer"));
    m_Wizard->SetListener(this);
  }
  ruvoGUIDicomSettings* settings = GetSettings();
  CreateSliceVTKPipeline();
  CreateLoadPage();
  // Without settings there is no crop page; UpdateNextButton follows the same rule when it labels
  // the button Finish.
  if (settings && settings->m_SkipCrop == 0) {
    CreateCropPage();
    m_LoadPage->SetNextPage(m_CropWizardPage);
  }
  m_Wizard->SetFirstPage(m_LoadPage);
  if (settings) {
    settings->SetLastDicomDir(ruvoString(folder));
  }
  UpdateGuis();
  UpdateNextButton();

  bool found = false;
  {
    wxBusyCursor busy;
    found = ReadDirectory(folder);
  }
  if (!found) {
    OpStop(OP_RUN_CANCEL);
    return;
  }
  FillStudyList();
  UpdatePageWindowing();
  OpStop(RunWizard());
}

// Returns cancel before anything is built if the wizard is missing or dismissed. Otherwise the
// crop extent, tags and name are worked out from the user's final choices, and the build comes
// last.
int ruvoOpImporterDicom::RunWizard()
{
  if (!m_Wizard || !m_Wizard->Run()) {
    return OP_RUN_CANCEL;
  }
  CalculateCropExtent();
  ImportDicomTags();
  ComposeVMEName();
  // A crop range of one slice, say 7 to 7, has no depth for a volume, so it overrides the Volume
  // choice and leads to BuildVMEImages.
  if (m_ZStart == m_ZEnd) {
    m_OutputType = 1;
  }
  return m_OutputType == 0 ? BuildVMEVolume() : BuildVMEImages();
}

// The slider and output panels start out empty as placeholders: CreateSliderPanels and
// CreateOutputPanel swap them for panels that fit the selected series, in the same page slots. The
// study and series panels stay, and only their list entries change.
void ruvoOpImporterDicom::CreateLoadPage()
{
  m_LoadPage = new ruvoGUIWizardPageNew(
    m_Wizard, ruvoGUIWizardPageNew::ruvoWIZARD_USE_GUI | ruvoGUIWizardPageNew::ruvoWIZARD_USE_RWI);
  m_LoadPage->SetListener(this);
  ruvoRWI* view = m_LoadPage->GetRWI();
  view->GetRwiBase()->SetMouse(ruvoDeviceButtonsPadMouse::SafeDownCast(m_Mouse));
  view->GetFrontRenderer()->AddActor(m_SliceActor);
  view->GetFrontRenderer()->AddActor(m_TextActor);
  m_LoadPage->SetSliceActor(m_SliceActor);

  m_StudyGui = new ruvoGUI(this);
  m_StudyListBox =
    m_StudyGui->ListBox(ID_STUDY, wxGetTranslation("Study"), 80, wxEmptyString, wxLB_HSCROLL, 190);
  m_SeriesGui = new ruvoGUI(this);
  m_SeriesListBox = m_SeriesGui->ListBox(
    ID_SERIES, wxGetTranslation("Series"), 80, wxEmptyString, wxLB_HSCROLL, 190);
  m_LoadSliderGui = new ruvoGUI(this);
  m_OutputGui = new ruvoGUI(this);
  ruvoGUI* panels[] = { m_StudyGui, m_SeriesGui, m_LoadSliderGui, m_OutputGui };
  for (ruvoGUI* panel : panels) {
    panel->FitGui();
  }
  m_LoadPage->AddGuiLowerLeft(m_LoadSliderGui);
  m_LoadPage->AddGuiLowerRight(m_OutputGui);
  m_LoadPage->AddGuiLowerUnderLeft(m_StudyGui);
  m_LoadPage->AddGuiLowerUnderRight(m_SeriesGui);
}

void ruvoOpImporterDicom::CreateCropPage()
{
  m_CropWizardPage = new ruvoGUIWizardPageNew(m_Wizard,
                                              ruvoGUIWizardPageNew::ruvoWIZARD_USE_GUI |
                                                ruvoGUIWizardPageNew::ruvoWIZARD_USE_RWI,
                                              true);
  m_CropWizardPage->SetListener(this);
  m_CropSliderGui = new ruvoGUI(this);
  m_CropSliderGui->FitGui();
  m_NameGui = new ruvoGUI(this);
  m_NameGui->FitGui();
  m_CropWizardPage->AddGuiLowerLeft(m_CropSliderGui);
  m_CropWizardPage->AddGuiLowerRight(m_NameGui);
  ruvoRWI* view = m_CropWizardPage->GetRWI();
  view->GetRwiBase()->SetMouse(ruvoDeviceButtonsPadMouse::SafeDownCast(m_Mouse));
  view->GetFrontRenderer()->AddActor(m_SliceActor);
  m_CropWizardPage->SetSliceActor(m_SliceActor);
  if (m_CropInteractor) {
    m_CropInteractor->SetRWI(view);
  }
}

// Replaces the slider panel on each existing page to fit the selected series. 40 slices in 4
// frames give perFrame = 10, so the slice slider runs from 0 to 9 and a time slider from 0 to 3;
// with one frame there is no time slider.
void ruvoOpImporterDicom::CreateSliderPanels()
{
  if (!m_SelectedSeries) {
    return;
  }
  const int n = m_SelectedSeries->GetNumberOfSlices();
  const int frames = std::max(1, m_SelectedSeries->FrameCount);
  const int perFrame = std::max(1, n / frames);
  // Reset before the sliders are made, as they work on these members and the old position may lie
  // past the end of the new series.
  m_CurrentSlice = 0;
  m_CurrentTime = 0;
  struct Panel
  {
    ruvoGUIWizardPageNew* Page;
    ruvoGUI** Gui;
    wxSlider** Slider;
    bool Load;
  };
  const Panel panels[] = { { m_LoadPage, &m_LoadSliderGui, &m_LoadSliceSlider, true },
                           { m_CropWizardPage, &m_CropSliderGui, &m_CropSliceSlider, false } };
  for (const Panel& p : panels) {
    if (!p.Page) {
      continue;
    }
    if (*p.Gui) {
      p.Page->RemoveGuiLowerLeft(*p.Gui);
      (*p.Gui)->Destroy();
    }
    ruvoGUI* gui = new ruvoGUI(this);
    // A slider needs two positions even when a single slice leaves it
    // disabled.
    *p.Slider = gui->Slider(ID_SLICE, "Slice #", &m_CurrentSlice, 0, std::max(1, perFrame - 1));
    if (*p.Slider) {
      (*p.Slider)->Enable(n > 1);
    }
    if (frames > 1) {
      gui->Slider(ID_TIME, "Time ", &m_CurrentTime, 0, frames - 1);
    }
    if (p.Load) {
      gui->Label("");
      gui->Bool(
        ID_SHOW_INFO, "Show position info", &m_ShowInfo, true, "Shows position and orientation");
    }
    gui->FitGui();
    *p.Gui = gui;
    p.Page->AddGuiLowerLeft(gui);
  }
}

// Offers the choice between volume and images only when there are several slices and m_AutoVMEType
// is 0. Otherwise the type is fixed: images for a single slice or when m_VMEType is 1, volume for
// the rest, including several slices without settings.
void ruvoOpImporterDicom::CreateOutputPanel()
{
  if (!m_LoadPage || !m_SelectedSeries) {
    return;
  }
  if (m_OutputGui) {
    m_LoadPage->RemoveGuiLowerRight(m_OutputGui);
    m_OutputGui->Destroy();
  }
  ruvoGUIDicomSettings* settings = GetSettings();
  const int n = m_SelectedSeries->GetNumberOfSlices();
  m_OutputGui = new ruvoGUI(this);
  m_OutputGui->Label("");
  if (n > 1 && settings && settings->m_AutoVMEType == 0) {
    m_OutputType = 0;
    const wxString choices[] = { "Volume", "Images" };
    m_OutputGui->Radio(ID_VME_OUTPUT, "VME", &m_OutputType, 2, choices);
  } else if (n == 1 || (settings && settings->m_VMEType == 1)) {
    m_OutputType = 1;
    m_OutputGui->Label("Output type: Image");
    m_OutputGui->Label("");
    m_OutputGui->Label("");
  } else {
    m_OutputType = 0;
    m_OutputGui->Label("Output type: Volume");
  }
  m_OutputGui->FitGui();
  m_LoadPage->AddGuiLowerRight(m_OutputGui);
  if (m_CropWizardPage) {
    m_CropWizardPage->UpdateZCropSlider(m_ZStart, m_ZEnd);
  }
}

// Rebuilds the name options from the first slice of the series. Description and patient name get a
// check box only when that slice has the text, while image size needs none.
void ruvoOpImporterDicom::CreateNamePanel()
{
  if (!m_CropWizardPage || !m_SelectedSeries || m_SelectedSeries->Slices.empty()) {
    return;
  }
  if (m_NameGui) {
    m_CropWizardPage->RemoveGuiLowerRight(m_NameGui);
    m_NameGui->Destroy();
  }
  const ruvoDicomSlice* slice = m_SelectedSeries->Slices.front();
  m_NameGui = new ruvoGUI(this);
  m_NameGui->Label("");
  m_NameGui->Label("Name:", true);
  if (!slice->SeriesDescription.IsEmpty()) {
    m_NameGui->Bool(ID_UPDATE_NAME, "Description", &m_NameDescription, true);
  }
  if (!slice->PatientName.IsEmpty()) {
    m_NameGui->Bool(ID_UPDATE_NAME, "Patient Name", &m_NamePatient, true);
  }
  m_NameGui->Bool(ID_UPDATE_NAME, "Image Size", &m_NameSize, true);
  m_NameGui->Label("Result:");
  m_NameGui->Label(&m_OutputName);
  m_NameGui->FitGui();
  m_CropWizardPage->AddGuiLowerRight(m_NameGui);
  m_CropWizardPage->Layout();
}

void ruvoOpImporterDicom::FillStudyList()
{
  if (!m_StudyList || !m_StudyListBox) {
    return;
  }
  m_StudyListBox->Clear();
  for (int i = 0; i < m_StudyList->GetNumberOfStudies(); ++i) {
    m_StudyListBox->Append(wxString::Format("Study %d", i));
  }
  if (m_StudyList->GetNumberOfStudies() > 0) {
    // SetSelection sends no event in wxWidgets, so the study has to be chosen by an explicit call.
    m_StudyListBox->SetSelection(0);
    ChooseStudy(0);
  }
}

// Rows keep the order of the study's Series vector, because ChooseSeries uses the row number as an
// index into it. A series of 40 slices in 4 frames is listed with depth 10 and f4.
void ruvoOpImporterDicom::FillSeriesList()
{
  if (!m_SeriesListBox) {
    return;
  }
  m_SeriesListBox->Clear();
  if (!m_StudyList || m_SelectedStudy < 0 || m_SelectedStudy >= m_StudyList->GetNumberOfStudies()) {
    return;
  }
  for (const ruvoDicomSeries* series : m_StudyList->Studies[m_SelectedStudy]->Series) {
    const int n = series->GetNumberOfSlices();
    const int frames = series->FrameCount;
    if (frames < 2) {
      m_SeriesListBox->Append(
        wxString::Format("Series %dx%dx%d", series->Columns, series->Rows, n));
    } else {
      m_SeriesListBox->Append(
        wxString::Format("Series %dx%dx%d f%d", series->Columns, series->Rows, n / frames, frames));
    }
  }
}

// Choosing a study also selects its first series. The study already selected is ignored, so
// clicking it again keeps the series the user picked.
void ruvoOpImporterDicom::ChooseStudy(int index)
{
  if (!m_StudyList || index < 0 || index >= m_StudyList->GetNumberOfStudies() ||
      index == m_SelectedStudy) {
    return;
  }
  m_SelectedStudy = index;
  FillSeriesList();
  ruvoDicomStudy* study = m_StudyList->Studies[index];
  if (study->Series.empty()) {
    return;
  }
  if (m_SeriesListBox) {
    m_SeriesListBox->SetSelection(0);
  }
  SelectSeries(study->Series.front());
}

void ruvoOpImporterDicom::ChooseSeries(int index)
{
  if (!m_StudyList || m_SelectedStudy < 0 || m_SelectedStudy >= m_StudyList->GetNumberOfStudies()) {
    return;
  }
  std::vector<ruvoDicomSeries*>& series = m_StudyList->Studies[m_SelectedStudy]->Series;
  if (index >= 0 && index < static_cast<int>(series.size())) {
    SelectSeries(series[index]);
  }
}

// Turns the slider positions into an index into the series, counting frame by frame: with 10
// slices per frame, slice 3 at time 2 is 3 + 10 * 2 = 23. An index equal to the last one shown is
// not drawn again.
void ruvoOpImporterDicom::ShowChosenSlice()
{
  if (!m_SelectedSeries) {
    return;
  }
  const int frames = std::max(1, m_SelectedSeries->FrameCount);
  const int perFrame = m_SelectedSeries->GetNumberOfSlices() / frames;
  const int index = m_CurrentSlice + perFrame * m_CurrentTime;
  if (index == m_LastShownSlice) {
    return;
  }
  m_LastShownSlice = index;
  ShowSlice(index);
  if (m_CropWizardPage) {
    // Both slice sliders follow m_CurrentSlice.
    if (m_LoadSliderGui) {
      m_LoadSliderGui->Update();
    }
    if (m_CropSliderGui) {
      m_CropSliderGui->Update();
    }
  }
  ruvoGUIWizardPageNew* page =
    m_Wizard && m_Wizard->GetCurrentPage() == m_CropWizardPage ? m_CropWizardPage : m_LoadPage;
  if (page) {
    page->UpdateWindowing(m_ScalarRange, m_Window);
    page->GetRWI()->CameraUpdate();
  }
  UpdateGuis();
}

// Takes the crop bounds as whole slice numbers, rounded to the nearest: 4.6 becomes 5. A current
// slice outside the new range jumps to its start, so slice 5 becomes 10 for a range of 10 to 20.
void ruvoOpImporterDicom::OnRangeModified()
{
  if (!m_CropWizardPage) {
    return;
  }
  double range[2] = { static_cast<double>(m_ZStart), static_cast<double>(m_ZEnd) };
  m_CropWizardPage->GetZCropBounds(range);
  m_ZStart = static_cast<int>(std::lround(range[0]));
  m_ZEnd = static_cast<int>(std::lround(range[1]));
  if (m_CurrentSlice < m_ZStart || m_CurrentSlice > m_ZEnd) {
    m_CurrentSlice = m_ZStart;
    ShowChosenSlice();
  }
  UpdateGuis();
}

// Works on the page being left, which is still the current one. Its windowing is saved into the
// shared members so that the other page can take it over. The crop planes are switched on when
// leaving the load page and off when leaving the crop page.
void ruvoOpImporterDicom::OnPageChanging()
{
  wxWizardPage* current = m_Wizard ? m_Wizard->GetCurrentPage() : nullptr;
  if (current == m_LoadPage) {
    if (m_CropWizardPage) {
      m_LoadPage->GetWindowing(m_ScalarRange, m_Window);
      if (m_CropInteractor) {
        m_CropInteractor->SetSliceBounds(m_SliceBounds);
        m_CropInteractor->PlaneVisibilityOn();
      }
      CreateNamePanel();
    }
    ComposeVMEName();
  } else if (current && current == m_CropWizardPage) {
    m_CropWizardPage->GetWindowing(m_ScalarRange, m_Window);
    if (m_CropInteractor) {
      m_CropInteractor->PlaneVisibilityOff();
    }
    m_Wizard->SetNextButtonLabel("Crop >");
  }
  UpdatePageWindowing();
  UpdateGuis();
}

void ruvoOpImporterDicom::OnPageChanged()
{
  if (wxWizardPage* current = m_Wizard ? m_Wizard->GetCurrentPage() : nullptr) {
    current->Show();
    current->SetFocus();
    current->Refresh();
  }
  UpdateNextButton();
  UpdatePageWindowing();
}

void ruvoOpImporterDicom::UpdateNextButton()
{
  if (!m_Wizard) {
    return;
  }
  ruvoGUIDicomSettings* settings = GetSettings();
  m_Wizard->SetNextButtonLabel(!settings || settings->m_SkipCrop ? "Finish" : "&Crop >");
}

void ruvoOpImporterDicom::UpdatePageWindowing()
{
  if (!m_Wizard) {
    return;
  }
  // Any page other than the load page counts as the crop page, which is null when cropping is
  // skipped.
  ruvoGUIWizardPageNew* page =
    m_Wizard->GetCurrentPage() == m_LoadPage && m_LoadPage ? m_LoadPage : m_CropWizardPage;
  if (!page || !page->GetRWI()) {
    return;
  }
  page->UpdateWindowing(m_ScalarRange, m_Window);
  page->GetRWI()->CameraReset();
}

void ruvoOpImporterDicom::UpdateGuis()
{
  ruvoGUI* panels[] = { m_LoadSliderGui, m_StudyGui, m_OutputGui, m_CropSliderGui, m_NameGui };
  for (ruvoGUI* panel : panels) {
    if (panel) {
      panel->Update();
    }
  }
}

void ruvoOpImporterDicom::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (!e) {
    ruvoOp::OnEvent(event);
    return;
  }
  switch (e->GetId()) {
    case ID_RANGE_MODIFIED:
      OnRangeModified();
      break;
    case ID_PAGE_CHANGING:
      OnPageChanging();
      break;
    case ID_PAGE_CHANGED:
      OnPageChanged();
      break;
    case ID_STUDY:
      ChooseStudy(e->GetArg());
      break;
    case ID_SERIES:
      ChooseSeries(e->GetArg());
      break;
    case ID_SLICE:
    case ID_TIME:
      ShowChosenSlice();
      break;
    // Nothing to do here: the radio was given m_OutputType itself, and RunWizard reads it once the
    // wizard closes.
    case ID_VME_OUTPUT:
      break;
    case ID_SHOW_INFO:
      if (m_TextActor) {
        m_TextActor->SetVisibility(m_ShowInfo);
      }
      if (m_LoadPage) {
        m_LoadPage->GetRWI()->CameraUpdate();
      }
      break;
    case ID_UPDATE_NAME:
      ComposeVMEName();
      break;
    default:
      ruvoOp::OnEvent(event);
      break;
  }
}

// Takes the windows down from the inside out: panels, pages, then the wizard that is the pages'
// parent. Listeners are cleared before each Destroy so that late events do not reach this
// operation. The pointers become null, so a second call returns at once and RunOnFolder would
// create a new wizard.
void ruvoOpImporterDicom::DestroyWizard()
{
  if (!m_Wizard) {
    return;
  }
  ruvoGUI** panels[] = { &m_LoadSliderGui, &m_StudyGui, &m_SeriesGui,
                         &m_CropSliderGui, &m_NameGui,  &m_OutputGui };
  for (ruvoGUI** panel : panels) {
    if (*panel) {
      (*panel)->SetListener(nullptr);
      (*panel)->Destroy();
      *panel = nullptr;
    }
  }
  // These controls belong to the panels destroyed above, so only the pointers are dropped.
  m_StudyListBox = nullptr;
  m_SeriesListBox = nullptr;
  m_LoadSliceSlider = nullptr;
  m_CropSliceSlider = nullptr;
  ruvoGUIWizardPageNew* pages[] = { m_LoadPage, m_CropWizardPage };
  for (ruvoGUIWizardPageNew* page : pages) {
    if (page) {
      page->SetListener(nullptr);
      if (page->GetRWI()) {
        // The views' hosts leave the device now, not when the wizard's
        // window is finally deleted.
        page->GetRWI()->GetRwiBase()->SetMouse(nullptr);
      }
      page->Destroy();
    }
  }
  m_LoadPage = nullptr;
  m_CropWizardPage = nullptr;
  m_Wizard->SetListener(nullptr);
  m_Wizard->Destroy();
  m_Wizard = nullptr;
}
