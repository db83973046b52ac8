/*
 * Turns an event arriving on MCH_OUTPUT into a copy sent on MCH_INPUT under the device's own
 * address, and hands the rest to ruvoAgent. The constructor and destructor keep a shared list of
 * live devices, which FromSender searches to turn an untyped sender back into a device.
 */
#include "ruvoDevice.h"

#include "ruvoEventBase.h"
#include "ruvoIds.h"

#include <algorithm>
#include <vector>

namespace {
// Live devices, so that an event's untyped sender can be recognised.
std::vector<ruvoDevice*>& LiveDevices()
{
  // Built on first call, so a device created during static initialisation finds it ready.
  static std::vector<ruvoDevice*> devices;
  return devices;
}
} // namespace

const int ruvoDevice::DEVICE_NAME_CHANGED = ruvoAllocateIdByName("ruvoDevice::DEVICE_NAME_CHANGED");
const int ruvoDevice::DEVICE_STARTED = ruvoAllocateIdByName("ruvoDevice::DEVICE_STARTED");
const int ruvoDevice::DEVICE_STOPPED = ruvoAllocateIdByName("ruvoDevice::DEVICE_STOPPED");

ruvoDevice::ruvoDevice()
{
  LiveDevices().push_back(this);
}

ruvoDevice::~ruvoDevice()
{
  std::vector<ruvoDevice*>& devices = LiveDevices();
  devices.erase(std::remove(devices.begin(), devices.end(), this), devices.end());
}

ruvoDevice* ruvoDevice::FromSender(void* sender)
{
  if (sender == nullptr) {
    return nullptr;
  }
  // Only addresses are compared; the sender is not dereferenced, so a pointer to something else is
  // harmless here.
  for (ruvoDevice* device : LiveDevices()) {
    if (static_cast<void*>(device) == sender) {
      return device;
    }
  }
  return nullptr;
}

void ruvoDevice::SetName(const char* name)
{
  ruvoAgent::SetName(name);
  InvokeEvent(this, DEVICE_NAME_CHANGED, MCH_UP);
}

void ruvoDevice::OnEvent(ruvoEventBase* event)
{
  if (event == nullptr) {
    return;
  }
  if (event->GetChannel() != MCH_OUTPUT) {
    ruvoAgent::OnEvent(event);
    return;
  }
  // A copy of the event's own class carries the payload (button,
  // modifiers, position, data) unchanged.
  ruvoEventBase* input = static_cast<ruvoEventBase*>(event->NewObjectInstance());
  input->DeepCopy(event);
  // Set after the copy, so nothing DeepCopy writes can replace the new sender and channel.
  input->SetSender(this);
  input->SetChannel(MCH_INPUT);
  ForwardEvent(input, MCH_INPUT);
  input->Delete();
}
