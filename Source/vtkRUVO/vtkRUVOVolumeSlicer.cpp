/*
 * Cuts a volume, either vtkImageData or vtkRectilinearGrid, with a plane and delivers the section
 * as a resampled image or as a polygon with texture coordinates; the kind of output object decides
 * which. Both pipeline passes first copy the plane set by the caller into the GlobalPlane members,
 * then read dimensions and bounds from the input, and the later steps work from those members.
 * Image output sizes the pixels from the box section, prepares a texture or per-axis lookup tables
 * once per input state, and slices on the graphics card or the processor. Polygon output orders
 * the section's corners and maps them onto the image at port 1.
 */
#include "vtkRUVOVolumeSlicer.h"

#include "ruvoGPUSlice.h"

#include "vtkRUVOPipelineSupport.h"

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkExecutive.h>
#include <vtkImageData.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkMath.h>
#include <vtkNew.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkRectilinearGrid.h>
#include <vtkSmartPointer.h>
#include <vtkStreamingDemandDrivenPipeline.h>

#include <algorithm>
#include <cmath>

vtkStandardNewMacro(vtkRUVOVolumeSlicer);

namespace {
// Table positions per axis: 0 .. kTableMax inclusive.
constexpr int kTableMax = 64000;

using Point3 = std::array<double, 3>;

double Dot(const double a[3], const double b[3])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Normalises v in place; a vector of zero length stays as it is.
void NormalizeInPlace(double v[3])
{
  const double length = std::sqrt(Dot(v, v));
  if (length > 0.0) {
    for (int i = 0; i < 3; ++i) {
      v[i] /= length;
    }
  }
}

// The vertices of a convex planar polygon ordered by their angle about the
// centroid, turning clockwise about the normal n, starting at vertex 0.
std::vector<vtkIdType> OrderAroundCentroid(const std::vector<Point3>& points, const double n[3])
{
  // At least one point is required, since points[0] and sweep.begin() + 1 are used unchecked;
  // ExecutePolygon calls this with three or more.
  const size_t count = points.size();
  double centroid[3] = { 0.0, 0.0, 0.0 };
  for (const Point3& p : points) {
    for (int i = 0; i < 3; ++i) {
      centroid[i] += p[i] / static_cast<double>(count);
    }
  }
  // e1 points from the centroid to vertex 0 and e2 is a quarter turn further about n, so vertex 0
  // has angle zero and the other angles are measured from it.
  double e1[3];
  for (int i = 0; i < 3; ++i) {
    e1[i] = points[0][i] - centroid[i];
  }
  NormalizeInPlace(e1);
  double e2[3];
  vtkMath::Cross(n, e1, e2);
  std::vector<std::pair<double, vtkIdType>> sweep;
  sweep.reserve(count);
  for (size_t m = 0; m < count; ++m) {
    double d[3];
    for (int i = 0; i < 3; ++i) {
      d[i] = points[m][i] - centroid[i];
    }
    // atan2 gives counterclockwise angles in (-pi, pi], which the next step turns into a clockwise
    // sweep: -90 degrees becomes 90, and +90 degrees becomes 270.
    const double angle = std::atan2(Dot(d, e2), Dot(d, e1));
    // Clockwise sweep from vertex 0, in [0, 2 pi).
    const double turn = angle <= 0.0 ? -angle : 2.0 * vtkMath::Pi() - angle;
    // Vertex 0 gets exactly 0.0, because a tiny positive rounding error in its angle would
    // otherwise become a turn of nearly 2 pi.
    sweep.emplace_back(m == 0 ? 0.0 : turn, static_cast<vtkIdType>(m));
  }
  // Sorting starts after the first entry so that vertex 0 stays in front; the stable sort keeps
  // vertices of equal angle in their input order.
  std::stable_sort(
    sweep.begin() + 1, sweep.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<vtkIdType> order;
  order.reserve(count);
  for (const auto& entry : sweep) {
    order.push_back(entry.second);
  }
  return order;
}

// Position of an image's first pixel.
void FirstPixelPosition(vtkImageData* image, double position[3])
{
  // The extent need not start at zero: with origin 10, spacing 2 and a first index of 5, the first
  // pixel lies at 20.
  const int* extent = image->GetExtent();
  const double* origin = image->GetOrigin();
  const double* spacing = image->GetSpacing();
  for (int i = 0; i < 3; ++i) {
    position[i] = origin[i] + extent[2 * i] * spacing[i];
  }
}
} // namespace

// The defaults describe the plane z = 0 with the world X and Y axes. An OutputScalarType of -1
// means that the input's type is taken, and ImageSize stays 0 x 0 until an output image with a
// non-empty extent has been seen.
vtkRUVOVolumeSlicer::vtkRUVOVolumeSlicer()
  : NumberOfComponents(1)
  , Window(0.0)
  , Level(0.0)
  , AutoSpacing(1)
  , OutputScalarType(-1)
  , GPUEnabled(1)
  , TablesReady(false)
  , EmptySlice(false)
  , LastGPUEnabled(1)
  , GPUActive(false)
  , TextureHolder(0)
{
  SetNumberOfInputPorts(2);
  for (int i = 0; i < 3; ++i) {
    PlaneOrigin[i] = GlobalPlaneOrigin[i] = 0.0;
    PlaneAxisX[i] = GlobalPlaneAxisX[i] = (i == 0) ? 1.0f : 0.0f;
    PlaneAxisY[i] = GlobalPlaneAxisY[i] = (i == 1) ? 1.0f : 0.0f;
    GlobalPlaneAxisZ[i] = (i == 2) ? 1.0f : 0.0f;
    DataOrigin[i] = 0.0;
    DataBounds[2 * i] = DataBounds[2 * i + 1] = 0.0;
    DataDimensions[i] = 0;
    WalkOrigin[i] = 0.0;
    SamplingScale[i] = 0.0;
    UpperStep[i] = 0;
    ImageSpacing[i] = 1.0;
  }
  ImageSize[0] = ImageSize[1] = 0;
}

vtkRUVOVolumeSlicer::~vtkRUVOVolumeSlicer()
{
  // TextureHolder starts at 0 and is passed on in that state when no volume texture was ever
  // requested.
  ReleaseVolumeTexture();
}

// Prints the plane as the caller set it. The plane in effect can have another origin, since
// automatic spacing and polygon output both move GlobalPlaneOrigin.
void vtkRUVOVolumeSlicer::PrintSelf(ostream& os, vtkIndent indent)
{
  Superclass::PrintSelf(os, indent);
  os << indent << "PlaneOrigin: " << PlaneOrigin[0] << " " << PlaneOrigin[1] << " "
     << PlaneOrigin[2] << "\n";
  os << indent << "PlaneAxisX: " << PlaneAxisX[0] << " " << PlaneAxisX[1] << " " << PlaneAxisX[2]
     << "\n";
  os << indent << "PlaneAxisY: " << PlaneAxisY[0] << " " << PlaneAxisY[1] << " " << PlaneAxisY[2]
     << "\n";
  os << indent << "Window: " << Window << "\n";
  os << indent << "Level: " << Level << "\n";
  os << indent << "AutoSpacing: " << AutoSpacing << "\n";
  os << indent << "OutputScalarType: " << OutputScalarType << "\n";
  os << indent << "GPUEnabled: " << GPUEnabled << "\n";
  os << indent << "EmptySlice: " << (EmptySlice ? "yes" : "no") << "\n";
}

// ---------------------------------------------------------------------------
// Parameters

void vtkRUVOVolumeSlicer::SetOutput(vtkDataObject* output)
{
  // The object given here also selects the mode: RequestDataObject keeps a vtkImageData or
  // vtkPolyData, and RequestData branches on its type. For an image, its extent fixes the number
  // of pixels.
  GetExecutive()->SetOutputData(0, output);
  Modified();
}

void vtkRUVOVolumeSlicer::SetTexture(vtkImageData* texture)
{
  SetInputData(1, texture);
}

// Unlike SetTexture, which hands over a data object alone, this connects port 1 to the producing
// filter, so an update of the slicer also brings the texture up to date.
void vtkRUVOVolumeSlicer::SetTextureConnection(vtkAlgorithmOutput* texture)
{
  SetInputConnection(1, texture);
}

void vtkRUVOVolumeSlicer::SetPlaneOrigin(const double origin[3])
{
  for (int i = 0; i < 3; ++i) {
    PlaneOrigin[i] = GlobalPlaneOrigin[i] = origin[i];
  }
  // Called even when the origin is unchanged, so each call makes the filter execute again at the
  // next update.
  Modified();
}

void vtkRUVOVolumeSlicer::SetPlaneOrigin(double x, double y, double z)
{
  const double origin[3] = { x, y, z };
  SetPlaneOrigin(origin);
}

void vtkRUVOVolumeSlicer::GetPlaneOrigin(double origin[3]) const
{
  std::copy(PlaneOrigin, PlaneOrigin + 3, origin);
}

void vtkRUVOVolumeSlicer::SetPlaneAxisX(const float axis[3])
{
  double x[3] = { axis[0], axis[1], axis[2] };
  // An axis too short to give a direction is ignored: the previous axis stays and the filter is
  // not marked as modified.
  if (std::sqrt(Dot(x, x)) < 1e-5) {
    return;
  }
  NormalizeInPlace(x);
  for (int i = 0; i < 3; ++i) {
    // PlaneAxisY is not adjusted here. It is made perpendicular to X in SetPlaneAxisY, so a caller
    // changing both axes has to set X first.
    PlaneAxisX[i] = GlobalPlaneAxisX[i] = static_cast<float>(x[i]);
  }
  Modified();
}

void vtkRUVOVolumeSlicer::GetPlaneAxisX(float axis[3]) const
{
  std::copy(PlaneAxisX, PlaneAxisX + 3, axis);
}

void vtkRUVOVolumeSlicer::SetPlaneAxisY(const float axis[3])
{
  double y[3] = { axis[0], axis[1], axis[2] };
  if (std::sqrt(Dot(y, y)) < 1e-5) {
    return;
  }
  NormalizeInPlace(y);
  const double x[3] = { PlaneAxisX[0], PlaneAxisX[1], PlaneAxisX[2] };
  double z[3];
  vtkMath::Cross(y, x, z);
  if (std::sqrt(Dot(z, z)) < 1e-5) {
    return; // parallel to the X axis: no plane
  }
  NormalizeInPlace(z);
  double perpendicular[3];
  vtkMath::Cross(z, x, perpendicular);
  NormalizeInPlace(perpendicular);
  for (int i = 0; i < 3; ++i) {
    PlaneAxisY[i] = GlobalPlaneAxisY[i] = static_cast<float>(perpendicular[i]);
  }
  Modified();
}

void vtkRUVOVolumeSlicer::GetPlaneAxisY(float axis[3]) const
{
  std::copy(PlaneAxisY, PlaneAxisY + 3, axis);
}

// ---------------------------------------------------------------------------
// Pipeline

int vtkRUVOVolumeSlicer::FillInputPortInformation(int port, vtkInformation* info)
{
  // The kinds are checked when executing, with the filter's own messages.
  if (port == 0) {
    info->Set(vtkAlgorithm::INPUT_REQUIRED_DATA_TYPE(), "vtkDataSet");
  } else {
    info->Set(vtkAlgorithm::INPUT_REQUIRED_DATA_TYPE(), "vtkDataObject");
    // The texture is read for polygon output only, so image output has to work with nothing
    // connected here.
    info->Set(vtkAlgorithm::INPUT_IS_OPTIONAL(), 1);
  }
  return 1;
}

int vtkRUVOVolumeSlicer::FillOutputPortInformation(int /*port*/, vtkInformation* info)
{
  // vtkDataSet is abstract and merely names the common base; RequestDataObject supplies the
  // concrete object.
  info->Set(vtkDataObject::DATA_TYPE_NAME(), "vtkDataSet");
  return 1;
}

int vtkRUVOVolumeSlicer::RequestDataObject(vtkInformation* /*request*/,
                                           vtkInformationVector** /*inputVector*/,
                                           vtkInformationVector* outputVector)
{
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  vtkDataObject* output = outInfo->Get(vtkDataObject::DATA_OBJECT());
  // An image or polygon object already in place is kept, because replacing it would lose the mode
  // and image size chosen through SetOutput. Anything else, including no object at all, is
  // replaced by an empty image.
  if (vtkImageData::SafeDownCast(output) == nullptr &&
      vtkPolyData::SafeDownCast(output) == nullptr) {
    auto image = vtkSmartPointer<vtkImageData>::New();
    outInfo->Set(vtkDataObject::DATA_OBJECT(), image);
  }
  return 1;
}

// Publishes the extent, spacing, origin and scalar type of an image output. An absent input or a
// polygon output ends the pass early with success, as there is no image geometry to announce.
int vtkRUVOVolumeSlicer::RequestInformation(vtkInformation* /*request*/,
                                            vtkInformationVector** inputVector,
                                            vtkInformationVector* outputVector)
{
  vtkDataSet* input = vtkDataSet::GetData(inputVector[0], 0);
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  vtkDataObject* output = outInfo->Get(vtkDataObject::DATA_OBJECT());
  if (input == nullptr || output == nullptr) {
    return 1;
  }
  vtkDataArray* scalars = input->GetPointData()->GetScalars();
  NumberOfComponents = scalars != nullptr ? scalars->GetNumberOfComponents() : 1;
  // Has to come before ComputeImageGeometry, which shifts GlobalPlaneOrigin in place; without the
  // reset, the shifts of successive passes would add up.
  ComputePlaneInEffect();
  const bool geometryOk = ComputeVolumeGeometry(input) == 0;
  if (!geometryOk) {
    vtkDebugMacro("Invalid input for vtkRUVOVolumeSlicer");
  }
  vtkImageData* image = vtkImageData::SafeDownCast(output);
  if (image == nullptr) {
    return 1;
  }
  // The owner fixes the image size through the output's extent; the third
  // dimension is always 1.
  const int* extent = image->GetExtent();
  const int nx = extent[1] - extent[0] + 1;
  const int ny = extent[3] - extent[2] + 1;
  // An empty extent, such as the 0 to -1 of a new vtkImageData, leaves the last known size and
  // spacing in force. An extent of 0 to 511 gives 512 pixels.
  if (nx > 0 && ny > 0) {
    ImageSize[0] = nx;
    ImageSize[1] = ny;
    image->GetSpacing(ImageSpacing);
  }
  // A local copy goes to ComputeImageGeometry, so a derived spacing does not overwrite
  // ImageSpacing in this pass.
  double spacing[3] = { ImageSpacing[0], ImageSpacing[1], ImageSpacing[2] };
  if (geometryOk) {
    ComputeImageGeometry(ImageSize, spacing);
  }
  const int whole[6] = { 0, ImageSize[0] - 1, 0, ImageSize[1] - 1, 0, 0 };
  outInfo->Set(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), whole, 6);
  outInfo->Set(vtkDataObject::SPACING(), spacing, 3);
  outInfo->Set(vtkDataObject::ORIGIN(), GlobalPlaneOrigin, 3);
  const int type = OutputScalarType >= 0
                     ? OutputScalarType
                     : (scalars != nullptr ? scalars->GetDataType() : VTK_FLOAT);
  vtkDataObject::SetPointDataActiveScalarInfo(outInfo, type, NumberOfComponents);
  return 1;
}

int vtkRUVOVolumeSlicer::RequestUpdateExtent(vtkInformation* /*request*/,
                                             vtkInformationVector** inputVector,
                                             vtkInformationVector* /*outputVector*/)
{
  for (int port = 0; port < 2; ++port) {
    // The texture port may have no connection, so the count is checked before its information
    // object is fetched.
    if (inputVector[port]->GetNumberOfInformationObjects() > 0) {
      vtkRUVORequestWholeExtent(inputVector[port]->GetInformationObject(0));
    }
  }
  return 1;
}

int vtkRUVOVolumeSlicer::RequestData(vtkInformation* /*request*/,
                                     vtkInformationVector** inputVector,
                                     vtkInformationVector* outputVector)
{
  vtkDataSet* input = vtkDataSet::GetData(inputVector[0], 0);
  vtkDataObject* output = outputVector->GetInformationObject(0)->Get(vtkDataObject::DATA_OBJECT());
  if (input == nullptr || output == nullptr) {
    return 1;
  }
  // The information pass may have seen the input before its producer ran:
  // the geometry is taken again from the data itself.
  const int oldDimensions[3] = { DataDimensions[0], DataDimensions[1], DataDimensions[2] };
  ComputePlaneInEffect();
  const bool geometryOk = ComputeVolumeGeometry(input) == 0;
  // Table lengths and strides depend on the dimensions, so a change found here clears
  // LastPreparedInput, which keeps PrepareVolume from returning early with the old tables or
  // texture.
  if (!std::equal(oldDimensions, oldDimensions + 3, DataDimensions)) {
    LastPreparedInput = nullptr;
  }
  if (vtkImageData* image = vtkImageData::SafeDownCast(output)) {
    ExecuteImage(input, image, geometryOk);
  } else if (vtkPolyData* poly = vtkPolyData::SafeDownCast(output)) {
    vtkImageData* texture = nullptr;
    if (inputVector[1]->GetNumberOfInformationObjects() > 0) {
      texture = vtkImageData::GetData(inputVector[1], 0);
    }
    // Emptied before any check, so a missing texture, bad geometry or a plane that misses the
    // volume leaves no polygon from an earlier run.
    poly->Initialize();
    if (texture == nullptr) {
      vtkErrorMacro("No texture specified");
    } else if (geometryOk) {
      ExecutePolygon(texture, poly);
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Geometry

void vtkRUVOVolumeSlicer::ComputePlaneInEffect()
{
  // Starts again from the caller's plane and discards any origin shift made by the previous pass.
  for (int i = 0; i < 3; ++i) {
    GlobalPlaneOrigin[i] = PlaneOrigin[i];
    GlobalPlaneAxisX[i] = PlaneAxisX[i];
    GlobalPlaneAxisY[i] = PlaneAxisY[i];
  }
  const double x[3] = { PlaneAxisX[0], PlaneAxisX[1], PlaneAxisX[2] };
  const double y[3] = { PlaneAxisY[0], PlaneAxisY[1], PlaneAxisY[2] };
  double z[3];
  vtkMath::Cross(x, y, z);
  // Parallel axes give a zero cross product; the previous normal is then kept, so GlobalPlaneAxisZ
  // does not become a zero vector.
  if (Dot(z, z) > 0.0) {
    NormalizeInPlace(z);
    for (int i = 0; i < 3; ++i) {
      GlobalPlaneAxisZ[i] = static_cast<float>(z[i]);
    }
  }
}

// Returns 0 on success and 1 for an unusable input, the reverse of the pipeline methods'
// convention. After a failure on a rectilinear grid, the axes handled before the faulty one
// already hold new values.
int vtkRUVOVolumeSlicer::ComputeVolumeGeometry(vtkDataSet* input)
{
  if (vtkImageData* image = vtkImageData::SafeDownCast(input)) {
    image->GetDimensions(DataDimensions);
    double first[3];
    FirstPixelPosition(image, first);
    const double* spacing = image->GetSpacing();
    for (int i = 0; i < 3; ++i) {
      DataOrigin[i] = first[i];
      // Bounds run from first to last sample position, and min and max allow for negative spacing:
      // five samples from 0 with spacing -2 end at -8, giving bounds of -8 to 0 while DataOrigin
      // stays 0.
      const double last = first[i] + (DataDimensions[i] - 1) * spacing[i];
      DataBounds[2 * i] = std::min(first[i], last);
      DataBounds[2 * i + 1] = std::max(first[i], last);
    }
    return 0;
  }
  if (vtkRectilinearGrid* grid = vtkRectilinearGrid::SafeDownCast(input)) {
    grid->GetDimensions(DataDimensions);
    vtkDataArray* coordinates[3] = { grid->GetXCoordinates(),
                                     grid->GetYCoordinates(),
                                     grid->GetZCoordinates() };
    for (int i = 0; i < 3; ++i) {
      // The arrays are set separately from the grid's dimensions, so a short or missing one is
      // rejected here before it could be read past its end.
      if (coordinates[i] == nullptr || DataDimensions[i] < 1 ||
          coordinates[i]->GetNumberOfTuples() < DataDimensions[i]) {
        return 1;
      }
      const double first = coordinates[i]->GetComponent(0, 0);
      const double last = coordinates[i]->GetComponent(DataDimensions[i] - 1, 0);
      DataOrigin[i] = first;
      DataBounds[2 * i] = std::min(first, last);
      DataBounds[2 * i + 1] = std::max(first, last);
    }
    return 0;
  }
  return 1;
}

std::vector<Point3> vtkRUVOVolumeSlicer::CutPoints() const
{
  // Intersects the plane n.p + d = 0 with the twelve edges of the bounding box, four along each
  // axis k. The result is in edge order, not polygon order, and fewer than three points mean that
  // there is no section with an area.
  const double n[3] = { GlobalPlaneAxisZ[0], GlobalPlaneAxisZ[1], GlobalPlaneAxisZ[2] };
  const double d = -Dot(n, GlobalPlaneOrigin);
  double diagonal = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double extent = DataBounds[2 * i + 1] - DataBounds[2 * i];
    diagonal += extent * extent;
  }
  diagonal = std::sqrt(diagonal);
  // Points closer than this are one vertex: a corner on the plane is met by
  // every box edge that ends there, and the single-precision axes move
  // those meeting points apart by a few parts in 10^7.
  const double merge = 1e-6 * std::max(diagonal, 1.0);
  std::vector<Point3> points;
  for (int k = 0; k < 3; ++k) {
    // Edges running along the plane would need a division by almost zero. If such an edge lies in
    // the plane, its ends are still found by the box edges that cross the plane there.
    if (std::fabs(n[k]) < 1e-10) {
      continue;
    }
    const int a = (k + 1) % 3;
    const int b = (k + 2) % 3;
    const double low = DataBounds[2 * k];
    const double high = DataBounds[2 * k + 1];
    const double slack = 1e-9 * std::max(high - low, 1.0);
    for (int edge = 0; edge < 4; ++edge) {
      Point3 p;
      // The two bits of edge choose the low or high bound on the other two axes, which gives the
      // four edges parallel to k.
      p[a] = DataBounds[2 * a + edge / 2];
      p[b] = DataBounds[2 * b + edge % 2];
      // For n = (0, 0, 1) and a plane origin at z = 5, d is -5 and the vertical edges are met at z
      // = 5.
      p[k] = -(n[a] * p[a] + d + n[b] * p[b]) / n[k];
      if (p[k] < low - slack || p[k] > high + slack) {
        continue;
      }
      // The slack admits a hit that rounding has put just beyond the edge's end; clamping then
      // brings it back, so no vertex lies outside the bounds.
      p[k] = std::min(std::max(p[k], low), high);
      const bool known = std::any_of(points.begin(), points.end(), [&](const Point3& q) {
        return std::fabs(q[0] - p[0]) <= merge && std::fabs(q[1] - p[1]) <= merge &&
               std::fabs(q[2] - p[2]) <= merge;
      });
      if (!known) {
        points.push_back(p);
      }
    }
  }
  return points;
}

void vtkRUVOVolumeSlicer::PlaneCoordinates(const double p[3], double uv[2]) const
{
  // Solves p - O = u X + v Y in the least-squares sense, which is exact for
  // points of the plane and holds for axes that are not perpendicular.
  const double x[3] = { GlobalPlaneAxisX[0], GlobalPlaneAxisX[1], GlobalPlaneAxisX[2] };
  const double y[3] = { GlobalPlaneAxisY[0], GlobalPlaneAxisY[1], GlobalPlaneAxisY[2] };
  const double r[3] = { p[0] - GlobalPlaneOrigin[0],
                        p[1] - GlobalPlaneOrigin[1],
                        p[2] - GlobalPlaneOrigin[2] };
  const double xx = Dot(x, x);
  const double xy = Dot(x, y);
  const double yy = Dot(y, y);
  const double rx = Dot(r, x);
  const double ry = Dot(r, y);
  const double det = xx * yy - xy * xy;
  // Parallel or zero axes span no plane, and the point then maps to (0, 0) instead of being
  // divided by almost zero.
  if (std::fabs(det) < 1e-20) {
    uv[0] = uv[1] = 0.0;
    return;
  }
  // Cramer's rule on the 2 x 2 normal equations. For perpendicular unit axes det is 1 and xy is 0,
  // so u and v are simply the dot products with the axes.
  uv[0] = (rx * yy - ry * xy) / det;
  uv[1] = (ry * xx - rx * xy) / det;
}

void vtkRUVOVolumeSlicer::ComputeImageGeometry(const int size[2], double spacing[3])
{
  const std::vector<Point3> points = CutPoints();
  // Set before the AutoSpacing test because ExecuteImage relies on it with a given spacing too.
  EmptySlice = points.size() < 3;
  if (AutoSpacing == 0) {
    return;
  }
  if (EmptySlice || size[0] < 1 || size[1] < 1) {
    spacing[0] = spacing[1] = spacing[2] = 1.0;
    return;
  }
  double umin = 1e300, umax = -1e300, vmin = 1e300, vmax = -1e300;
  for (const Point3& p : points) {
    double uv[2];
    PlaneCoordinates(p.data(), uv);
    umin = std::min(umin, uv[0]);
    umax = std::max(umax, uv[0]);
    vmin = std::min(vmin, uv[1]);
    vmax = std::max(vmax, uv[1]);
  }
  // Pixels are square, so the direction needing the coarser spacing decides: a 200 x 100 section
  // on 100 x 100 pixels needs 2 and 1, and gets 2 for both. The floor of 1e-8 keeps the spacing
  // positive.
  const double s = std::max({ (umax - umin) / size[0], (vmax - vmin) / size[1], 1e-8 });
  spacing[0] = spacing[1] = s;
  spacing[2] = 1.0;
  for (int i = 0; i < 3; ++i) {
    // Moves the first pixel to the section's lowest u and v. PlaneOrigin keeps the caller's value,
    // from which ComputePlaneInEffect restores this one.
    GlobalPlaneOrigin[i] += umin * GlobalPlaneAxisX[i] + vmin * GlobalPlaneAxisY[i];
  }
}

// ---------------------------------------------------------------------------
// Image output

void vtkRUVOVolumeSlicer::ExecuteImage(vtkDataSet* input, vtkImageData* output, bool geometryOk)
{
  double spacing[3] = { ImageSpacing[0], ImageSpacing[1], ImageSpacing[2] };
  if (geometryOk) {
    ComputeImageGeometry(ImageSize, spacing);
  }
  // The output is always numbered from 0, whatever extent the caller's image started with; only
  // its size is carried over.
  output->SetExtent(0, ImageSize[0] - 1, 0, ImageSize[1] - 1, 0, 0);
  output->SetSpacing(spacing);
  output->SetOrigin(GlobalPlaneOrigin);

  vtkDataArray* scalars = input->GetPointData()->GetScalars();
  NumberOfComponents = scalars != nullptr ? scalars->GetNumberOfComponents() : 1;
  const int type = OutputScalarType >= 0
                     ? OutputScalarType
                     : (scalars != nullptr ? scalars->GetDataType() : VTK_FLOAT);
  output->AllocateScalars(type, NumberOfComponents);
  vtkDataArray* result = output->GetPointData()->GetScalars();
  // The image is already allocated at this point, so consumers receive zeros in the announced size
  // and type even when there is nothing to sample.
  if (!geometryOk || scalars == nullptr) {
    vtkDebugMacro("Invalid input for vtkRUVOVolumeSlicer");
    result->Fill(0.0);
    return;
  }
  // Each factor is widened before multiplying, since 2048 x 2048 x 2048 is 2^33 and would overflow
  // a 32-bit int.
  const vtkIdType voxels =
    vtkIdType(DataDimensions[0]) * vtkIdType(DataDimensions[1]) * vtkIdType(DataDimensions[2]);
  if (voxels < 1 || scalars->GetNumberOfTuples() < voxels) {
    vtkErrorMacro("vtkRUVOVolumeSlicer: the volume has fewer scalars than voxels");
    result->Fill(0.0);
    return;
  }
  // The plane misses the box, so zeros are written without the cost of preparing the volume.
  if (EmptySlice) {
    result->Fill(0.0);
    return;
  }
  PrepareVolume(input, output);
  if (GPUActive && SliceOnGraphicsCard(output) == 0) {
    return;
  }
  // The processor path is complete on its own: it also takes over when a
  // graphics-card slice fails.
  if (!TablesReady) {
    BuildTables(input);
  }
  SliceOnProcessor(scalars, output);
}

// ---------------------------------------------------------------------------
// Polygon output

void vtkRUVOVolumeSlicer::ExecutePolygon(vtkImageData* texture, vtkPolyData* output)
{
  // The cutting plane is made to pass through the texture's first pixel, so the caller's
  // PlaneOrigin plays no part in this mode, and PlaneCoordinates measures u and v from that pixel.
  // The axes remain those set on this filter.
  FirstPixelPosition(texture, GlobalPlaneOrigin);
  const std::vector<Point3> points = CutPoints();
  if (points.size() < 3) {
    return;
  }
  const int* extent = texture->GetExtent();
  const int tx = extent[1] - extent[0] + 1;
  const int ty = extent[3] - extent[2] + 1;
  const double* spacing = texture->GetSpacing();

  vtkNew<vtkPoints> vertices;
  vertices->SetDataTypeToFloat();
  vertices->Allocate(static_cast<vtkIdType>(points.size()));
  vtkNew<vtkDoubleArray> coordinates;
  coordinates->SetName("TextureCoordinates");
  coordinates->SetNumberOfComponents(2);
  coordinates->Allocate(2 * static_cast<vtkIdType>(points.size()));
  for (const Point3& p : points) {
    vertices->InsertNextPoint(p.data());
    // The pixel whose sample lies at p: pixel i holds the value at
    // i x spacing from the first pixel and covers (i .. i + 1) / size.
    double uv[2];
    PlaneCoordinates(p.data(), uv);
    double tc[2] = { 0.0, 0.0 };
    if (tx > 0 && ty > 0 && spacing[0] != 0.0 && spacing[1] != 0.0) {
      // The half pixel addresses pixel centres: with 100 pixels of spacing 2, u = 0 gives 0.5 /
      // 100 = 0.005 and u = 198 gives 99.5 / 100 = 0.995.
      tc[0] = (uv[0] / spacing[0] + 0.5) / tx;
      tc[1] = (uv[1] / spacing[1] + 0.5) / ty;
    }
    coordinates->InsertNextTuple(tc);
  }
  const double n[3] = { GlobalPlaneAxisZ[0], GlobalPlaneAxisZ[1], GlobalPlaneAxisZ[2] };
  const std::vector<vtkIdType> order = OrderAroundCentroid(points, n);
  vtkNew<vtkCellArray> polygons;
  // The ordered indices serve directly as point ids, because the vertices were inserted in the
  // same sequence as points.
  polygons->InsertNextCell(static_cast<vtkIdType>(order.size()), order.data());
  output->SetPoints(vertices);
  output->GetPointData()->SetTCoords(coordinates);
  output->SetPolys(polygons);
}

// ---------------------------------------------------------------------------
// Volume preparation

void vtkRUVOVolumeSlicer::PrepareVolume(vtkDataSet* input, vtkImageData* output)
{
  // The preparation is reused as long as the input is the same object, has not been modified
  // since, and GPUEnabled has not been switched. Moving the plane therefore costs no new texture
  // or tables.
  if (input == LastPreparedInput.GetPointer() && input->GetMTime() < PreparationTime.GetMTime() &&
      GPUEnabled == LastGPUEnabled) {
    return;
  }
  LastGPUEnabled = GPUEnabled;
  // Both flags are cleared before the attempt, so neither an old texture nor old tables count as
  // valid for the new input.
  GPUActive = false;
  TablesReady = false;
  vtkImageData* image = vtkImageData::SafeDownCast(input);
  // Rectilinear grids are always sliced on the processor.
  if (image != nullptr && GPUEnabled != 0) {
    GPUActive = AcquireVolumeTexture(image, output) != 0;
  }
  if (!GPUActive) {
    BuildTables(input);
  }
  LastPreparedInput = input;
  // Stamped even if no texture could be obtained, so a failed attempt is not repeated for every
  // slice of an unchanged input.
  PreparationTime.Modified();
}

void vtkRUVOVolumeSlicer::BuildTables(vtkDataSet* input)
{
  if (vtkImageData* image = vtkImageData::SafeDownCast(input)) {
    BuildImageDataTables(image);
  } else if (vtkRectilinearGrid* grid = vtkRectilinearGrid::SafeDownCast(input)) {
    BuildRectilinearGridTables(grid);
  }
  TablesReady = true;
}

void vtkRUVOVolumeSlicer::BuildImageDataTables(vtkImageData* input)
{
  const double* spacing = input->GetSpacing();
  for (int axis = 0; axis < 3; ++axis) {
    std::vector<double> positions(static_cast<size_t>(DataDimensions[axis]));
    for (int i = 0; i < DataDimensions[axis]; ++i) {
      // Positions are written out per sample so that regular and rectilinear volumes share
      // BuildAxisTables; a negative spacing gives a decreasing list, which that method handles.
      positions[i] = DataOrigin[axis] + i * spacing[axis];
    }
    BuildAxisTables(axis, positions);
  }
}

void vtkRUVOVolumeSlicer::BuildRectilinearGridTables(vtkRectilinearGrid* input)
{
  vtkDataArray* coordinates[3] = { input->GetXCoordinates(),
                                   input->GetYCoordinates(),
                                   input->GetZCoordinates() };
  for (int axis = 0; axis < 3; ++axis) {
    const int n = DataDimensions[axis];
    std::vector<double> c(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      c[i] = coordinates[axis]->GetComponent(i, 0);
    }
    // Repairs a single misplaced coordinate whose successor lies on the
    // regular step again.
    std::vector<double> p(c);
    if (n >= 2) {
      const double step = c[1] - c[0];
      const double tolerance = std::fabs(step) * 0.01 + 0.001;
      for (int j = 1; j < n;) {
        const double previous = p[j - 1];
        // The first interval defines the step. For 0, 1, 2.5, 3, 4 the step is 1 and the tolerance
        // 0.011: 2.5 is off by 0.5 while 3 is two steps after 1, so 2.5 becomes 2. In 0, 1, 3, 7
        // the successor does not fit either, so the uneven spacing is kept.
        if (std::fabs(c[j] - previous - step) > tolerance && j < n - 1 &&
            std::fabs(c[j + 1] - previous - 2.0 * step) < tolerance) {
          p[j] = previous + step;
          p[j + 1] = p[j] + step;
          j += 2;
        } else {
          p[j] = c[j];
          ++j;
        }
      }
    }
    BuildAxisTables(axis, p);
  }
}

void vtkRUVOVolumeSlicer::BuildAxisTables(int axis, const std::vector<double>& positions)
{
  const vtkIdType strides[3] = { 1,
                                 vtkIdType(DataDimensions[0]),
                                 vtkIdType(DataDimensions[0]) * DataDimensions[1] };
  // Offsets count scalar values, not voxels: for 512 x 512 slices with three components, one step
  // in z is 786432 values.
  const vtkIdType stride = strides[axis] * NumberOfComponents;
  std::vector<vtkIdType>& offsets = VoxelOffsets[axis];
  std::vector<float>& weights = VoxelWeights[axis];
  offsets.assign(kTableMax + 1, 0);
  weights.assign(kTableMax + 1, 1.0f);

  const int n = static_cast<int>(positions.size());
  const double first = n > 0 ? positions.front() : 0.0;
  const double last = n > 0 ? positions.back() : 0.0;
  if (n < 2 || first == last) {
    // One sample along this axis: a slab of no thickness. Points within a
    // hair of it count as inside; they all take sample 0.
    double largest = 0.0;
    for (int i = 0; i < 3; ++i) {
      largest = std::max(largest, DataBounds[2 * i + 1] - DataBounds[2 * i]);
    }
    WalkOrigin[axis] = first;
    // The whole table is stretched over a millionth of the largest box side (at least 1), so 200
    // units give a slab of 0.0002. Entries keep offset 0 and weight 1, and an upper step of 0
    // makes both neighbours the same sample.
    SamplingScale[axis] = kTableMax / (1e-6 * std::max(largest, 1.0));
    UpperStep[axis] = 0;
    return;
  }
  // Samples are walked from the lowest position up; along a decreasing axis
  // ascending sample k is sample n - 1 - k.
  const bool reversed = last < first;
  const double length = std::fabs(last - first);
  WalkOrigin[axis] = std::min(first, last);
  SamplingScale[axis] = kTableMax / length;
  UpperStep[axis] = reversed ? -stride : stride;
  int filled = 0;
  for (int k = 1; k < n; ++k) {
    const double position = positions[reversed ? n - 1 - k : k];
    int t = kTableMax;
    // The last sample is pinned to the final entry without rounding, so the table is filled to its
    // end.
    if (k < n - 1) {
      const double scaled = std::nearbyint(kTableMax * (position - WalkOrigin[axis]) / length);
      t = static_cast<int>(std::min(std::max(scaled, 0.0), double(kTableMax)));
    }
    // Samples so close together that they round to the same entry would make the division below
    // one by zero; the next segment starts from the later of them.
    if (t <= filled) {
      continue; // no segment of its own
    }
    // Along a decreasing axis, ascending sample k - 1 is stored at n - k: with n = 5 and k = 1 the
    // lower neighbour is sample 4, and the negative UpperStep leads to sample 3.
    const vtkIdType lower = reversed ? n - k : k - 1;
    const double inverse = 1.0 / (t - filled);
    for (int q = filled; q <= t; ++q) {
      offsets[q] = lower * stride;
      // The weight is the lower sample's share, falling from 1 to 0 across the segment. With five
      // even samples the first segment ends at entry 16000, so entry 4000 gets 0.75. The next
      // segment overwrites the shared entry with weight 1 on the same sample, while the final
      // entry keeps weight 0, so its upper neighbour still lies within the axis.
      weights[q] = static_cast<float>((t - q) * inverse);
    }
    filled = t;
  }
}

// ---------------------------------------------------------------------------
// Graphics-card path

int vtkRUVOVolumeSlicer::AcquireVolumeTexture(vtkImageData* volume, vtkImageData* output)
{
  // Turns the library's 0 for success into 1, which PrepareVolume tests as true.
  // SliceOnGraphicsCard passes its result on unchanged, so there 0 means success.
  return ruvoAcquireVolumeTexture(&TextureHolder, volume, output) == 0 ? 1 : 0;
}

int vtkRUVOVolumeSlicer::SliceOnGraphicsCard(vtkImageData* output)
{
  // Uses the plane in effect, so GlobalPlaneOrigin must already include any shift from automatic
  // spacing; ExecuteImage calls ComputeImageGeometry first for that reason.
  return ruvoGPUSlice(
    &TextureHolder, output, GlobalPlaneAxisX, GlobalPlaneAxisY, GlobalPlaneAxisZ, GlobalPlaneOrigin);
}

void vtkRUVOVolumeSlicer::ReleaseVolumeTexture()
{
  ruvoReleaseTextureHolder(&TextureHolder);
}
