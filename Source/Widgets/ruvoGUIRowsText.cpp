// Label, divider, text and number rows of the panel builder.

#include "ruvoGUI.h"

#include "ruvoGUIValidator.h"
#include "ruvoLog.h"

#include <vector>

#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {
const char* const kSource = "Source\\Widgets\\ruvoGUI";
}

// Adds fixed text. The window id is -1, meaning no particular id, and no row ids are requested.
// With multiline the height is left to the control instead of being one entry line.
void ruvoGUI::Label(const ruvoString& text, bool bold, bool multiline)
{
  wxStaticText* label =
    NewLabel(-1, text.ToWxString(), wxSize(-1, multiline ? -1 : GUI_ENTRY_HEIGHT), 0, bold);
  Add(label, 0, wxEXPAND | wxALL, 1);
}

// Same row with text from a variable. A null var shows an empty label.
void ruvoGUI::Label(ruvoString* var, bool bold, bool multiline)
{
  wxStaticText* label = NewLabel(-1,
                                 var ? var->ToWxString() : wxString(),
                                 wxSize(-1, multiline ? -1 : GUI_ENTRY_HEIGHT),
                                 0,
                                 bold);
  // Ties the label to var; without it the label would keep the text it was created with.
  label->SetValidator(ruvoGUIValidator(this, -1, label, var));
  Add(label, 0, wxEXPAND | wxALL, 1);
}

// Adds a key and a value side by side, both as static text. The ratio sets how the row is divided
// between the two columns.
void ruvoGUI::Label(const ruvoString& key,
                    const ruvoString& value,
                    bool boldKey,
                    bool boldValue,
                    double ratio)
{
  const RowWidths w = GetRowWidths(ratio);
  // The value gets a fixed width when ratio lies strictly between 0 and 1. With 0.4 it is w.Data
  // wide; with 0, 1 or a negative ratio the width is -1 and the value sizes itself to its text.
  const bool split = ratio > 0.0 && ratio < 1.0;
  wxStaticText* keyLabel =
    NewLabel(-1, key.ToWxString(), wxSize(w.Label, GUI_ENTRY_HEIGHT), w.LabelStyle, boldKey);
  wxStaticText* valueLabel =
    NewLabel(-1, value.ToWxString(), wxSize(split ? w.Data : -1, GUI_ENTRY_HEIGHT), 0, boldValue);
  wxBoxSizer* row = NewRow();
  row->Add(keyLabel, 0, wxRIGHT, 5);
  row->Add(valueLabel, 0, wxEXPAND, 0);
  Add(row, 0, wxALL, 1);
}

// Key and value row whose value follows a variable; the key stays fixed. Both columns share one
// height, so a multiline value also frees the height of the key.
void ruvoGUI::Label(const ruvoString& key,
                    ruvoString* var,
                    bool boldKey,
                    bool boldValue,
                    bool multiline,
                    double ratio)
{
  const RowWidths w = GetRowWidths(ratio);
  const bool split = ratio > 0.0 && ratio < 1.0;
  const int height = multiline ? -1 : GUI_ENTRY_HEIGHT;
  wxStaticText* keyLabel =
    NewLabel(-1, key.ToWxString(), wxSize(w.Label, height), w.LabelStyle, boldKey);
  wxStaticText* valueLabel = NewLabel(
    -1, var ? var->ToWxString() : wxString(), wxSize(split ? w.Data : -1, height), 0, boldValue);
  // Attached to the value label alone, as the key has no variable.
  valueLabel->SetValidator(ruvoGUIValidator(this, -1, valueLabel, var));
  wxBoxSizer* row = NewRow();
  row->Add(keyLabel, 0, wxRIGHT, 5);
  row->Add(valueLabel, 0, wxEXPAND, 0);
  Add(row, 0, wxALL, 1);
}

// Any nonzero style draws a line; zero gives blank space. Borders included, the line takes 1 + 2 *
// 2 = 5 pixels of height and the blank text 2 + 2 * 1 = 4.
void ruvoGUI::Divider(int style)
{
  if (style != 0) {
    wxStaticLine* line = new wxStaticLine(
      this, -1, wxDefaultPosition, wxSize(GUI_ROW_WIDTH, 1), wxLI_HORIZONTAL, "staticLine");
    Add(line, 0, wxALL, 2);
  } else {
    wxStaticText* spacer = new wxStaticText(
      this, -1, wxEmptyString, wxDefaultPosition, wxSize(GUI_ROW_WIDTH, 2), 0, "staticText");
    Add(spacer, 0, wxALL, 1);
  }
}

// Adds a text field bound to a string. multiline and password are independent switches, each
// adding its own flags to the panel's entry style.
void ruvoGUI::String(int id,
                     const ruvoString& label,
                     ruvoString* var,
                     const ruvoString& tooltip,
                     bool multiline,
                     bool password,
                     bool interactive,
                     double ratio)
{
  const bool hasLabel = !label.IsEmpty();
  int ids[2];
  GetRowIds(id, hasLabel ? 2 : 1, ids);
  const RowWidths w = GetRowWidths(ratio);
  // A multiline field is 90 pixels high, and its label takes the same height so the two columns
  // line up.
  const int height = multiline ? 90 : GUI_ENTRY_HEIGHT;
  long style = m_TextEntryStyle;
  if (multiline) {
    style |= wxTE_MULTILINE | wxTE_WORDWRAP;
  }
  if (password) {
    style |= wxTE_PASSWORD;
  }
  wxStaticText* lab = nullptr;
  if (hasLabel) {
    lab = NewLabel(ids[0], label.ToWxString(), wxSize(w.Label, height), w.LabelStyle);
  }
  // The label, when present, takes the first id, which moves the entry to the second.
  const int entryId = hasLabel ? ids[1] : ids[0];
  wxTextCtrl* entry = NewEntry(entryId, wxSize(hasLabel ? w.Data : GUI_ROW_WIDTH, height), style);
  entry->SetValidator(ruvoGUIValidator(this, entryId, entry, var, interactive, multiline));
  SetTip(entry, tooltip.ToWxString());
  AddLabelledRow(lab, entry);
}

// Adds a whole-number field. NewNumberRow creates the widgets, and this method adds what depends
// on the type: the validator with int limits.
void ruvoGUI::Integer(int id,
                      const ruvoString& label,
                      int* var,
                      int min,
                      int max,
                      const ruvoString& tooltip,
                      bool keepLabelEnabled,
                      double ratio)
{
  wxStaticText* lab = nullptr;
  wxTextCtrl* entry = nullptr;
  int entryId = -1;
  // The true makes an entry without a label span the full row; Double passes false here.
  NewNumberRow(id, label, keepLabelEnabled, ratio, true, lab, entry, entryId);
  entry->SetValidator(ruvoGUIValidator(this, entryId, entry, var, min, max));
  SetTip(entry, tooltip.ToWxString());
  AddLabelledRow(lab, entry);
}

void ruvoGUI::Double(int id,
                     const ruvoString& label,
                     double* var,
                     double min,
                     double max,
                     int decimals,
                     const ruvoString& tooltip,
                     bool keepLabelEnabled,
                     double ratio,
                     const wxColour& textColour)
{
  // Without a label the entry takes the label column's width.
  wxStaticText* lab = nullptr;
  wxTextCtrl* entry = nullptr;
  int entryId = -1;
  NewNumberRow(id, label, keepLabelEnabled, ratio, false, lab, entry, entryId);
  // Besides the limits this overload receives the number of decimals, which Integer has no use
  // for.
  entry->SetValidator(ruvoGUIValidator(this, entryId, entry, var, min, max, decimals));
  SetTip(entry, tooltip.ToWxString());
  // An invalid colour leaves the default colours alone. A valid one is applied to the entry and
  // also to the label, which is null when the label text is empty.
  if (textColour.IsOk()) {
    entry->SetForegroundColour(textColour);
    if (lab) {
      lab->SetForegroundColour(textColour);
    }
  }
  AddLabelledRow(lab, entry);
}

// Creates the label and entry shared by Integer and Double and returns them through the reference
// parameters. It sets no validator and adds nothing to the sizer; the caller does both, finishing
// with AddLabelledRow.
void ruvoGUI::NewNumberRow(int ownerId,
                           const ruvoString& label,
                           bool keepLabelEnabled,
                           double ratio,
                           bool fullWidthWithoutLabel,
                           wxStaticText*& lab,
                           wxTextCtrl*& entry,
                           int& entryId)
{
  const bool hasLabel = !label.IsEmpty();
  // With keepLabelEnabled the label is still shown but gets window id -1, and one row id is
  // requested instead of two. The entry then has ids[0]; it has ids[1] only when the label takes
  // an id.
  const bool labelTakesId = hasLabel && !keepLabelEnabled;
  int ids[2];
  GetRowIds(ownerId, labelTakesId ? 2 : 1, ids);
  const RowWidths w = GetRowWidths(ratio);
  entryId = labelTakesId ? ids[1] : ids[0];
  lab = nullptr;
  if (hasLabel) {
    lab = NewLabel(labelTakesId ? ids[0] : -1,
                   label.ToWxString(),
                   wxSize(w.Label, GUI_ENTRY_HEIGHT),
                   w.LabelStyle);
  }
  // Matters only when there is no label: the entry is then as wide as the full row or as the label
  // column.
  const int bare = fullWidthWithoutLabel ? w.Full : w.Label;
  entry = NewEntry(entryId, wxSize(hasLabel ? w.Data : bare, GUI_ENTRY_HEIGHT), m_TextEntryStyle);
}

// Places an optional label and a data widget in the panel. With a null label the data widget goes
// in directly, without a row sizer. data must not be null, whereas label may be.
void ruvoGUI::AddLabelledRow(wxWindow* label, wxWindow* data)
{
  if (label) {
    wxBoxSizer* row = NewRow();
    row->Add(label, 0, wxRIGHT, 5);
    row->Add(data, 0, wxRIGHT, 2);
    Add(row, 0, wxALL, 1);
  } else {
    Add(data, 0, wxALL, 1);
  }
}

// Adds a label and three number fields for three consecutive doubles. The label column is made
// even for an empty text, so ids[0] is the label and ids[1] to ids[3] are the fields.
void ruvoGUI::Vector(int id,
                     const wxString& label,
                     double* var,
                     double min,
                     double max,
                     int decimals,
                     const wxString& tooltip,
                     wxColour* colours)
{
  int ids[4];
  GetRowIds(id, 4, ids);
  wxBoxSizer* row = NewRow();
  wxStaticText* lab = NewLabel(
    ids[0], label, wxSize(GUI_LABEL_WIDTH, GUI_ENTRY_HEIGHT), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
  row->Add(lab, 0, wxRIGHT, 5);
  for (int i = 0; i < 3; ++i) {
    wxTextCtrl* entry = NewEntry(ids[i + 1], wxSize(45, GUI_ENTRY_HEIGHT), m_TextEntryStyle);
    // Field i is bound to var[i], so var must point to at least three doubles. The null test keeps
    // a missing variable null instead of computing an offset from it.
    entry->SetValidator(
      ruvoGUIValidator(this, ids[i + 1], entry, var ? var + i : nullptr, min, max, decimals));
    SetTip(entry, tooltip);
    // When given, colours must hold three entries, one background per field.
    if (colours) {
      entry->SetBackgroundColour(colours[i]);
    }
    row->Add(entry, 0, wxRIGHT, 2);
  }
  Add(row, 0, wxALL, 1);
}

// Like Vector, but for n values and with an optional label. All fields share the same limits and
// number of decimals.
void ruvoGUI::VectorN(int id,
                      const wxString& label,
                      double* var,
                      int n,
                      double min,
                      double max,
                      int decimals,
                      const wxString& tooltip)
{
  // This test has to come first: n is used below as a size and as a divisor, so zero or a negative
  // value must not get past it.
  if (n < 1) {
    ruvoLogError(kSource, 331, "VectorN needs at least one value; the row is not added.");
    return;
  }
  const bool hasLabel = !label.empty();
  // Sized for the case with a label, so one slot stays unused when there is none.
  std::vector<int> ids(static_cast<size_t>(n) + 1);
  GetRowIds(id, n + (hasLabel ? 1 : 0), ids.data());
  // Divides the available width evenly and takes one pixel off each field. The division is on
  // integers: a width of 130 and n = 4 would give 130 / 4 - 1 = 31.
  const int entryWidth = (hasLabel ? GUI_DATA_WIDTH : GUI_ROW_WIDTH) / n - 1;
  wxBoxSizer* row = NewRow();
  int next = 0;
  if (hasLabel) {
    wxStaticText* lab = NewLabel(ids[next++],
                                 label,
                                 wxSize(GUI_LABEL_WIDTH, GUI_ENTRY_HEIGHT),
                                 wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    row->Add(lab, 0, wxRIGHT, 5);
  }
  for (int i = 0; i < n; ++i) {
    // next is already 1 when a label took the first id, so the fields use the remaining ids in
    // order.
    const int entryId = ids[next++];
    wxTextCtrl* entry = NewEntry(entryId, wxSize(entryWidth, GUI_ENTRY_HEIGHT), m_TextEntryStyle);
    entry->SetValidator(
      ruvoGUIValidator(this, entryId, entry, var ? var + i : nullptr, min, max, decimals));
    SetTip(entry, tooltip);
    row->Add(entry, 0, wxRIGHT, 2);
  }
  Add(row, 0, wxEXPAND, 1);
}
