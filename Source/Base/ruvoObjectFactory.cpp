/*
 * Creates objects by class name, asking the registered factories in turn until one returns an
 * object. The process-wide list comes into being on the first creation request or registration,
 * and is first filled from plug-in libraries found through RUVO_AUTOLOAD_PATH. Each factory keeps
 * a map from class names to overrides, whose callbacks do the actual construction. The list holds
 * a reference for each entry, taken on registration and given back by UnRegisterAllFactories().
 */
#include "ruvoObjectFactory.h"

#include "ruvoDirectory.h"
#include "ruvoDynamicLoader.h"
#include "ruvoIndent.h"

#include <cstdlib>
#include <cstring>

namespace {
const char* const kBuiltInPath = "Non-Dynamicly loaded factory";

// Signature that a plug-in's ruvoLoad entry point must have; the cast from the looked-up symbol
// cannot check it.
typedef ruvoObjectFactory* (*LoadFunction)();

// Null until Initialize; deleted by UnRegisterAllFactories.
std::vector<ruvoObjectFactory*>* g_Registered = nullptr;

// Releases the registered factories at static clean-up. Plug-in libraries
// are not closed: a plug-in's code (its factory's destructor among it) may
// still run at that time.
struct CleanUp
{
  ~CleanUp() { ruvoObjectFactory::UnRegisterAllFactories(); }
} g_CleanUp;

// The length test comes first because text.size() - n would wrap around for a shorter text. For
// "libx.so" and ".so" the comparison starts at 7 - 3 = 4.
bool EndsWith(const std::string& text, const char* suffix)
{
  const std::size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}
} // namespace

ruvoObjectFactory::~ruvoObjectFactory()
{
  for (auto& entry : m_OverrideMap) {
    // Gives back the references taken in RegisterOverride, which skips null objects in the same
    // way.
    if (entry.second.Object != nullptr) {
      entry.second.Object->UnRegister(this);
    }
  }
  m_OverrideMap.clear();
  // m_LibraryHandle is deliberately kept open (see the class comment): this
  // very destructor may be running code of the plug-in.
}

ruvoObject* ruvoObjectFactory::CreateInstance(const char* classname)
{
  // Runs before the null check, so even a null name triggers the loading of plug-ins.
  if (g_Registered == nullptr) {
    Initialize();
  }
  if (classname == nullptr) {
    return nullptr;
  }
  // A copy: a callback may register further factories.
  const std::vector<ruvoObjectFactory*> factories = *g_Registered;
  // The first non-null result wins, so registration order is the order of precedence.
  for (ruvoObjectFactory* factory : factories) {
    if (ruvoObject* object = factory->CreateObject(classname)) {
      return object;
    }
  }
  return nullptr;
}

void ruvoObjectFactory::Initialize()
{
  if (g_Registered != nullptr) {
    return;
  }
  // The list must exist before loading starts: Initialize() is called again for each plug-in
  // factory, and a library's static initialisers may register one too. Those nested calls then
  // return at once instead of loading recursively.
  g_Registered = new std::vector<ruvoObjectFactory*>;
  LoadDynamicFactories();
}

void ruvoObjectFactory::LoadDynamicFactories()
{
  const char* value = std::getenv("RUVO_AUTOLOAD_PATH");
  if (value == nullptr) {
    return;
  }
  // Copied because plug-in code run in the loop could change the environment and with it the
  // buffer getenv returned.
  const std::string path = value;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type end = path.find(';', start);
    // When no separator is left, end is npos and substr takes the rest. "/a;;b;/c" yields "/a",
    // "", "b" and "/c", of which only "/a" and "/c" are searched.
    const std::string folder = path.substr(start, end == std::string::npos ? end : end - start);
    // Only absolute folders: an empty or relative entry would depend on the
    // working folder of the moment.
    if (!folder.empty() && folder[0] == '/') {
      LoadLibrariesInDirectory(folder.c_str());
    }
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
}

void ruvoObjectFactory::LoadLibrariesInDirectory(const char* folder)
{
  if (folder == nullptr) {
    return;
  }
  ruvoDirectory* dir = ruvoDirectory::New();
  // A folder that cannot be read is skipped without a message; dir is released on this path as
  // well as at the end.
  if (!dir->Load(folder)) {
    dir->Delete();
    return;
  }
  // Both "/plug" and "/plug/" give the prefix "/plug/".
  std::string prefix = folder;
  if (prefix.empty() || prefix.back() != '/') {
    prefix += '/';
  }
  const char* suffix = ruvoDynamicLoader::LibExtension();
  for (int i = 0; i < dir->GetNumberOfFiles(); ++i) {
    const std::string name = dir->GetFile(i);
    if (!EndsWith(name, suffix)) {
      continue;
    }
    const std::string fullPath = prefix + name;
    ruvoDynamicLoader::LibHandle lib = ruvoDynamicLoader::OpenLibrary(fullPath.c_str());
    if (lib == nullptr) {
      continue;
    }
    // A library without the entry point stays loaded: its own static
    // initialisers may have registered something.
    void* symbol = ruvoDynamicLoader::GetSymbolAddress(lib, "ruvoLoad");
    if (symbol == nullptr) {
      continue;
    }
    LoadFunction load = reinterpret_cast<LoadFunction>(symbol);
    ruvoObjectFactory* factory = load();
    if (factory == nullptr) {
      continue;
    }
    factory->m_LibraryHandle = lib;
    factory->m_LibraryPath = fullPath;
    // Does nothing during automatic loading, where the list already exists. On a direct first call
    // it creates the list, and the factories from the environment's folders then come ahead of
    // this one.
    Initialize();
    g_Registered->push_back(factory);
    // The list's own reference, registered with a null owner to match UnRegister(nullptr) in
    // UnRegisterAllFactories().
    factory->Register(nullptr);
  }
  dir->Delete();
}

void ruvoObjectFactory::RegisterFactory(ruvoObjectFactory* factory)
{
  if (factory == nullptr) {
    return;
  }
  // A factory that came from a library keeps its handle and path; others get the built-in marker
  // that Print() shows.
  if (factory->m_LibraryHandle == nullptr) {
    factory->m_LibraryPath = kBuiltInPath;
  }
  // Must precede push_back: it creates the list, and on first use puts the plug-in factories ahead
  // of this one. Duplicates are not filtered, so a factory registered twice is listed twice and
  // holds two references.
  Initialize();
  g_Registered->push_back(factory);
  factory->Register(nullptr);
}

void ruvoObjectFactory::UnRegisterAllFactories()
{
  if (g_Registered == nullptr) {
    return;
  }
  std::vector<ruvoObjectFactory*>* list = g_Registered;
  // Cleared before any factory is released, so code run by a destructor does not reach the list
  // being walked. A later CreateInstance() or RegisterFactory() builds a new list and reads the
  // plug-in path again.
  g_Registered = nullptr;
  for (ruvoObjectFactory* factory : *list) {
    factory->UnRegister(nullptr);
  }
  delete list;
}

std::vector<ruvoObjectFactory*> ruvoObjectFactory::GetRegisteredFactories()
{
  // Does not initialise: before first use the result is empty and no plug-in is loaded.
  return g_Registered ? *g_Registered : std::vector<ruvoObjectFactory*>();
}

void ruvoObjectFactory::Print(std::ostream& os, const int indent) const
{
  Superclass::Print(os, indent);
  const ruvoIndent in(indent);
  const ruvoIndent next = in.GetNextIndent();
  os << in << "Factory DLL path: " << m_LibraryPath << "\n";
  os << in << "Factory description: " << GetDescription() << "\n";
  os << in << "Factory overrides " << m_OverrideMap.size() << " classes:\n";
  for (const auto& entry : m_OverrideMap) {
    os << next << "Class : " << entry.first << "\n";
    os << next << "Overridden with: " << entry.second.OverrideWithName << "\n";
    os << next << "Enable flag: " << (entry.second.EnabledFlag ? 1 : 0) << "\n";
    os << "\n";
  }
}

// This and the next three getters walk the map in the same order, so index i describes the same
// override in each result as long as nothing is registered between the calls.
std::vector<std::string> ruvoObjectFactory::GetClassOverrideNames()
{
  std::vector<std::string> names;
  for (const auto& entry : m_OverrideMap) {
    names.push_back(entry.first);
  }
  return names;
}

std::vector<std::string> ruvoObjectFactory::GetClassOverrideWithNames()
{
  std::vector<std::string> names;
  for (const auto& entry : m_OverrideMap) {
    names.push_back(entry.second.OverrideWithName);
  }
  return names;
}

std::vector<std::string> ruvoObjectFactory::GetClassOverrideDescriptions()
{
  std::vector<std::string> descriptions;
  for (const auto& entry : m_OverrideMap) {
    descriptions.push_back(entry.second.Description);
  }
  return descriptions;
}

std::vector<bool> ruvoObjectFactory::GetEnableFlags()
{
  std::vector<bool> flags;
  for (const auto& entry : m_OverrideMap) {
    flags.push_back(entry.second.EnabledFlag);
  }
  return flags;
}

void ruvoObjectFactory::SetEnableFlag(bool flag, const char* className, const char* subclassName)
{
  if (className == nullptr || subclassName == nullptr) {
    return;
  }
  // Several overrides may share a class name, so the whole range is searched and every entry with
  // this subclass name is changed.
  auto range = m_OverrideMap.equal_range(className);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.OverrideWithName == subclassName) {
      it->second.EnabledFlag = flag;
    }
  }
}

bool ruvoObjectFactory::GetEnableFlag(const char* className, const char* subclassName)
{
  if (className == nullptr || subclassName == nullptr) {
    return false;
  }
  auto range = m_OverrideMap.equal_range(className);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.OverrideWithName == subclassName) {
      return it->second.EnabledFlag;
    }
  }
  // An unknown pair gives the same answer as a disabled override.
  return false;
}

void ruvoObjectFactory::Disable(const char* className)
{
  if (className == nullptr) {
    return;
  }
  // Reaches the overrides of this class present now; one registered later brings its own flag.
  auto range = m_OverrideMap.equal_range(className);
  for (auto it = range.first; it != range.second; ++it) {
    it->second.EnabledFlag = false;
  }
}

ruvoObject* ruvoObjectFactory::CreateObject(const char* classname)
{
  if (classname == nullptr) {
    return nullptr;
  }
  auto it = m_OverrideMap.find(classname);
  // An unknown class or an entry without a callback yields null, which lets CreateInstance() go on
  // to the next factory.
  if (it == m_OverrideMap.end() || it->second.CreateCallback == nullptr) {
    return nullptr;
  }
  return it->second.CreateCallback();
}

const char* ruvoObjectFactory::GetObjectDescription(const char* classname) const
{
  if (classname == nullptr) {
    return "";
  }
  auto it = m_OverrideMap.find(classname);
  // The pointer refers to text inside the map entry and is valid only as long as that entry;
  // callers must not free it.
  return it == m_OverrideMap.end() ? "" : it->second.Description.c_str();
}

void ruvoObjectFactory::RegisterNewObject(const char* className,
                                          const char* description,
                                          CreateFunction createFunction,
                                          ruvoReferenceCounted* object)
{
  // The class is entered as its own override, enabled from the start.
  RegisterOverride(className, className, description, true, createFunction, object);
}

void ruvoObjectFactory::RegisterOverride(const char* classOverride,
                                         const char* overrideClassName,
                                         const char* description,
                                         bool enableFlag,
                                         CreateFunction createFunction,
                                         ruvoReferenceCounted* object)
{
  if (classOverride == nullptr) {
    return;
  }
  OverrideInformation info;
  // Null texts become empty strings, since a std::string must not be assigned a null pointer.
  info.Description = description ? description : "";
  info.OverrideWithName = overrideClassName ? overrideClassName : "";
  info.EnabledFlag = enableFlag;
  info.CreateCallback = createFunction;
  info.Object = object;
  if (object != nullptr) {
    // Keeps the object alive as long as the entry; the destructor gives the reference back.
    object->Register(this);
  }
  // Equal keys keep insertion order: insert places a new element after them.
  m_OverrideMap.insert(std::make_pair(std::string(classOverride), info));
}
