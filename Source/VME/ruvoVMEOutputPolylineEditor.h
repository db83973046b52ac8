#ifndef ruvoVMEOutputPolylineEditor_h
#define ruvoVMEOutputPolylineEditor_h

#include "ruvoVMEOutputVTK.h"

class vtkPolyData;

// Output of the hidden polyline-editing node: the data as vtkPolyData
// (unexamined); update and panel add nothing to the base output's.
class ruvoVMEOutputPolylineEditor : public ruvoVMEOutputVTK
{
public:
  ruvoObjectMacro(ruvoVMEOutputPolylineEditor, ruvoVMEOutputVTK);

  // The data set handed out as poly data.
  virtual vtkPolyData* GetPolylineData();

  // The node's update and the panel refresh only.
  void Update() override;
  // The base output's panel.
  ruvoGUI* CreateGui() override;

protected:
  ruvoVMEOutputPolylineEditor() = default;
  ~ruvoVMEOutputPolylineEditor() override = default;
};

#endif
