/*
 * Checks a progress bar helper in its two output modes. In text mode the tests capture stdout and
 * compare the exact characters printed; otherwise a listener records the events sent, with their
 * order, values and sender. A bar runs from InitProgressBar to CloseProgressBar, and starting
 * another or destroying the helper closes a running one. The text tests call SetTextMode before
 * InitProgressBar, because starting the bar already prints or sends something.
 */
#include "ruvoProgressBarHelper.h"

#include "ruvoEvent.h"
#include "ruvoGUIBusyInfo.h"
#include "ruvoObserver.h"
#include "ruvoString.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/utils.h>

namespace {
const std::string End = "\u2502";     // code-page 437 byte 179
const std::string Segment = "\u2592"; // byte 177

std::string Repeat(const std::string& text, int count)
{
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += text;
  }
  return out;
}

struct Received
{
  int Id;
  int Arg;
  std::string Text;
  void* Sender;
};

// Copies what the tests need out of each event as it arrives, so the sequence can still be
// compared after the helper is destroyed. A failed ASSERT in OnEvent leaves only OnEvent, not the
// test that triggered it.
class RecordingListener : public ruvoObserver
{
public:
  void OnEvent(ruvoEventBase* event) override
  {
    ruvoEvent* e = ruvoEvent::SafeDownCast(event);
    ASSERT_NE(e, nullptr);
    Events.push_back({ e->GetId(),
                       e->GetArg(),
                       e->GetString() != nullptr ? e->GetString()->GetCStr() : "",
                       e->GetSender() });
  }
  std::vector<int> Ids() const
  {
    std::vector<int> ids;
    for (const Received& r : Events) {
      ids.push_back(r.Id);
    }
    return ids;
  }
  std::vector<Received> Events;
};
}

TEST(ruvoProgressBarHelperTest, TextModeDrawsTheBarAfterTheBusyBox)
{
  const char* label = "Computing elements data...";
  RecordingListener listener;
  testing::internal::CaptureStdout();
  {
    // The inner scope makes the destructor run while stdout is still captured: after the explicit
    // close it must print nothing more, or the comparison below fails.
    ruvoProgressBarHelper progress(&listener);
    progress.SetTextMode(true);
    progress.InitProgressBar(label, true);
    progress.UpdateProgressBar(50);
    progress.UpdateProgressBar(100);
    progress.CloseProgressBar();
    EXPECT_FALSE(progress.IsRunning());
  }
  std::string out = testing::internal::GetCapturedStdout();
  std::string expected = ruvoGUIBusyInfo::FrameText(label);
  expected += std::string("\n") + label + "\n" + End;
  // The first update goes from 0 to 48 in 24 steps of two, the second from 48 to 98 in 25. The
  // step that would reach the given percentage itself is not drawn.
  expected += Repeat(Segment, 24) + Repeat(Segment, 25) + End + "\n";
  EXPECT_EQ(out, expected);
  EXPECT_TRUE(listener.Events.empty());
}

TEST(ruvoProgressBarHelperTest, TextModePrintsOneSegmentPerTwoPercentGained)
{
  testing::internal::CaptureStdout();
  ruvoTestLog log;
  ruvoProgressBarHelper progress(nullptr);
  progress.SetTextMode(true);
  progress.InitProgressBar("", false);
  std::string start = testing::internal::GetCapturedStdout();
  EXPECT_EQ(start, "\n\n" + End);

  // Progress grows by 2 per segment as long as it stays below the given percentage: 3 moves it
  // from 0 to 2, 10 from 2 to 8 with three segments, 100 from 8 to 98 with 45. A value below the
  // current progress, or 101, leaves it alone.
  struct Step
  {
    int Percent;
    int Segments;
    int Progress;
  } steps[] = { { 1, 0, 0 }, { 2, 0, 0 },  { 3, 1, 2 },    { 101, 0, 2 },
                { 1, 0, 2 }, { 10, 3, 8 }, { 100, 45, 98 } };
  for (const Step& s : steps) {
    testing::internal::CaptureStdout();
    progress.UpdateProgressBar(s.Percent);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), Repeat(Segment, s.Segments)) << s.Percent;
    EXPECT_EQ(progress.GetProgress(), s.Progress) << s.Percent;
  }
  // Read once after all the steps, so this shows that an error was logged, not which step logged
  // it.
  EXPECT_TRUE(
    log.Contains("Error in: Source\\Core\\ruvoProgressBarHelper, line 91\nWrong progress"))
    << log.Text();

  testing::internal::CaptureStdout();
  progress.SetBarText("step two");
  progress.CloseProgressBar();
  // The new text brings its own end mark and newline; closing then prints a second pair.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "step two" + End + "\n" + End + "\n");
}

TEST(ruvoProgressBarHelperTest, WithoutTextModeTheListenerGetsEachChange)
{
  RecordingListener listener;
  ruvoProgressBarHelper progress(&listener);
  progress.InitProgressBar("", false);
  progress.UpdateProgressBar(10);
  progress.UpdateProgressBar(10);
  progress.UpdateProgressBar(40);
  progress.SetBarText("half way");
  progress.CloseProgressBar();

  // The repeated 10 sends nothing. Closing at 40 sends the value 100 before the hide event.
  const std::vector<int> ids = { PROGRESSBAR_SHOW,     PROGRESSBAR_SET_VALUE, PROGRESSBAR_SET_VALUE,
                                 PROGRESSBAR_SET_TEXT, PROGRESSBAR_SET_VALUE, PROGRESSBAR_HIDE };
  ASSERT_EQ(listener.Ids(), ids);
  EXPECT_EQ(listener.Events[1].Arg, 10);
  EXPECT_EQ(listener.Events[2].Arg, 40);
  EXPECT_EQ(listener.Events[3].Text, "half way");
  EXPECT_EQ(listener.Events[4].Arg, 100);
  for (const Received& r : listener.Events) {
    EXPECT_EQ(r.Sender, &progress);
  }
}

TEST(ruvoProgressBarHelperTest, StartingAgainClosesTheRunningBarFirst)
{
  RecordingListener listener;
  {
    ruvoProgressBarHelper progress(&listener);
    progress.InitProgressBar("", false);
    progress.UpdateProgressBar(30);
    progress.InitProgressBar("", false);
    EXPECT_EQ(progress.GetProgress(), 0);
    EXPECT_TRUE(progress.IsRunning());
  } // the destructor closes the second bar
  // The first bar gets its final 100 and its hide event before the second is shown. Resetting the
  // progress to 0 sends no value.
  const std::vector<int> ids = { PROGRESSBAR_SHOW, PROGRESSBAR_SET_VALUE, PROGRESSBAR_SET_VALUE,
                                 PROGRESSBAR_HIDE, PROGRESSBAR_SHOW,      PROGRESSBAR_SET_VALUE,
                                 PROGRESSBAR_HIDE };
  EXPECT_EQ(listener.Ids(), ids);
}

TEST(ruvoProgressBarHelperTest, BusyBoxLivesOnlyWhileALabelledBarRuns)
{
  const int before = ruvoGUIBusyInfo::GetNumberOfLiveBoxes();
  testing::internal::CaptureStdout();
  {
    ruvoProgressBarHelper progress(nullptr);
    progress.SetTextMode(true);
    progress.InitProgressBar("", false);
    EXPECT_EQ(ruvoGUIBusyInfo::GetNumberOfLiveBoxes(), before);
    progress.InitProgressBar("Loading", false);
    EXPECT_EQ(ruvoGUIBusyInfo::GetNumberOfLiveBoxes(), before + 1);
    progress.CloseProgressBar();
    EXPECT_EQ(ruvoGUIBusyInfo::GetNumberOfLiveBoxes(), before);
  }
  // The text is not compared, but the capture must end here: googletest allows only one stdout
  // capture at a time.
  testing::internal::GetCapturedStdout();
}

TEST(ruvoProgressBarHelperTest, AnUnstartedHelperPrintsAndSendsNothing)
{
  RecordingListener listener;
  testing::internal::CaptureStdout();
  {
    ruvoProgressBarHelper progress(&listener);
    progress.SetTextMode(true);
  }
  {
    // A second helper without text mode, since that is the mode in which a close would reach the
    // listener.
    ruvoProgressBarHelper progress(&listener);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(listener.Events.empty());
}

TEST(ruvoProgressBarHelperTest, BusyCursorIsOnOnlyWhileTheBarRuns)
{
  ASSERT_TRUE(ruvoTestStartGUI());
  {
    ruvoProgressBarHelper progress(nullptr);
    progress.InitProgressBar("", true);
    EXPECT_TRUE(wxIsBusy());
    progress.CloseProgressBar();
    EXPECT_FALSE(wxIsBusy());
    // The second argument alone decides about the cursor: this bar runs, yet the cursor stays
    // normal.
    progress.InitProgressBar("", false);
    EXPECT_FALSE(wxIsBusy());
  }
  EXPECT_FALSE(wxIsBusy());
}
