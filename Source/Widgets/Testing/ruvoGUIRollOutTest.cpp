/*
 * Exercises a collapsible section that shows or hides a nested panel below a clickable title line.
 * The fixture builds a host frame, an outer panel and a content panel first, because the roll-out
 * takes both panels when it is created and nests the content in the outer one. A click travels
 * from the roll button to the roll-out and on to the outer panel, which replaces the widget id
 * with the owner's id before the recorder sees the event. The tests read the open state from the
 * content's visibility, the picture width and the outer panel's height.
 */
#include "ruvoGUIRollOut.h"

#include "ruvoGUI.h"
#include "ruvoGUIHolder.h"
#include "ruvoGUIPicButton.h"
#include "ruvoGUIScrolledPanel.h"
#include "ruvoPictureFactory.h"

#include "ruvoTestEventRecorder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

namespace {
// Open and closed pictures of different widths, to tell them apart.
const char* const kOpen[] = { "4 2 1 1", ". c #000000", "....", "...." };
const char* const kClosed[] = { "6 2 1 1", ". c #FFFFFF", "......", "......" };

class RollOutTest : public testing::Test
{
protected:
  enum
  {
    ID_SECTION = MINID + 2,
    ID_VALUE
  };

  void SetUp() override
  {
    ASSERT_TRUE(ruvoTestStartWidgets());
    // Registered before a roll-out exists, so that its button shows pictures of known width: 4 for
    // open, 6 for closed.
    ruvoPictureFactory::GetPictureFactory()->AddPic("ROLLOUT_OPEN", kOpen);
    ruvoPictureFactory::GetPictureFactory()->AddPic("ROLLOUT_CLOSE", kClosed);
    Frame = new wxFrame(nullptr, wxID_ANY, "roll-out", wxDefaultPosition, wxSize(300, 500));
    Holder = new ruvoGUIHolder(Frame);
    Parent = new ruvoGUI(&Owner);
    Parent->Label(ruvoString("above"));
    Content = new ruvoGUI(&Owner);
    Content->Integer(ID_VALUE, "value", &Value, 0, 100);
    Content->Integer(ID_VALUE, "more", &Value, 0, 100);
  }
  void TearDown() override
  {
    if (Frame != nullptr) { // null when the display could not be opened
      Frame->Destroy();
    }
    // Destroy only queues a frame; the deletion happens once events are processed.
    ruvoTestYield();
  }

  // What the panel builder's RollOut row does.
  ruvoGUIRollOut* MakeRollOut(bool open)
  {
    // GetWidgetId issues a fresh id and records ID_SECTION as its owner, which is what later lets
    // the panel translate the roll-out's events.
    ruvoGUIRollOut* r =
      new ruvoGUIRollOut(Parent, "Section", Content, Parent->GetWidgetId(ID_SECTION), open);
    r->SetListener(Parent);
    return r;
  }

  int PictureWidth(ruvoGUIRollOut* r) { return r->GetRollButton()->GetBitmapLabel().GetWidth(); }

  wxFrame* Frame = nullptr;
  ruvoGUIHolder* Holder = nullptr;
  ruvoGUI* Parent = nullptr;
  ruvoGUI* Content = nullptr;
  int Value = 5;
  ruvoTestEventRecorder Owner;
};
} // namespace

TEST_F(RollOutTest, ContentIsNestedBelowTheTitleLine)
{
  ruvoGUIRollOut* r = MakeRollOut(true);
  EXPECT_EQ(r->GetParent(), Parent);
  EXPECT_EQ(Content->GetParent(), Parent);
  EXPECT_TRUE(r->IsOpen());
  EXPECT_EQ(PictureWidth(r), 4);
  EXPECT_EQ(r->GetRollButton()->GetId(), ID_CLOSE_SASH);
  // Title line first, content right below.
  EXPECT_LT(r->GetPosition().y, Content->GetPosition().y);
  EXPECT_GE(Parent->GetSize().y, r->GetSize().y + Content->GetSize().y);
}

TEST_F(RollOutTest, RollOutCreatedClosedShowsOnlyItsTitleLine)
{
  ruvoGUIRollOut* r = MakeRollOut(false);
  EXPECT_FALSE(r->IsOpen());
  EXPECT_FALSE(Content->IsShown());
  EXPECT_EQ(Content->GetParent(), Parent);
  EXPECT_EQ(PictureWidth(r), 6);
  const int closedHeight = Parent->GetSize().y;

  r->RollOutOpen(true); // from code: nobody is told
  EXPECT_TRUE(Content->IsShown());
  EXPECT_GT(Parent->GetSize().y, closedHeight);
  EXPECT_EQ(PictureWidth(r), 4);
  EXPECT_TRUE(Owner.Events.empty());
}

TEST_F(RollOutTest, ClicksToggleTheContentAndTellTheOwner)
{
  ruvoGUIRollOut* r = MakeRollOut(true);
  // Puts the panel under the frame, so that a button event left unhandled could climb to the
  // frame's handler and raise the counter.
  Holder->Put(Parent);
  int frameClicks = 0;
  Frame->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++frameClicks; });

  const int openHeight = Parent->GetSize().y;
  ruvoTestSendCommand(r->GetRollButton(), wxEVT_BUTTON);
  EXPECT_FALSE(Content->IsShown());
  EXPECT_EQ(PictureWidth(r), 6);
  EXPECT_LT(Parent->GetSize().y, openHeight);

  ruvoTestSendCommand(r->GetRollButton(), wxEVT_BUTTON);
  EXPECT_TRUE(Content->IsShown());
  EXPECT_EQ(PictureWidth(r), 4);
  EXPECT_EQ(Parent->GetSize().y, openHeight);

  ASSERT_EQ(Owner.Events.size(), 2u);
  EXPECT_EQ(Owner.Events[0].Id, ID_SECTION); // translated by the panel
  EXPECT_EQ(Owner.Events[0].Sender, static_cast<void*>(Parent));
  EXPECT_FALSE(Owner.Events[0].Bool);
  EXPECT_TRUE(Owner.Events[1].Bool);
  EXPECT_EQ(frameClicks, 0); // the click is not passed on
}
