#include "ruvoOpImporterMetaImage.h"

#include "ruvoEvent.h"
#include "ruvoGUIBusyInfo.h"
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

#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkSmartPointer.h>

#include <wx/string.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

namespace {

const char* const kSource = "Source\\Operations\\ruvoOpImporterMetaImage";

using ImageType = itk::Image<float, 3>;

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
  ImageType::Pointer image;
  std::string reason;
  // MetaIO trusts the header it parses: only a file the check vouches for
  // reaches it.
  if (ruvoCheckMetaImageFile(fileName.c_str(), reason) == 0) {
    try {
      auto reader = itk::ImageFileReader<ImageType>::New();
      reader->SetFileName(fileName);
      reader->SetImageIO(itk::MetaImageIO::New());
      reader->Update();
      image = reader->GetOutput();
    } catch (const itk::ExceptionObject& error) {
      reason = error.GetDescription();
    } catch (const std::exception& error) {
      reason = error.what();
    }
  }

  const float* buffer = image ? image->GetBufferPointer() : nullptr;
  const ImageType::SizeType size =
    image ? image->GetLargestPossibleRegion().GetSize() : ImageType::SizeType();
  if (buffer == nullptr || size[0] == 0 || size[1] == 0 || size[2] == 0) {
    std::string message = "Cannot read image file: " + fileName + "\n";
    if (!reason.empty()) {
      message += reason + "\n";
    }
    ruvoLogError(kSource, 96, message.c_str());
    ruvoImporterReportIOError("Error reading mha/mhd file.", m_TestMode);
    return 1;
  }

  const std::string name = std::filesystem::path(fileName).stem().string();

  // The voxels go over as a copy. The direction becomes the pose, and the
  // origin is taken back into the rotated frame (inverse direction times
  // the file's origin), so that each voxel lands where the file puts it:
  // world = direction * (origin' + index * spacing) = origin + direction *
  // (index * spacing).
  const ImageType::PointType origin = image->GetOrigin();
  const ImageType::SpacingType spacing = image->GetSpacing();
  const ImageType::DirectionType direction = image->GetDirection();
  const ImageType::DirectionType inverse = image->GetInverseDirection();
  const ImageType::IndexType start = image->GetLargestPossibleRegion().GetIndex();
  double localOrigin[3];
  for (int r = 0; r < 3; ++r) {
    localOrigin[r] = 0.0;
    for (int c = 0; c < 3; ++c) {
      localOrigin[r] += inverse[r][c] * origin[c];
    }
    // A region that does not start at index 0 shifts the first voxel.
    localOrigin[r] += static_cast<double>(start[r]) * spacing[r];
  }

  auto data = vtkSmartPointer<vtkImageData>::New();
  data->SetDimensions(
    static_cast<int>(size[0]), static_cast<int>(size[1]), static_cast<int>(size[2]));
  data->SetSpacing(spacing[0], spacing[1], spacing[2]);
  data->SetOrigin(localOrigin);
  const vtkIdType count = static_cast<vtkIdType>(size[0]) * size[1] * size[2];
  auto scalars = vtkSmartPointer<vtkFloatArray>::New();
  scalars->SetName("scalars");
  scalars->SetNumberOfComponents(1);
  scalars->SetNumberOfTuples(count);
  std::memcpy(scalars->GetPointer(0), buffer, sizeof(float) * static_cast<size_t>(count));
  data->GetPointData()->SetScalars(scalars);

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
  const itk::MetaDataDictionary& dictionary = image->GetMetaDataDictionary();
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
