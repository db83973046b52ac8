/*
 * Wraps a wxCheckListBox so that callers address its rows by their own ids. The array m_ItemId
 * runs parallel to the rows, and adding, removing and clearing must change both together. Ticks
 * and selections by the user go to the listener as events, while m_PreventNotify mutes the
 * handlers during changes made by the code itself.
 */
#include "ruvoGUICheckListBox.h"

#include "ruvoEvent.h"
#include "ruvoLog.h"
#include "ruvoObserver.h"

#include <wx/checklst.h>

namespace {
// Needs only to match the event table below, which catches the inner list box's events on this
// panel.
const int ID_CHECK_LIST = 100;

// Sets a flag for the life of the guard, restoring its former value.
class FlagGuard
{
public:
  explicit FlagGuard(bool& flag)
    : m_Flag(flag)
    , m_Old(flag)
  {
    m_Flag = true;
  }
  // Restoring the old value instead of false lets guards nest: an inner one leaves the flag set
  // for the outer one.
  ~FlagGuard() { m_Flag = m_Old; }

private:
  bool& m_Flag;
  bool m_Old;
};
}

ruvoGUICheckListBox::ruvoGUICheckListBox(wxWindow* parent,
                                         wxWindowID id,
                                         const wxPoint& pos,
                                         const wxSize& size,
                                         long style)
  : ruvoGUIPanel(parent, id, pos, size, style, wxPanelNameStr)
  , m_Listener(nullptr)
  , m_CheckListBox(nullptr)
  , m_PreventNotify(false)
{
  for (int& itemId : m_ItemId) {
    itemId = 0;
  }
  m_CheckListBox = new wxCheckListBox(this,
                                      ID_CHECK_LIST,
                                      wxDefaultPosition,
                                      size,
                                      0,
                                      nullptr,
                                      wxBORDER_NONE,
                                      wxDefaultValidator,
                                      wxListBoxNameStr);
}

void ruvoGUICheckListBox::AddItem(int id, const wxString& label, bool checked)
{
  const int n = static_cast<int>(m_CheckListBox->GetCount());
  // A row beyond MAX_ITEMS is logged and dropped, which keeps the index below within the limit.
  if (n >= MAX_ITEMS) {
    ruvoLogMessage("ruvoGUICheckListBox:overflow");
    return;
  }
  const int index = m_CheckListBox->Append(label);
  // The list is created without a sort style, so Append puts the row last and the ids of earlier
  // rows keep their places.
  m_ItemId[index] = id;
  FlagGuard guard(m_PreventNotify);
  m_CheckListBox->Check(index, checked);
}

// Linear search; with duplicate ids the first row wins. A miss is logged and gives -1, which
// callers must test before using it as an index.
int ruvoGUICheckListBox::FindItemIndex(int id)
{
  const int n = GetNumberOfItems();
  for (int i = 0; i < n; ++i) {
    if (m_ItemId[i] == id) {
      return i;
    }
  }
  ruvoLogMessage("ruvoGUICheckListBox: ItemNotFound: %d", id);
  return -1;
}

void ruvoGUICheckListBox::CheckItem(int id, bool check)
{
  const int index = FindItemIndex(id);
  if (index < 0) {
    return;
  }
  FlagGuard guard(m_PreventNotify);
  m_CheckListBox->Check(index, check);
}

void ruvoGUICheckListBox::RemoveItem(int id)
{
  const int index = FindItemIndex(id);
  if (index < 0) {
    return;
  }
  // Counted before the deletion, so n - 1 is the last slot in use. Removing 8 from the ids 7, 8, 9
  // shifts 9 down and leaves 7, 9, 0.
  const int n = GetNumberOfItems();
  m_CheckListBox->Delete(index);
  for (int i = index; i < n - 1; ++i) {
    m_ItemId[i] = m_ItemId[i + 1];
  }
  m_ItemId[n - 1] = 0;
}

void ruvoGUICheckListBox::SetItemLabel(int id, const ruvoString& label)
{
  const int index = FindItemIndex(id);
  if (index < 0) {
    return;
  }
  FlagGuard guard(m_PreventNotify);
  m_CheckListBox->SetString(index, label.ToWxString());
}

ruvoString ruvoGUICheckListBox::GetItemLabel(int id)
{
  const int index = FindItemIndex(id);
  if (index < 0) {
    return ruvoString();
  }
  FlagGuard guard(m_PreventNotify);
  return ruvoString(m_CheckListBox->GetString(index));
}

// Takes a row index, not an item id as CheckItem does; an index out of range counts as unchecked.
bool ruvoGUICheckListBox::IsItemChecked(int index)
{
  if (index < 0 || index >= GetNumberOfItems()) {
    return false;
  }
  return m_CheckListBox->IsChecked(index);
}

void ruvoGUICheckListBox::Clear()
{
  FlagGuard guard(m_PreventNotify);
  m_CheckListBox->Clear();
  for (int& itemId : m_ItemId) {
    itemId = 0;
  }
}

int ruvoGUICheckListBox::GetNumberOfItems() const
{
  return static_cast<int>(m_CheckListBox->GetCount());
}

int ruvoGUICheckListBox::GetItemId(int index) const
{
  if (index < 0 || index >= GetNumberOfItems()) {
    return -1;
  }
  return m_ItemId[index];
}

void ruvoGUICheckListBox::OnCheck(wxCommandEvent& event)
{
  if (m_PreventNotify) {
    return;
  }
  const int index = event.GetInt();
  if (index < 0 || index >= GetNumberOfItems()) {
    return;
  }
  {
    FlagGuard guard(m_PreventNotify);
    // Ticking a box also selects its row. The guard covers only this step, so OnSelect sends no
    // second event for it.
    m_CheckListBox->SetSelection(index);
  }
  if (m_Listener) {
    // Carries the panel's window id, the new tick state and the item's id; a plain selection in
    // OnSelect sends the item's id as its first argument instead.
    ruvoEvent e(this, GetId(), m_CheckListBox->IsChecked(index), m_ItemId[index]);
    m_Listener->OnEvent(&e);
  }
}

void ruvoGUICheckListBox::OnSelect(wxCommandEvent& event)
{
  if (m_PreventNotify) {
    return;
  }
  const int index = event.GetInt();
  if (index < 0 || index >= GetNumberOfItems()) {
    return;
  }
  if (m_Listener) {
    ruvoEvent e(this, GetId(), m_ItemId[index]);
    m_Listener->OnEvent(&e);
  }
}

void ruvoGUICheckListBox::OnSize(wxSizeEvent& /*event*/) {}

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUICheckListBox, ruvoGUIPanel)
  EVT_CHECKLISTBOX(ID_CHECK_LIST, ruvoGUICheckListBox::OnCheck)
  EVT_LISTBOX(ID_CHECK_LIST, ruvoGUICheckListBox::OnSelect)
  EVT_SIZE(ruvoGUICheckListBox::OnSize)
wxEND_EVENT_TABLE()
