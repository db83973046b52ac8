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

  // What AddSlice does in three steps, for slices filled from several
  // threads once the first slice is in. Why a slice does not fit the stack.
  enum Refusal
  {
    FITS = 0,
    OUT_OF_RANGE,
    BAD_DIMENSIONS,
    OTHER_TYPE,
    TOO_FEW_VALUES
  };
  // Whether values of these dimensions and scalar type (and `values` of
  // them, when given) fit at slice index k; nothing is logged. The stack
  // must hold its first slice.
  Refusal Check(int k, int columns, int rows, int type, long long values = -1) const;
  // Logs the refusal as AddSlice does.
  void LogRefusal(Refusal refusal) const;
  // Where slice k's columns x rows values go (Check gave FITS), and its
  // position along the normal.
  void* GetSliceValues(int k);
  void SetSlicePosition(int k, double position) { m_SlicePositions[k] = position; }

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
  // The scalars' first value.
  char* m_Values = nullptr;
};

#endif
