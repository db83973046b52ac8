#ifndef vtkInteractorStyleWidget_h
#define vtkInteractorStyleWidget_h

#include "vtkInteractorStylePreviewImage.h"

// Interactor style of the transfer-function editor's value/gradient graph:
// a left click selects the widget under the cursor, dragging moves its body
// or one of its five handles (corners, bottom corners through the ratio,
// peak); hovering highlights the handle under the cursor.
class vtkInteractorStyleWidget : public vtkInteractorStylePreviewImage
{
public:
  static vtkInteractorStyleWidget* New();
  vtkTypeMacro(vtkInteractorStyleWidget, vtkInteractorStylePreviewImage);

  void OnMouseMove() override;
  void OnLeftButtonDown() override;

  // The handle picked at the press: -1 the body, 0..4 a handle.
  int GetDragHandle() const { return this->DragHandle; }

protected:
  vtkInteractorStyleWidget() = default;
  ~vtkInteractorStyleWidget() override = default;

  void DragSelectedWidget(int x, int y);

  int DragHandle = -1;

private:
  vtkInteractorStyleWidget(const vtkInteractorStyleWidget&) = delete;
  void operator=(const vtkInteractorStyleWidget&) = delete;
};

#endif
