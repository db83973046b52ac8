/*
 * Checks a control whose arrow buttons add a step to, or subtract it from, doubles that belong to
 * the caller. The control works through pointers, so the tests click an arrow and then read their
 * own variables. Arrow clicks and typed steps reach the listener under the control's id but with
 * the original child as sender; the argument is 1 or -1 for an arrow and 0 for the step. Layout 0
 * has top and bottom arrows, 1 has left and right, and 2 has all four.
 */
#include "ruvoGUICrossIncremental.h"

#include "ruvoGUIButton.h"
#include "ruvoGUIComboBox.h"
#include "ruvoString.h"

#include "ruvoTestEventRecorder.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textctrl.h>

namespace {
class CrossIncrementalTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ruvoTestStartWidgets());
    Frame = new wxFrame(nullptr, wxID_ANY, "cross");
  }
  void TearDown() override
  {
    if (Frame != nullptr) { // null when the display could not be opened
      Frame->Destroy();
    }
    ruvoTestYield();
  }

  // Builds a control owned by Frame. Either variable may be null, and null caption arrays give "+"
  // and "-". The control keeps the addresses and lives until TearDown, so no arrow may be clicked
  // once a test's local doubles are gone.
  ruvoGUICrossIncremental* Make(int layout,
                                double* topBottom,
                                double* leftRight,
                                bool combo = false,
                                int digits = 2,
                                ruvoString* tb = nullptr,
                                ruvoString* lr = nullptr)
  {
    ruvoGUICrossIncremental* c = new ruvoGUICrossIncremental(Frame,
                                                             MINID + 300,
                                                             "Orientation",
                                                             &Step,
                                                             topBottom,
                                                             leftRight,
                                                             true,
                                                             layout,
                                                             wxDefaultPosition,
                                                             wxDefaultSize,
                                                             -1e38,
                                                             1e38,
                                                             digits,
                                                             wxCLIP_CHILDREN | wxTAB_TRAVERSAL,
                                                             combo,
                                                             tb,
                                                             lr);
    c->SetListener(&Listener);
    return c;
  }

  static void Click(wxWindow* button) { ruvoTestSendCommand(button, wxEVT_BUTTON); }

  wxFrame* Frame = nullptr;
  // Shared by address with the controls a test makes: a typed or chosen step lands here, and the
  // arrows use it.
  double Step = 0.5;
  ruvoTestEventRecorder Listener;
};
} // namespace

TEST_F(CrossIncrementalTest, ArrowsStepTheVariablesAndReportTheDirection)
{
  double topBottom = 0, leftRight = 0;
  ruvoGUICrossIncremental* c = Make(2, &topBottom, &leftRight);
  Click(c->GetTopButton());
  Click(c->GetTopButton());
  Click(c->GetLeftButton());
  // Two top clicks give 0 + 0.5 + 0.5 = 1.0 and one left click gives -0.5; the right and bottom
  // clicks below then take one step back on each axis.
  EXPECT_DOUBLE_EQ(topBottom, 1.0);
  EXPECT_DOUBLE_EQ(leftRight, -0.5);
  Click(c->GetRightButton());
  Click(c->GetBottomButton());
  EXPECT_DOUBLE_EQ(topBottom, 0.5);
  EXPECT_DOUBLE_EQ(leftRight, 0.0);

  ASSERT_EQ(Listener.Events.size(), 5u);
  // Top and right count as 1, left and bottom as -1, in the order of the clicks above.
  const int args[] = { 1, 1, -1, 1, -1 };
  void* senders[] = { c->GetTopButton(),
                      c->GetTopButton(),
                      c->GetLeftButton(),
                      c->GetRightButton(),
                      c->GetBottomButton() };
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Listener.Events[i].Id, MINID + 300);
    EXPECT_EQ(Listener.Events[i].Arg, args[i]);
    EXPECT_EQ(Listener.Events[i].Sender, senders[i]); // still the arrow
  }
}

TEST_F(CrossIncrementalTest, MissingVariableIsLeftAloneButTheArrowIsStillReported)
{
  double topBottom = 0;
  ruvoGUICrossIncremental* c = Make(2, &topBottom, nullptr);
  Click(c->GetLeftButton());
  Click(c->GetRightButton());
  EXPECT_EQ(topBottom, 0);
  ASSERT_EQ(Listener.Events.size(), 2u);
  EXPECT_EQ(Listener.Events[0].Arg, -1);
  EXPECT_EQ(Listener.Events[1].Arg, 1);
}

TEST_F(CrossIncrementalTest, LayoutChoosesTheArrowsAndTheirCaptions)
{
  double v = 0;
  // One double can serve both axes because this test looks only at the buttons and clicks none of
  // them.
  ruvoGUICrossIncremental* upDown = Make(0, &v, &v);
  EXPECT_NE(upDown->GetTopButton(), nullptr);
  EXPECT_NE(upDown->GetBottomButton(), nullptr);
  EXPECT_EQ(upDown->GetLeftButton(), nullptr);
  EXPECT_EQ(upDown->GetRightButton(), nullptr);
  EXPECT_EQ(upDown->GetTopButton()->GetLabel(), "+");
  EXPECT_EQ(upDown->GetBottomButton()->GetLabel(), "-");
  EXPECT_EQ(upDown->GetTopButton()->GetId(), ruvoGUICrossIncremental::ID_TOP_BUTTON);
  EXPECT_EQ(upDown->GetTopButton()->GetSize(), wxSize(45, 22));

  // The first caption goes to the left arrow and the second to the right one.
  ruvoString captions[2] = { "<<", ">>" };
  ruvoGUICrossIncremental* leftRight = Make(1, &v, &v, false, 2, nullptr, captions);
  EXPECT_EQ(leftRight->GetTopButton(), nullptr);
  EXPECT_EQ(leftRight->GetBottomButton(), nullptr);
  EXPECT_EQ(leftRight->GetLeftButton()->GetLabel(), "<<");
  EXPECT_EQ(leftRight->GetRightButton()->GetLabel(), ">>");

  ruvoGUICrossIncremental* cross = Make(2, &v, &v);
  EXPECT_EQ(cross->GetLeftButton()->GetLabel(), "-");
  EXPECT_EQ(cross->GetRightButton()->GetLabel(), "+");
  EXPECT_EQ(cross->GetName(), "panel");
}

TEST_F(CrossIncrementalTest, EditedStepIsStoredAndReportedWithArgumentZero)
{
  double topBottom = 0;
  ruvoGUICrossIncremental* c = Make(0, &topBottom, nullptr);
  wxTextCtrl* entry = c->GetStepText();
  ASSERT_NE(entry, nullptr);
  // The two digits are an upper limit: 0.5 is not padded to "0.50".
  EXPECT_EQ(entry->GetValue(), "0.5");
  EXPECT_EQ(entry->GetSize(), wxSize(45, 20));

  // ChangeValue sends no event, so the new step is taken over by the Return key sent to the entry
  // below.
  entry->ChangeValue("2");
  wxKeyEvent enter(wxEVT_CHAR);
  enter.m_keyCode = WXK_RETURN;
  enter.SetEventObject(entry);
  entry->GetEventHandler()->ProcessEvent(enter);
  EXPECT_EQ(Step, 2);
  ASSERT_EQ(Listener.Events.size(), 1u);
  EXPECT_EQ(Listener.Events[0].Id, MINID + 300);
  EXPECT_EQ(Listener.Events[0].Arg, 0);
  EXPECT_EQ(Listener.Events[0].Sender, static_cast<void*>(entry));

  Click(c->GetTopButton());
  EXPECT_EQ(topBottom, 2);

  c->EnableStep(false);
  EXPECT_FALSE(entry->IsEnabled());

  // The entry takes its text from the variable when the control is made, so Step is set first.
  // With 0 digits the text is "3", without a decimal point.
  Step = 3;
  ruvoGUICrossIncremental* whole = Make(0, &topBottom, nullptr, false, 0);
  EXPECT_EQ(whole->GetStepText()->GetValue(), "3");
}

TEST_F(CrossIncrementalTest, StepChooserSetsTheStepWithoutTellingTheListener)
{
  double topBottom = 0, leftRight = 0;
  ruvoGUICrossIncremental* c = Make(2, &topBottom, &leftRight, true);
  EXPECT_EQ(c->GetStepText(), nullptr);
  ruvoGUIComboBox* combo = c->GetStepCombo();
  ASSERT_NE(combo, nullptr);
  // The chooser starts empty and the caller fills it, so index 1 below is "10", whose text becomes
  // the step.
  combo->Append("0.1");
  combo->Append("10");
  // Goes round the combo's own SetSelection, so that the command still counts as a change of
  // selection; otherwise the combo would not report it and Step would stay at 0.5.
  combo->wxComboBox::SetSelection(1);
  ruvoTestSendCommand(combo, wxEVT_COMBOBOX, 1);
  EXPECT_EQ(Step, 10);
  EXPECT_TRUE(Listener.Events.empty());

  c->EnableStep(false); // the chooser is not affected
  EXPECT_TRUE(combo->IsEnabled());

  Click(c->GetRightButton());
  EXPECT_EQ(leftRight, 10);
}

TEST_F(CrossIncrementalTest, OtherEventsAreLoggedAndPassedOnWithTheControlId)
{
  double v = 0;
  ruvoGUICrossIncremental* c = Make(2, &v, &v);
  ruvoTestLog log;
  // Only the address matters: it marks the sender, so the test can see it come through unchanged.
  int sender = 0;
  ruvoEvent other(&sender, 4242, 7);
  // Id 4242 belongs to none of the control's children, so the event is forwarded with the id
  // replaced, while its argument 7 and its sender are kept.
  c->OnEvent(&other);
  EXPECT_TRUE(log.Contains("[EV]"));
  ASSERT_EQ(Listener.Events.size(), 1u);
  EXPECT_EQ(Listener.Events[0].Id, MINID + 300);
  EXPECT_EQ(Listener.Events[0].Arg, 7);
  EXPECT_EQ(Listener.Events[0].Sender, static_cast<void*>(&sender));

  // Carries the id of the top arrow, yet must not step v: the id counts only if the event is a
  // ruvoEvent.
  ruvoEventBase plain(&sender, ruvoGUICrossIncremental::ID_TOP_BUTTON);
  c->OnEvent(&plain); // not a ruvoEvent: ignored
  EXPECT_EQ(v, 0);
  EXPECT_EQ(Listener.Events.size(), 1u);

  c->SetListener(nullptr); // works, tells nobody
  Click(c->GetTopButton());
  EXPECT_EQ(v, 0.5);
}
