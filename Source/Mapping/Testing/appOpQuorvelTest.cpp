/*
 * Checks how CT values become element densities and elastic moduli, first through static functions
 * of the operation on bare numbers or a hand-built grid, then through whole Execute runs. The runs
 * share a fixture holding an operation, a tree root, a mesh and a volume. A test places the mesh,
 * edits the configuration, calls Execute, and then reads the result's cell arrays or the error
 * text and log. A mapped run is mostly ended with a cancel before the next one, while a refused
 * run must return 1 and leave no output. Tables of cases drive the larger tests, each row tracing
 * its name so that a failure points at it.
 */
#include "appOpQuorvel.h"

#include "Element.h"

#include "QuorvelConfigurationTags.h"
#include "appOpQuorvelTestSupport.h"
#include "ruvoAutoPointer.h"
#include "ruvoMatrix.h"
#include "ruvoTagArray.h"
#include "ruvoTestLog.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEOutputMesh.h"
#include "ruvoVMERoot.h"
#include "ruvoVMESurface.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkIntArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkRectilinearGrid.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
using namespace quorvelTest;

// One row of the chain table: a change to a default configuration, the CT value fed in, and the
// value expected after each stage, in the order HU, rhoQCT, rhoAsh, rhoWet, E. The intermediate
// densities are listed so that a failure shows which stage went wrong, not just that the modulus
// did.
struct ChainCase
{
  const char* name;
  std::function<void(QuorvelConfiguration&)> setup;
  double hu;
  double rhoQCT;
  double rhoAsh;
  double rhoWet;
  double E;
};

// The slopes are all 1 and the offsets differ, so the amount added tells which interval was taken:
// 0.5 becomes 0.6, 1 becomes 1.2 and 2.5 becomes 2.8. Both limits, 1 and 2, belong to the middle
// interval. Changing an offset here changes the expected rhoAsh of four rows below.
QuorvelConfiguration ThreeIntervalCorrection()
{
  QuorvelConfiguration c;
  c.rhoCalibrationCorrectionIsActive = 1;
  c.rhoCalibrationCorrectionType = 1;
  c.rhoQCT1 = 1;
  c.rhoQCT2 = 2;
  c.a_RhoQCTLessThanRhoQCT1 = 0.1;
  c.b_RhoQCTLessThanRhoQCT1 = 1;
  c.a_RhoQCTBetweenRhoQCT1AndRhoQCT2 = 0.2;
  c.b_RhoQCTBetweenRhoQCT1AndRhoQCT2 = 1;
  c.a_RhoQCTBiggerThanRhoQCT2 = 0.3;
  c.b_RhoQCTBiggerThanRhoQCT2 = 1;
  return c;
}
} // namespace

// With defaults the chain is the identity, so a row states only the settings it changes and the
// stages after them repeat the last value. Each density is floored at 0.000001 where it would be
// zero or negative, which keeps the power law defined for the stage that follows.
TEST(appOpQuorvel, DensityChainAndLawFollowTheConfiguration)
{
  const ChainCase cases[] = {
    { "defaults pass HU through", [](QuorvelConfiguration&) {}, 5, 5, 5, 5, 5 },
    { "calibration a + b * HU",
      [](QuorvelConfiguration& c) {
        // 0.5 + 0.001 * 1000 = 1.5, and the stages after the calibration pass it on unchanged.
        c.rhoIntercept = 0.5;
        c.rhoSlope = 0.001;
      },
      1000,
      1.5,
      1.5,
      1.5,
      1.5 },
    { "zero calibration floors every density",
      [](QuorvelConfiguration& c) {
        // Intercept and slope 0 give density 0 for whatever CT value comes in, here 1234, so the
        // floor alone decides the result.
        c.rhoSlope = 0;
        c.rhoIntercept = 0;
      },
      1234,
      0.000001,
      0.000001,
      0.000001,
      0.000001 },
    { "negative density floored",
      [](QuorvelConfiguration&) {},
      -50,
      0.000001,
      0.000001,
      0.000001,
      0.000001 },
    { "single-interval correction",
      [](QuorvelConfiguration& c) {
        // 0.5 + 2 * 3 = 6.5. The correction goes into rhoAsh while rhoQCT keeps the calibrated 3,
        // so the record holds both values.
        c.rhoCalibrationCorrectionIsActive = 1;
        c.a_CalibrationCorrection = 0.5;
        c.b_CalibrationCorrection = 2;
      },
      3,
      3,
      6.5,
      6.5,
      6.5 },
    { "correction inactive ignores its coefficients",
      [](QuorvelConfiguration& c) { c.b_CalibrationCorrection = 2; },
      3,
      3,
      3,
      3,
      3 },
    { "correction to a negative value is floored",
      [](QuorvelConfiguration& c) {
        // The factor b keeps its default 1, so the correction gives -10 + 3 = -7 and rhoAsh is
        // floored on its own; rhoQCT stays 3 because its own floor came earlier.
        c.rhoCalibrationCorrectionIsActive = 1;
        c.a_CalibrationCorrection = -10;
      },
      3,
      3,
      0.000001,
      0.000001,
      0.000001 },
    { "unknown correction type leaves rho",
      [](QuorvelConfiguration& c) {
        // Type 7 names neither kind of correction. Were the single-interval formula used as a
        // fallback, the factor 2 would turn 3 into 6, so an unchanged 3 shows that the step was
        // skipped.
        c.rhoCalibrationCorrectionIsActive = 1;
        c.rhoCalibrationCorrectionType = 7;
        c.b_CalibrationCorrection = 2;
      },
      3,
      3,
      3,
      3,
      3 },
    { "three intervals below rhoQCT1",
      [](QuorvelConfiguration& c) { c = ThreeIntervalCorrection(); },
      0.5,
      0.5,
      0.6,
      0.6,
      0.6 },
    { "three intervals exactly rhoQCT1 is the middle",
      [](QuorvelConfiguration& c) { c = ThreeIntervalCorrection(); },
      1,
      1,
      1.2,
      1.2,
      1.2 },
    { "three intervals exactly rhoQCT2 is the middle",
      [](QuorvelConfiguration& c) { c = ThreeIntervalCorrection(); },
      2,
      2,
      2.2,
      2.2,
      2.2 },
    { "three intervals above rhoQCT2",
      [](QuorvelConfiguration& c) { c = ThreeIntervalCorrection(); },
      2.5,
      2.5,
      2.8,
      2.8,
      2.8 },
    { "wet conversion halves by a_rhoWet 2",
      [](QuorvelConfiguration& c) {
        // a_rhoWet is a divisor: 3 / 2 = 1.5. The modulus follows it because the law reads rhoWet,
        // the last density of the chain.
        c.rhoWetConversionIsActive = 1;
        c.a_rhoWet = 2;
      },
      3,
      3,
      3,
      1.5,
      1.5 },
    { "wet conversion with a_rhoWet 0.5 doubles",
      [](QuorvelConfiguration& c) {
        // 3 / 0.5 = 6. Together with the row before, this fixes the direction of the conversion,
        // as a multiplication would give 1.5 here.
        c.rhoWetConversionIsActive = 1;
        c.a_rhoWet = 0.5;
      },
      3,
      3,
      3,
      6,
      6 },
    { "power law a + b rho^c",
      [](QuorvelConfiguration& c) {
        // 4^1.5 is 8, so the modulus is 1 + 2 * 8 = 17, while the densities stay at 4.
        c.a_OneInterval = 1;
        c.b_OneInterval = 2;
        c.c_OneInterval = 1.5;
      },
      4,
      4,
      4,
      4,
      17 },
    // 0 * 1e-6^-60 would be 0 * infinity, NaN.
    { "a factor 0 gives the constant a where rho^c overflows",
      [](QuorvelConfiguration& c) {
        // HU 0 is floored to 1e-6, and 1e-6^-60 is 1e360, beyond the range of a double. The law
        // has to leave the power term out when its factor is 0 to arrive at exactly 7.
        c.a_OneInterval = 7;
        c.b_OneInterval = 0;
        c.c_OneInterval = -60;
      },
      0,
      0.000001,
      0.000001,
      0.000001,
      7 },
    { "law below rho1",
      [](QuorvelConfiguration& c) { c = ThreeIntervalLaw(); },
      0.5,
      0.5,
      0.5,
      0.5,
      100 },
    { "law exactly rho1 is the middle",
      [](QuorvelConfiguration& c) { c = ThreeIntervalLaw(); },
      1,
      1,
      1,
      1,
      200 },
    { "law exactly rho2 is the middle",
      [](QuorvelConfiguration& c) { c = ThreeIntervalLaw(); },
      2,
      2,
      2,
      2,
      200 },
    { "law above rho2",
      [](QuorvelConfiguration& c) { c = ThreeIntervalLaw(); },
      2.0001,
      2.0001,
      2.0001,
      2.0001,
      300 },
    { "law uses the wet density",
      [](QuorvelConfiguration& c) {
        // The ash density 3 lies above rho2 and would give 300; the wet density 3 / 2 = 1.5 lies
        // in the middle interval and gives 200. The result therefore tells which density the law
        // was given.
        c = ThreeIntervalLaw();
        c.rhoWetConversionIsActive = 1;
        c.a_rhoWet = 2;
      },
      3,
      3,
      3,
      1.5,
      200 },
    { "bounds raise to min",
      [](QuorvelConfiguration& c) {
        // The floored density 1e-6 gives a modulus of 1e-6, which is raised to 1. The bounds touch
        // only the modulus: the three densities keep their floor value.
        c.minElasticity = 1;
        c.maxElasticity = 100;
      },
      0,
      0.000001,
      0.000001,
      0.000001,
      1 },
    { "bounds raise to min inside the law",
      [](QuorvelConfiguration& c) {
        // The same numbers with the bounds moved into the law. For a single CT value without a
        // mean modulus it makes no difference where the bound is applied, so the row repeats the
        // expectations of the one before.
        c.minElasticity = 1;
        c.maxElasticity = 100;
        c.m_ElasticityBoundsOnInteg = 1;
      },
      0,
      0.000001,
      0.000001,
      0.000001,
      1 },
    { "bounds lower to max",
      [](QuorvelConfiguration& c) {
        c.minElasticity = 1;
        c.maxElasticity = 100;
      },
      500,
      500,
      500,
      500,
      100 },
    { "crossed bounds give max",
      [](QuorvelConfiguration& c) {
        // The value 20 is both below the minimum 50 and above the maximum 10, and the maximum has
        // to win. This fixes the behaviour of the static functions alone, since
        // ValidateConfiguration refuses such a pair.
        c.minElasticity = 50;
        c.maxElasticity = 10;
      },
      20,
      20,
      20,
      20,
      10 },
  };
  for (const ChainCase& k : cases) {
    SCOPED_TRACE(k.name);
    // A new configuration for each row: a setup changes only a few fields and relies on defaults
    // for the others, so settings left from an earlier row would change its result.
    QuorvelConfiguration conf;
    k.setup(conf);
    ElementMaterialRecord r;
    // Null in place of a mean modulus makes ComputeMaterial take E from the law at the wet
    // density. The next test passes a pointer instead and gets its modulus from there.
    appOpQuorvel::ComputeMaterial(k.hu, nullptr, conf, r);
    EXPECT_DOUBLE_EQ(k.rhoQCT, r.rhoQCT);
    EXPECT_DOUBLE_EQ(k.rhoAsh, r.rhoAsh);
    EXPECT_DOUBLE_EQ(k.rhoWet, r.rhoWet);
    EXPECT_DOUBLE_EQ(k.E, r.E);
    // The modulus can also be had without a record, by way of ElasticityFromHU. Both ways must
    // agree for each row, and bounding a second time does no harm, since a value already within
    // the bounds stays as it is.
    EXPECT_DOUBLE_EQ(
      k.E, appOpQuorvel::BoundElasticity(appOpQuorvel::ElasticityFromHU(k.hu, conf), conf));
  }
}

// m_ElasticityBoundsOnInteg decides where the bounds act: off, they act on the element's mean
// modulus; on, they act on each value of the law. The bounds 1 to 100 are tried with values on
// both sides of the range.
TEST(appOpQuorvel, BoundsInsideTheLawApplyToEverySampleButNotToTheMeanModulus)
{
  QuorvelConfiguration conf;
  conf.minElasticity = 1;
  conf.maxElasticity = 100;
  // Flag off: the law itself is unbounded, the element's mean is bounded.
  EXPECT_DOUBLE_EQ(500, appOpQuorvel::ComputeElasticity(500, conf));
  EXPECT_DOUBLE_EQ(0.5, appOpQuorvel::ComputeElasticity(0.5, conf));
  // A mean passed in replaces the law's value: with HU 5 the default law would give 5, but the
  // record ends at 100, which is 150 lowered to the maximum.
  double meanE = 150;
  ElementMaterialRecord r;
  appOpQuorvel::ComputeMaterial(5, &meanE, conf, r);
  EXPECT_DOUBLE_EQ(100, r.E);
  // Flag on: every value of the law is bounded, the mean is taken as it is.
  conf.m_ElasticityBoundsOnInteg = 1;
  EXPECT_DOUBLE_EQ(100, appOpQuorvel::ComputeElasticity(500, conf));
  EXPECT_DOUBLE_EQ(1, appOpQuorvel::ComputeElasticity(0.5, conf));
  // 0.5 is below the minimum 1 and still comes back unchanged, which shows that the flag moves the
  // bounds into the law and does not add a second place for them.
  meanE = 0.5;
  appOpQuorvel::ComputeMaterial(5, &meanE, conf, r);
  EXPECT_DOUBLE_EQ(0.5, r.E);
}

// ValidateConfiguration takes the grid as well as the configuration because whether a step count
// works depends on the cell type. One step is refused for the tetrahedron here, while the overflow
// test below maps a hexahedron with one step.
TEST(appOpQuorvel, ConfigurationThatCannotMapIsRejectedWithItsReason)
{
  auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  auto points = vtkSmartPointer<vtkPoints>::New();
  points->InsertNextPoint(0, 0, 0);
  points->InsertNextPoint(1, 0, 0);
  points->InsertNextPoint(0, 1, 0);
  points->InsertNextPoint(0, 0, 1);
  grid->SetPoints(points);
  vtkIdType ids[4] = { 0, 1, 2, 3 };
  grid->InsertNextCell(VTK_TETRA, 4, ids);

  // The message is a fragment looked up in the log, so a row pins the field at fault and, where
  // the text is longer, the values reported with it.
  struct Case
  {
    const char* name;
    std::function<void(QuorvelConfiguration&)> setup;
    const char* message;
  };
  const Case cases[] = {
    { "steps 0", [](QuorvelConfiguration& c) { c.m_IntegrationSteps = 0; }, "StepsNumber" },
    { "steps beyond the bound",
      [](QuorvelConfiguration& c) { c.m_IntegrationSteps = QuorvelMaxIntegrationSteps + 1; },
      "StepsNumber must be from 1 to 100, not 101" },
    { "crossed bounds",
      [](QuorvelConfiguration& c) {
        // Each bound would do by itself; only the pair leaves no value between them. The message
        // has to give both numbers.
        c.minElasticity = 50;
        c.maxElasticity = 10;
      },
      "MinElasticity 50 is above MaxElasticity 10" },
    { "steps 1 leave a tetrahedron without samples",
      [](QuorvelConfiguration& c) { c.m_IntegrationSteps = 1; },
      "no sample point" },
    { "interval selector 2",
      [](QuorvelConfiguration& c) { c.densityIntervalsNumber = 2; },
      "densityIntervalsNumber" },
    { "a_rhoWet 0",
      [](QuorvelConfiguration& c) {
        // The conversion divides by a_rhoWet, so 0 would make the wet densities infinite. The
        // conversion is switched on too, so that the divisor is really in use.
        c.rhoWetConversionIsActive = 1;
        c.a_rhoWet = 0;
      },
      "a_rhoWet" },
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QuorvelConfiguration conf;
    k.setup(conf);
    // Created before the call whose messages it has to catch, and anew for each row, so that text
    // logged for an earlier row cannot satisfy this one.
    ruvoTestLog log;
    EXPECT_EQ(1, appOpQuorvel::ValidateConfiguration(conf, grid));
    EXPECT_TRUE(log.Contains(k.message)) << log.Text();
  }
  // The same grid with untouched defaults is accepted, so the refusals above come from the setups
  // and not from the mesh.
  QuorvelConfiguration defaults;
  EXPECT_EQ(0, appOpQuorvel::ValidateConfiguration(defaults, grid));
}

// In the HU modality the CT values of the samples are averaged first and the density chain runs
// once on that mean. The test then follows the result to all the places it is stored: cell arrays,
// the output's name and the tags.
TEST_F(QuorvelMapping, HUModalityMapsTheMeanCTValueAndStoresArraysAndTags)
{
  SetMesh(0.5, -1, true);
  QuorvelConfiguration& conf = m_Op->GetConfiguration();
  conf.m_IntegrationSteps = 2;
  conf.rhoSlope = 0.1;
  conf.c_OneInterval = 2;
  conf.m_PoissonRatio = 0.25;
  ASSERT_EQ(0, m_Op->Execute());
  ASSERT_NE(nullptr, Result());
  // Mean x over [0.5, 1.5] is 1: HU 10, rho 1, E = 1^2.
  EXPECT_DOUBLE_EQ(1.0, CellValue("DENS"));
  EXPECT_DOUBLE_EQ(1.0, CellValue("EX"));
  EXPECT_DOUBLE_EQ(0.25, CellValue("NUXY"));
  EXPECT_STREQ("Femur Quorvel", m_Op->GetOutput()->GetName());
  // The input keeps its own "EX".
  auto* in = ruvoVMEOutputMesh::SafeDownCast(m_Mesh->GetOutput());
  // If the result shared its cell data with the input, writing the mapped modulus would have
  // replaced this -7.
  EXPECT_DOUBLE_EQ(-7, in->GetUnstructuredGridData()->GetCellData()->GetArray("EX")->GetTuple1(0));
  // The configuration travels as tags.
  ruvoTagArray* tags = m_Op->GetOutput()->GetTagArray();
  EXPECT_TRUE(tags->IsTagPresent("QVL_CONFIG_TAG"));
  EXPECT_DOUBLE_EQ(0.25, QuorvelGetConfigurationTag(m_Op->GetOutput(), "m_PoissonRatio"));
  EXPECT_DOUBLE_EQ(2, QuorvelGetConfigurationTag(m_Op->GetOutput(), "m_IntegrationSteps"));
  // The mesh reaches only to x = 1.5 in a volume that ends at 3, so none of its samples falls
  // outside.
  EXPECT_EQ(0, m_Op->GetNumberOfElementsOutsideVolume());
}

TEST_F(QuorvelMapping, EModalityAveragesTheModulusOfEverySample)
{
  SetMesh(0.0);
  QuorvelConfiguration& conf = m_Op->GetConfiguration();
  conf.m_IntegrationSteps = 4;
  conf.rhoSlope = 0.1;
  conf.c_OneInterval = 2;
  // The law applies to each voxel value before interpolation: E is 0 at
  // x = 0 and 1 at x = 1, linear in between, so the mean is 0.5; the modulus
  // of the mean density (0.5) is 0.25.
  conf.m_YoungModuleCalculationModality = 1;
  ASSERT_EQ(0, m_Op->Execute());
  // The density at x = 0 is floored to 1e-6 and not 0, so its squared modulus is about 1e-12. The
  // comparison leaves room for that and for rounding.
  EXPECT_NEAR(0.5, CellValue("EX"), 1e-9);
  EXPECT_NEAR(0.5, CellValue("DENS"), 1e-9);
  // Ends the run before the operation is used again. A second Execute without OpStop leaves the
  // first result in the tree, as the test of results left behind shows.
  m_Op->OpStop(OP_RUN_CANCEL);

  // Bounds inside the law raise the voxel at x = 0 to 0.3: mean 0.65.
  conf.minElasticity = 0.3;
  conf.m_ElasticityBoundsOnInteg = 1;
  ASSERT_EQ(0, m_Op->Execute());
  EXPECT_NEAR(0.65, CellValue("EX"), 1e-9);
  m_Op->OpStop(OP_RUN_CANCEL);
  // On the element's mean they leave 0.5 as it is.
  conf.m_ElasticityBoundsOnInteg = 0;
  ASSERT_EQ(0, m_Op->Execute());
  EXPECT_NEAR(0.5, CellValue("EX"), 1e-9);
  // The minimum has to go back before the last run: it expects 0.25, which a MinElasticity of 0.3
  // would raise to 0.3.
  conf.minElasticity = 0.000001;
  m_Op->OpStop(OP_RUN_CANCEL);

  // Back in the HU modality the law sees only the mean: HU 5 gives density 0.5 and modulus 0.5^2 =
  // 0.25, half of what the same mesh gave in the E modality.
  conf.m_YoungModuleCalculationModality = 0;
  ASSERT_EQ(0, m_Op->Execute());
  EXPECT_NEAR(0.25, CellValue("EX"), 1e-9);
}

// m_DensityOutput selects what goes into "DENS": 0 the calibrated, 1 the ash and 2 the wet
// density. The correction and the wet conversion are both on so that the three differ; otherwise a
// wrong choice would not show.
TEST_F(QuorvelMapping, DensityOutputPicksTheWrittenDensity)
{
  SetMesh(0.0);
  QuorvelConfiguration& conf = m_Op->GetConfiguration();
  conf.rhoCalibrationCorrectionIsActive = 1;
  conf.a_CalibrationCorrection = 1; // rhoAsh = 5 + 1
  conf.rhoWetConversionIsActive = 1;
  conf.a_rhoWet = 0.5; // rhoWet = 12
  // Indexed by m_DensityOutput. The mean CT value over x from 0 to 1 is 5, the correction adds 1,
  // and 6 / 0.5 = 12.
  const double expected[3] = { 5, 6, 12 };
  for (int output = 0; output < 3; ++output) {
    conf.m_DensityOutput = output;
    ASSERT_EQ(0, m_Op->Execute());
    EXPECT_DOUBLE_EQ(expected[output], CellValue("DENS")) << output;
    m_Op->OpStop(OP_RUN_CANCEL);
  }
}

// A reference count of 1 means that only the tree holds a result, and 2 that the operation holds
// it as well. The operation must let go of its result on the next Execute and on deletion, without
// taking it out of the tree.
TEST_F(QuorvelMapping, ResultsLeftInTheTreeBelongToTheTreeOnceTheOperationMovesOnOrGoes)
{
  // The console driver runs Execute once per mesh and deletes the operation
  // without OpStop.
  SetMesh(0.0);
  ASSERT_EQ(0, m_Op->Execute());
  ruvoVME* first = m_Op->GetOutput();
  ASSERT_EQ(0, m_Op->Execute());
  ruvoVME* second = m_Op->GetOutput();
  // A second run has to make a new output. Writing into the first one again would overwrite a
  // result that the caller has left in the tree.
  ASSERT_NE(first, second);
  EXPECT_EQ(m_Root, first->GetParent());
  EXPECT_EQ(1, first->GetReferenceCount());
  EXPECT_EQ(2, second->GetReferenceCount());

  m_Op->Delete();
  // Puts a live operation back into the fixture's member, which would otherwise keep pointing at
  // the deleted one. The output is checked afterwards through the pointer taken before the
  // deletion, which is valid only because the tree still holds a reference.
  m_Op = appOpQuorvel::New();
  EXPECT_EQ(m_Root, second->GetParent());
  EXPECT_EQ(1, second->GetReferenceCount());
}

// The volume ends at x = 3 (image and rectilinear grid alike): an element that
// reaches past it counts its outside samples as 0 and the run says so; a mesh
// with no sample inside at all is refused. A surface has no outside.
TEST_F(QuorvelMapping, SamplesOutsideTheVolumeCountAsZeroAndAMeshWhollyOutsideIsRefused)
{
  // Coordinates 0 to 3 on each axis and the image's own scalars make this grid describe the same
  // volume as the image, so one set of expected values serves both kinds of data.
  auto grid = vtkSmartPointer<vtkRectilinearGrid>::New();
  grid->SetDimensions(4, 4, 4);
  vtkSmartPointer<vtkDoubleArray> axes[3];
  for (auto& axis : axes) {
    axis = vtkSmartPointer<vtkDoubleArray>::New();
    for (int i = 0; i < 4; ++i)
      axis->InsertNextValue(i);
  }
  grid->SetXCoordinates(axes[0]);
  grid->SetYCoordinates(axes[1]);
  grid->SetZCoordinates(axes[2]);
  auto* image = vtkImageData::SafeDownCast(m_Volume->GetOutput()->GetVTKData());
  ASSERT_NE(nullptr, image);
  grid->GetPointData()->SetScalars(image->GetPointData()->GetScalars());

  // x0 is the lower x of the one-unit mesh, so the mesh covers x0 to x0 + 1. A refused row expects
  // an error and an unchanged tree; the others expect a result and a count of elements outside.
  struct Case
  {
    const char* name;
    double x0;
    int modality;
    bool refused;
  };
  const Case cases[] = {
    // Inside samples at x = 2.75 (HU 27.5), outside ones count 0.
    { "half outside", 2.5, 0, false },
    { "half outside, E modality", 2.5, 1, false },
    { "just past the last voxel", 3.0, 0, true },
    { "far away", 250.0, 0, true },
    { "far away, E modality", 250.0, 1, true },
  };
  for (vtkDataSet* source : { static_cast<vtkDataSet*>(image), static_cast<vtkDataSet*>(grid) }) {
    // Holds a reference across SetData, which in the first round is given the very object the
    // volume already holds.
    vtkSmartPointer<vtkDataSet> kept = source;
    ASSERT_EQ(0, m_Volume->SetData(kept, 0));
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.name) + (source == grid ? ", rectilinear grid" : ", image"));
      SetMesh(k.x0);
      m_Op->GetConfiguration().m_IntegrationSteps = 2;
      m_Op->GetConfiguration().m_YoungModuleCalculationModality = k.modality;
      // Counted after SetMesh and before Execute, so that only a node added by the refused run can
      // change the number.
      const int children = m_Root->GetNumberOfChildren();
      ruvoTestLog log;
      if (!k.refused) {
        ASSERT_EQ(0, m_Op->Execute()) << log.Text();
        // Two steps put samples at x = 2.75 and 3.25. The outer half counts as 0 but still counts
        // in the divisor: (27.5 + 0) / 2 = 13.75. Leaving those samples out of the mean would give
        // 27.5.
        EXPECT_DOUBLE_EQ(13.75, CellValue("DENS"));
        EXPECT_EQ(1, m_Op->GetNumberOfElementsOutsideVolume());
        EXPECT_TRUE(log.Contains("1 of 1 elements had samples outside the volume")) << log.Text();
        EXPECT_EQ("", m_Op->GetErrorMessage());
        m_Op->OpStop(OP_RUN_CANCEL);
        continue;
      }
      EXPECT_EQ(1, m_Op->Execute());
      EXPECT_EQ(nullptr, m_Op->GetOutput());
      EXPECT_EQ(children, m_Root->GetNumberOfChildren());
      const std::string& message = m_Op->GetErrorMessage();
      // The bounds in the message are printed without decimals. The refused rows start at whole
      // numbers, 3 and 250, so the casts to int lose nothing and avoid the "3.000000" that
      // std::to_string gives for a double.
      EXPECT_NE(std::string::npos,
                message.find("The mesh lies wholly outside the CT volume: no sample point of "
                             "any element is inside it (mesh x " +
                             std::to_string(static_cast<int>(k.x0)) + " to " +
                             std::to_string(static_cast<int>(k.x0) + 1) +
                             ", y 0 to 1, z 0 to 1; volume x 0 to 3, y 0 to 3, z 0 to 3)"))
        << message;
      EXPECT_TRUE(log.Contains(message)) << log.Text();
      // The warning about partly outside elements belongs to runs that go through, so a refusal
      // must not log it as well.
      EXPECT_FALSE(log.Contains("had samples outside")) << log.Text();
    }
  }

  // A surface is sampled at its nearest point, however far the mesh lies.
  auto surface = vtkSmartPointer<vtkPolyData>::New();
  auto points = vtkSmartPointer<vtkPoints>::New();
  points->InsertNextPoint(0, 0, 0);
  points->InsertNextPoint(1, 0, 0);
  points->InsertNextPoint(0, 1, 0);
  surface->SetPoints(points);
  vtkIdType triangle[3] = { 0, 1, 2 };
  auto polys = vtkSmartPointer<vtkCellArray>::New();
  polys->InsertNextCell(3, triangle);
  surface->SetPolys(polys);
  auto hu = vtkSmartPointer<vtkDoubleArray>::New();
  hu->SetName("HU");
  hu->SetNumberOfTuples(3);
  // The same value at all three points makes the expected density 40 whichever point of the
  // triangle is nearest to a sample.
  hu->Fill(40);
  surface->GetPointData()->AddArray(hu);
  ruvoAutoPointer<ruvoVMESurface> values = ruvoVMESurface::New();
  ASSERT_EQ(0, values->SetData(surface, 0));
  ASSERT_EQ(0, m_Root->AddChild(values));
  SetMesh(250.0);
  m_Op->m_HUSource = values;
  // The last row of the table ran in the E modality, so the configuration is put back to averaging
  // CT values.
  m_Op->GetConfiguration().m_YoungModuleCalculationModality = 0;
  ruvoTestLog log;
  ASSERT_EQ(0, m_Op->Execute()) << log.Text();
  EXPECT_DOUBLE_EQ(40, CellValue("DENS"));
  EXPECT_EQ(0, m_Op->GetNumberOfElementsOutsideVolume());
  // Nor voxels: a surface gives no warning however small the mesh.
  EXPECT_TRUE(m_Op->GetWarnings().empty());
}

// A mapping that goes through still warns, with the mesh's and the volume's
// bounds: of elements reaching out of the volume (how many partly, how many
// wholly, and what those wholly outside get in either modality), and of a
// mesh spanning less than two voxels along every axis, the mark of a mesh
// and a CT in different units. Where those wholly outside end at a modulus
// of 0 or less, a refusal of the moduli is told so.
TEST_F(QuorvelMapping, ElementsOutsideTheVolumeAndAMeshOfUnderTwoVoxelsAreWarnedOf)
{
  // Opposite corners of one axis-parallel hexahedron, lowest coordinates first. Each box becomes a
  // cell with eight points of its own, so neighbouring elements share no nodes.
  struct Box
  {
    double lo[3];
    double hi[3];
  };
  const std::string units = "The mesh spans less than two voxels along every axis (";
  const std::string check = "): check the units of the mesh and the CT (mm or m)";
  // The warnings are the complete expected list in order, and an empty list means that nothing may
  // be warned of. The fields with defaults let the simple rows leave out the pose, the loose
  // nodes, the law and the refusal text.
  struct Case
  {
    const char* name;
    std::vector<Box> boxes;
    bool rectilinear; // x coordinates 0, 1, 4: a mean spacing of 2
    std::vector<std::string> warnings;
    bool turned = false; // the volume turned 90 degrees about z: its x along y
    std::vector<std::array<double, 3>> loose = {}; // nodes no element names
    std::function<void(QuorvelConfiguration&)> law = nullptr; // E = HU by default
    std::string refusal = "";                                 // GetOutsideRefusal
  };
  // One voxel's hexahedron partly outside the turned volume.
  const std::vector<std::string> inTurned = {
    "1 of 1 elements had samples outside the volume (counted as 0): 1 partly and 0 wholly "
    "outside (mesh x -3.5 to -2.5, y 0 to 1, z 0 to 1; volume x -3 to 0, y 0 to 3, z 0 to 3)",
    "The mesh spans less than two voxels along every axis of the volume (mesh x -3.5 to -2.5, "
    "y 0 to 1, z 0 to 1; volume x -3 to 0, y 0 to 3, z 0 to 3, voxel spacing 1, 1, 1 along the "
    "volume's axes" +
      check
  };
  // One element inside, one partly and one wholly outside.
  const std::vector<Box> threeAlongX = { { { 0, 0, 0 }, { 2, 2, 2 } },
                                         { { 2.5, 0, 0 }, { 3.5, 1, 1 } },
                                         { { 5, 0, 0 }, { 6, 1, 1 } } };
  // The three boxes span x from 0 to 6, well over two voxels, so these rows get only the warning
  // about samples outside. The ending that differs between them says what the element at x 5 to 6
  // receives.
  const std::string partlyAndWholly =
    "2 of 3 elements had samples outside the volume (counted as 0): 1 partly and 1 wholly "
    "outside; those wholly outside get ";
  const std::string threeBounds = " (mesh x 0 to 6, y 0 to 2, z 0 to 2; volume x 0 to 3, y 0 to "
                                  "3, z 0 to 3)";
  const std::string whollyRefused = "1 of 3 elements lie wholly outside the CT volume and get ";
  using C = QuorvelConfiguration;
  // The unit warning needs the span to be under two voxels on all three axes: exactly 2 along x or
  // z is enough to silence it. On the uneven grid the mean spacing counts, so a mesh 3 long with
  // spacing 2 spans 1.5 voxels and is warned of.
  const std::vector<Case> cases = {
    { "one voxel",
      { { { 0, 0, 0 }, { 1, 1, 1 } } },
      false,
      { units +
        "mesh x 0 to 1, y 0 to 1, z 0 to 1; volume x 0 to 3, y 0 to 3, z 0 to 3, "
        "voxel spacing 1, 1, 1" +
        check } },
    { "two voxels along x", { { { 0, 0, 0 }, { 2, 1, 1 } } }, false, {} },
    { "two voxels along z", { { { 0, 0, 0 }, { 1, 1, 2 } } }, false, {} },
    { "under two mean spacings of a rectilinear grid",
      { { { 0, 0, 0 }, { 3, 1, 1 } } },
      true,
      { units +
        "mesh x 0 to 3, y 0 to 1, z 0 to 1; volume x 0 to 4, y 0 to 3, z 0 to 3, "
        "voxel spacing 2, 1, 1" +
        check } },
    { "one element partly and one wholly outside",
      threeAlongX,
      false,
      { partlyAndWholly + "the modulus of CT value 0" + threeBounds } },
    // The E modality counts an outside sample as a modulus of 0.
    { "one element partly and one wholly outside, E modality",
      threeAlongX,
      false,
      { partlyAndWholly + "a modulus of 0 in the E modality, raised to MinElasticity 1e-06" +
        threeBounds },
      false,
      {},
      [](C& c) { c.m_YoungModuleCalculationModality = 1; } },
    { "one element partly and one wholly outside, E modality, MinElasticity -0",
      threeAlongX,
      false,
      { partlyAndWholly + "a modulus of 0 in the E modality, left at 0 by MinElasticity 0" +
        threeBounds },
      false,
      {},
      [](C& c) {
        // A minimum of -0 cannot raise the modulus 0, and the text has to print it as plain 0. As
        // the element ends at a modulus that is not positive, a refusal text is expected too.
        c.m_YoungModuleCalculationModality = 1;
        c.minElasticity = -0.0;
      },
      whollyRefused + "a modulus of 0 in the E modality, left at 0 by MinElasticity 0" +
        threeBounds },
    // The bounds apply to the law's values, not to an outside sample's 0.
    { "one element partly and one wholly outside, E modality, bounds on integration",
      threeAlongX,
      false,
      { partlyAndWholly +
        "a modulus of 0 in the E modality, left at 0 with the bounds on integration" +
        threeBounds },
      false,
      {},
      [](C& c) {
        // A minimum of 1 would lift the modulus if it applied to the element's mean. With the flag
        // on it bounds only values of the law, and an outside sample adds its 0 without going
        // through the law.
        c.m_YoungModuleCalculationModality = 1;
        c.m_ElasticityBoundsOnInteg = 1;
        c.minElasticity = 1;
      },
      whollyRefused + "a modulus of 0 in the E modality, left at 0 with the bounds on " +
        "integration" + threeBounds },
    { "one element partly and one wholly outside, a law below 0 at CT value 0",
      threeAlongX,
      false,
      { partlyAndWholly + "the modulus of CT value 0" + threeBounds },
      false,
      {},
      [](C& c) {
        // CT value 0 gives the floored density 0.000001, so the modulus is -1 + 0.000001 =
        // -0.999999. The minimum is lowered to -10 because the default one would raise the result
        // above 0 and no refusal would be expected.
        c.a_OneInterval = -1;
        c.minElasticity = -10;
      },
      whollyRefused + "the modulus of CT value 0, which is -0.999999" + threeBounds },
    { "one voxel partly outside",
      { { { 2.5, 0, 0 }, { 3.5, 1, 1 } } },
      false,
      { "1 of 1 elements had samples outside the volume (counted as 0): 1 partly and 0 wholly "
        "outside (mesh x 2.5 to 3.5, y 0 to 1, z 0 to 1; volume x 0 to 3, y 0 to 3, z 0 to 3)",
        units +
          "mesh x 2.5 to 3.5, y 0 to 1, z 0 to 1; volume x 0 to 3, y 0 to 3, z 0 to 3, "
          "voxel spacing 1, 1, 1" +
          check } },
    // Bounds where the mesh file and the volume's pose put them; the
    // voxels are counted along the volume's own axes.
    { "one voxel partly outside a turned volume",
      { { { -3.5, 0, 0 }, { -2.5, 1, 1 } } },
      false,
      inTurned,
      true },
    // A node no element names (a spring's, which the readers leave out) is
    // neither in the bounds nor in the span.
    { "one voxel partly outside a turned volume and a node no element names",
      { { { -3.5, 0, 0 }, { -2.5, 1, 1 } } },
      false,
      inTurned,
      true,
      { { -9, 5, 4 } } },
  };
  auto* image = vtkImageData::SafeDownCast(m_Volume->GetOutput()->GetVTKData());
  ASSERT_NE(nullptr, image);
  // Keeps the image alive while a row gives the volume the rectilinear grid instead, since later
  // rows go back to the image.
  vtkSmartPointer<vtkImageData> keptImage = image;
  auto grid = vtkSmartPointer<vtkRectilinearGrid>::New();
  grid->SetDimensions(3, 4, 4);
  // Gaps of 1 and 3 make the axis uneven with a mean spacing of 2, so taking the first or the last
  // gap as the voxel size would show in the warning.
  const double xs[3] = { 0, 1, 4 };
  vtkSmartPointer<vtkDoubleArray> axes[3];
  for (int a = 0; a < 3; ++a) {
    axes[a] = vtkSmartPointer<vtkDoubleArray>::New();
    for (int i = 0; i < (a == 0 ? 3 : 4); ++i)
      axes[a]->InsertNextValue(a == 0 ? xs[i] : i);
  }
  grid->SetXCoordinates(axes[0]);
  grid->SetYCoordinates(axes[1]);
  grid->SetZCoordinates(axes[2]);
  auto values = vtkSmartPointer<vtkDoubleArray>::New();
  // One value per grid point: 3 * 4 * 4 = 48.
  values->SetNumberOfTuples(48);
  values->Fill(100);
  grid->GetPointData()->SetScalars(values);

  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QuorvelConfiguration conf;
    // Two steps sample at the quarter points, so the box from 2.5 to 3.5 has points at 2.75 and
    // 3.25, one on each side of the volume's end. A single step would sample at x = 3, right on
    // the boundary.
    conf.m_IntegrationSteps = 2;
    if (k.law) {
      k.law(conf);
    }
    m_Op->SetConfiguration(conf);
    vtkSmartPointer<vtkDataSet> source =
      k.rectilinear ? static_cast<vtkDataSet*>(grid) : static_cast<vtkDataSet*>(keptImage);
    ASSERT_EQ(0, m_Volume->SetData(source, 0));
    ruvoMatrix pose;
    if (k.turned) {
      double* e = pose.GetElements();
      // A quarter turn about z that sends (x, y) to (-y, x). The volume's 0 to 3 along y ends up
      // at x from -3 to 0, which is where the expected bounds of the turned rows come from.
      e[0] = 0;
      e[1] = -1;
      e[4] = 1;
      e[5] = 0;
    }
    // Set for rows without a turn as well, since the volume is shared and would otherwise keep the
    // pose of an earlier row.
    m_Volume->SetAbsMatrix(pose);
    auto mesh = vtkSmartPointer<vtkUnstructuredGrid>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    for (const Box& b : k.boxes) {
      vtkIdType hexa[8];
      for (int c = 0; c < 8; ++c) {
        // Corners follow VTK's hexahedron order: around the lower face, then around the upper one.
        // Corner 2 is (1, 1, 0) and corner 3 is (0, 1, 0); plain binary counting would swap them
        // and twist the cell.
        const int x = (c == 1 || c == 2 || c == 5 || c == 6) ? 1 : 0;
        const int y = (c == 2 || c == 3 || c == 6 || c == 7) ? 1 : 0;
        const int z = c >= 4 ? 1 : 0;
        hexa[c] = points->InsertNextPoint(
          x ? b.hi[0] : b.lo[0], y ? b.hi[1] : b.lo[1], z ? b.hi[2] : b.lo[2]);
      }
      mesh->InsertNextCell(VTK_HEXAHEDRON, 8, hexa);
    }
    // Added to the points but to no cell, so a bounding box taken over all points would grow to
    // include them and change the expected text.
    for (const std::array<double, 3>& p : k.loose) {
      points->InsertNextPoint(p.data());
    }
    mesh->SetPoints(points);
    ASSERT_EQ(0, m_Mesh->SetData(mesh, 0));
    m_Op->SetInput(m_Mesh);
    m_Op->m_HUSource = m_Volume;
    ruvoTestLog log;
    ASSERT_EQ(0, m_Op->Execute()) << log.Text();
    EXPECT_EQ(k.warnings, m_Op->GetWarnings());
    // Execute succeeds in these rows even where a refusal is expected here. The text is only held
    // ready for when the moduli are rejected afterwards, and is empty when there is nothing to
    // explain.
    EXPECT_EQ(k.refusal, m_Op->GetOutsideRefusal());
    for (const std::string& warning : k.warnings) {
      EXPECT_TRUE(log.Contains("Warning in: Application\\appOpQuorvel, line 342\n" + warning))
        << log.Text();
    }
    if (k.warnings.empty()) {
      EXPECT_FALSE(log.Contains("Warning")) << log.Text();
    }
    m_Op->OpStop(OP_RUN_CANCEL);
  }
}

// A volume without extent along an axis (one slice there, or a zero
// spacing) has no inside a mesh can reach: the refusal names that axis
// rather than the mesh's place. A grid or an image cut through the mesh
// and sampled in full still maps.
TEST_F(QuorvelMapping, AVolumeOfOneSliceOrZeroSpacingIsRefusedNamingTheAxis)
{
  // Image dimensions and spacing, or a rectilinear grid of these counts
  // over 0, 1, 2, ...
  struct Case
  {
    const char* name;
    bool grid;
    int dims[3];
    double spacing[3];
    const char* reason; // null: maps
  };
  // When an axis has both one slice and zero spacing, the spacing is the reason named. The rows
  // with two slices set the limit: z from 0 to 1 just covers the mesh, and that is enough.
  const Case cases[] = {
    { "one slice along z", false, { 4, 4, 1 }, { 1, 1, 1 }, "has one slice along z" },
    { "one slice along x", false, { 1, 4, 4 }, { 1, 1, 1 }, "has one slice along x" },
    { "zero spacing along y", false, { 4, 4, 4 }, { 1, 0, 1 }, "has a zero spacing along y" },
    { "one slice of zero spacing", false, { 4, 4, 1 }, { 1, 1, 0 }, "has a zero spacing along z" },
    { "grid of one z coordinate", true, { 4, 4, 1 }, { 1, 1, 1 }, "has one slice along z" },
    { "two slices", false, { 4, 4, 2 }, { 1, 1, 1 }, nullptr },
    { "grid of two z coordinates", true, { 4, 4, 2 }, { 1, 1, 1 }, nullptr },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const vtkIdType count = vtkIdType(c.dims[0]) * c.dims[1] * c.dims[2];
    auto values = vtkSmartPointer<vtkDoubleArray>::New();
    values->SetName("HU");
    values->SetNumberOfTuples(count);
    // A constant volume gives 500 wherever it is sampled, so the rows that map need no position
    // worked out; a sample counted as outside would pull the mean below 500.
    values->Fill(500);
    vtkSmartPointer<vtkDataSet> data;
    if (c.grid) {
      auto grid = vtkSmartPointer<vtkRectilinearGrid>::New();
      grid->SetDimensions(c.dims[0], c.dims[1], c.dims[2]);
      vtkSmartPointer<vtkDoubleArray> axes[3];
      for (int a = 0; a < 3; ++a) {
        axes[a] = vtkSmartPointer<vtkDoubleArray>::New();
        for (int i = 0; i < c.dims[a]; ++i) {
          axes[a]->InsertNextValue(i);
        }
      }
      grid->SetXCoordinates(axes[0]);
      grid->SetYCoordinates(axes[1]);
      grid->SetZCoordinates(axes[2]);
      data = grid;
    } else {
      auto image = vtkSmartPointer<vtkImageData>::New();
      image->SetDimensions(c.dims[0], c.dims[1], c.dims[2]);
      image->SetSpacing(c.spacing[0], c.spacing[1], c.spacing[2]);
      data = image;
    }
    data->GetPointData()->SetScalars(values);
    ASSERT_EQ(0, m_Volume->SetData(data, 0));
    SetMesh(0.0);
    ruvoTestLog log;
    if (c.reason == nullptr) {
      ASSERT_EQ(0, m_Op->Execute()) << log.Text();
      EXPECT_DOUBLE_EQ(500, CellValue("DENS"));
      m_Op->OpStop(OP_RUN_CANCEL);
      continue;
    }
    EXPECT_EQ(1, m_Op->Execute());
    EXPECT_EQ(nullptr, m_Op->GetOutput());
    const std::string& message = m_Op->GetErrorMessage();
    // Position 0 means that the message has to begin with the volume's fault, not merely mention
    // it somewhere.
    EXPECT_EQ(0u, message.find(std::string("The CT volume ") + c.reason)) << message;
    EXPECT_NE(std::string::npos,
              message.find(", so no sample point of any element lies inside it (mesh x 0 to 1, "
                           "y 0 to 1, z 0 to 1; volume x "))
      << message;
    // The general refusal would blame the mesh's position, which moving the mesh could not cure
    // here, so its wording must not appear.
    EXPECT_EQ(std::string::npos, message.find("wholly outside")) << message;
    EXPECT_TRUE(log.Contains(message)) << log.Text();
  }
}

TEST_F(QuorvelMapping, MeshPoseMovesTheSamplingButNotTheStoredCoordinates)
{
  SetMesh(0.0);
  // A shift of 1 along x moves the sampled region to x from 1 to 2, with a mean CT value of 15 in
  // place of 5.
  m_Mesh->SetPose(1, 0, 0, 0, 0, 0, 0);
  m_Op->GetConfiguration().m_IntegrationSteps = 2;
  ASSERT_EQ(0, m_Op->Execute());
  EXPECT_DOUBLE_EQ(15, CellValue("DENS"));
  double p[3];
  // Point 1 is the corner stored at x = 1. Had the pose been written into the result's points, it
  // would read 2, and a pose applied on top of that would shift the mesh twice.
  Result()->GetPoint(1, p);
  EXPECT_DOUBLE_EQ(1, p[0]);
}

// The pyramid is cell 1, behind a cell of a supported type, so the run must not leave a result
// holding only the elements before it. VTK's number for a pyramid is 14.
TEST_F(QuorvelMapping, UnsupportedCellIsAnErrorNamingItAndLeavesNoResult)
{
  SetMesh(0.0, VTK_PYRAMID);
  const int children = m_Root->GetNumberOfChildren();
  ruvoTestLog log;
  EXPECT_EQ(1, m_Op->Execute());
  EXPECT_TRUE(log.Contains("cell 1 (VTK cell type 14)")) << log.Text();
  EXPECT_EQ(nullptr, m_Op->GetOutput());
  EXPECT_EQ(children, m_Root->GetNumberOfChildren());
}

// Cells are read by point index: a mesh whose cells name points it does not
// have is refused before any point is read, whoever calls Execute.
TEST_F(QuorvelMapping, CellNamingAPointTheMeshDoesNotHaveIsRefused)
{
  struct Case
  {
    const char* name;
    vtkIdType badPoint;
    const char* reason;
  };
  // The mesh has nodes 0 to 7, so 8 is the first index past the end. The large and the negative
  // index must be caught by comparison alone, since reading such a point would go outside the
  // array.
  const Case cases[] = {
    { "past the last point", 8, "names node index 8, but the mesh has 8 nodes" },
    { "far past the last point", 100000000, "names node index 100000000" },
    { "negative", -3, "names node index -3, but node indices start at 0" },
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetMesh(0.0);
    auto* in = ruvoVMEOutputMesh::SafeDownCast(m_Mesh->GetOutput());
    in->Update();
    vtkUnstructuredGrid* grid = in->GetUnstructuredGridData();
    ASSERT_NE(nullptr, grid);
    // The second cell (element Id 42) names one point that is not there.
    vtkIdType tetra[4] = { 0, 1, k.badPoint, 4 };
    grid->InsertNextCell(VTK_TETRA, 4, tetra);
    // Cell arrays need one value per cell, so the Id array has to grow along with the new
    // tetrahedron. The value 42 is also what the error must use to name the element, not its cell
    // index 1.
    vtkIntArray::SafeDownCast(grid->GetCellData()->GetArray("Id"))->InsertNextValue(42);
    grid->Modified();
    const int children = m_Root->GetNumberOfChildren();
    ruvoTestLog log;
    EXPECT_EQ(1, m_Op->Execute());
    EXPECT_EQ(nullptr, m_Op->GetOutput());
    EXPECT_EQ(children, m_Root->GetNumberOfChildren());
    const std::string& message = m_Op->GetErrorMessage();
    EXPECT_NE(std::string::npos,
              message.find("The input mesh cannot be mapped: element 42 (VTK cell type 10) " +
                           std::string(k.reason)))
      << message;
    EXPECT_TRUE(log.Contains(message)) << log.Text();
  }
}

// A float CT of 4 x 4 x 4 voxels (HU 10 x) with one voxel not finite: the
// hexahedron over [0, 1]^3 samples only voxels with every index 0 or 1.
TEST_F(QuorvelMapping, NonFiniteCTValuesStopAtTheFirstElementThatSamplesThem)
{
  struct Case
  {
    const char* name;
    int voxel[3];
    float value;
    int modality;
    bool fails;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The two rows that map show that only voxels an element really samples matter, not the volume
  // as a whole. Infinity has to be caught in the CT values themselves, because an infinite modulus
  // from a finite CT is not refused but set to its bound, as the next test shows.
  const Case cases[] = {
    { "NaN where no element samples", { 3, 3, 3 }, nan, 0, false },
    { "NaN where no element samples, E modality", { 3, 2, 0 }, nan, 1, false },
    { "NaN inside the element", { 1, 0, 1 }, nan, 0, true },
    { "infinity inside the element, E modality", { 0, 1, 0 }, inf, 1, true },
    { "minus infinity inside the element", { 1, 1, 1 }, -inf, 0, true },
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetDimensions(4, 4, 4);
    auto values = vtkSmartPointer<vtkFloatArray>::New();
    values->SetName("HU");
    values->SetNumberOfTuples(64);
    for (int v = 0; v < 64; ++v) {
      // The x index runs fastest in VTK images, so v % 4 is x and the values are 0, 10, 20 and 30
      // along each row.
      values->SetValue(v, 10.0f * (v % 4));
    }
    // Point index from x, y and z with four points per axis: voxel (1, 0, 1) is (1 * 4 + 0) * 4 +
    // 1 = 17.
    values->SetValue((k.voxel[2] * 4 + k.voxel[1]) * 4 + k.voxel[0], k.value);
    image->GetPointData()->SetScalars(values);
    ASSERT_EQ(0, m_Volume->SetData(image, 0));

    SetMesh(0.0);
    m_Op->GetConfiguration().m_IntegrationSteps = 2;
    m_Op->GetConfiguration().m_YoungModuleCalculationModality = k.modality;
    ruvoTestLog log;
    if (!k.fails) {
      ASSERT_EQ(0, m_Op->Execute()) << log.Text();
      EXPECT_TRUE(std::isfinite(CellValue("EX")));
      EXPECT_EQ("", m_Op->GetErrorMessage());
      m_Op->OpStop(OP_RUN_CANCEL);
      continue;
    }
    const int children = m_Root->GetNumberOfChildren();
    EXPECT_EQ(1, m_Op->Execute());
    EXPECT_EQ(nullptr, m_Op->GetOutput());
    EXPECT_EQ(children, m_Root->GetNumberOfChildren());
    const std::string& message = m_Op->GetErrorMessage();
    EXPECT_NE(std::string::npos, message.find("element Id 41 (cell 0)")) << message;
    EXPECT_NE(std::string::npos, message.find("NaN or infinity in the CT source")) << message;
    EXPECT_TRUE(log.Contains(message)) << log.Text();
  }
}

// On the finite CT of the fixture, a calibration or law that overflows takes
// one decision in both modalities (the law at the mean density, or at each
// sample point): an infinite modulus gets its bound, NaN or an infinite
// density is refused as the law's fault.
TEST_F(QuorvelMapping, OverflowingLawTakesTheSameDecisionInBothModalities)
{
  // The outcome expected for a row, the same in both modalities. Lowered and Raised map with the
  // modulus set exactly to a bound; Refused leaves no result.
  enum Decision
  {
    Lowered, // to MaxElasticity
    Raised,  // to MinElasticity
    Refused
  };
  struct Case
  {
    const char* name;
    void (*law)(QuorvelConfiguration&);
    double x0;
    int steps;
    Decision decision;
  };
  // CT values over the mesh at x0 = 0 run from 0 to 10 with mean 5. With b = 1e308 the mean gives
  // 5e308 and the voxels at x = 1 give 1e309, both infinite. On the plane x = 1 a neighbouring
  // voxel has weight 0, and 0 times its infinite modulus would be NaN, so it must not enter the
  // sum. The intercept 1e308 stays a finite density, but a slope of 1e308 does not.
  const Case cases[] = {
    // A factor of 0 leaves the constant a (0 here), though rho^c is infinite.
    { "b 0, c -1000 at the density floor: the constant a, not 0 x infinity",
      [](QuorvelConfiguration& c) {
        c.rhoIntercept = -100;
        c.b_OneInterval = 0;
        c.c_OneInterval = -1000;
      },
      0.0,
      2,
      Raised },
    { "E = 1e308 rho^-5",
      [](QuorvelConfiguration& c) {
        c.b_OneInterval = 1e308;
        c.c_OneInterval = -5;
      },
      0.0,
      2,
      Lowered },
    { "a 1e308", [](QuorvelConfiguration& c) { c.a_OneInterval = 1e308; }, 0.0, 2, Lowered },
    { "b 1e308", [](QuorvelConfiguration& c) { c.b_OneInterval = 1e308; }, 0.0, 2, Lowered },
    { "b -1e308", [](QuorvelConfiguration& c) { c.b_OneInterval = -1e308; }, 0.0, 2, Raised },
    // The only sample point lies on the voxel plane x = 1.
    { "b 1e308, a sample point on a voxel plane",
      [](QuorvelConfiguration& c) { c.b_OneInterval = 1e308; },
      0.5,
      1,
      Lowered },
    { "ROIntercept 1e308",
      [](QuorvelConfiguration& c) { c.rhoIntercept = 1e308; },
      0.0,
      2,
      Lowered },
    { "ROSlope 1e308: an infinite density",
      [](QuorvelConfiguration& c) { c.rhoSlope = 1e308; },
      0.0,
      2,
      Refused },
  };
  for (const Case& k : cases) {
    for (int modality : { 0, 1 }) {
      SCOPED_TRACE(std::string(k.name) + (modality == 0 ? ", HU modality" : ", E modality"));
      SetMesh(k.x0);
      QuorvelConfiguration& conf = m_Op->GetConfiguration();
      // The reference leads to the operation's own configuration, so it is reset here; otherwise
      // the overflowing factors of one row would still be set in the next.
      conf = QuorvelConfiguration();
      conf.m_IntegrationSteps = k.steps;
      conf.m_YoungModuleCalculationModality = modality;
      k.law(conf);
      ruvoTestLog log;
      if (k.decision == Refused) {
        EXPECT_EQ(1, m_Op->Execute());
        EXPECT_EQ(nullptr, m_Op->GetOutput());
        EXPECT_EQ("The density or modulus of element Id 41 (cell 0) is not finite: the "
                  "calibration or the law overflows there",
                  m_Op->GetErrorMessage());
        continue;
      }
      ASSERT_EQ(0, m_Op->Execute()) << m_Op->GetErrorMessage();
      const bool lowered = k.decision == Lowered;
      // Compared for equality, as the modulus must be the bound itself. The two counters have to
      // agree with it, one element in the one and none in the other.
      EXPECT_EQ(lowered ? conf.maxElasticity : conf.minElasticity, CellValue("EX"));
      EXPECT_EQ(lowered ? 1 : 0, m_Op->GetNumberOfElementsLowered());
      EXPECT_EQ(lowered ? 0 : 1, m_Op->GetNumberOfElementsRaised());
      EXPECT_TRUE(log.Contains(lowered ? "1 of 1 elements were lowered to MaxElasticity 1000000"
                                       : "1 of 1 elements were raised to MinElasticity 1e-06"))
        << log.Text();
      m_Op->OpStop(OP_RUN_CANCEL);
    }
  }
}

TEST_F(QuorvelMapping, MissingHUSourceIsAnError)
{
  SetMesh(0.0);
  // Cleared after SetMesh, so that the mesh is in place and the missing source is the only thing
  // wrong.
  m_Op->m_HUSource = nullptr;
  ruvoTestLog log;
  EXPECT_EQ(1, m_Op->Execute());
  EXPECT_TRUE(log.Contains("HU source")) << log.Text();
  EXPECT_EQ(nullptr, m_Op->GetOutput());
}

// Quadratic tetrahedra keep all ten nodes, while quadratic hexahedra and wedges are reduced to
// their 8 and 6 corners. That works by taking the leading points, because VTK lists the corners of
// a quadratic cell before its mid-edge nodes.
TEST(appOpQuorvel, ElementsAreBuiltByCellTypeFromTheirLeadingPoints)
{
  struct Case
  {
    int type;
    int points;
    int nodes;
  };
  const Case cases[] = {
    { VTK_TETRA, 4, 4 },      { VTK_QUADRATIC_TETRA, 10, 10 },
    { VTK_HEXAHEDRON, 8, 8 }, { VTK_QUADRATIC_HEXAHEDRON, 20, 8 },
    { VTK_WEDGE, 6, 6 },      { VTK_QUADRATIC_WEDGE, 15, 6 },
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    std::vector<vtkIdType> ids;
    // Point ids run backwards so that a node taking the wrong point shows.
    for (int i = 0; i < k.points; ++i) {
      points->InsertNextPoint(i, 2.0 * i, 3.0 * i);
      // For a tetrahedron the ids are 3, 2, 1, 0, so node 0 must carry id 3 with x = 3 and z = 9.
      // Using the node's position in the cell as a point id would give 0 instead.
      ids.push_back(k.points - 1 - i);
    }
    grid->SetPoints(points);
    grid->InsertNextCell(k.type, k.points, ids.data());
    // CreateElement hands the element over to its caller, so the smart pointer deletes it at the
    // end of each round.
    std::unique_ptr<Element> element(appOpQuorvel::CreateElement(grid, 0));
    ASSERT_NE(nullptr, element);
    ASSERT_EQ(k.nodes, element->GetNumberOfNodes());
    for (int n = 0; n < k.nodes; ++n) {
      ElementNode* node = element->GetNode(n);
      EXPECT_EQ(ids[n], node->id);
      EXPECT_DOUBLE_EQ(static_cast<double>(ids[n]), node->x);
      EXPECT_DOUBLE_EQ(3.0 * ids[n], node->z);
    }
  }
}

// Copy returns the base type, so the downcast checks that the copy is really of the same class.
// New and Copy each give the caller an object to release, hence the two Delete calls.
TEST(appOpQuorvel, NewAndCopyMakeOperationsLabelledQuorvel)
{
  appOpQuorvel* op = appOpQuorvel::New();
  EXPECT_STREQ("Quorvel", op->GetLabel());
  EXPECT_STREQ("appOpQuorvel", op->GetTypeName());
  ruvoOp* copy = op->Copy();
  ASSERT_NE(nullptr, appOpQuorvel::SafeDownCast(copy));
  EXPECT_STREQ("Quorvel", copy->GetLabel());
  copy->Delete();
  op->Delete();
}
