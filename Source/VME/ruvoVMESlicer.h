#ifndef ruvoVMESlicer_h
#define ruvoVMESlicer_h

#include "ruvoVME.h"

class qxaMaterial;
class ruvoTransform;
class vtkDataSet;
class vtkImageData;
class vtkPolyData;
class vtkRUVOVolumeSlicer;
class vtkTransformPolyDataFilter;

// A planar cut through a linked volume ("SlicedVME"), shown as a textured
// surface. The cutting plane is the node's own XY plane, placed by its pose
// in the parent's frame. Two volume slicers run on the plane expressed in
// the volume's frame: the texture slicer samples the volume into a 512 x
// 512 image of the volume's scalar type, the polygon slicer cuts the
// volume's bounding box into a polygon with texture coordinates into that
// image. The polygon, brought back into the node's frame, is the output
// surface; the image is its texture, carried by the node's texture material
// ("MaterialAttributes"). Moving the node, a parent or the volume, changing
// the volume or linking another one re-slices at the next update.
//
// Without a link, with a linked node without data or point scalars, or
// with a plane that is not finite, nothing is sliced and the output keeps
// its last contents. A slicer without a parent places the plane by its own
// pose alone.
//
// Ownership: the node holds one reference on its pose and its slice
// transform, owns both slicers, the back-transform filter, the texture
// image and the slice polygon, and hands its output and data pipe to
// ruvoVME. The material is a node attribute; the output only refers to it.
class ruvoVMESlicer : public ruvoVME
{
public:
  ruvoObjectMacro(ruvoVMESlicer, ruvoVME);

  // Owner id of the panel's volume button (13236).
  enum SLICER_WIDGET_ID
  {
    ID_VOLUME_LINK = ID_LAST
  };

  // The slicer's 15x15 XPM picture.
  static const char* const* GetIcon();

  // True for volume nodes (ruvoVMEVolume or derived), the only ones the
  // panel's chooser offers.
  static bool AcceptVolume(ruvoVME* node);

  // The "MaterialAttributes" material, made on first use (or when the
  // attribute is not a material): its colour table is a copy of a linked
  // gray volume's, otherwise the "gray" preset. Never null.
  qxaMaterial* GetMaterial();

  // The pose (the output's transform) and the pose in the linked volume's
  // frame as of the last pre-update; never null.
  ruvoTransform* GetTransform() const { return m_Transform; }
  ruvoTransform* GetSliceTransform() const { return m_SliceTransform; }
  // The two slicers, the slice image and the cut polygon in the volume's
  // frame (all owned by the node).
  vtkRUVOVolumeSlicer* GetPolygonSlicer() const { return m_PolygonSlicer; }
  vtkRUVOVolumeSlicer* GetTextureSlicer() const { return m_TextureSlicer; }
  vtkImageData* GetTextureImage() const { return m_TextureImage; }
  vtkPolyData* GetSlicePolygon() const { return m_SlicePolygon; }
  // The linked volume's name, or "none"; shown by the panel.
  const char* GetVolumeName() const { return m_VolumeName.GetCStr(); }
  int GetTextureResolution() const { return m_TextureRes; }

  // The pose takes a copy of the matrix; Modified.
  void SetMatrix(const ruvoMatrix& matrix) override;
  // No time stamps of its own.
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override;
  bool IsAnimated() override { return false; }
  // The linked node's answer; false without a link.
  bool IsDataAvailable() override;
  // "ruvoPipeSurfaceTextured".
  ruvoString GetVisualPipe() override;

  // The node's time (which follows the linked volume's) and the volume's
  // absolute pose: a volume moved with its parent re-slices too.
  vtkMTimeType GetMTime() override;

  // Only another slicer is copied.
  bool CanCopy(ruvoVME* source) override;
  // The node copy, then the source's volume as a mandatory link, its pose
  // and volume name; the copy slices with its own filters. 1 (logged,
  // nothing changed) for a source that is not a slicer.
  int DeepCopy(ruvoVME* source) override;
  // The node comparison, equal poses and volume names (as the links give
  // them now), and the same node linked (the same object, or the node of
  // the same Id).
  bool Equals(ruvoVME* other) override;

  // The node print, then the pose one level deeper.
  void Print(std::ostream& os, const int indent = 0) const override;

  // The node keys, then the pose as "Transform".
  int InternalStore(ruvoStorageElement* parent) override;
  // 1 when the node keys or "Transform" cannot be read (the pose is left
  // as it was).
  int InternalRestore(ruvoStorageElement* node) override;

  // The node panel, then the "Volume" button with the volume's name.
  ruvoGUI* CreateGui() override;
  // The volume button of the node's own panel asks up the tree for a
  // volume (VME_CHOOSE with AcceptVolume), links the answer and asks the
  // views to refresh (CAMERA_UPDATE); every other event gets the node's
  // base handling.
  void OnEvent(ruvoEventBase* event) override;

protected:
  ruvoVMESlicer();
  ~ruvoVMESlicer() override;

  // The links resolved, the volume name follows them.
  int InternalInitialize() override;
  // Plane, formats, material and filter parameters from the link and the
  // poses; runs both slicers.
  void InternalPreUpdate() override;
  // Brings the slicers up to date and takes the material's range from the
  // fresh slice.
  void InternalUpdate() override;

private:
  // Whether the node is a slicer in the middle of its own update.
  static bool IsSlicing(ruvoVME* node);
  // The linked volume's data, brought up to date, or null.
  vtkDataSet* LinkedData(ruvoVME* volume);
  // The polygon in the node's frame; empty without a polygon.
  void UpdateBackTransform();
  // The material's texture and table range from the volume and the slice.
  void UpdateMaterial(ruvoVME* volume);
  // The data pipe's inputs, the output's texture and material.
  void BindPipeAndOutput();
  void RefreshVolumeName();

  ruvoTransform* m_Transform = nullptr;
  ruvoTransform* m_SliceTransform = nullptr;
  vtkRUVOVolumeSlicer* m_PolygonSlicer = nullptr;
  vtkRUVOVolumeSlicer* m_TextureSlicer = nullptr;
  vtkTransformPolyDataFilter* m_BackTransformFilter = nullptr;
  vtkImageData* m_TextureImage = nullptr;
  vtkPolyData* m_SlicePolygon = nullptr;
  ruvoString m_VolumeName;
  // Re-entry guards of GetMTime, IsDataAvailable and the update.
  bool m_InGetMTime = false;
  bool m_InDataAvailable = false;
  bool m_Slicing = false;
  int m_TextureRes = 512;
  double m_XspacingTexture = 0.3;
  double m_YspacingTexture = 0.3;
};

#endif
