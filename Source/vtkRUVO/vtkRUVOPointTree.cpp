/*
 * Stores points in a k-d tree and finds the one nearest to a query. Insertion copies the
 * coordinates, hangs the node below a leaf without rebalancing and widens the tree's bounding box.
 * A query copies that box and lets Search narrow it on the way down, skipping subtrees too far
 * away. Results point into the tree, so they must be used before PointTreeFree; the caller's data
 * pointers are handed back but not freed.
 */
#include "vtkRUVOPointTree.h"

#include <cstdlib>
#include <cstring>

namespace {
double DistanceSquared(const double* a, const double* b, int dimension)
{
  double sum = 0.0;
  for (int i = 0; i < dimension; ++i) {
    const double d = a[i] - b[i];
    sum += d * d;
  }
  return sum;
}

// Recurses to the left and loops to the right, so a long chain of right children, as duplicates
// produce, adds no stack depth.
void FreeNodes(PointTreeNode* node)
{
  while (node) {
    FreeNodes(node->Left);
    PointTreeNode* right = node->Right;
    std::free(node->Point);
    std::free(node);
    node = right;
  }
}

// Visits the query's side of the splitting plane first, since a close match there lets the other
// side be skipped. `box` encloses the current subtree's region; each bound is narrowed for a
// descent and restored afterwards, so the caller gets it back unchanged.
void Search(const PointTreeNode* node,
            const double* q,
            int dimension,
            PointTreeBox* box,
            const PointTreeNode*& best,
            double& bestDistance)
{
  const int a = node->Axis;
  const double c = node->Point[a];
  const bool lowSide = q[a] - c <= 0;
  const PointTreeNode* nearer = lowSide ? node->Left : node->Right;
  const PointTreeNode* farther = lowSide ? node->Right : node->Left;
  double* nearerBound = lowSide ? &box->Max[a] : &box->Min[a];
  double* fartherBound = lowSide ? &box->Min[a] : &box->Max[a];

  if (nearer) {
    const double saved = *nearerBound;
    *nearerBound = c;
    Search(nearer, q, dimension, box, best, bestDistance);
    *nearerBound = saved;
  }

  const double d = DistanceSquared(node->Point, q, dimension);
  // Strictly less, so among equally distant points the first one found is kept.
  if (d < bestDistance) {
    best = node;
    bestDistance = d;
  }

  if (farther) {
    const double saved = *fartherBound;
    *fartherBound = c;
    // No point beyond the plane can be nearer than its box. With a best squared distance of 4 and
    // a box 3 away, 9 is not less than 4 and the subtree is skipped.
    if (PointTreeBoxDistanceSquared(box, q) < bestDistance) {
      Search(farther, q, dimension, box, best, bestDistance);
    }
    *fartherBound = saved;
  }
}
} // namespace

PointTree* PointTreeCreate(int dimension)
{
  if (dimension < 1) {
    return nullptr;
  }
  auto* tree = static_cast<PointTree*>(std::malloc(sizeof(PointTree)));
  if (!tree) {
    return nullptr;
  }
  tree->Dimension = dimension;
  tree->Root = nullptr;
  tree->Bounds = nullptr;
  return tree;
}

// Returns 0 on success and 1 on bad arguments or failed allocation. Everything that can fail
// happens before the node is linked, so a failure leaves the tree as it was.
int PointTreeInsert(PointTree* tree, const double* point, void* data)
{
  if (!tree || !point) {
    return 1;
  }
  const int dimension = tree->Dimension;
  auto* node = static_cast<PointTreeNode*>(std::malloc(sizeof(PointTreeNode)));
  if (!node) {
    return 1;
  }
  node->Point = static_cast<double*>(std::malloc(sizeof(double) * dimension));
  if (!node->Point) {
    std::free(node);
    return 1;
  }
  std::memcpy(node->Point, point, sizeof(double) * dimension);
  node->Data = data;
  node->Left = nullptr;
  node->Right = nullptr;

  if (!tree->Bounds) {
    // The first point is both minimum and maximum; later ones only widen the box.
    tree->Bounds = PointTreeBoxCreate(dimension, point, point);
    if (!tree->Bounds) {
      std::free(node->Point);
      std::free(node);
      return 1;
    }
  } else {
    for (int i = 0; i < dimension; ++i) {
      if (point[i] < tree->Bounds->Min[i]) {
        tree->Bounds->Min[i] = point[i];
      }
      if (point[i] > tree->Bounds->Max[i]) {
        tree->Bounds->Max[i] = point[i];
      }
    }
  }

  // Pointing at the link rather than the node lets an empty tree and a free child be filled the
  // same way. Equal coordinates go right.
  PointTreeNode** slot = &tree->Root;
  int depth = 0;
  while (*slot) {
    PointTreeNode* parent = *slot;
    slot = point[parent->Axis] < parent->Point[parent->Axis] ? &parent->Left : &parent->Right;
    ++depth;
  }
  // Axes take turns by depth: in three dimensions, depth 4 splits on axis 1.
  node->Axis = depth % dimension;
  *slot = node;
  return 0;
}

void PointTreeFree(PointTree* tree)
{
  if (!tree) {
    return;
  }
  FreeNodes(tree->Root);
  PointTreeBoxFree(tree->Bounds);
  std::free(tree);
}

// Returns a result the caller releases with PointTreeResultFree, or null for an empty tree, a null
// argument or failed allocation.
PointTreeResult* PointTreeNearest(PointTree* tree, const double* point)
{
  if (!tree || !tree->Bounds || !tree->Root || !point) {
    return nullptr;
  }
  auto* result = static_cast<PointTreeResult*>(std::malloc(sizeof(PointTreeResult)));
  if (!result) {
    return nullptr;
  }
  result->List = static_cast<PointTreeResultEntry*>(std::malloc(sizeof(PointTreeResultEntry)));
  if (!result->List) {
    std::free(result);
    return nullptr;
  }
  // This head entry holds no node; the real entry is linked behind it.
  result->List->Node = nullptr;
  result->List->DistanceSquared = 0.0;
  result->List->Next = nullptr;
  result->Tree = tree;
  result->Current = nullptr;
  result->Size = 0;

  // A copy, because Search changes the bounds while it runs.
  PointTreeBox* box = PointTreeBoxCreate(tree->Dimension, tree->Bounds->Min, tree->Bounds->Max);
  if (!box) {
    PointTreeResultFree(result);
    return nullptr;
  }
  const PointTreeNode* best = tree->Root;
  double bestDistance = DistanceSquared(tree->Root->Point, point, tree->Dimension);
  Search(tree->Root, point, tree->Dimension, box, best, bestDistance);
  PointTreeBoxFree(box);

  auto* entry = static_cast<PointTreeResultEntry*>(std::malloc(sizeof(PointTreeResultEntry)));
  if (!entry) {
    PointTreeResultFree(result);
    return nullptr;
  }
  entry->Node = const_cast<PointTreeNode*>(best);
  // The distance found is not passed on; callers needing it must compute it from the coordinates.
  entry->DistanceSquared = -1.0;
  entry->Next = result->List->Next;
  result->List->Next = entry;
  result->Size = 1;
  result->Current = entry;
  return result;
}

PointTreeResult* PointTreeNearest3(PointTree* tree, double x, double y, double z)
{
  if (!tree || tree->Dimension != 3) {
    return nullptr;
  }
  const double point[3] = { x, y, z };
  return PointTreeNearest(tree, point);
}

// `coordinates` is optional and must hold as many doubles as the tree has dimensions. A null
// return can also mean that null was stored with the point.
void* PointTreeResultItem(PointTreeResult* result, double* coordinates)
{
  if (!result || !result->Current) {
    return nullptr;
  }
  const PointTreeNode* node = result->Current->Node;
  if (coordinates) {
    std::memcpy(coordinates, node->Point, sizeof(double) * result->Tree->Dimension);
  }
  return node->Data;
}

void PointTreeResultFree(PointTreeResult* result)
{
  if (!result) {
    return;
  }
  if (result->List) {
    PointTreeResultEntry* entry = result->List->Next;
    while (entry) {
      PointTreeResultEntry* next = entry->Next;
      std::free(entry);
      entry = next;
    }
    std::free(result->List);
  }
  std::free(result);
}

PointTreeBox* PointTreeBoxCreate(int dimension, const double* min, const double* max)
{
  if (dimension < 1 || !min || !max) {
    return nullptr;
  }
  auto* box = static_cast<PointTreeBox*>(std::malloc(sizeof(PointTreeBox)));
  if (!box) {
    return nullptr;
  }
  box->Dimension = dimension;
  box->Min = static_cast<double*>(std::malloc(sizeof(double) * dimension));
  box->Max = static_cast<double*>(std::malloc(sizeof(double) * dimension));
  // PointTreeBoxFree copes with one array missing, since freeing null does nothing.
  if (!box->Min || !box->Max) {
    PointTreeBoxFree(box);
    return nullptr;
  }
  std::memcpy(box->Min, min, sizeof(double) * dimension);
  std::memcpy(box->Max, max, sizeof(double) * dimension);
  return box;
}

void PointTreeBoxFree(PointTreeBox* box)
{
  if (!box) {
    return;
  }
  std::free(box->Min);
  std::free(box->Max);
  std::free(box);
}

// Zero inside the box. For a box from (0, 0) to (2, 2), the point (5, 1) gives 9; the sign of d
// vanishes in the square.
double PointTreeBoxDistanceSquared(const PointTreeBox* box, const double* point)
{
  double sum = 0.0;
  for (int a = 0; a < box->Dimension; ++a) {
    double d = 0.0;
    if (point[a] < box->Min[a]) {
      d = box->Min[a] - point[a];
    } else if (point[a] > box->Max[a]) {
      d = box->Max[a] - point[a];
    }
    sum += d * d;
  }
  return sum;
}
