// Parametric surfaces: every parameter in compare and copy, and round
// trips through documents on disk (hostile ones too).
#include "ruvoVMESurfaceParametricTestSupport.h"

#include "ruvoMatrix.h"
#include "ruvoTestLog.h"
#include "ruvoTransform.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEStorage.h"

#include <functional>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace parametricTest;

// ---------------------------------------------------------------------------
// Copy and compare

// One change of one parameter each; none of them is of the shown shape.
const std::vector<std::pair<const char*, std::function<void(Node*)>>>& ParameterChanges()
{
  // Built once and shared by the compare test and the round trip. Each value must differ from a
  // new node's, or the checks for a newer time and for inequality fail. A parameter added to the
  // node needs an entry here to be covered by both.
  static const std::vector<std::pair<const char*, std::function<void(Node*)>>> changes = {
    { "geometry", [](Node* n) { n->SetGeometryType(Node::PARAMETRIC_CUBE); } },
    { "sphere radius", [](Node* n) { n->SetSphereRadius(2.5); } },
    { "sphere phi", [](Node* n) { n->SetSpherePhiRes(11); } },
    { "sphere theta", [](Node* n) { n->SetSphereThetaRes(12); } },
    { "cone height", [](Node* n) { n->SetConeHeight(6); } },
    { "cone radius", [](Node* n) { n->SetConeRadius(1); } },
    { "cone capping", [](Node* n) { n->SetConeCapping(1); } },
    { "cone resolution", [](Node* n) { n->SetConeRes(8); } },
    { "cone orientation", [](Node* n) { n->SetConeOrientationAxis(2); } },
    { "cylinder height", [](Node* n) { n->SetCylinderHeight(1); } },
    { "cylinder radius", [](Node* n) { n->SetCylinderRadius(0.5); } },
    { "cylinder resolution", [](Node* n) { n->SetCylinderRes(9); } },
    { "cylinder orientation", [](Node* n) { n->SetCylinderOrientationAxis(0); } },
    { "cube x", [](Node* n) { n->SetCubeXLength(7); } },
    { "cube y", [](Node* n) { n->SetCubeYLength(7); } },
    { "cube z", [](Node* n) { n->SetCubeZLength(7); } },
    { "plane x resolution", [](Node* n) { n->SetPlaneXRes(5); } },
    { "plane y resolution", [](Node* n) { n->SetPlaneYRes(5); } },
    { "plane origin",
      [](Node* n) {
        // Only z leaves its initial 0, so a compare or copy that skipped the third coordinate
        // would be noticed.
        const double p[3] = { 0, 0, 0.5 };
        n->SetPlaneOrigin(p);
      } },
    { "plane point 1",
      [](Node* n) {
        // Here x keeps its initial 2 and only y moves from 0 to 0.5.
        const double p[3] = { 2, 0.5, 0 };
        n->SetPlanePoint1(p);
      } },
    { "plane point 2",
      [](Node* n) {
        const double p[3] = { 0.5, 3, 0 };
        n->SetPlanePoint2(p);
      } },
    { "ellipsoid x", [](Node* n) { n->SetEllipsoidXLength(4); } },
    { "ellipsoid y", [](Node* n) { n->SetEllipsoidYLength(4); } },
    { "ellipsoid z", [](Node* n) { n->SetEllipsoidZLength(4); } },
    { "ellipsoid phi", [](Node* n) { n->SetEllipsoidPhiRes(4); } },
    { "ellipsoid theta", [](Node* n) { n->SetEllipsoidThetaRes(4); } },
    { "ellipsoid orientation", [](Node* n) { n->SetEllipsoidOrientationAxis(1); } },
    { "truncated cone height", [](Node* n) { n->SetTruncatedConeHeight(5.5); } },
    { "truncated cone upper diameter", [](Node* n) { n->SetTruncatedConeUpperDiameter(4.25); } },
    { "truncated cone lower diameter", [](Node* n) { n->SetTruncatedConeLowerDiameter(1); } },
    { "truncated cone resolution", [](Node* n) { n->SetTruncatedConeRes(30); } },
    { "truncated cone capping", [](Node* n) { n->SetTruncatedConeCapping(1); } },
    { "truncated cone orientation", [](Node* n) { n->SetTruncatedConeOrientationAxis(2); } },
    { "elliptic cylinder height", [](Node* n) { n->SetEllipticCylinderHeight(2); } },
    { "elliptic cylinder R1", [](Node* n) { n->SetEllipticCylinderR1(2); } },
    { "elliptic cylinder R2", [](Node* n) { n->SetEllipticCylinderR2(2); } },
    { "elliptic cylinder resolution", [](Node* n) { n->SetEllipticCylinderRes(33); } },
    { "elliptic cylinder capping", [](Node* n) { n->SetEllipticCylinderCapping(1); } },
    { "elliptic cylinder orientation", [](Node* n) { n->SetEllipticCylinderOrientationAxis(1); } },
  };
  return changes;
}

// Works on a fresh pair of nodes for each entry, so a failure belongs to the single parameter
// named in the trace and no earlier change can hide it.
TEST_F(VMESurfaceParametric, EveryParameterTakesPartInCompareAndCopy)
{
  for (const auto& [name, change] : ParameterChanges()) {
    SCOPED_TRACE(name);
    ruvoAutoPointer<Node> changed = Node::New();
    ruvoAutoPointer<Node> plain = Node::New();
    // Two new nodes must be equal to begin with; otherwise the inequality below would prove
    // nothing about the change.
    EXPECT_TRUE(changed->Equals(plain));
    const vtkMTimeType before = changed->GetMTime();
    change(changed);
    // A setter has to raise the modification time, since that is how dependants learn that the
    // node changed.
    EXPECT_GT(changed->GetMTime(), before);
    // Asked both ways round, because a compare that reads a field on one side only could pass in
    // one direction.
    EXPECT_FALSE(changed->Equals(plain));
    EXPECT_FALSE(plain->Equals(changed));

    // Only one parameter differs, so equality after the copy shows that this very one was carried
    // over.
    ASSERT_EQ(0, plain->DeepCopy(changed));
    EXPECT_TRUE(plain->Equals(changed));
  }
}

TEST_F(VMESurfaceParametric, CopyTakesPoseAndRebuildsItsOwnSurface)
{
  ruvoAutoPointer<Node> source = Node::New();
  source->SetName("source");
  source->SetGeometryType(Node::PARAMETRIC_TRUNCATED_CONE);
  source->SetTruncatedConeRes(6);
  ruvoMatrix pose;
  // Element 11 is the third row's last entry in a row-by-row 4 x 4 matrix, the shift along z.
  pose.GetElements()[11] = 3;
  // The element was written through a raw pointer, which the matrix cannot notice by itself.
  pose.Modified();
  source->SetMatrix(pose);

  ASSERT_EQ(0, m_Node->DeepCopy(source));
  EXPECT_STREQ("source", m_Node->GetName());
  EXPECT_TRUE(m_Node->GetTransform()->GetMatrix()->Equals(&pose));
  // Separate poly data objects; a shared one would let a rebuild of either node change the other.
  EXPECT_NE(m_Node->GetSurface(), source->GetSurface());
  // Two rings of 6 points make 12. The count is read before the output is asked for anything, so
  // DeepCopy itself must have built the surface.
  EXPECT_EQ(12, m_Node->GetSurface()->GetNumberOfPoints()); // built by the copy
  vtkPolyData* data = Surface(m_Node);
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(12, data->GetNumberOfPoints());
  // Changing the source afterwards does not reach the copy.
  source->SetTruncatedConeRes(9);
  Surface(source);
  EXPECT_EQ(12, Surface(m_Node)->GetNumberOfPoints());
  // Copying a node onto itself counts as success.
  EXPECT_EQ(0, m_Node->DeepCopy(m_Node.GetPointer()));
}

TEST_F(VMESurfaceParametric, CopyFromAnotherTypeFailsAndChangesNothing)
{
  ruvoAutoPointer<ruvoVMEGroup> group = ruvoVMEGroup::New();
  group->SetName("group");
  // Name and cone resolution are set away from their initial values, so a half-done copy or a
  // reset would show in the checks below.
  m_Node->SetName("kept");
  m_Node->SetConeRes(5);
  // Created before the failing calls so that it captures their messages.
  ruvoTestLog log;
  // Another type and a null source both return 1, where a successful copy returns 0.
  EXPECT_EQ(1, m_Node->DeepCopy(group));
  EXPECT_EQ(1, m_Node->DeepCopy(nullptr));
  EXPECT_TRUE(log.Contains(
    "Cannot copy VME of type ruvoVMEGroup into a VME of type ruvoVMESurfaceParametric"));
  EXPECT_STREQ("kept", m_Node->GetName());
  EXPECT_EQ(5, m_Node->GetConeRes());
  EXPECT_FALSE(m_Node->Equals(group));
  EXPECT_FALSE(m_Node->Equals(nullptr));
}

// Feeds the setters unusable values and then compares with a new node, which covers all compared
// parameters at once rather than just the ones touched.
TEST_F(VMESurfaceParametric, SettersIgnoreValuesThatDoNotFit)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  m_Node->SetSphereRadius(nan);
  m_Node->SetConeHeight(inf);
  // Axes run from 0 to 2, so 3 and -1 lie just outside either end.
  m_Node->SetConeOrientationAxis(3);
  m_Node->SetCylinderOrientationAxis(-1);
  // One coordinate that is not a number rejects the whole point; 1 and 2 must not be taken over by
  // themselves.
  const double bad[3] = { 1, nan, 2 };
  m_Node->SetPlaneOrigin(bad);
  m_Node->SetPlanePoint1(nullptr);
  ruvoAutoPointer<Node> plain = Node::New();
  EXPECT_TRUE(m_Node->Equals(plain));
  // Lengths themselves are free: zero and negative ones are kept.
  m_Node->SetCubeXLength(0);
  // For lengths a setter refuses only values that are not finite, so a sign or zero check added
  // there would break this.
  m_Node->SetEllipsoidZLength(-1);
  EXPECT_EQ(0, m_Node->GetCubeXLength());
  EXPECT_EQ(-1, m_Node->GetEllipsoidZLength());
}

// ---------------------------------------------------------------------------
// Documents

using StoragePtr = std::unique_ptr<ruvoVMEStorage, void (*)(ruvoVMEStorage*)>;

// The smart pointer gives the storage up through its Delete() instead of the delete operator.
// Setting the URL reads nothing; a document is loaded only by Restore().
StoragePtr NewStorage(const std::string& url)
{
  StoragePtr storage(ruvoVMEStorage::New(), [](ruvoVMEStorage* s) { s->Delete(); });
  storage->SetURL(url.c_str());
  return storage;
}

// Text of the element `key` in a document.
std::string ElementText(const std::string& document, const std::string& key)
{
  // Finds the first element with this exact tag, without attributes or nested elements. The
  // closing bracket after the key keeps EllipsoidOrientation from matching
  // EllipsoidOrientationAxis.
  std::smatch match;
  if (std::regex_search(document, match, std::regex("<" + key + ">([^<]*)</" + key + ">"))) {
    return match[1];
  }
  // Not an empty string, so an absent element can be told from one without text.
  return "(missing)";
}

// The document with the text of element `key` replaced (or the element
// removed when `text` is null).
std::string WithElement(const std::string& document, const std::string& key, const char* text)
{
  // Replaces every element of that name. A key that does not occur leaves the document as it was,
  // which is why callers compare the result with the original.
  const std::regex element("<" + key + ">[^<]*</" + key + ">");
  return std::regex_replace(
    document, element, text != nullptr ? "<" + key + ">" + text + "</" + key + ">" : "");
}

TEST_F(VMESurfaceParametric, RoundTripThroughADocumentRestoredTwice)
{
  const std::string path = m_Folder.File("shapes.kdx");
  StoragePtr storage = NewStorage(path);
  // Stays a plain pointer: the storage's tree holds the node, and it is used for comparison until
  // the end, so `storage` must live that long.
  Node* node = Node::New();
  node->SetName("obstacle");
  ASSERT_EQ(0, storage->GetRoot()->AddChild(node));
  // Moves every parameter off its initial value, so one that is not written or not read cannot
  // pass by falling back to its default.
  for (const auto& change : ParameterChanges()) {
    change.second(node);
  }
  // Set after the loop, which left a cube and an ellipsoid orientation of 1. Orientations 2 and 0
  // differ, so a mix-up of the two keys shows.
  node->SetGeometryType(Node::PARAMETRIC_ELLIPSOID);
  node->SetEllipsoidOrientationAxis(2);
  node->SetCylinderOrientationAxis(0);
  ruvoMatrix pose;
  // Element 3 is the shift along x.
  pose.GetElements()[3] = -4;
  pose.Modified();
  pose.SetTimeStamp(1);
  node->SetMatrix(pose);
  ASSERT_EQ(0, storage->Store());

  // The text itself is checked as well as the reloaded node, since a key renamed in both writer
  // and reader would still survive a round trip.
  const std::string document = ruvoTestReadFile(path);
  // Each orientation in its own key; older readers find the cylinder's
  // under the ellipsoid's old name, as they wrote it.
  EXPECT_EQ("2", ElementText(document, "EllipsoidOrientation"));
  EXPECT_EQ("0", ElementText(document, "CylinderOrientationAxis"));
  EXPECT_EQ("0", ElementText(document, "EllipsoidOrientationAxis"));
  EXPECT_EQ("5.5", ElementText(document, "TruncatedConeHeight"));
  EXPECT_EQ("4.25", ElementText(document, "TruncatedConeUpperDiameter"));
  EXPECT_EQ("30", ElementText(document, "TruncatedConeRes"));
  EXPECT_EQ("33", ElementText(document, "EllipticCylinderRes"));
  EXPECT_EQ("5", ElementText(document, "Geometry"));

  // A second storage on the same path, so the original tree stays alive beside the loaded one.
  StoragePtr loaded = NewStorage(path);
  // Restoring again must replace the tree: the root still has one child in the second round, not
  // two.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(0, loaded->Restore());
    ASSERT_EQ(1, loaded->GetRoot()->GetNumberOfChildren());
    Node* restored = Node::SafeDownCast(loaded->GetRoot()->GetChild(0));
    ASSERT_NE(nullptr, restored);
    EXPECT_TRUE(restored->Equals(node));
    EXPECT_EQ(2, restored->GetEllipsoidOrientationAxis());
    EXPECT_EQ(0, restored->GetCylinderOrientationAxis());
    // Restoring builds nothing; the first update does.
    EXPECT_EQ(0, restored->GetSurface()->GetNumberOfPoints());
    vtkPolyData* data = Surface(restored);
    ASSERT_NE(nullptr, data);
    // Equal parameters should also build equally large surfaces, checked here against the original
    // node.
    EXPECT_EQ(Surface(node)->GetNumberOfPoints(), data->GetNumberOfPoints());
  }
}

// Stores a plain document once, then damages its text case by case and restores it. Apart from the
// missing pose at the end, bad values must not stop the load; each is brought into range or
// dropped for the initial value.
TEST_F(VMESurfaceParametric, HostileDocumentsGiveSaneParameters)
{
  const std::string path = m_Folder.File("plain.kdx");
  {
    // The inner scope releases this storage before the file is read and rewritten.
    StoragePtr storage = NewStorage(path);
    ASSERT_EQ(0, storage->GetRoot()->AddChild(Node::New()));
    ASSERT_EQ(0, storage->Store());
  }
  const std::string plain = ruvoTestReadFile(path);
  // Confirms that the key is in the document with its initial value before the edits rely on it.
  ASSERT_EQ("10", ElementText(plain, "SpherePhiRes"));

  struct DocumentCase
  {
    const char* name;
    // Pairs of key and new text, applied in order; a null text removes the element. Keys must be
    // spelled exactly as the document spells them.
    std::vector<std::pair<const char*, const char*>> edits;
    std::function<void(Node*)> check;
  };
  const DocumentCase cases[] = {
    { "NaN, negative, huge and fractional resolutions",
      { { "SpherePhiRes", "nan" },
        { "SphereThetaRes", "-7" },
        { "ConeRes", "0" },
        { "PlaneXRes", "1e300" },
        { "TruncatedConeRes", "2.6" },
        { "EllipticCylinderRes", "-1e300" },
        { "EllipsoidTheRes", "13.5" } },
      [](Node* n) {
        // NaN keeps the initial 10. The others are rounded and clamped: -7 and 0 rise to 3, 1e300
        // drops to 1024, 2.6 becomes 3 and 13.5 becomes 14.
        EXPECT_EQ(10, n->GetSpherePhiRes());
        EXPECT_EQ(3, n->GetSphereThetaRes());
        EXPECT_EQ(3, n->GetConeRes());
        EXPECT_EQ(1024, n->GetPlaneXRes());
        EXPECT_EQ(3, n->GetTruncatedConeRes());
        EXPECT_EQ(3, n->GetEllipticCylinderRes());
        EXPECT_EQ(14, n->GetEllipsoidThetaRes());
        // Sane numbers are not enough: each shape whose resolution was edited must also build
        // cells that refer to existing points.
        for (int shape : { Node::PARAMETRIC_SPHERE,
                           Node::PARAMETRIC_CONE,
                           Node::PARAMETRIC_PLANE,
                           Node::PARAMETRIC_TRUNCATED_CONE,
                           Node::PARAMETRIC_ELLIPTIC_CYLINDER,
                           Node::PARAMETRIC_ELLIPSOID }) {
          n->SetGeometryType(shape);
          vtkPolyData* data = Surface(n);
          // A fatal check leaves this lambda only; the loop over the cases carries on.
          ASSERT_NE(nullptr, data);
          EXPECT_GT(data->GetNumberOfCells(), 0) << shape;
          EXPECT_TRUE(IdsInRange(data)) << shape;
        }
      } },
    { "lengths and points that are not finite keep their values",
      { { "ShereRadius", "inf" }, { "ConeHieght", "nan" }, { "PlanePoint1", "1 nan 0" } },
      [](Node* n) {
        EXPECT_EQ(2, n->GetSphereRadius());
        EXPECT_EQ(5, n->GetConeHeight());
        // The text was "1 nan 0", yet x is still 2, so the point is taken whole or not at all.
        EXPECT_EQ(2, n->GetPlanePoint1()[0]);
        EXPECT_EQ(0, n->GetPlanePoint1()[1]);
      } },
    { "orientations outside 0 to 2 and huge flags",
      { { "ConeOrientationAxis", "3" },
        { "CylinderOrientationAxis", "-1" },
        { "EllipsoidOrientation", "1e12" },
        { "ConeCapping", "1e12" },
        { "TruncatedConeCapping", "4" } },
      [](Node* n) {
        // Axes outside the range fall back to each shape's own initial one, which is 1 for the
        // cylinder and 0 for the other two.
        EXPECT_EQ(0, n->GetConeOrientationAxis());
        EXPECT_EQ(1, n->GetCylinderOrientationAxis());
        EXPECT_EQ(0, n->GetEllipsoidOrientationAxis());
        // 1e12 does not fit an int, so the flag keeps 0, whereas 4 fits and is held unchanged
        // rather than reduced to 1.
        EXPECT_EQ(0, n->GetConeCapping());
        EXPECT_EQ(4, n->GetTruncatedConeCapping());
      } },
    { "an unknown shape leaves the surface empty",
      { { "Geometry", "8" } },
      [](Node* n) {
        // The shapes are numbered 0 to 7. The number 8 is kept as read and simply builds nothing.
        EXPECT_EQ(8, n->GetGeometryType());
        // Asks for an update first, because a freshly restored surface would be empty for any
        // shape.
        n->GetOutput()->GetVTKData();
        EXPECT_EQ(0, n->GetSurface()->GetNumberOfPoints());
      } },
    { "an older writer's document: the ellipsoid's name holds the cylinder's orientation",
      { { "EllipsoidOrientation", nullptr },
        { "CylinderOrientationAxis", "2" },
        { "EllipsoidOrientationAxis", "2" } },
      [](Node* n) {
        // With EllipsoidOrientation absent, the 2 under the shared name goes to the cylinder and
        // the ellipsoid stays at 0.
        EXPECT_EQ(2, n->GetCylinderOrientationAxis());
        EXPECT_EQ(0, n->GetEllipsoidOrientationAxis());
      } },
    { "missing keys keep the initial values",
      { { "ShereRadius", nullptr },
        { "SpherePhiRes", nullptr },
        { "PlaneOrigin", nullptr },
        { "EllipticCylinderR1", nullptr } },
      [](Node* n) {
        EXPECT_EQ(2, n->GetSphereRadius());
        EXPECT_EQ(10, n->GetSpherePhiRes());
        EXPECT_EQ(0, n->GetPlaneOrigin()[0]);
        EXPECT_EQ(5, n->GetEllipticCylinderR1());
      } },
  };
  for (const DocumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the plain text again, so edits do not add up.
    std::string edited = plain;
    for (const auto& [key, text] : c.edits) {
      edited = WithElement(edited, key, text);
    }
    // Catches a case none of whose keys occurs in the document, which would otherwise check an
    // unedited node.
    ASSERT_NE(plain, edited);
    ruvoTestWriteFile(path, edited);
    StoragePtr loaded = NewStorage(path);
    ruvoTestLog log;
    // Restore reports success in spite of the bad values; only the parameters concerned are
    // affected.
    ASSERT_EQ(0, loaded->Restore());
    ASSERT_EQ(1, loaded->GetRoot()->GetNumberOfChildren());
    Node* restored = Node::SafeDownCast(loaded->GetRoot()->GetChild(0));
    ASSERT_NE(nullptr, restored);
    c.check(restored);
  }

  // Without its pose the node is refused (the root's pose stays).
  const std::regex pose("<Transform[^>]*>[^<]*</Transform>(\\s*<Geometry>)");
  // The pattern takes a Transform only when Geometry follows it directly, which leaves the root's
  // alone, and $1 puts the captured start of Geometry back.
  const std::string poseless = std::regex_replace(plain, pose, "$1");
  ASSERT_NE(plain, poseless);
  ruvoTestWriteFile(path, poseless);
  StoragePtr loaded = NewStorage(path);
  ruvoTestLog log;
  EXPECT_NE(0, loaded->Restore());
}

} // namespace
