// The mesh readers parse their files in blocks of lines on the worker
// threads: the meshes they give, and what they report about malformed
// files, are the same for every thread count and wherever the block edges
// fall (a block size of a few bytes puts an edge after every line).

#include "ruvoAutoPointer.h"
#include "ruvoLineBlocks.h"
#include "ruvoMeshDigestTestSupport.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoOpExporterAbaqusFile.h"
#include "ruvoOpExporterAnsysCDBFile.h"
#include "ruvoOpExporterAnsysInputFile.h"
#include "ruvoOpImporterAnsysCDBFile.h"
#include "ruvoOpImporterAnsysInputFile.h"
#include "ruvoTestLog.h"
#include "ruvoThreads.h"
#include "ruvoVMEMeshAnsysTextImporter.h"

#include <gtest/gtest.h>

#include <vtkCellType.h>
#include <vtkDataArray.h>
#include <vtkPointData.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

using ruvoMeshDigestTest::Import;
using ruvoMeshDigestTest::ImportText;
using ruvoMeshDigestTest::Reader;
using ruvoMeshTest::TempFolder;
using ruvoMeshTest::WriteText;

namespace {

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
const Setting kSettings[] = { { 1, 0 }, { 4, 1 }, { 3, 37 }, { 8, 500 }, { 2, 4096 }, { 8, 0 } };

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
void AbaqusNodes(Lines& out, int count, double shift)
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
void AbaqusElements(Lines& out, int nodes, int count, int firstId, int perLine, int range)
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
std::string MixedAbaqus()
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

// An eight-column field of an Ansys block.
std::string Column(long long value, int width = 8)
{
  std::string text = std::to_string(value);
  return std::string(text.size() < static_cast<size_t>(width) ? width - text.size() : 0, ' ') +
         text;
}

// An Ansys archive: a counted NBLOCK (fixed format, with free-format and
// CR LF lines among them) and one without counts, an EBLOCK of bricks and
// ten-node tetrahedra (whose last nodes are on a second line; some drop
// midside nodes), a component and two materials. `nodeFault` replaces the node line of that
// number; `faultLine` receives its line.
std::string AnsysArchive(int nodeFault = 0, const std::string& fault = "", int* faultLine = nullptr)
{
  Lines out;
  out << "/PREP7"
      << "ET,1,185"
      << "ET,2,187";
  const int nodes = 2400;
  out << "NBLOCK,6,SOLID," + Column(nodes, 10) + "," + Column(nodes - 100, 10);
  out << "(3i8,6e20.13)";
  auto node = [&](int n) {
    if (n == nodeFault) {
      if (faultLine) {
        *faultLine = out.Next();
      }
      out << fault;
      return;
    }
    char line[160];
    if (n % 17 == 0) {
      std::snprintf(line, sizeof(line), "%d 0 0 %.17g %g %g", n, n / 3.0, 0.5 * n, -1.0 * n);
    } else {
      std::snprintf(line,
                    sizeof(line),
                    "%s       0       0%20.13E%20.13E%20.13E%s",
                    Column(n).c_str(),
                    n / 7.0,
                    0.25 * (n % 11),
                    n * 1e-3,
                    n % 5 ? "" : "\r");
    }
    out << line;
  };
  for (int n = 1; n <= nodes - 100; ++n) {
    node(n);
  }
  out << "N,R5.3,LOC,       -1,";
  out << "NBLOCK,6,SOLID";
  out << "(3i8,6e20.13)";
  for (int n = nodes - 99; n <= nodes; ++n) {
    node(n);
  }
  out << "N,R5.3,LOC,       -1,";
  out << "EBLOCK,19,SOLID";
  out << "(19i8)";
  for (int e = 1; e <= 1500; ++e) {
    const bool tet = e % 3 == 0;
    std::string line = Column(1 + e % 2) + Column(tet ? 2 : 1) + Column(1) + Column(1) + Column(0) +
                       Column(0) + Column(0) + Column(0) + Column(tet ? 10 : 8) + Column(0) +
                       Column(e);
    const int count = tet ? 10 : 8;
    std::vector<int> ids;
    for (int k = 0; k < count; ++k) {
      ids.push_back(1 + (e * 13 + k * 101) % nodes);
    }
    if (tet && e % 2 == 0) {
      // Dropped midside nodes, one on each line.
      ids[5] = 0;
      ids[9] = 0;
    }
    for (int k = 0; k < 8; ++k) {
      line += Column(ids[k]);
    }
    out << line;
    if (tet) {
      out << Column(ids[8]) + Column(ids[9]);
    }
  }
  out << Column(-1);
  out << "CMBLOCK,HALF,ELEM,       2"
      << "(8i10)" << Column(1, 10) + Column(-750, 10);
  out << "MP,EX,1,17000"
      << "MP,NUXY,1,0.3"
      << "MP,EX,2,2500"
      << "MP,NUXY,2,0.25"
      << "/GO";
  return out.Text();
}

// An element as the Ansys importers keep it.
struct AnsysElement
{
  int Id = 0;
  int Type = 0;
  int Material = 0;
  int Line = 0;
  std::vector<int> Nodes;
  bool operator==(const AnsysElement& o) const
  {
    return Id == o.Id && Type == o.Type && Material == o.Material && Line == o.Line &&
           Nodes == o.Nodes;
  }
};

// Lines put into a generated Ansys file before element `Before` (counted
// from 0); `Line` receives the line of the first of them.
struct AnsysFault
{
  int Before = -1;
  std::vector<std::string> Lines;
  int Line = 0;
};

const int kAnsysNodes = 3000;

// Nodes of element `e` of `count` nodes, all different; the midside nodes
// `dropped` (positions) as 0.
std::vector<int> AnsysElementNodes(int e, int count, std::initializer_list<int> dropped = {})
{
  std::vector<int> nodes;
  for (int k = 0; k < count; ++k) {
    nodes.push_back(1 + (e * 7 + k * 131) % kAnsysNodes);
  }
  for (int k : dropped) {
    nodes[static_cast<size_t>(k)] = 0;
  }
  return nodes;
}

// An Ansys archive of mixed solids: a counted EBLOCK (8i8) of bricks,
// ten-node tetrahedra and twenty-node bricks on two lines (some with
// dropped midside nodes, given as 0 or left out at the end, some second
// lines in free format), wedges and
// four-node tetrahedra; an EBLOCK without counts in wider fields; two
// element components and materials. `elements` receives what the file
// holds.
std::string MixedAnsysArchive(std::vector<AnsysElement>& elements, AnsysFault* fault = nullptr)
{
  Lines out;
  elements.clear();
  out << "/PREP7"
      << "ET,1,185"
      << "ET,2,187"
      << "ET,3,186"
      << "ET,4,285";
  out << "NBLOCK,6,SOLID," + Column(kAnsysNodes, 10) + "," + Column(kAnsysNodes, 10);
  out << "(3i8,6e20.13)";
  for (int n = 1; n <= kAnsysNodes; ++n) {
    char line[160];
    std::snprintf(line,
                  sizeof(line),
                  "%s       0       0%20.13E%20.13E%20.13E",
                  Column(n).c_str(),
                  n / 7.0,
                  0.25 * (n % 11),
                  n * 1e-3);
    out << line;
  }
  out << "N,R5.3,LOC,       -1,";
  auto element = [&](int e, int width, bool wideSecond) {
    if (fault && fault->Before == e) {
      fault->Line = out.Next();
      for (const std::string& line : fault->Lines) {
        out << line;
      }
    }
    AnsysElement a;
    a.Id = 100 + e;
    a.Material = 1 + e % 3;
    switch (e % 6) {
      case 0:
        a.Type = 1;
        a.Nodes = AnsysElementNodes(e, 8);
        break;
      case 1:
        a.Type = 2;
        a.Nodes = e % 4 == 1 ? AnsysElementNodes(e, 10, { 5, 9 }) : AnsysElementNodes(e, 10);
        if (e % 12 == 7) {
          a.Nodes.resize(9);
        }
        break;
      case 2:
      case 5:
        a.Type = 3;
        a.Nodes = e % 4 == 2 ? AnsysElementNodes(e, 20, { 12, 19 }) : AnsysElementNodes(e, 20);
        if (e % 12 == 11) {
          a.Nodes.resize(e % 24 == 11 ? 13 : 8);
        }
        break;
      case 3:
        a.Type = 4;
        a.Nodes = AnsysElementNodes(e, 4);
        break;
      default:
        a.Type = 1;
        a.Nodes = AnsysElementNodes(e, 6);
        break;
    }
    a.Line = out.Next();
    std::string line;
    for (int v :
         { a.Material, a.Type, 1, 1, 0, 0, 0, 0, static_cast<int>(a.Nodes.size()), 0, a.Id }) {
      line += Column(v, width);
    }
    for (size_t k = 0; k < a.Nodes.size(); ++k) {
      if (k == 8) {
        out << line;
        line.clear();
      }
      line += k >= 8 && wideSecond && e % 6 == 5 ? " " + std::to_string(a.Nodes[k])
                                                 : Column(a.Nodes[k], width);
    }
    out << line;
    elements.push_back(a);
  };
  const int counted = 1200;
  out << "EBLOCK,19,SOLID," + Column(100 + counted, 10) + "," + Column(counted, 10);
  out << "(19i8)";
  for (int e = 0; e < counted; ++e) {
    element(e, 8, true);
  }
  out << Column(-1);
  out << "EBLOCK,19,SOLID";
  out << "(19i10)";
  for (int e = counted; e < counted + 300; ++e) {
    element(e, 10, false);
  }
  out << Column(-1, 10);
  out << "CMBLOCK,FIRST,ELEM,       2"
      << "(8i10)" << Column(100, 10) + Column(-(100 + 700), 10);
  out << "CMBLOCK,REST,ELEM,       3"
      << "(8i10)" << Column(100 + 701, 10) + Column(-(100 + 1499), 10) + Column(150, 10);
  out << "MPDATA,R5.0, 1,EX  ,       1, 1,  17000.0    ,"
      << "MPDATA,R5.0, 1,NUXY,       1, 1,  0.3    ,"
      << "MPDATA,R5.0, 1,EX  ,       2, 1,  2500.0    ,"
      << "MPDATA,R5.0, 1,EX  ,       3, 1,  800.0    ,";
  return out.Text();
}

// An Ansys input file: node commands (CR LF line ends, blanks in every
// place, a missing Z, a line that adds no node), then element commands in
// groups of TYPE lines: "EN," lines of four and eight nodes, ten- and
// twenty-node elements continued by "EMORE," lines (some with dropped
// midside nodes), "MAT," and "ESYS," lines and blank lines between them,
// the component commands of the writer between the groups, a form of "EN,"
// with a comment; a group given as an EBLOCK; an element component. Every
// type mixes node counts: types 2 and 3 have no ET command, so that their
// elements are read by their node counts.
std::string MixedAnsysInput(std::vector<AnsysElement>& elements, AnsysFault* fault = nullptr)
{
  Lines out;
  elements.clear();
  out << "/PREP7"
      << "ET,1,SOLID185";
  for (int n = 1; n <= kAnsysNodes; ++n) {
    char line[160];
    if (n % 11 == 0) {
      std::snprintf(
        line, sizeof(line), "N, %d ,  %.17g,%g , %g", n, n / 7.0, 0.25 * (n % 11), n * 1e-3);
    } else if (n % 13 == 0) {
      std::snprintf(line, sizeof(line), "N,%d,%.17g,%g", n, n / 7.0, 0.25 * (n % 11));
    } else {
      std::snprintf(line,
                    sizeof(line),
                    "N,%d,             %.17g,             %g,             %g%s",
                    n,
                    n / 7.0,
                    0.25 * (n % 11),
                    n * 1e-3,
                    n % 7 == 0 ? "\r" : "");
    }
    if (fault && fault->Before == -n) {
      fault->Line = out.Next();
      for (const std::string& l : fault->Lines) {
        out << l;
      }
    }
    out << line;
    if (n == 1500) {
      out << "N,R5.3,LOC,       -1,";
    }
  }
  int type = 1;
  int material = 1;
  auto element = [&](int e) {
    if (fault && fault->Before == e) {
      fault->Line = out.Next();
      for (const std::string& line : fault->Lines) {
        out << line;
      }
    }
    AnsysElement a;
    a.Id = 100 + e;
    a.Type = type;
    a.Material = material;
    switch (e % 5) {
      case 0:
        a.Nodes = AnsysElementNodes(e, 4);
        break;
      case 1:
        a.Nodes = AnsysElementNodes(e, 8);
        break;
      case 2:
        a.Nodes = e % 4 == 2 ? AnsysElementNodes(e, 10, { 5, 9 }) : AnsysElementNodes(e, 10);
        break;
      default:
        a.Nodes = e % 3 == 0 ? AnsysElementNodes(e, 20, { 8, 15, 16 }) : AnsysElementNodes(e, 20);
        break;
    }
    a.Line = out.Next();
    std::string line = "EN,             " + std::to_string(a.Id);
    for (size_t k = 0; k < a.Nodes.size(); ++k) {
      if (k > 0 && k % 8 == 0) {
        out << line;
        line = "EMORE";
      }
      line += ",             " + std::to_string(a.Nodes[k]);
    }
    if (e % 17 == 0 && a.Nodes.size() == 4) {
      line = "EN, " + std::to_string(a.Id) + ", " + std::to_string(a.Nodes[0]) + ",, " +
             std::to_string(a.Nodes[1]) + "," + std::to_string(a.Nodes[2]) + ", " +
             std::to_string(a.Nodes[3]) + " ! four nodes";
    }
    out << line;
    elements.push_back(a);
  };
  int e = 0;
  for (int group = 0; group < 12; ++group) {
    type = 1 + group % 3;
    material = 1 + group % 4;
    out << "TYPE, " + std::to_string(type) + " $ MAT, " + std::to_string(material) + " $ REAL, 1";
    for (int k = 0; k < 90 + 13 * group; ++k, ++e) {
      element(e);
      if (k % 23 == 22) {
        material = 1 + (material + group) % 4;
        out << "MAT, " + std::to_string(material);
      }
      if (k % 31 == 30) {
        out << "ESYS, 0";
      }
      if (k % 37 == 36) {
        out << "";
      }
    }
    out << "";
    if (group % 2 == 1) {
      out << "ESEL, S, TYPE, , " + std::to_string(type)
          << "CM, GROUP" + std::to_string(group) + ", ELEM"
          << "ESEL, ALL";
    }
    out << "";
    if (group == 5) {
      // A group in an element block.
      out << "TYPE, 2 $ MAT, 3 $ REAL, 1";
      out << "EBLOCK,19,SOLID,     10000,         3";
      out << "(19i8)";
      for (int k = 0; k < 3; ++k, ++e) {
        AnsysElement a;
        a.Id = 100 + e;
        a.Type = 2;
        a.Material = 3;
        a.Nodes = AnsysElementNodes(e, 8);
        a.Line = out.Next();
        std::string line;
        for (int v : { 3, 2, 1, 1, 0, 0, 0, 0, 8, 0, a.Id }) {
          line += Column(v);
        }
        for (int node : a.Nodes) {
          line += Column(node);
        }
        out << line;
        elements.push_back(a);
      }
      out << Column(-1);
    }
  }
  out << "CMBLOCK,SOME,ELEM,       2"
      << "(8i10)" << Column(100 + 40, 10) + Column(-(100 + e - 40), 10);
  out << "MP,EX,1,17000"
      << "MP,NUXY,1,0.3"
      << "MP,EX,2,2500"
      << "MP,EX,3,700"
      << "MP,EX,4,90"
      << "FINISH";
  return out.Text();
}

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

// The generic text mesh: nodes, elements of ten nodes, materials.
struct TextMesh
{
  std::string Nodes;
  std::string Elements;
  std::string Materials;
};
TextMesh MixedTextMesh()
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

// Reads with every setting: the read fails, the log of the first setting
// holds every text of `expected`, and every other setting logs the same.
void ExpectTheSameFailure(const std::function<int()>& read,
                          const std::vector<std::string>& expected)
{
  std::string reference;
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(std::to_string(s.Threads) + " threads, blocks of " + std::to_string(s.BlockSize));
    BlocksScope scope(s.Threads, s.BlockSize);
    ruvoTestLog log;
    EXPECT_EQ(read(), 1);
    if (&s == kSettings) {
      reference = log.Text();
      for (const std::string& text : expected) {
        EXPECT_TRUE(log.Contains(text)) << text << " in " << log.Text();
      }
    }
    EXPECT_EQ(log.Text(), reference);
  }
}

} // namespace

TEST(MeshReaderBlocks, CutsEndAtLineEndsAndWindowsHoldTheWholeFile)
{
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string text =
    "a\n\nlonger line here\n" + std::string(300, 'x') + "\nlast, no line feed";
  ASSERT_TRUE(WriteText(folder.File("lines.txt"), text));
  for (const size_t size : { 1, 2, 5, 64, 1000 }) {
    SCOPED_TRACE(size);
    BlocksScope scope(2, size);
    const std::vector<ruvoLineBlocks::Block> blocks =
      ruvoLineBlocks::Cut(text.data(), text.data() + text.size());
    std::string joined;
    for (const ruvoLineBlocks::Block& block : blocks) {
      ASSERT_LT(block.Begin, block.End);
      EXPECT_TRUE(block.End == text.data() + text.size() || block.End[-1] == '\n');
      EXPECT_TRUE(block.End == text.data() + text.size() ||
                  static_cast<size_t>(block.End - block.Begin) <
                    size + 1 + std::string(300, 'x').size());
      joined.append(block.Begin, block.End);
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(blocks.size() > 1, size < text.size());

    ruvoLineBlocks::Reader reader;
    ASSERT_TRUE(reader.Open(folder.File("lines.txt")));
    const char* begin = nullptr;
    const char* end = nullptr;
    joined.clear();
    while (reader.Next(begin, end)) {
      EXPECT_TRUE(end[-1] == '\n' || joined.size() + (end - begin) == text.size());
      joined.append(begin, end);
    }
    EXPECT_FALSE(reader.Failed());
    EXPECT_EQ(joined, text);
  }
}

TEST(MeshReaderBlocks, MeshesAreTheSameForEveryThreadCountAndBlockSize)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  ASSERT_TRUE(WriteText(folder.File("mixed.inp"), MixedAbaqus()));
  ASSERT_TRUE(WriteText(folder.File("archive.cdb"), AnsysArchive()));
  const TextMesh text = MixedTextMesh();
  ASSERT_TRUE(WriteText(folder.File("nodes.txt"), text.Nodes));
  ASSERT_TRUE(WriteText(folder.File("elements.txt"), text.Elements));
  ASSERT_TRUE(WriteText(folder.File("materials.txt"), text.Materials));

  struct Case
  {
    const char* Name;
    std::function<ruvoMeshDigestTest::Imported()> Read;
    std::vector<size_t> Cells;
  } cases[] = {
    { "Abaqus",
      [&] { return Import(Reader::Abaqus, folder.File("mixed.inp"), folder.File("Data")); },
      { 700, 2100, 900 } },
    { "Ansys archive",
      [&] { return Import(Reader::CDB, folder.File("archive.cdb"), folder.File("Data")); },
      { 750 } },
    { "generic text",
      [&] {
        return ImportText(
          folder.File("nodes.txt"), folder.File("elements.txt"), folder.File("materials.txt"));
      },
      { 3000 } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ruvoMeshDigestTest::Imported reference;
    reference.Cells.clear();
    for (const Setting& s : kSettings) {
      SCOPED_TRACE(std::to_string(s.Threads) + " threads, blocks of " +
                   std::to_string(s.BlockSize));
      BlocksScope scope(s.Threads, s.BlockSize);
      const ruvoMeshDigestTest::Imported read = c.Read();
      if (&s == kSettings) {
        reference = read;
        EXPECT_EQ(read.Result, 0);
        EXPECT_EQ(read.Cells, c.Cells);
      }
      EXPECT_EQ(read.Digest, reference.Digest);
    }
  }
}

// A fault deep in a file (behind thousands of lines, so in a later block
// and window) is reported as the line-by-line reading reports it, at the
// same line, on every thread count and block size; where a file holds two
// faults, the first in the file is the one reported.
TEST(MeshReaderBlocks, MalformedFilesGiveTheSameErrorAtTheSameLine)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());

  // An Abaqus file of good nodes and elements with `fault` (lines) put
  // among the data lines of `where`: "nodes" or "elements".
  struct Fault
  {
    const char* Where;
    std::vector<std::string> Lines;
    // The line reported, counted from the first line of the fault.
    int Line;
    const char* Message;
  };
  const std::string longLine = "7, " + std::string(600, '1');
  const Fault abaqus[] = {
    { "nodes", { "2001, 0.0, zero, 0.0" }, 0, "malformed node line" },
    { "nodes", { "3000000000, 0, 0, 0" }, 0, "node number 3000000000 is not an integer" },
    { "nodes", { longLine }, 0, "data line too long" },
    { "elements", { "9001, 1, 2, 3, 4, 5" }, 0, "element 9001 has more than 4 nodes" },
    { "elements", { "0, 1, 2, 3, 4" }, 0, "element number 0 is not an integer from 1" },
    { "elements",
      { "9001, 1, 2,", "** between", "3, x" },
      2,
      "malformed node number in element 9001" },
    { "elements",
      { "9001, 1, 2, 3, 4", "9002, 1, 2, 3, 4", "9003, 1, 2, 3, 77777" },
      2,
      "element 9003 names node 77777" },
    { "elements",
      { "9001, 1, 2, 3, 99999", "9002, 1, 2, 3, 88888" },
      0,
      "element 9001 names node 99999" },
    { "elements", { "12, 1, 2, 3, 4" }, 0, "element number 12 is defined again (first at line" },
    { "elements", { "9001, 1, 2,", "*Elset, elset=X" }, 0, "element 9001 has 2 of its 4 nodes" },
    { "end", { "9001, 1, 2," }, 0, "element 9001 has 2 of its 4 nodes" },
  };
  for (const Fault& f : abaqus) {
    SCOPED_TRACE(f.Message);
    Lines out;
    AbaqusNodes(out, 2000, 0.0);
    int faultLine = 0;
    auto putFault = [&] {
      faultLine = out.Next();
      for (const std::string& line : f.Lines) {
        out << line;
      }
    };
    if (std::string(f.Where) == "nodes") {
      putFault();
      AbaqusNodes(out, 10, 0.0);
    }
    out << "*Element, type=C3D4";
    AbaqusElements(out, 4, 1500, 1, 16, 2000);
    if (std::string(f.Where) == "elements") {
      putFault();
      AbaqusElements(out, 4, 300, 20001, 3, 2000);
    }
    if (std::string(f.Where) == "end") {
      putFault();
    }
    const std::string file = folder.File("bad.inp");
    ASSERT_TRUE(WriteText(file, out.Text()));
    ExpectTheSameFailure([&] { return Import(Reader::Abaqus, file, folder.File("Data")).Result; },
                         { file + ":" + std::to_string(faultLine + f.Line) + ": " + f.Message });
  }

  // An Ansys archive with a fault among the lines of its counted NBLOCK.
  struct AnsysFault
  {
    std::string Line;
    const char* Message;
  };
  const AnsysFault ansys[] = {
    { "    1700       0       0 1.0E+00 x", "malformed node line in NBLOCK of line 4" },
    // Garbage right after the last coordinate, in fixed and in free format,
    // and in a field after the coordinates.
    { "    1700       0       0 1.0000000000000E+00 2.0000000000000E+00 2.5000000000000x+01",
      "malformed node line in NBLOCK of line 4" },
    { "1700 0 0 1.0 2.0 2.5x", "malformed node line in NBLOCK of line 4" },
    { "    1700       0       0 1.0000000000000E+00 2.0000000000000E+00 2.5000000000000E+01"
      " 1.0000000000000E+00 x",
      "malformed node line in NBLOCK of line 4" },
    { "3000000000 0 0 1.0 2.0 3.0", "node number 3000000000 is not a whole number from 1" },
    { "N,R5.3,LOC,       -1,", "NBLOCK of line 4 announces 2300 nodes but holds 1699" },
  };
  for (const AnsysFault& f : ansys) {
    SCOPED_TRACE(f.Message);
    int faultLine = 0;
    const std::string file = folder.File("bad.cdb");
    ASSERT_TRUE(WriteText(file, AnsysArchive(1700, f.Line, &faultLine)));
    ExpectTheSameFailure([&] { return Import(Reader::CDB, file, folder.File("Data")).Result; },
                         { f.Message, "line " + std::to_string(faultLine) });
  }

  // The generic text files: a fault at line 1501 of the nodes or the
  // elements file; a second fault further on (`Second`) is not the one
  // reported.
  struct TextFault
  {
    bool InNodes;
    std::string Row;
    bool Second;
    const char* Message;
  };
  const TextFault text[] = {
    { true, "4500 1.0 abc 2.0", true, "\"abc\" is not a number" },
    { true, "4500 1.0 2.0", true, "the row holds 3 numbers instead of 4" },
    { true, "1e300 1.0 2.0 3.0", true, "the node id is out of range" },
    { false, "1 1 3 6 9 12 15 18 21 24 27", true, "the row holds 11 numbers instead of 12" },
    { false, "1 1 3 6 9 12 15 18 21 24 27 5", true, "names node 5, which the nodes file" },
    { false, "1 99 3 6 9 12 15 18 21 24 27 30", false, "element 1 has material 99" },
  };
  for (const TextFault& f : text) {
    SCOPED_TRACE(f.Message);
    TextMesh mesh = MixedTextMesh();
    std::string& target = f.InNodes ? mesh.Nodes : mesh.Elements;
    // After line 1500 of the file; a second fault 300 lines on.
    size_t at = 0;
    for (int n = 0; n < 1500; ++n) {
      at = target.find('\n', at) + 1;
    }
    const int line = 1501;
    target.insert(at, f.Row + "\n");
    for (int n = 0; f.Second && n < 300; ++n) {
      at = target.find('\n', at) + 1;
    }
    if (f.Second) {
      target.insert(at, "2 2 x 1 1 1 1 1 1 1 1 1\n");
    }
    ASSERT_TRUE(WriteText(folder.File("nodes.txt"), mesh.Nodes));
    ASSERT_TRUE(WriteText(folder.File("elements.txt"), mesh.Elements));
    ASSERT_TRUE(WriteText(folder.File("materials.txt"), mesh.Materials));
    ExpectTheSameFailure(
      [&] {
        return ImportText(folder.File("nodes.txt"),
                          folder.File("elements.txt"),
                          folder.File("materials.txt"))
          .Result;
      },
      { f.Message, ", line " + std::to_string(line) + ":" });
  }
}

// Element faults that the block merge meets where an element runs over
// several lines (more numbers than the element takes, a bad line right
// after a continued element, a line without numbers) are reported at the
// same line on every thread count and block size, ahead of the good
// elements that follow.
TEST(MeshReaderBlocks, FaultsAfterContinuedElementsGiveTheSameErrorAtTheSameLine)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  struct Fault
  {
    std::vector<std::string> Lines;
    // The line reported, counted from the first line of the fault.
    int Line;
    const char* Message;
  };
  const Fault faults[] = {
    { { "9001, 1, 2,", "3, 4, 5" }, 1, "element 9001 has more than 4 nodes" },
    { { "9001, 1, 2,", "** between", "3, 4", "0, 1, 2, 3, 4" },
      3,
      "element number 0 is not an integer from 1" },
    { { "9001, 1,", "2, 3,", "4", "," }, 3, "malformed element line (expected: number, nodes)" },
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.Message);
    Lines out;
    AbaqusNodes(out, 2000, 0.0);
    out << "*Element, type=C3D4, elset=ALL";
    // Elements over two and three lines before the fault.
    AbaqusElements(out, 4, 1500, 1, 2, 2000);
    const int faultLine = out.Next();
    for (const std::string& line : f.Lines) {
      out << line;
    }
    AbaqusElements(out, 4, 300, 20001, 3, 2000);
    const std::string file = folder.File("continued.inp");
    ASSERT_TRUE(WriteText(file, out.Text()));
    ExpectTheSameFailure([&] { return Import(Reader::Abaqus, file, folder.File("Data")).Result; },
                         { file + ":" + std::to_string(faultLine + f.Line) + ": " + f.Message });
  }
}

// The solver writers write the archive's mesh (components as parts, mixed
// kinds, dropped midside nodes) into the same bytes on one thread and on
// eight. (The generic text writer takes meshes of one node count only; the
// writers' thread-count test covers it.)
TEST(MeshReaderBlocks, WritersGiveTheSameBytesForTheArchiveOnOneAndEightThreads)
{
  ruvoMeshTest::ModeScope mode(true, false);
  setenv("SOURCE_DATE_EPOCH", "0", 1);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  ASSERT_TRUE(WriteText(folder.File("archive.cdb"), AnsysArchive()));
  ruvoAutoPointer<ruvoVMEGeneric> root = ruvoVMEGeneric::New();
  ASSERT_EQ(Import(Reader::CDB, folder.File("archive.cdb"), folder.File("Data"), root).Result, 0);
  ruvoVMEMesh* mesh = ruvoVMEMesh::SafeDownCast(root->GetChild(0));
  ASSERT_NE(mesh, nullptr);
  vtkUnstructuredGrid* grid = mesh->GetUnstructuredGridData();
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(grid->GetPointData()->GetArray(ruvoVMEMeshAnsysTextImporter::DroppedNodesArrayName()),
            nullptr);

  auto write = [&](const std::string& kind, const std::string& path) {
    testing::internal::CaptureStdout();
    int result = 1;
    if (kind == "Abaqus") {
      ruvoOpExporterAbaqusFile writer("abaqus");
      writer.SetTestMode(true);
      writer.SetInput(mesh);
      writer.SetFileName(path.c_str());
      writer.SetBackCalculation(0);
      result = writer.Write();
    } else {
      std::unique_ptr<ruvoOpExporterAnsysCommon> writer;
      if (kind == "CDB") {
        writer = std::make_unique<ruvoOpExporterAnsysCDBFile>("cdb");
      } else {
        writer = std::make_unique<ruvoOpExporterAnsysInputFile>("inp");
      }
      writer->SetTestMode(true);
      writer->SetInput(mesh);
      writer->SetFileName(path.c_str());
      writer->SetBackCalculation(0);
      result = writer->Write();
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
    return ruvoMeshTest::ReadText(path);
  };
  for (const std::string kind : { "CDB", "Ansys input", "Abaqus" }) {
    SCOPED_TRACE(kind);
    std::string files[2];
    const int threads[2] = { 1, 8 };
    for (int t = 0; t < 2; ++t) {
      BlocksScope scope(threads[t], 0);
      files[t] = write(kind, folder.File("out" + std::to_string(t)));
    }
    EXPECT_GT(files[0].size(), 10000u);
    EXPECT_EQ(files[0], files[1]);
  }
}

namespace {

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

// The texts of the files of a read, by path.
using Texts = std::vector<std::pair<std::string, std::string>>;

// What `read` gives (its digest, or its log when it fails) from `files`
// on one thread: `result`, with every text of `logged` in the log; and the
// same at every setting, and through named pipes on one thread and on
// several.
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
    return result == 0 ? imported.Digest : log.Text();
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

// A file read in blocks is handed out in whole lines, every line in the
// block it starts in, its last line with or without a line feed, also
// where lines are longer than blocks.
TEST(MeshReaderBlocks, FilesReadInBlocksGiveEveryLineInTheBlockItStartsIn)
{
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  std::string many;
  for (int n = 0; n < 3000; ++n) {
    many += std::to_string(n) + (n % 100 == 0 ? std::string(5000, ' ') : "") + " 1 2\n";
  }
  const std::string texts[] = {
    "", "\n", "1 2 3", "a\nb\n", "a\r\n\r\nlast without feed", many, many + "end",
  };
  for (const size_t size : { 1, 7, 4096 }) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::to_string(size) + " bytes a block, " + std::to_string(text.size()) +
                   " bytes");
      ASSERT_TRUE(WriteText(folder.File("lines.txt"), text));
      for (const int threads : { 1, 4 }) {
        BlocksScope scope(threads, size);
        ruvoLineBlocks::BlockFile file;
        ASSERT_TRUE(file.Open(folder.File("lines.txt")));
        ASSERT_EQ(file.GetNumberOfBlocks(), (text.size() + size - 1) / size);
        std::vector<std::string> blocks(file.GetNumberOfBlocks());
        size_t failed = 0;
        ASSERT_TRUE(file.ForEach(
          [&](size_t b, const char* begin, const char* end) { blocks[b].assign(begin, end); },
          failed));
        std::string joined;
        for (size_t b = 0; b < blocks.size(); ++b) {
          const std::string& block = blocks[b];
          if (!block.empty()) {
            // Its first line starts in it, its last line ends in a line
            // feed or the file, and no line but its first starts after it.
            EXPECT_TRUE(joined.empty() || joined.back() == '\n');
            EXPECT_GE(joined.size(), b * size);
            EXPECT_LT(joined.size(), (b + 1) * size);
            EXPECT_TRUE(block.back() == '\n' || joined.size() + block.size() == text.size());
            const size_t inner =
              block.size() >= 2 ? block.rfind('\n', block.size() - 2) : std::string::npos;
            EXPECT_LT(joined.size() + (inner == std::string::npos ? 0 : inner + 1), (b + 1) * size);
          }
          joined += block;
        }
        EXPECT_EQ(joined, text);
      }
    }
  }
  ruvoLineBlocks::BlockFile absent;
  EXPECT_FALSE(absent.Open(folder.File("absent.txt")));
  EXPECT_FALSE(absent.Open(folder.Path()));
}

// A file that is not regular (a named pipe) is read through when opened
// and handed out in blocks of whole lines, in order, one block at a time
// or all on the worker threads; a folder opens but fails its reading.
TEST(MeshReaderBlocks, PipesReadThroughGiveTheirLinesInBlocks)
{
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  std::string many;
  for (int n = 0; n < 3000; ++n) {
    many += std::to_string(n) + (n % 100 == 0 ? std::string(5000, ' ') : "") + " 1 2\n";
  }
  const std::string path = folder.File("pipe");
  for (const std::string& text : { std::string(), std::string("1 2 3"), many, many + "end" }) {
    for (const Setting& s : { Setting{ 1, 0 }, Setting{ 4, 7 } }) {
      SCOPED_TRACE(std::to_string(s.Threads) + " threads, " + std::to_string(text.size()) +
                   " bytes");
      BlocksScope scope(s.Threads, s.BlockSize);
      Pipes pipe;
      ASSERT_TRUE(pipe.Put(path, text));
      ruvoLineBlocks::BlockFile file;
      ASSERT_TRUE(file.OpenOrRead(path));
      pipe.Finish();
      std::vector<std::string> blocks(file.GetNumberOfBlocks());
      size_t failed = 0;
      ASSERT_TRUE(file.ForEach(
        [&](size_t b, const char* begin, const char* end) { blocks[b].assign(begin, end); },
        failed));
      std::string joined, inOrder;
      for (size_t b = 0; b < blocks.size(); ++b) {
        EXPECT_FALSE(blocks[b].empty());
        EXPECT_TRUE(blocks[b].back() == '\n' || b + 1 == blocks.size());
        joined += blocks[b];
        ASSERT_TRUE(file.ReadBlock(
          b, [&](const char* begin, const char* end) { inOrder.append(begin, end); }));
      }
      EXPECT_EQ(joined, text);
      EXPECT_EQ(inOrder, text);
      ::unlink(path.c_str());
    }
  }
  ruvoLineBlocks::BlockFile directory;
  ASSERT_TRUE(directory.OpenOrRead(folder.Path()));
  size_t failed = 1;
  EXPECT_FALSE(directory.ForEach([](size_t, const char*, const char*) {}, failed));
  EXPECT_EQ(failed, 0u);
  EXPECT_FALSE(directory.OpenOrRead(folder.File("absent.txt")));
}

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
  auto readText = [&] { return ImportText(nodes, elements, materials); };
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
    ExpectTheSameAtEverySetting(readText,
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

namespace {

// The lines of an EBLOCK element in (19i8): its first line and, past eight
// nodes, its second.
std::vector<std::string> EBlockLines(const std::vector<std::string>& head,
                                     const std::vector<std::string>& nodes)
{
  std::vector<std::string> lines(1);
  for (const std::string& v : head) {
    lines[0] += std::string(v.size() < 8 ? 8 - v.size() : 0, ' ') + v;
  }
  for (size_t k = 0; k < nodes.size(); ++k) {
    if (k == 8) {
      lines.emplace_back();
    }
    lines.back() += std::string(nodes[k].size() < 8 ? 8 - nodes[k].size() : 0, ' ') + nodes[k];
  }
  return lines;
}

// Text numbers 1 .. count, with `replace` at position `at`.
std::vector<std::string> NodeTexts(int count, int at = -1, const std::string& replace = "")
{
  std::vector<std::string> nodes;
  for (int k = 0; k < count; ++k) {
    nodes.push_back(k == at ? replace : std::to_string(1 + k * 3));
  }
  return nodes;
}

std::vector<std::string> Head(const std::string& material,
                              const std::string& nodeCount,
                              const std::string& id)
{
  return { material, "1", "1", "1", "0", "0", "0", "0", nodeCount, "0", id };
}

// The line of `text` that starts with `prefix` (the first such line).
int LineStarting(const std::string& text, const std::string& prefix)
{
  int line = 1;
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++line) {
    if (text.compare(at, prefix.size(), prefix) == 0) {
      return line;
    }
    if (text.find('\n', at) == std::string::npos) {
      break;
    }
  }
  return 0;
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
      SCOPED_TRACE(std::to_string(s.Threads) + " threads, blocks of " +
                   std::to_string(s.BlockSize));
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

// Faults among the element lines of an EBLOCK and among the commands of an
// input file, deep in the file: every setting reports the same fault at the
// same line.
TEST(MeshReaderBlocks, MalformedAnsysElementsGiveTheSameErrorAtTheSameLine)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  std::vector<AnsysElement> elements;
  struct Fault
  {
    Reader Kind;
    // Before element (from 0), or node -Before of an input file. Element
    // numbers 777 and 500 are in a component, 9001 in none.
    int Before;
    std::vector<std::string> Lines;
    // The line reported, counted from the first line of the fault.
    int Line;
    std::string Message;
  };
  const std::string longLine =
    EBlockLines(Head("1", "8", "9001"), NodeTexts(8))[0] + std::string(600, ' ') + "1";
  const Fault faults[] = {
    { Reader::CDB,
      700,
      { EBlockLines(Head("1", "20", "9001"), NodeTexts(20))[0], "       1       2       3" },
      1,
      "element 9001 lists fewer nodes than its node count" },
    { Reader::CDB,
      701,
      EBlockLines(Head("1", "25", "9001"), NodeTexts(8)),
      0,
      "element 9001 has 25 nodes; 1 to 20 are read" },
    { Reader::CDB,
      702,
      EBlockLines(Head("1", "20", "9001"), NodeTexts(20, 13, "1.5")),
      1,
      "node number 1.5 is not a whole number from -2147483647 to 2147483647 of element 9001" },
    { Reader::CDB,
      703,
      EBlockLines(Head("1", "8", "0"), NodeTexts(8)),
      0,
      "element number 0 is not a whole number from 1" },
    { Reader::CDB,
      704,
      EBlockLines(Head("-1", "4", "9001"), NodeTexts(4)),
      0,
      "the material number -1 is not a whole number from 0 to 2147483647 (element 9001)" },
    { Reader::CDB,
      705,
      EBlockLines(Head("1", "20", "777"), NodeTexts(20, 9, "99999")),
      0,
      "element 777 names node 99999, which is not defined" },
    { Reader::CDB,
      706,
      EBlockLines(Head("1", "10", "777"), NodeTexts(10, 1, "0")),
      0,
      "element 777 drops its corner node 2 (node number 0)" },
    { Reader::CDB, 707, { longLine }, 0, "malformed element line in EBLOCK of line" },
    // Garbage after the last node, on the first and on the second line.
    { Reader::CDB,
      708,
      EBlockLines(Head("1", "8", "9001"), NodeTexts(8, 7, "4x")),
      0,
      "malformed element line in EBLOCK of line" },
    { Reader::CDB,
      709,
      EBlockLines(Head("1", "20", "9001"), NodeTexts(20, 19, "4x")),
      1,
      "malformed element line in EBLOCK of line" },
    { Reader::CDB, 900, { "      -1" }, 0, "announces 1200 elements but holds 900" },
    { Reader::AnsysInput,
      700,
      { "EN, 9001, 1, 4, 7, 10, 13, 16, 19, 22",
        "EMORE, 25, 28, 31, 34, 37, 40, 43, 46",
        "EMORE, 49, 52, 55, 58, 61" },
      2,
      "element 9001 has more than 20 nodes" },
    { Reader::AnsysInput,
      701,
      { "EN, 9001, 1, 4, 7, 10, 13, 16, 19, 22", "EMORE, 25, x" },
      1,
      "malformed node number \"x\" of element 9001" },
    { Reader::AnsysInput,
      702,
      { "MAT, 3000000000" },
      0,
      "material number 3000000000 is not a whole number from 0" },
    { Reader::AnsysInput, 703, { "TYPE, x $ MAT, 1" }, 0, "malformed TYPE command" },
    { Reader::AnsysInput,
      704,
      { "EN,             500,             1,             99999,             7,             10" },
      0,
      "element 500 names node 99999, which is not defined" },
    { Reader::AnsysInput,
      705,
      { "EN, 9001, 1, 2, 3, 4, 5, 6, 7, 8, 9" },
      0,
      "element 9001 lists more than 8 nodes on its EN line" },
    { Reader::AnsysInput,
      706,
      { "EN, 9001, 1, 4, 7, 10, 13, 16, 19, 22", "EN, 0, 1, 2, 3, 4" },
      1,
      "element number 0 is not a whole number from 1" },
    { Reader::AnsysInput,
      -2000,
      { "N, 5, 1.0, abc, 2" },
      0,
      "malformed coordinate \"abc\" of node 5" },
    { Reader::AnsysInput,
      -2001,
      { "N,3000000000,             1.0,             2.0,             3.0" },
      0,
      "node number 3000000000 is not a whole number from 1" },
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.Message);
    AnsysFault fault;
    fault.Before = f.Before;
    fault.Lines = f.Lines;
    const bool cdb = f.Kind == Reader::CDB;
    const std::string text =
      cdb ? MixedAnsysArchive(elements, &fault) : MixedAnsysInput(elements, &fault);
    ASSERT_GT(fault.Line, 0);
    const std::string file = folder.File(cdb ? "bad.cdb" : "bad.inp");
    ASSERT_TRUE(WriteText(file, text));
    std::string message = f.Message;
    if (f.Before == 900) {
      message = "EBLOCK of line " + std::to_string(LineStarting(text, "EBLOCK")) + " " + message;
    }
    ExpectTheSameFailure([&] { return Import(f.Kind, file, folder.File("Data")).Result; },
                         { "line " + std::to_string(fault.Line + f.Line) + ": " + message });
  }

  // The file ends between the two lines of a twenty-node element (the error
  // names the last line).
  const std::string text = MixedAnsysArchive(elements);
  const AnsysElement& last = elements[1205];
  ASSERT_EQ(last.Nodes.size(), 20u);
  size_t cut = 0;
  for (int n = 0; n < last.Line; ++n) {
    cut = text.find('\n', cut) + 1;
  }
  const std::string file = folder.File("cut.cdb");
  ASSERT_TRUE(WriteText(file, text.substr(0, cut)));
  ExpectTheSameFailure([&] { return Import(Reader::CDB, file, folder.File("Data")).Result; },
                       { "line " + std::to_string(last.Line) + ": the file ends inside element " +
                         std::to_string(last.Id) });
}

namespace {

// How often `needle` occurs in `text`.
int Occurrences(const std::string& text, const std::string& needle)
{
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++n;
  }
  return n;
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

// A line that a NUL byte would cut short is refused at its line, in every
// reader and wherever it stands (a node or element line deep in a block,
// the second line of an element, a command, a keyword line), on every
// thread count and block size, and nothing after it is reported.
TEST(MeshReaderBlocks, LinesHoldingANulByteAreRefusedAtTheirLine)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string nul(1, '\0');
  std::vector<AnsysElement> elements;
  struct Case
  {
    const char* Name;
    Reader Kind;
    std::string Text;
    // The line refused, and the line itself.
    int Line;
    std::string Fault;
  };
  std::vector<Case> cases;
  {
    const std::string fault = "    1700       0       0 1.0000000000000E+00 2.5" + nul + "E+01";
    int line = 0;
    const std::string text = AnsysArchive(1700, fault, &line);
    cases.push_back({ "node line of an NBLOCK", Reader::CDB, text, line, fault });
  }
  {
    AnsysFault fault;
    fault.Before = 705;
    fault.Lines = EBlockLines(Head("1", "20", "9001"), NodeTexts(20));
    fault.Lines[1][20] = '\0';
    const std::string text = MixedAnsysArchive(elements, &fault);
    cases.push_back(
      { "second line of an element", Reader::CDB, text, fault.Line + 1, fault.Lines[1] });
  }
  const std::string inputFaults[] = { "N, 5, 1.0, 2." + nul + "5, 2",
                                      "EN, 9001, 1, 4, 7, 1" + nul + "0" };
  for (const std::string& line : inputFaults) {
    AnsysFault fault;
    fault.Before = line[0] == 'N' ? -2000 : 700;
    fault.Lines = { line };
    const std::string text = MixedAnsysInput(elements, &fault);
    cases.push_back({ line[0] == 'N' ? "node command" : "element command",
                      Reader::AnsysInput,
                      text,
                      fault.Line,
                      line });
  }
  for (const bool inElements : { false, true }) {
    Lines out;
    AbaqusNodes(out, 2000, 0.0);
    const std::string fault =
      inElements ? "*Elem" + nul + "ent, type=C3D4" : "2001, 0.0, 1.0, 2.5" + nul + "E+01";
    int line = 0;
    if (!inElements) {
      line = out.Next();
      out << fault;
    }
    out << "*Element, type=C3D4";
    AbaqusElements(out, 4, 1500, 1, 16, 2000);
    if (inElements) {
      line = out.Next();
      out << fault;
    }
    AbaqusElements(out, 4, 300, 20001, 3, 2000);
    cases.push_back({ inElements ? "Abaqus keyword line" : "Abaqus node line",
                      Reader::Abaqus,
                      out.Text(),
                      line,
                      fault });
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_GT(c.Line, 0);
    const std::string file = folder.File(c.Kind == Reader::CDB ? "nul.cdb" : "nul.inp");
    ASSERT_TRUE(WriteText(file, c.Text));
    auto read = [&] { return Import(c.Kind, file, folder.File("Data")).Result; };
    ExpectTheSameFailure(read,
                         { file + ", line " + std::to_string(c.Line) +
                           ": the line holds a NUL byte (character " +
                           std::to_string(c.Fault.find('\0') + 1) + "); the file cannot be read" });
    ruvoTestLog log;
    EXPECT_EQ(read(), 1);
    EXPECT_EQ(Occurrences(log.Text(), "Error in:"), 1) << log.Text();
  }
}

// Lines longer than the line field in the middle of a block (the second
// line of a twenty-node element, a node command, an element command and
// its continuation), whose cut leaves out only blanks or a comment: each is
// read as cut, with the warning at its line, and the lines after it are
// read on, on every thread count and block size.
TEST(MeshReaderBlocks, LinesCutInTheMiddleOfABlockAreReadAsCutAndTheBlockGoesOn)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string blanks(600, ' ');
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
  // In the EBLOCK without counts, in (19i10).
  std::vector<std::string> twenty(2);
  for (const std::string& v : Head("1", "20", "9001")) {
    twenty[0] += Column(std::stoll(v), 10);
  }
  for (size_t k = 0; k < nodes20.size(); ++k) {
    twenty[k < 8 ? 0 : 1] += Column(nodes20[k], 10);
  }
  twenty[1] += blanks;
  const Case cases[] = {
    { Reader::CDB, 1250, twenty, 1, { { 9001, nodes20, 0 } }, kAnsysNodes },
    { Reader::AnsysInput, -2000, { "N, 5000, 1.5, 2.5, 3.5" + blanks }, 0, {}, kAnsysNodes + 1 },
    { Reader::AnsysInput,
      700,
      { "EN, 9001, 1, 4, 7, 10" + blanks + "! four nodes",
        "EN, 9002, 1, 4, 7, 10, 13, 16, 19, 22",
        "EMORE, 25, 28, 31, 34, 37, 40, 43, 46" + blanks,
        "EMORE, 49, 52, 55, 58" },
      2,
      { { 9001, nodes4, 0 }, { 9002, nodes20, 1 } },
      kAnsysNodes },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Lines.front().substr(0, 12));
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
      SCOPED_TRACE(std::to_string(s.Threads) + " threads, blocks of " +
                   std::to_string(s.BlockSize));
      BlocksScope scope(s.Threads, s.BlockSize);
      ruvoTestLog log;
      const AnsysRead read = ReadAnsys(c.Kind, file, folder.File("Data"));
      EXPECT_EQ(read.Meshes.Result, 0) << log.Text();
      EXPECT_TRUE(log.Contains(file + ", line " + std::to_string(added.Line + c.Cut) +
                               ": the line is longer than 510 characters"))
        << log.Text();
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
      SCOPED_TRACE(std::to_string(s.Threads) + " threads, blocks of " +
                   std::to_string(s.BlockSize));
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
