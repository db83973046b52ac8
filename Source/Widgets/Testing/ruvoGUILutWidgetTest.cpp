/*
 * Drives a 16-column grid that selects and recolours the entries of a VTK lookup table. Mouse
 * gestures go to the grid as hand-made events, after which the selection and the recorded events
 * are compared; other tests select entries directly and call the colour, blend and count methods.
 * The grid and its table must stay in step in both directions, so several checks read the same
 * entry from both and compare the bytes as strings.
 */
#include "ruvoGUILutWidget.h"

#include "ruvoTestEventRecorder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <wx/frame.h>

#include <vtkLookupTable.h>
#include <vtkSmartPointer.h>

namespace {
class LutWidgetTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ruvoTestStartWidgets());
    Frame = new wxFrame(nullptr, wxID_ANY, "grid", wxDefaultPosition, wxSize(400, 400));
    Grid = new ruvoGUILutWidget(Frame, 13236, wxDefaultPosition, wxSize(300, 290));
    Grid->SetListener(&Listener);
    Frame->Show();
    ruvoTestYield();
  }
  void TearDown() override
  {
    if (Frame != nullptr) { // null when the display could not be opened
      Frame->Destroy();
    }
    ruvoTestYield();
  }
  void Mouse(wxEventType type, int x, int y, bool ctrl = false)
  {
    wxMouseEvent e(type);
    e.SetEventObject(Grid);
    e.m_x = x;
    e.m_y = y;
    e.m_controlDown = ctrl;
    // Every event but the release reports the left button as held, which makes each motion a drag.
    e.m_leftDown = type != wxEVT_LEFT_UP;
    Grid->GetEventHandler()->ProcessEvent(e);
  }
  // A point 10 pixels into the 18-pixel cell, clear of its borders: entry 20 is column 4 of row 1,
  // at x 82, y 28.
  static int X(int i) { return 3 + (i % 16) * 18 + 7; }
  static int Y(int i) { return 3 + (i / 16) * 18 + 7; }
  std::set<int> Selected() const
  {
    std::set<int> s;
    // All 256 indexes are asked, whatever the entry count, so a selection past the count would
    // show.
    for (int i = 0; i < 256; ++i) {
      if (Grid->IsSelected(i)) {
        s.insert(i);
      }
    }
    return s;
  }
  static std::string Rgba(vtkLookupTable* lut, int i)
  {
    const unsigned char* c = lut->GetPointer(i);
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," +
           std::to_string(c[3]);
  }
  static std::string Rgba(const ruvoColor& c)
  {
    // ruvoColor holds transparency where the table holds opacity; turning it over gives both
    // overloads the same string for the same colour.
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(255 - c.a);
  }

  wxFrame* Frame = nullptr;
  ruvoGUILutWidget* Grid = nullptr;
  ruvoTestEventRecorder Listener;
};
} // namespace

TEST_F(LutWidgetTest, PressCtrlPressAndDragSelectAndEveryGestureEndsWithOneEvent)
{
  struct Step
  {
    int from, to; // cells pressed and released over; -1 is a point off the grid
    bool ctrl;
    std::set<int> expected;
  };
  // The steps build on each other's selection. Ctrl on one cell toggles it: 22 joins 20, then 20
  // drops out. A drag takes the cells between its ends in either direction and replaces the
  // selection, even with Ctrl, so 25 to 30 are gone after the fifth step. A press off the grid
  // changes nothing, though the drag goes on to cell 5.
  const Step steps[] = {
    { 20, 20, false, { 20 } },        { 22, 22, true, { 20, 22 } },
    { 20, 20, true, { 22 } },         { 30, 25, false, { 25, 26, 27, 28, 29, 30 } },
    { 40, 42, true, { 40, 41, 42 } }, { -1, 5, false, { 40, 41, 42 } },
  };
  int events = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.from);
    const int x = s.from < 0 ? 300 : X(s.from);
    const int y = s.from < 0 ? 10 : Y(s.from);
    Mouse(wxEVT_LEFT_DOWN, x, y, s.ctrl);
    Mouse(wxEVT_MOTION, X(s.to), Y(s.to), s.ctrl);
    EXPECT_EQ(Listener.Events.size(), static_cast<size_t>(events));
    Mouse(wxEVT_LEFT_UP, X(s.to), Y(s.to), s.ctrl);
    EXPECT_FALSE(Grid->HasCapture());
    EXPECT_EQ(Selected(), s.expected);
    ASSERT_EQ(Listener.Events.size(), static_cast<size_t>(++events));
    EXPECT_EQ(Listener.Events.back().Id, 13236);
    EXPECT_EQ(Listener.Events.back().Arg, 0);
    EXPECT_EQ(Listener.Events.back().Sender, static_cast<void*>(Grid));
  }
  // A lost capture ends the drag like a release: one event, none after.
  Mouse(wxEVT_LEFT_DOWN, X(3), Y(3));
  wxMouseCaptureLostEvent lost(Grid->GetId());
  lost.SetEventObject(Grid);
  // The test delivers the loss itself, so it first gives up the real capture; wxWidgets allows
  // ReleaseMouse only to the window that holds it.
  if (Grid->HasCapture()) {
    Grid->ReleaseMouse();
  }
  Grid->GetEventHandler()->ProcessEvent(lost);
  EXPECT_EQ(Listener.Events.size(), static_cast<size_t>(++events));
  // The button still reads as held in this motion, yet the ended drag must not pick up cell 9.
  Mouse(wxEVT_MOTION, X(9), Y(9));
  Mouse(wxEVT_LEFT_UP, X(9), Y(9));
  EXPECT_EQ(Selected(), std::set<int>{ 3 });
  EXPECT_EQ(Listener.Events.size(), static_cast<size_t>(events));
}

TEST_F(LutWidgetTest, HitTestCoversTheCellsOfTheCountOnly)
{
  Grid->SetEntryCount(10);
  const struct
  {
    // With 10 entries, entry 9 covers x 162 to 179 and 180 is already outside; y 20 is row 1,
    // which would be entry 16. The -1 points matter because integer division by 18 would turn -1
    // into column or row 0.
    int x, y, index;
  } cases[] = { { 0, 0, 0 },        { 17, 17, 0 }, { 18, 0, 1 },  { 9 * 18 + 5, 5, 9 },
                { 10 * 18, 5, -1 }, { 5, 20, -1 }, { -1, 5, -1 }, { 5, -1, -1 },
                { 16 * 18, 0, -1 }, { 400, 0, -1 } };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(Grid->HitTest(c.x, c.y), c.index);
  }
  Grid->SetEntryCount(256);
  EXPECT_EQ(Grid->HitTest(15 * 18 + 5, 15 * 18 + 5), 255);
  EXPECT_EQ(Grid->HitTest(16 * 18 + 1, 5), -1); // not entry 16 of the next row
  // A press past the count selects nothing, but the release still tells.
  Grid->SetEntryCount(10);
  Grid->SetSelected(2, true);
  Mouse(wxEVT_LEFT_DOWN, X(12), Y(12));
  Mouse(wxEVT_LEFT_UP, X(12), Y(12));
  EXPECT_EQ(Selected(), std::set<int>{ 2 });
  EXPECT_EQ(Listener.Events.size(), 1u);
}

TEST_F(LutWidgetTest, BlendsRunFromTheFirstToTheLastSelectedColour)
{
  struct Case
  {
    const char* what;
    bool hsv;
    std::vector<int> selected;
    ruvoColor first, last;
    std::vector<std::pair<int, std::string>> expected; // entry, "r,g,b,opacity byte"
  };
  const ruvoColor black(0, 0, 0, 0), white(255, 255, 255, 0), red(255, 0, 0, 0),
    blue(0, 0, 255, 255);
  // The k-th of n selected entries takes weight k / n: the last one stops a
  // step short of the last colour.
  const Case cases[] = {
    { "two", false, { 0, 1 }, black, white, { { 0, "0,0,0,255" }, { 1, "127,127,127,255" } } },
    { "scattered",
      false,
      { 0, 5, 10 },
      red,
      blue,
      { { 0, "255,0,0,255" },
        { 3, "255,0,255,255" },
        { 5, "170,0,85,170" },
        { 10, "85,0,170,85" } } },
    { "one", false, { 4 }, black, white, { { 4, "0,255,0,255" } } },
    { "hsv short arc", // hue 350 to 10 over 370: 356 at 1/3, 3 at 2/3
      true,
      { 0, 1, 2 },
      ruvoColor(255, 0, 43, 0),
      ruvoColor(255, 43, 0, 0),
      { { 0, "255,0,43,255" }, { 1, "255,0,16,255" }, { 2, "255,12,0,255" } } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto lut = vtkSmartPointer<vtkLookupTable>::New();
    lut->SetNumberOfTableValues(16);
    for (int i = 0; i < 16; ++i) {
      lut->SetTableValue(i, 1, 0, 1, 1); // magenta
    }
    lut->SetTableValue(4, 0, 1, 0, 1);
    Grid->SetTable(lut);
    // The grid is shared by the cases, so the previous case's selection has to go first.
    for (int i = 0; i < 256; ++i) {
      Grid->SetSelected(i, false);
    }
    for (int i : c.selected) {
      Grid->SetSelected(i, true);
    }
    if (c.selected.size() > 1) {
      // The end colours set through the selection itself.
      for (int i : c.selected) {
        // Only the first entry is selected while the first colour is set, then only the last; the
        // full selection comes back just before the blend.
        Grid->SetSelected(i, i == c.selected.front());
      }
      Grid->SetSelectedColor(c.first);
      for (int i : c.selected) {
        Grid->SetSelected(i, i == c.selected.back());
      }
      Grid->SetSelectedColor(c.last);
      for (int i : c.selected) {
        Grid->SetSelected(i, true);
      }
    }
    // In the scattered case entry 5 is k = 1 of 3, so it gets 2/3 red and 1/3 blue: 170,0,85 at
    // opacity 170. Entry 3 lies between the selected ones but is not selected and stays magenta. A
    // single selected entry keeps its own colour, here green.
    c.hsv ? Grid->BlendSelectionHSVA() : Grid->BlendSelectionRGBA();
    for (const auto& e : c.expected) {
      SCOPED_TRACE(e.first);
      EXPECT_EQ(Rgba(lut, e.first), e.second);
      EXPECT_EQ(Rgba(Grid->GetEntryColor(e.first)), e.second);
    }
  }
}

TEST_F(LutWidgetTest, TableEntriesComeInAndGoOutByteExact)
{
  // Opacity bytes that a pass through [0, 1] and back truncated lose a step.
  auto lut = vtkSmartPointer<vtkLookupTable>::New();
  lut->SetNumberOfTableValues(6);
  const int alphas[6] = { 212, 43, 1, 254, 0, 255 };
  for (int i = 0; i < 6; ++i) {
    lut->SetTableValue(i, i / 5.0, 1 - i / 5.0, 0.5, alphas[i] / 255.0);
  }
  std::vector<std::string> before;
  for (int i = 0; i < 6; ++i) {
    before.push_back(Rgba(lut, i));
  }
  Grid->SetTable(lut);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Rgba(Grid->GetEntryColor(i)), before[i]);
    // Writing an entry's own colour back must change no byte. Selecting one entry at a time keeps
    // the write away from the others.
    Grid->SetSelected(i, true);
    Grid->SetSelectedColor(Grid->GetEntryColor(i));
    Grid->SetSelected(i, false);
    EXPECT_EQ(Rgba(lut, i), before[i]);
  }
}

TEST_F(LutWidgetTest, SelectedColourIsTheHighestSelectedEntry)
{
  // With nothing selected the answer is opaque black.
  EXPECT_EQ(Rgba(Grid->GetSelectedColor()), "0,0,0,255");
  Grid->SetSelected(3, true);
  Grid->SetSelected(7, true);
  EXPECT_EQ(Rgba(Grid->GetSelectedColor()), Rgba(Grid->GetEntryColor(7)));
  int first, last, n;
  Grid->GetSelectedSpan(first, last, &n);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 7);
  // The count is of selected entries, not of the 5 cells from first to last.
  EXPECT_EQ(n, 2);
}

TEST_F(LutWidgetTest, EntryCountResizesTheTableAndHandSetEntriesSurviveABuild)
{
  // Counts are held to 1 to 256, so 0 and -5 both become 1.
  const struct
  {
    int requested, count;
  } counts[] = { { 0, 1 }, { -5, 1 }, { 300, 256 }, { 17, 17 } };
  for (const auto& c : counts) {
    Grid->SetEntryCount(c.requested);
    EXPECT_EQ(Grid->GetEntryCount(), c.count);
  }

  // A table built to VTK's ramp, cut to 4 entries and recoloured by hand.
  auto lut = vtkSmartPointer<vtkLookupTable>::New();
  lut->Build();
  Grid->SetTable(lut);
  Grid->SetEntryCount(4);
  EXPECT_EQ(lut->GetNumberOfTableValues(), 4);
  // Build can write VTK's ramp over the entries; calling it again after each change shows whether
  // the grid's edits hold.
  lut->Build();
  for (int i = 0; i < 4; ++i) {
    Grid->SetSelected(i, i == 1);
  }
  Grid->SetSelectedColor(ruvoColor(10, 20, 30, 0));
  const std::string kept[4] = { Rgba(lut, 0), "10,20,30,255", Rgba(lut, 2), Rgba(lut, 3) };

  // Growing fills the new entries with what the grid shows for them.
  Grid->SetEntryCount(8);
  lut->Build();
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Rgba(lut, i), Rgba(Grid->GetEntryColor(i)));
    if (i < 4) {
      EXPECT_EQ(Rgba(lut, i), kept[i]);
    }
  }
  // A range change (as a render follows) keeps them too.
  lut->SetTableRange(-5, 5);
  lut->Build();
  EXPECT_EQ(Rgba(lut, 1), "10,20,30,255");

  // A table never built has no entries to read: it takes the grid's.
  auto unbuilt = vtkSmartPointer<vtkLookupTable>::New();
  Grid->SetTable(unbuilt);
  EXPECT_EQ(Grid->GetEntryCount(), 256);
  // GetNumberOfTableValues would report 256 even for an unbuilt table, so count the stored tuples;
  // the reads below need them to exist.
  ASSERT_EQ(unbuilt->GetTable()->GetNumberOfTuples(), 256);
  for (int i : { 0, 1, 2, 255 }) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Rgba(unbuilt, i), Rgba(Grid->GetEntryColor(i)));
  }

  // A long table is cut to the 256 entries shown.
  auto longLut = vtkSmartPointer<vtkLookupTable>::New();
  longLut->SetNumberOfTableValues(300);
  longLut->Build();
  Grid->SetTable(longLut);
  EXPECT_EQ(Grid->GetEntryCount(), 256);
  EXPECT_EQ(longLut->GetNumberOfTableValues(), 256);
}
