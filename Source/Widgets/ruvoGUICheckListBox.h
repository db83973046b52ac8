#ifndef ruvoGUICheckListBox_h
#define ruvoGUICheckListBox_h

#include "ruvoGUIPanel.h"
#include "ruvoString.h"

class ruvoObserver;
class wxCheckListBox;
class wxCommandEvent;
class wxSizeEvent;

// A list of check boxes addressed by item ids (up to 4096 items). A user
// toggle tells the listener the new state (bool payload) and the item id
// (argument), a user selection the item id; both with this control's window
// id. Changes made from code tell nobody. The listener is borrowed and may
// be null; the list is a child window of this panel.
class ruvoGUICheckListBox : public ruvoGUIPanel
{
public:
  enum
  {
    MAX_ITEMS = 4096
  };

  ruvoGUICheckListBox(wxWindow* parent,
                      wxWindowID id,
                      const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize,
                      long style = wxTAB_TRAVERSAL);

  void SetListener(ruvoObserver* listener) { m_Listener = listener; }
  ruvoObserver* GetListener() const { return m_Listener; }

  // Appends an item; a full list logs "ruvoGUICheckListBox:overflow".
  void AddItem(int id, const wxString& label, bool checked = false);
  // Item operations by id; an unknown id logs
  // "ruvoGUICheckListBox: ItemNotFound: <id>" and does nothing.
  void CheckItem(int id, bool check);
  void RemoveItem(int id);
  void SetItemLabel(int id, const ruvoString& label);
  // The label of the item (empty for an unknown id).
  ruvoString GetItemLabel(int id);
  // Index of the first item with the id, or -1.
  int FindItemIndex(int id);
  // Check state of the item at `index` (by index, not by id).
  bool IsItemChecked(int index);

  // Removes every item.
  void Clear();
  int GetNumberOfItems() const;
  // The item id recorded at `index` (-1 outside the list).
  int GetItemId(int index) const;

  wxCheckListBox* GetCheckListBox() const { return m_CheckListBox; }

protected:
  void OnCheck(wxCommandEvent& event);
  void OnSelect(wxCommandEvent& event);
  void OnSize(wxSizeEvent& event);

  ruvoObserver* m_Listener;
  wxCheckListBox* m_CheckListBox;
  bool m_PreventNotify;
  int m_ItemId[MAX_ITEMS];

private:
  wxDECLARE_EVENT_TABLE();
};

#endif
