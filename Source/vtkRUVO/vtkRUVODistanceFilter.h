#ifndef vtkRUVODistanceFilter_h
#define vtkRUVODistanceFilter_h

#include "vtkDataSetAlgorithm.h"
#include "vtkTimeStamp.h"
#include "vtkWeakPointer.h"

#include <vector>

class vtkAlgorithmOutput;
class vtkDataArray;
class vtkHomogeneousTransform;
class vtkMatrix4x4;

// Probes a scalar volume (the source, input 1: vtkImageData or
// vtkRectilinearGrid with single-component point scalars) at every point of
// a point set (input 0, usually a surface with point normals). In distance
// mode (FilterMode 1) it walks from each point along its normal through the
// voxels and reports how far it went before the volume reached Threshold
// (as a scalar, or with DistanceMode 2 as the normal times the distance); in
// density mode (FilterMode 2) it reports the volume's value trilinearly
// interpolated at the point. The output shares the input's structure and
// carries the result (and the input's normals) on its point data. An
// optional matrix (or a transform that supplies one) maps the points into
// the source's frame first. Positions are located through per-axis index
// tables that follow the source; the filter owns them.
class vtkRUVODistanceFilter : public vtkDataSetAlgorithm
{
public:
  static vtkRUVODistanceFilter* New();
  vtkTypeMacro(vtkRUVODistanceFilter, vtkDataSetAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  enum FILTER_MODES
  {
    DISTANCE_FILTER_MODE = 1,
    DENSITY_FILTER_MODE = 2
  };
  enum DISTANCE_MODES
  {
    DISTANCE_MODE_SCALAR = 1,
    DISTANCE_MODE_VECTOR = 2
  };

  // The probed volume (input 1); null removes it.
  void SetSource(vtkDataSet* source);
  void SetSourceConnection(vtkAlgorithmOutput* source);
  vtkDataSet* GetSource();

  // Pose of the input points in the source's frame (one reference held).
  virtual void SetInputMatrix(vtkMatrix4x4* matrix);
  virtual vtkMatrix4x4* GetInputMatrix() { return InputMatrix; }
  // When set, its current matrix becomes InputMatrix before each point.
  virtual void SetInputTransform(vtkHomogeneousTransform* transform);
  virtual vtkHomogeneousTransform* GetInputTransform() { return InputTransform; }

  // Distance mode: the value a voxel must reach, and the longest walk.
  vtkSetMacro(Threshold, double);
  vtkGetMacro(Threshold, double);
  vtkSetMacro(MaxDistance, double);
  vtkGetMacro(MaxDistance, double);
  // Density mode: the value of points outside the source.
  vtkSetMacro(OutOfBoundsDensity, double);
  vtkGetMacro(OutOfBoundsDensity, double);
  // 1 scalar distance, 2 vector along the normal; clamped.
  vtkSetClampMacro(DistanceMode, int, 1, 2);
  vtkGetMacro(DistanceMode, int);
  // 1 distance along the normal, 2 density at the point; clamped.
  vtkSetClampMacro(FilterMode, int, 1, 2);
  vtkGetMacro(FilterMode, int);

  // Own time and that of the inputs, the matrix and the transform.
  vtkMTimeType GetMTime() override;

  vtkRUVODistanceFilter(const vtkRUVODistanceFilter&) = delete;
  void operator=(const vtkRUVODistanceFilter&) = delete;

protected:
  vtkRUVODistanceFilter();
  ~vtkRUVODistanceFilter() override;

  int FillInputPortInformation(int port, vtkInformation* info) override;
  // The output's information is not derived from the input.
  int RequestInformation(vtkInformation* request,
                         vtkInformationVector** inputVector,
                         vtkInformationVector* outputVector) override;
  // The source is asked for its whole extent.
  int RequestUpdateExtent(vtkInformation* request,
                          vtkInformationVector** inputVector,
                          vtkInformationVector* outputVector) override;
  int RequestData(vtkInformation* request,
                  vtkInformationVector** inputVector,
                  vtkInformationVector* outputVector) override;

  // Builds the index tables of the source unless they follow it already.
  void PrepareSourceTables(vtkDataSet* source);
  // Density at p (trilinear), and distance along v from p, over scalars of
  // type T.
  template<class T>
  double SampleDensity(const T* scalars, const double p[3]) const;
  template<class T>
  double TraceDistance(const T* scalars, const double p[3], const double v[3]) const;
  // The per-point loop for scalars of type T.
  template<class T>
  void ExecuteLoop(const T* scalars, vtkDataSet* input, vtkDataArray* normals, vtkDataArray* out);
  // Maps p (and with v the tip p + v) through InputMatrix.
  void TransformPoint(double p[3], double v[3], bool withNormal);

  double Threshold;
  double MaxDistance;
  double OutOfBoundsDensity;
  int DistanceMode;
  int FilterMode;
  vtkMatrix4x4* InputMatrix;
  vtkHomogeneousTransform* InputTransform;

  // Index tables of the source (the one they were built for).
  vtkTimeStamp TablesTime;
  vtkWeakPointer<vtkDataSet> TablesSource;
  float SourceBox[3][2];
  int SourceDims[3];
  int CornerOffsets[8];
  float* CellWidths[3];
  float* IndexTables[3];
  int TableSizes[3];
  float PositionScales[3];
  std::vector<float> CellWidthBlock;
  std::vector<float> IndexBlock;
};

#endif
