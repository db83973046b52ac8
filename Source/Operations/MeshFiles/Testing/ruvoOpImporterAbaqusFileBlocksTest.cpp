// The Abaqus importer at every thread count and block size: lines at the
// edge of the line reader's field are taken in their place, and elements
// running over the edges of windows and blocks are read whole.

#include "ruvoMeshReaderBlocksTestSupport.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoOpImporterAbaqusFileTestSupport.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <string>
#include <vector>

using ruvoAbaqusTest::AbaqusImport;
using namespace ruvoMeshBlocksTest;

namespace {

// `text` padded with blanks to `length` characters.
std::string Padded(std::string text, size_t length)
{
  text.resize(length, ' ');
  return text;
}

} // namespace

// Lines at the edge of the line reader's field (510 characters and a line
// end): whole lines are data like any other; the reader cuts longer ones
// and says so, and then a cut comment or blank line is passed over (also
// between the lines of an element), a cut data or keyword line is refused
// at its line, and a NUL byte ends the reading with that one error. Block
// and window edges fall anywhere: the same on every thread count and
// block size.
TEST_F(OpImporterAbaqusFileTest, LinesAtTheEdgeOfTheLineFieldAreTakenInTheirPlace)
{
  ruvoMeshTest::ModeScope mode(true, false);
  // 300 nodes, `InNodes` after node 150, then 200 ten-node elements on two
  // lines each, `InElement` between the lines of element 100, then `AtEnd`.
  struct Case
  {
    const char* Name;
    std::string InNodes;
    std::string InElement;
    std::string AtEnd;
    // Whether the reader cuts a line (and warns).
    bool Cut;
    // The nodes read; 0: the file is refused with `Message` at line `Line`
    // (counted from the first line put in, from 0).
    int Nodes;
    int Line = 0;
    const char* Message = nullptr;
  };
  const std::string node = "1001, 1., 2., 3.";
  const std::string nul(1, '\0');
  const Case cases[] = {
    { "node line of 510 characters", Padded(node, 510) + "\n", "", "", false, 301 },
    { "node line of 509 characters and CR LF", Padded(node, 509) + "\r\n", "", "", false, 301 },
    { "last line of 511 characters", "", "", "*Node\n" + Padded(node, 511), false, 301 },
    { "blank line of 600 characters", std::string(600, ' ') + "\n", "", "", true, 300 },
    { "comment of 600 characters in an element",
      "",
      Padded("** a long comment", 600) + "\n",
      "",
      true,
      300 },
    { "node line of 511 characters",
      Padded(node, 511) + "\n",
      "",
      "",
      true,
      0,
      0,
      "data line too long" },
    { "node line of 510 characters and CR LF",
      Padded(node, 510) + "\r\n",
      "",
      "",
      true,
      0,
      0,
      "data line too long" },
    { "last line of 512 characters",
      "",
      "",
      "*Node\n" + Padded(node, 512),
      true,
      0,
      1,
      "data line too long" },
    { "continuation line of 600 characters",
      "",
      Padded("11", 600) + "\n",
      "",
      true,
      0,
      0,
      "data line too long" },
    { "keyword line of 600 characters",
      Padded("*Elset, elset=A", 600) + "\n",
      "",
      "",
      true,
      0,
      0,
      "keyword line too long" },
    // A fault ends the reading before a cut line after it.
    { "malformed node line before a cut comment",
      "1001, x, 0, 0\n" + Padded("** cut", 600) + "\n",
      "",
      "",
      false,
      0,
      0,
      "malformed node line" },
    { "element line of too many nodes before a cut comment",
      "",
      "8, 9, 10, 11, 12\n" + Padded("** cut", 600) + "\n",
      "",
      false,
      0,
      0,
      "element 100 has more than 10 nodes" },
    { "NUL byte in an element",
      "",
      "8, 9" + nul + ", 10\n",
      "",
      false,
      0,
      0,
      "the line holds a NUL byte (character 5); the file cannot be read" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string text = "*Node\n";
    int line = 1;
    int inserted = 0;
    for (int n = 1; n <= 300; ++n) {
      text += std::to_string(n) + ", " + std::to_string(n % 7) + ".5, " + std::to_string(n % 3) +
              ", -" + std::to_string(n) + "e-3\n";
      ++line;
      if (n == 150 && !c.InNodes.empty()) {
        inserted = line + 1;
        text += c.InNodes;
        line += static_cast<int>(std::count(c.InNodes.begin(), c.InNodes.end(), '\n'));
      }
    }
    text += "*Element, type=C3D10, elset=ALL\n";
    ++line;
    for (int e = 1; e <= 200; ++e) {
      std::string first = std::to_string(e);
      for (int k = 0; k < 6; ++k) {
        first += ", " + std::to_string(1 + (e + 37 * k) % 300);
      }
      text += first + ",\n";
      ++line;
      if (e == 100 && !c.InElement.empty()) {
        inserted = line + 1;
        text += c.InElement;
        line += static_cast<int>(std::count(c.InElement.begin(), c.InElement.end(), '\n'));
      }
      text += std::to_string(1 + (e + 11) % 300) + ", " + std::to_string(1 + (e + 22) % 300) +
              ", " + std::to_string(1 + (e + 33) % 300) + ", " +
              std::to_string(1 + (e + 44) % 300) + "\n";
      ++line;
    }
    if (!c.AtEnd.empty()) {
      inserted = line + 1;
      text += c.AtEnd;
    }
    const std::string file = Write("edge.inp", text);
    std::string reference;
    for (const Setting& setting : kSettings) {
      SCOPED_TRACE(std::to_string(setting.Threads) + " threads, blocks of " +
                   std::to_string(setting.BlockSize));
      BlocksScope scope(setting.Threads, setting.BlockSize);
      ruvoTestLog log;
      AbaqusImport import(CacheFolder());
      const int result = import.Run(file);
      if (&setting == kSettings) {
        reference = log.Text();
        EXPECT_EQ(log.Contains("the line is longer than 510 characters"), c.Cut) << log.Text();
      }
      EXPECT_EQ(log.Text(), reference);
      if (c.Nodes > 0) {
        ASSERT_EQ(result, 0) << log.Text();
        ASSERT_EQ(import.Op()->GetParts().size(), 1u);
        EXPECT_EQ(import.Op()->GetParts()[0].NodeIds.size(), static_cast<size_t>(c.Nodes));
        ASSERT_EQ(import.Meshes(), 1);
        EXPECT_EQ(import.Grid(0)->GetNumberOfCells(), 200);
        continue;
      }
      EXPECT_EQ(result, 1);
      const std::string at = std::to_string(inserted + c.Line);
      EXPECT_TRUE(log.Contains(file + ":" + at + ": " + c.Message) ||
                  log.Contains(file + ", line " + at + ": " + c.Message))
        << log.Text();
      size_t errors = 0;
      for (size_t p = log.Text().find("Error in:"); p != std::string::npos;
           p = log.Text().find("Error in:", p + 1)) {
        ++errors;
      }
      EXPECT_EQ(errors, 1u) << log.Text();
    }
  }
}

// Data lines are parsed in windows that grow from a few kilobytes, and
// this file is larger than the reader's buffer too; elements of twenty
// nodes on three lines, with comments and cut comment lines among their
// lines, run over the edges of windows and blocks: every element is read
// whole, with its nodes in order and its line, on every thread count and
// block size.
TEST_F(OpImporterAbaqusFileTest, ElementsRunningOverWindowEdgesAreReadWhole)
{
  ruvoMeshTest::ModeScope mode(true, false);
  const int nodes = 2000;
  const int elements = 12000;
  auto nodeOf = [&](int e, int k) { return 1 + (e * 7 + k * 101) % nodes; };
  std::string text = "*Node\n";
  for (int n = 1; n <= nodes; ++n) {
    text += std::to_string(n) + ", " + std::to_string(n % 17) + ", " + std::to_string(n % 5) +
            ", " + std::to_string(n / 100) + "\n";
  }
  text += "*Element, type=C3D20R\n";
  int line = nodes + 3;
  std::vector<int> lines;
  for (int e = 1; e <= elements; ++e) {
    lines.push_back(line);
    std::string row = std::to_string(e);
    for (int k = 0; k < 20; ++k) {
      row += ", " + std::to_string(nodeOf(e, k));
      if (k == 6 || k == 14) {
        text += row + ",\n";
        ++line;
        row.clear();
        if (e % 97 == 0) {
          text += e % 3 == 0 ? Padded("** cut", 700) + "\n" : "** between\n";
          ++line;
        }
        row = std::to_string(nodeOf(e, ++k));
      }
    }
    text += row + "\n";
    ++line;
  }
  ASSERT_GT(text.size(), size_t(1) << 20);
  const std::string file = Write("windows.inp", text);

  std::string reference;
  for (const Setting& setting : kSettings) {
    // Blocks of 37 bytes already put an edge in nearly every element; one
    // of a byte is only slow on a file this large.
    if (setting.BlockSize == 1) {
      continue;
    }
    SCOPED_TRACE(std::to_string(setting.Threads) + " threads, blocks of " +
                 std::to_string(setting.BlockSize));
    BlocksScope scope(setting.Threads, setting.BlockSize);
    ruvoTestLog log;
    AbaqusImport import(CacheFolder());
    ASSERT_EQ(import.Run(file), 0) << log.Text();
    if (&setting == kSettings) {
      reference = log.Text();
    }
    EXPECT_EQ(log.Text(), reference);
    const ruvoOpImporterAbaqusFile::PartRecord& part = import.Op()->GetParts()[0];
    ASSERT_EQ(part.Elements.size(), static_cast<size_t>(elements));
    for (int e = 1; e <= elements; ++e) {
      const ruvoOpImporterAbaqusFile::ElementRecord& element = part.Elements[e - 1];
      ASSERT_EQ(element.Id, e);
      ASSERT_EQ(element.NodeCount, 20);
      ASSERT_EQ(element.Line, lines[e - 1]) << "element " << e;
      for (int k = 0; k < 20; ++k) {
        ASSERT_EQ(part.ElementNodes[element.FirstNode + k], nodeOf(e, k))
          << "element " << e << ", node " << k;
      }
    }
    ASSERT_EQ(import.Meshes(), 1);
    EXPECT_EQ(import.Grid(0)->GetNumberOfCells(), elements);
  }
}
