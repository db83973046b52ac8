#ifndef ruvoLutPresetLibrary_h
#define ruvoLutPresetLibrary_h

#include "ruvoString.h"

#include <map>
#include <string>
#include <vector>

#include <vtkSmartPointer.h>

class vtkLookupTable;

// The user's own lookup tables: named copies of vtkLookupTable objects, each
// mirrored by the file <folder><name>.lut. The library owns its tables and
// never hands out copies: a caller that keeps a table past the library's
// next change copies it. A name is a bare file name: not empty, no '/' or
// '\', no "..", no NUL; names compare byte by byte (case-sensitive) in
// memory and on disk alike. Files are replaced atomically.
class ruvoLutPresetLibrary
{
public:
  ruvoLutPresetLibrary();
  ~ruvoLutPresetLibrary();
  ruvoLutPresetLibrary(const ruvoLutPresetLibrary&) = delete;
  ruvoLutPresetLibrary& operator=(const ruvoLutPresetLibrary&) = delete;

  // The folder of the .lut files (a trailing '/' is added when missing);
  // nothing is read.
  void SetDirectory(const char* folder);
  const char* GetDirectory() const { return m_Directory.GetCStr(); }

  // Replaces the content by the readable <name>.lut files of the folder.
  void Load();

  // Writes a full copy of `lut` to the name's file, then keeps it under the
  // name (replacing the one held). 0 ok; 1 (logged, nothing changed) for a
  // refused name, no table or a file that could not be written.
  int Add(vtkLookupTable* lut, const std::string& name);
  // 0 when the name was present: its table and its file are removed; 1 when
  // it was absent (nothing changes).
  int Remove(const std::string& name);
  // Whether the name is held; an absent name is reported on standard output.
  bool HasLut(const std::string& name) const;
  // The table held under the name (still owned by the library), or null.
  vtkLookupTable* GetLut(const std::string& name) const;
  // Appends every name in ascending byte order.
  void GetNames(std::vector<std::string>& names) const;
  // Releases every table; with the flag, then removes the folder (refused
  // by the system while it holds files).
  void Clear(bool removeFolder = false);

  // Deletes the name's file (nothing outside the folder, ever). 0 ok, 1 when
  // the name is refused or the file could not be deleted.
  int RemoveLutFile(const std::string& name);

  // Whether `name` is a bare name the library accepts: not empty, without
  // '/', '\', "..", ".lut" or NUL.
  static bool IsValidName(const std::string& name);

  // One .lut file: tab-separated, at most 256 entries (a longer table is
  // written cut), numbers in the C locale, the file replaced atomically.
  // Reading takes the file as white-space-separated words; a file that is
  // short, malformed, with a count outside 1..256 or a component outside
  // [0, 1] is refused (logged) and the table is left unchanged. A reversed
  // range is warned about and not taken; the entries are. Both return 0 ok,
  // 1 failed.
  static int WriteLut(vtkLookupTable* lut, const char* path);
  static int ReadLut(const char* path, vtkLookupTable* lut);

  // Entries of `lut` that hold colours: VTK 9 leaves the entries that a
  // resize adds, and those of a table never built, without storage.
  static int GetStoredEntryCount(vtkLookupTable* lut);
  // Marks the entries of `lut` as set by hand, so that vtkLookupTable::Build
  // (run by every render) keeps them instead of regenerating its ramp after
  // a resize or a range change.
  static void KeepEntries(vtkLookupTable* lut);

private:
  // <folder><name>.lut when the name is valid and the path lies directly in
  // the folder; 0 ok, 1 refused (logged).
  int BuildPath(const std::string& name, std::string& path) const;

  ruvoString m_Directory;
  std::map<std::string, vtkSmartPointer<vtkLookupTable>> m_Tables;
};

#endif
