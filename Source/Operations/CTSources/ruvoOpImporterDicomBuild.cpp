/*
 * Turns the selected DICOM series into output nodes: either one gray volume with a time step per
 * frame, or a group of images with one item per slice place. Slices are decoded through a slice
 * reader that can keep a multi-frame file for its other frames, and messages gather in a slice log
 * until they are flushed. For a volume the first slice is decoded alone and fixes size, scalar
 * type and rescale; the others then go by file straight into the stack, possibly on several
 * threads. ShowSlice supplies the image from which CalculateCropExtent derives the crop flag and
 * extent, which both builds read, so these steps come before a build.
 */
#include "ruvoOpImporterDicom.h"

#include "qxaMaterial.h"
#include "ruvoDeviceButtonsPadMouse.h"
#include "ruvoDicomImport.h"
#include "ruvoDicomSeries.h"
#include "ruvoDicomSlice.h"
#include "ruvoDicomSliceLog.h"
#include "ruvoDicomSliceReader.h"
#include "ruvoGUIDicomSettings.h"
#include "ruvoIds.h"
#include "ruvoInteractorDICOMImporter.h"
#include "ruvoLog.h"
#include "ruvoLutPresets.h"
#include "ruvoMatrix.h"
#include "ruvoOpImporterDicomSliceAccHelper.h"
#include "ruvoProgressBarHelper.h"
#include "ruvoTagArray.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEImage.h"
#include "ruvoVMEVolumeGray.h"
#include "vtkRUVOVolumeResample.h"

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkLookupTable.h>
#include <vtkPlaneSource.h>
#include <vtkPointData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty2D.h>
#include <vtkRectilinearGrid.h>
#include <vtkSmartPointer.h>
#include <vtkTextMapper.h>
#include <vtkTextProperty.h>
#include <vtkTexture.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
const char* const kSource = "Source\\Operations\\ruvoOpImporterDicom";

// The slice as messages name it: its file, and its frame in a file of
// several.
std::string SliceName(const ruvoDicomSlice* slice)
{
  // Frame counts from zero but is written from one: Frame 0 in a file of 12 reads "(frame 1 of
  // 12)".
  std::string name = slice->FileName.GetCStr();
  if (slice->FileFrames > 1) {
    name += " (frame " + std::to_string(slice->Frame + 1) + " of " +
            std::to_string(slice->FileFrames) + ")";
  }
  return name;
}

// The slice's pixels, rescaled, as a new image at its patient position (the
// caller owns it), or null with the reason in the log. With a reader, that
// one is used (and keeps the file for its other frames).
vtkImageData* DecodeSliceImage(const ruvoDicomSlice* slice,
                               ruvoDicomSliceLog& log,
                               ruvoDicomSliceReader* reader = nullptr)
try {
  // Must come first: the handler at the end reads slice->FileName, so a null slice may not get as
  // far as code that throws. It returns null without a message.
  if (!slice) {
    return nullptr;
  }
  ruvoDicomSliceReader own;
  if (!reader) {
    reader = &own;
  }
  // Select reuses a file the reader already has, Open reads it. Either one must succeed before the
  // reader's spacing, scalar type or pixels are asked for below.
  if ((reader->Holds(slice) ? reader->Select(slice, log) : reader->Open(slice, log)) != 0) {
    return nullptr;
  }
  // The smart pointer frees the image on a failed decode or an exception. On success the extra
  // Register leaves one reference after the pointer goes out of scope, and the caller gives that
  // one up with Delete.
  vtkSmartPointer<vtkImageData> output = vtkSmartPointer<vtkImageData>::New();
  // Extents are inclusive: 512 columns and 256 rows give 0..511 and 0..255, with a single layer at
  // 0.
  output->SetExtent(0, slice->Columns - 1, 0, slice->Rows - 1, 0, 0);
  output->SetSpacing(reader->GetSpacing()[0], reader->GetSpacing()[1], 1.0);
  output->SetOrigin(slice->Position);
  // The scalar type is known before the pixels are decoded, so the buffer is allocated once and
  // Decode writes straight into it.
  output->AllocateScalars(reader->GetScalarType(), 1);
  vtkDataArray* scalars = output->GetPointData()->GetScalars();
  scalars->SetName("Scalars");
  std::vector<char> scratch;
  if (reader->Decode(static_cast<char*>(scalars->GetVoidPointer(0)), scratch, log) != 0) {
    return nullptr;
  }
  // The caller owns the image.
  output->Register(nullptr);
  return output.GetPointer();
} catch (const std::exception& e) {
  log.Message("Failed on image reading of file: %s: %s", slice->FileName.GetCStr(), e.what());
  return nullptr;
}

// The rescale of a stack's first slice, as messages quote it.
struct StackRescale
{
  double Slope = 1.0;
  double Intercept = 0.0;
  std::string SlopeText;
  std::string InterceptText;
};

// Logs why a slice does not fit the stack: its rescale when that differs
// from the first slice's and so gives another scalar type, else the
// stack's reason.
void LogMismatch(const ruvoDicomSlice* slice,
                 ruvoOpImporterDicomSliceAccHelper::Refusal refusal,
                 const ruvoOpImporterDicomSliceAccHelper& stack,
                 const StackRescale& first,
                 const ruvoDicomSliceReader& reader,
                 ruvoDicomSliceLog& log)
{
  // With an equal rescale the type differs for some other cause, and quoting the two rescales
  // would mislead; the stack then gives its own reason.
  if (refusal == ruvoOpImporterDicomSliceAccHelper::OTHER_TYPE &&
      (!(reader.GetSlope() == first.Slope) || !(reader.GetIntercept() == first.Intercept))) {
    log.Message("The rescale of slice %s (slope %s, intercept %s) differs from the first "
                "slice's (slope %s, intercept %s) and gives another scalar type",
                SliceName(slice).c_str(),
                reader.GetSlopeText().c_str(),
                reader.GetInterceptText().c_str(),
                first.SlopeText.c_str(),
                first.InterceptText.c_str());
  } else {
    // The lambda keeps a reference to the stack, so it must run while the stack lives.
    // BuildVMEVolume declares the stack outside the ordered loop, which ensures that there.
    log.Call([&stack, refusal] { stack.LogRefusal(refusal); });
  }
  log.Message("Cannot build the volume: slice %s does not match the series",
              SliceName(slice).c_str());
}

// Decodes the slice straight into index h of the stack (which holds its
// first slice) through the reader (which may hold the slice's file
// already): 0, or 1 with the reasons in the log, as ReadSliceImage and
// AddSlice would give them.
int DecodeIntoStack(const ruvoDicomSlice* slice,
                    int h,
                    ruvoOpImporterDicomSliceAccHelper& stack,
                    const StackRescale& first,
                    ruvoDicomSliceReader& reader,
                    ruvoDicomSliceLog::Workspace& workspace,
                    ruvoDicomSliceLog& log)
{
  typedef ruvoOpImporterDicomSliceAccHelper Stack;
  bool readable = false;
  try {
    if ((reader.Holds(slice) ? reader.Select(slice, log) : reader.Open(slice, log)) == 0) {
      // Checked before decoding, because size and type are known once the file is open. A fitting
      // slice needs no intermediate image: its pixels land directly in the stack.
      const Stack::Refusal refusal =
        stack.Check(h, slice->Columns, slice->Rows, reader.GetScalarType());
      // A fitting slice writes to the stack's memory for h. Since each slice has its own h, tasks
      // on different threads do not share a target.
      char* target = nullptr;
      if (refusal == Stack::FITS) {
        target = static_cast<char*>(stack.GetSliceValues(h));
      } else {
        // Decoded all the same: a slice that does not decode fails as such.
        workspace.Spare.resize(reader.GetBytes());
        target = workspace.Spare.data();
      }
      readable = reader.Decode(target, workspace.Scratch, log) == 0;
      // A slice that is both unreadable and of the wrong shape is reported as unreadable; the
      // mismatch is reported only when the pixels did decode.
      if (readable && refusal != Stack::FITS) {
        LogMismatch(slice, refusal, stack, first, reader, log);
        log.MarkFirstAsError(kSource, 160);
        return 1;
      }
    }
  } catch (const std::exception& e) {
    // Ending the exception here turns it into an ordinary failure of this slice, with result 1, so
    // it does not leave the callback that runs the slices.
    log.Message("Failed on image reading of file: %s: %s", slice->FileName.GetCStr(), e.what());
    readable = false;
  }
  if (!readable) {
    log.Message("Cannot build the volume: slice %s is unreadable", SliceName(slice).c_str());
    log.MarkFirstAsError(kSource, 172);
    return 1;
  }
  // The third coordinate is the place along the normal. It is set after a good decode, and
  // BuildVMEVolume later compares neighbours by it.
  stack.SetSlicePosition(h, slice->SliceFramePosition[2]);
  return 0;
}

// The same for a cropped slice, through its image.
int DecodeCroppedIntoStack(const ruvoDicomSlice* slice,
                           int h,
                           int* cropExtent,
                           ruvoOpImporterDicomSliceAccHelper& stack,
                           const StackRescale& first,
                           ruvoDicomSliceReader& reader,
                           ruvoDicomSliceLog& log)
{
  typedef ruvoOpImporterDicomSliceAccHelper Stack;
  // Cropping needs the whole slice first, so this path decodes into a temporary image and copies
  // the remaining part, where DecodeIntoStack writes directly.
  vtkImageData* image = DecodeSliceImage(slice, log, &reader);
  if (!image) {
    log.Message("Cannot build the volume: slice %s is unreadable", SliceName(slice).c_str());
    log.MarkFirstAsError(kSource, 191);
    return 1;
  }
  image->Crop(cropExtent);
  int dims[3];
  image->GetDimensions(dims);
  vtkDataArray* values = image->GetPointData()->GetScalars();
  // Compared after the crop, because the stack's first slice was cropped by the same extent. An
  // image without scalars passes -1 as its number of values.
  Stack::Refusal refusal = stack.Check(
    h, dims[0], dims[1], image->GetScalarType(), values ? values->GetNumberOfTuples() : -1);
  // Guards the copy below: even if the check lets a count of -1 pass, missing scalars must not
  // reach memcpy.
  if (refusal == Stack::FITS && !values) {
    refusal = Stack::TOO_FEW_VALUES;
  }
  if (refusal != Stack::FITS) {
    image->Delete();
    LogMismatch(slice, refusal, stack, first, reader, log);
    log.MarkFirstAsError(kSource, 206);
    return 1;
  }
  // One component per pixel, as DecodeSliceImage allocates it. The cast comes first so that the
  // product is formed in size_t: 512 by 512 pixels of 2 bytes copy 524288 bytes.
  std::memcpy(stack.GetSliceValues(h),
              values->GetVoidPointer(0),
              static_cast<size_t>(dims[0]) * dims[1] * values->GetDataTypeSize());
  stack.SetSlicePosition(h, slice->SliceFramePosition[2]);
  image->Delete();
  return 0;
}

// The slices for stack indexes 1, 2, ... grouped by file, in the order of
// their first index: each file is read (and a multi-frame file decoded)
// once.
std::vector<std::vector<std::pair<int, const ruvoDicomSlice*>>> GroupByFile(
  const std::vector<const ruvoDicomSlice*>& slices)
{
  // Example: frames of file A at places 0, 1 and 3 and a single-frame file B at place 2 give the
  // groups {1, 2, 4} and {3}. Within a group the indexes ascend, which the progress display relies
  // on.
  std::vector<std::vector<std::pair<int, const ruvoDicomSlice*>>> groups;
  std::map<std::string, size_t> byFile;
  for (size_t i = 0; i < slices.size(); ++i) {
    const ruvoDicomSlice* slice = slices[i];
    // Index 0 of the stack belongs to the first slice, which is not in this list.
    const int h = static_cast<int>(i) + 1;
    // A file with one frame has nothing to share, so it gets its own group without a lookup.
    if (slice->FileFrames <= 1) {
      groups.push_back({ { h, slice } });
      continue;
    }
    // The value offered is the index a new group would get. For a file already seen, emplace
    // leaves the stored index alone, and the slice joins that earlier group.
    const auto found = byFile.emplace(slice->FileName.GetCStr(), groups.size());
    if (found.second) {
      groups.emplace_back();
    }
    groups[found.first->second].push_back({ h, slice });
  }
  return groups;
}

// How the slices lie beside the first slice's normal. `refusal` says why
// the stack would map wrong: slices whose positions step along another
// direction than their normal, as a tilted gantry writes them, are shifted
// in their plane; written positions and cosines are rounded far below a
// quarter of a pixel, a tilt moves the slices by whole pixels. Below that,
// `warning` says that they are mapped untilted although GantryDetectorTilt
// is not 0 or a shift shows beyond the rounding of the written positions.
void CheckAlongTheNormal(const std::vector<const ruvoDicomSlice*>& slices,
                         const double spacing[2],
                         std::string& refusal,
                         std::string& warning)
{
  refusal.clear();
  warning.clear();
  if (slices.empty()) {
    return;
  }
  // A quarter of the smaller pixel side: spacing 0.5 by 0.8 mm allows a shift of 0.125 mm.
  const double tolerance = 0.25 * std::min(spacing[0], spacing[1]);
  const double* first = slices.front()->SliceFramePosition;
  // The angle between the normal and the line from the first slice to p: 1 mm aside over 1 mm
  // along gives 45 degrees. With no distance along the normal atan2 still works, where a division
  // would fail.
  auto degrees = [first](const double* p, double offset) {
    return std::atan2(offset, std::fabs(p[2] - first[2])) * 180.0 / std::acos(-1.0);
  };
  char text[4096];
  const ruvoDicomSlice* largest = nullptr;
  double largestOffset = 0.0;
  int places = 0;
  int digits = 0;
  double extent = 0.0;
  for (const ruvoDicomSlice* slice : slices) {
    const double* p = slice->SliceFramePosition;
    // The first two coordinates lie in the slice plane, so their distance from the first slice's
    // is the sideways shift; the third, along the normal, does not count.
    const double offset = std::hypot(p[0] - first[0], p[1] - first[1]);
    // Written as a negated comparison so that a shift that is not a number is refused too. The
    // first slice beyond the tolerance ends the check and leaves the warning empty.
    if (!(offset <= tolerance)) {
      std::snprintf(text,
                    sizeof text,
                    "Cannot build the volume: the slices are not stacked along their normal, as "
                    "from a tilted gantry (%.2f degrees): slice %s lies %.4g mm beside the first "
                    "slice in its plane",
                    degrees(p, offset),
                    SliceName(slice).c_str(),
                    offset);
      refusal = text;
      return;
    }
    // The null test makes the first slice count even at a shift of 0, so the warning below has a
    // slice to name when only the tilt tag asks for it.
    if (!largest || offset > largestOffset) {
      largest = slice;
      largestOffset = offset;
    }
    // The finest precision found in the series is used for every slice, together with the largest
    // coordinate, which decides how coarse the significant digits are.
    places = std::max(places, slice->PositionPlaces);
    digits = std::max(digits, slice->PositionDigits);
    for (int a = 0; a < 3; ++a) {
      extent = std::max(extent, std::fabs(slice->Position[a]));
    }
  }
  // Positions written to `places` decimals or `digits` significant digits,
  // whichever is coarser at their size: two of them lie up to one unit of
  // that rounding apart on each axis.
  const double unit = std::max(std::pow(10.0, -places), extent * std::pow(10.0, 1 - digits));
  // One unit on each of three axes adds up to sqrt(3) units. Example: 3 decimals, 6 digits and an
  // extent of 250 give units of 0.001 and 0.0025; the coarser one allows about 0.0043 mm.
  const double rounding = std::sqrt(3.0) * unit + 1e-12 * extent;
  const std::string tilt = ruvoDicomImport::Written(slices.front()->GantryTilt);
  double written = 0.0;
  // The tag counts as a tilt only if it reads as a number other than zero; an empty or unreadable
  // value leaves the decision to the measured shift.
  const bool tilted =
    ruvoDicomImport::ReadExactDecimals(ruvoString(tilt), &written, 1) && written != 0.0;
  // A single slice has no direction of stacking, so it gives no warning even with a tilt tag.
  if (slices.size() < 2 || (!tilted && !(largestOffset > rounding))) {
    return;
  }
  std::snprintf(text,
                sizeof text,
                "Warning: the slices are mapped as stacked along their normal under a gantry tilt "
                "(GantryDetectorTilt %s, %.2f degrees from their positions): the largest shift "
                "in their plane is %.4g mm, at slice %s",
                tilt.empty() ? "none" : tilt.c_str(),
                degrees(largest->SliceFramePosition, largestOffset),
                largestOffset,
                SliceName(largest).c_str());
  warning = text;
}

// Names the series a build uses, and says where its pixel spacing is
// assumed.
void LogSeriesUsed(const ruvoDicomSeries* series)
{
  ruvoLogMessage(
    "Using Dicom series %s with %d slices", series->Name().c_str(), series->GetNumberOfSlices());
  // One slice with assumed spacing is enough: the warning is about the series and is logged once.
  for (const ruvoDicomSlice* slice : series->Slices) {
    if (slice->SpacingAssumed) {
      ruvoLogMessage("Warning: Dicom series %s gives no pixel spacing (no PixelSpacing, "
                     "NominalScannedPixelSpacing or ImagerPixelSpacing): 1 mm is assumed",
                     series->Name().c_str());
      break;
    }
  }
}
} // namespace

// Stores the crop rectangle for runs without a crop interactor; CalculateCropExtent prefers the
// interactor's bounds when there is one. The crop argument matters as well: unless it or
// m_CropWizardPage is set, the bounds do not raise the crop flag.
void ruvoOpImporterDicom::SetCropBounds(const double bounds[4], bool crop)
{
  for (int i = 0; i < 4; ++i) {
    m_CropBounds[i] = bounds[i];
  }
  m_HasCropBounds = true;
  m_CropPage = crop;
}

// Creates the preview objects once; the actor serves as the mark that they exist, so a second call
// changes nothing. ShowSlice and BuildVMEImages both cope with their absence by testing the
// members first.
void ruvoOpImporterDicom::CreateSliceVTKPipeline()
{
  if (m_SliceActor) {
    return;
  }
  m_SliceLookupTable = vtkLookupTable::New();
  m_SliceTexture = vtkTexture::New();
  m_SliceTexture->InterpolateOn();
  m_SliceMapper = vtkPolyDataMapper::New();
  // The textured plane is shown only by the wizard's views; the console run
  // makes none.
  if (!IsTextMode()) {
    m_SlicePlane = vtkPlaneSource::New();
    m_SliceMapper->SetInputConnection(m_SlicePlane->GetOutputPort());
  }
  m_SliceActor = vtkActor::New();
  m_SliceActor->SetMapper(m_SliceMapper);
  m_SliceActor->SetTexture(m_SliceTexture);

  m_TextMapper = vtkTextMapper::New();
  m_TextMapper->GetTextProperty()->SetFontFamilyToArial();
  m_TextActor = vtkActor2D::New();
  m_TextActor->SetMapper(m_TextMapper);
  m_TextActor->SetPosition(3, 3);
  m_TextActor->GetProperty()->SetColor(0.8, 0, 0);
  m_TextActor->VisibilityOff();

  // Without a mouse or in text mode there is no crop interactor, and CalculateCropExtent falls
  // back to the stored bounds or the image's own.
  if (m_Mouse && !IsTextMode()) {
    m_CropInteractor = ruvoInteractorDICOMImporter::New();
    m_CropInteractor->Register(this);
    m_CropInteractor->SetListener(this);
    m_Mouse->AddObserver(m_CropInteractor, MCH_INPUT);
  }
}

// Replaces the preview by slice i, counted over all frames of the series. The old image goes
// first, so a bad index or an unreadable slice leaves no image, and CalculateCropExtent then turns
// cropping off.
void ruvoOpImporterDicom::ShowSlice(int i)
{
  if (m_SliceImage) {
    m_SliceImage->Delete();
    m_SliceImage = nullptr;
  }
  if (!m_SelectedSeries || i < 0 || i >= m_SelectedSeries->GetNumberOfSlices()) {
    return;
  }
  const ruvoDicomSlice* slice = m_SelectedSeries->Slices[i];
  m_SliceImage = ReadSliceImage(slice);
  if (!m_SliceImage) {
    return;
  }
  m_SliceImage->GetBounds(m_SliceBounds);
  m_SliceImage->GetScalarRange(m_ScalarRange);
  // The window only widens from slice to slice: from 0..1000, a slice with range -200..800 makes
  // it -200..1000.
  m_Window[0] = std::min(m_Window[0], m_ScalarRange[0]);
  m_Window[1] = std::max(m_Window[1], m_ScalarRange[1]);

  double origin[3];
  // DecodeSliceImage sets the origin from the slice's Position, so the text shows the patient
  // position.
  m_SliceImage->GetOrigin(origin);
  if (m_TextMapper) {
    ruvoString info;
    info.Printf("Orientation: %f, %f, %f, %f, %f, %f \nPosition: %f, %f, %f",
                slice->Orientation[0],
                slice->Orientation[1],
                slice->Orientation[2],
                slice->Orientation[3],
                slice->Orientation[4],
                slice->Orientation[5],
                origin[0],
                origin[1],
                origin[2]);
    m_TextMapper->SetInput(info.GetCStr());
  }
  if (m_SliceTexture && m_SliceLookupTable) {
    m_SliceTexture->SetInputData(m_SliceImage);
    // In MONOCHROME1 the lowest value is shown white, so the gray ramp is reversed. BuildVMEImages
    // copies this table to its items.
    const bool inverted =
      ruvoString(slice->PhotometricInterpretation).FindFirst("MONOCHROME1") >= 0;
    const int preset = ruvoLutPresetNumber(inverted ? "gray reversed" : "gray");
    if (preset >= 0) {
      ruvoLutPreset(preset, m_SliceLookupTable);
    }
    // The colours span this slice's own range, not the widened m_Window.
    m_SliceLookupTable->SetTableRange(m_ScalarRange);
    m_SliceLookupTable->Build();
    m_SliceTexture->SetColorModeToMapScalars();
    m_SliceTexture->SetLookupTable(m_SliceLookupTable);
  }
}

vtkImageData* ruvoOpImporterDicom::ReadSliceImage(const ruvoDicomSlice* slice)
{
  ruvoDicomSliceLog log;
  vtkImageData* image = DecodeSliceImage(slice, log);
  // The volume reads the slice again and says what its reading warns of:
  // only a failure is said here.
  if (!image) {
    log.Flush();
  }
  return image;
}

// Derives m_CropExtent and m_CropFlag from the shown slice. The bounds come from the crop
// interactor if there is one, else from SetCropBounds, else from the image itself. Without a shown
// slice the flag is cleared and the old extent stays, which is harmless to the builds because they
// test the flag first.
void ruvoOpImporterDicom::CalculateCropExtent()
{
  if (!m_SliceImage) {
    m_CropFlag = false;
    return;
  }
  int extent[6];
  double spacing[3];
  m_SliceImage->GetExtent(extent);
  m_SliceImage->GetSpacing(spacing);
  double bounds[6];
  if (m_CropInteractor) {
    m_CropInteractor->GetPlaneBounds(bounds);
  } else if (m_HasCropBounds) {
    // Only the four in-plane bounds are stored. The last two entries of the array stay unset here,
    // so nothing below may read them.
    for (int i = 0; i < 4; ++i) {
      bounds[i] = m_CropBounds[i];
    }
  } else {
    m_SliceImage->GetBounds(bounds);
  }
  // Bounds far outside any image clamp to a range an int holds.
  auto roundHalfAway = [](double a) {
    // Converting a double outside the range of int is undefined, hence the clamp. The negated
    // comparisons also catch a value that is not a number, which becomes -1e9. Otherwise halves
    // round away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double limit = 1e9;
    if (!(a > -limit)) {
      return static_cast<int>(-limit);
    }
    if (!(a < limit)) {
      return static_cast<int>(limit);
    }
    return static_cast<int>(a < 0 ? std::ceil(a - 0.5) : std::floor(a + 0.5));
  };
  m_CropExtent[0] = roundHalfAway(bounds[0] / spacing[0]);
  m_CropExtent[1] = roundHalfAway(bounds[1] / spacing[0]);
  m_CropExtent[2] = roundHalfAway(bounds[2] / spacing[1]);
  m_CropExtent[3] = roundHalfAway(bounds[3] / spacing[1]);
  m_CropExtent[4] = 0;
  m_CropExtent[5] = 0;
  // Cropping needs both a crop page in use and at least one edge that differs from the image's
  // extent. If the rectangle equals the whole image, the flag stays down and the volume build
  // keeps its direct decoding path.
  m_CropFlag = false;
  if (m_CropPage || m_CropWizardPage) {
    for (int i = 0; i < 4; ++i) {
      if (m_CropExtent[i] != extent[i]) {
        m_CropFlag = true;
      }
    }
  }
}

// Samples a stack with uneven steps onto a regular grid, using the smallest step on each axis as
// spacing. Returns null for data that is not a rectilinear grid; otherwise the caller owns the new
// image, and the input stays the caller's too.
vtkImageData* ruvoOpImporterDicom::ResampleStack(vtkDataSet* data)
{
  vtkRectilinearGrid* grid = vtkRectilinearGrid::SafeDownCast(data);
  if (!grid) {
    return nullptr;
  }
  vtkDataArray* coordinates[3] = { grid->GetXCoordinates(),
                                   grid->GetYCoordinates(),
                                   grid->GetZCoordinates() };
  double origin[3];
  double spacing[3];
  int extent[6];
  double bounds[6];
  grid->GetBounds(bounds);
  for (int axis = 0; axis < 3; ++axis) {
    origin[axis] = coordinates[axis]->GetTuple1(0);
    double smallest = 1e299;
    for (vtkIdType i = 1; i < coordinates[axis]->GetNumberOfTuples(); ++i) {
      const double d =
        std::fabs(coordinates[axis]->GetTuple1(i) - coordinates[axis]->GetTuple1(i - 1));
      // Equal neighbours are skipped so that the spacing cannot become 0, by which the extent is
      // divided below.
      if (d != 0.0 && d < smallest) {
        smallest = d;
      }
    }
    // A single coordinate along an axis keeps unit spacing.
    spacing[axis] = smallest < 1e299 ? smallest : 1.0;
    // Example: coordinates 0, 2 and 5 give spacing 2 and a last index of 2, so layers at 0, 2 and
    // 4. The 1e-9 makes up for division error: 0.3 / 0.1 comes out just below 3 and would
    // otherwise lose a layer.
    extent[2 * axis] = 0;
    extent[2 * axis + 1] = static_cast<int>(
      std::floor((bounds[2 * axis + 1] - bounds[2 * axis]) / spacing[axis] + 1e-9));
  }
  double range[2];
  grid->GetScalarRange(range);

  vtkRUVOVolumeResample* resampler = vtkRUVOVolumeResample::New();
  resampler->SetVolumeOrigin(origin);
  resampler->SetVolumeAxisX(1, 0, 0);
  resampler->SetVolumeAxisY(0, 1, 0);
  resampler->SetZeroValue(0);
  // Window and level cover the full range of the data: -1000..3000 gives window 4000 and level
  // 1000.
  resampler->SetWindow(range[1] - range[0]);
  resampler->SetLevel((range[0] + range[1]) / 2);
  resampler->SetInputData(grid);
  resampler->SetOutputExtent(extent);
  resampler->SetOutputSpacing(spacing);
  resampler->SetOutputScalarType(grid->GetPointData()->GetScalars()->GetDataType());
  resampler->AutoSpacingOff();
  resampler->Update();
  // A deep copy, because the resampler and its output are released next.
  vtkImageData* result = vtkImageData::New();
  result->DeepCopy(resampler->GetOutput());
  resampler->Delete();
  return result;
}

// Builds one stack per frame and adds each to the volume as a time step. Failures leave the frame
// loop by break, so the progress bar is closed and the partial volume released in one place. An
// earlier m_BuiltOutput stays untouched unless the whole build succeeds.
int ruvoOpImporterDicom::BuildVMEVolume()
{
  if (!m_SelectedSeries || m_SelectedSeries->Slices.empty()) {
    ruvoLogError(kSource, 820, "No DICOM series to build a volume from");
    return 1;
  }
  ruvoGUIDicomSettings* settings = GetSettings();
  const int n = m_SelectedSeries->GetNumberOfSlices();
  const int frames = std::max(1, m_SelectedSeries->FrameCount);
  // Slices lie frame after frame: place k of frame f is at k + f * perFrame. With 120 slices in 10
  // frames, place 3 of frame 2 is slice 27.
  const int perFrame = n / frames;
  // The setting counts the slices left out between two used ones: 0 takes every slice, 1 every
  // second. Text mode, or a run without settings, takes every slice.
  const int step = (IsTextMode() || !settings) ? 1 : std::max(1, settings->m_StepOfBuild + 1);
  const int zStart = std::max(0, m_ZStart);
  const int zEnd = std::min(m_ZEnd, perFrame - 1);
  if (perFrame < 1 || zEnd < zStart) {
    ruvoLogError(kSource, 830, "The DICOM series has no slice to build");
    return 1;
  }
  // The number of slices rounded up, which must match the loop that collects them: places 0 to 9
  // with step 3 give (10 + 2) / 3 = 4, namely 0, 3, 6 and 9.
  const int d = (zEnd - zStart + 1 + step - 1) / step;
  LogSeriesUsed(m_SelectedSeries);

  ruvoProgressBarHelper progress(m_Listener);
  progress.SetTextMode(IsTextMode());
  progress.InitProgressBar("Building volume: please wait...");

  ruvoVMEVolumeGray* volume = ruvoVMEVolumeGray::New();
  // This reference is held by the operation: it is dropped on failure and passes to m_BuiltOutput
  // on success.
  volume->Register(this);
  bool failed = false;
  for (int f = 0; f < frames && !failed; ++f) {
    const double t = m_SelectedSeries->Slices[f * perFrame]->TriggerTime;
    ruvoOpImporterDicomSliceAccHelper stack;
    stack.SetNumOfSlices(d);
    // The first slice fixes the stack's geometry and scalar type.
    const ruvoDicomSlice* first = m_SelectedSeries->Slices[zStart + f * perFrame];
    ruvoDicomSliceReader firstReader;
    ruvoDicomSliceLog firstLog;
    vtkImageData* image = DecodeSliceImage(first, firstLog, &firstReader);
    if (!image) {
      firstLog.Message("Cannot build the volume: slice %s is unreadable", SliceName(first).c_str());
      firstLog.MarkFirstAsError(kSource, 573);
      firstLog.Flush();
      failed = true;
      break;
    }
    firstLog.Flush();
    // Copied out of the reader because one of the tasks below may move that reader on to other
    // frames while the rest still compare with the first slice's rescale.
    StackRescale firstRescale;
    firstRescale.Slope = firstReader.GetSlope();
    firstRescale.Intercept = firstReader.GetIntercept();
    firstRescale.SlopeText = firstReader.GetSlopeText();
    firstRescale.InterceptText = firstReader.GetInterceptText();
    std::vector<const ruvoDicomSlice*> others;
    for (int k = zStart + step; k <= zEnd; k += step) {
      others.push_back(m_SelectedSeries->Slices[k + f * perFrame]);
    }
    // In stack order, so stacked[i] is the slice at index i; the message about equal positions
    // depends on that.
    std::vector<const ruvoDicomSlice*> stacked(1, first);
    stacked.insert(stacked.end(), others.begin(), others.end());
    std::string tilted;
    std::string untilted;
    // Done before the other slices are decoded, so a tilted series fails early.
    CheckAlongTheNormal(stacked, image->GetSpacing(), tilted, untilted);
    if (!tilted.empty()) {
      ruvoLogError(kSource, 592, tilted.c_str());
      image->Delete();
      failed = true;
      break;
    }
    // The first slice is cropped before it enters the stack, so the stack takes the cropped size,
    // against which the others are checked.
    if (m_CropFlag) {
      image->Crop(m_CropExtent);
    }
    const int added = stack.AddSlice(0, image, first);
    image->Delete();
    if (added != 0) {
      ruvoLogMessage("Cannot build the volume: slice %s does not match the series",
                     SliceName(first).c_str());
      failed = true;
      break;
    }
    // The 100LL makes the product 64 bits wide. Example: frame 1 of 4 with 50 slices each gives
    // 100 * 51 / 200 = 25 percent.
    progress.UpdateProgressBar(static_cast<int>(100LL * (f * d + 1) / (frames * d)));
    // The others straight into their place, on every thread, each file
    // read once; logged and shown in slice order, up to the first that
    // fails.
    const std::vector<std::vector<std::pair<int, const ruvoDicomSlice*>>> groups =
      GroupByFile(others);
    // The first slice's reader holds the other frames of its file.
    size_t firstGroup = groups.size();
    for (size_t i = 0; i < groups.size() && first->FileFrames > 1; ++i) {
      if (firstReader.Holds(groups[i].front().second)) {
        firstGroup = i;
        break;
      }
    }
    const bool crop = m_CropFlag;
    failed =
      ruvoDicomSliceLog::ForEachInOrder(
        groups.size(),
        [&](size_t i, ruvoDicomSliceLog& log, ruvoDicomSliceLog::Workspace& workspace) {
          ruvoDicomSliceReader own;
          ruvoDicomSliceReader& reader = i == firstGroup ? firstReader : own;
          for (const std::pair<int, const ruvoDicomSlice*>& entry : groups[i]) {
            const int result =
              crop ? DecodeCroppedIntoStack(
                       entry.second, entry.first, m_CropExtent, stack, firstRescale, reader, log)
                   : DecodeIntoStack(
                       entry.second, entry.first, stack, firstRescale, reader, workspace, log);
            if (result != 0) {
              return result;
            }
          }
          return 0;
        },
        [&](size_t i, int result) {
          if (result == 0) {
            // The last entry has the group's highest stack index. For the last slice of a single
            // frame of 10, h is 9 and the bar reaches 100.
            const int h = groups[i].back().first;
            progress.UpdateProgressBar(static_cast<int>(100LL * (f * d + h + 1) / (frames * d)));
          }
          return result;
        }) != 0;
    if (failed) {
      break;
    }
    // Slices at one position give no volume.
    for (int i = 0; i + 1 < d; ++i) {
      if (stack.GetSlicePosition(i + 1) == stack.GetSlicePosition(i)) {
        char text[4096];
        std::snprintf(text,
                      sizeof text,
                      "Cannot build the volume: two slices lie at the same position: slice %s "
                      "and slice %s, %.10g mm along their normal",
                      SliceName(stacked[i]).c_str(),
                      SliceName(stacked[i + 1]).c_str(),
                      stack.GetSlicePosition(i));
        ruvoLogError(kSource, 654, text);
        failed = true;
        break;
      }
    }
    // Held back until the slices have decoded, and logged for the first frame only, so it appears
    // once and not for each time step.
    if (!failed && !untilted.empty() && f == 0) {
      ruvoLogMessage("%s", untilted.c_str());
    }
    if (failed) {
      break;
    }
    vtkDataSet* data = stack.GetNewOutput();
    if (!data) {
      failed = true;
      break;
    }
    // Data that is not a rectilinear grid is used as it is. The test also ensures that
    // ResampleStack does not return null for the wrong type.
    if (settings && settings->m_AutoResample != 0 && vtkRectilinearGrid::SafeDownCast(data)) {
      vtkImageData* resampled = ResampleStack(data);
      data->Delete();
      data = resampled;
    }
    if (data) {
      volume->SetData(data, t, 2);
      data->Delete();
    }
  }
  progress.CloseProgressBar();
  if (failed) {
    volume->UnRegister(this);
    return 1;
  }

  // One pose serves all time steps, taken from the orientation of the series' first slice.
  ruvoMatrix pose;
  pose.SetFromDirectionCosines(m_SelectedSeries->Slices.front()->Orientation);
  volume->SetAbsMatrix(pose);
  if (m_TagArray) {
    volume->GetTagArray()->DeepCopy(m_TagArray);
  }
  volume->SetName(m_OutputName.GetCStr());

  // The old output is released only now that the new one is complete. m_Output points to the same
  // node and takes no reference here.
  if (m_BuiltOutput) {
    m_BuiltOutput->UnRegister(this);
  }
  m_BuiltOutput = volume;
  m_Output = volume;
  return OP_RUN_OK;
}

// Builds one image item per chosen slice place, with the frames of that place as its time steps,
// and collects the items in a group. Unlike the volume build it cannot run without settings, and
// it takes the step from them in text mode too. Slices are decoded one after another, with no
// check against each other.
int ruvoOpImporterDicom::BuildVMEImages()
{
  ruvoGUIDicomSettings* settings = GetSettings();
  if (!settings || !m_SelectedSeries || m_SelectedSeries->Slices.empty()) {
    ruvoLogError(kSource, 910, "No DICOM series to build images from");
    return 1;
  }
  const int n = m_SelectedSeries->GetNumberOfSlices();
  const int frames = std::max(1, m_SelectedSeries->FrameCount);
  const int perFrame = n / frames;
  const int step = std::max(1, settings->m_StepOfBuild + 1);
  const int zStart = std::max(0, m_ZStart);
  const int zEnd = std::min(m_ZEnd, perFrame - 1);
  if (perFrame < 1 || zEnd < zStart) {
    ruvoLogError(kSource, 919, "The DICOM series has no slice to build");
    return 1;
  }
  LogSeriesUsed(m_SelectedSeries);

  ruvoProgressBarHelper progress(m_Listener);
  progress.SetTextMode(IsTextMode());
  progress.InitProgressBar("Building images: please wait...");

  ruvoVMEGroup* group = ruvoVMEGroup::New();
  group->Register(this);
  ruvoString groupName;
  groupName.Printf("%s images", m_OutputName.GetCStr());
  group->SetName(groupName.GetCStr());
  // The group joins the tree before its items exist, so a failed build has to take it out again at
  // the end.
  if (m_Input) {
    group->ReparentTo(m_Input);
  }
  bool failed = false;
  // Frames of one file come from one read of it.
  std::unique_ptr<ruvoDicomSliceReader> reader;
  for (int k = zStart; k <= zEnd && !failed; k += step) {
    ruvoVMEImage* item = ruvoVMEImage::New();
    item->Register(this);
    ruvoString name;
    // The number is the place within a frame, not a running count: with step 2 the names end in
    // s:0, s:2, s:4.
    name.Printf("%s s:%d", m_OutputName.GetCStr(), k);
    item->SetName(name.GetCStr());
    if (m_TagArray) {
      item->GetTagArray()->DeepCopy(m_TagArray);
    }
    // The preview's colours: its range, and inverted for MONOCHROME1.
    if (m_SliceLookupTable) {
      qxaMaterial* material = item->GetMaterial();
      material->m_ColorLut->DeepCopy(m_SliceLookupTable);
      material->UpdateFromTables();
    }
    for (int f = 0; f < frames; ++f) {
      const ruvoDicomSlice* slice = m_SelectedSeries->Slices[k + f * perFrame];
      // A new reader is made when the slice belongs to another file, and the old one is released
      // with the file it kept.
      if (!reader || !reader->Holds(slice)) {
        reader.reset(new ruvoDicomSliceReader);
      }
      ruvoDicomSliceLog log;
      vtkImageData* image = DecodeSliceImage(slice, log, reader.get());
      // Flushed after good decodes as well, so warnings reach the log here, which ReadSliceImage
      // leaves out.
      log.Flush();
      if (!image) {
        failed = true;
        break;
      }
      if (m_CropFlag) {
        image->Crop(m_CropExtent);
      }
      // DecodeSliceImage placed the image at its patient position. The item's pose below already
      // carries the orientation, so the origin must be given in the slice's own frame instead, or
      // the rotation would be applied to patient coordinates.
      image->SetOrigin(
        slice->SliceFramePosition[0], slice->SliceFramePosition[1], slice->SliceFramePosition[2]);
      item->SetData(image, slice->TriggerTime, 0);
      image->Delete();
    }
    ruvoMatrix pose;
    pose.SetFromDirectionCosines(m_SelectedSeries->Slices[k]->Orientation);
    item->SetAbsMatrix(pose);
    // A failed item is not added, and the UnRegister below drops the operation's reference to it.
    // A good item is in the group by then.
    if (!failed) {
      group->AddChild(item);
    }
    progress.UpdateProgressBar(static_cast<int>(100LL * k / n));
    item->UnRegister(this);
  }
  progress.CloseProgressBar();
  if (failed) {
    // Undoes the earlier ReparentTo before the operation's own reference is dropped, so no partial
    // group stays under the input.
    if (group->GetParent()) {
      group->GetParent()->RemoveChild(group);
    }
    group->UnRegister(this);
    return 1;
  }
  // As in the volume build, the earlier output is given up only after success, and the group's
  // reference passes to m_BuiltOutput.
  if (m_BuiltOutput) {
    m_BuiltOutput->UnRegister(this);
  }
  m_BuiltOutput = group;
  m_Output = group;
  return OP_RUN_OK;
}
