/*
 * Turns the parser's SAX callbacks into log lines and error boxes. Warnings only go to the log and
 * leave the error state alone. Errors and fatal errors share one path, which keeps the text of the
 * first one, sets the flag and shows the box unless silenced.
 */
#include "qxuDOMTreeErrorReporter.h"

#include "ruvoLog.h"
#include "ruvoXMLString.h"

#include <xercesc/sax/SAXParseException.hpp>

#include <memory>
#include <string>

XERCES_CPP_NAMESPACE_USE

namespace {

std::string Describe(const char* kind, const SAXParseException& exception)
{
  // Both converted strings are owned here and released with delete[]. A null result prints as
  // empty text, since a std::string must not be built from null.
  std::unique_ptr<char[]> system(ruvoXMLString::ToUTF8(exception.getSystemId()));
  std::unique_ptr<char[]> message(ruvoXMLString::ToUTF8(exception.getMessage()));
  std::string text = std::string(kind) + " at file \"" + (system ? system.get() : "") +
                     "\", line " + std::to_string(exception.getLineNumber()) + ", column " +
                     std::to_string(exception.getColumnNumber()) +
                     "\n   Message: " + (message ? message.get() : "") + "\n";
  return text;
}

} // namespace

void qxuDOMTreeErrorReporter::warning(const SAXParseException& exception)
{
  ruvoLogMessage("%s", Describe("Warning", exception).c_str());
}

void qxuDOMTreeErrorReporter::error(const SAXParseException& exception)
{
  Report("Error", exception);
}

void qxuDOMTreeErrorReporter::fatalError(const SAXParseException& exception)
{
  Report("Fatal Error", exception);
}

void qxuDOMTreeErrorReporter::Report(const char* kind, const SAXParseException& exception)
{
  // Tested before the flag is set below, so later errors do not overwrite the first. The text is
  // also kept in silent mode.
  if (!m_SawErrors) {
    std::unique_ptr<char[]> message(ruvoXMLString::ToUTF8(exception.getMessage()));
    m_FirstError = "line " + std::to_string(exception.getLineNumber()) + ", column " +
                   std::to_string(exception.getColumnNumber()) + ": " +
                   (message ? message.get() : "");
  }
  m_SawErrors = true;
  if (!m_Silent) {
    // In text mode the box prints the console error block instead.
    ruvoShowErrorMessage("%s", Describe(kind, exception).c_str());
  }
}
