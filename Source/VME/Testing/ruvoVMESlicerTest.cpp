// Slicer nodes without a GUI: the cut of a ramp volume follows the poses of
// the node, its parent and the volume (texture values, polygon in the
// node's frame, texture coordinates), the slice keeps the volume's type,
// the material, and links that change or go.
#include "ruvoVMESlicerTestSupport.h"

#include "qxaMaterial.h"
#include "qxaVolumeMaterial.h"
#include "ruvoAutoPointer.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMESurface.h"
#include "ruvoVMEVolumeRGB.h"
#include "vtkRUVOVolumeSlicer.h"

#include <vtkLookupTable.h>

#include <limits>

namespace {

using namespace slicerTest;

// ---------------------------------------------------------------------------
// Slicing

TEST_F(VMESlicer, PosesMoveTheCut)
{
  struct Case
  {
    const char* Name;
    PoseSpec Parent;
    PoseSpec Slicer;
    PoseSpec Volume;
  };
  // The rows share one fixture and run in order, so each also shows that nothing of the row before
  // it stays behind. The last one returns to identity after a plane at z = 10 has emptied the
  // output, as the box ends at z = 3. In "volume posed" the slicer's origin (4, 2, 0) less the
  // volume's (5, 0, 0) is (-1, 2, 0), which turned back by 90 degrees about z gives (2, 1, 0). The
  // slicer's normal is the world's x axis, or -y in the volume, so the cut is the plane y = 1.
  const Case cases[] = {
    { "identity: the volume's z = 0", kIdentity, kIdentity, kIdentity },
    { "slicer raised", kIdentity, { { 0, 0, 1.2 }, 0, { 0, 0, 1 }, 1 }, kIdentity },
    { "slicer upright", kIdentity, { { 0, 2, 0 }, 90, { 1, 0, 0 }, 1 }, kIdentity },
    { "slicer oblique", kIdentity, { { 1, 2, 0.5 }, 35, { 1, 2, 0.5 }, 1 }, kIdentity },
    { "slicer steep", kIdentity, { { 2, 2, 0 }, 70, { 1, -1, 0.2 }, 1 }, kIdentity },
    { "parent moved and turned",
      { { 0.5, -0.5, 1 }, 20, { 0, 0, 1 }, 1 },
      { { 1, 1, 0 }, 30, { 0, 1, 0 }, 1 },
      kIdentity },
    { "parent scaled", { { 0, 0, 0.5 }, 10, { 1, 0, 0 }, 2 }, kIdentity, kIdentity },
    { "volume posed",
      kIdentity,
      { { 4, 2, 0 }, 90, { 0, 1, 0 }, 1 },
      { { 5, 0, 0 }, 90, { 0, 0, 1 }, 1 } },
    { "all posed",
      { { -1, 0, 2 }, 15, { 1, 1, 0 }, 1 },
      { { 2, 1, -1 }, 40, { 0.3, 1, 0 }, 1 },
      { { 0, 3, 1 }, -25, { 0, 1, 1 }, 1 } },
    { "plane misses the volume", kIdentity, { { 0, 0, 10 }, 0, { 0, 0, 1 }, 1 }, kIdentity },
    { "back to identity", kIdentity, kIdentity, kIdentity },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The group is the slicer's parent, so SliceMatrix puts its pose in front of the slicer's own
    // and then applies the inverse of the volume's. All three are set before ExpectCut asks for
    // the output.
    m_Group->SetMatrix(Pose(c.Parent));
    m_Slicer->SetMatrix(Pose(c.Slicer));
    m_Volume->SetMatrix(Pose(c.Volume));
    ExpectCut(m_Slicer, SliceMatrix(c.Parent, c.Slicer, c.Volume));
  }
}

TEST_F(VMESlicer, MovingTheVolumesParentMovesTheCut)
{
  ruvoVMEGroup* holder = ruvoVMEGroup::New();
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(holder));
  // The link has to outlive the move to another parent, because nothing sets it again below.
  ASSERT_EQ(0, m_Volume->ReparentTo(holder));
  ASSERT_EQ(m_Volume, m_Slicer->GetLink("SlicedVME"));
  const PoseSpec poses[] = {
    kIdentity,
    { { 0, 0, 1 }, 0, { 0, 0, 1 }, 1 },
    { { 1, 0, 0 }, 30, { 1, 0, 0 }, 1 },
  };
  for (const PoseSpec& pose : poses) {
    // Only the holder moves from here on; the slicer and the volume are left alone, so the new cut
    // has to come from the volume's pose in the world. With the holder raised by 1 the slicer's
    // plane z = 0 is z = -1 in the volume, where the ramp is 2 higher.
    holder->SetMatrix(Pose(pose));
    ExpectCut(m_Slicer, SliceMatrix(kIdentity, kIdentity, pose));
  }
}

TEST_F(VMESlicer, FiltersGetThePlaneInTheVolumesFrame)
{
  struct Case
  {
    const char* Name;
    PoseSpec Volume;
    // The slicer stays at identity, so this is the world's x axis seen from the volume. A volume
    // turned by 90 degrees about z sees (1, 0, 0) as (0, -1, 0).
    Vec3 AxisX;
  };
  const Case cases[] = {
    { "identity", kIdentity, { 1, 0, 0 } },
    { "volume turned about z", { { 0, 0, 0 }, 90, { 0, 0, 1 }, 1 }, { 0, -1, 0 } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    m_Volume->SetMatrix(Pose(c.Volume));
    // Asking for the data runs the update that hands the plane to both filters; their getters are
    // read only after it. Polygon and texture have to get the same plane, or the image would not
    // fit the outline.
    m_Slicer->GetOutput()->GetVTKData();
    for (vtkRUVOVolumeSlicer* filter :
         { m_Slicer->GetPolygonSlicer(), m_Slicer->GetTextureSlicer() }) {
      double origin[3];
      float x[3];
      filter->GetPlaneOrigin(origin);
      filter->GetPlaneAxisX(x);
      for (int a = 0; a < 3; ++a) {
        // The origin is read as doubles and the axes as floats, hence the much wider tolerance for
        // the axes.
        EXPECT_NEAR(0.0, origin[a], 1e-12);
        EXPECT_NEAR(c.AxisX[a], x[a], 1e-6);
      }
      // The filter turns the Y axis it was handed back to the pose's.
      const float* y = filter->GetPlaneAxisY();
      vtkNew<vtkMatrix4x4> inverse;
      vtkMatrix4x4::Invert(MatrixOf(c.Volume), inverse);
      // With the slicer at identity the slice matrix is just the volume's inverse, so its second
      // column is the expected Y axis: (1, 0, 0) for the turned volume.
      const Vec3 expected = Column(inverse, 1);
      for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(expected[a], y[a], 1e-6);
      }
    }
  }
}

TEST_F(VMESlicer, SliceKeepsTheVolumesTypeAndComponents)
{
  struct Case
  {
    int Type;
    int Components;
    double Tolerance; // integer slices round to the nearest value
  };
  // The three-component row stands last because it links the slicer to another node. The rows
  // before it only replace the data of m_Volume and count on the link made in SetUp. Three
  // components still fit an unsigned char: the ramp's largest sample is 78, and 3 * 78 = 234.
  const Case cases[] = {
    { VTK_FLOAT, 1, 0.02 },         { VTK_DOUBLE, 1, 0.02 }, { VTK_SHORT, 1, 0.55 },
    { VTK_UNSIGNED_CHAR, 1, 0.55 }, { VTK_INT, 1, 0.55 },    { VTK_UNSIGNED_CHAR, 3, 0.55 },
  };
  const PoseSpec oblique = { { 1, 2, 0.5 }, 35, { 1, 2, 0.5 }, 1 };
  m_Slicer->SetMatrix(Pose(oblique));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Type) + " x " + std::to_string(c.Components));
    ruvoVME* volume = nullptr;
    if (c.Components == 1) {
      ASSERT_EQ(0, m_Volume->SetData(RampVolume(c.Type), 0));
      volume = m_Volume;
    } else {
      ruvoVMEVolumeRGB* rgb = ruvoVMEVolumeRGB::New();
      ASSERT_EQ(0, rgb->SetData(RampVolume(c.Type, c.Components), 0));
      ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(rgb));
      m_Slicer->SetLink("SlicedVME", rgb);
      volume = rgb;
    }
    // ExpectCut looks at component 0 alone, so the other components are compared with it further
    // down. For integer types the tolerance 0.55 is the half unit lost by rounding plus 0.05.
    ExpectCut(m_Slicer, SliceMatrix(kIdentity, oblique, kIdentity), Ramp, c.Tolerance);
    vtkImageData* texture = ruvoVMEOutputSurface::SafeDownCast(m_Slicer->GetOutput())->GetTexture();
    vtkDataArray* scalars = texture->GetPointData()->GetScalars();
    EXPECT_EQ(c.Type, scalars->GetDataType());
    EXPECT_EQ(c.Components, scalars->GetNumberOfComponents());
    EXPECT_EQ(m_Slicer->GetTextureImage(), m_Slicer->GetMaterial()->m_TextureImage);
    // Component c holds (c + 1) times the ramp, as in the volume.
    for (vtkIdType t = 0; t < scalars->GetNumberOfTuples(); t += 997) {
      for (int k = 1; k < c.Components; ++k) {
        // Both sides are rounded in an integer slice. For k = 2 component 0 may be off by 0.5,
        // which the factor 3 makes 1.5, and component 2 by another 0.5: 2.0 together, just under
        // the tolerance.
        EXPECT_NEAR((k + 1) * scalars->GetComponent(t, 0), scalars->GetComponent(t, k), 2.1);
      }
    }
    // The RGB node gets no name here, so the comparison is with whatever its GetName returns, not
    // with a fixed text.
    EXPECT_STREQ(volume->GetName(), m_Slicer->GetVolumeName());
  }
}

// A second field for volumes that change.
double OtherRamp(const Vec3& p)
{
  // Linear like Ramp, so interpolation between samples does not bend it, but rising in another
  // direction: at (0, 0, 0) it gives 60 where Ramp gives 40. Inside the box it stays between 26
  // and 86, so 0 still means outside.
  return -3.0 * p[0] + 1.0 * p[1] + 5.0 * p[2] + 60.0;
}

TEST_F(VMESlicer, ANewSlicerShowsNothingAndCarriesATextureMaterial)
{
  ruvoAutoPointer<ruvoVMESlicer> fresh = ruvoVMESlicer::New();
  EXPECT_STREQ("ruvoVMESlicer", fresh->GetTypeName());
  EXPECT_TRUE(fresh->IsA("ruvoVME"));
  EXPECT_STREQ("ruvoPipeSurfaceTextured", fresh->GetVisualPipe().GetCStr());
  EXPECT_NE(nullptr, ruvoVMESlicer::GetIcon());
  EXPECT_FALSE(fresh->IsDataAvailable());
  EXPECT_FALSE(fresh->IsAnimated());
  // The list starts with an entry so that the check below shows it being cleared, not merely left
  // alone.
  std::vector<double> stamps = { 1.0 };
  fresh->GetLocalTimeStamps(stamps);
  EXPECT_TRUE(stamps.empty());
  EXPECT_EQ(512, fresh->GetTextureResolution());

  fresh->GetOutput()->Update();
  EXPECT_STREQ("none", fresh->GetVolumeName());
  vtkPolyData* surface = vtkPolyData::SafeDownCast(fresh->GetOutput()->GetVTKData());
  // Without a link there is still a surface object, only without points, so callers need not
  // expect null here.
  ASSERT_NE(nullptr, surface);
  EXPECT_EQ(0, surface->GetNumberOfPoints());

  ruvoVMEOutputSurface* output = ruvoVMEOutputSurface::SafeDownCast(fresh->GetOutput());
  ASSERT_NE(nullptr, output);
  qxaMaterial* material = fresh->GetMaterial();
  EXPECT_EQ(material, fresh->GetAttribute("MaterialAttributes"));
  EXPECT_EQ(material, output->GetMaterial());
  EXPECT_EQ(qxaMaterial::MATERIAL_TEXTURE, material->m_MaterialType);
  EXPECT_EQ(0, material->m_TextureMappingMode);
  EXPECT_EQ(fresh->GetTextureImage(), material->m_TextureImage);
  EXPECT_EQ(-1, material->m_TextureID);
  EXPECT_NE(nullptr, output->GetTexture());
  // The "gray" preset: 128 opaque greys, entry i at i / 128 (kept in bytes).
  ASSERT_EQ(128, material->m_ColorLut->GetNumberOfTableValues());
  for (int i = 0; i < 128; i += 9) {
    double rgba[4];
    material->m_ColorLut->GetTableValue(i, rgba);
    // A byte holds the grey to within half a step of 1 / 255. Entry 9 is 9 / 128 = 0.0703 and is
    // kept as 18 / 255 = 0.0706.
    EXPECT_NEAR(i / 128.0, rgba[0], 0.5 / 255) << i;
    EXPECT_NEAR(rgba[0], rgba[2], 1e-6) << i;
    EXPECT_EQ(1.0, rgba[3]) << i;
  }

  std::ostringstream printout;
  fresh->SetMatrix(Pose({ { 7.25, 0, 0 }, 0, { 0, 0, 1 }, 1 }));
  fresh->Print(printout);
  EXPECT_NE(std::string::npos, printout.str().find("Transform:")) << printout.str();
  EXPECT_NE(std::string::npos, printout.str().find("7.25")) << printout.str();
}

TEST_F(VMESlicer, MaterialRangeComesFromTheGrayVolumesTableOrTheSlice)
{
  // A gray volume: its colour table's range, whatever the slice holds.
  m_Volume->GetMaterial()->m_ColorLut->SetTableRange(-100, 900);
  // The slice at z = 0 holds values from 0 to 72 only, so a range of -100 to 900 can come from
  // nowhere but the volume's table.
  m_Slicer->GetOutput()->GetVTKData();
  // This pointer is used again after the link has changed: the slicer keeps its material and only
  // gives it a new range.
  qxaMaterial* material = m_Slicer->GetMaterial();
  EXPECT_EQ(-100, material->m_TableRange[0]);
  EXPECT_EQ(900, material->m_TableRange[1]);
  EXPECT_EQ(-100, material->m_ColorLut->GetTableRange()[0]);
  EXPECT_EQ(900, material->m_ColorLut->GetTableRange()[1]);
  // The table keeps its grey entries through the update.
  double rgba[4];
  material->m_ColorLut->GetTableValue(64, rgba);
  EXPECT_NEAR(0.5, rgba[0], 0.5 / 255);
  EXPECT_NEAR(0.5, rgba[1], 0.5 / 255);

  // Another volume: the range of the slice itself (0 outside the box, the
  // ramp's values on the plane).
  ruvoVMEVolumeRGB* rgb = ruvoVMEVolumeRGB::New();
  ASSERT_EQ(0, rgb->SetData(RampVolume(VTK_FLOAT, 3), 0));
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(rgb));
  m_Slicer->SetLink("SlicedVME", rgb);
  m_Slicer->GetOutput()->GetVTKData();
  const std::vector<double> values = Values(m_Slicer->GetTextureImage());
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(*std::min_element(values.begin(), values.end()), material->m_TableRange[0]);
  EXPECT_EQ(*std::max_element(values.begin(), values.end()), material->m_TableRange[1]);
  EXPECT_EQ(0, material->m_TableRange[0]);
  // On z = 0 the ramp is largest at the box's corner (6, 5): 12 + 20 - 0 + 40 = 72. The tolerance
  // allows for no pixel lying exactly on that corner.
  EXPECT_NEAR(Ramp({ 6, 5, 0 }), material->m_TableRange[1], 0.1);
}

TEST_F(VMESlicer, AMaterialMadeForAGrayVolumeCopiesItsColourTable)
{
  vtkLookupTable* volumeTable = m_Volume->GetMaterial()->m_ColorLut;
  // The volume's table has to be finished before the slicer's material is dropped, because the
  // copy is taken when GetMaterial makes a new one. Three entries, one of them half transparent,
  // cannot be mistaken for the 128 opaque greys of the preset.
  volumeTable->SetNumberOfTableValues(3);
  volumeTable->SetTableValue(0, 1, 0, 0, 1);
  volumeTable->SetTableValue(1, 0, 1, 0, 0.5);
  volumeTable->SetTableValue(2, 0, 0, 1, 1);
  volumeTable->SetTableRange(10, 20);
  m_Slicer->RemoveAttribute("MaterialAttributes");
  qxaMaterial* material = m_Slicer->GetMaterial();
  // The output has to follow to the new material and not hold on to the one just removed.
  EXPECT_EQ(material, ruvoVMEOutputSurface::SafeDownCast(m_Slicer->GetOutput())->GetMaterial());
  // The copy survives the material's own rebuilds at every update.
  m_Slicer->GetOutput()->GetVTKData();
  material->UpdateProp();
  ASSERT_EQ(3, material->m_ColorLut->GetNumberOfTableValues());
  for (int i = 0; i < 3; ++i) {
    double mine[4];
    double theirs[4];
    material->m_ColorLut->GetTableValue(i, mine);
    volumeTable->GetTableValue(i, theirs);
    for (int c = 0; c < 4; ++c) {
      // Both tables store their entries in the same way, so the copy has to match exactly, with no
      // tolerance for rounding.
      EXPECT_EQ(theirs[c], mine[c]) << i << " " << c;
    }
  }
  EXPECT_EQ(10, material->m_TableRange[0]);
  EXPECT_EQ(20, material->m_TableRange[1]);
}

TEST_F(VMESlicer, ChangedLinksReslice)
{
  const PoseSpec oblique = { { 1, 2, 0.5 }, 35, { 1, 2, 0.5 }, 1 };
  m_Slicer->SetMatrix(Pose(oblique));
  const auto s = SliceMatrix(kIdentity, oblique, kIdentity);
  ExpectCut(m_Slicer, s);
  EXPECT_TRUE(m_Slicer->IsDataAvailable());
  EXPECT_STREQ("ct", m_Slicer->GetVolumeName());

  // New data in the linked volume.
  ASSERT_EQ(0, m_Volume->SetData(RampVolume(VTK_FLOAT, 1, OtherRamp), 0));
  ExpectCut(m_Slicer, s, OtherRamp);

  // Another volume linked.
  ruvoVMEVolumeGray* other = ruvoVMEVolumeGray::New();
  other->SetName("second");
  // This volume holds Ramp again while the one linked before now holds OtherRamp, so a slice left
  // over from the old link would fail the next check.
  ASSERT_EQ(0, other->SetData(RampVolume(), 0));
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(other));
  m_Slicer->SetLink("SlicedVME", other);
  ExpectCut(m_Slicer, s);
  EXPECT_STREQ("second", m_Slicer->GetVolumeName());

  // Nodes that give nothing to slice: the output keeps its last contents.
  const Polygon before =
    ReadPolygon(vtkPolyData::SafeDownCast(m_Slicer->GetOutput()->GetVTKData()));
  ASSERT_FALSE(before.Points.empty());
  const std::vector<double> texture = Values(m_Slicer->GetTextureImage());
  ruvoVMEVolumeGray* empty = ruvoVMEVolumeGray::New();
  empty->SetName("empty");
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(empty));
  ruvoVMESurface* surface = ruvoVMESurface::New();
  surface->SetName("skin");
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(surface));
  struct Case
  {
    const char* Name;
    ruvoVME* Link;
    // The name GetVolumeName should give after the update; null means that it is not checked for
    // this row.
    const char* Shown;
  };
  ruvoVMESlicer* partner = ruvoVMESlicer::New();
  partner->SetName("partner");
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(partner));
  // Together with the second row below this makes a ring, each slicer linked to the other. The
  // update has to come to an end there and leave the output as it was.
  partner->SetLink("SlicedVME", m_Slicer);
  const Case cases[] = {
    { "a volume without data", empty, "empty" },
    // Its output has no scalars: the name stays as it was.
    { "a slicer that slices this one", partner, nullptr },
    { "a surface without data", surface, "skin" },
    { "the slicer itself", m_Slicer, "cut" },
    { "no link", nullptr, "none" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // This pose differs from the oblique one behind the saved contents, so a new slice would show
    // in the polygon and in the pixels.
    m_Slicer->SetMatrix(Pose({ { 0, 1, 0 }, 10, { 1, 0, 0 }, 1 }));
    m_Slicer->SetLink("SlicedVME", c.Link);
    const Polygon after =
      ReadPolygon(vtkPolyData::SafeDownCast(m_Slicer->GetOutput()->GetVTKData()));
    EXPECT_TRUE(SamePoints(after.Points, before.Points, 1e-9));
    EXPECT_EQ(texture, Values(m_Slicer->GetTextureImage()));
    if (c.Shown != nullptr) {
      EXPECT_STREQ(c.Shown, m_Slicer->GetVolumeName());
    }
    // This matters for the row that links the slicer to itself, which must not count as having
    // data.
    EXPECT_FALSE(m_Slicer->IsDataAvailable() && c.Link == m_Slicer);
  }
  EXPECT_FALSE(m_Slicer->IsDataAvailable());
}

TEST_F(VMESlicer, ParentlessSlicerIsPlacedByItsOwnPose)
{
  // The node is never added to the document, so the auto pointer holds it. With no parent its own
  // pose is its pose in the world, and SliceMatrix gets the identity for the parent.
  ruvoAutoPointer<ruvoVMESlicer> loose = ruvoVMESlicer::New();
  const PoseSpec pose = { { 1, 0, 0.5 }, 30, { 0, 1, 0 }, 1 };
  const PoseSpec volumePose = { { 0, 0, 1 }, 0, { 0, 0, 1 }, 1 };
  loose->SetMatrix(Pose(pose));
  m_Volume->SetMatrix(Pose(volumePose));
  loose->SetLink("SlicedVME", m_Volume);
  ASSERT_EQ(nullptr, loose->GetParent());
  ExpectCut(loose, SliceMatrix(kIdentity, pose, volumePose));
}

TEST_F(VMESlicer, PosesThatGiveNoPlaneKeepTheLastSlice)
{
  m_Slicer->GetOutput()->GetVTKData();
  const Polygon before =
    ReadPolygon(vtkPolyData::SafeDownCast(m_Slicer->GetOutput()->GetVTKData()));
  // The plane z = 0 cuts the box in a rectangle, so the contents to be kept are a real slice and
  // not an empty output.
  ASSERT_EQ(4u, before.Points.size());
  const std::vector<double> texture = Values(m_Slicer->GetTextureImage());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    const char* Name;
    // Index into the matrix row by row: 3 and 11 are the x and z offsets, 0 and 5 lie on the
    // diagonal.
    int Element;
    double Value;
  };
  const Case cases[] = {
    { "NaN translation", 3, nan }, { "NaN rotation", 5, nan }, { "infinite offset", 11, inf },
    { "huge scale", 0, 1e308 },    { "flat pose", 10, 0.0 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Without the bad element this pose would cut at z = 0.5. In the node's frame that is the same
    // rectangle as before, but the ramp is 1 lower there, so it is the texture that would give a
    // new slice away.
    ruvoMatrix pose = Pose({ { 0, 0, 0.5 }, 0, { 0, 0, 1 }, 1 });
    if (c.Element == 10) {
      // Every column in the XY plane: a pose that cannot be undone.
      pose.GetElements()[8] = pose.GetElements()[9] = pose.GetElements()[10] = 0.0;
    } else {
      pose.GetElements()[c.Element] = c.Value;
    }
    pose.Modified();
    m_Slicer->SetMatrix(pose);
    const Polygon after =
      ReadPolygon(vtkPolyData::SafeDownCast(m_Slicer->GetOutput()->GetVTKData()));
    EXPECT_TRUE(SamePoints(after.Points, before.Points, 1e-9));
    EXPECT_EQ(texture, Values(m_Slicer->GetTextureImage()));
  }
  // A usable pose again slices again.
  const PoseSpec raised = { { 0, 0, 1 }, 0, { 0, 0, 1 }, 1 };
  m_Slicer->SetMatrix(Pose(raised));
  // The ramp at z = 1 is 2 lower than on the saved slice, so kept contents would not pass here.
  ExpectCut(m_Slicer, SliceMatrix(kIdentity, raised, kIdentity));
}

} // namespace
