#ifndef vtkRUVOAdaptiveVolumeMapper_h
#define vtkRUVOAdaptiveVolumeMapper_h

#include <vtkNew.h>
#include <vtkTimeStamp.h>
#include <vtkVolumeMapper.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class vtkDataSet;
class vtkMatrix4x4;
class vtkOpenGLQuadHelper;
class vtkRenderer;
class vtkTextureObject;
class vtkTimerLog;
class vtkVolume;
class vtkVolumeProperty;
class vtkWindow;

// A software volume mapper that ray-casts a scalar volume (image data or a
// rectilinear grid of 8- or 16-bit integers, one component) classified by
// the two-dimensional transfer function (value x gradient magnitude) of a
// vtkVolumeProperty2. Empty space is crossed in blocks of 8x8x8 voxels, rays
// are cast on a lattice of every fourth pixel and the pixels in between are
// filled from their neighbours where these agree; the image is composited
// over the frame buffer as premultiplied RGBA. An unchanged view reuses the
// last image; a slow full-quality frame switches the next ones to a cheaper
// level of detail. Rows of the image are shared with worker threads.
class vtkRUVOAdaptiveVolumeMapper : public vtkVolumeMapper
{
public:
  static vtkRUVOAdaptiveVolumeMapper* New();
  vtkTypeMacro(vtkRUVOAdaptiveVolumeMapper, vtkVolumeMapper);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // Sets the volume to render (anything is accepted here; it is checked when
  // it is prepared). The same data set again changes nothing.
  virtual void SetInput(vtkDataSet* input);
  void SetInputData(vtkDataSet* input) override { this->SetInput(input); }
  void SetInputData(vtkImageData* input) override;
  void SetInputData(vtkRectilinearGrid* input) override;

  // Brings the input up to date and prepares the volume (coordinates,
  // blocks, gradients). The bounds query calls it too.
  using vtkVolumeMapper::Update;
  void Update() override;

  // Scalar range of the prepared volume; (INT_MIN, INT_MAX) when the input
  // cannot be prepared. The pair is owned by the mapper.
  int* GetDataRange();
  // Gradient-magnitude range (0, maximum) of the prepared volume; (0, 1e299)
  // when the input cannot be prepared. The pair is owned by the mapper.
  double* GetGradientRange();

  // Automatic level of detail (on by default).
  virtual int GetEnableAutoLOD() { return this->EnableAutoLOD; }
  virtual void EnableAutoLODOn() { this->SetEnableAutoLODValue(1); }
  virtual void EnableAutoLODOff() { this->SetEnableAutoLODValue(0); }

  // Threads that render one frame, the calling one included (1 to 8). The
  // default is 2 when the machine has more than one processor, else 1. The
  // image of a frame depends on this count: for a fixed count, and with the
  // level of detail off, the same frame gives the same bytes.
  void SetNumberOfThreads(int threads);
  int GetNumberOfThreads() const { return this->NumberOfThreads; }

  void Render(vtkRenderer* renderer, vtkVolume* volume) override;
  void ReleaseGraphicsResources(vtkWindow* window) override;

  // The next frame recomputes everything (no image reuse).
  virtual void ResetRenderSignature();

protected:
  vtkRUVOAdaptiveVolumeMapper();
  ~vtkRUVOAdaptiveVolumeMapper() override;

  void SetEnableAutoLODValue(int value);

  // Input checks; with `report` the reason is raised as a VTK error.
  bool CheckInput(bool report);
  // Volume preparation; false (reported) for an input that cannot be drawn.
  virtual bool PrepareVolume();
  bool PrepareVolumeLocked();
  // Frees every buffer that depends on the volume.
  void ReleaseBuffers();
  // Samples the property's two-dimensional transfer function into the
  // value-by-gradient tables when it or the mapper changed.
  virtual bool UpdateTransferFunction(vtkVolumeProperty* property);
  // Per-block skip levels from the block maxima and the opacity threshold.
  virtual void UpdateSkipLevels();

  // Frame set-up and drawing.
  virtual bool BeginEndRender(bool begin, vtkRenderer* renderer, vtkVolume* volume);
  virtual void SetUpProjection(vtkRenderer* renderer, vtkVolume* volume);
  virtual void DrawBlockMask(vtkRenderer* renderer);
  virtual void UpdateLights(vtkRenderer* renderer, vtkVolume* volume);
  void RenderImage(vtkRenderer* renderer, vtkVolume* volume);
  void DrawImage(vtkRenderer* renderer);
  void ProjectBounds(const double bounds[6], double projected[6]) const;
  // Block mask of the current rectangle from the projected boxes of the
  // blocks that can be visible.
  void FillBlockMask();

  // One ray: its direction and start (voxel coordinates) for a pixel (x, y
  // in viewport pixels, z in normalised device depth); returns the ray's
  // length, or -1 when it misses the volume.
  double InitializeRay(const double pixel[3],
                       double direction[3],
                       double start[3],
                       double origin[3],
                       double tDelta[3]) const;
  // Casts the ray of one pixel into its four-byte slot (red, green, blue,
  // alpha = 255 (1 - transmittance), colour premultiplied); a ray that misses
  // leaves the slot as it is. The member for the input's scalar type is
  // chosen by CastPixel.
  template<typename T>
  void CastRay(const double pixel[3], unsigned char* rgba, const T* scalars);
  void CastPixel(const double pixel[3], unsigned char* rgba);

  // Renders one band of rows {x0, x1, y0, y1} of the image.
  void RenderTile(const int tile[4]);
  void StartWorkers();
  void StopWorkers();
  void WorkerLoop();
  void RenderTilesOfFrame();

  // The inputs of the view, kept to decide whether a frame shows the same
  // view as the last one.
  struct ViewState
  {
    double ViewMatrix[16] = { 0 };
    double ProjectionMatrix[16] = { 0 };
    double VolumeMatrix[16] = { 0 };
    int Viewport[4] = { 0, 0, 0, 0 };
    int Dimensions[3] = { 0, 0, 0 };
    vtkMTimeType VolumeTime = 0;
    vtkMTimeType PropertyTime = 0;
    std::vector<double> Lights;
    bool operator==(const ViewState& other) const;
  };
  bool CaptureViewState(vtkRenderer* renderer, vtkVolume* volume, ViewState& state);

  template<typename T>
  void ComputeGradients(const T* scalars);

  // Setting.
  int EnableAutoLOD = 1;
  int NumberOfThreads = 1;

  // Preparation.
  bool VolumePrepared = false;
  std::mutex PrepareLock;
  int Dimensions[3] = { 0, 0, 0 };
  std::vector<double> Coordinates[3];
  double Origin[3] = { 0, 0, 0 };
  double VolumeBounds[6] = { 0, 0, 0, 0, 0, 0 };
  double AxisScale[3] = { 1, 1, 1 };
  int LastIndex[3] = { 0, 0, 0 };
  double ClampLimit[3] = { 0, 0, 0 };
  int VoxelStride[3] = { 0, 0, 0 };
  int CornerOffsets[8] = { 0 };
  bool NonUniformZ = false;
  std::vector<double> ZStep;
  std::vector<double> ZLookup;
  int ZLookupSize = 0;
  double ZLookupScale = 1;
  const void* Scalars = nullptr;
  int ScalarType = 0;
  int BytesPerScalar = 0;
  int DataRange[2] = { INT_MIN, INT_MAX };
  std::vector<int> ForwardOffset[3];
  std::vector<int> BackwardOffset[3];
  std::vector<double> GradientWeight[3];
  std::vector<std::uint16_t> GradientIndex;
  std::vector<double> GradientValue;      // 65536 entries
  std::vector<double> GradientReciprocal; // 65536 entries
  double GradientScale = 1;
  double GradientRange[2] = { 0, 1e299 };
  int BlockCount[4] = { 0, 0, 0, 0 }; // per axis, and their product
  int BlockStride[3] = { 0, 0, 0 };
  int LastBlock[3] = { 0, 0, 0 };
  std::vector<int> BlockMinimum;
  std::vector<int> BlockMaximum;
  std::vector<double> BlockMaxGradient;
  std::vector<unsigned char> SkipLevel;

  // Transfer-function tables.
  int OpacityThresholdValue = INT_MIN;
  std::vector<int> ValueColumn; // addressed by value - DataRange[0]
  std::vector<int> GradientRow; // 65536 entries
  std::vector<double> OpacityTable;
  std::vector<unsigned char> ColorTable; // red, green, blue, diffuse per entry
  int EdgeAverageThreshold = 65534;
  vtkTimeStamp TransferFunctionSampleTime;
  bool TransferFunctionUnchanged = false;
  vtkNew<vtkTimerLog> TransferFunctionTimer;

  // View.
  vtkNew<vtkMatrix4x4> VolumeToNDC;
  vtkNew<vtkMatrix4x4> NDCToVolume;
  vtkNew<vtkMatrix4x4> WorldToVolume;
  int ViewportOrigin[2] = { 0, 0 };
  int ViewportSize[2] = { 0, 0 };
  double PixelToNDC[2] = { 1, 1 };
  bool ParallelProjection = false;
  double CameraPosition[4] = { 0, 0, 0, 1 };
  double CameraBoxOffsets[6] = { 0, 0, 0, 0, 0, 0 };
  ViewState LastView;
  bool HasLastView = false;
  bool SameView = false;
  bool ReuseImage = false;

  struct Light
  {
    bool Positional = false;
    double Direction[3] = { 0, 0, 0 };
    double Intensity = 0;
  };
  Light Lights[16];
  int LightCount = 0;

  // Image rectangle (inclusive viewport pixels) and buffers.
  int X0 = 0, X1 = -1, Y0 = 0, Y1 = -1, W = 0, H = 0;
  std::vector<unsigned char> Image; // RGBA per pixel, rows bottom to top
  std::vector<unsigned char> BlockMask;
  std::vector<float> DepthBuffer;
  std::vector<float> PreviousDepthBuffer;
  bool HasOtherProps = false;
  int OtherPropCount = 0;
  bool LODActive = false;
  bool PreviousLODActive = false;
  double LastFullQualityTime = 0;
  double EarlyTerminationThreshold = 0.005;

  // Tiles and threads.
  int Tiles[16][4] = { { 0 } };
  int TileCount = 0;
  std::atomic<int> TilesRemaining{ 0 };
  std::atomic<int> RaysCast{ 0 };
  std::atomic<int> PixelsInterpolated{ 0 };
  std::vector<std::thread> Workers;
  std::mutex FrameLock;
  std::condition_variable FrameStart;
  std::condition_variable FrameDone;
  unsigned long FrameNumber = 0;
  int WorkersBusy = 0;
  bool StopRequested = false;

  // Drawing.
  vtkTextureObject* ImageTexture = nullptr;
  vtkOpenGLQuadHelper* ImageQuad = nullptr;

private:
  vtkRUVOAdaptiveVolumeMapper(const vtkRUVOAdaptiveVolumeMapper&) = delete;
  void operator=(const vtkRUVOAdaptiveVolumeMapper&) = delete;
};

#endif
