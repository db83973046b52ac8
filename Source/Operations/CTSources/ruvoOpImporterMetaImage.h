#ifndef ruvoOpImporterMetaImage_h
#define ruvoOpImporterMetaImage_h

#include "ruvoOp.h"
#include "ruvoString.h"

#include <cstddef>

class ruvoVME;
class ruvoVMEImage;
class ruvoVMEVolumeGray;

// Reads an image file (MetaImage ".mha"/".mhd") through ITK as a
// three-dimensional float image and makes it an image data object (one
// slice) or a gray volume. The image data keeps the file's spacing; the
// file's direction becomes the object's pose (rotation, no translation) and
// the origin is stored so that every voxel lands where the file puts it.
// Text meta-data become tags; the result is tagged "VME_NATURE" =
// "NATURAL", named after the file and put under the input; it is the
// operation's output. The operation holds one reference to each candidate
// it made.
class ruvoOpImporterMetaImage : public ruvoOp
{
public:
  ruvoObjectMacro(ruvoOpImporterMetaImage, ruvoOp);

  explicit ruvoOpImporterMetaImage(const char* label = "Importer Meta Image");
  // Releases the candidates.
  ~ruvoOpImporterMetaImage() override;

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
  // holds more than one channel per voxel.
  virtual int Import();

  void SetFileName(const char* name) { m_File = name != nullptr ? name : ""; }

  // Bytes of raw voxels each worker reads at a time (tests cutting a small
  // file into many pieces); 0 goes back to the default of 2 MiB.
  static void SetReadChunkForTesting(std::size_t bytes);
  const char* GetFileName() const { return m_File.GetCStr(); }

  // The file to read; set directly by the caller or through the setter.
  ruvoString m_File;

protected:
  void ReleaseCandidates();

  // Folder the file dialog starts in.
  ruvoString m_FileDir;
  ruvoVMEImage* m_VmeImage = nullptr;
  ruvoVMEVolumeGray* m_VmeVolume = nullptr;
};

#endif
