/*
 * Tests the panel's own duties: issuing widget ids, translating events, enabling, fitting its
 * size, and moving between parents. A widget's event enters the panel through its event table or
 * binding, is looked up by widget id and goes to the listener with the owner's id and the panel as
 * sender. Ids come from one counter for the whole process, so ordinary tests work relative to its
 * current value. The two tests that need exact numbers, or use up every id, run in a child process
 * and report through its exit code.
 */
#include "ruvoGUI.h"

#include "ruvoEvent.h"
#include "ruvoGetFrame.h"
#include "ruvoIds.h"
#include "ruvoTestDialogRecorder.h"
#include "ruvoTestEventRecorder.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {
// Owner ids share their numbers with widget ids: ID_SECOND equals MINID + 1, which is also the
// first widget id issued. Translation must therefore happen exactly once per event.
enum
{
  ID_FIRST = MINID,
  ID_SECOND,
  ID_THIRD,
};

// Failures inside a child process are printed and counted.
struct ChildChecks
{
  int Failures = 0;
  // A gtest expectation failing in the child would not be recorded in the parent, so failures are
  // counted here and turned into the exit code.
  void operator()(bool ok, const char* what)
  {
    if (!ok) {
      std::fprintf(stderr, "failed: %s\n", what);
      ++Failures;
    }
  }
  [[noreturn]] void Exit() const
  {
    // _exit ends the process without flushing streams or running destructors, so the messages are
    // pushed out first and no GUI shutdown takes place.
    std::fflush(stderr);
    _exit(Failures == 0 ? 0 : 1);
  }
};

class PanelTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ruvoTestStartWidgets());
    m_Log = std::make_unique<ruvoTestLog>();
    m_Panel = new ruvoGUI(&m_Listener);
  }
  void TearDown() override
  {
    if (m_Panel != nullptr) { // null when the display could not be opened
      m_Panel->Destroy();
    }
    ruvoTestYield();
  }

  void Send(int id, int arg = 0)
  {
    // The sender is set to the recorder's address on purpose: seeing the panel as sender
    // afterwards proves that the panel replaced it.
    ruvoEvent e(static_cast<void*>(&m_Listener), id, arg);
    m_Panel->OnEvent(&e);
  }

  // Keeps log lines out of message boxes; made once the GUI runs.
  std::unique_ptr<ruvoTestLog> m_Log;
  ruvoTestEventRecorder m_Listener;
  ruvoGUI* m_Panel = nullptr;
};
} // namespace

// These two run in a fresh process of their own, where no widget id has been
// handed out yet.
TEST(ruvoGUIFreshProcess, FirstWidgetOfAProcessGetsId13234)
{
  // This style starts the test program again for the child instead of only forking it, so the id
  // counter does not inherit what earlier tests used.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // MINID is 13233 and is never issued, so the label gets 13234 and the entry 13235. The table key
  // is the id minus MINID, hence key 1 for the label.
  EXPECT_EXIT(
    {
      ChildChecks check;
      check(ruvoTestStartGUI(), "GUI started");
      check(ruvoGUI::GetLastWidgetId() == MINID, "no id issued before the first row");
      ruvoTestEventRecorder listener;
      ruvoGUI* panel = new ruvoGUI(&listener);
      int value = 0;
      panel->Integer(ID_THIRD, "Value", &value, 0, 10);
      wxWindow* label = panel->FindWindow(13234);
      wxWindow* entry = panel->FindWindow(13235);
      check(label && label->GetName() == "staticText", "label takes 13234");
      check(entry && entry->GetName() == "text", "entry takes 13235");
      check(panel->GetOwnerId(MINID + 1) == ID_THIRD, "table key 1 holds the owner");
      check(panel->GetOwnerId(MINID) == 0, "MINID itself is never issued");
      check.Exit();
    },
    testing::ExitedWithCode(0),
    "");
}

TEST(ruvoGUIFreshProcess, WidgetIdsOfDestroyedPanelsAreUsedAgainAndRunningOutIsShown)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // One panel takes all 4095 ids from 13234 to 17328, after which GetWidgetId returns -1. Rows
  // built then still create their widgets, only without a usable id. Deleting the full panel frees
  // its ids, and a new labelled row gets MINID + 1 and MINID + 2 again. The error box appears once
  // per shortage, so using up the ids a second time brings the count to 2.
  EXPECT_EXIT(
    {
      ChildChecks check;
      check(ruvoTestStartGUI(), "GUI started");
      ruvoTestLog log; // before anything is logged: no message box
      ruvoTestDialogRecorder boxes;
      ruvoTestEventRecorder listener;
      ruvoGUI* full = new ruvoGUI(&listener);
      int last = 0;
      for (int id = full->GetWidgetId(ID_FIRST); id != -1; id = full->GetWidgetId(ID_FIRST)) {
        // Kept separately because the loop ends with id at -1.
        last = id;
      }
      check(last == MAXID - 1, "the last fresh widget id is 17328");
      check(ruvoGUI::GetLastWidgetId() == MAXID - 1, "the counter stops below MAXID");
      check(boxes.Dialogs.size() == 1 &&
              boxes.Dialogs[0].Message.find("No widget id left") != std::string::npos,
            "running out is shown in the error box");
      check(log.Contains("Error in: Source\\Widgets\\ruvoGUI"), "and logged");

      // Rows that hand back a widget still build it; the box is not shown
      // again while no id is free.
      ruvoGUI* starved = new ruvoGUI(&listener);
      int value = 0;
      const wxString choices[] = { "a" };
      ruvoGUI* content = new ruvoGUI(&listener);
      check(starved->Combo(ID_SECOND, "Pick", &value, 1, choices) != nullptr, "combo");
      wxListBox* list = starved->ListBox(ID_SECOND, "");
      check(list != nullptr && list->GetId() < 0, "list box without a widget id");
      check(starved->CheckList(ID_SECOND, "Labels") != nullptr, "check list");
      check(starved->RollOut(ID_SECOND, "Section", content) != nullptr, "roll-out");
      const size_t before = starved->GetChildren().size();
      starved->Integer(ID_SECOND, "Value", &value, 0, 1);
      check(starved->GetChildren().size() == before + 2, "a plain row adds its label and entry");
      check(boxes.Dialogs.size() == 1, "one box until ids are free again");

      // The last ids still translate.
      ruvoEvent e(nullptr, MAXID - 1, 0);
      full->OnEvent(&e);
      check(listener.Events.size() == 1 && listener.Events[0].Id == ID_FIRST,
            "17328 translates to its owner");

      // A destroyed panel gives its ids back; they work for their new owner.
      delete full;
      ruvoTestEventRecorder other;
      ruvoGUI* next = new ruvoGUI(&other);
      next->Integer(ID_THIRD, "Value", &value, 0, 10);
      const int entry = ruvoGUI::GetLastWidgetId();
      check(entry == MINID + 2, "the longest free ids come first");
      check(next->FindWindow(entry) != nullptr, "the entry takes the id again");
      ruvoEvent typed(nullptr, entry, 0);
      next->OnEvent(&typed);
      check(other.Events.size() == 1 && other.Events[0].Id == ID_THIRD,
            "the id translates to the new owner");
      while (next->GetWidgetId(ID_FIRST) != -1) {
      }
      check(boxes.Dialogs.size() == 2, "running out again is shown again");
      check.Exit();
    },
    testing::ExitedWithCode(0),
    "");
}

TEST_F(PanelTest, PanelsShareOneGrowingIdCounter)
{
  int a = 0;
  m_Panel->Integer(ID_FIRST, "A", &a, 0, 1);
  const int lastOfFirst = ruvoGUI::GetLastWidgetId();
  EXPECT_EQ(m_Panel->GetOwnerId(lastOfFirst), ID_FIRST);
  // A labelled row takes two ids in sequence, label then entry, and both lead back to the same
  // owner id.
  EXPECT_EQ(m_Panel->GetOwnerId(lastOfFirst - 1), ID_FIRST);

  ruvoTestEventRecorder otherListener;
  ruvoGUI* other = new ruvoGUI(&otherListener);
  other->Integer(ID_FIRST, "", &a, 0, 1);
  // An empty label is left out, so this row takes a single id, following directly on the other
  // panel's last one.
  EXPECT_EQ(ruvoGUI::GetLastWidgetId(), lastOfFirst + 1);
  EXPECT_NE(other->FindWindow(lastOfFirst + 1), nullptr);
  // Each panel knows only its own widgets.
  EXPECT_EQ(other->GetOwnerId(lastOfFirst), 0);
  // An id that this panel did not issue gives 0, even though another panel has a widget with it.
  EXPECT_EQ(m_Panel->GetOwnerId(lastOfFirst + 1), 0);
  other->Destroy();
}

TEST_F(PanelTest, OnEventTranslatesWidgetIdsAndPassesTheRest)
{
  // Issues and records an id without creating a window, which is enough for translation.
  const int widget = m_Panel->GetWidgetId(ID_SECOND);
  struct Case
  {
    int sent;
    int received;
  };
  // Ids from MINID up to MAXID - 1 are looked up and become 0 when this panel has no owner for
  // them; ids outside that range pass unchanged.
  const Case cases[] = {
    { widget, ID_SECOND },
    { MINID, 0 },        // key 0: no row records it
    { widget + 1, 0 },   // in range, never issued by this panel
    { MINID + 4095, 0 }, // last translated id
    { 4, 4 },            // Ok
    { 16, 16 },          // Cancel
    { GUI_MOUSE_WHEEL, GUI_MOUSE_WHEEL },
    { MINID - 1, MINID - 1 },
    { MAXID, MAXID },
    { MAXID + 1, MAXID + 1 },
  };
  for (const Case& c : cases) {
    m_Listener.Events.clear();
    Send(c.sent, 5);
    ASSERT_EQ(m_Listener.Events.size(), 1u) << c.sent;
    EXPECT_EQ(m_Listener.Events[0].Id, c.received) << c.sent;
    EXPECT_EQ(m_Listener.Events[0].Sender, static_cast<void*>(m_Panel)) << c.sent;
    EXPECT_EQ(m_Listener.Events[0].Arg, 5) << c.sent;
  }

  // Bare records are ignored; without a listener events are dropped.
  m_Listener.Events.clear();
  // The plain base class is not a full event, so the panel neither forwards it nor rewrites its
  // id.
  ruvoEventBase bare(nullptr, widget);
  m_Panel->OnEvent(&bare);
  EXPECT_TRUE(m_Listener.Events.empty());
  EXPECT_EQ(bare.GetId(), widget);
  m_Panel->SetListener(nullptr);
  Send(widget);
  EXPECT_TRUE(m_Listener.Events.empty());
}

TEST_F(PanelTest, EventTableForwardsListRadioAndWheelAndSwallowsSliders)
{
  wxListBox* list = m_Panel->ListBox(ID_FIRST, "", 60);
  list->Append("a");
  list->Append("b");
  list->Append("c");
  list->SetSelection(2);
  // SetSelection sends no event, so this command is what makes the binding record index 2.
  ruvoTestSendCommand(list, wxEVT_LISTBOX, 2);
  // The list's binding took the selection: an update restores it.
  list->SetSelection(0);
  m_Panel->Update();
  EXPECT_EQ(list->GetSelection(), 2);

  // A plain radio button, not made by a row: having an id from this panel is enough for its events
  // to be translated.
  wxRadioButton* radio = new wxRadioButton(m_Panel, m_Panel->GetWidgetId(ID_SECOND), "r");
  ruvoTestSendCommand(radio, wxEVT_RADIOBUTTON, 1);

  const int checkListId = m_Panel->GetWidgetId(ID_THIRD);
  // No check list exists here; the event is given straight to the panel, which finds the owner
  // from the id alone.
  wxCommandEvent toggled(wxEVT_CHECKLISTBOX, checkListId);
  toggled.SetInt(3);
  m_Panel->GetEventHandler()->ProcessEvent(toggled);

  wxCommandEvent slid(wxEVT_SLIDER, m_Panel->GetWidgetId(ID_THIRD));
  // The panel reports the event as handled but forwards nothing, which is why four events and not
  // five are expected below.
  EXPECT_TRUE(m_Panel->GetEventHandler()->ProcessEvent(slid));

  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.m_wheelRotation = -120;
  wheel.SetEventObject(m_Panel);
  m_Panel->GetEventHandler()->ProcessEvent(wheel);

  ASSERT_EQ(m_Listener.Events.size(), 4u);
  EXPECT_EQ(m_Listener.Events[0].Id, ID_FIRST);
  EXPECT_EQ(m_Listener.Events[0].Arg, 2);
  EXPECT_EQ(m_Listener.Events[1].Id, ID_SECOND);
  // The command was sent with 1, but the panel does not pass a radio button's value on; the list
  // and the check list do hand over theirs.
  EXPECT_EQ(m_Listener.Events[1].Arg, 0);
  EXPECT_EQ(m_Listener.Events[2].Id, ID_THIRD);
  EXPECT_EQ(m_Listener.Events[2].Arg, 3);
  // The wheel id lies outside the translated range, so it arrives as it is, with the rotation as
  // argument.
  EXPECT_EQ(m_Listener.Events[3].Id, GUI_MOUSE_WHEEL);
  EXPECT_EQ(m_Listener.Events[3].Arg, -120);
  for (const ruvoTestRecordedEvent& e : m_Listener.Events) {
    EXPECT_EQ(e.Sender, static_cast<void*>(m_Panel));
  }
}

TEST_F(PanelTest, EnableReachesEveryWidgetOfTheOwnerAndOnlyThose)
{
  int a = 0, b = 0, c = 0;
  m_Panel->Integer(ID_FIRST, "A", &a, 0, 9);
  const int labelA = ruvoGUI::GetLastWidgetId() - 1;
  // A second row under the same owner id, so that Enable has to reach more than one entry.
  m_Panel->Integer(ID_FIRST, "", &b, 0, 9);
  const int secondEntry = ruvoGUI::GetLastWidgetId();
  m_Panel->Integer(ID_SECOND, "B", &c, 0, 9, "", true); // label kept enabled
  const int entryB = ruvoGUI::GetLastWidgetId();
  // A label that is to stay enabled gets no widget id, so it can only be reached as the window
  // created just before its entry.
  wxWindow* labelB = m_Panel->FindWindow(entryB)->GetPrevSibling();
  m_Panel->OkCancel();

  m_Panel->Enable(ID_FIRST, false);
  for (int id : { labelA, labelA + 1, secondEntry }) {
    EXPECT_FALSE(m_Panel->FindWindow(id)->IsEnabled()) << id;
  }
  EXPECT_TRUE(m_Panel->FindWindow(entryB)->IsEnabled());

  m_Panel->Enable(ID_SECOND, false);
  EXPECT_FALSE(m_Panel->FindWindow(entryB)->IsEnabled());
  ASSERT_NE(labelB, nullptr);
  EXPECT_LT(labelB->GetId(), 0); // no widget id
  EXPECT_TRUE(labelB->IsEnabled());

  // Ok has no entry in the owner table; its fixed id is used directly as the window id, and Cancel
  // is left alone.
  m_Panel->Enable(4, false);
  EXPECT_FALSE(m_Panel->FindWindow(4)->IsEnabled());
  EXPECT_TRUE(m_Panel->FindWindow(16)->IsEnabled());
  m_Panel->Enable(ID_FIRST, true);
  EXPECT_TRUE(m_Panel->FindWindow(labelA)->IsEnabled());
}

TEST_F(PanelTest, FitGuiGivesTheFixedWidthAndTheRowsHeight)
{
  int v = 0;
  for (int i = 0; i < 5; ++i) {
    m_Panel->Integer(ID_FIRST, "v", &v, 0, 9); // 18 + 2 x 1
  }
  m_Panel->Divider(1);                            // 1 + 2 x 2
  m_Panel->Divider(0);                            // 2 + 2 x 1
  m_Panel->Button(ID_SECOND, "go");               // 20 + 2 x 1
  m_Panel->Button(ID_SECOND, "go", "with label"); // 20 + 2 x 1
  // Starts too wide and too low, so FitGui has to correct both dimensions.
  m_Panel->SetSize(500, 10);
  m_Panel->FitGui();
  // 100 + 5 + 4 + 22 + 22 = 153. The two button rows are equally high, with or without a label.
  const int height = 5 * 20 + 5 + 4 + 22 + 22;
  EXPECT_EQ(m_Panel->GetSize(), wxSize(GUI_PANEL_WIDTH, height));
  EXPECT_EQ(m_Panel->GetMinSize(), wxSize(GUI_PANEL_WIDTH, height));
}

TEST_F(PanelTest, PanelsWaitHiddenOnTheParkingWindowUntilShown)
{
  // With no application frame set, a new panel has to wait on the parking window.
  ASSERT_EQ(ruvoGetFrame(), nullptr);
  wxWindow* parking = ruvoGUI::GetParkingWindow();
  ASSERT_NE(parking, nullptr);
  EXPECT_EQ(m_Panel->GetParent(), parking);
  EXPECT_FALSE(m_Panel->IsShown());
  EXPECT_FALSE(parking->IsShown());
  EXPECT_EQ(m_Panel->GetName(), "panel");

  int value = 4;
  m_Panel->Integer(ID_FIRST, "", &value, 0, 9);
  wxTextCtrl* entry = dynamic_cast<wxTextCtrl*>(m_Panel->FindWindow(ruvoGUI::GetLastWidgetId()));
  ASSERT_NE(entry, nullptr);
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "host");
  // Besides changing the parent, this shows the panel, updates it and fits its width: the entry
  // reads 4 although the test never calls Update.
  m_Panel->ReparentTo(frame);
  EXPECT_EQ(m_Panel->GetParent(), frame);
  EXPECT_TRUE(m_Panel->IsShown());
  EXPECT_EQ(entry->GetValue(), "4");
  EXPECT_EQ(m_Panel->GetSize().GetWidth(), GUI_PANEL_WIDTH);

  // Null sends the panel back to the parking window. This has to come before the frame is
  // destroyed, because a window deletes its children and TearDown still needs the panel.
  m_Panel->ReparentTo(nullptr);
  EXPECT_EQ(m_Panel->GetParent(), parking);
  frame->Destroy();
}

TEST_F(PanelTest, AddGuiNestsAnUpdatedPanelThatKeepsItsOwnListener)
{
  ruvoTestEventRecorder innerListener;
  ruvoGUI* inner = new ruvoGUI(&innerListener);
  int value = 3;
  inner->Integer(ID_FIRST, "inner", &value, 0, 9);
  wxTextCtrl* entry = dynamic_cast<wxTextCtrl*>(inner->FindWindow(ruvoGUI::GetLastWidgetId()));
  ASSERT_NE(entry, nullptr);

  m_Panel->Label("outer");
  // Shows and updates the nested panel as well, so its entry holds 3 without a separate Update.
  m_Panel->AddGui(inner);
  EXPECT_EQ(inner->GetParent(), m_Panel);
  EXPECT_TRUE(inner->IsShown());
  EXPECT_EQ(entry->GetValue(), "3");
  EXPECT_NE(m_Panel->GetSizer()->GetItem(inner), nullptr);

  // ChangeValue raises no event; the Return key below commits the 8 to the variable and reports
  // it.
  entry->ChangeValue("8");
  wxKeyEvent enter(wxEVT_CHAR);
  enter.m_keyCode = WXK_RETURN;
  enter.SetEventObject(entry);
  entry->GetEventHandler()->ProcessEvent(enter);
  EXPECT_EQ(value, 8);
  EXPECT_EQ(innerListener.Ids(), std::vector<int>{ ID_FIRST });
  // Nesting changes the parent window but not the listener, so the outer panel's owner hears
  // nothing.
  EXPECT_TRUE(m_Listener.Events.empty());
}

TEST_F(PanelTest, DisableRecursiveGreysEveryDescendant)
{
  int v = 0;
  m_Panel->Integer(ID_FIRST, "v", &v, 0, 9);
  ruvoGUI* inner = new ruvoGUI(nullptr);
  inner->Bool(ID_SECOND, "flag", &v, true);
  m_Panel->AddGui(inner);
  m_Panel->DisableRecursive();
  EXPECT_FALSE(m_Panel->IsThisEnabled());
  // IsEnabled would be false for any child of a disabled panel. IsThisEnabled reads each window's
  // own flag and so proves that the call visited the nested panel, its row and the outer label.
  for (wxWindow* w : { static_cast<wxWindow*>(inner),
                       inner->GetChildren().front(),
                       m_Panel->GetChildren().front() }) {
    EXPECT_FALSE(w->IsThisEnabled()) << w->GetName();
  }
}
