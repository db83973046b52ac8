/*
 * Builds a modal dialog from a growing content sizer and an optional button row, and funnels the
 * ways of closing it into EndWith. Button clicks arrive through the event table, while reports of
 * inner panels arrive through OnEvent, which hands them to the same handlers. EndWith sets the
 * return code, ends the modal loop or hides the window, and then tells the listener. Callers fill
 * the content sizer between construction and ShowModal, which measures the contents again before
 * it runs.
 */
#include "ruvoGUIDialog.h"

#include "ruvoEvent.h"
#include "ruvoGUIBusyInfo.h"
#include "ruvoGetFrame.h"
#include "ruvoTextMode.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statline.h>

ruvoGUIDialog::ruvoGUIDialog(const wxString& title, long style, ruvoObserver* listener)
  : m_Listener(listener)
  , m_DialogSizer(nullptr)
  , m_GuiSizer(nullptr)
  , m_ButtonsSizer(nullptr)
  , m_OkButton(nullptr)
  , m_CancelButton(nullptr)
  , m_CloseButton(nullptr)
{
  // Without a running GUI (the console tool) no window can exist; ShowModal
  // then answers at once.
  if (!ruvoIsGUIAvailable()) {
    // Returning here leaves m_DialogSizer null, which is what HasWindow tests.
    return;
  }

  long windowStyle = wxCAPTION;
  if (style & ruvoDIALOG_RESIZE) {
    windowStyle |= wxRESIZE_BORDER;
  }
  if (style & ruvoDIALOG_CLOSE_BOX) {
    windowStyle |= wxSYSTEM_MENU | wxCLOSE_BOX;
  }
  Create(ruvoGetFrame(), wxID_ANY, title, wxDefaultPosition, wxDefaultSize, windowStyle, "dialog");

  m_DialogSizer = new wxBoxSizer(wxVERTICAL);
  m_GuiSizer = new wxBoxSizer(wxVERTICAL);
  // Proportion 1 gives the content area all spare height; the button row is added with 0 and keeps
  // its own.
  m_DialogSizer->Add(m_GuiSizer, 1, wxEXPAND);

  if (style & (ruvoDIALOG_OK_BUTTON | ruvoDIALOG_CANCEL_BUTTON | ruvoDIALOG_CLOSE_BUTTON)) {
    m_ButtonsSizer = new wxBoxSizer(wxHORIZONTAL);
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    wxStaticLine* line = new wxStaticLine(
      this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine");
    column->Add(line, 0, wxEXPAND | wxALL, 3);
    column->Add(m_ButtonsSizer, 0, wxALIGN_CENTER);
    m_DialogSizer->Add(column, 0, wxEXPAND);

    if (style & ruvoDIALOG_OK_BUTTON) {
      m_OkButton = new wxButton(
        this, wxID_OK, "ok", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
      m_ButtonsSizer->Add(m_OkButton, 0, 0, 0);
    }
    if (style & ruvoDIALOG_CANCEL_BUTTON) {
      m_CancelButton = new wxButton(this,
                                    wxID_CANCEL,
                                    "cancel",
                                    wxDefaultPosition,
                                    wxDefaultSize,
                                    0,
                                    wxDefaultValidator,
                                    "button");
      m_ButtonsSizer->Add(m_CancelButton, 0, 0, 0);
    }
    if (style & ruvoDIALOG_CLOSE_BUTTON) {
      m_CloseButton = new wxButton(this,
                                   wxID_CLOSE,
                                   "close",
                                   wxDefaultPosition,
                                   wxDefaultSize,
                                   0,
                                   wxDefaultValidator,
                                   "button");
      m_ButtonsSizer->Add(m_CloseButton, 0, 0, 0);
    }
  }

  SetSizer(m_DialogSizer);
  SetMinSize(wxSize(200, 100));
  SetSize(200, 100);
  m_DialogSizer->Fit(this);
}

ruvoGUIDialog::~ruvoGUIDialog() = default;

int ruvoGUIDialog::ShowModal()
{
  // Text mode, or no GUI: no window opens and the values stay as they are.
  if (!HasWindow() || !ruvoCanShowDialogs()) {
    // The return code is set as well, so GetReturnCode agrees with the value returned.
    SetReturnCode(wxID_OK);
    return wxID_OK;
  }
  ruvoGUIBusyInfo::HideAll();
  m_DialogSizer->Layout();
  // Content added after construction is counted here; the fit goes through
  // WXSetInitialFittingClientSize, so it can widen or heighten the dialog but not reduce it.
  m_DialogSizer->SetSizeHints(this);
  const int result = wxDialog::ShowModal();
  ruvoGUIBusyInfo::ShowAll();
  return result;
}

void ruvoGUIDialog::WXSetInitialFittingClientSize(int flags, wxSizer* sizer)
{
  const wxSize current = GetSize();
  const wxSize minimum = GetMinSize();
  wxSizer* const fitting = sizer ? sizer : GetSizer();
  if (!fitting) {
    return;
  }
  wxSize size = fitting->ComputeFittingClientSize(this);
  // IncTo takes the larger value on each axis: a current 400 x 300 and a fitting 250 x 350 give
  // 400 x 350.
  size.IncTo(current);
  if (flags & wxSIZE_SET_MIN) {
    SetMinClientSize(minimum);
  }
  if (flags & wxSIZE_SET_CURRENT) {
    SetClientSize(size);
  }
}

// The listener is called from inside the closing handler, so in a modal run it hears the code
// before ShowModal returns to its caller.
void ruvoGUIDialog::EndWith(int code)
{
  SetReturnCode(code);
  // Ending the modal loop hides the dialog; outside one, hiding is all.
  if (IsModal()) {
    EndModal(code);
  } else {
    Show(false);
  }
  if (m_Listener) {
    ruvoEvent e(this, code, 0);
    m_Listener->OnEvent(&e);
  }
}

// A failed validation leaves the dialog open and the listener untold. The transfer comes before
// EndWith, so that the listener already finds the new values.
void ruvoGUIDialog::OnOK(wxCommandEvent& /*event*/)
{
  if (!Validate()) {
    return;
  }
  TransferDataFromWindow();
  EndWith(wxID_OK);
}

void ruvoGUIDialog::OnCancel(wxCommandEvent& /*event*/)
{
  EndWith(wxID_CANCEL);
}

// The close event is neither vetoed nor passed on to a default handler, so the window is hidden
// and stays alive for its creator.
void ruvoGUIDialog::OnCloseWindow(wxCloseEvent& /*event*/)
{
  EndWith(wxID_CLOSE);
}

void ruvoGUIDialog::OnCloseButton(wxCommandEvent& /*event*/)
{
  // Close sends a close event, so the button and the title bar share one path and an override of
  // OnCloseWindow covers both.
  Close();
}

void ruvoGUIDialog::OnSize(wxSizeEvent& /*event*/)
{
  Layout();
}

// The command events made here only satisfy the handlers' signatures. The handlers are virtual, so
// a subclass's OnOK or OnCancel also runs for reports from panels. Events of other classes are
// dropped.
void ruvoGUIDialog::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (!e) {
    return;
  }
  switch (e->GetId()) {
    case 4:
    case wxID_OK: {
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      OnOK(ok);
      break;
    }
    case 16:
    case wxID_CANCEL: {
      wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
      OnCancel(cancel);
      break;
    }
    case wxID_CLOSE:
      Close();
      break;
    default:
      if (m_Listener) {
        m_Listener->OnEvent(e);
      }
      break;
  }
}

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUIDialog, wxDialog)
  EVT_CLOSE(ruvoGUIDialog::OnCloseWindow)
  EVT_BUTTON(wxID_OK, ruvoGUIDialog::OnOK)
  EVT_BUTTON(wxID_CANCEL, ruvoGUIDialog::OnCancel)
  EVT_BUTTON(wxID_CLOSE, ruvoGUIDialog::OnCloseButton)
  EVT_BUTTON(4, ruvoGUIDialog::OnOK)
  EVT_BUTTON(16, ruvoGUIDialog::OnCancel)
  EVT_SIZE(ruvoGUIDialog::OnSize)
wxEND_EVENT_TABLE()
