#ifndef ruvoVMEOutputScalarMatrix_h
#define ruvoVMEOutputScalarMatrix_h

#include "ruvoString.h"
#include "ruvoVMEOutput.h"

#include <vnl/vnl_matrix.h>
#include <vtkSmartPointer.h>

class vtkPolyData;

// Output of a scalar-matrix node: the matrix its data pipe holds for the
// node's time, and a polyline whose coordinates are rows or columns of that
// matrix as the node's settings choose. The output owns the representation
// and the size texts of its panel.
class ruvoVMEOutputScalarMatrix : public ruvoVMEOutput
{
public:
  ruvoObjectMacro(ruvoVMEOutputScalarMatrix, ruvoVMEOutput);

  ruvoVMEOutputScalarMatrix();
  ~ruvoVMEOutputScalarMatrix() override;

  // The data pipe's matrix for the node's time (owned by the pipe); an
  // empty matrix when the node has no scalar-matrix pipe.
  virtual vnl_matrix<double>& GetScalarData();
  // The representation, rebuilt.
  vtkDataSet* GetVTKData() override;
  // The size texts and the panel (the node is not updated).
  void Update() override;
  // The base panel, then "Rows:" and "Columns:".
  ruvoGUI* CreateGui() override;

  const ruvoString& GetRowsText() const { return m_NumberOfRows; }
  const ruvoString& GetColumnsText() const { return m_NumberOfColumns; }

  // Rebuilds the polyline from the current matrix; a missing item or an
  // empty matrix leaves it as it was.
  void UpdateVTKRepresentation();

protected:
  void UpdateSizeTexts();

  ruvoString m_NumberOfRows;
  ruvoString m_NumberOfColumns;
  vtkSmartPointer<vtkPolyData> m_Representation;
  vnl_matrix<double> m_Empty;
};

#endif
