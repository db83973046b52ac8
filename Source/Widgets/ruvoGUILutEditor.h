#ifndef ruvoGUILutEditor_h
#define ruvoGUILutEditor_h

#include "ruvoObserver.h"

#include <memory>
#include <string>

#include <wx/panel.h>

#include <vtkSmartPointer.h>

class ruvoGUIColorWidget;
class ruvoGUILutSwatch;
class ruvoGUILutWidget;
class ruvoLutPresetLibrary;
class vtkLookupTable;
class wxComboBox;

// Editor of a vtkLookupTable: presets, the user's own tables (kept in the
// library folder "UserDefinedLookupTables" of the user data folder), the
// number of entries and the mapped range, the entry grid with the colour
// widget, and RGB or HSV blends. It edits a private working table and copies
// it into the caller's table (borrowed) only on "ok" or "apply"; "cancel"
// and the close box copy nothing. Shown modally by OpenInDialog.
class ruvoGUILutEditor
  : public wxPanel
  , public ruvoObserver
{
public:
  enum
  {
    ID_PRESET_CHOICE = 13233,
    ID_ENTRY_COUNT = 13234,
    ID_MAPPED_RANGE = 13235,
    ID_ENTRY_GRID = 13236,
    ID_COLOR_EDIT = 13237,
    ID_BLEND_RGBA = 13239,
    ID_BLEND_HSVA = 13240,
    ID_EDITOR_OK = 13242,
    ID_EDITOR_CANCEL = 13243,
    ID_EDITOR_APPLY = 13244,
    ID_USER_PRESET = 13245,
    ID_ADD_TO_ULIB = 13246,
    ID_REMOVE_FROM_ULIB = 13247,
    ID_NEW_USER_LUT_NAME = 13248
  };

  ruvoGUILutEditor(wxWindow* parent,
                   wxWindowID id,
                   const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize,
                   long style = wxTAB_TRAVERSAL);
  ~ruvoGUILutEditor() override;

  virtual void SetListener(ruvoObserver* listener) { m_Listener = listener; }
  void OnEvent(ruvoEventBase* event) override;

  // Opens the editor on `lut` in a modal dialog; "apply" tells `listener` an
  // event with id `id`. Nothing opens in text mode or without a GUI.
  static void OpenInDialog(vtkLookupTable* lut, ruvoObserver* listener, int id);
  // to = the first min(entries of from, 256) entries of from, and its range;
  // only entries that hold colours are copied. Nothing when either is null
  // or from holds no entry.
  static void CopyTable(vtkLookupTable* from, vtkLookupTable* to);

  // The caller's table: copied into the working table, which then shows.
  void SetExternalTable(vtkLookupTable* lut);
  vtkLookupTable* GetExternalTable() const { return m_ExternalTable; }
  vtkLookupTable* GetWorkingTable() const { return m_WorkingTable; }

  ruvoGUILutWidget* GetLutWidget() const { return m_LutWidget; }
  ruvoGUIColorWidget* GetColorWidget() const { return m_ColorWidget; }
  ruvoGUILutSwatch* GetSwatch() const { return m_Swatch; }
  ruvoLutPresetLibrary* GetLibrary() const { return m_Library.get(); }
  wxComboBox* GetPresetList() const { return m_PresetList; }
  wxComboBox* GetUserList() const { return m_UserList; }
  const std::string& GetLibraryFolder() const { return m_LibraryFolder; }
  const wxString& GetInfo() const { return m_Info; }
  // The bound values, as the controls last committed them.
  int GetPresetChoice() const { return m_PresetChoice; }
  int GetEntryCount() const { return m_EntryCount; }
  double GetRangeMin() const { return m_RangeMin; }
  double GetRangeMax() const { return m_RangeMax; }

private:
  void BuildControls();
  void RefreshFromTable();
  void RefreshInfo();
  // Ends the modal run of the dialog holding the editor, if it is one.
  void EndDialog(int code);

  ruvoObserver* m_Listener;
  int m_PresetChoice;
  int m_UserChoice;
  int m_EntryCount;
  double m_RangeMin;
  double m_RangeMax;
  wxString m_Info;
  wxString m_NewName;
  std::string m_LibraryFolder;
  ruvoGUILutSwatch* m_Swatch;
  ruvoGUILutWidget* m_LutWidget;
  ruvoGUIColorWidget* m_ColorWidget;
  wxComboBox* m_PresetList;
  wxComboBox* m_UserList;
  std::unique_ptr<ruvoLutPresetLibrary> m_Library;
  vtkLookupTable* m_ExternalTable;
  vtkSmartPointer<vtkLookupTable> m_WorkingTable;
};

#endif
