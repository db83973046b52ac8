/*
 * Checks the life of an operation: construction, a run with or without a panel, stop, commit and
 * undo, and the events sent on the way. A recording manager plays the application and a recording
 * listener notes the events it receives, so the tests compare lists of calls and ids. A run
 * without a panel goes from Execute to OpDo and OpUndo; a run with one goes from OpRun through
 * OnEvent to OpStop. The fixtures install the manager, and for panels also a main frame, as global
 * state and take them away again after each test.
 */
#include "ruvoOp.h"

#include "ruvoGUI.h"
#include "ruvoGUIHolder.h"
#include "ruvoGUILab.h"
#include "ruvoGUIPicButton.h"
#include "ruvoGetFrame.h"

#include "ruvoAutoPointer.h"
#include "ruvoEvent.h"
#include "ruvoNullLogicManager.h"
#include "ruvoProgressBarHelper.h"
#include "ruvoSetLogicManager.h"
#include "ruvoVME.h"

#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/weakref.h>

namespace {
// A node without data, enough to be an operation's input and output.
class OpTestNode : public ruvoVME
{
public:
  ruvoObjectMacro(OpTestNode, ruvoVME);
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override { timeStamps.clear(); }
  void SetMatrix(const ruvoMatrix&) override {}
};

// The application side: records what operations ask of it.
class RecordingManager : public ruvoNullLogicManager
{
public:
  void VmeRemove(ruvoVME* node) override { Calls.push_back("VmeRemove " + Name(node)); }
  void CameraUpdate() override { Calls.push_back("CameraUpdate"); }
  // A null node is recorded as "null", so an unexpected call shows up as a failed comparison and
  // not as a crash.
  static std::string Name(ruvoVME* node) { return node != nullptr ? node->GetName() : "null"; }
  std::vector<std::string> Calls;
};

// A snapshot taken while the event is delivered. Arg and Text are copies that stay valid; Event
// and Sender are for comparing addresses only, since the objects behind them may be gone when a
// test looks.
struct Received
{
  ruvoEventBase* Event;
  void* Sender;
  int Id;
  bool IsPayloadEvent;
  int Arg;
  std::string Text;
  wxWindow* Window;
};

class RecordingListener : public ruvoObserver
{
public:
  void OnEvent(ruvoEventBase* event) override
  {
    // Null for an event that is only a ruvoEventBase; the payload fields then fall back to 0,
    // empty text and a null window. A ruvoEvent without a string is recorded with empty text too.
    ruvoEvent* e = ruvoEvent::SafeDownCast(event);
    Received r{ event,
                event->GetSender(),
                event->GetId(),
                e != nullptr,
                e != nullptr ? e->GetArg() : 0,
                e != nullptr && e->GetString() != nullptr ? e->GetString()->GetCStr() : "",
                e != nullptr ? e->GetWindow() : nullptr };
    Events.push_back(r);
    if (e != nullptr && e->GetId() == HELP_PAGE_QUERY && AnswerHelp) {
      // The answer travels back inside the sender's own event. It is written after the snapshot
      // was stored, so the recorded Arg is still the value from before the answer.
      e->SetArg(1);
    }
  }
  std::vector<int> Ids() const
  {
    std::vector<int> ids;
    for (const Received& r : Events) {
      ids.push_back(r.Id);
    }
    return ids;
  }
  bool AnswerHelp = false;
  std::vector<Received> Events;
};

// A small importer: Execute makes one node and reports progress.
class TestImporterOp : public ruvoOp
{
public:
  ruvoObjectMacro(TestImporterOp, ruvoOp);
  TestImporterOp(const char* label = "Test Importer")
    : ruvoOp(label)
  {
    m_OpType = OPTYPE_IMPORTER;
    m_Canundo = true;
  }
  // Only the label is carried over; input, output, listener and test mode are not. The caller
  // receives a raw pointer to a new operation.
  ruvoOp* Copy() override { return new TestImporterOp(m_Label.GetCStr()); }
  bool Accept(ruvoVME* node) override { return node != nullptr; }

  int Execute()
  {
    ruvoProgressBarHelper progress(m_Listener);
    // Set before the bar is opened, so that the whole progress, from opening to closing, goes to
    // one place: the console in test mode, the listener otherwise.
    progress.SetTextMode(m_TestMode);
    progress.InitProgressBar("", false);
    // Five updates: 0, 25, 50, 75 and 100.
    for (int p = 0; p <= 100; p += 25) {
      progress.UpdateProgressBar(p);
    }
    progress.CloseProgressBar();
    // The member holds its own reference to the node, so the output does not depend on a local
    // variable of this method.
    m_Node = OpTestNode::New();
    m_Node->SetName("imported");
    SetOutput(m_Node);
    return 0;
  }

  // Interactive run: a panel with Ok and Cancel.
  void OpRun() override
  {
    // The operation is the listener of its own panel, so button clicks come back to OnEvent below.
    m_Gui = new ruvoGUI(this);
    m_Gui->Label("Settings");
    m_Gui->OkCancel();
    ShowGui();
  }
  void OnEvent(ruvoEventBase* event) override
  {
    switch (event->GetId()) {
      // A click on the panel's Ok button arrives as 4 and a forced stop as OP_RUN_OK; both end in
      // OpStop, which informs the listener. The cancel branch works alike with 16, and other ids
      // take the base class route.
      case 4:
      case OP_RUN_OK:
        OpStop(OP_RUN_OK);
        break;
      case 16:
      case OP_RUN_CANCEL:
        OpStop(OP_RUN_CANCEL);
        break;
      default:
        ruvoOp::OnEvent(event);
    }
  }
  ruvoGUIHolder* GetHolder() const { return m_Guih; }
  // The flag matters to OpStop as well: after Ok it decides whether the panel is hidden or only
  // disabled.
  void SetCanUndoForTest(bool canUndo) { m_Canundo = canUndo; }

  ruvoAutoPointer<OpTestNode> m_Node;
};

class ruvoOpTest : public ::testing::Test
{
protected:
  void SetUp() override { ruvoSetLogicManager(&m_Manager); }
  // The manager is a member of the fixture, so the global pointer to it must be cleared before the
  // fixture is destroyed.
  void TearDown() override { ruvoSetLogicManager(nullptr); }
  RecordingManager m_Manager;
};
}

TEST_F(ruvoOpTest, ConstructorsStartWithEmptyStateAndTestModeOff)
{
  ruvoOp labelled("My op");
  // Made the factory's way, owned and freed like any other operation.
  std::unique_ptr<ruvoOp> owned(ruvoOp::New());
  ruvoOp* made = owned.get();
  // Both ways of construction must give the same empty state; label and heap flag, where they
  // differ, are checked after the loop.
  for (ruvoOp* op : { &labelled, made }) {
    EXPECT_EQ(op->GetInput(), nullptr);
    EXPECT_EQ(op->GetOutput(), nullptr);
    EXPECT_EQ(op->GetGui(), nullptr);
    EXPECT_EQ(op->GetListener(), nullptr);
    EXPECT_FALSE(op->GetTestMode());
    EXPECT_FALSE(op->CanUndo());
    EXPECT_EQ(op->GetType(), ruvoOp::OPTYPE_OP);
    EXPECT_FALSE(op->Accept(nullptr));
    EXPECT_EQ(op->Copy(), nullptr);
    EXPECT_FALSE(op->OkEnabled());
    EXPECT_STREQ(op->GetTypeName(), "ruvoOp");
  }
  EXPECT_STREQ(labelled.GetLabel(), "My op");
  EXPECT_STREQ(made->GetLabel(), "default op name");
  EXPECT_TRUE(made->GetHeapFlag());
  EXPECT_FALSE(labelled.GetHeapFlag());
}

TEST_F(ruvoOpTest, BaseIconIsAnEmptyElevenByElevenPicture)
{
  ruvoOp op("icon");
  const char** icon = op.GetIcon();
  ASSERT_NE(icon, nullptr);
  // An XPM header: 11 wide, 11 high, one colour, one character per pixel. The next string makes
  // the blank transparent, and strings 2 to 12 are the 11 pixel rows.
  EXPECT_STREQ(icon[0], "11 11 1 1");
  EXPECT_STREQ(icon[1], " \tc None");
  for (int row = 2; row < 13; ++row) {
    EXPECT_STREQ(icon[row], "           ") << row;
  }
}

TEST_F(ruvoOpTest, CommitWithoutOutputOnlyLogs)
{
  ruvoTestLog log;
  ruvoAutoPointer<OpTestNode> input = OpTestNode::New();
  ruvoOp op("Empty importer");
  op.SetInput(input);
  // There is an input but no output, so commit has nothing to attach and undo nothing to remove:
  // neither may call the manager.
  op.OpDo();
  EXPECT_TRUE(log.Contains("Op Do :Empty importer")) << log.Text();
  EXPECT_TRUE(m_Manager.Calls.empty());
  op.OpUndo();
  EXPECT_TRUE(m_Manager.Calls.empty());
}

TEST_F(ruvoOpTest, RunInTestModeThenCommitPutsTheOutputUnderTheInput)
{
  ruvoAutoPointer<OpTestNode> input = OpTestNode::New();
  input->SetName("root");
  RecordingListener listener;
  TestImporterOp op;
  op.SetListener(&listener);
  // Has to come before Execute, which passes the mode on to its progress bar.
  op.SetTestMode(true);
  op.SetInput(input);

  testing::internal::CaptureStdout();
  ASSERT_EQ(op.Execute(), 0);
  std::string console = testing::internal::GetCapturedStdout();
  // Test mode: the progress goes to the console, not to the listener.
  EXPECT_NE(console.find("\u2592"), std::string::npos);
  EXPECT_TRUE(listener.Events.empty());

  ruvoTestLog log;
  op.OpDo();
  EXPECT_TRUE(log.Contains("Op Do :Test Importer"));
  ASSERT_NE(op.GetOutput(), nullptr);
  // Commit attaches the output below the input itself; the manager is only asked for a camera
  // update.
  EXPECT_EQ(op.GetOutput()->GetParent(), input.GetPointer());
  EXPECT_EQ(m_Manager.Calls, (std::vector<std::string>{ "CameraUpdate" }));

  // Cleared so that the calls made by undo can be compared on their own, in order: first the
  // removal, then the camera update.
  m_Manager.Calls.clear();
  op.OpUndo();
  EXPECT_EQ(m_Manager.Calls, (std::vector<std::string>{ "VmeRemove imported", "CameraUpdate" }));
}

TEST_F(ruvoOpTest, RunOutsideTestModeSendsProgressToTheListener)
{
  RecordingListener listener;
  TestImporterOp op;
  op.SetListener(&listener);
  ASSERT_EQ(op.Execute(), 0);
  ASSERT_FALSE(listener.Events.empty());
  // Only the ends of the sequence are checked: the first event shows the bar and the last one
  // hides it.
  EXPECT_EQ(listener.Events.front().Id, PROGRESSBAR_SHOW);
  EXPECT_EQ(listener.Events.back().Id, PROGRESSBAR_HIDE);
}

TEST_F(ruvoOpTest, HelpButtonAsksForTheHelpPageOfTheOperationType)
{
  RecordingListener listener;
  TestImporterOp op;
  op.SetListener(&listener);
  // The button's event is not passed on. The operation sends a new one instead, with itself as
  // sender and its type name as text, from which the listener can tell which page is wanted.
  ruvoEvent help(nullptr, MINID);
  op.OnEvent(&help);
  ASSERT_EQ(listener.Events.size(), 1u);
  EXPECT_EQ(listener.Events[0].Id, OPEN_HELP_PAGE);
  EXPECT_EQ(listener.Events[0].Sender, &op);
  EXPECT_EQ(listener.Events[0].Text, "TestImporterOp");
  EXPECT_NE(listener.Events[0].Event, &help);
}

TEST_F(ruvoOpTest, OtherEventsReachTheListenerUnchanged)
{
  RecordingListener listener;
  ruvoOp op("forwarder");
  op.SetListener(&listener);
  // Has the id of the help button but is no ruvoEvent, so it is not taken for a help request and
  // goes through as it is.
  ruvoEventBase plain(nullptr, MINID);
  ruvoEvent other(&listener, VME_SELECTED, 3);
  op.OnEvent(&plain);
  op.OnEvent(&other);
  ASSERT_EQ(listener.Events.size(), 2u);
  EXPECT_EQ(listener.Events[0].Event, &plain);
  EXPECT_FALSE(listener.Events[0].IsPayloadEvent);
  EXPECT_EQ(listener.Events[1].Event, &other);
  EXPECT_EQ(listener.Events[1].Arg, 3);

  // Without a listener the events are dropped.
  op.SetListener(nullptr);
  op.OnEvent(&other);
  // The forced stop also ends at the missing listener and must be dropped quietly.
  op.ForceStopWithOk();
  EXPECT_EQ(listener.Events.size(), 2u);
}

TEST_F(ruvoOpTest, ForcedStopsSendTheirResultThroughOnEvent)
{
  RecordingListener listener;
  ruvoOp op("stopper");
  op.SetListener(&listener);
  // This base operation does not override OnEvent, so the stop events are simply forwarded to the
  // listener with the operation as sender.
  op.ForceStopWithOk();
  op.ForceStopWithCancel();
  EXPECT_EQ(listener.Ids(), (std::vector<int>{ OP_RUN_OK, OP_RUN_CANCEL }));
  for (const Received& r : listener.Events) {
    EXPECT_EQ(r.Sender, &op);
  }
}

TEST_F(ruvoOpTest, StopWithoutPanelLogsAndSendsTheResult)
{
  ruvoTestLog log;
  RecordingListener listener;
  TestImporterOp op("Stopping one");
  op.SetListener(&listener);
  // OpRun was not called, so there is no panel to take down: the listener gets the result alone,
  // without OP_HIDE_GUI, although this operation can be undone.
  op.OpStop(OP_RUN_OK);
  op.OpStop(OP_RUN_CANCEL);
  EXPECT_TRUE(log.Contains("Stopping Op :Stopping one")) << log.Text();
  EXPECT_EQ(listener.Ids(), (std::vector<int>{ OP_RUN_OK, OP_RUN_CANCEL }));
}

TEST_F(ruvoOpTest, EventLogsNameTheOperationByItsLabel)
{
  ruvoOp op("Importer Meta Image");
  ruvoEvent event(nullptr, OP_RUN_OK);
  event.SetOp(&op);
  ruvoTestLog log;
  event.Log();
  EXPECT_TRUE(log.Contains("Importer Meta Image")) << log.Text();
}

TEST_F(ruvoOpTest, WithoutALogicManagerCommitAndUndoStillWork)
{
  // Undoes what SetUp installed. m_Manager still exists but is no longer reachable, so its list
  // must stay empty to the end.
  ruvoSetLogicManager(nullptr);
  ruvoAutoPointer<OpTestNode> input = OpTestNode::New();
  TestImporterOp op;
  op.SetTestMode(true);
  op.SetInput(input);
  testing::internal::CaptureStdout();
  op.Execute();
  testing::internal::GetCapturedStdout();
  ruvoTestLog log;
  op.OpDo();
  EXPECT_EQ(op.GetOutput()->GetParent(), input.GetPointer());
  op.OpUndo();
  EXPECT_TRUE(m_Manager.Calls.empty());
}

namespace {
// Operation panels under a main frame, as in the windowed application.
class ruvoOpGUITest : public ruvoOpTest
{
protected:
  void SetUp() override
  {
    ruvoOpTest::SetUp();
    // A failed assertion leaves SetUp at this point with m_Frame still null. GoogleTest then skips
    // the test body but still calls TearDown.
    ASSERT_TRUE(ruvoTestStartGUI());
    // Whatever the widgets log stays here instead of reaching a GUI log box.
    m_Log.reset(new ruvoTestLog);
    m_Frame = new wxFrame(nullptr, wxID_ANY, "main");
    ruvoSetFrame(m_Frame);
  }
  void TearDown() override
  {
    // The order matters. The global frame pointer is cleared before the frame goes; Destroy only
    // schedules the deletion, which the yield carries out; the log is dropped after that, so it
    // still catches what the closing widgets report. The base fixture comes last.
    ruvoSetFrame(nullptr);
    if (m_Frame != nullptr) { // null when the display could not be opened
      m_Frame->Destroy();
    }
    ruvoTestYield();
    m_Log.reset();
    ruvoOpTest::TearDown();
  }
  wxFrame* m_Frame = nullptr;
  std::unique_ptr<ruvoTestLog> m_Log;
};

// Searches depth first: a child is compared before its own children, so the first match in child
// order wins. The starting window itself is not compared, and null means that the id was not
// found.
wxWindow* FindEnabledChild(wxWindow* window, int id)
{
  for (wxWindow* child : window->GetChildren()) {
    if (child->GetId() == id) {
      return child;
    }
    if (wxWindow* found = FindEnabledChild(child, id)) {
      return found;
    }
  }
  return nullptr;
}
}

TEST_F(ruvoOpGUITest, ShownPanelSitsInATitledHolderOnTheMainFrame)
{
  RecordingListener listener;
  TestImporterOp op("&Import Test\tCtrl+T");
  op.SetListener(&listener);
  op.OpRun();

  ruvoGUIHolder* holder = op.GetHolder();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->GetParent(), m_Frame);
  EXPECT_EQ(holder->GetCurrentPanel(), static_cast<wxWindow*>(op.GetGui()));
  ASSERT_NE(holder->m_Label, nullptr);
  // The title is made from the label without the menu parts: the "&" mnemonic and the shortcut
  // after the tab are gone.
  EXPECT_EQ(holder->m_Label->GetLabel().utf8_string(), " Import Test parameters:");

  // The query has to come before the show event, because its answer decides whether the holder
  // gets a help button.
  ASSERT_EQ(listener.Ids(), (std::vector<int>{ HELP_PAGE_QUERY, OP_SHOW_GUI }));
  EXPECT_EQ(listener.Events[0].Text, "TestImporterOp");
  EXPECT_EQ(listener.Events[1].Window, static_cast<wxWindow*>(holder));
  // Nobody answered the help query: no help button.
  for (wxWindow* child : holder->m_Top->GetChildren()) {
    EXPECT_EQ(dynamic_cast<ruvoGUIPicButton*>(child), nullptr);
  }
  EXPECT_TRUE(op.OkEnabled());
  // OkEnabled follows the state of the panel's control with id 4, so disabling that control is
  // enough to change its answer.
  op.GetGui()->Enable(4, false);
  EXPECT_FALSE(op.OkEnabled());
}

TEST_F(ruvoOpGUITest, AnsweredHelpQueryAddsTheHelpButton)
{
  RecordingListener listener;
  // Makes the listener set the query's argument to 1, which the operation takes as "a help page
  // exists".
  listener.AnswerHelp = true;
  TestImporterOp op;
  op.SetListener(&listener);
  op.OpRun();
  ruvoGUIPicButton* help = nullptr;
  for (wxWindow* child : op.GetHolder()->m_Top->GetChildren()) {
    if (ruvoGUIPicButton* button = dynamic_cast<ruvoGUIPicButton*>(child)) {
      help = button;
    }
  }
  ASSERT_NE(help, nullptr);
  // The button sends MINID to the operation, the same event that the help test above feeds in by
  // hand.
  EXPECT_EQ(help->GetEventId(), MINID);
  EXPECT_EQ(help->GetListener(), static_cast<ruvoObserver*>(&op));
  EXPECT_EQ(help->GetSize(), wxSize(16, 16));
}

TEST_F(ruvoOpGUITest, StopKeepsOrHidesThePanelByResultAndUndo)
{
  struct Case
  {
    bool CanUndo;
    int Result;
    // True only for Ok together with undo. In the other three cases the panel stays up, disabled.
    bool Hidden;
  } cases[] = { { false, OP_RUN_OK, false },
                { true, OP_RUN_OK, true },
                { true, OP_RUN_CANCEL, false },
                { false, OP_RUN_CANCEL, false } };
  for (const Case& c : cases) {
    RecordingListener listener;
    TestImporterOp op;
    op.SetListener(&listener);
    op.OpRun();
    op.SetCanUndoForTest(c.CanUndo);
    // A weak reference turns null when the window is deleted, so it can be tested later without
    // touching freed memory.
    wxWeakRef<wxWindow> holder(op.GetHolder());
    wxWindow* panel = op.GetGui();
    // Drops the events of OpRun, so that the list holds only what OpStop sends.
    listener.Events.clear();

    op.OpStop(c.Result);
    std::vector<int> expected = { c.Result };
    if (c.Hidden) {
      expected.push_back(OP_HIDE_GUI);
    }
    EXPECT_EQ(listener.Ids(), expected) << c.CanUndo << " " << c.Result;
    if (c.Hidden) {
      EXPECT_EQ(op.GetGui(), nullptr);
      // The hide event names the holder, which still exists at this point; its deletion waits
      // until events are processed.
      EXPECT_EQ(listener.Events[1].Window, holder.get());
      ruvoTestYield();
      EXPECT_FALSE(holder) << "the holder is destroyed once events are processed";
    } else {
      EXPECT_EQ(op.GetGui(), panel);
      EXPECT_FALSE(panel->IsEnabled());
      EXPECT_FALSE(op.OkEnabled());
    }
  }
}

TEST_F(ruvoOpGUITest, OkClickStopsTheRunAndTakesThePanelDown)
{
  RecordingListener listener;
  TestImporterOp op;
  op.SetListener(&listener);
  op.OpRun();
  wxWeakRef<wxWindow> holder(op.GetHolder());
  wxWindow* ok = FindEnabledChild(op.GetGui(), 4);
  ASSERT_NE(ok, nullptr);
  listener.Events.clear();

  wxCommandEvent click(wxEVT_BUTTON, ok->GetId());
  click.SetEventObject(ok);
  // Delivers the click directly, without a real mouse. It travels from the button through the
  // panel to the operation's OnEvent as id 4 and on to OpStop(OP_RUN_OK). The operation can be
  // undone, so the panel is hidden as well.
  ok->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(listener.Ids(), (std::vector<int>{ OP_RUN_OK, OP_HIDE_GUI }));
  EXPECT_EQ(op.GetGui(), nullptr);
  ruvoTestYield();
  EXPECT_FALSE(holder);
}

TEST_F(ruvoOpGUITest, DeletingAShownOperationTakesItsPanelDown)
{
  RecordingListener listener;
  wxWeakRef<wxWindow> holder;
  {
    // The inner block ends the operation's life while the listener still exists, because the
    // destructor sends it OP_HIDE_GUI. The weak reference is declared outside to outlive the
    // operation.
    TestImporterOp op;
    op.SetListener(&listener);
    op.OpRun();
    holder = op.GetHolder();
    listener.Events.clear();
  }
  EXPECT_EQ(listener.Ids(), (std::vector<int>{ OP_HIDE_GUI }));
  ruvoTestYield();
  EXPECT_FALSE(holder);
}
