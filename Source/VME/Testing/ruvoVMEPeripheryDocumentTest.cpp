// One document holding one of each periphery data object (groups, external
// data, signals, graphs and editors, attributes): restored twice it gives
// the same tree, and stored again it gives the same document.
#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "qxaApplicationLayout.h"
#include "qxaMaterialTestSupport.h"
#include "qxaVolumeMaterial.h"
#include "ruvoAttributeSegmentationVolume.h"
#include "ruvoAttributeTraceability.h"
#include "ruvoMatrix.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestLog.h"
#include "ruvoVMEAnalog.h"
#include "ruvoVMEDataTestSupport.h"
#include "ruvoVMEExternalData.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEItemScalarMatrix.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMELabeledVolume.h"
#include "ruvoVMEPolylineEditor.h"
#include "ruvoVMEPolylineGraph.h"
#include "ruvoVMERawMotionData.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEScalar.h"
#include "ruvoVMEScalarMatrix.h"
#include "ruvoVMESegmentationVolume.h"
#include "ruvoVMEStorage.h"
#include "ruvoVMESurfaceEditor.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs from SetUp, so both helper calls come before a test makes, stores or restores anything.
void RegisterPeripheryClasses()
{
  ruvoTestRegisterStorageClasses();
  qxaTestRegisterMaterials();
}

using StoragePtr = std::unique_ptr<ruvoVMEStorage, void (*)(ruvoVMEStorage*)>;

// Each call makes a separate storage with a tree of its own, already pointed at its document, so
// the original and the restored tree can be held side by side. The object is given up through
// Delete() rather than operator delete; the lambda captures nothing, so it converts to the plain
// function pointer that StoragePtr holds.
StoragePtr NewStorage(const std::string& url)
{
  StoragePtr storage(ruvoVMEStorage::New(), [](ruvoVMEStorage* s) { s->Delete(); });
  storage->SetURL(url.c_str());
  return storage;
}

// Elements 3, 7 and 11 are the last entries of the first three rows of the 4x4 matrix, its
// translation. PoseAt(4, -1, 0.5, 2) thus puts -1, 0.5 and 2 there, stamps the matrix with time 4
// and leaves the other elements as constructed.
ruvoMatrix PoseAt(double t, double x, double y, double z)
{
  ruvoMatrix m;
  m.GetElements()[3] = x;
  m.GetElements()[7] = y;
  m.GetElements()[11] = z;
  // The elements were written through a raw pointer, which the matrix cannot notice by itself.
  m.Modified();
  m.SetTimeStamp(t);
  return m;
}

// Node by node, in tree order: the same type, name, attributes, links,
// pose and data, and the same children.
void ExpectSameTree(ruvoVME* expected, ruvoVME* actual, const std::string& path = "")
{
  // A fatal failure leaves only this call, before the pointer is used below; the caller's loop
  // still goes on with the next sibling.
  ASSERT_NE(nullptr, actual) << path;
  // The path grows with the depth, so a mismatch in the motion node is reported with a path ending
  // in /group/motion.
  const std::string here = path + "/" + expected->GetName();
  EXPECT_STREQ(expected->GetTypeName(), actual->GetTypeName()) << here;
  // Nodes that compare their links by identity are compared on the links'
  // ids here, as the two trees hold different nodes.
  if (expected->IsA("ruvoVMESegmentationVolume") || expected->IsA("ruvoVMELabeledVolume")) {
    // Naming the class turns off virtual dispatch, so the base comparison runs although the node
    // is of a derived type.
    EXPECT_TRUE(expected->ruvoVME::Equals(actual)) << here;
  } else {
    EXPECT_TRUE(expected->Equals(actual)) << here;
  }
  // Fatal, because the loop uses one index on both trees and a shorter actual tree would be read
  // past its last child.
  ASSERT_EQ(expected->GetNumberOfChildren(), actual->GetNumberOfChildren()) << here;
  for (int i = 0; i < expected->GetNumberOfChildren(); ++i) {
    ExpectSameTree(expected->GetChild(i), actual->GetChild(i), here);
  }
}

// Every node of the tree, in tree order, by type name.
void TypesOf(ruvoVME* node, std::vector<std::string>& types)
{
  // A node is listed before its children, so the group is followed directly by its own two
  // children and then by its next sibling.
  types.emplace_back(node->GetTypeName());
  for (int i = 0; i < node->GetNumberOfChildren(); ++i) {
    TypesOf(node->GetChild(i), types);
  }
}

// Gives the test two folders side by side, one for the original document and one for the document
// written from the restored tree, so that both files exist at once and can be compared.
class PeripheryDocument : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterPeripheryClasses();
    m_First = m_Folder.File("first");
    m_Second = m_Folder.File("second");
    // Both folders have to be there before Populate writes scan.bin and before a storage writes
    // its document into them.
    std::filesystem::create_directory(m_First);
    std::filesystem::create_directory(m_Second);
  }

  // Builds one of each object under the storage's root.
  void Populate(ruvoVMEStorage* storage)
  {
    // The order of the AddChild calls below is the order of the type list in the test, so a node
    // added, dropped or moved here needs the same change there.
    ruvoVME* root = storage->GetRoot();

    auto* layout = qxaApplicationLayout::New();
    layout->m_AppMaximized = 1;
    layout->m_AppPosition[0] = 12;
    layout->m_AppSize[1] = 768;
    root->SetAttribute("ApplicationLayout", layout);

    ruvoVMEGroup* group = ruvoVMEGroup::New();
    group->SetName("group");
    ASSERT_EQ(0, root->AddChild(group));
    // Two poses, stamped 0 and 4, so more than one timed matrix takes part in the comparison.
    group->SetMatrix(PoseAt(0, 1, 2, 3));
    group->SetMatrix(PoseAt(4, -1, 0.5, 2));
    auto* trace = ruvoAttributeTraceability::New();
    trace->SetName("Traceability");
    trace->AddTrialEvent(
      { "Create", "op import", "file.cdb", "2026-12-16", "quorvel", "7", "operator", "true" });
    group->SetAttribute("Traceability", trace);

    ruvoVMERawMotionData* motion = ruvoVMERawMotionData::New();
    motion->SetName("motion");
    ASSERT_EQ(0, group->AddChild(motion));
    motion->SetMatrix(PoseAt(0, 0, 0, 9));

    // The file goes beside scene.kdx in the first folder, as the node names it below only by
    // "scan" and "bin", without a folder.
    ruvoTestWriteFile(m_First + "/scan.bin", "external bytes\n");
    ruvoVMEExternalData* external = ruvoVMEExternalData::New();
    external->SetName("external");
    ASSERT_EQ(0, group->AddChild(external));
    external->SetFileName("scan", "bin");

    ruvoVMEScalar* scalar = ruvoVMEScalar::New();
    scalar->SetName("scalar");
    ASSERT_EQ(0, root->AddChild(scalar));
    // 0.125 has an exact binary form and -0.007 has not, so both kinds of number go through the
    // document.
    scalar->SetData(0.125, 0);
    scalar->SetData(-7e-3, 1.5);

    vnl_matrix<double> values(3, 4);
    for (unsigned int r = 0; r < 3; ++r) {
      for (unsigned int c = 0; c < 4; ++c) {
        // Row 0 becomes 0, 0.5, 1, 1.5, row 1 becomes 10.25 to 13.25 and row 2 becomes 20.25 to
        // 23.25. All twelve values differ, so swapped rows or columns would show.
        values(r, c) = r == 0 ? 0.5 * c : 10.0 * r + c + 0.25;
      }
    }
    ruvoVMEScalarMatrix* matrix = ruvoVMEScalarMatrix::New();
    matrix->SetName("matrix");
    ASSERT_EQ(0, root->AddChild(matrix));
    ASSERT_EQ(0, matrix->SetData(values, 0.0));
    ASSERT_EQ(0, matrix->SetData(values * 2.0, 3.0));
    matrix->SetActiveScalarOnGeometry(1);

    ruvoVMEAnalog* analog = ruvoVMEAnalog::New();
    analog->SetName("emg");
    ASSERT_EQ(0, root->AddChild(analog));
    ASSERT_EQ(0, analog->SetData(values, 0.0));

    ruvoVMEVolumeGray* ct = ruvoVMEVolumeGray::New();
    ct->SetName("ct");
    vtkSmartPointer<vtkImageData> image = ruvoTestData::Image(4, 3, 5);
    vtkDataArray* voxels = image->GetPointData()->GetScalars();
    for (vtkIdType n = 0; n < voxels->GetNumberOfTuples(); ++n) {
      // Tuple n is given 10n, that is 0, 10, 20 and so on, so that a shifted or reordered copy
      // differs from the original.
      voxels->SetComponent(n, 0, 10.0 * n);
    }
    // The volume is filled and added before the two nodes that link to it, and before its material
    // is read for the labels.
    ASSERT_EQ(0, ct->SetData(image, 0, 0));
    ASSERT_EQ(0, root->AddChild(ct));

    ruvoVMESegmentationVolume* segmented = ruvoVMESegmentationVolume::New();
    segmented->SetName("segmented");
    // The attribute is fetched from the node instead of being made here, so the settings are
    // written in place and no SetAttribute call follows.
    ruvoAttributeSegmentationVolume* settings = segmented->GetSegmentationVolumeAttribute();
    settings->SetUseDoubleThreshold(1);
    settings->SetAutomaticSegmentationThresholdModality(1);
    settings->SetAutomaticSegmentationGlobalThreshold(12.25);
    settings->SetAutomaticSegmentationGlobalUpperThreshold(87.5);
    settings->AddRange(0, 1, 10, 20);
    settings->AddRange(3, 4, 310.5, 330);
    settings->AddSeed(1, 2, 3);
    ASSERT_EQ(0, segmented->SetVolumeLink(ct));
    segmented->SetMatrix(PoseAt(0, 2.5, 0, 0));
    ASSERT_EQ(0, root->AddChild(segmented));

    ruvoVMELabeledVolume* labels = ruvoVMELabeledVolume::New();
    labels->SetName("labels");
    ASSERT_EQ(0, root->AddChild(labels));
    // A new material's ranges are its defaults until read from its table
    // (as a store or a restore does); the labelled volume copies them.
    ct->GetMaterial()->UpdateFromTables();
    labels->SetLink("VolumeLink", ct);
    labels->InitializeFromLink();
    // Only the values are written here, so the tag has to exist once InitializeFromLink has run.
    // Each component holds one whole label as text with four fields parted by spaces; a space
    // inside a name would add a field.
    ruvoTagItem* tag = labels->GetTagArray()->GetTag("LABELS");
    ASSERT_NE(nullptr, tag);
    tag->SetValue("left_femur 1 100 200", 0);
    tag->SetValue("no_name 2 0 50", 1);
    labels->SetMatrix(PoseAt(0, -1.5, 8, 0));

    ruvoVMEPolylineGraph* graph = ruvoVMEPolylineGraph::New();
    graph->SetName("graph");
    ASSERT_EQ(0, root->AddChild(graph));
    // At time 0 two lines meet at vertex 2; at time 2.5 a single line runs 0, 1, 2 and back to 0,
    // a closed loop.
    ASSERT_EQ(0, graph->SetData(ruvoTestData::Poly(4, {}, { { 0, 1, 2 }, { 2, 3 } }), 0.0));
    ASSERT_EQ(0, graph->SetData(ruvoTestData::Poly(3, {}, { { 0, 1, 2, 0 } }), 2.5));

    ruvoVMEPolylineEditor* polylineEditor = ruvoVMEPolylineEditor::New();
    polylineEditor->SetName("polyline editor");
    // A hidden editor is left out of the document, and the restored root would then have fewer
    // children than the original.
    polylineEditor->SetVisibleToTraverse(true);
    ASSERT_EQ(0, root->AddChild(polylineEditor));
    // Both lines contain the segment 0-1, which a polyline graph refuses but this editor stores.
    ASSERT_EQ(0,
              polylineEditor->SetData(ruvoTestData::Poly(3, {}, { { 0, 1 }, { 0, 1, 2 } }), 1.0));

    ruvoVMESurfaceEditor* surfaceEditor = ruvoVMESurfaceEditor::New();
    surfaceEditor->SetName("surface editor");
    surfaceEditor->SetVisibleToTraverse(true);
    ASSERT_EQ(0, root->AddChild(surfaceEditor));
    ASSERT_EQ(
      0, surfaceEditor->SetData(ruvoTestData::Poly(4, {}, {}, { { 0, 1, 2 }, { 1, 2, 3 } }), 0.0));
  }

  ruvoTestFolder m_Folder;
  std::string m_First;
  std::string m_Second;
};

TEST_F(PeripheryDocument, RoundTripsUnchanged)
{
  // Gathers the messages of the whole test; its text is printed only when a store or restore
  // fails.
  ruvoTestLog log;
  StoragePtr original = NewStorage(m_First + "/scene.kdx");
  Populate(original.get());
  // The assertions inside Populate end only that function, so a half-built tree has to be caught
  // here before it is stored.
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(0, original->Store()) << log.Text();

  std::vector<std::string> types;
  TypesOf(original->GetRoot(), types);
  // Checks the original, not the copy: two trees that both lacked a type would still compare equal
  // below.
  EXPECT_EQ((std::vector<std::string>{ "ruvoVMERoot",
                                       "ruvoVMEGroup",
                                       "ruvoVMERawMotionData",
                                       "ruvoVMEExternalData",
                                       "ruvoVMEScalar",
                                       "ruvoVMEScalarMatrix",
                                       "ruvoVMEAnalog",
                                       "ruvoVMEVolumeGray",
                                       "ruvoVMESegmentationVolume",
                                       "ruvoVMELabeledVolume",
                                       "ruvoVMEPolylineGraph",
                                       "ruvoVMEPolylineEditor",
                                       "ruvoVMESurfaceEditor" }),
            types);

  StoragePtr restored = NewStorage(m_First + "/scene.kdx");
  // Both passes use the same storage, so the second one starts with a filled tree. If a restore
  // added to it instead of replacing it, the root would have 20 children instead of 10.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(0, restored->Restore()) << log.Text();
    ExpectSameTree(original->GetRoot(), restored->GetRoot());
  }

  // Stored again elsewhere, the restored tree writes the same document. The
  // editors come back hidden (they are kept only while shown), so they are
  // shown again as in the original.
  for (int i = 0; i < restored->GetRoot()->GetNumberOfChildren(); ++i) {
    ruvoVME* child = restored->GetRoot()->GetChild(i);
    if (child->IsA("ruvoVMEPolylineEditor") || child->IsA("ruvoVMESurfaceEditor")) {
      child->SetVisibleToTraverse(true);
    }
  }
  // The URL changes only after the last restore, so the tree is read from the first folder and
  // written to the second.
  restored->SetURL((m_Second + "/scene.kdx").c_str());
  ASSERT_EQ(0, restored->Store()) << log.Text();
  // Compared as whole text, so the order of the elements, the ids and the way numbers are written
  // must also come out the same.
  EXPECT_EQ(ruvoTestReadFile(m_First + "/scene.kdx"), ruvoTestReadFile(m_Second + "/scene.kdx"));
  // Nothing in this test writes scan.bin into the second folder, so the store itself has to bring
  // it along.
  EXPECT_EQ("external bytes\n", ruvoTestReadFile(m_Second + "/scan.bin"));
}

} // namespace
