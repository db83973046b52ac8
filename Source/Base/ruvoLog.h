#ifndef ruvoLog_h
#define ruvoLog_h

// The framework's reporting calls.
//
// ruvoLogMessage formats printf-style (cut at 4,095 characters) and logs one
// entry at message level through the widget library's log; the console tool
// sends it to standard error. ruvoLogError / ruvoLogWarning compose the
// framework's fixed shape "Error in: <source>, line <n>\n<message>\n" and log
// it as plain text. The three boxes are modal outside text mode; with text
// mode on, or with no GUI, they never open a window (see ruvoTextMode.h).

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

// Prints the console error block on standard output:
// "-----ERROR-----", the message, "---------------".
void ruvoPrintErrorBlock(const char* message);

#endif
