/*
 * Selects one item of the node's data vector for the pipe's time and keeps the bounds in step with
 * it. A pre-update event runs the concrete pipe's PreExecute, whose first step, PreUpdateStep,
 * leads through UpdateBounds to UpdateCurrentItem. Changes travel as modification times: picking
 * another item calls Modified, which makes the stamps taken earlier look old.
 */
#include "ruvoDataPipeInterpolator.h"

#include "ruvoDataVector.h"
#include "ruvoEventBase.h"
#include "ruvoIds.h"
#include "ruvoVMEGenericAbstract.h"
#include "ruvoVMEItem.h"

#include <algorithm>

namespace {
ruvoDataVector* DataVectorOf(ruvoVME* node)
{
  ruvoVMEGenericAbstract* generic = ruvoVMEGenericAbstract::SafeDownCast(node);
  return generic != nullptr ? generic->GetDataVector() : nullptr;
}
} // namespace

ruvoDataPipeInterpolator::ruvoDataPipeInterpolator()
{
  // The data vector's time counts instead of the node's.
  m_DependOnVMETime = 0;
}

bool ruvoDataPipeInterpolator::Accept(ruvoVME* vme)
{
  return vme != nullptr && vme->IsA(ruvoVMEGenericAbstract::GetStaticTypeName());
}

void ruvoDataPipeInterpolator::SetTimeStamp(double t)
{
  if (t != m_CurrentTime) {
    m_CurrentTime = t;
  }
}

vtkMTimeType ruvoDataPipeInterpolator::GetMTime()
{
  vtkMTimeType mtime = ruvoDataPipe::GetMTime();
  if (ruvoDataVector* vector = DataVectorOf(m_VME)) {
    mtime = std::max(mtime, vector->GetMTime());
  }
  return mtime;
}

void ruvoDataPipeInterpolator::UpdateCurrentItem()
{
  ruvoDataVector* vector = DataVectorOf(m_VME);
  if (vector == nullptr) {
    return;
  }
  ruvoVMEItem* item = vector->GetItemBefore(m_CurrentTime);
  if (item != nullptr) {
    if (item != m_CurrentItem) {
      // Has to come before the assignment below, while m_CurrentItem still points at the item
      // being left.
      if (m_ReleaseDataFlag && m_CurrentItem != nullptr) {
        m_CurrentItem->ReleaseData();
      }
      m_CurrentItem = item;
      Modified();
    }
    m_LastSelectedItem = m_CurrentItem;
  } else if (m_CurrentItem != nullptr) {
    m_CurrentItem = nullptr;
    Modified();
  }
}

void ruvoDataPipeInterpolator::UpdateBounds()
{
  ruvoVMEItem* previous = m_CurrentItem;
  UpdateCurrentItem();
  if (m_CurrentItem == nullptr) {
    return;
  }
  const vtkMTimeType boundsTime = m_Bounds.GetMTime();
  // The item is compared as well as the times: with bounds taken at 50 and a newly selected item
  // last modified at 20, the times alone would keep the old item's bounds.
  if (m_Bounds.IsValid() && m_CurrentItem == previous && boundsTime >= m_CurrentItem->GetMTime() &&
      boundsTime >= m_CurrentItem->GetUpdateTime()) {
    return;
  }
  double bounds[6];
  m_CurrentItem->GetBounds(bounds);
  m_Bounds.SetBounds(bounds);
}

void ruvoDataPipeInterpolator::PreUpdateStep()
{
  const vtkMTimeType mtime = GetMTime();
  // SetTimeStamp leaves the modification time alone, so a new time shows only in the comparison
  // with m_BoundsTime. This class never stamps m_DataTime itself; that is left to the concrete
  // pipes when they take over data.
  if (m_BoundsTime != m_CurrentTime || m_DataTime.GetMTime() < mtime) {
    m_BoundsTime = m_CurrentTime;
    UpdateBounds();
  }
}

void ruvoDataPipeInterpolator::OnEvent(ruvoEventBase* event)
{
  if (event == nullptr) {
    return;
  }
  switch (event->GetId()) {
    case VME_OUTPUT_DATA_PREUPDATE:
      // A released item must be loaded again even when nothing changed.
      if (GetMTime() <= m_LastUpdateTime.GetMTime() &&
          (m_CurrentItem == nullptr || m_CurrentItem->IsDataPresent())) {
        return;
      }
      // Stamped once the hook has run, so that selecting the item in the
      // hook does not count as a change to pre-update for again.
      PreExecute();
      m_LastUpdateTime.Modified();
      if (m_VME) {
        m_VME->OnEvent(event);
      }
      break;
    case VME_OUTPUT_DATA_UPDATE:
      Execute();
      if (m_VME) {
        m_VME->OnEvent(event);
      }
      break;
    default:
      break;
  }
}
