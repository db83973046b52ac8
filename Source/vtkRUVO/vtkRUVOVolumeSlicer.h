#ifndef vtkRUVOVolumeSlicer_h
#define vtkRUVOVolumeSlicer_h

#include "vtkDataSetAlgorithm.h"
#include "vtkTimeStamp.h"
#include "vtkWeakPointer.h"

#include <array>
#include <vector>

class vtkDataArray;
class vtkImageData;
class vtkPolyData;
class vtkRectilinearGrid;

// Cuts a volume (input 0: vtkImageData or vtkRectilinearGrid with point
// scalars) along an oriented plane. What it produces depends on the output
// object the owner attaches with SetOutput:
// - a vtkImageData receives the slice as a 2-D image: pixel (i, j) holds the
//   volume's value, trilinearly interpolated, at GlobalPlaneOrigin +
//   i sx GlobalPlaneAxisX + j sy GlobalPlaneAxisY, and 0 outside the volume.
//   The owner fixes the image's first two dimensions (its extent); with
//   AutoSpacing the filter chooses square pixels just large enough for the
//   cut polygon and moves the origin to its corner;
// - a vtkPolyData receives the polygon where the plane cuts the volume's
//   bounding box (one vertex per distinct point, ordered clockwise about
//   GlobalPlaneAxisZ), with texture coordinates into the slice image given
//   as input 1: normally the image output of a second slicer on the same
//   plane, connected with SetTextureConnection so that it runs first. A
//   vertex maps to the pixel sampled there: pixel i (sampled at i x spacing
//   from the image's first pixel) covers coordinates (i .. i + 1) / size.
// The volume is prepared once per input (per-axis tables that turn a world
// position into a voxel offset and a weight); moving the plane reruns only
// the pixel walk. The filter owns its tables.
class vtkRUVOVolumeSlicer : public vtkDataSetAlgorithm
{
public:
  static vtkRUVOVolumeSlicer* New();
  vtkTypeMacro(vtkRUVOVolumeSlicer, vtkDataSetAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // The output object: a vtkImageData or a vtkPolyData (an image is made
  // when none is set).
  void SetOutput(vtkDataObject* output);

  // The slice image that the polygon output's texture coordinates refer to
  // (input 1): a data object, or the output port of the slicer making it.
  void SetTexture(vtkImageData* texture);
  void SetTextureConnection(vtkAlgorithmOutput* texture);

  // The plane as set. The axes are normalised; an axis shorter than 1e-5
  // is ignored. SetPlaneAxisY keeps the part perpendicular to PlaneAxisX,
  // negated (set the X axis first); one parallel to PlaneAxisX is ignored.
  void SetPlaneOrigin(const double origin[3]);
  void SetPlaneOrigin(double x, double y, double z);
  void GetPlaneOrigin(double origin[3]) const;
  double* GetPlaneOrigin() { return PlaneOrigin; }
  void SetPlaneAxisX(const float axis[3]);
  void GetPlaneAxisX(float axis[3]) const;
  float* GetPlaneAxisX() { return PlaneAxisX; }
  void SetPlaneAxisY(const float axis[3]);
  void GetPlaneAxisY(float axis[3]) const;
  float* GetPlaneAxisY() { return PlaneAxisY; }

  // The plane actually sliced by the last information pass (the origin
  // moved by AutoSpacing, or the texture's origin for a polygon output).
  const double* GetGlobalPlaneOrigin() const { return GlobalPlaneOrigin; }
  const float* GetGlobalPlaneAxisX() const { return GlobalPlaneAxisX; }
  const float* GetGlobalPlaneAxisY() const { return GlobalPlaneAxisY; }
  const float* GetGlobalPlaneAxisZ() const { return GlobalPlaneAxisZ; }

  // Stored only; they take no part in slicing.
  vtkSetMacro(Window, double);
  vtkGetMacro(Window, double);
  vtkSetMacro(Level, double);
  vtkGetMacro(Level, double);

  // When set, the image output's spacing and origin follow the cut polygon.
  vtkSetMacro(AutoSpacing, int);
  vtkGetMacro(AutoSpacing, int);

  // Scalar type of the image output; -1 (the default) gives the input's.
  vtkSetMacro(OutputScalarType, int);
  vtkGetMacro(OutputScalarType, int);

  // Whether image-data volumes may be sliced on the graphics card. Slicing
  // runs on the processor whenever the card path is not available.
  vtkSetMacro(GPUEnabled, int);
  vtkGetMacro(GPUEnabled, int);

  // True when the last information pass found that the plane misses the
  // volume (the image output is then all zeros).
  bool IsSliceEmpty() const { return EmptySlice; }
  // When the volume was last prepared (0 before the first preparation).
  vtkMTimeType GetPreparationTime() const { return PreparationTime.GetMTime(); }

  vtkRUVOVolumeSlicer(const vtkRUVOVolumeSlicer&) = delete;
  void operator=(const vtkRUVOVolumeSlicer&) = delete;

protected:
  vtkRUVOVolumeSlicer();
  ~vtkRUVOVolumeSlicer() override;

  int FillInputPortInformation(int port, vtkInformation* info) override;
  int FillOutputPortInformation(int port, vtkInformation* info) override;
  // Keeps an image or poly data output the owner attached.
  int RequestDataObject(vtkInformation* request,
                        vtkInformationVector** inputVector,
                        vtkInformationVector* outputVector) override;
  // Volume geometry, plane in effect, image geometry (auto spacing).
  int RequestInformation(vtkInformation* request,
                         vtkInformationVector** inputVector,
                         vtkInformationVector* outputVector) override;
  // The whole volume and the whole texture are always requested.
  int RequestUpdateExtent(vtkInformation* request,
                          vtkInformationVector** inputVector,
                          vtkInformationVector* outputVector) override;
  int RequestData(vtkInformation* request,
                  vtkInformationVector** inputVector,
                  vtkInformationVector* outputVector) override;

private:
  // Information pass steps. ComputeVolumeGeometry fails (1) for an input
  // that is neither image data nor a rectilinear grid.
  void ComputePlaneInEffect();
  int ComputeVolumeGeometry(vtkDataSet* input);
  // Spacing of an nx x ny image output; sets EmptySlice and, with
  // AutoSpacing, moves GlobalPlaneOrigin.
  void ComputeImageGeometry(const int size[2], double spacing[3]);

  // Where the plane in effect cuts the volume's bounding box: distinct
  // points, in box-edge order.
  std::vector<std::array<double, 3>> CutPoints() const;
  // Coordinates (u, v) of p in the plane in effect.
  void PlaneCoordinates(const double p[3], double uv[2]) const;

  void ExecuteImage(vtkDataSet* input, vtkImageData* output, bool geometryOk);
  void ExecutePolygon(vtkImageData* texture, vtkPolyData* output);

  // Volume preparation, cached per input and modification time: a
  // graphics-card texture when the card takes the volume, otherwise the
  // processor tables.
  void PrepareVolume(vtkDataSet* input, vtkImageData* output);
  void BuildTables(vtkDataSet* input);
  void BuildImageDataTables(vtkImageData* input);
  void BuildRectilinearGridTables(vtkRectilinearGrid* input);
  // Tables of one axis from its sample positions (world units, in index
  // order).
  void BuildAxisTables(int axis, const std::vector<double>& positions);

  // The processor path: the kernel for the input's and the output's types.
  void SliceOnProcessor(vtkDataArray* scalars, vtkImageData* output);
  template<class TIn, class TOut>
  void SliceKernel(const TIn* in, TOut* out, vtkImageData* output) const;

  // Graphics-card path: acquisition answers 1 when the volume is on the
  // card; a card slice answers 0 when the output holds the slice; release
  // gives up the slicer's use of the texture.
  int AcquireVolumeTexture(vtkImageData* volume, vtkImageData* output);
  int SliceOnGraphicsCard(vtkImageData* output);
  void ReleaseVolumeTexture();

  int NumberOfComponents;
  double PlaneOrigin[3];
  float PlaneAxisX[3];
  float PlaneAxisY[3];
  double GlobalPlaneOrigin[3];
  float GlobalPlaneAxisX[3];
  float GlobalPlaneAxisY[3];
  float GlobalPlaneAxisZ[3];
  double Window;
  double Level;
  int AutoSpacing;
  int OutputScalarType;
  int GPUEnabled;
  vtkTimeStamp PreparationTime;
  double DataOrigin[3];
  double DataBounds[6];
  int DataDimensions[3];
  // Per axis: the lowest sample position (where table position 0 lies), the
  // world-to-table scale, and the step from a sample to its upper
  // neighbour in scalar elements (0 along an axis of one sample).
  double WalkOrigin[3];
  double SamplingScale[3];
  vtkIdType UpperStep[3];
  // Per axis, 64001 entries: offset (scalar elements) and weight of the
  // lower sample at each table position.
  std::vector<vtkIdType> VoxelOffsets[3];
  std::vector<float> VoxelWeights[3];
  bool TablesReady;
  vtkWeakPointer<vtkDataSet> LastPreparedInput;
  // Size and spacing last read from the image output.
  int ImageSize[2];
  double ImageSpacing[3];
  bool EmptySlice;
  int LastGPUEnabled;
  bool GPUActive;
  // The graphics-card texture this filter holds (0: none).
  unsigned int TextureHolder;
};

#endif
