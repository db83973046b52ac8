#ifndef ruvoGUIScrolledPanel_h
#define ruvoGUIScrolledPanel_h

#include <wx/scrolwin.h>

class wxBoxSizer;

// Vertically scrolling panel that stacks its children in m_Sizer and keeps
// its scroll position proportional when the content grows or shrinks. It
// lays out the windows it is given; it does not own them beyond the widget
// library's parent-child rule.
class ruvoGUIScrolledPanel : public wxScrolledWindow
{
public:
  ruvoGUIScrolledPanel(wxWindow* parent, wxWindowID id = wxID_ANY);

  // Appends the window to the stack, then fits the scrollable area.
  void Add(wxWindow* window, int proportion = 0, int flag = wxEXPAND, int border = 0);
  // Takes the window out of the stack; it is not destroyed.
  void Remove(wxWindow* window);

  // Fits the scroll range to the content (10 pixels per unit), moving the
  // position so that it stays at the same share of the range, then lays the
  // content out over the scrollable area.
  void FitInside() override;

  // The new position for position p of range r when the range becomes u
  // (p * u / r, truncated; 0 when the old range is empty).
  static int ScaledPosition(int p, int r, int u);

  wxBoxSizer* GetStackSizer() const { return m_Sizer; }

protected:
  wxBoxSizer* m_Sizer;

private:
  wxDECLARE_EVENT_TABLE();
};

#endif
