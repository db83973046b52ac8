#include "vtkRUVOAdaptiveVolumeMapper.h"
#include "vtkRUVOTestRendering.h"
#include "vtkRUVOTransferFunction2D.h"
#include "vtkVolumeProperty2.h"

#include <vtkCamera.h>
#include <vtkColorTransferFunction.h>
#include <vtkFixedPointVolumeRayCastMapper.h>
#include <vtkImageData.h>
#include <vtkPiecewiseFunction.h>
#include <vtkPointData.h>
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
  explicit Scene(vtkAbstractVolumeMapper* mapper, vtkVolumeProperty* property)
    : View(160, 160, 0, 0, 0)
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
} // namespace
