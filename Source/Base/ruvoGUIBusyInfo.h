#ifndef ruvoGUIBusyInfo_h
#define ruvoGUIBusyInfo_h

#include <string>

class wxBusyInfo;
class wxString;

// Tells the user that a long step runs, for as long as the box lives. In
// text mode (the box's flag or the process-wide one, or when no GUI runs)
// the message is printed framed with box-drawing characters on standard
// output; otherwise the widget library's busy window is open. Every live box
// is known process-wide, so that modal boxes can take the busy windows down
// (HideAll) and bring them back (ShowAll). The box owns its busy window.
// Boxes belong to the interface thread: HideAll and ShowAll do nothing on
// another thread.
class ruvoGUIBusyInfo
{
public:
  // `message` is UTF-8 text. The box joins the live list, then shows.
  ruvoGUIBusyInfo(const char* message, int textMode = 0);
  ruvoGUIBusyInfo(const wxString& message, int textMode = 0);
  ~ruvoGUIBusyInfo();

  // Console: prints the frame. Window: opens the busy window unless open.
  void Show();
  // Stores the message, closes the busy window, then shows again.
  void SetMessage(const char* message);
  void SetMessage(const wxString& message);
  const std::string& GetMessageText() const { return m_Message; }

  // Whether the busy window is open (never in text mode).
  bool HasWindow() const { return m_BusyWindow != nullptr; }

  // Closes the busy window of every live box; console boxes are untouched.
  static void HideAll();
  // Shows every live box again in construction order: console boxes print
  // their frame again, window boxes reopen their window.
  static void ShowAll();
  static int GetNumberOfLiveBoxes();

  // The frame printed for `message`: three lines, the inner width counted in
  // characters (message plus one space on each side).
  static std::string FrameText(const char* message);

  ruvoGUIBusyInfo(const ruvoGUIBusyInfo&) = delete;
  ruvoGUIBusyInfo& operator=(const ruvoGUIBusyInfo&) = delete;

private:
  void Init(const std::string& message, int textMode);
  bool PrintsOnConsole() const;
  void CloseWindow();

  wxBusyInfo* m_BusyWindow = nullptr;
  std::string m_Message;
  int m_TextMode = 0;
};

#endif
