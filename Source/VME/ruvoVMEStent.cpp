/*
 * Provides a scene node that turns stent design parameters, a centre line and an optional vessel
 * surface into the polyline shown as its output. Setters, panel edits and newly linked nodes raise
 * change flags, and UpdateStent works through them in a fixed order: find the linked nodes,
 * rebuild the mesh, redraw the lines, then lay deployed points over them. The mesh builder does
 * the geometry; its mesh also feeds a deployment filter, which gets the vessel copy as its wall. A
 * design the builder refuses is rolled back to the last accepted one, so parameters, mesh and
 * drawn lines stay in step. Copying, storing and restoring raise or reset the same flags, so the
 * next update brings the node back to a consistent state.
 */
#include "ruvoVMEStent.h"

#include "ruvoDataPipeCustom.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoLog.h"
#include "ruvoScan.h"
#include "ruvoStentMeshBuilder.h"
#include "ruvoStentPolyData.h"
#include "ruvoStorageElement.h"
#include "ruvoTagArray.h"
#include "ruvoVMEOutputPolyline.h"
#include "vtkRUVODeformableSimplexMeshFilter.h"

#include <itkMacro.h>
#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <wx/intl.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <string>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEStent";
// Choose writes these tags on the picked nodes, and ResolveLink searches for them when a stored Id
// no longer leads to a fitting node. Changing the text would cut the link to nodes tagged earlier.
const char* const kCenterLineTag = "VQ4K_CENTER_LINE";
const char* const kVesselTag = "VQ4K_VESSEL";
// The centre line is cut from StartPos to its end.
const int kRangeEnd = 1000000;

// clang-format off
const char* const kIcon[] = {
  "15 15 3 1",
  "  c None",
  "o c #606060",
  "+ c #C02020",
  "               ",
  "  o   o   o    ",
  " o o o o o o   ",
  "o   o   o   o  ",
  "  +       +    ",
  "  +       +    ",
  "  o   o   o    ",
  " o o o o o o   ",
  "o   o   o   o  ",
  "    +       +  ",
  "    +       +  ",
  "  o   o   o    ",
  " o o o o o o   ",
  "o   o   o   o  ",
  "               ",
};
// clang-format on

bool IsTagged(ruvoVME* node, const char* tag)
{
  // The tag array is looked at, never added, while searching.
  ruvoTagArray* tags = ruvoTagArray::SafeDownCast(node->GetAttribute("TagArray"));
  return tags != nullptr && tags->IsTagPresent(tag);
}

// Updates the node first, so that the data reflects its present state. Returns null when there is
// no output or the output is not polygonal data. The pointer still belongs to the node, which is
// why callers copy what they want to keep.
vtkPolyData* CurrentPolyData(ruvoVME* node)
{
  node->Update();
  ruvoVMEOutput* output = node->GetOutput();
  return output != nullptr ? vtkPolyData::SafeDownCast(output->GetVTKData()) : nullptr;
}

void Error(int line, const std::string& message)
{
  ruvoLogError(kSource, line, message.c_str());
}

} // namespace

// Groups the deployment filter with the mesh it works on. The filter is created once with the
// node, while StentMesh is replaced after each successful RebuildMesh.
struct ruvoVMEStent::Deployment
{
  vtkRUVOStentDeploymentFilter::Pointer Filter;
  vtkRUVOStentMesh::Pointer StentMesh;
};

// The node owns one reference to each of these data objects until the destructor. The pipe is
// given StentPolyData here, so later code refills that object in place; putting a new object in
// the member would leave the pipe showing the old one.
ruvoVMEStent::ruvoVMEStent()
  : MeshBuilder(std::make_unique<ruvoStentMeshBuilder>())
  , DeploymentData(std::make_unique<Deployment>())
{
  VesselData = vtkPolyData::New();
  CenterLineCopy = vtkPolyData::New();
  ExtendedCenterLine = vtkPolyData::New();
  StentPolyData = vtkPolyData::New();
  CenterLineRange = vtkPolyData::New();
  MeshEdges = vtkPolyData::New();

  SetOutput(ruvoVMEOutputPolyline::New());
  ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::New();
  pipe->SetInput(StentPolyData);
  SetDataPipe(pipe);

  DeploymentData->Filter = vtkRUVOStentDeploymentFilter::New();
  // Overlapping-crown builds leave their centre points in the working folder.
  MeshBuilder->SetCenterLineFileName("thing_centerline.csv");
}

ruvoVMEStent::~ruvoVMEStent()
{
  // The panel goes first: its widgets are bound to this node's members.
  DeleteGui();
  // The output and the filter are let go before the data objects below, because the pipe was given
  // StentPolyData and the filter was given VesselData.
  SetOutput(nullptr);
  DeploymentData.reset();
  MeshBuilder.reset();
  for (vtkPolyData** data : { &VesselData,
                              &CenterLineCopy,
                              &ExtendedCenterLine,
                              &StentPolyData,
                              &CenterLineRange,
                              &MeshEdges }) {
    (*data)->Delete();
    *data = nullptr;
  }
}

const char* const* ruvoVMEStent::GetIcon()
{
  return kIcon;
}

// Refuses null, so the result of a node search can be passed straight in. It serves both as the
// filter in the node chooser and as the check on nodes found by Id or tag.
bool ruvoVMEStent::AcceptCenterLine(ruvoVME* node)
{
  return node != nullptr && (node->IsA("ruvoVMEPolyline") || node->IsA("ruvoVMEPolylineSpline"));
}

bool ruvoVMEStent::AcceptVessel(ruvoVME* node)
{
  return node != nullptr && node->IsA("ruvoVMESurface");
}

// ---------------------------------------------------------------------------
// Parameters

void ruvoVMEStent::MarkChanged()
{
  // UpdateStent reads this flag to decide on a rebuild. Modified alone would announce a change but
  // leave the old mesh in place.
  ParametersChanged = true;
  Modified();
}

// The name is descriptive text that takes no part in the mesh, so the node is marked modified
// without asking for a rebuild. The company name and material are handled the same way.
void ruvoVMEStent::SetModelName(const char* name)
{
  ModelName = name;
  Modified();
}

void ruvoVMEStent::SetCompanyName(const char* name)
{
  CompanyName = name;
  Modified();
}

void ruvoVMEStent::SetMaterial(const char* material)
{
  Material = material;
  Modified();
}

// Generates one setter per design parameter. Each stores the value as given and asks for a
// rebuild, even if the value is unchanged; whether the combination can be built is decided later
// by the mesh builder. A parameter added here must also go into GetDesign, SetDesign and
// FeedBuilder, or it will be missed by the rollback or never reach the mesh.
#define RUVO_STENT_SETTER(Name, Type)                                                              \
  void ruvoVMEStent::Set##Name(Type value)                                                         \
  {                                                                                                \
    Name = value;                                                                                  \
    MarkChanged();                                                                                 \
  }

RUVO_STENT_SETTER(StentType, int)
RUVO_STENT_SETTER(Diameter, double)
RUVO_STENT_SETTER(DLength, double)
RUVO_STENT_SETTER(CrownLength, double)
RUVO_STENT_SETTER(StrutAngle, double)
RUVO_STENT_SETTER(LinkLength, double)
RUVO_STENT_SETTER(NumberOfStruts, int)
RUVO_STENT_SETTER(NumberOfLinks, int)
RUVO_STENT_SETTER(IdLinkConnection, int)
RUVO_STENT_SETTER(IdStentConfig, int)
RUVO_STENT_SETTER(LinkOrientation, int)
RUVO_STENT_SETTER(LinkAlignment, int)

#undef RUVO_STENT_SETTER

void ruvoVMEStent::SetStartPos(int index)
{
  // Before a centre line has been copied there is nothing to cut, so the index is just kept;
  // SetCenterLineVME uses it when it makes the first copy. Afterwards the range is cut again at
  // once from the extended line, without reading the linked node.
  StartPos = index;
  if (CenterLineCopied) {
    ruvoStentPolyData::ExtractPolylineRange(
      ExtendedCenterLine, CenterLineRange, StartPos, kRangeEnd);
  }
  CenterLineChanged = true;
  Modified();
}

// Asks for no rebuild: the Id is used by TakeDeployedPoints, which UpdateStent calls while the
// deployed status is other than DEPLOYED_NONE.
void ruvoVMEStent::SetDeployedPDNodeId(int id)
{
  DeployedPDNodeId = id;
  Modified();
}

void ruvoVMEStent::SetDeployedPDStatus(int status)
{
  DeployedPDStatus = status;
  Modified();
}

// Derives the tube count from the crown count and the stent type. Type 0 rounds half the crowns
// up, type 1 takes half rounded down plus one: 7 crowns give 4 tubes for both, while 6 crowns give
// 3 for type 0 and 4 for type 1. Other types have no tubes. The sum is done in long long so that a
// crown count near INT_MAX cannot overflow, and a negative result becomes 0.
int ruvoVMEStent::GetNumberOfTubes() const
{
  const long long crowns = NumberOfCrowns;
  long long tubes = 0;
  if (StentType == 0) {
    tubes = (crowns + 1) / 2;
  } else if (StentType == 1) {
    tubes = (crowns + 2) / 2;
  }
  return static_cast<int>(std::clamp<long long>(tubes, 0, INT_MAX));
}

// Gathers the parameters the builder is fed with into one value that can be kept and put back. The
// initialisers are positional, so their order must match the member order of Design. Values the
// builder computes, such as the strut length and crown count, are left out.
ruvoVMEStent::Design ruvoVMEStent::GetDesign() const
{
  return Design{ StentType,        Diameter,      DLength,         CrownLength,
                 StrutAngle,       LinkLength,    NumberOfStruts,  NumberOfLinks,
                 IdLinkConnection, IdStentConfig, LinkOrientation, LinkAlignment };
}

// Writes the fields without raising ParametersChanged. RebuildMesh relies on this when it rolls
// back, since a raised flag would start another rebuild on the next update; DeepCopy does want a
// rebuild and raises the flag itself.
void ruvoVMEStent::SetDesign(const Design& design)
{
  StentType = design.StentType;
  Diameter = design.Diameter;
  DLength = design.DLength;
  CrownLength = design.CrownLength;
  StrutAngle = design.StrutAngle;
  LinkLength = design.LinkLength;
  NumberOfStruts = design.NumberOfStruts;
  NumberOfLinks = design.NumberOfLinks;
  IdLinkConnection = design.IdLinkConnection;
  IdStentConfig = design.IdStentConfig;
  LinkOrientation = design.LinkOrientation;
  LinkAlignment = design.LinkAlignment;
}

// ---------------------------------------------------------------------------
// Linked nodes

ruvoVME* ruvoVMEStent::FindNode(int id)
{
  // The search covers the parent, its children and their children, and no deeper. An Id of -1
  // means that no node is linked, so it must not be compared with real nodes.
  ruvoVME* parent = GetParent();
  if (id == -1 || parent == nullptr) {
    return nullptr;
  }
  if (parent->GetId() == id) {
    return parent;
  }
  for (int i = 0; i < parent->GetNumberOfChildren(); ++i) {
    ruvoVME* child = parent->GetChild(i, false);
    if (child == nullptr) {
      continue;
    }
    if (child->GetId() == id) {
      return child;
    }
    for (int j = 0; j < child->GetNumberOfChildren(); ++j) {
      ruvoVME* grandChild = child->GetChild(j, false);
      if (grandChild != nullptr && grandChild->GetId() == id) {
        return grandChild;
      }
    }
  }
  return nullptr;
}

// The Id has priority; the tag is the fallback when the Id finds nothing or finds a node of the
// wrong kind. If several nodes carry the tag, the first fitting one wins, in the order parent,
// child, that child's own children, next child. The Id found this way is not recorded here;
// SetVesselVME and SetCenterLineVME do that.
ruvoVME* ruvoVMEStent::ResolveLink(int id, const char* tag, bool (*accept)(ruvoVME*))
{
  if (ruvoVME* node = FindNode(id); node != nullptr && accept(node)) {
    return node;
  }
  ruvoVME* parent = GetParent();
  if (parent == nullptr) {
    return nullptr;
  }
  auto taken = [&](ruvoVME* node) {
    return node != nullptr && IsTagged(node, tag) && accept(node);
  };
  if (taken(parent)) {
    return parent;
  }
  for (int i = 0; i < parent->GetNumberOfChildren(); ++i) {
    ruvoVME* child = parent->GetChild(i, false);
    if (child == nullptr) {
      continue;
    }
    if (taken(child)) {
      return child;
    }
    for (int j = 0; j < child->GetNumberOfChildren(); ++j) {
      if (ruvoVME* grandChild = child->GetChild(j, false); taken(grandChild)) {
        return grandChild;
      }
    }
  }
  return nullptr;
}

ruvoVME* ruvoVMEStent::GetCenterLine()
{
  return ResolveLink(CenterLineNodeId, kCenterLineTag, &ruvoVMEStent::AcceptCenterLine);
}

ruvoVME* ruvoVMEStent::GetVessel()
{
  return ResolveLink(VesselNodeId, kVesselTag, &ruvoVMEStent::AcceptVessel);
}

// Shared by both choosers. Returns 1 without a message when nothing was picked, and 1 with a
// logged error when the node is of the wrong kind; otherwise it returns what linking the node
// returned.
int ruvoVMEStent::Choose(const char* title, const char* tag, const char* tagText, bool vessel)
{
  bool (*accept)(ruvoVME*) = vessel ? &ruvoVMEStent::AcceptVessel : &ruvoVMEStent::AcceptCenterLine;
  ruvoString translated(wxGetTranslation(wxString::FromUTF8(title)));
  ruvoEvent choose(this, VME_CHOOSE, &translated);
  choose.SetNodeAccept(accept);
  ForwardUpEvent(&choose);
  ruvoVME* chosen = choose.GetVme();
  if (chosen == nullptr) {
    return 1;
  }
  // The predicate also went out with the event, but the answer comes from whoever handled it, so
  // it is checked again before the node is tagged.
  if (!accept(chosen)) {
    Error(__LINE__,
          std::string(vessel ? "The vessel must be a surface, not a "
                             : "The centre line must be a polyline, not a ") +
            chosen->GetTypeName());
    return 1;
  }
  ruvoLogMessage(vessel ? "Adding tag to vessel vme...\n" : "Adding tag to centerline vme...\n");
  // The tag lets ResolveLink find this node later even if its Id has changed. The third argument
  // belongs to the tag call and is the same for both links.
  chosen->GetTagArray()->SetTag(tag, tagText, 0);
  return vessel ? SetVesselVME(chosen) : SetCenterLineVME(chosen);
}

int ruvoVMEStent::ChooseCenterLine()
{
  return Choose("Select centerline vme", kCenterLineTag, "Polyline", false);
}

int ruvoVMEStent::ChooseVessel()
{
  return Choose("Select vessel vme", kVesselTag, "Surface", true);
}

// Links a surface and keeps a deep copy of it, so later edits to the surface are not seen until
// this is called again. The Id and flags are set after all checks have passed, so a refused node
// leaves the previous vessel in place. Null returns 1 silently, the normal case for a stent
// without a vessel. No rebuild is requested, because the vessel goes to the deployment filter and
// not to the mesh builder.
int ruvoVMEStent::SetVesselVME(ruvoVME* node)
{
  if (node == nullptr) {
    return 1;
  }
  if (!AcceptVessel(node)) {
    Error(__LINE__, std::string("The vessel must be a surface, not a ") + node->GetTypeName());
    return 1;
  }
  vtkPolyData* data = CurrentPolyData(node);
  if (data == nullptr) {
    Error(__LINE__, "The vessel has no surface data");
    return 1;
  }
  VesselNodeId = node->GetId();
  VesselIdSet = true;
  VesselData->DeepCopy(data);
  VesselData->Modified();
  VesselDataCopied = true;
  HandVesselToFilter();
  return 0;
}

// Links a centre line and derives two lines from it: an extended copy, and the part of that copy
// from StartPos on, which the builder gets. As with the vessel, a refused node changes nothing.
int ruvoVMEStent::SetCenterLineVME(ruvoVME* node)
{
  if (node == nullptr) {
    return 1;
  }
  if (!AcceptCenterLine(node)) {
    Error(__LINE__,
          std::string("The centre line must be a polyline, not a ") + node->GetTypeName());
    return 1;
  }
  vtkPolyData* data = CurrentPolyData(node);
  if (data == nullptr) {
    Error(__LINE__, "The centre line has no polyline data");
    return 1;
  }
  const bool sameNode = CenterLineIdSet && CenterLineNodeId == node->GetId();
  CenterLineNodeId = node->GetId();
  CenterLineIdSet = true;
  // Skips the copy when the same node has not changed since it was last taken. If the copy was
  // stamped at 120 and the line last changed at 100, nothing is done and no rebuild follows; a
  // line changed at 130 is copied again. A different node is copied whatever its times, since its
  // stamp says nothing about the old copy.
  if (CenterLineCopied && sameNode && data->GetMTime() <= CenterLineCopy->GetMTime()) {
    return 0;
  }
  CenterLineCopy->DeepCopy(data);
  // Stamps the copy later than the data it came from, which the time comparison above depends on.
  CenterLineCopy->Modified();
  ruvoStentPolyData::ExtendPolyline(CenterLineCopy, ExtendedCenterLine, 2.0);
  // The range is cut from the extended line, so the extension has to be made first.
  ruvoStentPolyData::ExtractPolylineRange(ExtendedCenterLine, CenterLineRange, StartPos, kRangeEnd);
  CenterLineChanged = true;
  CenterLineCopied = true;
  Modified();
  return 0;
}

// ---------------------------------------------------------------------------
// Update

void ruvoVMEStent::FeedBuilder()
{
  ruvoStentMeshBuilder& builder = *MeshBuilder;
  builder.SetDiameter(Diameter);
  builder.SetDLength(DLength);
  builder.SetCrownLength(CrownLength);
  builder.SetIdStentConfig(IdStentConfig);
  builder.SetIdLinkConnection(IdLinkConnection);
  builder.SetLinkOrientation(LinkOrientation);
  builder.SetNumberOfLinks(NumberOfLinks);
  builder.SetLinkLength(LinkLength);
  builder.SetLinkAlignment(LinkAlignment);
  builder.SetNumberOfStruts(NumberOfStruts);
  builder.SetStentType(StentType);
  // A zero or negative angle is treated as not given, and the builder keeps the angle it already
  // has.
  if (StrutAngle > 0.0) {
    builder.SetStrutAngle(StrutAngle);
  }
}

// Feeds the builder, builds the mesh and, on success, reads back what the builder worked out.
// Returns 0 when there is a new mesh and 1 when there is not. It does no drawing; UpdateStent does
// that when this returns 0.
int ruvoVMEStent::RebuildMesh()
{
  ruvoStentMeshBuilder& builder = *MeshBuilder;
  FeedBuilder();
  int failed = 0;
  // Having no centre line is allowed, and the builder then runs without being given one. A centre
  // line that was copied but is cut too short by StartPos counts as a failure, because a single
  // point gives no direction to follow.
  if (CenterLineCopy->GetNumberOfPoints() > 0) {
    if (CenterLineRange->GetNumberOfPoints() < 2) {
      Error(__LINE__, "The centre line leaves fewer than two points from the start position on");
      failed = 1;
    } else {
      failed = builder.SetCenterLine(CenterLineRange);
    }
  }
  if (failed == 0) {
    // The overlapping-crown test comes first, so such a design takes that route whatever its stent
    // type is.
    if (builder.IsOverlappingCrownDesign() == 1) {
      failed = builder.BuildOverlappingCrownStent();
    } else if (builder.GetStentType() == 2) {
      failed = builder.BuildStentType2();
    } else {
      failed = builder.BuildStent();
    }
  }
  if (failed != 0) {
    // Puts back the last design that was built and feeds it to the builder again, so the panel
    // shows the parameters of the stent still on screen. Before the first success there is nothing
    // to go back to, and the refused values stay in the fields.
    if (HasAcceptedDesign) {
      Error(__LINE__, "The stent was not rebuilt: the previous stent and its parameters are kept");
      SetDesign(AcceptedDesign);
      FeedBuilder();
    } else {
      Error(__LINE__, "The stent was not built");
    }
    return 1;
  }
  // The crown count and strut length are results of the build; FeedBuilder does not pass them in.
  NumberOfCrowns = builder.GetNumberOfCrowns();
  StrutLength = builder.ComputeStrutLength();
  // Must come before GetDesign below, so that the accepted design records the link length the
  // builder really holds and a later rollback restores that one.
  LinkLength = builder.GetLinkLength();
  AcceptedDesign = GetDesign();
  HasAcceptedDesign = true;
  DeploymentData->StentMesh = builder.GetStentMesh();
  return 0;
}

// Hands a freshly built mesh and its connectivity to the deployment filter. Struts and links are
// turned into two-point cells, so a pair (4, 9) becomes one line cell with point ids 4 and 9. Call
// it after a successful RebuildMesh, which sets StentMesh and the builder's tables.
void ruvoVMEStent::PrepareDeploymentFilter()
{
  Deployment& deployment = *DeploymentData;
  vtkNew<vtkCellArray> struts;
  vtkNew<vtkCellArray> links;
  for (const auto& [a, b] : MeshBuilder->GetStrutPairs()) {
    const vtkIdType ids[2] = { a, b };
    struts->InsertNextCell(2, ids);
  }
  for (const auto& [a, b] : MeshBuilder->GetLinks()) {
    const vtkIdType ids[2] = { a, b };
    links->InsertNextCell(2, ids);
  }
  // Failures here are logged and not passed on, because the stent itself can still be drawn when
  // the filter is not ready.
  try {
    deployment.Filter->SetInput(deployment.StentMesh);
    deployment.Filter->SetSegmentTable(MeshBuilder->GetPointSegmentIndex());
    if (deployment.Filter->BuildPartnerTable(struts, links) != 0) {
      Error(__LINE__, "The deployment filter's partner table could not be built");
    }
  } catch (const std::exception& e) {
    Error(__LINE__, std::string("The deployment filter could not be prepared: ") + e.what());
  }
}

void ruvoVMEStent::HandVesselToFilter()
{
  // The wall test needs the wall's normals.
  const bool usable =
    VesselData->GetNumberOfPoints() > 0 && VesselData->GetPointData()->GetNormals() != nullptr;
  // Passing null withdraws a surface handed over earlier, so the filter does not go on with a wall
  // that has since been replaced by an unusable one. This has to be called after each change to
  // VesselData, as the test depends on its present content.
  DeploymentData->Filter->SetVesselSurface(usable ? VesselData : nullptr);
}

void ruvoVMEStent::InternalUpdate()
{
  // A normal update includes the deployed points, unlike the one DeepCopy runs.
  UpdateStent(true);
}

void ruvoVMEStent::UpdateStent(bool takeDeployed)
{
  // A link not yet copied is looked up again on each update, so a node that joins the tree later
  // is still picked up. This step comes first because a new centre line raises CenterLineChanged,
  // which the rebuild below then handles in the same pass.
  if (!VesselIdSet || !VesselDataCopied) {
    SetVesselVME(GetVessel());
  }
  if (!CenterLineIdSet || !CenterLineCopied) {
    SetCenterLineVME(GetCenterLine());
  }
  if (ParametersChanged || CenterLineChanged) {
    // Both flags are cleared before the build, so a refused design is reported once and not tried
    // again on each update until something changes.
    ParametersChanged = false;
    CenterLineChanged = false;
    if (RebuildMesh() == 0) {
      OutputChanged = true;
      PrepareDeploymentFilter();
      Modified();
    }
  }
  // Drawn only from a mesh the builder accepted.
  if (OutputChanged && HasAcceptedDesign) {
    OutputChanged = false;
    const bool overlapping = MeshBuilder->IsOverlappingCrownDesign() == 1;
    ruvoStentPolyData::RankLayout layout;
    layout.NumberOfCrowns = MeshBuilder->GetNumberOfCrowns();
    // The counts come from the accepted design, the one the present mesh was built with, so the
    // layout fits the mesh.
    layout.NumberOfStruts = AcceptedDesign.NumberOfStruts;
    layout.NumberOfLinks = AcceptedDesign.NumberOfLinks;
    // Emptied and refilled in place, since the pipe refers to this object.
    StentPolyData->Initialize();
    MeshEdges->Initialize();
    if (ruvoStentPolyData::BuildStentPolyData(*MeshBuilder, layout, overlapping, StentPolyData) !=
          0 ||
        ruvoStentPolyData::BuildMeshEdges(*MeshBuilder, MeshEdges) != 0) {
      Error(__LINE__, "The stent's lines could not be drawn from its mesh");
    }
    Modified();
  }
  // Has to follow the drawing, which puts the points back at the builder's positions. It runs for
  // taken points as well as pending ones, so a redraw does not lose the deployed shape.
  if (takeDeployed && DeployedPDStatus != DEPLOYED_NONE) {
    TakeDeployedPoints();
  }
}

// Moves the stent's points to the positions held by the linked polyline, matching them by index;
// the line cells stay as drawn. Returns 1, with the status unchanged, when the node is not found
// or is not a polyline.
int ruvoVMEStent::TakeDeployedPoints()
{
  ruvoVME* node = FindNode(DeployedPDNodeId);
  if (node == nullptr) {
    Error(__LINE__,
          "No node with the Id " + std::to_string(DeployedPDNodeId) + " holds the deployed points");
    return 1;
  }
  if (!node->IsA("ruvoVMEPolyline")) {
    Error(__LINE__,
          std::string("The deployed points must come from a polyline, not a ") +
            node->GetTypeName());
    return 1;
  }
  vtkPolyData* data = CurrentPolyData(node);
  vtkPoints* target = StentPolyData->GetPoints();
  // Limits the loop to points both sides have: with 500 stent points and 480 deployed ones, the
  // first 480 move and the last 20 stay. Missing data on either side gives a count of 0.
  const vtkIdType count =
    data == nullptr || target == nullptr
      ? 0
      : std::min(StentPolyData->GetNumberOfPoints(), data->GetNumberOfPoints());
  bool changed = false;
  for (vtkIdType i = 0; i < count; ++i) {
    double from[3], to[3];
    data->GetPoint(i, from);
    target->GetPoint(i, to);
    // The exact comparison keeps the modification times still when nothing moved. Since this runs
    // on each update with deployed points, marking the data modified regardless would make every
    // update look like a change.
    if (from[0] != to[0] || from[1] != to[1] || from[2] != to[2]) {
      target->SetPoint(i, from);
      changed = true;
    }
  }
  DeployedPDNodeId = node->GetId();
  DeployedPDStatus = DEPLOYED_TAKEN;
  if (changed) {
    target->Modified();
    StentPolyData->Modified();
    Modified();
  }
  return 0;
}

// The filter stays owned by this node, so the raw pointer must not be used after the node is gone
// unless the caller takes its own reference.
itk::ProcessObject* ruvoVMEStent::GetDeploymentFilter() const
{
  return DeploymentData->Filter.GetPointer();
}

// ---------------------------------------------------------------------------
// Node operations

int ruvoVMEStent::DeepCopy(ruvoVME* other)
{
  // Copies parameters, links and data, then builds a mesh of this node's own, because the builder
  // and filter are not copied. A node of another type is refused before anything changes, and
  // copying a node onto itself stops after the base class part.
  ruvoVMEStent* source = ruvoVMEStent::SafeDownCast(other);
  if (source == nullptr) {
    return RefuseCopy(other, kSource, __LINE__);
  }
  if (Superclass::DeepCopy(other) != 0) {
    return 1;
  }
  if (source == this) {
    return 0;
  }
  // The node copy gave this node a copy of the other's pipe: it shows this
  // node's stent.
  if (ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(GetDataPipe())) {
    pipe->SetInput(StentPolyData);
  }
  ModelName = source->ModelName;
  CompanyName = source->CompanyName;
  Material = source->Material;
  DeliverySystem = source->DeliverySystem;
  SetDesign(source->GetDesign());
  DBDiameter = source->DBDiameter;
  StrutLength = source->StrutLength;
  NumberOfCrowns = source->NumberOfCrowns;
  StrutThickness = source->StrutThickness;
  ComputedNumberOfCrowns = source->ComputedNumberOfCrowns;
  // This node's builder has not seen the copied design yet, so a rebuild is needed even though the
  // lines are copied too.
  ParametersChanged = true;

  VesselNodeId = source->VesselNodeId;
  VesselIdSet = source->VesselIdSet;
  // Carrying over the copied state keeps UpdateStent from searching for a vessel the source
  // already had; if the source had none, the search still takes place. The centre line flags below
  // work the same way.
  VesselDataCopied = source->VesselDataCopied;
  VesselData->DeepCopy(source->VesselData);
  HandVesselToFilter();

  StartPos = source->StartPos;
  CenterLineNodeId = source->CenterLineNodeId;
  CenterLineIdSet = source->CenterLineIdSet;
  CenterLineCopied = source->CenterLineCopied;
  CenterLineCopy->DeepCopy(source->CenterLineCopy);
  // Gives the copy a fresh stamp, so a later SetCenterLineVME with the same unchanged node does
  // not copy it again.
  CenterLineCopy->Modified();
  ExtendedCenterLine->DeepCopy(source->ExtendedCenterLine);
  CenterLineRange->DeepCopy(source->CenterLineRange);
  StentPolyData->DeepCopy(source->StentPolyData);
  MeshEdges->DeepCopy(source->MeshEdges);
  CenterLineChanged = true;

  StentLength = source->StentLength;
  DeployedPDNodeId = source->DeployedPDNodeId;
  DeployedPDStatus = source->DeployedPDStatus;
  OutputChanged = true;
  // Builds the mesh and prepares the filter for this node. Deployed points are not taken here,
  // since the source's lines, copied right after, already contain them.
  UpdateStent(false);
  // The other's lines, deployed points included.
  StentPolyData->DeepCopy(source->StentPolyData);
  StentPolyData->Modified();
  Modified();
  return 0;
}

// Compares parameters, links and stored results; the mesh, the lines and the copied vessel and
// centre line data are not looked at. Floating-point values are compared exactly, so the smallest
// difference makes two nodes unequal.
bool ruvoVMEStent::Equals(ruvoVME* other)
{
  ruvoVMEStent* stent = ruvoVMEStent::SafeDownCast(other);
  if (stent == nullptr || !Superclass::Equals(other)) {
    return false;
  }
  const Design a = GetDesign();
  const Design b = stent->GetDesign();
  const bool sameDesign =
    a.StentType == b.StentType && a.Diameter == b.Diameter && a.DLength == b.DLength &&
    a.CrownLength == b.CrownLength && a.StrutAngle == b.StrutAngle &&
    a.LinkLength == b.LinkLength && a.NumberOfStruts == b.NumberOfStruts &&
    a.NumberOfLinks == b.NumberOfLinks && a.IdLinkConnection == b.IdLinkConnection &&
    a.IdStentConfig == b.IdStentConfig && a.LinkOrientation == b.LinkOrientation &&
    a.LinkAlignment == b.LinkAlignment;
  return sameDesign && ModelName == stent->ModelName.GetCStr() &&
         CompanyName == stent->CompanyName.GetCStr() && Material == stent->Material.GetCStr() &&
         DeliverySystem == stent->DeliverySystem && DBDiameter == stent->DBDiameter &&
         StrutLength == stent->StrutLength && NumberOfCrowns == stent->NumberOfCrowns &&
         StrutThickness == stent->StrutThickness &&
         ComputedNumberOfCrowns == stent->ComputedNumberOfCrowns && MaxRisk == stent->MaxRisk &&
         FatigueBending == stent->FatigueBending &&
         TubeInitialStretching == stent->TubeInitialStretching &&
         TubeFinalStretching == stent->TubeFinalStretching &&
         TubeYoungModulus == stent->TubeYoungModulus && TubeDiameter == stent->TubeDiameter &&
         VesselNodeId == stent->VesselNodeId && CenterLineNodeId == stent->CenterLineNodeId &&
         StartPos == stent->StartPos && StentLength == stent->StentLength &&
         DeployedPDStatus == stent->DeployedPDStatus && DeployedPDNodeId == stent->DeployedPDNodeId;
}

ruvoString ruvoVMEStent::GetVisualPipe()
{
  return ruvoString("ruvoPipePolyline");
}

// ---------------------------------------------------------------------------
// Storage

int ruvoVMEStent::InternalStore(ruvoStorageElement* parent)
{
  if (Superclass::InternalStore(parent) != 0) {
    return 1;
  }
  // The chain stops at the first element that cannot be written. The names are the ones
  // InternalRestore asks for, so a renamed or added element has to be changed in both. Each tube
  // list is stored with its own length.
  const int failed =
    parent->StoreText("ModelName", ModelName.GetCStr()) ||
    parent->StoreText("CompanyName", CompanyName.GetCStr()) ||
    parent->StoreText("Material", Material.GetCStr()) ||
    parent->StoreDouble("DeliverySystem", DeliverySystem) ||
    parent->StoreInteger("StentType", StentType) || parent->StoreDouble("Diameter", Diameter) ||
    parent->StoreDouble("DBDiameter", DBDiameter) ||
    parent->StoreDouble("CrownLength", CrownLength) ||
    parent->StoreDouble("StrutLength", StrutLength) ||
    parent->StoreDouble("StrutAngle", StrutAngle) ||
    parent->StoreDouble("LinkLength", LinkLength) ||
    parent->StoreInteger("NumberOfStruts", NumberOfStruts) ||
    parent->StoreInteger("NumberOfCrowns", NumberOfCrowns) ||
    parent->StoreInteger("NumberOfLinks", NumberOfLinks) ||
    parent->StoreInteger("IdLinkConnection", IdLinkConnection) ||
    parent->StoreInteger("IdStentConfig", IdStentConfig) ||
    parent->StoreInteger("LinkOrientation", LinkOrientation) ||
    parent->StoreInteger("LinkAlignment", LinkAlignment) ||
    parent->StoreDouble("StrutThickness", StrutThickness) ||
    parent->StoreDouble("DLength", DLength) ||
    parent->StoreInteger("ComputedNumberOfCrowns", ComputedNumberOfCrowns) ||
    parent->StoreInteger("MaxRisk", MaxRisk) ||
    parent->StoreDouble("FatigueBending", FatigueBending) ||
    parent->StoreVectorN("TubeInitialStretching",
                         TubeInitialStretching,
                         static_cast<int>(TubeInitialStretching.size())) ||
    parent->StoreVectorN(
      "TubeFinalStretching", TubeFinalStretching, static_cast<int>(TubeFinalStretching.size())) ||
    parent->StoreVectorN(
      "TubeYoungModulus", TubeYoungModulus, static_cast<int>(TubeYoungModulus.size())) ||
    parent->StoreVectorN("TubeDiameter", TubeDiameter, static_cast<int>(TubeDiameter.size())) ||
    parent->StoreInteger("VesselNodeId", VesselNodeId) ||
    parent->StoreInteger("CenterLineNodeId", CenterLineNodeId) ||
    parent->StoreInteger("StartPos", StartPos) ||
    parent->StoreInteger("StentLength", StentLength) ||
    parent->StoreInteger("DeployedPDStatus", DeployedPDStatus) ||
    parent->StoreInteger("DeployedPDNodeId", DeployedPDNodeId);
  return failed ? 1 : 0;
}

namespace {

// A tube list as the store wrote it: every number of its element, however
// many there are (the lists need not have one entry per tube). 1 when the
// element is missing or holds something other than numbers.
int RestoreTubeList(ruvoStorageElement* node, const char* name, std::vector<double>& list)
{
  ruvoString text;
  if (node->RestoreText(name, text) != 0) {
    return 1;
  }
  // Numbers are collected here and swapped into the list at the end, so an unreadable element
  // leaves the caller's list as it was. The text "1.5 2 3.25" gives three entries, and an empty
  // element gives an empty list without an error.
  std::vector<double> values;
  const char* cursor = text.GetCStr() != nullptr ? text.GetCStr() : "";
  const char* end = cursor + std::strlen(cursor);
  for (;;) {
    cursor = ruvoScan::SkipSpaces(cursor, end);
    if (cursor == end) {
      break;
    }
    double value = 0.0;
    const ruvoScan::Result parsed = ruvoScan::Real(cursor, end, value, ruvoScan::CForms);
    if (!parsed.Ok()) {
      std::string message = "I/O error restoring the stent: <";
      message += name;
      message += "> holds something other than numbers.";
      ruvoLogError(kSource, 790, message.c_str());
      return 1;
    }
    values.push_back(value);
    // Goes on right behind the number just read; the loop ends when only spaces are left.
    cursor = parsed.Stop;
  }
  list.swap(values);
  return 0;
}

} // namespace

int ruvoVMEStent::InternalRestore(ruvoStorageElement* node)
{
  if (Superclass::InternalRestore(node) != 0) {
    return 1;
  }
  ruvoString modelName;
  ruvoString companyName;
  ruvoString material;
  // The three texts are read into local strings first, so the names stay unchanged if one of them
  // is missing.
  if (node->RestoreText("ModelName", modelName) || node->RestoreText("CompanyName", companyName) ||
      node->RestoreText("Material", material)) {
    return 1;
  }
  ModelName = modelName.GetCStr() != nullptr ? modelName.GetCStr() : "";
  CompanyName = companyName.GetCStr() != nullptr ? companyName.GetCStr() : "";
  Material = material.GetCStr() != nullptr ? material.GetCStr() : "";
  if (node->RestoreDouble("DeliverySystem", DeliverySystem) ||
      node->RestoreInteger("StentType", StentType) || node->RestoreDouble("Diameter", Diameter) ||
      node->RestoreDouble("DBDiameter", DBDiameter) ||
      node->RestoreDouble("CrownLength", CrownLength) ||
      node->RestoreDouble("StrutLength", StrutLength) ||
      node->RestoreDouble("StrutAngle", StrutAngle) ||
      node->RestoreDouble("LinkLength", LinkLength) ||
      node->RestoreInteger("NumberOfStruts", NumberOfStruts) ||
      node->RestoreInteger("NumberOfCrowns", NumberOfCrowns) ||
      node->RestoreInteger("NumberOfLinks", NumberOfLinks) ||
      node->RestoreInteger("IdLinkConnection", IdLinkConnection) ||
      node->RestoreInteger("IdStentConfig", IdStentConfig) ||
      node->RestoreInteger("LinkOrientation", LinkOrientation) ||
      node->RestoreInteger("LinkAlignment", LinkAlignment) ||
      node->RestoreDouble("StrutThickness", StrutThickness) ||
      node->RestoreDouble("DLength", DLength) ||
      node->RestoreInteger("ComputedNumberOfCrowns", ComputedNumberOfCrowns)) {
    return 1;
  }
  // The mesh is not stored, so the restored parameters have to be built again on the next update.
  ParametersChanged = true;
  if (node->RestoreInteger("VesselNodeId", VesselNodeId) ||
      node->RestoreInteger("StartPos", StartPos) ||
      node->RestoreInteger("CenterLineNodeId", CenterLineNodeId) ||
      node->RestoreInteger("StentLength", StentLength)) {
    return 1;
  }
  // The links are looked up again by the restored Ids.
  VesselIdSet = VesselDataCopied = false;
  // With both flags down, UpdateStent goes through ResolveLink and takes new copies from the
  // nodes. The lookup waits until then because it needs the parent and the nodes around it.
  CenterLineIdSet = CenterLineCopied = false;
  CenterLineChanged = true;
  OutputChanged = true;
  if (node->RestoreInteger("DeployedPDStatus", DeployedPDStatus) ||
      node->RestoreInteger("DeployedPDNodeId", DeployedPDNodeId)) {
    return 1;
  }
  // The deployed positions are not stored with this node: the first update redraws the undeployed
  // stent and must fetch them again from the linked polyline, so the status goes back to pending.
  if (DeployedPDStatus == DEPLOYED_TAKEN) {
    DeployedPDStatus = DEPLOYED_PENDING;
  }
  // These results belong to a deployment. Without one they are not read, and their absence is no
  // error.
  if (DeployedPDStatus == DEPLOYED_PENDING) {
    // The lists keep the lengths they were stored with: the crown count may
    // have changed since the deployment, or the lists were never filled.
    if (node->RestoreInteger("MaxRisk", MaxRisk) ||
        node->RestoreDouble("FatigueBending", FatigueBending) ||
        RestoreTubeList(node, "TubeInitialStretching", TubeInitialStretching) ||
        RestoreTubeList(node, "TubeFinalStretching", TubeFinalStretching) ||
        RestoreTubeList(node, "TubeYoungModulus", TubeYoungModulus) ||
        RestoreTubeList(node, "TubeDiameter", TubeDiameter)) {
      return 1;
    }
  }
  Modified();
  return 0;
}

// ---------------------------------------------------------------------------
// Panel

ruvoGUI* ruvoVMEStent::CreateGui()
{
  ruvoGUI* gui = ruvoVME::CreateGui();
  if (gui == nullptr) {
    return nullptr;
  }
  gui->Label(_("Stent"));
  // The controls are bound to the members themselves, so an edit bypasses the setters. OnEvent
  // makes up for this by calling MarkChanged for ID_PARAMETER, the Id shared by the parameter
  // controls.
  gui->Double(
    ID_PARAMETER, _("Diameter"), &Diameter, 0, 10000, -1, _("The length of the stent (mm)"));
  gui->Double(
    ID_PARAMETER, _("Crown Len"), &CrownLength, 0, 10000, -1, _("The length of the Crown (mm)"));
  gui->Integer(ID_PARAMETER, _("Crown num"), &NumberOfCrowns, 0, 10000);
  gui->Divider(1);
  const wxString configurations[] = { _("in phase"), _("out of phase") };
  gui->Combo(ID_PARAMETER, _("Config."), &IdStentConfig, 2, configurations);
  gui->Divider(1);
  gui->Label(_("Link"));
  const wxString connections[] = {
    _("peak-to-valley"), _("valley-to-peak"), _("peak-to-peak"), _("valley-to-valley")
  };
  gui->Combo(ID_PARAMETER, _("Connection"), &IdLinkConnection, 4, connections);
  gui->Double(ID_PARAMETER,
              _("Length"),
              &LinkLength,
              0,
              10000,
              -1,
              _("Link length(longitudinal direction (mm))"));
  const wxString alignments[] = { _("+0"), _("+1"), _("+2") };
  gui->Combo(ID_PARAMETER, _("alignment"), &LinkAlignment, 3, alignments);
  gui->Divider(1);
  const wxString orientations[] = { _("+0"), _("+1"), _("-1") };
  gui->Combo(ID_PARAMETER, _("Orientation"), &LinkOrientation, 3, orientations);
  gui->Divider(1);
  gui->Button(
    ID_CHOOSE_CENTERLINE, _("center line"), "", _("Select the centerline for creating stent"));
  gui->Button(
    ID_CHOOSE_VESSEL, _("vessel surface"), "", _("Select the vessel surface for deploying stent"));
  gui->FitGui();
  gui->Update();
  gui->Divider(0);
  return gui;
}

// Handles events from this node's own panel and passes the rest to the base class. Each handled
// event ends with an update, a notice that the output changed and a request to redraw the view.
void ruvoVMEStent::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  // The null test on the panel matters: without it, an event with no sender would match a panel
  // that does not exist.
  if (e != nullptr && m_Gui != nullptr && e->GetSender() == static_cast<void*>(m_Gui)) {
    switch (e->GetId()) {
      case ID_PARAMETER:
        MarkChanged();
        break;
      case ID_CHOOSE_CENTERLINE:
        ChooseCenterLine();
        break;
      case ID_CHOOSE_VESSEL:
        ChooseVessel();
        break;
      default:
        Superclass::OnEvent(event);
        return;
    }
    // Also runs after a cancelled choice; with no flag raised there is then nothing to rebuild.
    UpdateStent(true);
    InvokeEvent(this, VME_OUTPUT_DATA_UPDATE);
    ruvoEvent refresh(this, CAMERA_UPDATE);
    ForwardUpEvent(&refresh);
    // Refreshes the controls, because the rebuild may have written back the crown count and link
    // length or restored the previous design. The pointer is tested again since the events sent
    // above run other code in between.
    if (m_Gui != nullptr) {
      m_Gui->Update();
    }
    return;
  }
  Superclass::OnEvent(event);
}
