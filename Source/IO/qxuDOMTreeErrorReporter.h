#ifndef qxuDOMTreeErrorReporter_h
#define qxuDOMTreeErrorReporter_h

#include <xercesc/sax/ErrorHandler.hpp>

#include <string>

// Error handler of the storage reader: remembers that the parser reported
// errors and shows each error (printed on the console in text mode) unless
// silenced. Warnings are logged. Made for one read and deleted after it.
class qxuDOMTreeErrorReporter : public XERCES_CPP_NAMESPACE::ErrorHandler
{
public:
  qxuDOMTreeErrorReporter() = default;
  ~qxuDOMTreeErrorReporter() override = default;

  void warning(const XERCES_CPP_NAMESPACE::SAXParseException& exception) override;
  void error(const XERCES_CPP_NAMESPACE::SAXParseException& exception) override;
  void fatalError(const XERCES_CPP_NAMESPACE::SAXParseException& exception) override;
  void resetErrors() override
  {
    m_SawErrors = false;
    m_FirstError.clear();
  }

  bool GetSawErrors() const { return m_SawErrors; }
  // The first error as "line 3, column 12: <the parser's message>"; empty
  // when there was none.
  const std::string& GetFirstError() const { return m_FirstError; }
  void SetSilent(bool silent) { m_Silent = silent; }

protected:
  void Report(const char* kind, const XERCES_CPP_NAMESPACE::SAXParseException& exception);

  bool m_SawErrors = false;
  bool m_Silent = false;
  std::string m_FirstError;
};

#endif
