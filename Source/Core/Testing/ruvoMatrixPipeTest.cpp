/*
 * Checks when a matrix pipe recomputes, which nodes it takes, how it copies itself and how it
 * drives a node's pose. Asking for the matrix makes an out-of-date pipe recompute, and the bound
 * node's observers then see a VME_MATRIX_UPDATE event, which Recorder counts. RampPipe turns time
 * into a position, so that a computed matrix can be told from an untouched one. PickyPipe refuses
 * one node type to exercise failed binding.
 */
#include "ruvoMatrixPipe.h"

#include "ruvoAutoPointer.h"
#include "ruvoEventBase.h"
#include "ruvoIds.h"
#include "ruvoMatrix.h"
#include "ruvoObserver.h"
#include "ruvoTestLog.h"
#include "ruvoTransform.h"
#include "ruvoVME.h"
#include "ruvoVMEOutputNULL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Smallest concrete node: its pose is the output's own transform.
class PipeTestNode : public ruvoVME
{
public:
  ruvoObjectMacro(PipeTestNode, ruvoVME);
  PipeTestNode() { SetOutput(ruvoVMEOutputNULL::New()); }
  void SetMatrix(const ruvoMatrix& matrix) override
  {
    // Writes straight into the output's transform; the unchecked cast needs that transform to be a
    // ruvoTransform.
    static_cast<ruvoTransform*>(GetOutput()->GetTransform())->SetMatrix(matrix);
  }
  void GetLocalTimeStamps(std::vector<double>& times) override { times.assign(1, 0.0); }
};

// A node type that no pipe of the refusing kind takes.
class OtherNode : public PipeTestNode
{
public:
  ruvoObjectMacro(OtherNode, PipeTestNode);
};

// Refuses OtherNode.
class PickyPipe : public ruvoMatrixPipe
{
public:
  ruvoObjectMacro(PickyPipe, ruvoMatrixPipe);
  // Decides by the cast alone and does not consult the base class, so classes derived from
  // OtherNode are refused as well.
  bool Accept(ruvoVME* vme) override { return !OtherNode::SafeDownCast(vme); }
};

// Pose x = 10 * time; counts computations.
class RampPipe : public ruvoMatrixPipe
{
public:
  ruvoObjectMacro(RampPipe, ruvoMatrixPipe);
  int Computations = 0;

protected:
  void InternalUpdate() override
  {
    ++Computations;
    double* e = m_Matrix->GetElements();
    // Clears what the previous computation left, so only the x position differs from identity
    // afterwards.
    ruvoMatrix::Identity(e);
    // Element 3 is the fourth entry of the first row, the x translation: time 1.5 gives 15.
    e[3] = 10.0 * m_TimeStamp;
    m_Matrix->SetTimeStamp(m_TimeStamp);
    // The elements were written through a raw pointer, which the matrix cannot notice, so the
    // change has to be announced here. The base update comes last, when the matrix and its time
    // are complete.
    m_Matrix->Modified();
    ruvoMatrixPipe::InternalUpdate();
  }
};

struct Recorder : ruvoObserver
{
  std::vector<int> Ids;
  std::vector<void*> Senders;
  void OnEvent(ruvoEventBase* event) override
  {
    Ids.push_back(event->GetId());
    Senders.push_back(event->GetSender());
  }
  int Count(int id) const
  {
    int n = 0;
    for (int i : Ids) {
      n += (i == id);
    }
    return n;
  }
};

} // namespace

TEST(ruvoMatrixPipe, SetTimeStampBumpsOncePerNewValueAndForcesTolerantChanges)
{
  ruvoAutoPointer<ruvoMatrixPipe> pipe = ruvoMatrixPipe::New();
  pipe->SetTimeStamp(3.0);
  const vtkMTimeType afterFirst = pipe->GetMTime();
  pipe->SetTimeStamp(3.0);
  EXPECT_EQ(pipe->GetMTime(), afterFirst);

  // Within the tolerance: recomputed, but the stored time stays.
  pipe->SetTimeStamp(std::nextafter(3.0, 4.0));
  EXPECT_GT(pipe->GetMTime(), afterFirst);
  EXPECT_EQ(pipe->GetTimeStamp(), 3.0);
}

TEST(ruvoMatrixPipe, WithoutNodeComputesNothingAndKeepsItsMatrix)
{
  ruvoAutoPointer<ruvoMatrixPipe> pipe = ruvoMatrixPipe::New();
  // Puts the pipe out of date first, so that the identity below is the result of a real request
  // and not of a skipped one.
  pipe->SetTimeStamp(2.0);
  ruvoMatrix* matrix = pipe->GetMatrix();
  ruvoMatrix identity;
  EXPECT_TRUE(matrix->Equals(&identity));
  EXPECT_EQ(pipe->GetVME(), nullptr);
}

TEST(ruvoMatrixPipe, AsksItsNodeOnlyWhenOutOfDate)
{
  ruvoAutoPointer<PipeTestNode> node = PipeTestNode::New();
  ruvoAutoPointer<ruvoMatrixPipe> pipe = ruvoMatrixPipe::New();
  Recorder recorder;
  node->AddObserver(&recorder);
  ASSERT_EQ(pipe->SetVME(node), 0);

  pipe->GetMatrix();
  // The pipe is up to date by now, so this second request must not reach the node: the count stays
  // at 1.
  pipe->GetMatrix();
  EXPECT_EQ(recorder.Count(VME_MATRIX_UPDATE), 1);

  // The node's modification time counts.
  node->Modified();
  pipe->GetMatrix();
  EXPECT_EQ(recorder.Count(VME_MATRIX_UPDATE), 2);
  // The recorder goes out of scope before the node does, so it has to leave the node's observers
  // here.
  node->RemoveObserver(&recorder);
  pipe->SetVME(nullptr);
}

TEST(ruvoMatrixPipe, RefusedNodeIsLoggedAndPreviousNodeKept)
{
  ruvoAutoPointer<PipeTestNode> node = PipeTestNode::New();
  ruvoAutoPointer<OtherNode> other = OtherNode::New();
  ruvoAutoPointer<PickyPipe> pipe = PickyPipe::New();
  ASSERT_EQ(pipe->SetVME(node), 0);

  ruvoTestLog log;
  EXPECT_EQ(pipe->SetVME(other), 1);
  EXPECT_EQ(pipe->GetVME(), node.GetPointer());
  // The logged line number is part of the expected text, so a different number fails the check.
  EXPECT_TRUE(log.Contains("Source\\Core\\ruvoMatrixPipe, line 83"));
  EXPECT_TRUE(log.Contains("Wrong VME type: OtherNode"));

  // Null always unbinds.
  EXPECT_EQ(pipe->SetVME(nullptr), 0);
  EXPECT_EQ(pipe->GetVME(), nullptr);
}

TEST(ruvoMatrixPipe, DeepCopyNeedsTheSameClassAndCopiesTheNode)
{
  ruvoAutoPointer<PipeTestNode> node = PipeTestNode::New();
  ruvoAutoPointer<RampPipe> ramp = RampPipe::New();
  ramp->SetVME(node);

  ruvoAutoPointer<ruvoMatrixPipe> plain = ruvoMatrixPipe::New();
  ruvoAutoPointer<RampPipe> other = RampPipe::New();
  // A plain pipe is no RampPipe, so the copy is refused and the target stays unbound.
  EXPECT_EQ(other->DeepCopy(plain), 1);
  EXPECT_EQ(other->GetVME(), nullptr);
  // A derived pipe is a base pipe.
  EXPECT_EQ(plain->DeepCopy(ramp), 0);
  EXPECT_EQ(plain->GetVME(), node.GetPointer());
  plain->SetVME(nullptr);

  ruvoAutoPointer<ruvoMatrixPipe> copy = ramp->MakeACopy();
  ASSERT_NE(copy.GetPointer(), nullptr);
  EXPECT_STREQ(copy->GetTypeName(), "RampPipe");
  EXPECT_EQ(copy->GetVME(), node.GetPointer());
  copy->SetVME(nullptr);
  ramp->SetVME(nullptr);
}

TEST(ruvoMatrixPipe, LocalPipeOfANodeFollowsItsTime)
{
  ruvoAutoPointer<PipeTestNode> node = PipeTestNode::New();
  ruvoAutoPointer<RampPipe> ramp = RampPipe::New();
  ASSERT_EQ(node->SetMatrixPipe(ramp), 0);
  // The test sets the time on the node only; the pipe has to receive it from there. RampPipe then
  // yields 10 * 1.5 = 15 and stamps the matrix with 1.5.
  node->SetTimeStamp(1.5);
  ruvoMatrix* pose = node->GetOutput()->GetMatrix();
  EXPECT_DOUBLE_EQ(pose->GetElements()[3], 15.0);
  EXPECT_DOUBLE_EQ(pose->GetTimeStamp(), 1.5);
}
