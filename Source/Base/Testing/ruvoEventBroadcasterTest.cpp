/*
 * Pins down the dispatch rules of ruvoEventBroadcaster: who is called, in what order and on which
 * channel, also when an observer edits the list, dispatches again, throws or destroys the
 * broadcaster in mid-dispatch. Observers write to one common journal, so a single comparison
 * covers order and channel, while their Action supplies the interference. Tests that need the
 * event afterwards build it themselves instead of calling Dispatch. The last test covers
 * modification times shared with VTK.
 */
#include "ruvoEventBroadcaster.h"
#include "ruvoEventBase.h"
#include "ruvoMTime.h"
#include "ruvoObserver.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <vtkNew.h>
#include <vtkObject.h>

namespace {
// Records every call as "<name>:<channel>" in a shared journal and runs an
// optional action inside OnEvent.
class RecordingObserver : public ruvoObserver
{
public:
  RecordingObserver(const char* name, std::vector<std::string>& journal)
    : m_Name(name)
    , m_Journal(journal)
  {
  }

  void OnEvent(ruvoEventBase* event) override
  {
    // Recorded before Action runs, so the entry holds the channel as delivered, and calls from a
    // nested dispatch follow the outer one.
    m_Journal.push_back(m_Name + ":" + std::to_string(event->GetChannel()));
    if (Action) {
      Action(event);
    }
  }

  std::function<void(ruvoEventBase*)> Action;

private:
  std::string m_Name;
  // Held by reference: the journal must outlive the observer.
  std::vector<std::string>& m_Journal;
};

class TestTimeStamped : public ruvoTimeStamped
{};
} // namespace

class ruvoEventBroadcasterTest : public ::testing::Test
{
protected:
  // Member order matters: Journal is built before the observers that bind to it, and Broadcaster,
  // declared last, is destroyed while the observers still exist.
  std::vector<std::string> Journal;
  RecordingObserver A{ "A", Journal };
  RecordingObserver B{ "B", Journal };
  RecordingObserver C{ "C", Journal };
  ruvoEventBroadcaster Broadcaster;

  // Sends one event on the given channel and returns only the calls it caused. In the expected
  // strings 13206 is MCH_UP, 13207 is MCH_DOWN and 13210 is MCH_NODE.
  std::vector<std::string> Dispatch(int channel = MCH_UP)
  {
    Journal.clear();
    ruvoEventBase event(nullptr, VME_TIME_SET, nullptr, channel);
    Broadcaster.InvokeEvent(&event);
    return Journal;
  }
};

using Calls = std::vector<std::string>;

TEST_F(ruvoEventBroadcasterTest, DuplicatesReceiveEveryEventAndRemovalTakesFirstEntryOnly)
{
  Broadcaster.AddObserver(&A);
  Broadcaster.AddObserver(&B);
  Broadcaster.AddObserver(&A);
  EXPECT_EQ(Broadcaster.GetListener(), &A);
  EXPECT_EQ(Dispatch(), (Calls{ "A:13206", "B:13206", "A:13206" }));

  // The list A, B, A loses its first entry and becomes B, A. C was never added, so its removal
  // returns false and the count stays 2.
  EXPECT_TRUE(Broadcaster.RemoveObserver(&A));
  EXPECT_EQ(Dispatch(), (Calls{ "B:13206", "A:13206" }));
  EXPECT_FALSE(Broadcaster.RemoveObserver(&C));
  EXPECT_EQ(Broadcaster.GetNumberOfObservers(), 2);
}

TEST_F(ruvoEventBroadcasterTest, ListenerFollowsFirstObserverAndClearsWhenEmpty)
{
  // A null observer is ignored: it neither becomes the listener nor counts as an entry.
  Broadcaster.AddObserver(nullptr);
  EXPECT_EQ(Broadcaster.GetListener(), nullptr);
  EXPECT_EQ(Broadcaster.GetNumberOfObservers(), 0);
  EXPECT_FALSE(Broadcaster.HasObservers());

  Broadcaster.AddObserver(&A);
  Broadcaster.AddObserver(&B);
  EXPECT_EQ(Broadcaster.GetListener(), &A);
  // The removed listener is never left behind while others remain.
  Broadcaster.RemoveObserver(&A);
  EXPECT_EQ(Broadcaster.GetListener(), &B);
  Broadcaster.RemoveObserver(&B);
  EXPECT_EQ(Broadcaster.GetListener(), nullptr);
  EXPECT_FALSE(Broadcaster.RemoveObserver(&B));
  EXPECT_FALSE(Broadcaster.HasObservers());
}

TEST_F(ruvoEventBroadcasterTest, SetListenerReplacesEveryObserver)
{
  Broadcaster.AddObserver(&A);
  Broadcaster.AddObserver(&B);
  Broadcaster.AddObserver(&C);
  // B's old entry goes with the others and one new entry remains, so B is called once.
  Broadcaster.SetListener(&B);
  EXPECT_EQ(Broadcaster.GetListener(), &B);
  EXPECT_EQ(Dispatch(), (Calls{ "B:13206" }));

  Broadcaster.SetListener(nullptr);
  EXPECT_FALSE(Broadcaster.HasObservers());
  EXPECT_EQ(Broadcaster.GetNumberOfObservers(), 0);
  EXPECT_TRUE(Dispatch().empty());
}

TEST_F(ruvoEventBroadcasterTest, ForcedChannelIsStampedBeforeEachObserverAndRestored)
{
  Broadcaster.SetChannel(MCH_DOWN);
  Broadcaster.AddObserver(&A);
  Broadcaster.AddObserver(&B);
  // A moves the event elsewhere; B must still see the forced channel.
  A.Action = [](ruvoEventBase* e) { e->SetChannel(MCH_NODE); };

  ruvoEventBase event(nullptr, VME_TIME_SET, nullptr, MCH_UP);
  Broadcaster.InvokeEvent(event);
  // B logs 13207 although A had just set MCH_NODE, so the stamp is repeated for each observer. The
  // sender gets its own MCH_UP back at the end.
  EXPECT_EQ(Journal, (Calls{ "A:13207", "B:13207" }));
  EXPECT_EQ(event.GetChannel(), MCH_UP);
}

TEST_F(ruvoEventBroadcasterTest, WithoutForcedChannelObserversSeeAndKeepTheEventsOwn)
{
  Broadcaster.AddObserver(&A);
  Broadcaster.AddObserver(&B);
  A.Action = [](ruvoEventBase* e) { e->SetChannel(MCH_NODE); };
  ruvoEventBase event(nullptr, VME_TIME_SET, nullptr, MCH_UP);
  Broadcaster.InvokeEvent(&event);
  // With no forced channel nothing is stamped or restored: A's change reaches B as 13210 and
  // remains on the event after the dispatch.
  EXPECT_EQ(Journal, (Calls{ "A:13206", "B:13210" }));
  EXPECT_EQ(event.GetChannel(), MCH_NODE);
}

TEST_F(ruvoEventBroadcasterTest, SenderIdDataFormBuildsEventOnUpChannel)
{
  struct Capture : ruvoObserver
  {
    void* Sender = nullptr;
    void* Data = nullptr;
    int Id = 0;
    int Channel = 0;
    void OnEvent(ruvoEventBase* e) override
    {
      Sender = e->GetSender();
      Data = e->GetData();
      Id = e->GetId();
      Channel = e->GetChannel();
    }
  } capture;
  int sender = 0;
  int data = 0;
  Broadcaster.AddObserver(&capture);
  // Id, sender and data arrive unchanged, and the channel, which the caller cannot pass in this
  // form, is MCH_UP.
  Broadcaster.InvokeEvent(&sender, NODE_DESTROYED, &data);
  EXPECT_EQ(capture.Sender, &sender);
  EXPECT_EQ(capture.Data, &data);
  EXPECT_EQ(capture.Id, NODE_DESTROYED);
  EXPECT_EQ(capture.Channel, MCH_UP);
}

TEST_F(ruvoEventBroadcasterTest, ObserverRemovedDuringDispatchIsNotCalledAfterwards)
{
  Broadcaster.AddObserver(&A);
  Broadcaster.AddObserver(&B);
  Broadcaster.AddObserver(&C);
  // A removes B (later in the list) and itself; C is added again meanwhile.
  A.Action = [this](ruvoEventBase*) {
    Broadcaster.RemoveObserver(&B);
    Broadcaster.RemoveObserver(&A);
    Broadcaster.AddObserver(&C);
  };
  // The entry for C added during the dispatch waits for the next one: C runs once here and twice
  // below, when the list is C, C.
  EXPECT_EQ(Dispatch(), (Calls{ "A:13206", "C:13206" }));
  A.Action = nullptr;
  EXPECT_EQ(Dispatch(), (Calls{ "C:13206", "C:13206" }));
}

TEST_F(ruvoEventBroadcasterTest, RemovingOneOfTwoEntriesDuringDispatchKeepsTheOther)
{
  Broadcaster.AddObserver(&A);
  Broadcaster.AddObserver(&B);
  Broadcaster.AddObserver(&A);
  // B removes the first A entry (already called); the second A still runs.
  B.Action = [this](ruvoEventBase*) { Broadcaster.RemoveObserver(&A); };
  // Skipping must go by entry, not by observer address; otherwise removing the first A would
  // silence the last one too.
  EXPECT_EQ(Dispatch(), (Calls{ "A:13206", "B:13206", "A:13206" }));
}

TEST_F(ruvoEventBroadcasterTest, NestedDispatchSkipsObserversRemovedInside)
{
  Broadcaster.AddObserver(&A);
  Broadcaster.AddObserver(&B);
  Broadcaster.AddObserver(&C);
  int depth = 0;
  A.Action = [&](ruvoEventBase* e) {
    if (depth++ == 0) {
      Broadcaster.InvokeEvent(e);
    } else {
      Broadcaster.RemoveObserver(&C);
    }
  };
  // The outer A starts a second dispatch, in which A removes C and B is called; then the outer
  // dispatch goes on to B. C was still listed when both dispatches began, yet neither reaches it.
  EXPECT_EQ(Dispatch(), (Calls{ "A:13206", "A:13206", "B:13206", "B:13206" }));
}

TEST(ruvoEventBroadcaster, ObserverMayDestroyTheBroadcasterDuringDispatch)
{
  std::vector<std::string> journal;
  RecordingObserver a("A", journal);
  RecordingObserver b("B", journal);
  auto* broadcaster = new ruvoEventBroadcaster;
  broadcaster->SetChannel(MCH_DOWN);
  broadcaster->AddObserver(&a);
  broadcaster->AddObserver(&b);
  // Captured by reference, so that the test sees the pointer become null after the deletion.
  a.Action = [&broadcaster](ruvoEventBase*) {
    delete broadcaster;
    broadcaster = nullptr;
  };
  ruvoEventBase event(nullptr, NODE_DESTROYED, nullptr, MCH_UP);
  broadcaster->InvokeEvent(&event);
  EXPECT_EQ(broadcaster, nullptr);
  // B is not called once the broadcaster is gone, and the event still gets MCH_UP back, so
  // restoring the channel must not depend on the deleted object.
  EXPECT_EQ(journal, (Calls{ "A:13207" }));
  EXPECT_EQ(event.GetChannel(), MCH_UP);
}

TEST_F(ruvoEventBroadcasterTest, AThrowingObserverLeavesTheBroadcasterIdleAndUsable)
{
  Broadcaster.SetChannel(MCH_DOWN);
  Broadcaster.AddObserver(&A);
  Broadcaster.AddObserver(&B);
  // The throw comes from a nested dispatch, so two frames are left by it.
  int calls = 0;
  A.Action = [&](ruvoEventBase* event) {
    // The first call dispatches again, and the second, inside that dispatch, throws through both.
    // The forced MCH_DOWN must be undone on the way out, as the channel check below shows.
    if (calls++ == 0) {
      Broadcaster.InvokeEvent(event);
    } else {
      throw std::runtime_error("observer failed");
    }
  };
  ruvoEventBase event(nullptr, VME_TIME_SET, nullptr, MCH_UP);
  EXPECT_THROW(Broadcaster.InvokeEvent(&event), std::runtime_error);
  EXPECT_EQ(event.GetChannel(), MCH_UP);

  // Later dispatches behave as before: all observers are reached, one
  // removed during a dispatch is skipped in it, and an observer may destroy
  // the broadcaster.
  A.Action = [this](ruvoEventBase*) { Broadcaster.RemoveObserver(&B); };
  EXPECT_EQ(Dispatch(), (Calls{ "A:13207" }));
  A.Action = nullptr;
  Broadcaster.AddObserver(&C);
  EXPECT_EQ(Dispatch(), (Calls{ "A:13207", "C:13207" }));

  // Throws first and destroys afterwards on the same broadcaster, so any trace of the aborted
  // dispatch would show up in the second one. No channel is forced here, hence 13206.
  auto* owned = new ruvoEventBroadcaster;
  owned->AddObserver(&A);
  owned->AddObserver(&B);
  A.Action = [](ruvoEventBase*) { throw std::runtime_error("observer failed"); };
  ruvoEventBase first(nullptr, VME_TIME_SET, nullptr, MCH_UP);
  EXPECT_THROW(owned->InvokeEvent(&first), std::runtime_error);
  A.Action = [&owned](ruvoEventBase*) {
    delete owned;
    owned = nullptr;
  };
  Journal.clear();
  ruvoEventBase second(nullptr, VME_TIME_SET, nullptr, MCH_UP);
  owned->InvokeEvent(&second);
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(Journal, (Calls{ "A:13206" }));
}

TEST(ruvoMTime, TimesIncreaseAndInterleaveWithVtkObjects)
{
  ruvoMTime before;
  // A time stays 0 until the first call of Modified.
  EXPECT_EQ(before.GetMTime(), 0u);
  EXPECT_STREQ(before.GetTypeName(), "ruvoMTime");

  vtkNew<vtkObject> vtk;
  TestTimeStamped stamped;
  before.Modified();
  vtk->Modified();
  stamped.Modified();
  // The VTK object is modified between the two others. Strict order on both sides shows that all
  // three draw their times from one counter.
  EXPECT_LT(before.GetMTime(), vtk->GetMTime());
  EXPECT_LT(vtk->GetMTime(), stamped.GetMTime());
  static_assert(sizeof(vtkMTimeType) == 8, "modification times keep the counter's 64-bit width");
}
