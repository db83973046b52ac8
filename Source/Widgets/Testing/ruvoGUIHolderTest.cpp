/*
 * Checks the panels that hold a module's controls: a titled panel, a holder that shows one control
 * panel at a time, and the scrolled area inside the holder. Clicks on the title or its close
 * button travel up the window tree to the frame, where the fixture records them. Putting a panel
 * into the holder moves it into the scrolled area and moves the previous one, hidden, to a shared
 * parking window. The holder does not own these panels, so whoever made them deletes them.
 */
#include "ruvoGUIHolder.h"
#include "ruvoGUINamedPanel.h"
#include "ruvoGUIScrolledPanel.h"

#include "ruvoGUI.h"
#include "ruvoGUILab.h"
#include "ruvoGUIPicButton.h"

#include "ruvoTestEventRecorder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

TEST(ruvoGUIScrolledPanelPosition, StaysAtTheSameShareOfTheRange)
{
  const int cases[][4] = {
    { 20, 40, 100, 50 },                                       // the middle stays the middle
    { 0, 40, 100, 0 },   { 40, 40, 10, 10 }, { 7, 30, 10, 2 }, // truncated
    { 5, 0, 100, 0 },                                          // nothing to scroll before
  };
  // The new position is position * new range / old range in whole numbers: 20 * 100 / 40 is 50,
  // and 7 * 10 / 30 is cut to 2. An old range of 0 gives 0 instead of a division by zero.
  for (const auto& c : cases) {
    EXPECT_EQ(ruvoGUIScrolledPanel::ScaledPosition(c[0], c[1], c[2]), c[3])
      << c[0] << " of " << c[1] << " -> " << c[2];
  }
}

namespace {
class HolderTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ruvoTestStartWidgets());
    Frame = new wxFrame(nullptr, wxID_ANY, "holder", wxDefaultPosition, wxSize(300, 400));
    // Button commands propagate from child to parent, so the frame sees those that nothing below
    // it handled. The two lists grow together, and the same index in both means the same click.
    Frame->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
      ParentClicks.push_back(e.GetId());
      ClickObjects.push_back(e.GetEventObject());
    });
  }
  void TearDown() override
  {
    if (Frame != nullptr) { // null when the display could not be opened
      Frame->Destroy();
    }
    ruvoTestYield();
  }

  // A settings panel with one bound label showing `text`.
  ruvoGUI* NewPanel(ruvoString* text)
  {
    ruvoGUI* gui = new ruvoGUI(&Owner);
    // The label is bound to the caller's string, not just filled from it, so the string has to
    // outlive the panel.
    gui->Label(text);
    gui->Button(MINID + 1, "run");
    return gui;
  }

  static wxString FirstLabel(wxWindow* panel)
  {
    for (wxWindow* child : panel->GetChildren()) {
      if (wxStaticText* t = dynamic_cast<wxStaticText*>(child)) {
        return t->GetLabel();
      }
    }
    // A text no test expects, so a missing label shows up as a failed comparison.
    return "<none>";
  }

  wxFrame* Frame = nullptr;
  ruvoTestEventRecorder Owner;
  std::vector<int> ParentClicks;
  std::vector<wxObject*> ClickObjects;
};
} // namespace

TEST_F(HolderTest, NamedPanelHasAColouredClickableTitleAndOptionalCloseButton)
{
  // The third argument asks for the close button, the fourth hides the title.
  ruvoGUINamedPanel* named = new ruvoGUINamedPanel(Frame, wxID_ANY, true, false);
  ASSERT_NE(named->m_Top, nullptr);
  ASSERT_NE(named->m_Label, nullptr);
  EXPECT_EQ(named->m_Label->GetLabel(), " Panel Title:");
  EXPECT_EQ(named->m_Label->GetId(), ID_LABEL_CLICK);
  EXPECT_EQ(named->m_Top->GetBackgroundColour(), wxColour(110, 150, 200));
  EXPECT_EQ(named->m_Label->GetBackgroundColour(), wxColour(110, 150, 200));
  EXPECT_TRUE(named->m_Label->GetFont().GetWeight() == wxFONTWEIGHT_BOLD);
  EXPECT_EQ(named->m_Label->GetFont().GetPointSize(), 10);
  EXPECT_EQ(named->m_TopSizer->GetItemCount(), 2u);

  ruvoGUIPicButton* close = nullptr;
  for (wxWindow* child : named->m_Top->GetChildren()) {
    if (!close) {
      close = dynamic_cast<ruvoGUIPicButton*>(child);
    }
  }
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->GetId(), ID_CLOSE_SASH);

  // Neither the button nor the named panel handles the clicks.
  ruvoTestSendCommand(close, wxEVT_BUTTON);
  // A plain mouse press on the label has to come out as a button command with the label's id and
  // the label as its event object.
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  press.SetEventObject(named->m_Label);
  named->m_Label->GetEventHandler()->ProcessEvent(press);
  EXPECT_EQ(ParentClicks, (std::vector<int>{ ID_CLOSE_SASH, ID_LABEL_CLICK }));
  EXPECT_EQ(ClickObjects[1], named->m_Label);

  ruvoGUINamedPanel* plain = new ruvoGUINamedPanel(Frame, wxID_ANY, false, false);
  EXPECT_EQ(plain->m_TopSizer->GetItemCount(), 1u);
}

TEST_F(HolderTest, HiddenTitleLeavesOnlyTheScrolledArea)
{
  ruvoGUIHolder* holder = new ruvoGUIHolder(Frame, wxID_ANY, true, true);
  // Without a title these pointers are null, even though a close button was asked for, so code
  // using them has to check first.
  EXPECT_EQ(holder->m_Top, nullptr);
  EXPECT_EQ(holder->m_Label, nullptr);
  EXPECT_EQ(holder->m_TopSizer, nullptr);
  ASSERT_EQ(holder->m_Sizer->GetItemCount(), 1u);
  // The cast selects the index overload; a bare 0 could also be a null window or sizer pointer.
  EXPECT_EQ(holder->m_Sizer->GetItem(size_t(0))->GetWindow(), holder->GetScrolledPanel());
  EXPECT_EQ(holder->m_Sizer->GetItem(size_t(0))->GetProportion(), 1);
  EXPECT_EQ(holder->GetChildren().size(), 1u);

  ruvoGUIHolder* titled = new ruvoGUIHolder(Frame);
  ASSERT_NE(titled->m_Label, nullptr);
  EXPECT_EQ(titled->m_Label->GetLabel(), " module controls area:");
  EXPECT_EQ(titled->m_Sizer->GetItemCount(), 2u);
}

TEST_F(HolderTest, PutShowsOnePanelAtATimeAndParksTheOneItReplaces)
{
  ruvoGUIHolder* holder = new ruvoGUIHolder(Frame);
  // Size and layout come first, or the area would have no useful width for the stretch check
  // below.
  holder->SetSize(250, 350);
  holder->Layout();
  ruvoString firstText = "first";
  ruvoString secondText = "second";
  ruvoGUI* first = NewPanel(&firstText);
  ruvoGUI* second = NewPanel(&secondText);
  ruvoGUIScrolledPanel* area = holder->GetScrolledPanel();

  // Put returns true when it changes to another panel, and false for the panel already shown and
  // for null.
  EXPECT_TRUE(holder->Put(first));
  EXPECT_EQ(first->GetParent(), area);
  EXPECT_TRUE(first->IsShown());
  EXPECT_EQ(holder->GetCurrentPanel(), first);
  EXPECT_GT(area->GetClientSize().x, 0);
  EXPECT_EQ(first->GetSize().x, area->GetClientSize().x); // stretched over the area

  EXPECT_FALSE(holder->Put(first)); // already shown: nothing changes
  EXPECT_EQ(holder->GetCurrentPanel(), first);
  EXPECT_TRUE(first->IsShown());
  EXPECT_EQ(area->GetStackSizer()->GetItemCount(), 1u);

  // Changed while the panel is not shown; Put has to refresh the label from the variable.
  secondText = "second, updated";
  EXPECT_TRUE(holder->Put(second));
  EXPECT_EQ(holder->GetCurrentPanel(), second);
  EXPECT_EQ(FirstLabel(second), "second, updated"); // its bound widgets took their variables
  EXPECT_FALSE(first->IsShown());
  EXPECT_EQ(first->GetParent(), ruvoGUI::GetParkingWindow());
  EXPECT_EQ(area->GetStackSizer()->GetItemCount(), 1u);

  EXPECT_FALSE(holder->Put(nullptr)); // parks the shown panel
  EXPECT_EQ(holder->GetCurrentPanel(), nullptr);
  EXPECT_FALSE(second->IsShown());
  EXPECT_EQ(second->GetParent(), ruvoGUI::GetParkingWindow());
  EXPECT_EQ(area->GetStackSizer()->GetItemCount(), 0u);

  // The holder never owned them: both survive it.
  Frame->Destroy();
  // Replaces the destroyed frame, so TearDown has a live one to destroy.
  Frame = new wxFrame(nullptr, wxID_ANY, "again");
  ruvoTestYield();
  EXPECT_EQ(FirstLabel(first), "first");
  // Deleted here, while the strings their labels are bound to still exist.
  delete first;
  delete second;
}

TEST_F(HolderTest, ScrolledPanelFitsItsRangeToTheContent)
{
  ruvoGUIScrolledPanel* area = new ruvoGUIScrolledPanel(Frame);
  EXPECT_EQ(area->GetName(), "panel");
  int ppuX = -1, ppuY = -1;
  area->GetScrollPixelsPerUnit(&ppuX, &ppuY);
  // No horizontal scrolling; vertically one scroll unit is 10 pixels.
  EXPECT_EQ(ppuX, 0);
  EXPECT_EQ(ppuY, 10);

  wxPanel* content = new wxPanel(area, wxID_ANY, wxDefaultPosition, wxSize(150, 1000));
  content->SetMinSize(wxSize(150, 1000));
  area->Add(content, 0, wxEXPAND, 0);
  EXPECT_EQ(area->GetVirtualSize().y, 1000);

  // Scrolled to the middle, the content grows: the position stays the middle.
  area->SetSize(150, 100);
  content->SetMinSize(wxSize(150, 400));
  area->FitInside();
  // 400 pixels are 40 units, so 20 is the middle. Growing to 1000 pixels makes 100 units and moves
  // it to 20 * 100 / 40 = 50; shrinking to 500 gives 50 * 50 / 100 = 25.
  area->Scroll(0, 20);
  int x = -1, y = -1;
  area->GetViewStart(&x, &y);
  ASSERT_EQ(y, 20);
  ASSERT_EQ(area->GetScrollRange(wxVERTICAL), 40);
  content->SetMinSize(wxSize(150, 1000));
  area->FitInside();
  EXPECT_EQ(area->GetScrollRange(wxVERTICAL), 100);
  area->GetViewStart(&x, &y);
  EXPECT_EQ(y, 50);
  // Shrinking scales it down again.
  content->SetMinSize(wxSize(150, 500));
  area->FitInside();
  area->GetViewStart(&x, &y);
  EXPECT_EQ(y, 25);

  area->Remove(content);
  EXPECT_EQ(area->GetStackSizer()->GetItemCount(), 0u);
  EXPECT_EQ(content->GetParent(), area); // detached, not destroyed
}
