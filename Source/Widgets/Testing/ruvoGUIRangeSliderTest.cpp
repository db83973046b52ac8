/*
 * Checks a slider that holds up to three ordered values inside a range whose ends can be dragged
 * too. The fixture fixes the control's width so that one pixel is one unit over 0..100, and the
 * tests work out cursor positions from that. Values are mostly put straight into the slider's
 * fields, then presses, motions and releases run through its event handler. The outcome is read
 * from the values, the range, the value label and the recorder, which hears of value changes but
 * not of range changes.
 */
#include "ruvoGUIRangeSlider.h"

#include "ruvoIds.h"
#include "ruvoTestEventRecorder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <limits>

namespace {
// A client width of 122 gives a 100-pixel track from x 11: over the range
// 0..100 a thumb's apex is at x = value + 11, y 10, hit point y 15.
class RangeSliderTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ruvoTestStartWidgets());
    Frame = new wxFrame(nullptr, wxID_ANY, "range", wxDefaultPosition, wxSize(300, 100));
    wxPanel* panel = new wxPanel(Frame);
    Slider =
      new ruvoGUIRangeSlider(panel, MINID + 7, wxPoint(0, 0), wxSize(122, 30), wxBORDER_NONE);
    const double range[2] = { 0, 100 };
    Slider->SetRange(range);
    Slider->SetListener(&Recorder);
    Frame->Show();
    ruvoTestYield();
    // The x positions below rest on this width, so the test stops here if the window system gives
    // another.
    ASSERT_EQ(Slider->GetClientSize().GetWidth(), 122);
  }
  void TearDown() override
  {
    if (Frame != nullptr) { // null when the display could not be opened
      Frame->Destroy();
    }
    ruvoTestYield();
  }
  void SetValues(double a, double b, double c)
  {
    // Writes the fields directly, past the ordering and limits of SetValue; callers pass values
    // already in order and in range.
    Slider->m_Values[0] = a;
    Slider->m_Values[1] = b;
    Slider->m_Values[2] = c;
  }
  void Mouse(wxEventType type, int x, int y, bool leftDown)
  {
    wxMouseEvent e(type);
    e.m_x = x;
    e.m_y = y;
    e.m_leftDown = leftDown;
    e.SetEventObject(Slider);
    Slider->GetEventHandler()->ProcessEvent(e);
  }
  void Press(int x, int y = 15) { Mouse(wxEVT_LEFT_DOWN, x, y, true); }
  void Drag(int x, int y = 15) { Mouse(wxEVT_MOTION, x, y, true); }
  void Release(int x, int y = 15) { Mouse(wxEVT_LEFT_UP, x, y, false); }

  wxFrame* Frame = nullptr;
  ruvoGUIRangeSlider* Slider = nullptr;
  ruvoTestEventRecorder Recorder;
};
} // namespace

TEST_F(RangeSliderTest, SetValueAndSetRangeKeepTheValuesOrderedInsideTheRange)
{
  struct Case
  {
    const char* name;
    double start[3];
    int index; // -1: set the range instead
    double value;
    double range[2];
    double expected[3];
  };
  // The value being set is limited to the range and pushes its neighbours: 150 becomes 100 and
  // leaves 10 and 20 alone, while 15 for value 2 pulls value 1 down from 20 to 15. A new range
  // limits each value on its own, so 40..60 puts all three at 40.
  const Case cases[] = {
    { "value 0 raises the others", { 10, 20, 30 }, 0, 25, { 0, 100 }, { 25, 25, 30 } },
    { "value 1 moves both", { 10, 20, 30 }, 1, 40, { 0, 100 }, { 10, 40, 40 } },
    { "value 1 below value 0", { 10, 20, 30 }, 1, 5, { 0, 100 }, { 5, 5, 30 } },
    { "value 2 lowers the others", { 10, 20, 30 }, 2, 15, { 0, 100 }, { 10, 15, 15 } },
    { "only the set value is limited", { 10, 20, 30 }, 2, 150, { 0, 100 }, { 10, 20, 100 } },
    { "limit below the range", { 10, 20, 30 }, 0, -50, { 0, 100 }, { 0, 20, 30 } },
    { "range inside the values", { 10, 20, 30 }, -1, 0, { 15, 25 }, { 15, 20, 25 } },
    { "range above the values", { 10, 20, 30 }, -1, 0, { 40, 60 }, { 40, 40, 40 } },
    { "range below the values", { 10, 20, 30 }, -1, 0, { 0, 5 }, { 5, 5, 5 } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double full[2] = { 0, 100 };
    // The full range has to come before the values, because the previous case may have left a
    // narrow one and SetRange moves values that don't fit.
    Slider->SetRange(full);
    SetValues(c.start[0], c.start[1], c.start[2]);
    if (c.index < 0) {
      Slider->SetRange(c.range);
    } else {
      Slider->SetValue(c.index, c.value);
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(Slider->GetValue(i), c.expected[i]) << i;
    }
  }
}

TEST_F(RangeSliderTest, RangesThatAreNoNumbersOrTooLargeAreRefused)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Finite ends can be refused too: in the last pair each end is a valid double, but their
  // distance overflows to infinity.
  const double refused[][2] = {
    { nan, 10 }, { 0, nan }, { -inf, 0 }, { 0, inf }, { -9007199254740992.0, 0 }, { -1e308, 1e308 }
  };
  SetValues(10, 20, 30);
  for (const auto& r : refused) {
    SCOPED_TRACE(testing::Message() << r[0] << ".." << r[1]);
    EXPECT_FALSE(Slider->SetRange(r));
    EXPECT_EQ(Slider->m_Range[0], 0);
    EXPECT_EQ(Slider->m_Range[1], 100);
    EXPECT_EQ(Slider->GetThumbPosition(1).x, 20 + 11);
  }
}

TEST_F(RangeSliderTest, PressPicksTheThumbUnderTheCursor)
{
  struct Case
  {
    const char* name;
    int count;
    double values[3];
    int x, y;
    int thumb;
  };
  // Thumbs sit at value + 11, and a press a pixel off still hits. With two values the indexes in
  // use are 0 and 2, with one only 0. The last two rows press exactly midway, at 12 between 11 and
  // 13 and at 52 between 51 and 53; the later thumb is expected near the range start, the earlier
  // one away from it.
  const Case cases[] = {
    { "lower thumb", 3, { 20, 50, 80 }, 31, 15, 0 },
    { "middle thumb", 3, { 20, 50, 80 }, 62, 14, 1 },
    { "upper thumb", 3, { 20, 50, 80 }, 90, 16, 2 },
    { "two values: no middle thumb", 2, { 20, 50, 80 }, 61, 15, -1 },
    { "two values: upper bound", 2, { 20, 50, 80 }, 91, 15, 2 },
    { "one value", 1, { 20, 50, 80 }, 91, 15, -1 },
    { "beside the track", 3, { 20, 50, 80 }, 31, 25, -1 },
    // Thumbs at x 11 and 13, pressed between them near the range start.
    { "stacked thumbs: the later wins", 3, { 0, 2, 50 }, 12, 15, 1 },
    { "overlap away from the start: the nearer", 3, { 40, 42, 50 }, 52, 15, 0 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slider->m_NumberOfValues = c.count;
    SetValues(c.values[0], c.values[1], c.values[2]);
    Press(c.x, c.y);
    EXPECT_EQ(Slider->m_DraggedThumb, c.thumb);
    EXPECT_EQ(Slider->GetValueLabel()->IsShown(), c.thumb >= 0);
    Release(c.x, c.y);
    EXPECT_EQ(Slider->m_DraggedThumb, -1);
    EXPECT_FALSE(Slider->GetValueLabel()->IsShown());
  }
}

TEST_F(RangeSliderTest, ThumbDragStopsAtTheNextThumbAndReportsEveryStep)
{
  // With two values the middle one, 50, is out of play and does not stop thumb 0 on its way to 80.
  Slider->m_NumberOfValues = 2;
  SetValues(20, 50, 80);
  Press(31);
  ASSERT_EQ(Slider->m_DraggedThumb, 0);
  // 10 pixels from the press at 31 make 10 units, so 20 becomes 30; the next drag asks for 130 and
  // is held at 80.
  Drag(41);
  EXPECT_DOUBLE_EQ(Slider->GetValue(0), 30);
  EXPECT_EQ(Slider->GetValueLabel()->GetLabel(), "30");
  Drag(141); // past the upper bound
  EXPECT_DOUBLE_EQ(Slider->GetValue(0), 80);
  Drag(151); // already at the limit: no step, no event
  EXPECT_DOUBLE_EQ(Slider->GetValue(0), 80);
  ASSERT_EQ(Recorder.Events.size(), 2u);
  Release(151);
  ASSERT_EQ(Recorder.Events.size(), 3u); // the final value once more
  for (const ruvoTestRecordedEvent& e : Recorder.Events) {
    EXPECT_EQ(e.Id, MINID + 7);
    EXPECT_EQ(e.Sender, Slider);
  }
  EXPECT_DOUBLE_EQ(Slider->GetValue(2), 80);
  EXPECT_FALSE(Slider->GetValueLabel()->IsShown());
}

TEST_F(RangeSliderTest, SubStepMovementsAddUpUntilTheValueChanges)
{
  const double range[2] = { 0, 0.5 }; // 1 pixel = 0.005
  Slider->SetRange(range);
  Slider->m_NumberOfValues = 1;
  SetValues(0.5, 0.5, 0.5);
  Press(111);
  ASSERT_EQ(Slider->m_DraggedThumb, 0);
  Drag(112); // beyond the maximum: held at the limit, nothing sent
  Drag(113);
  EXPECT_TRUE(Recorder.Events.empty());
  // Counted from the press at 111, 10 pixels of 0.005 give 0.45; counted from 113 it would be 12
  // pixels and 0.44.
  Drag(101); // measured from the press, not from 113: -10 pixels
  EXPECT_NEAR(Slider->GetValue(0), 0.45, 1e-12);
  EXPECT_EQ(Recorder.Events.size(), 1u);
  Release(101);
}

TEST_F(RangeSliderTest, RangeHandleDragStretchesTheRangeButNeverPastTheValues)
{
  SetValues(20, 50, 80);
  const wxPoint left = Slider->GetEndPosition(0);
  Press(left.x, left.y);
  ASSERT_EQ(Slider->m_DraggedEnd, 0);
  EXPECT_TRUE(Slider->HasCapture());
  Drag(left.x + 10, left.y);
  EXPECT_DOUBLE_EQ(Slider->m_Range[0], 10);
  Drag(left.x + 60, left.y); // 10 + 50 * 0.9: stops at value 0
  EXPECT_DOUBLE_EQ(Slider->m_Range[0], 20);
  Release(left.x + 60, left.y);
  EXPECT_EQ(Slider->m_DraggedEnd, -1);
  EXPECT_FALSE(Slider->HasCapture());
  EXPECT_TRUE(Recorder.Events.empty()); // range changes send nothing

  const wxPoint right = Slider->GetEndPosition(1);
  Press(right.x, right.y);
  ASSERT_EQ(Slider->m_DraggedEnd, 1);
  // The range is 20..100 by now and a pixel 0.8 units: 90 pixels would take the end to 28, but
  // value 2 holds it at 80.
  Drag(right.x - 90, right.y);
  EXPECT_DOUBLE_EQ(Slider->m_Range[1], 80);
  Release(right.x - 90, right.y);
  EXPECT_DOUBLE_EQ(Slider->GetValue(0), 20);
  EXPECT_DOUBLE_EQ(Slider->GetValue(2), 80);
}

TEST_F(RangeSliderTest, LosingTheCaptureEndsTheRangeDrag)
{
  const wxPoint right = Slider->GetEndPosition(1);
  Press(right.x, right.y);
  ASSERT_EQ(Slider->m_DraggedEnd, 1);
  ASSERT_TRUE(Slider->HasCapture());
  Slider->ReleaseMouse(); // what the system does before it tells the window
  wxMouseCaptureLostEvent lost(Slider->GetId());
  lost.SetEventObject(Slider);
  Slider->GetEventHandler()->ProcessEvent(lost);
  EXPECT_EQ(Slider->m_DraggedEnd, -1);
  // Taken after the loss; the motion below still reports the button as down, so only the ended
  // drag keeps the range still.
  const double before = Slider->m_Range[1];
  Drag(right.x + 20, right.y);
  EXPECT_DOUBLE_EQ(Slider->m_Range[1], before);
  Release(right.x + 20, right.y);
}

TEST_F(RangeSliderTest, WithoutListenerItsSliderEventsStopAtTheControl)
{
  int reachedParent = 0;
  // Command events climb to parent windows unless a handler stops them, so a slider event that
  // escaped the control would be counted here.
  Frame->Bind(wxEVT_SLIDER, [&](wxCommandEvent&) { ++reachedParent; });
  Slider->SetListener(nullptr);
  SetValues(20, 50, 80);
  Press(31);
  Drag(41);
  Release(41);
  EXPECT_DOUBLE_EQ(Slider->GetValue(0), 30);
  EXPECT_EQ(reachedParent, 0);
  EXPECT_TRUE(Recorder.Events.empty());
}
