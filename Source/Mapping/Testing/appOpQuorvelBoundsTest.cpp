// What a mapping says of its bounds: the elements raised to MinElasticity
// and lowered to MaxElasticity, and a warning when a law or the bounds give
// every element one modulus.
#include "appOpQuorvel.h"

#include "appOpQuorvelTestSupport.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <vtkCellType.h>
#include <vtkDataSet.h>
#include <vtkDoubleArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>

#include <functional>
#include <string>
#include <vector>

namespace {
using namespace quorvelTest;

// Adds two set-ups to QuorvelMapping: a mesh of three cubes whose moduli differ, and a volume of
// one CT value, which makes them alike. The tests pair these with bounds and laws to steer how
// many elements cross a bound.
class QuorvelBounds : public QuorvelMapping
{
protected:
  // Unit hexahedra at x = 0, 1 and 2: mean CT values 5, 15 and 25 in the
  // fixture's volume, and moduli alike under the default law (E = rho = HU).
  void SetCubes()
  {
    auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i)
          points->InsertNextPoint(i, j, k);
    grid->SetPoints(points);
    // Repeats the order of the insertion loops, i fastest, then j, then k, with four points to a
    // row: id(3, 1, 1) = (1 * 2 + 1) * 4 + 3 = 15, the last of the 16 points. The loops and this
    // formula must change together.
    const auto id = [](int i, int j, int k) { return vtkIdType((k * 2 + j) * 4 + i); };
    for (int x = 0; x < 3; ++x) {
      // VTK wants the four corners of the lower face in order around it, then those of the upper
      // face in the same order. Neighbouring cubes share the four points of the face between them.
      vtkIdType hexa[8] = { id(x, 0, 0), id(x + 1, 0, 0), id(x + 1, 1, 0), id(x, 1, 0),
                            id(x, 0, 1), id(x + 1, 0, 1), id(x + 1, 1, 1), id(x, 1, 1) };
      grid->InsertNextCell(VTK_HEXAHEDRON, 8, hexa);
    }
    ASSERT_EQ(0, m_Mesh->SetData(grid, 0));
    m_Op->SetInput(m_Mesh);
    m_Op->m_HUSource = m_Volume;
  }

  // The volume with every value `hu`.
  void SetUniformVolume(double hu)
  {
    auto image = vtkSmartPointer<vtkImageData>::New();
    // With the default origin and spacing the image runs from 0 to 3 on each axis, so the cubes,
    // which end at x = 3, lie inside it. Its 4 * 4 * 4 points need the 64 values set below.
    image->SetDimensions(4, 4, 4);
    auto values = vtkSmartPointer<vtkDoubleArray>::New();
    values->SetName("HU");
    values->SetNumberOfTuples(64);
    values->Fill(hu);
    image->GetPointData()->SetScalars(values);
    ASSERT_EQ(0, m_Volume->SetData(image, 0));
  }
};

struct BoundsCase
{
  const char* Name;
  std::function<void(QuorvelConfiguration&)> Change;
  double UniformHU; // 0: the fixture's ramp
  int Raised;
  int Lowered;
  // Texts the log must hold; an empty list means that no message about raised or lowered elements
  // may appear.
  std::vector<std::string> Logged;
  const char* Warning; // "" for none
};

} // namespace

TEST_F(QuorvelBounds, CountsTheBoundedElementsAndWarnsWhenAllEndAtOneModulus)
{
  using C = QuorvelConfiguration;
  // The default law gives 5, 15 and 25, so the counts follow from the bounds: MinElasticity 10
  // raises one element, MaxElasticity 10 lowers two and MaxElasticity 4 lowers all three.
  const BoundsCase cases[] = {
    { "inside the bounds", [](C&) {}, 0, 0, 0, {}, "" },
    { "one raised",
      [](C& c) { c.minElasticity = 10; },
      0,
      1,
      0,
      { "1 of 3 elements were raised to MinElasticity 10" },
      "" },
    { "one raised to a MinElasticity of -0, which reads 0",
      [](C& c) {
        // Shifts the moduli to -5, 5 and 15, so that one lies below zero.
        c.a_OneInterval = -10;
        c.minElasticity = -0.0;
      },
      0,
      1,
      0,
      { "1 of 3 elements were raised to MinElasticity 0" },
      "" },
    { "two lowered",
      [](C& c) { c.maxElasticity = 10; },
      0,
      0,
      2,
      { "2 of 3 elements were lowered to MaxElasticity 10" },
      "" },
    { "every one lowered (30.000 meant as 30000)",
      [](C& c) { c.maxElasticity = 4; },
      0,
      0,
      3,
      { "3 of 3 elements were lowered to MaxElasticity 4" },
      "Every element ends at one modulus, MaxElasticity 4: the law gives more for each of them" },
    { "every one raised",
      [](C& c) {
        // Above the largest modulus, 25, so all three elements are raised.
        c.minElasticity = 30;
        c.maxElasticity = 40;
      },
      0,
      3,
      0,
      { "3 of 3 elements were raised to MinElasticity 30" },
      "Every element ends at one modulus, MinElasticity 30: the law gives less for each of them" },
    { "every one raised to a MinElasticity of -0, which reads 0",
      [](C& c) {
        // Shifts the moduli to -95, -85 and -75, all below zero.
        c.a_OneInterval = -100;
        c.minElasticity = -0.0;
      },
      0,
      3,
      0,
      { "3 of 3 elements were raised to MinElasticity 0" },
      "Every element ends at one modulus, MinElasticity 0: the law gives less for each of them" },
    { "every one lowered, bounds inside the law, E modality",
      [](C& c) {
        // At or below the law at every corner value (the volume's 0 floors to
        // the density 0.000001), which the samples interpolate.
        c.minElasticity = 0;
        c.maxElasticity = 0.000001;
        c.m_ElasticityBoundsOnInteg = 1;
        c.m_YoungModuleCalculationModality = 1;
      },
      0,
      0,
      3,
      { "3 of 3 elements were lowered to MaxElasticity 1e-06" },
      "Every element ends at one modulus, MaxElasticity 1e-06" },
    { "calibration slope 0",
      [](C& c) {
        // The density is 2 + 0 * HU = 2 in each cube, and so is the modulus. It lies inside the
        // bounds, so the counts stay 0 and the warning names no bound.
        c.rhoSlope = 0;
        c.rhoIntercept = 2;
      },
      0,
      0,
      0,
      {},
      "Every element ends at one modulus, 2, though their mean CT values differ" },
    { "law factor 0",
      [](C& c) {
        // E = 7 + 0 * rho gives 7 whatever the density.
        c.a_OneInterval = 7;
        c.b_OneInterval = 0;
      },
      0,
      0,
      0,
      {},
      "Every element ends at one modulus, 7, though their mean CT values differ" },
    { "alike CT values give alike moduli without a word", [](C&) {}, 20, 0, 0, {}, "" },
    { "alike CT values every one lowered",
      [](C& c) { c.maxElasticity = 4; },
      20,
      0,
      3,
      { "3 of 3 elements were lowered to MaxElasticity 4" },
      "Every element ends at one modulus, MaxElasticity 4" },
  };
  // Keeps the fixture's own data alive while SetUniformVolume puts other data in m_Volume, so that
  // a later case can go back to it.
  vtkSmartPointer<vtkDataSet> ramp = m_Volume->GetOutput()->GetVTKData();
  for (const BoundsCase& k : cases) {
    SCOPED_TRACE(k.Name);
    if (k.UniformHU != 0) {
      SetUniformVolume(k.UniformHU);
    } else {
      ASSERT_EQ(0, m_Volume->SetData(ramp, 0));
    }
    SetCubes();
    // A new record for each case, so that Change starts from the defaults and not from the bounds
    // of the case before.
    QuorvelConfiguration conf;
    k.Change(conf);
    m_Op->SetConfiguration(conf);
    ruvoTestLog log;
    ASSERT_EQ(0, m_Op->Execute()) << log.Text();
    EXPECT_EQ(k.Raised, m_Op->GetNumberOfElementsRaised());
    EXPECT_EQ(k.Lowered, m_Op->GetNumberOfElementsLowered());
    for (const std::string& line : k.Logged) {
      EXPECT_TRUE(log.Contains(line)) << log.Text();
    }
    if (k.Logged.empty()) {
      EXPECT_FALSE(log.Contains("elements were")) << log.Text();
    }
    if (*k.Warning != '\0') {
      EXPECT_TRUE(log.Contains(k.Warning)) << log.Text();
    } else {
      EXPECT_FALSE(log.Contains("Warning")) << log.Text();
    }
    // Ends the run and drops its output before the next case sets up the same operation again.
    m_Op->OpStop(OP_RUN_CANCEL);
  }
}

// One element proves nothing alike: no warning, though it is lowered.
TEST_F(QuorvelBounds, ASingleElementIsCountedButNotWarnedAbout)
{
  SetMesh(0.0);
  // Low enough for the element's modulus to lie above it, so there is a bound to report.
  m_Op->GetConfiguration().maxElasticity = 1;
  ruvoTestLog log;
  ASSERT_EQ(0, m_Op->Execute()) << log.Text();
  EXPECT_EQ(1, m_Op->GetNumberOfElementsLowered());
  EXPECT_TRUE(log.Contains("1 of 1 elements were lowered to MaxElasticity 1")) << log.Text();
  // These words are common to the warnings expected above, so the check covers the bound and the
  // law forms alike.
  EXPECT_FALSE(log.Contains("ends at one modulus")) << log.Text();
}
