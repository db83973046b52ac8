#ifndef ruvoMeshReaderCache_h
#define ruvoMeshReaderCache_h

#include <memory>
#include <string>

// The reader cache of one import: a private folder (mkdtemp, mode 0700)
// made under the per-user data folder + "/Data", named after the cache kind
// ("AnsysReaderCache", "AbaqusReaderCache") with a unique suffix, so that two
// runs at once never share files. The solver importers write their
// intermediate text files (nodes, elements of each part, one file per node
// count when a part mixes element kinds, materials) into it
// and read them back with ruvoVMEMeshAnsysTextImporter. The folder and
// everything in it are removed by Remove() and by the destructor.
class ruvoMeshReaderCache
{
public:
  // `kind`: the folder name prefix, e.g. "AnsysReaderCache".
  explicit ruvoMeshReaderCache(const char* kind);
  ~ruvoMeshReaderCache();

  // The parent of the cache folders: the application's per-user data folder
  // followed by "/Data" unless set (tests point it elsewhere).
  void SetDataFolder(const std::string& folder) { m_DataFolder = folder; }
  const std::string& GetDataFolder() const { return m_DataFolder; }

  // Removes a folder made earlier, then creates the data folder (logs
  // "Cloud not create \"Data\" Directory" and returns 1 on failure) and a
  // new private cache folder (logs "Cloud not create Read Cache Directory"
  // and returns 1 on failure). 0 on success.
  int Create();
  // Deletes the cache folder and its contents; nothing when none exists.
  void Remove();

  bool IsCreated() const { return !m_Folder.empty(); }
  // The cache folder; empty until Create succeeded.
  const std::string& GetFolder() const { return m_Folder; }
  // Cache folder + "/" + `fileName`.
  std::string GetFilePath(const std::string& fileName) const;
  // "elements_part" + index + ".lis" and "nodes_part" + index + ".lis",
  // as paths in the cache folder.
  std::string GetPartElementsFilePath(int part) const;
  // "elements_part" + index + "_" + nodeCount + ".lis": the elements of a
  // part that mixes node counts, one file per count.
  std::string GetPartElementsFilePath(int part, int nodeCount) const;
  std::string GetPartNodesFilePath(int part) const;

  // The application's per-user data folder + "/Data".
  static std::string GetDefaultDataFolder();
  // A cache of `kind` created under `dataFolder` (empty: the default one);
  // null when Create failed (logged).
  static std::unique_ptr<ruvoMeshReaderCache> CreateIn(const char* kind,
                                                       const std::string& dataFolder);

  ruvoMeshReaderCache(const ruvoMeshReaderCache&) = delete;
  ruvoMeshReaderCache& operator=(const ruvoMeshReaderCache&) = delete;

private:
  std::string m_Kind;
  std::string m_DataFolder;
  std::string m_Folder;
};

#endif
