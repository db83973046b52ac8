#ifndef ruvoVMEMeshAnsysTextImporter_h
#define ruvoVMEMeshAnsysTextImporter_h

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <vtkType.h>

class ruvoTextRowFile;
class ruvoVMEMesh;
class vtkIntArray;
class vtkPoints;
class vtkUnstructuredGrid;

// Reads the generic text mesh (nodes; elements; optionally materials, each a
// numeric matrix in text, an optional header line allowed) into one
// vtkUnstructuredGrid held by a ruvoVMEMesh named "imported mesh". The solver
// importers hand it the files of their reader cache: one elements file per
// node count of a part and the file of every element, so that a part mixing
// element kinds becomes one grid of several cell types in file order. A
// single elements file given by name keeps one node count, found from its
// first row. Nodes get the point
// array "Id"; elements the cell arrays "Id" and, with materials, "Material";
// the material table becomes field data ("material_id", "EX", "NUXY",
// "DENS") and per-element cell arrays of the properties. Points are kept in
// double precision. Each file is read in blocks of lines on the worker
// threads (ruvoTextRowFile), a pipe too.
//
// The importer holds one reference to its mesh and releases it when
// destroyed; callers take the grid into meshes of their own first.
// Failures (missing or unreadable file, unsupported node count, an id that
// is not a whole number within int, an element naming an undefined node, a
// material id absent from the table) are logged with the file and line and
// make Read return 1 without touching the mesh.
class ruvoVMEMeshAnsysTextImporter
{
public:
  // Element kinds found from the number of nodes per element.
  enum ELEMENT_KIND
  {
    LINEAR_TETRA = 0,
    LINEAR_WEDGE,
    LINEAR_HEXAHEDRON,
    PARABOLIC_TETRA,
    PARABOLIC_HEXAHEDRON,
    PARABOLIC_WEDGE,
    UNSUPPORTED_ELEMENT
  };
  // Element orders.
  enum ELEMENT_ORDER
  {
    LINEAR = 0,
    PARABOLIC,
    NO_ORDER
  };

  ruvoVMEMeshAnsysTextImporter();
  ~ruvoVMEMeshAnsysTextImporter();

  // File names (null empties them).
  void SetNodesFileName(const char* name) { m_NodesFileName = name ? name : ""; }
  // The one elements file, its node count detected from its first row.
  void SetElementsFileName(const char* name) { SetElementsFileName(std::string(name ? name : "")); }
  void SetMaterialsFileName(const char* name) { m_MaterialsFileName = name ? name : ""; }
  void SetNodesFileName(const std::string& name) { m_NodesFileName = name; }
  void SetElementsFileName(const std::string& name)
  {
    m_ElementsFileName = name;
    m_ElementsFiles.clear();
    m_ElementFileOrder.clear();
  }
  void SetMaterialsFileName(const std::string& name) { m_MaterialsFileName = name; }
  const char* GetNodesFileName() const { return m_NodesFileName.c_str(); }
  const char* GetElementsFileName() const { return m_ElementsFileName.c_str(); }
  const char* GetMaterialsFileName() const { return m_MaterialsFileName.c_str(); }

  // The elements of one node count, read without detection: every row is
  // the element id, the material (unless materials are missing) and
  // `NodesPerElement` node ids of a cell of VTK type `CellType`.
  struct ElementsFile
  {
    std::string FileName;
    int NodesPerElement = 0;
    int CellType = 0;
  };
  // Several elements files making one grid (they replace the single
  // elements file). `order` holds, for every cell in turn, the index in
  // `files` of the file its row is in; each file's rows go in their order.
  // With one file, `order` may be empty: the cells are its rows. A file
  // whose number of rows differs from its count in `order` fails the read.
  void SetElementsFiles(std::vector<ElementsFile> files, std::vector<unsigned char> order);
  // The VTK cell type of a solid of `nodes` nodes in VTK order (4 tetra,
  // 5 pyramid, 6 wedge, 8 hexahedron, 10, 13, 15, 20 their quadratic forms),
  // or -1.
  static int CellTypeOfNodeCount(int nodes);

  // With `dropped` set, node id 0 at a midside place of a quadratic cell
  // (10, 13, 15 or 20 nodes in VTK order) is a dropped midside node: the
  // cell gets a point at the middle of that edge, shared by the cells that
  // drop the same edge, numbered on from the largest node id in cell order
  // and marked 1 in the point array DroppedNodesArrayName(). Off by
  // default: id 0 is then a node like any other.
  void SetDroppedMidsideNodes(bool dropped) { m_DroppedMidsideNodes = dropped; }
  // The point array that marks the points standing for dropped nodes.
  static const char* DroppedNodesArrayName() { return "DroppedNode"; }
  // Corner points of a cell of `nodes` points in VTK order (the first 4,
  // 5, 6 or 8 of a quadratic cell; all of any other).
  static int CornerCount(int nodes);

  // With `check` set (the files a user gives), a node id given again is
  // warned of (its two lines) and its last row is the node, the earlier
  // rows being left out; an element id given again fails the read. Off by
  // default (the solver readers check their own numbers): a later node row
  // then replaces the mapping and both points stay.
  void SetCheckRepeatedIds(bool check) { m_CheckRepeatedIds = check; }

  // 1: no materials file is read.
  void SetMaterialsMissing(int missing) { m_MaterialsMissing = missing; }
  int GetMaterialsMissing() const { return m_MaterialsMissing; }

  // Reads the files; 0 success, 1 failure.
  int Read();

  // The mesh made by the first successful Read, or null.
  ruvoVMEMesh* GetMesh() { return m_Mesh; }

  // What the last element detection found (with several elements files:
  // the first file's kind).
  int GetElementKind() const { return m_ElementKind; }
  int GetCellType() const { return m_CellType; }
  int GetNodesPerElement() const { return m_NodesPerElement; }
  int GetElementOrder() const { return m_ElementOrder; }

  ruvoVMEMeshAnsysTextImporter(const ruvoVMEMeshAnsysTextImporter&) = delete;
  ruvoVMEMeshAnsysTextImporter& operator=(const ruvoVMEMeshAnsysTextImporter&) = delete;

protected:
  // A numeric table read from a text file, row-major.
  struct Table
  {
    size_t Rows = 0;
    size_t Columns = 0;
    std::vector<double> Values;
    double At(size_t row, size_t column) const { return Values[row * Columns + column]; }
  };

  // Each returns 0 on success and -1 on failure, except DetectElementType
  // (the element kind, or -1) and FEMDataToCellData (0 or -1).
  // Reads a numeric text table (one row per line, every row as wide as the
  // first; a header line that is not numeric is skipped, see
  // ruvoTextRowFile); its values are kept when its rows are `width` wide.
  // `rowLines`, when given, receives the 1-based file line of each row.
  int ReadMatrix(Table& table,
                 const std::string& fileName,
                 size_t width,
                 std::vector<int>* rowLines = nullptr);
  int ParseNodesFile(vtkUnstructuredGrid* grid);
  // From the first line of the elements file `file` that holds a number.
  // -1 with `refused` set when a line holding a NUL byte comes first (the
  // first fault of the file is logged).
  int DetectElementType(ruvoTextRowFile& file, bool& refused);
  int ParseElementsFile(vtkUnstructuredGrid* grid);
  // One row of an elements file: the element id, the material (when
  // `material` is set) and `nodes` point indices from column `first` on.
  // False when a value is out of range or names an undefined node (at
  // `line` of `fileName`): `message` then tells which, and `code` is its
  // log code from `codes` (those of the id, the material and the node).
  // Safe to call from several threads at once.
  bool ReadElementRow(const double* row,
                      int first,
                      int nodes,
                      const std::string& fileName,
                      int line,
                      const int codes[3],
                      int& id,
                      int* material,
                      vtkIdType* cell,
                      int& code,
                      std::string& message) const;
  int ParseElementsFiles(vtkUnstructuredGrid* grid);
  // Fails (logged) when an element id of the `cells` cells of the one
  // elements file stands on two rows.
  int CheckElementIds(const int* ids, size_t cells);
  // Leaves out the nodes rows that a later row with the same id replaces
  // (`replaced`, one flag per row), and warns of the first such id.
  void DropReplacedNodes(vtkPoints* points,
                         vtkIntArray* ids,
                         const std::vector<char>& replaced,
                         size_t again,
                         size_t first,
                         ruvoTextRowFile& file);
  // Reads the cells of `files` into `grid`, the rows of each file in its
  // row file of `rowFiles`, in `order` (see SetElementsFiles). With
  // `detected`, the one file's node count came from its first line.
  int ReadElementsFiles(vtkUnstructuredGrid* grid,
                        const std::vector<ElementsFile>& files,
                        const std::vector<unsigned char>& order,
                        std::vector<std::unique_ptr<ruvoTextRowFile>>& rowFiles,
                        bool detected);
  // Gives every dropped midside node of the `cells` cells of `conn` (-1
  // there) its point at the middle of its edge; -1 (logged) when the node
  // ids run out.
  int PlaceDroppedNodes(vtkUnstructuredGrid* grid,
                        vtkIdType* conn,
                        const vtkIdType* offset,
                        size_t cells,
                        const int* elementIds);
  int ParseMaterialsFile(vtkUnstructuredGrid* grid, const std::string& fileName);
  int FEMDataToCellData(vtkUnstructuredGrid* input, vtkUnstructuredGrid* output);
  // The elements file that holds `cell`.
  const std::string& CellFileName(vtkIdType cell) const;

  int m_MaterialsMissing = 0;
  int m_ElementKind = UNSUPPORTED_ELEMENT;
  int m_CellType = -1;
  int m_NodesPerElement = -1;
  int m_ElementOrder = NO_ORDER;
  std::string m_NodesFileName;
  std::string m_ElementsFileName;
  std::string m_MaterialsFileName;
  ruvoVMEMesh* m_Mesh = nullptr;
  int m_FirstNodeColumn = 2;
  bool m_DroppedMidsideNodes = false;
  bool m_CheckRepeatedIds = false;
  // Dropped midside nodes met by the elements read (on the reading
  // threads).
  mutable std::atomic<size_t> m_DroppedNodes{ 0 };

  // Node id -> point index, filled while the nodes file is read: a dense
  // table from m_NodeIdOffset when the ids are compact, else a hash map.
  // -1 in the table marks an id that is not defined.
  int LookupNode(int64_t nodeId) const;
  std::vector<int> m_NodeIndexTable;
  int64_t m_NodeIdOffset = 0;
  std::unordered_map<int, int> m_NodeIndexMap;
  // File line of each cell in its elements file (every one written once
  // the cells are read, so not cleared beforehand).
  class ElementLines
  {
  public:
    void Allocate(size_t count)
    {
      m_Lines.reset(new int[count]);
      m_Size = count;
    }
    void Shrink(size_t count) { m_Size = count < m_Size ? count : m_Size; }
    size_t Size() const { return m_Size; }
    int& operator[](size_t cell) { return m_Lines[cell]; }
    int operator[](size_t cell) const { return m_Lines[cell]; }

  private:
    std::unique_ptr<int[]> m_Lines;
    size_t m_Size = 0;
  };
  ElementLines m_ElementLines;
  // File line of each row of the materials table.
  std::vector<int> m_MaterialLines;
  // Elements files of one grid and the file of each cell.
  std::vector<ElementsFile> m_ElementsFiles;
  std::vector<unsigned char> m_ElementFileOrder;
};

#endif
