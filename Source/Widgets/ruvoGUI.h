#ifndef ruvoGUI_h
#define ruvoGUI_h

#include "ruvoGUIPanel.h"
#include "ruvoObserver.h"
#include "ruvoString.h"

#include <climits>
#include <map>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

class ruvoEventBase;
class ruvoGUICheckListBox;
class ruvoGUICrossIncremental;
class ruvoGUIRollOut;
class wxBoxSizer;
class wxCommandEvent;
class wxComboBox;
class wxListBox;
class wxListEvent;
class wxMouseEvent;
class wxSizer;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

// Layout of the panel builder's rows, in pixels.
enum
{
  GUI_LABEL_WIDTH = 55,   // label column
  GUI_DATA_WIDTH = 139,   // data column beside a label
  GUI_ROW_WIDTH = 199,    // row without a label
  GUI_PANEL_WIDTH = 201,  // panel width set by FitGui
  GUI_ENTRY_HEIGHT = 18,  // labels, entries, check boxes, sliders
  GUI_BUTTON_HEIGHT = 20, // buttons, file and folder rows
};

// The settings-panel builder. An owner constructs one with itself as
// listener and appends rows from top to bottom; every data widget is bound
// to one owner variable (ruvoGUIValidator) and gets a process-unique widget
// id that records the owner's id for the row. Events reaching the panel with
// a widget id are translated back to the owner's id, with the panel as
// sender, and passed to the listener, so owners only see their own ids.
//
// The panel starts hidden on the main frame (or, when there is none, on a
// hidden parking window) until a container re-parents and shows it. The
// owner deletes the panel, or it dies with the window it was moved into;
// child widgets, their bindings and row sizers die with it. Widget ids run
// from MINID + 1 (13234) to MAXID - 1 (17328), shared by all panels of the
// process; a destroyed panel gives its ids back, and they are handed out
// again once the fresh ones are used up. When every id is held by a living
// panel, the failure is logged and shown in the error box (once until ids
// are free again): GetWidgetId returns -1, and a row still builds its
// widgets, with id -1, so they show their values but report no change (rows
// that hand back a widget never return null). Interface thread only.
class ruvoGUI
  : public ruvoGUIPanel
  , public ruvoObserver
{
public:
  explicit ruvoGUI(ruvoObserver* listener);
  ~ruvoGUI() override;

  ruvoGUI(const ruvoGUI&) = delete;
  ruvoGUI& operator=(const ruvoGUI&) = delete;

  // Receiver of the translated events (may be null).
  void SetListener(ruvoObserver* listener) { m_Listener = listener; }
  ruvoObserver* GetListener() const { return m_Listener; }

  // Allocates the next widget id and records `ownerId` for it; -1 (with the
  // error reported) when no widget id is left.
  int GetWidgetId(int ownerId);
  // The owner id this panel recorded for a widget id; 0 when it recorded
  // none.
  int GetOwnerId(int widgetId) const;
  // The last widget id handed out in this process (MINID before the first).
  static int GetLastWidgetId();

  // Translates widget ids to owner ids and forwards ruvoEvents to the
  // listener with this panel as sender; other records are ignored.
  void OnEvent(ruvoEventBase* event) override;

  // Copies every bound variable into its widget.
  void Update() override;
  // Enables or disables every widget of an owner id (4 and 16: the Ok and
  // Cancel buttons).
  void Enable(int ownerId, bool enable);
  using ruvoGUIPanel::Enable;
  // Disables the panel and all its descendants, then updates it.
  void DisableRecursive();

  // Re-parents the window here, shows it and appends it to the panel sizer.
  void Add(wxWindow* window, int option = 0, int flag = wxEXPAND, int border = 0);
  // Appends a sizer to the panel sizer.
  void Add(wxSizer* sizer, int option = 0, int flag = wxEXPAND, int border = 0);
  // Nests another panel: re-parents, fits, updates and shows it, then Add.
  void AddGui(ruvoGUI* other, int option = 0, int flag = wxEXPAND, int border = 0);
  // Width 201, height = the minimum height of the rows; position kept.
  void FitGui();
  // Moves the panel into `parent` (the parking window when null), fits,
  // updates and shows it.
  void ReparentTo(wxWindow* parent);

  // The hidden window that panels are created on while no main frame
  // exists; made on first use, destroyed with the widget library.
  static wxWindow* GetParkingWindow();

  // Label rows: plain, bound to a string, key and value, key and bound
  // value. A ratio strictly between 0 and 1 splits label and value.
  void Label(const ruvoString& text, bool bold = false, bool multiline = false);
  void Label(ruvoString* var, bool bold = false, bool multiline = false);
  void Label(const ruvoString& key,
             const ruvoString& value,
             bool boldKey = false,
             bool boldValue = false,
             double ratio = 1.0);
  void Label(const ruvoString& key,
             ruvoString* var,
             bool boldKey = false,
             bool boldValue = false,
             bool multiline = false,
             double ratio = 1.0);
  // Keep two texts a key and a value (a text would otherwise become the
  // bold flag of the plain label).
  void Label(const char* key,
             const char* value,
             bool boldKey = false,
             bool boldValue = false,
             double ratio = 1.0)
  {
    Label(ruvoString(key), ruvoString(value), boldKey, boldValue, ratio);
  }
  void Label(const ruvoString& key,
             const char* value,
             bool boldKey = false,
             bool boldValue = false,
             double ratio = 1.0)
  {
    Label(key, ruvoString(value), boldKey, boldValue, ratio);
  }

  // Style 0: a 2-pixel spacer; any other: a horizontal line.
  void Divider(int style = 0);

  // Text, number and vector entries.
  void String(int id,
              const ruvoString& label,
              ruvoString* var,
              const ruvoString& tooltip = "",
              bool multiline = false,
              bool password = false,
              bool interactive = false,
              double ratio = 1.0);
  void Integer(int id,
               const ruvoString& label,
               int* var,
               int min = INT_MIN,
               int max = INT_MAX,
               const ruvoString& tooltip = "",
               bool keepLabelEnabled = false,
               double ratio = 1.0);
  void Double(int id,
              const ruvoString& label,
              double* var,
              double min = -1e38,
              double max = 1e38,
              int decimals = -1,
              const ruvoString& tooltip = "",
              bool keepLabelEnabled = false,
              double ratio = 1.0,
              const wxColour& textColour = wxNullColour);
  void Vector(int id,
              const wxString& label,
              double* var,
              double min = -1e38,
              double max = 1e38,
              int decimals = -1,
              const wxString& tooltip = wxEmptyString,
              wxColour* colours = nullptr);
  void VectorN(int id,
               const wxString& label,
               double* var,
               int n,
               double min = -1e38,
               double max = 1e38,
               int decimals = -1,
               const wxString& tooltip = wxEmptyString);

  // Choices and sliders; the rows that return a widget let the caller fill
  // or adjust it (the panel owns it).
  void Bool(int id,
            const ruvoString& label,
            int* var,
            bool labelOnBox = false,
            const ruvoString& tooltip = "");
  void Radio(int id,
             const wxString& label,
             int* var,
             int numberOfChoices,
             const wxString* choices,
             int majorDimension = 1,
             const wxString& tooltip = wxEmptyString,
             long style = 0);
  wxComboBox* Combo(int id,
                    const ruvoString& label,
                    int* var,
                    int numberOfChoices,
                    const wxString* choices,
                    const ruvoString& tooltip = "",
                    double ratio = 1.0);
  wxListBox* ListBox(int id,
                     const wxString& label,
                     int height = 60,
                     const wxString& tooltip = wxEmptyString,
                     long style = 0,
                     int width = -1);
  ruvoGUICheckListBox* CheckList(int id,
                                 const wxString& label,
                                 int height = 60,
                                 const wxString& tooltip = wxEmptyString);
  wxSlider* Slider(int id,
                   const wxString& label,
                   int* var,
                   int min = 0,
                   int max = 100,
                   const wxString& tooltip = wxEmptyString,
                   bool showEntry = true);

  // Buttons; a click reaches the owner with the row's id (Ok 4, Cancel 16).
  void Button(int id,
              const ruvoString& text,
              const ruvoString& label = "",
              const ruvoString& tooltip = "");
  void Button(int id, ruvoString* labelVar, const ruvoString& text, const ruvoString& tooltip = "");
  void ButtonAndHelp(int id,
                     int helpId,
                     const char* text,
                     const ruvoString& tooltip = "",
                     int alignFlags = 0,
                     int width = -1);
  void TwoButtons(int firstId,
                  int secondId,
                  const char* firstText,
                  const char* secondText,
                  int alignFlags = 0,
                  int width = -1);
  void OkCancel();

  // Pickers: the button opens the dialog and the variable takes the choice.
  void FileOpen(int id,
                const ruvoString& label,
                ruvoString* var,
                const ruvoString& wildcard = "",
                const ruvoString& tooltip = "");
  void FileSave(int id,
                const ruvoString& label,
                ruvoString* var,
                const ruvoString& wildcard = "",
                const ruvoString& tooltip = "",
                bool entryEnabled = true);
  void DirOpen(int id, const ruvoString& label, ruvoString* var, const ruvoString& tooltip = "");
  void Color(int id, const wxString& label, wxColour* var, const wxString& tooltip = wxEmptyString);

  // Containers: an embedded cross-incremental control and a roll-out that
  // shows or hides `content` below its title line.
  ruvoGUICrossIncremental* CrossIncremental(int id,
                                            const char* label,
                                            double* stepVar,
                                            double* topBottomVar,
                                            double* leftRightVar,
                                            int layout,
                                            const wxString& tooltip = wxEmptyString,
                                            bool boldLabel = true,
                                            bool stepChooser = false,
                                            int digits = 2,
                                            ruvoString* topBottomCaptions = nullptr,
                                            ruvoString* leftRightCaptions = nullptr);
  ruvoGUIRollOut* RollOut(int id, const ruvoString& title, ruvoGUI* content, bool open = true);

protected:
  void OnListBox(wxCommandEvent& event);
  void OnListCtrl(wxListEvent& event);
  void OnCheckListBox(wxCommandEvent& event);
  void OnRadioButton(wxCommandEvent& event);
  void OnSlider(wxCommandEvent& event);
  void OnMouseWheel(wxMouseEvent& event);

private:
  // Label and data widths of a row by the ratio rule.
  struct RowWidths
  {
    int Label;
    int Data;
    int Full;
    long LabelStyle;
  };
  static RowWidths GetRowWidths(double ratio);

  // Allocates `count` widget ids for one row, all or none: when fewer are
  // left, the error is reported and every id is -1.
  void GetRowIds(int ownerId, int count, int* ids);
  // The same with one owner id per widget id.
  void GetRowIds(const int* ownerIds, int count, int* ids);
  // Forwards a widget-library event from the event table.
  void Forward(int id, int arg);
  wxBoxSizer* NewRow();
  // A static text of window name "staticText" with the widget font (the
  // emphasis font when bold).
  wxStaticText* NewLabel(int id,
                         const wxString& text,
                         const wxSize& size,
                         long style,
                         bool bold = false);
  // A text entry of window name "text", empty, with the widget font.
  wxTextCtrl* NewEntry(int id, const wxSize& size, long style);
  static void SetTip(wxWindow* window, const wxString& tooltip);
  // Label (right gap 5) and data widget (right gap 2) in a row with a
  // 1-pixel border; the data widget alone, border 1, without a label.
  void AddLabelledRow(wxWindow* label, wxWindow* data);
  // The label (when given) and the text entry of a number row. The label
  // takes an id of its own unless it stays enabled; without a label the
  // entry is the full row wide, or the label column wide.
  void NewNumberRow(int ownerId,
                    const ruvoString& label,
                    bool keepLabelEnabled,
                    double ratio,
                    bool fullWidthWithoutLabel,
                    wxStaticText*& lab,
                    wxTextCtrl*& entry,
                    int& entryId);
  // The file-open, file-save and folder rows (binding mode 23, 24 or 25).
  void AddPickerRow(int id,
                    const ruvoString& label,
                    ruvoString* var,
                    int mode,
                    const ruvoString& wildcard,
                    const ruvoString& tooltip,
                    bool entryEnabled);

  ruvoObserver* m_Listener;
  wxBoxSizer* m_PanelSizer;
  long m_TextEntryStyle;
  wxFont m_EmphasisFont;
  wxFont m_WidgetFont;
  std::map<int, int> m_WidgetOwners;

  wxDECLARE_EVENT_TABLE();
};

#endif
