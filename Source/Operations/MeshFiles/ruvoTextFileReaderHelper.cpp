#include "ruvoTextFileReaderHelper.h"

#include "ruvoGUIBusyInfo.h"
#include "ruvoLog.h"
#include "ruvoProgressBarHelper.h"
#include "ruvoTextMode.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sys/mman.h>

#include <wx/intl.h>
#include <wx/msgdlg.h>

ruvoTextFileReaderHelper::ruvoTextFileReaderHelper()
{
  m_Line[0] = '\0';
  for (int c = 0; c < 256; ++c) {
    m_Upper[c] = static_cast<unsigned char>(std::toupper(c));
  }
  Init();
}

ruvoTextFileReaderHelper::~ruvoTextFileReaderHelper()
{
  CloseFile();
}

void ruvoTextFileReaderHelper::Init()
{
  m_File = nullptr;
  m_Buffer.reset();
  m_ProgressHelper.reset();
  m_BytesLeft = 0;
  m_ReadPosition = 0;
  m_Line[0] = '\0';
}

void ruvoTextFileReaderHelper::ShowErrorBox(const char* text)
{
  const wxString message = wxGetTranslation(wxString::FromUTF8(text ? text : ""));
  if (ruvoCanShowDialogs()) {
    wxMessageBox(message, wxGetTranslation("Error"), wxOK | wxICON_ERROR, nullptr);
  } else {
    ruvoPrintErrorBlock(message.utf8_string().c_str());
  }
}

int ruvoTextFileReaderHelper::OpenFile(ruvoString fileName,
                                       int textMode,
                                       int showProgress,
                                       ruvoString progressLabel,
                                       ruvoObserver* listener)
{
  CloseFile();
  m_ReaderFileName = fileName;
  const char* name = fileName.GetCStr();
  m_File = name ? std::fopen(name, "r") : nullptr;
  if (!m_File) {
    const char* text = "Error parsing input files! File not found.";
    if (textMode) {
      std::printf("%s\n", wxGetTranslation(text).utf8_string().c_str());
      std::fflush(stdout);
    } else {
      ShowErrorBox(text);
    }
    return 1;
  }

  if (showProgress) {
    m_ProgressHelper = std::make_unique<ruvoProgressBarHelper>(listener);
    m_ProgressHelper->SetTextMode(textMode != 0);
    m_ProgressHelper->InitProgressBar(progressLabel.GetCStr() ? progressLabel.GetCStr() : "", true);
  }

  std::fseek(m_File, 0, SEEK_END);
  const long size = std::ftell(m_File);
  m_FileSize = size > 0 ? size : 0;
  std::fseek(m_File, 0, SEEK_SET);

  m_Buffer = std::make_unique<char[]>(BufferSize);
  m_Capacity = BufferSize;
  m_BytesLeft = 0;
  m_ReadPosition = 0;
  m_BytesConsumed = 0;
  m_LineNumber = 0;
  m_LineTruncated = false;
  m_LineRefused = false;
  m_LastProgress = -1;
  m_Line[0] = '\0';
  for (int c = 0; c < 256; ++c) {
    m_Upper[c] = static_cast<unsigned char>(std::toupper(c));
  }
  return 0;
}

bool ruvoTextFileReaderHelper::FillBuffer()
{
  if (!m_File || !m_Buffer) {
    return false;
  }
  const size_t n = std::fread(m_Buffer.get(), 1, m_Capacity, m_File);
  m_BytesLeft = static_cast<int>(n);
  m_ReadPosition = 0;
  return n > 0;
}

int ruvoTextFileReaderHelper::GetLine(int upperCase)
{
  if (m_LineRefused) {
    m_Line[0] = '\0';
    return 0;
  }
  int count = 0;
  int64_t consumed = 0;
  bool truncated = false;
  bool ended = false;
  // Characters of the line before its first NUL, -1 without one.
  int64_t nulAt = -1;
  while (!ended) {
    if (m_BytesLeft <= 0 && !FillBuffer()) {
      break;
    }
    // Copy up to the line feed or the end of the block.
    const char* start = m_Buffer.get() + m_ReadPosition;
    const void* found = std::memchr(start, '\n', static_cast<size_t>(m_BytesLeft));
    const int span =
      found ? static_cast<int>(static_cast<const char*>(found) - start) + 1 : m_BytesLeft;
    ended = found != nullptr;
    if (nulAt < 0) {
      const void* nul = std::memchr(start, '\0', static_cast<size_t>(span));
      if (nul) {
        nulAt = consumed + (static_cast<const char*>(nul) - start);
      }
    }
    // At most MaxLineLength - 1 characters fit before the NUL.
    int take = MaxLineLength - 1 - count;
    if (take >= span) {
      take = span;
    } else {
      truncated = true;
    }
    std::memcpy(m_Line + count, start, static_cast<size_t>(take));
    count += take;
    m_ReadPosition += span;
    m_BytesLeft -= span;
    consumed += span;
  }
  // A cut line keeps its line end when it had one.
  if (truncated && ended) {
    if (count > MaxLineLength - 2) {
      count = MaxLineLength - 2;
    }
    m_Line[count++] = '\n';
  }
  // Text-mode reading: CR LF is delivered as a single line feed.
  if (ended && count >= 2 && m_Line[count - 2] == '\r') {
    m_Line[count - 2] = '\n';
    --count;
  }
  m_Line[count] = '\0';
  if (upperCase) {
    for (int i = 0; i < count; ++i) {
      m_Line[i] = static_cast<char>(m_Upper[static_cast<unsigned char>(m_Line[i])]);
    }
  }

  // Line numbers stop at the largest int.
  if (consumed > 0 && m_LineNumber < INT_MAX) {
    ++m_LineNumber;
  }
  m_LineTruncated = truncated;
  if (nulAt >= 0) {
    // The parsers read the line as text: it would end at the NUL.
    m_LineRefused = true;
    m_LineTruncated = false;
    m_Line[0] = '\0';
    count = 0;
    const std::string message =
      std::string(m_ReaderFileName.GetCStr() ? m_ReaderFileName.GetCStr() : "") + ", line " +
      std::to_string(m_LineNumber) + ": the line holds a NUL byte (character " +
      std::to_string(nulAt + 1) + "); the file cannot be read";
    ruvoLogError("Source\\Operations\\ruvoTextFileReaderHelper", 170, message.c_str());
  } else if (truncated) {
    const std::string message =
      std::string(m_ReaderFileName.GetCStr() ? m_ReaderFileName.GetCStr() : "") + ", line " +
      std::to_string(m_LineNumber) + ": the line is longer than " +
      std::to_string(MaxLineLength - 2) + " characters; the rest of it is not read.";
    ruvoLogWarning("Source\\Operations\\ruvoTextFileReaderHelper", 160, message.c_str());
  }

  // The bytes really read, carriage returns included, so the percentage
  // reaches 100 at the end of the file.
  m_BytesConsumed += consumed;
  ReportProgress();
  return count;
}

bool ruvoTextFileReaderHelper::PeekLines(std::size_t bytes, const char*& begin, const char*& end)
{
  if (!m_File || !m_Buffer || m_LineRefused) {
    return false;
  }
  std::size_t left = m_BytesLeft > 0 ? static_cast<std::size_t>(m_BytesLeft) : 0;
  bool ended = false;
  const char* last = nullptr; // after the last line feed
  while (true) {
    const char* data = m_Buffer.get() + m_ReadPosition;
    const void* nl = left > 0 ? memrchr(data, '\n', left) : nullptr;
    last = nl ? static_cast<const char*>(nl) + 1 : nullptr;
    if (ended || (last && static_cast<std::size_t>(last - data) >= bytes)) {
      break;
    }
    // More is needed: the bytes left go to the front, then the block fills.
    if (m_ReadPosition > 0 && left > 0) {
      std::memmove(m_Buffer.get(), data, left);
    }
    m_ReadPosition = 0;
    if (m_Capacity - left < BufferSize || m_Capacity < bytes) {
      const std::size_t capacity = std::max(m_Capacity * 2, bytes + BufferSize);
      auto larger = std::make_unique<char[]>(capacity);
      std::memcpy(larger.get(), m_Buffer.get(), left);
      m_Buffer = std::move(larger);
      m_Capacity = capacity;
    }
    const std::size_t n = std::fread(m_Buffer.get() + left, 1, m_Capacity - left, m_File);
    left += n;
    ended = n == 0;
  }
  m_BytesLeft = static_cast<int>(left);
  if (left == 0) {
    return false;
  }
  begin = m_Buffer.get() + m_ReadPosition;
  end = ended ? begin + left : last;
  return true;
}

void ruvoTextFileReaderHelper::SkipLines(const char* to, int lines)
{
  const int span = static_cast<int>(to - (m_Buffer.get() + m_ReadPosition));
  m_ReadPosition += span;
  m_BytesLeft -= span;
  m_BytesConsumed += span;
  m_LineNumber = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(m_LineNumber) + lines, INT_MAX));
  m_LineTruncated = false;
  ReportProgress();
}

void ruvoTextFileReaderHelper::ReportProgress()
{
  if (m_ProgressHelper && m_FileSize > 0) {
    int percent = static_cast<int>(m_BytesConsumed * 100.0 / static_cast<double>(m_FileSize));
    // A file that grew while read would pass 100; the bar stops there.
    if (percent > 100) {
      percent = 100;
    }
    if (percent != m_LastProgress) {
      m_LastProgress = percent;
      m_ProgressHelper->UpdateProgressBar(percent);
    }
  }
}

int ruvoTextFileReaderHelper::ReplaceInLine(char* text, char from, char to)
{
  if (!text) {
    return 0;
  }
  int replaced = 0;
  for (char* p = text; *p; ++p) {
    if (*p == from) {
      *p = to;
      ++replaced;
    }
  }
  return replaced;
}

const char* ruvoTextFileReaderHelper::ParseReal(const char* begin, const char* end, double& value)
{
  value = 0.0;
  if (begin >= end) {
    return begin;
  }
  // A sign, then a digit or a point, and no hexadecimal prefix: the forms
  // that from_chars reads as strtod does ('+' is skipped, from_chars takes
  // only '-').
  const char* digits = begin + ((*begin == '-' || *begin == '+') ? 1 : 0);
  const bool decimal =
    digits < end && ((*digits >= '0' && *digits <= '9') || *digits == '.') &&
    !(digits[0] == '0' && digits + 1 < end && (digits[1] == 'x' || digits[1] == 'X'));
  if (decimal) {
    double v = 0.0;
    const auto result = std::from_chars(*begin == '+' ? digits : begin, end, v);
    if (result.ec == std::errc()) {
      value = v;
      return result.ptr;
    }
    if (result.ec == std::errc::invalid_argument) {
      // "." or "-." without digits.
      return begin;
    }
  }
  // White space, hexadecimal, inf, nan, or out of range: strtod itself, on
  // a terminated copy so that it stops at `end`.
  const std::string text(begin, end);
  char* stop = nullptr;
  value = std::strtod(text.c_str(), &stop);
  if (stop == text.c_str()) {
    value = 0.0;
  }
  return begin + (stop - text.c_str());
}

void ruvoTextFileReaderHelper::CloseFile()
{
  m_ProgressHelper.reset();
  m_Buffer.reset();
  if (m_File) {
    std::fclose(m_File);
    m_File = nullptr;
  }
  m_BytesLeft = 0;
  m_ReadPosition = 0;
}
