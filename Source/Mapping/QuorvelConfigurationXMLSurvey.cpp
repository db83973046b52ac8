/*
 * Judges the DOM tree of a configuration against one table of rules before its values are read.
 * The file is parsed first: the parser subclass records a line as each element starts, and
 * ElementSurvey asks it for those lines when it words a message. Survey checks the root's
 * attributes, walks everything below the root, then looks for repeats. A refusal sets a flag that
 * silences later warnings and makes Survey return false, but the walk goes on, so further refusals
 * are still logged. Elements found in their place are kept by name, and a derived class fetches
 * them through Last.
 */
#include "QuorvelConfigurationXMLSurvey.h"

#include "QuorvelConfiguration.h"
#include "ruvoLog.h"
#include "ruvoScan.h"
#include "ruvoXMLString.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/Locator.hpp>

XERCES_CPP_NAMESPACE_USE

namespace QuorvelConfigurationXMLSurvey {

// Xerces must be initialized before this runs: fgMemoryManager is null until then.
ConfigurationParser::ConfigurationParser()
  : XercesDOMParser(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr)
{
}

void ConfigurationParser::doctypeDecl(const DTDElementDecl&,
                                      const XMLCh* const,
                                      const XMLCh* const,
                                      const bool,
                                      const bool)
{
  // DoctypeRefused has no base class, so handlers for Xerces exceptions do not catch it; whoever
  // starts the parse needs a handler of its own.
  throw DoctypeRefused();
}

void ConfigurationParser::startElement(const XMLElementDecl& declaration,
                                       const unsigned int urlId,
                                       const XMLCh* const prefix,
                                       const RefVectorOf<XMLAttr>& attributes,
                                       const XMLSize_t count,
                                       const bool isEmpty,
                                       const bool isRoot)
{
  const Locator* locator = getScanner()->getLocator();
  const XMLFileLoc line = locator != nullptr ? locator->getLineNumber() : 0;
  XercesDOMParser::startElement(declaration, urlId, prefix, attributes, count, isEmpty, isRoot);
  // Must follow the base call, which creates the element and makes it the current node. That also
  // holds for an empty element, which the base ends within the same call. The key is the node's
  // address, so an entry has meaning only while the document lives.
  m_Lines[getCurrentNode()] = line;
}

std::string ToUTF8(const XMLCh* text)
{
  if (text == nullptr) {
    return std::string();
  }
  ruvoXMLString converted(text);
  const char* c = converted.GetCStr();
  return c != nullptr ? std::string(c) : std::string();
}

void LogFailure(const std::string& path, const std::string& problem, int line)
{
  // Passed on without the path, because `reason` is promised without the file; only the logged
  // message names it.
  QuorvelNoteReadProblem(problem);
  std::string message = "Configuration file \"" + path + "\": " + problem;
  ruvoLogError(kSource, line, message.c_str());
}

bool SameNoCase(std::string_view a, std::string_view b)
{
  // With equal sizes a prefix match is a full match. Without the size test "DENSITY_LIMITS_X"
  // would pass for "DENSITY_LIMITS".
  return a.size() == b.size() && ruvoScan::StartsWithNoCase(a, b);
}

// The elements of a configuration, each in its one place, with the
// attributes it may carry.
struct ElementRule
{
  const char* name;
  const char* parent; // null: the root
  std::vector<const char*> attributes;
};

namespace {
// Element children only: text and comments between elements are skipped.
DOMElement* NextElement(DOMNode* node)
{
  // A node that is already an element is returned itself, so callers pass the first candidate, not
  // the one before it.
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

const std::vector<ElementRule>& ElementRules()
{
  // The root's rule must stay first: Survey takes it with front(). Each name stands here once, so
  // a name has a single place, and FindRule's first match is the only one.
  static const std::vector<ElementRule> rules = {
    { "CONFIGURATION", nullptr, { "Version" } },
    { "CT_DENSITOMETRIC_CALIBRATION",
      "CONFIGURATION",
      { "ROIntercept", "ROSlope", "ROCalibrationCorrectionIsActive" } },
    { "CORRECTION_OF_CALIBRATION", "CONFIGURATION", { "IntervalsType" } },
    { "CALIBRATION_SINGLE_INTERVAL", "CORRECTION_OF_CALIBRATION", { "a", "b" } },
    { "CALIBRATION_LIMITS", "CORRECTION_OF_CALIBRATION", { "RhoQCT1", "RhoQCT2" } },
    { "CALIBRATION_INTERVAL_1", "CORRECTION_OF_CALIBRATION", { "a", "b" } },
    { "CALIBRATION_INTERVAL_2", "CORRECTION_OF_CALIBRATION", { "a", "b" } },
    { "CALIBRATION_INTERVAL_3", "CORRECTION_OF_CALIBRATION", { "a", "b" } },
    { "RO_WET_CONVERSION", "CONFIGURATION", { "a", "ROWetConversionIsActive" } },
    { "DENSITY_ELASTICITY_RELATIONSHIP",
      "CONFIGURATION",
      { "IntervalsType", "MinElasticity", "MaxElasticity" } },
    { "DENSITY_SINGLE_INTERVAL", "DENSITY_ELASTICITY_RELATIONSHIP", { "a", "b", "c" } },
    { "DENSITY_LIMITS",
      "DENSITY_ELASTICITY_RELATIONSHIP",
      { "Rho1", "Rho2", "RhoAsh1", "RhoAsh2" } },
    { "DENSITY_INTERVAL_1", "DENSITY_ELASTICITY_RELATIONSHIP", { "a", "b", "c" } },
    { "DENSITY_INTERVAL_2", "DENSITY_ELASTICITY_RELATIONSHIP", { "a", "b", "c" } },
    { "DENSITY_INTERVAL_3", "DENSITY_ELASTICITY_RELATIONSHIP", { "a", "b", "c" } },
    { "YOUNGMODULE", "CONFIGURATION", { "CalculationModality", "StepsNumber" } },
    { "ADVANCED",
      "CONFIGURATION",
      { "RhoUsage", "PoissonRatio", "ElasticityBoundsOnIntegration" } },
  };
  return rules;
}

// The rule of `name`, in this letter case (exact) or in any.
const ElementRule* FindRule(const std::string& name, bool exact)
{
  for (const ElementRule& rule : ElementRules()) {
    if (exact ? name == rule.name : SameNoCase(name, rule.name)) {
      return &rule;
    }
  }
  return nullptr;
}

std::string Place(const ElementRule& rule)
{
  return rule.parent != nullptr ? std::string("inside ") + rule.parent
                                : std::string("as the root element");
}
} // namespace

// The parser is held by reference and must outlive the survey, as must its document, whose
// elements are kept as plain pointers.
ElementSurvey::ElementSurvey(const std::string& path, const ConfigurationParser& parser)
  : m_Path(path)
  , m_Parser(parser)
{
}

bool ElementSurvey::Survey(DOMElement* root)
{
  // Walk starts below the root, so its attributes are checked here. Its name is not; the caller
  // has to have checked it.
  CheckAttributes(root, ElementRules().front());
  Walk(root);
  for (const auto& found : m_Found) {
    const std::vector<DOMElement*>& all = found.second;
    // Counted over the whole file, not per parent: two CORRECTION_OF_CALIBRATION with one
    // CALIBRATION_LIMITS each also make a repeat of CALIBRATION_LIMITS.
    if (all.size() < 2) {
      continue;
    }
    std::string lines;
    if (all.size() <= 4) {
      for (std::size_t i = 0; i < all.size(); ++i) {
        lines += i == 0 ? "" : (i + 1 == all.size() ? " and " : ", ");
        lines += std::to_string(m_Parser.Line(all[i]));
      }
      lines = "on lines " + lines;
    } else {
      lines = std::to_string(all.size()) + " times, on lines " +
              std::to_string(m_Parser.Line(all.front())) + " to " +
              std::to_string(m_Parser.Line(all.back()));
    }
    Warn(": element \"" + found.first + "\" is given " + lines + ": the " +
         (all.size() == 2 ? "later" : "last") + " one is read");
  }
  return !m_Failed;
}

void ElementSurvey::Refuse(const std::string& problem)
{
  LogFailure(m_Path, problem, 130);
  // Nothing in this class clears the flag, so one survey object serves one file.
  m_Failed = true;
}

void ElementSurvey::Warn(const std::string& tail)
{
  if (m_Failed) {
    return;
  }
  // No separator is added here, so `tail` brings its own, as in ": element ...".
  const std::string message = "Configuration file \"" + m_Path + "\"" + tail;
  ruvoLogWarning(kSource, 120, message.c_str());
}

std::string ElementSurvey::Where(const DOMElement* element) const
{
  std::string text = "element \"" + ToUTF8(element->getTagName()) + "\"";
  const XMLFileLoc line = m_Parser.Line(element);
  return line != 0 ? text + " on line " + std::to_string(line) : text;
}

// Every element below the root, in document order (a stack, not
// recursion: any depth is walked). Inside an unknown element only known
// names are looked at.
void ElementSurvey::Walk(DOMElement* root)
{
  // One open depth of the walk: the sibling to visit next, the name its elements' rules are
  // compared with, and whether an unknown element encloses them.
  struct Level
  {
    DOMElement* next;
    std::string parentName;
    bool insideUnknown;
  };
  std::vector<Level> levels = { { FirstChildElement(root), "CONFIGURATION", false } };
  while (!levels.empty()) {
    DOMElement* element = levels.back().next;
    if (element == nullptr) {
      levels.pop_back();
      continue;
    }
    // Advanced before the children are pushed: after the push, back() is the child level and this
    // sibling position would no longer be at hand.
    levels.back().next = NextSiblingElement(element);
    const std::string parentName = levels.back().parentName;
    const bool insideUnknown = levels.back().insideUnknown;
    const std::string name = ToUTF8(element->getTagName());
    const ElementRule* rule = FindRule(name, true);
    const ElementRule* similar = rule == nullptr ? FindRule(name, false) : nullptr;
    std::string childParent = name;
    if (similar != nullptr) {
      Refuse(Where(element) + " is not read: its name is \"" + similar->name +
             "\", in this letter case, " + Place(*similar));
      // Children are judged as if the name were right. Under "Density_Elasticity_Relationship" a
      // DENSITY_LIMITS is thus in its place, and one wrong letter case does not refuse every child
      // as well.
      childParent = similar->name;
    } else if (rule != nullptr && (rule->parent == nullptr || parentName != rule->parent)) {
      Refuse(Where(element) + " is not read inside " + parentName + ": its place is " +
             Place(*rule));
    } else if (rule != nullptr) {
      Found(name, element);
      CheckAttributes(element, *rule);
    } else if (!insideUnknown) {
      // One warning covers an unknown element with all unknown ones inside it. A known name in
      // there has the wrong parent and is refused above.
      Warn(": " + Where(element) + " is not known and is not read");
    }
    // A childless element pushes a level whose `next` is null, popped on the next turn. The
    // unknown mark is inherited by every level below.
    levels.push_back({ FirstChildElement(element),
                       childParent,
                       insideUnknown || (rule == nullptr && similar == nullptr) });
  }
}

void ElementSurvey::Found(const std::string& name, DOMElement* element)
{
  // A linear search over pairs keeps the names in the order first met, so repeats are reported in
  // that order.
  for (auto& found : m_Found) {
    if (found.first == name) {
      found.second.push_back(element);
      return;
    }
  }
  m_Found.push_back({ name, { element } });
}

// Only warns, and only about attributes that are present; an absent one goes unnoticed here.
void ElementSurvey::CheckAttributes(DOMElement* element, const ElementRule& rule)
{
  DOMNamedNodeMap* attributes = element->getAttributes();
  const XMLSize_t count = attributes != nullptr ? attributes->getLength() : 0;
  for (XMLSize_t i = 0; i < count; ++i) {
    const std::string name = ToUTF8(attributes->item(i)->getNodeName());
    const char* similar = nullptr;
    bool known = false;
    for (const char* attribute : rule.attributes) {
      known = known || name == attribute;
      // For "rointercept" `known` stays false and `similar` becomes "ROIntercept", which the
      // warning then suggests. An exact match sets both, and no warning follows.
      similar = SameNoCase(name, attribute) ? attribute : similar;
    }
    if (!known) {
      Warn(": attribute \"" + name + "\" of " + Where(element) + " is not known and is not read" +
           (similar != nullptr
              ? std::string(" (the known attribute is \"") + similar + "\", in this letter case)"
              : std::string()));
    }
  }
}

DOMElement* ElementSurvey::Last(const char* name) const
{
  for (const auto& found : m_Found) {
    if (found.first == name) {
      // Elements are appended in document order, so back() is the one furthest down the file. A
      // list is created with its first element and is never empty.
      return found.second.back();
    }
  }
  return nullptr;
}

} // namespace QuorvelConfigurationXMLSurvey
