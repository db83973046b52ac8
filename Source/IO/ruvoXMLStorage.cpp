/*
 * Saves a storage document as an XML file and reads it back, using the Xerces-C DOM. On a save,
 * InternalStore lets m_Document fill a fresh DOM tree through a ruvoXMLElement, serializes the
 * tree into a temporary file beside the target and renames it over the target. On a read,
 * InternalRestore parses the file, checks the root element's name and version, and passes the root
 * to m_Document->Restore. Bare file names are resolved against the folder of m_URL for storing and
 * deleting, and of m_ParserURL for reading. Names given to ReleaseURL wait in m_GarbageCollector
 * until a save has succeeded.
 */
#include "ruvoXMLStorage.h"

#include "qxuDOMTreeErrorReporter.h"
#include "ruvoDirectory.h"
#include "ruvoLog.h"
#include "ruvoStorable.h"
#include "ruvoTemporaryPaths.h"
#include "ruvoXMLElement.h"
#include "ruvoXMLString.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

XERCES_CPP_NAMESPACE_USE

namespace {

const char* const kSource = "Source\\IO\\ruvoXMLStorage";

// Entity references a document may expand; storage documents use none.
const XMLSize_t kEntityExpansionLimit = 100;

// Maps null to an empty string, because constructing a std::string from a null pointer is
// undefined.
std::string Text(const char* text)
{
  return text != nullptr ? std::string(text) : std::string();
}

std::string UTF8(const XMLCh* text)
{
  // The converted text is an array this function has to free, so it is held by unique_ptr while it
  // is copied into the returned string.
  std::unique_ptr<char[]> converted(ruvoXMLString::ToUTF8(text));
  return Text(converted.get());
}

std::string JoinPath(const std::string& folder, const char* name)
{
  // Without this case an empty folder would give "/name", a path in the root directory, instead of
  // a name relative to the working directory.
  if (folder.empty()) {
    return Text(name);
  }
  return folder + "/" + Text(name);
}

bool IsRegularFile(const std::string& name)
{
  // The error_code overload reports trouble through `error` instead of throwing, so a missing or
  // unreachable file simply gives false.
  std::error_code error;
  return !name.empty() && std::filesystem::is_regular_file(name, error);
}

// The folder a path lies in, made absolute and normalised, for comparing
// folders; empty when it cannot be worked out.
std::string CanonicalFolder(const std::string& folder)
{
  // An empty folder stands for the working directory, so "" and that directory's absolute path
  // compare equal. Callers must check for an empty result first, since two folders that both fail
  // to resolve would otherwise look the same.
  std::error_code error;
  std::filesystem::path path =
    std::filesystem::weakly_canonical(folder.empty() ? std::string(".") : folder, error);
  return error ? std::string() : path.lexically_normal().string();
}

// Writes everything or reports failure.
bool WriteAll(int fd, const char* data, std::size_t size)
{
  // write() may accept only part of the data. With 10 bytes to write and 4 accepted, `data` moves
  // on by 4 and 6 remain for the next round. A call interrupted by a signal before it wrote
  // anything is repeated.
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// A file created exclusively in `folder`, named after `base`; its
// descriptor, or -1.
int CreateExclusiveFile(const std::string& folder, const std::string& base, std::string& name)
{
  // For folder "out" and base "a.xml" the pattern is "out/a.xml.#tmp.XXXXXX". The maker replaces
  // the X characters in place, so it needs a writable, null-terminated buffer and not the string
  // itself. `name` is changed only on success.
  std::string pattern = JoinPath(folder, (base + ".#tmp.XXXXXX").c_str());
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = ruvoTemporaryPaths::MakeFile(buffer.data(), 0666);
  if (fd >= 0) {
    name = buffer.data();
  }
  return fd;
}

// Gives a new file the permissions of the file it replaces; a file made by
// CreateExclusiveFile already has the usual ones for a new file.
void SetReplacementMode(int fd, const std::string& target)
{
  struct stat info;
  // When the target does not exist yet, or is not a regular file, the new file keeps the mode it
  // was created with. Otherwise a target of mode 0640 gives a replacement of mode 0640, whatever
  // the umask, because fchmod does not apply it.
  if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    ::fchmod(fd, info.st_mode & 07777);
  }
}

// Moves `source` onto `target`, replacing it atomically. Across file
// systems the file is first copied next to the target and then renamed
// over it, so the target is never missing or half written.
bool MoveFileOnto(const std::string& source, const std::string& target)
{
  if (::rename(source.c_str(), target.c_str()) == 0) {
    return true;
  }
  // Only a move between file systems is worth a copy. After any other error the source and the
  // target are both left as they were.
  if (errno != EXDEV) {
    return false;
  }
  // The copy goes into the target's own folder so that the second rename normally stays within one
  // file system and can replace the target in one step.
  std::string folder = ruvoStorage::GetFolderPart(target.c_str());
  std::string copyName;
  int out = CreateExclusiveFile(folder, Text(ruvoString::BaseName(target.c_str())), copyName);
  if (out < 0) {
    return false;
  }
  SetReplacementMode(out, target);
  bool ok = false;
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in >= 0) {
    // `ok` stays true only if the source opens, is read to its end and is written completely. If
    // any of these fails, the copy is removed below and the target is not touched.
    ok = true;
    std::vector<char> chunk(1 << 16);
    for (;;) {
      ssize_t got = ::read(in, chunk.data(), chunk.size());
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        // Zero means the end of the file and is the one good way out of the loop; a negative count
        // is a read error.
        ok = ok && got == 0;
        break;
      }
      if (!WriteAll(out, chunk.data(), static_cast<std::size_t>(got))) {
        ok = false;
        break;
      }
    }
    ::close(in);
  }
  // The data is forced to disk before the rename. Otherwise a crash could leave the target's name
  // on a file whose contents were never written.
  ok = ok && ::fsync(out) == 0;
  // The close stands first in the expression so that it runs even when `ok` is already false. Its
  // own failure counts too, since some file systems report write errors only here.
  ok = (::close(out) == 0) && ok;
  if (ok && ::rename(copyName.c_str(), target.c_str()) == 0) {
    ruvoTemporaryPaths::Unregister(copyName);
    ::unlink(source.c_str());
    return true;
  }
  ::unlink(copyName.c_str());
  ruvoTemporaryPaths::Unregister(copyName);
  return false;
}

// Format target over a file descriptor that remembers write failures.
class DescriptorFormatTarget : public XMLFormatTarget
{
public:
  // The descriptor is borrowed: InternalStore opens it, syncs it and closes it after
  // serialization.
  explicit DescriptorFormatTarget(int fd)
    : m_FileDescriptor(fd)
  {
  }

  void writeChars(const XMLByte* const toWrite,
                  const XMLSize_t count,
                  XMLFormatter* const /*formatter*/) override
  {
    // writeChars cannot return an error, so the first failure is kept in m_Failed and later output
    // is dropped. The caller has to ask Failed() once the serializer is done.
    if (!m_Failed && !WriteAll(m_FileDescriptor, reinterpret_cast<const char*>(toWrite), count)) {
      m_Failed = true;
    }
  }
  // Nothing is buffered here, as writeChars passes its bytes straight to the descriptor.
  void flush() override {}

  bool Failed() const { return m_Failed; }

private:
  int m_FileDescriptor;
  bool m_Failed = false;
};

// Remembers errors the serializer reports (characters XML cannot hold...).
class SerializerErrorHandler : public DOMErrorHandler
{
public:
  bool handleError(const DOMError& error) override
  {
    // Returning false asks the serializer to stop, while a warning lets it go on. The message is
    // copied into a string here, so it can still be read after the serializer and its error object
    // are gone.
    if (error.getSeverity() != DOMError::DOM_SEVERITY_WARNING) {
      m_Failed = true;
      m_Message = UTF8(error.getMessage());
      return false;
    }
    return true;
  }

  bool Failed() const { return m_Failed; }
  const std::string& Message() const { return m_Message; }

private:
  bool m_Failed = false;
  std::string m_Message;
};

// Storage documents never declare a document type; one that does is
// refused before any of its declarations (entities among them) is read.
struct DoctypeRefused
{};

class StorageDOMParser : public XercesDOMParser
{
public:
  StorageDOMParser()
    : XercesDOMParser(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr)
  {
  }

  void doctypeDecl(const DTDElementDecl& /*elemDecl*/,
                   const XMLCh* const /*publicId*/,
                   const XMLCh* const /*systemId*/,
                   const bool /*hasIntSubset*/,
                   const bool /*hasExtSubset*/) override
  {
    // The exception leaves parse() and is caught by type in InternalRestore, which turns it into
    // an ordinary read error.
    throw DoctypeRefused();
  }
};

// Holds an object the XML library made; the library's release frees it.
template<class T>
std::unique_ptr<T, void (*)(T*)> HoldXerces(T* object)
{
  // These objects must be given back with release() and not deleted. A null object is fine,
  // because unique_ptr does not call its deleter for null.
  return std::unique_ptr<T, void (*)(T*)>(object, [](T* o) { o->release(); });
}

// Xerces strings are null-terminated XMLCh arrays, spelled out here from the library's character
// constants because an ordinary literal has a different character type.
const XMLCh kCarriageReturn[] = { chCR, chNull };
const XMLCh kLS[] = { chLatin_L, chLatin_S, chNull };
const XMLCh kXMLVersion[] = { chDigit_1, chPeriod, chDigit_0, chNull };

// Sets an option only if the serializer supports it with this value. An unsupported option is
// skipped, where setParameter alone would throw a DOMException and end the save.
void SetWriterParameter(DOMConfiguration* configuration, const XMLCh* name, bool value)
{
  if (configuration->canSetParameter(name, value)) {
    configuration->setParameter(name, value);
  }
}

} // namespace

ruvoXMLStorage::ruvoXMLStorage()
{
  // m_FileType becomes the name of the root element on a save and must equal the root's name on a
  // read. m_Version is written as the root's "Version" attribute and is the version that files are
  // compared with, while m_FileVersion takes the version found in the file last read.
  m_FileType = "";
  m_Version = "1.1";
  m_FileVersion = "1.1";
}

ruvoXMLStorage::~ruvoXMLStorage() = default;

int ruvoXMLStorage::InitializeXMLPlatform()
{
  // The library counts its starts; this one is never matched by a stop, so
  // no user of the library sees it stopped under it.
  static std::mutex mutex;
  // Set only after a successful start, so a failed start is tried again on the next call. The
  // mutex keeps two threads from starting the library at once.
  static bool started = false;
  std::lock_guard<std::mutex> lock(mutex);
  if (started) {
    return 0;
  }
  try {
    XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale);
  } catch (const XMLException& exception) {
    std::string message =
      "Error during Xerces-C Initialization.\nException message:" + UTF8(exception.getMessage()) +
      "\n";
    ruvoShowErrorMessage("%s", message.c_str());
    return 1;
  } catch (...) {
    ruvoShowErrorMessage("%s", "Error during Xerces-C Initialization.\nException message:\n");
    return 1;
  }
  started = true;
  return 0;
}

void ruvoXMLStorage::SetURL(const char* name)
{
  // Setting the same name again keeps the queue of released files. A real change empties it,
  // because DeleteURL resolves queued bare names against the folder of m_URL and would look for
  // them beside the new document. Null counts as an empty name.
  if (m_URL == (name != nullptr ? name : "")) {
    return;
  }
  m_GarbageCollector.clear();
  ruvoStorage::SetURL(name);
}

int ruvoXMLStorage::ResolveInputURL(const char* name, ruvoString& resolved, ruvoObserver*)
{
  std::string path;
  // A name with a folder is used as it stands; a bare name is looked for beside the document being
  // read. `resolved` is filled in even when the result is 2, which means that no regular file is
  // there.
  if (HasFolder(name)) {
    path = Text(name);
  } else {
    path = JoinPath(GetFolderPart(m_ParserURL.GetCStr()), name);
  }
  resolved = path;
  return IsRegularFile(path) ? 0 : 2;
}

int ruvoXMLStorage::StoreToURL(const char* localFile, const char* name)
{
  if (localFile == nullptr || name == nullptr || *name == '\0') {
    return 1;
  }
  std::string target;
  // A bare name ends up in the folder of m_URL, so files that belong to the document are kept
  // beside it.
  if (HasFolder(name)) {
    target = name;
  } else {
    target = JoinPath(GetFolderPart(m_URL.GetCStr()), name);
  }
  // The move replaces the old file in one step; it is not deleted first, so
  // a failed move keeps it.
  return MoveFileOnto(localFile, target) ? 0 : 1;
}

int ruvoXMLStorage::ReleaseURL(const char* name)
{
  if (name != nullptr) {
    // Only queues the name. The file has to stay for now, because the document on disk may still
    // refer to it until the next save replaces that document. Releasing a name twice queues it
    // once.
    m_GarbageCollector.insert(name);
  }
  return 0;
}

const char* ruvoXMLStorage::GetTmpFolder()
{
  // A folder set explicitly is returned unchanged; otherwise the document's folder is used with a
  // slash added, so "out" gives "out/". The pointer refers to a member string, so copy the text if
  // it must outlive a later call or a change of folder.
  if (!m_TmpFolder.IsEmpty()) {
    return m_TmpFolder.GetCStr();
  }
  std::string folder = GetFolderPart(m_URL.GetCStr());
  m_DefaultTmpFolder = folder.empty() ? std::string() : folder + "/";
  return m_DefaultTmpFolder.GetCStr();
}

int ruvoXMLStorage::OpenDirectory(const char* folder)
{
  ruvoDirectory* directory = ruvoDirectory::New();
  bool listed = directory->Load((folder == nullptr || *folder == '\0') ? "." : folder);
  // The names are replaced only after the folder was listed, so a failed call leaves the earlier
  // listing in place.
  if (listed) {
    m_DirectoryDictionary.clear();
    for (int i = 0; i < directory->GetNumberOfFiles(); ++i) {
      m_DirectoryDictionary.insert(Text(ruvoString::BaseName(directory->GetFile(i))));
    }
  }
  directory->Delete();
  return listed ? 0 : 1;
}

int ruvoXMLStorage::DeleteURL(const char* name)
{
  if (name == nullptr || *name == '\0') {
    return 1;
  }
  std::error_code error;
  if (HasFolder(name)) {
    // Names can come from a document read earlier: only files beside the
    // document or in the temporary folder are ever deleted.
    std::string folder = CanonicalFolder(GetFolderPart(name));
    // Both sides are compared in canonical form, so ".." parts or links in a name cannot make a
    // different folder look like one of the two allowed ones. A folder that cannot be resolved is
    // refused.
    bool allowed = !folder.empty() &&
                   (folder == CanonicalFolder(GetFolderPart(m_URL.GetCStr())) ||
                    (!m_TmpFolder.IsEmpty() && folder == CanonicalFolder(m_TmpFolder.GetCStr())));
    if (!allowed) {
      std::string message = "Not deleting \"" + Text(name) +
                            "\": it is neither next to the document nor a temporary file.";
      ruvoLogWarning(kSource, 240, message.c_str());
      return 1;
    }
    // remove() gives false for a missing file as well as for an error, so both return 1 here.
    return std::filesystem::remove(name, error) ? 0 : 1;
  }
  // A bare name is deleted only if IsFileInDirectory knows it; its path is then built from the
  // folder of m_URL.
  if (!IsFileInDirectory(name)) {
    return 1;
  }
  std::filesystem::remove(JoinPath(GetFolderPart(m_URL.GetCStr()), name), error);
  return 0;
}

void ruvoXMLStorage::EmptyGarbageCollector()
{
  // The queue is emptied by the swap before anything is deleted, so each name is tried once and a
  // file that cannot be deleted is not queued again. The loop also runs over a set that nothing
  // else can change.
  std::set<std::string> names;
  names.swap(m_GarbageCollector);
  for (const std::string& name : names) {
    DeleteURL(name.c_str());
  }
}

int ruvoXMLStorage::InternalStore()
{
  // Results: 1 for a missing precondition or a failed store, write, sync or close, 2 for a DOM
  // exception, 3 for another exception, and 4 when the finished file could not be renamed.
  if (m_Document == nullptr) {
    return 1;
  }
  if (m_URL.IsEmpty()) {
    ruvoLogError(kSource, 120, "Cannot store the document: no file name was given.");
    return 1;
  }
  if (InitializeXMLPlatform() != 0) {
    return 1;
  }
  DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(kLS);
  DOMImplementationLS* implementationLS = dynamic_cast<DOMImplementationLS*>(implementation);
  if (implementation == nullptr || implementationLS == nullptr) {
    ruvoShowErrorMessage("%s", "Requested XML implementation is not supported");
    return 1;
  }

  // The new document goes into a file of its own next to the old one.
  std::string url = Text(m_URL.GetCStr());
  std::string tmpName;
  int fd = CreateExclusiveFile(
    GetFolderPart(url.c_str()), Text(ruvoString::BaseName(url.c_str())), tmpName);
  if (fd < 0) {
    std::string message = "Cannot create a new file next to \"" + url +
                          "\": " + std::strerror(errno) + ". The document was not saved.";
    ruvoLogError(kSource, 140, message.c_str());
    ruvoShowErrorMessage("%s", message.c_str());
    return 1;
  }
  // Done before any content is written, so the new file does not hold the document under looser
  // permissions than the old one had.
  SetReplacementMode(fd, url);

  int result = 0;
  // The target and the error handler are declared outside the try block because the serializer
  // keeps pointers to them and must be destroyed first.
  DescriptorFormatTarget target(fd);
  SerializerErrorHandler serializerErrors;
  try {
    auto serializer = HoldXerces(implementationLS->createLSSerializer());
    DOMConfiguration* configuration = serializer->getDomConfig();
    SetWriterParameter(configuration, XMLUni::fgDOMWRTSplitCdataSections, false);
    SetWriterParameter(configuration, XMLUni::fgDOMWRTDiscardDefaultContent, false);
    SetWriterParameter(configuration, XMLUni::fgDOMWRTFormatPrettyPrint, true);
    // No blank lines around the children of the top element.
    SetWriterParameter(configuration, XMLUni::fgDOMWRTXercesPrettyPrint, false);
    SetWriterParameter(configuration, XMLUni::fgDOMWRTBOM, false);
    // Set without asking first, unlike the options above: without this handler, serializer errors
    // would not reach the check after write().
    configuration->setParameter(XMLUni::fgDOMErrorHandler, &serializerErrors);
    serializer->setNewLine(kCarriageReturn);

    ruvoXMLString fileType(m_FileType.GetCStr());
    auto document = HoldXerces(implementation->createDocument(nullptr, fileType, nullptr));
    document->setXmlStandalone(true);
    document->setXmlVersion(kXMLVersion);

    // `top` wraps the root element that `document` owns, so it has to be destroyed before the
    // document. The explicit reset, and the order of declaration if an exception is thrown, both
    // ensure this.
    std::unique_ptr<ruvoXMLElement> top(
      new ruvoXMLElement(document->getDocumentElement(), nullptr, this));
    // m_DocumentElement points at the top element only while the tree is being filled. Each way
    // out, the catch blocks included, sets it back to null so that no dangling pointer stays
    // behind.
    m_DocumentElement = top.get();
    top->SetAttribute("Version", m_Version.GetCStr());
    // Cleared just before Store and read just after it, so a failure flagged during the call stops
    // the save even when Store itself returns 0.
    m_StoreFailed = false;
    int stored = m_Document->Store(top.get());
    m_DocumentElement = nullptr;
    top.reset();

    if (stored != 0 || m_StoreFailed) {
      ruvoLogError(kSource, 170, "The document could not be stored; the file was not replaced.");
      result = 1;
    } else {
      auto output = HoldXerces(implementationLS->createLSOutput());
      output->setByteStream(&target);
      output->setEncoding(XMLUni::fgUTF8EncodingString);
      bool written = serializer->write(document.get(), output.get());
      // Three sources are checked because a failed write to the descriptor is known only to the
      // target, and the text of an XML error only to the handler.
      if (!written || target.Failed() || serializerErrors.Failed()) {
        std::string message = "The XML document could not be written to \"" + tmpName + "\"";
        if (target.Failed()) {
          message += std::string(": ") + std::strerror(errno);
        } else if (!serializerErrors.Message().empty()) {
          message += ": " + serializerErrors.Message();
        }
        ruvoLogError(kSource, 185, message.c_str());
        result = 1;
      }
    }
  } catch (const DOMException& exception) {
    m_DocumentElement = nullptr;
    std::string message =
      "XML error, DOMException code is:  " + std::to_string(exception.code) + "\n";
    ruvoShowErrorMessage("%s", message.c_str());
    result = 2;
  } catch (const XMLException& exception) {
    m_DocumentElement = nullptr;
    ruvoLogError(kSource, 200, UTF8(exception.getMessage()).c_str());
    ruvoShowErrorMessage("%s", "XML error, an error occurred creating the XML document!");
    result = 3;
  } catch (...) {
    m_DocumentElement = nullptr;
    ruvoShowErrorMessage("%s", "XML error, an error occurred creating the XML document!");
    result = 3;
  }

  // The new file must be on disk before it takes the old one's name. A failed sync is treated like
  // a failed write, and the old document stays.
  if (result == 0 && ::fsync(fd) != 0) {
    std::string message =
      "The XML document could not be written to \"" + tmpName + "\": " + std::strerror(errno);
    ruvoLogError(kSource, 215, message.c_str());
    result = 1;
  }
  // The descriptor is closed whatever happened before, but a close error does not replace an
  // earlier result code.
  if (::close(fd) != 0 && result == 0) {
    result = 1;
  }
  if (result != 0) {
    // The old document stays as it was.
    ::unlink(tmpName.c_str());
    ruvoTemporaryPaths::Unregister(tmpName);
    return result;
  }

  const bool renamed = ::rename(tmpName.c_str(), url.c_str()) == 0;
  // Either in place, or kept as the copy the message below names.
  ruvoTemporaryPaths::Unregister(tmpName);
  if (!renamed) {
    // The complete new document is kept under its temporary name so that the user's work is not
    // lost, and the message tells where it is.
    m_TmpFileNames.insert(tmpName);
    ruvoShowErrorMessage(
      "Unable to resolve URL for output XML file, a copy of the file can be found in: %s",
      tmpName.c_str());
    return 4;
  }
  // Reached only when the new document is in place. After any failure above, the old document may
  // still need the released files, so they stay queued for a later save.
  EmptyGarbageCollector();
  return 0;
}

int ruvoXMLStorage::InternalRestore()
{
  // Nothing of an earlier read carries over.
  m_ErrorCode = 0;
  m_NeedsUpgrade = false;

  int result = 0;
  if (m_Document == nullptr) {
    result = 1;
  } else if (InitializeXMLPlatform() != 0) {
    result = 1;
  }
  ruvoString resolved;
  // A file that is missing or not regular ends the read here with 8, before a parser is created.
  if (result == 0 && ResolveInputURL(m_ParserURL.GetCStr(), resolved) != 0) {
    ruvoShowErrorMessage("%s", "Unable to resolve URL for input XML file");
    result = 8;
  }

  std::unique_ptr<StorageDOMParser> parser;
  if (result == 0) {
    try {
      parser.reset(new StorageDOMParser());
    } catch (...) {
      parser.reset();
    }
    if (!parser) {
      ruvoShowErrorMessage("%s", "Failed to allocate XML parser");
      result = 9;
    }
  }

  if (result == 0) {
    // The parser keeps pointers to `security` and `reporter`, which live only in this block. That
    // is why the parser is reset at the end of the block, before they go out of scope.
    SecurityManager security;
    security.setEntityExpansionLimit(kEntityExpansionLimit);
    qxuDOMTreeErrorReporter reporter;
    // The document is read without validation, schemas or external DTDs, and default entity
    // resolution is off, so parsing opens no file besides the document. With namespaces off,
    // element names are taken exactly as written.
    parser->setValidationScheme(XercesDOMParser::Val_Never);
    parser->setDoNamespaces(false);
    parser->setDoSchema(false);
    parser->setLoadSchema(false);
    parser->setCreateEntityReferenceNodes(false);
    parser->setLoadExternalDTD(false);
    parser->setSkipDTDValidation(true);
    parser->setDisableDefaultEntityResolution(true);
    parser->setSecurityManager(&security);
    parser->setErrorHandler(&reporter);

    std::string file = Text(resolved.GetCStr());
    try {
      parser->parse(file.c_str());
      // Xerces can report errors without throwing, so a return from parse() alone does not mean
      // the document is well formed.
      if (parser->getErrorCount() != 0 || reporter.GetSawErrors()) {
        ruvoShowErrorMessage("%s", "Errors while parsing XML file");
        result = 1;
      }
    } catch (const DoctypeRefused&) {
      std::string message =
        "The file \"" + file + "\" declares a document type, which storage documents never do.";
      ruvoLogError(kSource, 450, message.c_str());
      ruvoShowErrorMessage("%s", "Errors while parsing XML file");
      result = 1;
    } catch (const XMLException& exception) {
      std::string message =
        "An error occurred during XML parsing.\n Message: " + UTF8(exception.getMessage());
      ruvoShowErrorMessage("%s", message.c_str());
      result = 1;
    } catch (const DOMException& exception) {
      ruvoString code;
      code.Printf("%.16g", static_cast<double>(exception.code));
      std::string message = "DOM-XML Error while parsing file '" + Text(m_ParserURL.GetCStr()) +
                            "'\nDOMException code is: " + Text(code.GetCStr());
      if (exception.getMessage() != nullptr) {
        message += "DOMException msg is: " + UTF8(exception.getMessage());
      }
      ruvoShowErrorMessage("%s", message.c_str());
      result = 1;
    } catch (...) {
      ruvoShowErrorMessage("%s", "An error occurred during XML parsing");
      result = 1;
    }

    // The parser owns the document, so `root` and everything reached from it is valid only until
    // parser.reset() below.
    DOMDocument* document = result == 0 ? parser->getDocument() : nullptr;
    DOMElement* root = document != nullptr ? document->getDocumentElement() : nullptr;
    if (result == 0 && root == nullptr) {
      ruvoShowErrorMessage("%s", "Errors while parsing XML file");
      result = 1;
    }
    if (result == 0) {
      try {
        std::unique_ptr<ruvoXMLElement> top(new ruvoXMLElement(root, nullptr, this));
        m_DocumentElement = top.get();
        ruvoString version;
        if (m_FileType != top->GetName()) {
          std::string message = "XML parsing error: wrong file type, expected \"" +
                                Text(m_FileType.GetCStr()) + "\", found " + top->GetName();
          ruvoLogError(kSource, 511, message.c_str());
          result = 1;
        } else if (!top->GetAttribute("Version", version)) {
          // Documents without a version restore nothing and are no failure.
        } else {
          // m_FileVersion keeps the version found in the file, even when the attribute in the tree
          // is raised below.
          m_FileVersion = version;
          double fileVersion = ruvoStorageElement::ParseDouble(version.GetCStr());
          double ownVersion = ruvoStorageElement::ParseDouble(m_Version.GetCStr());
          bool restore = true;
          // With an own version of 5.0, a file of version 5.0 or 6.0 is read as it is, 3.0 is read
          // and marked for upgrade, and 1.5 is refused. With the default own version of 1.1, a 1.0
          // file is refused, because the upgrade case starts at 2.0.
          if (fileVersion >= ownVersion) {
            // Read as it is.
          } else if (fileVersion >= 2.0) {
            // Changes only the tree in memory, so code that reads the attribute during Restore
            // sees the current version. The file itself is not touched; m_NeedsUpgrade records
            // that it was older.
            top->SetAttributeAsDouble("Version", ownVersion);
            m_NeedsUpgrade = true;
          } else {
            std::string message = "XML parsing error: wrong file version v" +
                                  Text(m_FileVersion.GetCStr()) + ", should be > v" +
                                  Text(m_Version.GetCStr());
            ruvoLogError(kSource, 495, message.c_str());
            result = 1;
            restore = false;
          }
          if (restore && m_Document->Restore(top.get()) != 0) {
            result = 1;
          }
        }
        m_DocumentElement = nullptr;
      } catch (const DOMException& exception) {
        m_DocumentElement = nullptr;
        std::string message = "DOM-XML Error while parsing file '" + Text(m_ParserURL.GetCStr()) +
                              "'\nDOMException code is: " + std::to_string(exception.code);
        ruvoShowErrorMessage("%s", message.c_str());
        result = 1;
      } catch (...) {
        m_DocumentElement = nullptr;
        ruvoShowErrorMessage("%s", "An error occurred during XML parsing");
        result = 1;
      }
    }
    // Frees the DOM tree as well. The top element has already been destroyed at the end of the try
    // block, so nothing here still points into the tree.
    parser.reset();
  }

  // A code that was put into m_ErrorCode during the restore is more specific and wins over the
  // general result of this method.
  if (m_ErrorCode == 0) {
    m_ErrorCode = result;
  }
  return m_ErrorCode;
}
