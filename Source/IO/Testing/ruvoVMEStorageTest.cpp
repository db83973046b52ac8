/*
 * Saves and loads whole node trees through the KDX document storage. The fixture builds a tree and
 * saves it to a file, and a second storage loads that file, so the two trees can be compared node
 * by node. Free functions put together documents by hand for damaged, older and partly unknown
 * content. The last tests follow events between the storage, its tree and its listener, and settle
 * who keeps the tree alive.
 */
#include "ruvoVMEStorage.h"
#include "ruvoIOTestSupport.h"
#include "ruvoTestLog.h"

#include "ruvoAttribute.h"
#include "ruvoEventBase.h"
#include "ruvoEventIO.h"
#include "ruvoObserver.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Records the events it is given.
class Recorder : public ruvoObserver
{
public:
  void OnEvent(ruvoEventBase* event) override
  {
    // Copies the id and the channel instead of keeping the pointer, since the event may be a local
    // that is gone when the test looks.
    Events.emplace_back(event->GetId(), event->GetChannel());
  }
  // Counts by id alone, whatever the channel was.
  int Count(int id) const
  {
    int n = 0;
    for (const auto& e : Events) {
      n += e.first == id ? 1 : 0;
    }
    return n;
  }
  // Id first, channel second, in order of arrival, so back() is the latest event.
  std::vector<std::pair<int, int>> Events;
};

// A node that also records what reaches it.
class ProbeNode : public ruvoTestTreeNode
{
public:
  ruvoObjectMacro(ProbeNode, ruvoTestTreeNode);
  void OnEvent(ruvoEventBase* event) override
  {
    // Records first, then lets the base class handle the event, so the probe behaves in the tree
    // like an ordinary test node.
    Seen.OnEvent(event);
    ruvoTestTreeNode::OnEvent(event);
  }
  Recorder Seen;
};

// Returns a matrix with one reference that the caller must give back with UnRegister.
ruvoMatrix* MakePose(double x, double y, double z, double t)
{
  ruvoMatrix* pose = ruvoMatrix::New();
  pose->Register(nullptr);
  double* e = pose->GetElements();
  // The elements lie row by row, so 3, 7 and 11 are the last column of the first three rows, the
  // translation.
  e[3] = x;
  e[7] = y;
  e[11] = z;
  e[0] = 0.5; // not a rigid pose, so every element counts
  // Writing through the raw pointer does not tell the matrix that it changed, so this has to.
  pose->Modified();
  pose->SetTimeStamp(t);
  return pose;
}

// Returns a pointer without a reference of its own: the node lives as long as the tree holds it.
// The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
ruvoTestTreeNode* AddNode(ruvoVME* parent, const char* name)
{
  ruvoTestTreeNode* node = ruvoTestTreeNode::New();
  node->SetName(name);
  EXPECT_EQ(0, parent->AddChild(node));
  return node;
}

// Searches depth first, the node itself before its children, and returns the first match or null.
// Tests that use it need names that occur once in the tree.
ruvoVME* FindByName(ruvoVME* node, const std::string& name)
{
  // The null check comes first because comparing a std::string with a null pointer is undefined.
  if (node->GetName() != nullptr && name == node->GetName()) {
    return node;
  }
  for (ruvoVME* child : node->GetChildren()) {
    if (ruvoVME* found = FindByName(child, name)) {
      return found;
    }
  }
  return nullptr;
}

class VMEStorage : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Restoring makes nodes from the type names in the document, so the classes have to be
    // registered before a test loads anything.
    ruvoTestRegisterStorageClasses();
    m_Storage = ruvoVMEStorage::New();
    m_Path = m_Folder.File("tree.kdx");
  }
  void TearDown() override
  {
    // A test that deletes the storage itself sets the pointer to null, which prevents a second
    // delete here.
    if (m_Storage != nullptr) {
      m_Storage->Delete();
    }
  }

  // Builds a tree with poses, tags, attributes and links:
  //   Root - A - C
  //        - B
  //        - Hidden (not visible to traversal, so not stored)
  void BuildTree()
  {
    ruvoVMERoot* root = m_Storage->GetRoot();
    // Ids follow the order of adding: A is 1, B is 2, C is 3 and Hidden is 4. The layout test
    // expects these numbers, so a node added in between would change them.
    ruvoTestTreeNode* a = AddNode(root, "A");
    ruvoTestTreeNode* b = AddNode(root, "B");
    // The name holds a two-byte UTF-8 letter and the characters that XML treats as markup, so it
    // tests both encoding and escaping.
    ruvoTestTreeNode* c = AddNode(a, "C \xC3\xA9 <&>");
    ruvoTestTreeNode* hidden = AddNode(root, "Hidden");
    hidden->SetVisibleToTraverse(false);

    ruvoMatrix* pose = MakePose(1, 2, 3, 0.5);
    a->SetMatrix(*pose);
    pose->UnRegister(nullptr);
    // A small value and a fraction without an exact decimal form show whether the written numbers
    // keep their precision.
    pose = MakePose(-4.25, 1e-7, 1.0 / 3.0, 2);
    root->SetMatrix(*pose);
    pose->UnRegister(nullptr);

    ruvoTagArray* tags = a->GetTagArray();
    tags->SetTag("NUMBER", 3.5);
    tags->SetTag("TEXT", "hello <world> & \"all\"", RUVO_STRING_TAG);
    double values[3] = { 0.1, -2, 1e300 };
    tags->SetTag(ruvoTagItem("LIST", values, 3));
    root->GetTagArray()->SetTag("APP_STAMP", "Quorvel", RUVO_STRING_TAG);

    // One ordinary and one mandatory link. The first points down to a child, the second to a node
    // in another branch, so restoring cannot rely on the target being a parent or child.
    a->SetLink("ref", c);
    c->SetMandatoryLink("must", b);
    b->SetCrypting(1);

    // Each request takes one item Id. The counter starts at -1, so two requests leave it at 1,
    // which the tests find as MaxItemId.
    ruvoEventIO request(nullptr, VME_GET_NEWITEM_ID);
    root->OnEvent(&request);
    root->OnEvent(&request);
  }

  int Save()
  {
    m_Storage->SetURL(m_Path.c_str());
    return m_Storage->Store();
  }

  // A new storage reading the file.
  int Load(ruvoVMEStorage*& storage)
  {
    // Set before the restore, so the caller receives a storage to delete even when the result is
    // not 0.
    storage = ruvoVMEStorage::New();
    storage->SetURL(m_Path.c_str());
    storage->SetParserURL(m_Path.c_str());
    return storage->Restore();
  }

  // Loads `text`; `children` (when given) receives the number of nodes
  // under the root afterwards.
  int LoadText(const std::string& text, int* children = nullptr)
  {
    ruvoTestWriteFile(m_Path, text);
    ruvoVMEStorage* storage = nullptr;
    int result = Load(storage);
    if (children != nullptr) {
      *children = storage->GetRoot()->GetNumberOfChildren();
    }
    // Must come after the count: deleting the storage deletes the root with it.
    storage->Delete();
    return result;
  }

  ruvoTestFolder m_Folder;
  ruvoVMEStorage* m_Storage = nullptr;
  std::string m_Path;
};

// A tree exists before anything is loaded, and the URL of a new storage is an empty string, not
// null.
TEST_F(VMEStorage, ANewStorageHoldsAnInitialisedRootNamedRoot)
{
  ruvoVMERoot* root = m_Storage->GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ("Root", root->GetName());
  EXPECT_TRUE(root->IsInitialized());
  EXPECT_EQ(m_Storage, root->GetStorage());
  EXPECT_STREQ("", m_Storage->GetURL());
  EXPECT_STREQ("KDX", m_Storage->GetFileType());
  EXPECT_STREQ("2.2", m_Storage->GetVersion());
}

TEST_F(VMEStorage, WholeTreesRoundTripThroughTheDocument)
{
  BuildTree();
  ASSERT_EQ(0, Save());

  ruvoVMEStorage* loaded = nullptr;
  ASSERT_EQ(0, Load(loaded));
  ruvoVMERoot* root = loaded->GetRoot();
  // The original tree stays alive in the fixture's storage, so the comparison is against live
  // nodes, not against fixed values.
  ruvoVMERoot* original = m_Storage->GetRoot();

  EXPECT_TRUE(root->IsInitialized());
  // Both are 4. Hidden used the Id 4 and is not stored, but the counter is, so its Id is not given
  // out again.
  EXPECT_EQ(original->GetMaxNodeId(), root->GetMaxNodeId());
  EXPECT_EQ(1, root->GetMaxItemId());
  EXPECT_TRUE(root->GetTransform()->GetMatrix()->Equals(original->GetTransform()->GetMatrix()));
  ASSERT_EQ(2, root->GetNumberOfChildren());
  EXPECT_EQ(nullptr, FindByName(root, "Hidden"));

  for (const char* name : { "A", "B", "C \xC3\xA9 <&>" }) {
    SCOPED_TRACE(name);
    ruvoVME* before = FindByName(original, name);
    ruvoVME* after = FindByName(root, name);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(before->GetId(), after->GetId());
    EXPECT_STREQ(before->GetParent()->GetName(), after->GetParent()->GetName());
    EXPECT_EQ(before->GetCrypting(), after->GetCrypting());
    EXPECT_STREQ(before->GetTypeName(), after->GetTypeName());
    // Inside this loop b is the node before saving and a the node after loading; after the loop
    // the same letters stand for the nodes A and B.
    ruvoTestTreeNode* b = ruvoTestTreeNode::SafeDownCast(before);
    ruvoTestTreeNode* a = ruvoTestTreeNode::SafeDownCast(after);
    EXPECT_TRUE(a->GetPoseMatrix()->Equals(b->GetPoseMatrix()));
  }

  ruvoVME* a = FindByName(root, "A");
  ruvoVME* b = FindByName(root, "B");
  ruvoVME* c = FindByName(root, "C \xC3\xA9 <&>");
  // Compares pointers: the links must lead to nodes of the loaded tree, not merely to nodes with
  // the right name.
  EXPECT_EQ(c, a->GetLink("ref"));
  EXPECT_EQ(b, c->GetLink("must"));
  EXPECT_EQ(1, b->GetCrypting());
  EXPECT_TRUE(a->GetTagArray()->Equals(FindByName(original, "A")->GetTagArray()));
  const ruvoTagItem* text = a->GetTagArray()->GetTag("TEXT");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ("hello <world> & \"all\"", text->GetValue(0));
  EXPECT_EQ(1e300, a->GetTagArray()->GetTag("LIST")->GetValueAsDouble(2));
  // The stamp comes from the "APP_STAMP" tag that BuildTree put on the root.
  root->Update();
  EXPECT_STREQ("Quorvel", root->GetApplicationStamp());

  // New nodes of the restored tree get Ids after the restored ones.
  ruvoTestTreeNode* added = AddNode(root, "new");
  EXPECT_EQ(original->GetMaxNodeId() + 1, added->GetId());
  loaded->Delete();
}

// Pins the text of the document itself. A change to element names, their order or the number
// format fails here even if such a document could still be read back.
TEST_F(VMEStorage, DocumentLayoutIsTheKDXFormat)
{
  BuildTree();
  ASSERT_EQ(0, Save());
  const std::string text = ruvoTestReadFile(m_Path);
  auto at = [&text](const std::string& fragment) { return text.find(fragment); };

  EXPECT_NE(at("<KDX Version=\"2.2\">"), std::string::npos) << text;
  std::size_t root = at("<Root ");
  ASSERT_NE(root, std::string::npos);
  // Cuts out the opening tag of the root, so an attribute of some other element cannot satisfy the
  // checks below.
  std::string rootTag = text.substr(root, text.find('>', root) - root);
  for (const char* attribute : { "Type=\"ruvoVMERoot\"",
                                 "Name=\"Root\"",
                                 "Id=\"-1\"",
                                 "Crypting=\"0\"",
                                 "ExpandedVME=\"",
                                 "MaxNodeId=\"4\"" }) {
    EXPECT_NE(rootTag.find(attribute), std::string::npos) << attribute << " in " << rootTag;
  }
  // The node keys come first, then the root's own.
  std::size_t attributes = at("<Attributes NumberOfItems=\"1\">");
  std::size_t links = at("<Links NumberOfLinks=\"0\"");
  // Only the root has two children, so this count identifies its element.
  std::size_t children = at("<Children NumberOfItems=\"2\">");
  std::size_t maxItemId = at("<MaxItemId>1</MaxItemId>");
  // The root's pose with its time stamp 2. Each row ends with a space and a line break, and one
  // third takes sixteen digits.
  std::size_t transform = at("<Transform TimeStamp=\"2\">0.5 0 0 -4.25 \n0 1 0 1e-07 \n0 0 1 "
                             "0.3333333333333333 \n0 0 0 1 \n</Transform>");
  EXPECT_LT(root, attributes);
  EXPECT_LT(attributes, links);
  EXPECT_LT(links, children);
  EXPECT_NE(maxItemId, std::string::npos) << text;
  EXPECT_NE(transform, std::string::npos) << text;
  EXPECT_LT(children, maxItemId);
  EXPECT_LT(maxItemId, transform);

  // The tag array of A, with its tags NUMBER, TEXT and LIST.
  EXPECT_NE(at("<Item NumberOfTags=\"3\" Type=\"ruvoTagArray\">"), std::string::npos);
  EXPECT_NE(at("<Node Crypting=\"0\" ExpandedVME="), std::string::npos) << text;
  EXPECT_NE(at("Name=\"A\""), std::string::npos);
  EXPECT_NE(at("Type=\"ruvoTestTreeNode\""), std::string::npos);
  // NodeId 3 is C. An ordinary link has linkType 0; the mandatory one below, to B with Id 2, has
  // linkType 1. In these fragments the attributes stand in character order, upper case before
  // lower case.
  EXPECT_NE(at("<Link Name=\"ref\" NodeId=\"3\" linkType=\"0\"/>"), std::string::npos) << text;
  EXPECT_NE(at("<Link Name=\"must\" NodeId=\"2\" linkType=\"1\"/>"), std::string::npos);
  EXPECT_NE(at("<TC>1e+300</TC>"), std::string::npos) << text;
  // The less-than sign and the ampersand are escaped, the greater-than sign is not, and the
  // accented letter stays as its two bytes.
  EXPECT_NE(at("Name=\"C \xC3\xA9 &lt;&amp;>\""), std::string::npos);
  EXPECT_EQ(at("Hidden"), std::string::npos);
}

TEST_F(VMEStorage, AnEmptyTreeWritesARootWithoutChildren)
{
  ASSERT_EQ(0, Save());
  const std::string text = ruvoTestReadFile(m_Path);
  EXPECT_NE(text.find("<Children NumberOfItems=\"0\"/>"), std::string::npos) << text;
  // No item Id was requested, so the counter is written with its starting value.
  EXPECT_NE(text.find("<MaxItemId>-1</MaxItemId>"), std::string::npos);
}

// A stored tree: the root element with `root` attributes, its attributes
// vector, no links, `children` as its "Children" element and, unless left
// out, its transform.
std::string Document(const std::string& root,
                     const std::string& children,
                     const std::string& attributes = "<Attributes NumberOfItems=\"0\"/>",
                     bool transform = true)
{
  // Several tests replace the version or a type name in the returned text by searching for it, so
  // those pieces must keep their exact spelling.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r<KDX Version=\"2.2\">"
         "<Root Type=\"ruvoVMERoot\" Name=\"Root\" Id=\"-1\" Crypting=\"0\" ExpandedVME=\"1\" " +
         root + ">" + attributes + "<Links NumberOfLinks=\"0\"/>" + children +
         "<MaxItemId>-1</MaxItemId>" +
         (transform ? "<Transform TimeStamp=\"0\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</Transform>"
                    : "") +
         "</Root></KDX>";
}

// One stored test node with `attributes` (name and Id), `children` as its
// "Children" element and `links` as its "Links" element.
std::string Node(const std::string& attributes,
                 const std::string& children = "<Children NumberOfItems=\"0\"/>",
                 const std::string& links = "<Links NumberOfLinks=\"0\"/>")
{
  // The caller's attributes go into the opening tag, and the pose is an identity matrix.
  return "<Node Type=\"ruvoTestTreeNode\" Crypting=\"0\" ExpandedVME=\"1\" " + attributes +
         "><Attributes NumberOfItems=\"0\"/>" + links + children +
         "<Pose TimeStamp=\"0\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</Pose></Node>";
}

// Root attributes holding one string tag of `mult` components and one
// stored component.
std::string TagAttributes(const std::string& mult)
{
  // One component is stored whatever `mult` says: "1" agrees with it, while a larger number claims
  // components that are not there.
  return "<Attributes NumberOfItems=\"1\"><Item Type=\"ruvoTagArray\" NumberOfTags=\"1\">"
         "<Name>TagArray</Name><TItem Name=\"T\" Mult=\"" +
         mult + "\" Type=\"STR\"><TItem><TC>x</TC></TItem></TItem></Item></Attributes>";
}

// `depth` nodes, each the only child of the one before.
std::string Chain(int depth)
{
  // Splits one sample node at its empty "Children" element and nests the halves. For depth 2 the
  // result is: children, head 1, children, head 2, empty children, tail, close, tail, close. The
  // Ids run from 1 at the outside to `depth` at the inside.
  const std::string empty = "<Children NumberOfItems=\"0\"/>";
  const std::string node = Node("Name=\"n\" Id=\"@\"", empty);
  const std::size_t split = node.find(empty);
  std::string open;
  std::string close;
  for (int i = 1; i <= depth; ++i) {
    std::string head = node.substr(0, split);
    // Puts the Id in place of "@", which occurs nowhere else in the head.
    head.replace(head.find('@'), 1, std::to_string(i));
    open += "<Children NumberOfItems=\"1\">" + head;
  }
  // The part after the children is the same for each node, so the closing pieces need no
  // numbering.
  for (int i = 1; i <= depth; ++i) {
    close += node.substr(split + empty.size()) + "</Children>";
  }
  return open + empty + close;
}

// The counterpart of the failing documents below, made with the same builders: Ids within
// MaxNodeId, a chain of 100 and a matching component count. It shows that the cases below fail
// because of the values they change.
TEST_F(VMEStorage, WellFormedHandWrittenTreesLoad)
{
  EXPECT_EQ(0,
            LoadText(Document("MaxNodeId=\"2\"",
                              "<Children NumberOfItems=\"2\">" + Node("Name=\"a\" Id=\"1\"") +
                                Node("Name=\"b\" Id=\"2\"") + "</Children>")));
  EXPECT_EQ(0, LoadText(Document("MaxNodeId=\"100\"", Chain(100))));
  EXPECT_EQ(
    0,
    LoadText(Document("MaxNodeId=\"0\"", "<Children NumberOfItems=\"0\"/>", TagAttributes("1"))));
}

TEST_F(VMEStorage, HostileDocumentsFailWithoutHarm)
{
  const std::string twoNodes = Node("Name=\"a\" Id=\"1\"") + Node("Name=\"b\" Id=\"2\"");
  // Takes the count as text, so a case can state a number that disagrees with the nodes or does
  // not fit an int.
  auto children = [](const std::string& count, const std::string& nodes) {
    return "<Children NumberOfItems=\"" + count + "\">" + nodes + "</Children>";
  };
  struct Case
  {
    const char* Name;
    std::string Text;
    // Part of the message that the log must contain, so a case cannot pass by failing for some
    // other reason.
    const char* Reason;
  };
  // The values miss their limits in different ways: Id 2 is one above a MaxNodeId of 1, and
  // 99999999999 is beyond a 32-bit int. In the last case c stands for ten b, each ten a of ten
  // letters, so one reference would grow to 1000 characters; the document is refused for declaring
  // a document type.
  const Case cases[] = {
    { "no Root",
      "<?xml version=\"1.0\"?><KDX Version=\"2.2\"><Other/></KDX>",
      "has no <Root> element" },
    { "no Transform",
      Document("MaxNodeId=\"0\"", children("0", ""), "<Attributes NumberOfItems=\"0\"/>", false),
      "cannot find nested XML element <Transform>" },
    { "child count too high",
      Document("MaxNodeId=\"2\"", children("5", twoNodes)),
      "wrong number of items in Objects vector" },
    { "child count beyond int",
      Document("MaxNodeId=\"2\"", children("99999999999", twoNodes)),
      "wrong number of items in Objects vector" },
    { "duplicate ids",
      Document("MaxNodeId=\"2\"",
               children("2", Node("Name=\"a\" Id=\"1\"") + Node("Name=\"b\" Id=\"1\""))),
      "the Id 1 is used by more than one node" },
    { "id above MaxNodeId",
      Document("MaxNodeId=\"1\"", children("2", twoNodes)),
      "is not within \"MaxNodeId\" 1" },
    { "MaxNodeId out of range",
      Document("MaxNodeId=\"1e300\"", children("2", twoNodes)),
      "\"MaxNodeId\" is out of range: 1e300" },
    { "id out of range",
      Document("MaxNodeId=\"2\"", children("1", Node("Name=\"a\" Id=\"nan\""))),
      "Id attribute out of range: nan" },
    { "huge Mult",
      Document("MaxNodeId=\"0\"", children("0", ""), TagAttributes("2000000000")),
      "wrong number of components 2000000000" },
    { "nested 3000 deep", Document("MaxNodeId=\"3000\"", Chain(3000)), "nested too deeply" },
    { "entity expansion",
      "<?xml version=\"1.0\"?><!DOCTYPE KDX [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
      "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
      "<KDX Version=\"2.2\"><Root Type=\"ruvoVMERoot\" Name=\"&c;\" Id=\"-1\"/></KDX>",
      "declares a document type" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ruvoTestLog log;
    int children = -1;
    EXPECT_NE(0, LoadText(c.Text, &children));
    EXPECT_TRUE(log.Contains(c.Reason)) << log.Text();
    // Nothing of a failed document stays in the tree. (Too deep a document
    // is cut where the node that is too deep is left out; only the node
    // under the root that holds it stays.)
    EXPECT_EQ(std::string(c.Name) == "nested 3000 deep" ? 1 : 0, children);
  }
}

// Documents as earlier versions of this system stored them.
TEST_F(VMEStorage, DocumentsOfEarlierVersionsOpen)
{
  // No "MaxNodeId": the counter moves past the restored Ids.
  {
    // The highest Id, 4, belongs to b, and its child c, with Id 2, comes later in the text. The
    // counter must therefore follow the largest Id, not the last one read: it becomes 4, and the
    // next new node gets 5.
    ruvoTestWriteFile(m_Path,
                      Document("",
                               "<Children NumberOfItems=\"2\">" + Node("Name=\"a\" Id=\"1\"") +
                                 Node("Name=\"b\" Id=\"4\"",
                                      "<Children NumberOfItems=\"1\">" +
                                        Node("Name=\"c\" Id=\"2\"") + "</Children>") +
                                 "</Children>"));
    ruvoTestLog log;
    ruvoVMEStorage* loaded = nullptr;
    EXPECT_EQ(0, Load(loaded)) << log.Text();
    ruvoVMERoot* root = loaded->GetRoot();
    EXPECT_EQ(2, root->GetNumberOfChildren());
    EXPECT_EQ(4, root->GetMaxNodeId());
    EXPECT_EQ(5, AddNode(root, "new")->GetId());
    EXPECT_EQ("", log.Text());
    loaded->Delete();
  }

  // Names of the predecessor: every attribute value that begins with "zok"
  // reads with each "zok" as "ruvo", in any version.
  for (const char* version : { "2.2", "2.0" }) {
    SCOPED_TRACE(version);
    std::string text = Document("MaxNodeId=\"1\"",
                                "<Children NumberOfItems=\"1\">" +
                                  Node("Name=\"zoknode of zok\" Id=\"1\"") + "</Children>");
    // The lengths 16, 11 and 13 are those of the texts searched for. If a text is not found,
    // replace throws, so a changed builder does not go unnoticed.
    text.replace(text.find("ruvoTestTreeNode"), 16, "zokTestTreeNode");
    text.replace(text.find("ruvoVMERoot"), 11, "zokVMERoot");
    text.replace(text.find("Version=\"2.2\""), 13, std::string("Version=\"") + version + "\"");
    ruvoTestWriteFile(m_Path, text);
    ruvoTestLog log;
    ruvoVMEStorage* loaded = nullptr;
    EXPECT_EQ(0, Load(loaded)) << log.Text();
    ASSERT_EQ(1, loaded->GetRoot()->GetNumberOfChildren());
    EXPECT_STREQ("ruvoTestTreeNode", loaded->GetRoot()->GetChild(0)->GetTypeName());
    // The name begins with "zok", so both occurrences in it change, not only the first.
    EXPECT_STREQ("ruvonode of ruvo", loaded->GetRoot()->GetChild(0)->GetName());
    loaded->Delete();
  }

  // No "Version": nothing is read, and that is no failure; the tree that
  // was there stays.
  {
    // Uses the fixture's own storage, which already holds a tree, to show that this restore does
    // not clear it. The three children are A, B and Hidden.
    BuildTree();
    ruvoTestWriteFile(m_Path,
                      "<?xml version=\"1.0\"?><KDX><Root Type=\"ruvoVMERoot\" Name=\"Root\" "
                      "Id=\"-1\"/></KDX>");
    m_Storage->SetParserURL(m_Path.c_str());
    ruvoTestLog log;
    EXPECT_EQ(0, m_Storage->Restore());
    EXPECT_EQ(3, m_Storage->GetRoot()->GetNumberOfChildren());
    EXPECT_EQ("", log.Text());
  }
}

// A node whose type no factory knows is left out, and named; the nodes
// around it stay, and links to what was left out are dropped.
TEST_F(VMEStorage, AnUnknownNodeTypeRestoresTheRestOfTheTree)
{
  // The unknown node carries a known one inside it, and both are lost together. Its type begins
  // with "zok", so the log names it as "ruvoVMEGadget".
  const std::string unknown = "<Node Type=\"zokVMEGadget\" Name=\"gadget\" Id=\"2\">"
                              "<Children NumberOfItems=\"1\">" +
                              Node("Name=\"inside\" Id=\"3\"") + "</Children></Node>";
  // One link to a node that stays, one to the unknown node and one to the node inside it. Only the
  // first can be kept.
  const std::string links = "<Links NumberOfLinks=\"3\">"
                            "<Link Name=\"a\" NodeId=\"1\" linkType=\"0\"/>"
                            "<Link Name=\"gadget\" NodeId=\"2\" linkType=\"1\"/>"
                            "<Link Name=\"inside\" NodeId=\"3\" linkType=\"0\"/></Links>";
  ruvoTestWriteFile(
    m_Path,
    Document("MaxNodeId=\"4\"",
             "<Children NumberOfItems=\"3\">" + Node("Name=\"a\" Id=\"1\"") + unknown +
               Node("Name=\"b\" Id=\"4\"", "<Children NumberOfItems=\"0\"/>", links) +
               "</Children>"));
  ruvoTestLog log;
  ruvoVMEStorage* loaded = nullptr;
  // The result 2 marks a tree restored in part: it stays in the storage, and the caller can tell
  // it from a full success, which is 0.
  EXPECT_EQ(2, Load(loaded));
  ruvoVMERoot* root = loaded->GetRoot();
  EXPECT_TRUE(root->IsInitialized());
  ASSERT_EQ(2, root->GetNumberOfChildren());
  ruvoVME* a = root->GetChild(0);
  ruvoVME* b = root->GetChild(1);
  EXPECT_STREQ("a", a->GetName());
  EXPECT_STREQ("b", b->GetName());
  // The link to the gadget was a mandatory one, and its loss does not keep b from being
  // initialised.
  EXPECT_TRUE(b->IsInitialized());
  EXPECT_TRUE(log.Contains("The node \"gadget\" (Id 2, type \"ruvoVMEGadget\") under \"Root\" "
                           "could not be restored"))
    << log.Text();

  EXPECT_EQ(1, b->GetNumberOfLinks());
  EXPECT_EQ(a, b->GetLink("a"));
  EXPECT_TRUE(log.Contains("The link \"gadget\" of the node \"b\""));
  EXPECT_TRUE(log.Contains("The link \"inside\" of the node \"b\""));

  // A node added later takes an Id of its own, and the links left out never
  // bind to it.
  ruvoTestTreeNode* added = AddNode(root, "new");
  // MaxNodeId was 4, so the new node gets 5; the Ids 2 and 3 of the lost nodes are not used again.
  EXPECT_EQ(5, added->GetId());
  // Shutting down and initialising again would give a remembered link another chance to bind, so
  // the count is checked once more.
  root->Shutdown();
  ASSERT_EQ(0, root->Initialize());
  EXPECT_EQ(1, b->GetNumberOfLinks());
  loaded->Delete();
}

// Loading an older document changes names in memory only; the file must stay byte for byte the
// same.
TEST_F(VMEStorage, OlderDocumentsLoadWithUpgradedClassNamesAndStayAsTheyWere)
{
  std::string text = Document("MaxNodeId=\"1\"",
                              "<Children NumberOfItems=\"1\">" +
                                Node("Name=\"user zok text\" Id=\"1\"") + "</Children>");
  text.replace(text.find("ruvoTestTreeNode"), 16, "zokTestTreeNode");
  std::string document = text;
  document.replace(document.find("Version=\"2.2\""), 13, "Version=\"2.0\"");
  ruvoTestWriteFile(m_Path, document);
  ruvoVMEStorage* loaded = nullptr;
  ruvoTestLog log;
  EXPECT_EQ(0, Load(loaded));
  ASSERT_EQ(1, loaded->GetRoot()->GetNumberOfChildren());
  EXPECT_STREQ("ruvoTestTreeNode", loaded->GetRoot()->GetChild(0)->GetTypeName());
  // This name contains "zok" but does not begin with it, so it is left alone.
  EXPECT_STREQ("user zok text", loaded->GetRoot()->GetChild(0)->GetName());
  EXPECT_EQ(document, ruvoTestReadFile(m_Path));
  loaded->Delete();
}

// An attribute that cannot store itself.
class Unstorable : public ruvoAttribute
{
public:
  ruvoObjectMacro(Unstorable, ruvoAttribute);
  // A result other than 0 reports the failure, which has to travel from the attribute through its
  // node up to Store.
  int InternalStore(ruvoStorageElement*) override { return 1; }
};

// A store that fails partway must leave the earlier file untouched, so the last good document is
// still there to load.
TEST_F(VMEStorage, AFailedSaveKeepsThePreviousDocument)
{
  BuildTree();
  ASSERT_EQ(0, Save());
  const std::string before = ruvoTestReadFile(m_Path);

  // A node that cannot store itself makes the whole store fail.
  ruvoTestTreeNode* extra = AddNode(m_Storage->GetRoot(), "extra");
  extra->GetTagArray();
  Unstorable* attribute = Unstorable::New();
  attribute->SetName("bad");
  extra->SetAttribute("bad", attribute);
  ruvoTestLog log;
  EXPECT_NE(0, m_Storage->Store());
  EXPECT_EQ(before, ruvoTestReadFile(m_Path));
  // One entry in the folder means that the failed store left no partial file beside the document.
  EXPECT_EQ(ruvoTestListFolder(m_Folder.Path()).size(), 1u) << "only tree.kdx";
}

TEST_F(VMEStorage, ChangingTheFileNameIsAnnouncedDownTheTreeOnce)
{
  ProbeNode* probe = ProbeNode::New();
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(probe));
  // Adding the node may already have sent it events, so the record starts again from here.
  probe->Seen.Events.clear();
  m_Storage->SetURL(m_Path.c_str());
  m_Storage->SetURL(m_Path.c_str());
  // The second call gave the same name and sent nothing. An ASSERT, because back() below needs at
  // least one event.
  ASSERT_EQ(1, probe->Seen.Count(ruvoVMEStorage::KDX_FILENAME_CHANGED));
  EXPECT_EQ(MCH_DOWN, probe->Seen.Events.back().second);
  m_Storage->SetURL(m_Folder.File("other.kdx").c_str());
  EXPECT_EQ(2, probe->Seen.Count(ruvoVMEStorage::KDX_FILENAME_CHANGED));
}

TEST_F(VMEStorage, UpwardEventsThatTheRootPassesOnReachTheListener)
{
  ruvoTestTreeNode* node = AddNode(m_Storage->GetRoot(), "n");
  const int id = ruvoAllocateIdByName("VMEStorageTest::SOMETHING_HAPPENED");
  ruvoEventBase event(node, id);
  node->ForwardUpEvent(&event); // no listener: nothing happens

  Recorder listener;
  m_Storage->SetListener(&listener);
  EXPECT_TRUE(m_Storage->HasObservers());
  node->ForwardUpEvent(&event);
  EXPECT_EQ(1, listener.Count(id));
  // The same id sent downwards must not reach the listener, so the count stays at 1.
  ruvoEventBase down(node, id, nullptr, MCH_DOWN);
  m_Storage->OnEvent(&down);
  EXPECT_EQ(1, listener.Count(id));
  // Called without a channel, InvokeEvent sends the event upwards, so this one does reach the
  // listener.
  m_Storage->InvokeEvent(node, id);
  EXPECT_EQ(2, listener.Count(id));
  EXPECT_EQ(MCH_UP, listener.Events.back().second);
  // The listener is a local, while the storage lives until TearDown, so it has to be detached
  // before it goes out of scope.
  m_Storage->SetListener(nullptr);
}

TEST_F(VMEStorage, DeletingTheStorageDeletesTheTreeUnlessTheRootIsHeld)
{
  ruvoVMERoot* root = m_Storage->GetRoot();
  // The test's own reference keeps the root alive when the storage lets go of it.
  root->Register(nullptr);
  AddNode(root, "kept");
  m_Storage->Delete();
  // Tells TearDown that the storage is already gone.
  m_Storage = nullptr;
  // The root must forget the deleted storage, or it would be left with a pointer to freed memory.
  EXPECT_EQ(nullptr, root->GetStorage());
  EXPECT_EQ(1, root->GetNumberOfChildren());
  // Gives back the reference taken above, after which the test must not use the root.
  root->UnRegister(nullptr);
}

} // namespace
