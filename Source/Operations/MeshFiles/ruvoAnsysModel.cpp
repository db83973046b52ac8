/*
 * Fills the element list of a parsed mesh and answers questions about it. Elements are fixed-size
 * records, while their node numbers lie end to end in one shared array that each record points
 * into by index. The rising flag kept while elements are appended lets a later step skip the
 * search for repeated numbers. Materials are completed from the element list, so that step needs
 * the elements to be in place.
 */
#include "ruvoAnsysModel.h"

#include "ruvoString.h"

#include <algorithm>

// The line breaks fit beside the line: an element takes no more room.
static_assert(sizeof(ruvoAnsysModel::ElementRecord) == 32, "element record size");

std::string ruvoAnsysModel::FileBaseName(const std::string& path)
{
  std::string name = ruvoString::BaseName(path.c_str());
  // Only the last extension goes: "a.b.cdb" gives "a.b". A dot in first place is kept, so ".cdb"
  // does not become an empty name.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    name.erase(dot);
  }
  return name;
}

void ruvoAnsysModel::Clear()
{
  Elements.clear();
  ElementNodes.clear();
  Parts.clear();
  Materials.clear();
  NodeIds.clear();
  NodeLines.clear();
  NodeIdsRising = true;
  ElementIdsRising = true;
  ElementTypeNames.clear();
  UnreadElementIds.clear();
}

void ruvoAnsysModel::AddElement(int id,
                                int type,
                                int material,
                                const int* nodes,
                                int count,
                                int line,
                                uint32_t lineBreaks)
{
  // Compared before the append; an equal number also clears the flag, and it stays cleared.
  ElementIdsRising = ElementIdsRising && (Elements.empty() || Elements.back().Id < id);
  ElementRecord e;
  e.Id = id;
  e.NodeCount = count;
  e.Type = type;
  e.Material = material;
  e.Line = line;
  e.LineBreaks = lineBreaks;
  e.FirstNode = static_cast<int64_t>(ElementNodes.size());
  ElementNodes.insert(ElementNodes.end(), nodes, nodes + count);
  Elements.push_back(e);
}

int ruvoAnsysModel::LineOfNode(const ElementRecord& e, int k)
{
  const uint32_t upTo = k >= 31 ? ~0u : (2u << k) - 1;
  return e.Line + __builtin_popcount(e.LineBreaks & upTo);
}

void ruvoAnsysModel::AddMaterialsWithoutProperties()
{
  if (Materials.empty()) {
    return;
  }
  std::vector<int> known;
  for (const MaterialRecord& m : Materials) {
    known.push_back(m.Id);
  }
  std::sort(known.begin(), known.end());
  std::vector<int> missing;
  for (const ElementRecord& e : Elements) {
    if (!std::binary_search(known.begin(), known.end(), e.Material)) {
      missing.push_back(e.Material);
    }
  }
  std::sort(missing.begin(), missing.end());
  missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
  for (int id : missing) {
    MaterialRecord record;
    record.Id = id;
    Materials.push_back(record);
  }
}
