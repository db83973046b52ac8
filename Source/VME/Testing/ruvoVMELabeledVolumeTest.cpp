// Labelled volumes without a GUI: the label map built from the checked
// labels, the signed copy of unsigned sources, copy and compare, and round
// trips through storage documents on disk, hostile ones included.
#include "ruvoVMELabeledVolume.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "qxaVolumeMaterial.h"
#include "ruvoAutoPointer.h"
#include "ruvoMatrix.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestLog.h"
#include "ruvoTransform.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkSmartPointer.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

// SetUp calls this ahead of the first storage, and it runs again for every test of the fixture.
void RegisterLabeledClasses()
{
  ruvoTestRegisterStorageClasses();
}

// A labelled volume whose checked labels a test sets directly (the panel's
// check list is the only other way).
class CheckedLabels : public ruvoVMELabeledVolume
{
public:
  // Uses a plain new followed by MarkHeapObject, because the inherited New() would build the base
  // class, which has no SetLabels.
  static CheckedLabels* Make()
  {
    CheckedLabels* o = new CheckedLabels;
    ruvoObject::MarkHeapObject(o);
    return o;
  }
  // Replaces both lists together and keeps them parallel: entry i of m_CheckedVector belongs to
  // entry i of m_LabelNameVector. Nothing is recomputed and the LABELS tag is not touched, so a
  // test has to call GenerateLabeledVolume afterwards to see the effect.
  void SetLabels(const std::vector<std::pair<std::string, bool>>& labels)
  {
    m_LabelNameVector.clear();
    m_CheckedVector.clear();
    for (const auto& label : labels) {
      m_LabelNameVector.emplace_back(label.first.c_str());
      m_CheckedVector.push_back(label.second);
    }
  }
};

// An image of the values along x (one row, one slice) with scalars of the
// given VTK type.
vtkSmartPointer<vtkImageData> Row(const std::vector<double>& values, int type = VTK_FLOAT)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(static_cast<int>(values.size()), 1, 1);
  // CreateDataArray hands over a reference that is ours. SetScalars makes the image hold its own,
  // so the Delete below drops only ours and the array lives on with the image.
  vtkDataArray* scalars = vtkDataArray::CreateDataArray(type);
  scalars->SetName("density");
  scalars->SetNumberOfTuples(static_cast<vtkIdType>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) {
    scalars->SetComponent(static_cast<vtkIdType>(i), 0, values[i]);
  }
  image->GetPointData()->SetScalars(scalars);
  scalars->Delete();
  return image;
}

// Reads the first component of each scalar tuple as a double. A null data set, or one without
// scalars, gives an empty vector, so a comparison fails with a readable message instead of
// crashing.
std::vector<double> Values(vtkDataSet* data)
{
  std::vector<double> values;
  vtkDataArray* scalars = data != nullptr ? data->GetPointData()->GetScalars() : nullptr;
  for (vtkIdType i = 0; scalars != nullptr && i < scalars->GetNumberOfTuples(); ++i) {
    values.push_back(scalars->GetComponent(i, 0));
  }
  return values;
}

// Elements 3 and 7 are the x and y translation of the row-major 4x4 matrix. Element 0 is set to 2
// as well, so comparing two poses covers more than the translation.
ruvoMatrix Pose(double x, double y)
{
  ruvoMatrix m;
  m.GetElements()[3] = x;
  m.GetElements()[7] = y;
  m.GetElements()[0] = 2.0;
  // The elements were written through a raw pointer, which the matrix cannot notice by itself.
  m.Modified();
  return m;
}

// An absent LABELS tag and a tag with no components both give an empty list. Tests that need to
// tell them apart ask IsTagPresent.
std::vector<std::string> Components(ruvoVME* node)
{
  std::vector<std::string> list;
  if (ruvoTagItem* tag = node->GetTagArray()->GetTag("LABELS")) {
    for (int i = 0; i < tag->GetNumberOfComponents(); ++i) {
      list.emplace_back(tag->GetValue(i));
    }
  }
  return list;
}

// The values sit on and next to the bounds used by the labels below: 99 and 100, 200 and 201, 250
// as a range of one value, and -5 and 0 for truncation. The expected tables follow this order.
const std::vector<double> kSource = { -5, 0, 99, 100, 150, 200, 201, 250, 300, 1000 };
// Shortens the expected tables. No value in kSource and no label value used in these tests equals
// it, so an unlabelled point cannot be mistaken for a copied or a labelled one.
constexpr double U = ruvoVMELabeledVolume::UNLABELED;

class LabeledVolume : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterLabeledClasses();
    m_Storage = NewStorage(m_Folder.File("labels.kdx"));
  }
  void TearDown() override
  {
    // m_Storage is the first entry of m_Storages, so this loop releases it too and it must not be
    // deleted separately.
    for (ruvoVMEStorage* storage : m_Storages) {
      storage->Delete();
    }
  }

  // The fixture keeps the storage until TearDown; callers must not delete what they get. Two
  // storages may share a path, which is how a test reads back a document another storage wrote.
  ruvoVMEStorage* NewStorage(const std::string& path)
  {
    ruvoVMEStorage* storage = ruvoVMEStorage::New();
    storage->SetURL(path.c_str());
    m_Storages.push_back(storage);
    return storage;
  }

  // A gray volume and a labelled volume linked to it, both under the root.
  CheckedLabels* MakeTree(vtkImageData* image, ruvoVMEVolumeGray** volumeOut = nullptr)
  {
    ruvoVMEVolumeGray* volume = ruvoVMEVolumeGray::New();
    volume->SetName("ct");
    EXPECT_EQ(0, volume->SetData(image, 0));
    // The order of the two AddChild calls matters: the gray volume becomes child 0 and the
    // labelled volume child 1, and the tests that restore a document look them up by these
    // positions.
    EXPECT_EQ(0, m_Storage->GetRoot()->AddChild(volume));
    CheckedLabels* labeled = CheckedLabels::Make();
    labeled->SetName("labels");
    EXPECT_EQ(0, m_Storage->GetRoot()->AddChild(labeled));
    labeled->SetLink("VolumeLink", volume);
    if (volumeOut != nullptr) {
      *volumeOut = volume;
    }
    return labeled;
  }

  // Declared first and therefore destroyed last. The storages with files in this folder are
  // already gone by then, since TearDown runs before any member is destroyed.
  ruvoTestFolder m_Folder;
  ruvoVMEStorage* m_Storage = nullptr;
  std::vector<ruvoVMEStorage*> m_Storages;
};

TEST_F(LabeledVolume, LabelMapFollowsTheCheckedLabels)
{
  struct Case
  {
    const char* Name;
    std::vector<std::pair<std::string, bool>> Labels;
    std::vector<double> Expected; // for kSource
  };
  // Bounds are cut to whole numbers: 99.9 to 200.7 becomes 99 to 200, so 99 is labelled and 201 is
  // not, and -5.9 to 0.5 becomes -5 to 0. Where ranges overlap the later label wins: 150 and 200
  // lie in both "a" and "b" and take the value of whichever stands last. Texts with fewer than
  // four words are skipped.
  const Case cases[] = {
    { "no label", {}, { U, U, U, U, U, U, U, U, U, U } },
    { "none checked", { { "bone 1 100 200", false } }, { U, U, U, U, U, U, U, U, U, U } },
    { "inclusive bounds", { { "bone 1 100 200", true } }, { U, U, U, 1, 1, 1, U, U, U, U } },
    { "later label wins",
      { { "a 1 0 200", true }, { "b 2 150 300", true } },
      { U, 1, 1, 1, 2, 2, 2, 2, 2, U } },
    { "order decides, not the value",
      { { "b 2 150 300", true }, { "a 1 0 200", true } },
      { U, 1, 1, 1, 1, 1, 2, 2, 2, U } },
    { "unchecked label takes no part",
      { { "a 1 0 200", false }, { "b 2 150 300", true } },
      { U, U, U, U, 2, 2, 2, 2, 2, U } },
    { "decimals truncated", { { "d 3 99.9 200.7", true } }, { U, U, 3, 3, 3, 3, U, U, U, U } },
    { "truncated toward zero", { { "n 4 -5.9 0.5", true } }, { 4, 4, U, U, U, U, U, U, U, U } },
    { "short texts ignored",
      { { "", true }, { "x 5", true }, { "y 6 0", true }, { "z 7 250 250", true } },
      { U, U, U, U, U, U, U, 7, U, U } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share one storage, so the nodes of the previous case are removed first.
    m_Storage->GetRoot()->RemoveAllChildren();
    ruvoVMEVolumeGray* volume = nullptr;
    CheckedLabels* labeled = MakeTree(Row(kSource), &volume);
    labeled->InitializeFromLink();
    // Right after initialization the copy holds the unlabelled value everywhere, not the source
    // values.
    EXPECT_EQ(std::vector<double>(kSource.size(), U), Values(labeled->GetLabeledData()));
    labeled->SetLabels(c.Labels);
    labeled->GenerateLabeledVolume();
    EXPECT_EQ(c.Expected, Values(labeled->GetLabeledData()));
    // The output serves the label copy; the linked volume keeps its values.
    EXPECT_EQ(c.Expected, Values(labeled->GetOutput()->GetVTKData()));
    EXPECT_EQ(kSource, Values(volume->GetOutput()->GetVTKData()));
    // Regenerating starts from the linked values again.
    labeled->GenerateLabeledVolume();
    EXPECT_EQ(c.Expected, Values(labeled->GetLabeledData()));
  }
}

TEST_F(LabeledVolume, UnsignedSourcesGetASignedCopy)
{
  struct Case
  {
    int SourceType;
    double Top; // largest value of the type (or a large one)
    int CopyType;
  };
  // The copy must hold negative values and still reach the top of the source. 255 fits a short,
  // 65535 needs an int and 4294967295 a long long. Signed char is widened too, since -1000 lies
  // below its -128. Short and float already suffice and stay as they are.
  const Case cases[] = {
    { VTK_UNSIGNED_CHAR, 255, VTK_SHORT },  { VTK_SIGNED_CHAR, 127, VTK_SHORT },
    { VTK_UNSIGNED_SHORT, 65535, VTK_INT }, { VTK_UNSIGNED_INT, 4294967295.0, VTK_LONG_LONG },
    { VTK_SHORT, 32767, VTK_SHORT },        { VTK_FLOAT, 1e6, VTK_FLOAT },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.SourceType);
    m_Storage->GetRoot()->RemoveAllChildren();
    CheckedLabels* labeled = MakeTree(Row({ 0, 7, c.Top }, c.SourceType));
    labeled->InitializeFromLink();
    vtkDataArray* scalars = labeled->GetLabeledData()->GetPointData()->GetScalars();
    EXPECT_EQ(c.CopyType, scalars->GetDataType());
    EXPECT_STREQ("density", scalars->GetName());
    EXPECT_EQ((std::vector<double>{ U, U, U }), Values(labeled->GetLabeledData()));

    // The top value of the source survives the copy and is labelled.
    const std::string top = "top 9 " + std::to_string(static_cast<long long>(c.Top)) + " " +
                            std::to_string(static_cast<long long>(c.Top));
    labeled->SetLabels({ { "seven 1 7 7", true }, { top, true } });
    labeled->GenerateLabeledVolume();
    // The 0 lies in neither range and stays unlabelled, 7 takes label 1 and the top value label 9.
    // A top value that wrapped to a negative number in the copy would miss its range.
    EXPECT_EQ((std::vector<double>{ U, 1, 9 }), Values(labeled->GetLabeledData()));
  }
}

TEST_F(LabeledVolume, LabelValuesAreClampedIntoTheCopysType)
{
  CheckedLabels* labeled = MakeTree(Row({ 0, 7 }, VTK_UNSIGNED_CHAR));
  labeled->InitializeFromLink();
  // An unsigned char source gets a short copy, which ends at -32768 and 32767. The first value
  // does not even fit an int, the second only misses the short. Each range, "0 0" and "7 7", picks
  // exactly one of the two points.
  labeled->SetLabels({ { "big 99999999999 0 0", true }, { "low -70000 7 7", true } });
  labeled->GenerateLabeledVolume();
  EXPECT_EQ((std::vector<double>{ 32767, -32768 }), Values(labeled->GetLabeledData()));
}

TEST_F(LabeledVolume, UnlinkedNodeHasNoDataAndNoLabelMap)
{
  CheckedLabels* labeled = CheckedLabels::Make();
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(labeled));
  EXPECT_FALSE(labeled->IsDataAvailable());
  // Without a link these three calls must leave the node as it was: no copy, no output data and no
  // LABELS tag.
  labeled->InitializeFromLink();
  labeled->GenerateLabeledVolume();
  labeled->GetOutput()->Update();
  EXPECT_EQ(nullptr, labeled->GetLabeledData());
  EXPECT_EQ(nullptr, labeled->GetOutput()->GetVTKData());
  EXPECT_FALSE(labeled->GetTagArray()->IsTagPresent("LABELS"));
  // Starts with an entry so that the check proves the call empties the vector, not merely that it
  // adds nothing.
  std::vector<double> stamps = { 1.0 };
  labeled->GetLocalTimeStamps(stamps);
  EXPECT_TRUE(stamps.empty());

  // Once linked, an update makes the copy, the empty tag and the material.
  ruvoVMEVolumeGray* volume = ruvoVMEVolumeGray::New();
  ASSERT_EQ(0, volume->SetData(Row(kSource), 0));
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(volume));
  labeled->SetLink("VolumeLink", volume);
  EXPECT_TRUE(labeled->IsDataAvailable());
  // InitializeFromLink is not called again here; the update alone has to do its work once the link
  // is there.
  labeled->GetOutput()->Update();
  EXPECT_EQ(std::vector<double>(kSource.size(), U), Values(labeled->GetOutput()->GetVTKData()));
  ASSERT_TRUE(labeled->GetTagArray()->IsTagPresent("LABELS"));
  EXPECT_EQ(0, labeled->GetTagArray()->GetTag("LABELS")->GetNumberOfComponents());
  EXPECT_NE(nullptr, labeled->GetAttribute("VolumeMaterialAttributes"));

  // The link gone, the copy falls back to -1000 everywhere.
  labeled->SetLabels({ { "all -1 -10000 10000", true } });
  labeled->GenerateLabeledVolume();
  EXPECT_EQ(std::vector<double>(kSource.size(), -1), Values(labeled->GetLabeledData()));
  labeled->RemoveLink("VolumeLink");
  labeled->GenerateLabeledVolume();
  EXPECT_EQ(std::vector<double>(kSource.size(), U), Values(labeled->GetLabeledData()));
}

TEST_F(LabeledVolume, CopyKeepsLinkTagsAndPoseAndCompares)
{
  ruvoVMEVolumeGray* volume = nullptr;
  CheckedLabels* labeled = MakeTree(Row(kSource), &volume);
  labeled->InitializeFromLink();
  // Written straight into the tag, so the copy has a component to carry over. The tag exists only
  // because InitializeFromLink ran before.
  labeled->GetTagArray()->GetTag("LABELS")->SetValue("bone 1 100 200", 0);
  labeled->SetMatrix(Pose(3, 4));

  ruvoAutoPointer<ruvoVMELabeledVolume> copy = ruvoVMELabeledVolume::New();
  EXPECT_FALSE(copy->Equals(labeled));
  ASSERT_EQ(0, copy->DeepCopy(labeled));
  EXPECT_TRUE(copy->Equals(labeled));
  EXPECT_TRUE(labeled->Equals(copy));
  // The copy links to the very same volume object, not to a copy of it.
  EXPECT_EQ(volume, copy->GetLink("VolumeLink"));
  EXPECT_EQ(Components(labeled), Components(copy));
  EXPECT_EQ(std::vector<double>(kSource.size(), U), Values(copy->GetLabeledData()));
  EXPECT_TRUE(copy->GetTransform()->GetMatrix()->Equals(labeled->GetTransform()->GetMatrix()));

  // Pose and link each tell them apart.
  copy->SetMatrix(Pose(3, 5));
  EXPECT_FALSE(copy->Equals(labeled));
  copy->SetMatrix(Pose(3, 4));
  EXPECT_TRUE(copy->Equals(labeled));
  ruvoVMEVolumeGray* other = ruvoVMEVolumeGray::New();
  // Holds the same values as the first volume, so only the identity of the link target can make
  // the nodes differ.
  ASSERT_EQ(0, other->SetData(Row(kSource), 0));
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(other));
  copy->SetLink("VolumeLink", other);
  EXPECT_FALSE(copy->Equals(labeled));

  // Not a labelled volume: refused.
  ruvoAutoPointer<ruvoVMEVolumeGray> gray = ruvoVMEVolumeGray::New();
  ruvoTestLog log;
  EXPECT_EQ(1, copy->DeepCopy(gray));
  EXPECT_FALSE(copy->Equals(gray));
}

TEST_F(LabeledVolume, RoundTripRestoredTwice)
{
  const std::string path = m_Folder.File("labels.kdx");
  CheckedLabels* labeled = MakeTree(Row(kSource));
  labeled->InitializeFromLink();
  // GetTag relies on the InitializeFromLink call above, which creates the LABELS tag.
  ruvoTagItem* tag = labeled->GetTagArray()->GetTag("LABELS");
  tag->SetValue("left_femur 1 100 200", 0);
  tag->SetValue("no_name 2 0 50", 1);
  labeled->SetMatrix(Pose(-1.5, 8));
  ASSERT_EQ(0, m_Storage->Store());

  ruvoVMEStorage* loaded = NewStorage(path);
  // The second pass restores into a storage that already holds the tree. It must replace that
  // tree, so the root has two children again and not four.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(0, loaded->Restore());
    ruvoVMERoot* root = loaded->GetRoot();
    ASSERT_EQ(2, root->GetNumberOfChildren());
    ruvoVMELabeledVolume* restored = ruvoVMELabeledVolume::SafeDownCast(root->GetChild(1));
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(root->GetChild(0), restored->GetLink("VolumeLink"));
    EXPECT_EQ(Components(labeled), Components(restored));
    EXPECT_TRUE(
      restored->GetTransform()->GetMatrix()->Equals(labeled->GetTransform()->GetMatrix()));
    // Each node links to the volume of its own tree, so the two targets are different objects and
    // the nodes must still compare equal.
    EXPECT_TRUE(restored->Equals(labeled));
    // The two labels are back in the tag, but none counts as checked after a restore.
    EXPECT_TRUE(restored->GetLabels().empty());
    // Every label unchecked: the map is -1000 throughout.
    restored->GetOutput()->Update();
    EXPECT_EQ(std::vector<double>(kSource.size(), U), Values(restored->GetOutput()->GetVTKData()));
  }
}

TEST_F(LabeledVolume, HostileDocumentsAreRefusedOrReadSafely)
{
  const std::string path = m_Folder.File("labels.kdx");
  CheckedLabels* labeled = MakeTree(Row(kSource));
  labeled->InitializeFromLink();
  // A text that is easy to find in the stored document, so the test can edit the component at that
  // spot.
  labeled->GetTagArray()->GetTag("LABELS")->SetValue("PLACEHOLDER", 0);
  ASSERT_EQ(0, m_Storage->Store());
  const std::string text = ruvoTestReadFile(path);
  ASSERT_NE(std::string::npos, text.find("PLACEHOLDER"));

  // Labels that are not "name value min max" are listed but label nothing.
  {
    std::string hostile = text;
    const std::size_t at = hostile.find("PLACEHOLDER");
    // Searching backwards from the component finds the nearest count before it, which belongs to
    // this tag. The count has to grow along with the components inserted below.
    const std::size_t mult = hostile.rfind("Mult=\"1\"", at);
    ASSERT_NE(std::string::npos, mult);
    // Replaces the 11 characters of PLACEHOLDER. The text closes and opens TC elements itself and
    // leaves the last one to the closing mark already there, giving four components: "x", "a b",
    // "n nan nan nan" and "v 99999999999 -1e400 1e400".
    hostile.replace(
      at, 11, "x</TC><TC>a b</TC><TC>n nan nan nan</TC><TC>v 99999999999 -1e400 1e400");
    hostile.replace(mult, 8, "Mult=\"4\"");
    const std::string hostilePath = m_Folder.File("hostile.kdx");
    ruvoTestWriteFile(hostilePath, hostile);
    ruvoVMEStorage* loaded = NewStorage(hostilePath);
    ASSERT_EQ(0, loaded->Restore());
    ruvoVMELabeledVolume* restored =
      ruvoVMELabeledVolume::SafeDownCast(loaded->GetRoot()->GetChild(1));
    ASSERT_NE(nullptr, restored);
    const std::vector<std::string> components = Components(restored);
    ASSERT_EQ(4u, components.size());
    // Checked through a copy that lists them all.
    CheckedLabels* probe = CheckedLabels::Make();
    ASSERT_EQ(0, loaded->GetRoot()->AddChild(probe));
    ASSERT_EQ(0, probe->DeepCopy(restored));
    std::vector<std::pair<std::string, bool>> all;
    for (const std::string& c : components) {
      all.emplace_back(c, true);
    }
    probe->SetLabels(all);
    probe->GenerateLabeledVolume();
    // Only the last, unbounded label matches, its value clamped into the
    // copy's (float) range of ints.
    EXPECT_EQ(std::vector<double>(kSource.size(), static_cast<float>(INT_MAX)),
              Values(probe->GetLabeledData()));
  }

  // Without its own pose the node is not restored.
  {
    std::string hostile = text;
    const std::size_t node = hostile.find("ruvoVMELabeledVolume");
    ASSERT_NE(std::string::npos, node);
    // The labelled volume is the last node stored, so the last Transform in the text is its own.
    // The check that it lies after the class name guards this assumption.
    const std::size_t open = hostile.rfind("<Transform", std::string::npos);
    ASSERT_NE(std::string::npos, open);
    ASSERT_GT(open, node);
    const std::size_t close = hostile.find("</Transform>", open);
    ASSERT_NE(std::string::npos, close);
    // The 12 is the length of the closing Transform mark, so the whole element goes and the rest
    // of the document stays well formed.
    hostile.erase(open, close + 12 - open);
    const std::string hostilePath = m_Folder.File("nopose.kdx");
    ruvoTestWriteFile(hostilePath, hostile);
    ruvoVMEStorage* loaded = NewStorage(hostilePath);
    ruvoTestLog log;
    // One node without a pose makes the whole Restore report failure.
    EXPECT_NE(0, loaded->Restore());
    EXPECT_TRUE(log.Contains("Transform")) << log.Text();
  }
}

} // namespace
