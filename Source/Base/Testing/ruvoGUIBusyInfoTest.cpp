/*
 * Checks the busy box in its two forms: a frame printed to standard output, and a window. Most
 * tests capture standard output while boxes are created, changed and destroyed, then compare the
 * whole text with frames built here or by FrameText, so an extra or missing print fails as well.
 * ModeScope sets the text mode and GUI availability that choose the form when the box itself asks
 * for a window with a second argument of 0. The live boxes form one shared list that HideAll and
 * ShowAll act on, so the order in which boxes are created and destroyed matters.
 */
#include "ruvoGUIBusyInfo.h"
#include "ruvoTestGUI.h"
#include "ruvoTestModeScope.h"
#include "ruvoTextMode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <wx/string.h>
#include <wx/toplevel.h>

namespace {
using ruvoBaseTesting::CaptureStdout;
using ruvoBaseTesting::ModeScope;
using ruvoBaseTesting::StartGUI;

// UTF-8 of the code-page 437 frame bytes.
const std::string kTopLeft = "\u250c";
const std::string kTopRight = "\u2510";
const std::string kBottomLeft = "\u2514";
const std::string kBottomRight = "\u2518";
const std::string kVertical = "\u2502";

// The line character takes three bytes in UTF-8, so the string cannot be made with the std::string
// fill constructor and is appended n times instead.
std::string Horizontal(int n)
{
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += "\u2500";
  }
  return s;
}

// The caller passes the character count because message.size() counts bytes. The 2 added to it
// stands for the space on each side of the message: 7 characters need 9 line pieces.
std::string ExpectedFrame(const std::string& message, int characters)
{
  return kTopLeft + Horizontal(characters + 2) + kTopRight + "\n" + kVertical + " " + message +
         " " + kVertical + "\n" + kBottomLeft + Horizontal(characters + 2) + kBottomRight + "\n";
}

// Counts only visible windows, since wxWidgets can keep a closed top-level window in its list
// until pending events are handled.
int ShownTopLevelWindows()
{
  int n = 0;
  for (wxWindow* w : wxTopLevelWindows) {
    n += w->IsShown() ? 1 : 0;
  }
  return n;
}
} // namespace

TEST(ruvoGUIBusyInfo, TextModeFrameCountsCharacters)
{
  struct Case
  {
    const char* Message;
    int Characters;
  };
  // The last message has 8 characters but 12 bytes, so a frame sized by bytes would be four pieces
  // too wide. Its literal is split because the letter e is a hex digit and would otherwise be read
  // as part of the escape before it.
  const Case cases[] = {
    { "Running", 7 },
    { "", 0 },
    { "Gr\xc3\xb6\xc3\x9f"
      "e 5\xe2\x82\xac",
      8 },
  };
  for (const Case& c : cases) {
    // The box is created and destroyed inside the capture, so the comparison also shows that
    // destroying it prints nothing.
    const std::string out = CaptureStdout([&] { ruvoGUIBusyInfo box(c.Message, 1); });
    EXPECT_EQ(out, ExpectedFrame(c.Message, c.Characters)) << c.Message;
  }
  // 'Running': nine horizontal lines between the corners.
  EXPECT_EQ(ruvoGUIBusyInfo::FrameText("Running"),
            "\u250c\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2510\n"
            "\u2502 Running \u2502\n"
            "\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2518\n");
}

TEST(ruvoGUIBusyInfo, SetMessagePrintsANewFrame)
{
  const std::string out = CaptureStdout([] {
    ruvoGUIBusyInfo box("Please wait importing Mesh...", 1);
    box.SetMessage("Running Quorvel...");
    box.SetMessage(wxString::FromUTF8("\xc3\xa9tape"));
    EXPECT_EQ(box.GetMessageText(), "\xc3\xa9tape");
    EXPECT_FALSE(box.HasWindow());
  });
  EXPECT_EQ(out,
            ruvoGUIBusyInfo::FrameText("Please wait importing Mesh...") +
              ruvoGUIBusyInfo::FrameText("Running Quorvel...") + ExpectedFrame("\xc3\xa9tape", 5));
}

TEST(ruvoGUIBusyInfo, ShowAllReprintsLiveConsoleBoxesOldestFirst)
{
  // The box in the inner scope prints once when created but is gone before ShowAll, so its frame
  // is not repeated. HideAll adds no output for console boxes.
  const std::string out = CaptureStdout([] {
    ruvoGUIBusyInfo first("first", 1);
    {
      ruvoGUIBusyInfo gone("gone", 1);
    }
    ruvoGUIBusyInfo second("second", 1);
    ruvoGUIBusyInfo::HideAll();
    ruvoGUIBusyInfo::ShowAll();
  });
  EXPECT_EQ(out,
            ruvoGUIBusyInfo::FrameText("first") + ruvoGUIBusyInfo::FrameText("gone") +
              ruvoGUIBusyInfo::FrameText("second") + ruvoGUIBusyInfo::FrameText("first") +
              ruvoGUIBusyInfo::FrameText("second"));
}

TEST(ruvoGUIBusyInfo, LiveListEmptiesWhateverTheOrderOfDestruction)
{
  CaptureStdout([] {
    auto a = std::make_unique<ruvoGUIBusyInfo>("a", 1);
    auto b = std::make_unique<ruvoGUIBusyInfo>("b", 1);
    auto c = std::make_unique<ruvoGUIBusyInfo>("c", 1);
    EXPECT_EQ(ruvoGUIBusyInfo::GetNumberOfLiveBoxes(), 3);
    // Removing the middle box first, then the oldest, then the newest covers the positions in the
    // list where unlinking could go wrong.
    b.reset();
    EXPECT_EQ(ruvoGUIBusyInfo::GetNumberOfLiveBoxes(), 2);
    a.reset();
    c.reset();
  });
  EXPECT_EQ(ruvoGUIBusyInfo::GetNumberOfLiveBoxes(), 0);
}

TEST(ruvoGUIBusyInfo, ProcessTextModeOrNoGUIPrintsInsteadOfAWindow)
{
  {
    // The first argument turns text mode on and the second leaves GUI availability as it is. Text
    // mode has to win even where a window could be opened.
    ModeScope mode(true, ruvoIsGUIAvailable());
    const std::string out = CaptureStdout([] {
      ruvoGUIBusyInfo box("console", 0);
      EXPECT_FALSE(box.HasWindow());
    });
    EXPECT_EQ(out, ruvoGUIBusyInfo::FrameText("console"));
  }
  {
    ModeScope mode(false, false);
    const std::string out = CaptureStdout([] {
      ruvoGUIBusyInfo box("headless", 0);
      EXPECT_FALSE(box.HasWindow());
    });
    EXPECT_EQ(out, ruvoGUIBusyInfo::FrameText("headless"));
  }
}

TEST(ruvoGUIBusyInfo, WindowBoxClosesOnHideAllAndReopensOnShowAll)
{
  if (!StartGUI()) {
    GTEST_SKIP() << "no display";
  }
  ModeScope mode(false, true);
  // Windows left by other tests may still be open, so the counts below are relative to this one.
  const int before = ShownTopLevelWindows();
  std::string out = CaptureStdout([&] {
    ruvoGUIBusyInfo window("Loading file: ...", 0);
    ruvoGUIBusyInfo console("console", 1);
    EXPECT_TRUE(window.HasWindow());
    EXPECT_EQ(ShownTopLevelWindows(), before + 1);

    ruvoGUIBusyInfo::HideAll();
    EXPECT_FALSE(window.HasWindow());
    // Pending events are handled before counting, so that a window whose closing is still under
    // way is not counted.
    ruvoTestYield();
    EXPECT_EQ(ShownTopLevelWindows(), before);

    ruvoGUIBusyInfo::ShowAll();
    EXPECT_TRUE(window.HasWindow());
    EXPECT_EQ(ShownTopLevelWindows(), before + 1);

    // Changing the text must leave exactly one window, whether the box updates it or opens another
    // in its place.
    window.SetMessage("Writing file ...");
    EXPECT_TRUE(window.HasWindow());
    EXPECT_EQ(ShownTopLevelWindows(), before + 1);
  });
  ruvoTestYield();
  EXPECT_EQ(ShownTopLevelWindows(), before);
  // Only the console box printed: once, then again on ShowAll.
  EXPECT_EQ(out, ruvoGUIBusyInfo::FrameText("console") + ruvoGUIBusyInfo::FrameText("console"));
}
