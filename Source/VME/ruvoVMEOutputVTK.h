#ifndef ruvoVMEOutputVTK_h
#define ruvoVMEOutputVTK_h

#include "ruvoVMEOutput.h"

// Output of data objects whose data is a VTK data set: the plain form used
// by generic data objects, and the base of the typed outputs (meshes,
// volumes, surfaces, point sets, images, polylines and the editors).
class ruvoVMEOutputVTK : public ruvoVMEOutput
{
public:
  ruvoObjectMacro(ruvoVMEOutputVTK, ruvoVMEOutput);

  // The data set of the node's data pipe; null without a node or pipe.
  vtkDataSet* GetVTKData() override;

protected:
  ruvoVMEOutputVTK() = default;
  ~ruvoVMEOutputVTK() override = default;

  // Whether the node has data: a node with a data pipe giving a data set.
  bool NodeHasData();
  // " xmin: a   xmax: b" style texts of the node's local bounds.
  void FormatBounds(ruvoString& x, ruvoString& y, ruvoString& z);
};

#endif
