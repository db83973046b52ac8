/*
 * Gives one import a private scratch folder on disk and removes it again. Create clears any
 * earlier folder, ensures the parent exists and has a uniquely named child made, whose path goes
 * into m_Folder. That string is the state the rest shares: the path builders prefix it, and Remove
 * takes an empty value to mean there is nothing to delete.
 */
#include "ruvoMeshReaderCache.h"

#include "ruvoLog.h"
#include "ruvoTemporaryPaths.h"
#include "ruvoUserFolders.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <stdlib.h>

ruvoMeshReaderCache::ruvoMeshReaderCache(const char* kind)
  : m_Kind(kind && *kind ? kind : "ReaderCache")
  , m_DataFolder(GetDefaultDataFolder())
{
}

ruvoMeshReaderCache::~ruvoMeshReaderCache()
{
  Remove();
}

std::string ruvoMeshReaderCache::GetDefaultDataFolder()
{
  return ruvoUserFolders::GetTempFolder();
}

// The object owns at most one folder, so an earlier one goes first; m_Folder is set only on
// success and stays empty after either failure.
int ruvoMeshReaderCache::Create()
{
  Remove();
  if (!ruvoUserFolders::MakeFolder(m_DataFolder)) {
    ruvoLogMessage("Cloud not create \"Data\" Directory");
    return 1;
  }
  // The six X characters are replaced in place, hence the writable, null-terminated copy.
  std::string pattern = m_DataFolder + "/quorvel-" + m_Kind + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp makes a new folder of mode 0700 with a unique name.
  if (!ruvoTemporaryPaths::MakeFolder(buffer.data())) {
    ruvoLogMessage("Cloud not create Read Cache Directory");
    return 1;
  }
  m_Folder = buffer.data();
  return 0;
}

std::unique_ptr<ruvoMeshReaderCache> ruvoMeshReaderCache::CreateIn(const char* kind,
                                                                   const std::string& dataFolder)
{
  auto cache = std::make_unique<ruvoMeshReaderCache>(kind);
  if (!dataFolder.empty()) {
    cache->SetDataFolder(dataFolder);
  }
  if (cache->Create() != 0) {
    return nullptr;
  }
  return cache;
}

// The error_code overload reports failure without throwing, which matters because the destructor
// calls this. The path is forgotten even after a failed removal, so a second call does nothing.
void ruvoMeshReaderCache::Remove()
{
  if (m_Folder.empty()) {
    return;
  }
  std::error_code error;
  // remove_all does not follow symbolic links out of the folder.
  std::filesystem::remove_all(m_Folder, error);
  ruvoTemporaryPaths::Unregister(m_Folder);
  if (error) {
    ruvoLogWarning("Source\\Operations\\ruvoMeshReaderCache",
                   61,
                   ("Cannot remove the reader cache " + m_Folder + ": " + error.message()).c_str());
  }
  m_Folder.clear();
}

std::string ruvoMeshReaderCache::GetFilePath(const std::string& fileName) const
{
  return m_Folder + "/" + fileName;
}

std::string ruvoMeshReaderCache::GetPartElementsFilePath(int part) const
{
  return GetFilePath("elements_part" + std::to_string(part) + ".lis");
}

// Part 2 with 10 nodes per element gives "elements_part2_10.lis".
std::string ruvoMeshReaderCache::GetPartElementsFilePath(int part, int nodeCount) const
{
  return GetFilePath("elements_part" + std::to_string(part) + "_" + std::to_string(nodeCount) +
                     ".lis");
}

std::string ruvoMeshReaderCache::GetPartNodesFilePath(int part) const
{
  return GetFilePath("nodes_part" + std::to_string(part) + ".lis");
}
