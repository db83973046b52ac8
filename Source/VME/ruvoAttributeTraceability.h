#ifndef ruvoAttributeTraceability_h
#define ruvoAttributeTraceability_h

#include "ruvoAttribute.h"

#include <vector>

// The history of a data object: a list of trial events, each with its
// operation, parameters, date, application, build number and operator, and,
// for a "Create" event, whether the object is natural.
class ruvoAttributeTraceability : public ruvoAttribute
{
public:
  ruvoObjectMacro(ruvoAttributeTraceability, ruvoAttribute);

  struct TrialEventRecord
  {
    ruvoString m_TrialEvent;
    ruvoString m_Operation;
    ruvoString m_Parameters;
    ruvoString m_Date;
    ruvoString m_Application;
    ruvoString m_BuildNum;
    ruvoString m_OperatorID;
    // Meaningful only for "Create" events; empty otherwise.
    ruvoString m_IsNatural;
  };

  ruvoAttributeTraceability();
  ~ruvoAttributeTraceability() override;

  // Appends an event; the natural flag is kept only for "Create".
  void AddTrialEvent(const TrialEventRecord& record);
  const std::vector<TrialEventRecord>& GetTrialEvents() const { return m_TrialEvents; }

  // The name, then a copy of each of the other's events appended to this
  // list.
  void DeepCopy(const ruvoAttribute* other) override;

  // "Name", then per event its texts as one flat sequence of children.
  int InternalStore(ruvoStorageElement* element) override;
  // Replaces the list by the events of the element; 1 on the first child
  // out of sequence, keeping the events completed before it.
  int InternalRestore(ruvoStorageElement* element) override;

private:
  std::vector<TrialEventRecord> m_TrialEvents;
};

#endif
