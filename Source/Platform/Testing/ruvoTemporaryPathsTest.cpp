/*
 * Exercises a process-wide register of temporary files and folders, and the signal handling that
 * clears it. Paths made by MakeFile and MakeFolder are registered at once; they leave the register
 * when they are unregistered, renamed into place or removed by RemoveAll. The tests work in a
 * folder of their own and look at what is left on disk. Those that end the process do so in a
 * child, so that the parent can inspect the folder afterwards.
 */
#include "ruvoTemporaryPaths.h"
#include "ruvoInterruptCleanup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// A private folder for one test, removed afterwards.
class TemporaryPaths : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/ruvoTemporaryPathsXXXXXX";
    // A fatal failure here keeps the test body from running, so no test works with an empty
    // m_Root.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_Root = pattern;
  }
  void TearDown() override
  {
    // The register outlives a single test, so paths still in it are cleared before the next one
    // starts.
    ruvoTemporaryPaths::RemoveAll();
    std::error_code error;
    // The overload with an error code does not throw for a folder that cannot be removed.
    fs::remove_all(m_Root, error);
  }

  // A registered folder holding a file, a sub-folder and a link to a folder
  // outside it; the outside folder holds a file that must survive.
  std::string MakeFilledFolder()
  {
    const fs::path outside = m_Root / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "kept";
    std::string pattern = (m_Root / "run.XXXXXX").string();
    // The final name is written into the string's own buffer, which is why the pattern can be
    // returned as the path. EXPECT is used because ASSERT cannot return from a function with a
    // result.
    EXPECT_NE(ruvoTemporaryPaths::MakeFolder(pattern.data()), nullptr);
    const fs::path folder = pattern;
    fs::create_directories(folder / "cache" / "deep");
    std::ofstream(folder / "cache" / "deep" / "part.lis") << "1 2 3";
    // A removal that followed this link would delete keep.txt.
    fs::create_directory_symlink(outside, folder / "link");
    return pattern;
  }

  // A registered file beside `target`, as a writer makes it.
  std::string MakeFileBeside(const fs::path& target)
  {
    // Staying in the target's folder keeps a later rename within one file system.
    std::string pattern = target.string() + ".XXXXXX";
    const int fd = ruvoTemporaryPaths::MakeFile(pattern.data());
    EXPECT_GE(fd, 0);
    // This text later tells a replaced target, which reads "half", from an untouched one, which
    // reads "old".
    EXPECT_EQ(::write(fd, "half", 4), 4);
    ::close(fd);
    return pattern;
  }

  fs::path m_Root;
};
} // namespace

TEST_F(TemporaryPaths, RemoveAllTakesRegisteredPathsAndFollowsNoLink)
{
  const std::string folder = MakeFilledFolder();
  const std::string file = MakeFileBeside(m_Root / "out.inp");
  // The target itself is never registered, so it must survive the removal of the temporary beside
  // it.
  std::ofstream(m_Root / "out.inp") << "earlier result";
  EXPECT_TRUE(ruvoTemporaryPaths::IsRegistered(folder));
  EXPECT_TRUE(ruvoTemporaryPaths::IsRegistered(file));

  ruvoTemporaryPaths::RemoveAll();
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::exists(m_Root / "outside" / "keep.txt"));
  EXPECT_TRUE(fs::exists(m_Root / "out.inp"));
  EXPECT_FALSE(ruvoTemporaryPaths::IsRegistered(folder));
  EXPECT_FALSE(ruvoTemporaryPaths::IsRegistered(file));
}

TEST_F(TemporaryPaths, UnregisteredPathsStayAndFailedMakesRegisterNothing)
{
  const std::string renamed = MakeFileBeside(m_Root / "out.vtk");
  // This rename bypasses the register, so the old name has to be unregistered by hand.
  ASSERT_EQ(0, std::rename(renamed.c_str(), (m_Root / "out.vtk").c_str()));
  ruvoTemporaryPaths::Unregister(renamed);
  ruvoTemporaryPaths::Unregister(renamed); // twice is harmless
  const fs::path kept = m_Root / "kept";
  fs::create_directory(kept);
  ruvoTemporaryPaths::Register(kept.string(), true);
  ruvoTemporaryPaths::Unregister(kept.string());

  std::string badFolder = (m_Root / "missing" / "run.XXXXXX").string();
  EXPECT_EQ(ruvoTemporaryPaths::MakeFolder(badFolder.data()), nullptr);
  std::string badFile = (m_Root / "missing" / "out.XXXXXX").string();
  EXPECT_LT(ruvoTemporaryPaths::MakeFile(badFile.data()), 0);
  // The parent folder exists here; the make fails because the name has no X characters to replace.
  std::string badPattern = (m_Root / "no-pattern").string();
  EXPECT_EQ(ruvoTemporaryPaths::MakeFolder(badPattern.data()), nullptr);
  EXPECT_FALSE(ruvoTemporaryPaths::IsRegistered(badFolder));
  EXPECT_FALSE(ruvoTemporaryPaths::IsRegistered(badPattern));

  ruvoTemporaryPaths::RemoveAll();
  EXPECT_TRUE(fs::exists(m_Root / "out.vtk"));
  EXPECT_TRUE(fs::is_directory(kept));
}

namespace {
// A missing file reads as an empty string, so a comparison with "old" or "half" fails instead of
// throwing.
std::string Read(const fs::path& path)
{
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

// Held renames replace nothing until RenameAll; what is dropped, refused or
// interrupted leaves every target as it was and no temporary behind.
TEST_F(TemporaryPaths, HeldRenamesReplaceEveryTargetTogetherOrNone)
{
  // How a case ends its hold: by carrying out the renames, by letting the holder go out of scope,
  // or by a RemoveAll while the holder still exists.
  enum class End
  {
    RenameAll,
    Dropped,
    Interrupted
  };
  struct Case
  {
    const char* name;
    End end;
    const char* blocker; // a folder at this target, or a file at its parent
    bool ok;
    std::string report; // with <root> for the folder
  };
  const Case cases[] = {
    { "all renamed", End::RenameAll, nullptr, true, "" },
    { "dropped", End::Dropped, nullptr, false, "" },
    { "interrupted", End::Interrupted, nullptr, false, "" },
    // Seen before any rename: nothing is replaced.
    { "folder at the last target",
      End::RenameAll,
      "c",
      false,
      "Cannot replace <root>/c: Is a directory" },
    // Seen only by the rename itself, after the first target was replaced.
    { "file in the way of the last target",
      End::RenameAll,
      "d",
      false,
      "Cannot replace <root>/d/c: Not a directory\nReplaced before the failure: <root>/a, "
      "<root>/b\nLeft as they were: <root>/d/c" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = m_Root / c.name;
    fs::create_directory(root);
    // In this case d is a regular file, so the target d/c cannot exist and its rename fails with
    // "Not a directory".
    const bool parentIsFile = c.blocker != nullptr && std::string(c.blocker) == "d";
    std::vector<fs::path> targets = { root / "a",
                                      root / "b",
                                      parentIsFile ? root / "d" / "c" : root / "c" };
    for (const fs::path& target : targets) {
      // The target d/c is skipped, since there is no folder d to create it in.
      if (!parentIsFile || target.filename() != "c") {
        std::ofstream(target) << "old";
      }
    }
    if (c.blocker != nullptr) {
      // For "c" this removes the old file so that a folder can take its name; for "d" there is
      // nothing to remove yet.
      fs::remove(root / c.blocker);
      if (parentIsFile) {
        std::ofstream(root / "d") << "old";
      } else {
        fs::create_directory(root / c.blocker);
      }
    }
    // Declared outside the block, so the paths can be checked after the holder is destroyed.
    std::vector<std::string> temps;
    std::string report = "unset";
    bool ok = false;
    {
      ruvoTemporaryPaths::HeldRenames held;
      held.Hold();
      for (const fs::path& target : targets) {
        // Using the file name alone puts the temporary for d/c directly in root, where it can be
        // created.
        temps.push_back(MakeFileBeside(root / target.filename()));
        // During a hold, 0 means that the rename was noted, not that it was done; the checks below
        // still find each temporary in place.
        EXPECT_EQ(0, ruvoTemporaryPaths::RenameIntoPlace(temps.back(), target.string()));
      }
      held.Stop();
      EXPECT_EQ(3u, held.Count());
      for (std::size_t k = 0; k < targets.size(); ++k) {
        EXPECT_TRUE(ruvoTemporaryPaths::IsRegistered(temps[k]));
        EXPECT_TRUE(fs::exists(temps[k]));
        // The blocked targets are a folder or do not exist, so they have no old text to compare.
        if (fs::is_regular_file(targets[k])) {
          EXPECT_EQ("old", Read(targets[k]));
        }
      }
      if (c.end == End::RenameAll) {
        ok = held.RenameAll(report);
      } else if (c.end == End::Interrupted) {
        // The temporaries are removed first and the holder is destroyed afterwards, so its cleanup
        // has to cope with missing files.
        ruvoTemporaryPaths::RemoveAll();
      }
    }
    std::string expected = c.report;
    // Each placeholder, 6 characters long, is replaced in turn until none is found; an empty
    // report skips the loop.
    for (std::string::size_type at; (at = expected.find("<root>")) != std::string::npos;) {
      expected.replace(at, 6, root.string());
    }
    if (c.end == End::RenameAll) {
      EXPECT_EQ(c.ok, ok);
      EXPECT_EQ(expected, report);
    }
    // The folder at c is noticed before any rename, so a and b stay "old". The failure at d/c
    // comes at the third rename, when a and b already read "half".
    const bool replaced = c.ok || (c.blocker != nullptr && parentIsFile);
    EXPECT_EQ(replaced ? "half" : "old", Read(root / "a"));
    EXPECT_EQ(replaced ? "half" : "old", Read(root / "b"));
    if (c.blocker == nullptr) {
      EXPECT_EQ(c.ok ? "half" : "old", Read(root / "c"));
    }
    // No temporary may remain in any of the endings, including the renames that failed.
    for (const std::string& temp : temps) {
      EXPECT_FALSE(fs::exists(temp));
      EXPECT_FALSE(ruvoTemporaryPaths::IsRegistered(temp));
    }
  }
  // Without a hold the rename is immediate.
  const std::string temp = MakeFileBeside(m_Root / "now");
  EXPECT_EQ(0, ruvoTemporaryPaths::RenameIntoPlace(temp, (m_Root / "now").string()));
  EXPECT_EQ("half", Read(m_Root / "now"));
  EXPECT_FALSE(ruvoTemporaryPaths::IsRegistered(temp));
  const std::string blocked = MakeFileBeside(m_Root / "now");
  fs::create_directory(m_Root / "dir");
  std::ofstream(m_Root / "dir" / "x") << "x";
  // A file cannot replace a folder. The failed rename leaves the temporary registered, so TearDown
  // still removes it.
  EXPECT_EQ(-1, ruvoTemporaryPaths::RenameIntoPlace(blocked, (m_Root / "dir").string()));
  EXPECT_TRUE(ruvoTemporaryPaths::IsRegistered(blocked));
}

TEST_F(TemporaryPaths, AFileMadeWithAModeGetsItLessTheUmask)
{
  // The mask 027 takes away group write and all rights of others: 0666 becomes 0640, 0644 becomes
  // 0640, and 0600 is unchanged.
  const mode_t saved = ::umask(027);
  const struct
  {
    mode_t asked;
    mode_t got;
  } cases[] = { { 0666, 0640 }, { 0600, 0600 }, { 0644, 0640 } };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    std::string pattern = (m_Root / "out.vtk.tmpXXXXXX").string();
    const int fd = ruvoTemporaryPaths::MakeFile(pattern.data(), c.asked);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(std::string::npos, pattern.find("XXXXXX"));
    EXPECT_TRUE(ruvoTemporaryPaths::IsRegistered(pattern));
    struct stat info;
    ASSERT_EQ(0, ::stat(pattern.c_str(), &info));
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(c.got, info.st_mode & 07777);
  }
  ::umask(saved);

  std::string missing = (m_Root / "missing" / "out.XXXXXX").string();
  EXPECT_LT(ruvoTemporaryPaths::MakeFile(missing.data(), 0666), 0);
  // MakeFile has to leave errno as the failing step set it, because callers read the reason there.
  EXPECT_EQ(ENOENT, errno);
  EXPECT_FALSE(ruvoTemporaryPaths::IsRegistered(missing));
  std::string bare = (m_Root / "no-pattern").string();
  EXPECT_LT(ruvoTemporaryPaths::MakeFile(bare.data(), 0666), 0);
  EXPECT_EQ(EINVAL, errno);
  EXPECT_FALSE(fs::exists(bare));
}

TEST_F(TemporaryPaths, PathsMadeByManyThreadsAreAllRegistered)
{
  constexpr int kThreads = 8;
  constexpr int kEach = 24;
  // Sized before the threads start, and each thread touches its own list only, so the register is
  // the only thing they share.
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t, &made] {
      for (int i = 0; i < kEach; ++i) {
        std::string pattern = (m_Root / ("t" + std::to_string(t) + ".XXXXXX")).string();
        // Even rounds make folders and odd rounds make files. The paths given up below come from
        // rounds 3, 7, 11 and so on, so they are files, which unlink can remove.
        if ((i % 2) == 0) {
          if (ruvoTemporaryPaths::MakeFolder(pattern.data()) != nullptr) {
            made[t].push_back(pattern);
          }
        } else {
          const int fd = ruvoTemporaryPaths::MakeFile(pattern.data());
          if (fd >= 0) {
            ::close(fd);
            made[t].push_back(pattern);
          }
        }
        // Every other path is done with at once, as a finished write is.
        if ((i % 4) == 3) {
          ::unlink(made[t].back().c_str());
          // The path is read from the list, so it must be unregistered before pop_back destroys
          // it.
          ruvoTemporaryPaths::Unregister(made[t].back());
          made[t].pop_back();
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  std::size_t total = 0;
  for (const auto& paths : made) {
    total += paths.size();
    for (const std::string& path : paths) {
      EXPECT_TRUE(ruvoTemporaryPaths::IsRegistered(path)) << path;
    }
  }
  // Each thread keeps 24 - 24 / 4 = 18 paths, so 8 threads keep 144. A failed make would lower the
  // total.
  EXPECT_EQ(total, static_cast<std::size_t>(kThreads * (kEach - kEach / 4)));
  ruvoTemporaryPaths::RemoveAll();
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(m_Root)) {
    left.push_back(entry.path().filename().string());
  }
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(TemporaryPaths, RemoveAllAndExitEndsTheProcessWithTheStatus)
{
  const fs::path target = m_Root / "out.cdb";
  // The paths are made inside the child, because the child's register is the one that has to be
  // cleared.
  EXPECT_EXIT(
    {
      MakeFilledFolder();
      MakeFileBeside(target);
      ruvoTemporaryPaths::RemoveAllAndExit(143);
    },
    ::testing::ExitedWithCode(143),
    "");
  // The child's paths are gone; only the folder outside them is left.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(m_Root)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{ "outside" });
}

// Each signal, sent to the process, ends it with 128 + the signal after the
// registered paths are removed; the main thread is busy meanwhile.
TEST_F(TemporaryPaths, InterruptSignalsRemoveThePathsAndExitWith128PlusTheSignal)
{
  for (int signal : { SIGINT, SIGTERM, SIGHUP }) {
    SCOPED_TRACE(signal);
    // The child first restores the default action, since a signal that is ignored at Install stays
    // ignored. The endless pause leaves the cleanup as the only way out; SIGINT, for example, is 2
    // and gives status 130.
    EXPECT_EXIT(
      {
        ::signal(signal, SIG_DFL);
        if (!ruvoInterruptCleanup::Install()) {
          ::_exit(1);
        }
        MakeFilledFolder();
        MakeFileBeside(m_Root / "out.vtk");
        ::kill(::getpid(), signal);
        for (;;) {
          ::pause();
        }
      },
      ::testing::ExitedWithCode(128 + signal),
      "");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_Root)) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{ "outside" });
    // Removed by hand, as it was never registered, so that the next signal starts with an empty
    // folder.
    fs::remove_all(m_Root / "outside");
  }
}

TEST_F(TemporaryPaths, ASignalIgnoredAtStartStaysIgnored)
{
  // SIGHUP is sent first: if it were acted on, the status could be 128 + 1 = 129 instead of the
  // 143 that SIGTERM gives.
  EXPECT_EXIT(
    {
      ::signal(SIGHUP, SIG_IGN);
      ::signal(SIGTERM, SIG_DFL);
      if (!ruvoInterruptCleanup::Install()) {
        ::_exit(1);
      }
      MakeFilledFolder();
      ::kill(::getpid(), SIGHUP); // discarded
      ::kill(::getpid(), SIGTERM);
      for (;;) {
        ::pause();
      }
    },
    ::testing::ExitedWithCode(128 + SIGTERM),
    "");
}
