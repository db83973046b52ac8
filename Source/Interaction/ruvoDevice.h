#ifndef ruvoDevice_h
#define ruvoDevice_h

#include "ruvoAgent.h"

// An input device: an agent that takes the events of its source (a
// render-window host) on MCH_OUTPUT and passes them on to the agents
// subscribed on MCH_INPUT, with itself as sender and the event's id and
// payload kept. Interactors subscribe with AddObserver(interactor,
// MCH_INPUT) and leave with RemoveObserver. Interface thread only.
class ruvoDevice : public ruvoAgent
{
public:
  ruvoObjectMacro(ruvoDevice, ruvoAgent);

  // "ruvoDevice::DEVICE_NAME_CHANGED", "ruvoDevice::DEVICE_STARTED",
  // "ruvoDevice::DEVICE_STOPPED".
  static const int DEVICE_NAME_CHANGED;
  static const int DEVICE_STARTED;
  static const int DEVICE_STOPPED;

  ~ruvoDevice() override;

  // The device an event's sender is, null when the sender is not a live
  // device.
  static ruvoDevice* FromSender(void* sender);

  // Renames the device and tells its MCH_UP observers (DEVICE_NAME_CHANGED).
  void SetName(const char* name) override;

  // MCH_OUTPUT events are passed on as input; others are relayed.
  void OnEvent(ruvoEventBase* event) override;

protected:
  ruvoDevice();
};

#endif
