#ifndef ruvoOpExporterAbaqusFile_h
#define ruvoOpExporterAbaqusFile_h

#include "ruvoOpExporterFEMCommon.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Writes a mapped mesh as an Abaqus input file: a heading, the nodes, the
// elements in mesh order (a new block whenever the type changes; the nodes
// of wedges reordered from VTK's into Abaqus's order), one element set
// and one solid section per material card, then one material per card with
// its density and linear elastic constants. Reals keep full double
// precision wherever the 20-character field of a data line allows it, no
// data line holds more than 16 entries and no line is empty. The cards come
// from the base; the element sets are rebuilt by each write. An element's
// type is the one it was read with when the mesh came from an Abaqus file
// (ruvoAbaqusElementTypes: C3D8R, C3D10M, ...), else C3D<nodes>.
class ruvoOpExporterAbaqusFile : public ruvoOpExporterFEMCommon
{
public:
  ruvoObjectMacro(ruvoOpExporterAbaqusFile, ruvoOpExporterFEMCommon);

  // The elements of one card, in element order.
  struct AbaqusElementSet
  {
    int Material = 0;
    std::vector<int> ElementIds;
  };

  explicit ruvoOpExporterAbaqusFile(const char* label = "ruvoOpExporterAbaqusFile");
  // Empties the sets and the map.
  ~ruvoOpExporterAbaqusFile() override;

  // A new Abaqus writer with the same label and default settings.
  ruvoOp* Copy() override;
  // Hides the panel, then sends the result to the listener when there is one.
  void OpStop(int result) override;
  // Asks for the output path with the save dialog, then writes.
  void ChooseFileAndWrite() override;

  // Writes m_File: 0 on success, 1 when the file cannot be written or a
  // card cannot be (BuildMaterials; nothing is left at the path then).
  int Write();

  // Output path (null empties it).
  void SetFileName(const char* name) { m_File = name ? name : ""; }
  const char* GetFileName() const { return m_File.c_str(); }

  // A real as Abaqus reads it: the shortest text that reads back to the
  // same double when that fits the 20-character field of a data line, else
  // the most significant digits that fit (C locale).
  static std::string FormatReal(double value);

  // The passes of Write; each returns 0, or 1 when a write to `file` failed.
  int WriteHeading(FILE* file);
  int WriteNodes(FILE* file);
  int WriteElements(FILE* file);

  // The output path; set directly by the console run or through the setter.
  std::string m_File;

protected:
  // Length of the decimal text of the largest node id.
  int m_NumberWidth = 1;
  std::vector<AbaqusElementSet> m_ElementSets;
  // Card number -> index of its set in m_ElementSets.
  std::map<int, int> m_SetOfMaterial;
  // WriteNodes' node ids, kept for the element lines.
  std::vector<int> m_NodeIds;
};

#endif
