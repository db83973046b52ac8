/*
 * Runs work on many items, on several threads where available, and brings out their messages in
 * item order. Each item has a log that queues formatted messages, deferred calls and captured
 * standard error text as they come. While a chunk runs on more than one thread, std::cerr is
 * diverted, and a thread-local pointer leads the text to the log of the item in hand. Afterwards
 * the calling thread flushes the logs by index and passes each result to a callback that can end
 * the loop.
 */
#include "ruvoDicomSliceLog.h"

#include "ruvoLog.h"
#include "ruvoThreads.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <streambuf>
#include <utility>

namespace {

// The log of the slice the current thread works on, while standard error is
// captured.
thread_local ruvoDicomSliceLog* t_SliceLog = nullptr;

// Standard error's buffer while captured: a thread working on a slice writes
// into that slice's log, any other thread to the original buffer.
class CaptureBuffer : public std::streambuf
{
public:
  explicit CaptureBuffer(std::streambuf* target)
    : m_Target(target)
  {
  }

protected:
  int_type overflow(int_type c) override
  {
    // An eof carries no character to write, so it is answered with success.
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return traits_type::not_eof(c);
    }
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* text, std::streamsize n) override
  {
    if (t_SliceLog) {
      t_SliceLog->Stream(text, n);
      return n;
    }
    return m_Target ? m_Target->sputn(text, n) : n;
  }
  // Slice text waits for Flush, so there is nothing to synchronize.
  int sync() override { return t_SliceLog || !m_Target ? 0 : m_Target->pubsync(); }

private:
  std::streambuf* m_Target;
};

// Captures std::cerr (where GDCM and VTK report) while it lives.
class StandardErrorCapture
{
public:
  StandardErrorCapture()
    : m_Buffer(std::cerr.rdbuf())
  {
    // The swap affects every thread of the process, which is why the buffer looks at t_SliceLog to
    // tell them apart.
    m_Original = std::cerr.rdbuf(&m_Buffer);
  }
  ~StandardErrorCapture() { std::cerr.rdbuf(m_Original); }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

private:
  CaptureBuffer m_Buffer;
  std::streambuf* m_Original = nullptr;
};

} // namespace

void ruvoDicomSliceLog::Message(const char* format, ...)
{
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The lambda below runs at the flush, when `text` is gone, so it keeps its own copy. Messages
  // beyond 4095 characters are cut.
  const std::string message = text;
  if (m_First.empty()) {
    m_First = message;
    m_FirstEntry = m_Entries.size();
  }
  m_Entries.push_back({ std::string(), [message] { ruvoLogMessage("%s", message.c_str()); } });
}

void ruvoDicomSliceLog::MarkFirstAsError(const char* source, int line)
{
  // Takes effect at the flush, so it may come before or after the message; without a message it
  // changes nothing.
  m_ErrorSource = source;
  m_ErrorLine = line;
}

void ruvoDicomSliceLog::Call(std::function<void()> log)
{
  m_Entries.push_back({ std::string(), std::move(log) });
}

void ruvoDicomSliceLog::Stream(const char* text, std::streamsize n)
{
  // Successive pieces join into one text entry until a message or call comes between, which keeps
  // the order.
  if (m_Entries.empty() || m_Entries.back().Log) {
    m_Entries.push_back({ std::string(), nullptr });
  }
  m_Entries.back().Text.append(text, static_cast<size_t>(n));
}

void ruvoDicomSliceLog::Flush()
{
  for (size_t i = 0; i < m_Entries.size(); ++i) {
    const Entry& entry = m_Entries[i];
    if (m_ErrorSource && !m_First.empty() && i == m_FirstEntry) {
      ruvoLogError(m_ErrorSource, m_ErrorLine, m_First.c_str());
    } else if (entry.Log) {
      entry.Log();
    } else {
      std::cerr << entry.Text << std::flush;
    }
  }
  m_Entries.clear();
  m_First.clear();
  m_ErrorSource = nullptr;
}

int ruvoDicomSliceLog::ForEachInOrder(
  size_t n,
  const std::function<int(size_t, ruvoDicomSliceLog&, Workspace&)>& work,
  const std::function<int(size_t, int)>& after)
{
  const size_t threads = static_cast<size_t>(std::max(1, ruvoThreads::GetCount()));
  // With 4 threads and 100 items the chunks hold 64 and 36. A single thread takes one item at a
  // time, so `after` can stop the loop before the next item runs; with more threads the rest of
  // the chunk has already run.
  const size_t chunk = threads == 1 ? 1 : threads * 16;
  const size_t grain = threads == 1 ? 1 : 8;
  for (size_t start = 0; start < n; start += chunk) {
    const size_t count = std::min(chunk, n - start);
    std::vector<ruvoDicomSliceLog> logs(count);
    std::vector<int> results(count, 1);
    std::vector<std::exception_ptr> thrown(count);
    {
      // This block ends the capture before the logs are flushed, so their text reaches the
      // original buffer.
      std::unique_ptr<StandardErrorCapture> capture;
      if (threads > 1) {
        capture = std::make_unique<StandardErrorCapture>();
      }
      ruvoThreads::For(count, grain, [&](size_t begin, size_t end) {
        // One workspace serves a whole range of items, so work must not expect it to be fresh.
        Workspace workspace;
        for (size_t i = begin; i < end; ++i) {
          t_SliceLog = threads > 1 ? &logs[i] : nullptr;
          try {
            results[i] = work(start + i, logs[i], workspace);
          } catch (...) {
            // Kept per item and rethrown on the calling thread, after the logs of the earlier
            // items and its own are out.
            thrown[i] = std::current_exception();
          }
          t_SliceLog = nullptr;
        }
      });
    }
    for (size_t i = 0; i < count; ++i) {
      logs[i].Flush();
      if (thrown[i]) {
        std::rethrow_exception(thrown[i]);
      }
      if (after(start + i, results[i]) != 0) {
        return 1;
      }
    }
  }
  return 0;
}
