/*
 * Turns clicks on a picture button into events for a listener. The constructor and SetBitmap fetch
 * the picture by name from the shared factory, and Command, reached through the event table's id
 * ranges, sends m_EventId, which can differ from the window's id.
 */
#include "ruvoGUIPicButton.h"

#include "ruvoEvent.h"
#include "ruvoIds.h"
#include "ruvoObserver.h"
#include "ruvoPictureFactory.h"

wxIMPLEMENT_DYNAMIC_CLASS(ruvoGUIPicButton, wxBitmapButton);

ruvoGUIPicButton::ruvoGUIPicButton()
  : m_EventId(-1)
  , m_Listener(nullptr)
{
}

ruvoGUIPicButton::ruvoGUIPicButton(wxWindow* parent,
                                   const wxString& picture,
                                   int id,
                                   ruvoObserver* listener,
                                   int offset)
  : m_EventId(id)
  , m_Listener(listener)
{
  const wxBitmap bmp = ruvoPictureFactory::GetPictureFactory()->GetBmp(picture);
  const int w = bmp.IsOk() ? bmp.GetWidth() : 0;
  const int h = bmp.IsOk() ? bmp.GetHeight() : 0;
  // The window is created in a second step because its size depends on the picture, which must be
  // fetched first.
  Create(parent,
         id,
         bmp,
         wxDefaultPosition,
         wxSize(w + offset, h + offset),
         0,
         wxDefaultValidator,
         wxButtonNameStr);
  SetBitmap(picture, id);
}

void ruvoGUIPicButton::SetBitmap(const wxString& picture, int id)
{
  const wxBitmap bmp = ruvoPictureFactory::GetPictureFactory()->GetBmp(picture);
  SetBitmapLabel(bmp);
  m_EventId = id;
  Refresh();
}

// The event is not skipped, so a click that arrives here goes no further, even with a null
// listener.
void ruvoGUIPicButton::Command(wxCommandEvent& /*event*/)
{
  if (m_Listener) {
    ruvoEvent e(this, m_EventId, 0);
    m_Listener->OnEvent(&e);
  }
}

// Taking the event without Skip keeps the base class's focus handling from running.
void ruvoGUIPicButton::OnSetFocus(wxFocusEvent& /*event*/) {}

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUIPicButton, wxBitmapButton)
  EVT_SET_FOCUS(ruvoGUIPicButton::OnSetFocus)
  EVT_COMMAND_RANGE(MINID, MAXID, wxEVT_BUTTON, ruvoGUIPicButton::Command)
  EVT_COMMAND_RANGE(PIC_START, PIC_START + 9, wxEVT_BUTTON, ruvoGUIPicButton::Command)
wxEND_EVENT_TABLE()
