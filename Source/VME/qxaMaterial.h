#ifndef qxaMaterial_h
#define qxaMaterial_h

#include "ruvoAttribute.h"

class vtkImageData;
class vtkLookupTable;
class vtkProperty;

// Display material of the data objects drawn with a surface property, kept
// by a node under "MaterialAttributes". It holds the colours in plain
// numbers, an optional lookup table (type 1) and an optional texture (type
// 2), and keeps its own vtkProperty and vtkLookupTable in step with the
// numbers (UpdateProp) so that visual pipes can use them directly. The
// material owns m_Prop and m_ColorLut; m_TextureImage is not owned.
//
// The members are public: data objects and visual pipes set them directly
// and call UpdateProp afterwards.
class qxaMaterial : public ruvoAttribute
{
public:
  ruvoObjectMacro(qxaMaterial, ruvoAttribute);

  // Values of m_MaterialType.
  enum MaterialTypes
  {
    MATERIAL_PLAIN_COLOR = 0,
    MATERIAL_LOOKUP_TABLE = 1,
    MATERIAL_TEXTURE = 2
  };

  // Pushes the colour fields into m_Prop and the table fields into
  // m_ColorLut (then builds the table).
  virtual void UpdateProp();
  // Reads hue, saturation, number of colours and table range back from
  // m_ColorLut; m_Prop is not touched.
  void UpdateFromTables();
  // The texture of a type-2 material (not registered); the texture id
  // becomes -1, the material type is not changed.
  void SetMaterialTexture(vtkImageData* image);

  // From another qxaMaterial (anything else is ignored): name, numbers,
  // texture pointer and table settings, then UpdateProp. The other's table
  // entries are not copied.
  void DeepCopy(const ruvoAttribute* other) override;
  // Same class and name, same material name and every field exactly equal
  // (table entries and the property not compared).
  virtual bool Equals(const ruvoAttribute* other) const;

  // The attribute's one line ("Name: ...").
  void Print(std::ostream& os, const int indent = 0) const override;

  // 0, or 1 when the base part ("Name") fails; other keys are not checked.
  int InternalStore(ruvoStorageElement* element) override;
  int InternalRestore(ruvoStorageElement* element) override;

  vtkProperty* m_Prop = nullptr;
  vtkLookupTable* m_ColorLut = nullptr;
  ruvoString m_MaterialName;
  double m_Value = 1.0;
  double m_Ambient[3] = { 1.0, 1.0, 1.0 };
  double m_AmbientIntensity = 0.0;
  double m_Diffuse[3] = { 1.0, 1.0, 1.0 }; // set from the preset colour cycle
  double m_DiffuseIntensity = 1.0;
  double m_Specular[3] = { 1.0, 1.0, 1.0 };
  double m_SpecularIntensity = 0.0;
  double m_SpecularPower = 0.0;
  double m_Opacity = 1.0;
  double m_Representation = 2.0; // 0 points, 1 wireframe, 2 surface
  double m_HueRange[2] = { 0.0, 0.6667 };
  double m_SaturationRange[2] = { 0.0, 1.0 };
  double m_TableRange[2] = { 0.0, 1.0 };
  int m_NumValues = 128;
  int m_MaterialType = MATERIAL_PLAIN_COLOR;
  int m_TextureMappingMode = 0;
  vtkImageData* m_TextureImage = nullptr;
  int m_TextureID = -1;

protected:
  qxaMaterial();
  ~qxaMaterial() override;
};

#endif
