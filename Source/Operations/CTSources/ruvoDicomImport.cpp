#include "ruvoDicomImport.h"

#include "ruvoAssertGuard.h"
#include "ruvoScan.h"
#include "ruvoString.h"

#include <gdcmReader.h>
#include <gdcmTag.h>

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
  while (count < maximum && start <= s.size()) {
    size_t end = s.find('\\', start);
    if (end == std::string_view::npos) {
      end = s.size();
    }
    if (!ruvoScan::ReadReal(ruvoScan::TrimBlanks(s.substr(start, end - start)), values[count])) {
      break;
    }
    ++count;
    start = end + 1;
  }
  return count;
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
  std::unique_ptr<MemoryBuffer> buffer;
  std::unique_ptr<std::istream> stream;
  if (inflated) {
    buffer.reset(new MemoryBuffer(*inflated));
    stream.reset(new std::istream(buffer.get()));
    reader.SetStream(*stream);
  } else {
    reader.SetFileName(fileName);
  }
  bool canRead = false;
  bool read = false;
  std::string failure;
  const std::string file = std::string("File <") + fileName + ">";
  if (!GuardGdcm(
        [&] {
          canRead = reader.CanRead();
          const gdcm::Tag pixelData(0x7fe0, 0x0010);
          read = canRead && (deflated ? reader.ReadUpToTag(pixelData, { pixelData })
                                      : reader.ReadSelectedTags(tags, true));
        },
        failure)) {
    return file + " can not be opened and will be skipped: " + failure;
  }
  if (!canRead) {
    return file + " can not be opened and will be skipped";
  }
  if (!read) {
    return std::string("Cannot read tags from file:<") + fileName + ">, this file will be skipped";
  }
  return std::string();
}

MemoryBuffer::MemoryBuffer(const std::string& bytes)
{
  char* begin = const_cast<char*>(bytes.data());
  setg(begin, begin, begin + bytes.size());
}

MemoryBuffer::pos_type MemoryBuffer::seekoff(off_type offset,
                                             std::ios_base::seekdir from,
                                             std::ios_base::openmode)
{
  char* base = from == std::ios_base::beg ? eback() : from == std::ios_base::cur ? gptr() : egptr();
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
