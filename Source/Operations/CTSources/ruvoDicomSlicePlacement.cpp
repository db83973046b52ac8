/*
 * Turns the header of one DICOM file into placed slices. ReadPlainSpacing and CheckPlainRescale
 * fill a single slice from the plain elements; SplitFrames then copies that slice once per frame,
 * so both must have run on it first. SplitFrames hands over to SplitGroupedFrames when per-frame
 * functional groups exist and to SplitSpacedFrames when they do not. Failure travels as text: an
 * empty string means success, anything else is the reason the file is skipped.
 */
#include "ruvoDicomSlicePlacement.h"

#include "ruvoDicomImport.h"
#include "ruvoDicomSlice.h"
#include "ruvoDicomSliceLog.h"
#include "ruvoOpImporterDicom.h"

#include <gdcmDataSet.h>
#include <gdcmReader.h>
#include <gdcmSequenceOfItems.h>
#include <gdcmTag.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const gdcm::Tag kImagePositionPatient(0x0020, 0x0032);
const gdcm::Tag kImageOrientationPatient(0x0020, 0x0037);
const gdcm::Tag kPixelSpacing(0x0028, 0x0030);
const gdcm::Tag kNominalScannedPixelSpacing(0x0018, 0x2010);
const gdcm::Tag kImagerPixelSpacing(0x0018, 0x1164);
const gdcm::Tag kRescaleIntercept(0x0028, 0x1052);
const gdcm::Tag kRescaleSlope(0x0028, 0x1053);
const gdcm::Tag kFrameIncrementPointer(0x0028, 0x0009);
const gdcm::Tag kSliceVector(0x0054, 0x0080);
const gdcm::Tag kSpacingBetweenSlices(0x0018, 0x0088);
// These two sequences stand at the top of the data set. The four below them are nested in the
// items of either one, and hold the position, orientation, spacing and rescale elements named
// above.
const gdcm::Tag kSharedGroups(0x5200, 0x9229);
const gdcm::Tag kPerFrameGroups(0x5200, 0x9230);
const gdcm::Tag kPlanePositionSequence(0x0020, 0x9113);
const gdcm::Tag kPlaneOrientationSequence(0x0020, 0x9116);
const gdcm::Tag kPixelMeasuresSequence(0x0028, 0x9110);
const gdcm::Tag kPixelValueTransformationSequence(0x0028, 0x9145);
// More frames than any volume holds: a damaged count.
const int kMaximumFrames = 65536;
// Sets the slice's pixel spacing (x, y) from a PixelSpacing text (row
// spacing, column spacing): false when it is not two positive numbers.
bool SetSpacing(const ruvoString& text, ruvoDicomSlice& slice)
{
  double values[2];
  // The comparisons are negated so that a value that is not a number is refused too.
  if (!ruvoDicomImport::ReadExactDecimals(text, values, 2) || !(values[0] > 0.0) ||
      !(values[1] > 0.0)) {
    return false;
  }
  const std::string written = text.GetCStr();
  const size_t split = written.find('\\');
  // DICOM writes the spacing between rows (y) first, so the two values swap places: "0.5\0.75"
  // gives x = 0.75 and y = 0.5. The decimal places below are taken from the two halves of the text
  // in the same swapped order.
  slice.PixelSpacing[0] = values[1];
  slice.PixelSpacing[1] = values[0];
  slice.SpacingPlaces[0] = ruvoDicomImport::DecimalPlaces(ruvoString(written.substr(split + 1)));
  slice.SpacingPlaces[1] = ruvoDicomImport::DecimalPlaces(ruvoString(written.substr(0, split)));
  // In SplitGroupedFrames the slice is a copy of the base and may carry the flag of an assumed
  // spacing; a spacing read from the groups must clear it.
  slice.SpacingAssumed = false;
  return true;
}

// A rescale value as written: true with the value when it is one finite
// number (a slope other than 0).
bool ReadRescale(const ruvoString& text, bool slope, double& value)
{
  // A slope of 0 would turn every stored value into the intercept, so it counts as unreadable. An
  // intercept of 0 is ordinary.
  return ruvoDicomImport::ReadExactDecimals(text, &value, 1) && !(slope && value == 0.0);
}

// The text of `tag` in the first item of `sequence` within a functional
// group item; empty when either is absent.
ruvoString GroupValue(const gdcm::DataSet* group, const gdcm::Tag& sequence, const gdcm::Tag& tag)
{
  // A null group is allowed: SplitFrames passes one when the file has no shared groups.
  if (!group || !group->FindDataElement(sequence)) {
    return ruvoString("");
  }
  // The value may not parse as a sequence, which gives null. The smart pointer keeps the items
  // alive while the nested data set is read.
  const gdcm::SmartPointer<gdcm::SequenceOfItems> items =
    group->GetDataElement(sequence).GetValueAsSQ();
  if (!items || items->GetNumberOfItems() < 1) {
    return ruvoString("");
  }
  // GDCM numbers sequence items from 1, not 0.
  return ruvoOpImporterDicom::DicomTagAsString(tag, items->GetItem(1).GetNestedDataSet());
}

// A frame's value: from its own functional group, else from the shared one.
ruvoString FrameValue(const gdcm::DataSet* frame,
                      const gdcm::DataSet* shared,
                      const gdcm::Tag& sequence,
                      const gdcm::Tag& tag)
{
  // An element that is present but empty in the frame's own group falls back to the shared group
  // just as an absent one does.
  const ruvoString value = GroupValue(frame, sequence, tag);
  return value.IsEmpty() ? GroupValue(shared, sequence, tag) : value;
}

// The slices of a file with functional groups, one per frame, each a copy of
// `base` with what the frame's groups (or the shared ones) give: position,
// orientation, pixel spacing and rescale. Empty, or why not.
std::string SplitGroupedFrames(const gdcm::SequenceOfItems& frameItems,
                               const gdcm::DataSet* shared,
                               int frames,
                               const ruvoDicomSlice& base,
                               ruvoDicomSlicePlacement::Placed& placed)
{
  // Each reason is a fragment that SplitFrames puts in the middle of its warning, as in "holds 10
  // frames (multi-frame) but 8 per-frame functional groups and will be skipped". Longer text is
  // cut to fit.
  char why[128];
  const int groups = static_cast<int>(frameItems.GetNumberOfItems());
  // Items are matched to frames by index alone, so with differing counts no frame could be paired
  // with its group.
  if (groups != frames) {
    std::snprintf(why, sizeof why, "but %d per-frame functional groups", groups);
    return why;
  }
  // Turns false only for a single frame whose groups give no position; it decides at the end
  // whether NoPosition is cleared.
  bool positioned = true;
  for (int f = 0; f < frames; ++f) {
    const gdcm::DataSet* frame = &frameItems.GetItem(f + 1).GetNestedDataSet();
    std::unique_ptr<ruvoDicomSlice> slice(new ruvoDicomSlice(base));
    slice->Frame = f;
    slice->FileFrames = frames;
    double values[6];
    // Copied only when all three numbers parse, so a partial position never reaches the slice.
    // Several frames without their own positions would all land on the base's, hence the refusal;
    // a lone frame may keep it.
    if (ruvoDicomImport::ParseDecimals(
          FrameValue(frame, shared, kPlanePositionSequence, kImagePositionPatient), values, 3) ==
        3) {
      std::copy(values, values + 3, slice->Position);
    } else if (frames > 1) {
      std::snprintf(why, sizeof why, "but no position of frame %d", f + 1);
      return why;
    } else {
      positioned = false;
    }
    // Without six readable numbers the slice keeps the orientation copied from the base; unlike a
    // missing position, this does not refuse the file.
    if (ruvoDicomImport::ParseDecimals(
          FrameValue(frame, shared, kPlaneOrientationSequence, kImageOrientationPatient),
          values,
          6) == 6) {
      std::copy(values, values + 6, slice->Orientation);
    }
    const ruvoString framePosition =
      FrameValue(frame, shared, kPlanePositionSequence, kImagePositionPatient);
    slice->PositionPlaces = ruvoDicomImport::DecimalPlaces(framePosition);
    slice->PositionDigits = ruvoDicomImport::SignificantDigits(framePosition);
    // Pixel spacing and rescale from the groups, else from the plain
    // elements where the file writes them there; never assumed.
    const ruvoString spacing = FrameValue(frame, shared, kPixelMeasuresSequence, kPixelSpacing);
    // A spacing that is written but unreadable refuses the file even if the base has a good one.
    // Only an empty text falls back to the base, and the next check allows that only where the
    // base's spacing was really read.
    if (!spacing.IsEmpty() && !SetSpacing(spacing, *slice)) {
      std::snprintf(why,
                    sizeof why,
                    "but PixelSpacing [%.40s] of frame %d is not two positive numbers",
                    ruvoDicomImport::Written(spacing).c_str(),
                    f + 1);
      return why;
    }
    if (spacing.IsEmpty() && base.SpacingAssumed) {
      std::snprintf(
        why, sizeof why, "but no PixelSpacing in the functional groups of frame %d", f + 1);
      return why;
    }
    // Pairs each rescale element with the base's text to fall back on and the slice's fields to
    // fill, so that one loop applies the same rules to both. The entries are const, but their
    // reference members still let the loop write to the slice.
    const struct
    {
      const gdcm::Tag& Tag;
      const char* Name;
      bool Slope;
      const ruvoString& Plain;
      ruvoString& Written;
      double& Value;
    } rescales[] = {
      { kRescaleIntercept,
        "RescaleIntercept",
        false,
        base.InterceptText,
        slice->InterceptText,
        slice->FrameIntercept },
      { kRescaleSlope, "RescaleSlope", true, base.SlopeText, slice->SlopeText, slice->FrameSlope },
    };
    for (const auto& rescale : rescales) {
      const ruvoString grouped =
        FrameValue(frame, shared, kPixelValueTransformationSequence, rescale.Tag);
      // The group's text wins over the plain element's. With neither written the file is refused,
      // rather than taking slope 1 and intercept 0.
      const std::string written =
        ruvoDicomImport::Written(grouped.IsEmpty() ? rescale.Plain : grouped);
      if (written.empty()) {
        std::snprintf(
          why, sizeof why, "but no %s in the functional groups of frame %d", rescale.Name, f + 1);
        return why;
      }
      if (!ReadRescale(ruvoString(written), rescale.Slope, rescale.Value)) {
        std::snprintf(why,
                      sizeof why,
                      "but %s [%.40s] of frame %d is not one finite number%s",
                      rescale.Name,
                      written.c_str(),
                      f + 1,
                      rescale.Slope ? " other than 0" : "");
        return why;
      }
      rescale.Written = written;
    }
    // Makes ruvoDicomSliceReader use this frame's intercept and slope in place of those GDCM
    // reports for the whole image. Set only after both values have been read.
    slice->HasFrameRescale = true;
    // Called once the position and orientation hold the frame's final values.
    slice->ComputeSliceFramePosition();
    placed.Slices.push_back(std::move(slice));
  }
  // A single frame without a position in its groups keeps the file's, or
  // the settings decide.
  if (positioned) {
    placed.NoPosition = false;
  }
  return std::string();
}

// The slices of a multi-frame file without functional groups: one position
// and orientation, frames stepped along the normal by SpacingBetweenSlices.
// Empty, or why not.
std::string SplitSpacedFrames(const gdcm::DataSet& plain,
                              int frames,
                              const ruvoDicomSlice& base,
                              ruvoDicomSlicePlacement::Placed& placed)
{
  // Frames that step through something else (time, phases, dose grid
  // offsets): the spacing between slices does not place them.
  const gdcm::ByteValue* pointers = plain.FindDataElement(kFrameIncrementPointer)
                                      ? plain.GetDataElement(kFrameIncrementPointer).GetByteValue()
                                      : nullptr;
  // The element is a list of tags, each a 16-bit group and a 16-bit element, 4 bytes together; 8
  // bytes hold two tags, read at 0 and 4. One tag other than the slice vector is enough to refuse.
  // An absent or empty list passes.
  if (pointers && pointers->GetPointer()) {
    for (size_t at = 0; at + 4 <= pointers->GetLength(); at += 4) {
      uint16_t tag[2];
      std::memcpy(tag, pointers->GetPointer() + at, sizeof tag);
      if (gdcm::Tag(tag[0], tag[1]) != kSliceVector) {
        char why[128];
        std::snprintf(why,
                      sizeof why,
                      "stepping through (%04x,%04x), not by the spacing between slices,",
                      static_cast<unsigned>(tag[0]),
                      static_cast<unsigned>(tag[1]));
        return why;
      }
    }
  }
  double step = 0.0;
  // A step of 0 would put all frames in one place. A negative step is accepted and runs against
  // the normal.
  if (ruvoDicomImport::ParseDecimals(
        ruvoOpImporterDicom::DicomTagAsString(kSpacingBetweenSlices, plain), &step, 1) != 1 ||
      !std::isfinite(step) || step == 0.0) {
    return "but neither the position of each frame nor the spacing between frames";
  }
  const double* u = base.Orientation;
  const double* v = base.Orientation + 3;
  // Cross product of the row and column directions: (1,0,0) and (0,1,0) give (0,0,1). It is not
  // normalised, so the step keeps its length only if the two are perpendicular unit vectors.
  const double normal[3] = { u[1] * v[2] - u[2] * v[1],
                             u[2] * v[0] - u[0] * v[2],
                             u[0] * v[1] - u[1] * v[0] };
  const ruvoString stepText = ruvoOpImporterDicom::DicomTagAsString(kSpacingBetweenSlices, plain);
  const int stepPlaces = ruvoDicomImport::DecimalPlaces(stepText);
  const int stepDigits = ruvoDicomImport::SignificantDigits(stepText);
  for (int f = 0; f < frames; ++f) {
    std::unique_ptr<ruvoDicomSlice> slice(new ruvoDicomSlice(base));
    slice->Frame = f;
    slice->FileFrames = frames;
    // The position is a sum of the base's position and multiples of the step, so it takes the
    // finer written precision of the two: 1 and 3 places give 3.
    slice->PositionPlaces = std::max(base.PositionPlaces, stepPlaces);
    slice->PositionDigits = std::max(base.PositionDigits, stepDigits);
    for (int a = 0; a < 3; ++a) {
      // Computed from the base each time rather than from the previous frame, so rounding does not
      // build up. With z = 10, step 2.5 and normal (0,0,1), frame 0 lies at 10 and frame 4 at 20.
      slice->Position[a] = base.Position[a] + f * step * normal[a];
    }
    slice->ComputeSliceFramePosition();
    placed.Slices.push_back(std::move(slice));
  }
  return std::string();
}

} // namespace

namespace ruvoDicomSlicePlacement {

std::string ReadPlainSpacing(const char* fileName,
                             const gdcm::DataSet& dataSet,
                             ruvoDicomSlice& slice)
{
  // The order of the entries is their priority.
  const struct
  {
    const gdcm::Tag& Tag;
    const char* Name;
  } attributes[] = { { kPixelSpacing, "PixelSpacing" },
                     { kNominalScannedPixelSpacing, "NominalScannedPixelSpacing" },
                     { kImagerPixelSpacing, "ImagerPixelSpacing" } };
  const char* emptyOne = nullptr;
  for (const auto& attribute : attributes) {
    if (!dataSet.FindDataElement(attribute.Tag)) {
      continue;
    }
    const ruvoString text = ruvoOpImporterDicom::DicomTagAsString(attribute.Tag, dataSet);
    const std::string written = ruvoDicomImport::Written(text);
    if (written.empty()) {
      // Remembers the first empty attribute for the warning, but goes on: a later one with a value
      // still serves.
      emptyOne = emptyOne ? emptyOne : attribute.Name;
      continue;
    }
    if (SetSpacing(text, slice)) {
      return std::string();
    }
    // A written but unreadable value ends the search; a lower-priority attribute does not stand in
    // for it.
    return std::string("Warning: File <") + fileName + "> gives " + attribute.Name + " [" +
           written + "], not two positive numbers, and will be skipped";
  }
  if (emptyOne) {
    return std::string("Warning: File <") + fileName + "> gives " + emptyOne +
           " [], not two positive numbers, and will be skipped";
  }
  // Only the flag is set here, and the slice's spacing stays as the caller passed it.
  // SplitGroupedFrames later refuses a frame whose groups give no spacing while this flag is set.
  slice.SpacingAssumed = true;
  return std::string();
}

std::string CheckPlainRescale(const char* fileName,
                              const gdcm::DataSet& dataSet,
                              ruvoDicomSlice& slice)
{
  // Both texts are stored before they are checked, because SplitGroupedFrames falls back on them
  // for frames without a rescale in their groups. The parsed number serves the check alone.
  slice.InterceptText =
    ruvoDicomImport::Written(ruvoOpImporterDicom::DicomTagAsString(kRescaleIntercept, dataSet));
  slice.SlopeText =
    ruvoDicomImport::Written(ruvoOpImporterDicom::DicomTagAsString(kRescaleSlope, dataSet));
  double value = 0.0;
  if (!slice.SlopeText.IsEmpty() && !ReadRescale(slice.SlopeText, true, value)) {
    return std::string("Warning: File <") + fileName + "> gives RescaleSlope [" +
           slice.SlopeText.GetCStr() + "], not one finite number other than 0, and will be skipped";
  }
  if (!slice.InterceptText.IsEmpty() && !ReadRescale(slice.InterceptText, false, value)) {
    return std::string("Warning: File <") + fileName + "> gives RescaleIntercept [" +
           slice.InterceptText.GetCStr() + "], not one finite number, and will be skipped";
  }
  return std::string();
}

bool SplitFrames(const char* fileName,
                 const gdcm::DataSet& plain,
                 int frames,
                 const ruvoDicomSlice& base,
                 Placed& placed,
                 ruvoDicomSliceLog& log)
{
  // The common case needs no second read of the file. A single frame without a position goes on,
  // since its functional groups may still place it.
  if (frames == 1 && !placed.NoPosition) {
    placed.Slices.emplace_back(new ruvoDicomSlice(base));
    return true;
  }
  std::string why;
  // Checked before anything is read or allocated per frame; 65536 frames still pass.
  if (frames > kMaximumFrames) {
    why = ", more than " + std::to_string(kMaximumFrames) + ",";
  } else {
    // The functional groups, read only for the files that may have them; a
    // deflated file's first read went up to the pixel data and holds them.
    gdcm::Reader reader;
    if (!placed.Deflated) {
      // Reads just the two group sequences. A refusal is already a whole message, so it is logged
      // as it is and not built into the warning at the end.
      const std::string refusal = ruvoDicomImport::ReadSelectedTags(
        reader, fileName, { kSharedGroups, kPerFrameGroups }, false);
      if (!refusal.empty()) {
        log.Message("%s", refusal.c_str());
        return false;
      }
    }
    std::string failure;
    // Declared outside the guarded step, like the reader: a failed GDCM assertion can abandon the
    // step's frame without destroying what it holds. They also own the items that the group
    // pointers below refer to.
    gdcm::SmartPointer<gdcm::SequenceOfItems> sharedItems;
    gdcm::SmartPointer<gdcm::SequenceOfItems> frameItems;
    const bool read = ruvoDicomImport::GuardGdcm(
      [&] {
        const gdcm::DataSet& dataSet = placed.Deflated ? plain : reader.GetFile().GetDataSet();
        if (dataSet.FindDataElement(kSharedGroups)) {
          sharedItems = dataSet.GetDataElement(kSharedGroups).GetValueAsSQ();
        }
        if (dataSet.FindDataElement(kPerFrameGroups)) {
          frameItems = dataSet.GetDataElement(kPerFrameGroups).GetValueAsSQ();
        }
        const gdcm::DataSet* shared = sharedItems && sharedItems->GetNumberOfItems() >= 1
                                        ? &sharedItems->GetItem(1).GetNestedDataSet()
                                        : nullptr;
        // A per-frame sequence without items counts as absent.
        if (frameItems && frameItems->GetNumberOfItems() > 0) {
          why = SplitGroupedFrames(*frameItems, shared, frames, base, placed);
        } else if (frames == 1) {
          // No groups to place the single frame: it stays as the base, with NoPosition still set.
          placed.Slices.emplace_back(new ruvoDicomSlice(base));
        } else {
          why = SplitSpacedFrames(plain, frames, base, placed);
        }
      },
      failure);
    if (!read) {
      // GDCM may fail after some frames were already added; a skipped file must leave no slices
      // behind.
      placed.Slices.clear();
      log.Message("Warning: Cannot read tags from file:<%s>, this file will be skipped: %s",
                  fileName,
                  failure.c_str());
      return false;
    }
  }
  if (why.empty()) {
    return true;
  }
  // The same holds for a refusal partway: a missing position in frame 5 comes after four slices
  // were added.
  placed.Slices.clear();
  log.Message("Warning: File <%s> holds %d frames (multi-frame) %s and will be skipped",
              fileName,
              frames,
              why.c_str());
  return false;
}

} // namespace ruvoDicomSlicePlacement
