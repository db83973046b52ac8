// appOpQuorvel: the density-mapping operation. Every element of the input
// mesh gets the mean CT value (or, in the E modality, the mean modulus) over
// its volume; the calibration, its correction, the wet conversion and the
// density-elasticity law turn it into the cell arrays "EX", "NUXY" and
// "DENS" of a new result mesh, which also carries the configuration as
// tags. The result mesh is held by the base (m_OutputMesh); records, the
// working grid and the sampler live only while Execute runs.
#ifndef appOpQuorvel_h
#define appOpQuorvel_h

#include "appOpQuorvelCommon.h"

#include <cstdint>
#include <string>
#include <vector>

class Element;
class ruvoMatrix;
class ruvoVME;
class vtkUnstructuredGrid;

// Results of one element.
struct ElementMaterialRecord
{
  int64_t cell = 0;
  double rhoQCT = 0.0;
  double rhoAsh = 0.0;
  double rhoWet = 0.0;
  double E = 0.0;
};

class appOpQuorvel : public appOpQuorvelCommon
{
public:
  ruvoObjectMacro(appOpQuorvel, appOpQuorvelCommon);

  explicit appOpQuorvel(const char* label = "Quorvel");
  ~appOpQuorvel() override;

  ruvoOp* Copy() override;

  // Maps m_Configuration onto the input mesh. 0 on success; 1 (error
  // logged, no result mesh) when the HU source, the mesh (a cell naming a
  // point it does not have) or the configuration cannot be used, at the
  // first element whose density or modulus is not finite, or when no sample
  // point of any element lies inside the volume.
  int Execute() override;

  // Why the last Execute refused the mesh, the configuration or the source,
  // or stopped (an unsupported cell, too few integration steps for a cell,
  // a cell naming a missing point, an element's non-finite values, a mesh
  // wholly outside the volume), for the console's error block; empty
  // otherwise.
  const std::string& GetErrorMessage() const { return m_ErrorMessage; }

  // A new element for cell `cellId` of the grid, by VTK cell type, nodes
  // filled; null (error naming the cell) for an unsupported cell.
  static Element* CreateElement(vtkUnstructuredGrid* grid, int64_t cellId);
  // Sets the nodes of an element of the cell's kind from the cell; 1 when the
  // cell has fewer points than the element needs.
  static int FillElementNodes(vtkUnstructuredGrid* grid, int64_t cellId, Element& element);

  // Fill one record per cell; 1 when a cell cannot be built.
  int ComputeByHUIntegration(vtkUnstructuredGrid* grid, ElementMaterialRecord* records);
  int ComputeByEIntegration(vtkUnstructuredGrid* grid, ElementMaterialRecord* records);

  // Builds the result grid from `grid` and the records and hands it to
  // m_OutputMesh.
  void AddMaterialArrays(int64_t count,
                         const ElementMaterialRecord* records,
                         vtkUnstructuredGrid* grid);

  // The grid expressed in the volume's frame; `made` tells whether a new
  // grid was made (the caller deletes it).
  static vtkUnstructuredGrid* AlignMeshToVolume(vtkUnstructuredGrid* grid,
                                                const ruvoMatrix* meshPose,
                                                const ruvoMatrix* volumePose,
                                                bool& made);

  // The chain, one step each. Densities at or below 0 become 0.000001.
  // RhoQCT = a + b * HU.
  static double CalibratedDensity(double hu, const QuorvelConfiguration& conf);
  // RhoAsh from RhoQCT, when the correction is active.
  static double CorrectedDensity(double rhoQCT, const QuorvelConfiguration& conf);
  // RhoWet = RhoAsh / a_rhoWet, when the conversion is active.
  static double WetDensity(double rhoAsh, const QuorvelConfiguration& conf);
  // E = a + b * rho^c by the configured law (a when b is 0, whatever rho^c
  // is); bounded here when m_ElasticityBoundsOnInteg is on. A selector other
  // than 0 or 1 gives 0.
  static double ComputeElasticity(double rho, const QuorvelConfiguration& conf);
  // Raised to minElasticity, then lowered to maxElasticity.
  static double BoundElasticity(double E, const QuorvelConfiguration& conf);
  // E of one CT value through the whole chain (no element bound).
  static double ElasticityFromHU(double hu, const QuorvelConfiguration& conf);
  // The same with the process-wide configuration of the running mapping.
  static double ElasticityFromHU(double hu);
  // The record of an element from its mean CT value (HU modality) or also
  // its mean modulus (E modality: meanE used instead of the law). -1 when
  // the modulus was raised to minElasticity, 1 when lowered to
  // maxElasticity, else 0; with the bounds inside the law, -1 or 1 when the
  // modulus ends at that bound.
  static int ComputeMaterial(double meanHU,
                             const double* meanE,
                             const QuorvelConfiguration& conf,
                             ElementMaterialRecord& record);

  // Integration callbacks over the process-wide sampler.
  static double SampleHU(const double point[3]);
  static double SampleElasticity(const double point[3]);

  // Configuration tags: "qvlConf_" + member name, NUMERIC, one component,
  // plus the flag tag "QVL_CONFIG_TAG".
  static void StoreConfigurationTags(ruvoVME* node, const QuorvelConfiguration& conf);
  static void SetConfigurationTag(ruvoVME* node, const char* key, double value);

  // Checks the configuration for a mesh; 1 with the error logged (and in
  // `reason`, when given).
  static int ValidateConfiguration(const QuorvelConfiguration& conf,
                                   vtkUnstructuredGrid* grid,
                                   std::string* reason = nullptr);

  // Elements of the last Execute that had samples outside the volume.
  int64_t GetNumberOfElementsOutsideVolume() const { return m_ElementsOutside; }
  // Elements of the last Execute raised to minElasticity, lowered to
  // maxElasticity (ComputeMaterial).
  int64_t GetNumberOfElementsRaised() const { return m_ElementsRaised; }
  int64_t GetNumberOfElementsLowered() const { return m_ElementsLowered; }

  // What the last Execute that went through warned of (elements partly or
  // wholly outside the volume, a mesh spanning less than two voxels along
  // every axis), each text also logged; empty when nothing.
  const std::vector<std::string>& GetWarnings() const { return m_Warnings; }
  // What a refusal of the result's moduli of 0 or less should also say, as
  // its cause: that elements wholly outside the volume got such a modulus,
  // how many and why (appOpQuorvelReports::WhollyOutsideRefusalText); empty
  // when none did.
  const std::string& GetOutsideRefusal() const { return m_OutsideRefusal; }

protected:
  // Logs the cell as unsupported; the message.
  static std::string ReportUnsupportedCell(vtkUnstructuredGrid* grid, int64_t cellId);
  int Compute(vtkUnstructuredGrid* grid, ElementMaterialRecord* records, bool eModality);
  // Logs the elements raised to and lowered from the bounds, and warns when
  // every element ends at one modulus (from `lowestE` to `highestE`) that
  // bounds or a law made alike: all raised, all lowered, or CT values that
  // differ (`huDiffer`).
  void ReportBounds(int64_t count, double lowestE, double highestE, bool huDiffer);

  // The volume's pose in the running Execute: the reports give bounds in
  // world coordinates.
  double m_VolumePose[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
  int64_t m_ElementsOutside = 0;
  int64_t m_ElementsRaised = 0;
  int64_t m_ElementsLowered = 0;
  std::string m_ErrorMessage;
  std::vector<std::string> m_Warnings;
  std::string m_OutsideRefusal;
};

#endif
