/*
 * Checks where a button's click ends up. The window id decides the way: ids in the widget range,
 * and for picture buttons the picture range too, are turned into an event for the listener, while
 * others travel on to the parent window. The event id, which can be changed later, is only what
 * the listener is told. The fixture records both ends, so a test can show that a click arrived at
 * one and not at the other.
 */
#include "ruvoGUIButton.h"
#include "ruvoGUIPicButton.h"
#include "ruvoPictureFactory.h"

#include "ruvoTestEventRecorder.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

namespace {
// XPM data: 3 pixels wide, 2 high, one colour, one character per pixel.
const char* const kPicture3x2[] = {
  "3 2 1 1",
  ". c #00FF00",
  "...",
  "...",
};

// Frame is the parent of the buttons the tests place in it and destroys them with itself, so tests
// need not delete those.
class ButtonTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ruvoTestStartWidgets());
    Frame = new wxFrame(nullptr, wxID_ANY, "buttons");
    Frame->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { ParentClicks.push_back(e.GetId()); });
  }
  void TearDown() override
  {
    // TearDown also runs when the assertion in SetUp fails, and Frame is then still null.
    if (Frame) {
      Frame->Destroy();
    }
    ruvoTestYield();
  }

  wxFrame* Frame = nullptr;
  std::vector<int> ParentClicks;
  ruvoTestEventRecorder Listener;
};
} // namespace

TEST_F(ButtonTest, ClickOnWidgetIdButtonTellsListenerItsEventId)
{
  ruvoGUIButton* button = new ruvoGUIButton(Frame, MINID + 5, "go");
  EXPECT_EQ(button->GetEventId(), MINID + 5);
  EXPECT_EQ(button->GetName(), "button");

  ruvoTestSendCommand(button, wxEVT_BUTTON); // no listener: nobody is told
  button->SetListener(&Listener);
  ruvoTestSendCommand(button, wxEVT_BUTTON);
  // Changes only the reported id; the window id stays MINID + 5, so the click still goes to the
  // listener.
  button->SetEventId(777);
  ruvoTestSendCommand(button, wxEVT_BUTTON);

  // Three clicks but two events, as the first came before a listener was set. ASSERT stops the
  // test before a missing event is indexed.
  ASSERT_EQ(Listener.Events.size(), 2u);
  EXPECT_EQ(Listener.Events[0].Id, MINID + 5);
  EXPECT_EQ(Listener.Events[0].Sender, static_cast<void*>(button));
  EXPECT_EQ(Listener.Events[0].Arg, 0);
  EXPECT_TRUE(Listener.Events[0].IsRuvoEvent);
  EXPECT_EQ(Listener.Events[1].Id, 777);
  // The click is consumed by the button.
  EXPECT_TRUE(ParentClicks.empty());
}

TEST_F(ButtonTest, ClickOutsideWidgetIdsGoesToTheParentWindows)
{
  ruvoGUIButton* button = new ruvoGUIButton(Frame, 500, "plain");
  button->SetListener(&Listener);
  ruvoTestSendCommand(button, wxEVT_BUTTON);
  EXPECT_TRUE(Listener.Events.empty());
  EXPECT_EQ(ParentClicks, std::vector<int>{ 500 });
}

TEST_F(ButtonTest, PictureButtonHandlesWidgetAndPictureIdsOnly)
{
  struct Case
  {
    int id;
    bool toListener;
  };
  // Both ends of each range are included: PIC_START + 9 still reaches the listener, PIC_START + 10
  // does not. The picture name is unknown in every case, so the routing does not depend on having
  // a picture.
  const Case cases[] = {
    { MINID, true },           { MAXID, true },          { PIC_START, true },
    { PIC_START + 9, true },   { ID_CLOSE_SASH, false }, // the roll-out's and named panel's id
    { PIC_START + 10, false }, { MINID - 1, false },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The recorders belong to the fixture and would otherwise carry the previous case's click into
    // this one.
    Listener.Events.clear();
    ParentClicks.clear();
    ruvoGUIPicButton* button = new ruvoGUIPicButton(Frame, "PIC_TEST_UNKNOWN", c.id, &Listener);
    ruvoTestSendCommand(button, wxEVT_BUTTON);
    if (c.toListener) {
      ASSERT_EQ(Listener.Ids(), std::vector<int>{ c.id });
      EXPECT_EQ(Listener.Events[0].Sender, static_cast<void*>(button));
      EXPECT_TRUE(ParentClicks.empty());
    } else {
      EXPECT_TRUE(Listener.Events.empty());
      EXPECT_EQ(ParentClicks, std::vector<int>{ c.id });
    }
    button->Destroy();
  }
}

TEST_F(ButtonTest, PictureButtonIsSizedByItsPicturePlusOffset)
{
  ruvoPictureFactory::GetPictureFactory()->AddPic("PIC_TEST_3X2", kPicture3x2);
  ruvoGUIPicButton* known = new ruvoGUIPicButton(Frame, "PIC_TEST_3X2", PIC_START, nullptr, 4);
  // The offset of 4 is added to both sides of the picture: 3 + 4 by 2 + 4.
  EXPECT_EQ(known->GetSize(), wxSize(7, 6));
  EXPECT_EQ(known->GetBitmapLabel().GetWidth(), 3);
  EXPECT_EQ(known->GetName(), "button");

  // Must exist before the button, whose constructor logs the missing picture.
  ruvoTestLog log;
  ruvoGUIPicButton* unknown =
    new ruvoGUIPicButton(Frame, "PIC_TEST_MISSING", PIC_START, nullptr, 4);
  EXPECT_TRUE(log.Contains("bmp with id = PIC_TEST_MISSING not found"));
  EXPECT_FALSE(unknown->GetBitmapLabel().IsOk());
  // Without a picture only the offset is left.
  EXPECT_EQ(unknown->GetSize(), wxSize(4, 4));
}

TEST_F(ButtonTest, SetBitmapSwapsPictureAndEventId)
{
  ruvoPictureFactory::GetPictureFactory()->AddPic("PIC_TEST_3X2", kPicture3x2);
  ruvoGUIPicButton* button = new ruvoGUIPicButton(Frame, "PIC_TEST_MISSING", PIC_START, &Listener);
  button->SetBitmap("PIC_TEST_3X2", 4242);
  EXPECT_EQ(button->GetEventId(), 4242);
  EXPECT_TRUE(button->GetBitmapLabel().IsOk());
  ruvoTestSendCommand(button, wxEVT_BUTTON); // window id still PIC_START
  // The window id lets the click through to the listener, which is told the new event id.
  EXPECT_EQ(Listener.Ids(), std::vector<int>{ 4242 });
  button->SetBitmap("PIC_TEST_MISSING", 4243); // an unknown picture empties the button
  EXPECT_FALSE(button->GetBitmapLabel().IsOk());
  EXPECT_EQ(button->GetEventId(), 4243);
}

TEST_F(ButtonTest, PictureButtonCanBeMadeByClassName)
{
  // wxWidgets looks the class up by name and uses its default constructor; an unknown name gives
  // null.
  wxObject* made = wxCreateDynamicObject("ruvoGUIPicButton");
  ASSERT_NE(made, nullptr);
  ruvoGUIPicButton* button = dynamic_cast<ruvoGUIPicButton*>(made);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetListener(), nullptr);
  // Made without a parent, so no window will destroy it.
  delete button;
}
