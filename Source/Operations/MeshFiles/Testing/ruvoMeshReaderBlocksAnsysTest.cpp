// The Ansys readers at every thread count and block size: mixed archives
// and input files give the elements they hold, with their lines, types and
// materials; lines cut in the middle of a block are read as cut; node
// lines wider or narrower than their format line are read at their place.

#include "ruvoAutoPointer.h"
#include "ruvoMeshDigestTestSupport.h"
#include "ruvoMeshReaderBlocksAnsysTestSupport.h"
#include "ruvoMeshReaderBlocksTestSupport.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoOpImporterAnsysCDBFile.h"
#include "ruvoOpImporterAnsysInputFile.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkPointData.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace ruvoMeshBlocksTest;
using namespace ruvoMeshDigestTest;
using ruvoMeshTest::TempFolder;
using ruvoMeshTest::WriteText;

namespace {

// What an Ansys import gave: the digest of its meshes and its elements.
struct AnsysRead
{
  ruvoMeshDigestTest::Imported Meshes;
  std::vector<AnsysElement> Elements;
  int Nodes = 0;
};

AnsysRead ReadAnsys(Reader kind, const std::string& path, const std::string& cacheFolder)
{
  ruvoAutoPointer<ruvoVMEGeneric> root = ruvoVMEGeneric::New();
  std::unique_ptr<ruvoOpImporterAnsysCommon> op;
  if (kind == Reader::CDB) {
    op = std::make_unique<ruvoOpImporterAnsysCDBFile>("blocks");
  } else {
    op = std::make_unique<ruvoOpImporterAnsysInputFile>("blocks");
  }
  op->SetTestMode(true);
  op->SetCacheDataFolder(cacheFolder);
  op->SetFileName(path.c_str());
  op->SetInput(root);
  testing::internal::CaptureStdout();
  const int result = op->Import();
  testing::internal::GetCapturedStdout();
  AnsysRead read;
  for (int i = 0; i < op->GetNumberOfElements(); ++i) {
    const ruvoOpImporterAnsysCommon::ElementRecord& e = op->GetElements()[static_cast<size_t>(i)];
    AnsysElement a;
    a.Id = e.Id;
    a.Type = e.Type;
    a.Material = e.Material;
    a.Line = e.Line;
    a.Nodes.assign(op->GetElementNodes(i), op->GetElementNodes(i) + e.NodeCount);
    read.Elements.push_back(a);
  }
  read.Nodes = op->GetNumberOfNodes();
  ruvoMeshDigestTest::DigestMeshes(root, result, read.Meshes);
  return read;
}

// `value` as Fortran's E format of `width` characters with 13 decimals and
// an exponent of `digits` digits.
std::string FortranE(double value, int width, int digits)
{
  char mantissa[64];
  std::snprintf(mantissa, sizeof(mantissa), "%.13E", value);
  std::string text(mantissa);
  const size_t e = text.find('E');
  const int exponent = std::atoi(text.c_str() + e + 1);
  char tail[16];
  std::snprintf(tail,
                sizeof(tail),
                "E%c%0*d",
                exponent < 0 ? '-' : '+',
                digits,
                exponent < 0 ? -exponent : exponent);
  text = text.substr(0, e) + tail;
  return std::string(text.size() < static_cast<size_t>(width) ? width - text.size() : 0, ' ') +
         text;
}

} // namespace

// Mixed Ansys files, their element blocks and element commands cut into
// blocks anywhere (between the two lines of a twenty-node element, inside
// runs of "EMORE," lines, next to TYPE and MAT lines): every setting reads
// the elements the files hold, with their lines, types and materials, and
// the same meshes.
TEST(MeshReaderBlocks, AnsysFilesGiveTheirElementsAtEverySetting)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  std::vector<AnsysElement> archive;
  std::vector<AnsysElement> input;
  ASSERT_TRUE(WriteText(folder.File("mixed.cdb"), MixedAnsysArchive(archive)));
  ASSERT_TRUE(WriteText(folder.File("mixed.inp"), MixedAnsysInput(input)));
  struct Case
  {
    Reader Kind;
    std::string File;
    const std::vector<AnsysElement>& Elements;
    std::vector<size_t> Cells;
  } cases[] = {
    { Reader::CDB, folder.File("mixed.cdb"), archive, { 701, 800 } },
    { Reader::AnsysInput, folder.File("mixed.inp"), input, { input.size() - 79 } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    std::string reference;
    for (const Setting& s : kSettings) {
      SCOPED_TRACE(Described(s));
      BlocksScope scope(s.Threads, s.BlockSize);
      const AnsysRead read = ReadAnsys(c.Kind, c.File, folder.File("Data"));
      EXPECT_EQ(read.Meshes.Result, 0);
      EXPECT_EQ(read.Meshes.Cells, c.Cells);
      ASSERT_EQ(read.Elements.size(), c.Elements.size());
      for (size_t i = 0; i < c.Elements.size(); ++i) {
        ASSERT_EQ(read.Elements[i], c.Elements[i]) << "element " << c.Elements[i].Id;
      }
      if (&s == kSettings) {
        reference = read.Meshes.Digest;
      }
      EXPECT_EQ(read.Meshes.Digest, reference);
    }
  }
}

// Lines longer than the line field in the middle of a block (the second
// line of a twenty-node element, a node command, an element command and
// its continuation), whose cut leaves out only blanks or a comment: each is
// read as cut, with the warning at its line, and the lines after it are
// read on, on every thread count and block size. The same lines filling
// the field just so (510 characters and a line feed, 509 and CR LF) are
// read whole, without a warning.
TEST(MeshReaderBlocks, LinesCutInTheMiddleOfABlockAreReadAsCutAndTheBlockGoesOn)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  std::vector<int> nodes20;
  for (const std::string& n : NodeTexts(20)) {
    nodes20.push_back(std::stoi(n));
  }
  const std::vector<int> nodes4(nodes20.begin(), nodes20.begin() + 4);
  // An element added: its number and nodes, and its line counted from the
  // first line added.
  struct Added
  {
    int Id;
    std::vector<int> Nodes;
    int Line;
  };
  struct Case
  {
    Reader Kind;
    int Before;
    std::vector<std::string> Lines;
    // The line cut, counted from the first line added.
    int Cut;
    std::vector<Added> Elements;
    int Nodes;
  };
  // How the long lines are filled: with 600 blanks (cut), or with blanks to
  // `Width` characters before the line end.
  struct Fill
  {
    size_t Width;
    bool Cr;
  };
  const Fill fills[] = { { 0, false }, { 510, false }, { 509, true } };
  for (const Fill& fill : fills) {
    SCOPED_TRACE(fill.Width == 0 ? std::string("cut") : std::to_string(fill.Width) + " characters");
    // `head`, blanks, `tail`.
    auto padded = [&](const std::string& head, const std::string& tail = "") {
      const size_t blanks =
        fill.Width == 0 ? 600 : fill.Width - std::min(fill.Width, head.size() + tail.size());
      return head + std::string(blanks, ' ') + tail + (fill.Cr ? "\r" : "");
    };
    // In the EBLOCK without counts, in (19i10).
    std::vector<std::string> twenty(2);
    for (const std::string& v : Head("1", "20", "9001")) {
      twenty[0] += Column(std::stoll(v), 10);
    }
    for (size_t k = 0; k < nodes20.size(); ++k) {
      twenty[k < 8 ? 0 : 1] += Column(nodes20[k], 10);
    }
    twenty[1] = padded(twenty[1]);
    const Case cases[] = {
      { Reader::CDB, 1250, twenty, 1, { { 9001, nodes20, 0 } }, kAnsysNodes },
      { Reader::AnsysInput, -2000, { padded("N, 5000, 1.5, 2.5, 3.5") }, 0, {}, kAnsysNodes + 1 },
      { Reader::AnsysInput,
        700,
        { padded("EN, 9001, 1, 4, 7, 10", "! four nodes"),
          "EN, 9002, 1, 4, 7, 10, 13, 16, 19, 22",
          padded("EMORE, 25, 28, 31, 34, 37, 40, 43, 46"),
          "EMORE, 49, 52, 55, 58" },
        2,
        { { 9001, nodes4, 0 }, { 9002, nodes20, 1 } },
        kAnsysNodes },
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Lines.front().substr(0, 12));
      ASSERT_TRUE(fill.Width == 0 ||
                  c.Lines[static_cast<size_t>(c.Cut)].size() == fill.Width + (fill.Cr ? 1 : 0));
      AnsysFault added;
      added.Before = c.Before;
      added.Lines = c.Lines;
      std::vector<AnsysElement> expected;
      const bool cdb = c.Kind == Reader::CDB;
      const std::string text =
        cdb ? MixedAnsysArchive(expected, &added) : MixedAnsysInput(expected, &added);
      ASSERT_GT(added.Line, 0);
      const std::string file = folder.File(cdb ? "cut.cdb" : "cut.inp");
      ASSERT_TRUE(WriteText(file, text));
      std::string reference;
      for (const Setting& s : kSettings) {
        SCOPED_TRACE(Described(s));
        BlocksScope scope(s.Threads, s.BlockSize);
        ruvoTestLog log;
        const AnsysRead read = ReadAnsys(c.Kind, file, folder.File("Data"));
        EXPECT_EQ(read.Meshes.Result, 0) << log.Text();
        if (fill.Width == 0) {
          EXPECT_TRUE(log.Contains(file + ", line " + std::to_string(added.Line + c.Cut) +
                                   ": the line is longer than 510 characters"))
            << log.Text();
        } else {
          EXPECT_FALSE(log.Contains("the line is longer than")) << log.Text();
        }
        EXPECT_EQ(read.Nodes, c.Nodes);
        // The elements added, at their place, and every element of the file.
        std::vector<AnsysElement> others;
        size_t found = 0;
        for (const AnsysElement& e : read.Elements) {
          const auto a = std::find_if(
            c.Elements.begin(), c.Elements.end(), [&](const Added& x) { return x.Id == e.Id; });
          if (a == c.Elements.end()) {
            others.push_back(e);
            continue;
          }
          ++found;
          EXPECT_EQ(e.Nodes, a->Nodes) << "element " << e.Id;
          EXPECT_EQ(e.Line, added.Line + a->Line) << "element " << e.Id;
        }
        EXPECT_EQ(found, c.Elements.size());
        EXPECT_TRUE(others == expected) << others.size() << " of " << expected.size();
        if (&s == kSettings) {
          reference = read.Meshes.Digest;
        }
        EXPECT_EQ(read.Meshes.Digest, reference);
      }
    }
  }
}

// Node lines in other widths than their format line gives (the fields of
// recent archives under an older format line, and the other way round),
// where negative coordinates touch the field before them: every node is
// read at its place, on every thread count and block size.
TEST(MeshReaderBlocks, NodeLinesWiderOrNarrowerThanTheirFormatLineAreReadRight)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  struct Case
  {
    const char* Header;
    int IntWidth;
    int RealWidth;
    int ExponentDigits;
  } cases[] = {
    { "(3i8,6e20.13)", 9, 21, 3 },
    { "(3i9,6e21.13e3)", 8, 20, 2 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Header);
    const int nodes = 3000;
    Lines out;
    out << "/PREP7"
        << "ET,1,185";
    out << "NBLOCK,6,SOLID," + Column(nodes, 10) + "," + Column(nodes, 10);
    out << c.Header;
    std::vector<std::array<double, 3>> points;
    for (int n = 1; n <= nodes; ++n) {
      const double xyz[3] = { -10.0 - n / 7.0, 0.25 * (n % 11) - 1.0, -n * 1e-3 };
      std::string line = Column(n, c.IntWidth) + Column(0, c.IntWidth) + Column(0, c.IntWidth);
      std::array<double, 3> point;
      for (int k = 0; k < 3; ++k) {
        const std::string field = FortranE(xyz[k], c.RealWidth, c.ExponentDigits);
        line += field;
        point[k] = std::strtod(field.c_str(), nullptr);
      }
      out << line;
      points.push_back(point);
    }
    out << "N,R5.3,LOC,       -1,";
    const int count = 500;
    out << "EBLOCK,19,SOLID," + Column(count, 10) + "," + Column(count, 10);
    out << "(19i8)";
    for (int e = 1; e <= count; ++e) {
      std::string line;
      for (int v : { 1, 1, 1, 1, 0, 0, 0, 0, 8, 0, e }) {
        line += Column(v);
      }
      for (int node : AnsysElementNodes(e, 8)) {
        line += Column(node);
      }
      out << line;
    }
    out << Column(-1);
    const std::string file = folder.File("widths.cdb");
    ASSERT_TRUE(WriteText(file, out.Text()));

    std::string reference;
    for (const Setting& s : kSettings) {
      SCOPED_TRACE(Described(s));
      BlocksScope scope(s.Threads, s.BlockSize);
      ruvoAutoPointer<ruvoVMEGeneric> root = ruvoVMEGeneric::New();
      ruvoTestLog log;
      const ruvoMeshDigestTest::Imported read =
        Import(Reader::CDB, file, folder.File("Data"), root);
      ASSERT_EQ(read.Result, 0) << log.Text();
      if (&s == kSettings) {
        reference = read.Digest;
        ruvoVMEMesh* mesh = ruvoVMEMesh::SafeDownCast(root->GetChild(0));
        ASSERT_NE(mesh, nullptr);
        vtkUnstructuredGrid* grid = mesh->GetUnstructuredGridData();
        vtkDataArray* ids = grid->GetPointData()->GetArray("Id");
        ASSERT_NE(ids, nullptr);
        ASSERT_EQ(grid->GetNumberOfPoints(), nodes);
        for (vtkIdType p = 0; p < grid->GetNumberOfPoints(); ++p) {
          const int id = static_cast<int>(ids->GetComponent(p, 0));
          ASSERT_GE(id, 1);
          ASSERT_LE(id, nodes);
          double x[3];
          grid->GetPoint(p, x);
          const std::array<double, 3>& want = points[static_cast<size_t>(id - 1)];
          ASSERT_EQ(x[0], want[0]) << "node " << id;
          ASSERT_EQ(x[1], want[1]) << "node " << id;
          ASSERT_EQ(x[2], want[2]) << "node " << id;
        }
      }
      EXPECT_EQ(read.Digest, reference);
    }
  }
}
