// One DICOM file as the CT source folder: the console's folder scan (the
// slice header reader), series choice, tags, crop and volume build (the
// pixel decoding).
#include "quorvelFuzzSupport.h"
#include "ruvoGUIDicomSettings.h"
#include "ruvoOpImporterDicom.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  quorvelFuzz::Folder folder;
  const std::string dicom = folder.Path() + "/dicom";
  std::filesystem::create_directory(dicom);
  folder.Write("dicom/IM0001.dcm", data, size);

  quorvelFuzz::Storage storage;
  ruvoGUIDicomSettings settings(nullptr, "DICOM");
  settings.m_AcquisitionNumberStrategy = 0;
  settings.StoreInt("AcquisitionNumberStrategy", 0);
  settings.m_DCM_ImagePositionPatientchoice = 0;
  settings.StoreInt("DCM_ImagePositionPatientchoice", 0);
  auto* op = quorvelFuzz::MakeOperation<ruvoOpImporterDicom>("Importer DICOM", storage);
  op->SetSettings(&settings);
  op->CreateSliceVTKPipeline();
  bool ok = op->OpenDir(dicom.c_str());
  if (ok) {
    op->SelectSeriesWithMostSlices();
    op->ImportDicomTags();
    op->CalculateCropExtent();
    ok = op->BuildVMEVolume() != 1;
  }
  if (!ok) {
    storage.Release();
    delete op;
    return 0;
  }
  ruvoVME* source = op->GetOutput();
  op->OpDo();
  delete op;
  quorvelFuzz::UpdateScalarSource(source);
  return 0;
}
