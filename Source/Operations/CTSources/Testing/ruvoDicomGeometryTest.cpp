// Where the DICOM importer puts the slices: decreasing, sagittal and
// oblique series, uneven steps, slices without a position, cardiac frames,
// the crop rectangle, images for every step of slices, the slice stack
// the volume is built from, and the decimal strings that place the slices.

#include "ruvoOpImporterDicom.h"

#include "ruvoDicomImport.h"
#include "ruvoDicomImportTestSupport.h"
#include "ruvoDicomSeries.h"
#include "ruvoDicomSlice.h"
#include "ruvoIds.h"
#include "ruvoMatrix.h"
#include "ruvoOpImporterDicomSliceAccHelper.h"
#include "ruvoTagArray.h"
#include "ruvoTestLog.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkRectilinearGrid.h>

#include <cmath>
#include <vector>

using namespace ruvoDicomTest;

namespace {

// Writes small synthetic DICOM series to a temporary folder, runs the importer on them and checks
// where the voxels end up. The main check is a field that depends on the patient position: each
// tested point is carried through the pose of the built object and its stored value compared with
// the field there, so a wrong order, origin or axis shows up as a wrong value. The fixture holds
// the settings that the importer reads, so a test changes them before it scans or builds. Later
// tests skip the files and feed the slice frame, the decimal parser, the spacing comparison and
// the slice stack directly.
TEST_F(DicomImport, GeometryVariantsLandWhereThePatientCoordinatesSay)
{
  struct Case
  {
    const char* Name;
    double Row[3];
    double Column[3];
    std::vector<double> Offsets;
  };
  // The row turns 0.3 rad within the x-y plane and the column leans 0.2 rad out of it. The two
  // stay unit vectors at right angles: -c * s * cb + s * c * cb = 0.
  const double c = std::cos(0.3);
  const double s = std::sin(0.3);
  const double cb = std::cos(0.2);
  const double sb = std::sin(0.2);
  const Case cases[] = {
    // Files named in decreasing position order.
    { "decreasing", { 1, 0, 0 }, { 0, 1, 0 }, { 7.5, 5.0, 2.5, 0.0 } },
    // Sagittal: the normal is -x... rows along y, columns along -z.
    { "sagittal", { 0, 1, 0 }, { 0, 0, -1 }, { 0.0, 2.0, 4.0 } },
    // Oblique in two angles.
    { "oblique", { c, s, 0 }, { -s * cb, c * cb, sb }, { 3.0, 0.0, 1.5, 4.5 } },
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Name);
    // A folder for each case, so that a scan does not pick up the slices of the case before.
    TempFolder folder;
    Series series;
    for (int a = 0; a < 3; ++a) {
      series.RowDirection[a] = test.Row[a];
      series.ColumnDirection[a] = test.Column[a];
    }
    series.Offsets = test.Offsets;
    WriteSeries(series, folder.Path());
    ruvoOpImporterDicom importer;
    ruvoVMEVolumeGray* volume = Import(importer, nullptr, folder.Path());
    ASSERT_NE(nullptr, volume);
    // An image needs even steps, which these offsets have only once sorted: 3.0, 0.0, 1.5, 4.5
    // become 0 to 4.5 in steps of 1.5.
    EXPECT_NE(nullptr, vtkImageData::SafeDownCast(volume->GetOutput()->GetVTKData()));
    ExpectField(volume);
  }
}

TEST_F(DicomImport, UnevenSlicesGiveARectilinearGridOrAResampledImage)
{
  Series series;
  // The steps are 1, 2, 1, 2, so no single spacing fits the slices as they are.
  series.Offsets = { 0.0, 1.0, 3.0, 4.0, 6.0 };
  WriteSeries(series);
  {
    ruvoOpImporterDicom importer;
    ruvoVMEVolumeGray* volume = Import(importer);
    ASSERT_NE(nullptr, volume);
    vtkRectilinearGrid* grid = vtkRectilinearGrid::SafeDownCast(volume->GetOutput()->GetVTKData());
    ASSERT_NE(nullptr, grid);
    vtkDataArray* z = grid->GetZCoordinates();
    ASSERT_EQ(5, z->GetNumberOfTuples());
    for (int k = 0; k < 5; ++k) {
      EXPECT_NEAR(series.Origin[2] + series.Offsets[k], z->GetTuple1(k), 1e-9);
    }
    ExpectField(volume);
  }
  // The same files are imported again; only this setting turns the grid into an image.
  m_Settings->m_AutoResample = 1;
  {
    ruvoOpImporterDicom importer;
    ruvoVMEVolumeGray* volume = Import(importer);
    ASSERT_NE(nullptr, volume);
    vtkImageData* image = vtkImageData::SafeDownCast(volume->GetOutput()->GetVTKData());
    ASSERT_NE(nullptr, image);
    double spacing[3];
    double origin[3];
    int dims[3];
    image->GetSpacing(spacing);
    image->GetOrigin(origin);
    image->GetDimensions(dims);
    // The expected spacing is the smallest step, 1, not the mean step of 6 / 4 = 1.5.
    EXPECT_NEAR(1.0, spacing[2], 1e-9);
    EXPECT_NEAR(series.Origin[2], origin[2], 1e-9);
    // From offset 0 to 6 at spacing 1 there are 6 / 1 + 1 = 7 planes, two more than were written.
    EXPECT_EQ(7, dims[2]);
    // The field is linear, so trilinear resampling keeps it.
    ExpectField(volume, 1.01);
  }
}

TEST_F(DicomImport, SlicesWithoutPositionAreSkippedOrPlacedAtTheOrigin)
{
  Series series;
  series.WritePosition = false;
  WriteSeries(series);
  {
    ruvoTestLog log;
    m_Settings->m_DCM_ImagePositionPatientchoice = 0;
    ruvoOpImporterDicom importer;
    Configure(importer);
    EXPECT_FALSE(importer.OpenDir(m_Folder.Path().c_str()));
    // One line for each file, the file and then the reason.
    EXPECT_TRUE(log.Contains("Warning: File <" + m_Folder.File("slice0.dcm") +
                             "> gives no ImagePositionPatient and will be skipped\n"))
      << log.Text();
    // One warning for each of the four files; the refusal checked next repeats the reason of the
    // first file without the word Warning before it.
    EXPECT_EQ(4, Occurrences(log.Text(), "Warning: File <")) << log.Text();
    EXPECT_TRUE(log.Contains("No DICOM series in the folder: File <" + m_Folder.File("slice0.dcm") +
                             "> gives no ImagePositionPatient and will be skipped\n"))
      << log.Text();
    // Import does not look at what OpenDir returns, so the sequence still reaches the build after
    // a failed scan. The build's 1 is the failure for which Import returns null.
    int result = 0;
    EXPECT_EQ(nullptr, Import(importer, &result));
    EXPECT_EQ(1, result);
  }
  {
    ruvoTestLog log;
    m_Settings->m_DCM_ImagePositionPatientchoice = 1;
    ruvoOpImporterDicom importer;
    Configure(importer);
    EXPECT_TRUE(importer.OpenDir(m_Folder.Path().c_str()));
    EXPECT_TRUE(log.Contains("File <" + m_Folder.File("slice0.dcm") +
                             "> gives no ImagePositionPatient and is placed at (0, 0, 0), as the "
                             "settings say\n"))
      << log.Text();
    // The four slices now share one position, which gives no usable stack, so this part ends at
    // the scan and builds nothing.
    EXPECT_EQ(4, importer.GetSelectedSeries()->GetNumberOfSlices());
  }
}

TEST_F(DicomImport, EveryCardiacFrameBecomesOneItemAtItsTriggerTime)
{
  Series series;
  // Two frames of three slices, files in no particular order.
  series.Offsets = { 5.0, 0.0, 2.5, 2.5, 5.0, 0.0 };
  // Times pair with the offsets by index: the files at 0 ms hold offsets 2.5, 5.0, 0.0 and those
  // at 40 ms hold 5.0, 0.0, 2.5. Sorting by position alone would mix the frames.
  series.TriggerTimes = { 40.0, 40.0, 0.0, 40.0, 0.0, 0.0 };
  series.CardiacImages = 2;
  WriteSeries(series);
  ruvoOpImporterDicom importer;
  Configure(importer);
  importer.CreateSliceVTKPipeline();
  ASSERT_TRUE(importer.OpenDir(m_Folder.Path().c_str()));
  EXPECT_EQ(0, importer.GetZStart());
  // The range covers the three slices of one frame, 0 to 2, not the six files.
  EXPECT_EQ(2, importer.GetZEnd());
  // Import configures the same importer and scans the folder a second time, so the frames must not
  // pile up from the first scan.
  ruvoVMEVolumeGray* volume = Import(importer);
  ASSERT_NE(nullptr, volume);
  std::vector<double> times;
  volume->GetLocalTimeStamps(times);
  ASSERT_EQ(2u, times.size());
  EXPECT_DOUBLE_EQ(0.0, times[0]);
  EXPECT_DOUBLE_EQ(40.0, times[1]);
  for (double t : times) {
    SCOPED_TRACE(t);
    // The output depends on the current time, so the time is set before the data are fetched. The
    // field does not change with time, so both frames must match it.
    volume->SetTimeStamp(t);
    vtkImageData* image = vtkImageData::SafeDownCast(volume->GetOutput()->GetVTKData());
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(3, image->GetDimensions()[2]);
    ExpectField(volume);
  }
}

TEST_F(DicomImport, CropRectangleRoundsHalvesAwayFromZeroAndCropsEverySlice)
{
  Series series;
  WriteSeries(series);
  ruvoOpImporterDicom importer;
  Configure(importer);
  importer.CreateSliceVTKPipeline();
  ASSERT_TRUE(importer.OpenDir(m_Folder.Path().c_str()));
  // Without crop bounds the calculation leaves the crop switched off.
  importer.CalculateCropExtent();
  EXPECT_FALSE(importer.GetCropFlag());
  // x spacing 0.5, y spacing 1.5: 2.4 -> 2, 10.5 -> 11, 2.5 -> 3, 8 -> 8.
  const double bounds[4] = { 1.2, 5.25, 3.75, 12.0 };
  importer.SetCropBounds(bounds, true);
  // New bounds reach the extent through this call, so it has to follow SetCropBounds and come
  // before the build.
  importer.CalculateCropExtent();
  ASSERT_TRUE(importer.GetCropFlag());
  const int expected[6] = { 2, 11, 3, 8, 0, 0 };
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(expected[i], importer.GetCropExtent()[i]) << i;
  }
  importer.ImportDicomTags();
  ASSERT_EQ(OP_RUN_OK, importer.BuildVMEVolume());
  ruvoVMEVolumeGray* volume = ruvoVMEVolumeGray::SafeDownCast(importer.GetOutput());
  ASSERT_NE(nullptr, volume);
  int dims[3];
  vtkImageData::SafeDownCast(volume->GetOutput()->GetVTKData())->GetDimensions(dims);
  // Both ends of the extent are included: 11 - 2 + 1 = 10 columns and 8 - 3 + 1 = 6 rows.
  EXPECT_EQ(10, dims[0]);
  EXPECT_EQ(6, dims[1]);
  EXPECT_EQ(4, dims[2]);
  // Fails if the voxels are cropped but the origin stays: it has to move by 2 * 0.5 = 1 mm along x
  // and 3 * 1.5 = 4.5 mm along y.
  ExpectField(volume);
}

TEST_F(DicomImport, ImagesAreBuiltForEveryStepOfSlicesUnderTheInput)
{
  Series series;
  // Only the components that differ from the default axial directions are set, giving rows along y
  // and columns along -z.
  series.RowDirection[0] = 0;
  series.RowDirection[1] = 1;
  series.ColumnDirection[1] = 0;
  series.ColumnDirection[2] = -1;
  WriteSeries(series);
  // The setting counts the slices left out between two images, so 1 takes every second slice.
  m_Settings->m_StepOfBuild = 1;
  ruvoOpImporterDicom importer;
  Configure(importer);
  importer.SetInput(m_Root.GetPointer());
  importer.CreateSliceVTKPipeline();
  ASSERT_TRUE(importer.OpenDir(m_Folder.Path().c_str()));
  importer.ComposeVMEName();
  importer.ImportDicomTags();
  ASSERT_EQ(OP_RUN_OK, importer.BuildVMEImages());
  ruvoVME* group = importer.GetOutput();
  ASSERT_NE(nullptr, group);
  EXPECT_EQ(m_Root.GetPointer(), group->GetParent());
  EXPECT_STREQ("CT Thorax DOE JANE 16x12x4 images", group->GetName());
  // Slices 0 and 2 of 0..3.
  ASSERT_EQ(2, group->GetNumberOfChildren());
  // The suffix is the index of the source slice, not of the child, hence 2 for the second image.
  EXPECT_STREQ("CT Thorax DOE JANE 16x12x4 s:2", group->GetChild(1)->GetName());
  for (int c = 0; c < 2; ++c) {
    ruvoVME* image = group->GetChild(c);
    EXPECT_TRUE(image->GetTagArray()->IsTagPresent("VME_NATURE"));
    vtkDataSet* data = image->GetOutput()->GetVTKData();
    ASSERT_NE(nullptr, data);
    ruvoMatrix pose;
    image->GetOutput()->GetAbsMatrix(pose);
    // ExpectField takes only volumes, so the check is written out here on a sample. 7 shares no
    // factor with 16 or 12, so the samples wander over different columns and rows.
    for (vtkIdType id = 0; id < data->GetNumberOfPoints(); id += 7) {
      double q[4] = { 0, 0, 0, 1 };
      data->GetPoint(id, q);
      double p[4];
      ruvoMatrix::MultiplyPoint(pose.GetElements(), q, p);
      EXPECT_NEAR(Field(p), data->GetPointData()->GetScalars()->GetTuple1(id), 0.51);
    }
  }
}

TEST(DicomSlice, SliceFramePositionFollowsTheOrientation)
{
  ruvoDicomSlice slice;
  const double orientation[6] = { 0, 1, 0, 0, 0, -1 };
  for (int i = 0; i < 6; ++i) {
    slice.Orientation[i] = orientation[i];
  }
  slice.Position[0] = 10;
  slice.Position[1] = 20;
  slice.Position[2] = 30;
  // Projects the position on the row, the column and their cross product. Here the normal is (0,
  // 1, 0) x (0, 0, -1) = (-1, 0, 0), so (10, 20, 30) becomes (20, -30, -10).
  slice.ComputeSliceFramePosition();
  EXPECT_NEAR(20, slice.SliceFramePosition[0], 1e-12);
  EXPECT_NEAR(-30, slice.SliceFramePosition[1], 1e-12);
  EXPECT_NEAR(-10, slice.SliceFramePosition[2], 1e-12);
}

// Positions, cosines and spacings are decimal strings: values up to the
// first that is no decimal number count; a non-finite spelling is none.
TEST(DicomDecimals, ValuesAreReadUpToTheFirstThatIsNoDecimalNumber)
{
  // An empty value ends the reading rather than being skipped, so the 3 in the third case is not
  // moved up to second place. A partly numeric value such as 1,5 is dropped whole, not read as 1.
  // The four-value case stops at the capacity of 3.
  const struct
  {
    const char* Text;
    std::vector<double> Values;
  } cases[] = {
    { "-120.5\\ +3e2 \\\t.25", { -120.5, 300.0, 0.25 } },
    { "1\\2\\3\\4", { 1.0, 2.0, 3.0 } },
    { "1\\\\3", { 1.0 } },
    { "0.5\\1,5", { 0.5 } },
    { "nan\\1", {} },
    { "1\\inf", { 1.0 } },
    { "+-1", {} },
    { "", {} },
  };
  for (const auto& c : cases) {
    double values[3] = { 0.0, 0.0, 0.0 };
    const int count = ruvoDicomImport::ParseDecimals(ruvoString(c.Text), values, 3);
    // Has to stop the test on a mismatch, as the loop below indexes the expected values by the
    // returned count.
    ASSERT_EQ(static_cast<int>(c.Values.size()), count) << c.Text;
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(c.Values[i], values[i]) << c.Text;
    }
  }
}

// The precision of a written decimal string, and exact value counts.
TEST(DicomDecimals, PrecisionAndCountAreThoseOfTheTextAsWritten)
{
  // An exponent shifts the places: 5e-3 has 0 + 3 = 3 and 1.25E+1 has 2 - 1 = 1. Leading zeros are
  // not significant but written trailing ones are, so -0.0660 has 3 digits. With two values the
  // larger figures count, and a trailing separator already makes the count inexact.
  const struct
  {
    const char* Text;
    int Places;
    int Digits;
    bool OneValue;
  } cases[] = {
    { "0.66", 2, 2, true }, { "12", 0, 2, true },      { "-0.0660", 4, 3, true },
    { "5e-3", 3, 1, true }, { "1.25E+1", 1, 3, true }, { "1.5\\0.5125", 4, 4, false },
    { "abc", 0, 0, false }, { "1\\", 0, 1, false },    { " 7.5 ", 1, 2, true },
  };
  for (const auto& c : cases) {
    const ruvoString text(c.Text);
    EXPECT_EQ(c.Places, ruvoDicomImport::DecimalPlaces(text)) << c.Text;
    EXPECT_EQ(c.Digits, ruvoDicomImport::SignificantDigits(text)) << c.Text;
    double value = 0.0;
    EXPECT_EQ(c.OneValue, ruvoDicomImport::ReadExactDecimals(text, &value, 1)) << c.Text;
  }
}

// Pixel spacings agree within the rounding of the coarser string and 0.01%.
TEST(DicomSlice, PixelSpacingsAgreeToTheRoundingOfTheCoarserString)
{
  // Both limits must hold. 0.66 and 0.6625 differ by 0.0025, within the 0.005 rounding of two
  // places but beyond 0.01%. 0.50001 and 0.5 differ by 0.00001, within 0.01% but beyond the
  // 0.000005 rounding of five places.
  const struct
  {
    double A;
    int APlaces;
    double B;
    int BPlaces;
    bool Same;
  } cases[] = {
    { 0.66, 2, 0.66, 6, true },          { 0.66, 2, 0.7, 1, false },
    { 0.66, 2, 0.6625, 4, false },       { 0.488281, 6, 0.48828125, 8, true },
    { 0.5, 1, 0.50000000001, 11, true }, { 0.50001, 5, 0.5, 5, false },
  };
  for (const auto& c : cases) {
    // The second spacing is equal on both sides, so the first alone decides.
    const double a[2] = { c.A, 1.0 };
    const double b[2] = { c.B, 1.0 };
    const int aPlaces[2] = { c.APlaces, 0 };
    const int bPlaces[2] = { c.BPlaces, 0 };
    EXPECT_EQ(c.Same, ruvoDicomSlice::SameSpacing(a, aPlaces, b, bPlaces)) << c.A << " " << c.B;
    // Swapping the arguments must not change the answer, whichever side is the coarser.
    EXPECT_EQ(c.Same, ruvoDicomSlice::SameSpacing(b, bPlaces, a, aPlaces)) << c.B << " " << c.A;
  }
}

TEST(DicomSliceStack, StepsWithinATenthOfAMicronCountAsRegular)
{
  struct Case
  {
    double Shift;
    bool Irregular;
  };
  for (const Case& test : { Case{ 0.0, false }, Case{ 5e-5, false }, Case{ 2e-4, true } }) {
    SCOPED_TRACE(test.Shift);
    ruvoOpImporterDicomSliceAccHelper stack;
    stack.SetNumOfSlices(10);
    for (int k = 0; k < 10; ++k) {
      vtkNew<vtkImageData> image;
      image->SetDimensions(3, 2, 1);
      image->AllocateScalars(VTK_SHORT, 1);
      ruvoDicomSlice slice;
      // Moving slice 6 alone changes two steps in opposite directions: a shift of 2e-4 gives
      // 1.2502 before it and 1.2498 after it.
      slice.SliceFramePosition[2] = 1.25 * k + (k == 6 ? test.Shift : 0.0);
      ASSERT_EQ(0, stack.AddSlice(k, image, &slice));
    }
    vtkDataSet* output = stack.GetNewOutput();
    ASSERT_NE(nullptr, output);
    EXPECT_EQ(test.Irregular, vtkRectilinearGrid::SafeDownCast(output) != nullptr);
    if (vtkImageData* image = vtkImageData::SafeDownCast(output)) {
      // Also holds for the tolerated shift of 5e-5, which must not leak into the spacing.
      EXPECT_NEAR(1.25, image->GetSpacing()[2], 1e-12);
    }
    // The caller owns the output and has to release it.
    output->Delete();
  }
}

TEST(DicomSliceStack, MismatchingSlicesAreRefused)
{
  ruvoTestLog log;
  ruvoOpImporterDicomSliceAccHelper stack;
  stack.SetNumOfSlices(2);
  ruvoDicomSlice slice;
  vtkNew<vtkImageData> first;
  first->SetDimensions(3, 2, 1);
  first->AllocateScalars(VTK_SHORT, 1);
  ASSERT_EQ(0, stack.AddSlice(0, first, &slice));
  vtkNew<vtkImageData> wider;
  wider->SetDimensions(4, 2, 1);
  wider->AllocateScalars(VTK_SHORT, 1);
  // The refused slice leaves index 1 open, so the float slice below is turned down for its scalar
  // type alone.
  EXPECT_EQ(1, stack.AddSlice(1, wider, &slice));
  EXPECT_TRUE(log.Contains("Bad dimensions of input slice"));
  vtkNew<vtkImageData> floats;
  floats->SetDimensions(3, 2, 1);
  floats->AllocateScalars(VTK_FLOAT, 1);
  EXPECT_EQ(1, stack.AddSlice(1, floats, &slice));
  // This image matches the first slice; only the index is wrong, as two slices allow 0 and 1.
  EXPECT_EQ(1, stack.AddSlice(2, first, &slice));
}

} // namespace
