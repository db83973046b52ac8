#ifndef appOpSurfaceDensityFromStradwin_h
#define appOpSurfaceDensityFromStradwin_h

#include "ruvoOp.h"
#include "ruvoString.h"

class ruvoVME;

// Puts the per-point values of a Stradview ".bin" file on a surface as the
// point array "HU". The file holds little-endian doubles, optionally behind
// a 256-byte header that is skipped; its form follows from its size and the
// surface's point count P: (P/2)*8+256 bytes is the half form (value k goes
// to points k and P/2+k), P*8+256 full with header, P*8 full without,
// tried in that order. The form read and its value count are logged, with a
// warning when the size fits two forms (P = 64; for P = 63 the size is the
// half form of an odd surface, refused). Made and owned like every
// operation (ruvoOp).
class appOpSurfaceDensityFromStradwin : public ruvoOp
{
public:
  ruvoObjectMacro(appOpSurfaceDensityFromStradwin, ruvoOp);

  explicit appOpSurfaceDensityFromStradwin(const char* label = "Load Density from Stradview Bin");
  ~appOpSurfaceDensityFromStradwin() override;

  // A new loader with the same label.
  ruvoOp* Copy() override;
  // True for surface nodes.
  bool Accept(ruvoVME* node) override;
  // Asks for the file, loads it, and reports OP_RUN_OK, or OP_RUN_CANCEL
  // when no existing file was chosen.
  void OpRun() override;

  // Reads the file named by SetFileName into the input surface: 0, or 1
  // (surface unchanged) when the file cannot be opened or read, its size
  // fits no form, it is in the half form for an odd number of points (the
  // last point would get no value), or the input is not a surface. Errors go to the error box,
  // or to the console error block in text mode.
  int LoadBinFile();

  void SetFileName(const char* name) { m_FileName = name != nullptr ? name : ""; }
  const ruvoString& GetFileName() const { return m_FileName; }

protected:
  ruvoString m_FileName;
};

#endif
