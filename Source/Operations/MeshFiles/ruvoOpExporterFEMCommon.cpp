#include "ruvoOpExporterFEMCommon.h"

#include "ruvoOpExporterTextBlocks.h"

#include "QuorvelConfigurationTags.h"
#include "appOpQuorvelReports.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUIRollOut.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoProgressBarHelper.h"
#include "ruvoRecordingFile.h"
#include "ruvoTemporaryPaths.h"
#include "ruvoThreads.h"
#include "ruvoUtilities.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEOutputMesh.h"

#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkFieldData.h>
#include <vtkIntArray.h>
#include <vtkMatrix4x4.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>
#include <vtkUnstructuredGrid.h>

#include <wx/intl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const char* const kSource = "Source\\Operations\\ruvoOpExporterFEMCommon";

ruvoString Translated(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}

double FirstComponent(vtkDataArray* array, vtkIdType i, double missing)
{
  return array != nullptr ? array->GetComponent(i, 0) : missing;
}

// The modulus as an unsigned key whose ascending order is stiffest first;
// every modulus that is not a number gets the largest key (after every
// number) and -0 the key of 0, so equal keys are exactly the moduli that
// compare equal.
uint64_t StiffnessKey(double e)
{
  if (std::isnan(e)) {
    return UINT64_MAX;
  }
  if (e == 0.0) {
    e = 0.0;
  }
  uint64_t bits = 0;
  std::memcpy(&bits, &e, sizeof bits);
  const uint64_t sign = uint64_t(1) << 63;
  const uint64_t ascending = (bits & sign) != 0 ? ~bits : bits | sign;
  return ~ascending;
}

// The modulus of a key: the modulus itself, but 0 for -0 and one NaN for
// every NaN, which compare alike.
double ModulusOfKey(uint64_t key)
{
  const uint64_t sign = uint64_t(1) << 63;
  const uint64_t ascending = ~key;
  const uint64_t bits = (ascending & sign) != 0 ? ascending & ~sign : ~ascending;
  double e = 0.0;
  std::memcpy(&e, &bits, sizeof e);
  return e;
}

// Ascending LSD radix sort of [data, data + n) (11-bit digits) through
// `scratch` of the same size; a digit that every key shares is skipped.
void RadixSort(uint64_t* data, uint64_t* scratch, std::size_t n)
{
  const int bits = 11;
  const std::size_t buckets = std::size_t(1) << bits;
  const int passes = (64 + bits - 1) / bits;
  std::vector<std::size_t> counts(buckets * passes, 0);
  for (std::size_t i = 0; i < n; ++i) {
    for (int p = 0; p < passes; ++p) {
      ++counts[p * buckets + ((data[i] >> (p * bits)) & (buckets - 1))];
    }
  }
  uint64_t* from = data;
  uint64_t* to = scratch;
  for (int p = 0; p < passes; ++p) {
    std::size_t* count = &counts[p * buckets];
    if (std::find(count, count + buckets, n) != count + buckets) {
      continue;
    }
    std::size_t offset = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
      const std::size_t c = count[b];
      count[b] = offset;
      offset += c;
    }
    for (std::size_t i = 0; i < n; ++i) {
      to[count[(from[i] >> (p * bits)) & (buckets - 1)]++] = from[i];
    }
    std::swap(from, to);
  }
  if (from != data) {
    std::copy(from, from + n, data);
  }
}

// Ascending sort: blocks sorted in parallel, then merged pairwise (the
// merges of a round in parallel). The sorted values do not depend on how
// the work was shared.
void SortKeys(std::vector<uint64_t>& keys)
{
  const std::size_t n = keys.size();
  const std::size_t block = std::size_t(1) << 17;
  std::vector<uint64_t> scratch(n);
  uint64_t* data = keys.data();
  uint64_t* spare = scratch.data();
  ruvoThreads::For(n, block, [data, spare](std::size_t begin, std::size_t end) {
    RadixSort(data + begin, spare + begin, end - begin);
  });
  for (std::size_t width = block; width < n; width *= 2) {
    const uint64_t* from = keys.data();
    uint64_t* to = scratch.data();
    const std::size_t pairs = (n + 2 * width - 1) / (2 * width);
    ruvoThreads::For(pairs, 1, [=](std::size_t begin, std::size_t end) {
      for (std::size_t p = begin; p < end; ++p) {
        const std::size_t low = p * 2 * width;
        const std::size_t middle = std::min(n, low + width);
        const std::size_t high = std::min(n, low + 2 * width);
        std::merge(from + low, from + middle, from + middle, from + high, to + low);
      }
    });
    keys.swap(scratch);
  }
}

// The cards cell by cell, for a gap that can part equal moduli (a negative
// one): the cells stably sorted stiffest first (a modulus that is not a
// number after every number), each run's last cell noted. Fills `indices`
// (card of each cell, from 1) and returns the last cell of each card.
std::vector<vtkIdType> CardsInCellOrder(const std::vector<uint64_t>& keys,
                                        double gap,
                                        int64_t* indices)
{
  std::vector<std::pair<uint64_t, vtkIdType>> order(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    order[i] = { keys[i], static_cast<vtkIdType>(i) };
  }
  // Equal keys keep element order: the pair's second member breaks ties.
  std::sort(order.begin(), order.end());
  std::vector<vtkIdType> lastCells;
  if (order.empty()) {
    return lastCells;
  }
  double start = ModulusOfKey(order[0].first);
  for (std::size_t j = 0; j < order.size(); ++j) {
    const double e = ModulusOfKey(order[j].first);
    if (j > 0 && (start - e) > gap) {
      lastCells.push_back(order[j - 1].second);
      start = e;
    }
    indices[order[j].second] = static_cast<int64_t>(lastCells.size()) + 1;
  }
  lastCells.push_back(order.back().second);
  return lastCells;
}

// One piece of the density-elasticity law as the mapping computes it: with
// b = 0 the constant a, with c = 0 the constant a + b, at every density of
// the piece's interval.
struct LawPiece : QuorvelLawPiece
{
  bool Constant() const { return B == 0 || C == 0; }
  // The density of modulus `e`; none (NaN) from a constant piece.
  double Inverse(double e) const
  {
    return Constant() ? std::numeric_limits<double>::quiet_NaN() : std::pow((e - A) / B, 1.0 / C);
  }
  // A constant piece gives `e`: a mean of samples of its constant may miss
  // it in the last digits.
  bool Gives(double e) const { return Constant() && appOpQuorvelReports::Alike(e, At(1)); }
};

// The single law.
LawPiece SingleLaw(const QuorvelConfiguration& c)
{
  return LawPiece{ { c.a_OneInterval, c.b_OneInterval, c.c_OneInterval } };
}

// The three pieces of the three-interval law: below Rho1, between Rho1 and
// Rho2, above Rho2.
std::array<LawPiece, 3> ThreePieces(const QuorvelConfiguration& c)
{
  return { LawPiece{ { c.a_RhoLessThanRho1, c.b_RhoLessThanRho1, c.c_RhoLessThanRho1 } },
           LawPiece{
             { c.a_RhoBetweenRho1andRho2, c.b_RhoBetweenRho1andRho2, c.c_RhoBetweenRho1andRho2 } },
           LawPiece{ { c.a_RhoBiggerThanRho2, c.b_RhoBiggerThanRho2, c.c_RhoBiggerThanRho2 } } };
}

// True when the law gives one modulus, `value`, at every density: the single
// law with a constant piece, or three constant pieces of one value.
bool ConstantLaw(const QuorvelConfiguration& c, double& value)
{
  if (c.densityIntervalsNumber == 0) {
    const LawPiece law = SingleLaw(c);
    value = law.At(1);
    return law.Constant();
  }
  const std::array<LawPiece, 3> pieces = ThreePieces(c);
  value = pieces[0].At(1);
  for (int k = 0; k < 3; ++k) {
    // With Rho1 above Rho2 the second piece is never used.
    if (k == 1 && c.rho1 > c.rho2) {
      continue;
    }
    if (!pieces[k].Constant() || pieces[k].At(1) != value) {
      return false;
    }
  }
  return true;
}

// A value in a refusal: a zero without its sign, which says nothing there.
std::string RefusedValueText(double value)
{
  return ruvoOpExporterFEMCommon::FormatDouble(ruvoWithoutZeroSign(value));
}

// The cards that no writer may write, each card's value logged as an error
// after a line per fault giving how many cards have it, the lowest and the
// first: a modulus of 0 or less (a solver takes none; a mesh without moduli
// keeps its cards of 0), a density of 0 or less back-calculated through
// `law` (null: the densities are the elements' own; the law gives none for
// the modulus, or gives one modulus at every density), a value that is not
// finite. Returns those lines, one per fault, or nothing when every card can
// be written.
std::string RefuseCards(
  const std::vector<ruvoOpExporterFEMCommon::ElementMaterialProperties>& cards,
  bool moduli,
  const QuorvelConfiguration* law)
{
  const bool backCalculated = law != nullptr;
  double constant = 0;
  const bool constantLaw = backCalculated && ConstantLaw(*law, constant);
  const std::string everyDensity =
    "the density-elasticity law gives E = " + RefusedValueText(constant) +
    " at every density, so no modulus gives a density back";
  const char* const names[3] = { "EX", "NUXY", "DENS" };
  const char* const solver = "a finite-element solver needs a positive modulus";
  struct Fault
  {
    int64_t Count = 0;
    std::size_t First = 0;
    double Lowest = 0;
  };
  Fault faults[3][2]; // by property, then 0: not positive, 1: not finite
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < cards.size(); ++k) {
    const ruvoOpExporterFEMCommon::ElementMaterialProperties& card = cards[k];
    const double values[3] = { card.Ex, card.NUxy, card.Dens };
    for (int p = 0; p < 3; ++p) {
      const double value = values[p];
      const bool mapped = p == 0 ? moduli : p == 2 && backCalculated;
      const bool defined = std::isfinite(value);
      if (defined && !(mapped && value <= 0)) {
        continue;
      }
      Fault& fault = faults[p][defined ? 0 : 1];
      if (fault.Count++ == 0) {
        fault.First = k;
        fault.Lowest = value;
      } else if (value < fault.Lowest) {
        fault.Lowest = value;
      }
      std::string line =
        "Material card " + std::to_string(k + 1) + ": " + names[p] +
        (defined ? " is not positive (" + RefusedValueText(value) + ")" : " is undefined");
      if (p == 0) {
        line += std::string("; ") + solver;
      } else if (std::isfinite(card.Ex)) {
        line += " for EX = " + RefusedValueText(card.Ex);
      }
      if (p == 2 && backCalculated) {
        line += "; " + (constantLaw ? everyDensity
                                    : "the density-elasticity law gives no density for this "
                                      "modulus");
      }
      lines.push_back(line);
    }
  }
  std::string refusal;
  const char* const kinds[3][2] = { { "an EX that is not positive", "an undefined EX" },
                                    { nullptr, "an undefined NUXY" },
                                    { "a DENS that is not positive", "an undefined DENS" } };
  for (int p = 0; p < 3; ++p) {
    for (int undefined = 0; undefined < 2; ++undefined) {
      const Fault& fault = faults[p][undefined];
      if (fault.Count == 0) {
        continue;
      }
      const double ex = cards[fault.First].Ex;
      const std::string first =
        "card " + std::to_string(fault.First + 1) +
        (p != 0 && std::isfinite(ex) ? ", with EX = " + RefusedValueText(ex) : "");
      const char* why = nullptr;
      if (p == 0) {
        why = solver;
      } else if (p == 2 && backCalculated) {
        why = constantLaw ? everyDensity.c_str()
                          : "the density-elasticity law gives no density for their moduli";
      }
      const std::string line =
        ruvoOpExporterFEMCommon::CountedRefusal(fault.Count,
                                                static_cast<int64_t>(cards.size()),
                                                "material cards",
                                                kinds[p][undefined],
                                                undefined == 0 ? &fault.Lowest : nullptr,
                                                first,
                                                why);
      ruvoLogError(kSource, 268, line.c_str());
      refusal += (refusal.empty() ? "" : "\n") + line;
    }
  }
  for (const std::string& line : lines) {
    ruvoLogError(kSource, 268, line.c_str());
  }
  return refusal;
}

} // namespace

ruvoOpExporterFEMCommon::ruvoOpExporterFEMCommon(const char* label)
  : ruvoOp(label)
{
  m_OpType = OPTYPE_EXPORTER;
  m_Canundo = true;

  // Every member 0, then the law's factors and exponents 1 (E = rho).
  std::size_t count = 0;
  const QuorvelConfigurationField* fields = QuorvelConfigurationFields(&count);
  for (std::size_t i = 0; i < count; ++i) {
    QuorvelSetField(m_Configuration, fields[i], 0.0);
  }
  m_Configuration.rho2 = 1.0;
  m_Configuration.b_OneInterval = 1.0;
  m_Configuration.c_OneInterval = 1.0;
  m_Configuration.b_RhoLessThanRho1 = 1.0;
  m_Configuration.c_RhoLessThanRho1 = 1.0;
  m_Configuration.b_RhoBetweenRho1andRho2 = 1.0;
  m_Configuration.c_RhoBetweenRho1andRho2 = 1.0;
  m_Configuration.b_RhoBiggerThanRho2 = 1.0;
  m_Configuration.c_RhoBiggerThanRho2 = 1.0;
}

ruvoOpExporterFEMCommon::~ruvoOpExporterFEMCommon()
{
  if (m_MaterialsFieldData != nullptr) {
    m_MaterialsFieldData->Delete();
    m_MaterialsFieldData = nullptr;
  }
  m_ProgressHelper.reset();
  if (!m_TempPath.empty()) {
    std::remove(m_TempPath.c_str());
    ruvoTemporaryPaths::Unregister(m_TempPath);
  }
}

bool ruvoOpExporterFEMCommon::Accept(ruvoVME* node)
{
  return node != nullptr && node->IsA("ruvoVMEMesh");
}

vtkUnstructuredGrid* ruvoOpExporterFEMCommon::GetInputGrid()
{
  ruvoVMEMesh* mesh = ruvoVMEMesh::SafeDownCast(m_Input);
  if (mesh == nullptr) {
    return nullptr;
  }
  mesh->Update();
  ruvoVMEOutputMesh* output = ruvoVMEOutputMesh::SafeDownCast(mesh->GetOutput());
  if (output == nullptr) {
    return nullptr;
  }
  output->Update();
  return output->GetUnstructuredGridData();
}

bool ruvoOpExporterFEMCommon::HasMaterialData()
{
  vtkUnstructuredGrid* grid = GetInputGrid();
  return grid != nullptr && grid->GetCellData()->GetArray("EX") != nullptr;
}

double ruvoOpExporterFEMCommon::BackCalculateDensity(const QuorvelConfiguration& c, double e)
{
  const double none = std::numeric_limits<double>::quiet_NaN();
  double constant = 0;
  if (ConstantLaw(c, constant)) {
    return none;
  }
  if (c.densityIntervalsNumber == 0) {
    return SingleLaw(c).Inverse(e);
  }
  const std::array<LawPiece, 3> pieces = ThreePieces(c);
  const LawPiece& first = pieces[0];
  const LawPiece& second = pieces[1];
  const LawPiece& third = pieces[2];
  // With Rho1 above Rho2 the second piece is never used: the third starts at Rho1.
  const bool middle = c.rho1 <= c.rho2;
  const double start = middle ? c.rho2 : c.rho1;
  // The modulus of a constant piece has the density at the piece's limit:
  // Rho1 for the first piece, Rho2 for the others (the second gives its
  // constant up to Rho2, where the third starts).
  if (third.Gives(e) || (middle && second.Gives(e))) {
    return start;
  }
  if (first.Gives(e)) {
    return c.rho1;
  }
  if (e < first.At(c.rho1)) {
    return first.Inverse(e);
  }
  if (middle && e < second.At(c.rho2)) {
    return second.Inverse(e);
  }
  return third.Inverse(e);
}

int ruvoOpExporterFEMCommon::BuildMaterials()
{
  if (m_MaterialsStatus >= 0) {
    return m_MaterialsStatus;
  }
  vtkUnstructuredGrid* grid = GetInputGrid();
  if (grid == nullptr) {
    ruvoLogError(kSource, 212, "No finite-element mesh to build the material cards from");
    return 1;
  }
  if (!m_ConfigurationFromTags) {
    m_ConfigurationFromTags = QuorvelLoadConfigurationTags(m_Input, m_Configuration);
  }

  const vtkIdType n = grid->GetNumberOfCells();
  vtkDataArray* ex = grid->GetCellData()->GetArray("EX");
  vtkDataArray* nuxy = grid->GetCellData()->GetArray("NUXY");
  vtkDataArray* dens = grid->GetCellData()->GetArray("DENS");

  // The cards are the runs of the moduli stiffest first, a run ending
  // before the first modulus more than the gap below the run's first one;
  // the runs depend only on the moduli, so they are found on the sorted keys.
  // A card takes the properties of the last cell of its run in that order
  // with equal moduli in element order: the last cell (by element order)
  // whose modulus is the run's lowest.
  const std::size_t cells = static_cast<std::size_t>(n);
  std::vector<uint64_t> keys(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    keys[i] = StiffnessKey(FirstComponent(ex, static_cast<vtkIdType>(i), 0.0));
  }
  std::vector<uint64_t> lastKeys; // of each run, ascending
  bool partsEqualModuli = false;
  {
    std::vector<uint64_t> sorted = keys;
    SortKeys(sorted);
    if (cells > 0) {
      // The moduli decoded from the keys differ from the stored ones only in
      // the sign of zero and the bits of a NaN, which compare alike.
      double start = ModulusOfKey(sorted[0]);
      for (std::size_t j = 1; j < cells; ++j) {
        const double e = ModulusOfKey(sorted[j]);
        if ((start - e) > m_ElasticityGap) {
          partsEqualModuli = partsEqualModuli || sorted[j] == sorted[j - 1];
          lastKeys.push_back(sorted[j - 1]);
          start = e;
        }
      }
      lastKeys.push_back(sorted.back());
    }
  }

  m_MaterialIndices = std::make_unique<int64_t[]>(cells);
  int64_t* indices = m_MaterialIndices.get();
  std::vector<vtkIdType> lastCells;
  if (partsEqualModuli) {
    lastCells = CardsInCellOrder(keys, m_ElasticityGap, indices);
  } else {
    ruvoThreads::For(cells, 1 << 16, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        indices[i] =
          (std::lower_bound(lastKeys.begin(), lastKeys.end(), keys[i]) - lastKeys.begin()) + 1;
      }
    });
    lastCells.assign(lastKeys.size(), -1);
    for (std::size_t i = 0; i < cells; ++i) {
      const std::size_t card = static_cast<std::size_t>(indices[i] - 1);
      if (keys[i] == lastKeys[card]) {
        lastCells[card] = static_cast<vtkIdType>(i);
      }
    }
  }
  keys = std::vector<uint64_t>();

  std::vector<ElementMaterialProperties> cards(lastCells.size());
  for (std::size_t k = 0; k < cards.size(); ++k) {
    ElementMaterialProperties& card = cards[k];
    const vtkIdType i = lastCells[k];
    card.CellIndex = i;
    card.Ex = FirstComponent(ex, i, 0.0);
    card.NUxy = FirstComponent(nuxy, i, 0.3);
    card.Dens = FirstComponent(dens, i, 0.0);
    if (m_BackCalculation == 1) {
      card.Dens = BackCalculateDensity(m_Configuration, card.Ex);
    }
  }

  const char* names[4] = { "material_id", "EX", "NUXY", "DENS" };
  vtkDoubleArray* arrays[4];
  if (m_MaterialsFieldData != nullptr) {
    m_MaterialsFieldData->Delete();
  }
  m_MaterialsFieldData = vtkFieldData::New();
  for (int a = 0; a < 4; ++a) {
    arrays[a] = vtkDoubleArray::New();
    arrays[a]->SetName(names[a]);
    arrays[a]->SetNumberOfComponents(1);
    arrays[a]->SetNumberOfTuples(static_cast<vtkIdType>(cards.size()));
  }

  if (m_BackCalculation == 1 && !cards.empty()) {
    for (const std::string& jump : QuorvelLawJumps(m_Configuration)) {
      const std::string text =
        jump +
        "; with density back-calculation on, a card's density may come from another interval";
      ruvoLogWarning(kSource, 262, text.c_str());
    }
  }
  for (std::size_t k = 0; k < cards.size(); ++k) {
    const ElementMaterialProperties& card = cards[k];
    const vtkIdType t = static_cast<vtkIdType>(k);
    arrays[0]->SetValue(t, static_cast<double>(k + 1));
    arrays[1]->SetValue(t, card.Ex);
    arrays[2]->SetValue(t, card.NUxy);
    arrays[3]->SetValue(t, card.Dens);
  }
  m_MaterialsError =
    RefuseCards(cards, ex != nullptr, m_BackCalculation == 1 ? &m_Configuration : nullptr);
  const int status = m_MaterialsError.empty() ? 0 : 1;
  for (int a = 0; a < 4; ++a) {
    m_MaterialsFieldData->AddArray(arrays[a]);
    arrays[a]->Delete();
  }
  m_NumberOfMaterials = static_cast<int>(cards.size());
  m_MaterialsStatus = status;
  return status;
}

vtkFieldData* ruvoOpExporterFEMCommon::GetMaterialsFieldData()
{
  if (m_MaterialsStatus < 0) {
    BuildMaterials();
  }
  return m_MaterialsFieldData;
}

int64_t* ruvoOpExporterFEMCommon::GetMaterialsIndices()
{
  if (m_MaterialIndices == nullptr) {
    m_MaterialsStatus = -1;
    BuildMaterials();
  }
  return m_MaterialIndices.get();
}

std::string ruvoOpExporterFEMCommon::FormatDouble(double value)
{
  char buffer[64];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, r.ptr);
}

std::string ruvoOpExporterFEMCommon::CountedRefusal(int64_t count,
                                                    int64_t total,
                                                    const char* items,
                                                    const char* fault,
                                                    const double* lowest,
                                                    const std::string& first,
                                                    const char* why)
{
  std::string text =
    std::to_string(count) + " of " + std::to_string(total) + " " + items + " have " + fault + " (";
  if (lowest != nullptr) {
    text += "the lowest " + RefusedValueText(*lowest) + ", ";
  }
  text += "the first " + first + ")";
  if (why != nullptr) {
    text += std::string("; ") + why;
  }
  return text;
}

int ruvoOpExporterFEMCommon::RefuseUnwritableCards(const char* path)
{
  if (BuildMaterials() == 0) {
    return 0;
  }
  ruvoLogError(kSource,
               341,
               (std::string("Nothing written to ") + path +
                ": a material card has an undefined or impossible property (see above)")
                 .c_str());
  m_WriteError = m_MaterialsError;
  return 1;
}

std::string ruvoOpExporterFEMCommon::GetTimeStampText()
{
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  char* end = nullptr;
  long long fixed = epoch != nullptr ? std::strtoll(epoch, &end, 10) : 0;
  if (epoch != nullptr && end != epoch && *end == '\0') {
    now = static_cast<std::time_t>(fixed);
    gmtime_r(&now, &parts);
  } else {
    localtime_r(&now, &parts);
  }
  char buffer[64];
  if (asctime_r(&parts, buffer) == nullptr) {
    return "\n";
  }
  return buffer;
}

vtkPoints* ruvoOpExporterFEMCommon::GetOutputPoints()
{
  vtkUnstructuredGrid* grid = GetInputGrid();
  if (grid == nullptr || grid->GetPoints() == nullptr) {
    return nullptr;
  }
  vtkPoints* source = grid->GetPoints();
  vtkMatrix4x4* pose = nullptr;
  if (m_AbsoluteMatrix == 1 && m_Input != nullptr && m_Input->GetOutput() != nullptr) {
    ruvoMatrix* absolute = m_Input->GetOutput()->GetAbsMatrix();
    pose = absolute != nullptr ? absolute->GetVTKMatrix() : nullptr;
  }
  bool identity = true;
  if (pose != nullptr) {
    for (int r = 0; r < 4 && identity; ++r) {
      for (int c = 0; c < 4 && identity; ++c) {
        identity = pose->GetElement(r, c) == (r == c ? 1.0 : 0.0);
      }
    }
  }
  if (identity) {
    source->Register(nullptr);
    return source;
  }
  vtkSmartPointer<vtkTransform> transform = vtkSmartPointer<vtkTransform>::New();
  transform->SetMatrix(pose);
  vtkPoints* moved = vtkPoints::New(VTK_DOUBLE);
  moved->Allocate(source->GetNumberOfPoints());
  transform->TransformPoints(source, moved);
  return moved;
}

std::vector<int> ruvoOpExporterFEMCommon::GetNodeIds()
{
  std::vector<int> ids;
  vtkUnstructuredGrid* grid = GetInputGrid();
  if (grid == nullptr) {
    return ids;
  }
  const vtkIdType p = grid->GetNumberOfPoints();
  ids.resize(static_cast<std::size_t>(p));
  vtkIntArray* array = ruvoVMEMesh::GetNodesIDArrayFromGrid(grid);
  if (array != nullptr && array->GetNumberOfTuples() >= p) {
    for (vtkIdType i = 0; i < p; ++i) {
      ids[static_cast<std::size_t>(i)] = array->GetValue(i);
    }
    return ids;
  }
  ruvoLogMessage("nodesID informations not found in vtk unstructured grid!                  "
                 "Temporary nodes id array will be created in order to export the data.");
  for (vtkIdType i = 0; i < p; ++i) {
    ids[static_cast<std::size_t>(i)] = static_cast<int>(i + 1);
  }
  return ids;
}

int ruvoOpExporterFEMCommon::BeginWrite(const char* path, FILE** file)
{
  *file = nullptr;
  m_WriteErrno = 0;
  m_WriteError.clear();
  if (path == nullptr || *path == '\0') {
    ruvoLogError(kSource, 330, "No output file name given");
    return 1;
  }
  vtkUnstructuredGrid* grid = GetInputGrid();
  if (grid == nullptr) {
    ruvoLogError(kSource, 335, "The input is not a finite-element mesh with data");
    return 1;
  }
  if (RefuseUnwritableCards(path) != 0) {
    return 1;
  }

  // The text goes to a private file next to the target, renamed over it
  // once complete, so a failed write never leaves a truncated file.
  std::string temp = std::string(path) + ".XXXXXX";
  const int fd = ruvoTemporaryPaths::MakeFile(&temp[0], 0666);
  const int openErrno = fd < 0 ? errno : 0;
  FILE* f = nullptr;
  if (fd >= 0) {
    f = ruvoOpenRecordingFile(fd, &m_WriteErrno);
    if (f == nullptr) {
      close(fd);
      std::remove(temp.c_str());
      ruvoTemporaryPaths::Unregister(temp);
    }
  }
  if (f == nullptr) {
    // Offers the retry (or prints the console error block); "x" never
    // opens a file that is already there.
    temp = std::string(path) + ".tmp" + std::to_string(static_cast<long>(getpid()));
    f = ruvoOpenFileWithRetry(temp.c_str(), "wx");
  }
  if (f == nullptr) {
    std::string text = std::string("Cannot Open: ") + path;
    m_WriteError = std::string("Cannot write ") + path;
    if (openErrno != 0) {
      text += std::string(": ") + std::strerror(openErrno);
      m_WriteError += std::string(": ") + std::strerror(openErrno);
    }
    ruvoLogError(kSource, 362, text.c_str());
    return 1;
  }
  setvbuf(f, nullptr, _IOFBF, 1 << 20);
  m_TempPath = temp;
  ruvoTemporaryPaths::Register(temp, false); // the fallback name too
  m_TargetPath = path;
  *file = f;

  vtkDataArray* ex = grid->GetCellData()->GetArray("EX");
  m_ProgressTotal = static_cast<float>(grid->GetNumberOfPoints() + grid->GetNumberOfCells() +
                                       (ex != nullptr ? ex->GetNumberOfTuples() : 0));
  m_ProgressDone = 0;
  m_LastProgress = -1;
  m_ProgressHelper = std::make_unique<ruvoProgressBarHelper>(m_Listener);
  m_ProgressHelper->SetTextMode(m_TestMode);
  m_ProgressHelper->InitProgressBar(
    wxGetTranslation(wxString::FromUTF8("Please wait exporting file...")).utf8_string(), true);
  return 0;
}

int ruvoOpExporterFEMCommon::EndWrite(FILE* file, int result)
{
  bool written = file != nullptr;
  int error = 0;
  if (file != nullptr) {
    errno = 0;
    written = std::fflush(file) == 0 && std::ferror(file) == 0;
    error = errno;
    written = std::fclose(file) == 0 && written;
    error = m_WriteErrno != 0 ? m_WriteErrno : error;
  }
  if (!written) {
    const std::string reason = error != 0 ? std::string(": ") + std::strerror(error) : "";
    m_WriteError = "Cannot write " + m_TargetPath + reason;
    if (result == 0) { // else the writer has logged it
      ruvoLogError(kSource, 390, ("Error writing " + m_TargetPath + reason).c_str());
    }
    result = 1;
  }
  if (result == 0 && ruvoTemporaryPaths::RenameIntoPlace(m_TempPath, m_TargetPath) != 0) {
    const std::string reason = std::strerror(errno);
    m_WriteError = "Cannot replace " + m_TargetPath + ": " + reason;
    ruvoLogError(kSource, 395, m_WriteError.c_str());
    result = 1;
  }
  if (result != 0 && !m_TempPath.empty()) {
    std::remove(m_TempPath.c_str());
    ruvoTemporaryPaths::Unregister(m_TempPath);
  }
  m_TempPath.clear();
  m_ProgressHelper.reset();
  return result != 0 ? 1 : 0;
}

void ruvoOpExporterFEMCommon::ReportProgress(int64_t i)
{
  if (m_ProgressHelper == nullptr || !(m_ProgressTotal > 0)) {
    return;
  }
  const float fraction = static_cast<float>(m_ProgressDone + i) / m_ProgressTotal;
  const int percent = static_cast<int>(fraction * 100);
  if (percent != m_LastProgress && percent >= 0 && percent <= 100) {
    m_LastProgress = percent;
    m_ProgressHelper->UpdateProgressBar(percent);
  }
}

void ruvoOpExporterFEMCommon::OpRun()
{
  vtkUnstructuredGrid* grid = GetInputGrid();
  if (grid != nullptr) {
    vtkDataArray* ex = grid->GetCellData()->GetArray("EX");
    m_ProgressTotal = static_cast<float>(grid->GetNumberOfPoints() + grid->GetNumberOfCells() +
                                         (ex != nullptr ? ex->GetNumberOfTuples() : 0));
  }
  CreateGui();
}

void ruvoOpExporterFEMCommon::CreateGui()
{
  const double lo = -1e299;
  const double hi = 1e299;
  m_Gui = new ruvoGUI(this);
  m_Gui->Label("Absolute matrix", true);
  m_Gui->Bool(ID_ABS_MATRIX, "Apply", &m_AbsoluteMatrix);
  m_Gui->Divider(1);
  m_Gui->Label(Translated("FEM Exporter Properties"), true);
  const bool hasEx = HasMaterialData();
  if (hasEx) {
    m_Gui->Label("Elasticity Gap value");
    m_Gui->Double(ID_ELASTICITY_GAP, "", &m_ElasticityGap, lo, hi);
    m_Gui->Divider();
    m_Gui->Label("");
  }
  m_Gui->Divider(1);

  m_ConfigurationFromTags = QuorvelLoadConfigurationTags(m_Input, m_Configuration);

  if (hasEx) {
    m_Gui->Label("Density Back Calculation", true);
    m_Gui->Bool(ID_BACK_CALCULATION, "Enable", &m_BackCalculation);
    m_Gui->Divider();
    m_Gui->Divider();

    m_BackCalculationGui = new ruvoGUI(this);
    m_BackCalculationGui->Divider();
    m_BackCalculationGui->Divider();
    m_BackCalculationGui->Divider();
    m_BackCalculationGui->Label("Density-elasticity relationship", true);
    m_BackCalculationGui->Label("E = a + b * Rho^c");
    m_BackCalculationGui->Divider();
    m_BackCalculationGui->Divider();
    const wxString choices[2] = { "Single interval", "Three intervals" };
    m_BackCalculationGui->Combo(
      ID_DENSITY_INTERVALS, "", &m_Configuration.densityIntervalsNumber, 2, choices);

    m_SingleIntervalGui = new ruvoGUI(this);
    m_SingleIntervalGui->Double(ID_SINGLE_INTERVAL_A, "a", &m_Configuration.a_OneInterval, lo, hi);
    m_SingleIntervalGui->Double(ID_SINGLE_INTERVAL_B, "b", &m_Configuration.b_OneInterval, lo, hi);
    m_SingleIntervalGui->Double(ID_SINGLE_INTERVAL_C, "c", &m_Configuration.c_OneInterval, lo, hi);
    m_SingleIntervalRollOut = m_BackCalculationGui->RollOut(
      ID_SINGLE_INTERVAL_ROLLOUT, "Single interval", m_SingleIntervalGui, true);
    m_BackCalculationGui->Divider();

    QuorvelConfiguration& c = m_Configuration;
    m_ThreeIntervalsGui = new ruvoGUI(this);
    m_ThreeIntervalsGui->Double(ID_RHO1, "Rho1", &c.rho1, lo, hi);
    m_ThreeIntervalsGui->Double(ID_RHO2, "Rho2", &c.rho2, lo, hi);
    m_ThreeIntervalsGui->Label("Rho < Rho1");
    m_ThreeIntervalsGui->Double(ID_A_RHO_LESS_THAN_RHO1, "a", &c.a_RhoLessThanRho1, lo, hi);
    m_ThreeIntervalsGui->Double(ID_B_RHO_LESS_THAN_RHO1, "b", &c.b_RhoLessThanRho1, lo, hi);
    m_ThreeIntervalsGui->Double(ID_C_RHO_LESS_THAN_RHO1, "c", &c.c_RhoLessThanRho1, lo, hi);
    m_ThreeIntervalsGui->Label("Rho1 <= Rho <= Rho2");
    m_ThreeIntervalsGui->Double(
      ID_A_RHO_BETWEEN_RHO1_AND_RHO2, "a", &c.a_RhoBetweenRho1andRho2, lo, hi);
    m_ThreeIntervalsGui->Double(
      ID_B_RHO_BETWEEN_RHO1_AND_RHO2, "b", &c.b_RhoBetweenRho1andRho2, lo, hi);
    m_ThreeIntervalsGui->Double(
      ID_C_RHO_BETWEEN_RHO1_AND_RHO2, "c", &c.c_RhoBetweenRho1andRho2, lo, hi);
    m_ThreeIntervalsGui->Label("Rho > Rho2");
    m_ThreeIntervalsGui->Double(ID_A_RHO_BIGGER_THAN_RHO2, "a", &c.a_RhoBiggerThanRho2, lo, hi);
    m_ThreeIntervalsGui->Double(ID_B_RHO_BIGGER_THAN_RHO2, "b", &c.b_RhoBiggerThanRho2, lo, hi);
    m_ThreeIntervalsGui->Double(ID_C_RHO_BIGGER_THAN_RHO2, "c", &c.c_RhoBiggerThanRho2, lo, hi);
    m_ThreeIntervalsGui->Divider(1);
    m_ThreeIntervalsRollOut = m_BackCalculationGui->RollOut(
      ID_THREE_INTERVALS_ROLLOUT, "Three intervals", m_ThreeIntervalsGui, true);

    m_BackCalculationRollOut = m_Gui->RollOut(
      ID_BACK_CALCULATION_ROLLOUT, "Back Calculation Settings", m_BackCalculationGui, true);
    if (m_ConfigurationFromTags) {
      m_BackCalculationRollOut->RollOutOpen(false);
    }
    EnableWidgets();
  }

  CreateSpecificGui();

  m_Gui->Label("");
  m_Gui->OkCancel();
  m_Gui->Divider();
  ShowGui();
}

void ruvoOpExporterFEMCommon::EnableWidgets()
{
  if (m_Gui == nullptr) {
    return;
  }
  const bool on = m_BackCalculation == 1;
  ruvoGUI* panels[4] = { m_Gui, m_BackCalculationGui, m_SingleIntervalGui, m_ThreeIntervalsGui };
  for (int id = ID_UNUSED_6; id <= ID_THREE_INTERVALS_ROLLOUT; ++id) {
    for (ruvoGUI* panel : panels) {
      if (panel != nullptr) {
        panel->Enable(id, on);
      }
    }
  }
  const bool single = on && m_Configuration.densityIntervalsNumber == 0;
  const bool three = on && m_Configuration.densityIntervalsNumber == 1;
  if (m_SingleIntervalRollOut != nullptr) {
    m_SingleIntervalRollOut->RollOutOpen(single);
    m_SingleIntervalRollOut->Enable(single);
  }
  if (m_ThreeIntervalsRollOut != nullptr) {
    m_ThreeIntervalsRollOut->RollOutOpen(three);
    m_ThreeIntervalsRollOut->Enable(three);
  }
  if (m_SingleIntervalGui != nullptr) {
    m_SingleIntervalGui->Layout();
  }
  if (m_ThreeIntervalsGui != nullptr) {
    m_ThreeIntervalsGui->Layout();
  }
  m_Gui->Layout();
  m_Gui->FitGui();
}

void ruvoOpExporterFEMCommon::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (e == nullptr) {
    return;
  }
  switch (e->GetId()) {
    case 4:
      ChooseFileAndWrite();
      OpStop(OP_RUN_OK);
      break;
    case 16:
      OpStop(OP_RUN_CANCEL);
      break;
    case ID_BACK_CALCULATION:
    case ID_DENSITY_INTERVALS:
      EnableWidgets();
      if (m_Gui != nullptr) {
        m_Gui->FitGui();
      }
      break;
    case ID_SINGLE_INTERVAL_ROLLOUT:
    case ID_THREE_INTERVALS_ROLLOUT:
      if (m_Gui != nullptr) {
        m_Gui->FitGui();
      }
      break;
    default:
      SendToListener(event);
      break;
  }
}

void ruvoOpExporterFEMCommon::ReportItems(std::size_t begin, std::size_t end)
{
  for (std::size_t i = begin; i < end; ++i) {
    ReportProgress(static_cast<int64_t>(i));
  }
}
