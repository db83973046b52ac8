// The data-object factory, and one document holding a node of every type it
// registers.
#include "ruvoVMEFactory.h"
#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "ruvoPictureFactory.h"
#include "ruvoTestLog.h"
#include "ruvoVMEEveryTypeDocument.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMEStorage.h"

#include <gtest/gtest.h>

#include <vtkPolyData.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using StoragePtr = std::unique_ptr<ruvoVMEStorage, void (*)(ruvoVMEStorage*)>;

// The deleter calls Delete() because the storage comes from New() and is not a plain heap object.
// A lambda without captures converts to the function pointer that StoragePtr names, and the
// storage is released even when a failed ASSERT leaves the test early.
StoragePtr NewStorage(const std::string& url)
{
  StoragePtr storage(ruvoVMEStorage::New(), [](ruvoVMEStorage* s) { s->Delete(); });
  storage->SetURL(url.c_str());
  return storage;
}

// The expected node types in registration order. The list is compared whole with GetVMENames(), so
// a type added to the factory must be added here at the same position. Its size also enters the
// count of class overrides below.
const std::vector<std::string> kNodeTypes = {
  "ruvoVMERoot",
  "ruvoVMEExternalData",
  "ruvoVMEGroup",
  "ruvoVMEGeneric",
  "ruvoVMEImage",
  "ruvoVMEMesh",
  "ruvoVMESurface",
  "ruvoVMEPointCloud",
  "ruvoVMESurfaceParametric",
  "ruvoVMEVolumeGray",
  "ruvoVMEVolumeRGB",
  "ruvoVMEPolyline",
  "ruvoVMEPolylineSpline",
  "ruvoVMEMeter",
  "ruvoVMEInfoText",
  "ruvoVMELandmark",
  "ruvoVMELandmarkCloud",
  "ruvoVMEProber",
  "ruvoVMEPointSet",
  "ruvoVMERefSys",
  "ruvoVMEScalar",
  "ruvoVMEScalarMatrix",
  "ruvoVMESlicer",
  "ruvoVMEVector",
  "ruvoVMEWrappedMeter",
  "ruvoVMEPolylineGraph",
  "ruvoVMEPolylineEditor",
  "ruvoVMESurfaceEditor",
  "ruvoVMELabeledVolume",
  "ruvoVMEMaps",
  "ruvoVMESegmentationVolume",
  "ruvoVMERawMotionData",
  "ruvoVMEAnalog",
  "ruvoVMEStent",
};

// Compares factories by address, so the result tells how often this very instance was registered:
// 1 for the shared instance, 0 for a factory that was merely created.
int CountRegistered(ruvoObjectFactory* factory)
{
  const std::vector<ruvoObjectFactory*> all = ruvoObjectFactory::GetRegisteredFactories();
  return static_cast<int>(std::count(all.begin(), all.end(), factory));
}

TEST(ruvoVMEFactory, OneInstanceIsRegisteredOnce)
{
  ruvoVMEFactory* factory = ruvoVMEFactory::GetInstance();
  ASSERT_NE(nullptr, factory);
  EXPECT_EQ(factory, ruvoVMEFactory::GetInstance());
  // Initializing again after the instance exists must succeed without registering it a second
  // time, which the count on the next line would show as 2.
  EXPECT_EQ(0, ruvoVMEFactory::Initialize());
  EXPECT_EQ(1, CountRegistered(factory));
  EXPECT_STREQ("ruvoVMEFactory", factory->GetTypeName());
  EXPECT_STREQ("Factory for RUVO VMEs", factory->GetDescription());
}

TEST(ruvoVMEFactory, NodeTypesAreListedInRegistrationOrder)
{
  EXPECT_EQ(kNodeTypes, ruvoVMEFactory::GetVMENames());
}

// Every type by name, with its description, through the object factory.
TEST(ruvoVMEFactory, CreatesEveryTypeByNameWithItsDescription)
{
  // The first nine cases are the types that are not nodes (items, tag array and attributes); the
  // others are a sample of the node types. Descriptions are compared character for character, so a
  // changed text in the factory has to be changed here as well.
  struct Case
  {
    const char* Type;
    const char* Description;
  };
  const Case cases[] = {
    { "ruvoTagArray", "a basic kind of attribute used to store key-value pairs" },
    { "ruvoVMEItemVTK", "a VME item storing VTK datasets" },
    { "ruvoVMEItemScalarMatrix", "a VME item storing matrix scalar data through vnl matrix" },
    { "qxaMeter", "Meter attributes" },
    { "qxaMaterial", "Material attributes" },
    { "qxaVolumeMaterial", "Volume material attributes" },
    { "qxaApplicationLayout", "Applycation layout attributes" },
    { "ruvoAttributeTraceability", "Trial event attributes" },
    { "ruvoAttributeSegmentationVolume", "Segmentation Volume attributes" },
    { "ruvoVMERoot", "Root" },
    { "ruvoVMEExternalData", "External data." },
    { "ruvoVMEGeneric", "Generic" },
    { "ruvoVMEMesh", "Mesh" },
    { "ruvoVMEVolumeGray", "Volume" },
    { "ruvoVMEPolylineSpline", "Spline" },
    { "ruvoVMELabeledVolume", "Labeled Volume" },
    { "ruvoVMEMaps", "VME representing density-distace surface scalars" },
    { "ruvoVMESegmentationVolume", "Segmented Volume" },
    { "ruvoVMEAnalog", "EMG scalar data" },
  };
  ruvoVMEFactory* factory = ruvoVMEFactory::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    EXPECT_STREQ(c.Description, factory->GetObjectDescription(c.Type));
    // CreateInstance() is static and goes through the registered factories, while CreateObject()
    // further down asks this one factory. Using both shows that the types are reachable either
    // way.
    ruvoObject* object = ruvoObjectFactory::CreateInstance(c.Type);
    // The assertion ends the whole test on a null object, since the lines after it use the
    // pointer. Each object made here is owned by the test and must be given back with Delete().
    ASSERT_NE(nullptr, object);
    EXPECT_STREQ(c.Type, object->GetTypeName());
    object->Delete();
  }
  // Every listed node type is made as itself.
  for (const std::string& type : ruvoVMEFactory::GetVMENames()) {
    ruvoObject* object = factory->CreateObject(type.c_str());
    ASSERT_NE(nullptr, object) << type;
    EXPECT_STREQ(type.c_str(), object->GetTypeName());
    object->Delete();
  }
  // Nine types that are not nodes plus the 34 listed node types make 43 overrides. A type
  // registered without being added to either group changes this sum.
  EXPECT_EQ(9 + static_cast<int>(kNodeTypes.size()),
            static_cast<int>(factory->GetClassOverrideNames().size()));
}

// A second factory finds the node types listed and registers the other
// types only; a node type registered again keeps its first entry. No
// picture is stored while the interface's pictures are not in use.
TEST(ruvoVMEFactory, NodeTypesAreRegisteredOnceAndWithoutPictures)
{
  ruvoVMEFactory* instance = ruvoVMEFactory::GetInstance();
  // A precondition for the last loop: once the pictures are initialized, registering a node type
  // could store one, and the check for missing pictures would no longer mean anything.
  ASSERT_FALSE(ruvoPictureFactory::GetPicsInitialized());
  // NewObjectInstance() returns the base type, so the result is cast down to reach the factory's
  // own methods. The object itself stays owned through `made`, which is deleted below.
  ruvoObject* made = instance->NewObjectInstance();
  ruvoVMEFactory* other = ruvoVMEFactory::SafeDownCast(made);
  ASSERT_NE(nullptr, other);
  EXPECT_NE(instance, other);
  // Creating a factory does not register it, so lookups through the object factory keep using the
  // shared instance.
  EXPECT_EQ(0, CountRegistered(other));
  // The list of node names is shared by all factories, so the second one finds its node types
  // already there and adds overrides for the nine other types alone. Asking it for a group
  // therefore gives null, while a VTK item can still be made.
  EXPECT_EQ(9, static_cast<int>(other->GetClassOverrideNames().size()));
  EXPECT_EQ(nullptr, other->CreateObject("ruvoVMEGroup"));
  ruvoObject* item = other->CreateObject("ruvoVMEItemVTK");
  ASSERT_NE(nullptr, item);
  item->Delete();

  // The creator passed here makes a VTK item on purpose: had the repeated registration been
  // accepted, the next line would get an object instead of null. The names and the first
  // description must also stay as they were.
  other->RegisterNewVME("ruvoVMEGroup", "another group", &ruvoTestCreate<ruvoVMEItemVTK>);
  EXPECT_EQ(nullptr, other->CreateObject("ruvoVMEGroup"));
  EXPECT_EQ(kNodeTypes, ruvoVMEFactory::GetVMENames());
  EXPECT_STREQ("Group", instance->GetObjectDescription("ruvoVMEGroup"));
  made->Delete();

  // Runs after the second factory is deleted, so the shared list of names has to outlive it.
  for (const std::string& type : ruvoVMEFactory::GetVMENames()) {
    EXPECT_FALSE(ruvoPictureFactory::GetPictureFactory()->GetVmePic(type).IsOk()) << type;
  }
}

// Gives each test separate folders, so that a document and its data files can be written beside
// another one without sharing files.
class ruvoVMEEveryTypeDocument : public ::testing::Test
{
protected:
  void SetUp() override
  {
    for (const char* name : { "first", "second", "third" }) {
      m_Folders.push_back(m_Folder.File(name));
      std::filesystem::create_directory(m_Folders.back());
    }
  }

  // The index picks one of the folders made in SetUp, so k must lie between 0 and 2. The file name
  // is the same in each folder, which keeps names derived from it equal between two documents.
  std::string Document(int k) const { return m_Folders[k] + "/scene.kdx"; }

  ruvoTestFolder m_Folder;
  std::vector<std::string> m_Folders;
};

TEST_F(ruvoVMEEveryTypeDocument, WrittenReadAndWrittenAgainUnchanged)
{
  ruvoTestLog log;
  StoragePtr original = NewStorage(Document(0));
  ruvoTestEveryType::Populate(original->GetRoot(), m_Folders[0]);
  // A fatal assertion inside a helper returns from that helper only. Checking HasFailure() here
  // stops the test before a half-filled tree is stored.
  ASSERT_FALSE(HasFailure()) << log.Text();
  ASSERT_EQ(0, original->Store()) << log.Text();

  std::vector<std::string> types;
  ruvoTestEveryType::TypesOf(original->GetRoot(), types);
  // Guards the test itself: a type newly registered in the factory but not placed in the tree by
  // Populate() fails here instead of going untested.
  for (const std::string& type : ruvoVMEFactory::GetVMENames()) {
    EXPECT_NE(types.end(), std::find(types.begin(), types.end(), type)) << type;
  }

  // Restoring into a storage that already holds the tree gives it again.
  StoragePtr restored = NewStorage(Document(0));
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(0, restored->Restore()) << log.Text();
    ruvoTestEveryType::ExpectSameTree(original->GetRoot(), restored->GetRoot());
  }

  // The editors come back hidden (they are kept only while shown).
  for (int i = 0; i < restored->GetRoot()->GetNumberOfChildren(); ++i) {
    ruvoVME* child = restored->GetRoot()->GetChild(i);
    if (child->IsA("ruvoVMEPolylineEditor") || child->IsA("ruvoVMESurfaceEditor")) {
      child->SetVisibleToTraverse(true);
    }
  }
  // With the new address the next Store() writes into the second folder. The two documents can
  // then be compared as text, where an empty string means no difference.
  restored->SetURL(Document(1).c_str());
  ASSERT_EQ(0, restored->Store()) << log.Text();
  EXPECT_EQ("",
            ruvoTestEveryType::FirstDifference(ruvoTestReadFile(Document(0)),
                                               ruvoTestReadFile(Document(1))));
  // The file behind the external data node must have been copied along with the document, with its
  // content intact.
  EXPECT_EQ("external bytes\n", ruvoTestReadFile(m_Folders[1] + "/scan.bin"));
}

// A node or attribute of a type no factory knows is left out and named; the
// rest of the tree restores, without links to what was left out.
TEST_F(ruvoVMEEveryTypeDocument, AnUnknownTypeIsLeftOutByNameAndTheRestStays)
{
  ruvoTestLog log;
  StoragePtr original = NewStorage(Document(0));
  ruvoTestEveryType::Populate(original->GetRoot(), m_Folders[0]);
  ASSERT_EQ(0, original->Store()) << log.Text();
  const int children = original->GetRoot()->GetNumberOfChildren();

  // Searches direct children only and returns the first match, or null when the name is absent;
  // callers have to check the result.
  auto named = [](ruvoVME* root, const char* name) -> ruvoVME* {
    for (int i = 0; i < root->GetNumberOfChildren(); ++i) {
      if (std::strcmp(root->GetChild(i)->GetName(), name) == 0) {
        return root->GetChild(i);
      }
    }
    return nullptr;
  };
  struct Case
  {
    const char* Stored;
    const char* Unknown;
    int Children;
  };
  // Only the meter is a direct child of the root, so only its loss lowers the count. The landmark
  // sits below its cloud and the material is an attribute of a node, which leaves the number of
  // children unchanged.
  const Case cases[] = {
    { "Type=\"ruvoVMEMeter\"", "ruvoVMEUnknownMeter", children - 1 },
    { "Type=\"ruvoVMELandmark\"", "ruvoVMEUnknownLandmark", children },
    { "Type=\"qxaMaterial\"", "qxaUnknownAttribute", children },
  };
  // The edited document lies beside the data files of the stored one.
  const std::string text = ruvoTestReadFile(Document(0));
  const std::string edited = m_Folders[0] + "/edited.kdx";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Unknown);
    std::string changed = text;
    // Finds the first occurrence only, so one node or attribute is changed per case. The closing
    // quote in the search text keeps "ruvoVMELandmark" from matching "ruvoVMELandmarkCloud".
    const std::size_t at = changed.find(c.Stored);
    ASSERT_NE(std::string::npos, at);
    changed.replace(at, std::strlen(c.Stored), std::string("Type=\"") + c.Unknown + "\"");
    ruvoTestWriteFile(edited, changed);

    ruvoTestLog caught;
    StoragePtr restored = NewStorage(edited);
    // The result 2 reports that something was left out, yet the root is initialized and usable
    // afterwards; a nonzero result here does not mean an empty tree.
    EXPECT_EQ(2, restored->Restore());
    EXPECT_TRUE(caught.Contains(c.Unknown)) << caught.Text();
    ruvoVME* root = restored->GetRoot();
    EXPECT_EQ(c.Children, root->GetNumberOfChildren());
    EXPECT_TRUE(root->IsInitialized());
    if (std::strcmp(c.Unknown, "ruvoVMEUnknownLandmark") != 0) {
      continue;
    }
    // The cloud that lost its first landmark keeps the others with their
    // own points, and the meter keeps its link to the second one only.
    auto* cloud = ruvoVMELandmarkCloud::SafeDownCast(named(root, "landmarks"));
    ASSERT_NE(nullptr, cloud);
    ASSERT_EQ(2, cloud->GetNumberOfLandmarks());
    EXPECT_STREQ("L1", cloud->GetLandmarkName(0));
    vtkPolyData* points = cloud->GetPolyData(0);
    ASSERT_NE(nullptr, points);
    ASSERT_EQ(2, points->GetNumberOfPoints());
    double p[3];
    points->GetPoint(0, p);
    // The point at index 0 now belongs to L1, with x = 10. If the lost landmark's point had stayed
    // in the cloud, there would be three points and each name would be paired with the wrong one.
    EXPECT_EQ(10.0, p[0]);

    ruvoVME* meter = named(root, "meter");
    ASSERT_NE(nullptr, meter);
    EXPECT_EQ(nullptr, meter->GetLink("StartVME"));
    // The landmark at index 0 is the one that was second in the stored document, so the link
    // follows the node and not its old index.
    EXPECT_EQ(cloud->GetLandmark(0), meter->GetLink("EndVME1"));
  }
}
} // namespace
