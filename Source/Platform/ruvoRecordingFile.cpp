/*
 * Builds a stdio stream on a descriptor with fopencookie, whose write and close callbacks share
 * one heap-allocated Target. Both callbacks store errno through firstError only while it is still
 * 0, so a later failure does not hide the first. The Target is freed by Close, or by
 * ruvoOpenRecordingFile when no stream was made.
 */
#include "ruvoRecordingFile.h"

#include <cerrno>
#include <unistd.h>

namespace {

struct Target
{
  int fd;
  int* firstError;
};

ssize_t WriteAll(void* cookie, const char* data, size_t size)
{
  auto* target = static_cast<Target*>(cookie);
  size_t done = 0;
  while (done < size) {
    const ssize_t written = ::write(target->fd, data + done, size - done);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      // A write that returns 0 sets no errno, so EIO is supplied to keep firstError from staying
      // 0.
      if (written == 0) {
        errno = EIO;
      }
      if (*target->firstError == 0) {
        *target->firstError = errno;
      }
      // stdio takes a short count as the failure.
      return static_cast<ssize_t>(done);
    }
    done += static_cast<size_t>(written);
  }
  return static_cast<ssize_t>(done);
}

int Close(void* cookie)
{
  auto* target = static_cast<Target*>(cookie);
  const int result = ::close(target->fd);
  if (result != 0 && *target->firstError == 0) {
    *target->firstError = errno;
  }
  delete target;
  return result;
}

} // namespace

FILE* ruvoOpenRecordingFile(int fd, int* firstError)
{
  *firstError = 0;
  auto* target = new Target{ fd, firstError };
  cookie_io_functions_t functions{};
  functions.write = &WriteAll;
  functions.close = &Close;
  FILE* file = ::fopencookie(target, "w", functions);
  if (file == nullptr) {
    delete target;
  }
  return file;
}
