#ifndef ruvoVMEOutputVolume_h
#define ruvoVMEOutputVolume_h

#include "ruvoVMEOutputVTK.h"

class qxaVolumeMaterial;
class vtkImageData;
class vtkRectilinearGrid;
class vtkUnstructuredGrid;

// Output of volumes: the data as image data, rectilinear grid or
// unstructured grid (each null for data of another class), the node's
// volume material (not owned) and the texts that Update keeps (VTK class,
// bounds, dimensions, scalar range).
class ruvoVMEOutputVolume : public ruvoVMEOutputVTK
{
public:
  ruvoObjectMacro(ruvoVMEOutputVolume, ruvoVMEOutputVTK);

  // The data set as each class, or null when it is of another class.
  virtual vtkImageData* GetStructuredData();
  virtual vtkRectilinearGrid* GetRectilinearData();
  virtual vtkUnstructuredGrid* GetUnstructuredData();

  // The stored material; otherwise the node's "VolumeMaterialAttributes"
  // (not stored), or null.
  void SetMaterial(qxaVolumeMaterial* material) { m_Material = material; }
  qxaVolumeMaterial* GetMaterial();

  // The node's update, then the texts (kept as they were without data).
  void Update() override;
  ruvoGUI* CreateGui() override;

  // Texts of the last Update.
  const ruvoString& GetVTKDataTypeAsString() const { return m_VtkDataType; }
  const ruvoString& GetXBoundsText() const { return m_VolumeBounds[0]; }
  const ruvoString& GetYBoundsText() const { return m_VolumeBounds[1]; }
  const ruvoString& GetZBoundsText() const { return m_VolumeBounds[2]; }
  const ruvoString& GetDimensionsText() const { return m_VolumeDims; }
  const ruvoString& GetScalarRangeText() const { return m_ScalarRangeString; }

protected:
  ruvoVMEOutputVolume() = default;
  ~ruvoVMEOutputVolume() override = default;

  ruvoString m_VtkDataType;
  ruvoString m_VolumeBounds[3];
  ruvoString m_VolumeDims;
  ruvoString m_ScalarRangeString;
  qxaVolumeMaterial* m_Material = nullptr;
};

#endif
