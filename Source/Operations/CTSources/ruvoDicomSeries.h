#ifndef ruvoDicomSeries_h
#define ruvoDicomSeries_h

#include "ruvoString.h"

#include <string>
#include <vector>

struct ruvoDicomSlice;

// The slices of one DICOM series (owned), in scan order until the importer
// sorts them, with the identifying values of its first slice.
struct ruvoDicomSeries
{
  ruvoDicomSeries() = default;
  ~ruvoDicomSeries();
  ruvoDicomSeries(const ruvoDicomSeries&) = delete;
  ruvoDicomSeries& operator=(const ruvoDicomSeries&) = delete;

  int GetNumberOfSlices() const { return static_cast<int>(Slices.size()); }
  // The series as messages name it: its UID, and the SeriesNumber and
  // SeriesDescription of its first slice.
  std::string Name() const;

  std::vector<ruvoDicomSlice*> Slices;
  int Columns = 0;
  int Rows = 0;
  ruvoString SeriesInstanceUID;
  ruvoString AcquisitionNumber;
  ruvoString ImageType;
  int FrameCount = 1;
  // Every slice of the series lies in this orientation.
  double Orientation[6] = { 1.0, 0.0, 0.0, 0.0, 1.0, 0.0 };
  // And at this pixel spacing (x, y; decimal places as written).
  double PixelSpacing[2] = { 1.0, 1.0 };
  int SpacingPlaces[2] = { 0, 0 };
};

#endif
