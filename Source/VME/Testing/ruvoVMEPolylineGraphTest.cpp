// The polyline graph's data test and the two hidden editing objects: what
// they accept, how they hide, and their round trip through a document.
#include "ruvoVMEPolylineGraph.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "qxaMaterial.h"
#include "qxaMaterialTestSupport.h"
#include "ruvoAutoPointer.h"
#include "ruvoDataVector.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestLog.h"
#include "ruvoVMEDataTestSupport.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMEIterator.h"
#include "ruvoVMEOutputPolyline.h"
#include "ruvoVMEOutputPolylineEditor.h"
#include "ruvoVMEOutputSurfaceEditor.h"
#include "ruvoVMEPolylineEditor.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"
#include "ruvoVMESurfaceEditor.h"

#include <gtest/gtest.h>

#include <vtkPolyData.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Cells = std::vector<std::vector<vtkIdType>>;

const char* const kWrongType =
  "Trying to set the wrong type of data inside a ruvoVMEPolylineGraph :";
// Logged for poly data that is not a valid graph, and for a null vtkPolyData, while the text above
// is for other data types. The word "fata" occurs only here, and a test below uses it to tell the
// two apart.
const char* const kNotAGraph =
  "Trying to set the wrong type of fata inside a VME Polyline :vtkPolyData";

// Gives -1 when the output holds no poly data, which keeps that case apart from poly data with 0
// points.
vtkIdType StoredPoints(ruvoVMEGeneric* node)
{
  vtkPolyData* data = vtkPolyData::SafeDownCast(node->GetOutput()->GetVTKData());
  return data != nullptr ? data->GetNumberOfPoints() : -1;
}

// Tags of a node, without making its tag array.
int TagCount(ruvoVME* node)
{
  // A node without the attribute counts as having 0 tags.
  const ruvoTagArray* tags = ruvoTagArray::SafeDownCast(node->GetAttribute("TagArray"));
  return tags != nullptr ? tags->GetNumberOfTags() : 0;
}

// One input for SetData and what it must lead to: the return value, the texts the log must contain
// and the texts it must not contain.
struct GraphDataCase
{
  const char* name;
  int points;
  Cells verts, lines, polys;
  int result;
  std::vector<std::string> messages;
  std::vector<std::string> absent;
};

// In the second case a loop 0-1-2-0 and a branch 2-3 share vertex 2, beside a line of the single
// point 4, and all of it is accepted. In the third the segment 0-1 is in both lines, so vertex 0
// gets vertex 1 as a neighbour twice, at positions 0 and 1, and the self-check fails. In the last,
// two points allow only the ids 0 and 1, so 5 is refused.
const GraphDataCase kGraphData[] = {
  { "OneLine", 3, {}, { { 0, 1, 2 } }, {}, 0, {}, {} },
  { "JunctionAndClosedLoop", 5, {}, { { 0, 1, 2, 0 }, { 2, 3 }, { 4 } }, {}, 0, {}, {} },
  { "SegmentInTwoLines",
    3,
    {},
    { { 0, 1 }, { 0, 1, 2 } },
    {},
    1,
    { "repeated vertex 1 at 0 and 1 on vertex",
      "graph self-check error: vertex 0 failed self check",
      kNotAGraph },
    {} },
  { "LineAndTriangle",
    3,
    {},
    { { 0, 1 } },
    { { 0, 1, 2 } },
    1,
    { "Input data is not polyline", kNotAGraph },
    {} },
  { "VertexCell", 2, { { 0 } }, {}, {}, 1, { kNotAGraph }, { kWrongType } },
  { "PointIdOutOfRange", 2, {}, { { 0, 5 } }, {}, 1, { kNotAGraph }, {} },
};

class PolylineGraphData : public ::testing::TestWithParam<GraphDataCase>
{};

// A line of seven points is stored first and each case is then set at the same time, 0. Accepted
// data replaces it and refused data leaves it, so there is one item either way and the point count
// tells which happened; no case has seven points itself.
TEST_P(PolylineGraphData, StoresOnlyAConsistentGraphAndKeepsOldDataOnRefusal)
{
  const GraphDataCase& c = GetParam();
  ruvoAutoPointer<ruvoVMEPolylineGraph> graph = ruvoVMEPolylineGraph::New();
  ASSERT_EQ(0, graph->SetData(ruvoTestData::Poly(7, {}, { { 0, 1, 2, 3, 4, 5, 6 } }), 0.0));
  ruvoTestLog log;
  auto data = ruvoTestData::Poly(c.points, c.verts, c.lines, c.polys);
  // The cast picks the overload for general data objects, which has to find out the type of the
  // data by itself.
  EXPECT_EQ(c.result, graph->SetData(static_cast<vtkDataObject*>(data), 0.0));
  for (const std::string& message : c.messages) {
    EXPECT_TRUE(log.Contains(message)) << "missing \"" << message << "\" in:\n" << log.Text();
  }
  for (const std::string& message : c.absent) {
    EXPECT_FALSE(log.Contains(message)) << log.Text();
  }
  EXPECT_EQ(1, graph->GetDataVector()->GetNumberOfItems());
  EXPECT_EQ(c.result == 0 ? c.points : 7, StoredPoints(graph));
}

INSTANTIATE_TEST_SUITE_P(Graphs,
                         PolylineGraphData,
                         ::testing::ValuesIn(kGraphData),
                         [](const ::testing::TestParamInfo<GraphDataCase>& info) {
                           // GoogleTest builds the test's name from this, so the names in the
                           // table must be unique and hold only letters, digits and underscores.
                           return info.param.name;
                         });

TEST(ruvoVMEPolylineGraph, PolygonsAreRefusedBeforeTheSelfCheck)
{
  ruvoAutoPointer<ruvoVMEPolylineGraph> graph = ruvoVMEPolylineGraph::New();
  ruvoTestLog log;
  // The lines alone would fail the self-check; the polygon decides first.
  EXPECT_EQ(1, graph->SetData(ruvoTestData::Poly(3, {}, {}, { { 0, 1, 2 } }).Get(), 0.0));
  EXPECT_TRUE(log.Contains(kNotAGraph));
  EXPECT_FALSE(log.Contains("failed self check"));
  EXPECT_EQ(0, graph->GetDataVector()->GetNumberOfItems());
}

TEST(ruvoVMEPolylineGraph, OtherDataAndNullAreRefusedAsTheWrongType)
{
  ruvoAutoPointer<ruvoVMEPolylineGraph> graph = ruvoVMEPolylineGraph::New();
  {
    // Each block has a log of its own, so a message from one refusal cannot satisfy the check of
    // the next.
    ruvoTestLog log;
    EXPECT_EQ(1, graph->SetData(ruvoTestData::Image(2, 2, 2).Get(), 0.0));
    EXPECT_TRUE(log.Contains(std::string(kWrongType) + "vtkImageData\n")) << log.Text();
    EXPECT_FALSE(log.Contains("fata")) << log.Text();
  }
  {
    ruvoTestLog log;
    // Null is refused through both overloads but with different messages: as a vtkDataObject it is
    // reported as the wrong type, and as a vtkPolyData below it is reported as not being a graph.
    EXPECT_EQ(1, graph->SetData(static_cast<vtkDataObject*>(nullptr), 0.0));
    EXPECT_TRUE(log.Contains(std::string(kWrongType) + "NULL\n")) << log.Text();
  }
  {
    ruvoTestLog log;
    EXPECT_EQ(1, graph->SetData(static_cast<vtkPolyData*>(nullptr), 0.0));
    EXPECT_TRUE(log.Contains("inside a VME Polyline :NULL\n")) << log.Text();
  }
  EXPECT_EQ(0, graph->GetDataVector()->GetNumberOfItems());
  EXPECT_EQ("ruvoVisualPipePolylineGraph", std::string(graph->GetVisualPipe().GetCStr()));
  EXPECT_NE(nullptr, ruvoVMEOutputPolyline::SafeDownCast(graph->GetOutput()));
}

// Returns the base type so that both editors fit the one function pointer type in EditorCase; the
// address of a New() that returns its own class would not convert to it.
ruvoVME* MakePolylineEditor()
{
  return ruvoVMEPolylineEditor::New();
}
ruvoVME* MakeSurfaceEditor()
{
  return ruvoVMESurfaceEditor::New();
}

// What the two editors differ in for the shared tests: the function that makes one and the visual
// pipe it must name.
struct EditorCase
{
  const char* name;
  ruvoVME* (*make)();
  const char* pipe;
};

const EditorCase kEditors[] = {
  { "PolylineEditor", &MakePolylineEditor, "ruvoPipePolylineGraphEditor" },
  { "SurfaceEditor", &MakeSurfaceEditor, "ruvoPipeSurfaceEditor" },
};

// No call here hides the editor, so the tag value of 0 and the cleared traverse flag come from its
// construction and hold after it has joined the tree.
TEST(ruvoVMEEditors, AreHiddenFromTheTreeAndWalksFromTheStart)
{
  for (const EditorCase& c : kEditors) {
    SCOPED_TRACE(c.name);
    ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
    root->Initialize();
    ruvoVME* editor = c.make();
    ASSERT_EQ(0, root->AddChild(editor));
    EXPECT_EQ(c.pipe, std::string(editor->GetVisualPipe().GetCStr()));
    const ruvoTagItem* tag = editor->GetTagArray()->GetTag("VISIBLE_IN_THE_TREE");
    ASSERT_NE(nullptr, tag);
    EXPECT_EQ(0.0, tag->GetValueAsDouble());
    EXPECT_FALSE(editor->GetVisibleToTraverse());

    // The iterator belongs to the caller, who has to Delete it after the walk.
    ruvoVMEIterator* walk = root->NewIterator();
    std::vector<ruvoVME*> seen;
    for (ruvoVME* node = walk->GetFirstNode(); node != nullptr; node = walk->GetNextNode()) {
      seen.push_back(node);
    }
    walk->Delete();
    // The editor was added to the root, yet the walk passes over it and ends after the root.
    EXPECT_EQ(std::vector<ruvoVME*>{ root.GetPointer() }, seen);
  }
}

TEST(ruvoVMEPolylineEditor, StoresAnyPolyDataWithoutATest)
{
  ruvoAutoPointer<ruvoVMEPolylineEditor> editor = ruvoVMEPolylineEditor::New();
  // A polygon, which the polyline graph also refuses, goes in at time 0 and the doubled segment at
  // time 1, hence the two items below.
  EXPECT_EQ(0, editor->SetData(ruvoTestData::Poly(3, {}, {}, { { 0, 1, 2 } }).Get(), 0.0));
  // A graph the polyline graph refuses.
  EXPECT_EQ(0, editor->SetData(ruvoTestData::Poly(3, {}, { { 0, 1 }, { 0, 1, 2 } }).Get(), 1.0));
  EXPECT_EQ(2, editor->GetDataVector()->GetNumberOfItems());
  EXPECT_NE(nullptr, ruvoVMEOutputPolylineEditor::SafeDownCast(editor->GetOutput()));
}

TEST(ruvoVMESurfaceEditor, TakesWhatTheSurfaceTakesAndShowsItAtOnce)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  root->Initialize();
  ruvoVMESurfaceEditor* editor = ruvoVMESurfaceEditor::New();
  ASSERT_EQ(0, root->AddChild(editor));
  // Fetched while the editor has no data. The same output object is read at the end, so new data
  // has to reach an output that already exists.
  auto* output = ruvoVMEOutputSurfaceEditor::SafeDownCast(editor->GetOutput());
  ASSERT_NE(nullptr, output);
  EXPECT_EQ(editor->GetMaterial(), output->GetMaterial());

  ruvoTestLog log;
  // A line and an image are both turned down with 1 and nothing in the log, unlike the polyline
  // graph, which logs its refusals.
  EXPECT_EQ(
    1,
    editor->SetData(static_cast<vtkDataObject*>(ruvoTestData::Poly(3, {}, { { 0, 1, 2 } })), 0.0));
  EXPECT_EQ(1, editor->SetData(static_cast<vtkDataObject*>(ruvoTestData::Image(2, 2, 2)), 0.0));
  EXPECT_EQ("", log.Text());
  EXPECT_EQ(0, editor->GetDataVector()->GetNumberOfItems());

  auto triangles = ruvoTestData::Poly(4, {}, {}, { { 0, 1, 2 }, { 1, 2, 3 } });
  EXPECT_EQ(0, editor->SetData(static_cast<vtkDataObject*>(triangles), 0.0));
  EXPECT_EQ(4, StoredPoints(editor));
  auto bigger = ruvoTestData::Poly(5, {}, {}, { { 0, 1, 2 }, { 2, 3, 4 } });
  // Replaces the four-point data at the same time, 0. The output must then show five points
  // without an update call from here.
  EXPECT_EQ(0, editor->SetData(bigger.Get(), 0.0));
  EXPECT_EQ(5, output->GetSurfaceData()->GetNumberOfPoints());
}

// Registers the classes a document of these tests names.
void RegisterGraphClasses()
{
  qxaTestRegisterMaterials();
}

using StoragePtr = std::unique_ptr<ruvoVMEStorage, void (*)(ruvoVMEStorage*)>;

// No URL is set here, so a caller has to set one before Store or Restore.
StoragePtr NewStorage()
{
  return StoragePtr(ruvoVMEStorage::New(), [](ruvoVMEStorage* s) { s->Delete(); });
}

// Registers the classes and picks the document's path before each test; the tests build their own
// storages and so decide themselves which tree reads or writes the file.
class GraphObjectsStorage : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterGraphClasses();
    m_Path = m_Folder.File("graphs.kdx");
  }

  ruvoTestFolder m_Folder;
  std::string m_Path;
};

// Covers two kinds of repetition: each pass loads the document into a new storage, and then
// restores it once more into that same, already filled one.
TEST_F(GraphObjectsStorage, EveryObjectRoundTripsAndRestoresTheSameTwice)
{
  ruvoTestLog log;
  StoragePtr storage = NewStorage();
  ruvoVMEPolylineGraph* graph = ruvoVMEPolylineGraph::New();
  graph->SetName("graph");
  ASSERT_EQ(0, storage->GetRoot()->AddChild(graph));
  ASSERT_EQ(0, graph->SetData(ruvoTestData::Poly(4, {}, { { 0, 1, 2 }, { 2, 3 } }), 0.0));
  ASSERT_EQ(0, graph->SetData(ruvoTestData::Poly(3, {}, { { 0, 1, 2, 0 } }), 2.5));
  // Shown before they join the tree, so that the document holds them;
  // restored, they are hidden again.
  ruvoVMEPolylineEditor* polylineEditor = ruvoVMEPolylineEditor::New();
  polylineEditor->SetName("polyline editor");
  polylineEditor->SetVisibleToTraverse(true);
  ASSERT_EQ(0, storage->GetRoot()->AddChild(polylineEditor));
  ASSERT_EQ(0, polylineEditor->SetData(ruvoTestData::Poly(3, {}, { { 0, 1 }, { 0, 1, 2 } }), 1.0));
  ruvoVMESurfaceEditor* surfaceEditor = ruvoVMESurfaceEditor::New();
  surfaceEditor->SetName("surface editor");
  surfaceEditor->SetVisibleToTraverse(true);
  ASSERT_EQ(0, storage->GetRoot()->AddChild(surfaceEditor));
  ASSERT_EQ(
    0, surfaceEditor->SetData(ruvoTestData::Poly(4, {}, {}, { { 0, 1, 2 }, { 1, 2, 3 } }), 0.0));
  // 0.25 has an exact binary form, so the restored opacity can be compared with plain equality.
  surfaceEditor->GetMaterial()->m_Opacity = 0.25;
  storage->SetURL(m_Path.c_str());
  ASSERT_EQ(0, storage->Store()) << log.Text();

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    StoragePtr loaded = NewStorage();
    loaded->SetURL(m_Path.c_str());
    ASSERT_EQ(0, loaded->Restore()) << log.Text();
    ASSERT_EQ(3, loaded->GetRoot()->GetNumberOfChildren()) << log.Text();
    // Listed in the order in which they were added to the root, since index i pairs each one with
    // the restored child.
    std::vector<ruvoVME*> originals = { graph, polylineEditor, surfaceEditor };
    for (int i = 0; i < 3; ++i) {
      ruvoVME* copy = loaded->GetRoot()->GetChild(i);
      SCOPED_TRACE(originals[i]->GetName());
      ASSERT_STREQ(originals[i]->GetTypeName(), copy->GetTypeName());
      // The original editors are shown and their copies hidden, so this also relies on Equals
      // leaving the traverse flag out.
      EXPECT_TRUE(originals[i]->Equals(copy));
      EXPECT_EQ(originals[i]->GetVisualPipe(), copy->GetVisualPipe());
      // Only the graph, at index 0, comes back shown; an editor is hidden by its construction and
      // the document does not change that.
      EXPECT_EQ(i == 0, copy->GetVisibleToTraverse());
      // The editors' constructor tag is not doubled by the stored one.
      EXPECT_EQ(TagCount(originals[i]), TagCount(copy));
    }
    auto* restoredGraph = ruvoVMEPolylineGraph::SafeDownCast(loaded->GetRoot()->GetChild(0));
    std::vector<double> times;
    restoredGraph->GetDataTimeStamps(times);
    EXPECT_EQ((std::vector<double>{ 0.0, 2.5 }), times);
    auto* restoredSurface = ruvoVMESurfaceEditor::SafeDownCast(loaded->GetRoot()->GetChild(2));
    ASSERT_NE(nullptr, restoredSurface);
    EXPECT_EQ(0.25, restoredSurface->GetMaterial()->m_Opacity);
    EXPECT_EQ(4, StoredPoints(restoredSurface));
    ASSERT_NE(nullptr, restoredSurface->GetTagArray()->GetTag("VISIBLE_IN_THE_TREE"));
    // Restoring the same document again gives the same tree, not a longer one.
    log.Clear();
    ASSERT_EQ(0, loaded->Restore()) << log.Text();
    EXPECT_EQ(3, loaded->GetRoot()->GetNumberOfChildren());
    // The surface editor keeps the single tag from its construction and the graph still has none,
    // so repeated restores do not pile up tags.
    EXPECT_EQ(1, TagCount(loaded->GetRoot()->GetChild(2)));
    EXPECT_EQ(0, TagCount(loaded->GetRoot()->GetChild(0)));
  }
}

// Neither editor is shown here, so the tree has three children when it is stored but the document
// brings back only the graph.
TEST_F(GraphObjectsStorage, HiddenEditorsStayOutOfADocument)
{
  StoragePtr storage = NewStorage();
  ruvoVMEPolylineGraph* graph = ruvoVMEPolylineGraph::New();
  ASSERT_EQ(0, storage->GetRoot()->AddChild(graph));
  ASSERT_EQ(0, storage->GetRoot()->AddChild(ruvoVMEPolylineEditor::New()));
  ASSERT_EQ(0, storage->GetRoot()->AddChild(ruvoVMESurfaceEditor::New()));
  storage->SetURL(m_Path.c_str());
  ASSERT_EQ(0, storage->Store());
  StoragePtr loaded = NewStorage();
  loaded->SetURL(m_Path.c_str());
  ASSERT_EQ(0, loaded->Restore());
  ASSERT_EQ(1, loaded->GetRoot()->GetNumberOfChildren());
  EXPECT_STREQ("ruvoVMEPolylineGraph", loaded->GetRoot()->GetChild(0)->GetTypeName());
}

// A stored graph document with one count or reference spoiled: the restore
// fails with a message and builds no graph.
TEST_F(GraphObjectsStorage, HostileDocumentsAreRefused)
{
  {
    // The block ends the first storage before the file is altered, so the text read below is all
    // that is kept of it.
    StoragePtr storage = NewStorage();
    ruvoVMEPolylineGraph* graph = ruvoVMEPolylineGraph::New();
    graph->SetName("graph");
    ASSERT_EQ(0, storage->GetRoot()->AddChild(graph));
    ASSERT_EQ(0, graph->SetData(ruvoTestData::Poly(3, {}, { { 0, 1, 2 } }), 0.0));
    storage->SetURL(m_Path.c_str());
    ASSERT_EQ(0, storage->Store());
  }
  const std::string good = ruvoTestReadFile(m_Path);
  struct Spoil
  {
    const char* name;
    const char* from;
    const char* to;
  };
  // Each pair changes one place in the text. The item count is matched together with the word
  // after it, because the Children element has a NumberOfItems of 1 as well. 4000000000 is above
  // 2147483647, the largest signed 32-bit number, which the child count uses as its own extreme;
  // -1 lies below any possible count.
  const Spoil spoils[] = {
    { "HugeItemCount",
      "NumberOfItems=\"1\" SingleFileMode",
      "NumberOfItems=\"4000000000\" SingleFileMode" },
    { "NegativeItemCount",
      "NumberOfItems=\"1\" SingleFileMode",
      "NumberOfItems=\"-1\" SingleFileMode" },
    { "HugeChildCount",
      "<Children NumberOfItems=\"1\">",
      "<Children NumberOfItems=\"2147483647\">" },
    { "UnknownItemType", "<VItem Type=\"ruvoVMEItemVTK\">", "<VItem Type=\"ruvoNoSuchItem\">" },
  };
  for (const Spoil& spoil : spoils) {
    SCOPED_TRACE(spoil.name);
    const std::size_t at = good.find(spoil.from);
    // Without a match nothing would be spoiled, so a change in the stored format stops the test
    // here and prints the document.
    ASSERT_NE(std::string::npos, at) << good;
    // Starts from the good text each time, so the changes do not add up from one case to the next.
    std::string bad = good;
    bad.replace(at, std::strlen(spoil.from), spoil.to);
    ruvoTestWriteFile(m_Path, bad);
    ruvoTestLog log;
    StoragePtr loaded = NewStorage();
    loaded->SetURL(m_Path.c_str());
    EXPECT_NE(0, loaded->Restore());
    // Failing is not enough: the root must also be left without a partly built child.
    EXPECT_EQ(0, loaded->GetRoot()->GetNumberOfChildren());
    EXPECT_TRUE(log.Contains("Error in: ")) << log.Text();
  }
}

// Copies into nodes that already carry what their constructor gave them, first for both editors
// and then for the graph, and compares with the source each time.
TEST(ruvoVMEGraphObjects, CopiesCompareEqualAndDifferencesShow)
{
  for (const EditorCase& c : kEditors) {
    SCOPED_TRACE(c.name);
    ruvoAutoPointer<ruvoVMEGeneric> source = ruvoVMEGeneric::SafeDownCast(c.make());
    ruvoAutoPointer<ruvoVMEGeneric> copy = ruvoVMEGeneric::SafeDownCast(c.make());
    ASSERT_EQ(0, source->SetData(ruvoTestData::Poly(3, {}, {}, { { 0, 1, 2 } }), 0.0));
    ASSERT_TRUE(copy->CanCopy(source));
    ASSERT_EQ(0, copy->DeepCopy(source));
    EXPECT_TRUE(copy->Equals(source));
    // Both nodes already had the visibility tag before the copy, so a count of 1 shows that the
    // copied tag takes its place instead of joining it.
    EXPECT_EQ(1, copy->GetTagArray()->GetNumberOfTags());
    EXPECT_EQ(source->GetVisualPipe(), copy->GetVisualPipe());
    // Adds a second item at time 1 to the copy alone, which is enough to make the two unequal.
    ASSERT_EQ(0, copy->SetData(ruvoTestData::Poly(4, {}, {}, { { 0, 1, 2 } }), 1.0));
    EXPECT_FALSE(copy->Equals(source));
  }
  ruvoAutoPointer<ruvoVMEPolylineGraph> source = ruvoVMEPolylineGraph::New();
  ruvoAutoPointer<ruvoVMEPolylineGraph> copy = ruvoVMEPolylineGraph::New();
  ASSERT_EQ(0, source->SetData(ruvoTestData::Poly(3, {}, { { 0, 1, 2 } }), 0.0));
  ASSERT_EQ(0, copy->DeepCopy(source));
  EXPECT_TRUE(copy->Equals(source));
  EXPECT_EQ(3, StoredPoints(copy));
}

} // namespace
