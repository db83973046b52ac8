/*
 * Gives each settings object a current group of its own inside one shared wxConfigBase store, and
 * builds its panel on demand. An access through m_Config reaches a view, whose Scope selects the
 * view's m_Path on the store, lets the call run and puts the store's former group back. The view
 * keeps no values, only that path, so what one object writes is what another reads next. Events go
 * to the listener first and then flush the store, and the panel comes into being at the first
 * GetGui call that finds a running GUI.
 */
#include "ruvoGUISettings.h"

#include "ruvoGUI.h"
#include "ruvoSettingsStore.h"
#include "ruvoTextMode.h"

#include <wx/confbase.h>

namespace {
// One settings object's view of the shared store: it keeps its own current
// group and selects it on the store only for the length of each access, so
// that objects sharing the store never see each other's group. The store
// is looked up at every access, so the view survives a reopened store.
class ruvoSettingsStoreView : public wxConfigBase
{
public:
  // Expansion must stay off here: the string Read of wxConfigBase expands variables in its result,
  // so with both switched on, text already expanded by the store would be expanded a second time
  // by the view.
  ruvoSettingsStoreView()
    : wxConfigBase(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0)
  {
    // The store expands and records on its own reads.
    SetExpandEnvVars(false);
    SetRecordDefaults(false);
  }

  void SetPath(const wxString& path) override
  {
    // With the old group selected first, a relative path is resolved against this view and not
    // against whatever the store had selected. From "/Tools", SetPath("Filter") leaves
    // "/Tools/Filter". The result has to be read back before the scope ends, when the store
    // returns to its own group.
    Scope scope(m_Path);
    Store().SetPath(path);
    m_Path = Store().GetPath();
  }
  const wxString& GetPath() const override { return m_Path; }

  // The position of an enumeration lives in the caller's index, not in the view, so other accesses
  // may come between the calls. A SetPath on this view in the middle of the loop would apply the
  // index to a different group.
  bool GetFirstGroup(wxString& str, long& index) const override
  {
    Scope scope(m_Path);
    return Store().GetFirstGroup(str, index);
  }
  bool GetNextGroup(wxString& str, long& index) const override
  {
    Scope scope(m_Path);
    return Store().GetNextGroup(str, index);
  }
  bool GetFirstEntry(wxString& str, long& index) const override
  {
    Scope scope(m_Path);
    return Store().GetFirstEntry(str, index);
  }
  bool GetNextEntry(wxString& str, long& index) const override
  {
    Scope scope(m_Path);
    return Store().GetNextEntry(str, index);
  }
  size_t GetNumberOfEntries(bool recursive = false) const override
  {
    Scope scope(m_Path);
    return Store().GetNumberOfEntries(recursive);
  }
  size_t GetNumberOfGroups(bool recursive = false) const override
  {
    Scope scope(m_Path);
    return Store().GetNumberOfGroups(recursive);
  }
  bool HasGroup(const wxString& name) const override
  {
    Scope scope(m_Path);
    return Store().HasGroup(name);
  }
  bool HasEntry(const wxString& name) const override
  {
    Scope scope(m_Path);
    return Store().HasEntry(name);
  }
  EntryType GetEntryType(const wxString& name) const override
  {
    Scope scope(m_Path);
    return Store().GetEntryType(name);
  }

  bool Flush(bool currentOnly = false) override { return Store().Flush(currentOnly); }

  bool RenameEntry(const wxString& oldName, const wxString& newName) override
  {
    Scope scope(m_Path);
    return Store().RenameEntry(oldName, newName);
  }
  bool RenameGroup(const wxString& oldName, const wxString& newName) override
  {
    Scope scope(m_Path);
    return Store().RenameGroup(oldName, newName);
  }
  bool DeleteEntry(const wxString& key, bool groupIfEmptyAlso = true) override
  {
    Scope scope(m_Path);
    return Store().DeleteEntry(key, groupIfEmptyAlso);
  }
  bool DeleteGroup(const wxString& key) override
  {
    Scope scope(m_Path);
    return Store().DeleteGroup(key);
  }
  // Deletes this view's group only: the rest of the store belongs to others.
  bool DeleteAll() override
  {
    // An empty m_Path is the root, so this view's group is then the whole store.
    if (m_Path.empty()) {
      return Store().DeleteAll();
    }
    // The full path is handed over, so no Scope is needed to find the group. m_Path still names it
    // afterwards.
    const wxString group = m_Path;
    return Store().DeleteGroup(group);
  }

protected:
  bool DoReadString(const wxString& key, wxString* value) const override
  {
    return ScopedRead(key, value);
  }
  bool DoReadLong(const wxString& key, long* value) const override
  {
    return ScopedRead(key, value);
  }
  bool DoReadLongLong(const wxString& key, wxLongLong_t* value) const override
  {
    return ScopedRead(key, value);
  }
  bool DoReadDouble(const wxString& key, double* value) const override
  {
    return ScopedRead(key, value);
  }
  bool DoReadBool(const wxString& key, bool* value) const override
  {
    return ScopedRead(key, value);
  }
  bool DoReadBinary(const wxString& key, wxMemoryBuffer* value) const override
  {
    return ScopedRead(key, value);
  }
  bool DoWriteString(const wxString& key, const wxString& value) override
  {
    return ScopedWrite(key, value);
  }
  bool DoWriteLong(const wxString& key, long value) override { return ScopedWrite(key, value); }
  bool DoWriteLongLong(const wxString& key, wxLongLong_t value) override
  {
    return ScopedWrite(key, value);
  }
  bool DoWriteDouble(const wxString& key, double value) override { return ScopedWrite(key, value); }
  bool DoWriteBool(const wxString& key, bool value) override { return ScopedWrite(key, value); }
  bool DoWriteBinary(const wxString& key, const wxMemoryBuffer& value) override
  {
    return ScopedWrite(key, value);
  }

private:
  static wxConfigBase& Store() { return ruvoSettingsStore(); }

  // Every read and write runs with this view's group selected.
  template<class T>
  bool ScopedRead(const wxString& key, T* value) const
  {
    // The result is computed before the scope's destructor runs, so the whole read sees this
    // view's group.
    Scope scope(m_Path);
    return Store().Read(key, value);
  }
  template<class T>
  bool ScopedWrite(const wxString& key, const T& value)
  {
    Scope scope(m_Path);
    return Store().Write(key, value);
  }

  // Selects a group on the store and puts the store's own group back.
  class Scope
  {
  public:
    // The old group is saved before SetPath replaces it. An empty path stands for the root and is
    // passed as "/".
    explicit Scope(const wxString& path)
      : m_Old(Store().GetPath())
    {
      Store().SetPath(path.empty() ? wxString("/") : path);
    }
    ~Scope() { Store().SetPath(m_Old.empty() ? wxString("/") : m_Old); }

    // A copy would put the old group back a second time, possibly after another scope has selected
    // its own.
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    wxString m_Old;
  };

  wxString m_Path;
};
}

ruvoGUISettings::ruvoGUISettings(ruvoObserver* listener, const ruvoString& label)
  : m_Gui(nullptr)
  , m_Label(label)
  , m_Config(new ruvoSettingsStoreView)
  , m_Listener(listener)
{
}

// Deletes the view only: the store is shared with the other settings objects, and the panel is
// left to its window.
ruvoGUISettings::~ruvoGUISettings()
{
  delete m_Config;
  m_Config = nullptr;
}

void ruvoGUISettings::OnEvent(ruvoEventBase* event)
{
  // The listener may write settings while it handles the event; flushing afterwards includes those
  // writes.
  if (m_Listener) {
    m_Listener->OnEvent(event);
  }
  m_Config->Flush();
}

void ruvoGUISettings::CreateGui()
{
  if (!ruvoIsGUIAvailable()) {
    return;
  }
  m_Gui = new ruvoGUI(this);
  m_Gui->Label(ruvoString(""));
}

// The base constructor does not call this, because a virtual call made there would not reach a
// subclass's version.
void ruvoGUISettings::InitializeSettings() {}

ruvoGUI* ruvoGUISettings::GetGui()
{
  // CreateGui is virtual, so this yields the subclass's panel. Without a GUI the pointer stays
  // null and the next call tries again.
  if (!m_Gui) {
    CreateGui();
  }
  return m_Gui;
}
