/*
 * Shows a lookup table's colours as a clickable grid, keeping its own copy of the colours and the
 * selection marks in m_Entries. A colour change goes into m_Entries, through WriteEntry to the
 * table and through DrawEntry to m_CellsBitmap; DrawSelection then copies the cells to
 * m_DisplayBitmap and adds the marks, and Refresh has OnPaint show the result. A change of
 * selection alone needs just the last two steps. The mouse handlers share m_Dragging and m_Anchor
 * from press to release, and EndGesture tells the listener.
 */
#include "ruvoGUILutWidget.h"

#include "ruvoEvent.h"
#include "ruvoGUIColorSwatch.h"
#include "ruvoLutPresetLibrary.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <vtkLookupTable.h>

namespace {
// Distance between the corners of neighbouring cells, 15 + 3 = 18 pixels; drawing and HitTest both
// rely on it.
constexpr int kStep = ruvoGUILutWidget::kCell + ruvoGUILutWidget::kGap;

} // namespace

ruvoGUILutWidget::ruvoGUILutWidget(wxWindow* parent,
                                   wxWindowID id,
                                   const wxPoint& pos,
                                   const wxSize& size,
                                   long style)
  : wxPanel(parent, id, pos, size, style, "panel")
  , m_Count(kMaxEntries)
  , m_Table(nullptr)
  , m_Listener(nullptr)
  , m_Dragging(false)
  , m_Anchor(-1)
{
  const int first[8][3] = { { 0, 0, 0 },   { 255, 255, 255 }, { 255, 0, 0 }, { 255, 255, 0 },
                            { 0, 255, 0 }, { 0, 255, 255 },   { 0, 0, 255 }, { 255, 0, 255 } };
  for (int i = 0; i < kMaxEntries; ++i) {
    if (i < 8) {
      m_Entries[i].Color.SetRGB(first[i][0], first[i][1], first[i][2], 0);
    } else {
      // The cast drops the fraction: entry 8 becomes grey 7, entry 128 grey 127 and entry 255 grey
      // 254.
      const int grey = static_cast<int>(static_cast<float>(i) * 255.0f / 256.0f);
      m_Entries[i].Color.SetRGB(grey, grey, grey, 0);
    }
  }
  ResetBitmaps();
  for (int i = 0; i < m_Count; ++i) {
    DrawEntry(i);
  }
  DrawSelection();
}

void ruvoGUILutWidget::OnEvent(ruvoEventBase* event)
{
  if (ruvoEvent* e = ruvoEvent::SafeDownCast(event)) {
    e->Log();
  }
}

void ruvoGUILutWidget::SetTable(vtkLookupTable* lut)
{
  m_Table = lut;
  if (!lut) {
    m_Count = 1;
    ResetBitmaps();
    DrawEntry(0);
    DrawSelection();
    Refresh();
    return;
  }
  // Entries without storage (a table never built) keep the grid's colours,
  // which SetEntryCount writes into the table.
  const int n = static_cast<int>(std::min<vtkIdType>(lut->GetNumberOfTableValues(), kMaxEntries));
  const int stored = std::min(ruvoLutPresetLibrary::GetStoredEntryCount(lut), n);
  for (int i = 0; i < stored; ++i) {
    m_Entries[i].Color = GetTableColor(lut, i);
  }
  // The stored colours must be in m_Entries by now, since SetEntryCount draws from there. A table
  // of 300 values gives n = 256 and is cut to that length; one without values gives n = 0, which
  // is clamped to 1.
  SetEntryCount(n);
}

void ruvoGUILutWidget::SetEntryCount(int n)
{
  m_Count = std::clamp(n, 1, kMaxEntries);
  if (m_Table) {
    // Taken before the resize, so that the loop below starts at the first entry without a colour
    // of its own: growing from 4 stored entries to 6 writes entries 4 and 5.
    const int stored = ruvoLutPresetLibrary::GetStoredEntryCount(m_Table);
    m_Table->SetNumberOfTableValues(m_Count);
    // Entries the table gains hold nothing yet: give them what the grid shows.
    for (int i = stored; i < m_Count; ++i) {
      WriteEntry(i);
    }
    ruvoLutPresetLibrary::KeepEntries(m_Table);
  }
  // Starting from cleared cells removes the entries past a reduced count from the picture.
  ResetBitmaps();
  for (int i = 0; i < m_Count; ++i) {
    DrawEntry(i);
  }
  DrawSelection();
  Refresh();
}

// One pass in index order: the first hit sets first and each hit moves last. With 3, 5 and 9
// selected it gives 3, 9 and a count of 3. Marks on entries from m_Count on are ignored.
void ruvoGUILutWidget::GetSelectedSpan(int& first, int& last, int* count) const
{
  first = last = -1;
  int n = 0;
  for (int i = 0; i < m_Count; ++i) {
    if (m_Entries[i].Selected) {
      if (first < 0) {
        first = i;
      }
      last = i;
      ++n;
    }
  }
  if (count) {
    *count = n;
  }
}

ruvoColor ruvoGUILutWidget::GetSelectedColor() const
{
  int first, last;
  GetSelectedSpan(first, last);
  return last < 0 ? ruvoColor() : m_Entries[last].Color;
}

void ruvoGUILutWidget::SetSelectedColor(const ruvoColor& color)
{
  for (int i = 0; i < m_Count; ++i) {
    if (m_Entries[i].Selected) {
      m_Entries[i].Color = color;
      WriteEntry(i);
      DrawEntry(i);
    }
  }
  DrawSelection();
  Refresh();
}

void ruvoGUILutWidget::BlendSelectionRGBA()
{
  Blend(false);
}

void ruvoGUILutWidget::BlendSelectionHSVA()
{
  Blend(true);
}

void ruvoGUILutWidget::Blend(bool hsv)
{
  int first, last, n;
  GetSelectedSpan(first, last, &n);
  if (n < 2) {
    return;
  }
  const ruvoColor a = m_Entries[first].Color;
  const ruvoColor b = m_Entries[last].Color;
  // The first entry keeps its colour (an HSV round trip could move it);
  // over n entries the weight runs k / n, so the last stops a step short of b.
  int k = 1;
  for (int i = first + 1; i <= last; ++i) {
    if (!m_Entries[i].Selected) {
      continue;
    }
    // k counts selected entries, not indices: with 2, 4 and 7 selected, entry 4 gets weight 1/3
    // and entry 7 gets 2/3.
    const double t = static_cast<double>(k) / n;
    m_Entries[i].Color =
      hsv ? ruvoColor::InterpolateHSV(a, b, t) : ruvoColor::InterpolateRGB(a, b, t);
    ++k;
    WriteEntry(i);
    DrawEntry(i);
  }
  DrawSelection();
  Refresh();
}

ruvoColor ruvoGUILutWidget::GetTableColor(vtkLookupTable* lut, int i)
{
  const unsigned char* c = lut->GetPointer(i);
  // The table's fourth byte is opacity while the colour holds transparency, so a stored 255
  // becomes 0.
  return ruvoColor(c[0], c[1], c[2], 255 - c[3]);
}

bool ruvoGUILutWidget::IsSelected(int i) const
{
  return i >= 0 && i < kMaxEntries && m_Entries[i].Selected;
}

// Accepts an index past m_Count too; such a mark stays undrawn until the count grows to include
// it.
void ruvoGUILutWidget::SetSelected(int i, bool selected)
{
  if (i >= 0 && i < kMaxEntries) {
    m_Entries[i].Selected = selected;
    DrawSelection();
    Refresh();
  }
}

void ruvoGUILutWidget::WriteEntry(int i)
{
  // Without a table, or past its end, the colour lives in the grid alone.
  if (!m_Table || i >= m_Table->GetNumberOfTableValues()) {
    return;
  }
  double r, g, b, opacity;
  m_Entries[i].Color.GetRGBA(r, g, b, opacity);
  m_Table->SetTableValue(i, r, g, b, opacity);
}

int ruvoGUILutWidget::HitTest(int x, int y) const
{
  // Left of, above or right of the grid is no entry (a column past the last
  // would otherwise fall into the next row).
  if (x < 0 || y < 0 || x / kStep >= kColumns) {
    return -1;
  }
  // The gap left of and above a cell counts as part of it. Point (40, 20) is in column 40 / 18 = 2
  // and row 20 / 18 = 1, which is entry 1 * 16 + 2 = 18.
  const int index = (y / kStep) * kColumns + x / kStep;
  return index < m_Count ? index : -1;
}

// Clears only the cells; the display bitmap has no defined content until DrawSelection copies them
// over it, so callers draw the entries and then the selection.
void ruvoGUILutWidget::ResetBitmaps()
{
  m_CellsBitmap.Create(kGridSize, kGridSize);
  m_DisplayBitmap.Create(kGridSize, kGridSize);
  wxMemoryDC dc(m_CellsBitmap);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
}

void ruvoGUILutWidget::DrawEntry(int i)
{
  if (i < 0 || i >= kMaxEntries) {
    return;
  }
  wxImage image(kCell, kCell);
  for (int r = 0; r < kCell; ++r) {
    for (int c = 0; c < kCell; ++c) {
      const ruvoColor& color = m_Entries[i].Color;
      const ruvoColor p = ruvoGUIColorSwatch::OverCheckerboard(color, r, c, color.a / 255.0);
      image.SetRGB(c,
                   r,
                   static_cast<unsigned char>(p.r),
                   static_cast<unsigned char>(p.g),
                   static_cast<unsigned char>(p.b));
    }
  }
  wxMemoryDC dc(m_CellsBitmap);
  dc.DrawBitmap(wxBitmap(image), kGap + (i % kColumns) * kStep, kGap + (i / kColumns) * kStep);
}

void ruvoGUILutWidget::DrawSelection()
{
  wxMemoryDC dc(m_DisplayBitmap);
  // Copying all the cells first wipes the marks of the previous selection.
  dc.DrawBitmap(m_CellsBitmap, 0, 0);
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  for (int i = 0; i < m_Count; ++i) {
    if (m_Entries[i].Selected) {
      // The cell's centre is 7 pixels in; going back by the radius of 5 puts the 10-pixel mark 2
      // pixels inside the cell's corner.
      dc.DrawEllipse(
        kGap + kStep * (i % kColumns) + 7 - 5, kGap + kStep * (i / kColumns) + 7 - 5, 10, 10);
    }
  }
}

void ruvoGUILutWidget::OnPaint(wxPaintEvent& /*event*/)
{
  wxPaintDC dc(this);
  dc.DrawBitmap(m_DisplayBitmap, 0, 0);
}

// Takes the event without erasing, which avoids a flicker before OnPaint copies the bitmap.
void ruvoGUILutWidget::OnEraseBackground(wxEraseEvent& /*event*/) {}

void ruvoGUILutWidget::OnLeftDown(wxMouseEvent& event)
{
  if (!HasCapture()) {
    CaptureMouse();
  }
  // Set even when the press misses the grid, so the release still tells the listener; the anchor
  // of -1 then keeps OnMotion from selecting.
  m_Dragging = true;
  const int index = HitTest(event.GetX(), event.GetY());
  if (index < 0) {
    m_Anchor = -1;
    return;
  }
  if (event.ControlDown()) {
    m_Entries[index].Selected = !m_Entries[index].Selected;
  } else {
    for (Entry& e : m_Entries) {
      e.Selected = false;
    }
    m_Entries[index].Selected = true;
  }
  DrawSelection();
  Refresh();
  m_Anchor = index;
}

void ruvoGUILutWidget::OnMotion(wxMouseEvent& event)
{
  if (!m_Dragging || m_Anchor < 0) {
    return;
  }
  const int index = HitTest(event.GetX(), event.GetY());
  // Small movements within the pressed cell leave the selection alone, which lets a Ctrl toggle
  // survive them.
  if (index < 0 || index == m_Anchor) {
    return;
  }
  for (Entry& e : m_Entries) {
    e.Selected = false;
  }
  // The run follows entry order in either direction, across row ends: a press on 20 dragged to 17
  // selects 17 to 20.
  for (int i = std::min(m_Anchor, index); i <= std::max(m_Anchor, index); ++i) {
    m_Entries[i].Selected = true;
  }
  DrawSelection();
  Refresh();
}

void ruvoGUILutWidget::OnLeftUp(wxMouseEvent& /*event*/)
{
  if (HasCapture()) {
    ReleaseMouse();
  }
  EndGesture();
}

void ruvoGUILutWidget::OnCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
  // The capture is gone already; the gesture ends as on a release.
  EndGesture();
}

void ruvoGUILutWidget::EndGesture()
{
  if (!m_Dragging) {
    return;
  }
  // Cleared first, so a second end of the same press finds no drag and sends nothing. The event
  // lives on the stack and is valid only during the call.
  m_Dragging = false;
  if (m_Listener) {
    ruvoEvent e(this, GetId(), 0);
    m_Listener->OnEvent(&e);
  }
}

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUILutWidget, wxPanel)
  EVT_PAINT(ruvoGUILutWidget::OnPaint)
  EVT_ERASE_BACKGROUND(ruvoGUILutWidget::OnEraseBackground)
  EVT_LEFT_DOWN(ruvoGUILutWidget::OnLeftDown)
  EVT_LEFT_UP(ruvoGUILutWidget::OnLeftUp)
  EVT_MOTION(ruvoGUILutWidget::OnMotion)
  EVT_MOUSE_CAPTURE_LOST(ruvoGUILutWidget::OnCaptureLost)
wxEND_EVENT_TABLE()
