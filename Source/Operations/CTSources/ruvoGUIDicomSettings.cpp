/*
 * Mirrors a group of importer choices between plain fields and a wxConfig store, and lets them be
 * changed from a panel or a question dialog. Construction selects the group and loads the fields.
 * The panel is then bound to those same fields, so an event only has to save the field its id
 * stands for and refresh which rows are enabled. The two getters return a stored choice directly
 * or, when it is 2, put the question and may replace the 2 with the answer, which ends the asking.
 */
#include "ruvoGUIDicomSettings.h"

#include "ruvoEventBase.h"
#include "ruvoGUI.h"
#include "ruvoGUIDialogAskAndRemember.h"
#include "ruvoTextMode.h"

#include <wx/confbase.h>

namespace {
// Reads an integer key, or writes the field's value when the key is absent.
void SyncInt(wxConfigBase* config, const char* key, int* field)
{
  // wxConfig reads integers as long, so the value passes through a local and the field keeps its
  // default when the key is absent.
  long value = 0;
  if (config->Read(wxString::FromUTF8(key), &value)) {
    *field = static_cast<int>(value);
  } else {
    config->Write(wxString::FromUTF8(key), static_cast<long>(*field));
  }
}
}

ruvoGUIDicomSettings::ruvoGUIDicomSettings(ruvoObserver* listener, const ruvoString& label)
  : ruvoGUISettings(listener, label)
  , m_LastDicomDir("UNEDFINED_m_LastDicomDir")
{
  // Must come before InitializeSettings: every later read and write uses a bare key, resolved
  // against this group. The path has no leading slash, so it is itself relative to the store's
  // current group.
  m_Config->SetPath("Importer Dicom");
  InitializeSettings();
}

ruvoGUIDicomSettings::~ruvoGUIDicomSettings() = default;

void ruvoGUIDicomSettings::InitializeSettings()
{
  SyncInt(m_Config, "StepOfBuild", &m_StepOfBuild);
  wxString folder;
  if (m_Config->Read("LastDicomDir", &folder)) {
    m_LastDicomDir = folder.utf8_string();
  } else {
    // With no folder stored yet, the placeholder text set by the constructor is written and stays
    // the field's value until SetLastDicomDir replaces it.
    m_Config->Write("LastDicomDir", wxString::FromUTF8(m_LastDicomDir.GetCStr()));
  }
  SyncInt(m_Config, "AutoVMEType", &m_AutoVMEType);
  SyncInt(m_Config, "SkipCrop", &m_SkipCrop);
  SyncInt(m_Config, "VMEType", &m_VMEType);
  SyncInt(m_Config, "AutoResample", &m_AutoResample);
  SyncInt(m_Config, "DCM_ImagePositionPatientchoice", &m_DCM_ImagePositionPatientchoice);
  SyncInt(m_Config, "AcquisitionNumberStrategy", &m_AcquisitionNumberStrategy);
  SyncInt(m_Config, "NameCompositorPatientName", &m_NameCompositorPatientName);
  SyncInt(m_Config, "NameCompositorDescription", &m_NameCompositorDescription);
  SyncInt(m_Config, "NameCompositorBirthdate", &m_NameCompositorBirthdate);
  SyncInt(m_Config, "NameCompositorNumSlices", &m_NameCompositorNumSlices);
  m_Config->Flush();
}

// Leaves the matching field alone; callers set the field themselves, or the old value stays in use
// until the next load.
void ruvoGUIDicomSettings::StoreInt(const char* key, int value)
{
  m_Config->Write(wxString::FromUTF8(key), static_cast<long>(value));
  m_Config->Flush();
}

void ruvoGUIDicomSettings::SetLastDicomDir(const ruvoString& folder)
{
  m_LastDicomDir = folder;
  m_Config->Write("LastDicomDir", wxString::FromUTF8(m_LastDicomDir.GetCStr()));
  m_Config->Flush();
}

void ruvoGUIDicomSettings::CreateGui()
{
  if (!ruvoIsGUIAvailable()) {
    return;
  }
  m_Gui = new ruvoGUI(this);
  m_Gui->Label(ruvoString("Dicom Settings"), true);
  m_Gui->Label(ruvoString(""));
  m_Gui->Label(ruvoString("Image position patient exception handling"));
  // The position in this array is the number stored, so reordering the texts would change the
  // meaning of saved settings. "Ask" has to stay at index 2, which the getter tests for.
  const wxString positionChoices[] = { "Skip All", "Set Default position", "Ask" };
  m_Gui->Combo(ID_DCM_POSITION_PATIENT_CHOICE,
               "        ",
               &m_DCM_ImagePositionPatientchoice,
               3,
               positionChoices,
               "");
  m_Gui->Label(ruvoString(""));
  m_Gui->Label(ruvoString("Series with different acquisition numbers"));
  const wxString acquisitionChoices[] = { "Merge Series", "Split Series", "Ask" };
  m_Gui->Combo(ID_SETTING_ACQUISITION_NUMBER,
               "        ",
               &m_AcquisitionNumberStrategy,
               3,
               acquisitionChoices,
               "");
  m_Gui->Divider(1);
  m_Gui->Bool(ID_AUTO_VME_TYPE, "Auto VME Type", &m_AutoVMEType);
  const wxString typeChoices[] = { "Volume", "Images" };
  m_Gui->Radio(ID_VME_TYPE, "VME output", &m_VMEType, 2, typeChoices, 1);
  m_Gui->Bool(ID_AUTO_RESAMPLE,
              "Auto Resample Volume",
              &m_AutoResample,
              false,
              "When the slicing space is not regular a resample filter is applied.");
  m_Gui->Divider(1);
  const wxString stepChoices[] = {
    "Load All", "load one in two", "load one in trhee", "load one in four"
  };
  m_Gui->Combo(ID_STEP, "Skip Slices:", &m_StepOfBuild, 4, stepChoices);
  m_Gui->Divider(1);
  m_Gui->Label(ruvoString("Wizard phases:"));
  m_Gui->Bool(ID_SKIP_CROP, "Skip Crop", &m_SkipCrop);
  m_Gui->Divider(1);
  EnableItems();
}

void ruvoGUIDicomSettings::EnableItems()
{
  if (!m_Gui) {
    return;
  }
  // The output type can be chosen if either option is on: with both at 0 the row is disabled, with
  // m_SkipCrop at 1 alone it is enabled.
  m_Gui->Enable(ID_VME_TYPE, m_AutoVMEType != 0 || m_SkipCrop != 0);
  // Resampling is disabled only when images are the automatic output: m_AutoVMEType 1 with
  // m_VMEType 1 disables it, while m_AutoVMEType 0 with m_VMEType 1 leaves it enabled.
  m_Gui->Enable(ID_AUTO_RESAMPLE, !(m_AutoVMEType != 0 && m_VMEType != 0));
  m_Gui->Update();
}

void ruvoGUIDicomSettings::OnEvent(ruvoEventBase* event)
{
  if (!event) {
    return;
  }
  switch (event->GetId()) {
    // Each case saves the field as it stands, so the widget must have updated it before the event
    // arrives. The key must match the one in InitializeSettings, or the choice would not be read
    // back at the next start.
    case ID_STEP:
      StoreInt("StepOfBuild", m_StepOfBuild);
      break;
    case ID_AUTO_VME_TYPE:
      StoreInt("AutoVMEType", m_AutoVMEType);
      break;
    case ID_VME_TYPE:
      StoreInt("VMEType", m_VMEType);
      break;
    case ID_AUTO_RESAMPLE:
      StoreInt("AutoResample", m_AutoResample);
      break;
    case ID_DCM_POSITION_PATIENT_CHOICE:
      StoreInt("DCM_ImagePositionPatientchoice", m_DCM_ImagePositionPatientchoice);
      break;
    case ID_SETTING_ACQUISITION_NUMBER:
      StoreInt("AcquisitionNumberStrategy", m_AcquisitionNumberStrategy);
      break;
    case ID_SKIP_CROP:
      StoreInt("SkipCrop", m_SkipCrop);
      break;
    default:
      if (m_Listener) {
        m_Listener->OnEvent(event);
      }
      break;
  }
  EnableItems();
  m_Config->Flush();
}

bool ruvoGUIDicomSettings::Ask(const char* title,
                               const char* message,
                               const char* first,
                               const char* second,
                               int* answer)
{
  const wxString choices[] = { wxString::FromUTF8(first), wxString::FromUTF8(second) };
  // Starting at 0 makes the first option the answer if the dialog leaves the choice untouched.
  int choice = 0;
  int remember = 0;
  ruvoGUIDialogAskAndRemember dialog(
    wxString::FromUTF8(title), wxString::FromUTF8(message), choices, 2, &choice, &remember);
  dialog.ShowModal();
  *answer = choice;
  return remember != 0;
}

int ruvoGUIDicomSettings::GetAcquisitionNumberStrategy()
{
  if (m_AcquisitionNumberStrategy != 2) {
    return m_AcquisitionNumberStrategy;
  }
  int answer = 0;
  if (Ask("Different Acquisition Number in one Series",
          "There are two series with the same Id but different acquisition numbers.\nWhat would "
          "you like to do?",
          "Merge into a single series",
          "Split into different series",
          &answer)) {
    // Replacing the 2 in the field stops the question for later calls, and storing it does so for
    // later runs. Without the tick the field stays 2 and the next call asks again.
    m_AcquisitionNumberStrategy = answer;
    StoreInt("AcquisitionNumberStrategy", answer);
  }
  return answer;
}

int ruvoGUIDicomSettings::GetDCMImagePositionPatientChoice()
{
  if (m_DCM_ImagePositionPatientchoice != 2) {
    return m_DCM_ImagePositionPatientchoice;
  }
  // The two options are passed in the order of the panel's first two choices, so the dialog's
  // index can be stored unchanged: "Apply Default Position" gives 1, as "Set Default position"
  // does.
  int answer = 0;
  if (Ask("Dicom Image without Patient Potition",
          "There is an image without Patient Position.\nWhat do you want to do?",
          "Skip Image",
          "Apply Default Position",
          &answer)) {
    m_DCM_ImagePositionPatientchoice = answer;
    StoreInt("DCM_ImagePositionPatientchoice", answer);
  }
  return answer;
}
