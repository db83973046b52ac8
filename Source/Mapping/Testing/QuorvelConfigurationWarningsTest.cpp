// The warnings of a record that can be used but maps oddly: laws in use
// whose slope, factor or exponent is 0 or less, and three-interval laws
// that are not one curve; and how a load reports them.
#include "QuorvelConfiguration.h"
#include "QuorvelConfigurationXML.h"
#include "appOpQuorvelCommon.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The law of the bundled example: rho = 0.0012 + 0.000792 HU, E = 6850
// rho^1.49, the three-interval coefficients left at 0.
QuorvelConfiguration Example()
{
  // Only the fields below are set; the rest, densityIntervalsNumber among them, keep their
  // defaults. The cases built on this record depend on that default selecting the single-interval
  // law.
  QuorvelConfiguration c;
  c.rhoIntercept = 0.0012;
  c.rhoSlope = 0.000792;
  c.a_OneInterval = 0;
  c.b_OneInterval = 6850;
  c.c_OneInterval = 1.49;
  c.minElasticity = 1;
  c.maxElasticity = 30000;
  // The list holds addresses, so the loop writes into c itself. A factor of 0 would be warned of
  // if these pieces were selected, so the case "the example" also shows that unselected pieces are
  // passed over.
  for (double* v : { &c.a_RhoLessThanRho1,
                     &c.b_RhoLessThanRho1,
                     &c.c_RhoLessThanRho1,
                     &c.a_RhoBetweenRho1andRho2,
                     &c.b_RhoBetweenRho1andRho2,
                     &c.c_RhoBetweenRho1andRho2,
                     &c.a_RhoBiggerThanRho2,
                     &c.b_RhoBiggerThanRho2,
                     &c.c_RhoBiggerThanRho2 }) {
    *v = 0;
  }
  return c;
}

// The three-interval law with the limits `rho1` and `rho2` and the pieces'
// a, b and c in order.
QuorvelConfiguration Law(double rho1, double rho2, const double (&pieces)[9])
{
  QuorvelConfiguration c;
  // 1 selects the three-interval law; with 0 the limits and the nine coefficients below would have
  // no effect on the warnings.
  c.densityIntervalsNumber = 1;
  c.rho1 = rho1;
  c.rho2 = rho2;
  // The order must match `pieces`: entries 0 to 2 are a, b and c of the piece below Rho1, 3 to 5
  // of the middle one, 6 to 8 of the one above Rho2. A swap here would compile and quietly test
  // another law.
  double* const fields[9] = { &c.a_RhoLessThanRho1,       &c.b_RhoLessThanRho1,
                              &c.c_RhoLessThanRho1,       &c.a_RhoBetweenRho1andRho2,
                              &c.b_RhoBetweenRho1andRho2, &c.c_RhoBetweenRho1andRho2,
                              &c.a_RhoBiggerThanRho2,     &c.b_RhoBiggerThanRho2,
                              &c.c_RhoBiggerThanRho2 };
  for (int k = 0; k < 9; ++k) {
    *fields[k] = pieces[k];
  }
  return c;
}

// E = 10 rho below 1, 2 + 8 rho^2 from 1 to 2, 26 + rho^3 above: one curve
// (10 at Rho1, 34 at Rho2).
QuorvelConfiguration Continuous()
{
  return Law(1, 2, { 0, 10, 1, 2, 8, 2, 26, 1, 3 });
}

// E = 33900 rho^2.2 up to 0.27, 469 + 5307 rho up to 0.6, 10200 rho^2.01
// above, as published: its pieces step by 0.06 and 0.09 MPa at the limits.
QuorvelConfiguration Published()
{
  // These steps are about 0.003 % of the moduli, which has to pass as the rounding of printed
  // coefficients, whereas the cases with steps near 1 % have to be reported.
  return Law(0.27, 0.6, { 0, 33900, 2.2, 469, 5307, 1, 0, 10200, 2.01 });
}

// E = 0 below `rho1`, 14900 rho - 1800 up to 0.6 (0 at 0.120805...),
// 11900 rho above: the moduli at the limits 0 or near it and 7140.
QuorvelConfiguration ZeroThenLinear(double rho1)
{
  // The first piece has b = 0, so its factor is warned of for any `rho1`. At 0.1208 the middle
  // piece gives 1799.92 - 1800 = -0.08, at 0.120805369127517 almost exactly 0. Neither is a jump,
  // though measured only against moduli this small both steps would look huge.
  return Law(rho1, 0.6, { 0, 0, 1, -1800, 14900, 1, 0, 11900, 1 });
}

// One row of the table test. Change edits a fresh Example() or replaces it whole, and Expected is
// the complete list of warnings in order, so an additional warning fails the case as surely as a
// lacking one.
struct WarningCase
{
  const char* Name;
  std::function<void(QuorvelConfiguration&)> Change;
  std::vector<std::string> Expected;
};

// The warnings are compared as whole strings, so a change of wording where they are made has to be
// repeated here and in the cases.
const char* const kNoDensityChange = "the density does not change with the CT value";
const char* const kDensityFalls = "the density falls as the CT value rises";
const char* const kFirstPieceFlat = "The density-elasticity law DENSITY_INTERVAL_1 has the factor "
                                    "b = 0: the modulus does not change with the density";

} // namespace

// Every case is checked twice: its full list against QuorvelConfigurationWarnings, then the part
// about the three-interval law against QuorvelLawJumps, so the two functions cannot drift apart in
// wording or order.
TEST(QuorvelConfigurationWarnings, NameTheDegenerateLawInUseAndEveryJump)
{
  using C = QuorvelConfiguration;
  // The middle piece ends at 2 + 8 * 2^2 = 34; the case that uses this text raises the upper a
  // from 26 to 34, so that piece starts at 34 + 2^3 = 42.
  const std::string jumpAtRho2 = "The three-interval law jumps at Rho2 = 2 from E = 34 "
                                 "(DENSITY_INTERVAL_2) to E = 42 (DENSITY_INTERVAL_3)";
  // Where a case expects several texts, the pieces come in order, the factor of a piece before its
  // exponent, and the limits Rho1 and Rho2 after all pieces.
  const WarningCase cases[] = {
    { "the example", [](C&) {}, {} },
    { "the defaults", [](C& c) { c = C(); }, {} },
    { "a continuous three-interval law", [](C& c) { c = Continuous(); }, {} },
    { "zeros of branches not selected",
      [](C& c) {
        // With the correction inactive, the slopes 0 and -1 set below must not be mentioned,
        // although either would be degenerate in a correction that is in use.
        c.rhoCalibrationCorrectionIsActive = 0;
        c.b_CalibrationCorrection = 0;
        c.b_RhoQCTLessThanRhoQCT1 = -1;
      },
      {} },
    { "pieces meeting but for the last digits",
      [](C& c) {
        c = Continuous();
        // The upper piece then starts about 3e-14 above 34, which is the size of a rounding error,
        // so an exact comparison of the two moduli would wrongly report a jump.
        c.a_RhoBiggerThanRho2 = 26 * (1 + 1e-15);
      },
      {} },
    { "calibration slope 0",
      [](C& c) { c.rhoSlope = 0; },
      { std::string("The calibration has the slope ROSlope = 0: ") + kNoDensityChange } },
    { "calibration slope negative",
      [](C& c) { c.rhoSlope = -0.000792; },
      { std::string("The calibration has the slope ROSlope = -0.000792: ") + kDensityFalls } },
    { "active single correction with slope 0",
      [](C& c) {
        // The correction type is left at its default, which selects the single-interval correction
        // that the expected text names.
        c.rhoCalibrationCorrectionIsActive = 1;
        c.b_CalibrationCorrection = 0;
      },
      { std::string(
          "The calibration correction CALIBRATION_SINGLE_INTERVAL has the slope b = 0: ") +
        kNoDensityChange } },
    { "active three-interval correction with a negative slope",
      [](C& c) {
        c.rhoCalibrationCorrectionIsActive = 1;
        // Type 1 selects the three-interval correction. Only the middle slope is changed, so the
        // outer pieces with their default slopes have to stay silent.
        c.rhoCalibrationCorrectionType = 1;
        c.b_RhoQCTBetweenRhoQCT1AndRhoQCT2 = -2;
      },
      { std::string("The calibration correction CALIBRATION_INTERVAL_2 has the slope b = -2: ") +
        kDensityFalls } },
    { "single law factor 0",
      [](C& c) { c.b_OneInterval = 0; },
      { "The density-elasticity law DENSITY_SINGLE_INTERVAL has the factor b = 0: the modulus "
        "does not change with the density" } },
    { "single law factor negative and exponent 0",
      [](C& c) {
        // Factor and exponent are judged separately: one piece with both faults gets two warnings,
        // the factor's first.
        c.b_OneInterval = -6850;
        c.c_OneInterval = 0;
      },
      { "The density-elasticity law DENSITY_SINGLE_INTERVAL has the factor b = -6850: the "
        "modulus falls as the density rises",
        "The density-elasticity law DENSITY_SINGLE_INTERVAL has the exponent c = 0: rho^c is 1 "
        "for every density, so the modulus does not change with it" } },
    { "three-interval exponent negative",
      [](C& c) {
        c = Continuous();
        // 33.875 + 2^-3 = 34 still meets the middle piece at Rho2, so the exponent is the only
        // thing to warn of.
        c.a_RhoBiggerThanRho2 = 33.875;
        c.c_RhoBiggerThanRho2 = -3;
      },
      { "The density-elasticity law DENSITY_INTERVAL_3 has the exponent c = -3: rho^c falls as "
        "the density rises" } },
    { "a published law meeting to its printed digits",
      [](C& c) { c = Published(); },
      {} },
    { "the published law with steps of 169 MPa",
      [](C& c) {
        c = Published();
        // Lowering a from 469 to 300 moves the whole middle piece down by 169: 300 + 5307 * 0.27 =
        // 1732.89 at Rho1 and 300 + 5307 * 0.6 = 3484.2 at Rho2, so both limits are reported.
        c.a_RhoBetweenRho1andRho2 = 300;
      },
      { "The three-interval law jumps at Rho1 = 0.27 from E = 1901.953870019976 "
        "(DENSITY_INTERVAL_1) to E = 1732.89 (DENSITY_INTERVAL_2)",
        "The three-interval law jumps at Rho2 = 0.6 from E = 3484.2 (DENSITY_INTERVAL_2) to "
        "E = 3653.29031072343 (DENSITY_INTERVAL_3)" } },
    { "a middle piece crossing 0 just before Rho1, after a piece of 0",
      [](C& c) { c = ZeroThenLinear(0.1208); },
      { kFirstPieceFlat } },
    { "a middle piece a few 1e-12 from 0 at Rho1, after a piece of 0",
      [](C& c) { c = ZeroThenLinear(0.120805369127517); },
      { kFirstPieceFlat } },
    { "a step of 1 %",
      [](C& c) {
        // At 0.5 the pieces give 7600 * 0.25 = 1900 and 3838 * 0.5 = 1919. At 1 both upper pieces
        // give 3838, so Rho2 stays silent.
        c = Law(0.5, 1, { 0, 7600, 2, 0, 3838, 1, 0, 3838, 3 });
      },
      { "The three-interval law jumps at Rho1 = 0.5 from E = 1900 (DENSITY_INTERVAL_1) to "
        "E = 1919 (DENSITY_INTERVAL_2)" } },
    // Each limit is judged on its own: a step at Rho1 is no smaller for
    // the law's reaching far higher at Rho2.
    { "a 1 % step at Rho1 beside 21.7 GPa at Rho2",
      [](C& c) {
        // The step at Rho1 is 1893.91 + 27 = 1920.91 against 1901.89. At Rho2 both pieces give
        // 21697, so a tolerance scaled by the largest modulus of the law would be over ten times
        // too wide for Rho1.
        c = Law(0.27, 4, { 1893.91, 100, 1, 469, 5307, 1, 0, 5424.25, 1 });
      },
      { "The three-interval law jumps at Rho1 = 0.27 from E = 1920.91 (DENSITY_INTERVAL_1) to "
        "E = 1901.89 (DENSITY_INTERVAL_2)" } },
    { "a 1 % step at Rho1 beside 25 GPa at Rho2 = 1.5",
      [](C& c) {
        // The middle and upper pieces are the same power law, so nothing can step at Rho2 whatever
        // the rounding.
        c = Law(0.27, 1.5, { 1893.91, 100, 1, 0, 13596, 1.502, 0, 13596, 1.502 });
      },
      { "The three-interval law jumps at Rho1 = 0.27 from E = 1920.91 (DENSITY_INTERVAL_1) to "
        "E = 1902.477502051841 (DENSITY_INTERVAL_2)" } },
    { "a 1.6 % step at Rho1 beside a jump to 33.7 GPa at Rho2",
      [](C& c) {
        // At 0.5 the moduli are 1900 and -49 + 1919 = 1870; the much larger jump at Rho2 must not
        // hide this one.
        c = Law(0.5, 1, { 0, 7600, 2, -49, 3838, 1, 0, 33700, 1 });
      },
      { "The three-interval law jumps at Rho1 = 0.5 from E = 1900 (DENSITY_INTERVAL_1) to "
        "E = 1870 (DENSITY_INTERVAL_2)",
        "The three-interval law jumps at Rho2 = 1 from E = 3789 (DENSITY_INTERVAL_2) to "
        "E = 33700 (DENSITY_INTERVAL_3)" } },
    { "a step from 2 to 4 beside 5000 at Rho2",
      [](C& c) {
        // At 0.5 the moduli are 4 * 0.5 = 2 and -4992 + 4996 = 4; at 1 both pieces give 5000. The
        // step is only 2 MPa but doubles the modulus, so it counts.
        c = Law(0.5, 1, { 0, 4, 1, -4992, 9992, 1, 0, 5000, 1 });
      },
      { "The three-interval law jumps at Rho1 = 0.5 from E = 2 (DENSITY_INTERVAL_1) to E = 4 "
        "(DENSITY_INTERVAL_2)" } },
    // A piece of factor 0 is its constant a, whatever Rho^c is at the limit.
    { "two constant pieces at a Rho1 of 0",
      [](C& c) {
        // 0^-1 is infinite and 0 times infinity is NaN, so computing b * Rho^c here would lose the
        // constants 0 and 469. At Rho2 the upper piece gives 234.5 * 2 = 469 and meets the middle
        // one.
        c = Law(0, 2, { 0, 0, -1, 469, 0, -1, 0, 234.5, 1 });
      },
      { kFirstPieceFlat,
        "The density-elasticity law DENSITY_INTERVAL_1 has the exponent c = -1: rho^c falls as "
        "the density rises",
        "The density-elasticity law DENSITY_INTERVAL_2 has the factor b = 0: the modulus does "
        "not change with the density",
        "The density-elasticity law DENSITY_INTERVAL_2 has the exponent c = -1: rho^c falls as "
        "the density rises",
        "The three-interval law jumps at Rho1 = 0 from E = 0 (DENSITY_INTERVAL_1) to E = 469 "
        "(DENSITY_INTERVAL_2)" } },
    { "a power law from a negative Rho1",
      [](C& c) {
        // A negative base with a fractional exponent has no real power. Both pieces at the limit
        // fail for the same reason, so one message names the two.
        c = Law(-1, 2, { 0, 1000, 1.2, 0, 1000, 1.2, 0, 1000, 1.2 });
      },
      { "The three-interval law has no value at Rho1 = -1: DENSITY_INTERVAL_1 and "
        "DENSITY_INTERVAL_2 give E = a + b * Rho^c with c = 1.2, which is undefined at a "
        "negative density" } },
    { "a negative Rho1 undefined for the first piece only",
      [](C& c) {
        // The middle piece has the whole exponent 2 and gives 2 + 8 = 10 at -1, so only the first
        // piece is named.
        c = Law(-1, 2, { 0, 1000, 1.5, 2, 8, 2, 26, 1, 3 });
      },
      { "The three-interval law has no value at Rho1 = -1: DENSITY_INTERVAL_1 gives "
        "E = a + b * Rho^c with c = 1.5, which is undefined at a negative density" } },
    { "a piece infinite at a Rho1 of 0",
      [](C& c) {
        // The middle piece is infinite at 0 but gives 2 + 8 / 2 = 6 at Rho2, where the upper one
        // starts 8e-7 higher, too little to be reported.
        c = Law(0, 2, { 0, 10, 1, 2, 8, -1, 6, 0.0000001, 3 });
      },
      { "The density-elasticity law DENSITY_INTERVAL_2 has the exponent c = -1: rho^c falls as "
        "the density rises",
        "The three-interval law has no finite value at Rho1 = 0: DENSITY_INTERVAL_2 gives "
        "E = a + b * Rho^c with c = -1, which is infinite at a density of 0" } },
    { "a piece infinite at a Rho1 of -0, which reads 0",
      [](C& c) {
        // The sign of a zero survives in floating point: the limit could print as -0, and -0 to
        // the power -1 is minus infinity. The text has to equal that of the case before.
        c = Law(-0.0, 2, { 0, 10, 1, 2, 8, -1, 6, 0.0000001, 3 });
      },
      { "The density-elasticity law DENSITY_INTERVAL_2 has the exponent c = -1: rho^c falls as "
        "the density rises",
        "The three-interval law has no finite value at Rho1 = 0: DENSITY_INTERVAL_2 gives "
        "E = a + b * Rho^c with c = -1, which is infinite at a density of 0" } },
    { "a jump at Rho1",
      [](C& c) {
        c = Continuous();
        // The first piece now ends at 12 * 1 while the middle one starts at 2 + 8 = 10.
        c.b_RhoLessThanRho1 = 12;
      },
      { "The three-interval law jumps at Rho1 = 1 from E = 12 (DENSITY_INTERVAL_1) to E = 10 "
        "(DENSITY_INTERVAL_2)" } },
    { "a jump at Rho2",
      [](C& c) {
        c = Continuous();
        c.a_RhoBiggerThanRho2 = 34;
      },
      { jumpAtRho2 } },
    { "limits reversed, the outer pieces meeting",
      [](C& c) {
        c = Continuous();
        c.rho1 = 2;
        c.rho2 = 1;
        // With the limits reversed the outer pieces adjoin at Rho1 = 2, where 17 * 2 = 34 equals
        // 26 + 2^3, so only the reversal is reported.
        c.b_RhoLessThanRho1 = 17;
        c.b_RhoBetweenRho1andRho2 = 0; // never used: no word of it
      },
      { "The three-interval law has Rho1 = 2 above Rho2 = 1: DENSITY_INTERVAL_2 is never used" } },
    { "limits reversed with a jump",
      [](C& c) {
        c = Continuous();
        // The first piece keeps its factor 10 and gives 20 at Rho1 = 2 against 34 from the upper
        // one. The jump is added to the reversal's message, not given one of its own.
        c.rho1 = 2;
        c.rho2 = 1;
      },
      { "The three-interval law has Rho1 = 2 above Rho2 = 1: DENSITY_INTERVAL_2 is never used, "
        "and the law jumps at Rho1 = 2 from E = 20 (DENSITY_INTERVAL_1) to E = 34 "
        "(DENSITY_INTERVAL_3)" } },
  };
  for (const WarningCase& k : cases) {
    SCOPED_TRACE(k.Name);
    QuorvelConfiguration c = Example();
    k.Change(c);
    EXPECT_EQ(k.Expected, QuorvelConfigurationWarnings(c));
    // The jumps alone, as the writers' back-calculation names them.
    std::vector<std::string> jumps;
    for (const std::string& w : k.Expected) {
      // rfind from position 0 can only match at the start, so this keeps jumps, limits without a
      // value and reversed limits, and drops the texts on calibration and on single pieces.
      if (w.rfind("The three-interval law", 0) == 0) {
        jumps.push_back(w);
      }
    }
    EXPECT_EQ(jumps, QuorvelLawJumps(c));
  }

  // The single law has no jumps whatever its unused limits.
  QuorvelConfiguration single = Continuous();
  single.densityIntervalsNumber = 0;
  // Rho1 = 5 lies above Rho2 = 2, which the three-interval law would report as reversed limits.
  single.rho1 = 5;
  EXPECT_TRUE(QuorvelLawJumps(single).empty());
}

// The console run loads the file again for every mesh: its warnings are
// logged once while they stay the same; a failed load warns of no law.
TEST(QuorvelConfigurationWarnings, ALoadWarnsOnceWhileTheWarningsStayTheSame)
{
  // Supplies an Execute that does nothing, so the test can create an operation and call the base
  // class's LoadConfigurationFile on it.
  class Op : public appOpQuorvelCommon
  {
  public:
    Op()
      : appOpQuorvelCommon("test")
    {
    }
    int Execute() override { return 0; }
  };
  // mkdtemp writes the unique name over the X's, so this must be a modifiable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/qvlwarnXXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  const std::string flat = folder + "/flat.xml";
  const std::string sane = folder + "/sane.xml";
  const std::string broken = folder + "/broken.xml";
  QuorvelConfiguration c = Example();
  ASSERT_EQ(0, QuorvelWriteConfigurationXML(c, sane.c_str()));
  c.rhoSlope = 0;
  ASSERT_EQ(0, QuorvelWriteConfigurationXML(c, flat.c_str()));
  std::FILE* f = std::fopen(broken.c_str(), "w");
  ASSERT_NE(nullptr, f);
  // The tag is never closed, so the file exists and can be read but is not well-formed XML, and
  // its load has to return 1.
  std::fputs("<CONFIGURATION", f);
  std::fclose(f);

  const std::string warning = "The calibration has the slope ROSlope = 0";
  const auto count = [&warning](const std::string& text) {
    int n = 0;
    for (std::size_t at = text.find(warning); at != std::string::npos;
         at = text.find(warning, at + 1)) {
      ++n;
    }
    return n;
  };
  // One object serves all steps, because what was last warned of has to be remembered from one
  // load to the next.
  Op op;
  op.SetTestMode(true);
  // Path points at one of the strings above, and the loop compares it by address to recognise the
  // sane file.
  struct Step
  {
    const std::string* Path;
    int Result;
    int Warnings;
  };
  // The first load warns and its repeat is silent. The broken file neither warns nor clears the
  // memory, so the flat one after it stays silent. The sane load changes the warnings to none, so
  // the last flat load warns again.
  const Step steps[] = {
    { &flat, 0, 1 }, { &flat, 0, 0 }, { &broken, 1, 0 },
    { &flat, 0, 0 }, { &sane, 0, 0 }, { &flat, 0, 1 },
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("load " + std::to_string(++i) + " of " + *s.Path);
    // A new log for each step, so that the count covers this load alone.
    ruvoTestLog log;
    EXPECT_EQ(s.Result, op.LoadConfigurationFile(s.Path->c_str())) << log.Text();
    EXPECT_EQ(s.Warnings, count(log.Text())) << log.Text();
    if (s.Path == &sane) {
      EXPECT_FALSE(log.Contains("Warning")) << log.Text();
    }
  }
  // The files have to go first, since rmdir removes only an empty folder.
  for (const std::string* path : { &flat, &sane, &broken }) {
    std::remove(path->c_str());
  }
  ::rmdir(folder.c_str());
}
