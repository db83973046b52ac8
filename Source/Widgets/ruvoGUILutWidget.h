#ifndef ruvoGUILutWidget_h
#define ruvoGUILutWidget_h

#include "ruvoColor.h"
#include "ruvoObserver.h"

#include <wx/bitmap.h>
#include <wx/panel.h>

class vtkLookupTable;
class wxMouseCaptureLostEvent;

// Grid of the entries of a vtkLookupTable (16 columns of 15 x 15 cells with
// 3-pixel gaps). A press selects an entry (Ctrl toggles it), a drag selects
// the run between the press and the pointer. The selection can be recoloured
// or blended from its first to its last colour; every change is written
// straight into the table, which the widget borrows. The listener hears the
// end of every selection gesture.
class ruvoGUILutWidget
  : public wxPanel
  , public ruvoObserver
{
public:
  ruvoGUILutWidget(wxWindow* parent,
                   wxWindowID id,
                   const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize,
                   long style = wxTAB_TRAVERSAL);

  virtual void SetListener(ruvoObserver* listener) { m_Listener = listener; }
  // Logs every event.
  void OnEvent(ruvoEventBase* event) override;

  // Shows the table's first 256 entries and makes the table as long as the
  // entries shown; null shows one entry and edits nothing.
  void SetTable(vtkLookupTable* lut);
  // Count clamped into [1, 256]; the table is resized with it and entries it
  // gains take the colours the grid shows for them.
  void SetEntryCount(int n);
  int GetEntryCount() const { return m_Count; }

  // Lowest and highest selected entry (-1, -1 when none) and how many.
  void GetSelectedSpan(int& first, int& last, int* count = nullptr) const;
  // The colour of the highest selected entry; opaque black when none.
  ruvoColor GetSelectedColor() const;
  void SetSelectedColor(const ruvoColor& color);
  // The k-th of n selected entries takes the first one's colour blended
  // towards the last one's with weight k / n, in RGB or HSV: the first keeps
  // its colour, the last ends at (n - 1) / n of the way. Unselected entries
  // between keep theirs. Nothing with fewer than two selected.
  void BlendSelectionRGBA();
  void BlendSelectionHSVA();

  // Selection and colours of single entries (index below 256).
  bool IsSelected(int i) const;
  void SetSelected(int i, bool selected);
  const ruvoColor& GetEntryColor(int i) const { return m_Entries[Clamp(i)].Color; }

  // Entry i of a table as a colour value, from its stored bytes (exact,
  // where going through opacity in [0, 1] can lose one step of
  // transparency). The entry must hold a colour.
  static ruvoColor GetTableColor(vtkLookupTable* lut, int i);

  // The entry under (x, y) in widget pixels, or -1.
  int HitTest(int x, int y) const;

  static constexpr int kMaxEntries = 256;
  static constexpr int kCell = 15;
  static constexpr int kGap = 3;
  static constexpr int kColumns = 16;
  static constexpr int kGridSize = kColumns * (kCell + kGap) + kGap;

protected:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);

private:
  struct Entry
  {
    ruvoColor Color;
    bool Selected = false;
  };
  static int Clamp(int i) { return i < 0 ? 0 : (i >= kMaxEntries ? kMaxEntries - 1 : i); }
  void ResetBitmaps();
  void DrawEntry(int i);
  void DrawSelection();
  void WriteEntry(int i);
  void Blend(bool hsv);
  // Ends a press: no capture, no drag, the listener told.
  void EndGesture();

  Entry m_Entries[kMaxEntries];
  int m_Count;
  vtkLookupTable* m_Table;
  ruvoObserver* m_Listener;
  bool m_Dragging;
  int m_Anchor;
  wxBitmap m_CellsBitmap;
  wxBitmap m_DisplayBitmap;

  wxDECLARE_EVENT_TABLE();
};

#endif
