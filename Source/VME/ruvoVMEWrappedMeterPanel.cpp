/*
 * Builds the meter's panel and turns its widget events into changes of links, wrap mode and middle
 * points. The combo, check box and link buttons are bound to member variables, so the handler
 * recomputes from those members instead of reading the widgets. For middle points the list box is
 * the working copy: after a removal or a move the names list is read back from it, and the next
 * InternalUpdate follows that order. Nodes are picked by sending a request up the tree, and edits
 * that change the path ask for a camera update the same way.
 */
#include "ruvoVMEWrappedMeter.h"

#include "ruvoAbsLogicManager.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoIds.h"
#include "ruvoLog.h"
#include "ruvoTextMode.h"
#include "ruvoVMESurfaceParametric.h"

#include <wx/listbox.h>
#include <wx/msgdlg.h>

#include <string>

namespace {

ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}

bool AcceptAnyNode(ruvoVME* node)
{
  return node != nullptr;
}

// Narrows the chooser for the "WrappedVME" link only; UpdateAutomated itself asks for no more than
// an output that holds poly data.
bool AcceptParametricSurface(ruvoVME* node)
{
  return node != nullptr && node->IsA(typeid(ruvoVMESurfaceParametric));
}

} // namespace

void ruvoVMEWrappedMeter::EnableManualWidgets(bool enable)
{
  // Without a panel there is nothing to switch, and the node can still change modes.
  if (m_Gui == nullptr) {
    return;
  }
  for (int id : { ID_LISTBOX, ID_ADD_POINT, ID_REMOVE_POINT, ID_UP, ID_DOWN }) {
    m_Gui->Enable(id, enable);
  }
}

void ruvoVMEWrappedMeter::EnableModeWidgets()
{
  if (m_Gui == nullptr) {
    return;
  }
  // Mode 0 leaves the list and its buttons on, mode 1 the wrapped link and the side box, mode 2
  // the wrapped link alone. An unknown mode switches all of them off.
  EnableManualWidgets(m_WrapMode == MANUAL_WRAP);
  m_Gui->Enable(ID_WRAPPED_METER_LINK,
                m_WrapMode == AUTOMATED_WRAP || m_WrapMode == AUTOMATED_WRAP_BY_AXES);
  m_Gui->Enable(ID_WRAP_SIDE, m_WrapMode == AUTOMATED_WRAP);
}

ruvoGUI* ruvoVMEWrappedMeter::CreateGui()
{
  ruvoGUI* gui = ruvoVME::CreateGui();
  gui->SetListener(this);
  gui->Divider();
  const wxString modes[] = { wxGetTranslation("Manual"),
                             wxGetTranslation("Automated"),
                             wxGetTranslation("VKT_automated") };
  gui->Combo(ID_WRAP_MODE, Tr("Wrap"), &m_WrapMode, 3, modes, Tr("Choose the meter mode"));
  gui->Divider();
  // The buttons below get the addresses of these strings, so the names are brought up to date
  // first.
  RefreshLinkNames();
  gui->Button(
    ID_START_METER_LINK, &m_StartVmeName, Tr("Start"), Tr("Select the start vme for the meter"));
  gui->Button(
    ID_END1_METER_LINK, &m_EndVme1Name, Tr("End 1"), Tr("Select the end vme for point distance"));
  gui->Button(ID_WRAPPED_METER_LINK,
              &m_WrappedVmeName,
              Tr("Wrapped"),
              Tr("Select the vme representing Vme to be wrapped"));
  gui->Bool(ID_WRAP_SIDE, Tr("Reverse direction"), &m_WrapSide);
  gui->Label(Tr("MidPoints"), true);
  m_ListBox = gui->ListBox(ID_LISTBOX, wxEmptyString, 60);
  // The names the user edited since the last save win over the stored order.
  NamesFromOrderWhenEmpty();
  for (const ruvoString& name : m_MiddlePointNames) {
    m_ListBox->Append(wxString::FromUTF8(name.GetCStr()));
  }
  gui->TwoButtons(ID_ADD_POINT, ID_REMOVE_POINT, "Add", "Remove");
  gui->TwoButtons(ID_UP, ID_DOWN, "Up", "Down");
  gui->Divider();
  gui->Divider();
  gui->Divider();
  // Has to come before EnableModeWidgets, which returns at once while m_Gui is null.
  m_Gui = gui;
  EnableModeWidgets();
  InternalUpdate();
  return gui;
}

ruvoVME* ruvoVMEWrappedMeter::ChooseNode(const char* title, bool (*accept)(ruvoVME*))
{
  ruvoString text = Tr(title);
  ruvoEvent choose(this, VME_CHOOSE, &text);
  choose.SetNodeAccept(accept);
  // The answer is read from the event as soon as this call returns, so whoever handles it must set
  // the node before returning. The title is a local string and lives no longer than this method.
  ForwardUpEvent(&choose);
  return choose.GetVme();
}

void ruvoVMEWrappedMeter::ShowMessage(const char* text)
{
  if (ruvoCanShowDialogs()) {
    wxMessageBox(wxGetTranslation(wxString::FromUTF8(text)), wxGetTranslation("Message"), wxOK);
  } else {
    ruvoLogMessage("%s", text);
  }
}

void ruvoVMEWrappedMeter::NamesFromListBox()
{
  // Cleared before the list box is tested, so without a list box the names end up empty. The
  // callers get here only with a selected row, hence with a list box.
  m_MiddlePointNames.clear();
  if (m_ListBox == nullptr) {
    return;
  }
  for (unsigned int i = 0; i < m_ListBox->GetCount(); ++i) {
    m_MiddlePointNames.emplace_back(m_ListBox->GetString(i).utf8_str().data());
  }
}

void ruvoVMEWrappedMeter::AddMiddlePoint(ruvoVME* node)
{
  const wxString name = wxString::FromUTF8(node->GetName());
  // The name doubles as the link's name, so two middle points can't share one. The search ignores
  // case: "Knee" is refused when "knee" is listed.
  if (m_ListBox != nullptr && m_ListBox->FindString(name, false) != wxNOT_FOUND) {
    ShowMessage("Can't introduce vme with the same name");
    return;
  }
  // A reserved name would replace one of the meter's own links instead of adding a point.
  if (IsReservedName(node->GetName())) {
    ShowMessage(
      "Can't introduce vme with the name of StartVME or EndVME1 or EndVME2 or WrappedVME");
    return;
  }
  // Puts the name at the end of the names list; the row appended to the list box below keeps both
  // in the same order.
  SetMeterLink(node->GetName(), node);
  if (m_ListBox != nullptr) {
    m_ListBox->Append(name);
    m_ListBox->SetSelection(static_cast<int>(m_ListBox->GetCount()) - 1);
    m_ListBox->Update();
  }
  RefreshPanel();
  Modified();
  InternalUpdate();
  if (ruvoAbsLogicManager* manager = GetLogicManager()) {
    manager->CameraReset();
  }
  ruvoEvent camera(this, CAMERA_UPDATE);
  ForwardUpEvent(&camera);
  RefreshPanel();
}

void ruvoVMEWrappedMeter::RefreshPanel()
{
  if (m_Gui == nullptr) {
    return;
  }
  // The panel's refresh resets the list's selection: it is kept.
  const int selected = m_ListBox != nullptr ? m_ListBox->GetSelection() : wxNOT_FOUND;
  m_Gui->Update();
  if (m_ListBox != nullptr && selected != wxNOT_FOUND) {
    m_ListBox->SetSelection(selected);
  }
}

void ruvoVMEWrappedMeter::OnEvent(ruvoEventBase* event)
{
  // Only the panel speaks with these IDs.
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  // An event from another sender gets id 0 and goes on to the base class, so the cases below may
  // rely on e and m_Gui not being null.
  const bool fromPanel = e != nullptr && m_Gui != nullptr && e->GetSender() == m_Gui;
  const int id = fromPanel ? e->GetId() : 0;
  switch (id) {
    case ID_START_METER_LINK:
    case ID_END1_METER_LINK:
    case ID_WRAPPED_METER_LINK: {
      const bool wrapped = id == ID_WRAPPED_METER_LINK;
      ruvoVME* node =
        ChooseNode("Choose meter vme link", wrapped ? &AcceptParametricSurface : &AcceptAnyNode);
      if (node == nullptr) {
        return;
      }
      const char* link =
        id == ID_START_METER_LINK ? "StartVME" : (wrapped ? "WrappedVME" : "EndVME1");
      SetMeterLink(link, node);
      ruvoString& name =
        id == ID_START_METER_LINK ? m_StartVmeName : (wrapped ? m_WrappedVmeName : m_EndVme1Name);
      // Set by hand because the panel is refreshed before InternalUpdate reads the names from the
      // links again.
      name = node->GetName();
      RefreshPanel();
      InternalUpdate();
      return;
    }
    case ID_WRAP_MODE: {
      EnableModeWidgets();
      Modified();
      InternalUpdate();
      // The combo's own event is sent on as the camera request, so its old ID is lost from here
      // on.
      e->SetId(CAMERA_UPDATE);
      ForwardUpEvent(e);
      return;
    }
    case ID_WRAP_SIDE: {
      InternalUpdate();
      ruvoEvent camera(this, CAMERA_UPDATE);
      ForwardUpEvent(&camera);
      return;
    }
    case ID_ADD_POINT: {
      ruvoVME* node = ChooseNode("Choose a vme", &AcceptAnyNode);
      if (node != nullptr) {
        AddMiddlePoint(node);
      }
      return;
    }
    case ID_REMOVE_POINT: {
      const int selected = m_ListBox != nullptr ? m_ListBox->GetSelection() : wxNOT_FOUND;
      if (selected == wxNOT_FOUND) {
        return;
      }
      const std::string name =
        m_ListBox->GetString(static_cast<unsigned int>(selected)).ToStdString();
      RemoveMeterLink(name.c_str());
      m_ListBox->Delete(static_cast<unsigned int>(selected));
      // The row is gone by now, so reading the list box back drops the name and keeps the order of
      // the others.
      NamesFromListBox();
      Modified();
      InternalUpdate();
      ruvoEvent camera(this, CAMERA_UPDATE);
      ForwardUpEvent(&camera);
      return;
    }
    case ID_UP:
    case ID_DOWN: {
      const int selected = m_ListBox != nullptr ? m_ListBox->GetSelection() : wxNOT_FOUND;
      const int count = m_ListBox != nullptr ? static_cast<int>(m_ListBox->GetCount()) : 0;
      const int target = id == ID_UP ? selected - 1 : selected + 1;
      // With three rows, Up on row 0 gives target -1 and Down on row 2 gives 3; both are refused.
      // The test for no selection is needed as well, since wxNOT_FOUND is -1 and Down would turn
      // it into the valid row 0.
      if (selected == wxNOT_FOUND || target < 0 || target >= count) {
        return;
      }
      const wxString text = m_ListBox->GetString(static_cast<unsigned int>(selected));
      // Once the row is deleted, the target is its final index in both directions. Down on A in A,
      // B, C leaves B, C, and inserting at 1 gives B, A, C. The links stay as they are; only the
      // order changes.
      m_ListBox->Delete(static_cast<unsigned int>(selected));
      m_ListBox->Insert(text, static_cast<unsigned int>(target));
      m_ListBox->SetSelection(target);
      NamesFromListBox();
      Modified();
      InternalUpdate();
      if (id == ID_UP) {
        RefreshPanel();
      }
      ruvoEvent camera(this, CAMERA_UPDATE);
      ForwardUpEvent(&camera);
      return;
    }
    default:
      ruvoVME::OnEvent(event);
  }
}
