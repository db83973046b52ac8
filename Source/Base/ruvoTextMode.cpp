/*
 * Keeps two atomic process-wide flags, both false at first, and combines them with wxWidgets'
 * application and thread state to decide whether dialogs may open.
 */
#include "ruvoTextMode.h"

#include <atomic>

#include <wx/app.h>
#include <wx/thread.h>

namespace {
std::atomic<bool> g_TextMode{ false };
std::atomic<bool> g_GUIStarted{ false };
}

void ruvoSetTextMode(bool on)
{
  g_TextMode = on;
}

bool ruvoGetTextMode()
{
  return g_TextMode;
}

void ruvoSetGUIStarted(bool started)
{
  g_GUIStarted = started;
}

bool ruvoIsGUIAvailable()
{
  // Null before an application object exists, hence the test before IsGUI().
  wxAppConsole* app = wxAppConsole::GetInstance();
  return g_GUIStarted && app != nullptr && app->IsGUI();
}

bool ruvoCanShowDialogs()
{
  // Windows belong to the interface thread; other threads never open one.
  return !ruvoGetTextMode() && ruvoIsGUIAvailable() && wxThread::IsMain();
}
