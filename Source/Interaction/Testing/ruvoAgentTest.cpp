/*
 * Tests how agents pass events to observers by channel, how they initialize, how ids are
 * allocated, and how interaction events and a mouse device carry their data. Recorders subscribe
 * to an agent under a channel, the test sends an event through InvokeEvent or OnEvent, and the
 * recorded events are compared. Delivery is synchronous here, so the counts are read right after
 * the call.
 */
#include "ruvoAgent.h"
#include "ruvoDevice.h"
#include "ruvoDeviceButtonsPadMouse.h"
#include "ruvoEventInteraction.h"
#include "ruvoIds.h"
#include "ruvoInteractor.h"
#include "ruvoMatrix.h"

#include "ruvoInteractionTestRecorder.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <set>

namespace {
// Counts the calls of the initialization hook and returns a result the test chooses; 0 means
// success, and 1 leaves the agent uninitialized so that the hook is tried again.
class TestAgent : public ruvoAgent
{
public:
  ruvoObjectMacro(TestAgent, ruvoAgent);
  int InternalInitialize() override
  {
    ++Initializations;
    return InitializeResult;
  }
  int Initializations = 0;
  int InitializeResult = 0;
};

// Holds one reference to an agent made by New.
template<class T>
struct Held
{
  Held()
    : Object(T::New())
  {
    // This reference is the one the destructor gives back, so the object lasts at least as long as
    // the holder.
    Object->Register(nullptr);
  }
  ~Held() { Object->UnRegister(nullptr); }
  T* operator->() const { return Object; }
  operator T*() const { return Object; }
  T* Object;
};

// Differs from MINID, the id of the plain event in the copy test, so an id copied by mistake would
// show there.
constexpr int kSomeId = MINID + 7;

TEST(AgentTest, UpObserversAreNotReachedByAnyButEveryChannelIs)
{
  Held<TestAgent> agent;
  ruvoInteractionRecorder up;
  ruvoInteractionRecorder input;
  ruvoInteractionRecorder node;
  agent->AddObserver(&up, MCH_UP);
  agent->AddObserver(&input, MCH_INPUT);
  agent->AddObserver(&node, MCH_NODE);

  agent->InvokeEvent(nullptr, kSomeId, MCH_UP);
  ASSERT_EQ(up.Events.size(), 1u);
  EXPECT_TRUE(input.Events.empty());
  EXPECT_TRUE(node.Events.empty());

  // MCH_ANY reaches the input and node observers once each, while up stays at the single event it
  // got before.
  agent->InvokeEvent(nullptr, kSomeId, MCH_ANY);
  EXPECT_EQ(up.Events.size(), 1u);
  ASSERT_EQ(input.Events.size(), 1u);
  ASSERT_EQ(node.Events.size(), 1u);
  // Each observer sees the channel it subscribed under.
  EXPECT_EQ(input.Events[0].Channel, MCH_INPUT);
  EXPECT_EQ(node.Events[0].Channel, MCH_NODE);

  // A named channel reaches only its own observers: node goes from 1 to 2 and input stays at 1.
  agent->InvokeEvent(nullptr, kSomeId, MCH_NODE);
  EXPECT_EQ(input.Events.size(), 1u);
  EXPECT_EQ(node.Events.size(), 2u);
}

TEST(AgentTest, OneBroadcasterPerChannelKeepsOrderAndDuplicates)
{
  Held<TestAgent> agent;
  std::vector<int> order;
  struct Tagged : ruvoObserver
  {
    Tagged(std::vector<int>* order, int tag)
      : Order(order)
      , Tag(tag)
    {
    }
    void OnEvent(ruvoEventBase*) override { Order->push_back(Tag); }
    std::vector<int>* Order;
    int Tag;
  };
  Tagged a(&order, 1);
  Tagged b(&order, 2);
  agent->AddObserver(&a, MCH_INPUT);
  agent->AddObserver(&b, MCH_INPUT);
  agent->AddObserver(&a, MCH_INPUT);
  // Three subscriptions on one channel share one broadcaster, which calls a twice because it was
  // added twice.
  EXPECT_EQ(agent->GetNumberOfChannelBroadcasters(), 1);
  agent->InvokeEvent(nullptr, kSomeId, MCH_INPUT);
  EXPECT_EQ(order, (std::vector<int>{ 1, 2, 1 }));

  // Removal takes the observer off every broadcaster (one entry each).
  agent->AddObserver(&a, MCH_UP);
  EXPECT_TRUE(agent->RemoveObserver(&a));
  order.clear();
  agent->InvokeEvent(nullptr, kSomeId, MCH_INPUT);
  agent->InvokeEvent(nullptr, kSomeId, MCH_UP);
  // The input list was a, b, a; removal took its first a, leaving b, a, which gives 2, 1. The only
  // a under MCH_UP is gone, so that event adds nothing.
  EXPECT_EQ(order, (std::vector<int>{ 2, 1 }));
}

TEST(AgentTest, NullObserverRemovalIsRefusedWithTheError)
{
  Held<TestAgent> agent;
  ruvoInteractionRecorder up;
  agent->AddObserver(&up);
  ruvoTestLog log;
  EXPECT_FALSE(agent->RemoveObserver(nullptr));
  EXPECT_TRUE(log.Contains("Error in: Source/Interaction/ruvoAgent, line 162\n"
                           "NULL observer provided, cannot RemoveObserver it.\n"));
  // The refused removal must leave the existing subscription working.
  agent->InvokeEvent(nullptr, kSomeId, MCH_UP);
  EXPECT_EQ(up.Events.size(), 1u);
}

TEST(AgentTest, EventsComingBackToTheirSenderAreDropped)
{
  Held<TestAgent> a;
  Held<TestAgent> b;
  ruvoInteractionRecorder watcher;
  // a and b relay to each other; a relay that came round stops at its sender.
  a->AddObserver(b.Object, MCH_UP);
  b->AddObserver(a.Object, MCH_UP);
  b->AddObserver(&watcher, MCH_UP);
  // The event goes from a to b, and b hands it to a and to watcher. It still carries a as its
  // sender, so a drops it; without that the two would relay without end.
  a->InvokeEvent(a.Object, kSomeId, MCH_UP);
  EXPECT_EQ(watcher.Count(kSomeId), 1);
}

TEST(AgentTest, InitializeOnceWhenTheHookSucceeds)
{
  Held<TestAgent> agent;
  ruvoInteractionRecorder up;
  agent->AddObserver(&up);
  // A failed hook leaves the agent uninitialized, so the second event calls it again; the third
  // finds the agent initialized and skips it. That makes 2 hook calls for 3 events.
  agent->InitializeResult = 1;
  ruvoEventBase init(nullptr, ruvoAgent::AGENT_INITIALIZE, nullptr, MCH_UP);
  agent->OnEvent(&init);
  EXPECT_FALSE(agent->IsInitialized());
  agent->InitializeResult = 0;
  agent->OnEvent(&init);
  agent->OnEvent(&init);
  EXPECT_TRUE(agent->IsInitialized());
  EXPECT_EQ(agent->Initializations, 2);
  // The event is relayed every time.
  EXPECT_EQ(up.Count(ruvoAgent::AGENT_INITIALIZE), 3);
}

TEST(InteractionIdsTest, DeviceIdsAreStableAndDistinct)
{
  const int first[] = {
    ruvoDeviceButtonsPadMouse::GetButtonDownId(),     ruvoDeviceButtonsPadMouse::GetButtonUpId(),
    ruvoDeviceButtonsPadMouse::GetMouseWheelId(),     ruvoDeviceButtonsPadMouse::GetMouse2DMoveId(),
    ruvoDeviceButtonsPadMouse::GetMouseCharEventId(), ruvoDeviceButtonsPadMouse::GetMouseDClickId()
  };
  // Asking a second time must give the same ids; the names below stand in the same order, since
  // one index runs over all three arrays.
  const int again[] = {
    ruvoDeviceButtonsPadMouse::GetButtonDownId(),     ruvoDeviceButtonsPadMouse::GetButtonUpId(),
    ruvoDeviceButtonsPadMouse::GetMouseWheelId(),     ruvoDeviceButtonsPadMouse::GetMouse2DMoveId(),
    ruvoDeviceButtonsPadMouse::GetMouseCharEventId(), ruvoDeviceButtonsPadMouse::GetMouseDClickId()
  };
  const char* names[] = { "BUTTON_DOWN",   "BUTTON_UP",        "MOUSE_WHEEL",
                          "MOUSE_2D_MOVE", "MOUSE_CHAR_EVENT", "MOUSE_DCLICK" };
  std::set<int> ids = { ruvoAgent::AGENT_INITIALIZE,         ruvoInteractor::BUTTON_DOWN,
                        ruvoInteractor::BUTTON_UP,           ruvoInteractor::INTERACTION_STARTED,
                        ruvoInteractor::INTERACTION_STOPPED, ruvoDevice::DEVICE_NAME_CHANGED,
                        ruvoDevice::DEVICE_STARTED,          ruvoDevice::DEVICE_STOPPED };
  // A set drops duplicates, so 8 entries prove the fixed ids distinct; adding the six device ids
  // must then give 14.
  EXPECT_EQ(ids.size(), 8u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(first[i], again[i]);
    EXPECT_GT(first[i], ID_GUI_UPDATE);
    EXPECT_EQ(ruvoGetAllocatedIdName(first[i]), names[i]);
    ids.insert(first[i]);
  }
  EXPECT_EQ(ids.size(), 14u);
  EXPECT_EQ(ruvoGetAllocatedIdName(ruvoInteractor::INTERACTION_STARTED),
            "ruvoInteractor::INTERACTION_STARTED");
  EXPECT_GT(ruvoGetAllocatedId("ruvoAgentEventQueue::EVENT_DISPATCH"), ID_GUI_UPDATE);
  EXPECT_GT(ruvoGetAllocatedId("ruvoAgentThreaded::AGENT_ASYNC_DISPATCH"), ID_GUI_UPDATE);
}

TEST(EventInteractionTest, DefaultsAndModifierBits)
{
  ruvoEventInteraction e;
  EXPECT_EQ(e.GetId(), -1);
  EXPECT_EQ(e.GetSender(), nullptr);
  EXPECT_EQ(e.GetChannel(), MCH_UP);
  EXPECT_EQ(e.GetButton(), 0);
  EXPECT_FALSE(e.GetXYFlag());
  // Bit 2 gives 4, bit 0 makes it 5, and clearing bit 0 returns it to 4.
  e.SetModifier(2, true);
  e.SetModifier(0, true);
  e.SetModifier(0, false);
  EXPECT_EQ(e.GetModifiers(), 4);
  EXPECT_TRUE(e.GetModifier(2));
  EXPECT_FALSE(e.GetModifier(1));
  e.Set2DPosition(3.5, -2);
  double p[2];
  e.Get2DPosition(p);
  EXPECT_TRUE(e.GetXYFlag());
  EXPECT_EQ(p[0], 3.5);
  EXPECT_EQ(p[1], -2);
}

TEST(EventInteractionTest, DeepCopyTakesEverythingButTheChannel)
{
  ruvoMatrix* pose = ruvoMatrix::New();
  pose->Register(nullptr);
  int payload = 0;
  {
    ruvoEventInteraction source;
    source.SetSender(&payload);
    source.SetId(kSomeId);
    source.SetData(&payload);
    source.SetChannel(MCH_INPUT);
    source.SetButton(2);
    source.SetModifiers(3);
    source.Set2DPosition(10, 20);
    source.SetMatrix(pose);

    ruvoEventInteraction copy;
    // Set to a channel other than the source's, so that the copy would be seen to overwrite it.
    copy.SetChannel(MCH_OUTPUT);
    copy.DeepCopy(&source);
    EXPECT_EQ(copy.GetSender(), &payload);
    EXPECT_EQ(copy.GetData(), &payload);
    EXPECT_EQ(copy.GetId(), kSomeId);
    EXPECT_EQ(copy.GetChannel(), MCH_OUTPUT);
    EXPECT_EQ(copy.GetButton(), 2);
    EXPECT_EQ(copy.GetModifiers(), 3);
    EXPECT_TRUE(copy.GetXYFlag());
    EXPECT_EQ(copy.GetX(), 10);
    EXPECT_EQ(copy.GetY(), 20);
    EXPECT_EQ(copy.GetMatrix(), pose);
    // One reference each for the test, the source and the copy.
    EXPECT_EQ(pose->GetReferenceCount(), 3);
    // Copying onto an event that shares the pose keeps it alive.
    copy.DeepCopy(&copy);
    EXPECT_EQ(pose->GetReferenceCount(), 3);

    // Another class of event copies nothing.
    ruvoEventBase plain(nullptr, MINID, nullptr, MCH_UP);
    copy.DeepCopy(&plain);
    EXPECT_EQ(copy.GetId(), kSomeId);
    EXPECT_EQ(copy.GetButton(), 2);
  }
  // Both events ended with the block and gave back their references, so only the test's own is
  // left.
  EXPECT_EQ(pose->GetReferenceCount(), 1);
  pose->UnRegister(nullptr);
}

TEST(DeviceTest, OutputEventsBecomeInputWithTheDeviceAsSender)
{
  Held<ruvoDeviceButtonsPadMouse> mouse;
  ruvoInteractionRecorder input;
  ruvoInteractionRecorder up;
  mouse->AddObserver(&input, MCH_INPUT);
  mouse->AddObserver(&up, MCH_UP);
  int host = 0;
  double rotation = 240;
  ruvoEventInteraction e;
  e.SetSender(&host);
  e.SetId(ruvoDeviceButtonsPadMouse::GetMouseWheelId());
  e.SetData(&rotation);
  e.SetButton(1);
  e.SetModifiers(5);
  e.Set2DPosition(12.75, 7.5);
  e.SetChannel(MCH_OUTPUT);
  mouse->OnEvent(&e);

  ASSERT_EQ(input.Events.size(), 1u);
  const ruvoInteractionRecord& r = input.Events[0];
  // The sender is compared as a ruvoDevice pointer turned into void*, the form FromSender takes
  // back; with several bases, a void* made from another class's pointer could be a different
  // address.
  EXPECT_EQ(r.Sender, static_cast<void*>(static_cast<ruvoDevice*>(mouse.Object)));
  EXPECT_EQ(ruvoDevice::FromSender(r.Sender), mouse.Object);
  EXPECT_EQ(r.Id, ruvoDeviceButtonsPadMouse::GetMouseWheelId());
  EXPECT_EQ(r.Channel, MCH_INPUT);
  EXPECT_EQ(r.Data, &rotation);
  EXPECT_TRUE(r.IsInteraction);
  EXPECT_EQ(r.Button, 1);
  EXPECT_EQ(r.Modifiers, 5);
  EXPECT_EQ(r.X, 12.75);
  EXPECT_EQ(r.Y, 7.5);
  EXPECT_TRUE(up.Events.empty());
  // The device also keeps the position, fractions included.
  double last[2];
  mouse->GetLastPosition(last);
  EXPECT_EQ(last[0], 12.75);
  EXPECT_EQ(last[1], 7.5);
  // An unregistered sender has no host.
  EXPECT_EQ(mouse->GetRWI(), nullptr);
  EXPECT_EQ(mouse->GetRenderer(), nullptr);
  // The address of a plain int is no device, so the lookup gives null instead of a cast pointer.
  EXPECT_EQ(ruvoDevice::FromSender(&host), nullptr);
}
} // namespace
