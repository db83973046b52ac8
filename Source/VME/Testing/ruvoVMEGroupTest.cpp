// Groups and external-data nodes: poses, events, copies and their round
// trips through storage documents on disk, the external file following the
// document into other folders, and refused file-name tags.
#include "ruvoVMEGroup.h"
#include "ruvoVMEExternalData.h"
#include "ruvoVMERawMotionData.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "ruvoEventBase.h"
#include "ruvoMatrix.h"
#include "ruvoMatrixVector.h"
#include "ruvoTagArray.h"
#include "ruvoTestLog.h"
#include "ruvoTextMode.h"
#include "ruvoTransform.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

void RegisterGroupClasses()
{
  ruvoTestRegisterStorageClasses();
}

// Elements 3 and 7 are the x and y translation of a row-major matrix. Element 0 scales x by 2, so
// the pose differs from the identity even with x and y at 0, and a copy or restore that lost the
// scale would be noticed.
ruvoMatrix PoseAt(double t, double x, double y)
{
  ruvoMatrix m;
  m.GetElements()[3] = x;
  m.GetElements()[7] = y;
  m.GetElements()[0] = 2.0;
  m.Modified();
  m.SetTimeStamp(t);
  return m;
}

// Compares without a tolerance, so a value that is stored and read back must return exactly. Time
// stamps are left out of the comparison.
bool SameElements(const ruvoMatrix& a, const ruvoMatrix& b)
{
  for (int i = 0; i < 16; ++i) {
    if (a.GetElements()[i] != b.GetElements()[i]) {
      return false;
    }
  }
  return true;
}

// Keeps the storages made through NewStorage until TearDown, so nodes in their trees stay valid
// for the whole test body. TearDown runs before the members are destroyed, so the storages go
// before m_Folder does.
class VMEGroup : public ::testing::Test
{
protected:
  void SetUp() override { RegisterGroupClasses(); }
  void TearDown() override
  {
    for (ruvoVMEStorage* storage : m_Storages) {
      storage->Delete();
    }
  }

  ruvoVMEStorage* NewStorage(const std::string& path)
  {
    ruvoVMEStorage* storage = ruvoVMEStorage::New();
    storage->SetURL(path.c_str());
    m_Storages.push_back(storage);
    return storage;
  }

  // Reads the document into a new storage.
  ruvoVMEStorage* Load(const std::string& path)
  {
    ruvoVMEStorage* storage = NewStorage(path);
    EXPECT_EQ(0, storage->Restore());
    return storage;
  }

  std::vector<ruvoVMEStorage*> m_Storages;
  ruvoTestFolder m_Folder;
};

TEST_F(VMEGroup, NewGroupHasTheIdentityPoseAtTimeZero)
{
  ruvoVMEGroup* group = ruvoVMEGroup::New();
  group->Register(nullptr);
  EXPECT_EQ(1, group->GetMatrixVector()->GetNumberOfItems());
  const ruvoMatrix identity;
  EXPECT_TRUE(SameElements(identity, *group->GetOutput()->GetAbsMatrix()));
  EXPECT_TRUE(SameElements(identity, *group->GetTransform()->GetMatrix()));

  // The new group already has a pose at time 0, and this one has the same time stamp. Both the
  // transform and the output must follow at once, without a change of the node's time.
  group->SetMatrix(PoseAt(0, 4, 5));
  EXPECT_TRUE(SameElements(PoseAt(0, 4, 5), *group->GetTransform()->GetMatrix()));
  EXPECT_TRUE(SameElements(PoseAt(0, 4, 5), *group->GetOutput()->GetAbsMatrix()));
  group->UnRegister(nullptr);
}

TEST_F(VMEGroup, DownEventsReachTheChildrenOnly)
{
  ruvoVMEGroup* group = ruvoVMEGroup::New();
  group->Register(nullptr);
  ruvoTestTreeNode* child = ruvoTestTreeNode::New();
  ASSERT_EQ(0, group->AddChild(child));
  double t = 3.0;
  // The event carries a pointer to t, not its value, so t has to live until OnEvent returns.
  ruvoEventBase event(nullptr, VME_TIME_SET, &t, MCH_DOWN);
  group->OnEvent(&event);
  EXPECT_EQ(0.0, group->GetTimeStamp());
  EXPECT_EQ(3.0, child->GetTimeStamp());
  // Other channels are ignored.
  ruvoEventBase other(nullptr, VME_TIME_SET, &t, MCH_ANY);
  group->OnEvent(&other);
  EXPECT_EQ(0.0, group->GetTimeStamp());
  group->RemoveAllChildren();
  group->UnRegister(nullptr);
}

TEST_F(VMEGroup, CopyKeepsPosesAndCompares)
{
  ruvoVMEGroup* a = ruvoVMEGroup::New();
  ruvoVMEGroup* b = ruvoVMEGroup::New();
  a->Register(nullptr);
  b->Register(nullptr);
  a->SetName("group");
  a->SetMatrix(PoseAt(0, 1, 2));
  a->SetMatrix(PoseAt(2, 3, 4));
  EXPECT_FALSE(b->Equals(a));
  ASSERT_EQ(0, b->DeepCopy(a));
  EXPECT_TRUE(b->Equals(a));
  EXPECT_TRUE(a->Equals(b));
  EXPECT_EQ(2, b->GetMatrixVector()->GetNumberOfItems());
  EXPECT_TRUE(SameElements(*a->GetTransform()->GetMatrix(), *b->GetTransform()->GetMatrix()));

  // The current pose alone differs.
  b->GetTransform()->SetMatrix(PoseAt(2, 9, 9));
  EXPECT_FALSE(b->Equals(a));

  ruvoTestTreeNode* notAGroup = ruvoTestTreeNode::New();
  notAGroup->Register(nullptr);
  ruvoTestLog log;
  EXPECT_EQ(1, b->DeepCopy(notAGroup));
  EXPECT_FALSE(b->Equals(notAGroup));
  notAGroup->UnRegister(nullptr);
  a->UnRegister(nullptr);
  b->UnRegister(nullptr);
}

TEST_F(VMEGroup, RoundTripRestoredTwice)
{
  const std::string path = m_Folder.File("groups.kdx");
  ruvoVMEStorage* storage = NewStorage(path);
  // The test takes no reference of its own: the tree holds the node once it is added. Both group
  // and inner can therefore still be compared with the restored nodes until TearDown deletes the
  // storage.
  ruvoVMEGroup* group = ruvoVMEGroup::New();
  group->SetName("outer");
  ASSERT_EQ(0, storage->GetRoot()->AddChild(group));
  group->SetMatrix(PoseAt(0, 1, 2));
  // 0.25 and whole numbers are exact in binary and short in decimal, so the exact comparison after
  // the trip through text is fair.
  group->SetMatrix(PoseAt(5, -3, 0.25));
  // A raw-motion node is a group with a type of its own.
  ruvoVMEGroup* inner = ruvoVMERawMotionData::New();
  inner->SetName("inner");
  ASSERT_EQ(0, group->AddChild(inner));
  inner->SetMatrix(PoseAt(0, 7, 8));
  ASSERT_EQ(0, storage->Store());
  // Pins the element name that RestoreWithoutTransformGivesTheIdentity searches for in its
  // document.
  EXPECT_NE(std::string::npos, ruvoTestReadFile(path).find("Transform"));

  ruvoVMEStorage* loaded = Load(path);
  // Load has restored once already. The second pass must replace the tree rather than add to it,
  // so the root still has one child.
  ASSERT_EQ(0, loaded->Restore());
  ruvoVMERoot* root = loaded->GetRoot();
  ASSERT_EQ(1, root->GetNumberOfChildren());
  ruvoVMEGroup* restored = ruvoVMEGroup::SafeDownCast(root->GetChild(0));
  ASSERT_NE(nullptr, restored);
  EXPECT_EQ(2, restored->GetMatrixVector()->GetNumberOfItems());
  EXPECT_TRUE(restored->Equals(group));
  ASSERT_EQ(1, restored->GetNumberOfChildren());
  // A node restored as a plain group would give null here, so the cast checks that the derived
  // type survived.
  ruvoVMEGroup* restoredInner = ruvoVMERawMotionData::SafeDownCast(restored->GetChild(0));
  ASSERT_NE(nullptr, restoredInner);
  EXPECT_TRUE(restoredInner->Equals(inner));
  EXPECT_TRUE(SameElements(PoseAt(0, 7, 8), *restoredInner->GetTransform()->GetMatrix()));
}

TEST_F(VMEGroup, RestoreWithoutTransformGivesTheIdentity)
{
  const std::string path = m_Folder.File("bare.kdx");
  ruvoVMEStorage* storage = NewStorage(path);
  ruvoVMEGroup* group = ruvoVMEGroup::New();
  ASSERT_EQ(0, storage->GetRoot()->AddChild(group));
  group->SetMatrix(PoseAt(0, 1, 2));
  ASSERT_EQ(0, storage->Store());

  // Cut the group's own "Transform" element out of the document.
  std::string text = ruvoTestReadFile(path);
  const std::size_t open = text.find("<Transform");
  ASSERT_NE(std::string::npos, open);
  const std::size_t close = text.find("</Transform>", open);
  ASSERT_NE(std::string::npos, close);
  // The closing tag has 12 characters and goes too: with open at 100 and close at 160, 160 + 12 -
  // 100 = 72 characters are erased.
  text.erase(open, close + std::string("</Transform>").size() - open);
  ruvoTestWriteFile(path, text);

  ruvoTestLog log;
  ruvoVMEStorage* loaded = Load(path);
  ruvoVMEGroup* restored = ruvoVMEGroup::SafeDownCast(loaded->GetRoot()->GetChild(0));
  ASSERT_NE(nullptr, restored);
  // The group was stored with the translation (1, 2), so an identity here shows that the transform
  // is not rebuilt from the stored pose.
  EXPECT_TRUE(SameElements(ruvoMatrix(), *restored->GetTransform()->GetMatrix()));
}

// ---------------------------------------------------------------------------
// External data

class VMEExternalData : public VMEGroup
{
protected:
  // Failures are told in boxes unless in text mode, and another test of
  // this program may have started the interface.
  void SetUp() override
  {
    VMEGroup::SetUp();
    m_TextMode = ruvoGetTextMode();
    ruvoSetTextMode(true);
    // Two folders side by side: a document is written in one and then stored into the other, which
    // shows whether its external file goes along.
    m_A = m_Folder.File("a");
    m_B = m_Folder.File("b");
    std::filesystem::create_directory(m_A);
    std::filesystem::create_directory(m_B);
  }
  void TearDown() override
  {
    // The storages are deleted while text mode is still on, so a message told during their
    // deletion opens no box. The former mode is put back last, for the other tests of the program.
    VMEGroup::TearDown();
    ruvoSetTextMode(m_TextMode);
  }

  bool m_TextMode = false;

  // A document in folder A holding one external-data node for a.bin.
  ruvoVMEExternalData* WriteDocumentInA(const char* name = "scan", const char* extension = "bin")
  {
    // The file on disk is scan.bin whatever name and extension the node is given, so a test can
    // make the two disagree. The document itself is not written here: the caller stores it through
    // m_Storages.back(). The node returned belongs to that storage's tree.
    ruvoTestWriteFile(m_A + "/scan.bin", "external bytes\n");
    ruvoVMEStorage* storage = NewStorage(m_A + "/scene.kdx");
    ruvoVMEExternalData* node = ruvoVMEExternalData::New();
    node->SetName("external");
    EXPECT_EQ(0, storage->GetRoot()->AddChild(node));
    node->SetFileName(name, extension);
    node->SetMatrix(PoseAt(0, 1, 1));
    return node;
  }

  std::string m_A;
  std::string m_B;
};

TEST_F(VMEExternalData, FileFollowsTheDocumentIntoAnotherFolder)
{
  ruvoVMEExternalData* original = WriteDocumentInA();
  ASSERT_EQ(0, m_Storages.back()->Store());
  EXPECT_EQ(m_A, original->GetPreviousPath());

  ruvoVMEStorage* loaded = Load(m_A + "/scene.kdx");
  ASSERT_EQ(0, loaded->Restore());
  ASSERT_EQ(1, loaded->GetRoot()->GetNumberOfChildren());
  ruvoVMEExternalData* node = ruvoVMEExternalData::SafeDownCast(loaded->GetRoot()->GetChild(0));
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(m_A, node->GetPreviousPath());
  // Has to be checked before GetFilePath, which fills in the current path as a side effect.
  EXPECT_STREQ("", node->GetCurrentPath());
  EXPECT_EQ(m_A + "/scan.bin", std::string(node->GetFilePath().GetCStr()));
  // Asking for the file settled the current folder: the same as the original's.
  EXPECT_EQ(m_A, node->GetCurrentPath());
  EXPECT_TRUE(node->Equals(original));

  // Nothing but the URL changes, so Store has to bring the file along. It copies scan.bin from the
  // previous path, A, to the document's new folder, and B then becomes the previous path for the
  // next store.
  loaded->SetURL((m_B + "/moved.kdx").c_str());
  ASSERT_EQ(0, loaded->Store());
  EXPECT_EQ("external bytes\n", ruvoTestReadFile(m_B + "/scan.bin"));
  EXPECT_EQ(m_B, node->GetPreviousPath());
  EXPECT_EQ(m_B + "/scan.bin", std::string(node->GetFilePath().GetCStr()));

  // Stored again into B nothing is copied: the file in A is not needed.
  std::filesystem::remove(m_A + "/scan.bin");
  EXPECT_EQ(0, loaded->Store());
  EXPECT_EQ("external bytes\n", ruvoTestReadFile(m_B + "/scan.bin"));
}

TEST_F(VMEExternalData, CopyTakesTheFileFromTheSourceFolder)
{
  ruvoVMEExternalData* original = WriteDocumentInA();
  ASSERT_EQ(0, m_Storages.back()->Store());

  ruvoVMEStorage* other = NewStorage(m_B + "/copy.kdx");
  ruvoVMEExternalData* copy = ruvoVMEExternalData::New();
  ASSERT_EQ(0, other->GetRoot()->AddChild(copy));
  // The copy has not been stored yet and knows no folder of its own. DeepCopy must hand over the
  // original's previous path, since the store below looks there for the file to copy into B.
  ASSERT_EQ(0, copy->DeepCopy(original));
  EXPECT_EQ(m_A, copy->GetPreviousPath());
  ASSERT_EQ(0, other->Store());
  EXPECT_EQ("external bytes\n", ruvoTestReadFile(m_B + "/scan.bin"));
}

TEST_F(VMEExternalData, MissingFileFailsTheStore)
{
  WriteDocumentInA();
  ASSERT_EQ(0, m_Storages.back()->Store());
  ruvoVMEStorage* loaded = Load(m_A + "/scene.kdx");
  // The file goes after the restore, so the node still has A as its previous path and the store
  // into B finds nothing to copy.
  std::filesystem::remove(m_A + "/scan.bin");
  loaded->SetURL((m_B + "/moved.kdx").c_str());
  ruvoTestLog log;
  EXPECT_NE(0, loaded->Store());
  EXPECT_FALSE(std::filesystem::exists(m_B + "/scan.bin"));
}

TEST_F(VMEExternalData, NamesThatLeaveTheFolderAreRefused)
{
  struct Case
  {
    const char* name;
    const char* extension;
  };
  // Parent steps, an absolute path, both kinds of slash, a drive prefix, a bare ".." and an empty
  // part. The list is the same on every platform, so the backslash and drive forms must be refused
  // even where a file system would accept them as plain names.
  const Case cases[] = {
    { "../scan", "bin" },   { "scan", "../bin" }, { "/etc/passwd", "bin" }, { "sub/scan", "bin" },
    { "sub\\scan", "bin" }, { "C:scan", "bin" },  { "..", "bin" },          { "scan", ".." },
    { "", "bin" },          { "scan", "" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " . " + c.extension);
    // Each round makes a new storage, so m_Storages.back() below is the one that holds this node.
    ruvoVMEExternalData* node = WriteDocumentInA(c.name, c.extension);
    ruvoTestLog log;
    EXPECT_NE(0, m_Storages.back()->Store());
    // Which of the two words appears is left open; what counts is that the failure is logged and
    // that the node gives no path.
    EXPECT_TRUE(log.Contains("refused") || log.Contains("without"));
    EXPECT_STREQ("", node->GetFilePath().GetCStr());
  }
  // Seen from folder a, "../scan" with "bin" would end at scan.bin in the test folder itself, one
  // level up.
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("scan.bin")));
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("bin")));
}

TEST_F(VMEExternalData, HostileDocumentCannotReachOutsideItsFolder)
{
  // The outside file really exists, so an empty path later on cannot be put down to a missing
  // file.
  ruvoTestWriteFile(m_Folder.File("secret.bin"), "outside\n");
  WriteDocumentInA();
  ASSERT_EQ(0, m_Storages.back()->Store());
  std::string text = ruvoTestReadFile(m_A + "/scene.kdx");
  // The angle brackets make the search match a whole element text and not part of a longer name.
  // All six characters are replaced, which is why the new text brings its own brackets.
  const std::size_t at = text.find(">scan<");
  ASSERT_NE(std::string::npos, at) << text;
  text.replace(at, 6, ">../secret<");
  ruvoTestWriteFile(m_A + "/scene.kdx", text);

  ruvoTestLog log;
  ruvoVMEStorage* loaded = Load(m_A + "/scene.kdx");
  // The node still comes back with the tree; the refused name costs it its file path, not its
  // place. The name enters through Restore here, so a check made in SetFileName by the caller's
  // side would not be enough.
  ASSERT_EQ(1, loaded->GetRoot()->GetNumberOfChildren());
  ruvoVMEExternalData* node = ruvoVMEExternalData::SafeDownCast(loaded->GetRoot()->GetChild(0));
  ASSERT_NE(nullptr, node);
  EXPECT_TRUE(log.Contains("refused"));
  EXPECT_STREQ("", node->GetFilePath().GetCStr());
  loaded->SetURL((m_B + "/moved.kdx").c_str());
  EXPECT_NE(0, loaded->Store());
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("b/../secret.bin.copy")));
  EXPECT_TRUE(ruvoTestReadFile(m_B + "/secret.bin").empty());
}

} // namespace
