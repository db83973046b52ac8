/*
 * Maps CT values onto the cells of an unstructured mesh and writes the resulting density, modulus
 * and Poisson ratio as the cell arrays DENS, EX and NUXY. Execute checks the inputs, makes the
 * output mesh, brings its points into the volume's frame, fills the file-level state and runs
 * Compute; AddMaterialArrays then attaches the records Compute filled. Compute integrates each
 * cell on worker threads in blocks and merges the blocks in cell order, so counts and the reported
 * failure do not depend on thread timing. The sampler, source, configuration and modulus table at
 * file level must be set before Compute and stay unchanged while it runs, so only one mapping can
 * run at a time in a process.
 */
#include "appOpQuorvel.h"

#include "Element.h"
#include "QuorvelConfigurationTags.h"
#include "appDataInterpolator.h"
#include "appOpQuorvelReports.h"
#include "ruvoHugePages.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoMeshConnectivity.h"
#include "ruvoObjectPointer.h"
#include "ruvoProgressBarHelper.h"
#include "ruvoThreads.h"
#include "ruvoUtilities.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMEOutputMesh.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDataSet.h>
#include <vtkDoubleArray.h>
#include <vtkFieldData.h>
#include <vtkMatrix4x4.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>
#include <vtkTransformFilter.h>
#include <vtkUnstructuredGrid.h>

#include <vtkIdList.h>
#include <vtkType.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {
using appOpQuorvelReports::Alike;
using appOpQuorvelReports::CellText;
using appOpQuorvelReports::ElementText;
using appOpQuorvelReports::FlatVolumeText;
using appOpQuorvelReports::kSource;
using appOpQuorvelReports::MeshAndVolumeBounds;
using appOpQuorvelReports::PlacementWarnings;
using appOpQuorvelReports::WhollyOutsideModulusText;
using appOpQuorvelReports::WhollyOutsideRefusalText;

// Takes the place of a density that comes out zero or negative, after the calibration and again
// after the correction. NaN is not replaced, because NaN <= 0 is false, so Compute's finiteness
// check still sees it.
const double kDensityFloor = 0.000001;

// State of the running mapping, read by the integration callbacks. Written
// before the element loop and only read while it runs; each worker samples
// through its own sampler (t_Sampler, set for the blocks it computes).
appDataInterpolator* g_Sampler = nullptr;
// Borrowed from the HU source for the length of the run; Compute hands it to the sampler pool and
// to the message texts.
vtkDataSet* g_Source = nullptr;
QuorvelConfiguration g_Configuration;
thread_local appDataInterpolator* t_Sampler = nullptr;

// E of every value of an 8- or 16-bit integer volume, so that each stored
// value goes through the law once per run instead of once per sample.
std::vector<double> g_ElasticityTable;
// The CT value of entry 0: entry k holds the modulus of g_ElasticityTableLowest + k.
double g_ElasticityTableLowest = 0;

// Gives the sampler of the block this thread is computing, else the run's own. It is null when no
// mapping runs, which SampleHU and SampleElasticity answer with 0.
appDataInterpolator* CurrentSampler()
{
  return t_Sampler != nullptr ? t_Sampler : g_Sampler;
}

// The sums of an element's integration, taken from its sample points by the
// sampler: HU x weight, and E x weight in the E modality.
class ElementSums : public ElementSampleSink
{
public:
  // The sampler is borrowed and must be the one whose outside counter the caller reads, since
  // samples is compared with that counter.
  ElementSums(appDataInterpolator* sampler, bool eModality)
    : m_Sampler(sampler)
    , m_EModality(eModality)
  {
  }

  // Adds to the running sums, so an element may deliver its points in several runs. The caller
  // must zero hu, E and samples before each element.
  void Take(const double* points, const double* weights, std::size_t n) override
  {
    samples += n;
    if (m_EModality) {
      // The declared pointer type selects the one-argument overload, which reads g_Configuration;
      // a transform has no room for a configuration argument.
      double (*law)(double) = &appOpQuorvel::ElasticityFromHU;
      m_Sampler->AddWeightedPairs(points, weights, n, law, hu, E);
    } else {
      // E stays 0 here; ComputeMaterial later derives the modulus from the mean CT value instead.
      m_Sampler->AddWeighted(points, weights, n, nullptr, hu);
    }
  }

  double hu = 0.0;
  double E = 0.0;
  uint64_t samples = 0;

private:
  appDataInterpolator* m_Sampler;
  bool m_EModality;
};

// Fills the table for the volume's value type when it is small enough.
void TabulateElasticity(vtkDataSet* source, const QuorvelConfiguration& conf)
{
  // Emptied first, because an empty table is how the callers learn that there is none, whichever
  // return below is taken.
  g_ElasticityTable.clear();
  vtkDataArray* values = source->GetPointData()->GetScalars();
  if (values == nullptr) {
    return;
  }
  double lowest = 0;
  std::size_t size = 0;
  switch (values->GetDataType()) {
    case VTK_CHAR:
    case VTK_SIGNED_CHAR:
      // Signed types start below zero, so lowest shifts the index; the unsigned cases keep lowest
      // at 0.
      lowest = -128;
      size = 256;
      break;
    case VTK_UNSIGNED_CHAR:
      size = 256;
      break;
    case VTK_SHORT:
      lowest = -32768;
      size = 65536;
      break;
    case VTK_UNSIGNED_SHORT:
      size = 65536;
      break;
    // Wider integers and floating-point values have too many possible values to list; their
    // samples go through the law one by one.
    default:
      return;
  }
  g_ElasticityTableLowest = lowest;
  g_ElasticityTable.resize(size);
  for (std::size_t k = 0; k < size; ++k) {
    // For a short volume, entry 33768 holds the modulus of -32768 + 33768 = 1000 HU.
    g_ElasticityTable[k] = appOpQuorvel::ElasticityFromHU(lowest + double(k), conf);
  }
}

// The cell's leading points into the element's nodes; 1 when the cell has
// fewer points than the element needs. Safe from several threads when the
// connectivity can be shared or `scratch` is the caller's own list.
int CopyCellNodes(vtkUnstructuredGrid* grid, int64_t cellId, Element& element, vtkIdList* scratch)
{
  vtkIdType npts = 0;
  const vtkIdType* ids = nullptr;
  // With a scratch list the point ids are copied into memory the caller owns. Without one, ids may
  // point into storage of the grid, which is fit for several threads only if that storage is
  // shareable.
  if (scratch != nullptr) {
    grid->GetCells()->GetCellAtId(cellId, scratch);
    npts = scratch->GetNumberOfIds();
    ids = scratch->GetPointer(0);
  } else {
    grid->GetCellPoints(cellId, npts, ids);
  }
  const int nodes = element.GetNumberOfNodes();
  // A cell with more points than the element has nodes is accepted, and its extra points are
  // ignored.
  if (nodes > npts) {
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

// Tests the modulus and each of the three densities, as an overflow in one conversion need not
// show in the others: a bounded modulus can be finite over an infinite density.
bool IsFinite(const ElementMaterialRecord& r)
{
  return std::isfinite(r.rhoQCT) && std::isfinite(r.rhoAsh) && std::isfinite(r.rhoWet) &&
         std::isfinite(r.E);
}

// A null pose counts as the identity, so callers may leave one out.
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
  // Runs on each way out of Execute once the guard exists, and before the sampler is released,
  // since the guard is declared after it. Assigning a new vector gives the table's memory back,
  // which clear() would keep.
  ~MappingStateGuard()
  {
    g_Sampler = nullptr;
    g_Source = nullptr;
    g_ElasticityTable = std::vector<double>();
  }
};
} // namespace

appOpQuorvel::appOpQuorvel(const char* label)
  : appOpQuorvelCommon(label)
{
}

appOpQuorvel::~appOpQuorvel() = default;

// Hands on only the label; nothing here carries over the configuration or the HU source.
ruvoOp* appOpQuorvel::Copy()
{
  appOpQuorvel* op = new appOpQuorvel(m_Label.GetCStr());
  ruvoObject::MarkHeapObject(op);
  return op;
}

// A straight line in HU, floored. With slope 0.001 and intercept 0, 800 HU gives 0.8, while -50 HU
// gives -0.05 and so becomes 0.000001.
double appOpQuorvel::CalibratedDensity(double hu, const QuorvelConfiguration& conf)
{
  double rho = hu * conf.rhoSlope + conf.rhoIntercept;
  return rho <= 0 ? kDensityFloor : rho;
}

// Type 0 applies one line to every density, type 1 one of three lines. Another type, or an
// inactive correction, leaves the density as it is.
double appOpQuorvel::CorrectedDensity(double rhoQCT, const QuorvelConfiguration& conf)
{
  double rho = rhoQCT;
  if (conf.rhoCalibrationCorrectionIsActive != 0) {
    if (conf.rhoCalibrationCorrectionType == 0) {
      rho = rho * conf.b_CalibrationCorrection + conf.a_CalibrationCorrection;
    } else if (conf.rhoCalibrationCorrectionType == 1) {
      // Both limits belong to the middle line: a density equal to rhoQCT1 or to rhoQCT2 is
      // corrected by it.
      if (rho < conf.rhoQCT1) {
        rho = rho * conf.b_RhoQCTLessThanRhoQCT1 + conf.a_RhoQCTLessThanRhoQCT1;
      } else if (rho <= conf.rhoQCT2) {
        rho = rho * conf.b_RhoQCTBetweenRhoQCT1AndRhoQCT2 + conf.a_RhoQCTBetweenRhoQCT1AndRhoQCT2;
      } else {
        rho = rho * conf.b_RhoQCTBiggerThanRhoQCT2 + conf.a_RhoQCTBiggerThanRhoQCT2;
      }
    }
  }
  // Floored again, because a negative intercept can push a small positive density below zero.
  return rho <= 0 ? kDensityFloor : rho;
}

// Divides by a_rhoWet, so 0.6 with a_rhoWet 0.5 gives 1.2. ValidateConfiguration refuses a divisor
// that is not positive while the conversion is active.
double appOpQuorvel::WetDensity(double rhoAsh, const QuorvelConfiguration& conf)
{
  if (conf.rhoWetConversionIsActive != 0) {
    return rhoAsh / conf.a_rhoWet;
  }
  return rhoAsh;
}

// Infinity is cut to maxElasticity like any large modulus, but NaN fails both comparisons and
// comes back unchanged. That is why an overflow can be hidden in E yet still show in the
// densities.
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

// Selects the coefficients by density and evaluates that piece of the law. With three intervals,
// rho1 and rho2 themselves belong to the middle one.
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
  double E = QuorvelLawPiece{ a, b, c }.At(rho);
  // In this mode each evaluation is bounded, so in the E modality the samples are cut before they
  // are averaged. Otherwise ComputeMaterial bounds the element's modulus once.
  if (conf.m_ElasticityBoundsOnInteg != 0) {
    E = BoundElasticity(E, conf);
  }
  return E;
}

// The whole chain for one CT value. The order matters: the correction expects a calibrated
// density, the wet conversion a corrected one, and the law takes the result of all three.
double appOpQuorvel::ElasticityFromHU(double hu, const QuorvelConfiguration& conf)
{
  double rho = CalibratedDensity(hu, conf);
  rho = CorrectedDensity(rho, conf);
  rho = WetDensity(rho, conf);
  return ComputeElasticity(rho, conf);
}

// Fits the sampler's transform type. It reads g_Configuration, so it gives the running mapping's
// law only after Execute has set that.
double appOpQuorvel::ElasticityFromHU(double hu)
{
  return ElasticityFromHU(hu, g_Configuration);
}

// Fills the densities from the mean CT value and returns -1 when the modulus is at or was raised
// to the minimum, 1 for the maximum, else 0. A null meanE takes the modulus from the law at the
// mean density; otherwise the mean of the sample moduli is used, which differs when the law is not
// a straight line.
int appOpQuorvel::ComputeMaterial(double meanHU,
                                  const double* meanE,
                                  const QuorvelConfiguration& conf,
                                  ElementMaterialRecord& record)
{
  record.rhoQCT = CalibratedDensity(meanHU, conf);
  record.rhoAsh = CorrectedDensity(record.rhoQCT, conf);
  record.rhoWet = WetDensity(record.rhoAsh, conf);
  record.E = meanE != nullptr ? *meanE : ComputeElasticity(record.rhoWet, conf);
  if (conf.m_ElasticityBoundsOnInteg == 0) {
    // The test uses the modulus before bounding, so an element that lands exactly on a bound by
    // itself is not counted. With a minimum of 10, a modulus of 4 is stored as 10 and returns -1,
    // while 10 returns 0.
    const double unbounded = record.E;
    record.E = BoundElasticity(unbounded, conf);
    return unbounded < conf.minElasticity ? -1 : unbounded > conf.maxElasticity ? 1 : 0;
  }
  // The mean of samples all at a bound may miss it in the last digits.
  return Alike(record.E, conf.minElasticity) ? -1 : Alike(record.E, conf.maxElasticity) ? 1 : 0;
}

double appOpQuorvel::SampleHU(const double point[3])
{
  appDataInterpolator* sampler = CurrentSampler();
  return sampler != nullptr ? sampler->Evaluate(point, nullptr) : 0.0;
}

double appOpQuorvel::SampleElasticity(const double point[3])
{
  double (*transform)(double) = &appOpQuorvel::ElasticityFromHU;
  appDataInterpolator* sampler = CurrentSampler();
  return sampler != nullptr ? sampler->Evaluate(point, transform) : 0.0;
}

// Builds an element with its own nodes filled from the cell. The caller owns the result; null
// means no such cell, an unsupported type or too few points, and each case is reported.
Element* appOpQuorvel::CreateElement(vtkUnstructuredGrid* grid, int64_t cellId)
{
  if (grid == nullptr || cellId < 0 || cellId >= grid->GetNumberOfCells()) {
    ruvoLogError(kSource, 210, "Cannot create an element: no such cell in the mesh");
    return nullptr;
  }
  const int type = grid->GetCellType(cellId);
  int nodesUsed = 0;
  std::unique_ptr<Element> element(Element::NewForCellType(type, &nodesUsed));
  // An element that would leave some of its nodes without a mesh point is refused like an unknown
  // type.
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

// Passes no scratch list, so it reads the ids through the grid itself; Compute's workers call
// CopyCellNodes directly to be able to supply one.
int appOpQuorvel::FillElementNodes(vtkUnstructuredGrid* grid, int64_t cellId, Element& element)
{
  if (CopyCellNodes(grid, cellId, element, nullptr) != 0) {
    ReportUnsupportedCell(grid, cellId);
    return 1;
  }
  return 0;
}

// Returns 0 when the mapping can run, else 1 with the problem logged and, if reason is not null,
// copied there. A null grid limits the check to the configuration.
int appOpQuorvel::ValidateConfiguration(const QuorvelConfiguration& conf,
                                        vtkUnstructuredGrid* grid,
                                        std::string* reason)
{
  const auto refuse = [reason](int line, const std::string& text) {
    ruvoLogError(kSource, line, text.c_str());
    if (reason != nullptr) {
      *reason = text;
    }
    return 1;
  };
  const std::string problem = QuorvelConfigurationProblem(conf);
  if (!problem.empty()) {
    return refuse(250, problem);
  }
  if (conf.densityIntervalsNumber != 0 && conf.densityIntervalsNumber != 1) {
    return refuse(257,
                  "densityIntervalsNumber must be 0 or 1, got " +
                    std::to_string(conf.densityIntervalsNumber));
  }
  // Written as a negated comparison so that NaN is refused along with zero and negative divisors.
  if (conf.rhoWetConversionIsActive != 0 && !(conf.a_rhoWet > 0)) {
    return refuse(262, "a_rhoWet must be positive when the wet conversion is active");
  }
  if (grid != nullptr) {
    // Every cell must be a supported element that gets at least one sample.
    int lastType = -1;
    for (vtkIdType i = 0; i < grid->GetNumberOfCells(); ++i) {
      const int type = grid->GetCellType(i);
      // The checks below depend only on the cell type, so a run of cells of one type is checked
      // once. The number of points in each cell is checked later, by CopyCellNodes.
      if (type == lastType) {
        continue;
      }
      const int minimum = Element::MinimumStepsForCellType(type);
      if (minimum == 0) {
        const std::string text = ReportUnsupportedCell(grid, i);
        if (reason != nullptr) {
          *reason = text;
        }
        return 1;
      }
      // Too few steps would leave the element without samples, and its sums would stay 0 as if it
      // had no volume.
      if (conf.m_IntegrationSteps < minimum) {
        return refuse(283,
                      "StepsNumber " + std::to_string(conf.m_IntegrationSteps) +
                        " gives no sample point to " + CellText(i, type) + "; at least " +
                        std::to_string(minimum) + " is needed");
      }
      lastType = type;
    }
  }
  return 0;
}

namespace {
// Cells per block of the element loop, and waves of at least kWaveBlocks
// blocks (some 16 per run): a wave is computed in parallel, then the calling
// thread reports it in cell order.
const std::size_t kBlockCells = 256;
const std::size_t kWaveBlocks = 16;
const std::size_t kWaves = 16;

// Separates a fault of the mesh, of the CT values and of the calibration or law, since Compute
// words its error message by it.
enum class ElementFailure
{
  None,
  Unsupported,
  NotFiniteSource,
  NotFiniteLaw
};

// What one block found: its first failing cell (the block stops there) and
// its counts up to it.
struct BlockResult
{
  // Stays -1 while no cell has failed.
  int64_t failedCell = -1;
  ElementFailure failure = ElementFailure::None;
  int64_t outside = 0;
  int64_t wholly = 0;  // elements with every sample outside the volume
  int64_t reached = 0; // elements with at least one sample inside the volume
  double whollyLowestE = HUGE_VAL; // the lowest modulus of those wholly outside
  int64_t degenerate = 0;
  int64_t raised = 0;  // to minElasticity
  int64_t lowered = 0; // to maxElasticity
  // Ranges of the elements' moduli and mean CT values.
  double lowestE = HUGE_VAL, highestE = -HUGE_VAL;
  double lowestHU = HUGE_VAL, highestHU = -HUGE_VAL;
};

// Samplers bound to the same source, one per worker; a block borrows one for
// its run. Their state between calls does not change what they answer.
class SamplerPool
{
public:
  // `first` (bound to `source`) is lent first; more are made on demand.
  SamplerPool(appDataInterpolator* first, vtkDataSet* source)
    : m_Source(source)
    , m_PolyDataSwitch(first->m_PolyDataSwitch)
    , m_Free{ first }
  {
  }

  // The E table every sampler made here gets (see TabulateElasticity).
  void SetTransformTable(const double* table, double lowest, std::size_t size)
  {
    // Kept by pointer, so the table must not be resized during the run. Only samplers made later
    // receive it; the first one gets its table in Execute.
    m_Table = table;
    m_TableLowest = lowest;
    m_TableSize = size;
  }

  appDataInterpolator* Acquire()
  {
    // The lock covers the making of a new sampler too, so samplers are bound to the shared source
    // one at a time.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Free.empty()) {
      ruvoObjectPointer<appDataInterpolator> sampler(appDataInterpolator::New());
      sampler->SetSource(m_Source);
      sampler->m_PolyDataSwitch = m_PolyDataSwitch;
      sampler->SetTransformTable(m_Table, m_TableLowest, m_TableSize);
      m_All.push_back(std::move(sampler));
      // Read back from m_All because the local pointer was emptied by the move.
      return m_All.back().get();
    }
    appDataInterpolator* sampler = m_Free.back();
    m_Free.pop_back();
    return sampler;
  }

  void Release(appDataInterpolator* sampler)
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Free.push_back(sampler);
  }

private:
  vtkDataSet* m_Source;
  int m_PolyDataSwitch;
  const double* m_Table = nullptr;
  double m_TableLowest = 0;
  std::size_t m_TableSize = 0;
  std::mutex m_Mutex;
  // Owns the samplers made here. The first one belongs to Execute and appears only in m_Free,
  // which owns nothing.
  std::vector<ruvoObjectPointer<appDataInterpolator>> m_All;
  std::vector<appDataInterpolator*> m_Free;
};
} // namespace

// Fills records[i] for each cell i and returns 0, or 1 with m_ErrorMessage set. Records of cells
// that were not reached after a failure are left as they were, so the caller must not use them
// then.
int appOpQuorvel::Compute(vtkUnstructuredGrid* grid, ElementMaterialRecord* records, bool eModality)
{
  const QuorvelConfiguration conf = m_Configuration;
  const int steps = conf.m_IntegrationSteps;
  const vtkIdType count = grid->GetNumberOfCells();

  ruvoProgressBarHelper progress(m_Listener);
  progress.SetTextMode(m_TestMode);
  progress.InitProgressBar("Computing elements data...", true);

  // A surface is searched through the data set's own point locator, which is
  // not meant for concurrent use: surfaces are sampled on the calling thread.
  SamplerPool pool(g_Sampler, g_Source);
  if (!g_ElasticityTable.empty()) {
    pool.SetTransformTable(
      g_ElasticityTable.data(), g_ElasticityTableLowest, g_ElasticityTable.size());
  }
  const bool parallel = g_Sampler->GetMode() != 2;
  const bool shareable = grid->GetCells()->IsStorageShareable();

  auto computeBlock = [&](std::size_t begin, std::size_t end, BlockResult& result) {
    // A borrowed sampler belongs to this block alone until it is released, because every look-up
    // writes the sampler's fractions, indices and outside counter.
    appDataInterpolator* sampler = parallel ? pool.Acquire() : g_Sampler;
    t_Sampler = sampler;
    vtkSmartPointer<vtkIdList> scratch;
    if (!shareable) {
      scratch = vtkSmartPointer<vtkIdList>::New();
    }
    // One element per cell type, its nodes refilled for every cell of that type.
    std::unique_ptr<Element> elements[VTK_NUMBER_OF_CELL_TYPES];
    ElementSums sums(sampler, eModality);
    for (std::size_t c = begin; c < end; ++c) {
      const vtkIdType i = static_cast<vtkIdType>(c);
      const int type = grid->GetCellType(i);
      std::unique_ptr<Element>& element = elements[type];
      if (!element) {
        int nodesUsed = 0;
        element.reset(Element::NewForCellType(type, &nodesUsed));
        if (element && nodesUsed == element->GetNumberOfNodes()) {
          for (int k = 0; k < nodesUsed; ++k) {
            element->SetNode(k, new ElementNode);
          }
        } else {
          element.reset();
        }
      }
      // scratch is null when the cell storage can be shared, which sends CopyCellNodes down its
      // direct route.
      if (!element || CopyCellNodes(grid, i, *element, scratch) != 0) {
        result.failedCell = i;
        result.failure = ElementFailure::Unsupported;
        break;
      }
      // The counter runs on from cell to cell and block to block, so an element's own share is a
      // difference: 120 before and 128 after means 8 outside, and with 8 samples the element is
      // wholly outside.
      const uint64_t outsideBefore = sampler->GetNumberOfOutsideSamples();
      // The sums Integrate with SampleHU gives (IntegratePair with one
      // EvaluatePair per point, E from the law), a run of points at a time.
      sums.hu = 0;
      sums.E = 0;
      sums.samples = 0;
      double sumW = 0;
      element->Sample(steps, sums, sumW);
      const double sumHU = sums.hu, sumE = sums.E;
      const uint64_t outside = sampler->GetNumberOfOutsideSamples() - outsideBefore;
      if (outside != 0) {
        ++result.outside;
        result.wholly += outside == sums.samples ? 1 : 0;
      }
      // A surface has no outside: each of its samples counts as reached.
      if (outside < sums.samples) {
        ++result.reached;
      }

      double meanHU = 0, meanE = 0;
      // An element whose weights sum to zero keeps means of 0; dividing would give NaN and stop
      // the run as a fault of the CT values.
      if (sumW != 0) {
        meanHU = sumHU / sumW;
        meanE = sumE / sumW;
      } else {
        ++result.degenerate;
      }
      ElementMaterialRecord& record = records[i];
      const int bound = ComputeMaterial(meanHU, eModality ? &meanE : nullptr, conf, record);
      if (outside != 0 && outside == sums.samples) {
        result.whollyLowestE = std::min(result.whollyLowestE, record.E);
      }
      result.raised += bound < 0 ? 1 : 0;
      result.lowered += bound > 0 ? 1 : 0;
      // With the new value as second argument, std::min and std::max keep the old one when the new
      // is NaN, so a failing element does not spoil the range.
      result.lowestE = std::min(result.lowestE, record.E);
      result.highestE = std::max(result.highestE, record.E);
      result.lowestHU = std::min(result.lowestHU, meanHU);
      result.highestHU = std::max(result.highestHU, meanHU);
      // AddMaterialArrays writes to the cell named here, not to the record's position.
      record.cell = i;
      // A mean that is not finite would pass for a mapped element (minus
      // infinity even floors to a plausible density), so the run stops here.
      // Over finite CT values the calibration or law is at fault, in either
      // modality: an infinite modulus got its bound like any other, NaN did not.
      const bool source = !std::isfinite(meanHU);
      // The mean CT value is judged first, since a bad one makes the densities bad as well and
      // would otherwise be blamed on the law.
      if (source || !IsFinite(record)) {
        result.failedCell = i;
        result.failure = source ? ElementFailure::NotFiniteSource : ElementFailure::NotFiniteLaw;
        break;
      }
    }
    // Dropped before the sampler goes back to the pool, so this thread holds no pointer to a
    // sampler another block may borrow.
    t_Sampler = nullptr;
    if (parallel) {
      pool.Release(sampler);
    }
  };

  m_ElementsOutside = 0;
  m_ElementsRaised = 0;
  m_ElementsLowered = 0;
  m_OutsideRefusal.clear();
  int64_t wholly = 0;
  int64_t reached = 0;
  int64_t degenerate = 0;
  // Only its ranges and whollyLowestE are merged; the counts go to the members and the locals
  // above.
  BlockResult all; // the ranges of every block
  int lastPercent = 0;
  const std::size_t cells = static_cast<std::size_t>(count);
  // One million cells give (62500 + 255) / 256 = 245 blocks, or 62720 cells a wave, hence 16
  // waves. Ten thousand cells would give 3 blocks, so the minimum of 16 applies: waves of 4096
  // cells, three in all.
  const std::size_t waveCells =
    kBlockCells * std::max(kWaveBlocks, (cells / kWaves + kBlockCells - 1) / kBlockCells);
  std::vector<BlockResult> results;
  for (std::size_t waveBegin = 0; waveBegin < cells; waveBegin += waveCells) {
    const std::size_t waveEnd = std::min(cells, waveBegin + waveCells);
    // Rounded up for a short last block: 1808 remaining cells make 8 blocks, the last one of 16
    // cells.
    const std::size_t blocks = (waveEnd - waveBegin + kBlockCells - 1) / kBlockCells;
    results.assign(blocks, BlockResult());
    // Blocks after one that failed are not needed.
    std::atomic<std::size_t> firstFailed{ blocks };
    auto work = [&](std::size_t begin, std::size_t end) {
      // Relies on each range starting at a multiple of kBlockCells, so that every block has a
      // result of its own and no two threads write to the same one.
      const std::size_t block = begin / kBlockCells;
      // Blocks before the failed one must still run, since they may hold an earlier failure. A
      // stale value read here only costs a block whose result is not used.
      if (block > firstFailed.load(std::memory_order_relaxed)) {
        return;
      }
      BlockResult& result = results[block];
      computeBlock(waveBegin + begin, waveBegin + end, result);
      if (result.failure != ElementFailure::None) {
        std::size_t lowest = firstFailed.load();
        // Lowers firstFailed to the smallest failing block. A failed exchange reloads lowest, so
        // the loop ends as soon as another thread has stored a smaller number.
        while (block < lowest && !firstFailed.compare_exchange_weak(lowest, block)) {
        }
      }
    };
    if (parallel) {
      ruvoThreads::For(waveEnd - waveBegin, kBlockCells, work);
    } else {
      // The whole wave is one call starting at 0, so only results[0] is filled and the other
      // entries are dropped.
      work(0, waveEnd - waveBegin);
      results.resize(1);
    }

    // The blocks in cell order, as the cells were visited one by one.
    int64_t failedCell = -1;
    ElementFailure failure = ElementFailure::None;
    for (const BlockResult& r : results) {
      m_ElementsOutside += r.outside;
      wholly += r.wholly;
      all.whollyLowestE = std::min(all.whollyLowestE, r.whollyLowestE);
      reached += r.reached;
      degenerate += r.degenerate;
      m_ElementsRaised += r.raised;
      m_ElementsLowered += r.lowered;
      all.lowestE = std::min(all.lowestE, r.lowestE);
      all.highestE = std::max(all.highestE, r.highestE);
      all.lowestHU = std::min(all.lowestHU, r.lowestHU);
      all.highestHU = std::max(all.highestHU, r.highestHU);
      // Stops at the first failure in cell order; later blocks may have been skipped or cut short,
      // so their counts mean nothing.
      if (r.failure != ElementFailure::None) {
        failedCell = r.failedCell;
        failure = r.failure;
        break;
      }
    }
    // After a failure the progress bar advances only over the cells before the failed one.
    const int64_t reported = failedCell >= 0 ? failedCell : static_cast<int64_t>(waveEnd);
    for (int64_t i = static_cast<int64_t>(waveBegin); i < reported; ++i) {
      const int percent = static_cast<int>((i + 1) * 100 / count);
      // The bar is touched only when the whole percentage changes, not once per cell.
      if (percent != lastPercent) {
        progress.UpdateProgressBar(percent);
        lastPercent = percent;
      }
    }
    if (failure == ElementFailure::Unsupported) {
      m_ErrorMessage = ReportUnsupportedCell(grid, failedCell);
      progress.CloseProgressBar();
      return 1;
    }
    if (failure != ElementFailure::None) {
      m_ErrorMessage =
        "The density or modulus of " + ElementText(grid, failedCell) + " is not finite: ";
      m_ErrorMessage += failure == ElementFailure::NotFiniteSource
                          ? "the CT values sampled there are not finite (NaN or infinity "
                            "in the CT source)"
                          : "the calibration or the law overflows there";
      ruvoLogError(kSource, 330, m_ErrorMessage.c_str());
      progress.CloseProgressBar();
      return 1;
    }
  }
  progress.CloseProgressBar();

  // Every element at the value of empty space would pass for a mapped mesh.
  if (count > 0 && reached == 0) {
    const std::string bounds = " (" + MeshAndVolumeBounds(grid, g_Source, m_VolumePose) + ")";
    const std::string flat = FlatVolumeText(g_Source);
    m_ErrorMessage = flat.empty()
                       ? "The mesh lies wholly outside the CT volume: no sample point "
                         "of any element is inside it" +
                           bounds
                       : flat + ", so no sample point of any element lies inside it" + bounds;
    ruvoLogError(kSource, 340, m_ErrorMessage.c_str());
    return 1;
  }
  const std::string whollyGet = WhollyOutsideModulusText(eModality, conf);
  m_Warnings =
    PlacementWarnings(grid, g_Source, m_VolumePose, count, m_ElementsOutside, wholly, whollyGet);
  // This does not fail the run: Compute still returns 0 and leaves the text in m_OutsideRefusal.
  // It is set when an element wholly outside the volume got a modulus of zero or less.
  if (wholly > 0 && all.whollyLowestE <= 0) {
    m_OutsideRefusal = WhollyOutsideRefusalText(
      grid, g_Source, m_VolumePose, count, wholly, eModality, whollyGet, all.whollyLowestE);
  }
  if (degenerate > 0) {
    std::string msg =
      std::to_string(degenerate) + " elements have no volume; their mean CT value is taken as 0";
    ruvoLogWarning(kSource, 345, msg.c_str());
  }
  // The last argument tells whether the mean CT values vary over the mesh; equal ones give equal
  // moduli whatever the bounds are.
  ReportBounds(count, all.lowestE, all.highestE, !Alike(all.lowestHU, all.highestHU));
  return 0;
}

// The modulus comes from the law at each element's mean density.
int appOpQuorvel::ComputeByHUIntegration(vtkUnstructuredGrid* grid, ElementMaterialRecord* records)
{
  return Compute(grid, records, false);
}

// The modulus is the weighted mean of the sample moduli; the densities still come from the mean CT
// value.
int appOpQuorvel::ComputeByEIntegration(vtkUnstructuredGrid* grid, ElementMaterialRecord* records)
{
  return Compute(grid, records, true);
}

// Returns the grid itself, with made false, when both poses are the identity; otherwise a new grid
// with made true, which the caller must Delete. A null grid gives null.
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
  // Takes a point from the mesh's frame to the world, then into the volume's frame. With the mesh
  // shifted by 10 in x and the volume by 4, a point at x = 0 goes to 10 and then to 6.
  ruvoMatrix::Multiply4x4(inverse, mesh, m);

  vtkNew<vtkTransform> transform;
  transform->SetMatrix(m);
  vtkNew<vtkTransformFilter> filter;
  filter->SetTransform(transform);
  filter->SetInputData(grid);
  filter->Update();
  vtkUnstructuredGrid* working = vtkUnstructuredGrid::New();
  // Copied so that the returned grid does not depend on the filter, which is released on return.
  working->DeepCopy(filter->GetOutput());
  made = true;
  return working;
}

// Builds a new grid from the untransformed one, so the result keeps the mesh's own coordinates,
// and gives it to the output mesh.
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
  }
  // Taken after the arrays have their final size, as resizing could move the memory. The workers
  // write through these pointers without a lock, which holds because each record names a different
  // cell.
  double* exValues = ex->GetPointer(0);
  double* nuxyValues = nuxy->GetPointer(0);
  double* densValues = dens->GetPointer(0);
  // Zeros first, then each record's values at its cell (one record per
  // cell), both passes on the worker threads.
  const std::size_t cells = static_cast<std::size_t>(count);
  ruvoThreads::For(cells, kBlockCells * 16, [&](std::size_t begin, std::size_t end) {
    std::fill(exValues + begin, exValues + end, 0.0);
    std::fill(nuxyValues + begin, nuxyValues + end, 0.0);
    std::fill(densValues + begin, densValues + end, 0.0);
  });
  // Output 2 selects the wet density and 1 the ash density; any other value gives rhoQCT.
  const int densityOutput = m_Configuration.m_DensityOutput;
  const double poisson = m_Configuration.m_PoissonRatio;
  ruvoThreads::For(cells, kBlockCells * 16, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const ElementMaterialRecord& r = records[i];
      // A record that names no cell of the mesh is skipped, and the zeros of the first pass remain
      // where nothing is written.
      if (r.cell < 0 || r.cell >= count) {
        continue;
      }
      double d = r.rhoQCT;
      if (densityOutput == 2) {
        d = r.rhoWet;
      } else if (densityOutput == 1) {
        d = r.rhoAsh;
      }
      densValues[r.cell] = d;
      exValues[r.cell] = r.E;
      nuxyValues[r.cell] = poisson;
    }
  });

  vtkNew<vtkUnstructuredGrid> result;
  // Points and cells are shared with the input grid, while the attribute sets are copied, so
  // replacing arrays below leaves the grid's own cell data untouched.
  result->SetPoints(grid->GetPoints());
  result->SetCells(grid->GetCellTypesArray(), grid->GetCells());
  result->GetPointData()->DeepCopy(grid->GetPointData());
  result->GetFieldData()->DeepCopy(grid->GetFieldData());
  result->GetCellData()->DeepCopy(grid->GetCellData());
  vtkCellData* cd = result->GetCellData();
  for (vtkDoubleArray* a : { ex.Get(), nuxy.Get(), dens.Get() }) {
    // A mesh that already carries an array of this name gets the new values in its place.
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

// Returns 0 with the result in m_OutputMesh, or 1 with m_ErrorMessage set and no output mesh left
// by this run. Checks that need no output come first, so that most refusals have nothing to undo.
int appOpQuorvel::Execute()
{
  m_ErrorMessage.clear();
  m_Warnings.clear();
  m_OutsideRefusal.clear();
  const auto refuse = [this](int line, const char* text) {
    m_ErrorMessage = text;
    ruvoLogError(kSource, line, text);
    return 1;
  };
  ruvoVMEMesh* input = ruvoVMEMesh::SafeDownCast(m_Input);
  if (input == nullptr) {
    return refuse(480, "Quorvel needs a mesh as input");
  }
  vtkDataSet* huData = nullptr;
  if (m_HUSource != nullptr && m_HUSource->GetOutput() != nullptr) {
    // Updated before the data is fetched, so that the mapping reads the source's current values.
    m_HUSource->GetOutput()->Update();
    huData = m_HUSource->GetOutput()->GetVTKData();
  }
  if (huData == nullptr) {
    return refuse(490, "Quorvel needs an HU source with data");
  }
  vtkUnstructuredGrid* inputGrid = nullptr;
  if (auto* out = ruvoVMEOutputMesh::SafeDownCast(input->GetOutput())) {
    out->Update();
    inputGrid = out->GetUnstructuredGridData();
  }
  if (inputGrid == nullptr) {
    return refuse(500, "The input mesh has no unstructured grid");
  }
  if (ValidateConfiguration(m_Configuration, inputGrid, &m_ErrorMessage) != 0) {
    return 1;
  }
  // Cells are read by point index below: one naming a point the mesh does
  // not have would read past the points.
  if (inputGrid->GetNumberOfCells() > 0) {
    std::string problem;
    if (ruvoCheckMeshConnectivity(inputGrid, problem) != 0) {
      m_ErrorMessage = "The input mesh cannot be mapped: " + problem;
      ruvoLogError(kSource, 505, m_ErrorMessage.c_str());
      return 1;
    }
  }

  // Sampler bound before any output is made, so a bad source leaves nothing.
  ruvoObjectPointer<appDataInterpolator> sampler(appDataInterpolator::New());
  if (sampler->SetSource(huData) != 0) {
    return refuse(512, ("The HU source cannot be sampled: " + sampler->GetSourceProblem()).c_str());
  }
  // Must be set before Compute, whose pool copies the switch to the samplers it makes.
  sampler->m_PolyDataSwitch = m_PolyDataSampling;

  CreateOutputMesh();
  if (m_OutputMesh == nullptr) {
    return refuse(519, "Cannot create the result mesh");
  }

  ruvoMatrix meshPose;
  ruvoMatrix volumePose;
  // The pose is that of the output mesh just created, because its points are the ones sampled.
  m_OutputMesh->GetOutput()->GetAbsMatrix(meshPose);
  m_HUSource->GetOutput()->GetAbsMatrix(volumePose);
  // Kept as a member because Compute needs it for its messages on where the mesh lies relative to
  // the volume.
  std::copy(volumePose.GetElements(), volumePose.GetElements() + 16, m_VolumePose);

  auto* meshOutput = ruvoVMEOutputMesh::SafeDownCast(m_OutputMesh->GetOutput());
  meshOutput->Update();
  vtkUnstructuredGrid* grid = meshOutput->GetUnstructuredGridData();

  bool made = false;
  vtkUnstructuredGrid* working =
    grid != nullptr ? AlignMeshToVolume(grid, &meshPose, &volumePose, made) : nullptr;
  if (working == nullptr) {
    // Only logs and stores the message; the output mesh already exists here and must be taken out
    // of the tree and released before returning.
    refuse(530, "The result mesh has no unstructured grid");
    m_OutputMesh->ReparentTo(nullptr);
    m_OutputMesh->UnRegister(this);
    m_OutputMesh = nullptr;
    return 1;
  }

  // Declared after the sampler and before the globals are set, so they are cleared on return while
  // the sampler still exists.
  MappingStateGuard guard;
  g_Sampler = sampler.get();
  g_Source = huData;
  g_Configuration = m_Configuration;
  // Only the E modality runs samples through the law, and the table serves volumes only, so a
  // surface (mode 2) goes without.
  if (m_Configuration.m_YoungModuleCalculationModality != 0 && sampler->GetMode() != 2) {
    TabulateElasticity(huData, g_Configuration);
    if (!g_ElasticityTable.empty()) {
      sampler->SetTransformTable(
        g_ElasticityTable.data(), g_ElasticityTableLowest, g_ElasticityTable.size());
    }
  }

  const vtkIdType count = working->GetNumberOfCells();
  // One record per cell, made on the worker threads (a fresh buffer of tens
  // of megabytes is faulted in and zeroed there rather than on one thread).
  const std::size_t cells = static_cast<std::size_t>(count);
  // At least one record is allocated, so a mesh without cells still gets a valid buffer.
  const std::size_t bytes = std::max<std::size_t>(cells, 1) * sizeof(ElementMaterialRecord);
  // Raw memory whose records are built by the placement new below. The deleter frees the memory
  // without running destructors, which suits only a record type that owns nothing.
  std::unique_ptr<ElementMaterialRecord, void (*)(ElementMaterialRecord*)> records(
    static_cast<ElementMaterialRecord*>(::operator new(bytes)),
    [](ElementMaterialRecord* p) { ::operator delete(p); });
  ruvoAdviseHugePages(records.get(), bytes);
  ruvoThreads::For(cells, kBlockCells * 16, [&records](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      new (records.get() + i) ElementMaterialRecord();
    }
  });
  int rc = m_Configuration.m_YoungModuleCalculationModality != 0
             ? ComputeByEIntegration(working, records.get())
             : ComputeByHUIntegration(working, records.get());
  if (rc == 0) {
    // Writes to the untransformed grid; working has the same cells in the same order, so the
    // records fit both.
    AddMaterialArrays(count, records.get(), grid);
    StoreConfigurationTags(m_OutputMesh, m_Configuration);
  }
  // Only an aligned copy is ours to delete, after failure as well as success; otherwise working is
  // the output mesh's own grid.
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
