#ifndef ruvoString_h
#define ruvoString_h

#include "ruvoLog.h" // RUVO_PRINTF_FORMAT

#include <cstdarg>
#include <memory>
#include <string>

class wxString;

// The framework's narrow string (UTF-8 bytes ended by a NUL). It either owns
// a heap buffer of exactly GetSize() bytes or refers, without copying, to
// constant text the caller keeps alive (after default construction, Set and
// SetSize(0)). Constructors, copies and assignments always produce an owned
// text; every operation that writes characters first turns a referenced text
// into an owned copy. The current text may be null only after Set(nullptr).
// Comparisons are byte-wise and case-sensitive; numbers become text with
// "%.16g" and "%d", always in the C locale.
//
// Callers that pass or receive a wxString include <wx/string.h> themselves.
class ruvoString
{
public:
  ruvoString();
  ruvoString(const char* text);
  ruvoString(const ruvoString& other);
  ruvoString(const std::string& text);
  ruvoString(const wxString& text);
  explicit ruvoString(double value);
  ~ruvoString();

  // Owned copies; a null source keeps an owned text unchanged and gives an
  // owned empty text otherwise. A larger buffer is reused, never shrunk.
  ruvoString& operator=(const ruvoString& other);
  ruvoString& operator=(const char* text) { return Copy(text); }
  ruvoString& operator=(const std::string& text) { return Copy(text.c_str()); }
  ruvoString& operator=(const wxString& text);
  ruvoString& operator=(double value);
  // A character is not a number: s = 'x' would give "120".
  ruvoString& operator=(char) = delete;
  ruvoString& Copy(const char* text);

  // Refers to `text` without copying (it may be null); frees an owned buffer.
  ruvoString& Set(const char* text);

  // Resizes the owned buffer to exactly `size` bytes, cutting the text to
  // size - 1 characters; 0 frees it and refers to "". Returns 0, or -1 when
  // the buffer cannot be allocated (the string is then unchanged).
  int SetSize(int size);
  // Byte capacity of the owned buffer; 0 when the text is referenced.
  int GetSize() const { return m_Size; }

  const char* GetCStr() const { return m_Size > 0 ? m_Buffer.get() : m_Text; }
  int Length() const;
  bool IsEmpty() const { return Length() == 0; }
  // The text as a wxString (decoded as UTF-8; see ToWxString below).
  wxString ToWxString() const;

  // Writable pointer to character i (0..Length()); makes the text owned.
  char* operator[](int i);
  // New array copy of the text for the caller to delete[]; null for null.
  char* Duplicate() const;

  // Appending; a null text changes nothing. The appended text may be part
  // of this string's own text.
  ruvoString& Append(const char* text);
  ruvoString& operator<<(const char* text) { return Append(text); }
  ruvoString& operator<<(const ruvoString& text) { return Append(text.GetCStr()); }
  ruvoString& operator<<(int value);
  ruvoString& operator<<(double value);
  // Append a character as text ("\n", not '\n'); as a number it would be "10".
  ruvoString& operator<<(char) = delete;

  // Byte-wise comparison; a null text sorts before every present text and
  // equals only null.
  bool operator==(const char* text) const { return Compare(GetCStr(), text) == 0; }
  bool operator!=(const char* text) const { return Compare(GetCStr(), text) != 0; }
  bool operator<(const char* text) const { return Compare(GetCStr(), text) < 0; }
  bool operator>(const char* text) const { return Compare(GetCStr(), text) > 0; }
  bool operator==(const ruvoString& other) const { return *this == other.GetCStr(); }
  bool operator!=(const ruvoString& other) const { return *this != other.GetCStr(); }
  bool operator<(const ruvoString& other) const { return *this < other.GetCStr(); }
  bool operator>(const ruvoString& other) const { return *this > other.GetCStr(); }
  // 0 when both are null, 1 when only b is null, -1 when only a is null,
  // else -1, 0 or 1 as the bytes compare.
  static int Compare(const char* a, const char* b);

  // False for a null text or argument; an empty argument gives true.
  bool StartsWith(const char* text) const;
  bool EndsWith(const char* text) const;
  // Index of the first / last occurrence, -1 when none. An empty (or null)
  // text is found at 0 by FindFirst and at Length() by FindLast.
  int FindFirst(const char* text) const;
  int FindLast(const char* text) const;
  int FindLastChar(char c) const;

  // Removes characters start..end inclusive; end -1 (or past the text)
  // means the last character. Nothing happens when end < start or start is
  // outside the text.
  ruvoString& Erase(int start, int end = -1);
  // Replaces every `from` by `to`; a null text stays null.
  ruvoString& Replace(char from, char to);

  // The part after the last '/', else after the last '\', else the whole
  // text; null for null.
  const char* BaseName() const { return BaseName(GetCStr()); }
  static const char* BaseName(const char* path);
  // Replaces the text by its folder part: everything before the last '/' or
  // '\' (a leading separator stays); "X:name" gives "X:."; otherwise, and
  // for texts longer than 1,024 characters, the empty text.
  ruvoString& StripFileName();

  // Formats into an owned buffer of exactly `size` bytes (output cut to
  // size - 1); size 0 refers to "". Returns the length of the whole output.
  int NPrintf(int size, const char* format, ...) RUVO_PRINTF_FORMAT(3, 4);
  // Formats (cut to 2,047 characters) into an owned buffer of exactly
  // length + 1 bytes; returns that size.
  int Printf(const char* format, ...) RUVO_PRINTF_FORMAT(2, 3);
  // Formats (cut to 2,047 characters) and returns the text as a wxString.
  static wxString Format(const char* format, ...) RUVO_PRINTF_FORMAT(1, 2);

  // The framework's bounded print: vsnprintf in the C locale. The
  // arguments may point into `buffer` only when it is not written over.
  static int VPrintf(char* buffer, int size, const char* format, va_list args);
  // Decodes framework text for the widget library: UTF-8 (an incomplete
  // character left by a cut is dropped); other bytes are taken as Latin-1.
  static wxString ToWxString(const char* text);

private:
  void Release();
  // Makes a referenced text owned (a null text becomes owned ""); false
  // when no buffer could be allocated.
  bool MakeOwned();
  // Copies `length` bytes of `text` in, growing to length + 1 when needed.
  ruvoString& AssignBytes(const char* text, int length);

  std::unique_ptr<char[]> m_Buffer;
  const char* m_Text = "";
  int m_Size = 0;
};

#endif
