// The survey of an XML configuration before its read: the parser, which
// notes the line of every element, and ElementSurvey, which checks every
// element's name, letter case and place and its attributes, warns of unknown
// ones and of elements given twice, and keeps the elements of each known name
// for the read. Internal to the XML configuration reader.
#ifndef QuorvelConfigurationXMLSurvey_h
#define QuorvelConfigurationXMLSurvey_h

#include <xercesc/parsers/XercesDOMParser.hpp>

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace QuorvelConfigurationXMLSurvey {

inline const char kSource[] = "Application\\QuorvelConfigurationXML";

// Configuration files never declare a document type: one that does is
// refused before any of its declarations is read.
struct DoctypeRefused
{};

// A DOM parser that refuses a document type (DoctypeRefused) and notes the
// line of every element.
class ConfigurationParser : public XERCES_CPP_NAMESPACE::XercesDOMParser
{
public:
  ConfigurationParser();
  void doctypeDecl(const XERCES_CPP_NAMESPACE::DTDElementDecl&,
                   const XMLCh* const,
                   const XMLCh* const,
                   const bool,
                   const bool) override;
  void startElement(
    const XERCES_CPP_NAMESPACE::XMLElementDecl& declaration,
    const unsigned int urlId,
    const XMLCh* const prefix,
    const XERCES_CPP_NAMESPACE::RefVectorOf<XERCES_CPP_NAMESPACE::XMLAttr>& attributes,
    const XMLSize_t count,
    const bool isEmpty,
    const bool isRoot) override;
  // The line where the element's start tag ends; 0 when unknown.
  XMLFileLoc Line(const XERCES_CPP_NAMESPACE::DOMNode* element) const
  {
    const auto found = m_Lines.find(element);
    return found != m_Lines.end() ? found->second : 0;
  }

private:
  std::unordered_map<const XERCES_CPP_NAMESPACE::DOMNode*, XMLFileLoc> m_Lines;
};

std::string ToUTF8(const XMLCh* text);

// Notes the problem as the read's and logs it as the file's error.
void LogFailure(const std::string& path, const std::string& problem, int line);

bool SameNoCase(std::string_view a, std::string_view b);

// A known element: its name, its place and its attributes.
struct ElementRule;

// The elements below a configuration's root, surveyed before any value is
// read. Each problem is logged; once one is refused, warnings stop.
class ElementSurvey
{
public:
  ElementSurvey(const std::string& path, const ConfigurationParser& parser);

  // False when an element was refused. Unknown elements and attributes and
  // elements given more than once are warned about.
  bool Survey(XERCES_CPP_NAMESPACE::DOMElement* root);

protected:
  void Refuse(const std::string& problem);
  // `tail` follows "Configuration file \"<path>\"". Once the file is
  // refused, what it would use no longer matters.
  void Warn(const std::string& tail);
  std::string Where(const XERCES_CPP_NAMESPACE::DOMElement* element) const;
  // The last element `name` surveyed; null when there is none.
  XERCES_CPP_NAMESPACE::DOMElement* Last(const char* name) const;
  // True once an element or a value was refused.
  bool Failed() const { return m_Failed; }

private:
  void Walk(XERCES_CPP_NAMESPACE::DOMElement* root);
  void Found(const std::string& name, XERCES_CPP_NAMESPACE::DOMElement* element);
  void CheckAttributes(XERCES_CPP_NAMESPACE::DOMElement* element, const ElementRule& rule);

  std::string m_Path;
  const ConfigurationParser& m_Parser;
  // Each known element name in the order first met, with its elements.
  std::vector<std::pair<std::string, std::vector<XERCES_CPP_NAMESPACE::DOMElement*>>> m_Found;
  bool m_Failed = false;
};

} // namespace QuorvelConfigurationXMLSurvey

#endif
