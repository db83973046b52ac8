#ifndef ruvoDicomSliceLog_h
#define ruvoDicomSliceLog_h

// What the DICOM importer's work on one slice (or file) logs, kept to be
// logged in slice order after work that ran on several threads: log
// messages, log calls, and the text libraries (GDCM, VTK) wrote to
// standard error meanwhile. ForEachInOrder runs such work on every thread
// and logs it in order, so that the log does not depend on the thread
// count.

#include "ruvoLog.h"

#include <cstddef>
#include <functional>
#include <ios>
#include <string>
#include <vector>

class ruvoDicomSliceLog
{
public:
  void Message(const char* format, ...) RUVO_PRINTF_FORMAT(2, 3);
  // The text of the first message; empty when none.
  const std::string& GetFirstMessage() const { return m_First; }
  // The first message is the reason a step failed: Flush logs it as an
  // error (at the source and line given), the rest as they are.
  void MarkFirstAsError(const char* source, int line);
  void Call(std::function<void()> log);
  // Text written to standard error while it is captured.
  void Stream(const char* text, std::streamsize n);
  // Logs everything in order, on the calling thread, and forgets it.
  void Flush();

  // Buffers one thread passes from item to item.
  struct Workspace
  {
    std::vector<char> Scratch;
    std::vector<char> Spare;
  };

  // Runs work(i, log, workspace) for i in [0, n) on every thread, in
  // chunks, and then, for each i in order, logs what it logged and calls
  // after(i) with its result (or throws what it threw); stops after the
  // first i for which after returns non-zero, so the log and the work done
  // up to there are the sequential loop's. With one thread the items run
  // one at a time on the calling thread. 0, or 1 when stopped.
  static int ForEachInOrder(size_t n,
                            const std::function<int(size_t, ruvoDicomSliceLog&, Workspace&)>& work,
                            const std::function<int(size_t, int)>& after);

private:
  struct Entry
  {
    std::string Text;
    std::function<void()> Log;
  };
  std::vector<Entry> m_Entries;
  std::string m_First;
  // The entry of the first message, and where its error is said to come
  // from (none: a message).
  size_t m_FirstEntry = 0;
  const char* m_ErrorSource = nullptr;
  int m_ErrorLine = 0;
};

#endif
