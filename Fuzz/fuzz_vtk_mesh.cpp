// VTK legacy file as the input mesh: the console's import, the mesh grids
// and the connectivity check, on one thread and on four with small blocks.
// The legacy reading gives the same verdict, reason and kind whether it
// builds the grid or only checks, on one thread and on four, and a grid it
// builds is the grid VTK's reader gives.
#include "quorvelFuzzSupport.h"
#include "ruvoOpImporterVTK.h"
#include "ruvoThreads.h"
#include "ruvoVTKLegacyReader.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>
#include <vtkUnstructuredGridReader.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Add(std::string& digest, vtkDataArray* array)
{
  if (array == nullptr) {
    digest += "-;";
    return;
  }
  digest += std::string(array->GetClassName()) + " " + (array->GetName() ? array->GetName() : "") +
            " " + std::to_string(array->GetNumberOfComponents()) + " " +
            std::to_string(array->GetNumberOfTuples()) + ":";
  digest.append(static_cast<const char*>(array->GetVoidPointer(0)),
                static_cast<std::size_t>(array->GetNumberOfValues() * array->GetDataTypeSize()));
  digest += ";";
}

void Add(std::string& digest, vtkDataSetAttributes* data)
{
  for (int i = 0; i < data->GetNumberOfArrays(); ++i) {
    Add(digest, data->GetArray(i));
  }
  Add(digest, data->GetScalars());
  Add(digest, data->GetVectors());
}

std::string Digest(vtkUnstructuredGrid* grid)
{
  std::string digest;
  Add(digest, grid->GetPoints() ? grid->GetPoints()->GetData() : nullptr);
  if (grid->GetCells() != nullptr) {
    Add(digest, grid->GetCells()->GetOffsetsArray());
    Add(digest, grid->GetCells()->GetConnectivityArray());
  }
  Add(digest, grid->GetCellTypesArray());
  Add(digest, grid->GetPointData());
  Add(digest, grid->GetCellData());
  return digest;
}

void Abort(const char* what)
{
  std::fprintf(stderr, "the legacy VTK reading %s\n", what);
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  quorvelFuzz::Folder folder;
  const std::string file = folder.Write("mesh.vtk", data, size);
  quorvelFuzz::ImportMeshFile<ruvoOpImporterVTK>("VTKImporter", file, true);

  const char* text = reinterpret_cast<const char*>(data);
  std::string built;
  for (const int threads : { 1, 4 }) {
    ruvoThreads::SetCountForTesting(threads);
    const ruvoVTKLegacyReader::Result read = ruvoVTKLegacyReader::Read(text, size, true, 7);
    const ruvoVTKLegacyReader::Result checked = ruvoVTKLegacyReader::Read(text, size, false, 7);
    ruvoThreads::SetCountForTesting(0);
    if (read.Status != checked.Status || read.Reason != checked.Reason ||
        read.Kind != checked.Kind || checked.Grid != nullptr) {
      Abort(
        ("gave another verdict when building: " + read.Reason + " / " + checked.Reason).c_str());
    }
    if (read.Grid == nullptr) {
      continue;
    }
    if (built.empty()) {
      auto reader = vtkSmartPointer<vtkUnstructuredGridReader>::New();
      reader->SetFileName(file.c_str());
      reader->Update();
      built = Digest(reader->GetOutput());
    }
    if (Digest(read.Grid) != built) {
      Abort("gave another grid than VTK's reader");
    }
  }
  return 0;
}
