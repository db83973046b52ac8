/*
 * Runs the part shared by operations: passing events to a listener, committing or undoing an
 * output node, and showing a panel in a holder. The base's own events, and those its panel raises
 * through OnEvent, end in SendToListener, so a null listener silences them. ShowGui builds the
 * holder once and later calls only put the panel in again; HideGui clears both pointers, so a
 * second call, or the destructor after it, finds nothing to take down.
 */
#include "ruvoOp.h"

#include "ruvoAbsLogicManager.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUIHolder.h"
#include "ruvoGUILab.h"
#include "ruvoGUIPicButton.h"
#include "ruvoGetFrame.h"
#include "ruvoLog.h"
#include "ruvoVME.h"

#include <wx/app.h>
#include <wx/menuitem.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace {
const char* OperationLabel(ruvoOp* op)
{
  return op != nullptr ? op->GetLabel() : "";
}

// Event logs name operations by their label.
const bool g_LabelResolverRegistered = [] {
  ruvoEvent::SetOperationLabelResolver(&OperationLabel);
  return true;
}();

// An 11 x 11 picture of one transparent colour.
const char* g_EmptyIcon[] = { "11 11 1 1",   " \tc None",   "           ", "           ",
                              "           ", "           ", "           ", "           ",
                              "           ", "           ", "           ", "           ",
                              "           " };

// A disabled match does not end the search: its children and the remaining siblings are still
// visited. The starting window itself is not tested.
bool HasEnabledWindow(wxWindow* window, int id)
{
  for (wxWindow* child : window->GetChildren()) {
    if ((child->GetId() == id && child->IsEnabled()) || HasEnabledWindow(child, id)) {
      return true;
    }
  }
  return false;
}
}

ruvoOp::ruvoOp(const char* label)
  : m_Label(label != nullptr ? label : "")
{
  (void)g_LabelResolverRegistered;
}

ruvoOp::ruvoOp()
  : ruvoOp("default op name")
{
}

ruvoOp::~ruvoOp()
{
  // With a panel or holder still present this sends OP_HIDE_GUI, so a listener must outlive the
  // operation or be reset to null first.
  HideGui();
  m_Output = nullptr;
}

void ruvoOp::SendToListener(ruvoEventBase* event)
{
  if (m_Listener != nullptr) {
    m_Listener->OnEvent(event);
  }
}

void ruvoOp::OnEvent(ruvoEventBase* event)
{
  if (event == nullptr) {
    return;
  }
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (e != nullptr && e->GetId() == MINID) {
    ruvoString typeName(GetTypeName());
    ruvoEvent help(this, OPEN_HELP_PAGE, &typeName);
    SendToListener(&help);
    return;
  }
  SendToListener(event);
}

void ruvoOp::OpDo()
{
  ruvoLogMessage("Op Do :%s", m_Label.GetCStr());
  if (m_Output != nullptr) {
    m_Output->ReparentTo(m_Input);
    GetLogicManager()->CameraUpdate();
  }
}

void ruvoOp::OpUndo()
{
  if (m_Output != nullptr) {
    GetLogicManager()->VmeRemove(m_Output);
    GetLogicManager()->CameraUpdate();
  }
}

bool ruvoOp::OkEnabled()
{
  return m_Gui != nullptr && HasEnabledWindow(m_Gui, 4);
}

void ruvoOp::ForceStopWithOk()
{
  // Going through the virtual OnEvent lets a subclass's override see the request as it sees an
  // event from its panel.
  ruvoEvent event(this, OP_RUN_OK);
  OnEvent(&event);
}

void ruvoOp::ForceStopWithCancel()
{
  ruvoEvent event(this, OP_RUN_CANCEL);
  OnEvent(&event);
}

const char** ruvoOp::GetIcon()
{
  return g_EmptyIcon;
}

void ruvoOp::OpStop(int result)
{
  ruvoLogMessage("Stopping Op :%s\n", m_Label.GetCStr());
  // Disabled first, so that the panel takes no further clicks while the listener handles the
  // result.
  if (m_Gui != nullptr) {
    m_Gui->DisableRecursive();
  }
  ruvoEvent event(this, result);
  SendToListener(&event);
  // Members are read after the event, so the listener must not delete the operation while handling
  // it. A cancelled run keeps its disabled panel until HideGui or the destructor.
  if (result != OP_RUN_CANCEL && CanUndo()) {
    HideGui();
  }
}

void ruvoOp::ShowGui()
{
  if (m_Guih != nullptr) {
    // Already shown: bring the current panel into the holder.
    m_Guih->Put(m_Gui);
    return;
  }
  // Without a main frame the holder waits on the hidden parking window
  // until the application moves it.
  wxWindow* frame = ruvoGetFrame();
  m_Guih =
    new ruvoGUIHolder(frame != nullptr ? frame : ruvoGUI::GetParkingWindow(), -1, false, false);

  ruvoString typeName(GetTypeName());
  ruvoEvent query(this, HELP_PAGE_QUERY, &typeName);
  SendToListener(&query);
  // The listener answers through the event itself: an argument of 1 adds the button, whose MINID
  // event comes back to OnEvent.
  if (query.GetArg() == 1 && m_Guih->m_Top != nullptr && m_Guih->m_TopSizer != nullptr) {
    ruvoGUIPicButton* help = new ruvoGUIPicButton(m_Guih->m_Top, "OP_HELP", MINID, this);
    help->SetSize(16, 16);
    help->SetMinSize(wxSize(16, 16));
    m_Guih->m_TopSizer->Add(help, 0, wxRIGHT, 2);
    m_Guih->m_Top->Layout();
  }

  m_Guih->Put(m_Gui);

  if (m_Guih->m_Label != nullptr) {
    wxString title = " ";
    // Menu codes are dropped: the label "&Smooth" gives " Smooth parameters:".
    title += wxStripMenuCodes(wxString::FromUTF8(m_Label.GetCStr()));
    title += " parameters:";
    m_Guih->m_Label->SetLabel(title);
  }

  ruvoEvent show(this, OP_SHOW_GUI, static_cast<wxWindow*>(m_Guih));
  SendToListener(&show);
}

void ruvoOp::HideGui()
{
  if (m_Gui == nullptr && m_Guih == nullptr) {
    return;
  }
  // Sent while the holder still exists; the pointer is null when the panel was never shown.
  ruvoEvent hide(this, OP_HIDE_GUI, static_cast<wxWindow*>(m_Guih));
  SendToListener(&hide);
  if (m_Guih != nullptr) {
    // The panel goes with the holder. HideGui may run inside a click
    // handler of one of the panel's buttons, so the windows are destroyed
    // once that handler has returned.
    m_Guih->Hide();
    if (wxTheApp != nullptr) {
      wxTheApp->ScheduleForDestruction(m_Guih);
    } else {
      delete m_Guih;
    }
  }
  m_Guih = nullptr;
  m_Gui = nullptr;
}
