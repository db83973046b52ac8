#include "ruvoVMEOutputSurface.h"

#include "ruvoDataPipe.h"
#include "ruvoGUI.h"
#include "ruvoVME.h"

#include <wx/intl.h>

#include <vtkImageData.h>
#include <vtkPolyData.h>

namespace {
ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}
} // namespace

ruvoVMEOutputSurface::ruvoVMEOutputSurface()
  : m_NumTriangles("0")
{
}

ruvoVMEOutputSurface::~ruvoVMEOutputSurface()
{
  SetTexture(nullptr);
}

vtkPolyData* ruvoVMEOutputSurface::GetSurfaceData()
{
  // Null when the node holds another kind of data set (a stored document
  // may give it one).
  return vtkPolyData::SafeDownCast(GetVTKData());
}

vtkImageData* ruvoVMEOutputSurface::GetTexture()
{
  // Asking the pipe for its data brings the data's information up to date.
  GetVTKData();
  return m_Texture;
}

void ruvoVMEOutputSurface::SetTexture(vtkImageData* texture)
{
  if (texture == m_Texture) {
    return;
  }
  if (texture != nullptr) {
    texture->Register(nullptr);
  }
  if (m_Texture != nullptr) {
    m_Texture->UnRegister(nullptr);
  }
  m_Texture = texture;
}

void ruvoVMEOutputSurface::Update()
{
  ruvoVMEOutput::Update();
  if (vtkPolyData* surface = GetSurfaceData()) {
    m_NumTriangles = static_cast<double>(surface->GetNumberOfPolys());
  } else {
    m_NumTriangles = "0";
  }
  if (m_Gui) {
    m_Gui->Update();
  }
}

ruvoGUI* ruvoVMEOutputSurface::CreateGui()
{
  Update();
  ruvoGUI* gui = ruvoVMEOutput::CreateGui();
  gui->Label(Tr("Triangles:"), &m_NumTriangles, true, false, false, 0.35);
  gui->Divider(0);
  return gui;
}
