/*
 * Keeps a list of trial events and turns it into a flat run of text children and back. Nothing in
 * the run marks where an event ends, so restoring relies on the order in which storing writes the
 * texts. Only a "Create" event carries the natural flag, a rule applied when adding, storing and
 * restoring.
 */
#include "ruvoAttributeTraceability.h"

#include "ruvoLog.h"
#include "ruvoStorageElement.h"

#include <cstring>

namespace {

const char* const kSource = "ruvoAttributeTraceability";

bool IsCreate(const ruvoString& event)
{
  return event == "Create";
}

bool Named(ruvoStorageElement* element, const char* name)
{
  // The null tests come first because strcmp needs two valid strings; an unnamed child simply does
  // not match.
  return element != nullptr && element->GetName() != nullptr &&
         std::strcmp(element->GetName(), name) == 0;
}

} // namespace

ruvoAttributeTraceability::ruvoAttributeTraceability() = default;

ruvoAttributeTraceability::~ruvoAttributeTraceability() = default;

void ruvoAttributeTraceability::AddTrialEvent(const TrialEventRecord& record)
{
  m_TrialEvents.push_back(record);
  // Clears the flag on the stored copy; the caller's record stays as it was.
  if (!IsCreate(record.m_TrialEvent)) {
    m_TrialEvents.back().m_IsNatural = "";
  }
}

void ruvoAttributeTraceability::DeepCopy(const ruvoAttribute* other)
{
  ruvoAttribute::DeepCopy(other);
  const ruvoAttributeTraceability* source = ruvoAttributeTraceability::SafeDownCast(other);
  // Stopping on itself matters: appending to the list being looped over could move its storage and
  // break the loop.
  if (source == nullptr || source == this) {
    return;
  }
  for (const TrialEventRecord& record : source->m_TrialEvents) {
    AddTrialEvent(record);
  }
}

int ruvoAttributeTraceability::InternalStore(ruvoStorageElement* element)
{
  if (ruvoAttribute::InternalStore(element) != 0) {
    return 0;
  }
  for (const TrialEventRecord& record : m_TrialEvents) {
    element->StoreText("TrialEvent", record.m_TrialEvent.GetCStr());
    element->StoreText("Operation", record.m_Operation.GetCStr());
    element->StoreText("Parameters", record.m_Parameters.GetCStr());
    element->StoreText("Date", record.m_Date.GetCStr());
    element->StoreText("Application", record.m_Application.GetCStr());
    element->StoreText("BuildNum", record.m_BuildNum.GetCStr());
    element->StoreText("OperatorID", record.m_OperatorID.GetCStr());
    if (IsCreate(record.m_TrialEvent)) {
      element->StoreText("IsNatural", record.m_IsNatural.GetCStr());
    }
  }
  return 0;
}

int ruvoAttributeTraceability::InternalRestore(ruvoStorageElement* element)
{
  if (ruvoAttribute::InternalRestore(element) != 0) {
    return 1;
  }
  // Restoring twice gives the same list, not two copies of it.
  m_TrialEvents.clear();
  ruvoStorageElement::ChildrenVector& children = element->GetChildren();
  std::size_t p = 0;
  if (!children.empty() && Named(children[0], "Name")) {
    p = 1;
  }
  // The text of the child at p when it has the expected name; p moves on.
  auto take = [&](const char* name, ruvoString& text) {
    // A mismatch leaves both p and the text untouched.
    if (p >= children.size() || !Named(children[p], name)) {
      return false;
    }
    text = "";
    children[p]->RestoreText(text);
    ++p;
    return true;
  };
  while (p < children.size()) {
    TrialEventRecord record;
    // The chain stops at the first mismatch. After "Name", a "Create" event with all its texts
    // takes children 1 to 8 and leaves p at 9.
    bool ok = take("TrialEvent", record.m_TrialEvent) && take("Operation", record.m_Operation) &&
              take("Parameters", record.m_Parameters) && take("Date", record.m_Date) &&
              take("Application", record.m_Application);
    // The build number may be absent; the operator is then expected right after the application.
    if (ok && p < children.size() && Named(children[p], "BuildNum")) {
      ok = take("BuildNum", record.m_BuildNum);
    }
    ok = ok && take("OperatorID", record.m_OperatorID);
    if (ok && IsCreate(record.m_TrialEvent)) {
      ok = take("IsNatural", record.m_IsNatural);
    }
    if (!ok) {
      ruvoLogWarning(kSource, 1, "Trial events out of sequence in the stored attribute");
      return 1;
    }
    // Only a complete event gets here, so a broken one is never added in part.
    m_TrialEvents.push_back(record);
  }
  return 0;
}
