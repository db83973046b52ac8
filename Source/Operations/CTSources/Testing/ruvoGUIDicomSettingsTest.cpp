// The DICOM importer's settings in the settings store: defaults written on
// a first run, values read back, and the two questions answered without a
// dialog where none may be shown.

#include "ruvoGUIDicomSettings.h"

#include "ruvoDicomTestSupport.h"
#include "ruvoGUI.h"
#include "ruvoGUIDialogAskAndRemember.h"
#include "ruvoSettingsStore.h"
#include "ruvoTestGUI.h"
#include "ruvoTextMode.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/confbase.h>
#include <wx/toplevel.h>

#include <cstdlib>
#include <string>

namespace {

// Checks what the importer's settings object writes to the settings store and reads back, under a
// HOME that belongs to the test alone. The fixture points HOME at a temporary folder and resets
// the store around each test, so no test sees values left by another. Tests read keys straight
// from the store through Stored and compare them with what the settings object returns. Where a
// question is really shown, its answer has to be queued before the getter is called, because the
// getter waits in the dialog.
class DicomSettings : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_FALSE(m_Home.Path().empty());
    const char* old = std::getenv("HOME");
    // Copied at once, because the setenv below may invalidate the buffer that getenv returned; a
    // null pointer cannot initialise a std::string.
    m_OldHome = old ? old : "";
    ::setenv("HOME", m_Home.Path().c_str(), 1);
    // Reset after HOME has changed, so that the next use of the store opens it under the temporary
    // folder.
    ruvoSettingsStoreReset();
  }
  void TearDown() override
  {
    // Done while HOME still names the temporary folder, before the old value comes back.
    ruvoSettingsStoreReset();
    ::setenv("HOME", m_OldHome.c_str(), 1);
  }

  // Asks the store itself, not a settings object, so a test can tell a persisted value from one
  // held only in a field.
  static bool Stored(const char* key, long* value)
  {
    return ruvoSettingsStore().Read(wxString("/Importer Dicom/") + key, value);
  }

  // A fixture member outlives TearDown, so the folder is still there when the store is reset.
  ruvoDicomTest::TempFolder m_Home;
  std::string m_OldHome;
};

struct Default
{
  const char* Key;
  long Value;
};
// The two entries of 2 are the values on which the getters ask a question; see the tests below.
const Default kDefaults[] = {
  { "NameCompositorDescription", 1 },
  { "NameCompositorPatientName", 1 },
  { "NameCompositorBirthdate", 0 },
  { "NameCompositorNumSlices", 1 },
  { "VMEType", 0 },
  { "StepOfBuild", 0 },
  { "AutoVMEType", 0 },
  { "AutoResample", 0 },
  { "SkipCrop", 0 },
  { "DCM_ImagePositionPatientchoice", 2 },
  { "AcquisitionNumberStrategy", 2 },
};

TEST_F(DicomSettings, FirstRunWritesEveryDefaultAndLaterRunsReadTheStore)
{
  {
    // The inner scope destroys this object before the store is examined; no setter or StoreInt is
    // called, so the keys checked below are written by default.
    ruvoGUIDicomSettings settings(nullptr, "DICOM");
    EXPECT_STREQ("UNEDFINED_m_LastDicomDir", settings.GetLastDicomDir().GetCStr());
  }
  for (const Default& d : kDefaults) {
    SCOPED_TRACE(d.Key);
    // No default is -1, so a read that left the variable alone could not pass.
    long value = -1;
    ASSERT_TRUE(Stored(d.Key, &value));
    EXPECT_EQ(d.Value, value);
  }
  wxString folder;
  ASSERT_TRUE(ruvoSettingsStore().Read("/Importer Dicom/LastDicomDir", &folder));
  EXPECT_EQ("UNEDFINED_m_LastDicomDir", folder);

  {
    ruvoGUIDicomSettings settings(nullptr, "DICOM");
    // As the console run does: fields set, then written by key.
    settings.m_AcquisitionNumberStrategy = 0;
    settings.StoreInt("AcquisitionNumberStrategy", 0);
    settings.m_DCM_ImagePositionPatientchoice = 0;
    settings.StoreInt("DCM_ImagePositionPatientchoice", 0);
    // Only the key is written here, not the field, so the 1 found in m_AutoResample further down
    // must have come from the store.
    settings.StoreInt("AutoResample", 1);
    // The letter outside ASCII checks that the folder name keeps its encoding on the way to disk
    // and back.
    settings.SetLastDicomDir("/data/ct/ä");
  }
  // The store survives a reopen from disk.
  ruvoSettingsStoreReset();
  ruvoGUIDicomSettings again(nullptr, "DICOM");
  EXPECT_EQ(0, again.m_AcquisitionNumberStrategy);
  EXPECT_EQ(0, again.m_DCM_ImagePositionPatientchoice);
  EXPECT_EQ(1, again.m_AutoResample);
  // Never changed above, so it still has its default.
  EXPECT_EQ(0, again.m_VMEType);
  EXPECT_STREQ("/data/ct/ä", again.GetLastDicomDir().GetCStr());
}

TEST_F(DicomSettings, QuestionsWithoutDialogsTakeTheFirstAnswerAndRememberNothing)
{
  ruvoGUIDicomSettings settings(nullptr, "DICOM");
  ruvoSetTextMode(true);
  ASSERT_FALSE(ruvoCanShowDialogs());
  // 2 asks: without a dialog the preselected first answer stands.
  EXPECT_EQ(0, settings.GetAcquisitionNumberStrategy());
  EXPECT_EQ(0, settings.GetDCMImagePositionPatientChoice());
  long value = -1;
  ASSERT_TRUE(Stored("AcquisitionNumberStrategy", &value));
  // The getter answered 0, yet the stored 2 stays: an answer nobody gave is not remembered.
  EXPECT_EQ(2, value);
  ASSERT_TRUE(Stored("DCM_ImagePositionPatientchoice", &value));
  EXPECT_EQ(2, value);
  // Any other stored value is returned as it is.
  for (int stored : { 0, 1, 7 }) {
    // Set on the field alone; 7 shows that the getter passes a value on without limiting it to the
    // answers 0 and 1.
    settings.m_AcquisitionNumberStrategy = stored;
    settings.m_DCM_ImagePositionPatientchoice = stored;
    EXPECT_EQ(stored, settings.GetAcquisitionNumberStrategy());
    EXPECT_EQ(stored, settings.GetDCMImagePositionPatientChoice());
  }
  ruvoSetTextMode(false);
}

// Looks at direct children only, not deeper, and returns the first of type T, or null if there is
// none.
template<class T>
T* FindChild(wxWindow* parent)
{
  for (wxWindow* child : parent->GetChildren()) {
    if (T* found = dynamic_cast<T*>(child)) {
      return found;
    }
  }
  return nullptr;
}

// Answers the open question: the entry `choice`, the remember box ticked
// or not, then Ok.
void AnswerFromEventLoop(int choice, bool remember, wxString* title)
{
  // Runs later, inside the dialog's own event loop. The captures are copies, but title is a copied
  // pointer, so the caller's string must live until the question is answered.
  ruvoTestCallFromEventLoop([=] {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<ruvoGUIDialogAskAndRemember*>(window);
      if (!dialog || !dialog->GetGui()) {
        continue;
      }
      *title = dialog->GetTitle();
      wxComboBox* combo = FindChild<wxComboBox>(dialog->GetGui());
      wxCheckBox* box = FindChild<wxCheckBox>(dialog->GetGui());
      // SetSelection and SetValue change a control without sending an event, so the dialog's
      // handlers are told by hand.
      auto send = [](wxWindow* w, wxEventType type, int value) {
        wxCommandEvent e(type, w->GetId());
        e.SetEventObject(w);
        e.SetInt(value);
        w->GetEventHandler()->ProcessEvent(e);
      };
      if (combo) {
        combo->SetSelection(choice);
        send(combo, wxEVT_COMBOBOX, choice);
      }
      if (box) {
        box->SetValue(remember);
        send(box, wxEVT_CHECKBOX, remember ? 1 : 0);
      }
      // Ok goes last, since it closes the dialog and the choice and the box must be set by then.
      send(dialog->GetOkButton(), wxEVT_BUTTON, 0);
      // One call answers one dialog; leaving here also avoids walking the window list after a
      // window has closed.
      return;
    }
  });
}

// The toolkit starts before the private HOME is set, so what it keeps
// under HOME at exit never lands in the removed folder.
class DicomSettingsGui : public DicomSettings
{
protected:
  static void SetUpTestSuite() { ruvoTestStartGUI(); }
};

TEST_F(DicomSettingsGui, AnAnswerIsStoredOnlyWhenItIsToBeRemembered)
{
  ASSERT_TRUE(ruvoTestStartGUI());
  ruvoSetTextMode(false);
  ruvoGUIDicomSettings settings(nullptr, "DICOM");
  wxString title;
  long value = -1;

  AnswerFromEventLoop(1, false, &title);
  EXPECT_EQ(1, settings.GetAcquisitionNumberStrategy());
  EXPECT_EQ("Different Acquisition Number in one Series", title);
  ASSERT_TRUE(Stored("AcquisitionNumberStrategy", &value));
  // The answer 1 was returned but the box was not ticked, so the store keeps 2 and the next call
  // asks again.
  EXPECT_EQ(2, value);

  AnswerFromEventLoop(1, true, &title);
  EXPECT_EQ(1, settings.GetAcquisitionNumberStrategy());
  ASSERT_TRUE(Stored("AcquisitionNumberStrategy", &value));
  EXPECT_EQ(1, value);
  // Remembered: no question any more.
  title.clear();
  // No answer is queued here: a dialog would wait with nothing to close it, so the call returning
  // 1 shows that none opened.
  EXPECT_EQ(1, settings.GetAcquisitionNumberStrategy());

  AnswerFromEventLoop(1, true, &title);
  EXPECT_EQ(1, settings.GetDCMImagePositionPatientChoice());
  EXPECT_EQ("Dicom Image without Patient Potition", title);
  ASSERT_TRUE(Stored("DCM_ImagePositionPatientchoice", &value));
  EXPECT_EQ(1, value);
  ruvoTestYield();
}

} // namespace
