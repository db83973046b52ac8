/*
 * Drives a colour picker through its typed entries, its mouse areas (hue ring, saturation and
 * value square, transparency bar) and its copy and paste buttons. Input events are built by hand
 * and given straight to the window concerned, and results are read from GetColor(), from bitmap
 * pixels and from the recorded listener events. A colour holds RGB and HSV side by side, and an
 * edit of one form must update the other. Alpha counts transparency: 0 is opaque and 255 lets only
 * the background show.
 */
#include "ruvoGUIColorWidget.h"
#include "ruvoGUIColorSwatch.h"

#include "ruvoTestEventRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/textctrl.h>

namespace {
class ColorWidgetTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ruvoTestStartWidgets());
    Frame = new wxFrame(nullptr, wxID_ANY, "colour", wxDefaultPosition, wxSize(400, 300));
    // The widget has the same id as its own hue entry, 13237, so an id alone does not tell the two
    // apart.
    Widget = new ruvoGUIColorWidget(Frame, 13237, wxDefaultPosition, wxSize(350, 135));
    Widget->SetListener(&Listener);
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
  void Mouse(wxEventType type, int x, int y)
  {
    wxMouseEvent e(type);
    e.SetEventObject(Widget);
    e.m_x = x;
    e.m_y = y;
    // Motion is sent with the button marked as held, even after a release. The widget therefore
    // has to rely on its own drag mode to ignore such late moves.
    e.m_leftDown = type != wxEVT_LEFT_UP;
    Widget->GetEventHandler()->ProcessEvent(e);
  }
  // The child with this id (the widget itself may carry the same id).
  wxWindow* Child(int id)
  {
    for (wxWindow* child : Widget->GetChildren()) {
      if (child->GetId() == id) {
        return child;
      }
    }
    return nullptr;
  }
  wxTextCtrl* Entry(int id) { return dynamic_cast<wxTextCtrl*>(Child(id)); }
  void Type(int id, const char* text)
  {
    wxTextCtrl* entry = Entry(id);
    // A failed ASSERT leaves only this helper; the calling test runs on to its own checks.
    ASSERT_NE(entry, nullptr);
    // ChangeValue sends no text event, so it is the Return key below that commits the entry.
    entry->ChangeValue(text);
    wxKeyEvent e(wxEVT_CHAR);
    e.m_keyCode = WXK_RETURN;
    e.SetEventObject(entry);
    entry->GetEventHandler()->ProcessEvent(e);
  }
  void Click(int id)
  {
    wxWindow* button = Child(id);
    ASSERT_NE(button, nullptr);
    ruvoTestSendCommand(button, wxEVT_BUTTON);
  }
  // Puts both colour forms and alpha into one string, so a single comparison catches a form that
  // was not updated. Opaque red reads "255 0 0 a0 h0 s255 v255".
  static std::string Fields(const ruvoColor& c)
  {
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " a" +
           std::to_string(c.a) + " h" + std::to_string(c.h) + " s" + std::to_string(c.s) + " v" +
           std::to_string(c.v);
  }
  static std::string Pixel(const wxImage& image, int x, int y)
  {
    return std::to_string(image.GetRed(x, y)) + "," + std::to_string(image.GetGreen(x, y)) + "," +
           std::to_string(image.GetBlue(x, y));
  }

  wxFrame* Frame = nullptr;
  ruvoGUIColorWidget* Widget = nullptr;
  ruvoTestEventRecorder Listener;
};
} // namespace

TEST_F(ColorWidgetTest, EachCommittedEntryConvertsTheOtherFormAndSendsOneEvent)
{
  // Each step starts from the colour the one before it left, so the order matters. An RGB edit
  // recomputes the hue: typing 999 for blue over yellow gives white with h0. An HSV edit keeps it:
  // saturation 0 turns blue into white but leaves h240, so typing 255 brings blue back. Hue 360 is
  // stored as typed, though it gives the same red as 0.
  const struct
  {
    int id;
    const char* typed;
    const char* expected;
  } steps[] = {
    { 13233, "255", "255 0 0 a0 h0 s255 v255" },
    { 13234, "255", "255 255 0 a0 h60 s255 v255" },
    { 13235, "999", "255 255 255 a0 h0 s0 v255" }, // clamped to 255
    { 13235, "0", "255 255 0 a0 h60 s255 v255" },
    { 13237, "240", "0 0 255 a0 h240 s255 v255" },
    { 13238, "0", "255 255 255 a0 h240 s0 v255" },
    { 13238, "255", "0 0 255 a0 h240 s255 v255" },
    { 13239, "100", "0 0 100 a0 h240 s255 v100" },
    { 13236, "128", "0 0 100 a128 h240 s255 v100" },
    { 13237, "360", "100 0 0 a128 h360 s255 v100" },
    { 13238, "-5", "100 100 100 a128 h360 s0 v100" }, // clamped to 0
  };
  size_t events = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.typed);
    Type(s.id, s.typed);
    EXPECT_EQ(Fields(Widget->GetColor()), s.expected);
    // The expected count goes up by one per step, so both a missing and a doubled event fail here.
    ASSERT_EQ(Listener.Events.size(), ++events);
    EXPECT_EQ(Listener.Events.back().Id, 13237);
    EXPECT_EQ(Listener.Events.back().Sender, static_cast<void*>(Widget));
    // Every entry shows the new colour.
    ASSERT_NE(Entry(13237), nullptr);
    EXPECT_EQ(Entry(13233)->GetValue(), std::to_string(Widget->GetColor().r));
    EXPECT_EQ(Entry(13237)->GetValue(), std::to_string(Widget->GetColor().h));
  }
  EXPECT_EQ(Fields(Widget->GetCurrentSwatch()->GetColor()), Fields(Widget->GetColor()));
}

TEST_F(ColorWidgetTest, ADragSendsOneEventAtReleaseAndMovesItsMarker)
{
  ruvoColor start;
  start.SetRGB(255, 0, 0, 0);
  // The press point picks the part to drag and x, y is where the drag ends. In "square" the result
  // is s125 v129 at hue 0, so green and blue are 129 * (255 - 125) / 255 = 65.8, cut to 65. In
  // "ring" the end lies 56 right of the centre (86, 64), which is hue 90, halfway from yellow to
  // green, hence red 127.
  const struct
  {
    const char* what;
    int pressX, pressY, x, y;
    int mode;
    const char* expected;
  } drags[] = {
    // Square: saturation from x, value from y, the hue kept.
    { "square", 60, 40, 85, 63, ruvoGUIColorWidget::DRAG_SV, "129 65 65 a0 h0 s125 v129" },
    { "square clamps", 60, 40, -50, 300, ruvoGUIColorWidget::DRAG_SV, "0 0 0 a0 h0 s0 v0" },
    // Ring: hue 0 at the top, 90 right of the centre, 180 below it.
    { "ring", 86, 8, 86 + 56, 64, ruvoGUIColorWidget::DRAG_HUE, "127 255 0 a0 h90 s255 v255" },
    { "ring below", 86, 8, 86, 120, ruvoGUIColorWidget::DRAG_HUE, "0 255 255 a0 h180 s255 v255" },
    // Bar: transparency from y.
    { "bar", 10, 64, 10, 64, ruvoGUIColorWidget::DRAG_ALPHA, "255 0 0 a127 h0 s255 v255" },
    { "bar bottom", 10, 64, 10, 500, ruvoGUIColorWidget::DRAG_ALPHA, "255 0 0 a255 h0 s255 v255" },
  };
  for (const auto& d : drags) {
    SCOPED_TRACE(d.what);
    Widget->SetColor(start);
    // Drops the event of the previous drag, so that the count below covers this one alone.
    Listener.Events.clear();
    const wxPoint before = Widget->GetMarker(d.mode);
    Mouse(wxEVT_LEFT_DOWN, d.pressX, d.pressY);
    EXPECT_EQ(Widget->GetDragMode(), d.mode);
    // A stop halfway gives two moves per drag, so an event sent on each move would show. The
    // halfway point may lie outside the part, as in "ring below", where it is the ring's centre;
    // the part chosen at the press stays in charge.
    Mouse(wxEVT_MOTION, (d.pressX + d.x) / 2, (d.pressY + d.y) / 2);
    Mouse(wxEVT_MOTION, d.x, d.y);
    EXPECT_TRUE(Listener.Events.empty());
    EXPECT_EQ(Fields(Widget->GetColor()), d.expected);
    Mouse(wxEVT_LEFT_UP, d.x, d.y);
    EXPECT_FALSE(Widget->HasCapture());
    EXPECT_EQ(Widget->GetDragMode(), ruvoGUIColorWidget::DRAG_NONE);
    ASSERT_EQ(Listener.Events.size(), 1u);
    EXPECT_EQ(Listener.Events[0].Id, 13237);
    // In "bar" the press and the end are the same point, yet the marker moves, because the start
    // colour has alpha 0 and the press alone sets 127.
    EXPECT_NE(Widget->GetMarker(d.mode), before);
    // Motion after the release changes nothing.
    Mouse(wxEVT_MOTION, d.pressX, d.pressY);
    EXPECT_EQ(Fields(Widget->GetColor()), d.expected);
  }
  // A press outside the ring, the square and the bar starts nothing.
  Widget->SetColor(start);
  Listener.Events.clear();
  Mouse(wxEVT_LEFT_DOWN, 25, 5);
  Mouse(wxEVT_MOTION, 60, 40);
  Mouse(wxEVT_LEFT_UP, 60, 40);
  EXPECT_EQ(Widget->GetDragMode(), ruvoGUIColorWidget::DRAG_NONE);
  EXPECT_EQ(Fields(Widget->GetColor()), "255 0 0 a0 h0 s255 v255");
  EXPECT_TRUE(Listener.Events.empty());
  // A lost capture ends the drag with its one event.
  Mouse(wxEVT_LEFT_DOWN, 10, 64);
  // Gives up a real capture first, so the widget no longer holds the mouse when the event says
  // that it is lost.
  if (Widget->HasCapture()) {
    Widget->ReleaseMouse();
  }
  wxMouseCaptureLostEvent lost(Widget->GetId());
  lost.SetEventObject(Widget);
  Widget->GetEventHandler()->ProcessEvent(lost);
  EXPECT_EQ(Listener.Events.size(), 1u);
  // The drag has already ended, so this late release must not send a second event.
  Mouse(wxEVT_LEFT_UP, 10, 64);
  EXPECT_EQ(Listener.Events.size(), 1u);
}

TEST_F(ColorWidgetTest, PasteBeforeCopyIsOpaqueBlackAndTheCopyIsPerWidget)
{
  ruvoColor green;
  // An alpha other than 0 lets the last check show that copy and paste carry the transparency too.
  green.SetRGB(0, 255, 0, 30);
  Widget->SetColor(green);
  EXPECT_EQ(Fields(Widget->GetPreviousSwatch()->GetColor()), Fields(green));
  Click(13241);
  EXPECT_EQ(Fields(Widget->GetColor()), "0 0 0 a0 h0 s0 v0");
  ASSERT_EQ(Listener.Events.size(), 1u);
  Widget->SetColor(green);
  Click(13240);
  EXPECT_EQ(Listener.Events.size(), 1u); // copy tells nobody
  ruvoGUIColorWidget other(Frame, 13237);
  // The temporary event lives until the end of this statement, which is long enough for the direct
  // call.
  other.OnEvent(std::make_unique<ruvoEvent>(nullptr, 13241, 0).get());
  EXPECT_EQ(Fields(other.GetColor()), "0 0 0 a0 h0 s0 v0");
  Widget->SetColor(ruvoColor());
  Click(13241);
  EXPECT_EQ(Fields(Widget->GetColor()), Fields(green));
}

TEST_F(ColorWidgetTest, EachWidgetRebuildsItsSquareForItsOwnHue)
{
  // Square pixel (row 0, column 66) is hue h at saturation 251, value 255.
  auto corner = [](ruvoGUIColorWidget& w) {
    return Pixel(w.GetRingBitmap().ConvertToImage(), 30 + 66, 30);
  };
  ruvoColor green;
  green.SetRGB(0, 255, 0, 0);
  ruvoGUIColorWidget other(Frame, 13237);
  Widget->SetColor(green);
  // Both widgets take the same hue one after the other. If they shared the note of which hue the
  // square was last built for, the second one would keep a stale square.
  other.SetColor(green);
  int r, g, b;
  ruvoColor::HSVToRGB(120, 251, 255, r, g, b);
  const std::string expected =
    std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
  EXPECT_EQ(corner(*Widget), expected);
  EXPECT_EQ(corner(other), expected);
  // The ring itself: hue 0 at the top, 180 at the bottom.
  const wxImage ring = Widget->GetRingBitmap().ConvertToImage();
  // The ring bitmap is centred on (64, 64), so rows 8 and 120 lie 56 pixels above and below the
  // centre.
  EXPECT_EQ(Pixel(ring, 64, 8), "255,0,0");
  EXPECT_EQ(Pixel(ring, 64, 120), "0,255,255");
}

TEST_F(ColorWidgetTest, SwatchBlendsItsColourOverTheCheckerboard)
{
  // The background has cells of 8 pixels, white (255) and grey (128) in turn. For alpha 128, red
  // over white is (200 * 127 + 255 * 128) / 255 = 227.6, cut to 227, and over grey (200 * 127 +
  // 128 * 128) / 255 = 163.9, cut to 163.
  const struct
  {
    int alpha;
    const char* topLeft;
    const char* secondCell;
  } cases[] = {
    { 0, "200,10,30", "200,10,30" },
    { 255, "255,255,255", "128,128,128" },
    { 128, "227,132,142", "163,69,79" },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    ruvoGUIColorSwatch swatch(Frame, wxID_ANY, wxDefaultPosition, wxSize(24, 16));
    swatch.SetColor(ruvoColor(200, 10, 30, c.alpha));
    const wxImage image = swatch.GetBitmap().ConvertToImage();
    ASSERT_EQ(image.GetWidth(), 24);
    EXPECT_EQ(Pixel(image, 0, 0), c.topLeft);
    EXPECT_EQ(Pixel(image, 8, 0), c.secondCell);
    EXPECT_EQ(Pixel(image, 0, 8), c.secondCell);
    EXPECT_EQ(Pixel(image, 8, 8), c.topLeft);
  }
  // The bar runs from opaque at the top to the bare checkerboard at the bottom.
  ruvoColor red(255, 0, 0, 0);
  Widget->SetColor(red);
  const wxImage bar = Widget->GetBarBitmap().ConvertToImage();
  EXPECT_EQ(Pixel(bar, 0, 0), "255,0,0");
  // Row 127 falls in cell row 127 / 8 = 15, which is odd, so grey comes first here and white
  // second.
  EXPECT_EQ(Pixel(bar, 0, 127), "128,128,128");
  EXPECT_EQ(Pixel(bar, 8, 127), "255,255,255");
}
