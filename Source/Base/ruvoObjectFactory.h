#ifndef ruvoObjectFactory_h
#define ruvoObjectFactory_h

#include "ruvoReferenceCounted.h"

#include <map>
#include <string>
#include <vector>

// Creates framework objects by class name. Each factory holds a table of
// class names with a creation callback each; factories are registered in
// one process-wide list (each held with one reference) and CreateInstance
// asks them in order. Plug-in factories come from the shared libraries
// (names ending in ".so") in the absolute folders of the ';'-separated
// environment variable "RUVO_AUTOLOAD_PATH"; each exports, with C linkage,
//   ruvoObjectFactory* ruvoLoad();
// returning a new factory. They are loaded before the first factory is
// registered, so they stand ahead of the built-in ones. A plug-in resolves
// the framework's symbols from the program, which must export them (CMake
// ENABLE_EXPORTS). Plug-in libraries stay loaded for the life of the
// process: code of a plug-in may be referenced until the very end.
class ruvoObjectFactory : public ruvoReferenceCounted
{
  ruvoTypeMacro(ruvoObjectFactory, ruvoReferenceCounted);

public:
  typedef ruvoObject* (*CreateFunction)();

  // The first object any registered factory creates for `classname`, null
  // when none knows it. Loads the plug-ins on first use.
  static ruvoObject* CreateInstance(const char* classname);

  // Creates the registered list and loads the plug-ins, once.
  static void Initialize();
  static void LoadDynamicFactories();
  static void LoadLibrariesInDirectory(const char* folder);

  // Appends `factory` to the registered list and registers it.
  static void RegisterFactory(ruvoObjectFactory* factory);
  // Releases every registered factory and forgets the list (run at exit).
  static void UnRegisterAllFactories();
  // The registered factories in order; empty before Initialize.
  static std::vector<ruvoObjectFactory*> GetRegisteredFactories();

  void Print(std::ostream& os, const int indent = 0) const override;

  virtual const char* GetDescription() const = 0;
  // One element per table entry, in table order (repeated keys included).
  virtual std::vector<std::string> GetClassOverrideNames();
  virtual std::vector<std::string> GetClassOverrideWithNames();
  virtual std::vector<std::string> GetClassOverrideDescriptions();
  virtual std::vector<bool> GetEnableFlags();
  // The flag of every entry (or the first entry, for Get) matching both names.
  virtual void SetEnableFlag(bool flag, const char* className, const char* subclassName);
  virtual bool GetEnableFlag(const char* className, const char* subclassName);
  // Clears the flag of every entry of `className`.
  virtual void Disable(const char* className);
  // The object made by the first entry of `classname`, enabled or not.
  virtual ruvoObject* CreateObject(const char* classname);

  // The description of the first entry of `classname`, empty when none.
  const char* GetObjectDescription(const char* classname) const;

  // The plug-in's library path, or "Non-Dynamicly loaded factory" for a
  // built-in factory once registered.
  const char* GetLibraryPath() const { return m_LibraryPath.c_str(); }
  void* GetLibraryHandle() const { return m_LibraryHandle; }

  // Registration for factory classes: RegisterOverride with the class name
  // as key and override, enabled. `object` is held with one reference.
  void RegisterNewObject(const char* className,
                         const char* description,
                         CreateFunction createFunction,
                         ruvoReferenceCounted* object = nullptr);
  // Inserts an entry after the entries of the same key.
  void RegisterOverride(const char* classOverride,
                        const char* overrideClassName,
                        const char* description,
                        bool enableFlag,
                        CreateFunction createFunction,
                        ruvoReferenceCounted* object = nullptr);

protected:
  ruvoObjectFactory() = default;
  ~ruvoObjectFactory() override;

  struct OverrideInformation
  {
    std::string Description;
    std::string OverrideWithName;
    bool EnabledFlag = true;
    CreateFunction CreateCallback = nullptr;
    ruvoReferenceCounted* Object = nullptr;
  };

  std::multimap<std::string, OverrideInformation> m_OverrideMap;
  void* m_LibraryHandle = nullptr;
  std::string m_LibraryPath;
};

#endif
