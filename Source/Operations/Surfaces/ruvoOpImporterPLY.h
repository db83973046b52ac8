#ifndef ruvoOpImporterPLY_h
#define ruvoOpImporterPLY_h

#include "ruvoOp.h"
#include "ruvoString.h"

#include <vector>

class ruvoVME;
class ruvoVMESurface;

// Reads one or more PLY files (ASCII or binary) and makes one surface data
// object per file, named after the file and tagged "VME_NATURE" =
// "NATURAL". The surfaces are kept in a list (one reference each, held by
// the operation) and put under the input only when the operation is
// committed; there is no single output. A file that cannot be read, or
// whose vertices have no faces, gives a surface without data, a logged
// error and the result 1.
class ruvoOpImporterPLY : public ruvoOp
{
public:
  ruvoObjectMacro(ruvoOpImporterPLY, ruvoOp);

  explicit ruvoOpImporterPLY(const char* label = "PLYImporter");
  // Releases the imported surfaces.
  ~ruvoOpImporterPLY() override;

  // A new importer with the same label and list of files.
  ruvoOp* Copy() override;
  // Asks for the files when none is listed (not in text mode), imports them
  // and sends OP_RUN_OK, or OP_RUN_CANCEL for an empty list, to the
  // listener.
  void OpRun() override;
  // Puts every imported surface under the input, then asks for a camera
  // update.
  void OpDo() override;
  // Asks the logic manager to remove every imported surface, then for a
  // camera update.
  void OpUndo() override;
  // Every node.
  bool Accept(ruvoVME* node) override;

  // One surface per listed file, in list order; the surfaces of a previous
  // import are released first. 0, or 1 when a file gave no points or no
  // faces (its surface is still made, without data).
  int Import();

  // The list becomes exactly this one name.
  void SetFileName(const char* name);
  // Appends a name to the list.
  void AddFileName(const char* name);
  const std::vector<ruvoString>& GetFileNames() const { return m_Files; }

  // Empties `list` and fills it with the imported surfaces in file order.
  void GetImportedVMEs(std::vector<ruvoVME*>& list);

protected:
  void ReleaseImported();

  std::vector<ruvoString> m_Files;
  std::vector<ruvoVMESurface*> m_ImportedVmes;
};

#endif
