#ifndef ruvoAnsysBlockParser_h
#define ruvoAnsysBlockParser_h

#include "ruvoAnsysModel.h"
#include "ruvoString.h"
#include "ruvoTextFileReaderHelper.h"

#include <cstdio>
#include <string>
#include <vector>

class ruvoObserver;

// The blocks of the Ansys mesh files, over the line reader it is: the node
// block (NBLOCK), the element block (EBLOCK), the element components
// (CMBLOCK), the material property lines (MPDATA, MP) and the element type
// commands (ET). Each step starts on the line holding its keyword, reads
// its own lines and leaves in m_Line the last line it read; where that line
// does not belong to the block, m_LinePending tells the grammar to examine
// it again. Nodes go to the nodes cache file as they are read; everything
// else to the model. The data lines of NBLOCK and EBLOCK are read in blocks
// on the worker threads (ruvoAnsysLineWalk); a fault is reported at its
// line, naming the file, and only the first fault in the file is reported.
class ruvoAnsysBlockParser : public ruvoTextFileReaderHelper
{
public:
  ruvoAnsysBlockParser();
  ~ruvoAnsysBlockParser();

  // What the last parse held.
  const ruvoAnsysModel& GetModel() const { return m_Model; }

  ruvoAnsysBlockParser(const ruvoAnsysBlockParser&) = delete;
  ruvoAnsysBlockParser& operator=(const ruvoAnsysBlockParser&) = delete;

protected:
  // Clears the model and the state of an earlier parse.
  void ResetParse();
  // Opens `fileName` (progress labelled `label`, console progress in
  // `textMode`, events to `listener`) and the nodes cache `nodesCacheName`;
  // 1 on failure (logged), with everything closed again.
  int BeginParse(const ruvoString& fileName,
                 const char* label,
                 bool textMode,
                 ruvoObserver* listener,
                 const std::string& nodesCacheName);
  // Closes the nodes cache and the reader; passes `result` on, or 1 when
  // something failed. On success the materials without property lines are
  // added to the model.
  int EndParse(int result);

  // Block steps: 0 success, 1 malformed data (logged with file and line).
  int ParseNBlock();
  int ParseEBlock();
  int ParseCMBlock();
  int ParseMPData();
  // "ET, type, name" remembers the Ansys name of a type number. 0, or 1
  // when the type is a number that is no type number (logged).
  int ParseETCommand();

  // The count (field 5, -1 when absent) of an NBLOCK or EBLOCK header
  // `header` of `item`s; 0, or 1 when it is malformed or negative (logged
  // with source line `sourceLine` or `sourceLine` + 4).
  int ParseBlockCount(const std::vector<std::string>& header,
                      const char* block,
                      const char* item,
                      int sourceLine,
                      int& count);
  // Logs the end of the file inside the block opened on `headerLine` that
  // announced `count` `items` (-1: no count) after `read` of them.
  void ReportBlockEnd(const char* block,
                      const char* items,
                      int sourceLine,
                      int headerLine,
                      int count,
                      int read);
  // Room for the elements of an EBLOCK of `count` elements (-1: not
  // counted), the first with `nodeCount` nodes.
  void ReserveEBlock(int count, int nodeCount);

  // One line of the nodes cache, for node `id` at `xyz`, into `line` of
  // `size` bytes (128 are enough); its length.
  static std::size_t FormatNode(char* line, std::size_t size, int id, const double xyz[3]);
  // Writes node `id` of line `line`, formatted by FormatNode as `text`, to
  // the nodes cache (through a buffer that EndParse empties).
  void WriteNodeText(int id, int line, const char* text, std::size_t size);
  // The record of material `id`, made when missing.
  ruvoAnsysModel::MaterialRecord& GetMaterial(int id);

  // Logs an error naming the file and the current line, or `line` (nothing
  // after a line the reader refused: what that cuts short is no fault of
  // its own).
  void ReportError(int sourceLine, const std::string& message, int line = 0);
  // Logs an error or a warning naming the file.
  void ReportFileError(int sourceLine, const std::string& message);
  void ReportWarning(int sourceLine, const std::string& message);

  // The file parsed, as messages name it.
  std::string m_FileName;
  ruvoAnsysModel m_Model;
  std::string m_NodesCacheName;
  FILE* m_NodesFile = nullptr;
  int m_LastMaterialId = -1;
  // Set by a block step that read a line not belonging to it: the grammar
  // examines m_Line again instead of reading the next line.
  bool m_LinePending = false;
  // Set when the file to parse could not be opened.
  bool m_FileNotOpened = false;

private:
  // Node lines not yet written to the nodes cache.
  std::string m_NodeText;
};

#endif
