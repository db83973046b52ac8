#ifndef ruvoOpExporterAnsysCommon_h
#define ruvoOpExporterAnsysCommon_h

#include "ruvoOpExporterFEMCommon.h"
#include "ruvoString.h"

#include <vtkType.h>

#include <cstdio>
#include <functional>
#include <vector>

class ruvoVMEMesh;
class vtkFieldData;
class vtkIdList;
class vtkUnstructuredGrid;

// One element as the Ansys writers order and write it.
struct AnsysElementRecord
{
  int Id;
  int Material;
  int Type;
  int Real;
  int CellIndex;
};

// Base of the two Ansys writers: the output file name, the interactive
// file choice, and the element order (type, then card, then element id)
// with the element-type lines both formats share. Every element type
// declared is one the solver accepts: 4-node tetrahedra SOLID285, 8-node
// bricks SOLID185 and 20-node bricks SOLID186 (wedges and pyramids as
// their degenerate forms), 10-node tetrahedra SOLID187; a mesh with other
// cells is not written. Dropped midside nodes stay dropped (0).
class ruvoOpExporterAnsysCommon : public ruvoOpExporterFEMCommon
{
public:
  ruvoTypeMacro(ruvoOpExporterAnsysCommon, ruvoOpExporterFEMCommon);

  explicit ruvoOpExporterAnsysCommon(const char* label);
  ~ruvoOpExporterAnsysCommon() override;

  // Hides the panel and sends the listener the result as event id.
  void OpStop(int result) override;
  // Asks for the output path and writes.
  void ChooseFileAndWrite() override;
  void CreateSpecificGui() override {}
  // Writes m_File: 0 success, 1 failure (reason logged, no file left).
  virtual int Write() = 0;
  // The file-dialog wildcard.
  virtual ruvoString GetWildcard() = 0;

  // The output path (null empties it).
  void SetFileName(const char* name) { m_File = name != nullptr ? name : ""; }
  const char* GetFileName() const { return m_File.GetCStr(); }

  // Fills `records` with one record per element, sorted by
  // CompareElements, and writes one "ET,<type>,<ansys type>" line per
  // element type: 0, or 1 (reason logged, `records` emptied) without a grid,
  // when an element has no Ansys solid type or a type number mixes
  // elements of different Ansys types.
  int WriteElementTypes(ruvoVMEMesh* mesh,
                        vtkIdType n,
                        vtkUnstructuredGrid* grid,
                        FILE* file,
                        std::vector<AnsysElementRecord>& records);
  // qsort-style order: Type, then Material, then Id.
  static int CompareElements(const void* a, const void* b);

  // Ansys element type of a cell (0 when there is none) and the node
  // numbers (point indices) in Ansys order, degenerate forms included.
  static int AnsysElementType(vtkUnstructuredGrid* grid, vtkIdType cell);
  static void AnsysCellPoints(vtkUnstructuredGrid* grid,
                              vtkIdType cell,
                              std::vector<vtkIdType>& points);
  // The same through the caller's `scratch` list: safe to call from
  // several threads at once, each with its own list.
  static void AnsysCellPoints(vtkUnstructuredGrid* grid,
                              vtkIdType cell,
                              std::vector<vtkIdType>& points,
                              vtkIdList* scratch);

  // Calls `value` for every property of every card of the material table
  // `table` (card number, property name, value), then `cardDone` (when
  // given) after each card; reports progress per card and counts the cards
  // as done. Nothing for a null table.
  void ForEachMaterialValue(vtkFieldData* table,
                            const std::function<void(int, const char*, double)>& value,
                            const std::function<void()>& cardDone = {});

protected:
  // Node numbers as the Ansys writers write them: GetNodeIds(), with 0 for
  // the points that stand for dropped midside nodes (marked by the reader,
  // ruvoVMEMeshAnsysTextImporter::DroppedNodesArrayName(), and at midside
  // places only), so elements keep them dropped. `inNodeBlock` receives,
  // per point, whether it is written as a node.
  std::vector<int> AnsysNodeIds(std::vector<char>& inNodeBlock);

  // Width of the integer columns (set by the CDB node pass).
  int m_NumberWidth = 0;
  // The output path.
  ruvoString m_File;
};

#endif
