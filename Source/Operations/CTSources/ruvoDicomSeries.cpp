#include "ruvoDicomSeries.h"

#include "ruvoDicomSlice.h"

ruvoDicomSeries::~ruvoDicomSeries()
{
  for (ruvoDicomSlice* slice : Slices) {
    delete slice;
  }
}
