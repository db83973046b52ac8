/*
 * Checks how the absolute pose of a node is composed, timed, announced and guarded against
 * re-entry. PoseNode supplies a pose set by hand and RampPipe one that depends on time, so
 * expected values can be worked out on paper. Recorder observes the events a node sends and can
 * run an action inside them, which lets a test call back into the pipe or throw in the middle of a
 * computation. The tests mostly ask for matrices through the node's output and compare the
 * translation elements.
 */
#include "ruvoAbsMatrixPipe.h"

#include "ruvoAutoPointer.h"
#include "ruvoEventBase.h"
#include "ruvoIds.h"
#include "ruvoMatrix.h"
#include "ruvoObserver.h"
#include "ruvoTransform.h"
#include "ruvoVME.h"
#include "ruvoVMEOutputNULL.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// A node whose pose is the output's own transform unless a matrix pipe is
// set.
class PoseNode : public ruvoVME
{
public:
  ruvoObjectMacro(PoseNode, ruvoVME);
  // The output has to exist from the start, because SetMatrix reaches through it to its transform.
  PoseNode() { SetOutput(ruvoVMEOutputNULL::New()); }
  void SetMatrix(const ruvoMatrix& matrix) override
  {
    // The cast is unchecked: it holds as long as the output's own transform is a ruvoTransform.
    static_cast<ruvoTransform*>(GetOutput()->GetTransform())->SetMatrix(matrix);
  }
  void GetLocalTimeStamps(std::vector<double>& times) override { times.assign(1, 0.0); }

  void SetTranslation(double x, double y, double z)
  {
    ruvoMatrix m;
    // Elements are stored row by row, so 3, 7 and 11 are the x, y and z of the translation column.
    m.GetElements()[3] = x;
    m.GetElements()[7] = y;
    m.GetElements()[11] = z;
    m.SetTimeStamp(GetTimeStamp());
    m.Modified();
    SetMatrix(m);
  }
};

// Pose x = 10 * time.
class RampPipe : public ruvoMatrixPipe
{
public:
  ruvoObjectMacro(RampPipe, ruvoMatrixPipe);

protected:
  void InternalUpdate() override
  {
    double* e = m_Matrix->GetElements();
    // Starts from the identity so that only x depends on time; at time 2 it is 20.
    ruvoMatrix::Identity(e);
    e[3] = 10.0 * m_TimeStamp;
    m_Matrix->SetTimeStamp(m_TimeStamp);
    m_Matrix->Modified();
    ruvoMatrixPipe::InternalUpdate();
  }
};

struct Recorder : ruvoObserver
{
  std::vector<int> Ids;
  std::function<void(ruvoEventBase*)> Action;
  void OnEvent(ruvoEventBase* event) override
  {
    // The id is recorded before the action runs, so an event whose action throws is still counted.
    Ids.push_back(event->GetId());
    // An empty std::function throws when called, and most tests set no action.
    if (Action) {
      Action(event);
    }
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

double X(const ruvoMatrix* m)
{
  return m->GetElements()[3];
}
double Y(const ruvoMatrix* m)
{
  return m->GetElements()[7];
}

} // namespace

TEST(ruvoAbsMatrixPipe, WithoutParentIsTheLocalPoseAtThePipeTime)
{
  ruvoAutoPointer<PoseNode> node = PoseNode::New();
  ruvoAutoPointer<RampPipe> ramp = RampPipe::New();
  ASSERT_EQ(node->SetMatrixPipe(ramp), 0);
  node->SetTimeStamp(2.0);

  ruvoMatrix* absolute = node->GetOutput()->GetAbsMatrix();
  EXPECT_TRUE(absolute->Equals(node->GetOutput()->GetMatrix()));
  // The ramp gives 10 * 2 = 20, and with no parent nothing is added to it.
  EXPECT_DOUBLE_EQ(X(absolute), 20.0);
  EXPECT_DOUBLE_EQ(absolute->GetTimeStamp(), node->GetAbsMatrixPipe()->GetTimeStamp());
  EXPECT_DOUBLE_EQ(absolute->GetTimeStamp(), 2.0);
}

TEST(ruvoAbsMatrixPipe, ComposesParentAbsoluteTimesLocalAndFollowsChanges)
{
  ruvoAutoPointer<PoseNode> grandParent = PoseNode::New();
  ruvoAutoPointer<PoseNode> parent = PoseNode::New();
  ruvoAutoPointer<PoseNode> child = PoseNode::New();
  ASSERT_EQ(grandParent->AddChild(parent), 0);
  ASSERT_EQ(parent->AddChild(child), 0);

  // Parent rotated 90 degrees about z, child one unit along its own x.
  ruvoMatrix rotation;
  ruvoTransform::RotateWXYZ(rotation, rotation, 90, 0, 0, 1, 1);
  rotation.GetElements()[3] = 10.0;
  rotation.Modified();
  parent->SetMatrix(rotation);
  child->SetTranslation(1, 0, 0);
  grandParent->SetTranslation(0, 0, 5);

  // The parent's rotation turns the child's (1, 0, 0) into (0, 1, 0); its own x of 10 and the
  // grandparent's z of 5 make (10, 1, 5). Multiplying child by parent instead would give x = 11
  // and y = 0, so the check also fixes the order.
  ruvoMatrix* absolute = child->GetOutput()->GetAbsMatrix();
  EXPECT_NEAR(X(absolute), 10.0, 1e-12);
  EXPECT_NEAR(Y(absolute), 1.0, 1e-12);
  EXPECT_NEAR(absolute->GetElements()[11], 5.0, 1e-12);

  // A change anywhere up the chain makes the next request recompute.
  grandParent->SetTranslation(0, 0, 7);
  EXPECT_NEAR(child->GetOutput()->GetAbsMatrix()->GetElements()[11], 7.0, 1e-12);
  child->SetTranslation(2, 0, 0);
  // The child's two units along its own x show up along y, again because of the parent's rotation.
  EXPECT_NEAR(Y(child->GetOutput()->GetAbsMatrix()), 2.0, 1e-12);
  parent->RemoveAllChildren();
  grandParent->RemoveAllChildren();
}

TEST(ruvoAbsMatrixPipe, RebindingUnderAnotherParentUsesThatParent)
{
  ruvoAutoPointer<PoseNode> first = PoseNode::New();
  ruvoAutoPointer<PoseNode> second = PoseNode::New();
  ruvoAutoPointer<PoseNode> child = PoseNode::New();
  first->SetTranslation(10, 0, 0);
  second->SetTranslation(0, 20, 0);
  child->SetTranslation(1, 0, 0);
  ASSERT_EQ(first->AddChild(child), 0);
  // Computed once under the first parent, 10 + 1, so that a stale result could be told apart after
  // the move.
  EXPECT_NEAR(X(child->GetOutput()->GetAbsMatrix()), 11.0, 1e-12);

  ASSERT_EQ(child->ReparentTo(second), 0);
  // Binds the pipe to the same node again, now that its parent differs. A leftover of the first
  // parent would show as x = 11 below.
  ASSERT_EQ(child->GetAbsMatrixPipe()->SetVME(child), 0);
  ruvoMatrix* absolute = child->GetOutput()->GetAbsMatrix();
  EXPECT_NEAR(X(absolute), 1.0, 1e-12);
  EXPECT_NEAR(Y(absolute), 20.0, 1e-12);
  second->RemoveAllChildren();
}

TEST(ruvoAbsMatrixPipe, PoseAtAnotherTimeGivesTheLentTimesBack)
{
  ruvoAutoPointer<PoseNode> parent = PoseNode::New();
  ruvoAutoPointer<PoseNode> child = PoseNode::New();
  ruvoAutoPointer<RampPipe> parentRamp = RampPipe::New();
  ruvoAutoPointer<RampPipe> childRamp = RampPipe::New();
  ASSERT_EQ(parent->SetMatrixPipe(parentRamp), 0);
  ASSERT_EQ(child->SetMatrixPipe(childRamp), 0);
  ASSERT_EQ(parent->AddChild(child), 0);
  parent->SetTimeStamp(2.0);
  child->SetTimeStamp(2.0);
  // Both ramps stand at 20 for time 2, and the two translations add up.
  EXPECT_DOUBLE_EQ(X(child->GetOutput()->GetAbsMatrix()), 40.0);

  ruvoMatrix atFive;
  // At time 5 each ramp gives 50, hence 100. The result goes into the caller's matrix.
  child->GetOutput()->GetAbsMatrix(atFive, 5.0);
  EXPECT_DOUBLE_EQ(X(&atFive), 100.0);
  EXPECT_DOUBLE_EQ(atFive.GetTimeStamp(), 5.0);

  // Asking for time 5 must leave no trace: both ramps and both absolute pipes still report time 2.
  EXPECT_DOUBLE_EQ(childRamp->GetTimeStamp(), 2.0);
  EXPECT_DOUBLE_EQ(parentRamp->GetTimeStamp(), 2.0);
  EXPECT_DOUBLE_EQ(parent->GetAbsMatrixPipe()->GetTimeStamp(), 2.0);
  EXPECT_DOUBLE_EQ(child->GetAbsMatrixPipe()->GetTimeStamp(), 2.0);
  // And they recompute at their own time on the next request.
  EXPECT_DOUBLE_EQ(X(child->GetOutput()->GetMatrix()), 20.0);
  // Poses left over from time 5 would read 50 here and 100 for the child.
  EXPECT_DOUBLE_EQ(X(parent->GetOutput()->GetAbsMatrix()), 20.0);
  EXPECT_DOUBLE_EQ(X(child->GetOutput()->GetAbsMatrix()), 40.0);
  parent->RemoveAllChildren();
}

TEST(ruvoAbsMatrixPipe, TellsItsNodeAfterEachComputationOnlyWhenAsked)
{
  ruvoAutoPointer<PoseNode> node = PoseNode::New();
  Recorder recorder;
  node->AddObserver(&recorder);
  ruvoAbsMatrixPipe* pipe = node->GetAbsMatrixPipe();

  node->SetTranslation(1, 0, 0);
  pipe->GetMatrix();
  // Nothing changed since the first request, so this one computes nothing and sends no second
  // event.
  pipe->GetMatrix();
  EXPECT_EQ(recorder.Count(VME_ABSMATRIX_UPDATE), 1);

  pipe->SetSendUpdateEvent(false);
  node->SetTranslation(2, 0, 0);
  // The pose is still recomputed with events off; only the announcement is missing, so the count
  // stays at 1.
  EXPECT_DOUBLE_EQ(X(pipe->GetMatrix()), 2.0);
  EXPECT_EQ(recorder.Count(VME_ABSMATRIX_UPDATE), 1);
  // The recorder is declared after the node and so destroyed before it; the node must not keep its
  // address.
  node->RemoveObserver(&recorder);
}

TEST(ruvoAbsMatrixPipe, RequestsDuringItsOwnComputationReturnAtOnce)
{
  ruvoAutoPointer<PoseNode> node = PoseNode::New();
  ruvoAbsMatrixPipe* pipe = node->GetAbsMatrixPipe();
  Recorder recorder;
  int nested = 0;
  recorder.Action = [&](ruvoEventBase* event) {
    if (event->GetId() != VME_ABSMATRIX_UPDATE) {
      return;
    }
    // Counts the handler's runs: 0 would mean the checks inside never ran, more than 1 that a
    // request inside the handler started another computation.
    ++nested;
    EXPECT_TRUE(pipe->IsUpdating());
    // Neither recurses; the matrix is already the new one.
    pipe->Update();
    EXPECT_DOUBLE_EQ(X(pipe->GetMatrix()), 3.0);
  };
  node->AddObserver(&recorder);
  node->SetTranslation(3, 0, 0);
  EXPECT_DOUBLE_EQ(X(pipe->GetMatrix()), 3.0);
  EXPECT_EQ(nested, 1);
  EXPECT_FALSE(pipe->IsUpdating());
  node->RemoveObserver(&recorder);
}

TEST(ruvoAbsMatrixPipe, AThrowingObserverDoesNotStopLaterComputations)
{
  ruvoAutoPointer<PoseNode> node = PoseNode::New();
  ruvoAbsMatrixPipe* pipe = node->GetAbsMatrixPipe();
  Recorder recorder;
  recorder.Action = [](ruvoEventBase* event) {
    if (event->GetId() == VME_ABSMATRIX_UPDATE) {
      throw std::runtime_error("observer failed");
    }
  };
  node->AddObserver(&recorder);
  node->SetTranslation(1, 0, 0);
  // The observer's exception passes out through GetMatrix to the caller.
  EXPECT_THROW(pipe->GetMatrix(), std::runtime_error);
  // Were the pipe still marked as updating, later requests would return at once and x would not
  // reach 2 below.
  EXPECT_FALSE(pipe->IsUpdating());

  // Assigning null empties the function, so the recorder goes back to just noting ids.
  recorder.Action = nullptr;
  node->SetTranslation(2, 0, 0);
  EXPECT_DOUBLE_EQ(X(pipe->GetMatrix()), 2.0);
  node->RemoveObserver(&recorder);
}
