#ifndef ruvoGUIValidator_h
#define ruvoGUIValidator_h

#include "ruvoString.h"

#include <wx/validate.h>

class ruvoGUIFloatSlider;
class ruvoObserver;
class wxButton;
class wxCheckBox;
class wxColour;
class wxComboBox;
class wxCommandEvent;
class wxFocusEvent;
class wxKeyEvent;
class wxListBox;
class wxRadioBox;
class wxScrollEvent;
class wxSlider;
class wxStaticText;
class wxString;
class wxTextCtrl;

// Binds one widget (sometimes with a companion widget) to one variable of a
// panel's owner. The mode chosen by the constructor fixes the widget kind,
// the variable type, when the variable is written, how numbers are clamped
// and formatted, and when the listener is told: a ruvoEvent with the widget
// id on every committed change. The widget keeps a Clone and deletes it with
// itself; the widgets, the variable and the listener are borrowed and must
// outlive the widget. Numbers are read and written in the C locale.
class ruvoGUIValidator : public wxValidator
{
public:
  // Binding modes; the interactive flag adds 1 and the multiline flag 4 to
  // the string modes.
  enum
  {
    MODE_NONE = 0,
    MODE_LABEL = 1,
    MODE_WXSTRING = 2,
    MODE_STRING = 4,
    MODE_INTEGER = 10,
    MODE_DOUBLE = 12,
    MODE_SLIDER = 13,
    MODE_SLIDER_ENTRY = 14,
    MODE_FLOAT_SLIDER = 15,
    MODE_FLOAT_SLIDER_ENTRY = 16,
    MODE_CHECKBOX = 17,
    MODE_RADIOBOX = 18,
    MODE_COMBOBOX = 19,
    MODE_LISTBOX = 20,
    MODE_BUTTON = 22,
    MODE_FILE_OPEN = 23,
    MODE_FILE_SAVE = 24,
    MODE_DIR = 25,
    MODE_COLOUR = 26
  };

  // Label showing a string (mode 1).
  ruvoGUIValidator(ruvoObserver* listener, int id, wxStaticText* label, ruvoString* var);
  ruvoGUIValidator(ruvoObserver* listener, int id, wxStaticText* label, wxString* var);
  // Text entry editing a string: mode 4 (ruvoString) or 2 (wxString), +1
  // interactive (every key release commits), +4 multiline.
  ruvoGUIValidator(ruvoObserver* listener,
                   int id,
                   wxTextCtrl* entry,
                   ruvoString* var,
                   bool interactive,
                   bool multiline);
  ruvoGUIValidator(ruvoObserver* listener,
                   int id,
                   wxTextCtrl* entry,
                   wxString* var,
                   bool interactive,
                   bool multiline);
  // Text entry editing an int in [min, max] (mode 10).
  ruvoGUIValidator(ruvoObserver* listener, int id, wxTextCtrl* entry, int* var, int min, int max);
  // Text entry editing a double in [min, max], shown rounded to `decimals`
  // places (-1: unrounded) (mode 12).
  ruvoGUIValidator(ruvoObserver* listener,
                   int id,
                   wxTextCtrl* entry,
                   double* var,
                   double min,
                   double max,
                   int decimals = -1);
  // Slider editing an int, the entry showing it (mode 13).
  ruvoGUIValidator(ruvoObserver* listener, int id, wxSlider* slider, int* var, wxTextCtrl* entry);
  // Entry editing an int in [min, max], the slider following (mode 14).
  ruvoGUIValidator(ruvoObserver* listener,
                   int id,
                   wxTextCtrl* entry,
                   int* var,
                   wxSlider* slider,
                   int min,
                   int max);
  // Float slider editing a double, the entry showing it (mode 15).
  ruvoGUIValidator(ruvoObserver* listener,
                   int id,
                   ruvoGUIFloatSlider* slider,
                   double* var,
                   wxTextCtrl* entry);
  // Entry editing a double in [min, max], the float slider following (mode 16).
  ruvoGUIValidator(ruvoObserver* listener,
                   int id,
                   wxTextCtrl* entry,
                   double* var,
                   ruvoGUIFloatSlider* slider,
                   double min,
                   double max);
  // Check box (int 0/1), radio box and combo box (selected index) (17-19).
  ruvoGUIValidator(ruvoObserver* listener, int id, wxCheckBox* box, int* var);
  ruvoGUIValidator(ruvoObserver* listener, int id, wxRadioBox* box, int* var);
  ruvoGUIValidator(ruvoObserver* listener, int id, wxComboBox* box, int* var);
  // List box remembering its selection (mode 20).
  ruvoGUIValidator(ruvoObserver* listener, int id, wxListBox* list);
  // Button reporting its clicks (mode 22).
  ruvoGUIValidator(ruvoObserver* listener, int id, wxButton* button);
  // Button opening a file-open (open = true, mode 23) or file-save (mode 24)
  // dialog; the read-only entry shows the file name.
  ruvoGUIValidator(ruvoObserver* listener,
                   int id,
                   wxButton* button,
                   ruvoString* path,
                   wxTextCtrl* entry,
                   bool open,
                   const ruvoString& wildcard);
  // Button opening a folder dialog; the entry shows the folder (mode 25).
  ruvoGUIValidator(ruvoObserver* listener,
                   int id,
                   wxButton* button,
                   ruvoString* path,
                   wxTextCtrl* entry);
  // Button opening a colour dialog; the swatch's background shows the
  // colour (mode 26).
  ruvoGUIValidator(ruvoObserver* listener,
                   int id,
                   wxButton* button,
                   wxColour* var,
                   wxTextCtrl* swatch);

  ruvoGUIValidator(const ruvoGUIValidator& other);
  ruvoGUIValidator& operator=(const ruvoGUIValidator&) = delete;
  ~ruvoGUIValidator() override;

  wxObject* Clone() const override;
  // Corrects the text of a numeric entry: an unparsable text shows the
  // variable again, a number outside the range the bound it passed. Never
  // writes the variable. Always true.
  bool Validate(wxWindow* parent) override;
  // Variable to widget; clamps numeric variables into their range. True.
  bool TransferToWindow() override;
  // Widget to variable; a text that is not a complete number changes
  // nothing, a number is stored as read (only the float slider's entry is
  // limited, to the slider's range): the range is Validate's, which focus
  // loss runs first. True.
  bool TransferFromWindow() override;

  // Whether the binding is complete: a listener, the widgets of the mode and
  // its variable, and a consistent range. Gates the focus, selection, scroll
  // and button handlers.
  virtual bool IsValid() const;

  int GetMode() const { return m_Mode; }
  int GetWidgetId() const { return m_WidgetId; }

  // Number text helpers shared by the bindings (C locale). A complete number
  // is one the conversion reads whole, leading white space allowed, finite
  // and within range; `hasLeadingNumber` tells whether at least one digit was
  // read from the start (trailing characters allowed).
  static bool ParseInt(const wxString& text, int& value, bool* hasLeadingNumber = nullptr);
  static bool ParseDouble(const wxString& text, double& value, bool* hasLeadingNumber = nullptr);
  // "%g" of the value, rounded half away from zero to `decimals` places
  // unless decimals is -1.
  static wxString FormatDouble(double value, int decimals);

protected:
  void OnChar(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnSelection(wxCommandEvent& event);
  void OnScroll(wxScrollEvent& event);
  void OnButton(wxCommandEvent& event);

private:
  void Init(ruvoObserver* listener, int id, int mode);
  // Sends the change event with the given widget as sender.
  void Notify(void* sender);
  // Commits a text entry with Enter or Tab: transfer (numbers as typed),
  // change event.
  void CommitEntry();
  bool IsStringMode() const { return m_Mode >= 2 && m_Mode <= 9; }
  bool IsNumericEntryMode() const;
  // Opens the dialog of modes 23-26; true when the user accepted it.
  bool RunDialog();

  int m_Mode;
  wxStaticText* m_StaticText;
  wxTextCtrl* m_TextCtrl;
  wxSlider* m_Slider;
  ruvoGUIFloatSlider* m_FloatSlider;
  wxCheckBox* m_CheckBox;
  wxRadioBox* m_RadioBox;
  wxComboBox* m_ComboBox;
  wxButton* m_Button;
  wxListBox* m_ListBox;
  double* m_DoubleVar;
  int* m_IntVar;
  wxString* m_WxStringVar;
  ruvoString* m_StringVar;
  wxColour* m_ColourVar;
  double m_DoubleMin;
  double m_DoubleMax;
  int m_IntMax;
  int m_IntMin;
  int m_ListSelection;
  ruvoObserver* m_Listener;
  int m_WidgetId;
  int m_Decimals;
  ruvoString m_Wildcard;

  wxDECLARE_EVENT_TABLE();
};

#endif
