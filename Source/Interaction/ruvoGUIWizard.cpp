/*
 * Wraps wxWizard so that its page events reach a framework listener as ruvoEvents. The two wx
 * handlers translate the direction and go through SendPageEvent, while OnEvent passes on events
 * from elsewhere. SetFirstPage must come before Run, which has nothing to show otherwise.
 */
#include "ruvoGUIWizard.h"

#include "ruvoEvent.h"
#include "ruvoGUIWizardPageNew.h"
#include "ruvoGetFrame.h"

#include <wx/sizer.h>

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUIWizard, wxWizard)
  EVT_WIZARD_PAGE_CHANGING(wxID_ANY, ruvoGUIWizard::OnWizardPageChanging)
  EVT_WIZARD_PAGE_CHANGED(wxID_ANY, ruvoGUIWizard::OnWizardPageChanged)
wxEND_EVENT_TABLE()
  // clang-format on

  ruvoGUIWizard::ruvoGUIWizard(const wxString& title, bool testMode)
  : m_Listener(nullptr)
  , m_FirstPage(nullptr)
  , m_TestMode(testMode)
{
  if (!testMode) {
    // Two-step creation: test mode skips this call, so the methods that touch the window check
    // m_TestMode first.
    Create(ruvoGetFrame(),
           wxID_ANY,
           title,
           wxNullBitmap,
           wxDefaultPosition,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
  }
}

void ruvoGUIWizard::SetFirstPage(ruvoGUIWizardPageNew* page)
{
  m_FirstPage = page;
  // The page is stored even in test mode; only the sizing needs a window.
  if (page && !m_TestMode && GetPageAreaSizer()) {
    GetPageAreaSizer()->Add(page, 0, 0);
  }
}

bool ruvoGUIWizard::Run()
{
  if (m_TestMode || !m_FirstPage) {
    return false;
  }
  return RunWizard(m_FirstPage);
}

wxWindow* ruvoGUIWizard::GetNextButton() const
{
  return m_TestMode ? nullptr : FindWindow(wxID_FORWARD);
}

void ruvoGUIWizard::SetNextButtonLabel(const wxString& label)
{
  if (wxWindow* next = GetNextButton()) {
    next->SetLabel(label);
  }
}

void ruvoGUIWizard::OnEvent(ruvoEventBase* event)
{
  // Events of other classes than ruvoEvent are dropped, as is everything when no listener is set.
  if (ruvoEvent::SafeDownCast(event) && m_Listener) {
    m_Listener->OnEvent(event);
  }
}

void ruvoGUIWizard::SendPageEvent(int id, bool forward)
{
  if (m_Listener) {
    // The event lives on the stack, so a listener must not keep its address after returning.
    ruvoEvent e(static_cast<void*>(this), id, forward);
    m_Listener->OnEvent(&e);
  }
}

void ruvoGUIWizard::OnWizardPageChanging(wxWizardEvent& event)
{
  SendPageEvent(ID_PAGE_CHANGING, event.GetDirection());
}

void ruvoGUIWizard::OnWizardPageChanged(wxWizardEvent& event)
{
  SendPageEvent(ID_PAGE_CHANGED, event.GetDirection());
}
