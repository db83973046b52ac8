/*
 * Translates mouse events on a slider's button into calls on the parent slider. The mouse capture
 * marks a running drag: a press or a dragging motion takes it, and a release reports the change
 * only if it was held.
 */
#include "ruvoGUILutButt.h"

#include "ruvoGUILutSlider.h"

#include <wx/event.h>

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUILutButt, wxButton)
  EVT_LEFT_DOWN(ruvoGUILutButt::OnMouse)
  EVT_LEFT_UP(ruvoGUILutButt::OnMouse)
  EVT_RIGHT_DOWN(ruvoGUILutButt::OnMouse)
  EVT_MOTION(ruvoGUILutButt::OnMouse)
  EVT_LEFT_DCLICK(ruvoGUILutButt::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(ruvoGUILutButt::OnMouseCaptureLost)
wxEND_EVENT_TABLE()
  // clang-format on

  ruvoGUILutButt::ruvoGUILutButt(wxWindow* parent,
                                 wxWindowID id,
                                 const wxString& label,
                                 const wxPoint& pos,
                                 const wxSize& size,
                                 long style)
  : wxButton(parent, id, label, pos, size, style, wxDefaultValidator, "button")
  , m_PressOffset(0)
{
}

void ruvoGUILutButt::OnMouse(wxMouseEvent& event)
{
  // Under any other parent the button ignores the mouse.
  ruvoGUILutSlider* slider = dynamic_cast<ruvoGUILutSlider*>(GetParent());
  if (!slider) {
    return;
  }
  const int id = GetId();
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_RIGHT_DOWN) {
    slider->AskRangeLimit(id);
  } else if (type == wxEVT_LEFT_DOWN) {
    if (!HasCapture()) {
      CaptureMouse();
    }
    m_PressOffset = event.GetX();
  } else if (type == wxEVT_LEFT_UP) {
    LeftUp();
  } else if (type == wxEVT_LEFT_DCLICK) {
    slider->AskSubRangeValue(id);
  } else if (type == wxEVT_MOTION) {
    if (event.LeftIsDown()) {
      if (!HasCapture()) {
        CaptureMouse();
      }
      // Converts to the parent's coordinates and keeps the grabbed point under the pointer: a
      // button at 100, pressed at 4, with the pointer now at 10, goes to 106.
      const int x = GetPosition().x + event.GetX() - m_PressOffset;
      slider->DragButton(id, x);
      SetFocus();
    } else if (HasCapture()) {
      // Motion without the left button means the release was missed, so the capture is dropped
      // without a report.
      ReleaseMouse();
    }
  }
}

void ruvoGUILutButt::OnMouseCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
  // The capture is gone already (the widget library has let it go), so the
  // drag ends without a release and tells nobody.
}

void ruvoGUILutButt::LeftUp()
{
  if (!HasCapture()) {
    return;
  }
  // The capture is released before the slider is told, so the listener's code runs with the mouse
  // free.
  ReleaseMouse();
  if (ruvoGUILutSlider* slider = dynamic_cast<ruvoGUILutSlider*>(GetParent())) {
    slider->SendChange(0);
  }
}
