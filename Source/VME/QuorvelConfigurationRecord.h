#ifndef QuorvelConfigurationRecord_h
#define QuorvelConfigurationRecord_h

#include <cstddef>

// Every parameter of the density mapping: calibration HU -> RhoQCT, its
// optional correction into RhoAsh, the optional wet conversion, the
// density-elasticity law, the bounds, the integration settings and the
// density written out. A plain value: holders copy it by assignment. The
// member names are also the configuration tag keys (after "qvlConf_").
// The record sits with the data objects because a mapped mesh carries and
// shows one; the mapping library adds its checks and files on top.
struct QuorvelConfiguration
{
  double rhoIntercept = 0;
  double rhoSlope = 1;
  int rhoCalibrationCorrectionIsActive = 0;
  int rhoCalibrationCorrectionType = 0;
  double rhoQCT1 = 0;
  double rhoQCT2 = 0;
  double a_CalibrationCorrection = 0;
  double b_CalibrationCorrection = 1;
  double a_RhoQCTLessThanRhoQCT1 = 0;
  double b_RhoQCTLessThanRhoQCT1 = 1;
  double a_RhoQCTBetweenRhoQCT1AndRhoQCT2 = 0;
  double b_RhoQCTBetweenRhoQCT1AndRhoQCT2 = 1;
  double a_RhoQCTBiggerThanRhoQCT2 = 0;
  double b_RhoQCTBiggerThanRhoQCT2 = 1;
  int rhoWetConversionIsActive = 0;
  double a_rhoWet = 1;
  int densityIntervalsNumber = 0;
  double rho1 = 0;
  double rho2 = 0;
  double a_OneInterval = 0;
  double b_OneInterval = 1;
  double c_OneInterval = 1;
  double a_RhoLessThanRho1 = 0;
  double b_RhoLessThanRho1 = 1;
  double c_RhoLessThanRho1 = 1;
  double a_RhoBetweenRho1andRho2 = 0;
  double b_RhoBetweenRho1andRho2 = 1;
  double c_RhoBetweenRho1andRho2 = 1;
  double a_RhoBiggerThanRho2 = 0;
  double b_RhoBiggerThanRho2 = 1;
  double c_RhoBiggerThanRho2 = 1;
  double minElasticity = 0.000001;
  double maxElasticity = 1000000;
  int m_IntegrationSteps = 4;
  int m_YoungModuleCalculationModality = 0;
  int m_DensityOutput = 0;
  double m_PoissonRatio = 0.3;
  int m_ElasticityBoundsOnInteg = 0;
};

// One member of the record by name: exactly one of the two pointers is set.
struct QuorvelConfigurationField
{
  const char* name;
  double QuorvelConfiguration::*real;
  int QuorvelConfiguration::*integer;
};

// The 38 members in record order.
const QuorvelConfigurationField* QuorvelConfigurationFields(std::size_t* count);

// Value of a member as a double (ints converted).
double QuorvelGetField(const QuorvelConfiguration& config, const QuorvelConfigurationField& field);
// Sets a member; ints take the value truncated toward zero (-1 when it does
// not fit an int).
void QuorvelSetField(QuorvelConfiguration& config,
                     const QuorvelConfigurationField& field,
                     double value);

#endif
