/*
 * Checks that the interpolator pipes pick the one item that fits the node's time and hand on its
 * data unblended. The tests store items at several times, move the node's time stamp and ask the
 * output for data, which brings the pipe up to date. ruvoEventCounter listens to the node, so a
 * test can tell whether a request ran the pipe again or was met from what was there. A small
 * scalar-matrix node serves the tests of Accept and of the pipe that keeps its own copy of a
 * matrix.
 */
#include "ruvoDataPipeInterpolatorScalarMatrix.h"
#include "ruvoDataPipeInterpolatorVTK.h"
#include "ruvoDataVector.h"
#include "ruvoEventBase.h"
#include "ruvoObserver.h"
#include "ruvoTestLog.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEGenericAbstract.h"
#include "ruvoVMEItemScalarMatrix.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMEOutputVTK.h"
#include "vtkRUVODataPipe.h"

#include <gtest/gtest.h>

#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <vector>

namespace {
// Counts the update events a node hands to its observers.
class ruvoEventCounter : public ruvoObserver
{
public:
  void OnEvent(ruvoEventBase* event) override
  {
    if (event->GetId() == VME_OUTPUT_DATA_PREUPDATE) {
      ++PreUpdates;
    } else if (event->GetId() == VME_OUTPUT_DATA_UPDATE) {
      ++Updates;
      // Reads the output as it stands when the event arrives, without asking for an update in the
      // middle of one. Without a pipe set, only the events are counted.
      if (Pipe != nullptr) {
        vtkDataSet* output =
          vtkDataSet::SafeDownCast(Pipe->GetVTKDataPipe()->GetOutputDataObject(0));
        PointsAtUpdate = output ? output->GetNumberOfPoints() : -1;
      }
    }
  }
  int PreUpdates = 0;
  int Updates = 0;
  ruvoDataPipeInterpolatorVTK* Pipe = nullptr;
  vtkIdType PointsAtUpdate = -1;
};

// `count` points along x, from x = `start`.
vtkSmartPointer<vtkPolyData> MakeLine(int count, double start = 0.0)
{
  vtkNew<vtkPoints> points;
  for (int i = 0; i < count; ++i) {
    // Only x varies, so MakeLine(4, 10) spans 10 to 13 in x and has both z limits at -1.
    points->InsertNextPoint(start + i, 0.5, -1.0);
  }
  auto poly = vtkSmartPointer<vtkPolyData>::New();
  poly->SetPoints(points);
  return poly;
}

// A scalar-matrix data object as far as the pipes can tell: a generic data
// object of that type name whose items are scalar-matrix items.
class ruvoVMEScalarMatrix : public ruvoVMEGenericAbstract
{
public:
  ruvoObjectMacro(ruvoVMEScalarMatrix, ruvoVMEGenericAbstract);

  // Fills the matrix row by row with rising numbers: 2 x 3 from 1 holds 1 to 6, so element (1, 2)
  // is 6. With 0 rows the loops do nothing and the item holds a matrix without elements.
  void AddMatrix(double t, unsigned rows, unsigned cols, double first)
  {
    ruvoVMEItemScalarMatrix* item = ruvoVMEItemScalarMatrix::New();
    vnl_matrix<double> m(rows, cols);
    for (unsigned r = 0; r < rows; ++r) {
      for (unsigned c = 0; c < cols; ++c) {
        m(r, c) = first + r * cols + c;
      }
    }
    item->SetData(m);
    // Set before the item is inserted, so that it enters the vector with its final time.
    item->SetTimeStamp(t);
    m_DataVector->InsertItem(item);
    Modified();
  }

protected:
  ruvoVMEScalarMatrix()
  {
    m_DataVector = ruvoDataVector::New();
    m_DataVector->SetItemTypeName("ruvoVMEItemScalarMatrix");
    m_DataVector->SetListener(this);
  }
};

class ruvoDataPipeInterpolatorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Node = ruvoVMEGeneric::New();
    Node->Register(nullptr);
    Pipe = ruvoDataPipeInterpolatorVTK::SafeDownCast(Node->GetDataPipe());
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use Pipe
    // unchecked.
    ASSERT_NE(Pipe, nullptr);
    Counter.Pipe = Pipe;
    Node->AddObserver(&Counter);
  }
  void TearDown() override
  {
    Node->RemoveObserver(&Counter);
    Node->UnRegister(nullptr);
  }
  // Gives -1 when there is no data at all, which differs from a data set with 0 points.
  vtkIdType PointsAt(double t)
  {
    Node->SetTimeStamp(t);
    vtkDataSet* data = Node->GetOutput()->GetVTKData();
    return data ? data->GetNumberOfPoints() : -1;
  }

  ruvoVMEGeneric* Node = nullptr;
  ruvoDataPipeInterpolatorVTK* Pipe = nullptr;
  ruvoEventCounter Counter;
};
} // namespace

TEST_F(ruvoDataPipeInterpolatorTest, SelectsTheItemOfTheNodeTimeWithoutBlending)
{
  Node->SetData(MakeLine(1), 0, ruvoVMEGeneric::VME_COPY_DATA);
  Node->SetData(MakeLine(2), 1, ruvoVMEGeneric::VME_COPY_DATA);
  Node->SetData(MakeLine(3), 2, ruvoVMEGeneric::VME_COPY_DATA);
  struct Case
  {
    double time;
    vtkIdType points;
  };
  // The item at time t has t + 1 points, so the count tells which one was chosen. Time 1.5 takes
  // the item at 1, the latest one not after it; -3 comes before all items and takes the first, and
  // 10 takes the last.
  const Case cases[] = { { 1.5, 2 }, { -3, 1 }, { 10, 3 }, { 1, 2 }, { 0, 1 }, { 2, 3 } };
  for (const Case& c : cases) {
    EXPECT_EQ(PointsAt(c.time), c.points) << c.time;
    ASSERT_NE(Pipe->GetCurrentItem(), nullptr);
    EXPECT_EQ(Pipe->GetCurrentItem()->GetTimeStamp(), static_cast<double>(c.points - 1));
  }
}

TEST_F(ruvoDataPipeInterpolatorTest, BoundsAreTheSelectedItemsBounds)
{
  Node->SetData(MakeLine(2, 0), 0, ruvoVMEGeneric::VME_COPY_DATA);
  Node->SetData(MakeLine(4, 10), 5, ruvoVMEGeneric::VME_COPY_DATA);
  double bounds[6];
  Node->GetOutput()->GetVMELocalBounds(bounds);
  EXPECT_EQ(bounds[0], 0.0);
  EXPECT_EQ(bounds[1], 1.0);
  Node->SetTimeStamp(7);
  Node->GetOutput()->GetVMELocalBounds(bounds);
  // Time 7 lies after the last item, so the item at 5 still applies and its 4 points from x = 10
  // end at 13.
  EXPECT_EQ(bounds[0], 10.0);
  EXPECT_EQ(bounds[1], 13.0);
  EXPECT_EQ(bounds[4], -1.0);
}

// With no items there is nothing to select: no data, no current item and no update event, and
// UpdateBounds leaves the bounds invalid.
TEST_F(ruvoDataPipeInterpolatorTest, EmptyDataVectorGivesNoDataAndKeepsTheBounds)
{
  EXPECT_EQ(Node->GetOutput()->GetVTKData(), nullptr);
  EXPECT_EQ(Pipe->GetCurrentItem(), nullptr);
  Pipe->UpdateBounds();
  EXPECT_FALSE(Pipe->GetBounds()->IsValid());
  EXPECT_EQ(Counter.Updates, 0);
}

TEST_F(ruvoDataPipeInterpolatorTest, UnchangedRequestsPreUpdateOnceUntilTheDataIsReleased)
{
  Node->SetData(MakeLine(3), 0, ruvoVMEGeneric::VME_COPY_DATA);
  EXPECT_EQ(PointsAt(0), 3);
  EXPECT_EQ(PointsAt(0), 3);
  EXPECT_EQ(Counter.PreUpdates, 1);

  // A released item makes the next request run again; without a file to
  // read back, the data handed on before stays in place.
  Pipe->GetCurrentItem()->ReleaseData();
  ASSERT_FALSE(Pipe->GetCurrentItem()->IsDataPresent());
  EXPECT_EQ(PointsAt(0), 3);
  EXPECT_EQ(Counter.PreUpdates, 2);

  // A new time runs it again too.
  EXPECT_EQ(PointsAt(4), 3);
  // Time 4 selects the same single item as before, but the change of time alone is enough to run
  // the pipe again.
  EXPECT_EQ(Counter.PreUpdates, 3);
}

TEST_F(ruvoDataPipeInterpolatorTest, DroppedSourceInputsAreHandedOnAgain)
{
  Node->SetData(MakeLine(4), 0, ruvoVMEGeneric::VME_COPY_DATA);
  // The smart pointer keeps the old output alive, so the new one cannot get the same address and
  // the comparison below means something.
  vtkSmartPointer<vtkDataSet> before = Node->GetOutput()->GetVTKData();
  Pipe->GetVTKDataPipe()->RemoveAllInputsAndOutputs();
  vtkDataSet* after = Node->GetOutput()->GetVTKData();
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before.GetPointer());
  EXPECT_EQ(after->GetNumberOfPoints(), 4);
}

TEST_F(ruvoDataPipeInterpolatorTest, NodeHearsTheUpdateAfterTheCopy)
{
  Node->SetData(MakeLine(5), 0, ruvoVMEGeneric::VME_COPY_DATA);
  Node->GetOutput()->GetVTKData();
  EXPECT_EQ(Counter.Updates, 1);
  // All 5 points are in the output when the event arrives, so an observer can already use the new
  // data.
  EXPECT_EQ(Counter.PointsAtUpdate, 5);
}

TEST_F(ruvoDataPipeInterpolatorTest, ReplacedDataReachesTheOutput)
{
  auto shared = MakeLine(2);
  Node->SetData(shared, 0, ruvoVMEGeneric::VME_REFERENCE_DATA);
  EXPECT_EQ(PointsAt(0), 2);
  // A change of the shared data set, then a new data set at the same time.
  shared->GetPoints()->InsertNextPoint(9, 9, 9);
  // Adding a point does not change the modification time of the data set, so the change has to be
  // announced here.
  shared->Modified();
  EXPECT_EQ(PointsAt(0), 3);
  // The new data goes to a time that already has an item and must take its place: the count
  // becomes 6.
  Node->SetData(MakeLine(6), 0, ruvoVMEGeneric::VME_COPY_DATA);
  EXPECT_EQ(PointsAt(0), 6);
}

TEST(ruvoDataPipeInterpolator, EachPipeAcceptsItsOwnKindOfDataObject)
{
  ruvoVMEGeneric* generic = ruvoVMEGeneric::New();
  generic->Register(nullptr);
  ruvoVMEScalarMatrix* matrices = ruvoVMEScalarMatrix::New();
  matrices->Register(nullptr);
  ruvoVMEGenericAbstract* plain = ruvoVMEGenericAbstract::New();
  plain->Register(nullptr);

  ruvoDataPipeInterpolatorVTK* vtkPipe = ruvoDataPipeInterpolatorVTK::New();
  ruvoDataPipeInterpolatorScalarMatrix* matrixPipe = ruvoDataPipeInterpolatorScalarMatrix::New();
  EXPECT_TRUE(vtkPipe->Accept(generic));
  EXPECT_FALSE(vtkPipe->Accept(matrices));
  EXPECT_FALSE(vtkPipe->Accept(plain));
  EXPECT_FALSE(vtkPipe->Accept(nullptr));
  EXPECT_TRUE(matrixPipe->Accept(matrices));
  EXPECT_FALSE(matrixPipe->Accept(generic));
  EXPECT_FALSE(matrixPipe->Accept(plain));

  ruvoTestLog log;
  // SetVME refuses a node of the wrong kind with 1 and logs its class name.
  EXPECT_EQ(matrixPipe->SetVME(generic), 1);
  EXPECT_TRUE(log.Contains("Wrong m_VME type: ruvoVMEGeneric"));

  vtkPipe->Delete();
  matrixPipe->Delete();
  plain->UnRegister(nullptr);
  matrices->UnRegister(nullptr);
  generic->UnRegister(nullptr);
}

TEST(ruvoDataPipeInterpolator, ScalarMatrixPipeKeepsACopyOfTheCurrentMatrix)
{
  ruvoVMEScalarMatrix* node = ruvoVMEScalarMatrix::New();
  node->Register(nullptr);
  ruvoDataPipeInterpolatorScalarMatrix* pipe = ruvoDataPipeInterpolatorScalarMatrix::New();
  ASSERT_EQ(node->SetDataPipe(pipe), 0);
  node->AddMatrix(0, 2, 3, 1);
  node->AddMatrix(1, 0, 3, 0);
  node->AddMatrix(2, 1, 2, 50);

  // Kept as a reference to check at the end that later updates refill this matrix instead of
  // putting another in its place.
  vnl_matrix<double>& data = pipe->GetScalarData();
  ASSERT_EQ(data.rows(), 2u);
  ASSERT_EQ(data.cols(), 3u);
  EXPECT_EQ(data(1, 2), 6.0);

  // The item at 1 is 0 x 3: the previous copy stays.
  node->SetTimeStamp(1);
  EXPECT_EQ(pipe->GetScalarData().rows(), 2u);
  EXPECT_EQ(pipe->GetScalarData()(0, 0), 1.0);

  node->SetTimeStamp(3);
  // Time 3 selects the item at 2, a 1 x 2 matrix holding 50 and 51, so the copy also changes its
  // size.
  EXPECT_EQ(pipe->GetScalarData().rows(), 1u);
  EXPECT_EQ(pipe->GetScalarData()(0, 1), 51.0);
  // The matrix is the pipe's own.
  EXPECT_EQ(&pipe->GetScalarData(), &data);
  // Different storage blocks show that the pipe holds its own copy, not a view of the item's
  // matrix.
  EXPECT_NE(pipe->GetScalarData().data_block(),
            ruvoVMEItemScalarMatrix::SafeDownCast(pipe->GetCurrentItem())->GetData().data_block());
  node->UnRegister(nullptr);
}
