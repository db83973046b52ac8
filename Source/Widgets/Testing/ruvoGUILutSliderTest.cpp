/*
 * Checks a slider with three buttons on a track: one for the low value, one for the high value and
 * a middle one that moves both. Setters clamp the sub-range to the limits and send nothing, while
 * drags and typed answers report to the listener. A drag sends 1 while moving and 0 at the end; an
 * accepted answer sends a single 0. The fixture fixes the slider's width, so pixel positions can
 * be worked out by hand. Text dialogs are modal, so their answer is queued before the gesture that
 * opens them.
 */
#include "ruvoGUILutSlider.h"

#include "ruvoGUILutButt.h"
#include "ruvoTestEventRecorder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include <functional>
#include <limits>
#include <string>

namespace {
// What the toolkit does when another application takes the pointer: the
// grab ends and the windows that held it are told.
void StealCapture(wxWindow* holder)
{
  // A call of the GTK port of wxWidgets, so this test builds for that port alone.
  holder->GTKReleaseMouseAndNotify();
}

// A slider 306 pixels wide (a track of 195 pixels between 50-pixel end
// buttons) on a shown frame, over [0, 100].
class LutSliderTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ruvoTestStartWidgets());
    Frame = new wxFrame(nullptr, wxID_ANY, "slider", wxDefaultPosition, wxSize(400, 100));
    // A frame's only child would be stretched over it.
    wxPanel* panel = new wxPanel(Frame);
    // The buttons have ids 1 for low, 2 for high and 3 for the middle.
    Slider = new ruvoGUILutSlider(
      panel, wxID_ANY, wxPoint(0, 0), wxSize(306, 24), wxBORDER_SIMPLE, "windowing");
    // The pixel numbers in the tests depend on this exact width.
    Slider->SetSize(0, 0, 306, 24);
    Slider->SetListener(&Recorder);
    Frame->Show();
    ruvoTestYield();
  }
  void TearDown() override
  {
    if (Frame) {
      Frame->Destroy();
      ruvoTestYield();
    }
  }

  // Hands a mouse event straight to a button. The x is counted from the button's own left edge,
  // and leftDown is the button state that a motion event carries.
  void Mouse(int buttonId, wxEventType type, int x, bool leftDown)
  {
    ruvoGUILutButt* button = Slider->GetButton(buttonId);
    wxMouseEvent e(type);
    e.SetEventObject(button);
    e.SetId(button->GetId());
    e.m_x = x;
    e.m_y = 5;
    e.m_leftDown = leftDown;
    button->GetEventHandler()->ProcessEvent(e);
  }
  // Press `offset` pixels into the button, move its left edge by `dx`,
  // release.
  void Drag(int buttonId, int offset, int dx, bool release = true)
  {
    // One motion is enough: its x is relative to where the button still stands, so offset + dx
    // asks for a move by dx wherever the button was gripped. Without the release the drag stays
    // open.
    Mouse(buttonId, wxEVT_LEFT_DOWN, offset, true);
    Mouse(buttonId, wxEVT_MOTION, offset + dx, true);
    if (release) {
      Mouse(buttonId, wxEVT_LEFT_UP, offset + dx, false);
    }
  }
  std::pair<double, double> Selected() const
  {
    // Returned as a pair so that one comparison covers both ends.
    double low, high;
    Slider->GetSelectedRange(&low, &high);
    return { low, high };
  }
  std::string Label(int buttonId) const
  {
    return Slider->GetButton(buttonId)->GetLabel().utf8_string();
  }
  // Lists the arguments of the recorded events in order, and checks on the way that they carry the
  // slider's id and come from the slider itself.
  std::vector<int> Args() const
  {
    std::vector<int> args;
    for (const ruvoTestRecordedEvent& e : Recorder.Events) {
      EXPECT_EQ(e.Id, ruvoGUILutSlider::ID_SUBRANGE_CHANGED);
      EXPECT_EQ(e.Sender, static_cast<void*>(Slider));
      args.push_back(e.Arg);
    }
    return args;
  }

  wxFrame* Frame = nullptr;
  ruvoGUILutSlider* Slider = nullptr;
  ruvoTestEventRecorder Recorder;
};

TEST_F(LutSliderTest, SettersKeepTheRangeAndTheSubRangeInOrderWithoutEvents)
{
  struct Case
  {
    double Lower, Upper;
    bool Decimal;
    double Low, High;
    double WantLower, WantUpper, WantLow, WantHigh;
    const char* LowLabel;
    const char* HighLabel;
  };
  // Limits of 5 and 5 are widened to a span of 1, giving 5 to 6. A sub-range of 70 to 30 keeps its
  // low value and raises the high one to 70. In decimal mode a range of 30000 is still labelled in
  // whole numbers, while the 20000 of the decimal drag test keeps two decimals.
  const Case cases[] = {
    { 5, 5, false, 5, 6, 5, 6, 5, 6, "5", "6" },
    { 0, 100, false, -10, 200, 0, 100, 0, 100, "0", "100" },
    { 0, 100, false, 70, 30, 0, 100, 70, 70, "70", "70" },
    { 0, 100, true, 12.345, 99.5, 0, 100, 12.345, 99.5, "12.35", "99.50" },
    { 0, 30000, true, 12345.6, 20000, 0, 30000, 12345.6, 20000, "12346", "20000" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.Lower << ".." << c.Upper << " " << c.Low << ".." << c.High);
    Slider->SetDecimal(c.Decimal);
    // Limits go before the sub-range, which is clamped against them. The cases share one slider,
    // so the other order would clamp to the previous case's limits.
    Slider->SetRangeLimits(c.Lower, c.Upper);
    Slider->SetSelectedRange(c.Low, c.High);
    double lower, upper;
    Slider->GetRangeLimits(&lower, &upper);
    EXPECT_EQ(lower, c.WantLower);
    EXPECT_EQ(upper, c.WantUpper);
    EXPECT_EQ(Selected(), std::make_pair(c.WantLow, c.WantHigh));
    EXPECT_EQ(Label(1), c.LowLabel);
    EXPECT_EQ(Label(2), c.HighLabel);
  }
  // Setters called from code are silent; the listener hears of user actions.
  EXPECT_TRUE(Recorder.Events.empty());
}

TEST_F(LutSliderTest, LimitsWithoutASpanAreRefusedAndChangeNothing)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double big = 9007199254740992.0; // 2^53: big + 1 == big
  // Equal limits would be widened by 1, but at 2^53 and above adding 1 changes nothing, so the
  // span would stay 0.
  const double refused[][2] = { { nan, 10 }, { 0, nan },  { big, big },    { -big, 0 },
                                { 0, inf },  { -inf, 0 }, { 1e300, 1e300 } };
  Slider->SetRangeLimits(0, 100);
  Slider->SetSelectedRange(10, 80);
  // Kept to show that a refused call does not move the buttons either.
  const wxPoint high = Slider->GetButton(2)->GetPosition();
  for (const auto& r : refused) {
    SCOPED_TRACE(testing::Message() << r[0] << ".." << r[1]);
    EXPECT_FALSE(Slider->SetRangeLimits(r[0], r[1]));
    double lower, upper;
    Slider->GetRangeLimits(&lower, &upper);
    EXPECT_EQ(std::make_pair(lower, upper), std::make_pair(0.0, 100.0));
    EXPECT_EQ(Selected(), std::make_pair(10.0, 80.0));
    EXPECT_EQ(Slider->GetButton(2)->GetPosition(), high);
  }
  // Just below 2^53 the range still has a span of 1.
  EXPECT_TRUE(Slider->SetRangeLimits(big - 1, big - 1));
  double lower, upper;
  Slider->GetRangeLimits(&lower, &upper);
  // Widening big - 1 by 1 gives exactly 2^53, the last step of 1 that a double still resolves
  // here.
  EXPECT_EQ(upper - lower, 1.0);
  // The selection moves inside the new limits, and its buttons onto the track.
  EXPECT_EQ(Selected(), std::make_pair(big - 1, big - 1));
  // Both values now sit at the lower limit, far from the old 10 and 80, so the buttons must have
  // been placed anew.
  EXPECT_GE(Slider->GetButton(1)->GetPosition().x, 0);
  EXPECT_TRUE(Recorder.Events.empty());
}

TEST_F(LutSliderTest, ButtonsSitWhereTheValuesSay)
{
  Slider->SetSelectedRange(0, 100);
  EXPECT_EQ(Slider->GetButton(1)->GetPosition().x, 0);
  EXPECT_EQ(Slider->GetButton(2)->GetPosition().x, 250);
  // The middle button fills the gap between the others: it starts at 0 + 50 and is 250 - 50 = 200
  // wide.
  EXPECT_EQ(Slider->GetButton(3)->GetPosition().x, 50);
  EXPECT_EQ(Slider->GetButton(3)->GetSize().GetWidth(), 200);
  Slider->SetSelectedRange(20, 60);
  // 20 * 1.95 = 39; 60 * 1.95 + 55 = 172.
  EXPECT_EQ(Slider->GetButton(1)->GetPosition().x, 39);
  EXPECT_EQ(Slider->GetButton(2)->GetPosition().x, 172);
  // 39 + 50 = 89, and the width is 172 - 89 = 83.
  EXPECT_EQ(Slider->GetButton(3)->GetPosition().x, 89);
  EXPECT_EQ(Slider->GetButton(3)->GetSize().GetWidth(), 83);
}

TEST_F(LutSliderTest, DragsMoveTheValuesAndReportDragThenEnd)
{
  struct Case
  {
    const char* Name;
    double Low, High; // before
    int Button;
    int Dx;
    double WantLow, WantHigh;
    const char* LowLabel;
    const char* HighLabel;
  };
  // An end button stops at the other value instead of pushing it: 150 pixels are about 77 units,
  // but low stays at 50. The middle button keeps the span, so 20 to 60 stops at 60 to 100.
  const Case cases[] = {
    // 39 pixels of 195 are 20 units.
    { "low right", 0, 100, 1, 39, 20, 100, "20", "100" },
    { "low left of the track", 20, 100, 1, -100, 0, 100, "0", "100" },
    { "low past high", 0, 50, 1, 150, 50, 50, "50", "50" },
    { "high left", 0, 100, 2, -39, 0, 80, "0", "80" },
    { "high past the end", 0, 80, 2, 100, 0, 100, "0", "100" },
    { "high below low", 60, 100, 2, -200, 60, 60, "60", "60" },
    { "middle right", 20, 60, 3, 39, 40, 80, "40", "80" },
    { "middle stops at the end", 20, 60, 3, 500, 60, 100, "60", "100" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Slider->SetSelectedRange(c.Low, c.High);
    // The recorder keeps events from earlier cases, so it is emptied before each drag.
    Recorder.Events.clear();
    // Gripped 7 pixels in; the expected values show that the grip point does not count as
    // movement.
    Drag(c.Button, 7, c.Dx);
    EXPECT_EQ(Selected(), std::make_pair(c.WantLow, c.WantHigh));
    EXPECT_EQ(Label(1), c.LowLabel);
    EXPECT_EQ(Label(2), c.HighLabel);
    // One event for the single motion, one for the release.
    EXPECT_EQ(Args(), (std::vector<int>{ 1, 0 }));
    EXPECT_FALSE(Slider->GetButton(c.Button)->HasCapture());
  }
}

TEST_F(LutSliderTest, DecimalDragsKeepFractionsAndLabelTwoDecimals)
{
  Slider->SetDecimal(true);
  Slider->SetRangeLimits(0, 20000);
  Slider->SetSelectedRange(0, 20000);
  // 10 pixels on a track of 195 are about 1025.64, a value that whole-number mode would not keep.
  Drag(1, 3, 10);
  // 20000 * 10 / 195.
  EXPECT_DOUBLE_EQ(Selected().first, 20000.0 * 10 / 195);
  EXPECT_EQ(Label(1), "1025.64");
  EXPECT_EQ(Label(2), "20000.00");
}

TEST_F(LutSliderTest, ALostCaptureEndsTheDragSilently)
{
  Slider->SetSelectedRange(0, 100);
  // Left open, so the button still holds the mouse.
  Drag(1, 7, 39, false);
  EXPECT_TRUE(Slider->GetButton(1)->HasCapture());
  StealCapture(Slider->GetButton(1));
  EXPECT_FALSE(Slider->GetButton(1)->HasCapture());
  Mouse(1, wxEVT_LEFT_UP, 46, false);
  // The release at 46 comes after the drag was dropped, so no closing 0 follows the 1.
  EXPECT_EQ(Args(), std::vector<int>{ 1 });
  // Motion without the button does nothing either.
  Mouse(1, wxEVT_MOTION, 60, false);
  EXPECT_EQ(Args(), std::vector<int>{ 1 });
}

// The texts of the static labels under a window, joined.
std::string StaticTexts(wxWindow* window)
{
  // Goes depth first and joins without a separator, so a message spread over several labels reads
  // as one text.
  std::string text;
  for (wxWindow* child : window->GetChildren()) {
    if (auto* label = dynamic_cast<wxStaticText*>(child)) {
      text += label->GetLabel().utf8_string();
    }
    text += StaticTexts(child);
  }
  return text;
}

// Answers the next text-entry dialog with `text` (null: cancels it) and
// records its caption and message.
void AnswerNextEntry(const char* text, std::string* caption, std::string* message)
{
  // Call this before the gesture, whose dialog blocks until it is answered. The lambda copies the
  // pointers, not the strings, so the text and both results have to live until it has run.
  ruvoTestCallFromEventLoop([=] {
    for (wxWindow* w : wxTopLevelWindows) {
      if (auto* dialog = dynamic_cast<wxTextEntryDialog*>(w)) {
        *caption = dialog->GetTitle().utf8_string();
        *message = StaticTexts(dialog);
        if (text) {
          dialog->SetValue(text);
          dialog->EndModal(wxID_OK);
        } else {
          dialog->EndModal(wxID_CANCEL);
        }
        return;
      }
    }
    // Without a dialog the two results stay empty, so the caller's comparisons fail as well.
    ADD_FAILURE() << "no text-entry dialog";
  });
}

TEST_F(LutSliderTest, TypedValuesAndLimitsAreClampedAndBadAnswersChangeNothing)
{
  struct Case
  {
    const char* Name;
    wxEventType Gesture;
    int Button;
    const char* Answer;
    const char* Caption;
    const char* Message;
    double WantLower, WantUpper, WantLow, WantHigh;
    // Whether the answer is accepted, which is reported as a single 0 with no drag event before
    // it.
    bool Event;
  };
  // Each case starts from the range [0, 100] and the sub-range [10, 80].
  const Case cases[] = {
    { "low value clamped to high",
      wxEVT_LEFT_DCLICK,
      1,
      "150",
      "Lookup Table Minimum",
      "Enter a value in [0 .. 80]",
      0,
      100,
      80,
      80,
      true },
    { "high value",
      wxEVT_LEFT_DCLICK,
      2,
      " 42 ",
      "Lookup Table Maximum",
      "Enter a value in [10 .. 100]",
      0,
      100,
      10,
      42,
      true },
    { "not a number",
      wxEVT_LEFT_DCLICK,
      1,
      "12abc",
      "Lookup Table Minimum",
      "Enter a value in [0 .. 80]",
      0,
      100,
      10,
      80,
      false },
    { "not finite",
      wxEVT_LEFT_DCLICK,
      2,
      "nan",
      "Lookup Table Maximum",
      "Enter a value in [10 .. 100]",
      0,
      100,
      10,
      80,
      false },
    { "cancelled",
      wxEVT_LEFT_DCLICK,
      1,
      nullptr,
      "Lookup Table Minimum",
      "Enter a value in [0 .. 80]",
      0,
      100,
      10,
      80,
      false },
    { "lower limit",
      wxEVT_RIGHT_DOWN,
      1,
      "-50",
      "Lookup Table Limit Minimum",
      "Enter a value < 100]",
      -50,
      100,
      10,
      80,
      true },
    { "lower limit above the upper",
      wxEVT_RIGHT_DOWN,
      1,
      "100",
      "Lookup Table Limit Minimum",
      "Enter a value < 100]",
      0,
      100,
      10,
      80,
      false },
    { "upper limit cuts the high value",
      wxEVT_RIGHT_DOWN,
      2,
      "50",
      "Lookup Table Limit Maximum",
      "Enter a value > 0]",
      0,
      50,
      10,
      50,
      true },
    { "upper limit of 2^53",
      wxEVT_RIGHT_DOWN,
      2,
      "9007199254740992",
      "Lookup Table Limit Maximum",
      "Enter a value > 0]",
      0,
      100,
      10,
      80,
      false },
  };
  // A typed value is clamped to the other end, so 150 becomes 80, and spaces around a number are
  // accepted. "12abc" is refused because the whole text must be a number, and "nan" because it is
  // not finite. A new limit has to stay strictly on its side of the other one, so 100 is refused
  // as a lower limit, while an upper limit of 50 pulls the high value down from 80.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Limits first again, as the case before may have left others.
    Slider->SetRangeLimits(0, 100);
    Slider->SetSelectedRange(10, 80);
    Recorder.Events.clear();
    std::string caption, message;
    AnswerNextEntry(c.Answer, &caption, &message);
    // Returns after the queued answer has closed the dialog, so the results can be checked right
    // away.
    Mouse(c.Button, c.Gesture, 5, false);
    EXPECT_EQ(caption, c.Caption);
    EXPECT_EQ(message, c.Message);
    double lower, upper;
    Slider->GetRangeLimits(&lower, &upper);
    EXPECT_EQ(std::make_pair(lower, upper), std::make_pair(c.WantLower, c.WantUpper));
    EXPECT_EQ(Selected(), std::make_pair(c.WantLow, c.WantHigh));
    EXPECT_EQ(Args(), c.Event ? std::vector<int>{ 0 } : std::vector<int>{});
  }
  // The middle button and fixed labels ask nothing.
  Recorder.Events.clear();
  // No answer is queued from here on, so a dialog that did open would keep the test waiting.
  Mouse(3, wxEVT_LEFT_DCLICK, 5, false);
  Mouse(3, wxEVT_RIGHT_DOWN, 5, false);
  // With fixed labels the two end buttons stop asking as well, for values and for limits.
  Slider->SetFixedLabels(true);
  Mouse(1, wxEVT_LEFT_DCLICK, 5, false);
  Mouse(2, wxEVT_RIGHT_DOWN, 5, false);
  EXPECT_TRUE(Recorder.Events.empty());
}
} // namespace
