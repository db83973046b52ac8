#ifndef vtkRUVOTestRendering_h
#define vtkRUVOTestRendering_h

// Off-screen render windows for the rendered tests (run under Xvfb with
// Mesa) and pixel probes on what they drew; no reference images.

#include <gtest/gtest.h>

#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkOutputWindow.h>
#include <vtkPNGWriter.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkWindowToImageFilter.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>

// Rendered tests need an X display; without one they are skipped.
#define VTKRUVO_REQUIRE_DISPLAY()                                                                  \
  do {                                                                                             \
    if (!std::getenv("DISPLAY")) {                                                                 \
      GTEST_SKIP() << "no X display (the test command runs the suite under Xvfb)";                 \
    }                                                                                              \
  } while (0)

using vtkRUVOTestColor = std::array<int, 3>;

// Collects what VTK prints through its output window (generic warnings and
// errors of objects nobody observes) while it lives.
class vtkRUVOTestOutputCatcher
{
public:
  vtkRUVOTestOutputCatcher()
    : Previous(vtkOutputWindow::GetInstance())
  {
    vtkOutputWindow::SetInstance(Window);
  }
  ~vtkRUVOTestOutputCatcher() { vtkOutputWindow::SetInstance(Previous); }
  vtkRUVOTestOutputCatcher(const vtkRUVOTestOutputCatcher&) = delete;
  vtkRUVOTestOutputCatcher& operator=(const vtkRUVOTestOutputCatcher&) = delete;

  const std::string& Text() const { return Window->Text; }

private:
  struct Recorder : vtkOutputWindow
  {
    static Recorder* New()
    {
      auto* recorder = new Recorder;
      recorder->InitializeObjectBase();
      return recorder;
    }
    void DisplayText(const char* text) override { Text += text; }
    std::string Text;
  };
  vtkSmartPointer<vtkOutputWindow> Previous;
  vtkNew<Recorder> Window;
};

// An off-screen window of the given size with one full-window renderer;
// what VTK reports meanwhile is kept in Output (tests expect it empty).
struct vtkRUVOTestView
{
  vtkRUVOTestView(int width, int height, double r = 0.5, double g = 0.5, double b = 0.5)
  {
    Window->SetOffScreenRendering(1);
    Window->SetSize(width, height);
    Window->SetMultiSamples(0);
    Renderer->SetBackground(r, g, b);
    Window->AddRenderer(Renderer);
  }

  // Renders and keeps the picture for the probes; VTK must report nothing.
  void Render()
  {
    Window->Render();
    EXPECT_EQ(Output(), "") << "VTK reported while rendering";
    vtkNew<vtkWindowToImageFilter> grab;
    grab->SetInput(Window);
    grab->SetInputBufferTypeToRGB();
    grab->ReadFrontBufferOff();
    grab->ShouldRerenderOff();
    grab->Update();
    Image = vtkSmartPointer<vtkImageData>::New();
    Image->DeepCopy(grab->GetOutput());
    if (const char* dump = std::getenv("VTKRUVO_TEST_DUMP")) {
      vtkNew<vtkPNGWriter> png;
      png->SetFileName(dump);
      png->SetInputData(Image);
      png->Write();
    }
  }

  // Colour of pixel (x, y), origin at the lower left.
  vtkRUVOTestColor Pixel(int x, int y) const
  {
    const auto* p = static_cast<const unsigned char*>(Image->GetScalarPointer(x, y, 0));
    return { p[0], p[1], p[2] };
  }

  // Pixels of the box [x0, x1) x [y0, y1) for which `match` holds.
  int Count(int x0,
            int y0,
            int x1,
            int y1,
            const std::function<bool(const vtkRUVOTestColor&)>& match) const
  {
    int dims[3];
    Image->GetDimensions(dims);
    int count = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, dims[1]); ++y) {
      for (int x = std::max(x0, 0); x < std::min(x1, dims[0]); ++x) {
        count += match(Pixel(x, y)) ? 1 : 0;
      }
    }
    return count;
  }

  // What VTK printed since the view was made.
  const std::string& Output() const { return Catcher.Text(); }

  vtkRUVOTestOutputCatcher Catcher;
  vtkNew<vtkRenderWindow> Window;
  vtkNew<vtkRenderer> Renderer;
  vtkSmartPointer<vtkImageData> Image;
};

// Colour tests with a margin for blending at edges.
inline std::function<bool(const vtkRUVOTestColor&)> vtkRUVOTestNear(vtkRUVOTestColor expected,
                                                                    int margin = 40)
{
  return [expected, margin](const vtkRUVOTestColor& c) {
    return std::abs(c[0] - expected[0]) <= margin && std::abs(c[1] - expected[1]) <= margin &&
           std::abs(c[2] - expected[2]) <= margin;
  };
}

#endif
