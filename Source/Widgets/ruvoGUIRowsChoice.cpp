// Check box, radio box, combo box, list, check-list and slider rows of the
// panel builder.

#include "ruvoGUI.h"

#include "ruvoGUICheckListBox.h"
#include "ruvoGUIValidator.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Adds a check box bound to an int. With labelOnBox the text is the check box's own caption and
// one id is enough; otherwise the text sits in the label column and the box has no caption.
void ruvoGUI::Bool(int id,
                   const ruvoString& label,
                   int* var,
                   bool labelOnBox,
                   const ruvoString& tooltip)
{
  int ids[2];
  GetRowIds(id, labelOnBox ? 1 : 2, ids);
  if (labelOnBox) {
    // The width of -1 lets the check box size itself to its caption, which may be longer than the
    // data column.
    wxCheckBox* box = new wxCheckBox(this,
                                     ids[0],
                                     label.ToWxString(),
                                     wxDefaultPosition,
                                     wxSize(-1, GUI_BUTTON_HEIGHT),
                                     0,
                                     wxDefaultValidator,
                                     "check");
    box->SetValidator(ruvoGUIValidator(this, ids[0], box, var));
    box->SetFont(m_WidgetFont);
    SetTip(box, tooltip.ToWxString());
    Add(box, 0, wxALL, 1);
    return;
  }
  wxStaticText* lab = NewLabel(ids[0],
                               label.ToWxString(),
                               wxSize(GUI_LABEL_WIDTH, GUI_ENTRY_HEIGHT),
                               wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
  wxCheckBox* box = new wxCheckBox(this,
                                   ids[1],
                                   wxEmptyString,
                                   wxDefaultPosition,
                                   wxSize(GUI_DATA_WIDTH, GUI_ENTRY_HEIGHT),
                                   m_TextEntryStyle,
                                   wxDefaultValidator,
                                   "check");
  box->SetValidator(ruvoGUIValidator(this, ids[1], box, var));
  box->SetFont(m_WidgetFont);
  SetTip(box, tooltip.ToWxString());
  // The label is never null on this path, so the helper takes its label-plus-data branch.
  AddLabelledRow(lab, box);
}

// Adds a radio box, with or without a label column. The branches create and place the box; the
// steps they share, namely validator, font and tooltip, follow after them.
void ruvoGUI::Radio(int id,
                    const wxString& label,
                    int* var,
                    int numberOfChoices,
                    const wxString* choices,
                    int majorDimension,
                    const wxString& tooltip,
                    long style)
{
  const bool hasLabel = !label.empty();
  int ids[2];
  GetRowIds(id, hasLabel ? 2 : 1, ids);
  wxRadioBox* box = nullptr;
  if (hasLabel) {
    wxStaticText* lab =
      NewLabel(ids[0], label, wxSize(GUI_LABEL_WIDTH, -1), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    // The title is left empty in both branches. With a label the text is in the label column and
    // the frame is removed with wxBORDER_NONE.
    box = new wxRadioBox(this,
                         ids[1],
                         wxEmptyString,
                         wxDefaultPosition,
                         wxSize(GUI_DATA_WIDTH, -1),
                         numberOfChoices,
                         choices,
                         majorDimension,
                         style | wxBORDER_NONE | wxTAB_TRAVERSAL,
                         wxDefaultValidator,
                         "radioBox");
    AddLabelledRow(lab, box);
  } else {
    // Here the box takes the full row width and m_TextEntryStyle replaces the borderless style.
    box = new wxRadioBox(this,
                         ids[0],
                         wxEmptyString,
                         wxDefaultPosition,
                         wxSize(GUI_ROW_WIDTH, -1),
                         numberOfChoices,
                         choices,
                         majorDimension,
                         style | m_TextEntryStyle | wxTAB_TRAVERSAL,
                         wxDefaultValidator,
                         "radioBox");
    Add(box, 0, wxRIGHT, 2);
  }
  // GetId returns ids[1] when there is a label and ids[0] when there is none, so the shared code
  // does not need to know which branch ran.
  box->SetValidator(ruvoGUIValidator(this, box->GetId(), box, var));
  box->SetFont(m_WidgetFont);
  SetTip(box, tooltip);
}

// Adds a drop-down whose column widths depend on ratio. The combo box is returned so that the
// caller can work with it after the row is built.
wxComboBox* ruvoGUI::Combo(int id,
                           const ruvoString& label,
                           int* var,
                           int numberOfChoices,
                           const wxString* choices,
                           const ruvoString& tooltip,
                           double ratio)
{
  const bool hasLabel = !label.IsEmpty();
  int ids[2];
  GetRowIds(id, hasLabel ? 2 : 1, ids);
  const RowWidths w = GetRowWidths(ratio);
  wxBoxSizer* row = NewRow();
  // Correct for a row without a label; the block below moves the combo to ids[1] when the label
  // takes ids[0].
  int comboId = ids[0];
  if (hasLabel) {
    wxStaticText* lab = NewLabel(ids[0], label.ToWxString(), wxSize(w.Label, -1), w.LabelStyle);
    row->Add(lab, 0, wxRIGHT, 5);
    comboId = ids[1];
  }
  // wxCB_READONLY limits the user to the given choices, which fits a variable that is an int and
  // not free text.
  wxComboBox* combo = new wxComboBox(this,
                                     comboId,
                                     wxEmptyString,
                                     wxDefaultPosition,
                                     wxSize(hasLabel ? w.Data : w.Full, -1),
                                     numberOfChoices,
                                     choices,
                                     wxCB_READONLY,
                                     wxDefaultValidator,
                                     "comboBox");
  combo->SetValidator(ruvoGUIValidator(this, comboId, combo, var));
  combo->SetFont(m_WidgetFont);
  SetTip(combo, tooltip.ToWxString());
  row->Add(combo, 0, wxRIGHT, 2);
  Add(row, 0, wxALL, 1);
  return combo;
}

// Adds an empty list box; the caller fills it through the returned pointer. Unlike most rows, the
// data widget takes ids[0] and the label ids[1], so the list's id is the same with and without a
// label.
wxListBox* ruvoGUI::ListBox(int id,
                            const wxString& label,
                            int height,
                            const wxString& tooltip,
                            long style,
                            int width)
{
  const bool hasLabel = !label.empty();
  int ids[2];
  GetRowIds(id, hasLabel ? 2 : 1, ids);
  // A negative width selects the column default. A width given by the caller is kept whether or
  // not there is a label.
  if (width < 0) {
    width = hasLabel ? GUI_DATA_WIDTH : GUI_ROW_WIDTH;
  }
  wxListBox* list = new wxListBox(this,
                                  ids[0],
                                  wxDefaultPosition,
                                  wxSize(width, height),
                                  0,
                                  nullptr,
                                  style | m_TextEntryStyle,
                                  wxDefaultValidator,
                                  "listBox");
  list->SetValidator(ruvoGUIValidator(this, ids[0], list));
  list->SetFont(m_WidgetFont);
  SetTip(list, tooltip);
  wxStaticText* lab = nullptr;
  if (hasLabel) {
    lab = NewLabel(
      ids[1], label, wxSize(GUI_LABEL_WIDTH, GUI_ENTRY_HEIGHT), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    SetTip(lab, tooltip);
    // Created after the list, but shown before it in the row and tab order.
    lab->MoveBeforeInTabOrder(list);
  }
  // A null lab is allowed here: the helper then adds the list on its own, without a row sizer.
  AddLabelledRow(lab, list);
  return list;
}

// Uses the same id order as ListBox: the box has ids[0] and the optional label ids[1].
ruvoGUICheckListBox* ruvoGUI::CheckList(int id,
                                        const wxString& label,
                                        int height,
                                        const wxString& tooltip)
{
  const bool hasLabel = !label.empty();
  int ids[2];
  GetRowIds(id, hasLabel ? 2 : 1, ids);
  ruvoGUICheckListBox* box =
    new ruvoGUICheckListBox(this,
                            ids[0],
                            wxDefaultPosition,
                            wxSize(hasLabel ? GUI_DATA_WIDTH : GUI_ROW_WIDTH, height),
                            wxCLIP_CHILDREN | wxTAB_TRAVERSAL);
  // This panel observes the check list directly; no validator is attached here.
  box->SetListener(this);
  SetTip(box, tooltip);
  if (hasLabel) {
    wxStaticText* lab = NewLabel(
      ids[1], label, wxSize(GUI_LABEL_WIDTH, GUI_ENTRY_HEIGHT), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    SetTip(lab, tooltip);
    // The label was created second, so without this call it would come after the box in the tab
    // order.
    lab->MoveBeforeInTabOrder(box);
    AddLabelledRow(lab, box);
  } else {
    // Added directly and not through AddLabelledRow, because the border is 5 here and the helper
    // uses 1 for a bare widget.
    Add(box, 0, wxALL, 5);
  }
  return box;
}

// Adds a slider paired with a number field, both bound to var. The field is created even when
// showEntry is false and is then hidden, so the two validators can be set up the same way in both
// cases.
wxSlider* ruvoGUI::Slider(int id,
                          const wxString& label,
                          int* var,
                          int min,
                          int max,
                          const wxString& tooltip,
                          bool showEntry)
{
  // Without the entry the label is dropped too, even if a text was passed.
  const bool withLabel = showEntry && !label.empty();
  int ids[3];
  // The ids follow the order label, entry, slider. Entry and slider take one each even when the
  // entry will be hidden, so two is the minimum.
  GetRowIds(id, withLabel ? 3 : 2, ids);
  int next = 0;
  wxStaticText* lab = nullptr;
  if (withLabel) {
    lab = NewLabel(ids[next++],
                   label,
                   wxSize(GUI_LABEL_WIDTH, GUI_ENTRY_HEIGHT),
                   wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
  }
  const int entryId = ids[next++];
  const int sliderId = ids[next++];
  wxTextCtrl* entry = NewEntry(entryId, wxSize(36, GUI_ENTRY_HEIGHT), m_TextEntryStyle);
  // The slider fills what the other widgets leave. Next to the 36 pixel entry it takes 103 with a
  // label, 139 together, or 163 without one, 199 together. With the entry hidden it gets the whole
  // row.
  const int sliderWidth = !showEntry ? GUI_ROW_WIDTH : (withLabel ? 103 : 163);
  // The first min is the starting value and the next two arguments are the range, so the slider
  // begins at its lower end.
  wxSlider* slider = new wxSlider(this,
                                  sliderId,
                                  min,
                                  min,
                                  max,
                                  wxDefaultPosition,
                                  wxSize(sliderWidth, GUI_ENTRY_HEIGHT),
                                  wxSL_HORIZONTAL,
                                  wxDefaultValidator,
                                  "slider");
  // Each validator receives the other widget as partner, so both widgets must exist before either
  // validator is built.
  slider->SetValidator(ruvoGUIValidator(this, sliderId, slider, var, entry));
  entry->SetValidator(ruvoGUIValidator(this, entryId, entry, var, slider, min, max));
  SetTip(entry, tooltip);

  wxBoxSizer* row = NewRow();
  if (lab) {
    row->Add(lab, 0, wxRIGHT, 5);
  }
  row->Add(entry, 0, 0, 0);
  row->Add(slider, 0, 0, 0);
  Add(row, 0, wxALL, 1);
  // A sizer reserves no space for a hidden window, so the slider moves to the start of the row.
  if (!showEntry) {
    entry->Hide();
  }
  return slider;
}
