/*
 * Populate fills a caller's root with hand-made nodes, most of them attached through Add, and then
 * asks the factory which types are still absent and creates those by name. Derived nodes link to
 * the volume, surface, polyline and landmarks made earlier in the same function, so the order of
 * its sections matters. ExpectSameTree walks an expected and an actual tree side by side, and
 * FirstDifference does the like for two documents held as text. Problems are reported as
 * GoogleTest failures, so these helpers are meant to be called from within a running test.
 */
#ifndef ruvoVMEEveryTypeDocument_h
#define ruvoVMEEveryTypeDocument_h

// A tree holding one node of every node type the data-object factory
// registers, with data items over time, tags, links, poses and attributes,
// and the node-by-node comparison of two such trees. Shared by the data
// object tests and the console tool's tests.

#include "qxaApplicationLayout.h"
#include "qxaVolumeMaterial.h"
#include "ruvoAttributeSegmentationVolume.h"
#include "ruvoAttributeTraceability.h"
#include "ruvoMatrix.h"
#include "ruvoObjectFactory.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoVMEAnalog.h"
#include "ruvoVMEDataTestSupport.h"
#include "ruvoVMEExternalData.h"
#include "ruvoVMEFactory.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEImage.h"
#include "ruvoVMEInfoText.h"
#include "ruvoVMELabeledVolume.h"
#include "ruvoVMELandmark.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMEMaps.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEMeter.h"
#include "ruvoVMEPointCloud.h"
#include "ruvoVMEPointSet.h"
#include "ruvoVMEPolyline.h"
#include "ruvoVMEPolylineEditor.h"
#include "ruvoVMEPolylineGraph.h"
#include "ruvoVMEPolylineSpline.h"
#include "ruvoVMEProber.h"
#include "ruvoVMERawMotionData.h"
#include "ruvoVMERefSys.h"
#include "ruvoVMEScalar.h"
#include "ruvoVMEScalarMatrix.h"
#include "ruvoVMESegmentationVolume.h"
#include "ruvoVMESlicer.h"
#include "ruvoVMESurface.h"
#include "ruvoVMESurfaceEditor.h"
#include "ruvoVMESurfaceParametric.h"
#include "ruvoVMEVector.h"
#include "ruvoVMEVolumeGray.h"
#include "ruvoVMEVolumeRGB.h"
#include "ruvoVMEWrappedMeter.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace ruvoTestEveryType {

// Puts a translation into the last column of the 4 x 4 matrix, which is stored row by row, so x, y
// and z go to elements 3, 7 and 11. The elements are written directly, hence the call to Modified
// afterwards.
inline ruvoMatrix PoseAt(double t, double x, double y, double z)
{
  ruvoMatrix m;
  m.GetElements()[3] = x;
  m.GetElements()[7] = y;
  m.GetElements()[11] = z;
  m.Modified();
  m.SetTimeStamp(t);
  return m;
}

// Every node of the tree, in tree order, by type name.
inline void TypesOf(ruvoVME* node, std::vector<std::string>& types)
{
  // A node comes before its children, and names are appended to what `types` already holds. A type
  // occurs once for each node that has it.
  types.emplace_back(node->GetTypeName());
  for (int i = 0; i < node->GetNumberOfChildren(); ++i) {
    TypesOf(node->GetChild(i), types);
  }
}

// Node by node, in tree order: the same type, name, attributes, links,
// pose and data, and the same children.
inline void ExpectSameTree(ruvoVME* expected, ruvoVME* actual, const std::string& path = "")
{
  // A failed assertion leaves only this call, so the comparison of sibling nodes goes on.
  ASSERT_NE(nullptr, actual) << path;
  // The path grows with the depth, as in "/root/group/text", so a failure names the node it
  // belongs to.
  const std::string here = path + "/" + expected->GetName();
  EXPECT_STREQ(expected->GetTypeName(), actual->GetTypeName()) << here;
  // Nodes that compare their links by identity are compared on the links'
  // ids here, as the two trees hold different nodes.
  if (expected->IsA("ruvoVMESegmentationVolume") || expected->IsA("ruvoVMELabeledVolume") ||
      expected->IsA("ruvoVMEPolylineSpline") || expected->IsA("ruvoVMEProber")) {
    // The qualified call skips the class's own override and runs the base comparison, even though
    // the call is made on a derived node.
    EXPECT_TRUE(expected->ruvoVME::Equals(actual)) << here;
  } else {
    EXPECT_TRUE(expected->Equals(actual)) << here;
  }
  // Must hold before the loop, which uses the expected count to index the actual node's children.
  ASSERT_EQ(expected->GetNumberOfChildren(), actual->GetNumberOfChildren()) << here;
  for (int i = 0; i < expected->GetNumberOfChildren(); ++i) {
    ExpectSameTree(expected->GetChild(i), actual->GetChild(i), here);
  }
}

// The first line where two documents differ, or empty when they are equal.
inline std::string FirstDifference(const std::string& a, const std::string& b)
{
  // `line` counts from 1, and `start` is where the current line begins. One `start` serves both
  // texts, because they are identical up to the first difference.
  std::size_t line = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) {
      const std::size_t end = std::min(a.size(), b.size());
      // Shows the line from its beginning to at most 80 characters past the difference, without
      // going beyond the shorter text.
      const std::size_t stop = std::min(end, i + 80);
      return "line " + std::to_string(line) + ": \"" + a.substr(start, stop - start) + "\" vs \"" +
             b.substr(start, stop - start) + "\"";
    }
    if (a[i] == '\r' || a[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  // Reached when the shorter text is a beginning of the longer one, so only the sizes can still
  // differ.
  return a.size() == b.size() ? std::string() : "one document is longer";
}

// Makes a node, names it and attaches it to `parent` before returning it, so callers set its data
// while it is already in the tree. T cannot be deduced and has to be given. A refused AddChild is
// reported, but the node is returned all the same.
template<class T>
T* Add(ruvoVME* parent, const char* name)
{
  T* node = T::New();
  node->SetName(name);
  EXPECT_EQ(0, parent->AddChild(node)) << name;
  return node;
}

// Builds one node of every registered node type under `root`; `folder` is
// the document's folder (the external data's file is written there).
inline void Populate(ruvoVME* root, const std::string& folder)
{
  auto* layout = qxaApplicationLayout::New();
  layout->m_AppMaximized = 1;
  layout->m_AppPosition[0] = 12;
  layout->m_AppSize[1] = 768;
  root->SetAttribute("ApplicationLayout", layout);

  // Groups and the nodes without data.
  auto* group = Add<ruvoVMEGroup>(root, "group");
  // Two poses at times 0 and 4, so the group's matrix varies over time and a comparison has more
  // than one entry to get right.
  group->SetMatrix(PoseAt(0, 1, 2, 3));
  group->SetMatrix(PoseAt(4, -1, 0.5, 2));
  auto* trace = ruvoAttributeTraceability::New();
  trace->SetName("Traceability");
  trace->AddTrialEvent(
    { "Create", "op import", "file.cdb", "2026-12-16", "quorvel", "7", "operator", "true" });
  group->SetAttribute("Traceability", trace);
  Add<ruvoVMERawMotionData>(group, "motion")->SetMatrix(PoseAt(0, 0, 0, 9));
  {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before SetFileName names it below, with name and extension given separately.
    std::ofstream(folder + "/scan.bin") << "external bytes\n";
  }
  Add<ruvoVMEExternalData>(group, "external")->SetFileName("scan", "bin");
  ruvoTagItem tag;
  tag.SetName("NOTE");
  tag.SetValue("every type", 0);
  // A second component, so the tag is a list of values and not a single one.
  tag.SetValue("2", 1);
  Add<ruvoVMEInfoText>(group, "text")->SetText("One node of each type");
  group->GetTagArray()->SetTag(tag);

  // Signals.
  auto* scalar = Add<ruvoVMEScalar>(root, "scalar");
  scalar->SetData(0.125, 0);
  scalar->SetData(-7e-3, 1.5);
  vnl_matrix<double> values(3, 4);
  for (unsigned int r = 0; r < 3; ++r) {
    for (unsigned int c = 0; c < 4; ++c) {
      // Row 0 becomes 0, 0.5, 1, 1.5; rows 1 and 2 start at 10.25 and 20.25 and rise by one per
      // column. Each element is different, so a transposed or shifted matrix cannot compare equal.
      values(r, c) = r == 0 ? 0.5 * c : 10.0 * r + c + 0.25;
    }
  }
  auto* matrix = Add<ruvoVMEScalarMatrix>(root, "matrix");
  EXPECT_EQ(0, matrix->SetData(values, 0.0));
  // The second time step holds doubled values, which tells it apart from the first.
  EXPECT_EQ(0, matrix->SetData(values * 2.0, 3.0));
  matrix->SetActiveScalarOnGeometry(1);
  EXPECT_EQ(0, Add<ruvoVMEAnalog>(root, "emg")->SetData(values, 0.0));

  // Volumes.
  auto* ct = ruvoVMEVolumeGray::New();
  // The pointer `ct` is kept because the segmentation, labels, prober, slicer and maps nodes below
  // all link to this volume.
  ct->SetName("ct");
  vtkSmartPointer<vtkImageData> image = ruvoTestData::Image(4, 3, 5);
  vtkDataArray* voxels = image->GetPointData()->GetScalars();
  // Image fills its samples with one constant. Here the 4 * 3 * 5 = 60 voxels become 0, 10, up to
  // 590, so the volume has a real value range and each voxel can be told from the others.
  for (vtkIdType n = 0; n < voxels->GetNumberOfTuples(); ++n) {
    voxels->SetComponent(n, 0, 10.0 * n);
  }
  EXPECT_EQ(0, ct->SetData(image, 0, 0));
  EXPECT_EQ(0, root->AddChild(ct));
  auto* rgb = Add<ruvoVMEVolumeRGB>(root, "rgb");
  EXPECT_EQ(0, rgb->SetData(ruvoTestData::Grid(3).GetPointer(), 0.0));

  auto* segmented = ruvoVMESegmentationVolume::New();
  segmented->SetName("segmented");
  // These settings belong to the segmentation node itself, so the calls below change the node
  // directly and nothing has to be set back.
  ruvoAttributeSegmentationVolume* settings = segmented->GetSegmentationVolumeAttribute();
  settings->SetUseDoubleThreshold(1);
  settings->SetAutomaticSegmentationThresholdModality(1);
  settings->SetAutomaticSegmentationGlobalThreshold(12.25);
  settings->SetAutomaticSegmentationGlobalUpperThreshold(87.5);
  settings->AddRange(0, 1, 10, 20);
  settings->AddRange(3, 4, 310.5, 330);
  settings->AddSeed(1, 2, 3);
  EXPECT_EQ(0, segmented->SetVolumeLink(ct));
  segmented->SetMatrix(PoseAt(0, 2.5, 0, 0));
  EXPECT_EQ(0, root->AddChild(segmented));

  auto* labels = Add<ruvoVMELabeledVolume>(root, "labels");
  // A new material's ranges are its defaults until read from its table
  // (as a store or a restore does); the labelled volume copies them.
  ct->GetMaterial()->UpdateFromTables();
  // The link has to be in place first, as InitializeFromLink takes its values from the linked
  // volume.
  labels->SetLink("VolumeLink", ct);
  labels->InitializeFromLink();
  // The two label texts are written into the volume's existing tag. If that tag is absent, the
  // test fails with a message and the remaining nodes are still built.
  if (ruvoTagItem* item = labels->GetTagArray()->GetTag("LABELS")) {
    item->SetValue("left_femur 1 100 200", 0);
    item->SetValue("no_name 2 0 50", 1);
  } else {
    ADD_FAILURE() << "the labelled volume has no LABELS tag";
  }
  labels->SetMatrix(PoseAt(0, -1.5, 8, 0));

  // Surfaces, meshes, images and point data.
  auto* surface = Add<ruvoVMESurface>(root, "surface");
  EXPECT_EQ(0, surface->SetData(ruvoTestData::Poly(4, {}, {}, { { 0, 1, 2 }, { 1, 2, 3 } }), 0.0));
  surface->SetMatrix(PoseAt(0, 0.5, 0.5, 0.5));
  auto* generic = Add<ruvoVMEGeneric>(root, "generic");
  EXPECT_EQ(0, generic->SetData(ruvoTestData::Poly(3, { { 0 }, { 1 } }), 0.0));
  // Another shape at time 1: two points in a single vertex cell, against three points in two cells
  // at time 0.
  EXPECT_EQ(0, generic->SetData(ruvoTestData::Poly(2, { { 0, 1 } }), 1.0));
  EXPECT_EQ(0, Add<ruvoVMEMesh>(root, "mesh")->SetData(ruvoTestData::Unstructured(), 0.0));
  EXPECT_EQ(0, Add<ruvoVMEImage>(root, "image")->SetData(ruvoTestData::Image(3, 2, 1), 0.0));
  EXPECT_EQ(0,
            Add<ruvoVMEPointCloud>(root, "cloud")
              ->SetData(ruvoTestData::Poly(3, { { 0 }, { 1 }, { 2 } }), 0.0));
  EXPECT_EQ(
    0, Add<ruvoVMEPointSet>(root, "points")->SetData(ruvoTestData::Poly(2, { { 0 }, { 1 } }), 0.0));
  EXPECT_EQ(
    0, Add<ruvoVMEVector>(root, "vector")->SetData(ruvoTestData::Poly(2, {}, { { 0, 1 } }), 0.0));
  auto* polyline = Add<ruvoVMEPolyline>(root, "polyline");
  EXPECT_EQ(0, polyline->SetData(ruvoTestData::Poly(4, {}, { { 0, 1, 2, 3 } }), 0.0));
  auto* parametric = Add<ruvoVMESurfaceParametric>(root, "parametric");
  parametric->SetGeometryType(1);
  parametric->SetConeHeight(3.5);
  parametric->SetConeRadius(1.25);

  auto* graph = Add<ruvoVMEPolylineGraph>(root, "graph");
  EXPECT_EQ(0, graph->SetData(ruvoTestData::Poly(4, {}, { { 0, 1, 2 }, { 2, 3 } }), 0.0));
  // The graph changes its form over time, from two lines meeting at point 2 to a closed triangle
  // of three points.
  EXPECT_EQ(0, graph->SetData(ruvoTestData::Poly(3, {}, { { 0, 1, 2, 0 } }), 2.5));
  auto* polylineEditor = ruvoVMEPolylineEditor::New();
  polylineEditor->SetName("polyline editor");
  polylineEditor->SetVisibleToTraverse(true);
  EXPECT_EQ(0, root->AddChild(polylineEditor));
  EXPECT_EQ(0, polylineEditor->SetData(ruvoTestData::Poly(3, {}, { { 0, 1 }, { 0, 1, 2 } }), 1.0));
  auto* surfaceEditor = ruvoVMESurfaceEditor::New();
  surfaceEditor->SetName("surface editor");
  surfaceEditor->SetVisibleToTraverse(true);
  EXPECT_EQ(0, root->AddChild(surfaceEditor));
  EXPECT_EQ(
    0, surfaceEditor->SetData(ruvoTestData::Poly(4, {}, {}, { { 0, 1, 2 }, { 1, 2, 3 } }), 0.0));

  // Landmarks, and the nodes that derive their data from linked nodes.
  auto* landmarks = Add<ruvoVMELandmarkCloud>(root, "landmarks");
  const char* names[] = { "L0", "L1", "L2" };
  // The landmarks become children of the cloud in this order, so index 0 is L0. The calls below
  // move L1 and L2 onto different axes and leave L0 where its construction put it.
  for (const char* name : names) {
    Add<ruvoVMELandmark>(landmarks, name);
  }
  EXPECT_EQ(0, landmarks->SetLandmark(1, 10, 0, 0));
  EXPECT_EQ(0, landmarks->SetLandmark(2, 0, 10, 0));
  // The meters and the reference system below link to these nodes, so the landmarks must exist
  // before them.
  ruvoVME* l0 = landmarks->GetLandmark(0);
  ruvoVME* l1 = landmarks->GetLandmark(1);
  ruvoVME* l2 = landmarks->GetLandmark(2);

  auto* spline = Add<ruvoVMEPolylineSpline>(root, "spline");
  spline->SetPolylineLink(polyline);
  spline->SetSamplesPerPoint(4);
  auto* meter = Add<ruvoVMEMeter>(root, "meter");
  // Both meters start at L0 but end at different landmarks, so a mixed-up link would show in the
  // comparison.
  meter->SetLink("StartVME", l0);
  meter->SetLink("EndVME1", l1);
  auto* wrapped = Add<ruvoVMEWrappedMeter>(root, "wrapped meter");
  wrapped->SetMeterLink("StartVME", l0);
  wrapped->SetMeterLink("EndVME1", l2);
  auto* refsys = Add<ruvoVMERefSys>(root, "refsys");
  refsys->SetScaleFactor(2.5);
  refsys->SetOriginLink(l0);
  refsys->SetPoint1Link(l1);
  refsys->SetPoint2Link(l2);
  auto* prober = Add<ruvoVMEProber>(root, "prober");
  prober->SetVolumeLink(ct);
  prober->SetSurfaceLink(surface);
  auto* slicer = Add<ruvoVMESlicer>(root, "slicer");
  slicer->SetLink("SlicedVME", ct);
  slicer->SetMatrix(PoseAt(0, 1.5, 1, 2));
  auto* maps = Add<ruvoVMEMaps>(root, "maps");
  maps->SetLink("SourceVME", ct);
  maps->SetLink("MappedVME", surface);

  // A type registered since this list was written gets a node of its own,
  // with what its construction gives it.
  std::vector<std::string> present;
  // Collected after the nodes above are in place, including the landmarks nested in their cloud,
  // so that only types without a node are left for the loop.
  TypesOf(root, present);
  const std::set<std::string> have(present.begin(), present.end());
  for (const std::string& type : ruvoVMEFactory::GetVMENames()) {
    if (have.count(type) != 0) {
      continue;
    }
    // The factory creates by type name, and the cast gives null if nothing was made or if the
    // object is not a node. Such a type is reported and passed over, so the others still get their
    // nodes.
    ruvoVME* node = ruvoVME::SafeDownCast(ruvoObjectFactory::CreateInstance(type.c_str()));
    if (node == nullptr) {
      ADD_FAILURE() << "cannot make a node of type " << type;
      continue;
    }
    // The type name doubles as the node's name, which makes such a node easy to spot in a failure
    // path.
    node->SetName(type.c_str());
    EXPECT_EQ(0, root->AddChild(node)) << type;
  }
}

} // namespace ruvoTestEveryType

#endif
