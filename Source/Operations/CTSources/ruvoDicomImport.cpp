/*
 * Splits backslash-separated decimal text into numbers, measures how finely those numbers were
 * written, and runs GDCM reads so that a failing assertion becomes a message. The decimal
 * functions walk the text with the same split, and two of them share one measuring pass. A tag
 * read first points the reader at a file or at bytes in memory, then works under the guard and
 * returns an empty string or the message. The stream over memory copies nothing, so the bytes must
 * outlive the stream, and the stream must outlive the read.
 */
#include "ruvoDicomImport.h"

#include "ruvoAssertGuard.h"
#include "ruvoScan.h"
#include "ruvoString.h"

#include <gdcmDataSet.h>
#include <gdcmReader.h>
#include <gdcmTag.h>

#include <algorithm>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

namespace ruvoDicomImport {

int ParseDecimals(const ruvoString& text, double* values, int maximum)
{
  const std::string_view s = text.GetCStr();
  int count = 0;
  size_t start = 0;
  // A start equal to the size still visits the empty field after a last backslash; one past it
  // ends the loop. For "0.5\0.7" start goes 0, 4, 8, and 8 is beyond the size of 7.
  while (count < maximum && start <= s.size()) {
    size_t end = s.find('\\', start);
    if (end == std::string_view::npos) {
      end = s.size();
    }
    // Reading stops at the first field that is not a number, so the count covers the leading good
    // values, not later ones.
    if (!ruvoScan::ReadReal(ruvoScan::TrimBlanks(s.substr(start, end - start)), values[count])) {
      break;
    }
    ++count;
    start = end + 1;
  }
  return count;
}

bool ReadExactDecimals(const ruvoString& text, double* values, int count)
{
  const std::string_view s = text.GetCStr();
  // Fields are counted separately because ParseDecimals stops at its maximum: with a count of 2 it
  // would accept "1\2\3", which has 3 fields. On a wrong field count the values stay untouched; a
  // bad later field leaves the earlier ones already set.
  int fields = 1;
  for (const char c : s) {
    fields += c == '\\' ? 1 : 0;
  }
  return fields == count && ParseDecimals(text, values, count) == count;
}

namespace {
// The decimal places and significant digits of the finest values as written.
void Precision(const ruvoString& text, int& places, int& digits)
{
  const std::string_view s = text.GetCStr();
  places = 0;
  digits = 0;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find('\\', start);
    if (end == std::string_view::npos) {
      end = s.size();
    }
    const std::string_view value = ruvoScan::TrimBlanks(s.substr(start, end - start));
    double read = 0.0;
    if (ruvoScan::ReadReal(value, read)) {
      // Without an exponent the search gives npos, which the minimum turns into the size, so the
      // mantissa is the whole value.
      const size_t exponent = std::min(value.find_first_of("eE"), value.size());
      const std::string_view mantissa = value.substr(0, exponent);
      const size_t point = mantissa.find('.');
      int valuePlaces =
        point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
      if (exponent < value.size()) {
        std::string_view power = value.substr(exponent + 1);
        if (!power.empty() && power.front() == '+') {
          power.remove_prefix(1);
        }
        long e = 0;
        if (ruvoScan::ReadInteger(power, e)) {
          // A negative power adds places and a positive one removes them: "5e-3" gives 0 + 3 = 3,
          // "1.5e3" gives 1 - 3 = -2, which the maximum below ignores. The clamp keeps a huge
          // exponent within int.
          valuePlaces -= static_cast<int>(std::max(-400L, std::min(400L, e)));
        }
      }
      int valueDigits = 0;
      bool leading = true;
      // Zeros count once a nonzero digit has been seen, so "100" has 3 digits and "0.0" has none.
      for (const char c : mantissa) {
        if (c >= '1' && c <= '9') {
          leading = false;
        }
        if (c >= '0' && c <= '9' && !leading) {
          ++valueDigits;
        }
      }
      // The two maxima may come from different values: "0.125\1234" gives 3 places and 4 digits.
      places = std::max(places, valuePlaces);
      digits = std::max(digits, valueDigits);
    }
    start = end + 1;
  }
}
} // namespace

int DecimalPlaces(const ruvoString& text)
{
  int places = 0;
  int digits = 0;
  Precision(text, places, digits);
  return places;
}

int SignificantDigits(const ruvoString& text)
{
  int places = 0;
  int digits = 0;
  Precision(text, places, digits);
  return digits;
}

std::string Written(const ruvoString& text)
{
  std::string written = text.GetCStr();
  while (!written.empty() && (written.back() == ' ' || written.back() == '\0')) {
    written.pop_back();
  }
  return written;
}

int ReadUnsignedShort(const gdcm::Tag& tag, const gdcm::DataSet& dataSet)
{
  if (!dataSet.FindDataElement(tag)) {
    return 0;
  }
  const gdcm::ByteValue* value = dataSet.GetDataElement(tag).GetByteValue();
  if (!value || !value->GetPointer() || value->GetLength() < 2) {
    return 0;
  }
  // Unsigned bytes keep a high byte from being sign-extended; the bytes 00 02 give 512. A stored 0
  // looks the same to the caller as an absent element.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(value->GetPointer());
  return bytes[0] | (bytes[1] << 8);
}

bool GuardGdcm(const std::function<void()>& work, std::string& failure)
{
  if (ruvoAssertGuard::Run(work, failure)) {
    return true;
  }
  failure = "GDCM: " + failure;
  return false;
}

std::string ReadSelectedTags(gdcm::Reader& reader,
                             const char* fileName,
                             const std::set<gdcm::Tag>& tags,
                             bool deflated,
                             const std::string* inflated)
{
  // Held until the return because the reader reads through it; with inflated bytes the reader must
  // not read again afterwards.
  const std::unique_ptr<std::istream> stream = SetSource(reader, fileName, inflated);
  bool canRead = false;
  bool read = false;
  std::string failure;
  const std::string file = std::string("Warning: File <") + fileName + ">";
  // Made outside the guarded work, which must own nothing.
  const gdcm::Tag pixelData(0x7fe0, 0x0010);
  const std::set<gdcm::Tag> pixelDataOnly = { pixelData };
  // The outcomes are tested from the earliest failure on: an assertion, then an unreadable file,
  // then a failed read. The order matters, as `read` is also false when CanRead was.
  if (!GuardGdcm(
        [&] {
          canRead = reader.CanRead();
          read = canRead && (deflated ? reader.ReadUpToTag(pixelData, pixelDataOnly)
                                      : reader.ReadSelectedTags(tags, true));
        },
        failure)) {
    return file + " can not be opened and will be skipped: " + failure;
  }
  if (!canRead) {
    return file + " can not be opened and will be skipped";
  }
  if (!read) {
    return std::string("Warning: Cannot read tags from file:<") + fileName +
           ">, this file will be skipped";
  }
  return std::string();
}

namespace {
// An input stream over a buffer of its own.
class MemoryStream : public std::istream
{
public:
  explicit MemoryStream(const std::string& bytes)
    : std::istream(nullptr)
    , m_Buffer(bytes)
  {
    // The base class is built before m_Buffer, so it starts without a buffer; setting it here also
    // clears the error state that the null buffer left.
    rdbuf(&m_Buffer);
  }

private:
  MemoryBuffer m_Buffer;
};
} // namespace

std::unique_ptr<std::istream> SetSource(gdcm::Reader& reader,
                                        const char* fileName,
                                        const std::string* inflated)
{
  if (!inflated) {
    reader.SetFileName(fileName);
    return nullptr;
  }
  // On the heap, so the address given to the reader stays valid when ownership passes to the
  // caller.
  std::unique_ptr<std::istream> stream(new MemoryStream(*inflated));
  reader.SetStream(*stream);
  return stream;
}

MemoryBuffer::MemoryBuffer(const std::string& bytes)
{
  // setg wants a mutable pointer, but there is no put area, so nothing is written through it.
  char* begin = const_cast<char*>(bytes.data());
  setg(begin, begin, begin + bytes.size());
}

MemoryBuffer::pos_type MemoryBuffer::seekoff(off_type offset,
                                             std::ios_base::seekdir from,
                                             std::ios_base::openmode)
{
  char* base = from == std::ios_base::beg ? eback() : from == std::ios_base::cur ? gptr() : egptr();
  // Distances are compared before a pointer is formed, so no pointer outside the buffer arises. At
  // byte 4 of 10, an offset from the current position may be -4 to 6; the end itself is a valid
  // target.
  if (offset < eback() - base || offset > egptr() - base) {
    return pos_type(off_type(-1));
  }
  setg(eback(), base + offset, egptr());
  return pos_type(gptr() - eback());
}

MemoryBuffer::pos_type MemoryBuffer::seekpos(pos_type position, std::ios_base::openmode which)
{
  return seekoff(off_type(position), std::ios_base::beg, which);
}

} // namespace ruvoDicomImport
