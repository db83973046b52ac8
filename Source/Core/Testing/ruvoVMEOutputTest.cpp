/*
 * Checks what a node's output reports about pose, time and bounds, and that asking for another
 * time leaves the node's pipes where they were. The small pipes below derive their results from
 * the time by simple arithmetic, so a wrong time shows in the numbers. The output's own transform
 * holds the pose until a matrix pipe is set; bounds come from the data pipe, or from a stored box
 * when there is none. World bounds apply the poses up the tree, and the bounds of a whole subtree
 * merge those boxes.
 */
#include "ruvoVMEOutput.h"

#include "ruvoAbsMatrixPipe.h"
#include "ruvoAutoPointer.h"
#include "ruvoDataPipe.h"
#include "ruvoEventBase.h"
#include "ruvoGUI.h"
#include "ruvoMatrix.h"
#include "ruvoMatrixPipe.h"
#include "ruvoOBB.h"
#include "ruvoTestGUI.h"
#include "ruvoTransform.h"
#include "ruvoVME.h"
#include "ruvoVMEIterator.h"
#include "ruvoVMEOutputNULL.h"

#include <gtest/gtest.h>

#include <vtkNew.h>
#include <vtkPolyData.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A concrete output with a data type text.
class TestOutput : public ruvoVMEOutput
{
public:
  ruvoObjectMacro(TestOutput, ruvoVMEOutput);
  TestOutput() { m_DataType = "test data"; }
  // Gives the tests access to the box that the output reports when the node has no data pipe.
  ruvoOBB& StoredBounds() { return m_Bounds; }
};

// A node with configurable time stamps; without a matrix pipe its pose is
// the output's own transform.
class OutputTestNode : public ruvoVME
{
public:
  ruvoObjectMacro(OutputTestNode, ruvoVME);
  OutputTestNode() { SetOutput(TestOutput::New()); }
  void SetMatrix(const ruvoMatrix& matrix) override
  {
    // The output hands out the matrix pipe as its transform once one is set. The cast gives null
    // for anything but a ruvoTransform, and the pose then stays unchanged.
    ruvoTransform* own = ruvoTransform::SafeDownCast(GetOutput()->GetTransform());
    if (own) {
      own->SetMatrix(matrix);
    }
  }
  void GetLocalTimeStamps(std::vector<double>& times) override { times = Times; }
  // Sets the pose outright, so a second call does not add to the first. Indices 3, 7 and 11 are
  // the last column of a matrix stored row by row. The matrix takes the node's current time, so
  // call SetTimeStamp first when the stamp matters.
  void Translate(double x, double y, double z)
  {
    ruvoMatrix m;
    m.GetElements()[3] = x;
    m.GetElements()[7] = y;
    m.GetElements()[11] = z;
    m.Modified();
    m.SetTimeStamp(GetTimeStamp());
    SetMatrix(m);
  }
  // The unchecked cast holds as long as the output is a TestOutput; a node given a
  // ruvoVMEOutputNULL must not call this.
  TestOutput* Output() { return static_cast<TestOutput*>(GetOutput()); }
  std::vector<double> Times{ 0.0 };
};

// Unit box growing along x with the time (xmax = 1 + t); hands out one
// poly data set.
class BoxPipe : public ruvoDataPipe
{
public:
  ruvoObjectMacro(BoxPipe, ruvoDataPipe);
  int Updates = 0;
  int BoundsUpdates = 0;
  vtkNew<vtkPolyData> Data;
  // xmax tells at which time the box was computed: time 0 gives 1, time 3 gives 4. The counter
  // shows how often the work was done.
  void UpdateBounds() override
  {
    ++BoundsUpdates;
    const double b[6] = { 0, 1 + m_CurrentTime, 0, 1, 0, 1 };
    m_Bounds.SetBounds(b);
  }
  void Update() override { ++Updates; }
  vtkDataSet* GetVTKData() override { return Data; }
};

// Pose x = 10 * time.
class RampPipe : public ruvoMatrixPipe
{
public:
  ruvoObjectMacro(RampPipe, ruvoMatrixPipe);

protected:
  // Starts from identity on every update, so nothing of the previous time remains: time 5 gives x
  // = 50, and a later return to time 2 gives 20. The matrix gets the same stamp, which the tests
  // read back.
  void InternalUpdate() override
  {
    double* e = m_Matrix->GetElements();
    ruvoMatrix::Identity(e);
    e[3] = 10.0 * m_TimeStamp;
    m_Matrix->SetTimeStamp(m_TimeStamp);
    m_Matrix->Modified();
    ruvoMatrixPipe::InternalUpdate();
  }
};

// Shows every node.
class SeeAllIterator : public ruvoVMEIterator
{
public:
  ruvoObjectMacro(SeeAllIterator, ruvoVMEIterator);
  bool IsVisible(ruvoVME*) override { return true; }
};

std::vector<double> Bounds(const ruvoOBB& box)
{
  return std::vector<double>(box.GetBounds(), box.GetBounds() + 6);
}

// On each axis the minimum 0 lies above the maximum -1, which marks a box that holds nothing.
const std::vector<double> Empty{ 0, -1, 0, -1, 0, -1 };

} // namespace

TEST(ruvoVMEOutput, NullOutputNeverGivesDataNorUpdates)
{
  ruvoAutoPointer<OutputTestNode> node = OutputTestNode::New();
  ruvoAutoPointer<BoxPipe> pipe = BoxPipe::New();
  ASSERT_EQ(node->SetDataPipe(pipe), 0);

  EXPECT_EQ(node->GetOutput()->GetVTKData(), pipe->Data.GetPointer());
  node->GetOutput()->Update();
  EXPECT_EQ(pipe->Updates, 1);

  // The data pipe stays on the node; the new output neither passes its data on nor updates it, so
  // the count stays at 1.
  node->SetOutput(ruvoVMEOutputNULL::New());
  EXPECT_EQ(node->GetOutput()->GetVTKData(), nullptr);
  node->GetOutput()->Update();
  EXPECT_EQ(pipe->Updates, 1);
}

TEST(ruvoVMEOutput, WithoutMatrixPipeEveryTimeGivesTheCurrentPose)
{
  ruvoAutoPointer<OutputTestNode> node = OutputTestNode::New();
  node->SetTimeStamp(1.0);
  node->Translate(4, 0, 0);
  ruvoMatrix atSeven;
  // Without a matrix pipe the pose does not vary with time, so asking for 7 gives the current pose
  // with its own stamp, 1.
  node->GetOutput()->GetMatrix(atSeven, 7.0);
  EXPECT_TRUE(atSeven.Equals(node->GetOutput()->GetMatrix()));
  EXPECT_DOUBLE_EQ(atSeven.GetTimeStamp(), 1.0);
}

TEST(ruvoVMEOutput, PoseAtAnotherTimeLeavesThePipesAsTheyWere)
{
  ruvoAutoPointer<OutputTestNode> node = OutputTestNode::New();
  ruvoAutoPointer<RampPipe> ramp = RampPipe::New();
  ASSERT_EQ(node->SetMatrixPipe(ramp), 0);
  node->SetTimeStamp(2.0);
  ruvoVMEOutput* output = node->GetOutput();
  ruvoAbsMatrixPipe* absPipe = node->GetAbsMatrixPipe();

  // Both values are tried, as a query that put back a fixed value would pass with one of them by
  // chance.
  for (bool flag : { true, false }) {
    SCOPED_TRACE(flag);
    ramp->SetSendUpdateEvent(flag);
    absPipe->SetSendUpdateEvent(flag);

    ruvoMatrix local;
    output->GetMatrix(local, 5.0);
    EXPECT_DOUBLE_EQ(local.GetElements()[3], 50.0);
    EXPECT_DOUBLE_EQ(local.GetTimeStamp(), 5.0);
    ruvoMatrix absolute;
    output->GetAbsMatrix(absolute, 6.0);
    EXPECT_DOUBLE_EQ(absolute.GetElements()[3], 60.0);
    EXPECT_DOUBLE_EQ(absolute.GetTimeStamp(), 6.0);

    // The pipes are back at the node's time 2, so the current poses below read 10 * 2 = 20 again.
    EXPECT_DOUBLE_EQ(ramp->GetTimeStamp(), 2.0);
    EXPECT_DOUBLE_EQ(absPipe->GetTimeStamp(), 2.0);
    EXPECT_EQ(ramp->GetSendUpdateEvent(), flag);
    EXPECT_EQ(absPipe->GetSendUpdateEvent(), flag);
    EXPECT_DOUBLE_EQ(output->GetMatrix()->GetElements()[3], 20.0);
    EXPECT_DOUBLE_EQ(output->GetAbsMatrix()->GetElements()[3], 20.0);
  }
}

TEST(ruvoVMEOutput, PosesGiveTranslationAndAnglesOfLocalAndAbsolutePose)
{
  ruvoAutoPointer<OutputTestNode> parent = OutputTestNode::New();
  ruvoAutoPointer<OutputTestNode> child = OutputTestNode::New();
  ASSERT_EQ(parent->AddChild(child), 0);
  parent->Translate(100, 0, 0);
  child->SetPose(1, 2, 3, 10, 20, 30);

  double p[3];
  double r[3];
  child->GetOutput()->GetPose(p, r);
  EXPECT_NEAR(p[0], 1, 1e-9);
  EXPECT_NEAR(p[1], 2, 1e-9);
  EXPECT_NEAR(p[2], 3, 1e-9);
  EXPECT_NEAR(r[0], 10, 1e-9);
  EXPECT_NEAR(r[1], 20, 1e-9);
  EXPECT_NEAR(r[2], 30, 1e-9);

  double x, y, z, rx, ry, rz;
  // The parent just shifts x by 100, giving 101; y and the angles come through unchanged.
  child->GetOutput()->GetAbsPose(x, y, z, rx, ry, rz);
  EXPECT_NEAR(x, 101, 1e-9);
  EXPECT_NEAR(y, 2, 1e-9);
  EXPECT_NEAR(rz, 30, 1e-9);
  // The array form skips a missing array.
  double onlyAngles[3] = { 0, 0, 0 };
  child->GetOutput()->GetAbsPose(nullptr, onlyAngles);
  EXPECT_NEAR(onlyAngles[1], 20, 1e-9);
  parent->RemoveAllChildren();
}

TEST(ruvoVMEOutput, BoundsWithoutDataPipeAreTheStoredOnes)
{
  ruvoAutoPointer<OutputTestNode> node = OutputTestNode::New();
  double six[6];
  node->GetOutput()->GetBounds(six);
  EXPECT_EQ(std::vector<double>(six, six + 6), Empty);

  const double stored[6] = { -1, 1, -2, 2, -3, 3 };
  node->Output()->StoredBounds().SetBounds(stored);
  // Local bounds ignore this pose and return the box as stored; GetVMEBounds applies it, so x from
  // -1..1 becomes 9..11.
  node->Translate(10, 0, 0);
  node->GetOutput()->GetVMELocalBounds(six);
  EXPECT_EQ(std::vector<double>(six, six + 6), std::vector<double>(stored, stored + 6));
  node->GetOutput()->GetVMEBounds(six);
  EXPECT_EQ(std::vector<double>(six, six + 6), (std::vector<double>{ 9, 11, -2, 2, -3, 3 }));
}

TEST(ruvoVMEOutput, WorldBoundsFollowPosesAndMergeTheSubtree)
{
  ruvoAutoPointer<OutputTestNode> parent = OutputTestNode::New();
  ruvoAutoPointer<OutputTestNode> child = OutputTestNode::New();
  ruvoAutoPointer<BoxPipe> parentPipe = BoxPipe::New();
  ruvoAutoPointer<BoxPipe> childPipe = BoxPipe::New();
  ASSERT_EQ(parent->SetDataPipe(parentPipe), 0);
  ASSERT_EQ(child->SetDataPipe(childPipe), 0);
  ASSERT_EQ(parent->AddChild(child), 0);
  parent->Translate(5, 0, 0);
  child->Translate(0, 10, 0);

  ruvoOBB box;
  child->GetOutput()->GetVMELocalBounds(box);
  EXPECT_EQ(Bounds(box), (std::vector<double>{ 0, 1, 0, 1, 0, 1 }));
  child->GetOutput()->GetVMEBounds(box);
  EXPECT_EQ(Bounds(box), (std::vector<double>{ 5, 6, 10, 11, 0, 1 }));
  // Merges the parent's world box, x 5..6 and y 0..1, with the child's, x 5..6 and y 10..11. The
  // gap between them is covered as well, giving y 0..11.
  parent->GetOutput()->GetBounds(box);
  EXPECT_EQ(Bounds(box), (std::vector<double>{ 5, 6, 0, 11, 0, 1 }));
  parent->RemoveAllChildren();
}

TEST(ruvoVMEOutput, InvisibleNodeIsLeftOutButNotItsChildren)
{
  ruvoAutoPointer<OutputTestNode> top = OutputTestNode::New();
  ruvoAutoPointer<OutputTestNode> hidden = OutputTestNode::New();
  ruvoAutoPointer<OutputTestNode> leaf = OutputTestNode::New();
  ruvoAutoPointer<BoxPipe> topPipe = BoxPipe::New();
  ruvoAutoPointer<BoxPipe> hiddenPipe = BoxPipe::New();
  ruvoAutoPointer<BoxPipe> leafPipe = BoxPipe::New();
  top->SetDataPipe(topPipe);
  hidden->SetDataPipe(hiddenPipe);
  leaf->SetDataPipe(leafPipe);
  ASSERT_EQ(top->AddChild(hidden), 0);
  ASSERT_EQ(hidden->AddChild(leaf), 0);
  hidden->Translate(0, 0, -10);
  leaf->Translate(0, 0, 20); // world z 10..11
  // Hides the node's own box but not its pose: the leaf's z of 20 still shifts by -10. The merged
  // z range of 0..11 would start at -10 if the hidden box counted.
  hidden->SetVisibleToTraverse(false);

  ruvoOBB box;
  hidden->GetOutput()->GetVMELocalBounds(box);
  EXPECT_EQ(Bounds(box), Empty);
  top->GetOutput()->GetBounds(box);
  EXPECT_EQ(Bounds(box), (std::vector<double>{ 0, 1, 0, 1, 0, 11 }));

  // An iterator, when given, decides instead of the flag.
  ruvoVMEIterator* seeAll = SeeAllIterator::New();
  // The -1 is not taken as a time: BoxPipe would then give xmax 0 instead of the expected 1.
  hidden->GetOutput()->GetVMEBounds(box, -1, seeAll);
  EXPECT_EQ(Bounds(box), (std::vector<double>{ 0, 1, 0, 1, -10, -9 }));
  seeAll->Delete();
  hidden->RemoveAllChildren();
  top->RemoveAllChildren();
}

TEST(ruvoVMEOutput, BoundsAtAnotherTimeLeaveThePipeAtTheNodeTime)
{
  ruvoAutoPointer<OutputTestNode> node = OutputTestNode::New();
  ruvoAutoPointer<BoxPipe> pipe = BoxPipe::New();
  ASSERT_EQ(node->SetDataPipe(pipe), 0);
  node->SetTimeStamp(1.0);

  ruvoOBB box;
  // xmax 4 shows the box of time 3. The pipe is then back at the node's time 1, where its own box
  // ends at 2.
  node->GetOutput()->GetVMELocalBounds(box, 3.0);
  EXPECT_DOUBLE_EQ(box.GetBounds()[1], 4.0);
  EXPECT_DOUBLE_EQ(pipe->GetTimeStamp(), 1.0);
  EXPECT_DOUBLE_EQ(pipe->GetBounds()->GetBounds()[1], 2.0);

  // At the pipe's own time the bounds are computed once.
  const int before = pipe->BoundsUpdates;
  node->GetOutput()->GetVMELocalBounds(box);
  EXPECT_DOUBLE_EQ(box.GetBounds()[1], 2.0);
  EXPECT_EQ(pipe->BoundsUpdates, before + 1);
}

TEST(ruvoVMEOutput, FourDimensionalBoundsCoverEveryTimeOfTheSubtree)
{
  ruvoAutoPointer<OutputTestNode> parent = OutputTestNode::New();
  ruvoAutoPointer<OutputTestNode> child = OutputTestNode::New();
  ruvoAutoPointer<BoxPipe> pipe = BoxPipe::New();
  ASSERT_EQ(parent->AddChild(child), 0);
  ASSERT_EQ(child->SetDataPipe(pipe), 0);
  // Times of both nodes count. Over 0, 2 and 5 xmax runs 1, 3, 6, so the merged box ends at 6;
  // with the parent's times alone it would stop at 3.
  parent->Times = { 0.0, 2.0 };
  child->Times = { 5.0 };

  ruvoOBB box;
  parent->GetOutput()->GetVME4DBounds(box);
  EXPECT_EQ(Bounds(box), (std::vector<double>{ 0, 6, 0, 1, 0, 1 }));
  EXPECT_DOUBLE_EQ(pipe->GetTimeStamp(), 0.0);
  parent->RemoveAllChildren();
}

TEST(ruvoVMEOutput, PrintShowsTimePosesBoundsAndDataType)
{
  ruvoAutoPointer<OutputTestNode> node = OutputTestNode::New();
  node->Times = { 2.0 };
  node->SetTimeStamp(2.0);
  std::ostringstream os;
  node->GetOutput()->Print(os, 1);
  const std::string text = os.str();
  // A search backwards from position 0 can match just at the start, so this checks the prefix.
  // Print was given indent 1, which shows as two spaces.
  EXPECT_EQ(text.rfind("  Current Time: 2\n  Current Matrix:\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n  Current Absolute Matrix:\n"), std::string::npos);
  EXPECT_NE(text.find("\n  Time Bounds: (2,2]\n"), std::string::npos);
  EXPECT_NE(text.find("\n  VME 3D Bounds:\n    Bounds: [0,-1,0,-1,0,-1]\n"), std::string::npos);
  EXPECT_NE(text.find("\n  VME 4D Bounds:\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 22), "  DataType: test data\n");
}

TEST(ruvoVMEOutput, OwnTransformIsReplacedAndReleased)
{
  ruvoAutoPointer<OutputTestNode> node = OutputTestNode::New();
  ruvoAutoPointer<ruvoTransform> first =
    ruvoTransform::SafeDownCast(node->GetOutput()->GetTransform());
  ASSERT_NE(first.GetPointer(), nullptr);
  // Held here, by the output and by the absolute pipe's frame.
  EXPECT_EQ(first->GetReferenceCount(), 3);

  ruvoAutoPointer<ruvoTransform> replacement = ruvoTransform::New();
  ruvoMatrix m;
  m.GetElements()[3] = 8;
  m.Modified();
  replacement->SetMatrix(m);
  node->GetOutput()->SetTransform(replacement);
  // The auto pointer above is the one holder left: the output and the absolute pipe must both have
  // let go of the old transform.
  EXPECT_EQ(first->GetReferenceCount(), 1);
  EXPECT_EQ(replacement->GetReferenceCount(), 3);
  EXPECT_DOUBLE_EQ(node->GetOutput()->GetMatrix()->GetElements()[3], 8.0);
  // The absolute pose follows the new transform at once.
  EXPECT_DOUBLE_EQ(node->GetOutput()->GetAbsMatrix()->GetElements()[3], 8.0);

  // A matrix pipe takes the place of the own transform.
  ruvoAutoPointer<RampPipe> ramp = RampPipe::New();
  ASSERT_EQ(node->SetMatrixPipe(ramp), 0);
  EXPECT_EQ(node->GetOutput()->GetTransform(), ramp.GetPointer());
}

TEST(ruvoVMEOutput, PanelTalksToTheNodeAndIsForgottenWhenDestroyedElsewhere)
{
  ASSERT_TRUE(ruvoTestStartGUI());
  ruvoAutoPointer<OutputTestNode> node = OutputTestNode::New();
  ruvoGUI* panel = node->GetOutput()->CreateGui();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(node->GetOutput()->GetGui(), panel);
  EXPECT_EQ(panel->GetListener(), static_cast<ruvoObserver*>(node.GetPointer()));

  // A container that destroys the panel leaves no dangling pointer.
  delete panel;
  EXPECT_EQ(node->GetOutput()->GetGui(), nullptr);

  // A panel still held is deleted with the output.
  node->GetOutput()->CreateGui();
  // The old output goes away along with its panel; the new one starts without any.
  node->SetOutput(TestOutput::New());
  EXPECT_EQ(node->GetOutput()->GetGui(), nullptr);
}
