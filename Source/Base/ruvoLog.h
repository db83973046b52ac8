#ifndef ruvoLog_h
#define ruvoLog_h

// The framework's reporting calls.
//
// ruvoLogMessage formats printf-style (cut at 4,095 characters) and logs one
// entry at message level through the widget library's log; the console tool
// sends it to standard error. ruvoLogError / ruvoLogWarning compose the
// framework's fixed shape "Error in: <source>, line <n>\n<message>\n" and log
// it as plain text. The three boxes ("Error Message", "Warning Message",
// "Information") are modal, with the busy windows taken down around them,
// when dialogs can be shown (ruvoCanShowDialogs, ruvoTextMode.h); otherwise
// no window opens: the error box prints the console error block on standard
// output, the other two log their title and text.

#include <cstdarg>
#include <string>

#if defined(__GNUC__)
#define RUVO_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define RUVO_PRINTF_FORMAT(fmt, args)
#endif

void ruvoLogMessage(const char* format, ...) RUVO_PRINTF_FORMAT(1, 2);

// `source` is the framework path without extension, e.g. "Source\\Base\\ruvoObject".
void ruvoLogError(const char* source, int line, const char* message);
void ruvoLogWarning(const char* source, int line, const char* message);

void ruvoShowErrorMessage(const char* format, ...) RUVO_PRINTF_FORMAT(1, 2);
void ruvoShowWarningMessage(const char* format, ...) RUVO_PRINTF_FORMAT(1, 2);
void ruvoShowInformation(const char* format, ...) RUVO_PRINTF_FORMAT(1, 2);

// Prints the console error block on standard output: "-----ERROR-----\n",
// the message ending in exactly one added or kept "\n", "---------------\n".
void ruvoPrintErrorBlock(const char* message);
// The same for a warning: "-----WARNING-----\n", the message ending in one
// "\n", "-----------------\n".
void ruvoPrintWarningBlock(const char* message);

// While it lives, keeps the message of the first ruvoLogError (from any
// thread), so that a caller can give the reason of a failure it reports.
// One at a time: a second one made while another lives keeps nothing.
class ruvoLogFirstError
{
public:
  ruvoLogFirstError();
  ~ruvoLogFirstError();
  // The first error's message (without its location line); empty when none.
  std::string GetMessage() const;

  ruvoLogFirstError(const ruvoLogFirstError&) = delete;
  ruvoLogFirstError& operator=(const ruvoLogFirstError&) = delete;

private:
  std::string m_Message;
};

// Formats printf-style through the shared message buffer under the log lock
// (cut at 4,095 characters) and returns a copy; the boxes use it.
std::string ruvoFormatLogText(const char* format, va_list args);

#endif
