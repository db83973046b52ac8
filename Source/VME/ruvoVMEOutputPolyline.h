#ifndef ruvoVMEOutputPolyline_h
#define ruvoVMEOutputPolyline_h

#include "ruvoVMEOutputVTK.h"

class qxaMaterial;
class vtkPolyData;

// Output of polylines (and base of the meter outputs): the data as
// vtkPolyData (unexamined), the node's display material (not owned) and the
// VTK class, length and point count that Update keeps.
class ruvoVMEOutputPolyline : public ruvoVMEOutputVTK
{
public:
  ruvoObjectMacro(ruvoVMEOutputPolyline, ruvoVMEOutputVTK);

  // The data set handed out as poly data.
  virtual vtkPolyData* GetPolylineData();

  // The node's display material (not owned).
  void SetMaterial(qxaMaterial* material) { m_Material = material; }
  qxaMaterial* GetMaterial() const { return m_Material; }

  // The node's update, then the texts (kept as they were without data).
  void Update() override;
  ruvoGUI* CreateGui() override;

  const ruvoString& GetVTKDataTypeAsString() const { return m_VtkDataType; }
  const ruvoString& GetLengthText() const { return m_Length; }
  const ruvoString& GetNumberOfPoints() const { return m_NumPoints; }

protected:
  ruvoVMEOutputPolyline();
  ~ruvoVMEOutputPolyline() override = default;

  // The summed distance between consecutive points of the data set.
  double CalculateLength(vtkDataSet* data) const;

  qxaMaterial* m_Material = nullptr;
  ruvoString m_VtkDataType;
  ruvoString m_Length;
  ruvoString m_NumPoints;
};

#endif
