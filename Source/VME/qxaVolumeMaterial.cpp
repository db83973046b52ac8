/*
 * Keeps the display settings of a volume: a lookup table with its ranges, transfer functions for
 * opacity, gradient and colour, and the VTK volume properties. Several settings exist twice, as
 * fields and inside m_ColorLut. UpdateFromTables and InternalStore carry them from the table to
 * the fields, DeepCopy carries them from the fields to the table, and InternalRestore fills both
 * from the element. Level and window are derived from the table range, and a range of (0, -1)
 * means that none has been set.
 */
#include "qxaVolumeMaterial.h"

#include "qxaLutStorage.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoLutPresets.h"
#include "ruvoStorageElement.h"
#include "vtkVolumeProperty2.h"

#include <vtkColorTransferFunction.h>
#include <vtkLookupTable.h>
#include <vtkPiecewiseFunction.h>
#include <vtkVolumeProperty.h>

#include <string>

namespace {

const char* const SourceFile = "Source\\VME\\qxaVolumeMaterial";

using qxaLutStorage::IndexedKey;

// A stored count is usable when it is not negative and not larger than the
// number of children of the element (each counted value is one child).
bool CheckCount(ruvoStorageElement* element, const char* key, int count, int minimum)
{
  // Limits how far a damaged count can size a table or drive a loop. It is a ceiling only, since
  // other settings are children as well: with 40 children a count of 40 passes and 41 is refused
  // with a warning.
  const int children = static_cast<int>(element->GetChildren().size());
  if (count >= minimum && count <= children) {
    return true;
  }
  std::string message = std::string("Values ignored: \"") + key + "\" is " + std::to_string(count) +
                        " but the element holds " + std::to_string(children) + " values";
  ruvoLogWarning(SourceFile, 300, message.c_str());
  return false;
}

void StoreFunction(ruvoStorageElement* element,
                   vtkPiecewiseFunction* function,
                   const char* countKey,
                   const char* prefix,
                   int& count)
{
  // The caller's counter is refreshed from the function, so storing also updates the member passed
  // in. An empty function writes a count of 0 and no points.
  count = function->GetSize();
  element->StoreInteger(countKey, count);
  for (int j = 0; j < count; ++j) {
    // GetNodeValue fills four doubles, position, value, midpoint and sharpness, so the buffer must
    // hold four although only the first two are stored. On restore AddPoint gives the points VTK's
    // default midpoint and sharpness.
    double node[4];
    function->GetNodeValue(j, node);
    element->StoreVectorN(IndexedKey(prefix, j).c_str(), node, 2);
  }
}

void RestoreFunction(ruvoStorageElement* element,
                     vtkPiecewiseFunction* function,
                     const char* countKey,
                     const char* prefix,
                     int& count)
{
  // Starts from the present count, which is what gets checked when the key is missing. The
  // caller's counter changes only after the check, so a refused count leaves both counter and
  // function untouched.
  int stored = count;
  element->RestoreInteger(countKey, stored);
  if (!CheckCount(element, countKey, stored, 0)) {
    return;
  }
  count = stored;
  for (int j = 0; j < count; ++j) {
    double point[2] = { 0.0, 0.0 };
    // A point that cannot be read is skipped rather than added as (0, 0), so the function can end
    // up with fewer points than the count says.
    if (element->RestoreVectorN(IndexedKey(prefix, j).c_str(), point, 2) == 0) {
      function->AddPoint(point[0], point[1]);
    }
  }
}

} // namespace

qxaVolumeMaterial::qxaVolumeMaterial()
{
  m_Name = "VolumeMaterialAttributes";
  m_MaterialName = "new material";

  m_ColorLut = vtkLookupTable::New();
  ruvoLutPreset(4, m_ColorLut);
  // Taken from the preset table, so that field and table agree on the size from the start.
  m_NumValues = static_cast<int>(m_ColorLut->GetNumberOfColors());

  m_OpacityTransferFunction = vtkPiecewiseFunction::New();
  m_GradientTransferFunction = vtkPiecewiseFunction::New();
  m_ColorTransferFunction = vtkColorTransferFunction::New();
  m_VolumeProperty = vtkVolumeProperty::New();
  m_VolumeProperty2 = vtkVolumeProperty2::New();
}

qxaVolumeMaterial::~qxaVolumeMaterial()
{
  // Each call gives up the reference from New. The volume property holds its own references to the
  // functions attached to it, so the order of these calls does not matter.
  m_ColorLut->Delete();
  m_VolumeProperty2->Delete();
  m_OpacityTransferFunction->Delete();
  m_GradientTransferFunction->Delete();
  m_ColorTransferFunction->Delete();
  m_VolumeProperty->Delete();
}

void qxaVolumeMaterial::UpdateLevelAndWindow()
{
  // A range of (100, 300) gives window 200 and level 200. The unset range (0, -1) gives window -1
  // and level -0.5, so callers that use these values have to expect a negative window.
  m_Window_LUT = m_TableRange[1] - m_TableRange[0];
  m_Level_LUT = (m_TableRange[0] + m_TableRange[1]) * 0.5;
}

void qxaVolumeMaterial::ApplyTableRange()
{
  // VTK refuses (with an error) a range whose maximum is below its minimum,
  // such as the unset (0, -1).
  if (m_TableRange[0] <= m_TableRange[1]) {
    m_ColorLut->SetTableRange(m_TableRange);
    m_ColorLut->SetRange(m_TableRange);
  }
}

void qxaVolumeMaterial::UpdateFromTables()
{
  m_ColorLut->GetHueRange(m_HueRange);
  m_ColorLut->GetSaturationRange(m_SaturationRange);
  m_NumValues = static_cast<int>(m_ColorLut->GetNumberOfColors());
  // The unset mark is kept instead of being replaced by the table's own range. Exact comparison
  // works because 0 and -1 have exact double values.
  if (!(m_TableRange[0] == 0.0 && m_TableRange[1] == -1.0)) {
    m_ColorLut->GetTableRange(m_TableRange);
  }
  UpdateLevelAndWindow();
}

void qxaVolumeMaterial::DeepCopy(const ruvoAttribute* other)
{
  // Checked before the base copy, so an attribute of another class changes nothing, not even the
  // name.
  const qxaVolumeMaterial* material = qxaVolumeMaterial::SafeDownCast(other);
  if (material == nullptr || material == this) {
    return;
  }
  ruvoAttribute::DeepCopy(other);
  m_MaterialName = material->m_MaterialName;
  m_Level_LUT = material->m_Level_LUT;
  m_Window_LUT = material->m_Window_LUT;
  for (int i = 0; i < 2; ++i) {
    m_HueRange[i] = material->m_HueRange[i];
    m_SaturationRange[i] = material->m_SaturationRange[i];
    m_TableRange[i] = material->m_TableRange[i];
  }
  m_GammaCorrection = material->m_GammaCorrection;
  m_NumValues = material->m_NumValues;
  m_InterpolationType = material->m_InterpolationType;
  m_Shade = material->m_Shade;

  // Attaches this object's own functions, not those of the source, so the two materials do not
  // share curves. The points of the source's functions are not copied.
  m_VolumeProperty->SetScalarOpacity(0, m_OpacityTransferFunction);
  m_VolumeProperty->SetGradientOpacity(0, m_GradientTransferFunction);
  m_VolumeProperty->SetColor(0, m_ColorTransferFunction);
  m_VolumeProperty->SetInterpolationType(m_InterpolationType);
  m_VolumeProperty->SetShade(0, m_Shade);

  m_ColorLut->SetHueRange(m_HueRange);
  m_ColorLut->SetSaturationRange(m_SaturationRange);
  if (m_NumValues > 0 && m_ColorLut->GetNumberOfTableValues() != m_NumValues) {
    // New slots have no entries yet: the table is rebuilt from its ranges.
    m_ColorLut->SetNumberOfTableValues(m_NumValues);
    // If the copied range is unset, the table keeps the range it had, while its size and colours
    // still follow the copied fields.
    ApplyTableRange();
    m_ColorLut->ForceBuild();
  } else {
    ApplyTableRange();
    m_ColorLut->Build();
  }
  // Recomputed last, so level and window end up matching the copied table range.
  UpdateLevelAndWindow();
}

bool qxaVolumeMaterial::Equals(const ruvoAttribute* other) const
{
  if (!ruvoAttribute::Equals(other)) {
    return false;
  }
  const qxaVolumeMaterial* m = qxaVolumeMaterial::SafeDownCast(other);
  if (m == nullptr || m_MaterialName != m->m_MaterialName) {
    return false;
  }
  for (int i = 0; i < 2; ++i) {
    if (m_HueRange[i] != m->m_HueRange[i] || m_SaturationRange[i] != m->m_SaturationRange[i] ||
        m_TableRange[i] != m->m_TableRange[i]) {
      return false;
    }
  }
  // Settings are compared exactly; table entries and the points of the transfer functions take no
  // part.
  return m_Level_LUT == m->m_Level_LUT && m_Window_LUT == m->m_Window_LUT &&
         m_GammaCorrection == m->m_GammaCorrection &&
         m_InterpolationType == m->m_InterpolationType && m_Shade == m->m_Shade &&
         m_NumValues == m->m_NumValues;
}

void qxaVolumeMaterial::Print(std::ostream& os, const int indent) const
{
  os << ruvoIndent(indent) << "Name: " << m_Name.GetCStr() << "\n";
}

int qxaVolumeMaterial::InternalStore(ruvoStorageElement* element)
{
  if (ruvoAttribute::InternalStore(element) != 0) {
    return 1;
  }
  // Refreshes the fields from the table before anything is written, so colours and ranges edited
  // directly in m_ColorLut are saved and NumValues matches the entries that follow. Saving
  // therefore changes the object.
  m_ColorLut->GetHueRange(m_HueRange);
  m_ColorLut->GetSaturationRange(m_SaturationRange);
  m_NumValues = static_cast<int>(m_ColorLut->GetNumberOfColors());
  if (!(m_TableRange[0] == 0.0 && m_TableRange[1] == -1.0)) {
    m_ColorLut->GetTableRange(m_TableRange);
  }
  UpdateLevelAndWindow();

  element->StoreText("MaterialName", m_MaterialName.GetCStr());
  element->StoreDouble("Level_LUT", m_Level_LUT);
  element->StoreDouble("Window_LUT", m_Window_LUT);
  qxaLutStorage::StoreDoubles(element, "HueRange", m_HueRange, 2);
  qxaLutStorage::StoreDoubles(element, "SaturationRange", m_SaturationRange, 2);
  qxaLutStorage::StoreDoubles(element, "TableRange", m_TableRange, 2);
  element->StoreDouble("GammaCorrection", m_GammaCorrection);
  element->StoreInteger("NumValues", m_NumValues);
  qxaLutStorage::StoreTableValues(element, m_ColorLut, m_NumValues);
  element->StoreInteger("InterpolationType", m_InterpolationType);
  element->StoreInteger("Shade", m_Shade);
  StoreFunction(
    element, m_OpacityTransferFunction, "NumOpacityValues", "OPACITY_VALUE_", m_NumOpacityValues);
  StoreFunction(element,
                m_GradientTransferFunction,
                "NumGradientValues",
                "GRADIENT_VALUE_",
                m_NumGradientValues);
  return 0;
}

int qxaVolumeMaterial::InternalRestore(ruvoStorageElement* element)
{
  if (ruvoAttribute::InternalRestore(element) != 0) {
    return 1;
  }
  element->RestoreText("MaterialName", m_MaterialName);
  element->RestoreDouble("Level_LUT", m_Level_LUT);
  element->RestoreDouble("Window_LUT", m_Window_LUT);
  qxaLutStorage::RestoreDoubles(element, "HueRange", m_HueRange, 2);
  qxaLutStorage::RestoreDoubles(element, "SaturationRange", m_SaturationRange, 2);
  qxaLutStorage::RestoreDoubles(element, "TableRange", m_TableRange, 2);
  element->RestoreDouble("GammaCorrection", m_GammaCorrection);

  int count = m_NumValues;
  element->RestoreInteger("NumValues", count);
  // At least one entry is required here, whereas a transfer function may have none. A refused
  // count leaves the table's size and entries as they are.
  if (CheckCount(element, "NumValues", count, 1)) {
    m_NumValues = count;
    if (m_ColorLut->GetNumberOfTableValues() != m_NumValues) {
      // Defined entries for the new slots, in case a value is missing.
      m_ColorLut->SetNumberOfTableValues(m_NumValues);
      m_ColorLut->ForceBuild();
    }
    // Comes after the forced build, which would otherwise overwrite the entries read here.
    qxaLutStorage::RestoreTableValues(element, m_ColorLut, m_NumValues);
  }
  ApplyTableRange();
  // Does not undo the restored entries: VTK's Build skips a table whose entries were set by hand
  // after its last build.
  m_ColorLut->Build();

  element->RestoreInteger("InterpolationType", m_InterpolationType);
  element->RestoreInteger("Shade", m_Shade);
  // Both functions use the same layout, a count and then numbered points. The prefixes differ
  // because all the points are children of one element.
  RestoreFunction(
    element, m_OpacityTransferFunction, "NumOpacityValues", "OPACITY_VALUE_", m_NumOpacityValues);
  RestoreFunction(element,
                  m_GradientTransferFunction,
                  "NumGradientValues",
                  "GRADIENT_VALUE_",
                  m_NumGradientValues);
  return 0;
}
