#ifndef ruvoAgent_h
#define ruvoAgent_h

#include "ruvoEventBroadcaster.h"
#include "ruvoIds.h"
#include "ruvoObserver.h"
#include "ruvoReferenceCounted.h"
#include "ruvoString.h"

#include <memory>
#include <vector>

// A relay of events between devices and their consumers. Observers
// subscribe on a channel: MCH_UP goes to the agent's own broadcaster, every
// other channel to a broadcaster of that channel, created on first use and
// owned by the agent (its observers are not). An event that the agent
// itself sent is dropped when it comes back, so agents that observe each
// other do not loop. Reference counted; abstract. Interface thread only.
class ruvoAgent
  : public ruvoReferenceCounted
  , public ruvoObserver
  , public ruvoEventBroadcaster
{
  ruvoTypeMacro(ruvoAgent, ruvoReferenceCounted);

public:
  // "ruvoAgent::AGENT_INITIALIZE": the first one handled initialises the agent.
  static const int AGENT_INITIALIZE;

  ~ruvoAgent() override;

  virtual void SetName(const char* name);
  const char* GetName() const { return m_Name.GetCStr(); }

  // Called on the first AGENT_INITIALIZE; 0 success.
  virtual int InternalInitialize() { return 0; }
  virtual void InternalShutdown() {}
  bool IsInitialized() const { return m_Initialized; }

  // Subscribes `observer` on `channel` (MCH_UP: the agent's own broadcaster).
  void AddObserver(ruvoObserver* observer, int channel = MCH_UP);
  // Removes `observer` from every broadcaster; true when it was found. A
  // null observer is refused with an error.
  bool RemoveObserver(ruvoObserver* observer);

  // Sends `event` on `channel` (-1: the event's own channel): MCH_UP to the
  // own broadcaster, another channel to its channel broadcasters, MCH_ANY to
  // every channel broadcaster.
  void ForwardEvent(ruvoEventBase* event, int channel = -1);
  // Sends a temporary ruvoEventBase(sender, id, data, channel).
  void InvokeEvent(void* sender, int id, int channel, void* data = nullptr);
  using ruvoEventBroadcaster::InvokeEvent;

  // Relay entry: initialisation, loop stop, then ForwardEvent.
  void OnEvent(ruvoEventBase* event) override;

  // The broadcaster of `channel`, null when none was created yet.
  ruvoEventBroadcaster* GetChannelBroadcaster(int channel) const;
  int GetNumberOfChannelBroadcasters() const { return static_cast<int>(m_Channels.size()); }

protected:
  ruvoAgent();

  ruvoString m_Name;
  bool m_Initialized = false;
  std::vector<std::unique_ptr<ruvoEventBroadcaster>> m_Channels;
};

#endif
