/*
 * Follows nodes through being attached, moved, refused, removed and destroyed, and checks that
 * ids, parent links, child lists, reference counts and events agree afterwards. A root numbers
 * nodes as they join its tree, and a parent holds one reference to each child, so most nodes here
 * are raw pointers that live as long as they stay attached. Tests that need a node after its
 * removal hold it in a ruvoAutoPointer. The later tests send events up and down a tree and check
 * what reaches the logic manager and the log.
 */
#include "ruvoAutoPointer.h"
#include "ruvoEvent.h"
#include "ruvoEventIO.h"
#include "ruvoTestLog.h"
#include "ruvoVMEIterator.h"
#include "ruvoVMERoot.h"
#include "ruvoVMETestNodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ruvoTestNode* NewChild(ruvoVME* parent, const char* name)
{
  ruvoTestNode* node = ruvoTestNode::New();
  node->SetName(name);
  // With a null parent nothing holds the new node, and the caller has to take a reference.
  // Otherwise the parent does, and the returned pointer is only borrowed.
  if (parent != nullptr) {
    EXPECT_EQ(0, parent->AddChild(node));
  }
  return node;
}

// Returns ids in the order of the arguments, not of the tree, so the expected lists must be
// written in the same order.
std::vector<int> Ids(std::initializer_list<ruvoVME*> nodes)
{
  std::vector<int> ids;
  for (ruvoVME* node : nodes) {
    ids.push_back(node->GetId());
  }
  return ids;
}

} // namespace

TEST(ruvoVMETree, NodesAttachedUnderAFreshRootAreNumberedFromOne)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoTestNode* a = NewChild(root, "A");
  ruvoTestNode* b = NewChild(root, "B");
  // Numbers follow the order of attaching, not the position in the tree: A1 gets 3 although it
  // sits under A, which has 1, and B already has 2.
  ruvoTestNode* a1 = NewChild(a, "A1");

  EXPECT_EQ(-1, root->GetId());
  EXPECT_EQ((std::vector<int>{ 1, 2, 3 }), Ids({ a, b, a1 }));
  EXPECT_EQ(root.GetPointer(), a1->GetRoot());
  EXPECT_EQ(a1, root->FindInTreeById(3));
  EXPECT_TRUE(root->IsAncestorOf(a1));
  EXPECT_FALSE(a->IsAncestorOf(b));
  // The parent's reference is the only one, so the numbering left none behind.
  EXPECT_EQ(1, a->GetReferenceCount());
}

TEST(ruvoVMETree, MovingASubtreeWithinItsTreeKeepsIdsAndSendsOneDetachAndOneAttach)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoTestNode* a = NewChild(root, "A");
  ruvoTestNode* b = NewChild(root, "B");
  ruvoTestNode* a1 = NewChild(a, "A1");
  ruvoTestRecorder observer;
  a->AddObserver(&observer);

  // The node changes parent but stays under the same root, so nothing is renumbered, and its
  // subtree moves along with it.
  EXPECT_EQ(0, a->ReparentTo(b));

  EXPECT_EQ(b, a->GetParent());
  EXPECT_EQ(1, root->GetNumberOfChildren());
  EXPECT_EQ((std::vector<int>{ 1, 2, 3 }), Ids({ a, b, a1 }));
  EXPECT_EQ(1, observer.Count(NODE_DETACHED_FROM_TREE));
  EXPECT_EQ(1, observer.Count(NODE_ATTACHED_TO_TREE));
  EXPECT_EQ(1, a->GetReferenceCount());
  a->RemoveObserver(&observer);
}

TEST(ruvoVMETree, MovingUnderAnotherRootRenumbersInPreOrderAndHiddenNodesKeepTheirIds)
{
  ruvoAutoPointer<ruvoVMERoot> first = ruvoVMERoot::New();
  ruvoAutoPointer<ruvoVMERoot> second = ruvoVMERoot::New();
  ruvoTestNode* existing = NewChild(second, "Existing"); // takes Id 1 there
  ruvoTestNode* a = NewChild(first, "A");
  ruvoTestNode* hidden = NewChild(a, "Hidden");
  ruvoTestNode* below = NewChild(hidden, "Below");
  ruvoTestNode* last = NewChild(a, "Last");
  // Hidden only after it got its id, so that the move below meets a numbered node that the
  // traversal passes over.
  hidden->SetVisibleToTraverse(false);
  ASSERT_EQ((std::vector<int>{ 1, 2, 3, 4 }), Ids({ a, hidden, below, last }));

  EXPECT_EQ(0, a->ReparentTo(existing));

  // The new root had given out 1, so A gets 2, Below 3 and Last 4. Hidden is not numbered and
  // keeps its old 2, but the nodes below it are still visited. Three new ids take the counter from
  // 1 to 4.
  EXPECT_EQ((std::vector<int>{ 2, 2, 3, 4 }), Ids({ a, hidden, below, last }));
  EXPECT_EQ(4, second->GetMaxNodeId());
  EXPECT_EQ(0, first->GetNumberOfChildren());
}

TEST(ruvoVMETree, AttachingUnderATreeWithoutRootClearsOnlyTheMovedNodesId)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoTestNode* a = NewChild(root, "A");
  ruvoTestNode* a1 = NewChild(a, "A1");
  ruvoAutoPointer<ruvoTestNode> plainTop = ruvoTestNode::New();

  // The new tree has no root to give out ids. The moved node falls back to -1, while the node
  // below it keeps the 2 from its former tree.
  EXPECT_EQ(0, a->ReparentTo(plainTop));

  EXPECT_EQ(-1, a->GetId());
  EXPECT_EQ(2, a1->GetId());
}

TEST(ruvoVMETree, ReparentToItselfOrADescendantIsRefusedAndToTheCurrentParentDoesNothing)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoTestNode* a = NewChild(root, "A");
  ruvoTestNode* a1 = NewChild(a, "A1");
  ruvoTestRecorder observer;
  a->AddObserver(&observer);

  // The first two moves would close a loop and return 1. A move to the present parent returns 0
  // but sends no events, so the recorder must stay empty.
  EXPECT_EQ(1, a->ReparentTo(a));
  EXPECT_EQ(1, a->ReparentTo(a1));
  EXPECT_EQ(0, a->ReparentTo(root));

  EXPECT_EQ(root.GetPointer(), a->GetParent());
  EXPECT_EQ(a, a1->GetParent());
  EXPECT_TRUE(observer.Events.empty());
  a->RemoveObserver(&observer);
}

TEST(ruvoVMETree, ARootCannotBePutUnderAnotherNode)
{
  ruvoTestLog log;
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  root->SetName("Root");
  ruvoAutoPointer<ruvoTestNode> other = ruvoTestNode::New();
  other->SetName("Other");

  // Both ways of setting a parent have to refuse. The checks below make sure that neither leaves a
  // half-made link or an extra reference.
  EXPECT_EQ(1, root->SetParent(other));
  EXPECT_EQ(1, root->ReparentTo(other));

  EXPECT_EQ(nullptr, root->GetParent());
  EXPECT_EQ(0, other->GetNumberOfChildren());
  EXPECT_TRUE(log.Contains("Cannot reparent the VME: Root under the ruvoTestNode named Other"));
  EXPECT_EQ(1, root->GetReferenceCount());
}

TEST(ruvoVMETree, RemoveChildWithWrongIndexWarnsAndVisibleOnlyIndexRemovesTheVisibleChild)
{
  ruvoTestLog log;
  ruvoTestLogicManager manager;
  int destroyed = 0; // outlives the root, whose nodes count into it
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoTestNode* hidden = NewChild(root, "Hidden");
  ruvoTestNode* visible = NewChild(root, "Visible");
  hidden->SetVisibleToTraverse(false);
  visible->DestroyedCounter = &destroyed;

  // There are two children, so index 5 only causes a warning: nothing is removed and the logic
  // manager is not told.
  root->RemoveChild(5);
  EXPECT_TRUE(log.Contains("Trying to remove a child node with wrong index: 5"));
  EXPECT_EQ(2, root->GetNumberOfChildren());
  EXPECT_EQ(0, manager.Removed);

  // With true the index counts visible children only, so 0 means Visible although it is second in
  // the full list. The parent held its only reference, so it is destroyed at once.
  root->RemoveChild(0, true);
  EXPECT_EQ(1, destroyed);
  EXPECT_EQ(1, root->GetNumberOfChildren());
  EXPECT_EQ(hidden, root->GetChild(0));
  EXPECT_EQ(1, manager.Removed);
}

TEST(ruvoVMETree, RemovingAChildShutsItDown)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  // Must come before the child is added, because attaching to an initialized parent is what
  // initializes the child.
  ASSERT_EQ(0, root->Initialize());
  // Keeps the node alive after its removal so that its state can still be read.
  ruvoAutoPointer<ruvoTestNode> child = NewChild(root, "Child");
  ASSERT_TRUE(child->IsInitialized());

  root->RemoveChild(child.GetPointer());

  EXPECT_FALSE(child->IsInitialized());
  EXPECT_EQ(1, child->ShutdownCalls);
  EXPECT_EQ(nullptr, child->GetParent());
}

TEST(ruvoVMETree, ReleasingTheLastOutsideReferenceOfAnAttachedNodeDetachesAndDestroysIt)
{
  ruvoTestLog log;
  int destroyed = 0; // outlives the root, whose nodes count into it
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoTestNode* node = NewChild(root, "Node");
  node->DestroyedCounter = &destroyed;

  // Only the root holds this node, so Delete gives up the root's reference. The node must take
  // itself out of the child list first, or the root would keep a pointer to a destroyed object.
  node->Delete();

  EXPECT_TRUE(
    log.Contains("Deallocating a node still attached to the tree, detaching it immediatelly"));
  EXPECT_EQ(1, destroyed);
  EXPECT_EQ(0, root->GetNumberOfChildren());
}

TEST(ruvoVMETree, DestroyingANodeDetachesAndDestroysTheChildrenNoOneElseHolds)
{
  ruvoTestNode* parent = ruvoTestNode::New();
  ruvoTestNode* a = NewChild(parent, "A");
  ruvoAutoPointer<ruvoTestNode> kept = NewChild(parent, "Kept");
  int destroyed = 0;
  a->DestroyedCounter = &destroyed;
  ruvoTestRecorder observer;
  kept->AddObserver(&observer);

  // Nothing else holds the parent, so it is destroyed here. A goes with it, while Kept survives
  // through the test's reference, is told of its detachment and ends with a count of 1.
  parent->Delete();

  EXPECT_EQ(1, destroyed);
  EXPECT_EQ(nullptr, kept->GetParent());
  EXPECT_EQ(1, observer.Count(NODE_DETACHED_FROM_TREE));
  EXPECT_EQ(1, kept->GetReferenceCount());
  kept->RemoveObserver(&observer);
}

TEST(ruvoVMETree, SetParentWithNullOnADetachedNodeSendsNothing)
{
  ruvoAutoPointer<ruvoTestNode> node = ruvoTestNode::New();
  ruvoTestRecorder observer;
  node->AddObserver(&observer);

  // Going from no parent to no parent is no change, so no detach event may be sent.
  EXPECT_EQ(0, node->SetParent(nullptr));

  EXPECT_TRUE(observer.Events.empty());
  node->RemoveObserver(&observer);
}

TEST(ruvoVMETree, AddingTheSameChildTwiceOrAChildOfAnotherParentKeepsEveryListConsistent)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoTestNode* a = NewChild(root, "A");
  ruvoTestNode* b = NewChild(root, "B");
  ruvoTestNode* child = NewChild(a, "Child");

  // Adding a child that is already there succeeds without a second entry in the list.
  EXPECT_EQ(0, a->AddChild(child));
  EXPECT_EQ(1, a->GetNumberOfChildren());

  EXPECT_EQ(0, b->AddChild(child)); // a move, not a second owner
  EXPECT_EQ(0, a->GetNumberOfChildren());
  EXPECT_EQ(1, b->GetNumberOfChildren());
  EXPECT_EQ(b, child->GetParent());
  // Both parents are under the same root, so the move keeps the id given at the first attachment.
  EXPECT_EQ(3, child->GetId());
  EXPECT_EQ(1, child->GetReferenceCount());
}

TEST(ruvoVMETree, AFailedInitializationUnderTheNewParentLeavesTheNodeWhereItWas)
{
  ruvoAutoPointer<ruvoVMERoot> target = ruvoVMERoot::New();
  // Only an initialized parent initializes what is attached to it, and this is the step that has
  // to fail below.
  ASSERT_EQ(0, target->Initialize());
  ruvoAutoPointer<ruvoTestNode> oldParent = ruvoTestNode::New();
  ruvoTestNode* node = NewChild(oldParent, "Node");
  node->FailInitialize = 1;

  // The move is undone when initialization fails: the node returns to its old parent and its
  // reference count is 1 as before.
  EXPECT_EQ(1, node->ReparentTo(target));

  EXPECT_EQ(0, target->GetNumberOfChildren());
  EXPECT_EQ(oldParent.GetPointer(), node->GetParent());
  EXPECT_EQ(1, oldParent->GetNumberOfChildren());
  EXPECT_FALSE(node->IsInitialized());
  EXPECT_EQ(1, node->GetReferenceCount());

  // A node added directly stays detached, with no parent link.
  ruvoAutoPointer<ruvoTestNode> loose = ruvoTestNode::New();
  loose->FailInitialize = 1;
  EXPECT_EQ(1, target->AddChild(loose));
  EXPECT_EQ(nullptr, loose->GetParent());
  EXPECT_EQ(0, target->GetNumberOfChildren());
}

// A node that can be told to refuse every parent.
class ruvoTestRefusingNode : public ruvoTestNode
{
public:
  ruvoObjectMacro(ruvoTestRefusingNode, ruvoTestNode);
  bool CanReparentTo(ruvoVME* parent) override
  {
    // With the flag off the usual rules apply, so the same node can first be attached and then be
    // made to refuse.
    return !RefuseParents && ruvoTestNode::CanReparentTo(parent);
  }
  bool RefuseParents = false;

protected:
  ruvoTestRefusingNode() = default;
};

TEST(ruvoVMETree, AMoveThatFailsUnderBothParentsLeavesTheNodeUnderTheOldOneWithItsIds)
{
  struct Case
  {
    const char* Name;
    bool Refuse;
    bool FailInitialize;
  };
  // In both cases going back to the old parent would fail for the same reason as the move itself,
  // so the node cannot be restored by simply attaching it again.
  const Case cases[] = {
    { "every parent refuses it", true, false },
    { "its initialization fails", false, true },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    int destroyed = 0;
    ruvoTestLog log;
    ruvoAutoPointer<ruvoVMERoot> source = ruvoVMERoot::New();
    ruvoAutoPointer<ruvoVMERoot> target = ruvoVMERoot::New();
    ASSERT_EQ(0, source->Initialize());
    ASSERT_EQ(0, target->Initialize());
    // The target starts with one child, so a count of 1 after the failed move shows that the node
    // was not left there.
    NewChild(target, "Other");
    ruvoTestNode* oldParent = NewChild(source, "Old");
    ruvoTestRefusingNode* node = ruvoTestRefusingNode::New();
    node->DestroyedCounter = &destroyed;
    ASSERT_EQ(0, oldParent->AddChild(node));
    ruvoTestNode* below = NewChild(node, "Below");
    below->DestroyedCounter = &destroyed;
    // Old took 1 when it was attached, so the node and its child have 2 and 3. The failed move
    // must bring back exactly these.
    ASSERT_EQ((std::vector<int>{ 2, 3 }), Ids({ node, below }));
    // Set only after the node is in place, since either flag would have made the first attachment
    // fail.
    node->RefuseParents = c.Refuse;
    node->FailInitialize = c.FailInitialize;

    EXPECT_EQ(1, node->ReparentTo(target));

    EXPECT_EQ(oldParent, node->GetParent());
    ASSERT_EQ(1, oldParent->GetNumberOfChildren());
    EXPECT_EQ(node, oldParent->GetChild(0));
    EXPECT_EQ(1, target->GetNumberOfChildren());
    EXPECT_EQ((std::vector<int>{ 2, 3 }), Ids({ node, below }));
    EXPECT_EQ(1, node->GetReferenceCount());
    // The old root must still find the node by its id, so the restored link works from the top
    // down as well.
    EXPECT_EQ(node, source->FindInTreeById(2));

    // It is the old parent's again: removing it there frees it.
    oldParent->RemoveChild(node);
    // The counter is shared by the node and the child below it, so 2 means that both were freed
    // and no stray reference was left by the failed move.
    EXPECT_EQ(2, destroyed);
  }
}

TEST(ruvoVMETree, AnUnheldNodeSurvivesBeingNumberedWhenAttached)
{
  int destroyed = 0; // outlives the root, whose nodes count into it
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoTestNode* node = ruvoTestNode::New(); // count 0: the iterator's reference must not free it
  node->DestroyedCounter = &destroyed;

  ASSERT_EQ(0, root->AddChild(node));

  EXPECT_EQ(0, destroyed);
  // The one reference is the parent's. The reference taken while numbering has been given back.
  EXPECT_EQ(1, node->GetReferenceCount());
  EXPECT_EQ(1, node->GetId());
}

TEST(ruvoVMETree, UpwardRequestsAreAnsweredAndTimeGoesDownTheWholeTree)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoTestNode* a = NewChild(root, "A");
  ruvoTestNode* a1 = NewChild(a, "A1");

  ruvoEventIO request(nullptr, NODE_GET_ROOT);
  // The request enters at the lowest node and climbs to the root, which writes itself into the
  // event.
  a1->OnEvent(&request);
  EXPECT_EQ(root.GetPointer(), request.GetRoot());

  ruvoEventIO itemId(a1, VME_GET_NEWITEM_ID);
  a1->ForwardUpEvent(itemId);
  EXPECT_EQ(0, itemId.GetItemId());

  // The event carries the address of this variable, so it has to stay alive until OnEvent returns.
  double t = 4.5;
  ruvoEventBase timeEvent(nullptr, VME_TIME_SET, &t, MCH_DOWN);
  root->OnEvent(&timeEvent);
  EXPECT_EQ(4.5, a->GetTimeStamp());
  EXPECT_EQ(4.5, a1->GetTimeStamp());

  // Without a time each node tells its own observers.
  ruvoTestRecorder observer;
  a1->AddObserver(&observer);
  ruvoEventBase announce(nullptr, VME_TIME_SET, nullptr, MCH_DOWN);
  // Sent to A while the recorder listens on A1, so one entry shows that the announcement was
  // passed down.
  a->OnEvent(&announce);
  EXPECT_EQ(1, observer.Count(VME_TIME_SET));
  a1->RemoveObserver(&observer);
}

TEST(ruvoVMETree, NameChangesAndRemovalsReachTheLogicManagerAndNoManagerIsHarmless)
{
  ruvoAutoPointer<ruvoTestNode> unmanaged = ruvoTestNode::New();
  unmanaged->SetName("Before"); // no manager set: the no-op one answers

  // From here on changes are reported to this manager. It is created after the first node on
  // purpose, to compare both situations.
  ruvoTestLogicManager manager;
  ruvoAutoPointer<ruvoTestNode> parent = ruvoTestNode::New();
  ruvoTestNode* child = NewChild(parent, "Child");
  ASSERT_FALSE(manager.Modified.empty());
  EXPECT_EQ(child, manager.Modified.back());

  parent->RemoveChild(child);
  EXPECT_EQ(1, manager.Removed);
  // This node was made before the manager existed, yet its change arrives, so the manager is
  // looked up at each change and not stored when the node is created.
  unmanaged->SetName("After");
  EXPECT_EQ(unmanaged.GetPointer(), manager.Modified.back());
}

TEST(ruvoVMETree, EventLogsNameTheNodeTheyCarry)
{
  ruvoTestLog log;
  ruvoAutoPointer<ruvoTestNode> node = ruvoTestNode::New();
  node->SetName("Femur mesh");
  ruvoEvent event(nullptr, VME_SELECT);
  // The event has no sender, so the logged name has to come from the node it carries.
  event.SetVme(node);

  event.Log();

  EXPECT_TRUE(log.Contains("Femur mesh"));
}
