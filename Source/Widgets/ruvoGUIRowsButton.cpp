// Button, picker and container rows of the panel builder.

#include "ruvoGUI.h"

#include "ruvoGUIButton.h"
#include "ruvoGUICrossIncremental.h"
#include "ruvoGUIPicButton.h"
#include "ruvoGUIRollOut.h"
#include "ruvoGUIValidator.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {
// Turns a null caption into an empty string, so the rows taking const char* captions can be called
// with null.
wxString Text(const char* text)
{
  return ruvoString::ToWxString(text ? text : "");
}
} // namespace

// Adds a push button, with a label column in front when label is not empty. The two layouts differ
// in button width and in the number of window ids they request.
void ruvoGUI::Button(int id,
                     const ruvoString& text,
                     const ruvoString& label,
                     const ruvoString& tooltip)
{
  const bool hasLabel = !label.IsEmpty();
  int ids[2];
  // Asks for one id per widget. With a label, ids[0] is the label and ids[1] the button; without
  // one, ids[0] is the button and ids[1] is not used.
  GetRowIds(id, hasLabel ? 2 : 1, ids);
  if (!hasLabel) {
    ruvoGUIButton* button = new ruvoGUIButton(this,
                                              ids[0],
                                              text.ToWxString(),
                                              wxDefaultPosition,
                                              wxSize(GUI_ROW_WIDTH, GUI_BUTTON_HEIGHT),
                                              0);
    // SetValidator keeps a clone, so passing a temporary is fine. No variable is given, because a
    // button has no value to transfer.
    button->SetValidator(ruvoGUIValidator(this, ids[0], button));
    button->SetFont(m_WidgetFont);
    SetTip(button, tooltip.ToWxString());
    Add(button, 0, wxALL, 1);
    return;
  }
  // The label is created before the button, which keeps creation order, and with it the tab order,
  // the same as the order in the row.
  wxStaticText* lab = NewLabel(ids[0],
                               label.ToWxString(),
                               wxSize(GUI_LABEL_WIDTH, GUI_ENTRY_HEIGHT),
                               wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
  ruvoGUIButton* button = new ruvoGUIButton(this,
                                            ids[1],
                                            text.ToWxString(),
                                            wxDefaultPosition,
                                            wxSize(GUI_DATA_WIDTH, GUI_BUTTON_HEIGHT),
                                            0);
  button->SetValidator(ruvoGUIValidator(this, ids[1], button));
  button->SetFont(m_WidgetFont);
  SetTip(button, tooltip.ToWxString());
  wxBoxSizer* row = NewRow();
  row->Add(lab, 0, wxALIGN_CENTER | wxRIGHT, 5);
  row->Add(button, 0, 0, 0);
  Add(row, 0, wxALL, 1);
}

// Variant whose label text comes from a variable. The label column is present even when labelVar
// is null or its string is empty, so this row takes two ids in every case.
void ruvoGUI::Button(int id,
                     ruvoString* labelVar,
                     const ruvoString& text,
                     const ruvoString& tooltip)
{
  int ids[2];
  GetRowIds(id, 2, ids);
  wxStaticText* lab = NewLabel(ids[0],
                               labelVar ? labelVar->ToWxString() : wxString(),
                               wxSize(GUI_LABEL_WIDTH, GUI_ENTRY_HEIGHT),
                               wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
  // The validator ties the label to labelVar, while the text passed to NewLabel above is just its
  // value at the time the row is built.
  lab->SetValidator(ruvoGUIValidator(this, ids[0], lab, labelVar));
  ruvoGUIButton* button = new ruvoGUIButton(this,
                                            ids[1],
                                            text.ToWxString(),
                                            wxDefaultPosition,
                                            wxSize(GUI_DATA_WIDTH, GUI_BUTTON_HEIGHT),
                                            0);
  button->SetValidator(ruvoGUIValidator(this, ids[1], button));
  button->SetFont(m_WidgetFont);
  SetTip(button, tooltip.ToWxString());
  wxBoxSizer* row = NewRow();
  row->Add(lab, 0, wxALIGN_CENTER | wxRIGHT, 5);
  row->Add(button, 0, 0, 0);
  Add(row, 0, wxALL, 1);
}

// Puts a button and a help picture button side by side. The two widgets belong to different owner
// ids, so the array form of GetRowIds is used instead of the one that takes a single owner for the
// whole row.
void ruvoGUI::ButtonAndHelp(int id,
                            int helpId,
                            const char* text,
                            const ruvoString& tooltip,
                            int alignFlags,
                            int width)
{
  const int owners[2] = { id, helpId };
  int ids[2];
  // The order of owners fixes the result: ids[0] belongs to id and ids[1] to helpId.
  GetRowIds(owners, 2, ids);
  // A negative width selects 179 pixels; zero or more is used as given. The width applies to the
  // text button and not to the help button.
  ruvoGUIButton* button = new ruvoGUIButton(this,
                                            ids[0],
                                            Text(text),
                                            wxDefaultPosition,
                                            wxSize(width < 0 ? 179 : width, GUI_BUTTON_HEIGHT),
                                            0);
  button->SetValidator(ruvoGUIValidator(this, ids[0], button));
  button->SetFont(m_WidgetFont);
  SetTip(button, tooltip.ToWxString());
  // The help button's window id and event id are the owner's help id.
  ruvoGUIPicButton* help = new ruvoGUIPicButton(this, "BUTTON_HELP", helpId, this, 4);
  // The validator gets the row id ids[1], whereas the window itself was created with helpId.
  help->SetValidator(ruvoGUIValidator(this, ids[1], help));
  help->SetFont(m_WidgetFont);
  wxBoxSizer* row = NewRow();
  row->Add(button, 0, 0, 0);
  row->Add(help, 0, 0, 0);
  Add(row, 0, wxALL | alignFlags, 1);
}

// Puts two equal buttons in one row, each with its own owner id. Null captions give buttons
// without text.
void ruvoGUI::TwoButtons(int firstId,
                         int secondId,
                         const char* firstText,
                         const char* secondText,
                         int alignFlags,
                         int width)
{
  const int owners[2] = { firstId, secondId };
  int ids[2];
  GetRowIds(owners, 2, ids);
  // The width is per button, not for the row: a negative value gives 99 each, so the pair is 198
  // pixels wide before the outer border.
  const wxSize size(width < 0 ? 99 : width, GUI_BUTTON_HEIGHT);
  wxBoxSizer* row = NewRow();
  const char* texts[2] = { firstText, secondText };
  // ids and texts are parallel arrays, so index 0 is the left button in both.
  for (int i = 0; i < 2; ++i) {
    ruvoGUIButton* button =
      new ruvoGUIButton(this, ids[i], Text(texts[i]), wxDefaultPosition, size, 0);
    button->SetValidator(ruvoGUIValidator(this, ids[i], button));
    button->SetFont(m_WidgetFont);
    row->Add(button, 0, 0, 0);
  }
  Add(row, 0, wxALL | alignFlags, 1);
}

// Uses fixed window ids and does not call GetRowIds, unlike the other rows here. Code that handles
// these two buttons has to match 4 for Ok and 16 for Cancel, and a second call on the same panel
// would create widgets with the same ids.
void ruvoGUI::OkCancel()
{
  wxBoxSizer* row = NewRow();
  const int fixedIds[2] = { 4, 16 };
  const char* texts[2] = { "Ok", "Cancel" };
  for (int i = 0; i < 2; ++i) {
    ruvoGUIButton* button = new ruvoGUIButton(
      this, fixedIds[i], texts[i], wxDefaultPosition, wxSize(99, GUI_BUTTON_HEIGHT), 0);
    button->SetValidator(ruvoGUIValidator(this, fixedIds[i], button));
    button->SetFont(m_WidgetFont);
    row->Add(button, 0, 0, 0);
  }
  Add(row, 0, wxALL, 1);
}

// Common body of FileOpen, FileSave and DirOpen: an optional label, a button that starts the
// picker and a text field for the path. The mode decides the caption and which validator is
// attached to the button.
void ruvoGUI::AddPickerRow(int id,
                           const ruvoString& label,
                           ruvoString* var,
                           int mode,
                           const ruvoString& wildcard,
                           const ruvoString& tooltip,
                           bool entryEnabled)
{
  const bool hasLabel = !label.IsEmpty();
  int ids[3];
  // Ids are handed out in the order label, button, entry. With a label that is ids[0], ids[1],
  // ids[2]; without one the button gets ids[0] and the entry ids[1], which is why the code counts
  // with next.
  GetRowIds(id, hasLabel ? 3 : 2, ids);
  int next = 0;
  wxBoxSizer* row = NewRow();
  if (hasLabel) {
    wxStaticText* lab = NewLabel(ids[next++],
                                 label.ToWxString(),
                                 wxSize(GUI_LABEL_WIDTH, GUI_BUTTON_HEIGHT),
                                 wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    row->Add(lab, 0, wxRIGHT, 5);
  }
  // A mode that is neither file open nor file save falls through to "Browse", which is the caption
  // DirOpen gets.
  const char* caption = mode == ruvoGUIValidator::MODE_FILE_OPEN   ? "Open"
                        : mode == ruvoGUIValidator::MODE_FILE_SAVE ? "save"
                                                                   : "Browse";
  const int buttonId = ids[next++];
  const int entryId = ids[next++];
  // The button widens from 45 to 105 pixels when there is no label, while the entry stays at 92.
  // Button and entry together take 137 pixels with a label and 197 without, not counting the
  // borders.
  ruvoGUIButton* button = new ruvoGUIButton(
    this, buttonId, caption, wxDefaultPosition, wxSize(hasLabel ? 45 : 105, GUI_BUTTON_HEIGHT), 0);
  button->SetFont(m_WidgetFont);
  // Read-only, so the user cannot type a path and has to go through the button. It must exist
  // before the button's validator is built, since that validator receives the entry.
  wxTextCtrl* entry =
    NewEntry(entryId, wxSize(92, GUI_BUTTON_HEIGHT), m_TextEntryStyle | wxTE_READONLY);
  // The argument list selects the validator constructor. The directory form has no wildcard; the
  // file form adds a bool that is true for opening and false for saving, followed by the wildcard.
  if (mode == ruvoGUIValidator::MODE_DIR) {
    button->SetValidator(ruvoGUIValidator(this, buttonId, button, var, entry));
  } else {
    button->SetValidator(ruvoGUIValidator(
      this, buttonId, button, var, entry, mode == ruvoGUIValidator::MODE_FILE_OPEN, wildcard));
  }
  SetTip(entry, tooltip.ToWxString());
  SetTip(button, tooltip.ToWxString());
  // Applies to the text field alone; the button is not disabled here, so a path can still be
  // picked when entryEnabled is false.
  entry->Enable(entryEnabled);
  row->Add(button, 0, wxRIGHT, 2);
  row->Add(entry, 0, 0, 0);
  Add(row, 0, wxALL, 1);
}

void ruvoGUI::FileOpen(int id,
                       const ruvoString& label,
                       ruvoString* var,
                       const ruvoString& wildcard,
                       const ruvoString& tooltip)
{
  AddPickerRow(id, label, var, ruvoGUIValidator::MODE_FILE_OPEN, wildcard, tooltip, true);
}

void ruvoGUI::FileSave(int id,
                       const ruvoString& label,
                       ruvoString* var,
                       const ruvoString& wildcard,
                       const ruvoString& tooltip,
                       bool entryEnabled)
{
  // entryEnabled is passed on here, while FileOpen and DirOpen fix it to true.
  AddPickerRow(id, label, var, ruvoGUIValidator::MODE_FILE_SAVE, wildcard, tooltip, entryEnabled);
}

void ruvoGUI::DirOpen(int id, const ruvoString& label, ruvoString* var, const ruvoString& tooltip)
{
  // The wildcard argument is just a filler: AddPickerRow does not read it in directory mode.
  AddPickerRow(id, label, var, ruvoGUIValidator::MODE_DIR, "", tooltip, true);
}

// Builds a label, a colour swatch and a "..." button. The label column is made even for an empty
// label, so the row needs three ids in every case.
void ruvoGUI::Color(int id, const wxString& label, wxColour* var, const wxString& tooltip)
{
  int ids[3];
  GetRowIds(id, 3, ids);
  wxStaticText* lab = NewLabel(
    ids[0], label, wxSize(GUI_LABEL_WIDTH, GUI_ENTRY_HEIGHT), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
  // The swatch is a read-only text field without a validator of its own. The button's validator
  // receives both var and the swatch, so the swatch has to be created first.
  wxTextCtrl* swatch =
    NewEntry(ids[1], wxSize(45, GUI_ENTRY_HEIGHT), m_TextEntryStyle | wxTE_READONLY);
  ruvoGUIButton* button = new ruvoGUIButton(
    this, ids[2], "...", wxDefaultPosition, wxSize(GUI_BUTTON_HEIGHT, GUI_BUTTON_HEIGHT), 0);
  button->SetValidator(ruvoGUIValidator(this, ids[2], button, var, swatch));
  button->SetFont(m_WidgetFont);
  SetTip(button, tooltip);
  wxBoxSizer* row = NewRow();
  row->Add(lab, 0, wxRIGHT, 5);
  row->Add(swatch, 0, wxRIGHT, 2);
  row->Add(button, 0, 0, 0);
  Add(row, 0, wxALL, 1);
}

// Wraps the cross control in a one-widget row and returns it for further setup by the caller. The
// unnamed wxString parameter is accepted but ignored, so a text passed there has no effect.
ruvoGUICrossIncremental* ruvoGUI::CrossIncremental(int id,
                                                   const char* label,
                                                   double* stepVar,
                                                   double* topBottomVar,
                                                   double* leftRightVar,
                                                   int layout,
                                                   const wxString&,
                                                   bool boldLabel,
                                                   bool stepChooser,
                                                   int digits,
                                                   ruvoString* topBottomCaptions,
                                                   ruvoString* leftRightCaptions)
{
  int widgetId = -1;
  // A single int can stand in for the id array because just one id is requested.
  GetRowIds(id, 1, &widgetId);
  // The step range is the single-precision span +-1e38.
  const double limit = static_cast<double>(1e38f);
  // The control gets the three variable pointers directly, and no validator is attached in this
  // method. A null label is replaced by an empty string; the caption pointers are passed on
  // unchanged, null included.
  ruvoGUICrossIncremental* control = new ruvoGUICrossIncremental(this,
                                                                 widgetId,
                                                                 label ? label : "",
                                                                 stepVar,
                                                                 topBottomVar,
                                                                 leftRightVar,
                                                                 boldLabel,
                                                                 layout,
                                                                 wxDefaultPosition,
                                                                 wxDefaultSize,
                                                                 -limit,
                                                                 limit,
                                                                 digits,
                                                                 wxCLIP_CHILDREN | wxTAB_TRAVERSAL,
                                                                 stepChooser,
                                                                 topBottomCaptions,
                                                                 leftRightCaptions);
  // Makes this panel the observer of the control, so its events come here first.
  control->SetListener(this);
  Add(control, 0, wxALL, 1);
  return control;
}

// Creates a roll-out and registers this panel as its listener. A null content is accepted and
// gives a title line with nothing to unfold.
ruvoGUIRollOut* ruvoGUI::RollOut(int id, const ruvoString& title, ruvoGUI* content, bool open)
{
  int widgetId = -1;
  GetRowIds(id, 1, &widgetId);
  // There is no Add call here because the constructor already inserts the roll-out and then its
  // content into this panel. Adding it again would put the same window into the sizer twice.
  ruvoGUIRollOut* rollOut = new ruvoGUIRollOut(this, title, content, widgetId, open);
  rollOut->SetListener(this);
  return rollOut;
}
