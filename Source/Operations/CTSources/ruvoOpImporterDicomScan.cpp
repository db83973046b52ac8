#include "ruvoOpImporterDicom.h"

#include "ruvoDicomFileCheck.h"
#include "ruvoDicomImport.h"
#include "ruvoDicomSeries.h"
#include "ruvoDicomSlice.h"
#include "ruvoDicomSliceLog.h"
#include "ruvoDicomSlicePlacement.h"
#include "ruvoDicomStudy.h"
#include "ruvoDicomStudyList.h"
#include "ruvoFolderListing.h"
#include "ruvoGUI.h"
#include "ruvoGUIDicomSettings.h"
#include "ruvoLog.h"
#include "ruvoProgressBarHelper.h"

#include <gdcmDataSet.h>
#include <gdcmMediaStorage.h>
#include <gdcmPhotometricInterpretation.h>
#include <gdcmReader.h>
#include <gdcmTag.h>

#include <dcmtk/config/osconfig.h>

#include <dcmtk/dcmdata/dcuid.h>

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <sys/stat.h>

#include <vtkPlaneSource.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {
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
const gdcm::Tag kSOPClassUID(0x0008, 0x0016);
const gdcm::Tag kMediaStorageSOPClassUID(0x0002, 0x0002);
const gdcm::Tag kPixelSpacing(0x0028, 0x0030);
const gdcm::Tag kNominalScannedPixelSpacing(0x0018, 0x2010);
const gdcm::Tag kImagerPixelSpacing(0x0018, 0x1164);
const gdcm::Tag kSeriesNumber(0x0020, 0x0011);
const gdcm::Tag kGantryDetectorTilt(0x0018, 0x1120);
const gdcm::Tag kRescaleIntercept(0x0028, 0x1052);
const gdcm::Tag kRescaleSlope(0x0028, 0x1053);
// Multi-frame files: the frame count, what the frames step through and the
// spacing between them (the placement reads the functional groups itself).
const gdcm::Tag kNumberOfFrames(0x0028, 0x0008);
const gdcm::Tag kFrameIncrementPointer(0x0028, 0x0009);
const gdcm::Tag kSpacingBetweenSlices(0x0018, 0x0088);
const char* const kSource = "Source\\Operations\\ruvoOpImporterDicom";

// The name of a storage class (its UID when dcmtk has no name for it), or
// "no storage class" without one.
std::string StorageName(const ruvoString& sopClass)
{
  const std::string uid = ruvoDicomImport::Written(sopClass);
  return uid.empty() ? "no storage class" : dcmFindNameOfUID(uid.c_str(), uid.c_str());
}

// The name of a storage class that holds no image of a series, or empty
// (an image class, or one GDCM does not know). A segmentation holds labels
// on the series' grid, not an image of it.
std::string NonImageStorageName(const ruvoString& sopClass)
{
  const std::string uid = ruvoDicomImport::Written(sopClass);
  if (uid.empty()) {
    return std::string();
  }
  const gdcm::MediaStorage::MSType type = gdcm::MediaStorage::GetMSType(uid.c_str());
  if (type == gdcm::MediaStorage::MS_END ||
      (gdcm::MediaStorage::IsImage(type) && type != gdcm::MediaStorage::SegmentationStorage)) {
    return std::string();
  }
  return StorageName(sopClass);
}

// A PhotometricInterpretation that is given but names no colour model GDCM
// knows.
bool IsUnknownPhotometric(const ruvoString& value)
{
  typedef gdcm::PhotometricInterpretation PI;
  const std::string text = ruvoDicomImport::Written(value);
  const PI::PIType type = PI::GetPIType(text.c_str());
  return !text.empty() && (type == PI::PI_END || type == PI::UNKNOWN);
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

// What the header read of one file gives: its slices as placed, and more.
struct SliceHeader : ruvoDicomSlicePlacement::Placed
{
  // The text of an unreadable ImagePositionPatient as written (empty when
  // the file gives none).
  std::string WrittenPosition;
  // Why the file gives no slice, as logged.
  std::string Skipped;
  // Its SeriesInstanceUID as the file check read it (empty where it could
  // not), and whether it holds no image (by its storage class): a file
  // set aside is a slice of its series unless it holds no image.
  std::string SeriesInstanceUID;
  bool NoImage = false;
};

// A skipping message without its leading "Warning: ", as a reason.
std::string Reason(std::string message)
{
  const std::string warning = "Warning: ";
  if (message.compare(0, warning.size(), warning) == 0) {
    message.erase(0, warning.size());
  }
  return message;
}

// The header record of one file (no settings asked), or none; messages go
// to the log.
void ReadSliceHeader(const char* fileName, SliceHeader& header, ruvoDicomSliceLog& log)
try {
  std::string reason;
  ruvoDicomFileCheck::Contents contents;
  const bool passed =
    ruvoDicomFileCheck::Check(fileName, ruvoDicomFileCheck::HEADER, reason, &contents);
  // The UID as a slice's text compares: up to its first NUL, no padding.
  header.SeriesInstanceUID =
    ruvoDicomImport::Written(ruvoString(contents.SeriesInstanceUID.c_str()));
  if (!passed) {
    header.NoImage = !NonImageStorageName(ruvoString(contents.SopClass.c_str())).empty();
    log.Message(
      "Warning: File <%s> can not be opened and will be skipped: %s", fileName, reason.c_str());
    return;
  }
  const std::set<gdcm::Tag> tags = { kSOPClassUID,
                                     kStudyInstanceUID,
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
                                     kModality,
                                     kNumberOfFrames,
                                     kFrameIncrementPointer,
                                     kSpacingBetweenSlices,
                                     kPixelSpacing,
                                     kNominalScannedPixelSpacing,
                                     kImagerPixelSpacing,
                                     kRescaleIntercept,
                                     kRescaleSlope,
                                     kSeriesNumber,
                                     kGantryDetectorTilt };
  gdcm::Reader reader;
  header.Deflated = contents.Deflated;
  const std::string refusal = ruvoDicomImport::ReadSelectedTags(
    reader, fileName, tags, contents.Deflated, contents.Inflated.get());
  if (!refusal.empty()) {
    log.Message("%s", refusal.c_str());
    return;
  }
  const gdcm::DataSet& dataSet = reader.GetFile().GetDataSet();
  // Plans, structure sets, reports, directories and the like sit beside
  // the images in exported folders. A directory names its class in the
  // meta header only.
  ruvoString sopClass = ruvoOpImporterDicom::DicomTagAsString(kSOPClassUID, dataSet);
  if (sopClass.IsEmpty()) {
    sopClass =
      ruvoOpImporterDicom::DicomTagAsString(kMediaStorageSOPClassUID, reader.GetFile().GetHeader());
  }
  std::string nonImage = NonImageStorageName(sopClass);
  const bool sized = ruvoDicomImport::ReadUnsignedShort(kRows, dataSet) *
                       ruvoDicomImport::ReadUnsignedShort(kColumns, dataSet) !=
                     0;
  if (nonImage.empty() && !contents.PixelData && !sized) {
    // A class without pixels that GDCM does not know (a colour palette).
    nonImage = StorageName(sopClass);
  }
  if (!nonImage.empty()) {
    header.NoImage = true;
    log.Message(
      "Warning: File <%s> holds no image (%s) and will be skipped", fileName, nonImage.c_str());
    return;
  }
  if (!contents.PixelData) {
    log.Message("Warning: File <%s> can not be opened and will be skipped: no pixel data",
                fileName);
    return;
  }

  std::unique_ptr<ruvoDicomSlice> slice(new ruvoDicomSlice);
  slice->FileName = fileName;
  slice->Modality = ruvoOpImporterDicom::DicomTagAsString(kModality, dataSet);
  slice->StudyInstanceUID = ruvoOpImporterDicom::DicomTagAsString(kStudyInstanceUID, dataSet);
  slice->SeriesInstanceUID = ruvoOpImporterDicom::DicomTagAsString(kSeriesInstanceUID, dataSet);
  slice->AcquisitionNumber = ruvoOpImporterDicom::DicomTagAsString(kAcquisitionNumber, dataSet);
  slice->ImageType = ruvoOpImporterDicom::DicomTagAsString(kImageType, dataSet);
  slice->SeriesDescription = ruvoOpImporterDicom::DicomTagAsString(kSeriesDescription, dataSet);
  slice->SeriesNumber =
    ruvoDicomImport::Written(ruvoOpImporterDicom::DicomTagAsString(kSeriesNumber, dataSet));
  slice->GantryTilt =
    ruvoDicomImport::Written(ruvoOpImporterDicom::DicomTagAsString(kGantryDetectorTilt, dataSet));
  slice->PatientName = ruvoOpImporterDicom::DicomTagAsString(kPatientName, dataSet);
  slice->PhotometricInterpretation =
    ruvoOpImporterDicom::DicomTagAsString(kPhotometricInterpretation, dataSet);
  // Its values index colour tables: no density of any kind.
  if (ruvoDicomImport::Written(slice->PhotometricInterpretation) == "PALETTE COLOR") {
    log.Message("Warning: File <%s> holds no gray image (PALETTE COLOR) and will be skipped",
                fileName);
    return;
  }
  // GDCM would read a colour model it does not know as MONOCHROME2.
  if (IsUnknownPhotometric(slice->PhotometricInterpretation)) {
    log.Message("Warning: File <%s> holds an image in an unknown PhotometricInterpretation (%s) "
                "and will be skipped",
                fileName,
                ruvoDicomImport::Written(slice->PhotometricInterpretation).c_str());
    return;
  }
  slice->Rows = ruvoDicomImport::ReadUnsignedShort(kRows, dataSet);
  slice->Columns = ruvoDicomImport::ReadUnsignedShort(kColumns, dataSet);
  double triggerTime = 0.0;
  if (ruvoDicomImport::ParseDecimals(
        ruvoOpImporterDicom::DicomTagAsString(kTriggerTime, dataSet), &triggerTime, 1) == 1) {
    slice->TriggerTime = triggerTime;
  }
  int frames = 1;
  const ruvoString cardiac = ruvoOpImporterDicom::DicomTagAsString(kCardiacNumberOfImages, dataSet);
  if (std::sscanf(cardiac.GetCStr(), "%d", &frames) != 1 || frames < 1) {
    frames = 1;
  }
  slice->FrameCount = frames;

  if (slice->Rows * slice->Columns == 0) {
    log.Message("Warning: Wrong slice size on %s\nSkip Slice.", fileName);
    return;
  }

  const ruvoString position = ruvoOpImporterDicom::DicomTagAsString(kImagePositionPatient, dataSet);
  if (position.IsEmpty() || ruvoDicomImport::ParseDecimals(position, slice->Position, 3) != 3) {
    header.NoPosition = true;
    header.WrittenPosition = ruvoDicomImport::Written(position);
    slice->Position[0] = slice->Position[1] = slice->Position[2] = 0.0;
  }
  slice->PositionPlaces = ruvoDicomImport::DecimalPlaces(position);
  slice->PositionDigits = ruvoDicomImport::SignificantDigits(position);

  const ruvoString orientation =
    ruvoOpImporterDicom::DicomTagAsString(kImageOrientationPatient, dataSet);
  double cosines[6];
  if (!orientation.IsEmpty() && ruvoDicomImport::ParseDecimals(orientation, cosines, 6) == 6) {
    for (int i = 0; i < 6; ++i) {
      slice->Orientation[i] = cosines[i];
    }
  }
  slice->ComputeSliceFramePosition();
  std::string unreadable = ruvoDicomSlicePlacement::ReadPlainSpacing(fileName, dataSet, *slice);
  if (unreadable.empty()) {
    unreadable = ruvoDicomSlicePlacement::CheckPlainRescale(fileName, dataSet, *slice);
  }
  if (!unreadable.empty()) {
    log.Message("%s", unreadable.c_str());
    return;
  }
  int fileFrames = 1;
  const ruvoString numberOfFrames = ruvoOpImporterDicom::DicomTagAsString(kNumberOfFrames, dataSet);
  if (std::sscanf(numberOfFrames.GetCStr(), "%d", &fileFrames) != 1 || fileFrames < 1) {
    fileFrames = 1;
  }
  ruvoDicomSlicePlacement::SplitFrames(fileName, dataSet, fileFrames, *slice, header, log);
} catch (const std::exception& e) {
  header.Slices.clear();
  log.Message(
    "Warning: Cannot read tags from file:<%s>, this file will be skipped: %s", fileName, e.what());
}

// The slices of a header read (ownership passes), or none; a file without
// position is skipped or placed at (0, 0, 0) as the settings say (asked
// here, in file order).
std::vector<ruvoDicomSlice*> AcceptSliceHeader(SliceHeader& header, ruvoGUIDicomSettings* settings)
{
  std::vector<ruvoDicomSlice*> slices;
  if (!header.Slices.empty() && header.NoPosition) {
    const std::string file =
      std::string("File <") + header.Slices.front()->FileName.GetCStr() + "> gives " +
      (header.WrittenPosition.empty()
         ? std::string("no ImagePositionPatient")
         : "ImagePositionPatient [" + header.WrittenPosition + "], not three numbers,");
    if (!settings || settings->GetDCMImagePositionPatientChoice() != 1) {
      header.Skipped = "Warning: " + file + " and will be skipped";
      ruvoLogMessage("%s", header.Skipped.c_str());
      header.Slices.clear();
      return slices;
    }
    ruvoLogMessage("%s and is placed at (0, 0, 0), as the settings say", file.c_str());
  }
  for (std::unique_ptr<ruvoDicomSlice>& slice : header.Slices) {
    slices.push_back(slice.release());
  }
  header.Slices.clear();
  return slices;
}
} // namespace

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
  // Headers are read on every thread; slices join their series, and the
  // settings are asked, in file order.
  const int count = static_cast<int>(files.size());
  std::vector<SliceHeader> headers(files.size());
  // Whether a file gave a slice, and why the first file that gives none
  // was skipped.
  bool sliced = false;
  std::string firstSkipped;
  ruvoDicomSliceLog::ForEachInOrder(
    files.size(),
    [&](size_t i, ruvoDicomSliceLog& log, ruvoDicomSliceLog::Workspace& /*workspace*/) {
      ReadSliceHeader(files[i].c_str(), headers[i], log);
      if (headers[i].Slices.empty()) {
        headers[i].Skipped = log.GetFirstMessage();
      }
      return 0;
    },
    [&](size_t i, int /*result*/) {
      const std::vector<ruvoDicomSlice*> slices = AcceptSliceHeader(headers[i], GetSettings());
      for (ruvoDicomSlice* slice : slices) {
        m_StudyList->AddSlice(slice, GetSettings());
      }
      if (slices.empty() && firstSkipped.empty()) {
        firstSkipped = headers[i].Skipped;
      }
      if (slices.empty() && !headers[i].NoImage && !headers[i].SeriesInstanceUID.empty()) {
        m_SetAside.push_back({ headers[i].SeriesInstanceUID, Reason(headers[i].Skipped) });
      }
      sliced = sliced || !slices.empty();
      headers[i] = SliceHeader();
      progress.UpdateProgressBar(static_cast<int>(100LL * static_cast<int>(i) / count));
      return 0;
    });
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
  // Why: no file, series of one slice left out, or the first file
  // skipped, as its warning says.
  std::string why = Reason(firstSkipped);
  if (files.empty()) {
    why = "it holds no file";
  } else if (sliced) {
    why = "every series holds one slice, and the settings leave such series out (AutoVMEType)";
  } else if (why.empty()) {
    why = "no file gives a slice";
  }
  ruvoLogError(kSource, 350, ("No DICOM series in the folder: " + why).c_str());
  if (!IsTextMode()) {
    wxMessageBox(wxGetTranslation("No study found!"), wxGetTranslation("Confirm"), wxOK);
  }
  return false;
}

ruvoDicomSlice* ruvoOpImporterDicom::ReadDicomSlice(const char* fileName)
{
  SliceHeader header;
  ruvoDicomSliceLog log;
  ReadSliceHeader(fileName, header, log);
  log.Flush();
  std::vector<ruvoDicomSlice*> slices = AcceptSliceHeader(header, GetSettings());
  for (size_t i = 1; i < slices.size(); ++i) {
    delete slices[i];
  }
  return slices.empty() ? nullptr : slices.front();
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
  // Others of as many slices: the first found is used, and said so.
  std::vector<const ruvoDicomSeries*> tied;
  for (const ruvoDicomStudy* study : m_StudyList->Studies) {
    for (const ruvoDicomSeries* series : study->Series) {
      if (series != best && series->GetNumberOfSlices() == best->GetNumberOfSlices()) {
        tied.push_back(series);
      }
    }
  }
  if (!tied.empty()) {
    std::string names = best->Name();
    for (size_t i = 0; i < tied.size(); ++i) {
      names += (i + 1 < tied.size() ? ", " : " and ") + tied[i]->Name();
    }
    ruvoLogMessage("Warning: Dicom series %s hold %d slices each: using %s, the first found",
                   names.c_str(),
                   best->GetNumberOfSlices(),
                   best->Name().c_str());
  }
  m_SelectedStudy = bestStudy;
  SelectSeries(best);
  return 0;
}

std::string ruvoOpImporterDicom::GetSetAsideWarning() const
{
  const std::string uid =
    m_SelectedSeries ? ruvoDicomImport::Written(m_SelectedSeries->SeriesInstanceUID) : "";
  int count = 0;
  const SetAsideFile* first = nullptr;
  for (const SetAsideFile& file : m_SetAside) {
    if (!uid.empty() && file.SeriesInstanceUID == uid) {
      first = first ? first : &file;
      ++count;
    }
  }
  if (count == 0) {
    return std::string();
  }
  const std::string series = m_SelectedSeries->Name();
  if (count == 1) {
    return "The scan set aside 1 file of the DICOM series imported, " + series +
           ", and the volume is built without it: " + first->Reason;
  }
  return "The scan set aside " + std::to_string(count) + " files of the DICOM series imported, " +
         series + ", and the volume is built without them; the first: " + first->Reason;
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
  if (m_LoadPage) {
    CreateSliderPanels();
    CreateOutputPanel();
  }
  ShowSlice(0);
  m_LastShownSlice = 0;
  if (m_SlicePlane) {
    m_SlicePlane->SetOrigin(0, 0, 0);
    m_SlicePlane->SetPoint1(m_SliceBounds[1] - m_SliceBounds[0], 0, 0);
    m_SlicePlane->SetPoint2(0, m_SliceBounds[3] - m_SliceBounds[2], 0);
  }
  UpdatePageWindowing();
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
  if (m_NameGui) {
    m_NameGui->Update();
  }
}
