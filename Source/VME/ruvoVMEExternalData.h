#ifndef ruvoVMEExternalData_h
#define ruvoVMEExternalData_h

#include "ruvoString.h"
#include "ruvoVMEGroup.h"

// A group that stands for a file kept beside the storage document, named by
// the tags "EXTDATA_FILENAME" (without extension) and "EXTDATA_EXTENSION"
// (without the dot). Both are bare names: a tag with a separator, ".." or a
// drive is refused, so the node never reads or writes outside the folders
// of its documents. When the tree is stored into another folder the file is
// copied there.
class ruvoVMEExternalData : public ruvoVMEGroup
{
public:
  ruvoTypeMacro(ruvoVMEExternalData, ruvoVMEGroup);

  static ruvoVMEExternalData* New()
  {
    ruvoVMEExternalData* o = new ruvoVMEExternalData;
    ruvoObject::MarkHeapObject(o);
    return o;
  }
  ruvoObject* NewObjectInstance() const override { return ruvoVMEExternalData::New(); }

  ~ruvoVMEExternalData() override;

  // Folder of the document the node now belongs to (empty until asked)
  // and folder where the file was last known to be.
  const char* GetCurrentPath() const { return m_CurrentPath.GetCStr(); }
  const char* GetPreviousPath() const { return m_PreviousPath.GetCStr(); }

  // Sets the two name tags.
  void SetFileName(const char* name, const char* extension);
  // "name.ext" from the two tags; 0, or 1 after an error when a tag is
  // missing or not a bare name.
  int GetFileNameWithExtension(ruvoString& fileName);

  // Asks the tree for its storage; CurrentPath becomes its folder.
  void UpdateCurrentPath();
  // The file in the current folder, or in the previous one when it is not
  // in the current folder; empty when the tags are unusable.
  ruvoString GetFilePath();

  // The group copy; the copy's previous folder is the other's current one,
  // so storing the copy takes the file from where the other keeps it.
  int DeepCopy(ruvoVME* other) override;
  // The group comparison and the same current folder as the other's.
  bool Equals(ruvoVME* other) override;
  void Print(std::ostream& os, const int indent = 0) const override;

  // Copies the file into the folder of the document being written (when it
  // is not there yet), then stores the group; 1 when the copy fails.
  int InternalStore(ruvoStorageElement* parent) override;
  // The group; the previous folder becomes the document's folder.
  int InternalRestore(ruvoStorageElement* node) override;

protected:
  ruvoVMEExternalData();

  ruvoString m_CurrentPath;
  ruvoString m_PreviousPath;
};

#endif
