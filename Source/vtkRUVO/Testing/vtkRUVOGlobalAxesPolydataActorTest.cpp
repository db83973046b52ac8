/*
 * Checks how a marker actor finds a model file in a settable folder, loads it, and passes
 * visibility and pose on to the surface actor it holds. The fixture points the static folder
 * setting at a fresh temporary directory, where a test writes a small sphere under the expected
 * name or leaves the name without a file. The folder is set before SetType, after which the
 * surface, the paths and an error for a missing model are expected to be in place. Two tests use
 * the shipped models instead, one to measure their shape and one to draw the head through the
 * orientation widget.
 */
#include "vtkRUVOGlobalAxesPolydataActor.h"
#include "vtkRUVOOrientationMarkerWidget.h"

#include "vtkRUVOTestErrorCatcher.h"
#include "vtkRUVOTestRendering.h"

#include <gtest/gtest.h>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkFeatureEdges.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkPolyDataWriter.h>
#include <vtkPropCollection.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkSphereSource.h>

#include <filesystem>
#include <stdlib.h>
#include <string>

namespace {
// Each test gets a private, empty helper data folder (removed after it);
// the process-wide folder setting is put back.
class vtkRUVOGlobalAxesPolydataActorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/quorvel-helperdata-XXXXXX";
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // folder of its own.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    vtkRUVOGlobalAxesPolydataActor::SetHelperDataFolder(Folder.c_str());
  }
  void TearDown() override
  {
    // The setting is static and outlives the fixture; without this reset it would still name the
    // folder deleted below.
    vtkRUVOGlobalAxesPolydataActor::SetHelperDataFolder(nullptr);
    std::error_code error;
    // The overload with an error code reports a failed removal there instead of throwing, so a
    // leftover folder does not fail the test.
    std::filesystem::remove_all(Folder, error);
  }
  // Writes a sphere of radius 1 at the origin as `name` into the folder.
  std::string WriteModel(const char* name)
  {
    vtkNew<vtkSphereSource> sphere;
    sphere->SetRadius(1);
    vtkNew<vtkPolyDataWriter> writer;
    const std::string path = Folder + "/" + name;
    writer->SetFileName(path.c_str());
    writer->SetInputConnection(sphere->GetOutputPort());
    // Write pulls the sphere through the pipeline itself, so the source needs no Update first. It
    // returns 1 on success.
    EXPECT_EQ(writer->Write(), 1);
    return path;
  }
  std::string Folder;
};

int NumberOfActors(vtkProp* prop)
{
  // GetActors adds to the collection it is given, so the count is right only because the
  // collection starts out empty.
  vtkNew<vtkPropCollection> actors;
  prop->GetActors(actors);
  return actors->GetNumberOfItems();
}
} // namespace

TEST_F(vtkRUVOGlobalAxesPolydataActorTest, ModelPathIsInTheHelperDataFolderOrMarkedNotFound)
{
  const std::string head = WriteModel("3dHead.vtk");
  // A folder of the body's name is not a model file.
  std::filesystem::create_directory(Folder + "/3dBody.vtk");
  struct Case
  {
    int type;
    std::string fileName;
    std::string path;
  };
  // Type 5 has no model, so a fixed placeholder takes the place of the file name and gets the same
  // NOT FOUND ending as a missing file.
  const Case cases[] = {
    { 0, "3dHead.vtk", head },
    { 1, "3dBody.vtk", "3dBody.vtk NOT FOUND!" },
    { 5, "UNDEFINED_ABSFileName", "UNDEFINED_ABSFileName NOT FOUND!" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    vtkNew<vtkRUVOGlobalAxesPolydataActor> marker;
    // The catcher has to be attached before SetType, which is where the missing model is reported.
    vtkRUVOTestErrorCatcher errors(marker);
    marker->SetType(c.type);
    EXPECT_EQ(marker->GetFileName(), c.fileName);
    EXPECT_EQ(marker->GetABSFileName(), c.path);
    const bool found = c.path == head;
    EXPECT_EQ(marker->GetSurface()->GetNumberOfPoints() > 0, found);
    if (!found) {
      // Reported once, naming the file and the folder searched.
      EXPECT_NE(errors.Text.find(c.fileName), std::string::npos) << errors.Text;
      EXPECT_NE(errors.Text.find(Folder), std::string::npos) << errors.Text;
    } else {
      EXPECT_EQ(errors.Text, "");
    }
    // Found or not, the marker has its (maybe empty) surface actor.
    EXPECT_EQ(NumberOfActors(marker), 1);
  }
}

TEST_F(vtkRUVOGlobalAxesPolydataActorTest, DefaultFolderIsBesideTheProgramsFolder)
{
  vtkRUVOGlobalAxesPolydataActor::SetHelperDataFolder(nullptr);
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  // Two steps up from the executable: a program at /a/bin/test gives /a, hence
  // /a/share/quorvel/HelperData.
  EXPECT_EQ(vtkRUVOGlobalAxesPolydataActor::GetHelperDataFolder(),
            (program.parent_path().parent_path() / "share/quorvel/HelperData").string());
  vtkRUVOGlobalAxesPolydataActor::SetHelperDataFolder("");
  EXPECT_EQ(vtkRUVOGlobalAxesPolydataActor::GetHelperDataFolder(),
            (program.parent_path().parent_path() / "share/quorvel/HelperData").string());
  vtkRUVOGlobalAxesPolydataActor::SetHelperDataFolder(Folder.c_str());
  EXPECT_EQ(vtkRUVOGlobalAxesPolydataActor::GetHelperDataFolder(), Folder);
}

TEST_F(vtkRUVOGlobalAxesPolydataActorTest, VisibilityIsTheSurfaceActorsOnceThereIsOne)
{
  WriteModel("3dHead.vtk");
  vtkNew<vtkRUVOGlobalAxesPolydataActor> marker;
  // With no surface actor yet, the marker reads as hidden even when asked to show. Once SetType
  // has made the actor it reads 1 without a further call.
  marker->SetVisibility(1);
  EXPECT_EQ(marker->GetVisibility(), 0);
  marker->SetType(0);
  EXPECT_EQ(marker->GetVisibility(), 1);
  marker->VisibilityOff();
  EXPECT_EQ(marker->GetVisibility(), 0);
  vtkNew<vtkPropCollection> actors;
  marker->GetActors(actors);
  // Asks the inner actor itself, so VisibilityOff must have reached it and not just changed what
  // the marker reports.
  EXPECT_EQ(vtkActor::SafeDownCast(actors->GetItemAsObject(0))->GetVisibility(), 0);
}

TEST_F(vtkRUVOGlobalAxesPolydataActorTest, PoseMovesAddUpAndASecondTypeReplacesTheModel)
{
  WriteModel("3dHead.vtk");
  vtkNew<vtkRUVOGlobalAxesPolydataActor> marker;
  marker->SetType(0);
  double before[6];
  // This form copies the six values, so they stay as they were when the pose changes later.
  marker->GetBounds(before);
  vtkNew<vtkMatrix4x4> shift;
  // Element (0, 3) is the x translation. Applying it twice must give 10 + 10 = 20 on both x
  // bounds; a pose that replaced the former one would give 10.
  shift->SetElement(0, 3, 10);
  marker->ApplyPoseMatrix(shift);
  marker->ApplyPoseMatrix(shift);
  const double* b = marker->GetBounds();
  const double moved[6] = { 20, 20, 0, 0, 0, 0 };
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(b[i], before[i] + moved[i], 1e-4) << "bound " << i;
  }

  // The body is missing: the head's actor goes, an empty one replaces it.
  vtkRUVOTestErrorCatcher errors(marker);
  marker->SetType(1);
  EXPECT_EQ(NumberOfActors(marker), 1);
  EXPECT_EQ(marker->GetSurface()->GetNumberOfPoints(), 0);
  EXPECT_NE(errors.Text.find("3dBody.vtk"), std::string::npos);
}

TEST_F(vtkRUVOGlobalAxesPolydataActorTest, ShippedModelsAreClosedAndFaceAnterior)
{
  vtkRUVOGlobalAxesPolydataActor::SetHelperDataFolder(QUORVEL_HELPER_DATA_DIR);
  for (const int type : { 0, 1 }) {
    SCOPED_TRACE(type);
    vtkNew<vtkRUVOGlobalAxesPolydataActor> marker;
    vtkRUVOTestErrorCatcher errors(marker);
    marker->SetType(type);
    EXPECT_EQ(errors.Text, "");
    vtkPolyData* surface = marker->GetSurface();
    // Fatal, because an empty surface has no open edges and would pass the closedness check below.
    ASSERT_GT(surface->GetNumberOfPolys(), 500);
    vtkNew<vtkFeatureEdges> open;
    open->SetInputData(surface);
    // A boundary edge belongs to one polygon and a non-manifold edge to three or more. With the
    // other kinds off, an empty output means that two polygons meet at each edge.
    open->BoundaryEdgesOn();
    open->NonManifoldEdgesOn();
    open->FeatureEdgesOff();
    open->ManifoldEdgesOff();
    open->Update();
    EXPECT_EQ(open->GetOutput()->GetNumberOfCells(), 0);
    // Upright along +Z; the nose (head) or the toes (body) reach further
    // to the front (-Y) than anything to the back; left and right alike.
    const double* b = surface->GetBounds();
    EXPECT_GT(b[5] - b[4], b[1] - b[0]);
    // The bounds run x, y, z as minimum and maximum pairs. The reach to the front, -b[2], must
    // beat the reach to the back by more than a tenth: 0.6 against 0.5 passes, as 0.6 > 0.55.
    EXPECT_GT(-b[2], b[3] * 1.1);
    EXPECT_NEAR(b[0], -b[1], 0.01);
  }
}

TEST_F(vtkRUVOGlobalAxesPolydataActorTest, HeadIsDrawnInTheLowerRightCorner)
{
  VTKRUVO_REQUIRE_DISPLAY();
  vtkRUVOGlobalAxesPolydataActor::SetHelperDataFolder(QUORVEL_HELPER_DATA_DIR);
  vtkRUVOTestView view(400, 400, 0.0, 0.0, 0.6);
  vtkNew<vtkRenderWindowInteractor> interactor;
  interactor->SetRenderWindow(view.Window);
  vtkCamera* camera = view.Renderer->GetActiveCamera();
  // The view comes from -Y, the side the face is on, with +Z up, so the head appears upright and
  // from the front.
  camera->SetPosition(0, -10, 0);
  camera->SetViewUp(0, 0, 1);
  vtkNew<vtkRUVOGlobalAxesPolydataActor> head;
  head->SetType(0);
  vtkNew<vtkRUVOOrientationMarkerWidget> widget;
  widget->SetOrientationMarker(head);
  widget->SetInteractor(interactor);
  widget->SetEnabled(1);
  // Must follow SetEnabled, as the widget refuses a change of interaction before it is enabled.
  widget->InteractiveOff();
  widget->SetViewport(0.75, 0, 1, 0.25);
  view.Render();

  const auto blue = vtkRUVOTestNear({ 0, 0, 153 }, 10);
  const auto lit = [](const vtkRUVOTestColor& c) { return c[0] > 120 && c[0] == c[2]; };
  // The marker viewport covers x 300 to 400 and y 0 to 100 and has a background of its own. So
  // exactly 160000 - 10000 = 150000 pixels keep the blue of the view, 0.6 x 255 = 153.
  EXPECT_EQ(view.Count(0, 0, 400, 400, blue), 400 * 400 - 100 * 100);
  EXPECT_GT(view.Count(300, 0, 400, 100, lit), 100 * 100 / 8);
  EXPECT_TRUE(lit(view.Pixel(350, 60)));
}
