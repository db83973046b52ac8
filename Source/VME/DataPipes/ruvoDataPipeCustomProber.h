#ifndef ruvoDataPipeCustomProber_h
#define ruvoDataPipeCustomProber_h

#include "ruvoDataPipeCustom.h"

class ruvoVME;
class vtkPolyDataNormals;
class vtkRUVODistanceFilter;

// Custom data pipe of the prober object: the surface of one node, with its
// point normals, samples the volume of another node through a
// vtkRUVODistanceFilter, in density mode (the volume's value at each point)
// or in distance mode (how far along the normal the volume reaches a
// threshold). The filter's output is the pipe's data. The surface and
// volume nodes are not owned; the pipe owns both filters. The high and low
// densities are kept and copied for the prober but do not reach the filter.
class ruvoDataPipeCustomProber : public ruvoDataPipeCustom
{
public:
  ruvoObjectMacro(ruvoDataPipeCustomProber, ruvoDataPipeCustom);

  enum PROBING_MODALITY
  {
    DENSITY_MODE = 0,
    DISTANCE_MODE
  };
  enum DISTANCE_MODALITY
  {
    DISTANCE_MODE_SCALAR = 0,
    DISTANCE_MODE_VECTOR
  };

  // The probed surface node: its data set feeds the normals filter.
  void SetSurface(ruvoVME* surface);
  ruvoVME* GetSurface() const { return m_Surface; }
  // The sampled volume node: its data set becomes the filter's source.
  void SetVolume(ruvoVME* volume);
  ruvoVME* GetVolume() const { return m_Volume; }

  // Probing and distance modes (0 or 1; other values are refused with an
  // error), maximum distance (negative values refused), threshold and the
  // two densities. Each accepted value marks the pipe modified.
  void SetMode(int mode);
  int GetMode() const { return m_Mode; }
  void SetDistanceMode(int mode);
  int GetDistanceMode() const { return m_DistanceMode; }
  void SetMaxDistance(float maxDistance);
  float GetMaxDistance() const { return m_MaxDistance; }
  void SetDistanceThreshold(float threshold);
  float GetDistanceThreshold() const { return m_DistanceThreshold; }
  void SetHighDensity(float highDensity);
  float GetHighDensity() const { return m_HighDensity; }
  void SetLowDensity(float lowDensity);
  float GetLowDensity() const { return m_LowDensity; }

  // Base copy (same class), then the two nodes and the six settings.
  int DeepCopy(ruvoDataPipe* pipe) override;

  // The filters (owned by the pipe).
  vtkPolyDataNormals* GetNormalsFilter() const { return m_Normals; }
  vtkRUVODistanceFilter* GetDistanceFilter() const { return m_DistanceFilter; }

protected:
  ruvoDataPipeCustomProber();
  ~ruvoDataPipeCustomProber() override;

  // Sets up the filters from the two nodes, the modes and the prober's
  // pose in the volume's frame.
  void PreExecute() override;

  ruvoVME* m_Surface = nullptr;
  ruvoVME* m_Volume = nullptr;
  vtkPolyDataNormals* m_Normals = nullptr;
  vtkRUVODistanceFilter* m_DistanceFilter = nullptr;
  float m_DistanceThreshold = -1.0f;
  float m_MaxDistance = -1.0f;
  int m_DistanceMode = -1;
  int m_Mode = -1;
  float m_HighDensity = -1.0f;
  float m_LowDensity = -1.0f;
};

#endif
