#include "ruvoEventBroadcaster.h"

#include "ruvoEventBase.h"
#include "ruvoObserver.h"

#include <algorithm>

// One running InvokeEvent; nested dispatches chain outward.
struct ruvoEventBroadcaster::DispatchFrame
{
  DispatchFrame* Outer;
  bool BroadcasterDestroyed;
};

ruvoEventBroadcaster::ruvoEventBroadcaster()
  : m_Listener(nullptr)
  , m_Channel(-1)
  , m_NextSerial(0)
  , m_Dispatching(nullptr)
{
}

ruvoEventBroadcaster::~ruvoEventBroadcaster()
{
  // Tell running dispatches (an observer deleting us) to stop touching us.
  for (DispatchFrame* frame = m_Dispatching; frame != nullptr; frame = frame->Outer) {
    frame->BroadcasterDestroyed = true;
  }
}

void ruvoEventBroadcaster::AddObserver(ruvoObserver* observer)
{
  if (m_Observers.empty()) {
    m_Listener = observer;
  }
  if (observer != nullptr) {
    m_Observers.push_back({ observer, m_NextSerial++ });
  }
}

bool ruvoEventBroadcaster::RemoveObserver(ruvoObserver* observer)
{
  bool removed = false;
  for (std::size_t i = 0; i < m_Observers.size(); ++i) {
    if (m_Observers[i].Observer == observer) {
      EraseEntry(i);
      removed = true;
      break;
    }
  }
  // The listener is always the first observer, and none once the list is empty.
  m_Listener = m_Observers.empty() ? nullptr : m_Observers.front().Observer;
  return removed;
}

void ruvoEventBroadcaster::RemoveAllObservers()
{
  while (!m_Observers.empty()) {
    EraseEntry(m_Observers.size() - 1);
  }
  m_Listener = nullptr;
}

bool ruvoEventBroadcaster::IsObserver(ruvoObserver* observer) const
{
  return observer != nullptr &&
         std::any_of(m_Observers.begin(), m_Observers.end(), [observer](const Entry& e) {
           return e.Observer == observer;
         });
}

void ruvoEventBroadcaster::SetListener(ruvoObserver* listener)
{
  RemoveAllObservers();
  AddObserver(listener);
}

void ruvoEventBroadcaster::InvokeEvent(void* sender, int id, void* data)
{
  ruvoEventBase event(sender, id, data, MCH_UP);
  InvokeEvent(&event);
}

void ruvoEventBroadcaster::InvokeEvent(ruvoEventBase& event)
{
  InvokeEvent(&event);
}

void ruvoEventBroadcaster::InvokeEvent(ruvoEventBase* event)
{
  if (event == nullptr || m_Observers.empty()) {
    return;
  }

  // Ends the dispatch however it is left, a throwing observer included: an
  // event whose channel the broadcaster forced gets its own back, and the
  // broadcaster, unless an observer destroyed it, forgets the frame.
  class DispatchScope
  {
  public:
    DispatchScope(ruvoEventBroadcaster* broadcaster, ruvoEventBase* event)
      : Broadcaster(broadcaster)
      , Event(event)
      , OwnChannel(broadcaster->m_Channel >= 0 ? event->GetChannel() : -1)
      , Frame{ broadcaster->m_Dispatching, false }
    {
      Broadcaster->m_Dispatching = &Frame;
    }
    ~DispatchScope()
    {
      if (OwnChannel > 0) {
        Event->SetChannel(OwnChannel);
      }
      if (Frame.BroadcasterDestroyed) {
        return;
      }
      Broadcaster->m_Dispatching = Frame.Outer;
      if (Broadcaster->m_Dispatching == nullptr) {
        Broadcaster->m_Removed.clear();
      }
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

    ruvoEventBroadcaster* Broadcaster;
    ruvoEventBase* Event;
    int OwnChannel;
    DispatchFrame Frame;
  };

  // Walk the list as it is now; observers may change it from OnEvent.
  const std::vector<Entry> snapshot = m_Observers;
  const int forcedChannel = m_Channel;
  DispatchScope scope(this, event);

  for (const Entry& entry : snapshot) {
    if (WasRemovedDuringDispatch(entry.Serial)) {
      continue;
    }
    if (forcedChannel >= 0 && event->GetChannel() != forcedChannel) {
      event->SetChannel(forcedChannel);
    }
    entry.Observer->OnEvent(event);
    if (scope.Frame.BroadcasterDestroyed) {
      break;
    }
  }
}

void ruvoEventBroadcaster::EraseEntry(std::size_t index)
{
  if (m_Dispatching != nullptr) {
    m_Removed.push_back(m_Observers[index].Serial);
  }
  m_Observers.erase(m_Observers.begin() + static_cast<std::ptrdiff_t>(index));
}

bool ruvoEventBroadcaster::WasRemovedDuringDispatch(std::uint64_t serial) const
{
  return !m_Removed.empty() &&
         std::find(m_Removed.begin(), m_Removed.end(), serial) != m_Removed.end();
}
