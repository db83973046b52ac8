#ifndef ruvoTestLog_h
#define ruvoTestLog_h

#include <string>

#include <wx/log.h>

// Collects what the framework logs while it lives, and restores the previous
// log target afterwards.
class ruvoTestLog : public wxLog
{
public:
  ruvoTestLog()
  {
    m_Previous = wxLog::SetActiveTarget(this);
    wxLog::EnableLogging(true);
  }
  ~ruvoTestLog() override { wxLog::SetActiveTarget(m_Previous); }

  const std::string& Text() const { return m_Text; }
  bool Contains(const std::string& needle) const
  {
    return m_Text.find(needle) != std::string::npos;
  }
  void Clear() { m_Text.clear(); }

protected:
  void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { m_Text += msg.utf8_string(); }

private:
  wxLog* m_Previous = nullptr;
  std::string m_Text;
};

#endif
