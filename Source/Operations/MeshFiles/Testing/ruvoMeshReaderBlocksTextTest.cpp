// The generic text files read at every thread count and block size, and
// through named pipes: the same mesh and the same error at the same line,
// from one elements file or from several read in the order of the cells.

#include "ruvoAutoPointer.h"
#include "ruvoMeshDigestTestSupport.h"
#include "ruvoMeshReaderBlocksTestSupport.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoTestLog.h"
#include "ruvoVMEMeshAnsysTextImporter.h"

#include <gtest/gtest.h>

#include <vtkCellType.h>
#include <vtkDataArray.h>
#include <vtkPointData.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace ruvoMeshBlocksTest;
using namespace ruvoMeshDigestTest;
using ruvoMeshTest::TempFolder;
using ruvoMeshTest::WriteText;

namespace {

// The texts of the files of a read, by path.
using Texts = std::vector<std::pair<std::string, std::string>>;

// What `read` gives (its digest, or its log when it fails or is to hold
// texts) from `files` on one thread: `result`, with every text of `logged`
// in the log; and the same at every setting, and through named pipes on
// one thread and on several.
void ExpectTheSameAtEverySetting(const std::function<ruvoMeshDigestTest::Imported()>& read,
                                 const Texts& files,
                                 bool pipes,
                                 int result,
                                 const std::vector<std::string>& logged = {},
                                 std::string* digest = nullptr)
{
  auto outcome = [&] {
    ruvoTestLog log;
    const ruvoMeshDigestTest::Imported imported = read();
    EXPECT_EQ(imported.Result, result) << log.Text();
    // A read that succeeds gives its digest, and its log when it is to
    // hold texts (warnings).
    return result == 0 ? imported.Digest + (logged.empty() ? "" : "\n" + log.Text()) : log.Text();
  };
  for (const auto& file : files) {
    ASSERT_TRUE(WriteText(file.first, file.second));
  }
  std::string reference;
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(std::to_string(s.Threads) + " threads, blocks of " + std::to_string(s.BlockSize));
    BlocksScope scope(s.Threads, s.BlockSize);
    const std::string got = outcome();
    if (&s == kSettings) {
      reference = got;
      for (const std::string& text : logged) {
        EXPECT_NE(reference.find(text), std::string::npos) << text << " in " << reference;
      }
    }
    EXPECT_EQ(got, reference);
  }
  for (const Setting& s :
       pipes ? std::vector<Setting>{ { 1, 0 }, { 4, 37 } } : std::vector<Setting>{}) {
    SCOPED_TRACE("through pipes, " + std::to_string(s.Threads) + " threads, blocks of " +
                 std::to_string(s.BlockSize));
    BlocksScope scope(s.Threads, s.BlockSize);
    Pipes through;
    for (const auto& file : files) {
      ASSERT_TRUE(through.Put(file.first, file.second));
    }
    EXPECT_EQ(outcome(), reference);
    through.Finish();
    for (const auto& file : files) {
      ::unlink(file.first.c_str());
    }
  }
  if (digest) {
    *digest = reference;
  }
}

// `text` with CR LF line ends and without the last line feed.
std::string WindowsLinesWithoutLastFeed(const std::string& text)
{
  std::string out;
  for (const char c : text) {
    out += c == '\n' ? "\r\n" : std::string(1, c);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
    out.pop_back();
  }
  return out;
}

// `text` with `row` put in as line `line` (from 1).
std::string WithLine(const std::string& text, int line, const std::string& row)
{
  size_t at = 0;
  for (int n = 1; n < line; ++n) {
    at = text.find('\n', at) + 1;
  }
  return text.substr(0, at) + row + "\n" + text.substr(at);
}

} // namespace

// The generic text files read at every thread count and block size, and
// through named pipes, give the same mesh and the same error at the same
// line: CR LF line ends without a last line feed, header lines, a node id
// defined again in a late block (the later row wins), empty and blank
// files, and faults in late blocks and on the last line.
TEST(MeshReaderBlocks, TextFilesGiveTheSameMeshesAndErrorsAtEverySetting)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const TextMesh mesh = MixedTextMesh();
  const std::string nodes = folder.File("nodes.txt");
  const std::string elements = folder.File("elements.txt");
  const std::string materials = folder.File("materials.txt");
  const int lastNode = 1 + 2000 + 2000 / 101;
  const int lastElement = 3000;
  struct Case
  {
    const char* Name;
    std::string Nodes;
    std::string Elements;
    int Result;
    std::vector<std::string> Logged;
    // Gives the mesh of the file as written.
    bool AsWritten = false;
    // Repeated ids are looked for, as in the files a user gives.
    bool Checked = false;
  } cases[] = {
    { "as written", mesh.Nodes, mesh.Elements, 0, {}, true },
    { "CR LF, no last line feed",
      WindowsLinesWithoutLastFeed(mesh.Nodes),
      WindowsLinesWithoutLastFeed(mesh.Elements),
      0,
      {},
      true },
    { "node defined again late",
      WithLine(mesh.Nodes, 1900, "30 7 8 9"),
      mesh.Elements,
      0,
      {},
      false },
    { "node defined again late, in the files a user gives",
      WithLine(mesh.Nodes, 1900, "30 7 8 9"),
      mesh.Elements,
      0,
      { "Warning in:",
        nodes + ", line 1900: node number 30 is defined again (first at line 11); "
                "the last definition is used\n" },
      false,
      true },
    { "header line of elements", mesh.Nodes, "EL MAT N1\n" + mesh.Elements, 0, {}, true },
    { "text on a late node line",
      WithLine(mesh.Nodes, 1950, "5 1 2 3\n6 1 y 3"),
      mesh.Elements,
      1,
      { nodes + ", line 1951: \"y\" is not a number" } },
    { "NUL on a late node line",
      WithLine(mesh.Nodes, 1950, std::string("6 1 2\0 3", 8)),
      mesh.Elements,
      1,
      { nodes + ", line 1950: the line holds a NUL byte (character 6); the file cannot be read" } },
    { "NUL on the first element line",
      mesh.Nodes,
      "\n" + WithLine(mesh.Elements, 1, std::string("1 1 3 6 9 12 15\0 18 21 24 27 30", 31)),
      1,
      { elements +
        ", line 2: the line holds a NUL byte (character 16); the file cannot be read" } },
    { "short last node line without line feed",
      mesh.Nodes + "7 1 2",
      mesh.Elements,
      1,
      { nodes + ", line " + std::to_string(lastNode + 1) +
        ": the row holds 3 numbers instead of 4" } },
    { "empty nodes file", "", mesh.Elements, 1, { nodes + ", line 0: no numbers found" } },
    { "blank nodes file",
      "  \n\t\r\n\n",
      mesh.Elements,
      1,
      { nodes + ", line 3: no numbers found" } },
    { "undefined node on the last element line",
      mesh.Nodes,
      mesh.Elements + "3001 1 3 6 9 12 15 18 21 24 27 31",
      1,
      { elements + ", line " + std::to_string(lastElement + 1) +
        ": element 3001 names node 31, which the nodes file" } },
    { "wide element line late",
      mesh.Nodes,
      WithLine(mesh.Elements, 2999, "1 1 3 6 9 12 15 18 21 24 27 30 33"),
      1,
      { elements + ", line 2999: the row holds 13 numbers instead of 12" } },
  };
  std::string written;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string digest;
    ExpectTheSameAtEverySetting([&] { return ImportText(nodes, elements, materials, c.Checked); },
                                { { nodes, c.Nodes },
                                  { elements, c.Elements },
                                  { materials, WindowsLinesWithoutLastFeed(mesh.Materials) } },
                                true,
                                c.Result,
                                c.Logged,
                                &digest);
    if (&c == cases) {
      written = digest;
    } else if (c.Result == 0) {
      EXPECT_EQ(digest == written, c.AsWritten);
    }
  }

  // Node 30 defined again late: both points are in the grid, and the
  // elements naming it use the later one.
  ASSERT_TRUE(WriteText(nodes, WithLine(mesh.Nodes, 1900, "30 7 8 9")));
  ASSERT_TRUE(WriteText(elements, mesh.Elements));
  ruvoVMEMeshAnsysTextImporter reader;
  reader.SetNodesFileName(nodes);
  reader.SetElementsFileName(elements);
  reader.SetMaterialsMissing(1);
  ASSERT_EQ(reader.Read(), 0);
  vtkUnstructuredGrid* grid = reader.GetMesh()->GetUnstructuredGridData();
  vtkDataArray* ids = grid->GetPointData()->GetArray("Id");
  std::vector<vtkIdType> thirty;
  for (vtkIdType p = 0; p < grid->GetNumberOfPoints(); ++p) {
    if (ids->GetTuple1(p) == 30) {
      thirty.push_back(p);
    }
  }
  ASSERT_EQ(thirty.size(), 2u);
  EXPECT_EQ(grid->GetPoint(thirty[1])[0], 7.0);
  size_t uses = 0;
  for (vtkIdType c = 0; c < grid->GetNumberOfCells(); ++c) {
    vtkIdType count = 0;
    const vtkIdType* points = nullptr;
    grid->GetCellPoints(c, count, points);
    for (vtkIdType k = 0; k < count; ++k) {
      EXPECT_NE(points[k], thirty[0]);
      uses += points[k] == thirty[1] ? 1 : 0;
    }
  }
  EXPECT_GT(uses, 0u);

  // The cache of an Abaqus file of several parts mixing element kinds: one
  // elements file for each node count, read in the order of the cells.
  ExpectTheSameAtEverySetting(
    [&] { return Import(Reader::Abaqus, folder.File("mixed.inp"), folder.File("Data")); },
    { { folder.File("mixed.inp"), MixedAbaqus() } },
    false,
    0);
}

// Several elements files read in the order of their cells: the same grid at
// every setting, and the same error where a late block of a file holds one
// row too many or names an undefined node.
TEST(MeshReaderBlocks, ElementsFilesInAnOrderGiveTheSameGridAtEverySetting)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const TextMesh mesh = MixedTextMesh();
  const std::string nodes = folder.File("nodes.txt");
  const std::string materials = folder.File("materials.txt");
  ASSERT_TRUE(WriteText(nodes, mesh.Nodes));
  ASSERT_TRUE(WriteText(materials, mesh.Materials));
  std::string tets, wedges;
  std::vector<unsigned char> order;
  for (int e = 1; e <= 3000; ++e) {
    const bool wedge = e % 3 == 0 || (e > 1200 && e < 1400);
    order.push_back(wedge ? 1 : 0);
    std::string line = std::to_string(e) + " " + std::to_string(1 + e % 4);
    for (int k = 0; k < (wedge ? 6 : 4); ++k) {
      line += " " + std::to_string(3 * (1 + (e * 7 + k * 13) % 2000));
    }
    (wedge ? wedges : tets) += line + "\n";
  }
  using File = ruvoVMEMeshAnsysTextImporter::ElementsFile;
  const File files[] = { { folder.File("tets.txt"), 4, VTK_TETRA },
                         { folder.File("wedges.txt"), 6, VTK_WEDGE } };
  auto read = [&] {
    ruvoAutoPointer<ruvoVMEGeneric> root = ruvoVMEGeneric::New();
    ruvoVMEMeshAnsysTextImporter reader;
    reader.SetNodesFileName(nodes);
    reader.SetMaterialsFileName(materials);
    reader.SetElementsFiles({ files[0], files[1] }, order);
    ruvoMeshDigestTest::Imported imported;
    imported.Result = reader.Read();
    if (imported.Result == 0 && reader.GetMesh()) {
      reader.GetMesh()->ReparentTo(root);
    }
    ruvoMeshDigestTest::DigestMeshes(root, imported.Result, imported);
    return imported;
  };
  const size_t tetCount = std::count(order.begin(), order.end(), 0);
  struct Case
  {
    const char* Name;
    std::string Tets;
    std::string Wedges;
    int Result;
    std::vector<std::string> Logged;
  } cases[] = {
    { "as written", tets, wedges, 0, {} },
    { "no last line feed", tets, wedges.substr(0, wedges.size() - 1), 0, {} },
    { "a row too many",
      tets + "9000 1 3 6 9 12\n",
      wedges,
      1,
      { files[0].FileName + ", line " + std::to_string(tetCount + 1) +
        ": the file holds more than its " + std::to_string(tetCount) + " elements." } },
    { "undefined node late",
      tets,
      WithLine(wedges, 1000, "9000 1 3 6 9 12 15 19"),
      1,
      { files[1].FileName + ", line 1000: element 9000 names node 19" } },
  };
  std::string written;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string digest;
    ExpectTheSameAtEverySetting(read,
                                { { files[0].FileName, c.Tets }, { files[1].FileName, c.Wedges } },
                                false,
                                c.Result,
                                c.Logged,
                                &digest);
    if (&c == cases) {
      written = digest;
    } else if (c.Result == 0) {
      EXPECT_EQ(digest, written);
    }
  }
}
