#include "ruvoVMEMesh.h"

#include "qxaMaterial.h"
#include "ruvoLog.h"
#include "ruvoLutPresets.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoUpdateVTKData.h"
#include "ruvoVMEOutputMesh.h"

#include <vtkCellData.h>
#include <vtkIntArray.h>
#include <vtkLookupTable.h>
#include <vtkPointData.h>
#include <vtkUnstructuredGrid.h>

#include <string>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEMesh";

// The array `name`, else `older`, taking only integer arrays.
vtkIntArray* IntArray(vtkDataSetAttributes* data, const char* name, const char* older)
{
  if (data == nullptr) {
    return nullptr;
  }
  if (vtkIntArray* array = vtkIntArray::SafeDownCast(data->GetAbstractArray(name))) {
    return array;
  }
  return vtkIntArray::SafeDownCast(data->GetAbstractArray(older));
}

vtkIntArray* CellArray(vtkUnstructuredGrid* grid, const char* name, const char* older)
{
  return grid != nullptr ? IntArray(grid->GetCellData(), name, older) : nullptr;
}

// 0 when `data` is an unstructured grid (brought up to date); otherwise
// the error is logged and the result is 1.
int CheckMeshData(vtkDataObject* data)
{
  if (data != nullptr && data->IsA("vtkUnstructuredGrid")) {
    ruvoUpdateVTKData(data);
    return 0;
  }
  std::string message = "Trying to set the wrong type of data inside a VME Mesh :";
  message += data != nullptr ? data->GetClassName() : "NULL";
  message += "\n";
  ruvoLogError(kSource, 94, message.c_str());
  return 1;
}

std::string Count(vtkIdType n)
{
  return std::to_string(static_cast<long long>(n));
}

static const char* const kIcon[] = {
  "15 15 3 1",       "  c None",        "o c #1E3C78",     ". c #8CB4F0",     "               ",
  " ooooooooooooo ", " o.....o.....o ", " o.....o.....o ", " o.....o.....o ", " o.....o.....o ",
  " o.....o.....o ", " ooooooooooooo ", " o.....o.....o ", " o.....o.....o ", " o.....o.....o ",
  " o.....o.....o ", " o.....o.....o ", " ooooooooooooo ", "               "
};

} // namespace

ruvoVMEMesh::ruvoVMEMesh()
  : m_NumberOfElements("0")
  , m_NumberOfNodes("0")
{
}

ruvoVMEMesh::~ruvoVMEMesh() = default;

const char* const* ruvoVMEMesh::GetIcon()
{
  return kIcon;
}

ruvoVMEOutput* ruvoVMEMesh::GetOutput()
{
  if (m_Output == nullptr) {
    SetOutput(ruvoVMEOutputMesh::New());
  }
  return m_Output;
}

ruvoString ruvoVMEMesh::GetVisualPipe()
{
  return ruvoString("ruvoPipeMesh");
}

int ruvoVMEMesh::SetData(vtkDataObject* data, double t, int mode)
{
  if (CheckMeshData(data) != 0) {
    m_NumberOfElements = "0";
    m_NumberOfNodes = "0";
    return 1;
  }
  vtkUnstructuredGrid* grid = static_cast<vtkUnstructuredGrid*>(data);
  m_NumberOfElements = Count(grid->GetNumberOfCells()).c_str();
  m_NumberOfNodes = Count(grid->GetNumberOfPoints()).c_str();
  return ruvoVMEGeneric::SetData(data, t, mode);
}

int ruvoVMEMesh::SetData(vtkUnstructuredGrid* data, double t, int mode)
{
  if (CheckMeshData(data) != 0) {
    return 1;
  }
  m_NumberOfElements = Count(data->GetNumberOfCells()).c_str();
  m_NumberOfNodes = Count(data->GetNumberOfPoints()).c_str();
  return ruvoVMEGeneric::SetData(data, t, mode);
}

qxaMaterial* ruvoVMEMesh::GetMaterial()
{
  qxaMaterial* material = qxaMaterial::SafeDownCast(GetAttribute("MaterialAttributes"));
  if (material == nullptr) {
    material = qxaMaterial::New();
    SetAttribute("MaterialAttributes", material);
    if (ruvoVMEOutputMesh* output = ruvoVMEOutputMesh::SafeDownCast(m_Output)) {
      output->SetMaterial(material);
    }
  }
  return material;
}

int ruvoVMEMesh::InternalInitialize()
{
  if (Superclass::InternalInitialize() != 0) {
    return 1;
  }
  qxaMaterial* material = GetMaterial();
  material->m_MaterialType = qxaMaterial::MATERIAL_PLAIN_COLOR;
  if (material->m_ColorLut != nullptr) {
    ruvoLutPreset(ruvoLutPresetNumber("gray"), material->m_ColorLut);
  }
  if (ruvoVMEOutputMesh* output = ruvoVMEOutputMesh::SafeDownCast(GetOutput())) {
    output->SetMaterial(material);
  }
  return 0;
}

vtkUnstructuredGrid* ruvoVMEMesh::GetUnstructuredGridData()
{
  ruvoVMEOutputMesh* output = ruvoVMEOutputMesh::SafeDownCast(GetOutput());
  return output != nullptr ? output->GetUnstructuredGridData() : nullptr;
}

vtkIntArray* ruvoVMEMesh::GetNodesIDArrayFromGrid(vtkUnstructuredGrid* grid)
{
  return grid != nullptr ? IntArray(grid->GetPointData(), "Id", "id") : nullptr;
}

vtkIntArray* ruvoVMEMesh::GetElementsIDArrayFromGrid(vtkUnstructuredGrid* grid)
{
  return CellArray(grid, "Id", "ANSYS_ELEMENT_ID");
}

vtkIntArray* ruvoVMEMesh::GetNodesIDArray()
{
  return GetNodesIDArrayFromGrid(GetUnstructuredGridData());
}

vtkIntArray* ruvoVMEMesh::GetElementsIDArray()
{
  return GetElementsIDArrayFromGrid(GetUnstructuredGridData());
}

vtkIntArray* ruvoVMEMesh::GetElementsTypeArray()
{
  return CellArray(GetUnstructuredGridData(), "Type", "ANSYS_ELEMENT_TYPE");
}

vtkIntArray* ruvoVMEMesh::GetElementsRealArray()
{
  return CellArray(GetUnstructuredGridData(), "Real", "ANSYS_ELEMENT_REAL");
}

// The node's tag array without making one.
static ruvoTagArray* TagsOf(ruvoVME* node)
{
  return node != nullptr ? ruvoTagArray::SafeDownCast(node->GetAttribute("TagArray")) : nullptr;
}

bool ruvoVMEMesh::HasConfigurationTags(ruvoVME* node)
{
  ruvoTagArray* tags = TagsOf(node);
  return tags != nullptr && tags->IsTagPresent("QVL_CONFIG_TAG");
}

double ruvoVMEMesh::GetConfigurationTag(ruvoVME* node, const char* key)
{
  ruvoTagArray* tags = TagsOf(node);
  if (tags == nullptr || key == nullptr) {
    return -1.0;
  }
  const std::string name = std::string("qvlConf_") + key;
  const ruvoTagItem* tag = tags->GetTag(name.c_str());
  return tag != nullptr ? tag->GetValueAsDouble(0) : -1.0;
}
