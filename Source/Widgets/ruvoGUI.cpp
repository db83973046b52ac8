/*
 * Builds the base of a settings panel: a vertical sizer that takes the rows, the widget ids that
 * tie controls to an owner's ids, and the route of events back to the owner. A row draws its ids
 * from one process-wide pool, and the panel records the owner id behind each. A control's event
 * goes from the event table through Forward to OnEvent, which swaps the id and calls the listener.
 * The destructor hands the recorded ids back to the pool. A panel made before there is a main
 * frame waits on a hidden parking frame.
 */
#include "ruvoGUI.h"

#include "ruvoEvent.h"
#include "ruvoGUIValidator.h"
#include "ruvoGetFrame.h"
#include "ruvoIds.h"
#include "ruvoLog.h"

#include <algorithm>
#include <deque>
#include <vector>

#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

namespace {
const char* const kSource = "Source\\Widgets\\ruvoGUI";

// Highest widget id that may be handed out: ids from MAXID upward are the
// framework's own and would not be translated back to owner ids.
constexpr int kLastWidgetId = MAXID - 1;
// Ids that OnEvent translates: MINID to MINID + 4095.
constexpr int kLastTranslatedId = MINID + 4095;
const char* const kNoIdLeft =
  "No widget id left: the widget ids from 13234 to 17328 are all held by open panels. The "
  "controls that could not get one show their values but do not report changes.";

// The widget ids of the process, shared by every panel. Fresh ids come from
// the counter; once it has reached the last id, the ids that destroyed
// panels gave back are handed out again, the longest free first. Made on
// first use and never destroyed, so panels may die during static clean-up.
struct WidgetIds
{
  int Counter = MINID;
  int Last = MINID;
  std::deque<int> Free;
  // Whether running out was shown to the user since ids were last free.
  bool Shown = false;

  // Ids still available, fresh and returned together. With nothing handed out this is 17328 -
  // 13233 = 4095; it reaches 0 when the counter is at its end and Free is empty.
  std::size_t Left() const
  {
    return static_cast<std::size_t>(kLastWidgetId - Counter) + Free.size();
  }
  // Needs Left() > 0, because front() on an empty deque is undefined; callers check first. The
  // first call returns 13234. Once returned ids are reused, Last can go down, so it is the most
  // recent id and not the highest.
  int Take()
  {
    if (Counter < kLastWidgetId) {
      Last = ++Counter;
    } else {
      Last = Free.front();
      Free.pop_front();
    }
    return Last;
  }
};

WidgetIds& TheWidgetIds()
{
  static WidgetIds* ids = new WidgetIds;
  return *ids;
}

// Logs every time and shows the error once until ids are free again.
void ReportNoIdLeft(int line)
{
  ruvoLogError(kSource, line, kNoIdLeft);
  WidgetIds& ids = TheWidgetIds();
  if (!ids.Shown) {
    // Set before the message is shown, so that a further failure while it is on screen does not
    // show a second one.
    ids.Shown = true;
    ruvoShowErrorMessage("%s", kNoIdLeft);
  }
}

// Hidden top-level window holding panels while no main frame exists. It
// never keeps the application alive.
class ParkingFrame : public wxFrame
{
public:
  ParkingFrame()
    : wxFrame(nullptr,
              wxID_ANY,
              wxEmptyString,
              wxDefaultPosition,
              wxDefaultSize,
              wxFRAME_NO_TASKBAR,
              "ruvoGUIParking")
  {
  }
  bool ShouldPreventAppExit() const override { return false; }
};

// The weak reference turns null when the frame is destroyed, so GetParkingWindow can test it and
// build a new frame instead of using a dangling pointer.
wxWeakRef<wxWindow>& ParkingRef()
{
  static wxWeakRef<wxWindow> parking;
  return parking;
}

wxWindow* DefaultParent()
{
  wxWindow* frame = ruvoGetFrame();
  return frame ? frame : ruvoGUI::GetParkingWindow();
}

// Clears the enabled state of each descendant itself, not just the inherited one, so enabling the
// panel again later does not bring its children back.
void DisableTree(wxWindow* window)
{
  for (wxWindow* child : window->GetChildren()) {
    child->Disable();
    DisableTree(child);
  }
}
} // namespace

ruvoGUI::ruvoGUI(ruvoObserver* listener)
  : ruvoGUIPanel(DefaultParent(),
                 wxID_ANY,
                 wxDefaultPosition,
                 wxDefaultSize,
                 wxCLIP_CHILDREN | wxBORDER_NONE | wxTAB_TRAVERSAL,
                 "panel")
  , m_Listener(listener)
  , m_PanelSizer(nullptr)
  , m_TextEntryStyle(wxBORDER_SIMPLE | wxTE_PROCESS_ENTER)
{
  m_PanelSizer = new wxBoxSizer(wxVERTICAL);
  // From here the window owns the sizer and deletes it.
  SetSizer(m_PanelSizer);
  m_PanelSizer->Fit(this);
  m_PanelSizer->SetSizeHints(this);

  m_WidgetFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  m_EmphasisFont = m_WidgetFont;
  m_EmphasisFont.SetPointSize(9);
  m_EmphasisFont.SetWeight(wxFONTWEIGHT_BOLD);

  Hide();
}

ruvoGUI::~ruvoGUI()
{
  // The widgets die with the panel: their ids can be handed out again.
  WidgetIds& ids = TheWidgetIds();
  for (const auto& entry : m_WidgetOwners) {
    // The map is keyed by offset from MINID, so key 1 gives back id 13234.
    ids.Free.push_back(entry.first + MINID);
  }
  if (!m_WidgetOwners.empty()) {
    ids.Shown = false;
  }
}

wxWindow* ruvoGUI::GetParkingWindow()
{
  wxWeakRef<wxWindow>& parking = ParkingRef();
  if (!parking) {
    parking = new ParkingFrame;
  }
  return parking;
}

int ruvoGUI::GetWidgetId(int ownerId)
{
  WidgetIds& ids = TheWidgetIds();
  // Checked before Take, which must not run on an empty pool. Nothing is recorded on failure, so
  // -1 never becomes a key in the map.
  if (ids.Left() == 0) {
    ReportNoIdLeft(__LINE__);
    return -1;
  }
  const int id = ids.Take();
  m_WidgetOwners[id - MINID] = ownerId;
  return id;
}

void ruvoGUI::GetRowIds(int ownerId, int count, int* ids)
{
  // A negative count becomes an empty vector; the overload below then neither reads the owners nor
  // writes any id.
  std::vector<int> owners(static_cast<size_t>(count > 0 ? count : 0), ownerId);
  GetRowIds(owners.data(), count, ids);
}

void ruvoGUI::GetRowIds(const int* ownerIds, int count, int* ids)
{
  // Tested for the whole row before any id is taken. With 2 ids left, a row of 3 gets -1 three
  // times and the 2 stay available for a smaller row.
  if (count > 0 && TheWidgetIds().Left() < static_cast<std::size_t>(count)) {
    ReportNoIdLeft(__LINE__);
    std::fill(ids, ids + count, wxID_ANY);
    return;
  }
  for (int i = 0; i < count; ++i) {
    ids[i] = GetWidgetId(ownerIds[i]);
  }
}

int ruvoGUI::GetOwnerId(int widgetId) const
{
  auto it = m_WidgetOwners.find(widgetId - MINID);
  return it == m_WidgetOwners.end() ? 0 : it->second;
}

int ruvoGUI::GetLastWidgetId()
{
  return TheWidgetIds().Last;
}

void ruvoGUI::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (!e) {
    return;
  }
  int id = e->GetId();
  // Ids outside the widget range, such as 4 and 16 of the Ok and Cancel buttons, pass through
  // unchanged. An id in the range that this panel did not record becomes 0.
  if (id >= MINID && id <= kLastTranslatedId) {
    id = GetOwnerId(id);
  }
  // The caller's event is changed in place, so after the call it holds the owner's id and this
  // panel as sender.
  e->SetSender(static_cast<void*>(this));
  e->SetId(id);
  if (m_Listener) {
    m_Listener->OnEvent(e);
  }
}

void ruvoGUI::Forward(int id, int arg)
{
  // The event lives on the stack, so a listener must not keep its address after OnEvent returns.
  ruvoEvent e(static_cast<void*>(this), id, arg);
  OnEvent(&e);
}

void ruvoGUI::OnListBox(wxCommandEvent& event)
{
  wxWindow* control = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (control) {
    if (auto* binding = dynamic_cast<ruvoGUIValidator*>(control->GetValidator())) {
      // The binding stores the selection first, so the owner's variable is already up to date when
      // the listener hears of the change.
      binding->TransferFromWindow();
    }
  }
  Forward(event.GetId(), event.GetSelection());
}

void ruvoGUI::OnListCtrl(wxListEvent& event)
{
  // The event table catches list selections with any id, so the range is tested here. Skip lets
  // other handlers see selections from foreign controls.
  if (event.GetId() < MINID || event.GetId() > MAXID) {
    event.Skip();
    return;
  }
  wxWindow* control = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (control) {
    if (auto* binding = dynamic_cast<ruvoGUIValidator*>(control->GetValidator())) {
      binding->TransferFromWindow();
    }
  }
  Forward(event.GetId(), static_cast<int>(event.GetIndex()));
}

void ruvoGUI::OnCheckListBox(wxCommandEvent& event)
{
  Forward(event.GetId(), event.GetInt());
}

void ruvoGUI::OnRadioButton(wxCommandEvent& event)
{
  Forward(event.GetId(), 0);
}

void ruvoGUI::OnSlider(wxCommandEvent&)
{
  // Slider moves are reported by the slider's binding; the command event
  // that follows them is swallowed here.
}

void ruvoGUI::OnMouseWheel(wxMouseEvent& event)
{
  Forward(GUI_MOUSE_WHEEL, event.GetWheelRotation());
}

void ruvoGUI::Update()
{
  TransferDataToWindow();
}

void ruvoGUI::Enable(int ownerId, bool enable)
{
  // These two buttons use the owner id directly as window id and have no entry in the map, so they
  // are looked up by it.
  if (ownerId == 4 || ownerId == 16) {
    if (wxWindow* button = FindWindow(ownerId)) {
      button->Enable(enable);
    }
    return;
  }
  // Only the widgets this panel recorded can belong to one of its owner ids.
  for (const auto& entry : m_WidgetOwners) {
    // No early exit on a match: several widgets of a row can share one owner id. FindWindow gives
    // null for a widget that was destroyed before the panel.
    if (entry.second == ownerId) {
      if (wxWindow* widget = FindWindow(entry.first + MINID)) {
        widget->Enable(enable);
      }
    }
  }
}

void ruvoGUI::DisableRecursive()
{
  Disable();
  DisableTree(this);
  Update();
}

void ruvoGUI::Add(wxWindow* window, int option, int flag, int border)
{
  if (!window) {
    return;
  }
  // The sizer lays out children of this panel, so the window must become one before it is added.
  window->Reparent(this);
  window->Show(true);
  m_PanelSizer->Add(window, option, flag, border);
}

void ruvoGUI::Add(wxSizer* sizer, int option, int flag, int border)
{
  if (sizer) {
    m_PanelSizer->Add(sizer, option, flag, border);
  }
}

void ruvoGUI::AddGui(ruvoGUI* other, int option, int flag, int border)
{
  if (!other) {
    return;
  }
  other->Reparent(this);
  other->FitGui();
  other->Update();
  other->Show(true);
  // Fitted again because filling the widgets can change the minimum height of the rows.
  other->FitGui();
  other->Show(true);
  Add(other, option, flag, border);
}

void ruvoGUI::FitGui()
{
  const int height = m_PanelSizer->GetMinSize().GetHeight();
  // The minimum size is set as well as the size, so that an enclosing sizer reserves the full
  // height of the rows.
  SetMinSize(wxSize(GUI_PANEL_WIDTH, height));
  SetSize(wxSize(GUI_PANEL_WIDTH, height));
}

void ruvoGUI::ReparentTo(wxWindow* parent)
{
  // The parking frame is never shown here, so a panel moved there stays off screen even though it
  // is marked as shown below.
  Reparent(parent ? parent : GetParkingWindow());
  FitGui();
  Update();
  Show(true);
}

ruvoGUI::RowWidths ruvoGUI::GetRowWidths(double ratio)
{
  if (ratio > 0.0 && ratio < 1.0) {
    // A ratio of 0.5 gives full = 99 (99.5 cut off), label = 89 and data = 105. Label and data add
    // up to 194, as do the default widths 55 and 139. Ratios outside the open interval, including
    // the usual 1.0, take the defaults.
    const int full = static_cast<int>(ratio * GUI_ROW_WIDTH);
    const int label = full - 10;
    return { label, 194 - label, full, wxST_NO_AUTORESIZE };
  }
  return { GUI_LABEL_WIDTH, GUI_DATA_WIDTH, GUI_ROW_WIDTH, wxALIGN_RIGHT | wxST_NO_AUTORESIZE };
}

wxBoxSizer* ruvoGUI::NewRow()
{
  // No window owns the row yet; the caller has to add it to a sizer, which then deletes it.
  return new wxBoxSizer(wxHORIZONTAL);
}

wxStaticText* ruvoGUI::NewLabel(int id,
                                const wxString& text,
                                const wxSize& size,
                                long style,
                                bool bold)
{
  wxStaticText* label =
    new wxStaticText(this, id, text, wxDefaultPosition, size, style, "staticText");
  label->SetFont(bold ? m_EmphasisFont : m_WidgetFont);
  return label;
}

wxTextCtrl* ruvoGUI::NewEntry(int id, const wxSize& size, long style)
{
  wxTextCtrl* entry = new wxTextCtrl(
    this, id, wxEmptyString, wxDefaultPosition, size, style, wxDefaultValidator, "text");
  entry->SetFont(m_WidgetFont);
  return entry;
}

void ruvoGUI::SetTip(wxWindow* window, const wxString& tooltip)
{
  // An empty text leaves the window's present tooltip alone.
  if (window && !tooltip.empty()) {
    window->SetToolTip(tooltip);
  }
}

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUI, ruvoGUIPanel)
  EVT_COMMAND_RANGE(MINID, MAXID, wxEVT_LISTBOX, ruvoGUI::OnListBox)
  EVT_LIST_ITEM_SELECTED(wxID_ANY, ruvoGUI::OnListCtrl)
  EVT_COMMAND_RANGE(MINID, MAXID, wxEVT_CHECKLISTBOX, ruvoGUI::OnCheckListBox)
  EVT_COMMAND_RANGE(MINID, MAXID, wxEVT_RADIOBUTTON, ruvoGUI::OnRadioButton)
  EVT_COMMAND_RANGE(MINID, MAXID, wxEVT_SLIDER, ruvoGUI::OnSlider)
  EVT_MOUSEWHEEL(ruvoGUI::OnMouseWheel)
wxEND_EVENT_TABLE()
