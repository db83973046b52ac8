/*
 * Frees the slices a series owns and builds the text that names the series in messages.
 */
#include "ruvoDicomSeries.h"

#include "ruvoDicomImport.h"
#include "ruvoDicomSlice.h"

ruvoDicomSeries::~ruvoDicomSeries()
{
  for (ruvoDicomSlice* slice : Slices) {
    delete slice;
  }
}

std::string ruvoDicomSeries::Name() const
{
  std::string name = SeriesInstanceUID.GetCStr();
  // A series without slices still gets a name, its UID followed by "(no number, no description)".
  const ruvoDicomSlice* first = Slices.empty() ? nullptr : Slices.front();
  const std::string number = first ? first->SeriesNumber.GetCStr() : "";
  const std::string description =
    first ? ruvoDicomImport::Written(first->SeriesDescription) : std::string();
  name += number.empty() ? " (no number, " : " (number " + number + ", ";
  name += description.empty() ? "no description)" : "\"" + description + "\")";
  return name;
}
