#ifndef ruvoDataPipeCustom_h
#define ruvoDataPipeCustom_h

#include "ruvoDataPipe.h"

class vtkAlgorithmOutput;
class vtkRUVODataPipe;

// Data pipe of data objects that compute their data themselves (meters,
// probers, slicers, parametric surfaces, segmentation volumes...). It owns a
// vtkRUVODataPipe whose inputs are data sets that the owner node fills: a
// data request runs the pre-update event (PreExecute, then the node's
// InternalPreUpdate when the pipe changed) and, when the data is executed,
// the update event (the node's InternalUpdate computes into the inputs)
// before the source copies each input to its output. The pipe does not own
// the inputs (VTK reference counting applies).
class ruvoDataPipeCustom : public ruvoDataPipe
{
public:
  ruvoObjectMacro(ruvoDataPipeCustom, ruvoDataPipe);

  // Input 0 of the VTK source, and input n (passed through as output n).
  void SetInput(vtkDataSet* input);
  void SetNthInput(int n, vtkDataSet* input);
  // Input n as the output port of an upstream filter, which the VTK
  // pipeline brings up to date before the copy.
  void SetNthInputConnection(int n, vtkAlgorithmOutput* input);

  // Runs the information pass (pre-update) and brings output 0 up to date;
  // null while the source has no input.
  vtkDataSet* GetVTKData() override;
  // Brings the VTK source up to date.
  void Update() override;
  // The bounds box becomes the bounds of the updated output 0 (unchanged
  // without an output).
  void UpdateBounds() override;

  // The VTK source (owned by the pipe).
  vtkRUVODataPipe* GetVTKDataPipe() const { return m_VTKDataPipe; }

protected:
  ruvoDataPipeCustom();
  ~ruvoDataPipeCustom() override;

  vtkRUVODataPipe* m_VTKDataPipe = nullptr;
};

#endif
