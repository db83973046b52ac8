#ifndef ruvoEventSender_h
#define ruvoEventSender_h

class ruvoEventBase;
class ruvoObserver;

// Sending side of framework events: a listener and the three ways to send.
// ruvoEventBroadcaster is the usual implementation; classes that only ever
// talk to one listener implement it themselves. A subclass overriding one
// InvokeEvent form should bring the others into scope (`using`).
class ruvoEventSender
{
public:
  virtual void SetListener(ruvoObserver* listener) = 0;
  virtual ruvoObserver* GetListener() = 0;
  virtual bool HasObservers() = 0;

  // Sends a temporary ruvoEventBase(sender, id, data) on MCH_UP.
  virtual void InvokeEvent(void* sender, int id, void* data = nullptr) = 0;
  virtual void InvokeEvent(ruvoEventBase* event) = 0;
  virtual void InvokeEvent(ruvoEventBase& event) = 0;

  virtual ~ruvoEventSender() = default;
};

#endif
