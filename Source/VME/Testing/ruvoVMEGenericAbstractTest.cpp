/*
 * Checks how a node combines its two histories, poses in a matrix vector and items in a data
 * vector, where either may be missing. The tests set poses and data sets at chosen times, then
 * look at time bounds, animation, copies, equality, printing and moves between trees. Two kinds of
 * node serve throughout: one that starts with a data vector and one that gets it only by copying
 * another node. Expected values are picked so that the number of points or the x translation tells
 * which item or pose was used.
 */
#include "ruvoVMEGenericAbstract.h"

#include "ruvoDataVector.h"
#include "ruvoEventBase.h"
#include "ruvoMatrix.h"
#include "ruvoMatrixVector.h"
#include "ruvoTestLog.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"

#include <gtest/gtest.h>

#include <vtkDataSet.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Points lie on the x axis at 0, 1, 2 and so on. The count is the mark by which a test recognizes
// a data set, so items in one node get different counts where they must be told apart.
vtkSmartPointer<vtkPolyData> SomePoints(int count)
{
  vtkNew<vtkPoints> points;
  for (int i = 0; i < count; ++i) {
    points->InsertNextPoint(i, 0, 0);
  }
  auto data = vtkSmartPointer<vtkPolyData>::New();
  data->SetPoints(points);
  return data;
}

// Element 3 is the x translation (first row, last column). It is written straight into the array,
// which the matrix cannot notice, hence the call to Modified().
ruvoMatrix PoseAt(double t, double x = 0)
{
  ruvoMatrix m;
  m.GetElements()[3] = x;
  m.Modified();
  m.SetTimeStamp(t);
  return m;
}

// Holds one reference to a new node for the test's life.
template<class T>
class Held
{
public:
  // A node from New() is held by nobody, so the reference is taken at once. Without it, the first
  // passing Register and UnRegister pair in the code under test could destroy the node.
  Held()
    : m_Node(T::New())
  {
    m_Node->Register(nullptr);
  }
  ~Held() { m_Node->UnRegister(nullptr); }
  // Copying is ruled out because both copies would release the single reference taken by the
  // constructor.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return m_Node; }
  T* get() const { return m_Node; }

private:
  T* m_Node;
};

// A node without a pose history.
class GenericPlainNode : public ruvoVME
{
public:
  // The smallest node that can be instantiated: it ignores poses and reports no times. It serves
  // as a source that a copy must refuse.
  ruvoObjectMacro(GenericPlainNode, ruvoVME);
  void SetMatrix(const ruvoMatrix&) override {}
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override { timeStamps.clear(); }

protected:
  GenericPlainNode() = default;
};

} // namespace

TEST(ruvoVMEGenericAbstract, TimeBoundsCombineDataAndPoses)
{
  struct Case
  {
    const char* Name;
    std::vector<double> Poses;
    bool WithData;
    std::vector<double> Items;
    double Start;
    double End;
  };
  // With items but no poses the range starts at 0: items at 3 and 6 give 0 to 6, not 3 to 6. Poses
  // at -3 and -1 with items at 2 and 9 give 0 to 9. An empty data vector adds nothing, so poses at
  // 1 and 4 keep the bounds 1 and 4.
  const Case cases[] = {
    { "poses only", { 0, 5 }, false, {}, 0, 5 },
    { "poses and items", { 0, 5 }, true, { 2, 9 }, 0, 9 },
    { "negative poses", { -3, -1 }, true, { 2, 9 }, 0, 9 },
    { "empty data vector", { 1, 4 }, true, {}, 1, 4 },
    { "items inside the poses", { 0, 10 }, true, { 2, 3 }, 0, 10 },
    { "nothing", {}, false, {}, 0, 0 },
    { "items only", {}, true, { 3, 6 }, 0, 6 },
  };
  for (const Case& c : cases) {
    Held<ruvoVMEGeneric> generic;
    Held<ruvoVMEGenericAbstract> abstract;
    // The generic node has a data vector from the start and the abstract one has none, so WithData
    // selects between an empty vector and a missing one. Cases with items must set it, because the
    // items always go into the generic node.
    ruvoVMEGenericAbstract* node =
      c.WithData ? static_cast<ruvoVMEGenericAbstract*>(generic.get()) : abstract.get();
    for (double t : c.Poses) {
      node->SetMatrix(PoseAt(t));
    }
    for (double t : c.Items) {
      generic->SetData(SomePoints(1), t, ruvoVMEGeneric::VME_REFERENCE_DATA);
    }
    // Starts from values no case expects, so a bound that is left unwritten shows up as -7.
    double bounds[2] = { -7, -7 };
    node->GetLocalTimeBounds(bounds);
    EXPECT_EQ(c.Start, bounds[0]) << c.Name;
    EXPECT_EQ(c.End, bounds[1]) << c.Name;
  }
}

TEST(ruvoVMEGenericAbstract, TimeStampsAndAnimation)
{
  Held<ruvoVMEGenericAbstract> abstract;
  std::vector<double> times = { 42 };
  abstract->GetDataTimeStamps(times);
  EXPECT_EQ((std::vector<double>{ 42 }), times); // no data vector: untouched
  abstract->SetMatrix(PoseAt(1));
  // One pose is a single time stamp; a second one at another time makes the node animated.
  EXPECT_FALSE(abstract->IsAnimated());
  abstract->SetMatrix(PoseAt(3));
  EXPECT_TRUE(abstract->IsAnimated());
  abstract->GetLocalTimeStamps(times);
  // The old content, 42, is gone: this call replaces the list, unlike GetDataTimeStamps() on a
  // node without a data vector.
  EXPECT_EQ((std::vector<double>{ 1, 3 }), times);

  Held<ruvoVMEGeneric> generic;
  generic->SetMatrix(PoseAt(2));
  generic->SetData(SomePoints(1), 2, ruvoVMEGeneric::VME_REFERENCE_DATA);
  // The pose and the item share time 2 and count as one time stamp, so the node is not animated.
  // The item added at 0.5 then gives a second time.
  EXPECT_FALSE(generic->IsAnimated());
  generic->SetData(SomePoints(1), 0.5, ruvoVMEGeneric::VME_REFERENCE_DATA);
  EXPECT_TRUE(generic->IsAnimated());
  generic->GetLocalTimeStamps(times);
  // The times of poses and items are merged in ascending order without duplicates: the pose at 2
  // and the items at 2 and 0.5 give 0.5 and 2.
  EXPECT_EQ((std::vector<double>{ 0.5, 2 }), times);
  generic->GetDataTimeStamps(times);
  EXPECT_EQ((std::vector<double>{ 0.5, 2 }), times);
}

TEST(ruvoVMEGenericAbstract, DataAvailabilityAsksTheItemTheTimeSelects)
{
  // An item without data stands for data that could not be loaded.
  Held<ruvoVMEGeneric> node;
  node->SetData(SomePoints(1), 1, ruvoVMEGeneric::VME_REFERENCE_DATA);
  node->SetData(nullptr, 3, ruvoVMEGeneric::VME_REFERENCE_DATA);
  struct Case
  {
    double Time;
    bool Available;
  };
  // Times outside the items use the nearest end: 0.5 asks the item at 1, and 4 asks the item at 3.
  // Time 2 lies midway between them and is expected to ask the later one, which has no data.
  for (const Case& c : { Case{ 0.5, true },
                         Case{ 1, true },
                         Case{ 2, false },
                         Case{ 3, false },
                         Case{ 4, false } }) {
    node->SetTimeStamp(c.Time);
    EXPECT_EQ(c.Available, node->IsDataAvailable()) << "t = " << c.Time;
  }

  // Not animated: only an item at exactly the current time is asked.
  Held<ruvoVMEGeneric> still;
  still->SetData(nullptr, 2, ruvoVMEGeneric::VME_REFERENCE_DATA);
  still->SetTimeStamp(2);
  EXPECT_FALSE(still->IsDataAvailable());
  still->SetTimeStamp(5);
  // No item lies at exactly 5, so nothing is reported as missing. A node without items, or without
  // a data vector, counts as available for the same reason.
  EXPECT_TRUE(still->IsDataAvailable());

  Held<ruvoVMEGeneric> empty;
  EXPECT_TRUE(empty->IsDataAvailable());
  Held<ruvoVMEGenericAbstract> noVector;
  EXPECT_TRUE(noVector->IsDataAvailable());
}

TEST(ruvoVMEGenericAbstract, DeepCopyDuplicatesPosesAndItems)
{
  Held<ruvoVMEGeneric> source;
  source->SetName("source");
  source->SetMatrix(PoseAt(0, 1));
  source->SetMatrix(PoseAt(4, 2));
  // Kept in a variable so that the address of the data set can be compared after each copy:
  // different after a deep copy, the same after a shallow one.
  auto data = SomePoints(3);
  source->SetData(data, 0, ruvoVMEGeneric::VME_REFERENCE_DATA);
  source->SetData(SomePoints(5), 4, ruvoVMEGeneric::VME_REFERENCE_DATA);

  Held<ruvoVMEGeneric> copy;
  // An item at a time the source does not have. It must be gone after the copy, which replaces the
  // old items and does not merge them.
  copy->SetData(SomePoints(1), 9, ruvoVMEGeneric::VME_REFERENCE_DATA);
  ASSERT_EQ(0, copy->DeepCopy(source.get()));
  EXPECT_STREQ("source", copy->GetName());
  ruvoDataVector* items = copy->GetDataVector();
  ASSERT_EQ(2, items->GetNumberOfItems());
  EXPECT_EQ(nullptr, items->GetItemByTimeStamp(9));
  // The copied vector must report to its new owner; otherwise changes to the copy's items would
  // not reach the copy.
  EXPECT_EQ(copy.get(), items->GetListener());
  auto* item = ruvoVMEItemVTK::SafeDownCast(items->GetItemByTimeStamp(0));
  ASSERT_NE(nullptr, item);
  EXPECT_NE(source->GetDataVector()->GetItemByTimeStamp(0), item);
  EXPECT_NE(data.Get(), item->GetData());
  EXPECT_EQ(3, item->GetData()->GetNumberOfPoints());
  EXPECT_EQ(2, copy->GetMatrixVector()->GetNumberOfItems());
  EXPECT_NE(source->GetMatrixVector()->GetItemByIndex(1),
            copy->GetMatrixVector()->GetItemByIndex(1));
  EXPECT_EQ(2, copy->GetMatrixVector()->GetItemByIndex(1)->GetElements()[3]);
  EXPECT_TRUE(copy->Equals(source.get()));

  // A shallow copy shares the data sets.
  Held<ruvoVMEGeneric> shallow;
  ASSERT_EQ(0, shallow->ShallowCopy(source.get()));
  auto* shared = ruvoVMEItemVTK::SafeDownCast(shallow->GetDataVector()->GetItemByTimeStamp(0));
  ASSERT_NE(nullptr, shared);
  EXPECT_EQ(data.Get(), shared->GetData());

  // A node without a pose history cannot be copied in.
  ruvoTestLog log;
  Held<GenericPlainNode> plain;
  // A refused copy returns 1 and names the type in the log. The two items from the earlier copy
  // must survive it.
  EXPECT_EQ(1, copy->DeepCopy(plain.get()));
  EXPECT_TRUE(log.Contains("Cannot copy VME of type GenericPlainNode")) << log.Text();
  EXPECT_EQ(2, copy->GetDataVector()->GetNumberOfItems());
}

TEST(ruvoVMEGenericAbstract, CopyByFileLetsTheSourceFreeItsData)
{
  Held<ruvoVMEGeneric> source;
  source->SetMatrix(PoseAt(1, 3));
  source->SetData(SomePoints(3), 0, ruvoVMEGeneric::VME_COPY_DATA);
  source->SetData(SomePoints(6), 2, ruvoVMEGeneric::VME_COPY_DATA);
  source->SetTimeStamp(2);
  // Asking for the output at time 2 makes the source use its data before the copy begins.
  ASSERT_NE(nullptr, source->GetOutput()->GetVTKData());

  Held<ruvoVMEGeneric> copy;
  ASSERT_EQ(0, copy->DeepCopyByFile(source.get()));
  ruvoDataVector* items = copy->GetDataVector();
  ASSERT_EQ(2, items->GetNumberOfItems());
  EXPECT_EQ(copy.get(), items->GetListener());
  // Each item is checked on both sides: the copy delivers the right number of points, while the
  // source item at the same time no longer holds its data in memory.
  for (auto [t, points] : { std::pair<double, int>{ 0, 3 }, std::pair<double, int>{ 2, 6 } }) {
    auto* item = ruvoVMEItemVTK::SafeDownCast(items->GetItemByTimeStamp(t));
    ASSERT_NE(nullptr, item) << "t = " << t;
    ASSERT_NE(nullptr, item->GetData()) << "t = " << t;
    EXPECT_EQ(points, item->GetData()->GetNumberOfPoints()) << "t = " << t;
    EXPECT_FALSE(source->GetDataVector()->GetItemByTimeStamp(t)->IsDataPresent()) << "t = " << t;
  }
  EXPECT_EQ(3, copy->GetMatrixVector()->GetItemByIndex(0)->GetElements()[3]);
}

TEST(ruvoVMEGenericAbstract, EqualityNeedsPosesAndItemsOnTheSideThatHasThem)
{
  Held<ruvoVMEGeneric> generic;
  generic->SetName("n");
  generic->SetMatrix(PoseAt(0, 1));
  generic->SetData(SomePoints(2), 0, ruvoVMEGeneric::VME_REFERENCE_DATA);

  // A plain generic-abstract node gets a data vector by copying one in.
  Held<ruvoVMEGenericAbstract> withData;
  withData->DeepCopy(generic.get());
  ASSERT_NE(nullptr, withData->GetDataVector());
  Held<ruvoVMEGenericAbstract> without;
  // Name and pose are set by hand to the same values as in the copied node, so the data vector is
  // the only difference between the two.
  without->SetName("n");
  without->SetMatrix(PoseAt(0, 1));
  // The comparison depends on the side it is called on: a node without a data vector does not look
  // at the other's items, but a node that has one needs items on the other side too.
  EXPECT_TRUE(without->Equals(withData.get()));
  EXPECT_FALSE(withData->Equals(without.get()));

  Held<ruvoVMEGeneric> other;
  other->DeepCopy(generic.get());
  EXPECT_TRUE(other->Equals(generic.get()));
  other->SetMatrix(PoseAt(0, 2));
  EXPECT_FALSE(other->Equals(generic.get()));
  // The first pose is put back before an item is added, so the last check fails because of the
  // items and not the pose.
  other->SetMatrix(PoseAt(0, 1));
  other->SetData(SomePoints(2), 5, ruvoVMEGeneric::VME_REFERENCE_DATA);
  EXPECT_FALSE(other->Equals(generic.get()));
}

TEST(ruvoVMEGenericAbstract, PrintShowsEncryptionAndBothVectors)
{
  Held<ruvoVMEGenericAbstract> abstract;
  abstract->SetMatrix(PoseAt(2));
  std::ostringstream text;
  abstract->Print(text);
  // The text is matched across line ends, so the order of the entries and the missing vector's
  // "(NULL)" are part of what is checked.
  EXPECT_NE(std::string::npos, text.str().find("Encryption: 0\nDataVector:(NULL)\nMatrixVector:\n"))
    << text.str();
  EXPECT_NE(std::string::npos, text.str().find("  Time Stamps: {2}\n")) << text.str();

  Held<ruvoVMEGeneric> generic;
  generic->SetCrypting(1);
  std::ostringstream full;
  generic->Print(full);
  EXPECT_NE(std::string::npos, full.str().find("Encryption: 1\nDataVector:\n  ")) << full.str();
}

TEST(ruvoVMEGenericAbstract, MovingIntoAnotherTreeTakesTheDataAlongAsNewItems)
{
  Held<ruvoVMERoot> first;
  Held<ruvoVMERoot> second;
  ruvoVMEGeneric* node = ruvoVMEGeneric::New();
  ruvoVMEGeneric* child = ruvoVMEGeneric::New();
  ASSERT_EQ(0, first->AddChild(node));
  ASSERT_EQ(0, node->AddChild(child));
  ruvoVMEGeneric* mover = child;
  // Both the moved node and its child get an item that looks as if it had been stored, with an id
  // and a file name. The child shows whether a move reaches the whole subtree.
  for (ruvoVMEGeneric* n : { node, mover }) {
    n->SetData(SomePoints(2), 0, ruvoVMEGeneric::VME_REFERENCE_DATA);
    ruvoVMEItem* item = n->GetDataVector()->GetItemByIndex(0);
    item->SetId(12);
    item->SetURL("scene.12.vtk");
  }
  ruvoVMEItem* item = node->GetDataVector()->GetItemByIndex(0);

  // Within the tree nothing changes.
  Held<ruvoVMEGeneric> sibling;
  ASSERT_EQ(0, first->AddChild(sibling.get()));
  // The new parent is in the same tree, so ids and file names still fit the document and must be
  // kept.
  ASSERT_EQ(0, node->ReparentTo(sibling.get()));
  EXPECT_EQ(12, item->GetId());
  EXPECT_STREQ("scene.12.vtk", item->GetURL());

  ASSERT_EQ(0, node->ReparentTo(second.get()));
  EXPECT_EQ(second.get(), node->GetRoot());
  // Items are fetched again from the vector, since the move may have replaced them. Id -1 and an
  // empty URL mean not stored yet, and the data has to be in memory because no file name is left
  // to load it from.
  for (ruvoVMEGeneric* n : { node, mover }) {
    ruvoVMEItem* moved = n->GetDataVector()->GetItemByIndex(0);
    EXPECT_EQ(-1, moved->GetId());
    EXPECT_STREQ("", moved->GetURL());
    EXPECT_TRUE(moved->IsDataPresent());
  }
  // Into its own subtree: refused.
  EXPECT_EQ(1, node->ReparentTo(mover));
}

// A node fresh from New (held by nobody) survives a move into a tree, as
// importers attach the nodes they make.
TEST(ruvoVMEGenericAbstract, AFreshNodeMovesIntoATreeAndIsThenHeldByIt)
{
  Held<ruvoVMERoot> root;
  ruvoVMEGeneric* fresh = ruvoVMEGeneric::New();
  fresh->SetData(SomePoints(2), 0, ruvoVMEGeneric::VME_REFERENCE_DATA);
  ASSERT_EQ(0, fresh->ReparentTo(root.get()));
  // The tree's reference is the only one left. The move must neither destroy the unheld node on
  // the way nor leave an extra reference, which would leak it.
  EXPECT_EQ(1, fresh->GetReferenceCount());
  EXPECT_EQ(fresh, root->GetChild(0));
}

TEST(ruvoVMEGenericAbstract, StorageRenameOnTheWayDownMarksTheDataVector)
{
  Held<ruvoVMEGeneric> node;
  ruvoDataVector* vector = node->GetDataVector();
  const vtkMTimeType before = vector->GetMTime();
  // The same event is sent in both directions. On the way up it must leave the vector alone; on
  // the way down the vector has to be marked as changed, so that the next store writes it under
  // the new document name.
  ruvoEventBase up(nullptr, ruvoVMEStorage::KDX_FILENAME_CHANGED, nullptr, MCH_UP);
  node->OnEvent(&up);
  EXPECT_EQ(before, vector->GetMTime());
  ruvoEventBase down(nullptr, ruvoVMEStorage::KDX_FILENAME_CHANGED, nullptr, MCH_DOWN);
  node->OnEvent(&down);
  EXPECT_GT(vector->GetMTime(), before);
  EXPECT_TRUE(vector->GetContentModified());
}
