#include "ruvoOpImporterAnsysInputFile.h"

#include "ruvoScan.h"

using ruvoScan::StartsWith;

ruvoOpImporterAnsysInputFile::ruvoOpImporterAnsysInputFile(const char* label)
  : ruvoOpImporterAnsysCommon(label)
{
}

ruvoOpImporterAnsysInputFile::~ruvoOpImporterAnsysInputFile() = default;

ruvoOp* ruvoOpImporterAnsysInputFile::Copy()
{
  return new ruvoOpImporterAnsysInputFile(m_Label.GetCStr());
}

ruvoString ruvoOpImporterAnsysInputFile::GetWildcard()
{
  return ruvoString("inp files (*.inp)|*.inp|All Files (*.*)|*.*");
}

int ruvoOpImporterAnsysInputFile::ParseAnsysFile(ruvoString fileName)
{
  if (BeginParse(fileName, "Please wait parsing Input Ansys File...") != 0) {
    return 1;
  }
  int result = 0;
  m_LinePending = false;
  while (result == 0) {
    if (m_LinePending) {
      m_LinePending = false;
    } else if (GetLine(0) == 0) {
      break;
    }
    // Keywords in capitals only.
    if (StartsWith(m_Line, "N,")) {
      result = ParseNodeCommand();
    } else if (StartsWith(m_Line, "NBLOCK,")) {
      result = ParseNBlock();
    } else if (StartsWith(m_Line, "MP,") || StartsWith(m_Line, "MPDATA,")) {
      result = ParseMPData();
    } else if (StartsWith(m_Line, "TYPE,") || StartsWith(m_Line, "EN,") ||
               StartsWith(m_Line, "MAT,")) {
      result = ParseElementCommands();
    } else if (StartsWith(m_Line, "ET,")) {
      result = ParseETCommand();
    } else if (StartsWith(m_Line, "EBLOCK,")) {
      result = ParseEBlock();
    } else if (StartsWith(m_Line, "CMBLOCK,")) {
      result = ParseCMBlock();
    }
  }
  // A file of commands in lower case gives nothing: say why.
  if (result == 0 && !GetLineRefused() && m_Model.Elements.empty() &&
      m_Model.UnreadElementIds.empty()) {
    ReportFileError(905,
                    m_Model.NodeIds.empty()
                      ? "the file holds no node or element block in capitals (N, NBLOCK, EN, "
                        "EBLOCK); commands are read in capitals only"
                      : "the file holds no element block in capitals (EN, EBLOCK); commands are "
                        "read in capitals only");
    result = 1;
  }
  return EndParse(result);
}
