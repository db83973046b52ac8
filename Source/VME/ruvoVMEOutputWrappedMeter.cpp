/*
 * Turns a wrapped meter's measurements into the texts its panel shows. Update and CreateGui both
 * fill the member strings from the node and leave the two end points to WritePoints. A node that
 * is not a wrapped meter leaves the strings as they are.
 */
#include "ruvoVMEOutputWrappedMeter.h"

#include "ruvoGUI.h"
#include "ruvoVMEWrappedMeter.h"

#include <wx/intl.h>

#include <cstdio>

namespace {

ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}

// Up to 16 significant digits without trailing zeros: 12.5 gives "12.5" and 0.1 gives "0.1".
ruvoString NumberText(double value)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%.16g", value);
  return ruvoString(text);
}

ruvoString PointText(const double* p)
{
  char text[128];
  std::snprintf(text, sizeof(text), "%.2f %.2f %.2f", p[0], p[1], p[2]);
  return ruvoString(text);
}

} // namespace

// Both entries exist from the start, as the text getters and the labels use indices 0 and 1
// unchecked.
ruvoVMEOutputWrappedMeter::ruvoVMEOutputWrappedMeter()
  : m_MiddlePoints(2)
{
}

// In the manual mode a single middle point fills both texts, since count - 1 is then 0; with no
// middle point both texts keep their earlier values.
void ruvoVMEOutputWrappedMeter::WritePoints()
{
  ruvoVMEWrappedMeter* meter = ruvoVMEWrappedMeter::SafeDownCast(m_VME);
  if (meter == nullptr) {
    return;
  }
  if (meter->GetWrapMode() != ruvoVMEWrappedMeter::MANUAL_WRAP) {
    m_MiddlePoints[0] = PointText(meter->GetFirstTangentPoint());
    m_MiddlePoints[1] = PointText(meter->GetLastTangentPoint());
    return;
  }
  const int count = meter->GetNumberOfMiddlePoints();
  if (count > 0) {
    m_MiddlePoints[0] = PointText(meter->GetMiddlePoint(0));
    m_MiddlePoints[1] = PointText(meter->GetMiddlePoint(count - 1));
  }
}

void ruvoVMEOutputWrappedMeter::Update()
{
  ruvoVMEOutput::Update();
  ruvoVMEWrappedMeter* meter = ruvoVMEWrappedMeter::SafeDownCast(m_VME);
  if (meter == nullptr) {
    return;
  }
  if (meter->GetMeterMode() == 0) {
    m_Distance = NumberText(meter->GetDistance());
    if (meter->GetNumberOfMiddlePoints() == 0) {
      return;
    }
    WritePoints();
    m_Angle = "";
  }
  if (m_Gui != nullptr) {
    m_Gui->Update();
  }
}

ruvoGUI* ruvoVMEOutputWrappedMeter::CreateGui()
{
  ruvoGUI* gui = ruvoVMEOutput::CreateGui();
  ruvoVMEWrappedMeter* meter = ruvoVMEWrappedMeter::SafeDownCast(m_VME);
  if (meter != nullptr) {
    m_Distance = NumberText(meter->GetDistance());
  }
  gui->Label(Tr("Distance:"), &m_Distance, true);
  WritePoints();
  gui->Label(Tr("First mp:"), &m_MiddlePoints[0], true);
  gui->Label(Tr("Last mp:"), &m_MiddlePoints[1], true);
  if (meter != nullptr) {
    m_Angle = NumberText(meter->GetAngle());
  }
  gui->Label(Tr("Angle:"), &m_Angle, true);
  gui->Divider();
  return gui;
}
