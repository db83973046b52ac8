#ifndef ruvoXMLString_h
#define ruvoXMLString_h

#include <xercesc/util/XercesDefs.hpp>

#include <memory>

// One text in both of the XML library's forms: its 16-bit characters and
// UTF-8 C text. Built from either; the other form is transcoded (always as
// UTF-8, never through the locale) and kept. Both texts are owned.
class ruvoXMLString
{
public:
  // From UTF-8 C text; null gives an empty string with no texts.
  explicit ruvoXMLString(const char* text);
  // From the library's characters (copied); null gives no texts.
  explicit ruvoXMLString(const XMLCh* text);
  ~ruvoXMLString() = default;

  ruvoXMLString(const ruvoXMLString&) = delete;
  ruvoXMLString& operator=(const ruvoXMLString&) = delete;

  // The 16-bit form; null when there is none.
  const XMLCh* GetXMLStr() const { return m_XMLText.get(); }
  // The UTF-8 form, transcoded on first request; null when there is no
  // 16-bit text.
  const char* GetCStr();

  operator const XMLCh*() const { return m_XMLText.get(); }

  // UTF-8 transcoding in both directions; the results are new arrays owned
  // by the caller (delete[]); null for null.
  static XMLCh* ToXMLCh(const char* text);
  static char* ToUTF8(const XMLCh* text);

private:
  std::unique_ptr<XMLCh[]> m_XMLText;
  std::unique_ptr<char[]> m_CText;
};

#endif
