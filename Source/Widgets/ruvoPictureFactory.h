#ifndef ruvoPictureFactory_h
#define ruvoPictureFactory_h

#include <map>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/string.h>

// Process-wide registry of named pictures for the widget toolkit. Picture
// buttons ask it for bitmaps by name; the data-object factory may offer it one
// picture per data-object type. The one instance is made on first use and
// destroyed at process exit; it owns its images. The maps are used from the
// interface thread only.
class ruvoPictureFactory
{
public:
  // The single instance (creation is thread-safe).
  static ruvoPictureFactory* GetPictureFactory();

  // Whether the interface's pictures are in use; false in this system, so no
  // data-object type pictures are collected.
  static bool GetPicsInitialized();

  // Decodes the XPM rows and stores the image under the data-object type
  // name, replacing an image already stored under it.
  void AddVmePic(const wxString& name, const char* const* xpm);
  // The type picture stored under the name (an invalid image when none).
  wxImage GetVmePic(const wxString& name) const;

  // Decodes the XPM rows and stores the image as the picture served under the
  // name, replacing one already stored under it.
  void AddPic(const wxString& name, const char* const* xpm);

  // The picture stored under the name as a bitmap at screen depth; when the
  // name is unknown, logs "bmp with id = <name> not found" and returns the
  // null bitmap. With no GUI running no bitmap can be made: null bitmap.
  wxBitmap GetBmp(const wxString& name) const;

  ruvoPictureFactory(const ruvoPictureFactory&) = delete;
  ruvoPictureFactory& operator=(const ruvoPictureFactory&) = delete;

private:
  ruvoPictureFactory() = default;
  ~ruvoPictureFactory() = default;

  std::map<wxString, wxImage> m_Pictures;
  std::map<wxString, wxImage> m_VmePictures;
};

#endif
