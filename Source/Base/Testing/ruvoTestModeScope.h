#ifndef ruvoTestModeScope_h
#define ruvoTestModeScope_h

// Helpers the Base tests of text mode and dialogs share.

#include "ruvoTestGUI.h"
#include "ruvoTextMode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace ruvoBaseTesting {

// The toolkit needs a display (the test command provides one).
inline bool StartGUI()
{
  return std::getenv("DISPLAY") != nullptr && ruvoTestStartGUI();
}

// What `action` prints on stdout.
inline std::string CaptureStdout(const std::function<void()>& action)
{
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  action();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// Switches the process-wide mode for one test and restores it.
class ModeScope
{
public:
  ModeScope(bool textMode, bool guiStarted)
    : m_TextMode(ruvoGetTextMode())
    , m_GUI(ruvoIsGUIAvailable())
  {
    ruvoSetTextMode(textMode);
    ruvoSetGUIStarted(guiStarted);
  }
  ~ModeScope()
  {
    ruvoSetTextMode(m_TextMode);
    ruvoSetGUIStarted(m_GUI);
  }
  ModeScope(const ModeScope&) = delete;
  ModeScope& operator=(const ModeScope&) = delete;

private:
  bool m_TextMode;
  bool m_GUI;
};

} // namespace ruvoBaseTesting

#endif
