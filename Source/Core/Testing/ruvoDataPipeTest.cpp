/*
 * Checks how a data pipe binds to a node, reacts to update events, works out its modification
 * time, prints and copies itself. Small node and pipe classes count their hook calls, and
 * SendFromSource hands the pipe an event directly, so no real source is needed. With a node
 * attached, one event runs the pipe's hook and the node's hook and also reaches the node's
 * observers. Tests that bind a node through SetVME unbind it with null before they end.
 */
#include "ruvoDataPipe.h"

#include "ruvoAbsMatrixPipe.h"
#include "ruvoAutoPointer.h"
#include "ruvoEventBase.h"
#include "ruvoIds.h"
#include "ruvoMatrix.h"
#include "ruvoMatrixPipe.h"
#include "ruvoObserver.h"
#include "ruvoTestLog.h"
#include "ruvoTransform.h"
#include "ruvoVME.h"
#include "ruvoVMEOutputNULL.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

class DataTestNode : public ruvoVME
{
public:
  ruvoObjectMacro(DataTestNode, ruvoVME);
  DataTestNode() { SetOutput(ruvoVMEOutputNULL::New()); }
  void SetMatrix(const ruvoMatrix& matrix) override
  {
    // The cast is unchecked: it relies on the output's transform being a ruvoTransform.
    static_cast<ruvoTransform*>(GetOutput()->GetTransform())->SetMatrix(matrix);
  }
  // assign replaces whatever the vector held, so the node reports exactly one time, 0.
  void GetLocalTimeStamps(std::vector<double>& times) override { times.assign(1, 0.0); }

  int PreUpdates = 0;
  int Updates = 0;

protected:
  void InternalPreUpdate() override { ++PreUpdates; }
  void InternalUpdate() override { ++Updates; }
};

class RefusedNode : public DataTestNode
{
public:
  ruvoObjectMacro(RefusedNode, DataTestNode);
};

// Counts its hooks; refuses RefusedNode.
class HookPipe : public ruvoDataPipe
{
public:
  ruvoObjectMacro(HookPipe, ruvoDataPipe);
  int PreExecutes = 0;
  int Executes = 0;
  bool Accept(ruvoVME* vme) override
  {
    // Both parts are needed: the base call keeps null refused, and the cast also rules out classes
    // derived from RefusedNode.
    return ruvoDataPipe::Accept(vme) && !RefusedNode::SafeDownCast(vme);
  }

protected:
  void PreExecute() override { ++PreExecutes; }
  void Execute() override { ++Executes; }
};

// Another pipe class, unrelated to HookPipe.
class OtherPipe : public ruvoDataPipe
{
public:
  ruvoObjectMacro(OtherPipe, ruvoDataPipe);
};

struct Recorder : ruvoObserver
{
  std::vector<int> Ids;
  void OnEvent(ruvoEventBase* event) override { Ids.push_back(event->GetId()); }
  int Count(int id) const
  {
    int n = 0;
    for (int i : Ids) {
      // The comparison adds 1 for a match and 0 otherwise, so ids 5, 7, 5 counted for 5 give 2.
      n += (i == id);
    }
    return n;
  }
};

// The event and the sender address are locals of this function, so they are valid only while
// OnEvent runs. A receiver must not keep either pointer.
void SendFromSource(ruvoDataPipe* pipe, int id)
{
  int source = 0; // stands for the pipe's VTK source
  ruvoEventBase event(&source, id, nullptr, MCH_UP);
  pipe->OnEvent(&event);
}

} // namespace

TEST(ruvoDataPipe, BindingTakesNullOrAcceptedNodesOnly)
{
  ruvoAutoPointer<DataTestNode> node = DataTestNode::New();
  ruvoAutoPointer<RefusedNode> refused = RefusedNode::New();
  ruvoAutoPointer<HookPipe> pipe = HookPipe::New();
  ASSERT_EQ(pipe->SetVME(node), 0);

  ruvoTestLog log;
  // The qualified call skips virtual dispatch and reads the pipe's own stamp. The plain GetMTime
  // can also include the node's time, which would blur what a refused binding changed.
  const vtkMTimeType before = pipe->ruvoTimeStamped::GetMTime();
  EXPECT_EQ(pipe->SetVME(refused), 1);
  EXPECT_EQ(pipe->GetVME(), node.GetPointer());
  EXPECT_EQ(pipe->ruvoTimeStamped::GetMTime(), before);
  // The expected message holds a fixed line number, so this check fails as soon as a different
  // number is logged.
  EXPECT_TRUE(log.Contains("Error in: Source\\Core\\ruvoDataPipe, line 80\n"));
  EXPECT_TRUE(log.Contains("Wrong m_VME type: RefusedNode"));

  EXPECT_EQ(pipe->SetVME(nullptr), 0);
  EXPECT_EQ(pipe->GetVME(), nullptr);

  // The base refuses nothing but null, which SetVME still takes.
  ruvoAutoPointer<ruvoDataPipe> plain = ruvoDataPipe::New();
  EXPECT_FALSE(plain->Accept(nullptr));
  EXPECT_EQ(plain->SetVME(refused), 0);
  plain->SetVME(nullptr);
}

TEST(ruvoDataPipe, PreUpdateRunsOncePerChangeAndReachesTheNode)
{
  ruvoAutoPointer<DataTestNode> node = DataTestNode::New();
  ruvoAutoPointer<HookPipe> pipe = HookPipe::New();
  ASSERT_EQ(node->SetDataPipe(pipe), 0);
  Recorder recorder;
  node->AddObserver(&recorder);

  SendFromSource(pipe, VME_OUTPUT_DATA_PREUPDATE);
  // Nothing changed since the first event, so this one must not run the hooks or reach the
  // observer: the counts below stay at 1.
  SendFromSource(pipe, VME_OUTPUT_DATA_PREUPDATE);
  EXPECT_EQ(pipe->PreExecutes, 1);
  EXPECT_EQ(node->PreUpdates, 1);
  EXPECT_EQ(recorder.Count(VME_OUTPUT_DATA_PREUPDATE), 1);

  // A new time puts the pipe out of date again, which lets the next preupdate event through.
  pipe->SetTimeStamp(4.0);
  SendFromSource(pipe, VME_OUTPUT_DATA_PREUPDATE);
  EXPECT_EQ(pipe->PreExecutes, 2);
  EXPECT_EQ(node->PreUpdates, 2);

  // The update event always runs and always reaches the node.
  SendFromSource(pipe, VME_OUTPUT_DATA_UPDATE);
  SendFromSource(pipe, VME_OUTPUT_DATA_UPDATE);
  EXPECT_EQ(pipe->Executes, 2);
  EXPECT_EQ(node->Updates, 2);
  EXPECT_EQ(recorder.Count(VME_OUTPUT_DATA_UPDATE), 2);

  // Anything else is ignored.
  SendFromSource(pipe, VME_TIME_SET);
  EXPECT_EQ(recorder.Count(VME_TIME_SET), 0);
  // The recorder is a local declared after the node and is destroyed before it, so the node must
  // let go of it first.
  node->RemoveObserver(&recorder);
}

TEST(ruvoDataPipe, HooksRunWithoutANode)
{
  ruvoAutoPointer<HookPipe> pipe = HookPipe::New();
  // A pipe that never changed has nothing to prepare.
  SendFromSource(pipe, VME_OUTPUT_DATA_PREUPDATE);
  EXPECT_EQ(pipe->PreExecutes, 0);
  pipe->SetTimeStamp(1.0);
  SendFromSource(pipe, VME_OUTPUT_DATA_PREUPDATE);
  SendFromSource(pipe, VME_OUTPUT_DATA_UPDATE);
  EXPECT_EQ(pipe->PreExecutes, 1);
  EXPECT_EQ(pipe->Executes, 1);
}

TEST(ruvoDataPipe, SameTimeLeavesTheModificationTimeAlone)
{
  ruvoAutoPointer<ruvoDataPipe> pipe = ruvoDataPipe::New();
  pipe->SetTimeStamp(2.0);
  // The first SetTimeStamp has already raised the stamp. Only the repeated call lies between this
  // reading and the comparison.
  const vtkMTimeType before = pipe->GetMTime();
  pipe->SetTimeStamp(2.0);
  EXPECT_EQ(pipe->GetMTime(), before);
  EXPECT_DOUBLE_EQ(pipe->GetTimeStamp(), 2.0);
}

TEST(ruvoDataPipe, ModificationTimeFollowsWhatTheFlagsSay)
{
  // The three int fields are the flags given to the pipe; the three bool fields say which changes
  // must then raise its modification time. With only the local pose flag set, for example, a
  // change of the parent goes unseen.
  struct Case
  {
    const char* Name;
    int OnNodeTime;
    int OnPose;
    int OnAbsPose;
    bool SeesNode;
    bool SeesLocalPose;
    bool SeesParentPose;
  };
  const Case cases[] = {
    { "default", 1, 0, 0, true, false, false },
    { "nothing", 0, 0, 0, false, false, false },
    { "local pose", 0, 1, 0, false, true, false },
    { "absolute pose", 0, 0, 1, true, true, true },
    { "absolute pose wins over local", 0, 1, 1, true, true, true },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ruvoAutoPointer<DataTestNode> parent = DataTestNode::New();
    ruvoAutoPointer<DataTestNode> node = DataTestNode::New();
    ASSERT_EQ(parent->AddChild(node), 0);
    ruvoAutoPointer<ruvoMatrixPipe> localPipe = ruvoMatrixPipe::New();
    // Gives the node a local pose source that can be changed on its own, without touching the node
    // or its parent.
    ASSERT_EQ(node->SetMatrixPipe(localPipe), 0);
    ruvoAutoPointer<ruvoDataPipe> pipe = ruvoDataPipe::New();
    ASSERT_EQ(node->SetDataPipe(pipe), 0);
    pipe->SetDependOnVMETime(c.OnNodeTime);
    pipe->SetDependOnPose(c.OnPose);
    pipe->SetDependOnAbsPose(c.OnAbsPose);

    vtkMTimeType before = pipe->GetMTime();
    node->Modified();
    // The pose pipes include the node's time too.
    EXPECT_EQ(pipe->GetMTime() > before, c.SeesNode || c.SeesLocalPose);

    // The baseline is read again before each change, since the previous step may already have
    // raised the time.
    before = pipe->GetMTime();
    localPipe->Modified();
    EXPECT_EQ(pipe->GetMTime() > before, c.SeesLocalPose);

    before = pipe->GetMTime();
    // A default matrix is enough: what counts is that the parent was changed, not where it ends
    // up.
    parent->SetMatrix(ruvoMatrix());
    EXPECT_EQ(pipe->GetMTime() > before, c.SeesParentPose);
    // Takes the node out of the tree while the auto pointers still hold both nodes.
    parent->RemoveAllChildren();
  }
}

TEST(ruvoDataPipe, PrintNamesTheNode)
{
  ruvoAutoPointer<ruvoDataPipe> pipe = ruvoDataPipe::New();
  std::ostringstream none;
  pipe->Print(none, 0);
  EXPECT_EQ(none.str(), "VME:(NULL)\n");

  ruvoAutoPointer<DataTestNode> node = DataTestNode::New();
  node->SetName("mesh");
  pipe->SetVME(node);
  std::ostringstream named;
  pipe->Print(named, 1);
  EXPECT_EQ(named.str(), "  VME:mesh\n");
  pipe->SetVME(nullptr);
}

TEST(ruvoDataPipe, CopyKeepsTheClassAndRefusesUnrelatedPipes)
{
  ruvoAutoPointer<DataTestNode> node = DataTestNode::New();
  ruvoAutoPointer<HookPipe> pipe = HookPipe::New();
  pipe->SetVME(node);

  ruvoAutoPointer<OtherPipe> other = OtherPipe::New();
  // The two classes are siblings, so the copy is refused in either direction and the target keeps
  // what it had: null for one, its node for the other.
  EXPECT_EQ(other->DeepCopy(pipe), 1);
  EXPECT_EQ(other->GetVME(), nullptr);
  EXPECT_EQ(pipe->DeepCopy(other), 1);
  EXPECT_EQ(pipe->GetVME(), node.GetPointer());

  // The result is held as a base pointer, so the type name below shows that the copy has the class
  // of the source. It is bound to the same node, not to a clone of it.
  ruvoAutoPointer<ruvoDataPipe> copy = pipe->MakeACopy();
  ASSERT_NE(copy.GetPointer(), nullptr);
  EXPECT_STREQ(copy->GetTypeName(), "HookPipe");
  EXPECT_EQ(copy->GetVME(), node.GetPointer());
  // Source and copy each hold their own binding, so each is undone separately.
  copy->SetVME(nullptr);
  pipe->SetVME(nullptr);
}
