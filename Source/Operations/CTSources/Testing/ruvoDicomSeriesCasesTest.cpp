// Series whose slices do not simply stack: tilted, multi-frame, mixed
// orientations, spacings and rescales, unreadable spacings and rescales,
// ties between series, JPEG 2000 streams of more bits than BitsStored. Each one either maps with
// the voxels of the same data written as a plain series of single-frame files (decoded by GDCM
// through the same importer), or maps and warns with the numbers, or is
// refused with its reason.

#include "ruvoOpImporterDicom.h"

#include "ruvoDicomImportTestSupport.h"
#include "ruvoIds.h"
#include "ruvoMatrix.h"
#include "ruvoTestLog.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkPointData.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace ruvoDicomTest;

namespace {

// The scalar type, points (in the volume's frame), pose and values of a
// built volume.
struct Volume
{
  int Type = -1;
  std::vector<double> Points;
  double Pose[16] = {};
  std::vector<double> Values;
};

Volume VolumeOf(ruvoVMEVolumeGray* volume)
{
  Volume v;
  vtkDataSet* data = volume ? volume->GetOutput()->GetVTKData() : nullptr;
  if (!data || !data->GetPointData()->GetScalars()) {
    return v;
  }
  vtkDataArray* scalars = data->GetPointData()->GetScalars();
  v.Type = scalars->GetDataType();
  ruvoMatrix pose;
  volume->GetOutput()->GetAbsMatrix(pose);
  std::copy(pose.GetElements(), pose.GetElements() + 16, v.Pose);
  for (vtkIdType i = 0; i < data->GetNumberOfPoints(); ++i) {
    double p[3];
    data->GetPoint(i, p);
    v.Points.insert(v.Points.end(), p, p + 3);
    v.Values.push_back(scalars->GetTuple1(i));
  }
  return v;
}

// Every point of the volume (or image), carried to patient space by its
// pose, holds the field up to `tolerance`.
void ExpectFieldIn(ruvoVME* volume, double tolerance)
{
  vtkDataSet* data = volume->GetOutput()->GetVTKData();
  ASSERT_NE(nullptr, data);
  vtkDataArray* scalars = data->GetPointData()->GetScalars();
  ruvoMatrix pose;
  volume->GetOutput()->GetAbsMatrix(pose);
  int bad = 0;
  for (vtkIdType id = 0; id < data->GetNumberOfPoints(); ++id) {
    double q[4] = { 0, 0, 0, 1 };
    data->GetPoint(id, q);
    double p[4];
    ruvoMatrix::MultiplyPoint(pose.GetElements(), q, p);
    if (std::fabs(scalars->GetTuple1(id) - Field(p)) > tolerance && bad++ < 5) {
      ADD_FAILURE() << "point " << id << ": " << scalars->GetTuple1(id) << " instead of "
                    << Field(p);
    }
  }
  EXPECT_EQ(0, bad);
}

struct SeriesCase
{
  const char* Name;
  // The files of the folder.
  std::function<std::vector<Series>()> Written;
  // The same data as single-frame files along the normal; none when the
  // import is refused.
  std::function<Series()> Reference;
  // A line the import logs: the reason of the refusal, or what it says
  // while mapping.
  const char* Logged;
  // Of the field in the mapped volume (the rounding of written positions).
  double Tolerance = 0.51;
  // The import maps and warns (Logged is the warning); without a reference
  // only the field is checked.
  bool Warns = false;
};

void PrintTo(const SeriesCase& c, std::ostream* os)
{
  *os << c.Name;
}

// Six slices 2.5 apart.
Series SixSlices()
{
  Series series;
  series.Offsets = { 0.0, 2.5, 5.0, 7.5, 10.0, 12.5 };
  return series;
}

// One file of six frames 2.5 apart along the normal.
Series SixFrames()
{
  Series series;
  series.Offsets = { 0.0 };
  series.Frames = 6;
  return series;
}

// Rows along x, columns tilted 16.26 degrees from y towards z.
void Tilt(Series& series)
{
  const double column[3] = { 0.0, 0.96, 0.28 };
  std::copy(column, column + 3, series.ColumnDirection);
}

// Five slices 2.5 apart, and with them a sixth in a file of its own,
// changed.
Series FiveSlices()
{
  Series series = SixSlices();
  series.Offsets.pop_back();
  return series;
}

std::vector<Series> WithOddSlice(const std::function<void(Series&)>& change)
{
  Series odd;
  odd.FilePrefix = "odd";
  odd.Offsets = { 12.5 };
  change(odd);
  return { FiveSlices(), odd };
}

// The sixth slice with this PixelSpacing text, RescaleSlope or
// RescaleIntercept.
std::vector<Series> OddSpacing(const char* text)
{
  return WithOddSlice([text](Series& odd) { odd.WrittenSpacing = text; });
}

std::vector<Series> OddSlope(const char* text)
{
  return WithOddSlice([text](Series& odd) { odd.WrittenSlope = text; });
}

std::vector<Series> OddIntercept(const char* text)
{
  return WithOddSlice([text](Series& odd) { odd.WrittenIntercept = text; });
}

// The sixth slice with these lines in place of its PixelSpacing.
std::vector<Series> OddSpacingLines(const std::vector<std::string>& lines)
{
  return WithOddSlice([lines](Series& odd) {
    odd.WriteSpacing = false;
    odd.ExtraLines = lines;
  });
}

// Six slices stepping 0.3 degrees off their normal: the last lies 0.065 mm
// beside the first, under a quarter pixel.
Series SlightlyTilted()
{
  Series series = SixSlices();
  const double tilt = 0.3 * std::acos(-1.0) / 180.0;
  series.Step[1] = std::sin(tilt);
  series.Step[2] = std::cos(tilt);
  series.ExtraLines = { "(0018,1120) DS [0.3]" };
  return series;
}

// Two series of six slices in one study, the second 40 mm further along
// z, with their own description and number; "a" files list first.
std::vector<Series> TwoSeriesOfSix()
{
  Series first = SixSlices();
  first.FilePrefix = "a";
  first.SeriesDescription = "Knee";
  first.ExtraLines = { "(0020,0011) IS [3]" };
  Series second = SixSlices();
  second.FilePrefix = "b";
  second.SeriesUID += ".2";
  second.SeriesDescription = "Hip";
  second.Origin[2] += 40.0;
  return { first, second };
}

// One enhanced file of six frames.
Series EnhancedFrames()
{
  Series series = SixFrames();
  series.Enhanced = true;
  return series;
}

void Oblique(Series& series)
{
  const double c = std::cos(0.3);
  const double s = std::sin(0.3);
  const double cb = std::cos(0.2);
  const double sb = std::sin(0.2);
  const double row[3] = { c, s, 0 };
  const double column[3] = { -s * cb, c * cb, sb };
  std::copy(row, row + 3, series.RowDirection);
  std::copy(column, column + 3, series.ColumnDirection);
}

// Six slices of 12 bits stored (unsigned, or signed with stored values
// below 0 too), uncompressed or in JPEG 2000 as gdcmconv writes them: in
// streams of 16 bits a value, whose upper four bits are clear or repeat
// the sign.
Series TwelveBits(bool signedValues, bool jpeg2000)
{
  Series series = SixSlices();
  if (signedValues) {
    series.Unsigned = false;
    series.Intercept = 1000.0;
  }
  if (jpeg2000) {
    series.Encoder = { "gdcmconv", "--j2k" };
  }
  return series;
}

// Six slices of 12 bits stored in the JPEG extended process (lossy).
Series ExtendedJpeg()
{
  Series series = SixSlices();
  series.Encoder = { "dcmcjpeg", "+ee" };
  return series;
}

// Six slices of 16 bits stored; with `jpeg2000` the first (the one the
// importer previews too) in JPEG 2000, BitsStored 10 written over the
// stream's 16 bits.
std::vector<Series> SixteenBits(bool jpeg2000)
{
  Series series = SixSlices();
  series.BitsStored = 16;
  if (!jpeg2000) {
    return { series };
  }
  Series first = series;
  series.Offsets.erase(series.Offsets.begin());
  first.Offsets = { 0.0 };
  first.FilePrefix = "j2k";
  first.Encoder = { "sh",
                    "-c",
                    "gdcmconv --j2k \"$0\" \"$1\" && dcmodify -nb -m \"(0028,0101)=10\" -m "
                    "\"(0028,0102)=9\" \"$1\"" };
  return { first, series };
}

const SeriesCase kCases[] = {
  { "GantryTilt",
    [] {
      Series series = SixSlices();
      Tilt(series);
      // The table moves along z: the positions do not follow the normal.
      series.Step[2] = 1.0;
      series.ExtraLines = { "(0018,1120) DS [16.26]" };
      return std::vector<Series>{ series };
    },
    nullptr,
    "Cannot build the volume: the slices are not stacked along their normal, as from a tilted "
    "gantry (16.26 degrees): slice " },
  { "ObliqueAlongTheNormalWithRoundedPositions",
    [] {
      Series series = SixSlices();
      Oblique(series);
      series.PositionDecimals = 2;
      return std::vector<Series>{ series };
    },
    [] {
      Series series = SixSlices();
      Oblique(series);
      return series;
    },
    nullptr,
    1.0 },
  { "MultiFrameWithOnePosition",
    [] { return std::vector<Series>{ SixFrames() }; },
    nullptr,
    "/slice0.dcm> holds 6 frames (multi-frame) but neither the position of each frame nor the "
    "spacing between frames and will be skipped" },
  { "MultiFrameWithTheSpacingBetweenFrames",
    [] {
      Series series = SixFrames();
      series.ExtraLines = { "(0018,0088) DS [2.5]" };
      return std::vector<Series>{ series };
    },
    SixSlices,
    nullptr },
  { "MultiFrameSteppingThroughTime",
    [] {
      Series series = SixFrames();
      series.ExtraLines = { "(0018,0088) DS [2.5]",
                            "(0018,1063) DS [40]",
                            "(0028,0009) AT (0018,1063)" };
      return std::vector<Series>{ series };
    },
    nullptr,
    "/slice0.dcm> holds 6 frames (multi-frame) stepping through (0018,1063), not by the spacing "
    "between slices, and will be skipped" },
  { "EnhancedWithPerFramePositionsAndRescales",
    [] {
      Series series = SixFrames();
      series.Enhanced = true;
      // Frames written from the top down, each with its own intercept.
      series.Origin[2] += 12.5;
      series.FrameStep = -2.5;
      series.FrameInterceptStep = 8.0;
      return std::vector<Series>{ series };
    },
    SixSlices,
    nullptr },
  { "EnhancedRleCompressed",
    [] {
      Series series = SixFrames();
      series.Enhanced = true;
      series.FrameInterceptStep = -4.0;
      series.Encoder = { "dcmcrle" };
      return std::vector<Series>{ series };
    },
    SixSlices,
    nullptr },
  { "EnhancedDeflated",
    [] {
      Series series = SixFrames();
      series.Enhanced = true;
      series.FrameStep = -2.5;
      series.Origin[2] += 12.5;
      series.FrameInterceptStep = 8.0;
      // Read up to the pixel data at once: GDCM cannot seek in the stream.
      series.DumpSyntax = "+td";
      return std::vector<Series>{ series };
    },
    SixSlices,
    nullptr },
  { "EnhancedWithoutFramePositions",
    [] {
      Series series = SixFrames();
      series.Enhanced = true;
      series.WritePosition = false;
      return std::vector<Series>{ series };
    },
    nullptr,
    "/slice0.dcm> holds 6 frames (multi-frame) but no position of frame 1 and will be skipped" },
  { "EnhancedInAnUnknownPhotometric",
    [] {
      Series series = SixFrames();
      series.Enhanced = true;
      series.Photometric = "FOO";
      return std::vector<Series>{ series };
    },
    nullptr,
    "/slice0.dcm> holds an image in an unknown PhotometricInterpretation (FOO) and will be "
    "skipped" },
  { "CoronalSliceInAnAxialSeries",
    [] {
      Series coronal;
      coronal.FilePrefix = "coronal";
      const double column[3] = { 0, 0, -1 };
      std::copy(column, column + 3, coronal.ColumnDirection);
      // Its position along its own normal sorts it before the axial slices.
      coronal.Offsets = { -3.0 };
      return std::vector<Series>{ SixSlices(), coronal };
    },
    SixSlices,
    "holds slices in more than one orientation: slice <",
    0.51,
    true },
  { "RescaleSlopesDiffer",
    [] {
      Series series = SixSlices();
      series.Offsets.pop_back();
      Series half;
      half.FilePrefix = "half";
      half.Offsets = { 12.5 };
      half.Slope = 0.5;
      return std::vector<Series>{ series, half };
    },
    nullptr,
    "/half0.dcm (slope 0.5, intercept -1024) differs from the first slice's (slope 1, intercept "
    "-1024) and gives another scalar type" },
  // A slice whose pixel spacing or rescale cannot be read is skipped at the
  // scan with a warning; the others map.
  { "PixelSpacingUnreadable",
    [] { return OddSpacing("abc"); },
    FiveSlices,
    "/odd0.dcm> gives PixelSpacing [abc], not two positive numbers, and will be skipped",
    0.51,
    true },
  { "PixelSpacingNotANumber",
    [] { return OddSpacing("nan\\0.5"); },
    FiveSlices,
    "/odd0.dcm> gives PixelSpacing [nan\\0.5], not two positive numbers, and will be skipped",
    0.51,
    true },
  { "PixelSpacingInfinite",
    [] { return OddSpacing("1.5\\inf"); },
    FiveSlices,
    "/odd0.dcm> gives PixelSpacing [1.5\\inf], not two positive numbers, and will be skipped",
    0.51,
    true },
  { "PixelSpacingZero",
    [] { return OddSpacing("0\\0.5"); },
    FiveSlices,
    "/odd0.dcm> gives PixelSpacing [0\\0.5], not two positive numbers, and will be skipped",
    0.51,
    true },
  { "PixelSpacingNegative",
    [] { return OddSpacing("-1.5\\0.5"); },
    FiveSlices,
    "/odd0.dcm> gives PixelSpacing [-1.5\\0.5], not two positive numbers, and will be skipped",
    0.51,
    true },
  { "PixelSpacingOfOneValue",
    [] { return OddSpacing("1.5"); },
    FiveSlices,
    "/odd0.dcm> gives PixelSpacing [1.5], not two positive numbers, and will be skipped",
    0.51,
    true },
  { "PixelSpacingEmptyWithoutAnother",
    [] { return OddSpacingLines({ "(0028,0030) DS []" }); },
    FiveSlices,
    "/odd0.dcm> gives PixelSpacing [], not two positive numbers, and will be skipped",
    0.51,
    true },
  { "PixelSpacingEmptyBesideANominalOne",
    [] {
      return OddSpacingLines({ "(0028,0030) DS []", "(0018,2010) DS [1.5\\0.5]" });
    },
    SixSlices,
    nullptr },
  { "PixelSpacingZeroBesideANominalOne",
    [] {
      return OddSpacingLines({ "(0028,0030) DS [0\\0]", "(0018,2010) DS [1.5\\0.5]" });
    },
    FiveSlices,
    "/odd0.dcm> gives PixelSpacing [0\\0], not two positive numbers, and will be skipped",
    0.51,
    true },
  { "ImagerPixelSpacingUnreadable",
    [] { return OddSpacingLines({ "(0018,1164) DS [1.5\\0,5]" }); },
    FiveSlices,
    "/odd0.dcm> gives ImagerPixelSpacing [1.5\\0,5], not two positive numbers, and will be "
    "skipped",
    0.51,
    true },
  { "PixelSpacingUnreadableOnEverySlice",
    [] {
      Series series = SixSlices();
      series.WrittenSpacing = "abc";
      return std::vector<Series>{ series };
    },
    nullptr,
    "/slice5.dcm> gives PixelSpacing [abc], not two positive numbers, and will be skipped" },
  { "NoPixelSpacingAssumesOneMillimetre",
    [] {
      Series series = SixSlices();
      series.RowSpacing = series.ColumnSpacing = 1.0;
      series.WriteSpacing = false;
      return std::vector<Series>{ series };
    },
    [] {
      Series series = SixSlices();
      series.RowSpacing = series.ColumnSpacing = 1.0;
      return series;
    },
    "Warning: Dicom series 1.2.826.0.1.3680043.9.7777.1.1 (no number, \"Thorax\") gives no pixel "
    "spacing (no PixelSpacing, NominalScannedPixelSpacing or ImagerPixelSpacing): 1 mm is assumed",
    0.51,
    true },
  // A slice at another pixel spacing or size starts a series of its own,
  // with a warning.
  { "PixelSpacingDiffers",
    [] { return WithOddSlice([](Series& odd) { odd.ColumnSpacing = 0.5125; }); },
    FiveSlices,
    "Series 1.2.826.0.1.3680043.9.7777.1.1 holds slices of more than one pixel spacing: slice <",
    0.51,
    true },
  { "PixelSpacingDiffersWithinItsRounding",
    [] { return OddSpacing("1.5\\0.50000000001"); },
    SixSlices,
    nullptr },
  { "SizeDiffers",
    [] { return WithOddSlice([](Series& odd) { odd.Columns = 15; }); },
    FiveSlices,
    "Series 1.2.826.0.1.3680043.9.7777.1.1 holds slices of more than one size: slice <",
    0.51,
    true },
  { "RescaleSlopeUnreadable",
    [] { return OddSlope("abc"); },
    FiveSlices,
    "/odd0.dcm> gives RescaleSlope [abc], not one finite number other than 0, and will be "
    "skipped",
    0.51,
    true },
  { "RescaleSlopeInfinite",
    [] { return OddSlope("inf"); },
    FiveSlices,
    "/odd0.dcm> gives RescaleSlope [inf], not one finite number other than 0, and will be "
    "skipped",
    0.51,
    true },
  { "RescaleSlopeZero",
    [] { return OddSlope("0"); },
    FiveSlices,
    "/odd0.dcm> gives RescaleSlope [0], not one finite number other than 0, and will be "
    "skipped",
    0.51,
    true },
  { "RescaleInterceptOfTwoValues",
    [] { return OddIntercept("-1024\\2"); },
    FiveSlices,
    "/odd0.dcm> gives RescaleIntercept [-1024\\2], not one finite number, and will be skipped",
    0.51,
    true },
  { "RescaleInterceptOutOfRange",
    [] { return OddIntercept("1e309"); },
    FiveSlices,
    "/odd0.dcm> gives RescaleIntercept [1e309], not one finite number, and will be skipped",
    0.51,
    true },
  { "RescaleInterceptNotANumber",
    [] { return OddIntercept("nan"); },
    FiveSlices,
    "/odd0.dcm> gives RescaleIntercept [nan], not one finite number, and will be skipped",
    0.51,
    true },
  // Enhanced files take their pixel spacing and rescale from their groups.
  { "EnhancedWithoutPixelMeasures",
    [] {
      Series series = EnhancedFrames();
      series.WriteFrameSpacing = false;
      return std::vector<Series>{ series };
    },
    nullptr,
    "/slice0.dcm> holds 6 frames (multi-frame) but no PixelSpacing in the functional groups of "
    "frame 1 and will be skipped" },
  { "EnhancedWithAnUnreadablePixelSpacing",
    [] {
      Series series = EnhancedFrames();
      series.WrittenSpacing = "0.5";
      return std::vector<Series>{ series };
    },
    nullptr,
    "/slice0.dcm> holds 6 frames (multi-frame) but PixelSpacing [0.5] of frame 1 is not two "
    "positive numbers and will be skipped" },
  { "EnhancedWithoutRescale",
    [] {
      Series series = EnhancedFrames();
      series.WriteFrameRescale = false;
      return std::vector<Series>{ series };
    },
    nullptr,
    "/slice0.dcm> holds 6 frames (multi-frame) but no RescaleIntercept in the functional groups "
    "of frame 1 and will be skipped" },
  { "EnhancedWithAZeroSlope",
    [] {
      Series series = EnhancedFrames();
      series.WrittenSlope = "0";
      return std::vector<Series>{ series };
    },
    nullptr,
    "/slice0.dcm> holds 6 frames (multi-frame) but RescaleSlope [0] of frame 1 is not one "
    "finite number other than 0 and will be skipped" },
  { "EnhancedWithUnevenFrames",
    [] {
      Series series = EnhancedFrames();
      series.FrameOffsets = { 0.0, 2.5, 5.0, 7.5, 12.5, 15.0 };
      return std::vector<Series>{ series };
    },
    [] {
      Series series = SixSlices();
      series.Offsets = { 0.0, 2.5, 5.0, 7.5, 12.5, 15.0 };
      return series;
    },
    nullptr },
  // Series of equal slice counts: the first found is used, with a warning.
  { "TieBetweenSeries",
    TwoSeriesOfSix,
    [] { return TwoSeriesOfSix().front(); },
    "Warning: Dicom series 1.2.826.0.1.3680043.9.7777.1.1 (number 3, \"Knee\") and "
    "1.2.826.0.1.3680043.9.7777.1.1.2 (no number, \"Hip\") hold 6 slices each: using "
    "1.2.826.0.1.3680043.9.7777.1.1 (number 3, \"Knee\"), the first found",
    0.51,
    true },
  // A tilt under a quarter pixel maps untilted, and says so.
  { "SmallGantryTilt",
    [] { return std::vector<Series>{ SlightlyTilted() }; },
    nullptr,
    "Warning: the slices are mapped as stacked along their normal under a gantry tilt "
    "(GantryDetectorTilt 0.3, 0.30 degrees from their positions): the largest shift in their "
    "plane is 0.06545 mm, at slice ",
    1.9,
    true },
  { "GantryTiltWrittenWithSlicesAlongTheNormal",
    [] {
      Series series = SixSlices();
      series.ExtraLines = { "(0018,1120) DS [0.3]" };
      return std::vector<Series>{ series };
    },
    SixSlices,
    "Warning: the slices are mapped as stacked along their normal under a gantry tilt "
    "(GantryDetectorTilt 0.3, 0.00 degrees from their positions): the largest shift in their "
    "plane is 0 mm, at slice ",
    0.51,
    true },
  { "TwoSlicesAtOnePosition",
    [] {
      Series series = SixSlices();
      series.Offsets = { 0.0, 2.5, 2.5, 5.0 };
      return std::vector<Series>{ series };
    },
    nullptr,
    "/slice2.dcm, 12.5 mm along their normal" },
  // GDCM takes the stream's 16 bits for the bits stored; the values are
  // those of 12 bits, in the type the uncompressed slices give, also beside
  // uncompressed slices.
  { "Jpeg2000SlicesOf12BitsStored",
    [] { return std::vector<Series>{ TwelveBits(false, true) }; },
    [] { return TwelveBits(false, false); },
    nullptr },
  // Lossy, of 12 bits in 16 allocated: GDCM notes the precision, and the
  // values are the stream's (the reference is the same series).
  { "ExtendedJpegSlicesOf12BitsStored",
    [] { return std::vector<Series>{ ExtendedJpeg() }; },
    [] { return ExtendedJpeg(); },
    nullptr,
    8.0 },
  { "SignedJpeg2000SlicesOf12BitsStored",
    [] { return std::vector<Series>{ TwelveBits(true, true) }; },
    [] { return TwelveBits(true, false); },
    nullptr },
  { "Jpeg2000SlicesOf12BitsStoredBesideUncompressedOnes",
    [] {
      Series first = TwelveBits(false, true);
      first.Offsets = { 0.0, 2.5, 5.0 };
      Series second = TwelveBits(false, false);
      second.FilePrefix = "b";
      second.Offsets = { 7.5, 10.0, 12.5 };
      return std::vector<Series>{ first, second };
    },
    [] { return TwelveBits(false, false); },
    nullptr },
  // Values beyond BitsStored in the stream: read in the stream's bits, as
  // the slices of 16 bits stored beside it, with one line.
  { "Jpeg2000SliceOfValuesBeyondItsBitsStored",
    [] { return SixteenBits(true); },
    [] { return SixteenBits(false).front(); },
    "/j2k0.dcm> holds a JPEG 2000 stream of values beyond its BitsStored 10: they are read in the "
    "stream's 16 bits, to which GDCM corrects BitsStored",
    0.51,
    true },
};

class DicomSeries : public DicomConsole
{
protected:
  // The console sequence on the folder: its result, and the volume.
  int Import(ruvoOpImporterDicom& importer, const TempFolder& folder, ruvoVMEVolumeGray*& volume)
  {
    const int result = DicomConsole::Import(importer, folder.Path());
    volume = result != 1 ? ruvoVMEVolumeGray::SafeDownCast(importer.GetOutput()) : nullptr;
    return result;
  }
};

class DicomSeriesCases
  : public DicomSeries
  , public ::testing::WithParamInterface<SeriesCase>
{};

TEST_P(DicomSeriesCases, MapAsThePlainSeriesOrAreRefusedWithTheirReason)
{
  const SeriesCase& c = GetParam();
  TempFolder folder;
  for (const Series& series : c.Written()) {
    ASSERT_TRUE(Write(series, folder.Path(), &m_Sop)) << "dump2dcm / encoder failed";
  }
  ruvoTestLog log;
  ruvoOpImporterDicom importer;
  ruvoVMEVolumeGray* volume = nullptr;
  // What GDCM writes to standard error.
  std::ostringstream errors;
  std::streambuf* previous = std::cerr.rdbuf(errors.rdbuf());
  const int result = Import(importer, folder, volume);
  std::cerr.rdbuf(previous);
  if (c.Logged) {
    EXPECT_TRUE(log.Contains(c.Logged)) << log.Text();
  }
  if (!c.Reference && !c.Warns) {
    EXPECT_EQ(1, result) << log.Text();
    EXPECT_EQ(nullptr, importer.GetOutput());
    EXPECT_EQ(0, m_Root->GetNumberOfChildren());
    return;
  }
  ASSERT_EQ(OP_RUN_OK, result) << log.Text();
  ASSERT_NE(nullptr, volume);
  EXPECT_EQ(c.Warns ? 1 : 0, Occurrences(log.Text(), "Warning")) << log.Text();
  if (c.Warns) {
    // The line that holds it is the warning (after the log's time).
    const std::string text = log.Text();
    const size_t at = text.find(c.Logged);
    ASSERT_NE(std::string::npos, at) << text;
    const size_t newline = text.rfind('\n', at);
    const size_t line = newline == std::string::npos ? 0 : newline + 1;
    EXPECT_NE(std::string::npos, text.substr(line, at + 9 - line).find("Warning: ")) << text;
  }
  EXPECT_FALSE(log.Contains("Error")) << log.Text();
  EXPECT_EQ("", errors.str());
  EXPECT_TRUE(log.Contains("Using Dicom series ")) << log.Text();
  ExpectFieldIn(volume, c.Tolerance);
  if (!c.Reference) {
    return;
  }

  TempFolder plainFolder;
  ASSERT_TRUE(Write(c.Reference(), plainFolder.Path(), &m_Sop));
  ruvoOpImporterDicom plain;
  ruvoVMEVolumeGray* reference = nullptr;
  ASSERT_EQ(OP_RUN_OK, Import(plain, plainFolder, reference));
  const Volume expected = VolumeOf(reference);
  const Volume actual = VolumeOf(volume);
  ASSERT_FALSE(expected.Values.empty());
  EXPECT_EQ(expected.Type, actual.Type);
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(expected.Pose[i], actual.Pose[i], 1e-9) << i;
  }
  ASSERT_EQ(expected.Points.size(), actual.Points.size());
  int bad = 0;
  for (size_t i = 0; i < expected.Points.size(); ++i) {
    // Within the rounding of written positions.
    if (std::fabs(expected.Points[i] - actual.Points[i]) > 0.01 && bad++ < 5) {
      ADD_FAILURE() << "point " << i / 3 << " axis " << i % 3 << ": " << actual.Points[i]
                    << " instead of " << expected.Points[i];
    }
  }
  EXPECT_EQ(0, bad);
  EXPECT_EQ(expected.Values, actual.Values);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         DicomSeriesCases,
                         ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SeriesCase>& info) {
                           return std::string(info.param.Name);
                         });

// The interactive importer's images: one per frame, each where its frame
// lies, from one read of the file.
TEST_F(DicomSeries, FramesOfOneFileBecomeImagesWhereTheyLie)
{
  Series series = SixFrames();
  series.Enhanced = true;
  series.FrameStep = -2.5;
  series.FrameInterceptStep = 8.0;
  TempFolder folder;
  ASSERT_TRUE(Write(series, folder.Path(), &m_Sop));
  ruvoTestLog log;
  ruvoOpImporterDicom importer;
  importer.SetTestMode(true);
  importer.SetSettings(m_Settings);
  importer.SetInput(m_Root.GetPointer());
  importer.CreateSliceVTKPipeline();
  ASSERT_TRUE(importer.OpenDir(folder.Path().c_str()));
  importer.ImportDicomTags();
  ASSERT_EQ(OP_RUN_OK, importer.BuildVMEImages()) << log.Text();
  ruvoVME* group = importer.GetOutput();
  ASSERT_NE(nullptr, group);
  ASSERT_EQ(6, group->GetNumberOfChildren());
  for (int c = 0; c < 6; ++c) {
    SCOPED_TRACE(c);
    ExpectFieldIn(group->GetChild(c), 0.51);
  }
}

} // namespace
