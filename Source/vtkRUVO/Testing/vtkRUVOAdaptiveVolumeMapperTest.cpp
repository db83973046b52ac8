#include "vtkRUVOAdaptiveVolumeMapper.h"
#include "vtkRUVOTestErrorCatcher.h"
#include "vtkRUVOTransferFunction2D.h"
#include "vtkVolumeProperty2.h"

#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkRectilinearGrid.h>
#include <vtkShortArray.h>
#include <vtkUnsignedCharArray.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {
// Reaches the mapper's preparation, tables, rays and tiles without a window.
class Probe : public vtkRUVOAdaptiveVolumeMapper
{
public:
  static Probe* New()
  {
    auto* probe = new Probe;
    probe->InitializeObjectBase();
    return probe;
  }
  using vtkRUVOAdaptiveVolumeMapper::BlockMaximum;
  using vtkRUVOAdaptiveVolumeMapper::BlockMinimum;
  using vtkRUVOAdaptiveVolumeMapper::CastPixel;
  using vtkRUVOAdaptiveVolumeMapper::CheckInput;
  using vtkRUVOAdaptiveVolumeMapper::ColorTable;
  using vtkRUVOAdaptiveVolumeMapper::GradientIndex;
  using vtkRUVOAdaptiveVolumeMapper::GradientRow;
  using vtkRUVOAdaptiveVolumeMapper::GradientScale;
  using vtkRUVOAdaptiveVolumeMapper::OpacityTable;
  using vtkRUVOAdaptiveVolumeMapper::OpacityThresholdValue;
  using vtkRUVOAdaptiveVolumeMapper::PixelsInterpolated;
  using vtkRUVOAdaptiveVolumeMapper::PrepareVolume;
  using vtkRUVOAdaptiveVolumeMapper::RaysCast;
  using vtkRUVOAdaptiveVolumeMapper::UpdateTransferFunction;
  using vtkRUVOAdaptiveVolumeMapper::ValueColumn;

  // A parallel view along +z in which pixel (x, y) looks down the volume
  // line x + 1/4, y + 1/4: device (x, y, z) maps to volume (5x + 4.75,
  // 5y + 4.75, 25z + 15), on a 10 x 10 viewport. Without the edge average
  // every cell is classified by its lower corner.
  void SetUpAxisView(bool edgeAverage = true)
  {
    const double elements[16] = { 5, 0, 0, 4.75, 0, 5, 0, 4.75, 0, 0, 25, 15, 0, 0, 0, 1 };
    this->NDCToVolume->DeepCopy(elements);
    this->ParallelProjection = true;
    this->PixelToNDC[0] = this->PixelToNDC[1] = 0.2;
    this->UpdateSkipLevels();
    this->LightCount = 0;
    this->EarlyTerminationThreshold = 0.005;
    if (!edgeAverage) {
      this->EdgeAverageThreshold = 65536;
    }
  }

  // One table entry for every value at or above `threshold`: opacity per
  // unit length, colour and diffuse byte.
  void SetUniformTable(int threshold, double opacity, const unsigned char rgbd[4])
  {
    this->OpacityThresholdValue = threshold;
    this->ValueColumn.assign(this->DataRange[1] - this->DataRange[0] + 16, 0);
    this->GradientRow.assign(65536, 0);
    this->OpacityTable.assign(1, opacity);
    this->ColorTable.assign(rgbd, rgbd + 4);
  }

  // The image rectangle [0, w) x [0, h) with the given mask (17 = no ray).
  void SetUpImage(int w, int h, const std::vector<unsigned char>& mask)
  {
    this->X0 = 0;
    this->X1 = w - 1;
    this->Y0 = 0;
    this->Y1 = h - 1;
    this->W = w;
    this->H = h;
    this->Image.assign(4 * static_cast<size_t>(w) * h, 0);
    this->BlockMask = mask;
    this->ReuseImage = false;
    this->HasOtherProps = false;
    this->LODActive = false;
  }
  void Tile()
  {
    const int tile[4] = { this->X0, this->X1, this->Y0, this->Y1 };
    this->RaysCast = 0;
    this->PixelsInterpolated = 0;
    this->RenderTile(tile);
  }
  const std::vector<unsigned char>& GetImage() const { return this->Image; }
};

vtkSmartPointer<vtkImageData> MakeImage(int nx,
                                        int ny,
                                        int nz,
                                        int type,
                                        const std::function<double(int, int, int)>& value,
                                        double spacingZ = 1.0)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(nx, ny, nz);
  image->SetSpacing(1.0, 1.0, spacingZ);
  image->AllocateScalars(type, 1);
  for (int z = 0; z < nz; ++z) {
    for (int y = 0; y < ny; ++y) {
      for (int x = 0; x < nx; ++x) {
        image->SetScalarComponentFromDouble(x, y, z, 0, value(x, y, z));
      }
    }
  }
  return image;
}

TEST(AdaptiveVolumeMapper, InputChecksGiveTheirMessages)
{
  auto floats = MakeImage(4, 4, 4, VTK_FLOAT, [](int, int, int) { return 1.0; });
  auto slice = MakeImage(4, 4, 1, VTK_UNSIGNED_CHAR, [](int, int, int) { return 1.0; });
  auto colour = vtkSmartPointer<vtkImageData>::New();
  colour->SetDimensions(4, 4, 4);
  colour->AllocateScalars(VTK_UNSIGNED_CHAR, 3);
  auto flat = vtkSmartPointer<vtkRectilinearGrid>::New();
  flat->SetDimensions(4, 1, 4);
  vtkNew<vtkDoubleArray> four, one;
  for (int i = 0; i < 4; ++i) {
    four->InsertNextValue(i);
  }
  one->InsertNextValue(0);
  flat->SetXCoordinates(four);
  flat->SetYCoordinates(one);
  flat->SetZCoordinates(four);
  vtkNew<vtkUnsignedCharArray> flatScalars;
  flatScalars->SetNumberOfTuples(16);
  flatScalars->FillValue(1);
  flat->GetPointData()->SetScalars(flatScalars);
  auto polygons = vtkSmartPointer<vtkPolyData>::New();

  struct Case
  {
    const char* Name;
    vtkDataSet* Input;
    const char* Message;
  };
  const Case cases[] = {
    { "no input", nullptr, "Volume mapper: No data to render." },
    { "poly data", polygons, "Volume mapper: this data format is not supported" },
    { "float scalars", floats, "Volume mapper: the data type is not supported" },
    { "one slice", slice, "Volume mapper: 2D datasets are not supported" },
    { "three components", colour, "Volume mapper: only monochrome images are supported." },
    { "grid with one y coordinate", flat, "Volume mapper: the dataset is empty." },
  };
  for (const Case& c : cases) {
    vtkNew<Probe> mapper;
    mapper->SetInput(c.Input);
    vtkRUVOTestErrorCatcher errors(mapper);
    EXPECT_FALSE(mapper->PrepareVolume()) << c.Name;
    EXPECT_NE(errors.Text.find(c.Message), std::string::npos) << c.Name << ": " << errors.Text;
    const int* range = mapper->GetDataRange();
    EXPECT_EQ(INT_MIN, range[0]) << c.Name;
    EXPECT_EQ(INT_MAX, range[1]) << c.Name;
    EXPECT_EQ(1e299, mapper->GetGradientRange()[1]) << c.Name;
  }
}

TEST(AdaptiveVolumeMapper, PreparationRangesAndGradientIndices)
{
  {
    // A constant volume: no gradient anywhere, the maximum becomes 0.01.
    vtkNew<Probe> mapper;
    mapper->SetInput(MakeImage(5, 5, 5, VTK_UNSIGNED_CHAR, [](int, int, int) { return 42; }));
    ASSERT_TRUE(mapper->PrepareVolume());
    EXPECT_EQ(42, mapper->GetDataRange()[0]);
    EXPECT_EQ(42, mapper->GetDataRange()[1]);
    EXPECT_FLOAT_EQ(0.01f, mapper->GetGradientRange()[1]);
    for (auto g : mapper->GradientIndex) {
      ASSERT_EQ(0, g);
    }
  }
  {
    // A ramp x + 10 y (signed, around zero): the gradient (1, 10, 0) is the
    // same everywhere, one-sided differences at the faces included.
    vtkNew<Probe> mapper;
    mapper->SetInput(
      MakeImage(6, 5, 4, VTK_SHORT, [](int x, int y, int) { return x + 10 * y - 30; }));
    ASSERT_TRUE(mapper->PrepareVolume());
    EXPECT_EQ(-30, mapper->GetDataRange()[0]);
    EXPECT_EQ(5 + 40 - 30, mapper->GetDataRange()[1]);
    EXPECT_NEAR(std::sqrt(101.0), mapper->GetGradientRange()[1], 1e-12);
    for (auto g : mapper->GradientIndex) {
      ASSERT_EQ(65535, g);
    }
  }
}

TEST(AdaptiveVolumeMapper, BlocksShareTheVoxelsOnTheirEdges)
{
  // 17 voxels along x make three blocks; a voxel on x = 8 or x = 16 belongs
  // to the blocks on both sides, one on x = 0 only to the first.
  struct Case
  {
    int X;
    int Maxima[3];
  };
  const Case cases[] = {
    { 0, { 100, 0, 0 } }, { 7, { 100, 0, 0 } },    { 8, { 100, 100, 0 } },
    { 9, { 0, 100, 0 } }, { 16, { 0, 100, 100 } },
  };
  for (const Case& c : cases) {
    vtkNew<Probe> mapper;
    mapper->SetInput(MakeImage(17, 3, 3, VTK_UNSIGNED_CHAR, [&](int x, int y, int z) {
      return (x == c.X && y == 1 && z == 1) ? 100 : 0;
    }));
    ASSERT_TRUE(mapper->PrepareVolume());
    ASSERT_EQ(3u, mapper->BlockMaximum.size());
    for (int b = 0; b < 3; ++b) {
      EXPECT_EQ(c.Maxima[b], mapper->BlockMaximum[b]) << "voxel x " << c.X << ", block " << b;
      EXPECT_EQ(0, mapper->BlockMinimum[b]);
    }
  }
}

TransferFunction2DWidget Widget(double vmin, double vmax, double gmin, double gmax)
{
  TransferFunction2DWidget w;
  w.Interpolation = 0;
  w.ValueMin = vmin;
  w.ValueMax = vmax;
  w.ValuePeak = 0.5 * (vmin + vmax);
  w.GradientMin = gmin;
  w.GradientMax = gmax;
  w.GradientPeak = gmin;
  w.Color[0] = 1.0;
  w.Color[1] = 0.5;
  w.Color[2] = 0.0;
  w.Opacity = 0.8;
  return w;
}

TEST(AdaptiveVolumeMapper, TransferFunctionTables)
{
  // Values -100..100 along x; gradient magnitude 1 everywhere.
  auto ramp = MakeImage(201, 2, 2, VTK_SHORT, [](int x, int, int) { return x - 100; });
  struct Case
  {
    const char* Name;
    TransferFunction2DWidget Widget;
    bool Sampled;
    int Threshold, Columns, Rows;
  };
  const Case cases[] = {
    // Negative bounds are rounded down, not towards zero.
    { "negative bounds", Widget(-50.5, -20.5, 0, 0.5), true, -51, 31, 255 },
    { "value range wider than the data", Widget(-1000, 1000, 0, 0.5), true, -100, 201, 255 },
    { "few gradient indices", Widget(0, 10, 0.5, 0.5 + 60.0 / 65535), true, 0, 11, 61 },
    { "hidden widget",
      [] {
        auto w = Widget(0, 10, 0, 0.5);
        w.Visible = false;
        return w;
      }(),
      false,
      0,
      0,
      0 },
  };
  for (const Case& c : cases) {
    vtkNew<Probe> mapper;
    mapper->SetInput(ramp);
    ASSERT_TRUE(mapper->PrepareVolume());
    vtkNew<vtkRUVOTransferFunction2D> function;
    ASSERT_EQ(0, function->AddWidget(c.Widget)) << c.Name;
    vtkNew<vtkVolumeProperty2> property;
    property->SetRUVOTransferFunction2D(function);
    ASSERT_EQ(c.Sampled, mapper->UpdateTransferFunction(property)) << c.Name;
    if (!c.Sampled) {
      EXPECT_TRUE(mapper->OpacityTable.empty()) << c.Name;
      continue;
    }
    EXPECT_EQ(c.Threshold, mapper->OpacityThresholdValue) << c.Name;
    ASSERT_EQ(size_t(c.Columns) * c.Rows, mapper->OpacityTable.size()) << c.Name;
    // Columns: values at and below the threshold take the first, values
    // above the range the last.
    const int low = mapper->GetDataRange()[0];
    EXPECT_EQ(0, mapper->ValueColumn[-100 - low]) << c.Name;
    EXPECT_EQ(c.Columns - 1, mapper->ValueColumn[100 - low]) << c.Name;
    EXPECT_EQ(1, mapper->ValueColumn[c.Threshold + 1 - low]) << c.Name;
    EXPECT_EQ((c.Rows - 1) * c.Columns, mapper->GradientRow[65535]) << c.Name;
    // Entries are weights times the widget's opacity, somewhere reached.
    const int g =
      static_cast<int>(0.5 * (c.Widget.GradientMin + c.Widget.GradientMax) * mapper->GradientScale);
    double largest = 0;
    for (int v = std::max(c.Threshold, -100); v <= std::min(c.Threshold + c.Columns - 1, 100);
         ++v) {
      const double a = mapper->OpacityTable[mapper->ValueColumn[v - low] + mapper->GradientRow[g]];
      EXPECT_GE(a, 0.0) << c.Name;
      EXPECT_LE(a, 0.8 + 1e-12) << c.Name;
      largest = std::max(largest, a);
    }
    EXPECT_GT(largest, 0.0) << c.Name;
    // A second call with nothing changed keeps the tables.
    EXPECT_TRUE(mapper->UpdateTransferFunction(property));
  }
}

struct RayCase
{
  const char* Name;
  double Spacing;        // along z
  double Opacity;        // per unit length
  unsigned char Rgbd[4]; // colour and diffuse byte
  double PixelX;
  bool EdgeAverage;
  unsigned char Expected[4];
};

TEST(AdaptiveVolumeMapper, OneRayAgainstAHandComputation)
{
  const unsigned char untouched = 7;
  // A slab of value 100 on z = 3, 4, 5 in a 10^3 volume of zeros.
  const RayCase cases[] = {
    // Opacity 1 over a cell of length 3 stops the ray at once.
    { "opacity 1 over length 3", 3.0, 1.0, { 200, 100, 50, 0 }, 4, false, { 200, 100, 50, 255 } },
    // Opacity 0.5 over three unit cells: T = 1/8 after the slab.
    { "three half-opaque cells", 1.0, 0.5, { 200, 100, 40, 0 }, 4, false, { 175, 87, 35, 223 } },
    // The same with the eight-corner average on the slab's strong edges:
    // cells z = 2 and 5 have half their corners in the slab (opacity 1/4),
    // T = (3/4)^2 (1/2)^2.
    { "three half-opaque cells, edges averaged",
      1.0,
      0.5,
      { 200, 100, 40, 0 },
      4,
      true,
      { 171, 85, 34, 219 } },
    // No lights: a fully diffuse colour comes out black.
    { "diffuse without lights", 1.0, 1.0, { 200, 100, 40, 255 }, 4, false, { 0, 0, 0, 255 } },
    // A summed opacity above 1 over fractional cells stays finite.
    { "opacity above 1, half cells",
      0.5,
      1.5,
      { 255, 255, 255, 0 },
      4,
      false,
      { 255, 255, 255, 255 } },
    // Outside the box the pixel keeps what it held.
    { "miss",
      1.0,
      1.0,
      { 200, 100, 40, 0 },
      12,
      false,
      { untouched, untouched, untouched, untouched } },
  };
  for (const RayCase& c : cases) {
    vtkNew<Probe> mapper;
    mapper->SetInput(MakeImage(
      10,
      10,
      10,
      VTK_UNSIGNED_CHAR,
      [](int, int, int z) { return z >= 3 && z <= 5 ? 100 : 0; },
      c.Spacing));
    ASSERT_TRUE(mapper->PrepareVolume());
    mapper->SetUniformTable(100, c.Opacity, c.Rgbd);
    mapper->SetUpAxisView(c.EdgeAverage);
    unsigned char pixel[4] = { untouched, untouched, untouched, untouched };
    const double at[3] = { c.PixelX, 4, 1 };
    mapper->CastPixel(at, pixel);
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(c.Expected[b], pixel[b]) << c.Name << ", byte " << b;
    }
  }
}

TEST(AdaptiveVolumeMapper, TileFillingFollowsTheMask)
{
  // Every ray gives the same colour: an opaque constant volume.
  struct Case
  {
    const char* Name;
    int W, H;
    std::function<bool(int, int)> Covered;
    int Rays; // -1: not checked
  };
  const Case cases[] = {
    { "all covered", 10, 10, [](int, int) { return true; }, -1 },
    { "narrow tile casts every pixel", 2, 10, [](int, int) { return true; }, 20 },
    { "left half covered", 10, 10, [](int x, int) { return x < 5; }, -1 },
    { "nothing covered", 10, 10, [](int, int) { return false; }, 0 },
  };
  for (const Case& c : cases) {
    vtkNew<Probe> mapper;
    mapper->SetInput(MakeImage(11, 11, 10, VTK_UNSIGNED_CHAR, [](int, int, int) { return 100; }));
    ASSERT_TRUE(mapper->PrepareVolume());
    const unsigned char rgbd[4] = { 90, 60, 30, 0 };
    mapper->SetUniformTable(100, 1.0, rgbd);
    mapper->SetUpAxisView();
    std::vector<unsigned char> mask(c.W * c.H);
    int covered = 0;
    for (int y = 0; y < c.H; ++y) {
      for (int x = 0; x < c.W; ++x) {
        mask[y * c.W + x] = c.Covered(x, y) ? 0 : 17;
        covered += c.Covered(x, y) ? 1 : 0;
      }
    }
    mapper->SetUpImage(c.W, c.H, mask);
    mapper->Tile();
    // Every covered pixel is reached once, by a ray or from its neighbours.
    EXPECT_EQ(covered, mapper->RaysCast + mapper->PixelsInterpolated) << c.Name;
    if (c.Rays >= 0) {
      EXPECT_EQ(c.Rays, mapper->RaysCast) << c.Name;
    }
    if (covered == c.W * c.H && c.W > 4) {
      EXPECT_GT(mapper->PixelsInterpolated, 0) << c.Name;
    }
    const std::vector<unsigned char>& image = mapper->GetImage();
    for (int y = 0; y < c.H; ++y) {
      for (int x = 0; x < c.W; ++x) {
        const unsigned char* p = &image[4 * (y * c.W + x)];
        const bool on = c.Covered(x, y);
        EXPECT_EQ(on ? 90 : 0, p[0]) << c.Name << " at " << x << ", " << y;
        EXPECT_EQ(on ? 255 : 0, p[3]) << c.Name << " at " << x << ", " << y;
      }
    }
  }
}
} // namespace
