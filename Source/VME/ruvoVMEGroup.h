#ifndef ruvoVMEGroup_h
#define ruvoVMEGroup_h

#include "ruvoVMEGenericAbstract.h"

class ruvoTransform;

// A data-tree node without data: a pose that its children are placed
// relative to. The current pose is kept in a transform, which is the own
// transform of the node's output; the pose history is in the pose vector.
class ruvoVMEGroup : public ruvoVMEGenericAbstract
{
public:
  ruvoTypeMacro(ruvoVMEGroup, ruvoVMEGenericAbstract);

  static ruvoVMEGroup* New()
  {
    ruvoVMEGroup* o = new ruvoVMEGroup;
    ruvoObject::MarkHeapObject(o);
    return o;
  }
  ruvoObject* NewObjectInstance() const override { return ruvoVMEGroup::New(); }

  ~ruvoVMEGroup() override;

  // 15x15 picture for the node-type registry.
  static const char* const* GetIcon();

  // The group's pose (never null).
  ruvoTransform* GetTransform() const { return m_Transform; }

  // The pose vector entry, then the group's transform.
  void SetMatrix(const ruvoMatrix& matrix) override;
  // A null output is bound when none is.
  ruvoVMEOutput* GetOutput() override;

  // The node copy, then the other group's pose; 1 when the node copy fails
  // or the other is not a group.
  int DeepCopy(ruvoVME* other) override;
  // The node comparison and equal poses (time stamps included).
  bool Equals(ruvoVME* other) override;
  void Print(std::ostream& os, const int indent = 0) const override;

  // The node, then the current pose under "Transform".
  int InternalStore(ruvoStorageElement* parent) override;
  // The node, then the pose from "Transform" (identity when missing).
  int InternalRestore(ruvoStorageElement* node) override;

  // Down-channel events only go on to the children; up and node events
  // are handled as by any generic node; others are ignored.
  void OnEvent(ruvoEventBase* event) override;

protected:
  ruvoVMEGroup();

  ruvoTransform* m_Transform = nullptr;
};

#endif
