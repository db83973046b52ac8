/*
 * Checks a stdio stream that is opened on a descriptor and stores the reason of a failed write in
 * an int owned by the caller. One test makes writes fail, through /dev/full and through a file
 * size limit; the other writes a whole file and reads it back. The int has to outlive the stream,
 * because fclose may still write buffered data.
 */
#include "ruvoRecordingFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// stdio forgets why a buffered write failed; the stream keeps the first
// reason, whatever was written after it.
TEST(ruvoRecordingFile, KeepsTheFirstReasonAWriteFailed)
{
  const std::string block(1 << 16, 'x');
  {
    // On this device each write fails with ENOSPC.
    const int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    // Starting at -1 shows that opening the stream resets the value to 0.
    int error = -1;
    FILE* file = ruvoOpenRecordingFile(fd, &error);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(error, 0);
    for (int i = 0; i < 40; ++i) {
      std::fputs(block.c_str(), file);
    }
    // With errno cleared, the ENOSPC expected below has to come from the earlier failure that was
    // stored.
    errno = 0;
    std::fflush(file);
    EXPECT_TRUE(std::ferror(file));
    std::fclose(file);
    EXPECT_EQ(error, ENOSPC);
  }

  // A file size limit in a child (SIGXFSZ ignored) gives EFBIG.
  char pattern[] = "/tmp/ruvoRecordingXXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string path = std::string(pattern) + "/limited";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit is set in the child, so the test process keeps its own. One block is 65536 bytes,
    // far beyond the 1000 allowed.
    const rlimit limit{ 1000, 1000 };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int error = 0;
    FILE* file = ruvoOpenRecordingFile(::open(path.c_str(), O_WRONLY | O_CREAT, 0600), &error);
    for (int i = 0; file != nullptr && i < 4; ++i) {
      std::fputs(block.c_str(), file);
    }
    if (file != nullptr) {
      std::fclose(file);
    }
    ::_exit(error == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::filesystem::remove_all(pattern);
}

TEST(ruvoRecordingFile, WritesEverythingAndClosesItsDescriptor)
{
  char pattern[] = "/tmp/ruvoRecordingXXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string path = std::string(pattern) + "/out";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  int error = -1;
  FILE* file = ruvoOpenRecordingFile(fd, &error);
  ASSERT_NE(file, nullptr);
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    std::fprintf(file, "%d\n", i);
    expected += std::to_string(i) + "\n";
  }
  EXPECT_EQ(std::fclose(file), 0);
  EXPECT_EQ(error, 0);
  // This check comes before the next open, which could reuse the same descriptor number.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1); // closed with the stream
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            expected);
  std::filesystem::remove_all(pattern);
}
