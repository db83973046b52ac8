#ifndef ruvoDicomSlice_h
#define ruvoDicomSlice_h

#include "ruvoString.h"

// One readable DICOM file of a folder scan: its position, orientation and
// the few header values that group it into studies and series. Built by the
// importer's header read and owned by its series.
struct ruvoDicomSlice
{
  // The patient position expressed along the slice's own axes; the third
  // component is the position along the slice normal.
  double SliceFramePosition[3] = { 0.0, 0.0, 0.0 };
  // ImagePositionPatient, or (0, 0, 0).
  double Position[3] = { 0.0, 0.0, 0.0 };
  // ImageOrientationPatient: row direction, then column direction.
  double Orientation[6] = { 1.0, 0.0, 0.0, 0.0, 1.0, 0.0 };
  ruvoString FileName;
  ruvoString SeriesDescription;
  ruvoString PatientName;
  ruvoString Modality;
  ruvoString PhotometricInterpretation;
  ruvoString SeriesInstanceUID;
  ruvoString AcquisitionNumber;
  ruvoString ImageType;
  ruvoString StudyInstanceUID;
  double TriggerTime = 0.0;
  // CardiacNumberOfImages; at least 1.
  int FrameCount = 1;
  int Columns = 0;
  int Rows = 0;
  // The frame of the file this slice is, and the file's frame count: a
  // multi-frame file gives one slice per frame.
  int Frame = 0;
  int FileFrames = 1;
  // Pixel spacing (x, y) that the file gives for this frame, with the
  // decimal places of each value as written; (1, 1) assumed when it gives
  // none.
  double PixelSpacing[2] = { 1.0, 1.0 };
  int SpacingPlaces[2] = { 0, 0 };
  bool SpacingAssumed = false;
  // Decimal places of the finest value of the written position, and the
  // significant digits of its longest.
  int PositionPlaces = 0;
  int PositionDigits = 0;
  ruvoString SeriesNumber;
  // GantryDetectorTilt as written, empty without one.
  ruvoString GantryTilt;
  // The rescale that the file gives for this frame in its functional
  // groups; otherwise GDCM reads it from the plain elements.
  bool HasFrameRescale = false;
  double FrameSlope = 1.0;
  double FrameIntercept = 0.0;
  // RescaleSlope and RescaleIntercept as written (empty when absent).
  ruvoString SlopeText;
  ruvoString InterceptText;

  // True when the pixel spacings agree to the rounding of the coarser
  // decimal string, and within 0.01%.
  static bool SameSpacing(const double a[2],
                          const int aPlaces[2],
                          const double b[2],
                          const int bPlaces[2]);
  // Computes SliceFramePosition from Position and Orientation.
  void ComputeSliceFramePosition();
  // True when two orientations agree to the rounding of written direction
  // cosines.
  static bool SameOrientation(const double a[6], const double b[6]);
};

#endif
