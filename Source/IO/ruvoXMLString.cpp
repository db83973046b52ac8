/*
 * Converts text between UTF-8 and the 16-bit characters of Xerces. Both constructors fill only the
 * 16-bit text; GetCStr derives the UTF-8 text from it when first asked and keeps it. Xerces must
 * be initialized before a text is transcoded, since its transcoders come from the service set up
 * then.
 */
#include "ruvoXMLString.h"

#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstring>
#include <memory>

XERCES_CPP_NAMESPACE_USE

ruvoXMLString::ruvoXMLString(const char* text)
  : m_XMLText(ToXMLCh(text))
{
}

ruvoXMLString::ruvoXMLString(const XMLCh* text)
{
  if (text != nullptr) {
    XMLSize_t length = XMLString::stringLen(text);
    m_XMLText = std::make_unique<XMLCh[]>(length + 1);
    // The length excludes the terminating zero, so one more character is copied with it.
    std::memcpy(m_XMLText.get(), text, (length + 1) * sizeof(XMLCh));
  }
}

const char* ruvoXMLString::GetCStr()
{
  if (m_XMLText == nullptr) {
    return nullptr;
  }
  if (m_CText == nullptr) {
    // The pointer stays owned here and valid while this object lives.
    m_CText.reset(ToUTF8(m_XMLText.get()));
  }
  return m_CText.get();
}

XMLCh* ruvoXMLString::ToXMLCh(const char* text)
{
  if (text == nullptr) {
    return nullptr;
  }
  std::size_t length = std::strlen(text);
  try {
    TranscodeFromStr transcoded(reinterpret_cast<const XMLByte*>(text), length, "UTF-8");
    const XMLCh* data = transcoded.str();
    XMLSize_t count = transcoded.length();
    auto result = std::make_unique<XMLCh[]>(count + 1);
    if (count > 0) {
      std::memcpy(result.get(), data, count * sizeof(XMLCh));
    }
    // Counts are in 16-bit units, not bytes: the two bytes C3 A9 give a count of 1.
    result[count] = 0;
    return result.release();
  } catch (...) {
    // Not UTF-8: the bytes are taken as Latin-1, as the framework string
    // does for the widget library, so no text is lost.
    auto result = std::make_unique<XMLCh[]>(length + 1);
    for (std::size_t i = 0; i < length; ++i) {
      // Going through unsigned char keeps E9 at 00E9; a signed char would be extended to FFE9.
      result[i] = static_cast<XMLCh>(static_cast<unsigned char>(text[i]));
    }
    result[length] = 0;
    return result.release();
  }
}

char* ruvoXMLString::ToUTF8(const XMLCh* text)
{
  if (text == nullptr) {
    return nullptr;
  }
  try {
    TranscodeToStr transcoded(text, "UTF-8");
    const char* data = reinterpret_cast<const char*>(transcoded.str());
    std::size_t length = transcoded.length();
    auto result = std::make_unique<char[]>(length + 1);
    if (length > 0) {
      std::memcpy(result.get(), data, length);
    }
    result[length] = '\0';
    return result.release();
  } catch (...) {
    // Unpaired surrogates cannot be UTF-8; such a text reads as empty.
    return std::make_unique<char[]>(1).release();
  }
}
