#ifndef ruvoGUILutSwatch_h
#define ruvoGUILutSwatch_h

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <vtkType.h>

class ruvoObserver;
class vtkLookupTable;

// A vtkLookupTable shown as a horizontal bar over a checkerboard, with the
// table value under the pointer while it hovers (enter and leave events; the
// mouse is never captured). A click tells the listener; on an editable
// swatch it first opens the lookup-table editor on the table. Until enabled
// the bar is a uniform light grey. The table is borrowed.
class ruvoGUILutSwatch : public wxPanel
{
public:
  ruvoGUILutSwatch(wxWindow* parent,
                   wxWindowID id,
                   const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize,
                   long style = wxTAB_TRAVERSAL);

  virtual void SetListener(ruvoObserver* listener) { m_Listener = listener; }

  void SetTable(vtkLookupTable* lut);
  vtkLookupTable* GetTable() const { return m_Table; }

  // Colours on or off (the bar's flag), then the window's own enable.
  bool Enable(bool enable = true) override;
  // Rebuilds the bar.
  void Update() override;

  // Whether a click opens the editor first.
  void SetEditable(bool editable) { m_Editable = editable; }
  bool IsEditable() const { return m_Editable; }

  const wxBitmap& GetBitmap() const { return m_Bitmap; }
  // The hover text and where it is drawn (its left edge), for the pointer
  // at x; empty while the pointer is away or no table is shown.
  const wxString& GetValueText() const { return m_ValueText; }
  bool IsPointerInside() const { return m_PointerInside; }
  int GetTextX(int textWidth) const;

  // The bar of `w` x `h` pixels: entry int(column * entries / w) over the
  // 8 x 8 checkerboard, or uniform (225, 225, 225) without colours or table.
  static wxImage BuildImage(vtkLookupTable* lut, int w, int h, bool colour);

protected:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnEnter(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);

private:
  void BuildBitmap();

  ruvoObserver* m_Listener;
  vtkLookupTable* m_Table;
  wxBitmap m_Bitmap;
  vtkMTimeType m_TableTime;
  wxSize m_LastSize;
  bool m_Colour;
  bool m_Editable;
  bool m_PointerInside;
  int m_PointerX;
  wxString m_ValueText;
  wxFont m_Font;

  wxDECLARE_EVENT_TABLE();
};

#endif
