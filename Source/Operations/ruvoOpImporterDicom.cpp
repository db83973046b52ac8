/*
 * Turns a folder of DICOM files into a gray volume or a group of images. The scan reads headers on
 * several threads into slices, which join studies and series in file order. Selecting a series
 * sorts its slices and shows the first, and a build then decodes the pixels through SliceReader,
 * crops them if asked and attaches tags, name and pose. OpenDir selects a series without a wizard,
 * while OpRun drives the same steps through wizard pages. A series must be selected before a
 * build, with crop extent, tags and name worked out in between.
 */
#include "ruvoOpImporterDicom.h"

#include "qxaMaterial.h"
#include "ruvoAssertGuard.h"
#include "ruvoDeviceButtonsPadMouse.h"
#include "ruvoDicomFileCheck.h"
#include "ruvoDicomSeries.h"
#include "ruvoDicomSlice.h"
#include "ruvoDicomStudy.h"
#include "ruvoDicomStudyList.h"
#include "ruvoEvent.h"
#include "ruvoFolderListing.h"
#include "ruvoGUI.h"
#include "ruvoGUIDicomSettings.h"
#include "ruvoGUIWizard.h"
#include "ruvoGUIWizardPageNew.h"
#include "ruvoIds.h"
#include "ruvoInteractorDICOMImporter.h"
#include "ruvoLog.h"
#include "ruvoLutPresets.h"
#include "ruvoMatrix.h"
#include "ruvoOpImporterDicomSliceAccHelper.h"
#include "ruvoProgressBarHelper.h"
#include "ruvoRWI.h"
#include "ruvoRWIBase.h"
#include "ruvoTagArray.h"
#include "ruvoTextMode.h"
#include "ruvoThreads.h"
#include "ruvoUtilities.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEImage.h"
#include "ruvoVMEVolumeGray.h"
#include "vtkRUVOVolumeResample.h"

#include <gdcmAttribute.h>
#include <gdcmDataSet.h>
#include <gdcmFile.h>
#include <gdcmImage.h>
#include <gdcmImageReader.h>
#include <gdcmMediaStorage.h>
#include <gdcmReader.h>
#include <gdcmRescaler.h>
#include <gdcmSequenceOfItems.h>
#include <gdcmTag.h>
#include <gdcmTransferSyntax.h>

#include <dcmtk/config/osconfig.h>

#include <dcmtk/dcmdata/dcuid.h>

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkImageData.h>
#include <vtkLookupTable.h>
#include <vtkPlaneSource.h>
#include <vtkPointData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty2D.h>
#include <vtkRectilinearGrid.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkTextMapper.h>
#include <vtkTextProperty.h>
#include <vtkTexture.h>

#include <wx/dirdlg.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/utils.h>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
const char* const kSource = "Source\\Operations\\ruvoOpImporterDicom";

// The standard header elements copied onto the result, in reading order.
struct TagRow
{
  // The name under which ImportDicomTags stores the value in the tag array. It is looked up by
  // this text, so changing one changes the key found on every imported result.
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
const gdcm::Tag kSOPClassUID(0x0008, 0x0016);
const gdcm::Tag kMediaStorageSOPClassUID(0x0002, 0x0002);
const gdcm::Tag kPixelSpacing(0x0028, 0x0030);
const gdcm::Tag kNominalScannedPixelSpacing(0x0018, 0x2010);
const gdcm::Tag kImagerPixelSpacing(0x0018, 0x1164);
const gdcm::Tag kRescaleIntercept(0x0028, 0x1052);
const gdcm::Tag kRescaleSlope(0x0028, 0x1053);
// Multi-frame files: the frame count, what the frames step through, the
// spacing between them, and the functional groups (shared and per frame)
// with the sequences that place a frame and rescale its values.
const gdcm::Tag kNumberOfFrames(0x0028, 0x0008);
const gdcm::Tag kFrameIncrementPointer(0x0028, 0x0009);
const gdcm::Tag kSliceVector(0x0054, 0x0080);
const gdcm::Tag kSpacingBetweenSlices(0x0018, 0x0088);
const gdcm::Tag kSharedGroups(0x5200, 0x9229);
const gdcm::Tag kPerFrameGroups(0x5200, 0x9230);
const gdcm::Tag kPlanePositionSequence(0x0020, 0x9113);
const gdcm::Tag kPlaneOrientationSequence(0x0020, 0x9116);
const gdcm::Tag kPixelMeasuresSequence(0x0028, 0x9110);
const gdcm::Tag kPixelValueTransformationSequence(0x0028, 0x9145);
// More frames than any volume holds: a damaged count.
const int kMaximumFrames = 65536;

// Decimal values separated by backslashes, read in the C locale; blanks
// around a value are ignored. The count of values read.
int ParseDecimals(const ruvoString& text, double* values, int maximum)
{
  // Reading stops at the first value that does not parse, so the count tells how many leading
  // entries of values were written and the rest stay untouched. For example "0.5\0.7 " gives 0.5
  // and 0.7 and returns 2, while "1\\2" returns 1 because the empty middle value ends the loop.
  // Callers therefore compare the count with the number they need.
  const std::string s = text.GetCStr();
  int count = 0;
  size_t start = 0;
  // The last value has no backslash behind it, so end becomes the text's size and start moves one
  // past it, which ends the loop. A start equal to the size is still let in: it is the empty value
  // after a trailing backslash, refused below.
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
    // std::from_chars accepts a leading minus but no leading plus, which DICOM decimal strings may
    // carry, so "+1.5" is read from its second character.
    if (a < b && s[a] == '+') {
      ++a;
    }
    double value = 0.0;
    const auto result = std::from_chars(s.data() + a, s.data() + b, value);
    // The number must fill the whole trimmed value: in "1.5mm" the parser stops at the first m, so
    // result.ptr differs from the end and the value is refused instead of being taken as 1.5.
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
  // Copied byte by byte because the element's buffer need not be aligned for a 16-bit read. The
  // bytes are taken in the machine's own order.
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
    // VTK has no 12-bit scalar type, so both 12-bit formats take the 16-bit type of the same sign.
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
  // The test is on positions in the file: where the pixel values start plus their declared length
  // must not pass the file's size. With a start at byte 1000 and a length of 524288, the file
  // needs at least 525288 bytes.
  const gdcm::DataSet& dataSet = file.GetDataSet();
  if (!dataSet.FindDataElement(pixelData)) {
    return false;
  }
  const gdcm::VL length = dataSet.GetDataElement(pixelData).GetVL();
  if (length.IsUndefined()) {
    return true;
  }
  // A second reader stops in front of the pixel values, so that its stream position gives the
  // offset at which they start. The reader that loaded the whole file has already moved past that
  // point.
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

// Deletes a VTK object and forgets it.
template<class T>
void ReleaseVTK(T*& object)
{
  if (object) {
    object->Delete();
    object = nullptr;
  }
}

// Runs GDCM work under the assertion guard (GDCM is built with its
// assertions on, and some fire on damaged files): true when it returned,
// else false with the assertion's text in `failure`. GDCM's objects must
// live outside the work; after a failure they are only destroyed.
bool GuardGdcm(const std::function<void()>& work, std::string& failure)
{
  // The work returns nothing, so callers capture variables by reference, set them inside and look
  // at them only after a true result. A C++ exception is a separate matter from an assertion: the
  // callers in this code that do file work have their own catch blocks for it.
  if (ruvoAssertGuard::Run(work, failure)) {
    return true;
  }
  failure = "GDCM: " + failure;
  return false;
}

// Reads the selected elements of the file under the assertion guard (of a
// deflated data set, in which GDCM cannot seek, every element up to the
// pixel data): an empty text, or the message that skips the file.
std::string ReadSelectedTags(gdcm::Reader& reader,
                             const char* fileName,
                             const std::set<gdcm::Tag>& tags,
                             bool deflated)
{
  reader.SetFileName(fileName);
  bool canRead = false;
  bool read = false;
  std::string failure;
  const std::string file = std::string("File <") + fileName + ">";
  if (!GuardGdcm(
        [&] {
          canRead = reader.CanRead();
          const gdcm::Tag pixelData(0x7fe0, 0x0010);
          // In the deflated case the reader walks the data set in order and leaves the pixel data
          // out, so more elements than asked for may be present afterwards. Callers look up their
          // tags one by one and are not disturbed by that.
          read = canRead && (deflated ? reader.ReadUpToTag(pixelData, { pixelData })
                                      : reader.ReadSelectedTags(tags, true));
        },
        failure)) {
    return file + " can not be opened and will be skipped: " + failure;
  }
  if (!canRead) {
    return file + " can not be opened and will be skipped";
  }
  if (!read) {
    return std::string("Cannot read tags from file:<") + fileName + ">, this file will be skipped";
  }
  return std::string();
}

// A text value without its trailing blanks and NULs.
std::string TrimmedValue(const ruvoString& value)
{
  std::string text = value.GetCStr();
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
    text.pop_back();
  }
  return text;
}

// The name of a storage class (its UID when dcmtk has no name for it), or
// "no storage class" without one.
std::string StorageName(const ruvoString& sopClass)
{
  const std::string uid = TrimmedValue(sopClass);
  // The UID is passed twice: the second argument is what dcmtk hands back when it knows no name,
  // so the message still identifies the class.
  return uid.empty() ? "no storage class" : dcmFindNameOfUID(uid.c_str(), uid.c_str());
}

// The name of a storage class that holds no image of a series, or empty
// (an image class, or one GDCM does not know). A segmentation holds labels
// on the series' grid, not an image of it.
std::string NonImageStorageName(const ruvoString& sopClass)
{
  const std::string uid = TrimmedValue(sopClass);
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

// stat follows links, so a link that points to a folder counts as a folder here. ListFiles relies
// on this together with IsSymbolicLink to leave out linked folders while keeping linked files.
bool IsFolder(const std::string& path)
{
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// lstat looks at the entry itself, not at what it points to, and so can tell a link from its
// target.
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
    // An entry with a leading dot is skipped before its path is examined, so a hidden folder is
    // not entered and nothing below it is listed.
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

// What the work on one slice logs, kept to be logged in slice order after
// work that ran on several threads: log messages, log calls, and the text
// libraries (GDCM, VTK) wrote to standard error meanwhile.
class SliceLog
{
public:
  // The text is formatted at once, because the arguments may be gone when the log is flushed, and
  // it is cut at 4095 characters. It is later passed through "%s", so a percent sign in a file
  // name is not taken for a format a second time. The attribute counts the hidden this pointer as
  // argument 1, which makes the format argument 2.
  void Message(const char* format, ...) RUVO_PRINTF_FORMAT(2, 3)
  {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const std::string message = text;
    m_Entries.push_back({ std::string(), [message] { ruvoLogMessage("%s", message.c_str()); } });
  }
  // The function runs later, in Flush, so whatever it captures by reference must still exist then.
  // LogMismatch captures the stack this way, and BuildVMEVolume keeps that stack alive until
  // ForEachInOrder has returned.
  void Call(std::function<void()> log) { m_Entries.push_back({ std::string(), std::move(log) }); }
  void Stream(const char* text, std::streamsize n)
  {
    // Libraries write a line in many small pieces. Pieces that follow one another are joined in a
    // single text entry, and a new one is begun only after a log call, which keeps text and
    // messages in the order they were made.
    if (m_Entries.empty() || m_Entries.back().Log) {
      m_Entries.push_back({ std::string(), nullptr });
    }
    m_Entries.back().Text.append(text, static_cast<size_t>(n));
  }
  // Logs everything in order, on the calling thread, and forgets it.
  void Flush()
  {
    for (const Entry& entry : m_Entries) {
      if (entry.Log) {
        entry.Log();
      } else {
        std::cerr << entry.Text << std::flush;
      }
    }
    m_Entries.clear();
  }

private:
  // Holds either stream text or a log call. Flush and Stream tell the two apart by whether Log is
  // set, so a text entry must leave it empty.
  struct Entry
  {
    std::string Text;
    std::function<void()> Log;
  };
  std::vector<Entry> m_Entries;
};

// The log of the slice the current thread works on, while standard error is
// captured.
thread_local SliceLog* t_SliceLog = nullptr;

// Standard error's buffer while captured: a thread working on a slice writes
// into that slice's log, any other thread to the original buffer.
class CaptureBuffer : public std::streambuf
{
public:
  explicit CaptureBuffer(std::streambuf* target)
    : m_Target(target)
  {
  }

protected:
  // The buffer sets up no storage of its own, so single characters arrive here and are handed on
  // to xsputn, which picks the destination. An end-of-file value carries no character and is just
  // acknowledged.
  int_type overflow(int_type c) override
  {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return traits_type::not_eof(c);
    }
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  // The thread-local pointer makes the choice without a lock: a thread finds its own slice's log
  // or null. Without a target the text is dropped but reported as written, so that the stream does
  // not go into a failed state.
  std::streamsize xsputn(const char* text, std::streamsize n) override
  {
    if (t_SliceLog) {
      t_SliceLog->Stream(text, n);
      return n;
    }
    return m_Target ? m_Target->sputn(text, n) : n;
  }
  // A slice's log has nothing to flush until Flush is called, so a std::endl from a library
  // succeeds without touching the original buffer that other threads may be using.
  int sync() override { return t_SliceLog || !m_Target ? 0 : m_Target->pubsync(); }

private:
  std::streambuf* m_Target;
};

// Captures std::cerr (where GDCM and VTK report) while it lives.
class StandardErrorCapture
{
public:
  StandardErrorCapture()
    : m_Buffer(std::cerr.rdbuf())
  {
    // The original buffer is already stored in m_Buffer when the swap happens. The destructor puts
    // it back, so an exception during the captured work cannot leave std::cerr pointing at a
    // destroyed buffer.
    m_Original = std::cerr.rdbuf(&m_Buffer);
  }
  ~StandardErrorCapture() { std::cerr.rdbuf(m_Original); }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

private:
  CaptureBuffer m_Buffer;
  std::streambuf* m_Original = nullptr;
};

// Buffers one thread passes from item to item.
struct Workspace
{
  std::vector<char> Scratch;
  std::vector<char> Spare;
};

// Runs work(i, log, workspace) for i in [0, n) on every thread, in chunks,
// and then, for each i in order, logs what it logged and calls after(i)
// with its result (or throws what it threw); stops after the first i for
// which after returns non-zero, so the log and the work done up to there
// are the sequential loop's. With one thread the items run one at a time on
// the calling thread. 0, or 1 when stopped.
int ForEachInOrder(size_t n,
                   const std::function<int(size_t, SliceLog&, Workspace&)>& work,
                   const std::function<int(size_t, int)>& after)
{
  const size_t threads = static_cast<size_t>(std::max(1, ruvoThreads::GetCount()));
  // A chunk limits how much is done past the item that stops the loop. With 8 threads it holds 128
  // items, handed out in blocks of 8; if item 5 stops the loop, at most the rest of its chunk was
  // done for nothing. A single thread works with chunks of one item and does no surplus work.
  const size_t chunk = threads == 1 ? 1 : threads * 16;
  const size_t grain = threads == 1 ? 1 : 8;
  for (size_t start = 0; start < n; start += chunk) {
    const size_t count = std::min(chunk, n - start);
    std::vector<SliceLog> logs(count);
    std::vector<int> results(count, 1);
    std::vector<std::exception_ptr> thrown(count);
    {
      // The capture covers the parallel part and ends with this block, before the logs are flushed
      // below, so the replayed text goes to the real standard error. With one thread the order is
      // right anyway and nothing is captured.
      std::unique_ptr<StandardErrorCapture> capture;
      if (threads > 1) {
        capture = std::make_unique<StandardErrorCapture>();
      }
      ruvoThreads::For(count, grain, [&](size_t begin, size_t end) {
        Workspace workspace;
        for (size_t i = begin; i < end; ++i) {
          // Each item has its own log, result and exception slot, so the threads share no written
          // element and need no lock. The pointer is cleared after the item, because the thread
          // outlives the logs of this chunk.
          t_SliceLog = threads > 1 ? &logs[i] : nullptr;
          try {
            results[i] = work(start + i, logs[i], workspace);
          } catch (...) {
            // An exception must not leave the worker, so it is stored and thrown again on the
            // calling thread when its turn comes. If an earlier item stops the loop, it is not
            // thrown at all, as in a sequential run.
            thrown[i] = std::current_exception();
          }
          t_SliceLog = nullptr;
        }
      });
    }
    for (size_t i = 0; i < count; ++i) {
      // The messages are flushed before the exception is thrown or after is called, so what led up
      // to a failure is in the log ahead of its consequences.
      logs[i].Flush();
      if (thrown[i]) {
        std::rethrow_exception(thrown[i]);
      }
      if (after(start + i, results[i]) != 0) {
        return 1;
      }
    }
  }
  return 0;
}

// What the header read of one file gives.
struct SliceHeader
{
  // One slice, or one for each frame of a multi-frame file.
  std::vector<std::unique_ptr<ruvoDicomSlice>> Slices;
  // ImagePositionPatient unreadable: the settings decide.
  bool NoPosition = false;
  // The file's data set is deflated.
  bool Deflated = false;
};

// The text of `tag` in the first item of `sequence` within a functional
// group item; empty when either is absent.
ruvoString GroupValue(const gdcm::DataSet* group, const gdcm::Tag& sequence, const gdcm::Tag& tag)
{
  if (!group || !group->FindDataElement(sequence)) {
    return ruvoString("");
  }
  const gdcm::SmartPointer<gdcm::SequenceOfItems> items =
    group->GetDataElement(sequence).GetValueAsSQ();
  if (!items || items->GetNumberOfItems() < 1) {
    return ruvoString("");
  }
  // GDCM counts sequence items from 1, so this is the first item. An index of 0 would not address
  // it.
  return ruvoOpImporterDicom::DicomTagAsString(tag, items->GetItem(1).GetNestedDataSet());
}

// A frame's value: from its own functional group, else from the shared one.
ruvoString FrameValue(const gdcm::DataSet* frame,
                      const gdcm::DataSet* shared,
                      const gdcm::Tag& sequence,
                      const gdcm::Tag& tag)
{
  // The fallback works value by value, not group by group: a frame may take its position from its
  // own group and its pixel spacing from the shared one.
  const ruvoString value = GroupValue(frame, sequence, tag);
  return value.IsEmpty() ? GroupValue(shared, sequence, tag) : value;
}

// The slices of a file with functional groups, one per frame, each a copy of
// `base` with what the frame's groups (or the shared ones) give: position,
// orientation, pixel spacing and rescale. Empty, or why not.
std::string SplitGroupedFrames(const gdcm::SequenceOfItems& frameItems,
                               const gdcm::DataSet* shared,
                               int frames,
                               const ruvoDicomSlice& base,
                               SliceHeader& header)
{
  char why[128];
  const int groups = static_cast<int>(frameItems.GetNumberOfItems());
  // Group f + 1 describes frame f, so the two counts must agree. Otherwise some frame would have
  // no group, or groups would be matched with the wrong frames.
  if (groups != frames) {
    std::snprintf(why, sizeof why, "but %d per-frame functional groups", groups);
    return why;
  }
  // Stays true unless a frame got no position from the groups. Only a file of one frame may go on
  // without one, because several frames at the same place could not be stacked.
  bool positioned = true;
  for (int f = 0; f < frames; ++f) {
    const gdcm::DataSet* frame = &frameItems.GetItem(f + 1).GetNestedDataSet();
    std::unique_ptr<ruvoDicomSlice> slice(new ruvoDicomSlice(base));
    slice->Frame = f;
    slice->FileFrames = frames;
    double values[6];
    if (ParseDecimals(FrameValue(frame, shared, kPlanePositionSequence, kImagePositionPatient),
                      values,
                      3) == 3) {
      std::copy(values, values + 3, slice->Position);
    } else if (frames > 1) {
      std::snprintf(why, sizeof why, "but no position of frame %d", f + 1);
      return why;
    } else {
      positioned = false;
    }
    if (ParseDecimals(
          FrameValue(frame, shared, kPlaneOrientationSequence, kImageOrientationPatient),
          values,
          6) == 6) {
      std::copy(values, values + 6, slice->Orientation);
    }
    // PixelSpacing is (row spacing, column spacing).
    if (ParseDecimals(
          FrameValue(frame, shared, kPixelMeasuresSequence, kPixelSpacing), values, 2) == 2 &&
        values[0] > 0 && values[1] > 0 && std::isfinite(values[0]) && std::isfinite(values[1])) {
      slice->HasFrameSpacing = true;
      // The two values are swapped: PixelSpacing "0.5\0.7" means rows 0.5 apart and columns 0.7
      // apart, so x gets 0.7 and y gets 0.5. SelectFrame prefers these to the file's own spacing.
      slice->FrameSpacing[0] = values[1];
      slice->FrameSpacing[1] = values[0];
    }
    // Intercept and slope are taken as a pair. If either is unreadable the frame keeps
    // HasFrameRescale as it came from the base slice, and SelectFrame then uses the values of the
    // whole image.
    if (ParseDecimals(
          FrameValue(frame, shared, kPixelValueTransformationSequence, kRescaleIntercept),
          &values[0],
          1) == 1 &&
        ParseDecimals(FrameValue(frame, shared, kPixelValueTransformationSequence, kRescaleSlope),
                      &values[1],
                      1) == 1) {
      slice->HasFrameRescale = true;
      slice->FrameIntercept = values[0];
      slice->FrameSlope = values[1];
    }
    // Must follow the assignments of position and orientation above, since the copy still carries
    // the frame position computed for the base slice. Sorting and stacking use the new one.
    slice->ComputeSliceFramePosition();
    header.Slices.push_back(std::move(slice));
  }
  // A single frame without a position in its groups keeps the file's, or
  // the settings decide.
  if (positioned) {
    header.NoPosition = false;
  }
  return std::string();
}

// The slices of a multi-frame file without functional groups: one position
// and orientation, frames stepped along the normal by SpacingBetweenSlices.
// Empty, or why not.
std::string SplitSpacedFrames(const gdcm::DataSet& plain,
                              int frames,
                              const ruvoDicomSlice& base,
                              SliceHeader& header)
{
  // Frames that step through something else (time, phases, dose grid
  // offsets): the spacing between slices does not place them.
  const gdcm::ByteValue* pointers = plain.FindDataElement(kFrameIncrementPointer)
                                      ? plain.GetDataElement(kFrameIncrementPointer).GetByteValue()
                                      : nullptr;
  if (pointers && pointers->GetPointer()) {
    // The value is a list of tags, each a 16-bit group followed by a 16-bit element, so it is
    // walked in steps of 4 bytes. One pointer other than the slice vector is enough to refuse the
    // file.
    for (size_t at = 0; at + 4 <= pointers->GetLength(); at += 4) {
      uint16_t tag[2];
      std::memcpy(tag, pointers->GetPointer() + at, sizeof tag);
      if (gdcm::Tag(tag[0], tag[1]) != kSliceVector) {
        char why[128];
        std::snprintf(why,
                      sizeof why,
                      "stepping through (%04x,%04x), not by the spacing between slices,",
                      static_cast<unsigned>(tag[0]),
                      static_cast<unsigned>(tag[1]));
        return why;
      }
    }
  }
  // Zero would put all frames at one place and is refused like an unreadable value. A negative
  // step is accepted and places the frames against the normal; SelectSeries sorts by position
  // afterwards.
  double step = 0.0;
  if (ParseDecimals(
        ruvoOpImporterDicom::DicomTagAsString(kSpacingBetweenSlices, plain), &step, 1) != 1 ||
      !std::isfinite(step) || step == 0.0) {
    return "but neither the position of each frame nor the spacing between frames";
  }
  // The normal is the cross product of the row and column directions. For an axial slice with u =
  // (1,0,0) and v = (0,1,0) it is (0,0,1), so with a step of 2.5 and a base z of 10, frame index 3
  // lies at z = 17.5.
  const double* u = base.Orientation;
  const double* v = base.Orientation + 3;
  const double normal[3] = { u[1] * v[2] - u[2] * v[1],
                             u[2] * v[0] - u[0] * v[2],
                             u[0] * v[1] - u[1] * v[0] };
  for (int f = 0; f < frames; ++f) {
    std::unique_ptr<ruvoDicomSlice> slice(new ruvoDicomSlice(base));
    slice->Frame = f;
    slice->FileFrames = frames;
    for (int a = 0; a < 3; ++a) {
      slice->Position[a] = base.Position[a] + f * step * normal[a];
    }
    slice->ComputeSliceFramePosition();
    header.Slices.push_back(std::move(slice));
  }
  return std::string();
}

// Gives the header one slice per frame of the file, each a copy of `base`
// (made from the file's plain elements). A file of one frame with its
// position in the plain elements is one slice. A multi-frame file is placed
// frame by frame by its per-frame functional groups, or by its spacing
// between frames; otherwise it gives no slice. False (logged) when the file
// is skipped.
bool SplitFrames(const char* fileName,
                 const gdcm::DataSet& plain,
                 int frames,
                 const ruvoDicomSlice& base,
                 SliceHeader& header,
                 SliceLog& log)
{
  if (frames == 1 && !header.NoPosition) {
    header.Slices.emplace_back(new ruvoDicomSlice(base));
    return true;
  }
  std::string why;
  // The count is refused before anything is read or allocated for the frames, so a damaged number
  // cannot cause a slice record to be created for each of them.
  if (frames > kMaximumFrames) {
    why = ", more than " + std::to_string(kMaximumFrames) + ",";
  } else {
    // The functional groups, read only for the files that may have them.
    gdcm::Reader reader;
    const std::string refusal =
      ReadSelectedTags(reader, fileName, { kSharedGroups, kPerFrameGroups }, header.Deflated);
    if (!refusal.empty()) {
      log.Message("%s", refusal.c_str());
      return false;
    }
    std::string failure;
    // The sequence pointers are declared outside the guarded work, as GuardGdcm requires: after a
    // failed assertion they are released here in the normal way and not lost inside the
    // interrupted call.
    gdcm::SmartPointer<gdcm::SequenceOfItems> sharedItems;
    gdcm::SmartPointer<gdcm::SequenceOfItems> frameItems;
    const bool read = GuardGdcm(
      [&] {
        const gdcm::DataSet& dataSet = reader.GetFile().GetDataSet();
        if (dataSet.FindDataElement(kSharedGroups)) {
          sharedItems = dataSet.GetDataElement(kSharedGroups).GetValueAsSQ();
        }
        if (dataSet.FindDataElement(kPerFrameGroups)) {
          frameItems = dataSet.GetDataElement(kPerFrameGroups).GetValueAsSQ();
        }
        const gdcm::DataSet* shared = sharedItems && sharedItems->GetNumberOfItems() >= 1
                                        ? &sharedItems->GetItem(1).GetNestedDataSet()
                                        : nullptr;
        if (frameItems && frameItems->GetNumberOfItems() > 0) {
          why = SplitGroupedFrames(*frameItems, shared, frames, base, header);
        } else if (frames == 1) {
          header.Slices.emplace_back(new ruvoDicomSlice(base));
        } else {
          why = SplitSpacedFrames(plain, frames, base, header);
        }
      },
      failure);
    if (!read) {
      // An assertion may fire halfway through the split, with some frames already added. They are
      // dropped, so a file gives either all its frames or none.
      header.Slices.clear();
      log.Message("Cannot read tags from file:<%s>, this file will be skipped: %s",
                  fileName,
                  failure.c_str());
      return false;
    }
  }
  if (why.empty()) {
    return true;
  }
  header.Slices.clear();
  // The reason in why is written as the middle of this sentence, which is why the texts start with
  // a word such as "but" or with a comma. A new reason has to fit between the two halves.
  log.Message("File <%s> holds %d frames (multi-frame) %s and will be skipped",
              fileName,
              frames,
              why.c_str());
  return false;
}

// The header record of one file (no settings asked), or none; messages go
// to the log.
void ReadSliceHeader(const char* fileName, SliceHeader& header, SliceLog& log)
try {
  std::string reason;
  ruvoDicomFileCheck::Contents contents;
  if (!ruvoDicomFileCheck::Check(fileName, ruvoDicomFileCheck::HEADER, reason, &contents)) {
    log.Message(
      "Warning: File <%s> can not be opened and will be skipped: %s", fileName, reason.c_str());
    return;
  }
  // ReadSelectedTags loads no more than these elements of an ordinary file. An element that is
  // looked up below but missing from this set would read as absent, without any error.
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
                                     kSpacingBetweenSlices };
  gdcm::Reader reader;
  header.Deflated = contents.Deflated;
  const std::string refusal = ReadSelectedTags(reader, fileName, tags, contents.Deflated);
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
  const bool sized = ReadUnsignedShort(kRows, dataSet) * ReadUnsignedShort(kColumns, dataSet) != 0;
  if (nonImage.empty() && !contents.PixelData && !sized) {
    // A class without pixels that GDCM does not know (a colour palette).
    nonImage = StorageName(sopClass);
  }
  if (!nonImage.empty()) {
    log.Message("File <%s> holds no image (%s) and will be skipped", fileName, nonImage.c_str());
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
  slice->PatientName = ruvoOpImporterDicom::DicomTagAsString(kPatientName, dataSet);
  slice->PhotometricInterpretation =
    ruvoOpImporterDicom::DicomTagAsString(kPhotometricInterpretation, dataSet);
  // Its values index colour tables: no density of any kind.
  if (TrimmedValue(slice->PhotometricInterpretation) == "PALETTE COLOR") {
    log.Message("File <%s> holds no gray image (PALETTE COLOR) and will be skipped", fileName);
    return;
  }
  slice->Rows = ReadUnsignedShort(kRows, dataSet);
  slice->Columns = ReadUnsignedShort(kColumns, dataSet);
  double triggerTime = 0.0;
  if (ParseDecimals(
        ruvoOpImporterDicom::DicomTagAsString(kTriggerTime, dataSet), &triggerTime, 1) == 1) {
    slice->TriggerTime = triggerTime;
  }
  // The number of time steps in a cardiac series, not of images in the file, which is fileFrames
  // below. An absent, unreadable or non-positive value counts as one, so later divisions by it are
  // possible: "20 " gives 20, "" and "0" give 1.
  int frames = 1;
  const ruvoString cardiac = ruvoOpImporterDicom::DicomTagAsString(kCardiacNumberOfImages, dataSet);
  if (std::sscanf(cardiac.GetCStr(), "%d", &frames) != 1 || frames < 1) {
    frames = 1;
  }
  slice->FrameCount = frames;

  if (slice->Rows * slice->Columns == 0) {
    log.Message("Wrong slice size on %s\nSkip Slice.", fileName);
    return;
  }

  const ruvoString position = ruvoOpImporterDicom::DicomTagAsString(kImagePositionPatient, dataSet);
  if (position.IsEmpty() || ParseDecimals(position, slice->Position, 3) != 3) {
    header.NoPosition = true;
    // All three are reset because ParseDecimals may have written one or two of them before it
    // stopped. The slice then lies at the default position, and AcceptSliceHeader decides whether
    // it may be used.
    slice->Position[0] = slice->Position[1] = slice->Position[2] = 0.0;
  }

  const ruvoString orientation =
    ruvoOpImporterDicom::DicomTagAsString(kImageOrientationPatient, dataSet);
  // Read into a local array first, so that a value with fewer than six readable numbers leaves the
  // slice's default orientation whole instead of partly overwritten.
  double cosines[6];
  if (!orientation.IsEmpty() && ParseDecimals(orientation, cosines, 6) == 6) {
    for (int i = 0; i < 6; ++i) {
      slice->Orientation[i] = cosines[i];
    }
  }
  slice->ComputeSliceFramePosition();
  int fileFrames = 1;
  const ruvoString numberOfFrames = ruvoOpImporterDicom::DicomTagAsString(kNumberOfFrames, dataSet);
  if (std::sscanf(numberOfFrames.GetCStr(), "%d", &fileFrames) != 1 || fileFrames < 1) {
    fileFrames = 1;
  }
  // The result needs no test here: when the split fails it has logged the reason and left the
  // header without slices, which the caller takes as a skipped file.
  SplitFrames(fileName, dataSet, fileFrames, *slice, header, log);
} catch (const std::exception& e) {
  header.Slices.clear();
  log.Message("Cannot read tags from file:<%s>, this file will be skipped: %s", fileName, e.what());
}

// The slices of a header read (ownership passes), or none; a file without
// position is skipped or placed at (0, 0, 0) as the settings say (asked
// here, in file order).
std::vector<ruvoDicomSlice*> AcceptSliceHeader(SliceHeader& header, ruvoGUIDicomSettings* settings)
{
  std::vector<ruvoDicomSlice*> slices;
  if (!header.Slices.empty() && header.NoPosition) {
    // Points into the first slice, so it is used in the messages before the slices are cleared.
    const char* fileName = header.Slices.front()->FileName.GetCStr();
    if (!settings || settings->GetDCMImagePositionPatientChoice() != 1) {
      ruvoLogMessage("Cannot read Dicom tag ImagePositionPatient on %s\nSkip Slice.", fileName);
      header.Slices.clear();
      return slices;
    }
    ruvoLogMessage("Cannot read Dicom tag ImagePositionPatient on %s\nUse default position.",
                   fileName);
  }
  for (std::unique_ptr<ruvoDicomSlice>& slice : header.Slices) {
    // The pointer leaves its unique_ptr, and from here on the receiver of the vector has to delete
    // the slice or hand it on, as ReadDirectory does to the study list.
    slices.push_back(slice.release());
  }
  header.Slices.clear();
  return slices;
}

// Reads one slice's file with GDCM after the whole-file check (the file may
// have changed since the scan) and works out how its pixels become scalars:
// Open, then Decode into GetBytes() bytes. Select then takes another frame
// of the same file, decoded only once. Messages go to the log; GDCM's
// exceptions pass to the caller, its failed assertions fail the step.
class SliceReader
{
public:
  // Once for a reader.
  int Open(const ruvoDicomSlice* slice, SliceLog& log);
  // True when the reader holds the file of the slice (Open succeeded).
  bool Holds(const ruvoDicomSlice* slice) const
  {
    return m_Open && slice && m_FileName == slice->FileName.GetCStr();
  }
  // Another frame of the file the reader holds.
  int Select(const ruvoDicomSlice* slice, SliceLog& log);
  int GetScalarType() const { return m_ScalarType; }
  const double* GetSpacing() const { return m_Spacing; }
  size_t GetBytes() const { return m_OutputBytes; }
  double GetSlope() const { return m_Slope; }
  double GetIntercept() const { return m_Intercept; }
  // The selected frame's values, rescaled, into `target`; `scratch` is a
  // buffer the caller may pass from slice to slice.
  int Decode(char* target, std::vector<char>& scratch, SliceLog& log);

private:
  int OpenImage(const ruvoDicomSlice* slice, SliceLog& log);
  int SelectFrame(const ruvoDicomSlice* slice, SliceLog& log);
  int DecodeImage(char* target, std::vector<char>& scratch, SliceLog& log);
  // Runs step under the assertion guard; its result, or 1 with the reason.
  int Guarded(const std::function<int()>& step, SliceLog& log);

  gdcm::ImageReader m_Reader;
  std::string m_FileName;
  bool m_Open = false;
  // x, y.
  double m_Spacing[2] = { 1.0, 1.0 };
  double m_FileSpacing[2] = { 1.0, 1.0 };
  int m_ScalarType = -1;
  bool m_Rescale = false;
  double m_Slope = 1.0;
  double m_Intercept = 0.0;
  // The rescaler reads values of the width the stored pixels have.
  bool m_ExactWidth = false;
  gdcm::Rescaler m_Rescaler;
  size_t m_InputBytes = 0;
  size_t m_OutputBytes = 0;
  size_t m_BufferLength = 0;
  // Frames of the file, the selected one, and all of them decoded (files
  // of several frames).
  int m_Frames = 1;
  int m_Frame = 0;
  std::vector<char> m_Decoded;
  bool m_IsDecoded = false;
};

int SliceReader::Guarded(const std::function<int()>& step, SliceLog& log)
{
  int result = 1;
  std::string failure;
  // The result starts as 1, so a step that is interrupted by an assertion counts as failed even
  // though it returned nothing. Closing the reader makes Holds answer false, so its damaged GDCM
  // objects are not used for another frame.
  if (!GuardGdcm([&] { result = step(); }, failure)) {
    log.Message("Failed on image reading of file: %s: %s", m_FileName.c_str(), failure.c_str());
    m_Open = false;
    return 1;
  }
  return result;
}

int SliceReader::Open(const ruvoDicomSlice* slice, SliceLog& log)
{
  m_FileName = slice->FileName.GetCStr();
  m_Open = false;
  if (Guarded([&] { return OpenImage(slice, log); }, log) != 0) {
    return 1;
  }
  // Set between the two stages, because SelectFrame refuses a reader that is not open. If only the
  // selection fails, the file stays held and another of its frames can still be tried.
  m_Open = true;
  return Select(slice, log);
}

int SliceReader::Select(const ruvoDicomSlice* slice, SliceLog& log)
{
  return Guarded([&] { return SelectFrame(slice, log); }, log);
}

int SliceReader::Decode(char* target, std::vector<char>& scratch, SliceLog& log)
{
  return Guarded([&] { return DecodeImage(target, scratch, log); }, log);
}

int SliceReader::OpenImage(const ruvoDicomSlice* slice, SliceLog& log)
{
  const char* fileName = m_FileName.c_str();
  // The file may have changed since the scan.
  std::string reason;
  if (!ruvoDicomFileCheck::Check(fileName, ruvoDicomFileCheck::WHOLE_FILE, reason)) {
    log.Message("Failed on image reading of file: %s: %s", fileName, reason.c_str());
    return 1;
  }
  m_Reader.SetFileName(fileName);
  if (!m_Reader.Read()) {
    log.Message("Failed on image reading of file: %s", fileName);
    return 1;
  }
  if (!PixelDataIsComplete(fileName, m_Reader.GetFile())) {
    log.Message("Wrong size of slice image in file: %s", fileName);
    return 1;
  }
  const gdcm::Image& image = m_Reader.GetImage();
  const gdcm::DataSet& dataSet = m_Reader.GetFile().GetDataSet();

  // PixelSpacing is (row spacing, column spacing): the distance between
  // rows is the y spacing, between columns the x spacing.
  const gdcm::Tag spacingTags[] = { kPixelSpacing,
                                    kNominalScannedPixelSpacing,
                                    kImagerPixelSpacing };
  for (const gdcm::Tag& tag : spacingTags) {
    double values[2];
    const ruvoString text = ruvoOpImporterDicom::DicomTagAsString(tag, dataSet);
    // A spacing that is not a positive size counts as unreadable.
    if (!text.IsEmpty() && ParseDecimals(text, values, 2) == 2 && values[0] > 0 && values[1] > 0 &&
        std::isfinite(values[0]) && std::isfinite(values[1])) {
      // The first of the three tags with two positive, finite numbers wins, and the pair is
      // swapped into x, y order. Without any, the spacing stays 1 by 1.
      m_FileSpacing[0] = values[1];
      m_FileSpacing[1] = values[0];
      break;
    }
  }

  const int columns = slice->Columns;
  const int rows = slice->Rows;
  const gdcm::PixelFormat& format = image.GetPixelFormat();
  const size_t count = static_cast<size_t>(columns) * rows;
  // GDCM reports a third dimension for several frames. The size, the frame count and one sample
  // per pixel must match the header that was read in the scan, since buffers and offsets are
  // computed from both.
  m_Frames = image.GetNumberOfDimensions() == 3 ? static_cast<int>(image.GetDimension(2)) : 1;
  if (image.GetNumberOfDimensions() < 2 || static_cast<int>(image.GetColumns()) != columns ||
      static_cast<int>(image.GetRows()) != rows || format.GetSamplesPerPixel() != 1 ||
      m_Frames != slice->FileFrames) {
    log.Message("Wrong size of slice image in file: %s", fileName);
    return 1;
  }
  const int storedType = VTKScalarType(format.GetScalarType());
  if (storedType < 0) {
    log.Message("Unsupported pixel scalar format: %s", fileName);
    return 1;
  }
  const size_t inputSize = format.GetPixelSize();
  m_BufferLength = image.GetBufferLength();
  m_InputBytes = count * inputSize;
  // Checked before any frame is addressed, because DecodeImage finds a frame at its index times
  // m_InputBytes. For 10 frames of 512 by 512 16-bit values the buffer must hold at least 5242880
  // bytes.
  if (m_BufferLength < m_InputBytes * static_cast<size_t>(m_Frames)) {
    log.Message("Wrong size of slice image in file: %s", fileName);
    return 1;
  }
  // True when a stored pixel takes as many bytes as the VTK type it maps to, such as 2 for a
  // 16-bit value. DecodeImage may then rescale straight into the target; otherwise it goes through
  // a larger buffer.
  m_ExactWidth = static_cast<int>(inputSize) == vtkAbstractArray::GetDataTypeSize(storedType);
  m_IsDecoded = false;
  return 0;
}

int SliceReader::SelectFrame(const ruvoDicomSlice* slice, SliceLog& log)
{
  const char* fileName = m_FileName.c_str();
  if (!m_Open || slice->Frame < 0 || slice->Frame >= m_Frames) {
    log.Message("Wrong size of slice image in file: %s", fileName);
    return 1;
  }
  m_Frame = slice->Frame;
  m_Spacing[0] = slice->HasFrameSpacing ? slice->FrameSpacing[0] : m_FileSpacing[0];
  m_Spacing[1] = slice->HasFrameSpacing ? slice->FrameSpacing[1] : m_FileSpacing[1];

  const gdcm::Image& image = m_Reader.GetImage();
  const gdcm::PixelFormat& format = image.GetPixelFormat();
  // The frame's own rescale, where the file gives one per frame.
  m_Intercept = slice->HasFrameRescale ? slice->FrameIntercept : image.GetIntercept();
  m_Slope = slice->HasFrameRescale ? slice->FrameSlope : image.GetSlope();
  // A value that is not a number counts as different.
  m_Rescale = !(m_Slope == 1.0) || !(m_Intercept == 0.0);
  // The rescaler needs all three settings before it can name its output type. Stored values of 0
  // to 4095 with slope 1 and intercept -1024 become -1024 to 3071, so an unsigned input turns into
  // a signed result and the scalar type can differ between slices.
  m_Rescaler.SetIntercept(m_Intercept);
  m_Rescaler.SetSlope(m_Slope);
  m_Rescaler.SetPixelFormat(format);
  const gdcm::PixelFormat::ScalarType rescaledType =
    m_Rescale ? m_Rescaler.ComputeInterceptSlopePixelType() : format.GetScalarType();
  m_ScalarType = VTKScalarType(rescaledType);
  if (m_ScalarType < 0) {
    log.Message("Unsupported pixel scalar format: %s", fileName);
    return 1;
  }
  const size_t count = static_cast<size_t>(slice->Columns) * slice->Rows;
  // The size a caller must provide as the target of Decode. It follows the type after the rescale,
  // so it can change with every Select: 512 by 512 values of 2 bytes make 524288.
  m_OutputBytes = count * static_cast<size_t>(vtkAbstractArray::GetDataTypeSize(m_ScalarType));
  return 0;
}

int SliceReader::DecodeImage(char* target, std::vector<char>& scratch, SliceLog& log)
{
  const gdcm::Image& image = m_Reader.GetImage();
  const char* fileName = m_FileName.c_str();
  const char* values = nullptr;
  if (m_Frames > 1) {
    // Every frame at once, kept for the other frames of the file.
    if (!m_IsDecoded) {
      m_Decoded.assign(m_BufferLength, 0);
      if (!image.GetBuffer(m_Decoded.data())) {
        log.Message("Failed on image reading of file: %s", fileName);
        // Dropping the file makes Holds answer false, so the partly filled buffer is not offered
        // for the other frames. m_IsDecoded stays false for the same reason.
        m_Open = false;
        return 1;
      }
      m_IsDecoded = true;
    }
    // Frames lie one after another without gaps: frame index 3 of a file with 524288 bytes per
    // frame begins at byte 1572864.
    values = m_Decoded.data() + static_cast<size_t>(m_Frame) * m_InputBytes;
  } else if (!m_Rescale && m_BufferLength == m_OutputBytes) {
    // Whatever the decoder leaves unwritten is zero.
    std::memset(target, 0, m_OutputBytes);
    if (!image.GetBuffer(target)) {
      log.Message("Failed on image reading of file: %s", fileName);
      return 1;
    }
    return 0;
  } else {
    // Sized for the larger of the two lengths, because the copy without rescale below reads
    // m_OutputBytes from it even if the decoder supplied fewer. The zero fill covers what the
    // decoder leaves.
    scratch.assign(std::max(m_BufferLength, m_OutputBytes), 0);
    if (!image.GetBuffer(scratch.data())) {
      log.Message("Failed on image reading of file: %s", fileName);
      return 1;
    }
    values = scratch.data();
  }
  if (!m_Rescale) {
    std::memcpy(target, values, m_OutputBytes);
    return 0;
  }
  if (m_ExactWidth) {
    // One output value for each of the count input values.
    if (!m_Rescaler.Rescale(target, values, m_InputBytes)) {
      log.Message("Error Could not Rescale on file %s", fileName);
      return 1;
    }
    return 0;
  }
  // Used when the stored width differs from that of the VTK type, so the amount the rescaler
  // writes is not simply one output value per pixel. The generous buffer takes all of it, and just
  // the slice's own bytes are copied on.
  std::vector<char> rescaled(std::max(m_OutputBytes, m_InputBytes) * 2);
  if (!m_Rescaler.Rescale(rescaled.data(), values, m_InputBytes)) {
    log.Message("Error Could not Rescale on file %s", fileName);
    return 1;
  }
  std::memcpy(target, rescaled.data(), m_OutputBytes);
  return 0;
}

// The slice as messages name it: its file, and its frame in a file of
// several.
std::string SliceName(const ruvoDicomSlice* slice)
{
  std::string name = slice->FileName.GetCStr();
  if (slice->FileFrames > 1) {
    name += " (frame " + std::to_string(slice->Frame + 1) + " of " +
            std::to_string(slice->FileFrames) + ")";
  }
  return name;
}

// The slice's pixels, rescaled, as a new image at its patient position (the
// caller owns it), or null with the reason in the log. With a reader, that
// one is used (and keeps the file for its other frames).
vtkImageData* DecodeSliceImage(const ruvoDicomSlice* slice,
                               SliceLog& log,
                               SliceReader* reader = nullptr)
try {
  if (!slice) {
    return nullptr;
  }
  SliceReader own;
  if (!reader) {
    reader = &own;
  }
  // A reader opened for another frame of the same file needs only a new selection, which saves the
  // file check, the read and, for a multi-frame file, the decoding.
  if ((reader->Holds(slice) ? reader->Select(slice, log) : reader->Open(slice, log)) != 0) {
    return nullptr;
  }
  vtkSmartPointer<vtkImageData> output = vtkSmartPointer<vtkImageData>::New();
  output->SetExtent(0, slice->Columns - 1, 0, slice->Rows - 1, 0, 0);
  output->SetSpacing(reader->GetSpacing()[0], reader->GetSpacing()[1], 1.0);
  // The reader's type and spacing are valid only after the step above. The origin here is the
  // position in patient coordinates; BuildVMEImages replaces it with the position in the slice's
  // own frame.
  output->SetOrigin(slice->Position);
  output->AllocateScalars(reader->GetScalarType(), 1);
  vtkDataArray* scalars = output->GetPointData()->GetScalars();
  scalars->SetName("Scalars");
  std::vector<char> scratch;
  if (reader->Decode(static_cast<char*>(scalars->GetVoidPointer(0)), scratch, log) != 0) {
    return nullptr;
  }
  // The caller owns the image.
  output->Register(nullptr);
  return output.GetPointer();
} catch (const std::exception& e) {
  log.Message("Failed on image reading of file: %s: %s", slice->FileName.GetCStr(), e.what());
  return nullptr;
}

// The rescale of a stack's first slice.
struct StackRescale
{
  double Slope = 1.0;
  double Intercept = 0.0;
};

// Logs why a slice does not fit the stack: its rescale when that differs
// from the first slice's and so gives another scalar type, else the
// stack's reason.
void LogMismatch(const ruvoDicomSlice* slice,
                 ruvoOpImporterDicomSliceAccHelper::Refusal refusal,
                 const ruvoOpImporterDicomSliceAccHelper& stack,
                 const StackRescale& first,
                 const SliceReader& reader,
                 SliceLog& log)
{
  // The comparisons are written as negated equalities so that a slope or intercept that is not a
  // number counts as different. When the rescale is equal, the type must differ because the stored
  // pixels do, and the stack's own reason is logged.
  if (refusal == ruvoOpImporterDicomSliceAccHelper::OTHER_TYPE &&
      (!(reader.GetSlope() == first.Slope) || !(reader.GetIntercept() == first.Intercept))) {
    log.Message("The rescale of slice %s (slope %.10g, intercept %.10g) differs from the first "
                "slice's (slope %.10g, intercept %.10g) and gives another scalar type",
                SliceName(slice).c_str(),
                reader.GetSlope(),
                reader.GetIntercept(),
                first.Slope,
                first.Intercept);
  } else {
    log.Call([&stack, refusal] { stack.LogRefusal(refusal); });
  }
  log.Message("Cannot build the volume: slice %s does not match the series",
              SliceName(slice).c_str());
}

// Decodes the slice straight into index h of the stack (which holds its
// first slice) through the reader (which may hold the slice's file
// already): 0, or 1 with the reasons in the log, as ReadSliceImage and
// AddSlice would give them.
int DecodeIntoStack(const ruvoDicomSlice* slice,
                    int h,
                    ruvoOpImporterDicomSliceAccHelper& stack,
                    const StackRescale& first,
                    SliceReader& reader,
                    Workspace& workspace,
                    SliceLog& log)
{
  typedef ruvoOpImporterDicomSliceAccHelper Stack;
  bool readable = false;
  try {
    // A reader may be opened once, so it is reopened only while it holds nothing. The caller keeps
    // to this by giving each group of slices from one file its own reader and leaving the group at
    // the first failure.
    if ((reader.Holds(slice) ? reader.Select(slice, log) : reader.Open(slice, log)) == 0) {
      const Stack::Refusal refusal =
        stack.Check(h, slice->Columns, slice->Rows, reader.GetScalarType());
      char* target = nullptr;
      if (refusal == Stack::FITS) {
        target = static_cast<char*>(stack.GetSliceValues(h));
      } else {
        // Decoded all the same: a slice that does not decode fails as such.
        workspace.Spare.resize(reader.GetBytes());
        target = workspace.Spare.data();
      }
      readable = reader.Decode(target, workspace.Scratch, log) == 0;
      if (readable && refusal != Stack::FITS) {
        LogMismatch(slice, refusal, stack, first, reader, log);
        return 1;
      }
    }
  } catch (const std::exception& e) {
    log.Message("Failed on image reading of file: %s: %s", slice->FileName.GetCStr(), e.what());
    readable = false;
  }
  if (!readable) {
    log.Message("Cannot build the volume: slice %s is unreadable", SliceName(slice).c_str());
    return 1;
  }
  // Recorded after the values are in place, so a slice that failed leaves no position behind. The
  // third coordinate is the distance along the slice normal, which decides the spacing of the
  // stack.
  stack.SetSlicePosition(h, slice->SliceFramePosition[2]);
  return 0;
}

// The same for a cropped slice, through its image.
int DecodeCroppedIntoStack(const ruvoDicomSlice* slice,
                           int h,
                           int* cropExtent,
                           ruvoOpImporterDicomSliceAccHelper& stack,
                           const StackRescale& first,
                           SliceReader& reader,
                           SliceLog& log)
{
  typedef ruvoOpImporterDicomSliceAccHelper Stack;
  vtkImageData* image = DecodeSliceImage(slice, log, &reader);
  if (!image) {
    log.Message("Cannot build the volume: slice %s is unreadable", SliceName(slice).c_str());
    return 1;
  }
  // Cropping comes before the size is read, because the stack took its size from a first slice
  // that was cropped with the same extent. An uncropped size would be refused by Check.
  image->Crop(cropExtent);
  int dims[3];
  image->GetDimensions(dims);
  vtkDataArray* values = image->GetPointData()->GetScalars();
  Stack::Refusal refusal = stack.Check(
    h, dims[0], dims[1], image->GetScalarType(), values ? values->GetNumberOfTuples() : -1);
  if (refusal == Stack::FITS && !values) {
    refusal = Stack::TOO_FEW_VALUES;
  }
  if (refusal != Stack::FITS) {
    image->Delete();
    LogMismatch(slice, refusal, stack, first, reader, log);
    return 1;
  }
  std::memcpy(stack.GetSliceValues(h),
              values->GetVoidPointer(0),
              static_cast<size_t>(dims[0]) * dims[1] * values->GetDataTypeSize());
  stack.SetSlicePosition(h, slice->SliceFramePosition[2]);
  image->Delete();
  return 0;
}

// The slices for stack indexes 1, 2, ... grouped by file, in the order of
// their first index: each file is read (and a multi-frame file decoded)
// once.
std::vector<std::vector<std::pair<int, const ruvoDicomSlice*>>> GroupByFile(
  const std::vector<const ruvoDicomSlice*>& slices)
{
  std::vector<std::vector<std::pair<int, const ruvoDicomSlice*>>> groups;
  std::map<std::string, size_t> byFile;
  for (size_t i = 0; i < slices.size(); ++i) {
    const ruvoDicomSlice* slice = slices[i];
    // Index 0 of the stack belongs to the first slice, which BuildVMEVolume adds by itself, so
    // entry 0 of this list goes to index 1.
    const int h = static_cast<int>(i) + 1;
    if (slice->FileFrames <= 1) {
      groups.push_back({ { h, slice } });
      continue;
    }
    // emplace changes nothing for a known file and returns its group. For slices A, B, A, where A
    // is a multi-frame file, the result is the group (1, 3) for A followed by the group (2) for B.
    const auto found = byFile.emplace(slice->FileName.GetCStr(), groups.size());
    if (found.second) {
      groups.emplace_back();
    }
    groups[found.first->second].push_back({ h, slice });
  }
  return groups;
}

// Empty when every slice lies on the first slice's normal, else why the
// stack would map wrong: slices whose positions step along another
// direction than their normal, as a tilted gantry writes them, are shifted
// in their plane. Written positions and cosines are rounded far below a
// quarter of a pixel; a tilt moves the slices by whole pixels.
std::string NotAlongTheNormal(const std::vector<const ruvoDicomSlice*>& slices,
                              const double spacing[2])
{
  if (slices.empty()) {
    return std::string();
  }
  // With pixels of 0.5 by 0.8 mm a slice may lie up to 0.125 mm beside the first. Only the x and y
  // spacing matter here.
  const double tolerance = 0.25 * std::min(spacing[0], spacing[1]);
  const double* first = slices.front()->SliceFramePosition;
  for (const ruvoDicomSlice* slice : slices) {
    const double* p = slice->SliceFramePosition;
    const double offset = std::hypot(p[0] - first[0], p[1] - first[1]);
    // Written as a negation so that an offset that is not a number is refused too. The tilt
    // follows from the sideways and the forward distance: 2.68 mm beside and 10 mm along the
    // normal give about 15 degrees.
    if (!(offset <= tolerance)) {
      const double tilt = std::atan2(offset, std::fabs(p[2] - first[2])) * 180.0 / std::acos(-1.0);
      char text[4096];
      std::snprintf(text,
                    sizeof text,
                    "Cannot build the volume: the slices are not stacked along their normal, as "
                    "from a tilted gantry (%.2f degrees): slice %s lies %.4g mm beside the first "
                    "slice in its plane",
                    tilt,
                    SliceName(slice).c_str(),
                    offset);
      return text;
    }
  }
  return std::string();
}
}

ruvoOpImporterDicom::ruvoOpImporterDicom(const char* label, bool singleVolume)
  : ruvoOp(label)
  , m_SingleVolume(singleVolume)
{
  m_OpType = OPTYPE_IMPORTER;
  m_Canundo = true;
}

// Repeats most of the clean-up in OpStop, because an operation can be destroyed without having
// been stopped. After OpStop the pointers it released are null and are passed over here.
ruvoOpImporterDicom::~ruvoOpImporterDicom()
{
  // The crop interactor leaves the crop page's renderer before the wizard
  // goes.
  if (m_CropInteractor) {
    if (m_Mouse) {
      m_Mouse->RemoveObserver(m_CropInteractor);
    }
    m_CropInteractor->UnRegister(this);
    m_CropInteractor = nullptr;
  }
  DestroyWizard();
  if (m_SlicePlane) {
    m_SlicePlane->Delete();
  }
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
  // Gives up the reference that a successful build took. OpStop does not touch it, so the result
  // is still there when OpDo puts it into the tree.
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
  // The settings object is shared with the copy, not duplicated, while studies, selection and
  // output start out empty.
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

// One test for all ways of running without dialogs. It keeps message boxes, the crop interactor
// and the wizard out, and makes BuildVMEVolume use every slice.
bool ruvoOpImporterDicom::IsTextMode() const
{
  return m_TestMode || ruvoGetTextMode() || !ruvoCanShowDialogs();
}

// With m_SingleVolume set, the operation is refused when a gray volume exists anywhere in the
// tree, not just under the node, so the search starts at the root. It uses its own list in place
// of recursion and compares the type name exactly, so a derived type with another name does not
// count.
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
  // BuildVMEImages has already put its group under the input, so nothing is moved in that case. A
  // volume arrives without that parent and is attached here.
  if (m_Output && m_Input && m_Output->GetParent() != m_Input) {
    m_Output->ReparentTo(m_Input);
  }
}

void ruvoOpImporterDicom::OpStop(int result)
{
  // The mouse is told to stop sending events first, since the interactor's reference is given up
  // further down and the views it draws in are taken apart.
  if (m_CropInteractor && m_Mouse) {
    m_Mouse->RemoveObserver(m_CropInteractor);
  }
  ruvoGUIWizardPageNew* pages[] = { m_LoadPage, m_CropWizardPage };
  for (ruvoGUIWizardPageNew* page : pages) {
    if (page && page->GetRWI()) {
      // Both pages show the same actors, so they are taken out of both renderers while they still
      // exist. After that the pipeline objects can be deleted in the block below.
      page->GetRWI()->GetFrontRenderer()->RemoveActor(m_SliceActor);
      page->GetRWI()->GetFrontRenderer()->RemoveActor(m_TextActor);
      page->SetSliceActor(nullptr);
    }
  }
  ReleaseVTK(m_SliceTexture);
  ReleaseVTK(m_SliceLookupTable);
  ReleaseVTK(m_SlicePlane);
  ReleaseVTK(m_SliceMapper);
  ReleaseVTK(m_SliceActor);
  ReleaseVTK(m_TextMapper);
  ReleaseVTK(m_TextActor);
  if (m_TagArray) {
    m_TagArray->UnRegister(this);
    m_TagArray = nullptr;
  }
  if (m_CropInteractor) {
    // Its outline leaves the crop page's renderer with it.
    m_CropInteractor->UnRegister(this);
    m_CropInteractor = nullptr;
  }
  ClearStudies();
  if (!IsTextMode()) {
    DestroyWizard();
  }
  if (m_SliceImage) {
    m_SliceImage->Delete();
    m_SliceImage = nullptr;
  }
  ruvoOp::OpStop(result);
}

void ruvoOpImporterDicom::ClearStudies()
{
  // The selected series points into the list and must not outlive it. Resetting the study to -1
  // matters as well: ChooseStudy ignores the study that is already selected, and study 0 of the
  // next folder would otherwise not be loaded.
  delete m_StudyList;
  m_StudyList = nullptr;
  m_SelectedSeries = nullptr;
  m_SelectedStudy = -1;
}

// The order is x minimum, x maximum, y minimum, y maximum, in the units of the pixel spacing. It
// has to be called before CalculateCropExtent, which uses these bounds when there is no crop
// interactor.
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
  // A value of odd length is padded to an even one, UIDs with a NUL, so "1.2.3" is stored with a
  // sixth byte that is cut off here. Padding blanks are kept; TrimmedValue removes them where they
  // would matter. A sequence has no byte value and gives an empty text.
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
  m_SliceMapper = vtkPolyDataMapper::New();
  // The textured plane is shown only by the wizard's views; the console run
  // makes none.
  if (!IsTextMode()) {
    m_SlicePlane = vtkPlaneSource::New();
    m_SliceMapper->SetInputConnection(m_SlicePlane->GetOutputPort());
  }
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

  if (m_Mouse && !IsTextMode()) {
    m_CropInteractor = ruvoInteractorDICOMImporter::New();
    m_CropInteractor->Register(this);
    m_CropInteractor->SetListener(this);
    m_Mouse->AddObserver(m_CropInteractor, MCH_INPUT);
  }
}

bool ruvoOpImporterDicom::OpenDir(const char* folder)
{
  // A true result means that the list holds at least one study, which is what allows front()
  // below.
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
  // The complete list is made before any header is read, so the number of files is known for the
  // progress bar and each file has a fixed slot in headers for the threads to fill.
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
  ForEachInOrder(
    files.size(),
    [&](size_t i, SliceLog& log, Workspace& /*workspace*/) {
      // A worker touches nothing but its own header entry and log. The study list and the settings
      // are used in the second function, which runs on the calling thread and so needs no lock.
      ReadSliceHeader(files[i].c_str(), headers[i], log);
      return 0;
    },
    [&](size_t i, int /*result*/) {
      for (ruvoDicomSlice* slice : AcceptSliceHeader(headers[i], GetSettings())) {
        m_StudyList->AddSlice(slice, GetSettings());
      }
      // The product is formed in 64 bits because a hundred times a large file count may not fit an
      // int. The division is possible because this code runs only when there is a file.
      progress.UpdateProgressBar(static_cast<int>(100LL * static_cast<int>(i) / count));
      return 0;
    });
  progress.CloseProgressBar();

  ruvoGUIDicomSettings* settings = GetSettings();
  // When the output type is automatic and set to volume, a series of a single slice cannot be used
  // and is deleted. This may leave studies without any series, so they are removed in a second
  // pass, and ReadDirectory can then report that nothing was found.
  if (settings && settings->m_AutoVMEType != 0 && settings->m_VMEType == 0) {
    std::vector<ruvoDicomStudy*>& studies = m_StudyList->Studies;
    for (ruvoDicomStudy* study : studies) {
      std::vector<ruvoDicomSeries*>& series = study->Series;
      for (auto it = series.begin(); it != series.end();) {
        if ((*it)->GetNumberOfSlices() == 1) {
          delete *it;
          // erase returns the element after the removed one, so the iterator moves on without an
          // increment in this branch. Advancing it as well would skip a series.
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

// Returns the first slice of the file, owned by the caller, or null when the file is skipped. The
// further frames of a multi-frame file are deleted.
ruvoDicomSlice* ruvoOpImporterDicom::ReadDicomSlice(const char* fileName)
{
  SliceHeader header;
  SliceLog log;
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
      // Only a larger count replaces the best series, so the first one wins a tie: with 40, 120
      // and 120 slices the second series is chosen. The result is 0 on success and 1 when there is
      // no series.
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
  // Sorting by trigger time and then along the normal puts complete stacks one behind the other,
  // so slice k of time step f is found at k + f * perFrame. With 200 slices and 20 time steps,
  // slice 3 of step 2 is at index 23. The builds and the sliders depend on this layout.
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
  // The range counts slices of one time step, with both ends included. For 200 slices in 20 steps
  // it runs from 0 to 9.
  m_ZEnd = n / frames - 1;
  if (m_LoadPage) {
    CreateSliderPanels();
    CreateOutputPanel();
  }
  // Comes before the plane is sized, because it reads the slice and sets m_SliceBounds. The plane
  // starts at zero and takes only the width and height of the slice.
  ShowSlice(0);
  m_LastShownSlice = 0;
  if (m_SlicePlane) {
    m_SlicePlane->SetOrigin(0, 0, 0);
    m_SlicePlane->SetPoint1(m_SliceBounds[1] - m_SliceBounds[0], 0, 0);
    m_SlicePlane->SetPoint2(0, m_SliceBounds[3] - m_SliceBounds[2], 0);
  }
  UpdatePageWindowing();
}

void ruvoOpImporterDicom::ShowSlice(int i)
{
  // The previous image is dropped first, so after an index out of range or an unreadable slice
  // there is no image left. CalculateCropExtent takes that as nothing to crop.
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
  // The window is only widened here, so browsing does not make the display jump: a window of 0 to
  // 500 and a slice from -100 to 300 give -100 to 500.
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
    // In MONOCHROME1 the lowest value is shown white, so the gray table is reversed. The text is
    // searched and not compared whole, so padding behind it does no harm.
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
{
  SliceLog log;
  vtkImageData* image = DecodeSliceImage(slice, log);
  log.Flush();
  return image;
}

void ruvoOpImporterDicom::CalculateCropExtent()
{
  if (!m_SliceImage) {
    m_CropFlag = false;
    return;
  }
  // The spacing and extent of the slice shown last stand for the whole series. The crop plane of
  // the interactor takes precedence, then the bounds from SetCropBounds, and the full slice is the
  // fallback.
  int extent[6];
  double spacing[3];
  m_SliceImage->GetExtent(extent);
  m_SliceImage->GetSpacing(spacing);
  double bounds[6];
  if (m_CropInteractor) {
    m_CropInteractor->GetPlaneBounds(bounds);
  } else if (m_HasCropBounds) {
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
  // Cropping is switched on only if it was asked for and at least one limit differs from the
  // slice's own extent. The builds then skip the crop step for an unchanged plane.
  m_CropFlag = false;
  if (m_CropPage || m_CropWizardPage) {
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
  // The first slice's file stands for the whole series. Both builds copy the tag array onto their
  // result, so this has to run before them; if the file cannot be read the import goes on with the
  // tags it has.
  const char* fileName = m_SelectedSeries->Slices.front()->FileName.GetCStr();
  std::string reason;
  ruvoDicomFileCheck::Contents contents;
  if (!ruvoDicomFileCheck::Check(fileName, ruvoDicomFileCheck::HEADER, reason, &contents)) {
    ruvoLogMessage("File <%s> can not be opened and will be skipped: %s", fileName, reason.c_str());
    return;
  }
  std::set<gdcm::Tag> tags;
  for (const TagRow& row : kTagRows) {
    tags.insert(gdcm::Tag(row.Group, row.Element));
  }
  // Further tags must be added to the set before the read, since elements that were not asked for
  // are not loaded. ImportExtraTags then takes their values from the same data set.
  RequestExtraTags(tags);
  gdcm::Reader reader;
  const std::string refusal = ReadSelectedTags(reader, fileName, tags, contents.Deflated);
  if (!refusal.empty()) {
    ruvoLogMessage("%s", refusal.c_str());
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
  // The parts are joined with blanks, for example "CT Head LAST FIRST 512x512x120", where the
  // carets in the patient's name have become blanks. The last number counts all slices of the
  // series, so with several time steps it is not the height of one stack; "f:" then gives the
  // steps.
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

vtkImageData* ruvoOpImporterDicom::ResampleStack(vtkDataSet* data)
{
  // The stack is a rectilinear grid when its slices are not evenly spaced. For other data the
  // result is null, so callers test the type first. The caller owns the new image.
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
    // The smallest gap between neighbours becomes the spacing, so no slice is lost. Coordinates 0,
    // 1 and 3 give a spacing of 1 and an extent from 0 to 3, which means one added slice at 2.
    // Gaps of zero are ignored, as they would give an endless grid.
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
    // The small addition makes up for rounding in the division: 0.3 / 0.1 comes out just below 3
    // in floating point, and floor alone would lose the last sample.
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
  // Window and level cover the full range of the data: values from -1000 to 3000 give a window of
  // 4000 around 1000.
  resampler->SetWindow(range[1] - range[0]);
  resampler->SetLevel((range[0] + range[1]) / 2);
  resampler->SetInputData(grid);
  resampler->SetOutputExtent(extent);
  resampler->SetOutputSpacing(spacing);
  resampler->SetOutputScalarType(grid->GetPointData()->GetScalars()->GetDataType());
  resampler->AutoSpacingOff();
  resampler->Update();
  vtkImageData* result = vtkImageData::New();
  // The resampler's output goes away with the resampler, so the result is copied before the
  // resampler is deleted.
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
  // The setting counts the slices left out between two that are used: 0 takes each slice, 1 every
  // second one. Text mode takes them all, whatever the setting.
  const int step = (IsTextMode() || !settings) ? 1 : std::max(1, settings->m_StepOfBuild + 1);
  const int zStart = std::max(0, m_ZStart);
  const int zEnd = std::min(m_ZEnd, perFrame - 1);
  if (perFrame < 1 || zEnd < zStart) {
    ruvoLogError(kSource, 830, "The DICOM series has no slice to build");
    return 1;
  }
  // The number of slices taken, rounded up. From 0 to 9 in steps of 3 it is (10 + 2) / 3 = 4, for
  // slices 0, 3, 6 and 9. It must agree with the loop that fills others, because the stack is
  // created with this size.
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
    // The first slice fixes the stack's geometry and scalar type.
    const ruvoDicomSlice* first = m_SelectedSeries->Slices[zStart + f * perFrame];
    SliceReader firstReader;
    SliceLog firstLog;
    vtkImageData* image = DecodeSliceImage(first, firstLog, &firstReader);
    firstLog.Flush();
    if (!image) {
      ruvoLogMessage("Cannot build the volume: slice %s is unreadable", SliceName(first).c_str());
      failed = true;
      break;
    }
    // Kept as plain numbers, because firstReader may later select other frames of its file and
    // then reports their slope and intercept.
    StackRescale firstRescale;
    firstRescale.Slope = firstReader.GetSlope();
    firstRescale.Intercept = firstReader.GetIntercept();
    std::vector<const ruvoDicomSlice*> others;
    for (int k = zStart + step; k <= zEnd; k += step) {
      others.push_back(m_SelectedSeries->Slices[k + f * perFrame]);
    }
    std::vector<const ruvoDicomSlice*> stacked(1, first);
    stacked.insert(stacked.end(), others.begin(), others.end());
    // Checked before the other slices are decoded, so a tilted series fails quickly. It needs only
    // header positions and the pixel spacing of the first image.
    const std::string tilted = NotAlongTheNormal(stacked, image->GetSpacing());
    if (!tilted.empty()) {
      ruvoLogMessage("%s", tilted.c_str());
      image->Delete();
      failed = true;
      break;
    }
    // The crop has to come before AddSlice, which fixes the size that all the other slices are
    // compared with.
    if (m_CropFlag) {
      image->Crop(m_CropExtent);
    }
    const int added = stack.AddSlice(0, image, first);
    image->Delete();
    if (added != 0) {
      ruvoLogMessage("Cannot build the volume: slice %s does not match the series",
                     SliceName(first).c_str());
      failed = true;
      break;
    }
    progress.UpdateProgressBar(static_cast<int>(100LL * (f * d + 1) / (frames * d)));
    // The others straight into their place, on every thread, each file
    // read once; logged and shown in slice order, up to the first that
    // fails.
    const std::vector<std::vector<std::pair<int, const ruvoDicomSlice*>>> groups =
      GroupByFile(others);
    // The first slice's reader holds the other frames of its file.
    size_t firstGroup = groups.size();
    for (size_t i = 0; i < groups.size() && first->FileFrames > 1; ++i) {
      if (firstReader.Holds(groups[i].front().second)) {
        firstGroup = i;
        break;
      }
    }
    const bool crop = m_CropFlag;
    failed =
      ForEachInOrder(
        groups.size(),
        [&](size_t i, SliceLog& log, Workspace& workspace) {
          SliceReader own;
          // Just one group can match, so firstReader is used by one thread even though it was
          // created outside. The stack is shared, but the slices are written to different indexes.
          SliceReader& reader = i == firstGroup ? firstReader : own;
          for (const std::pair<int, const ruvoDicomSlice*>& entry : groups[i]) {
            const int result =
              crop ? DecodeCroppedIntoStack(
                       entry.second, entry.first, m_CropExtent, stack, firstRescale, reader, log)
                   : DecodeIntoStack(
                       entry.second, entry.first, stack, firstRescale, reader, workspace, log);
            if (result != 0) {
              return result;
            }
          }
          return 0;
        },
        [&](size_t i, int result) {
          if (result == 0) {
            // Groups finish in order of their first index, so the last index of a group is used
            // for the display. With 2 time steps of 50 slices, index 9 of the second step gives
            // 100 * 60 / 100 = 60 percent.
            const int h = groups[i].back().first;
            progress.UpdateProgressBar(static_cast<int>(100LL * (f * d + h + 1) / (frames * d)));
          }
          return result;
        }) != 0;
    if (failed) {
      break;
    }
    // Slices at one position give no volume.
    for (int i = 0; i + 1 < d; ++i) {
      // Comparing neighbours is enough, because the slices were sorted along the normal when the
      // series was selected.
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
    // Resampling is applied only to an unevenly spaced stack. The grid is deleted once its
    // resampled image exists, and data then owns that image in its place.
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
    // Gives up the unfinished volume. m_BuiltOutput and m_Output are not touched, so an earlier
    // result survives a failed build.
    volume->UnRegister(this);
    return 1;
  }

  ruvoMatrix pose;
  // The stack is laid out along the slice axes, and the matrix made from the direction cosines
  // turns it into patient space.
  pose.SetFromDirectionCosines(m_SelectedSeries->Slices.front()->Orientation);
  volume->SetAbsMatrix(pose);
  if (m_TagArray) {
    volume->GetTagArray()->DeepCopy(m_TagArray);
  }
  volume->SetName(m_OutputName.GetCStr());

  if (m_BuiltOutput) {
    m_BuiltOutput->UnRegister(this);
  }
  // This pointer keeps the reference taken with Register above; a later build or the destructor
  // gives it back. m_Output points to the same object for OpDo.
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

  ruvoVMEGroup* group = ruvoVMEGroup::New();
  group->Register(this);
  ruvoString groupName;
  // Builds one image node per slice index, which receives one image for each time step, and
  // collects the nodes in this group. Unlike the volume build it needs the settings object and
  // reports an error without it.
  groupName.Printf("%s images", m_OutputName.GetCStr());
  group->SetName(groupName.GetCStr());
  if (m_Input) {
    group->ReparentTo(m_Input);
  }
  bool failed = false;
  // Frames of one file come from one read of it.
  std::unique_ptr<SliceReader> reader;
  for (int k = zStart; k <= zEnd && !failed; k += step) {
    ruvoVMEImage* item = ruvoVMEImage::New();
    item->Register(this);
    ruvoString name;
    name.Printf("%s s:%d", m_OutputName.GetCStr(), k);
    item->SetName(name.GetCStr());
    if (m_TagArray) {
      item->GetTagArray()->DeepCopy(m_TagArray);
    }
    // The preview's colours: its range, and inverted for MONOCHROME1.
    if (m_SliceLookupTable) {
      qxaMaterial* material = item->GetMaterial();
      material->m_ColorLut->DeepCopy(m_SliceLookupTable);
      material->UpdateFromTables();
    }
    for (int f = 0; f < frames; ++f) {
      const ruvoDicomSlice* slice = m_SelectedSeries->Slices[k + f * perFrame];
      // A reader serves one file, so another file gets a new one. Consecutive slices from the same
      // multi-frame file keep it and are decoded only once.
      if (!reader || !reader->Holds(slice)) {
        reader.reset(new SliceReader);
      }
      SliceLog log;
      vtkImageData* image = DecodeSliceImage(slice, log, reader.get());
      log.Flush();
      if (!image) {
        failed = true;
        break;
      }
      if (m_CropFlag) {
        image->Crop(m_CropExtent);
      }
      // The image is placed in the slice's own frame here, because the node's matrix below applies
      // the orientation. Keeping the patient position as origin would turn it a second time.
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
    // Gives up the reference from the start of the loop. An image that was added lives on in the
    // group; after a failure it was not added.
    item->UnRegister(this);
  }
  progress.CloseProgressBar();
  if (failed) {
    // The group was attached to the input before the loop, so it has to be taken out of the tree
    // again after a failure. Otherwise a partly filled group would stay visible.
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

// ---- The interactive run ----

void ruvoOpImporterDicom::OpRun()
{
  if (IsTextMode()) {
    // Text mode has no wizard.
    OpStop(OP_RUN_CANCEL);
    return;
  }
  m_Wizard = new ruvoGUIWizard(wxGetTranslation("DICOM Importer"));
  m_Wizard->SetListener(this);
  ruvoGUIDicomSettings* settings = GetSettings();
  std::string start;
  if (settings) {
    start = settings->GetLastDicomDir().GetCStr();
  }
  // An empty setting and this exact text, spelled as it stands, both count as no remembered
  // folder, and the user's last folder is offered instead.
  if (start.empty() || start == "UNEDFINED_m_LastDicomDir") {
    start = ruvoGetLastUserFolder();
  }
  wxDirDialog dialog(m_Wizard,
                     wxEmptyString,
                     wxString::FromUTF8(start.c_str()),
                     wxDD_DEFAULT_STYLE,
                     m_Wizard->GetPosition());
  if (dialog.ShowModal() != wxID_OK) {
    // The wizard exists already, as parent of the folder dialog. OpStop takes it down, so leaving
    // here without that call would keep an unused window.
    OpStop(OP_RUN_CANCEL);
    return;
  }
  RunOnFolder(dialog.GetPath().utf8_str());
}

void ruvoOpImporterDicom::RunOnFolder(const char* folder)
{
  if (IsTextMode() || !folder) {
    OpStop(OP_RUN_CANCEL);
    return;
  }
  if (!m_Wizard) {
    m_Wizard = new ruvoGUIWizard(wxGetTranslation("DICOM Importer"));
    m_Wizard->SetListener(this);
  }
  ruvoGUIDicomSettings* settings = GetSettings();
  // The actors must exist before the pages, since CreateLoadPage and CreateCropPage add them to
  // their renderers and connect the crop interactor with its view.
  CreateSliceVTKPipeline();
  CreateLoadPage();
  // The crop page exists only when there are settings that do not skip it. m_CropWizardPage stays
  // null otherwise, and the code for both pages tests for that.
  if (settings && settings->m_SkipCrop == 0) {
    CreateCropPage();
    m_LoadPage->SetNextPage(m_CropWizardPage);
  }
  m_Wizard->SetFirstPage(m_LoadPage);
  if (settings) {
    settings->SetLastDicomDir(ruvoString(folder));
  }
  UpdateGuis();
  UpdateNextButton();

  bool found = false;
  {
    wxBusyCursor busy;
    // The busy cursor lasts as long as this block, so the normal one is back when the wizard
    // opens.
    found = ReadDirectory(folder);
  }
  if (!found) {
    OpStop(OP_RUN_CANCEL);
    return;
  }
  FillStudyList();
  UpdatePageWindowing();
  OpStop(RunWizard());
}

int ruvoOpImporterDicom::RunWizard()
{
  if (!m_Wizard || !m_Wizard->Run()) {
    return OP_RUN_CANCEL;
  }
  // The order matters: the builds read the crop extent, the tag array and the output name, so all
  // three are brought up to date first, from the state in which the user left the wizard.
  CalculateCropExtent();
  ImportDicomTags();
  ComposeVMEName();
  // A range of one slice gives no volume, so the output is switched to images even when a volume
  // was chosen.
  if (m_ZStart == m_ZEnd) {
    m_OutputType = 1;
  }
  return m_OutputType == 0 ? BuildVMEVolume() : BuildVMEImages();
}

void ruvoOpImporterDicom::CreateLoadPage()
{
  m_LoadPage = new ruvoGUIWizardPageNew(
    m_Wizard, ruvoGUIWizardPageNew::ruvoWIZARD_USE_GUI | ruvoGUIWizardPageNew::ruvoWIZARD_USE_RWI);
  m_LoadPage->SetListener(this);
  ruvoRWI* view = m_LoadPage->GetRWI();
  view->GetRwiBase()->SetMouse(ruvoDeviceButtonsPadMouse::SafeDownCast(m_Mouse));
  view->GetFrontRenderer()->AddActor(m_SliceActor);
  view->GetFrontRenderer()->AddActor(m_TextActor);
  m_LoadPage->SetSliceActor(m_SliceActor);

  // The panels are empty for now. Selecting a series replaces the slider and output panels with
  // ones that fit it, and the list boxes are filled after the folder has been read.
  m_StudyGui = new ruvoGUI(this);
  m_StudyListBox =
    m_StudyGui->ListBox(ID_STUDY, wxGetTranslation("Study"), 80, wxEmptyString, wxLB_HSCROLL, 190);
  m_SeriesGui = new ruvoGUI(this);
  m_SeriesListBox = m_SeriesGui->ListBox(
    ID_SERIES, wxGetTranslation("Series"), 80, wxEmptyString, wxLB_HSCROLL, 190);
  m_LoadSliderGui = new ruvoGUI(this);
  m_OutputGui = new ruvoGUI(this);
  ruvoGUI* panels[] = { m_StudyGui, m_SeriesGui, m_LoadSliderGui, m_OutputGui };
  for (ruvoGUI* panel : panels) {
    panel->FitGui();
  }
  m_LoadPage->AddGuiLowerLeft(m_LoadSliderGui);
  m_LoadPage->AddGuiLowerRight(m_OutputGui);
  m_LoadPage->AddGuiLowerUnderLeft(m_StudyGui);
  m_LoadPage->AddGuiLowerUnderRight(m_SeriesGui);
}

void ruvoOpImporterDicom::CreateCropPage()
{
  m_CropWizardPage = new ruvoGUIWizardPageNew(m_Wizard,
                                              ruvoGUIWizardPageNew::ruvoWIZARD_USE_GUI |
                                                ruvoGUIWizardPageNew::ruvoWIZARD_USE_RWI,
                                              true);
  m_CropWizardPage->SetListener(this);
  m_CropSliderGui = new ruvoGUI(this);
  m_CropSliderGui->FitGui();
  m_NameGui = new ruvoGUI(this);
  m_NameGui->FitGui();
  m_CropWizardPage->AddGuiLowerLeft(m_CropSliderGui);
  m_CropWizardPage->AddGuiLowerRight(m_NameGui);
  ruvoRWI* view = m_CropWizardPage->GetRWI();
  view->GetRwiBase()->SetMouse(ruvoDeviceButtonsPadMouse::SafeDownCast(m_Mouse));
  view->GetFrontRenderer()->AddActor(m_SliceActor);
  m_CropWizardPage->SetSliceActor(m_SliceActor);
  // The interactor was created with the pipeline, before there was a page. From here on it works
  // in this page's view, while its plane is switched on and off in OnPageChanging.
  if (m_CropInteractor) {
    m_CropInteractor->SetRWI(view);
  }
}

void ruvoOpImporterDicom::CreateSliderPanels()
{
  if (!m_SelectedSeries) {
    return;
  }
  const int n = m_SelectedSeries->GetNumberOfSlices();
  const int frames = std::max(1, m_SelectedSeries->FrameCount);
  const int perFrame = std::max(1, n / frames);
  // Reset before the sliders are made, because they are bound to these two members and show their
  // values from the start.
  m_CurrentSlice = 0;
  m_CurrentTime = 0;
  struct Panel
  {
    ruvoGUIWizardPageNew* Page;
    // The table holds the addresses of the members, so the loop can put the new panel and slider
    // back into the operation after destroying the old panel.
    ruvoGUI** Gui;
    wxSlider** Slider;
    bool Load;
  };
  const Panel panels[] = { { m_LoadPage, &m_LoadSliderGui, &m_LoadSliceSlider, true },
                           { m_CropWizardPage, &m_CropSliderGui, &m_CropSliceSlider, false } };
  for (const Panel& p : panels) {
    if (!p.Page) {
      continue;
    }
    if (*p.Gui) {
      p.Page->RemoveGuiLowerLeft(*p.Gui);
      (*p.Gui)->Destroy();
    }
    ruvoGUI* gui = new ruvoGUI(this);
    // A slider needs two positions even when a single slice leaves it
    // disabled.
    *p.Slider = gui->Slider(ID_SLICE, "Slice #", &m_CurrentSlice, 0, std::max(1, perFrame - 1));
    if (*p.Slider) {
      (*p.Slider)->Enable(n > 1);
    }
    if (frames > 1) {
      gui->Slider(ID_TIME, "Time ", &m_CurrentTime, 0, frames - 1);
    }
    if (p.Load) {
      gui->Label("");
      gui->Bool(
        ID_SHOW_INFO, "Show position info", &m_ShowInfo, true, "Shows position and orientation");
    }
    gui->FitGui();
    *p.Gui = gui;
    p.Page->AddGuiLowerLeft(gui);
  }
}

void ruvoOpImporterDicom::CreateOutputPanel()
{
  if (!m_LoadPage || !m_SelectedSeries) {
    return;
  }
  if (m_OutputGui) {
    m_LoadPage->RemoveGuiLowerRight(m_OutputGui);
    m_OutputGui->Destroy();
  }
  ruvoGUIDicomSettings* settings = GetSettings();
  const int n = m_SelectedSeries->GetNumberOfSlices();
  m_OutputGui = new ruvoGUI(this);
  m_OutputGui->Label("");
  // There are three cases. With several slices and no automatic type the user chooses, starting
  // from volume. A single slice, or a setting of images, fixes the type to images. All else
  // becomes a volume. The values 0 and 1 are the ones RunWizard tests.
  if (n > 1 && settings && settings->m_AutoVMEType == 0) {
    m_OutputType = 0;
    const wxString choices[] = { "Volume", "Images" };
    m_OutputGui->Radio(ID_VME_OUTPUT, "VME", &m_OutputType, 2, choices);
  } else if (n == 1 || (settings && settings->m_VMEType == 1)) {
    m_OutputType = 1;
    m_OutputGui->Label("Output type: Image");
    m_OutputGui->Label("");
    m_OutputGui->Label("");
  } else {
    m_OutputType = 0;
    m_OutputGui->Label("Output type: Volume");
  }
  m_OutputGui->FitGui();
  m_LoadPage->AddGuiLowerRight(m_OutputGui);
  if (m_CropWizardPage) {
    m_CropWizardPage->UpdateZCropSlider(m_ZStart, m_ZEnd);
  }
}

void ruvoOpImporterDicom::CreateNamePanel()
{
  if (!m_CropWizardPage || !m_SelectedSeries || m_SelectedSeries->Slices.empty()) {
    return;
  }
  if (m_NameGui) {
    m_CropWizardPage->RemoveGuiLowerRight(m_NameGui);
    m_NameGui->Destroy();
  }
  const ruvoDicomSlice* slice = m_SelectedSeries->Slices.front();
  m_NameGui = new ruvoGUI(this);
  m_NameGui->Label("");
  m_NameGui->Label("Name:", true);
  // A check box is offered only for a value the series has. All boxes send the same event, which
  // composes the name again, and the result label is bound to m_OutputName and follows when the
  // panel is updated.
  if (!slice->SeriesDescription.IsEmpty()) {
    m_NameGui->Bool(ID_UPDATE_NAME, "Description", &m_NameDescription, true);
  }
  if (!slice->PatientName.IsEmpty()) {
    m_NameGui->Bool(ID_UPDATE_NAME, "Patient Name", &m_NamePatient, true);
  }
  m_NameGui->Bool(ID_UPDATE_NAME, "Image Size", &m_NameSize, true);
  m_NameGui->Label("Result:");
  m_NameGui->Label(&m_OutputName);
  m_NameGui->FitGui();
  m_CropWizardPage->AddGuiLowerRight(m_NameGui);
  m_CropWizardPage->Layout();
}

void ruvoOpImporterDicom::FillStudyList()
{
  if (!m_StudyList || !m_StudyListBox) {
    return;
  }
  m_StudyListBox->Clear();
  for (int i = 0; i < m_StudyList->GetNumberOfStudies(); ++i) {
    m_StudyListBox->Append(wxString::Format("Study %d", i));
  }
  if (m_StudyList->GetNumberOfStudies() > 0) {
    m_StudyListBox->SetSelection(0);
    // Setting the selection of a wxListBox from code sends no event, so the study is chosen by a
    // direct call. This works because reading the folder has reset m_SelectedStudy to -1.
    ChooseStudy(0);
  }
}

void ruvoOpImporterDicom::FillSeriesList()
{
  if (!m_SeriesListBox) {
    return;
  }
  m_SeriesListBox->Clear();
  if (!m_StudyList || m_SelectedStudy < 0 || m_SelectedStudy >= m_StudyList->GetNumberOfStudies()) {
    return;
  }
  for (const ruvoDicomSeries* series : m_StudyList->Studies[m_SelectedStudy]->Series) {
    const int n = series->GetNumberOfSlices();
    const int frames = series->FrameCount;
    if (frames < 2) {
      m_SeriesListBox->Append(
        wxString::Format("Series %dx%dx%d", series->Columns, series->Rows, n));
    } else {
      // With time steps the third number is the height of one stack: 200 slices in 20 steps are
      // shown as 10 and f20.
      m_SeriesListBox->Append(
        wxString::Format("Series %dx%dx%d f%d", series->Columns, series->Rows, n / frames, frames));
    }
  }
}

void ruvoOpImporterDicom::ChooseStudy(int index)
{
  if (!m_StudyList || index < 0 || index >= m_StudyList->GetNumberOfStudies() ||
      index == m_SelectedStudy) {
    return;
  }
  m_SelectedStudy = index;
  FillSeriesList();
  ruvoDicomStudy* study = m_StudyList->Studies[index];
  if (study->Series.empty()) {
    return;
  }
  if (m_SeriesListBox) {
    m_SeriesListBox->SetSelection(0);
  }
  SelectSeries(study->Series.front());
}

void ruvoOpImporterDicom::ChooseSeries(int index)
{
  if (!m_StudyList || m_SelectedStudy < 0 || m_SelectedStudy >= m_StudyList->GetNumberOfStudies()) {
    return;
  }
  std::vector<ruvoDicomSeries*>& series = m_StudyList->Studies[m_SelectedStudy]->Series;
  if (index >= 0 && index < static_cast<int>(series.size())) {
    // The position in the list box is the index in the study's series, because FillSeriesList adds
    // them in this order. SelectSeries ignores a series that is already selected.
    SelectSeries(series[index]);
  }
}

void ruvoOpImporterDicom::ShowChosenSlice()
{
  if (!m_SelectedSeries) {
    return;
  }
  const int frames = std::max(1, m_SelectedSeries->FrameCount);
  const int perFrame = m_SelectedSeries->GetNumberOfSlices() / frames;
  // Combines the two sliders into an index in the sorted series: with 10 slices per time step,
  // slice 3 at time 2 is index 23. If the same index comes again, the slice is not decoded a
  // second time.
  const int index = m_CurrentSlice + perFrame * m_CurrentTime;
  if (index == m_LastShownSlice) {
    return;
  }
  m_LastShownSlice = index;
  ShowSlice(index);
  if (m_CropWizardPage) {
    // Both slice sliders follow m_CurrentSlice.
    if (m_LoadSliderGui) {
      m_LoadSliderGui->Update();
    }
    if (m_CropSliderGui) {
      m_CropSliderGui->Update();
    }
  }
  // Only the page in front is redrawn. The other one shares the actor and gets its window when it
  // is entered, through UpdatePageWindowing.
  ruvoGUIWizardPageNew* page =
    m_Wizard && m_Wizard->GetCurrentPage() == m_CropWizardPage ? m_CropWizardPage : m_LoadPage;
  if (page) {
    page->UpdateWindowing(m_ScalarRange, m_Window);
    page->GetRWI()->CameraUpdate();
  }
  UpdateGuis();
}

void ruvoOpImporterDicom::OnRangeModified()
{
  if (!m_CropWizardPage) {
    return;
  }
  double range[2] = { static_cast<double>(m_ZStart), static_cast<double>(m_ZEnd) };
  // The slider works with decimals, so its limits are rounded to whole slices. If the slice on
  // display has fallen out of the range, the first slice of the range is shown instead.
  m_CropWizardPage->GetZCropBounds(range);
  m_ZStart = static_cast<int>(std::lround(range[0]));
  m_ZEnd = static_cast<int>(std::lround(range[1]));
  if (m_CurrentSlice < m_ZStart || m_CurrentSlice > m_ZEnd) {
    m_CurrentSlice = m_ZStart;
    ShowChosenSlice();
  }
  UpdateGuis();
}

void ruvoOpImporterDicom::OnPageChanging()
{
  // The event comes before the change, so the current page is the one being left. Leaving the load
  // page prepares the crop page: it passes on the window, shows the crop plane and makes the name
  // panel. Leaving the crop page hides the plane again.
  wxWizardPage* current = m_Wizard ? m_Wizard->GetCurrentPage() : nullptr;
  if (current == m_LoadPage) {
    if (m_CropWizardPage) {
      m_LoadPage->GetWindowing(m_ScalarRange, m_Window);
      if (m_CropInteractor) {
        m_CropInteractor->SetSliceBounds(m_SliceBounds);
        m_CropInteractor->PlaneVisibilityOn();
      }
      CreateNamePanel();
    }
    ComposeVMEName();
  } else if (current && current == m_CropWizardPage) {
    m_CropWizardPage->GetWindowing(m_ScalarRange, m_Window);
    if (m_CropInteractor) {
      m_CropInteractor->PlaneVisibilityOff();
    }
    m_Wizard->SetNextButtonLabel("Crop >");
  }
  UpdatePageWindowing();
  UpdateGuis();
}

void ruvoOpImporterDicom::OnPageChanged()
{
  if (wxWizardPage* current = m_Wizard ? m_Wizard->GetCurrentPage() : nullptr) {
    current->Show();
    current->SetFocus();
    current->Refresh();
  }
  UpdateNextButton();
  UpdatePageWindowing();
}

void ruvoOpImporterDicom::UpdateNextButton()
{
  if (!m_Wizard) {
    return;
  }
  ruvoGUIDicomSettings* settings = GetSettings();
  // The label follows the same condition as the creation of the crop page in RunOnFolder: without
  // settings, or with cropping skipped, the load page is the last one.
  m_Wizard->SetNextButtonLabel(!settings || settings->m_SkipCrop ? "Finish" : "&Crop >");
}

void ruvoOpImporterDicom::UpdatePageWindowing()
{
  if (!m_Wizard) {
    return;
  }
  // Any page other than the load page is treated as the crop page, which may be null when cropping
  // is skipped; the test below covers that.
  ruvoGUIWizardPageNew* page =
    m_Wizard->GetCurrentPage() == m_LoadPage && m_LoadPage ? m_LoadPage : m_CropWizardPage;
  if (!page || !page->GetRWI()) {
    return;
  }
  page->UpdateWindowing(m_ScalarRange, m_Window);
  page->GetRWI()->CameraReset();
}

void ruvoOpImporterDicom::UpdateGuis()
{
  ruvoGUI* panels[] = { m_LoadSliderGui, m_StudyGui, m_OutputGui, m_CropSliderGui, m_NameGui };
  for (ruvoGUI* panel : panels) {
    if (panel) {
      panel->Update();
    }
  }
}

void ruvoOpImporterDicom::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (!e) {
    ruvoOp::OnEvent(event);
    return;
  }
  switch (e->GetId()) {
    case ID_RANGE_MODIFIED:
      OnRangeModified();
      break;
    case ID_PAGE_CHANGING:
      OnPageChanging();
      break;
    case ID_PAGE_CHANGED:
      OnPageChanged();
      break;
    case ID_STUDY:
      ChooseStudy(e->GetArg());
      break;
    case ID_SERIES:
      ChooseSeries(e->GetArg());
      break;
    case ID_SLICE:
    case ID_TIME:
      ShowChosenSlice();
      break;
    // Nothing has to be done: the radio buttons write to m_OutputType, which RunWizard reads after
    // the wizard has closed.
    case ID_VME_OUTPUT:
      break;
    case ID_SHOW_INFO:
      if (m_TextActor) {
        m_TextActor->SetVisibility(m_ShowInfo);
      }
      if (m_LoadPage) {
        m_LoadPage->GetRWI()->CameraUpdate();
      }
      break;
    case ID_UPDATE_NAME:
      ComposeVMEName();
      break;
    default:
      ruvoOp::OnEvent(event);
      break;
  }
}

void ruvoOpImporterDicom::DestroyWizard()
{
  if (!m_Wizard) {
    return;
  }
  // The listener is removed before a panel is destroyed, so a late event cannot reach this
  // operation. The pointers are cleared through their addresses, which makes a second call
  // harmless.
  ruvoGUI** panels[] = { &m_LoadSliderGui, &m_StudyGui, &m_SeriesGui,
                         &m_CropSliderGui, &m_NameGui,  &m_OutputGui };
  for (ruvoGUI** panel : panels) {
    if (*panel) {
      (*panel)->SetListener(nullptr);
      (*panel)->Destroy();
      *panel = nullptr;
    }
  }
  // The list boxes and sliders were created by the panels above, so they are not destroyed
  // separately; their pointers are just cleared.
  m_StudyListBox = nullptr;
  m_SeriesListBox = nullptr;
  m_LoadSliceSlider = nullptr;
  m_CropSliceSlider = nullptr;
  ruvoGUIWizardPageNew* pages[] = { m_LoadPage, m_CropWizardPage };
  for (ruvoGUIWizardPageNew* page : pages) {
    if (page) {
      page->SetListener(nullptr);
      if (page->GetRWI()) {
        // The views' hosts leave the device now, not when the wizard's
        // window is finally deleted.
        page->GetRWI()->GetRwiBase()->SetMouse(nullptr);
      }
      page->Destroy();
    }
  }
  m_LoadPage = nullptr;
  m_CropWizardPage = nullptr;
  m_Wizard->SetListener(nullptr);
  m_Wizard->Destroy();
  m_Wizard = nullptr;
}
