#ifndef ruvoVMEOutputMesh_h
#define ruvoVMEOutputMesh_h

#include "ruvoVMEOutputVTK.h"

class qxaMaterial;
class vtkUnstructuredGrid;

// Output of finite-element meshes: the data as a vtkUnstructuredGrid (null
// for data of another class), the node's display material (not owned) and
// the cell and point counts that Update keeps.
class ruvoVMEOutputMesh : public ruvoVMEOutputVTK
{
public:
  ruvoObjectMacro(ruvoVMEOutputMesh, ruvoVMEOutputVTK);

  // The data set when it is a vtkUnstructuredGrid, else null.
  virtual vtkUnstructuredGrid* GetUnstructuredGridData();

  // The node's display material (not owned).
  void SetMaterial(qxaMaterial* material) { m_Material = material; }
  qxaMaterial* GetMaterial() const { return m_Material; }

  // The node's update, then the counts ("0" without a grid).
  void Update() override;
  ruvoGUI* CreateGui() override;

  // Counts of the last Update.
  const ruvoString& GetNumberOfCells() const { return m_NumCells; }
  const ruvoString& GetNumberOfPoints() const { return m_NumPoints; }

protected:
  ruvoVMEOutputMesh();
  ~ruvoVMEOutputMesh() override = default;

  ruvoString m_NumCells;
  ruvoString m_NumPoints;
  qxaMaterial* m_Material = nullptr;
};

#endif
