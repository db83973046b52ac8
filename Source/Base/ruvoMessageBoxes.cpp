#include "ruvoLog.h"

#include "ruvoTextMode.h"

#include <cstdarg>
#include <cstdio>

// Placeholder boxes: console forms only, until the windowed boxes land.
namespace
{
void Report(const char* title, bool isError, const char* format, va_list args)
{
  char buffer[4096];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  if (isError)
  {
    ruvoPrintErrorBlock(buffer);
  }
  else
  {
    ruvoLogMessage("%s: %s", title, buffer);
  }
}
} // namespace

void ruvoPrintErrorBlock(const char* message)
{
  std::printf("-----ERROR-----\n%s\n---------------\n", message ? message : "");
  std::fflush(stdout);
}

void ruvoShowErrorMessage(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  Report("Error Message", true, format, args);
  va_end(args);
}

void ruvoShowWarningMessage(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  Report("Warning Message", false, format, args);
  va_end(args);
}

void ruvoShowInformation(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  Report("Information", false, format, args);
  va_end(args);
}
