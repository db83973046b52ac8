#ifndef ruvoOpImporterVTK_h
#define ruvoOpImporterVTK_h

#include "ruvoOp.h"
#include "ruvoString.h"

class ruvoVME;
class ruvoVMEGeneric;
class ruvoVMEImage;
class ruvoVMELandmarkCloud;
class ruvoVMEMesh;
class ruvoVMEPolyline;
class ruvoVMESurface;
class ruvoVMEVolumeGray;
class ruvoVMEVolumeRGB;

// Reads one VTK legacy data file (ASCII or binary, any of the five data-set
// kinds) with the reader of its kind and wraps the data set in the first
// data-object type that accepts it: landmark cloud, polyline, surface,
// image, gray volume, colour volume, mesh, and a generic data object as the
// last resort. The result is tagged "VME_NATURE" = "NATURAL", named after
// the file and put under the input; it is the operation's output. Image
// data with a direction other than the identity keeps the identity in the
// data and gets the rotation as its pose; rectilinear axes given in
// decreasing order are put in increasing order together with their values.
// The operation holds one reference to each candidate it made; the tree
// keeps the accepted one alive.
class ruvoOpImporterVTK : public ruvoOp
{
public:
  ruvoObjectMacro(ruvoOpImporterVTK, ruvoOp);

  explicit ruvoOpImporterVTK(const char* label = "VTKImporter");
  // Releases every candidate.
  ~ruvoOpImporterVTK() override;

  // A new importer with the same label and file name.
  ruvoOp* Copy() override;
  // Asks for the file when none is set, imports it and stops with
  // OP_RUN_OK, or OP_RUN_CANCEL (no file, or the import failed).
  void OpRun() override;
  const char** GetIcon() override;
  // Every node.
  bool Accept(ruvoVME* node) override;
  // Sends the result to the listener; nothing else.
  void OpStop(int result) override;

  // Reads the file: 0 with the made data object as output and child of the
  // input; 1 (no output, the reason logged and, when no box may open,
  // printed as the console error block) when the file cannot be read or
  // gives no data set.
  virtual int Import();

  // The file to read (null clears it).
  void SetFileName(const char* name);
  const char* GetFileName() const { return m_File.GetCStr(); }

protected:
  // Releases the candidates of a previous import.
  void ReleaseCandidates();

  ruvoString m_File;
  // Folder the file dialog starts in.
  ruvoString m_FileDir;

  ruvoVMELandmarkCloud* m_VmeLandmarkCloud = nullptr;
  ruvoVMEPolyline* m_VmePolyLine = nullptr;
  ruvoVMESurface* m_VmeSurface = nullptr;
  ruvoVMEImage* m_VmeImage = nullptr;
  ruvoVMEVolumeGray* m_VmeGrayVol = nullptr;
  ruvoVMEVolumeRGB* m_VmeRGBVol = nullptr;
  ruvoVMEMesh* m_VmeMesh = nullptr;
  ruvoVMEGeneric* m_VmeGeneric = nullptr;
};

#endif
