/*
 * Reports the advance of a long job either as characters on standard output or as events to a
 * listener. Text mode is tested again in each step, so it must be chosen before InitProgressBar
 * and kept until CloseProgressBar; switching from events to text in between would leave the
 * listener without its closing event. m_Progress holds the last value sent, or in text mode the
 * percentage covered by the segments already printed.
 */
#include "ruvoProgressBarHelper.h"

#include "ruvoConsole.h"
#include "ruvoEvent.h"
#include "ruvoGUIBusyInfo.h"
#include "ruvoLog.h"
#include "ruvoObserver.h"
#include "ruvoString.h"
#include "ruvoTextMode.h"

#include <cstdio>

#include <wx/thread.h>
#include <wx/utils.h>

namespace {
// Code-page 437 bytes of the bar: its ends and one segment.
const unsigned char BarEnd = 179;
const unsigned char BarSegment = 177;

void Print(const char* text)
{
  std::fputs(text, stdout);
  std::fflush(stdout);
}
}

ruvoProgressBarHelper::ruvoProgressBarHelper(ruvoObserver* listener)
  : m_Listener(listener)
{
}

ruvoProgressBarHelper::~ruvoProgressBarHelper()
{
  if (m_Running) {
    CloseProgressBar();
  }
  m_BusyInfo.reset();
  m_BusyCursor.reset();
}

void ruvoProgressBarHelper::Send(int id)
{
  if (m_Listener != nullptr) {
    ruvoEvent event(this, id);
    m_Listener->OnEvent(&event);
  }
}

void ruvoProgressBarHelper::InitProgressBar(const char* label, bool showBusyCursor)
{
  if (m_Running) {
    CloseProgressBar();
  }
  m_Progress = 0;
  m_Running = true;

  if (label != nullptr && *label != '\0') {
    // Emptied first because make_unique builds the new box before the old one is released.
    m_BusyInfo.reset();
    m_BusyInfo = std::make_unique<ruvoGUIBusyInfo>(label, m_TextMode ? 1 : 0);
  }

  if (m_TextMode) {
    std::string text = "\n";
    text += label != nullptr ? label : "";
    text += "\n";
    text += ruvoConsole::CP437ToUTF8(BarEnd);
    Print(text.c_str());
    return;
  }
  // The cursor belongs to the interface thread of a running GUI.
  if (showBusyCursor && m_BusyCursor == nullptr && ruvoIsGUIAvailable() && wxIsMainThread()) {
    m_BusyCursor = std::make_unique<wxBusyCursor>();
  }
  Send(PROGRESSBAR_SHOW);
}

void ruvoProgressBarHelper::UpdateProgressBar(int progress)
{
  if (progress > 100) {
    ruvoLogError("Source\\Core\\ruvoProgressBarHelper", 91, "Wrong progress");
    return;
  }
  if (m_TextMode) {
    std::string segments;
    // From 0, progress 5 prints two segments and leaves m_Progress at 4. The test is strict, so
    // 100 stops at 98 after 49 segments; a lower progress prints nothing.
    while (progress - m_Progress > 2) {
      m_Progress += 2;
      segments += ruvoConsole::CP437ToUTF8(BarSegment);
    }
    if (!segments.empty()) {
      Print(segments.c_str());
    }
    return;
  }
  // Equal values are not sent again, but a lower one is.
  if (progress != m_Progress) {
    m_Progress = progress;
    if (m_Listener != nullptr) {
      ruvoEvent event(this, PROGRESSBAR_SET_VALUE, progress);
      m_Listener->OnEvent(&event);
    }
  }
}

void ruvoProgressBarHelper::SetBarText(const char* text)
{
  if (m_TextMode) {
    std::string line = text != nullptr ? text : "";
    line += ruvoConsole::CP437ToUTF8(BarEnd);
    line += "\n";
    Print(line.c_str());
    return;
  }
  if (m_Listener != nullptr) {
    ruvoString value(text != nullptr ? text : "");
    ruvoEvent event(this, PROGRESSBAR_SET_TEXT, &value);
    m_Listener->OnEvent(&event);
  }
}

void ruvoProgressBarHelper::CloseProgressBar()
{
  // Comes before the closing end is printed or the hide event sent, so the bar is filled first.
  UpdateProgressBar(100);
  m_BusyInfo.reset();
  if (m_TextMode) {
    std::string end = ruvoConsole::CP437ToUTF8(BarEnd);
    end += "\n";
    Print(end.c_str());
  } else {
    m_BusyCursor.reset();
    Send(PROGRESSBAR_HIDE);
  }
  m_Progress = 0;
  m_Running = false;
}
