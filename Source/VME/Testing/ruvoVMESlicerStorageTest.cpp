// Slicer nodes: copy and compare, and round trips through storage documents
// on disk, hostile ones included.
#include "ruvoVMESlicerTestSupport.h"

#include "qxaMaterial.h"
#include "ruvoAutoPointer.h"
#include "ruvoDataPipeCustom.h"
#include "ruvoTestLog.h"
#include "ruvoTransform.h"

#include <vtkLookupTable.h>

namespace {

using namespace slicerTest;

// ---------------------------------------------------------------------------
// Copy, compare and storage

TEST_F(VMESlicer, CopySlicesTheSameVolumeWithItsOwnFilters)
{
  const PoseSpec oblique = { { 1, 2, 0.5 }, 35, { 1, 2, 0.5 }, 1 };
  m_Slicer->SetMatrix(Pose(oblique));
  // Updates the source first, so the copy is taken from a slicer that has already produced its
  // output.
  m_Slicer->GetOutput()->GetVTKData();

  // The copy sits under the same group as the source, so equal poses must give equal cuts.
  ruvoVMESlicer* copy = ruvoVMESlicer::New();
  ASSERT_EQ(0, m_Group->AddChild(copy));
  // The new slicer differs before the copy, which shows that the equality below comes from
  // DeepCopy. Equality is then checked from both sides.
  EXPECT_FALSE(copy->Equals(m_Slicer));
  ASSERT_EQ(0, copy->DeepCopy(m_Slicer));
  EXPECT_TRUE(copy->Equals(m_Slicer));
  EXPECT_TRUE(m_Slicer->Equals(copy));
  EXPECT_STREQ("cut", copy->GetName());
  EXPECT_STREQ("ct", copy->GetVolumeName());
  EXPECT_EQ(m_Volume, copy->GetLink("SlicedVME"));
  // The copy's link is mandatory: the volume knows it.
  EXPECT_EQ(ruvoVME::MANDATORY_LINK, copy->GetLinks().at("SlicedVME").m_Type);
  const ruvoVME::BackLinksList& back = m_Volume->GetBackLinks();
  // A back link is a pair of link name and linking node, so the copy must be listed under its own
  // pointer, not just under the same name.
  EXPECT_NE(back.end(),
            std::find(back.begin(),
                      back.end(),
                      std::make_pair(std::string("SlicedVME"), static_cast<ruvoVME*>(copy))));

  // Its output comes from its own filters, pipe and material.
  ExpectCut(copy, SliceMatrix(kIdentity, oblique, kIdentity));
  // The cuts have the same shape, but the data objects must differ; shared ones would let a change
  // to one slicer show in the other.
  EXPECT_NE(m_Slicer->GetOutput()->GetVTKData(), copy->GetOutput()->GetVTKData());
  qxaMaterial* material = copy->GetMaterial();
  EXPECT_NE(m_Slicer->GetMaterial(), material);
  EXPECT_EQ(copy->GetTextureImage(), material->m_TextureImage);
  EXPECT_EQ(material, ruvoVMEOutputSurface::SafeDownCast(copy->GetOutput())->GetMaterial());
  ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(copy->GetDataPipe());
  ASSERT_NE(nullptr, pipe);
  EXPECT_EQ(1, pipe->GetDependOnAbsPose());
  // Moving the copy moves its cut only.
  const PoseSpec raised = { { 0, 0, 1 }, 0, { 0, 0, 1 }, 1 };
  // Moves only the copy and checks both cuts, then puts the old pose back to show that the pose
  // alone had made the two unequal.
  copy->SetMatrix(Pose(raised));
  ExpectCut(copy, SliceMatrix(kIdentity, raised, kIdentity));
  ExpectCut(m_Slicer, SliceMatrix(kIdentity, oblique, kIdentity));
  EXPECT_FALSE(copy->Equals(m_Slicer));
  copy->SetMatrix(Pose(oblique));
  EXPECT_TRUE(copy->Equals(m_Slicer));

  // Another volume, or none, makes another slicer.
  ruvoVMEVolumeGray* other = ruvoVMEVolumeGray::New();
  // The other volume has the same name, so the compare must tell the two apart by the linked node
  // and not by what it is called.
  other->SetName("ct");
  ASSERT_EQ(0, other->SetData(RampVolume(), 0));
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(other));
  copy->SetLink("SlicedVME", other);
  EXPECT_FALSE(copy->Equals(m_Slicer));
  copy->SetLink("SlicedVME", nullptr);
  EXPECT_FALSE(copy->Equals(m_Slicer));
  EXPECT_FALSE(m_Slicer->Equals(copy));
}

TEST_F(VMESlicer, SlicersCompareByTheirLinksBeforeAnyUpdate)
{
  // Only this slicer is updated. The twin is compared without its output or volume name having
  // been asked for, so equality must not depend on what an update leaves behind.
  m_Slicer->GetOutput()->GetVTKData();
  ASSERT_STREQ("ct", m_Slicer->GetVolumeName());
  ruvoVMESlicer* twin = ruvoVMESlicer::New();
  twin->SetName("cut");
  ASSERT_EQ(0, m_Group->AddChild(twin));
  twin->SetLink("SlicedVME", m_Volume);
  EXPECT_TRUE(twin->Equals(m_Slicer));
  EXPECT_TRUE(m_Slicer->Equals(twin));
  twin->SetLink("SlicedVME", nullptr);
  EXPECT_FALSE(twin->Equals(m_Slicer));
}

TEST_F(VMESlicer, CopyFromAnotherTypeFailsAndChangesNothing)
{
  const PoseSpec pose = { { 0, 0, 1 }, 0, { 0, 0, 1 }, 1 };
  m_Slicer->SetMatrix(Pose(pose));
  m_Slicer->GetOutput()->GetVTKData();
  // Serves as a snapshot: it is copied before the failing calls, and comparing against it after
  // each one shows that the slicer kept its state.
  ruvoAutoPointer<ruvoVMESlicer> reference = ruvoVMESlicer::New();
  ASSERT_EQ(0, reference->DeepCopy(m_Slicer));
  ruvoAutoPointer<ruvoVMEVolumeGray> gray = ruvoVMEVolumeGray::New();
  gray->SetName("other");
  ruvoAutoPointer<ruvoVMEGroup> group = ruvoVMEGroup::New();
  // Tries a different node type, a plain group and null. The casts give the list a single pointer
  // type to loop over.
  for (ruvoVME* source : { static_cast<ruvoVME*>(gray.GetPointer()),
                           static_cast<ruvoVME*>(group.GetPointer()),
                           static_cast<ruvoVME*>(nullptr) }) {
    // A new log for each source, so that every refusal has to write its own message.
    ruvoTestLog log;
    EXPECT_EQ(1, m_Slicer->DeepCopy(source));
    EXPECT_TRUE(log.Contains("Cannot copy VME of type")) << log.Text();
    EXPECT_FALSE(m_Slicer->CanCopy(source));
    EXPECT_TRUE(reference->Equals(m_Slicer));
    EXPECT_STREQ("cut", m_Slicer->GetName());
    EXPECT_EQ(m_Volume, m_Slicer->GetLink("SlicedVME"));
    EXPECT_FALSE(m_Slicer->Equals(source));
  }
  ExpectCut(m_Slicer, SliceMatrix(kIdentity, pose, kIdentity));
  // Copying a slicer onto itself counts as success and must leave the cut as it was.
  EXPECT_EQ(0, m_Slicer->DeepCopy(m_Slicer));
  ExpectCut(m_Slicer, SliceMatrix(kIdentity, pose, kIdentity));
}

TEST_F(VMESlicer, RoundTripRestoredTwice)
{
  const std::string path = m_Folder.File("slicer.kdx");
  const PoseSpec parent = { { 0.5, -0.5, 1 }, 20, { 0, 0, 1 }, 1 };
  const PoseSpec pose = { { 1, 1, 0 }, 30, { 0, 1, 0 }, 1 };
  // Group and slicer both get a pose of their own, so the restored cut is right only if the two
  // are stored and combined again.
  m_Group->SetMatrix(Pose(parent));
  m_Slicer->SetMatrix(Pose(pose));
  m_Slicer->GetOutput()->GetVTKData();
  ASSERT_EQ(0, m_Storage->Store());

  ruvoVMEStorage* loaded = NewStorage(path);
  // The second pass restores into the storage that already holds the first result. The root must
  // still have 2 children, so nodes may not pile up, and every node is looked up again in each
  // pass.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(0, loaded->Restore());
    ruvoVMERoot* root = loaded->GetRoot();
    ASSERT_EQ(2, root->GetNumberOfChildren());
    // Child 0 of the root is the volume and child 1 the group, whose only child is the slicer.
    ruvoVME* group = root->GetChild(1);
    ASSERT_EQ(1, group->GetNumberOfChildren());
    ruvoVMESlicer* restored = ruvoVMESlicer::SafeDownCast(group->GetChild(0));
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(root->GetChild(0), restored->GetLink("SlicedVME"));
    EXPECT_STREQ("ct", restored->GetVolumeName());
    EXPECT_TRUE(
      restored->GetTransform()->GetMatrix()->Equals(m_Slicer->GetTransform()->GetMatrix()));
    EXPECT_TRUE(restored->Equals(m_Slicer));
    EXPECT_TRUE(m_Slicer->Equals(restored));
    ExpectCut(restored, SliceMatrix(parent, pose, kIdentity));

    // The restored material shows the restored slice with the grey table.
    qxaMaterial* material = restored->GetMaterial();
    // The slicer, its attribute table and its output must all refer to one and the same material
    // object.
    EXPECT_EQ(material, restored->GetAttribute("MaterialAttributes"));
    EXPECT_EQ(material, ruvoVMEOutputSurface::SafeDownCast(restored->GetOutput())->GetMaterial());
    EXPECT_EQ(qxaMaterial::MATERIAL_TEXTURE, material->m_MaterialType);
    EXPECT_EQ(restored->GetTextureImage(), material->m_TextureImage);
    ASSERT_EQ(128, material->m_ColorLut->GetNumberOfTableValues());
    // Samples the first, a middle and the last of the 128 table entries and compares all four
    // components with those of the stored slicer.
    for (int i : { 0, 64, 127 }) {
      double mine[4];
      double theirs[4];
      material->m_ColorLut->GetTableValue(i, mine);
      m_Slicer->GetMaterial()->m_ColorLut->GetTableValue(i, theirs);
      for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(theirs[c], mine[c]) << i << " " << c;
      }
    }
  }
}

TEST_F(VMESlicer, HostileDocumentsAreRefusedOrReadSafely)
{
  const std::string path = m_Folder.File("slicer.kdx");
  m_Slicer->SetMatrix(Pose({ { 0, 0, 0.5 }, 0, { 0, 0, 1 }, 1 }));
  m_Slicer->GetOutput()->GetVTKData();
  ASSERT_EQ(0, m_Storage->Store());
  const std::string text = ruvoTestReadFile(path);
  // Later searches start at this offset, because other nodes have a Transform element too and the
  // first one in the text need not be the slicer's.
  const std::size_t node = text.find("Type=\"ruvoVMESlicer\"");
  ASSERT_NE(std::string::npos, node);
  const std::size_t open = text.find("<Transform", node);
  // The pose text runs from just behind the opening tag's closing bracket up to the end tag; open
  // and close also bound the piece cut out for the case without a pose.
  const std::size_t body = text.find(">", open) + 1;
  const std::size_t close = text.find("</Transform>", open);
  ASSERT_NE(std::string::npos, close);
  // In this document node 1 is the volume, 2 the group and 3 the slicer; the link cases below swap
  // in other numbers.
  const std::string link = "<Link Name=\"SlicedVME\" NodeId=\"1\"";
  ASSERT_NE(std::string::npos, text.find(link, node));

  // Returns a changed copy and leaves the stored text alone, so each case differs from the valid
  // document in one place. If the wanted text is not found, the test is marked as failed and the
  // copy comes back unchanged.
  auto replaced = [&](const std::string& what, const std::string& with) {
    std::string hostile = text;
    const std::size_t at = hostile.find(what, node);
    EXPECT_NE(std::string::npos, at) << what;
    if (at != std::string::npos) {
      hostile.replace(at, what.size(), with);
    }
    return hostile;
  };
  const std::string pose = text.substr(body, close - body);
  struct Case
  {
    const char* Name;
    std::string Document;
    // When false, Restore must fail and the tree is not looked at, so Linked has no effect for
    // that case.
    bool Restored;
    // Says only that the link leads to some node. The slicer itself and its parent group count as
    // linked, although neither can be sliced.
    bool Linked;
    const char* Log; // expected in the log, or null
  };
  // The short pose has 6 numbers where the other replacements have 16. The flat one is zero except
  // for its last number, so it collapses space to a point and leaves no plane to cut with.
  const Case cases[] = {
    { "no pose",
      text.substr(0, open) + text.substr(close + std::string("</Transform>").size()),
      false,
      false,
      "Parse Error while parsing <" },
    { "a pose of too few numbers", replaced(pose, "1 0 0 0 0 1"), false, false, nullptr },
    { "a pose of NaN",
      replaced(pose, "nan nan nan nan 0 1 0 0 0 0 1 0 0 0 0 1"),
      true,
      true,
      nullptr },
    { "a flat pose", replaced(pose, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1"), true, true, nullptr },
    { "a link to a missing node",
      replaced(link, "<Link Name=\"SlicedVME\" NodeId=\"99\""),
      true,
      false,
      nullptr },
    { "a link to the slicer itself",
      replaced(link, "<Link Name=\"SlicedVME\" NodeId=\"3\""),
      true,
      true,
      nullptr },
    { "a link to its parent group",
      replaced(link, "<Link Name=\"SlicedVME\" NodeId=\"2\""),
      true,
      true,
      nullptr },
    { "a material of another class",
      replaced("<Item Type=\"qxaMaterial\">", "<Item Type=\"qxaVolumeMaterial\">"),
      true,
      true,
      nullptr },
  };
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Numbers the documents hostile0, hostile1 and so on, so no case reads what another one wrote.
    const std::string hostilePath = m_Folder.File("hostile" + std::to_string(count++) + ".kdx");
    ruvoTestWriteFile(hostilePath, c.Document);
    ruvoVMEStorage* loaded = NewStorage(hostilePath);
    ruvoTestLog log;
    if (!c.Restored) {
      EXPECT_NE(0, loaded->Restore());
      if (c.Log != nullptr) {
        EXPECT_TRUE(log.Contains(c.Log)) << log.Text();
      }
      continue;
    }
    ASSERT_EQ(0, loaded->Restore());
    ruvoVMERoot* root = loaded->GetRoot();
    ASSERT_EQ(2, root->GetNumberOfChildren());
    ruvoVMESlicer* restored = ruvoVMESlicer::SafeDownCast(root->GetChild(1)->GetChild(0));
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(c.Linked, restored->GetLink("SlicedVME") != nullptr);
    // Whatever it holds, the restored slicer updates, and slices only
    // a volume through a usable plane.
    vtkPolyData* surface = vtkPolyData::SafeDownCast(restored->GetOutput()->GetVTKData());
    ASSERT_NE(nullptr, surface);
    // The case name takes part in the expectation: one containing "pose" expects no points. The
    // flat pose is linked to the volume but expects 0, while the material case expects the 4
    // corners of a slice. Renaming a case can therefore change what it checks.
    const bool slices = restored->GetLink("SlicedVME") == root->GetChild(0) &&
                        std::string(c.Name).find("pose") == std::string::npos;
    EXPECT_EQ(slices ? 4 : 0, surface->GetNumberOfPoints());
    // Holds for the document with the foreign material class as well: the slicer must still end up
    // with a qxaMaterial that is its attribute, its output's material and the holder of its
    // texture.
    qxaMaterial* material = restored->GetMaterial();
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(material, restored->GetAttribute("MaterialAttributes"));
    EXPECT_EQ(material, ruvoVMEOutputSurface::SafeDownCast(restored->GetOutput())->GetMaterial());
    EXPECT_EQ(restored->GetTextureImage(), material->m_TextureImage);
    // A typed null for the comparison: restoring and updating a slicer must not create a panel.
    ruvoGUI* none = nullptr;
    EXPECT_EQ(none, restored->GetGuiIfAny());
  }
}

} // namespace
