#ifndef ruvoDirectory_h
#define ruvoDirectory_h

#include "ruvoObject.h"

#include <string>
#include <vector>

// The names in a folder, "." and ".." included, sorted byte-wise. Each Load
// appends to the list, so one object can gather several folders.
class ruvoDirectory : public ruvoObject
{
  ruvoObjectMacro(ruvoDirectory, ruvoObject);

public:
  // Appends the names of `name` ("/" for an empty name); false, with the
  // list and the folder name unchanged, when it cannot be listed.
  bool Load(const char* name);

  // The name at `index`, null outside the list.
  const char* GetFile(int index) const;
  int GetNumberOfFiles() const { return static_cast<int>(m_Files.size()); }

  // The folder last listed.
  const char* GetDirectoryName() const { return m_DirectoryName.c_str(); }

protected:
  ruvoDirectory() = default;
  ~ruvoDirectory() override = default;

  std::vector<std::string> m_Files;
  std::string m_DirectoryName;
};

#endif
