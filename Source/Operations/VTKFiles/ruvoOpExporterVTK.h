#ifndef ruvoOpExporterVTK_h
#define ruvoOpExporterVTK_h

#include "ruvoIds.h"
#include "ruvoOp.h"
#include "ruvoString.h"

#include <string>

class ruvoEventBase;
class ruvoVME;

// Writes the VTK data of the input data object as a VTK legacy file, binary
// or ASCII, optionally moved by the object's absolute pose and optionally
// with image scalars cast to unsigned short. The file is written next to
// its target under a temporary name and renamed over it only when the
// writer succeeded (ruvoTemporaryPaths::RenameIntoPlace, which a caller may
// hold), so a file left from an earlier run never stands for a new one. The
// operation makes nothing in the tree.
class ruvoOpExporterVTK : public ruvoOp
{
public:
  ruvoObjectMacro(ruvoOpExporterVTK, ruvoOp);

  // Widget ids of the panel.
  enum VTK_EXPORTER_ID
  {
    ID_VTK_BINARY_FILE = MINID,
    ID_ABS_MATRIX,
    ID_CHOOSE_FILENAME,
    ID_FORCE_UNSIGNED_SHORT
  };

  explicit ruvoOpExporterVTK(const char* label = "VTKExporter");
  ~ruvoOpExporterVTK() override;

  // Ok exports, keeping a file already at the target when the export
  // fails, and stops with OP_RUN_OK, or OP_RUN_CANCEL when it failed;
  // Cancel stops with OP_RUN_CANCEL, the file chooser enables Ok for a
  // non-empty name; other panel events go to the listener.
  void OnEvent(ruvoEventBase* event) override;
  // A new exporter with the same label and file name.
  ruvoOp* Copy() override;
  // Builds and shows the panel.
  void OpRun() override;
  const char** GetIcon() override;
  // Data-tree nodes that are neither a root nor a group.
  bool Accept(ruvoVME* node) override;

  // Writes the file, as the console does: 0 when it was written and is in
  // place; 1 (the reason logged) when there is no data to write, the writer
  // failed or the file could not be put in place, and then a file left at
  // the target by an earlier run is deleted, so that it cannot pass for
  // this run's result. An empty landmark cloud gives the warning "Data not
  // present!" and 1.
  int Export();
  // Why the last Export could not write or place the file, naming it, in
  // the system's words where there are some; empty after a success.
  const std::string& GetWriteError() const { return m_WriteError; }

  // The file to write; set directly by the caller or through the setter.
  void SetFileName(const char* name) { m_File = name != nullptr ? name : ""; }
  const char* GetFileName() const { return m_File.GetCStr(); }

  // 1 binary (default), 0 ASCII.
  void SetBinary(int binary) { m_Binary = binary; }
  int GetBinary() const { return m_Binary; }
  // 1 moves the data by the input's absolute pose (default 0).
  void SetApplyAbsMatrix(int apply) { m_ABSMatrixFlag = apply; }
  int GetApplyAbsMatrix() const { return m_ABSMatrixFlag; }
  // 1 casts image scalars to unsigned short (default 0).
  void SetForceUnsignedShort(int force)
  {
    m_ForceUnsignedShortScalarOutputForStructuredPoints = force;
  }
  int GetForceUnsignedShort() const { return m_ForceUnsignedShortScalarOutputForStructuredPoints; }

  ruvoString m_File;

protected:
  // Export; `removeStale` deletes the file at the target on failure.
  int Write(bool removeStale);

  // Folder the interactive run starts in.
  ruvoString m_FileDir;
  int m_Binary = 1;
  int m_ABSMatrixFlag = 0;
  int m_ForceUnsignedShortScalarOutputForStructuredPoints = 0;
  std::string m_WriteError;
};

#endif
