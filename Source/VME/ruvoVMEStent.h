#ifndef ruvoVMEStent_h
#define ruvoVMEStent_h

#include "ruvoVMEGeneric.h"

#include <memory>
#include <vector>

class ruvoStentMeshBuilder;
class vtkPolyData;
namespace itk {
class ProcessObject;
}

// A stent model in the data tree: a stent designed by a few parameters and
// laid along a centre line (a polyline node), with a vessel surface node to
// deploy it in. The node finds both by stored node Id or by tag
// ("VQ4K_CENTER_LINE", "VQ4K_VESSEL") among its parent, siblings and their
// children; the chooser is raised only from the panel's buttons. At an
// update it pushes its parameters and the prepared centre line into its mesh
// builder, rebuilds after a change, draws the builder's struts and links as
// its output lines (with a "Rank" cell array), prepares its deployment
// filter (never run here) and can take deployed point positions from
// another polyline node. A parameter set the builder refuses keeps the
// previous stent and its parameters, with the reason logged.
//
// Ownership: the node owns its builder, its poly data (the output's data is
// the stent poly data), the filter and the node's reference to the mesh.
// Linked nodes are not owned; they are looked up by Id when needed.
class ruvoVMEStent : public ruvoVMEGeneric
{
public:
  ruvoObjectMacro(ruvoVMEStent, ruvoVMEGeneric);

  // Owner ids of the panel: every entry and choice, the centre-line button
  // and the vessel button.
  enum STENT_WIDGET_ID
  {
    ID_PARAMETER = 13234,
    ID_CHOOSE_CENTERLINE = 13245,
    ID_CHOOSE_VESSEL = 13246
  };

  // 0 none; 1 to be taken from DeployedPDNodeId at the next update; 2 taken.
  enum DEPLOYED_STATUS
  {
    DEPLOYED_NONE = 0,
    DEPLOYED_PENDING = 1,
    DEPLOYED_TAKEN = 2
  };

  ~ruvoVMEStent() override;

  // The type's picture for tree views (XPM, 15x15).
  static const char* const* GetIcon();

  // The node types taken as centre line (polylines and splines) and vessel
  // (surfaces).
  static bool AcceptCenterLine(ruvoVME* node);
  static bool AcceptVessel(ruvoVME* node);

  // Texts carried with the stent.
  void SetModelName(const char* name);
  const char* GetModelName() const { return ModelName.GetCStr(); }
  void SetCompanyName(const char* name);
  const char* GetCompanyName() const { return CompanyName.GetCStr(); }
  void SetMaterial(const char* material);
  const char* GetMaterial() const { return Material.GetCStr(); }

  // Design parameters: each setter marks the stent for a rebuild (lengths
  // in mm, the strut angle in degrees; checked by the builder at rebuild).
  void SetStentType(int type);
  int GetStentType() const { return StentType; }
  void SetDiameter(double diameter);
  double GetDiameter() const { return Diameter; }
  void SetDLength(double length);
  double GetDLength() const { return DLength; }
  void SetCrownLength(double length);
  double GetCrownLength() const { return CrownLength; }
  void SetStrutAngle(double degrees);
  double GetStrutAngle() const { return StrutAngle; }
  void SetLinkLength(double length);
  double GetLinkLength() const { return LinkLength; }
  void SetNumberOfStruts(int n);
  int GetNumberOfStruts() const { return NumberOfStruts; }
  void SetNumberOfLinks(int n);
  int GetNumberOfLinks() const { return NumberOfLinks; }
  void SetIdLinkConnection(int id);
  int GetIdLinkConnection() const { return IdLinkConnection; }
  void SetIdStentConfig(int id);
  int GetIdStentConfig() const { return IdStentConfig; }
  void SetLinkOrientation(int orientation);
  int GetLinkOrientation() const { return LinkOrientation; }
  void SetLinkAlignment(int alignment);
  int GetLinkAlignment() const { return LinkAlignment; }
  // Index of the first point of the extended centre line the stent uses.
  void SetStartPos(int index);
  int GetStartPos() const { return StartPos; }

  // Results of the last rebuild.
  int GetNumberOfCrowns() const { return NumberOfCrowns; }
  double GetStrutLength() const { return StrutLength; }

  // Values carried only (stored, restored, copied, compared).
  void SetDeliverySystem(double value) { DeliverySystem = value; }
  double GetDeliverySystem() const { return DeliverySystem; }
  void SetDBDiameter(double value) { DBDiameter = value; }
  double GetDBDiameter() const { return DBDiameter; }
  void SetStrutThickness(double value) { StrutThickness = value; }
  double GetStrutThickness() const { return StrutThickness; }
  void SetComputedNumberOfCrowns(int value) { ComputedNumberOfCrowns = value; }
  int GetComputedNumberOfCrowns() const { return ComputedNumberOfCrowns; }
  void SetStentLength(int value) { StentLength = value; }
  int GetStentLength() const { return StentLength; }

  // Deployment results: risk, fatigue and one value per tube in each list.
  void SetMaxRisk(int value) { MaxRisk = value; }
  int GetMaxRisk() const { return MaxRisk; }
  void SetFatigueBending(double value) { FatigueBending = value; }
  double GetFatigueBending() const { return FatigueBending; }
  std::vector<double>& GetTubeInitialStretching() { return TubeInitialStretching; }
  std::vector<double>& GetTubeFinalStretching() { return TubeFinalStretching; }
  std::vector<double>& GetTubeYoungModulus() { return TubeYoungModulus; }
  std::vector<double>& GetTubeDiameter() { return TubeDiameter; }
  // (NumberOfCrowns + 1) / 2 for type 0, (NumberOfCrowns + 2) / 2 for
  // type 1, else 0 (never negative).
  int GetNumberOfTubes() const;

  // The node holding deployed point positions and the status; Modified.
  void SetDeployedPDNodeId(int id);
  int GetDeployedPDNodeId() const { return DeployedPDNodeId; }
  void SetDeployedPDStatus(int status);
  int GetDeployedPDStatus() const { return DeployedPDStatus; }

  // Ids of the linked nodes, -1 when none.
  int GetVesselNodeId() const { return VesselNodeId; }
  int GetCenterLineNodeId() const { return CenterLineNodeId; }

  // The node with that Id among the parent, the parent's children and
  // their children (in that order); null for -1 or none.
  ruvoVME* FindNode(int id);
  // The centre line (vessel): the node of the stored Id when it has the
  // accepted type, else the first tagged node of that type from the parent
  // down two levels; null when none. Never asks the user.
  ruvoVME* GetCenterLine();
  ruvoVME* GetVessel();
  // Asks up the tree (VME_CHOOSE) for a node of the accepted type; a chosen
  // node is tagged and taken as with SetCenterLineVME (SetVesselVME). 0, or
  // 1 when nothing (acceptable) was chosen: the stent then keeps its link.
  int ChooseCenterLine();
  int ChooseVessel();
  // Takes the node's Id and a copy of its poly data: the centre line is
  // copied, extended to twice its points and cut from StartPos on only
  // when its data is newer than the copy. 0, or 1 (logged, nothing
  // changed) for a null node, one of another type or one without poly data.
  int SetCenterLineVME(ruvoVME* node);
  int SetVesselVME(ruvoVME* node);

  // Replaces the leading points of the stent poly data with those of the
  // DeployedPDNodeId polyline, as far as both reach; status 2. 0, or 1
  // (logged, points unchanged) when the id names no node or not a polyline.
  int TakeDeployedPoints();

  // The builder, the output lines, the mesh edges, the copied vessel and
  // the centre-line stages (owned by the node).
  ruvoStentMeshBuilder* GetMeshBuilder() const { return MeshBuilder.get(); }
  vtkPolyData* GetStentPolyData() const { return StentPolyData; }
  vtkPolyData* GetMeshEdges() const { return MeshEdges; }
  vtkPolyData* GetVesselData() const { return VesselData; }
  vtkPolyData* GetCenterLineCopy() const { return CenterLineCopy; }
  vtkPolyData* GetExtendedCenterLine() const { return ExtendedCenterLine; }
  vtkPolyData* GetCenterLineRange() const { return CenterLineRange; }
  // The deployment filter (an itk::vtkRUVODeformableSimplexMeshFilter over
  // the builder's mesh), prepared after every rebuild; its wall is the
  // copied vessel when that has point normals.
  itk::ProcessObject* GetDeploymentFilter() const;

  // The node copy, then the parameters, the linked nodes' Ids and copied
  // data, the start and the deployed state; rebuilt, with the other's stent
  // poly data (its deployed points included). 1 (logged, nothing changed)
  // for a node that is not a stent.
  int DeepCopy(ruvoVME* other) override;
  // The node comparison and every stored value.
  bool Equals(ruvoVME* other) override;
  // "ruvoPipePolyline".
  ruvoString GetVisualPipe() override;

  // The node panel, then the stent's parameters and the two link buttons.
  ruvoGUI* CreateGui() override;
  // Panel events: a parameter change, or a link button (the chooser), then
  // the update, VME_OUTPUT_DATA_UPDATE to the observers and a view refresh
  // up the tree. Everything else gets the base handling.
  void OnEvent(ruvoEventBase* event) override;

  // The base keys, then the parameters, the deployment results, the Ids,
  // the start, the stent length and the deployed state.
  int InternalStore(ruvoStorageElement* parent) override;
  // 1 when a key is missing. A status of 2 comes back as 1, and only then
  // are the deployment results read (one value per tube in each list).
  int InternalRestore(ruvoStorageElement* node) override;

protected:
  ruvoVMEStent();

  void InternalUpdate() override;
  // The update; the deployed points are taken only when asked.
  void UpdateStent(bool takeDeployed);
  // Feeds the builder and builds; 0, or 1 (logged, previous stent and
  // parameters kept).
  int RebuildMesh();
  void PrepareDeploymentFilter();
  // The copied vessel becomes the filter's wall when it has point normals.
  void HandVesselToFilter();
  void MarkChanged();
  ruvoVME* ResolveLink(int id, const char* tag, bool (*accept)(ruvoVME*));
  int Choose(const char* title, const char* tag, const char* tagText, bool vessel);

  // The parameters the builder takes, as a record to keep the last
  // accepted set.
  struct Design
  {
    int StentType;
    double Diameter;
    double DLength;
    double CrownLength;
    double StrutAngle;
    double LinkLength;
    int NumberOfStruts;
    int NumberOfLinks;
    int IdLinkConnection;
    int IdStentConfig;
    int LinkOrientation;
    int LinkAlignment;
  };
  Design GetDesign() const;
  void SetDesign(const Design& design);
  void FeedBuilder();

  ruvoString CompanyName;
  ruvoString ModelName;
  ruvoString Material;
  double DeliverySystem = 0.0;
  int StentType = 0;
  double Diameter = 2.0;
  double DBDiameter = 5.0;
  double DLength = 0.0;
  double CrownLength = 2.2;
  double StrutLength = 0.0;
  double StrutAngle = 60.0;
  double LinkLength = 1.0;
  int NumberOfStruts = 16;
  int NumberOfCrowns = 10;
  int NumberOfLinks = 4;
  int IdLinkConnection = 2;
  int IdStentConfig = 1;
  int LinkOrientation = 0;
  int LinkAlignment = 0;
  double StrutThickness = 0.0;
  int ComputedNumberOfCrowns = 0;
  bool ParametersChanged = true;
  int VesselNodeId = -1;
  vtkPolyData* VesselData = nullptr;
  bool VesselDataCopied = false;
  bool VesselIdSet = false;
  int CenterLineNodeId = -1;
  vtkPolyData* CenterLineCopy = nullptr;
  vtkPolyData* ExtendedCenterLine = nullptr;
  bool CenterLineCopied = false;
  bool CenterLineIdSet = false;
  std::unique_ptr<ruvoStentMeshBuilder> MeshBuilder;
  vtkPolyData* StentPolyData = nullptr;
  vtkPolyData* CenterLineRange = nullptr;
  int StartPos = 0;
  bool CenterLineChanged = true;
  int StentLength = 0;
  vtkPolyData* MeshEdges = nullptr;
  bool OutputChanged = true;
  int DeployedPDNodeId = -1;
  int DeployedPDStatus = DEPLOYED_NONE;
  int MaxRisk = 0;
  double FatigueBending = 0.0;
  std::vector<double> TubeInitialStretching;
  std::vector<double> TubeFinalStretching;
  std::vector<double> TubeYoungModulus;
  std::vector<double> TubeDiameter;

  // The last design the builder accepted (the one its mesh and the output
  // were made with).
  bool HasAcceptedDesign = false;
  Design AcceptedDesign{};

  // The deployment filter and the node's reference to the mesh.
  struct Deployment;
  std::unique_ptr<Deployment> DeploymentData;
};

#endif
