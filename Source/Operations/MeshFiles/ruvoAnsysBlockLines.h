#ifndef ruvoAnsysBlockLines_h
#define ruvoAnsysBlockLines_h

#include "ruvoAnsysElementTypes.h"
#include "ruvoAnsysFields.h"

#include <string>
#include <string_view>
#include <vector>

// How the data lines of the Ansys blocks and commands read: one function
// per kind of line, which tells what the line holds or what is wrong with
// it. The block steps (ruvoAnsysBlockParser, ruvoAnsysCommandParser) run
// them on the worker threads over the lines of a block, and on the line
// reader's line for a line that a block cannot take whole (cut or holding a
// NUL); what a line means in its block (the count, the element it
// continues) is settled by the step in file order. None of them logs.
namespace ruvoAnsysBlockLines {

// What a line of an NBLOCK holds.
enum class NodeLine
{
  Node,
  // The "N,R5" or "-1" line that closes the block.
  End,
  // A line cut to fit the line field.
  TooLong,
  // Fewer than two numbers: the end of a block without counts.
  Short,
  Malformed,
  // The node number is not a positive int.
  Range,
  // A line in the columns of the block's format with a field that does not
  // read there: in free format it would take one field for another.
  Columns
};

// Reads a line of an NBLOCK by the block's format (empty: free format);
// `truncated`: the line was cut; `counted`: the header gave the number of
// nodes. A line whose fields do not all read by the format's columns is
// read in free format (as lines in other widths than their format line, or
// in free format among lines in columns, are written), but only when that
// agrees with its node number and coordinates wherever these fill their
// columns whole and read there. Node: `id` and `xyz` are set; Range:
// `number` is the node number read; Columns: `badField`, when given, is the
// index of the first field that does not read by the columns.
NodeLine ReadNBlockLine(const char* line,
                        bool truncated,
                        const std::vector<ruvoAnsysFields::Field>& format,
                        bool counted,
                        int& id,
                        double xyz[3],
                        double& number,
                        int* badField = nullptr);

// What a line of a solid EBLOCK holds as the first line of an element.
enum class ElementHead
{
  Element,
  // "-1" closing a block without counts.
  Close,
  // A line of fewer than two numbers ending a block without counts (the
  // grammar examines it again).
  End,
  // A line of fewer than two numbers in a counted block (Garbage: it holds
  // something other than numbers).
  Short,
  // Cut, fewer than eleven numbers or anything but numbers.
  Malformed,
  BadId,
  BadMaterial,
  BadType,
  BadNodeCount,
  // Fewer nodes than its node count on the line.
  FewNodes,
  // A node number that is not an int (Bad).
  BadNode,
  // A line in the columns of the block's format with a field that does not
  // read there: in free format it would take one field for another.
  Columns
};

// The first line of an element: material, type, ..., node count, ...,
// element number, nodes 1 to 8 (the first NodeCount of them are set). Bad:
// the number a fault names.
struct ElementStart
{
  ElementHead What = ElementHead::Malformed;
  bool Garbage = false;
  int Id = 0;
  int Type = 0;
  int Material = 0;
  int NodeCount = 0;
  int Nodes[8];
  double Bad = 0.0;
};

// The second line of an element: nodes 9 to 20. Count: the numbers read
// (at most 12); FirstBad: the first of them that is no int (Count when
// none; the nodes before it are set), Bad its value; Garbage: the line
// holds something other than numbers; Columns: as ElementHead::Columns.
struct ElementMore
{
  int Count = 0;
  int FirstBad = 0;
  bool Garbage = false;
  bool Columns = false;
  double Bad = 0.0;
  int Nodes[12];
};

// Reads a line of a solid EBLOCK both ways: as the first line of an element
// and as the second line of one (the block step knows which it is). The
// line is read by the block's format (empty: free format) as ReadFields
// reads 19 fields, but in free format only when that agrees with every
// field that reads by the columns where it ends in its last column, as a
// field beside it does (ruvoAnsysFields::ColumnCheck::Aligned): else the
// line is refused in either role (Columns), and `badField`, when given, is
// the index of the first field that does not read by the columns.
// `truncated`: the line was cut; `counted`: the header gave the number of
// elements. Returns the numbers read.
int ReadEBlockLine(const char* line,
                   bool truncated,
                   const std::vector<ruvoAnsysFields::Field>& format,
                   bool counted,
                   ElementStart& start,
                   ElementMore& more,
                   int* badField = nullptr);

// What an "N, number, x, y, z" command holds.
enum class NodeCommand
{
  Node,
  // No node number ("N,R5.3,LOC,-1," closing a node block, a parameter):
  // nothing is added.
  Nothing,
  // A line that is no "N," command.
  Other,
  // A node number out of range.
  BadNumber,
  // A coordinate that is no number.
  BadCoordinate
};

// Reads a node command into `id` and `xyz` (missing coordinates are 0);
// `fields` is room for its fields; `text`, when given, receives the field a
// fault names.
NodeCommand ReadNodeCommand(const char* line,
                            std::vector<std::string_view>& fields,
                            int& id,
                            double xyz[3],
                            std::string* text = nullptr);

// A command that changes the active coordinate system: "CSYS, n" (system
// n; 0 when left out), or "LOCAL,", "CS,", "CLOCAL,", "CSKP," and
// "CSWPLA,", which make the system they define (their first field) active.
// Read in any letter case, after blanks and among the commands of a line
// joined by "$" (the last of them counts), as the solver takes them: node
// commands after one that is missed would be placed wrong.
struct SystemCommand
{
  // The system made active is the global Cartesian one (0).
  bool Global = true;
  // The command's name in capitals and its system as written (empty when
  // not given).
  std::string Name;
  std::string System;
};

// Whether `line` (its line end, if any, is left out) holds a command that
// changes the active coordinate system; `command` is the last such one.
bool ReadSystemCommand(std::string_view line, SystemCommand& command);

// Whether `line` holds, as ReadSystemCommand finds its commands, one that
// generates or moves nodes or elements from those given before it, which is
// not read: "NGEN,", "FILL,", "NMODIF," or "EGEN,". `name`: the first such
// command's name in capitals.
bool ReadGeneratorCommand(std::string_view line, std::string& name);

// The commands of a line that a loop changes: "*DO," and "*DOWHILE,"
// open a loop, "*ENDDO" closes the one opened last; "N,", "EN,", "EMORE,",
// "NBLOCK,", "EBLOCK," and those of ReadGeneratorCommand give nodes or
// elements, which a loop would repeat.
enum class LoopStep
{
  Open,
  Close,
  Gives
};
struct LoopCommand
{
  LoopStep Step = LoopStep::Gives;
  // The name in capitals, and the command from its name on.
  std::string Name;
  std::string Text;
};

// Appends the commands of `line` that a loop changes, found as
// ReadSystemCommand finds its commands, in order.
void ReadLoopCommands(std::string_view line, std::vector<LoopCommand>& commands);

// The kinds of lines of a run of element commands.
enum class CommandKind
{
  // "EN, number, nodes": an element (A its number).
  Element,
  // "EMORE, nodes": more nodes of the element before it.
  More,
  // "MAT, m" (A: m; -1 when m is no number).
  Material,
  // "TYPE, t $ MAT, m $ REAL, r" (A: t, B: m; -1 where not given).
  Type,
  // A line that ends the element before it and changes nothing else
  // ("ESYS,", "REAL,", "SECNUM,", an empty line, any line the grammar
  // passes over).
  Other,
  // A command of the input file grammar that ends the run ("N,", "NBLOCK,",
  // "MP,", "ET,", "EBLOCK,", ...).
  Stop
};

// What is wrong with a command line; the field it names is the text of
// ReadCommandLine.
enum class CommandFault
{
  None,
  // "EN,": its element number is out of range, or missing.
  ElementNumber,
  MalformedElement,
  // "EN,": more than 8 nodes.
  TooManyNodes,
  // "EN," or "EMORE,": a node number out of range, or no number.
  NodeRange,
  NodeNotANumber,
  // "MAT,": a material number out of range.
  MaterialNumber,
  // "TYPE,": its TYPE or MAT command gives a number out of range; or the
  // TYPE command gives none.
  TypeNumber,
  TypeMaterialNumber,
  MalformedType,
  // A line that is no "EN," or "EMORE," line holds a command of
  // ReadGeneratorCommand (its name is the text).
  Generator
};

// A command line. Nodes: Count node numbers (for "EMORE," the numbers
// before its first fault, at most kMaxElementNodes); Fields: the node
// fields of the line that are not empty, FirstBad the first of them that is
// wrong (Fields when none).
struct CommandLine
{
  CommandKind What = CommandKind::Other;
  CommandFault Fault = CommandFault::None;
  int A = -1;
  int B = -1;
  int Count = 0;
  int Fields = 0;
  int FirstBad = 0;
};

// Reads a line of a run of element commands (with its line end,
// NUL-terminated); its node numbers are appended to `nodes`. `fields` is
// room for the fields of the line; `text`, when given, receives the field a
// fault names.
void ReadCommandLine(std::string_view line,
                     std::vector<std::string_view>& fields,
                     CommandLine& command,
                     std::vector<int>& nodes,
                     std::string* text = nullptr);

} // namespace ruvoAnsysBlockLines

#endif
