#ifndef ruvoIOTestSupport_h
#define ruvoIOTestSupport_h

// Shared helpers of the storage tests: a private folder with its own HOME, a
// document object that runs test code, small storable classes, and the
// factory that lets documents re-create them by class name.

#include "ruvoMatrix.h"
#include "ruvoObjectFactory.h"
#include "ruvoReferenceCounted.h"
#include "ruvoStorable.h"
#include "ruvoStorageElement.h"
#include "ruvoTagArray.h"
#include "ruvoTransform.h"
#include "ruvoVME.h"
#include "ruvoVMEOutputNULL.h"
#include "ruvoVMERoot.h"
#include "ruvoXMLStorage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

// A private folder, also used as HOME so that the application data folder
// (and the storages' temporary folders) live in it; removed afterwards.
class ruvoTestFolder
{
public:
  ruvoTestFolder()
  {
    char pattern[] = "/tmp/ruvoIOTest.XXXXXX";
    const char* made = ::mkdtemp(pattern);
    m_Path = made != nullptr ? made : "";
    const char* home = std::getenv("HOME");
    m_OldHome = home != nullptr ? home : "";
    m_HadHome = home != nullptr;
    const char* data = std::getenv("XDG_DATA_HOME");
    m_OldDataHome = data != nullptr ? data : "";
    m_HadDataHome = data != nullptr;
    ::setenv("HOME", m_Path.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (m_Path + "/.local/share").c_str(), 1);
  }
  ~ruvoTestFolder()
  {
    if (m_HadHome) {
      ::setenv("HOME", m_OldHome.c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    if (m_HadDataHome) {
      ::setenv("XDG_DATA_HOME", m_OldDataHome.c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    std::error_code error;
    std::filesystem::permissions(
      m_Path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(m_Path, error);
  }

  const std::string& Path() const { return m_Path; }
  std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
  std::string m_Path;
  std::string m_OldHome;
  bool m_HadHome = false;
  std::string m_OldDataHome;
  bool m_HadDataHome = false;
};

inline std::string ruvoTestReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void ruvoTestWriteFile(const std::string& path, const std::string& text)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Names of the entries of a folder.
inline std::vector<std::string> ruvoTestListFolder(const std::string& folder)
{
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// A document object whose store and restore run the test's code.
class ruvoTestDocument : public ruvoStorable
{
public:
  std::function<int(ruvoStorageElement*)> OnStore;
  std::function<int(ruvoStorageElement*)> OnRestore;

  int InternalStore(ruvoStorageElement* element) override { return OnStore ? OnStore(element) : 0; }
  int InternalRestore(ruvoStorageElement* element) override
  {
    return OnRestore ? OnRestore(element) : 0;
  }
};

// A storable object with a label attribute and a number, re-created by name.
class ruvoTestStorable
  : public ruvoReferenceCounted
  , public ruvoStorable
{
public:
  ruvoObjectMacro(ruvoTestStorable, ruvoReferenceCounted);

  ruvoString Label;
  double Value = 0.0;

  int InternalStore(ruvoStorageElement* element) override
  {
    element->SetAttribute("Label", Label.GetCStr());
    return element->StoreDouble("Value", Value);
  }
  int InternalRestore(ruvoStorageElement* element) override
  {
    if (!element->GetAttribute("Label", Label)) {
      return 1;
    }
    return element->RestoreDouble("Value", Value);
  }

protected:
  ruvoTestStorable() = default;
  ~ruvoTestStorable() override = default;
};

// A framework object that cannot store itself.
class ruvoTestPlainObject : public ruvoReferenceCounted
{
public:
  ruvoObjectMacro(ruvoTestPlainObject, ruvoReferenceCounted);

protected:
  ruvoTestPlainObject() = default;
  ~ruvoTestPlainObject() override = default;
};

// A data node with a pose of its own, stored as the matrix "Pose".
class ruvoTestTreeNode : public ruvoVME
{
public:
  ruvoObjectMacro(ruvoTestTreeNode, ruvoVME);

  void SetMatrix(const ruvoMatrix& matrix) override
  {
    m_Pose->SetMatrix(matrix);
    Modified();
  }
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override
  {
    timeStamps.assign(1, m_Pose->GetMatrix()->GetTimeStamp());
  }
  ruvoMatrix* GetPoseMatrix() const { return m_Pose->GetMatrix(); }

  int InternalStore(ruvoStorageElement* element) override
  {
    if (ruvoVME::InternalStore(element) != 0) {
      return 1;
    }
    return element->StoreMatrix("Pose", m_Pose->GetMatrix());
  }
  int InternalRestore(ruvoStorageElement* element) override
  {
    if (ruvoVME::InternalRestore(element) != 0) {
      return 1;
    }
    ruvoMatrix* matrix = ruvoMatrix::New();
    matrix->Register(nullptr);
    int result = element->RestoreMatrix("Pose", matrix);
    if (result == 0) {
      m_Pose->SetMatrix(*matrix);
    }
    matrix->UnRegister(nullptr);
    return result;
  }

protected:
  ruvoTestTreeNode()
  {
    m_Pose = ruvoTransform::New();
    m_Pose->Register(this);
    ruvoVMEOutputNULL* output = ruvoVMEOutputNULL::New();
    output->SetTransform(m_Pose);
    SetOutput(output);
  }
  ~ruvoTestTreeNode() override { m_Pose->UnRegister(this); }

  ruvoTransform* m_Pose = nullptr;
};

class ruvoTestFactory : public ruvoObjectFactory
{
public:
  ruvoObjectMacro(ruvoTestFactory, ruvoObjectFactory);
  const char* GetDescription() const override { return "Storage test factory"; }
};

template<class T>
ruvoObject* ruvoTestCreate()
{
  return T::New();
}

// Registers the classes documents of these tests name, once per process.
inline void ruvoTestRegisterStorageClasses()
{
  static bool registered = [] {
    ::unsetenv("RUVO_AUTOLOAD_PATH");
    ruvoTestFactory* factory = ruvoTestFactory::New();
    factory->RegisterNewObject("ruvoTestStorable", "", &ruvoTestCreate<ruvoTestStorable>);
    factory->RegisterNewObject("ruvoTestPlainObject", "", &ruvoTestCreate<ruvoTestPlainObject>);
    factory->RegisterNewObject("ruvoTestTreeNode", "", &ruvoTestCreate<ruvoTestTreeNode>);
    factory->RegisterNewObject("ruvoTagArray", "", &ruvoTestCreate<ruvoTagArray>);
    factory->RegisterNewObject("ruvoVMERoot", "", &ruvoTestCreate<ruvoVMERoot>);
    ruvoObjectFactory::RegisterFactory(factory);
    return true;
  }();
  (void)registered;
}

// A storage over one file of the test folder, with a document object whose
// store and restore the tests fill in.
class ruvoStorageTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ruvoTestRegisterStorageClasses();
    m_Storage = ruvoXMLStorage::New();
    m_Storage->SetFileType("TEST");
    m_Storage->SetVersion("2.2");
    m_Storage->SetDocument(&m_Document);
    m_Storage->SetURL(m_Folder.File("doc.xml").c_str());
  }
  void TearDown() override { m_Storage->Delete(); }

  // Writes the document with `store`; returns the file's text.
  std::string Write(std::function<void(ruvoStorageElement*)> store)
  {
    m_Document.OnStore = [store](ruvoStorageElement* e) {
      store(e);
      return 0;
    };
    EXPECT_EQ(0, m_Storage->Store());
    return ruvoTestReadFile(m_Folder.File("doc.xml"));
  }
  // Reads the file back with `restore`; returns the storage's result.
  int Read(std::function<void(ruvoStorageElement*)> restore)
  {
    m_Document.OnRestore = [restore](ruvoStorageElement* e) {
      restore(e);
      return 0;
    };
    m_Storage->SetParserURL(m_Folder.File("doc.xml").c_str());
    return m_Storage->Restore();
  }
  // Reads a document whose top element holds `body`.
  int ReadBody(const std::string& body, std::function<void(ruvoStorageElement*)> restore)
  {
    return ReadVersioned("2.2", body, restore);
  }
  int ReadVersioned(const std::string& version,
                    const std::string& body,
                    std::function<void(ruvoStorageElement*)> restore)
  {
    ruvoTestWriteFile(m_Folder.File("doc.xml"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TEST Version=\"" + version +
                        "\">" + body + "</TEST>\n");
    return Read(restore);
  }

  ruvoTestFolder m_Folder;
  ruvoTestDocument m_Document;
  ruvoXMLStorage* m_Storage = nullptr;
};

#endif
