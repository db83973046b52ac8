/*
 * Paints one colour over a checkerboard so that its alpha can be seen. SetColor does all the pixel
 * work into a bitmap kept in the object, and OnPaint only copies that bitmap to the screen. The
 * empty background handler leaves the panel unerased, which avoids flicker.
 */
#include "ruvoGUIColorSwatch.h"

#include <wx/dcclient.h>
#include <wx/image.h>

ruvoGUIColorSwatch::ruvoGUIColorSwatch(wxWindow* parent,
                                       wxWindowID id,
                                       const wxPoint& pos,
                                       const wxSize& size,
                                       long style)
  : wxPanel(parent, id, pos, size, style, "panel")
{
  SetColor(ruvoColor(0, 0, 0, 0));
}

ruvoColor ruvoGUIColorSwatch::OverCheckerboard(const ruvoColor& color,
                                               int row,
                                               int column,
                                               double t)
{
  // Bit 3 flips every 8 pixels. Row 3, column 9: 3 ^ 9 is 10, which has bit 3 set, so grey 128;
  // row 9, column 12 gives 5, so white 255.
  const int c = ((row ^ column) & 8) ? 128 : 255;
  return ruvoColor::InterpolateRGB(color, ruvoColor(c, c, c, 0), t);
}

void ruvoGUIColorSwatch::SetColor(const ruvoColor& color)
{
  m_Color = color;
  const wxSize size = GetSize();
  // wxImage needs a positive size, and a panel that is not laid out yet may report 0.
  const int w = size.x > 0 ? size.x : 1;
  const int h = size.y > 0 ? size.y : 1;
  wxImage image(w, h);
  const double t = m_Color.a / 255.0;
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) {
      const ruvoColor p = OverCheckerboard(m_Color, i, j, t);
      image.SetRGB(j,
                   i,
                   static_cast<unsigned char>(p.r),
                   static_cast<unsigned char>(p.g),
                   static_cast<unsigned char>(p.b));
    }
  }
  m_Bitmap = wxBitmap(image);
  Refresh(false);
}

void ruvoGUIColorSwatch::OnPaint(wxPaintEvent& /*event*/)
{
  // The paint DC is made even when there is no bitmap: on Windows, creating it is what ends the
  // paint request.
  wxPaintDC dc(this);
  if (m_Bitmap.IsOk()) {
    dc.DrawBitmap(m_Bitmap, 0, 0);
  }
}

void ruvoGUIColorSwatch::OnEraseBackground(wxEraseEvent& /*event*/) {}

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUIColorSwatch, wxPanel)
  EVT_PAINT(ruvoGUIColorSwatch::OnPaint)
  EVT_ERASE_BACKGROUND(ruvoGUIColorSwatch::OnEraseBackground)
wxEND_EVENT_TABLE()
