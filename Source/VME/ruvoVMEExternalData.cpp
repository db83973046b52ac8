/*
 * Keeps a data file beside the storage document that refers to it, and finds that file again when
 * the document moves. Two tags give the file name and two remembered folders give the place: the
 * current one comes from the storage that answers an event sent up the tree, the previous one is
 * where the file was last known to be. Restoring or copying a node sets the previous folder, so a
 * later store into a new folder can locate the file and copy it before the group itself is stored.
 */
#include "ruvoVMEExternalData.h"

#include "ruvoEventIO.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoStorage.h"
#include "ruvoStorageElement.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace {

const char* const kSource = "ruvoVMEExternalData";
const char* const kFileNameTag = "EXTDATA_FILENAME";
const char* const kExtensionTag = "EXTDATA_EXTENSION";

// A name that stays inside its folder: not empty, no separator, no "..",
// no drive.
bool IsBareName(const std::string& name)
{
  // Tested on the name and the extension separately: "scan.v2" passes, while "a/b", "a..b", "c:x"
  // and an empty extension do not.
  return !name.empty() && name.find_first_of("/\\:") == std::string::npos &&
         name.find("..") == std::string::npos;
}

// The folder of a document URL; "." for a document named without folder.
ruvoString FolderOf(const char* url)
{
  ruvoString folder(url != nullptr ? url : "");
  if (folder.IsEmpty()) {
    return folder;
  }
  folder.StripFileName();
  // A bare "study.xml" has no folder part, and an empty result would read as "no document", so the
  // working folder is named explicitly.
  if (folder.IsEmpty()) {
    folder = ".";
  }
  return folder;
}

bool FileExists(const std::string& path)
{
  // With an error_code the test yields false instead of throwing, for instance on an unreadable
  // folder.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Copies `source` over `target` through a temporary file beside the target.
int CopyFileAtomically(const std::string& source, const std::string& target)
{
  // mkstemp replaces the six X in place, so it needs a writable buffer ending in a null character.
  std::string pattern = target + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkstemp(buffer.data());
  if (fd < 0) {
    return 1;
  }
  ::close(fd);
  const std::string temp(buffer.data());
  std::error_code error;
  // mkstemp has already created the file, so the copy must be allowed to overwrite it.
  std::filesystem::copy_file(
    source, temp, std::filesystem::copy_options::overwrite_existing, error);
  if (!error) {
    // Being in the target's folder, the temporary file can be renamed over the target in one step;
    // a copy that fails halfway leaves an existing target untouched.
    std::filesystem::rename(temp, target, error);
  }
  if (error) {
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}

} // namespace

ruvoVMEExternalData::ruvoVMEExternalData() = default;

ruvoVMEExternalData::~ruvoVMEExternalData() = default;

void ruvoVMEExternalData::SetFileName(const char* name, const char* extension)
{
  // A null argument is stored as an empty string, which GetFileNameWithExtension later refuses.
  GetTagArray()->SetTag(kFileNameTag, name != nullptr ? name : "", 0);
  GetTagArray()->SetTag(kExtensionTag, extension != nullptr ? extension : "", 0);
}

int ruvoVMEExternalData::GetFileNameWithExtension(ruvoString& fileName)
{
  ruvoTagArray* tags = GetTagArray();
  const ruvoTagItem* nameTag = tags->GetTag(kFileNameTag);
  const ruvoTagItem* extensionTag = tags->GetTag(kExtensionTag);
  if (nameTag == nullptr || extensionTag == nullptr || nameTag->GetValue(0) == nullptr ||
      extensionTag->GetValue(0) == nullptr) {
    ruvoLogError(kSource, 1, "External data without its file name or extension tag");
    return 1;
  }
  const std::string name = nameTag->GetValue(0);
  const std::string extension = extensionTag->GetValue(0);
  if (!IsBareName(name) || !IsBareName(extension)) {
    const std::string message =
      "External file name refused (not a bare name): \"" + name + "\" . \"" + extension + "\"";
    ruvoLogError(kSource, 2, message.c_str());
    return 1;
  }
  fileName = (name + "." + extension).c_str();
  return 0;
}

void ruvoVMEExternalData::UpdateCurrentPath()
{
  ruvoEventIO request(this, NODE_GET_STORAGE, -1, nullptr, MCH_UP);
  ForwardUpEvent(&request);
  // When no storage answers, the folder known so far is kept.
  if (ruvoStorage* storage = request.GetStorage()) {
    m_CurrentPath = FolderOf(storage->GetURL());
  }
}

ruvoString ruvoVMEExternalData::GetFilePath()
{
  ruvoString fileName;
  if (GetFileNameWithExtension(fileName) != 0) {
    return ruvoString();
  }
  // The tree is asked only while the folder is unknown. A caller that must notice a change of
  // document calls UpdateCurrentPath first, as InternalStore does.
  if (m_CurrentPath.IsEmpty()) {
    UpdateCurrentPath();
  }
  // An empty folder would name the file system root: it is never used.
  const std::string name(fileName.GetCStr());
  const std::string current =
    m_CurrentPath.IsEmpty() ? std::string() : std::string(m_CurrentPath.GetCStr()) + "/" + name;
  // Without a previous folder the current path is returned even if no file is there yet, so the
  // result does not prove that the file exists.
  if (!current.empty() && (FileExists(current) || m_PreviousPath.IsEmpty())) {
    return ruvoString(current.c_str());
  }
  if (m_PreviousPath.IsEmpty()) {
    return ruvoString();
  }
  return ruvoString((std::string(m_PreviousPath.GetCStr()) + "/" + name).c_str());
}

int ruvoVMEExternalData::DeepCopy(ruvoVME* other)
{
  ruvoVMEExternalData* source = ruvoVMEExternalData::SafeDownCast(other);
  if (source == nullptr) {
    return RefuseCopy(other, kSource, 3);
  }
  if (ruvoVMEGroup::DeepCopy(other) != 0) {
    return 1;
  }
  // The other node's folder may be unset or out of date, so it is refreshed before being taken
  // over.
  source->UpdateCurrentPath();
  m_PreviousPath = source->m_CurrentPath;
  return 0;
}

bool ruvoVMEExternalData::Equals(ruvoVME* other)
{
  ruvoVMEExternalData* node = ruvoVMEExternalData::SafeDownCast(other);
  if (node == nullptr || !ruvoVMEGroup::Equals(other)) {
    return false;
  }
  node->UpdateCurrentPath();
  return m_CurrentPath == node->m_CurrentPath.GetCStr();
}

void ruvoVMEExternalData::Print(std::ostream& os, const int indent) const
{
  ruvoVMEGroup::Print(os, indent);
  const ruvoIndent ind(indent);
  os << ind << "CurrentPath: " << m_CurrentPath.GetCStr() << "\n";
  os << ind << "PreviousPath: " << m_PreviousPath.GetCStr() << "\n";
}

int ruvoVMEExternalData::InternalStore(ruvoStorageElement* parent)
{
  ruvoString fileName;
  if (GetFileNameWithExtension(fileName) != 0) {
    ruvoShowErrorMessage("Error copying external file!");
    return 1;
  }
  // Must come before GetFilePath, which would otherwise keep using the folder of the document
  // stored or restored earlier.
  UpdateCurrentPath();
  if (m_CurrentPath.IsEmpty()) {
    ruvoLogError(kSource, 5, "External data stored outside a storage document");
    return 1;
  }
  const ruvoString source = GetFilePath();
  const std::string target = std::string(m_CurrentPath.GetCStr()) + "/" + fileName.GetCStr();
  // Going from folder /a to /b, the source is /a/x.dat while /b has no such file, and it is copied
  // to /b/x.dat. If /b/x.dat already exists, source and target are the same path and nothing is
  // copied.
  if (target != source.GetCStr()) {
    if (!FileExists(source.GetCStr()) || CopyFileAtomically(source.GetCStr(), target) != 0) {
      ruvoShowErrorMessage("Error copying external file!");
      return 1;
    }
  }
  m_PreviousPath = m_CurrentPath;
  return ruvoVMEGroup::InternalStore(parent);
}

int ruvoVMEExternalData::InternalRestore(ruvoStorageElement* node)
{
  ruvoVMEGroup::InternalRestore(node);
  ruvoStorage* storage = node->GetStorage();
  m_PreviousPath = FolderOf(storage != nullptr ? storage->GetURL() : nullptr);
  // Emptied so that the next GetFilePath asks the tree again rather than use a folder from before
  // the restore.
  m_CurrentPath = "";
  ruvoString fileName;
  // Unusable tags bring only a warning here, so the rest of the document can still be restored;
  // InternalStore is where they become an error.
  if (GetFileNameWithExtension(fileName) != 0) {
    ruvoLogWarning(kSource, 4, "The external file of this node cannot be used");
  }
  return 0;
}
