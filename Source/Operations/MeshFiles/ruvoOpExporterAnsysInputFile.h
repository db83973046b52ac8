#ifndef ruvoOpExporterAnsysInputFile_h
#define ruvoOpExporterAnsysInputFile_h

#include "ruvoOpExporterAnsysCommon.h"

#include <cstdio>

// Writes a mapped mesh as an Ansys input file of commands: nodes (N),
// material properties per card (MP), element types (ET) and the elements
// (EN, continued by EMORE eight nodes at a time) grouped by type and card,
// each group under its own TYPE/MAT/REAL line, optionally each group made
// a component. Numbers are written in full double precision.
class ruvoOpExporterAnsysInputFile : public ruvoOpExporterAnsysCommon
{
public:
  ruvoObjectMacro(ruvoOpExporterAnsysInputFile, ruvoOpExporterAnsysCommon);

  explicit ruvoOpExporterAnsysInputFile(const char* label = "ruvoOpExporterAnsysInputFile");
  ~ruvoOpExporterAnsysInputFile() override;

  // A new input writer with the same label.
  ruvoOp* Copy() override;
  // The components check box.
  void CreateSpecificGui() override;
  // 0 success; 1 (reason logged, nothing left on disk) when the file cannot
  // be written or the mesh cannot be written as Ansys elements.
  int Write() override;
  ruvoString GetWildcard() override;

  // The passes of Write.
  void WriteNodes(FILE* file);
  void WriteMaterials(FILE* file);
  int WriteElements(FILE* file);

  // 1: every element group is also made a component (default 0).
  void SetCreateComponents(int on) { m_CreateComponents = on; }
  int GetCreateComponents() const { return m_CreateComponents; }

protected:
  int m_CreateComponents = 0;
};

#endif
