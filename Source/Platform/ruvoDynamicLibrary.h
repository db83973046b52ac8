#ifndef ruvoDynamicLibrary_h
#define ruvoDynamicLibrary_h

// Shared libraries loaded at run time (dlopen). A library is resolved fully
// when it loads, so a plug-in with a missing symbol fails to load instead of
// failing later. Handles are opaque; null means "no library".
namespace ruvoDynamicLibrary {
// Loads the library at `path`; null when it cannot be loaded.
void* Open(const char* path);

// Releases one load of the library; 0 on success, 1 on failure or null.
int Close(void* handle);

// The address of the exported symbol `name`, null when absent.
void* GetSymbol(void* handle, const char* name);

// The file-name suffix of shared libraries: ".so".
const char* Suffix();

// The loader's text for the last failure (empty when none).
const char* LastError();
}

#endif
