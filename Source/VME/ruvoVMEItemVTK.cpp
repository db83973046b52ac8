/*
 * Reads, holds and writes the VTK data set of one VME item. GetData goes through UpdateData, which
 * calls ReadData when nothing is held; InternalRestoreData hands over to ReadDataSet, which checks
 * the bytes, runs the matching legacy reader and passes the result to SetData. InternalStoreData
 * goes the other way, into memory for an archive or into a temporary file that FinishFileStore
 * takes over. m_IOMode and m_Crypting choose the path in both directions. After a memory-mode
 * write, m_OutputMemory points into m_Writer or m_EncryptedText, so StoreToArchive has to run
 * before ReleaseOutputMemory.
 */
#include "ruvoVMEItemVTK.h"

#include "ruvoCrypt.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoStorage.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTemporaryPaths.h"
#include "ruvoUtilities.h"
#include "ruvoVTKLegacyCheck.h"

#include <vtkCommand.h>
#include <vtkDataReader.h>
#include <vtkDataSet.h>
#include <vtkDataSetReader.h>
#include <vtkDataSetWriter.h>
#include <vtkErrorCode.h>
#include <vtkExecutive.h>
#include <vtkImageData.h>
#include <vtkInformation.h>
#include <vtkInformationExecutivePortKey.h>
#include <vtkObjectFactory.h>
#include <vtkOutputWindow.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>
#include <vtkPolyDataWriter.h>
#include <vtkRectilinearGrid.h>
#include <vtkRectilinearGridReader.h>
#include <vtkRectilinearGridWriter.h>
#include <vtkSmartPointer.h>
#include <vtkStructuredGrid.h>
#include <vtkStructuredGridReader.h>
#include <vtkStructuredGridWriter.h>
#include <vtkStructuredPointsReader.h>
#include <vtkStructuredPointsWriter.h>
#include <vtkUnstructuredGrid.h>
#include <vtkUnstructuredGridReader.h>
#include <vtkUnstructuredGridWriter.h>

#include <wx/datetime.h>
#include <wx/zipstrm.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEItemVTK";
const char* const kHeader = "# RUVO data file - ruvoVMEItemVTK output\n";
// Shared by the two methods that record a digest and by CheckChecksum; with a different name,
// digests already stored with items would no longer be found.
const char* const kChecksumTag = "MD5Checksum";

// Turns a null C string into an empty one, since building a std::string from a null pointer is
// undefined.
std::string Text(const char* text)
{
  return text != nullptr ? std::string(text) : std::string();
}

// Collects the errors a reader or writer reports, so that a damaged input
// counts as a failed read, and keeps VTK's own output window quiet.
class ruvoVTKErrorCatcher : public vtkCommand
{
public:
  // The object starts with one reference, which vtkSmartPointer::New adopts without adding
  // another.
  static ruvoVTKErrorCatcher* New() { return new ruvoVTKErrorCatcher; }

  void Execute(vtkObject*, unsigned long event, void* callData) override
  {
    // Warnings arrive here too, because Watch observes them, but they do not set the failure flag.
    if (event == vtkCommand::ErrorEvent) {
      m_Failed = true;
      // Keeps the first message, as later errors are often consequences of it. The flag is not
      // reset, so each read or write needs its own catcher.
      if (m_Message.empty() && callData != nullptr) {
        m_Message = static_cast<const char*>(callData);
      }
    }
  }

  void Watch(vtkAlgorithm* algorithm)
  {
    // VTK sends an error or warning to an object's observer instead of the output window when
    // there is one. That is why warnings are observed although Execute ignores them.
    algorithm->AddObserver(vtkCommand::ErrorEvent, this);
    algorithm->AddObserver(vtkCommand::WarningEvent, this);
    // The executive is a separate object with its own observers; errors it raises while running
    // the pipeline would not reach those of the algorithm.
    if (algorithm->GetExecutive() != nullptr) {
      algorithm->GetExecutive()->AddObserver(vtkCommand::ErrorEvent, this);
      algorithm->GetExecutive()->AddObserver(vtkCommand::WarningEvent, this);
    }
  }

  bool Failed() const { return m_Failed; }
  const std::string& Message() const { return m_Message; }

private:
  bool m_Failed = false;
  std::string m_Message;
};

// Stands in for VTK's output window while an item is read or written, so
// that the messages VTK reports without an object (damaged binary data
// above all) count as failures, and nothing reaches the console.
class ruvoVTKCapturingOutputWindow : public vtkOutputWindow
{
public:
  static ruvoVTKCapturingOutputWindow* New();
  vtkTypeMacro(ruvoVTKCapturingOutputWindow, vtkOutputWindow);

  void DisplayText(const char*) override {}
  void DisplayErrorText(const char* text) override { Record(text); }
  void DisplayWarningText(const char* text) override { RecordWarning(text); }
  void DisplayGenericWarningText(const char* text) override { RecordWarning(text); }
  void DisplayDebugText(const char*) override {}

  bool Failed() const { return m_Failed; }
  const std::string& Message() const { return m_Message; }

private:
  // A null text still counts as a failure; it just leaves no message.
  void Record(const char* text)
  {
    m_Failed = true;
    if (m_Message.empty() && text != nullptr) {
      m_Message = text;
    }
  }
  // Warnings that tell of unreadable data.
  void RecordWarning(const char* text)
  {
    // Matching "rror" catches both "Error" and "error". A warning such as "Error reading binary
    // data" therefore fails the read, while one with neither "rror" nor "EOF" in it is dropped.
    const std::string message = text != nullptr ? text : "";
    if (message.find("rror") != std::string::npos || message.find("EOF") != std::string::npos) {
      Record(text);
    }
  }

  bool m_Failed = false;
  std::string m_Message;
};
vtkStandardNewMacro(ruvoVTKCapturingOutputWindow);

// Installs a capturing output window for its lifetime.
class ruvoScopedVTKOutputCapture
{
public:
  // SetInstance gives up VTK's reference to the window it replaces, so the previous window is
  // registered first; otherwise m_Previous could dangle by the time the destructor puts it back.
  ruvoScopedVTKOutputCapture()
    : m_Previous(vtkOutputWindow::GetInstance())
    , m_Capture(vtkSmartPointer<ruvoVTKCapturingOutputWindow>::New())
  {
    if (m_Previous != nullptr) {
      m_Previous->Register(nullptr);
    }
    vtkOutputWindow::SetInstance(m_Capture);
  }
  // The window is reinstated, gaining VTK's own reference, before the one taken in the constructor
  // is returned. In the reverse order its count could drop to zero in between.
  ~ruvoScopedVTKOutputCapture()
  {
    vtkOutputWindow::SetInstance(m_Previous);
    if (m_Previous != nullptr) {
      m_Previous->UnRegister(nullptr);
    }
  }
  // A copy would reinstate the previous window and return its reference a second time.
  ruvoScopedVTKOutputCapture(const ruvoScopedVTKOutputCapture&) = delete;
  ruvoScopedVTKOutputCapture& operator=(const ruvoScopedVTKOutputCapture&) = delete;

  bool Failed() const { return m_Capture->Failed(); }
  const std::string& Message() const { return m_Capture->Message(); }

private:
  vtkOutputWindow* m_Previous;
  vtkSmartPointer<ruvoVTKCapturingOutputWindow> m_Capture;
};

// The reader matching the data type; the generic reader (after the
// warning) for any other type.
vtkDataReader* NewReader(const std::string& type)
{
  // The caller owns the returned reader; ReadDataSet adopts it with TakeReference. Both image
  // classes share a reader because the legacy format stores them alike, as structured points.
  if (type == "vtkPolyData") {
    return vtkPolyDataReader::New();
  }
  if (type == "vtkImageData" || type == "vtkStructuredPoints") {
    return vtkStructuredPointsReader::New();
  }
  if (type == "vtkStructuredGrid") {
    return vtkStructuredGridReader::New();
  }
  if (type == "vtkRectilinearGrid") {
    return vtkRectilinearGridReader::New();
  }
  if (type == "vtkUnstructuredGrid") {
    return vtkUnstructuredGridReader::New();
  }
  // An empty type ends up here as well, and the generic reader then finds the kind from the file
  // itself.
  ruvoLogWarning(kSource, 150, "Unknown data type, using generic VTK dataset reader");
  return vtkDataSetReader::New();
}

// Brings a data set produced by a pipeline up to date.
void UpdateDataSet(vtkDataSet* data)
{
  // A data set that is a pipeline output carries its producer in its information object. A
  // free-standing set has none, so nothing is run for it; otherwise just the port that made this
  // set is updated.
  vtkInformation* info = data != nullptr ? data->GetInformation() : nullptr;
  vtkExecutive* executive =
    info != nullptr ? vtkExecutive::PRODUCER()->GetExecutive(info) : nullptr;
  if (executive != nullptr && executive->GetAlgorithm() != nullptr) {
    executive->GetAlgorithm()->Update(vtkExecutive::PRODUCER()->GetPort(info));
  }
}

// The legacy writer of the data set's kind, set up for the item's layout.
// The kind's own writer is used because the generic writer does not pass
// the file version on to the writer it delegates to.
vtkDataWriter* NewWriter(vtkDataSet* data)
{
  // SafeDownCast accepts subclasses, so vtkStructuredPoints takes the vtkImageData branch. The
  // tested classes do not derive from one another, so their order is free. The caller owns the
  // returned writer.
  vtkDataWriter* writer = nullptr;
  if (vtkPolyData::SafeDownCast(data) != nullptr) {
    writer = vtkPolyDataWriter::New();
  } else if (vtkImageData::SafeDownCast(data) != nullptr) {
    writer = vtkStructuredPointsWriter::New();
  } else if (vtkStructuredGrid::SafeDownCast(data) != nullptr) {
    writer = vtkStructuredGridWriter::New();
  } else if (vtkRectilinearGrid::SafeDownCast(data) != nullptr) {
    writer = vtkRectilinearGridWriter::New();
  } else if (vtkUnstructuredGrid::SafeDownCast(data) != nullptr) {
    writer = vtkUnstructuredGridWriter::New();
  } else {
    writer = vtkDataSetWriter::New();
  }
  // Connects the set itself and not its producer, so writing does not run the pipeline behind it.
  writer->SetInputData(data);
  writer->SetFileTypeToBinary();
  // Without this the layout would follow the default of the VTK release in use.
  writer->SetFileVersion(ruvoVMEItemVTK::GetFileVersion());
  writer->SetHeader(kHeader);
  return writer;
}

// Whether the legacy structure of the item's bytes holds, which VTK's
// readers rely on; logs why not, naming `described`.
bool LegacyStructureHolds(const char* bytes, std::size_t size, const std::string& described)
{
  std::string reason;
  if (ruvoCheckVTKLegacyBuffer(bytes, size, reason) == 0) {
    return true;
  }
  std::string message = "Cannot read data file " + described + ": " + reason;
  ruvoLogError(kSource, 214, message.c_str());
  return false;
}

// Goes through the vtkAlgorithm base, whose GetOutputDataObject serves each reader class alike.
// Null when the output is not a data set.
vtkDataSet* ReaderOutput(vtkDataReader* reader)
{
  vtkAlgorithm* algorithm = reader;
  return vtkDataSet::SafeDownCast(algorithm->GetOutputDataObject(0));
}

// A private folder for a copy through a file: inside the application data
// folder when it can be made, else in the system's temporary folder.
std::string MakePrivateFolder()
{
  // Returns an empty string when no folder could be made. A caller that gets a path must remove
  // the folder and then unregister it from ruvoTemporaryPaths.
  std::error_code error;
  std::string base = ruvoGetAppDataDirectory();
  // create_directories also returns false when the folder exists already, so is_directory decides
  // whether that false is a real failure.
  if (base.empty() || (!std::filesystem::create_directories(base, error) &&
                       !std::filesystem::is_directory(base, error))) {
    base = std::filesystem::temp_directory_path(error).string();
  }
  std::string pattern = base + "/ruvoItemCopy.XXXXXX";
  std::string buffer(pattern);
  // MakeFolder gets the writable buffer and fills in the name there, so the buffer and not the
  // pattern is returned.
  if (ruvoTemporaryPaths::MakeFolder(&buffer[0]) == nullptr) {
    return std::string();
  }
  return buffer;
}

} // namespace

ruvoVMEItemVTK::ruvoVMEItemVTK() = default;

// Gives back the two references the item may hold, on the writer behind the output memory and on
// the data set.
ruvoVMEItemVTK::~ruvoVMEItemVTK()
{
  ReleaseOutputMemory();
  if (m_Data != nullptr) {
    m_Data->UnRegister(nullptr);
    m_Data = nullptr;
  }
}

int ruvoVMEItemVTK::GetFileVersion()
{
  return vtkDataWriter::VTK_LEGACY_READER_VERSION_4_2;
}

// The pointer is borrowed: a caller that keeps it beyond the item's next ReleaseData or SetData
// needs its own reference. It stays null when the read on demand fails.
vtkDataSet* ruvoVMEItemVTK::GetData()
{
  UpdateData();
  return m_Data;
}

void ruvoVMEItemVTK::SetData(vtkDataSet* data)
{
  // Compares pointers, not contents, so changes made inside the held set are not noticed here.
  // Null given to an item whose data was released also returns here, leaving data type and bounds
  // as they were.
  if (data == m_Data) {
    return;
  }
  if (data != nullptr) {
    // NewReader picks the reader from this name on the next read, so it has to follow the class of
    // the held set.
    m_DataType = data->GetClassName();
    // Runs before ComputeBounds, which would otherwise measure the pipeline's old output.
    UpdateDataSet(data);
    data->ComputeBounds();
    m_Bounds.SetBounds(data->GetBounds());
    data->Register(nullptr);
  } else {
    m_DataType = "";
    m_Bounds.Reset();
  }
  if (m_Data != nullptr) {
    m_Data->UnRegister(nullptr);
  }
  m_Data = data;
  m_UpdateTime.Modified();
  Modified();
  // ReadDataSet clears m_ReadFailed only after its SetData call, so while the flag is nonzero a
  // set that arrives from storage is not marked as changed.
  if (m_ReadFailed == 0) {
    SetDataModified(true);
  }
}

bool ruvoVMEItemVTK::IsDataPresent()
{
  return m_Data != nullptr;
}

// Data type and bounds are kept: the next GetData can then choose the right reader, and
// UpdateBounds can answer without loading anything.
void ruvoVMEItemVTK::ReleaseData()
{
  if (m_Data != nullptr) {
    m_Data->UnRegister(nullptr);
    m_Data = nullptr;
  }
}

// Modified data has its pipeline run, absent data is read, and data that is held and unmodified is
// left alone.
void ruvoVMEItemVTK::UpdateData()
{
  if (m_DataModified && m_Data != nullptr) {
    UpdateDataSet(m_Data);
  } else if (m_Data == nullptr) {
    ReadData();
  }
}

void ruvoVMEItemVTK::UpdateBounds()
{
  if (m_Data != nullptr) {
    const vtkMTimeType boundsTime = m_Bounds.GetMTime();
    // Cached bounds serve while they are at least as new as the item and the data set. With bounds
    // at time 50, the item at 40 and the set at 45 they are kept; a set changed at 60 has them
    // computed again.
    if (boundsTime >= GetMTime() && boundsTime >= m_Data->GetMTime() && m_Bounds.IsValid()) {
      return;
    }
    UpdateDataSet(m_Data);
    m_Data->ComputeBounds();
    m_Bounds.SetBounds(m_Data->GetBounds());
    return;
  }
  // Without loaded data, valid bounds are taken as they are, which spares reading the file just to
  // learn the extent.
  if (m_Bounds.IsValid()) {
    return;
  }
  UpdateData();
  if (m_Data != nullptr) {
    // Recurses once at most, because data is now present and the first branch returns.
    UpdateBounds();
  }
}

void ruvoVMEItemVTK::DeepCopy(ruvoVMEItem* other)
{
  ruvoVMEItemVTK* source = ruvoVMEItemVTK::SafeDownCast(other);
  if (source == nullptr) {
    return;
  }
  ruvoVMEItem::DeepCopy(source);
  // May read the source's data from storage, since GetData loads on demand.
  vtkDataSet* data = source->GetData();
  if (data == nullptr) {
    ReleaseData();
    return;
  }
  // NewInstance gives the same concrete class. SetData takes its own reference, so the Delete
  // afterwards leaves this item as the sole owner.
  vtkDataSet* copy = data->NewInstance();
  copy->DeepCopy(data);
  SetData(copy);
  copy->Delete();
}

// Both items then refer to one data set, so a change made inside it shows in both.
void ruvoVMEItemVTK::ShallowCopy(ruvoVMEItem* other)
{
  ruvoVMEItemVTK* source = ruvoVMEItemVTK::SafeDownCast(other);
  if (source == nullptr) {
    return;
  }
  ruvoVMEItem::DeepCopy(source);
  SetData(source->GetData());
}

// Writes the source's data to a temporary file and reads it back into this item. If the write or
// the read fails, the copy is made in memory and the source keeps its data.
void ruvoVMEItemVTK::DeepCopyByFile(ruvoVMEItem* other)
{
  ruvoVMEItemVTK* source = ruvoVMEItemVTK::SafeDownCast(other);
  if (source == nullptr) {
    return;
  }
  ruvoVMEItem::DeepCopy(source);
  vtkDataSet* data = source->GetData();
  if (data == nullptr) {
    ReleaseData();
    return;
  }

  // The copy goes through a file of a private folder, so that copies never
  // share a name.
  std::string folder = MakePrivateFolder();
  std::string path = folder.empty() ? std::string() : folder + "/TMP.vtk";
  vtkSmartPointer<vtkDataWriter> writer;
  writer.TakeReference(NewWriter(data));
  vtkSmartPointer<ruvoVTKErrorCatcher> catcher = vtkSmartPointer<ruvoVTKErrorCatcher>::New();
  catcher->Watch(writer);
  writer->SetFileName(path.c_str());
  // The empty path is tested first, so Write is not tried without a folder.
  if (path.empty() || writer->Write() == 0 || writer->GetErrorCode() != 0 || catcher->Failed()) {
    // No file: copy in memory instead, and keep the source's data.
    ruvoLogError(kSource, 260, "Cannot create the temporary file of a copy; copying in memory.");
    std::error_code error;
    if (!folder.empty()) {
      std::filesystem::remove_all(folder, error);
      ruvoTemporaryPaths::Unregister(folder);
    }
    vtkDataSet* copy = data->NewInstance();
    copy->DeepCopy(data);
    SetData(copy);
    copy->Delete();
    return;
  }
  // Drops the writer's reference on the source's data; otherwise the ReleaseData below could not
  // free it.
  writer = nullptr;
  ruvoLogMessage("<<<<<Creating temp file : %s", path.c_str());

  // Read as a plain file, whatever this item's own mode; the source lets
  // its data go only once the copy is in.
  const bool crypting = m_Crypting;
  // Clearing the crypt flag and choosing FILE_MODE steer ReadDataSet into its plain-file branch;
  // in MEMORY_MODE it would look for an archive entry. Both values are put back whatever the read
  // returned.
  const int mode = m_IOMode;
  m_Crypting = false;
  m_IOMode = FILE_MODE;
  // No digest check, because the recorded digest belongs to the item's stored bytes and not to
  // this temporary file.
  const int read = ReadDataSet(path.c_str(), false);
  m_Crypting = crypting;
  m_IOMode = mode;
  ruvoLogMessage("<<<<<Read temp file : %s", path.c_str());
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  ruvoTemporaryPaths::Unregister(folder);

  if (read == 0) {
    source->ReleaseData();
  } else {
    vtkDataSet* copy = data->NewInstance();
    copy->DeepCopy(data);
    SetData(copy);
    copy->Delete();
  }
}

bool ruvoVMEItemVTK::Equals(ruvoVMEItem* other)
{
  if (!ruvoVMEItem::Equals(other)) {
    return false;
  }
  // Without the global flag the base comparison decides alone, and no data is loaded.
  if (!GetGlobalCompareDataFlag()) {
    return true;
  }
  ruvoVMEItemVTK* item = ruvoVMEItemVTK::SafeDownCast(other);
  vtkDataSet* a = GetData();
  vtkDataSet* b = item != nullptr ? item->GetData() : nullptr;
  if (a == nullptr || b == nullptr) {
    // At least one side is null here, so this is true just when both are.
    return a == b;
  }
  // Compares summaries, cheapest first, and not point by point: two sets with equal counts, bounds
  // and scalar range are equal here even if inner points differ. Bounds and ranges must match
  // exactly, with no tolerance.
  if (a->GetNumberOfPoints() != b->GetNumberOfPoints() ||
      a->GetNumberOfCells() != b->GetNumberOfCells()) {
    return false;
  }
  a->ComputeBounds();
  b->ComputeBounds();
  double boundsA[6];
  double boundsB[6];
  a->GetBounds(boundsA);
  b->GetBounds(boundsB);
  for (int i = 0; i < 6; ++i) {
    if (boundsA[i] != boundsB[i]) {
      return false;
    }
  }
  double rangeA[2];
  double rangeB[2];
  a->GetScalarRange(rangeA);
  b->GetScalarRange(rangeB);
  return rangeA[0] == rangeB[0] && rangeA[1] == rangeB[1];
}

// m_OutputMemory points into one of the two buffers freed here, so pointer and size are reset with
// them. clear alone would keep the string's capacity; shrink_to_fit asks for it back.
void ruvoVMEItemVTK::ReleaseOutputMemory()
{
  if (m_Writer != nullptr) {
    m_Writer->Delete();
    m_Writer = nullptr;
  }
  m_EncryptedText.clear();
  m_EncryptedText.shrink_to_fit();
  m_OutputMemory = nullptr;
  m_OutputMemorySize = 0;
}

// m_Writer marks whether output memory exists, also when the bytes themselves lie in
// m_EncryptedText. Without it the result is null and 0.
void ruvoVMEItemVTK::GetOutputMemory(const char*& buffer, int& size)
{
  // The bytes that go into the archive (the encrypted text when crypting).
  buffer = m_Writer != nullptr ? m_OutputMemory : nullptr;
  size = m_Writer != nullptr ? m_OutputMemorySize : 0;
}

// Needs a memory-mode InternalStoreData first. The entry is named by m_URL, the same name
// ReadDataSet later uses to extract it.
bool ruvoVMEItemVTK::StoreToArchive(wxZipOutputStream* zip)
{
  if (zip == nullptr || !zip->IsOk()) {
    return false;
  }
  if (!zip->PutNextEntry(wxString::FromUTF8(m_URL.GetCStr()),
                         wxDateTime::Now(),
                         static_cast<wxFileOffset>(m_OutputMemorySize))) {
    return false;
  }
  if (m_OutputMemorySize > 0) {
    zip->Write(m_OutputMemory, static_cast<size_t>(m_OutputMemorySize));
  }
  if (!zip->IsOk()) {
    return false;
  }
  // A short write counts as failure. With zero bytes Write was not called, so LastWrite would say
  // nothing about this entry.
  return m_OutputMemorySize == 0 || zip->LastWrite() == static_cast<size_t>(m_OutputMemorySize);
}

// Records the digest in m_Checksum and in the tag, replacing a value already there. A digest that
// cannot be computed is not an error: the result is 0 in that case too.
int ruvoVMEItemVTK::CalculateFileChecksum(const char* fileName)
{
  std::string checksum;
  ChecksumOfFile(fileName, checksum);
  m_Checksum = checksum;
  if (checksum.empty()) {
    // No stale digest is left behind.
    m_TagArray->DeleteTag(kChecksumTag);
    return 0;
  }
  ruvoTagItem* tag = m_TagArray->GetTag(kChecksumTag);
  if (tag == nullptr) {
    m_TagArray->SetTag(kChecksumTag, checksum.c_str(), RUVO_STRING_TAG);
  } else {
    tag->SetValue(checksum.c_str(), 0);
  }
  return 0;
}

// The in-memory counterpart of CalculateFileChecksum, used for the bytes that go into an archive.
int ruvoVMEItemVTK::CalculateBufferChecksum(const char* buffer, int size)
{
  std::string checksum;
  ChecksumOfBuffer(buffer, size, checksum);
  m_Checksum = checksum;
  if (checksum.empty()) {
    m_TagArray->DeleteTag(kChecksumTag);
    return 0;
  }
  ruvoTagItem* tag = m_TagArray->GetTag(kChecksumTag);
  if (tag == nullptr) {
    m_TagArray->SetTag(kChecksumTag, checksum.c_str(), RUVO_STRING_TAG);
  } else {
    tag->SetValue(checksum.c_str(), 0);
  }
  return 0;
}

void ruvoVMEItemVTK::CheckChecksum(const char* bytes,
                                   std::size_t size,
                                   const char* fileName,
                                   bool isFile)
{
  const ruvoTagItem* tag = m_TagArray->GetTag(kChecksumTag);
  // An item without a recorded digest has nothing to compare with and passes silently.
  if (tag == nullptr || tag->GetValue(0) == nullptr || *tag->GetValue(0) == '\0') {
    return;
  }
  std::string checksum;
  if (isFile) {
    ChecksumOfFile(fileName, checksum);
  } else {
    // ChecksumOfBuffer takes an int size, so a larger buffer goes unchecked instead of being
    // measured with a truncated length.
    if (size > static_cast<std::size_t>(INT_MAX)) {
      return;
    }
    ChecksumOfBuffer(bytes, static_cast<int>(size), checksum);
  }
  if (checksum.empty()) {
    return;
  }
  if (checksum != tag->GetValue(0)) {
    std::string message = "MD5 checksum mismatch: the data of " + Text(fileName) +
                          " differs from the checksum recorded for it; the data is read anyway.";
    ruvoLogWarning(kSource, 330, message.c_str());
  }
}

// A result of zero or more from PrepareRestore is final and returned as it is; a negative one
// means that the data still has to be read.
int ruvoVMEItemVTK::InternalRestoreData(const char* fileName, int status)
{
  const int prepared = PrepareRestore(fileName, status);
  if (prepared >= 0) {
    return prepared;
  }
  return ReadDataSet(fileName, true);
}

// Takes the bytes from an archive entry, from m_DecryptedData or from a plain file, and checks
// their structure before the reader sees them. Returns 0 on success and 1 on failure; the held
// data set is replaced only on success.
int ruvoVMEItemVTK::ReadDataSet(const char* fileName, bool verify)
{
  std::string file = Text(fileName);
  vtkSmartPointer<vtkDataReader> reader;
  reader.TakeReference(NewReader(Text(m_DataType.GetCStr())));
  vtkSmartPointer<ruvoVTKErrorCatcher> catcher = vtkSmartPointer<ruvoVTKErrorCatcher>::New();
  catcher->Watch(reader);

  std::string described = file;
  if (m_IOMode == MEMORY_MODE) {
    if (ExtractFromArchive(this, fileName, m_URL.GetCStr())) {
      ruvoLogError(kSource, 180, "Error extracting item from the archive!");
      return 1;
    }
    described = file + " (entry " + Text(m_URL.GetCStr()) + ")";
    if (m_InputMemory == nullptr || m_InputMemorySize <= 0) {
      std::string message = "Cannot read data file " + described;
      ruvoLogError(kSource, 186, message.c_str());
      return 1;
    }
    // Done before decryption, because the digest was taken over the stored bytes, which are the
    // encrypted text when crypting.
    if (verify) {
      CheckChecksum(
        m_InputMemory.get(), static_cast<std::size_t>(m_InputMemorySize), described.c_str(), false);
    }
    if (m_Crypting) {
      // The entry holds the Base64 text of the encrypted bytes.
      bool decrypted = DecryptTextToString(m_InputMemory.get(), m_InputMemorySize, m_DecryptedData);
      ReleaseInputMemory();
      if (!decrypted) {
        m_DecryptedData.clear();
        std::string message = "Cannot decrypt data file " + described;
        ruvoLogError(kSource, 196, message.c_str());
        return 1;
      }
      if (!LegacyStructureHolds(m_DecryptedData.data(), m_DecryptedData.size(), described)) {
        m_DecryptedData.clear();
        return 1;
      }
      reader->ReadFromInputStringOn();
      reader->SetBinaryInputString(m_DecryptedData.data(),
                                   static_cast<int>(m_DecryptedData.size()));
    } else {
      if (!LegacyStructureHolds(
            m_InputMemory.get(), static_cast<std::size_t>(m_InputMemorySize), described)) {
        ReleaseInputMemory();
        return 1;
      }
      // The reader copies the string it is given, which is why the input memory can be released
      // before Update runs.
      reader->ReadFromInputStringOn();
      reader->SetBinaryInputString(m_InputMemory.get(), m_InputMemorySize);
      ReleaseInputMemory();
    }
  } else if (m_Crypting) {
    // This branch does not decrypt: it expects the plain bytes in m_DecryptedData already and uses
    // the file just for the digest.
    if (verify) {
      CheckChecksum(nullptr, 0, fileName, true);
    }
    // The reader takes the length as an int, so a larger buffer has to be refused before the cast
    // below.
    if (m_DecryptedData.size() > static_cast<std::size_t>(INT_MAX)) {
      std::string message = "Cannot read data file " + file;
      ruvoLogError(kSource, 206, message.c_str());
      return 1;
    }
    if (!LegacyStructureHolds(m_DecryptedData.data(), m_DecryptedData.size(), file)) {
      m_DecryptedData.clear();
      return 1;
    }
    reader->ReadFromInputStringOn();
    reader->SetBinaryInputString(m_DecryptedData.data(), static_cast<int>(m_DecryptedData.size()));
  } else {
    if (verify) {
      CheckChecksum(nullptr, 0, fileName, true);
    }
    std::string reason;
    if (ruvoCheckVTKLegacyFile(fileName, reason) != 0) {
      std::string message = "Cannot read data file " + file + ": " + reason;
      ruvoLogError(kSource, 233, message.c_str());
      return 1;
    }
    reader->SetFileName(fileName);
  }

  // Installed just before the reader runs and alive until the method returns, so its message can
  // still be read in the failure branch.
  ruvoScopedVTKOutputCapture capture;
  reader->Update();
  // The reader copied its input; the plain text goes at once.
  m_DecryptedData.clear();
  m_DecryptedData.shrink_to_fit();

  vtkDataSet* output = ReaderOutput(reader);
  // Errors can show up in four places: a missing output, the observed objects, the output window
  // and the reader's error code. Testing fewer would let damaged data through as a good read.
  if (output == nullptr || catcher->Failed() || capture.Failed() ||
      reader->GetErrorCode() != vtkErrorCode::NoError) {
    std::string message = "Cannot read data file " + described;
    ruvoLogError(kSource, 220, message.c_str());
    const std::string& detail =
      !catcher->Message().empty() ? catcher->Message() : capture.Message();
    if (!detail.empty()) {
      ruvoLogMessage("%s", detail.c_str());
    }
    return 1;
  }
  // Detached from the reader. The legacy reader gives structured points for
  // an image; an item stored as image data stays image data.
  vtkDataSet* data = m_DataType == "vtkImageData" && output->IsA("vtkImageData")
                       ? vtkImageData::New()
                       : output->NewInstance();
  // Shares the arrays but not the reader's output object, so the set outlives the reader, which is
  // freed on return.
  data->ShallowCopy(output);
  SetData(data);
  data->Delete();
  m_ReadFailed = 0;
  return 0;
}

// Returns 4 when there is no data, PrepareStore's own result when that is zero or more, and 1 when
// writing or encrypting fails.
int ruvoVMEItemVTK::InternalStoreData(const char* url)
{
  vtkDataSet* data = GetData();
  if (data == nullptr) {
    return 4;
  }
  ruvoStorage* storage = nullptr;
  ruvoString tmpFile;
  const int prepared = PrepareStore(url, kSource, storage, tmpFile);
  if (prepared >= 0) {
    return prepared;
  }

  // Frees the output of an earlier store first; m_Writer is overwritten below and its old
  // reference would be lost.
  ReleaseOutputMemory();
  vtkDataWriter* writer = NewWriter(data);
  vtkSmartPointer<ruvoVTKErrorCatcher> catcher = vtkSmartPointer<ruvoVTKErrorCatcher>::New();
  catcher->Watch(writer);

  // Common way out for failures: logs, deletes the writer and releases the temporary file. It must
  // not be called once m_Writer has taken the writer over.
  auto fail = [&](const char* text, int line) {
    if (text != nullptr) {
      std::string message = text;
      if (m_IOMode == FILE_MODE) {
        message += " ";
        message += Text(url);
      }
      ruvoLogError(kSource, line, message.c_str());
    }
    writer->Delete();
    if (storage != nullptr && !tmpFile.IsEmpty()) {
      storage->ReleaseTmpFile(tmpFile.GetCStr());
    }
    return 1;
  };

  if (m_IOMode == MEMORY_MODE || m_Crypting) {
    writer->WriteToOutputStringOn();
    if (writer->Write() == 0 || writer->GetErrorCode() != 0 || catcher->Failed() ||
        writer->GetOutputString() == nullptr) {
      return fail("Error on writing data!", 400);
    }
    // m_OutputMemorySize and the encryption calls work with int lengths, so the size is checked
    // before the cast.
    if (writer->GetOutputStringLength() > static_cast<vtkIdType>(INT_MAX)) {
      return fail("Data set too large to be written:", 404);
    }
  }
  const char* bytes = writer->GetOutputString();
  const int length = static_cast<int>(writer->GetOutputStringLength());

  if (m_IOMode == MEMORY_MODE) {
    if (m_Crypting) {
      if (!EncryptStringToText(bytes, length, m_EncryptedText)) {
        m_EncryptedText.clear();
        return fail("Error on encrypting data!", 414);
      }
      // The encrypted text becomes the output memory; the writer is still kept below, as
      // GetOutputMemory takes it as the sign that output exists.
      m_OutputMemory = m_EncryptedText.data();
      m_OutputMemorySize = static_cast<int>(m_EncryptedText.size());
    } else {
      m_OutputMemory = bytes;
      m_OutputMemorySize = length;
    }
    // The writer's output string is the output memory until released.
    m_Writer = writer;
    return CalculateBufferChecksum(m_OutputMemory, m_OutputMemorySize) != 0 ? 1 : 0;
  }

  if (m_Crypting) {
    // The plain bytes stay in memory; just their encrypted form reaches the temporary file.
    if (!EncryptBufferToFile(bytes, length, tmpFile.GetCStr())) {
      return fail("Error on encrypting data!", 430);
    }
  } else {
    writer->SetFileName(tmpFile.GetCStr());
    if (writer->Write() == 0 || writer->GetErrorCode() != 0 || catcher->Failed()) {
      return fail("Error on writing data!", 436);
    }
  }
  // File mode leaves m_Writer null, so GetOutputMemory reports nothing after such a store.
  writer->Delete();
  writer = nullptr;
  // The digest of the stored bytes, encrypted or not.
  if (CalculateFileChecksum(tmpFile.GetCStr()) != 0) {
    storage->ReleaseTmpFile(tmpFile.GetCStr());
    return 1;
  }
  return FinishFileStore(url, storage, tmpFile.GetCStr());
}

// Reports what is held at the moment; it does not trigger a read, so released data prints as none.
void ruvoVMEItemVTK::Print(std::ostream& os, const int indent) const
{
  ruvoVMEItem::Print(os, indent);
  ruvoIndent in(indent);
  if (m_Data != nullptr) {
    os << in << "Data: " << m_Data->GetClassName() << ", " << m_Data->GetNumberOfPoints()
       << " points, " << m_Data->GetNumberOfCells() << " cells" << std::endl;
  } else {
    os << in << "Data: none" << std::endl;
  }
}
