/*
 * Turns parsed Abaqus parts and materials into the text files of a mesh reader cache, one line per
 * record. Parts are handled one after another: node and element numbers are checked, solid
 * sections are resolved through element sets to one material index per element, and the elements
 * are then written to one file per node count. The part record is filled in on the way with the
 * file names, the material flag and the order needed to find every element again. The checks of a
 * part finish before its first file is opened. Functions that return int give 0 for success and 1
 * at the first failure, after a report or a log message.
 */
#include "ruvoAbaqusCacheWriter.h"

#include "ruvoCacheLineWriter.h"
#include "ruvoLog.h"
#include "ruvoMeshReaderCache.h"
#include "ruvoNumberIndex.h"
#include "ruvoOpExporterTextBlocks.h"
#include "ruvoThreads.h"
#include "ruvoUtilities.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <memory>
#include <utility>

using ruvoAbaqusRecords::ElementRecord;
using ruvoAbaqusRecords::ElementSetRecord;
using ruvoAbaqusRecords::MaterialRecord;
using ruvoAbaqusRecords::PartRecord;
using ruvoAbaqusRecords::RangeRecord;
using ruvoAbaqusRecords::SectionRecord;

namespace {

// Position of each element number of a part. The numbers themselves when
// they rise, as they nearly always do (a look-up by subtraction when they
// are consecutive, else by bisection); else a ruvoNumberIndex of them.
class ElementIndex
{
public:
  using Elements = ruvoAbaqusRecords::List<ruvoAbaqusRecords::ElementRecord>;

  // Keeps a reference to the list, so the list must outlive this object and stay unchanged while
  // it is used.
  explicit ElementIndex(const Elements& elements)
    : m_Elements(elements)
  {
    const size_t n = elements.size();
    std::atomic<bool> rising{ true };
    ruvoThreads::For(n, 1 << 16, [&](size_t first, size_t last) {
      // Each element is compared with the one before it, also across the border of two blocks, so
      // only element 0 is skipped. Strictly rising numbers also prove that none repeats.
      for (size_t e = std::max<size_t>(first, 1); e < last && rising.load(); ++e) {
        if (elements[e].Id <= elements[e - 1].Id) {
          rising = false;
        }
      }
    });
    if (rising.load()) {
      // Rising numbers are consecutive when their span equals their count: 5 to 9 gives 9 - 5 + 1
      // = 5 for five elements. The 64-bit type keeps the difference from overflowing.
      m_Consecutive =
        n == 0 || static_cast<int64_t>(elements[n - 1].Id) - elements[0].Id + 1 == int64_t(n);
      return;
    }
    std::vector<int> ids(n);
    ruvoThreads::For(n, 1 << 16, [&](size_t first, size_t last) {
      for (size_t e = first; e < last; ++e) {
        ids[e] = elements[e].Id;
      }
    });
    m_Index = std::make_unique<ruvoNumberIndex>(ids);
  }
  // The first position of `number`, or -1.
  int Find(int number) const
  {
    if (m_Index) {
      return m_Index->Find(number);
    }
    if (m_Elements.empty()) {
      return -1;
    }
    if (m_Consecutive) {
      // With numbers 10 to 14, number 12 gives position 2, while 15 gives 5, which is past the
      // end, and so -1.
      const int64_t at = static_cast<int64_t>(number) - m_Elements.front().Id;
      return at >= 0 && at < static_cast<int64_t>(m_Elements.size()) ? static_cast<int>(at) : -1;
    }
    const auto it =
      std::lower_bound(m_Elements.begin(),
                       m_Elements.end(),
                       number,
                       [](const ruvoAbaqusRecords::ElementRecord& e, int id) { return e.Id < id; });
    return it != m_Elements.end() && it->Id == number ? static_cast<int>(it - m_Elements.begin())
                                                      : -1;
  }
  // Position of the first number that repeats an earlier one, or -1.
  int Repeat() const { return m_Index ? m_Index->Repeat() : -1; }

private:
  const Elements& m_Elements;
  bool m_Consecutive = false;
  // Null when the numbers rise strictly; Repeat() then answers -1 without a search.
  std::unique_ptr<ruvoNumberIndex> m_Index;
};

// The index of material `name`, 0 when there is none.
int MaterialIndex(const std::map<std::string, int>& materials, const std::string& name)
{
  // Index 0 doubles as "not found", so a defined material must have an index other than 0.
  const auto it = materials.find(name);
  return it == materials.end() ? 0 : it->second;
}

} // namespace

ruvoAbaqusCacheWriter::ruvoAbaqusCacheWriter(ruvoMeshReaderCache& cache,
                                             Report error,
                                             Report warning)
  : m_Cache(cache)
  , m_Error(std::move(error))
  , m_Warning(std::move(warning))
{
}

// Writes the number and three coordinates, separated by tabs and ended by a newline.
void ruvoAbaqusCacheWriter::WriteNodeLine(ruvoCacheLineWriter& out, int id, const double xyz[3])
{
  out.Int(id);
  for (int c = 0; c < 3; ++c) {
    out.Char('\t');
    out.Scientific(xyz[c]);
  }
  out.Char('\n');
}

// Buffered data may fail to reach the disk only at fclose, so both the error flag and the result
// of closing count. The flag is read first because the stream is gone afterwards. The pointer is
// cleared, which makes a second call harmless: a null file counts as success.
bool ruvoAbaqusCacheWriter::CloseChecked(FILE*& file)
{
  if (!file) {
    return true;
  }
  const bool ok = std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  file = nullptr;
  return ok && closed;
}

int ruvoAbaqusCacheWriter::WriteElements(std::vector<PartRecord>& parts,
                                         const std::map<std::string, int>& materials)
{
  // The position in the vector is also the number from which the cache makes the file names, so
  // the order of the parts matters. Files of earlier parts stay in place when a later part fails.
  for (size_t p = 0; p < parts.size(); ++p) {
    if (WritePart(parts[p], static_cast<int>(p), materials) != 0) {
      return 1;
    }
  }
  return 0;
}

int ruvoAbaqusCacheWriter::WritePart(PartRecord& part,
                                     int index,
                                     const std::map<std::string, int>& materials)
{
  // Set before the early return, so a part without elements has a name here too, though no file is
  // created for it.
  part.ElementsFileName = m_Cache.GetPartElementsFilePath(index);
  if (part.Elements.empty()) {
    return 0;
  }
  const std::string partLabel =
    part.Name.empty() ? std::string("of the file") : "\"" + part.Name + "\"";

  // A node number is defined once in a part, and every node an element
  // names must be defined there.
  const ruvoNumberIndex nodeIndex(part.NodeIds);
  if (nodeIndex.Repeat() >= 0) {
    // Repeat() gives the later position and Find() the first one, so the message can name both
    // lines.
    const size_t again = static_cast<size_t>(nodeIndex.Repeat());
    const int id = part.NodeIds[again];
    m_Error(
      "node number " + std::to_string(id) + " is defined again (first at line " +
        std::to_string(ruvoAbaqusRecords::NodeLine(part, static_cast<size_t>(nodeIndex.Find(id)))) +
        ")",
      ruvoAbaqusRecords::NodeLine(part, again));
    return 1;
  }
  // Lowest position of an element with an undefined node; the element count means none. Blocks run
  // in parallel, but the reported element does not depend on their timing: if 20000 is found
  // first, the block holding 300 still goes on, since 300 < 20000, and lowers the value.
  std::atomic<size_t> undefined{ part.Elements.size() };
  ruvoThreads::For(part.Elements.size(), 1 << 14, [&](size_t first, size_t last) {
    for (size_t e = first; e < last && e < undefined.load(); ++e) {
      const ElementRecord& element = part.Elements[e];
      const int* nodes = part.ElementNodes.data() + element.FirstNode;
      for (int k = 0; k < element.NodeCount; ++k) {
        if (nodeIndex.Find(nodes[k]) < 0) {
          // A failed exchange reloads `seen`; the loop ends once e is stored or another thread has
          // stored a position no higher than e.
          size_t seen = undefined.load();
          while (e < seen && !undefined.compare_exchange_weak(seen, e)) {
          }
          return;
        }
      }
    }
  });
  if (undefined.load() < part.Elements.size()) {
    const ElementRecord& element = part.Elements[undefined.load()];
    const int* nodes = part.ElementNodes.data() + element.FirstNode;
    for (int k = 0; k < element.NodeCount; ++k) {
      if (nodeIndex.Find(nodes[k]) < 0) {
        m_Error("element " + std::to_string(element.Id) + " names node " +
                  std::to_string(nodes[k]) + ", which is not defined in part " + partLabel,
                element.Line);
        return 1;
      }
    }
  }

  // Element number -> index; a number given twice is an error.
  const ElementIndex indexOf(part.Elements);
  if (indexOf.Repeat() >= 0) {
    const ElementRecord& again = part.Elements[indexOf.Repeat()];
    m_Error("element number " + std::to_string(again.Id) + " is defined again (first at line " +
              std::to_string(part.Elements[indexOf.Find(again.Id)].Line) + ")",
            again.Line);
    return 1;
  }

  // Materials through the solid sections, in file order (a later
  // section wins).
  const size_t count = part.Elements.size();
  const size_t grain = 1 << 16;
  // Atomic because a set may name an element twice and two threads may then store to the same
  // slot. Relaxed order is enough, as the threads store the same value within a section and no
  // other data hangs on it.
  std::unique_ptr<std::atomic<int>[]> material(new std::atomic<int>[count]);
  ruvoThreads::For(count, grain, [&](size_t first, size_t last) {
    for (size_t e = first; e < last; ++e) {
      material[e].store(0, std::memory_order_relaxed);
    }
  });
  auto give = [&](size_t e, int materialIndex) {
    material[e].store(materialIndex, std::memory_order_relaxed);
  };
  // Sections are applied strictly one after another; only the work inside one is parallel. If the
  // first covers elements 1 to 10 and the second 5 to 6, elements 5 and 6 keep the second
  // material.
  for (const SectionRecord& section : part.Sections) {
    const int setIndex = ruvoAbaqusRecords::FindElementSet(part, section.SetName);
    if (setIndex < 0) {
      m_Error("*SOLID SECTION names element set " + section.SetName +
                ", which is not defined in part " + partLabel,
              section.Line);
      return 1;
    }
    const int materialIndex = MaterialIndex(materials, section.MaterialName);
    if (materialIndex == 0) {
      m_Error("*SOLID SECTION names material " + section.MaterialName + ", which is not defined",
              section.Line);
      return 1;
    }
    // The set and the sets it includes, each once. Every element they
    // name gets the one material, so the order within a section does not
    // matter.
    std::vector<char> visited(part.ElementSets.size(), 0);
    std::vector<int> pending(1, setIndex);
    while (!pending.empty()) {
      const int s = pending.back();
      pending.pop_back();
      // A set can be pending more than once, and sets can include each other; this test is what
      // ends the walk.
      if (visited[s]) {
        continue;
      }
      visited[s] = 1;
      const ElementSetRecord& set = part.ElementSets[s];
      ruvoThreads::For(set.Elements.size(), grain, [&](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) {
          const int at = indexOf.Find(set.Elements[i]);
          // Numbers in a set that match no element of this part are passed over without an error.
          if (at >= 0) {
            give(static_cast<size_t>(at), materialIndex);
          }
        }
      });
      for (const RangeRecord& range : set.Ranges) {
        // Range 1 to 10 with increment 3 holds 9 / 3 + 1 = 4 numbers: 1, 4, 7 and 10. This needs
        // First <= Last and a positive increment.
        const int64_t ids = (static_cast<int64_t>(range.Last) - range.First) / range.Increment + 1;
        // Takes the shorter of two walks: a range of a billion numbers over a part of 1000
        // elements costs 1000 tests instead of a billion look-ups.
        if (ids <= static_cast<int64_t>(count)) {
          ruvoThreads::For(static_cast<size_t>(ids), grain, [&](size_t first, size_t last) {
            for (size_t k = first; k < last; ++k) {
              const int64_t id = range.First + static_cast<int64_t>(k) * range.Increment;
              const int at = indexOf.Find(static_cast<int>(id));
              if (at >= 0) {
                give(static_cast<size_t>(at), materialIndex);
              }
            }
          });
        } else {
          // A range wider than the part: test each element instead.
          ruvoThreads::For(count, grain, [&](size_t first, size_t last) {
            for (size_t e = first; e < last; ++e) {
              const int64_t id = part.Elements[e].Id;
              if (id >= range.First && id <= range.Last &&
                  (id - range.First) % range.Increment == 0) {
                give(e, materialIndex);
              }
            }
          });
        }
      }
      for (int other : set.Sets) {
        pending.push_back(other);
      }
    }
  }

  // Per block of elements: the elements with a material, and the first
  // element of each node count (slot 0: of a count out of range).
  const size_t chunks = (count + grain - 1) / grain;
  // The largest size_t, so that std::min below prefers any real position to it.
  constexpr size_t kNone = static_cast<size_t>(-1);
  std::vector<size_t> withMaterial(chunks, 0);
  std::vector<std::array<size_t, 21>> firstOfCount(chunks);
  ruvoThreads::For(count, grain, [&](size_t first, size_t last) {
    size_t with = 0;
    // Each block writes only its own entry, so no locking is needed. This relies on blocks that
    // start at multiples of `grain`.
    std::array<size_t, 21>& firstOf = firstOfCount[first / grain];
    firstOf.fill(kNone);
    for (size_t e = first; e < last; ++e) {
      with += material[e].load(std::memory_order_relaxed) != 0 ? 1 : 0;
      const int n = part.Elements[e].NodeCount;
      const size_t slot = n >= 1 && n <= 20 ? static_cast<size_t>(n) : 0;
      if (firstOf[slot] == kNone) {
        firstOf[slot] = e;
      }
    }
    withMaterial[first / grain] = with;
  });
  size_t assigned = 0;
  std::array<size_t, 21> firstOf;
  firstOf.fill(kNone);
  for (size_t c = 0; c < chunks; ++c) {
    assigned += withMaterial[c];
    for (size_t slot = 0; slot < firstOf.size(); ++slot) {
      firstOf[slot] = std::min(firstOf[slot], firstOfCount[c][slot]);
    }
  }
  // All elements have a material or none has: a mix is an error, because the material column is
  // written for the whole part or left out.
  part.HasMaterials = assigned != 0;
  if (assigned != 0 && assigned != count) {
    for (size_t e = 0; e < count; ++e) {
      if (material[e].load(std::memory_order_relaxed) == 0) {
        m_Error("element " + std::to_string(part.Elements[e].Id) + " of part " + partLabel +
                  " has no material: no *SOLID SECTION covers it",
                part.Elements[e].Line);
        return 1;
      }
    }
  }
  if (!materials.empty() && assigned == 0) {
    m_Warning("no *SOLID SECTION gives the elements of part " + partLabel +
                " a material; the part is read without materials",
              part.Elements.front().Line);
  }

  // One file per node count, in the order the counts first appear; the
  // order keeps the file of every element.
  if (firstOf[0] != kNone) {
    const ElementRecord& element = part.Elements[firstOf[0]];
    m_Error("element " + std::to_string(element.Id) + " has " + std::to_string(element.NodeCount) +
              " nodes",
            element.Line);
    return 1;
  }
  std::vector<int> counts;
  for (int n = 1; n <= 20; ++n) {
    if (firstOf[static_cast<size_t>(n)] != kNone) {
      counts.push_back(n);
    }
  }
  // For elements with 8, 4, 8 and 6 nodes the first positions are 0, 1 and 3, so the counts become
  // 8, 4, 6 and ElementOrder becomes 0, 1, 0, 2.
  std::sort(counts.begin(), counts.end(), [&](int a, int b) {
    return firstOf[static_cast<size_t>(a)] < firstOf[static_cast<size_t>(b)];
  });
  int fileOfCount[21];
  std::fill(std::begin(fileOfCount), std::end(fileOfCount), -1);
  for (size_t f = 0; f < counts.size(); ++f) {
    fileOfCount[counts[f]] = static_cast<int>(f);
  }
  part.ElementsFiles.clear();
  part.ElementOrder.clear();
  for (int count : counts) {
    ruvoVMEMeshAnsysTextImporter::ElementsFile elementsFile;
    // Inside this loop `count` is a number of nodes; after it the name means the number of
    // elements again. The node count enters the file name only when there are several files.
    elementsFile.FileName =
      counts.size() == 1 ? part.ElementsFileName : m_Cache.GetPartElementsFilePath(index, count);
    elementsFile.NodesPerElement = count;
    elementsFile.CellType = ruvoVMEMeshAnsysTextImporter::CellTypeOfNodeCount(count);
    part.ElementsFiles.push_back(elementsFile);
  }
  // With a single file ElementOrder stays empty. An unsigned char is wide enough, as there are at
  // most 20 files.
  if (counts.size() > 1) {
    part.ElementOrder.resize(count);
    ruvoThreads::For(count, grain, [&](size_t first, size_t last) {
      for (size_t e = first; e < last; ++e) {
        part.ElementOrder[e] = static_cast<unsigned char>(fileOfCount[part.Elements[e].NodeCount]);
      }
    });
  }

  for (size_t f = 0; f < counts.size(); ++f) {
    const std::string& name = part.ElementsFiles[f].FileName;
    FILE* file = ruvoOpenFileWithRetry(name.c_str(), "w");
    if (!file) {
      ruvoLogMessage("Cannot Open: %s", name.c_str());
      return 1;
    }
    // Formatted in blocks on the worker threads, written in order.
    auto format = [&](size_t first, size_t last, std::string& text) {
      ruvoCacheLineWriter out(text);
      for (size_t e = first; e < last; ++e) {
        const ElementRecord& element = part.Elements[e];
        // Every file is made by a pass over all elements that skips other node counts, so the
        // elements keep their relative order, on which ElementOrder depends.
        if (element.NodeCount != counts[f]) {
          continue;
        }
        out.Int(element.Id);
        if (part.HasMaterials) {
          out.Char('\t');
          out.Int(material[e].load(std::memory_order_relaxed));
        }
        const int* nodes = part.ElementNodes.data() + element.FirstNode;
        // A wedge's triangles run the other way round in VTK (C3D6, C3D15).
        static const int wedge[6] = { 0, 2, 1, 3, 5, 4 };
        // Swapping corners 1 and 2 also moves the mid-edge nodes: the first edge now runs from 0
        // to 2, whose middle is node 8, and the third from 1 to 0, whose middle is 6. Hence 8, 7,
        // 6, and likewise 11, 10, 9 for the other triangle.
        static const int wedge15[15] = { 0, 2, 1, 3, 5, 4, 8, 7, 6, 11, 10, 9, 12, 14, 13 };
        const int* order =
          element.NodeCount == 6 ? wedge : (element.NodeCount == 15 ? wedge15 : nullptr);
        for (int k = 0; k < element.NodeCount; ++k) {
          out.Char('\t');
          out.Int(nodes[order != nullptr ? order[k] : k]);
        }
        out.Char('\n');
      }
    };
    const bool ok = ruvoOpExporterTextBlocks::WriteInOrder(
      part.Elements.size(),
      format,
      [file](const std::string& text) { return ruvoOpExporterTextBlocks::Put(file, text); },
      [](size_t, size_t) { return true; });
    // CloseChecked stands first so that the file is closed even when writing has failed. The -1
    // stands where other errors pass a line of the input.
    if (!CloseChecked(file) || !ok) {
      m_Error("cannot write " + name, -1);
      return 1;
    }
  }
  return 0;
}

// Writes one line per material in the order of the vector; an empty vector still creates the file.
int ruvoAbaqusCacheWriter::WriteMaterials(const std::string& fileName,
                                          const std::vector<MaterialRecord>& materials)
{
  FILE* file = ruvoOpenFileWithRetry(fileName.c_str(), "w");
  if (!file) {
    ruvoLogMessage("Cannot Open: %s", fileName.c_str());
    return 1;
  }
  bool ok;
  {
    // The inner block ends the life of the line writer before the file it writes to is closed; the
    // result of Flush is kept for the check after it.
    ruvoCacheLineWriter out(file);
    for (const MaterialRecord& material : materials) {
      out.MaterialLine(material.Index, material.Modulus, material.Ratio, material.Density);
    }
    ok = out.Flush();
  }
  if (!CloseChecked(file) || !ok) {
    m_Error("cannot write " + fileName, -1);
    return 1;
  }
  return 0;
}
