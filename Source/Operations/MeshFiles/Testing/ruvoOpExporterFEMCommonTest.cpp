/*
 * Tests the shared part of a finite-element exporter: how it groups the elements of a volume mesh
 * into material cards, recomputes card densities from a density-elasticity law, refuses bad cards,
 * replaces the output file and runs its options panel. Most tests build a small mesh from a recipe
 * with one modulus per tetrahedron, hand it to a CardWriter, set gap, law or switches, and then
 * read back the card table and the card number of each element. Settings have to be made before
 * the first table is asked for, because the writer keeps the table it has built. Grouping is also
 * compared with a plain sequential reference, and the last two tests drive the panel through
 * events and a recording listener.
 */
#include "ruvoOpExporterFEMCommon.h"

#include "QuorvelConfigurationTags.h"
#include "ruvoAutoPointer.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUIRollOut.h"
#include "ruvoMeshGridTestSupport.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoObserver.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"
#include "ruvoTestWidgetIdsHeld.h"
#include "ruvoThreadsScope.h"
#include "ruvoVMEMesh.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkFieldData.h>
#include <vtkPoints.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using ruvoMeshGridTest::MakeMesh;
using ruvoMeshGridTest::MeshRecipe;

namespace {

// The base made concrete: its passes and panel state are reachable, the
// interactive write only counts.
class CardWriter : public ruvoOpExporterFEMCommon
{
public:
  CardWriter()
    : ruvoOpExporterFEMCommon("card writer")
  {
  }
  // Takes the place of the file dialog, so that a test can send the panel's Ok event and then
  // check Chosen to see that exactly one write was asked for.
  void ChooseFileAndWrite() override { ++Chosen; }
  using ruvoOpExporterFEMCommon::BeginWrite;
  using ruvoOpExporterFEMCommon::EndWrite;
  using ruvoOpExporterFEMCommon::GetNodeIds;
  using ruvoOpExporterFEMCommon::GetOutputPoints;
  using ruvoOpExporterFEMCommon::m_BackCalculationRollOut;
  using ruvoOpExporterFEMCommon::m_ConfigurationFromTags;
  using ruvoOpExporterFEMCommon::m_SingleIntervalRollOut;
  using ruvoOpExporterFEMCommon::m_ThreeIntervalsRollOut;
  int Chosen = 0;
};

struct Recorder : ruvoObserver
{
  // Keeps the ids in order of arrival, which lets a test check what came first. An event that is
  // not a ruvoEvent fails the cast and leaves no trace in Ids.
  void OnEvent(ruvoEventBase* event) override
  {
    if (auto* e = ruvoEvent::SafeDownCast(event)) {
      Ids.push_back(e->GetId());
    }
  }
  std::vector<int> Ids;
};

// A card writer with its panel up for `mesh`, reporting to its own
// listener (declared first: it outlives the writer, which reports to it
// when destroyed); what the opening reported is cleared.
struct OpenPanel
{
  // The listener is set before OpRun, so it is in place while the panel opens. The ids are cleared
  // last, so that a test can compare the whole list with what its own events caused.
  explicit OpenPanel(ruvoVMEMesh* mesh)
  {
    Writer.SetListener(&Listener);
    Writer.SetInput(mesh);
    Writer.OpRun();
    Listener.Ids.clear();
  }
  Recorder Listener;
  CardWriter Writer;
};

// Makes one tetrahedron per modulus. The Poisson ratio is 0.3 throughout, while the densities
// count up 1, 2, 3 and so on, so a card's density tells which element it was taken from: a DENS of
// 6 means the sixth element.
MeshRecipe WithModuli(const std::vector<double>& moduli)
{
  MeshRecipe recipe = ruvoMeshGridTest::Tetrahedra(static_cast<int>(moduli.size()));
  recipe.EX = moduli;
  for (std::size_t i = 0; i < moduli.size(); ++i) {
    recipe.NUXY.push_back(0.3);
    recipe.DENS.push_back(1.0 + static_cast<double>(i));
  }
  return recipe;
}

// Reads the first component of every tuple. A missing array gives an empty vector, so a comparison
// with expected values fails instead of crashing; the table itself must not be null.
std::vector<double> Column(vtkFieldData* table, const char* name)
{
  std::vector<double> values;
  vtkDataArray* a = table->GetArray(name);
  for (vtkIdType i = 0; a != nullptr && i < a->GetNumberOfTuples(); ++i) {
    values.push_back(a->GetComponent(i, 0));
  }
  return values;
}

// Copies the card number of the first n elements. The writer returns a bare pointer with no
// length, so n must not exceed the number of elements in its mesh.
std::vector<int64_t> Indices(CardWriter& writer, std::size_t n)
{
  int64_t* index = writer.GetMaterialsIndices();
  return std::vector<int64_t>(index, index + n);
}

} // namespace

// CardModuli lists the expected cards stiffest first, which is their numbering order.
// CardOfElement follows the mesh's element order instead and holds card numbers that start at 1.
struct GapCase
{
  const char* Name;
  std::vector<double> Moduli;
  double Gap;
  std::vector<double> CardModuli;
  std::vector<int64_t> CardOfElement;
};

// A run starts at its stiffest modulus and takes in elements until one lies more than the gap
// below that start; the card then gets the run's lowest modulus. With a gap of 50, 1000 takes 980
// and 960, but 1000 - 940 = 60 opens a second run, so the cards are 960 and 940. The distance is
// measured from the start and not from the neighbour, otherwise steps of 20 would chain all four
// together.
TEST(ruvoOpExporterFEMCommon, GroupsElementsByGapBelowTheStiffestOfEachRun)
{
  // The comparison is strict, which decides the edge cases. 1000 - 950 equals the gap of 50 and
  // stays in the run; with gap 0, equal moduli share a card since 0 > 0 is false; with gap -1,
  // even two equal moduli are split since 0 > -1 is true.
  const GapCase cases[] = {
    { "runs of 50", { 1000, 980, 960, 940 }, 50, { 960, 940 }, { 1, 1, 1, 2 } },
    { "difference equal to the gap stays", { 1000, 950 }, 50, { 950 }, { 1, 1 } },
    { "far apart", { 100, 10 }, 50, { 100, 10 }, { 1, 2 } },
    { "unsorted input", { 10, 1000, 500 }, 100, { 1000, 500, 10 }, { 3, 1, 2 } },
    { "negative gap: one card each", { 5, 5, 3 }, -1, { 5, 5, 3 }, { 1, 2, 3 } },
    { "zero gap: one card per modulus", { 5, 3, 5 }, 0, { 5, 3 }, { 1, 2, 1 } },
    { "single element", { 42 }, 50, { 42 }, { 1 } },
  };
  for (const GapCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(WithModuli(c.Moduli));
    CardWriter writer;
    writer.SetInput(mesh);
    writer.SetElasticityGap(c.Gap);
    writer.SetBackCalculation(0);
    ASSERT_EQ(0, writer.BuildMaterials());
    vtkFieldData* table = writer.GetMaterialsFieldData();
    ASSERT_NE(nullptr, table);
    // The number, names and order of the columns are checked one by one, so adding, renaming or
    // reordering a column of the table makes this test fail.
    ASSERT_EQ(4, table->GetNumberOfArrays());
    EXPECT_STREQ("material_id", table->GetArrayName(0));
    EXPECT_STREQ("EX", table->GetArrayName(1));
    EXPECT_STREQ("NUXY", table->GetArrayName(2));
    EXPECT_STREQ("DENS", table->GetArrayName(3));
    EXPECT_EQ(c.CardModuli, Column(table, "EX"));
    std::vector<double> ids;
    // Card ids run from 1 without holes, in row order, so the card number of an element is its
    // table row plus one.
    for (std::size_t k = 0; k < c.CardModuli.size(); ++k) {
      ids.push_back(static_cast<double>(k + 1));
    }
    EXPECT_EQ(ids, Column(table, "material_id"));
    EXPECT_EQ(c.CardOfElement, Indices(writer, c.Moduli.size()));
  }
}

// Guards the choice among equal moduli. The six elements differ in NUXY and DENS, so a sort that
// reorders ties would still give the right EX but take the other two values from a different
// element.
TEST(ruvoOpExporterFEMCommon, EqualModuliGiveTheSameCardsOnEveryRun)
{
  // Four elements of equal modulus close the second run: the card takes the
  // last of them in element order, every time.
  MeshRecipe recipe = ruvoMeshGridTest::Tetrahedra(6);
  recipe.EX = { 800, 500, 500, 900, 500, 500 };
  recipe.NUXY = { 0.1, 0.2, 0.25, 0.3, 0.35, 0.4 };
  recipe.DENS = { 1, 2, 3, 4, 5, 6 };
  for (int run = 0; run < 3; ++run) {
    ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(recipe);
    CardWriter writer;
    writer.SetInput(mesh);
    // Sorted, the moduli are 900, 800 and four times 500. 900 - 800 = 100 stays within 150, so the
    // first card closes on 800, the first element, with 0.1 and 1. 900 - 500 = 400 opens the
    // second run, which closes on the sixth element with 0.4 and 6.
    writer.SetElasticityGap(150);
    writer.SetBackCalculation(0);
    vtkFieldData* table = writer.GetMaterialsFieldData();
    EXPECT_EQ((std::vector<double>{ 800, 500 }), Column(table, "EX"));
    EXPECT_EQ((std::vector<double>{ 0.1, 0.4 }), Column(table, "NUXY"));
    EXPECT_EQ((std::vector<double>{ 1, 6 }), Column(table, "DENS"));
    EXPECT_EQ((std::vector<int64_t>{ 1, 2, 2, 1, 2, 2 }), Indices(writer, 6));
  }
}

namespace {
// The cards as one stable sort of the cells (stiffest first, a modulus that
// is not a number after every number) and a walk over it give them.
struct ReferenceCards
{
  std::vector<double> EX, NUXY, DENS;
  std::vector<int64_t> CardOfElement;
};

// Works out the expected cards in one thread with nothing but a sort and a walk. The stable sort
// keeps equal moduli in element order, so the last of a run is well defined. Every element's
// modulus, ratio and density must be present in the recipe, since they are read by the same index.
ReferenceCards Reference(const MeshRecipe& recipe, double gap)
{
  const std::size_t n = recipe.EX.size();
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) {
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const double x = recipe.EX[a], y = recipe.EX[b];
    // A plain x > y is false both ways against NaN, which would make NaN equivalent to every
    // number and break the ordering that std::stable_sort requires. Here a number comes before
    // NaN, and two NaNs count as equal.
    if (std::isnan(x) || std::isnan(y)) {
      return !std::isnan(x) && std::isnan(y);
    }
    return x > y;
  });
  ReferenceCards r;
  r.CardOfElement.resize(n);
  // A card copies all three values from one cell, so it describes an element that exists and not a
  // mix or a mean of the run.
  auto close = [&](std::size_t cell) {
    r.EX.push_back(recipe.EX[cell]);
    r.NUXY.push_back(recipe.NUXY[cell]);
    r.DENS.push_back(recipe.DENS[cell]);
  };
  double start = n > 0 ? recipe.EX[order[0]] : 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    const double e = recipe.EX[order[j]];
    // Any comparison with NaN is false, so a NaN modulus joins the run before it, and a NaN gap
    // gives a single card. Infinity minus infinity is NaN too, so equal infinities share a card
    // even with a gap of -1, unlike equal finite moduli.
    if (j > 0 && (start - e) > gap) {
      close(order[j - 1]);
      start = e;
    }
    // The card of the run still open has not been added yet, so its number is the count of closed
    // cards plus one. This has to come after the test above, which may just have closed the
    // previous run.
    r.CardOfElement[order[j]] = static_cast<int64_t>(r.EX.size()) + 1;
  }
  // No later element closes the last run, so it is closed here. An empty mesh has no run, and
  // order.back() would be undefined for it.
  if (n > 0) {
    close(order.back());
  }
  return r;
}

// Bit-for-bit equality, so that -0 and 0 differ and NaN equals NaN.
std::vector<uint64_t> Bits(const std::vector<double>& values)
{
  std::vector<uint64_t> bits(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::memcpy(&bits[i], &values[i], sizeof(double));
  }
  return bits;
}

using ThreadCountScope = ruvoThreadsScope;
} // namespace

// Compares the writer with Reference for every pairing of moduli, gap and thread count. The result
// must not depend on how many threads share the work, ties and NaNs included.
TEST(ruvoOpExporterFEMCommon, CardsMatchAStableSortOfTheCellsForAnyModuliGapAndThreadCount)
{
  // Cards of infinite or undefined moduli are reported (and tested elsewhere).
  ruvoTestLog log;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    const char* Name;
    std::vector<double> Moduli;
  };
  std::vector<Case> cases = {
    { "signed zeros, infinities, NaNs",
      { 0.0, -0.0, 5, nan, -0.0, inf, -inf, 0.0, inf, nan, -inf, -3, 5, -nan } },
    { "all NaN", { nan, nan, -nan } },
    { "ties at a run's end", { 100, 60, 50, 50, 50, 49, 50, 0.5, 0.5 } },
  };
  // Large enough for several sorted blocks, with many equal moduli.
  Case large{ "large", {} };
  // A fixed start value and unsigned arithmetic, which wraps around by definition, give the same
  // 300000 moduli on every run, so a failure can be repeated.
  uint64_t state = 12345;
  for (int i = 0; i < 300000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const uint64_t r = state >> 33;
    // The moduli lie between 500 and 20499.5 in steps of 0.5. With 40000 possible values for
    // 300000 elements, each value comes up about seven times, so ties are common.
    double e = 500.0 + static_cast<double>(r % 40000) * 0.5;
    if (r % 997 == 0) {
      e = nan;
    } else if (r % 991 == 0) {
      e = -0.0;
    }
    large.Moduli.push_back(e);
  }
  cases.push_back(large);
  for (const Case& c : cases) {
    MeshRecipe recipe = WithModuli(c.Moduli);
    // WithModuli gives every element the ratio 0.3, which would hide a card that took its ratio
    // from the wrong cell. The small step makes each ratio distinct while keeping it below 0.5.
    for (std::size_t i = 0; i < recipe.NUXY.size(); ++i) {
      recipe.NUXY[i] = 0.2 + 1e-6 * static_cast<double>(i);
    }
    ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(recipe);
    // With moduli in steps of 0.5, a gap of 0.7 keeps one step together and splits at two. An
    // infinite or NaN gap is exceeded by no difference, so the whole mesh becomes one card.
    for (double gap : { 50.0, 0.0, 0.7, -1.0, inf, nan }) {
      const ReferenceCards expected = Reference(recipe, gap);
      for (int threads : { 1, 3, 8 }) {
        SCOPED_TRACE(std::string(c.Name) + ", gap " + std::to_string(gap) + ", threads " +
                     std::to_string(threads));
        ThreadCountScope scope(threads);
        // Each combination needs a writer of its own, since a writer that already has its table
        // would not regroup it for another gap.
        CardWriter writer;
        writer.SetInput(mesh);
        writer.SetElasticityGap(gap);
        writer.SetBackCalculation(0);
        // The return value is left unchecked because many of these cards, such as those with a
        // NaN, zero or negative modulus, are refused with 1. The table is filled all the same, and
        // it is what this test compares.
        writer.BuildMaterials();
        vtkFieldData* table = writer.GetMaterialsFieldData();
        ASSERT_NE(nullptr, table);
        EXPECT_EQ(Bits(expected.EX), Bits(Column(table, "EX")));
        EXPECT_EQ(Bits(expected.NUXY), Bits(Column(table, "NUXY")));
        EXPECT_EQ(Bits(expected.DENS), Bits(Column(table, "DENS")));
        EXPECT_TRUE(expected.CardOfElement == Indices(writer, c.Moduli.size()));
      }
    }
  }
}

// Covers the two ends of missing data: elements without any material property, and a mesh without
// elements.
TEST(ruvoOpExporterFEMCommon, MissingPropertiesTakeTheirDefaultsAndEmptyMeshHasNoCards)
{
  MeshRecipe recipe = ruvoMeshGridTest::Tetrahedra(2);
  ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(recipe);
  CardWriter writer;
  writer.SetInput(mesh);
  writer.SetBackCalculation(0);
  EXPECT_FALSE(writer.HasMaterialData());
  vtkFieldData* table = writer.GetMaterialsFieldData();
  // Without the property arrays both elements count as modulus 0, so they fall into one run and
  // share card 1, with the default ratio 0.3 and density 0. The table is built on request here,
  // with no earlier call of BuildMaterials.
  EXPECT_EQ((std::vector<double>{ 0.0 }), Column(table, "EX"));
  EXPECT_EQ((std::vector<double>{ 0.3 }), Column(table, "NUXY"));
  EXPECT_EQ((std::vector<double>{ 0.0 }), Column(table, "DENS"));
  EXPECT_EQ((std::vector<int64_t>{ 1, 1 }), Indices(writer, 2));

  MeshRecipe none;
  // A point without any cell makes a mesh that exists but has nothing to group. The build still
  // succeeds with all four columns, each without rows, and the index pointer is not null, so
  // callers need no special case.
  none.Points = { { 0, 0, 0 } };
  ruvoAutoPointer<ruvoVMEMesh> empty = MakeMesh(none);
  CardWriter emptyWriter;
  emptyWriter.SetInput(empty);
  EXPECT_EQ(0, emptyWriter.BuildMaterials());
  ASSERT_NE(nullptr, emptyWriter.GetMaterialsFieldData());
  EXPECT_EQ(4, emptyWriter.GetMaterialsFieldData()->GetNumberOfArrays());
  EXPECT_TRUE(Column(emptyWriter.GetMaterialsFieldData(), "EX").empty());
  EXPECT_NE(nullptr, emptyWriter.GetMaterialsIndices());
  EXPECT_EQ(0, emptyWriter.GetNumberOfMaterials());
}

// The default gap of 50 separates 1000 from 10. A gap of 1e9 would merge them into one card of
// modulus 10, so finding the same pointer and both values afterwards shows that the later setting
// did not cause a rebuild.
TEST(ruvoOpExporterFEMCommon, TableIsBuiltOnceAndKeptWhenTheGapChanges)
{
  ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(WithModuli({ 1000, 10 }));
  CardWriter writer;
  writer.SetInput(mesh);
  vtkFieldData* first = writer.GetMaterialsFieldData();
  EXPECT_EQ(2, writer.GetNumberOfMaterials());
  writer.SetElasticityGap(1e9);
  EXPECT_EQ(first, writer.GetMaterialsFieldData());
  EXPECT_EQ((std::vector<double>{ 1000, 10 }), Column(first, "EX"));
}

struct LawCase
{
  const char* Name;
  QuorvelConfiguration Law;
  double E;
  double Rho;
};

// Gives the law E = a + b rho^c over the whole density range; the interval setting 0 selects this
// form. For example a = -500, b = 2000, c = 1 gives E = 1500 at density 1.
QuorvelConfiguration SingleLaw(double a, double b, double c)
{
  QuorvelConfiguration law;
  law.densityIntervalsNumber = 0;
  law.a_OneInterval = a;
  law.b_OneInterval = b;
  law.c_OneInterval = c;
  return law;
}

// E = 10 rho below 1, E = 2 + 8 rho^2 between 1 and 2, E = 34 + 1 rho^3 above
// 2 (E1 = 10, E2 = 34).
QuorvelConfiguration ThreeLaws()
{
  QuorvelConfiguration law;
  // The value 1 selects the three-interval form, in which rho1 and rho2 and the three sets of
  // coefficients count.
  law.densityIntervalsNumber = 1;
  law.rho1 = 1;
  law.rho2 = 2;
  law.a_RhoLessThanRho1 = 0;
  law.b_RhoLessThanRho1 = 10;
  law.c_RhoLessThanRho1 = 1;
  law.a_RhoBetweenRho1andRho2 = 2;
  law.b_RhoBetweenRho1andRho2 = 8;
  law.c_RhoBetweenRho1andRho2 = 2;
  law.a_RhoBiggerThanRho2 = 34;
  law.b_RhoBiggerThanRho2 = 1;
  law.c_RhoBiggerThanRho2 = 3;
  return law;
}

// 469 + 5307 rho up to Rho2 = 0.25 (Rho1 = 0.1), then the constant
// 1795.75 the line reaches there: one curve.
QuorvelConfiguration ConstantLastLaw()
{
  QuorvelConfiguration law;
  law.densityIntervalsNumber = 1;
  law.rho1 = 0.1;
  law.rho2 = 0.25;
  // The first two pieces share their coefficients, so nothing changes at Rho1. The line reaches
  // 469 + 5307 * 0.25 = 1795.75 at Rho2, and the zero factor below then holds that value for every
  // higher density.
  law.a_RhoLessThanRho1 = law.a_RhoBetweenRho1andRho2 = 469;
  law.b_RhoLessThanRho1 = law.b_RhoBetweenRho1andRho2 = 5307;
  law.c_RhoLessThanRho1 = law.c_RhoBetweenRho1andRho2 = 1;
  law.a_RhoBiggerThanRho2 = 1795.75;
  law.b_RhoBiggerThanRho2 = 0;
  law.c_RhoBiggerThanRho2 = 1;
  return law;
}

// Its mirror: the constant 1795.75 below Rho1 = 0.25, then 469 + 5307 rho.
QuorvelConfiguration ConstantFirstLaw()
{
  QuorvelConfiguration law = ConstantLastLaw();
  law.rho1 = 0.25;
  law.rho2 = 1;
  law.a_RhoLessThanRho1 = 1795.75;
  law.b_RhoLessThanRho1 = 0;
  law.a_RhoBiggerThanRho2 = 469;
  law.b_RhoBiggerThanRho2 = 5307;
  return law;
}

// Takes the law by value and returns the changed copy, so the caller's law stays as it was and
// calls can be nested to change several fields within a table of cases.
QuorvelConfiguration With(QuorvelConfiguration law,
                          double QuorvelConfiguration::*field,
                          double value)
{
  law.*field = value;
  return law;
}

// Checks the inverse from modulus to density on its own and then through a one-card mesh. The
// piece is chosen by modulus: for ThreeLaws, 5 is below E1 = 10 and gives 5 / 10 = 0.5, 20 gives
// the root of 18 / 8 = 1.5, and 61 gives the cube root of 27 = 3.
TEST(ruvoOpExporterFEMCommon, BackCalculationInvertsEveryLaw)
{
  using Q = QuorvelConfiguration;
  // The constant 1795.75 from Rho1 = 0.25 to Rho2 = 0.5 between 469 + 5307
  // rho and 1295.75 + 1000 rho.
  QuorvelConfiguration constantMiddle = ConstantFirstLaw();
  // The third piece starts where the constant ends, 1295.75 + 1000 * 0.5 = 1795.75. The constant's
  // modulus therefore fits every density from 0.25 to 0.5, and the expected answer is the upper
  // limit, 0.5.
  constantMiddle.rho2 = 0.5;
  constantMiddle.a_RhoLessThanRho1 = 469;
  constantMiddle.b_RhoLessThanRho1 = 5307;
  constantMiddle.a_RhoBetweenRho1andRho2 = 1795.75;
  constantMiddle.b_RhoBetweenRho1andRho2 = 0;
  constantMiddle.a_RhoBiggerThanRho2 = 1295.75;
  constantMiddle.b_RhoBiggerThanRho2 = 1000;
  // Rho1 = 1 above Rho2 = 0.5: 10 rho below 1, -10 + 20 rho from 1 on; the
  // second piece (1000 rho, 500 at Rho2) is never used.
  QuorvelConfiguration crossed = ThreeLaws();
  // The limits are in reverse order on purpose. The first and third pieces meet at Rho1, where 10
  // * 1 = -10 + 20 * 1 = 10, so a modulus of 30 must give (30 + 10) / 20 = 2 and the steep middle
  // piece must not be picked.
  crossed.rho2 = 0.5;
  crossed.a_RhoBetweenRho1andRho2 = 0;
  crossed.b_RhoBetweenRho1andRho2 = 1000;
  crossed.c_RhoBetweenRho1andRho2 = 1;
  crossed.a_RhoBiggerThanRho2 = -10;
  crossed.b_RhoBiggerThanRho2 = 20;
  crossed.c_RhoBiggerThanRho2 = 1;
  // The last piece 1000 + 795.75 rho^0.
  QuorvelConfiguration exponentZero = ConstantLastLaw();
  exponentZero.a_RhoBiggerThanRho2 = 1000;
  exponentZero.b_RhoBiggerThanRho2 = 795.75;
  exponentZero.c_RhoBiggerThanRho2 = 0;
  const LawCase cases[] = {
    { "single power law", SingleLaw(0, 6850, 1.49), 6850 * std::pow(0.8, 1.49), 0.8 },
    { "single linear law with intercept", SingleLaw(-500, 2000, 1), 1500, 1.0 },
    { "first interval", ThreeLaws(), 5, 0.5 },
    { "E1 itself belongs to the second interval", ThreeLaws(), 10, 1.0 },
    { "second interval", ThreeLaws(), 2 + 8 * 1.5 * 1.5, 1.5 },
    { "E2 itself belongs to the third interval", ThreeLaws(), 34, 0.0 },
    { "third interval", ThreeLaws(), 34 + 27, 3.0 },
    // A constant piece's modulus has the density at the piece's limit.
    { "constant last piece", ConstantLastLaw(), 1795.75, 0.25 },
    { "below the constant last piece", ConstantLastLaw(), 469 + 5307 * 0.2, 0.2 },
    { "constant first piece", ConstantFirstLaw(), 1795.75, 0.25 },
    { "constant middle piece: Rho2, where the third starts", constantMiddle, 1795.75, 0.5 },
    { "above the constant middle piece", constantMiddle, 2295.75, 1.0 },
    // A mean of samples of the constant, a digit off.
    { "mean of the constant", ConstantLastLaw(), std::nextafter(1795.75, 2000.0), 0.25 },
    { "exponent 0: the constant a + b", exponentZero, 1795.75, 0.25 },
    { "constant first piece that the second does not meet",
      With(ConstantFirstLaw(), &Q::a_RhoLessThanRho1, 100),
      100,
      0.25 },
    { "Rho1 above Rho2: the third piece from Rho1", crossed, 30, 2.0 },
    { "Rho1 above Rho2: a constant third piece from Rho1",
      With(With(crossed, &Q::a_RhoBiggerThanRho2, 10), &Q::b_RhoBiggerThanRho2, 0),
      10,
      1.0 },
  };
  for (const LawCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const double rho = ruvoOpExporterFEMCommon::BackCalculateDensity(c.Law, c.E);
    // The tolerance is absolute for densities up to 1 and relative above, so the expected density
    // 0 can be compared as well.
    EXPECT_NEAR(c.Rho, rho, 1e-12 * std::max(1.0, c.Rho));

    // The same density lands on the card built from that modulus; a
    // density of 0 is no density (UndefinedCardValueIsAnErrorNamingTheCard).
    ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(WithModuli({ c.E }));
    CardWriter writer;
    writer.SetInput(mesh);
    writer.SetConfiguration(c.Law);
    // A modulus of 34 in ThreeLaws belongs to the third piece, 34 + rho^3, whose inverse is 0. The
    // build then returns 1, yet the table still holds the computed density for the check below.
    ASSERT_EQ(c.Rho > 0 ? 0 : 1, writer.BuildMaterials());
    EXPECT_EQ((std::vector<double>{ rho }), Column(writer.GetMaterialsFieldData(), "DENS"));
  }
}

// With back-calculation on, a three-interval law that is not one curve may
// take a card's density from the inverse of another interval (ThreeLaws
// jumps from 34 to 42 at Rho2): the writer says so, once per build.
TEST(ruvoOpExporterFEMCommon, BackCalculationWarnsOfALawThatIsNotOneCurve)
{
  const std::string warning = "The three-interval law jumps at Rho2 = 2 from E = 34 "
                              "(DENSITY_INTERVAL_2) to E = 42 (DENSITY_INTERVAL_3); with density "
                              "back-calculation on, a card's density may come from another "
                              "interval";
  QuorvelConfiguration continuous = ThreeLaws();
  // At Rho2 = 2 the second piece gives 2 + 8 * 4 = 34 and the third now 26 + 8 = 34. The pieces
  // also meet at Rho1, both giving 10, so no jump is left to warn of.
  continuous.a_RhoBiggerThanRho2 = 26;
  struct Case
  {
    const char* Name;
    QuorvelConfiguration Law;
    int BackCalculation;
    bool Warned;
  };
  const Case cases[] = {
    { "jump, back-calculation on", ThreeLaws(), 1, true },
    { "jump, back-calculation off", ThreeLaws(), 0, false },
    { "one curve", continuous, 1, false },
    { "single law", SingleLaw(0, 6850, 1.49), 1, false },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both moduli have a positive density in every law used here, so the build succeeds and the
    // warning is tested apart from any refusal. In ThreeLaws, 20 gives 1.5 and 60 the cube root of
    // 26.
    ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(WithModuli({ 60, 20 }));
    CardWriter writer;
    writer.SetInput(mesh);
    writer.SetConfiguration(c.Law);
    writer.SetBackCalculation(c.BackCalculation);
    ruvoTestLog log;
    EXPECT_EQ(0, writer.BuildMaterials()) << log.Text();
    // The second call has to return the same result without repeating the warning; the search
    // further down for a second occurrence depends on this call.
    EXPECT_EQ(0, writer.BuildMaterials());
    const std::string text = log.Text();
    const std::size_t at = text.find(warning);
    EXPECT_EQ(c.Warned, at != std::string::npos) << text;
    if (at != std::string::npos) {
      EXPECT_EQ(std::string::npos, text.find(warning, at + 1)) << text;
    }
    EXPECT_EQ(c.Warned, log.Contains("Warning")) << text;
  }
}

// Back-calculation is on by default, so the source of the law decides the density: a law stored on
// the mesh is used, and without one the density equals the modulus.
TEST(ruvoOpExporterFEMCommon, LawComesFromTheMeshTagsElseDensityEqualsModulus)
{
  {
    ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(WithModuli({ 1200, 300 }));
    CardWriter writer;
    writer.SetInput(mesh);
    ASSERT_EQ(0, writer.BuildMaterials());
    EXPECT_FALSE(writer.m_ConfigurationFromTags);
    // The elements' own densities are 1 and 2, so finding 1200 and 300 shows that the values came
    // from the moduli and were not just passed through.
    EXPECT_EQ((std::vector<double>{ 1200, 300 }), Column(writer.GetMaterialsFieldData(), "DENS"));
  }
  {
    ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(WithModuli({ 4000 }));
    QuorvelStoreConfigurationTags(mesh, SingleLaw(0, 1000, 2));
    CardWriter writer;
    writer.SetInput(mesh);
    ASSERT_EQ(0, writer.BuildMaterials());
    EXPECT_TRUE(writer.m_ConfigurationFromTags);
    // With E = 1000 rho^2 a modulus of 4000 gives the root of 4, which is 2. The element's own
    // density is 1, so the two sources cannot be confused.
    EXPECT_EQ((std::vector<double>{ 2.0 }), Column(writer.GetMaterialsFieldData(), "DENS"));
  }
  {
    // Switched off, the card keeps its element's own density.
    ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(WithModuli({ 4000 }));
    QuorvelStoreConfigurationTags(mesh, SingleLaw(0, 1000, 2));
    CardWriter writer;
    writer.SetInput(mesh);
    writer.SetBackCalculation(0);
    ASSERT_EQ(0, writer.BuildMaterials());
    EXPECT_EQ((std::vector<double>{ 1.0 }), Column(writer.GetMaterialsFieldData(), "DENS"));
  }
}

// A card that no solver takes stops the write: the refusal gives, for each
// fault, how many cards have it, the lowest and the first; the log then
// names every such card.
// A card that no solver takes stops the write; its error gives, for each
// fault, how many cards have it, the lowest and the first, and the log names
// every such card.
TEST(ruvoOpExporterFEMCommon, UndefinedCardValueIsAnErrorNamingTheCard)
{
  struct Case
  {
    const char* Name;
    std::vector<double> Moduli;
    QuorvelConfiguration Law;
    int BackCalculation;
    std::string Refusal; // the write error, whole
    std::string Card;    // a card's own line in the log
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string solver = "; a finite-element solver needs a positive modulus";
  const std::string law = "; the density-elasticity law gives no density for their moduli";
  const std::string card = "; the density-elasticity law gives no density for this modulus";
  // Builds the ending used when a law gives the same modulus at every density. It names that
  // modulus, since the cure then lies in the law and not in the card.
  const auto constant = [](const char* e) {
    return std::string("; the density-elasticity law gives E = ") + e +
           " at every density, so no modulus gives a density back";
  };
  const std::string constant0 = constant("0"), constant900 = constant("900"),
                    constantLast = constant("1795.75");
  // 1795.75 below Rho1, 1795.75 up to Rho2, 1000 + 795.75 rho^0 above.
  QuorvelConfiguration oneModulus = ConstantFirstLaw();
  oneModulus.a_RhoBetweenRho1andRho2 = 1795.75;
  oneModulus.b_RhoBetweenRho1andRho2 = 0;
  oneModulus.a_RhoBiggerThanRho2 = 1000;
  oneModulus.b_RhoBiggerThanRho2 = 795.75;
  oneModulus.c_RhoBiggerThanRho2 = 0;
  // The default gap of 50 decides how many cards each message counts. For 900, -5, -100, -30 the
  // sorted order is 900, -5, -30, -100: -30 is 25 below -5 and shares its card, -100 is 95 below
  // and gets its own. That makes three cards, two of them negative, with the lowest on card 3 and
  // the first on card 2.
  const Case cases[] = {
    // 50 is below the intercept: a negative base under a square root.
    { "modulus below the law",
      { 900, 50 },
      SingleLaw(100, 1, 2),
      1,
      "1 of 2 material cards have an undefined DENS (the first card 2, with EX = 50)" + law,
      "Material card 2: DENS is undefined for EX = 50" + card },
    // A modulus no piece gives: above the constant last piece (raised by
    // MinElasticity), and below the constant first one.
    { "modulus above a constant last piece",
      { 2000 },
      ConstantLastLaw(),
      1,
      "1 of 1 material cards have an undefined DENS (the first card 1, with EX = 2000)" + law,
      "Material card 1: DENS is undefined for EX = 2000" + card },
    { "modulus below a constant first piece",
      { 1000 },
      ConstantFirstLaw(),
      1,
      "1 of 1 material cards have an undefined DENS (the first card 1, with EX = 1000)" + law,
      "Material card 1: DENS is undefined for EX = 1000" + card },
    // A law of one modulus gives no density, at its modulus or another.
    { "zero factor",
      { 900 },
      SingleLaw(0, 0, 1),
      1,
      "1 of 1 material cards have an undefined DENS (the first card 1, with EX = 900)" + constant0,
      "Material card 1: DENS is undefined for EX = 900" + constant0 },
    { "single law of one modulus, at that modulus",
      { 900 },
      SingleLaw(900, 0, 1),
      1,
      "1 of 1 material cards have an undefined DENS (the first card 1, with EX = 900)" +
        constant900,
      "Material card 1: DENS is undefined for EX = 900" + constant900 },
    { "three pieces of one modulus",
      { 1795.75 },
      oneModulus,
      1,
      "1 of 1 material cards have an undefined DENS (the first card 1, with EX = 1795.75)" +
        constantLast,
      "Material card 1: DENS is undefined for EX = 1795.75" + constantLast },
    // A modulus that is not a number joins the run before it, whose card
    // then has no modulus.
    { "modulus not a number",
      { 900, nan },
      SingleLaw(0, 1, 1),
      0,
      "1 of 1 material cards have an undefined EX (the first card 1)" + solver,
      "Material card 1: EX is undefined" + solver },
    // Every modulus lowered to MaxElasticity 300, below the law's intercept.
    { "negative back-calculated density",
      { 300, 300 },
      SingleLaw(500, 6850, 1),
      1,
      "1 of 1 material cards have a DENS that is not positive (the lowest "
      "-0.029197080291970802, the first card 1, with EX = 300)" +
        law,
      "Material card 1: DENS is not positive (-0.029197080291970802) for EX = 300" + card },
    // ThreeLaws jumps at Rho2: the third interval's inverse gives 0 at E2.
    { "zero back-calculated density",
      { 100, 34 },
      ThreeLaws(),
      1,
      "1 of 2 material cards have a DENS that is not positive (the lowest 0, the first card 2, "
      "with EX = 34)" +
        law,
      "Material card 2: DENS is not positive (0) for EX = 34" + card },
    // MinElasticity 0 is readable; a card modulus of 0 is not writable.
    { "modulus 0",
      { 900, 0 },
      SingleLaw(0, 1, 1),
      0,
      "1 of 2 material cards have an EX that is not positive (the lowest 0, the first card 2)" +
        solver,
      "Material card 2: EX is not positive (0)" + solver },
    // A MinElasticity of -0: the sign of a zero is not written.
    { "modulus -0",
      { 900, -0.0 },
      SingleLaw(0, 1, 1),
      0,
      "1 of 2 material cards have an EX that is not positive (the lowest 0, the first card 2)" +
        solver,
      "Material card 2: EX is not positive (0)" + solver },
    { "negative modulus",
      { -5 },
      SingleLaw(0, 1, 1),
      0,
      "1 of 1 material cards have an EX that is not positive (the lowest -5, the first card 1)" +
        solver,
      "Material card 1: EX is not positive (-5)" + solver },
    // Cards 900, -30 (from -5) and -100: how many, the lowest, the first.
    { "several negative moduli",
      { 900, -5, -100, -30 },
      SingleLaw(0, 1, 1),
      0,
      "2 of 3 material cards have an EX that is not positive (the lowest -100, the first card "
      "2)" +
        solver,
      "Material card 3: EX is not positive (-100)" + solver },
    // A line for each fault.
    { "negative modulus and its density",
      { -5 },
      SingleLaw(0, 1, 1),
      1,
      "1 of 1 material cards have an EX that is not positive (the lowest -5, the first card 1)" +
        solver +
        "\n1 of 1 material cards have a DENS that is not positive (the lowest -5, the first card "
        "1, with EX = -5)" +
        law,
      "Material card 1: DENS is not positive (-5) for EX = -5" + card },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(WithModuli(c.Moduli));
    CardWriter writer;
    writer.SetInput(mesh);
    writer.SetConfiguration(c.Law);
    writer.SetBackCalculation(c.BackCalculation);
    ruvoTestLog log;
    EXPECT_EQ(1, writer.BuildMaterials());
    // Asking again must give the refusal again. A kept table must not turn into a success on the
    // second call.
    EXPECT_EQ(1, writer.BuildMaterials());

    // A write stops before any file is made, with the refusal as its error.
    ruvoMeshTest::TempFolder folder;
    const std::string path = folder.File("out.txt");
    FILE* file = nullptr;
    EXPECT_EQ(1, writer.BeginWrite(path.c_str(), &file));
    EXPECT_EQ(nullptr, file);
    // Neither the target nor any temporary file may appear, since the cards are checked before
    // anything is opened.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    EXPECT_EQ(c.Refusal, writer.GetWriteError());
    EXPECT_TRUE(log.Contains(c.Card)) << log.Text();
    // No value is spelled as the C library spells what is not a number.
    EXPECT_EQ(std::string::npos, log.Text().find("nan")) << log.Text();
  }
}

// A write goes through BeginWrite, output to the stream it returns, and EndWrite with the result
// so far: nonzero means failed and keeps the old file, 0 puts the new content in its place.
TEST(ruvoOpExporterFEMCommon, WriteReplacesTheTargetOnlyWhenComplete)
{
  ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(WithModuli({ 10 }));
  ruvoMeshTest::TempFolder folder;
  const std::string path = folder.File("out.txt");
  ASSERT_TRUE(ruvoMeshTest::WriteText(path, "old\n"));
  CardWriter writer;
  writer.SetInput(mesh);
  writer.SetTestMode(true);

  FILE* file = nullptr;
  ASSERT_EQ(0, writer.BeginWrite(path.c_str(), &file));
  std::fputs("half", file);
  // The target still reads as before while the new text is being written, so the stream must
  // belong to another file. Opening the target itself for writing would already have emptied it.
  EXPECT_EQ("old\n", ruvoMeshTest::ReadText(path));
  EXPECT_EQ(1, writer.EndWrite(file, 1));
  EXPECT_EQ("old\n", ruvoMeshTest::ReadText(path));

  ASSERT_EQ(0, writer.BeginWrite(path.c_str(), &file));
  std::fputs("new\n", file);
  // The stream is not closed by the test. EndWrite has to finish it, since the complete text is
  // read from the target right afterwards.
  EXPECT_EQ(0, writer.EndWrite(file, 0));
  EXPECT_EQ("new\n", ruvoMeshTest::ReadText(path));
  // Nothing but the target is left in the folder.
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(1u, entries);

  // A folder that does not exist gives 1 (console block, no box).
  ruvoMeshTest::ModeScope mode(true, false);
  EXPECT_EQ(1, writer.BeginWrite((folder.Path() + "/missing/out.txt").c_str(), &file));
}

TEST(ruvoOpExporterFEMCommon, OutputPointsFollowTheAbsolutePoseAndNodeIdsHaveAFallback)
{
  MeshRecipe recipe = ruvoMeshGridTest::Tetrahedra(1);
  recipe.NodeIds.clear();
  ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(recipe);
  // The pose is a pure shift by (10, 20, 30), so point 1 at (1, 0, 0) has to come out at (11, 20,
  // 30).
  mesh->SetPose(10, 20, 30, 0, 0, 0, 0);
  CardWriter writer;
  writer.SetInput(mesh);

  vtkPoints* moved = writer.GetOutputPoints();
  ASSERT_NE(nullptr, moved);
  double p[3];
  moved->GetPoint(1, p);
  EXPECT_DOUBLE_EQ(11.0, p[0]);
  EXPECT_DOUBLE_EQ(20.0, p[1]);
  EXPECT_DOUBLE_EQ(30.0, p[2]);
  // The points come back with a reference that the caller must release. This holds in both modes,
  // with the pose applied and without, so callers need not tell them apart.
  moved->Delete();

  writer.SetAbsoluteMatrix(0);
  vtkPoints* own = writer.GetOutputPoints();
  own->GetPoint(1, p);
  EXPECT_EQ(1.0, p[0]);
  EXPECT_EQ(0.0, p[1]);
  own->Delete();

  ruvoTestLog log;
  // With no ids on the mesh, the nodes are numbered from 1 in point order, and the log tells the
  // user that the numbers were made up.
  EXPECT_EQ((std::vector<int>{ 1, 2, 3, 4 }), writer.GetNodeIds());
  EXPECT_TRUE(
    log.Contains("nodesID informations not found in vtk unstructured grid!                  "
                 "Temporary nodes id array will be created in order to export the data."));
}

// Also pins the defaults that other tests here lean on: back-calculation on, a gap of 50 and
// points in the absolute pose. Changing the default gap would change the card counts in the
// refusal messages.
TEST(ruvoOpExporterFEMCommon, AcceptsOnlyMeshes)
{
  ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(WithModuli({ 1 }));
  CardWriter writer;
  EXPECT_TRUE(writer.Accept(mesh));
  EXPECT_FALSE(writer.Accept(nullptr));
  EXPECT_EQ(ruvoOp::OPTYPE_EXPORTER, writer.GetType());
  EXPECT_TRUE(writer.CanUndo());
  EXPECT_EQ(nullptr, writer.Copy());
  EXPECT_EQ(1, writer.GetBackCalculation());
  EXPECT_EQ(50.0, writer.GetElasticityGap());
  EXPECT_EQ(1, writer.GetAbsoluteMatrix());
}

// The toolkit has to be running before any panel is made. It is started once for the whole suite,
// not for each test.
class ruvoOpExporterFEMCommonGui : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ruvoTestStartGUI()); }
};

TEST_F(ruvoOpExporterFEMCommonGui, PanelOffersBackCalculationOnlyWithModuliAndReportsButtons)
{
  ruvoMeshTest::ModeScope mode(false, true);
  {
    // No "EX": no back-calculation roll-out.
    ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(ruvoMeshGridTest::Tetrahedra(1));
    OpenPanel panel(mesh);
    CardWriter& writer = panel.Writer;
    Recorder& listener = panel.Listener;
    ASSERT_NE(nullptr, writer.GetGui());
    EXPECT_EQ(nullptr, writer.m_BackCalculationRollOut);
    // The id 16 is the event that the writer answers with OP_RUN_CANCEL. Comparing the whole list
    // shows that the listener hears nothing else.
    ruvoEvent cancel(&writer, 16);
    writer.OnEvent(&cancel);
    EXPECT_EQ((std::vector<int>{ OP_RUN_CANCEL }), listener.Ids);
  }
  {
    // Moduli and a law from the tags: the roll-outs exist, the settings
    // one starts closed, the single-interval one follows the switch.
    ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(WithModuli({ 100, 10 }));
    QuorvelStoreConfigurationTags(mesh, SingleLaw(0, 1000, 2));
    OpenPanel panel(mesh);
    CardWriter& writer = panel.Writer;
    Recorder& listener = panel.Listener;
    ASSERT_NE(nullptr, writer.m_BackCalculationRollOut);
    EXPECT_TRUE(writer.m_ConfigurationFromTags);
    EXPECT_FALSE(writer.m_BackCalculationRollOut->IsOpen());
    EXPECT_EQ(1000.0, writer.GetConfiguration().b_OneInterval);
    // Each interval roll-out has its own open state: the single-interval one is open although the
    // settings one is closed. Which of the two is open follows the law's interval setting.
    EXPECT_TRUE(writer.m_SingleIntervalRollOut->IsOpen());
    EXPECT_FALSE(writer.m_ThreeIntervalsRollOut->IsOpen());

    // The value is changed before the event is sent, so that OnEvent finds the new setting when it
    // arranges the roll-outs. Switched off, the single-interval one must be both closed and
    // disabled.
    writer.SetBackCalculation(0);
    ruvoEvent toggle(&writer, ruvoOpExporterFEMCommon::ID_BACK_CALCULATION);
    writer.OnEvent(&toggle);
    EXPECT_FALSE(writer.m_SingleIntervalRollOut->IsOpen());
    EXPECT_FALSE(writer.m_SingleIntervalRollOut->IsEnabled());

    writer.SetBackCalculation(1);
    // GetConfiguration gives access to the writer's own law, so this assignment changes the law
    // that the next event reads.
    writer.GetConfiguration().densityIntervalsNumber = 1;
    ruvoEvent intervals(&writer, ruvoOpExporterFEMCommon::ID_DENSITY_INTERVALS);
    writer.OnEvent(&intervals);
    EXPECT_TRUE(writer.m_ThreeIntervalsRollOut->IsOpen());
    EXPECT_FALSE(writer.m_SingleIntervalRollOut->IsOpen());

    // Another panel event goes to the listener; Ok writes and stops.
    ruvoEvent other(&writer, ruvoOpExporterFEMCommon::ID_ELASTICITY_GAP);
    writer.OnEvent(&other);
    ruvoEvent ok(&writer, 4);
    writer.OnEvent(&ok);
    EXPECT_EQ(1, writer.Chosen);
    ASSERT_FALSE(listener.Ids.empty());
    // The gap event is the first id recorded, although two other events were sent before it. The
    // writer therefore handles the back-calculation and interval events itself and does not pass
    // them on.
    EXPECT_EQ(ruvoOpExporterFEMCommon::ID_ELASTICITY_GAP, listener.Ids[0]);
    // The list is searched and not compared whole, so other ids may stand between the gap event
    // and OP_RUN_OK. The absence of OP_RUN_CANCEL is checked separately.
    EXPECT_NE(listener.Ids.end(), std::find(listener.Ids.begin(), listener.Ids.end(), OP_RUN_OK));
    EXPECT_EQ(listener.Ids.end(),
              std::find(listener.Ids.begin(), listener.Ids.end(), OP_RUN_CANCEL));
  }
}

TEST_F(ruvoOpExporterFEMCommonGui, PanelWithoutWidgetIdsStillStartsTheTaggedSettingsClosed)
{
  ruvoMeshTest::ModeScope mode(false, true);
  ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(WithModuli({ 100, 10 }));
  QuorvelStoreConfigurationTags(mesh, SingleLaw(0, 1000, 2));
  // Created before the panel, so it is in force while the panel opens and, as locals are destroyed
  // in reverse order, still there when the panel goes.
  ruvoTestWidgetIdsHeld held;
  OpenPanel panel(mesh);
  ASSERT_NE(nullptr, panel.Writer.m_BackCalculationRollOut);
  EXPECT_TRUE(panel.Writer.m_ConfigurationFromTags);
  EXPECT_FALSE(panel.Writer.m_BackCalculationRollOut->IsOpen());
  // Exactly one dialog is expected for the whole opening, and the roll-outs must exist and have
  // their starting state in spite of it.
  EXPECT_EQ(1u, held.Boxes.Dialogs.size());
}
