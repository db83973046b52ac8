// Whole runs of the console program interrupted by a signal: the private
// folders of the run and the files beside its output are removed and the
// exit status is 128 + the signal.
#include "appCLITestSupport.h"
#include "ruvoFolderListing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {
// 10 x 10 x 10 hexahedra of 1 mm in an Abaqus file, a 13^3 float CT around
// them and a configuration of 100 steps: a billion samples, so the mapping
// is still running whenever the signal comes.
void WriteInputs(const fs::path& folder)
{
  const int n = 10;
  auto node = [n](int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); };
  std::ofstream mesh(folder / "m.inp");
  mesh << "*Heading\n*Node\n";
  for (int k = 0; k <= n; ++k) {
    for (int j = 0; j <= n; ++j) {
      for (int i = 0; i <= n; ++i) {
        mesh << node(i, j, k) << ", " << i << ", " << j << ", " << k << "\n";
      }
    }
  }
  mesh << "*Element, type=C3D8, Elset=BOX\n";
  int id = 1;
  for (int k = 0; k < n; ++k) {
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        mesh << id++ << ", " << node(i, j, k) << ", " << node(i + 1, j, k) << ", "
             << node(i + 1, j + 1, k) << ", " << node(i, j + 1, k) << ", " << node(i, j, k + 1)
             << ", " << node(i + 1, j, k + 1) << ", " << node(i + 1, j + 1, k + 1) << ", "
             << node(i, j + 1, k + 1) << "\n";
      }
    }
  }
  const int d = n + 3;
  std::ofstream ct(folder / "ct.vtk");
  ct << "# vtk DataFile Version 3.0\nct\nASCII\nDATASET STRUCTURED_POINTS\nDIMENSIONS " << d << " "
     << d << " " << d << "\nORIGIN -1 -1 -1\nSPACING 1 1 1\nPOINT_DATA " << d * d * d
     << "\nSCALARS HU float 1\nLOOKUP_TABLE default\n";
  for (int v = 0; v < d * d * d; ++v) {
    ct << 500 + v % 7 << "\n";
  }
  std::ofstream(folder / "conf.xml")
    << "<?xml version=\"1.0\"?>\n<CONFIGURATION Version=\"2\">"
       "<CT_DENSITOMETRIC_CALIBRATION ROIntercept=\"0\" ROSlope=\"0.001\" "
       "ROCalibrationCorrectionIsActive=\"false\"/>"
       "<DENSITY_ELASTICITY_RELATIONSHIP IntervalsType=\"SINGLE\" MinElasticity=\"0\" "
       "MaxElasticity=\"1e9\"><DENSITY_SINGLE_INTERVAL a=\"0\" b=\"6850\" c=\"1.49\"/>"
       "</DENSITY_ELASTICITY_RELATIONSHIP>"
       "<YOUNGMODULE CalculationModality=\"HU\" StepsNumber=\"100\"/>"
       "<ADVANCED RhoUsage=\"rhoQCT\" PoissonRatio=\"0.3\" "
       "ElasticityBoundsOnIntegration=\"false\"/></CONFIGURATION>\n";
}

std::string Joined(const std::vector<std::string>& names)
{
  std::string text;
  for (const std::string& name : names) {
    text += name + " ";
  }
  return text;
}

class appRunInterrupt : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/qvl-interrupt.XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    m_Root = pattern;
    for (const char* name : { "tmp", "home", "work", "logs" }) {
      fs::create_directory(m_Root / name);
    }
    WriteInputs(m_Root / "work");
  }
  void TearDown() override
  {
    std::error_code error;
    fs::remove_all(m_Root, error);
  }

  // Starts the program with the default action for the three signals, none
  // blocked, TMPDIR and HOME private and both outputs in files.
  pid_t Start(const std::string& tag)
  {
    const std::string out = (m_Root / "logs" / (tag + ".out")).string();
    const std::string err = (m_Root / "logs" / (tag + ".err")).string();
    const pid_t pid = ::fork();
    if (pid != 0) {
      return pid;
    }
    for (int s : { SIGINT, SIGTERM, SIGHUP }) {
      ::signal(s, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 ||
        ::chdir((m_Root / "work").c_str()) != 0) {
      ::_exit(127);
    }
    ::setenv("TMPDIR", (m_Root / "tmp").c_str(), 1);
    ::setenv("HOME", (m_Root / "home").c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    std::string program = QUORVEL_CLI_PROGRAM;
    std::vector<std::string> args = { program,    "ABAQUS",  "m.inp", "ct.vtk",
                                      "conf.xml", "out.inp", "50",    "OFF" };
    std::vector<char*> argv;
    for (std::string& a : args) {
      argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }

  // True once `done` holds, checked every few milliseconds; false when it
  // still does not after a minute (the run is then taken to be stuck).
  template<class Condition>
  static bool WaitFor(Condition done)
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  std::string Log(const std::string& tag) const
  {
    std::ifstream in(m_Root / "logs" / (tag + ".err"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path m_Root;
};
} // namespace

TEST_F(appRunInterrupt, EachSignalRemovesThePrivateFoldersAndExitsWith128PlusTheSignal)
{
  const fs::path tmp = m_Root / "tmp";
  for (int sig : { SIGINT, SIGTERM, SIGHUP }) {
    const std::string tag = "signal" + std::to_string(sig);
    SCOPED_TRACE(tag);
    const pid_t pid = Start(tag);
    ASSERT_GT(pid, 0);
    // The run's storage folder is made right after the handling is in place.
    const bool running = WaitFor([&] {
      for (const std::string& name : Entries(tmp)) {
        if (name.rfind("quorvel-storage.", 0) == 0) {
          return true;
        }
      }
      return false;
    });
    EXPECT_TRUE(running) << Log(tag);
    ASSERT_EQ(0, ::kill(pid, sig));
    int status = 0;
    const bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended) << "no end after the signal\n" << Log(tag);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(128 + sig, WEXITSTATUS(status)) << Log(tag);
    EXPECT_EQ("", Joined(Entries(tmp)));
    // Nothing beside the output path: neither a result nor a temporary file.
    EXPECT_EQ("conf.xml ct.vtk m.inp ", Joined(Entries(m_Root / "work")));
  }
}
