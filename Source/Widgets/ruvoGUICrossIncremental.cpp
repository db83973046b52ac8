/*
 * Builds a panel of arrow buttons around a step field and adds the step to, or subtracts it from,
 * the caller's variables. The constructor picks the buttons and the arrangement by layout and
 * makes the panel the observer of its own controls. Their events come to OnEvent, which changes
 * the variable first and then passes the same event on to the listener under the panel's id. The
 * variables are borrowed and used at each press, so those that are not null must outlive the
 * panel.
 */
#include "ruvoGUICrossIncremental.h"

#include "ruvoEvent.h"
#include "ruvoGUIButton.h"
#include "ruvoGUIComboBox.h"
#include "ruvoGUIValidator.h"
#include "ruvoString.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <string>

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {
// The leading number of the text as the C library's atof reads it, in the
// C locale whatever the process locale is; 0 when there is none.
double LeadingNumber(const wxString& text)
{
  const std::string s = text.utf8_string();
  const char* p = s.c_str();
  // from_chars accepts neither leading white space nor a plus sign, so both are skipped first. It
  // stops at the first character that does not fit: " +2.5 mm" gives 2.5.
  while (*p && std::isspace(static_cast<unsigned char>(*p))) {
    ++p;
  }
  if (*p == '+') {
    ++p;
  }
  double value = 0.0;
  const std::from_chars_result r = std::from_chars(p, p + std::strlen(p), value);
  // A number too large for a double also ends up as 0.
  return r.ec == std::errc() ? value : 0.0;
}
}

ruvoGUICrossIncremental::ruvoGUICrossIncremental(wxWindow* parent,
                                                 wxWindowID id,
                                                 const char* label,
                                                 double* stepVar,
                                                 double* topBottomVar,
                                                 double* leftRightVar,
                                                 bool boldLabel,
                                                 int layout,
                                                 const wxPoint& pos,
                                                 const wxSize& size,
                                                 double min,
                                                 double max,
                                                 int digits,
                                                 long style,
                                                 bool comboStep,
                                                 ruvoString* topBottomCaptions,
                                                 ruvoString* leftRightCaptions)
  : ruvoGUIPanel(parent, id, pos, size, style, wxPanelNameStr)
  , m_TopButton(nullptr)
  , m_BottomButton(nullptr)
  , m_LeftButton(nullptr)
  , m_RightButton(nullptr)
  , m_StepText(nullptr)
  , m_StepCombo(nullptr)
  , m_Sizer(nullptr)
  , m_TopBottomVar(topBottomVar)
  , m_LeftRightVar(leftRightVar)
  , m_BoldLabel(boldLabel)
  , m_StepVar(stepVar)
  , m_Listener(nullptr)
  , m_Layout(layout)
  , m_UseCombo(comboStep)
  , m_Digits(digits)
{
  // Layout 0 has the vertical pair, 1 the horizontal pair and 2 both. It must be one of these,
  // since the sizers below add the arrows made here. A caption array, when given, needs two
  // elements: top or left first, then bottom or right.
  if (m_Layout == 0 || m_Layout == 2) {
    m_TopButton = NewArrow(ID_TOP_BUTTON, topBottomCaptions, 0, "+");
    m_BottomButton = NewArrow(ID_BOTTOM_BUTTON, topBottomCaptions, 1, "-");
  }
  if (m_Layout == 1 || m_Layout == 2) {
    m_LeftButton = NewArrow(ID_LEFT_BUTTON, leftRightCaptions, 0, "-");
    m_RightButton = NewArrow(ID_RIGHT_BUTTON, leftRightCaptions, 1, "+");
  }

  wxWindow* step = nullptr;
  if (m_UseCombo) {
    // The list starts empty and is left for the owner to fill. Until an entry is chosen, the step
    // variable keeps the caller's value.
    m_StepCombo = new ruvoGUIComboBox(
      this, ID_STEP_CHOICE, wxArrayString(), wxDefaultPosition, wxSize(45, 20), wxCB_READONLY);
    m_StepCombo->SetListener(this);
    step = m_StepCombo;
  } else {
    const double value = m_StepVar ? *m_StepVar : 0.0;
    // Any non-zero digits gives one decimal in this first text: 2.34 shows as "2.3", and as "2"
    // when digits is 0.
    const wxString text = ruvoString::Format(m_Digits != 0 ? "%.1f" : "%.0f", value);
    m_StepText = new wxTextCtrl(
      this, ID_STEP_ENTRY, text, wxDefaultPosition, wxSize(45, 20), 0, wxDefaultValidator, "text");
    // The validator gets the step variable itself, so OnEvent has no number to store for this
    // entry.
    m_StepText->SetValidator(
      ruvoGUIValidator(this, ID_STEP_ENTRY, m_StepText, m_StepVar, min, max, m_Digits));
    step = m_StepText;
  }

  const wxSize labelSize = m_Layout == 1 ? wxSize(60, 18) : wxSize(120, 18);
  // The label is read as UTF-8, and null gives an empty one.
  wxStaticText* labelText = new wxStaticText(this,
                                             wxID_ANY,
                                             wxString::FromUTF8(label ? label : ""),
                                             wxDefaultPosition,
                                             labelSize,
                                             wxST_NO_AUTORESIZE,
                                             wxStaticTextNameStr);
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPointSize(8);
  if (m_BoldLabel) {
    font.SetWeight(wxFONTWEIGHT_BOLD);
  }
  labelText->SetFont(font);

  // Layout 1 is a single row: label, left arrow, step, right arrow. The others put the label above
  // a column of three rows, where the middle row holds the step, flanked by the side arrows in
  // layout 2.
  if (m_Layout == 1) {
    m_Sizer = new wxBoxSizer(wxHORIZONTAL);
    m_Sizer->AddSpacer(5);
    m_Sizer->Add(labelText, 0, 0, 0);
    m_Sizer->Add(m_LeftButton, 0, 0, 0);
    m_Sizer->Add(step, 0, 0, 0);
    m_Sizer->Add(m_RightButton, 0, 0, 0);
  } else {
    m_Sizer = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* labelRow = new wxBoxSizer(wxHORIZONTAL);
    labelRow->Add(labelText, 0, 0, 0);
    m_Sizer->Add(labelRow, 0, 0, 0);

    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* topRow = new wxBoxSizer(wxHORIZONTAL);
    topRow->AddSpacer(5);
    topRow->Add(m_TopButton, 0, 0, 0);
    wxBoxSizer* middleRow = new wxBoxSizer(wxHORIZONTAL);
    middleRow->AddSpacer(5);
    wxBoxSizer* bottomRow = new wxBoxSizer(wxHORIZONTAL);
    bottomRow->AddSpacer(5);
    bottomRow->Add(m_BottomButton, 0, 0, 0);

    wxBoxSizer* controlRow = new wxBoxSizer(wxHORIZONTAL);
    if (m_Layout == 0) {
      middleRow->Add(step, 0, wxALIGN_CENTER, 0);
      if (m_UseCombo) {
        middleRow->AddSpacer(4);
      }
      column->Add(topRow, 0, wxALL, 0);
      column->Add(middleRow, 0, wxALL, 0);
      column->Add(bottomRow, 0, wxALL, 0);
      // The spacer indents the column below the label; layout 2 uses a smaller one, as its middle
      // row is wider.
      controlRow->AddSpacer(70);
      controlRow->Add(column, 0, 0, 0);
    } else {
      middleRow->Add(m_LeftButton, 0, wxALIGN_CENTER, 0);
      middleRow->Add(step, 0, wxALIGN_CENTER, 0);
      middleRow->Add(m_RightButton, 0, wxALIGN_CENTER, 0);
      column->Add(topRow, 0, wxALIGN_CENTER, 0);
      column->Add(middleRow, 0, wxALIGN_CENTER, 0);
      column->Add(bottomRow, 0, wxALIGN_CENTER, 0);
      controlRow->AddSpacer(60);
      controlRow->Add(column, 0, wxALL, 0);
    }
    m_Sizer->Add(controlRow, 0, 0, 0);
  }

  SetAutoLayout(true);
  // The panel takes ownership of the sizer, and with it the nested ones. Fit and SetSizeHints
  // measure the contents, so they must follow the last Add.
  SetSizer(m_Sizer);
  m_Sizer->Fit(this);
  m_Sizer->SetSizeHints(this);
}

ruvoGUIButton* ruvoGUICrossIncremental::NewArrow(int id,
                                                 const ruvoString* captions,
                                                 int index,
                                                 const char* caption)
{
  // The caller's caption wins over the built-in sign. Only the text changes: OnEvent goes by the
  // button's id, so direction does not depend on the caption.
  const wxString text = captions ? captions[index].ToWxString() : wxString(caption);
  ruvoGUIButton* button = new ruvoGUIButton(this, id, text, wxDefaultPosition, wxSize(45, 22), 0);
  button->SetValidator(ruvoGUIValidator(this, id, button));
  return button;
}

void ruvoGUICrossIncremental::EnableStep(bool enable)
{
  // m_StepText is null when the step is a combo box, and the call then has no effect.
  if (m_StepText) {
    m_StepText->Enable(enable);
    m_StepText->Refresh();
  }
}

void ruvoGUICrossIncremental::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (!e) {
    return;
  }
  // Read anew for each event, so a changed step counts from the next press. Without a step
  // variable the arrows add 0 but still notify.
  const double step = m_StepVar ? *m_StepVar : 0.0;
  switch (e->GetId()) {
    case ID_TOP_BUTTON:
      // With the variable at 10 and a step of 2.5, top gives 12.5 and argument 1, bottom 7.5 and
      // argument -1. A null variable is skipped, and the listener still learns the direction.
      if (m_TopBottomVar) {
        *m_TopBottomVar += step;
      }
      e->SetArg(1);
      break;
    case ID_BOTTOM_BUTTON:
      if (m_TopBottomVar) {
        *m_TopBottomVar -= step;
      }
      e->SetArg(-1);
      break;
    case ID_LEFT_BUTTON:
      if (m_LeftRightVar) {
        *m_LeftRightVar -= step;
      }
      e->SetArg(-1);
      break;
    case ID_RIGHT_BUTTON:
      if (m_LeftRightVar) {
        *m_LeftRightVar += step;
      }
      e->SetArg(1);
      break;
    case ID_STEP_ENTRY:
      // Argument 0 tells the listener that the step was edited and no arrow was pressed.
      e->SetArg(0);
      break;
    case ID_STEP_CHOICE:
      // The chosen text becomes the step, so "0.5 mm" stores 0.5. The return keeps this from the
      // listener, unlike an edit of the text entry.
      if (m_StepVar && m_StepCombo) {
        *m_StepVar = LeadingNumber(m_StepCombo->GetValue());
      }
      return;
    default:
      // An unknown id is logged and still passed on, with its argument untouched.
      e->Log();
      break;
  }
  // The id is replaced only now, after the switch has used it to tell the controls apart. The
  // listener sees one id for the whole panel and tells the direction by the argument, but not
  // which pair of arrows was used.
  e->SetId(GetId());
  if (m_Listener) {
    m_Listener->OnEvent(e);
  }
}

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUICrossIncremental, ruvoGUIPanel)
wxEND_EVENT_TABLE()
