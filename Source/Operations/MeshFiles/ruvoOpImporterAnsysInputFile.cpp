/*
 * Line grammar for APDL input files, with commands matched in the letter case of the file. Each
 * line passes the checks that can refuse it, then goes to the inherited handler its prefix
 * selects; a handler may leave its stopping line in m_Line with m_LinePending set. After the loop,
 * a parse that met no element becomes an error that explains the likely cause.
 */
#include "ruvoOpImporterAnsysInputFile.h"

#include "ruvoScan.h"

#include <string>
#include <string_view>

using ruvoScan::StartsWith;

namespace {
// A line starting with *NODE, *ELEMENT or *HEADING (any letter case) and
// a comma or the line's end: a keyword of Abaqus input.
bool IsAbaqusKeyword(const char* line)
{
  for (const std::string_view keyword : { "*NODE", "*ELEMENT", "*HEADING" }) {
    if (ruvoScan::StartsWithNoCase(line, keyword)) {
      const char next = line[keyword.size()];
      // The keyword must end here: "*NODE,NSET=A" and "*NODE" alone count, "*NODES" does not.
      // After a full match this index is at worst the terminating null.
      if (next == ',' || next == '\n' || next == '\r' || next == '\0' || next == ' ') {
        return true;
      }
    }
  }
  return false;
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
    // EndParse is not called here, as a failed BeginParse has already closed everything.
    return 1;
  }
  int result = 0;
  m_LinePending = false;
  // Whether a line starts with a keyword of Abaqus input.
  bool abaqusKeyword = false;
  while (result == 0) {
    if (m_LinePending) {
      m_LinePending = false;
    } else if (GetLine(0) == 0) {
      break;
    }
    // One hit is enough, so later lines skip the test; the flag only lengthens the message after
    // the loop.
    if (m_Line[0] == '*' && !abaqusKeyword) {
      abaqusKeyword = IsAbaqusKeyword(m_Line);
    }
    NoteSystemCommand();
    // Both checks come before dispatch, so a refused command ends the parse before any handler
    // reads it.
    if (RefuseCommandInLoop() != 0 || RefuseGeneratorCommand() != 0) {
      result = 1;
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
               StartsWith(m_Line, "MAT,") || StartsWith(m_Line, "EMORE,")) {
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
    // Elements that were met but not read keep the parse out of this branch. A file holding only
    // "n,1,0,0,0" has no nodes either and gets the first text; one holding only "N,1,0,0,0" gets
    // the second.
    std::string text = m_Model.NodeIds.empty()
                         ? "the file holds no node or element block in capitals (N, NBLOCK, EN, "
                           "EBLOCK); commands are read in capitals only"
                         : "the file holds no element block in capitals (EN, EBLOCK); commands are "
                           "read in capitals only";
    if (abaqusKeyword) {
      text += ". It looks like Abaqus input (*NODE, *ELEMENT or *HEADING lines): the first word "
              "of the command line chooses the reader of an .inp file; give ABAQUS to read it "
              "as Abaqus input";
    }
    ReportFileError(905, text);
    result = 1;
  }
  return EndParse(result);
}
