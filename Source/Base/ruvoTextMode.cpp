#include "ruvoTextMode.h"

#include <atomic>

#include <wx/app.h>

namespace
{
std::atomic<bool> g_TextMode{ false };
}

void ruvoSetTextMode(bool on)
{
  g_TextMode = on;
}

bool ruvoGetTextMode()
{
  return g_TextMode;
}

bool ruvoIsGUIAvailable()
{
  wxAppConsole* app = wxAppConsole::GetInstance();
  return app != nullptr && app->IsGUI() && wxApp::IsMainLoopRunning();
}

bool ruvoCanShowDialogs()
{
  return !ruvoGetTextMode() && ruvoIsGUIAvailable();
}
