/*
 * Maps ids to names in two separate ways. Fixed ids are found by binary search in a constant
 * table, without a lock. Ids allocated at run time live in a registry that one mutex guards: a map
 * leads from name to id and a vector from id to name. Allocation updates the counter and both
 * containers under the same lock, so an id's vector index stays its distance from the first
 * allocated id.
 */
#include "ruvoIds.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

namespace {
struct IdName
{
  int Id;
  const char* Name;
};

// Built from the same list as the enumeration, in increasing order.
constexpr IdName FixedIdNames[] = {
#define RUVO_NAME_ID(name, value) { value, #name },
  RUVO_FIXED_IDS(RUVO_NAME_ID, RUVO_NAME_ID)
#undef RUVO_NAME_ID
};

// Names allocated at run time. Created on first use (static initialisers
// of other translation units allocate before main) and released at exit.
struct IdRegistry
{
  std::mutex Lock;
  int NextId = RUVO_FIRST_ALLOCATED_ID;
  std::map<std::string, int> IdsByName;
  std::vector<std::string> NamesById; // index 0 is RUVO_FIRST_ALLOCATED_ID
};

IdRegistry& GetRegistry()
{
  static IdRegistry registry;
  return registry;
}
} // namespace

std::string ruvoGetIdName(int id)
{
  const IdName* end = std::end(FixedIdNames);
  // The search needs the table sorted by Id. It yields the first entry not below id, so the
  // equality test must follow.
  const IdName* found = std::lower_bound(
    std::begin(FixedIdNames), end, id, [](const IdName& e, int v) { return e.Id < v; });
  if (found != end && found->Id == id) {
    return found->Name;
  }
  return std::to_string(id);
}

int ruvoAllocateIdByName(const char* name)
{
  const std::string key = name != nullptr ? name : "";
  IdRegistry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.Lock);
  const int id = registry.NextId++;
  // A name allocated again gets a new id, and the map then leads to the latest one; the older id
  // still finds its name in the vector.
  registry.IdsByName[key] = id;
  registry.NamesById.push_back(key);
  return id;
}

int ruvoGetAllocatedId(const char* name)
{
  if (name == nullptr) {
    return -1;
  }
  IdRegistry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.Lock);
  auto it = registry.IdsByName.find(name);
  return it != registry.IdsByName.end() ? it->second : -1;
}

std::string ruvoGetAllocatedIdName(int id)
{
  IdRegistry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.Lock);
  const long index = static_cast<long>(id) - RUVO_FIRST_ALLOCATED_ID;
  if (index < 0 || static_cast<std::size_t>(index) >= registry.NamesById.size()) {
    return std::string();
  }
  return registry.NamesById[static_cast<std::size_t>(index)];
}
