// The geometry of a legacy VTK file: cell lists in both layouts, cell
// types, the dimensions of structured data and what the whole geometry
// must agree on; the unstructured grid put together at its end.
#include "ruvoVTKLegacyParser.h"

#include "ruvoCellTypeNodes.h"
#include "ruvoThreads.h"
#include "ruvoVTKLegacyMeshTypes.h"

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkPoints.h>
#include <vtkTypeInt64Array.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace ruvoVTKLegacy {

using ruvoVTKLegacyMeshTypes::FromBigEndian;

namespace {

// Whether each type 0 .. 255 is one the grid builder takes; made once.
struct CellTypeTable
{
  CellTypeTable()
  {
    for (int t = 0; t < 256; ++t) {
      Supported[t] = ruvoCellTypeNodeCount(t) >= 0;
    }
  }
  // The range is tested before the table is read, so a type such as -1 or 300 from the file gives
  // false and not a read outside the table.
  bool operator()(Int type) const { return type >= 0 && type <= 255 && Supported[type]; }
  bool Supported[256];
};

const CellTypeTable& SupportedCellType()
{
  // A local static is built once, on the first call. The callers fetch it before the workers
  // start, so the workers only read it.
  static const CellTypeTable table;
  return table;
}

std::string Unsupported(std::size_t cell, Int type)
{
  return "cell " + std::to_string(cell) + " has the unsupported type " + std::to_string(type);
}

// Values per part of a range checked on the worker threads.
constexpr std::size_t kPart = 1 << 16;

std::size_t Parts(std::size_t n)
{
  // Rounds up: 65536 values make one part, 65537 make two and none make no part.
  return (n + kPart - 1) / kPart;
}

// Runs part(p, begin, end) for the Parts(n) parts of [0, n) on the workers.
template<class Part>
void ForParts(std::size_t n, const Part& part)
{
  // The parts are handed out one by one, and each knows its number p, so a caller can keep one
  // result slot per part and needs no lock. The last part ends at n: with 70000 values, part 1
  // covers 65536 to 69999.
  ruvoThreads::For(Parts(n), 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) {
      part(p, p * kPart, std::min(n, (p + 1) * kPart));
    }
  });
}

// The first index in [0, n) for which `bad(i)` holds, n when none does.
template<class Bad>
std::size_t FirstWhere(std::size_t n, const Bad& bad)
{
  // Each slot starts as n, meaning none found. A part stops at its own first hit, and the smallest
  // slot is the first hit overall, whichever worker finishes first. `bad` runs on several threads
  // and may be called for indices behind the first hit, so it must not touch shared state without
  // care.
  std::vector<std::size_t> first(Parts(n), n);
  ForParts(n, [&](std::size_t p, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      if (bad(i)) {
        first[p] = i;
        return;
      }
    }
  });
  return first.empty() ? n : *std::min_element(first.begin(), first.end());
}

} // namespace

// One cell list (VERTICES, LINES, POLYGONS, TRIANGLE_STRIPS, CELLS) in the
// layout of the file's version; with `keepSizes` each cell's size is kept.
// Cells of fewer than `minimum` points are refused.
bool Parser::CellList(Int& cells, bool keepSizes, Int minimum)
{
  Int first = 0;
  Int second = 0;
  // The two numbers mean different things in the two layouts. For two triangles, version 5 gives 3
  // offsets and a connectivity size of 6; the older layout gives 2 cells and a list size of 8,
  // since each cell's point count is part of the list.
  if (m_Major >= 5) {
    if (!Integer(first, 0, LLONG_MAX, "offsets count") ||
        !Integer(second, 0, LLONG_MAX, "connectivity size")) {
      return false;
    }
    // The grid builder takes at least one cell.
    if (first < 2) {
      NoGrid();
    }
    // No offsets at all stand for no cells, and no OFFSETS or CONNECTIVITY block is read after
    // them.
    if (first == 0) {
      if (second != 0) {
        return Fail("connectivity without offsets");
      }
      cells = 0;
      return true;
    }
    if (!Offsets(first, second, minimum, keepSizes)) {
      return false;
    }
    cells = first - 1;
    return true;
  }
  // The limit of INT_MAX also keeps products such as 2 * first and second * 4 in LegacyCells
  // within 64 bits.
  if (!Integer(first, 0, INT_MAX, "cell count") || !Integer(second, 0, INT_MAX, "list size") ||
      !LegacyCells(first, second, minimum, keepSizes)) {
    return false;
  }
  cells = first;
  return true;
}

// OFFSETS <type> and CONNECTIVITY <type> with their data.
bool Parser::Offsets(Int first, Int second, Int minimum, bool keepSizes)
{
  std::string keyword;
  std::string offsetsType;
  std::string_view raw;
  std::string_view rawType;
  if (!Keyword(keyword, "OFFSETS keyword", &raw)) {
    return false;
  }
  if (keyword != "offsets") {
    return Fail("OFFSETS expected");
  }
  if (!Keyword(offsetsType, "offsets data type", &rawType)) {
    return false;
  }
  if (offsetsType != "int" && offsetsType != "long" && offsetsType != "vtkidtype" &&
      offsetsType != "vtktypeint64") {
    return Fail("offsets of data type '" + offsetsType + "' cannot be read");
  }
  // The grid builder takes only this exact spelling and type. Other accepted forms are read and
  // checked all the same, but without a grid.
  if (raw != "OFFSETS" || rawType != "vtktypeint64") {
    NoGrid();
  }
  // How many offsets earlier runs held, and the last of them. The sink may get the values in
  // several runs, so both must outlive one call.
  Int index = 0;
  Int previous = 0;
  const Int connectivity = second;
  const Sink offset = [&](const Int* values, std::size_t n, std::size_t, std::size_t& bad) {
    // Offset j against the one before it: 1 out of order, 2 too large a
    // cell, 0 sound.
    const auto fault = [&](std::size_t j) {
      const Int value = values[j];
      const Int before = j > 0 ? values[j - 1] : previous;
      // The very first offset has none before it: it must be 0 and closes no cell, so the minimum
      // does not apply to it. With a connectivity size of 6 and a minimum of 3, the offsets 0 3 6
      // are sound, while in 0 3 5 the last one makes a cell of 2 points and is refused.
      const bool first = index == 0 && j == 0;
      if ((first && value != 0) || value < before || value > connectivity ||
          (!first && value - before < minimum)) {
        return 1;
      }
      // Sizes that are kept go into m_CellSizes as int, so a larger cell must be refused before
      // the cast.
      return !first && keepSizes && value - before > INT_MAX ? 2 : 0;
    };
    bad = FirstWhere(n, [&](std::size_t j) { return fault(j) != 0; });
    if (bad < n) {
      m_Pending = fault(bad) == 2
                    ? std::string("a cell is too large")
                    : "offset " + std::to_string(index + static_cast<Int>(bad)) + " (" +
                        std::to_string(values[bad]) +
                        ") is out of order, beyond the connectivity size " +
                        std::to_string(connectivity) + " or makes a cell of too few points";
      return false;
    }
    // Stored offsets give the sizes later.
    if (keepSizes && !m_Build) {
      // A size is the difference of two offsets, so the first run starts at its second value: 0 3
      // 7 gives the sizes 3 and 4. Later runs start at 0 and use `previous`.
      for (std::size_t j = index == 0 ? 1 : 0; j < n; ++j) {
        m_CellSizes.push_back(static_cast<int>(values[j] - (j > 0 ? values[j - 1] : previous)));
      }
    }
    // Moved on only after the whole run was found sound and its sizes were taken, as both steps
    // above need the old values. A run handed to the sink is never empty, so the last element
    // exists.
    previous = values[n - 1];
    index += static_cast<Int>(n);
    return true;
  };
  // The suffix is in place while the block is read and is cut off again after success: 8
  // characters here, 13 for the connectivity below. Changing one text means changing its number
  // too.
  m_Section += " OFFSETS";
  if (keepSizes) {
    m_CellSizes.clear();
    if (!m_Build) {
      // The reserve is bounded by the bytes left and not by the declared count alone: an offset
      // takes at least 4 bytes in binary, or a digit and a separator in ASCII, with one more for
      // the last.
      m_CellSizes.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(first - 1, m_Text.Left() / (m_Binary ? 4 : 2) + 1)));
    }
  }
  vtkSmartPointer<vtkDataArray> offsets;
  if (!Array(offsetsType, rawType, first, 1, &offsets, &offset)) {
    return false;
  }
  // The sink only keeps offsets from going beyond the connectivity size. The last one must also
  // reach it, or some ids would belong to no cell.
  if (previous != connectivity) {
    return Fail("the last offset " + std::to_string(previous) + " is not the connectivity size " +
                std::to_string(connectivity));
  }
  m_Section.resize(m_Section.size() - 8);
  // Kept even if the grid is given up later, for instance by the spelling of CONNECTIVITY. The
  // sizes were then not collected in m_CellSizes, and EndCells must still get them from here.
  m_Offsets = vtkTypeInt64Array::SafeDownCast(offsets);
  std::string connectivityType;
  if (!Keyword(keyword, "CONNECTIVITY keyword", &raw)) {
    return false;
  }
  if (keyword != "connectivity") {
    return Fail("CONNECTIVITY expected");
  }
  if (!Keyword(connectivityType, "connectivity data type", &rawType)) {
    return false;
  }
  if (connectivityType != offsetsType) {
    return Fail("offsets and connectivity differ in data type");
  }
  if (raw != "CONNECTIVITY" || rawType != "vtktypeint64") {
    NoGrid();
  }
  Int position = 0;
  const Sink id = [&](const Int* values, std::size_t n, std::size_t, std::size_t& bad) {
    // The first negative id and the largest, in one pass on the workers.
    std::vector<std::size_t> negative(Parts(n), n);
    std::vector<Int> max(negative.size(), -1);
    ForParts(n, [&](std::size_t p, std::size_t begin, std::size_t end) {
      Int m = -1;
      Int low = 0;
      for (std::size_t i = begin; i < end; ++i) {
        m = std::max(m, values[i]);
        low = std::min(low, values[i]);
      }
      max[p] = m;
      // The loop above only takes the extremes, without a branch per id. The position of a
      // negative id is searched for in a second pass over the part, and only when there is one.
      if (low < 0) {
        negative[p] = static_cast<std::size_t>(
          std::find_if(values + begin, values + end, [](Int v) { return v < 0; }) - values);
      }
    });
    bad = *std::min_element(negative.begin(), negative.end());
    if (bad < n) {
      m_Pending = "connectivity entry " + std::to_string(position + static_cast<Int>(bad)) +
                  " names point " + std::to_string(values[bad]);
      return false;
    }
    // The ids cannot be compared with the point count here; EndCells does so with this maximum
    // once the geometry is complete.
    m_MaxId = std::max(m_MaxId, *std::max_element(max.begin(), max.end()));
    position += static_cast<Int>(n);
    return true;
  };
  m_Section += " CONNECTIVITY";
  vtkSmartPointer<vtkDataArray> ids;
  if (!Array(connectivityType, rawType, connectivity, 1, &ids, &id)) {
    return false;
  }
  m_Section.resize(m_Section.size() - 13);
  if (m_Build) {
    m_Connectivity = vtkTypeInt64Array::SafeDownCast(ids);
  }
  return true;
}

// The "n size" layout: for each cell its point count and its points. The
// grid builder turns it into offsets and connectivity as it goes.
bool Parser::LegacyCells(Int first, Int second, Int minimum, bool keepSizes)
{
  // Reads the list in one pass, in which counts and ids alternate. The list 3 0 1 2 3 2 1 3 for
  // two cells becomes the offsets 0 3 6 and the connectivity 0 1 2 2 1 3. Without a grid the same
  // pass only checks the values and keeps the sizes if asked.
  if (keepSizes) {
    m_CellSizes.clear();
  }
  // Built when every cell has a point and the list fits in what is left.
  vtkSmartPointer<vtkTypeInt64Array> offsets;
  vtkSmartPointer<vtkTypeInt64Array> ids;
  vtkTypeInt64* off = nullptr;
  vtkTypeInt64* conn = nullptr;
  // With at least one point per cell, each cell takes two entries or more, and each entry takes at
  // least one byte, which bounds the two allocations by the rest of the file. For two cells in a
  // list of 8 they hold 3 offsets and 6 ids.
  if (m_Build && first >= 1 && second >= 2 * first &&
      static_cast<std::uint64_t>(second) <= m_Text.Left()) {
    offsets = vtkSmartPointer<vtkTypeInt64Array>::New();
    offsets->SetNumberOfValues(first + 1);
    ids = vtkSmartPointer<vtkTypeInt64Array>::New();
    ids->SetNumberOfValues(second - first);
    off = offsets->GetPointer(0);
    conn = ids->GetPointer(0);
  } else {
    NoGrid();
  }
  // The connectivity holds second - first ids; a count may not take the
  // room of the counts still to come.
  const Int room = second - first;
  // `found`, `left` and `used` are kept outside the sink because a run may end in the middle of a
  // cell, which the next call then goes on with.
  Int found = 0;
  Int left = -1; // ids still to come in the current cell; -1 between cells
  Int used = 0;
  const Sink take = [&](const Int* values, std::size_t n, std::size_t, std::size_t& bad) {
    for (std::size_t j = 0; j < n;) {
      if (left < 0) {
        const Int value = values[j];
        // No cell can have more points than the list has entries. As the list size is at most
        // INT_MAX, this also makes the cast to int below keep the value.
        if (value < minimum || value > second) {
          m_Pending = "cell " + std::to_string(found) + " has " + std::to_string(value) + " points";
          bad = j;
          return false;
        }
        // Stored offsets give the sizes later.
        if (keepSizes && offsets == nullptr) {
          m_CellSizes.push_back(static_cast<int>(value));
        }
        if (off != nullptr) {
          // Guards the two arrays: a further cell, or ids beyond the room, would be written past
          // their end. With room for 6 ids and 4 used, a count of 3 is too many. Writing stops by
          // clearing the pointers, while the checks of the values go on.
          if (found >= first || value > room - used) {
            // The list does not hold its cells; it is refused at its end.
            off = nullptr;
            conn = nullptr;
          } else {
            off[found] = used;
          }
        }
        ++found;
        // A cell without points is followed directly by the next count, so it must not leave
        // `left` at 0, which would be taken for an open cell.
        left = value == 0 ? -1 : value;
        ++j;
        continue;
      }
      // The ids of the current cell that this run holds.
      const std::size_t ids = std::min(static_cast<std::size_t>(left), n - j);
      // Without a branch per id; a negative one is looked for only when
      // there is one.
      Int max = m_MaxId;
      Int min = 0;
      for (std::size_t k = j; k < j + ids; ++k) {
        max = std::max(max, values[k]);
        min = std::min(min, values[k]);
        if (conn != nullptr) {
          conn[used + static_cast<Int>(k - j)] = values[k];
        }
      }
      if (min < 0) {
        bad = static_cast<std::size_t>(
          std::find_if(values + j, values + j + ids, [](Int v) { return v < 0; }) - values);
        m_Pending =
          "cell " + std::to_string(found - 1) + " names point " + std::to_string(values[bad]);
        return false;
      }
      // Set only after the test for negative ids, so a refused run leaves the maximum as it was.
      m_MaxId = max;
      if (conn != nullptr) {
        used += static_cast<Int>(ids);
      }
      left -= static_cast<Int>(ids);
      j += ids;
      if (left == 0) {
        left = -1;
      }
    }
    return true;
  };
  if (m_Binary || second == 0) {
    if (!BlankRestOfLine(second > 0)) {
      return false;
    }
  }
  // Entries are 4-byte ints in binary data, and Integers does not test whether they fit in the
  // file.
  if (m_Binary && static_cast<std::uint64_t>(second) * 4 > m_Text.Left()) {
    return Skip(static_cast<std::uint64_t>(second) * 4);
  }
  if (!Integers(*FindType("int"), static_cast<std::size_t>(second), "cell list entry", take)) {
    return false;
  }
  // A negative `left` means that the list ended exactly between two cells. The list 3 0 1 2 1 3 1
  // 4 has 8 entries but holds three cells, so it is refused when two were declared.
  if (left >= 0 || found != first) {
    return Fail(std::to_string(first) + " cells declared, the list of " + std::to_string(second) +
                " entries holds " + std::to_string(found) + (left >= 0 ? " and a cut cell" : ""));
  }
  // `off` is still set only if each cell had its room. As the list has just been found to hold
  // exactly `first` cells, `used` equals the size of the connectivity and closes the last cell.
  if (off != nullptr) {
    off[first] = used;
    m_Offsets = offsets;
    m_Connectivity = ids;
  }
  return true;
}

bool Parser::CellTypes()
{
  Int count = 0;
  if (!Integer(count, 0, INT_MAX, "cell type count")) {
    return false;
  }
  // Binary types begin on the next line, and a count of 0 leaves nothing to read, so the rest of
  // the line must be blank; ASCII types may follow on the same line.
  if (m_Binary || count == 0) {
    if (!BlankRestOfLine(count > 0)) {
      return false;
    }
  }
  if (m_Binary && static_cast<std::uint64_t>(count) * 4 > m_Text.Left()) {
    return Skip(static_cast<std::uint64_t>(count) * 4);
  }
  // No more types than bytes left.
  m_CellTypes = vtkSmartPointer<vtkUnsignedCharArray>::New();
  // The size may be smaller than the declared count, but each value takes at least one byte, so
  // the index in the scan below stays within the array. If the file then holds fewer types than
  // declared, the reading fails, so after success the size equals the count.
  m_CellTypes->SetNumberOfValues(std::min<std::uint64_t>(count, m_Text.Left()));
  unsigned char* out = m_CellTypes->GetPointer(0);
  if (m_Binary) {
    m_RunStart = m_Text.Pos();
    const char* from = m_Text.Data() + m_RunStart;
    const auto n = static_cast<std::size_t>(count);
    const CellTypeTable& supported = SupportedCellType();
    const std::size_t bad = FirstWhere(n, [&](std::size_t i) {
      const Int type = FromBigEndian<std::int32_t>(from + 4 * i);
      // Stored before the type is judged, and cut to a byte: 266 would be kept as 10. That does no
      // harm, because the test uses the full value and refuses it. Each worker writes only its own
      // elements.
      out[i] = static_cast<unsigned char>(type);
      return !supported(type);
    });
    if (bad < n) {
      // The type is read from the file again for the message, since the array holds only its low
      // byte.
      return Refuse(bad, Unsupported(bad, FromBigEndian<std::int32_t>(from + 4 * bad)));
    }
    m_Text.SetPos(m_RunStart + n * 4);
  } else {
    const Type& integer = *FindType("int");
    const CellTypeTable& supported = SupportedCellType();
    const ScanResult scan = m_Text.Scan(
      static_cast<std::size_t>(count), [&](std::size_t i, const char* b, const char* e) {
        bool negative = false;
        std::uint64_t magnitude = 0;
        if (!ruvoVTKLegacyScan::ParseInteger(b, e, negative, magnitude) ||
            !ruvoVTKLegacyScan::InRange(negative, magnitude, integer.Min, integer.Max)) {
          return 2;
        }
        const Int type = ruvoVTKLegacyScan::SignedValue(negative, magnitude);
        // Code 3 marks a proper integer that is no accepted type, and code 2 a word that is no
        // integer in range, so that each gets its own message below.
        if (!supported(type)) {
          return 3;
        }
        out[i] = static_cast<unsigned char>(type);
        return 0;
      });
    if (scan.Bad != ScanResult::kNone && scan.Code == 3) {
      bool negative = false;
      std::uint64_t magnitude = 0;
      // The scan hands back only the word, so its value is parsed once more for the message. The
      // word was parsed with success before, which is why the result is not tested.
      ruvoVTKLegacyScan::ParseInteger(scan.Word, negative, magnitude);
      return Fail(Unsupported(scan.Bad, ruvoVTKLegacyScan::SignedValue(negative, magnitude)));
    }
    if (!ScanFault(scan, integer, 0, "cell type")) {
      return false;
    }
    if (scan.Found < static_cast<std::size_t>(count)) {
      return Fail("the file ends before the cell type");
    }
  }
  m_TypesRead = true;
  return true;
}

bool Parser::Dimensions()
{
  for (Int& dim : m_Dims) {
    if (!Integer(dim, 0, INT_MAX, "dimension")) {
      return false;
    }
  }
  Int product = 0;
  // The product is not kept. It is formed here to show that it fits, so that EndStructured can
  // multiply the dimensions without a test.
  if (!MultiplyFits(m_Dims[0], m_Dims[1], product) || !MultiplyFits(product, m_Dims[2], product)) {
    return Fail("the dimensions overflow");
  }
  return true;
}

bool Parser::EndGeometry()
{
  m_Section = "data set";
  if (m_Kind == Kind::PolyData || m_Kind == Kind::UnstructuredGrid) {
    // The result is held back so that the sizes and offsets are released whether the cells were
    // good or not. clear() alone would keep the memory of the sizes.
    const bool good = EndCells();
    m_CellSizes.clear();
    m_CellSizes.shrink_to_fit();
    m_Offsets = nullptr;
    return good;
  }
  return EndStructured();
}

bool Parser::EndCells()
{
  // A negative count means that there were no POINTS. It is taken as 0, so a cell that names a
  // point is then refused by the next test.
  if (m_Points < 0) {
    m_Points = 0;
  }
  // Ids count from 0: with 8 points the largest allowed is 7. Testing the maximum covers all ids,
  // as negative ones were refused while reading.
  if (m_MaxId >= m_Points) {
    return Fail("a cell names point " + std::to_string(m_MaxId) + ", but there are " +
                std::to_string(m_Points) + " points");
  }
  if (m_Kind != Kind::UnstructuredGrid) {
    return true;
  }
  if (m_CellsRead != m_TypesRead) {
    return Fail("CELLS and CELL_TYPES come only together");
  }
  if (m_Step != 3) {
    NoGrid();
  }
  if (!m_CellsRead) {
    return true;
  }
  const auto types = static_cast<std::size_t>(m_CellTypes->GetNumberOfValues());
  // The sizes come from the stored offsets if there are any, otherwise from the list collected
  // while reading. There is one offset more than there are cells.
  const vtkTypeInt64* offsets = m_Offsets != nullptr ? m_Offsets->GetPointer(0) : nullptr;
  const std::size_t sizes = offsets != nullptr
                              ? static_cast<std::size_t>(m_Offsets->GetNumberOfValues() - 1)
                              : m_CellSizes.size();
  // The loop below uses one index for types and sizes alike, so the counts must agree before it
  // starts.
  if (static_cast<Int>(types) != m_Cells || sizes != types) {
    return Fail(std::to_string(m_Cells) + " cells, but " + std::to_string(types) + " cell types");
  }
  // The sizes each type allows: exactly `expected` (0: any), at least
  // `minimum`; the grid builder takes the cells of a fixed size.
  int expected[256];
  int minimum[256];
  bool fixed[256];
  // Worked out once per type, not once per cell. A triangle (5) gets expected 3 and minimum 3; a
  // polygon (7) gets expected 0, meaning any count, and minimum 3.
  for (int t = 0; t < 256; ++t) {
    expected[t] = ruvoCellTypeNodeCount(t);
    minimum[t] = ruvoCellTypeMinimumNodeCount(t);
    fixed[t] = ruvoVTKLegacyMeshTypes::PointsOfCell(t) != 0;
  }
  const unsigned char* type = m_CellTypes->GetPointer(0);
  const auto size = [&](std::size_t c) {
    return offsets != nullptr ? offsets[c + 1] - offsets[c] : Int(m_CellSizes[c]);
  };
  // The first cell whose size its type refuses, and whether all are of a
  // fixed size, in one pass on the workers.
  std::vector<std::size_t> first(Parts(types), types);
  // Elements of type char and not bool: std::vector<bool> packs its elements into shared words,
  // and workers writing neighbouring slots would then race.
  std::vector<char> variable(first.size(), 0);
  ForParts(types, [&](std::size_t p, std::size_t begin, std::size_t end) {
    bool all = true;
    for (std::size_t c = begin; c < end; ++c) {
      const int t = type[c];
      const Int points = size(c);
      // A triangle of 4 points fails the first test and a polygon of 2 the second. The empty cell
      // needs the third: its expected count of 0 would otherwise be read as any number of points.
      if ((expected[t] > 0 && points != expected[t]) || points < minimum[t] ||
          (t == 0 && points != 0)) {
        first[p] = c;
        break;
      }
      all = all && fixed[t];
    }
    // After a break this slot says nothing about the rest of the part, but the cells are then
    // refused before it is looked at.
    variable[p] = all ? 0 : 1;
  });
  const std::size_t bad = first.empty() ? types : *std::min_element(first.begin(), first.end());
  if (bad < types) {
    return Fail("cell " + std::to_string(bad) + " of type " + std::to_string(type[bad]) + " has " +
                std::to_string(size(bad)) + " points");
  }
  if (std::find(variable.begin(), variable.end(), 1) != variable.end()) {
    NoGrid();
  }
  // Comes last, so the grid is put together only after the point ids, the counts and the size of
  // each cell were found to agree.
  if (m_Build) {
    m_Grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetData(m_PointArray);
    m_Grid->SetPoints(points);
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    cells->SetData(m_Offsets, m_Connectivity);
    m_Grid->SetCells(m_CellTypes, cells);
    m_PointArray = nullptr;
    m_Connectivity = nullptr;
  }
  return true;
}

bool Parser::EndStructured()
{
  // A negative dimension means that none were read; dimensions from the file are 0 or more.
  if (m_Dims[0] < 0) {
    return Fail("no DIMENSIONS");
  }
  Int points = m_Dims[0] * m_Dims[1] * m_Dims[2];
  // There is one cell fewer than points along each axis, and a flat axis counts as one. Dimensions
  // 4 3 1 give 12 points and 3 * 2 * 1 = 6 cells, and 1 1 1 gives a single cell. With a dimension
  // of 0 there are no points, and the product must start at 0 to give no cells.
  Int cells = points == 0 ? 0 : 1;
  for (Int dim : m_Dims) {
    cells *= dim > 1 ? dim - 1 : 1;
  }
  if (m_Kind == Kind::StructuredGrid) {
    // A grid without points may leave out POINTS, but if the section is there, its count must
    // match. A count of -1 for a missing section is shown as 0 in the message.
    if (points > 0 || m_Points >= 0) {
      if (m_Points != points) {
        return Fail("the dimensions give " + std::to_string(points) + " points, POINTS has " +
                    std::to_string(std::max<Int>(m_Points, 0)));
      }
    }
  } else if (m_Kind == Kind::RectilinearGrid) {
    for (int a = 0; a < 3; ++a) {
      // The same rule for each axis: the coordinates may be missing only if the grid has no
      // points, and otherwise there must be as many as the dimension says.
      if ((points > 0 || m_Coordinates[a] >= 0) && m_Coordinates[a] != m_Dims[a]) {
        return Fail(std::string("the ") + static_cast<char>('X' + a) +
                    " coordinates do not match the dimensions");
      }
    }
  }
  // From here on both counts follow from the dimensions, whichever structured kind the data set
  // is.
  m_Points = points;
  m_Cells = cells;
  return true;
}

} // namespace ruvoVTKLegacy
