/*
 * Sends VTK's messages to the log: Install registers the window once, and VTK then passes its text
 * to DisplayText.
 */
#include "vtkRUVOLogOutputWindow.h"

#include "ruvoLog.h"

#include <vtkObjectFactory.h>

#include <string>

vtkStandardNewMacro(vtkRUVOLogOutputWindow);

void vtkRUVOLogOutputWindow::Install()
{
  // A static local's initializer runs once, even with concurrent callers.
  static const bool installed = [] {
    vtkRUVOLogOutputWindow* window = vtkRUVOLogOutputWindow::New();
    vtkOutputWindow::SetInstance(window);
    // VTK holds its own reference, so this releases only the local one.
    window->Delete();
    return true;
  }();
  (void)installed;
}

void vtkRUVOLogOutputWindow::DisplayText(const char* text)
{
  if (text == nullptr) {
    return;
  }
  // The log adds its own line end.
  std::string entry(text);
  while (!entry.empty() && (entry.back() == '\n' || entry.back() == '\r')) {
    entry.pop_back();
  }
  // Passing the text as an argument keeps percent signs in it from being read as formats.
  ruvoLogMessage("%s", entry.c_str());
}
