#include "ruvoAnsysBlockLines.h"

#include "ruvoScan.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>

using namespace ruvoAnsysFields;

namespace ruvoAnsysBlockLines {

namespace {
// The usual "EN," command: element number and up to eight node numbers,
// each of one to nine digits without a sign, blanks (' ', '\t') around
// them, empty node fields allowed. Fills `id` and `nodes` and returns the
// node count, or -1 for any other form. It only spares the general path,
// which reads the same numbers from the lines taken here (with ruvoScan),
// the split into fields: element lines come by the million.
int SimpleElementCommand(std::string_view line, int& id, int* nodes)
{
  // The line ends in a line feed or a NUL, which end every scan below.
  const char* p = line.data() + 3;
  int field = 0;
  int count = 0;
  for (;;) {
    while (ruvoScan::IsBlank(*p)) {
      ++p;
    }
    const bool hasDigits = ruvoScan::IsDigit(*p);
    int value = 0;
    for (int digits = 0; ruvoScan::IsDigit(*p); ++p) {
      if (++digits > 9) {
        return -1;
      }
      value = value * 10 + (*p - '0');
    }
    while (ruvoScan::IsBlank(*p)) {
      ++p;
    }
    const bool last = *p == '\n' || *p == '\0';
    if (!last && *p != ',') {
      return -1;
    }
    if (field == 0) {
      if (!hasDigits || value == 0) {
        return -1;
      }
      id = value;
    } else if (hasDigits) {
      if (count == 8) {
        return -1;
      }
      nodes[count++] = value;
    }
    ++field;
    if (last) {
      return p + 1 < line.data() + line.size() ? -1 : count;
    }
    ++p;
  }
}

// Reads the commands between the dollar signs of a "TYPE, t $ MAT, m $
// REAL, r" line, in order, into `type` and `material` (left as they are
// where not given). OutOfRange: `command` ("TYPE" or "MAT") gives a
// number, `number`, that is no type or material number; NotANumber: the
// TYPE command gives none.
IntText ReadTypeLine(const char* line,
                     int& type,
                     int& material,
                     std::vector<std::string_view>& f,
                     std::string_view& command,
                     std::string_view& number)
{
  std::string_view text(line, ContentLength(line));
  for (;;) {
    const size_t dollar = text.find('$');
    SplitFields(text.substr(0, dollar), f);
    int value = 0;
    const bool attribute = f[0] == "TYPE" || f[0] == "MAT";
    const IntText read = attribute && f.size() > 1 ? ReadIntText(f[1], IntRange::NonNegative, value)
                                                   : IntText::NotANumber;
    if (read == IntText::OutOfRange) {
      command = f[0];
      number = f[1];
      return read;
    }
    if (read == IntText::Valid) {
      (f[0] == "TYPE" ? type : material) = value;
    } else if (f[0] == "TYPE") {
      return read;
    }
    if (dollar == std::string::npos) {
      return IntText::Valid;
    }
    text.remove_prefix(dollar + 1);
  }
}

// Lines that start a command of the input file grammar
// (ruvoOpImporterAnsysInputFile).
bool StartsInputFileCommand(const char* line)
{
  for (const char* command : { "N,",
                               "NBLOCK,",
                               "MP,",
                               "MPDATA,",
                               "ET,",
                               "EBLOCK,",
                               "CMBLOCK,",
                               "TYPE,",
                               "EN,",
                               "MAT," }) {
    if (ruvoScan::StartsWith(line, command)) {
      return true;
    }
  }
  return false;
}

// Reads the node fields `fields` from index `from` on (empty ones are left
// out) into `nodes`: the numbers before the first that is wrong, at most
// `most`; Fields and FirstBad of `command` tell how many there are and
// which is wrong first (its text in `text`, when given).
void ReadNodeFields(const std::vector<std::string_view>& fields,
                    std::size_t from,
                    int most,
                    CommandLine& command,
                    std::vector<int>& nodes,
                    std::string* text)
{
  command.Fields = 0;
  command.FirstBad = -1;
  for (std::size_t i = from; i < fields.size(); ++i) {
    if (fields[i].empty()) {
      continue;
    }
    if (command.FirstBad < 0) {
      int node = 0;
      const IntText read = ReadIntText(fields[i], IntRange::Signed, node);
      if (read != IntText::Valid) {
        command.FirstBad = command.Fields;
        command.Fault =
          read == IntText::OutOfRange ? CommandFault::NodeRange : CommandFault::NodeNotANumber;
        if (text) {
          *text = std::string(fields[i]);
        }
      } else if (command.Count < most) {
        nodes.push_back(node);
        ++command.Count;
      }
    }
    ++command.Fields;
  }
  if (command.FirstBad < 0) {
    command.FirstBad = command.Fields;
  }
}

// The "N,R5" or "-1" line that closes an NBLOCK.
bool IsNBlockEnd(const char* line)
{
  return ruvoScan::StartsWith(line, "N,R5") || ruvoScan::StartsWith(line, "n,r5") ||
         ruvoScan::StartsWith(line, "-1");
}
} // namespace

NodeLine ReadNBlockLine(const char* line,
                        bool truncated,
                        const std::vector<Field>& format,
                        bool counted,
                        int& id,
                        double xyz[3],
                        double& number,
                        int* badField)
{
  if (IsNBlockEnd(line)) {
    return NodeLine::End;
  }
  if (truncated) {
    return NodeLine::TooLong;
  }
  // Room past the nine fields of a line, to tell a surplus number.
  double v[10];
  int n = -1;
  int numbers = -1;
  // Set when the free-format read stopped at something that is no number.
  bool garbage = false;
  // The first field that does not read by the format's columns.
  int fixedBad = -1;
  if (!format.empty()) {
    bool malformed = false;
    int bad = -1;
    n = ReadFixedFields(
      line, format, std::min(static_cast<int>(format.size()), 6), v, malformed, &bad);
    if (malformed) {
      fixedBad = bad;
      n = -1;
    }
  }
  if (n < 0) {
    // Free format: node, solid-model entity, line location, X, Y, Z; or
    // node, X, Y, Z when the second and third items are not integers.
    const char* end = line + ContentLength(line);
    const char* q = line;
    const bool i1 = NextTokenIsInteger(q, end);
    const bool i2 = i1 && NextTokenIsInteger(q, end);
    const bool i3 = i2 && NextTokenIsInteger(q, end);
    if (i1 && !i3) {
      double w[4];
      n = ReadFields(line, {}, 4, w, &garbage);
      v[0] = w[0];
      v[1] = 0.0;
      v[2] = 0.0;
      v[3] = w[1];
      v[4] = w[2];
      v[5] = w[3];
      n = n >= 2 ? n + 2 : std::min(n, 1);
    } else {
      numbers = ReadFields(line, {}, 10, v, &garbage);
      n = std::min(numbers, 6);
    }
  }
  if (!counted && n < 2) {
    return NodeLine::Short;
  }
  if (n < 1 || garbage) {
    return NodeLine::Malformed;
  }
  // A line read in free format must agree with the node number and the
  // coordinates that read whole by the columns: else it is a line in the
  // columns whose fields the free format would take one for another. It
  // may hold more numbers than fields only when no coordinate is in its
  // columns: integers in columns may come before reals in free format.
  static const int kRead[] = { 0, 3, 4, 5 };
  if (fixedBad >= 0 &&
      (!AgreesWithColumns(line, format, kRead, 4, v, ColumnCheck::Whole) ||
       !AgreesWithColumns(line, format, kRead + 1, 3, v, ColumnCheck::Whole, numbers))) {
    if (badField) {
      *badField = fixedBad;
    }
    return NodeLine::Columns;
  }
  number = v[0];
  if (!ToIntInRange(v[0], IntRange::Positive, id)) {
    return NodeLine::Range;
  }
  xyz[0] = v[3];
  xyz[1] = v[4];
  xyz[2] = v[5];
  return NodeLine::Node;
}

int ReadEBlockLine(const char* line,
                   bool truncated,
                   const std::vector<Field>& format,
                   bool counted,
                   ElementStart& start,
                   ElementMore& more,
                   int* badField)
{
  // One more than the fields of a line, to tell a surplus number.
  double v[20];
  bool garbage = false;
  int n = -1;
  int numbers = -1;
  // The first field that does not read by the format's columns.
  int fixedBad = -1;
  if (!format.empty()) {
    bool malformed = false;
    int bad = -1;
    n = ReadFixedFields(line, format, 19, v, malformed, &bad);
    if (malformed) {
      fixedBad = bad;
      n = -1;
    }
  }
  if (n < 0) {
    numbers = ReadFields(line, {}, 20, v, &garbage);
    n = std::min(numbers, 19);
  }
  // A line read in free format must agree with every field that reads by
  // the columns, as a line in them writes it, and hold no more numbers than
  // it has fields: else a field of a line in the columns holds a stray
  // digit or is blank, and the free format would take one field for
  // another.
  static const int kAll[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18 };
  const bool columns = fixedBad >= 0 && !truncated && !garbage &&
                       !AgreesWithColumns(line, format, kAll, 19, v, ColumnCheck::Aligned, numbers);
  if (columns && badField) {
    *badField = fixedBad;
  }
  // The fields that are whole numbers within int, once for both readings.
  int whole[19];
  uint32_t isWhole = 0;
  for (int k = 0; k < n; ++k) {
    if (ToIntInRange(v[k], IntRange::Signed, whole[k])) {
      isWhole |= 1u << k;
    }
  }
  // Field k as an int from `low` on.
  auto field = [&](int k, int low, int& out) {
    if ((isWhole >> k & 1u) == 0 || whole[k] < low) {
      return false;
    }
    out = whole[k];
    return true;
  };

  // As the first line of an element: material, type, ..., node count, ...,
  // element number, nodes.
  start.What = ElementHead::Malformed;
  start.Garbage = garbage;
  start.Id = 0;
  start.Type = 0;
  start.Material = 0;
  start.NodeCount = 0;
  start.Bad = 0.0;
  auto bad = [&](ElementHead what, int k) {
    start.What = what;
    start.Bad = v[k];
  };
  if (columns) {
    start.What = ElementHead::Columns;
  } else if (n < 2) {
    start.What = counted                  ? ElementHead::Short
                 : n == 1 && v[0] == -1.0 ? ElementHead::Close
                                          : ElementHead::End;
  } else if (truncated || n < 11 || garbage) {
    start.What = ElementHead::Malformed;
  } else if (!field(10, 1, start.Id)) {
    bad(ElementHead::BadId, 10);
  } else if (!field(0, 0, start.Material)) {
    bad(ElementHead::BadMaterial, 0);
  } else if (!field(1, 0, start.Type)) {
    bad(ElementHead::BadType, 1);
  } else if (!field(8, 1, start.NodeCount) ||
             start.NodeCount > ruvoAnsysElementTypes::kMaxElementNodes) {
    bad(ElementHead::BadNodeCount, 8);
  } else {
    const int onFirst = std::min(start.NodeCount, 8);
    start.What = n < 11 + onFirst ? ElementHead::FewNodes : ElementHead::Element;
    for (int k = 0; k < onFirst && start.What == ElementHead::Element; ++k) {
      if (!field(11 + k, -2147483647, start.Nodes[k])) {
        bad(ElementHead::BadNode, 11 + k);
      }
    }
  }

  // As the second line of one: nodes 9 to 20.
  more.Garbage = garbage;
  more.Columns = columns;
  more.Count = std::min(n, 12);
  const uint32_t notWhole = ~isWhole & ((1u << more.Count) - 1);
  more.FirstBad = notWhole != 0 ? __builtin_ctz(notWhole) : more.Count;
  more.Bad = more.FirstBad < more.Count ? v[more.FirstBad] : 0.0;
  std::copy(whole, whole + more.FirstBad, more.Nodes);
  return n;
}

namespace {
// Calls `take(name, text)` for each command of `line` (its line end, if
// any, and its comment left out) joined by "$", in order, whose name (up
// to the first comma or blank, blanks before it left out) is `shortest`
// to `longest` characters long and starts with one of `initials` (capitals;
// the name is put in capitals); `text` is the command from its name on.
template<class Take>
void ForEachCommand(std::string_view line,
                    std::size_t shortest,
                    std::size_t longest,
                    std::string_view initials,
                    Take take)
{
  // A comment runs to the end of the line.
  line = line.substr(0, line.find('!'));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  for (;;) {
    const std::size_t dollar = line.find('$');
    const std::string_view text = ruvoScan::TrimBlanks(line.substr(0, dollar));
    std::size_t nameEnd = 0;
    while (nameEnd < text.size() && text[nameEnd] != ',' && !ruvoScan::IsBlank(text[nameEnd])) {
      ++nameEnd;
    }
    if (nameEnd >= shortest && nameEnd <= longest &&
        initials.find(static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])))) !=
          std::string_view::npos) {
      std::string name(text.substr(0, nameEnd));
      for (char& c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      take(name, text);
    }
    if (dollar == std::string_view::npos) {
      return;
    }
    line.remove_prefix(dollar + 1);
  }
}
} // namespace

bool ReadSystemCommand(std::string_view line, SystemCommand& command)
{
  bool found = false;
  ForEachCommand(line, 2, 6, "CL", [&](const std::string& name, std::string_view text) {
    bool known = false;
    for (const char* n : { "CSYS", "LOCAL", "CS", "CLOCAL", "CSKP", "CSWPLA" }) {
      known = known || name == n;
    }
    if (!known) {
      return;
    }
    std::string_view rest = ruvoScan::TrimBlanks(text.substr(name.size()));
    if (!rest.empty() && rest[0] == ',') {
      rest.remove_prefix(1);
    }
    const std::string_view system = ruvoScan::TrimBlanks(rest.substr(0, rest.find(',')));
    int number = 0;
    command.Name = name;
    command.System = std::string(system);
    command.Global =
      name == "CSYS" &&
      (system.empty() ||
       (ReadIntText(system, IntRange::Signed, number) == IntText::Valid && number == 0));
    found = true;
  });
  return found;
}

bool ReadGeneratorCommand(std::string_view line, std::string& name)
{
  bool found = false;
  ForEachCommand(line, 4, 6, "NFE", [&](const std::string& command, std::string_view) {
    for (const char* n : { "NGEN", "FILL", "NMODIF", "EGEN" }) {
      if (!found && command == n) {
        name = command;
        found = true;
      }
    }
  });
  return found;
}

void ReadLoopCommands(std::string_view line, std::vector<LoopCommand>& commands)
{
  ForEachCommand(line, 1, 8, "NEF*", [&](const std::string& name, std::string_view text) {
    std::string generator;
    if (name == "*DO" || name == "*DOWHILE") {
      commands.push_back({ LoopStep::Open, name, std::string(text) });
    } else if (name == "*ENDDO") {
      commands.push_back({ LoopStep::Close, name, std::string(text) });
    } else if (name == "N" || name == "EN" || name == "EMORE" || name == "NBLOCK" ||
               name == "EBLOCK" || ReadGeneratorCommand(text, generator)) {
      commands.push_back({ LoopStep::Gives, name, std::string(text) });
    }
  });
}

NodeCommand ReadNodeCommand(const char* line,
                            std::vector<std::string_view>& f,
                            int& id,
                            double xyz[3],
                            std::string* text)
{
  if (!ruvoScan::StartsWith(line, "N,")) {
    return NodeCommand::Other;
  }
  SplitFields(line, f);
  const IntText read =
    f.size() < 2 ? IntText::NotANumber : ReadIntText(f[1], IntRange::Positive, id);
  if (read == IntText::OutOfRange) {
    if (text) {
      *text = std::string(f[1]);
    }
    return NodeCommand::BadNumber;
  }
  if (read == IntText::NotANumber) {
    return NodeCommand::Nothing;
  }
  for (int k = 0; k < 3; ++k) {
    const std::size_t i = static_cast<std::size_t>(k) + 2;
    xyz[k] = 0.0;
    if (i < f.size() && !f[i].empty() && !ToDouble(f[i], xyz[k])) {
      if (text) {
        *text = std::string(f[i]);
      }
      return NodeCommand::BadCoordinate;
    }
  }
  return NodeCommand::Node;
}

void ReadCommandLine(std::string_view line,
                     std::vector<std::string_view>& f,
                     CommandLine& c,
                     std::vector<int>& nodes,
                     std::string* text)
{
  c = CommandLine();
  auto keep = [text](std::string_view field) {
    if (text) {
      *text = std::string(field);
    }
  };
  if (ruvoScan::StartsWith(line, "EN,")) {
    c.What = CommandKind::Element;
    int quick[8];
    c.Count = SimpleElementCommand(line, c.A, quick);
    if (c.Count >= 0) {
      nodes.insert(nodes.end(), quick, quick + c.Count);
      return;
    }
    c.Count = 0;
    c.A = 0;
    SplitFields(line.data(), f);
    const IntText read =
      f.size() < 2 ? IntText::NotANumber : ReadIntText(f[1], IntRange::Positive, c.A);
    if (read == IntText::OutOfRange) {
      c.Fault = CommandFault::ElementNumber;
      keep(f[1]);
    } else if (read != IntText::Valid) {
      c.Fault = CommandFault::MalformedElement;
    } else {
      // A ninth node is a fault of its own, unless a node before it is
      // wrong.
      ReadNodeFields(f, 2, 8, c, nodes, text);
      if (c.Fields > 8 && c.FirstBad >= 8) {
        c.Fault = CommandFault::TooManyNodes;
      }
    }
  } else if (ruvoScan::StartsWith(line, "EMORE,")) {
    c.What = CommandKind::More;
    SplitFields(line.data(), f);
    ReadNodeFields(f, 1, ruvoAnsysElementTypes::kMaxElementNodes, c, nodes, text);
  } else if (ruvoScan::StartsWith(line, "MAT,")) {
    c.What = CommandKind::Material;
    SplitFields(line.data(), f);
    int m = 0;
    const IntText read =
      f.size() > 1 ? ReadIntText(f[1], IntRange::NonNegative, m) : IntText::NotANumber;
    if (read == IntText::OutOfRange) {
      c.Fault = CommandFault::MaterialNumber;
      keep(f[1]);
    } else if (read == IntText::Valid) {
      c.A = m;
    }
  } else if (ruvoScan::StartsWith(line, "TYPE,")) {
    c.What = CommandKind::Type;
    std::string_view command;
    std::string_view number;
    const IntText read = ReadTypeLine(line.data(), c.A, c.B, f, command, number);
    if (read == IntText::OutOfRange) {
      c.Fault = command == "TYPE" ? CommandFault::TypeNumber : CommandFault::TypeMaterialNumber;
      keep(number);
    } else if (read == IntText::NotANumber) {
      c.Fault = CommandFault::MalformedType;
    }
  } else if (StartsInputFileCommand(line.data())) {
    c.What = CommandKind::Stop;
  }
  std::string name;
  if (c.What != CommandKind::Element && c.What != CommandKind::More &&
      c.What != CommandKind::Stop && c.Fault == CommandFault::None &&
      ReadGeneratorCommand(line, name)) {
    c.Fault = CommandFault::Generator;
    keep(name);
  }
}

} // namespace ruvoAnsysBlockLines
