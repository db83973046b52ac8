#ifndef ruvoVMESurfaceEditor_h
#define ruvoVMESurfaceEditor_h

#include "ruvoVMESurface.h"

class vtkDataObject;

// Hidden surface for editing: from construction on it carries the tag
// VISIBLE_IN_THE_TREE = 0 and is skipped by tree walks that honour
// VisibleToTraverse. It takes what the surface takes and is drawn by the
// pipe named in VisualPipeName.
class ruvoVMESurfaceEditor : public ruvoVMESurface
{
public:
  ruvoObjectMacro(ruvoVMESurfaceEditor, ruvoVMESurface);

  // The surface-editor output, made on first request.
  ruvoVMEOutput* GetOutput() override;
  // The current VisualPipeName.
  ruvoString GetVisualPipe() override;

  // Poly data goes to the surface's poly-data store; anything else is
  // refused (1, no message).
  int SetData(vtkDataObject* data, double t, int mode = 0) override;
  using ruvoVMESurface::SetData;

protected:
  ruvoVMESurfaceEditor();
  ~ruvoVMESurfaceEditor() override = default;

  ruvoString m_VisualPipeName;
};

#endif
