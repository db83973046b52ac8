/*
 * Runs a filter that turns a scalar image into RGB, with the weight of a transfer function widget
 * in red and the window/level grey in green at half strength and in blue at full strength. Ramps
 * of three voxels make the value and gradient at each voxel known beforehand, so colours can be
 * stated exactly. A mapping test adds one widget to a transfer function, hands it to the filter
 * with the image, window, level and widget index, updates, and reads the pixels back. Further
 * tests cover gradients at the border, reuse of the gradients between updates, and scalar types
 * the filter rejects.
 */
#include "vtkRUVOImageMapToWidgetColors.h"
#include "vtkRUVOTestErrorCatcher.h"
#include "vtkRUVOTransferFunction2D.h"

#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkUnsignedCharArray.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// A 3 x 1 x 1 ramp of the given type: one-voxel axes give no gradient, so
// the gradient magnitude is the ramp's step everywhere.
vtkSmartPointer<vtkImageData> MakeRamp(int type, double a, double b, double c)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(3, 1, 1);
  image->AllocateScalars(type, 1);
  const double values[3] = { a, b, c };
  for (int i = 0; i < 3; ++i) {
    image->SetScalarComponentFromDouble(i, 0, 0, 0, values[i]);
  }
  return image;
}

// Value tent (lo, hi, peak), constant over gradients 0..20.
TransferFunction2DWidget MakeWidget(double lo, double hi, double peak, bool visible = true)
{
  TransferFunction2DWidget w;
  w.ValueMin = lo;
  w.ValueMax = hi;
  w.ValuePeak = peak;
  w.GradientMin = 0;
  w.GradientMax = 20;
  // The gradient peak has an effect once a test sets Interpolation to 1: the weight then falls off
  // on both sides of 10.
  w.GradientPeak = 10;
  w.Visible = visible;
  return w;
}

using Rgb = std::array<int, 3>;

std::vector<Rgb> Pixels(vtkImageData* image)
{
  std::vector<Rgb> out;
  vtkUnsignedCharArray* s = vtkUnsignedCharArray::SafeDownCast(image->GetPointData()->GetScalars());
  if (!s) {
    // An output without unsigned char scalars gives an empty list, which is how the test of
    // rejected types sees that nothing was mapped.
    return out;
  }
  for (vtkIdType i = 0; i < s->GetNumberOfTuples(); ++i) {
    // Reads three components per tuple without checking, so it fits RGB output only.
    out.push_back({ s->GetValue(3 * i), s->GetValue(3 * i + 1), s->GetValue(3 * i + 2) });
  }
  return out;
}

} // namespace

TEST(vtkRUVOImageMapToWidgetColors, MapsWindowLevelToGreyAndTheWidgetWeightToRed)
{
  struct Case
  {
    const char* name;
    int type;
    double a, b, c;       // ramp values (step 10: gradient 10)
    double window, level; // grey window
    double lo, hi, peak;  // widget value tent
    bool visible;
    int index; // widget index given to the filter
    std::vector<Rgb> expected;
  };
  // Worked for value 10: the window of 40 around 20 starts at 0, so the grey is 10 / 40 x 255 =
  // 63.75, stored as 63 in blue and 31 in green. The tent from 0 to its peak at 20 weighs 0.5
  // there, and 127.5 is stored as 127 in red. Without a usable widget red is 0 and the grey stays
  // the same.
  const Case cases[] = {
    { "uchar inside",
      VTK_UNSIGNED_CHAR,
      10,
      20,
      30,
      40,
      20,
      0,
      40,
      20,
      true,
      0,
      { { 127, 31, 63 }, { 255, 63, 127 }, { 127, 95, 191 } } },
    { "char inside",
      VTK_CHAR,
      10,
      20,
      30,
      40,
      20,
      0,
      40,
      20,
      true,
      0,
      { { 127, 31, 63 }, { 255, 63, 127 }, { 127, 95, 191 } } },
    { "short negative values",
      VTK_SHORT,
      -30,
      -20,
      -10,
      40,
      -20,
      -40,
      0,
      -20,
      true,
      0,
      { { 127, 31, 63 }, { 255, 63, 127 }, { 127, 95, 191 } } },
    { "no widget index",
      VTK_UNSIGNED_CHAR,
      10,
      20,
      30,
      40,
      20,
      0,
      40,
      20,
      true,
      -1,
      { { 0, 31, 63 }, { 0, 63, 127 }, { 0, 95, 191 } } },
    { "index past the widgets",
      VTK_SHORT,
      10,
      20,
      30,
      40,
      20,
      0,
      40,
      20,
      true,
      1,
      { { 0, 31, 63 }, { 0, 63, 127 }, { 0, 95, 191 } } },
    { "hidden widget",
      VTK_SHORT,
      10,
      20,
      30,
      40,
      20,
      0,
      40,
      20,
      false,
      0,
      { { 0, 31, 63 }, { 0, 63, 127 }, { 0, 95, 191 } } },
    { "outside the widget",
      VTK_SHORT,
      10,
      20,
      30,
      40,
      20,
      100,
      200,
      150,
      true,
      0,
      { { 0, 31, 63 }, { 0, 63, 127 }, { 0, 95, 191 } } },
    // Window 10 around 20: below 15 black, above 25 white.
    { "narrow window clamps",
      VTK_UNSIGNED_CHAR,
      10,
      20,
      30,
      10,
      20,
      0,
      40,
      20,
      true,
      -1,
      { { 0, 0, 0 }, { 0, 63, 127 }, { 0, 127, 255 } } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vtkNew<vtkRUVOTransferFunction2D> function;
    // AddWidget returns the index of the new widget. With just one widget at 0, the index 1 in the
    // table is past the end and -1 selects none.
    ASSERT_EQ(function->AddWidget(MakeWidget(c.lo, c.hi, c.peak, c.visible)), 0);
    vtkNew<vtkRUVOImageMapToWidgetColors> filter;
    // The pipeline holds a reference to the ramp, so it outlives the temporary smart pointer.
    filter->SetInputData(MakeRamp(c.type, c.a, c.b, c.c));
    filter->SetTransferFunction(function);
    filter->SetWindow(c.window);
    filter->SetLevel(c.level);
    filter->SetWidgetIndex(c.index);
    filter->Update();
    vtkImageData* out = filter->GetOutput();
    EXPECT_EQ(out->GetScalarType(), VTK_UNSIGNED_CHAR);
    EXPECT_EQ(out->GetNumberOfScalarComponents(), 3);
    EXPECT_EQ(Pixels(out), c.expected);
  }
}

TEST(vtkRUVOImageMapToWidgetColors, GradientsAreCentralInsideAndOneSidedAtTheBorder)
{
  // Values 0, 10, 40 with spacing 2: gradients 5, 10, 15. A widget over
  // gradients 0..10..20 (tent) weighs 0.5, 1, 0.5 at the three voxels.
  auto image = MakeRamp(VTK_SHORT, 0, 10, 40);
  // The first voxel uses (10 - 0) / 2 = 5, the middle one (40 - 0) / (2 x 2) = 10 and the last (40
  // - 10) / 2 = 15. Ignoring the spacing would double all three.
  image->SetSpacing(2, 1, 1);
  TransferFunction2DWidget w = MakeWidget(-1000, 1000, 10);
  w.Interpolation = 1;
  vtkNew<vtkRUVOTransferFunction2D> function;
  ASSERT_EQ(function->AddWidget(w), 0);
  vtkNew<vtkRUVOImageMapToWidgetColors> filter;
  filter->SetInputData(image);
  filter->SetTransferFunction(function);
  filter->SetWindow(255);
  filter->SetLevel(127.5);
  filter->SetWidgetIndex(0);
  filter->Update();
  std::vector<Rgb> px = Pixels(filter->GetOutput());
  // Fatal, since the lines below index the three pixels.
  ASSERT_EQ(px.size(), 3u);
  // The value term is near 1 over the wide tent; the gradient term decides.
  EXPECT_EQ(px[0][0], 127);
  EXPECT_EQ(px[1][0], 255);
  // 127 is 0.5 x 255 cut to a whole number, with nothing taken off for the value term. The value
  // 40 weighs 960 / 990 in the tent, and multiplying that in would give 123.
  EXPECT_EQ(px[2][0], 127);
}

TEST(vtkRUVOImageMapToWidgetColors, CacheSurvivesWindowChangesAndRefillsOnNewData)
{
  auto image = MakeRamp(VTK_UNSIGNED_CHAR, 10, 20, 30);
  vtkNew<vtkRUVOTransferFunction2D> function;
  ASSERT_EQ(function->AddWidget(MakeWidget(0, 40, 20)), 0);
  vtkNew<vtkRUVOImageMapToWidgetColors> filter;
  filter->SetInputData(image);
  filter->SetTransferFunction(function);
  filter->SetWindow(40);
  filter->SetLevel(20);
  filter->SetWidgetIndex(0);
  filter->Update();
  // The counter tells whether an update computed the gradients anew or used the cached ones.
  EXPECT_EQ(filter->GetGradientPasses(), 1);

  filter->SetLevel(30);
  filter->Update();
  EXPECT_EQ(filter->GetGradientPasses(), 1);
  // At level 30 the window covers 10 to 50, so value 20 gives 10 / 40 x 255 = 63.75, hence 63 and
  // 31. Red is still 255, as the widget has not changed.
  EXPECT_EQ(Pixels(filter->GetOutput())[1], (Rgb{ 255, 31, 63 }));

  // A widget change re-maps from the cache too.
  function->SetWidgetValueRange(0, 0, 40, 30);
  filter->Update();
  EXPECT_EQ(filter->GetGradientPasses(), 1);
  EXPECT_EQ(Pixels(filter->GetOutput())[2][0], 255);

  image->SetScalarComponentFromDouble(1, 0, 0, 0, 25);
  // Writing a voxel does not mark the image as changed. Without this call the next Update would
  // see nothing new and keep the old gradients.
  image->Modified();
  filter->Update();
  EXPECT_EQ(filter->GetGradientPasses(), 2);
}

TEST(vtkRUVOImageMapToWidgetColors, OtherScalarTypesReportUnknownScalarType)
{
  for (int type : { VTK_FLOAT, VTK_INT, VTK_DOUBLE }) {
    SCOPED_TRACE(type);
    vtkNew<vtkRUVOImageMapToWidgetColors> filter;
    vtkRUVOTestErrorCatcher errors(filter);
    // The values are those of a ramp that maps well as unsigned char, so the scalar type alone
    // causes the error.
    filter->SetInputData(MakeRamp(type, 10, 20, 30));
    filter->SetWindow(40);
    filter->SetLevel(20);
    filter->Update();
    EXPECT_NE(errors.Text.find("Execute: Unknown ScalarType"), std::string::npos);
    EXPECT_TRUE(Pixels(filter->GetOutput()).empty());
  }
}
