#ifndef ruvoMeshReaderBlocksTestSupport_h
#define ruvoMeshReaderBlocksTestSupport_h

// Shared by the tests of the mesh readers at every thread count and block
// size: the settings of a read, texts built line by line, named pipes that
// stand for files, and the generated Abaqus and generic text meshes.

#include "ruvoLineBlocks.h"
#include "ruvoThreads.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvoMeshBlocksTest {

// Thread count and block size for the scope of a read.
class BlocksScope
{
public:
  BlocksScope(int threads, size_t blockSize)
  {
    ruvoThreads::SetCountForTesting(threads);
    ruvoLineBlocks::SetBlockSizeForTesting(blockSize);
  }
  ~BlocksScope()
  {
    ruvoThreads::SetCountForTesting(0);
    ruvoLineBlocks::SetBlockSizeForTesting(0);
  }
  BlocksScope(const BlocksScope&) = delete;
  BlocksScope& operator=(const BlocksScope&) = delete;
};

struct Setting
{
  int Threads;
  size_t BlockSize;
};
// The first is the reference: one thread, blocks of the default size.
inline const Setting kSettings[] = { { 1, 0 },   { 4, 1 },    { 3, 37 },
                                     { 8, 500 }, { 2, 4096 }, { 8, 0 } };

// The setting as a case's trace names it.
inline std::string Described(const Setting& s)
{
  return std::to_string(s.Threads) + " threads, blocks of " + std::to_string(s.BlockSize);
}

// A text built line by line, knowing the number of the next line.
class Lines
{
public:
  Lines& operator<<(const std::string& line)
  {
    m_Text += line;
    m_Text += '\n';
    ++m_Count;
    return *this;
  }
  int Next() const { return m_Count + 1; }
  const std::string& Text() const { return m_Text; }

private:
  std::string m_Text;
  int m_Count = 0;
};

// Node ids of a part: 1 .. count.
inline void AbaqusNodes(Lines& out, int count, double shift)
{
  out << "*Node";
  for (int n = 1; n <= count; ++n) {
    char line[128];
    std::snprintf(line,
                  sizeof(line),
                  "%d, %.17g, %g, %.6e%s",
                  n,
                  shift + n / 7.0,
                  0.5 * (n % 13),
                  -n * 1e-3,
                  n % 5 == 0 ? "\r" : "");
    out << line;
    if (n % 97 == 0) {
      out << "** a comment between node lines";
    }
    if (n % 131 == 0) {
      out << "";
    }
  }
}

// `count` elements of `nodes` nodes from `firstId`, on lines of at most
// `perLine` numbers (continuation lines follow), naming nodes 1 .. `range`.
inline void AbaqusElements(Lines& out, int nodes, int count, int firstId, int perLine, int range)
{
  for (int e = 0; e < count; ++e) {
    std::vector<int> numbers{ firstId + e };
    for (int k = 0; k < nodes; ++k) {
      numbers.push_back(1 + (e * 31 + k * 17) % range);
    }
    std::string line;
    int onLine = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
      line += std::to_string(numbers[i]);
      if (++onLine == perLine && i + 1 < numbers.size()) {
        out << line + ",";
        if (e % 11 == 0) {
          out << "** a comment inside an element";
        }
        line.clear();
        onLine = 0;
      } else if (i + 1 < numbers.size()) {
        line += e % 3 == 0 ? ", " : ",";
      }
    }
    out << line;
  }
}

// Two parts and the flat part of the file, mixing element kinds and
// layouts: elements on one line and on several, comments and blank lines
// among data lines, CR LF line ends, a keyword line that continues, sets,
// sections and materials.
inline std::string MixedAbaqus()
{
  Lines out;
  out << "*Heading"
      << " mixed parts for the block tests";
  out << "*Part, name=A";
  AbaqusNodes(out, 1500, 0.0);
  out << "*Element, type=C3D4,";
  out << "   elset=TETS";
  AbaqusElements(out, 4, 1200, 1, 16, 1500);
  out << "*Element, type=C3D20, elset=HEX20";
  AbaqusElements(out, 20, 400, 5001, 16, 1500);
  out << "*Element, type=C3D10, elset=TET10";
  AbaqusElements(out, 10, 500, 7001, 6, 1500);
  out << "*Elset, elset=ALL"
      << "TETS, HEX20, TET10";
  out << "*Solid Section, elset=ALL, material=SOFT";
  out << "*End Part";
  out << "*Part, name=B";
  AbaqusNodes(out, 800, 10.0);
  out << "*Element, type=C3D8, elset=BRICKS";
  AbaqusElements(out, 8, 600, 1, 9, 800);
  out << "*Element, type=C3D6, elset=WEDGES";
  AbaqusElements(out, 6, 300, 601, 2, 800);
  out << "*Elset, elset=BW, generate"
      << "1, 900, 1";
  out << "*Solid Section, elset=BW, material=HARD";
  out << "*End Part";
  out << "*Assembly, name=ASM";
  out << "*Instance, name=IA, part=A"
      << "1.0, 2.0, 3.0"
      << "*End Instance";
  out << "*Instance, name=IB, part=B"
      << "0, 0, 0"
      << "0, 0, 0, 0, 0, 1, 30"
      << "*End Instance";
  out << "*End Assembly";
  AbaqusNodes(out, 300, 20.0);
  out << "*Element, type=C3D4";
  AbaqusElements(out, 4, 700, 1, 5, 300);
  out << "*Material, name=SOFT"
      << "*Density"
      << "1.1e-9"
      << "*Elastic"
      << "500., 0.25";
  out << "*Material, name=HARD"
      << "*Elastic"
      << "17000, 0.3";
  return out.Text();
}

// The generic text mesh: nodes, elements of ten nodes, materials.
struct TextMesh
{
  std::string Nodes;
  std::string Elements;
  std::string Materials;
};
inline TextMesh MixedTextMesh()
{
  TextMesh mesh;
  Lines nodes;
  nodes << "ID X Y Z";
  for (int n = 1; n <= 2000; ++n) {
    char line[128];
    std::snprintf(line, sizeof(line), "%d\t%.17g %g\t%.3e", 3 * n, n / 3.0, -0.25 * n, n * 1e-5);
    nodes << line;
    if (n % 101 == 0) {
      nodes << "   ";
    }
  }
  Lines elements;
  for (int e = 1; e <= 3000; ++e) {
    std::string line = std::to_string(e) + " " + std::to_string(1 + e % 4);
    for (int k = 0; k < 10; ++k) {
      line += (k % 2 ? "\t" : " ") + std::to_string(3 * (1 + (e * 7 + k * 13) % 2000));
    }
    elements << line;
  }
  Lines materials;
  materials << "MAT_ID EX NUXY DENS";
  for (int m = 1; m <= 4; ++m) {
    materials << std::to_string(m) + " " + std::to_string(1000 * m) + " 0.3 1.5";
  }
  mesh.Nodes = nodes.Text();
  mesh.Elements = elements.Text();
  mesh.Materials = materials.Text();
  return mesh;
}

// Files that `Put` replaces by named pipes for the scope of a read: a
// thread for each writes its text into the pipe once the read opens it.
class Pipes
{
public:
  ~Pipes() { Finish(); }
  // Makes `path` a named pipe that gives `text`.
  bool Put(const std::string& path, const std::string& text)
  {
    ::unlink(path.c_str());
    if (::mkfifo(path.c_str(), 0600) != 0) {
      return false;
    }
    m_Writers.emplace_back([this, path, text] { Write(path, text); });
    return true;
  }
  // Stops the writers of pipes that no read opened.
  void Finish()
  {
    m_Stop = true;
    for (std::thread& writer : m_Writers) {
      writer.join();
    }
    m_Writers.clear();
    m_Stop = false;
  }

private:
  void Write(const std::string& path, const std::string& text)
  {
    // A reader that stops early must not end the test process.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int fd = -1;
    while (fd < 0 && !m_Stop && std::chrono::steady_clock::now() < deadline) {
      fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    if (fd < 0) {
      return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) {
        break;
      }
      done += static_cast<size_t>(n);
    }
    ::close(fd);
  }

  std::vector<std::thread> m_Writers;
  std::atomic<bool> m_Stop{ false };
};

} // namespace ruvoMeshBlocksTest

#endif
