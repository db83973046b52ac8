#ifndef ruvoOpImporterAnsysInputFile_h
#define ruvoOpImporterAnsysInputFile_h

#include "ruvoOpImporterAnsysCommon.h"

// Imports an Ansys input file (".inp") of APDL commands: node commands
// ("N,"), node and element blocks, element commands ("TYPE," / "MAT," then
// "EN," with "EMORE," continuations), element components and material
// properties ("MP," / "MPDATA,"). Keywords are recognised in capitals only;
// a file that gives no element in capitals is refused, saying so.
class ruvoOpImporterAnsysInputFile : public ruvoOpImporterAnsysCommon
{
public:
  ruvoObjectMacro(ruvoOpImporterAnsysInputFile, ruvoOpImporterAnsysCommon);

  explicit ruvoOpImporterAnsysInputFile(const char* label = "MeshImporter");
  ~ruvoOpImporterAnsysInputFile() override;

  // A new input-file importer with the same label.
  ruvoOp* Copy() override;
  // "inp files (*.inp)|*.inp|All Files (*.*)|*.*".
  ruvoString GetWildcard() override;

protected:
  int ParseAnsysFile(ruvoString fileName) override;
};

#endif
