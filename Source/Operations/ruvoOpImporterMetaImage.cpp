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
#include "ruvoUtilities.h"
#include "ruvoVMEImage.h"
#include "ruvoVMEVolumeGray.h"

#include <itkImage.h>
#include <itkImageFileReader.h>
#include <itkMetaDataObject.h>
#include <itkMetaImageIO.h>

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

#include <exception>
#include <filesystem>
#include <string>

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

// Reads the file into an image of the array's value type (ITK converts only
// when the file's type differs) and moves the buffer into the array. A file
// of one channel in that type is read straight into the array's own buffer
// (its pages made ready on the worker threads), the geometry still taken
// from the reader's image.
template<class ArrayType>
void ReadInto(itk::ImageIOBase* io, const std::string& fileName, ReadImage& result)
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
    ruvoPrepareLargeBuffer(voxels, static_cast<size_t>(count) * sizeof(ValueType));
    itk::ImageIORegion ioRegion(io->GetNumberOfDimensions());
    itk::ImageIORegionAdaptor<3>::Convert(region, ioRegion, region.GetIndex());
    io->SetIORegion(ioRegion);
    io->Read(voxels);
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

// Single-channel files keep their component type; files of several
// channels are brought to one float per voxel.
void ReadMetaImage(const std::string& fileName, ReadImage& result)
{
  itk::MetaImageIO::Pointer io = itk::MetaImageIO::New();
  io->SetFileName(fileName);
  io->ReadImageInformation();
  using Component = itk::IOComponentEnum;
  const Component type =
    io->GetNumberOfComponents() == 1 ? io->GetComponentType() : Component::FLOAT;
  switch (type) {
    case Component::UCHAR:
      return ReadInto<vtkUnsignedCharArray>(io, fileName, result);
    case Component::CHAR:
      return ReadInto<vtkSignedCharArray>(io, fileName, result);
    case Component::USHORT:
      return ReadInto<vtkUnsignedShortArray>(io, fileName, result);
    case Component::SHORT:
      return ReadInto<vtkShortArray>(io, fileName, result);
    case Component::UINT:
      return ReadInto<vtkUnsignedIntArray>(io, fileName, result);
    case Component::INT:
      return ReadInto<vtkIntArray>(io, fileName, result);
    case Component::ULONG:
      return ReadInto<vtkUnsignedLongArray>(io, fileName, result);
    case Component::LONG:
      return ReadInto<vtkLongArray>(io, fileName, result);
    case Component::ULONGLONG:
      return ReadInto<vtkUnsignedLongLongArray>(io, fileName, result);
    case Component::LONGLONG:
      return ReadInto<vtkLongLongArray>(io, fileName, result);
    case Component::DOUBLE:
      return ReadInto<vtkDoubleArray>(io, fileName, result);
    default:
      return ReadInto<vtkFloatArray>(io, fileName, result);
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
      ReadMetaImage(fileName, image);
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
