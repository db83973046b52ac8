#include "ruvoOpImporterAnsysInputFile.h"

#include <cstring>

namespace {
bool StartsWith(const char* line, const char* prefix)
{
  return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}
} // namespace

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
      result = ParseNodeCommand(m_NodesFile);
    } else if (StartsWith(m_Line, "NBLOCK,")) {
      result = ParseNBlock(m_NodesFile);
    } else if (StartsWith(m_Line, "MP,") || StartsWith(m_Line, "MPDATA,")) {
      result = ParseMPData();
    } else if (StartsWith(m_Line, "TYPE,")) {
      result = ParseTypeBlock();
    } else if (StartsWith(m_Line, "EN,")) {
      result = ParseElementCommands();
    } else if (StartsWith(m_Line, "MAT,")) {
      result = ParseMatCommand();
    } else if (StartsWith(m_Line, "ET,")) {
      result = ParseETCommand();
    } else if (StartsWith(m_Line, "EBLOCK,")) {
      result = ParseEBlock();
    } else if (StartsWith(m_Line, "CMBLOCK,")) {
      result = ParseCMBlock();
    }
  }
  // A file of commands in lower case gives nothing: say why.
  if (result == 0 && !GetLineRefused() && m_Elements.empty() && m_UnreadElementIds.empty()) {
    ReportFileError(905,
                    m_NodeIds.empty()
                      ? "the file holds no node or element block in capitals (N, NBLOCK, EN, "
                        "EBLOCK); commands are read in capitals only"
                      : "the file holds no element block in capitals (EN, EBLOCK); commands are "
                        "read in capitals only");
    result = 1;
  }
  return EndParse(result);
}
