#include "ruvoLog.h"

#include "ruvoCriticalSection.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include <wx/log.h>

namespace
{
constexpr int kBufferSize = 4096;

// Created during static initialisation, before any initialiser of another
// translation unit may log (function-local static, so order does not matter).
ruvoCriticalSection& LogLock()
{
  static ruvoCriticalSection* lock = new ruvoCriticalSection;
  return *lock;
}
const bool g_LogLockReady = (LogLock(), true);

char g_Buffer[kBufferSize];

void LogText(const char* text)
{
  wxString entry = wxString::FromUTF8(text);
  if (entry.empty() && text[0] != '\0')
  {
    entry = wxString(text, wxConvISO8859_1); // not UTF-8: keep the bytes
  }
  entry += "\n";
  if (wxLog::IsEnabled() && wxLog::IsLevelEnabled(wxLOG_Message, wxLOG_COMPONENT))
  {
    wxLog::OnLog(wxLOG_Message, entry,
      wxLogRecordInfo(__FILE__, __LINE__, "ruvoLogMessage", wxLOG_COMPONENT));
  }
}

void LogFramed(const char* kind, const char* source, int line, const char* message)
{
  std::string text = kind;
  text += source ? source : "";
  text += ", line ";
  text += std::to_string(line);
  text += "\n";
  text += message ? message : "";
  text += "\n";
  ruvoLogMessage("%s", text.c_str());
}
} // namespace

void ruvoLogMessage(const char* format, ...)
{
  ruvoCriticalSectionGuard guard(LogLock());
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_Buffer, kBufferSize, format, args);
  va_end(args);
  LogText(g_Buffer);
}

void ruvoLogError(const char* source, int line, const char* message)
{
  LogFramed("Error in: ", source, line, message);
}

void ruvoLogWarning(const char* source, int line, const char* message)
{
  LogFramed("Warning in: ", source, line, message);
}
