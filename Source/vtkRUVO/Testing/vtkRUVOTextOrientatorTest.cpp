/*
 * Tests two screen overlays: four orientation letters at the sides of a window, and a frame rate
 * text. Layout and text rules are checked as plain numbers and need no display. The drawing tests
 * render off screen and count pixels near a given colour, taking the probe boxes from the same
 * ComputeLayout the first test pins down.
 */
#include "vtkRUVOTextOrientator.h"
#include "vtkRUVOProfilingActor.h"

#include "vtkRUVOTestRendering.h"

#include <gtest/gtest.h>

#include <vtkActor2D.h>
#include <vtkCoordinate.h>
#include <vtkNew.h>
#include <vtkTextActor.h>

#include <string>

namespace {
// A letter's backing box from vtkTextSource: 9 x 15 pixels for one letter.
const int BoxWidth = 9;
const int BoxHeight = 15;

// The margin of 30 per channel keeps the red background, 0.6 or about 153, out of the black count.
const auto Black = vtkRUVOTestNear({ 0, 0, 0 }, 30);
const auto White = vtkRUVOTestNear({ 255, 255, 255 }, 30);

vtkSmartPointer<vtkRUVOTextOrientator> MakeLetters()
{
  auto letters = vtkSmartPointer<vtkRUVOTextOrientator>::New();
  letters->SetTextUp("U");
  letters->SetTextDown("D");
  letters->SetTextLeft("L");
  letters->SetTextRight("R");
  letters->SetTextColor(1, 1, 1);
  letters->SetBackgroundColor(0, 0, 0);
  return letters;
}
} // namespace

TEST(vtkRUVOTextOrientator, LettersSitAtTheMiddleOfTheSides)
{
  struct Case
  {
    int width, height;
    int positions[8]; // left, bottom, right, top
  };
  // The rows follow width / 2 - 2 and height / 2 - 5 for the centred values, width - 15 for the
  // right letter and height - 20 for the top one, with halves rounded down. For 301 x 200 that is
  // 150 - 2 = 148 and 301 - 15 = 286.
  const Case cases[] = {
    { 300, 200, { 2, 95, 148, 2, 285, 95, 148, 180 } },
    { 301, 200, { 2, 95, 148, 2, 286, 95, 148, 180 } },
    { 300, 201, { 2, 95, 148, 2, 285, 95, 148, 181 } },
    { 20, 20, { 2, 5, 8, 2, 5, 5, 8, 0 } },
  };
  for (const Case& c : cases) {
    int positions[8];
    vtkRUVOTextOrientator::ComputeLayout(c.width, c.height, positions);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(positions[i], c.positions[i]) << c.width << " x " << c.height << ", value " << i;
    }
  }
}

TEST(vtkRUVOTextOrientator, LettersAreDrawnInTheirBoxesAndFollowAResize)
{
  VTKRUVO_REQUIRE_DISPLAY();
  vtkRUVOTestView view(300, 200, 0.6, 0.0, 0.0);
  auto letters = MakeLetters();
  view.Renderer->AddViewProp(letters);

  struct Size
  {
    int width, height;
  };
  // The second size reuses the same window and letters, so the positions have to be worked out
  // again when rendering.
  for (const Size size : { Size{ 300, 200 }, Size{ 400, 300 } }) {
    SCOPED_TRACE(size.width);
    view.Window->SetSize(size.width, size.height);
    view.Render();
    int positions[8];
    vtkRUVOTextOrientator::ComputeLayout(size.width, size.height, positions);
    int boxPixels = 0;
    for (int i = 0; i < 4; ++i) {
      const int x = positions[2 * i];
      const int y = positions[2 * i + 1];
      // Display coordinates are pixels, which lets the layout values serve directly as probe
      // positions.
      EXPECT_EQ(letters->GetLetterActor(i)->GetPositionCoordinate()->GetCoordinateSystem(),
                VTK_DISPLAY);
      const int black = view.Count(x, y, x + BoxWidth, y + BoxHeight, Black);
      const int white = view.Count(x, y, x + BoxWidth, y + BoxHeight, White);
      // A box has 9 x 15 = 135 pixels. The low limits prove that both backing and glyph are there
      // without fixing the glyph's shape.
      EXPECT_GT(black, 40) << "letter " << i;
      EXPECT_GT(white, 8) << "letter " << i;
      boxPixels += black + white;
    }
    // Nothing but the four boxes is black or white.
    const int all = view.Count(0, 0, size.width, size.height, Black) +
                    view.Count(0, 0, size.width, size.height, White);
    EXPECT_EQ(all, boxPixels);
  }

  letters->SetBackgroundColor(0, 0, 1);
  view.Render();
  // The window is still 400 x 300, so the left letter starts at (2, 300 / 2 - 5) = (2, 145).
  EXPECT_GT(view.Count(2, 145, 2 + BoxWidth, 145 + BoxHeight, vtkRUVOTestNear({ 0, 0, 255 }, 30)),
            40);

  letters->VisibilityOff();
  view.Render();
  EXPECT_EQ(view.Count(0, 0, 400, 300, White), 0);
}

TEST(vtkRUVOProfilingActor, TextRefreshesAfterTheIntervalAtMost120FramesPerSecond)
{
  // Render times handed to one actor in turn, with the text expected after
  // each ("" = nothing shown yet).
  struct Case
  {
    const char* name;
    std::vector<double> seconds;
    std::vector<std::string> texts;
  };
  const std::string tenFps = "fps: 10.0 \nrender time: 0.100 s";
  const std::string fiveFps = "fps: 5.0 \nrender time: 0.200 s";
  // In "interval" the first call refreshes, the next two add up to 0.4 s and keep the old text,
  // and the fourth reaches 0.6 s and shows its own 0.2 s as 5 fps. The 2000 calls of 0.005 s add
  // up to 10 s and still show nothing, so passing the interval is not enough for frames above 120
  // per second.
  const Case cases[] = {
    { "first render refreshes", { 0.01 }, { "fps: 100.0 \nrender time: 0.010 s" } },
    { "exactly 120 per second", { 1.0 / 120 }, { "fps: 120.0 \nrender time: 0.008 s" } },
    { "faster than 120 never",
      std::vector<double>(2000, 0.005),
      std::vector<std::string>(2000, "") },
    { "zero time never", { 0.0, 0.0 }, { "", "" } },
    // After a refresh, half a second of render time passes before the next.
    { "interval", { 0.1, 0.2, 0.2, 0.2 }, { tenFps, tenFps, tenFps, fiveFps } },
    { "interval of fives",
      { 0.1, 0.1, 0.1, 0.1, 0.1, 0.2 },
      { tenFps, tenFps, tenFps, tenFps, tenFps, fiveFps } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vtkNew<vtkRUVOProfilingActor> profiling;
    for (size_t i = 0; i < c.seconds.size(); ++i) {
      profiling->UpdateProfiling(c.seconds[i], 300);
      ASSERT_EQ(std::string(profiling->GetText()), c.texts[i]) << "step " << i;
    }
    // With 300 as the second argument the text is placed at y = 300 - 40 = 260.
    const double* position = profiling->GetTextActor()->GetPosition();
    EXPECT_DOUBLE_EQ(position[0], 10);
    EXPECT_DOUBLE_EQ(position[1], 260);
  }
}

TEST(vtkRUVOProfilingActor, TextIsDrawnNearTheTopLeftCorner)
{
  VTKRUVO_REQUIRE_DISPLAY();
  vtkRUVOTestView view(300, 300, 0.0, 0.0, 0.5);
  vtkNew<vtkRUVOProfilingActor> profiling;
  // The update comes before the render because the text stays empty until a first refresh.
  profiling->UpdateProfiling(0.1, 300);
  view.Renderer->AddViewProp(profiling);
  view.Render();
  const auto white = vtkRUVOTestNear({ 255, 255, 255 }, 60);
  // Rows count from the bottom, so 200 to 300 is the top third of the window.
  EXPECT_GT(view.Count(10, 200, 200, 300, white), 20);
  EXPECT_EQ(view.Count(0, 0, 300, 200, white), 0);
}
