#ifndef ruvoVMEPolylineEditor_h
#define ruvoVMEPolylineEditor_h

#include "ruvoVMEGeneric.h"

class vtkDataObject;

// Hidden data object for editing a polyline graph: from construction on it
// carries the tag VISIBLE_IN_THE_TREE = 0 and is skipped by tree walks
// that honour VisibleToTraverse. It stores any data the generic store
// takes and is drawn by the pipe named in VisualPipeName.
class ruvoVMEPolylineEditor : public ruvoVMEGeneric
{
public:
  ruvoObjectMacro(ruvoVMEPolylineEditor, ruvoVMEGeneric);

  // The polyline-editor output, made on first request.
  ruvoVMEOutput* GetOutput() override;
  // The current VisualPipeName.
  ruvoString GetVisualPipe() override;

  // Poly data is brought up to date first; no test of its own.
  int SetData(vtkDataObject* data, double t, int mode = 0) override;

protected:
  ruvoVMEPolylineEditor();
  ~ruvoVMEPolylineEditor() override = default;

  ruvoString m_VisualPipeName;
};

#endif
