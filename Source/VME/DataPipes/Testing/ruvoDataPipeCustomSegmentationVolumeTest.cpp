// The segmentation pipe on small synthetic volumes with known answers:
// thresholds (global, double, per slice range), region growing from a seed
// into one of two blobs, manual and refinement masks, which steps run
// again, the slice-range checks and the copy of every setting.
#include "ruvoDataPipeCustomSegmentationVolume.h"

#include "ruvoAutoPointer.h"
#include "ruvoTestLog.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMESegmentationVolume.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkRectilinearGrid.h>
#include <vtkSmartPointer.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// NX and NY differ, so a volume with the two swapped still has 96 points but another shape. The
// mask tests below depend on that.
const int NX = 6;
const int NY = 4;
const int NZ = 4;
const int Count = NX * NY * NZ;

// The place of a point in the flat value arrays, with i running fastest, then j, then k. Point (1,
// 2, 3) is at 1 + 6 * (2 + 4 * 3) = 85, and the last point (5, 3, 3) is at 95, which is Count - 1.
int Index(int i, int j, int k)
{
  return i + NX * (j + NY * k);
}

// An image of nx x ny x nz points whose value at (i, j, k) is f(i, j, k).
vtkSmartPointer<vtkImageData> Image(std::function<double(int, int, int)> f,
                                    int nx = NX,
                                    int ny = NY,
                                    int nz = NZ)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(nx, ny, nz);
  vtkNew<vtkDoubleArray> scalars;
  // The cast comes first so that the whole product is computed as vtkIdType rather than int.
  scalars->SetNumberOfTuples(static_cast<vtkIdType>(nx) * ny * nz);
  for (int k = 0; k < nz; ++k) {
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        // The index is built from the nx and ny passed in. Index() knows only the fixed test size
        // and would misplace values in images of other sizes.
        scalars->SetValue(i + nx * (j + ny * k), f(i, j, k));
      }
    }
  }
  image->GetPointData()->SetScalars(scalars);
  return image;
}

// Two blobs of value 100 (i = 0..1 and i = 4..5) in a background of 0.
double TwoBlobs(int i, int, int)
{
  // Columns i = 2 and 3 stay at 0 in every row and slice, so the blobs never touch and region
  // growing cannot cross from one to the other.
  return (i <= 1 || i >= 4) ? 100.0 : 0.0;
}

// The mask values of a data set, in VTK point order.
std::vector<int> Values(vtkDataSet* data)
{
  std::vector<int> values;
  // A null data set or one without scalars gives an empty vector, so a comparison with an expected
  // mask fails instead of crashing the test.
  vtkDataArray* scalars =
    data != nullptr && data->GetPointData() ? data->GetPointData()->GetScalars() : nullptr;
  for (vtkIdType n = 0; scalars != nullptr && n < scalars->GetNumberOfTuples(); ++n) {
    values.push_back(static_cast<int>(scalars->GetComponent(n, 0)));
  }
  return values;
}

// The mask a test expects, 255 where `inside` holds and 0 elsewhere, in the same order as
// Values(). It holds Count entries in every case, so it fits only results on the NX x NY x NZ
// grid.
std::vector<int> Expected(std::function<bool(int, int, int)> inside)
{
  std::vector<int> values(Count, 0);
  for (int k = 0; k < NZ; ++k) {
    for (int j = 0; j < NY; ++j) {
      for (int i = 0; i < NX; ++i) {
        values[Index(i, j, k)] = inside(i, j, k) ? 255 : 0;
      }
    }
  }
  return values;
}

// Wraps a data set in a volume node at time 0. The check is an EXPECT because gtest's ASSERT
// macros cannot be used in a function that returns a value.
ruvoAutoPointer<ruvoVMEVolumeGray> Volume(vtkDataSet* data)
{
  ruvoAutoPointer<ruvoVMEVolumeGray> volume = ruvoVMEVolumeGray::New();
  EXPECT_EQ(0, volume->SetData(data, 0, 0));
  return volume;
}

// Use() has to run before Pipe() or Result(), since both go through m_Node. Result() asks the
// node's output for its data, which brings the pipe up to date. The node is declared after the
// volume and so is destroyed before it.
class SegmentationPipe : public ::testing::Test
{
protected:
  // A segmentation node over a volume with the data given.
  void Use(vtkDataSet* data)
  {
    m_Volume = Volume(data);
    m_Node = ruvoVMESegmentationVolume::New();
    // A failure here leaves Use() only; the test body that called it still goes on.
    ASSERT_EQ(0, m_Node->SetVolumeLink(m_Volume));
    Pipe()->DependOnVMETimeOff();
  }
  ruvoDataPipeCustomSegmentationVolume* Pipe() { return m_Node->GetSegmentationPipe(); }
  std::vector<int> Result() { return Values(m_Node->GetOutput()->GetVTKData()); }

  ruvoAutoPointer<ruvoVMEVolumeGray> m_Volume;
  ruvoAutoPointer<ruvoVMESegmentationVolume> m_Node;
};

// All cases run on one pipe, so each setting has to replace the one before. Both limits of a
// double threshold belong to the mask: 100..200 takes all of slice 1 (100 to 150) and column i = 0
// of slice 2 (200), 28 points in all.
TEST_F(SegmentationPipe, GlobalThresholdsSingleAndDouble)
{
  // Value 10 i + 100 k: slice k holds 100 k .. 100 k + 50.
  Use(Image([](int i, int, int k) { return 10.0 * i + 100.0 * k; }));
  struct Case
  {
    const char* name;
    int useDouble;
    double lower;
    // Has no effect in the single cases: it is 0 there, yet every value from `lower` upwards is
    // expected in the mask.
    double upper;
    std::function<bool(double)> inside;
  };
  // Voxel values are multiples of 10, so v > 200 and v >= 200.1 pick the same points. A limit of
  // 100.1 differs from 100 only in losing column i = 0 of slice 1.
  const Case cases[] = {
    { "single 100", 0, 100, 0, [](double v) { return v >= 100; } },
    { "single 99.9", 0, 99.9, 0, [](double v) { return v >= 99.9; } },
    { "single 100.1", 0, 100.1, 0, [](double v) { return v >= 100.1; } },
    { "double 100..200", 1, 100, 200, [](double v) { return v >= 100 && v <= 200; } },
    { "double 120..130", 1, 120, 130, [](double v) { return v >= 120 && v <= 130; } },
    { "double 200.1..250", 1, 200.1, 250, [](double v) { return v > 200 && v <= 250; } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe()->SetAutomaticSegmentationThresholdModality(0);
    Pipe()->SetUseDoubleThreshold(c.useDouble);
    Pipe()->SetAutomaticSegmentationGlobalThreshold(c.lower, c.upper);
    EXPECT_EQ(Expected([&](int i, int, int k) { return c.inside(10.0 * i + 100.0 * k); }),
              Result());
  }
}

// With modality 1 each range brings its own thresholds, given as first slice, last slice, lower
// and upper. Here 120..130 selects i = 2 and 3 in slice 1, and 200..210 selects i = 0 and 1 in
// slice 2.
TEST_F(SegmentationPipe, RangeModalityLeavesSlicesOutsideTheRangesEmpty)
{
  Use(Image([](int i, int, int k) { return 10.0 * i + 100.0 * k; }));
  Pipe()->SetAutomaticSegmentationThresholdModality(1);
  Pipe()->SetUseDoubleThreshold(1);
  // Slice 0 and 3 belong to no range.
  ASSERT_EQ(0, Pipe()->AddRange(1, 1, 120, 130));
  ASSERT_EQ(0, Pipe()->AddRange(2, 2, 200, 210));
  EXPECT_EQ(Expected([](int i, int, int k) {
              const double v = 10.0 * i + 100.0 * k;
              return (k == 1 && v >= 120 && v <= 130) || (k == 2 && v >= 200 && v <= 210);
            }),
            Result());
}

TEST_F(SegmentationPipe, NewRangesThatTouchAnExistingOneAreRefused)
{
  Use(Image(TwoBlobs, NX, NY, 30));
  ASSERT_EQ(0, Pipe()->AddRange(0, 10, 50, 0));
  struct Case
  {
    int first;
    int last;
    int result;
    const char* message;
  };
  // The order matters because accepted ranges stay in the list. 11..12 and then 13..13 are
  // accepted since they only adjoin their neighbours and share no slice with them.
  const Case cases[] = {
    { 5, 20, 1, "Overlaps of slices range" },
    { 5, 10, 1, "Slice already inserted in the automatic segmentation" },
    { 0, 3, 1, "Slice already inserted in the automatic segmentation" },
    { 20, 10, 1, "Lower slice index is higher than upper slice index" },
    { 3, 5, 1, "Overlaps of slices range" },   // inside the existing one
    { -4, 0, 1, "Overlaps of slices range" },  // shares slice 0
    { -4, 30, 1, "Overlaps of slices range" }, // holds the existing one
    { 11, 12, 0, "" },
    { 13, 13, 0, "" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    ruvoTestLog log;
    const std::size_t before = Pipe()->GetRanges().size();
    EXPECT_EQ(c.result, Pipe()->AddRange(c.first, c.last, 1, 2));
    // A refused range must leave the list as it was; an accepted one adds exactly one entry.
    EXPECT_EQ(before + (c.result == 0 ? 1 : 0), Pipe()->GetRanges().size());
    if (c.result != 0) {
      EXPECT_TRUE(log.Contains(c.message)) << log.Text();
    }
  }
  // The index to skip lets a range be checked against the others only.
  ruvoTestLog log;
  // The list now holds 0..10, 11..12 and 13..13. With entry 0 skipped, 0..9 collides with nothing,
  // while 0..11 still meets 11..12 at slice 11.
  EXPECT_EQ(0, Pipe()->CheckNewRange(0, 9, 0));
  EXPECT_EQ(1, Pipe()->CheckNewRange(0, 11, 0));
}

// On a node without a volume link AddRange returns 1 and stores nothing, even though the range is
// well ordered and the list is empty.
TEST_F(SegmentationPipe, RangesNeedTheNodesData)
{
  ruvoAutoPointer<ruvoVMESegmentationVolume> unlinked = ruvoVMESegmentationVolume::New();
  EXPECT_EQ(1, unlinked->GetSegmentationPipe()->AddRange(0, 1, 0, 0));
  EXPECT_TRUE(unlinked->GetSegmentationPipe()->GetRanges().empty());
}

TEST_F(SegmentationPipe, RegionGrowingTakesTheSeedsBlobOnly)
{
  Use(Image(TwoBlobs));
  Pipe()->SetUseDoubleThreshold(0);
  // The automatic step finds nothing.
  Pipe()->SetAutomaticSegmentationGlobalThreshold(1000, 0);
  // No voxel reaches 1000, so the automatic mask is empty and whatever shows up later in this test
  // comes from region growing.
  EXPECT_EQ(std::vector<int>(Count, 0), Result());
  // Before a slice range is set, region growing covers the whole volume, here slices 0 to 3.
  EXPECT_EQ(0, Pipe()->GetRegionGrowingFirstSlice());
  EXPECT_EQ(NZ - 1, Pipe()->GetRegionGrowingLastSlice());

  Pipe()->SetRegionGrowingThresholds(50, 150);
  Pipe()->AddSeed(0, 1, 2);
  // The seed lies in row 1 of slice 2, yet the growth fills the left blob in all rows and slices.
  // The gap of zeros is below the lower threshold of 50 and stops it before the right blob.
  EXPECT_EQ(Expected([](int i, int, int) { return i <= 1; }), Result());
  EXPECT_EQ(Values(Pipe()->GetRegionGrowingResult()), Result());

  // A second seed in the other blob takes both.
  Pipe()->AddSeed(5, 0, 0);
  EXPECT_EQ(Expected([](int i, int, int) { return i <= 1 || i >= 4; }), Result());

  // Outside the slice range only the automatic mask counts.
  Pipe()->SetRegionGrowingSliceRange(1, 2);
  // Both ends of the range count. The seed (5, 0, 0) lies in slice 0, outside 1..2, and its blob
  // still appears in slices 1 and 2: the range limits which slices receive the grown region, not
  // which seeds are used.
  EXPECT_EQ(Expected([](int i, int, int k) { return (i <= 1 || i >= 4) && k >= 1 && k <= 2; }),
            Result());
}

// The growing thresholds 50..150 leave out the right blob's 300 and the automatic threshold of 250
// leaves out the left blob's 100, so a result with both blobs must be the union of the two steps.
TEST_F(SegmentationPipe, RegionGrowingAddsToTheAutomaticMask)
{
  // Blob values: left 100, right 300; the automatic threshold finds the right one.
  Use(Image([](int i, int, int) { return i <= 1 ? 100.0 : (i >= 4 ? 300.0 : 0.0); }));
  Pipe()->SetUseDoubleThreshold(0);
  Pipe()->SetAutomaticSegmentationGlobalThreshold(250, 0);
  Pipe()->SetRegionGrowingThresholds(50, 150);
  Pipe()->AddSeed(1, 3, 3);
  EXPECT_EQ(Expected([](int i, int, int) { return i <= 1 || i >= 4; }), Result());
  // The automatic result still holds the right blob alone, so region growing must not write into
  // that mask.
  EXPECT_EQ(Expected([](int i, int, int) { return i >= 4; }), Values(Pipe()->GetAutomaticResult()));
}

// Each coordinate has to be checked by itself. Taken as a flat index, the seed (6, 0, 0) would be
// 6, the same as point (0, 1, 0) in the left blob, and would wrongly grow a region.
TEST_F(SegmentationPipe, SeedsOutsideTheVolumeTakeNoPart)
{
  Use(Image(TwoBlobs));
  Pipe()->SetAutomaticSegmentationGlobalThreshold(1000, 0);
  Pipe()->SetRegionGrowingThresholds(50, 150);
  ruvoTestLog log;
  Pipe()->AddSeed(NX, 0, 0);
  Pipe()->AddSeed(0, -1, 0);
  EXPECT_EQ(std::vector<int>(Count, 0), Result());
  EXPECT_TRUE(log.Contains("seed outside the volume"));
}

TEST_F(SegmentationPipe, ManualMaskInvertsWhereItIsSet)
{
  Use(Image(TwoBlobs));
  // No modality is set here, so this relies on the pipe starting with a single global threshold,
  // where the upper value of 0 cuts nothing off.
  Pipe()->SetAutomaticSegmentationGlobalThreshold(50, 0);
  const auto automatic = Expected([](int i, int, int) { return i <= 1 || i >= 4; });
  EXPECT_EQ(automatic, Result());

  // The mask covers column i = 1 (inside the left blob) and i = 2 (outside).
  auto maskVolume = Volume(Image([](int i, int, int) { return (i == 1 || i == 2) ? 255.0 : 0.0; }));
  m_Node->SetManualVolumeMaskLink(maskVolume);
  // Where the mask is set the automatic value flips: i = 1 goes from 255 to 0 and i = 2 from 0 to
  // 255. Elsewhere it stays.
  const auto manual = Expected([](int i, int, int) { return i == 0 || i == 2 || i >= 4; });
  EXPECT_EQ(manual, Result());
  EXPECT_EQ(manual, Values(Pipe()->GetManualResult()));

  // The refinement works on top of the manual result.
  auto refinement =
    Volume(Image([](int i, int, int k) { return (i == 2 && k == 0) ? 255.0 : 0.0; }));
  Pipe()->SetRefinementVolumeMask(refinement);
  // The refinement flips as well, but starts from the manual result. Column i = 2, just switched
  // on by the manual mask, goes back to 0 in slice 0 only.
  const auto refined =
    Expected([](int i, int, int k) { return i == 0 || (i == 2 && k != 0) || i >= 4; });
  EXPECT_EQ(refined, Result());
  EXPECT_EQ(refined, Values(Pipe()->GetRefinementResult()));

  // Without the masks the automatic mask is back.
  m_Node->SetManualVolumeMaskLink(nullptr);
  Pipe()->SetRefinementVolumeMask(nullptr);
  // Taking the masks away must undo both flips, so the steps may not change the automatic mask
  // itself.
  EXPECT_EQ(automatic, Result());
}

// A mask that does not fit is reported and ignored, and the output stays the automatic mask. The
// masks are 255 throughout, so using one by mistake would invert what it covers.
TEST_F(SegmentationPipe, MasksOfAnotherShapeAreRefused)
{
  Use(Image(TwoBlobs));
  Pipe()->SetAutomaticSegmentationGlobalThreshold(50, 0);
  const auto automatic = Expected([](int i, int, int) { return i <= 1 || i >= 4; });
  struct Case
  {
    const char* name;
    vtkSmartPointer<vtkImageData> mask;
  };
  // The transposed mask has 4 x 6 x 4 = 96 points like the volume, so comparing point counts is
  // not enough. The others have 80 and 120 points.
  const Case cases[] = {
    // Same number of points, other dimensions.
    { "transposed", Image([](int, int, int) { return 255.0; }, NY, NX, NZ) },
    { "one point fewer", Image([](int, int, int) { return 255.0; }, NX - 1, NY, NZ) },
    { "one slice more", Image([](int, int, int) { return 255.0; }, NX, NY, NZ + 1) },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mask = Volume(c.mask);
    ruvoTestLog log;
    m_Node->SetManualVolumeMaskLink(mask);
    EXPECT_EQ(automatic, Result());
    EXPECT_TRUE(log.Contains("Error! Wrong manual volume mask"));
    // Unlinks the refused mask, so that the next case starts from the automatic mask alone.
    m_Node->SetManualVolumeMaskLink(nullptr);
  }
}

TEST_F(SegmentationPipe, OnlyTheChangedStepAndTheStepsAfterItRunAgain)
{
  auto first = Image(TwoBlobs);
  Use(first);
  Pipe()->SetAutomaticSegmentationGlobalThreshold(50, 0);
  const auto automatic = Expected([](int i, int, int) { return i <= 1 || i >= 4; });
  // This request makes the pipe compute and keep the automatic mask; the rest of the test depends
  // on it being there before the volume data changes.
  EXPECT_EQ(automatic, Result());

  // New volume data that the pipe is not told about.
  ASSERT_EQ(0, m_Volume->SetData(Image([](int, int, int) { return 0.0; }), 0, 0));
  auto mask = Volume(Image([](int i, int, int) { return i == 0 ? 255.0 : 0.0; }));
  m_Node->SetManualVolumeMaskLink(mask);
  // The automatic mask is the old one; only the mask step ran.
  EXPECT_EQ(automatic, Values(Pipe()->GetAutomaticResult()));
  // The kept mask has i = 0, 1, 4 and 5 set, and the manual mask flips i = 0 off. Had the
  // automatic step run on the new all-zero data, only i = 0 would be set.
  EXPECT_EQ(Expected([](int i, int, int) { return i == 1 || i >= 4; }), Result());

  // A threshold change runs the automatic step on the new data.
  Pipe()->SetAutomaticSegmentationGlobalThreshold(50, 0);
  // The threshold was set to the values it already had, and that alone must make the automatic
  // step run. It now finds nothing, so the manual mask turns column i = 0 on.
  EXPECT_EQ(Expected([](int i, int, int) { return i == 0; }), Result());
}

TEST_F(SegmentationPipe, RectilinearGridsGiveGridResults)
{
  auto image = Image(TwoBlobs);
  auto grid = vtkSmartPointer<vtkRectilinearGrid>::New();
  grid->SetDimensions(NX, NY, NZ);
  // Returns n coordinates from 0 in equal steps; coords(NZ, 3.0) gives 0, 3, 6 and 9.
  auto coords = [](int n, double step) {
    auto array = vtkSmartPointer<vtkDoubleArray>::New();
    for (int i = 0; i < n; ++i) {
      array->InsertNextValue(i * step);
    }
    return array;
  };
  grid->SetXCoordinates(coords(NX, 0.5));
  grid->SetYCoordinates(coords(NY, 2.0));
  grid->SetZCoordinates(coords(NZ, 3.0));
  // The grid can share the image's scalars because both data sets number their points with x
  // fastest.
  grid->GetPointData()->SetScalars(image->GetPointData()->GetScalars());
  Use(grid);
  Pipe()->SetAutomaticSegmentationGlobalThreshold(1000, 0);
  Pipe()->SetRegionGrowingThresholds(50, 150);
  // Seeds are point indices, not positions: (5, 3, 3) is the grid's last point, which lies at
  // (2.5, 6, 9).
  Pipe()->AddSeed(5, 3, 3);
  vtkDataSet* result = m_Node->GetOutput()->GetVTKData();
  ASSERT_NE(nullptr, vtkRectilinearGrid::SafeDownCast(result));
  // Entry 5 is the largest z. The value 9 shows that the result took over the grid's own
  // coordinates; with unit spacing it would be 3.
  EXPECT_DOUBLE_EQ(9.0, result->GetBounds()[5]);
  EXPECT_EQ(Expected([](int i, int, int) { return i >= 4; }), Values(result));
}

// A null volume and one without data are both refused with 1, and the volume set before stays in
// use, on the pipe as well as on the node's link.
TEST_F(SegmentationPipe, VolumesWithoutUsableDataAreRefused)
{
  Use(Image(TwoBlobs));
  ruvoAutoPointer<ruvoVMEVolumeGray> empty = ruvoVMEVolumeGray::New();
  EXPECT_EQ(1, Pipe()->SetVolume(nullptr));
  EXPECT_EQ(1, Pipe()->SetVolume(empty));
  EXPECT_EQ(static_cast<ruvoVME*>(m_Volume), Pipe()->GetVolume());
  EXPECT_EQ(1, m_Node->SetVolumeLink(empty));
  EXPECT_EQ(static_cast<ruvoVME*>(m_Volume), m_Node->GetVolumeLink());
}

TEST_F(SegmentationPipe, CopyKeepsEverySetting)
{
  Use(Image([](int i, int, int k) { return 10.0 * i + 100.0 * k; }, NX, NY, 12));
  // Both masks are 0 throughout, so they flip nothing. They are here only so that the copy has
  // nodes to take over.
  auto mask = Volume(Image([](int, int, int) { return 0.0; }, NX, NY, 12));
  auto refinement = Volume(Image([](int, int, int) { return 0.0; }, NX, NY, 12));
  Pipe()->SetManualVolumeMask(mask);
  Pipe()->SetRefinementVolumeMask(refinement);
  Pipe()->SetAutomaticSegmentationThresholdModality(1);
  Pipe()->SetUseDoubleThreshold(1);
  // Modality 1 uses the ranges, so these values do not shape the mask; they are set to show that
  // idle settings are copied too. Both are exact in binary, which allows the plain equality checks
  // below.
  Pipe()->SetAutomaticSegmentationGlobalThreshold(12.5, 87.5);
  ASSERT_EQ(0, Pipe()->AddRange(0, 3, 10, 20));
  ASSERT_EQ(0, Pipe()->AddRange(5, 9, 530, 540));
  Pipe()->SetRegionGrowingThresholds(-3, 33);
  Pipe()->AddSeed(1, 2, 3);
  Pipe()->AddSeed(4, 0, 11);
  Pipe()->SetRegionGrowingSliceRange(2, 7);
  const std::vector<int> expected = Result();

  ruvoAutoPointer<ruvoDataPipeCustomSegmentationVolume> copy =
    ruvoDataPipeCustomSegmentationVolume::SafeDownCast(Pipe()->MakeACopy());
  ASSERT_NE(nullptr, copy.GetPointer());
  // The copy refers to the same volume and mask nodes; it does not duplicate them.
  EXPECT_EQ(static_cast<ruvoVME*>(m_Volume), copy->GetVolume());
  EXPECT_EQ(static_cast<ruvoVME*>(mask), copy->GetManualVolumeMask());
  EXPECT_EQ(static_cast<ruvoVME*>(refinement), copy->GetRefinementVolumeMask());
  EXPECT_EQ(1, copy->GetAutomaticSegmentationThresholdModality());
  EXPECT_EQ(1, copy->GetUseDoubleThreshold());
  EXPECT_EQ(12.5, copy->GetAutomaticSegmentationGlobalThreshold());
  EXPECT_EQ(87.5, copy->GetAutomaticSegmentationGlobalUpperThreshold());
  // Must stop the test on failure, since the loop below indexes two entries.
  ASSERT_EQ(2u, copy->GetRanges().size());
  for (std::size_t r = 0; r < 2; ++r) {
    EXPECT_EQ(Pipe()->GetRanges()[r].m_FirstSlice, copy->GetRanges()[r].m_FirstSlice);
    EXPECT_EQ(Pipe()->GetRanges()[r].m_LastSlice, copy->GetRanges()[r].m_LastSlice);
    EXPECT_EQ(Pipe()->GetRanges()[r].m_LowerThreshold, copy->GetRanges()[r].m_LowerThreshold);
    EXPECT_EQ(Pipe()->GetRanges()[r].m_UpperThreshold, copy->GetRanges()[r].m_UpperThreshold);
  }
  EXPECT_EQ(-3, copy->GetRegionGrowingLowerThreshold());
  EXPECT_EQ(33, copy->GetRegionGrowingUpperThreshold());
  EXPECT_EQ(Pipe()->GetSeeds(), copy->GetSeeds());
  EXPECT_EQ(2, copy->GetRegionGrowingFirstSlice());
  EXPECT_EQ(7, copy->GetRegionGrowingLastSlice());

  // A node copy takes a copy of the pipe and gives the same mask.
  ruvoAutoPointer<ruvoVMESegmentationVolume> node = ruvoVMESegmentationVolume::New();
  ASSERT_EQ(0, node->DeepCopy(m_Node));
  EXPECT_EQ(expected, Values(node->GetOutput()->GetVTKData()));
  EXPECT_EQ(2u, node->GetSegmentationPipe()->GetSeeds().size());
  // The copied node's pipe has to point to the new node and not to m_Node, or it would serve the
  // wrong one.
  EXPECT_EQ(node.GetPointer(), node->GetSegmentationPipe()->GetVME());

  ruvoAutoPointer<ruvoDataPipeCustom> plain = ruvoDataPipeCustom::New();
  // A plain custom pipe lacks the segmentation settings, so copying from it is refused with 1.
  EXPECT_EQ(1, copy->DeepCopy(plain));
}

} // namespace
