/*
 * Checks the rows a panel can add: the widgets they create, their sizes and flags, their binding
 * to variables and the id their events carry to the owner. Widget ids come from a counter shared
 * by the whole process, so the fixture notes its value before each test and addresses widgets by
 * their offset from it. Data moves both ways: Update copies variables into widgets, while a
 * command event makes the binding store the widget's state and the panel report the row's owner id
 * to the recorder. Widgets are changed through setters that send no event, so the tests send the
 * matching event by hand.
 */
#include "ruvoGUI.h"

#include "ruvoGUIButton.h"
#include "ruvoGUICheckListBox.h"
#include "ruvoGUICrossIncremental.h"
#include "ruvoGUIPicButton.h"
#include "ruvoGUIRollOut.h"
#include "ruvoGUIValidator.h"
#include "ruvoIds.h"
#include "ruvoTestEventRecorder.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {
enum
{
  ID_ROW = MINID,
  ID_OTHER,
  ID_HELP = MAXID - 10, // clear of the widget ids the tests allocate
};

class RowsTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ruvoTestStartWidgets());
    m_Log = std::make_unique<ruvoTestLog>();
    m_Panel = new ruvoGUI(&m_Listener);
    // Must be read before the test adds rows, since Widget and Allocated count from here.
    m_Before = ruvoGUI::GetLastWidgetId();
  }
  void TearDown() override
  {
    if (m_Panel != nullptr) { // null when the display could not be opened
      m_Panel->Destroy();
    }
    ruvoTestYield();
  }

  // The n-th widget id the test's rows allocated (1 = the first).
  wxWindow* Widget(int n) const { return m_Panel->FindWindow(m_Before + n); }
  // Counts ids, not windows: a row whose label takes no widget id adds less than its number of
  // children.
  int Allocated() const { return ruvoGUI::GetLastWidgetId() - m_Before; }
  // Returns the mode of the widget's binding, or -1 when it has no validator or one of another
  // class; dynamic_cast turns both cases into null.
  static int Mode(wxWindow* w)
  {
    auto* binding = dynamic_cast<ruvoGUIValidator*>(w->GetValidator());
    return binding ? binding->GetMode() : -1;
  }
  // Searches nested sizers too, because the item of a widget may sit in a row's own sizer rather
  // than directly in the panel's.
  wxSizerItem* Item(wxWindow* w) const { return m_Panel->GetSizer()->GetItem(w, true); }
  // The owner ids that reached the listener, all sent by the panel.
  std::vector<int> OwnerIds() const
  {
    for (const ruvoTestRecordedEvent& e : m_Listener.Events) {
      EXPECT_EQ(e.Sender, static_cast<void*>(m_Panel));
    }
    // The sender check above runs on each call, so comparing ids also proves that no event
    // bypassed the panel.
    return m_Listener.Ids();
  }

  std::unique_ptr<ruvoTestLog> m_Log;
  ruvoTestEventRecorder m_Listener;
  ruvoGUI* m_Panel = nullptr;
  // Stays valid for one test only; a test that allocates ids outside the row it studies has to set
  // it again.
  int m_Before = 0;
};
} // namespace

TEST_F(RowsTest, LabelRowsTakeNoIdsAndBoundLabelsFollowTheirVariable)
{
  ruvoString var("first");
  m_Panel->Label("plain");
  m_Panel->Label("one\ntwo\nthree", false, true);
  m_Panel->Label(&var, true);
  m_Panel->Label("key", "value", true, false);
  m_Panel->Label("key", &var, false, false, false, 0.5);
  EXPECT_EQ(Allocated(), 0);

  const wxWindowList& children = m_Panel->GetChildren();
  // Three single labels and two pairs of key and value make 3 + 2 x 2 = 7 children.
  ASSERT_EQ(children.size(), 7u);
  std::vector<wxStaticText*> labels;
  for (wxWindow* w : children) {
    labels.push_back(dynamic_cast<wxStaticText*>(w));
    ASSERT_NE(labels.back(), nullptr);
    EXPECT_EQ(w->GetName(), "staticText");
  }
  EXPECT_EQ(labels[0]->GetMinSize().GetHeight(), GUI_ENTRY_HEIGHT);
  EXPECT_EQ(labels[1]->GetMinSize().GetHeight(), -1); // default height: grows with its lines
  EXPECT_GT(labels[1]->GetEffectiveMinSize().GetHeight(), 2 * GUI_ENTRY_HEIGHT);
  EXPECT_EQ(labels[2]->GetLabel(), "first");
  EXPECT_EQ(labels[2]->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(labels[2]->GetFont().GetPointSize(), 9);
  EXPECT_EQ(labels[3]->GetMinSize().GetWidth(), GUI_LABEL_WIDTH);
  EXPECT_TRUE(labels[3]->HasFlag(wxALIGN_RIGHT));
  // Ratio 0.5: key 99 - 10 = 89 wide and left-aligned, value 194 - 89.
  EXPECT_EQ(labels[5]->GetMinSize().GetWidth(), 89);
  EXPECT_FALSE(labels[5]->HasFlag(wxALIGN_RIGHT));
  EXPECT_EQ(labels[6]->GetMinSize().GetWidth(), 105);

  // Changing the variable alone does not touch the labels; Update copies the new text into both
  // labels bound to it.
  var = "second";
  m_Panel->Update();
  EXPECT_EQ(labels[2]->GetLabel(), "second");
  EXPECT_EQ(labels[6]->GetLabel(), "second");
}

TEST_F(RowsTest, DividerIsASpacerOrALine)
{
  // The argument selects the kind: 0 adds an empty text of height 2, 1 adds a line of height 1
  // with a wider border.
  m_Panel->Divider(0);
  m_Panel->Divider(1);
  wxWindow* spacer = m_Panel->GetChildren()[0];
  wxWindow* line = m_Panel->GetChildren()[1];
  EXPECT_NE(dynamic_cast<wxStaticText*>(spacer), nullptr);
  EXPECT_EQ(spacer->GetMinSize(), wxSize(GUI_ROW_WIDTH, 2));
  EXPECT_EQ(Item(spacer)->GetBorder(), 1);
  ASSERT_NE(dynamic_cast<wxStaticLine*>(line), nullptr);
  EXPECT_EQ(line->GetName(), "staticLine");
  EXPECT_EQ(line->GetMinSize(), wxSize(GUI_ROW_WIDTH, 1));
  EXPECT_EQ(Item(line)->GetBorder(), 2);
  EXPECT_EQ(Allocated(), 0);
}

TEST_F(RowsTest, EntryWidthsFollowTheRatioRule)
{
  struct Case
  {
    const char* row;
    const char* label;
    double ratio;
    int labelWidth; // 0: no label
    int entryWidth;
  };
  // With a label, a ratio below 1 gives the label int(199 x ratio) - 10 and the entry the rest of
  // 194. For 0.3 that is 59 - 10 = 49 and 194 - 49 = 145. A ratio of 1 gives the fixed split 55
  // and 139. Without a label the row types differ: Integer scales 199, Double takes the width its
  // label would have had, and String ignores the ratio and fills 199.
  const Case cases[] = {
    { "Integer", "L", 1.0, 55, 139 }, { "Integer", "L", 0.5, 89, 105 },
    { "Integer", "", 0.5, 0, 99 },    { "Integer", "", 1.0, 0, 199 },
    { "Double", "L", 0.5, 89, 105 },  { "Double", "", 1.0, 0, 55 },
    { "Double", "", 0.5, 0, 89 },     { "String", "L", 0.3, 49, 145 },
    { "String", "", 0.3, 0, 199 },
  };
  int i = 0;
  double d = 0.0;
  ruvoString s;
  for (const Case& c : cases) {
    // Taken anew for each case, because the rows pile up in one panel and the counter keeps
    // growing.
    const int before = ruvoGUI::GetLastWidgetId();
    const std::string row = c.row;
    if (row == "Integer")
      m_Panel->Integer(ID_ROW, c.label, &i, 0, 9, "tip", false, c.ratio);
    else if (row == "Double")
      m_Panel->Double(ID_ROW, c.label, &d, 0, 9, 2, "tip", false, c.ratio);
    else
      m_Panel->String(ID_ROW, c.label, &s, "tip", false, false, false, c.ratio);
    const bool hasLabel = c.labelWidth > 0;
    const std::string what = row + " '" + c.label + "' " + std::to_string(c.ratio);
    // A label takes the first id and the entry the last one, which is why the entry is found at
    // GetLastWidgetId and the label at before + 1.
    ASSERT_EQ(ruvoGUI::GetLastWidgetId() - before, hasLabel ? 2 : 1) << what;
    wxWindow* entry = m_Panel->FindWindow(ruvoGUI::GetLastWidgetId());
    EXPECT_EQ(entry->GetName(), "text") << what;
    EXPECT_EQ(entry->GetMinSize(), wxSize(c.entryWidth, GUI_ENTRY_HEIGHT)) << what;
    EXPECT_EQ(entry->GetToolTipText(), "tip") << what;
    EXPECT_EQ(Mode(entry), row == "Integer" ? 10 : row == "Double" ? 12 : 4) << what;
    if (hasLabel) {
      wxWindow* label = m_Panel->FindWindow(before + 1);
      EXPECT_EQ(label->GetMinSize().GetWidth(), c.labelWidth) << what;
      // Labels are right-aligned at the full ratio only; a narrower ratio leaves them on the left.
      EXPECT_EQ(label->HasFlag(wxALIGN_RIGHT), c.ratio >= 1.0) << what;
      EXPECT_EQ(m_Panel->GetOwnerId(before + 1), ID_ROW);
    }
  }
}

TEST_F(RowsTest, StringRowsChooseTheirModeAndHeight)
{
  ruvoString s("text");
  // The three flags at the end choose, in order, a multi-line entry, a password entry and, as the
  // second row shows, mode 9 instead of 8 for a multi-line one. Each row takes two ids, label
  // first, so the entries are widgets 2, 4 and 6.
  m_Panel->String(ID_ROW, "Notes", &s, "", true, false, false);
  m_Panel->String(ID_ROW, "Live", &s, "", true, false, true);
  m_Panel->String(ID_ROW, "Secret", &s, "", false, true, false);
  EXPECT_EQ(Widget(1)->GetMinSize(), wxSize(GUI_LABEL_WIDTH, 90));
  EXPECT_EQ(Widget(2)->GetMinSize(), wxSize(GUI_DATA_WIDTH, 90));
  EXPECT_EQ(Mode(Widget(2)), 8);
  EXPECT_EQ(Mode(Widget(4)), 9);
  EXPECT_TRUE(Widget(2)->HasFlag(wxTE_MULTILINE));
  EXPECT_TRUE(Widget(6)->HasFlag(wxTE_PASSWORD));
  EXPECT_EQ(Mode(Widget(6)), 4);

  // A committed entry reaches the owner with the row's id.
  m_Panel->Update();
  wxTextCtrl* entry = dynamic_cast<wxTextCtrl*>(Widget(6));
  EXPECT_EQ(entry->GetValue(), "text");
  // ChangeValue sends no text event, so the variable can only change through the Return key sent
  // below.
  entry->ChangeValue("changed");
  wxKeyEvent enter(wxEVT_CHAR);
  enter.m_keyCode = WXK_RETURN;
  enter.SetEventObject(entry);
  entry->GetEventHandler()->ProcessEvent(enter);
  EXPECT_EQ(s, "changed");
  EXPECT_EQ(OwnerIds(), std::vector<int>{ ID_ROW });
}

TEST_F(RowsTest, DoubleRowColoursLabelAndEntry)
{
  double d = 1.5;
  m_Panel->Double(ID_ROW, "Red", &d, 0, 9, 1, "", false, 1.0, *wxRED);
  EXPECT_EQ(Widget(1)->GetForegroundColour(), *wxRED);
  EXPECT_EQ(Widget(2)->GetForegroundColour(), *wxRED);
  m_Panel->Update();
  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(Widget(2))->GetValue(), "1.5");
}

TEST_F(RowsTest, VectorRowsBindEachComponent)
{
  double v[4] = { 1, 2, 3, 4 };
  wxColour colours[3] = { *wxRED, *wxGREEN, *wxBLUE };
  // Vector handles exactly three components, so v[3] stays unused here. Each entry gets 139 / 3 -
  // 1 = 45 in whole numbers.
  m_Panel->Vector(ID_ROW, "", v, -10, 10, 1, "tip", colours);
  // One label and three entries. Vector keeps its label column even for an empty text, while
  // VectorN drops it and gives its entries the whole row.
  ASSERT_EQ(Allocated(), 4);
  EXPECT_EQ(Widget(1)->GetMinSize(), wxSize(GUI_LABEL_WIDTH, GUI_ENTRY_HEIGHT)); // empty label kept
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Widget(2 + i)->GetMinSize(), wxSize(45, GUI_ENTRY_HEIGHT));
    EXPECT_EQ(Widget(2 + i)->GetBackgroundColour(), colours[i]);
    EXPECT_EQ(Widget(2 + i)->GetToolTipText(), "tip");
  }
  m_Panel->Update();
  // Widget 1 is the label, so widget 4 shows the third component, v[2].
  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(Widget(4))->GetValue(), "3");

  // Takes ids 5 to 9, the label being 5, so the first entry is widget 6. The unlabelled row after
  // it takes 10 to 13.
  m_Panel->VectorN(ID_OTHER, "N", v, 4, -10, 10, 1, "");
  ASSERT_EQ(Allocated(), 4 + 5);
  EXPECT_EQ(Widget(6)->GetMinSize().GetWidth(), 33); // 139 / 4 - 1
  m_Panel->VectorN(ID_OTHER, "", v, 4, -10, 10, 1, "");
  ASSERT_EQ(Allocated(), 4 + 5 + 4);
  EXPECT_EQ(Widget(10)->GetMinSize().GetWidth(), 48); // 199 / 4 - 1
  m_Panel->Update();
  // The last entry of the unlabelled row, bound to v[3].
  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(Widget(13))->GetValue(), "4");

  // No components: logged, nothing added.
  m_Panel->VectorN(ID_OTHER, "", v, 0, -10, 10, 1, "");
  EXPECT_EQ(Allocated(), 13);
  EXPECT_TRUE(m_Log->Contains("VectorN"));
}

TEST_F(RowsTest, BoolRowsWithTheLabelOnOrBesideTheBox)
{
  // The 7 shows that a non-zero value other than 1 also ticks the box; unticking then stores 0.
  int onBox = 0, beside = 7;
  // With the label on the box the row needs a single id; with the label beside it, the text takes
  // one more id ahead of the box.
  m_Panel->Bool(ID_ROW, "Flag", &onBox, true, "tip");
  ASSERT_EQ(Allocated(), 1);
  wxCheckBox* box = dynamic_cast<wxCheckBox*>(Widget(1));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetLabel(), "Flag");
  EXPECT_EQ(box->GetMinSize().GetHeight(), GUI_BUTTON_HEIGHT);
  EXPECT_EQ(box->GetName(), "check");

  m_Panel->Bool(ID_OTHER, "Other", &beside, false, "");
  ASSERT_EQ(Allocated(), 3);
  EXPECT_NE(dynamic_cast<wxStaticText*>(Widget(2)), nullptr);
  wxCheckBox* second = dynamic_cast<wxCheckBox*>(Widget(3));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetLabel(), "");
  EXPECT_EQ(second->GetMinSize(), wxSize(GUI_DATA_WIDTH, GUI_ENTRY_HEIGHT));

  m_Panel->Update();
  EXPECT_TRUE(second->GetValue());
  second->SetValue(false);
  // Sent in reverse row order, so that the expected ids prove each event is matched to its own row
  // and not to the order of creation.
  ruvoTestSendCommand(second, wxEVT_CHECKBOX, 0);
  box->SetValue(true);
  ruvoTestSendCommand(box, wxEVT_CHECKBOX, 1);
  EXPECT_EQ(beside, 0);
  EXPECT_EQ(onBox, 1);
  EXPECT_EQ(OwnerIds(), (std::vector<int>{ ID_OTHER, ID_ROW }));
}

TEST_F(RowsTest, RadioAndComboRowsReportTheChosenIndex)
{
  const wxString choices[] = { "a", "b", "c" };
  int radioIndex = 1, comboIndex = 2;
  // The title is part of the radio box, so the row takes one id; the combo's label is then widget
  // 2 and the combo widget 3.
  m_Panel->Radio(ID_ROW, "", &radioIndex, 3, choices, 1, "tip");
  wxRadioBox* radio = dynamic_cast<wxRadioBox*>(Widget(1));
  ASSERT_NE(radio, nullptr);
  // Masking with wxALL leaves just the border sides of the flag, whatever alignment bits are set
  // as well.
  EXPECT_EQ(Item(radio)->GetFlag() & (wxALL), wxRIGHT); // border on the right only
  EXPECT_EQ(Item(radio)->GetBorder(), 2);
  EXPECT_EQ(radio->GetMinSize().GetWidth(), GUI_ROW_WIDTH);

  wxComboBox* combo = m_Panel->Combo(ID_OTHER, "Pick", &comboIndex, 3, choices, "", 0.3);
  ASSERT_EQ(combo, Widget(3));
  EXPECT_EQ(Widget(2)->GetMinSize().GetWidth(), 49);
  EXPECT_EQ(combo->GetMinSize().GetWidth(), 145);
  EXPECT_TRUE(combo->HasFlag(wxCB_READONLY));
  wxComboBox* bare = m_Panel->Combo(ID_OTHER, "", &comboIndex, 3, choices, "", 0.3);
  // Without a label the ratio applies to the row directly: int(199 x 0.3) = 59, with no 10 taken
  // off.
  EXPECT_EQ(bare->GetMinSize().GetWidth(), 59);

  m_Panel->Update();
  EXPECT_EQ(radio->GetSelection(), 1);
  EXPECT_EQ(combo->GetSelection(), 2);
  // Setting the selection sends no event; the index reaches the variable when the binding handles
  // the command below.
  radio->SetSelection(2);
  ruvoTestSendCommand(radio, wxEVT_RADIOBOX, 2);
  combo->SetSelection(0);
  ruvoTestSendCommand(combo, wxEVT_COMBOBOX, 0);
  EXPECT_EQ(radioIndex, 2);
  EXPECT_EQ(comboIndex, 0);
  EXPECT_EQ(OwnerIds(), (std::vector<int>{ ID_ROW, ID_OTHER }));
}

TEST_F(RowsTest, ListAndCheckListRowsHandBackTheirWidget)
{
  // The last argument overrides the width. Left out, the list fills the data column when it has a
  // label and the whole row when it has none.
  wxListBox* sized = m_Panel->ListBox(ID_ROW, "List", 60, "tip", 0, 120);
  ASSERT_EQ(sized, Widget(1)); // the list takes its id before its label
  EXPECT_EQ(sized->GetMinSize(), wxSize(120, 60));
  EXPECT_EQ(Widget(2)->GetToolTipText(), "tip");
  wxListBox* standard = m_Panel->ListBox(ID_ROW, "List", 40);
  EXPECT_EQ(standard->GetMinSize().GetWidth(), GUI_DATA_WIDTH);
  EXPECT_EQ(m_Panel->ListBox(ID_ROW, "", 40)->GetMinSize().GetWidth(), GUI_ROW_WIDTH);

  ruvoGUICheckListBox* checks = m_Panel->CheckList(ID_OTHER, "", 80);
  ASSERT_NE(checks, nullptr);
  EXPECT_EQ(Item(checks)->GetFlag() & wxALL, wxALL);
  EXPECT_EQ(Item(checks)->GetBorder(), 5);
  EXPECT_EQ(checks->GetListener(), m_Panel);
  // The item gets id 7 but sits at index 0. The event below is sent for index 0, yet the owner
  // must receive 7, the item's id.
  checks->AddItem(7, "seven");
  wxCheckListBox* inner = checks->GetCheckListBox();
  inner->Check(0, true);
  // The toggle passes through two stages: the check list turns the index into the item id and the
  // checked state, then the panel puts the row's id on the event.
  ruvoTestSendCommand(inner, wxEVT_CHECKLISTBOX, 0);
  ASSERT_EQ(OwnerIds(), std::vector<int>{ ID_OTHER });
  EXPECT_EQ(m_Listener.Events[0].Arg, 7);
  EXPECT_TRUE(m_Listener.Events[0].Bool);
}

TEST_F(RowsTest, SliderRowsKeepTheirValueEntry)
{
  int value = 7;
  // The last argument decides whether label and value entry are visible. With false the entry
  // still exists, hidden, and takes an id, and no label is created.
  wxSlider* hidden = m_Panel->Slider(ID_ROW, "Level", &value, 0, 10, "tip", false);
  ASSERT_EQ(Allocated(), 2);
  ASSERT_EQ(hidden, Widget(2)); // the entry takes the first id
  EXPECT_FALSE(Widget(1)->IsShown());
  EXPECT_EQ(hidden->GetMinSize(), wxSize(GUI_ROW_WIDTH, GUI_ENTRY_HEIGHT));
  EXPECT_EQ(hidden->GetValue(), 0); // until the panel is updated
  m_Panel->Update();
  EXPECT_EQ(hidden->GetValue(), 7);
  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(Widget(1))->GetValue(), "7");
  EXPECT_EQ(Mode(Widget(1)), 14);
  EXPECT_EQ(Mode(hidden), 13);

  wxSlider* labelled = m_Panel->Slider(ID_OTHER, "Level", &value, 0, 10, "tip", true);
  // The second row adds three ids: label 3, entry 4, slider 5.
  ASSERT_EQ(Allocated(), 5);
  EXPECT_EQ(Widget(4)->GetMinSize().GetWidth(), 36);
  EXPECT_EQ(Widget(4)->GetToolTipText(), "tip");
  // The slider gets what the entry of 36 leaves: 139 - 36 = 103 beside a label, 199 - 36 = 163
  // without one.
  EXPECT_EQ(labelled->GetMinSize().GetWidth(), 103);
  EXPECT_EQ(m_Panel->Slider(ID_OTHER, "", &value, 0, 10, "", true)->GetMinSize().GetWidth(), 163);

  labelled->SetValue(4);
  // The value is stored on the scroll event that ends a drag, so that one is built by hand, with
  // the slider as its event object.
  wxScrollEvent scroll(wxEVT_SCROLL_THUMBRELEASE, labelled->GetId(), 4);
  scroll.SetEventObject(labelled);
  labelled->GetEventHandler()->ProcessEvent(scroll);
  EXPECT_EQ(value, 4);
  EXPECT_EQ(OwnerIds(), std::vector<int>{ ID_OTHER });
}

TEST_F(RowsTest, ButtonRowsReportTheRowId)
{
  ruvoString caption("Status");
  // The row without a label takes one id and the others two each, label before button, so the
  // buttons are widgets 1, 3 and 5.
  m_Panel->Button(ID_ROW, "Go");
  m_Panel->Button(ID_OTHER, "Go", "Label", "tip");
  // Passing a pointer binds the label to the string, so Update shows its later contents.
  m_Panel->Button(ID_OTHER, &caption, "Run");
  ASSERT_EQ(Allocated(), 5);
  EXPECT_NE(dynamic_cast<ruvoGUIButton*>(Widget(1)), nullptr);
  EXPECT_EQ(Widget(1)->GetMinSize(), wxSize(GUI_ROW_WIDTH, GUI_BUTTON_HEIGHT));
  EXPECT_EQ(Widget(2)->GetMinSize(), wxSize(GUI_LABEL_WIDTH, GUI_ENTRY_HEIGHT));
  EXPECT_EQ(Item(Widget(2))->GetFlag() & wxALIGN_CENTER, wxALIGN_CENTER);
  EXPECT_EQ(Widget(3)->GetMinSize(), wxSize(GUI_DATA_WIDTH, GUI_BUTTON_HEIGHT));
  EXPECT_EQ(Widget(3)->GetToolTipText(), "tip");
  EXPECT_EQ(dynamic_cast<wxStaticText*>(Widget(4))->GetLabel(), "Status");
  caption = "Done";
  m_Panel->Update();
  EXPECT_EQ(dynamic_cast<wxStaticText*>(Widget(4))->GetLabel(), "Done");

  for (int n : { 1, 3, 5 }) {
    EXPECT_TRUE(ruvoTestSendCommand(Widget(n), wxEVT_BUTTON));
  }
  EXPECT_EQ(OwnerIds(), (std::vector<int>{ ID_ROW, ID_OTHER, ID_OTHER }));
}

TEST_F(RowsTest, HelpButtonCarriesTheHelpIdItself)
{
  m_Panel->ButtonAndHelp(ID_ROW, ID_HELP, "Action", "tip", 0, -1);
  // The second id is issued and recorded for ID_HELP, but the help button is created with ID_HELP
  // as its window id.
  ASSERT_EQ(Allocated(), 2);
  EXPECT_EQ(Widget(1)->GetMinSize(), wxSize(179, GUI_BUTTON_HEIGHT));
  EXPECT_EQ(m_Panel->GetOwnerId(m_Before + 2), ID_HELP);
  ruvoGUIPicButton* help = dynamic_cast<ruvoGUIPicButton*>(m_Panel->FindWindow(ID_HELP));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(Widget(2), nullptr); // no window carries the second widget id
  EXPECT_EQ(help->GetToolTipText(), "");

  ruvoTestSendCommand(help, wxEVT_BUTTON);
  ruvoTestSendCommand(Widget(1), wxEVT_BUTTON);
  // ID_HELP lies inside the range of translated widget ids, yet the owner gets it unchanged.
  EXPECT_EQ(OwnerIds(), (std::vector<int>{ ID_HELP, ID_ROW }));

  // Enable by the help id reaches no window.
  m_Panel->Enable(ID_HELP, false);
  // IsThisEnabled reads the button's own flag, independent of its parents.
  EXPECT_TRUE(help->IsThisEnabled());
}

TEST_F(RowsTest, TwoButtonsAndOkCancel)
{
  m_Panel->TwoButtons(ID_ROW, ID_OTHER, "One", "Two", wxALIGN_RIGHT, -1);
  // A null caption still builds the second button, with an empty label and its own id. The last
  // argument sets the button width; -1 in the row before leaves the default of 99.
  m_Panel->TwoButtons(ID_ROW, ID_OTHER, "Three", nullptr, 0, 60);
  ASSERT_EQ(Allocated(), 4);
  EXPECT_EQ(Widget(1)->GetMinSize().GetWidth(), 99);
  EXPECT_EQ(Widget(2)->GetMinSize().GetWidth(), 99);
  EXPECT_EQ(Widget(3)->GetMinSize().GetWidth(), 60);
  EXPECT_EQ(Widget(4)->GetLabel(), "");

  m_Panel->OkCancel();
  EXPECT_EQ(Allocated(), 4); // fixed ids only
  // Ok and Cancel carry the fixed ids 4 and 16. These lie below MINID, so the panel passes them to
  // the owner as they are.
  wxWindow* ok = m_Panel->FindWindow(4);
  wxWindow* cancel = m_Panel->FindWindow(16);
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(ok->GetLabel(), "Ok");
  EXPECT_EQ(cancel->GetMinSize(), wxSize(99, GUI_BUTTON_HEIGHT));

  for (wxWindow* w : { Widget(2), ok, cancel, Widget(1) }) {
    ruvoTestSendCommand(w, wxEVT_BUTTON);
  }
  EXPECT_EQ(OwnerIds(), (std::vector<int>{ ID_OTHER, 4, 16, ID_ROW }));
}

TEST_F(RowsTest, PickerRowsShowTheChosenPath)
{
  ruvoString file("/data/case/mesh.cdb");
  ruvoString folder("/data/case/mesh.cdb");
  m_Panel->FileOpen(ID_ROW, "", &file, "*.cdb", "tip");
  m_Panel->FileSave(ID_ROW, "Out", &file, "*.cdb", "", false);
  m_Panel->DirOpen(ID_OTHER, "Dir", &folder);
  // The first row has no label, so its button and path entry are widgets 1 and 2. The others put a
  // label first: 3, 4, 5 and 6, 7, 8.
  ASSERT_EQ(Allocated(), 2 + 3 + 3);
  EXPECT_EQ(Widget(1)->GetLabel(), "Open");
  EXPECT_EQ(Widget(1)->GetMinSize(), wxSize(105, GUI_BUTTON_HEIGHT));
  EXPECT_EQ(Widget(2)->GetMinSize(), wxSize(92, GUI_BUTTON_HEIGHT));
  EXPECT_TRUE(Widget(2)->HasFlag(wxTE_READONLY));
  EXPECT_EQ(Widget(1)->GetToolTipText(), "tip");
  EXPECT_EQ(Mode(Widget(1)), 23);
  EXPECT_EQ(Widget(3)->GetMinSize(), wxSize(GUI_LABEL_WIDTH, GUI_BUTTON_HEIGHT));
  EXPECT_EQ(Widget(4)->GetLabel(), "save");
  EXPECT_EQ(Widget(4)->GetMinSize().GetWidth(), 45);
  EXPECT_EQ(Mode(Widget(4)), 24);
  // The last argument of FileSave greys out the path entry only; the button stays usable.
  EXPECT_FALSE(Widget(5)->IsThisEnabled());
  EXPECT_TRUE(Widget(4)->IsThisEnabled());
  EXPECT_EQ(Widget(7)->GetLabel(), "Browse");
  EXPECT_EQ(Mode(Widget(7)), 25);

  m_Panel->Update();
  // A file row shows just the name after the last slash, while a folder row given the same path
  // shows the part before it.
  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(Widget(2))->GetValue(), "mesh.cdb");
  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(Widget(8))->GetValue(), "/data/case");
}

TEST_F(RowsTest, ColourRowKeepsItsLabelColumn)
{
  wxColour colour(12, 34, 56);
  m_Panel->Color(ID_ROW, "", &colour, "tip");
  // Label, colour field and button. An empty label still takes an id and its column.
  ASSERT_EQ(Allocated(), 3);
  EXPECT_EQ(Widget(1)->GetMinSize(), wxSize(GUI_LABEL_WIDTH, GUI_ENTRY_HEIGHT));
  EXPECT_EQ(Widget(2)->GetMinSize(), wxSize(45, GUI_ENTRY_HEIGHT));
  EXPECT_EQ(Widget(3)->GetMinSize(), wxSize(GUI_BUTTON_HEIGHT, GUI_BUTTON_HEIGHT));
  EXPECT_EQ(Widget(3)->GetToolTipText(), "tip");
  EXPECT_EQ(Mode(Widget(3)), 26);
  m_Panel->Update();
  // The field shows the colour as its background, and only an Update brings it there.
  EXPECT_EQ(Widget(2)->GetBackgroundColour(), colour);
}

TEST_F(RowsTest, CrossIncrementalRowReportsWithTheRowId)
{
  double step = 0.5, topBottom = 0.0, leftRight = 0.0;
  ruvoGUICrossIncremental* cross =
    m_Panel->CrossIncremental(ID_ROW, "Move", &step, &topBottom, &leftRight, 2);
  ASSERT_NE(cross, nullptr);
  // The whole control takes one id; its inner buttons use none from the counter.
  ASSERT_EQ(Allocated(), 1);
  EXPECT_EQ(cross, Widget(1));
  EXPECT_EQ(cross->GetListener(), m_Panel);
  EXPECT_NE(Item(cross), nullptr);

  ruvoTestSendCommand(cross->GetTopButton(), wxEVT_BUTTON);
  ruvoTestSendCommand(cross->GetLeftButton(), wxEVT_BUTTON);
  // Top adds the step and left subtracts it: 0 + 0.5 and 0 - 0.5. The event carries only the
  // direction, 1 or -1, and both buttons report the same row id.
  EXPECT_DOUBLE_EQ(topBottom, 0.5);
  EXPECT_DOUBLE_EQ(leftRight, -0.5);
  ASSERT_EQ(m_Listener.Ids(), (std::vector<int>{ ID_ROW, ID_ROW }));
  EXPECT_EQ(m_Listener.Events[0].Arg, 1);
  EXPECT_EQ(m_Listener.Events[1].Arg, -1);
}

TEST_F(RowsTest, ClosedRollOutHidesItsContentAndReportsToggles)
{
  ruvoGUI* content = new ruvoGUI(&m_Listener);
  int v = 1;
  content->Integer(ID_OTHER, "v", &v, 0, 9);
  // Moved past the ids of the content's own row, so that Allocated counts the roll-out alone.
  m_Before = ruvoGUI::GetLastWidgetId();
  ruvoGUIRollOut* rollOut = m_Panel->RollOut(ID_ROW, "Section", content, false);
  ASSERT_NE(rollOut, nullptr);
  ASSERT_EQ(Allocated(), 1);
  EXPECT_EQ(rollOut->GetId(), m_Before + 1);
  EXPECT_EQ(content->GetParent(), m_Panel);
  EXPECT_FALSE(content->IsShown());
  const int closedHeight = m_Panel->GetSize().GetHeight();

  ruvoTestSendCommand(rollOut->GetRollButton(), wxEVT_BUTTON);
  EXPECT_TRUE(content->IsShown());
  // Opening adds the one integer row of the content: 18 plus a border of 1 above and below.
  EXPECT_EQ(m_Panel->GetSize().GetHeight(), closedHeight + 20);
  ASSERT_EQ(OwnerIds(), std::vector<int>{ ID_ROW });
  EXPECT_TRUE(m_Listener.Events[0].Bool);
}
