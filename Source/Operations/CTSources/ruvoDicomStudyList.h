#ifndef ruvoDicomStudyList_h
#define ruvoDicomStudyList_h

#include <vector>

struct ruvoDicomSlice;
struct ruvoDicomStudy;
class ruvoGUIDicomSettings;

// The studies (owned, in creation order) found by one folder scan.
struct ruvoDicomStudyList
{
  ruvoDicomStudyList() = default;
  ~ruvoDicomStudyList();
  ruvoDicomStudyList(const ruvoDicomStudyList&) = delete;
  ruvoDicomStudyList& operator=(const ruvoDicomStudyList&) = delete;

  // Puts the slice (ownership passes) into the study of its study id,
  // making one when there is none.
  void AddSlice(ruvoDicomSlice* slice, ruvoGUIDicomSettings* settings);
  int GetNumberOfStudies() const { return static_cast<int>(Studies.size()); }
  // Number of series over all studies.
  int GetNumberOfSeries() const;

  std::vector<ruvoDicomStudy*> Studies;
};

#endif
