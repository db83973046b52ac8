// Labelled volumes under the GUI: the panel's check list and buttons, the
// "Insert Label" dialog driven through its controls (with its error and
// question boxes answered), and the slice preview's red highlight probed by
// pixels.
#include "ruvoVMELabeledVolume.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "qxaVolumeMaterial.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUICheckListBox.h"
#include "ruvoGUIDialogPreview.h"
#include "ruvoRWI.h"
#include "ruvoRWIBase.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestLog.h"
#include "ruvoTestWidgetIdsHeld.h"
#include "ruvoTextMode.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"
#include "ruvoVMEVolumeGray.h"
#include "ruvoViewTestSupport.h"

#include <gtest/gtest.h>

#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkSmartPointer.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/checklst.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

// After wx/msgdlg.h, which it needs.
#include <wx/generic/msgdlgg.h>

using namespace ruvoViewTesting;

namespace {

using LV = ruvoVMELabeledVolume;

// Called by SetUp before it creates a storage or a node.
void RegisterLabeledGUIClasses()
{
  ruvoTestRegisterStorageClasses();
}

// A 20 x 20 x 3 volume: 100 where x < 10, 300 elsewhere.
vtkSmartPointer<vtkImageData> HalfAndHalf()
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(20, 20, 3);
  vtkNew<vtkFloatArray> scalars;
  // The array gets its full length first because SetValue writes by index and does not grow it.
  scalars->SetNumberOfTuples(20 * 20 * 3);
  for (int z = 0; z < 3; ++z) {
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        // x runs fastest, as VTK orders image points: voxel (10, 0, 1) is index 410 and gets 300.
        // Each half has 10 x 20 x 3 = 600 voxels, the source of the 600 and 1200 in the tests.
        scalars->SetValue(x + 20 * (y + 20 * z), x < 10 ? 100.0f : 300.0f);
      }
    }
  }
  image->GetPointData()->SetScalars(scalars);
  return image;
}

// How many voxels of the label map hold each value.
std::map<double, int> Histogram(vtkDataSet* data)
{
  std::map<double, int> counts;
  vtkDataArray* scalars = data->GetPointData()->GetScalars();
  for (vtkIdType i = 0; i < scalars->GetNumberOfTuples(); ++i) {
    // A value seen for the first time starts at 0. Keys are compared exactly, which works because
    // label values here are whole numbers.
    ++counts[scalars->GetComponent(i, 0)];
  }
  return counts;
}

// Reads the labels as stored in the tag, empty ones included, unlike GetLabels, which follows the
// rows of the panel. Without the tag the list is empty.
std::vector<std::string> Components(ruvoVME* node)
{
  std::vector<std::string> list;
  if (ruvoTagItem* tag = node->GetTagArray()->GetTag("LABELS")) {
    for (int i = 0; i < tag->GetNumberOfComponents(); ++i) {
      list.emplace_back(tag->GetValue(i));
    }
  }
  return list;
}

// Keeps event ids in order of arrival. A recorder on a test's stack must be removed from the node
// before the test ends, since the node lives until TearDown.
struct Recorder : ruvoObserver
{
  void OnEvent(ruvoEventBase* event) override { Ids.push_back(event->GetId()); }
  std::vector<int> Ids;
};

// The modal message box on screen, or null.
wxGenericMessageDialog* ModalBox()
{
  for (wxWindow* window : wxTopLevelWindows) {
    // The label dialog is also a top-level window and may be modal at the same time; the cast
    // passes over it.
    auto* box = dynamic_cast<wxGenericMessageDialog*>(window);
    if (box != nullptr && box->IsModal() && box->IsShown()) {
      return box;
    }
  }
  return nullptr;
}

// Answers the next message box with `answer` once it is shown, keeping
// its title and text.
void AnswerBox(int answer, std::string* title, std::string* message)
{
  // Must be called before the action that raises the box, because that action blocks until the box
  // is closed. The two strings are written later from the event loop, so they have to outlive the
  // callback.
  ruvoTestCallFromEventLoop(
    [=] {
      if (wxGenericMessageDialog* box = ModalBox()) {
        *title = box->GetTitle().utf8_string();
        *message = box->GetMessage().utf8_string();
        box->EndModal(answer);
      } else {
        // The box is not up yet, so the same request is queued again. It repeats until a box
        // appears, so ask for an answer just where one is expected.
        AnswerBox(answer, title, message);
      }
    },
    20);
}

void Click(wxWindow* button)
{
  ASSERT_NE(nullptr, button);
  // The event goes straight to the handler, so this returns when the handler is done, including
  // any message box it opened.
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

// Types into an entry and leaves it, which commits the text.
void Enter(wxWindow* window, const char* text)
{
  auto* entry = dynamic_cast<wxTextCtrl*>(window);
  ASSERT_NE(nullptr, entry);
  // ChangeValue sends no text event, so nothing is committed until the entry loses the focus on
  // the next line.
  entry->ChangeValue(text);
  ruvoTestLeaveFocus(entry);
}

std::string TextOf(wxWindow* window)
{
  auto* entry = dynamic_cast<wxTextCtrl*>(window);
  // The marker tells a missing control, or one that is no text entry, from an entry that is empty.
  return entry != nullptr ? entry->GetValue().utf8_string() : std::string("<none>");
}

// Builds a root with the volume as child 0 and the labelled volume as child 1, linked to it. A
// restored tree is searched by that position, so the order of the AddChild calls matters.
class LabeledVolumeGUI : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(StartGUI());
    RegisterLabeledGUIClasses();
    // SetUp may run again inside a test, as the dialog cases do. The log is kept then, so it
    // covers the whole test and is not opened twice.
    if (m_Log == nullptr) {
      m_Log = std::make_unique<ruvoTestLog>();
    }
    m_Storage = ruvoVMEStorage::New();
    m_Storage->SetURL(m_Folder.File("labels.kdx").c_str());
    m_Volume = ruvoVMEVolumeGray::New();
    ASSERT_EQ(0, m_Volume->SetData(HalfAndHalf(), 0));
    ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(m_Volume));
    m_Labeled = LV::New();
    ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(m_Labeled));
    // The link comes last because both nodes must exist, and before any use of the labels, since
    // InitializeFromLink depends on it.
    m_Labeled->SetLink("VolumeLink", m_Volume);
  }
  void TearDown() override
  {
    if (m_Storage != nullptr) {
      m_Storage->Delete();
      // TearDown runs twice when a test calls it to start afresh. The null keeps the storage from
      // being deleted again.
      m_Storage = nullptr;
    }
  }

  // Stored labels, before the panel is built.
  void SetStoredLabels(const std::vector<std::string>& labels)
  {
    // Comes first because the tag is used below without a null check. A label reads name, value,
    // minimum, maximum: "low 1 0 150" gives 1 to voxels from 0 to 150.
    m_Labeled->InitializeFromLink();
    ruvoTagItem* tag = m_Labeled->GetTagArray()->GetTag("LABELS");
    for (std::size_t i = 0; i < labels.size(); ++i) {
      tag->SetValue(labels[i].c_str(), static_cast<int>(i));
    }
  }

  // A user's click on the check box of the item at `index`, or on its text.
  void Toggle(int index)
  {
    wxCheckListBox* box = m_Labeled->GetCheckListBox()->GetCheckListBox();
    // Check changes the box but sends no event, so the event a real click would cause is sent by
    // hand, after the state has changed.
    box->Check(index, !box->IsChecked(index));
    wxCommandEvent e(wxEVT_CHECKLISTBOX, box->GetId());
    e.SetInt(index);
    e.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(e);
  }
  void Select(int index)
  {
    wxCheckListBox* box = m_Labeled->GetCheckListBox()->GetCheckListBox();
    // As with Check, setting the selection from code sends no event, so the handler would not hear
    // of it without the lines below.
    box->SetSelection(index);
    wxCommandEvent e(wxEVT_LISTBOX, box->GetId());
    e.SetInt(index);
    e.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(e);
  }
  void Press(int id)
  {
    // Acts as if the panel had sent this id. For insert and edit the call returns when the dialog
    // has closed, so whatever operates the dialog must be queued before it.
    ruvoEvent e(m_Labeled->GetGui(), id);
    m_Labeled->OnEvent(&e);
  }
  // Works once the dialog exists. A null result is caught by Click and Enter and shown as a marker
  // by TextOf.
  wxWindow* Control(int id) { return m_Labeled->GetDialog()->FindWindow(id); }

  std::unique_ptr<ruvoTestLog> m_Log;
  ruvoTestFolder m_Folder;
  ruvoVMEStorage* m_Storage = nullptr;
  // Both nodes hang in the storage's tree and are not released by the fixture. The pointers are
  // stale after TearDown until SetUp has run again.
  ruvoVMEVolumeGray* m_Volume = nullptr;
  LV* m_Labeled = nullptr;
};

TEST_F(LabeledVolumeGUI, CheckListDrivesTheMapAndRemoveDropsEveryEqualLabel)
{
  // The blank entry and the repeated label are deliberate. The blank gets no row, so row 1 of the
  // list is component 2 of the tag.
  SetStoredLabels({ "low 1 0 150", "", "high 2 250 300", "low 1 0 150" });
  ruvoGUI* gui = m_Labeled->GetGui();
  ASSERT_NE(nullptr, gui);
  ruvoGUICheckListBox* list = m_Labeled->GetCheckListBox();
  ASSERT_NE(nullptr, list);
  // Each non-empty label once, unchecked; the map is -1000 throughout.
  ASSERT_EQ(3, list->GetNumberOfItems());
  EXPECT_EQ("high 2 250 300", std::string(list->GetItemLabel(list->GetItemId(1)).GetCStr()));
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(list->IsItemChecked(i));
  }
  EXPECT_EQ((std::map<double, int>{ { LV::UNLABELED, 1200 } }),
            Histogram(m_Labeled->GetLabeledData()));

  // A panel built again lists the same labels, not twice as many.
  m_Labeled->CreateGui();
  // The list is fetched again because the panel has just been rebuilt.
  list = m_Labeled->GetCheckListBox();
  ASSERT_EQ(3, list->GetNumberOfItems());
  EXPECT_EQ(3u, m_Labeled->GetLabels().size());

  Recorder recorder;
  m_Labeled->AddObserver(&recorder);
  Toggle(1);
  EXPECT_EQ((std::vector<bool>{ false, true, false }), m_Labeled->GetCheckedLabels());
  // Label 2 covers 250 to 300 and so takes the 600 voxels of 300; the others stay unlabelled.
  EXPECT_EQ((std::map<double, int>{ { LV::UNLABELED, 600 }, { 2, 600 } }),
            Histogram(m_Labeled->GetLabeledData()));
  EXPECT_NE(std::find(recorder.Ids.begin(), recorder.Ids.end(), VME_OUTPUT_DATA_UPDATE),
            recorder.Ids.end());
  Toggle(0);
  // Label 1 covers 0 to 150 and takes the 600 voxels of 100, so none is left unlabelled.
  EXPECT_EQ((std::map<double, int>{ { 1, 600 }, { 2, 600 } }),
            Histogram(m_Labeled->GetLabeledData()));
  // A selection alone changes nothing.
  recorder.Ids.clear();
  Select(2);
  EXPECT_TRUE(recorder.Ids.empty());
  // Done as soon as the events have been checked, because the recorder is a local and the node
  // outlives it.
  m_Labeled->RemoveObserver(&recorder);

  // Removing the first "low" drops both of its stored copies.
  Select(0);
  Press(LV::ID_REMOVE_LABEL);
  // The blank component stays: removal goes by equal text and not by position.
  EXPECT_EQ((std::vector<std::string>{ "", "high 2 250 300" }), Components(m_Labeled));
  ASSERT_EQ(2, list->GetNumberOfItems());
  // The checks were true, true, false. Taking out row 0 leaves true, false, so checks and rows
  // stay in step.
  EXPECT_EQ((std::vector<bool>{ true, false }), m_Labeled->GetCheckedLabels());
  // The voxels of the removed label fall back to unlabelled without another click.
  EXPECT_EQ((std::map<double, int>{ { LV::UNLABELED, 600 }, { 2, 600 } }),
            Histogram(m_Labeled->GetLabeledData()));
}

TEST_F(LabeledVolumeGUI, PanelWithoutWidgetIdsStillListsTheLabels)
{
  SetStoredLabels({ "low 1 0 150", "high 2 250 300" });
  // Stays in force to the end of the test, and the panel is built while it does. The error box is
  // recorded in it instead of waiting for an answer.
  ruvoTestWidgetIdsHeld held;
  m_Labeled->CreateGui();
  ruvoGUICheckListBox* list = m_Labeled->GetCheckListBox();
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(2, list->GetNumberOfItems());
  // Fatal, because the next line reads the first entry.
  ASSERT_EQ(1u, held.Boxes.Dialogs.size());
  EXPECT_EQ("Error Message", held.Boxes.Dialogs[0].Caption);
}

TEST_F(LabeledVolumeGUI, EditReplacesTheLabelAndChecksIt)
{
  SetStoredLabels({ "low 1 0 150", "high 2 250 300" });
  m_Labeled->GetGui();
  Select(0);
  std::string name, value, low, high;
  // Queued before Press, which blocks while the dialog is open. Capturing locals by reference
  // works because Press returns after this has run.
  ruvoTestCallFromEventLoop([&] {
    name = TextOf(Control(LV::ID_LABEL_NAME));
    value = TextOf(Control(LV::ID_LABEL_VALUE));
    low = TextOf(Control(LV::ID_MIN));
    high = TextOf(Control(LV::ID_MAX));
    // Blanks separate the fields of a stored label, so the ones in the name are expected back as
    // underscores.
    Enter(Control(LV::ID_LABEL_NAME), "all of it");
    Enter(Control(LV::ID_MAX), "300");
    Click(Control(LV::ID_OK));
  });
  Press(LV::ID_EDIT_LABEL);
  EXPECT_EQ("low", name);
  EXPECT_EQ("100", value); // 1 shown within the data range [100, 300]
  EXPECT_EQ("100", low);
  EXPECT_EQ("150", high);
  // The value and minimum were not typed, yet they are stored as shown: 1 and 0 were raised to
  // 100, the lower end of the data range.
  EXPECT_EQ((std::vector<std::string>{ "all_of_it 100 100 300", "high 2 250 300" }),
            Components(m_Labeled));
  ruvoGUICheckListBox* list = m_Labeled->GetCheckListBox();
  EXPECT_EQ("all_of_it 100 100 300", std::string(list->GetItemLabel(list->GetItemId(0)).GetCStr()));
  EXPECT_TRUE(list->IsItemChecked(0));
  // The range 100 to 300 now covers both halves, so all 1200 voxels get the value 100.
  EXPECT_EQ((std::map<double, int>{ { 100, 1200 } }), Histogram(m_Labeled->GetLabeledData()));
}

TEST_F(LabeledVolumeGUI, DialogAddsLabelsThroughItsEvents)
{
  struct Case
  {
    const char* Name;
    // Labels in the tag before the panel is built; they are listed unchecked.
    std::vector<std::string> Stored;
    const char* LabelName;
    const char* Value;
    const char* Min;
    const char* Max;
    bool Cancel;       // cancel instead of ok
    int Answer;        // answer to the box that ok raises (0: none expected)
    const char* Title; // of that box
    const char* Box;   // its text
    bool StaysOpen;    // the dialog is still shown after ok
    // The entries after ok, compared just when StaysOpen is set, so they are left empty in the
    // other cases.
    const char* NameAfter;
    const char* ValueAfter;
    std::vector<std::string> Expected;
  };
  // The name is compared in its stored form: "left femur" collides with "left_femur". Answering no
  // keeps the dialog open and resets the entry at fault, the name to empty or the value to its
  // start; answering yes adds a second label of the same name.
  const Case cases[] = {
    { "ok",
      {},
      "left femur",
      "120",
      "100",
      "150",
      false,
      0,
      "",
      "",
      false,
      "",
      "",
      { "left_femur 120 100 150" } },
    { "empty name",
      {},
      "",
      "200",
      "250",
      "300",
      false,
      0,
      "",
      "",
      false,
      "",
      "",
      { "no_name 200 250 300" } },
    { "cancel", {}, "left femur", "120", "100", "150", true, 0, "", "", false, "", "", {} },
    { "min above max",
      {},
      "x",
      "120",
      "200",
      "150",
      false,
      wxID_OK,
      "Error",
      "Wrong values for Min and Max parameters",
      true,
      "x",
      "120",
      {} },
    { "same name, no",
      { "left_femur 120 100 150" },
      "left femur",
      "130",
      "100",
      "150",
      false,
      wxID_NO,
      "Warning",
      "The name of this label already exists - Continue?",
      true,
      "",
      "130",
      { "left_femur 120 100 150" } },
    { "same name, yes",
      { "left_femur 120 100 150" },
      "left femur",
      "130",
      "100",
      "150",
      false,
      wxID_YES,
      "Warning",
      "The name of this label already exists - Continue?",
      false,
      "",
      "",
      { "left_femur 120 100 150", "left_femur 130 100 150" } },
    { "same value, no",
      { "left_femur 120 100 150" },
      "tibia",
      "120",
      "100",
      "150",
      false,
      wxID_NO,
      "Warning",
      "The value for this label already exists - Continue?",
      true,
      "tibia",
      "100", // back to 1, shown within the data range
      { "left_femur 120 100 150" } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a new tree. The fixture's own SetUp and TearDown still run around the whole
    // test.
    TearDown();
    SetUp();
    SetStoredLabels(c.Stored);
    m_Labeled->GetGui();
    std::string title, box, nameAfter, valueAfter;
    bool openAfter = false;
    ruvoTestCallFromEventLoop([&] {
      Enter(Control(LV::ID_LABEL_NAME), c.LabelName);
      Enter(Control(LV::ID_LABEL_VALUE), c.Value);
      Enter(Control(LV::ID_MIN), c.Min);
      Enter(Control(LV::ID_MAX), c.Max);
      if (c.Cancel) {
        Click(Control(LV::ID_CANCEL));
        return;
      }
      if (c.Answer != 0) {
        // Queued before ok is clicked, since that click does not return while the box is waiting.
        AnswerBox(c.Answer, &title, &box);
      }
      Click(Control(LV::ID_OK));
      // The click has returned by now, so this tells whether ok closed the dialog or was turned
      // down.
      openAfter = m_Labeled->GetDialog()->IsModal();
      if (openAfter) {
        nameAfter = TextOf(Control(LV::ID_LABEL_NAME));
        valueAfter = TextOf(Control(LV::ID_LABEL_VALUE));
        // A dialog that stayed open must be ended here, or Press below would not return.
        Click(Control(LV::ID_CANCEL));
      }
    });
    Press(LV::ID_INSERT_LABEL);
    // When no box was raised both texts are still empty, which matches the empty entries in the
    // table.
    EXPECT_EQ(c.Title, title);
    EXPECT_EQ(c.Box, box);
    EXPECT_EQ(c.StaysOpen, openAfter);
    if (c.StaysOpen) {
      EXPECT_EQ(c.NameAfter, nameAfter);
      EXPECT_EQ(c.ValueAfter, valueAfter);
    }
    EXPECT_EQ(c.Expected, Components(m_Labeled));
    // Labels added through the dialog are listed checked and mapped.
    const std::size_t stored = c.Stored.size();
    ASSERT_EQ(c.Expected.size(), m_Labeled->GetLabels().size());
    for (std::size_t i = 0; i < c.Expected.size(); ++i) {
      EXPECT_EQ(c.Expected[i], m_Labeled->GetLabels()[i].GetCStr());
      // Stored labels come first and stay unchecked. With one stored and one added, the expected
      // checks are false, true.
      EXPECT_EQ(i >= stored, m_Labeled->GetCheckedLabels()[i]);
    }
    if (c.Expected.size() > stored) {
      // A new label covers one half of the volume, so the map holds its value beside the
      // unlabelled one.
      EXPECT_NE(1, Histogram(m_Labeled->GetLabeledData()).size());
    } else {
      EXPECT_EQ((std::map<double, int>{ { LV::UNLABELED, 1200 } }),
                Histogram(m_Labeled->GetLabeledData()));
    }
  }
}

TEST_F(LabeledVolumeGUI, RestoredLabelsAreListedUncheckedEveryTime)
{
  SetStoredLabels({ "low 1 0 150", "high 2 250 300" });
  m_Labeled->GetGui();
  // One label is checked when the file is written, so the unchecked state found below shows that
  // checks are not restored.
  Toggle(0);
  ASSERT_EQ(0, m_Storage->Store());

  ruvoVMEStorage* loaded = ruvoVMEStorage::New();
  loaded->SetURL(m_Folder.File("labels.kdx").c_str());
  // The second pass restores into the same storage, which must replace the labels and not add to
  // them.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(0, loaded->Restore());
    // The labelled volume was the second child added in SetUp. The pointer is fetched in each pass
    // because Restore brings in a new tree.
    LV* restored = LV::SafeDownCast(loaded->GetRoot()->GetChild(1));
    ASSERT_NE(nullptr, restored);
    restored->GetGui();
    ruvoGUICheckListBox* list = restored->GetCheckListBox();
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(2, list->GetNumberOfItems());
    EXPECT_FALSE(list->IsItemChecked(0));
    EXPECT_FALSE(list->IsItemChecked(1));
    EXPECT_EQ((std::vector<bool>{ false, false }), restored->GetCheckedLabels());
    EXPECT_EQ((std::map<double, int>{ { LV::UNLABELED, 1200 } }),
              Histogram(restored->GetLabeledData()));
    EXPECT_EQ(Components(m_Labeled), Components(restored));
  }
  // This storage belongs to the test and not to the fixture, so it is released here.
  loaded->Delete();
}

TEST_F(LabeledVolumeGUI, TextModeTakesTheSafeAnswersWithoutBoxes)
{
  SetStoredLabels({ "left_femur 120 100 150" });
  m_Labeled->GetGui();
  // A global switch, turned off again below so that it does not reach later tests.
  ruvoSetTextMode(true);
  // No dialog is shown: the add returns at once, applying nothing.
  Press(LV::ID_INSERT_LABEL);
  // The dialog has been created though not shown, so its entries can still be filled and ok can be
  // sent through Press.
  ASSERT_NE(nullptr, m_Labeled->GetDialog());
  EXPECT_FALSE(m_Labeled->GetDialog()->IsShown());
  EXPECT_EQ((std::vector<std::string>{ "left_femur 120 100 150" }), Components(m_Labeled));

  // A used name is not taken: the name is cleared.
  Enter(Control(LV::ID_LABEL_NAME), "left femur");
  Enter(Control(LV::ID_LABEL_VALUE), "130");
  // The question about the used name is answered with no by itself, with the same effect as in the
  // dialog case: the name is emptied and nothing is stored.
  Press(LV::ID_OK);
  EXPECT_EQ("", TextOf(Control(LV::ID_LABEL_NAME)));
  EXPECT_EQ((std::vector<std::string>{ "left_femur 120 100 150" }), Components(m_Labeled));

  // Min above max: the console error block, nothing applied.
  Enter(Control(LV::ID_LABEL_NAME), "tibia");
  Enter(Control(LV::ID_MIN), "250");
  Enter(Control(LV::ID_MAX), "200");
  // Capture starts right before the press, so the compared text is exactly what this one action
  // prints.
  testing::internal::CaptureStdout();
  Press(LV::ID_OK);
  EXPECT_EQ("-----ERROR-----\nWrong values for Min and Max parameters\n---------------\n",
            testing::internal::GetCapturedStdout());
  EXPECT_EQ((std::vector<std::string>{ "left_femur 120 100 150" }), Components(m_Labeled));

  // A sound label goes in.
  Enter(Control(LV::ID_MAX), "300");
  // The name, the value 130 and the minimum 250 are still in the entries from the steps above, so
  // correcting the maximum is enough.
  Press(LV::ID_OK);
  ruvoSetTextMode(false);
  EXPECT_EQ((std::vector<std::string>{ "left_femur 120 100 150", "tibia 130 250 300" }),
            Components(m_Labeled));
  // The stored label also covers 600 voxels, but it was never checked, so they stay unlabelled.
  EXPECT_EQ((std::map<double, int>{ { LV::UNLABELED, 600 }, { 130, 600 } }),
            Histogram(m_Labeled->GetLabeledData()));
}

TEST_F(LabeledVolumeGUI, MoreStoredLabelsThanTheListHoldsKeepListAndLabelsInStep)
{
  std::vector<std::string> labels;
  for (int i = 0; i < ruvoGUICheckListBox::MAX_ITEMS + 4; ++i) {
    // Every label covers just the value 300 and has its own index as value, so the map shows which
    // label was applied.
    labels.push_back("l" + std::to_string(i) + " " + std::to_string(i) + " 300 300");
  }
  SetStoredLabels(labels);
  m_Labeled->GetGui();
  ruvoGUICheckListBox* list = m_Labeled->GetCheckListBox();
  // The list stops at its limit, and the labels and checks must stop with it, because a row number
  // indexes all three.
  ASSERT_EQ(ruvoGUICheckListBox::MAX_ITEMS, list->GetNumberOfItems());
  ASSERT_EQ(static_cast<std::size_t>(ruvoGUICheckListBox::MAX_ITEMS),
            m_Labeled->GetLabels().size());
  ASSERT_EQ(m_Labeled->GetLabels().size(), m_Labeled->GetCheckedLabels().size());
  // The last listed label is the one that is checked and mapped.
  const int last = ruvoGUICheckListBox::MAX_ITEMS - 1;
  Toggle(last);
  EXPECT_TRUE(m_Labeled->GetCheckedLabels()[last]);
  EXPECT_EQ((std::map<double, int>{ { LV::UNLABELED, 600 }, { last, 600 } }),
            Histogram(m_Labeled->GetLabeledData()));
  // Every stored label is kept.
  EXPECT_EQ(labels, Components(m_Labeled));
}

TEST_F(LabeledVolumeGUI, PreviewPaintsTheLabelRangeRed)
{
  m_Labeled->GetGui();
  // Pixel counts of the two colours, and the mean column of each, which tells on which side it
  // lies.
  struct Shot
  {
    int Red = 0;
    int White = 0;
    double RedX = 0;
    double WhiteX = 0;
  };
  // Takes one picture and sorts its pixels. Those neither red nor nearly white, such as the darker
  // half, are not counted.
  auto shoot = [](ruvoRWI* view) {
    Capture capture(view->GetRenderWindow());
    Shot shot;
    for (int y = 0; y < capture.Height(); ++y) {
      for (int x = 0; x < capture.Width(); ++x) {
        const std::array<int, 3> c = capture.At(x, y);
        if (IsRed(c)) {
          ++shot.Red;
          shot.RedX += x;
        } else if (IsGrey(c, 255, 10)) {
          ++shot.White;
          shot.WhiteX += x;
        }
      }
    }
    // With no pixel of a colour the sum is 0 as well, so dividing by 1 gives 0 and avoids a
    // division by zero.
    shot.RedX /= std::max(shot.Red, 1);
    shot.WhiteX /= std::max(shot.White, 1);
    return shot;
  };
  Shot low, high, none;
  bool ready = false;
  ruvoTestCallFromEventLoop([&] {
    ruvoRWI* view = m_Labeled->GetDialog()->m_Rwi;
    ASSERT_NE(nullptr, view);
    ruvoRWIBase* host = view->GetRwiBase();
    // Events must run until the view can draw, or the picture would be taken too early. The
    // outcome is checked after the dialog, as a fatal assertion here would leave just this
    // callback.
    ready = PumpUntil([host] { return host->IsRenderingReady(); });
    // The lower half (100) in red, the upper (300) white.
    Enter(Control(LV::ID_MIN), "100");
    Enter(Control(LV::ID_MAX), "150");
    low = shoot(view);
    // The upper half only.
    Enter(Control(LV::ID_MAX), "300");
    Enter(Control(LV::ID_MIN), "250");
    high = shoot(view);
    // A range between the two values paints nothing.
    Enter(Control(LV::ID_MIN), "150");
    Enter(Control(LV::ID_MAX), "250");
    none = shoot(view);
    // Ends the dialog so that Press can return, and leaves the tried ranges unapplied.
    Click(Control(LV::ID_CANCEL));
  });
  Press(LV::ID_INSERT_LABEL);
  ASSERT_TRUE(ready);
  EXPECT_GT(low.Red, 1000);
  // The upper half is the white one, so once it is painted red no white may be left.
  EXPECT_EQ(0, high.White);
  EXPECT_GT(high.Red, 1000);
  EXPECT_EQ(0, none.Red);
  EXPECT_GT(low.White, 1000);
  // The red half moves from the low-x side to the high-x side.
  EXPECT_LT(low.RedX, low.WhiteX);
  // The mean column of the red pixels must move to the right, which shows that the paint follows
  // the range and is not fixed to one side.
  EXPECT_GT(high.RedX, low.RedX);
  // Cancel leaves no label and the map at -1000.
  EXPECT_TRUE(Components(m_Labeled).empty());
  EXPECT_EQ((std::map<double, int>{ { LV::UNLABELED, 1200 } }),
            Histogram(m_Labeled->GetLabeledData()));
}

} // namespace
