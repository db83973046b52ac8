#ifndef ruvoOpImporterAnsysCDBFile_h
#define ruvoOpImporterAnsysCDBFile_h

#include "ruvoOpImporterAnsysCommon.h"

// Imports an Ansys CDB archive (".cdb"): the node block, the element blocks,
// the element components and the material property lines; every other
// command of the archive is skipped. Lines are read upper-cased, so
// component and property names are seen in capitals.
class ruvoOpImporterAnsysCDBFile : public ruvoOpImporterAnsysCommon
{
public:
  ruvoObjectMacro(ruvoOpImporterAnsysCDBFile, ruvoOpImporterAnsysCommon);

  explicit ruvoOpImporterAnsysCDBFile(const char* label = "MeshImporter");
  ~ruvoOpImporterAnsysCDBFile() override;

  // A new CDB importer with the same label.
  ruvoOp* Copy() override;
  // "cdb files (*.cdb)|*.cdb|All Files (*.*)|*.*".
  ruvoString GetWildcard() override;

protected:
  int ParseAnsysFile(ruvoString fileName) override;
};

#endif
