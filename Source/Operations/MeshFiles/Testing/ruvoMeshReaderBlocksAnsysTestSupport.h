#ifndef ruvoMeshReaderBlocksAnsysTestSupport_h
#define ruvoMeshReaderBlocksAnsysTestSupport_h

// Generated Ansys archives and input files for the tests of the mesh
// readers at every thread count and block size, with the elements they
// hold and the fixed-width lines of an element block.

#include "ruvoMeshReaderBlocksTestSupport.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace ruvoMeshBlocksTest {

// An eight-column field of an Ansys block.
inline std::string Column(long long value, int width = 8)
{
  std::string text = std::to_string(value);
  return std::string(text.size() < static_cast<size_t>(width) ? width - text.size() : 0, ' ') +
         text;
}

// The line of node `n` in (3i8,6e20.13), ended by `end`.
inline std::string NodeLine(int n, const char* end = "")
{
  char line[160];
  std::snprintf(line,
                sizeof(line),
                "%s       0       0%20.13E%20.13E%20.13E%s",
                Column(n).c_str(),
                n / 7.0,
                0.25 * (n % 11),
                n * 1e-3,
                end);
  return line;
}

// An Ansys archive: a counted NBLOCK (fixed format, with free-format and
// CR LF lines among them) and one without counts, an EBLOCK of bricks and
// ten-node tetrahedra (whose last nodes are on a second line; some drop
// midside nodes), a component and two materials. `nodeFault` replaces the node line of that
// number; `faultLine` receives its line.
inline std::string AnsysArchive(int nodeFault = 0,
                                const std::string& fault = "",
                                int* faultLine = nullptr)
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
    if (n % 17 == 0) {
      char line[160];
      std::snprintf(line, sizeof(line), "%d 0 0 %.17g %g %g", n, n / 3.0, 0.5 * n, -1.0 * n);
      out << line;
    } else {
      out << NodeLine(n, n % 5 ? "" : "\r");
    }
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
// from 0); `Line` receives the line of the first of them. `Records`: the
// whole element records they add, which a counted block's header counts.
struct AnsysFault
{
  int Before = -1;
  std::vector<std::string> Lines;
  int Line = 0;
  int Records = 0;
};

// Puts the lines of `fault` into `out` where it stands before `before`.
inline void PutFault(Lines& out, AnsysFault* fault, int before)
{
  if (fault && fault->Before == before) {
    fault->Line = out.Next();
    for (const std::string& line : fault->Lines) {
      out << line;
    }
  }
}

const int kAnsysNodes = 3000;

// Nodes of element `e` of `count` nodes, all different; the midside nodes
// `dropped` (positions) as 0.
inline std::vector<int> AnsysElementNodes(int e, int count, std::initializer_list<int> dropped = {})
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
inline std::string MixedAnsysArchive(std::vector<AnsysElement>& elements,
                                     AnsysFault* fault = nullptr)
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
    out << NodeLine(n);
  }
  out << "N,R5.3,LOC,       -1,";
  auto element = [&](int e, int width, bool wideSecond) {
    PutFault(out, fault, e);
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
  const int added = fault && fault->Before >= 0 && fault->Before < counted ? fault->Records : 0;
  out << "EBLOCK,19,SOLID," + Column(100 + counted, 10) + "," + Column(counted + added, 10);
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
inline std::string MixedAnsysInput(std::vector<AnsysElement>& elements, AnsysFault* fault = nullptr)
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
    PutFault(out, fault, -n);
    out << line;
    if (n == 1500) {
      out << "N,R5.3,LOC,       -1,";
    }
  }
  int type = 1;
  int material = 1;
  auto element = [&](int e) {
    PutFault(out, fault, e);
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

// The lines of an EBLOCK element in (19i8): its first line and, past eight
// nodes, its second.
inline std::vector<std::string> EBlockLines(const std::vector<std::string>& head,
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
inline std::vector<std::string> NodeTexts(int count, int at = -1, const std::string& replace = "")
{
  std::vector<std::string> nodes;
  for (int k = 0; k < count; ++k) {
    nodes.push_back(k == at ? replace : std::to_string(1 + k * 3));
  }
  return nodes;
}

inline std::vector<std::string> Head(const std::string& material,
                                     const std::string& nodeCount,
                                     const std::string& id)
{
  return { material, "1", "1", "1", "0", "0", "0", "0", nodeCount, "0", id };
}

} // namespace ruvoMeshBlocksTest

#endif
