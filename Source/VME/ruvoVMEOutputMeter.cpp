/*
 * Turns a meter node's last measure into distance and angle texts for its panel. Update runs the
 * base update first and then UpdateTexts, which only reads the stored results, so a caller using
 * UpdateTexts alone gets the measure of the node's latest update.
 */
#include "ruvoVMEOutputMeter.h"

#include "ruvoGUI.h"
#include "ruvoVMEMeter.h"

#include <wx/intl.h>

#include <cstdio>

namespace {

ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}

ruvoString NumberText(double value)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%.16g", value);
  return ruvoString(text);
}

} // namespace

void ruvoVMEOutputMeter::Update()
{
  ruvoVMEOutput::Update();
  UpdateTexts();
}

void ruvoVMEOutputMeter::UpdateTexts()
{
  ruvoVMEMeter* meter = ruvoVMEMeter::SafeDownCast(m_VME);
  if (meter == nullptr) {
    return;
  }
  const int mode = meter->GetMeterMode();
  if (mode == ruvoVMEMeter::POINT_DISTANCE || mode == ruvoVMEMeter::LINE_DISTANCE) {
    m_Distance = NumberText(meter->GetDistance());
    // The unused text is emptied so that a value from an earlier mode does not stay on the panel;
    // a failed distance reads "-1".
    m_Angle = "";
  } else if (mode == ruvoVMEMeter::LINE_ANGLE) {
    m_Distance = "";
    m_Angle = NumberText(meter->GetAngle());
  }
  if (m_Gui != nullptr) {
    m_Gui->Update();
  }
}

ruvoGUI* ruvoVMEOutputMeter::CreateGui()
{
  ruvoGUI* gui = ruvoVMEOutput::CreateGui();
  ruvoVMEMeter* meter = ruvoVMEMeter::SafeDownCast(m_VME);
  if (meter != nullptr) {
    m_Distance = NumberText(meter->GetDistance());
  }
  gui->Label(Tr("Distance:"), &m_Distance, true);
  if (meter != nullptr) {
    m_Angle = NumberText(meter->GetAngle());
  }
  gui->Label(Tr("Angle:"), &m_Angle, true);
  gui->Divider();
  return gui;
}
