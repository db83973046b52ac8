/*
 * Checks the message functions, the first-error keeper and the error, warning and information
 * boxes. Text goes one of three ways: into the active log, read through ruvoTestLog; to standard
 * output, read through CaptureStdout; or into a dialog, noted by DialogRecorder. Most box tests
 * look at more than one of them, to prove that the text went only where it should. ModeScope
 * selects between console and window, and tests that need a real window skip when no GUI can be
 * started. Several tests log from worker threads, whose lines may have to wait for the main
 * thread.
 */
#include "ruvoLog.h"
#include "ruvoGUIBusyInfo.h"
#include "ruvoTestDialogRecorder.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"
#include "ruvoTestModeScope.h"
#include "ruvoTextMode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

namespace {
using ruvoBaseTesting::CaptureStdout;
using ruvoBaseTesting::ModeScope;
using ruvoBaseTesting::StartGUI;

// Log lines as the console tool writes them: no time stamp.
class LogTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Saved before it is disabled, since the setting is global to wxLog. TearDown restores it
    // after each test, including one that failed.
    m_Timestamp = wxLog::GetTimestamp();
    wxLog::DisableTimestamp();
  }
  void TearDown() override { wxLog::SetTimestamp(m_Timestamp); }

private:
  wxString m_Timestamp;
};

// The shared recorder, which also notes the watched busy box.
class DialogRecorder : public ruvoTestDialogRecorder
{
public:
  using ruvoTestDialogRecorder::ruvoTestDialogRecorder;

  // Whether the watched busy box had its window as each dialog opened.
  ruvoGUIBusyInfo* WatchedBox = nullptr;
  // Grows by one entry per dialog, so index 0 here belongs to the first dialog seen.
  std::vector<bool> BusyWindowOpen;

protected:
  int Enter(wxDialog* dialog) override
  {
    // The state has to be read on entry, while the dialog is opening, because the window is back
    // by the time the box returns. With no watched box the entry is false.
    BusyWindowOpen.push_back(WatchedBox && WatchedBox->HasWindow());
    return ruvoTestDialogRecorder::Enter(dialog);
  }
};
} // namespace

TEST_F(LogTest, MessageIsLoggedAsFormattedTextAndNewline)
{
  ruvoTestLog log;
  ruvoLogMessage("%d%%", 50);
  EXPECT_EQ(log.Text(), "50%\n");
  log.Clear();
  // Only the first argument is a format. Percent signs inside the inserted text must come out
  // unchanged and not be formatted a second time.
  ruvoLogMessage("%s and %s", "100%", "%d");
  EXPECT_EQ(log.Text(), "100% and %d\n");
}

TEST_F(LogTest, LongMessageIsCutAt4095Characters)
{
  ruvoTestLog log;
  const std::string text(5000, 'm');
  ruvoLogMessage("%s", text.c_str());
  EXPECT_EQ(log.Text(), std::string(4095, 'm') + "\n");

  // A cut through a character keeps the rest of the text.
  log.Clear();
  // The accented letter takes two bytes, which makes 4096 in all. A cut at 4095 would leave half
  // of the letter, so the incomplete character goes and 4094 letters remain.
  const std::string accents = std::string(4094, 'a') + "\xc3\xa9";
  ruvoLogMessage("%s", accents.c_str());
  EXPECT_EQ(log.Text(), std::string(4094, 'a') + "\n");
}

TEST_F(LogTest, ErrorsAndWarningsHaveTheFrameworkShape)
{
  ruvoTestLog log;
  // The message is plain text here, not a format: the %s and %d in the path must survive as they
  // are.
  ruvoLogError("Source\\Base\\ruvoThing", 120, "Cannot open C:\\100%s\\%d.txt");
  EXPECT_EQ(log.Text(),
            "Error in: Source\\Base\\ruvoThing, line 120\nCannot open C:\\100%s\\%d.txt\n\n");
  log.Clear();
  ruvoLogWarning("Source\\Core\\ruvoVME", 7, "Name changed");
  EXPECT_EQ(log.Text(), "Warning in: Source\\Core\\ruvoVME, line 7\nName changed\n\n");
}

// The first error while a keeper lives, from whatever thread, and only that.
TEST_F(LogTest, TheFirstErrorIsKeptWhileAKeeperLives)
{
  ruvoTestLog log;
  ruvoLogError("Source\\Base\\ruvoThing", 1, "before");
  {
    ruvoLogFirstError first;
    ruvoLogFirstError second; // one at a time: keeps nothing
    ruvoLogWarning("Source\\Base\\ruvoThing", 2, "a warning is no error");
    EXPECT_EQ("", first.GetMessage());
    // The worker is joined before its error is checked, so this one is certain to come before
    // "later". The warning above does not count as an error and leaves the keeper empty.
    std::thread([] {
      ruvoLogError("Source\\Base\\ruvoThing", 3, "from a worker\nsecond line");
    }).join();
    ruvoLogError("Source\\Base\\ruvoThing", 4, "later");
    EXPECT_EQ("from a worker\nsecond line", first.GetMessage());
    EXPECT_EQ("", second.GetMessage());
  }
  // The earlier keepers ended with their scope, so a new one can take over. It starts empty and
  // knows nothing of errors logged before it.
  ruvoLogFirstError after;
  EXPECT_EQ("", after.GetMessage());
  ruvoLogError("Source\\Base\\ruvoThing", 5, "now");
  EXPECT_EQ("now", after.GetMessage());
  // Keeping an error does not take it out of the log, and errors that were not kept are logged as
  // well.
  EXPECT_NE(std::string::npos, log.Text().find("later"));
}

TEST_F(LogTest, NothingIsLoggedWhenLoggingIsDisabled)
{
  ruvoTestLog log;
  wxLog::EnableLogging(false);
  ruvoLogMessage("hidden");
  // The switch is global to wxLog, so it goes back on before anything is checked.
  wxLog::EnableLogging(true);
  EXPECT_EQ(log.Text(), "");
}

TEST_F(LogTest, MessagesFromManyThreadsStayWhole)
{
  ruvoTestLog log;
  constexpr int kThreads = 8;
  constexpr int kMessages = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Each thread repeats its own letter 300 times, so a line mixed from two threads would match
      // none of the expected ones.
      const std::string body(300, static_cast<char>('a' + t));
      for (int i = 0; i < kMessages; ++i) {
        ruvoLogMessage("%d:%d:%s", t, i, body.c_str());
      }
    });
  }
  for (std::thread& th : threads) {
    th.join();
  }
  // wxLog can hold back lines from other threads until the main thread flushes them.
  wxLog::FlushActive();

  std::set<std::string> expected;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kMessages; ++i) {
      expected.insert(std::to_string(t) + ":" + std::to_string(i) + ":" +
                      std::string(300, 'a' + t));
    }
  }
  // The multiset keeps repeated lines, so its size, 8 * 200 = 1600, reveals a lost or doubled
  // line. The comparison as sets then finds damaged ones.
  std::multiset<std::string> lines;
  const std::string& text = log.Text();
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.insert(text.substr(start, end - start));
  }
  EXPECT_EQ(lines.size(), expected.size());
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected);
}

// Once the toolkit runs, lines from other threads wait for the interface
// thread: each still lands in the collector that lived when it was logged.
TEST_F(LogTest, LinesFromWorkersStayWithTheCollectorTheyWereLoggedTo)
{
  if (!StartGUI()) {
    GTEST_SKIP() << "no display";
  }
  // Joining at once fixes the order: the line has been logged, though perhaps not delivered, when
  // the call returns.
  auto fromWorker = [](const char* text) {
    std::thread([text] { ruvoLogMessage("%s", text); }).join();
  };
  {
    // This collector is destroyed without being read. Its waiting line must not turn up in the
    // next one.
    ruvoTestLog unread;
    fromWorker("unread");
  }
  ruvoTestLog log;
  fromWorker("first");
  EXPECT_EQ(log.Text(), "first\n");
  {
    ruvoTestLog inner;
    fromWorker("inner");
  }
  fromWorker("second");
  {
    // Created while "second" may still be waiting. That line belongs to the outer collector, which
    // was active when it was logged.
    ruvoTestLog later;
    EXPECT_EQ(later.Text(), "");
  }
  EXPECT_EQ(log.Text(), "first\nsecond\n");
  fromWorker("cleared");
  // Clear also has to drop a line that was logged but not yet delivered, or it would appear in the
  // next read.
  log.Clear();
  EXPECT_EQ(log.Text(), "");
}

TEST_F(LogTest, ErrorBoxInTextModePrintsTheBlockAndReprintsBusyFrames)
{
  ModeScope mode(true, ruvoIsGUIAvailable());
  DialogRecorder dialogs;
  ruvoTestLog log;
  std::string out = CaptureStdout([] {
    // The box prints its frame when created, and the error block would leave that above it. The
    // frame is therefore printed again after the block, which gives frame, block, frame.
    ruvoGUIBusyInfo busy("Running", 1);
    ruvoShowErrorMessage("Cannot read %s (%d%%)", "mesh.cdb", 5);
  });
  const std::string frame = ruvoGUIBusyInfo::FrameText("Running");
  EXPECT_EQ(out, frame + "-----ERROR-----\nCannot read mesh.cdb (5%)\n---------------\n" + frame);
  EXPECT_TRUE(dialogs.Dialogs.empty());
  EXPECT_EQ(log.Text(), "");
}

TEST_F(LogTest, WarningAndInformationInTextModeGoToTheLog)
{
  ModeScope mode(true, ruvoIsGUIAvailable());
  DialogRecorder dialogs;
  ruvoTestLog log;
  // Unlike errors, these two kinds print no block in text mode, so the captured output has to be
  // empty.
  const std::string out = CaptureStdout([] {
    ruvoShowWarningMessage("Gap %g too small", 0.5);
    ruvoShowInformation("Done: %s", "100%");
  });
  EXPECT_EQ(out, "");
  EXPECT_EQ(log.Text(), "Warning Message: Gap 0.5 too small\nInformation: Done: 100%\n");
  EXPECT_TRUE(dialogs.Dialogs.empty());
}

// The console blocks end their message with exactly one newline, and the
// closing dashes are as long as the title line.
TEST_F(LogTest, ConsoleBlocksFrameTheirMessage)
{
  struct Case
  {
    void (*print)(const char*);
    const char* message;
    const char* expected;
  };
  // A message that already ends in a newline gets no second one, and an empty message still gives
  // one blank line between the dashes.
  const Case cases[] = {
    { &ruvoPrintErrorBlock, "No display", "-----ERROR-----\nNo display\n---------------\n" },
    { &ruvoPrintErrorBlock, "Two\nlines\n", "-----ERROR-----\nTwo\nlines\n---------------\n" },
    { &ruvoPrintWarningBlock,
      "3 of 9 elements",
      "-----WARNING-----\n3 of 9 elements\n-----------------\n" },
    { &ruvoPrintWarningBlock, "100%\n", "-----WARNING-----\n100%\n-----------------\n" },
    { &ruvoPrintWarningBlock, "", "-----WARNING-----\n\n-----------------\n" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ruvoTestLog log;
    EXPECT_EQ(c.expected, CaptureStdout([&c] { c.print(c.message); }));
    EXPECT_EQ("", log.Text());
  }
}

TEST_F(LogTest, BoxesWithoutAGUIOpenNoWindow)
{
  // Text mode is off, but there is no GUI either, so the box falls back to the console block.
  ModeScope mode(false, false);
  DialogRecorder dialogs;
  ruvoTestLog log;
  const std::string out = CaptureStdout([] { ruvoShowErrorMessage("No display"); });
  EXPECT_EQ(out, "-----ERROR-----\nNo display\n---------------\n");
  EXPECT_TRUE(dialogs.Dialogs.empty());
}

TEST_F(LogTest, BoxesShowTitleIconAndTextOfTheirKind)
{
  if (!StartGUI()) {
    GTEST_SKIP() << "no display";
  }
  ModeScope mode(false, true);
  struct Case
  {
    void (*Show)(const char*, ...);
    const char* Caption;
    long Icon;
  };
  const Case cases[] = {
    { &ruvoShowErrorMessage, "Error Message", wxICON_ERROR },
    { &ruvoShowWarningMessage, "Warning Message", wxICON_EXCLAMATION },
    { &ruvoShowInformation, "Information", wxICON_INFORMATION },
  };
  for (const Case& c : cases) {
    // A new recorder for each case keeps the dialog count at one.
    DialogRecorder dialogs;
    ruvoTestLog log;
    const std::string out = CaptureStdout([&] { c.Show("File %s: %d%%", "a%s.txt", 7); });
    ASSERT_EQ(dialogs.Dialogs.size(), 1u) << c.Caption;
    const DialogRecorder::Seen& seen = dialogs.Dialogs[0];
    EXPECT_EQ(seen.Caption, c.Caption);
    EXPECT_EQ(seen.Message, "File a%s.txt: 7%");
    // The style holds icon and button bits together, so the icon bits are masked out before they
    // are compared.
    EXPECT_EQ(seen.Style & wxICON_MASK, c.Icon) << c.Caption;
    EXPECT_TRUE(seen.Style & wxOK);
    EXPECT_FALSE(seen.Style & wxCANCEL);
    EXPECT_EQ(out, "");
    EXPECT_EQ(log.Text(), "");
  }
}

TEST_F(LogTest, ErrorBoxTakesBusyWindowDownWhileOpen)
{
  if (!StartGUI()) {
    GTEST_SKIP() << "no display";
  }
  ModeScope mode(false, true);
  ruvoGUIBusyInfo busy("Importing", 0);
  // The window must exist at the start, or finding none while the dialog is open would prove
  // nothing.
  ASSERT_TRUE(busy.HasWindow());
  DialogRecorder dialogs;
  dialogs.WatchedBox = &busy;
  ruvoShowErrorMessage("Broken");
  ASSERT_EQ(dialogs.Dialogs.size(), 1u);
  EXPECT_FALSE(dialogs.BusyWindowOpen[0]);
  EXPECT_TRUE(busy.HasWindow());
}

// The native box really opens and the call returns once it is answered.
TEST_F(LogTest, ErrorBoxWaitsUntilTheUserCloses)
{
  if (!StartGUI()) {
    GTEST_SKIP() << "no display";
  }
  using Respond = void (*)(void*, int);
  // Looked up at run time in the loaded libraries, so the test needs no GTK headers or link. Under
  // another port the symbol is absent and the test skips.
  auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
  if (respond == nullptr) {
    GTEST_SKIP() << "not the GTK port";
  }
  ModeScope mode(false, true);
  DialogRecorder dialogs(true);
  bool answered = false;
  // Declared before it is assigned so that the lambda can capture it by reference and queue itself
  // again. It has to outlive the event loop calls that run it.
  std::function<void()> answer;
  answer = [&] {
    wxDialog* dialog = dialogs.Current;
    void* widget = dialog ? static_cast<void*>(dialog->GetHandle()) : nullptr;
    // The first calls may come before the dialog exists or has its native widget. Trying again
    // from the event loop avoids a fixed delay.
    if (widget == nullptr) {
      ruvoTestCallFromEventLoop(answer);
      return;
    }
    answered = true;
    constexpr int kResponseOk = -5;
    respond(widget, kResponseOk);
  };
  // Has to be queued before the box opens, because the next call blocks this thread until the
  // dialog is answered.
  ruvoTestCallFromEventLoop(answer);
  ruvoShowErrorMessage("Close me");
  EXPECT_TRUE(answered);
  ASSERT_EQ(dialogs.Dialogs.size(), 1u);
  EXPECT_EQ(dialogs.Dialogs[0].Caption, "Error Message");
}

TEST_F(LogTest, ErrorBoxFromAWorkerThreadOpensNoWindow)
{
  if (!StartGUI()) {
    GTEST_SKIP() << "no display";
  }
  ModeScope mode(false, true);
  ruvoGUIBusyInfo busy("Rendering", 0);
  DialogRecorder dialogs;
  const std::string out = CaptureStdout([] {
    std::thread worker([] { ruvoShowErrorMessage("From %s", "worker"); });
    // Joined inside the capture, so that the worker's output is complete before capturing ends.
    worker.join();
  });
  EXPECT_EQ(out, "-----ERROR-----\nFrom worker\n---------------\n");
  EXPECT_TRUE(dialogs.Dialogs.empty());
  // An error from a worker must leave the busy window alone, since wxWidgets windows may only be
  // handled on the main thread.
  EXPECT_TRUE(busy.HasWindow());
}
