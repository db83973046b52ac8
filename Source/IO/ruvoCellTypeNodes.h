#ifndef ruvoCellTypeNodes_h
#define ruvoCellTypeNodes_h

// How many nodes a cell of each VTK cell type has, as the mesh checks and
// the legacy VTK parser take them.

// The node count of a VTK cell type: its fixed count, 0 when the count
// varies (poly-vertex, poly-line, strip, polygons, convex point set), -1
// for a type the checks do not accept (polyhedra, higher-order and
// parametric cells, values VTK does not define).
int ruvoCellTypeNodeCount(int cellType);

// The fewest nodes a cell of the type may have (VTK's cell objects fail on
// fewer): the fixed count, or 1 for a poly-vertex or convex point set, 2 for
// a poly-line, 3 for a strip or polygon, 6 for a quadratic polygon; 0 for the
// empty cell and -1 for a type the checks do not accept.
int ruvoCellTypeMinimumNodeCount(int cellType);

#endif
