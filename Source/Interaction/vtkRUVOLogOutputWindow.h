#ifndef vtkRUVOLogOutputWindow_h
#define vtkRUVOLogOutputWindow_h

#include <vtkOutputWindow.h>

// VTK's output window routed to the framework log: every text VTK displays
// (errors and warnings of renderers among them) becomes one log entry.
// Install puts one in place for the process, once; the console never does.
class vtkRUVOLogOutputWindow : public vtkOutputWindow
{
public:
  static vtkRUVOLogOutputWindow* New();
  vtkTypeMacro(vtkRUVOLogOutputWindow, vtkOutputWindow);

  // Makes a log output window VTK's instance, the first time only.
  static void Install();

  void DisplayText(const char* text) override;

protected:
  vtkRUVOLogOutputWindow() = default;
  ~vtkRUVOLogOutputWindow() override = default;

private:
  vtkRUVOLogOutputWindow(const vtkRUVOLogOutputWindow&) = delete;
  void operator=(const vtkRUVOLogOutputWindow&) = delete;
};

#endif
