/*
 * Checks a validator class that ties widgets to program variables: first its number parsing and
 * formatting, called as static functions, then its behaviour on real controls. The widget tests
 * share a fixture that supplies a frame, a listener recording notifications, and helpers for
 * synthetic input. A test attaches a binding to a control, drives it by transfer calls or
 * hand-made events, and compares the control's content, the bound variable and the recorded
 * events. Setters change a control without notifying the binding, so each test sets the content
 * first and sends the matching event or transfer afterwards.
 */
#include "ruvoGUIValidator.h"

#include "ruvoGUIFloatSlider.h"
#include "ruvoIds.h"
#include "ruvoTestEventRecorder.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"
#include "ruvoTextMode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/radiobox.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

namespace {
// Window ids in the range the bindings' event table answers.
constexpr int kId = MAXID - 3;
constexpr int kOtherId = MAXID - 2;

// --- Number text, without widgets -------------------------------------------

TEST(ruvoGUIValidatorNumbers, IntegerTextIsCompleteOnlyWhenReadWhole)
{
  // One row: the text, the expected return value, the expected "leading number" flag and the
  // number read. For "12-" the call returns false because of the tail, yet reports a leading 12.
  struct Case
  {
    const char* text;
    bool complete;
    bool leading;
    int value;
  };
  // Blanks before the number are accepted and blanks after it are not, so "  -7" is complete while
  // "42 " only has a leading 42.
  const Case cases[] = {
    { "42", true, true, 42 },
    { "  -7", true, true, -7 },
    { "+5", true, true, 5 },
    { "12-", false, true, 12 },
    { "42 ", false, true, 42 },
    { "-", false, false, 0 },
    { "", false, false, 0 },
    { "abc", false, false, 0 },
    { "99999999999", false, false, 0 }, // beyond int: a range error
    { "1.5", false, true, 1 },
  };
  for (const Case& c : cases) {
    int value = 0;
    bool leading = false;
    EXPECT_EQ(ruvoGUIValidator::ParseInt(c.text, value, &leading), c.complete) << c.text;
    EXPECT_EQ(leading, c.leading) << c.text;
    // Without a leading number the output value is not compared; the 0 in those rows is only a
    // filler.
    if (c.leading) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(ruvoGUIValidatorNumbers, DoubleTextAcceptsPlainDecimalNumbersOnly)
{
  // Same layout as the integer table: complete is the return value, leading the flag set through
  // the pointer.
  struct Case
  {
    const char* text;
    bool complete;
    bool leading;
    double value;
  };
  // An exponent sign without digits is left as a tail: "3e" yields a leading 3. Overflow counts as
  // no number at all, so "1e400" sets neither flag.
  const Case cases[] = {
    { "1.5", true, true, 1.5 },   { " -2.5e3", true, true, -2500.0 },
    { ".5", true, true, 0.5 },    { "5.", true, true, 5.0 },
    { "1,5", false, true, 1.0 }, // C locale: the comma ends the number
    { "3e", false, true, 3.0 },   { "inf", false, false, 0.0 },
    { "nan", false, false, 0.0 }, { "1e400", false, false, 0.0 },
    { "-", false, false, 0.0 },   { "", false, false, 0.0 },
  };
  for (const Case& c : cases) {
    double value = 0.0;
    bool leading = false;
    EXPECT_EQ(ruvoGUIValidator::ParseDouble(c.text, value, &leading), c.complete) << c.text;
    EXPECT_EQ(leading, c.leading) << c.text;
    if (c.leading) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
}

TEST(ruvoGUIValidatorNumbers, DoublesShowWithPercentGAfterRounding)
{
  // A digit count of -1 means no rounding beforehand; %g alone then keeps six significant digits,
  // which turns 1234567 into 1.23457e+06.
  EXPECT_EQ(ruvoGUIValidator::FormatDouble(1234567.0, -1), "1.23457e+06");
  // Halves are rounded away from zero before printing: 0.125 is exact in binary, 12.5 hundredths
  // become 13, and the text is 0.13. Printing directly with two decimals would commonly give 0.12,
  // since that rounds an exact half to even.
  EXPECT_EQ(ruvoGUIValidator::FormatDouble(0.125, 2), "0.13");
  EXPECT_EQ(ruvoGUIValidator::FormatDouble(-0.125, 2), "-0.13");
  EXPECT_EQ(ruvoGUIValidator::FormatDouble(2.5, 0), "3");
  EXPECT_EQ(ruvoGUIValidator::FormatDouble(0.1, -1), "0.1");
}

// --- Bindings on real widgets -----------------------------------------------

// Answers every modal dialog at once with a fixed result, without showing it.
class AnswerDialogs : public wxModalDialogHook
{
public:
  // The answer must not be wxID_NONE, because that value tells wxWidgets to show the dialog after
  // all.
  explicit AnswerDialogs(int answer)
    : m_Answer(answer)
  {
    // Registration affects every modal dialog in the process until the base class destructor
    // removes the hook, so an instance has to be created before the click it answers and kept to
    // the end of the check.
    Register();
  }
  // Grows by one for each dialog that was about to open, so its size tells how many were
  // requested.
  std::vector<wxString> Names;

protected:
  // Called by wxWidgets before a dialog is shown; the returned value becomes the result of
  // ShowModal().
  int Enter(wxDialog* dialog) override
  {
    Names.push_back(dialog->GetName());
    return m_Answer;
  }

private:
  int m_Answer;
};

class ValidatorTest : public testing::Test
{
protected:
  // A failed assertion here leaves m_Frame null and skips the test body, but TearDown still runs,
  // which is why it tests the pointer.
  void SetUp() override
  {
    ASSERT_TRUE(ruvoTestStartWidgets());
    m_Log = std::make_unique<ruvoTestLog>();
    m_Frame = new wxFrame(nullptr, wxID_ANY, "bindings");
  }
  void TearDown() override
  {
    // Text mode is set through a free function and outlives a single test, so it is switched off
    // here even when a test stopped early at a failed assertion.
    ruvoSetTextMode(false);
    if (m_Frame != nullptr) { // null when the display could not be opened
      m_Frame->Destroy();
    }
    // Destroying a top-level window normally just queues its deletion until events are processed,
    // so the yield has to come after Destroy().
    ruvoTestYield();
  }

  // The frame owns the control. A style passed in replaces the default instead of adding to it, so
  // a caller giving its own style loses wxTE_PROCESS_ENTER unless it repeats it.
  wxTextCtrl* Entry(int id = kId, long style = wxTE_PROCESS_ENTER)
  {
    return new wxTextCtrl(m_Frame, id, "", wxDefaultPosition, wxDefaultSize, style);
  }
  // SetValidator() stores a clone of the temporary it is given, so the active binding has to be
  // fetched back from the widget. The result is null if no binding was attached.
  static ruvoGUIValidator* Binding(wxWindow* w)
  {
    return dynamic_cast<ruvoGUIValidator*>(w->GetValidator());
  }
  // A key typed into the widget; true when the binding consumed it.
  static bool Key(wxWindow* w, wxEventType type, int code)
  {
    // Only the event is simulated: the native control does not insert the character, so tests put
    // the text in place themselves.
    wxKeyEvent e(type);
    e.m_keyCode = code;
    // The id lets an event table keyed by window id match, and the event object identifies the
    // widget that sent the key.
    e.SetId(w->GetId());
    e.SetEventObject(w);
    // wxWidgets offers an event to a window's validator before the window's own handlers. False
    // means that the event was skipped or that nobody handled it.
    return w->GetEventHandler()->ProcessEvent(e);
  }
  static void LeaveFocus(wxWindow* w) { ruvoTestLeaveFocus(w); }
  static void Type(wxTextCtrl* entry, const char* text, int key)
  {
    // ChangeValue() sends no text event, unlike SetValue(), so the key that follows is the only
    // input the binding sees.
    entry->ChangeValue(text);
    Key(entry, wxEVT_CHAR, key);
  }

  // Keeps log lines out of message boxes; made once the GUI runs.
  std::unique_ptr<ruvoTestLog> m_Log;
  wxFrame* m_Frame = nullptr;
  // As a fixture member it lives on through TearDown, whereas variables bound inside a test body
  // are gone by then; nothing may trigger a transfer after the body ends.
  ruvoTestEventRecorder m_Listener;
};

TEST_F(ValidatorTest, BindingIsIncompleteWithoutListenerVariableOrRange)
{
  wxTextCtrl* entry = Entry();
  ruvoTestEventRecorder* l = &m_Listener;
  int i = 0;
  double d = 0.0;
  // These bindings are temporaries that are never attached; only their own completeness check is
  // asked. The casts on null pointers select the constructor for the intended type.
  EXPECT_TRUE(ruvoGUIValidator(l, kId, entry, &i, 0, 10).IsValid());
  EXPECT_FALSE(ruvoGUIValidator(nullptr, kId, entry, &i, 0, 10).IsValid());
  EXPECT_FALSE(ruvoGUIValidator(l, kId, entry, static_cast<int*>(nullptr), 0, 10).IsValid());
  EXPECT_FALSE(ruvoGUIValidator(l, kId, static_cast<wxTextCtrl*>(nullptr), &i, 0, 10).IsValid());
  // An integer range needs a minimum below its maximum, so 5 to 5 is refused. The double range on
  // the next line may be a single point, and only a reversed one such as 6 to 5 fails.
  EXPECT_FALSE(ruvoGUIValidator(l, kId, entry, &i, 5, 5).IsValid());
  EXPECT_TRUE(ruvoGUIValidator(l, kId, entry, &d, 5.0, 5.0, -1).IsValid());
  EXPECT_FALSE(ruvoGUIValidator(l, kId, entry, &d, 6.0, 5.0, -1).IsValid());
  // -1 is the lowest digit count accepted.
  EXPECT_FALSE(ruvoGUIValidator(l, kId, entry, &d, 0.0, 5.0, -2).IsValid());
  EXPECT_FALSE(ruvoGUIValidator(l, kId, static_cast<wxButton*>(nullptr)).IsValid());
  EXPECT_EQ(ruvoGUIValidator(l, kId, entry, &d, 0.0, 1.0, 2).GetMode(), 12);

  // An incomplete binding still transfers, but ignores focus loss.
  wxTextCtrl* loose = Entry(kOtherId);
  // Only the listener is missing here; variable and range are usable, so the transfer to the
  // window still works.
  loose->SetValidator(ruvoGUIValidator(nullptr, kOtherId, loose, &i, 0, 10));
  i = 3;
  // Called on the frame, this runs the validators of its child controls, including this one.
  loose->GetParent()->TransferDataToWindow();
  EXPECT_EQ(loose->GetValue(), "3");
  // A complete binding would replace this text with the minimum, 0. Here both the text and the
  // variable must stay as they are.
  loose->ChangeValue("-");
  LeaveFocus(loose);
  EXPECT_EQ(loose->GetValue(), "-");
  EXPECT_EQ(i, 3);
}

TEST_F(ValidatorTest, IntegerEntryCommitsAsTypedOnEnterAndCorrectsOnFocusLoss)
{
  int value = 50;
  wxTextCtrl* entry = Entry();
  entry->SetValidator(ruvoGUIValidator(&m_Listener, kId, entry, &value, 0, 100));

  // Enter stores the number as typed and tells; leaving the entry corrects
  // it into the range and tells again; so does the next panel update.
  Type(entry, "500", WXK_RETURN);
  EXPECT_EQ(value, 500);
  EXPECT_EQ(entry->GetValue(), "500");
  // A fatal assertion, because the next lines index into the list and would read past its end if
  // it were empty.
  ASSERT_EQ(m_Listener.Events.size(), 1u);
  EXPECT_EQ(m_Listener.Events[0].Id, kId);
  EXPECT_EQ(m_Listener.Events[0].Sender, static_cast<void*>(entry));
  LeaveFocus(entry);
  EXPECT_EQ(entry->GetValue(), "100");
  EXPECT_EQ(value, 100);
  EXPECT_EQ(m_Listener.Ids(), (std::vector<int>{ kId, kId }));
  Type(entry, "-7", WXK_RETURN);
  EXPECT_EQ(value, -7);
  // The transfer clamps the variable itself, not just the text: -7 is stored as 0 and shown as
  // "0".
  Binding(entry)->TransferToWindow();
  EXPECT_EQ(value, 0);
  EXPECT_EQ(entry->GetValue(), "0");

  // Tab commits like Enter; a number in range is taken as typed.
  Type(entry, "42", WXK_TAB);
  EXPECT_EQ(value, 42);

  // Focus loss: no leading number ends as the minimum, a number with a tail
  // shows the variable again, or the bound it passed.
  struct Case
  {
    const char* text;
    int min, max;
    const char* shown;
    int stored;
  };
  // "12-" covers both outcomes for a tail. With 0 to 100 the leading 12 is in range, so the
  // variable's 5 comes back; with 0 to 10 it exceeds the maximum, so 10 is shown and stored.
  const Case cases[] = {
    { "", 0, 100, "0", 0 },     { "-", 5, 100, "5", 5 },  { "12-", 0, 100, "5", 5 },
    { "12-", 0, 10, "10", 10 }, { "-3", 0, 100, "0", 0 }, { "77", 0, 100, "77", 77 },
  };
  for (const Case& c : cases) {
    // Set afresh for each row, so a correction stored by one row cannot influence the next.
    int var = 5;
    wxTextCtrl* e = Entry(kOtherId);
    e->SetValidator(ruvoGUIValidator(&m_Listener, kOtherId, e, &var, c.min, c.max));
    e->ChangeValue(c.text);
    // The listener is shared by all rows and by the steps above, so it is emptied just before the
    // action being counted.
    m_Listener.Events.clear();
    LeaveFocus(e);
    EXPECT_EQ(e->GetValue(), c.shown) << c.text;
    EXPECT_EQ(var, c.stored) << c.text;
    // Exactly one notification per focus loss is expected, also for "77", which needs no
    // correction.
    EXPECT_EQ(m_Listener.Ids(), std::vector<int>{ kOtherId }) << c.text;
    // The control goes before var leaves scope, since its binding holds the address of var.
    e->Destroy();
  }
}

TEST_F(ValidatorTest, DoubleEntryRoundsWhatItShowsAndClampsTheVariable)
{
  double value = 1234567.0;
  wxTextCtrl* entry = Entry();
  entry->SetValidator(ruvoGUIValidator(&m_Listener, kId, entry, &value, -1e9, 1e9, -1));
  Binding(entry)->TransferToWindow();
  EXPECT_EQ(entry->GetValue(), "1.23457e+06");

  double small = 0.125;
  wxTextCtrl* rounded = Entry(kOtherId);
  // Two digits after the point, with a range of -1 to 0.1. The starting value 0.125 lies above the
  // maximum, so clamping comes into play before rounding.
  rounded->SetValidator(ruvoGUIValidator(&m_Listener, kOtherId, rounded, &small, -1.0, 0.1, 2));
  Binding(rounded)->TransferToWindow();
  EXPECT_DOUBLE_EQ(small, 0.1); // clamped in place
  EXPECT_EQ(rounded->GetValue(), "0.1");
  // This value is within the range, so only rounding applies: the text becomes -0.13 while the
  // variable is untouched.
  small = -0.125;
  Binding(rounded)->TransferToWindow();
  EXPECT_EQ(rounded->GetValue(), "-0.13");
  EXPECT_DOUBLE_EQ(small, -0.125); // the variable keeps its digits

  // Enter commits the typed number as it is; the next update brings it into
  // the range. A text that is no number leaves the variable alone.
  Type(entry, "2e9", WXK_RETURN);
  EXPECT_DOUBLE_EQ(value, 2e9);
  EXPECT_EQ(entry->GetValue(), "2e9");
  Binding(entry)->TransferToWindow();
  EXPECT_DOUBLE_EQ(value, 1e9);
  EXPECT_EQ(entry->GetValue(), "1e+09");
  Type(entry, "0.5", WXK_RETURN);
  EXPECT_DOUBLE_EQ(value, 0.5);
  // "nan" is refused by the parser, so the 0.5 committed just before has to survive the transfer.
  entry->ChangeValue("nan");
  Binding(entry)->TransferFromWindow();
  EXPECT_DOUBLE_EQ(value, 0.5);
}

TEST_F(ValidatorTest, NumericEntriesRefuseCharactersThatCannotBeNumbers)
{
  int i = 0;
  double d = 0.0;
  wxTextCtrl* intEntry = Entry();
  intEntry->SetValidator(ruvoGUIValidator(&m_Listener, kId, intEntry, &i, 0, 10));
  wxTextCtrl* doubleEntry = Entry(kOtherId);
  doubleEntry->SetValidator(ruvoGUIValidator(&m_Listener, kOtherId, doubleEntry, &d, 0.0, 1.0, 2));

  // The key filter is stricter than the parser: '+' and blanks cannot be typed, although
  // ParseInt() accepts "+5" and leading blanks in existing text.
  for (int c : { 'a', 'x', ' ', '+', '/' }) {
    EXPECT_TRUE(Key(doubleEntry, wxEVT_CHAR, c)) << char(c);
    EXPECT_TRUE(Key(intEntry, wxEVT_CHAR, c)) << char(c);
  }
  // A comma may be typed into a double entry even though parsing stops there in the C locale.
  for (int c : { '0', '9', '-', 'e', 'E', ',', '.' }) {
    EXPECT_FALSE(Key(doubleEntry, wxEVT_CHAR, c)) << char(c);
  }
  // The minus sign passes although the range is 0 to 10; the filter looks at the character, not at
  // the limits.
  for (int c : { '0', '9', '-' }) {
    EXPECT_FALSE(Key(intEntry, wxEVT_CHAR, c)) << char(c);
  }
  for (int c : { '.', 'e', ',' }) {
    EXPECT_TRUE(Key(intEntry, wxEVT_CHAR, c)) << char(c);
  }
  // Control keys go on to the entry.
  EXPECT_FALSE(Key(intEntry, wxEVT_CHAR, WXK_BACK));
  EXPECT_FALSE(Key(intEntry, wxEVT_CHAR, WXK_LEFT));
  // Neither refused nor accepted characters notify the listener; that is left to commits.
  EXPECT_TRUE(m_Listener.Events.empty());
}

TEST_F(ValidatorTest, StringEntriesCommitOnEnterOrEveryKeyRelease)
{
  ruvoString plain("old");
  wxTextCtrl* entry = Entry();
  // The two flags are interactive and multiline, in that order.
  entry->SetValidator(ruvoGUIValidator(&m_Listener, kId, entry, &plain, false, false));
  Binding(entry)->TransferToWindow();
  EXPECT_EQ(entry->GetValue(), "old");
  // The two bytes c3 a9 are one accented letter in UTF-8; the check on GetCStr() below proves that
  // it survives the way through the widget.
  entry->ChangeValue(wxString::FromUTF8("new \xc3\xa9"));
  EXPECT_FALSE(Key(entry, wxEVT_KEY_UP, 'X')); // not interactive: goes on
  EXPECT_EQ(plain, "old");
  // A single-line entry consumes Enter, in contrast to the multiline one below.
  EXPECT_TRUE(Key(entry, wxEVT_CHAR, WXK_RETURN));
  EXPECT_EQ(std::string(plain.GetCStr()), "new \xc3\xa9");
  EXPECT_EQ(m_Listener.Ids(), std::vector<int>{ kId });

  // Multiline without the interactive flag: Enter stores and the line break
  // still reaches the entry.
  ruvoString text;
  wxTextCtrl* multi = Entry(kOtherId, wxTE_MULTILINE);
  multi->SetValidator(ruvoGUIValidator(&m_Listener, kOtherId, multi, &text, false, true));
  EXPECT_EQ(Binding(multi)->GetMode(), 8);
  multi->ChangeValue("line");
  EXPECT_FALSE(Key(multi, wxEVT_CHAR, WXK_RETURN));
  EXPECT_EQ(text, "line");

  // Interactive: every key release stores and tells.
  wxString wxText;
  wxTextCtrl* live = Entry(kOtherId, wxTE_MULTILINE);
  // The constructor takes a wxString variable as well as a ruvoString.
  live->SetValidator(ruvoGUIValidator(&m_Listener, kOtherId, live, &wxText, true, true));
  EXPECT_EQ(Binding(live)->GetMode(), 7);
  // Drops the events of the two entries above, so that the final count of 2 stands for the two key
  // releases alone.
  m_Listener.Events.clear();
  live->ChangeValue("a");
  EXPECT_TRUE(Key(live, wxEVT_KEY_UP, 'A'));
  live->ChangeValue("ab");
  EXPECT_TRUE(Key(live, wxEVT_KEY_UP, 'B'));
  EXPECT_EQ(wxText, "ab");
  EXPECT_EQ(m_Listener.Events.size(), 2u);
}

TEST_F(ValidatorTest, FloatSliderEntryStoresTheSlidersClampedValue)
{
  double value = 0.5;
  ruvoGUIFloatSlider* slider = new ruvoGUIFloatSlider(m_Frame, kOtherId, 0.5, 0.0, 1.0);
  wxTextCtrl* entry = Entry();
  // The entry's range, 0 to 10, is wider than the slider's 0 to 1, which makes it visible which of
  // the two limits a number.
  entry->SetValidator(ruvoGUIValidator(&m_Listener, kId, entry, &value, slider, 0.0, 10.0));

  // 1.7 is legal for the entry but not for the slider, so the slider stops at 1. That value is
  // read back into the variable and shown with six decimals.
  entry->ChangeValue("1.7");
  Binding(entry)->TransferFromWindow();
  EXPECT_DOUBLE_EQ(value, 1.0);
  EXPECT_EQ(entry->GetValue(), "1.000000");
  EXPECT_DOUBLE_EQ(slider->GetValue(), 1.0);

  // The entry's own range corrects a committed number before the slider.
  Type(entry, "20", WXK_RETURN);
  EXPECT_EQ(entry->GetValue(), "1.000000"); // 10 then the slider's 1
  EXPECT_DOUBLE_EQ(value, 1.0);
  // Inside both ranges, so the number reaches variable and slider unchanged.
  Type(entry, "0.25", WXK_RETURN);
  EXPECT_DOUBLE_EQ(value, 0.25);
  EXPECT_DOUBLE_EQ(slider->GetValue(), 0.25);
}

TEST_F(ValidatorTest, FloatSliderMovesReportTheScrollTypeAndUpdateTheEntry)
{
  double value = 0.0;
  ruvoGUIFloatSlider* slider = new ruvoGUIFloatSlider(m_Frame, kId, 0.0, 0.0, 100.0);
  wxTextCtrl* entry = Entry(kOtherId);
  slider->SetValidator(ruvoGUIValidator(&m_Listener, kId, slider, &value, entry));

  value = 33.0;
  Binding(slider)->TransferToWindow();
  // The qualified call reads the integer position of the base class instead of the scaled double.
  // Position 17 stands for 34, yet the entry shows 33 because its text comes from the variable.
  EXPECT_EQ(slider->wxSlider::GetValue(), 17); // step 2: floor(33 / 2 + 0.5)
  EXPECT_EQ(entry->GetValue(), "33");

  // Position 50 times the step of 2 gives 100. Moving the slider in code sends no scroll event, so
  // one is built by hand.
  slider->wxSlider::SetValue(50);
  wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, kId, 50);
  scroll.SetEventObject(slider);
  slider->GetEventHandler()->ProcessEvent(scroll);
  EXPECT_DOUBLE_EQ(value, 100.0);
  EXPECT_EQ(entry->GetValue(), "100");
  ASSERT_EQ(m_Listener.Events.size(), 1u);
  EXPECT_EQ(m_Listener.Events[0].Sender, static_cast<void*>(slider));
  // The listener receives the kind of scroll event as its argument, so it can tell dragging from a
  // finished move.
  EXPECT_EQ(m_Listener.Events[0].Arg, static_cast<int>(wxEVT_SCROLL_THUMBTRACK));
}

TEST_F(ValidatorTest, IntegerSliderAndItsEntryFollowEachOther)
{
  int value = 7;
  wxSlider* slider = new wxSlider(m_Frame, kId, 0, 0, 10);
  wxTextCtrl* entry = Entry(kOtherId);
  // Both bindings share one variable and each names the other's widget as its partner. The slider
  // binding is given no limits, while the entry's 0 to 10 repeats the slider's own.
  slider->SetValidator(ruvoGUIValidator(&m_Listener, kId, slider, &value, entry));
  entry->SetValidator(ruvoGUIValidator(&m_Listener, kOtherId, entry, &value, slider, 0, 10));

  m_Frame->TransferDataToWindow();
  EXPECT_EQ(slider->GetValue(), 7);
  EXPECT_EQ(entry->GetValue(), "7");

  slider->SetValue(3);
  wxScrollEvent scroll(wxEVT_SCROLL_CHANGED, kId, 3);
  scroll.SetEventObject(slider);
  slider->GetEventHandler()->ProcessEvent(scroll);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(entry->GetValue(), "3");

  // The entry commits on focus loss, corrected into the range, and the
  // slider follows the stored value.
  entry->ChangeValue("25");
  LeaveFocus(entry);
  EXPECT_EQ(value, 10);
  EXPECT_EQ(entry->GetValue(), "10");
  EXPECT_EQ(slider->GetValue(), 10);
  // One event per user action: the partner widget that merely follows does not report a change of
  // its own.
  EXPECT_EQ(m_Listener.Ids(), (std::vector<int>{ kId, kOtherId }));
  EXPECT_EQ(m_Listener.Events[0].Sender, static_cast<void*>(slider));
  EXPECT_EQ(m_Listener.Events[1].Sender, static_cast<void*>(entry));
}

TEST_F(ValidatorTest, ChoiceWidgetsStoreTheirStateAndNameThemselves)
{
  // Any nonzero value ticks the box, but storing writes 1 for a ticked box, so the 7 does not come
  // back.
  int flag = 7;
  wxCheckBox* box = new wxCheckBox(m_Frame, kId, "check");
  box->SetValidator(ruvoGUIValidator(&m_Listener, kId, box, &flag));
  Binding(box)->TransferToWindow();
  EXPECT_TRUE(box->GetValue());
  // The state is set before the command is sent, as the binding stores what the widget holds at
  // that moment.
  box->SetValue(false);
  ruvoTestSendCommand(box, wxEVT_CHECKBOX, 0);
  EXPECT_EQ(flag, 0);
  box->SetValue(true);
  ruvoTestSendCommand(box, wxEVT_CHECKBOX, 1);
  EXPECT_EQ(flag, 1);

  const wxString choices[] = { "a", "b", "c" };
  int radioIndex = 2;
  wxRadioBox* radio = new wxRadioBox(
    m_Frame, kOtherId, "", wxDefaultPosition, wxDefaultSize, 3, choices, 1, wxRA_SPECIFY_COLS);
  radio->SetValidator(ruvoGUIValidator(&m_Listener, kOtherId, radio, &radioIndex));
  Binding(radio)->TransferToWindow();
  EXPECT_EQ(radio->GetSelection(), 2);
  radioIndex = 9; // no such item: the widget stays as it is
  Binding(radio)->TransferToWindow();
  EXPECT_EQ(radio->GetSelection(), 2);
  radio->SetSelection(0);
  ruvoTestSendCommand(radio, wxEVT_RADIOBOX, 0);
  EXPECT_EQ(radioIndex, 0);

  int comboIndex = 1;
  // A third id, next to the two constants, keeps this control distinct from the others on the
  // frame.
  wxComboBox* combo = new wxComboBox(
    m_Frame, MAXID - 4, "", wxDefaultPosition, wxDefaultSize, 3, choices, wxCB_READONLY);
  combo->SetValidator(ruvoGUIValidator(&m_Listener, combo->GetId(), combo, &comboIndex));
  Binding(combo)->TransferToWindow();
  EXPECT_EQ(combo->GetSelection(), 1);
  combo->SetSelection(2);
  ruvoTestSendCommand(combo, wxEVT_COMBOBOX, 2);
  EXPECT_EQ(comboIndex, 2);

  // Two clicks on the box, one on the radio box and one on the combo box; the transfers to the
  // widgets add nothing. Hence the indices 0, 2 and 3 below.
  ASSERT_EQ(m_Listener.Events.size(), 4u);
  EXPECT_EQ(m_Listener.Events[0].Sender, static_cast<void*>(box));
  EXPECT_EQ(m_Listener.Events[2].Sender, static_cast<void*>(radio));
  EXPECT_EQ(m_Listener.Events[3].Sender, static_cast<void*>(combo));
  EXPECT_EQ(m_Listener.Events[3].Id, combo->GetId());
}

TEST_F(ValidatorTest, PathsShowTheirNameOrFolder)
{
  const std::string folder = testing::TempDir();
  // The name is appended directly, so this relies on the temporary folder ending with a separator.
  ruvoString path((folder + "scan.vtk").c_str());
  wxButton* open = new wxButton(m_Frame, kId, "Open");
  wxTextCtrl* shown = Entry(kOtherId, wxTE_READONLY);
  open->SetValidator(ruvoGUIValidator(&m_Listener, kId, open, &path, shown, true, "*.vtk"));
  Binding(open)->TransferToWindow();
  EXPECT_EQ(shown->GetValue(), "scan.vtk");
  ASSERT_NE(shown->GetToolTip(), nullptr);
  // The entry shows just the file name; the full path stays available as the tooltip.
  EXPECT_EQ(shown->GetToolTip()->GetTip(), path.ToWxString());

  // A folder binding shows an existing folder whole, else the folder part.
  wxButton* browse = new wxButton(m_Frame, kId, "Browse");
  wxTextCtrl* dirShown = Entry(kOtherId, wxTE_READONLY);
  browse->SetValidator(ruvoGUIValidator(&m_Listener, kId, browse, &path, dirShown));
  Binding(browse)->TransferToWindow();
  wxString expected = wxString::FromUTF8(folder);
  // The folder part is shown without its trailing slash, so the expected text has to lose it too.
  if (expected.EndsWith("/")) {
    expected.RemoveLast();
  }
  EXPECT_EQ(dirShown->GetValue(), expected);
  // The variable now names an existing folder, which must be shown as it is and not shortened to
  // its parent.
  path = expected;
  Binding(browse)->TransferToWindow();
  EXPECT_EQ(dirShown->GetValue(), expected);
}

TEST_F(ValidatorTest, ColourSwatchShowsAndReturnsTheColour)
{
  wxColour colour(10, 20, 30);
  wxButton* button = new wxButton(m_Frame, kId, "...");
  wxTextCtrl* swatch = Entry(kOtherId, wxTE_READONLY);
  button->SetValidator(ruvoGUIValidator(&m_Listener, kId, button, &colour, swatch));
  Binding(button)->TransferToWindow();
  EXPECT_EQ(swatch->GetBackgroundColour(), wxColour(10, 20, 30));
  // The swatch's background is what the binding reads back, so changing it stands in for choosing
  // a colour.
  swatch->SetBackgroundColour(wxColour(200, 100, 50));
  Binding(button)->TransferFromWindow();
  EXPECT_EQ(colour, wxColour(200, 100, 50));
}

TEST_F(ValidatorTest, ButtonsReportClicksAndPickersOpenNoDialogWhereNoneMayShow)
{
  wxButton* button = new wxButton(m_Frame, kId, "go");
  button->SetValidator(ruvoGUIValidator(&m_Listener, kId, button));
  // True means that the binding consumed the click, so it does not travel on to other handlers.
  EXPECT_TRUE(ruvoTestSendCommand(button, wxEVT_BUTTON));
  ASSERT_EQ(m_Listener.Events.size(), 1u);
  EXPECT_EQ(m_Listener.Events[0].Sender, static_cast<void*>(button));
  EXPECT_EQ(m_Listener.Events[0].Id, kId);

  // Without a listener the binding stays out of the way.
  wxButton* silent = new wxButton(m_Frame, kOtherId, "quiet");
  silent->SetValidator(ruvoGUIValidator(nullptr, kOtherId, silent));
  // The click is not consumed, which leaves it to whatever handler comes next.
  EXPECT_FALSE(ruvoTestSendCommand(silent, wxEVT_BUTTON));

  // Text mode: the file picker opens nothing, changes nothing, tells nobody.
  ruvoSetTextMode(true);
  ruvoString path("/data/in.cdb");
  wxButton* open = new wxButton(m_Frame, kOtherId, "Open");
  wxTextCtrl* shown = Entry(kOtherId, wxTE_READONLY);
  open->SetValidator(ruvoGUIValidator(&m_Listener, kOtherId, open, &path, shown, true, "*.cdb"));
  m_Listener.Events.clear();
  // The click is still consumed in text mode, although no dialog opens and path and listener stay
  // untouched.
  EXPECT_TRUE(ruvoTestSendCommand(open, wxEVT_BUTTON));
  EXPECT_EQ(path, "/data/in.cdb");
  EXPECT_TRUE(m_Listener.Events.empty());
}

TEST_F(ValidatorTest, CancelledDialogsChangeNothingAndTellNobody)
{
  AnswerDialogs cancel(wxID_CANCEL);
  ruvoString path;
  wxButton* open = new wxButton(m_Frame, kId, "Open");
  wxTextCtrl* shown = Entry(kOtherId, wxTE_READONLY);
  // Both bindings below use this entry, so a write by either of them would replace the marker
  // text.
  shown->ChangeValue("before");
  open->SetValidator(ruvoGUIValidator(&m_Listener, kId, open, &path, shown, true, "*.xml"));
  EXPECT_TRUE(ruvoTestSendCommand(open, wxEVT_BUTTON));

  // The folder does not exist, yet the dialog is still requested, as the count of 2 below shows.
  ruvoString folder("/nonexistent/folder/file.txt");
  wxButton* browse = new wxButton(m_Frame, kOtherId, "Browse");
  browse->SetValidator(ruvoGUIValidator(&m_Listener, kOtherId, browse, &folder, shown));
  EXPECT_TRUE(ruvoTestSendCommand(browse, wxEVT_BUTTON));

  EXPECT_EQ(cancel.Names.size(), 2u); // the file dialog, then the folder dialog
  EXPECT_TRUE(path.IsEmpty());
  EXPECT_EQ(folder, "/nonexistent/folder/file.txt");
  EXPECT_EQ(shown->GetValue(), "before");
  EXPECT_TRUE(m_Listener.Events.empty());
}

TEST_F(ValidatorTest, AcceptedColourDialogStoresTheSwatchColourAndTells)
{
  AnswerDialogs accept(wxID_OK);
  wxColour colour(1, 2, 3);
  wxButton* button = new wxButton(m_Frame, kId, "...");
  wxTextCtrl* swatch = Entry(kOtherId, wxTE_READONLY);
  button->SetValidator(ruvoGUIValidator(&m_Listener, kId, button, &colour, swatch));
  EXPECT_TRUE(ruvoTestSendCommand(button, wxEVT_BUTTON));
  ASSERT_EQ(accept.Names.size(), 1u);
  // No particular colour is expected, since the dialog is accepted without being shown; what
  // counts is that the variable and the swatch agree.
  EXPECT_EQ(colour, swatch->GetBackgroundColour());
  ASSERT_EQ(m_Listener.Events.size(), 1u);
  EXPECT_EQ(m_Listener.Events[0].Sender, static_cast<void*>(button));
}

TEST_F(ValidatorTest, ListBoxBindingRemembersTheSelection)
{
  const wxString items[] = { "a", "b", "c" };
  wxListBox* list = new wxListBox(m_Frame, kId, wxDefaultPosition, wxDefaultSize, 3, items);
  // This binding has no variable: the selection is kept inside the binding itself, so both
  // transfers must go through the same attached instance.
  list->SetValidator(ruvoGUIValidator(&m_Listener, kId, list));
  list->SetSelection(2);
  Binding(list)->TransferFromWindow();
  // Moves the selection away from the remembered 2, so that the second transfer has something to
  // restore.
  list->SetSelection(0);
  Binding(list)->TransferToWindow();
  EXPECT_EQ(list->GetSelection(), 2);
}
} // namespace
