#ifndef vtkInteractorStylePreviewImage_h
#define vtkInteractorStylePreviewImage_h

#include "vtkRUVOTransferFunction2D.h"

#include <vtkInteractorStyleImage.h>

class ruvoTransferFunction2DEditor;

// Interactor style of the transfer-function editor's slice preview. Moving
// over the slice shows the voxel's value and gradient magnitude in the
// status bar and marks that point in the graph; a left press centres the
// edited widget on the voxel and dragging widens (right, up) or narrows
// (left, down) its ranges around the peak. The middle and right buttons only
// record their presses, so the image style's pan, zoom and window/level
// never run. The editor is borrowed; the style acts only while the editor's
// slice preview is shown.
class vtkInteractorStylePreviewImage : public vtkInteractorStyleImage
{
public:
  static vtkInteractorStylePreviewImage* New();
  vtkTypeMacro(vtkInteractorStylePreviewImage, vtkInteractorStyleImage);

  // The editor whose views this style works in (set right after creation).
  void SetDialog(ruvoTransferFunction2DEditor* dialog) { this->Dialog = dialog; }
  ruvoTransferFunction2DEditor* GetDialog() const { return this->Dialog; }

  void OnMouseMove() override;
  void OnLeftButtonDown() override;
  void OnLeftButtonUp() override;
  void OnMiddleButtonDown() override;
  void OnMiddleButtonUp() override;
  void OnRightButtonDown() override;
  void OnRightButtonUp() override;

  // The value and gradient magnitude of the slice voxel under a display
  // position of the slice view; false outside the image.
  bool ProbeSlice(int x, int y, double& value, double& gradient);

  bool GetLeftButtonDown() const { return this->LeftButtonDown; }
  const TransferFunction2DWidget& GetDragWidget() const { return this->DragWidget; }

protected:
  vtkInteractorStylePreviewImage() = default;
  ~vtkInteractorStylePreviewImage() override = default;

  // Whether the editor's slice preview is shown.
  bool IsActive() const;

  ruvoTransferFunction2DEditor* Dialog = nullptr;
  bool LeftButtonDown = false;
  bool MiddleButtonDown = false;
  bool RightButtonDown = false;
  int LeftPressPosition[2] = { 0, 0 };
  int MiddlePressPosition[2] = { 0, 0 };
  int RightPressPosition[2] = { 0, 0 };
  // The widget as it was when the drag began.
  TransferFunction2DWidget DragWidget;

private:
  vtkInteractorStylePreviewImage(const vtkInteractorStylePreviewImage&) = delete;
  void operator=(const vtkInteractorStylePreviewImage&) = delete;
};

#endif
