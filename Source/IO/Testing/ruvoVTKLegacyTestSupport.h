#ifndef ruvoVTKLegacyTestSupport_h
#define ruvoVTKLegacyTestSupport_h

// Shared by the tests of the legacy VTK check and reader: the bytes VTK's
// own writer gives for a data set.

#include <vtkDataSet.h>
#include <vtkDataSetWriter.h>
#include <vtkNew.h>

#include <string>

namespace ruvoVTKLegacyTest {

// `data` as vtkDataSetWriter writes it in file `version` (42 or 51), binary
// or ASCII.
inline std::string Written(vtkDataSet* data, int version, bool binary)
{
  vtkNew<vtkDataSetWriter> writer;
  writer->SetInputData(data);
  writer->SetFileVersion(version);
  if (binary) {
    writer->SetFileTypeToBinary();
  }
  writer->WriteToOutputStringOn();
  writer->Write();
  return std::string(writer->GetOutputString(),
                     static_cast<std::size_t>(writer->GetOutputStringLength()));
}

} // namespace ruvoVTKLegacyTest

#endif
