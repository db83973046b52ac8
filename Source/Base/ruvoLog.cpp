#include "ruvoLog.h"

#include "ruvoCriticalSection.h"
#include "ruvoString.h"

#include <wx/log.h>

#include <mutex>

namespace {
constexpr int kBufferSize = 4096;

// The log lock, created during static initialisation (on first use when an
// initialiser of another translation unit logs earlier) and never destroyed,
// so logging from static destructors stays safe.
ruvoCriticalSection& LogLock()
{
  static ruvoCriticalSection* lock = new ruvoCriticalSection;
  return *lock;
}
const bool g_LogLockReady = (LogLock(), true);

// The first-error keeper that lives, or null, and its lock (never destroyed).
std::string* g_FirstError = nullptr;
std::mutex& FirstErrorLock()
{
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// The shared message buffer; used only under the log lock.
char g_Buffer[kBufferSize];

// Formats into the shared buffer; the caller holds the log lock.
void FormatShared(const char* format, va_list args)
{
  ruvoString::VPrintf(g_Buffer, kBufferSize, format, args);
  g_Buffer[kBufferSize - 1] = '\0';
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
  // Plain text: a '%' in a path or message must not act as a format.
  ruvoLogMessage("%s", text.c_str());
}
} // namespace

void ruvoLogMessage(const char* format, ...)
{
  ruvoCriticalSectionGuard guard(LogLock());
  va_list args;
  va_start(args, format);
  FormatShared(format, args);
  va_end(args);

  // Handed to the log target directly, not through the library's own
  // formatting, so the text needs no '%' doubling.
  wxString entry = ruvoString::ToWxString(g_Buffer);
  entry += "\n";
  if (wxLog::IsEnabled() && wxLog::IsLevelEnabled(wxLOG_Message, wxLOG_COMPONENT)) {
    wxLog::OnLog(
      wxLOG_Message, entry, wxLogRecordInfo(__FILE__, __LINE__, "ruvoLogMessage", wxLOG_COMPONENT));
  }
}

void ruvoLogError(const char* source, int line, const char* message)
{
  {
    std::lock_guard<std::mutex> guard(FirstErrorLock());
    if (g_FirstError != nullptr && g_FirstError->empty() && message != nullptr) {
      *g_FirstError = message;
    }
  }
  LogFramed("Error in: ", source, line, message);
}

ruvoLogFirstError::ruvoLogFirstError()
{
  std::lock_guard<std::mutex> guard(FirstErrorLock());
  if (g_FirstError == nullptr) {
    g_FirstError = &m_Message;
  }
}

ruvoLogFirstError::~ruvoLogFirstError()
{
  std::lock_guard<std::mutex> guard(FirstErrorLock());
  if (g_FirstError == &m_Message) {
    g_FirstError = nullptr;
  }
}

std::string ruvoLogFirstError::GetMessage() const
{
  std::lock_guard<std::mutex> guard(FirstErrorLock());
  return m_Message;
}

void ruvoLogWarning(const char* source, int line, const char* message)
{
  LogFramed("Warning in: ", source, line, message);
}

std::string ruvoFormatLogText(const char* format, va_list args)
{
  ruvoCriticalSectionGuard guard(LogLock());
  FormatShared(format, args);
  return std::string(g_Buffer);
}
