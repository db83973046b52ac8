#ifndef ruvoStorage_h
#define ruvoStorage_h

#include "ruvoObject.h"
#include "ruvoString.h"

#include <set>
#include <string>

class ruvoObserver;
class ruvoStorable;
class ruvoStorageElement;

// Base of the storages: writes one storable document object into the file
// named by the URL and reads it back from the parser URL. It also serves
// the files that data items keep next to the document: temporary file
// names in a private temporary folder, moving finished files onto their
// names, resolving bare names against the document being read, released
// names that the next successful store deletes, and a dictionary of the
// files of a folder. The storage does not own its document object.
//
// During a restore the element operations report partial failures through
// the error code (2: an object of a vector could not be restored) and read
// the upgrade flag, which the reader sets for older accepted documents.
class ruvoStorage : public ruvoObject
{
  ruvoTypeMacro(ruvoStorage, ruvoObject);

public:
  ~ruvoStorage() override;

  // Whole operations: Store writes the document to the URL; Restore reads it
  // from the parser URL (the URL when no parser URL is set). Both return
  // the result of InternalStore / InternalRestore.
  int Store();
  int Restore();

  // True while the document read has an older accepted version.
  bool NeedsUpgrade() const { return m_NeedsUpgrade; }

  // The document object written at the top of the file (not owned).
  void SetDocument(ruvoStorable* document) { m_Document = document; }
  ruvoStorable* GetDocument() const { return m_Document; }

  // The file the document is written to.
  virtual void SetURL(const char* name);
  const char* GetURL() const { return m_URL.GetCStr(); }
  // The file the document is read from.
  void SetParserURL(const char* name) { m_ParserURL = name; }
  const char* GetParserURL() const { return m_ParserURL.GetCStr(); }

  // Resolves a file name for reading; 0 when the resolved file exists, 2
  // otherwise. The observer is for storages that fetch files elsewhere.
  virtual int ResolveInputURL(const char* name,
                              ruvoString& resolved,
                              ruvoObserver* observer = nullptr) = 0;
  // Moves a finished local file onto `name` (bare names go next to the
  // document); 0 success, 1 failure.
  virtual int StoreToURL(const char* localFile, const char* name) = 0;
  // Marks a stored file as no longer used; it is deleted after the next
  // successful store. 0.
  virtual int ReleaseURL(const char* name) = 0;

  // A new temporary file name in the temporary folder ("#tmp." and a
  // counter); the name is listed until ReleaseTmpFile. No file is created.
  virtual void GetTmpFile(ruvoString& filename);
  virtual void SetTmpFolder(const char* folder);
  virtual const char* GetTmpFolder();
  // Forgets a temporary file name and deletes the file when it exists.
  void ReleaseTmpFile(const char* filename);

  // The writer and the reader of the concrete storage.
  virtual int InternalStore() = 0;
  virtual int InternalRestore() = 0;

  // Lists a folder ("." for none) into the directory dictionary; 0, or 1
  // with the dictionary unchanged.
  virtual int OpenDirectory(const char* folder) = 0;
  bool IsFileInDirectory(const char* filename) const;

  int GetErrorCode() const { return m_ErrorCode; }
  void SetErrorCode(int code) { m_ErrorCode = code; }

  // Set by the element operations when an object fails to store, so that
  // the writer never replaces a document with an incomplete one, even when
  // a caller did not pass the failure on. Cleared at the start of a store.
  void SetStoreFailed(bool failed) { m_StoreFailed = failed; }
  bool GetStoreFailed() const { return m_StoreFailed; }

  // Folder part of a name: the text before the last '/' or '\' (empty when
  // there is none); "X:" alone also counts as a folder.
  static std::string GetFolderPart(const char* name);
  static bool HasFolder(const char* name) { return !GetFolderPart(name).empty(); }

protected:
  // Creates the per-user application data folder when missing and a
  // private temporary folder inside it, removed again by the destructor.
  ruvoStorage();

  bool m_NeedsUpgrade = false;
  ruvoStorable* m_Document = nullptr;
  ruvoStorageElement* m_DocumentElement = nullptr;
  ruvoString m_URL;
  ruvoString m_ParserURL;
  int m_TmpFileCounter = 0;
  ruvoString m_TmpFolder;
  std::set<std::string> m_TmpFileNames;
  std::set<std::string> m_DirectoryDictionary;
  int m_ErrorCode = 0;
  bool m_StoreFailed = false;

private:
  // The private temporary folder this storage made (removed with it).
  std::string m_OwnedTmpFolder;
};

#endif
