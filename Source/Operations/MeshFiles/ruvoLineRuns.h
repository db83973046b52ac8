#ifndef ruvoLineRuns_h
#define ruvoLineRuns_h

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The line of each item of a list read in file order (the nodes of a
// mesh file), kept as runs of items on lines one after another: each run
// the position of its first item and that item's line. Items come on
// consecutive lines nearly always, so a list of millions takes a few runs.
namespace ruvoLineRuns {
using Runs = std::vector<std::pair<std::size_t, int>>;

// Appends that the item at position `item` stands at line `line`.
inline void Add(Runs& runs, std::size_t item, int line)
{
  if (runs.empty() ||
      static_cast<int64_t>(runs.back().second) + static_cast<int64_t>(item - runs.back().first) !=
        line) {
    runs.emplace_back(item, line);
  }
}
// The line of the item at position `item`, 0 before the first run.
inline int LineOf(const Runs& runs, std::size_t item)
{
  auto it = std::upper_bound(
    runs.begin(), runs.end(), item, [](std::size_t n, const std::pair<std::size_t, int>& run) {
      return n < run.first;
    });
  if (it == runs.begin()) {
    return 0;
  }
  --it;
  return it->second + static_cast<int>(item - it->first);
}
} // namespace ruvoLineRuns

#endif
