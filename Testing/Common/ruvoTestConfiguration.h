#ifndef ruvoTestConfiguration_h
#define ruvoTestConfiguration_h

// Configuration records for the tests, built and compared member by member
// through the record's field table.

#include "QuorvelConfigurationRecord.h"

#include <gtest/gtest.h>

#include <cstddef>

// A record with every member away from its default: real members first,
// first + step, first + 2 step, ... in field order, int members 1 (kept as
// selectors and flags), then the given integration steps, the density
// output 2 and a Poisson ratio of 0.45 (the readers take (-1, 0.5) only).
inline QuorvelConfiguration ruvoTestDistinctConfiguration(double first,
                                                          double step,
                                                          int integrationSteps)
{
  QuorvelConfiguration c;
  std::size_t count = 0;
  const QuorvelConfigurationField* fields = QuorvelConfigurationFields(&count);
  for (std::size_t i = 0; i < count; ++i) {
    QuorvelSetField(
      c, fields[i], fields[i].real != nullptr ? first + static_cast<double>(i) * step : 1);
  }
  c.m_IntegrationSteps = integrationSteps;
  c.m_DensityOutput = 2;
  c.m_PoissonRatio = 0.45;
  return c;
}

// True when every member is equal; each differing member is a test failure
// naming it.
inline bool ruvoTestSameConfiguration(const QuorvelConfiguration& a, const QuorvelConfiguration& b)
{
  bool same = true;
  std::size_t count = 0;
  const QuorvelConfigurationField* fields = QuorvelConfigurationFields(&count);
  for (std::size_t i = 0; i < count; ++i) {
    if (QuorvelGetField(a, fields[i]) != QuorvelGetField(b, fields[i])) {
      ADD_FAILURE() << fields[i].name << ": " << QuorvelGetField(a, fields[i])
                    << " != " << QuorvelGetField(b, fields[i]);
      same = false;
    }
  }
  return same;
}

#endif
