/*
 * Line grammar for CDB archives: the parse opens the input, hands each line to the inherited
 * handler its prefix selects, and passes the result to EndParse. m_Line and m_LinePending are
 * shared with those handlers, which may stop at a line they do not use and leave it for this loop.
 */
#include "ruvoOpImporterAnsysCDBFile.h"

#include "ruvoScan.h"

#include <cctype>

using ruvoScan::StartsWith;

ruvoOpImporterAnsysCDBFile::ruvoOpImporterAnsysCDBFile(const char* label)
  : ruvoOpImporterAnsysCommon(label)
{
}

ruvoOpImporterAnsysCDBFile::~ruvoOpImporterAnsysCDBFile() = default;

ruvoOp* ruvoOpImporterAnsysCDBFile::Copy()
{
  return new ruvoOpImporterAnsysCDBFile(m_Label.GetCStr());
}

ruvoString ruvoOpImporterAnsysCDBFile::GetWildcard()
{
  return ruvoString("cdb files (*.cdb)|*.cdb|All Files (*.*)|*.*");
}

int ruvoOpImporterAnsysCDBFile::ParseAnsysFile(ruvoString fileName)
{
  if (BeginParse(fileName, "Please wait parsing CDBAnsys File...") != 0) {
    return 1;
  }
  int result = 0;
  m_LinePending = false;
  while (result == 0) {
    if (m_LinePending) {
      // A line a block step stopped at was read as stored.
      for (char* p = m_Line; *p; ++p) {
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
      }
      // Dropped before dispatch: a line that matches no prefix would otherwise be looked at again
      // without end.
      m_LinePending = false;
    } else if (GetLine(1) == 0) {
      break;
    }
    // The comma belongs to each prefix, so "ET,1,186" matches and "ETABLE,1" does not.
    if (StartsWith(m_Line, "NBLOCK,")) {
      result = ParseNBlock();
    } else if (StartsWith(m_Line, "EBLOCK,")) {
      result = ParseEBlock();
    } else if (StartsWith(m_Line, "CMBLOCK,")) {
      result = ParseCMBlock();
    } else if (StartsWith(m_Line, "MPDATA,")) {
      result = ParseMPData();
    } else if (StartsWith(m_Line, "ET,")) {
      result = ParseETCommand();
    }
  }
  return EndParse(result);
}
