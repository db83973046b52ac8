#include "ruvoVTKLegacyReader.h"

#include "ruvoMappedFile.h"
#include "ruvoVTKLegacyCheck.h"
#include "ruvoVTKLegacyParser.h"

#include <vtkUnstructuredGrid.h>

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace ruvoVTKLegacyReader {

Result Read(const char* data, std::size_t size, bool buildGrid, std::size_t blockSize)
{
  if (data != nullptr && size > 0) {
    // The pages of a mapped file mapped in one call rather than one fault
    // at a time (much cheaper on virtual machines); memory that is no
    // mapping is left as it is.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = begin & ~(page - 1);
    madvise(reinterpret_cast<void*>(first), begin + size - first, MADV_POPULATE_READ);
  }
  ruvoVTKLegacy::Parser parser(data, size, buildGrid, blockSize);
  Result result;
  if (parser.Run()) {
    result.Status = 0;
    result.Grid = parser.Grid();
    result.LeftOut = parser.LeftOut();
  } else {
    result.Reason = parser.Reason();
  }
  result.Kind = parser.KindCode();
  return result;
}

} // namespace ruvoVTKLegacyReader

int ruvoCheckVTKLegacyBuffer(const char* data, std::size_t size, std::string& reason)
{
  ruvoVTKLegacyReader::Result result = ruvoVTKLegacyReader::Read(data, size, false);
  reason = result.Reason;
  return result.Status;
}

int ruvoCheckVTKLegacyFile(const char* fileName, std::string& reason)
{
  reason.clear();
  const ruvoMappedFile file(fileName);
  if (file.Data() == nullptr) {
    reason = file.Error();
    return 1;
  }
  return ruvoCheckVTKLegacyBuffer(file.Data(), file.Size(), reason);
}
