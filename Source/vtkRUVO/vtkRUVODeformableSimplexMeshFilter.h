#ifndef vtkRUVODeformableSimplexMeshFilter_h
#define vtkRUVODeformableSimplexMeshFilter_h

#include "vtkRUVOPointTree.h"

#include <itkDefaultDynamicMeshTraits.h>
#include <itkDeformableSimplexMesh3DFilter.h>
#include <itkSimplexMesh.h>

#include <vector>

class vtkCellArray;
class vtkPolyData;

namespace itk {
// Deforms a stent's simplex mesh inside a vessel: springs along the struts and
// links, a deployment front that opens the stent along the centre line, and a
// wall test against the vessel surface's nearest point. The external force is
// a pressure along the point's normal. The input mesh is left as it was: the
// deformed points and geometry go to the output.
template<typename TInputMesh, typename TOutputMesh>
class vtkRUVODeformableSimplexMeshFilter
  : public DeformableSimplexMesh3DFilter<TInputMesh, TOutputMesh>
{
public:
  using Self = vtkRUVODeformableSimplexMeshFilter;
  using Superclass = DeformableSimplexMesh3DFilter<TInputMesh, TOutputMesh>;
  using Pointer = SmartPointer<Self>;
  using ConstPointer = SmartPointer<const Self>;
  using GradientImageType = typename Superclass::GradientImageType;
  using PointType = typename Superclass::PointType;
  using VectorType = typename Superclass::VectorType;

  itkNewMacro(Self);
  itkTypeMacro(vtkRUVODeformableSimplexMeshFilter, DeformableSimplexMesh3DFilter);

  // Where the deployment front stands at a given step.
  struct DeploymentFrontType
  {
    double Start = 0.0;
    double Speed = 1.0;
    int Mode = 0; // 0 constant speed, 1 and 2 one pause, other: front at -10000
    double PauseLength = 0.0;
    double PausePosition = 0.0;
    double PauseStart = 0.0;
    vtkPolyData* CenterLine = nullptr;       // not owned
    std::vector<double> CenterLinePositions; // one front coordinate per centre-line point
  };

  // Per deployment step, one value per point in point order.
  struct DeploymentHistoryType
  {
    std::vector<std::vector<int>> Flags;
    std::vector<std::vector<double>> Distances;
  };

  void SetStrutRestLength(double value)
  {
    if (this->StrutRestLength != value) {
      this->StrutRestLength = value;
      this->Modified();
    }
  }
  double GetStrutRestLength() const { return this->StrutRestLength; }
  void SetLinkRestLength(double value)
  {
    if (this->LinkRestLength != value) {
      this->LinkRestLength = value;
      this->Modified();
    }
  }
  double GetLinkRestLength() const { return this->LinkRestLength; }
  void SetDeploymentStep(int value)
  {
    if (this->DeploymentStep != value) {
      this->DeploymentStep = value;
      this->Modified();
    }
  }
  int GetDeploymentStep() const { return this->DeploymentStep; }
  void SetDistanceScale(double value)
  {
    if (this->DistanceScale != value) {
      this->DistanceScale = value;
      this->Modified();
    }
  }
  double GetDistanceScale() const { return this->DistanceScale; }
  void SetPenetrationTolerance(double value)
  {
    if (this->PenetrationTolerance != value) {
      this->PenetrationTolerance = value;
      this->Modified();
    }
  }
  double GetPenetrationTolerance() const { return this->PenetrationTolerance; }
  int GetMovedCount() const { return this->MovedCount; }

  // The vessel wall (its point data must carry normals; the surface is not
  // owned and must outlive the runs). Builds the nearest-point tree over its
  // points as they are now (set the surface again after moving its points);
  // a null surface drops both. The stored nearest wall points are dropped
  // too, so the next step looks them up whatever its number.
  void SetVesselSurface(vtkPolyData* surface);
  vtkPolyData* GetVesselSurface() const { return this->VesselSurface; }

  // For each mesh point (in point-id order) the index of its centre-line
  // vertex, -1 before the start. Copied.
  void SetSegmentTable(const std::vector<int>& table);
  const std::vector<int>& GetSegmentTable() const { return this->SegmentTable; }

  // Three partner ids per point, -1 for none: slots 0 and 1 strut partners,
  // slot 2 the link partner. Rebuilt from the strut and link cells (two point
  // ids each) for the current input; the rest lengths become the mean lengths
  // of the struts and of the links as built. Returns 0 ok, 1 when there is no
  // input or a cell names a point the input does not have.
  int BuildPartnerTable(vtkCellArray* struts, vtkCellArray* links);
  const std::vector<int>& GetPartnerTable() const { return this->PartnerTable; }

  DeploymentFrontType& GetDeploymentFront() { return this->DeploymentFront; }
  const DeploymentHistoryType& GetDeploymentHistory() const { return this->DeploymentHistory; }

  // The front's position at the current deployment step, and a point's front
  // coordinate for its segment index.
  double ComputeFrontPosition() const;
  double ComputeFrontCoordinate(int segment) const;

protected:
  vtkRUVODeformableSimplexMeshFilter();
  ~vtkRUVODeformableSimplexMeshFilter() override;

  void GenerateData() override;
  void Initialize() override;
  void ComputeDisplacement() override;
  void ComputeExternalForce(SimplexMeshGeometry* data, const GradientImageType* gradient) override;

private:
  double StrutRestLength = 0.0;
  double LinkRestLength = 0.0;
  int DeploymentStep = 0;
  vtkPolyData* VesselSurface = nullptr;
  double DistanceScale = 0.3;
  double StepFactor = 1.0;
  std::vector<int> PartnerTable;
  PointTree* VesselPointTree = nullptr;
  std::vector<int> SegmentTable;
  int MovedCount = 0;
  double PenetrationTolerance = 0.0;
  DeploymentFrontType DeploymentFront;
  DeploymentHistoryType DeploymentHistory;

  // Kept from one displacement step to the next, one entry per point position.
  std::vector<long long> NearestVesselPointId;
  std::vector<double> NearestVesselPoint;
  std::vector<char> Hold;
};
} // namespace itk

// The stent's mesh and the one instantiation of the filter.
using vtkRUVOStentMeshTraits = itk::DefaultDynamicMeshTraits<double, 3, 3, double, double>;
using vtkRUVOStentMesh = itk::SimplexMesh<double, 3, vtkRUVOStentMeshTraits>;
using vtkRUVOStentDeploymentFilter =
  itk::vtkRUVODeformableSimplexMeshFilter<vtkRUVOStentMesh, vtkRUVOStentMesh>;

extern template class itk::vtkRUVODeformableSimplexMeshFilter<vtkRUVOStentMesh, vtkRUVOStentMesh>;

#endif
