#ifndef ruvoObserver_h
#define ruvoObserver_h

class ruvoEventBase;

// Receiver of framework events. The event passed to OnEvent belongs to the
// sender and lives only for the call.
class ruvoObserver
{
public:
  virtual ~ruvoObserver() = default;

  virtual void OnEvent(ruvoEventBase* event) = 0;
};

#endif
