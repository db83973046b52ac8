/*
 * Routes events to observers by channel. OnEvent takes an incoming event, runs the one-time
 * initialisation if asked, drops what this agent sent and hands the rest to ForwardEvent, which
 * InvokeEvent uses as well. ForwardEvent chooses between the inherited broadcaster and those in
 * m_Channels, a list that AddObserver extends on demand.
 */
#include "ruvoAgent.h"

#include "ruvoEventBase.h"
#include "ruvoIds.h"
#include "ruvoLog.h"

namespace {
const char* const kSource = "Source/Interaction/ruvoAgent";

// The queued and threaded agents are not part of this framework; their ids
// are still allocated with the others, as the id table expects.
const int g_QueueDispatchId = ruvoAllocateIdByName("ruvoAgentEventQueue::EVENT_DISPATCH");
const int g_AsyncDispatchId = ruvoAllocateIdByName("ruvoAgentThreaded::AGENT_ASYNC_DISPATCH");
} // namespace

// Initialisers in one source file run in order of declaration, so this id is allocated after the
// two above.
const int ruvoAgent::AGENT_INITIALIZE = ruvoAllocateIdByName("ruvoAgent::AGENT_INITIALIZE");

ruvoAgent::ruvoAgent()
{
  (void)g_QueueDispatchId;
  (void)g_AsyncDispatchId;
}

ruvoAgent::~ruvoAgent() = default;

void ruvoAgent::SetName(const char* name)
{
  m_Name.Copy(name);
}

void ruvoAgent::AddObserver(ruvoObserver* observer, int channel)
{
  if (channel == MCH_UP) {
    ruvoEventBroadcaster::AddObserver(observer);
    return;
  }
  ruvoEventBroadcaster* broadcaster = GetChannelBroadcaster(channel);
  if (broadcaster == nullptr) {
    m_Channels.push_back(std::make_unique<ruvoEventBroadcaster>());
    broadcaster = m_Channels.back().get();
    // Lookup goes by this number; without it the next subscription would create a second
    // broadcaster.
    broadcaster->SetChannel(channel);
  }
  broadcaster->AddObserver(observer);
}

bool ruvoAgent::RemoveObserver(ruvoObserver* observer)
{
  if (observer == nullptr) {
    ruvoLogError(kSource, 162, "NULL observer provided, cannot RemoveObserver it.");
    return false;
  }
  bool found = ruvoEventBroadcaster::RemoveObserver(observer);
  for (const std::unique_ptr<ruvoEventBroadcaster>& broadcaster : m_Channels) {
    // The call stands before `|| found` so that an earlier hit does not short-circuit it. Emptied
    // broadcasters stay in the list.
    found = broadcaster->RemoveObserver(observer) || found;
  }
  return found;
}

ruvoEventBroadcaster* ruvoAgent::GetChannelBroadcaster(int channel) const
{
  for (const std::unique_ptr<ruvoEventBroadcaster>& broadcaster : m_Channels) {
    if (broadcaster->GetChannel() == channel) {
      return broadcaster.get();
    }
  }
  return nullptr;
}

void ruvoAgent::ForwardEvent(ruvoEventBase* event, int channel)
{
  if (event == nullptr) {
    return;
  }
  if (channel == -1) {
    channel = event->GetChannel();
  }
  if (channel == MCH_UP) {
    ruvoEventBroadcaster::InvokeEvent(event);
    return;
  }
  // An observer may subscribe on a new channel while the event runs: walk
  // by index over the broadcasters that existed when it began.
  const std::size_t count = m_Channels.size();
  for (std::size_t i = 0; i < count && i < m_Channels.size(); ++i) {
    // The broadcaster lives on the heap, so the pointer holds even if a subscription makes the
    // vector reallocate.
    ruvoEventBroadcaster* broadcaster = m_Channels[i].get();
    if (channel == MCH_ANY || broadcaster->GetChannel() == channel) {
      broadcaster->InvokeEvent(event);
    }
  }
}

void ruvoAgent::InvokeEvent(void* sender, int id, int channel, void* data)
{
  // The event lives on the stack; observers must not keep its address after the call.
  ruvoEventBase event(sender, id, data, channel);
  ForwardEvent(&event, channel);
}

void ruvoAgent::OnEvent(ruvoEventBase* event)
{
  if (event == nullptr) {
    return;
  }
  // Tested before the sender check, so an agent can initialise itself with its own event. A
  // nonzero result leaves the flag unset, and the next such event tries again.
  if (event->GetId() == AGENT_INITIALIZE && !m_Initialized && InternalInitialize() == 0) {
    m_Initialized = true;
  }
  // Compares with the address of the ruvoAgent object; a sender passed as a pointer to another
  // base class may have a different address and would not match.
  if (event->GetSender() == static_cast<void*>(this)) {
    return;
  }
  ForwardEvent(event, event->GetChannel());
}
