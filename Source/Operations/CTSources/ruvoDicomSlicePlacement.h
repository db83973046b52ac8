#ifndef ruvoDicomSlicePlacement_h
#define ruvoDicomSlicePlacement_h

// How the DICOM importer's folder scan places and scales the slices of one
// file from its header: the pixel spacing and rescale of its plain
// elements, and the frames of a multi-frame file by its functional groups
// or its spacing between frames.

#include <memory>
#include <string>
#include <vector>

class ruvoDicomSlice;
class ruvoDicomSliceLog;
namespace gdcm {
class DataSet;
}

namespace ruvoDicomSlicePlacement {

// The slices of one file, and what their placement needs of its read.
struct Placed
{
  // One slice, or one for each frame of a multi-frame file.
  std::vector<std::unique_ptr<ruvoDicomSlice>> Slices;
  // ImagePositionPatient unreadable: the settings decide (cleared when the
  // functional groups place the file's one frame).
  bool NoPosition = false;
  // The file's data set is deflated: its first read went up to the pixel
  // data and holds the functional groups.
  bool Deflated = false;
};

// The pixel spacing of the plain elements: the first of PixelSpacing,
// NominalScannedPixelSpacing and ImagerPixelSpacing that is present and not
// empty; (1, 1) assumed when none is present. Empty, or why the file is
// skipped (a spacing present but unreadable, or present but empty with no
// other).
std::string ReadPlainSpacing(const char* fileName,
                             const gdcm::DataSet& dataSet,
                             ruvoDicomSlice& slice);

// The rescale of the plain elements, kept as written: empty, or why the
// file is skipped (a RescaleSlope or RescaleIntercept that is written but
// not one finite number, or a slope of 0). An empty value counts as none.
std::string CheckPlainRescale(const char* fileName,
                              const gdcm::DataSet& dataSet,
                              ruvoDicomSlice& slice);

// Gives `placed` one slice per frame of the file, each a copy of `base`
// (made from the file's plain elements). A file of one frame with its
// position in the plain elements is one slice. A multi-frame file is placed
// frame by frame by its per-frame functional groups, or by its spacing
// between frames; otherwise it gives no slice. False (logged) when the file
// is skipped.
bool SplitFrames(const char* fileName,
                 const gdcm::DataSet& plain,
                 int frames,
                 const ruvoDicomSlice& base,
                 Placed& placed,
                 ruvoDicomSliceLog& log);

} // namespace ruvoDicomSlicePlacement

#endif
