/*
 * Turns runs of N commands into nodes cache lines, and runs of EN, EMORE, material and TYPE
 * commands into model elements. Both parse steps hand callbacks to ruvoAnsysLineWalk::Walk: the
 * first reads a line into a part without touching the parser, the second applies that record to
 * the parser, and the third reads m_Line again to word a fault or to hand the line back through
 * m_LinePending. The current type and material, the active coordinate system and the stack of open
 * loops outlive a single run, so ResetParse has to clear them between files. Commands that
 * generate nodes or elements, or give them inside a loop, are refused with an error.
 */
#include "ruvoAnsysCommandParser.h"

#include "ruvoAnsysBlockLines.h"
#include "ruvoAnsysElementTypes.h"
#include "ruvoAnsysFields.h"
#include "ruvoAnsysLineWalk.h"
#include "ruvoHugePages.h"
#include "ruvoLineBlocks.h"
#include "ruvoScan.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace ruvoAnsysFields;
using namespace ruvoAnsysBlockLines;
using ruvoAnsysElementTypes::kMaxElementNodes;
using ruvoAnsysLineWalk::Step;

ruvoAnsysCommandParser::ruvoAnsysCommandParser() = default;

ruvoAnsysCommandParser::~ruvoAnsysCommandParser() = default;

void ruvoAnsysCommandParser::ResetParse()
{
  ruvoAnsysBlockParser::ResetParse();
  // Elements given before any TYPE or material command take type 1 and material 1.
  m_CurrentType = 1;
  m_CurrentMaterial = 1;
  m_SystemLine = 0;
  m_System = SystemCommand();
  m_Loops.clear();
  m_LoopsLine = 0;
}

// m_SystemLine is also the flag for a system other than the global one: 0 while the global system
// is active, otherwise the line that changed it. ParseNodeCommand refuses nodes while it is above
// 0.
void ruvoAnsysCommandParser::SetSystem(const SystemCommand& command, int line)
{
  m_SystemLine = command.Global ? 0 : line;
  m_System = command;
}

// Applies m_Line to the same state that ParseElementCommands updates for the lines of its run; a
// line that is no system command leaves the state as it was.
void ruvoAnsysCommandParser::NoteSystemCommand()
{
  SystemCommand command;
  if (ReadSystemCommand(m_Line, command)) {
    SetSystem(command, GetLineNumber());
  }
}

// Words the refusal for one generator name. The shared text ends in "give every node ", so each
// branch has to supply the end of that sentence; a name without a branch of its own gets the
// wording for nodes made from nodes.
void ruvoAnsysCommandParser::ReportGenerator(const std::string& name)
{
  const std::string nodes = "; nodes are read only as N commands and NBLOCKs give them: give every "
                            "node ";
  std::string what;
  if (name == "EGEN") {
    what = " generates elements from elements given before it; elements are read only as EN "
           "commands and EBLOCKs give them: give every element by one of them";
  } else if (name == "NMODIF") {
    what = " moves a node given before it" + nodes + "where it is, by one of them";
  } else if (name == "FILL") {
    what = " generates nodes between two nodes given before it" + nodes + "by one of them";
  } else {
    what = " generates nodes from nodes given before it" + nodes + "by one of them";
  }
  ReportError(664, name + what);
}

// Returns 1 once the refusal is logged and 0 when m_Line holds no generator command, so the caller
// can go on with the line.
int ruvoAnsysCommandParser::RefuseGeneratorCommand()
{
  std::string name;
  if (!ReadGeneratorCommand(m_Line, name)) {
    return 0;
  }
  ReportGenerator(name);
  return 1;
}

// Applies the loop commands in [first, last) to m_Loops in order and stops at the first one that
// gives something while a loop is open. The result points into the caller's range, and the
// commands after it are not applied, so the loop it stands in is still m_Loops.back() for
// ReportInLoop. Null means that the whole range was followed.
const LoopCommand* ruvoAnsysCommandParser::FollowLoops(const LoopCommand* first,
                                                       const LoopCommand* last,
                                                       int line)
{
  for (const LoopCommand* c = first; c != last; ++c) {
    const LoopCommand& command = *c;
    switch (command.Step) {
      case LoopStep::Open:
        m_Loops.emplace_back(line, command.Name);
        break;
      case LoopStep::Close:
        // A close without an open loop is ignored; pop_back on an empty vector would be undefined.
        if (!m_Loops.empty()) {
          m_Loops.pop_back();
        }
        break;
      case LoopStep::Gives:
        if (!m_Loops.empty()) {
          return &command;
        }
        break;
    }
  }
  return nullptr;
}

// Needs at least one open loop, since it names the innermost one and its line from m_Loops.back().
void ruvoAnsysCommandParser::ReportInLoop(const std::string& what)
{
  ReportError(666,
              what + " inside the " + m_Loops.back().second + " loop of line " +
                std::to_string(m_Loops.back().first) +
                "; commands are read once, as they stand: give every node and element without "
                "a loop");
}

namespace {
// What a command of ReadLoopCommands gives, for a message: "node 3 is
// given".
std::string LoopGives(const LoopCommand& command)
{
  if (command.Name == "N" || command.Name == "EN") {
    // For "N,3,0,0" the rest is ",3,0,0", the text up to the next comma is "3", and the result is
    // "node 3 is given". Without a comma or a valid positive number the wording falls back to "an
    // N command is given".
    std::string_view rest = std::string_view(command.Text).substr(command.Name.size());
    rest = ruvoScan::TrimBlanks(rest);
    int id = 0;
    if (!rest.empty() && rest[0] == ',') {
      rest.remove_prefix(1);
      const std::string_view number = ruvoScan::TrimBlanks(rest.substr(0, rest.find(',')));
      if (ReadIntText(number, IntRange::Positive, id) == IntText::Valid) {
        return (command.Name == "N" ? "node " : "element ") + std::to_string(id) + " is given";
      }
    }
    return "an " + command.Name + " command is given";
  }
  if (command.Name == "EMORE") {
    return "an EMORE line is given";
  }
  if (command.Name == "NBLOCK" || command.Name == "EBLOCK") {
    return "an " + command.Name + " is given";
  }
  return command.Name + " is given";
}
} // namespace

int ruvoAnsysCommandParser::RefuseCommandInLoop()
{
  std::vector<LoopCommand> commands;
  ReadLoopCommands(m_Line, commands);
  // Remembers that the loop commands of this line are already in m_Loops, so that
  // ParseElementCommands does not apply them a second time when its run starts on the same line.
  m_LoopsLine = GetLineNumber();
  const LoopCommand* inside =
    FollowLoops(commands.data(), commands.data() + commands.size(), m_LoopsLine);
  if (inside == nullptr) {
    return 0;
  }
  ReportInLoop(LoopGives(*inside));
  return 1;
}

// Formatting happens in the first callback, which works on its part alone; the check of the
// coordinate system and the write to the cache need the parser and wait for the second.
int ruvoAnsysCommandParser::ParseNodeCommand()
{
  // The node commands of a block: what each holds, and the cache lines of
  // its nodes (the text of line k ends at TextEnd of record k).
  struct NodeRecord
  {
    NodeCommand What;
    int Id;
    // With node texts of 40 and 42 bytes the records end at 40 and 82, so the second text is bytes
    // 40 to 82. A line without a node repeats the end before it and has an empty text.
    std::size_t TextEnd;
  };
  struct NodePart
  {
    std::vector<NodeRecord> Records;
    std::string Text;
    // Working space for ReadNodeCommand; the records keep no views into it, so Clear can leave it
    // alone.
    std::vector<std::string_view> Fields;
    void Clear()
    {
      Records.clear();
      Text.clear();
    }
  };
  std::vector<ruvoAnsysLineWalk::Block<NodePart>> blocks;
  return ruvoAnsysLineWalk::Walk(
    *this,
    blocks,
    ruvoLineBlocks::GetBlockSize(),
    true,
    [](std::string_view line, bool, NodePart& part) {
      NodeRecord r{ NodeCommand::Other, 0, 0 };
      double xyz[3];
      r.What = ReadNodeCommand(line.data(), part.Fields, r.Id, xyz);
      if (r.What == NodeCommand::Node) {
        char text[128];
        part.Text.append(text, FormatNode(text, sizeof(text), r.Id, xyz));
      }
      r.TextEnd = part.Text.size();
      // Every line gets a record, whether it holds a node or not, because the second callback
      // finds its record by the index of the line.
      part.Records.push_back(r);
      return r.What == NodeCommand::Node || r.What == NodeCommand::Nothing;
    },
    [&](const NodePart& part, std::size_t i, int line) {
      const NodeRecord& r = part.Records[i];
      switch (r.What) {
        case NodeCommand::Node: {
          // The node itself is well formed, but its coordinates are not global, so the line goes
          // to the third callback, which reports it.
          if (m_SystemLine > 0) {
            return Step::Read;
          }
          const std::size_t from = i > 0 ? part.Records[i - 1].TextEnd : 0;
          WriteNodeText(r.Id, line, part.Text.data() + from, r.TextEnd - from);
          return Step::Take;
        }
        case NodeCommand::Nothing:
          return Step::Take;
        case NodeCommand::Other:
          return Step::Stop;
        // Bad numbers and coordinates: the record does not hold the wrong field, so the line has
        // to be read again to quote it.
        default:
          return Step::Read;
      }
    },
    [&](const NodePart&, std::size_t) {
      // The line read again from the reader's line, with the field a
      // fault names.
      std::vector<std::string_view> fields;
      int id = 0;
      double xyz[3];
      std::string text;
      // Passing `text` as well makes this read return the field that the messages below quote.
      switch (ReadNodeCommand(m_Line, fields, id, xyz, &text)) {
        case NodeCommand::BadNumber:
          ReportError(648, RangeMessage("node number", text, IntRange::Positive));
          return 1;
        case NodeCommand::BadCoordinate:
          ReportError(655, "malformed coordinate \"" + text + "\" of node " + std::to_string(id));
          return 1;
        case NodeCommand::Other:
          // A line the reader delivered (one a block could not take whole)
          // that is no node command: the grammar examines it.
          m_LinePending = true;
          return 0;
        case NodeCommand::Node:
          if (m_SystemLine > 0) {
            const std::string system = m_System.System.empty()
                                         ? "a coordinate system of its own"
                                         : "coordinate system " + m_System.System;
            ReportError(662,
                        "node " + std::to_string(id) + " is given while " + system +
                          " is active (" + m_System.Name +
                          (m_System.System.empty() ? "" : "," + m_System.System) + " at line " +
                          std::to_string(m_SystemLine) +
                          "); node commands are read in the global Cartesian system only: give "
                          "the nodes in it, after CSYS,0");
            return 1;
          }
          return 0;
        default:
          return 0;
      }
    },
    [] { return false; },
    [] { return 0; });
}

// An element cannot be added when its EN line is read, because EMORE lines may still extend it. It
// stays in the locals below, across blocks, until the next EN line, a line that stops the run or
// the end of the walk adds it.
int ruvoAnsysCommandParser::ParseElementCommands()
{
  // The command lines of a block and their node numbers (those of line k
  // from First[k]).
  struct CommandPart
  {
    std::vector<CommandLine> Records;
    std::vector<int> Nodes;
    std::vector<std::size_t> First;
    std::vector<std::string_view> Fields;
    // The lines that change the active coordinate system, by record.
    std::vector<std::pair<std::size_t, SystemCommand>> Systems;
    // The commands a loop changes (ReadLoopCommands) of the lines that
    // hold any, by record; each line's from Loops[LoopFirst[k]].
    std::vector<std::size_t> LoopRecords;
    // Runs parallel to LoopRecords. A line's commands end where the next entry starts, or at the
    // end of Loops for the last entry.
    std::vector<std::size_t> LoopFirst;
    std::vector<LoopCommand> Loops;
    void Clear()
    {
      Records.clear();
      Nodes.clear();
      First.clear();
      Systems.clear();
      LoopRecords.clear();
      LoopFirst.clear();
      Loops.clear();
    }
  };
  std::vector<ruvoAnsysLineWalk::Block<CommandPart>> blocks;
  // The element read last, which "EMORE," lines may continue, with the
  // attributes of its "EN," line.
  bool open = false;
  int id = 0;
  int nodes[kMaxElementNodes];
  int count = 0;
  int elementLine = 0;
  int elementType = 0;
  int elementMaterial = 0;
  // The lines of the element's "EMORE," lines; a fault is reported at the
  // element's first line once one does not follow the line before it.
  uint32_t lineBreaks = 0;
  int lastLine = 0;
  bool apart = false;
  // What the line that settles the run gives inside a loop, if it does.
  std::string inLoop;
  // Clearing `open` means an element is added once, however often this is called; with no element
  // open it does nothing.
  auto close = [&] {
    if (open) {
      m_Model.AddElement(id, elementType, elementMaterial, nodes, count, elementLine, lineBreaks);
      open = false;
    }
  };
  return ruvoAnsysLineWalk::Walk(
    *this,
    blocks,
    ruvoLineBlocks::GetBlockSize(),
    true,
    [](std::string_view line, bool, CommandPart& part) {
      // Taken before ReadCommandLine appends to Nodes, so it is the index of this line's first
      // node number.
      part.First.push_back(part.Nodes.size());
      part.Records.emplace_back();
      ReadCommandLine(line, part.Fields, part.Records.back(), part.Nodes);
      const CommandKind what = part.Records.back().What;
      // Element lines are left out because the second callback checks them against m_Loops
      // directly, and a line that stops the run is left for the grammar to examine.
      if (what != CommandKind::Element && what != CommandKind::More && what != CommandKind::Stop) {
        SystemCommand system;
        if (ReadSystemCommand(line, system)) {
          part.Systems.emplace_back(part.Records.size() - 1, system);
        }
        const std::size_t first = part.Loops.size();
        ReadLoopCommands(line, part.Loops);
        if (part.Loops.size() > first) {
          part.LoopRecords.push_back(part.Records.size() - 1);
          part.LoopFirst.push_back(first);
        }
      }
      return what != CommandKind::Stop;
    },
    [&](const CommandPart& part, std::size_t i, int line) {
      const CommandLine& c = part.Records[i];
      const int* v = part.Nodes.data() + part.First[i];
      if (c.What == CommandKind::Stop) {
        close();
        return Step::Stop;
      }
      // Loops in file order; the run's first line the grammar has followed.
      const auto loops = std::lower_bound(part.LoopRecords.begin(), part.LoopRecords.end(), i);
      // Following the line again would push its loop twice, and the single close later in the file
      // would leave one open, so that elements after the loop would be refused.
      if (loops != part.LoopRecords.end() && *loops == i && line != m_LoopsLine) {
        const std::size_t k = static_cast<std::size_t>(loops - part.LoopRecords.begin());
        const LoopCommand* from = part.Loops.data() + part.LoopFirst[k];
        const LoopCommand* to = k + 1 < part.LoopFirst.size()
                                  ? part.Loops.data() + part.LoopFirst[k + 1]
                                  : part.Loops.data() + part.Loops.size();
        const LoopCommand* inside = FollowLoops(from, to, line);
        if (inside != nullptr) {
          inLoop = LoopGives(*inside);
          return Step::Read;
        }
      }
      if ((c.What == CommandKind::Element || c.What == CommandKind::More) && !m_Loops.empty()) {
        // A marker, not a message: the third callback builds the wording once it has read the
        // element number again. It cannot be mistaken for a text of LoopGives, since those end in
        // "is given".
        inLoop = "element";
        return Step::Read;
      }
      // Tested after the loops, so a faulty element line inside a loop is reported for the loop.
      if (c.Fault != CommandFault::None) {
        return Step::Read;
      }
      const auto system = std::lower_bound(
        part.Systems.begin(), part.Systems.end(), i, [](const auto& s, std::size_t record) {
          return s.first < record;
        });
      if (system != part.Systems.end() && system->first == i) {
        SetSystem(system->second, line);
      }
      switch (c.What) {
        case CommandKind::Element:
          close();
          if (m_Model.Elements.empty()) {
            // Room for what the rest of the file may hold (EN lines are
            // rarely shorter than 16 bytes); memory is only touched as it
            // is used.
            const std::size_t room = static_cast<std::size_t>(
              std::max<int64_t>(0, GetFileSize() - GetBytesConsumed()) / 16);
            // With 16,000 bytes left this reserves 1,000 elements and 8,000 node numbers. The max
            // above keeps a negative difference from turning into a huge unsigned size.
            m_Model.Elements.reserve(room);
            m_Model.ElementNodes.reserve(room * 8);
            ruvoAdviseHugePages(m_Model.Elements.data(),
                                m_Model.Elements.capacity() *
                                  sizeof(ruvoAnsysModel::ElementRecord));
            ruvoAdviseHugePages(m_Model.ElementNodes.data(),
                                m_Model.ElementNodes.capacity() * sizeof(int));
          }
          open = true;
          id = c.A;
          count = c.Count;
          std::copy(v, v + c.Count, nodes);
          elementLine = line;
          // Fixed here, so a material or TYPE command between the EN line and its EMORE lines
          // applies only to later elements.
          elementType = m_CurrentType;
          elementMaterial = m_CurrentMaterial;
          lineBreaks = 0;
          lastLine = line;
          apart = false;
          break;
        case CommandKind::More:
          // Tested before the copy below, which would otherwise write past the end of `nodes`.
          if (!open || count + c.Fields > kMaxElementNodes) {
            return Step::Read;
          }
          apart = apart || line != lastLine + 1;
          lastLine = line;
          // Bit k is set when a continuation line starts at node k. An EN line of 8 nodes followed
          // by EMORE lines of 8 and 4 sets bits 8 and 16, giving 256 + 65536 = 65792. An EMORE
          // line without fields sets no bit, and once the lines are apart the mask stays 0.
          lineBreaks = apart ? 0u : c.Fields > 0 ? lineBreaks | 1u << count : lineBreaks;
          std::copy(v, v + c.Fields, nodes + count);
          count += c.Fields;
          break;
        case CommandKind::Material:
          // A negative number leaves the current material unchanged; TYPE below treats its two
          // numbers the same way, each on its own.
          if (c.A >= 0) {
            m_CurrentMaterial = c.A;
          }
          break;
        case CommandKind::Type:
          if (c.A >= 0) {
            m_CurrentType = c.A;
          }
          if (c.B >= 0) {
            m_CurrentMaterial = c.B;
          }
          break;
        case CommandKind::Other:
        case CommandKind::Stop:
          break;
      }
      return Step::Take;
    },
    [&](const CommandPart&, std::size_t) {
      // The line read again from the reader's line, with the field a
      // fault names.
      CommandLine c;
      std::vector<std::string_view> fields;
      std::vector<int> read;
      std::string text;
      ReadCommandLine(m_Line, fields, c, read, &text);
      // An EMORE line carries no element number, so the message takes that of the element being
      // continued.
      const std::string element =
        "element " + std::to_string(c.What == CommandKind::More ? id : c.A);
      if (inLoop == "element") {
        // After these two faults c.A is no usable element number, so the message speaks of an EN
        // command instead.
        const bool numbered =
          c.Fault != CommandFault::ElementNumber && c.Fault != CommandFault::MalformedElement;
        if (c.What == CommandKind::More) {
          ReportInLoop(open ? "nodes of " + element + " are given" : "an EMORE line is given");
        } else {
          ReportInLoop(numbered ? element + " is given" : "an EN command is given");
        }
        return 1;
      }
      if (!inLoop.empty()) {
        ReportInLoop(inLoop);
        return 1;
      }
      if (c.What == CommandKind::More) {
        if (!open) {
          ReportError(733,
                      "EMORE line without an element: no EN line comes before it among the "
                      "element commands");
          return 1;
        }
        // A fault of the element's "EMORE," line: the first of its nodes
        // past the 20th or that is wrong.
        if (kMaxElementNodes - count < c.Fields && kMaxElementNodes - count <= c.FirstBad) {
          // With 16 nodes held, 4 places are left. An EMORE line of 6 fields with FirstBad 4 or
          // more is reported here; with FirstBad 2 the wrong field comes before the overflow, and
          // the switch below reports that instead.
          ReportError(737, element + " has more than 20 nodes");
          return 1;
        }
      } else {
        // The element before this line is complete, so it enters the model before the line is
        // reported or handed on.
        close();
      }
      switch (c.Fault) {
        case CommandFault::None:
          // A line the reader delivered (one a block could not take whole)
          // that another command reads.
          m_LinePending = c.What == CommandKind::Stop;
          return 0;
        case CommandFault::ElementNumber:
          ReportError(708, RangeMessage("element number", text, IntRange::Positive));
          break;
        case CommandFault::MalformedElement:
          ReportError(710, "malformed EN command");
          break;
        case CommandFault::TooManyNodes:
          ReportError(716, element + " lists more than 8 nodes on its EN line");
          break;
        case CommandFault::NodeRange:
          ReportError(718, RangeMessage("node number", text, IntRange::Signed) + " of " + element);
          break;
        case CommandFault::NodeNotANumber:
          ReportError(720, "malformed node number \"" + text + "\" of " + element);
          break;
        case CommandFault::MaterialNumber:
          ReportError(668, RangeMessage("material number", text, IntRange::NonNegative));
          break;
        case CommandFault::TypeNumber:
        case CommandFault::TypeMaterialNumber:
          ReportError(
            688,
            RangeMessage(c.Fault == CommandFault::TypeNumber ? "type number" : "material number",
                         text,
                         IntRange::NonNegative));
          break;
        case CommandFault::MalformedType:
          ReportError(690, "malformed TYPE command");
          break;
        case CommandFault::Generator:
          // For this fault `text` holds the command's name, which gives the same message as
          // RefuseGeneratorCommand.
          ReportGenerator(text);
          break;
      }
      return 1;
    },
    [] { return false; },
    [&] {
      // No further line comes to add the element still open, so without this the last one would be
      // missing from the model.
      close();
      return 0;
    });
}
