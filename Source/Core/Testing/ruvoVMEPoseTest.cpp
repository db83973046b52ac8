/*
 * Checks how a node handles its time, its data pipe, its output and its pose, and which events its
 * observers get when these change. Each test holds its main node in a ruvoAutoPointer and mostly
 * reaches children through raw pointers, because a child stays alive through the reference its
 * parent holds. Positions are read back from matrix element 3, the x translation, either from the
 * node's own transform or from the absolute matrix. Recorders live on the stack, so a test that
 * adds one removes it again before it returns.
 */
#include "ruvoAbsMatrixPipe.h"
#include "ruvoAutoPointer.h"
#include "ruvoDataPipe.h"
#include "ruvoIds.h"
#include "ruvoTestLog.h"
#include "ruvoVMETestNodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The returned pointer is borrowed: the parent holds the reference, so a caller that wants the
// node to outlive its removal must take its own. The parent must not be null.
ruvoTestNode* NewChild(ruvoVME* parent, const char* name)
{
  ruvoTestNode* node = ruvoTestNode::New();
  node->SetName(name);
  parent->AddChild(node);
  return node;
}

// A data pipe that serves no node.
class ruvoTestRefusingPipe : public ruvoDataPipe
{
public:
  ruvoObjectMacro(ruvoTestRefusingPipe, ruvoDataPipe);
  // Turning every node away makes SetDataPipe fail, which is the path that must leave the earlier
  // pipe in place.
  bool Accept(ruvoVME*) override { return false; }

protected:
  ruvoTestRefusingPipe() = default;
};

// An output that counts its updates and its destruction.
class ruvoTestOutput : public ruvoVMEOutputNULL
{
public:
  ruvoObjectMacro(ruvoTestOutput, ruvoVMEOutputNULL);
  ~ruvoTestOutput() override
  {
    if (Destroyed != nullptr) {
      // The counter belongs to the test and must outlive the output.
      ++*Destroyed;
    }
  }
  void Update() override { ++Updates; }
  int Updates = 0;
  int* Destroyed = nullptr;

protected:
  ruvoTestOutput() = default;
};

} // namespace

TEST(ruvoVMEPose, SetTimeStampClampsNegativeTimesAndAlwaysAnnouncesTheTime)
{
  ruvoAutoPointer<ruvoTestNode> node = ruvoTestNode::New();
  ruvoDataPipe* pipe = ruvoDataPipe::New();
  ASSERT_EQ(0, node->SetDataPipe(pipe));
  ruvoTestRecorder observer;
  node->AddObserver(&observer);

  // A time below zero is stored as 0, and the change is still announced once.
  node->SetTimeStamp(-5);

  EXPECT_EQ(0.0, node->GetTimeStamp());
  EXPECT_EQ(1, observer.Count(VME_TIME_SET));
  // The new time has to reach both the data pipe and the absolute matrix pipe, not just the node.
  node->SetTimeStamp(3);
  EXPECT_EQ(3.0, pipe->GetTimeStamp());
  EXPECT_EQ(3.0, node->GetAbsMatrixPipe()->GetTimeStamp());
  double bounds[2] = { -1, -1 };
  // LocalTimes is empty here, so both bounds come out as the current time, 3.
  node->GetLocalTimeBounds(bounds);
  EXPECT_EQ(3.0, bounds[0]);
  EXPECT_EQ(3.0, bounds[1]);
  node->RemoveObserver(&observer);
}

TEST(ruvoVMEPose, SetDataPipeBindsOnceAndARefusingPipeKeepsTheOldOne)
{
  ruvoTestLog log;
  ruvoAutoPointer<ruvoTestNode> node = ruvoTestNode::New();
  // The time is set before the pipe exists, so the 2 read from the pipe below shows that binding
  // hands over the node's time.
  node->SetTimeStamp(2);
  ruvoDataPipe* pipe = ruvoDataPipe::New();
  ruvoTestRecorder observer;
  node->AddObserver(&observer);

  ASSERT_EQ(0, node->SetDataPipe(pipe));
  EXPECT_EQ(node.GetPointer(), pipe->GetVME());
  EXPECT_EQ(2.0, pipe->GetTimeStamp());
  // Setting the same pipe again succeeds but is no change, so the event count stays at 1.
  EXPECT_EQ(0, node->SetDataPipe(pipe));
  EXPECT_EQ(1, observer.Count(VME_OUTPUT_DATA_CHANGED));

  // The node does not keep a pipe that refuses it, so the test holds this one itself.
  ruvoAutoPointer<ruvoTestRefusingPipe> refusing = ruvoTestRefusingPipe::New();
  EXPECT_EQ(1, node->SetDataPipe(refusing));
  EXPECT_EQ(pipe, node->GetDataPipe());
  EXPECT_TRUE(log.Contains("Wrong m_VME type: ruvoTestNode"));

  // Null unbinds the pipe and counts as a change. The refused pipe sent nothing, so the total is 1
  // + 1 = 2.
  ASSERT_EQ(0, node->SetDataPipe(nullptr));
  EXPECT_EQ(2, observer.Count(VME_OUTPUT_DATA_CHANGED));
  node->RemoveObserver(&observer);
}

TEST(ruvoVMEPose, SetAbsMatrixStoresThePoseRelativeToTheParent)
{
  ruvoAutoPointer<ruvoTestNode> parent = ruvoTestNode::New();
  parent->SetPose(10, 0, 0, 0, 0, 0);
  ruvoTestNode* child = NewChild(parent, "Child");
  ruvoMatrix wanted;
  wanted.GetElements()[3] = 12;
  wanted.Modified();
  wanted.SetTimeStamp(0);

  // The parent stands at x = 10 and the wanted absolute x is 12, so the stored pose is 12 - 10 =
  // 2. The absolute matrix pipe combines both again and gives 12.
  child->SetAbsMatrix(wanted, 0);

  const double* local = child->GetPose()->GetMatrix()->GetElements();
  EXPECT_DOUBLE_EQ(2.0, local[3]);
  EXPECT_DOUBLE_EQ(0.0, local[7]);
  EXPECT_DOUBLE_EQ(12.0, child->GetAbsMatrixPipe()->GetMatrix()->GetElements()[3]);

  // Without a parent the pose is taken as it is.
  parent->SetAbsMatrix(wanted);
  EXPECT_DOUBLE_EQ(12.0, parent->GetPose()->GetMatrix()->GetElements()[3]);
}

TEST(ruvoVMEPose, ADetachedNodeNoLongerFollowsItsOldParent)
{
  ruvoAutoPointer<ruvoTestNode> parent = ruvoTestNode::New();
  parent->SetPose(10, 0, 0, 0, 0, 0);
  // Held here because RemoveChild drops the parent's reference and the node is still read
  // afterwards.
  ruvoAutoPointer<ruvoTestNode> child = NewChild(parent, "Child");
  child->SetPose(2, 0, 0, 0, 0, 0);
  ASSERT_DOUBLE_EQ(12.0, child->GetOutput()->GetAbsMatrix()->GetElements()[3]);

  // Detaching leaves the local pose alone, so the absolute x falls from 10 + 2 = 12 to 2, and
  // moving the old parent to 20 no longer matters.
  parent->RemoveChild(child);
  EXPECT_DOUBLE_EQ(2.0, child->GetOutput()->GetAbsMatrix()->GetElements()[3]);
  parent->SetPose(20, 0, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(2.0, child->GetOutput()->GetAbsMatrix()->GetElements()[3]);
}

TEST(ruvoVMEPose, TimeStampsMergeOverTheSubtreeAndOverTheAncestors)
{
  ruvoAutoPointer<ruvoTestNode> parent = ruvoTestNode::New();
  // Parent and child share the time 1, so a correct merge has to drop the duplicate: {0, 1} with
  // {1, 2} gives {0, 1, 2}.
  parent->LocalTimes = { 0, 1 };
  ruvoTestNode* child = NewChild(parent, "Child");
  child->LocalTimes = { 1, 2 };

  std::vector<double> subtree;
  parent->GetTimeStamps(subtree);
  EXPECT_EQ((std::vector<double>{ 0, 1, 2 }), subtree);

  std::vector<double> absolute;
  child->GetAbsTimeStamps(absolute);
  EXPECT_EQ((std::vector<double>{ 0, 1, 2 }), absolute);

  // The first input is unsorted and is also the output, so the merge must cope with aliasing and
  // still return sorted times without repeats.
  std::vector<double> merged = { 3, 1 };
  ruvoVME::MergeTimeStamps(merged, { 2, 3 }, merged);
  EXPECT_EQ((std::vector<double>{ 1, 2, 3 }), merged);
}

TEST(ruvoVMEPose, InitializeRunsOnceAndAFailingChildStopsItsLaterSiblings)
{
  ruvoAutoPointer<ruvoTestNode> parent = ruvoTestNode::New();
  ruvoTestNode* first = NewChild(parent, "First");
  ruvoTestNode* failing = NewChild(parent, "Failing");
  ruvoTestNode* later = NewChild(parent, "Later");
  failing->FailInitialize = 1;

  // A child's failure also fails the parent. First was done before it and stays initialized, while
  // Later is not reached.
  EXPECT_EQ(1, parent->Initialize());
  EXPECT_FALSE(parent->IsInitialized());
  EXPECT_TRUE(first->IsInitialized());
  EXPECT_FALSE(failing->IsInitialized());
  EXPECT_EQ(0, later->InitializeCalls);

  failing->FailInitialize = 0;
  EXPECT_EQ(0, parent->Initialize());
  EXPECT_EQ(0, parent->Initialize());
  // The parent ran once in the failed attempt and once in the good one. The third call found it
  // initialized and did nothing, and First was not run again.
  EXPECT_EQ(2, parent->InitializeCalls);
  EXPECT_EQ(1, first->InitializeCalls);
  EXPECT_EQ(1, later->InitializeCalls);

  parent->Shutdown();
  EXPECT_FALSE(parent->IsInitialized());
  EXPECT_EQ(1, parent->ShutdownCalls);
}

TEST(ruvoVMEPose, SetOutputDeletesThePreviousOutputAndItemChangesUpdateTheOutput)
{
  ruvoAutoPointer<ruvoTestNode> node = ruvoTestNode::New();
  int destroyed = 0;
  ruvoTestOutput* first = ruvoTestOutput::New();
  first->Destroyed = &destroyed;
  node->SetOutput(first);
  EXPECT_EQ(node.GetPointer(), first->GetVME());

  // A negative result means that the name has no id yet. It is allocated only then, so the test
  // works whether or not other code registered it before.
  if (ruvoGetAllocatedId("ruvoVMEItem::VME_ITEM_DATA_MODIFIED") < 0) {
    ruvoAllocateIdByName("ruvoVMEItem::VME_ITEM_DATA_MODIFIED");
  }
  ruvoEventBase changed(nullptr, ruvoGetAllocatedId("ruvoVMEItem::VME_ITEM_DATA_MODIFIED"));
  node->OnEvent(&changed);
  EXPECT_EQ(1, first->Updates);

  // The node held the only reference to the first output, so replacing it destroys that object and
  // the pointer must not be used after this.
  node->SetOutput(ruvoTestOutput::New());
  EXPECT_EQ(1, destroyed);
}

TEST(ruvoVMEPose, AMovedPoseIsAnnouncedToTheNodeAndItsChildrensObservers)
{
  ruvoAutoPointer<ruvoTestNode> parent = ruvoTestNode::New();
  ruvoTestNode* child = NewChild(parent, "Child");
  ruvoTestRecorder parentObserver;
  ruvoTestRecorder childObserver;
  parent->AddObserver(&parentObserver);
  child->AddObserver(&childObserver);

  // The absolute matrix pipe as sender is what makes the node announce VME_ABSMATRIX_UPDATE, to
  // its own observers and to those of its child.
  ruvoEventBase update(parent->GetAbsMatrixPipe(), VME_MATRIX_UPDATE, nullptr, MCH_UP);
  parent->OnEvent(&update);

  EXPECT_EQ(1, parentObserver.Count(VME_ABSMATRIX_UPDATE));
  EXPECT_EQ(1, childObserver.Count(VME_ABSMATRIX_UPDATE));
  ASSERT_EQ(1u, childObserver.Events.size());
  // The child's observer sees the parent as sender, on the node channel, so it can tell whose move
  // caused the event.
  EXPECT_EQ(static_cast<void*>(parent.GetPointer()), childObserver.Events[0].Sender);
  EXPECT_EQ(MCH_NODE, childObserver.Events[0].Channel);

  // From the local pipe, the update itself is passed on.
  ruvoEventBase local(nullptr, VME_MATRIX_UPDATE, nullptr, MCH_UP);
  parent->OnEvent(&local);
  EXPECT_EQ(1, parentObserver.Count(VME_MATRIX_UPDATE));
  parent->RemoveObserver(&parentObserver);
  child->RemoveObserver(&childObserver);
}

TEST(ruvoVMEPose, DataPipeUpdatesReachTheNodesHooksAndObservers)
{
  ruvoAutoPointer<ruvoTestNode> node = ruvoTestNode::New();
  ruvoTestRecorder observer;
  node->AddObserver(&observer);
  for (int id : { VME_OUTPUT_DATA_PREUPDATE, VME_OUTPUT_DATA_UPDATE }) {
    ruvoEventBase event(nullptr, id, nullptr, MCH_UP);
    node->OnEvent(&event);
    EXPECT_EQ(1, observer.Count(id));
  }
  node->RemoveObserver(&observer);
}
