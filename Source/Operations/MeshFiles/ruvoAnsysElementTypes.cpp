#include "ruvoAnsysElementTypes.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

namespace ruvoAnsysElementTypes {

namespace {
const ElementTypeName kSolidTypes[] = {
  { 5, "SOLID5" },         { 45, "SOLID45" },       { 46, "SOLID46" },
  { 62, "SOLID62" },       { 64, "SOLID64" },       { 65, "SOLID65" },
  { 69, "SOLID69" },       { 70, "SOLID70" },       { 72, "SOLID72" },
  { 73, "SOLID73" },       { 87, "SOLID87", 10 },   { 90, "SOLID90", 20 },
  { 92, "SOLID92", 10 },   { 95, "SOLID95", 20 },   { 96, "SOLID96" },
  { 97, "SOLID97" },       { 98, "SOLID98", 10 },   { 117, "SOLID117", 20 },
  { 122, "SOLID122", 20 }, { 123, "SOLID123", 10 }, { 147, "SOLID147", 20 },
  { 148, "SOLID148", 10 }, { 164, "SOLID164" },     { 168, "SOLID168", 10 },
  { 185, "SOLID185" },     { 186, "SOLID186", 20 }, { 187, "SOLID187", 10 },
  { 190, "SOLSH190" },     { 191, "SOLID191", 20 }, { 215, "CPT215" },
  { 216, "CPT216", 20 },   { 217, "CPT217", 10 },   { 226, "SOLID226", 20 },
  { 227, "SOLID227", 10 }, { 231, "SOLID231", 20 }, { 232, "SOLID232", 10 },
  { 236, "SOLID236", 20 }, { 237, "SOLID237", 10 }, { 272, "SOLID272" },
  { 273, "SOLID273" },     { 278, "SOLID278" },     { 279, "SOLID279", 20 },
  { 285, "SOLID285" },
};
// Names of common types that are not solids, for the warnings.
const ElementTypeName kOtherTypes[] = {
  { 1, "LINK1" },      { 3, "BEAM3" },      { 4, "BEAM4" },      { 8, "LINK8" },
  { 13, "PLANE13" },   { 14, "COMBIN14" },  { 21, "MASS21" },    { 25, "PLANE25" },
  { 33, "LINK33" },    { 39, "COMBIN39" },  { 40, "COMBIN40" },  { 41, "SHELL41" },
  { 42, "PLANE42" },   { 43, "SHELL43" },   { 55, "PLANE55" },   { 63, "SHELL63" },
  { 77, "PLANE77" },   { 82, "PLANE82" },   { 83, "PLANE83" },   { 93, "SHELL93" },
  { 131, "SHELL131" }, { 132, "SHELL132" }, { 151, "SURF151" },  { 152, "SURF152" },
  { 153, "SURF153" },  { 154, "SURF154" },  { 156, "SURF156" },  { 159, "SURF159" },
  { 169, "TARGE169" }, { 170, "TARGE170" }, { 171, "CONTA171" }, { 172, "CONTA172" },
  { 173, "CONTA173" }, { 174, "CONTA174" }, { 175, "CONTA175" }, { 176, "CONTA176" },
  { 177, "CONTA177" }, { 178, "CONTA178" }, { 179, "PRETS179" }, { 180, "LINK180" },
  { 181, "SHELL181" }, { 182, "PLANE182" }, { 183, "PLANE183" }, { 184, "MPC184" },
  { 188, "BEAM188" },  { 189, "BEAM189" },  { 200, "MESH200" },  { 208, "SHELL208" },
  { 209, "SHELL209" }, { 223, "PLANE223" }, { 230, "PLANE230" }, { 233, "PLANE233" },
  { 281, "SHELL281" }, { 288, "PIPE288" },  { 289, "PIPE289" },  { 290, "ELBOW290" },
};

// The entry of `number` in `table`, or null.
template<size_t N>
const ElementTypeName* FindType(const ElementTypeName (&table)[N], int number)
{
  for (const ElementTypeName& t : table) {
    if (t.Number == number) {
      return &t;
    }
  }
  return nullptr;
}

// Whether the nodes at `positions` are pairwise different; dropped midside
// nodes (0) differ from each other.
template<size_t N>
bool Distinct(const int* nodes, const int (&positions)[N])
{
  for (size_t a = 0; a < N; ++a) {
    for (size_t b = a + 1; b < N; ++b) {
      if (nodes[positions[a]] == nodes[positions[b]] && nodes[positions[a]] != 0) {
        return false;
      }
    }
  }
  return true;
}

// Whether every node at `positions` is node `node`; with `midside`, a
// dropped node (0) counts as any node of its collapsed edge.
bool AllAre(const int* nodes, std::initializer_list<int> positions, int node, bool midside = false)
{
  for (int p : positions) {
    if (nodes[p] != node && !(midside && nodes[p] == 0)) {
      return false;
    }
  }
  return true;
}

// Whether midside nodes `a` and `b` of one collapsed edge agree (either
// may be dropped).
bool SameMidside(int a, int b)
{
  return a == b || a == 0 || b == 0;
}

template<size_t N>
int Take(const int* nodes, const int (&positions)[N], int* cell)
{
  for (size_t k = 0; k < N; ++k) {
    cell[k] = nodes[positions[k]];
  }
  return static_cast<int>(N);
}
} // namespace

const ElementTypeName* FindSolidType(int number)
{
  return FindType(kSolidTypes, number);
}

const ElementTypeName* FindOtherType(int number)
{
  return FindType(kOtherTypes, number);
}

bool IsReadNodeCount(int count)
{
  return count == 4 || count == 6 || count == 8 || count == 10 || count == 20;
}

int CornerCount(int count)
{
  return count == 10 ? 4 : count == 20 ? 8 : count;
}

int CollapseDegenerateBrick(const int* n, int count, int* cell)
{
  if (count == 8) {
    static const int tetra[] = { 0, 1, 2, 4 };
    // The wedge's triangles run the other way round in VTK.
    static const int wedge[] = { 0, 2, 1, 4, 6, 5 };
    const bool apex = AllAre(n, { 5, 6, 7 }, n[4]);
    if (apex && n[2] == n[3] && Distinct(n, tetra)) {
      return Take(n, tetra, cell);
    }
    if (n[2] == n[3] && n[6] == n[7] && Distinct(n, wedge)) {
      return Take(n, wedge, cell);
    }
  } else if (count == 20) {
    static const int tetra[] = { 0, 1, 2, 4, 8, 9, 11, 16, 17, 18 };
    // As the linear wedge: corners I K J, M O N; midsides T R Q, X V U, then
    // Y, A (K-O, set below) and Z.
    static const int wedge[] = { 0, 2, 1, 4, 6, 5, 11, 9, 8, 15, 13, 12, 16, 18, 17 };
    const bool apex = AllAre(n, { 5, 6, 7 }, n[4]) && AllAre(n, { 12, 13, 14, 15 }, n[4], true);
    const bool edge = n[2] == n[3] && SameMidside(n[18], n[19]);
    // S lies on the collapsed edge K-L: archives give it as K or as the apex.
    // A and B name one edge: the one that is not dropped is taken.
    const int edgeMidside = n[18] != 0 ? n[18] : n[19];
    if (apex && edge && Distinct(n, tetra)) {
      Take(n, tetra, cell);
      cell[9] = edgeMidside;
      return 10;
    }
    if (edge && (n[10] == n[2] || n[10] == 0) && n[7] == n[6] && (n[14] == n[6] || n[14] == 0) &&
        Distinct(n, wedge)) {
      Take(n, wedge, cell);
      cell[13] = edgeMidside;
      return 15;
    }
  }
  std::copy(n, n + count, cell);
  return count;
}

} // namespace ruvoAnsysElementTypes
