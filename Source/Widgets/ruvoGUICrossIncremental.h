#ifndef ruvoGUICrossIncremental_h
#define ruvoGUICrossIncremental_h

#include "ruvoGUIPanel.h"
#include "ruvoObserver.h"

class ruvoGUIButton;
class ruvoGUIComboBox;
class ruvoString;
class wxBoxSizer;
class wxTextCtrl;

// Arrow buttons around a step entry (or a step chooser) that add the step to,
// or subtract it from, one or two of the owner's real variables: top and
// bottom change one variable, left and right the other. Layout 0 shows the
// top and bottom arrows, 1 the left and right ones, 2 all four. Each change
// reaches the listener with this control's window id and the direction as
// argument (+1 or -1; 0 for an edited step). The variables, the captions and
// the listener are borrowed and must outlive the control.
class ruvoGUICrossIncremental
  : public ruvoGUIPanel
  , public ruvoObserver
{
public:
  // Window ids of the children and event ids of their bindings.
  enum
  {
    ID_TOP_BUTTON = 13233,
    ID_LEFT_BUTTON,
    ID_RIGHT_BUTTON,
    ID_BOTTOM_BUTTON,
    ID_STEP_ENTRY,
    ID_STEP_CHOICE
  };

  // `topBottomCaptions` and `leftRightCaptions` are two captions each, or
  // null for "+" / "-" (top, bottom) and "-" / "+" (left, right). A null
  // label counts as empty.
  ruvoGUICrossIncremental(wxWindow* parent,
                          wxWindowID id,
                          const char* label,
                          double* stepVar,
                          double* topBottomVar,
                          double* leftRightVar,
                          bool boldLabel = true,
                          int layout = 2,
                          const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize,
                          double min = -1e38,
                          double max = 1e38,
                          int digits = 2,
                          long style = wxCLIP_CHILDREN | wxTAB_TRAVERSAL,
                          bool comboStep = false,
                          ruvoString* topBottomCaptions = nullptr,
                          ruvoString* leftRightCaptions = nullptr);

  void SetListener(ruvoObserver* listener) { m_Listener = listener; }
  ruvoObserver* GetListener() const { return m_Listener; }

  // Enables or disables the step entry (the step chooser is not affected).
  void EnableStep(bool enable);

  // The children (null when the layout or the step kind has none).
  ruvoGUIButton* GetTopButton() const { return m_TopButton; }
  ruvoGUIButton* GetBottomButton() const { return m_BottomButton; }
  ruvoGUIButton* GetLeftButton() const { return m_LeftButton; }
  ruvoGUIButton* GetRightButton() const { return m_RightButton; }
  wxTextCtrl* GetStepText() const { return m_StepText; }
  ruvoGUIComboBox* GetStepCombo() const { return m_StepCombo; }

  // Reports of the arrows, the step entry and the step chooser.
  void OnEvent(ruvoEventBase* event) override;

protected:
  ruvoGUIButton* m_TopButton;
  ruvoGUIButton* m_BottomButton;
  ruvoGUIButton* m_LeftButton;
  ruvoGUIButton* m_RightButton;
  wxTextCtrl* m_StepText;
  ruvoGUIComboBox* m_StepCombo;
  wxBoxSizer* m_Sizer;
  double* m_TopBottomVar;
  double* m_LeftRightVar;
  bool m_BoldLabel;
  double* m_StepVar;
  ruvoObserver* m_Listener;
  int m_Layout;
  bool m_UseCombo;
  int m_Digits;

private:
  ruvoGUIButton* NewArrow(int id, const ruvoString* captions, int index, const char* caption);

  wxDECLARE_EVENT_TABLE();
};

#endif
