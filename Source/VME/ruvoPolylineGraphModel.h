#ifndef ruvoPolylineGraphModel_h
#define ruvoPolylineGraphModel_h

#include <cstdint>
#include <string>
#include <vector>

class vtkPolyData;

// In-memory graph of a line-only poly data: every point is a vertex, every
// segment of a line cell an edge, every line cell a branch (its run of
// vertices and edges). SelfCheck tells whether the three lists describe one
// consistent graph. The model keeps no reference to the poly data.
class ruvoPolylineGraphModel
{
public:
  using IdType = std::int64_t;
  // An index that has not been set.
  static constexpr IdType UndefinedId = INT64_MAX;

  struct Vertex
  {
    double Coords[3] = { 0.0, 0.0, 0.0 };
    // Edges meeting at the vertex; entry i of VertexIds is the vertex at the
    // other end of entry i of EdgeIds.
    std::vector<IdType> EdgeIds;
    std::vector<IdType> VertexIds;

    IdType GetDegree() const { return static_cast<IdType>(EdgeIds.size()); }
    // Equal list lengths, no edge and no vertex listed twice; logs the
    // first failure.
    bool SelfCheck() const;
  };

  struct Edge
  {
    IdType VertexIds[2] = { UndefinedId, UndefinedId };
    bool Directed = false;
    double Weight = 1.0;
    IdType BranchId = UndefinedId;
  };

  struct Branch
  {
    std::string Name = "****";
    // Vertices in cell order; edge i joins vertex i and vertex i + 1.
    std::vector<IdType> VertexIds;
    std::vector<IdType> EdgeIds;
  };

  void Clear();

  // Builds the model into an empty model. Returns 1 (logging why, model
  // left as it was) for null data, data with non-line cells, cells without
  // a points object, an empty line cell or a point id out of range; 0
  // otherwise.
  int CopyFromPolydata(vtkPolyData* polydata);

  // True when the lists are consistent; logs the first failed rule.
  bool SelfCheck() const;

  std::vector<Vertex>& GetVertices() { return m_Vertices; }
  std::vector<Edge>& GetEdges() { return m_Edges; }
  std::vector<Branch>& GetBranches() { return m_Branches; }
  const std::vector<Vertex>& GetVertices() const { return m_Vertices; }
  const std::vector<Edge>& GetEdges() const { return m_Edges; }
  const std::vector<Branch>& GetBranches() const { return m_Branches; }

private:
  bool CheckLinks() const;

  std::vector<Vertex> m_Vertices;
  std::vector<Edge> m_Edges;
  std::vector<Branch> m_Branches;
};

#endif
