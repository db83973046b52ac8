/*
 * Sorts slices into the series of one study. AddSlice searches the series for one with the same
 * series id and image type, passes over those that differ in size, orientation or pixel spacing,
 * and lets the acquisition number decide last. A slice that finds no series founds one, whose
 * copied attributes become the measure for later slices. The order of arrival therefore shapes the
 * result. The destructor deletes the series.
 */
#include "ruvoDicomStudy.h"

#include "ruvoDicomSeries.h"
#include "ruvoDicomSlice.h"
#include "ruvoGUIDicomSettings.h"
#include "ruvoLog.h"

ruvoDicomStudy::~ruvoDicomStudy()
{
  for (ruvoDicomSeries* series : Series) {
    delete series;
  }
}

void ruvoDicomStudy::AddSlice(ruvoDicomSlice* slice, ruvoGUIDicomSettings* settings)
{
  if (!slice) {
    return;
  }
  ruvoDicomSeries* target = nullptr;
  // What kept the slice out of a series it would join: another size,
  // orientation or pixel spacing.
  bool resized = false;
  // These flags gather over the whole search but only reach the log if no series takes the slice;
  // a mismatch with one series is harmless when a later one fits.
  bool turned = false;
  bool spaced = false;
  for (ruvoDicomSeries* series : Series) {
    if (series->SeriesInstanceUID != slice->SeriesInstanceUID ||
        series->ImageType != slice->ImageType) {
      continue;
    }
    if (series->Columns != slice->Columns || series->Rows != slice->Rows) {
      resized = true;
      continue;
    }
    // Slices in another orientation or at another pixel spacing never stack
    // with the rest.
    if (!ruvoDicomSlice::SameOrientation(series->Orientation, slice->Orientation)) {
      turned = true;
      continue;
    }
    if (!ruvoDicomSlice::SameSpacing(
          series->PixelSpacing, series->SpacingPlaces, slice->PixelSpacing, slice->SpacingPlaces)) {
      spaced = true;
      continue;
    }
    if (series->AcquisitionNumber == slice->AcquisitionNumber || AcquisitionStrategy == 0) {
      target = series;
      break;
    }
    if (AcquisitionStrategy == 1) {
      continue;
    }
    // Asked at the first conflict only: the answer is stored, so every later slice follows the
    // same rule. With 0, acquisition 2 joins the series of acquisition 1; with 1, the search goes
    // on and may end in a new series.
    AcquisitionStrategy = settings ? settings->GetAcquisitionNumberStrategy() : 1;
    if (AcquisitionStrategy == 0) {
      target = series;
      break;
    }
  }
  if (!target) {
    target = new ruvoDicomSeries;
    target->SeriesInstanceUID = slice->SeriesInstanceUID;
    target->AcquisitionNumber = slice->AcquisitionNumber;
    target->ImageType = slice->ImageType;
    target->Columns = slice->Columns;
    target->Rows = slice->Rows;
    target->FrameCount = slice->FrameCount;
    for (int i = 0; i < 6; ++i) {
      target->Orientation[i] = slice->Orientation[i];
    }
    for (int i = 0; i < 2; ++i) {
      target->PixelSpacing[i] = slice->PixelSpacing[i];
      target->SpacingPlaces[i] = slice->SpacingPlaces[i];
    }
    Series.push_back(target);
    const char* uid = slice->SeriesInstanceUID.GetCStr();
    const char* file = slice->FileName.GetCStr();
    // One warning at most, orientation before size before spacing. A split by acquisition number
    // alone sets no flag and is not logged.
    if (turned) {
      ruvoLogMessage(
        "Warning: Series %s holds slices in more than one orientation: slice <%s> starts a "
        "series of its own",
        uid,
        file);
    } else if (resized) {
      ruvoLogMessage(
        "Warning: Series %s holds slices of more than one size: slice <%s> (%d columns, %d "
        "rows) starts a series of its own",
        uid,
        file,
        slice->Columns,
        slice->Rows);
    } else if (spaced) {
      ruvoLogMessage(
        "Warning: Series %s holds slices of more than one pixel spacing: slice <%s> (%.10g "
        "by %.10g mm) starts a series of its own",
        uid,
        file,
        slice->PixelSpacing[0],
        slice->PixelSpacing[1]);
    }
  }
  target->Slices.push_back(slice);
}
