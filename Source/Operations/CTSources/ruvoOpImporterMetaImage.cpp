#include "ruvoOpImporterMetaImage.h"

#include "ruvoEvent.h"
#include "ruvoGUIBusyInfo.h"
#include "ruvoHugePages.h"
#include "ruvoIds.h"
#include "ruvoImporterSupport.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoMetaImageCheck.h"
#include "ruvoTagArray.h"
#include "ruvoThreads.h"
#include "ruvoUtilities.h"
#include "ruvoVMEImage.h"
#include "ruvoVMEVolumeGray.h"

#include <itkImage.h>
#include <itkImageFileReader.h>
#include <itkMetaDataObject.h>
#include <itkMetaImageIO.h>
#include <metaImage.h>

#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkIntArray.h>
#include <vtkLongArray.h>
#include <vtkLongLongArray.h>
#include <vtkPointData.h>
#include <vtkShortArray.h>
#include <vtkSignedCharArray.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnsignedIntArray.h>
#include <vtkUnsignedLongArray.h>
#include <vtkUnsignedLongLongArray.h>
#include <vtkUnsignedShortArray.h>

#include <wx/string.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kSource = "Source\\Operations\\ruvoOpImporterMetaImage";

// What the reader hands over: the voxels as a VTK array of the file's own
// component type, and the image's geometry and header fields.
struct ReadImage
{
  vtkSmartPointer<vtkDataArray> Scalars;
  itk::Size<3> Size;
  itk::Index<3> Start;
  itk::Point<double, 3> Origin;
  itk::Vector<double, 3> Spacing;
  itk::Matrix<double, 3, 3> Direction;
  itk::Matrix<double, 3, 3> Inverse;
  itk::MetaDataDictionary Dictionary;
};

template<class T>
void DeleteVoxels(void* voxels)
{
  delete[] static_cast<T*>(voxels);
}

// Bytes read by one worker at a time: one huge page.
const std::size_t kReadChunk = std::size_t(1) << 21;
std::atomic<std::size_t> g_ReadChunkForTesting{ 0 };

// Where the voxels of an uncompressed single-channel file lie: the file
// and whether each element's bytes must be reversed. Empty Path: MetaIO
// reads the voxels itself (deflated data, several channels, elements of
// another size than the array's).
struct RawVoxels
{
  std::string Path;
  std::size_t ElementBytes = 0;
  bool Swap = false;
};

RawVoxels FindRawVoxels(const std::string& fileName, MetaImage& meta)
{
  RawVoxels raw;
  int size = 0;
  if (meta.CompressedData() || !meta.BinaryData() || meta.ElementNumberOfChannels() != 1 ||
      !MET_SizeOfType(meta.ElementType(), &size) || size <= 0) {
    return raw;
  }
  const std::string data = meta.ElementDataFileName();
  if (data == "LOCAL") {
    raw.Path = fileName;
  } else if (!data.empty() && data.find_first_of("%/\\:") == std::string::npos &&
             data.compare(0, 4, "LIST") != 0) {
    raw.Path = (std::filesystem::path(fileName).parent_path() / data).string();
  }
  raw.ElementBytes = static_cast<std::size_t>(size);
  raw.Swap = size > 1 && meta.BinaryDataByteOrderMSB() != MET_SystemByteOrderMSB();
  return raw;
}

// Reads the last `bytes` bytes of the file into `data` with one pread per
// chunk on the worker threads, each chunk a whole number of elements (the
// chunk edges on the buffer's huge-page boundaries), so the pages are
// faulted in and filled in one pass. The file check has made sure that
// the voxels end the file (with LOCAL data, they follow the header).
// False with `reason` when the file cannot be read whole.
bool ReadRawVoxels(const RawVoxels& raw, char* data, std::size_t bytes, std::string& reason)
{
  const int fd = ::open(raw.Path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st
  {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    reason = "Cannot open " + raw.Path + ": " + std::strerror(errno);
    if (fd >= 0) {
      ::close(fd);
    }
    return false;
  }
  if (static_cast<std::uint64_t>(st.st_size) < bytes) {
    ::close(fd);
    reason = raw.Path + " holds fewer bytes than its voxels";
    return false;
  }
  const off_t offset = static_cast<off_t>(static_cast<std::uint64_t>(st.st_size) - bytes);
  const std::size_t forced = g_ReadChunkForTesting.load();
  const std::size_t element = raw.ElementBytes;
  std::size_t chunk = forced != 0 ? forced : kReadChunk;
  chunk = std::max(element, chunk - chunk % element);
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(data);
  std::size_t head = (chunk - address % chunk) % chunk;
  head -= head % element;
  const std::size_t chunks =
    (head > 0 ? 1 : 0) + (bytes - std::min(head, bytes) + chunk - 1) / chunk;
  std::atomic<int> failure{ 0 };
  std::atomic<bool> ended{ false };
  ruvoThreads::For(chunks, 1, [&](std::size_t first, std::size_t last) {
    for (std::size_t c = first; c < last; ++c) {
      const std::size_t start = head > 0 ? (c == 0 ? 0 : head + (c - 1) * chunk) : c * chunk;
      const std::size_t end = std::min(bytes, head > 0 && c == 0 ? head : start + chunk);
      std::size_t at = start;
      while (at < end) {
        const ssize_t got = ::pread(fd, data + at, end - at, offset + static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) {
          continue;
        }
        if (got <= 0) {
          if (got < 0) {
            int none = 0;
            failure.compare_exchange_strong(none, errno);
          } else {
            ended = true;
          }
          return;
        }
        at += static_cast<std::size_t>(got);
      }
      if (raw.Swap) {
        for (char* e = data + start; e < data + end; e += element) {
          std::reverse(e, e + element);
        }
      }
    }
  });
  ::close(fd);
  if (failure.load() != 0) {
    reason = "Cannot read " + raw.Path + ": " + std::strerror(failure.load());
    return false;
  }
  if (ended.load()) {
    reason = raw.Path + " ended while its voxels were read";
    return false;
  }
  return true;
}

// Reads the file into an image of the array's value type (ITK converts only
// when the file's type differs) and moves the buffer into the array. A file
// of one channel in that type is read straight into the array's own buffer,
// the geometry still taken from the reader's image: raw voxels by the
// worker threads, deflated ones by MetaIO (the pages made ready on the
// worker threads first).
template<class ArrayType>
void ReadInto(itk::ImageIOBase* io,
              const std::string& fileName,
              const RawVoxels& raw,
              ReadImage& result,
              std::string& reason)
{
  using ValueType = typename ArrayType::ValueType;
  using ImageType = itk::Image<ValueType, 3>;
  auto reader = itk::ImageFileReader<ImageType>::New();
  reader->SetFileName(fileName);
  reader->SetImageIO(io);
  const bool direct = io->GetNumberOfComponents() == 1 &&
                      io->GetComponentType() == itk::ImageIOBase::MapPixelType<ValueType>::CType;
  if (direct) {
    reader->UpdateOutputInformation();
  } else {
    reader->Update();
  }
  typename ImageType::Pointer image = reader->GetOutput();
  const typename ImageType::RegionType region = image->GetLargestPossibleRegion();
  result.Size = region.GetSize();
  result.Start = region.GetIndex();
  result.Origin = image->GetOrigin();
  result.Spacing = image->GetSpacing();
  result.Direction = image->GetDirection();
  result.Inverse = image->GetInverseDirection();
  result.Dictionary = image->GetMetaDataDictionary();
  const vtkIdType count = static_cast<vtkIdType>(result.Size[0]) * result.Size[1] * result.Size[2];
  if (count == 0) {
    return;
  }
  auto scalars = vtkSmartPointer<ArrayType>::New();
  scalars->SetNumberOfComponents(1);
  if (direct) {
    if (!scalars->SetNumberOfValues(count)) {
      return;
    }
    ValueType* voxels = scalars->GetPointer(0);
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(ValueType);
    if (!raw.Path.empty() && raw.ElementBytes == sizeof(ValueType)) {
      ruvoAdviseHugePages(voxels, bytes);
      if (!ReadRawVoxels(raw, reinterpret_cast<char*>(voxels), bytes, reason)) {
        return;
      }
    } else {
      ruvoPrepareLargeBuffer(voxels, bytes);
      itk::ImageIORegion ioRegion(io->GetNumberOfDimensions());
      itk::ImageIORegionAdaptor<3>::Convert(region, ioRegion, region.GetIndex());
      io->SetIORegion(ioRegion);
      io->Read(voxels);
    }
  } else {
    ValueType* voxels = image->GetBufferPointer();
    if (voxels == nullptr) {
      return;
    }
    // The buffer was made with new[] by the image's container.
    image->GetPixelContainer()->SetContainerManageMemory(false);
    scalars->SetArray(voxels, count, 1, vtkAbstractArray::VTK_DATA_ARRAY_USER_DEFINED);
    scalars->SetArrayFreeFunction(&DeleteVoxels<ValueType>);
  }
  result.Scalars = scalars;
}

// Files keep their component type. A file of several channels holds no
// one CT value per voxel and is refused.
void ReadMetaImage(const std::string& fileName, ReadImage& result, std::string& reason)
{
  itk::MetaImageIO::Pointer io = itk::MetaImageIO::New();
  io->SetFileName(fileName);
  io->ReadImageInformation();
  const unsigned channels = io->GetNumberOfComponents();
  if (channels != 1) {
    reason = "The image has " + std::to_string(channels) + " channels (ElementNumberOfChannels " +
             std::to_string(channels) +
             "): an image of more than one channel per voxel is not supported as CT values";
    return;
  }
  const RawVoxels raw = FindRawVoxels(fileName, *io->GetMetaImagePointer());
  using Component = itk::IOComponentEnum;
  switch (io->GetComponentType()) {
    case Component::UCHAR:
      return ReadInto<vtkUnsignedCharArray>(io, fileName, raw, result, reason);
    case Component::CHAR:
      return ReadInto<vtkSignedCharArray>(io, fileName, raw, result, reason);
    case Component::USHORT:
      return ReadInto<vtkUnsignedShortArray>(io, fileName, raw, result, reason);
    case Component::SHORT:
      return ReadInto<vtkShortArray>(io, fileName, raw, result, reason);
    case Component::UINT:
      return ReadInto<vtkUnsignedIntArray>(io, fileName, raw, result, reason);
    case Component::INT:
      return ReadInto<vtkIntArray>(io, fileName, raw, result, reason);
    case Component::ULONG:
      return ReadInto<vtkUnsignedLongArray>(io, fileName, raw, result, reason);
    case Component::LONG:
      return ReadInto<vtkLongArray>(io, fileName, raw, result, reason);
    case Component::ULONGLONG:
      return ReadInto<vtkUnsignedLongLongArray>(io, fileName, raw, result, reason);
    case Component::LONGLONG:
      return ReadInto<vtkLongLongArray>(io, fileName, raw, result, reason);
    case Component::DOUBLE:
      return ReadInto<vtkDoubleArray>(io, fileName, raw, result, reason);
    default:
      return ReadInto<vtkFloatArray>(io, fileName, raw, result, reason);
  }
}

const char* g_MetaIcon[] = { "11 11 2 1",   ". c None",    "# c #2e7d32", "...........",
                             "#...#.###.#", "##.##.#...#", "#.#.#.##..#", "#...#.#...#",
                             "#...#.###.#", "...........", "###########", "...........",
                             "###########", "..........." };

} // namespace

ruvoOpImporterMetaImage::ruvoOpImporterMetaImage(const char* label)
  : ruvoOp(label)
{
  m_OpType = OPTYPE_IMPORTER;
  m_Canundo = true;
  m_FileDir = ruvoGetLastUserFolder();
}

void ruvoOpImporterMetaImage::SetReadChunkForTesting(std::size_t bytes)
{
  g_ReadChunkForTesting = bytes;
}

ruvoOpImporterMetaImage::~ruvoOpImporterMetaImage()
{
  ReleaseCandidates();
}

void ruvoOpImporterMetaImage::ReleaseCandidates()
{
  ruvoImporterRelease(m_VmeImage, m_Output, this);
  ruvoImporterRelease(m_VmeVolume, m_Output, this);
}

ruvoOp* ruvoOpImporterMetaImage::Copy()
{
  ruvoOpImporterMetaImage* copy = new ruvoOpImporterMetaImage(m_Label.GetCStr());
  copy->m_File = m_File;
  return copy;
}

const char** ruvoOpImporterMetaImage::GetIcon()
{
  return g_MetaIcon;
}

bool ruvoOpImporterMetaImage::Accept(ruvoVME* /*node*/)
{
  return true;
}

void ruvoOpImporterMetaImage::OpStop(int result)
{
  ruvoEvent event(this, result);
  SendToListener(&event);
}

void ruvoOpImporterMetaImage::OpRun()
{
  OpStop(ruvoImporterRunOnFile(m_File,
                               m_FileDir.GetCStr(),
                               "Meta Data Image (*.mha)|*.mha",
                               "Choose VTK file",
                               m_TestMode,
                               [this] { return Import(); }));
}

int ruvoOpImporterMetaImage::Import()
{
  ruvoGUIBusyInfo wait(ruvoImporterTranslate("Loading file: ..."), m_TestMode ? 1 : 0);

  ReleaseCandidates();
  m_Output = nullptr;

  const std::string fileName = m_File.GetCStr();
  ReadImage image;
  std::string reason;
  // MetaIO trusts the header it parses: only a file the check vouches for
  // reaches it.
  if (ruvoCheckMetaImageFile(fileName.c_str(), reason) == 0) {
    try {
      ReadMetaImage(fileName, image, reason);
    } catch (const itk::ExceptionObject& error) {
      reason = error.GetDescription();
    } catch (const std::exception& error) {
      reason = error.what();
    }
  }

  if (image.Scalars == nullptr) {
    std::string message = "Cannot read image file: " + fileName + "\n";
    if (!reason.empty()) {
      message += reason + "\n";
    }
    ruvoLogError(kSource, 96, message.c_str());
    ruvoImporterReportIOError("Error reading mha/mhd file.", m_TestMode);
    return 1;
  }

  const std::string name = std::filesystem::path(fileName).stem().string();

  // The voxels go over without a copy. The direction becomes the pose, and
  // the origin is taken back into the rotated frame (inverse direction times
  // the file's origin), so that each voxel lands where the file puts it:
  // world = direction * (origin' + index * spacing) = origin + direction *
  // (index * spacing).
  const itk::Size<3>& size = image.Size;
  const itk::Vector<double, 3>& spacing = image.Spacing;
  const itk::Matrix<double, 3, 3>& direction = image.Direction;
  double localOrigin[3];
  for (int r = 0; r < 3; ++r) {
    localOrigin[r] = 0.0;
    for (int c = 0; c < 3; ++c) {
      localOrigin[r] += image.Inverse[r][c] * image.Origin[c];
    }
    // A region that does not start at index 0 shifts the first voxel.
    localOrigin[r] += static_cast<double>(image.Start[r]) * spacing[r];
  }

  auto data = vtkSmartPointer<vtkImageData>::New();
  data->SetDimensions(
    static_cast<int>(size[0]), static_cast<int>(size[1]), static_cast<int>(size[2]));
  data->SetSpacing(spacing[0], spacing[1], spacing[2]);
  data->SetOrigin(localOrigin);
  image.Scalars->SetName("scalars");
  data->GetPointData()->SetScalars(image.Scalars);

  m_VmeImage = ruvoVMEImage::New();
  m_VmeImage->Register(this);
  m_VmeVolume = ruvoVMEVolumeGray::New();
  m_VmeVolume->Register(this);
  // Offered as a plain data object, so that each type's own check decides.
  vtkDataObject* offered = data.Get();
  if (m_VmeImage->SetData(offered, 0.0, ruvoVMEGeneric::VME_DETACH_DATA) == 0) {
    m_Output = m_VmeImage;
  } else if (m_VmeVolume->SetData(offered, 0.0, ruvoVMEGeneric::VME_DETACH_DATA) == 0) {
    m_Output = m_VmeVolume;
  } else {
    ruvoLogError(kSource, 131, ("No data object accepts the image of " + fileName + "\n").c_str());
    ruvoImporterReportIOError("Error reading mha/mhd file.", m_TestMode);
    return 1;
  }

  ruvoTagArray* tags = m_Output->GetTagArray();
  const itk::MetaDataDictionary& dictionary = image.Dictionary;
  for (const std::string& key : dictionary.GetKeys()) {
    std::string value;
    if (itk::ExposeMetaData<std::string>(dictionary, key, value)) {
      tags->SetTag(key.c_str(), value.c_str(), RUVO_MISSING_TAG);
    }
  }
  tags->SetTag("VME_NATURE", "NATURAL", RUVO_STRING_TAG);

  m_Output->ReparentTo(m_Input);
  ruvoMatrix pose;
  double* elements = pose.GetElements();
  ruvoMatrix::Identity(elements);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      elements[4 * r + c] = direction[r][c];
    }
  }
  pose.Modified();
  m_Output->SetAbsMatrix(pose);
  m_Output->SetName(name.c_str());
  return 0;
}
