/*
 * Keeps a ready bitmap of the table's colours and draws the hover text over it at paint time. The
 * bitmap is rebuilt for a new table, on Enable and Update, after editing, and in OnPaint when the
 * table's modification time or the window size has changed, so a table edited elsewhere shows its
 * new colours only at the next paint. The table is held by a plain pointer: it must stay alive
 * until SetTable replaces it.
 */
#include "ruvoGUILutSwatch.h"

#include "ruvoEvent.h"
#include "ruvoGUIColorSwatch.h"
#include "ruvoGUILutEditor.h"
#include "ruvoGUILutWidget.h"
#include "ruvoLutPresetLibrary.h"
#include "ruvoObserver.h"
#include "ruvoString.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <vtkLookupTable.h>

ruvoGUILutSwatch::ruvoGUILutSwatch(wxWindow* parent,
                                   wxWindowID id,
                                   const wxPoint& pos,
                                   const wxSize& size,
                                   long style)
  : wxPanel(parent, id, pos, size, style, "panel")
  , m_Listener(nullptr)
  , m_Table(nullptr)
  , m_TableTime(0)
  , m_LastSize(-1, -1)
  , m_Colour(false)
  , m_Editable(false)
  , m_PointerInside(false)
  , m_PointerX(0)
{
  m_Font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  m_Font.SetPointSize(9);
  SetCursor(wxCursor(wxCURSOR_CROSS));
  BuildBitmap();
  Refresh(false);
}

void ruvoGUILutSwatch::SetTable(vtkLookupTable* lut)
{
  m_Table = lut;
  BuildBitmap();
  Refresh(false);
}

bool ruvoGUILutSwatch::Enable(bool enable)
{
  // The bar starts grey although the window itself starts enabled, so a first Enable(true) turns
  // the colours on even though wxPanel::Enable then reports no change.
  m_Colour = enable;
  BuildBitmap();
  Refresh(false);
  return wxPanel::Enable(enable);
}

// Unlike wxWindow::Update, this does not paint at once: it rebuilds the bitmap and only schedules
// a repaint.
void ruvoGUILutSwatch::Update()
{
  BuildBitmap();
  Refresh(false);
}

wxImage ruvoGUILutSwatch::BuildImage(vtkLookupTable* lut, int w, int h, bool colour)
{
  w = w > 0 ? w : 1;
  h = h > 0 ? h : 1;
  wxImage image(w, h);
  const int entries = lut ? ruvoLutPresetLibrary::GetStoredEntryCount(lut) : 0;
  const bool coloured = colour && entries > 0;
  const ruvoColor grey(225, 225, 225, 0);
  for (int c = 0; c < w; ++c) {
    ruvoColor entry = grey;
    if (coloured) {
      // Truncation picks the entry: 256 entries on 100 columns put entry 253 in the last column
      // (99 * 256 / 100 = 253.44). The check that follows keeps float rounding from reaching past
      // the last entry.
      int index = static_cast<int>(static_cast<float>(c) * static_cast<float>(entries) /
                                   static_cast<float>(w));
      index = index < entries ? index : entries - 1;
      entry = ruvoGUILutWidget::GetTableColor(lut, index);
    }
    for (int r = 0; r < h; ++r) {
      const ruvoColor p = ruvoGUIColorSwatch::OverCheckerboard(entry, r, c, entry.a / 255.0);
      image.SetRGB(c,
                   r,
                   static_cast<unsigned char>(p.r),
                   static_cast<unsigned char>(p.g),
                   static_cast<unsigned char>(p.b));
    }
  }
  return image;
}

void ruvoGUILutSwatch::BuildBitmap()
{
  const wxSize size = GetSize();
  m_Bitmap = wxBitmap(BuildImage(m_Table, size.x, size.y, m_Colour));
  m_TableTime = m_Table ? m_Table->GetMTime() : 0;
}

int ruvoGUILutSwatch::GetTextX(int textWidth) const
{
  // Makes the text extend towards the far side of the bar: at width 200 with 60 pixels of text,
  // pointer 40 starts it at 40 and pointer 150 at 90.
  return m_PointerX < GetSize().x / 2 ? m_PointerX : m_PointerX - textWidth;
}

void ruvoGUILutSwatch::OnPaint(wxPaintEvent& /*event*/)
{
  wxPaintDC dc(this);
  const wxSize size = GetSize();
  // m_LastSize starts at (-1, -1), so the first paint rebuilds in any case.
  if ((m_Table && m_Table->GetMTime() > m_TableTime) || size != m_LastSize) {
    BuildBitmap();
    m_LastSize = size;
  }
  dc.DrawBitmap(m_Bitmap, 0, 0);
  if (m_Table && m_PointerInside && !m_ValueText.empty()) {
    dc.SetFont(m_Font);
    dc.SetTextForeground(*wxBLACK);
    dc.SetTextBackground(*wxWHITE);
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    const wxSize text = dc.GetTextExtent(m_ValueText);
    dc.DrawText(m_ValueText, GetTextX(text.x), 1);
  }
}

// Handled without Skip, so the background is not cleared before OnPaint draws the bitmap, which
// avoids flicker.
void ruvoGUILutSwatch::OnEraseBackground(wxEraseEvent& /*event*/) {}

void ruvoGUILutSwatch::OnEnter(wxMouseEvent& event)
{
  m_PointerInside = true;
  OnMotion(event);
}

void ruvoGUILutSwatch::OnLeave(wxMouseEvent& /*event*/)
{
  m_PointerInside = false;
  m_ValueText.clear();
  Refresh(false);
}

void ruvoGUILutSwatch::OnMotion(wxMouseEvent& event)
{
  // A click on an editable swatch clears this flag while the pointer may still be inside, so
  // motion has to set it again.
  m_PointerInside = true;
  if (!m_Table) {
    return;
  }
  const int w = GetSize().x > 0 ? GetSize().x : 1;
  const double* range = m_Table->GetTableRange();
  const double value = (range[1] - range[0]) * event.GetX() / w + range[0];
  m_ValueText = ruvoString::Format(" value=%g ", value);
  m_PointerX = event.GetX();
  Refresh(false);
}

void ruvoGUILutSwatch::OnLeftDown(wxMouseEvent& /*event*/)
{
  if (m_Table && m_Editable) {
    if (m_PointerInside) {
      m_PointerInside = false;
      m_ValueText.clear();
      Refresh(false);
    }
    ruvoGUILutEditor::OpenInDialog(m_Table, m_Listener, GetId());
    BuildBitmap();
    Refresh(false);
  }
  // Reached once the dialog has closed, also after a cancel, so this event does not prove that the
  // table changed. An "apply" in the editor has by then told the same listener with the same id.
  if (m_Listener) {
    ruvoEvent e(this, GetId(), 0);
    m_Listener->OnEvent(&e);
  }
}

void ruvoGUILutSwatch::OnLeftUp(wxMouseEvent& /*event*/) {}

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUILutSwatch, wxPanel)
  EVT_PAINT(ruvoGUILutSwatch::OnPaint)
  EVT_ERASE_BACKGROUND(ruvoGUILutSwatch::OnEraseBackground)
  EVT_LEFT_DOWN(ruvoGUILutSwatch::OnLeftDown)
  EVT_LEFT_UP(ruvoGUILutSwatch::OnLeftUp)
  EVT_MOTION(ruvoGUILutSwatch::OnMotion)
  EVT_ENTER_WINDOW(ruvoGUILutSwatch::OnEnter)
  EVT_LEAVE_WINDOW(ruvoGUILutSwatch::OnLeave)
wxEND_EVENT_TABLE()
