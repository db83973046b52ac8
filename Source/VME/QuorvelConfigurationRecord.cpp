/*
 * Gives access to members of QuorvelConfiguration through a table of names and member pointers, so
 * that callers can loop over the settings and read or write each as a double.
 * QuorvelConfigurationFields hands out the table; QuorvelGetField and QuorvelSetField use an entry
 * to reach the member in a given configuration. Which of an entry's two pointers is set tells the
 * member's type.
 */
#include "QuorvelConfigurationRecord.h"

#include <cmath>
#include <limits>

// The initialisers follow the order name, real pointer, integer pointer. An integer entry must
// leave the real pointer null, because the accessors test that one first and follow the integer
// pointer only when it is null.
#define QVL_REAL(member)                                                                           \
  {                                                                                                \
#member, &QuorvelConfiguration::member, nullptr                                                \
  }
#define QVL_INT(member)                                                                            \
  {                                                                                                \
#member, nullptr, &QuorvelConfiguration::member                                                \
  }

namespace {

const QuorvelConfigurationField kFields[] = {
  QVL_REAL(rhoIntercept),
  QVL_REAL(rhoSlope),
  QVL_INT(rhoCalibrationCorrectionIsActive),
  QVL_INT(rhoCalibrationCorrectionType),
  QVL_REAL(rhoQCT1),
  QVL_REAL(rhoQCT2),
  QVL_REAL(a_CalibrationCorrection),
  QVL_REAL(b_CalibrationCorrection),
  QVL_REAL(a_RhoQCTLessThanRhoQCT1),
  QVL_REAL(b_RhoQCTLessThanRhoQCT1),
  QVL_REAL(a_RhoQCTBetweenRhoQCT1AndRhoQCT2),
  QVL_REAL(b_RhoQCTBetweenRhoQCT1AndRhoQCT2),
  QVL_REAL(a_RhoQCTBiggerThanRhoQCT2),
  QVL_REAL(b_RhoQCTBiggerThanRhoQCT2),
  QVL_INT(rhoWetConversionIsActive),
  QVL_REAL(a_rhoWet),
  QVL_INT(densityIntervalsNumber),
  QVL_REAL(rho1),
  QVL_REAL(rho2),
  QVL_REAL(a_OneInterval),
  QVL_REAL(b_OneInterval),
  QVL_REAL(c_OneInterval),
  QVL_REAL(a_RhoLessThanRho1),
  QVL_REAL(b_RhoLessThanRho1),
  QVL_REAL(c_RhoLessThanRho1),
  QVL_REAL(a_RhoBetweenRho1andRho2),
  QVL_REAL(b_RhoBetweenRho1andRho2),
  QVL_REAL(c_RhoBetweenRho1andRho2),
  QVL_REAL(a_RhoBiggerThanRho2),
  QVL_REAL(b_RhoBiggerThanRho2),
  QVL_REAL(c_RhoBiggerThanRho2),
  QVL_REAL(minElasticity),
  QVL_REAL(maxElasticity),
  QVL_INT(m_IntegrationSteps),
  QVL_INT(m_YoungModuleCalculationModality),
  QVL_INT(m_DensityOutput),
  QVL_REAL(m_PoissonRatio),
  QVL_INT(m_ElasticityBoundsOnInteg),
};

} // namespace

// The table is static, so the pointer stays valid for the whole run; count may be null when the
// length is not needed.
const QuorvelConfigurationField* QuorvelConfigurationFields(std::size_t* count)
{
  if (count != nullptr) {
    *count = sizeof(kFields) / sizeof(kFields[0]);
  }
  return kFields;
}

double QuorvelGetField(const QuorvelConfiguration& config, const QuorvelConfigurationField& field)
{
  return field.real != nullptr ? config.*field.real : static_cast<double>(config.*field.integer);
}

void QuorvelSetField(QuorvelConfiguration& config,
                     const QuorvelConfigurationField& field,
                     double value)
{
  if (field.real != nullptr) {
    config.*field.real = value;
    return;
  }
  // Out-of-range or NaN values would be undefined as an int.
  double truncated = std::trunc(value);
  // The test is negated so that NaN, which fails both comparisons, also ends up as -1. With a
  // 32-bit int, 3.9 is stored as 3, -2.7 as -2 and 3e9 as -1.
  if (!(truncated >= std::numeric_limits<int>::min() &&
        truncated <= std::numeric_limits<int>::max())) {
    truncated = -1;
  }
  config.*field.integer = static_cast<int>(truncated);
}
