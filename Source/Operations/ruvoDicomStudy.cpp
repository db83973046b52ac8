/*
 * Sorts incoming slices into series that agree in UID, image type and size, and owns the series
 * objects, which the destructor deletes.
 */
#include "ruvoDicomStudy.h"

#include "ruvoDicomSeries.h"
#include "ruvoDicomSlice.h"
#include "ruvoGUIDicomSettings.h"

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
  for (ruvoDicomSeries* series : Series) {
    if (series->SeriesInstanceUID != slice->SeriesInstanceUID ||
        series->ImageType != slice->ImageType || series->Columns != slice->Columns ||
        series->Rows != slice->Rows) {
      continue;
    }
    if (series->AcquisitionNumber == slice->AcquisitionNumber || AcquisitionStrategy == 0) {
      target = series;
      break;
    }
    if (AcquisitionStrategy == 1) {
      continue;
    }
    // Asked for when a slice differs from a series in the acquisition number alone. The answer
    // stays in `AcquisitionStrategy`, so later slices follow it without asking: 0 joins the
    // slices, 1 splits them.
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
    // Not compared above, so the first slice of the series decides it.
    target->FrameCount = slice->FrameCount;
    Series.push_back(target);
  }
  target->Slices.push_back(slice);
}
