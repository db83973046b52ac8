#ifndef ruvoDataPipeInterpolatorVTK_h
#define ruvoDataPipeInterpolatorVTK_h

#include "ruvoDataPipeInterpolator.h"

class vtkRUVODataPipe;

// Data pipe of every ruvoVMEGeneric: the VTK data set of the item selected
// for the pipe's time becomes input 0 of the pipe's vtkRUVODataPipe, whose
// output (a data set of the item's class sharing the item's data) is the
// node's data. The pipe owns its VTK source.
class ruvoDataPipeInterpolatorVTK : public ruvoDataPipeInterpolator
{
public:
  ruvoObjectMacro(ruvoDataPipeInterpolatorVTK, ruvoDataPipeInterpolator);

  // Only ruvoVMEGeneric nodes (and derived).
  bool Accept(ruvoVME* vme) override;
  // Runs the information pass (pre-update) and brings the output up to
  // date; null while no item data has been handed on.
  vtkDataSet* GetVTKData() override;
  // Brings the VTK source up to date.
  void Update() override;

  // The VTK source (owned by the pipe).
  vtkRUVODataPipe* GetVTKDataPipe() const { return m_VTKDataPipe; }

protected:
  ruvoDataPipeInterpolatorVTK();
  ~ruvoDataPipeInterpolatorVTK() override;

  // Hands the current item's data on when the item, its data or anything
  // the pipe depends on changed.
  void PreExecute() override;
  void Execute() override {}

  vtkRUVODataPipe* m_VTKDataPipe = nullptr;
};

#endif
