#ifndef ruvoGUIPicButton_h
#define ruvoGUIPicButton_h

#include <wx/bmpbuttn.h>

class ruvoObserver;

// Picture button: its bitmap comes from the picture factory by name. A click
// on a button whose id is a widget id or one of the toolkit's picture ids
// (PIC_START to PIC_START + 9) tells the listener the event id; a click with
// any other id (the roll-out's and named panel's) goes on to the parent
// windows. The listener is borrowed and may be null.
class ruvoGUIPicButton : public wxBitmapButton
{
public:
  // An unattached button, for creation by class name.
  ruvoGUIPicButton();
  // Sized as the picture plus `offset` in both directions; an unknown picture
  // gives an empty bitmap and a size of `offset` by `offset`.
  ruvoGUIPicButton(wxWindow* parent,
                   const wxString& picture,
                   int id,
                   ruvoObserver* listener = nullptr,
                   int offset = 0);

  // Takes the named picture again and the id to send.
  void SetBitmap(const wxString& picture, int id);
  using wxBitmapButton::SetBitmap;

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
  wxDECLARE_DYNAMIC_CLASS(ruvoGUIPicButton);
  wxDECLARE_EVENT_TABLE();
};

#endif
