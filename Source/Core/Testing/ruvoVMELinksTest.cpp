/*
 * Builds small node trees and checks links from both ends: the holder's link table, and the
 * observers and back links of the target. A link restored from a document starts as an Id and
 * becomes a node pointer when the tree is initialized, so the restore test runs those two steps in
 * that order. The remaining tests cover tag arrays, deep copy, comparison and modification times.
 * Nodes made by NewChild live as long as their parent or an auto pointer holds them.
 */
#include "ruvoAutoPointer.h"
#include "ruvoMatrixPipe.h"
#include "ruvoTagArray.h"
#include "ruvoTestLog.h"
#include "ruvoVMERoot.h"
#include "ruvoVMETestNodes.h"

#include <gtest/gtest.h>

namespace {

// The returned pointer is borrowed: the parent's reference keeps the node alive, so the pointer
// goes stale once the parent lets go and no auto pointer holds the node.
ruvoTestNode* NewChild(ruvoVME* parent, const char* name)
{
  ruvoTestNode* node = ruvoTestNode::New();
  node->SetName(name);
  parent->AddChild(node);
  return node;
}

// An attribute class of its own, to tell classes apart in comparisons.
class ruvoTestAttribute : public ruvoAttribute
{
public:
  ruvoObjectMacro(ruvoTestAttribute, ruvoAttribute);
  int Value = 0;
  void DeepCopy(const ruvoAttribute* other) override
  {
    ruvoAttribute::DeepCopy(other);
    if (const ruvoTestAttribute* o = ruvoTestAttribute::SafeDownCast(other)) {
      Value = o->Value;
    }
  }

protected:
  ruvoTestAttribute() = default;
};

// The name given here is the attribute's own, which may differ from the key passed to
// SetAttribute; the deep copy test relies on that.
ruvoTestAttribute* NewAttribute(const char* name, int value)
{
  ruvoTestAttribute* attribute = ruvoTestAttribute::New();
  attribute->SetName(name);
  attribute->Value = value;
  return attribute;
}

} // namespace

TEST(ruvoVMELinks, SetLinkWithNullRemovesTheLinkAndEachLinkIsOneObserverEntry)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoTestNode* holder = NewChild(root, "Holder");
  ruvoTestNode* target = NewChild(root, "Target");

  holder->SetLink("first", target);
  holder->SetLink("second", target);
  EXPECT_EQ(2, target->GetNumberOfObservers());
  EXPECT_EQ(target, holder->GetLink("first"));
  EXPECT_EQ(target->GetId(), holder->GetLinks().at("first").m_NodeId);

  // Null removes the entry itself: one of the two links is left, and the target's observer count
  // falls from 2 to 1.
  holder->SetLink("first", nullptr);
  EXPECT_EQ(nullptr, holder->GetLink("first"));
  EXPECT_EQ(1, holder->GetNumberOfLinks());
  EXPECT_EQ(1, target->GetNumberOfObservers());

  holder->RemoveLink("missing"); // nothing happens
  EXPECT_EQ(1, holder->GetNumberOfLinks());
}

TEST(ruvoVMELinks, AMandatoryLinkAddsOneBackLinkThatMakeLinkOptionalRemoves)
{
  ruvoTestLog log;
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoTestNode* holder = NewChild(root, "Holder");
  ruvoTestNode* target = NewChild(root, "Target");

  holder->SetMandatoryLink("surface", target);
  // The link is mandatory already; a second back link here would make the count below 2.
  holder->MakeLinkMandatory("surface");
  ASSERT_EQ(1, target->GetNumberOfBackLinks());
  EXPECT_EQ(holder, target->GetBackLinks()[0].second);
  EXPECT_EQ(ruvoVME::MANDATORY_LINK, holder->GetLinks().at("surface").m_Type);

  holder->MakeLinkOptional("surface");
  EXPECT_EQ(0, target->GetNumberOfBackLinks());
  EXPECT_EQ(target, holder->GetLink("surface"));
  EXPECT_EQ(ruvoVME::NORMAL_LINK, holder->GetLinks().at("surface").m_Type);

  target->RemoveBackLink("surface", holder);
  EXPECT_TRUE(
    log.Contains("Error Cannot delete backlink from Target to Holder, the link does not exist"));
}

TEST(ruvoVMELinks, LinksFollowTheirTargetThroughDetachAttachAndDestruction)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoTestNode* holder = NewChild(root, "Holder");
  ruvoTestNode* target = NewChild(root, "Target");
  ruvoTestNode* elsewhere = NewChild(root, "Elsewhere");
  holder->SetLink("t", target);
  // Keeps the target alive across RemoveChild; without it, leaving the root would destroy the node
  // and take the link along, as the end of the test shows.
  ruvoAutoPointer<ruvoTestNode> keep = target;

  // A detached target keeps its link, but the stored Id becomes -1 because the node has left the
  // tree.
  root->RemoveChild(target);
  EXPECT_EQ(-1, holder->GetLinks().at("t").m_NodeId);

  elsewhere->AddChild(target); // back in the tree: numbered afresh
  EXPECT_EQ(target->GetId(), holder->GetLinks().at("t").m_NodeId);

  target->ReparentTo(root); // a move inside the tree
  EXPECT_EQ(target->GetId(), holder->GetLinks().at("t").m_NodeId);
  EXPECT_EQ(target, holder->GetLink("t"));

  // Drop the extra reference while the root still holds the node, so that RemoveChild releases the
  // last one. The raw target pointer must not be used after that.
  keep = nullptr;
  root->RemoveChild(target); // destroyed
  EXPECT_EQ(nullptr, holder->GetLink("t"));
  EXPECT_EQ(0, holder->GetNumberOfLinks());
}

TEST(ruvoVMELinks, InitializationResolvesStoredIdsAndLandmarkSubIds)
{
  ruvoVME::SetLandmarkAccessor(&ruvoTestLandmarkCloud::Landmark);
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoTestNode* holder = NewChild(root, "Holder");
  ruvoTestNode* target = NewChild(root, "Target");
  ruvoTestCloudByName* cloud = ruvoTestCloudByName::New();
  root->AddChild(cloud);
  NewChild(cloud, "L0");
  // Second child of the cloud, which is what sub id 1 must lead to, counting from 0.
  ruvoTestNode* l1 = NewChild(cloud, "L1");

  // What a restore leaves behind: Ids without nodes.
  ruvoTestElement element("Node", nullptr, nullptr);
  element.SetAttribute("Name", "Holder");
  element.SetAttributeAsInteger("Id", holder->GetId());
  element.Append("Attributes")->SetAttribute("NumberOfItems", "0");
  ruvoTestElement* links = element.Append("Links");
  links->SetAttribute("NumberOfLinks", "2");
  ruvoTestElement* plain = links->Append("Link");
  plain->SetAttribute("Name", "plain");
  plain->SetAttributeAsInteger("NodeId", target->GetId());
  // Type 1 restores as a mandatory link, which is why the target has one back link after
  // initialization.
  plain->SetAttribute("linkType", "1");
  ruvoTestElement* landmark = links->Append("Link");
  landmark->SetAttribute("Name", "landmark");
  landmark->SetAttributeAsInteger("NodeId", cloud->GetId());
  // A link with a sub id waits in the pending list instead of the link table until Initialize
  // finds the landmark inside the cloud.
  landmark->SetAttribute("NodeSubId", "1");
  element.Append("Children")->SetAttribute("NumberOfItems", "0");
  ASSERT_EQ(0, holder->Restore(&element));
  EXPECT_EQ(nullptr, holder->GetLink("plain"));
  ASSERT_EQ(1u, holder->GetPendingSubIdLinks().size());

  ASSERT_EQ(0, root->Initialize());

  EXPECT_EQ(target, holder->GetLink("plain"));
  EXPECT_EQ(1, target->GetNumberOfBackLinks());
  EXPECT_EQ(l1, holder->GetLink("landmark"));
  EXPECT_EQ(1, cloud->InitializeCalls);
  EXPECT_TRUE(holder->GetPendingSubIdLinks().empty());
  ruvoVME::SetLandmarkAccessor(nullptr);
}

TEST(ruvoVMELinks, GetTagArrayMakesOneAndReplacesAnAttributeOfAnotherClass)
{
  ruvoAutoPointer<ruvoTestNode> node = ruvoTestNode::New();
  // Occupies the key with an attribute of the wrong class, so GetTagArray has to replace it and
  // the attribute count stays at 1.
  node->SetAttribute("TagArray", NewAttribute("TagArray", 1));

  ruvoTagArray* tags = node->GetTagArray();

  ASSERT_NE(nullptr, tags);
  EXPECT_STREQ("TagArray", tags->GetName());
  EXPECT_EQ(tags, node->GetAttribute("TagArray"));
  EXPECT_EQ(tags, node->GetTagArray());
  EXPECT_EQ(1, node->GetNumberOfAttributes());
}

TEST(ruvoVMELinks, DeepCopyCopiesAttributesLinksNameTimeAndPoseAndDropsAMissingMatrixPipe)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoTestNode* source = NewChild(root, "Source");
  ruvoTestNode* target = NewChild(root, "Target");
  // Key and own name differ on purpose: the copy files the attribute under its own name, so
  // "stored-as" is not found there.
  source->SetAttribute("stored-as", NewAttribute("own-name", 7));
  source->SetMandatoryLink("m", target);
  source->SetTimeStamp(2.0);
  source->SetPose(1, 2, 3, 0, 0, 0, 2.0);

  ruvoAutoPointer<ruvoTestNode> copy = ruvoTestNode::New();
  ruvoMatrixPipe* pipe = ruvoMatrixPipe::New();
  // The source has no matrix pipe, so the copy must lose this one to match.
  ASSERT_EQ(0, copy->SetMatrixPipe(pipe));
  ruvoTestRecorder observer;
  copy->AddObserver(&observer);

  ASSERT_EQ(0, copy->DeepCopy(source));

  EXPECT_STREQ("Source", copy->GetName());
  ruvoTestAttribute* attribute = ruvoTestAttribute::SafeDownCast(copy->GetAttribute("own-name"));
  ASSERT_NE(nullptr, attribute);
  EXPECT_EQ(7, attribute->Value);
  EXPECT_EQ(nullptr, copy->GetAttribute("stored-as"));
  EXPECT_EQ(target, copy->GetLink("m"));
  // One back link from the source and one from the copy; removing the copy's links at the end
  // leaves 1.
  EXPECT_EQ(2, target->GetNumberOfBackLinks());
  EXPECT_EQ(nullptr, copy->GetMatrixPipe());
  EXPECT_EQ(1, observer.Count(VME_MATRIX_CHANGED));
  EXPECT_EQ(2.0, copy->GetTimeStamp());
  // Elements are stored row by row, so index 11 is row 2, column 3: the z translation, 3.
  EXPECT_EQ(3.0, copy->GetPose()->GetMatrix()->GetElements()[11]);
  copy->RemoveObserver(&observer);
  copy->RemoveAllLinks();
  EXPECT_EQ(1, target->GetNumberOfBackLinks());
}

TEST(ruvoVMELinks, DeepCopyFromNothingFailsWithTheTypeNames)
{
  ruvoTestLog log;
  ruvoAutoPointer<ruvoTestNode> node = ruvoTestNode::New();
  EXPECT_EQ(1, node->DeepCopy(nullptr));
  EXPECT_TRUE(log.Contains("Cannot copy VME of type (NULL) into a VME of type ruvoTestNode"));
}

TEST(ruvoVMELinks, EqualsComparesClassNameCountsLinkIdsTimeAndPose)
{
  ruvoAutoPointer<ruvoTestNode> a = ruvoTestNode::New();
  ruvoAutoPointer<ruvoTestNode> linked = ruvoTestNode::New();
  a->SetName("N");
  a->SetAttribute("x", NewAttribute("x", 1));

  struct Case
  {
    const char* What;
    bool Equal;
    // A plain function pointer: the lambdas below capture nothing, so the node to link to comes in
    // as an argument.
    void (*Change)(ruvoVME* other, ruvoVME* linked);
  };
  const Case cases[] = {
    { "identical", true, [](ruvoVME*, ruvoVME*) {} },
    { "same attribute class and name, other contents",
      true,
      [](ruvoVME* o, ruvoVME*) { o->SetAttribute("x", NewAttribute("x", 99)); } },
    { "other name", false, [](ruvoVME* o, ruvoVME*) { o->SetName("M"); } },
    { "one more attribute",
      false,
      [](ruvoVME* o, ruvoVME*) { o->SetAttribute("y", NewAttribute("y", 1)); } },
    { "one more link", false, [](ruvoVME* o, ruvoVME* l) { o->SetLink("l", l); } },
    { "other time", false, [](ruvoVME* o, ruvoVME*) { o->SetTimeStamp(1.0); } },
    { "other pose", false, [](ruvoVME* o, ruvoVME*) { o->SetPose(1, 0, 0, 0, 0, 0); } },
  };
  for (const Case& c : cases) {
    ruvoAutoPointer<ruvoTestNode> other = ruvoTestNode::New();
    // Every case starts from a fresh copy, so its own change decides the result. The second case
    // stays equal because attribute contents are not compared.
    other->DeepCopy(a);
    c.Change(other, linked);
    EXPECT_EQ(c.Equal, a->Equals(other)) << c.What;
  }

  ruvoAutoPointer<ruvoTestOtherNode> otherClass = ruvoTestOtherNode::New();
  // Equals asks whether the other node is of the caller's class, so the result depends on which
  // side is asked.
  otherClass->DeepCopy(a);
  EXPECT_TRUE(otherClass->IsA("ruvoTestNode"));
  EXPECT_TRUE(a->Equals(otherClass));  // derived from a's class
  EXPECT_FALSE(otherClass->Equals(a)); // a is not an ruvoTestOtherNode
  EXPECT_FALSE(a->Equals(nullptr));
}

TEST(ruvoVMELinks, EqualsComparesAbsolutePosesForANodeWithAParent)
{
  ruvoAutoPointer<ruvoTestNode> parent = ruvoTestNode::New();
  parent->SetPose(10, 0, 0, 0, 0, 0);
  ruvoTestNode* child = NewChild(parent, "N");
  ruvoAutoPointer<ruvoTestNode> loose = ruvoTestNode::New();
  loose->SetName("N");

  // Same local pose (identity), different absolute poses.
  EXPECT_FALSE(child->Equals(loose));
  // The caller's parent decides what is compared. child has one, so its absolute x of 10 meets
  // loose's 0; loose has none, so the two local identity poses are compared and match.
  EXPECT_TRUE(loose->Equals(child));
}

TEST(ruvoVMELinks, ModificationTimeFollowsLinkedNodesOnlyWhenAskedAndSurvivesCycles)
{
  ruvoAutoPointer<ruvoTestNode> a = ruvoTestNode::New();
  ruvoAutoPointer<ruvoTestNode> b = ruvoTestNode::New();
  a->SetLink("b", b);
  b->SetLink("a", a);
  b->Modified();
  EXPECT_LT(a->GetMTime(), b->GetMTime());

  a->SetDependsOnLinkedNode(true);
  b->SetDependsOnLinkedNode(true);
  // Makes b the newest node again, whatever the setters above did to the times; a must then report
  // b's time as its own, although the links form a loop.
  b->Modified();
  EXPECT_EQ(b->GetMTime(), a->GetMTime());
}
