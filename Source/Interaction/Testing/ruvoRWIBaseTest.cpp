/*
 * Feeds made-up wx events straight to a host window and checks what comes out at its far ends:
 * framework events at the mouse device, VTK events once an interactor style is set, timer ticks,
 * drawn pixels and movie files. The fixture builds a shown frame with a host and a mouse whose
 * events land in a recorder, and its Send helpers deliver events synchronously, so a test can read
 * the recorder on the next line. Tests that draw hand a small scene to the host and must call
 * Initialize before they look at sizes or pixels. The last two tests use a host without any parent
 * window and release it by hand.
 */
#include "ruvoRWIBase.h"
#include "ruvoDeviceButtonsPadMouse.h"
#include "ruvoEvent.h"
#include "ruvoEventInteraction.h"
#include "ruvoIds.h"
#include "ruvoInteractorCameraMove.h"
#include "vtkRUVOLogOutputWindow.h"

#include "ruvoInteractionTestRecorder.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"
#include "ruvoViewTestSupport.h"

#include <gtest/gtest.h>

#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkCommand.h>
#include <vtkImageData.h>
#include <vtkInteractorStyleUser.h>
#include <vtkMath.h>
#include <vtkPNGReader.h>
#include <vtkPlaneSource.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkRendererCollection.h>
#include <vtkSmartPointer.h>
#include <vtkWindowToImageFilter.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include <wx/debug.h>
#include <wx/frame.h>
#include <wx/stopwatch.h>

#include <ftw.h>
#include <unistd.h>

namespace {
using ruvoViewTesting::PumpUntil;
using ruvoViewTesting::StartGUI;

// The condition is never met, so the wait lasts the full ms. Tests use it to show that nothing
// more happens in that time.
void PumpFor(long ms)
{
  PumpUntil([] { return false; }, ms);
}

// Callback for nftw. A non-zero result from remove ends the walk, and a folder can only be removed
// once it is empty, so the walk has to visit contents before their folder.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
  return std::remove(path);
}

// A host of 512 x 384 in a shown frame, with a mouse that records its input.
class RWIBaseTest : public testing::Test
{
protected:
  // Each ASSERT leaves SetUp at once and the test body is then skipped, but TearDown still runs.
  // It may therefore find Frame or Mouse still null.
  void SetUp() override
  {
    ASSERT_TRUE(StartGUI());
    Frame = new wxFrame(nullptr, wxID_ANY, "host", wxDefaultPosition, wxSize(600, 500));
    Host = new ruvoRWIBase(Frame);
    Host->SetSize(0, 0, 512, 384);
    Frame->Show();
    Host->Show();
    ASSERT_TRUE(PumpUntil([this] { return Host->IsShownOnScreen(); }));
    // The size as the window reports it, whatever the frame made of it.
    SendSize(512, 384);
    Mouse = ruvoDeviceButtonsPadMouse::New();
    // The fixture's own reference, given back in TearDown. It keeps Mouse usable when a test takes
    // it away from the host with SetMouse(nullptr).
    Mouse->Register(nullptr);
    Mouse->AddObserver(&Input, MCH_INPUT);
    Host->SetMouse(Mouse);
    // Input is dropped while the host is disabled, so every test starts from the enabled state.
    Host->Enable();
  }
  void TearDown() override
  {
    if (Frame != nullptr) {
      // wx puts off the deletion of a top-level window, so the yield is what lets the frame and
      // the host inside it go before the mouse is released.
      Frame->Destroy();
      ruvoTestYield();
    }
    if (Mouse != nullptr) { // null when the display could not be opened
      Mouse->UnRegister(nullptr);
    }
  }
  // Only the event carries the size; the native window keeps the one it has. This lets a test
  // check the reaction to a size without waiting for a layout.
  void SendSize(int w, int h)
  {
    wxSizeEvent e(wxSize(w, h), Host->GetId());
    e.SetEventObject(Host);
    Host->GetEventHandler()->ProcessEvent(e);
  }
  // The modifiers are a bit mask: 1 for shift, 2 for control, 4 for alt, so 5 means shift and alt.
  // The rotation counts in units of the wheel delta, so 240 is two notches forward.
  void SendMouse(wxEventType type, int x, int y, int modifiers = 0, int rotation = 0)
  {
    wxMouseEvent e(type);
    e.SetEventObject(Host);
    e.m_x = x;
    e.m_y = y;
    e.m_shiftDown = (modifiers & 1) != 0;
    e.m_controlDown = (modifiers & 2) != 0;
    e.m_altDown = (modifiers & 4) != 0;
    e.m_wheelRotation = rotation;
    e.m_wheelDelta = 120;
    Host->GetEventHandler()->ProcessEvent(e);
  }
  // Only the key code is filled in; modifiers and position keep the defaults of wxKeyEvent.
  void SendKey(wxEventType type, int code)
  {
    wxKeyEvent e(type);
    e.SetEventObject(Host);
    e.m_keyCode = code;
    Host->GetEventHandler()->ProcessEvent(e);
  }
  // A render window with a red square (half the view's height) on black.
  vtkSmartPointer<vtkRenderWindow> Scene()
  {
    vtkSmartPointer<vtkRenderWindow> window;
    // Takes over the reference that NewRenderWindow returns. A plain assignment would add a second
    // one, and the test that expects a count of 1 after its host is gone would fail.
    window.TakeReference(ruvoRWIBase::NewRenderWindow());
    auto renderer = vtkSmartPointer<vtkRenderer>::New();
    renderer->SetBackground(0, 0, 0);
    auto plane = vtkSmartPointer<vtkPlaneSource>::New();
    auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
    mapper->SetInputConnection(plane->GetOutputPort());
    auto actor = vtkSmartPointer<vtkActor>::New();
    actor->SetMapper(mapper);
    actor->GetProperty()->SetColor(1, 0, 0);
    // With full ambient and no diffuse light the square keeps its exact colour whatever the lights
    // do, so pixel checks can use fixed limits.
    actor->GetProperty()->SetAmbient(1);
    actor->GetProperty()->SetDiffuse(0);
    renderer->AddActor(actor);
    renderer->GetActiveCamera()->ParallelProjectionOn();
    renderer->GetActiveCamera()->SetPosition(0, 0, 10);
    // The parallel scale is half the visible height, so the view is 2 units high. The plane
    // source's default square of 1 unit fills half of that.
    renderer->GetActiveCamera()->SetParallelScale(1);
    window->AddRenderer(renderer);
    return window;
  }

  // Null until SetUp gets that far, which is how TearDown knows what there is to take down.
  wxFrame* Frame = nullptr;
  ruvoRWIBase* Host = nullptr;
  ruvoDeviceButtonsPadMouse* Mouse = nullptr;
  // Observes Mouse for the whole test. Being a member, it is still there when TearDown releases
  // the mouse.
  ruvoInteractionRecorder Input;
};
} // namespace

namespace {
// wx counts y from the top and the framework from the bottom, so the expected value is height - 1
// - y. With a height of 384, y = 0 becomes 383, y = 9 becomes 374 and y = 383 becomes 0.
TEST_F(RWIBaseTest, MouseEventsBecomeInteractionEventsWithYUpward)
{
  const int down = ruvoDeviceButtonsPadMouse::GetButtonDownId();
  const int up = ruvoDeviceButtonsPadMouse::GetButtonUpId();
  // One input event and the single framework event it must turn into. X and the modifier mask are
  // expected to come through unchanged.
  struct Case
  {
    wxEventType Type;
    int X, Y, Modifiers;
    int Id, Button;
    double ExpectedY;
  };
  // The rows run in order on one host, and each press or double click is followed by its release.
  // Keep the pairs together, since the check after the loop expects no capture to be left.
  const Case cases[] = {
    { wxEVT_LEFT_DOWN, 5, 0, 0, down, 0, 383 },
    { wxEVT_LEFT_UP, 5, 383, 0, up, 0, 0 },
    { wxEVT_MIDDLE_DOWN, 100, 100, 1, down, 1, 283 },
    { wxEVT_MIDDLE_UP, 100, 100, 2, up, 1, 283 },
    { wxEVT_RIGHT_DOWN, 7, 9, 3, down, 2, 374 },
    { wxEVT_RIGHT_UP, 7, 9, 4, up, 2, 374 },
    { wxEVT_LEFT_DCLICK, 1, 2, 0, ruvoDeviceButtonsPadMouse::GetMouseDClickId(), 0, 381 },
    { wxEVT_LEFT_UP, 1, 2, 0, up, 0, 381 },
    { wxEVT_MOTION, 30, 40, 5, ruvoDeviceButtonsPadMouse::GetMouse2DMoveId(), 0, 343 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "event " << c.Type << " at " << c.X << ", " << c.Y);
    // Drops the event of the row before, so that the size check and index 0 speak of this row
    // alone.
    Input.Events.clear();
    SendMouse(c.Type, c.X, c.Y, c.Modifiers);
    // Has to be an ASSERT, because the next line takes element 0 and would read past the end of an
    // empty list.
    ASSERT_EQ(Input.Events.size(), 1u);
    const ruvoInteractionRecord& r = Input.Events[0];
    EXPECT_EQ(r.Id, c.Id);
    EXPECT_TRUE(r.IsInteraction);
    EXPECT_EQ(r.Button, c.Button);
    EXPECT_EQ(r.Modifiers, c.Modifiers);
    EXPECT_EQ(r.X, c.X);
    EXPECT_EQ(r.Y, c.ExpectedY);
    EXPECT_EQ(ruvoDevice::FromSender(r.Sender), Mouse);
    // The mouse knows the host that sent it.
    EXPECT_EQ(Mouse->GetRWI(), static_cast<vtkRenderWindowInteractor*>(Host));
  }
  EXPECT_FALSE(Host->HasCapture());
}

// Three motions give two events, because the second repeats the position of the first. A move by
// one pixel in x is enough to count again.
TEST_F(RWIBaseTest, MotionAtTheSamePlaceIsOneEventAndWheelCarriesItsRotation)
{
  SendMouse(wxEVT_MOTION, 10, 10);
  SendMouse(wxEVT_MOTION, 10, 10);
  SendMouse(wxEVT_MOTION, 11, 10);
  EXPECT_EQ(Input.Count(ruvoDeviceButtonsPadMouse::GetMouse2DMoveId()), 2);

  struct Wheel : ruvoObserver
  {
    void OnEvent(ruvoEventBase* e) override
    {
      if (e->GetId() == ruvoDeviceButtonsPadMouse::GetMouseWheelId()) {
        // The event data is read as a double and copied during the call, so the list does not
        // depend on the event afterwards.
        Rotations.push_back(*static_cast<double*>(e->GetData()));
      }
    }
    std::vector<double> Rotations;
  } wheel;
  Mouse->AddObserver(&wheel, MCH_INPUT);
  SendMouse(wxEVT_MOUSEWHEEL, 20, 20, 0, 240);
  SendMouse(wxEVT_MOUSEWHEEL, 20, 20, 0, -120);
  // The observer is a local while Mouse lives on until TearDown, so it has to be taken off before
  // the test returns.
  Mouse->RemoveObserver(&wheel);
  // The rotation arrives as wx reports it, sign included and not divided by the delta of 120: two
  // notches forward stay 240, one back stays -120.
  EXPECT_EQ(wheel.Rotations, (std::vector<double>{ 240, -120 }));
}

// Anything other than a char event is stored as -1. Comparing the whole list with a single 'a'
// thus also proves that key down and key up send nothing at all on this channel.
TEST_F(RWIBaseTest, CharsGoToTheMouseAndKeysDoNot)
{
  struct Chars : ruvoObserver
  {
    void OnEvent(ruvoEventBase* e) override
    {
      ruvoEvent* ev = ruvoEvent::SafeDownCast(e);
      Codes.push_back(ev != nullptr &&
                          e->GetId() == ruvoDeviceButtonsPadMouse::GetMouseCharEventId()
                        ? ev->GetArg()
                        : -1);
    }
    std::vector<int> Codes;
  } chars;
  Mouse->AddObserver(&chars, MCH_INPUT);
  SendKey(wxEVT_KEY_DOWN, 'A');
  SendKey(wxEVT_CHAR, 'a');
  SendKey(wxEVT_KEY_UP, 'A');
  Mouse->RemoveObserver(&chars);
  EXPECT_EQ(chars.Codes, (std::vector<int>{ 'a' }));
}

// A capture-lost event has no position of its own, so the release must use the one of the last
// motion, (60, 70), and not that of the press at (50, 50). In upward y that is 383 - 70 = 313.
TEST_F(RWIBaseTest, LosingTheCaptureReleasesTheLeftButtonWhereThePointerWas)
{
  SendMouse(wxEVT_LEFT_DOWN, 50, 50);
  EXPECT_TRUE(Host->HasCapture());
  SendMouse(wxEVT_MOTION, 60, 70);
  // Forgets the press and the motion, so the release caused by the lost capture is the only record
  // left to check.
  Input.Events.clear();
  // Gives up the real capture first. Processing a made-up event does not change what wx believes
  // about the capture.
  Host->ReleaseMouse();
  wxMouseCaptureLostEvent lost(Host->GetId());
  lost.SetEventObject(Host);
  Host->GetEventHandler()->ProcessEvent(lost);
  ASSERT_EQ(Input.Events.size(), 1u);
  EXPECT_EQ(Input.Events[0].Id, ruvoDeviceButtonsPadMouse::GetButtonUpId());
  EXPECT_EQ(Input.Events[0].Button, 0);
  EXPECT_EQ(Input.Events[0].X, 60);
  EXPECT_EQ(Input.Events[0].Y, 383 - 70);
}

// The click is a command event, which wx passes up through the parents, so a handler on the frame
// sees it. Of press, release and motion only the press may count, hence 1.
TEST_F(RWIBaseTest, APressTellsTheParentsThatTheViewWasClicked)
{
  int clicks = 0;
  Frame->Bind(
    wxEVT_BUTTON,
    [&clicks, this](wxCommandEvent& e) {
      // The comparison adds 1 only if the host is the sender. The cast picks the wx base of a
      // class that also derives from a VTK one, so that the two pointers are comparable.
      clicks += e.GetEventObject() == static_cast<wxObject*>(Host);
    },
    VIEW_CLICKED);
  SendMouse(wxEVT_RIGHT_DOWN, 3, 3);
  SendMouse(wxEVT_RIGHT_UP, 3, 3);
  SendMouse(wxEVT_MOTION, 4, 4);
  EXPECT_EQ(clicks, 1);
}

// Covers the two ways to silence the host. In the disabled part the press must not take the
// capture either, or the pointer would stay bound to a window that ignores it.
TEST_F(RWIBaseTest, NothingIsSentWhileDisabledOrWithoutAMouse)
{
  Host->Disable();
  SendMouse(wxEVT_LEFT_DOWN, 5, 5);
  SendMouse(wxEVT_MOTION, 6, 6);
  SendKey(wxEVT_CHAR, 'x');
  EXPECT_FALSE(Host->HasCapture());
  Host->Enable();
  // Input goes on observing the mouse, which the fixture keeps alive, so an event that still
  // reached it would be recorded.
  Host->SetMouse(nullptr);
  SendMouse(wxEVT_LEFT_DOWN, 5, 5);
  SendMouse(wxEVT_LEFT_UP, 5, 5);
  EXPECT_TRUE(Input.Events.empty());
}

// Setting a style sends input to VTK observers in place of the mouse device, and clearing it
// switches back. Both directions are checked on the same host.
TEST_F(RWIBaseTest, AStyleSwitchesToVTKEvents)
{
  auto style = vtkSmartPointer<vtkInteractorStyleUser>::New();
  Host->SetInteractorStyle(style);
  EXPECT_TRUE(Host->GetUseVTKEvents());
  // Copy of the interactor's state at the time of one event. The interactor holds only the latest
  // values, so they have to be saved inside the callback.
  struct Seen
  {
    unsigned long Event;
    int X, Y, Control, Shift;
    char Key;
  };
  std::vector<Seen> seen;
  auto record = vtkSmartPointer<vtkCallbackCommand>::New();
  record->SetClientData(&seen);
  // VTK takes a plain function pointer here, so the lambda can capture nothing and gets the list
  // through the client data. The cast of the caller holds because the command is added to the host
  // only.
  record->SetCallback([](vtkObject* caller, unsigned long event, void* client, void*) {
    auto* rwi = static_cast<vtkRenderWindowInteractor*>(caller);
    static_cast<std::vector<Seen>*>(client)->push_back({ event,
                                                         rwi->GetEventPosition()[0],
                                                         rwi->GetEventPosition()[1],
                                                         rwi->GetControlKey(),
                                                         rwi->GetShiftKey(),
                                                         rwi->GetKeyCode() });
  });
  for (unsigned long event : { vtkCommand::LeftButtonPressEvent,
                               vtkCommand::LeftButtonReleaseEvent,
                               vtkCommand::RightButtonPressEvent,
                               vtkCommand::MouseMoveEvent,
                               vtkCommand::CharEvent,
                               vtkCommand::KeyPressEvent,
                               vtkCommand::ConfigureEvent }) {
    Host->AddObserver(event, record);
  }
  // Modifier 2 is control and y = 0 is the top row, so the first record must show Control 1 and Y
  // 383. The release after it uses shift and the bottom row.
  SendMouse(wxEVT_LEFT_DOWN, 10, 0, 2);
  SendMouse(wxEVT_LEFT_UP, 10, 383, 1);
  SendMouse(wxEVT_RIGHT_DOWN, 1, 1);
  SendMouse(wxEVT_MOTION, 2, 2);
  SendMouse(wxEVT_MOUSEWHEEL, 2, 2, 0, 120);
  SendMouse(wxEVT_LEFT_DCLICK, 3, 3);
  SendKey(wxEVT_CHAR, 'q');
  SendKey(wxEVT_KEY_DOWN, 'Q');
  SendSize(512, 384);
  // Nine events go in and seven come out: the wheel and the double click must not show up as one
  // of the observed kinds, such as a second left press.
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0].Event, vtkCommand::LeftButtonPressEvent);
  EXPECT_EQ(seen[0].Y, 383);
  EXPECT_EQ(seen[0].Control, 1);
  EXPECT_EQ(seen[1].Event, vtkCommand::LeftButtonReleaseEvent);
  EXPECT_EQ(seen[1].Y, 0);
  EXPECT_EQ(seen[1].Shift, 1);
  EXPECT_EQ(seen[2].Event, vtkCommand::RightButtonPressEvent);
  EXPECT_EQ(seen[3].Event, vtkCommand::MouseMoveEvent);
  EXPECT_EQ(seen[3].X, 2);
  EXPECT_EQ(seen[3].Y, 381);
  EXPECT_EQ(seen[4].Event, vtkCommand::CharEvent);
  EXPECT_EQ(seen[4].Key, 'q');
  EXPECT_EQ(seen[5].Event, vtkCommand::KeyPressEvent);
  EXPECT_EQ(seen[6].Event, vtkCommand::ConfigureEvent);
  // No framework event in VTK mode.
  EXPECT_TRUE(Input.Events.empty());
  // Without a style the host is back to framework events, so the press and release that follow
  // give the two records counted at the end.
  Host->SetInteractorStyle(nullptr);
  EXPECT_FALSE(Host->GetUseVTKEvents());
  SendMouse(wxEVT_LEFT_DOWN, 10, 0);
  SendMouse(wxEVT_LEFT_UP, 10, 0);
  EXPECT_EQ(Input.Events.size(), 2u);
}

// A tick must reach VTK only with a style set and the host enabled. The first part sends ticks by
// hand, the rest lets real timers run in the event loop.
TEST_F(RWIBaseTest, TimersFireInVTKModeOnly)
{
  int fired = 0;
  auto count = vtkSmartPointer<vtkCallbackCommand>::New();
  count->SetClientData(&fired);
  count->SetCallback(
    [](vtkObject*, unsigned long, void* client, void*) { ++*static_cast<int*>(client); });
  Host->AddObserver(vtkCommand::TimerEvent, count);
  auto tick = [this] {
    // This timer is not started; it only lends the event its id and owner. One call of tick is
    // therefore exactly one timer event.
    wxTimer source(Host, 1001);
    wxTimerEvent e(source);
    Host->GetEventHandler()->ProcessEvent(e);
  };
  struct Case
  {
    bool VTKMode;
    bool Enabled;
    int Fired;
  };
  // One row where both conditions hold, then one with each of them missing. The last row leaves
  // the host disabled and without a style, so both are set again before the real timers.
  for (const Case& c : { Case{ true, true, 1 }, Case{ false, true, 0 }, Case{ true, false, 0 } }) {
    SCOPED_TRACE(testing::Message() << "VTK mode " << c.VTKMode << " enabled " << c.Enabled);
    fired = 0;
    Host->SetInteractorStyle(c.VTKMode ? vtkSmartPointer<vtkInteractorStyleUser>::New() : nullptr);
    if (c.Enabled) {
      Host->Enable();
    } else {
      Host->Disable();
    }
    tick();
    EXPECT_EQ(fired, c.Fired);
  }

  // The timer of CreateTimer runs once, 10 ms after it was made.
  Host->Enable();
  Host->SetInteractorStyle(vtkSmartPointer<vtkInteractorStyleUser>::New());
  fired = 0;
  EXPECT_EQ(Host->CreateTimer(VTKI_TIMER_FIRST), 1);
  EXPECT_TRUE(PumpUntil([&fired] { return fired > 0; }));
  // Ten times the 10 ms delay: a timer that repeated would have raised the count well above 1 by
  // then.
  PumpFor(100);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(Host->DestroyTimer(), 1);

  // Timers with ids: one shot and repeating, until destroyed.
  fired = 0;
  const int once = Host->CreateOneShotTimer(5);
  EXPECT_TRUE(Host->IsOneShotTimer(once));
  EXPECT_TRUE(PumpUntil([&fired] { return fired > 0; }));
  // Twelve times the 5 ms period, long enough for a wrongly repeating timer to show itself.
  PumpFor(60);
  EXPECT_EQ(fired, 1);
  // Destroying a one-shot timer that has already fired still has to report success.
  EXPECT_EQ(Host->DestroyTimer(once), 1);
  fired = 0;
  const int repeating = Host->CreateRepeatingTimer(5);
  // At least 3 and not exactly 3, since several ticks may arrive between two looks at the count.
  EXPECT_TRUE(PumpUntil([&fired] { return fired >= 3; }));
  EXPECT_EQ(Host->DestroyTimer(repeating), 1);
  // Taken after the timer is destroyed, so every later tick would show as a difference.
  const int after = fired;
  PumpFor(60);
  EXPECT_EQ(fired, after);
  // The observer stays on the host and counts into a local of this test. With no style set, timer
  // ticks no longer reach it.
  Host->SetInteractorStyle(nullptr);
}

// Covers the path from scene to pixels, and then that a size event is passed on to the render
// window.
TEST_F(RWIBaseTest, RendersTheSceneIntoTheWindow)
{
  vtkSmartPointer<vtkRenderWindow> window = Scene();
  Host->SetRenderWindow(window);
  Host->Initialize();
  EXPECT_TRUE(Host->HasNativeWindow());
  ASSERT_TRUE(Host->IsRenderingReady());
  EXPECT_EQ(window->GetSize()[0], 512);
  EXPECT_EQ(window->GetSize()[1], 384);
  Host->Render();
  // Which OpenGL the suite runs on (Mesa llvmpipe under Xvfb).
  const std::string capabilities = window->ReportCapabilities();
  // Cuts off the long list of extensions. If that heading is absent, find returns npos and substr
  // gives the whole text.
  std::cout << capabilities.substr(0, capabilities.find("OpenGL extensions")) << std::flush;

  auto capture = vtkSmartPointer<vtkWindowToImageFilter>::New();
  capture->SetInput(window);
  // Reads the back buffer, where the scene was just drawn. The front buffer can hold parts of
  // other windows lying on top.
  capture->ReadFrontBufferOff();
  capture->Update();
  vtkImageData* image = capture->GetOutput();
  int dims[3];
  image->GetDimensions(dims);
  // The sizes are asserted before any pixel is read, since the lambda below indexes the image with
  // fixed positions.
  ASSERT_EQ(dims[0], 512);
  ASSERT_EQ(dims[1], 384);
  auto pixel = [image](int x, int y, int c) {
    return static_cast<unsigned char*>(image->GetScalarPointer(x, y, 0))[c];
  };
  // The unit square of a view 2 high: red in the middle, black in the corners.
  EXPECT_GT(pixel(256, 192, 0), 200);
  EXPECT_LT(pixel(256, 192, 1), 50);
  EXPECT_LT(pixel(2, 2, 0), 50);
  EXPECT_LT(pixel(509, 381, 0), 50);
  // A height of 384 pixels shows 2 units, so the square is 192 pixels a side and covers 36864. The
  // tolerance of 2 * 192 + 4 = 388 leaves room for about one row and one column at the edges.
  int red = 0;
  for (int y = 0; y < dims[1]; ++y) {
    for (int x = 0; x < dims[0]; ++x) {
      red += pixel(x, y, 0) > 128 && pixel(x, y, 1) < 128;
    }
  }
  // About 192 x 192 pixels.
  EXPECT_NEAR(red, 192 * 192, 2 * 192 + 4);

  // A size event resizes the render window.
  SendSize(300, 200);
  EXPECT_EQ(window->GetSize()[0], 300);
  EXPECT_EQ(window->GetSize()[1], 200);
}

// The drag is 51 pixels, which gives -20 / 512 * 51 * 10 = -19.92 degrees. The camera starts at
// (0, 0, 10) and so ends near x = -3.41, z = 9.40. As y stays at 200, the turn is purely sideways.
TEST_F(RWIBaseTest, ADragOverTheWindowMovesTheCameraUnderThePointer)
{
  vtkSmartPointer<vtkRenderWindow> window = Scene();
  Host->SetRenderWindow(window);
  Host->Initialize();
  vtkCamera* camera = window->GetRenderers()->GetFirstRenderer()->GetActiveCamera();
  camera->ParallelProjectionOff();
  ruvoInteractorCameraMove* move = ruvoInteractorCameraMove::New();
  move->Register(nullptr);
  Mouse->AddObserver(move, MCH_INPUT);
  // Listens to the camera mover and not to the mouse, so it counts what the mover reports: one
  // CAMERA_MOVED for the whole drag.
  ruvoInteractionRecorder up;
  move->AddObserver(&up);

  // 51.2 pixels right on a 512 wide window: azimuth -20 / 512 * 51 * 10.
  SendMouse(wxEVT_LEFT_DOWN, 200, 200);
  SendMouse(wxEVT_MOTION, 251, 200);
  SendMouse(wxEVT_LEFT_UP, 251, 200);
  double position[3];
  camera->GetPosition(position);
  const double angle = vtkMath::RadiansFromDegrees(-20.0 / 512 * 51 * 10);
  EXPECT_NEAR(position[0], 10 * std::sin(angle), 1e-6);
  EXPECT_NEAR(position[2], 10 * std::cos(angle), 1e-6);
  EXPECT_EQ(up.Count(CAMERA_MOVED), 1);
  EXPECT_EQ(move->GetRenderer(), window->GetRenderers()->GetFirstRenderer());

  // Taken off the mouse before the test gives up its reference, because Mouse outlives this test
  // body.
  Mouse->RemoveObserver(move);
  move->UnRegister(nullptr);
}

// Three frames come from three sources: 00000 from a direct save, 00001 from the drag, 00002 after
// recording was stopped and started again. Each save must also leave the anaglyph mode as it was.
TEST_F(RWIBaseTest, MovieFramesAreNumberedAndKeepTheUserStereoMode)
{
  // mkdtemp writes the name it picked over the X characters, so this has to be a writable array,
  // and the folder is copied from it only after the call.
  char pattern[] = "/tmp/ruvoMovieXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  vtkSmartPointer<vtkRenderWindow> window = Scene();
  Host->SetRenderWindow(window);
  Host->Initialize();
  window->SetStereoType(VTK_STEREO_ANAGLYPH);

  Host->SetStereoMovieDirectory((folder + "/").c_str());
  Host->SetStereoMovieRecording(true);
  Host->SaveStereoFrame();
  EXPECT_EQ(window->GetStereoType(), VTK_STEREO_ANAGLYPH);
  // A drag while recording saves a frame per motion; a plain move none.
  SendMouse(wxEVT_LEFT_DOWN, 10, 10);
  // The button is down here, so this motion saves a frame. The motion after the release must not.
  SendMouse(wxEVT_MOTION, 20, 20);
  SendMouse(wxEVT_LEFT_UP, 20, 20);
  SendMouse(wxEVT_MOTION, 30, 30);
  // The counter goes on across recordings.
  Host->SetStereoMovieRecording(false);
  Host->SetStereoMovieRecording(true);
  Host->SaveStereoFrame();
  EXPECT_EQ(Host->GetStereoFrameCounter(), 3);
  EXPECT_EQ(window->GetStereoType(), VTK_STEREO_ANAGLYPH);

  for (const char* name : { "movie_00000.png", "movie_00001.png", "movie_00002.png" }) {
    SCOPED_TRACE(name);
    const std::string path = folder + "/" + name;
    ASSERT_EQ(access(path.c_str(), R_OK), 0);
    auto reader = vtkSmartPointer<vtkPNGReader>::New();
    reader->SetFileName(path.c_str());
    reader->Update();
    int dims[3];
    reader->GetOutput()->GetDimensions(dims);
    // Left and right eye side by side.
    EXPECT_EQ(dims[0], 2 * 512);
    EXPECT_EQ(dims[1], 384);
  }
  // A fourth file would mean that the plain move, or the restart of the recording, had saved a
  // frame as well.
  EXPECT_NE(access((folder + "/movie_00003.png").c_str(), F_OK), 0);

  // A folder that is not there: the writer says so, the counter goes on.
  {
    ruvoTestLog log;
    Host->SetStereoMovieDirectory((folder + "/missing").c_str());
    // This attempt uses up number 3 although no file is written, so the counter reads 4
    // afterwards. The folder is given without a closing slash, and the logged path must still have
    // one before the file name.
    Host->SaveStereoFrame();
    EXPECT_TRUE(log.Contains("missing/movie_00003.png")) << log.Text();
  }
  EXPECT_EQ(Host->GetStereoFrameCounter(), 4);
  // FTW_DEPTH visits the files before their folder, which RemoveEntry needs, and FTW_PHYS keeps
  // the walk from following links. The 8 limits how many directories are held open.
  nftw(folder.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
}

// The render window outlives its host here. Deleting the host must cut the link to the interactor
// and drop its references, which leaves the local pointer as the only owner.
TEST_F(RWIBaseTest, AHostDestroyedBeforeItsRenderWindowLeavesItSafe)
{
  vtkSmartPointer<vtkRenderWindow> window = Scene();
  // A second host is used because this one is deleted by hand, while the fixture's own host goes
  // with its frame.
  ruvoRWIBase* second = new ruvoRWIBase(Frame);
  second->SetSize(0, 0, 64, 64);
  second->Show();
  ASSERT_TRUE(PumpUntil([second] { return second->IsShownOnScreen(); }));
  second->SetRenderWindow(window);
  second->Initialize();
  ASSERT_TRUE(second->IsRenderingReady());
  window->Render();
  // Opened before the delete, so that it also catches messages logged during the destruction.
  ruvoTestLog log;
  delete second;
  EXPECT_EQ(window->GetInteractor(), nullptr);
  EXPECT_EQ(window->GetReferenceCount(), 1);
  // Nothing to draw into: the render is skipped, not attempted.
  window->Render();
  EXPECT_FALSE(log.Contains("reference count")) << log.Text();
}

// Without a parent there is no native window to take a size from, and an unsized render window
// must come out of Initialize as 300 x 300. Initialize still marks the host as initialized and
// enabled.
TEST(RWIBaseWindowlessTest, InitializeGivesAnEmptyWindowItsDefaultSize)
{
  ASSERT_TRUE(StartGUI());
  ruvoRWIBase* host = ruvoRWIBase::New();
  EXPECT_STREQ(host->GetClassName(), "ruvoRWIBase");
  EXPECT_TRUE(host->IsA("vtkRenderWindowInteractor"));
  EXPECT_FALSE(host->GetUseVTKEvents());
  EXPECT_EQ(host->GetInteractorStyle(), nullptr);
  vtkSmartPointer<vtkRenderWindow> window;
  window.TakeReference(ruvoRWIBase::NewRenderWindow());
  host->SetRenderWindow(window);
  host->Initialize();
  EXPECT_EQ(window->GetSize()[0], 300);
  EXPECT_EQ(window->GetSize()[1], 300);
  // Both the wx and the VTK base have a GetSize, so the qualified name picks the size that VTK
  // stores.
  EXPECT_EQ(host->vtkRenderWindowInteractor::GetSize()[0], 300);
  EXPECT_TRUE(host->GetInitialized());
  EXPECT_TRUE(host->GetEnabled());
  // No window to draw into.
  EXPECT_FALSE(host->HasNativeWindow());
  {
    ruvoTestLog log;
    // Must log and return. wx runs the event loop, and a call that blocked here would hang the
    // test.
    host->Start();
    EXPECT_TRUE(log.Contains("ruvoRWIBase::Start() interactor cannot control event loop."));
  }
  // Window and interactor point at each other, so both ends of the link are cleared before the
  // host from New is given back.
  window->SetInteractor(nullptr);
  host->SetRenderWindow(nullptr);
  host->Delete();
}

// VTK's output window is one object for the whole process, and with a host made it must be the one
// that logs. The macro prints only while the global warning display is on, which is why that flag
// is checked first.
TEST(RWIBaseWindowlessTest, VTKOutputGoesToTheLogWithWarningsOn)
{
  ASSERT_TRUE(StartGUI());
  ruvoRWIBase* host = ruvoRWIBase::New();
  EXPECT_TRUE(vtkRUVOLogOutputWindow::SafeDownCast(vtkOutputWindow::GetInstance()) != nullptr);
  EXPECT_TRUE(vtkObject::GetGlobalWarningDisplay());
  ruvoTestLog log;
  vtkGenericWarningMacro("renderer trouble");
  EXPECT_TRUE(log.Contains("renderer trouble"));
  host->Delete();
}
} // namespace
