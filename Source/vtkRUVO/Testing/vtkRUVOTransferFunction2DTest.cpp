/*
 * Tests a transfer function over value and gradient that is built from up to 16 tent-shaped
 * widgets. The tests follow a widget from validation and adding, through setters and weight
 * evaluation, to the covered range, the rasterised tables and the text form. Two pieces of derived
 * state run through them: the slopes stored in a widget, which must match its range and ratio
 * before it is evaluated, and RangeValid, which a real change clears and UpdateRange sets again.
 */
#include "vtkRUVOTransferFunction2D.h"

#include <vtkNew.h>
#include <vtkObject.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A valid widget: value tent (0, 10, 5), gradient tent (0, 10, 5).
TransferFunction2DWidget MakeWidget(const char* name = "")
{
  // Fields not set here keep the struct's defaults, and the tests below count on them: white,
  // opacity 1, ratio 1, diffuse 0 and visible.
  TransferFunction2DWidget w;
  std::strncpy(w.Name, name, sizeof(w.Name) - 1);
  w.Interpolation = 1;
  w.ValueMin = 0.0;
  w.ValueMax = 10.0;
  w.ValuePeak = 5.0;
  w.GradientMin = 0.0;
  w.GradientMax = 10.0;
  w.GradientPeak = 5.0;
  return w;
}

std::string Save(const vtkRUVOTransferFunction2D* function)
{
  // SaveToString hands its array to the caller, so the pointer frees it here once the returned
  // string has copied the characters.
  std::unique_ptr<char[]> text(function->SaveToString());
  return text.get();
}

// Silences VTK's warning output for the lifetime of the object.
struct QuietVTK
{
  // The flag is global to VTK. Leaving the scope turns warnings on whatever the state was before,
  // so instances should not be nested.
  QuietVTK() { vtkObject::GlobalWarningDisplayOff(); }
  ~QuietVTK() { vtkObject::GlobalWarningDisplayOn(); }
};

TEST(TransferFunction2D, AddWidgetRefusesAFullFunctionAndInvalidRecords)
{
  vtkNew<vtkRUVOTransferFunction2D> function;
  EXPECT_EQ(0, function->GetNumberOfWidgets());

  struct Case
  {
    const char* Name;
    void (*Spoil)(TransferFunction2DWidget&);
  };
  // Each entry spoils one field of an otherwise valid widget, so a refusal can be traced to that
  // field.
  const Case invalid[] = {
    { "ratio 2.5", [](TransferFunction2DWidget& w) { w.Ratio = 2.5; } },
    { "negative ratio", [](TransferFunction2DWidget& w) { w.Ratio = -0.1; } },
    { "NaN ratio", [](TransferFunction2DWidget& w) { w.Ratio = std::nan(""); } },
    { "value peak above maximum", [](TransferFunction2DWidget& w) { w.ValuePeak = 11.0; } },
    { "gradient peak below minimum", [](TransferFunction2DWidget& w) { w.GradientPeak = -1.0; } },
    { "opacity 1.5", [](TransferFunction2DWidget& w) { w.Opacity = 1.5; } },
    { "diffuse below 0", [](TransferFunction2DWidget& w) { w.Diffuse = -0.5; } },
  };
  for (const Case& c : invalid) {
    SCOPED_TRACE(c.Name);
    TransferFunction2DWidget w = MakeWidget();
    c.Spoil(w);
    EXPECT_FALSE(vtkRUVOTransferFunction2D::ValidateWidget(w));
    // A refusal gives -1 and leaves the count alone, while a successful add returns the new
    // widget's index.
    EXPECT_EQ(-1, function->AddWidget(w));
    EXPECT_EQ(0, function->GetNumberOfWidgets());
  }

  // Colour, interpolation and visibility are not tested.
  TransferFunction2DWidget odd = MakeWidget();
  odd.Color[0] = 7.0;
  odd.Interpolation = 5;
  odd.Visible = false;
  EXPECT_TRUE(vtkRUVOTransferFunction2D::ValidateWidget(odd));

  // The function holds 16 widgets, at indexes 0 to 15; the seventeenth is refused although the
  // record itself is valid.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(i, function->AddWidget(MakeWidget()));
  }
  EXPECT_EQ(-1, function->AddWidget(MakeWidget()));
  EXPECT_EQ(16, function->GetNumberOfWidgets());
}

TEST(TransferFunction2D, UnnamedWidgetsAreNamedByIndexOnlyWhenAdded)
{
  vtkNew<vtkRUVOTransferFunction2D> function;
  // Three named widgets come first to show that the number in a generated name is the widget's
  // index, here 3, and not a count of unnamed ones.
  for (int i = 0; i < 3; ++i) {
    function->AddWidget(MakeWidget("bone"));
  }
  EXPECT_EQ(3, function->AddWidget(MakeWidget()));
  EXPECT_STREQ("widget #3", function->GetWidget(3).Name);
  EXPECT_STREQ("bone", function->GetWidget(0).Name);

  // Replacing a widget stores the empty name as given; generating a name belongs to AddWidget.
  EXPECT_TRUE(function->SetWidget(0, MakeWidget()));
  EXPECT_STREQ("", function->GetWidget(0).Name);

  // An unterminated name is cut to 31 characters.
  TransferFunction2DWidget w = MakeWidget();
  // Fills the whole array, so there is no terminating zero and a plain string read would run past
  // it.
  std::memset(w.Name, 'x', sizeof(w.Name));
  EXPECT_TRUE(function->SetWidget(1, w));
  EXPECT_EQ(31u, std::strlen(function->GetWidget(1).Name));
}

TEST(TransferFunction2D, RemoveWidgetMovesLaterWidgetsDownAndIndexesAreChecked)
{
  vtkNew<vtkRUVOTransferFunction2D> function;
  function->AddWidget(MakeWidget("a"));
  function->AddWidget(MakeWidget("b"));
  function->AddWidget(MakeWidget("c"));

  // With three widgets the valid indexes are 0 to 2, so 3 is the first one refused.
  EXPECT_FALSE(function->RemoveWidget(3));
  EXPECT_FALSE(function->RemoveWidget(-1));
  EXPECT_FALSE(function->SetWidget(3, MakeWidget()));
  TransferFunction2DWidget invalid = MakeWidget();
  invalid.Opacity = 2.0;
  // The record is checked before anything is stored, so widget 0 stays as it was.
  EXPECT_FALSE(function->SetWidget(0, invalid));
  EXPECT_STREQ("a", function->GetWidget(0).Name);

  EXPECT_TRUE(function->RemoveWidget(0));
  // Two widgets are left, so index 2, valid before the removal, is now refused by the setters
  // below.
  ASSERT_EQ(2, function->GetNumberOfWidgets());
  EXPECT_STREQ("b", function->GetWidget(0).Name);
  EXPECT_STREQ("c", function->GetWidget(1).Name);

  // Setters refuse indexes of widgets not in use.
  EXPECT_FALSE(function->SetWidgetOpacity(2, 0.5));
  EXPECT_FALSE(function->SetWidgetValueRange(-1, 0, 1, 0.5));
  EXPECT_FALSE(function->SetWidgetInterpolation(2, 0));
}

TEST(TransferFunction2D, EvaluateWidgetFollowsTheTentsAndTheRatio)
{
  TransferFunction2DWidget linear = MakeWidget();
  // EvaluateWidget works from stored slopes, so a record that was filled by hand needs this call
  // first.
  vtkRUVOTransferFunction2D::UpdateWidgetCoefficients(linear);
  TransferFunction2DWidget flat = linear;
  // Interpolation and visibility do not enter the slopes, so these copies need no new
  // coefficients. The copies with another ratio or peak do.
  flat.Interpolation = 0;
  TransferFunction2DWidget hidden = linear;
  hidden.Visible = false;
  TransferFunction2DWidget ratio0 = linear;
  ratio0.Ratio = 0.0;
  vtkRUVOTransferFunction2D::UpdateWidgetCoefficients(ratio0);
  TransferFunction2DWidget ratio05 = linear;
  ratio05.Ratio = 0.5;
  vtkRUVOTransferFunction2D::UpdateWidgetCoefficients(ratio05);
  // A side of zero width: the slope is infinite.
  TransferFunction2DWidget sharp = linear;
  sharp.ValuePeak = sharp.ValueMin;
  vtkRUVOTransferFunction2D::UpdateWidgetCoefficients(sharp);

  struct Case
  {
    const char* Name;
    const TransferFunction2DWidget* Widget;
    double Value, Gradient, Weight;
  };
  // With both peaks at 5 and ranges 0 to 10, value 2 gives 2 / 5 = 0.4 and value 8 gives (10 - 8)
  // / 5 = 0.4. Gradient 9 gives 1 / 5 = 0.2, which beats 0.4 as the smaller term. The flat widget
  // ignores the 0.1 that gradient 9.5 would give. At the zero-width boundary an infinite slope
  // times a distance of 0 would be NaN, and 0 is required instead.
  const Case cases[] = {
    { "peak", &linear, 5, 5, 1.0 },
    { "value side", &linear, 2, 5, 0.4 },
    { "value above peak", &linear, 8, 5, 0.4 },
    { "both sides, the smaller wins", &linear, 2, 9, 0.2 },
    { "outside the value range", &linear, 11, 5, 0.0 },
    { "outside the gradient range", &linear, 5, -1, 0.0 },
    { "hidden", &hidden, 5, 5, 0.0 },
    { "flat top: value term alone", &flat, 2, 9.5, 0.4 },
    { "flat top at the gradient minimum", &flat, 2, 0, 0.0 },
    { "ratio 0 at the gradient minimum", &ratio0, 5, 0, 0.0 },
    // t = 0.5 + 0.05 g; at g = 5, t = 0.75: 1 - (1 - 0.4) / 0.75 = 0.2
    { "ratio 0.5 narrows the value tent", &ratio05, 2, 5, 1.0 - 0.6 / 0.75 },
    { "ratio 0.5 at the peak", &ratio05, 5, 5, 1.0 },
    { "zero-width side at its boundary", &sharp, 0, 5, 0.0 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    double weight = vtkRUVOTransferFunction2D::EvaluateWidget(*c.Widget, c.Value, c.Gradient);
    EXPECT_NEAR(c.Weight, weight, 1e-12);
  }
}

TEST(TransferFunction2D, RangeSettersOrderTheirValuesAsTheRuleSays)
{
  struct Case
  {
    double A, B, C;
    double Min, Max, Peak;
  };
  // The arguments are minimum, maximum and peak, but the first row shows a peak above the maximum
  // trading places with it: 10, 20, 30 is stored as 10 to 30 with peak 20. The last row shows the
  // limits: 1e300 is cut to 1e299 on both sides.
  const Case cases[] = {
    { 10, 20, 30, 10, 30, 20 },
    { 10, 30, 20, 10, 30, 20 },
    { 40, 20, 30, 30, 30, 40 }, // not refused, though invalid
    { -1e300, 1e300, 0, -1e299, 1e299, 0 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.A << ", " << c.B << ", " << c.C);
    vtkNew<vtkRUVOTransferFunction2D> function;
    function->AddWidget(MakeWidget());
    // The setter returns true in the third row as well, where the stored peak of 40 lies above the
    // maximum of 30, so its result does not stand for ValidateWidget.
    EXPECT_TRUE(function->SetWidgetValueRange(0, c.A, c.B, c.C));
    EXPECT_TRUE(function->SetWidgetGradientRange(0, c.A, c.B, c.C));
    const TransferFunction2DWidget& w = function->GetWidget(0);
    EXPECT_EQ(c.Min, w.ValueMin);
    EXPECT_EQ(c.Max, w.ValueMax);
    EXPECT_EQ(c.Peak, w.ValuePeak);
    EXPECT_EQ(c.Min, w.GradientMin);
    EXPECT_EQ(c.Max, w.GradientMax);
    EXPECT_EQ(c.Peak, w.GradientPeak);
  }

  // The coefficients follow the new range.
  vtkNew<vtkRUVOTransferFunction2D> function;
  function->AddWidget(MakeWidget());
  // Value 25 is then halfway to the peak at 50, giving 0.5, and gradient 5 sits on its own peak.
  // The slope of the old range, 1 / 5, could not give that.
  function->SetWidgetValueRange(0, 0, 100, 50);
  EXPECT_NEAR(0.5, vtkRUVOTransferFunction2D::EvaluateWidget(function->GetWidget(0), 25, 5), 1e-12);
}

TEST(TransferFunction2D, SettersLimitValuesAndMarkOnlyRealChanges)
{
  vtkNew<vtkRUVOTransferFunction2D> function;
  function->AddWidget(MakeWidget());
  // Makes the range valid first, so that a later change can be seen to clear the flag.
  function->UpdateRange();
  ASSERT_TRUE(function->RangeValid);

  vtkMTimeType before = function->GetMTime();
  // Setters return true for a valid index even when the value is already there. The modified time
  // must stay put, because pipelines use it to decide on new work.
  EXPECT_TRUE(function->SetWidgetOpacity(0, 1.0));
  EXPECT_TRUE(function->SetWidgetColor(0, 1.0, 1.0, 1.0));
  EXPECT_TRUE(function->SetWidgetRatio(0, 1.0));
  EXPECT_TRUE(function->SetWidgetInterpolation(0, 1));
  EXPECT_TRUE(function->SetWidgetValueRange(0, 0, 10, 5));
  EXPECT_EQ(before, function->GetMTime()) << "unchanged values change nothing";
  EXPECT_TRUE(function->RangeValid);

  // Channels are limited one by one to 0 to 1: 2.0 becomes 1 and -1.0 becomes 0.
  EXPECT_TRUE(function->SetWidgetColor(0, 2.0, -1.0, 0.5));
  EXPECT_GT(function->GetMTime(), before);
  EXPECT_FALSE(function->RangeValid);
  // A reference into the function, not a copy, so the checks below see what the later setters
  // store.
  const TransferFunction2DWidget& w = function->GetWidget(0);
  EXPECT_EQ(1.0, w.Color[0]);
  EXPECT_EQ(0.0, w.Color[1]);
  EXPECT_EQ(0.5, w.Color[2]);
  function->SetWidgetOpacity(0, 3.0);
  function->SetWidgetDiffuse(0, -2.0);
  // Ratio 5 is cut to 2. Over the gradient range 0 to 10 the slope is then (1 - 2) / 10 = -0.1.
  function->SetWidgetRatio(0, 5.0);
  EXPECT_EQ(1.0, w.Opacity);
  EXPECT_EQ(0.0, w.Diffuse);
  EXPECT_EQ(2.0, w.Ratio);
  EXPECT_DOUBLE_EQ(-0.1, w.RatioSlope) << "coefficients recomputed";

  // Interpolation differs from the other settings: a value outside 0 and 1 is refused, not moved
  // to the nearest limit.
  EXPECT_FALSE(function->SetWidgetInterpolation(0, 2));
  EXPECT_FALSE(function->SetWidgetInterpolation(0, -1));
  EXPECT_TRUE(function->SetWidgetInterpolation(0, 0));
  EXPECT_EQ(0, w.Interpolation);
}

TEST(TransferFunction2D, UpdateRangeCoversVisibleOpaqueWidgetsOnly)
{
  vtkNew<vtkRUVOTransferFunction2D> function;
  // With no widget the range stays inverted, its minimum far above its maximum, so code that reads
  // it must be ready for an empty range. The gradient maximum starts at 0, not at -1e299.
  function->UpdateRange();
  EXPECT_EQ(1e299, function->GetValueRange()[0]);
  EXPECT_EQ(-1e299, function->GetValueRange()[1]);
  EXPECT_EQ(1e299, function->GetGradientRange()[0]);
  EXPECT_EQ(0.0, function->GetGradientRange()[1]);

  // The two that count are a, with values -100 to 10, and b, with 0 to 50, which join to -100 to
  // 50. The hidden widget's 1000 and the nearly clear widget's 999 would show in the result if
  // either were included.
  TransferFunction2DWidget a = MakeWidget();
  a.ValueMin = -100;
  a.GradientMin = -5;
  TransferFunction2DWidget hidden = MakeWidget();
  hidden.ValueMax = 1000;
  hidden.ValuePeak = 500;
  hidden.Visible = false;
  TransferFunction2DWidget clear = MakeWidget();
  clear.GradientMax = 999;
  clear.Opacity = 1e-6;
  TransferFunction2DWidget b = MakeWidget();
  b.ValueMax = 50;
  b.GradientMax = 20;
  for (const auto& w : { a, hidden, clear, b }) {
    function->AddWidget(w);
  }
  EXPECT_FALSE(function->RangeValid);
  function->UpdateRange();
  EXPECT_TRUE(function->RangeValid);
  EXPECT_EQ(-100, function->GetValueRange()[0]);
  EXPECT_EQ(50, function->GetValueRange()[1]);
  EXPECT_EQ(0, function->GetGradientRange()[0]) << "negative gradients raised to 0";
  EXPECT_EQ(20, function->GetGradientRange()[1]);
  // Comparing addresses shows that both names lead to the same storage, so the two ranges cannot
  // drift apart.
  EXPECT_EQ(&function->ValueRange[0], &function->WidgetValueRange[0]);
  EXPECT_EQ(&function->GradientRange[0], &function->WidgetGradientRange[0]);
}

// Value and gradient samples 0, 1, ..., 10.
class Rasterize : public ::testing::Test
{
protected:
  // The tables start with -1 and 0xAB, which the checks use as marks: a refused call must leave
  // them, and an accepted one must overwrite them.
  Rasterize()
    : Samples(11)
    , Opacity(121, -1.0)
    , Color(121 * 4, 0xAB)
  {
    for (int i = 0; i < 11; ++i) {
      Samples[i] = i;
    }
  }
  // The buffers are sized for 11 x 11 samples, so the counts passed here must not exceed 11.
  bool Run(bool weigh, int nV = 11, int nG = 11)
  {
    return Function->Rasterize(
      nV, Samples.data(), nG, Samples.data(), Opacity.data(), Color.data(), weigh);
  }
  // Value runs fastest: cell (i, j) is at j * 11 + i, so value 2 and gradient 9 are found at index
  // 101.
  double OpacityAt(int i, int j) const { return Opacity[j * 11 + i]; }
  std::vector<int> ColorAt(int i, int j) const
  {
    const unsigned char* c = &Color[(j * 11 + i) * 4];
    return { c[0], c[1], c[2], c[3] };
  }
  bool AllZero() const
  {
    for (double o : Opacity) {
      if (o != 0.0) {
        return false;
      }
    }
    for (unsigned char c : Color) {
      if (c != 0) {
        return false;
      }
    }
    return true;
  }

  vtkNew<vtkRUVOTransferFunction2D> Function;
  // One array serves both axes, and since sample i equals i, a cell's indexes are also its value
  // and gradient.
  std::vector<double> Samples;
  std::vector<double> Opacity;
  // Four bytes per cell: red, green, blue and the diffuse term.
  std::vector<unsigned char> Color;
};

TEST_F(Rasterize, RefusesBadArgumentsWithoutWriting)
{
  Function->AddWidget(MakeWidget());
  EXPECT_FALSE(Run(false, 0, 11));
  EXPECT_FALSE(Run(false, 11, 0));
  EXPECT_FALSE(
    Function->Rasterize(11, Samples.data(), 11, Samples.data(), nullptr, Color.data(), false));
  EXPECT_FALSE(
    Function->Rasterize(11, Samples.data(), 11, Samples.data(), Opacity.data(), nullptr, false));
  // The marks from the fixture are still there, so the arguments were checked before the tables
  // were cleared.
  EXPECT_EQ(-1.0, Opacity[0]);
  EXPECT_EQ(0xAB, Color[0]);
}

TEST_F(Rasterize, EmptyWindowsAndNoContributingWidgetLeaveZeroTables)
{
  Function->AddWidget(MakeWidget());
  // Too few samples to draw is not an error: the call succeeds and clears the cell, unlike a count
  // of 0, which is refused.
  EXPECT_TRUE(Run(false, 1, 11)) << "one value sample draws nothing";
  EXPECT_EQ(0.0, Opacity[0]);
  EXPECT_EQ(0, Color[0]);

  vtkNew<vtkRUVOTransferFunction2D> faint;
  TransferFunction2DWidget w = MakeWidget();
  // An opacity of 5e-6 counts as none. The second widget is fully opaque but hidden, so both
  // reasons for skipping are covered.
  w.Opacity = 5e-6;
  faint->AddWidget(w);
  w.Opacity = 1.0;
  w.Visible = false;
  faint->AddWidget(w);
  EXPECT_TRUE(
    faint->Rasterize(11, Samples.data(), 11, Samples.data(), Opacity.data(), Color.data(), true));
  // All 121 cells are looked at, since an early return that forgot to clear would leave the
  // fixture's marks or old contents behind.
  EXPECT_TRUE(AllZero());
}

TEST_F(Rasterize, OneWidgetGivesItsWeightOpacityAndColourBytes)
{
  TransferFunction2DWidget w = MakeWidget();
  w.Color[0] = 1.0;
  w.Color[1] = 0.5;
  w.Color[2] = 0.0;
  w.Opacity = 0.5;
  w.Diffuse = 0.2;
  Function->AddWidget(w);

  ASSERT_TRUE(Run(false));
  // Without weighing, the table holds the bare tent weight: 1 at the peak even though the widget's
  // opacity is 0.5.
  EXPECT_DOUBLE_EQ(1.0, OpacityAt(5, 5));
  EXPECT_DOUBLE_EQ(0.4, OpacityAt(2, 5));
  EXPECT_DOUBLE_EQ(0.2, OpacityAt(2, 9));
  EXPECT_EQ(0.0, OpacityAt(0, 5));
  // Samples at the covered maximum lie outside the window.
  EXPECT_EQ(0.0, OpacityAt(10, 5));
  // Bytes are cut, not rounded: 0.5 * 255 = 127.5 becomes 127, and diffuse 0.2 gives 51. Cell (2,
  // 9) has the same bytes at weight 0.2, so colour is not dimmed by the weight.
  EXPECT_EQ((std::vector<int>{ 255, 127, 0, 51 }), ColorAt(5, 5));
  EXPECT_EQ((std::vector<int>{ 255, 127, 0, 51 }), ColorAt(2, 9));
  EXPECT_EQ((std::vector<int>{ 0, 0, 0, 0 }), ColorAt(0, 5));

  ASSERT_TRUE(Run(true));
  EXPECT_DOUBLE_EQ(0.5, OpacityAt(5, 5)) << "weighed by the widget's opacity";
  // The weight 0.4 times the opacity 0.5.
  EXPECT_DOUBLE_EQ(0.2, OpacityAt(2, 5));
}

TEST_F(Rasterize, OverlappingWidgetsShareCellsByWeight)
{
  // The default colour is white, so clearing two channels leaves a pure red here and a pure blue
  // below.
  TransferFunction2DWidget red = MakeWidget();
  red.Color[1] = red.Color[2] = 0.0;
  TransferFunction2DWidget blue = MakeWidget();
  blue.Color[0] = blue.Color[1] = 0.0;
  blue.Diffuse = 1.0;
  Function->AddWidget(red);
  Function->AddWidget(blue);

  ASSERT_TRUE(Run(false));
  // Both weights are 1, so each widget has a share of 1 / 2 and the cell gets 0.5 + 0.5. A plain
  // sum would give 2.
  EXPECT_DOUBLE_EQ(1.0, OpacityAt(5, 5)) << "half of 1 from each";
  // Both weights are 0.4 with equal shares: 0.4 * 0.5 twice is 0.4, not 0.8.
  EXPECT_DOUBLE_EQ(0.4, OpacityAt(2, 5));
  // Half of 255 is cut to 127 for red and for blue. The fourth byte is the mean of diffuse 0 and
  // 1, cut the same way.
  EXPECT_EQ((std::vector<int>{ 127, 0, 127, 127 }), ColorAt(5, 5));
}

TEST(TransferFunction2DText, SaveWritesTheTextFormWithSixDigits)
{
  vtkNew<vtkRUVOTransferFunction2D> function;
  EXPECT_EQ("vtk volume property 2\nend of vtk volume property 2\n", Save(function));

  TransferFunction2DWidget bone = MakeWidget("bone");
  bone.Color[1] = 0.5;
  bone.Color[2] = 0.25;
  bone.ValueMin = 100;
  bone.ValueMax = 3000;
  // Has more digits than the text form keeps, so it is written as 1234.57 and the loaded widget
  // differs slightly from the saved one.
  bone.ValuePeak = 1234.5678;
  bone.GradientMin = 0;
  bone.GradientMax = 500;
  // From minimum 0 to this peak the slope is 1 / 250, so at gradient 50 it gives the 0.2 expected
  // at the end of the test.
  bone.GradientPeak = 250;
  bone.Opacity = 0.8;
  bone.Diffuse = 0.3;
  function->AddWidget(bone);
  TransferFunction2DWidget wide = MakeWidget();
  wide.Interpolation = 0;
  wide.Ratio = 0.5;
  // The range setters would cut this to -1e299.
  wide.ValueMin = -1e300; // kept as given by AddWidget
  wide.ValueMax = 1e6;
  wide.ValuePeak = 1e-5;
  wide.Visible = false;
  function->AddWidget(wide);

  EXPECT_EQ("vtk volume property 2\n"
            "  widget 'bone'\n"
            "    color: 1, 0.5, 0.25\n"
            "    range: 100, 3000, 1234.57   0, 500, 250\n"
            "    ratio: 1\n"
            "    ginterpolation: 1\n"
            "    opacity: 0.8\n"
            "    diffuse: 0.3\n"
            "    visible: 1\n"
            "  widget end\n"
            "  widget 'widget #1'\n"
            "    color: 1, 1, 1\n"
            "    range: -1e+300, 1e+06, 1e-05   0, 10, 5\n"
            "    ratio: 0.5\n"
            "    ginterpolation: 0\n"
            "    opacity: 1\n"
            "    diffuse: 0\n"
            "    visible: 0\n"
            "  widget end\n"
            "end of vtk volume property 2\n",
            Save(function));

  // Reads the saved text back into a fresh function, so nothing can be carried over from the first
  // one.
  vtkNew<vtkRUVOTransferFunction2D> loaded;
  ASSERT_TRUE(loaded->LoadFromString(Save(function).c_str()));
  ASSERT_EQ(2, loaded->GetNumberOfWidgets());
  EXPECT_EQ(1234.57, loaded->GetWidget(0).ValuePeak) << "six significant digits kept";
  EXPECT_STREQ("bone", loaded->GetWidget(0).Name);
  EXPECT_EQ(0.8, loaded->GetWidget(0).Opacity);
  EXPECT_EQ(-1e300, loaded->GetWidget(1).ValueMin);
  EXPECT_FALSE(loaded->GetWidget(1).Visible);
  // The second save matches the first because a number already cut to six digits is written the
  // same way again.
  EXPECT_EQ(Save(function), Save(loaded));
  // Coefficients are computed on load.
  EXPECT_NEAR(0.2, loaded->GetWidget(0).GradientSlopeBelow * 50, 1e-12);
}

TEST(TransferFunction2DText, LoadContinuesFromTheLastWidgetAndAcceptsLooseSpacing)
{
  vtkNew<vtkRUVOTransferFunction2D> function;
  // Must be gone after the load, which replaces the widgets instead of adding to them.
  function->AddWidget(MakeWidget("old"));
  // Blanks after the colon and the commas may be missing or repeated, empty lines are skipped, and
  // signs, exponents and a leading decimal point are accepted. The second widget has no settings
  // of its own.
  const char* text = "vtk volume property 2\n"
                     "widget 'first'\n"
                     "\n"
                     "   color:0.5,  +2.5e-1,1E0 trailing text is ignored\n"
                     "range: -10, 10, 0 0,100,50\n"
                     "  ratio: 0.75\n"
                     "  ginterpolation: 7\n"
                     "  opacity: 0.5\n"
                     "  diffuse: .25\n"
                     "  visible: 0\n"
                     "  widget end\n"
                     "  widget 'second'\n"
                     "  widget end\n"
                     "end of vtk volume property 2\n"
                     "anything after the footer";
  ASSERT_TRUE(function->LoadFromString(text));
  ASSERT_EQ(2, function->GetNumberOfWidgets());
  const TransferFunction2DWidget& a = function->GetWidget(0);
  const TransferFunction2DWidget& b = function->GetWidget(1);
  EXPECT_STREQ("first", a.Name);
  EXPECT_STREQ("second", b.Name);
  EXPECT_EQ(0.5, a.Color[0]);
  EXPECT_EQ(0.25, a.Color[1]);
  EXPECT_EQ(1.0, a.Color[2]);
  EXPECT_EQ(-10, a.ValueMin);
  EXPECT_EQ(50, a.GradientPeak);
  // SetWidgetInterpolation would refuse 7, so code that reads this field cannot assume 0 or 1.
  EXPECT_EQ(7, a.Interpolation) << "not limited on load";
  EXPECT_EQ(0.25, a.Diffuse);
  EXPECT_FALSE(a.Visible);
  // The second widget starts from every value of the first.
  vtkNew<vtkRUVOTransferFunction2D> first;
  vtkNew<vtkRUVOTransferFunction2D> second;
  // The name is the one thing that should differ, so it is made equal before the two saved texts
  // are compared.
  TransferFunction2DWidget renamed = b;
  std::strcpy(renamed.Name, a.Name);
  first->AddWidget(a);
  second->AddWidget(renamed);
  EXPECT_EQ(Save(first), Save(second));
  // The slope is not part of the text, so the comparison of saved texts would miss a difference in
  // it.
  EXPECT_EQ(a.RatioSlope, b.RatioSlope);

  // An empty text: header and footer only.
  EXPECT_TRUE(function->LoadFromString("vtk volume property 2\nend of vtk volume property 2\n"));
  EXPECT_EQ(0, function->GetNumberOfWidgets());
}

TEST(TransferFunction2DText, MalformedTextsAreRefused)
{
  const std::string header = "vtk volume property 2\n";
  const std::string footer = "end of vtk volume property 2\n";
  // A complete and valid block, so a refused text that contains it fails for the reason its case
  // names.
  const std::string widget = "widget 'w'\nrange: 0, 10, 5 0, 10, 5\nwidget end\n";
  // One widget more than the function can hold.
  std::string seventeen = header;
  for (int i = 0; i < 17; ++i) {
    seventeen += widget;
  }
  seventeen += footer;

  struct Case
  {
    const char* Name;
    std::string Text;
    // Once the header has been accepted the old content is lost even if the load fails later. A
    // bad header leaves the function as it was.
    bool HeaderRead; // the old widgets were removed
  };
  // The header must match from the first character to the line feed, so a carriage return or a
  // leading blank is enough to refuse it. The footer is as strict, and needs its final line feed.
  const std::vector<Case> cases = {
    { "carriage returns", "vtk volume property 2\r\nend of vtk volume property 2\r\n", false },
    { "indented header", " " + header + footer, false },
    { "no header", footer, false },
    { "indented footer", header + widget + "  " + footer, true },
    { "no final line feed", header + widget + "end of vtk volume property 2", true },
    { "no footer", header + widget, true },
    { "unknown line", header + "weight: 3\n" + footer, true },
    { "comma after a blank", header + "color: 1 , 1, 1\n" + footer, true },
    { "missing conversion", header + "range: 0, 10, 5 0, 10\n" + footer, true },
    { "integer out of range", header + "visible: 99999999999\n" + footer, true },
    { "invalid widget",
      header + "widget 'w'\nratio: 3\nrange: 0, 10, 5 0, 10, 5\nwidget end\n" + footer,
      true },
    { "seventeen widgets", seventeen, true },
    { "widget end with more", header + widget + "widget ended\n" + footer, true },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    vtkNew<vtkRUVOTransferFunction2D> function;
    function->AddWidget(MakeWidget("old"));
    EXPECT_FALSE(function->LoadFromString(c.Text.c_str()));
    if (c.HeaderRead) {
      // Either no widget was completed, or index 0 now holds one from the text: "no footer" leaves
      // 'w' there, "unknown line" leaves none.
      EXPECT_TRUE(function->GetNumberOfWidgets() == 0 ||
                  std::strcmp("old", function->GetWidget(0).Name) != 0);
    } else {
      ASSERT_EQ(1, function->GetNumberOfWidgets());
      EXPECT_STREQ("old", function->GetWidget(0).Name);
    }
  }
  vtkNew<vtkRUVOTransferFunction2D> function;
  EXPECT_FALSE(function->LoadFromString(nullptr));

  // Widgets completed before the fault stay.
  function->LoadFromString((header + widget + widget + "bad\n" + footer).c_str());
  EXPECT_EQ(2, function->GetNumberOfWidgets());
  // The first 16 blocks fit and are kept; the load fails at the seventeenth.
  function->LoadFromString(seventeen.c_str());
  EXPECT_EQ(16, function->GetNumberOfWidgets());
}

TEST(TransferFunction2DText, NameLinesTakeTheTextBetweenTheQuotes)
{
  struct Case
  {
    const char* Line;
    const char* Name;
  };
  // The name runs to the last quote on the line, so the quote inside "it's" survives. The long
  // name is cut to 31 characters: 26 letters and the digits 0 to 4.
  const Case cases[] = {
    { "widget 'soft tissue'", "soft tissue" },
    { "widget 'it's'", "it's" },
    { "widget '", "" },
    { "widget 'abcdefghijklmnopqrstuvwxyz0123456789'", "abcdefghijklmnopqrstuvwxyz01234" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    vtkNew<vtkRUVOTransferFunction2D> function;
    std::string text = std::string("vtk volume property 2\n") + c.Line +
                       "\nrange: 0, 1, 0.5 0, 1, 0.5\nwidget end\nend of vtk volume property 2\n";
    ASSERT_TRUE(function->LoadFromString(text.c_str()));
    ASSERT_EQ(1, function->GetNumberOfWidgets());
    // An empty name in the text is accepted, and the widget is then named by its index as in
    // AddWidget.
    if (c.Name[0] == '\0') {
      EXPECT_STREQ("widget #0", function->GetWidget(0).Name);
    } else {
      EXPECT_STREQ(c.Name, function->GetWidget(0).Name);
    }
  }
}

TEST(TransferFunction2D, CopiesTakeEveryWidgetAndInitializeEmptiesQuietly)
{
  vtkNew<vtkRUVOTransferFunction2D> source;
  source->AddWidget(MakeWidget("a"));
  source->AddWidget(MakeWidget("b"));

  vtkNew<vtkRUVOTransferFunction2D> deep;
  // Sets RangeValid on the still empty target, so the check below proves that the copy clears it.
  deep->UpdateRange();
  vtkMTimeType before = deep->GetMTime();
  deep->DeepCopy(source);
  EXPECT_EQ(2, deep->GetNumberOfWidgets());
  EXPECT_STREQ("b", deep->GetWidget(1).Name);
  EXPECT_FALSE(deep->RangeValid);
  EXPECT_GT(deep->GetMTime(), before);

  vtkNew<vtkRUVOTransferFunction2D> shallow;
  shallow->ShallowCopy(source);
  // Equal saved texts stand for equal widgets here, names and settings included.
  EXPECT_EQ(Save(source), Save(shallow));

  {
    // Copying from null is expected to make VTK warn. The inner scope limits the silence to this
    // call.
    QuietVTK quiet;
    deep->DeepCopy(nullptr);
  }
  // The null source left the earlier copy in place.
  EXPECT_EQ(2, deep->GetNumberOfWidgets());

  before = deep->GetMTime();
  deep->Initialize();
  EXPECT_EQ(0, deep->GetNumberOfWidgets());
  // Initialize empties the function without moving the modified time, so a caller that watches the
  // time has to call Modified itself.
  EXPECT_EQ(before, deep->GetMTime());

  EXPECT_STREQ("vtkRUVOTransferFunction2D", source->GetClassName());
  EXPECT_TRUE(source->IsA("vtkDataObject"));
  EXPECT_EQ(20, source->GetDataObjectType());
}

} // namespace
