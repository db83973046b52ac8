#ifndef ruvoDataPipeInterpolatorScalarMatrix_h
#define ruvoDataPipeInterpolatorScalarMatrix_h

#include "ruvoDataPipeInterpolator.h"

#include <vnl/vnl_matrix.h>

// Data pipe of the scalar-matrix data object: keeps its own copy of the
// matrix of the item selected for the pipe's time. An empty item matrix
// leaves the previous copy in place.
class ruvoDataPipeInterpolatorScalarMatrix : public ruvoDataPipeInterpolator
{
public:
  ruvoObjectMacro(ruvoDataPipeInterpolatorScalarMatrix, ruvoDataPipeInterpolator);

  // Only scalar-matrix data objects (ruvoVMEScalarMatrix and derived).
  bool Accept(ruvoVME* vme) override;

  // Sends the pre-update event to the pipe itself, then the matrix (owned
  // by the pipe).
  virtual vnl_matrix<double>& GetScalarData();

protected:
  ruvoDataPipeInterpolatorScalarMatrix() = default;
  ~ruvoDataPipeInterpolatorScalarMatrix() override = default;

  // Copies the current item's matrix when it changed.
  void PreExecute() override;
  void Execute() override {}

  vnl_matrix<double> m_ScalarData;
};

#endif
