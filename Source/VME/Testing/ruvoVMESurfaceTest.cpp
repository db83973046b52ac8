// The conventions every data-object type follows (type operations, icons, the
// data each type accepts), then the surface's own behaviour.

#include "ruvoVMESurface.h"

#include "qxaMaterial.h"
#include "ruvoAutoPointer.h"
#include "ruvoDataVector.h"
#include "ruvoTestLog.h"
#include "ruvoVMEDataTestSupport.h"
#include "ruvoVMEIconTestSupport.h"
#include "ruvoVMEImage.h"
#include "ruvoVMELandmark.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMEOutputSurface.h"
#include "ruvoVMEPointCloud.h"
#include "ruvoVMEPointSet.h"
#include "ruvoVMEPolyline.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEVector.h"
#include "ruvoVMEVolumeGray.h"
#include "ruvoVMEVolumeRGB.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkPointData.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>

namespace {

// One row for each type under test. The type tests loop over these rows, so a type added to the
// table is checked by both loops without new test code.
struct TypeCase
{
  const char* name;
  // Returns a new node through the base pointer. The lambdas return different pointer types, and
  // std::function converts each of them to ruvoVME*. The caller takes the result into a
  // ruvoAutoPointer.
  std::function<ruvoVME*()> make;
  // A plain pointer to a static function, called without a node. Both volume rows point at
  // ruvoVMEVolume::GetIcon because they share the base's icon.
  const char* const* (*icon)();
  const char* visualPipe;
};

// The name is also the key looked up in the acceptedBy sets of the data test below. A spelling
// that differs between the two places would turn an expected acceptance into an expected refusal.
const TypeCase kTypes[] = {
  { "ruvoVMESurface",
    [] { return ruvoVMESurface::New(); },
    &ruvoVMESurface::GetIcon,
    "ruvoPipeSurface" },
  { "ruvoVMEImage", [] { return ruvoVMEImage::New(); }, &ruvoVMEImage::GetIcon, "ruvoPipeImage3D" },
  { "ruvoVMEPolyline",
    [] { return ruvoVMEPolyline::New(); },
    &ruvoVMEPolyline::GetIcon,
    "ruvoPipePolyline" },
  { "ruvoVMEVector",
    [] { return ruvoVMEVector::New(); },
    &ruvoVMEVector::GetIcon,
    "ruvoPipeVector" },
  { "ruvoVMEPointSet", [] { return ruvoVMEPointSet::New(); }, &ruvoVMEPointSet::GetIcon, "" },
  { "ruvoVMEPointCloud",
    [] { return ruvoVMEPointCloud::New(); },
    &ruvoVMEPointCloud::GetIcon,
    "ruvoPipePointCloud" },
  { "ruvoVMELandmarkCloud",
    [] { return ruvoVMELandmarkCloud::New(); },
    &ruvoVMELandmarkCloud::GetIcon,
    "ruvoPipeLandmarkCloud" },
  { "ruvoVMELandmark",
    [] { return ruvoVMELandmark::New(); },
    &ruvoVMELandmark::GetIcon,
    "ruvoPipeLandmarkCloud" },
  { "ruvoVMEVolumeGray",
    [] { return ruvoVMEVolumeGray::New(); },
    &ruvoVMEVolume::GetIcon,
    "ruvoPipeBox" },
  { "ruvoVMEVolumeRGB",
    [] { return ruvoVMEVolumeRGB::New(); },
    &ruvoVMEVolume::GetIcon,
    "ruvoPipeBox" },
};

} // namespace

TEST(ruvoVMETypes, EveryTypeAnswersItsNameIdentityCreatorPipeAndIcon)
{
  for (const TypeCase& type : kTypes) {
    SCOPED_TRACE(type.name);
    ruvoAutoPointer<ruvoVME> node = type.make();
    EXPECT_STREQ(type.name, node->GetTypeName());
    EXPECT_TRUE(node->GetHeapFlag());
    EXPECT_TRUE(node->IsA(type.name));
    // IsA has two forms, one taking the type name and one taking the type id. Both have to agree
    // for the node's own type.
    EXPECT_TRUE(node->IsA(node->GetTypeId()));
    EXPECT_TRUE(node->IsA("ruvoVMEGenericAbstract"));
    // Every type but the landmark keeps its data as VTK items.
    EXPECT_EQ(std::strcmp(type.name, "ruvoVMELandmark") != 0, node->IsA("ruvoVMEGeneric"));
    // The name extends a real one by one letter, so a comparison that stopped at the shorter
    // length would wrongly match on the surface row.
    EXPECT_FALSE(node->IsA("ruvoVMESurfaceX"));

    // NewObjectInstance is reached through the base pointer and still has to build the concrete
    // type. The name check and the pointer check below rule out a base object and the node itself.
    ruvoAutoPointer<ruvoVME> sibling = ruvoVME::SafeDownCast(node->NewObjectInstance());
    ASSERT_NE(nullptr, sibling.GetPointer());
    EXPECT_STREQ(type.name, sibling->GetTypeName());
    EXPECT_NE(node.GetPointer(), sibling.GetPointer());

    EXPECT_STREQ(type.visualPipe, node->GetVisualPipe().GetCStr());
    EXPECT_NE(nullptr, node->GetOutput());
    // Two calls have to give the same pointer: the output belongs to the node and is not made
    // afresh for each request.
    EXPECT_EQ(node->GetOutput(), node->GetOutput());
    EXPECT_TRUE(ruvoTestIsIcon15(type.icon()));
  }
}

TEST(ruvoVMETypes, TypeTestsFollowTheClassTreeOnly)
{
  ruvoAutoPointer<ruvoVMEVector> vector = ruvoVMEVector::New();
  ruvoAutoPointer<ruvoVMEPolyline> polyline = ruvoVMEPolyline::New();
  ruvoAutoPointer<ruvoVMEPointCloud> cloud = ruvoVMEPointCloud::New();
  ruvoAutoPointer<ruvoVMELandmarkCloud> landmarks = ruvoVMELandmarkCloud::New();
  ruvoAutoPointer<ruvoVMEVolumeGray> gray = ruvoVMEVolumeGray::New();
  ruvoAutoPointer<ruvoVMEGeneric> generic = ruvoVMEGeneric::New();

  // The relation runs one way: a vector is a polyline, but a polyline is not a vector.
  EXPECT_TRUE(vector->IsA("ruvoVMEPolyline"));
  EXPECT_FALSE(polyline->IsA("ruvoVMEVector"));
  EXPECT_FALSE(polyline->IsA("ruvoVMESurface")); // a sibling
  EXPECT_TRUE(cloud->IsA("ruvoVMESurface"));
  EXPECT_TRUE(landmarks->IsA("ruvoVMEPointSet"));
  EXPECT_TRUE(gray->IsA("ruvoVMEVolume"));
  EXPECT_TRUE(gray->IsA(typeid(ruvoVMEVolume)));
  EXPECT_FALSE(gray->IsA("ruvoVMEVolumeRGB"));
  // IsTypeOf asks about a class without needing a node. The next check turns the direction round:
  // the base volume does not count as its derived gray volume.
  EXPECT_TRUE(ruvoVMEVolumeGray::IsTypeOf("ruvoVMEGeneric"));
  EXPECT_FALSE(ruvoVMEVolume::IsTypeOf(typeid(ruvoVMEVolumeGray)));

  // The cast gives the null pointer a static type, so this goes through the same object overload
  // as a real node would.
  EXPECT_EQ(nullptr, ruvoVMESurface::SafeDownCast(static_cast<ruvoObject*>(nullptr)));
  EXPECT_EQ(nullptr, ruvoVMESurface::SafeDownCast(generic.GetPointer()));  // the base
  EXPECT_EQ(nullptr, ruvoVMESurface::SafeDownCast(polyline.GetPointer())); // a sibling
  // A successful cast returns the same address, for a derived type as well as for the exact one.
  EXPECT_EQ(cloud.GetPointer(), ruvoVMESurface::SafeDownCast(cloud.GetPointer()));
  EXPECT_EQ(vector.GetPointer(), ruvoVMEPolyline::SafeDownCast(vector.GetPointer()));
  EXPECT_EQ(gray.GetPointer(), ruvoVMEVolume::SafeDownCast(gray.GetPointer()));
  EXPECT_EQ(nullptr, ruvoVMELandmarkCloud::SafeDownCast(cloud.GetPointer()));
}

// Each data-object type accepts its own data and refuses the rest.
TEST(ruvoVMETypes, EachTypeAcceptsItsOwnDataAndRefusesTheOthers)
{
  using namespace ruvoTestData;
  // One piece of data and the full list of types that take it. A type missing from the list is
  // expected to refuse, so an empty set means that every tested type refuses.
  struct DataCase
  {
    const char* name;
    // May be null, as in the last row, so it is checked before its class name is read.
    vtkSmartPointer<vtkDataObject> data;
    std::set<std::string> acceptedBy;
  };
  // Short keys that keep the table readable. The landmark has none because the loop skips it.
  const std::string S = "ruvoVMESurface", I = "ruvoVMEImage", P = "ruvoVMEPolyline",
                    V = "ruvoVMEVector", PS = "ruvoVMEPointSet", PC = "ruvoVMEPointCloud",
                    LC = "ruvoVMELandmarkCloud", G = "ruvoVMEVolumeGray", RGB = "ruvoVMEVolumeRGB";
  const DataCase cases[] = {
    { "one triangle", Poly(3, {}, {}, { { 0, 1, 2 } }), { S, PC } },
    { "triangle strips only", Poly(4, {}, {}, {}, { { 0, 1, 2, 3 } }), { S, PC } },
    { "a triangle and a vertex", Poly(3, { { 0 } }, {}, { { 0, 1, 2 } }), { PC } },
    { "three bare points", Poly(3), { P, PS, LC, PC } },
    { "no points object", vtkSmartPointer<vtkPolyData>::New(), { P, PS, LC, PC } },
    { "a line of two points", Poly(2, {}, { { 0, 1 } }), { P, V, PC } },
    { "a line of three points", Poly(3, {}, { { 0, 1, 2 } }), { P, PC } },
    { "vertices", Poly(3, { { 0 }, { 1 }, { 2 } }), { PS, LC, PC } },
    { "flat gray image 10x10x1", Image(10, 10, 1), { I, G } },
    { "single-sample image 1x1x1", Image(1, 1, 1), { I, G } },
    { "gray image 10x10x2", Image(10, 10, 2), { G } },
    { "colour image 10x10x2", Image(10, 10, 2, 3), { RGB } },
    { "two-component image 10x10x2", Image(10, 10, 2, 2), {} },
    { "image without scalars 10x10x2", Image(10, 10, 2, 0), {} },
    { "gray rectilinear grid", Grid(1), { G } },
    { "colour rectilinear grid", Grid(3), { RGB } },
    { "unstructured grid", Unstructured(), {} },
    { "null", nullptr, {} },
  };

  // Tries every pairing: 18 pieces of data against the 9 types that hold data items, which makes
  // 162 calls of SetData.
  for (const DataCase& c : cases) {
    for (const TypeCase& type : kTypes) {
      // A new node for each pair, so that the counts of items and time stamps below can only come
      // from this one call.
      ruvoAutoPointer<ruvoVME> made = type.make();
      ruvoVMEGeneric* node = ruvoVMEGeneric::SafeDownCast(made);
      if (node == nullptr) {
        continue; // the landmark holds no data items
      }
      SCOPED_TRACE(std::string(type.name) + " given " + c.name);
      const bool accepted = c.acceptedBy.count(type.name) != 0;
      // Created anew for each pair as well, so a message from an earlier refusal cannot satisfy or
      // spoil the checks below.
      ruvoTestLog log;
      // SetData answers 0 when it takes the data and 1 when it refuses. The pointer is a
      // vtkDataObject*, so overload resolution does not pick a poly data or image overload here.
      EXPECT_EQ(accepted ? 0 : 1,
                node->SetData(c.data.Get(), 0.5, ruvoVMEGeneric::VME_REFERENCE_DATA));
      // A refusal stores nothing, not even a time stamp.
      EXPECT_EQ(accepted ? 1 : 0, node->GetDataVector()->GetNumberOfItems());
      std::vector<double> times;
      node->GetLocalTimeStamps(times);
      EXPECT_EQ(accepted ? 1u : 0u, times.size());
      // Only the volumes explain a refusal, and only of a data object.
      const bool volume = node->IsA("ruvoVMEVolume");
      // The silent cases are an acceptance, a refusal by a type that is not a volume, and a null
      // given to a volume. The null test also keeps the other branch from calling GetClassName on
      // a null pointer.
      if (accepted || !volume || c.data == nullptr) {
        EXPECT_EQ("", log.Text());
      } else {
        // The message joins the node's type and the data's class. The gray volume given one
        // triangle, for example, ends in "ruvoVMEVolumeGray :vtkPolyData".
        EXPECT_TRUE(log.Contains(std::string("Trying to set the wrong type of data inside a ") +
                                 type.name + " :" + c.data->GetClassName()))
          << log.Text();
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Surface

TEST(ruvoVMESurface, PolyDataOverloadTestsAndLeavesTheOutputUpToDate)
{
  ruvoAutoPointer<ruvoVMESurface> surface = ruvoVMESurface::New();
  // A poly data pointer selects the overload for that class. Lines alone are no surface, so it has
  // to refuse them just as the general form does, and store nothing.
  EXPECT_EQ(1, surface->SetData(ruvoTestData::Poly(2, {}, { { 0, 1 } }).Get(), 0, 0));
  EXPECT_EQ(0, surface->GetDataVector()->GetNumberOfItems());

  // What the value loader does: an array added to the poly data, handed
  // back as a copy at the current time.
  auto polydata = ruvoTestData::Poly(3, {}, {}, { { 0, 1, 2 } });
  vtkNew<vtkFloatArray> hu;
  hu->SetName("HU");
  hu->SetNumberOfTuples(3);
  hu->Fill(250.0);
  polydata->GetPointData()->AddArray(hu);
  ASSERT_EQ(0, surface->SetData(polydata.Get(), 0, ruvoVMEGeneric::VME_COPY_DATA));

  auto* output = ruvoVMEOutputSurface::SafeDownCast(surface->GetOutput());
  ASSERT_NE(nullptr, output);
  // Nothing is updated between SetData and this call. The test therefore fails if SetData leaves
  // the output stale and the new array does not show.
  vtkPolyData* shown = output->GetSurfaceData();
  ASSERT_NE(nullptr, shown);
  EXPECT_EQ(3, shown->GetNumberOfPoints());
  vtkDataArray* shownHu = shown->GetPointData()->GetArray("HU");
  ASSERT_NE(nullptr, shownHu);
  // Index 2 is the last of the three tuples, so the array has come through in full length with its
  // values.
  EXPECT_EQ(250.0, shownHu->GetTuple1(2));
}

TEST(ruvoVMESurface, JoiningATreeGivesOneMaterialThatTheOutputShows)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  root->Initialize();
  // Kept in a plain pointer, unlike the root: the test does not release it, and uses it only while
  // the root is alive.
  ruvoVMESurface* surface = ruvoVMESurface::New();
  // A new node has no material yet. This makes the check after AddChild meaningful, since joining
  // the tree is what creates it.
  EXPECT_EQ(nullptr, surface->GetAttribute("MaterialAttributes"));
  root->AddChild(surface);

  auto* material = qxaMaterial::SafeDownCast(surface->GetAttribute("MaterialAttributes"));
  ASSERT_NE(nullptr, material);
  EXPECT_EQ(qxaMaterial::MATERIAL_PLAIN_COLOR, material->m_MaterialType);
  EXPECT_EQ(material, surface->GetMaterial());
  auto* output = ruvoVMEOutputSurface::SafeDownCast(surface->GetOutput());
  EXPECT_EQ(material, output->GetMaterial());

  // Initialized again: the material is found and kept.
  surface->Shutdown();
  // Compared by address below: a second Initialize that made another material would leave the
  // output and earlier callers with a different object from the attribute.
  ASSERT_EQ(0, surface->Initialize());
  EXPECT_EQ(material, surface->GetAttribute("MaterialAttributes"));
  EXPECT_EQ(material, output->GetMaterial());
}

TEST(ruvoVMESurface, GetMaterialMakesTheMaterialOnANodeOutsideATree)
{
  ruvoAutoPointer<ruvoVMESurface> surface = ruvoVMESurface::New();
  // The output is fetched before any material exists, so the check below shows that GetMaterial
  // passes the new material on to an output already in use.
  auto* output = ruvoVMEOutputSurface::SafeDownCast(surface->GetOutput());
  qxaMaterial* material = surface->GetMaterial();
  ASSERT_NE(nullptr, material);
  EXPECT_EQ(material, surface->GetAttribute("MaterialAttributes"));
  EXPECT_EQ(material, output->GetMaterial());
  // A second call finds the attribute made by the first and returns it.
  EXPECT_EQ(material, surface->GetMaterial());
}
