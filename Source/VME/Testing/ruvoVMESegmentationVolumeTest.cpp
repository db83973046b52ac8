// Segmentation volumes and their settings attribute: initialisation hands
// the settings to the pipe, copies and comparisons, the round trip of the
// node and its linked volumes through a document on disk, the attribute
// restored twice, old and hostile stored settings, and the volume choice.
#include "ruvoVMESegmentationVolume.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "qxaVolumeMaterial.h"
#include "ruvoAttributeSegmentationVolume.h"
#include "ruvoAutoPointer.h"
#include "ruvoDataPipeCustomSegmentationVolume.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoMatrix.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"
#include "ruvoTransform.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMEOutputVolume.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"
#include "ruvoVMESurface.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <wx/control.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The three sizes differ, so a mix-up of axes changes the result instead of passing unnoticed.
// Together they give 60 points.
const int NX = 4;
const int NY = 3;
const int NZ = 5;

void RegisterSegmentationClasses()
{
  ruvoTestRegisterStorageClasses();
}

// Value 10 i + 100 k at point (i, j, k).
vtkSmartPointer<vtkImageData> Ramp(double offset = 0.0)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(NX, NY, NZ);
  vtkNew<vtkDoubleArray> scalars;
  scalars->SetNumberOfTuples(NX * NY * NZ);
  for (int k = 0; k < NZ; ++k) {
    for (int j = 0; j < NY; ++j) {
      for (int i = 0; i < NX; ++i) {
        // i runs fastest, then j, then k, which is the point order of vtkImageData. Point (1, 2,
        // 3) has index 1 + 4 * (2 + 3 * 3) = 45 and, with no offset, the value 310. The value does
        // not depend on j, so all rows of a slice are alike.
        scalars->SetValue(i + NX * (j + NY * k), 10.0 * i + 100.0 * k + offset);
      }
    }
  }
  image->GetPointData()->SetScalars(scalars);
  return image;
}

// Takes the first component of each tuple, cut to int. Missing data or scalars give an empty
// vector instead of a crash, so two missing masks would compare equal; a test that compares two
// computed masks should check the size of one first.
std::vector<int> Values(vtkDataSet* data)
{
  std::vector<int> values;
  vtkDataArray* scalars =
    data != nullptr && data->GetPointData() ? data->GetPointData()->GetScalars() : nullptr;
  for (vtkIdType n = 0; scalars != nullptr && n < scalars->GetNumberOfTuples(); ++n) {
    values.push_back(static_cast<int>(scalars->GetComponent(n, 0)));
  }
  return values;
}

// The mask of the ramp for the inside test on its values.
template<class Inside>
std::vector<int> RampMask(Inside inside)
{
  std::vector<int> values;
  for (int k = 0; k < NZ; ++k) {
    for (int j = 0; j < NY; ++j) {
      for (int i = 0; i < NX; ++i) {
        // The loops nest as in Ramp, so entry n here belongs to point n of the image. The inside
        // test gets the value and the slice, since ranges apply to some slices only.
        values.push_back(inside(10.0 * i + 100.0 * k, k) ? 255 : 0);
      }
    }
  }
  return values;
}

// x goes to element 3, the x shift of a 4x4 matrix stored row by row. Element 5 lies on the
// diagonal and stretches y by 3, so the pose is more than a plain move.
ruvoMatrix Pose(double x)
{
  ruvoMatrix m;
  m.GetElements()[3] = x;
  m.GetElements()[5] = 3.0;
  // The elements were written directly through the pointer, so the change is announced by hand.
  m.Modified();
  return m;
}

// Every field set to a value of its own, double threshold on.
void Fill(ruvoAttributeSegmentationVolume* attribute)
{
  attribute->SetUseDoubleThreshold(1);
  attribute->SetAutomaticSegmentationThresholdModality(1);
  attribute->SetAutomaticSegmentationGlobalThreshold(12.25);
  attribute->SetAutomaticSegmentationGlobalUpperThreshold(87.5);
  // The two ranges leave slice 2 uncovered and differ in every number, so swapped entries or
  // swapped fields show up in ExpectSame. 310.5 also needs its fraction kept in the document.
  attribute->AddRange(0, 1, 10, 20);
  attribute->AddRange(3, 4, 310.5, 330);
  // From -0.125 to 1e10 the span holds every ramp value, 0 to 430, while still putting a sign, a
  // fraction and a large number through the document.
  attribute->SetRegionGrowingUpperThreshold(1e10);
  attribute->SetRegionGrowingLowerThreshold(-0.125);
  // Both seeds lie inside the 4 x 3 x 5 image; the second one is in its last slice, k = 4.
  attribute->AddSeed(1, 2, 3);
  attribute->AddSeed(0, 0, 4);
}

// A failed ASSERT leaves only this helper, not the calling test. The null and count checks
// therefore protect the accesses below them, but the caller carries on. Numbers are compared
// exactly, without a tolerance, so a threshold must come back as the same double.
void ExpectSame(const ruvoAttributeSegmentationVolume* a, const ruvoAttributeSegmentationVolume* b)
{
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_STREQ(a->GetName(), b->GetName());
  EXPECT_EQ(a->GetUseDoubleThreshold(), b->GetUseDoubleThreshold());
  EXPECT_EQ(a->GetAutomaticSegmentationThresholdModality(),
            b->GetAutomaticSegmentationThresholdModality());
  EXPECT_EQ(a->GetAutomaticSegmentationGlobalThreshold(),
            b->GetAutomaticSegmentationGlobalThreshold());
  EXPECT_EQ(a->GetAutomaticSegmentationGlobalUpperThreshold(),
            b->GetAutomaticSegmentationGlobalUpperThreshold());
  // The counts must agree before the loop, because it indexes both lists with the count of the
  // first.
  ASSERT_EQ(a->GetNumberOfRanges(), b->GetNumberOfRanges());
  for (int r = 0; r < a->GetNumberOfRanges(); ++r) {
    SCOPED_TRACE(r);
    const auto& x = a->GetRanges()[static_cast<std::size_t>(r)];
    const auto& y = b->GetRanges()[static_cast<std::size_t>(r)];
    EXPECT_EQ(x.m_StartSlice, y.m_StartSlice);
    EXPECT_EQ(x.m_EndSlice, y.m_EndSlice);
    EXPECT_EQ(x.m_Threshold, y.m_Threshold);
    EXPECT_EQ(x.m_UpperThreshold, y.m_UpperThreshold);
  }
  EXPECT_EQ(a->GetRegionGrowingUpperThreshold(), b->GetRegionGrowingUpperThreshold());
  EXPECT_EQ(a->GetRegionGrowingLowerThreshold(), b->GetRegionGrowingLowerThreshold());
  EXPECT_EQ(a->GetSeeds(), b->GetSeeds());
}

class VMESegmentationVolume : public ::testing::Test
{
protected:
  void SetUp() override { RegisterSegmentationClasses(); }
  // Runs even when an ASSERT ended the test early, so the storages are deleted on every path. The
  // fixture's members are destroyed only afterwards, so m_Folder outlives the storages that use
  // its paths.
  void TearDown() override
  {
    for (ruvoVMEStorage* storage : m_Storages) {
      storage->Delete();
    }
  }

  // The storage is noted for TearDown, which deletes it; a test must not delete it as well. Nodes
  // placed in its tree should not be used after that.
  ruvoVMEStorage* NewStorage(const std::string& path)
  {
    ruvoVMEStorage* storage = ruvoVMEStorage::New();
    storage->SetURL(path.c_str());
    m_Storages.push_back(storage);
    return storage;
  }

  // A gray volume with `data` under `parent`.
  ruvoVMEVolumeGray* AddVolume(ruvoVME* parent, const char* name, vtkImageData* data)
  {
    ruvoVMEVolumeGray* volume = ruvoVMEVolumeGray::New();
    volume->SetName(name);
    // EXPECT and not ASSERT, because a GoogleTest ASSERT returns without a value and cannot be
    // used in a function that returns a pointer.
    EXPECT_EQ(0, volume->SetData(data, 0, 0));
    EXPECT_EQ(0, parent->AddChild(volume));
    return volume;
  }

  // A tree under `storage`: a volume, a mask volume and a segmentation of
  // the volume with `fill`'s settings, made before the node joins the tree.
  template<class Filler>
  ruvoVMESegmentationVolume* Build(ruvoVMEStorage* storage, Filler fill)
  {
    ruvoVMERoot* root = storage->GetRoot();
    ruvoVMEVolumeGray* volume = AddVolume(root, "ct", Ramp());
    auto mask = vtkSmartPointer<vtkImageData>::New();
    mask->DeepCopy(Ramp());
    vtkDataArray* values = mask->GetPointData()->GetScalars();
    for (vtkIdType n = 0; n < values->GetNumberOfTuples(); ++n) {
      // n % NX is the i index, so the mask is 255 where i is 0 and 0 elsewhere: points 0, 4, 8 and
      // so on, 15 of the 60.
      values->SetComponent(n, 0, n % NX == 0 ? 255 : 0);
    }
    ruvoVMEVolumeGray* maskVolume = AddVolume(root, "mask", mask);
    ruvoVMESegmentationVolume* node = ruvoVMESegmentationVolume::New();
    node->SetName("segmented");
    // The settings are filled in before the links are set and before the node joins the tree, so
    // they have to survive both steps.
    fill(node->GetSegmentationVolumeAttribute());
    // The volume already has its image here. The order matters, since SetVolumeLink refuses a gray
    // volume without data.
    EXPECT_EQ(0, node->SetVolumeLink(volume));
    node->SetManualVolumeMaskLink(maskVolume);
    node->SetMatrix(Pose(2.5));
    // Added last, so the node is child 2, after the volume at 0 and the mask at 1. The round trip
    // test finds all three by these indices.
    EXPECT_EQ(0, root->AddChild(node));
    return node;
  }

  std::vector<ruvoVMEStorage*> m_Storages;
  ruvoTestFolder m_Folder;
};

TEST_F(VMESegmentationVolume, InitialisationHandsEveryRangeWithBothThresholdsToThePipe)
{
  ruvoVMEStorage* storage = NewStorage(m_Folder.File("init.kdx"));
  ruvoVMESegmentationVolume* node = Build(storage, [](ruvoAttributeSegmentationVolume* a) {
    a->SetUseDoubleThreshold(1);
    a->SetAutomaticSegmentationThresholdModality(1);
    a->AddRange(0, 1, 10, 20);
    a->AddRange(3, 4, 310, 330);
  });
  // Without the mask volume, and with no seeds in these settings, the output can be compared with
  // the thresholds alone.
  node->SetManualVolumeMaskLink(nullptr);
  ASSERT_TRUE(node->IsInitialized());
  ASSERT_NE(nullptr, node->GetAttribute("VolumeMaterialAttributes"));
  ruvoDataPipeCustomSegmentationVolume* pipe = node->GetSegmentationPipe();
  ASSERT_EQ(2u, pipe->GetRanges().size());
  EXPECT_EQ(330, pipe->GetRanges()[1].m_UpperThreshold);
  EXPECT_EQ(0, pipe->GetDependOnVMETime());
  // The mask the thresholds say: slices 0..1 from 10 to 20, 3..4 from 310 to 330.
  EXPECT_EQ(RampMask([](double v, int k) {
              // Slice 0 holds 0 to 30, so i = 1 and 2 pass. Slice 1 starts at 100 and gives
              // nothing. Slice 3 passes for 310, 320 and 330, and slice 4 starts at 400. Over
              // three rows that makes 6 + 9 = 15 points of 255.
              return (k <= 1 && v >= 10 && v <= 20) || (k >= 3 && v >= 310 && v <= 330);
            }),
            Values(node->GetOutput()->GetVTKData()));
  ASSERT_NE(nullptr, ruvoVMEOutputVolume::SafeDownCast(node->GetOutput()));

  // Initialising again gives the ranges once.
  node->ConfigurePipe();
  EXPECT_EQ(2u, pipe->GetRanges().size());
}

TEST_F(VMESegmentationVolume, RoundTripRestoredTwice)
{
  const std::string path = m_Folder.File("segmentation.kdx");
  ruvoVMEStorage* storage = NewStorage(path);
  ruvoVMESegmentationVolume* node = Build(storage, Fill);
  const std::vector<int> mask = Values(node->GetOutput()->GetVTKData());
  // Guards the comparison at the end of the test: if both nodes gave no data, two empty vectors
  // would match.
  ASSERT_EQ(static_cast<std::size_t>(NX * NY * NZ), mask.size());
  ASSERT_EQ(0, storage->Store());
  const std::string text = ruvoTestReadFile(path);
  // Entries are numbered from 0, so these keys belong to the second range and the second seed and
  // show that the lists were written beyond their first entry.
  EXPECT_NE(std::string::npos, text.find("UPPER_THRESHOLD_1"));
  EXPECT_NE(std::string::npos, text.find("SEED_1"));

  ruvoVMEStorage* loaded = NewStorage(path);
  ASSERT_EQ(0, loaded->Restore());
  // Restoring over a loaded tree must replace it. Adding to it would give six children instead of
  // three.
  ASSERT_EQ(0, loaded->Restore());
  ruvoVMERoot* root = loaded->GetRoot();
  ASSERT_EQ(3, root->GetNumberOfChildren());
  ruvoVMESegmentationVolume* restored = ruvoVMESegmentationVolume::SafeDownCast(root->GetChild(2));
  ASSERT_NE(nullptr, restored);
  EXPECT_STREQ("segmented", restored->GetName());
  ASSERT_NE(nullptr, restored->GetVolumeLink());
  // Pointers are compared, so the links must lead to the volumes of the loaded tree itself, not to
  // equal volumes elsewhere or to nodes left from the first restore.
  EXPECT_EQ(root->GetChild(0), restored->GetVolumeLink());
  EXPECT_EQ(root->GetChild(1), restored->GetManualVolumeMaskLink());
  ExpectSame(node->GetSegmentationVolumeAttribute(), restored->GetSegmentationVolumeAttribute());
  EXPECT_TRUE(node->GetOutput()->GetMatrix()->Equals(restored->GetOutput()->GetMatrix()));
  // The restored node computes the same mask.
  EXPECT_EQ(mask, Values(restored->GetOutput()->GetVTKData()));
}

TEST_F(VMESegmentationVolume, RestoreWithoutTransformFails)
{
  const std::string path = m_Folder.File("bare.kdx");
  ruvoVMEStorage* storage = NewStorage(path);
  Build(storage, Fill);
  ASSERT_EQ(0, storage->Store());
  std::string text = ruvoTestReadFile(path);
  // The search for the transform starts at the segmentation node, which passes over the transforms
  // of the volumes stored before it. Taking out one of those would test another class.
  const std::size_t node = text.find("ruvoVMESegmentationVolume");
  ASSERT_NE(std::string::npos, node);
  const std::size_t open = text.find("<Transform", node);
  ASSERT_NE(std::string::npos, open);
  const std::size_t close = text.find("</Transform>", open);
  ASSERT_NE(std::string::npos, close);
  // The length runs from the opening tag to the end of the closing tag, so the whole element goes
  // and the rest remains well-formed XML.
  text.erase(open, close + std::string("</Transform>").size() - open);
  ruvoTestWriteFile(path, text);

  ruvoTestLog log;
  ruvoVMEStorage* loaded = NewStorage(path);
  EXPECT_NE(0, loaded->Restore());
}

TEST_F(VMESegmentationVolume, CopyAndCompare)
{
  ruvoVMEStorage* storage = NewStorage(m_Folder.File("copy.kdx"));
  ruvoVMESegmentationVolume* node = Build(storage, Fill);
  // The copy never joins a tree, so the auto pointer is what holds it.
  ruvoAutoPointer<ruvoVMESegmentationVolume> copy = ruvoVMESegmentationVolume::New();
  ASSERT_EQ(0, copy->DeepCopy(node));
  // The links are copied as links: both nodes refer to the same volumes, and no second volume is
  // made.
  EXPECT_EQ(node->GetVolumeLink(), copy->GetVolumeLink());
  EXPECT_EQ(node->GetManualVolumeMaskLink(), copy->GetManualVolumeMaskLink());
  ExpectSame(node->GetSegmentationVolumeAttribute(), copy->GetSegmentationVolumeAttribute());
  EXPECT_TRUE(copy->Equals(node));
  EXPECT_EQ(Values(node->GetOutput()->GetVTKData()), Values(copy->GetOutput()->GetVTKData()));

  // Another mask makes another segmentation, and so does another pose.
  copy->SetManualVolumeMaskLink(nullptr);
  // Asked in both directions, because the missing mask is once on the left side and once on the
  // right.
  EXPECT_FALSE(copy->Equals(node));
  EXPECT_FALSE(node->Equals(copy));
  copy->SetManualVolumeMaskLink(node->GetManualVolumeMaskLink());
  // Putting the mask back makes the nodes equal again, so the mask alone caused the difference and
  // the pose below is tested from an equal start.
  EXPECT_TRUE(copy->Equals(node));
  copy->SetMatrix(Pose(-7));
  EXPECT_FALSE(copy->Equals(node));

  ruvoAutoPointer<ruvoVMEVolumeGray> other = ruvoVMEVolumeGray::New();
  ruvoTestLog log;
  // A node of another class is refused with 1, and comparing with it gives false.
  EXPECT_EQ(1, copy->DeepCopy(other));
  EXPECT_FALSE(copy->Equals(other));
}

TEST_F(VMESegmentationVolume, OnlyVolumesWithImageDataAreLinked)
{
  ruvoVMEStorage* storage = NewStorage(m_Folder.File("link.kdx"));
  ruvoVMESegmentationVolume* node = Build(storage, Fill);
  ruvoVME* volume = node->GetVolumeLink();
  ruvoAutoPointer<ruvoVMEVolumeGray> empty = ruvoVMEVolumeGray::New();
  ruvoAutoPointer<ruvoVMESurface> surface = ruvoVMESurface::New();
  // The empty volume has the right class but no image, and the surface has the wrong class. Both
  // are refused with 1, and the earlier link stays in place.
  EXPECT_EQ(1, node->SetVolumeLink(empty));
  EXPECT_EQ(1, node->SetVolumeLink(surface));
  EXPECT_EQ(volume, node->GetVolumeLink());
  EXPECT_TRUE(ruvoVMESegmentationVolume::AcceptVolume(volume));
  // The filter is wider than the link: it lets an empty gray volume through, which SetVolumeLink
  // then refuses. Code that links a chosen node must still check the result of SetVolumeLink.
  EXPECT_TRUE(ruvoVMESegmentationVolume::AcceptVolume(empty));
  EXPECT_FALSE(ruvoVMESegmentationVolume::AcceptVolume(surface));
  EXPECT_FALSE(ruvoVMESegmentationVolume::AcceptVolume(nullptr));
  EXPECT_TRUE(node->IsDataAvailable());
  ruvoAutoPointer<ruvoVMESegmentationVolume> unlinked = ruvoVMESegmentationVolume::New();
  // A node without a linked volume has nothing to segment and must say so.
  EXPECT_FALSE(unlinked->IsDataAvailable());
}

// A parent that answers volume requests from below with its own choice.
class ruvoTestChooserNode : public ruvoTestTreeNode
{
public:
  ruvoObjectMacro(ruvoTestChooserNode, ruvoTestTreeNode);

  // Only VME_CHOOSE is answered here; other events go on to the base class. The answer is written
  // into the event itself, so the asking node can read it as soon as its call returns. The title
  // and the filter are kept for the test to look at.
  void OnEvent(ruvoEventBase* event) override
  {
    ruvoEvent* e = ruvoEvent::SafeDownCast(event);
    if (e == nullptr || e->GetId() != VME_CHOOSE) {
      ruvoTestTreeNode::OnEvent(event);
      return;
    }
    ++Requests;
    Title = e->GetString() != nullptr ? e->GetString()->GetCStr() : "";
    Filter = e->GetNodeAccept();
    e->SetVme(Answer);
  }
  // Null stands for a choice that was called off. The pointer is only borrowed, so the node must
  // live as long as it may be handed out.
  ruvoVME* Answer = nullptr;
  int Requests = 0;
  std::string Title;
  ruvoEvent::NodeAcceptFunction Filter = nullptr;
};

// The labels of every control in the window.
void Labels(wxWindow* window, std::vector<std::string>& labels)
{
  // Windows that are not controls add no label but are still searched below, so controls in nested
  // panels are found too.
  if (wxControl* control = dynamic_cast<wxControl*>(window)) {
    labels.push_back(control->GetLabel().utf8_string());
  }
  for (wxWindow* child : window->GetChildren()) {
    Labels(child, labels);
  }
}

// Whether the panel shows `text` as a label.
::testing::AssertionResult Shows(wxWindow* window, const std::string& text)
{
  std::vector<std::string> labels;
  Labels(window, labels);
  // The whole label must match, so looking for "other" does not succeed on a longer text that
  // contains it.
  if (std::find(labels.begin(), labels.end(), text) != labels.end()) {
    return ::testing::AssertionSuccess();
  }
  std::string all;
  for (const std::string& label : labels) {
    // The brackets make empty labels and stray spaces visible in the failure message.
    all += "[" + label + "]";
  }
  return ::testing::AssertionFailure() << "no label " << text << " in " << all;
}

TEST_F(VMESegmentationVolume, VolumeButtonLinksTheChosenVolume)
{
  ASSERT_TRUE(ruvoTestStartGUI());
  ruvoAutoPointer<ruvoTestChooserNode> parent = ruvoTestChooserNode::New();
  // Both volumes and the segmentation node share the chooser as parent, so a request sent up from
  // the node arrives there.
  ruvoVMEVolumeGray* first = AddVolume(parent, "first", Ramp());
  ruvoVMEVolumeGray* other = AddVolume(parent, "other", Ramp(5));
  ruvoVMESegmentationVolume* node = ruvoVMESegmentationVolume::New();
  ASSERT_EQ(0, parent->AddChild(node));

  ruvoGUI* panel = node->CreateGui();
  ASSERT_NE(nullptr, panel);
  // Before anything is linked, the panel shows "none" in place of a volume name.
  EXPECT_TRUE(Shows(panel, "none"));
  ASSERT_EQ(0, node->SetVolumeLink(first));
  panel = node->CreateGui();
  EXPECT_TRUE(Shows(panel, "first"));

  // The id alone from elsewhere is not a click.
  parent->Answer = other;
  // This event carries the right id but a null sender. The node must look at the sender as well,
  // so no request goes up, although an answer is ready.
  ruvoEvent stray(nullptr, ruvoVMESegmentationVolume::ID_VOLUME_LINK);
  node->OnEvent(&stray);
  EXPECT_EQ(0, parent->Requests);

  // The same id with the panel as sender counts as a click.
  ruvoEvent click(panel, ruvoVMESegmentationVolume::ID_VOLUME_LINK);
  node->OnEvent(&click);
  EXPECT_EQ(1, parent->Requests);
  EXPECT_EQ("Choose volume vme", parent->Title);
  EXPECT_EQ(&ruvoVMESegmentationVolume::AcceptVolume, parent->Filter);
  EXPECT_EQ(static_cast<ruvoVME*>(other), node->GetVolumeLink());
  // The new link must reach the pipe too; otherwise the panel would name one volume while the mask
  // came from another.
  EXPECT_EQ(static_cast<ruvoVME*>(other), node->GetSegmentationPipe()->GetVolume());
  // The panel was not created again after the click, so its label has to be updated in place.
  EXPECT_TRUE(Shows(panel, "other"));

  // No answer: the link stays.
  parent->Answer = nullptr;
  node->OnEvent(&click);
  // The count of 2 shows that the question was asked again, so the link stayed because of the null
  // answer and not because the click was ignored.
  EXPECT_EQ(2, parent->Requests);
  EXPECT_EQ(static_cast<ruvoVME*>(other), node->GetVolumeLink());
  // The panel goes while its node still exists; after that the children leave the parent.
  node->DeleteGui();
  parent->RemoveAllChildren();
}

// ---------------------------------------------------------------------------
// The attribute through storage documents

class SegmentationAttributeStorage : public ruvoStorageTest
{
protected:
  // This override replaces the base SetUp, so the base version has to be called explicitly, and it
  // runs before the classes are registered.
  void SetUp() override
  {
    ruvoStorageTest::SetUp();
    RegisterSegmentationClasses();
  }
};

TEST_F(SegmentationAttributeStorage, EveryFieldRestoredTwice)
{
  ruvoAutoPointer<ruvoAttributeSegmentationVolume> attribute =
    ruvoAttributeSegmentationVolume::New();
  Fill(attribute);
  Write([&](ruvoStorageElement* e) { EXPECT_NE(nullptr, e->StoreObject("Attribute", attribute)); });
  ruvoAutoPointer<ruvoAttributeSegmentationVolume> restored =
    ruvoAttributeSegmentationVolume::New();
  // Both passes read into the same object. On the second one it already holds two ranges and two
  // seeds, so a restore that only appended would give four of each.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(0, Read([&](ruvoStorageElement* e) {
                EXPECT_EQ(0, e->RestoreObject("Attribute", restored.GetPointer()));
              }));
    ExpectSame(attribute, restored);
  }

  // A copy into a fresh attribute keeps every field too.
  ruvoAutoPointer<ruvoAttributeSegmentationVolume> copy =
    ruvoAttributeSegmentationVolume::SafeDownCast(attribute->MakeCopy());
  ExpectSame(attribute, copy);
}

TEST_F(SegmentationAttributeStorage, NewAttributeStoresZerosAndNoEntries)
{
  ruvoAutoPointer<ruvoAttributeSegmentationVolume> attribute =
    ruvoAttributeSegmentationVolume::New();
  EXPECT_STREQ("SegmentationVolumeData", attribute->GetName());
  const std::string text = Write(
    [&](ruvoStorageElement* e) { EXPECT_NE(nullptr, e->StoreObject("Attribute", attribute)); });
  // The closing "<" belongs to the pattern, so the stored text must be exactly 0; 0.5 would not
  // match.
  for (const char* key : { "<USE_DOUBLE_THRESHOLD>0<",
                           "<AUTOMATIC_SEGMENTATION_THRESHOLD_MODALITY>0<",
                           "<AUTOMATIC_SEGMENTATION_GLOBAL_THRESHOLD>0<",
                           "<NUM_OF_RANGES>0<",
                           "<NUM_OF_SEEDS>0<" }) {
    EXPECT_NE(std::string::npos, text.find(key)) << key << "\n" << text;
  }
  // With counts of zero, not even a first numbered entry may appear.
  EXPECT_EQ(std::string::npos, text.find("RANGE_0"));
  EXPECT_EQ(std::string::npos, text.find("SEED_0"));
}

TEST_F(SegmentationAttributeStorage, SingleThresholdAndOldDocuments)
{
  // Each case stores the same upper limits, 70 for the range and 9 for the global threshold. Only
  // the flag in front of them differs, so it alone decides whether they are kept.
  const std::string ranges =
    "<NUM_OF_RANGES>1</NUM_OF_RANGES><RANGE_0>2 3</RANGE_0>"
    "<THRESHOLD_0>50</THRESHOLD_0><UPPER_THRESHOLD_0>70</UPPER_THRESHOLD_0>"
    "<AUTOMATIC_SEGMENTATION_GLOBAL_UPPER_THRESHOLD>9"
    "</AUTOMATIC_SEGMENTATION_GLOBAL_UPPER_THRESHOLD>";
  struct Case
  {
    const char* name;
    std::string flag;
    int useDouble;
    double upper;
    double globalUpper;
    bool retroMessage;
  };
  // With the flag at 1 the upper limits come back as 70 and 9. With the flag at 0, or without any
  // flag, both come back as 0 although the document holds them. Only the missing flag marks an old
  // document and brings the message; a stored 0 does not.
  const Case cases[] = {
    { "double", "<USE_DOUBLE_THRESHOLD>1</USE_DOUBLE_THRESHOLD>", 1, 70, 9, false },
    { "single", "<USE_DOUBLE_THRESHOLD>0</USE_DOUBLE_THRESHOLD>", 0, 0, 0, false },
    { "old document", "", 0, 0, 0, true },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ruvoAutoPointer<ruvoAttributeSegmentationVolume> restored =
      ruvoAttributeSegmentationVolume::New();
    ruvoTestLog log;
    ASSERT_EQ(0,
              ReadBody("<Attribute Type=\"ruvoAttributeSegmentationVolume\"><Name>"
                       "SegmentationVolumeData</Name>" +
                         c.flag + ranges + "</Attribute>",
                       [&](ruvoStorageElement* e) {
                         EXPECT_EQ(0, e->RestoreObject("Attribute", restored.GetPointer()));
                       }));
    EXPECT_EQ(c.useDouble, restored->GetUseDoubleThreshold());
    ASSERT_EQ(1, restored->GetNumberOfRanges());
    int start = 0;
    int end = 0;
    double threshold = 0;
    EXPECT_EQ(0, restored->GetRange(0, start, end, threshold));
    EXPECT_EQ(2, start);
    EXPECT_EQ(3, end);
    EXPECT_EQ(50, threshold);
    EXPECT_EQ(c.upper, restored->GetRanges()[0].m_UpperThreshold);
    EXPECT_EQ(c.globalUpper, restored->GetAutomaticSegmentationGlobalUpperThreshold());
    EXPECT_EQ(c.retroMessage,
              log.Contains("Old file version loaded  for retro-compatility please save it again"));
    // With one range stored, 0 is the only valid index. Both neighbours, 1 and -1, are refused
    // with 1.
    EXPECT_EQ(1, restored->GetRange(1, start, end, threshold));
    EXPECT_EQ(1, restored->GetRange(-1, start, end, threshold));
  }
}

TEST_F(SegmentationAttributeStorage, HostileCountsAndEntriesAreRefused)
{
  // The name and the flag are in order, so they give no reason for a refusal.
  const std::string head =
    "<Name>SegmentationVolumeData</Name><USE_DOUBLE_THRESHOLD>1</USE_DOUBLE_THRESHOLD>";
  struct Case
  {
    const char* name;
    std::string body;
  };
  // 2000000000 still fits a 32-bit int, so it can be read as a number and must be refused as a
  // count. Entries are numbered from 0: two ranges need RANGE_1 as well, and SEED_1 does not serve
  // for a count of one. A range needs two numbers and a seed three.
  const Case cases[] = {
    { "negative range count", "<NUM_OF_RANGES>-1</NUM_OF_RANGES>" },
    { "huge range count", "<NUM_OF_RANGES>2000000000</NUM_OF_RANGES>" },
    { "range missing", "<NUM_OF_RANGES>2</NUM_OF_RANGES><RANGE_0>0 1</RANGE_0><X>1</X>" },
    { "range too short", "<NUM_OF_RANGES>1</NUM_OF_RANGES><RANGE_0>0</RANGE_0>" },
    { "huge seed count", "<NUM_OF_RANGES>0</NUM_OF_RANGES><NUM_OF_SEEDS>99999</NUM_OF_SEEDS>" },
    { "seed too short",
      "<NUM_OF_RANGES>0</NUM_OF_RANGES><NUM_OF_SEEDS>1</NUM_OF_SEEDS><SEED_0>1 2</SEED_0>" },
    { "seed missing", "<NUM_OF_SEEDS>1</NUM_OF_SEEDS><SEED_1>1 2 3</SEED_1>" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ruvoAutoPointer<ruvoAttributeSegmentationVolume> restored =
      ruvoAttributeSegmentationVolume::New();
    // The attribute starts with a range and a seed of its own. After a refusal both lists must be
    // empty, so neither old settings nor a half-read document remain.
    restored->AddRange(7, 8, 1, 2);
    restored->AddSeed(1, 1, 1);
    ruvoTestLog log;
    ReadBody("<Attribute>" + head + c.body + "</Attribute>", [&](ruvoStorageElement* e) {
      // The refusal is checked here, on the attribute's own result; what ReadBody returns is left
      // unused.
      EXPECT_NE(0, e->RestoreObject("Attribute", restored.GetPointer()));
    });
    EXPECT_EQ(0, restored->GetNumberOfRanges());
    EXPECT_TRUE(restored->GetSeeds().empty());
    EXPECT_TRUE(log.Contains("Segmentation settings refused")) << log.Text();
  }
}

TEST(ruvoAttributeSegmentationVolume, PrintShowsRangesAndSeeds)
{
  ruvoAutoPointer<ruvoAttributeSegmentationVolume> attribute =
    ruvoAttributeSegmentationVolume::New();
  Fill(attribute);
  std::ostringstream out;
  attribute->Print(out);
  const std::string text = out.str();
  // Printed entries count from 1, so "Range 2" is the range at index 1 with slices 3 to 4, and "z
  // 4" comes from the seed (0, 0, 4). The bytes C2 B0 are the degree sign in UTF-8. Modality 1 is
  // printed as RANGE. Each text is searched on its own, so the order of the lines is not tested.
  for (const char* line : { "AutomaticSegmentationThresholdModality: RANGE",
                            "Double threshold active",
                            "Global Threshold: 12.25",
                            "Range 2\xC2\xB0:",
                            "Start Slice 3",
                            "End Slice 4",
                            "Threshold 310.5",
                            "Region Growing Lower Threshold: -0.125",
                            "Seed 2\xC2\xB0:",
                            "z 4" }) {
    EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
  }
}

} // namespace
