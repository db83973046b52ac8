/*
 * Checks a modal dialog whose style bits choose its buttons, and a label that acts as a button
 * when pressed. Each way of closing, whether a dialog button, the close box, a button of the
 * content or an event sent to OnEvent, must end ShowModal with one of three codes and tell the
 * listener once: 5100 for OK, 5101 for cancel and 5001 for close. Actions are queued before
 * ShowModal, since that call blocks until the dialog ends. Other ruvoEvents pass through to the
 * listener unchanged.
 */
#include "ruvoGUIDialog.h"
#include "ruvoGUILab.h"

#include "ruvoTestEventRecorder.h"
#include "ruvoTextMode.h"

#include <gtest/gtest.h>

#include <memory>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/validate.h>

namespace {
// A validator that refuses until allowed.
class GateValidator : public wxValidator
{
public:
  // Holds a pointer to the caller's flag instead of a copy, because wx stores a clone of the
  // validator: the test can then open the gate after the clone is made.
  explicit GateValidator(bool* open)
    : m_Open(open)
  {
  }
  wxObject* Clone() const override { return new GateValidator(m_Open); }
  bool Validate(wxWindow*) override { return *m_Open; }
  bool TransferFromWindow() override
  {
    ++Transfers;
    return true;
  }
  // The base class version returns false, which wx takes as a failed transfer when it fills the
  // window.
  bool TransferToWindow() override { return true; }
  // Static, so that transfers made by the clone inside the window can be counted from the test.
  static int Transfers;

private:
  bool* m_Open;
};
int GateValidator::Transfers = 0;

int CountLines(wxWindow* w)
{
  int n = 0;
  for (wxWindow* child : w->GetChildren()) {
    // The comparison adds 1 for a static line and 0 for anything else.
    n += dynamic_cast<wxStaticLine*>(child) != nullptr;
  }
  return n;
}

class DialogTest : public testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(ruvoTestStartWidgets()); }
  void TearDown() override
  {
    ruvoSetTextMode(false);
    ruvoTestYield();
  }
  ruvoTestEventRecorder Listener;
};
} // namespace

TEST_F(DialogTest, StyleBitsChooseTheButtonsAndWindowStyle)
{
  struct Case
  {
    long style;
    bool ok, cancel, close;
    long windowStyle;
  };
  // In the last case 28 = 4 + 8 + 16, the bits for all three buttons, mixed with named window
  // bits.
  const Case cases[] = {
    { 0, false, false, false, wxCAPTION },
    { ruvoDIALOG_CLOSE_BUTTON, false, false, true, wxCAPTION },
    { ruvoDIALOG_OK_BUTTON | ruvoDIALOG_CANCEL_BUTTON, true, true, false, wxCAPTION },
    { ruvoDIALOG_RESIZE | ruvoDIALOG_CLOSE_BOX | 28,
      true,
      true,
      true,
      wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    std::unique_ptr<ruvoGUIDialog> d(new ruvoGUIDialog("title", c.style));
    EXPECT_EQ(d->GetTitle(), "title");
    EXPECT_EQ(d->GetName(), "dialog");
    // Tests only that the expected bits are set; the platform or wx may add others.
    EXPECT_EQ(d->GetWindowStyleFlag() & c.windowStyle, c.windowStyle);
    EXPECT_FALSE(d->IsShown());
    const bool any = c.ok || c.cancel || c.close;
    // The separator line belongs to the button row, so a dialog without buttons has none.
    EXPECT_EQ(CountLines(d.get()), any ? 1 : 0);
    EXPECT_EQ(d->GetOkButton() != nullptr, c.ok);
    EXPECT_EQ(d->GetCancelButton() != nullptr, c.cancel);
    EXPECT_EQ(d->GetCloseButton() != nullptr, c.close);
    if (c.ok) {
      EXPECT_EQ(d->GetOkButton()->GetLabel(), "ok");
      EXPECT_EQ(d->GetOkButton()->GetId(), 5100);
    }
    if (c.cancel) {
      EXPECT_EQ(d->GetCancelButton()->GetLabel(), "cancel");
      EXPECT_EQ(d->GetCancelButton()->GetId(), 5101);
    }
    if (c.close) {
      EXPECT_EQ(d->GetCloseButton()->GetLabel(), "close");
      EXPECT_EQ(d->GetCloseButton()->GetId(), 5001);
    }
    if (c.ok && c.cancel) {
      EXPECT_LT(d->GetOkButton()->GetPosition().x, d->GetCancelButton()->GetPosition().x);
    }
    EXPECT_GE(d->GetSize().x, 200);
    EXPECT_GE(d->GetSize().y, 100);
  }
}

TEST_F(DialogTest, ButtonsEndTheModalRunWithTheirCodeAndTellTheListenerOnce)
{
  struct Case
  {
    const char* how;
    int expected;
  };
  // Ids 4 and 16, as used by a panel's own Ok and Cancel buttons, must give the same codes as 5100
  // and 5101.
  const Case cases[] = {
    { "ok button", 5100 },  { "cancel button", 5101 }, { "close button", 5001 },
    { "close box", 5001 },  { "panel ok", 5100 },      { "panel cancel", 5101 },
    { "event 4", 5100 },    { "event 5100", 5100 },    { "event 16", 5101 },
    { "event 5101", 5101 }, { "event 5001", 5001 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Listener.Events.clear();
    // A dialog for each case, with all three buttons, so no state is left over from the previous
    // run.
    std::unique_ptr<ruvoGUIDialog> d(new ruvoGUIDialog("t", 4 | 8 | 16, &Listener));
    // A panel's own Ok and Cancel buttons, without bindings.
    wxButton* panelOk = new wxButton(d.get(), 4, "Ok");
    wxButton* panelCancel = new wxButton(d.get(), 16, "Cancel");
    d->GetGuiSizer()->Add(panelOk);
    d->GetGuiSizer()->Add(panelCancel);
    const std::string how = c.how;
    ruvoGUIDialog* dialog = d.get();
    ruvoTestCallFromEventLoop([&] {
      EXPECT_TRUE(dialog->IsModal());
      if (how == "ok button")
        ruvoTestSendCommand(dialog->GetOkButton(), wxEVT_BUTTON);
      else if (how == "cancel button")
        ruvoTestSendCommand(dialog->GetCancelButton(), wxEVT_BUTTON);
      else if (how == "close button")
        ruvoTestSendCommand(dialog->GetCloseButton(), wxEVT_BUTTON);
      else if (how == "close box")
        dialog->Close();
      else if (how == "panel ok")
        ruvoTestSendCommand(panelOk, wxEVT_BUTTON);
      else if (how == "panel cancel")
        ruvoTestSendCommand(panelCancel, wxEVT_BUTTON);
      else {
        // Cuts off the six characters of "event ", so "event 5100" becomes the id 5100.
        ruvoEvent e(nullptr, std::stoi(how.substr(6)), 0);
        dialog->OnEvent(&e);
      }
    });
    EXPECT_EQ(d->ShowModal(), c.expected);
    EXPECT_FALSE(d->IsShown());
    ASSERT_EQ(Listener.Events.size(), 1u);
    EXPECT_EQ(Listener.Events[0].Id, c.expected);
    EXPECT_EQ(Listener.Events[0].Sender, static_cast<void*>(d.get()));
  }
}

TEST_F(DialogTest, OkWaitsForValidationAndThenTransfers)
{
  bool open = false;
  // The counter is shared by the whole process, so it is reset before the exact count below.
  GateValidator::Transfers = 0;
  std::unique_ptr<ruvoGUIDialog> d(new ruvoGUIDialog("t", 4 | 8, &Listener));
  wxPanel* content = new wxPanel(d.get());
  // The temporary may go away after this line because SetValidator keeps a clone.
  content->SetValidator(GateValidator(&open));
  d->GetGuiSizer()->Add(content);
  ruvoGUIDialog* dialog = d.get();
  ruvoTestCallFromEventLoop([&] {
    ruvoTestSendCommand(dialog->GetOkButton(), wxEVT_BUTTON);
    EXPECT_TRUE(dialog->IsModal()); // refused: still open, nobody told
    EXPECT_TRUE(Listener.Events.empty());
    EXPECT_EQ(GateValidator::Transfers, 0);
    // The same click now passes, and only now is the data transferred, which makes the count 1
    // rather than 2.
    open = true;
    ruvoTestSendCommand(dialog->GetOkButton(), wxEVT_BUTTON);
  });
  EXPECT_EQ(d->ShowModal(), 5100);
  EXPECT_EQ(GateValidator::Transfers, 1);
  EXPECT_EQ(Listener.Ids(), std::vector<int>{ 5100 });
}

TEST_F(DialogTest, OtherPanelEventsGoToTheListenerUnchanged)
{
  int sender = 0;
  ruvoGUIDialog d("t", 4, &Listener);
  // This id is none of the dialog's own codes, so the event keeps its id, sender and argument
  // instead of being sent in the dialog's name.
  ruvoEvent e(&sender, MINID + 3, 12);
  d.OnEvent(&e);
  ASSERT_EQ(Listener.Events.size(), 1u);
  EXPECT_EQ(Listener.Events[0].Id, MINID + 3);
  EXPECT_EQ(Listener.Events[0].Sender, static_cast<void*>(&sender));
  EXPECT_EQ(Listener.Events[0].Arg, 12);

  ruvoEventBase plain(&sender, MINID + 3);
  d.OnEvent(&plain); // not a ruvoEvent: dropped
  EXPECT_EQ(Listener.Events.size(), 1u);

  ruvoGUIDialog lonely("t", 4);
  lonely.OnEvent(&e); // no listener: dropped
  EXPECT_FALSE(lonely.IsShown());
}

TEST_F(DialogTest, DialogGrowsWithItsContentAndNeverShrinks)
{
  std::unique_ptr<ruvoGUIDialog> d(new ruvoGUIDialog("t", ruvoDIALOG_RESIZE | 4));
  ruvoGUIDialog* dialog = d.get();
  wxSize first, second, third;
  ruvoTestCallFromEventLoop([&] {
    // The size is read inside the modal loop, after ShowModal has laid out the dialog and before
    // Close ends the run.
    first = dialog->GetSize();
    dialog->Close();
  });
  // Closing ends the modal run without destroying the dialog, so the same one can be shown three
  // times.
  d->ShowModal();
  EXPECT_GE(first.x, 200);
  EXPECT_GE(first.y, 100);

  // Larger than the 200 by 100 minimum in both directions, so the second size can only be reached
  // by growing.
  wxPanel* big = new wxPanel(d.get(), wxID_ANY, wxDefaultPosition, wxSize(420, 310));
  d->GetGuiSizer()->Add(big, 0, wxEXPAND);
  ruvoTestCallFromEventLoop([&] {
    second = dialog->GetSize();
    dialog->Close();
  });
  d->ShowModal();
  EXPECT_GE(second.x, 420);
  EXPECT_GE(second.y, 310);

  // Detach takes the panel out of the layout but does not delete it; Destroy does that.
  d->GetGuiSizer()->Detach(big);
  big->Destroy();
  ruvoTestCallFromEventLoop([&] {
    third = dialog->GetSize();
    dialog->Close();
  });
  d->ShowModal();
  // The content is gone, yet the dialog must keep at least the size it had with the panel.
  EXPECT_GE(third.x, second.x);
  EXPECT_GE(third.y, second.y);
}

TEST_F(DialogTest, TextModeAnswersOkWithoutOpeningAWindow)
{
  ruvoSetTextMode(true);
  ruvoGUIDialog d("t", 4 | 8, &Listener);
  // Nothing is queued to close the dialog, so the call must return by itself, and the listener
  // hears nothing.
  EXPECT_EQ(d.ShowModal(), 5100);
  EXPECT_FALSE(d.IsShown());
  EXPECT_TRUE(Listener.Events.empty());
}

// Uses no fixture, since widgets need not be started for it. The flag is saved and put back
// because other tests in the same process may have started the GUI, and the inner block ends the
// dialog before that.
TEST(ruvoGUIDialogWithoutGUI, NoWindowIsCreatedAndShowModalAnswersOk)
{
  // As in the console tool: the GUI is not running.
  const bool wasStarted = ruvoIsGUIAvailable();
  ruvoSetGUIStarted(false);
  {
    ruvoTestEventRecorder listener;
    ruvoGUIDialog d("t", 4 | 8 | 16, &listener);
    EXPECT_FALSE(d.HasWindow());
    EXPECT_EQ(d.GetOkButton(), nullptr);
    EXPECT_EQ(d.ShowModal(), 5100);
    EXPECT_TRUE(listener.Events.empty());
  }
  ruvoSetGUIStarted(wasStarted);
}

TEST_F(DialogTest, LeftPressOnLabelIsAButtonClickWithItsId)
{
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "label");
  wxPanel* panel = new wxPanel(frame);
  ruvoGUILab* label = new ruvoGUILab(panel, ID_LABEL_CLICK, " Panel Title:");
  EXPECT_EQ(label->GetName(), "staticText");
  int clicks = 0;
  wxObject* object = nullptr;
  // Bound on the parent with the label's id: the click is a command event, so it travels up from
  // the label to the panel.
  panel->Bind(
    wxEVT_BUTTON,
    [&](wxCommandEvent& e) {
      ++clicks;
      object = e.GetEventObject();
    },
    ID_LABEL_CLICK);

  wxMouseEvent press(wxEVT_LEFT_DOWN);
  press.SetEventObject(label);
  press.SetId(label->GetId());
  EXPECT_TRUE(label->GetEventHandler()->ProcessEvent(press)); // not skipped
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(object, label);

  // Creates the label by class name through the wx class registry. The object has no parent to own
  // it, so the test deletes it.
  wxObject* made = wxCreateDynamicObject("ruvoGUILab");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<ruvoGUILab*>(made), nullptr);
  delete made;
  // Takes the panel and the label with it; this fixture has no frame of its own to clean up.
  frame->Destroy();
}
