#ifndef ruvoDynamicLoader_h
#define ruvoDynamicLoader_h

// Run-time loading of shared libraries by path, for the plug-in factories.
// Static operations only; a handle is opaque and null means none.
class ruvoDynamicLoader
{
public:
  typedef void* LibHandle;

  // Null when the library cannot be loaded.
  static LibHandle OpenLibrary(const char* path);
  // 0 on success, 1 on failure.
  static int CloseLibrary(LibHandle handle);
  // Null when the library does not export `name`.
  static void* GetSymbolAddress(LibHandle handle, const char* name);
  // The file-name suffix of shared libraries: ".so".
  static const char* LibExtension();

  ruvoDynamicLoader() = delete;
};

#endif
