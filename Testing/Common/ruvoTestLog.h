#ifndef ruvoTestLog_h
#define ruvoTestLog_h

#include <string>

#include <wx/log.h>
#include <wx/thread.h>

// Collects what the framework logs while it lives, and restores the previous
// log target afterwards. Once the toolkit runs, lines from other threads wait
// in the toolkit's queue until the interface thread delivers them to the
// active target; the collector takes them in before it reads or leaves, and
// hands earlier ones to the previous target, so no line lands in a later
// collector.
class ruvoTestLog : public wxLog
{
public:
  ruvoTestLog()
  {
    wxLog* previous = wxLog::SetActiveTarget(nullptr);
    wxLog::SetActiveTarget(previous);
    if (previous != nullptr) {
      DeliverQueued(previous);
    }
    m_Previous = wxLog::SetActiveTarget(this);
    wxLog::EnableLogging(true);
  }
  ~ruvoTestLog() override
  {
    DeliverQueued(this);
    wxLog::SetActiveTarget(m_Previous);
  }

  const std::string& Text() const
  {
    DeliverQueued(this);
    return m_Text;
  }
  bool Contains(const std::string& needle) const
  {
    return Text().find(needle) != std::string::npos;
  }
  void Clear()
  {
    DeliverQueued(this);
    m_Text.clear();
  }

protected:
  void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { m_Text += msg.utf8_string(); }

private:
  // Hands the queued lines of other threads to `target` when it is active.
  static void DeliverQueued(const wxLog* target)
  {
    if (wxThread::IsMain() && wxLog::GetActiveTarget() == target) {
      wxLog::FlushActive();
    }
  }

  wxLog* m_Previous = nullptr;
  std::string m_Text;
};

#endif
