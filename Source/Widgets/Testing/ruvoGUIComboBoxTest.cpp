/*
 * Checks that a combo box tells its listener about a user's choice only when it differs from the
 * last known selection. The control remembers that selection itself, both when code sets it and
 * when a command arrives, with or without a listener. Each command also travels on to the parent
 * frame, where the fixture counts it.
 */
#include "ruvoGUIComboBox.h"

#include "ruvoTestEventRecorder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

namespace {
class ComboBoxTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ruvoTestStartWidgets());
    Frame = new wxFrame(nullptr, wxID_ANY, "combo");
    Frame->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { ++ParentEvents; });
    wxArrayString choices;
    choices.Add("0.1");
    choices.Add("1");
    choices.Add("10");
    Combo = new ruvoGUIComboBox(
      Frame, MINID + 7, choices, wxDefaultPosition, wxDefaultSize, wxCB_READONLY);
    Combo->SetListener(&Listener);
  }
  void TearDown() override
  {
    if (Frame != nullptr) { // null when the display could not be opened
      Frame->Destroy();
    }
    ruvoTestYield();
  }

  // What the user's choice of entry `n` sends.
  void UserChooses(int n)
  {
    // The qualified call skips the control's own SetSelection, which would record n as the last
    // selection and make the command below look like no change.
    Combo->wxComboBox::SetSelection(n);
    ruvoTestSendCommand(Combo, wxEVT_COMBOBOX, n);
  }

  wxFrame* Frame = nullptr;
  ruvoGUIComboBox* Combo = nullptr;
  ruvoTestEventRecorder Listener;
  int ParentEvents = 0;
};
} // namespace

TEST_F(ComboBoxTest, StartsWithoutSelectionOrText)
{
  EXPECT_EQ(Combo->GetLastSelection(), -1);
  EXPECT_EQ(Combo->GetValue(), "");
  EXPECT_EQ(Combo->GetName(), "comboBox");
  EXPECT_EQ(Combo->GetCount(), 3u);
}

TEST_F(ComboBoxTest, OnlyUserChangesOfTheSelectionAreReported)
{
  Combo->SetSelection(1); // from code: never reported
  EXPECT_EQ(Combo->GetLastSelection(), 1);
  EXPECT_TRUE(Listener.Events.empty());

  // Not reported to the listener, but still one of the three commands the frame counts by the end.
  UserChooses(1); // the entry already selected
  EXPECT_TRUE(Listener.Events.empty());

  UserChooses(2);
  ASSERT_EQ(Listener.Events.size(), 1u);
  EXPECT_EQ(Listener.Events[0].Id, MINID + 7);
  EXPECT_EQ(Listener.Events[0].Arg, 2);
  EXPECT_EQ(Listener.Events[0].Sender, static_cast<void*>(Combo));
  EXPECT_EQ(Combo->GetLastSelection(), 2);

  UserChooses(0);
  EXPECT_EQ(Listener.Ids().size(), 2u);
  EXPECT_EQ(Listener.Events[1].Arg, 0);
  // The notification still reaches the parent windows.
  EXPECT_EQ(ParentEvents, 3);
}

TEST_F(ComboBoxTest, WithoutListenerTheSelectionIsStillTracked)
{
  Combo->SetListener(nullptr);
  UserChooses(2);
  EXPECT_EQ(Combo->GetLastSelection(), 2);
  Combo->SetListener(&Listener);
  // Entry 2 was recorded while no listener was set, so choosing it again is no change and stays
  // unreported.
  UserChooses(2);
  EXPECT_TRUE(Listener.Events.empty());
}
