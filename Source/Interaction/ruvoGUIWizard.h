#ifndef ruvoGUIWizard_h
#define ruvoGUIWizard_h

#include "ruvoObserver.h"

#include <wx/wizard.h>

class ruvoGUIWizardPageNew;

// The framework's multi-page wizard: a wxWizard that tells its borrowed
// listener of every page change, ID_PAGE_CHANGING (bool payload: forward)
// before the change while the old page is still current, and
// ID_PAGE_CHANGED once the new page is shown. Framework events reaching
// the wizard go on to the listener. The pages are its child windows and die
// with it. In test mode no window is made: the object only stores its first
// page and Run returns false. Interface thread only.
class ruvoGUIWizard
  : public wxWizard
  , public ruvoObserver
{
public:
  enum
  {
    ID_PAGE_CHANGING = 13233,
    ID_PAGE_CHANGED
  };

  explicit ruvoGUIWizard(const wxString& title, bool testMode = false);

  void SetListener(ruvoObserver* listener) { m_Listener = listener; }
  ruvoObserver* GetListener() const { return m_Listener; }

  // Stores the page and lets the wizard size itself to it.
  void SetFirstPage(ruvoGUIWizardPageNew* page);
  ruvoGUIWizardPageNew* GetFirstPage() const { return m_FirstPage; }
  // Runs from the first page: true when finished, false when cancelled.
  bool Run();
  // Whether the wizard window exists (not in test mode).
  bool HasWindow() const { return !m_TestMode; }
  // The Next button (id wxID_FORWARD, 5106) and its label.
  wxWindow* GetNextButton() const;
  void SetNextButtonLabel(const wxString& label);

  void OnEvent(ruvoEventBase* event) override;

protected:
  void OnWizardPageChanging(wxWizardEvent& event);
  void OnWizardPageChanged(wxWizardEvent& event);
  void SendPageEvent(int id, bool forward);

  ruvoObserver* m_Listener;
  ruvoGUIWizardPageNew* m_FirstPage;
  bool m_TestMode;

private:
  wxDECLARE_EVENT_TABLE();
};

#endif
