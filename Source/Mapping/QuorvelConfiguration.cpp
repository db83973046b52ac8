#include "QuorvelConfiguration.h"

#include "ruvoScan.h"

#include <locale>
#include <sstream>

namespace {

// "%.16g" in the C locale.
std::string Number(double value)
{
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(16);
  out << value;
  return out.str();
}

} // namespace

std::string QuorvelIntegrationStepsProblem(double steps)
{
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
  if (r.Stop == end && r.Ok()) {
    value = parsed;
    return true;
  }
  if (problem != nullptr) {
    const std::string quoted = "\"" + std::string(text) + "\"";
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
  std::string problem = QuorvelIntegrationStepsProblem(config.m_IntegrationSteps);
  if (problem.empty() && config.minElasticity > config.maxElasticity) {
    problem = "MinElasticity " + Number(config.minElasticity) + " is above MaxElasticity " +
              Number(config.maxElasticity) + ": every element would get the upper bound";
  }
  if (problem.empty() && !(config.maxElasticity > 0)) {
    problem = "MaxElasticity must be positive, not " + Number(config.maxElasticity) +
              ": every element would get a modulus of " + Number(config.maxElasticity) + " or less";
  }
  if (problem.empty() && !(config.m_PoissonRatio > -1 && config.m_PoissonRatio < 0.5)) {
    problem = "PoissonRatio must be above -1 and below 0.5, not " + Number(config.m_PoissonRatio);
  }
  return problem;
}

std::string QuorvelProblemSentence(const std::string& problem)
{
  for (const char* verb : { "is ", "cannot ", "could ", "declares ", "holds " }) {
    if (problem.rfind(verb, 0) == 0) {
      return "The file " + problem;
    }
  }
  std::string sentence = problem;
  if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z') {
    sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
  }
  return sentence;
}

namespace {
thread_local std::string t_ReadProblem;
} // namespace

void QuorvelNoteReadProblem(const std::string& problem)
{
  if (t_ReadProblem.empty()) {
    t_ReadProblem = QuorvelProblemSentence(problem);
  }
}

int QuorvelReadNotingProblem(const std::function<int()>& read, std::string* reason)
{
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
  std::size_t count = 0;
  const QuorvelConfigurationField* fields = QuorvelConfigurationFields(&count);
  for (std::size_t i = 0; i < count; ++i) {
    if (QuorvelGetField(a, fields[i]) != QuorvelGetField(b, fields[i])) {
      return false;
    }
  }
  return true;
}
