#include "QuorvelConfigurationXML.h"

#include "QuorvelConfiguration.h"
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
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

XERCES_CPP_NAMESPACE_USE

namespace {
const char kSource[] = "Application\\QuorvelConfigurationXML";

// Configuration files never declare a document type: one that does is
// refused before any of its declarations is read.
struct DoctypeRefused
{};

class ConfigurationParser : public XercesDOMParser
{
public:
  ConfigurationParser()
    : XercesDOMParser(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr)
  {
  }
  void doctypeDecl(const DTDElementDecl&,
                   const XMLCh* const,
                   const XMLCh* const,
                   const bool,
                   const bool) override
  {
    throw DoctypeRefused();
  }
};

std::string ToUTF8(const XMLCh* text)
{
  if (text == nullptr) {
    return std::string();
  }
  ruvoXMLString converted(text);
  const char* c = converted.GetCStr();
  return c != nullptr ? std::string(c) : std::string();
}

// "%.16g" in the C locale whatever the process locale.
std::string FormatNumber(double value)
{
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(16);
  out << value;
  return out.str();
}

// Reads one section: attributes looked up by name; absent ones give the
// reader's value for an absent text and a warning; a text that is not a
// number is an error.
class SectionReader
{
public:
  SectionReader(const std::string& path, DOMElement* element, bool& failed)
    : m_Path(path)
    , m_Element(element)
    , m_Failed(failed)
  {
  }

  bool Has(const char* name) const
  {
    ruvoXMLString key(name);
    return m_Element->getAttributeNode(key.GetXMLStr()) != nullptr;
  }

  // The attribute's text; false (with a warning) when absent.
  bool Text(const char* name, std::string& text)
  {
    ruvoXMLString key(name);
    const DOMAttr* attribute = m_Element->getAttributeNode(key.GetXMLStr());
    if (attribute == nullptr) {
      std::string message = "Configuration file \"" + m_Path + "\": element " + ElementName() +
                            " has no attribute \"" + name + "\"";
      ruvoLogWarning(kSource, 120, message.c_str());
      return false;
    }
    text = ToUTF8(attribute->getValue());
    return true;
  }

  double Number(const char* name, double absent = 0)
  {
    std::string text;
    if (!Text(name, text)) {
      return absent;
    }
    // Surrounding blanks allowed.
    double value = 0;
    if (!QuorvelReadNumber(ruvoScan::TrimSpaces(text), value)) {
      const std::string problem = std::string("attribute \"") + name + "\" of element " +
                                  ElementName() + " is not a number: \"" + text + "\"";
      QuorvelNoteReadProblem(problem);
      const std::string message = "Configuration file \"" + m_Path + "\": " + problem;
      ruvoLogError(kSource, 140, message.c_str());
      m_Failed = true;
      return absent;
    }
    return value;
  }

  // 1 when the text is exactly `on`, else 0 (absent texts count as empty).
  int Flag(const char* name, const char* on)
  {
    std::string text;
    Text(name, text);
    return text == on ? 1 : 0;
  }

  // 0 when the text is exactly "SINGLE", else 1.
  int Intervals(const char* name)
  {
    std::string text;
    Text(name, text);
    return text == "SINGLE" ? 0 : 1;
  }

  std::string ElementName() const { return "\"" + ToUTF8(m_Element->getTagName()) + "\""; }

private:
  std::string m_Path;
  DOMElement* m_Element;
  bool& m_Failed;
};

bool IsNamed(DOMNode* node, const char* name)
{
  if (node == nullptr || node->getNodeType() != DOMNode::ELEMENT_NODE) {
    return false;
  }
  return ToUTF8(static_cast<DOMElement*>(node)->getTagName()) == name;
}

// Element children only: text and comments between elements are skipped.
DOMElement* NextElement(DOMNode* node)
{
  while (node != nullptr && node->getNodeType() != DOMNode::ELEMENT_NODE) {
    node = node->getNextSibling();
  }
  return static_cast<DOMElement*>(node);
}

DOMElement* FirstChildElement(DOMElement* parent)
{
  return NextElement(parent->getFirstChild());
}

DOMElement* NextSiblingElement(DOMElement* element)
{
  return NextElement(element->getNextSibling());
}

void ReadCorrection(SectionReader& section,
                    DOMElement* element,
                    const std::string& path,
                    QuorvelConfiguration& c,
                    bool& failed)
{
  c.rhoCalibrationCorrectionType = section.Intervals("IntervalsType");
  for (DOMElement* sub = FirstChildElement(element); sub != nullptr;
       sub = NextSiblingElement(sub)) {
    SectionReader r(path, sub, failed);
    if (IsNamed(sub, "CALIBRATION_SINGLE_INTERVAL")) {
      c.a_CalibrationCorrection = r.Number("a");
      c.b_CalibrationCorrection = r.Number("b");
    } else if (IsNamed(sub, "CALIBRATION_LIMITS")) {
      c.rhoQCT1 = r.Number("RhoQCT1");
      c.rhoQCT2 = r.Number("RhoQCT2");
    } else if (IsNamed(sub, "CALIBRATION_INTERVAL_1")) {
      c.a_RhoQCTLessThanRhoQCT1 = r.Number("a");
      c.b_RhoQCTLessThanRhoQCT1 = r.Number("b");
    } else if (IsNamed(sub, "CALIBRATION_INTERVAL_2")) {
      c.a_RhoQCTBetweenRhoQCT1AndRhoQCT2 = r.Number("a");
      c.b_RhoQCTBetweenRhoQCT1AndRhoQCT2 = r.Number("b");
    } else if (IsNamed(sub, "CALIBRATION_INTERVAL_3")) {
      c.a_RhoQCTBiggerThanRhoQCT2 = r.Number("a");
      c.b_RhoQCTBiggerThanRhoQCT2 = r.Number("b");
    }
  }
}

void ReadElasticity(SectionReader& section,
                    DOMElement* element,
                    const std::string& path,
                    const std::string& version,
                    QuorvelConfiguration& c,
                    bool& failed)
{
  c.densityIntervalsNumber = section.Intervals("IntervalsType");
  c.minElasticity = section.Number("MinElasticity");
  c.maxElasticity = section.Number("MaxElasticity", 1000000);
  for (DOMElement* sub = FirstChildElement(element); sub != nullptr;
       sub = NextSiblingElement(sub)) {
    SectionReader r(path, sub, failed);
    if (IsNamed(sub, "DENSITY_SINGLE_INTERVAL")) {
      c.a_OneInterval = r.Number("a");
      c.b_OneInterval = r.Number("b");
      c.c_OneInterval = r.Number("c");
    } else if (IsNamed(sub, "DENSITY_LIMITS")) {
      bool current = version == "2";
      c.rho1 = r.Number(current ? "Rho1" : "RhoAsh1");
      c.rho2 = r.Number(current ? "Rho2" : "RhoAsh2");
    } else if (IsNamed(sub, "DENSITY_INTERVAL_1")) {
      c.a_RhoLessThanRho1 = r.Number("a");
      c.b_RhoLessThanRho1 = r.Number("b");
      c.c_RhoLessThanRho1 = r.Number("c");
    } else if (IsNamed(sub, "DENSITY_INTERVAL_2")) {
      c.a_RhoBetweenRho1andRho2 = r.Number("a");
      c.b_RhoBetweenRho1andRho2 = r.Number("b");
      c.c_RhoBetweenRho1andRho2 = r.Number("c");
    } else if (IsNamed(sub, "DENSITY_INTERVAL_3")) {
      c.a_RhoBiggerThanRho2 = r.Number("a");
      c.b_RhoBiggerThanRho2 = r.Number("b");
      c.c_RhoBiggerThanRho2 = r.Number("c");
    }
  }
}

void LogFailure(const std::string& path, const std::string& problem, int line)
{
  QuorvelNoteReadProblem(problem);
  std::string message = "Configuration file \"" + path + "\": " + problem;
  ruvoLogError(kSource, line, message.c_str());
}

// Reads the sections of the root into `c`; false when a value was refused.
bool ReadSections(DOMElement* root,
                  const std::string& path,
                  const std::string& version,
                  QuorvelConfiguration& c)
{
  bool failed = false;
  std::string stepsProblem;
  for (DOMElement* element = FirstChildElement(root); element != nullptr;
       element = NextSiblingElement(element)) {
    SectionReader section(path, element, failed);
    if (IsNamed(element, "CT_DENSITOMETRIC_CALIBRATION")) {
      c.rhoIntercept = section.Number("ROIntercept");
      c.rhoSlope = section.Number("ROSlope");
      c.rhoCalibrationCorrectionIsActive = section.Flag("ROCalibrationCorrectionIsActive", "true");
    } else if (IsNamed(element, "CORRECTION_OF_CALIBRATION")) {
      ReadCorrection(section, element, path, c, failed);
    } else if (IsNamed(element, "RO_WET_CONVERSION")) {
      c.rhoWetConversionIsActive = section.Flag("ROWetConversionIsActive", "true");
      // The factor matters only while the conversion is on: off, an absent
      // one is no cause for a warning.
      const bool needed = c.rhoWetConversionIsActive != 0;
      c.a_rhoWet = needed || section.Has("a") ? section.Number("a") : 0;
    } else if (IsNamed(element, "DENSITY_ELASTICITY_RELATIONSHIP")) {
      ReadElasticity(section, element, path, version, c, failed);
    } else if (IsNamed(element, "YOUNGMODULE")) {
      c.m_YoungModuleCalculationModality = section.Flag("CalculationModality", "E");
      const double steps = section.Number("StepsNumber");
      // Checked on the value read, which may be far beyond an int.
      stepsProblem = QuorvelIntegrationStepsProblem(steps);
      c.m_IntegrationSteps = stepsProblem.empty() ? static_cast<int>(steps) : 0;
    } else if (IsNamed(element, "ADVANCED")) {
      std::string usage;
      if (section.Text("RhoUsage", usage)) {
        if (usage == "rhoQCT") {
          c.m_DensityOutput = 0;
        } else if (usage == "rhoAsh") {
          c.m_DensityOutput = 1;
        } else if (usage == "rhoWet") {
          c.m_DensityOutput = 2;
        }
      }
      c.m_PoissonRatio = section.Number("PoissonRatio");
      c.m_ElasticityBoundsOnInteg = section.Flag("ElasticityBoundsOnIntegration", "true");
    }
  }
  if (failed) {
    return false;
  }
  if (!stepsProblem.empty()) {
    LogFailure(path, stepsProblem, 260);
    return false;
  }
  if (c.rhoWetConversionIsActive != 0 && !(c.a_rhoWet > 0)) {
    LogFailure(path, "the wet conversion is on and its factor \"a\" is not positive", 265);
    return false;
  }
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
  return selector != 0 ? "THREE" : "SINGLE";
}

} // namespace

namespace {
int ReadConfigurationXML(const char* path, QuorvelConfiguration& config)
{
  std::string file = path != nullptr ? path : "";
  if (ruvoXMLStorage::InitializeXMLPlatform() != 0) {
    return 1;
  }
  config.rhoWetConversionIsActive = 0;
  config.a_rhoWet = 1;

  FILE* probe = std::fopen(file.c_str(), "rb");
  if (probe == nullptr) {
    LogFailure(file, std::string("cannot be opened: ") + std::strerror(errno), 300);
    return 1;
  }
  std::fclose(probe);

  try {
    ConfigurationParser parser;
    SecurityManager security;
    security.setEntityExpansionLimit(100);
    qxuDOMTreeErrorReporter reporter;
    reporter.SetSilent(true);
    parser.setValidationScheme(XercesDOMParser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setLoadSchema(false);
    parser.setCreateEntityReferenceNodes(false);
    parser.setLoadExternalDTD(false);
    parser.setSkipDTDValidation(true);
    parser.setDisableDefaultEntityResolution(true);
    parser.setSecurityManager(&security);
    parser.setErrorHandler(&reporter);

    try {
      parser.parse(file.c_str());
    } catch (const DoctypeRefused&) {
      LogFailure(file, "declares a document type, which configuration files never do", 320);
      return 1;
    }
    if (parser.getErrorCount() != 0 || reporter.GetSawErrors()) {
      LogFailure(file, "is not well-formed XML (Errors while parsing XML file)", 325);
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
    if (std::strcmp(version.c_str(), "2") > 0) {
      LogFailure(file, "Wrong Configuration file Version:\n version:" + version, 338);
      return 1;
    }
    QuorvelConfiguration read = config;
    if (!ReadSections(root, file, version, read)) {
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
    LogFailure(file, "could not be read", 354);
    return 1;
  }
  ruvoLogMessage("%s", "Configuration file Loaded");
  return 0;
}
} // namespace

int QuorvelReadConfigurationXML(const char* path, QuorvelConfiguration& config, std::string* reason)
{
  return QuorvelReadNotingProblem([&] { return ReadConfigurationXML(path, config); }, reason);
}

int QuorvelWriteConfigurationXML(const QuorvelConfiguration& config, const char* path)
{
  std::string file = path != nullptr ? path : "";
  if (ruvoXMLStorage::InitializeXMLPlatform() != 0) {
    return 1;
  }
  const QuorvelConfiguration& c = config;
  bool ok = false;
  std::string reason;
  try {
    ruvoXMLString ls("LS");
    DOMImplementation* implementation =
      DOMImplementationRegistry::getDOMImplementation(ls.GetXMLStr());
    if (implementation == nullptr) {
      return 1;
    }
    ruvoXMLString rootName("CONFIGURATION");
    std::unique_ptr<DOMDocument, void (*)(DOMDocument*)> document(
      implementation->createDocument(nullptr, rootName.GetXMLStr(), nullptr),
      [](DOMDocument* d) { d->release(); });
    ruvoXMLString xmlVersion("1.0");
    document->setXmlStandalone(true);
    document->setXmlVersion(xmlVersion.GetXMLStr());
    DOMElement* root = document->getDocumentElement();
    ruvoXMLString versionKey("Version");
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
    DOMElement* correction = nullptr;
    Append(d,
           root,
           "CORRECTION_OF_CALIBRATION",
           { { "IntervalsType", SingleThree(c.rhoCalibrationCorrectionType) } },
           &correction);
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
    const XMLCh newLine[] = { chCR, chNull };
    serializer->setNewLine(newLine);
    DOMConfiguration* settings = serializer->getDomConfig();
    if (settings->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true)) {
      settings->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
    }
    if (settings->canSetParameter(XMLUni::fgDOMWRTBOM, false)) {
      settings->setParameter(XMLUni::fgDOMWRTBOM, false);
    }
    MemBufFormatTarget target;
    std::unique_ptr<DOMLSOutput, void (*)(DOMLSOutput*)> output(
      implementationLS->createLSOutput(), [](DOMLSOutput* o) { o->release(); });
    ruvoXMLString encoding("UTF-8");
    output->setEncoding(encoding.GetXMLStr());
    output->setByteStream(&target);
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
  ruvoVMEMesh::SetConfigurationWriter(&QuorvelWriteConfigurationXML);
}
