#ifndef ruvoDataPipeInterpolator_h
#define ruvoDataPipeInterpolator_h

#include "ruvoDataPipe.h"

class ruvoVMEItem;

// Abstract data pipe of data objects that keep their data as items over
// time (ruvoVMEGenericAbstract with a data vector): for the pipe's time it
// selects the item by the time-map lookup rule (no blending), keeps the
// bounds equal to that item's and decides when the item's data must be
// handed on again; the concrete pipes hand it on. The modification time
// follows the node's data vector instead of the node. The pipe never owns
// items: the data vector does.
class ruvoDataPipeInterpolator : public ruvoDataPipe
{
public:
  ruvoTypeMacro(ruvoDataPipeInterpolator, ruvoDataPipe);

  // Re-selects the item; the bounds become its bounds when the item or its
  // data changed since they were last taken.
  void UpdateBounds() override;
  // Only generic data objects (ruvoVMEGenericAbstract).
  bool Accept(ruvoVME* vme) override;

  // Stores a different time without marking the pipe modified (the node
  // moves the pipe with the base's SetTimeStamp, which does).
  virtual void SetTimeStamp(double t);
  // Selects the item of the current time from the node's data vector.
  virtual void UpdateCurrentItem();

  // The item selected for the current time, or null.
  ruvoVMEItem* GetCurrentItem() const { return m_CurrentItem; }

  // When set, the previous item's data is released when another item is
  // selected; off by default.
  void SetReleaseDataFlag(bool release) { m_ReleaseDataFlag = release; }
  bool GetReleaseDataFlag() const { return m_ReleaseDataFlag; }

  // The base's time and the node's data vector's.
  vtkMTimeType GetMTime() override;

  // Pre-update also runs when the current item's data was released; the
  // update event as in the base.
  void OnEvent(ruvoEventBase* event) override;

protected:
  ruvoDataPipeInterpolator();

  // Hooks of the concrete pipes; both start with PreUpdateStep.
  void PreExecute() override = 0;
  void Execute() override = 0;

  // The first step of every PreExecute: the bounds follow the time and the
  // data vector.
  void PreUpdateStep();

  ruvoVMEItem* m_CurrentItem = nullptr;
  ruvoVMEItem* m_LastSelectedItem = nullptr;
  double m_BoundsTime = -1.0;
  ruvoMTime m_DataTime;
  bool m_ReleaseDataFlag = false;
};

#endif
