/*
 * Draws ruvoAxes in a real 200 x 200 window and judges the result by the pixels it leaves on a
 * black background. The fixture opens the host window, runs the event loop until it can draw and
 * hands its renderer to the tests, which build axes there; where drawing matters they render and
 * count the lit pixels of a Capture in fixed boxes. Coordinates count from the lower left corner.
 */
#include "ruvoAxes.h"
#include "ruvoRWIBase.h"
#include "vtkRUVOGlobalAxesPolydataActor.h"
#include "vtkRUVOOrientationMarkerWidget.h"

#include "ruvoTestLog.h"
#include "ruvoTextMode.h"
#include "ruvoViewTestSupport.h"

#include <gtest/gtest.h>

#include <vtkActor2D.h>
#include <vtkCamera.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>

#include <filesystem>
#include <string>

#include <wx/frame.h>

#include <stdlib.h>

using namespace ruvoViewTesting;

namespace {
// A 200 x 200 host with one black renderer, ready to draw.
class AxesTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(StartGUI());
    Frame = new wxFrame(nullptr, wxID_ANY, "axes", wxDefaultPosition, wxSize(300, 300));
    Host = new ruvoRWIBase(Frame);
    Host->SetSize(0, 0, 200, 200);
    Frame->Show();
    Host->Show();
    ASSERT_TRUE(PumpUntil([this] { return Host->IsShownOnScreen(); }));
    // NewRenderWindow hands over a reference, which TakeReference adopts; a plain assignment would
    // add one that is never released.
    Window.TakeReference(ruvoRWIBase::NewRenderWindow());
    Renderer = vtkSmartPointer<vtkRenderer>::New();
    Renderer->SetBackground(0, 0, 0);
    Window->AddRenderer(Renderer);
    Host->SetRenderWindow(Window);
    Host->Initialize();
    ASSERT_TRUE(PumpUntil([this] { return Host->IsRenderingReady(); }));
    // The pixel boxes below are absolute, so another size would make the counts meaningless.
    ASSERT_EQ(Window->GetSize()[0], 200);
    ASSERT_EQ(Window->GetSize()[1], 200);
    // The folder is static state shared by all axes, which is why TearDown resets it.
    vtkRUVOGlobalAxesPolydataActor::SetHelperDataFolder(QUORVEL_TEST_HELPER_DATA);
  }
  // Runs even after a failed assertion in SetUp, hence the null checks. The render window is taken
  // off the host before the frame, which is the host's parent, is destroyed.
  void TearDown() override
  {
    vtkRUVOGlobalAxesPolydataActor::SetHelperDataFolder(nullptr);
    if (Host != nullptr) {
      Host->SetRenderWindow(nullptr);
    }
    Window = nullptr;
    if (Frame != nullptr) {
      Frame->Destroy();
      ruvoTestYield();
    }
  }
  // Pixels that are not the black background in a pixel box.
  int Lit(const Capture& c, int x0, int y0, int x1, int y1) const
  {
    // The three components must sum to more than 30, so a pixel of 10, 10, 10 still counts as
    // background.
    return c.Count(x0, y0, x1, y1, [](std::array<int, 3> p) { return p[0] + p[1] + p[2] > 30; });
  }

  wxFrame* Frame = nullptr;
  ruvoRWIBase* Host = nullptr;
  vtkSmartPointer<vtkRenderWindow> Window;
  vtkSmartPointer<vtkRenderer> Renderer;
};

TEST_F(AxesTest, WorldLinesAreRedGreenBlueInTheLowerLeftFrameOnceShown)
{
  // Turns the view off the z axis, which would otherwise point at the viewer and show no length.
  Renderer->GetActiveCamera()->Azimuth(30);
  Renderer->GetActiveCamera()->Elevation(30);
  ruvoAxes axes(Renderer, nullptr, ruvoAxes::AXES_LINES);
  ASSERT_NE(axes.GetAxesActor(), nullptr);
  EXPECT_FALSE(axes.GetAxesActor()->GetPickable());
  EXPECT_TRUE(axes.GetCoordinate()->IsA("vtkRUVOGlobalAxisCoordinate"));

  // Hidden until asked for.
  Window->Render();
  EXPECT_EQ(Lit(Capture(Window), 0, 0, 200, 200), 0);

  axes.SetVisibility(true);
  Window->Render();
  Capture shown(Window);
  EXPECT_GT(shown.Count(0, 0, 40, 40, IsRed), 5);
  EXPECT_GT(shown.Count(0, 0, 40, 40, IsGreen), 5);
  EXPECT_GT(shown.Count(0, 0, 40, 40, IsBlue), 5);
  // Nothing beyond the 40 x 40 frame (and the lines' width).
  EXPECT_EQ(Lit(shown, 45, 0, 200, 200), 0);
  // With the box before, this covers the window outside the lower left corner of 45 x 45 pixels.
  EXPECT_EQ(Lit(shown, 0, 45, 45, 200), 0);

  axes.SetVisibility(false);
  Window->Render();
  EXPECT_EQ(Lit(Capture(Window), 0, 0, 200, 200), 0);
}

// Where each corner marker draws (pixel box of the 200 x 200 window) and
// whether SetVisibility hides it.
struct MarkerCase
{
  int Type;
  int X0, Y0, X1, Y1;
  // False where SetVisibility(false) must leave the number of lit pixels as it was.
  bool Hides;
};

class AxesMarkerTest
  : public AxesTest
  , public testing::WithParamInterface<MarkerCase>
{};

TEST_P(AxesMarkerTest, MarkerDrawsInItsCornerViewportOnly)
{
  const MarkerCase& c = GetParam();
  ruvoAxes axes(Renderer, nullptr, c.Type);
  ASSERT_NE(axes.GetMarkerWidget(), nullptr);
  EXPECT_TRUE(axes.GetMarkerWidget()->GetEnabled());
  EXPECT_FALSE(axes.GetMarkerWidget()->GetInteractive());
  EXPECT_EQ(axes.GetAxesActor(), nullptr);
  Window->Render();
  Capture shown(Window);
  EXPECT_GT(Lit(shown, c.X0, c.Y0, c.X1, c.Y1), 5);
  // Equal counts for the whole window and for the box mean that nothing was lit elsewhere.
  const int all = Lit(shown, 0, 0, 200, 200);
  EXPECT_EQ(all, Lit(shown, c.X0, c.Y0, c.X1, c.Y1)) << "drawn outside its viewport";

  axes.SetVisibility(false);
  Window->Render();
  const int after = Lit(Capture(Window), 0, 0, 200, 200);
  if (c.Hides) {
    EXPECT_EQ(after, 0);
  } else {
    EXPECT_EQ(after, all);
  }
}

INSTANTIATE_TEST_SUITE_P(
  Kinds,
  AxesMarkerTest,
  testing::Values(MarkerCase{ ruvoAxes::AXES_CUBE, 0, 0, 80, 80, true },
                  MarkerCase{ ruvoAxes::AXES_HEAD, 150, 0, 200, 50, false },
                  MarkerCase{ ruvoAxes::AXES_BODY, 180, 0, 200, 36, false }));

TEST_F(AxesTest, MissingModelIsReportedOnceAndLeavesNoMarker)
{
  char pattern[] = "/tmp/quorvel-axes-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then names a new, empty folder without the model
  // files.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  vtkRUVOGlobalAxesPolydataActor::SetHelperDataFolder(pattern);
  const bool textMode = ruvoGetTextMode();
  ruvoSetTextMode(true);
  struct Case
  {
    int Type;
    const char* Text;
  };
  const Case cases[] = {
    { ruvoAxes::AXES_HEAD,
      "Head VTK file not found: 3dHead.vtk NOT FOUND! cannot create 3d head marker" },
    { ruvoAxes::AXES_BODY,
      "Body VTK file not found: 3dBody.vtk NOT FOUND! cannot create 3d body marker" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    ruvoTestLog log;
    {
      // The axes end before the log is read, so a repeated message from their destruction would be
      // found too.
      ruvoAxes axes(Renderer, nullptr, c.Type);
      EXPECT_FALSE(axes.GetMarkerWidget()->GetEnabled());
      axes.SetVisibility(true);
      Window->Render();
      EXPECT_EQ(Lit(Capture(Window), 0, 0, 200, 200), 0);
    }
    const std::string text = log.Text();
    const size_t first = text.find(c.Text);
    EXPECT_NE(first, std::string::npos) << text;
    // Searching on from just after the first hit finds a second report, if there is one.
    EXPECT_EQ(text.find(c.Text, first + 1), std::string::npos) << "reported twice";
  }
  ruvoSetTextMode(textMode);
  std::filesystem::remove_all(pattern);
}

TEST_F(AxesTest, UnknownKindBuildsNothing)
{
  for (int type : { -1, 4 }) {
    ruvoAxes axes(Renderer, nullptr, type);
    EXPECT_EQ(axes.GetAxesActor(), nullptr);
    EXPECT_EQ(axes.GetMarkerWidget(), nullptr);
    // Must do nothing when neither an actor nor a widget was built.
    axes.SetVisibility(true);
    EXPECT_EQ(Renderer->GetViewProps()->GetNumberOfItems(), 0);
  }
}
} // namespace
