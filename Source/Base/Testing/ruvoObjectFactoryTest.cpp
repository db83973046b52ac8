/*
 * Exercises the object factory registry, the override table inside a single factory and the
 * loading of plug-in libraries from the folders in RUVO_AUTOLOAD_PATH. Factories and the
 * environment variable are shared by the whole process, so the fixtures clear both around each
 * test. Creation asks the registered factories in order, with plug-ins ahead of built-in ones. The
 * plug-in tests build a temporary folder tree of library copies, set the variable and look at
 * which factories appear.
 */
#include "ruvoObjectFactory.h"
#include "ruvoDynamicLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {
class TestObjectA : public ruvoObject
{
  ruvoObjectMacro(TestObjectA, ruvoObject);
};

class TestObjectB : public ruvoObject
{
  ruvoObjectMacro(TestObjectB, ruvoObject);
};

// Reference counted, so a test can see from the count whether a table entry holds on to it.
class TestHeld : public ruvoReferenceCounted
{
  ruvoObjectMacro(TestHeld, ruvoReferenceCounted);
};

// Creation function in the form the factory table stores: it returns a new object that the caller
// has to release.
ruvoObject* NewA()
{
  return TestObjectA::New();
}
ruvoObject* NewB()
{
  return TestObjectB::New();
}

// Has an empty table of its own; each test fills it with the entries it needs.
class TestFactory : public ruvoObjectFactory
{
  ruvoObjectMacro(TestFactory, ruvoObjectFactory);

public:
  const char* GetDescription() const override { return "Built-in test factory"; }
};

// Takes over the object: the name is copied into a string first, since the object is deleted
// before the return. A null gives "(null)", so a failed creation shows up as a readable mismatch.
std::string TypeNameOf(ruvoObject* o)
{
  std::string name = o ? o->GetTypeName() : "(null)";
  if (o) {
    o->Delete();
  }
  return name;
}

class ObjectFactory : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A variable inherited from the shell would bring foreign plug-ins into the registry and upset
    // the expected order and counts.
    unsetenv("RUVO_AUTOLOAD_PATH");
    ruvoObjectFactory::UnRegisterAllFactories();
  }
  void TearDown() override
  {
    // Releases the factories the test registered, which is why the tests don't delete those
    // themselves.
    ruvoObjectFactory::UnRegisterAllFactories();
    unsetenv("RUVO_AUTOLOAD_PATH");
  }
};
} // namespace

TEST_F(ObjectFactory, CreateInstanceTakesTheFirstRegisteredFactoryThatKnowsTheName)
{
  TestFactory* first = TestFactory::New();
  first->RegisterNewObject("TestShared", "first", &NewA);
  TestFactory* second = TestFactory::New();
  second->RegisterNewObject("TestShared", "second", &NewB);
  second->RegisterNewObject("TestOnlySecond", "", &NewB);
  ruvoObjectFactory::RegisterFactory(first);
  ruvoObjectFactory::RegisterFactory(second);

  // Both factories know this name, and the one registered first wins. The next name is unknown to
  // it, so the search has to go on to the second.
  EXPECT_EQ(TypeNameOf(ruvoObjectFactory::CreateInstance("TestShared")), "TestObjectA");
  EXPECT_EQ(TypeNameOf(ruvoObjectFactory::CreateInstance("TestOnlySecond")), "TestObjectB");
  EXPECT_EQ(ruvoObjectFactory::CreateInstance("TestUnknown"), nullptr);
  EXPECT_EQ(ruvoObjectFactory::CreateInstance(nullptr), nullptr);

  // Registration holds one reference; releasing all frees them.
  EXPECT_EQ(first->GetReferenceCount(), 1);
  EXPECT_STREQ(first->GetLibraryPath(), "Non-Dynamicly loaded factory");
  // The returned order is the order of registration, which also decides who creates.
  EXPECT_EQ(ruvoObjectFactory::GetRegisteredFactories(),
            (std::vector<ruvoObjectFactory*>{ first, second }));
}

TEST_F(ObjectFactory, TableOrdersKeysByteWiseAndRepeatsByInsertion)
{
  TestFactory* f = TestFactory::New();
  TestHeld* held = TestHeld::New();
  // New objects start with a count of 0, so this reference of the test's own makes it 1, and the
  // table entry below raises it to 2.
  held->Register(nullptr);
  f->RegisterNewObject("b", "lower b", &NewA);
  f->RegisterNewObject("B", "upper B", &NewA, held);
  f->RegisterNewObject("a", "lower a", &NewA);
  f->RegisterOverride("B", "X", "B by X", false, &NewB);
  EXPECT_EQ(held->GetReferenceCount(), 2);

  // Inserted as b, B, a, B, but listed by byte value: 'B' comes before 'a' and 'a' before 'b'. The
  // two B entries stay in the order of insertion. The lists below share this order, so one
  // position describes one entry across all four.
  EXPECT_EQ(f->GetClassOverrideNames(), (std::vector<std::string>{ "B", "B", "a", "b" }));
  EXPECT_EQ(f->GetClassOverrideWithNames(), (std::vector<std::string>{ "B", "X", "a", "b" }));
  EXPECT_EQ(f->GetClassOverrideDescriptions(),
            (std::vector<std::string>{ "upper B", "B by X", "lower a", "lower b" }));
  EXPECT_EQ(f->GetEnableFlags(), (std::vector<bool>{ true, false, true, true }));
  EXPECT_STREQ(f->GetObjectDescription("B"), "upper B");
  // An unknown class gives an empty string, not a null pointer.
  EXPECT_STREQ(f->GetObjectDescription("missing"), "");
  // Only the first entry of a key creates.
  EXPECT_EQ(TypeNameOf(f->CreateObject("B")), "TestObjectA");
  EXPECT_EQ(f->CreateObject("missing"), nullptr);

  // This factory was never registered, so the test frees it here, and with it goes the entry's
  // reference to held.
  f->Delete();
  EXPECT_EQ(held->GetReferenceCount(), 1);
  held->UnRegister(nullptr);
}

TEST_F(ObjectFactory, EnableFlagsAreKeptButCreationIgnoresThem)
{
  TestFactory* f = TestFactory::New();
  f->RegisterNewObject("K", "", &NewA);
  f->RegisterOverride("K", "X", "", true, &NewB);
  f->RegisterNewObject("L", "", &NewB);

  // Disable takes just the class name and switches off each entry under it, so the first two flags
  // fall and that of L stays.
  f->Disable("K");
  EXPECT_EQ(f->GetEnableFlags(), (std::vector<bool>{ false, false, true }));
  // RegisterNewObject files the class as its own override, which is why the pair is "K" and "K".
  EXPECT_FALSE(f->GetEnableFlag("K", "K"));
  // The flag is stored but not consulted: the first entry still creates although it is disabled.
  EXPECT_EQ(TypeNameOf(f->CreateObject("K")), "TestObjectA");

  // Unlike Disable, this names the class and its override, so one of the two K entries changes.
  f->SetEnableFlag(true, "K", "X");
  EXPECT_EQ(f->GetEnableFlags(), (std::vector<bool>{ false, true, true }));
  EXPECT_TRUE(f->GetEnableFlag("K", "X"));
  // A pair that is not in the table reads as disabled, with no way to tell it from an entry that
  // was switched off.
  EXPECT_FALSE(f->GetEnableFlag("K", "nothing"));
  EXPECT_FALSE(f->GetEnableFlag("nothing", "X"));
  f->Delete();
}

TEST_F(ObjectFactory, PrintShowsPathDescriptionAndEveryEntry)
{
  TestFactory* f = TestFactory::New();
  f->RegisterNewObject("TestB", "B", &NewB);
  f->RegisterOverride("TestA", "TestObjectA", "A", false, &NewA);
  ruvoObjectFactory::RegisterFactory(f);

  std::ostringstream os;
  f->Print(os, 1);
  // TestA was added last but is printed first, as the table is sorted by class name. Each entry
  // ends with an empty line.
  EXPECT_EQ(os.str(),
            "  Object Type Name: TestFactory\n"
            "  Factory DLL path: Non-Dynamicly loaded factory\n"
            "  Factory description: Built-in test factory\n"
            "  Factory overrides 2 classes:\n"
            "    Class : TestA\n"
            "    Overridden with: TestObjectA\n"
            "    Enable flag: 0\n"
            "\n"
            "    Class : TestB\n"
            "    Overridden with: TestB\n"
            "    Enable flag: 1\n"
            "\n");
}

TEST(ruvoDynamicLoader, NamesTheSharedLibrarySuffixAndRejectsMissingLibraries)
{
  EXPECT_STREQ(ruvoDynamicLoader::LibExtension(), ".so");
  EXPECT_EQ(ruvoDynamicLoader::OpenLibrary("/nonexistent/none.so"), nullptr);
  EXPECT_EQ(ruvoDynamicLoader::OpenLibrary(""), nullptr);
  // Closing nothing counts as a failure and returns 1; the successful close below returns 0.
  EXPECT_EQ(ruvoDynamicLoader::CloseLibrary(nullptr), 1);

  // RUVO_TEST_PLUGIN_DIR has to be a string literal, as it is joined with the file name at compile
  // time.
  void* lib = ruvoDynamicLoader::OpenLibrary(RUVO_TEST_PLUGIN_DIR "/ruvoTestPlugInNoEntry.so");
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(ruvoDynamicLoader::GetSymbolAddress(lib, "ruvoTestNotAPlugIn"), nullptr);
  // The library opens and another of its symbols is found, yet a missing entry point gives null.
  // This tells a plug-in from an ordinary library.
  EXPECT_EQ(ruvoDynamicLoader::GetSymbolAddress(lib, "ruvoLoad"), nullptr);
  EXPECT_EQ(ruvoDynamicLoader::CloseLibrary(lib), 0);
}

namespace {
// A private folder of plug-in copies, and the working folder restored.
class ObjectFactoryPlugIns : public ObjectFactory
{
protected:
  void SetUp() override
  {
    ObjectFactory::SetUp();
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/ruvoPlugInsXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Root = pattern;
    m_Cwd = fs::current_path();
  }
  void TearDown() override
  {
    ObjectFactory::TearDown();
    // Tests may have moved into m_Root, so the old working folder is restored before that tree is
    // removed.
    fs::current_path(m_Cwd);
    fs::remove_all(m_Root);
  }

  // Copies (not links: each copy is a library of its own) a test plug-in.
  void Put(const char* plugin, const fs::path& to)
  {
    // The target folder is made on demand. The target file itself must be new, since copy_file
    // without options fails on an existing one.
    fs::create_directories(to.parent_path());
    fs::copy_file(fs::path(RUVO_TEST_PLUGIN_DIR) / plugin, to);
  }

  fs::path m_Root;
  fs::path m_Cwd;
};
} // namespace

TEST_F(ObjectFactoryPlugIns, LoadsLibrariesOfEachPathFolderAheadOfBuiltInFactories)
{
  const fs::path a = m_Root / "a";
  const fs::path b = m_Root / "b";
  // Of the entries in this folder, one.so alone may yield a factory: one.so.bak and ONE.SO don't
  // end in exactly .so, noentry.so has no entry point, and notalibrary.so is plain text that
  // cannot be opened.
  Put("ruvoTestPlugIn.so", a / "one.so");
  Put("ruvoTestPlugIn.so", a / "one.so.bak");
  Put("ruvoTestPlugIn.so", a / "ONE.SO");
  Put("ruvoTestPlugInNoEntry.so", a / "noentry.so");
  std::ofstream(a / "notalibrary.so") << "text\n";
  Put("ruvoTestPlugIn.so", b / "two.so");
  // Relative and empty entries are not searched, even where they resolve.
  Put("ruvoTestPlugIn.so", m_Root / "rel" / "rel.so");
  // From here "rel" leads to a real folder with a plug-in, so its absence from the result shows
  // that relative entries are skipped by rule and not because nothing was found.
  fs::current_path(m_Root);

  // Entries are separated by semicolons: a relative one, an empty one, two usable folders and one
  // that does not exist. The second folder has a trailing slash, which must not be doubled in the
  // library path.
  const std::string path =
    "rel;;" + a.string() + ";" + b.string() + "/;" + (m_Root / "none").string();
  setenv("RUVO_AUTOLOAD_PATH", path.c_str(), 1);

  TestFactory* builtIn = TestFactory::New();
  builtIn->RegisterNewObject("ruvoTestShared", "built in", &NewA);
  ruvoObjectFactory::RegisterFactory(builtIn);

  const std::vector<ruvoObjectFactory*> factories = ruvoObjectFactory::GetRegisteredFactories();
  // Stops here on a wrong count, as the indexes below would otherwise run past the end.
  ASSERT_EQ(factories.size(), 3u);
  EXPECT_EQ(factories[0]->GetLibraryPath(), (a / "one.so").string());
  EXPECT_EQ(factories[1]->GetLibraryPath(), (b / "two.so").string());
  // The built-in factory was registered explicitly, yet it comes after both plug-ins, which is
  // what lets a plug-in replace its classes.
  EXPECT_EQ(factories[2], builtIn);
  EXPECT_NE(factories[0]->GetLibraryHandle(), nullptr);
  EXPECT_STREQ(factories[0]->GetDescription(), "Test plug-in factory");

  // The plug-in's class overrides the built-in one of the same name.
  EXPECT_EQ(TypeNameOf(ruvoObjectFactory::CreateInstance("ruvoTestShared")),
            "ruvoTestPlugInObject");

  std::ostringstream os;
  factories[1]->Print(os);
  EXPECT_NE(os.str().find("Factory DLL path: " + (b / "two.so").string() + "\n"),
            std::string::npos);
}

TEST_F(ObjectFactoryPlugIns, PlugInObjectsOutliveTheirFactories)
{
  Put("ruvoTestPlugIn.so", m_Root / "p.so");
  setenv("RUVO_AUTOLOAD_PATH", m_Root.c_str(), 1);
  // No factory was registered and Initialize was not called, so the request itself has to trigger
  // the loading.
  ruvoObject* o = ruvoObjectFactory::CreateInstance("ruvoTestPlugInObject");
  ASSERT_NE(o, nullptr);
  ruvoObjectFactory::UnRegisterAllFactories();
  // The library stays mapped: the object's code still runs.
  EXPECT_STREQ(o->GetTypeName(), "ruvoTestPlugInObject");
  // Deleting runs the destructor from the plug-in's code, so this too needs the library to be
  // still mapped.
  o->Delete();
}

TEST_F(ObjectFactoryPlugIns, UnsetPathLoadsNothing)
{
  Put("ruvoTestPlugIn.so", m_Root / "p.so");
  // The plug-in lies in the working folder, so treating an unset path as the current folder would
  // load it.
  fs::current_path(m_Root);
  ruvoObjectFactory::Initialize();
  EXPECT_TRUE(ruvoObjectFactory::GetRegisteredFactories().empty());
  EXPECT_EQ(ruvoObjectFactory::CreateInstance("ruvoTestPlugInObject"), nullptr);
}
