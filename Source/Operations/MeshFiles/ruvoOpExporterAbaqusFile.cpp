/*
 * Writes the mesh as Abaqus keyword text in a fixed sequence: heading, nodes, elements with their
 * sets and sections, then materials. Write drives the passes and stops at the first that fails.
 * WriteNodes must run before WriteElements, because it fills m_NodeIds and m_NumberWidth and
 * leaves its last line open for the element pass to end. Large lists are formatted in blocks, so
 * each formatter works out its starting state from the block's first index instead of relying on
 * the block before it.
 */
#include "ruvoOpExporterAbaqusFile.h"

#include "ruvoAbaqusElementTypes.h"
#include "ruvoEventBase.h"
#include "ruvoLog.h"
#include "ruvoOpExporterTextBlocks.h"
#include "ruvoUtilities.h"
#include "ruvoVMEMesh.h"

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkFieldData.h>
#include <vtkIdList.h>
#include <vtkIntArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <string>

namespace {

const char* const kSource = "Source\\Operations\\ruvoOpExporterAbaqusFile";

// Abaqus data lines hold at most 16 entries: an element line carries its
// number and at most ten nodes, the rest continue on the next line.
const int kNodesPerElementLine = 10;
// Ids per element-set line.
const int kIdsPerSetLine = 16;

void AppendInt(std::string& out, int value)
{
  // An int needs at most 11 characters ("-2147483648"), so to_chars cannot run out of room here.
  char buffer[16];
  const auto r = std::to_chars(buffer, buffer + sizeof(buffer), value);
  out.append(buffer, r.ptr);
}

// `value` right-aligned in `width` characters, as "%*d" writes it.
void AppendPadded(std::string& out, int value, int width)
{
  char buffer[16];
  const auto r = std::to_chars(buffer, buffer + sizeof(buffer), value);
  const int length = static_cast<int>(r.ptr - buffer);
  if (length < width) {
    out.append(static_cast<size_t>(width - length), ' ');
  }
  out.append(buffer, r.ptr);
}

// Node counts of the three-dimensional solid elements C3D<n>.
bool IsSolidNodeCount(int n)
{
  return n == 4 || n == 5 || n == 6 || n == 8 || n == 10 || n == 15 || n == 20;
}

// The triangles of a VTK wedge run the other way round from an Abaqus
// C3D6 / C3D15: Abaqus node k is the cell's point order[k]. Null for the
// other elements, whose node orders agree.
const int* WedgeOrder(int nodes)
{
  static const int linear[6] = { 0, 2, 1, 3, 5, 4 };
  static const int quadratic[15] = { 0, 2, 1, 3, 5, 4, 8, 7, 6, 11, 10, 9, 12, 14, 13 };
  return nodes == 6 ? linear : (nodes == 15 ? quadratic : nullptr);
}

// Longest text of a real in an Abaqus data line.
const size_t kRealField = 20;

} // namespace

// Falls back to fewer digits only when the text from FormatDouble is over 20 characters.
// -1.2345678901234567e-05 takes 23, so the loop goes down from 16 digits to 14, where
// "-1.2345678901235e-05" is exactly 20 long.
std::string ruvoOpExporterAbaqusFile::FormatReal(double value)
{
  std::string text = FormatDouble(value);
  if (text.size() <= kRealField) {
    return text;
  }
  char buffer[64];
  for (int digits = 16; digits > 0; --digits) {
    int n = std::snprintf(buffer, sizeof(buffer), "%.*g", digits, value);
    if (n > 0 && static_cast<size_t>(n) <= kRealField) {
      return std::string(buffer, static_cast<size_t>(n));
    }
    // The same number of significant digits in exponent form: one stands before the point, so the
    // precision is one less.
    n = std::snprintf(buffer, sizeof(buffer), "%.*E", digits - 1, value);
    if (n > 0 && static_cast<size_t>(n) <= kRealField) {
      return std::string(buffer, static_cast<size_t>(n));
    }
  }
  return text;
}

ruvoOpExporterAbaqusFile::ruvoOpExporterAbaqusFile(const char* label)
  : ruvoOpExporterFEMCommon(label)
{
}

ruvoOpExporterAbaqusFile::~ruvoOpExporterAbaqusFile()
{
  m_ElementSets.clear();
  m_SetOfMaterial.clear();
}

ruvoOp* ruvoOpExporterAbaqusFile::Copy()
{
  return new ruvoOpExporterAbaqusFile(m_Label.GetCStr());
}

void ruvoOpExporterAbaqusFile::OpStop(int result)
{
  HideGui();
  if (m_Listener != nullptr) {
    ruvoEventBase event(this, result);
    m_Listener->OnEvent(&event);
  }
}

void ruvoOpExporterAbaqusFile::ChooseFileAndWrite()
{
  // Cleared first, so a cancelled dialog leaves no path behind and nothing is written.
  m_File.clear();
  // The dialog adds "All Files (*.*)" itself.
  const std::string path =
    ruvoGetSaveFile("", "inp files (*.inp)|*.inp", "Save File", nullptr, true);
  if (!path.empty()) {
    m_File = path;
    Write();
  }
}

int ruvoOpExporterAbaqusFile::Write()
{
  FILE* file = nullptr;
  if (BeginWrite(m_File.c_str(), &file) != 0) {
    return 1;
  }
  // From here each step runs only if the ones before it succeeded, and EndWrite is reached either
  // way with the result.
  bool ok = WriteHeading(file) == 0;
  ok = ok && std::fputs("**\n", file) >= 0;
  ok = ok && WriteNodes(file) == 0;
  ok = ok && WriteElements(file) == 0;
  ok = ok && std::fputs("**\n", file) >= 0;

  // Materials, in card order.
  vtkFieldData* table = GetMaterialsFieldData();
  vtkDataArray* ids = table != nullptr ? table->GetArray("material_id") : nullptr;
  vtkDataArray* ex = table != nullptr ? table->GetArray("EX") : nullptr;
  vtkDataArray* nuxy = table != nullptr ? table->GetArray("NUXY") : nullptr;
  vtkDataArray* dens = table != nullptr ? table->GetArray("DENS") : nullptr;
  // A card needs its number, density and both elastic constants. When one of the four columns is
  // absent, no material text is written and the result stays as it was.
  if (ok && ids != nullptr && ex != nullptr && nuxy != nullptr && dens != nullptr) {
    std::string text;
    const vtkIdType cards = ids->GetNumberOfTuples();
    for (vtkIdType k = 0; k < cards; ++k) {
      // This name must match the "material=Mat_" text of the section lines in WriteElements, which
      // is how a section finds its material.
      text += "*Material, name=Mat_";
      AppendInt(text, static_cast<int>(ids->GetComponent(k, 0)));
      text += "\n*Density\n";
      text += FormatReal(dens->GetComponent(k, 0));
      text += ",\n*Elastic\n";
      text += FormatReal(ex->GetComponent(k, 0));
      text += ", ";
      text += FormatReal(nuxy->GetComponent(k, 0));
      text += "\n";
    }
    ok = ruvoOpExporterTextBlocks::Put(file, text);
    m_ProgressDone += static_cast<int>(cards);
  }
  if (!ok) {
    ruvoLogError(kSource, 150, ("Error writing " + m_File).c_str());
  }
  return EndWrite(file, ok ? 0 : 1);
}

int ruvoOpExporterAbaqusFile::WriteHeading(FILE* file)
{
  const std::string job;
  const std::string model;
  const std::string text = "*Heading\n** Job name: " + job + " Model name: " + model + "\n" +
                           "** Generated by: Quorvel\n" +
                           "*Preprint, echo=NO, model=NO, history=NO, contact=NO\n";
  return ruvoOpExporterTextBlocks::Put(file, text) ? 0 : 1;
}

int ruvoOpExporterAbaqusFile::WriteNodes(FILE* file)
{
  m_NodeIds = GetNodeIds();
  vtkPoints* points = GetOutputPoints();
  const vtkIdType count = points != nullptr ? points->GetNumberOfPoints() : 0;

  // INT_MIN as the start lets any id replace it; the value 1 for an empty list gives a width of
  // one character.
  int largest = m_NodeIds.empty() ? 1 : INT_MIN;
  for (int id : m_NodeIds) {
    largest = std::max(largest, id);
  }
  // With no buffer, snprintf returns the length the text would have: 4 for a largest id of 1250.
  // WriteElements pads node numbers to the same width.
  m_NumberWidth = std::snprintf(nullptr, 0, "%d", largest);

  // There is no newline here because every node row begins with one. The last row therefore stays
  // open until WriteElements ends it.
  bool ok = std::fputs("*Node", file) >= 0;
  m_ProgressDone = 0;
  auto format = [&](size_t begin, size_t end, std::string& text) {
    for (size_t i = begin; i < end; ++i) {
      double p[3];
      points->GetPoint(static_cast<vtkIdType>(i), p);
      text += "\n\t";
      // A point beyond the end of the id list is written with number 0.
      AppendPadded(text, i < m_NodeIds.size() ? m_NodeIds[i] : 0, m_NumberWidth);
      text += ',';
      for (int c = 0; c < 3; ++c) {
        // Right-aligned in the field, as the columns of a fixed format.
        const std::string real = FormatReal(p[c]);
        text += c == 0 ? "\t " : ",\t ";
        if (real.size() < kRealField) {
          text.append(kRealField - real.size(), ' ');
        }
        text += real;
      }
    }
  };
  ok = ok && WriteBlocks(file, static_cast<size_t>(count), format);
  m_ProgressDone = static_cast<int>(count);
  // The points are this method's to release, and only after WriteBlocks, since the formatter reads
  // coordinates through this pointer.
  if (points != nullptr) {
    points->Delete();
  }
  return ok ? 0 : 1;
}

// Groups the cells by material card first, then writes the element lines, then the sets with their
// sections. Cell order is kept in both outputs. It relies on the m_NodeIds and m_NumberWidth that
// WriteNodes left.
int ruvoOpExporterAbaqusFile::WriteElements(FILE* file)
{
  m_ElementSets.clear();
  m_SetOfMaterial.clear();
  vtkUnstructuredGrid* grid = GetInputGrid();
  const vtkIdType cells = grid != nullptr ? grid->GetNumberOfCells() : 0;
  int64_t* cards = cells > 0 ? GetMaterialsIndices() : nullptr;
  if (cells > 0 && cards == nullptr) {
    ruvoLogError(kSource, 215, "Material cards not available");
    return 1;
  }
  vtkIntArray* elementIds =
    grid != nullptr ? ruvoVMEMesh::GetElementsIDArrayFromGrid(grid) : nullptr;
  // An id array shorter than the cell count would be read past its end, so it is dropped as a
  // whole and the elements are numbered from 1.
  if (elementIds != nullptr && elementIds->GetNumberOfTuples() < cells) {
    elementIds = nullptr;
  }
  std::vector<int> ids(static_cast<size_t>(cells));
  // Sets in order of their card's first element. Cards are numbered from 1
  // up to the number of cards: a table finds a card's set, the map serves
  // any other number.
  const int numberOfCards = cells > 0 ? GetNumberOfMaterials() : 0;
  // One extra slot lets the card number be the index directly; slot 0 stays unused. -1 means the
  // card has no set yet.
  std::vector<int> setOfCard(static_cast<size_t>(numberOfCards) + 1, -1);
  for (vtkIdType i = 0; i < cells; ++i) {
    ids[i] = elementIds != nullptr ? elementIds->GetValue(i) : static_cast<int>(i + 1);
    const int c = static_cast<int32_t>(cards[i]);
    // emplace leaves an existing entry alone, so both branches give the place where this card's
    // set index is kept. Cells with cards 3, 1, 3 yield a first set for card 3 with the first and
    // third elements, and a second set for card 1.
    int* set = c >= 1 && c <= numberOfCards ? &setOfCard[static_cast<size_t>(c)]
                                            : &m_SetOfMaterial.emplace(c, -1).first->second;
    if (*set < 0) {
      *set = static_cast<int>(m_ElementSets.size());
      AbaqusElementSet added;
      added.Material = c;
      m_ElementSets.push_back(std::move(added));
    }
    m_ElementSets[static_cast<size_t>(*set)].ElementIds.push_back(ids[i]);
  }
  // Copies the table's findings into the map, so that it covers every card that received a set.
  // Cards without elements get no entry.
  for (int c = 1; c <= numberOfCards; ++c) {
    if (setOfCard[static_cast<size_t>(c)] >= 0) {
      m_SetOfMaterial[c] = setOfCard[static_cast<size_t>(c)];
    }
  }

  const vtkIdType points = grid != nullptr ? grid->GetNumberOfPoints() : 0;
  vtkCellArray* connectivity = grid != nullptr ? grid->GetCells() : nullptr;
  // The type names read with the mesh, in runs of cells; without them,
  // C3D<nodes>.
  std::vector<ruvoAbaqusElementTypes::Run> types;
  std::string problem;
  if (cells > 0 && ruvoAbaqusElementTypes::Load(m_Input, grid, types, problem) != 0) {
    ruvoLogWarning(kSource,
                   245,
                   ("The element types kept with the mesh do not fit its elements (" + problem +
                    "): C3D<nodes> is written (File: " + m_File + ")")
                     .c_str());
  }
  // First element of each block that opens a section of a type that is
  // not a solid element (-1: none), warned about once, in element order.
  const size_t block = ruvoOpExporterTextBlocks::kBlock;
  // The division rounds up so that a partly filled last block has a slot too. Each block writes
  // only its own slot, which keeps the formatter calls independent of one another.
  std::vector<vtkIdType> firstOdd((static_cast<size_t>(cells) + block - 1) / block, -1);
  auto format = [&](size_t begin, size_t end, std::string& text) {
    vtkNew<vtkIdList> cellPoints;
    // The size of the cell just before the block tells whether a new section starts at its first
    // cell. -1 matches no size, so the first cell of the mesh opens one.
    int previous =
      begin == 0 ? -1
                 : static_cast<int>(connectivity->GetCellSize(static_cast<vtkIdType>(begin) - 1));
    // The run of the cell `begin` is in, when the types are known.
    size_t run = 0;
    if (!types.empty()) {
      // Finds the last run that starts at or before begin: with runs starting at 0, 100 and 250,
      // cell 120 is in run 1. The first run has to start at cell 0, or the subtraction would go
      // below zero.
      run = static_cast<size_t>(
        std::upper_bound(
          types.begin(),
          types.end(),
          static_cast<int64_t>(begin),
          [](int64_t cell, const ruvoAbaqusElementTypes::Run& r) { return cell < r.FirstCell; }) -
        types.begin() - 1);
    }
    for (size_t c = begin; c < end; ++c) {
      const vtkIdType i = static_cast<vtkIdType>(c);
      grid->GetCellPoints(i, cellPoints);
      const int n = static_cast<int>(cellPoints->GetNumberOfIds());
      if (!types.empty()) {
        if (run + 1 < types.size() && types[run + 1].FirstCell == static_cast<int64_t>(c)) {
          ++run;
        }
        // The keyword line is written only at the run's own first cell, so a block that begins
        // inside a run does not repeat it.
        if (types[run].FirstCell == static_cast<int64_t>(c)) {
          if (c == 0) {
            text += '\n';
          }
          text += "*Element, type=";
          text += types[run].Name;
          text += '\n';
        }
      } else if (n != previous) {
        if (c == 0) {
          // End the last node line.
          text += '\n';
        }
        text += "*Element, type=C3D";
        AppendInt(text, n);
        text += '\n';
        previous = n;
        // A 13-node pyramid, for instance, is still written, as C3D13; its index is kept so that
        // report can name it.
        if (!IsSolidNodeCount(n) && firstOdd[begin / block] < 0) {
          firstOdd[begin / block] = i;
        }
      }
      text += '\t';
      AppendInt(text, ids[c]);
      text += ", ";
      const int* order = WedgeOrder(n);
      // A 20-node brick puts its number and ten nodes on the first line and ten nodes on the next.
      // The comma before the break marks the continuation, and skipping the break after the last
      // node avoids an empty line.
      for (int j = 0; j < n; ++j) {
        const vtkIdType p = cellPoints->GetId(order != nullptr ? order[j] : j);
        text += '\t';
        AppendPadded(
          text,
          (p >= 0 && p < points && p < static_cast<vtkIdType>(m_NodeIds.size())) ? m_NodeIds[p] : 0,
          m_NumberWidth);
        if (j + 1 < n) {
          text += ',';
          if ((j + 1) % kNodesPerElementLine == 0) {
            text += '\n';
          }
        }
      }
      text += '\n';
    }
  };
  bool warned = false;
  // The warning comes from here and not from the formatter, so that the flag spans blocks and one
  // message is given for the whole mesh.
  auto report = [&](size_t begin, size_t end) {
    const vtkIdType odd = firstOdd[begin / block];
    if (odd >= 0 && !warned) {
      warned = true;
      const int n = static_cast<int>(connectivity->GetCellSize(odd));
      std::string message = "Element " + std::to_string(ids[static_cast<size_t>(odd)]) + " has " +
                            std::to_string(n) + " nodes: C3D" + std::to_string(n) +
                            " is not an Abaqus solid element type (File: " + m_File + ")";
      ruvoLogWarning(kSource, 250, message.c_str());
    }
    ReportItems(begin, end);
    return true;
  };
  auto put = [file](const std::string& text) { return ruvoOpExporterTextBlocks::Put(file, text); };
  bool ok = ruvoOpExporterTextBlocks::WriteInOrder(static_cast<size_t>(cells), format, put, report);
  std::string text;
  if (cells == 0) {
    // No elements: end the last node line.
    text += '\n';
  }

  ok = ok && ruvoOpExporterTextBlocks::Put(file, text);

  // The sets, one after another, as one run of element ids: the text of an
  // id depends only on its set and its place in it.
  std::vector<size_t> setStart(m_ElementSets.size() + 1, 0);
  for (size_t s = 0; s < m_ElementSets.size(); ++s) {
    setStart[s + 1] = setStart[s] + m_ElementSets[s].ElementIds.size();
  }
  auto formatSets = [&](size_t begin, size_t end, std::string& out) {
    // The last set that starts at or before begin. A set is created together with its first
    // element, so no two sets share a start.
    size_t s = static_cast<size_t>(std::upper_bound(setStart.begin(), setStart.end(), begin) -
                                   setStart.begin() - 1);
    for (size_t g = begin; g < end; ++g) {
      while (g >= setStart[s + 1]) {
        ++s;
      }
      const AbaqusElementSet& set = m_ElementSets[s];
      const int number = static_cast<int>(s + 1);
      const size_t count = set.ElementIds.size();
      const size_t k = g - setStart[s];
      if (k == 0) {
        out += "*Elset, elset=Set_";
        AppendInt(out, number);
        out += '\n';
      }
      AppendInt(out, set.ElementIds[k]);
      if (k + 1 < count) {
        out += ", ";
      }
      // With 20 ids the line breaks after the 16th and the end of the set closes the second line.
      // With exactly 16 this break already closes the line, which is why the test below adds none.
      if ((k + 1) % kIdsPerSetLine == 0) {
        out += '\n';
      }
      if (k + 1 == count) {
        if (count % kIdsPerSetLine != 0) {
          out += '\n';
        }
        // The section follows its set at once, so the set is defined before it is used.
        out += "*Solid Section, elset=Set_";
        AppendInt(out, number);
        out += ", material=Mat_";
        AppendInt(out, set.Material);
        out += '\n';
      }
    }
  };
  ok = ok && ruvoOpExporterTextBlocks::WriteInOrder(
               setStart.back(), formatSets, put, [](size_t, size_t) { return true; });
  return ok ? 0 : 1;
}
