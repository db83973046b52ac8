// Probers: density values of a linear ramp on a posed surface, distances
// to a threshold along the normals read from the mapping tags, the mode and
// its tag, copy and compare, round trips through a document on disk
// (restored twice, hostile tags too), and the panel's link choice.
#include "ruvoVMEProber.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "../../Widgets/Testing/ruvoTestEventRecorder.h"
#include "qxaMaterial.h"
#include "qxaMaterialTestSupport.h"
#include "ruvoAutoPointer.h"
#include "ruvoDataPipeCustomProber.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoMatrix.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMEOutputSurface.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"
#include "ruvoVMESurface.h"
#include "ruvoVMEVolumeGray.h"
#include "vtkRUVODistanceFilter.h"

#include "ruvoVMEProbeTestSupport.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkImageData.h>
#include <vtkMatrix4x4.h>
#include <vtkPlaneSource.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSphereSource.h>

#include <wx/combobox.h>
#include <wx/control.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace probeTest;

using Node = ruvoVMEProber;

// Called from SetUp, so it runs again for every test of the fixture within one process; tests can
// then store and restore documents without registering types themselves.
void RegisterProberClasses()
{
  ruvoTestRegisterStorageClasses();
  qxaTestRegisterMaterials();
}

// Asking the output for its VTK data is what makes the node probe. The result is null when there
// is no output data or it is not poly data, so callers check it before reading points.
vtkPolyData* Probed(Node* node)
{
  return vtkPolyData::SafeDownCast(node->GetOutput()->GetVTKData());
}

// The first component of every point's result.
std::vector<double> Values(vtkDataSet* data)
{
  // Null data or data without scalars gives an empty vector, so a caller that needs one value per
  // point has to compare the size with the point count.
  std::vector<double> values;
  vtkDataArray* scalars =
    data != nullptr && data->GetPointData() ? data->GetPointData()->GetScalars() : nullptr;
  for (vtkIdType n = 0; scalars != nullptr && n < scalars->GetNumberOfTuples(); ++n) {
    values.push_back(scalars->GetComponent(n, 0));
  }
  return values;
}

// A parent that answers choice requests with a node of its own.
class ruvoTestProberChooser : public ruvoTestTreeNode
{
public:
  ruvoObjectMacro(ruvoTestProberChooser, ruvoTestTreeNode);

  void OnEvent(ruvoEventBase* event) override
  {
    // Only VME_CHOOSE requests are answered here; other events, including those that are not a
    // ruvoEvent, go on to the base class so that the node still behaves as an ordinary parent.
    ruvoEvent* e = ruvoEvent::SafeDownCast(event);
    if (e == nullptr || e->GetId() != VME_CHOOSE) {
      ruvoTestTreeNode::OnEvent(event);
      return;
    }
    ++Requests;
    // The title is optional in the event, so a missing string is recorded as empty instead of
    // being dereferenced.
    Title = e->GetString() != nullptr ? e->GetString()->GetCStr() : "";
    Filter = e->GetNodeAccept();
    // The answer travels back inside the event itself, which the sender reads once OnEvent
    // returns. A null Answer stands for a choice that was cancelled.
    e->SetVme(Answer);
  }
  // Set by the test before it sends a click. The chooser only hands the pointer on and does not
  // own the node.
  ruvoVME* Answer = nullptr;
  int Requests = 0;
  std::string Title;
  // Kept as a plain function pointer so that a test can compare it directly with
  // Node::AcceptSurface or Node::AcceptVolume.
  ruvoEvent::NodeAcceptFunction Filter = nullptr;
};

// Adds the prober's own setup to the shared tree fixture. Storages made with NewStorage are
// deleted in the base TearDown, which runs before m_Folder is destroyed, so the files outlive the
// storages that use them.
class VMEProber : public probeTest::TreeFixture
{
protected:
  void SetUp() override { RegisterProberClasses(); }

  // A volume, a surface and a prober of both under `parent`.
  Node* AddProber(ruvoVME* parent, vtkImageData* volumeData, vtkPolyData* surfaceData)
  {
    // The order of adding matters: under an empty parent the volume becomes child 0, the surface
    // child 1 and the prober child 2, and the round trip tests fetch the restored nodes by these
    // indices.
    ruvoVMEVolumeGray* volume = AddVolume(parent, "ct", volumeData);
    ruvoVMESurface* surface = AddSurface(parent, "bone", surfaceData);
    Node* node = Node::New();
    node->SetName("probe");
    // Both links are set before the node joins the tree, so by the time AddChild runs the prober
    // already knows what it probes.
    node->SetVolumeLink(volume);
    node->SetSurfaceLink(surface);
    EXPECT_EQ(0, parent->AddChild(node));
    return node;
  }

  ruvoTestFolder m_Folder;
};

TEST_F(VMEProber, ANewProberHasTheDefaultsAndNoMappingTag)
{
  ruvoAutoPointer<Node> node = Node::New();
  EXPECT_STREQ("ruvoVMEProber", node->GetTypeName());
  EXPECT_TRUE(node->GetHeapFlag());
  EXPECT_STREQ("ruvoPipeSurface", node->GetVisualPipe().GetCStr());
  EXPECT_NE(nullptr, ruvoVMEOutputSurface::SafeDownCast(node->GetOutput()));
  EXPECT_TRUE(node->GetDependsOnLinkedNode());
  // The new instance comes back through a base pointer; the cast below shows that it has the
  // prober's own type. The auto pointer releases it at the end of the test.
  ruvoAutoPointer<ruvoVME> sibling = ruvoVME::SafeDownCast(node->NewObjectInstance());
  EXPECT_NE(nullptr, Node::SafeDownCast(sibling.GetPointer()));

  EXPECT_EQ(0, node->GetMode());
  EXPECT_EQ(0.0f, node->GetDistanceThreshold());
  EXPECT_EQ(1.0f, node->GetMaxDistance());
  EXPECT_EQ(0, node->GetDistanceMode());
  EXPECT_EQ(600.0f, node->GetHighDensity());
  EXPECT_EQ(300.0f, node->GetLowDensity());
  // Other tags may exist on a new node; only those with the mapping prefix are ruled out. The
  // defaults above therefore come from the node's members and not from tags.
  std::vector<std::string> tags;
  node->GetTagArray()->GetTagList(tags);
  for (const std::string& tag : tags) {
    EXPECT_EQ(std::string::npos, tag.find("QZT_MAP_")) << tag;
  }

  // The pipe has the same settings and follows the absolute pose.
  ruvoDataPipeCustomProber* pipe = node->GetProberPipe();
  ASSERT_NE(nullptr, pipe);
  EXPECT_EQ(0, pipe->GetMode());
  EXPECT_EQ(1.0f, pipe->GetMaxDistance());
  EXPECT_EQ(0, pipe->GetDistanceMode());
  EXPECT_EQ(600.0f, pipe->GetHighDensity());
  EXPECT_EQ(300.0f, pipe->GetLowDensity());
  EXPECT_EQ(1, pipe->GetDependOnAbsPose());

  // Without links nothing is probed.
  EXPECT_FALSE(node->IsDataAvailable());
  // A null data set and one without points both count as nothing probed, since callers have to
  // cope with either.
  vtkDataSet* nothing = node->GetOutput()->GetVTKData();
  EXPECT_TRUE(nothing == nullptr || nothing->GetNumberOfPoints() == 0);
}

TEST_F(VMEProber, ModeGoesToTheTagAndThePipeAndBadModesChangeNothing)
{
  ruvoAutoPointer<Node> node = Node::New();
  // Starting from 1, not from the default 0, lets the loop below tell a refused value from one
  // that resets the mode: both would leave 0 if the node started there.
  node->SetMode(1);
  const ruvoTagItem* tag = node->GetTagArray()->GetTag("QZT_MAP_MODE");
  ASSERT_NE(nullptr, tag);
  EXPECT_EQ(1, tag->GetNumberOfComponents());
  EXPECT_EQ(1.0, tag->GetValueAsDouble(0));
  EXPECT_EQ(1, node->GetProberPipe()->GetMode());

  // The valid modes are 0 and 1, so 2 and -1 lie just outside either end. After each refusal the
  // node, its tag and its pipe must still agree on 1.
  for (int bad : { 2, -1, 1000 }) {
    SCOPED_TRACE(bad);
    // A new log for every value, so that the message found belongs to this call and not to an
    // earlier one.
    ruvoTestLog log;
    node->SetMode(bad);
    EXPECT_TRUE(log.Contains("trying to set the map mode to invalid type"));
    EXPECT_EQ(1, node->GetMode());
    EXPECT_EQ(1.0, node->GetTagArray()->GetTag("QZT_MAP_MODE")->GetValueAsDouble(0));
    EXPECT_EQ(1, node->GetProberPipe()->GetMode());
  }
  node->SetMode(0);
  EXPECT_EQ(0.0, node->GetTagArray()->GetTag("QZT_MAP_MODE")->GetValueAsDouble(0));
  EXPECT_EQ(0, node->GetProberPipe()->GetMode());
}

// Density mode is the default, so no mode is set here. The ramp has a different slope along each
// axis, so swapped axes or a pose applied the wrong way round change the expected values.
TEST_F(VMEProber, DensityIsTheRampAtTheSurfacePointsAsPlaced)
{
  struct Case
  {
    const char* name;
    ruvoMatrix prober;
    ruvoMatrix volume;
  };
  // In "prober moved" the sphere's pole (0, 0, 2.5) lands at (3, -2, 3.5) of the volume, where the
  // ramp gives 1 + 6 - 6 + 17.5 = 18.5. In "volume moved" the move is subtracted, giving (1, -4,
  // 0.5) and 1 + 2 - 12 + 2.5 = -6.5. The poses keep the sphere inside the volume's [-10, 10]
  // range.
  const Case cases[] = {
    { "both at rest", Pose(0, 0, 0), Pose(0, 0, 0) },
    { "prober moved", Pose(3, -2, 1), Pose(0, 0, 0) },
    { "volume moved", Pose(0, 0, 0), Pose(-1, 4, 2) },
    { "prober turned and moved, volume moved", Pose(2, 1, -3, 90), Pose(1, -1, 0.5) },
    { "volume turned", Pose(1, 0, 0), Pose(0, 2, 0, -30) },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
    Node* node = AddProber(root, RampImage(), Sphere(2.5));
    // The poses are set after the nodes were linked and added, so the prober has to use the poses
    // as they are when its output is asked for.
    node->GetVolumeLink()->SetMatrix(c.volume);
    node->SetMatrix(c.prober);
    EXPECT_TRUE(node->IsDataAvailable());

    vtkPolyData* probed = Probed(node);
    ASSERT_NE(nullptr, probed);
    ASSERT_EQ(Sphere(2.5)->GetNumberOfPoints(), probed->GetNumberOfPoints());
    const std::vector<double> values = Values(probed);
    ASSERT_EQ(static_cast<std::size_t>(probed->GetNumberOfPoints()), values.size());

    // Where each point lies in the volume's frame: the volume's pose
    // undone after the prober's applied.
    vtkNew<vtkMatrix4x4> toVolume;
    // The output points stay in the prober's own frame, so the prober's pose is applied first and
    // the inverse of the volume's pose second; with column vectors the later step stands on the
    // left of the product.
    vtkMatrix4x4::Invert(c.volume.GetVTKMatrix(), toVolume);
    vtkMatrix4x4::Multiply4x4(toVolume, c.prober.GetVTKMatrix(), toVolume);
    for (vtkIdType n = 0; n < probed->GetNumberOfPoints(); ++n) {
      double p[3], q[3];
      probed->GetPoint(n, p);
      Apply(toVolume->GetData(), p, q);
      ASSERT_NEAR(Ramp(q), values[static_cast<std::size_t>(n)], kRampTolerance) << "point " << n;
    }
    // Empties this case's tree before the root pointer goes out of scope and the next case builds
    // a new one.
    root->RemoveAllChildren();
  }
}

TEST_F(VMEProber, DistanceSettingsComeFromTheMappingTagsOfARestoredNode)
{
  struct Case
  {
    const char* name;
    double threshold;
    double distanceMode;
    double expected; // from the square at x = 2 of the volume's frame
    double tolerance;
  };
  // The wall's value is 10x and the square starts at x = 2, where it is 20. Threshold 80 is met at
  // x = 8, a distance of 6, and 120 at x = 12, a distance of 10. The wall ends at 200, so 500 is
  // never met and the search stops at the maximum of 15. Threshold 10 is already exceeded at the
  // start and gives -16, one below the negated maximum.
  const Case cases[] = {
    { "reached ahead", 80, 0, 6, 0.05 },
    { "reached further", 120, 0, 10, 0.05 },
    { "never reached: the maximum, up to the cell boundary", 500, 0, 15, 1.0 },
    { "already reached at the start", 10, 0, -16, 0 },
    { "as a vector along the normal", 80, 1, 6, 0.05 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_Folder.File("distance.kdx");
    ruvoVMEStorage* storage = NewStorage(path);
    Node* node = AddProber(storage->GetRoot(), WallImage(10.0), Square());
    // The square lies at x = 0 of the prober, which is -1 in the tree; undoing the volume's move
    // of -3 puts it at x = 2 of the wall. Using only one of the poses would shift every expected
    // distance.
    node->GetVolumeLink()->SetMatrix(Pose(-3, 0, 0));
    node->SetMatrix(Pose(-1, 0, 0));
    // SetMode writes the mode tag as well, so the mode reaches the restored node through the
    // document like the three tags set below.
    node->SetMode(Node::DISTANCE_MODE);
    ruvoTagArray* tags = node->GetTagArray();
    // These tags are written straight into the tag array, without going through a setter of the
    // node, so the checks are made on the restored node, which reads them while loading.
    tags->SetTag("QZT_MAP_DISTANCE_THRESHOLD", c.threshold);
    tags->SetTag("QZT_MAP_MAX_DISTANCE", 15.0);
    tags->SetTag("QZT_MAP_DISTANCE_MODE", c.distanceMode);
    ASSERT_EQ(0, storage->Store());

    ruvoVMEStorage* loaded = NewStorage(path);
    ASSERT_EQ(0, loaded->Restore());
    ASSERT_EQ(3, loaded->GetRoot()->GetNumberOfChildren());
    // Volume, surface and prober were added in that order, so the prober is the third child.
    Node* restored = Node::SafeDownCast(loaded->GetRoot()->GetChild(2));
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(Node::DISTANCE_MODE, restored->GetMode());
    EXPECT_EQ(static_cast<float>(c.threshold), restored->GetDistanceThreshold());
    EXPECT_EQ(15.0f, restored->GetMaxDistance());
    EXPECT_EQ(static_cast<int>(c.distanceMode), restored->GetDistanceMode());

    vtkPolyData* probed = Probed(restored);
    ASSERT_NE(nullptr, probed);
    // A square of 2 x 2 cells has 3 x 3 points.
    ASSERT_EQ(9, probed->GetNumberOfPoints());
    vtkDataArray* result = probed->GetPointData()->GetScalars();
    // Distance mode 0 leaves one number per point in the scalars; mode 1 leaves a vector per point
    // in the vectors, so the result has to be fetched from a different array.
    if (c.distanceMode == 0) {
      ASSERT_NE(nullptr, result);
      EXPECT_EQ(1, result->GetNumberOfComponents());
    } else {
      result = probed->GetPointData()->GetVectors();
      ASSERT_NE(nullptr, result);
      ASSERT_EQ(3, result->GetNumberOfComponents());
    }
    for (vtkIdType n = 0; n < probed->GetNumberOfPoints(); ++n) {
      // The square's faces point along +x and neither pose turns it, so the first component of a
      // vector equals the plain distance and the other two must vanish.
      EXPECT_NEAR(c.expected, result->GetComponent(n, 0), c.tolerance) << "point " << n;
      if (result->GetNumberOfComponents() == 3) {
        EXPECT_NEAR(0.0, result->GetComponent(n, 1), 1e-6);
        EXPECT_NEAR(0.0, result->GetComponent(n, 2), 1e-6);
      }
    }
  }
}

TEST_F(VMEProber, RoundTripKeepsModeLinksAndPoseRestoredTwice)
{
  const std::string path = m_Folder.File("prober.kdx");
  ruvoVMEStorage* storage = NewStorage(path);
  Node* node = AddProber(storage->GetRoot(), RampImage(), Sphere(2));
  // The mode is changed back and forth so that the tag is rewritten; only the last value,
  // distance, may come back from the document.
  node->SetMode(Node::DISTANCE_MODE);
  node->SetMode(Node::DENSITY_MODE);
  node->SetMode(Node::DISTANCE_MODE);
  node->SetMatrix(Pose(1.5, -2, 0.25, 45));
  ASSERT_EQ(0, storage->Store());
  const std::string document = ruvoTestReadFile(path);
  EXPECT_NE(std::string::npos, document.find("QZT_MAP_MODE"));
  EXPECT_NE(std::string::npos, document.find("<Transform"));

  ruvoVMEStorage* loaded = NewStorage(path);
  // The second Restore runs on a storage that already holds a tree. The child count must still be
  // 3, so the loaded nodes replace the earlier ones and do not pile up beside them.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(0, loaded->Restore());
    ruvoVMERoot* root = loaded->GetRoot();
    ASSERT_EQ(3, root->GetNumberOfChildren());
    Node* restored = Node::SafeDownCast(root->GetChild(2));
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(Node::DISTANCE_MODE, restored->GetMode());
    EXPECT_EQ(Node::DISTANCE_MODE, restored->GetProberPipe()->GetMode());
    // The links must point to the nodes of the newly restored tree, not merely to nodes with the
    // same names.
    EXPECT_EQ(root->GetChild(0), restored->GetVolumeLink());
    EXPECT_EQ(root->GetChild(1), restored->GetSurfaceLink());
    EXPECT_TRUE(restored->GetTransform()->GetMatrix()->Equals(node->GetTransform()->GetMatrix()));
    // The other settings keep their defaults.
    EXPECT_EQ(1.0f, restored->GetMaxDistance());
    EXPECT_EQ(600.0f, restored->GetHighDensity());
    // It probes as the stored node does.
    EXPECT_EQ(Values(Probed(node)), Values(Probed(restored)));
    EXPECT_STREQ("ct", restored->GetVolumeName());
    EXPECT_STREQ("bone", restored->GetSurfaceName());
  }
}

TEST_F(VMEProber, HostileMappingTagsGiveTheDefaults)
{
  struct Case
  {
    const char* name;
    const char* tag;
    const char* value;
    std::function<void(Node*)> check;
  };
  // Values out of range or not finite fall back to the default, so a mode of 7 gives 0. A fraction
  // is cut off before the range is tested: 1.75 becomes 1, a valid mode, and is kept. The density
  // 1e60 is a finite double but lies above the largest float, about 3.4e38, so it counts as
  // unusable too.
  const Case cases[] = {
    { "mode out of range", "QZT_MAP_MODE", "7", [](Node* n) { EXPECT_EQ(0, n->GetMode()); } },
    { "mode not a number", "QZT_MAP_MODE", "nan", [](Node* n) { EXPECT_EQ(0, n->GetMode()); } },
    { "mode huge", "QZT_MAP_MODE", "1e300", [](Node* n) { EXPECT_EQ(0, n->GetMode()); } },
    { "mode fraction truncated",
      "QZT_MAP_MODE",
      "1.75",
      [](Node* n) { EXPECT_EQ(1, n->GetMode()); } },
    { "negative maximum distance",
      "QZT_MAP_MAX_DISTANCE",
      "-4",
      [](Node* n) {
        // Node and pipe must both end up with the default; a bad value kept in the pipe alone
        // would still steer the probing.
        EXPECT_EQ(1.0f, n->GetMaxDistance());
        EXPECT_EQ(1.0f, n->GetProberPipe()->GetMaxDistance());
      } },
    { "infinite threshold",
      "QZT_MAP_DISTANCE_THRESHOLD",
      "inf",
      [](Node* n) { EXPECT_EQ(0.0f, n->GetDistanceThreshold()); } },
    { "density beyond a float",
      "QZT_MAP_HIGH_DENSITY",
      "1e60",
      [](Node* n) { EXPECT_EQ(600.0f, n->GetHighDensity()); } },
    { "distance mode out of range",
      "QZT_MAP_DISTANCE_MODE",
      "-3",
      [](Node* n) {
        EXPECT_EQ(0, n->GetDistanceMode());
        EXPECT_EQ(0, n->GetProberPipe()->GetDistanceMode());
      } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_Folder.File("hostile.kdx");
    ruvoVMEStorage* storage = NewStorage(path);
    Node* node = AddProber(storage->GetRoot(), RampImage(), Sphere(2));
    // A marker that is easy to find in the written document. It is swapped for the case's text on
    // disk, so the loader meets strings such as "nan" exactly as they stand in a file.
    node->GetTagArray()->SetTag(c.tag, "12345", 1);
    ASSERT_EQ(0, storage->Store());
    std::string document = ruvoTestReadFile(path);
    const std::size_t at = document.find("12345");
    ASSERT_NE(std::string::npos, at);
    // Five is the length of the marker; the replacement may be shorter or longer.
    document.replace(at, 5, c.value);
    ruvoTestWriteFile(path, document);

    ruvoVMEStorage* loaded = NewStorage(path);
    ruvoTestLog log;
    ASSERT_EQ(0, loaded->Restore());
    Node* restored = Node::SafeDownCast(loaded->GetRoot()->GetChild(2));
    ASSERT_NE(nullptr, restored);
    // Restore itself has to succeed: a bad setting costs only that setting, not the whole
    // document.
    c.check(restored);
    // It still probes.
    EXPECT_NE(nullptr, Probed(restored));
  }
}

TEST_F(VMEProber, RestoreWithoutTransformFails)
{
  const std::string path = m_Folder.File("bare.kdx");
  ruvoVMEStorage* storage = NewStorage(path);
  AddProber(storage->GetRoot(), RampImage(), Sphere(2));
  ASSERT_EQ(0, storage->Store());
  std::string text = ruvoTestReadFile(path);
  // The search for the transform starts at the prober's type name, so the element removed is the
  // prober's and not that of the volume or surface stored before it.
  const std::size_t node = text.find("ruvoVMEProber");
  ASSERT_NE(std::string::npos, node);
  const std::size_t open = text.find("<Transform", node);
  const std::size_t close = text.find("</Transform>", open);
  ASSERT_NE(std::string::npos, close);
  // The count runs from the opening tag to the end of the closing one, hence the closing tag's own
  // length is added; without it a stray end tag would remain and the document would be malformed
  // for another reason.
  text.erase(open, close + std::string("</Transform>").size() - open);
  ruvoTestWriteFile(path, text);
  ruvoTestLog log;
  // Unlike a bad mapping tag, a missing transform makes the whole Restore report an error.
  EXPECT_NE(0, NewStorage(path)->Restore());
}

TEST_F(VMEProber, CopyAndCompare)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  Node* node = AddProber(root, RampImage(), Sphere(2));
  node->SetMode(Node::DISTANCE_MODE);
  node->SetMatrix(Pose(1, 2, 3, 10));
  node->SetMode(Node::DENSITY_MODE);
  // Probes once before copying, so the copy is taken from a node whose pipe has already run.
  Probed(node);

  ruvoAutoPointer<Node> copy = Node::New();
  ASSERT_EQ(0, copy->DeepCopy(node));
  EXPECT_EQ(node->GetVolumeLink(), copy->GetVolumeLink());
  EXPECT_EQ(node->GetSurfaceLink(), copy->GetSurfaceLink());
  // Copying the links on the node is not enough: the copy has its own pipe, which must be given
  // the same volume and surface or it would probe nothing.
  EXPECT_EQ(node->GetVolumeLink(), copy->GetProberPipe()->GetVolume());
  EXPECT_EQ(node->GetSurfaceLink(), copy->GetProberPipe()->GetSurface());
  EXPECT_EQ(1, copy->GetProberPipe()->GetDependOnAbsPose());
  EXPECT_STREQ("ct", copy->GetVolumeName());
  EXPECT_TRUE(copy->Equals(node));
  EXPECT_TRUE(node->Equals(copy));
  EXPECT_EQ(Values(Probed(node)), Values(Probed(copy)));

  // Only the mode differs: not equal.
  copy->SetMode(Node::DISTANCE_MODE);
  // Each difference is undone before the next is made, so every failed comparison below has a
  // single cause: first the mode, then the pose, then the surface link.
  EXPECT_FALSE(copy->Equals(node));
  copy->SetMode(Node::DENSITY_MODE);
  EXPECT_TRUE(copy->Equals(node));
  copy->SetMatrix(Pose(0, 0, 0));
  EXPECT_FALSE(copy->Equals(node));
  copy->SetMatrix(Pose(1, 2, 3, 10));
  copy->SetSurfaceLink(nullptr);
  EXPECT_FALSE(copy->Equals(node));

  // Another type is refused and changes nothing.
  ruvoAutoPointer<ruvoVMEGroup> group = ruvoVMEGroup::New();
  group->SetName("group");
  ruvoTestLog log;
  // Both a foreign type and null return 1. The name and volume link checked afterwards show that
  // the type is tested before anything is copied.
  EXPECT_EQ(1, copy->DeepCopy(group));
  EXPECT_EQ(1, copy->DeepCopy(nullptr));
  EXPECT_TRUE(
    log.Contains("Cannot copy VME of type ruvoVMEGroup into a VME of type ruvoVMEProber"));
  EXPECT_STREQ("probe", copy->GetName());
  EXPECT_EQ(node->GetVolumeLink(), copy->GetVolumeLink());
  EXPECT_FALSE(copy->Equals(group));
  root->RemoveAllChildren();
}

TEST_F(VMEProber, LinksAcceptTheirKindsAndADestroyedLinkLeavesNoData)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  // The root is initialised here because the material check below depends on it: a node gets its
  // material when it joins a tree that is already initialised.
  ASSERT_EQ(0, root->Initialize());
  ruvoVMEVolumeGray* volume = AddVolume(root, "ct", RampImage());
  ruvoVMESurface* surface = AddSurface(root, "bone", Sphere(2));
  EXPECT_TRUE(Node::AcceptVolume(volume));
  EXPECT_FALSE(Node::AcceptVolume(surface));
  EXPECT_FALSE(Node::AcceptVolume(nullptr));
  EXPECT_TRUE(Node::AcceptSurface(surface));
  EXPECT_FALSE(Node::AcceptSurface(volume));
  EXPECT_FALSE(Node::AcceptSurface(nullptr));

  Node* node = Node::New();
  EXPECT_EQ(nullptr, node->GetAttribute("MaterialAttributes"));
  ASSERT_EQ(0, root->AddChild(node));
  // Joining an initialised tree gives the node its material.
  EXPECT_NE(nullptr, qxaMaterial::SafeDownCast(node->GetAttribute("MaterialAttributes")));
  node->SetVolumeLink(volume);
  // One link is not enough; data is available only once both the volume and the surface are set.
  EXPECT_FALSE(node->IsDataAvailable());
  // The result is ignored: asking for output with the surface still missing only has to return
  // without harm.
  node->GetOutput()->GetVTKData();
  EXPECT_STREQ("none", node->GetSurfaceName());
  EXPECT_STREQ("ct", node->GetVolumeName());
  node->SetSurfaceLink(surface);
  EXPECT_TRUE(node->IsDataAvailable());
  ASSERT_NE(nullptr, Probed(node));

  // The surface leaves the tree and is destroyed: the pipe lets go of it.
  root->RemoveChild(surface);
  EXPECT_EQ(nullptr, node->GetSurfaceLink());
  EXPECT_EQ(nullptr, node->GetProberPipe()->GetSurface());
  EXPECT_FALSE(node->IsDataAvailable());
  // The node has probed successfully before. Marking it as changed and asking again must give null
  // or empty data, not the earlier surface.
  node->Modified();
  vtkDataSet* nothing = node->GetOutput()->GetVTKData();
  EXPECT_TRUE(nothing == nullptr || nothing->GetNumberOfPoints() == 0);
  root->RemoveAllChildren();
}

// The labels of every control in the window.
void Labels(wxWindow* window, std::vector<std::string>& labels)
{
  // The window itself is tested before its children, and plain containers are passed through, so
  // labels in nested panels are found too.
  if (wxControl* control = dynamic_cast<wxControl*>(window)) {
    labels.push_back(control->GetLabel().utf8_string());
  }
  for (wxWindow* child : window->GetChildren()) {
    Labels(child, labels);
  }
}

::testing::AssertionResult Shows(wxWindow* window, const std::string& text)
{
  std::vector<std::string> labels;
  Labels(window, labels);
  for (const std::string& label : labels) {
    if (label == text) {
      return ::testing::AssertionSuccess();
    }
  }
  // On failure the message lists every label in the window, so a renamed or missing entry can be
  // seen from the test output.
  std::string all;
  for (const std::string& label : labels) {
    all += "[" + label + "]";
  }
  return ::testing::AssertionFailure() << "no label " << text << " in " << all;
}

// Searches depth first and returns the first combo box met, or null if there is none; a panel that
// gains another one ahead of the modality choice would need a more specific search.
wxComboBox* FindCombo(wxWindow* window)
{
  if (wxComboBox* combo = dynamic_cast<wxComboBox*>(window)) {
    return combo;
  }
  for (wxWindow* child : window->GetChildren()) {
    if (wxComboBox* combo = FindCombo(child)) {
      return combo;
    }
  }
  return nullptr;
}

TEST_F(VMEProber, PanelChoosesTheLinksAndTheModality)
{
  // CreateGui builds real wx controls, so the widget library has to be running before the panel is
  // made.
  ASSERT_TRUE(ruvoTestStartWidgets());
  ruvoAutoPointer<ruvoTestProberChooser> parent = ruvoTestProberChooser::New();
  ruvoVMEVolumeGray* volume = AddVolume(parent, "ct", RampImage());
  ruvoVMESurface* surface = AddSurface(parent, "bone", Sphere(2));
  Node* node = Node::New();
  ASSERT_EQ(0, parent->AddChild(node));
  // Only the volume is linked, so the panel must show one name, "ct", and "none" for the surface.
  node->SetVolumeLink(volume);

  ruvoGUI* panel = node->CreateGui();
  ASSERT_NE(nullptr, panel);
  EXPECT_TRUE(Shows(panel, "ct"));
  EXPECT_TRUE(Shows(panel, "none"));

  // The ids alone from elsewhere are not clicks.
  parent->Answer = surface;
  // This event carries the right id but no sender. An answer is ready, so if the node reacted to
  // the id alone the request count would rise.
  ruvoEvent stray(nullptr, Node::ID_SURFACE_LINK);
  node->OnEvent(&stray);
  EXPECT_EQ(0, parent->Requests);

  // The same id sent by the node's own panel is a click: the node asks its parent through OnEvent,
  // takes the answer from the event, passes it to the pipe and refreshes the label.
  ruvoEvent surfaceClick(panel, Node::ID_SURFACE_LINK);
  node->OnEvent(&surfaceClick);
  EXPECT_EQ(1, parent->Requests);
  EXPECT_EQ("Choose surface vme", parent->Title);
  EXPECT_EQ(&Node::AcceptSurface, parent->Filter);
  EXPECT_EQ(static_cast<ruvoVME*>(surface), node->GetSurfaceLink());
  EXPECT_EQ(static_cast<ruvoVME*>(surface), node->GetProberPipe()->GetSurface());
  EXPECT_TRUE(Shows(panel, "bone"));

  // No answer: the volume stays.
  parent->Answer = nullptr;
  // The request is still made, so the count reaches 2, but a null answer must not clear the
  // existing link.
  ruvoEvent volumeClick(panel, Node::ID_VOLUME_LINK);
  node->OnEvent(&volumeClick);
  EXPECT_EQ(2, parent->Requests);
  EXPECT_EQ("Choose volume vme", parent->Title);
  EXPECT_EQ(&Node::AcceptVolume, parent->Filter);
  EXPECT_EQ(static_cast<ruvoVME*>(volume), node->GetVolumeLink());

  // The combo box sets the mode, with its tag.
  wxComboBox* modality = FindCombo(panel);
  ASSERT_NE(nullptr, modality);
  ASSERT_EQ(2u, modality->GetCount());
  EXPECT_EQ("Density", modality->GetString(0).utf8_string());
  EXPECT_EQ("Distance", modality->GetString(1).utf8_string());
  modality->SetSelection(1);
  // In wx, SetSelection changes the choice without sending an event, so the command a user's pick
  // would cause is sent by hand.
  ruvoTestSendCommand(modality, wxEVT_COMBOBOX, 1);
  EXPECT_EQ(Node::DISTANCE_MODE, node->GetMode());
  EXPECT_EQ(1.0, node->GetTagArray()->GetTag("QZT_MAP_MODE")->GetValueAsDouble(0));
  EXPECT_EQ(Node::DISTANCE_MODE, node->GetProberPipe()->GetMode());

  // The panel is removed while its node still exists; the children are released after that.
  node->DeleteGui();
  parent->RemoveAllChildren();
}

} // namespace
