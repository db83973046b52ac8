/*
 * Checks a slider that lays a range of doubles over a native integer slider. The step comes from
 * the range and the wanted number of steps, rounded down to 1, 2 or 5 times a power of ten, and
 * the native thumb counts steps from the minimum. An exact value is held beside the thumb until
 * the slider value is read, which replaces it with the thumb's. The step calculation needs no
 * window; the widget tests share a fixture with a parent frame.
 */
#include "ruvoGUIFloatSlider.h"

#include "ruvoTestEventRecorder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

TEST(ruvoGUIFloatSliderStep, RangesSplitIntoRounded125Steps)
{
  struct Case
  {
    double min, max;
    int steps;
    double step;
  };
  // 300 / 50 is 6 and drops to 5, and 0.0035 / 50 is 7e-5 and drops to 5e-5. Rounding goes down,
  // so a slider can get more steps than asked for.
  const Case cases[] = {
    { 0, 100, 50, 2 },   { 0, 7, 50, 0.1 },       { 0, 300, 50, 5 },
    { 0, 255, 50, 5 },   { 0, 1, 50, 0.01 }, // 0.02 / 0.1 falls just below 0.2
    { 0, 1, 10, 0.1 },   { -1000, 1000, 50, 20 }, { 0, 0.0035, 50, 5e-5 },
    { 5, 5, 50, 1 },     // empty range
    { 10, 0, 50, -0.2 }, // reversed range keeps the sign
    { 0, 3e6, 50, 5e4 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " / " << c.steps);
    EXPECT_NEAR(
      ruvoGUIFloatSlider::ComputeStep(c.min, c.max, c.steps), c.step, std::abs(c.step) * 1e-12);
  }
}

namespace {
class FloatSliderTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // A failed assertion leaves SetUp with Frame still null, and TearDown runs all the same.
    ASSERT_TRUE(ruvoTestStartWidgets());
    Frame = new wxFrame(nullptr, wxID_ANY, "slider");
  }
  void TearDown() override
  {
    if (Frame != nullptr) { // null when the display could not be opened
      Frame->Destroy();
    }
    ruvoTestYield();
  }
  wxFrame* Frame = nullptr;
};
} // namespace

TEST_F(FloatSliderTest, TicksCoverTheRangeAndSetTheNativeRange)
{
  struct Case
  {
    double min, max;
    int ticks;
  };
  const Case cases[] = {
    { 0, 100, 50 }, { 0, 7, 70 }, { 0, 300, 60 }, { 0, 255, 51 }, { 0, 1, 100 }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    ruvoGUIFloatSlider* s = new ruvoGUIFloatSlider(Frame, MINID + 1, c.min, c.min, c.max);
    EXPECT_EQ(s->GetTicks(), c.ticks);
    // The qualified calls reach the native integer range, which runs from 0 to the tick count: 300
    // / 5 gives 60.
    EXPECT_EQ(s->wxSlider::GetMin(), 0);
    EXPECT_EQ(s->wxSlider::GetMax(), c.ticks);
    EXPECT_EQ(s->GetName(), "slider");
    s->Destroy();
  }
}

TEST_F(FloatSliderTest, ValueIsClampedAndThumbRoundsToNearestStep)
{
  ruvoGUIFloatSlider* s = new ruvoGUIFloatSlider(Frame, MINID + 1, 33, 0, 100);
  EXPECT_EQ(s->GetValue(), 33);
  EXPECT_EQ(s->wxSlider::GetValue(), 17); // floor(33 / 2 + 0.5)
  // Reading the thumb also stores its value: tick 17 times step 2 is 34, which overwrites the
  // exact 33.
  EXPECT_EQ(s->GetSliderValue(), 34);
  EXPECT_EQ(s->GetValue(), 34);

  s->wxSlider::SetValue(50);
  EXPECT_EQ(s->GetSliderValue(), 100);
  s->wxSlider::SetValue(0);
  EXPECT_EQ(s->GetSliderValue(), 0);

  s->SetValue(-5);
  EXPECT_EQ(s->GetValue(), 0);
  EXPECT_EQ(s->wxSlider::GetValue(), 0);
  s->SetValue(1e300); // far outside: the thumb stays at the end
  EXPECT_EQ(s->GetValue(), 100);
  EXPECT_EQ(s->wxSlider::GetValue(), 50);

  ruvoGUIFloatSlider* unit = new ruvoGUIFloatSlider(Frame, MINID + 2, 2, 0, 1);
  EXPECT_EQ(unit->GetValue(), 1);
}

TEST_F(FloatSliderTest, LastThumbPositionGivesExactlyTheMaximum)
{
  // 0 to 255 in steps of 5: the last tick would be 255 only by rounding.
  ruvoGUIFloatSlider* s = new ruvoGUIFloatSlider(Frame, MINID + 1, 0, 0.3, 255.3);
  // 51 steps of 5 from 0.3. The end position must give the maximum itself, hence the exact
  // comparison.
  s->wxSlider::SetValue(s->GetTicks());
  EXPECT_EQ(s->GetSliderValue(), 255.3);
  s->wxSlider::SetValue(1);
  EXPECT_DOUBLE_EQ(s->GetSliderValue(), 5.3);
}

TEST_F(FloatSliderTest, NumberOfStepsAndRangeChangesKeepTheValue)
{
  ruvoGUIFloatSlider* s = new ruvoGUIFloatSlider(Frame, MINID + 1, 0.5, 0, 1);
  s->SetNumberOfSteps(10);
  EXPECT_DOUBLE_EQ(s->GetStep(), 0.1);
  EXPECT_EQ(s->GetTicks(), 10);
  EXPECT_EQ(s->wxSlider::GetMax(), 10);
  EXPECT_EQ(s->GetValue(), 0.5);

  s->SetRange(0, 1000); // step 100: value and thumb stay
  EXPECT_EQ(s->GetValue(), 0.5);
  EXPECT_EQ(s->GetRangeMax(), 1000);

  ruvoGUIFloatSlider* flat = new ruvoGUIFloatSlider(Frame, MINID + 2, 3, 3, 3);
  // An empty range falls back to step 1 with no ticks, so the single thumb position stands for 3.
  EXPECT_EQ(flat->GetStep(), 1);
  EXPECT_EQ(flat->GetTicks(), 0);
  EXPECT_EQ(flat->GetSliderValue(), 3);
}

TEST_F(FloatSliderTest, CanBeMadeByClassName)
{
  wxObject* made = wxCreateDynamicObject("ruvoGUIFloatSlider");
  ASSERT_NE(made, nullptr);
  ruvoGUIFloatSlider* s = dynamic_cast<ruvoGUIFloatSlider*>(made);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetNumberOfSteps(), 50);
  EXPECT_EQ(s->GetValue(), 0);
  // Made without a parent, so no window will delete it.
  delete s;
}
