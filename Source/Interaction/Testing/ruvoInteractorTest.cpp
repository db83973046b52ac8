/*
 * Tests when an interaction starts and stops, and what the interactor reports meanwhile. Events
 * from the host enter one of two mice, both observed by the same interactor, and a recorder
 * collects what the interactor sends on. Start button, modifier mask and bound device decide
 * whether a press starts an interaction; the matching release ends it. The second mouse is there
 * to show that a foreign device is refused.
 */
#include "ruvoInteractor.h"
#include "ruvoDeviceButtonsPadMouse.h"
#include "ruvoEventInteraction.h"
#include "ruvoIds.h"

#include "ruvoInteractionTestRecorder.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {
class TestInteractor : public ruvoInteractor
{
public:
  ruvoObjectMacro(TestInteractor, ruvoInteractor);
};

// An interactor subscribed to a mouse, with a recorder on its MCH_UP.
class InteractorTest : public testing::Test
{
protected:
  void SetUp() override
  {
    Mouse = ruvoDeviceButtonsPadMouse::New();
    Mouse->Register(nullptr);
    Other = ruvoDeviceButtonsPadMouse::New();
    Other->Register(nullptr);
    Interactor = TestInteractor::New();
    Interactor->Register(nullptr);
    Mouse->AddObserver(Interactor, MCH_INPUT);
    // Both mice reach the interactor, so only its own rules can decide which one it obeys.
    Other->AddObserver(Interactor, MCH_INPUT);
    Interactor->AddObserver(&Up);
  }
  void TearDown() override
  {
    Mouse->RemoveObserver(Interactor);
    Other->RemoveObserver(Interactor);
    Interactor->UnRegister(nullptr);
    Other->UnRegister(nullptr);
    Mouse->UnRegister(nullptr);
  }
  // What the host hands its mouse.
  void Send(ruvoDeviceButtonsPadMouse* mouse, int id, int button, int modifiers = 0)
  {
    ruvoEventInteraction e;
    e.SetSender(&Host);
    e.SetId(id);
    e.SetButton(button);
    e.SetModifiers(modifiers);
    // A fixed position, which the test of the forwarded press looks for in the recorded copy.
    e.Set2DPosition(40, 30);
    e.SetChannel(MCH_OUTPUT);
    mouse->OnEvent(&e);
  }
  void Down(int button, int modifiers = 0, ruvoDeviceButtonsPadMouse* m = nullptr)
  {
    // Without a mouse argument the event goes through Mouse, the one the interactor normally
    // obeys.
    Send(m ? m : Mouse, ruvoDeviceButtonsPadMouse::GetButtonDownId(), button, modifiers);
  }
  void Release(int button, ruvoDeviceButtonsPadMouse* m = nullptr)
  {
    Send(m ? m : Mouse, ruvoDeviceButtonsPadMouse::GetButtonUpId(), button);
  }

  int Host = 0;
  ruvoDeviceButtonsPadMouse* Mouse = nullptr;
  ruvoDeviceButtonsPadMouse* Other = nullptr;
  TestInteractor* Interactor = nullptr;
  ruvoInteractionRecorder Up;
};

TEST_F(InteractorTest, AnyButtonStartsAndItsReleaseStops)
{
  // -1 accepts any button; GetCurrentButton uses the same value for no button once the interaction
  // has stopped.
  Interactor->SetStartButton(-1);
  Down(2);
  EXPECT_TRUE(Interactor->IsInteracting(Mouse));
  EXPECT_EQ(Interactor->GetCurrentButton(), 2);
  // A second press before the release is not a new start.
  Down(2);
  // One release is enough even after two presses, since presses are not counted.
  Release(2);
  EXPECT_FALSE(Interactor->IsInteracting());
  EXPECT_EQ(Interactor->GetCurrentButton(), -1);
  // The order is part of the contract: the button event comes before the start or stop it causes.
  // The repeated press leaves no trace, not even a second BUTTON_DOWN.
  EXPECT_EQ(Up.Ids(),
            (std::vector<int>{ ruvoInteractor::BUTTON_DOWN,
                               ruvoInteractor::INTERACTION_STARTED,
                               ruvoInteractor::BUTTON_UP,
                               ruvoInteractor::INTERACTION_STOPPED }));
  // The forwarded press is a copy of the device event, sent by the interactor.
  const ruvoInteractionRecord& press = Up.Events[0];
  // Senders are compared as untyped addresses, so the pointer goes through ruvoAgent first: a base
  // class may lie at another address than the full object.
  EXPECT_EQ(press.Sender, static_cast<void*>(static_cast<ruvoAgent*>(Interactor)));
  EXPECT_EQ(press.Channel, MCH_UP);
  EXPECT_TRUE(press.IsInteraction);
  EXPECT_EQ(press.Button, 2);
  EXPECT_EQ(press.X, 40);
  EXPECT_EQ(press.Y, 30);
}

TEST_F(InteractorTest, StartConditions)
{
  struct Case
  {
    int StartButton;
    int Mask;
    int Button;
    int Modifiers;
    bool Starts;
  };
  // A press starts when the button fits and the modifiers contain every bit of the mask; extra
  // bits do no harm. With mask 3, modifiers 2 lack bit 1 and fail, while 7 contains both and
  // starts. Mask 0 asks for nothing, so modifiers 4 pass.
  const Case cases[] = {
    { 0, 0, 0, 0, true }, { 0, 0, 2, 0, false }, { 1, 0, 1, 4, true }, { 0, 2, 0, 0, false },
    { 0, 2, 0, 2, true }, { 0, 3, 0, 2, false }, { 0, 3, 0, 7, true }, { -1, 1, 1, 1, true },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start button " << c.StartButton << " mask " << c.Mask
                                    << " button " << c.Button << " modifiers " << c.Modifiers);
    Interactor->SetStartButton(c.StartButton);
    Interactor->SetModifiersMask(c.Mask);
    Up.Events.clear();
    Down(c.Button, c.Modifiers);
    EXPECT_EQ(Interactor->IsInteracting(), c.Starts);
    EXPECT_EQ(Up.Count(ruvoInteractor::INTERACTION_STARTED), c.Starts ? 1 : 0);
    // Only a started interaction is released: it must be idle again for the next row, and a
    // release while idle would log a warning.
    if (c.Starts) {
      EXPECT_EQ(Interactor->GetCurrentModifiers(), c.Modifiers);
      Release(c.Button);
      EXPECT_FALSE(Interactor->IsInteracting());
    }
  }
}

TEST_F(InteractorTest, ReleaseWhileIdleWarnsOnceAndSendsNothing)
{
  ruvoTestLog log;
  Release(0);
  const std::string warning = "Warning in: Source/Interaction/ruvoInteractor, line 202\n"
                              "StopInteraction without a StartInteraction or stopped by wrong "
                              "device.\n";
  EXPECT_TRUE(log.Contains(warning));
  // The first and the last occurrence are the same, so the warning was logged exactly once.
  EXPECT_EQ(log.Text().find(warning), log.Text().rfind(warning));
  EXPECT_TRUE(Up.Events.empty());
}

TEST_F(InteractorTest, ABoundDeviceRefusesOthers)
{
  // Bound instead of subscribed: SetDevice subscribes it itself.
  Mouse->RemoveObserver(Interactor);
  // Binding also subscribes the interactor to the mouse, or the press on Mouse further down would
  // never arrive. Other is still subscribed from SetUp, so its press does arrive and is turned
  // down.
  EXPECT_TRUE(Interactor->SetDevice(Mouse));
  Down(0, 0, Other);
  EXPECT_FALSE(Interactor->IsInteracting());
  Down(0);
  EXPECT_TRUE(Interactor->IsInteracting(Mouse));
  // A release from another device does not stop it.
  {
    // Each release gets a log of its own, so the warning caused by the wrong device cannot be
    // mistaken for one from the right device.
    ruvoTestLog log;
    Release(0, Other);
    EXPECT_TRUE(log.Contains("stopped by wrong device."));
  }
  EXPECT_TRUE(Interactor->IsInteracting(Mouse));
  {
    ruvoTestLog log;
    Release(0);
    EXPECT_FALSE(Interactor->IsInteracting());
    EXPECT_FALSE(log.Contains("Warning in:"));
  }
  // The bound device stays the interactor's device after the stop.
  EXPECT_EQ(Interactor->GetDevice(), Mouse);
  // Passing null unbinds the device; the result is false although the device has been cleared.
  EXPECT_FALSE(Interactor->SetDevice(nullptr));
  EXPECT_EQ(Interactor->GetDevice(), nullptr);
}

TEST_F(InteractorTest, DoubleClickStartsAndTheFollowingReleaseStops)
{
  // A double click takes the place of a press, so the release after it finds an interaction to
  // stop and there is exactly one start and one stop.
  Send(Mouse, ruvoDeviceButtonsPadMouse::GetMouseDClickId(), 0);
  EXPECT_TRUE(Interactor->IsInteracting(Mouse));
  // Moves and wheel turns are not start or stop events.
  Send(Mouse, ruvoDeviceButtonsPadMouse::GetMouse2DMoveId(), 0);
  Send(Mouse, ruvoDeviceButtonsPadMouse::GetMouseWheelId(), 0);
  Release(0);
  EXPECT_FALSE(Interactor->IsInteracting());
  EXPECT_EQ(Up.Count(ruvoInteractor::INTERACTION_STARTED), 1);
  EXPECT_EQ(Up.Count(ruvoInteractor::INTERACTION_STOPPED), 1);
}
} // namespace
