#ifndef ruvoGUIColorWidget_h
#define ruvoGUIColorWidget_h

#include "ruvoColor.h"
#include "ruvoObserver.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/panel.h>

class ruvoGUIColorSwatch;
class wxMouseCaptureLostEvent;

// Colour editor: a hue ring around a saturation/value square, a
// transparency bar, entries for red, green, blue, alpha (the transparency
// byte), hue, saturation and value, swatches of the current colour and of
// the one last set from outside, and "copy" / "paste" of a colour kept per
// widget. Every committed change reaches the listener (borrowed) as one
// ruvoEvent with the widget's window id; a drag tells it once, at release.
class ruvoGUIColorWidget
  : public wxPanel
  , public ruvoObserver
{
public:
  ruvoGUIColorWidget(wxWindow* parent,
                     wxWindowID id,
                     const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize,
                     long style = wxTAB_TRAVERSAL);

  virtual void SetListener(ruvoObserver* listener) { m_Listener = listener; }

  // Shows the colour (also in the "prev" swatch) without telling anyone.
  void SetColor(const ruvoColor& color);
  ruvoColor GetColor() const { return m_Color; }

  // Events of the entries (13233 to 13239) and of "copy" and "paste"
  // (13240, 13241); others are logged.
  void OnEvent(ruvoEventBase* event) override;

  // Drag modes and the places of their markers, in widget pixels.
  enum
  {
    DRAG_NONE = 0,
    DRAG_HUE = 1,
    DRAG_SV = 2,
    DRAG_ALPHA = 3
  };
  int GetDragMode() const { return m_DragMode; }
  wxPoint GetMarker(int mode) const;
  // The ring picture with the square painted in, and the bar.
  const wxBitmap& GetRingBitmap() const { return m_RingBitmap; }
  const wxBitmap& GetBarBitmap() const { return m_BarBitmap; }
  ruvoGUIColorSwatch* GetCurrentSwatch() const { return m_CurrentSwatch; }
  ruvoGUIColorSwatch* GetPreviousSwatch() const { return m_PreviousSwatch; }

protected:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);

private:
  void BuildRing();
  void BuildSquare();
  void BuildBar();
  void PlaceMarkers();
  // Rebuilds what the colour changed, shows it, and with `notify` tells the
  // listener.
  void UpdateColor(bool notify);
  void Drag(int x, int y);
  // Ends a drag: the listener hears of it once.
  void EndDrag();

  ruvoObserver* m_Listener;
  ruvoColor m_Color;
  ruvoColor m_CopyColor;
  // The colour of the last update; its hue tells whether the square is
  // current. One per widget.
  ruvoColor m_PreviousColor;
  wxImage m_RingImage;
  wxBitmap m_RingBitmap;
  wxBitmap m_BarBitmap;
  wxPoint m_HueMarker;
  wxPoint m_SVMarker;
  wxPoint m_AlphaMarker;
  int m_DragMode;
  ruvoGUIColorSwatch* m_CurrentSwatch;
  ruvoGUIColorSwatch* m_PreviousSwatch;

  wxDECLARE_EVENT_TABLE();
};

#endif
