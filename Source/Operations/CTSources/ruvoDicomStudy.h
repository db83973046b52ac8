#ifndef ruvoDicomStudy_h
#define ruvoDicomStudy_h

#include "ruvoString.h"

#include <vector>

struct ruvoDicomSeries;
struct ruvoDicomSlice;
class ruvoGUIDicomSettings;

// The series (owned, in creation order) of one DICOM study. Series are told
// apart by series id, image type, image size, orientation and pixel spacing
// and, as the settings decide once per study, by acquisition number.
struct ruvoDicomStudy
{
  ruvoDicomStudy() = default;
  ~ruvoDicomStudy();
  ruvoDicomStudy(const ruvoDicomStudy&) = delete;
  ruvoDicomStudy& operator=(const ruvoDicomStudy&) = delete;

  // Puts the slice (ownership passes) into its series, making one when
  // none matches. Without settings a second acquisition is split off.
  void AddSlice(ruvoDicomSlice* slice, ruvoGUIDicomSettings* settings);
  int GetNumberOfSeries() const { return static_cast<int>(Series.size()); }

  ruvoString StudyInstanceUID;
  std::vector<ruvoDicomSeries*> Series;
  // -1 until the first acquisition-number conflict is resolved, then 0
  // merge or 1 split.
  int AcquisitionStrategy = -1;
};

#endif
