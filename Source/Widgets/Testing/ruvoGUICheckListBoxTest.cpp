/*
 * Exercises a check list panel whose rows carry ids chosen by the caller, apart from their row
 * numbers. The fixture puts the control in a frame that stays hidden, attaches a recording
 * listener, and imitates the user by changing the native list and then sending the wx command by
 * hand. The tests compare the recorded events with the state read back from the control.
 * CheckItem, SetItemLabel and RemoveItem take an item id while IsItemChecked takes a row, so the
 * two kinds of number must not be mixed.
 */
#include "ruvoGUICheckListBox.h"

#include "ruvoTestEventRecorder.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <wx/checklst.h>
#include <wx/frame.h>

namespace {
class CheckListBoxTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // A failed assertion leaves SetUp at once and the test body is skipped, but TearDown still
    // runs, so the pointers must start as null.
    ASSERT_TRUE(ruvoTestStartWidgets());
    Frame = new wxFrame(nullptr, wxID_ANY, "check list");
    Frame->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent&) { ++ParentEvents; });
    Box = new ruvoGUICheckListBox(Frame, MINID + 40, wxDefaultPosition, wxSize(139, 100));
    Box->SetListener(&Listener);
  }
  void TearDown() override
  {
    if (Frame != nullptr) { // null when the display could not be opened
      Frame->Destroy();
    }
    ruvoTestYield();
  }

  // What a user's click on the box of row `index` sends.
  void UserToggles(int index)
  {
    wxCheckListBox* list = Box->GetCheckListBox();
    // Check() sends no event by itself. The state is flipped before the command goes out because
    // the control reports the new state when it handles the command.
    list->Check(index, !list->IsChecked(index));
    ruvoTestSendCommand(list, wxEVT_CHECKLISTBOX, index);
  }

  wxFrame* Frame = nullptr;
  ruvoGUICheckListBox* Box = nullptr;
  ruvoTestEventRecorder Listener;
  int ParentEvents = 0;
};
} // namespace

TEST_F(CheckListBoxTest, ListIsAChildWithFixedIdAndTheGivenSize)
{
  wxCheckListBox* list = Box->GetCheckListBox();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetParent(), Box);
  EXPECT_EQ(list->GetId(), 100);
  EXPECT_EQ(list->GetName(), "listBox");
  EXPECT_EQ(Box->GetName(), "panel");
  EXPECT_EQ(list->GetCount(), 0u);
}

TEST_F(CheckListBoxTest, UserToggleSendsNewStateAndItemIdAndSelectsTheRow)
{
  // The ids are out of order on purpose, so a row number cannot pass for an id: row 1 holds 9 and
  // row 3 holds 7.
  const int ids[] = { 3, 9, 5, 7, 11 };
  for (int id : ids) {
    Box->AddItem(id, wxString::Format("label %d", id), id == 9);
  }
  EXPECT_TRUE(Listener.Events.empty()); // adding tells nobody
  EXPECT_TRUE(Box->IsItemChecked(1));
  EXPECT_FALSE(Box->IsItemChecked(3));

  UserToggles(3); // the item with id 7
  ASSERT_EQ(Listener.Events.size(), 1u);
  // Events carry the id of the panel, not the fixed id 100 of the inner list.
  EXPECT_EQ(Listener.Events[0].Id, MINID + 40);
  EXPECT_EQ(Listener.Events[0].Sender, static_cast<void*>(Box));
  EXPECT_TRUE(Listener.Events[0].Bool);
  EXPECT_EQ(Listener.Events[0].Arg, 7);
  EXPECT_EQ(Box->GetCheckListBox()->GetSelection(), 3);
  EXPECT_EQ(ParentEvents, 0); // handled by the control

  UserToggles(3);
  ASSERT_EQ(Listener.Events.size(), 2u);
  EXPECT_FALSE(Listener.Events[1].Bool);

  // Changes from code tell nobody.
  Box->CheckItem(7, true);
  Box->SetItemLabel(7, "renamed");
  EXPECT_TRUE(Box->IsItemChecked(3));
  EXPECT_EQ(Box->GetItemLabel(7), "renamed");
  EXPECT_EQ(Listener.Events.size(), 2u);
}

TEST_F(CheckListBoxTest, UserSelectionSendsTheItemId)
{
  Box->AddItem(21, "a");
  Box->AddItem(22, "b");
  Box->GetCheckListBox()->SetSelection(1);
  ruvoTestSendCommand(Box->GetCheckListBox(), wxEVT_LISTBOX, 1);
  ASSERT_EQ(Listener.Events.size(), 1u);
  EXPECT_EQ(Listener.Events[0].Id, MINID + 40);
  EXPECT_EQ(Listener.Events[0].Arg, 22);
}

TEST_F(CheckListBoxTest, RemovingAnItemMovesTheLaterIdsDown)
{
  for (int id = 10; id < 15; ++id) {
    Box->AddItem(id, wxString::Format("%d", id));
  }
  // Removes row 2, leaving 10, 11, 13, 14, so 13 moves from row 3 to row 2 and a toggle there must
  // report 13.
  Box->RemoveItem(12);
  EXPECT_EQ(Box->GetNumberOfItems(), 4);
  EXPECT_EQ(Box->FindItemIndex(11), 1);
  EXPECT_EQ(Box->FindItemIndex(13), 2);
  EXPECT_EQ(Box->FindItemIndex(14), 3);
  EXPECT_EQ(Box->GetItemLabel(13), "13");

  UserToggles(2);
  ASSERT_EQ(Listener.Events.size(), 1u);
  EXPECT_EQ(Listener.Events[0].Arg, 13);
}

TEST_F(CheckListBoxTest, UnknownItemIdIsLoggedAndChangesNothing)
{
  Box->AddItem(1, "one", false);
  ruvoTestLog log;
  EXPECT_EQ(Box->FindItemIndex(99), -1);
  EXPECT_TRUE(log.Contains("ruvoGUICheckListBox: ItemNotFound: 99"));
  Box->CheckItem(99, true);
  Box->RemoveItem(99);
  Box->SetItemLabel(99, "x");
  EXPECT_EQ(Box->GetItemLabel(99), "");
  EXPECT_EQ(Box->GetNumberOfItems(), 1);
  EXPECT_FALSE(Box->IsItemChecked(0));
  EXPECT_EQ(Box->GetItemLabel(1), "one");
}

TEST_F(CheckListBoxTest, FullListRefusesTheNextItem)
{
  Box->GetCheckListBox()->Freeze();
  for (int i = 0; i < ruvoGUICheckListBox::MAX_ITEMS; ++i) {
    Box->AddItem(i, "x");
  }
  ruvoTestLog log;
  Box->AddItem(5000, "one too many");
  Box->GetCheckListBox()->Thaw();
  EXPECT_TRUE(log.Contains("ruvoGUICheckListBox:overflow"));
  EXPECT_EQ(Box->GetNumberOfItems(), ruvoGUICheckListBox::MAX_ITEMS);
  // Ids equal row numbers here, so the last row still holding its own id shows that the refused
  // item did not overwrite it.
  EXPECT_EQ(Box->GetItemId(ruvoGUICheckListBox::MAX_ITEMS - 1), ruvoGUICheckListBox::MAX_ITEMS - 1);
}
