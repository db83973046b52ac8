/*
 * Presents a node's image and keeps its bounds and in-plane size as texts. CreateGui refreshes
 * those texts first when the node has data, then hands their addresses to the labels, so a later
 * Update rewrites the strings and updates the panel.
 */
#include "ruvoVMEOutputImage.h"

#include "ruvoGUI.h"
#include "ruvoUtilities.h"

#include <wx/intl.h>
#include <wx/utils.h>

#include <vtkImageData.h>

namespace {
ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}
} // namespace

vtkImageData* ruvoVMEOutputImage::GetImageData()
{
  // Null when the node holds another kind of data set (a stored document
  // may give it one).
  return vtkImageData::SafeDownCast(GetVTKData());
}

void ruvoVMEOutputImage::Update()
{
  ruvoVMEOutput::Update();
  if (NodeHasData()) {
    FormatBounds(m_ImageBounds[0], m_ImageBounds[1], m_ImageBounds[2]);
    double b[6];
    GetVMELocalBounds(b);
    // Spans in local units, not pixel counts: x from 0 to 10 and y from -2 to 3 give "10 x 5".
    m_ImageSize.Printf(
      "%g x %g", ruvoRoundToPrecision(b[1] - b[0], 2), ruvoRoundToPrecision(b[3] - b[2], 2));
  }
  if (m_Gui) {
    m_Gui->Update();
  }
}

ruvoGUI* ruvoVMEOutputImage::CreateGui()
{
  wxBusyCursor wait;
  if (NodeHasData()) {
    Update();
  }
  ruvoGUI* gui = ruvoVMEOutput::CreateGui();
  gui->Label(Tr("Size:"), true);
  gui->Label(&m_ImageSize);
  gui->Label(Tr("Bounds:"), true);
  gui->Label(&m_ImageBounds[0]);
  gui->Label(&m_ImageBounds[1]);
  gui->Label(&m_ImageBounds[2]);
  return gui;
}
