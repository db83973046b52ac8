#ifndef ruvoStentMeshBuilder_h
#define ruvoStentMeshBuilder_h

#include "itkDefaultDynamicMeshTraits.h"
#include "itkSimplexMesh.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

class vtkPolyData;

// Builds a stent's geometry from its design parameters and an optional
// centre line: a 2-simplex mesh (every point has three neighbours) whose
// points lie on rings around centre points laid out along the centre line,
// the strut pairs (two by two, each two one V of a crown) and the link pairs
// (connectors between consecutive crowns), and the per-point table of the
// centre-line vertex that ends the segment of the point's ring centre.
// Three designs: the standard one, the overlapping-crown one (in phase, crown
// longer than link, straight links) and type 2 (three ring crowns at each end
// and two interleaved coils between them).
//
// Lengths are in millimetres, the strut angle in degrees. Every build checks
// the parameters first; a refused set logs the reason, returns 1 and leaves
// the previous results untouched. The builder owns the centre points and the
// pair tables and holds one reference to the mesh (the owner may hold more).
class ruvoStentMeshBuilder
{
public:
  using MeshTraits = itk::DefaultDynamicMeshTraits<double, 3, 3, double, double>;
  using StentMeshType = itk::SimplexMesh<double, 3, MeshTraits>;
  using PointPair = std::pair<int, int>;

  ruvoStentMeshBuilder();
  ~ruvoStentMeshBuilder();
  ruvoStentMeshBuilder(const ruvoStentMeshBuilder&) = delete;
  ruvoStentMeshBuilder& operator=(const ruvoStentMeshBuilder&) = delete;

  // Design parameters; each setter only stores its value (checked at build).
  void SetDiameter(double d) { Diameter = d; }
  void SetDLength(double length) { DLength = length; }
  void SetCrownLength(double length) { CrownLength = length; }
  void SetLinkLength(double length) { LinkLength = length; }
  void SetNumberOfStruts(int n) { NumberOfStruts = n; }
  void SetNumberOfLinks(int n) { NumberOfLinks = n; }
  void SetStentType(int type) { StentType = type; }
  void SetIdLinkConnection(int id) { IdLinkConnection = id; }
  void SetIdStentConfig(int id) { IdStentConfig = id; }
  void SetLinkOrientation(int orientation) { LinkOrientation = orientation; }
  void SetLinkAlignment(int alignment) { LinkAlignment = alignment; }
  // Opening angle of a crown in degrees; also sets StrutLength.
  void SetStrutAngle(double degrees);
  // Where BuildOverlappingCrownStent writes the centre points (replaced
  // atomically; a relative path is taken from the working folder at the
  // build); empty (the default) writes nothing. A file that cannot be
  // written is skipped without a message.
  void SetCenterLineFileName(const std::string& path) { CenterLineFileName = path; }

  double GetDiameter() const { return Diameter; }
  double GetDLength() const { return DLength; }
  double GetCrownLength() const { return CrownLength; }
  double GetLinkLength() const { return LinkLength; }
  double GetStrutAngle() const { return StrutAngle; }
  double GetStrutLength() const { return StrutLength; }
  int GetNumberOfStruts() const { return NumberOfStruts; }
  int GetNumberOfLinks() const { return NumberOfLinks; }
  int GetStentType() const { return StentType; }
  int GetIdLinkConnection() const { return IdLinkConnection; }
  int GetIdStentConfig() const { return IdStentConfig; }
  int GetLinkOrientation() const { return LinkOrientation; }
  int GetLinkAlignment() const { return LinkAlignment; }
  // N as derived by the last successful build.
  int GetNumberOfCrowns() const { return NumberOfCrowns; }
  int GetNumberOfBands() const { return NumberOfBands; }

  // StrutLength = C * 0.99 / cos(half the strut angle); returns it.
  double ComputeStrutLength();
  // Axial distance between the end of one crown and the start of the next
  // (zero or negative when crowns touch or overlap).
  double ComputeLinkGap() const;
  // 1 for the overlapping-crown design, else 0.
  int IsOverlappingCrownDesign() const;
  // True when a centre line is set.
  bool HasCenterLine() const { return !CenterLinePoints.empty(); }

  // Takes the points of the poly data's line cells, cell after cell, as the
  // centre line and samples the centre points with the sampler of the
  // current design. 1 (centre line and centre points kept) when there are
  // no line cells, fewer than two points, equal first points or refused
  // parameters.
  int SetCenterLine(vtkPolyData* polyData);
  // Forgets the centre line: builds lay out the straight default along +x.
  void ClearCenterLine();

  // Each clears and rebuilds the mesh and the pair tables; 0 ok, 1 refused
  // (everything kept as it was).
  int BuildStent();
  int BuildOverlappingCrownStent();
  int BuildStentType2();

  // Results of the last build.
  StentMeshType* GetStentMesh() const { return StentMesh.GetPointer(); }
  const std::vector<PointPair>& GetStrutPairs() const { return StrutPairs; }
  const std::vector<PointPair>& GetLinks() const { return Links; }
  const std::vector<int>& GetPointSegmentIndex() const { return PointSegmentIndex; }
  int GetNumberOfCenterPoints() const { return static_cast<int>(CenterPoints.size()); }
  const double* GetCenterPoint(int i) const { return CenterPoints[i].data(); }

protected:
  enum Design
  {
    STANDARD = 0,
    OVERLAPPING = 1,
    TYPE2 = 2
  };
  using Point3 = std::array<double, 3>;

  // Checks the parameters for a design and derives its crown count; 0 ok.
  int CheckParameters(int design, int* crowns) const;
  // The centre points of a design for N crowns with their segment indices
  // (sampled from the centre line, or the straight default).
  void LayOutCenterPoints(int design,
                          int crowns,
                          std::vector<Point3>& points,
                          std::vector<int>& segments) const;
  void SampleCenterLine(const Point3 first[3],
                        const std::vector<double>& steps,
                        bool fromPreviousVertex,
                        std::vector<Point3>& points,
                        std::vector<int>& segments) const;
  int Build(int design);
  int WriteCenterLineFile() const;

  void ClearMesh();
  void ComputeRingFrame(const double d[3], double e1[3], double e2[3]) const;
  void AddMeshPoint(int id, const double p[3]);
  void BuildRingMesh();
  void BuildStrutPairs();
  void BuildOverlappingStrutPairs();
  void BuildLinks();
  void BuildOverlappingLinks();
  // Id of a column of a ring in the type-2 numbering.
  int Type2PointId(int ring, int column) const;
  void BuildRingMeshType2();
  void BuildStrutPairsType2();
  void BuildLinksType2();
  // Per point, the ring (centre point index) it lies on.
  void FillPointSegmentIndex(const std::vector<int>& ringOfPoint,
                             const std::vector<int>& centreSegments);

  double Diameter = 1.0;
  double DLength = 0.0;
  double CrownLength = 2.2;
  double StrutLength = 2.2 * 0.99;
  double StrutAngle = 0.0;
  double LinkLength = 0.8;
  int NumberOfStruts = 16;
  int NumberOfCrowns = 10;
  int NumberOfLinks = 4;
  int StentType = 0;
  int IdLinkConnection = 2;
  int IdStentConfig = 1;
  int LinkOrientation = 0;
  int LinkAlignment = 3;
  int NumberOfBands = 0;
  std::string CenterLineFileName;

  std::vector<Point3> CenterLinePoints;
  std::vector<Point3> CenterPoints;
  std::vector<int> CenterSegments;
  StentMeshType::Pointer StentMesh;
  std::vector<PointPair> StrutPairs;
  std::vector<PointPair> Links;
  std::vector<int> PointSegmentIndex;
};

#endif
