#ifndef ruvoOpExporterAnsysCDBFile_h
#define ruvoOpExporterAnsysCDBFile_h

#include "ruvoOpExporterAnsysCommon.h"

#include <cstdio>

// Writes a mapped mesh as an Ansys CDB file: a fixed-width node block, the
// element-type lines, a fixed-width solid element block and the material
// properties of every card. Integer columns are as wide as the largest
// node or element number needs; coordinates take 17 significant digits in
// fields of 25 characters, as the block's format line says.
class ruvoOpExporterAnsysCDBFile : public ruvoOpExporterAnsysCommon
{
public:
  ruvoObjectMacro(ruvoOpExporterAnsysCDBFile, ruvoOpExporterAnsysCommon);

  explicit ruvoOpExporterAnsysCDBFile(const char* label = "ruvoOpExporterAnsysCDBFile");
  ~ruvoOpExporterAnsysCDBFile() override;

  // A new CDB writer with the same label.
  ruvoOp* Copy() override;
  // 0 success; 1 (reason logged, nothing left on disk) when the file cannot
  // be written or the mesh cannot be written as Ansys elements.
  int Write() override;
  ruvoString GetWildcard() override;

  // The passes of Write, in this order.
  void WriteNodes(FILE* file);
  int WriteElements(FILE* file);
  void WriteMaterials(FILE* file);

protected:
  // Largest node and element numbers (set by WriteNodes).
  int m_MaxNode = 0;
  int m_MaxElement = 0;
};

#endif
