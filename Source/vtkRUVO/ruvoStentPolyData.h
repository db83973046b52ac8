#ifndef ruvoStentPolyData_h
#define ruvoStentPolyData_h

class ruvoStentMeshBuilder;
class vtkPolyData;

// The poly data steps of the stent data object: the centre line it lays the
// stent along (a polyline extended beyond its end, and the part of it the
// stent uses) and the stent drawn from a mesh builder's results (struts and
// links as lines with a "Rank" cell array, and every mesh edge as a line).
//
// Point arrays of the stent and of its edges are sized to the mesh: mesh
// point k sits at index k. An index that no mesh point fills takes the
// position of the first mesh point, so it never widens the bounds. The
// functions write into the target they are given and own nothing; each
// returns 0, or 1 (target untouched) for a missing argument or unusable input.
class ruvoStentPolyData
{
public:
  // The numbers the ranks are counted with: crowns, struts per crown (n, a
  // crown has 2n strut lines) and links between two crowns.
  struct RankLayout
  {
    int NumberOfCrowns = 0;
    int NumberOfStruts = 0;
    int NumberOfLinks = 0;
  };

  // The target becomes the source's points followed by quadratic
  // extrapolations (linear ones for a two-point source) up to
  // int(n * factor + 0.5) points, joined by one line cell; a factor of 1 or
  // less, or a source of fewer than two points, gives a copy.
  static int ExtendPolyline(vtkPolyData* source, vtkPolyData* target, double factor);

  // The target becomes the polyline through the source's points first ..
  // last (last clamped to the source, a negative first taken as 0) in one
  // line cell; empty when that leaves fewer than two points.
  static int ExtractPolylineRange(vtkPolyData* source, vtkPolyData* target, int first, int last);

  // The stent's lines from the builder's strut pairs (two by two, one V)
  // and links: one line per strut and per link, or in the overlapping-crown
  // design two drawn polylines per V through their midpoints, with the
  // drawing points after the mesh points. Ranks as in ComputeRanks.
  static int BuildStentPolyData(const ruvoStentMeshBuilder& builder,
                                const RankLayout& layout,
                                bool overlapping,
                                vtkPolyData* target);

  // One line per two-point cell of the builder's mesh, in cell order.
  static int BuildMeshEdges(const ruvoStentMeshBuilder& builder, vtkPolyData* target);

  // The integer cell array "Rank" (one per line): crown c's 2n strut lines
  // get the next ranks, then the links that follow it (after every crown
  // but the last; in the overlapping design after every crown but the
  // first). Lines the ranking does not reach get -1.
  static void ComputeRanks(vtkPolyData* data, const RankLayout& layout, bool overlapping);
};

#endif
