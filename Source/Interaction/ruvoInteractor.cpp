/*
 * Turns a device's press and release events into one interaction at a time. OnEvent filters the
 * input, StartInteraction and StopInteraction keep the state, and only after they succeed do the
 * button handlers run and the started or stopped event go out. m_Device serves two purposes: with
 * m_DeviceIsSet it is a lasting subscription, without it the device of the running interaction
 * alone.
 */
#include "ruvoInteractor.h"

#include "ruvoDevice.h"
#include "ruvoDeviceButtonsPadMouse.h"
#include "ruvoEventInteraction.h"
#include "ruvoIds.h"
#include "ruvoLog.h"

#include <vtkRenderer.h>

namespace {
const char* const kSource = "Source/Interaction/ruvoInteractor";
} // namespace

const int ruvoInteractor::BUTTON_DOWN = ruvoAllocateIdByName("ruvoInteractor::BUTTON_DOWN");
const int ruvoInteractor::BUTTON_UP = ruvoAllocateIdByName("ruvoInteractor::BUTTON_UP");
const int ruvoInteractor::INTERACTION_STARTED =
  ruvoAllocateIdByName("ruvoInteractor::INTERACTION_STARTED");
const int ruvoInteractor::INTERACTION_STOPPED =
  ruvoAllocateIdByName("ruvoInteractor::INTERACTION_STOPPED");

ruvoInteractor::ruvoInteractor()
  : m_StartEventId(ruvoDeviceButtonsPadMouse::GetButtonDownId())
  , m_StopEventId(ruvoDeviceButtonsPadMouse::GetButtonUpId())
{
}

ruvoInteractor::~ruvoInteractor() = default;

void ruvoInteractor::SetRendererAndView(vtkRenderer* renderer, ruvoInteractorView* view)
{
  m_Renderer = renderer;
  m_View = view;
}

vtkRenderer* ruvoInteractor::GetRenderer() const
{
  return m_Renderer;
}

bool ruvoInteractor::SetDevice(ruvoDevice* device)
{
  if (m_Device != nullptr) {
    m_Device->RemoveObserver(this);
  }
  m_Device = device;
  m_DeviceIsSet = device != nullptr;
  if (device != nullptr) {
    device->AddObserver(this, MCH_INPUT);
  }
  return m_DeviceIsSet;
}

// Without a bound device, the device that presses first is adopted until the stop; with one,
// presses from others are refused. A second start during an interaction returns 0, so m_StartCount
// does not rise above 1 here.
int ruvoInteractor::StartInteraction(ruvoDevice* device)
{
  if (m_Interacting != 0) {
    return 0;
  }
  if (m_DeviceIsSet && device != m_Device) {
    return 0;
  }
  m_Interacting = 1;
  if (device != nullptr) {
    m_Device = device;
  }
  m_StartCount = 1;
  return 1;
}

int ruvoInteractor::StopInteraction(ruvoDevice* device)
{
  if (!IsInteracting(device)) {
    ruvoLogWarning(
      kSource, 202, "StopInteraction without a StartInteraction or stopped by wrong device.");
    return 0;
  }
  --m_StartCount;
  if (m_StartCount == 0) {
    m_Interacting = 0;
    // A device adopted at the start is let go, so another one may start next; a bound device stays
    // subscribed.
    if (!m_DeviceIsSet) {
      m_Device = nullptr;
    }
    m_CurrentButton = -1;
    m_CurrentModifiers = 0;
  }
  return 1;
}

bool ruvoInteractor::IsInteracting(ruvoDevice* device) const
{
  return m_Interacting != 0 && m_Device == device;
}

bool ruvoInteractor::IsInteracting() const
{
  return m_Interacting != 0;
}

int ruvoInteractor::OnStartInteraction(ruvoEventInteraction* event)
{
  if (StartInteraction(ruvoDevice::FromSender(event->GetSender())) != 0) {
    OnButtonDown(event);
    return 1;
  }
  return 0;
}

int ruvoInteractor::OnStopInteraction(ruvoEventInteraction* event)
{
  // The state is already cleared when OnButtonUp runs: m_CurrentButton is -1 by then, so handlers
  // must read the button from the event.
  if (StopInteraction(ruvoDevice::FromSender(event->GetSender())) != 0) {
    OnButtonUp(event);
    return 1;
  }
  return 0;
}

void ruvoInteractor::ForwardCopyUp(ruvoEventInteraction* event, int id)
{
  ruvoEventBase* copy = static_cast<ruvoEventBase*>(event->NewObjectInstance());
  copy->DeepCopy(event);
  // Set after DeepCopy so that nothing it copies can replace them; the device's own event keeps
  // its id and channel.
  copy->SetId(id);
  copy->SetSender(this);
  copy->SetChannel(MCH_UP);
  ForwardEvent(copy);
  copy->Delete();
}

void ruvoInteractor::OnButtonDown(ruvoEventInteraction* event)
{
  ForwardCopyUp(event, BUTTON_DOWN);
}

void ruvoInteractor::OnButtonUp(ruvoEventInteraction* event)
{
  ForwardCopyUp(event, BUTTON_UP);
}

void ruvoInteractor::OnEvent(ruvoEventBase* event)
{
  if (event == nullptr) {
    return;
  }
  if (event->GetChannel() != MCH_INPUT) {
    ruvoAgent::OnEvent(event);
    return;
  }
  const int id = event->GetId();
  const bool start = id == m_StartEventId || id == ruvoDeviceButtonsPadMouse::GetMouseDClickId();
  const bool stop = !start && id == m_StopEventId;
  ruvoEventInteraction* e = ruvoEventInteraction::SafeDownCast(event);
  if ((!start && !stop) || e == nullptr) {
    return;
  }
  const bool buttonMatches = m_StartButton < 0 || e->GetButton() == m_StartButton;
  if (start) {
    // Extra modifiers do not block a start: with mask 1, modifiers 3 give 3 & 1 = 1 and pass,
    // while modifiers 2 give 0 and are refused.
    if (buttonMatches && (e->GetModifiers() & m_ModifiersMask) == m_ModifiersMask &&
        !IsInteracting(ruvoDevice::FromSender(e->GetSender()))) {
      m_CurrentButton = e->GetButton();
      m_CurrentModifiers = e->GetModifiers();
      if (OnStartInteraction(e) != 0 && IsInteracting()) {
        InvokeEvent(this, INTERACTION_STARTED, MCH_UP);
      }
    }
    return;
  }
  // Modifiers are not tested here, so letting go of a key before the button still ends the
  // interaction.
  if (buttonMatches && OnStopInteraction(e) != 0 && !IsInteracting()) {
    InvokeEvent(this, INTERACTION_STOPPED, MCH_UP);
  }
}
