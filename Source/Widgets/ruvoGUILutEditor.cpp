/*
 * Edits a working copy of a lookup table and writes it to the external table only on ok or apply.
 * Controls are bound to members by validators and report to OnEvent, which changes the working
 * table and then refreshes the grid, the swatch and the fields. TransferDataToWindow pushes
 * members into the controls, so members must be up to date before it is called. A library in the
 * user's data folder supplies and stores named tables. OpenInDialog wraps the editor in a modal
 * dialog; of the three dialog buttons, only apply calls the listener.
 */
#include "ruvoGUILutEditor.h"

#include "ruvoEvent.h"
#include "ruvoGUIButton.h"
#include "ruvoGUIColorWidget.h"
#include "ruvoGUIDialog.h"
#include "ruvoGUILutSwatch.h"
#include "ruvoGUILutWidget.h"
#include "ruvoGUIValidator.h"
#include "ruvoGetFrame.h"
#include "ruvoLog.h"
#include "ruvoLutPresetLibrary.h"
#include "ruvoLutPresets.h"
#include "ruvoString.h"
#include "ruvoTextMode.h"
#include "ruvoUserFolders.h"
#include "ruvoUtilities.h"

#include <algorithm>
#include <vector>

#include <wx/arrstr.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <vtkLookupTable.h>

namespace {
constexpr long kFieldStyle = wxBORDER_NONE | wxTE_PROCESS_ENTER;

wxStaticText* Label(wxWindow* parent, const char* text, int w, int h, long align = wxALIGN_RIGHT)
{
  return new wxStaticText(
    parent, wxID_ANY, text, wxDefaultPosition, wxSize(w, h), align | wxST_NO_AUTORESIZE);
}

ruvoGUIButton* Button(ruvoGUILutEditor* editor, int id, const char* text, int w)
{
  ruvoGUIButton* button = new ruvoGUIButton(editor, id, text, wxDefaultPosition, wxSize(w, 20));
  // The validator links the button to the editor under this id, which is the case OnEvent acts on.
  button->SetValidator(ruvoGUIValidator(editor, id, button));
  return button;
}
} // namespace

ruvoGUILutEditor::ruvoGUILutEditor(wxWindow* parent,
                                   wxWindowID id,
                                   const wxPoint& pos,
                                   const wxSize& size,
                                   long style)
  : wxPanel(parent, id, pos, size, style, "panel")
  , m_Listener(nullptr)
  , m_PresetChoice(0)
  , m_UserChoice(0)
  , m_EntryCount(256)
  , m_RangeMin(0)
  , m_RangeMax(100)
  , m_NewName("New User Preset")
  , m_Swatch(nullptr)
  , m_LutWidget(nullptr)
  , m_ColorWidget(nullptr)
  , m_PresetList(nullptr)
  , m_UserList(nullptr)
  , m_ExternalTable(nullptr)
{
  m_LibraryFolder = ruvoGetAppDataDirectory() + "/UserDefinedLookupTables/";
  if (ruvoUserFolders::IsFolder(m_LibraryFolder)) {
    ruvoLogMessage("User lut library found! Loading...");
  } else {
    ruvoLogMessage("User lut library not found! Creating new one...");
    // The path keeps its trailing slash for joining file names, and the slash is cut off for
    // creating the folder. A failure is only logged, and the editor still opens.
    if (!ruvoUserFolders::MakeFolder(m_LibraryFolder.substr(0, m_LibraryFolder.size() - 1))) {
      ruvoLogMessage("%s", ("Could not create the folder " + m_LibraryFolder).c_str());
    }
  }
  m_Library = std::make_unique<ruvoLutPresetLibrary>();
  m_Library->SetDirectory(m_LibraryFolder.c_str());
  // The library is loaded before the controls are built, because BuildControls fills the user list
  // from its names.
  m_Library->Load();

  BuildControls();

  m_WorkingTable = vtkSmartPointer<vtkLookupTable>::New();
  m_WorkingTable->Build();
  // Grid and swatch are given the same working table, which is why OnEvent repaints the swatch
  // after an edit made through the grid.
  m_LutWidget->SetTable(m_WorkingTable);
  m_Swatch->SetTable(m_WorkingTable);
  m_Swatch->Enable(true);
  TransferDataToWindow();
}

ruvoGUILutEditor::~ruvoGUILutEditor() = default;

void ruvoGUILutEditor::BuildControls()
{
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  // Puts up to three windows side by side in a new row; null arguments are skipped.
  auto addRow = [sizer](wxWindow* a, wxWindow* b = nullptr, wxWindow* c = nullptr) {
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* w : { a, b, c }) {
      if (w) {
        row->Add(w, 0, wxALIGN_CENTER_VERTICAL);
      }
    }
    sizer->Add(row, 0, wxALL, 1);
    return row;
  };

  wxArrayString presets;
  // This leading item shifts the list by one: preset 0 is item 1, and item 0 stands for the
  // external table.
  presets.Add("Current Lut");
  for (int i = 0; i < ruvoLutPresetCount; ++i) {
    presets.Add(ruvoLutPresetNames[i]);
  }
  m_PresetList = new wxComboBox(
    this, ID_PRESET_CHOICE, "", wxDefaultPosition, wxSize(154, -1), presets, wxCB_READONLY);
  m_PresetList->SetValidator(
    ruvoGUIValidator(this, ID_PRESET_CHOICE, m_PresetList, &m_PresetChoice));
  addRow(Label(this, "Presets LUT", 128, 16), m_PresetList);

  wxTextCtrl* count =
    new wxTextCtrl(this, ID_ENTRY_COUNT, "", wxDefaultPosition, wxSize(154, 16), kFieldStyle);
  count->SetValidator(ruvoGUIValidator(this, ID_ENTRY_COUNT, count, &m_EntryCount, 1, 256));
  addRow(Label(this, "number of entries [1..256]", 128, 16), count);

  wxTextCtrl* low =
    new wxTextCtrl(this, ID_MAPPED_RANGE, "", wxDefaultPosition, wxSize(75, 16), kFieldStyle);
  // Both range fields carry the same id, so an edit of either one is handled as a change of the
  // pair.
  low->SetValidator(ruvoGUIValidator(this, ID_MAPPED_RANGE, low, &m_RangeMin, -1e200, 1e200, -1));
  wxTextCtrl* high =
    new wxTextCtrl(this, ID_MAPPED_RANGE, "", wxDefaultPosition, wxSize(77, 16), kFieldStyle);
  high->SetValidator(ruvoGUIValidator(this, ID_MAPPED_RANGE, high, &m_RangeMax, -1e200, 1e200, -1));
  addRow(Label(this, "mapped value range", 128, 16), low, high);

  wxTextCtrl* name =
    new wxTextCtrl(this, ID_NEW_USER_LUT_NAME, "", wxDefaultPosition, wxSize(154, 16), kFieldStyle);
  name->SetValidator(ruvoGUIValidator(this, ID_NEW_USER_LUT_NAME, name, &m_NewName, false, false));
  {
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(Button(this, ID_ADD_TO_ULIB, "Set", 128), 0, wxALIGN_CENTER_VERTICAL);
    row->Add(name, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxALL | wxEXPAND, 1);
  }

  std::vector<std::string> names;
  m_Library->GetNames(names);
  wxArrayString items;
  // The blank item 0 means that no user table is chosen, so the handlers ignore a selection of 0.
  items.Add("");
  for (const std::string& n : names) {
    items.Add(wxString::FromUTF8(n));
  }
  m_UserList = new wxComboBox(
    this, ID_USER_PRESET, "", wxDefaultPosition, wxSize(154, -1), items, wxCB_READONLY);
  m_UserList->SetValidator(ruvoGUIValidator(this, ID_USER_PRESET, m_UserList, &m_UserChoice));
  addRow(Label(this, "select user LUT", 128, 16), m_UserList);
  addRow(Label(this, "remove selected LUT", 128, 20),
         Button(this, ID_REMOVE_FROM_ULIB, "Remove", 154));

  addRow(Label(this, "", 287, 2));
  sizer->Add(new wxStaticLine(this, wxID_ANY), 0, wxALL | wxEXPAND, 1);

  m_Swatch = new ruvoGUILutSwatch(this, wxID_ANY, wxDefaultPosition, wxSize(286, 16));
  sizer->Add(m_Swatch, 0, wxALL, 4);

  m_LutWidget = new ruvoGUILutWidget(this, ID_ENTRY_GRID, wxDefaultPosition, wxSize(300, 290));
  m_LutWidget->SetListener(this);
  addRow(m_LutWidget);

  wxStaticText* info = Label(this, "selected indexes:", 287, 16, wxALIGN_LEFT);
  info->SetValidator(ruvoGUIValidator(this, 0, info, &m_Info));
  addRow(info);

  addRow(Button(this, ID_BLEND_RGBA, "shade in rgba space", 143),
         Button(this, ID_BLEND_HSVA, "shade in hsva space", 143));

  m_ColorWidget = new ruvoGUIColorWidget(
    this, ID_COLOR_EDIT, wxDefaultPosition, wxSize(350, 135), wxTAB_TRAVERSAL);
  m_ColorWidget->SetListener(this);
  addRow(m_ColorWidget);

  // Decided by the direct parent at construction: an editor embedded in another panel gets no ok,
  // cancel or apply, and its external table is then not written by these cases.
  if (dynamic_cast<wxDialog*>(GetParent())) {
    addRow(Button(this, ID_EDITOR_OK, "ok", 96),
           Button(this, ID_EDITOR_CANCEL, "cancel", 96),
           Button(this, ID_EDITOR_APPLY, "apply", 96));
  }
  SetSizer(sizer);
  sizer->Fit(this);
}

// Copies the range and the colours but no other table settings, in either direction between
// working and external table. At most 256 entries are taken, so a source of 1000 gives its first
// 256. A null or empty source leaves the target as it was.
void ruvoGUILutEditor::CopyTable(vtkLookupTable* from, vtkLookupTable* to)
{
  if (!from || !to) {
    return;
  }
  const int n = std::min(ruvoLutPresetLibrary::GetStoredEntryCount(from), 256);
  if (n < 1) {
    return;
  }
  // The size is set first so that each index written below exists.
  to->SetNumberOfTableValues(n);
  to->SetTableRange(from->GetTableRange());
  for (int i = 0; i < n; ++i) {
    double rgba[4];
    from->GetTableValue(i, rgba);
    to->SetTableValue(i, rgba);
  }
}

void ruvoGUILutEditor::SetExternalTable(vtkLookupTable* lut)
{
  // With null the working table keeps its contents, and ok or apply later copies nothing, since
  // CopyTable ignores a null target.
  m_ExternalTable = lut;
  if (lut) {
    CopyTable(lut, m_WorkingTable);
    m_RangeMin = m_WorkingTable->GetTableRange()[0];
    m_RangeMax = m_WorkingTable->GetTableRange()[1];
    m_EntryCount = ruvoLutPresetLibrary::GetStoredEntryCount(m_WorkingTable);
  }
  m_PresetChoice = ruvoLutPresetIndex(m_WorkingTable) + 1;
  m_LutWidget->SetTable(m_WorkingTable);
  m_Swatch->SetTable(m_WorkingTable);
  TransferDataToWindow();
}

// Blocks until the dialog closes; the unique_ptr then deletes the dialog and, with it, the editor
// as its child. The listener goes to the editor and not to the dialog, so closing by itself is not
// reported to it.
void ruvoGUILutEditor::OpenInDialog(vtkLookupTable* lut, ruvoObserver* listener, int id)
{
  // Text mode and runs without an interface open no dialog.
  if (!ruvoCanShowDialogs()) {
    return;
  }
  std::unique_ptr<ruvoGUIDialog> dialog(
    new ruvoGUIDialog(wxGetTranslation("LutEditor"), ruvoDIALOG_CLOSE_BOX));
  if (!dialog->HasWindow()) {
    return;
  }
  // The dialog must be the direct parent, because both the ok row and EndDialog look for it there.
  ruvoGUILutEditor* editor =
    new ruvoGUILutEditor(dialog.get(), id, wxDefaultPosition, wxSize(300, 800), wxTAB_TRAVERSAL);
  editor->SetListener(listener);
  editor->SetExternalTable(lut);
  dialog->GetGuiSizer()->Add(editor, 1, wxEXPAND);
  if (wxWindow* frame = ruvoGetFrame()) {
    dialog->SetPosition(frame->GetPosition());
  }
  dialog->ShowModal();
}

void ruvoGUILutEditor::RefreshFromTable()
{
  // The fields are refilled from the table before the transfer below; otherwise the controls would
  // show the previous table's numbers. The clamp keeps the count within the limits of its field
  // even for an empty table.
  m_EntryCount = std::clamp(ruvoLutPresetLibrary::GetStoredEntryCount(m_WorkingTable), 1, 256);
  m_RangeMin = m_WorkingTable->GetTableRange()[0];
  m_RangeMax = m_WorkingTable->GetTableRange()[1];
  m_LutWidget->SetTable(m_WorkingTable);
  m_Swatch->SetTable(m_WorkingTable);
  TransferDataToWindow();
}

// Spreads the range evenly over the entries, the first at the minimum and the last at the maximum.
// With 256 entries over 0 to 100 the step is 100 / 255, so index 51 shows 20 and index 255 shows
// 100.
void ruvoGUILutEditor::RefreshInfo()
{
  int first, last;
  m_LutWidget->GetSelectedSpan(first, last);
  // One entry has no spread: it maps to the range minimum.
  auto value = [this](int i) {
    const double step = m_EntryCount > 1 ? (m_RangeMax - m_RangeMin) / (m_EntryCount - 1) : 0.0;
    return static_cast<double>(static_cast<float>(i * step + m_RangeMin));
  };
  if (first < 0) {
    m_Info = "no entry selected";
  } else if (first == last) {
    m_Info = ruvoString::Format(" index= %d value= %g", first, value(first));
  } else {
    m_Info = ruvoString::Format(
      " index= %d value= %g ... index= %d value= %g", first, value(first), last, value(last));
  }
  TransferDataToWindow();
}

// Ends the parent dialog directly, without the dialog's own closing handlers, so a listener set on
// the dialog would not hear of it. Outside a dialog nothing happens.
void ruvoGUILutEditor::EndDialog(int code)
{
  wxDialog* dialog = dynamic_cast<wxDialog*>(GetParent());
  if (!dialog) {
    return;
  }
  if (dialog->IsModal()) {
    dialog->EndModal(code);
  } else {
    dialog->SetReturnCode(code);
    dialog->Hide();
  }
}

void ruvoGUILutEditor::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (!e) {
    return;
  }
  switch (e->GetId()) {
    case ID_PRESET_CHOICE:
      // A built-in preset and a user table exclude each other, so choosing a preset sets the user
      // list back to its blank item.
      if (m_UserList->GetSelection() != 0) {
        m_UserChoice = 0;
        m_UserList->SetSelection(0);
        m_UserList->Refresh();
        Refresh();
      }
      if (m_PresetChoice <= 0) {
        // "Current Lut" reloads the external table and so discards the edits made since the last
        // apply; with no external table the working one stays.
        CopyTable(m_ExternalTable, m_WorkingTable);
      } else {
        ruvoLutPreset(m_PresetChoice - 1, m_WorkingTable);
      }
      m_WorkingTable->Build();
      RefreshFromTable();
      break;
    case ID_ENTRY_COUNT:
      m_LutWidget->SetEntryCount(m_EntryCount);
      // Enter stores the number as typed: the count is the one the grid
      // took (1 to 256), which the info line needs.
      if (m_EntryCount != m_LutWidget->GetEntryCount()) {
        m_EntryCount = m_LutWidget->GetEntryCount();
        TransferDataToWindow();
      }
      m_Swatch->Refresh(false);
      break;
    case ID_MAPPED_RANGE:
      RefreshInfo();
      // Equal bounds are accepted. With a maximum below the minimum, the typed pair stays in the
      // fields while the table keeps its earlier range.
      if (m_RangeMax < m_RangeMin) {
        ruvoLogMessage("The range's maximum is below its minimum; the table keeps its range.");
      } else {
        m_WorkingTable->SetTableRange(m_RangeMin, m_RangeMax);
        // A changed range marks a VTK table as modified, and a later Build could then replace its
        // entries with a generated colour ramp, so the entries are secured after the change.
        ruvoLutPresetLibrary::KeepEntries(m_WorkingTable);
      }
      break;
    case ID_ENTRY_GRID:
      RefreshInfo();
      // A selection sends its colour from the grid to the colour editor; ID_COLOR_EDIT carries an
      // edited colour the other way.
      m_ColorWidget->SetColor(m_LutWidget->GetSelectedColor());
      break;
    case ID_COLOR_EDIT:
      m_LutWidget->SetSelectedColor(m_ColorWidget->GetColor());
      m_Swatch->Refresh(false);
      break;
    case ID_BLEND_RGBA:
      m_LutWidget->BlendSelectionRGBA();
      m_Swatch->Refresh(false);
      break;
    case ID_BLEND_HSVA:
      m_LutWidget->BlendSelectionHSVA();
      m_Swatch->Refresh(false);
      break;
    case ID_EDITOR_OK:
      // The result is written before the dialog ends, so the caller finds it as soon as the modal
      // run returns.
      CopyTable(m_WorkingTable, m_ExternalTable);
      EndDialog(wxID_OK);
      break;
    case ID_EDITOR_CANCEL:
      EndDialog(wxID_CANCEL);
      break;
    case ID_EDITOR_APPLY:
      CopyTable(m_WorkingTable, m_ExternalTable);
      if (m_Listener) {
        // The event carries the editor's own window id, the one given to OpenInDialog, so a
        // listener can tell several editors apart.
        ruvoEvent apply(this, GetId(), 0);
        m_Listener->OnEvent(&apply);
      }
      break;
    case ID_USER_PRESET: {
      const int choice = m_UserList->GetSelection();
      if (choice <= 0) {
        break;
      }
      ruvoLogMessage("ID_USER_PRESET");
      const wxString item = m_UserList->GetString(choice);
      ruvoLogMessage("%s", item.utf8_string().c_str());
      // GetTableRange points into the table, so the two numbers are copied out before DeepCopy
      // overwrites them. A user table thus brings its colours while the mapped range stays.
      const double range[2] = { m_WorkingTable->GetTableRange()[0],
                                m_WorkingTable->GetTableRange()[1] };
      if (vtkLookupTable* lut = m_Library->GetLut(item.utf8_string())) {
        m_WorkingTable->DeepCopy(lut);
      }
      m_WorkingTable->SetTableRange(range[0], range[1]);
      ruvoLutPresetLibrary::KeepEntries(m_WorkingTable);
      // Set before the refresh, which shows it in the name field, so "Set" then stores under the
      // chosen name unless another is typed.
      m_NewName = item;
      RefreshFromTable();
      break;
    }
    case ID_ADD_TO_ULIB: {
      ruvoLogMessage("ID_ADD_TO_ULIB");
      const std::string name = m_NewName.utf8_string();
      if (m_Library->Add(m_WorkingTable, name) != 0) {
        // A nonzero result from the library leaves the list as it is.
        break;
      }
      // The list compares names as the library and the folder do: exactly.
      bool listed = false;
      // The search starts at 1 to pass over the blank item; a name already listed is not appended
      // twice.
      for (unsigned int i = 1; i < m_UserList->GetCount(); ++i) {
        listed = listed || m_UserList->GetString(i).utf8_string() == name;
      }
      if (!listed) {
        m_UserList->Append(m_NewName);
      }
      break;
    }
    case ID_REMOVE_FROM_ULIB: {
      const int choice = m_UserList->GetSelection();
      if (choice <= 0) {
        break;
      }
      ruvoLogMessage("ID_REMOVE_FROM_ULIB");
      // The name is read while the item still exists, since Delete removes it from the list. The
      // working table keeps the removed table's colours.
      const std::string name = m_UserList->GetString(choice).utf8_string();
      m_UserList->Delete(static_cast<unsigned int>(choice));
      m_UserChoice = 0;
      m_UserList->SetSelection(0);
      m_Library->Remove(name);
      break;
    }
    case ID_NEW_USER_LUT_NAME:
      // Typing a name stores nothing in the library; ID_ADD_TO_ULIB picks it up from m_NewName.
      ruvoLogMessage("ID_NEW_USER_LUT_NAME");
      break;
    default:
      e->Log();
      break;
  }
}
