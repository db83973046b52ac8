#ifndef ruvoVMEItemScalarMatrix_h
#define ruvoVMEItemScalarMatrix_h

#include "ruvoVMEItem.h"

#include <vnl/vnl_matrix.h>

#include <string>

// The data item holding a matrix of doubles (vnl_matrix<double>), the data
// of the scalar-matrix data object at one time stamp. Its file (extension
// "sca") is plain text, one row per line, each value followed by a space,
// written with enough digits ("%.17g") to read back exactly; the size
// travels in the item's tag "SCALAR_MATRIX_DIMENSIONS" (rows, columns).
// The item owns its matrix and its texts.
class ruvoVMEItemScalarMatrix : public ruvoVMEItem
{
public:
  ruvoObjectMacro(ruvoVMEItemScalarMatrix, ruvoVMEItem);

  // The held matrix after UpdateData (read on demand); possibly empty.
  virtual vnl_matrix<double>& GetData();
  // Nothing when equal to the held matrix; else a copy is held, with its
  // data type ("vnl_matrix", empty for an empty matrix), bounds and scalar
  // range, the update time stamped and the data marked modified outside a
  // read.
  virtual void SetData(const vnl_matrix<double>& data);

  void DeepCopy(ruvoVMEItem* other) override;
  // Only the matrix is copied: no tags, time stamp or data type.
  void ShallowCopy(ruvoVMEItem* other) override;
  void ReleaseData() override;
  const char* GetDataFileExtension() override { return "sca"; }
  void ReleaseOutputMemory() override;
  void GetOutputMemory(const char*& buffer, int& size) override;
  // Base test; with the global compare flag also sizes and value ranges.
  bool Equals(ruvoVMEItem* other) override;
  bool IsDataPresent() override;
  void UpdateBounds() override;
  void UpdateData() override;
  int InternalRestoreData(const char* fileName, int status) override;
  bool StoreToArchive(wxZipOutputStream* zip) override;
  // Scalar-matrix items carry no checksum: both return 0.
  int CalculateBufferChecksum(const char* buffer, int size) override;
  int CalculateFileChecksum(const char* fileName) override;
  int InternalStoreData(const char* url) override;

  // Smallest and largest value (0, 0 for an empty matrix).
  void GetScalarRange(double range[2]) const;
  const double* GetScalarRange() const { return m_ScalarRange; }
  // The text made by the last write.
  const char* GetMatrixText() const { return m_MatrixText.GetCStr(); }

  // The item printout, then the scalar range and the matrix size.
  void Print(std::ostream& os, const int indent = 0) const override;

protected:
  ruvoVMEItemScalarMatrix();
  ~ruvoVMEItemScalarMatrix() override;

  // Parses a matrix text with vnl's ASCII reader; rows/columns from the
  // size tag when present.
  bool ParseMatrix(const std::string& text, vnl_matrix<double>& matrix);
  void UpdateScalarRange();

  vnl_matrix<double> m_Data;
  ruvoString m_MatrixText;
  double m_ScalarRange[2] = { 0, 0 };
  std::string m_EncryptedText;
};

#endif
