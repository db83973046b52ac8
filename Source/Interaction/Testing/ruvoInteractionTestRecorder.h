/*
 * Flattens each incoming event into a plain record as it arrives, in arrival order, so that a test
 * can check afterwards which ids came, how often and with what payload.
 */
#ifndef ruvoInteractionTestRecorder_h
#define ruvoInteractionTestRecorder_h

// Test helper of the interaction tests: an observer that records what
// reaches it, with the interaction payload when there is one.

#include "ruvoEventBase.h"
#include "ruvoEventInteraction.h"
#include "ruvoObserver.h"

#include <vector>

struct ruvoInteractionRecord
{
  void* Sender;
  int Id;
  int Channel;
  // Only the address is kept; what it points to may be gone once OnEvent has returned.
  void* Data;
  bool IsInteraction;
  int Button;
  int Modifiers;
  double X;
  double Y;
};

class ruvoInteractionRecorder : public ruvoObserver
{
public:
  void OnEvent(ruvoEventBase* event) override
  {
    // The cast gives null for an event that is not an interaction; button, modifiers and position
    // are then stored as 0, so read IsInteraction before trusting them.
    ruvoEventInteraction* e = ruvoEventInteraction::SafeDownCast(event);
    Events.push_back({ event->GetSender(),
                       event->GetId(),
                       event->GetChannel(),
                       event->GetData(),
                       e != nullptr,
                       e ? e->GetButton() : 0,
                       e ? e->GetModifiers() : 0,
                       e ? e->GetX() : 0.0,
                       e ? e->GetY() : 0.0 });
  }

  std::vector<int> Ids() const
  {
    std::vector<int> ids;
    for (const ruvoInteractionRecord& r : Events) {
      ids.push_back(r.Id);
    }
    return ids;
  }
  int Count(int id) const
  {
    int n = 0;
    for (const ruvoInteractionRecord& r : Events) {
      n += r.Id == id;
    }
    return n;
  }

  std::vector<ruvoInteractionRecord> Events;
};

#endif
