#ifndef ruvoVMEItemVTK_h
#define ruvoVMEItemVTK_h

#include "ruvoVMEItem.h"

#include <cstddef>
#include <string>

class vtkDataSet;
class vtkDataWriter;

// The data item holding one VTK data set (poly data, image, structured,
// rectilinear or unstructured grid), the item of every generic data object.
// Its file is a binary legacy VTK file in the 4.2 layout with the header
// text "# RUVO data file - ruvoVMEItemVTK output", optionally encrypted
// (the archive entry then holds the Base64 text of the encrypted bytes),
// and tagged with its MD5 digest ("MD5Checksum"), which is checked when the
// file is read back: a mismatch is logged as a warning and the data is
// still read. The item holds one reference to its data set and, between a
// memory-mode write and ReleaseOutputMemory, to the writer whose output
// string is the item's output memory.
class ruvoVMEItemVTK : public ruvoVMEItem
{
public:
  ruvoObjectMacro(ruvoVMEItemVTK, ruvoVMEItem);

  // The held data set after UpdateData (which reads it on demand); null
  // when there is none.
  virtual vtkDataSet* GetData();
  // Nothing for the held set; else takes the set (referenced), its class
  // name as data type and its bounds, stamps the update time and marks the
  // data modified outside a read. Null empties the item.
  virtual void SetData(vtkDataSet* data);

  void DeepCopy(ruvoVMEItem* other) override;
  // Base copy, then the other's data set shared.
  void ShallowCopy(ruvoVMEItem* other) override;
  // Deep copy through a binary file in a private temporary folder; the
  // other item's data is released.
  void DeepCopyByFile(ruvoVMEItem* other) override;
  void ReleaseData() override;
  const char* GetDataFileExtension() override { return "vtk"; }
  void ReleaseOutputMemory() override;
  void GetOutputMemory(const char*& buffer, int& size) override;
  // Base test; with the global compare flag also point and cell counts,
  // bounds and scalar ranges.
  bool Equals(ruvoVMEItem* other) override;
  bool IsDataPresent() override;
  void UpdateBounds() override;
  void UpdateData() override;
  int InternalRestoreData(const char* fileName, int status) override;
  bool StoreToArchive(wxZipOutputStream* zip) override;
  int CalculateBufferChecksum(const char* buffer, int size) override;
  int CalculateFileChecksum(const char* fileName) override;
  int InternalStoreData(const char* url) override;

  // Legacy VTK file version written (vtkDataWriter::VTKFileVersion, 42).
  static int GetFileVersion();

  void Print(std::ostream& os, const int indent = 0) const override;

protected:
  ruvoVMEItemVTK();
  ~ruvoVMEItemVTK() override;

  // Compares the MD5 of the stored bytes (the file, or the given bytes)
  // with the tag "MD5Checksum"; warns naming `fileName` when they differ.
  void CheckChecksum(const char* bytes, std::size_t size, const char* fileName, bool isFile);
  // The reader part of InternalRestoreData; `verify` checks the digest.
  int ReadDataSet(const char* fileName, bool verify);

  vtkDataSet* m_Data = nullptr;
  vtkDataWriter* m_Writer = nullptr;
  std::string m_EncryptedText;
};

#endif
