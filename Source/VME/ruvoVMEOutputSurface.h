#ifndef ruvoVMEOutputSurface_h
#define ruvoVMEOutputSurface_h

#include "ruvoVMEOutputVTK.h"

class qxaMaterial;
class vtkImageData;
class vtkPolyData;

// Output of surfaces: the data as vtkPolyData (unexamined), an optional
// texture image (one reference held), the node's display material (not
// owned) and the triangle count that Update keeps.
class ruvoVMEOutputSurface : public ruvoVMEOutputVTK
{
public:
  ruvoObjectMacro(ruvoVMEOutputSurface, ruvoVMEOutputVTK);

  // The data set handed out as poly data.
  virtual vtkPolyData* GetSurfaceData();
  // The texture; brings the node's data information up to date first.
  virtual vtkImageData* GetTexture();
  // Holds the new texture and releases the previous one.
  void SetTexture(vtkImageData* texture);

  // The node's display material (not owned).
  void SetMaterial(qxaMaterial* material) { m_Material = material; }
  qxaMaterial* GetMaterial() const { return m_Material; }

  // The node's update, then the number of polygons ("0" without data).
  void Update() override;
  ruvoGUI* CreateGui() override;

  const ruvoString& GetNumberOfTriangles() const { return m_NumTriangles; }

protected:
  ruvoVMEOutputSurface();
  ~ruvoVMEOutputSurface() override;

  vtkImageData* m_Texture = nullptr;
  ruvoString m_NumTriangles;
  qxaMaterial* m_Material = nullptr;
};

#endif
