/*
 * Forwards loading, closing, symbol lookup and the suffix to ruvoDynamicLibrary, with arguments
 * and results passed through unchecked, so a null handle reaches it as given.
 */
#include "ruvoDynamicLoader.h"

#include "ruvoDynamicLibrary.h"

ruvoDynamicLoader::LibHandle ruvoDynamicLoader::OpenLibrary(const char* path)
{
  return ruvoDynamicLibrary::Open(path);
}

int ruvoDynamicLoader::CloseLibrary(LibHandle handle)
{
  return ruvoDynamicLibrary::Close(handle);
}

void* ruvoDynamicLoader::GetSymbolAddress(LibHandle handle, const char* name)
{
  return ruvoDynamicLibrary::GetSymbol(handle, name);
}

const char* ruvoDynamicLoader::LibExtension()
{
  return ruvoDynamicLibrary::Suffix();
}
