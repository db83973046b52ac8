/*
 * Checks a clickable colour bar that draws a VTK lookup table, using a real window. SetUp builds
 * the bar 200 pixels wide with a recorder as its listener, and a table of 10 entries that each
 * test hands over itself. The tests send mouse events straight to the bar, then read back its
 * bitmap, its hover text and the recorded events. Expected pixels and values follow from these
 * sizes, 20 columns to an entry and half a unit to a pixel.
 */
#include "ruvoGUILutSwatch.h"

#include "ruvoTestEventRecorder.h"

#include <gtest/gtest.h>

#include <string>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/utils.h>

#include <vtkLookupTable.h>
#include <vtkSmartPointer.h>

namespace {
class LutSwatchTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ruvoTestStartWidgets());
    Frame = new wxFrame(nullptr, wxID_ANY, "swatch", wxDefaultPosition, wxSize(300, 100));
    // A frame gives its only child all its room: the swatch sits in a panel.
    wxPanel* panel = new wxPanel(Frame);
    Swatch = new ruvoGUILutSwatch(panel, 4321, wxPoint(0, 0), wxSize(200, 16));
    Swatch->SetListener(&Listener);
    Frame->Show();
    ruvoTestYield();
    Lut = vtkSmartPointer<vtkLookupTable>::New();
    Lut->SetNumberOfTableValues(10);
    for (int i = 0; i < 10; ++i) {
      // Red rises as blue falls, so no two entries share a colour: entry 0 is pure blue, entry 9
      // pure red.
      Lut->SetTableValue(i, i / 9.0, 0, 1 - i / 9.0, 1);
    }
    Lut->SetTableRange(0, 100);
  }
  void TearDown() override
  {
    if (Frame != nullptr) { // null when the display could not be opened
      // Destroy only queues a top-level window for deletion, hence the yield after it.
      Frame->Destroy();
    }
    ruvoTestYield();
  }
  void Mouse(wxEventType type, int x, int y)
  {
    wxMouseEvent e(type);
    e.SetEventObject(Swatch);
    e.m_x = x;
    e.m_y = y;
    Swatch->GetEventHandler()->ProcessEvent(e);
  }
  static std::string Pixel(const wxImage& image, int x, int y)
  {
    return std::to_string(image.GetRed(x, y)) + "," + std::to_string(image.GetGreen(x, y)) + "," +
           std::to_string(image.GetBlue(x, y));
  }
  static std::string Entry(vtkLookupTable* lut, int i)
  {
    // Opacity, the fourth byte, is left out because Pixel has none to compare it with.
    const unsigned char* c = lut->GetPointer(i);
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
  }

  wxFrame* Frame = nullptr;
  ruvoGUILutSwatch* Swatch = nullptr;
  vtkSmartPointer<vtkLookupTable> Lut;
  ruvoTestEventRecorder Listener;
};
} // namespace

TEST_F(LutSwatchTest, BarIsGreyUntilEnabledThenEachEntryCoversItsColumns)
{
  Swatch->SetTable(Lut);
  wxImage bar = Swatch->GetBitmap().ConvertToImage();
  ASSERT_EQ(bar.GetWidth(), 200);
  for (int x : { 0, 99, 199 }) {
    EXPECT_EQ(Pixel(bar, x, 5), "225,225,225");
  }
  Swatch->Enable(true);
  EXPECT_TRUE(Swatch->IsEnabled());
  bar = Swatch->GetBitmap().ConvertToImage();
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Pixel(bar, 20 * k, 0), Entry(Lut, k));
    // Opposite corners of the entry's block: entry 3 must fill columns 60 to 79 from row 0 to row
    // 15.
    EXPECT_EQ(Pixel(bar, 20 * k + 19, 15), Entry(Lut, k));
  }
  // A fully transparent entry shows the checkerboard, white first.
  Lut->SetTableValue(0, 1, 0, 0, 0);
  Swatch->Update();
  bar = Swatch->GetBitmap().ConvertToImage();
  EXPECT_EQ(Pixel(bar, 0, 0), "255,255,255");
  EXPECT_EQ(Pixel(bar, 8, 0), "128,128,128");
  EXPECT_EQ(Pixel(bar, 8, 8), "255,255,255");
  EXPECT_EQ(Pixel(bar, 20, 0), Entry(Lut, 1));
  // Without a table the bar is grey whatever the flag.
  EXPECT_EQ(Pixel(ruvoGUILutSwatch::BuildImage(nullptr, 5, 5, true), 2, 2), "225,225,225");
}

TEST_F(LutSwatchTest, AChangedTableShowsAtTheNextPaint)
{
  Swatch->SetTable(Lut);
  Swatch->Enable(true);
  Lut->SetTableValue(9, 0, 1, 0, 1);
  // Entry 9 is already green in the table, but the bitmap keeps the old red until a repaint.
  EXPECT_EQ(Pixel(Swatch->GetBitmap().ConvertToImage(), 199, 0), "255,0,0");
  Swatch->Refresh();
  // The paint arrives through the event loop, so poll for up to 50 rounds of 10 ms; a timeout
  // shows up in the check below.
  for (int i = 0; i < 50 && Pixel(Swatch->GetBitmap().ConvertToImage(), 199, 0) != "0,255,0"; ++i) {
    ruvoTestYield();
    wxMilliSleep(10);
  }
  EXPECT_EQ(Pixel(Swatch->GetBitmap().ConvertToImage(), 199, 0), "0,255,0");
}

TEST_F(LutSwatchTest, HoverShowsTheValueInsideTheBarAndNeverCaptures)
{
  Swatch->SetTable(Lut);
  const struct
  {
    int x;
    const char* text;
    bool fromPointer;
  } cases[] = { { 50, " value=25 ", true },
                { 150, " value=75 ", false },
                { 0, " value=0 ", true } };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    Mouse(wxEVT_ENTER_WINDOW, c.x, 5);
    Mouse(wxEVT_MOTION, c.x, 5);
    EXPECT_TRUE(Swatch->IsPointerInside());
    EXPECT_EQ(Swatch->GetValueText(), c.text);
    // Text 40 pixels wide starts at the pointer for x 50 but ends there for x 150, so it starts at
    // 110.
    EXPECT_EQ(Swatch->GetTextX(40), c.fromPointer ? c.x : c.x - 40);
    EXPECT_FALSE(Swatch->HasCapture());
    Mouse(wxEVT_LEAVE_WINDOW, c.x, -3);
    EXPECT_FALSE(Swatch->IsPointerInside());
  }
  EXPECT_TRUE(Listener.Events.empty());
}

TEST_F(LutSwatchTest, AClickTellsTheListenerWithOrWithoutATable)
{
  Mouse(wxEVT_LEFT_DOWN, 10, 5);
  Mouse(wxEVT_LEFT_UP, 10, 5);
  Swatch->SetTable(Lut);
  Mouse(wxEVT_LEFT_DOWN, 10, 5);
  // Two presses but one release give two events, so it is the press that reports a click.
  ASSERT_EQ(Listener.Events.size(), 2u);
  for (const auto& e : Listener.Events) {
    EXPECT_EQ(e.Id, 4321);
    EXPECT_EQ(e.Arg, 0);
    EXPECT_EQ(e.Sender, static_cast<void*>(Swatch));
  }
  EXPECT_FALSE(Swatch->HasCapture());
}
