/*
 * Checks how a matrix pipe turns the pose history of a generic node into one matrix for a
 * requested time. The fixture creates a node and borrows its pipe; the tests store poses through
 * the node, set a time on either of them and read the pipe's matrix. The last test does without
 * the fixture and tries to bind a pipe to a node class that keeps no poses.
 */
#include "ruvoMatrixInterpolator.h"

#include "ruvoMatrix.h"
#include "ruvoMatrixVector.h"
#include "ruvoTestLog.h"
#include "ruvoVMEGenericAbstract.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A node without a pose history.
class InterpolatorPlainNode : public ruvoVME
{
public:
  ruvoObjectMacro(InterpolatorPlainNode, ruvoVME);
  void SetMatrix(const ruvoMatrix&) override {}
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override { timeStamps.clear(); }

protected:
  InterpolatorPlainNode() = default;
};

ruvoMatrix Pose(double x, double t)
{
  ruvoMatrix m;
  m.GetElements()[3] = x;
  // GetElements gives direct access to the numbers, so the write has to be announced.
  m.Modified();
  m.SetTimeStamp(t);
  return m;
}

class MatrixInterpolator : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Node = ruvoVMEGenericAbstract::New();
    m_Node->Register(nullptr);
    // The pipe is the node's, so TearDown releases the node alone. The cast gives null for a pipe
    // of another class.
    m_Pipe = ruvoMatrixInterpolator::SafeDownCast(m_Node->GetMatrixPipe());
  }
  void TearDown() override { m_Node->UnRegister(nullptr); }

  ruvoMatrix* At(double t)
  {
    m_Node->SetTimeStamp(t);
    return m_Pipe->GetMatrix();
  }

  ruvoVMEGenericAbstract* m_Node = nullptr;
  ruvoMatrixInterpolator* m_Pipe = nullptr;
};

} // namespace

TEST_F(MatrixInterpolator, PicksTheEntryOfTheLookupRuleAtTheAskedTime)
{
  ASSERT_NE(nullptr, m_Pipe);
  m_Node->SetMatrix(Pose(1, 0));
  m_Node->SetMatrix(Pose(2, 10));

  struct Case
  {
    double Time;
    double X;
  };
  // With poses at 0 and 10, the latest entry not after the asked time counts: 5 gives x = 1, and
  // 12 keeps x = 2. The times go back and forth, so a result left over from the previous case
  // would show.
  for (const Case& c : { Case{ 5, 1 }, Case{ 10, 2 }, Case{ 0, 1 }, Case{ 12, 2 }, Case{ 3, 1 } }) {
    ruvoMatrix* m = At(c.Time);
    EXPECT_EQ(c.X, m->GetElements()[3]) << "t = " << c.Time;
    EXPECT_EQ(c.Time, m->GetTimeStamp()) << "t = " << c.Time;
  }

  // Asked directly for a negative time, the pipe gives the first pose.
  m_Pipe->SetTimeStamp(-1);
  EXPECT_EQ(1, m_Pipe->GetMatrix()->GetElements()[3]);
  EXPECT_EQ(-1, m_Pipe->GetMatrix()->GetTimeStamp());
}

TEST_F(MatrixInterpolator, NoEntriesGiveTheIdentity)
{
  for (double t : { 0.0, 4.0 }) {
    ruvoMatrix* m = At(t);
    ruvoMatrix identity;
    identity.SetTimeStamp(t);
    EXPECT_TRUE(m->Equals(&identity)) << "t = " << t;
  }
  EXPECT_EQ(nullptr, m_Pipe->GetCurrentMatrix());

  // Entries removed after a pose was chosen bring the identity back.
  m_Node->SetMatrix(Pose(5, 0));
  EXPECT_EQ(5, At(0)->GetElements()[3]);
  m_Node->GetMatrixVector()->RemoveAllItems();
  // The time is 0 as in the previous request, so the pipe has to notice the emptied history by
  // itself.
  EXPECT_EQ(0, At(0)->GetElements()[3]);
  EXPECT_EQ(nullptr, m_Pipe->GetCurrentMatrix());
}

TEST_F(MatrixInterpolator, FollowsEditsOfTheChosenEntryAndNewEntries)
{
  m_Node->SetMatrix(Pose(1, 0));
  EXPECT_EQ(1, At(2)->GetElements()[3]);

  ruvoMatrix* entry = m_Node->GetMatrixVector()->GetItemBefore(2);
  entry->GetElements()[3] = 7;
  entry->Modified();
  EXPECT_EQ(7, m_Pipe->GetMatrix()->GetElements()[3]);
  EXPECT_EQ(2, m_Pipe->GetMatrix()->GetTimeStamp());

  // 1.5 lies between 0 and the asked time 2, so the new pose takes over although no time is set
  // again.
  m_Node->SetMatrix(Pose(9, 1.5));
  EXPECT_EQ(9, m_Pipe->GetMatrix()->GetElements()[3]);
}

TEST_F(MatrixInterpolator, ToleratedTimeChangeDoesNotMoveThePipe)
{
  m_Pipe->SetTimeStamp(3);
  const vtkMTimeType before = m_Pipe->GetMTime();
  // Doubles near 3 are about 4.4e-16 apart, so this is a different number from 3, yet the pipe has
  // to treat it as the same time.
  m_Pipe->SetTimeStamp(3 + 2e-15);
  EXPECT_EQ(3, m_Pipe->GetTimeStamp());
  EXPECT_EQ(before, m_Pipe->GetMTime());
  m_Pipe->SetTimeStamp(4);
  EXPECT_GT(m_Pipe->GetMTime(), before);
}

TEST(ruvoMatrixInterpolatorBinding, RefusesNodesWithoutAPoseHistory)
{
  ruvoTestLog log;
  InterpolatorPlainNode* node = InterpolatorPlainNode::New();
  node->Register(nullptr);
  ruvoMatrixInterpolator* pipe = ruvoMatrixInterpolator::New();
  pipe->Register(nullptr);

  EXPECT_EQ(1, pipe->SetVME(node));
  EXPECT_EQ(nullptr, pipe->GetVME());
  EXPECT_TRUE(log.Contains("Wrong VME type: InterpolatorPlainNode")) << log.Text();
  EXPECT_EQ(1, node->SetMatrixPipe(pipe));
  EXPECT_FALSE(pipe->Accept(nullptr));

  pipe->UnRegister(nullptr);
  node->UnRegister(nullptr);
}
