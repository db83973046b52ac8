#ifndef ruvoVMEOutputImage_h
#define ruvoVMEOutputImage_h

#include "ruvoVMEOutputVTK.h"

class qxaMaterial;
class vtkImageData;

// Output of images: the data as vtkImageData (unexamined), the node's
// display material (not owned) and the bounds and size texts that Update
// keeps.
class ruvoVMEOutputImage : public ruvoVMEOutputVTK
{
public:
  ruvoObjectMacro(ruvoVMEOutputImage, ruvoVMEOutputVTK);

  // The data set handed out as image data.
  virtual vtkImageData* GetImageData();

  // The node's display material (not owned).
  void SetMaterial(qxaMaterial* material) { m_Material = material; }
  qxaMaterial* GetMaterial() const { return m_Material; }

  // The node's update, then the texts (kept as they were without data).
  void Update() override;
  ruvoGUI* CreateGui() override;

  const ruvoString& GetXBoundsText() const { return m_ImageBounds[0]; }
  const ruvoString& GetYBoundsText() const { return m_ImageBounds[1]; }
  const ruvoString& GetZBoundsText() const { return m_ImageBounds[2]; }
  const ruvoString& GetSizeText() const { return m_ImageSize; }

protected:
  ruvoVMEOutputImage() = default;
  ~ruvoVMEOutputImage() override = default;

  qxaMaterial* m_Material = nullptr;
  ruvoString m_ImageBounds[3];
  ruvoString m_ImageSize;
};

#endif
