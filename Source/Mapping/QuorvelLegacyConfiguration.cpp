/*
 * Loads a record from an old text file of bare numbers, where position alone decides which member
 * a value sets. The reader takes the whole file into memory, drops the comment lines, leaves the
 * result as a side copy, then maps each token to a member through the order table and the shared
 * field table. It fills a copy of the caller's record and assigns it back after the last check, so
 * a refusal changes nothing. Refusals pass through one helper that notes the problem for the
 * caller and logs it. A second function words what the old form lacks.
 */
#include "QuorvelLegacyConfiguration.h"

#include "QuorvelConfiguration.h"
#include "QuorvelReplaceFile.h"
#include "ruvoLog.h"
#include "ruvoScan.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kSource[] = "Application\\QuorvelLegacyConfiguration";

// File order of the 32 values; the last one is read and dropped (null).
const char* const kOrder[] = {
  "rhoIntercept",
  "rhoSlope",
  "rhoCalibrationCorrectionIsActive",
  "rhoCalibrationCorrectionType",
  "rhoQCT1",
  "rhoQCT2",
  "a_CalibrationCorrection",
  "b_CalibrationCorrection",
  "a_RhoQCTLessThanRhoQCT1",
  "b_RhoQCTLessThanRhoQCT1",
  "a_RhoQCTBetweenRhoQCT1AndRhoQCT2",
  "b_RhoQCTBetweenRhoQCT1AndRhoQCT2",
  "a_RhoQCTBiggerThanRhoQCT2",
  "b_RhoQCTBiggerThanRhoQCT2",
  "densityIntervalsNumber",
  "rho1",
  "rho2",
  "a_OneInterval",
  "b_OneInterval",
  "c_OneInterval",
  "a_RhoLessThanRho1",
  "b_RhoLessThanRho1",
  "c_RhoLessThanRho1",
  "a_RhoBetweenRho1andRho2",
  "b_RhoBetweenRho1andRho2",
  "c_RhoBetweenRho1andRho2",
  "a_RhoBiggerThanRho2",
  "b_RhoBiggerThanRho2",
  "c_RhoBiggerThanRho2",
  "m_YoungModuleCalculationModality",
  "m_IntegrationSteps",
  nullptr,
};
// Counts the null entry too, so it is 32 while 31 members have names; the 32nd token is still
// consumed and must still be a number.
const std::size_t kValueCount = sizeof(kOrder) / sizeof(kOrder[0]);

// Linear search by exact name; null when the table has no such member, in which case the reader
// parses the value and sets nothing.
const QuorvelConfigurationField* FindField(const char* name)
{
  std::size_t count = 0;
  const QuorvelConfigurationField* fields = QuorvelConfigurationFields(&count);
  for (std::size_t i = 0; i < count; ++i) {
    if (std::strcmp(fields[i].name, name) == 0) {
      return &fields[i];
    }
  }
  return nullptr;
}

void Fail(const std::string& path, const std::string& problem, int line)
{
  // The noted text leaves out the path, which only the logged message carries.
  QuorvelNoteReadProblem(problem);
  std::string message = "Configuration file \"" + path + "\": " + problem;
  ruvoLogError(kSource, line, message.c_str());
}

// The whole token as a number in the C locale; integers only when asked.
// On refusal `problem` says why, to follow the value's name.
bool ParseToken(const std::string& token, bool integer, double& value, std::string& problem)
{
  if (integer) {
    long long parsed = 0;
    // Parsing into a wider type first lets the int limits be tested before any narrowing:
    // 3000000000 fits a long long but is above 2147483647, so it is refused.
    if (!ruvoScan::ReadInteger(token, parsed) || parsed < std::numeric_limits<int>::min() ||
        parsed > std::numeric_limits<int>::max()) {
      problem = "is not a whole number: \"" + token + "\"";
      return false;
    }
    value = static_cast<double>(parsed);
    return true;
  }
  return QuorvelReadNumber(token, value, &problem);
}

// The two values a selector or flag of the file may have.
std::string Choice(const std::string& member)
{
  if (member == "rhoCalibrationCorrectionIsActive") {
    return "0 (off) or 1 (on)";
  }
  if (member == "m_YoungModuleCalculationModality") {
    return "0 (HU integration) or 1 (E integration)";
  }
  // Reached for rhoCalibrationCorrectionType and densityIntervalsNumber, the two remaining
  // selectors. A new integer member would get this wording too unless it is given its own case.
  return "0 (single interval) or 1 (three intervals)";
}

} // namespace

namespace {
int ReadLegacyConfiguration(const char* path, QuorvelConfiguration& config, bool showDialogs)
{
  // A null path becomes an empty name, so it ends in the ordinary open failure instead of a crash.
  std::string file = path != nullptr ? path : "";
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Fail(file, std::string("Error opening: ") + std::strerror(errno), 60);
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    Fail(file, "could not be read", 75);
    return 1;
  }
  // A UTF-8 byte-order mark is skipped; UTF-16 text (with its mark, or a
  // zero byte beside the first character) cannot be read as numbers.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text.erase(0, 3);
  } else if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0 ||
             (text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0'))) {
    // Exactly one zero among the first two bytes is the sign looked for: "#" is 23 00 or 00 23 in
    // UTF-16, while plain text has no zero there.
    Fail(file, "is UTF-16 text, which is not read: save it as UTF-8 or ASCII text", 70);
    return 1;
  }
  // The content without its comment lines.
  std::string content;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Only a "#" in the first column starts a comment. After a leading space it stays in the
    // content and is later refused as a value that is not a number.
    if (!line.empty() && line[0] == '#') {
      continue;
    }
    content += line;
    content += '\n';
  }
  // The cleaned copy is left beside the file; the values are read from
  // memory, so a folder that takes no new file only costs the copy.
  const std::string cache = file + ".Load.cache";
  std::string reason;
  // This runs before any value is parsed, so a file refused further down has already left its
  // copy.
  if (!QuorvelReplaceFile(cache, content.data(), content.size(), reason)) {
    const std::string message = "Configuration file cache \"" + cache +
                                "\" could not be written (" + reason +
                                "); the configuration is read all the same";
    ruvoLogWarning(kSource, 82, message.c_str());
  }

  std::istringstream values(content);
  values.imbue(std::locale::classic());
  // Starts from the caller's values, which is how members absent from a short file keep theirs.
  QuorvelConfiguration read = config;
  std::size_t count = 0;
  // The count is tested before the extraction, so a 33rd token stays in the stream for the check
  // after the loop.
  for (std::string token; count < kValueCount && values >> token; ++count) {
    const char* member = kOrder[count];
    const QuorvelConfigurationField* field = member != nullptr ? FindField(member) : nullptr;
    // False for the dropped last value, which may therefore have a fraction.
    bool integer = field != nullptr && field->integer != nullptr;
    double value = 0;
    std::string problem;
    if (!ParseToken(token, integer, value, problem)) {
      std::string what = member != nullptr ? member : "the last value";
      Fail(file, "value " + std::to_string(count + 1) + " (" + what + ") " + problem, 100);
      return 1;
    }
    // Selectors and flags: any other value would take a branch unseen.
    const bool choice = integer && std::strcmp(member, "m_IntegrationSteps") != 0;
    if (choice && value != 0 && value != 1) {
      Fail(file,
           "value " + std::to_string(count + 1) + " (" + member + ") must be " + Choice(member) +
             ", not " + token,
           103);
      return 1;
    }
    if (field != nullptr) {
      QuorvelSetField(read, *field, value);
    }
  }
  std::string extra;
  if (count == kValueCount && values >> extra) {
    const std::string message = "Configuration file \"" + file + "\" holds more than the " +
                                std::to_string(kValueCount) + " values: value " +
                                std::to_string(kValueCount + 1) + " (\"" + extra +
                                "\") and those after it are not read";
    ruvoLogWarning(kSource, 108, message.c_str());
  }
  // Must come before the short-file case, which would otherwise accept an empty file with a
  // warning.
  if (count == 0) {
    Fail(file, "holds no values", 106);
    return 1;
  }
  if (count < kValueCount) {
    // Files of earlier versions end early: what they hold is read, the rest
    // keeps its values.
    std::string message = "Configuration file \"" + file + "\" holds " + std::to_string(count) +
                          " of the " + std::to_string(kValueCount) + " values: ";
    // With `count` values read, kOrder[count] is the first one missing: after 30 it is
    // m_IntegrationSteps, after 31 it is the null entry, from which no string may be built.
    message += kOrder[count] != nullptr
                 ? std::string(kOrder[count]) + " and the members after it keep their values"
                 : std::string("the last one, which is not used, is missing");
    ruvoLogWarning(kSource, 115, message.c_str());
  }
  // Judges the merged record, so a member kept from the caller can also cause the refusal.
  const std::string problem = QuorvelConfigurationProblem(read);
  if (!problem.empty()) {
    Fail(file, problem, 110);
    return 1;
  }
  // HU (0) gives 1, rhoAsh; E (1) gives 0, rhoQCT. A file too short to hold the modality uses the
  // caller's.
  read.m_DensityOutput = read.m_YoungModuleCalculationModality == 0 ? 1 : 0;
  config = read;
  if (showDialogs) {
    ruvoShowWarningMessage("%s",
                           "This configuration file is obsolete.\nPlease check all "
                           "parameters and save configuration in new format.");
  }
  return 0;
}
} // namespace

int QuorvelReadLegacyConfiguration(const char* path,
                                   QuorvelConfiguration& config,
                                   bool showDialogs,
                                   std::string* reason)
{
  return QuorvelReadNotingProblem(
    [&] { return ReadLegacyConfiguration(path, config, showDialogs); }, reason);
}

std::string QuorvelLegacyMembersNotHeld(const char* path, const QuorvelConfiguration& config)
{
  std::ostringstream text;
  text.imbue(std::locale::classic());
  // Sixteen digits print 0.1 as 0.1; seventeen would give 0.10000000000000001.
  text.precision(16);
  const QuorvelConfiguration& c = config;
  text << "Configuration file \"" << (path != nullptr ? path : "")
       << "\" is in the legacy form, which holds no wet conversion, elasticity bounds, Poisson "
          "ratio or place of the bounds; used for them: ROWetConversionIsActive \""
       << (c.rhoWetConversionIsActive != 0 ? "true" : "false") << "\"";
  if (c.rhoWetConversionIsActive != 0) {
    text << " with a " << c.a_rhoWet;
  }
  text << ", MinElasticity " << c.minElasticity << ", MaxElasticity " << c.maxElasticity
       << ", PoissonRatio " << c.m_PoissonRatio << ", ElasticityBoundsOnIntegration \""
       << (c.m_ElasticityBoundsOnInteg != 0 ? "true" : "false") << "\"; RhoUsage \""
       << (c.m_DensityOutput == 1 ? "rhoAsh" : "rhoQCT") << "\" follows from CalculationModality \""
       << (c.m_YoungModuleCalculationModality != 0 ? "E" : "HU") << "\"";
  return text.str();
}
