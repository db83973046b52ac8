/*
 * Stores nodes into element trees and restores them, checking what is written, what is rebuilt and
 * which values are refused. StoredTree is the common source: it stores a known tree, a test alters
 * the resulting element, and RestoreInto reads it into a new node. Failures show in two places,
 * the result of Restore and the error code of the storage; a dropped child sets the second while
 * the first stays 0. Restored links hold Ids until Initialize finds their nodes. The last test
 * covers the printed form of a node instead.
 */
#include "ruvoAutoPointer.h"
#include "ruvoTagArray.h"
#include "ruvoTestLog.h"
#include "ruvoTextMode.h"
#include "ruvoVMETestNodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

ruvoTestNode* NewChild(ruvoVME* parent, const char* name)
{
  ruvoTestNode* node = ruvoTestNode::New();
  node->SetName(name);
  parent->AddChild(node);
  return node;
}

// Needs at least one Link element; StoredTree provides one, from P to C2.
ruvoTestElement* FirstLink(ruvoTestElement* node)
{
  return node->Child("Links")->ChildrenNamed("Link")[0];
}

class ruvoVMEPersistenceTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Restored children are created from the Type text in the document, so the factory for the
    // test classes must be in place before a restore.
    ruvoTestNodeFactory::Install();
    m_Storage = ruvoTestStorage::New();
  }
  void TearDown() override { m_Storage->Delete(); }

  std::unique_ptr<ruvoTestElement> NewElement()
  {
    return std::make_unique<ruvoTestElement>("Node", nullptr, m_Storage);
  }

  // A stored tree: P (Id 5, a tag, a link to C2) with children C1 (Id 6)
  // and C2 (Id 7).
  std::unique_ptr<ruvoTestElement> StoredTree()
  {
    ruvoAutoPointer<ruvoTestNode> p = ruvoTestNode::New();
    p->SetName("P");
    // No root numbers these nodes, so the Ids are set by hand; the tests below count on 5, 6 and
    // 7.
    p->SetId(5);
    p->GetTagArray()->SetTag("Material", "bone", 2);
    ruvoTestNode* c1 = NewChild(p, "C1");
    ruvoTestNode* c2 = NewChild(p, "C2");
    c1->SetId(6);
    c2->SetId(7);
    p->SetLink("second", c2);
    auto element = NewElement();
    // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and this function
    // returns one. The nodes die with p on return, so the element alone carries the tree.
    EXPECT_EQ(0, p->Store(element.get()));
    return element;
  }

  int RestoreInto(ruvoVME* node, ruvoTestElement* element)
  {
    // Clears what an earlier restore left, so a test that reads the code afterwards sees the
    // result of this one.
    m_Storage->SetErrorCode(0);
    return node->Restore(element);
  }

  ruvoTestStorage* m_Storage = nullptr;
};

} // namespace

TEST_F(ruvoVMEPersistenceTest, StoreWritesTheNodeKeysOnlyResolvedLinksAndOnlyVisibleChildren)
{
  ruvoTestLogicManager manager;
  manager.Expanded = true;
  ruvoAutoPointer<ruvoTestNode> node = ruvoTestNode::New();
  node->SetName("Femur");
  node->SetId(3);
  node->SetCrypting(1);
  ruvoTestNode* shown = NewChild(node, "Shown");
  // Left out of the stored children, so the count below is 1 although the node has two.
  NewChild(node, "Hidden")->SetVisibleToTraverse(false);
  node->SetLink("resolved", shown);
  // An unresolved link, as a restore leaves it before initialization.
  {
    auto restored = NewElement();
    ruvoTestElement* links = restored->Append("Links");
    links->SetAttribute("NumberOfLinks", "1");
    ruvoTestElement* link = links->Append("Link");
    link->SetAttribute("Name", "waiting");
    link->SetAttribute("NodeId", "42");
    restored->SetAttribute("Name", "Femur");
    restored->SetAttribute("Id", "3");
    restored->Append("Attributes")->SetAttribute("NumberOfItems", "0");
    restored->Append("Children")->SetAttribute("NumberOfItems", "0");
    ruvoAutoPointer<ruvoTestNode> other = ruvoTestNode::New();
    ASSERT_EQ(0, RestoreInto(other, restored.get()));
    ASSERT_EQ(1, other->GetNumberOfLinks());
    auto stored = NewElement();
    other->Store(stored.get());
    // The node counts its waiting link, but Store leaves out a link without a node, and the
    // written number follows what is written.
    EXPECT_EQ("0", stored->Child("Links")->Attribute("NumberOfLinks"));
  }

  auto element = NewElement();
  ASSERT_EQ(0, node->Store(element.get()));

  EXPECT_EQ("Femur", element->Attribute("Name"));
  EXPECT_EQ("3", element->Attribute("Id"));
  EXPECT_EQ("1", element->Attribute("Crypting"));
  EXPECT_EQ("1", element->Attribute("ExpandedVME"));
  ruvoTestElement* links = element->Child("Links");
  ASSERT_NE(nullptr, links);
  EXPECT_EQ("1", links->Attribute("NumberOfLinks"));
  ASSERT_EQ(1u, links->ChildrenNamed("Link").size());
  ruvoTestElement* link = links->ChildrenNamed("Link")[0];
  EXPECT_EQ("resolved", link->Attribute("Name"));
  EXPECT_EQ(std::to_string(shown->GetId()), link->Attribute("NodeId"));
  EXPECT_EQ("0", link->Attribute("linkType"));
  ruvoTestElement* children = element->Child("Children");
  ASSERT_NE(nullptr, children);
  EXPECT_EQ("1", children->Attribute("NumberOfItems"));
  ASSERT_EQ(1u, children->ChildrenNamed("Node").size());
  EXPECT_EQ("Shown", children->ChildrenNamed("Node")[0]->Attribute("Name"));
  EXPECT_EQ("ruvoTestNode", children->ChildrenNamed("Node")[0]->Attribute("Type"));
  // The keys in their order.
  ASSERT_EQ(3u, element->GetChildren().size());
  EXPECT_STREQ("Attributes", element->GetChildren()[0]->GetName());
  EXPECT_STREQ("Links", element->GetChildren()[1]->GetName());
  EXPECT_STREQ("Children", element->GetChildren()[2]->GetName());
}

TEST_F(ruvoVMEPersistenceTest, RestoreRebuildsTheSubtreeWithItsIdsTagsAndLinks)
{
  auto element = StoredTree();
  ruvoAutoPointer<ruvoTestNode> p = ruvoTestNode::New();
  // This child and the attribute below must be gone afterwards: a restore replaces the content of
  // the node instead of adding to it.
  NewChild(p, "Stale");
  p->SetAttribute("Old", ruvoTagArray::New());

  ASSERT_EQ(0, RestoreInto(p, element.get()));

  EXPECT_STREQ("P", p->GetName());
  EXPECT_EQ(5, p->GetId());
  ASSERT_EQ(2, p->GetNumberOfChildren());
  EXPECT_STREQ("C1", p->GetChild(0)->GetName());
  EXPECT_EQ(6, p->GetChild(0)->GetId());
  EXPECT_EQ(7, p->GetChild(1)->GetId());
  EXPECT_EQ(nullptr, p->GetAttribute("Old"));
  ASSERT_NE(nullptr, p->GetTagArray()->GetTag("Material"));
  EXPECT_STREQ("bone", p->GetTagArray()->GetTag("Material")->GetValue(0));
  EXPECT_EQ(nullptr, p->GetLink("second")); // waits for initialization
  // Works without a root: the stored Id 7 is looked up in p's own tree and leads to C2.
  ASSERT_EQ(0, p->Initialize());
  EXPECT_EQ(p->GetChild(1), p->GetLink("second"));
}

TEST_F(ruvoVMEPersistenceTest, OutOfRangeValuesInTheDocumentFailTheRestore)
{
  struct Case
  {
    const char* What;
    void (*Spoil)(ruvoTestElement* node);
  };
  // Each entry damages one value of an otherwise valid document, so that value alone can cause the
  // failure.
  const Case cases[] = {
    { "Id not a number", [](ruvoTestElement* n) { n->SetAttribute("Id", "abc"); } },
    { "Id empty", [](ruvoTestElement* n) { n->SetAttribute("Id", ""); } },
    { "Id beyond int", [](ruvoTestElement* n) { n->SetAttribute("Id", "1e20"); } },
    { "Id below -1", [](ruvoTestElement* n) { n->SetAttribute("Id", "-2"); } },
    { "Id NaN", [](ruvoTestElement* n) { n->SetAttribute("Id", "nan"); } },
    { "Id with trailing text", [](ruvoTestElement* n) { n->SetAttribute("Id", "5x"); } },
    { "negative link count",
      [](ruvoTestElement* n) { n->Child("Links")->SetAttribute("NumberOfLinks", "-1"); } },
    { "huge link count",
      [](ruvoTestElement* n) { n->Child("Links")->SetAttribute("NumberOfLinks", "1e300"); } },
    { "link NodeId beyond int",
      [](ruvoTestElement* n) { FirstLink(n)->SetAttribute("NodeId", "9999999999"); } },
    { "link NodeId not a number",
      [](ruvoTestElement* n) { FirstLink(n)->SetAttribute("NodeId", "x"); } },
    { "unknown link type",
      [](ruvoTestElement* n) { FirstLink(n)->SetAttribute("linkType", "2"); } },
    { "negative sub id",
      [](ruvoTestElement* n) { FirstLink(n)->SetAttribute("NodeSubId", "-5"); } },
    { "Crypting beyond int", [](ruvoTestElement* n) { n->SetAttribute("Crypting", "1e12"); } },
    { "ExpandedVME infinite", [](ruvoTestElement* n) { n->SetAttribute("ExpandedVME", "inf"); } },
    { "duplicate child Ids",
      [](ruvoTestElement* n) {
        n->Child("Children")->ChildrenNamed("Node")[1]->SetAttribute("Id", "6");
      } },
    { "child with the parent's Id",
      [](ruvoTestElement* n) {
        // C1 takes P's Id 5, so Ids have to differ between parent and child, not just among
        // siblings.
        n->Child("Children")->ChildrenNamed("Node")[0]->SetAttribute("Id", "5");
      } },
  };
  for (const Case& c : cases) {
    // A new log per case, so a message from an earlier one cannot satisfy the check.
    ruvoTestLog log;
    auto element = StoredTree();
    c.Spoil(element.get());
    ruvoAutoPointer<ruvoTestNode> node = ruvoTestNode::New();
    EXPECT_EQ(1, RestoreInto(node, element.get())) << c.What;
    EXPECT_TRUE(log.Contains("Error in: Source\\Core\\ruvoVME")) << c.What << "\n" << log.Text();
  }
}

TEST_F(ruvoVMEPersistenceTest, ARestoredIdIsTruncatedAndMissingFlagsKeepTheirValues)
{
  auto element = StoredTree();
  // A fraction is cut, not rounded: 12.9 becomes 12.
  element->SetAttribute("Id", "12.9");
  // An absent flag is no error, unlike one with a value out of range, and the node keeps what it
  // had.
  element->RemoveAttribute("Crypting");
  element->RemoveAttribute("ExpandedVME");
  ruvoAutoPointer<ruvoTestNode> node = ruvoTestNode::New();
  node->SetCrypting(1);
  node->SetExpandedVME(0);

  ASSERT_EQ(0, RestoreInto(node, element.get()));

  EXPECT_EQ(12, node->GetId());
  EXPECT_EQ(1, node->GetCrypting());
  EXPECT_EQ(0, node->GetExpandedVME());
}

TEST_F(ruvoVMEPersistenceTest, MissingNameOrIdFailTheRestoreWithTheirMessages)
{
  for (const char* key : { "Name", "Id" }) {
    ruvoTestLog log;
    auto element = StoredTree();
    // Unlike the flags, these two are required, and the message must name the one that is missing.
    element->RemoveAttribute(key);
    ruvoAutoPointer<ruvoTestNode> node = ruvoTestNode::New();
    EXPECT_EQ(1, RestoreInto(node, element.get()));
    EXPECT_TRUE(log.Contains(std::string("cannot found ") + key + " attribute.")) << log.Text();
  }
}

TEST_F(ruvoVMEPersistenceTest, AWrongLinkCountWarnsOnceAndEveryLinkElementIsRead)
{
  const bool wasText = ruvoGetTextMode();
  ruvoSetTextMode(true); // no box, even when another test started the GUI
  ruvoTestLog log;
  auto element = StoredTree();
  ruvoTestElement* links = element->Child("Links");
  // The stored count still says 1, while the three elements added from here on bring the real
  // number to 4.
  ruvoTestElement* sub = links->Append("Link");
  sub->SetAttribute("Name", "landmark");
  sub->SetAttribute("NodeId", "6");
  // A sub id of 0 or more puts the link on the pending list, so it is not among the node's links.
  sub->SetAttribute("NodeSubId", "3");
  // The element's own name does not matter; children of Links are read whatever they are called.
  ruvoTestElement* plain = links->Append("Whatever");
  plain->SetAttribute("Name", "plain");
  plain->SetAttribute("NodeId", "6");
  // Here -1 stands for no sub id and leaves a plain link, whereas -5 fails the restore in the
  // table above.
  plain->SetAttribute("NodeSubId", "-1");
  ruvoTestElement* dead = links->Append("Link");
  dead->SetAttribute("Name", "dead");
  // Refers to no node, so the link is dropped without failing the restore.
  dead->SetAttribute("NodeId", "-1");
  ruvoAutoPointer<ruvoTestNode> node = ruvoTestNode::New();

  ASSERT_EQ(0, RestoreInto(node, element.get()));

  std::string text = log.Text();
  const std::string warning = "The link number of P is wrong";
  ASSERT_NE(std::string::npos, text.find(warning));
  // Searching from one past the first hit shows that there is no second warning.
  EXPECT_EQ(std::string::npos, text.find(warning, text.find(warning) + 1));
  EXPECT_EQ(2, node->GetNumberOfLinks()); // "second" and "plain"
  EXPECT_EQ(1u, node->GetLinks().count("plain"));
  ASSERT_EQ(1u, node->GetPendingSubIdLinks().size());
  EXPECT_EQ(3, node->GetPendingSubIdLinks()[0].m_SubId);
  EXPECT_EQ(6, node->GetPendingSubIdLinks()[0].m_NodeId);
  ruvoSetTextMode(wasText);
}

TEST_F(ruvoVMEPersistenceTest, AChildOfAnUnknownClassIsDroppedAndTheOthersAreRestored)
{
  ruvoTestLog log;
  auto element = StoredTree();
  element->Child("Children")->ChildrenNamed("Node")[0]->SetAttribute("Type", "ruvoNoSuchNode");
  ruvoAutoPointer<ruvoTestNode> node = ruvoTestNode::New();

  // The loss of one child does not fail the restore; the storage's error code is the sign of it.
  EXPECT_EQ(0, RestoreInto(node, element.get()));

  EXPECT_EQ(2, m_Storage->GetErrorCode());
  ASSERT_EQ(1, node->GetNumberOfChildren());
  EXPECT_STREQ("C2", node->GetChild(0)->GetName());
}

TEST_F(ruvoVMEPersistenceTest, ADeeplyNestedDocumentIsRefusedWithoutExhaustingTheStack)
{
  ruvoTestLog log;
  auto element = NewElement();
  ruvoTestElement* current = element.get();
  for (int level = 0; level < 3000; ++level) {
    current->SetAttribute("Name", "n");
    // A different Id on every level, and 999999 for the leaf, so duplicate Ids cannot be what
    // stops the restore.
    current->SetAttributeAsInteger("Id", level);
    current->SetAttribute("Type", "ruvoTestNode");
    current->Append("Attributes")->SetAttribute("NumberOfItems", "0");
    ruvoTestElement* children = current->Append("Children");
    children->SetAttribute("NumberOfItems", "1");
    current = children->Append("Node");
  }
  current->SetAttribute("Name", "leaf");
  current->SetAttribute("Id", "999999");
  current->Append("Attributes")->SetAttribute("NumberOfItems", "0");
  current->Append("Children")->SetAttribute("NumberOfItems", "0");
  ruvoAutoPointer<ruvoTestNode> node = ruvoTestNode::New();

  const int result = RestoreInto(node, element.get());

  // Either sign will do: refusing a deep child may drop it and leave the result at 0, as with a
  // child of an unknown class. The log check then ties the failure to the nesting.
  EXPECT_TRUE(result != 0 || m_Storage->GetErrorCode() != 0);
  EXPECT_TRUE(log.Contains("nested")) << log.Text().substr(0, 2000);
}

TEST_F(ruvoVMEPersistenceTest, ThePrintoutListsTheNodeAndItsDebugPrintGoesToTheLogLineByLine)
{
  ruvoAutoPointer<ruvoTestNode> parent = ruvoTestNode::New();
  parent->SetName("Parent");
  ruvoTestNode* node = NewChild(parent, "Node");
  // Called for its side effect: it creates the tag array, so the node has an attribute to print.
  node->GetTagArray();
  // parent belongs to no root and has Id -1, which is the NodeId printed for the link.
  node->SetLink("up", parent);

  std::ostringstream os;
  node->Print(os, 0);
  const std::string text = os.str();

  // Position 0 makes this a test of the beginning, and thereby of the order of these lines.
  EXPECT_EQ(0u,
            text.find("Object Type Name: ruvoTestNode\nName: \"Node\"\nInitialized: 0\n"
                      "VisibleToTraverse: 1\nParent: \"Parent\"\nNumber of Children: 0\n"
                      "Id: -1\nAttributes:\n"))
    << text;
  EXPECT_NE(std::string::npos, text.find("Links:\nNumber of links:1\n  Name: up\tNodeId: -1\n"));
  EXPECT_NE(std::string::npos, text.find("Current Time: 0\nOutput:\n"));
  const std::string tail = "Matrix Pipe: \nDataPipe: \n";
  EXPECT_EQ(text.size() - tail.size(), text.rfind(tail)) << text;

  ruvoTestLog log;
  node->LogPrintout();
  const std::string logged = log.Text();
  const auto header = logged.find("[VME PRINTOUT:]\n");
  ASSERT_NE(std::string::npos, header) << logged;
  EXPECT_LT(header, logged.find("Name: \"Node\"\n")); // one message per line
  EXPECT_TRUE(log.Contains("DataPipe: "));
}
