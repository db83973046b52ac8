#ifndef ruvoGUIButton_h
#define ruvoGUIButton_h

#include <wx/button.h>

class ruvoObserver;

// Push button of the widget toolkit. A click on a button whose window id is a
// widget id tells the listener the button's event id (the window id unless
// replaced). A button that carries a binding reports through the binding
// instead. The listener is borrowed and may be null; the button gains no
// focus effects of its own.
class ruvoGUIButton : public wxButton
{
public:
  ruvoGUIButton(wxWindow* parent,
                wxWindowID id,
                const wxString& label = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize,
                long style = 0);

  // The id sent to the listener and the listener itself.
  void SetEventId(int id) { m_EventId = id; }
  int GetEventId() const { return m_EventId; }
  void SetListener(ruvoObserver* listener) { m_Listener = listener; }
  ruvoObserver* GetListener() const { return m_Listener; }

  // Sends a ruvoEvent (this button, the event id, argument 0) to the listener.
  void Command(wxCommandEvent& event) override;

protected:
  void OnSetFocus(wxFocusEvent& event);

  int m_EventId;
  ruvoObserver* m_Listener;

private:
  wxDECLARE_EVENT_TABLE();
};

#endif
