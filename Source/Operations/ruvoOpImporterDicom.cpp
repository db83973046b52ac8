#include "ruvoOpImporterDicom.h"

#include "ruvoDicomFileCheck.h"
#include "ruvoDicomSeries.h"
#include "ruvoDicomSlice.h"
#include "ruvoDicomStudy.h"
#include "ruvoDicomStudyList.h"
#include "ruvoFolderListing.h"
#include "ruvoGUIDicomSettings.h"
#include "ruvoIds.h"
#include "ruvoLog.h"
#include "ruvoLutPresets.h"
#include "ruvoMatrix.h"
#include "ruvoOpImporterDicomSliceAccHelper.h"
#include "ruvoProgressBarHelper.h"
#include "ruvoTagArray.h"
#include "ruvoTextMode.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEImage.h"
#include "ruvoVMEVolumeGray.h"
#include "vtkRUVOVolumeResample.h"

#include <gdcmAttribute.h>
#include <gdcmDataSet.h>
#include <gdcmFile.h>
#include <gdcmImage.h>
#include <gdcmImageReader.h>
#include <gdcmReader.h>
#include <gdcmRescaler.h>
#include <gdcmTag.h>
#include <gdcmTransferSyntax.h>

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkImageData.h>
#include <vtkLookupTable.h>
#include <vtkPointData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty2D.h>
#include <vtkRectilinearGrid.h>
#include <vtkSmartPointer.h>
#include <vtkTextMapper.h>
#include <vtkTextProperty.h>
#include <vtkTexture.h>

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {
const char* const kSource = "Source\\Operations\\ruvoOpImporterDicom";

// The standard header elements copied onto the result, in reading order.
struct TagRow
{
  const char* Name;
  uint16_t Group;
  uint16_t Element;
};
const TagRow kTagRows[] = {
  { "PatientsName", 0x0010, 0x0010 },
  { "PatientsSex", 0x0010, 0x0040 },
  { "PatientsBirthDate", 0x0010, 0x0030 },
  { "PatientsWeight", 0x0010, 0x1030 },
  { "PatientID", 0x0010, 0x0020 },
  { "PixelSpacing", 0x0028, 0x0030 },
  { "PatientsAge", 0x0010, 0x1010 },
  { "InstitutionName", 0x0008, 0x0080 },
  { "StudyDescription", 0x0008, 0x1030 },
  { "SeriesDescription", 0x0008, 0x103E },
  { "AcquisitionDate", 0x0008, 0x0022 },
  { "ProtocolName", 0x0018, 0x1030 },
  { "Modality", 0x0008, 0x0060 },
  { "Manufacturer", 0x0008, 0x0070 },
  { "ManufacturersModelName", 0x0008, 0x1090 },
  { "KVP", 0x0018, 0x0060 },
  { "XRayTubeCurrent", 0x0018, 0x1151 },
  { "FocalSpots", 0x0018, 0x1190 },
  { "FilterType", 0x0018, 0x1160 },
  { "SliceThickness", 0x0018, 0x0050 },
  { "TableHeight", 0x0018, 0x1130 },
  { "ExposureTime", 0x0018, 0x1150 },
  { "TotalCollimationWidth", 0x0018, 0x9307 },
  { "SpiralPitchFactor", 0x0018, 0x9311 },
  { "SpacingBetweenSlices", 0x0018, 0x0088 },
  { "ConvolutionKernel", 0x0018, 0x1210 },
};

// Header elements the folder scan reads.
const gdcm::Tag kStudyInstanceUID(0x0020, 0x000D);
const gdcm::Tag kSeriesInstanceUID(0x0020, 0x000E);
const gdcm::Tag kAcquisitionNumber(0x0020, 0x0012);
const gdcm::Tag kImagePositionPatient(0x0020, 0x0032);
const gdcm::Tag kImageOrientationPatient(0x0020, 0x0037);
const gdcm::Tag kImageType(0x0008, 0x0008);
const gdcm::Tag kTriggerTime(0x0018, 0x1060);
const gdcm::Tag kCardiacNumberOfImages(0x0018, 0x1090);
const gdcm::Tag kSeriesDescription(0x0008, 0x103E);
const gdcm::Tag kPatientName(0x0010, 0x0010);
const gdcm::Tag kPhotometricInterpretation(0x0028, 0x0004);
const gdcm::Tag kRows(0x0028, 0x0010);
const gdcm::Tag kColumns(0x0028, 0x0011);
const gdcm::Tag kModality(0x0008, 0x0060);
const gdcm::Tag kPixelSpacing(0x0028, 0x0030);
const gdcm::Tag kNominalScannedPixelSpacing(0x0018, 0x2010);
const gdcm::Tag kImagerPixelSpacing(0x0018, 0x1164);

// Decimal values separated by backslashes, read in the C locale; blanks
// around a value are ignored. The count of values read.
int ParseDecimals(const ruvoString& text, double* values, int maximum)
{
  const std::string s = text.GetCStr();
  int count = 0;
  size_t start = 0;
  while (count < maximum && start <= s.size()) {
    size_t end = s.find('\\', start);
    if (end == std::string::npos) {
      end = s.size();
    }
    size_t a = start;
    size_t b = end;
    while (a < b && (s[a] == ' ' || s[a] == '\t')) {
      ++a;
    }
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\0')) {
      --b;
    }
    if (a < b && s[a] == '+') {
      ++a;
    }
    double value = 0.0;
    const auto result = std::from_chars(s.data() + a, s.data() + b, value);
    if (a == b || result.ec != std::errc() || result.ptr != s.data() + b) {
      break;
    }
    values[count++] = value;
    start = end + 1;
  }
  return count;
}

// Unsigned 16-bit value of a US element, 0 when absent or empty.
int ReadUnsignedShort(const gdcm::Tag& tag, const gdcm::DataSet& dataSet)
{
  if (!dataSet.FindDataElement(tag)) {
    return 0;
  }
  const gdcm::DataElement& element = dataSet.GetDataElement(tag);
  const gdcm::ByteValue* bytes = element.GetByteValue();
  if (!bytes || bytes->GetLength() < 2) {
    return 0;
  }
  uint16_t value = 0;
  std::memcpy(&value, bytes->GetPointer(), sizeof value);
  return value;
}

// VTK scalar type of a rescaled GDCM pixel type; -1 when refused.
int VTKScalarType(gdcm::PixelFormat::ScalarType type)
{
  switch (type) {
    case gdcm::PixelFormat::UINT8:
      return VTK_UNSIGNED_CHAR;
    case gdcm::PixelFormat::INT8:
      return VTK_CHAR;
    case gdcm::PixelFormat::UINT12:
    case gdcm::PixelFormat::UINT16:
      return VTK_UNSIGNED_SHORT;
    case gdcm::PixelFormat::INT12:
    case gdcm::PixelFormat::INT16:
      return VTK_SHORT;
    case gdcm::PixelFormat::UINT32:
      return VTK_UNSIGNED_INT;
    case gdcm::PixelFormat::INT32:
      return VTK_INT;
    case gdcm::PixelFormat::FLOAT32:
      return VTK_FLOAT;
    case gdcm::PixelFormat::FLOAT64:
      return VTK_DOUBLE;
    default:
      return -1;
  }
}

// Uncompressed pixel data cut short by the end of the file: GDCM pads it
// silently, so compare the declared length with what the file holds.
// Compressed and deflated data fail in their decoders instead.
bool PixelDataIsComplete(const char* fileName, const gdcm::File& file)
{
  const gdcm::Tag pixelData(0x7fe0, 0x0010);
  const gdcm::TransferSyntax& syntax = file.GetHeader().GetDataSetTransferSyntax();
  if (syntax.IsEncapsulated() || syntax == gdcm::TransferSyntax::DeflatedExplicitVRLittleEndian) {
    return true;
  }
  const gdcm::DataSet& dataSet = file.GetDataSet();
  if (!dataSet.FindDataElement(pixelData)) {
    return false;
  }
  const gdcm::VL length = dataSet.GetDataElement(pixelData).GetVL();
  if (length.IsUndefined()) {
    return true;
  }
  gdcm::Reader probe;
  probe.SetFileName(fileName);
  const std::set<gdcm::Tag> skip = { pixelData };
  if (!probe.ReadUpToTag(pixelData, skip)) {
    return false;
  }
  struct stat info;
  if (::stat(fileName, &info) != 0) {
    return false;
  }
  const size_t start = probe.GetStreamCurrentPosition();
  return start + static_cast<size_t>(length) <= static_cast<size_t>(info.st_size);
}

bool IsFolder(const std::string& path)
{
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsSymbolicLink(const std::string& path)
{
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Every file under the folder, sorted per folder; hidden entries and linked
// folders (which could loop) are left out.
void ListFiles(const std::string& folder, std::vector<std::string>& files)
{
  std::vector<std::string> names;
  if (!ruvoFolderListing::List(folder.c_str(), names)) {
    return;
  }
  for (const std::string& name : names) {
    if (name.empty() || name[0] == '.') {
      continue;
    }
    std::string path = folder;
    if (path.empty() || path.back() != '/') {
      path += '/';
    }
    path += name;
    if (IsFolder(path)) {
      if (!IsSymbolicLink(path)) {
        ListFiles(path, files);
      }
    } else {
      files.push_back(path);
    }
  }
}
}

ruvoOpImporterDicom::ruvoOpImporterDicom(const char* label, bool singleVolume)
  : ruvoOp(label)
  , m_SingleVolume(singleVolume)
{
  m_OpType = OPTYPE_IMPORTER;
  m_Canundo = true;
}

ruvoOpImporterDicom::~ruvoOpImporterDicom()
{
  ClearStudies();
  if (m_TagArray) {
    m_TagArray->UnRegister(this);
    m_TagArray = nullptr;
  }
  if (m_SliceImage) {
    m_SliceImage->Delete();
  }
  if (m_SliceActor) {
    m_SliceActor->Delete();
  }
  if (m_SliceMapper) {
    m_SliceMapper->Delete();
  }
  if (m_SliceTexture) {
    m_SliceTexture->Delete();
  }
  if (m_SliceLookupTable) {
    m_SliceLookupTable->Delete();
  }
  if (m_TextActor) {
    m_TextActor->Delete();
  }
  if (m_TextMapper) {
    m_TextMapper->Delete();
  }
  if (m_BuiltOutput) {
    m_BuiltOutput->UnRegister(this);
    m_BuiltOutput = nullptr;
  }
}

const char** ruvoOpImporterDicom::GetIcon()
{
  // A stack of slices.
  static const char* icon[] = { "11 11 3 1",   "  c None",    ". c #000000", "o c #A0A0A0",
                                "   ........", "   .oooooo.", "  ........o", "  .oooooo.o",
                                " ........o.", " .oooooo.o.", "........o. ", ".oooooo.o. ",
                                ".oooooo..  ", ".oooooo.   ", "........   " };
  return icon;
}

ruvoOp* ruvoOpImporterDicom::Copy()
{
  ruvoOpImporterDicom* copy = new ruvoOpImporterDicom(m_Label.GetCStr(), m_SingleVolume);
  copy->m_Setting = m_Setting;
  return copy;
}

void ruvoOpImporterDicom::SetSettings(ruvoGUIDicomSettings* settings)
{
  m_Setting = settings;
}

ruvoGUIDicomSettings* ruvoOpImporterDicom::GetSettings() const
{
  return dynamic_cast<ruvoGUIDicomSettings*>(m_Setting);
}

bool ruvoOpImporterDicom::IsTextMode() const
{
  return m_TestMode || ruvoGetTextMode() || !ruvoCanShowDialogs();
}

bool ruvoOpImporterDicom::Accept(ruvoVME* node)
{
  if (!m_SingleVolume || !node) {
    return true;
  }
  ruvoVME* root = node->GetRoot();
  if (!root) {
    root = node;
  }
  std::vector<ruvoVME*> pending(1, root);
  while (!pending.empty()) {
    ruvoVME* current = pending.back();
    pending.pop_back();
    if (std::strcmp(current->GetTypeName(), "ruvoVMEVolumeGray") == 0) {
      return false;
    }
    for (int i = current->GetNumberOfChildren() - 1; i >= 0; --i) {
      pending.push_back(current->GetChild(i));
    }
  }
  return true;
}

void ruvoOpImporterDicom::OpDo()
{
  if (m_Output && m_Input && m_Output->GetParent() != m_Input) {
    m_Output->ReparentTo(m_Input);
  }
}

void ruvoOpImporterDicom::OpStop(int result)
{
  ClearStudies();
  if (m_TagArray) {
    m_TagArray->UnRegister(this);
    m_TagArray = nullptr;
  }
  ruvoOp::OpStop(result);
}

void ruvoOpImporterDicom::ClearStudies()
{
  delete m_StudyList;
  m_StudyList = nullptr;
  m_SelectedSeries = nullptr;
  m_SelectedStudy = -1;
}

void ruvoOpImporterDicom::SetCropBounds(const double bounds[4], bool crop)
{
  for (int i = 0; i < 4; ++i) {
    m_CropBounds[i] = bounds[i];
  }
  m_HasCropBounds = true;
  m_CropPage = crop;
}

ruvoString ruvoOpImporterDicom::DicomTagAsString(const gdcm::Tag& tag, const gdcm::DataSet& dataSet)
{
  if (!dataSet.FindDataElement(tag)) {
    return ruvoString("");
  }
  const gdcm::ByteValue* bytes = dataSet.GetDataElement(tag).GetByteValue();
  if (!bytes || !bytes->GetPointer()) {
    return ruvoString("");
  }
  const char* data = bytes->GetPointer();
  const size_t length = bytes->GetLength();
  const void* nul = std::memchr(data, '\0', length);
  const size_t used = nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : length;
  return ruvoString(std::string(data, used));
}

void ruvoOpImporterDicom::CreateSliceVTKPipeline()
{
  if (m_SliceActor) {
    return;
  }
  m_SliceLookupTable = vtkLookupTable::New();
  m_SliceTexture = vtkTexture::New();
  m_SliceTexture->InterpolateOn();
  // The textured plane itself (vtkPlaneSource) comes with the wizard's
  // render view; the console run needs none.
  m_SliceMapper = vtkPolyDataMapper::New();
  m_SliceActor = vtkActor::New();
  m_SliceActor->SetMapper(m_SliceMapper);
  m_SliceActor->SetTexture(m_SliceTexture);

  m_TextMapper = vtkTextMapper::New();
  m_TextMapper->GetTextProperty()->SetFontFamilyToArial();
  m_TextActor = vtkActor2D::New();
  m_TextActor->SetMapper(m_TextMapper);
  m_TextActor->SetPosition(3, 3);
  m_TextActor->GetProperty()->SetColor(0.8, 0, 0);
  m_TextActor->VisibilityOff();
  // The crop interactor of the interactive importer comes with its wizard.
}

bool ruvoOpImporterDicom::OpenDir(const char* folder)
{
  if (!folder || !ReadDirectory(folder)) {
    return false;
  }
  // The study and series lists of the wizard are not built here: the
  // first series of the first study is the selection.
  ruvoDicomStudy* study = m_StudyList->Studies.front();
  m_SelectedStudy = 0;
  SelectSeries(study->Series.front());
  return true;
}

bool ruvoOpImporterDicom::ReadDirectory(const char* folder)
{
  std::vector<std::string> files;
  ListFiles(folder, files);

  ruvoProgressBarHelper progress(m_Listener);
  progress.SetTextMode(IsTextMode());
  progress.InitProgressBar("Reading DICOM directory: please wait...");

  ClearStudies();
  m_StudyList = new ruvoDicomStudyList;
  const int count = static_cast<int>(files.size());
  for (int i = 0; i < count; ++i) {
    ruvoDicomSlice* slice = ReadDicomSlice(files[i].c_str());
    if (slice) {
      m_StudyList->AddSlice(slice, GetSettings());
    }
    progress.UpdateProgressBar(static_cast<int>(100LL * i / count));
  }
  progress.CloseProgressBar();

  ruvoGUIDicomSettings* settings = GetSettings();
  if (settings && settings->m_AutoVMEType != 0 && settings->m_VMEType == 0) {
    std::vector<ruvoDicomStudy*>& studies = m_StudyList->Studies;
    for (ruvoDicomStudy* study : studies) {
      std::vector<ruvoDicomSeries*>& series = study->Series;
      for (auto it = series.begin(); it != series.end();) {
        if ((*it)->GetNumberOfSlices() == 1) {
          delete *it;
          it = series.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto it = studies.begin(); it != studies.end();) {
      if ((*it)->Series.empty()) {
        delete *it;
        it = studies.erase(it);
      } else {
        ++it;
      }
    }
  }

  if (m_StudyList->GetNumberOfStudies() > 0) {
    ruvoLogMessage("Found %d Dicom series", m_StudyList->GetNumberOfSeries());
    return true;
  }
  if (!IsTextMode()) {
    wxMessageBox(wxGetTranslation("No study found!"), wxGetTranslation("Confirm"), wxOK);
  }
  return false;
}

ruvoDicomSlice* ruvoOpImporterDicom::ReadDicomSlice(const char* fileName)
try {
  std::string reason;
  if (!ruvoDicomFileCheck::Check(fileName, ruvoDicomFileCheck::HEADER, reason)) {
    ruvoLogMessage(
      "Warning: File <%s> can not be opened and will be skipped: %s", fileName, reason.c_str());
    return nullptr;
  }
  gdcm::Reader reader;
  reader.SetFileName(fileName);
  if (!reader.CanRead()) {
    ruvoLogMessage("File <%s> can not be opened and will be skipped", fileName);
    return nullptr;
  }
  const std::set<gdcm::Tag> tags = { kStudyInstanceUID,
                                     kSeriesInstanceUID,
                                     kAcquisitionNumber,
                                     kImagePositionPatient,
                                     kImageOrientationPatient,
                                     kImageType,
                                     kTriggerTime,
                                     kCardiacNumberOfImages,
                                     kSeriesDescription,
                                     kPatientName,
                                     kPhotometricInterpretation,
                                     kRows,
                                     kColumns,
                                     kModality };
  if (!reader.ReadSelectedTags(tags, true)) {
    ruvoLogMessage("Cannot read tags from file:<%s>, this file will be skipped", fileName);
    return nullptr;
  }
  const gdcm::DataSet& dataSet = reader.GetFile().GetDataSet();

  std::unique_ptr<ruvoDicomSlice> slice(new ruvoDicomSlice);
  slice->FileName = fileName;
  slice->Modality = DicomTagAsString(kModality, dataSet);
  slice->StudyInstanceUID = DicomTagAsString(kStudyInstanceUID, dataSet);
  slice->SeriesInstanceUID = DicomTagAsString(kSeriesInstanceUID, dataSet);
  slice->AcquisitionNumber = DicomTagAsString(kAcquisitionNumber, dataSet);
  slice->ImageType = DicomTagAsString(kImageType, dataSet);
  slice->SeriesDescription = DicomTagAsString(kSeriesDescription, dataSet);
  slice->PatientName = DicomTagAsString(kPatientName, dataSet);
  slice->PhotometricInterpretation = DicomTagAsString(kPhotometricInterpretation, dataSet);
  slice->Rows = ReadUnsignedShort(kRows, dataSet);
  slice->Columns = ReadUnsignedShort(kColumns, dataSet);
  double triggerTime = 0.0;
  if (ParseDecimals(DicomTagAsString(kTriggerTime, dataSet), &triggerTime, 1) == 1) {
    slice->TriggerTime = triggerTime;
  }
  int frames = 1;
  const ruvoString cardiac = DicomTagAsString(kCardiacNumberOfImages, dataSet);
  if (std::sscanf(cardiac.GetCStr(), "%d", &frames) != 1 || frames < 1) {
    frames = 1;
  }
  slice->FrameCount = frames;

  if (slice->Rows * slice->Columns == 0) {
    ruvoLogMessage("Wrong slice size on %s\nSkip Slice.", fileName);
    return nullptr;
  }

  const ruvoString position = DicomTagAsString(kImagePositionPatient, dataSet);
  if (!position.IsEmpty() && ParseDecimals(position, slice->Position, 3) == 3) {
    // Position read.
  } else {
    ruvoGUIDicomSettings* settings = GetSettings();
    if (!settings || settings->GetDCMImagePositionPatientChoice() != 1) {
      ruvoLogMessage("Cannot read Dicom tag ImagePositionPatient on %s\nSkip Slice.", fileName);
      return nullptr;
    }
    ruvoLogMessage("Cannot read Dicom tag ImagePositionPatient on %s\nUse default position.",
                   fileName);
    slice->Position[0] = slice->Position[1] = slice->Position[2] = 0.0;
  }

  const ruvoString orientation = DicomTagAsString(kImageOrientationPatient, dataSet);
  double cosines[6];
  if (!orientation.IsEmpty() && ParseDecimals(orientation, cosines, 6) == 6) {
    for (int i = 0; i < 6; ++i) {
      slice->Orientation[i] = cosines[i];
    }
  }
  slice->ComputeSliceFramePosition();
  return slice.release();
} catch (const std::exception& e) {
  ruvoLogMessage(
    "Cannot read tags from file:<%s>, this file will be skipped: %s", fileName, e.what());
  return nullptr;
}

int ruvoOpImporterDicom::SelectSeriesWithMostSlices()
{
  if (!m_StudyList) {
    return 1;
  }
  ruvoDicomSeries* best = nullptr;
  int bestStudy = -1;
  for (int s = 0; s < m_StudyList->GetNumberOfStudies(); ++s) {
    for (ruvoDicomSeries* series : m_StudyList->Studies[s]->Series) {
      if (!best || series->GetNumberOfSlices() > best->GetNumberOfSlices()) {
        best = series;
        bestStudy = s;
      }
    }
  }
  if (!best) {
    return 1;
  }
  m_SelectedStudy = bestStudy;
  SelectSeries(best);
  return 0;
}

void ruvoOpImporterDicom::SelectSeries(ruvoDicomSeries* series)
{
  if (!series || series == m_SelectedSeries) {
    return;
  }
  std::stable_sort(series->Slices.begin(),
                   series->Slices.end(),
                   [](const ruvoDicomSlice* a, const ruvoDicomSlice* b) {
                     if (a->TriggerTime != b->TriggerTime) {
                       return a->TriggerTime < b->TriggerTime;
                     }
                     return a->SliceFramePosition[2] < b->SliceFramePosition[2];
                   });
  m_SelectedSeries = series;
  const int n = series->GetNumberOfSlices();
  const int frames = std::max(1, series->FrameCount);
  m_ZStart = 0;
  m_ZEnd = n / frames - 1;
  ShowSlice(0);
  m_LastShownSlice = 0;
}

void ruvoOpImporterDicom::ShowSlice(int i)
{
  if (m_SliceImage) {
    m_SliceImage->Delete();
    m_SliceImage = nullptr;
  }
  if (!m_SelectedSeries || i < 0 || i >= m_SelectedSeries->GetNumberOfSlices()) {
    return;
  }
  const ruvoDicomSlice* slice = m_SelectedSeries->Slices[i];
  m_SliceImage = ReadSliceImage(slice);
  if (!m_SliceImage) {
    return;
  }
  m_SliceImage->GetBounds(m_SliceBounds);
  m_SliceImage->GetScalarRange(m_ScalarRange);
  m_Window[0] = std::min(m_Window[0], m_ScalarRange[0]);
  m_Window[1] = std::max(m_Window[1], m_ScalarRange[1]);

  double origin[3];
  m_SliceImage->GetOrigin(origin);
  if (m_TextMapper) {
    ruvoString info;
    info.Printf("Orientation: %f, %f, %f, %f, %f, %f \nPosition: %f, %f, %f",
                slice->Orientation[0],
                slice->Orientation[1],
                slice->Orientation[2],
                slice->Orientation[3],
                slice->Orientation[4],
                slice->Orientation[5],
                origin[0],
                origin[1],
                origin[2]);
    m_TextMapper->SetInput(info.GetCStr());
  }
  if (m_SliceTexture && m_SliceLookupTable) {
    m_SliceTexture->SetInputData(m_SliceImage);
    const bool inverted =
      ruvoString(slice->PhotometricInterpretation).FindFirst("MONOCHROME1") >= 0;
    const int preset = ruvoLutPresetNumber(inverted ? "gray reversed" : "gray");
    if (preset >= 0) {
      ruvoLutPreset(preset, m_SliceLookupTable);
    }
    m_SliceLookupTable->SetTableRange(m_ScalarRange);
    m_SliceLookupTable->Build();
    m_SliceTexture->SetColorModeToMapScalars();
    m_SliceTexture->SetLookupTable(m_SliceLookupTable);
  }
}

vtkImageData* ruvoOpImporterDicom::ReadSliceImage(const ruvoDicomSlice* slice)
try {
  if (!slice) {
    return nullptr;
  }
  const char* fileName = slice->FileName.GetCStr();
  // The file may have changed since the scan.
  std::string reason;
  if (!ruvoDicomFileCheck::Check(fileName, ruvoDicomFileCheck::WHOLE_FILE, reason)) {
    ruvoLogMessage("Failed on image reading of file: %s: %s", fileName, reason.c_str());
    return nullptr;
  }
  gdcm::ImageReader reader;
  reader.SetFileName(fileName);
  if (!reader.Read()) {
    ruvoLogMessage("Failed on image reading of file: %s", fileName);
    return nullptr;
  }
  if (!PixelDataIsComplete(fileName, reader.GetFile())) {
    ruvoLogMessage("Wrong size of slice image in file: %s", fileName);
    return nullptr;
  }
  const gdcm::Image& image = reader.GetImage();
  const gdcm::DataSet& dataSet = reader.GetFile().GetDataSet();

  // PixelSpacing is (row spacing, column spacing): the distance between
  // rows is the y spacing, between columns the x spacing.
  double spacing[2] = { 1.0, 1.0 };
  const gdcm::Tag spacingTags[] = { kPixelSpacing,
                                    kNominalScannedPixelSpacing,
                                    kImagerPixelSpacing };
  for (const gdcm::Tag& tag : spacingTags) {
    double values[2];
    const ruvoString text = DicomTagAsString(tag, dataSet);
    // A spacing that is not a positive size counts as unreadable.
    if (!text.IsEmpty() && ParseDecimals(text, values, 2) == 2 && values[0] > 0 && values[1] > 0 &&
        std::isfinite(values[0]) && std::isfinite(values[1])) {
      spacing[0] = values[1];
      spacing[1] = values[0];
      break;
    }
  }

  const int columns = slice->Columns;
  const int rows = slice->Rows;
  const gdcm::PixelFormat& format = image.GetPixelFormat();
  const size_t count = static_cast<size_t>(columns) * rows;
  if (image.GetNumberOfDimensions() < 2 || static_cast<int>(image.GetColumns()) != columns ||
      static_cast<int>(image.GetRows()) != rows || format.GetSamplesPerPixel() != 1) {
    ruvoLogMessage("Wrong size of slice image in file: %s", fileName);
    return nullptr;
  }

  const double intercept = image.GetIntercept();
  const double slope = image.GetSlope();
  // A value that is not a number counts as different.
  const bool rescale = !(slope == 1.0) || !(intercept == 0.0);
  gdcm::Rescaler rescaler;
  rescaler.SetIntercept(intercept);
  rescaler.SetSlope(slope);
  rescaler.SetPixelFormat(format);
  const gdcm::PixelFormat::ScalarType rescaledType =
    rescale ? rescaler.ComputeInterceptSlopePixelType() : format.GetScalarType();
  const int vtkType = VTKScalarType(rescaledType);
  if (vtkType < 0 || VTKScalarType(format.GetScalarType()) < 0) {
    ruvoLogMessage("Unsupported pixel scalar format: %s", fileName);
    return nullptr;
  }

  const size_t inputSize = format.GetPixelSize();
  const size_t bufferLength = image.GetBufferLength();
  if (bufferLength < count * inputSize) {
    ruvoLogMessage("Wrong size of slice image in file: %s", fileName);
    return nullptr;
  }
  std::vector<char> buffer(bufferLength);
  if (!image.GetBuffer(buffer.data())) {
    ruvoLogMessage("Failed on image reading of file: %s", fileName);
    return nullptr;
  }

  vtkSmartPointer<vtkImageData> output = vtkSmartPointer<vtkImageData>::New();
  output->SetExtent(0, columns - 1, 0, rows - 1, 0, 0);
  output->SetSpacing(spacing[0], spacing[1], 1.0);
  output->SetOrigin(slice->Position);
  output->AllocateScalars(vtkType, 1);
  vtkDataArray* scalars = output->GetPointData()->GetScalars();
  scalars->SetName("Scalars");
  char* target = static_cast<char*>(scalars->GetVoidPointer(0));
  const size_t outputBytes = count * scalars->GetDataTypeSize();

  // Only the first frame of a multi-frame file is the slice.
  if (rescale) {
    std::vector<char> rescaled(std::max(outputBytes, count * inputSize) * 2);
    if (!rescaler.Rescale(rescaled.data(), buffer.data(), count * inputSize)) {
      ruvoLogMessage("Error Could not Rescale on file %s", fileName);
      return nullptr;
    }
    std::memcpy(target, rescaled.data(), outputBytes);
  } else {
    std::memcpy(target, buffer.data(), outputBytes);
  }
  // The caller owns the image.
  output->Register(nullptr);
  return output.GetPointer();
} catch (const std::exception& e) {
  ruvoLogMessage("Failed on image reading of file: %s: %s", slice->FileName.GetCStr(), e.what());
  return nullptr;
}

void ruvoOpImporterDicom::CalculateCropExtent()
{
  if (!m_SliceImage) {
    m_CropFlag = false;
    return;
  }
  int extent[6];
  double spacing[3];
  m_SliceImage->GetExtent(extent);
  m_SliceImage->GetSpacing(spacing);
  double bounds[6];
  if (m_HasCropBounds) {
    for (int i = 0; i < 4; ++i) {
      bounds[i] = m_CropBounds[i];
    }
  } else {
    m_SliceImage->GetBounds(bounds);
  }
  // Bounds far outside any image clamp to a range an int holds.
  auto roundHalfAway = [](double a) {
    const double limit = 1e9;
    if (!(a > -limit)) {
      return static_cast<int>(-limit);
    }
    if (!(a < limit)) {
      return static_cast<int>(limit);
    }
    return static_cast<int>(a < 0 ? std::ceil(a - 0.5) : std::floor(a + 0.5));
  };
  m_CropExtent[0] = roundHalfAway(bounds[0] / spacing[0]);
  m_CropExtent[1] = roundHalfAway(bounds[1] / spacing[0]);
  m_CropExtent[2] = roundHalfAway(bounds[2] / spacing[1]);
  m_CropExtent[3] = roundHalfAway(bounds[3] / spacing[1]);
  m_CropExtent[4] = 0;
  m_CropExtent[5] = 0;
  m_CropFlag = false;
  if (m_CropPage) {
    for (int i = 0; i < 4; ++i) {
      if (m_CropExtent[i] != extent[i]) {
        m_CropFlag = true;
      }
    }
  }
}

void ruvoOpImporterDicom::ImportDicomTags()
try {
  if (!m_SelectedSeries || m_SelectedSeries->Slices.empty()) {
    return;
  }
  if (!m_TagArray) {
    m_TagArray = ruvoTagArray::New();
    m_TagArray->Register(this);
    m_TagArray->SetName("TagArray");
  }
  const char* fileName = m_SelectedSeries->Slices.front()->FileName.GetCStr();
  std::string reason;
  if (!ruvoDicomFileCheck::Check(fileName, ruvoDicomFileCheck::HEADER, reason)) {
    ruvoLogMessage("File <%s> can not be opened and will be skipped: %s", fileName, reason.c_str());
    return;
  }
  gdcm::Reader reader;
  reader.SetFileName(fileName);
  if (!reader.CanRead()) {
    ruvoLogMessage("File <%s> can not be opened and will be skipped", fileName);
    return;
  }
  std::set<gdcm::Tag> tags;
  for (const TagRow& row : kTagRows) {
    tags.insert(gdcm::Tag(row.Group, row.Element));
  }
  RequestExtraTags(tags);
  if (!reader.ReadSelectedTags(tags, true)) {
    ruvoLogMessage("Cannot read tags from file:<%s>, this file will be skipped", fileName);
    return;
  }
  const gdcm::DataSet& dataSet = reader.GetFile().GetDataSet();
  for (const TagRow& row : kTagRows) {
    const ruvoString value = DicomTagAsString(gdcm::Tag(row.Group, row.Element), dataSet);
    if (!value.IsEmpty()) {
      m_TagArray->SetTag(row.Name, value.GetCStr(), RUVO_STRING_TAG);
    }
  }
  ImportExtraTags(m_TagArray, dataSet);
  m_TagArray->SetTag("VME_NATURE", "NATURAL", RUVO_STRING_TAG);
} catch (const std::exception& e) {
  ruvoLogMessage("Cannot read the tags of the series: %s", e.what());
}

void ruvoOpImporterDicom::ComposeVMEName()
{
  if (!m_SelectedSeries || m_SelectedSeries->Slices.empty()) {
    return;
  }
  const ruvoDicomSlice* slice = m_SelectedSeries->Slices.front();
  std::string name = slice->Modality.GetCStr();
  if (!slice->SeriesDescription.IsEmpty() && m_NameDescription) {
    name += " ";
    name += slice->SeriesDescription.GetCStr();
  }
  if (!slice->PatientName.IsEmpty() && m_NamePatient) {
    std::string patient = slice->PatientName.GetCStr();
    std::replace(patient.begin(), patient.end(), '^', ' ');
    name += " ";
    name += patient;
  }
  if (m_NameSize) {
    char size[96];
    const int n = m_SelectedSeries->GetNumberOfSlices();
    if (m_SelectedSeries->FrameCount < 2) {
      std::snprintf(size, sizeof size, " %dx%dx%d", slice->Columns, slice->Rows, n);
    } else {
      std::snprintf(size,
                    sizeof size,
                    " %dx%dx%d f:%d",
                    slice->Columns,
                    slice->Rows,
                    n,
                    m_SelectedSeries->FrameCount);
    }
    name += size;
  }
  m_OutputName = name;
}

vtkImageData* ruvoOpImporterDicom::ResampleStack(vtkDataSet* data)
{
  vtkRectilinearGrid* grid = vtkRectilinearGrid::SafeDownCast(data);
  if (!grid) {
    return nullptr;
  }
  vtkDataArray* coordinates[3] = { grid->GetXCoordinates(),
                                   grid->GetYCoordinates(),
                                   grid->GetZCoordinates() };
  double origin[3];
  double spacing[3];
  int extent[6];
  double bounds[6];
  grid->GetBounds(bounds);
  for (int axis = 0; axis < 3; ++axis) {
    origin[axis] = coordinates[axis]->GetTuple1(0);
    double smallest = 1e299;
    for (vtkIdType i = 1; i < coordinates[axis]->GetNumberOfTuples(); ++i) {
      const double d =
        std::fabs(coordinates[axis]->GetTuple1(i) - coordinates[axis]->GetTuple1(i - 1));
      if (d != 0.0 && d < smallest) {
        smallest = d;
      }
    }
    // A single coordinate along an axis keeps unit spacing.
    spacing[axis] = smallest < 1e299 ? smallest : 1.0;
    extent[2 * axis] = 0;
    extent[2 * axis + 1] = static_cast<int>(
      std::floor((bounds[2 * axis + 1] - bounds[2 * axis]) / spacing[axis] + 1e-9));
  }
  double range[2];
  grid->GetScalarRange(range);

  vtkRUVOVolumeResample* resampler = vtkRUVOVolumeResample::New();
  resampler->SetVolumeOrigin(origin);
  resampler->SetVolumeAxisX(1, 0, 0);
  resampler->SetVolumeAxisY(0, 1, 0);
  resampler->SetZeroValue(0);
  resampler->SetWindow(range[1] - range[0]);
  resampler->SetLevel((range[0] + range[1]) / 2);
  resampler->SetInputData(grid);
  resampler->SetOutputExtent(extent);
  resampler->SetOutputSpacing(spacing);
  resampler->SetOutputScalarType(grid->GetPointData()->GetScalars()->GetDataType());
  resampler->AutoSpacingOff();
  resampler->Update();
  vtkImageData* result = vtkImageData::New();
  result->DeepCopy(resampler->GetOutput());
  resampler->Delete();
  return result;
}

int ruvoOpImporterDicom::BuildVMEVolume()
{
  if (!m_SelectedSeries || m_SelectedSeries->Slices.empty()) {
    ruvoLogError(kSource, 820, "No DICOM series to build a volume from");
    return 1;
  }
  ruvoGUIDicomSettings* settings = GetSettings();
  const int n = m_SelectedSeries->GetNumberOfSlices();
  const int frames = std::max(1, m_SelectedSeries->FrameCount);
  const int perFrame = n / frames;
  const int step = (IsTextMode() || !settings) ? 1 : std::max(1, settings->m_StepOfBuild + 1);
  const int zStart = std::max(0, m_ZStart);
  const int zEnd = std::min(m_ZEnd, perFrame - 1);
  if (perFrame < 1 || zEnd < zStart) {
    ruvoLogError(kSource, 830, "The DICOM series has no slice to build");
    return 1;
  }
  const int d = (zEnd - zStart + 1 + step - 1) / step;

  ruvoProgressBarHelper progress(m_Listener);
  progress.SetTextMode(IsTextMode());
  progress.InitProgressBar("Building volume: please wait...");

  ruvoVMEVolumeGray* volume = ruvoVMEVolumeGray::New();
  volume->Register(this);
  bool failed = false;
  for (int f = 0; f < frames && !failed; ++f) {
    const double t = m_SelectedSeries->Slices[f * perFrame]->TriggerTime;
    ruvoOpImporterDicomSliceAccHelper stack;
    stack.SetNumOfSlices(d);
    int h = 0;
    for (int k = zStart; k <= zEnd; k += step, ++h) {
      const ruvoDicomSlice* slice = m_SelectedSeries->Slices[k + f * perFrame];
      vtkImageData* image = ReadSliceImage(slice);
      if (!image) {
        ruvoLogMessage("Cannot build the volume: slice %s is unreadable",
                       slice->FileName.GetCStr());
        failed = true;
        break;
      }
      if (m_CropFlag) {
        image->Crop(m_CropExtent);
      }
      const int added = stack.AddSlice(h, image, slice);
      image->Delete();
      if (added != 0) {
        ruvoLogMessage("Cannot build the volume: slice %s does not match the series",
                       slice->FileName.GetCStr());
        failed = true;
        break;
      }
      progress.UpdateProgressBar(static_cast<int>(100LL * (f * d + h + 1) / (frames * d)));
    }
    if (failed) {
      break;
    }
    // Slices at one position give no volume.
    for (int i = 0; i + 1 < d; ++i) {
      if (stack.GetSlicePosition(i + 1) == stack.GetSlicePosition(i)) {
        ruvoLogMessage("Cannot build the volume: two slices lie at the same position");
        failed = true;
        break;
      }
    }
    if (failed) {
      break;
    }
    vtkDataSet* data = stack.GetNewOutput();
    if (!data) {
      failed = true;
      break;
    }
    if (settings && settings->m_AutoResample != 0 && vtkRectilinearGrid::SafeDownCast(data)) {
      vtkImageData* resampled = ResampleStack(data);
      data->Delete();
      data = resampled;
    }
    if (data) {
      volume->SetData(data, t, 2);
      data->Delete();
    }
  }
  progress.CloseProgressBar();
  if (failed) {
    volume->UnRegister(this);
    return 1;
  }

  ruvoMatrix pose;
  pose.SetFromDirectionCosines(m_SelectedSeries->Slices.front()->Orientation);
  volume->SetAbsMatrix(pose);
  if (m_TagArray) {
    volume->GetTagArray()->DeepCopy(m_TagArray);
  }
  volume->SetName(m_OutputName.GetCStr());

  if (m_BuiltOutput) {
    m_BuiltOutput->UnRegister(this);
  }
  m_BuiltOutput = volume;
  m_Output = volume;
  return OP_RUN_OK;
}

int ruvoOpImporterDicom::BuildVMEImages()
{
  ruvoGUIDicomSettings* settings = GetSettings();
  if (!settings || !m_SelectedSeries || m_SelectedSeries->Slices.empty()) {
    ruvoLogError(kSource, 910, "No DICOM series to build images from");
    return 1;
  }
  const int n = m_SelectedSeries->GetNumberOfSlices();
  const int frames = std::max(1, m_SelectedSeries->FrameCount);
  const int perFrame = n / frames;
  const int step = std::max(1, settings->m_StepOfBuild + 1);
  const int zStart = std::max(0, m_ZStart);
  const int zEnd = std::min(m_ZEnd, perFrame - 1);
  if (perFrame < 1 || zEnd < zStart) {
    ruvoLogError(kSource, 919, "The DICOM series has no slice to build");
    return 1;
  }

  ruvoProgressBarHelper progress(m_Listener);
  progress.SetTextMode(IsTextMode());
  progress.InitProgressBar("Building images: please wait...");

  // The framework has no group node type: a data-less generic node holds
  // the images.
  ruvoVMEGeneric* group = ruvoVMEGeneric::New();
  group->Register(this);
  ruvoString groupName;
  groupName.Printf("%s images", m_OutputName.GetCStr());
  group->SetName(groupName.GetCStr());
  if (m_Input) {
    group->ReparentTo(m_Input);
  }
  bool failed = false;
  for (int k = zStart; k <= zEnd && !failed; k += step) {
    ruvoVMEImage* item = ruvoVMEImage::New();
    item->Register(this);
    ruvoString name;
    name.Printf("%s s:%d", m_OutputName.GetCStr(), k);
    item->SetName(name.GetCStr());
    if (m_TagArray) {
      item->GetTagArray()->DeepCopy(m_TagArray);
    }
    for (int f = 0; f < frames; ++f) {
      const ruvoDicomSlice* slice = m_SelectedSeries->Slices[k + f * perFrame];
      vtkImageData* image = ReadSliceImage(slice);
      if (!image) {
        failed = true;
        break;
      }
      if (m_CropFlag) {
        image->Crop(m_CropExtent);
      }
      image->SetOrigin(
        slice->SliceFramePosition[0], slice->SliceFramePosition[1], slice->SliceFramePosition[2]);
      item->SetData(image, slice->TriggerTime, 0);
      image->Delete();
    }
    ruvoMatrix pose;
    pose.SetFromDirectionCosines(m_SelectedSeries->Slices[k]->Orientation);
    item->SetAbsMatrix(pose);
    if (!failed) {
      group->AddChild(item);
    }
    progress.UpdateProgressBar(static_cast<int>(100LL * k / n));
    item->UnRegister(this);
  }
  progress.CloseProgressBar();
  if (failed) {
    if (group->GetParent()) {
      group->GetParent()->RemoveChild(group);
    }
    group->UnRegister(this);
    return 1;
  }
  if (m_BuiltOutput) {
    m_BuiltOutput->UnRegister(this);
  }
  m_BuiltOutput = group;
  m_Output = group;
  return OP_RUN_OK;
}
