/*
 * Narrows the volume to gray data: an image or rectilinear grid is stored only when its active
 * point scalars have one component. The base does the storing, and an event from the node's own
 * panel opens the transfer-function editor.
 */
#include "ruvoVMEVolumeGray.h"

#include "ruvoEvent.h"
#include "ruvoGUIDialogTransferFunction2D.h"
#include "ruvoTextMode.h"
#include "ruvoUpdateVTKData.h"

#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkPointData.h>

ruvoVMEVolumeGray::ruvoVMEVolumeGray() = default;

ruvoVMEVolumeGray::~ruvoVMEVolumeGray() = default;

int ruvoVMEVolumeGray::SetData(vtkDataObject* data, double t, int mode)
{
  if (data != nullptr && (data->IsA("vtkImageData") || data->IsA("vtkRectilinearGrid"))) {
    ruvoUpdateVTKData(data);
    // Both accepted classes derive from vtkDataSet, so the cast cannot give null.
    vtkPointData* pointData = vtkDataSet::SafeDownCast(data)->GetPointData();
    vtkDataArray* scalars = pointData != nullptr ? pointData->GetScalars() : nullptr;
    if (scalars != nullptr && scalars->GetNumberOfComponents() == 1) {
      return ruvoVMEVolume::SetData(data, t, mode);
    }
  }
  if (data != nullptr) {
    LogWrongData(data, "Source\\VME\\ruvoVMEVolumeGray", 87);
  }
  return 1;
}

void ruvoVMEVolumeGray::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (e != nullptr && m_Gui != nullptr && e->GetSender() == static_cast<void*>(m_Gui) &&
      e->GetId() == ID_TRANSFER_FUNCTION_2D) {
    // Text mode opens no dialog.
    if (ruvoCanShowDialogs()) {
      ruvoGUIDialogTransferFunction2D* editor = new ruvoGUIDialogTransferFunction2D();
      editor->ShowModal(this);
      delete editor;
    }
    // The event is used up here even when no dialog was shown; other events go to the base.
    return;
  }
  Superclass::OnEvent(event);
}
