/*
 * Keeps a surface material as plain numbers and mirrors them into a VTK property and a lookup
 * table. The numbers lead: the constructor, DeepCopy and InternalRestore change the fields and
 * then call UpdateProp, which pushes them into both VTK objects. UpdateFromTables goes the other
 * way and is needed after the table itself was edited, or the next UpdateProp puts the old field
 * values back. The material type decides which extra keys are stored and read, those of the table
 * or those of the texture.
 */
#include "qxaMaterial.h"

#include "qxaLutStorage.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoLutPresets.h"
#include "ruvoStorageElement.h"
#include "ruvoUtilities.h"

#include <vtkImageData.h>
#include <vtkLookupTable.h>
#include <vtkProperty.h>

#include <string>

namespace {

const char* const SourceFile = "Source\\VME\\qxaMaterial";

using qxaLutStorage::RestoreDoubles;
using qxaLutStorage::StoreDoubles;

} // namespace

qxaMaterial::qxaMaterial()
{
  m_Name = "MaterialAttributes";
  m_MaterialName = "new material";

  // Both VTK objects must exist before UpdateProp runs at the end of the constructor, since it
  // uses them without a null check.
  m_ColorLut = vtkLookupTable::New();
  m_Prop = vtkProperty::New();
  ruvoLutPreset(4, m_ColorLut);

  ruvoPresetColour colour = ruvoNextPresetColour();
  // Preset channels run to 255 and VTK colours to 1.0, so a channel of 51 becomes 0.2. The divisor
  // is a double, which keeps the fraction.
  m_Diffuse[0] = colour.Red / 255.0;
  m_Diffuse[1] = colour.Green / 255.0;
  m_Diffuse[2] = colour.Blue / 255.0;

  UpdateProp();
}

qxaMaterial::~qxaMaterial()
{
  // Delete gives up the reference obtained from New; an object that a pipe has registered as well
  // lives on until that reference goes too.
  m_Prop->Delete();
  m_ColorLut->Delete();
}

void qxaMaterial::UpdateProp()
{
  m_Prop->SetAmbientColor(m_Ambient);
  m_Prop->SetAmbient(m_AmbientIntensity);
  m_Prop->SetDiffuseColor(m_Diffuse);
  m_Prop->SetDiffuse(m_DiffuseIntensity);
  m_Prop->SetSpecularColor(m_Specular);
  m_Prop->SetSpecular(m_SpecularIntensity);
  m_Prop->SetSpecularPower(m_SpecularPower);
  m_Prop->SetOpacity(m_Opacity);
  // The field is a double, and the cast drops any fraction: 1.9 becomes 1, wireframe.
  m_Prop->SetRepresentation(static_cast<int>(m_Representation));
  // VTK setters mark the property as changed only when a value differs; this call marks it on
  // every update.
  m_Prop->Modified();

  m_ColorLut->SetHueRange(m_HueRange);
  m_ColorLut->SetSaturationRange(m_SaturationRange);
  // A table that changes size has no entries for its new slots: it is
  // rebuilt from the ranges. A table of the same size keeps its entries.
  const bool resized = m_NumValues > 0 && m_ColorLut->GetNumberOfTableValues() != m_NumValues;
  if (resized) {
    m_ColorLut->SetNumberOfTableValues(m_NumValues);
  }
  // VTK refuses (with an error) a range whose maximum is below its minimum.
  if (m_TableRange[0] <= m_TableRange[1]) {
    m_ColorLut->SetTableRange(m_TableRange);
  }
  // Build leaves a table alone when entries were set by hand since the last build, so after a
  // resize only ForceBuild is certain to fill the new slots. It recomputes every entry, and
  // colours set by hand are lost when the size changes.
  if (resized) {
    m_ColorLut->ForceBuild();
  } else {
    m_ColorLut->Build();
  }
}

void qxaMaterial::UpdateFromTables()
{
  m_ColorLut->GetHueRange(m_HueRange);
  m_ColorLut->GetSaturationRange(m_SaturationRange);
  // Taking over the table's size here also means that the next UpdateProp sees no resize and does
  // not force a rebuild.
  m_NumValues = static_cast<int>(m_ColorLut->GetNumberOfColors());
  m_ColorLut->GetTableRange(m_TableRange);
}

void qxaMaterial::SetMaterialTexture(vtkImageData* image)
{
  // Only the pointer is kept, without a reference, so the image has to outlive its use by this
  // material and by each copy made with DeepCopy.
  m_TextureImage = image;
  m_TextureID = -1;
}

void qxaMaterial::DeepCopy(const ruvoAttribute* other)
{
  // The cast comes before the base copy, so an attribute of another class leaves even the name
  // unchanged.
  const qxaMaterial* material = qxaMaterial::SafeDownCast(other);
  if (material == nullptr || material == this) {
    return;
  }
  ruvoAttribute::DeepCopy(other);
  m_MaterialName = material->m_MaterialName;
  m_Value = material->m_Value;
  for (int i = 0; i < 3; ++i) {
    m_Ambient[i] = material->m_Ambient[i];
    m_Diffuse[i] = material->m_Diffuse[i];
    m_Specular[i] = material->m_Specular[i];
  }
  m_AmbientIntensity = material->m_AmbientIntensity;
  m_DiffuseIntensity = material->m_DiffuseIntensity;
  m_SpecularIntensity = material->m_SpecularIntensity;
  m_SpecularPower = material->m_SpecularPower;
  m_Opacity = material->m_Opacity;
  m_Representation = material->m_Representation;
  m_TextureID = material->m_TextureID;
  m_TextureMappingMode = material->m_TextureMappingMode;
  m_TextureImage = material->m_TextureImage;
  for (int i = 0; i < 2; ++i) {
    m_HueRange[i] = material->m_HueRange[i];
    m_SaturationRange[i] = material->m_SaturationRange[i];
    m_TableRange[i] = material->m_TableRange[i];
  }
  m_NumValues = material->m_NumValues;
  m_MaterialType = material->m_MaterialType;
  // Brings this object's own property and table in line with the copied numbers. If the sizes
  // differ, say 128 here and 256 in the source, the table is resized and refilled from the copied
  // ranges.
  UpdateProp();
}

bool qxaMaterial::Equals(const ruvoAttribute* other) const
{
  if (!ruvoAttribute::Equals(other)) {
    return false;
  }
  const qxaMaterial* m = qxaMaterial::SafeDownCast(other);
  if (m == nullptr || m_MaterialName != m->m_MaterialName) {
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    // Doubles are compared exactly, with no tolerance: 0.3 and 0.1 + 0.2 count as different.
    if (m_Ambient[i] != m->m_Ambient[i] || m_Diffuse[i] != m->m_Diffuse[i] ||
        m_Specular[i] != m->m_Specular[i]) {
      return false;
    }
  }
  for (int i = 0; i < 2; ++i) {
    if (m_HueRange[i] != m->m_HueRange[i] || m_SaturationRange[i] != m->m_SaturationRange[i] ||
        m_TableRange[i] != m->m_TableRange[i]) {
      return false;
    }
  }
  // The texture is compared by address, so two images with the same pixels at different addresses
  // make the materials unequal.
  return m_Value == m->m_Value && m_AmbientIntensity == m->m_AmbientIntensity &&
         m_DiffuseIntensity == m->m_DiffuseIntensity &&
         m_SpecularIntensity == m->m_SpecularIntensity && m_SpecularPower == m->m_SpecularPower &&
         m_Opacity == m->m_Opacity && m_TextureID == m->m_TextureID &&
         m_TextureImage == m->m_TextureImage && m_NumValues == m->m_NumValues &&
         m_Representation == m->m_Representation && m_MaterialType == m->m_MaterialType &&
         m_TextureMappingMode == m->m_TextureMappingMode;
}

void qxaMaterial::Print(std::ostream& os, const int indent) const
{
  os << ruvoIndent(indent) << "Name: " << m_Name.GetCStr() << "\n";
}

int qxaMaterial::InternalStore(ruvoStorageElement* element)
{
  if (ruvoAttribute::InternalStore(element) != 0) {
    return 1;
  }
  element->StoreText("MaterialName", m_MaterialName.GetCStr());
  element->StoreDouble("Value", m_Value);
  // Becomes three children, Ambient0, Ambient1 and Ambient2; RestoreDoubles builds the same names
  // when reading.
  StoreDoubles(element, "Ambient", m_Ambient, 3);
  element->StoreDouble("AmbientIntensity", m_AmbientIntensity);
  StoreDoubles(element, "Diffuse", m_Diffuse, 3);
  element->StoreDouble("DiffuseIntensity", m_DiffuseIntensity);
  StoreDoubles(element, "Specular", m_Specular, 3);
  element->StoreDouble("SpecularIntensity", m_SpecularIntensity);
  element->StoreDouble("SpecularPower", m_SpecularPower);
  element->StoreDouble("Opacity", m_Opacity);
  element->StoreDouble("Representation", m_Representation);
  // Table and texture settings are written only for their own material type; for a plain colour
  // neither group reaches the element.
  if (m_MaterialType == MATERIAL_LOOKUP_TABLE) {
    StoreDoubles(element, "HueRange", m_HueRange, 2);
    StoreDoubles(element, "SaturationRange", m_SaturationRange, 2);
    StoreDoubles(element, "TableRange", m_TableRange, 2);
    element->StoreInteger("NumValues", m_NumValues);
    // The entries that exist: a table smaller than m_NumValues has no more.
    qxaLutStorage::StoreTableValues(element, m_ColorLut, m_NumValues);
  } else if (m_MaterialType == MATERIAL_TEXTURE) {
    element->StoreInteger("TextureID", m_TextureID);
    element->StoreInteger("TextureMappingMode", m_TextureMappingMode);
  }
  element->StoreInteger("MaterialType", m_MaterialType);
  return 0;
}

int qxaMaterial::InternalRestore(ruvoStorageElement* element)
{
  if (ruvoAttribute::InternalRestore(element) != 0) {
    return 1;
  }
  element->RestoreText("MaterialName", m_MaterialName);
  element->RestoreDouble("Value", m_Value);
  RestoreDoubles(element, "Ambient", m_Ambient, 3);
  element->RestoreDouble("AmbientIntensity", m_AmbientIntensity);
  RestoreDoubles(element, "Diffuse", m_Diffuse, 3);
  element->RestoreDouble("DiffuseIntensity", m_DiffuseIntensity);
  RestoreDoubles(element, "Specular", m_Specular, 3);
  element->RestoreDouble("SpecularIntensity", m_SpecularIntensity);
  element->RestoreDouble("SpecularPower", m_SpecularPower);
  element->RestoreDouble("Opacity", m_Opacity);
  element->RestoreDouble("Representation", m_Representation);
  // Written last but read before the type-specific keys, because the branches below depend on it.
  // If the key is missing, the object's present type picks the branch.
  element->RestoreInteger("MaterialType", m_MaterialType);

  if (m_MaterialType == MATERIAL_LOOKUP_TABLE) {
    RestoreDoubles(element, "HueRange", m_HueRange, 2);
    RestoreDoubles(element, "SaturationRange", m_SaturationRange, 2);
    RestoreDoubles(element, "TableRange", m_TableRange, 2);
    // Read into a local first, so that a rejected count leaves m_NumValues and the size of the
    // table as they were.
    int count = m_NumValues;
    element->RestoreInteger("NumValues", count);
    // Every entry is a child of the element, so a count beyond the number
    // of children cannot be right; it must not size the table either.
    const int children = static_cast<int>(element->GetChildren().size());
    // This is an upper limit, not an exact match, because names, colours and ranges are children
    // too. With 150 children a count of 151 is refused, while 150 passes even though fewer entries
    // can be present; those missing keep the ramp.
    if (count < 1 || count > children) {
      ruvoLogWarning(SourceFile,
                     250,
                     ("Lookup table of \"" + std::string(m_MaterialName.GetCStr()) +
                      "\" ignored: wrong number of values " + std::to_string(count))
                       .c_str());
    } else {
      // Entries start as the ramp of the restored ranges, so that an entry
      // missing from the element is still defined.
      m_NumValues = count;
      m_ColorLut->SetHueRange(m_HueRange);
      m_ColorLut->SetSaturationRange(m_SaturationRange);
      if (m_TableRange[0] <= m_TableRange[1]) {
        m_ColorLut->SetTableRange(m_TableRange);
      }
      m_ColorLut->SetNumberOfTableValues(m_NumValues);
      // Has to come before the entries are read: a forced build afterwards would replace them with
      // the ramp.
      m_ColorLut->ForceBuild();
      qxaLutStorage::RestoreTableValues(element, m_ColorLut, m_NumValues);
    }
  } else if (m_MaterialType == MATERIAL_TEXTURE) {
    element->RestoreInteger("TextureID", m_TextureID);
    element->RestoreInteger("TextureMappingMode", m_TextureMappingMode);
  }
  // Runs for every material type. After a successful table restore the sizes already agree, so
  // UpdateProp takes its Build path, which keeps the entries just read.
  UpdateProp();
  return 0;
}
