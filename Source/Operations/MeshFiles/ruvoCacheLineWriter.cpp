/*
 * Numbers and characters are formatted into one fixed block, which goes to a FILE or onto the end
 * of a string whenever the next item might not fit. Each append reserves room before it writes, so
 * the formatting calls never run out of space, and a failed file write is remembered, letting a
 * caller check once after a last Flush.
 */
#include "ruvoCacheLineWriter.h"

#include <charconv>

namespace {
// Room for the longest number.
constexpr std::size_t kNumberRoom = 64;
} // namespace

ruvoCacheLineWriter::ruvoCacheLineWriter(FILE* file)
  : m_File(file)
{
}

ruvoCacheLineWriter::ruvoCacheLineWriter(std::string& text)
  : m_Text(&text)
{
}

ruvoCacheLineWriter::~ruvoCacheLineWriter()
{
  Flush();
}

void ruvoCacheLineWriter::Int(long long value)
{
  Reserve(kNumberRoom);
  m_Used = static_cast<std::size_t>(std::to_chars(m_Buffer + m_Used, m_Buffer + kSize, value).ptr -
                                    m_Buffer);
}

void ruvoCacheLineWriter::Real(double value)
{
  Reserve(kNumberRoom);
  m_Used = static_cast<std::size_t>(std::to_chars(m_Buffer + m_Used, m_Buffer + kSize, value).ptr -
                                    m_Buffer);
}

void ruvoCacheLineWriter::Scientific(double value)
{
  Reserve(kNumberRoom);
  // Precision 16 counts the digits after the point, so 17 are written in all: 0.1 becomes
  // 1.0000000000000001e-01.
  m_Used = static_cast<std::size_t>(
    std::to_chars(m_Buffer + m_Used, m_Buffer + kSize, value, std::chars_format::scientific, 16)
      .ptr -
    m_Buffer);
}

void ruvoCacheLineWriter::Char(char c)
{
  Reserve(1);
  m_Buffer[m_Used++] = c;
}

void ruvoCacheLineWriter::MaterialLine(int id, double ex, double nuxy, double dens)
{
  Int(id);
  Char(' ');
  Real(ex);
  Char(' ');
  Real(nuxy);
  Char(' ');
  Real(dens);
  Char('\n');
}

bool ruvoCacheLineWriter::Flush()
{
  if (m_Used > 0 && m_Text != nullptr) {
    m_Text->append(m_Buffer, m_Used);
  } else if (m_Used > 0 && m_File != nullptr) {
    if (std::fwrite(m_Buffer, 1, m_Used, m_File) != m_Used) {
      m_Failed = true;
    }
  }
  // Emptied even after a failed write: those bytes are not tried again, and m_Failed keeps the
  // loss visible.
  m_Used = 0;
  return !m_Failed;
}

void ruvoCacheLineWriter::Reserve(std::size_t n)
{
  if (m_Used + n > kSize) {
    Flush();
  }
}
