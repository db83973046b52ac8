/*
 * Keeps two separate name-to-image maps behind one shared instance; images are decoded when added,
 * and bitmaps are made afresh on each request.
 */
#include "ruvoPictureFactory.h"

#include "ruvoLog.h"
#include "ruvoTextMode.h"

namespace {
// Never set in this system: the interface's pictures are not in use.
bool g_PicsInitialized = false;

wxImage DecodeXPM(const char* const* xpm)
{
  // Null rows give an invalid image, which is still stored under its name. GetBmp then finds the
  // name and returns the null bitmap without logging.
  return xpm != nullptr ? wxImage(xpm) : wxImage();
}
} // namespace

ruvoPictureFactory* ruvoPictureFactory::GetPictureFactory()
{
  // Concurrent first calls create one instance; destroyed at process exit.
  static ruvoPictureFactory factory;
  return &factory;
}

bool ruvoPictureFactory::GetPicsInitialized()
{
  return g_PicsInitialized;
}

void ruvoPictureFactory::AddVmePic(const wxString& name, const char* const* xpm)
{
  m_VmePictures[name] = DecodeXPM(xpm);
}

wxImage ruvoPictureFactory::GetVmePic(const wxString& name) const
{
  auto it = m_VmePictures.find(name);
  return it != m_VmePictures.end() ? it->second : wxImage();
}

void ruvoPictureFactory::AddPic(const wxString& name, const char* const* xpm)
{
  m_Pictures[name] = DecodeXPM(xpm);
}

wxBitmap ruvoPictureFactory::GetBmp(const wxString& name) const
{
  auto it = m_Pictures.find(name);
  if (it == m_Pictures.end()) {
    ruvoLogMessage("ruvoPictureFactory: bmp with id = %s not found", name.utf8_string().c_str());
    return wxNullBitmap;
  }
  // The lookup comes first, so an unknown name is logged even when no GUI runs.
  if (!ruvoIsGUIAvailable() || !it->second.IsOk()) {
    return wxNullBitmap;
  }
  return wxBitmap(it->second, wxBITMAP_SCREEN_DEPTH);
}
