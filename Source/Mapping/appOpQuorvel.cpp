#include "appOpQuorvel.h"

#include "Element.h"
#include "QuorvelConfigurationTags.h"
#include "appDataInterpolator.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoObjectPointer.h"
#include "ruvoProgressBarHelper.h"
#include "ruvoUtilities.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMEOutputMesh.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDataSet.h>
#include <vtkDoubleArray.h>
#include <vtkFieldData.h>
#include <vtkIntArray.h>
#include <vtkMatrix4x4.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>
#include <vtkTransformFilter.h>
#include <vtkUnstructuredGrid.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
const char* const kSource = "Application\\appOpQuorvel";
const double kDensityFloor = 0.000001;

// State of the running mapping, read by the integration callbacks.
appDataInterpolator* g_Sampler = nullptr;
QuorvelConfiguration g_Configuration;

std::string CellText(int64_t cellId, int cellType)
{
  return "cell " + std::to_string(cellId) + " (VTK cell type " + std::to_string(cellType) + ")";
}

// "element Id <n> (cell <i>)" by the mesh's element numbers, else "cell <i>".
std::string ElementText(vtkUnstructuredGrid* grid, int64_t cellId)
{
  const std::string cell = "cell " + std::to_string(cellId);
  vtkIntArray* ids = ruvoVMEMesh::GetElementsIDArrayFromGrid(grid);
  if (ids == nullptr || cellId >= ids->GetNumberOfTuples()) {
    return cell;
  }
  return "element Id " + std::to_string(ids->GetValue(cellId)) + " (" + cell + ")";
}

bool IsFinite(const ElementMaterialRecord& r)
{
  return std::isfinite(r.rhoQCT) && std::isfinite(r.rhoAsh) && std::isfinite(r.rhoWet) &&
         std::isfinite(r.E);
}

bool IsIdentity(const ruvoMatrix* pose)
{
  if (pose == nullptr) {
    return true;
  }
  double identity[16];
  ruvoMatrix::Identity(identity);
  const double* e = pose->GetElements();
  for (int i = 0; i < 16; ++i) {
    if (!ruvoNearlyEqual(e[i], identity[i])) {
      return false;
    }
  }
  return true;
}

// Clears the process-wide state when Execute leaves.
struct MappingStateGuard
{
  ~MappingStateGuard() { g_Sampler = nullptr; }
};
} // namespace

appOpQuorvel::appOpQuorvel(const char* label)
  : appOpQuorvelCommon(label)
{
}

appOpQuorvel::~appOpQuorvel() = default;

ruvoOp* appOpQuorvel::Copy()
{
  appOpQuorvel* op = new appOpQuorvel(m_Label.GetCStr());
  ruvoObject::MarkHeapObject(op);
  return op;
}

double appOpQuorvel::CalibratedDensity(double hu, const QuorvelConfiguration& conf)
{
  double rho = hu * conf.rhoSlope + conf.rhoIntercept;
  return rho <= 0 ? kDensityFloor : rho;
}

double appOpQuorvel::CorrectedDensity(double rhoQCT, const QuorvelConfiguration& conf)
{
  double rho = rhoQCT;
  if (conf.rhoCalibrationCorrectionIsActive != 0) {
    if (conf.rhoCalibrationCorrectionType == 0) {
      rho = rho * conf.b_CalibrationCorrection + conf.a_CalibrationCorrection;
    } else if (conf.rhoCalibrationCorrectionType == 1) {
      if (rho < conf.rhoQCT1) {
        rho = rho * conf.b_RhoQCTLessThanRhoQCT1 + conf.a_RhoQCTLessThanRhoQCT1;
      } else if (rho <= conf.rhoQCT2) {
        rho = rho * conf.b_RhoQCTBetweenRhoQCT1AndRhoQCT2 + conf.a_RhoQCTBetweenRhoQCT1AndRhoQCT2;
      } else {
        rho = rho * conf.b_RhoQCTBiggerThanRhoQCT2 + conf.a_RhoQCTBiggerThanRhoQCT2;
      }
    }
  }
  return rho <= 0 ? kDensityFloor : rho;
}

double appOpQuorvel::WetDensity(double rhoAsh, const QuorvelConfiguration& conf)
{
  if (conf.rhoWetConversionIsActive != 0) {
    return rhoAsh / conf.a_rhoWet;
  }
  return rhoAsh;
}

double appOpQuorvel::BoundElasticity(double E, const QuorvelConfiguration& conf)
{
  if (E < conf.minElasticity) {
    E = conf.minElasticity;
  }
  if (E > conf.maxElasticity) {
    E = conf.maxElasticity;
  }
  return E;
}

double appOpQuorvel::ComputeElasticity(double rho, const QuorvelConfiguration& conf)
{
  double a = 0, b = 0, c = 1;
  if (conf.densityIntervalsNumber == 0) {
    a = conf.a_OneInterval;
    b = conf.b_OneInterval;
    c = conf.c_OneInterval;
  } else if (conf.densityIntervalsNumber == 1) {
    if (rho < conf.rho1) {
      a = conf.a_RhoLessThanRho1;
      b = conf.b_RhoLessThanRho1;
      c = conf.c_RhoLessThanRho1;
    } else if (rho <= conf.rho2) {
      a = conf.a_RhoBetweenRho1andRho2;
      b = conf.b_RhoBetweenRho1andRho2;
      c = conf.c_RhoBetweenRho1andRho2;
    } else {
      a = conf.a_RhoBiggerThanRho2;
      b = conf.b_RhoBiggerThanRho2;
      c = conf.c_RhoBiggerThanRho2;
    }
  }
  // Other selectors are refused by ValidateConfiguration; here they give a = b = 0.
  double E = a + b * std::pow(rho, c);
  if (conf.m_ElasticityBoundsOnInteg != 0) {
    E = BoundElasticity(E, conf);
  }
  return E;
}

double appOpQuorvel::ElasticityFromHU(double hu, const QuorvelConfiguration& conf)
{
  double rho = CalibratedDensity(hu, conf);
  rho = CorrectedDensity(rho, conf);
  rho = WetDensity(rho, conf);
  return ComputeElasticity(rho, conf);
}

double appOpQuorvel::ElasticityFromHU(double hu)
{
  return ElasticityFromHU(hu, g_Configuration);
}

void appOpQuorvel::ComputeMaterial(double meanHU,
                                   const double* meanE,
                                   const QuorvelConfiguration& conf,
                                   ElementMaterialRecord& record)
{
  record.rhoQCT = CalibratedDensity(meanHU, conf);
  record.rhoAsh = CorrectedDensity(record.rhoQCT, conf);
  record.rhoWet = WetDensity(record.rhoAsh, conf);
  record.E = meanE != nullptr ? *meanE : ComputeElasticity(record.rhoWet, conf);
  if (conf.m_ElasticityBoundsOnInteg == 0) {
    record.E = BoundElasticity(record.E, conf);
  }
}

double appOpQuorvel::SampleHU(const double point[3])
{
  return g_Sampler != nullptr ? g_Sampler->Evaluate(point, nullptr) : 0.0;
}

double appOpQuorvel::SampleElasticity(const double point[3])
{
  double (*transform)(double) = &appOpQuorvel::ElasticityFromHU;
  return g_Sampler != nullptr ? g_Sampler->Evaluate(point, transform) : 0.0;
}

Element* appOpQuorvel::CreateElement(vtkUnstructuredGrid* grid, int64_t cellId)
{
  if (grid == nullptr || cellId < 0 || cellId >= grid->GetNumberOfCells()) {
    ruvoLogError(kSource, 210, "Cannot create an element: no such cell in the mesh");
    return nullptr;
  }
  const int type = grid->GetCellType(cellId);
  int nodesUsed = 0;
  std::unique_ptr<Element> element(Element::NewForCellType(type, &nodesUsed));
  if (!element || nodesUsed != element->GetNumberOfNodes()) {
    ReportUnsupportedCell(grid, cellId);
    return nullptr;
  }
  for (int k = 0; k < nodesUsed; ++k) {
    element->SetNode(k, new ElementNode);
  }
  if (FillElementNodes(grid, cellId, *element) != 0) {
    return nullptr;
  }
  return element.release();
}

int appOpQuorvel::FillElementNodes(vtkUnstructuredGrid* grid, int64_t cellId, Element& element)
{
  vtkIdType npts = 0;
  const vtkIdType* ids = nullptr;
  grid->GetCellPoints(cellId, npts, ids);
  const int nodes = element.GetNumberOfNodes();
  if (nodes > npts) {
    ReportUnsupportedCell(grid, cellId);
    return 1;
  }
  vtkPoints* points = grid->GetPoints();
  for (int k = 0; k < nodes; ++k) {
    ElementNode* node = element.GetNode(k);
    double p[3];
    points->GetPoint(ids[k], p);
    node->id = ids[k];
    node->x = p[0];
    node->y = p[1];
    node->z = p[2];
  }
  return 0;
}

void appOpQuorvel::ReportUnsupportedCell(vtkUnstructuredGrid* grid, int64_t cellId)
{
  std::string msg = "Unsupported element: " + CellText(cellId, grid->GetCellType(cellId)) +
                    " with " + std::to_string(grid->GetCells()->GetCellSize(cellId)) + " points";
  ruvoLogError(kSource, 224, msg.c_str());
}

int appOpQuorvel::ValidateConfiguration(const QuorvelConfiguration& conf, vtkUnstructuredGrid* grid)
{
  const std::string problem = QuorvelConfigurationProblem(conf);
  if (!problem.empty()) {
    ruvoLogError(kSource, 250, problem.c_str());
    return 1;
  }
  if (conf.densityIntervalsNumber != 0 && conf.densityIntervalsNumber != 1) {
    std::string msg =
      "densityIntervalsNumber must be 0 or 1, got " + std::to_string(conf.densityIntervalsNumber);
    ruvoLogError(kSource, 257, msg.c_str());
    return 1;
  }
  if (conf.rhoWetConversionIsActive != 0 && !(conf.a_rhoWet > 0)) {
    ruvoLogError(kSource, 262, "a_rhoWet must be positive when the wet conversion is active");
    return 1;
  }
  if (grid != nullptr) {
    // Every cell must be a supported element that gets at least one sample.
    int lastType = -1;
    for (vtkIdType i = 0; i < grid->GetNumberOfCells(); ++i) {
      const int type = grid->GetCellType(i);
      if (type == lastType) {
        continue;
      }
      const int minimum = Element::MinimumStepsForCellType(type);
      if (minimum == 0) {
        ReportUnsupportedCell(grid, i);
        return 1;
      }
      if (conf.m_IntegrationSteps < minimum) {
        std::string msg = "StepsNumber " + std::to_string(conf.m_IntegrationSteps) +
                          " gives no sample point to " + CellText(i, type) + "; at least " +
                          std::to_string(minimum) + " is needed";
        ruvoLogError(kSource, 283, msg.c_str());
        return 1;
      }
      lastType = type;
    }
  }
  return 0;
}

int appOpQuorvel::Compute(vtkUnstructuredGrid* grid, ElementMaterialRecord* records, bool eModality)
{
  const QuorvelConfiguration conf = m_Configuration;
  const int steps = conf.m_IntegrationSteps;
  const vtkIdType count = grid->GetNumberOfCells();

  ruvoProgressBarHelper progress(m_Listener);
  progress.SetTextMode(m_TestMode);
  progress.InitProgressBar("Computing elements data...", true);

  m_ElementsOutside = 0;
  int64_t degenerate = 0;
  int lastPercent = 0;
  // One element per cell type, its nodes refilled for every cell of that type.
  std::unique_ptr<Element> elements[VTK_NUMBER_OF_CELL_TYPES];
  for (vtkIdType i = 0; i < count; ++i) {
    const int type = grid->GetCellType(i);
    std::unique_ptr<Element>& element = elements[type];
    if (element) {
      if (FillElementNodes(grid, i, *element) != 0) {
        element.reset();
      }
    } else {
      element.reset(CreateElement(grid, i));
    }
    if (!element) {
      progress.CloseProgressBar();
      return 1;
    }
    const uint64_t outsideBefore = g_Sampler->GetNumberOfOutsideSamples();
    double sumHU = 0, sumW = 0;
    element->Integrate(&appOpQuorvel::SampleHU, steps, sumHU, sumW);
    double sumE = 0, sumW2 = 0;
    if (eModality) {
      element->Integrate(&appOpQuorvel::SampleElasticity, steps, sumE, sumW2);
    }
    if (g_Sampler->GetNumberOfOutsideSamples() != outsideBefore) {
      ++m_ElementsOutside;
    }

    double meanHU = 0, meanE = 0;
    if (sumW != 0) {
      meanHU = sumHU / sumW;
      meanE = sumE / sumW;
    } else {
      ++degenerate;
    }
    ElementMaterialRecord& record = records[i];
    ComputeMaterial(meanHU, eModality ? &meanE : nullptr, conf, record);
    record.cell = i;
    // A mean that is not finite would pass for a mapped element (minus
    // infinity even floors to a plausible density), so the run stops here.
    const bool source = !std::isfinite(meanHU) || (eModality && !std::isfinite(meanE));
    if (source || !IsFinite(record)) {
      m_ErrorMessage = "The density or modulus of " + ElementText(grid, i) + " is not finite: ";
      m_ErrorMessage += source ? "the CT values sampled there are not finite (NaN or infinity "
                                 "in the CT source)"
                               : "the calibration or the law overflows there";
      ruvoLogError(kSource, 330, m_ErrorMessage.c_str());
      progress.CloseProgressBar();
      return 1;
    }
    const int percent = static_cast<int>((i + 1) * 100 / count);
    if (percent != lastPercent) {
      progress.UpdateProgressBar(percent);
      lastPercent = percent;
    }
  }
  progress.CloseProgressBar();

  if (m_ElementsOutside > 0) {
    ruvoLogMessage("%lld of %lld elements had samples outside the volume (counted as 0)",
                   static_cast<long long>(m_ElementsOutside),
                   static_cast<long long>(count));
  }
  if (degenerate > 0) {
    std::string msg =
      std::to_string(degenerate) + " elements have no volume; their mean CT value is taken as 0";
    ruvoLogWarning(kSource, 345, msg.c_str());
  }
  return 0;
}

int appOpQuorvel::ComputeByHUIntegration(vtkUnstructuredGrid* grid, ElementMaterialRecord* records)
{
  return Compute(grid, records, false);
}

int appOpQuorvel::ComputeByEIntegration(vtkUnstructuredGrid* grid, ElementMaterialRecord* records)
{
  return Compute(grid, records, true);
}

vtkUnstructuredGrid* appOpQuorvel::AlignMeshToVolume(vtkUnstructuredGrid* grid,
                                                     const ruvoMatrix* meshPose,
                                                     const ruvoMatrix* volumePose,
                                                     bool& made)
{
  made = false;
  if (grid == nullptr) {
    return nullptr;
  }
  if (IsIdentity(meshPose) && IsIdentity(volumePose)) {
    return grid;
  }
  double mesh[16], volume[16], inverse[16], m[16];
  ruvoMatrix::Identity(mesh);
  ruvoMatrix::Identity(volume);
  if (meshPose != nullptr) {
    std::copy(meshPose->GetElements(), meshPose->GetElements() + 16, mesh);
  }
  if (volumePose != nullptr) {
    std::copy(volumePose->GetElements(), volumePose->GetElements() + 16, volume);
  }
  ruvoMatrix::Identity(inverse);
  ruvoMatrix::Invert(volume, inverse);
  ruvoMatrix::Multiply4x4(inverse, mesh, m);

  vtkNew<vtkTransform> transform;
  transform->SetMatrix(m);
  vtkNew<vtkTransformFilter> filter;
  filter->SetTransform(transform);
  filter->SetInputData(grid);
  filter->Update();
  vtkUnstructuredGrid* working = vtkUnstructuredGrid::New();
  working->DeepCopy(filter->GetOutput());
  made = true;
  return working;
}

void appOpQuorvel::AddMaterialArrays(int64_t count,
                                     const ElementMaterialRecord* records,
                                     vtkUnstructuredGrid* grid)
{
  vtkNew<vtkDoubleArray> ex;
  vtkNew<vtkDoubleArray> nuxy;
  vtkNew<vtkDoubleArray> dens;
  ex->SetName("EX");
  nuxy->SetName("NUXY");
  dens->SetName("DENS");
  for (vtkDoubleArray* a : { ex.Get(), nuxy.Get(), dens.Get() }) {
    a->SetNumberOfComponents(1);
    a->SetNumberOfTuples(count);
    a->Fill(0.0);
  }
  for (int64_t i = 0; i < count; ++i) {
    const ElementMaterialRecord& r = records[i];
    if (r.cell < 0 || r.cell >= count) {
      continue;
    }
    double d = r.rhoQCT;
    if (m_Configuration.m_DensityOutput == 2) {
      d = r.rhoWet;
    } else if (m_Configuration.m_DensityOutput == 1) {
      d = r.rhoAsh;
    }
    dens->SetValue(r.cell, d);
    ex->SetValue(r.cell, r.E);
    nuxy->SetValue(r.cell, m_Configuration.m_PoissonRatio);
  }

  vtkNew<vtkUnstructuredGrid> result;
  result->SetPoints(grid->GetPoints());
  result->SetCells(grid->GetCellTypesArray(), grid->GetCells());
  result->GetPointData()->DeepCopy(grid->GetPointData());
  result->GetFieldData()->DeepCopy(grid->GetFieldData());
  result->GetCellData()->DeepCopy(grid->GetCellData());
  vtkCellData* cd = result->GetCellData();
  for (vtkDoubleArray* a : { ex.Get(), nuxy.Get(), dens.Get() }) {
    cd->RemoveArray(a->GetName());
    cd->AddArray(a);
  }
  result->Modified();
  if (m_OutputMesh != nullptr) {
    m_OutputMesh->SetData(result, 0.0, ruvoVMEGeneric::VME_REFERENCE_DATA);
  }
}

void appOpQuorvel::SetConfigurationTag(ruvoVME* node, const char* key, double value)
{
  QuorvelSetConfigurationTag(node, key, value);
}

void appOpQuorvel::StoreConfigurationTags(ruvoVME* node, const QuorvelConfiguration& conf)
{
  QuorvelStoreConfigurationTags(node, conf);
}

int appOpQuorvel::Execute()
{
  m_ErrorMessage.clear();
  ruvoVMEMesh* input = ruvoVMEMesh::SafeDownCast(m_Input);
  if (input == nullptr) {
    ruvoLogError(kSource, 480, "Quorvel needs a mesh as input");
    return 1;
  }
  vtkDataSet* huData = nullptr;
  if (m_HUSource != nullptr && m_HUSource->GetOutput() != nullptr) {
    m_HUSource->GetOutput()->Update();
    huData = m_HUSource->GetOutput()->GetVTKData();
  }
  if (huData == nullptr) {
    ruvoLogError(kSource, 490, "Quorvel needs an HU source with data");
    return 1;
  }
  vtkUnstructuredGrid* inputGrid = nullptr;
  if (auto* out = ruvoVMEOutputMesh::SafeDownCast(input->GetOutput())) {
    out->Update();
    inputGrid = out->GetUnstructuredGridData();
  }
  if (inputGrid == nullptr) {
    ruvoLogError(kSource, 500, "The input mesh has no unstructured grid");
    return 1;
  }
  if (ValidateConfiguration(m_Configuration, inputGrid) != 0) {
    return 1;
  }

  // Sampler bound before any output is made, so a bad source leaves nothing.
  ruvoObjectPointer<appDataInterpolator> sampler(appDataInterpolator::New());
  if (sampler->SetSource(huData) != 0) {
    ruvoLogError(kSource, 512, "The HU source cannot be sampled");
    return 1;
  }
  sampler->m_PolyDataSwitch = m_PolyDataSampling;

  CreateOutputMesh();
  if (m_OutputMesh == nullptr) {
    ruvoLogError(kSource, 519, "Cannot create the result mesh");
    return 1;
  }

  ruvoMatrix meshPose;
  ruvoMatrix volumePose;
  m_OutputMesh->GetOutput()->GetAbsMatrix(meshPose);
  m_HUSource->GetOutput()->GetAbsMatrix(volumePose);

  auto* meshOutput = ruvoVMEOutputMesh::SafeDownCast(m_OutputMesh->GetOutput());
  meshOutput->Update();
  vtkUnstructuredGrid* grid = meshOutput->GetUnstructuredGridData();

  bool made = false;
  vtkUnstructuredGrid* working =
    grid != nullptr ? AlignMeshToVolume(grid, &meshPose, &volumePose, made) : nullptr;
  if (working == nullptr) {
    ruvoLogError(kSource, 530, "The result mesh has no unstructured grid");
    m_OutputMesh->ReparentTo(nullptr);
    m_OutputMesh->UnRegister(this);
    m_OutputMesh = nullptr;
    return 1;
  }

  MappingStateGuard guard;
  g_Sampler = sampler.get();
  g_Configuration = m_Configuration;

  const vtkIdType count = working->GetNumberOfCells();
  std::vector<ElementMaterialRecord> records(static_cast<std::size_t>(count));
  int rc = m_Configuration.m_YoungModuleCalculationModality != 0
             ? ComputeByEIntegration(working, records.data())
             : ComputeByHUIntegration(working, records.data());
  if (rc == 0) {
    AddMaterialArrays(count, records.data(), grid);
    StoreConfigurationTags(m_OutputMesh, m_Configuration);
  }
  if (made) {
    working->Delete();
  }
  if (rc != 0) {
    // No half-made result: take the mesh out of the tree and release it.
    m_OutputMesh->ReparentTo(nullptr);
    m_OutputMesh->UnRegister(this);
    m_OutputMesh = nullptr;
    return 1;
  }
  return 0;
}
