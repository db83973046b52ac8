#ifndef ruvoOpImporterDicomSliceAccHelper_h
#define ruvoOpImporterDicomSliceAccHelper_h

#include <vector>

class vtkDataArray;
class vtkDataSet;
class vtkImageData;
struct ruvoDicomSlice;

// Stacks the slice images of one frame into one scalar array, slice after
// slice, and hands it out as a vtkImageData when the slices are evenly
// spaced along their normal, as a vtkRectilinearGrid otherwise. The stack
// lies in the slice frame. Made for one stack; the caller sets the slice
// count before the first slice and owns what GetNewOutput returns.
class ruvoOpImporterDicomSliceAccHelper
{
public:
  ruvoOpImporterDicomSliceAccHelper();
  virtual ~ruvoOpImporterDicomSliceAccHelper();

  ruvoOpImporterDicomSliceAccHelper(const ruvoOpImporterDicomSliceAccHelper&) = delete;
  ruvoOpImporterDicomSliceAccHelper& operator=(const ruvoOpImporterDicomSliceAccHelper&) = delete;

  void SetNumOfSlices(int count) { m_NumOfSlices = count; }
  int GetNumOfSlices() const { return m_NumOfSlices; }

  // Copies the image's values in at slice index k. The first slice fixes
  // dimensions, spacing, origin and scalar type. Returns 1 (logged, slice
  // left out) for an index out of range, other dimensions or another
  // scalar type, else 0.
  int AddSlice(int k, vtkImageData* image, const ruvoDicomSlice* slice);
  // A new vtkImageData or vtkRectilinearGrid holding the stack's scalars;
  // null before the first slice.
  vtkDataSet* GetNewOutput();

  // Position of slice k along the normal.
  double GetSlicePosition(int k) const;
  // True when consecutive positions differ from the first step by more
  // than 1e-4.
  bool IsIrregular() const;

protected:
  bool m_Allocated = false;
  int m_NumOfSlices = 0;
  int m_Dimensions[3] = { 0, 0, 0 };
  double m_Spacing[3] = { 1.0, 1.0, 1.0 };
  double m_Origin[3] = { 0.0, 0.0, 0.0 };
  int m_ScalarType = 0;
  std::vector<double> m_SlicePositions;
  vtkDataArray* m_Scalars = nullptr;
};

#endif
