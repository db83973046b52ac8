/*
 * Wraps the dlopen family and keeps the text of a failure for each thread.
 */
#include "ruvoDynamicLibrary.h"

#include <dlfcn.h>

namespace {
thread_local const char* t_LastError = "";

void Remember()
{
  const char* e = dlerror();
  t_LastError = e ? e : "";
}
}

void* ruvoDynamicLibrary::Open(const char* path)
{
  if (path == nullptr || path[0] == '\0') {
    t_LastError = "empty library path";
    return nullptr;
  }
  // Discards an error left by an earlier call, so Remember picks up only this one's.
  dlerror();
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    Remember();
  }
  return handle;
}

int ruvoDynamicLibrary::Close(void* handle)
{
  if (handle == nullptr) {
    return 1;
  }
  dlerror();
  if (dlclose(handle) != 0) {
    Remember();
    return 1;
  }
  return 0;
}

void* ruvoDynamicLibrary::GetSymbol(void* handle, const char* name)
{
  if (handle == nullptr || name == nullptr) {
    return nullptr;
  }
  dlerror();
  void* address = dlsym(handle, name);
  if (address == nullptr) {
    Remember();
  }
  return address;
}

const char* ruvoDynamicLibrary::Suffix()
{
  return ".so";
}

// Successful calls leave the old text in place, so the return value, not this text, tells whether
// a call failed.
const char* ruvoDynamicLibrary::LastError()
{
  return t_LastError;
}
