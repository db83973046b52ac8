#ifndef ruvoCacheLineWriter_h
#define ruvoCacheLineWriter_h

#include <cstddef>
#include <cstdio>
#include <string>

// Buffered writer of the reader-cache text files (nodes, elements,
// materials): numbers are formatted in the C locale with std::to_chars
// straight into a 64 KiB block, so doubles keep every digit and large files
// are written quickly. The destructor flushes what is left.
class ruvoCacheLineWriter
{
public:
  // `file` stays open and owned by the caller; null writes nothing.
  explicit ruvoCacheLineWriter(FILE* file);
  // Appends to `text` instead (blocks of a file formatted in parallel).
  explicit ruvoCacheLineWriter(std::string& text);
  ~ruvoCacheLineWriter();

  void Int(long long value);
  // Shortest form that reads back as the same double.
  void Real(double value);
  // Scientific notation with 17 significant digits.
  void Scientific(double value);
  void Char(char c);
  // One line of the materials cache: "id ex nuxy dens", shortest forms.
  void MaterialLine(int id, double ex, double nuxy, double dens);
  // Writes the block out; false once any write failed.
  bool Flush();
  bool Failed() const { return m_Failed; }

  ruvoCacheLineWriter(const ruvoCacheLineWriter&) = delete;
  ruvoCacheLineWriter& operator=(const ruvoCacheLineWriter&) = delete;

private:
  static constexpr std::size_t kSize = 1 << 16;
  // Flushes unless `n` more characters fit.
  void Reserve(std::size_t n);

  FILE* m_File = nullptr;
  std::string* m_Text = nullptr;
  char m_Buffer[kSize];
  std::size_t m_Used = 0;
  bool m_Failed = false;
};

#endif
