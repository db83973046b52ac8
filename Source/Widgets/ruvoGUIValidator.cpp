/*
 * Ties one widget to one program variable, copies the value in both directions and tells a
 * listener about changes. m_Mode, set by the constructor used, decides which pointers count, and
 * the transfer methods and event handlers branch on it. Input runs from an event handler through
 * TransferFromWindow into the variable and then to the listener, which so finds the new value in
 * place. When a numeric entry loses the focus, Validate must run before the transfer, because it
 * corrects only the text. Widgets, variables and listener are borrowed and must stay alive as long
 * as the validator is used.
 */
#include "ruvoGUIValidator.h"

#include "ruvoEvent.h"
#include "ruvoGUIFloatSlider.h"
#include "ruvoIds.h"
#include "ruvoObserver.h"
#include "ruvoTextMode.h"
#include "ruvoUtilities.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <limits>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {
// printf into a widget-library string, C locale.
wxString FormatC(const char* format, ...) RUVO_PRINTF_FORMAT(1, 2);
// The C locale keeps the decimal point a '.', the only one ParseDouble reads back. The longest
// text the formats used here can give is %f of the largest double, with 309 digits before the
// point and six after it, which fits the 512 bytes.
wxString FormatC(const char* format, ...)
{
  char buffer[512];
  va_list args;
  va_start(args, format);
  ruvoString::VPrintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return wxString::FromUTF8(buffer);
}

// Compares plain bytes because the text is UTF-8: isspace depends on the locale and is undefined
// for a negative char, which a non-ASCII byte can be.
bool IsSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Start of the number after leading white space and an optional '+'.
const char* NumberStart(const char* p, const char* end)
{
  while (p < end && IsSpace(*p)) {
    ++p;
  }
  // std::from_chars accepts neither leading white space nor a '+', so both are stepped over. "+5"
  // becomes "5", but in "+-5" and "++5" the '+' stays and the parse fails, as it does for a lone
  // "+".
  if (p < end && *p == '+' && p + 1 < end && *(p + 1) != '-' && *(p + 1) != '+') {
    ++p;
  }
  return p;
}

// The value moved into [min, max]; with min above max it ends at max.
template<typename T>
T ClampTo(T value, T min, T max)
{
  if (value < min) {
    value = min;
  }
  if (value > max) {
    value = max;
  }
  return value;
}

// Puts right what was typed into a numeric entry: the stored value when the
// text is not a complete number, the nearer bound when its leading number (or
// `below` when there is none) lies outside [min, max].
template<typename Wide, typename T>
void CorrectEntry(wxTextCtrl* entry,
                  bool complete,
                  bool leading,
                  T parsed,
                  Wide below,
                  T min,
                  T max,
                  const wxString& stored,
                  const wxString& minText,
                  const wxString& maxText)
{
  // The three tests run in turn and the last one that applies wins. With a range of 0 to 10 and 5
  // stored, "7x" becomes "5"; "12x" becomes "5" and then "10"; "abc" has no leading number, so
  // `below` (-1) stands in for it and the text ends as "0".
  const Wide temp = leading ? static_cast<Wide>(parsed) : below;
  if (!complete) {
    entry->SetValue(stored);
  }
  if (temp < min) {
    entry->SetValue(minText);
  }
  if (temp > max) {
    entry->SetValue(maxText);
  }
}
} // namespace

// Runs first in each widget constructor, which then sets just what its mode uses; called later it
// would wipe those pointers. The nulls are what IsValid and the transfers test for. An m_Decimals
// of -1 means no rounding, and an m_ListSelection of 0 makes the first item of a list the initial
// choice.
void ruvoGUIValidator::Init(ruvoObserver* listener, int id, int mode)
{
  m_Mode = mode;
  m_StaticText = nullptr;
  m_TextCtrl = nullptr;
  m_Slider = nullptr;
  m_FloatSlider = nullptr;
  m_CheckBox = nullptr;
  m_RadioBox = nullptr;
  m_ComboBox = nullptr;
  m_Button = nullptr;
  m_ListBox = nullptr;
  m_DoubleVar = nullptr;
  m_IntVar = nullptr;
  m_WxStringVar = nullptr;
  m_StringVar = nullptr;
  m_ColourVar = nullptr;
  m_DoubleMin = -1.0;
  m_DoubleMax = -1.0;
  m_IntMax = -1;
  m_IntMin = -1;
  m_ListSelection = 0;
  m_Listener = listener;
  m_WidgetId = id;
  m_Decimals = -1;
}

// A label is output only: TransferToWindow sets its text, and TransferFromWindow has no case for
// it.
ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener,
                                   int id,
                                   wxStaticText* label,
                                   ruvoString* var)
{
  Init(listener, id, MODE_LABEL);
  m_StaticText = label;
  m_StringVar = var;
}

ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener,
                                   int id,
                                   wxStaticText* label,
                                   wxString* var)
{
  Init(listener, id, MODE_LABEL);
  m_StaticText = label;
  m_WxStringVar = var;
}

ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener,
                                   int id,
                                   wxTextCtrl* entry,
                                   ruvoString* var,
                                   bool interactive,
                                   bool multiline)
{
  // The mode is a base plus 1 for interactive and plus 4 for multiline. The ruvoString modes are
  // thus 4, 5, 8 and 9 and the wxString modes 2, 3, 6 and 7, which are the bare numbers in the
  // switches below. An interactive multiline ruvoString entry is 4 + 1 + 4 = 9.
  Init(listener, id, MODE_STRING + (interactive ? 1 : 0) + (multiline ? 4 : 0));
  m_TextCtrl = entry;
  m_StringVar = var;
}

ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener,
                                   int id,
                                   wxTextCtrl* entry,
                                   wxString* var,
                                   bool interactive,
                                   bool multiline)
{
  Init(listener, id, MODE_WXSTRING + (interactive ? 1 : 0) + (multiline ? 4 : 0));
  m_TextCtrl = entry;
  m_WxStringVar = var;
}

ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener,
                                   int id,
                                   wxTextCtrl* entry,
                                   int* var,
                                   int min,
                                   int max)
{
  Init(listener, id, MODE_INTEGER);
  m_TextCtrl = entry;
  m_IntVar = var;
  m_IntMin = min;
  m_IntMax = max;
}

ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener,
                                   int id,
                                   wxTextCtrl* entry,
                                   double* var,
                                   double min,
                                   double max,
                                   int decimals)
{
  Init(listener, id, MODE_DOUBLE);
  m_TextCtrl = entry;
  m_DoubleVar = var;
  m_DoubleMin = min;
  m_DoubleMax = max;
  m_Decimals = decimals;
}

// Serves the slider of a slider and entry pair: scrolling sets the variable and the entry's text.
// The next constructor serves the entry of such a pair and takes the same types in another order,
// so the order of the arguments picks the role.
ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener,
                                   int id,
                                   wxSlider* slider,
                                   int* var,
                                   wxTextCtrl* entry)
{
  Init(listener, id, MODE_SLIDER);
  m_Slider = slider;
  m_IntVar = var;
  m_TextCtrl = entry;
}

ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener,
                                   int id,
                                   wxTextCtrl* entry,
                                   int* var,
                                   wxSlider* slider,
                                   int min,
                                   int max)
{
  Init(listener, id, MODE_SLIDER_ENTRY);
  m_TextCtrl = entry;
  m_IntVar = var;
  m_Slider = slider;
  m_IntMin = min;
  m_IntMax = max;
}

ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener,
                                   int id,
                                   ruvoGUIFloatSlider* slider,
                                   double* var,
                                   wxTextCtrl* entry)
{
  Init(listener, id, MODE_FLOAT_SLIDER);
  m_FloatSlider = slider;
  m_DoubleVar = var;
  m_TextCtrl = entry;
}

ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener,
                                   int id,
                                   wxTextCtrl* entry,
                                   double* var,
                                   ruvoGUIFloatSlider* slider,
                                   double min,
                                   double max)
{
  // m_Decimals stays at the -1 from Init, so this entry's text is not rounded to a number of
  // decimals.
  Init(listener, id, MODE_FLOAT_SLIDER_ENTRY);
  m_TextCtrl = entry;
  m_DoubleVar = var;
  m_FloatSlider = slider;
  m_DoubleMin = min;
  m_DoubleMax = max;
}

ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener, int id, wxCheckBox* box, int* var)
{
  Init(listener, id, MODE_CHECKBOX);
  m_CheckBox = box;
  m_IntVar = var;
}

ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener, int id, wxRadioBox* box, int* var)
{
  Init(listener, id, MODE_RADIOBOX);
  m_RadioBox = box;
  m_IntVar = var;
}

ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener, int id, wxComboBox* box, int* var)
{
  Init(listener, id, MODE_COMBOBOX);
  m_ComboBox = box;
  m_IntVar = var;
}

// A list has no program variable; the chosen index is kept in the validator's own m_ListSelection.
ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener, int id, wxListBox* list)
{
  Init(listener, id, MODE_LISTBOX);
  m_ListBox = list;
}

ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener, int id, wxButton* button)
{
  Init(listener, id, MODE_BUTTON);
  m_Button = button;
}

ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener,
                                   int id,
                                   wxButton* button,
                                   ruvoString* path,
                                   wxTextCtrl* entry,
                                   bool open,
                                   const ruvoString& wildcard)
{
  // The variable holds the full path, while the entry shows just the file name.
  Init(listener, id, open ? MODE_FILE_OPEN : MODE_FILE_SAVE);
  m_Button = button;
  m_StringVar = path;
  m_TextCtrl = entry;
  m_Wildcard = wildcard;
}

ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener,
                                   int id,
                                   wxButton* button,
                                   ruvoString* path,
                                   wxTextCtrl* entry)
{
  Init(listener, id, MODE_DIR);
  m_Button = button;
  m_StringVar = path;
  m_TextCtrl = entry;
}

// The background colour of the swatch is the value here: TransferToWindow sets it and
// TransferFromWindow reads it back.
ruvoGUIValidator::ruvoGUIValidator(ruvoObserver* listener,
                                   int id,
                                   wxButton* button,
                                   wxColour* var,
                                   wxTextCtrl* swatch)
{
  Init(listener, id, MODE_COLOUR);
  m_Button = button;
  m_ColourVar = var;
  m_TextCtrl = swatch;
}

// Each field has to be copied here, since widgets work with clones: one left out would not reach
// the validator in use. Pointers are copied as they are, so both objects share the widgets, the
// variable and the listener, and neither deletes them.
ruvoGUIValidator::ruvoGUIValidator(const ruvoGUIValidator& other)
  : wxValidator()
{
  Copy(other);
  m_Mode = other.m_Mode;
  m_StaticText = other.m_StaticText;
  m_TextCtrl = other.m_TextCtrl;
  m_Slider = other.m_Slider;
  m_FloatSlider = other.m_FloatSlider;
  m_CheckBox = other.m_CheckBox;
  m_RadioBox = other.m_RadioBox;
  m_ComboBox = other.m_ComboBox;
  m_Button = other.m_Button;
  m_ListBox = other.m_ListBox;
  m_DoubleVar = other.m_DoubleVar;
  m_IntVar = other.m_IntVar;
  m_WxStringVar = other.m_WxStringVar;
  m_StringVar = other.m_StringVar;
  m_ColourVar = other.m_ColourVar;
  m_DoubleMin = other.m_DoubleMin;
  m_DoubleMax = other.m_DoubleMax;
  m_IntMax = other.m_IntMax;
  m_IntMin = other.m_IntMin;
  m_ListSelection = other.m_ListSelection;
  m_Listener = other.m_Listener;
  m_WidgetId = other.m_WidgetId;
  m_Decimals = other.m_Decimals;
  m_Wildcard = other.m_Wildcard;
}

ruvoGUIValidator::~ruvoGUIValidator() = default;

// wxWindow::SetValidator keeps a clone of what it is given, so the caller's validator and the one
// that receives the events are different objects.
wxObject* ruvoGUIValidator::Clone() const
{
  return new ruvoGUIValidator(*this);
}

// Returns true only when the whole text is an int, but sets value as soon as the text starts with
// one. "12x" gives 12, a leading number and false; so does "12 ", since white space is skipped
// only in front. An empty text leaves value alone.
bool ruvoGUIValidator::ParseInt(const wxString& text, int& value, bool* hasLeadingNumber)
{
  const std::string s = text.utf8_string();
  const char* end = s.data() + s.size();
  const char* p = NumberStart(s.data(), end);
  long long parsed = 0;
  // Reading into a long long lets 3000000000 be parsed first and then refused by the range test;
  // it counts as having no leading number.
  const std::from_chars_result r = std::from_chars(p, end, parsed, 10);
  const bool leading = r.ec == std::errc() && parsed >= std::numeric_limits<int>::min() &&
                       parsed <= std::numeric_limits<int>::max();
  if (hasLeadingNumber) {
    *hasLeadingNumber = leading;
  }
  if (!leading) {
    return false;
  }
  value = static_cast<int>(parsed);
  return r.ptr == end;
}

// Works like ParseInt, with '.' as the decimal point whatever the user's locale is. "1.5e3" gives
// 1500; "1,5" stops at the comma, so value is 1 and the result false; "1e999" is out of range and
// leaves value alone.
bool ruvoGUIValidator::ParseDouble(const wxString& text, double& value, bool* hasLeadingNumber)
{
  const std::string s = text.utf8_string();
  const char* end = s.data() + s.size();
  const char* p = NumberStart(s.data(), end);
  double parsed = 0.0;
  const std::from_chars_result r = std::from_chars(p, end, parsed, std::chars_format::general);
  // Only plain decimal numbers count: no "inf" or "nan", nothing out of range.
  bool leading = r.ec == std::errc() && std::isfinite(parsed);
  if (leading) {
    bool digit = false;
    for (const char* q = p; q < r.ptr; ++q) {
      digit = digit || (*q >= '0' && *q <= '9');
    }
    leading = digit;
  }
  if (hasLeadingNumber) {
    *hasLeadingNumber = leading;
  }
  if (!leading) {
    return false;
  }
  value = parsed;
  return r.ptr == end;
}

wxString ruvoGUIValidator::FormatDouble(double value, int decimals)
{
  if (decimals != -1) {
    value = ruvoRoundToPrecision(value, decimals);
  }
  return FormatC("%g", value);
}

// Tells OnKillFocus which modes hold a typed number that may need correcting.
bool ruvoGUIValidator::IsNumericEntryMode() const
{
  return m_Mode == MODE_INTEGER || m_Mode == MODE_DOUBLE || m_Mode == MODE_SLIDER_ENTRY ||
         m_Mode == MODE_FLOAT_SLIDER_ENTRY;
}

// OnScroll and RunDialog dereference the pointers without testing them and rely on this check
// having passed. Without a listener every mode is invalid, although the transfer methods still
// work.
bool ruvoGUIValidator::IsValid() const
{
  if (!m_Listener) {
    return false;
  }
  switch (m_Mode) {
    case MODE_LABEL:
      return m_StaticText && (m_StringVar || m_WxStringVar);
    case 2:
    case 3:
    case 6:
    case 7:
      return m_TextCtrl && m_WxStringVar;
    case 4:
    case 5:
    case 8:
    case 9:
      return m_TextCtrl && m_StringVar;
    // An int range needs min below max, while a double range may be a single value, such as 1.0 to
    // 1.0.
    case MODE_INTEGER:
      return m_TextCtrl && m_IntVar && m_IntMin < m_IntMax;
    case MODE_DOUBLE:
      return m_TextCtrl && m_DoubleVar && m_DoubleMin <= m_DoubleMax && m_Decimals >= -1;
    case MODE_SLIDER:
    case MODE_SLIDER_ENTRY:
      return m_Slider && m_TextCtrl && m_IntVar;
    case MODE_FLOAT_SLIDER:
    case MODE_FLOAT_SLIDER_ENTRY:
      return m_FloatSlider && m_TextCtrl && m_DoubleVar;
    case MODE_CHECKBOX:
      return m_CheckBox && m_IntVar;
    case MODE_RADIOBOX:
      return m_RadioBox && m_IntVar;
    case MODE_COMBOBOX:
      return m_ComboBox && m_IntVar;
    case MODE_LISTBOX:
      return m_ListBox != nullptr;
    case MODE_BUTTON:
      return m_Button != nullptr;
    case MODE_FILE_OPEN:
    case MODE_FILE_SAVE:
    case MODE_DIR:
      return m_Button && m_TextCtrl && m_StringVar;
    case MODE_COLOUR:
      return m_Button && m_TextCtrl && m_ColourVar;
    default:
      return false;
  }
}

// Copies the variable into the widget. The result is true even when nothing was copied, because
// false would make wxWindow::TransferDataToWindow fail.
bool ruvoGUIValidator::TransferToWindow()
{
  switch (m_Mode) {
    case MODE_LABEL:
      if (m_StaticText && m_StringVar) {
        m_StaticText->SetLabel(m_StringVar->ToWxString());
      } else if (m_StaticText && m_WxStringVar) {
        m_StaticText->SetLabel(*m_WxStringVar);
      }
      break;
    case 2:
    case 3:
    case 6:
    case 7:
      if (m_TextCtrl && m_WxStringVar) {
        m_TextCtrl->SetValue(*m_WxStringVar);
      }
      break;
    case 4:
    case 5:
    case 8:
    case 9:
      if (m_TextCtrl && m_StringVar) {
        m_TextCtrl->SetValue(m_StringVar->ToWxString());
      }
      break;
    case MODE_INTEGER:
    case MODE_SLIDER_ENTRY:
      // The variable itself is moved into the range, not just the display: with 0 to 10 and 15
      // stored, the variable, the entry and a paired slider are all set to 10.
      if (m_TextCtrl && m_IntVar) {
        *m_IntVar = ClampTo(*m_IntVar, m_IntMin, m_IntMax);
        m_TextCtrl->SetValue(FormatC("%d", *m_IntVar));
        if (m_Mode == MODE_SLIDER_ENTRY && m_Slider) {
          m_Slider->SetValue(*m_IntVar);
        }
      }
      break;
    case MODE_DOUBLE:
    case MODE_FLOAT_SLIDER_ENTRY:
      // Clamps the variable like the int case, but rounding to m_Decimals touches only the text,
      // so the variable keeps its further digits.
      if (m_TextCtrl && m_DoubleVar) {
        *m_DoubleVar = ClampTo(*m_DoubleVar, m_DoubleMin, m_DoubleMax);
        m_TextCtrl->SetValue(FormatDouble(*m_DoubleVar, m_Decimals));
        if (m_Mode == MODE_FLOAT_SLIDER_ENTRY && m_FloatSlider) {
          m_FloatSlider->SetValue(*m_DoubleVar);
        }
      }
      break;
    case MODE_SLIDER:
      if (m_Slider && m_IntVar) {
        m_Slider->SetValue(*m_IntVar);
        if (m_TextCtrl) {
          m_TextCtrl->SetValue(FormatC("%d", *m_IntVar));
        }
      }
      break;
    case MODE_FLOAT_SLIDER:
      if (m_FloatSlider && m_DoubleVar) {
        m_FloatSlider->SetValue(*m_DoubleVar);
        if (m_TextCtrl) {
          m_TextCtrl->SetValue(FormatC("%g", *m_DoubleVar));
        }
      }
      break;
    case MODE_CHECKBOX:
      if (m_CheckBox && m_IntVar) {
        m_CheckBox->SetValue(*m_IntVar != 0);
      }
      break;
    case MODE_RADIOBOX:
      // An index outside the items leaves the widget as it is.
      if (m_RadioBox && m_IntVar && *m_IntVar >= 0 &&
          *m_IntVar < static_cast<int>(m_RadioBox->GetCount())) {
        m_RadioBox->SetSelection(*m_IntVar);
      }
      break;
    case MODE_COMBOBOX:
      if (m_ComboBox && m_IntVar) {
        // An index of -1 clears the selection, which matches what TransferFromWindow stores when
        // nothing is selected. Other indexes outside the items change nothing.
        if (*m_IntVar >= 0 && *m_IntVar < static_cast<int>(m_ComboBox->GetCount())) {
          m_ComboBox->SetSelection(*m_IntVar);
        } else if (*m_IntVar == -1) {
          m_ComboBox->SetSelection(wxNOT_FOUND);
        }
      }
      break;
    case MODE_LISTBOX:
      if (m_ListBox && m_ListSelection >= 0 &&
          m_ListSelection < static_cast<int>(m_ListBox->GetCount())) {
        m_ListBox->SetSelection(m_ListSelection);
      }
      break;
    case MODE_FILE_OPEN:
    case MODE_FILE_SAVE:
      if (m_TextCtrl && m_StringVar) {
        // "/data/run/a.txt" is split into "/data/run", "a" and "txt" and shown as "a.txt", with
        // the full path as the tooltip. An empty path keeps the former tooltip.
        const wxString path = m_StringVar->ToWxString();
        wxString folder, name, ext;
        wxFileName::SplitPath(path, &folder, &name, &ext);
        if (!ext.empty()) {
          name << "." << ext;
        }
        m_TextCtrl->SetValue(name);
        if (!path.empty()) {
          m_TextCtrl->SetToolTip(path);
        }
      }
      break;
    case MODE_DIR:
      if (m_TextCtrl && m_StringVar) {
        const wxString path = m_StringVar->ToWxString();
        wxString shown = path;
        // A path that is no existing directory is cut to its folder for display, "/data/old.txt"
        // to "/data"; the variable keeps the full path.
        if (!wxFileName::DirExists(path)) {
          wxFileName::SplitPath(path, &shown, nullptr, nullptr);
        }
        m_TextCtrl->SetValue(shown);
        if (!shown.empty()) {
          m_TextCtrl->SetToolTip(shown);
        }
      }
      break;
    case MODE_COLOUR:
      if (m_TextCtrl && m_ColourVar) {
        m_TextCtrl->SetBackgroundColour(*m_ColourVar);
        // Setting the colour need not repaint the control, so a repaint is requested.
        m_TextCtrl->Refresh();
      }
      break;
    default:
      break;
  }
  return true;
}

// Copies the widget's value into the variable and leaves the variable alone when a number is
// incomplete. The file and directory modes have no case: their entry may show a shortened path,
// and reading it back would lose the rest. RunDialog sets those variables.
bool ruvoGUIValidator::TransferFromWindow()
{
  switch (m_Mode) {
    case 2:
    case 3:
    case 6:
    case 7:
      if (m_TextCtrl && m_WxStringVar && m_TextCtrl->GetValue() != *m_WxStringVar) {
        *m_WxStringVar = m_TextCtrl->GetValue();
      }
      break;
    case 4:
    case 5:
    case 8:
    case 9:
      if (m_TextCtrl && m_StringVar) {
        const ruvoString text(m_TextCtrl->GetValue());
        if (text != *m_StringVar) {
          *m_StringVar = text;
        }
      }
      break;
    case MODE_INTEGER:
    case MODE_SLIDER_ENTRY:
      // "12x" changes nothing, although ParseInt puts 12 into the local value. The slider follows
      // the variable only after a complete parse.
      if (m_TextCtrl && m_IntVar) {
        int value = 0;
        // No range correction here: that is Validate's.
        if (ParseInt(m_TextCtrl->GetValue(), value)) {
          if (value != *m_IntVar) {
            *m_IntVar = value;
          }
          if (m_Mode == MODE_SLIDER_ENTRY && m_Slider) {
            m_Slider->SetValue(*m_IntVar);
          }
        }
      }
      break;
    case MODE_DOUBLE:
      if (m_TextCtrl && m_DoubleVar) {
        double value = 0.0;
        if (ParseDouble(m_TextCtrl->GetValue(), value)) {
          // The entry may show a rounded text, so a number within the tolerance of ruvoNearlyEqual
          // does not replace the finer stored value.
          if (!ruvoNearlyEqual(*m_DoubleVar, value)) {
            *m_DoubleVar = value;
          }
        }
      }
      break;
    case MODE_FLOAT_SLIDER_ENTRY:
      if (m_TextCtrl && m_DoubleVar && m_FloatSlider) {
        double typed = 0.0;
        if (ParseDouble(m_TextCtrl->GetValue(), typed) && !ruvoNearlyEqual(*m_DoubleVar, typed)) {
          // Unlike the plain numeric entries, this mode applies the range at once. The value goes
          // through the slider and is read back, so that slider and variable agree. With a range
          // of 0 to 1 and 1.5 typed, the slider is set to 1; if it returns 1, the variable becomes
          // 1 and the entry is rewritten as "1.000000".
          double value = typed;
          if (m_DoubleMin <= m_DoubleMax) {
            value = ClampTo(value, m_DoubleMin, m_DoubleMax);
          }
          m_FloatSlider->SetValue(value);
          *m_DoubleVar = m_FloatSlider->GetValue();
          if (*m_DoubleVar != typed) {
            m_TextCtrl->SetValue(FormatC("%f", *m_DoubleVar));
          }
        }
      }
      break;
    case MODE_SLIDER:
      if (m_Slider && m_IntVar) {
        *m_IntVar = m_Slider->GetValue();
      }
      break;
    case MODE_FLOAT_SLIDER:
      if (m_FloatSlider && m_DoubleVar) {
        *m_DoubleVar = m_FloatSlider->GetSliderValue();
      }
      break;
    case MODE_CHECKBOX:
      if (m_CheckBox && m_IntVar) {
        *m_IntVar = m_CheckBox->GetValue() ? 1 : 0;
      }
      break;
    case MODE_RADIOBOX:
      if (m_RadioBox && m_IntVar) {
        *m_IntVar = m_RadioBox->GetSelection();
      }
      break;
    case MODE_COMBOBOX:
      if (m_ComboBox && m_IntVar) {
        *m_IntVar = m_ComboBox->GetSelection();
      }
      break;
    case MODE_LISTBOX:
      if (m_ListBox) {
        m_ListSelection = m_ListBox->GetSelection();
      }
      break;
    case MODE_COLOUR:
      if (m_TextCtrl && m_ColourVar) {
        *m_ColourVar = m_TextCtrl->GetBackgroundColour();
      }
      break;
    default:
      break;
  }
  return true;
}

// Corrects the text instead of refusing it and returns true in every case, so it never holds up a
// dialog. The variable is not changed; the TransferFromWindow that follows picks up the corrected
// text. The window argument is unused, which lets OnKillFocus pass null.
bool ruvoGUIValidator::Validate(wxWindow*)
{
  if (!m_TextCtrl) {
    return true;
  }
  const wxString text = m_TextCtrl->GetValue();
  if ((m_Mode == MODE_INTEGER || m_Mode == MODE_SLIDER_ENTRY) && m_IntVar) {
    int parsed = 0;
    bool leading = false;
    const bool complete = ParseInt(text, parsed, &leading);
    // The subtraction is done in long long so that one below m_IntMin does not overflow when
    // m_IntMin is the smallest int.
    CorrectEntry(m_TextCtrl,
                 complete,
                 leading,
                 parsed,
                 static_cast<long long>(m_IntMin) - 1,
                 m_IntMin,
                 m_IntMax,
                 FormatC("%d", *m_IntVar),
                 FormatC("%d", m_IntMin),
                 FormatC("%d", m_IntMax));
    // The slider shows the stored value for the moment; the next TransferFromWindow moves it to
    // the corrected number.
    if (m_Mode == MODE_SLIDER_ENTRY && m_Slider) {
      m_Slider->SetValue(*m_IntVar);
    }
  } else if ((m_Mode == MODE_DOUBLE || m_Mode == MODE_FLOAT_SLIDER_ENTRY) && m_DoubleVar) {
    double parsed = 0.0;
    bool leading = false;
    const bool complete = ParseDouble(text, parsed, &leading);
    CorrectEntry(m_TextCtrl,
                 complete,
                 leading,
                 parsed,
                 m_DoubleMin - 1.0,
                 m_DoubleMin,
                 m_DoubleMax,
                 FormatDouble(*m_DoubleVar, m_Decimals),
                 FormatC("%g", m_DoubleMin),
                 FormatC("%g", m_DoubleMax));
    if (m_Mode == MODE_FLOAT_SLIDER_ENTRY && m_FloatSlider) {
      m_FloatSlider->SetValue(*m_DoubleVar);
    }
  }
  return true;
}

// The event lives on the stack and is gone when this returns, so a listener must not keep the
// pointer. It is built from the widget and its id, not the value, which is why the variable has to
// be up to date before this is called.
void ruvoGUIValidator::Notify(void* sender)
{
  if (m_Listener) {
    ruvoEvent e(sender, m_WidgetId, 0);
    m_Listener->OnEvent(&e);
  }
}

// The listener is told even when the text was no complete number and the variable stayed as it
// was.
void ruvoGUIValidator::CommitEntry()
{
  // A number is stored as typed; leaving the entry corrects it into its
  // range (OnKillFocus), and so does the next panel update.
  TransferFromWindow();
  Notify(m_TextCtrl);
}

void ruvoGUIValidator::OnChar(wxKeyEvent& event)
{
  const int code = event.GetKeyCode();
  // A key that is not skipped is used up, so in the first group Return and Tab commit and do
  // nothing more. Modes in neither group pass the key on: interactive entries report in OnKeyUp,
  // and a MODE_SLIDER_ENTRY is stored when it loses the focus.
  if (code == WXK_RETURN || code == WXK_TAB) {
    switch (m_Mode) {
      case 2:
      case 4:
      case MODE_INTEGER:
      case MODE_DOUBLE:
      case MODE_FLOAT_SLIDER_ENTRY:
        CommitEntry();
        return;
      case 6:
      case 8:
        // Multiline: the line break still goes into the text.
        CommitEntry();
        event.Skip();
        return;
      default:
        event.Skip();
        return;
    }
  }
  // Only character codes are filtered. Backspace (8), Delete (127) and the arrow keys, which
  // wxWidgets numbers above 300, fall through to the last Skip, so that editing still works.
  if (code > 31 && code != 127 && code <= 300) {
    const bool digit = code >= '0' && code <= '9';
    if (m_Mode == MODE_DOUBLE || m_Mode == MODE_FLOAT_SLIDER_ENTRY) {
      // The test sees single characters, not the number, so "1-2" or "1,5" can be typed;
      // ParseDouble finds them incomplete later.
      if (digit || code == ',' || code == '-' || code == '.' || code == 'E' || code == 'e') {
        event.Skip();
      }
      return;
    }
    if (m_Mode == MODE_INTEGER || m_Mode == MODE_SLIDER_ENTRY) {
      if (digit || code == '-') {
        event.Skip();
      }
      return;
    }
  }
  event.Skip();
}

// Interactive entries report on key up and not in OnChar, because at the char event the control
// does not yet contain the typed character.
void ruvoGUIValidator::OnKeyUp(wxKeyEvent& event)
{
  if (m_Mode == 3 || m_Mode == 5 || m_Mode == 7 || m_Mode == 9) {
    TransferFromWindow();
    Notify(m_TextCtrl);
    return;
  }
  event.Skip();
}

void ruvoGUIValidator::OnKillFocus(wxFocusEvent& event)
{
  // The order matters. With a range of 0 to 10 and 15 typed, Validate rewrites the text to "10",
  // the transfer stores 10 and the listener finds 10; with the transfer first, an integer entry
  // would store 15. For the string modes Validate changes nothing.
  if ((m_Mode == 2 || m_Mode == 4 || IsNumericEntryMode()) && IsValid()) {
    Validate(nullptr);
    TransferFromWindow();
    Notify(m_TextCtrl);
  }
  // Focus events have to be skipped, or the native control misses its own focus handling.
  event.Skip();
}

// Transfers first, so that the listener reads the new state, and names the mode's own widget as
// the sender. The event is skipped in any case and stays visible to other handlers.
void ruvoGUIValidator::OnSelection(wxCommandEvent& event)
{
  if (IsValid()) {
    TransferFromWindow();
    switch (m_Mode) {
      case MODE_CHECKBOX:
        Notify(m_CheckBox);
        break;
      case MODE_RADIOBOX:
        Notify(m_RadioBox);
        break;
      case MODE_COMBOBOX:
        Notify(m_ComboBox);
        break;
      default:
        break;
    }
  }
  event.Skip();
}

void ruvoGUIValidator::OnScroll(wxScrollEvent& event)
{
  if (IsValid()) {
    // The entry's text is made from the variable after the transfer and so shows the slider's new
    // position.
    if (m_Mode == MODE_SLIDER) {
      TransferFromWindow();
      m_TextCtrl->SetValue(FormatC("%d", *m_IntVar));
      Notify(m_Slider);
    } else if (m_Mode == MODE_FLOAT_SLIDER) {
      TransferFromWindow();
      m_TextCtrl->SetValue(FormatC("%g", *m_DoubleVar));
      // This event also carries the slider as a window and the type of the scroll event, from
      // which a listener can tell a drag in progress from its release. IsValid has already made
      // sure that there is a listener.
      ruvoEvent e(static_cast<void*>(m_FloatSlider),
                  m_WidgetId,
                  static_cast<wxWindow*>(m_FloatSlider),
                  static_cast<int>(event.GetEventType()));
      m_Listener->OnEvent(&e);
    }
  }
  event.Skip();
}

// Must be called on a valid validator, as OnButton does, since the button, entry and variable are
// used untested. Returns true only when the user accepted; a cancelled dialog leaves the variable
// and the entry as they were.
bool ruvoGUIValidator::RunDialog()
{
  // Text mode and runs without an interface open no dialog.
  if (!ruvoCanShowDialogs()) {
    return false;
  }
  const wxPoint position = m_Button->GetPosition();
  bool accepted = false;
  switch (m_Mode) {
    case MODE_FILE_OPEN:
    case MODE_FILE_SAVE: {
      const bool open = m_Mode == MODE_FILE_OPEN;
      wxString folder, name, ext;
      // The dialog starts from the current path. wxFileDialog takes folder and file name
      // separately, and the name needs its extension put back.
      wxFileName::SplitPath(m_StringVar->ToWxString(), &folder, &name, &ext);
      if (!ext.empty()) {
        name << "." << ext;
      }
      wxFileDialog dialog(m_Button,
                          open ? "Open File" : "Save File",
                          folder,
                          name,
                          m_Wildcard.ToWxString(),
                          open ? (wxFD_OPEN | wxFD_FILE_MUST_EXIST)
                               : (wxFD_SAVE | wxFD_OVERWRITE_PROMPT),
                          position,
                          wxDefaultSize,
                          "filedlg");
      if (dialog.ShowModal() == wxID_OK) {
        *m_StringVar = dialog.GetPath();
        m_TextCtrl->SetValue(dialog.GetFilename());
        accepted = true;
      }
      break;
    }
    case MODE_DIR: {
      const wxString path = m_StringVar->ToWxString();
      wxString start = path;
      // Falls back as TransferToWindow does: for a path that is no directory, the dialog starts in
      // the folder containing it.
      if (!wxFileName::DirExists(path)) {
        wxFileName::SplitPath(path, &start, nullptr, nullptr);
      }
      wxDirDialog dialog(m_Button, wxEmptyString, start, 0, position, wxDefaultSize, "wxDirCtrl");
      if (dialog.ShowModal() == wxID_OK) {
        *m_StringVar = dialog.GetPath();
        m_TextCtrl->SetValue(dialog.GetPath());
        accepted = true;
      }
      break;
    }
    case MODE_COLOUR: {
      wxColourDialog dialog(m_Button);
      if (dialog.ShowModal() == wxID_OK) {
        // The choice goes to the swatch first, because TransferFromWindow takes the colour from
        // there.
        m_TextCtrl->SetBackgroundColour(dialog.GetColourData().GetColour());
        m_TextCtrl->Refresh();
        TransferFromWindow();
        accepted = true;
      }
      break;
    }
    default:
      return false;
  }
  // The dialogs are locals of their case blocks and are already destroyed at this point.
  ruvoYield();
  ruvoYield();
  return accepted;
}

void ruvoGUIValidator::OnButton(wxCommandEvent& event)
{
  // A validator that cannot act leaves the click to other handlers.
  if (!IsValid()) {
    event.Skip();
    return;
  }
  if (m_Mode == MODE_BUTTON) {
    Notify(m_Button);
    return;
  }
  if (m_Mode == MODE_FILE_OPEN || m_Mode == MODE_FILE_SAVE || m_Mode == MODE_DIR ||
      m_Mode == MODE_COLOUR) {
    // Only an accepted dialog is reported, since a cancelled one changed nothing. The click is
    // used up either way.
    if (RunDialog()) {
      Notify(m_Button);
    }
    return;
  }
  event.Skip();
}

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUIValidator, wxValidator)
  EVT_KEY_UP(ruvoGUIValidator::OnKeyUp)
  EVT_CHAR(ruvoGUIValidator::OnChar)
  EVT_KILL_FOCUS(ruvoGUIValidator::OnKillFocus)
  EVT_BUTTON(4, ruvoGUIValidator::OnButton)
  EVT_BUTTON(16, ruvoGUIValidator::OnButton)
  EVT_COMMAND_RANGE(MINID, MAXID, wxEVT_BUTTON, ruvoGUIValidator::OnButton)
  EVT_COMMAND_RANGE(MINID, MAXID, wxEVT_CHECKBOX, ruvoGUIValidator::OnSelection)
  EVT_COMMAND_RANGE(MINID, MAXID, wxEVT_RADIOBOX, ruvoGUIValidator::OnSelection)
  EVT_COMMAND_RANGE(MINID, MAXID, wxEVT_COMBOBOX, ruvoGUIValidator::OnSelection)
  EVT_SCROLL(ruvoGUIValidator::OnScroll)
wxEND_EVENT_TABLE()
