/*
 * Gathers folder names and hands them out by checked index.
 */
#include "ruvoDirectory.h"

#include "ruvoFolderListing.h"

bool ruvoDirectory::Load(const char* name)
{
  const std::string folder = (name == nullptr || name[0] == '\0') ? "/" : name;
  if (!ruvoFolderListing::List(folder.c_str(), m_Files)) {
    return false;
  }
  // Keeps the name as given, so an empty one stays empty although "/" was listed.
  m_DirectoryName = name ? name : "";
  return true;
}

const char* ruvoDirectory::GetFile(int index) const
{
  if (index < 0 || index >= GetNumberOfFiles()) {
    return nullptr;
  }
  return m_Files[static_cast<std::size_t>(index)].c_str();
}
