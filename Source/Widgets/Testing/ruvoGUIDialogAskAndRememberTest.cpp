/*
 * Checks a dialog that asks a question with a combo box for the answer and a check box for
 * remembering it. The dialog starts from two ints owned by the caller and writes the user's
 * answers back through their pointers. ShowModal blocks, so each simulated click is queued before
 * the call and runs inside the modal loop. With text mode on, or without a GUI, ShowModal returns
 * the OK code 5100 at once and the ints keep their values.
 */
#include "ruvoGUIDialogAskAndRemember.h"

#include "ruvoGUI.h"
#include "ruvoTextMode.h"

#include "ruvoTestEventRecorder.h"

#include <gtest/gtest.h>

#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

namespace {
// Returns the first direct child of type T, or null. It does not look into grandchildren, so the
// caller must pass the immediate parent.
template<class T>
T* FindChild(wxWindow* parent)
{
  for (wxWindow* child : parent->GetChildren()) {
    if (T* found = dynamic_cast<T*>(child))
      return found;
  }
  return nullptr;
}

class AskAndRememberTest : public testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(ruvoTestStartWidgets()); }
  void TearDown() override
  {
    // Text mode outlives the dialog, so it is switched off here even after a failed test;
    // otherwise later dialogs would not open.
    ruvoSetTextMode(false);
    ruvoTestYield();
  }

  std::unique_ptr<ruvoGUIDialogAskAndRemember> Make()
  {
    return std::unique_ptr<ruvoGUIDialogAskAndRemember>(new ruvoGUIDialogAskAndRemember(
      "Acquisition", "Several acquisitions found.\nWhich one?", Choices, 2, &Choice, &Remember));
  }

  const wxString Choices[2] = { "first", "second" };
  int Choice = 0;
  int Remember = 0;
};
} // namespace

TEST_F(AskAndRememberTest, ShowsTheQuestionWithTheCurrentAnswersAndOnlyOk)
{
  auto d = Make();
  ASSERT_NE(d->GetGui(), nullptr);
  EXPECT_EQ(d->GetGui()->GetParent(), d.get());
  EXPECT_EQ(d->GetTitle(), "Acquisition");
  EXPECT_NE(d->GetOkButton(), nullptr);
  EXPECT_EQ(d->GetCancelButton(), nullptr);
  EXPECT_EQ(d->GetCloseButton(), nullptr);

  wxComboBox* combo = FindChild<wxComboBox>(d->GetGui());
  wxCheckBox* box = FindChild<wxCheckBox>(d->GetGui());
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(combo->GetCount(), 2u);
  EXPECT_EQ(combo->GetSelection(), 0);
  EXPECT_EQ(box->GetLabel(), "Remember choice");
  EXPECT_FALSE(box->GetValue());

  bool noteFound = false;
  for (wxWindow* child : d->GetChildren()) {
    wxStaticText* t = dynamic_cast<wxStaticText*>(child);
    if (t && t->GetLabel() == " (You can change this options from Edit->Settings...)") {
      noteFound = true;
      EXPECT_EQ(t->GetSize().x, 500);
    }
  }
  EXPECT_TRUE(noteFound);

  ruvoGUIDialog* dialog = d.get();
  // The lambda captures by reference, which works because it runs during ShowModal below, while
  // these locals still exist.
  ruvoTestCallFromEventLoop([&] { ruvoTestSendCommand(dialog->GetOkButton(), wxEVT_BUTTON); });
  EXPECT_EQ(d->ShowModal(), 5100);
  EXPECT_EQ(Choice, 0);
  EXPECT_EQ(Remember, 0);
}

TEST_F(AskAndRememberTest, UserAnswersReachTheCallersVariables)
{
  Choice = 1;
  Remember = 1;
  auto d = Make();
  wxComboBox* combo = FindChild<wxComboBox>(d->GetGui());
  wxCheckBox* box = FindChild<wxCheckBox>(d->GetGui());
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(combo->GetSelection(), 1);
  EXPECT_TRUE(box->GetValue());

  ruvoGUIDialog* dialog = d.get();
  ruvoTestCallFromEventLoop([&] {
    // SetSelection and SetValue send no events, so each needs its command before the dialog can
    // store the answer: Choice and Remember both go from 1 to 0.
    combo->SetSelection(0);
    ruvoTestSendCommand(combo, wxEVT_COMBOBOX, 0);
    box->SetValue(false);
    ruvoTestSendCommand(box, wxEVT_CHECKBOX, 0);
    EXPECT_TRUE(dialog->IsModal()); // choosing does not close it
    ruvoTestSendCommand(dialog->GetOkButton(), wxEVT_BUTTON);
  });
  EXPECT_EQ(d->ShowModal(), 5100);
  EXPECT_EQ(Choice, 0);
  EXPECT_EQ(Remember, 0);
}

TEST_F(AskAndRememberTest, TextModeNeverShowsItAndKeepsTheAnswers)
{
  Choice = 1;
  Remember = 0;
  ruvoSetTextMode(true);
  auto d = Make();
  // No click is queued, so this call would hang if a modal loop were started.
  EXPECT_EQ(d->ShowModal(), 5100);
  EXPECT_FALSE(d->IsShown());
  EXPECT_EQ(Choice, 1);
  EXPECT_EQ(Remember, 0);
}

TEST_F(AskAndRememberTest, WithoutAGUINothingIsBuilt)
{
  Choice = 1;
  ruvoSetGUIStarted(false);
  {
    // The inner block destroys the dialog while the GUI still counts as not started, the same
    // state it was built in.
    auto d = Make();
    EXPECT_FALSE(d->HasWindow());
    EXPECT_EQ(d->GetGui(), nullptr);
    EXPECT_EQ(d->ShowModal(), 5100);
  }
  ruvoSetGUIStarted(true);
  EXPECT_EQ(Choice, 1);
}
