/*
 * Exercises the root of a node tree: how it numbers nodes and items, answers requests from below,
 * hands other events to its storage, keeps its pose and edits its application stamp. Requests
 * start at a leaf with ForwardUpEvent, while downward events are given straight to the root's
 * OnEvent. LeafNode records what comes down the tree and RecordingStorage what the root passes on.
 * SetStorage also makes the storage the root's listener, so the tests clear it before deleting the
 * storage. The last test covers ruvoEventIO, the event that carries the answers back.
 */
#include "ruvoVMERoot.h"

#include "ruvoEvent.h"
#include "ruvoEventBase.h"
#include "ruvoEventIO.h"
#include "ruvoGUI.h"
#include "ruvoMatrix.h"
#include "ruvoObserver.h"
#include "ruvoStorage.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"
#include "ruvoTransform.h"
#include "ruvoVMEOutputNULL.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The smallest concrete node.
class LeafNode : public ruvoVME
{
public:
  ruvoObjectMacro(LeafNode, ruvoVME);
  void SetMatrix(const ruvoMatrix&) override {}
  // Clears the caller's vector, so a leaf adds no times of its own.
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override { timeStamps.clear(); }

  // Records what comes down the tree.
  void OnEvent(ruvoEventBase* event) override
  {
    // Noted before the base class handles the event, so the id is kept whatever that handling
    // does.
    Seen.push_back(event->GetId());
    ruvoVME::OnEvent(event);
  }
  std::vector<int> Seen;
};

// A storage that only records the events the root hands it.
class RecordingStorage
  : public ruvoStorage
  , public ruvoObserver
{
public:
  ruvoObjectMacro(RecordingStorage, ruvoStorage);

  int ResolveInputURL(const char*, ruvoString&, ruvoObserver*) override { return 2; }
  int StoreToURL(const char*, const char*) override { return 1; }
  int ReleaseURL(const char*) override { return 0; }
  int InternalStore() override { return 1; }
  int InternalRestore() override { return 1; }
  int OpenDirectory(const char*) override { return 1; }
  // The event is only noted and not passed on, so Ids holds exactly what the root delivered, in
  // order.
  void OnEvent(ruvoEventBase* event) override { Ids.push_back(event->GetId()); }

  std::vector<int> Ids;
};

// A root whose application stamp a test can type into.
class StampRoot : public ruvoVMERoot
{
public:
  ruvoObjectMacro(StampRoot, ruvoVMERoot);
  // Changes the stamp without touching the tag, which is the state just before the panel's edit
  // event arrives.
  void Type(const char* text) { m_ApplicationStamp = text; }
};

class VMERoot : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Root = ruvoVMERoot::New();
    // This reference keeps the root alive through the test and is given back in TearDown.
    m_Root->Register(nullptr);
  }
  void TearDown() override { m_Root->UnRegister(nullptr); }

  LeafNode* AddLeaf(ruvoVME* parent)
  {
    LeafNode* leaf = LeafNode::New();
    // On success the parent holds the leaf, so callers use the returned pointer without releasing
    // it.
    EXPECT_EQ(0, parent->AddChild(leaf));
    return leaf;
  }

  ruvoVMERoot* m_Root = nullptr;
};

TEST_F(VMERoot, AFreshRootHasEmptyCountersAndAnOutputWithoutData)
{
  EXPECT_EQ(0, m_Root->GetMaxNodeId());
  // The two counters start differently: the first item id is 0, so its counter begins at -1, while
  // the first node id is 1, so that counter begins at 0.
  EXPECT_EQ(-1, m_Root->GetMaxItemId());
  EXPECT_EQ(-1, m_Root->GetId());
  EXPECT_STREQ("", m_Root->GetApplicationStamp());
  EXPECT_EQ(nullptr, m_Root->GetStorage());
  ASSERT_NE(m_Root->GetOutput(), nullptr);
  EXPECT_TRUE(m_Root->GetOutput()->IsA("ruvoVMEOutputNULL"));
  EXPECT_STREQ("ruvoPipeBox", m_Root->GetVisualPipe().GetCStr());
  // Filled beforehand to show that the root replaces the contents instead of adding to them.
  std::vector<double> times = { 1, 2, 3 };
  m_Root->GetLocalTimeStamps(times);
  EXPECT_EQ(times, std::vector<double>{ 0 });

  LeafNode* first = AddLeaf(m_Root);
  LeafNode* second = AddLeaf(first);
  EXPECT_EQ(1, first->GetId());
  EXPECT_EQ(2, second->GetId());
  EXPECT_EQ(2, m_Root->GetMaxNodeId());
}

TEST_F(VMERoot, ItemIdRequestsCountUpFromZero)
{
  LeafNode* leaf = AddLeaf(m_Root);
  ruvoEventIO first(leaf, VME_GET_NEWITEM_ID);
  leaf->ForwardUpEvent(&first);
  ruvoEventIO second(leaf, VME_GET_NEWITEM_ID);
  leaf->ForwardUpEvent(&second);
  EXPECT_EQ(0, first.GetItemId());
  EXPECT_EQ(1, second.GetItemId());
  EXPECT_EQ(1, m_Root->GetMaxItemId());

  // A request that does not come as a ruvoEventIO has no answer.
  RecordingStorage* storage = RecordingStorage::New();
  m_Root->SetStorage(storage);
  // This has the right id but no field for an answer. The counter must stay at 1, and the request
  // must not fall through to the storage.
  ruvoEventBase plain(leaf, VME_GET_NEWITEM_ID);
  leaf->ForwardUpEvent(&plain);
  EXPECT_EQ(1, m_Root->GetMaxItemId());
  EXPECT_TRUE(storage->Ids.empty());
  // The root still points to the storage as its listener, so it has to let go before the storage
  // is deleted.
  m_Root->SetStorage(nullptr);
  storage->Delete();
}

TEST_F(VMERoot, StorageRequestsAreAnsweredAndOtherUpwardEventsGoToTheStorage)
{
  LeafNode* leaf = AddLeaf(m_Root);
  const int other = ruvoAllocateIdByName("VMERootTest::OTHER");

  // Without a storage the requests find none and nothing else happens.
  ruvoEventIO unanswered(leaf, NODE_GET_STORAGE);
  leaf->ForwardUpEvent(&unanswered);
  EXPECT_EQ(nullptr, unanswered.GetStorage());
  ruvoEventBase lost(leaf, other);
  leaf->ForwardUpEvent(&lost);

  RecordingStorage* storage = RecordingStorage::New();
  m_Root->SetStorage(storage);
  EXPECT_EQ(storage, m_Root->GetStorage());
  // The storage class has two bases, so it is converted to its observer part before the pointers
  // are compared.
  EXPECT_EQ(static_cast<ruvoObserver*>(storage), m_Root->GetListener());

  ruvoEventIO request(leaf, NODE_GET_STORAGE);
  leaf->ForwardUpEvent(&request);
  EXPECT_EQ(storage, request.GetStorage());

  ruvoEventBase up(leaf, other);
  leaf->ForwardUpEvent(&up);
  // A ruvoEvent goes to the storage even on the downward channel, unlike the plain ruvoEventBase
  // sent further down. Together with the upward event this makes two entries.
  ruvoEvent payload(leaf, other, 3.5);
  payload.SetChannel(MCH_DOWN);
  m_Root->OnEvent(&payload);
  EXPECT_EQ(storage->Ids, (std::vector<int>{ other, other }));

  // Plain downward events go down the tree, not to the storage.
  leaf->Seen.clear();
  ruvoEventBase down(nullptr, other, nullptr, MCH_DOWN);
  m_Root->OnEvent(&down);
  EXPECT_EQ(leaf->Seen, std::vector<int>{ other });
  EXPECT_EQ(2u, storage->Ids.size());

  m_Root->SetStorage(nullptr);
  EXPECT_EQ(nullptr, m_Root->GetListener());
  storage->Delete();
}

TEST_F(VMERoot, ARootNeverGoesUnderAnotherNode)
{
  // This leaf has no parent to hold it, so the test takes and releases the reference itself.
  LeafNode* leaf = LeafNode::New();
  leaf->Register(nullptr);
  leaf->SetName("leaf");
  ruvoTestLog log;
  EXPECT_FALSE(m_Root->CanReparentTo(leaf));
  EXPECT_TRUE(m_Root->CanReparentTo(nullptr));
  EXPECT_EQ(1, m_Root->SetParent(leaf));
  EXPECT_EQ(nullptr, m_Root->GetParent());
  EXPECT_TRUE(log.Contains("Cannot reparent the VME: "));
  leaf->UnRegister(nullptr);
}

TEST_F(VMERoot, PoseIsCopiedComparedAndTimed)
{
  ruvoMatrix* pose = ruvoMatrix::New();
  pose->Register(nullptr);
  pose->GetElements()[3] = 7;
  pose->Modified();
  // This time comes back below as the root's single local time, in place of the 0 of a fresh root.
  pose->SetTimeStamp(1.5);
  m_Root->SetMatrix(*pose);
  pose->GetElements()[3] = 8; // the root kept a copy
  pose->Modified();
  EXPECT_EQ(7, m_Root->GetTransform()->GetMatrix()->GetElements()[3]);
  std::vector<double> times;
  m_Root->GetLocalTimeStamps(times);
  EXPECT_EQ(times, std::vector<double>{ 1.5 });

  ruvoVMERoot* copy = ruvoVMERoot::New();
  copy->Register(nullptr);
  // The new root lacks the pose given to m_Root, so the two differ until DeepCopy carries it over.
  EXPECT_FALSE(copy->Equals(m_Root));
  EXPECT_EQ(0, copy->DeepCopy(m_Root));
  EXPECT_TRUE(copy->GetTransform()->GetMatrix()->Equals(m_Root->GetTransform()->GetMatrix()));
  EXPECT_TRUE(copy->Equals(m_Root));
  // The pose now has 8 in element 3 while m_Root kept 7, so equality must be lost again.
  copy->SetMatrix(*pose);
  EXPECT_FALSE(copy->Equals(m_Root));
  copy->UnRegister(nullptr);
  pose->UnRegister(nullptr);
}

TEST_F(VMERoot, PrintoutEndsWithTheItemCounter)
{
  std::ostringstream out;
  m_Root->Print(out, 1);
  const std::string text = out.str();
  // Only the tail is compared, so the lines printed before it can change without breaking the
  // test. The value is -1 because no item id was requested.
  const std::string last = "  MaxItemId: -1\n";
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(last, text.substr(text.size() - last.size()));
}

TEST(VMERootPanel, TheAppStampFieldEditsTheTag)
{
  // The panel needs a working display, so the test is skipped where the GUI cannot start.
  if (!ruvoTestStartGUI()) {
    GTEST_SKIP() << "no display";
  }
  StampRoot* root = StampRoot::New();
  root->Register(nullptr);
  ruvoGUI* gui = root->CreateGui();
  ASSERT_NE(gui, nullptr);

  root->Type("first");
  // Stands for the user's edit: the root recognises it by the widget id and copies the stamp into
  // the tag, creating the tag if it is absent.
  ruvoEvent edit(gui, ruvoVMERoot::ID_APP_STAMP);
  root->OnEvent(&edit);
  ruvoTagItem* tag = root->GetTagArray()->GetTag("APP_STAMP");
  ASSERT_NE(tag, nullptr);
  EXPECT_STREQ("first", tag->GetValue(0));
  EXPECT_EQ(RUVO_STRING_TAG, tag->GetType());

  root->Type("second");
  root->OnEvent(&edit);
  // The second edit must overwrite the existing tag, not add another with the same name.
  EXPECT_EQ(1, root->GetTagArray()->GetNumberOfTags());
  EXPECT_STREQ("second", root->GetTagArray()->GetTag("APP_STAMP")->GetValue(0));

  // This is the opposite direction: a value changed in the tag reaches the stamp when Update runs.
  root->GetTagArray()->GetTag("APP_STAMP")->SetValue("from the tag", 0);
  root->Update();
  EXPECT_STREQ("from the tag", root->GetApplicationStamp());
  root->UnRegister(nullptr);
}

TEST(EventIO, CarriesTheAnswersOfTheTreeRequests)
{
  ruvoEventIO* made = ruvoEventIO::New();
  EXPECT_EQ(nullptr, made->GetSender());
  EXPECT_EQ(0, made->GetId());
  EXPECT_EQ(-1, made->GetItemId());
  EXPECT_EQ(MCH_UP, made->GetChannel());
  EXPECT_STREQ("ruvoEventIO", made->GetTypeName());

  // Only the address matters here, as a sender that can be recognised after the copy.
  int sender = 0;
  ruvoEventIO source(&sender, VME_GET_NEWITEM_ID, 12, nullptr, MCH_DOWN);
  ruvoVMERoot* root = ruvoVMERoot::New();
  root->Register(nullptr);
  source.SetRoot(root);
  EXPECT_EQ(root, source.GetRoot());
  LeafNode* leaf = LeafNode::New();
  leaf->Register(nullptr);
  made->SetRoot(leaf);
  EXPECT_EQ(nullptr, made->GetRoot()) << "only a root is kept";

  // Sender, id and item id are taken over. The root set on the source is not, and the channel
  // stays MCH_UP although the source has MCH_DOWN.
  made->DeepCopy(&source);
  EXPECT_EQ(&sender, made->GetSender());
  EXPECT_EQ(VME_GET_NEWITEM_ID, made->GetId());
  EXPECT_EQ(12, made->GetItemId());
  EXPECT_EQ(nullptr, made->GetRoot()) << "the answers are not copied";
  EXPECT_EQ(MCH_UP, made->GetChannel());
  made->Delete();
  leaf->UnRegister(nullptr);
  root->UnRegister(nullptr);
}

} // namespace
