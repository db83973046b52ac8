/*
 * Checks the lookup table editor, both inside its modal dialog and on a plain panel. The editor
 * changes a working table of at most 256 entries, and the caller's table receives it on ok or
 * apply, while cancel and the close box drop whatever came after the last apply. Since the dialog
 * blocks its caller, a test first queues an action that runs once the modal loop is turning.
 * Controls are driven by events sent by hand. The fixture points the user data folder at a
 * temporary directory, which must happen before an editor is made.
 */
#include "ruvoGUILutEditor.h"
#include "ruvoGUIColorWidget.h"
#include "ruvoGUIDialog.h"
#include "ruvoGUILutSwatch.h"
#include "ruvoGUILutWidget.h"
#include "ruvoLutPresetLibrary.h"
#include "ruvoLutPresets.h"

#include "ruvoTestEventRecorder.h"
#include "ruvoTextMode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <vtkLookupTable.h>
#include <vtkSmartPointer.h>

namespace fs = std::filesystem;

namespace {
// Reads the stored RGBA bytes directly, as rows like "1,2,3,255", so that looking at a table does
// not make it rebuild its colours. Rows compare as text and print readably when a test fails.
std::vector<std::string> Bytes(vtkLookupTable* lut)
{
  std::vector<std::string> rows;
  for (int i = 0; i < ruvoLutPresetLibrary::GetStoredEntryCount(lut); ++i) {
    const unsigned char* c = lut->GetPointer(i);
    rows.push_back(std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) +
                   "," + std::to_string(c[3]));
  }
  return rows;
}

// Looks at direct children and returns the first match, or null, which lets a test check that a
// button is absent. Where several controls share an id, use the index of Type instead.
wxWindow* Child(wxWindow* parent, int id)
{
  for (wxWindow* child : parent->GetChildren()) {
    if (child->GetId() == id) {
      return child;
    }
  }
  return nullptr;
}

void Click(wxWindow* editor, int id)
{
  wxWindow* button = Child(editor, id);
  // A failed assertion leaves just this helper; the calling test goes on.
  ASSERT_NE(button, nullptr) << id;
  ruvoTestSendCommand(button, wxEVT_BUTTON);
}

void Choose(wxComboBox* list, int item)
{
  // SetSelection sends no event, so the command is sent by hand with the same item.
  list->SetSelection(item);
  ruvoTestSendCommand(list, wxEVT_COMBOBOX, item);
}

// Replaces the text of an entry and commits it with the Return key. Both ends of the mapped range
// share one id, so `which` picks among the matches in child order: 0 is the minimum, 1 the
// maximum.
void Type(wxWindow* editor, int id, const char* text, int which = 0)
{
  wxTextCtrl* entry = nullptr;
  for (wxWindow* child : editor->GetChildren()) {
    // The countdown comes last in the condition, so children with another id or type do not use it
    // up.
    if (child->GetId() == id && dynamic_cast<wxTextCtrl*>(child) && which-- == 0) {
      entry = dynamic_cast<wxTextCtrl*>(child);
      break;
    }
  }
  ASSERT_NE(entry, nullptr) << id;
  // ChangeValue sends no text event; the editor acts on the key that follows.
  entry->ChangeValue(text);
  wxKeyEvent e(wxEVT_CHAR);
  e.m_keyCode = WXK_RETURN;
  e.SetEventObject(entry);
  entry->GetEventHandler()->ProcessEvent(e);
}

// The editor of the modal dialog that is running, or null.
ruvoGUILutEditor* ModalEditor()
{
  // wxWidgets keeps its open top-level windows in this global list, so the dialog is found without
  // a pointer from the code that opened it.
  for (wxWindow* top : wxTopLevelWindows) {
    ruvoGUIDialog* dialog = dynamic_cast<ruvoGUIDialog*>(top);
    if (dialog && dialog->IsModal()) {
      for (wxWindow* child : dialog->GetChildren()) {
        if (ruvoGUILutEditor* editor = dynamic_cast<ruvoGUILutEditor*>(child)) {
          return editor;
        }
      }
    }
  }
  return nullptr;
}

// Runs `action` on the editor once its dialog's modal loop runs.
void WhenModal(std::function<void(ruvoGUILutEditor*)> action, int tries = 200)
{
  // Must be queued before the call that opens the dialog, because that call does not return until
  // the dialog closes. If the dialog is not up yet, the action is queued again with one try less,
  // and running out of tries is recorded as a failure.
  wxTheApp->CallAfter([action, tries] {
    if (ruvoGUILutEditor* editor = ModalEditor()) {
      action(editor);
    } else if (tries > 0) {
      WhenModal(action, tries - 1);
    } else {
      ADD_FAILURE() << "the editor's dialog did not open";
    }
  });
}

// A private user data folder for the library.
class LutEditorTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ruvoTestStartWidgets());
    // mkdtemp writes the final name over the X's in this buffer, which is why Root is taken from
    // it afterwards.
    std::string pattern = (fs::temp_directory_path() / "luted-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Root = pattern;
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied at once, since setenv may invalidate the pointer. HadXdg tells a variable that was
    // unset from one that was empty, so TearDown can restore either state.
    OldXdg = old ? old : "";
    HadXdg = old != nullptr;
    setenv("XDG_DATA_HOME", Root.c_str(), 1);
    Folder = Root + "/Quorvel/UserDefinedLookupTables/";
  }
  void TearDown() override
  {
    if (Frame) {
      // The frame goes first, while the folder its editor uses still exists; the environment and
      // the directory follow.
      Frame->Destroy();
    }
    ruvoTestYield();
    HadXdg ? setenv("XDG_DATA_HOME", OldXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    fs::remove_all(Root);
  }
  // An editor on a plain panel (no dialog: no ok, cancel or apply).
  ruvoGUILutEditor* PanelEditor()
  {
    // Stored in the fixture for TearDown to destroy, so call this once in a test.
    Frame = new wxFrame(nullptr, wxID_ANY, "editor", wxDefaultPosition, wxSize(400, 900));
    wxPanel* panel = new wxPanel(Frame);
    ruvoGUILutEditor* editor = new ruvoGUILutEditor(panel, 777);
    editor->SetListener(&Listener);
    Frame->Show();
    ruvoTestYield();
    return editor;
  }
  static vtkSmartPointer<vtkLookupTable> HandMade(int n)
  {
    auto lut = vtkSmartPointer<vtkLookupTable>::New();
    lut->SetNumberOfTableValues(n);
    for (int i = 0; i < n; ++i) {
      // The remainders make neighbouring entries differ, so a shifted or blended entry can be
      // noticed, and the result matches no preset.
      lut->SetTableValue(i, (i % 7) / 7.0, (i % 3) / 3.0, 0.25, 1);
    }
    lut->SetTableRange(-100, 900);
    return lut;
  }
  // Entries 0 and 1 selected and recoloured through the colour widget.
  static void Recolour(ruvoGUILutEditor* editor)
  {
    // Stands in for a user's edit. The event is delivered by hand, as if the colour widget had
    // reported a change. The stored entries come out as 1,2,3,255: the fourth value given here
    // does not reach the table.
    editor->GetLutWidget()->SetSelected(0, true);
    editor->GetLutWidget()->SetSelected(1, true);
    editor->GetColorWidget()->SetColor(ruvoColor(1, 2, 3, 0));
    ruvoEvent e(editor->GetColorWidget(), ruvoGUILutEditor::ID_COLOR_EDIT, 0);
    editor->OnEvent(&e);
  }

  std::string Root;
  std::string Folder;
  std::string OldXdg;
  bool HadXdg = false;
  wxFrame* Frame = nullptr;
  ruvoTestEventRecorder Listener;
};
} // namespace

TEST_F(LutEditorTest, DialogReturnsTheCallersTableAfterOkCancelApplyAndClose)
{
  struct Case
  {
    const char* how;
    bool changed;
    // Events the listener gets: one for each apply. Ok copies the table without telling the
    // listener.
    size_t events;
  };
  const Case cases[] = {
    { "ok", true, 0 },
    { "cancel", false, 0 },
    { "apply then cancel", true, 1 },
    { "apply twice then close box", true, 2 },
    { "close box", false, 0 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Listener.Events.clear();
    // More entries than the editor holds, so the cut to 256 is visible in the caller's table.
    auto lut = HandMade(300);
    std::vector<std::string> before = Bytes(lut);
    const std::string how = c.how;
    bool ran = false;
    WhenModal([&](ruvoGUILutEditor* editor) {
      ran = true;
      EXPECT_EQ(editor->GetId(), 4242);
      EXPECT_EQ(editor->GetExternalTable(), lut.GetPointer());
      // The working table holds the first 256 entries, the caller's not yet.
      EXPECT_EQ(editor->GetWorkingTable()->GetNumberOfTableValues(), 256);
      EXPECT_EQ(editor->GetEntryCount(), 256);
      EXPECT_EQ(editor->GetRangeMin(), -100);
      EXPECT_EQ(editor->GetRangeMax(), 900);
      EXPECT_EQ(editor->GetPresetChoice(), 0);
      Recolour(editor);
      // The edit has reached the working table alone; the caller still has its 300 entries.
      EXPECT_EQ(lut->GetNumberOfTableValues(), 300);
      // True when the text starts with "apply".
      if (how.rfind("apply", 0) == 0) {
        Click(editor, ruvoGUILutEditor::ID_EDITOR_APPLY);
        EXPECT_EQ(lut->GetNumberOfTableValues(), 256);
        if (how.find("twice") != std::string::npos) {
          Click(editor, ruvoGUILutEditor::ID_EDITOR_APPLY);
        }
        Recolour(editor); // after the last apply: not copied
        // A colour unlike the applied one, so a wrong copy on cancel or close would show in the
        // final comparison.
        editor->GetColorWidget()->SetColor(ruvoColor(9, 9, 9, 0));
        ruvoEvent e(editor->GetColorWidget(), ruvoGUILutEditor::ID_COLOR_EDIT, 0);
        editor->OnEvent(&e);
      }
      if (how == "ok") {
        Click(editor, ruvoGUILutEditor::ID_EDITOR_OK);
      } else if (how.find("close box") != std::string::npos) {
        editor->GetParent()->Close();
      } else {
        Click(editor, ruvoGUILutEditor::ID_EDITOR_CANCEL);
      }
    });
    // Returns once the dialog has closed, so the locals the action captured by reference are still
    // alive when it runs.
    ruvoGUILutEditor::OpenInDialog(lut, &Listener, 4242);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ModalEditor(), nullptr);
    if (c.changed) {
      // The expected table is the original cut to 256 entries with the first two recoloured. In
      // the unchanged cases it stays at 300.
      before.resize(256);
      before[0] = before[1] = "1,2,3,255";
      EXPECT_EQ(lut->GetNumberOfTableValues(), 256);
      EXPECT_EQ(lut->GetTableRange()[0], -100);
      EXPECT_EQ(lut->GetTableRange()[1], 900);
    }
    EXPECT_EQ(Bytes(lut), before);
    ASSERT_EQ(Listener.Events.size(), c.events);
    for (const auto& e : Listener.Events) {
      EXPECT_EQ(e.Id, 4242);
      EXPECT_EQ(e.Arg, 0);
    }
  }
}

TEST_F(LutEditorTest, DialogPreselectsThePresetTheTableMatches)
{
  // Item 0 of the list stands for the caller's own table, so preset 3 is item 4.
  const struct
  {
    int preset; // -1: a hand-made table
    int choice;
  } cases[] = { { 3, 4 }, { 0, 1 }, { 20, 21 }, { -1, 0 } };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset);
    auto lut = HandMade(50);
    if (c.preset >= 0) {
      ruvoLutPreset(c.preset, lut);
    }
    // A value no case expects, so an action that did not run fails the check.
    int choice = -2;
    wxString shown;
    WhenModal([&](ruvoGUILutEditor* editor) {
      choice = editor->GetPresetChoice();
      shown = editor->GetPresetList()->GetStringSelection();
      Click(editor, ruvoGUILutEditor::ID_EDITOR_CANCEL);
    });
    ruvoGUILutEditor::OpenInDialog(lut, nullptr, 1);
    EXPECT_EQ(choice, c.choice);
    EXPECT_EQ(shown, c.preset >= 0 ? ruvoLutPresetNames[c.preset] : "Current Lut");
  }
}

TEST_F(LutEditorTest, AnEditableSwatchOpensTheEditorOnItsTable)
{
  Frame = new wxFrame(nullptr, wxID_ANY, "swatch");
  wxPanel* panel = new wxPanel(Frame);
  ruvoGUILutSwatch* swatch = new ruvoGUILutSwatch(panel, 5555, wxPoint(0, 0), wxSize(100, 16));
  swatch->SetListener(&Listener);
  auto lut = HandMade(8);
  swatch->SetTable(lut);
  swatch->SetEditable(true);
  Frame->Show();
  bool opened = false;
  WhenModal([&](ruvoGUILutEditor* editor) {
    opened = editor->GetExternalTable() == lut.GetPointer() && editor->GetId() == 5555;
    Recolour(editor);
    Click(editor, ruvoGUILutEditor::ID_EDITOR_OK);
  });
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  press.SetEventObject(swatch);
  // Blocks until the editor closes, which is why the action was queued first.
  swatch->GetEventHandler()->ProcessEvent(press);
  EXPECT_TRUE(opened);
  EXPECT_EQ(Bytes(lut)[1], "1,2,3,255");
  // Told after the editor closed.
  ASSERT_EQ(Listener.Events.size(), 1u);
  EXPECT_EQ(Listener.Events[0].Id, 5555);
  swatch->SetTable(nullptr); // the table goes before the window
}

TEST_F(LutEditorTest, TextModeOpensNothingAndLeavesTheTable)
{
  auto lut = HandMade(12);
  const std::vector<std::string> before = Bytes(lut);
  // A process-wide switch, turned off again before the checks so that it does not leak into later
  // tests. No action is queued, as no modal loop will run.
  ruvoSetTextMode(true);
  ruvoGUILutEditor::OpenInDialog(lut, &Listener, 1);
  ruvoSetTextMode(false);
  EXPECT_EQ(Bytes(lut), before);
  EXPECT_TRUE(Listener.Events.empty());
  EXPECT_FALSE(fs::exists(Folder));
}

TEST_F(LutEditorTest, ControlsDriveTheWorkingTableAndTheInfoLine)
{
  ruvoGUILutEditor* editor = PanelEditor();
  EXPECT_TRUE(fs::is_directory(Folder));
  EXPECT_EQ(Child(editor, ruvoGUILutEditor::ID_EDITOR_OK), nullptr);
  vtkLookupTable* working = editor->GetWorkingTable();

  // Presets fill the working table and show their count.
  Choose(editor->GetPresetList(), 5); // "gray"
  // List item 5 is preset 4, because item 0 is not a preset.
  EXPECT_EQ(working->GetNumberOfTableValues(), 128);
  EXPECT_EQ(editor->GetEntryCount(), 128);
  EXPECT_EQ(ruvoLutPresetIndex(working), 4);

  Type(editor, ruvoGUILutEditor::ID_ENTRY_COUNT, "999");
  // 999 is cut to the limit of 256.
  EXPECT_EQ(editor->GetEntryCount(), 256);
  EXPECT_EQ(working->GetNumberOfTableValues(), 256);
  // Build can recompute a table's colours from its hue ranges, which would wipe out the edited
  // entries.
  working->Build(); // a render keeps what the grid shows
  // Both ends, and the two entries around the old count of 128.
  for (int i : { 0, 127, 128, 255 }) {
    SCOPED_TRACE(i);
    const ruvoColor c = editor->GetLutWidget()->GetEntryColor(i);
    EXPECT_EQ(Bytes(working)[i],
              std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ",255");
  }

  Type(editor, ruvoGUILutEditor::ID_MAPPED_RANGE, "0", 0);
  Type(editor, ruvoGUILutEditor::ID_MAPPED_RANGE, "255", 1);
  // With 256 entries over 0 to 255 an entry's value equals its index, which makes the info texts
  // below easy to predict.
  EXPECT_EQ(working->GetTableRange()[1], 255);
  const struct
  {
    std::vector<int> selected;
    const char* info;
  } infos[] = {
    { {}, "no entry selected" },
    { { 7 }, " index= 7 value= 7" },
    { { 2, 3, 4, 5 }, " index= 2 value= 2 ... index= 5 value= 5" },
  };
  for (const auto& c : infos) {
    for (int i = 0; i < 256; ++i) {
      // Selections add up, so the previous case has to be cleared first.
      editor->GetLutWidget()->SetSelected(i, false);
    }
    for (int i : c.selected) {
      editor->GetLutWidget()->SetSelected(i, true);
    }
    ruvoEvent e(editor->GetLutWidget(), ruvoGUILutEditor::ID_ENTRY_GRID, 0);
    // The info line follows this event. With several entries selected it names the first and the
    // last.
    editor->OnEvent(&e);
    EXPECT_EQ(editor->GetInfo(), c.info);
  }
  // The colour widget took the selection's colour; a blend starts at the
  // first selected colour and stops a step short of the last.
  EXPECT_EQ(editor->GetColorWidget()->GetColor().r, editor->GetLutWidget()->GetEntryColor(5).r);
  editor->GetLutWidget()->SetSelected(2, true);
  editor->GetLutWidget()->SetSelected(5, true);
  const std::string first = Bytes(working)[2];
  const std::string last = Bytes(working)[5];
  // If the two colours were equal, the checks after the blend would prove nothing.
  ASSERT_NE(first, last);
  Click(editor, ruvoGUILutEditor::ID_BLEND_RGBA);
  EXPECT_EQ(Bytes(working)[2], first);
  EXPECT_NE(Bytes(working)[5], last);

  // A reversed range is refused by the table; one entry maps to the minimum.
  Type(editor, ruvoGUILutEditor::ID_MAPPED_RANGE, "-5", 1);
  // -5 lies below the minimum of 0, so the earlier maximum stays.
  EXPECT_EQ(working->GetTableRange()[1], 255);
  Type(editor, ruvoGUILutEditor::ID_ENTRY_COUNT, "1");
  // A single entry has no spacing to derive a value from, so it shows the minimum whatever the
  // maximum is.
  editor->GetLutWidget()->SetSelected(0, true);
  Type(editor, ruvoGUILutEditor::ID_MAPPED_RANGE, "10", 1);
  EXPECT_EQ(editor->GetInfo(), " index= 0 value= 0");
}

TEST_F(LutEditorTest, UserTablesAreKeptSelectedAndRemovedByExactName)
{
  ruvoGUILutEditor* editor = PanelEditor();
  wxComboBox* users = editor->GetUserList();
  // The list starts with one empty item, which means no user table is chosen; stored tables follow
  // from item 1.
  ASSERT_EQ(users->GetCount(), 1u);
  vtkLookupTable* working = editor->GetWorkingTable();

  Choose(editor->GetPresetList(), 15); // "tensteps"
  // The name has to be committed before the add button is clicked, as the click stores the working
  // table under it.
  Type(editor, ruvoGUILutEditor::ID_NEW_USER_LUT_NAME, "steps");
  Click(editor, ruvoGUILutEditor::ID_ADD_TO_ULIB);
  Choose(editor->GetPresetList(), 5); // "gray"
  Type(editor, ruvoGUILutEditor::ID_NEW_USER_LUT_NAME, "Steps");
  Click(editor, ruvoGUILutEditor::ID_ADD_TO_ULIB);
  // The same name again replaces the table and its file, no second item.
  Type(editor, ruvoGUILutEditor::ID_NEW_USER_LUT_NAME, "steps");
  Choose(editor->GetPresetList(), 15);
  Click(editor, ruvoGUILutEditor::ID_ADD_TO_ULIB);
  // A name that is no bare file name is refused and not listed.
  Type(editor, ruvoGUILutEditor::ID_NEW_USER_LUT_NAME, "../escape");
  Click(editor, ruvoGUILutEditor::ID_ADD_TO_ULIB);
  // The empty item, "steps" and "Steps": names that differ in case are separate tables, and the
  // repeated and refused names added nothing.
  ASSERT_EQ(users->GetCount(), 3u);
  EXPECT_EQ(users->GetString(1), "steps");
  EXPECT_EQ(users->GetString(2), "Steps");
  EXPECT_TRUE(fs::exists(Folder + "steps.lut"));
  EXPECT_TRUE(fs::exists(Folder + "Steps.lut"));
  // This is where "../escape" would have landed, one level above the library folder.
  EXPECT_FALSE(fs::exists(Root + "/Quorvel/escape.lut"));

  // Choosing a user table keeps the range and the preset list, and resets
  // the user list when a preset is chosen.
  Type(editor, ruvoGUILutEditor::ID_MAPPED_RANGE, "-7", 0);
  Choose(users, 2);
  // Item 2 is "Steps", saved while preset 4 was in the working table.
  EXPECT_EQ(ruvoLutPresetIndex(working), 4);
  EXPECT_EQ(working->GetTableRange()[0], -7);
  EXPECT_EQ(editor->GetRangeMin(), -7);
  // Still the item chosen last, though the working table now holds a user table.
  EXPECT_EQ(editor->GetPresetList()->GetSelection(), 15);
  Choose(users, 1);
  EXPECT_EQ(ruvoLutPresetIndex(working), 14);
  Choose(editor->GetPresetList(), 1);
  EXPECT_EQ(users->GetSelection(), 0);

  // Remove does nothing on the empty item, else removes item, table and file.
  Click(editor, ruvoGUILutEditor::ID_REMOVE_FROM_ULIB);
  // Choosing the preset moved the user list back to its empty item, so there was nothing to
  // remove.
  EXPECT_EQ(users->GetCount(), 3u);
  Choose(users, 2);
  Click(editor, ruvoGUILutEditor::ID_REMOVE_FROM_ULIB);
  ASSERT_EQ(users->GetCount(), 2u);
  EXPECT_EQ(users->GetString(1), "steps");
  EXPECT_FALSE(fs::exists(Folder + "Steps.lut"));
  EXPECT_TRUE(fs::exists(Folder + "steps.lut"));

  // The next editor loads what this one left.
  ruvoGUILutEditor next(editor->GetParent(), 1);
  // This editor lives on the stack and leaves its parent when the test returns, before TearDown
  // destroys the frame.
  ASSERT_EQ(next.GetUserList()->GetCount(), 2u);
  EXPECT_EQ(next.GetUserList()->GetString(1), "steps");
}
