#ifndef ruvoGUIDicomSettings_h
#define ruvoGUIDicomSettings_h

#include "ruvoGUISettings.h"
#include "ruvoString.h"

// Choices that steer the DICOM folder importer, kept in the settings store
// under "Importer Dicom" (one key per field, of the field's name). The panel
// writes every change through at once; the two questions the scan may put
// (an image without patient position, two acquisitions in one series) are
// asked in a dialog that can remember the answer. The importer only refers
// to the object; whoever creates it deletes it.
class ruvoGUIDicomSettings : public ruvoGUISettings
{
public:
  ruvoGUIDicomSettings(ruvoObserver* listener, const ruvoString& label = "DICOM");
  ~ruvoGUIDicomSettings() override;

  // Panel ids (counted from MINID).
  enum DICOM_SETTINGS_WIDGET_ID
  {
    ID_STEP = 13235,
    ID_AUTO_VME_TYPE = 13237,
    ID_VME_TYPE = 13238,
    ID_AUTO_RESAMPLE = 13239,
    ID_DCM_POSITION_PATIENT_CHOICE = 13240,
    ID_SETTING_ACQUISITION_NUMBER = 13241,
    ID_SKIP_CROP = 13242
  };

  // Writes the field bound to a panel id to the store; other events go to
  // the listener. Then the panel is re-enabled and the store flushed.
  void OnEvent(ruvoEventBase* event) override;
  // The settings panel (nothing without a running GUI).
  void CreateGui() override;
  // Reads every key present in the store and writes the defaults of the
  // missing ones, then flushes.
  void InitializeSettings() override;

  // "AcquisitionNumberStrategy" unless it is 2 (ask): then the answer of
  // the dialog, 0 merge or 1 split, remembered when the box is ticked.
  int GetAcquisitionNumberStrategy();
  // "DCM_ImagePositionPatientchoice" unless it is 2 (ask): then 0 skip the
  // image or 1 use the position (0, 0, 0).
  int GetDCMImagePositionPatientChoice();

  // Remembers the folder last chosen, in the field and in the store.
  void SetLastDicomDir(const ruvoString& folder);
  const ruvoString& GetLastDicomDir() const { return m_LastDicomDir; }

  // Writes one integer setting under its key (as the console run does with
  // the two choices after setting their fields).
  void StoreInt(const char* key, int value);

  // Fields, each under the store key of its name without the prefix.
  int m_NameCompositorDescription = 1;
  int m_NameCompositorPatientName = 1;
  int m_NameCompositorBirthdate = 0;
  int m_NameCompositorNumSlices = 1;
  // Output type when fixed by the settings: 0 volume, 1 images.
  int m_VMEType = 0;
  // Slices skipped between two built slices in interactive builds.
  int m_StepOfBuild = 0;
  int m_AutoVMEType = 0;
  int m_AutoResample = 0;
  int m_SkipCrop = 0;
  ruvoString m_LastDicomDir;
  // Image without patient position: 0 skip, 1 default position, 2 ask.
  int m_DCM_ImagePositionPatientchoice = 2;
  // Same series id, other acquisition number: 0 merge, 1 split, 2 ask.
  int m_AcquisitionNumberStrategy = 2;

protected:
  // Enables the output-type and resample rows from the current choices.
  void EnableItems();
  // Puts a two-choice question; `answer` gets the index chosen and the
  // result says whether it is to be remembered.
  bool Ask(const char* title,
           const char* message,
           const char* first,
           const char* second,
           int* answer);
};

#endif
