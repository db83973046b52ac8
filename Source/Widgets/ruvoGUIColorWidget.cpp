/*
 * Lets the user edit one colour through number entries, a hue ring, a saturation/value square and
 * an alpha bar. The entries' validators hold pointers into m_Color and their events arrive in
 * OnEvent, while mouse input goes through Drag. Both paths end in UpdateColor, which rebuilds the
 * pictures, refills the entries and places the markers from m_Color. OnPaint then draws only what
 * was prepared.
 */
#include "ruvoGUIColorWidget.h"

#include "ruvoEvent.h"
#include "ruvoGUIButton.h"
#include "ruvoGUIColorSwatch.h"
#include "ruvoGUIValidator.h"

#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {
// Used both to turn an angle into a hue and a hue into an angle, so the pointer and the hue marker
// agree.
constexpr double kTurn = 6.283184; // the ring's angle unit
constexpr int kRingX = 22;
constexpr int kRingSize = 128;
constexpr int kInner = 48;
constexpr int kOuter = 64;
constexpr int kSquareOffset = 30;
constexpr int kSquare = 67;
constexpr int kSquareX = kRingX + kSquareOffset; // 52
constexpr int kSquareY = kSquareOffset;          // 30
constexpr int kBarX = 3;
constexpr int kBarW = 16;
constexpr int kBarH = 128;
constexpr int kMarker = 5;
constexpr int kCentreX = kRingX + kRingSize / 2; // 86
constexpr int kCentreY = kRingSize / 2;          // 64

enum
{
  // The ids run on from here, and the header states their numbers: a name inserted in the middle
  // shifts those after it.
  ID_RED = 13233,
  ID_GREEN,
  ID_BLUE,
  ID_ALPHA,
  ID_HUE,
  ID_SATURATION,
  ID_VALUE,
  ID_COPY,
  ID_PASTE
};

// Hue of the ring at (x, y) from its centre, wrapped into [0, 360].
int RingHue(double y, double x)
{
  // In image coordinates atan2 is 0 to the right and grows downwards, so adding 90 puts hue 0 at
  // the top. The right side gives 90 and the left side 180 + 90 = 270; the upper left diagonal
  // gives -135 + 90 = -45, which wraps to 315.
  int hue = static_cast<int>(std::atan2(y, x) * 360.0 / kTurn + 90.0);
  if (hue > 360) {
    hue -= 360;
  }
  if (hue < 0) {
    hue += 360;
  }
  return hue;
}
} // namespace

ruvoGUIColorWidget::ruvoGUIColorWidget(wxWindow* parent,
                                       wxWindowID id,
                                       const wxPoint& pos,
                                       const wxSize& size,
                                       long style)
  : wxPanel(parent, id, pos, size, style, "panel")
  , m_Listener(nullptr)
  , m_DragMode(DRAG_NONE)
{
  // Each row ties an entry to one field of m_Color. The entry starts 2 pixels after its label, so
  // the first column stands at 155 + 30 + 2 = 187, in line with the swatches below.
  const struct
  {
    const char* label;
    int x, y, labelW, id;
    int* field;
    int max;
  } entries[] = {
    { "red:", 155, 0, 30, ID_RED, &m_Color.r, 255 },
    { "green:", 155, 17, 30, ID_GREEN, &m_Color.g, 255 },
    { "blue:", 155, 34, 30, ID_BLUE, &m_Color.b, 255 },
    { "alpha:", 155, 51, 30, ID_ALPHA, &m_Color.a, 255 },
    { "hue:", 221, 0, 26, ID_HUE, &m_Color.h, 360 },
    { "sat:", 221, 17, 26, ID_SATURATION, &m_Color.s, 255 },
    { "val:", 221, 34, 26, ID_VALUE, &m_Color.v, 255 },
  };
  for (const auto& e : entries) {
    new wxStaticText(this,
                     wxID_ANY,
                     e.label,
                     wxPoint(e.x, e.y),
                     wxSize(e.labelW, 14),
                     wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    wxTextCtrl* entry = new wxTextCtrl(this,
                                       e.id,
                                       wxEmptyString,
                                       wxPoint(e.x + e.labelW + 2, e.y),
                                       wxSize(30, 14),
                                       wxBORDER_NONE | wxTE_PROCESS_ENTER);
    entry->SetValidator(ruvoGUIValidator(this, e.id, entry, e.field, 0, e.max));
  }
  new wxStaticText(
    this, wxID_ANY, "color:", wxPoint(155, 73), wxSize(30, 14), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
  m_CurrentSwatch = new ruvoGUIColorSwatch(this, wxID_ANY, wxPoint(187, 73), wxSize(96, 16));
  new wxStaticText(
    this, wxID_ANY, "prev:", wxPoint(155, 89), wxSize(30, 14), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
  m_PreviousSwatch = new ruvoGUIColorSwatch(this, wxID_ANY, wxPoint(187, 89), wxSize(96, 16));
  const struct
  {
    const char* label;
    int x, id;
  } buttons[] = { { "copy", 187, ID_COPY }, { "paste", 234, ID_PASTE } };
  for (const auto& b : buttons) {
    ruvoGUIButton* button =
      new ruvoGUIButton(this, b.id, b.label, wxPoint(b.x, 108), wxSize(48, 20));
    button->SetValidator(ruvoGUIValidator(this, b.id, button));
  }

  // The ring comes first because it allocates the image that the square is painted into. The
  // square is built explicitly since UpdateColor does so only when the hue differs from the
  // previous one, which need not be the case at the start.
  BuildRing();
  BuildSquare();
  BuildBar();
  UpdateColor(false);
}

void ruvoGUIColorWidget::SetColor(const ruvoColor& color)
{
  // This changes m_Color in place, so the field pointers held by the entries stay valid and
  // UpdateColor can show the new numbers through them.
  m_Color = color;
  m_PreviousSwatch->SetColor(color);
  UpdateColor(false);
}

wxPoint ruvoGUIColorWidget::GetMarker(int mode) const
{
  switch (mode) {
    case DRAG_HUE:
      return m_HueMarker;
    case DRAG_SV:
      return m_SVMarker;
    case DRAG_ALPHA:
      return m_AlphaMarker;
    default:
      return wxPoint(-1, -1);
  }
}

void ruvoGUIColorWidget::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (!e) {
    return;
  }
  // An entry committed with Enter stores its number as typed: the fields
  // are brought into their ranges before anything is computed from them.
  auto byte = [](int& field) { field = std::clamp(field, 0, 255); };
  switch (e->GetId()) {
    case ID_RED:
    case ID_GREEN:
    case ID_BLUE:
      // A stored 300 becomes 255 here, and the corrected number goes back to the entry when
      // UpdateColor refills it.
      byte(m_Color.r);
      byte(m_Color.g);
      byte(m_Color.b);
      m_Color.RGBToHSV();
      UpdateColor(true);
      break;
    case ID_ALPHA:
      // Alpha takes no part in the RGB and HSV conversions, so neither is run.
      byte(m_Color.a);
      UpdateColor(true);
      break;
    case ID_HUE:
    case ID_SATURATION:
    case ID_VALUE:
      m_Color.h = std::clamp(m_Color.h, 0, 360);
      byte(m_Color.s);
      byte(m_Color.v);
      m_Color.HSVToRGB();
      UpdateColor(true);
      break;
    case ID_COPY:
      // Nothing shown changes, so there is no update and the listener is not told.
      m_CopyColor = m_Color;
      break;
    case ID_PASTE:
      // The HSV fields come along with the RGB ones, so no conversion is needed. Before the first
      // copy this is a default-constructed colour.
      m_Color = m_CopyColor;
      UpdateColor(true);
      break;
    default:
      e->Log();
      break;
  }
}

// Runs once, from the constructor, with the background colour of that moment; later updates
// repaint only the square in the middle.
void ruvoGUIColorWidget::BuildRing()
{
  const wxColour bg = GetBackgroundColour();
  m_RingImage.Create(kRingSize, kRingSize);
  for (int i = 0; i < kRingSize; ++i) {
    for (int j = 0; j < kRingSize; ++j) {
      const int y = i - kRingSize / 2;
      const int x = j - kRingSize / 2;
      const int d2 = x * x + y * y;
      // Comparing squared distances avoids a root: 50 pixels right of the centre gives 2500,
      // between 48 * 48 = 2304 and 64 * 64 = 4096, so it is on the ring.
      if (d2 < kInner * kInner || d2 > kOuter * kOuter) {
        m_RingImage.SetRGB(j, i, bg.Red(), bg.Green(), bg.Blue());
        continue;
      }
      int r, g, b;
      ruvoColor::HSVToRGB(RingHue(y, x), 255, 255, r, g, b);
      // Pixels exactly on either radius are mixed half and half with the background.
      if (d2 == kInner * kInner || d2 == kOuter * kOuter) {
        r = (r + bg.Red()) / 2;
        g = (g + bg.Green()) / 2;
        b = (b + bg.Blue()) / 2;
      }
      m_RingImage.SetRGB(j,
                         i,
                         static_cast<unsigned char>(r),
                         static_cast<unsigned char>(g),
                         static_cast<unsigned char>(b));
    }
  }
}

void ruvoGUIColorWidget::BuildSquare()
{
  for (int i = 0; i < kSquare; ++i) {
    for (int j = 0; j < kSquare; ++j) {
      int r, g, b;
      // Saturation grows to the right and value falls downwards. The top left pixel is saturation
      // 0, value 255; column 33 gives 33 * 255 / 67 = 125 and row 33 gives 129, both cut to whole
      // numbers.
      ruvoColor::HSVToRGB(m_Color.h,
                          static_cast<int>(j * 255.0 / kSquare),
                          static_cast<int>(255.0 - i * 255.0 / kSquare),
                          r,
                          g,
                          b);
      m_RingImage.SetRGB(j + kSquareOffset,
                         i + kSquareOffset,
                         static_cast<unsigned char>(r),
                         static_cast<unsigned char>(g),
                         static_cast<unsigned char>(b));
    }
  }
  // OnPaint draws the bitmap, not the image, so it must be made again after each change to the
  // pixels.
  m_RingBitmap = wxBitmap(m_RingImage);
}

void ruvoGUIColorWidget::BuildBar()
{
  wxImage image(kBarW, kBarH);
  // The alpha is left at 0 because the transparency of each row is passed separately, as the
  // blending weight.
  const ruvoColor opaque(m_Color.r, m_Color.g, m_Color.b, 0);
  for (int i = 0; i < kBarH; ++i) {
    int level = 0;
    // Rows 0 to 5 have level 0 and rows from 118 on have 255. Between them it rises evenly: row 61
    // gives 56 / 113 * 255 = 126.
    if (i >= kBarH - 2 * kMarker) {
      level = 255;
    } else if (i > kMarker) {
      level = static_cast<int>(static_cast<double>(i - kMarker) / (kBarH - 3 * kMarker) * 255.0);
    }
    for (int j = 0; j < kBarW; ++j) {
      const ruvoColor p = ruvoGUIColorSwatch::OverCheckerboard(opaque, i, j, level / 255.0);
      image.SetRGB(j,
                   i,
                   static_cast<unsigned char>(p.r),
                   static_cast<unsigned char>(p.g),
                   static_cast<unsigned char>(p.b));
    }
  }
  m_BarBitmap = wxBitmap(image);
}

void ruvoGUIColorWidget::PlaceMarkers()
{
  // Inverse of the ring's hue formula, at radius 56, midway between the two edges. Hue 90 gives
  // angle 0 and the point (142, 64).
  const double angle = (m_Color.h - 90) * kTurn / 360.0;
  m_HueMarker = wxPoint(static_cast<int>(std::cos(angle) * 56.0 + kCentreX),
                        static_cast<int>(std::sin(angle) * 56.0 + kCentreY));
  // Value is measured from the bottom edge: saturation and value 255 give (119, 30), the top right
  // corner, and 0 for both gives (52, 97).
  m_SVMarker = wxPoint(static_cast<int>(m_Color.s / 255.0 * kSquare + kSquareX),
                       static_cast<int>(kSquare + kSquareY - m_Color.v / 255.0 * kSquare));
  // The marker's centre travels from y 5 at alpha 0 to y 123 at alpha 255.
  m_AlphaMarker = wxPoint(kBarX + kBarW / 2,
                          static_cast<int>((kBarH - 2 * kMarker) * m_Color.a / 255.0 + kMarker));
}

void ruvoGUIColorWidget::UpdateColor(bool notify)
{
  // This test must come before m_PreviousColor is overwritten below. Saturation, value and alpha
  // do not affect the square's pixels, so they need no rebuild.
  if (m_Color.h != m_PreviousColor.h) {
    BuildSquare();
  }
  BuildBar();
  m_PreviousColor = m_Color;
  // The entries are direct children: this transfers to exactly them.
  TransferDataToWindow();
  m_CurrentSwatch->SetColor(m_Color);
  PlaceMarkers();
  // No erasing is needed to move the hue marker: it reaches 56 + 5 pixels from the centre, inside
  // the ring picture that OnPaint draws again first.
  Refresh(false);
  // Told last, so a listener that reads the widget finds it fully updated. The event lives on the
  // stack and is valid only during the call.
  if (notify && m_Listener) {
    ruvoEvent e(this, GetId(), 0);
    m_Listener->OnEvent(&e);
  }
}

void ruvoGUIColorWidget::OnPaint(wxPaintEvent& /*event*/)
{
  wxPaintDC dc(this);
  dc.DrawBitmap(m_BarBitmap, kBarX, 0);
  dc.DrawBitmap(m_RingBitmap, kRingX, 0);
  dc.SetPen(wxPen(*wxBLACK, 1));
  dc.SetBrush(*wxWHITE_BRUSH);
  for (const wxPoint& p : { m_HueMarker, m_SVMarker, m_AlphaMarker }) {
    dc.DrawCircle(p, kMarker);
  }
}

void ruvoGUIColorWidget::OnLeftDown(wxMouseEvent& event)
{
  const int x = event.GetX();
  const int y = event.GetY();
  const int dx = x - kCentreX;
  const int dy = y - kCentreY;
  const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
  // The square's marker is tested before the ring because it can overlap it. With the marker at
  // (52, 30), a press at (48, 26) is about 54 pixels from the centre, within the ring's radii, yet
  // grabs the marker.
  if ((std::abs(x - m_SVMarker.x) <= kMarker && std::abs(y - m_SVMarker.y) <= kMarker) ||
      (x > kSquareX && x < kSquareX + kSquare && y > kSquareY && y < kSquareY + kSquare)) {
    m_DragMode = DRAG_SV;
  } else if (d > kInner && d < kOuter) {
    m_DragMode = DRAG_HUE;
  } else if (x > kBarX && x < kBarX + kBarW && y > 0 && y < kBarH) {
    m_DragMode = DRAG_ALPHA;
  } else {
    return;
  }
  // With the mouse captured, motion and the release still arrive when the pointer leaves the
  // widget.
  if (!HasCapture()) {
    CaptureMouse();
  }
  // Applies the pressed point at once, so a click without any motion also sets the colour.
  Drag(x, y);
}

void ruvoGUIColorWidget::OnMotion(wxMouseEvent& event)
{
  if (m_DragMode != DRAG_NONE) {
    Drag(event.GetX(), event.GetY());
  }
}

void ruvoGUIColorWidget::OnLeftUp(wxMouseEvent& /*event*/)
{
  // The release may belong to a press that started no drag, and wxWidgets does not allow releasing
  // a capture that is not held.
  if (HasCapture()) {
    ReleaseMouse();
  }
  EndDrag();
}

void ruvoGUIColorWidget::OnCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
  // The capture is already gone here, so it must not be released again; wxWidgets expects a window
  // that captures the mouse to handle this event.
  EndDrag();
}

void ruvoGUIColorWidget::EndDrag()
{
  // Keeps a release without a drag, or one that follows a lost capture, from notifying.
  if (m_DragMode == DRAG_NONE) {
    return;
  }
  m_DragMode = DRAG_NONE;
  UpdateColor(true);
}

void ruvoGUIColorWidget::Drag(int x, int y)
{
  switch (m_DragMode) {
    case DRAG_HUE:
      // Measures the angle as the ring does, and the distance from the centre does not matter: a
      // pointer level with the centre on its right gives 0 + 90 = 90.
      m_Color.SetHSV(static_cast<int>(std::atan2(static_cast<double>(y - kCentreY),
                                                 static_cast<double>(x - kCentreX)) *
                                        360.0 / kTurn +
                                      90.0),
                     m_Color.s,
                     m_Color.v);
      break;
    case DRAG_SV: {
      // Clamping holds the colour at the edge while the pointer is outside the square. At x 85 the
      // share is 33 / 67, which gives saturation 125.
      const double s = std::clamp((x - kSquareX) / static_cast<double>(kSquare), 0.0, 1.0);
      const double v = std::clamp(1.0 - (y - kSquareY) / static_cast<double>(kSquare), 0.0, 1.0);
      m_Color.SetHSV(m_Color.h, static_cast<int>(s * 255.0), static_cast<int>(v * 255.0));
      break;
    }
    case DRAG_ALPHA: {
      // Undoes the alpha marker's placement: y 64 gives 59 / 118 = 0.5 and so alpha 127, the
      // fraction being cut.
      const double level =
        std::clamp((y - kMarker) / static_cast<double>(kBarH - 2 * kMarker), 0.0, 1.0);
      m_Color.SetRGB(m_Color.r, m_Color.g, m_Color.b, static_cast<int>(level * 255.0));
      break;
    }
    default:
      return;
  }
  UpdateColor(false);
}

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUIColorWidget, wxPanel)
  EVT_PAINT(ruvoGUIColorWidget::OnPaint)
  EVT_LEFT_DOWN(ruvoGUIColorWidget::OnLeftDown)
  EVT_LEFT_UP(ruvoGUIColorWidget::OnLeftUp)
  EVT_MOTION(ruvoGUIColorWidget::OnMotion)
  EVT_MOUSE_CAPTURE_LOST(ruvoGUIColorWidget::OnCaptureLost)
wxEND_EVENT_TABLE()
