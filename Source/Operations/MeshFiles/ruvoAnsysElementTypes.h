#ifndef ruvoAnsysElementTypes_h
#define ruvoAnsysElementTypes_h

// The Ansys element types the importers know by number (the solids whose
// elements are read, and common other types named in warnings), and the
// node layouts of the solid elements read.
namespace ruvoAnsysElementTypes {

// An element type. Nodes: the nodes of an element of the type, for the
// solids with midside nodes (10-node tetrahedra, 20-node bricks), whose
// elements may leave trailing midside nodes out (dropped); 0 for the others.
struct ElementTypeName
{
  int Number;
  const char* Name;
  int Nodes = 0;
};

// The three-dimensional solid of Ansys type number `number` ("SOLID187",
// ...), or null: elements of any other type declared by an "ET" command are
// skipped.
const ElementTypeName* FindSolidType(int number);
// The name of a common type that is not a solid ("SHELL181", ...), or null.
const ElementTypeName* FindOtherType(int number);

// Largest number of nodes of an element kept.
const int kMaxElementNodes = 20;

// Node counts of the solid elements read.
bool IsReadNodeCount(int count);

// Corner nodes of an element of `count` nodes: the first four of a 10-node
// tetrahedron, the first eight of a 20-node brick, all of a linear one. The
// others are midside nodes, which an element may drop (node number 0): the
// node is then at the middle of its straight edge.
int CornerCount(int count);

// The cell a degenerate brick stands for, in VTK node order: the forms of
// 8- and 20-node bricks with repeated nodes (prism: K = L, O = P;
// tetrahedron: K = L and M = N = O = P; with the matching midside nodes of
// the 20-node brick, each of which may be dropped: prism S = K, W = O,
// A = B; tetrahedron U = V = W = X = M, A = B). A pyramid (M = N = O = P
// alone) stays a brick, as the mapping integrates bricks and has no
// pyramid. Any other element keeps its nodes. Returns the node count of
// `cell`.
int CollapseDegenerateBrick(const int* nodes, int count, int* cell);

} // namespace ruvoAnsysElementTypes

#endif
