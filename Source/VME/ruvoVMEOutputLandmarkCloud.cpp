/*
 * Shows how many landmarks a cloud node holds, counting them from the node itself and not from its
 * poly data. Both Update and CreateGui recount before the panel shows the text.
 */
#include "ruvoVMEOutputLandmarkCloud.h"

#include "ruvoGUI.h"
#include "ruvoVMELandmarkCloud.h"

#include <wx/intl.h>

namespace {
ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}
} // namespace

ruvoVMEOutputLandmarkCloud::ruvoVMEOutputLandmarkCloud()
  : m_NumLandmarks("0")
{
}

void ruvoVMEOutputLandmarkCloud::UpdateNumberOfLandmarks()
{
  ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::SafeDownCast(m_VME);
  m_NumLandmarks = static_cast<double>(cloud != nullptr ? cloud->GetNumberOfLandmarks() : 0);
}

void ruvoVMEOutputLandmarkCloud::Update()
{
  // The base update is called directly, past the point-set one, whose vertex-cell count this
  // output does not use.
  ruvoVMEOutput::Update();
  UpdateNumberOfLandmarks();
  if (m_Gui) {
    m_Gui->Update();
  }
}

ruvoGUI* ruvoVMEOutputLandmarkCloud::CreateGui()
{
  UpdateNumberOfLandmarks();
  ruvoGUI* gui = ruvoVMEOutput::CreateGui();
  gui->Label(Tr("Points:"), &m_NumLandmarks, true);
  gui->Divider(0);
  return gui;
}
