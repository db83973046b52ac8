#ifndef ruvoViewTestSupport_h
#define ruvoViewTestSupport_h

// Shared helpers of the view tests: the GUI on the X11 backend, event
// pumping and pixel probes of a rendered window.

#include "ruvoTestGUI.h"

#include <gtest/gtest.h>

#include <vtkImageData.h>
#include <vtkRenderWindow.h>
#include <vtkSmartPointer.h>
#include <vtkWindowToImageFilter.h>

#include <array>
#include <cstdlib>
#include <functional>

#include <wx/debug.h>
#include <wx/stopwatch.h>

namespace ruvoViewTesting {
// The GUI on the X11 backend (the OpenGL canvas is GLX); a wx assertion
// fails the running test.
inline bool StartGUI()
{
  setenv("GDK_BACKEND", "x11", 1);
#if defined(__SANITIZE_ADDRESS__)
  setenv("GALLIUM_DRIVER", "softpipe", 0);
  setenv("DRAW_USE_LLVM", "0", 0);
#endif
  if (std::getenv("DISPLAY") == nullptr || !ruvoTestStartGUI()) {
    return false;
  }
  ruvoTestFailOnWxAssertions();
  return true;
}

// Pumps events until `done` or a generous limit; true when done.
inline bool PumpUntil(const std::function<bool()>& done, long limitMs = 10000)
{
  wxStopWatch watch;
  while (!done()) {
    if (watch.Time() > limitMs) {
      return false;
    }
    ruvoTestYield();
    wxMilliSleep(2);
  }
  return true;
}

// The back buffer of a rendered window, probed by pixel (x right, y up).
class Capture
{
public:
  explicit Capture(vtkRenderWindow* window)
  {
    auto filter = vtkSmartPointer<vtkWindowToImageFilter>::New();
    filter->SetInput(window);
    filter->ReadFrontBufferOff();
    filter->Update();
    Image = filter->GetOutput();
    Image->GetDimensions(Dims);
  }
  std::array<int, 3> At(int x, int y) const
  {
    const unsigned char* p = static_cast<unsigned char*>(Image->GetScalarPointer(x, y, 0));
    return { p[0], p[1], p[2] };
  }
  // Pixels in [x0, x1) x [y0, y1) for which `test` holds.
  int Count(int x0,
            int y0,
            int x1,
            int y1,
            const std::function<bool(std::array<int, 3>)>& test) const
  {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        n += test(At(x, y)) ? 1 : 0;
      }
    }
    return n;
  }
  int Width() const { return Dims[0]; }
  int Height() const { return Dims[1]; }

private:
  vtkSmartPointer<vtkImageData> Image;
  int Dims[3] = { 0, 0, 0 };
};

// Colour predicates: one channel clearly above the others.
inline bool IsRed(std::array<int, 3> c)
{
  return c[0] > 150 && c[1] < 100 && c[2] < 100;
}
inline bool IsGreen(std::array<int, 3> c)
{
  return c[1] > 150 && c[0] < 100 && c[2] < 100;
}
inline bool IsBlue(std::array<int, 3> c)
{
  return c[2] > 150 && c[0] < 100 && c[1] < 100;
}
inline bool IsGrey(std::array<int, 3> c, int level, int tolerance = 3)
{
  return std::abs(c[0] - level) <= tolerance && std::abs(c[1] - level) <= tolerance &&
         std::abs(c[2] - level) <= tolerance;
}
} // namespace ruvoViewTesting

#endif
