#include "ruvoUtilities.h"
#include "ruvoGetFrame.h"
#include "ruvoSettingsStore.h"
#include "ruvoTestGUI.h"
#include "ruvoTextMode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include <dlfcn.h>
#include <stdlib.h>

#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace fs = std::filesystem;

TEST(ruvoUtilities, RoundingGoesHalfAwayFromZeroAtEveryMagnitude)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    double x;
    int n;
    double expected;
  };
  const Case cases[] = {
    { 0.125, 2, 0.13 },
    { -2.5, 0, -3.0 },
    { 2.5, 0, 3.0 },
    { -0.4, 0, 0.0 },
    { 123.456, -1, 120.0 },
    // Products beyond the int range round too.
    { 2147483648.7, 0, 2147483649.0 },
    { -30000000000.5, 0, -30000000001.0 },
    { 4294967296.375, 2, 4294967296.38 },
    // No fraction left to round, or no finite product: unchanged.
    { 1e300, 2, 1e300 },
    { -1.7e308, 5, -1.7e308 },
    { 0.1, 400, 0.1 },
    { inf, 2, inf },
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ruvoRoundToPrecision(c.x, c.n), c.expected) << c.x << " to " << c.n;
  }
  EXPECT_TRUE(std::isnan(ruvoRoundToPrecision(nan, 2)));

  EXPECT_FLOAT_EQ(ruvoRoundToDecimals(0.125f, 2), 0.13f);
  EXPECT_FLOAT_EQ(ruvoRoundToDecimals(-2.5f, 0), -3.0f);
  EXPECT_FLOAT_EQ(ruvoRoundToDecimals(3e9f, 0), 3e9f);
  EXPECT_FLOAT_EQ(ruvoRoundToDecimals(-1e20f, 3), -1e20f);
  EXPECT_FLOAT_EQ(ruvoRoundToDecimals(12345.678f, 2), 12345.68f);
}

TEST(ruvoUtilities, NearlyEqualIsRelativeToTheFirstValue)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case
  {
    double a, b;
    bool equal;
  };
  const Case cases[] = {
    { 1, 1, true },       { 1, 1 + 5e-16, true }, { 1, 1 + 2e-15, false },      { 0, 0, true },
    { 0, 1e-300, false }, { 1e-300, 0, false },   { -1e20, -1e20 - 1e4, true }, { nan, nan, false },
    { 1, nan, false },
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ruvoNearlyEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
  }
}

// The cycle's counter is process-wide: nothing else in this program takes
// a colour.
TEST(ruvoUtilities, PresetColoursCycleFromProgramStart)
{
  const int order[16] = { 1, 10, 15, 0, 13, 6, 11, 12, 9, 2, 7, 8, 5, 14, 3, 4 };
  const unsigned char table[16][3] = { { 229, 166, 215 }, { 224, 86, 86 },  { 224, 143, 87 },
                                       { 224, 198, 87 },  { 198, 224, 87 }, { 143, 224, 87 },
                                       { 87, 224, 87 },   { 87, 224, 143 }, { 87, 224, 198 },
                                       { 88, 199, 195 },  { 87, 224, 198 }, { 88, 88, 225 },
                                       { 140, 88, 225 },  { 196, 88, 225 }, { 225, 188, 199 },
                                       { 224, 87, 143 } };
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 16; ++i) {
      const ruvoPresetColour c = ruvoNextPresetColour();
      const unsigned char* e = table[order[i]];
      EXPECT_EQ((std::vector<int>{ c.Red, c.Green, c.Blue, c.Alpha }),
                (std::vector<int>{ e[0], e[1], e[2], 255 }))
        << "call " << round * 16 + i;
    }
  }
}

// A pending event runs during the yield; a yield asked for from inside one
// returns at once and leaves newer events to the next yield.
TEST(ruvoUtilities, YieldRunsPendingEventsOnceAndNeverNests)
{
  if (getenv("DISPLAY") == nullptr) {
    GTEST_SKIP() << "needs a display";
  }
  ASSERT_TRUE(ruvoTestStartGUI());
  ruvoTestYield(); // nothing left over from earlier tests
  int outer = 0;
  int inner = 0;
  bool innerRanInsideTheNestedYield = true;
  wxTheApp->CallAfter([&] {
    ++outer;
    wxTheApp->CallAfter([&] { ++inner; });
    ruvoYield();
    innerRanInsideTheNestedYield = inner != 0;
  });
  EXPECT_EQ(0, outer);
  ruvoYield();
  EXPECT_EQ(1, outer);
  EXPECT_FALSE(innerRanInsideTheNestedYield);
  ruvoYield();
  EXPECT_EQ(1, inner);
  EXPECT_EQ(1, outer);
}

namespace {
// A private HOME with a fresh settings store.
class UserFolders : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/ruvoHomeXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Home = pattern;
    const char* home = getenv("HOME");
    m_OldHome = home ? home : "";
    setenv("HOME", m_Home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    ruvoSettingsStoreReset();
    ruvoSetTextMode(false);
  }
  void TearDown() override
  {
    ruvoSettingsStoreReset();
    setenv("HOME", m_OldHome.c_str(), 1);
    fs::remove_all(m_Home);
    ruvoSetTextMode(false);
  }

  fs::path m_Home;
  std::string m_OldHome;
};

bool GUIStarted()
{
  return ruvoTestStartGUI();
}

// Remembers the modal dialog that is running. The native file dialog is not
// among wx's top-level windows, so dialogs are found by their events.
struct ModalSpy : wxEventFilter
{
  wxDialog* Found = nullptr;
  int FilterEvent(wxEvent& event) override
  {
    wxDialog* dialog = dynamic_cast<wxDialog*>(event.GetEventObject());
    if (dialog != nullptr) {
      if (event.GetEventType() == wxEVT_DESTROY) {
        Found = Found == dialog ? nullptr : Found;
      } else if (dialog->IsModal()) {
        Found = dialog;
      }
    }
    return Event_Skip;
  }
};
ModalSpy g_Spy;

// Runs `ready` from the event loop as soon as `when` holds.
void WhenReady(std::function<bool()> when, std::function<void()> ready)
{
  ruvoTestCallFromEventLoop([when, ready] {
    if (when()) {
      ready();
    } else {
      WhenReady(when, ready);
    }
  });
}

// Answers the next modal dialog once it is on screen.
void AnswerModal(std::function<void(wxDialog*)> answer)
{
  g_Spy.Found = nullptr;
  WhenReady(
    [] { return g_Spy.Found != nullptr && g_Spy.Found->IsModal() && g_Spy.Found->IsShown(); },
    [answer] { answer(g_Spy.Found); });
}

// Accepts a native file dialog as the user's OK does, once `path` is set in
// it: the chooser's own response runs the dialog's accept handling.
void AcceptFileDialog(wxFileDialog* dialog, const std::string& path)
{
  dialog->SetPath(wxString::FromUTF8(path));
  WhenReady([dialog, path] { return dialog->GetPath().utf8_string() == path; },
            [dialog] {
              using Response = void (*)(void*, int);
              Response respond =
                reinterpret_cast<Response>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
              ASSERT_NE(respond, nullptr);
              respond(dialog->GetHandle(), -3); // GTK_RESPONSE_ACCEPT
            });
}

class DialogFolders : public UserFolders
{
protected:
  void SetUp() override
  {
    // The toolkit's file chooser writes its recent-files list under the
    // per-user folders glib fixes on first use: fix them before HOME moves.
    const bool started = GUIStarted();
    for (const char* folder :
         { "g_get_home_dir", "g_get_user_data_dir", "g_get_user_config_dir" }) {
      if (void* get = dlsym(RTLD_DEFAULT, folder)) {
        reinterpret_cast<const char* (*)()>(get)();
      }
    }
    UserFolders::SetUp();
    if (!started) {
      GTEST_SKIP() << "no display";
    }
    wxEvtHandler::AddFilter(&g_Spy);
  }
  void TearDown() override
  {
    wxEvtHandler::RemoveFilter(&g_Spy);
    UserFolders::TearDown();
  }
};

std::string Slurp(const fs::path& p)
{
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST_F(UserFolders, FoldersFollowTheXdgLayoutUnderHome)
{
  EXPECT_EQ(ruvoGetAppDataDirectory(), m_Home.string() + "/.local/share/Quorvel");
  EXPECT_EQ(ruvoGetDocumentsDirectory(), m_Home.string() + "/Documents");
  // Never written: the documents folder.
  EXPECT_EQ(ruvoGetLastUserFolder(), m_Home.string() + "/Documents");
}

TEST_F(UserFolders, LastUserFolderKeepsOnlyExistingFoldersAndPersists)
{
  const fs::path folder = m_Home / "data";
  fs::create_directories(folder);

  ruvoSetLastUserFolder((folder / "scan.vtk").c_str()); // file need not exist
  EXPECT_EQ(ruvoGetLastUserFolder(), folder.string());
  ruvoSetLastUserFolder("");
  ruvoSetLastUserFolder(nullptr);
  ruvoSetLastUserFolder((m_Home / "missing" / "scan.vtk").c_str());
  ruvoSetLastUserFolder("relative-name-only");
  EXPECT_EQ(ruvoGetLastUserFolder(), folder.string());
  ruvoSetLastUserFolder(m_Home.c_str());
  EXPECT_EQ(ruvoGetLastUserFolder(), m_Home.string());

  // On disk at once, beside the data folder, and read back by a new store.
  const fs::path file = m_Home / ".config" / "Quorvel.conf";
  EXPECT_EQ(ruvoSettingsStorePath(), file.string());
  EXPECT_NE(Slurp(file).find("LastUserFolder=" + m_Home.string()), std::string::npos);
  ruvoSettingsStoreReset();
  EXPECT_EQ(ruvoGetLastUserFolder(), m_Home.string());
  // A user of the store that changes its current group does not hide the key.
  ruvoSettingsStore().SetPath("/Importer Dicom");
  EXPECT_EQ(ruvoGetLastUserFolder(), m_Home.string());
  ruvoSettingsStore().SetPath("/");
}

TEST_F(UserFolders, TextModeOpensNoDialogAndPrintsTheRetryErrorBlock)
{
  ruvoSetTextMode(true);
  std::vector<std::string> files{ "kept" };
  EXPECT_EQ(ruvoGetOpenFile(m_Home.c_str(), "*.vtk"), "");
  EXPECT_EQ(ruvoGetSaveFile(m_Home.c_str(), "*.vtk"), "");
  ruvoGetOpenMultiFiles(m_Home.c_str(), "*.vtk", files);
  EXPECT_EQ(files, std::vector<std::string>{ "kept" });

  const fs::path missing = m_Home / "missing" / "out.txt";
  testing::internal::CaptureStdout();
  EXPECT_EQ(ruvoOpenFileWithRetry(missing.c_str(), "r"), nullptr);
  EXPECT_EQ(ruvoOpenFileWithRetry(missing.c_str(), "rb+"), nullptr);
  EXPECT_EQ(ruvoOpenFileWithRetry("", "w"), nullptr);
  EXPECT_EQ(ruvoOpenFileWithRetry(nullptr, "w"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // read modes: no message

  testing::internal::CaptureStdout();
  EXPECT_EQ(ruvoOpenFileWithRetry(missing.c_str(), "w"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "-----ERROR-----\nFile: out.txt\nIn: " + (m_Home / "missing").string() +
              "\n\nThe file can be opened in another application.\n\nTry Again ?\n"
              "---------------\n");

  const fs::path ok = m_Home / "ok.txt";
  FILE* f = ruvoOpenFileWithRetry(ok.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  f = ruvoOpenFileWithRetry(ok.c_str(), "r+");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

TEST_F(DialogFolders, RetryBoxRepeatsTheOpenUntilTheUserSaysNo)
{
  const fs::path folder = m_Home / "later";
  const fs::path path = folder / "out.txt";

  // No, after one Yes that changed nothing: two boxes, no file.
  int boxes = 0;
  std::string title, message;
  AnswerModal([&](wxDialog* box) {
    ++boxes;
    title = box->GetTitle().utf8_string();
    message = static_cast<wxMessageDialogBase*>(box)->GetMessage().utf8_string();
    AnswerModal([&](wxDialog* again) {
      ++boxes;
      again->EndModal(wxID_NO);
    });
    box->EndModal(wxID_YES);
  });
  EXPECT_EQ(ruvoOpenFileWithRetry(path.c_str(), "w"), nullptr);
  EXPECT_EQ(boxes, 2);
  EXPECT_EQ(title, "File opening failed.");
  EXPECT_EQ(message,
            "File: out.txt\nIn: " + folder.string() +
              "\n\nThe file can be opened in another application.\n\nTry Again ?");

  // Yes once the folder exists: the retry opens the file.
  AnswerModal([&](wxDialog* box) {
    fs::create_directories(folder);
    box->EndModal(wxID_YES);
  });
  FILE* f = ruvoOpenFileWithRetry(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

TEST_F(DialogFolders, FileDialogsReturnTheChoiceAndRememberItsFolder)
{
  const fs::path folder = m_Home / "scans";
  fs::create_directories(folder);

  // Cancel: nothing chosen, nothing remembered, the list left as it was.
  std::string name, directory;
  AnswerModal([&](wxDialog* d) {
    name = d->GetName().utf8_string();
    directory = static_cast<wxFileDialog*>(d)->GetDirectory().utf8_string();
    d->EndModal(wxID_CANCEL);
  });
  EXPECT_EQ(ruvoGetOpenFile((folder / "a.vtk").c_str(), "VTK (*.vtk)|*.vtk"), "");
  EXPECT_EQ(name, "filedlg");
  EXPECT_EQ(directory, folder.string());
  std::vector<std::string> files{ "kept" };
  AnswerModal([](wxDialog* d) { d->EndModal(wxID_CANCEL); });
  ruvoGetOpenMultiFiles(folder.c_str(), "", files);
  EXPECT_EQ(files, std::vector<std::string>{ "kept" });
  EXPECT_EQ(ruvoGetLastUserFolder(), m_Home.string() + "/Documents");

  // Save: starts at the initial path's folder and name; the choice's
  // folder is remembered.
  std::string wildcard, preset;
  AnswerModal([&](wxDialog* d) {
    wxFileDialog* fd = static_cast<wxFileDialog*>(d);
    wildcard = fd->GetWildcard().utf8_string();
    directory = fd->GetDirectory().utf8_string();
    preset = fd->GetFilename().utf8_string();
    AcceptFileDialog(fd, (folder / "out.vtk").string());
  });
  EXPECT_EQ(ruvoGetSaveFile((m_Home / "x.vtk").c_str(), "VTK (*.vtk)|*.vtk"),
            (folder / "out.vtk").string());
  EXPECT_EQ(wildcard, "VTK (*.vtk)|*.vtk|All Files (*.*)|*.*");
  EXPECT_EQ(directory, m_Home.string());
  EXPECT_EQ(preset, "x.vtk");
  EXPECT_EQ(ruvoGetLastUserFolder(), folder.string());

  // Without a name and extension the preset name is "NewFile" (the chooser
  // may add the filter's extension).
  AnswerModal([&](wxDialog* d) {
    preset = static_cast<wxFileDialog*>(d)->GetFilename().utf8_string();
    d->EndModal(wxID_CANCEL);
  });
  EXPECT_EQ(ruvoGetSaveFile(folder.c_str(), "VTK (*.vtk)|*.vtk"), "");
  EXPECT_EQ(preset.rfind("NewFile", 0), 0u) << preset;
}
