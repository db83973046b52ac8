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
  // Another orientation kept the slice out of a series it would join.
  bool turned = false;
  for (ruvoDicomSeries* series : Series) {
    if (series->SeriesInstanceUID != slice->SeriesInstanceUID ||
        series->ImageType != slice->ImageType || series->Columns != slice->Columns ||
        series->Rows != slice->Rows) {
      continue;
    }
    // Slices in another orientation never stack with the rest.
    if (!ruvoDicomSlice::SameOrientation(series->Orientation, slice->Orientation)) {
      turned = true;
      continue;
    }
    if (series->AcquisitionNumber == slice->AcquisitionNumber || AcquisitionStrategy == 0) {
      target = series;
      break;
    }
    if (AcquisitionStrategy == 1) {
      continue;
    }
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
    Series.push_back(target);
    if (turned) {
      ruvoLogMessage("Series %s holds slices in more than one orientation: slice <%s> starts a "
                     "series of its own",
                     slice->SeriesInstanceUID.GetCStr(),
                     slice->FileName.GetCStr());
    }
  }
  target->Slices.push_back(slice);
}
