#ifndef ruvoXMLStorage_h
#define ruvoXMLStorage_h

#include "ruvoStorage.h"

#include <set>
#include <string>

// The storage over an XML file. The writer builds a DOM document whose top
// element is named by the file type and carries "Version", lets the
// document object store itself into it and writes it, UTF-8, standalone
// and pretty-printed with single carriage returns, into a file created
// exclusively next to the URL; that file replaces the URL only when every
// step succeeded, so a failed store leaves the previous document as it was.
// The reader parses the parser URL without loading any external DTD or
// entity and with a bounded entity expansion, checks the top element's name
// and "Version", upgrades older accepted documents (2.0 up to the version)
// and lets the document object restore itself.
//
// Result codes of InternalRestore: 0 read, or nothing read from a top
// element without "Version"; 1 failure (no document, parse errors, wrong
// type, too old version, a failed restore); 2 an object of a vector could
// not be restored; 8 input file missing; 9 no parser. Of InternalStore:
// 0 written; 1 failure (no document, no DOM implementation, a failed
// store, a write error); 2 DOM exception; 3 other exception; 4 the new
// file could not be moved onto the URL (it is kept under the name shown in
// the message, the old file is untouched).
class ruvoXMLStorage : public ruvoStorage
{
public:
  ruvoObjectMacro(ruvoXMLStorage, ruvoStorage);

  // Empties the released URLs when the name changes.
  void SetURL(const char* name) override;

  int ResolveInputURL(const char* name,
                      ruvoString& resolved,
                      ruvoObserver* observer = nullptr) override;
  int StoreToURL(const char* localFile, const char* name) override;
  int ReleaseURL(const char* name) override;
  // The temporary folder, or the URL's folder followed by "/" when it is
  // empty (empty when the URL has no folder).
  const char* GetTmpFolder() override;
  int InternalStore() override;
  int InternalRestore() override;
  int OpenDirectory(const char* folder) override;

  // Deletes a stored file: a name with a folder inside the document's or
  // the temporary folder, or a bare name of the directory dictionary next
  // to the document. 0 deleted, 1 otherwise.
  virtual int DeleteURL(const char* name);
  // Deletes every released URL and empties the list.
  virtual void EmptyGarbageCollector();

  // The name of the top element and the version written and required.
  void SetFileType(const char* type) { m_FileType = type; }
  const char* GetFileType() const { return m_FileType.GetCStr(); }
  void SetVersion(const char* version) { m_Version = version; }
  const char* GetVersion() const { return m_Version.GetCStr(); }
  // The "Version" text of the last document read.
  const char* GetFileVersion() const { return m_FileVersion.GetCStr(); }

  // Process-wide start of the XML library, done once and kept for the life
  // of the process so that nested or later users never see it stopped
  // under them. 0, or 1 after the start-up message.
  static int InitializeXMLPlatform();

protected:
  ruvoXMLStorage();
  ~ruvoXMLStorage() override;

  ruvoString m_FileType;
  ruvoString m_Version;
  ruvoString m_FileVersion;
  std::set<std::string> m_GarbageCollector;
  ruvoString m_DefaultTmpFolder;
};

#endif
