#include "vtkRUVOAdaptiveVolumeMapper.h"
#include "vtkRUVOTestRendering.h"
#include "vtkRUVOTransferFunction2D.h"
#include "vtkVolumeProperty2.h"

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkColorTransferFunction.h>
#include <vtkFixedPointVolumeRayCastMapper.h>
#include <vtkImageData.h>
#include <vtkMath.h>
#include <vtkMatrix4x4.h>
#include <vtkPiecewiseFunction.h>
#include <vtkPlaneSource.h>
#include <vtkPointData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkUnsignedCharArray.h>
#include <vtkVolume.h>
#include <vtkVolumeProperty.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
// A 64^3 volume: 200 inside the ellipsoid of semi-axes 28, 20, 14 around
// the centre, 0 outside.
vtkSmartPointer<vtkImageData> MakeEllipsoid()
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(64, 64, 64);
  image->AllocateScalars(VTK_UNSIGNED_CHAR, 1);
  auto* v = static_cast<unsigned char*>(image->GetScalarPointer());
  for (int z = 0; z < 64; ++z) {
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const double a = (x - 31.5) / 28, b = (y - 31.5) / 20, c = (z - 31.5) / 14;
        *v++ = a * a + b * b + c * c <= 1 ? 200 : 0;
      }
    }
  }
  return image;
}

// Opaque white from value 100 up, at every gradient magnitude.
vtkSmartPointer<vtkVolumeProperty2> MakeStepProperty()
{
  TransferFunction2DWidget w;
  w.Interpolation = 0;
  w.ValueMin = 100;
  w.ValueMax = 255;
  w.ValuePeak = 200;
  w.GradientMin = 0;
  w.GradientMax = 1e6;
  w.GradientPeak = 0;
  w.Opacity = 1;
  w.Diffuse = 0;
  vtkNew<vtkRUVOTransferFunction2D> function;
  function->AddWidget(w);
  auto property = vtkSmartPointer<vtkVolumeProperty2>::New();
  property->SetRUVOTransferFunction2D(function);
  return property;
}

struct Scene
{
  Scene(vtkAbstractVolumeMapper* mapper,
        vtkVolumeProperty* property,
        double r = 0,
        double g = 0,
        double b = 0)
    : View(160, 160, r, g, b)
  {
    Volume->SetMapper(mapper);
    Volume->SetProperty(property);
    Volume->RotateX(20);
    Volume->RotateY(30);
    View.Renderer->AddVolume(Volume);
    View.Renderer->ResetCamera();
    View.Renderer->GetActiveCamera()->Zoom(2.2);
  }
  std::vector<bool> Silhouette() const
  {
    std::vector<bool> covered;
    for (int y = 0; y < 160; ++y) {
      for (int x = 0; x < 160; ++x) {
        const vtkRUVOTestColor c = View.Pixel(x, y);
        covered.push_back(c[0] + c[1] + c[2] > 96);
      }
    }
    return covered;
  }
  std::vector<unsigned char> Bytes() const
  {
    auto* p = static_cast<const unsigned char*>(View.Image->GetScalarPointer());
    return std::vector<unsigned char>(p, p + 3 * 160 * 160);
  }
  vtkRUVOTestView View;
  vtkNew<vtkVolume> Volume;
};

// The reference mapper, drawing the same ellipsoid in opaque white.
vtkSmartPointer<vtkVolumeProperty> MakeReferenceProperty()
{
  vtkNew<vtkPiecewiseFunction> opacity;
  opacity->AddPoint(0, 0);
  opacity->AddPoint(99, 0);
  opacity->AddPoint(100, 1);
  opacity->AddPoint(255, 1);
  vtkNew<vtkColorTransferFunction> colour;
  colour->AddRGBPoint(0, 1, 1, 1);
  colour->AddRGBPoint(255, 1, 1, 1);
  auto property = vtkSmartPointer<vtkVolumeProperty>::New();
  property->SetScalarOpacity(opacity);
  property->SetColor(colour);
  property->SetInterpolationTypeToNearest();
  return property;
}

vtkSmartPointer<vtkFixedPointVolumeRayCastMapper> MakeReferenceMapper(vtkImageData* image)
{
  auto mapper = vtkSmartPointer<vtkFixedPointVolumeRayCastMapper>::New();
  mapper->SetInputData(image);
  mapper->SetAutoAdjustSampleDistances(0);
  mapper->SetSampleDistance(0.25);
  return mapper;
}

// Shares of pixels covered in both silhouettes, of those covered in either.
double Agreement(const std::vector<bool>& a, const std::vector<bool>& b, int* either = nullptr)
{
  int both = 0, any = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    both += a[i] && b[i];
    any += a[i] || b[i];
  }
  if (either) {
    *either = any;
  }
  return any > 0 ? double(both) / any : 1.0;
}

// Zooms in by `zoom` and moves the camera sideways so that the volume's
// centre lands (dx, dy) pixels from the middle of the 160 x 160 view.
void ZoomAndPan(vtkRenderer* renderer, double zoom, double dx, double dy)
{
  vtkCamera* camera = renderer->GetActiveCamera();
  camera->Zoom(zoom);
  const double perPixel = 2 * camera->GetDistance() *
                          std::tan(vtkMath::RadiansFromDegrees(camera->GetViewAngle()) / 2) / 160;
  double right[3], up[3], position[3], focus[3];
  camera->GetViewUp(up);
  vtkMath::Cross(camera->GetDirectionOfProjection(), up, right);
  vtkMath::Normalize(right);
  camera->OrthogonalizeViewUp();
  camera->GetViewUp(up);
  camera->GetPosition(position);
  camera->GetFocalPoint(focus);
  for (int a = 0; a < 3; ++a) {
    const double shift = -(dx * right[a] + dy * up[a]) * perPixel;
    position[a] += shift;
    focus[a] += shift;
  }
  camera->SetPosition(position);
  camera->SetFocalPoint(focus);
  renderer->ResetCameraClippingRange();
}
TEST(AdaptiveVolumeMapperRendering, EllipsoidSilhouetteAgreesWithTheFixedPointMapper)
{
  VTKRUVO_REQUIRE_DISPLAY();
  auto ellipsoid = MakeEllipsoid();

  vtkNew<vtkRUVOAdaptiveVolumeMapper> ours;
  ours->SetInput(ellipsoid);
  ours->EnableAutoLODOff();
  Scene adaptive(ours, MakeStepProperty());
  testing::internal::CaptureStdout();
  adaptive.View.Render();
  testing::internal::GetCapturedStdout();

  auto reference = MakeReferenceMapper(ellipsoid);
  Scene fixed(reference, MakeReferenceProperty());
  fixed.View.Render();

  int either = 0;
  const double agreement = Agreement(adaptive.Silhouette(), fixed.Silhouette(), &either);
  ASSERT_GT(either, 2000) << "the ellipsoid should cover a good part of the view";
  EXPECT_GE(agreement, 0.97);
}

// Zoomed in and panned until the volume reaches past each edge of the view:
// the part in view is drawn as the reference mapper draws it, across that
// edge, and the far side stays background.
TEST(AdaptiveVolumeMapperRendering, VolumeReachingPastAnEdgeOfTheView)
{
  VTKRUVO_REQUIRE_DISPLAY();
  auto ellipsoid = MakeEllipsoid();
  struct Case
  {
    const char* Edge;
    double Dx, Dy;
    // The pixel lines along the crossed edge and along the opposite one.
    int Crossed[4], Opposite[4];
  };
  const Case cases[] = {
    { "left", -65, 0, { 0, 0, 1, 160 }, { 159, 0, 160, 160 } },
    { "right", 65, 0, { 159, 0, 160, 160 }, { 0, 0, 1, 160 } },
    { "bottom", 0, -65, { 0, 0, 160, 1 }, { 0, 159, 160, 160 } },
    { "top", 0, 65, { 0, 159, 160, 160 }, { 0, 0, 160, 1 } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Edge);
    vtkNew<vtkRUVOAdaptiveVolumeMapper> ours;
    ours->SetInput(ellipsoid);
    ours->EnableAutoLODOff();
    Scene adaptive(ours, MakeStepProperty());
    ZoomAndPan(adaptive.View.Renderer, 1.5, c.Dx, c.Dy);
    testing::internal::CaptureStdout();
    adaptive.View.Render();
    testing::internal::GetCapturedStdout();

    auto reference = MakeReferenceMapper(ellipsoid);
    Scene fixed(reference, MakeReferenceProperty());
    ZoomAndPan(fixed.View.Renderer, 1.5, c.Dx, c.Dy);
    fixed.View.Render();

    const vtkRUVOTestView& view = adaptive.View;
    const auto white = vtkRUVOTestNear({ 255, 255, 255 });
    const int* e = c.Crossed;
    EXPECT_GT(view.Count(e[0], e[1], e[2], e[3], white), 40) << "the volume crosses the edge";
    const int* o = c.Opposite;
    EXPECT_EQ(view.Count(o[0], o[1], o[2], o[3], vtkRUVOTestNear({ 0, 0, 0 }, 0)), 160);
    EXPECT_EQ(view.Pixel(80 + int(c.Dx), 80 + int(c.Dy)), (vtkRUVOTestColor{ 255, 255, 255 }))
      << "the volume's centre";
    EXPECT_GE(Agreement(adaptive.Silhouette(), fixed.Silhouette()), 0.97);
  }
}

// A camera inside the volume's box: inside the opaque ellipsoid everything
// is covered; outside it, in a corner of the box, the ellipsoid ahead shows
// in the middle and the background around it.
TEST(AdaptiveVolumeMapperRendering, CameraInsideTheVolume)
{
  VTKRUVO_REQUIRE_DISPLAY();
  vtkNew<vtkRUVOAdaptiveVolumeMapper> mapper;
  mapper->SetInput(MakeEllipsoid());
  mapper->EnableAutoLODOff();
  auto property = MakeStepProperty();
  vtkRUVOTransferFunction2D* function = property->GetRUVOTransferFunction2D();
  function->SetWidgetColor(0, 1, 0, 0);
  // The inside, where the gradient vanishes, opaque too: a widget weighs
  // nothing at the ends of its gradient range.
  ASSERT_TRUE(function->SetWidgetGradientRange(0, -1, 1e6, 0));
  Scene scene(mapper, property, 0.2, 0.4, 0.6);
  const vtkRUVOTestColor red = { 255, 0, 0 }, background = { 51, 102, 153 };
  // Positions in the volume's samples, moved with it into the world.
  auto world = [&](double x, double y, double z, double out[3]) {
    const double in[4] = { x, y, z, 1 };
    double p[4];
    scene.Volume->GetMatrix()->MultiplyPoint(in, p);
    std::copy(p, p + 3, out);
  };
  double centre[3], corner[3], beside[3];
  world(31.5, 31.5, 31.5, centre);
  world(3, 3, 3, corner);
  world(31.5, 31.5, 60, beside);
  vtkCamera* camera = scene.View.Renderer->GetActiveCamera();
  camera->SetViewAngle(90);

  // At the centre, looking out of the ellipsoid.
  camera->SetPosition(centre);
  camera->SetFocalPoint(beside);
  scene.View.Renderer->ResetCameraClippingRange();
  testing::internal::CaptureStdout();
  scene.View.Render();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(scene.View.Count(0, 0, 160, 160, vtkRUVOTestNear(red, 0)), 160 * 160);

  // In a corner of the box, looking at the centre.
  camera->SetPosition(corner);
  camera->SetFocalPoint(centre);
  scene.View.Renderer->ResetCameraClippingRange();
  testing::internal::CaptureStdout();
  scene.View.Render();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(scene.View.Pixel(80, 80), red);
  for (const int at : { 0, 159 }) {
    EXPECT_EQ(scene.View.Pixel(at, at), background) << at;
    EXPECT_EQ(scene.View.Pixel(at, 159 - at), background) << at;
  }
  const int covered = scene.View.Count(0, 0, 160, 160, vtkRUVOTestNear(red));
  EXPECT_GT(covered, 1000);
  EXPECT_LT(covered, 160 * 160 - 1000);
}

TEST(AdaptiveVolumeMapperRendering, FramesAreDeterministicForAFixedThreadCount)
{
  VTKRUVO_REQUIRE_DISPLAY();
  auto ellipsoid = MakeEllipsoid();
  for (int threads : { 1, 2 }) {
    vtkNew<vtkRUVOAdaptiveVolumeMapper> mapper;
    mapper->SetInput(ellipsoid);
    mapper->EnableAutoLODOff();
    mapper->SetNumberOfThreads(threads);
    auto property = MakeStepProperty();
    property->GetRUVOTransferFunction2D()->SetWidgetDiffuse(0, 0.6);
    Scene scene(mapper, property);

    testing::internal::CaptureStdout();
    scene.View.Render();
    const std::string first = testing::internal::GetCapturedStdout();
    const std::vector<unsigned char> image = scene.Bytes();
    EXPECT_NE(first.find("pixels processed"), std::string::npos) << threads << " threads";

    // The same view again: the image is reused and nothing is printed.
    testing::internal::CaptureStdout();
    scene.View.Render();
    EXPECT_EQ("", testing::internal::GetCapturedStdout()) << threads << " threads";
    EXPECT_EQ(image, scene.Bytes()) << threads << " threads, reused frame";

    // Everything recomputed: the same bytes.
    mapper->ResetRenderSignature();
    testing::internal::CaptureStdout();
    scene.View.Render();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(image, scene.Bytes()) << threads << " threads, recomputed frame";
  }
}

TEST(AdaptiveVolumeMapperRendering, ImageComposesOverTheBackgroundAndBehindGeometry)
{
  VTKRUVO_REQUIRE_DISPLAY();
  vtkNew<vtkRUVOAdaptiveVolumeMapper> mapper;
  mapper->SetInput(MakeEllipsoid());
  mapper->EnableAutoLODOff();
  auto property = MakeStepProperty();
  property->GetRUVOTransferFunction2D()->SetWidgetColor(0, 1, 0, 0);
  Scene scene(mapper, property, 0.2, 0.4, 0.6);
  const vtkRUVOTestColor background = { 51, 102, 153 };

  testing::internal::CaptureStdout();
  scene.View.Render();
  testing::internal::GetCapturedStdout();
  // Opaque red over the background stays red; outside it the background
  // shows unchanged.
  EXPECT_EQ((vtkRUVOTestColor{ 255, 0, 0 }), scene.View.Pixel(80, 80));
  EXPECT_EQ(background, scene.View.Pixel(3, 3));

  // An opaque square between the camera and the volume hides it.
  vtkNew<vtkPlaneSource> square;
  const double* centre = scene.View.Renderer->GetActiveCamera()->GetFocalPoint();
  const double* eye = scene.View.Renderer->GetActiveCamera()->GetPosition();
  double front[3];
  for (int a = 0; a < 3; ++a) {
    front[a] = centre[a] + 0.3 * (eye[a] - centre[a]);
  }
  square->SetCenter(front);
  square->SetNormal(eye[0] - centre[0], eye[1] - centre[1], eye[2] - centre[2]);
  vtkNew<vtkPolyDataMapper> squareMapper;
  squareMapper->SetInputConnection(square->GetOutputPort());
  vtkNew<vtkActor> actor;
  actor->SetMapper(squareMapper);
  actor->GetProperty()->SetColor(0, 1, 0);
  actor->GetProperty()->SetLighting(false);
  actor->SetScale(1000);
  actor->SetOrigin(front);
  scene.View.Renderer->AddActor(actor);
  testing::internal::CaptureStdout();
  scene.View.Render();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ((vtkRUVOTestColor{ 0, 255, 0 }), scene.View.Pixel(80, 80));
}
} // namespace
