#include "vtkRUVOAdaptiveVolumeMapper.h"
#include "vtkRUVOTestRendering.h"
#include "vtkRUVOTransferFunction2D.h"
#include "vtkVolumeProperty2.h"

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkColorTransferFunction.h>
#include <vtkFixedPointVolumeRayCastMapper.h>
#include <vtkImageData.h>
#include <vtkPiecewiseFunction.h>
#include <vtkPlaneSource.h>
#include <vtkPointData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkUnsignedCharArray.h>
#include <vtkVolume.h>
#include <vtkVolumeProperty.h>

#include <gtest/gtest.h>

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

  vtkNew<vtkFixedPointVolumeRayCastMapper> reference;
  reference->SetInputData(ellipsoid);
  reference->SetAutoAdjustSampleDistances(0);
  reference->SetSampleDistance(0.25);
  vtkNew<vtkPiecewiseFunction> opacity;
  opacity->AddPoint(0, 0);
  opacity->AddPoint(99, 0);
  opacity->AddPoint(100, 1);
  opacity->AddPoint(255, 1);
  vtkNew<vtkColorTransferFunction> colour;
  colour->AddRGBPoint(0, 1, 1, 1);
  colour->AddRGBPoint(255, 1, 1, 1);
  vtkNew<vtkVolumeProperty> property;
  property->SetScalarOpacity(opacity);
  property->SetColor(colour);
  property->SetInterpolationTypeToNearest();
  Scene fixed(reference, property);
  fixed.View.Render();

  const std::vector<bool> a = adaptive.Silhouette(), b = fixed.Silhouette();
  int both = 0, either = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    both += a[i] && b[i];
    either += a[i] || b[i];
  }
  ASSERT_GT(either, 2000) << "the ellipsoid should cover a good part of the view";
  EXPECT_GE(double(both) / either, 0.97) << both << " of " << either;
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
