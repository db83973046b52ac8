/*
 * Reads a configuration record from an XML file and writes one back. Reading parses the file with
 * validation and external entities off, checks the root element and its version, lets Reader fill
 * a working copy section by section, and then checks the finished record as a whole; the caller's
 * record takes the file's values only when all of this succeeds. Writing builds a DOM document
 * from the record, serializes it to memory and only then replaces the file. Both directions return
 * 0 on success and 1 on failure, and both need the XML platform initialised first.
 */
#include "QuorvelConfigurationXML.h"

#include "QuorvelConfiguration.h"
#include "QuorvelConfigurationXMLSurvey.h"
#include "QuorvelReplaceFile.h"
#include "qxuDOMTreeErrorReporter.h"
#include "ruvoLog.h"
#include "ruvoScan.h"
#include "ruvoString.h"
#include "ruvoVMEMesh.h"
#include "ruvoXMLStorage.h"
#include "ruvoXMLString.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

XERCES_CPP_NAMESPACE_USE

namespace {
using QuorvelConfigurationXMLSurvey::ConfigurationParser;
using QuorvelConfigurationXMLSurvey::DoctypeRefused;
using QuorvelConfigurationXMLSurvey::ElementSurvey;
using QuorvelConfigurationXMLSurvey::LogFailure;
using QuorvelConfigurationXMLSurvey::SameNoCase;
using QuorvelConfigurationXMLSurvey::ToUTF8;

// "%.16g" in the C locale whatever the process locale.
std::string FormatNumber(double value)
{
  std::ostringstream out;
  // QuorvelReadNumber reads in the C locale, so a decimal comma written here would make the file
  // unreadable.
  out.imbue(std::locale::classic());
  out.precision(16);
  out << value;
  return out.str();
}

bool IsNamed(DOMNode* node, const char* name)
{
  // A null node is accepted, so the caller can pass the root of an empty document without checking
  // it first.
  if (node == nullptr || node->getNodeType() != DOMNode::ELEMENT_NODE) {
    return false;
  }
  return ToUTF8(static_cast<DOMElement*>(node)->getTagName()) == name;
}

// "\"a\", \"b\" and \"c\"".
std::string Words(const std::vector<const char*>& words)
{
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The separator goes before each word but the first, and it is " and " before the last: two
    // words give "a" and "b" without a comma.
    text += i == 0 ? "" : (i + 1 == words.size() ? " and " : ", ");
    text += std::string("\"") + words[i] + "\"";
  }
  return text;
}

// In these four lists the position of a word is the code stored in the record, so the order must
// not change: "SINGLE" is 0 and "THREE" is 1, as QuorvelLawJumps and the writer expect.
const std::vector<const char*> kIntervals = { "SINGLE", "THREE" };
const std::vector<const char*> kFlag = { "false", "true" };
const std::vector<const char*> kModality = { "HU", "E" };
// Also indexed directly by m_DensityOutput in ReadAdvanced; the writer's own mapping of 0, 1 and 2
// must agree with it.
const std::vector<const char*> kUsage = { "rhoQCT", "rhoAsh", "rhoWet" };

// Reads the record from the root element: first every element's name and
// place is checked (ElementSurvey), then the last element of each name is
// read (an element given twice: the later one wins). An attribute that the
// selected computation uses must be there; others read as the reader's value
// for an absent text, with a warning. Each problem is logged; the first is
// noted.
class Reader : public ElementSurvey
{
public:
  Reader(const std::string& path, const ConfigurationParser& parser, const std::string& version)
    : ElementSurvey(path, parser)
    , m_Version(version)
  {
  }

  // False when a value was refused.
  bool Read(QuorvelConfiguration& c)
  {
    // The calibration comes first because it sets the flag that tells ReadCorrection whether the
    // correction is active. A refusal does not stop the sections after it, so one run can log
    // several problems of a file.
    ReadCalibration(c);
    ReadCorrection(c);
    ReadWet(c);
    ReadElasticity(c);
    ReadYoungModule(c);
    ReadAdvanced(c);
    return !Failed();
  }

  // Why the StepsNumber read cannot be used; empty when it can.
  const std::string& StepsProblem() const { return m_StepsProblem; }

private:
  // The last element `name`, refused when missing and `need` (what needs
  // it) is not empty.
  DOMElement* Part(const char* name, const char* section, const std::string& need)
  {
    DOMElement* element = Last(name);
    // Without a need a missing element passes silently: the caller gets null, skips the part, and
    // the record keeps the coefficients it came with.
    if (element == nullptr && !need.empty()) {
      Refuse(std::string("holds no element ") + name + " inside " + section + ", which " + need);
    }
    return element;
  }

  const DOMAttr* Attribute(DOMElement* element, const char* name) const
  {
    ruvoXMLString key(name);
    // getAttributeNode gives null for an absent attribute, where getAttribute would give an empty
    // string. That keeps an absent attribute apart from an empty one, which is refused as not
    // being a number or an accepted word.
    return element->getAttributeNode(key.GetXMLStr());
  }

  // An absent attribute: refused when `need` (what needs it) is not empty,
  // else a warning ending in `used`. An attribute whose name differs only in
  // letter case is named.
  void Missing(DOMElement* element,
               const char* name,
               const std::string& need,
               const std::string& used,
               const std::string& note = std::string())
  {
    std::string text = Where(element) + " has no attribute \"" + name + "\"";
    DOMNamedNodeMap* attributes = element->getAttributes();
    const XMLSize_t count = attributes != nullptr ? attributes->getLength() : 0;
    for (XMLSize_t i = 0; i < count; ++i) {
      const std::string other = ToUTF8(attributes->item(i)->getNodeName());
      // Attribute names are case-sensitive in XML, so "rosilope" does not count as "ROSlope"; a
      // name that differs in case alone is pointed out, and the first one found is enough.
      if (other != name && SameNoCase(other, name)) {
        text += " (it has \"" + other + "\", in another letter case)";
        break;
      }
    }
    text += note;
    if (!need.empty()) {
      Refuse(text + ", which " + need);
    } else {
      Warn(": " + text + "; " + used);
    }
  }

  // The attribute as a number into `value`; `absent` when it is absent and
  // not needed. False when refused.
  bool Number(DOMElement* element,
              const char* name,
              const std::string& need,
              double absent,
              double& value)
  {
    const DOMAttr* attribute = Attribute(element, name);
    if (attribute == nullptr) {
      Missing(element, name, need, FormatNumber(absent) + " is used");
      value = absent;
      // An absent attribute that nothing needs counts as read, with `absent` as its value.
      return need.empty();
    }
    const std::string text = ToUTF8(attribute->getValue());
    std::string problem;
    // Surrounding blanks allowed.
    if (!QuorvelReadNumber(ruvoScan::TrimSpaces(text), value, &problem)) {
      // A text that is present but not a number is refused even when the selected computation does
      // not use it; `need` matters only for absent attributes.
      Refuse(std::string("attribute \"") + name + "\" of " + Where(element) + " " + problem);
      value = absent;
      return false;
    }
    return true;
  }

  // The number, or `absent` (see Number).
  double Number(DOMElement* element, const char* name, const std::string& need, double absent = 0)
  {
    double value = absent;
    // The result can be dropped because Refuse has recorded the failure, and Read asks Failed() at
    // its end.
    Number(element, name, need, absent, value);
    return value;
  }

  // The index of the attribute's text among `words`; `absent` when it is
  // absent and not needed (`used` then ends the warning); -1 when refused.
  int Word(DOMElement* element,
           const char* name,
           const std::vector<const char*>& words,
           const std::string& need,
           int absent,
           const std::string& used)
  {
    const DOMAttr* attribute = Attribute(element, name);
    if (attribute == nullptr) {
      Missing(element, name, need, used);
      return need.empty() ? absent : -1;
    }
    const std::string text = ToUTF8(attribute->getValue());
    for (std::size_t i = 0; i < words.size(); ++i) {
      // The match is exact, without trimming or folding of case, so "three" is refused where
      // "THREE" is accepted.
      if (text == words[i]) {
        return static_cast<int>(i);
      }
    }
    Refuse(std::string("attribute \"") + name + "\" of " + Where(element) + " is \"" + text +
           "\": the accepted words are " + Words(words));
    // As with numbers, a wrong word is refused whether or not anything needs it. Callers must turn
    // the -1 into a usable code before storing it.
    return -1;
  }

  // "true" or "false", 0 when absent (with a warning).
  int Flag(DOMElement* element, const char* name)
  {
    // The -1 of a refused word becomes 0, so the record holds 0 or 1 even though the file is
    // already refused.
    return std::max(Word(element, name, kFlag, std::string(), 0, "\"false\" is used"), 0);
  }

  void ReadCalibration(QuorvelConfiguration& c)
  {
    DOMElement* calibration = Last("CT_DENSITOMETRIC_CALIBRATION");
    if (calibration == nullptr) {
      // Unlike most other sections this one has no fallback: without an intercept and a slope no
      // CT value can be turned into a density.
      Refuse("holds no element CT_DENSITOMETRIC_CALIBRATION, which gives the densitometric "
             "calibration");
      return;
    }
    const std::string need = "the calibration needs";
    c.rhoIntercept = Number(calibration, "ROIntercept", need);
    c.rhoSlope = Number(calibration, "ROSlope", need);
    c.rhoCalibrationCorrectionIsActive = Flag(calibration, "ROCalibrationCorrectionIsActive");
  }

  void ReadCorrection(QuorvelConfiguration& c)
  {
    // Decides what the rest of the section may lack: missing parts are refused only for the active
    // correction, and then only for the form that IntervalsType selects.
    const bool active = c.rhoCalibrationCorrectionIsActive != 0;
    DOMElement* section = Last("CORRECTION_OF_CALIBRATION");
    if (section == nullptr) {
      if (active) {
        Refuse("holds no element CORRECTION_OF_CALIBRATION, which the active correction "
               "(ROCalibrationCorrectionIsActive \"true\") needs");
      } else {
        Warn(" has no element CORRECTION_OF_CALIBRATION: the correction is off and keeps its "
             "coefficients");
      }
      return;
    }
    // An inactive correction passes an empty need, so a missing IntervalsType only warns and
    // counts as 1, "THREE".
    const int type = Word(section,
                          "IntervalsType",
                          kIntervals,
                          active ? "selects the active correction" : "",
                          1,
                          "\"THREE\" is used");
    // Only the stored copy is clamped. The conditions below use `type` itself, so after a refused
    // word (-1) neither form is needed and no further refusals about missing parts follow from it.
    c.rhoCalibrationCorrectionType = std::max(type, 0);
    const std::string single =
      active && type == 0 ? "the selected correction (IntervalsType \"SINGLE\") needs" : "";
    const std::string three =
      active && type == 1 ? "the selected correction (IntervalsType \"THREE\") needs" : "";
    const char* name = "CORRECTION_OF_CALIBRATION";
    // The form that is not selected is read as well when it is in the file. There an absent
    // coefficient warns and becomes 0, but a text that is not a number still refuses the file.
    if (DOMElement* e = Part("CALIBRATION_SINGLE_INTERVAL", name, single)) {
      c.a_CalibrationCorrection = Number(e, "a", single);
      c.b_CalibrationCorrection = Number(e, "b", single);
    }
    if (DOMElement* e = Part("CALIBRATION_LIMITS", name, three)) {
      c.rhoQCT1 = Number(e, "RhoQCT1", three);
      c.rhoQCT2 = Number(e, "RhoQCT2", three);
    }
    if (DOMElement* e = Part("CALIBRATION_INTERVAL_1", name, three)) {
      c.a_RhoQCTLessThanRhoQCT1 = Number(e, "a", three);
      c.b_RhoQCTLessThanRhoQCT1 = Number(e, "b", three);
    }
    if (DOMElement* e = Part("CALIBRATION_INTERVAL_2", name, three)) {
      c.a_RhoQCTBetweenRhoQCT1AndRhoQCT2 = Number(e, "a", three);
      c.b_RhoQCTBetweenRhoQCT1AndRhoQCT2 = Number(e, "b", three);
    }
    if (DOMElement* e = Part("CALIBRATION_INTERVAL_3", name, three)) {
      c.a_RhoQCTBiggerThanRhoQCT2 = Number(e, "a", three);
      c.b_RhoQCTBiggerThanRhoQCT2 = Number(e, "b", three);
    }
  }

  void ReadWet(QuorvelConfiguration& c)
  {
    DOMElement* wet = Last("RO_WET_CONVERSION");
    if (wet == nullptr) {
      // The factor and the flag keep the values that ReadConfigurationXML sets before parsing, off
      // and 1.
      Warn(" has no element RO_WET_CONVERSION: the wet conversion is off");
      return;
    }
    c.rhoWetConversionIsActive = Flag(wet, "ROWetConversionIsActive");
    // The factor matters only while the conversion is on: off, an absent
    // one is no cause for a warning.
    if (c.rhoWetConversionIsActive != 0) {
      c.a_rhoWet = Number(wet, "a", "the active wet conversion needs");
    } else {
      // While the conversion is off, a factor that is given must still be a number; an absent one
      // becomes 0 without a warning.
      c.a_rhoWet = Attribute(wet, "a") != nullptr ? Number(wet, "a", "") : 0;
    }
  }

  // One density limit of the three intervals: "Rho<n>" with Version="2",
  // "RhoAsh<n>" without; the other name is read too when it is the only one
  // (with a warning), and refused when both are there and differ.
  double Limit(DOMElement* e, int n, const std::string& need)
  {
    // Only the exact text "2" selects the Rho names; an absent Version leaves m_Version empty and
    // selects the RhoAsh names.
    const bool current = m_Version == "2";
    const std::string rho = "Rho" + std::to_string(n);
    const std::string ash = "RhoAsh" + std::to_string(n);
    const std::string& name = current ? rho : ash;
    const std::string& other = current ? ash : rho;
    const bool hasName = Attribute(e, name.c_str()) != nullptr;
    const bool hasOther = Attribute(e, other.c_str()) != nullptr;
    const std::string rule =
      "a file with Version=\"2\" names the limit \"" + rho + "\", one without it \"" + ash + "\"";
    // The exception works one way. A file without Version="2" may give Rho<n> alone and it is read
    // with a warning, but a lone RhoAsh<n> in a Version="2" file is not read and ends in Missing
    // below.
    if (!hasName && hasOther && !current) {
      Warn(": " + Where(e) + ": \"" + other + "\" is read, though " + rule);
      return Number(e, other.c_str(), need);
    }
    if (!hasName) {
      const std::string note =
        hasOther ? " (it has \"" + other + "\": " + rule + ")" : " (nor \"" + other + "\")";
      // Refused when the three-interval law is selected, otherwise a warning and 0. The note tells
      // whether the other name is there.
      Missing(e, name.c_str(), need, "0 is used", note);
      return 0;
    }
    double value = 0;
    const bool read = Number(e, name.c_str(), need, 0, value);
    if (hasOther) {
      // A text that is not a number is refused as such, not compared.
      double second = 0;
      // The numbers are compared, not the texts, so "0.6" and "0.60" agree. The comparison is
      // skipped when either one could not be read, as that refusal is already logged.
      if (Number(e, other.c_str(), "", 0, second) && read && second != value) {
        Refuse(Where(e) + " gives \"" + name + "\" " + FormatNumber(value) + " and \"" + other +
               "\" " + FormatNumber(second) + ": " + rule + "; give one of them");
      }
    }
    return value;
  }

  void ReadElasticity(QuorvelConfiguration& c)
  {
    DOMElement* section = Last("DENSITY_ELASTICITY_RELATIONSHIP");
    if (section == nullptr) {
      Refuse("holds no element DENSITY_ELASTICITY_RELATIONSHIP, which gives the "
             "density-elasticity law");
      return;
    }
    // The need is never empty here, so an absent IntervalsType is refused: the file has to say
    // which law it means. The fallback of 1 and the empty warning text therefore go unused.
    const int law =
      Word(section, "IntervalsType", kIntervals, "selects the density-elasticity law", 1, "");
    // As in ReadCorrection, the record gets the clamped selector while `law` keeps -1, so that a
    // refused word does not make either form needed.
    c.densityIntervalsNumber = std::max(law, 0);
    c.minElasticity = Number(section, "MinElasticity", "");
    // Absent bounds fall back to 0 and 1000000, each with a warning; whether the two fit together
    // is checked later by QuorvelConfigurationProblem.
    c.maxElasticity = Number(section, "MaxElasticity", "", 1000000);
    const std::string single =
      law == 0 ? "the selected law (IntervalsType \"SINGLE\") needs" : std::string();
    const std::string three =
      law == 1 ? "the selected law (IntervalsType \"THREE\") needs" : std::string();
    const char* name = "DENSITY_ELASTICITY_RELATIONSHIP";
    // All the parts present are read, whichever law is selected, so a later switch of the law
    // finds their coefficients in the record.
    if (DOMElement* e = Part("DENSITY_SINGLE_INTERVAL", name, single)) {
      c.a_OneInterval = Number(e, "a", single);
      c.b_OneInterval = Number(e, "b", single);
      c.c_OneInterval = Number(e, "c", single);
    }
    if (DOMElement* e = Part("DENSITY_LIMITS", name, three)) {
      // Each limit has two possible attribute names, which Limit sorts out by the file's version.
      c.rho1 = Limit(e, 1, three);
      c.rho2 = Limit(e, 2, three);
    }
    if (DOMElement* e = Part("DENSITY_INTERVAL_1", name, three)) {
      c.a_RhoLessThanRho1 = Number(e, "a", three);
      c.b_RhoLessThanRho1 = Number(e, "b", three);
      c.c_RhoLessThanRho1 = Number(e, "c", three);
    }
    if (DOMElement* e = Part("DENSITY_INTERVAL_2", name, three)) {
      c.a_RhoBetweenRho1andRho2 = Number(e, "a", three);
      c.b_RhoBetweenRho1andRho2 = Number(e, "b", three);
      c.c_RhoBetweenRho1andRho2 = Number(e, "c", three);
    }
    if (DOMElement* e = Part("DENSITY_INTERVAL_3", name, three)) {
      c.a_RhoBiggerThanRho2 = Number(e, "a", three);
      c.b_RhoBiggerThanRho2 = Number(e, "b", three);
      c.c_RhoBiggerThanRho2 = Number(e, "c", three);
    }
  }

  void ReadYoungModule(QuorvelConfiguration& c)
  {
    DOMElement* young = Last("YOUNGMODULE");
    if (young == nullptr) {
      // The warning prints the values the record came with, since those are what the mapping will
      // use.
      Warn(std::string(" has no element YOUNGMODULE: CalculationModality \"") +
           (c.m_YoungModuleCalculationModality != 0 ? "E" : "HU") + "\" and StepsNumber " +
           std::to_string(c.m_IntegrationSteps) + " are used");
      return;
    }
    // An absent or refused word gives 0, "HU".
    c.m_YoungModuleCalculationModality =
      std::max(Word(young, "CalculationModality", kModality, "", 0, "\"HU\" is used"), 0);
    double steps = 0;
    if (Number(young, "StepsNumber", "the integration needs", 0, steps)) {
      // Checked on the value read, which may be far beyond an int.
      m_StepsProblem = QuorvelIntegrationStepsProblem(steps);
      // Converting a double outside the range of int is undefined, so the cast waits for the
      // check. 10.7 becomes 10. For 1e12 the record gets 0 and m_StepsProblem keeps the message
      // with the number as read.
      c.m_IntegrationSteps = m_StepsProblem.empty() ? static_cast<int>(steps) : 0;
    }
  }

  void ReadAdvanced(QuorvelConfiguration& c)
  {
    // The code comes from the caller's record, so it is checked before it indexes kUsage; any
    // other code is shown as a number.
    const std::string usage = c.m_DensityOutput >= 0 && c.m_DensityOutput <= 2
                                ? std::string("\"") + kUsage[c.m_DensityOutput] + "\""
                                : std::to_string(c.m_DensityOutput);
    DOMElement* advanced = Last("ADVANCED");
    if (advanced == nullptr) {
      Warn(" has no element ADVANCED: RhoUsage " + usage + ", PoissonRatio " +
           FormatNumber(c.m_PoissonRatio) + " and ElasticityBoundsOnIntegration \"" +
           (c.m_ElasticityBoundsOnInteg != 0 ? "true" : "false") + "\" are used");
      return;
    }
    const int output =
      Word(advanced, "RhoUsage", kUsage, "", -1, "the density output stays " + usage);
    // Here -1 stands for an absent word as well as a refused one, and both leave the density
    // output of the record unchanged.
    if (output >= 0) {
      c.m_DensityOutput = output;
    }
    // Once ADVANCED is there the ratio is required, whereas a file without the element keeps the
    // record's ratio.
    c.m_PoissonRatio = Number(advanced, "PoissonRatio", "the material cards need");
    c.m_ElasticityBoundsOnInteg = Flag(advanced, "ElasticityBoundsOnIntegration");
  }

  // The root's Version text, empty when absent; Limit chooses the attribute names by it.
  std::string m_Version;
  // Set by ReadYoungModule and empty until then. It is kept apart from the refusals, so Read can
  // succeed while it holds a message; ReadSections asks for it afterwards.
  std::string m_StepsProblem;
};

// Reads the sections of the root into `c`; false when the file is refused.
bool ReadSections(DOMElement* root,
                  const ConfigurationParser& parser,
                  const std::string& path,
                  const std::string& version,
                  QuorvelConfiguration& c)
{
  Reader reader(path, parser, version);
  // The names and places of the elements are checked first, and no value is read when that fails.
  if (!reader.Survey(root) || !reader.Read(c)) {
    return false;
  }
  // Must come before QuorvelConfigurationProblem: the record holds 0 steps in this case, and the
  // message would name 0 instead of the number in the file.
  if (!reader.StepsProblem().empty()) {
    LogFailure(path, reader.StepsProblem(), 260);
    return false;
  }
  // QuorvelConfigurationProblem does not look at this factor, so it is checked here, and only
  // while the conversion is on.
  if (c.rhoWetConversionIsActive != 0 && !(c.a_rhoWet > 0)) {
    LogFailure(path, "the wet conversion is on and its factor \"a\" is not positive", 265);
    return false;
  }
  // Checks the record as a whole, including members the file did not give and that still hold the
  // caller's values.
  const std::string problem = QuorvelConfigurationProblem(c);
  if (!problem.empty()) {
    LogFailure(path, problem, 270);
    return false;
  }
  return true;
}

void Append(DOMDocument* document,
            DOMElement* parent,
            const char* name,
            std::initializer_list<std::pair<const char*, std::string>> attributes,
            DOMElement** made = nullptr)
{
  ruvoXMLString tag(name);
  DOMElement* element = document->createElement(tag.GetXMLStr());
  for (const auto& attribute : attributes) {
    ruvoXMLString key(attribute.first);
    ruvoXMLString value(attribute.second.c_str());
    element->setAttribute(key.GetXMLStr(), value.GetXMLStr());
  }
  // With `made` the new element is handed back unattached and `parent` is not used. The caller
  // fills it and must append it itself, or it will not appear in the file.
  if (made != nullptr) {
    *made = element;
  } else {
    parent->appendChild(element);
  }
}

const char* TrueFalse(int flag)
{
  return flag != 0 ? "true" : "false";
}

const char* SingleThree(int selector)
{
  // Any selector but 0 is written as "THREE", the same reading QuorvelLawJumps gives it.
  return selector != 0 ? "THREE" : "SINGLE";
}

} // namespace

namespace {
int ReadConfigurationXML(const char* path, QuorvelConfiguration& config)
{
  // A null path becomes an empty name, which then fails at the open below like a file that does
  // not exist.
  std::string file = path != nullptr ? path : "";
  if (ruvoXMLStorage::InitializeXMLPlatform() != 0) {
    return 1;
  }
  // The defaults for a file without RO_WET_CONVERSION, since ReadWet leaves both members alone
  // then. They are set in the caller's record itself, before the file is opened, so they also hold
  // after a failed read.
  config.rhoWetConversionIsActive = 0;
  config.a_rhoWet = 1;

  // Opened once beforehand only to get the system's reason from errno, such as a missing file or a
  // missing permission.
  FILE* probe = std::fopen(file.c_str(), "rb");
  if (probe == nullptr) {
    LogFailure(file, std::string("cannot be opened: ") + std::strerror(errno), 300);
    return 1;
  }
  std::fclose(probe);

  try {
    ConfigurationParser parser;
    SecurityManager security;
    // Nested entity definitions can grow a short text enormously, so the number of expansions is
    // capped.
    security.setEntityExpansionLimit(100);
    qxuDOMTreeErrorReporter reporter;
    reporter.SetSilent(true);
    // With validation, schemas and namespaces off the parser judges well-formedness only. Which
    // elements and values are acceptable is decided by Reader, and names are compared just as
    // written.
    parser.setValidationScheme(XercesDOMParser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setLoadSchema(false);
    parser.setCreateEntityReferenceNodes(false);
    // This and the disabled default resolver below keep the parser from fetching anything the file
    // refers to, on disk or over the network.
    parser.setLoadExternalDTD(false);
    parser.setSkipDTDValidation(true);
    parser.setDisableDefaultEntityResolution(true);
    parser.setSecurityManager(&security);
    parser.setErrorHandler(&reporter);

    try {
      parser.parse(file.c_str());
    } catch (const DoctypeRefused&) {
      // Caught next to the parse because the outer handlers would reduce it to "could not be
      // read".
      LogFailure(file, "declares a document type, which configuration files never do", 320);
      return 1;
    }
    // A parse error can be reported to the handler without an exception, so the count and the
    // reporter are asked before the document is used.
    if (parser.getErrorCount() != 0 || reporter.GetSawErrors()) {
      const std::string& first = reporter.GetFirstError();
      LogFailure(file,
                 "is not well-formed XML (Errors while parsing XML file)" +
                   (first.empty() ? std::string() : ": " + first),
                 325);
      return 1;
    }
    DOMDocument* document = parser.getDocument();
    DOMElement* root = document != nullptr ? document->getDocumentElement() : nullptr;
    if (!IsNamed(root, "CONFIGURATION")) {
      LogFailure(file, "Wrong check root node (the root element is not CONFIGURATION)", 332);
      return 1;
    }
    ruvoXMLString versionKey("Version");
    std::string version = ToUTF8(root->getAttribute(versionKey.GetXMLStr()));
    // Compares texts, not numbers. An absent version is an empty text, which sorts before "2" and
    // passes like "1" does; "2.1" and "3" sort after it and are refused.
    if (std::strcmp(version.c_str(), "2") > 0) {
      LogFailure(file, "Wrong Configuration file Version:\n version:" + version, 338);
      return 1;
    }
    // A copy of the caller's record, so that members the file leaves out keep their values and a
    // refused file leaves none of its own behind.
    QuorvelConfiguration read = config;
    if (!ReadSections(root, parser, file, version, read)) {
      return 1;
    }
    config = read;
  } catch (const XMLException& exception) {
    LogFailure(file, "XML error: " + ToUTF8(exception.getMessage()), 348);
    return 1;
  } catch (const DOMException& exception) {
    LogFailure(file, "DOM error: " + ToUTF8(exception.getMessage()), 351);
    return 1;
  } catch (...) {
    // Takes whatever is neither of the two types above, such as OutOfMemoryException, which Xerces
    // derives from neither, so nothing thrown by the parsing leaves this function.
    LogFailure(file, "could not be read", 354);
    return 1;
  }
  ruvoLogMessage("%s", "Configuration file Loaded");
  return 0;
}
} // namespace

int QuorvelReadConfigurationXML(const char* path, QuorvelConfiguration& config, std::string* reason)
{
  // The wrapper turns the first problem noted during this read into `reason`, or empties it on
  // success.
  return QuorvelReadNotingProblem([&] { return ReadConfigurationXML(path, config); }, reason);
}

int QuorvelWriteConfigurationXML(const QuorvelConfiguration& config, const char* path)
{
  std::string file = path != nullptr ? path : "";
  if (ruvoXMLStorage::InitializeXMLPlatform() != 0) {
    return 1;
  }
  const QuorvelConfiguration& c = config;
  // Becomes true only when the file has been replaced, so a failed serialization or an exception
  // ends in the failure message below.
  bool ok = false;
  std::string reason;
  try {
    // Asks for an implementation with the load and save feature, which the cast to
    // DOMImplementationLS further down relies on.
    ruvoXMLString ls("LS");
    DOMImplementation* implementation =
      DOMImplementationRegistry::getDOMImplementation(ls.GetXMLStr());
    if (implementation == nullptr) {
      return 1;
    }
    ruvoXMLString rootName("CONFIGURATION");
    // Xerces objects made by a factory are given back with release(), not delete, hence the custom
    // deleters here and below. The document also owns the elements created from it.
    std::unique_ptr<DOMDocument, void (*)(DOMDocument*)> document(
      implementation->createDocument(nullptr, rootName.GetXMLStr(), nullptr),
      [](DOMDocument* d) { d->release(); });
    ruvoXMLString xmlVersion("1.0");
    document->setXmlStandalone(true);
    document->setXmlVersion(xmlVersion.GetXMLStr());
    DOMElement* root = document->getDocumentElement();
    ruvoXMLString versionKey("Version");
    // Goes together with the "Rho1" and "Rho2" names written for DENSITY_LIMITS: without this
    // version Limit would expect "RhoAsh1" and "RhoAsh2".
    ruvoXMLString versionValue("2");
    root->setAttribute(versionKey.GetXMLStr(), versionValue.GetXMLStr());

    DOMDocument* d = document.get();
    auto n = FormatNumber;
    // An interval's coefficients: a and b, or a, b and c.
    auto appendAB = [&](DOMElement* parent, const char* name, double a, double b) {
      Append(d, parent, name, { { "a", n(a) }, { "b", n(b) } });
    };
    auto appendABC = [&](DOMElement* parent, const char* name, double a, double b, double cc) {
      Append(d, parent, name, { { "a", n(a) }, { "b", n(b) }, { "c", n(cc) } });
    };
    Append(
      d,
      root,
      "CT_DENSITOMETRIC_CALIBRATION",
      { { "ROIntercept", n(c.rhoIntercept) },
        { "ROSlope", n(c.rhoSlope) },
        { "ROCalibrationCorrectionIsActive", TrueFalse(c.rhoCalibrationCorrectionIsActive) } });
    // Kept unattached while its children are added, then appended after the calibration. The
    // elasticity section is built in the same way.
    DOMElement* correction = nullptr;
    Append(d,
           root,
           "CORRECTION_OF_CALIBRATION",
           { { "IntervalsType", SingleThree(c.rhoCalibrationCorrectionType) } },
           &correction);
    // Both forms of the correction are written whatever the selector says, so the unused
    // coefficients survive a round trip through the file.
    appendAB(correction,
             "CALIBRATION_SINGLE_INTERVAL",
             c.a_CalibrationCorrection,
             c.b_CalibrationCorrection);
    Append(d,
           correction,
           "CALIBRATION_LIMITS",
           { { "RhoQCT1", n(c.rhoQCT1) }, { "RhoQCT2", n(c.rhoQCT2) } });
    appendAB(
      correction, "CALIBRATION_INTERVAL_1", c.a_RhoQCTLessThanRhoQCT1, c.b_RhoQCTLessThanRhoQCT1);
    appendAB(correction,
             "CALIBRATION_INTERVAL_2",
             c.a_RhoQCTBetweenRhoQCT1AndRhoQCT2,
             c.b_RhoQCTBetweenRhoQCT1AndRhoQCT2);
    appendAB(correction,
             "CALIBRATION_INTERVAL_3",
             c.a_RhoQCTBiggerThanRhoQCT2,
             c.b_RhoQCTBiggerThanRhoQCT2);
    root->appendChild(correction);
    Append(d,
           root,
           "RO_WET_CONVERSION",
           { { "a", n(c.a_rhoWet) },
             { "ROWetConversionIsActive", TrueFalse(c.rhoWetConversionIsActive) } });
    DOMElement* elasticity = nullptr;
    // Unlike the reader, which falls back on defaults, the writer gives both bounds explicitly.
    Append(d,
           root,
           "DENSITY_ELASTICITY_RELATIONSHIP",
           { { "IntervalsType", SingleThree(c.densityIntervalsNumber) },
             { "MinElasticity", n(c.minElasticity) },
             { "MaxElasticity", n(c.maxElasticity) } },
           &elasticity);
    appendABC(
      elasticity, "DENSITY_SINGLE_INTERVAL", c.a_OneInterval, c.b_OneInterval, c.c_OneInterval);
    Append(d, elasticity, "DENSITY_LIMITS", { { "Rho1", n(c.rho1) }, { "Rho2", n(c.rho2) } });
    appendABC(elasticity,
              "DENSITY_INTERVAL_1",
              c.a_RhoLessThanRho1,
              c.b_RhoLessThanRho1,
              c.c_RhoLessThanRho1);
    appendABC(elasticity,
              "DENSITY_INTERVAL_2",
              c.a_RhoBetweenRho1andRho2,
              c.b_RhoBetweenRho1andRho2,
              c.c_RhoBetweenRho1andRho2);
    appendABC(elasticity,
              "DENSITY_INTERVAL_3",
              c.a_RhoBiggerThanRho2,
              c.b_RhoBiggerThanRho2,
              c.c_RhoBiggerThanRho2);
    root->appendChild(elasticity);
    Append(d,
           root,
           "YOUNGMODULE",
           { { "CalculationModality", c.m_YoungModuleCalculationModality != 0 ? "E" : "HU" },
             { "StepsNumber", n(c.m_IntegrationSteps) } });
    DOMElement* advanced = nullptr;
    Append(d,
           root,
           "ADVANCED",
           { { "PoissonRatio", n(c.m_PoissonRatio) },
             { "ElasticityBoundsOnIntegration", TrueFalse(c.m_ElasticityBoundsOnInteg) } },
           &advanced);
    // A code outside 0 to 2 has no word, so RhoUsage is left out. Reading such a file warns and
    // keeps the density output of the record it reads into.
    const char* usage = c.m_DensityOutput == 0   ? "rhoQCT"
                        : c.m_DensityOutput == 1 ? "rhoAsh"
                        : c.m_DensityOutput == 2 ? "rhoWet"
                                                 : nullptr;
    if (usage != nullptr) {
      ruvoXMLString key("RhoUsage");
      ruvoXMLString value(usage);
      advanced->setAttribute(key.GetXMLStr(), value.GetXMLStr());
    }
    root->appendChild(advanced);

    DOMImplementationLS* implementationLS = dynamic_cast<DOMImplementationLS*>(implementation);
    if (implementationLS == nullptr) {
      return 1;
    }
    std::unique_ptr<DOMLSSerializer, void (*)(DOMLSSerializer*)> serializer(
      implementationLS->createLSSerializer(), [](DOMLSSerializer* s) { s->release(); });
    // Lines end in a lone carriage return, which an XML parser turns into a line feed when
    // reading.
    const XMLCh newLine[] = { chCR, chNull };
    serializer->setNewLine(newLine);
    DOMConfiguration* settings = serializer->getDomConfig();
    // Setting a parameter the serializer does not support raises a DOMException, which would end
    // the whole write, so support is asked first.
    if (settings->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true)) {
      settings->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
    }
    if (settings->canSetParameter(XMLUni::fgDOMWRTBOM, false)) {
      settings->setParameter(XMLUni::fgDOMWRTBOM, false);
    }
    // The whole text is built in memory before the target is touched, so a failure while
    // serializing leaves an existing file as it was.
    MemBufFormatTarget target;
    std::unique_ptr<DOMLSOutput, void (*)(DOMLSOutput*)> output(
      implementationLS->createLSOutput(), [](DOMLSOutput* o) { o->release(); });
    ruvoXMLString encoding("UTF-8");
    output->setEncoding(encoding.GetXMLStr());
    output->setByteStream(&target);
    // When the serializer reports failure, `reason` stays empty and the message below is the plain
    // one.
    if (serializer->write(document.get(), output.get())) {
      ok = QuorvelReplaceFile(file,
                              reinterpret_cast<const char*>(target.getRawBuffer()),
                              static_cast<std::size_t>(target.getLen()),
                              reason);
    }
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    LogFailure(
      file, reason.empty() ? "could not be written" : "could not be written: " + reason, 460);
    return 1;
  }
  ruvoLogMessage("New configuration file has been written %s", file.c_str());
  return 0;
}

void QuorvelInstallConfigurationWriter()
{
  // ruvoVMEMesh receives the writer as a function pointer, so the writer's signature has to stay
  // the one this setter takes.
  ruvoVMEMesh::SetConfigurationWriter(&QuorvelWriteConfigurationXML);
}
