/*
 * Judges a configuration record and words what is wrong with it. One group of functions returns
 * the first reason a record cannot be used; another collects warnings about legal but odd
 * calibration and density-elasticity coefficients, including steps between the pieces of the
 * three-interval law. Numbers read from text and numbers printed in messages both follow the C
 * locale. The note functions hand a reader's first problem to its caller through a per-thread
 * string, which QuorvelReadNotingProblem clears before and after the read it runs.
 */
#include "QuorvelConfiguration.h"

#include "ruvoScan.h"
#include "ruvoUtilities.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <locale>
#include <sstream>

namespace {

// "%.16g" in the C locale, a zero without its sign.
std::string Number(double value)
{
  std::ostringstream out;
  // A new stream takes the global locale, which could print a decimal comma or group the digits.
  out.imbue(std::locale::classic());
  // 16 digits keep short decimals short: 0.1 prints as 0.1, where 17 digits would give
  // 0.10000000000000001.
  out.precision(16);
  out << ruvoWithoutZeroSign(value);
  return out.str();
}

} // namespace

std::string QuorvelIntegrationStepsProblem(double steps)
{
  // The bound is one above the maximum because a fraction is truncated later: 100.9 passes and
  // becomes 100, while 101 is refused. 0.5 is refused, as it would truncate to 0. NaN fails both
  // comparisons and is refused too.
  if (steps >= 1 && steps < QuorvelMaxIntegrationSteps + 1.0) {
    return std::string();
  }
  return "StepsNumber must be from 1 to " + std::to_string(QuorvelMaxIntegrationSteps) + ", not " +
         Number(steps);
}

bool QuorvelReadNumber(std::string_view text, double& value, std::string* problem)
{
  const char* const end = text.data() + text.size();
  double parsed = 0;
  const ruvoScan::Result r = ruvoScan::Real(text.data(), end, parsed);
  // The scan must use up the whole text, so a number with anything after it is refused. `value` is
  // written only here and keeps its old content on refusal.
  if (r.Stop == end && r.Ok()) {
    value = parsed;
    return true;
  }
  if (problem != nullptr) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    // NoNumber is tested besides the stop position because an empty text starts at its own end.
    // Overflow and underflow are told apart only once the whole text is known to be one number.
    if (r.Stop != end || r.State == ruvoScan::Status::NoNumber) {
      *problem = "is not a number: " + quoted;
    } else if (r.State == ruvoScan::Status::Overflow) {
      *problem = "is out of range: " + quoted + " is too large for a double";
    } else {
      *problem = "is out of range: " + quoted + " is not 0 but too close to 0 for a double";
    }
  }
  return false;
}

std::string QuorvelConfigurationProblem(const QuorvelConfiguration& config)
{
  // Each later check runs only while `problem` is empty, so the order of the checks decides which
  // reason is reported when several apply.
  std::string problem = QuorvelIntegrationStepsProblem(config.m_IntegrationSteps);
  if (problem.empty() && config.minElasticity > config.maxElasticity) {
    problem = "MinElasticity " + Number(config.minElasticity) + " is above MaxElasticity " +
              Number(config.maxElasticity) + ": every element would get the upper bound";
  }
  // Written as a negated comparison so that a NaN maximum is refused as well.
  if (problem.empty() && !(config.maxElasticity > 0)) {
    problem = "MaxElasticity must be positive, not " + Number(config.maxElasticity) +
              ": every element would get a modulus of " + Number(config.maxElasticity) + " or less";
  }
  // Both ends are excluded: the isotropic shear modulus E / (2 (1 + nu)) divides by zero at -1,
  // and the bulk modulus E / (3 (1 - 2 nu)) does at 0.5. The negation refuses NaN too.
  if (problem.empty() && !(config.m_PoissonRatio > -1 && config.m_PoissonRatio < 0.5)) {
    problem = "PoissonRatio must be above -1 and below 0.5, not " + Number(config.m_PoissonRatio);
  }
  return problem;
}

namespace {

// "<who> has the <what> <name> = <value>: <consequence>" when the value is 0
// or less.
void WarnNotPositive(std::vector<std::string>& warnings,
                     const std::string& who,
                     const char* what,
                     const char* name,
                     double value,
                     const char* whenZero,
                     const char* whenNegative)
{
  // NaN is neither zero nor negative, so neither consequence text would fit it and no warning is
  // given.
  if (value > 0 || std::isnan(value)) {
    return;
  }
  warnings.push_back(who + " has the " + what + " " + name + " = " + Number(value) + ": " +
                     (value == 0 ? whenZero : whenNegative));
}

void WarnLawPiece(std::vector<std::string>& warnings, const char* element, double b, double c)
{
  // Factor and exponent are judged separately, so a piece with b = 0 and c = 0 gets two warnings.
  const std::string who = std::string("The density-elasticity law ") + element;
  WarnNotPositive(warnings,
                  who,
                  "factor",
                  "b",
                  b,
                  "the modulus does not change with the density",
                  "the modulus falls as the density rises");
  WarnNotPositive(warnings,
                  who,
                  "exponent",
                  "c",
                  c,
                  "rho^c is 1 for every density, so the modulus does not change with it",
                  "rho^c falls as the density rises");
}

void WarnSlope(std::vector<std::string>& warnings,
               const std::string& who,
               const char* name,
               double slope)
{
  WarnNotPositive(warnings,
                  who,
                  "slope",
                  name,
                  slope,
                  "the density does not change with the CT value",
                  "the density falls as the CT value rises");
}

// One piece of the three-interval law, and which (1 to 3) it is.
struct Piece : QuorvelLawPiece
{
  // Serves the messages, which name the piece as DENSITY_INTERVAL_<n>; the modulus does not depend
  // on it.
  int Interval;
};

// Why the piece has no finite modulus at `rho` (empty when it has one).
std::string NoValueReason(const Piece& p, double rho)
{
  // Matches QuorvelLawPiece::At, which returns the constant A here without computing the power.
  if (p.B == 0) {
    return std::string();
  }
  // std::pow gives NaN for a negative base under a fractional exponent, as with rho = -0.1 and C =
  // 1.2, and infinity for a base of 0 under a negative exponent.
  const double power = std::pow(rho, p.C);
  if (std::isnan(power)) {
    return "undefined at a negative density";
  }
  if (std::isinf(power) && rho == 0) {
    return "infinite at a density of 0";
  }
  // What is left is overflow, in the power or in A + B * power: rho = 1e200 with C = 2 gives
  // infinity.
  return std::isfinite(p.At(rho)) ? std::string() : "beyond the range of a double there";
}

// The largest finite magnitude among `values`.
double Largest(std::initializer_list<double> values)
{
  double largest = 0;
  for (const double v : values) {
    // Infinities and NaN are skipped so that a piece without a finite modulus cannot spoil the
    // tolerance used for the others. With no finite value at all the result is 0.
    if (std::isfinite(v)) {
      largest = std::max(largest, std::fabs(v));
    }
  }
  return largest;
}

// The pieces meeting at `rho`, left then right, as "jumps at ..." or "has no
// [finite] value at ...", empty when they meet. Each limit is judged on its
// own: the pieces meet when they step by no more than 0.1 % of the larger
// modulus there, which the digits a law is published with explain (the
// published three-interval femur laws step by a few 1e-5 of it), or by no
// more than 0.01 % of `scale`, the largest modulus the law gives at its
// limits: a step far below any card gap where a piece is 0 at the limit.
std::string Meeting(const char* limit,
                    double rho,
                    const Piece& left,
                    const Piece& right,
                    double scale)
{
  const std::string at = std::string(limit) + " = " + Number(rho);
  const double l = left.At(rho), r = right.At(rho);
  const std::string reasons[2] = { NoValueReason(left, rho), NoValueReason(right, rho) };
  if (reasons[0].empty() && reasons[1].empty()) {
    const double step = std::fabs(l - r);
    // At l = 1000 and r = 1000.9 the step of 0.9 is within 0.1 % of the larger modulus, so the
    // pieces meet. At l = 0 and r = 1.5 the relative test fails, but with a scale of 20000 the
    // second tolerance is 2 and they meet all the same.
    if (l == r || step <= 1e-3 * Largest({ l, r }) || step <= 1e-4 * scale) {
      return std::string();
    }
    return "jumps at " + at + " from E = " + Number(l) + " (DENSITY_INTERVAL_" +
           std::to_string(left.Interval) + ") to E = " + Number(r) + " (DENSITY_INTERVAL_" +
           std::to_string(right.Interval) + ")";
  }
  // "DENSITY_INTERVAL_1 and DENSITY_INTERVAL_2 give E = a + b * Rho^c with
  // c = 1.2, which is undefined at a negative density": a clause a reason.
  const auto clause =
    [](const std::string& pieces, const std::string& exponents, const std::string& reason) {
      return pieces + " E = a + b * Rho^c with c = " + exponents + ", which is " + reason;
    };
  const auto name = [](const Piece& p) { return "DENSITY_INTERVAL_" + std::to_string(p.Interval); };
  std::string clauses;
  // A reason shared by both pieces is told once, with both exponents when they differ. Otherwise
  // each piece that has a reason gets its own clause, and a piece with a finite modulus is left
  // out.
  if (reasons[0] == reasons[1]) {
    clauses = clause(name(left) + " and " + name(right) + " give",
                     Number(left.C) + (right.C != left.C ? " and " + Number(right.C) : ""),
                     reasons[0]);
  } else {
    for (const Piece* p : { &left, &right }) {
      const std::string& reason = reasons[p == &left ? 0 : 1];
      if (!reason.empty()) {
        clauses +=
          (clauses.empty() ? "" : "; ") + clause(name(*p) + " gives", Number(p->C), reason);
      }
    }
  }
  // NaN means that no value exists, while an infinite modulus is a value that is not finite; the
  // wording keeps the two apart.
  return std::string(std::isnan(l) || std::isnan(r) ? "has no value at "
                                                    : "has no finite value at ") +
         at + ": " + clauses;
}

} // namespace

std::vector<std::string> QuorvelLawJumps(const QuorvelConfiguration& c)
{
  std::vector<std::string> jumps;
  // A single law has no limits at which pieces could fail to meet.
  if (c.densityIntervalsNumber == 0) {
    return jumps;
  }
  const Piece first{ { c.a_RhoLessThanRho1, c.b_RhoLessThanRho1, c.c_RhoLessThanRho1 }, 1 };
  const Piece second{
    { c.a_RhoBetweenRho1andRho2, c.b_RhoBetweenRho1andRho2, c.c_RhoBetweenRho1andRho2 }, 2
  };
  const Piece third{ { c.a_RhoBiggerThanRho2, c.b_RhoBiggerThanRho2, c.c_RhoBiggerThanRho2 }, 3 };
  // With Rho1 = 1.2 and Rho2 = 0.6 no density is both at least 1.2 and at most 0.6, so the second
  // piece has no range. The crossed limits are reported even when the first and third pieces meet.
  if (c.rho1 > c.rho2) {
    // Below Rho1 the first piece, from Rho1 on the third.
    std::string text = "The three-interval law has Rho1 = " + Number(c.rho1) +
                       " above Rho2 = " + Number(c.rho2) + ": DENSITY_INTERVAL_2 is never used";
    // Rho1 is the law's one limit, so its scale is the larger modulus there.
    const std::string meeting =
      Meeting("Rho1", c.rho1, first, third, Largest({ first.At(c.rho1), third.At(c.rho1) }));
    if (!meeting.empty()) {
      text += ", and the law " + meeting;
    }
    jumps.push_back(text);
    return jumps;
  }
  // The scale is taken over both limits, so a step at one limit is also weighed against the moduli
  // at the other.
  const double scale =
    Largest({ first.At(c.rho1), second.At(c.rho1), second.At(c.rho2), third.At(c.rho2) });
  for (const std::string& meeting : { Meeting("Rho1", c.rho1, first, second, scale),
                                      Meeting("Rho2", c.rho2, second, third, scale) }) {
    if (!meeting.empty()) {
      jumps.push_back("The three-interval law " + meeting);
    }
  }
  return jumps;
}

std::vector<std::string> QuorvelConfigurationWarnings(const QuorvelConfiguration& c)
{
  std::vector<std::string> warnings;
  WarnSlope(warnings, "The calibration", "ROSlope", c.rhoSlope);
  // The coefficients of a correction that is off have no effect on the mapping, so they raise no
  // warning.
  if (c.rhoCalibrationCorrectionIsActive != 0) {
    if (c.rhoCalibrationCorrectionType == 0) {
      WarnSlope(warnings,
                "The calibration correction CALIBRATION_SINGLE_INTERVAL",
                "b",
                c.b_CalibrationCorrection);
    } else if (c.rhoCalibrationCorrectionType == 1) {
      const double slopes[3] = { c.b_RhoQCTLessThanRhoQCT1,
                                 c.b_RhoQCTBetweenRhoQCT1AndRhoQCT2,
                                 c.b_RhoQCTBiggerThanRhoQCT2 };
      for (int k = 0; k < 3; ++k) {
        WarnSlope(warnings,
                  "The calibration correction CALIBRATION_INTERVAL_" + std::to_string(k + 1),
                  "b",
                  slopes[k]);
      }
    }
  }
  if (c.densityIntervalsNumber == 0) {
    WarnLawPiece(warnings, "DENSITY_SINGLE_INTERVAL", c.b_OneInterval, c.c_OneInterval);
  } else if (c.densityIntervalsNumber == 1) {
    WarnLawPiece(warnings, "DENSITY_INTERVAL_1", c.b_RhoLessThanRho1, c.c_RhoLessThanRho1);
    // With Rho1 above Rho2 the second piece is never used; QuorvelLawJumps below reports that
    // instead of warnings about its coefficients.
    if (c.rho1 <= c.rho2) {
      WarnLawPiece(
        warnings, "DENSITY_INTERVAL_2", c.b_RhoBetweenRho1andRho2, c.c_RhoBetweenRho1andRho2);
    }
    WarnLawPiece(warnings, "DENSITY_INTERVAL_3", c.b_RhoBiggerThanRho2, c.c_RhoBiggerThanRho2);
    for (const std::string& jump : QuorvelLawJumps(c)) {
      warnings.push_back(jump);
    }
  }
  return warnings;
}

std::string QuorvelProblemSentence(const std::string& problem)
{
  for (const char* verb : { "is ", "cannot ", "could ", "declares ", "holds " }) {
    // rfind from position 0 matches at the very start only. A problem such as "holds no element X"
    // lacks its subject and becomes "The file holds no element X".
    if (problem.rfind(verb, 0) == 0) {
      return "The file " + problem;
    }
  }
  std::string sentence = problem;
  // Only ASCII letters are raised, without asking the locale: "attribute ..." becomes "Attribute
  // ...". An empty problem stays empty.
  if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z') {
    sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
  }
  return sentence;
}

namespace {
// Per thread, so reads running on different threads do not mix their reasons. Empty means that
// nothing is noted yet.
thread_local std::string t_ReadProblem;
} // namespace

void QuorvelNoteReadProblem(const std::string& problem)
{
  // The first problem stays; later ones are often only its consequences.
  if (t_ReadProblem.empty()) {
    t_ReadProblem = QuorvelProblemSentence(problem);
  }
}

int QuorvelReadNotingProblem(const std::function<int()>& read, std::string* reason)
{
  // Drops a note left by a read that ran outside this function. For the same reason `read` must
  // not call this function itself: the inner call would clear the outer note.
  t_ReadProblem.clear();
  const int result = read();
  if (reason != nullptr) {
    *reason = result != 0 ? t_ReadProblem : std::string();
  }
  t_ReadProblem.clear();
  return result;
}

bool QuorvelConfigurationEqual(const QuorvelConfiguration& a, const QuorvelConfiguration& b)
{
  // The comparison goes through the field table, so a member counts only if it has an entry there.
  // A NaN differs from itself, so a record holding one equals no record.
  std::size_t count = 0;
  const QuorvelConfigurationField* fields = QuorvelConfigurationFields(&count);
  for (std::size_t i = 0; i < count; ++i) {
    if (QuorvelGetField(a, fields[i]) != QuorvelGetField(b, fields[i])) {
      return false;
    }
  }
  return true;
}
