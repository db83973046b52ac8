// The zip archive of a data vector: a fixed document names four items
// (three data-set kinds and one encrypted) stored in "scene.0.zvtk", the
// input. Every item loads its entry, then the archive is unpacked as a
// store of the vector does before replacing it.
#include "quorvelFuzzSupport.h"
#include "ruvoDataVector.h"
#include "ruvoVMEGenericAbstract.h"
#include "ruvoVMEItem.h"
#include "ruvoZipUtility.h"

namespace {
// The id serves as file number, Id and TimeStamp at once, so Item(2, "vtkUnstructuredGrid", false)
// names scene.2.vtk with Id 2 and TimeStamp 2. Distinct ids therefore keep the entries apart.
std::string Item(int id, const char* type, bool crypting)
{
  const std::string n = std::to_string(id);
  return "<VItem Type=\"ruvoVMEItemVTK\"><URL>scene." + n + ".vtk</URL><Id>" + n + "</Id>" +
         "<DataType>" + type + "</DataType><TimeStamp>" + n + "</TimeStamp><Crypting>" +
         (crypting ? "true" : "false") + "</Crypting><Bounds>0 1 0 1 0 1 </Bounds>" +
         "<TagArray NumberOfTags=\"0\" Type=\"ruvoTagArray\"><Name></Name></TagArray></VItem>";
}

// The counts are literals that must follow the Item calls by hand: a fifth item needs
// NumberOfItems="5" on the DataVector and MaxItemId 5. ArchiveFileName has to stay equal to the
// name the input is written under.
std::string Document()
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
         "<KDX Version=\"2.2\"><Root Crypting=\"0\" ExpandedVME=\"0\" Id=\"-1\" MaxNodeId=\"1\""
         " Name=\"Root\" Type=\"ruvoVMERoot\"><Attributes NumberOfItems=\"0\"/>"
         "<Links NumberOfLinks=\"0\"/><Children NumberOfItems=\"1\">"
         "<Node Crypting=\"0\" ExpandedVME=\"0\" Id=\"1\" Name=\"items\" Type=\"ruvoVMEGeneric\">"
         "<Attributes NumberOfItems=\"0\"/><Links NumberOfLinks=\"0\"/>"
         "<Children NumberOfItems=\"0\"/><DataVector ArchiveFileName=\"scene.0.zvtk\""
         " ItemTypeName=\"ruvoVMEItemVTK\" NumberOfItems=\"4\" SingleFileMode=\"true\""
         " VectorID=\"0\">" +
         Item(1, "vtkPolyData", false) + Item(2, "vtkUnstructuredGrid", false) +
         Item(3, "vtkImageData", false) + Item(4, "vtkPolyData", true) +
         "</DataVector><MatrixVector NumberOfItems=\"0\"/></Node></Children>"
         "<MaxItemId>4</MaxItemId><Transform TimeStamp=\"0\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"
         "</Transform></Root></KDX>\n";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  quorvelFuzz::RegisterStorageClasses();
  // The text does not depend on the input, so it is built on the first call and reused by later
  // ones.
  static const std::string document = Document();
  quorvelFuzz::Folder folder;
  const std::string kdx = folder.Write("scene.kdx", document);
  const std::string archive = folder.Write("scene.0.zvtk", data, size);

  // Declared after the folder, so it is destroyed first, while the folder object still exists.
  quorvelFuzz::Storage storage;
  storage.Get()->SetURL(kdx.c_str());
  storage.Get()->SetParserURL(kdx.c_str());
  // A failed restore or an unexpected child count only skips the item loading; the unpacking below
  // still runs.
  if (storage.Get()->Restore() == 0 && storage.Root()->GetNumberOfChildren() == 1) {
    auto* node = ruvoVMEGenericAbstract::SafeDownCast(storage.Root()->GetChild(0));
    ruvoDataVector* vector = node != nullptr ? node->GetDataVector() : nullptr;
    // The null test comes first in the condition, so a node of another type or without a vector
    // ends the loop before the vector is used.
    for (int i = 0; vector != nullptr && i < vector->GetNumberOfItems(); ++i) {
      vector->GetItemByIndex(i)->UpdateData();
    }
  }
  int result = 0;
  // The extraction's return value goes straight to the removal, and result is filled but not read,
  // so a failed extraction takes the same path.
  RemoveExtractedFiles(ExtractZipArchive(archive.c_str(), &result));
  return 0;
}
