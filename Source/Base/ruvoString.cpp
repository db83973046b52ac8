/*
 * Implements a NUL-terminated byte string with two states told apart by m_Size: above zero the
 * text lives in m_Buffer, at zero it is whatever m_Text points to. Append, Erase and Replace first
 * obtain an owned buffer through SetSize or MakeOwned and then edit it in place. SetSize, NPrintf
 * and Printf fill a new buffer before Release drops the old one, so a failed allocation keeps the
 * old text and the source may lie inside it. Formatted output runs through VPrintf, and ToWxString
 * decodes the bytes for wxWidgets.
 */
#include "ruvoString.h"

#include "ruvoScan.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <memory>
#include <new>
#include <utility>

#include <wx/string.h>

namespace {
// Includes the terminator. Printf and Format each put an array of this size on the stack.
constexpr int kPrintfSize = 2048;
constexpr int kMaxPathOnly = 1024;

// Numbers are written in the C locale whatever the process locale is.
class CLocaleScope
{
public:
  CLocaleScope()
  {
    // Created once, on first use, and kept for the life of the process, so later scopes only pay
    // for the switch. uselocale changes the calling thread alone, unlike setlocale.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c != static_cast<locale_t>(nullptr)) {
      m_Previous = uselocale(c);
    }
  }
  ~CLocaleScope()
  {
    if (m_Previous != static_cast<locale_t>(nullptr)) {
      uselocale(m_Previous);
    }
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
  // Null means that no switch took place, so the destructor has nothing to restore.
  locale_t m_Previous = static_cast<locale_t>(nullptr);
};

// "%.16g" of a double into `out`.
void FormatDouble(double value, char* out, int size)
{
  // to_chars ignores the locale and writes no terminator, hence the byte held back. The longest
  // result, such as -1.234567890123456e-100, has 23 characters; if the buffer were too small the
  // text would become empty.
  const std::to_chars_result r =
    std::to_chars(out, out + size - 1, value, std::chars_format::general, 16);
  *(r.ec == std::errc() ? r.ptr : out) = '\0';
}

int TextLength(const char* text)
{
  return text ? static_cast<int>(std::strlen(text)) : 0;
}

// A buffer of `size` bytes, null when it cannot be allocated.
std::unique_ptr<char[]> NewBuffer(size_t size)
{
  return std::unique_ptr<char[]>(new (std::nothrow) char[size]);
}

// False whenever size is 0, so referenced text is not mistaken for owned text.
bool InBuffer(const char* p, const char* buffer, int size)
{
  return size > 0 && p >= buffer && p < buffer + size;
}

// Length of `text` without a UTF-8 sequence left incomplete at its end.
size_t CompleteUTF8Prefix(const char* text, size_t length)
{
  // Steps back over continuation bytes to the lead byte and compares how many it needs with how
  // many follow. For 'a' E2 82, back is 1 and E2 needs 2, so the result is 1; with AC added, back
  // is 2 and the full length 4 is returned.
  size_t start = length;
  size_t back = 0;
  while (start > 0 && back < 4 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
    --start;
    ++back;
  }
  if (start == 0) {
    return length;
  }
  const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
  // Stays 0 for ASCII and for bytes that cannot lead a sequence, which leaves the length as it is.
  size_t need = 0;
  if ((lead & 0xE0) == 0xC0) {
    need = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    need = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    need = 3;
  }
  return (need > back) ? start - 1 : length;
}
} // namespace

ruvoString::ruvoString() = default;

ruvoString::ruvoString(const char* text)
{
  AssignBytes(text ? text : "", TextLength(text));
}

ruvoString::ruvoString(const ruvoString& other)
  : ruvoString(other.GetCStr())
{
}

// The length is measured up to the first NUL, so anything after an embedded NUL is dropped.
ruvoString::ruvoString(const std::string& text)
{
  AssignBytes(text.c_str(), TextLength(text.c_str()));
}

ruvoString::ruvoString(const wxString& text)
{
  // The named buffer keeps the converted bytes alive until AssignBytes has copied them.
  const wxScopedCharBuffer utf8 = text.utf8_str();
  AssignBytes(utf8.data(), TextLength(utf8.data()));
}

ruvoString::ruvoString(double value)
{
  if (SetSize(32) == 0) {
    FormatDouble(value, m_Buffer.get(), m_Size);
  }
}

ruvoString::~ruvoString()
{
  Release();
}

// m_Text becomes current again and may be an old pointer, so a caller that goes on using the
// string must set m_Text or install a new buffer with its size.
void ruvoString::Release()
{
  m_Buffer.reset();
  m_Size = 0;
}

// The size test allows for the terminator: 5 characters fit when m_Size is 6, while at m_Size 5
// the buffer grows to 6. If growing fails the old text stays.
ruvoString& ruvoString::AssignBytes(const char* text, int length)
{
  // When the source lies in our own buffer it fits, so no resize frees it.
  if (length >= m_Size && SetSize(length + 1) != 0) {
    return *this;
  }
  // memmove, because the source may overlap the target, as when a string is assigned its own tail.
  std::memmove(m_Buffer.get(), text, static_cast<size_t>(length));
  m_Buffer[length] = '\0';
  return *this;
}

ruvoString& ruvoString::operator=(const ruvoString& other)
{
  if (this != &other) {
    Copy(other.GetCStr());
  }
  return *this;
}

ruvoString& ruvoString::operator=(const wxString& text)
{
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return Copy(utf8.data());
}

ruvoString& ruvoString::operator=(double value)
{
  NPrintf(32, "%.16g", value);
  return *this;
}

ruvoString& ruvoString::Copy(const char* text)
{
  if (text == nullptr) {
    if (m_Size == 0) {
      AssignBytes("", 0);
    }
    return *this;
  }
  if (m_Size > 0 && text == m_Buffer.get()) {
    return *this;
  }
  return AssignBytes(text, TextLength(text));
}

ruvoString& ruvoString::Set(const char* text)
{
  if (text == GetCStr()) {
    return *this;
  }
  // For an owned "abcdef", Set(GetCStr() + 2) moves "cdef" to the front of the same buffer.
  if (InBuffer(text, m_Buffer.get(), m_Size)) {
    // A part of our own buffer would dangle once it is freed: keep it owned.
    return AssignBytes(text, TextLength(text));
  }
  Release();
  m_Text = text;
  return *this;
}

int ruvoString::SetSize(int size)
{
  if (size < 0) {
    return -1;
  }
  if (size == 0) {
    Release();
    m_Text = "";
    return 0;
  }
  std::unique_ptr<char[]> buffer = NewBuffer(static_cast<size_t>(size));
  if (buffer == nullptr) {
    return -1;
  }
  const char* current = GetCStr();
  int keep = TextLength(current);
  // Cuts by bytes: "abcdef" with size 4 keeps 3, giving "abc". A multi-byte character can be split
  // here.
  if (keep > size - 1) {
    keep = size - 1;
  }
  if (keep > 0) {
    std::memcpy(buffer.get(), current, static_cast<size_t>(keep));
  }
  buffer[keep] = '\0';
  // Only now may the old buffer go, since `current` may have pointed into it until the copy was
  // done.
  Release();
  m_Buffer = std::move(buffer);
  m_Size = size;
  return 0;
}

int ruvoString::Length() const
{
  return TextLength(GetCStr());
}

wxString ruvoString::ToWxString() const
{
  return ToWxString(GetCStr());
}

bool ruvoString::MakeOwned()
{
  // For a null text Length() is 0, so SetSize(1) yields an owned empty string.
  return m_Size > 0 || SetSize(Length() + 1) == 0;
}

char* ruvoString::operator[](int i)
{
  if (!MakeOwned()) {
    // No buffer to hand out: a scratch byte keeps the caller from crashing.
    static thread_local char scratch[2];
    scratch[0] = scratch[1] = '\0';
    return scratch;
  }
  // The index is not checked. The pointer dangles after any call that replaces the buffer, such as
  // SetSize or an Append that has to grow.
  return m_Buffer.get() + i;
}

char* ruvoString::Duplicate() const
{
  const char* text = GetCStr();
  if (text == nullptr) {
    return nullptr;
  }
  // Counts the terminator, so an empty text still gives a one-byte array. A failed allocation also
  // returns null.
  const size_t n = std::strlen(text) + 1;
  std::unique_ptr<char[]> copy = NewBuffer(n);
  if (copy) {
    std::memcpy(copy.get(), text, n);
  }
  return copy.release(); // the caller's, freed with delete[]
}

ruvoString& ruvoString::Append(const char* text)
{
  if (text == nullptr) {
    return *this;
  }
  const int a = Length();
  const int b = TextLength(text);
  // The appended text may lie in our own buffer, which a resize frees.
  std::string own;
  if (InBuffer(text, m_Buffer.get(), m_Size)) {
    own.assign(text, static_cast<size_t>(b));
    text = own.c_str();
  }
  // With m_Size at 0 this is true even for an empty addition, so referenced text becomes owned
  // before the write. "abc" plus "de" grows to 7 bytes: 5 characters, the terminator and one
  // spare.
  if (a + b + 1 >= m_Size && SetSize(a + b + 2) != 0) {
    return *this;
  }
  std::memcpy(m_Buffer.get() + a, text, static_cast<size_t>(b));
  m_Buffer[a + b] = '\0';
  return *this;
}

ruvoString& ruvoString::operator<<(int value)
{
  char text[100];
  std::snprintf(text, sizeof text, "%d", value);
  return Append(text);
}

ruvoString& ruvoString::operator<<(double value)
{
  char text[100];
  FormatDouble(value, text, sizeof text);
  return Append(text);
}

int ruvoString::Compare(const char* a, const char* b)
{
  if (a == nullptr || b == nullptr) {
    return (a == b) ? 0 : (a == nullptr ? -1 : 1);
  }
  // strcmp promises only a sign, so it is reduced to -1, 0 or 1. It compares unsigned bytes, which
  // places non-ASCII UTF-8 after ASCII.
  const int c = std::strcmp(a, b);
  return (c > 0) - (c < 0);
}

bool ruvoString::StartsWith(const char* text) const
{
  return text != nullptr && ruvoScan::StartsWith(GetCStr(), text);
}

bool ruvoString::EndsWith(const char* text) const
{
  const char* t = GetCStr();
  if (t == nullptr || text == nullptr) {
    return false;
  }
  const size_t n = std::strlen(text);
  const size_t l = std::strlen(t);
  // The length test must come first: a longer argument would put t + l - n before the text.
  return n <= l && std::memcmp(t + l - n, text, n) == 0;
}

int ruvoString::FindFirst(const char* text) const
{
  const int n = TextLength(text);
  if (n == 0) {
    return 0;
  }
  const char* t = GetCStr();
  const int l = TextLength(t);
  // A null own text has l = 0 while n is at least 1, so the loop is skipped and t is not read.
  for (int p = 0; p + n <= l; ++p) {
    if (std::memcmp(t + p, text, static_cast<size_t>(n)) == 0) {
      return p;
    }
  }
  return -1;
}

int ruvoString::FindLast(const char* text) const
{
  const char* t = GetCStr();
  const int l = TextLength(t);
  const int n = TextLength(text);
  if (n == 0) {
    return l;
  }
  // Starts at the last place the text can fit: for "ab" in "abcab", 5 - 2 = 3, which matches. A
  // longer text starts below 0 and gives -1.
  for (int p = l - n; p >= 0; --p) {
    if (std::memcmp(t + p, text, static_cast<size_t>(n)) == 0) {
      return p;
    }
  }
  return -1;
}

int ruvoString::FindLastChar(char c) const
{
  const char* t = GetCStr();
  for (int p = TextLength(t) - 1; p >= 0; --p) {
    if (t[p] == c) {
      return p;
    }
  }
  return -1;
}

ruvoString& ruvoString::Erase(int start, int end)
{
  if (!MakeOwned()) {
    return *this;
  }
  const int l = Length();
  if (end == -1 || end >= l - 1) {
    end = l - 1;
  }
  if (start < 0 || start >= l || end < start) {
    return *this;
  }
  // l - end bytes are the tail plus its terminator. Erase(1, 2) on "abcdef" moves the 4 bytes from
  // index 3 to index 1, giving "adef".
  std::memmove(m_Buffer.get() + start, m_Buffer.get() + end + 1, static_cast<size_t>(l - end));
  return *this;
}

ruvoString& ruvoString::Replace(char from, char to)
{
  // The null test precedes MakeOwned, which would turn null into an empty string.
  if (GetCStr() == nullptr || !MakeOwned()) {
    return *this;
  }
  for (char* p = m_Buffer.get(); *p; ++p) {
    if (*p == from) {
      *p = to;
    }
  }
  return *this;
}

const char* ruvoString::BaseName(const char* path)
{
  if (path == nullptr) {
    return nullptr;
  }
  // A '/' wins even when a '\' comes later, so "a/b\c" gives "b\c"; StripFileName cuts at
  // whichever comes last. The result points into `path` and lives no longer than it.
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    slash = std::strrchr(path, '\\');
  }
  return slash ? slash + 1 : path;
}

ruvoString& ruvoString::StripFileName()
{
  const char* t = GetCStr();
  const int l = TextLength(t);
  std::string folder;
  if (l > 0 && l <= kMaxPathOnly) {
    int i = l - 1;
    while (i >= 0 && t[i] != '/' && t[i] != '\\') {
      --i;
    }
    if (i >= 0) {
      // "/usr/lib" stops at i = 4 and gives "/usr"; "/lib" stops at 0 and keeps the one character
      // "/".
      folder.assign(t, static_cast<size_t>(i == 0 ? 1 : i));
    } else if (l >= 2 && t[1] == ':' &&
               ((t[0] >= 'a' && t[0] <= 'z') || (t[0] >= 'A' && t[0] <= 'Z'))) {
      folder.assign(t, 2);
      folder += '.';
    }
  }
  return Copy(folder.c_str());
}

int ruvoString::VPrintf(char* buffer, int size, const char* format, va_list args)
{
  // Has to live until vsnprintf returns; the destructor then restores the thread's locale.
  CLocaleScope c;
  return std::vsnprintf(
    buffer, static_cast<size_t>(size < 0 ? 0 : size), format ? format : "", args);
}

int ruvoString::NPrintf(int size, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  int result = -1;
  if (size <= 0) {
    // Measure first: the arguments may point into the buffer freed below.
    result = VPrintf(nullptr, 0, format, args);
    SetSize(0);
  } else {
    // A fresh buffer, so the arguments may be this string's own text.
    std::unique_ptr<char[]> buffer = NewBuffer(static_cast<size_t>(size));
    if (buffer) {
      // The result counts the uncut output: size 4 with "%d" and 12345 stores "123" and returns 5.
      // It stays -1 when no buffer was available.
      result = VPrintf(buffer.get(), size, format, args);
      buffer[size - 1] = '\0';
      Release();
      m_Buffer = std::move(buffer);
      m_Size = size;
    }
  }
  va_end(args);
  return result;
}

int ruvoString::Printf(const char* format, ...)
{
  char text[kPrintfSize];
  va_list args;
  va_start(args, format);
  VPrintf(text, kPrintfSize, format, args);
  va_end(args);
  // Measured from the text, since VPrintf would report the uncut length. "%d" with 42 therefore
  // returns 3, the size with terminator.
  const int length = TextLength(text);
  std::unique_ptr<char[]> buffer = NewBuffer(static_cast<size_t>(length) + 1);
  if (buffer == nullptr) {
    return -1;
  }
  std::memcpy(buffer.get(), text, static_cast<size_t>(length) + 1);
  Release();
  m_Buffer = std::move(buffer);
  m_Size = length + 1;
  return m_Size;
}

wxString ruvoString::Format(const char* format, ...)
{
  // A buffer per call, not one shared: safe from any thread.
  char text[kPrintfSize];
  va_list args;
  va_start(args, format);
  VPrintf(text, kPrintfSize, format, args);
  va_end(args);
  return ToWxString(text);
}

wxString ruvoString::ToWxString(const char* text)
{
  if (text == nullptr || *text == '\0') {
    return wxString();
  }
  const size_t length = std::strlen(text);
  // FromUTF8 yields an empty string for invalid input. The text is known to be non-empty here, so
  // an empty result means that decoding failed.
  wxString result = wxString::FromUTF8(text, length);
  if (result.empty()) {
    // A cut may leave half a character at the end; other text that is not
    // UTF-8 keeps its bytes.
    const size_t complete = CompleteUTF8Prefix(text, length);
    if (complete > 0 && complete < length) {
      result = wxString::FromUTF8(text, complete);
    }
    // Still empty means the bad bytes are not just a cut at the end, or nothing precedes the cut.
    // Latin-1 maps every byte to one character, so this step accepts them all.
    if (result.empty()) {
      result = wxString(text, wxConvISO8859_1, length);
    }
  }
  return result;
}
