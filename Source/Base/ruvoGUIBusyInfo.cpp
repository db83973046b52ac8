/*
 * Shows a busy notice either as framed text on standard output or as a wxBusyInfo window. Both
 * constructors go through Init, which enters the box in a process-wide list before the first Show,
 * and the destructor leaves that list before it closes the window. HideAll and ShowAll walk a copy
 * of the list, so its lock is free while windows open and close. Each Show decides anew between
 * console and window.
 */
#include "ruvoGUIBusyInfo.h"

#include "ruvoConsole.h"
#include "ruvoTextMode.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include <wx/busyinfo.h>
#include <wx/string.h>
#include <wx/thread.h>

namespace {
// Code-page 437 frame bytes.
constexpr unsigned char kTopLeft = 218;
constexpr unsigned char kHorizontal = 196;
constexpr unsigned char kTopRight = 191;
constexpr unsigned char kVertical = 179;
constexpr unsigned char kBottomLeft = 192;
constexpr unsigned char kBottomRight = 217;

// The mutex is never deleted, so a box that ends during static destruction can still lock it.
std::mutex& LiveLock()
{
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Live boxes in construction order.
std::vector<ruvoGUIBusyInfo*>& LiveBoxes()
{
  static std::vector<ruvoGUIBusyInfo*>* boxes = new std::vector<ruvoGUIBusyInfo*>;
  return *boxes;
}

// The copied pointers may go stale during a walk, so callers test each one with IsLive before
// using it.
std::vector<ruvoGUIBusyInfo*> LiveSnapshot()
{
  std::lock_guard<std::mutex> guard(LiveLock());
  return LiveBoxes();
}

// Closing a busy window lets the event loop run, which may end other boxes.
bool IsLive(ruvoGUIBusyInfo* box)
{
  std::lock_guard<std::mutex> guard(LiveLock());
  const std::vector<ruvoGUIBusyInfo*>& boxes = LiveBoxes();
  return std::find(boxes.begin(), boxes.end(), box) != boxes.end();
}

int CountCharacters(const std::string& utf8)
{
  // Counts the bytes that do not continue a UTF-8 character (10xxxxxx). For C3 A9, one accented
  // letter, C3 counts and A9 does not, which gives 1.
  int n = 0;
  for (unsigned char c : utf8) {
    n += (c & 0xC0) != 0x80;
  }
  return n;
}
} // namespace

ruvoGUIBusyInfo::ruvoGUIBusyInfo(const char* message, int textMode)
{
  Init(message ? message : "", textMode);
}

ruvoGUIBusyInfo::ruvoGUIBusyInfo(const wxString& message, int textMode)
{
  Init(message.utf8_string(), textMode);
}

void ruvoGUIBusyInfo::Init(const std::string& message, int textMode)
{
  m_Message = message;
  m_TextMode = textMode;
  {
    // The guard ends before Show: the mutex is not recursive, and a nested box made or ended while
    // the window opens needs it too.
    std::lock_guard<std::mutex> guard(LiveLock());
    LiveBoxes().push_back(this);
  }
  Show();
}

ruvoGUIBusyInfo::~ruvoGUIBusyInfo()
{
  {
    std::lock_guard<std::mutex> guard(LiveLock());
    std::vector<ruvoGUIBusyInfo*>& boxes = LiveBoxes();
    auto it = std::find(boxes.begin(), boxes.end(), this);
    if (it != boxes.end()) {
      boxes.erase(it);
    }
  }
  CloseWindow();
}

bool ruvoGUIBusyInfo::PrintsOnConsole() const
{
  // Without a GUI a window cannot open: the console keeps the user informed.
  return m_TextMode != 0 || !ruvoCanShowDialogs();
}

void ruvoGUIBusyInfo::CloseWindow()
{
  delete m_BusyWindow;
  // Null tells Show that a new window may be opened, and makes a second CloseWindow harmless.
  m_BusyWindow = nullptr;
}

void ruvoGUIBusyInfo::Show()
{
  if (PrintsOnConsole()) {
    std::printf("%s", FrameText(m_Message.c_str()).c_str());
    // Without the flush a buffered frame could appear only after the long step it announces.
    std::fflush(stdout);
  } else if (m_BusyWindow == nullptr) {
    m_BusyWindow = new wxBusyInfo(wxString::FromUTF8(m_Message), nullptr);
  }
}

void ruvoGUIBusyInfo::SetMessage(const char* message)
{
  m_Message = message ? message : "";
  // Show leaves an open window alone, so the old one must go first for the new text to appear.
  CloseWindow();
  Show();
}

void ruvoGUIBusyInfo::SetMessage(const wxString& message)
{
  SetMessage(message.utf8_string().c_str());
}

void ruvoGUIBusyInfo::HideAll()
{
  // Busy windows belong to the interface thread.
  if (!wxThread::IsMain()) {
    return;
  }
  for (ruvoGUIBusyInfo* box : LiveSnapshot()) {
    if (IsLive(box)) {
      box->CloseWindow();
    }
  }
}

void ruvoGUIBusyInfo::ShowAll()
{
  if (!wxThread::IsMain()) {
    return;
  }
  for (ruvoGUIBusyInfo* box : LiveSnapshot()) {
    if (IsLive(box)) {
      box->Show();
    }
  }
}

int ruvoGUIBusyInfo::GetNumberOfLiveBoxes()
{
  std::lock_guard<std::mutex> guard(LiveLock());
  return static_cast<int>(LiveBoxes().size());
}

std::string ruvoGUIBusyInfo::FrameText(const char* message)
{
  const std::string text = message ? message : "";
  // The 2 covers the blanks beside the text: a message of 4 characters gets 6 horizontal bytes.
  const std::string line = ruvoConsole::Repeat(kHorizontal, CountCharacters(text) + 2);
  std::string frame;
  frame += ruvoConsole::CP437ToUTF8(kTopLeft);
  frame += line;
  frame += ruvoConsole::CP437ToUTF8(kTopRight);
  frame += "\n";
  frame += ruvoConsole::CP437ToUTF8(kVertical);
  frame += " " + text + " ";
  frame += ruvoConsole::CP437ToUTF8(kVertical);
  frame += "\n";
  frame += ruvoConsole::CP437ToUTF8(kBottomLeft);
  frame += line;
  frame += ruvoConsole::CP437ToUTF8(kBottomRight);
  frame += "\n";
  return frame;
}
