/*
 * Checks the order in which an iterator walks a tree of nodes, forwards and backwards, in
 * pre-order and post-order. The fixture builds a small tree and turns each walk into a string of
 * names, so a wrong order shows up as readable text. Further tests cover hidden nodes, walks that
 * start at a subtree, a root without children, no root, an unsupported mode and the reference the
 * iterator holds on its root. The GoTo methods return 0 when they land on a node and 1 when there
 * is none.
 */
#include "ruvoVMEIterator.h"
#include "ruvoAutoPointer.h"
#include "ruvoTestLog.h"
#include "ruvoVMETestNodes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// R with children A (children A1, A2) and B.
class ruvoVMEIteratorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    R = ruvoTestNode::New();
    R->SetName("R");
    A = Add(R, "A");
    A1 = Add(A, "A1");
    A2 = Add(A, "A2");
    B = Add(R, "B");
  }

  // Returns a plain pointer for later use in the test; the node belongs to the tree and is not
  // deleted here.
  static ruvoTestNode* Add(ruvoVME* parent, const char* name)
  {
    ruvoTestNode* node = ruvoTestNode::New();
    node->SetName(name);
    parent->AddChild(node);
    return node;
  }

  static std::string Forwards(ruvoVMEIterator* it)
  {
    // Each name is followed by a space, the last one too, so the expected strings end in a space.
    std::string walk;
    for (ruvoVME* n = it->GetFirstNode(); n != nullptr; n = it->GetNextNode()) {
      walk += std::string(n->GetName()) + " ";
    }
    return walk;
  }
  static std::string Backwards(ruvoVMEIterator* it)
  {
    std::string walk;
    for (ruvoVME* n = it->GetLastNode(); n != nullptr; n = it->GetPreviousNode()) {
      walk += std::string(n->GetName()) + " ";
    }
    return walk;
  }

  ruvoAutoPointer<ruvoTestNode> R;
  ruvoTestNode* A = nullptr;
  ruvoTestNode* A1 = nullptr;
  ruvoTestNode* A2 = nullptr;
  ruvoTestNode* B = nullptr;
};

} // namespace

TEST_F(ruvoVMEIteratorTest, WalksPreOrderAndPostOrderInBothDirections)
{
  struct Case
  {
    int Mode;
    const char* Forwards;
    const char* Backwards;
  };
  const Case cases[] = {
    { ruvoVMEIterator::PreOrder, "R A A1 A2 B ", "B A2 A1 A R " },
    { ruvoVMEIterator::PostOrder, "A1 A2 A B R ", "R B A A2 A1 " },
  };
  // One iterator serves all the walks, because asking for the first or last node starts afresh
  // from the root.
  ruvoVMEIterator* it = R->NewIterator();
  for (const Case& c : cases) {
    it->SetTraversalMode(c.Mode);
    // Pre-order visits a node before its children, post-order after them. The backward walk is the
    // exact reverse of the forward walk in the same mode.
    EXPECT_EQ(c.Forwards, Forwards(it)) << "mode " << c.Mode;
    EXPECT_EQ(c.Backwards, Backwards(it)) << "mode " << c.Mode;
    EXPECT_TRUE(it->IsDoneWithTraversal());
  }
  it->Delete();
}

TEST_F(ruvoVMEIteratorTest, SkipsInvisibleNodesOneAtATimeUnlessVisibilityIsIgnored)
{
  A->SetVisibleToTraverse(false);
  ruvoVMEIterator* it = R->NewIterator();

  // Hiding A drops only A itself; its children A1 and A2 are still visited.
  EXPECT_EQ("R A1 A2 B ", Forwards(it));
  EXPECT_EQ("B A2 A1 R ", Backwards(it));
  it->SetTraversalModeToPostOrder();
  EXPECT_EQ("A1 A2 B R ", Forwards(it));

  it->SetTraversalModeToPreOrder();
  it->SetIgnoreVisibleToTraverse(true);
  EXPECT_EQ("R A A1 A2 B ", Forwards(it));
  it->Delete();
}

TEST_F(ruvoVMEIteratorTest, AnInvisibleRootStartsTheWalkAtItsFirstVisibleDescendant)
{
  R->SetVisibleToTraverse(false);
  A->SetVisibleToTraverse(false);
  ruvoVMEIterator* it = R->NewIterator();

  // In pre-order R and A come first but are both hidden, which leaves A1.
  EXPECT_EQ(A1, it->GetFirstNode());
  it->Delete();
}

TEST_F(ruvoVMEIteratorTest, ASubtreeWalkStopsAtItsRoot)
{
  ruvoVMEIterator* it = A->NewIterator();
  // A has the parent R and the sibling B, and neither may appear: the walk ends at the iterator's
  // root, not at the top of the tree.
  EXPECT_EQ("A A1 A2 ", Forwards(it));
  EXPECT_EQ("A2 A1 A ", Backwards(it));
  it->SetTraversalModeToPostOrder();
  EXPECT_EQ("A1 A2 A ", Forwards(it));
  EXPECT_EQ("A A2 A1 ", Backwards(it));
  it->Delete();
}

TEST(ruvoVMEIterator, ALoneRootIsVisitedOnceAndNoRootEndsAtOnce)
{
  ruvoTestLog log;
  ruvoAutoPointer<ruvoTestNode> lone = ruvoTestNode::New();
  ruvoVMEIterator* it = lone->NewIterator();
  for (int mode : { 0, 1 }) {
    it->SetTraversalMode(mode);
    EXPECT_EQ(0, it->GoToFirstNode());
    EXPECT_EQ(lone.GetPointer(), it->GetCurrentNode());
    // The only node is both first and last, so one step in either direction ends the walk. The
    // second half starts from that ended state and must still find the node.
    EXPECT_EQ(1, it->GoToNextNode());
    EXPECT_EQ(0, it->GoToLastNode());
    EXPECT_EQ(1, it->GoToPreviousNode());
  }
  it->Delete();
  // Running off the end is the normal way to finish and logs no error.
  EXPECT_TRUE(log.Text().empty()) << log.Text();

  ruvoVMEIterator* empty = ruvoVMEIterator::New();
  EXPECT_EQ(1, empty->GoToFirstNode());
  EXPECT_EQ(nullptr, empty->GetFirstNode());
  EXPECT_EQ(1, empty->GoToLastNode());
  empty->Delete();
}

TEST(ruvoVMEIterator, AnUnsupportedModeEndsTheWalkWithAnError)
{
  ruvoTestLog log;
  ruvoAutoPointer<ruvoTestNode> node = ruvoTestNode::New();
  ruvoVMEIterator* it = node->NewIterator();
  // The setter accepts any number; the error appears only when the walk starts.
  it->SetTraversalMode(7);

  EXPECT_EQ(1, it->GoToFirstNode());
  EXPECT_EQ(nullptr, it->GetCurrentNode());
  EXPECT_TRUE(log.Contains("Source\\Core\\ruvoVMEIterator, line 373"));
  EXPECT_TRUE(log.Contains("Unsupported Traversal Mode"));
  it->Delete();
}

TEST(ruvoVMEIterator, HoldsItsRootUntilDeleted)
{
  ruvoTestNode* node = ruvoTestNode::New();
  int destroyed = 0;
  node->DestroyedCounter = &destroyed;
  // Takes the test's own reference. Once it is given up below, the iterator's reference alone
  // keeps the node alive, and deleting the iterator destroys the node.
  node->Register(nullptr);
  ruvoVMEIterator* it = node->NewIterator();

  node->UnRegister(nullptr);
  EXPECT_EQ(0, destroyed);
  it->Delete();
  EXPECT_EQ(1, destroyed);
}
