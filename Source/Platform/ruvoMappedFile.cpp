/*
 * The constructor opens, checks and maps a file, closing the descriptor on each path after a
 * successful open; the destructor undoes the mapping. A step that fails stores its message in
 * m_Error and leaves m_Data null, which is how the destructor knows there is nothing to unmap.
 */
#include "ruvoMappedFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

ruvoMappedFile::ruvoMappedFile(const char* fileName)
{
  if (fileName == nullptr || *fileName == '\0') {
    m_Error = "no file name";
    return;
  }
  const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    m_Error = std::string("cannot open ") + fileName + ": " + std::strerror(errno);
    return;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    m_Error = std::string(fileName) + " is not a regular file";
    return;
  }
  // mmap refuses a length of 0, so an empty file is turned away here with its own message.
  if (info.st_size == 0) {
    ::close(fd);
    m_Error = std::string(fileName) + " is empty";
    return;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) {
    m_Error = std::string("cannot map ") + fileName + ": " + std::strerror(errno);
    return;
  }
  m_Data = static_cast<const char*>(mapped);
  m_Size = size;
}

ruvoMappedFile::~ruvoMappedFile()
{
  if (m_Data != nullptr) {
    ::munmap(const_cast<char*>(m_Data), m_Size);
  }
}
