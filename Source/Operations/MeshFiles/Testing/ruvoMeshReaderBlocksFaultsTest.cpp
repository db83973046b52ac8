// Malformed mesh files read at every thread count and block size: a fault
// deep in a file, after a continued element, among Ansys element lines or
// commands, or a line holding a NUL byte is reported with the same message
// at the same line on every setting, the first fault in the file first.

#include "ruvoMeshDigestTestSupport.h"
#include "ruvoMeshReaderBlocksAnsysTestSupport.h"
#include "ruvoMeshReaderBlocksTestSupport.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ruvoMeshBlocksTest;
using namespace ruvoMeshDigestTest;
using ruvoMeshTest::TempFolder;
using ruvoMeshTest::WriteText;

namespace {

// Reads with every setting: the read fails, the log of the first setting
// holds every text of `expected`, and every other setting logs the same.
void ExpectTheSameFailure(const std::function<int()>& read,
                          const std::vector<std::string>& expected)
{
  std::string reference;
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(std::to_string(s.Threads) + " threads, blocks of " + std::to_string(s.BlockSize));
    BlocksScope scope(s.Threads, s.BlockSize);
    ruvoTestLog log;
    EXPECT_EQ(read(), 1);
    if (&s == kSettings) {
      reference = log.Text();
      for (const std::string& text : expected) {
        EXPECT_TRUE(log.Contains(text)) << text << " in " << log.Text();
      }
    }
    EXPECT_EQ(log.Text(), reference);
  }
}

// The line of `text` that starts with `prefix` (the first such line).
int LineStarting(const std::string& text, const std::string& prefix)
{
  int line = 1;
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++line) {
    if (text.compare(at, prefix.size(), prefix) == 0) {
      return line;
    }
    if (text.find('\n', at) == std::string::npos) {
      break;
    }
  }
  return 0;
}

// How often `needle` occurs in `text`.
int Occurrences(const std::string& text, const std::string& needle)
{
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

} // namespace

// A fault deep in a file (behind thousands of lines, so in a later block
// and window) is reported as the line-by-line reading reports it, at the
// same line, on every thread count and block size; where a file holds two
// faults, the first in the file is the one reported.
TEST(MeshReaderBlocks, MalformedFilesGiveTheSameErrorAtTheSameLine)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());

  // An Abaqus file of good nodes and elements with `fault` (lines) put
  // among the data lines of `where`: "nodes" or "elements".
  struct Fault
  {
    const char* Where;
    std::vector<std::string> Lines;
    // The line reported, counted from the first line of the fault.
    int Line;
    const char* Message;
  };
  const std::string longLine = "7, " + std::string(600, '1');
  const Fault abaqus[] = {
    { "nodes", { "2001, 0.0, zero, 0.0" }, 0, "malformed node line" },
    { "nodes", { "3000000000, 0, 0, 0" }, 0, "node number 3000000000 is not an integer" },
    { "nodes", { longLine }, 0, "data line too long" },
    { "elements", { "9001, 1, 2, 3, 4, 5" }, 0, "element 9001 has more than 4 nodes" },
    { "elements", { "0, 1, 2, 3, 4" }, 0, "element number 0 is not an integer from 1" },
    { "elements",
      { "9001, 1, 2,", "** between", "3, x" },
      2,
      "malformed node number in element 9001" },
    { "elements",
      { "9001, 1, 2, 3, 4", "9002, 1, 2, 3, 4", "9003, 1, 2, 3, 77777" },
      2,
      "element 9003 names node 77777" },
    { "elements",
      { "9001, 1, 2, 3, 99999", "9002, 1, 2, 3, 88888" },
      0,
      "element 9001 names node 99999" },
    { "elements", { "12, 1, 2, 3, 4" }, 0, "element number 12 is defined again (first at line" },
    { "nodes", { "17, 0.0, 1.0, 2.0" }, 0, "node number 17 is defined again (first at line 18)" },
    { "elements", { "9001, 1, 2,", "*Elset, elset=X" }, 0, "element 9001 has 2 of its 4 nodes" },
    { "end", { "9001, 1, 2," }, 0, "element 9001 has 2 of its 4 nodes" },
  };
  for (const Fault& f : abaqus) {
    SCOPED_TRACE(f.Message);
    Lines out;
    AbaqusNodes(out, 2000, 0.0);
    int faultLine = 0;
    auto putFault = [&] {
      faultLine = out.Next();
      for (const std::string& line : f.Lines) {
        out << line;
      }
    };
    if (std::string(f.Where) == "nodes") {
      putFault();
      AbaqusNodes(out, 10, 0.0);
    }
    out << "*Element, type=C3D4";
    AbaqusElements(out, 4, 1500, 1, 16, 2000);
    if (std::string(f.Where) == "elements") {
      putFault();
      AbaqusElements(out, 4, 300, 20001, 3, 2000);
    }
    if (std::string(f.Where) == "end") {
      putFault();
    }
    const std::string file = folder.File("bad.inp");
    ASSERT_TRUE(WriteText(file, out.Text()));
    ExpectTheSameFailure([&] { return Import(Reader::Abaqus, file, folder.File("Data")).Result; },
                         { file + ":" + std::to_string(faultLine + f.Line) + ": " + f.Message });
  }

  // An Ansys archive with a fault among the lines of its counted NBLOCK.
  struct AnsysFault
  {
    std::string Line;
    const char* Message;
  };
  const AnsysFault ansys[] = {
    { "    1700       0       0 1.0E+00 x", "malformed node line in NBLOCK of line 4" },
    // Garbage right after the last coordinate, in fixed and in free format,
    // and in a field after the coordinates.
    { "    1700       0       0 1.0000000000000E+00 2.0000000000000E+00 2.5000000000000x+01",
      "malformed node line in NBLOCK of line 4" },
    { "1700 0 0 1.0 2.0 2.5x", "malformed node line in NBLOCK of line 4" },
    { "    1700       0       0 1.0000000000000E+00 2.0000000000000E+00 2.5000000000000E+01"
      " 1.0000000000000E+00 x",
      "malformed node line in NBLOCK of line 4" },
    { "3000000000 0 0 1.0 2.0 3.0", "node number 3000000000 is not a whole number from 1" },
    { "N,R5.3,LOC,       -1,", "NBLOCK of line 4 announces 2300 nodes but holds 1699" },
  };
  for (const AnsysFault& f : ansys) {
    SCOPED_TRACE(f.Message);
    int faultLine = 0;
    const std::string file = folder.File("bad.cdb");
    ASSERT_TRUE(WriteText(file, AnsysArchive(1700, f.Line, &faultLine)));
    ExpectTheSameFailure([&] { return Import(Reader::CDB, file, folder.File("Data")).Result; },
                         { f.Message, "line " + std::to_string(faultLine) });
  }

  // The generic text files: a fault at line 1501 of the nodes or the
  // elements file; a second fault further on (`Second`) is not the one
  // reported.
  struct TextFault
  {
    bool InNodes;
    std::string Row;
    bool Second;
    const char* Message;
    // Repeated ids are looked for, as in the files a user gives.
    bool Checked = false;
  };
  const TextFault text[] = {
    { true, "4500 1.0 abc 2.0", true, "\"abc\" is not a number" },
    { true, "4500 1.0 2.0", true, "the row holds 3 numbers instead of 4" },
    { true, "1e300 1.0 2.0 3.0", true, "the node id is out of range" },
    { false, "1 1 3 6 9 12 15 18 21 24 27", true, "the row holds 11 numbers instead of 12" },
    { false, "1 1 3 6 9 12 15 18 21 24 27 5", true, "names node 5, which the nodes file" },
    { false, "1 99 3 6 9 12 15 18 21 24 27 30", false, "element 1 has material 99" },
    { false,
      "7 1 3 6 9 12 15 18 21 24 27 30",
      false,
      "element number 7 is defined again (first at line 7).",
      true },
  };
  for (const TextFault& f : text) {
    SCOPED_TRACE(f.Message);
    TextMesh mesh = MixedTextMesh();
    std::string& target = f.InNodes ? mesh.Nodes : mesh.Elements;
    // After line 1500 of the file; a second fault 300 lines on.
    size_t at = 0;
    for (int n = 0; n < 1500; ++n) {
      at = target.find('\n', at) + 1;
    }
    const int line = 1501;
    target.insert(at, f.Row + "\n");
    for (int n = 0; f.Second && n < 300; ++n) {
      at = target.find('\n', at) + 1;
    }
    if (f.Second) {
      target.insert(at, "2 2 x 1 1 1 1 1 1 1 1 1\n");
    }
    ASSERT_TRUE(WriteText(folder.File("nodes.txt"), mesh.Nodes));
    ASSERT_TRUE(WriteText(folder.File("elements.txt"), mesh.Elements));
    ASSERT_TRUE(WriteText(folder.File("materials.txt"), mesh.Materials));
    ExpectTheSameFailure(
      [&] {
        return ImportText(folder.File("nodes.txt"),
                          folder.File("elements.txt"),
                          folder.File("materials.txt"),
                          f.Checked)
          .Result;
      },
      { f.Message, ", line " + std::to_string(line) + ":" });
  }
}

// Element faults that the block merge meets where an element runs over
// several lines (more numbers than the element takes, a bad line right
// after a continued element, a line without numbers) are reported at the
// same line on every thread count and block size, ahead of the good
// elements that follow.
TEST(MeshReaderBlocks, FaultsAfterContinuedElementsGiveTheSameErrorAtTheSameLine)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  struct Fault
  {
    std::vector<std::string> Lines;
    // The line reported, counted from the first line of the fault.
    int Line;
    const char* Message;
  };
  const Fault faults[] = {
    { { "9001, 1, 2,", "3, 4, 5" }, 1, "element 9001 has more than 4 nodes" },
    { { "9001, 1, 2,", "** between", "3, 4", "0, 1, 2, 3, 4" },
      3,
      "element number 0 is not an integer from 1" },
    { { "9001, 1,", "2, 3,", "4", "," }, 3, "malformed element line (expected: number, nodes)" },
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.Message);
    Lines out;
    AbaqusNodes(out, 2000, 0.0);
    out << "*Element, type=C3D4, elset=ALL";
    // Elements over two and three lines before the fault.
    AbaqusElements(out, 4, 1500, 1, 2, 2000);
    const int faultLine = out.Next();
    for (const std::string& line : f.Lines) {
      out << line;
    }
    AbaqusElements(out, 4, 300, 20001, 3, 2000);
    const std::string file = folder.File("continued.inp");
    ASSERT_TRUE(WriteText(file, out.Text()));
    ExpectTheSameFailure([&] { return Import(Reader::Abaqus, file, folder.File("Data")).Result; },
                         { file + ":" + std::to_string(faultLine + f.Line) + ": " + f.Message });
  }
}

// Faults among the element lines of an EBLOCK and among the commands of an
// input file, deep in the file: every setting reports the same fault at the
// same line.
TEST(MeshReaderBlocks, MalformedAnsysElementsGiveTheSameErrorAtTheSameLine)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  std::vector<AnsysElement> elements;
  struct Fault
  {
    Reader Kind;
    // Before element (from 0), or node -Before of an input file. Element
    // numbers 777 and 500 are in a component, 9001 in none.
    int Before;
    std::vector<std::string> Lines;
    // The line reported, counted from the first line of the fault.
    int Line;
    std::string Message;
    // Whole element records the lines add to the counted block.
    int Records = 0;
  };
  const std::string longLine =
    EBlockLines(Head("1", "8", "9001"), NodeTexts(8))[0] + std::string(600, ' ') + "1";
  const Fault faults[] = {
    { Reader::CDB,
      700,
      { EBlockLines(Head("1", "20", "9001"), NodeTexts(20))[0], "       1       2       3" },
      1,
      "element 9001 lists fewer nodes than its node count" },
    { Reader::CDB,
      701,
      EBlockLines(Head("1", "25", "9001"), NodeTexts(8)),
      0,
      "element 9001 has 25 nodes; 1 to 20 are read" },
    { Reader::CDB,
      702,
      EBlockLines(Head("1", "20", "9001"), NodeTexts(20, 13, "1.5")),
      1,
      "node number 1.5 is not a whole number from -2147483647 to 2147483647 of element 9001" },
    { Reader::CDB,
      703,
      EBlockLines(Head("1", "8", "0"), NodeTexts(8)),
      0,
      "element number 0 is not a whole number from 1" },
    { Reader::CDB,
      704,
      EBlockLines(Head("-1", "4", "9001"), NodeTexts(4)),
      0,
      "the material number -1 is not a whole number from 0 to 2147483647 (element 9001)" },
    { Reader::CDB,
      705,
      EBlockLines(Head("1", "20", "777"), NodeTexts(20, 9, "99999")),
      1,
      "element 777 names node 99999, which is not defined",
      1 },
    { Reader::CDB,
      706,
      EBlockLines(Head("1", "10", "777"), NodeTexts(10, 1, "0")),
      0,
      "element 777 drops its corner node 2 (node number 0)",
      1 },
    { Reader::CDB, 707, { longLine }, 0, "malformed element line in EBLOCK of line" },
    // Garbage after the last node, on the first and on the second line.
    { Reader::CDB,
      708,
      EBlockLines(Head("1", "8", "9001"), NodeTexts(8, 7, "4x")),
      0,
      "malformed element line in EBLOCK of line" },
    { Reader::CDB,
      709,
      EBlockLines(Head("1", "20", "9001"), NodeTexts(20, 19, "4x")),
      1,
      "malformed element line in EBLOCK of line" },
    { Reader::CDB, 900, { "      -1" }, 0, "announces 1200 elements but holds 900" },
    { Reader::AnsysInput,
      700,
      { "EN, 9001, 1, 4, 7, 10, 13, 16, 19, 22",
        "EMORE, 25, 28, 31, 34, 37, 40, 43, 46",
        "EMORE, 49, 52, 55, 58, 61" },
      2,
      "element 9001 has more than 20 nodes" },
    { Reader::AnsysInput,
      701,
      { "EN, 9001, 1, 4, 7, 10, 13, 16, 19, 22", "EMORE, 25, x" },
      1,
      "malformed node number \"x\" of element 9001" },
    { Reader::AnsysInput,
      702,
      { "MAT, 3000000000" },
      0,
      "material number 3000000000 is not a whole number from 0" },
    { Reader::AnsysInput, 703, { "TYPE, x $ MAT, 1" }, 0, "malformed TYPE command" },
    { Reader::AnsysInput,
      704,
      { "EN,             500,             1,             99999,             7,             10" },
      0,
      "element 500 names node 99999, which is not defined" },
    { Reader::AnsysInput,
      705,
      { "EN, 9001, 1, 2, 3, 4, 5, 6, 7, 8, 9" },
      0,
      "element 9001 lists more than 8 nodes on its EN line" },
    { Reader::AnsysInput,
      706,
      { "EN, 9001, 1, 4, 7, 10, 13, 16, 19, 22", "EN, 0, 1, 2, 3, 4" },
      1,
      "element number 0 is not a whole number from 1" },
    { Reader::AnsysInput,
      -2000,
      { "N, 5, 1.0, abc, 2" },
      0,
      "malformed coordinate \"abc\" of node 5" },
    { Reader::AnsysInput,
      -2001,
      { "N,3000000000,             1.0,             2.0,             3.0" },
      0,
      "node number 3000000000 is not a whole number from 1" },
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.Message);
    AnsysFault fault;
    fault.Before = f.Before;
    fault.Lines = f.Lines;
    fault.Records = f.Records;
    const bool cdb = f.Kind == Reader::CDB;
    const std::string text =
      cdb ? MixedAnsysArchive(elements, &fault) : MixedAnsysInput(elements, &fault);
    ASSERT_GT(fault.Line, 0);
    const std::string file = folder.File(cdb ? "bad.cdb" : "bad.inp");
    ASSERT_TRUE(WriteText(file, text));
    std::string message = f.Message;
    if (f.Before == 900) {
      message = "EBLOCK of line " + std::to_string(LineStarting(text, "EBLOCK")) + " " + message;
    }
    ExpectTheSameFailure([&] { return Import(f.Kind, file, folder.File("Data")).Result; },
                         { "line " + std::to_string(fault.Line + f.Line) + ": " + message });
  }

  // The file ends between the two lines of a twenty-node element (the error
  // names the last line).
  const std::string text = MixedAnsysArchive(elements);
  const AnsysElement& last = elements[1205];
  ASSERT_EQ(last.Nodes.size(), 20u);
  size_t cut = 0;
  for (int n = 0; n < last.Line; ++n) {
    cut = text.find('\n', cut) + 1;
  }
  const std::string file = folder.File("cut.cdb");
  ASSERT_TRUE(WriteText(file, text.substr(0, cut)));
  ExpectTheSameFailure([&] { return Import(Reader::CDB, file, folder.File("Data")).Result; },
                       { "line " + std::to_string(last.Line) + ": the file ends inside element " +
                         std::to_string(last.Id) });
}

// A line that a NUL byte would cut short is refused at its line, in every
// reader and wherever it stands (a node or element line deep in a block,
// the second line of an element, a command, a keyword line), on every
// thread count and block size, and nothing after it is reported.
TEST(MeshReaderBlocks, LinesHoldingANulByteAreRefusedAtTheirLine)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string nul(1, '\0');
  std::vector<AnsysElement> elements;
  struct Case
  {
    const char* Name;
    Reader Kind;
    std::string Text;
    // The line refused, and the line itself.
    int Line;
    std::string Fault;
  };
  std::vector<Case> cases;
  {
    const std::string fault = "    1700       0       0 1.0000000000000E+00 2.5" + nul + "E+01";
    int line = 0;
    const std::string text = AnsysArchive(1700, fault, &line);
    cases.push_back({ "node line of an NBLOCK", Reader::CDB, text, line, fault });
  }
  {
    AnsysFault fault;
    fault.Before = 705;
    fault.Lines = EBlockLines(Head("1", "20", "9001"), NodeTexts(20));
    fault.Lines[1][20] = '\0';
    const std::string text = MixedAnsysArchive(elements, &fault);
    cases.push_back(
      { "second line of an element", Reader::CDB, text, fault.Line + 1, fault.Lines[1] });
  }
  const std::string inputFaults[] = { "N, 5, 1.0, 2." + nul + "5, 2",
                                      "EN, 9001, 1, 4, 7, 1" + nul + "0" };
  for (const std::string& line : inputFaults) {
    AnsysFault fault;
    fault.Before = line[0] == 'N' ? -2000 : 700;
    fault.Lines = { line };
    const std::string text = MixedAnsysInput(elements, &fault);
    cases.push_back({ line[0] == 'N' ? "node command" : "element command",
                      Reader::AnsysInput,
                      text,
                      fault.Line,
                      line });
  }
  for (const bool inElements : { false, true }) {
    Lines out;
    AbaqusNodes(out, 2000, 0.0);
    const std::string fault =
      inElements ? "*Elem" + nul + "ent, type=C3D4" : "2001, 0.0, 1.0, 2.5" + nul + "E+01";
    int line = 0;
    if (!inElements) {
      line = out.Next();
      out << fault;
    }
    out << "*Element, type=C3D4";
    AbaqusElements(out, 4, 1500, 1, 16, 2000);
    if (inElements) {
      line = out.Next();
      out << fault;
    }
    AbaqusElements(out, 4, 300, 20001, 3, 2000);
    cases.push_back({ inElements ? "Abaqus keyword line" : "Abaqus node line",
                      Reader::Abaqus,
                      out.Text(),
                      line,
                      fault });
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_GT(c.Line, 0);
    const std::string file = folder.File(c.Kind == Reader::CDB ? "nul.cdb" : "nul.inp");
    ASSERT_TRUE(WriteText(file, c.Text));
    auto read = [&] { return Import(c.Kind, file, folder.File("Data")).Result; };
    ExpectTheSameFailure(read,
                         { file + ", line " + std::to_string(c.Line) +
                           ": the line holds a NUL byte (character " +
                           std::to_string(c.Fault.find('\0') + 1) + "); the file cannot be read" });
    ruvoTestLog log;
    EXPECT_EQ(read(), 1);
    EXPECT_EQ(Occurrences(log.Text(), "Error in:"), 1) << log.Text();
  }
}
