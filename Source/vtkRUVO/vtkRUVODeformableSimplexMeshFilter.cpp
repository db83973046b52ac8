/*
 * Deforms a simplex mesh step by step, adding spring forces between partner points and a force
 * along the normals to ITK's internal force, and moving points according to their position
 * relative to a vessel surface. The surface, the front's centre-line positions and the optional
 * segment and partner tables must be in place before the update. GenerateData then runs ITK's
 * loop, which calls Initialize once and ComputeDisplacement in each iteration. The tables, the
 * hold flags and the nearest-point cache are all indexed by point id, so they rely on ids without
 * gaps, which Initialize enforces.
 */
#include "vtkRUVODeformableSimplexMeshFilter.h"

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>

#include <cmath>
#include <cstdint>
#include <utility>

namespace itk {
template<typename TInputMesh, typename TOutputMesh>
vtkRUVODeformableSimplexMeshFilter<TInputMesh, TOutputMesh>::vtkRUVODeformableSimplexMeshFilter()
{
  // The base filter reads the gradient image's geometry before anything
  // else; the external force here samples no image, so one zero voxel with
  // origin 0 and spacing 1 stands in.
  auto gradient = GradientImageType::New();
  typename GradientImageType::RegionType region;
  typename GradientImageType::SizeType size;
  size.Fill(1);
  region.SetSize(size);
  gradient->SetRegions(region);
  gradient->Allocate();
  typename GradientImageType::PixelType zero;
  zero.Fill(0.0);
  gradient->FillBuffer(zero);
  this->SetGradient(gradient);
}

template<typename TInputMesh, typename TOutputMesh>
vtkRUVODeformableSimplexMeshFilter<TInputMesh, TOutputMesh>::~vtkRUVODeformableSimplexMeshFilter()
{
  PointTreeFree(this->VesselPointTree);
}

template<typename TInputMesh, typename TOutputMesh>
void vtkRUVODeformableSimplexMeshFilter<TInputMesh, TOutputMesh>::SetVesselSurface(
  vtkPolyData* surface)
{
  PointTreeFree(this->VesselPointTree);
  this->VesselPointTree = nullptr;
  this->VesselSurface = surface;
  // The cached ids index the former surface. Setting them to -1 forces a new search in
  // ComputeDisplacement even on a step that would normally reuse the cache.
  this->NearestVesselPointId.assign(this->NearestVesselPointId.size(), -1);
  if (surface) {
    this->VesselPointTree = PointTreeCreate(3);
    for (vtkIdType id = 0; this->VesselPointTree && id < surface->GetNumberOfPoints(); ++id) {
      double p[3];
      surface->GetPoint(id, p);
      // The point id itself is stored as the item pointer, with no allocation behind it. Id 0
      // therefore becomes a null pointer, so a null item is a valid answer when the tree is
      // searched.
      if (PointTreeInsert(this->VesselPointTree,
                          p,
                          reinterpret_cast<void*>(static_cast<std::intptr_t>(id))) != 0) {
        // One failed insertion discards the whole tree, which also ends the loop through its
        // condition. Initialize then refuses to run, rather than searching a partial surface.
        PointTreeFree(this->VesselPointTree);
        this->VesselPointTree = nullptr;
      }
    }
  }
  this->Modified();
}

template<typename TInputMesh, typename TOutputMesh>
void vtkRUVODeformableSimplexMeshFilter<TInputMesh, TOutputMesh>::SetSegmentTable(
  const std::vector<int>& table)
{
  // The size is not checked here but in Initialize, when the mesh is known. An empty table is
  // allowed and gives every point segment -1.
  this->SegmentTable = table;
  this->Modified();
}

// Fills three entries per point: two strut partners and one link partner, with -1 for none.
// Returns 0 on success and 1 on a missing mesh, a cell that does not have two points or an invalid
// id. The rest lengths become the mean cell lengths at the input's current positions, so strut
// lengths of 1.0 and 2.0 give 1.5.
template<typename TInputMesh, typename TOutputMesh>
int vtkRUVODeformableSimplexMeshFilter<TInputMesh, TOutputMesh>::BuildPartnerTable(
  vtkCellArray* struts,
  vtkCellArray* links)
{
  const TInputMesh* mesh = this->GetInput(0);
  if (!mesh || !mesh->GetPoints()) {
    return 1;
  }
  const auto count = static_cast<vtkIdType>(mesh->GetPoints()->Size());
  // Built in a local table, so a failure halfway leaves the previous table and rest lengths in
  // force. Point 4 owns entries 12, 13 and 14.
  std::vector<int> table(static_cast<size_t>(3 * count), -1);
  const auto* points = mesh->GetPoints();
  auto length = [points](vtkIdType a, vtkIdType b) {
    return points->ElementAt(a).EuclideanDistanceTo(points->ElementAt(b));
  };

  double strutSum = 0.0;
  int strutCount = 0;
  double linkSum = 0.0;
  int linkCount = 0;
  vtkNew<vtkIdList> cell;
  for (int kind = 0; kind < 2; ++kind) {
    vtkCellArray* cells = kind == 0 ? struts : links;
    if (!cells) {
      continue;
    }
    for (vtkIdType c = 0; c < cells->GetNumberOfCells(); ++c) {
      cells->GetCellAtId(c, cell);
      if (cell->GetNumberOfIds() != 2) {
        return 1;
      }
      const vtkIdType a = cell->GetId(0);
      const vtkIdType b = cell->GetId(1);
      // The ids are checked before they index the table or the point container.
      if (a < 0 || b < 0 || a >= count || b >= count || !points->IndexExists(a) ||
          !points->IndexExists(b)) {
        return 1;
      }
      if (kind == 0) {
        // Each strut is entered for both of its ends. For point 4, struts to 7, 9, 7 and 11 give
        // the row 7, 9: the repeated 7 is ignored and 11 finds no free entry. All four still count
        // in the mean length.
        for (const auto& [q, p] : { std::pair(a, b), std::pair(b, a) }) {
          int* row = &table[static_cast<size_t>(3 * q)];
          if (row[0] == -1) {
            row[0] = static_cast<int>(p);
          } else if (row[0] != p && row[1] == -1) {
            row[1] = static_cast<int>(p);
          }
        }
        strutSum += length(a, b);
        ++strutCount;
      } else {
        // The first link of a point wins, decided for each end separately.
        if (table[static_cast<size_t>(3 * a + 2)] == -1) {
          table[static_cast<size_t>(3 * a + 2)] = static_cast<int>(b);
        }
        if (table[static_cast<size_t>(3 * b + 2)] == -1) {
          table[static_cast<size_t>(3 * b + 2)] = static_cast<int>(a);
        }
        linkSum += length(a, b);
        ++linkCount;
      }
    }
  }
  this->PartnerTable = std::move(table);
  // Without any struts the earlier rest length stays, which also avoids dividing by zero; links
  // are treated the same way.
  if (strutCount > 0) {
    this->StrutRestLength = strutSum / strutCount;
  }
  if (linkCount > 0) {
    this->LinkRestLength = linkSum / linkCount;
  }
  this->Modified();
  return 0;
}

// Gives the front's position at the current step. With Start 0, Speed 2, PauseStart 10,
// PauseLength 5 and PausePosition 20, step 9 gives 18, steps 10 to 14 give 20, step 15 gives 2 *
// (15 - 5) = 20 and step 16 gives 22. The motion is free of jumps only if PausePosition equals
// Speed * PauseStart, as it does here.
template<typename TInputMesh, typename TOutputMesh>
double vtkRUVODeformableSimplexMeshFilter<TInputMesh, TOutputMesh>::ComputeFrontPosition() const
{
  const DeploymentFrontType& f = this->DeploymentFront;
  const double s = static_cast<double>(this->DeploymentStep);
  switch (f.Mode) {
    case 0:
      return f.Start + f.Speed * s;
    case 1:
    case 2:
      if (s < f.PauseStart) {
        return f.Start + f.Speed * s;
      }
      if (s < f.PauseStart + f.PauseLength) {
        return f.Start + f.PausePosition;
      }
      return f.Start + f.Speed * (s - f.PauseLength);
    default:
      // In any other mode ComputeDisplacement holds each point whose coordinate is at or above
      // this value.
      return -10000.0;
  }
}

// Maps a segment index to a position along the centre line and extends the first and last
// intervals linearly beyond the ends. For positions 0, 2, 5, segment 1 gives 2, segment -1 gives 0
// + 2 * -1 = -2 and segment 4 gives 5 + 3 * (4 - 2) = 11.
template<typename TInputMesh, typename TOutputMesh>
double vtkRUVODeformableSimplexMeshFilter<TInputMesh, TOutputMesh>::ComputeFrontCoordinate(
  int segment) const
{
  const std::vector<double>& t = this->DeploymentFront.CenterLinePositions;
  const int n = static_cast<int>(t.size());
  if (n < 2) {
    return n == 1 ? t[0] : 0.0;
  }
  if (segment < 0) {
    return t[0] + (t[1] - t[0]) * segment;
  }
  if (segment < n) {
    return t[static_cast<size_t>(segment)];
  }
  return t[n - 1] + (t[n - 1] - t[n - 2]) * (segment - (n - 1));
}

template<typename TInputMesh, typename TOutputMesh>
void vtkRUVODeformableSimplexMeshFilter<TInputMesh, TOutputMesh>::GenerateData()
{
  // The base loop moves the input's points (its geometry step reads the
  // neighbours from them) and writes reference metrics into its point data:
  // both are put back once the output holds the result.
  auto* input = const_cast<TInputMesh*>(this->GetInput(0));
  if (!input || !input->GetPoints()) {
    itkExceptionMacro("No input mesh.");
  }
  auto* points = input->GetPoints();
  std::vector<std::pair<IdentifierType, typename TInputMesh::PointType>> savedPoints;
  savedPoints.reserve(points->Size());
  for (auto it = points->Begin(); it != points->End(); ++it) {
    savedPoints.emplace_back(it.Index(), it.Value());
  }
  // The smart pointer keeps the original container alive even if the base loop gives the mesh
  // another one.
  typename TInputMesh::PointDataContainerPointer pointData = input->GetPointData();
  std::vector<std::pair<IdentifierType, typename TInputMesh::PixelType>> savedData;
  if (pointData) {
    for (auto it = pointData->Begin(); it != pointData->End(); ++it) {
      savedData.emplace_back(it.Index(), it.Value());
    }
  }
  auto restore = [&]() {
    for (const auto& [id, p] : savedPoints) {
      points->InsertElement(id, p);
    }
    if (pointData) {
      // Emptying the container first removes entries the loop added under ids that had none
      // before. If the mesh had no point data at all, the container made during the run is
      // detached instead.
      pointData->Initialize();
      for (const auto& [id, v] : savedData) {
        pointData->InsertElement(id, v);
      }
      if (input->GetPointData() != pointData) {
        input->SetPointData(pointData);
      }
    } else if (input->GetPointData()) {
      input->SetPointData(static_cast<typename TInputMesh::PointDataContainer*>(nullptr));
    }
  };
  try {
    Superclass::GenerateData();
  } catch (...) {
    // Errors thrown in Initialize or ComputeDisplacement pass through here, so a failed run also
    // leaves the input as it was.
    restore();
    throw;
  }
  restore();
}

template<typename TInputMesh, typename TOutputMesh>
void vtkRUVODeformableSimplexMeshFilter<TInputMesh, TOutputMesh>::Initialize()
{
  const TInputMesh* input = this->GetInput(0);
  const auto* points = input->GetPoints();
  const auto* geometry = input->GetGeometryData().GetPointer();
  const auto count = static_cast<IdentifierType>(points->Size());
  if (!geometry || geometry->Size() != count) {
    itkExceptionMacro("The input mesh needs one geometry record per point.");
  }
  // ComputeDisplacement addresses the same tables both by loop position and by point id. The two
  // agree only when the ids run from 0 without gaps.
  for (IdentifierType id = 0; id < count; ++id) {
    if (!points->IndexExists(id) || !geometry->IndexExists(id)) {
      itkExceptionMacro("The input mesh's point ids must run from 0 to " << count - 1 << ".");
    }
  }
  // An empty partner table is valid and simply means no springs.
  if (!this->PartnerTable.empty() && this->PartnerTable.size() != 3 * count) {
    itkExceptionMacro("The partner table was built for another mesh.");
  }
  for (int partner : this->PartnerTable) {
    if (partner < -1 || partner >= static_cast<long long>(count)) {
      itkExceptionMacro("Partner id " << partner << " is not a point of the mesh.");
    }
  }
  if (!this->SegmentTable.empty() && this->SegmentTable.size() != count) {
    itkExceptionMacro("The segment table has " << this->SegmentTable.size() << " entries for "
                                               << count << " points.");
  }
  if (this->DeploymentFront.CenterLinePositions.size() < 2) {
    itkExceptionMacro("The deployment front needs at least two centre-line positions.");
  }
  if (!this->VesselSurface || !this->VesselPointTree || !this->VesselPointTree->Root ||
      !this->VesselSurface->GetPointData()->GetNormals()) {
    itkExceptionMacro("The vessel surface with its point normals is not set.");
  }

  // The filter works on its own copy of the geometry records, which the
  // output takes over; the input's records stay as they are.
  auto* output = this->GetOutput();
  // After an earlier run the output shares m_Data, whose records are raw pointers. The output gets
  // a fresh map before they are deleted, so it never refers to freed records.
  if (this->m_Data && output->GetGeometryData() == this->m_Data) {
    output->SetGeometryData(TOutputMesh::GeometryMapType::New());
    for (auto it = this->m_Data->Begin(); it != this->m_Data->End(); ++it) {
      delete it.Value();
    }
  }
  auto copy = TInputMesh::GeometryMapType::New();
  for (auto it = geometry->Begin(); it != geometry->End(); ++it) {
    auto* record = new SimplexMeshGeometry;
    record->CopyFrom(*it.Value());
    // The base Initialize gives every record a new neighbour set, so the one the new record came
    // with is released first.
    delete record->neighborSet;
    record->neighborSet = nullptr;
    copy->InsertElement(it.Index(), record);
  }
  // Has to precede the base Initialize, which fills in the records found in m_Data.
  this->m_Data = copy;

  Superclass::Initialize();

  // With an unchanged point count the cache survives into the next run, so steps between two
  // refreshes can reuse it.
  if (this->NearestVesselPointId.size() != count) {
    this->NearestVesselPointId.assign(count, -1);
    this->NearestVesselPoint.assign(3 * count, 0.0);
  }
  this->Hold.assign(count, 0);
}

// Pushes along the point's normal with strength m_Beta and ignores the gradient image. The
// distance-dependent scaling is left to ComputeDisplacement.
template<typename TInputMesh, typename TOutputMesh>
void vtkRUVODeformableSimplexMeshFilter<TInputMesh, TOutputMesh>::ComputeExternalForce(
  SimplexMeshGeometry* data,
  const GradientImageType* /*gradient*/)
{
  for (unsigned int a = 0; a < 3; ++a) {
    data->externalForce[a] = data->normal[a] * this->m_Beta;
  }
}

template<typename TInputMesh, typename TOutputMesh>
void vtkRUVODeformableSimplexMeshFilter<TInputMesh, TOutputMesh>::ComputeDisplacement()
{
  // The input's own points are moved, because the base class reads neighbour positions from them;
  // GenerateData puts them back afterwards.
  auto* points = const_cast<typename TInputMesh::PointsContainer*>(this->GetInput(0)->GetPoints());
  const GradientImageType* gradient = this->GetGradient();
  vtkDataArray* normals = this->VesselSurface->GetPointData()->GetNormals();
  const size_t count = this->m_Data->Size();
  const bool hasPartners = !this->PartnerTable.empty();

  this->MovedCount = 0;
  this->Hold.assign(count, 0);

  const double front = this->ComputeFrontPosition();
  size_t i = 0;
  for (auto it = this->m_Data->Begin(); it != this->m_Data->End(); ++it, ++i) {
    const int segment = this->SegmentTable.empty() ? -1 : this->SegmentTable[i];
    // Points at or beyond the front are held, together with their direct partners. With the front
    // at 10, a point at 10 is held and so is its partner at 9.5, but the partner's other partners
    // are not, since the test looks at coordinates and not at Hold. This pass must finish before
    // any point moves, because a later point can hold an earlier one.
    if (this->ComputeFrontCoordinate(segment) >= front) {
      this->Hold[i] = 1;
      for (int s = 0; hasPartners && s < 3; ++s) {
        const int partner = this->PartnerTable[3 * i + s];
        if (partner >= 0) {
          this->Hold[static_cast<size_t>(partner)] = 1;
        }
      }
    }
  }

  auto& history = this->DeploymentHistory;
  // A negative step is recorded in entry 0.
  const auto step = static_cast<size_t>(this->DeploymentStep < 0 ? 0 : this->DeploymentStep);
  if (history.Distances.size() < step + 1) {
    history.Distances.resize(step + 1);
    history.Flags.resize(step + 1);
  }

  // The tree is searched on steps 0, 5, 10 and so on; in between, each point keeps its cached
  // vessel point while it moves.
  const bool refresh = this->DeploymentStep % 5 == 0;
  i = 0;
  for (auto it = this->m_Data->Begin(); it != this->m_Data->End(); ++it, ++i) {
    SimplexMeshGeometry* data = it.Value();
    const IdentifierType k = it.Index();
    const PointType p = data->pos;
    double* nearest = &this->NearestVesselPoint[3 * i];

    if (refresh || this->NearestVesselPointId[i] < 0) {
      PointTreeResult* result = PointTreeNearest3(this->VesselPointTree, p[0], p[1], p[2]);
      if (!result) {
        itkExceptionMacro("The nearest vessel point could not be found.");
      }
      // Yields the stored id and writes the coordinates into the cache, so both must be read
      // before the result is freed.
      const void* id = PointTreeResultItem(result, nearest);
      PointTreeResultFree(result);
      this->NearestVesselPointId[i] = static_cast<long long>(reinterpret_cast<std::intptr_t>(id));
    }

    double d2 = 0.0;
    for (int a = 0; a < 3; ++a) {
      d2 += (nearest[a] - p[a]) * (nearest[a] - p[a]);
    }
    const double d = std::sqrt(d2);
    // Ramps linearly with distance: with DistanceScale 2, a distance of 0.5 gives 0.25 and 3 gives
    // 1. A scale of 0 takes the first branch, so nothing is divided by zero.
    this->StepFactor = d >= this->DistanceScale ? 1.0 : d / this->DistanceScale;

    double wall[3];
    double normal[3];
    this->VesselSurface->GetPoint(this->NearestVesselPointId[i], wall);
    normals->GetTuple(this->NearestVesselPointId[i], normal);
    double h = 0.0;
    for (int a = 0; a < 3; ++a) {
      // Signed offset from the point to the wall along the wall normal. With normal (1, 0, 0), the
      // wall at x = 5 and a tolerance of 0.1, a point at x = 3 gives 2 and flag 0, and one at x =
      // 6 gives -1 and flag 1.
      h += (wall[a] - p[a]) * normal[a];
    }
    const int flag = h < -this->PenetrationTolerance ? 1 : 0;

    this->ComputeInternalForce(data);
    this->ComputeExternalForce(data, gradient);

    // Springs towards the rest lengths; a partner on the point itself pulls
    // in no direction and is left out.
    auto spring = [&](int partner, double restLength, VectorType& force) {
      // At distance 3 and rest length 2, a third of the vector is subtracted, a pull of length 1
      // towards the partner; at distance 1 it is a push of length 1 away. Partners earlier in the
      // loop have already moved in this iteration, so their new positions are used.
      const VectorType v = p - this->m_Data->GetElement(static_cast<IdentifierType>(partner))->pos;
      const double r = v.GetNorm();
      if (r > 0.0) {
        force -= v * ((r - restLength) / r);
      }
    };
    VectorType strut;
    strut.Fill(0.0);
    VectorType link;
    link.Fill(0.0);
    if (hasPartners) {
      const int* row = &this->PartnerTable[3 * k];
      bool used = false;
      for (int s = 0; s < 2; ++s) {
        if (row[s] != -1) {
          spring(row[s], this->StrutRestLength, strut);
          used = true;
        }
      }
      if (used) {
        strut *= 0.5;
      }
      if (row[2] != -1) {
        spring(row[2], this->LinkRestLength, link);
      }
    }

    // StepFactor enters the external force here and the whole sum again when the point moves. At
    // 0.5 the external force thus counts a quarter, and the internal and spring forces a half.
    const VectorType displacement =
      data->externalForce * this->StepFactor + data->internalForce * this->m_Alpha + strut + link;
    // Only points that are flagged and not held move and are counted; the others keep their
    // position but still enter the history.
    if (!this->Hold[i] && flag) {
      ++this->MovedCount;
      data->pos = p + displacement * this->StepFactor;
    }
    points->InsertElement(k, data->pos);

    // The distance and flag describe the point before this iteration's move. Values are appended,
    // so two iterations on the same step with 100 points leave 200 entries.
    history.Distances[step].push_back(d);
    history.Flags[step].push_back(flag);
  }
  points->Modified();
}
} // namespace itk

// The member definitions live in this source file, so the filter links only for the mesh types
// instantiated here; another mesh type needs its own line.
template class itk::vtkRUVODeformableSimplexMeshFilter<vtkRUVOStentMesh, vtkRUVOStentMesh>;
