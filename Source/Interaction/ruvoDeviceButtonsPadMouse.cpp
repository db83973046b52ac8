/*
 * Keeps a table from event senders to the interactor and view of their hosts, and a cached
 * "current" entry with the last pointer position. OnEvent refreshes that cache from an MCH_OUTPUT
 * event before the base class forwards it, so an observer asking for the view or renderer while
 * handling the input gets the host the event came from. Registration and removal keep the table
 * and the cache in step.
 */
#include "ruvoDeviceButtonsPadMouse.h"

#include "ruvoEventInteraction.h"
#include "ruvoIds.h"

#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <algorithm>

int ruvoDeviceButtonsPadMouse::GetButtonDownId()
{
  static const int id = ruvoAllocateIdByName("BUTTON_DOWN");
  return id;
}

int ruvoDeviceButtonsPadMouse::GetButtonUpId()
{
  static const int id = ruvoAllocateIdByName("BUTTON_UP");
  return id;
}

int ruvoDeviceButtonsPadMouse::GetMouseWheelId()
{
  static const int id = ruvoAllocateIdByName("MOUSE_WHEEL");
  return id;
}

int ruvoDeviceButtonsPadMouse::GetMouse2DMoveId()
{
  static const int id = ruvoAllocateIdByName("MOUSE_2D_MOVE");
  return id;
}

int ruvoDeviceButtonsPadMouse::GetMouseCharEventId()
{
  static const int id = ruvoAllocateIdByName("MOUSE_CHAR_EVENT");
  return id;
}

int ruvoDeviceButtonsPadMouse::GetMouseDClickId()
{
  static const int id = ruvoAllocateIdByName("MOUSE_DCLICK");
  return id;
}

ruvoDeviceButtonsPadMouse::ruvoDeviceButtonsPadMouse() = default;

ruvoDeviceButtonsPadMouse::~ruvoDeviceButtonsPadMouse() = default;

void ruvoDeviceButtonsPadMouse::RegisterRWI(void* sender,
                                            vtkRenderWindowInteractor* rwi,
                                            ruvoInteractorView* view)
{
  if (sender == nullptr) {
    return;
  }
  // Updating in place keeps at most one entry per sender, which lets OnEvent stop at the first
  // match.
  for (Source& source : m_Sources) {
    if (source.Sender == sender) {
      source.RWI = rwi;
      source.View = view;
      // The cache holds copies of the table's pointers, so it would keep the replaced ones until
      // the next event.
      if (m_CurrentSender == sender) {
        m_CurrentRWI = rwi;
        m_CurrentView = view;
      }
      return;
    }
  }
  m_Sources.push_back({ sender, rwi, view });
}

void ruvoDeviceButtonsPadMouse::UnregisterRWI(void* sender)
{
  m_Sources.erase(std::remove_if(m_Sources.begin(),
                                 m_Sources.end(),
                                 [sender](const Source& s) { return s.Sender == sender; }),
                  m_Sources.end());
  // Clears the cached copies too, or the getters would still return the departed host's pointers.
  // The last position stays.
  if (m_CurrentSender == sender) {
    m_CurrentSender = nullptr;
    m_CurrentRWI = nullptr;
    m_CurrentView = nullptr;
  }
}

void ruvoDeviceButtonsPadMouse::GetLastPosition(double position[2]) const
{
  position[0] = m_LastPosition[0];
  position[1] = m_LastPosition[1];
}

vtkRenderer* ruvoDeviceButtonsPadMouse::GetRenderer() const
{
  if (m_CurrentRWI == nullptr || m_CurrentRWI->GetRenderWindow() == nullptr) {
    return nullptr;
  }
  // This position can be older than the latest event, if that event carried none.
  return m_CurrentRWI->FindPokedRenderer(static_cast<int>(m_LastPosition[0]),
                                         static_cast<int>(m_LastPosition[1]));
}

void ruvoDeviceButtonsPadMouse::OnEvent(ruvoEventBase* event)
{
  if (event != nullptr && event->GetChannel() == MCH_OUTPUT) {
    m_CurrentSender = event->GetSender();
    // Cleared before the search, so an unregistered sender ends with null rather than the previous
    // host.
    m_CurrentRWI = nullptr;
    m_CurrentView = nullptr;
    for (const Source& source : m_Sources) {
      if (source.Sender == m_CurrentSender) {
        m_CurrentRWI = source.RWI;
        m_CurrentView = source.View;
        break;
      }
    }
    ruvoEventInteraction* e = ruvoEventInteraction::SafeDownCast(event);
    // An event without a position leaves the last one: after a move to (120, 45), such an event
    // still has its renderer looked up at (120, 45).
    if (e != nullptr && e->GetXYFlag()) {
      e->Get2DPosition(m_LastPosition);
    }
  }
  ruvoDevice::OnEvent(event);
}
