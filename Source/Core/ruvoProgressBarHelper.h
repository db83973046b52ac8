#ifndef ruvoProgressBarHelper_h
#define ruvoProgressBarHelper_h

#include <memory>
#include <string>

class ruvoGUIBusyInfo;
class ruvoObserver;
class wxBusyCursor;

// Progress of a long loop. In text mode the bar is drawn on standard output
// (the ends with code-page 437 byte 179, one segment with byte 177 per two
// percent, as UTF-8); otherwise the listener gets PROGRESSBAR_SHOW /
// _SET_VALUE / _SET_TEXT / _HIDE events and a busy cursor may be shown. A
// busy box with the label accompanies a labelled bar. Built on the stack by
// the caller; the destructor closes a running bar. The listener is not
// owned; the busy box and cursor are.
class ruvoProgressBarHelper
{
public:
  explicit ruvoProgressBarHelper(ruvoObserver* listener = nullptr);
  virtual ~ruvoProgressBarHelper();

  void SetTextMode(bool textMode) { m_TextMode = textMode; }
  bool GetTextMode() const { return m_TextMode; }

  // Closes a running bar, then opens one at 0 percent.
  void InitProgressBar(const char* label = "", bool showBusyCursor = true);
  void InitProgressBar(const std::string& label, bool showBusyCursor = true)
  {
    InitProgressBar(label.c_str(), showBusyCursor);
  }
  // 0..100; above 100 is logged as "Wrong progress" and ignored.
  void UpdateProgressBar(int progress);
  void SetBarText(const char* text);
  void SetBarText(const std::string& text) { SetBarText(text.c_str()); }
  // Goes to 100, ends the bar and returns to idle.
  void CloseProgressBar();

  bool IsRunning() const { return m_Running; }
  int GetProgress() const { return m_Progress; }

  ruvoProgressBarHelper(const ruvoProgressBarHelper&) = delete;
  ruvoProgressBarHelper& operator=(const ruvoProgressBarHelper&) = delete;

protected:
  void Send(int id);

  bool m_TextMode = false;
  bool m_Running = false;
  int m_Progress = 0;
  std::unique_ptr<ruvoGUIBusyInfo> m_BusyInfo;
  std::unique_ptr<wxBusyCursor> m_BusyCursor;
  ruvoObserver* m_Listener = nullptr;
};

#endif
