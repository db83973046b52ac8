/*
 * Serves the sample times held in row 0 of the output's matrix as the node's time stamps, and
 * derives the time bounds and the animated flag from a fresh reading of that row.
 */
#include "ruvoVMEAnalog.h"

#include "ruvoVMEOutputScalarMatrix.h"

void ruvoVMEAnalog::GetLocalTimeStamps(std::vector<double>& timeStamps)
{
  timeStamps.clear();
  ruvoVMEOutputScalarMatrix* output = ruvoVMEOutputScalarMatrix::SafeDownCast(GetOutput());
  if (output == nullptr) {
    return;
  }
  const vnl_matrix<double>& m = output->GetScalarData();
  if (m.rows() == 0) {
    return;
  }
  timeStamps.reserve(m.cols());
  for (unsigned int c = 0; c < m.cols(); ++c) {
    timeStamps.push_back(m(0, c));
  }
}

void ruvoVMEAnalog::GetLocalTimeBounds(double timeBounds[2])
{
  std::vector<double> times;
  GetLocalTimeStamps(times);
  // Taken by column position, without sorting: a row 0 of 0, 0.5, 2 gives (0, 2).
  timeBounds[0] = times.empty() ? 0.0 : times.front();
  timeBounds[1] = times.empty() ? 0.0 : times.back();
}

bool ruvoVMEAnalog::IsAnimated()
{
  std::vector<double> times;
  GetLocalTimeStamps(times);
  return !times.empty();
}

ruvoGUI* ruvoVMEAnalog::CreateGui()
{
  // The node panel and a divider, skipping the scalar-matrix settings.
  return ruvoVMEGenericAbstract::CreateGui();
}
