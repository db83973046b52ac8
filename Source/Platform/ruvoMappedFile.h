#ifndef ruvoMappedFile_h
#define ruvoMappedFile_h

#include <cstddef>
#include <string>

// A regular, non-empty file mapped read-only for the lifetime of the object,
// so a checker can walk its bytes without reading them into memory. When the
// file cannot be mapped, Data() is null and Error() says why, naming it.
class ruvoMappedFile
{
public:
  explicit ruvoMappedFile(const char* fileName);
  ~ruvoMappedFile();

  const char* Data() const { return m_Data; }
  std::size_t Size() const { return m_Size; }
  const std::string& Error() const { return m_Error; }

  ruvoMappedFile(const ruvoMappedFile&) = delete;
  ruvoMappedFile& operator=(const ruvoMappedFile&) = delete;

private:
  const char* m_Data = nullptr;
  std::size_t m_Size = 0;
  std::string m_Error;
};

#endif
