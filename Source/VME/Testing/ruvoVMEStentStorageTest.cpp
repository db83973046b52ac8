// Stent nodes: copies, comparisons and round trips through a document on
// disk.
#include "ruvoVMEStentTestSupport.h"

#include "ruvoTestLog.h"

#include <vtkDataSet.h>

#include <functional>
#include <regex>

namespace {

using namespace stentTest;

// ---------------------------------------------------------------------------
// Copies, comparisons and documents

// A stent with every stored value off its default, along a centre line,
// with a vessel, deployed points taken and deployment results.
ruvoVMEStent* Configure(ruvoVMEStent* stent, ruvoVMEPolyline* deployed)
{
  // The markup characters and quotes have to be escaped in the document and come back unchanged,
  // which the restore tests check on this name.
  stent->SetModelName("model <1> & \"q\"");
  stent->SetCompanyName("company");
  stent->SetMaterial("CoCr");
  stent->SetDeliverySystem(1.25);
  stent->SetStentType(1);
  stent->SetDiameter(3.1);
  stent->SetDBDiameter(4.5);
  stent->SetCrownLength(1.9);
  stent->SetStrutAngle(50.0);
  stent->SetLinkLength(0.7);
  stent->SetNumberOfStruts(12);
  stent->SetNumberOfLinks(3);
  stent->SetLinkAlignment(1);
  stent->SetStrutThickness(0.09);
  stent->SetDLength(26.0);
  stent->SetComputedNumberOfCrowns(7);
  stent->SetStartPos(2);
  stent->SetStentLength(18);
  stent->SetMaxRisk(3);
  stent->SetFatigueBending(0.125);
  // The stent keeps the polyline's id and not a pointer, so callers add the polyline to the tree
  // before they call this.
  stent->SetDeployedPDNodeId(deployed->GetId());
  // Pending asks the next Update to take the polyline's points, after which the status reads
  // DEPLOYED_TAKEN. Setting the status by hand later, as some tests do, therefore comes after that
  // Update.
  stent->SetDeployedPDStatus(ruvoVMEStent::DEPLOYED_PENDING);
  return stent;
}

// The deployment results, which copies leave out.
void CopyResults(ruvoVMEStent* from, ruvoVMEStent* to)
{
  // The getters return references to the lists, so assigning to them replaces the target's
  // contents, whatever their length was.
  to->GetTubeInitialStretching() = from->GetTubeInitialStretching();
  to->GetTubeFinalStretching() = from->GetTubeFinalStretching();
  to->GetTubeYoungModulus() = from->GetTubeYoungModulus();
  to->GetTubeDiameter() = from->GetTubeDiameter();
  to->SetMaxRisk(from->GetMaxRisk());
  to->SetFatigueBending(from->GetFatigueBending());
}

void FillTubes(ruvoVMEStent* stent)
{
  // The count depends on the stent's type, so the type has to be set first. The entries are
  // appended, so a second call on the same stent would double the lists. Tube 2 gets 2.5, 3.5,
  // 200002 and 3.5; such numbers are exact in binary and short in decimal, so they can be compared
  // for equality after a trip through text.
  const int tubes = stent->GetNumberOfTubes();
  for (int i = 0; i < tubes; ++i) {
    stent->GetTubeInitialStretching().push_back(0.5 + i);
    stent->GetTubeFinalStretching().push_back(1.5 + i);
    stent->GetTubeYoungModulus().push_back(200000.0 + i);
    stent->GetTubeDiameter().push_back(3.0 + 0.25 * i);
  }
}

TEST_F(VMEStent, TubeCountsFollowTheTypeAndTheCrowns)
{
  struct TubeCase
  {
    int type;
    int tubes;
  };
  // The crowns are not touched in this loop, so the step from 5 to 6 tubes comes from the type
  // alone. Types other than 0 and 1 have no tubes, be it 2 or a number as far off as 7.
  for (const TubeCase& c :
       { TubeCase{ 0, 5 }, TubeCase{ 1, 6 }, TubeCase{ 2, 0 }, TubeCase{ 7, 0 } }) {
    m_Stent->SetStentType(c.type);
    EXPECT_EQ(c.tubes, m_Stent->GetNumberOfTubes()) << c.type;
  }
}

TEST_F(VMEStent, CopiesKeepEveryValueAndTheDeployedPoints)
{
  ruvoVMEPolyline* deployed = AddPolyline(m_Parent, Straight(5, 10.0));
  AddPolyline(m_Parent, Arc(40, 40.0, 120.0), "VQ4K_CENTER_LINE");
  AddSurface(m_Parent, "VQ4K_VESSEL");
  Configure(m_Stent, deployed);
  // The update takes the deployed points and has to come before the copy, which is expected to
  // carry the taken status along.
  vtkPolyData* data = Update(m_Stent);
  FillTubes(m_Stent);
  ASSERT_EQ(ruvoVMEStent::DEPLOYED_TAKEN, m_Stent->GetDeployedPDStatus());

  ruvoVMEStent* copy = ruvoVMEStent::New();
  // The copy goes under the same parent as the original, so its own update finds the same
  // surroundings and can build the same stent.
  ASSERT_EQ(0, m_Parent->AddChild(copy));
  ASSERT_EQ(0, copy->DeepCopy(m_Stent));
  EXPECT_FALSE(copy->Equals(m_Stent)); // the deployment results are not copied
  CopyResults(m_Stent, copy);
  // Equality is asked in both directions, so a value that only one side looks at would show.
  EXPECT_TRUE(copy->Equals(m_Stent));
  EXPECT_TRUE(m_Stent->Equals(copy));
  vtkPolyData* copied = Update(copy);
  // The copy's output shows its own stent.
  ASSERT_EQ(copied, copy->GetStentPolyData());
  vtkDataSet* shown = copy->GetOutput()->GetVTKData();
  ASSERT_NE(nullptr, shown);
  EXPECT_EQ(data->GetNumberOfPoints(), shown->GetNumberOfPoints());
  EXPECT_EQ(PointOf(data, 4),
            Point({ shown->GetPoint(4)[0], shown->GetPoint(4)[1], shown->GetPoint(4)[2] }));
  ASSERT_EQ(data->GetNumberOfPoints(), copied->GetNumberOfPoints());
  ASSERT_EQ(data->GetNumberOfLines(), copied->GetNumberOfLines());
  for (vtkIdType i : { vtkIdType(0), vtkIdType(4), data->GetNumberOfPoints() - 1 }) {
    EXPECT_EQ(PointOf(data, i), PointOf(copied, i)) << i;
  }
  EXPECT_EQ(m_Stent->GetVesselData()->GetNumberOfPoints(),
            copy->GetVesselData()->GetNumberOfPoints());

  // Each stored value takes part in the comparison.
  const std::vector<std::function<void(ruvoVMEStent*)>> changes = {
    [](ruvoVMEStent* s) { s->SetMaterial("steel"); },
    [](ruvoVMEStent* s) { s->SetDBDiameter(4.0); },
    [](ruvoVMEStent* s) { s->SetLinkOrientation(1); },
    [](ruvoVMEStent* s) { s->SetStartPos(0); },
    [](ruvoVMEStent* s) { s->GetTubeDiameter().back() += 1.0; },
    [](ruvoVMEStent* s) { s->SetDeployedPDStatus(0); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // A new stent for every change keeps the changes apart. It is first shown to be equal, so the
    // inequality afterwards can only come from the one value changed.
    ruvoVMEStent* other = ruvoVMEStent::New();
    ASSERT_EQ(0, m_Parent->AddChild(other));
    ASSERT_EQ(0, other->DeepCopy(copy));
    CopyResults(copy, other);
    ASSERT_TRUE(other->Equals(copy)) << i;
    changes[i](other);
    EXPECT_FALSE(other->Equals(copy)) << i;
  }

  // The log has to exist before the failing call to catch its message. Copying from a node of
  // another type returns 1 and leaves the stent as it was, which the last comparison confirms.
  ruvoTestLog log;
  ruvoVMEGroup* group = ruvoVMEGroup::New();
  ASSERT_EQ(0, m_Parent->AddChild(group));
  EXPECT_EQ(1, copy->DeepCopy(group));
  EXPECT_TRUE(log.Contains("Error in:")) << log.Text();
  EXPECT_TRUE(copy->Equals(m_Stent));
}

TEST_F(VMEStent, RoundTripThroughADocumentIsByteIdentical)
{
  ruvoVMEPolyline* deployed = AddPolyline(m_Parent, Straight(5, 10.0));
  AddPolyline(m_Parent, Helix(60), "VQ4K_CENTER_LINE");
  AddSurface(m_Parent, "VQ4K_VESSEL");
  Configure(m_Stent, deployed);
  // Filling the lists waits for this update, and storing waits for both, so the document holds a
  // taken status together with results.
  vtkPolyData* data = Update(m_Stent);
  FillTubes(m_Stent);
  ASSERT_EQ(6, m_Stent->GetTubeDiameter().size());
  ASSERT_EQ(0, m_Storage->Store());
  const std::string path = m_Folder.File("stent.kdx");
  // The text is kept in memory because the second Store at the end writes over the same file.
  const std::string document = ruvoTestReadFile(path);
  EXPECT_NE(std::string::npos,
            document.find("<TubeDiameter>3 3.25 3.5 3.75 4 4.25 </TubeDiameter>"));
  EXPECT_NE(std::string::npos, document.find("<DeployedPDStatus>2</DeployedPDStatus>"));

  ruvoVMEStorage* loaded = NewStorage("stent.kdx");
  ASSERT_EQ(0, loaded->Restore());
  ruvoVME* folder = loaded->GetRoot()->GetChild(0);
  ASSERT_NE(nullptr, folder);
  // The stent is found by its place, as the first child of the first folder, so it has to come
  // before the polylines and the surface among the children.
  ruvoVMEStent* restored = ruvoVMEStent::SafeDownCast(folder->GetChild(0));
  ASSERT_NE(nullptr, restored);
  // Taken again at the next update.
  EXPECT_EQ(ruvoVMEStent::DEPLOYED_PENDING, restored->GetDeployedPDStatus());
  // The results are there straight after Restore; only the deployed points wait for the update.
  EXPECT_EQ(m_Stent->GetTubeYoungModulus(), restored->GetTubeYoungModulus());
  vtkPolyData* again = Update(restored);
  EXPECT_EQ(ruvoVMEStent::DEPLOYED_TAKEN, restored->GetDeployedPDStatus());
  // The status takes part in the comparison, so this holds only once the update has turned pending
  // back into taken.
  EXPECT_TRUE(restored->Equals(m_Stent));
  ASSERT_EQ(data->GetNumberOfPoints(), again->GetNumberOfPoints());
  for (vtkIdType i = 0; i < data->GetNumberOfPoints(); i += 97) {
    EXPECT_EQ(PointOf(data, i), PointOf(again, i)) << i;
  }
  ASSERT_EQ(0, loaded->Store());
  // Byte identity also needs the update above, since it brings the status back to what it was at
  // the first Store.
  EXPECT_EQ(document, ruvoTestReadFile(path));
}

TEST_F(VMEStent, DocumentsWithoutDeployedPointsOrWithAKeyMissing)
{
  ruvoVMEPolyline* deployed = AddPolyline(m_Parent, Straight(5, 10.0));
  Configure(m_Stent, deployed);
  Update(m_Stent);
  FillTubes(m_Stent);
  // Set after the update, so the lists and the risk are filled while the status says that nothing
  // was deployed. The results are written all the same: the second row below has to find its
  // TubeDiameter element.
  m_Stent->SetDeployedPDStatus(ruvoVMEStent::DEPLOYED_NONE);
  ASSERT_EQ(0, m_Storage->Store());
  const std::string document = ruvoTestReadFile(m_Folder.File("stent.kdx"));

  struct DocumentCase
  {
    const char* name;
    std::string cut; // the element removed
    // Whether Restore should return 0. With status 0 a missing result list does no harm, but the
    // link count and the status itself are required.
    bool restores;
  };
  for (const DocumentCase& c :
       { DocumentCase{ "as stored", "", true },
         DocumentCase{ "without the results", "TubeDiameter", true },
         DocumentCase{ "without a link count", "NumberOfLinks", false },
         DocumentCase{ "without the status", "DeployedPDStatus", false } }) {
    SCOPED_TRACE(c.name);
    std::string text = document;
    if (!c.cut.empty()) {
      const std::size_t from = text.find("<" + c.cut + ">");
      const std::string close = "</" + c.cut + ">";
      ASSERT_NE(std::string::npos, from);
      // Removes the element from its opening tag to the end of its closing tag. For
      // <NumberOfLinks>3</NumberOfLinks> the closing tag starts 16 characters in and is 16 long,
      // so 32 characters go.
      text.erase(from, text.find(close, from) + close.size() - from);
    }
    const std::string name = std::string("edited") + std::to_string(m_Storages.size()) + ".kdx";
    ruvoTestWriteFile(m_Folder.File(name), text);
    ruvoTestLog log;
    ruvoVMEStorage* loaded = NewStorage(name);
    EXPECT_EQ(c.restores, loaded->Restore() == 0);
    if (!c.restores) {
      continue;
    }
    ruvoVMEStent* restored =
      ruvoVMEStent::SafeDownCast(loaded->GetRoot()->GetChild(0)->GetChild(0));
    ASSERT_NE(nullptr, restored);
    // Status 0: the results are not read.
    EXPECT_TRUE(restored->GetTubeDiameter().empty());
    // Configure set the risk to 3, so 0 shows that this result was skipped as well, while plain
    // settings such as the 12 struts came back.
    EXPECT_EQ(0, restored->GetMaxRisk());
    EXPECT_EQ(12, restored->GetNumberOfStruts());
    EXPECT_STREQ("model <1> & \"q\"", restored->GetModelName());
  }
}

TEST_F(VMEStent, DeployedStentsRestoreTheTubeListsTheyStored)
{
  // The lists need not have one entry per tube: the crowns were edited after
  // the deployment (10 to 12), or the lists were never filled.
  ruvoVMEPolyline* deployed = AddPolyline(m_Parent, Straight(5, 10.0));
  Configure(m_Stent, deployed);
  Update(m_Stent);
  ASSERT_EQ(ruvoVMEStent::DEPLOYED_TAKEN, m_Stent->GetDeployedPDStatus());
  ASSERT_EQ(0, m_Storage->Store());
  // Read before the lists are filled, because the next Store replaces this file.
  const std::string unfilled = ruvoTestReadFile(m_Folder.File("stent.kdx"));
  FillTubes(m_Stent);
  ASSERT_EQ(0, m_Storage->Store());
  // The opening bracket keeps the pattern off longer keys that end in the same word, and the
  // bracket after the digits is put back so that the closing tag stays whole.
  const std::string filled = std::regex_replace(ruvoTestReadFile(m_Folder.File("stent.kdx")),
                                                std::regex("<NumberOfCrowns>[0-9]+<"),
                                                "<NumberOfCrowns>12<");
  // The replacement returns the text unchanged when nothing matches, so this makes sure that the
  // crowns really were edited.
  ASSERT_NE(std::string::npos, filled.find("<NumberOfCrowns>12<"));

  struct DocumentCase
  {
    const char* name;
    // A reference to one of the two strings above, which live longer than the loop.
    const std::string& text;
    std::size_t tubes;
  };
  for (const DocumentCase& c : { DocumentCase{ "crowns edited", filled, 6 },
                                 DocumentCase{ "never filled", unfilled, 0 } }) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("edited") + std::to_string(m_Storages.size()) + ".kdx";
    ruvoTestWriteFile(m_Folder.File(name), c.text);
    ruvoTestLog log;
    ruvoVMEStorage* loaded = NewStorage(name);
    ASSERT_EQ(0, loaded->Restore()) << log.Text();
    ruvoVMEStent* restored =
      ruvoVMEStent::SafeDownCast(loaded->GetRoot()->GetChild(0)->GetChild(0));
    ASSERT_NE(nullptr, restored);
    // The length has to be the stored one, 6 or 0, and not one worked out from the crown count,
    // which now says 12.
    EXPECT_EQ(c.tubes, restored->GetTubeDiameter().size());
    if (c.tubes != 0) {
      EXPECT_EQ(m_Stent->GetTubeInitialStretching(), restored->GetTubeInitialStretching());
      EXPECT_EQ(m_Stent->GetTubeFinalStretching(), restored->GetTubeFinalStretching());
      EXPECT_EQ(m_Stent->GetTubeYoungModulus(), restored->GetTubeYoungModulus());
      EXPECT_EQ(m_Stent->GetTubeDiameter(), restored->GetTubeDiameter());
    }
    // The risk is read in both rows, since it depends on the stored status and not on the lists
    // having entries.
    EXPECT_EQ(3, restored->GetMaxRisk());
  }
}

} // namespace
