#ifndef vtkRUVOPointTree_h
#define vtkRUVOPointTree_h

// A small k-d tree over points with a nearest-point query. Plain data with
// free functions; memory comes from the C allocator. Nodes split along one
// axis each: the nodes in Left lie at or below the node's coordinate on
// Axis, those in Right at or above it.

struct PointTreeBox
{
  int Dimension;
  double* Min;
  double* Max;
};

struct PointTreeNode
{
  double* Point;
  int Axis;
  void* Data;
  PointTreeNode* Left;
  PointTreeNode* Right;
};

struct PointTree
{
  int Dimension;
  PointTreeNode* Root;
  PointTreeBox* Bounds; // null while the tree is empty
};

struct PointTreeResultEntry
{
  PointTreeNode* Node;
  double DistanceSquared; // -1.0 for the nearest-point query
  PointTreeResultEntry* Next;
};

struct PointTreeResult
{
  PointTree* Tree;
  PointTreeResultEntry* List; // head entry; the real entries follow it
  PointTreeResultEntry* Current;
  int Size;
};

// Building: an empty tree of the given dimension (null for a dimension below
// 1 or an allocation failure), insertion of one point (the split axis cycles
// with the depth; returns 0 ok, 1 failed), and release of the whole tree.
PointTree* PointTreeCreate(int dimension);
int PointTreeInsert(PointTree* tree, const double* point, void* data);
void PointTreeFree(PointTree* tree);

// The node nearest to the point, as a result with one entry; null for a null
// tree, a tree without points, or an allocation failure.
PointTreeResult* PointTreeNearest(PointTree* tree, const double* point);
PointTreeResult* PointTreeNearest3(PointTree* tree, double x, double y, double z);

// The data of the entry at Current, its point copied to coordinates when
// given; null when Current is null.
void* PointTreeResultItem(PointTreeResult* result, double* coordinates);
void PointTreeResultFree(PointTreeResult* result);

PointTreeBox* PointTreeBoxCreate(int dimension, const double* min, const double* max);
void PointTreeBoxFree(PointTreeBox* box);
double PointTreeBoxDistanceSquared(const PointTreeBox* box, const double* point);

#endif
