#ifndef ruvoEventBroadcaster_h
#define ruvoEventBroadcaster_h

#include "ruvoEventSender.h"

#include <cstdint>
#include <vector>

// Sends events to an ordered list of observers (insertion order, duplicates
// allowed; observers are not owned and not told when the broadcaster dies).
// The listener is the first observer of the list. With a channel set
// (>= 0) every dispatched event is stamped with it before each observer and
// gets its own channel back afterwards.
//
// Observers may add or remove observers, or destroy the broadcaster, from
// inside OnEvent: a dispatch walks the list as it was when it began, skips
// entries removed meanwhile and stops when the broadcaster is gone. The
// broadcaster has no lock; its list belongs to one thread.
class ruvoEventBroadcaster : public ruvoEventSender
{
public:
  ruvoEventBroadcaster();
  ~ruvoEventBroadcaster() override;

  // Appends a non-null observer; no duplicate test.
  void AddObserver(ruvoObserver* observer);
  // Removes the first entry equal to `observer`; true when one was found.
  bool RemoveObserver(ruvoObserver* observer);
  void RemoveAllObservers();
  bool IsObserver(ruvoObserver* observer) const;
  int GetNumberOfObservers() const { return static_cast<int>(m_Observers.size()); }

  // Channel stamped on dispatched events; -1 forces none.
  void SetChannel(int channel) { m_Channel = channel; }
  int GetChannel() const { return m_Channel; }

  // Makes `listener` the only observer (none when null).
  void SetListener(ruvoObserver* listener) override;
  ruvoObserver* GetListener() override { return m_Listener; }
  bool HasObservers() override { return m_Listener != nullptr; }

  void InvokeEvent(void* sender, int id, void* data = nullptr) override;
  void InvokeEvent(ruvoEventBase* event) override;
  void InvokeEvent(ruvoEventBase& event) override;

  ruvoEventBroadcaster(const ruvoEventBroadcaster&) = delete;
  ruvoEventBroadcaster& operator=(const ruvoEventBroadcaster&) = delete;

private:
  struct Entry
  {
    ruvoObserver* Observer;
    std::uint64_t Serial; // tells apart entries of the same observer
  };
  struct DispatchFrame;

  void EraseEntry(std::size_t index);
  bool WasRemovedDuringDispatch(std::uint64_t serial) const;

  ruvoObserver* m_Listener;
  std::vector<Entry> m_Observers;
  int m_Channel;

  std::uint64_t m_NextSerial;
  DispatchFrame* m_Dispatching;         // innermost running dispatch, null when idle
  std::vector<std::uint64_t> m_Removed; // entries removed while dispatching
};

#endif
