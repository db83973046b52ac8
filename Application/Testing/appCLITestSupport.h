// Runs the built console program in a folder with standard input closed and
// a private HOME, and collects its exit status and both output streams.
#ifndef appCLITestSupport_h
#define appCLITestSupport_h

#include "ruvoFolderListing.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

struct appCLIResult
{
  // Stays -1 when the pipes cannot be made. Otherwise it is the exit code, or 128 plus the signal
  // number: an abort, signal 6, gives 134.
  int status = -1;
  std::string out;
  std::string err;
};

inline appCLIResult appRunCLI(const std::vector<std::string>& args,
                              const std::string& folder,
                              const std::string& home)
{
  appCLIResult result;
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) {
    return result;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    ::close(0);
    // Status 127 marks a child that could not enter the folder or start the program. _exit skips
    // the exit handlers and stream buffers inherited from the test process.
    if (::chdir(folder.c_str()) != 0) {
      ::_exit(127);
    }
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    std::vector<char*> argv;
    std::string program = QUORVEL_CLI_PROGRAM;
    argv.push_back(&program[0]);
    // execv takes pointers to writable characters, so the arguments are copied; the copy must live
    // until the call.
    std::vector<std::string> copy = args;
    for (std::string& a : copy) {
      argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // Both pipes are read in turn as data arrives. Reading one to its end first could block for
  // good, with the child waiting to write into the other, full one.
  pollfd fds[2] = { { out[0], POLLIN, 0 }, { err[0], POLLIN, 0 } };
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      break;
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || (fds[k].revents & (POLLIN | POLLHUP)) == 0) {
        continue;
      }
      const ssize_t n = ::read(fds[k].fd, buffer, sizeof(buffer));
      if (n <= 0) {
        ::close(fds[k].fd);
        // poll skips negative descriptors, so a finished stream is no longer reported while the
        // other one goes on.
        fds[k].fd = -1;
        --open;
      } else {
        (k == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// The names in `folder`, without "." and "..".
inline std::vector<std::string> Entries(const std::filesystem::path& folder)
{
  std::vector<std::string> names;
  ruvoFolderListing::List(folder.c_str(), names);
  std::vector<std::string> entries;
  for (const std::string& name : names) {
    if (name != "." && name != "..") {
      entries.push_back(name);
    }
  }
  return entries;
}

#endif
