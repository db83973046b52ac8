#ifndef ruvoGUIColorSwatch_h
#define ruvoGUIColorSwatch_h

#include "ruvoColor.h"

#include <wx/bitmap.h>
#include <wx/panel.h>

// Small panel showing one colour over an 8 x 8 checkerboard (white at the
// top-left cell), so that its transparency shows. The picture is built by
// SetColor at the panel's size of that moment.
class ruvoGUIColorSwatch : public wxPanel
{
public:
  ruvoGUIColorSwatch(wxWindow* parent,
                     wxWindowID id = wxID_ANY,
                     const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize,
                     long style = wxTAB_TRAVERSAL);

  void SetColor(const ruvoColor& color);
  const ruvoColor& GetColor() const { return m_Color; }
  const wxBitmap& GetBitmap() const { return m_Bitmap; }

  // The colour blended over the checkerboard colour of pixel (row, column)
  // with weight t: the checker is grey where exactly one of the two indices
  // has bit 3 set, white elsewhere.
  static ruvoColor OverCheckerboard(const ruvoColor& color, int row, int column, double t);

protected:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);

private:
  ruvoColor m_Color;
  wxBitmap m_Bitmap;

  wxDECLARE_EVENT_TABLE();
};

#endif
