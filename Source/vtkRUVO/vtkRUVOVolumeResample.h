#ifndef vtkRUVOVolumeResample_h
#define vtkRUVOVolumeResample_h

#include "vtkImageAlgorithm.h"
#include "vtkTimeStamp.h"

#include <vector>

class vtkDataSet;
class vtkImageData;

// Samples a scalar volume (a vtkImageData or a vtkRectilinearGrid with
// single-component point scalars) onto a regular vtkImageData of any
// position and orientation. The output grid starts at VolumeOrigin and runs
// along VolumeAxisX and VolumeAxisY (VolumeAxisZ is their normalised cross
// product). Its extent, scalar type and number of components are set on the
// filter (SetOutputExtent, SetOutputScalarType, SetOutputNumberOfComponents);
// its spacing is SetOutputSpacing's or, with AutoSpacing on, derived so that
// the section of the input's bounds fits the output's first two dimensions.
// Every voxel is the trilinear interpolation of the eight input points
// around it, located through per-axis tables of 64001 entries, so uneven
// (rectilinear) coordinates cost no search; voxels outside the input get
// ZeroValue. The filter owns the copied input coordinates.
//
// Typical use:
//   r->SetInputData(grid); r->SetVolumeOrigin(o);
//   r->SetOutputExtent(0, nx - 1, 0, ny - 1, 0, nz - 1);
//   r->SetOutputSpacing(sx, sy, sz); r->SetOutputScalarType(VTK_SHORT);
//   r->AutoSpacingOff(); r->Update(); image = r->GetOutput();
class vtkRUVOVolumeResample : public vtkImageAlgorithm
{
public:
  static vtkRUVOVolumeResample* New();
  vtkTypeMacro(vtkRUVOVolumeResample, vtkImageAlgorithm);
  // Fixed layout: a rule of dashes, the geometry, the values, the rule.
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // World position of output voxel (0, 0, 0); moved by automatic spacing.
  virtual void SetVolumeOrigin(const double origin[3]);
  virtual void SetVolumeOrigin(double x, double y, double z);
  virtual void GetVolumeOrigin(double origin[3]);
  virtual double* GetVolumeOrigin();
  // Directions of the output's first and second index axes (unit length and
  // perpendicular expected; stored as given).
  virtual void SetVolumeAxisX(double x, double y, double z);
  virtual void SetVolumeAxisY(double x, double y, double z);
  virtual void GetVolumeAxisX(double axis[3]);
  virtual double* GetVolumeAxisX();
  virtual void GetVolumeAxisY(double axis[3]);
  virtual double* GetVolumeAxisY();
  // Third axis as computed by the last coordinate preparation.
  double* GetVolumeAxisZ() { return this->VolumeAxisZ; }
  // Window width and centre kept with the filter; not used in resampling.
  virtual void SetWindow(double window);
  virtual double GetWindow();
  virtual void SetLevel(double level);
  virtual double GetLevel();
  // Value of output voxels outside the input.
  virtual void SetZeroValue(double value);
  virtual double GetZeroValue();
  // When on, the output spacing and origin are derived from the input.
  virtual void SetAutoSpacing(int flag);
  virtual int GetAutoSpacing();
  virtual void AutoSpacingOn();
  virtual void AutoSpacingOff();

  // Output geometry and type prepared by the caller. An empty extent
  // (the default) takes the input's whole extent; a negative scalar type
  // (the default) takes the input's scalar type.
  vtkSetVector6Macro(OutputExtent, int);
  vtkGetVector6Macro(OutputExtent, int);
  vtkSetVector3Macro(OutputSpacing, double);
  vtkGetVector3Macro(OutputSpacing, double);
  vtkSetMacro(OutputScalarType, int);
  vtkGetMacro(OutputScalarType, int);
  vtkSetClampMacro(OutputNumberOfComponents, int, 1, 4);
  vtkGetMacro(OutputNumberOfComponents, int);

  vtkRUVOVolumeResample(const vtkRUVOVolumeResample&) = delete;
  void operator=(const vtkRUVOVolumeResample&) = delete;

protected:
  vtkRUVOVolumeResample();
  ~vtkRUVOVolumeResample() override;

  // Accepts vtkImageData and vtkRectilinearGrid inputs.
  int FillInputPortInformation(int port, vtkInformation* info) override;
  // Output extent, spacing (automatic or given), origin and scalar type.
  int RequestInformation(vtkInformation* request,
                         vtkInformationVector** inputVector,
                         vtkInformationVector* outputVector) override;
  // The whole input is requested.
  int RequestUpdateExtent(vtkInformation* request,
                          vtkInformationVector** inputVector,
                          vtkInformationVector* outputVector) override;
  int RequestData(vtkInformation* request,
                  vtkInformationVector** inputVector,
                  vtkInformationVector* outputVector) override;

  // Copies the input coordinates per axis (repairing one misplaced
  // rectilinear coordinate) and derives bounds and position scales, unless
  // they follow the input already. Returns 0 on an unusable input.
  int PrepareCoordinates(vtkDataSet* input);
  // Derives the output spacing from the section of the input bounds and
  // may move VolumeOrigin.
  void ComputeAutoSpacing(vtkDataSet* input, const int dims[3], double spacing[3]);
  // Fills output from input; kernels per input type and output group.
  void ResampleInto(vtkDataSet* input, vtkImageData* output);
  template<class TIn, class TOut>
  void ResampleVolume(const TIn* in, TOut* out, vtkImageData* output);

  double VolumeOrigin[3];
  double VolumeAxisX[3];
  double VolumeAxisY[3];
  double VolumeAxisZ[3];
  double ZeroValue;
  double Window;
  double Level;
  int AutoSpacing;

  int OutputExtent[6];
  double OutputSpacing[3];
  int OutputScalarType;
  int OutputNumberOfComponents;

  vtkTimeStamp CoordinatesTime;
  std::vector<double> InputCoordinates[3];
  double InputOrigin[3];
  double InputBounds[6];
  int InputDimensions[3];
  double PositionScale[3];
};

#endif
