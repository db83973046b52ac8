#ifndef ruvoOpImporterScancoImageIO_h
#define ruvoOpImporterScancoImageIO_h

#include "ruvoAutoPointer.h"
#include "ruvoOp.h"
#include "ruvoString.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class ruvoProgressBarHelper;
class ruvoTagArray;
class ruvoVME;
class ruvoVMEVolumeGray;
class vtkImageData;

// Reads a Scanco micro-CT file (ISQ, AIM version 3 or AIM version 2) with
// its own parser: the header (and the AIM processing log) fills the header
// record, the voxels are read, decoded when compressed and rescaled to
// Hounsfield units (or the file's calibration), and a gray volume named
// after the file, carrying the header as 27 tags, is put under the input
// and made the output. Every header field is read with its declared size
// and only when it lies inside the bytes read; sizes and offsets are checked
// against the file's length, so a short or inconsistent file fails the
// import instead of reading beyond it. Voxel counts, physical and voxel
// sizes and the data offset are taken as written: one that no volume can
// have (a count or size of 0 or less, a field wider than it can be read)
// fails the import with the reason, rather than being replaced. An ISQ
// scout view (data type 9, or no physical size z) is no volume and is
// refused. Rescaled voxels keep the file's type where every rescaled value
// fits it and are otherwise held in the narrowest wider type that holds
// them all. An AIM block is placed from the origin; a position of the
// block in the scan other than 0 is warned about and kept as the volume's
// "Position" tag. The header record is the importer's own; callers read it
// as the volume's tags. The operation holds one reference to the volume it
// made and owns the header buffer, the header tags and the progress bar of
// one import.
class ruvoOpImporterScancoImageIO : public ruvoOp
{
public:
  ruvoObjectMacro(ruvoOpImporterScancoImageIO, ruvoOp);

  // Kinds of file the first bytes identify.
  enum FILE_KIND
  {
    SCANCO_UNKNOWN = 0,
    SCANCO_ISQ,
    SCANCO_AIM_V3,
    SCANCO_AIM_V2
  };

  explicit ruvoOpImporterScancoImageIO(const char* label = "Importer SCANCO");
  // Frees the header buffer; releases the volume and the tags.
  ~ruvoOpImporterScancoImageIO() override;

  // A new importer with the same label and file name.
  ruvoOp* Copy() override;
  // Asks for the file when none is set, imports it and stops with
  // OP_RUN_OK, or OP_RUN_CANCEL (no file, or the import failed).
  void OpRun() override;
  // Every node.
  bool Accept(ruvoVME* node) override;

  // Reads the file: 0 with the volume as output and child of the input; 1
  // (no output, the reason logged or shown) when the header cannot be read
  // or the voxel data are missing or cut short.
  int Import();

  void SetFileName(const char* name) { m_FileName = name != nullptr ? name : ""; }
  const char* GetFileName() const { return m_FileName.GetCStr(); }

  // The file to read; set directly by the caller or through the setter.
  ruvoString m_FileName;

  // The header tags of the last successful header reading (null before).
  ruvoTagArray* GetHeaderTags() { return m_HeaderTags; }

protected:
  // Header fields to their values before any reading.
  void ResetRecord();
  // Resets the record, reads and parses the header, derives the final
  // slope and intercept and makes the header tags. 0 on success, 1 on
  // failure (logged where the reason is worth a message).
  int ReadHeader();
  // Header layouts on the buffer read so far; they read the rest of the
  // header from `file` when it is longer. 0 on success.
  int ReadISQHeader(std::FILE* file, std::int64_t fileSize, std::size_t bytesRead);
  int ReadAIMHeader(std::FILE* file, std::int64_t fileSize, std::size_t bytesRead);
  // Key/value lines of the AIM processing log.
  void ParseAIMLog(std::size_t start, std::size_t size);
  // Makes the 27 header tags from the record.
  void MakeHeaderTags();
  // Reads, decodes and rescales the voxels into `image`'s scalars. 0 on
  // success, 1 when the data are cut short or unusable (reported).
  int ReadVoxels(vtkImageData* image);
  // Rescales the `count` voxels of `block` (malloc'd, of the record's
  // scalar type) with the record's slope and intercept, in place; a type
  // wider than the stored one grows the block. `type` becomes the type of
  // the result. 0 on success, 1 when no type holds the result (logged).
  int RescaleScalars(unsigned char*& block, std::int64_t count, int& type);
  // The scout-view reason of an ISQ header, empty for a volume.
  std::string ScoutView() const;
  // Releases the volume of an earlier import.
  void ReleaseVolume();

  // ---- Header record (reset by every header reading) ----
  char m_Version[18];
  char m_PatientName[42];
  int m_PatientIndex;
  int m_ScannerID;
  char m_CreationDate[32];
  char m_ModificationDate[32];
  double m_SliceThickness;
  double m_SliceIncrement;
  double m_DataRange[2];
  double m_MuScaling;
  int m_NumberOfSamples;
  int m_NumberOfProjections;
  double m_ScanDistance;
  double m_SampleTime;
  int m_ScannerType;
  int m_MeasurementIndex;
  int m_Site;
  int m_ReconstructionAlg;
  double m_ReferenceLine;
  double m_Energy;
  double m_Intensity;
  int m_RescaleType;
  char m_RescaleUnits[18];
  char m_CalibrationData[66];
  double m_RescaleSlope;
  double m_RescaleIntercept;
  double m_MuWater;
  // 0 none, 177 bit-packed, 178 two-value runs, 194 run pairs.
  int m_Compression;
  // Bytes before the voxel data.
  std::int64_t m_HeaderSize;
  std::int64_t m_Dimensions[3];
  double m_Spacing[3];
  double m_Origin[3];
  // VTK scalar type of the voxels (-1 while unknown).
  int m_ScalarType;
  // ISQ data type, and whether its physical size z is 0.
  int m_IsqDataType;
  bool m_IsqNoPhysicalZ;
  // AIM: the stored block's position in the scan's voxel grid.
  std::int64_t m_Position[3];
  // Which kind of file the last header reading found.
  int m_FileKind;

  // The whole header as read.
  std::vector<unsigned char> m_HeaderBuffer;
  ruvoAutoPointer<ruvoTagArray> m_HeaderTags;
  ruvoAutoPointer<ruvoVMEVolumeGray> m_Volume;
  std::unique_ptr<ruvoProgressBarHelper> m_Progress;
  // Folder the file dialog starts in.
  ruvoString m_FileDir;
};

#endif
