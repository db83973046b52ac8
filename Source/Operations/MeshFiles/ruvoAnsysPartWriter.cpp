/*
 * Writes the reader cache from a parsed model: it removes definitions that a later one replaces,
 * builds lookup tables, then writes the elements of each part and the material table. DropRepeats
 * belongs before Prepare, so that the skipped elements Prepare counts leave out replaced ones.
 * WritePart relies on the tables of Prepare to filter and check elements. Worker threads only
 * format text into their own buffers; the calling thread opens files, writes them and words the
 * faults.
 */
#include "ruvoAnsysPartWriter.h"

#include "ruvoAnsysElementTypes.h"
#include "ruvoAnsysFields.h"
#include "ruvoCacheLineWriter.h"
#include "ruvoLineBlocks.h"
#include "ruvoLog.h"
#include "ruvoMeshReaderCache.h"
#include "ruvoScan.h"
#include "ruvoThreads.h"
#include "ruvoUtilities.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <unordered_map>

using namespace ruvoAnsysElementTypes;
using ruvoAnsysFields::IntRange;
using ruvoAnsysFields::IntText;

namespace {
const char* const kSource = ruvoAnsysModel::LogSource;
} // namespace

ruvoAnsysPartWriter::ruvoAnsysPartWriter(ruvoAnsysModel& model,
                                         const ruvoMeshReaderCache& cache,
                                         const std::string& fileName)
  : m_Model(model)
  , m_Cache(cache)
  , m_FileName(fileName)
{
}

// The number passed here identifies the message in the log; it is not a line of the mesh file.
void ruvoAnsysPartWriter::ReportWarning(int sourceLine, const std::string& message) const
{
  const std::string text = "File " + m_FileName + ": " + message;
  ruvoLogWarning(kSource, sourceLine, text.c_str());
}

// Sets drop to 1 at each position whose number comes again later, so the last definition stays,
// and returns whether there was any. For 5, 7, 5, 5 drop becomes 1, 0, 1, 0, and positions 2 and 3
// are both reported against position 0. Both branches below give the same marks and the same order
// of repeats.
template<class LineOf>
bool ruvoAnsysPartWriter::MarkRepeats(const std::vector<int>& numbers,
                                      const char* what,
                                      LineOf&& lineOf,
                                      std::vector<char>& drop) const
{
  // Each repeat with the first definition of its number, in file order.
  std::vector<std::pair<int, int>> repeats;
  drop.assign(numbers.size(), 0);
  if (numbers.empty()) {
    return false;
  }
  const auto range = std::minmax_element(numbers.begin(), numbers.end());
  const int64_t low = *range.first;
  const int64_t span = static_cast<int64_t>(*range.second) - low + 1;
  // A table serves when the numbers lie close together: 1000 numbers may span up to 5024 values.
  // Widely spread numbers are sorted instead, so memory follows their count and not their span.
  // The span is 64-bit because the distance between two ints can exceed an int.
  if (span <= 4 * static_cast<int64_t>(numbers.size()) + 1024) {
    // The last position of each number, by number.
    std::vector<int> last(static_cast<std::size_t>(span), -1);
    std::unordered_map<int, int> firstOf;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      int& slot = last[static_cast<std::size_t>(numbers[i] - low)];
      if (slot >= 0) {
        drop[static_cast<std::size_t>(slot)] = 1;
        // At the first repeat, slot still holds the position of the first definition. Later calls
        // of emplace leave that entry alone, so each warning names the first definition and not
        // the previous one.
        const int first = firstOf.emplace(numbers[i], slot).first->second;
        repeats.emplace_back(static_cast<int>(i), first);
      }
      slot = static_cast<int>(i);
    }
  } else {
    // Positions by number, a repeat after its earlier definitions.
    std::vector<std::pair<int, int>> sorted(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      sorted[i] = { numbers[i], static_cast<int>(i) };
    }
    std::sort(sorted.begin(), sorted.end());
    std::size_t first = 0;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
      if (sorted[i].first != sorted[i - 1].first) {
        first = i;
        continue;
      }
      // Equal numbers stand next to each other with rising positions, so the entry before a repeat
      // is the one it replaces, while `first` stays at the start of the group.
      drop[static_cast<std::size_t>(sorted[i - 1].second)] = 1;
      repeats.emplace_back(sorted[i].second, sorted[first].second);
    }
    // The repeats were found by number; sorting by position brings the warnings back into file
    // order.
    std::sort(repeats.begin(), repeats.end());
  }
  // A few warnings name their lines; the rest are counted.
  const std::size_t named = 10;
  for (std::size_t r = 0; r < repeats.size() && r < named; ++r) {
    const std::string text =
      "File " + m_FileName + ", line " + std::to_string(lineOf(repeats[r].first)) + ": " + what +
      " number " + std::to_string(numbers[static_cast<std::size_t>(repeats[r].first)]) +
      " is defined again (first at line " + std::to_string(lineOf(repeats[r].second)) +
      "); the later definition replaces the earlier";
    ruvoLogWarning(kSource, 90, text.c_str());
  }
  if (repeats.size() > named) {
    ReportWarning(92,
                  std::to_string(repeats.size() - named) + " more " + what +
                    " numbers are defined again; each later definition replaces the earlier");
  }
  return !repeats.empty();
}

// Returns 1 only when the node cache cannot be rewritten. Rising numbers cannot repeat, so the
// usual file costs no search here.
int ruvoAnsysPartWriter::DropRepeats(const std::string& nodesCacheName)
{
  std::vector<char> drop;
  if (!m_Model.NodeIdsRising && DropNodeRepeats(nodesCacheName, drop) != 0) {
    return 1;
  }
  std::vector<ruvoAnsysModel::ElementRecord>& elements = m_Model.Elements;
  if (!m_Model.ElementIdsRising) {
    std::vector<int> ids(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
      ids[i] = elements[i].Id;
    }
    const auto lineOf = [&](int i) { return elements[static_cast<std::size_t>(i)].Line; };
    // Moves the kept records forward in place, in file order; kept never passes i, so no unread
    // record is overwritten. The node numbers of dropped elements stay in ElementNodes, because
    // the FirstNode indexes of the others depend on their places.
    if (MarkRepeats(ids, "element", lineOf, drop)) {
      std::size_t kept = 0;
      for (std::size_t i = 0; i < elements.size(); ++i) {
        if (!drop[i]) {
          elements[kept++] = elements[i];
        }
      }
      elements.resize(kept);
    }
  }
  return 0;
}

// Copies the kept lines to a second file, which takes the place of the cache only once it is
// written and closed without error. The node list in memory changes after that, so its rows and
// the lines of the cache keep matching, and a failure leaves the list as it was.
int ruvoAnsysPartWriter::DropNodeRepeats(const std::string& nodesCacheName, std::vector<char>& drop)
{
  std::vector<int>& ids = m_Model.NodeIds;
  ruvoLineRuns::Runs& lines = m_Model.NodeLines;
  const auto lineOf = [&](int i) {
    return ruvoLineRuns::LineOf(lines, static_cast<std::size_t>(i));
  };
  if (!MarkRepeats(ids, "node", lineOf, drop)) {
    return 0;
  }
  // The cache holds one line per node, in the order of the numbers.
  const std::string kept = nodesCacheName + ".kept";
  FILE* in = ruvoOpenFileWithRetry(nodesCacheName.c_str(), "r");
  FILE* out = in ? ruvoOpenFileWithRetry(kept.c_str(), "w") : nullptr;
  bool ok = in && out;
  std::size_t row = 0;
  std::size_t write = 0;
  bool atLineStart = true;
  bool keep = true;
  char buffer[1 << 16];
  while (ok) {
    const std::size_t n = std::fread(buffer, 1, sizeof(buffer), in);
    if (n == 0) {
      break;
    }
    // A line may run across two reads. Its beginning is written after the loop below, and since
    // atLineStart is then false, the next buffer continues it from index 0 with the same keep
    // decision.
    std::size_t from = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (atLineStart) {
        // Rows past the end of the marks are kept.
        keep = row >= drop.size() || !drop[row];
        from = k;
        atLineStart = false;
      }
      if (buffer[k] == '\n') {
        if (keep && std::fwrite(buffer + from, 1, k + 1 - from, out) != k + 1 - from) {
          ok = false;
        }
        ++row;
        atLineStart = true;
      }
    }
    if (!atLineStart && keep && std::fwrite(buffer + from, 1, n - from, out) != n - from) {
      ok = false;
    }
  }
  // A read of zero bytes means either the end of the file or an error; only ferror tells them
  // apart, and a cut copy must not replace the cache.
  if (in && std::ferror(in)) {
    ok = false;
  }
  if (in) {
    std::fclose(in);
  }
  // Buffered output may reach the disk only at the close, so its result counts as a write result.
  if (out && std::fclose(out) != 0) {
    ok = false;
  }
  if (!ok || std::rename(kept.c_str(), nodesCacheName.c_str()) != 0) {
    std::remove(kept.c_str());
    ruvoLogError(kSource, 160, ("Cannot write the node cache file " + nodesCacheName).c_str());
    return 1;
  }
  // The new runs are built apart because LineOf must still read the old ones by the old index i.
  // The numbers can move in place, as write is never ahead of i.
  ruvoLineRuns::Runs keptLines;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (!drop[i]) {
      ruvoLineRuns::Add(keptLines, write, ruvoLineRuns::LineOf(lines, i));
      ids[write] = ids[i];
      ++write;
    }
  }
  ids.resize(write);
  lines = std::move(keptLines);
  return 0;
}

// Rebuilds the tables that the checks below read; they have to be built again if the nodes,
// elements or type names of the model change.
void ruvoAnsysPartWriter::Prepare()
{
  // Elements of declared types that are not solids are left out, with one
  // warning per type. A type whose name carries no number is read as the
  // types without an "ET" command are: by its number of nodes.
  // Elements of a solid type with midside nodes may leave trailing ones out.
  m_SkippedTypes.clear();
  m_MidsideTypes.clear();
  const std::vector<ruvoAnsysModel::ElementRecord>& elements = m_Model.Elements;
  for (const auto& typeName : m_Model.ElementTypeNames) {
    const std::string& name = typeName.second;
    // Finds where the trailing digits start: "SOLID185" gives 5 and the number 185, while a bare
    // "185" gives 0. A name without trailing digits leaves the index at its end and is passed
    // over.
    size_t digits = name.size();
    while (digits > 0 && ruvoScan::IsDigit(name[digits - 1])) {
      --digits;
    }
    int number = 0;
    if (digits == name.size() ||
        ruvoAnsysFields::ReadIntText(name.substr(digits), IntRange::NonNegative, number) !=
          IntText::Valid) {
      continue;
    }
    if (const ElementTypeName* solid = FindSolidType(number)) {
      // Only types with a node count in the table are remembered for filling up short elements.
      // Other solid types are accepted without an entry.
      if (solid->Nodes > 0) {
        m_MidsideTypes.push_back({ typeName.first, solid->Nodes, solid->Name });
      }
      continue;
    }
    m_SkippedTypes.push_back(typeName.first);
    const auto skipped =
      std::count_if(elements.begin(), elements.end(), [&](const ruvoAnsysModel::ElementRecord& e) {
        return e.Type == typeName.first;
      });
    // A skipped type that no element uses stays on the list but causes no warning.
    if (skipped > 0) {
      const ElementTypeName* known = FindOtherType(number);
      // A name with letters is shown as given; a bare number is shown under its known name when
      // the table has one.
      const std::string label = digits > 0 ? name : known ? known->Name : name;
      ReportWarning(200,
                    "element type " + std::to_string(typeName.first) + " (" + label +
                      ") is not a three-dimensional solid type; its " + std::to_string(skipped) +
                      (skipped == 1 ? " element is" : " elements are") + " skipped");
    }
  }
  // WritePart and MidsideTypeOf search these lists by bisection, which needs them sorted by type
  // number.
  std::sort(m_SkippedTypes.begin(), m_SkippedTypes.end());
  std::sort(m_MidsideTypes.begin(),
            m_MidsideTypes.end(),
            [](const MidsideType& a, const MidsideType& b) { return a.Number < b.Number; });

  // Defined nodes: a table by node number when the numbers are small
  // enough, else a sorted list.
  m_NodeDefined.clear();
  m_SortedNodeIds.clear();
  const std::vector<int>& ids = m_Model.NodeIds;
  if (!ids.empty()) {
    const auto range = std::minmax_element(ids.begin(), ids.end());
    // The table takes numbers from 0 to 67108863. One negative or larger number sends the whole
    // set to the sorted list, since the table is indexed by the number itself and sized by the
    // largest.
    if (*range.first >= 0 && *range.second < (1 << 26)) {
      m_NodeDefined.assign(static_cast<size_t>(*range.second) + 1, 0);
      for (int id : ids) {
        m_NodeDefined[static_cast<size_t>(id)] = 1;
      }
    } else {
      m_SortedNodeIds = ids;
      std::sort(m_SortedNodeIds.begin(), m_SortedNodeIds.end());
      m_SortedNodeIds.erase(std::unique(m_SortedNodeIds.begin(), m_SortedNodeIds.end()),
                            m_SortedNodeIds.end());
    }
  }
}

// Prepare fills at most one of the two tables, so an empty list means the table by number decides.
// With no nodes both are empty and the answer is false.
inline bool ruvoAnsysPartWriter::IsNodeDefined(int id) const
{
  if (m_SortedNodeIds.empty()) {
    return id >= 0 && static_cast<size_t>(id) < m_NodeDefined.size() &&
           m_NodeDefined[static_cast<size_t>(id)] != 0;
  }
  return std::binary_search(m_SortedNodeIds.begin(), m_SortedNodeIds.end(), id);
}

// Returns null for a type without an entry. The pointer leads into m_MidsideTypes and is valid
// until Prepare builds that list again.
inline const ruvoAnsysPartWriter::MidsideType* ruvoAnsysPartWriter::MidsideTypeOf(
  const ruvoAnsysModel::ElementRecord& e) const
{
  auto it = std::lower_bound(m_MidsideTypes.begin(),
                             m_MidsideTypes.end(),
                             e.Type,
                             [](const MidsideType& t, int number) { return t.Number < number; });
  return it != m_MidsideTypes.end() && it->Number == e.Type ? &*it : nullptr;
}

// Returns either the model's own node numbers or `room`, so the caller's array must hold
// kMaxElementNodes values and outlive the use of the result. An element listing 8 nodes under a
// 10-node type gets zeros at indexes 8 and 9 and a count of 10. A list too short for the corners
// is returned as it is, for FindFault to refuse.
inline const int* ruvoAnsysPartWriter::NodesOf(const ruvoAnsysModel::ElementRecord& e,
                                               int* room,
                                               int& count) const
{
  // An element of a midside type listing fewer nodes than it has, but
  // every corner node, leaves out trailing midside nodes, which are dropped
  // (0) as those the file gives as 0.
  const int* nodes = m_Model.NodesOf(e);
  count = e.NodeCount;
  const MidsideType* type = MidsideTypeOf(e);
  if (type && count < type->Nodes && count >= CornerCount(type->Nodes)) {
    std::copy(nodes, nodes + count, room);
    std::fill(room + count, room + type->Nodes, 0);
    count = type->Nodes;
    return room;
  }
  return nodes;
}

// Returns true when the element cannot be written. WritePart calls it without `why` on the worker
// threads, then again on the calling thread for the words and the line, so it has to change
// nothing and answer the same both times. The order of the checks settles which fault is reported
// when an element has several.
bool ruvoAnsysPartWriter::FindFault(const ruvoAnsysModel::ElementRecord& e,
                                    std::string* why,
                                    int* line) const
{
  if (line) {
    *line = e.Line;
  }
  // The reason is only worded when asked for.
  auto fault = [why](auto&& words) {
    if (why) {
      *why = words();
    }
    return true;
  };
  // The fault is on the line that holds node k (the element's first line
  // for a node it leaves out).
  auto at = [&](int k) {
    if (line && k < e.NodeCount) {
      *line = ruvoAnsysModel::LineOfNode(e, k);
    }
  };
  if (const MidsideType* type = MidsideTypeOf(e)) {
    if (e.NodeCount < CornerCount(type->Nodes)) {
      return fault([&] {
        return "element " + std::to_string(e.Id) + " lists " + std::to_string(e.NodeCount) +
               " nodes, fewer than the " + std::to_string(CornerCount(type->Nodes)) +
               " corner nodes of its type " + std::to_string(e.Type) + " (" + type->Name + ", " +
               std::to_string(type->Nodes) + " nodes)";
      });
    }
  }
  int room[kMaxElementNodes];
  int count = 0;
  const int* nodes = NodesOf(e, room, count);
  // For a node count that is not read, all nodes are treated as corners, so none may be left out
  // and an undefined node is reported before the count is.
  const int corners = IsReadNodeCount(count) ? CornerCount(count) : count;
  for (int k = 0; k < count; ++k) {
    if (nodes[k] == 0 && k >= corners) {
      continue; // a dropped midside node
    }
    // This wording applies only when the element lists more nodes than it has corners. Otherwise a
    // 0 is looked up like any other node number.
    if (nodes[k] == 0 && corners < e.NodeCount) {
      at(k);
      return fault([&] {
        return "element " + std::to_string(e.Id) + " drops its corner node " +
               std::to_string(k + 1) + " (node number 0); only midside nodes can be dropped";
      });
    }
    if (!IsNodeDefined(nodes[k])) {
      at(k);
      return fault([&] {
        return "element " + std::to_string(e.Id) + " names node " + std::to_string(nodes[k]) +
               ", which is not defined";
      });
    }
  }
  // Checked last: an element of 5 defined nodes gets through the loop and is refused here.
  if (!IsReadNodeCount(count)) {
    return fault([&] {
      return "element " + std::to_string(e.Id) + " has " + std::to_string(count) +
             " nodes; solid elements of 4, 6, 8, 10 or 20 nodes are read (fewer where its "
             "type's ET command names a 10- or 20-node solid)";
    });
  }
  return false;
}

// Returns 0 when the part is written, 1 after a reported failure and 2 when it has no element to
// write. `files` receives one entry per node count met. `order` holds for each element the index
// of its entry in `files`, or is empty when a single file holds them all. Needs the tables of
// Prepare.
int ruvoAnsysPartWriter::WritePart(int partIndex,
                                   std::vector<ruvoVMEMeshAnsysTextImporter::ElementsFile>& files,
                                   std::vector<unsigned char>& order)
{
  ruvoAnsysModel::PartRecord& part = m_Model.Parts[static_cast<size_t>(partIndex)];
  part.ElementsFileName = m_Cache.GetPartElementsFilePath(partIndex);

  // Membership: a number is one element; a number followed by a negative
  // one is the inclusive range up to its absolute value.
  std::vector<std::pair<int, int>> ranges;
  if (!part.AllElements) {
    // Entries 5, -9, 12 give the ranges (5, 9) and (12, 12); the negated end is consumed together
    // with its start.
    for (size_t k = 0; k < part.Entries.size(); ++k) {
      const int first = part.Entries[k];
      int last = first;
      if (k + 1 < part.Entries.size() && part.Entries[k + 1] < 0) {
        last = -part.Entries[k + 1];
        ++k;
      }
      // A negative number in the place of a start opens no range and is passed over.
      if (first < 0) {
        continue;
      }
      ranges.emplace_back(std::min(first, last), std::max(first, last));
    }
    // Sorted and merged into disjoint ranges for a binary search.
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : ranges) {
      // Ranges that touch are joined as well: (1, 4) and (5, 9) become (1, 9). The sum is done in
      // 64 bits because the end of a range may be the largest int.
      if (!merged.empty() &&
          static_cast<long long>(r.first) <= static_cast<long long>(merged.back().second) + 1) {
        merged.back().second = std::max(merged.back().second, r.second);
      } else {
        merged.push_back(r);
      }
    }
    ranges.swap(merged);
  }
  auto belongs = [&](int id) {
    if (part.AllElements) {
      return true;
    }
    // Finds the first range that starts after id; as the ranges are disjoint, only the one before
    // it can hold id. With (5, 9) and (12, 12), both 7 and 10 step back to (5, 9), which holds 7
    // but not 10.
    auto it = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(id, INT32_MAX));
    if (it == ranges.begin()) {
      return false;
    }
    --it;
    return it->first <= id && id <= it->second;
  };

  auto fail = [&](int line, const std::string& message) {
    const std::string text =
      "File " + m_FileName + ", line " + std::to_string(line) + ": " + message;
    ruvoLogError(kSource, 800, text.c_str());
    return 1;
  };

  // One cache file per node count, opened when its first element comes;
  // `order` keeps the file of every element in file order.
  struct CountFile
  {
    int Nodes = 0;
    std::string Name;
    FILE* File = nullptr;
    // Set on a short write and reported once, after the file is closed.
    bool Failed = false;
  };
  std::vector<CountFile> outputs;
  // Index into `outputs` by node count; -1 until the first element of that count opens its file.
  int fileOfCount[kMaxElementNodes + 1];
  std::fill(std::begin(fileOfCount), std::end(fileOfCount), -1);
  order.clear();
  int result = 0;
  int written = 0;
  int64_t skipped = 0;

  // The lines of runs of elements, formatted on the worker threads a window
  // at a time, then written in file order up to the first element that
  // cannot be written.
  struct Run
  {
    // Lines by node count, and the node count of every element written.
    std::unique_ptr<std::string[]> Text;
    std::vector<unsigned char> Counts;
    int64_t Skipped = 0;
    // The element at which formatting of the run stopped, or null. Text and Counts then hold just
    // the elements before it.
    const ruvoAnsysModel::ElementRecord* Fault = nullptr;
  };
  const std::vector<ruvoAnsysModel::ElementRecord>& elements = m_Model.Elements;
  const bool withMaterials = !m_Model.Materials.empty();
  // About a block of text a run (an element line takes some 32 bytes).
  const size_t perRun = std::max<size_t>(ruvoLineBlocks::GetBlockSize() / 32, 1);
  // Four runs per thread make a window, which bounds the text held in memory. With a block size of
  // 65536 bytes and 8 threads, a run is 2048 elements and a window 65536.
  const size_t perWindow = perRun * 4 * static_cast<size_t>(std::max(ruvoThreads::GetCount(), 1));
  std::vector<Run> runs;
  for (size_t first = 0; first < elements.size() && result == 0; first += perWindow) {
    const size_t last = std::min(elements.size(), first + perWindow);
    // Rounded up: 2500 elements at 1000 a run make 3 runs, the last with 500.
    const size_t count = (last - first + perRun - 1) / perRun;
    // Runs are reused from window to window and never shrink, so only the first `count` belong to
    // the current one.
    if (runs.size() < count) {
      runs.resize(count);
    }
    // Each call changes only its own run and reads the model and the tables, so the runs need no
    // locking among themselves.
    ruvoLineBlocks::ForEach(count, [&](size_t r) {
      Run& run = runs[r];
      if (!run.Text) {
        run.Text = std::make_unique<std::string[]>(kMaxElementNodes + 1);
      }
      for (int k = 0; k <= kMaxElementNodes; ++k) {
        run.Text[k].clear();
      }
      run.Counts.clear();
      run.Skipped = 0;
      run.Fault = nullptr;
      std::unique_ptr<ruvoCacheLineWriter> out[kMaxElementNodes + 1];
      int cell[kMaxElementNodes];
      const size_t end = std::min(last, first + (r + 1) * perRun);
      for (size_t i = first + r * perRun; i < end; ++i) {
        const ruvoAnsysModel::ElementRecord& e = elements[i];
        if (!belongs(e.Id)) {
          continue;
        }
        // Comes after the membership test, so that only elements of this part are counted, and
        // before the fault check, so that a bad element of a skipped type does not stop the part.
        if (std::binary_search(m_SkippedTypes.begin(), m_SkippedTypes.end(), e.Type)) {
          ++run.Skipped;
          continue;
        }
        if (FindFault(e, nullptr)) {
          run.Fault = &e;
          break;
        }
        int room[kMaxElementNodes];
        int count = 0;
        const int* given = NodesOf(e, room, count);
        // The count returned here, not the one the element lists, chooses the file and the number
        // of columns.
        const int nodes = CollapseDegenerateBrick(given, count, cell);
        if (!out[nodes]) {
          out[nodes] = std::make_unique<ruvoCacheLineWriter>(run.Text[nodes]);
        }
        ruvoCacheLineWriter& line = *out[nodes];
        line.Int(e.Id);
        // Decided once for the whole model, so that all lines have the same columns.
        if (withMaterials) {
          line.Char('\t');
          line.Int(e.Material);
        }
        for (int k = 0; k < nodes; ++k) {
          line.Char('\t');
          line.Int(cell[k]);
        }
        line.Char('\n');
        run.Counts.push_back(static_cast<unsigned char>(nodes));
      }
      // Flushed before the worker ends, because the calling thread reads the text of the run right
      // after.
      for (auto& o : out) {
        if (o) {
          o->Flush();
        }
      }
    });
    for (size_t r = 0; r < count && result == 0; ++r) {
      const Run& run = runs[r];
      skipped += run.Skipped;
      // Text groups the lines by node count and loses their sequence; `order` keeps it. Elements
      // of 8, 4 and 8 nodes at the start of a part give 0, 1, 0.
      for (const unsigned char nodes : run.Counts) {
        if (fileOfCount[nodes] < 0) {
          CountFile output;
          output.Nodes = nodes;
          output.Name = m_Cache.GetPartElementsFilePath(partIndex, nodes);
          output.File = ruvoOpenFileWithRetry(output.Name.c_str(), "w");
          if (!output.File) {
            ruvoLogMessage("Cannot Open: %s", output.Name.c_str());
            result = 1;
            break;
          }
          fileOfCount[nodes] = static_cast<int>(outputs.size());
          outputs.push_back(std::move(output));
        }
        order.push_back(static_cast<unsigned char>(fileOfCount[nodes]));
      }
      // The break above leaves only the loop over the counts; this one leaves the runs before text
      // is written to a file that did not open.
      if (result != 0) {
        break;
      }
      for (int k = 0; k <= kMaxElementNodes; ++k) {
        const std::string& text = run.Text[k];
        if (!text.empty()) {
          // The index is valid here: text for k nodes exists only if Counts holds k, and the loop
          // above opened that file.
          CountFile& output = outputs[static_cast<size_t>(fileOfCount[k])];
          if (std::fwrite(text.data(), 1, text.size(), output.File) != text.size()) {
            output.Failed = true;
          }
        }
      }
      written += static_cast<int>(run.Counts.size());
      // Checked after the text of the run is written, so the elements before the fault are in the
      // files, and no later run follows. The second call of FindFault supplies the words and the
      // line.
      if (run.Fault) {
        std::string why;
        int line = 0;
        FindFault(*run.Fault, &why, &line);
        result = fail(line, why);
      }
    }
  }
  for (CountFile& output : outputs) {
    // The close stands first in the condition so that it happens for each file, even after a
    // failure. Only the first failure is reported.
    if ((std::fclose(output.File) != 0 || output.Failed) && result == 0) {
      ruvoLogError(kSource, 840, ("Cannot write " + output.Name).c_str());
      result = 1;
    }
  }
  // A part of one node count keeps the single file name.
  files.clear();
  if (result == 0 && outputs.size() == 1) {
    if (std::rename(outputs.front().Name.c_str(), part.ElementsFileName.c_str()) != 0) {
      ruvoLogError(kSource, 845, ("Cannot write " + part.ElementsFileName).c_str());
      result = 1;
    }
    outputs.front().Name = part.ElementsFileName;
    // With a single file the sequence of its lines is already the file order.
    order.clear();
  } else if (!outputs.empty()) {
    part.ElementsFileName = outputs.front().Name;
  }
  for (const CountFile& output : outputs) {
    ruvoVMEMeshAnsysTextImporter::ElementsFile file;
    file.FileName = output.Name;
    file.NodesPerElement = output.Nodes;
    file.CellType = ruvoVMEMeshAnsysTextImporter::CellTypeOfNodeCount(output.Nodes);
    files.push_back(file);
  }
  // A part without a solid element is skipped (2), with the reason.
  if (result == 0 && written == 0) {
    // A part of all elements has no ranges, so it starts from the full count and the loop adds
    // nothing. For a component, the difference of the two bounds is the number of unread elements
    // in a range; this needs the list sorted, and disjoint ranges count no entry twice.
    int64_t unread = part.AllElements ? static_cast<int64_t>(m_Model.UnreadElementIds.size()) : 0;
    for (const auto& r : ranges) {
      unread +=
        std::upper_bound(
          m_Model.UnreadElementIds.begin(), m_Model.UnreadElementIds.end(), r.second) -
        std::lower_bound(m_Model.UnreadElementIds.begin(), m_Model.UnreadElementIds.end(), r.first);
    }
    const auto elements = [](int64_t n) {
      return std::to_string(n) + (n == 1 ? " element is" : " elements are");
    };
    std::string why;
    // When several reasons apply, skipped types are named before unread blocks.
    if (skipped > 0) {
      why = "its " + elements(skipped) + " of types that are not three-dimensional solids";
    } else if (unread > 0) {
      why = "its " + elements(unread) + " in element blocks that are not in the solid layout";
    } else {
      why = "none of its element numbers is in the file";
    }
    ReportWarning(847, "part " + part.Name + " has no solid element (" + why + "); it is skipped");
    result = 2;
  }
  return result;
}

// Writes one line per material in the order of the model. Returns 1 when the file cannot be opened
// or written in full.
int ruvoAnsysPartWriter::WriteMaterials(const std::string& fileName) const
{
  FILE* file = ruvoOpenFileWithRetry(fileName.c_str(), "w");
  if (!file) {
    ruvoLogMessage("Cannot Open: %s", fileName.c_str());
    return 1;
  }
  bool ok = true;
  {
    // The inner block ends the writer's life before the file is closed, and its Flush tells
    // whether the lines went out.
    ruvoCacheLineWriter out(file);
    for (const ruvoAnsysModel::MaterialRecord& m : m_Model.Materials) {
      out.MaterialLine(m.Id, m.EX, m.NUXY, m.DENS);
    }
    ok = out.Flush();
  }
  if (std::fclose(file) != 0) {
    ok = false;
  }
  if (!ok) {
    ruvoLogError(kSource, 877, ("Cannot write " + fileName).c_str());
    return 1;
  }
  return 0;
}
