#ifndef ruvoOpExporterFEMCommon_h
#define ruvoOpExporterFEMCommon_h

#include "QuorvelConfiguration.h"
#include "ruvoIds.h"
#include "ruvoOp.h"
#include "ruvoOpExporterTextBlocks.h"
#include "ruvoString.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class ruvoEventBase;
class ruvoGUI;
class ruvoGUIRollOut;
class ruvoProgressBarHelper;
class ruvoVME;
class vtkFieldData;
class vtkPoints;
class vtkUnstructuredGrid;

// Base of the finite-element mesh writers. It groups the elements of the
// input mesh into material cards by the elasticity gap (stiffest first,
// ties kept in element order), optionally replaces each card's density by
// the one computed back from its modulus through the configured
// density-elasticity law, and hands the writers the card table (field data
// "material_id", "EX", "NUXY", "DENS") and the card number of every
// element. It also owns the shared frame of a write: the output goes to a
// private temporary file next to the target, which replaces the target
// only when everything was written (ruvoTemporaryPaths::RenameIntoPlace,
// which a caller may hold). The table and the index are built once and
// owned by the writer.
class ruvoOpExporterFEMCommon : public ruvoOp
{
public:
  ruvoTypeMacro(ruvoOpExporterFEMCommon, ruvoOp);

  // Widget ids of the panel.
  enum FEM_COMMON_WIDGET_ID
  {
    ID_FIRST = MINID,
    ID_UNUSED_1,
    ID_ELASTICITY_GAP,
    ID_UNUSED_3,
    ID_ABS_MATRIX,
    ID_BACK_CALCULATION,
    ID_UNUSED_6,
    ID_DENSITY_INTERVALS,
    ID_SINGLE_INTERVAL_A,
    ID_SINGLE_INTERVAL_B,
    ID_SINGLE_INTERVAL_C,
    ID_SINGLE_INTERVAL_ROLLOUT,
    ID_RHO1,
    ID_RHO2,
    ID_A_RHO_LESS_THAN_RHO1,
    ID_B_RHO_LESS_THAN_RHO1,
    ID_C_RHO_LESS_THAN_RHO1,
    ID_A_RHO_BETWEEN_RHO1_AND_RHO2,
    ID_B_RHO_BETWEEN_RHO1_AND_RHO2,
    ID_C_RHO_BETWEEN_RHO1_AND_RHO2,
    ID_A_RHO_BIGGER_THAN_RHO2,
    ID_B_RHO_BIGGER_THAN_RHO2,
    ID_C_RHO_BIGGER_THAN_RHO2,
    ID_THREE_INTERVALS_ROLLOUT,
    ID_BACK_CALCULATION_ROLLOUT,
    ID_CREATE_COMPONENTS
  };

  // One element while the cards are built, then one card.
  struct ElementMaterialProperties
  {
    int64_t CellIndex = 0;
    double Ex = 0.0;
    double NUxy = 0.3;
    double Dens = 0.0;
  };

  explicit ruvoOpExporterFEMCommon(const char* label);
  // Releases the card table.
  ~ruvoOpExporterFEMCommon() override;

  // Ok writes (ChooseFileAndWrite) and stops with OP_RUN_OK, Cancel stops
  // with OP_RUN_CANCEL; the back-calculation controls re-enable the panel;
  // other events go to the listener.
  void OnEvent(ruvoEventBase* event) override;
  // Null: only the concrete writers can be copied.
  ruvoOp* Copy() override { return nullptr; }
  // Computes the progress total and builds the panel.
  void OpRun() override;
  // True for a ruvoVMEMesh.
  bool Accept(ruvoVME* node) override;

  // The interactive export of each writer.
  virtual void ChooseFileAndWrite() = 0;
  // Builds and shows the writers' panel.
  virtual void CreateGui();
  // A writer's own widgets; nothing in the base.
  virtual void CreateSpecificGui() {}

  // Builds the cards on first use: 0 when every card has finite values, a
  // positive modulus (when the mesh has moduli) and, back-calculated, a
  // positive density; 1 otherwise, after logging for each fault how many
  // cards have it, the lowest and the first (CountedRefusal), then each bad
  // card by its number and property. With back-calculation on, a
  // three-interval law that is not one curve is warned about
  // (QuorvelLawJumps). Later calls return the first result without
  // rebuilding.
  int BuildMaterials();
  // The card table, built on first call (null only without an input mesh).
  vtkFieldData* GetMaterialsFieldData();
  // Card number (1..M) of every element by cell index; built on demand.
  int64_t* GetMaterialsIndices();
  // Number of cards built so far (0 before the build).
  int GetNumberOfMaterials() const { return m_NumberOfMaterials; }
  // True when the input grid has a cell array "EX".
  bool HasMaterialData();

  // Density computed back from modulus `e` through the law of
  // `configuration` (NaN or infinity when the law gives none). A piece with
  // b = 0 or c = 0 is one modulus over its interval: that modulus (to its
  // last digits, as a mean of samples of it) gets the density at the piece's
  // limit (Rho1 for the first piece of three, Rho2 for the second and the
  // third; Rho1 for the third when Rho1 lies above Rho2, where the second is
  // never used); another modulus in the piece's range gets none. A law of
  // one modulus at every density gives none.
  static double BackCalculateDensity(const QuorvelConfiguration& configuration, double e);

  // Shortest text that reads back to the same double, C locale ("nan" and
  // "inf" as the C library writes them: callers never write those).
  static std::string FormatDouble(double value);
  // A refusal of values that no solver takes, in one shape for elements and
  // cards: "<count> of <total> <items> have <fault> (the lowest <lowest>,
  // the first <first>)", then "; <why>" when given; without a lowest (null)
  // that part is left out, and a lowest of -0 is written 0.
  static std::string CountedRefusal(int64_t count,
                                    int64_t total,
                                    const char* items,
                                    const char* fault,
                                    const double* lowest,
                                    const std::string& first,
                                    const char* why);
  // The current local time as asctime writes it (newline included); with
  // SOURCE_DATE_EPOCH set, that time in UTC, so repeated runs match.
  static std::string GetTimeStampText();

  // The settings the console run sets before writing.
  void SetElasticityGap(double gap) { m_ElasticityGap = gap; }
  double GetElasticityGap() const { return m_ElasticityGap; }
  void SetBackCalculation(int on) { m_BackCalculation = on; }
  int GetBackCalculation() const { return m_BackCalculation; }
  void SetAbsoluteMatrix(int on) { m_AbsoluteMatrix = on; }
  int GetAbsoluteMatrix() const { return m_AbsoluteMatrix; }
  // The record used for the back-calculation (loaded from the mesh's tags
  // when the cards are built, unless already loaded).
  QuorvelConfiguration& GetConfiguration() { return m_Configuration; }
  void SetConfiguration(const QuorvelConfiguration& configuration)
  {
    m_Configuration = configuration;
    m_ConfigurationFromTags = true;
  }

  // Set directly by the console run before writing (the setters above do
  // the same).
  int m_BackCalculation = 1;
  double m_ElasticityGap = 50.0;

  // Why the last write failed, naming the file, in the system's words
  // ("Cannot write out.cdb: No space left on device"); empty after a
  // successful write.
  const std::string& GetWriteError() const { return m_WriteError; }

protected:
  // Enables the back-calculation widgets by m_BackCalculation and opens the
  // roll-out of the chosen law.
  void EnableWidgets();

  // The input mesh's grid (updated), or null.
  vtkUnstructuredGrid* GetInputGrid();

  // Common frame of a write. BeginWrite builds the cards (1 when a card
  // cannot be written, see BuildMaterials: nothing is written), opens a
  // private temporary file next to `path` (1 when it cannot be opened),
  // updates the mesh, computes m_ProgressTotal and starts the progress.
  // EndWrite closes the file, puts it in place of `path` when `result` is 0
  // and the file was written whole (else removes it), deletes the progress;
  // it returns 0 or 1. Every writer calls EndWrite after a successful
  // BeginWrite.
  int BeginWrite(const char* path, FILE** file);
  int EndWrite(FILE* file, int result);

  // 0 when the cards can be written (BuildMaterials); else 1, after logging
  // that nothing is written to `path`, with the cards' refusal (one line
  // per fault) as the write error.
  int RefuseUnwritableCards(const char* path);

  // Progress before item `i` of the current pass (from m_ProgressDone).
  void ReportProgress(int64_t i);
  // Progress for the items [begin, end).
  void ReportItems(std::size_t begin, std::size_t end);
  // Items [0, n) formatted by format(begin, end, text) in blocks on the
  // worker threads and written to `file` in item order, each batch while
  // the next one is formatted (ruvoOpExporterTextBlocks::WriteInOrder),
  // with the progress of every written block; false when a write fails.
  template<class Format>
  bool WriteBlocks(FILE* file, std::size_t n, Format&& format)
  {
    return ruvoOpExporterTextBlocks::WriteInOrder(
      n,
      format,
      [file](const std::string& text) { return ruvoOpExporterTextBlocks::Put(file, text); },
      [this](std::size_t begin, std::size_t end) {
        ReportItems(begin, end);
        return true;
      });
  }

  // Output points (absolute coordinates when m_AbsoluteMatrix is 1): a new
  // vtkPoints the caller deletes; null without a grid.
  vtkPoints* GetOutputPoints();
  // Node id of every point: the grid's "Id"/"id" integer array, or 1..P
  // (logged) when there is none.
  std::vector<int> GetNodeIds();

  // m_Configuration holds a law (handed over, or found in the mesh's tags).
  bool m_ConfigurationFromTags = false;
  // The panel's roll-outs and the panels inside them (the panel owns them).
  ruvoGUIRollOut* m_BackCalculationRollOut = nullptr;
  ruvoGUIRollOut* m_SingleIntervalRollOut = nullptr;
  ruvoGUIRollOut* m_ThreeIntervalsRollOut = nullptr;
  ruvoGUI* m_BackCalculationGui = nullptr;
  ruvoGUI* m_SingleIntervalGui = nullptr;
  ruvoGUI* m_ThreeIntervalsGui = nullptr;
  QuorvelConfiguration m_Configuration;
  // Progress of the running write (the helper owned while it runs).
  std::unique_ptr<ruvoProgressBarHelper> m_ProgressHelper;
  float m_ProgressTotal = 0;
  int m_ProgressDone = 0;
  // The card table (released with the writer) and the card number of
  // every element, built once.
  vtkFieldData* m_MaterialsFieldData = nullptr;
  std::unique_ptr<int64_t[]> m_MaterialIndices;
  int m_AbsoluteMatrix = 1;

  // Number of cards.
  int m_NumberOfMaterials = 0;
  // Last percentage reported by the running write.
  int m_LastProgress = -1;
  // Result of the card build: -1 not built, else 0 or 1, and the refusal of
  // the cards that cannot be written (empty when none).
  int m_MaterialsStatus = -1;
  std::string m_MaterialsError;
  // The temporary file of the running write and the target it replaces.
  std::string m_TempPath;
  std::string m_TargetPath;
  // The first failed write's errno of the running write, and the message.
  int m_WriteErrno = 0;
  std::string m_WriteError;
};

#endif
