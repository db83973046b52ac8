// The two-dimensional transfer-function editor on a small gray volume: what
// "ok" and "cancel" leave in the volume's material and in its tag, once the
// loader has built the previews.

#include "ruvoGUIDialogTransferFunction2D.h"

#include "qxaVolumeMaterial.h"
#include "ruvoAutoPointer.h"
#include "ruvoEvent.h"
#include "ruvoGUIRangeSlider.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoVMEVolumeGray.h"
#include "ruvoViewTestSupport.h"
#include "vtkRUVOTransferFunction2D.h"
#include "vtkVolumeProperty2.h"

#include <gtest/gtest.h>

#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkSmartPointer.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/listbox.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/validate.h>

namespace {

// Names the tag the tests read and write; the function's text sits in that tag's component 0.
const char* const Tag = "VOLUME_TRANSFER_FUNCTION";

// 16 x 12 x 8 shorts: a ramp 0..300 along x plus 20 per slice.
vtkSmartPointer<vtkImageData> MakeVolume(int type = VTK_SHORT)
{
  // The value 20 * i + 20 * k does not depend on j. It runs from 0 at the first corner to 20 * 15
  // + 20 * 7 = 440 at the last, which is the data range the tests expect from the editor.
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(16, 12, 8);
  image->AllocateScalars(type, 1);
  for (int k = 0; k < 8; ++k) {
    for (int j = 0; j < 12; ++j) {
      for (int i = 0; i < 16; ++i) {
        image->SetScalarComponentFromDouble(i, j, k, 0, 20 * i + 20 * k);
      }
    }
  }
  return image;
}

// Builds a widget whose value peak lies midway: 200 and 400 give 300. GradientMin is not set here
// and keeps what the widget's own initialisation gives it. The names passed in are short, so
// strncpy also fills the rest of the copied span with zeros.
TransferFunction2DWidget MakeWidget(const char* name, double lo, double hi)
{
  TransferFunction2DWidget w;
  std::strncpy(w.Name, name, sizeof(w.Name) - 1);
  w.ValueMin = lo;
  w.ValueMax = hi;
  w.ValuePeak = 0.5 * (lo + hi);
  w.GradientMax = 100;
  w.GradientPeak = 50;
  return w;
}

// SaveToString hands over a new array, which the unique_ptr frees with delete[]; the text is
// copied into the returned string before that happens. The function must not be null, so callers
// that may have none test for it first.
std::string Text(const vtkRUVOTransferFunction2D* function)
{
  std::unique_ptr<char[]> text(function->SaveToString());
  return text.get();
}

// Null means that the tag is absent. Otherwise the pointer leads to text held elsewhere, so it is
// read at once rather than kept across changes to the tag.
const char* TagText(ruvoVME* volume)
{
  const ruvoTagItem* tag = volume->GetTagArray()->GetTag(Tag);
  return tag ? tag->GetValue(0) : nullptr;
}

// What the user does once the previews are shown; the dialog is then closed
// with the returned id (4 ok, 16 cancel) through its own button.
using Actions = std::function<int(ruvoGUIDialogTransferFunction2D*)>;

// Calls the handler directly, so its effects can be checked as soon as Send returns. No wx control
// takes part, which lets a test send an id whatever the state of its button.
void Send(ruvoGUIDialogTransferFunction2D* dialog, int id)
{
  ruvoEvent e(dialog, id);
  dialog->OnEvent(&e);
}

// Gives each test a new gray volume with its material, and runs the modal editor on it. A test
// passes its steps as a function, because ShowModal blocks until the dialog ends.
class TransferFunctionEditorTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // When gtest itself calls SetUp, a skip or a failed assertion here keeps the test body from
    // running, so the body can use Volume and Material without further checks.
    if (!ruvoViewTesting::StartGUI()) {
      GTEST_SKIP() << "no X display";
    }
    Volume = ruvoVMEVolumeGray::New();
    ASSERT_EQ(Volume->SetData(MakeVolume(), 0), 0);
    Material = Volume->GetMaterial();
    ASSERT_NE(Material, nullptr);
    ASSERT_NE(Material->m_VolumeProperty2, nullptr);
  }

  // Runs the editor to its end; false when the previews never came.
  bool Run(const Actions& actions, int& result)
  {
    // Polls from a timer, so that the modal loop stays idle between polls.
    struct Poll : wxTimer
    {
      void Notify() override
      {
        // Both the slice and the volume preview must have reached state 2 before the actions run.
        // The timer stops first, so that no later tick can run them a second time.
        if (Dialog->GetSliceState() == 2 && Dialog->GetVolumeState() == 2) {
          Stop();
          Ready = true;
          EXPECT_TRUE(Dialog->IsEnabled());
          const int close = Do(Dialog);
          // Closes the dialog as a user would: the event carries the button as its source and goes
          // through the button's own handler, so the editor's ok or cancel code runs. ProcessEvent
          // handles it before returning.
          wxCommandEvent click(wxEVT_BUTTON, close);
          wxWindow* button = Dialog->GetControl(close);
          click.SetEventObject(button);
          button->GetEventHandler()->ProcessEvent(click);
        } else if (Watch.Time() > 60000) {
          Stop(); // a stuck loader must not hang the suite
          Dialog->EndModal(16);
        }
      }
      // Borrowed from Run, and set before the timer starts because Notify uses it unchecked.
      ruvoGUIDialogTransferFunction2D* Dialog = nullptr;
      Actions Do;
      // Tells a real cancel from a timeout, since both end the dialog with 16.
      bool Ready = false;
      // Starts counting when it is constructed, so the 60000 ms limit also covers opening the
      // dialog.
      wxStopWatch Watch;
    };
    auto* dialog = new ruvoGUIDialogTransferFunction2D();
    Poll poll;
    poll.Dialog = dialog;
    poll.Do = actions;
    // Started before ShowModal because that call returns only after the dialog has closed; the
    // ticks arrive through the modal event loop.
    poll.Start(10);
    result = dialog->ShowModal(Volume.GetPointer());
    // Has to come before the delete, or a late tick could reach a destroyed dialog.
    poll.Stop();
    delete dialog;
    return poll.Ready;
  }

  ruvoAutoPointer<ruvoVMEVolumeGray> Volume;
  // Fetched from Volume, so it must be fetched again whenever Volume is replaced, as SetUp does.
  qxaVolumeMaterial* Material = nullptr;
};

} // namespace

TEST_F(TransferFunctionEditorTest, OkWritesTheFunctionToTheMaterialAndTheTag)
{
  int result = 0;
  ASSERT_TRUE(Run(
    [](ruvoGUIDialogTransferFunction2D* dialog) {
      EXPECT_EQ(dialog->GetTransferFunction()->GetNumberOfWidgets(), 0);
      EXPECT_EQ(dialog->GetDataRange()[0], 0);
      EXPECT_EQ(dialog->GetDataRange()[1], 440);
      // A widget added to an empty function spans the whole data range with its peak in the
      // middle: 0, 220 and 440, as checked on the stored copy below.
      Send(dialog, ruvoGUIDialogTransferFunction2D::ID_ADD);
      EXPECT_EQ(dialog->GetWidgetListBox()->GetCount(), 1u);
      EXPECT_EQ(dialog->GetWidgetListBox()->GetString(0), "0: new");
      EXPECT_EQ(dialog->GetSelectedWidget(), 0);
      return 4;
    },
    result));
  EXPECT_EQ(result, 4);
  vtkRUVOTransferFunction2D* stored = Material->m_VolumeProperty2->GetRUVOTransferFunction2D();
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->GetNumberOfWidgets(), 1);
  const TransferFunction2DWidget& w = stored->GetWidget(0);
  EXPECT_STREQ(w.Name, "new");
  EXPECT_DOUBLE_EQ(w.ValueMin, 0);
  EXPECT_DOUBLE_EQ(w.ValueMax, 440);
  EXPECT_DOUBLE_EQ(w.ValuePeak, 220);
  // Asserted first, because comparing a null pointer with a std::string is undefined. The next
  // check compares characters, not addresses.
  ASSERT_NE(TagText(Volume), nullptr);
  EXPECT_EQ(TagText(Volume), Text(stored));
}

TEST_F(TransferFunctionEditorTest, CancelLeavesMaterialAndTagUnchanged)
{
  struct Case
  {
    const char* name;
    bool materialWidget; // the material starts with one widget
    const char* tag;     // the tag's text, or none
    size_t listed;       // widgets the editor starts with
  };
  vtkNew<vtkRUVOTransferFunction2D> tagged;
  tagged->AddWidget(MakeWidget("bone", 200, 400));
  tagged->AddWidget(MakeWidget("soft", 20, 120));
  const std::string taggedText = Text(tagged);
  // The rows also fix where the editor takes its widgets from. A tag that parses wins over the
  // material, so two are listed and not one; a tag that does not parse falls back to the
  // material's single widget.
  const Case cases[] = {
    { "empty material, no tag", false, nullptr, 0 },
    { "material widget, no tag", true, nullptr, 1 },
    { "valid tag", true, taggedText.c_str(), 2 },
    { "tag that does not parse", true, "not a function", 1 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the volume and material for every row, so no tag or function carries over from the
    // row before.
    SetUp();
    if (c.materialWidget) {
      vtkNew<vtkRUVOTransferFunction2D> function;
      function->AddWidget(MakeWidget("material", 0, 100));
      Material->m_VolumeProperty2->SetRUVOTransferFunction2D(function);
    }
    if (c.tag) {
      ruvoTagItem item;
      item.SetName(Tag);
      item.SetValue(c.tag, 0);
      Volume->GetTagArray()->SetTag(item);
    }
    // May be null, as a material need not hold a function; the text is then taken as empty.
    vtkRUVOTransferFunction2D* before = Material->m_VolumeProperty2->GetRUVOTransferFunction2D();
    const std::string beforeText = before ? Text(before) : "";
    int result = 0;
    ASSERT_TRUE(Run(
      [&](ruvoGUIDialogTransferFunction2D* dialog) {
        EXPECT_EQ(dialog->GetWidgetListBox()->GetCount(), c.listed);
        if (c.listed > 0) {
          EXPECT_EQ(dialog->GetWidgetListBox()->GetSelection(), 0);
        }
        // Changes the working function so that cancel has something to discard. Starting from two
        // widgets, one add and two removes should leave one; starting from none, the second remove
        // meets an empty list.
        Send(dialog, ruvoGUIDialogTransferFunction2D::ID_ADD);
        Send(dialog, ruvoGUIDialogTransferFunction2D::ID_REMOVE);
        Send(dialog, ruvoGUIDialogTransferFunction2D::ID_REMOVE);
        return 16;
      },
      result));
    EXPECT_EQ(result, 16);
    vtkRUVOTransferFunction2D* after = Material->m_VolumeProperty2->GetRUVOTransferFunction2D();
    // Compares addresses: the material must still hold the same object, not an equal copy. The
    // text check then shows that this object was not edited in place.
    EXPECT_EQ(after, before);
    EXPECT_EQ(after ? Text(after) : "", beforeText);
    if (c.tag) {
      EXPECT_STREQ(TagText(Volume), c.tag);
    } else {
      EXPECT_FALSE(Volume->GetTagArray()->IsTagPresent(Tag));
    }
  }
}

TEST_F(TransferFunctionEditorTest, OkWithoutWidgetsEmptiesTheMaterialButKeepsTheTag)
{
  vtkNew<vtkRUVOTransferFunction2D> tagged;
  tagged->AddWidget(MakeWidget("bone", 200, 400));
  const std::string text = Text(tagged);
  ruvoTagItem item;
  item.SetName(Tag);
  item.SetValue(text.c_str(), 0);
  Volume->GetTagArray()->SetTag(item);
  int result = 0;
  ASSERT_TRUE(Run(
    [](ruvoGUIDialogTransferFunction2D* dialog) {
      EXPECT_EQ(dialog->GetTransferFunction()->GetNumberOfWidgets(), 1);
      // Takes away the only widget, which came from the tag. The selection then becomes -1 and the
      // remove button is disabled.
      Send(dialog, ruvoGUIDialogTransferFunction2D::ID_REMOVE);
      EXPECT_EQ(dialog->GetWidgetListBox()->GetCount(), 0u);
      EXPECT_EQ(dialog->GetSelectedWidget(), -1);
      EXPECT_FALSE(dialog->GetControl(ruvoGUIDialogTransferFunction2D::ID_REMOVE)->IsEnabled());
      return 4;
    },
    result));
  EXPECT_EQ(result, 4);
  // The material receives a function with no widgets rather than a null one, while the tag keeps
  // the text it had before the editor opened.
  vtkRUVOTransferFunction2D* stored = Material->m_VolumeProperty2->GetRUVOTransferFunction2D();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetNumberOfWidgets(), 0);
  EXPECT_EQ(TagText(Volume), text);
}

TEST_F(TransferFunctionEditorTest, WithoutWidgetsTheRangeSlidersStartOnTheWholeRanges)
{
  int result = 0;
  ASSERT_TRUE(Run(
    [](ruvoGUIDialogTransferFunction2D* dialog) {
      EXPECT_EQ(dialog->GetTransferFunction()->GetNumberOfWidgets(), 0);
      const double* d = dialog->GetDataRange();
      const double* g = dialog->GetGradientRange();
      EXPECT_GT(d[1], 1); // wider than the sliders' range before they are set
      EXPECT_GT(g[1], 1);
      const struct
      {
        const char* what;
        ruvoGUIRangeSlider* slider;
        // Minimum, peak and maximum, in the order of the slider's indices. Values from 0 to 440
        // give 0, 220, 440; the gradient row starts at 0 whatever g[0] holds.
        double expected[3];
      } cases[] = {
        { "values", dialog->GetValueRangeSlider(), { d[0], (d[0] + d[1]) / 2, d[1] } },
        { "gradients", dialog->GetGradientRangeSlider(), { 0, g[1] / 2, g[1] } },
      };
      for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 3; ++i) {
          EXPECT_DOUBLE_EQ(c.slider->GetValue(i), c.expected[i]) << i;
        }
      }
      return 16;
    },
    result));
  EXPECT_EQ(result, 16);
}

TEST_F(TransferFunctionEditorTest, PanelEditsReachTheSelectedWidget)
{
  int result = 0;
  ASSERT_TRUE(Run(
    [](ruvoGUIDialogTransferFunction2D* dialog) {
      using D = ruvoGUIDialogTransferFunction2D;
      vtkRUVOTransferFunction2D* f = dialog->GetTransferFunction();
      // The window slider sets the slice colouring's window and level.
      ruvoGUIRangeSlider* window = dialog->GetWindowSlider();
      // Only the two ends are set. The level is their middle, (100 + 300) / 2 = 200, and the
      // window their distance, 300 - 100 = 200.
      window->SetValue(0, 100);
      window->SetValue(2, 300);
      Send(dialog, D::ID_WINDOW);
      EXPECT_DOUBLE_EQ(dialog->GetLevel(), 200);
      EXPECT_DOUBLE_EQ(dialog->GetWindow(), 200);

      for (int i = 0; i < 12; ++i) {
        Send(dialog, D::ID_ADD);
      }
      EXPECT_EQ(f->GetNumberOfWidgets(), 12);
      EXPECT_FALSE(dialog->GetControl(D::ID_ADD)->IsEnabled()); // off at 12
      EXPECT_EQ(dialog->GetSelectedWidget(), 11);

      // The value range slider's values 0, 1, 2 are minimum, peak, maximum;
      // the function orders what it gets.
      ruvoGUIRangeSlider* values = dialog->GetValueRangeSlider();
      // Writes the values directly, then sends the event that a drag would cause. The peak of 60
      // is away from the midpoint 125, so a peak that was recomputed from the ends would fail the
      // check.
      values->m_Values[0] = 50;
      values->m_Values[1] = 60;
      values->m_Values[2] = 200;
      Send(dialog, D::ID_VALUE_RANGE);
      // A reference to the widget inside the function, so the gradient and name checks below see
      // later edits without fetching it again.
      const TransferFunction2DWidget& w = f->GetWidget(11);
      EXPECT_DOUBLE_EQ(w.ValueMin, 50);
      EXPECT_DOUBLE_EQ(w.ValuePeak, 60);
      EXPECT_DOUBLE_EQ(w.ValueMax, 200);
      ruvoGUIRangeSlider* gradients = dialog->GetGradientRangeSlider();
      gradients->m_Values[0] = 1;
      gradients->m_Values[1] = 2;
      gradients->m_Values[2] = 3;
      Send(dialog, D::ID_GRADIENT_RANGE);
      EXPECT_DOUBLE_EQ(w.GradientMin, 1);
      EXPECT_DOUBLE_EQ(w.GradientPeak, 2);
      EXPECT_DOUBLE_EQ(w.GradientMax, 3);

      // A long name is cut to 31 characters in the list and the function.
      auto* name = dynamic_cast<wxTextCtrl*>(dialog->GetControl(D::ID_NAME));
      // The ASSERT macros return without a value and cannot be used in a lambda that returns int,
      // so the failure is added by hand and the editor cancelled.
      if (!name) {
        ADD_FAILURE() << "no name entry";
        return 16;
      }
      name->SetValue("a name of well over thirty-one characters");
      // SetValue changes just the text control. The validator has to carry the text over to the
      // dialog before ID_NAME is sent, or the handler would not see the new name.
      name->GetValidator()->TransferFromWindow();
      Send(dialog, D::ID_NAME);
      // The 31 characters kept include the space after "thirty-one".
      EXPECT_STREQ(w.Name, "a name of well over thirty-one ");
      EXPECT_EQ(dialog->GetWidgetListBox()->GetString(11), "11: a name of well over thirty-one ");
      return 4;
    },
    result));
  EXPECT_EQ(result, 4);
  EXPECT_EQ(Material->m_VolumeProperty2->GetRUVOTransferFunction2D()->GetNumberOfWidgets(), 12);
}
