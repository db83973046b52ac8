#ifndef ruvoVMEOutputSurfaceEditor_h
#define ruvoVMEOutputSurfaceEditor_h

#include "ruvoVMEOutputSurface.h"

// Output of the hidden surface-editing node: a surface output whose update
// and panel add nothing to the base output's.
class ruvoVMEOutputSurfaceEditor : public ruvoVMEOutputSurface
{
public:
  ruvoObjectMacro(ruvoVMEOutputSurfaceEditor, ruvoVMEOutputSurface);

  // The node's update and the panel refresh only.
  void Update() override;
  // The base output's panel.
  ruvoGUI* CreateGui() override;

protected:
  ruvoVMEOutputSurfaceEditor() = default;
  ~ruvoVMEOutputSurfaceEditor() override = default;
};

#endif
