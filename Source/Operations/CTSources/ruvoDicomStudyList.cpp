/*
 * Groups slices by study id: AddSlice finds or makes the study by a linear search, then hands the
 * slice on to it, where the series is chosen.
 */
#include "ruvoDicomStudyList.h"

#include "ruvoDicomSlice.h"
#include "ruvoDicomStudy.h"

ruvoDicomStudyList::~ruvoDicomStudyList()
{
  for (ruvoDicomStudy* study : Studies) {
    delete study;
  }
}

void ruvoDicomStudyList::AddSlice(ruvoDicomSlice* slice, ruvoGUIDicomSettings* settings)
{
  if (!slice) {
    return;
  }
  ruvoDicomStudy* target = nullptr;
  // Ids are compared as they stand, so slices with equal ids, even empty ones, share a study.
  for (ruvoDicomStudy* study : Studies) {
    if (study->StudyInstanceUID == slice->StudyInstanceUID) {
      target = study;
      break;
    }
  }
  if (!target) {
    target = new ruvoDicomStudy;
    target->StudyInstanceUID = slice->StudyInstanceUID;
    Studies.push_back(target);
  }
  target->AddSlice(slice, settings);
}

int ruvoDicomStudyList::GetNumberOfSeries() const
{
  int count = 0;
  for (const ruvoDicomStudy* study : Studies) {
    count += study->GetNumberOfSeries();
  }
  return count;
}
