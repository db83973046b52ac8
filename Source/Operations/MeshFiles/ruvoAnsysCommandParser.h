#ifndef ruvoAnsysCommandParser_h
#define ruvoAnsysCommandParser_h

#include "ruvoAnsysBlockLines.h"
#include "ruvoAnsysBlockParser.h"

#include <string>
#include <utility>
#include <vector>

// The commands of Ansys input files on top of the blocks: node commands
// ("N, number, x, y, z") and runs of element commands ("EN," with its
// "EMORE," continuations, and the "TYPE,", "MAT,", "REAL,", "ESYS,",
// "SECNUM," and empty lines between them). A node command given while a
// coordinate system other than the global Cartesian one is active is
// refused, naming the line that made it active. Each step starts on the line the
// grammar found and reads on, in blocks on the worker threads
// (ruvoAnsysLineWalk), up to the first line that another command reads.
class ruvoAnsysCommandParser : public ruvoAnsysBlockParser
{
public:
  ruvoAnsysCommandParser();
  ~ruvoAnsysCommandParser();

protected:
  void ResetParse();

  // "N, number, x, y, z", and the node commands after it.
  int ParseNodeCommand();
  // Element commands from the current line ("EN,", "EMORE,", "TYPE," or
  // "MAT,") on: an element takes the type and material of its "EN," line,
  // and the "EMORE," lines after it up to the next "EN," line add to its
  // nodes (attribute and other lines between them change nothing). An
  // "EMORE," line without an element before it in the run is refused. 0, or
  // 1 after a fault (logged).
  int ParseElementCommands();

  // Notes a command of the current line that changes the active
  // coordinate system (ruvoAnsysBlockLines::ReadSystemCommand).
  void NoteSystemCommand();
  // Refuses the current line when it holds a command that generates or
  // moves nodes or elements (ruvoAnsysBlockLines::ReadGeneratorCommand),
  // naming it: 1 then (logged), else 0.
  int RefuseGeneratorCommand();
  // Follows the loops the current line opens and closes; refuses it when it
  // gives nodes or elements inside a loop (its commands are read once, not
  // as the loop repeats them), naming the loop's line: 1 then (logged),
  // else 0. A loop never closed runs to the end of the file.
  int RefuseCommandInLoop();

  // Current element attributes ("TYPE", "MAT").
  int m_CurrentType = 1;
  int m_CurrentMaterial = 1;

private:
  // Node commands are read in the global Cartesian system only: when
  // another is active, the line that made it so (0: none) and its command.
  void SetSystem(const ruvoAnsysBlockLines::SystemCommand& command, int line);
  // Logs the refusal of the command `name` of ReadGeneratorCommand.
  void ReportGenerator(const std::string& name);
  int m_SystemLine = 0;
  ruvoAnsysBlockLines::SystemCommand m_System;

  // Follows the commands [first, last) of line `line` in order; the first
  // that gives nodes or elements inside a loop, or null.
  const ruvoAnsysBlockLines::LoopCommand* FollowLoops(const ruvoAnsysBlockLines::LoopCommand* first,
                                                      const ruvoAnsysBlockLines::LoopCommand* last,
                                                      int line);
  // Logs the refusal of `what` ("node 3 is given") inside the innermost
  // open loop.
  void ReportInLoop(const std::string& what);
  // The loops open, innermost last: their line and name; and the line the
  // grammar followed last.
  std::vector<std::pair<int, std::string>> m_Loops;
  int m_LoopsLine = 0;
};

#endif
