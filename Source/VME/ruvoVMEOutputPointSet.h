#ifndef ruvoVMEOutputPointSet_h
#define ruvoVMEOutputPointSet_h

#include "ruvoVMEOutputVTK.h"

class qxaMaterial;
class vtkPolyData;

// Output of point sets: the data as vtkPolyData (unexamined), the node's
// display material (not owned) and the number of vertex cells that Update
// keeps.
class ruvoVMEOutputPointSet : public ruvoVMEOutputVTK
{
public:
  ruvoObjectMacro(ruvoVMEOutputPointSet, ruvoVMEOutputVTK);

  // The data set handed out as poly data.
  virtual vtkPolyData* GetPointSetData();

  // The node's display material (not owned).
  void SetMaterial(qxaMaterial* material) { m_Material = material; }
  qxaMaterial* GetMaterial() const { return m_Material; }

  // The node's update, then the number of vertex cells ("0" without data).
  void Update() override;
  ruvoGUI* CreateGui() override;

  const ruvoString& GetNumberOfPoints() const { return m_NumPoints; }

protected:
  ruvoVMEOutputPointSet();
  ~ruvoVMEOutputPointSet() override = default;

  ruvoString m_NumPoints;
  qxaMaterial* m_Material = nullptr;
};

#endif
