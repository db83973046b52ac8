/*
 * Stores an unstructured grid per time stamp as a mesh node and shows its size and mapping
 * configuration in a panel. Both SetData forms pass through CheckMeshData, which refuses other
 * data types, then record the counts and leave storage to the base class. The ID, type and
 * real-constant getters look arrays up in the output's current grid. CreateGui fills
 * m_Configuration from the node's tags before it builds the configuration panel, and OnEvent later
 * saves that same record. Saving goes through one writer function shared by the whole program,
 * which has to be installed beforehand.
 */
#include "ruvoVMEMesh.h"

#include "qxaMaterial.h"
#include "ruvoAbsLogicManager.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUIRollOut.h"
#include "ruvoLog.h"
#include "ruvoLutPresets.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoUpdateVTKData.h"
#include "ruvoUtilities.h"
#include "ruvoVMEOutputMesh.h"

#include <vtkCellData.h>
#include <vtkIntArray.h>
#include <vtkLookupTable.h>
#include <vtkPointData.h>
#include <vtkUnstructuredGrid.h>

#include <string>

#include <wx/intl.h>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEMesh";

// The array `name`, else `older`, taking only integer arrays.
vtkIntArray* IntArray(vtkDataSetAttributes* data, const char* name, const char* older)
{
  if (data == nullptr) {
    return nullptr;
  }
  // SafeDownCast gives null both for a missing array and for one of another type. A floating-point
  // array called `name` is therefore passed over and `older` is still tried.
  if (vtkIntArray* array = vtkIntArray::SafeDownCast(data->GetAbstractArray(name))) {
    return array;
  }
  return vtkIntArray::SafeDownCast(data->GetAbstractArray(older));
}

vtkIntArray* CellArray(vtkUnstructuredGrid* grid, const char* name, const char* older)
{
  // Guards the null grid here because GetCellData would be called through the pointer; IntArray
  // only guards the attribute set.
  return grid != nullptr ? IntArray(grid->GetCellData(), name, older) : nullptr;
}

// 0 when `data` is an unstructured grid (brought up to date); otherwise
// the error is logged and the result is 1.
int CheckMeshData(vtkDataObject* data)
{
  if (data != nullptr && data->IsA("vtkUnstructuredGrid")) {
    // The grid is brought up to date before success is reported, so the cell and point counts that
    // SetData reads next describe the finished data.
    ruvoUpdateVTKData(data);
    return 0;
  }
  // While IsProbing() holds, the refusal is still reported through the result 1, but nothing goes
  // to the log.
  if (ruvoVMEGeneric::IsProbing()) {
    return 1;
  }
  std::string message = "Trying to set the wrong type of data inside a VME Mesh :";
  // A null pointer has no class name to ask for, so the message carries the word NULL instead.
  message += data != nullptr ? data->GetClassName() : "NULL";
  message += "\n";
  ruvoLogError(kSource, 94, message.c_str());
  return 1;
}

std::string Count(vtkIdType n)
{
  // The width of vtkIdType depends on how VTK was built; the cast settles on one std::to_string
  // overload for either width.
  return std::to_string(static_cast<long long>(n));
}

ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}

// Ranges of the configuration entries.
const double kValueMin = -1e299;
const double kValueMax = 1e299;
// The limits are single-precision values widened to double, so they differ slightly from the
// double literals -1e38 and 1e38.
const double kBoundMin = static_cast<double>(-1e38f);
const double kBoundMax = static_cast<double>(1e38f);

ruvoVMEMesh::ConfigurationWriter& InstalledWriter()
{
  // A function-local static is initialised on the first call, so a writer can be installed even
  // during another source file's static initialisation. There is one slot, and a later
  // installation replaces the earlier one.
  static ruvoVMEMesh::ConfigurationWriter writer = nullptr;
  return writer;
}

// The read-only configuration sub-panel: every value widget carries
// ID_CONFIGURATION_VALUE, and only the active sections are shown.
void BuildConfigurationPanel(ruvoGUI* gui, QuorvelConfiguration& c)
{
  // The widgets are given the addresses of members of `c`, so the record has to outlive the panel.
  // CreateGui meets this by passing the node's own m_Configuration.
  const int value = ruvoVMEMesh::ID_CONFIGURATION_VALUE;
  auto number = [&](const char* label, double* var, double ratio = 1.0) {
    gui->Double(value, label, var, kValueMin, kValueMax, -1, "", false, ratio);
  };
  gui->Button(ruvoVMEMesh::ID_SAVE_CONFIGURATION, "Save Configuration");
  gui->Divider(1);
  gui->Label("CT densitometric calibration", true);
  gui->Label("RhoQCT = a + b * HU");
  number("a", &c.rhoIntercept);
  number("b", &c.rhoSlope);
  gui->Divider(1);
  // The flags are read once, while the panel is built. If the record changes afterwards, the set
  // of sections stays as it was until the panel is built again.
  if (c.rhoCalibrationCorrectionIsActive != 0) {
    gui->Label("Correction of the calibration", true);
    gui->Label("RhoAsh = a + b * RhoQCT");
    gui->Divider();
    // Any nonzero type selects the three-interval layout, and zero the single interval.
    if (c.rhoCalibrationCorrectionType != 0) {
      gui->Label("Three intervals");
      number("RhoQCT1", &c.rhoQCT1);
      number("RhoQCT2", &c.rhoQCT2);
      gui->Divider();
      gui->Label("RhoQCT < RhoQCT1");
      number("a", &c.a_RhoQCTLessThanRhoQCT1);
      number("b", &c.b_RhoQCTLessThanRhoQCT1);
      gui->Label("RhoQCT1 <= RhoQCT <= RhoQCT2");
      number("a", &c.a_RhoQCTBetweenRhoQCT1AndRhoQCT2);
      number("b", &c.b_RhoQCTBetweenRhoQCT1AndRhoQCT2);
      gui->Label("RhoQCT > RhoQCT2");
      number("a", &c.a_RhoQCTBiggerThanRhoQCT2);
      number("b", &c.b_RhoQCTBiggerThanRhoQCT2);
    } else {
      gui->Label("Single interval");
      number("a", &c.a_CalibrationCorrection);
      number("b", &c.b_CalibrationCorrection);
    }
    gui->Divider(1);
  }
  if (c.rhoWetConversionIsActive != 0) {
    gui->Label("RhoAsh -> RhoWet Conversion", true);
    gui->Label("RhoAsh = a * RhoWet");
    number("a", &c.a_rhoWet);
    gui->Divider(1);
  }
  gui->Label("Density-elasticity relationship", true);
  gui->Label("E = a + b * Rho^c");
  gui->Double(
    value, "Min Elasticity Modulus:", &c.minElasticity, kBoundMin, kBoundMax, -1, "", false, 0.6);
  gui->Double(
    value, "Max Elasticity Modulus:", &c.maxElasticity, kBoundMin, kBoundMax, -1, "", false, 0.6);
  gui->Divider();
  // Used as a switch and not as a count: 0 shows one a, b, c triple, while any other value shows
  // Rho1, Rho2 and three triples.
  if (c.densityIntervalsNumber != 0) {
    gui->Label("Three intervals");
    number("Rho1", &c.rho1);
    number("Rho2", &c.rho2);
    gui->Label("Rho < Rho1");
    number("a", &c.a_RhoLessThanRho1);
    number("b", &c.b_RhoLessThanRho1);
    number("c", &c.c_RhoLessThanRho1);
    gui->Label("Rho1 <= Rho <= Rho2");
    number("a", &c.a_RhoBetweenRho1andRho2);
    number("b", &c.b_RhoBetweenRho1andRho2);
    number("c", &c.c_RhoBetweenRho1andRho2);
    gui->Label("Rho > Rho2");
    number("a", &c.a_RhoBiggerThanRho2);
    number("b", &c.b_RhoBiggerThanRho2);
    number("c", &c.c_RhoBiggerThanRho2);
  } else {
    gui->Label("Single interval");
    number("a", &c.a_OneInterval);
    number("b", &c.b_OneInterval);
    number("c", &c.c_OneInterval);
  }
  gui->Divider(1);
  gui->Divider();
  gui->Label("Quorvel integration parameter", true);
  const wxString modalities[] = { "HU integration", "E integration" };
  // The combo works on the entry's index, so 0 stands for "HU integration" and 1 for "E
  // integration". The order of the strings must match the stored numbers.
  gui->Combo(value, "", &c.m_YoungModuleCalculationModality, 2, modalities);
  gui->Integer(
    value, "Integration steps:", &c.m_IntegrationSteps, INT_MIN, INT_MAX, "", false, 0.5);
  gui->Divider(1);
  gui->Label("Advanced Configuration", true);
  gui->Bool(value, "Apply E bounds on Integration:", &c.m_ElasticityBoundsOnInteg, true);
  const wxString outputs[] = { "rhoQCT", "rhoAsh", "rhoWet" };
  // Here too the stored number is a position in the list: 0 is rhoQCT, 1 is rhoAsh and 2 is
  // rhoWet.
  gui->Combo(value, "Density Output:", &c.m_DensityOutput, 3, outputs, "", 0.45);
  number("Poisson's Ratio:", &c.m_PoissonRatio, 0.45);
  // One call covers the value widgets because they share a single id. The save button and the
  // roll-out have ids of their own and stay usable.
  gui->Enable(value, false);
}

// The first string gives the width, height, number of colours and characters per pixel; three
// colour lines and fifteen rows of fifteen characters follow. Changing the picture's size or
// palette means changing that string too.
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
  // The output is made on demand, so code that must not create one tests m_Output directly, as
  // GetMaterial does.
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
  // CheckMeshData has already confirmed the class and ruled out null, so a static cast is enough.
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
  // The base class is named explicitly; an unqualified call would select this overload again and
  // recurse without end.
  return ruvoVMEGeneric::SetData(data, t, mode);
}

qxaMaterial* ruvoVMEMesh::GetMaterial()
{
  qxaMaterial* material = qxaMaterial::SafeDownCast(GetAttribute("MaterialAttributes"));
  if (material == nullptr) {
    material = qxaMaterial::New();
    SetAttribute("MaterialAttributes", material);
    // Uses m_Output and not GetOutput(), so asking for the material does not create an output as a
    // side effect. If there is none yet, InternalInitialize makes the connection later.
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
  // Applied to whatever GetMaterial returns, so a material that was already attached is also set
  // to plain colour here.
  material->m_MaterialType = qxaMaterial::MATERIAL_PLAIN_COLOR;
  if (material->m_ColorLut != nullptr) {
    ruvoLutPreset(ruvoLutPresetNumber("gray"), material->m_ColorLut);
  }
  // GetMaterial only informs the output when it makes a new material and an output already exists.
  // This call covers the other cases, and GetOutput() creates the output if needed.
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
  // Only the presence of the flag tag counts; its value is not read.
  return tags != nullptr && tags->IsTagPresent("QVL_CONFIG_TAG");
}

double ruvoVMEMesh::GetConfigurationTag(ruvoVME* node, const char* key)
{
  ruvoTagArray* tags = TagsOf(node);
  if (tags == nullptr || key == nullptr) {
    return -1.0;
  }
  // With key "a" the tag looked up is "qvlConf_a", and its first component is returned. A stored
  // -1 cannot be told apart from a missing tag, so test HasConfigurationTags first when that
  // matters.
  const std::string name = std::string("qvlConf_") + key;
  const ruvoTagItem* tag = tags->GetTag(name.c_str());
  return tag != nullptr ? tag->GetValueAsDouble(0) : -1.0;
}

bool ruvoVMEMesh::LoadConfigurationTags(ruvoVME* node, QuorvelConfiguration& config)
{
  // Testing the flag first keeps a mesh that was never mapped from having its record filled with
  // -1.
  if (!HasConfigurationTags(node)) {
    return false;
  }
  std::size_t count = 0;
  const QuorvelConfigurationField* fields = QuorvelConfigurationFields(&count);
  for (std::size_t i = 0; i < count; ++i) {
    // The field table supplies both the tag name and the member to set, so a field added to the
    // table is loaded without a change here.
    QuorvelSetField(config, fields[i], GetConfigurationTag(node, fields[i].name));
  }
  return true;
}

void ruvoVMEMesh::SetConfigurationWriter(ConfigurationWriter writer)
{
  InstalledWriter() = writer;
}

ruvoVMEMesh::ConfigurationWriter ruvoVMEMesh::GetConfigurationWriter()
{
  return InstalledWriter();
}

int ruvoVMEMesh::WriteConfigurationFile(QuorvelConfiguration config, const char* path)
{
  // The writer is copied once, so the pointer tested is the one called. Its result is handed back
  // as it is, which means writers must follow the 0 for success convention.
  ConfigurationWriter writer = InstalledWriter();
  if (writer == nullptr) {
    std::string message = "Cannot save the configuration file \"";
    // Appending a null char pointer to a std::string is undefined, so a null path becomes empty
    // text.
    message += path != nullptr ? path : "";
    message += "\": this program has no configuration writer\n";
    ruvoLogError(kSource, 330, message.c_str());
    return 1;
  }
  return writer(config, path);
}

ruvoGUI* ruvoVMEMesh::CreateGui()
{
  // Cleared before anything can return, because the base may give no panel and the mesh may carry
  // no configuration. Pointers from an earlier panel would otherwise still be handed out by the
  // getters.
  m_GuiConfiguration = nullptr;
  m_RollOutConfiguration = nullptr;
  ruvoGUI* gui = Superclass::CreateGui();
  if (gui == nullptr) {
    return nullptr;
  }
  // The counts are taken again from the output's current grid, as SetData may last have recorded a
  // grid for a different time.
  if (vtkUnstructuredGrid* grid = GetUnstructuredGridData()) {
    Update();
    m_NumberOfElements = Count(grid->GetNumberOfCells()).c_str();
    m_NumberOfNodes = Count(grid->GetNumberOfPoints()).c_str();
  }
  gui->Label(Tr("Elem: "), &m_NumberOfElements);
  gui->Label(Tr("Nodes: "), &m_NumberOfNodes);
  // Must run before BuildConfigurationPanel, which chooses its sections from the flags in the
  // record.
  if (LoadConfigurationTags(this, m_Configuration)) {
    m_GuiConfiguration = new ruvoGUI(this);
    BuildConfigurationPanel(m_GuiConfiguration, m_Configuration);
    gui->Divider(1);
    m_RollOutConfiguration = gui->RollOut(
      ID_CONFIGURATION_ROLLOUT, Tr("Quorvel config parameters"), m_GuiConfiguration, false);
  }
  gui->FitGui();
  gui->Update();
  return gui;
}

void ruvoVMEMesh::OnEvent(ruvoEventBase* event)
{
  // Events of other classes skip the id tests and go straight to the base. The two ids handled
  // here return early, so the base does not see them.
  if (ruvoEvent::SafeDownCast(event) != nullptr) {
    if (event->GetId() == ID_SAVE_CONFIGURATION) {
      const std::string proposed = ruvoGetDocumentsDirectory() + "/newConfigurationFile.xml";
      const std::string path =
        ruvoGetSaveFile(proposed.c_str(), "configuration xml file (*.xml)|*.xml", "Save File");
      // An empty path means no file was chosen, and then nothing is written.
      if (!path.empty()) {
        WriteConfigurationFile(m_Configuration, path.c_str());
      }
      return;
    }
    if (event->GetId() == ID_CONFIGURATION_ROLLOUT) {
      GetLogicManager()->VmeModified(this);
      return;
    }
  }
  Superclass::OnEvent(event);
}
