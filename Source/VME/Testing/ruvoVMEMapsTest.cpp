// Maps nodes: densities of a linear ramp and distances to a threshold on a
// posed surface in a posed volume, the source volume following its link,
// copy and compare, round trips through a document on disk restored twice,
// and the panel's distance/density choice.
#include "ruvoVMEMaps.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "../../Widgets/Testing/ruvoTestEventRecorder.h"
#include "qxaMaterial.h"
#include "qxaMaterialTestSupport.h"
#include "ruvoAutoPointer.h"
#include "ruvoDataPipeCustom.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoLutPresets.h"
#include "ruvoMatrix.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMEOutputSurface.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"
#include "ruvoVMESurface.h"
#include "ruvoVMEVolumeGray.h"

#include "ruvoVMEProbeTestSupport.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkImageData.h>
#include <vtkLookupTable.h>
#include <vtkMatrix4x4.h>
#include <vtkPlaneSource.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSphereSource.h>

#include <wx/radiobox.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace probeTest;

using Node = ruvoVMEMaps;

// Runs from SetUp before each test, so the storage and material classes are registered whichever
// test is picked to run alone.
void RegisterMapsClasses()
{
  ruvoTestRegisterStorageClasses();
  qxaTestRegisterMaterials();
}

// The "Distance_density" values of the result (empty without them).
std::vector<double> Values(vtkPolyData* result)
{
  std::vector<double> values;
  vtkDataArray* array = result->GetPointData()->GetArray("Distance_density");
  // The null check sits in the loop condition, so a result that has not been mapped yet gives an
  // empty vector instead of a crash. Tests therefore assert the size, or that it is not empty,
  // before looping over the values.
  for (vtkIdType n = 0; array != nullptr && n < array->GetNumberOfTuples(); ++n) {
    values.push_back(array->GetComponent(n, 0));
  }
  return values;
}

class VMEMaps : public probeTest::TreeFixture
{
protected:
  void SetUp() override { RegisterMapsClasses(); }
  // A volume, a surface and a maps node of both under `parent`.
  Node* AddMaps(ruvoVME* parent, vtkImageData* volumeData, vtkPolyData* surfaceData)
  {
    // The order of adding matters: volume, surface and node become children 0, 1 and 2 of an empty
    // parent, and the round trip test finds them again by these indices.
    ruvoVMEVolumeGray* volume = AddVolume(parent, "ct", volumeData);
    ruvoVMESurface* surface = AddSurface(parent, "bone", surfaceData);
    Node* node = Node::New();
    node->SetName("map");
    // Both links are set before the node joins the tree. The mapped values appear later, when
    // UpdateMaps runs or the output is asked for its data.
    node->SetLink("SourceVME", volume);
    node->SetLink("MappedVME", surface);
    // EXPECT and not ASSERT, because the fatal form returns without a value and does not compile
    // in a function returning a pointer.
    EXPECT_EQ(0, parent->AddChild(node));
    return node;
  }

  ruvoTestFolder m_Folder;
};

TEST_F(VMEMaps, ANewNodeIsEmptyWithALookupTableMaterial)
{
  ruvoAutoPointer<Node> node = Node::New();
  EXPECT_STREQ("ruvoVMEMaps", node->GetTypeName());
  EXPECT_TRUE(node->GetHeapFlag());
  EXPECT_STREQ("ruvoPipeSurface", node->GetVisualPipe().GetCStr());
  EXPECT_NE(nullptr, ruvoVMEOutputSurface::SafeDownCast(node->GetOutput()));
  EXPECT_TRUE(node->GetDependsOnLinkedNode());
  EXPECT_TRUE(node->IsDataAvailable());
  ruvoAutoPointer<ruvoVME> sibling = ruvoVME::SafeDownCast(node->NewObjectInstance());
  EXPECT_NE(nullptr, Node::SafeDownCast(sibling.GetPointer()));
  EXPECT_EQ(0, node->GetDensityDistance());
  EXPECT_EQ(700, node->GetThreshold());
  EXPECT_EQ(2, node->GetMaxDistance());
  EXPECT_EQ(0, node->GetResult()->GetNumberOfPoints());

  ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(node->GetDataPipe());
  ASSERT_NE(nullptr, pipe);
  EXPECT_EQ(1, pipe->GetDependOnAbsPose());

  qxaMaterial* material = node->GetMaterial();
  ASSERT_EQ(material, node->GetAttribute("MaterialAttributes"));
  EXPECT_EQ(qxaMaterial::MATERIAL_LOOKUP_TABLE, material->m_MaterialType);
  EXPECT_EQ(0, ruvoLutPresetIndex(material->m_ColorLut));

  // Mapping without links changes nothing.
  node->UpdateMaps();
  EXPECT_EQ(0, node->GetResult()->GetNumberOfPoints());
  // The choice takes 0 for distance and 1 for density; a value outside this range is dropped and
  // the earlier choice stays.
  node->SetDensityDistance(3);
  EXPECT_EQ(0, node->GetDensityDistance());
}

// The expected density is worked out independently of the node: each result point is carried into
// the volume's frame by hand, and the ramp formula is evaluated there.
TEST_F(VMEMaps, DensityIsTheRampAtThePointsOfThePosedSurfaceInThePosedVolume)
{
  struct Case
  {
    const char* name;
    ruvoMatrix surface;
    ruvoMatrix volume;
  };
  // The cases move each side alone, then both, then turn each one, so that a pose left out,
  // applied twice or inverted on the wrong side shows up in at least one of them.
  const Case cases[] = {
    { "both at rest", Pose(0, 0, 0), Pose(0, 0, 0) },
    { "surface moved", Pose(3, -2, 1), Pose(0, 0, 0) },
    { "volume moved", Pose(0, 0, 0), Pose(-1, 4, 2) },
    { "surface turned and moved, volume moved", Pose(2, 1, -3, 90), Pose(1, -1, 0.5) },
    { "volume turned", Pose(1, 0, 0), Pose(0, 2, 0, -30) },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
    Node* node = AddMaps(root, RampImage(), Sphere(2.5));
    node->GetLink("MappedVME")->SetMatrix(c.surface);
    node->GetLink("SourceVME")->SetMatrix(c.volume);
    // A new node starts with distance, so density has to be chosen before mapping.
    node->SetDensityDistance(1);
    node->UpdateMaps();

    vtkPolyData* result = node->GetResult();
    // The counts are asserted fatally because the loop below reads one scalar for each point by
    // the same index.
    ASSERT_EQ(Sphere(2.5)->GetNumberOfPoints(), result->GetNumberOfPoints());
    vtkDataArray* scalars = result->GetPointData()->GetScalars();
    ASSERT_NE(nullptr, scalars);
    EXPECT_STREQ("Distance_density", scalars->GetName());
    ASSERT_EQ(1, scalars->GetNumberOfComponents());
    ASSERT_EQ(result->GetNumberOfPoints(), scalars->GetNumberOfTuples());

    vtkNew<vtkMatrix4x4> toVolume;
    vtkMatrix4x4::Invert(c.volume.GetVTKMatrix(), toVolume);
    // The product applies the surface's pose first and the inverse of the volume's pose second, as
    // result points stay in the surface's own frame. With the surface at (3, -2, 1) and the volume
    // at rest, (0, 0, 2.5) goes to (3, -2, 3.5); with only the volume moved to (-1, 4, 2) it goes
    // to (1, -4, 0.5). VTK builds the product aside before writing it, so the output may also be
    // an input.
    vtkMatrix4x4::Multiply4x4(toVolume, c.surface.GetVTKMatrix(), toVolume);
    for (vtkIdType n = 0; n < result->GetNumberOfPoints(); ++n) {
      double p[3], q[3];
      result->GetPoint(n, p);
      Apply(toVolume->GetData(), p, q);
      ASSERT_NEAR(Ramp(q), scalars->GetComponent(n, 0), kRampTolerance) << "point " << n;
    }
    // The output hands the result out.
    vtkDataSet* output = node->GetOutput()->GetVTKData();
    ASSERT_NE(nullptr, output);
    EXPECT_EQ(result->GetNumberOfPoints(), output->GetNumberOfPoints());
    EXPECT_STREQ("bone", node->GetMappedName());
    root->RemoveAllChildren();
  }
}

TEST_F(VMEMaps, DistanceToTheThresholdAlongTheNormals)
{
  // The node's threshold 700 lies at x = 7 of the volume's frame; the
  // maximum distance is 2.
  struct Case
  {
    const char* name;
    ruvoMatrix surface;
    ruvoMatrix volume;
    double expected;
    double tolerance;
  };
  // Distances are taken in the volume's frame. Surface at 6: 7 - 6 = 1. Surface at 2.5 in a volume
  // at -3: it lies at 5.5, so 1.5 remain. Surface at 3: 4 remain, which is cut to the maximum of
  // 2. Surface at 6 in a volume at -2: it lies at 8, past the threshold, and gets the fixed value
  // -3 rather than its depth of 1, hence the zero tolerance.
  const Case cases[] = {
    { "one ahead", Pose(6, 0, 0), Pose(0, 0, 0), 1, 0.05 },
    { "moved volume, one and a half ahead", Pose(2.5, 0, 0), Pose(-3, 0, 0), 1.5, 0.05 },
    { "too far: the maximum, up to the cell boundary", Pose(3, 0, 0), Pose(0, 0, 0), 2, 1.0 },
    { "inside already", Pose(6, 0, 0), Pose(-2, 0, 0), -3, 0 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
    // The node's threshold of 700 lies at x = 7.
    Node* node = AddMaps(root, WallImage(100.0), Square());
    node->GetLink("MappedVME")->SetMatrix(c.surface);
    node->GetLink("SourceVME")->SetMatrix(c.volume);
    // Asking the output for its data does the mapping here; UpdateMaps is not called by the test.
    // The choice is left at its default, distance.
    node->GetOutput()->GetVTKData();
    const std::vector<double> values = Values(node->GetResult());
    // Without this check an empty result would pass the loop below unnoticed.
    ASSERT_EQ(9u, values.size());
    for (double value : values) {
      EXPECT_NEAR(c.expected, value, c.tolerance);
    }
    root->RemoveAllChildren();
  }
}

TEST_F(VMEMaps, SourceVolumeFollowsItsLinkAndNeverTakesAnotherKind)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  Node* node = AddMaps(root, RampImage(), Sphere(2));
  ruvoVME* first = node->GetLink("SourceVME");
  // The same ramp raised by 100, so that after the switch each density must grow by exactly that
  // amount, for instance from 250 to 350.
  ruvoVMEVolumeGray* second = AddVolume(root, "shifted", RampImage(100));
  ruvoVMESurface* other = AddSurface(root, "other", Sphere(1));
  node->SetDensityDistance(1);
  node->UpdateMaps();
  EXPECT_EQ(first, node->GetSourceVolume());
  const std::vector<double> before = Values(node->GetResult());
  ASSERT_FALSE(before.empty());

  // The source is held while used: the tree lets go, the node keeps it.
  const int held = first->GetReferenceCount();
  node->SetLink("SourceVME", second);
  node->UpdateMaps();
  EXPECT_EQ(static_cast<ruvoVME*>(second), node->GetSourceVolume());
  EXPECT_EQ(held - 1, first->GetReferenceCount());
  const std::vector<double> after = Values(node->GetResult());
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_NEAR(before[i] + 100, after[i], 1e-3);
  }

  // A surface is no source: the link goes and the result stays.
  node->SetLink("SourceVME", other);
  node->UpdateMaps();
  EXPECT_EQ(nullptr, node->GetLink("SourceVME"));
  EXPECT_EQ(nullptr, node->GetSourceVolume());
  // Compared exactly, not within a tolerance: the old values must be left alone, not computed
  // again.
  EXPECT_EQ(after, Values(node->GetResult()));
  root->RemoveAllChildren();
}

// Counterpart of the case above: with no earlier mapping there is nothing to keep, so the refused
// source leaves no points at all. The tree is built by hand because AddMaps links a real volume.
TEST_F(VMEMaps, ASurfaceAsSourceLeavesTheResultEmpty)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoVMESurface* surface = AddSurface(root, "bone", Sphere(2));
  ruvoVMESurface* notVolume = AddSurface(root, "skin", Sphere(3));
  Node* node = Node::New();
  node->SetLink("SourceVME", notVolume);
  node->SetLink("MappedVME", surface);
  ASSERT_EQ(0, root->AddChild(node));
  node->UpdateMaps();
  EXPECT_EQ(nullptr, node->GetLink("SourceVME"));
  EXPECT_EQ(0, node->GetResult()->GetNumberOfPoints());
  root->RemoveAllChildren();
}

TEST_F(VMEMaps, RoundTripRestoredTwice)
{
  const std::string path = m_Folder.File("maps.kdx");
  ruvoVMEStorage* storage = NewStorage(path);
  Node* node = AddMaps(storage->GetRoot(), WallImage(100.0), Square());
  node->GetLink("MappedVME")->SetMatrix(Pose(6, 0, 0));
  // A pose other than identity, so that a transform lost on the way through the document is
  // noticed.
  node->SetMatrix(Pose(1, 2, 3, 20));
  node->GetOutput()->GetVTKData();
  const std::vector<double> values = Values(node->GetResult());
  ASSERT_EQ(9u, values.size());
  ASSERT_EQ(0, storage->Store());
  const std::string document = ruvoTestReadFile(path);
  EXPECT_NE(std::string::npos, document.find("<Transform"));

  ruvoVMEStorage* loaded = NewStorage(path);
  // The same storage object restores twice. Three children in the second round as well show that
  // the old tree is replaced and not added to.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(0, loaded->Restore());
    ruvoVMERoot* root = loaded->GetRoot();
    ASSERT_EQ(3, root->GetNumberOfChildren());
    Node* restored = Node::SafeDownCast(root->GetChild(2));
    ASSERT_NE(nullptr, restored);
    // The links must lead to the siblings restored in this round, not to the nodes of the first
    // storage, which are still alive.
    EXPECT_EQ(root->GetChild(0), restored->GetLink("SourceVME"));
    EXPECT_EQ(root->GetChild(1), restored->GetLink("MappedVME"));
    EXPECT_TRUE(restored->GetTransform()->GetMatrix()->Equals(node->GetTransform()->GetMatrix()));
    EXPECT_EQ(qxaMaterial::MATERIAL_LOOKUP_TABLE, restored->GetMaterial()->m_MaterialType);
    // The mapped values are not restored from the document: the result is empty until the output
    // is asked, and is then computed again from the restored links and poses.
    EXPECT_EQ(0, restored->GetResult()->GetNumberOfPoints());
    restored->GetOutput()->GetVTKData();
    EXPECT_EQ(values, Values(restored->GetResult()));
  }

  // Without its pose the node is refused.
  std::string text = document;
  const std::size_t at = text.find("ruvoVMEMaps");
  ASSERT_NE(std::string::npos, at);
  // The search starts at the node's type name, so the transforms of the volume and the surface
  // written before it are skipped. If no opening tag is found, the next search starts past the end
  // and fails too, so the one assertion below covers both.
  const std::size_t open = text.find("<Transform", at);
  const std::size_t close = text.find("</Transform>", open);
  ASSERT_NE(std::string::npos, close);
  // The length runs to the end of the closing tag, which has 12 characters: with open at 100 and
  // close at 180, 92 characters go.
  text.erase(open, close + std::string("</Transform>").size() - open);
  ruvoTestWriteFile(path, text);
  ruvoTestLog log;
  EXPECT_NE(0, NewStorage(path)->Restore());
}

TEST_F(VMEMaps, CopyAndCompare)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  Node* node = AddMaps(root, RampImage(), Sphere(2));
  node->SetMatrix(Pose(1, 0, 0, 30));
  node->GetOutput()->GetVTKData();

  ruvoAutoPointer<Node> copy = Node::New();
  // Set on the copy alone while the source keeps distance. The copy still has density after
  // DeepCopy and still equals the source, so this choice is neither copied nor compared.
  copy->SetDensityDistance(1);
  ASSERT_EQ(0, copy->DeepCopy(node));
  EXPECT_EQ(node->GetLink("SourceVME"), copy->GetLink("SourceVME"));
  EXPECT_EQ(node->GetLink("MappedVME"), copy->GetLink("MappedVME"));
  EXPECT_STREQ("bone", copy->GetMappedName());
  EXPECT_EQ(1, copy->GetDensityDistance());
  EXPECT_EQ(qxaMaterial::MATERIAL_LOOKUP_TABLE, copy->GetMaterial()->m_MaterialType);
  EXPECT_TRUE(copy->Equals(node));
  EXPECT_TRUE(node->Equals(copy));
  // The copy mapped at once, with its own choice (density), into its own
  // result, which its output hands out.
  ASSERT_EQ(node->GetResult()->GetNumberOfPoints(), copy->GetResult()->GetNumberOfPoints());
  // The sizes were asserted equal above, so the difference lies in the values: distances in one
  // result, densities in the other.
  EXPECT_NE(Values(node->GetResult()), Values(copy->GetResult()));
  EXPECT_EQ(copy->GetResult()->GetNumberOfPoints(),
            copy->GetOutput()->GetVTKData()->GetNumberOfPoints());
  ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(copy->GetDataPipe());
  ASSERT_NE(nullptr, pipe);
  EXPECT_EQ(1, pipe->GetDependOnAbsPose());

  // The node's own pose does count in the comparison; the source is turned and moved.
  copy->SetMatrix(Pose(0, 0, 0));
  EXPECT_FALSE(copy->Equals(node));

  ruvoAutoPointer<ruvoVMEGroup> group = ruvoVMEGroup::New();
  // Created before the refused copies so that it catches their messages.
  ruvoTestLog log;
  EXPECT_EQ(1, copy->DeepCopy(group));
  EXPECT_EQ(1, copy->DeepCopy(nullptr));
  EXPECT_TRUE(log.Contains("Cannot copy VME of type ruvoVMEGroup into a VME of type ruvoVMEMaps"));
  // The name still comes from the first, successful copy; a refused one leaves it in place.
  EXPECT_STREQ("map", copy->GetName());
  EXPECT_FALSE(copy->Equals(group));
  root->RemoveAllChildren();
}

// Depth-first search that tests the window itself before its children and returns the first radio
// box found, or null. The window must not be null, as its children are read without a check.
wxRadioBox* FindRadio(wxWindow* window)
{
  if (wxRadioBox* radio = dynamic_cast<wxRadioBox*>(window)) {
    return radio;
  }
  for (wxWindow* child : window->GetChildren()) {
    if (wxRadioBox* radio = FindRadio(child)) {
      return radio;
    }
  }
  return nullptr;
}

TEST_F(VMEMaps, PanelChoiceIsEnabledWithASourceAndRemapsAtOnce)
{
  ASSERT_TRUE(ruvoTestStartWidgets());
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  Node* node = AddMaps(root, RampImage(), Sphere(2));
  ruvoGUI* panel = node->CreateGui();
  ASSERT_NE(nullptr, panel);
  wxRadioBox* radio = FindRadio(panel);
  ASSERT_NE(nullptr, radio);
  ASSERT_EQ(2u, radio->GetCount());
  EXPECT_EQ("Distance", radio->GetString(0).utf8_string());
  EXPECT_EQ("Density", radio->GetString(1).utf8_string());
  // The links are already set, but the node takes its source while mapping, so the choice stays
  // disabled until UpdateMaps has run.
  EXPECT_FALSE(radio->IsEnabled());

  node->UpdateMaps();
  EXPECT_TRUE(radio->IsEnabled());
  const std::vector<double> distances = Values(node->GetResult());

  // In wxWidgets SetSelection changes the control without sending an event, so the command is sent
  // by hand afterwards, with the selection already in place for the handler.
  radio->SetSelection(1);
  ruvoTestSendCommand(radio, wxEVT_RADIOBOX, 1);
  EXPECT_EQ(1, node->GetDensityDistance());
  const std::vector<double> densities = Values(node->GetResult());
  ASSERT_EQ(distances.size(), densities.size());
  EXPECT_NE(distances, densities);
  vtkPolyData* result = node->GetResult();
  for (vtkIdType n = 0; n < result->GetNumberOfPoints(); ++n) {
    double p[3];
    result->GetPoint(n, p);
    // Both surface and volume are at rest, so the point can go into the ramp formula without a
    // change of frame.
    EXPECT_NEAR(Ramp(p), densities[static_cast<std::size_t>(n)], kRampTolerance);
  }
  // The panel goes while its node is still in the tree; the panel and radio pointers must not be
  // used after this.
  node->DeleteGui();
  root->RemoveAllChildren();
}

} // namespace
