/*
 * Checks how event records are built, copied, down-cast and printed to the log. SetFields turns an
 * event into an ordered list of the payload fields that are set, so a test can compare a whole
 * record with a short list of names and also catch fields that should have stayed empty. FillAll
 * feeds the copy test with a full record, and the difference between source and target shows what
 * DeepCopy leaves out. The log tests read printed lines back through EventLog, which changes the
 * process-wide wxLog time stamp while it lives. The name resolvers are static too, so the test
 * that installs them also clears them.
 */
#include "ruvoEvent.h"
#include "ruvoString.h"
#include "ruvoTestLog.h"
#include "ruvoView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <vtkDoubleArray.h>
#include <vtkNew.h>

namespace {
// Stand-in addresses for payload pointers that are never dereferenced.
template<typename T>
T* Fake(std::uintptr_t address)
{
  return reinterpret_cast<T*>(address);
}

// The name is a constant so that the expected log line can spell out the text printed after the
// view's address.
class TestView : public ruvoView
{
public:
  const char* GetName() const override { return "Surface view"; }
};

// One level below ruvoEvent, so that SafeDownCast can be tried on an object whose own class is not
// ruvoEvent itself.
class TestEvent : public ruvoEvent
{
public:
  ruvoObjectMacro(TestEvent, ruvoEvent);
};

// Related to events only through ruvoObject. SafeDownCast has to refuse it, and the log test uses
// it for the class name printed after an object's address.
class TestObject : public ruvoObject
{
public:
  ruvoObjectMacro(TestObject, ruvoObject);
};

// Names of every payload field that is not zero or null.
std::vector<std::string> SetFields(const ruvoEvent& e)
{
  std::vector<std::string> set;
  // Names are added in the order of the calls below, and the tests compare the vectors element by
  // element. An event with arg 3 and double 0.5 therefore gives "arg", "double", whatever order
  // its constructor takes them in. Reordering these calls breaks the expected lists.
  auto check = [&set](bool isSet, const char* name) {
    if (isSet) {
      set.push_back(name);
    }
  };
  check(e.GetData() != nullptr, "data");
  check(e.GetArg() != 0, "arg");
  check(e.GetBool(), "bool");
  check(e.GetDouble() != 0.0, "double");
  check(e.GetString() != nullptr, "string");
  check(e.GetVme() != nullptr, "vme");
  check(e.GetView() != nullptr, "view");
  check(e.GetOp() != nullptr, "op");
  check(e.GetMatrix() != nullptr, "matrix");
  check(e.GetMatrix2() != nullptr, "matrix2");
  check(e.GetRuvoObject() != nullptr, "object");
  check(!e.GetPointers().empty(), "pointers");
  check(e.GetInt1() != 0, "int1");
  check(e.GetInt2() != 0, "int2");
  check(e.GetLong1() != 0, "long1");
  check(e.GetLong2() != 0, "long2");
  check(e.GetInt3() != 0, "int3");
  check(e.GetNodeAccept() != nullptr, "accept");
  check(e.GetX() != 0, "x");
  check(e.GetY() != 0, "y");
  check(e.GetWidth() != 0, "width");
  check(e.GetHeight() != 0, "height");
  check(e.GetWindow() != nullptr, "window");
  check(e.GetUpdateUIEvent() != nullptr, "uievent");
  check(e.GetWxObj() != nullptr, "wxobj");
  check(e.GetProperty() != nullptr, "property");
  check(e.GetVtkObj() != nullptr, "vtkobj");
  return set;
}

// Only the address of this function matters here: it gives SetNodeAccept a real, non-null function
// pointer.
bool AcceptAll(ruvoVME*)
{
  return true;
}

// Every payload field set to something non-zero.
void FillAll(ruvoEvent& e)
{
  e.SetData(Fake<void>(0x10));
  e.SetArg(7);
  e.SetBool(true);
  e.SetDouble(2.5);
  e.SetString(Fake<ruvoString>(0x20));
  e.SetVme(Fake<ruvoVME>(0x30));
  e.SetView(Fake<ruvoView>(0x40));
  e.SetOp(Fake<ruvoOp>(0x50));
  e.SetMatrix(Fake<ruvoMatrix>(0x60));
  e.SetMatrix2(Fake<ruvoMatrix>(0x70));
  e.SetRuvoObject(Fake<ruvoObject>(0x80));
  // There is no setter for the list. GetPointers returns a reference to the event's own vector, so
  // pushing into it changes the event.
  e.GetPointers().push_back(Fake<void>(0x90));
  e.SetInt1(1);
  e.SetInt2(2);
  e.SetLong1(3);
  e.SetLong2(4);
  e.SetInt3(5);
  e.SetNodeAccept(&AcceptAll);
  e.SetX(11);
  e.SetY(12);
  e.SetWidth(13);
  e.SetHeight(14);
  e.SetWindow(Fake<wxWindow>(0xa0));
  e.SetUpdateUIEvent(Fake<wxUpdateUIEvent>(0xb0));
  e.SetWxObj(Fake<wxObject>(0xc0));
  e.SetProperty(Fake<void>(0xd0));
  e.SetVtkObj(Fake<vtkObject>(0xe0));
}

using Fields = std::vector<std::string>;

// The log as the console tool sets it up: no time stamp before the line.
class EventLog : public ruvoTestLog
{
public:
  // The initializer runs before the body, so the old format is saved before the empty one replaces
  // it. The format belongs to wxLog as a whole, not to this object, so the destructor has to put
  // it back for later tests.
  EventLog()
    : m_Timestamp(wxLog::GetTimestamp())
  {
    wxLog::SetTimestamp(wxString());
  }
  ~EventLog() override { wxLog::SetTimestamp(m_Timestamp); }

private:
  wxString m_Timestamp;
};
} // namespace

TEST(ruvoEvent, DefaultAndNewEventsStartEmptyWithId9999OnUpChannel)
{
  ruvoEvent e;
  EXPECT_EQ(e.GetSender(), nullptr);
  // The ID and channel are written as numbers here, so a change to the constants themselves would
  // also fail this test.
  EXPECT_EQ(e.GetId(), 9999);
  EXPECT_EQ(e.GetChannel(), 13206);
  EXPECT_TRUE(SetFields(e).empty());
  EXPECT_FALSE(e.GetHeapFlag());

  ruvoEvent* heap = ruvoEvent::New();
  EXPECT_TRUE(heap->GetHeapFlag());
  EXPECT_EQ(heap->GetId(), 9999);
  EXPECT_TRUE(SetFields(*heap).empty());
  heap->Delete();

  // The base record starts with ID 0, unlike the 9999 of ruvoEvent, while both start on the up
  // channel.
  ruvoEventBase* base = ruvoEventBase::New();
  EXPECT_EQ(base->GetId(), 0);
  EXPECT_EQ(base->GetChannel(), MCH_UP);
  EXPECT_EQ(base->GetData(), nullptr);
  base->Delete();
}

TEST(ruvoEvent, EachConstructorSetsOnlyItsPayloadAndTheArgument)
{
  int sender = 0;
  ruvoString text("title");
  // Expected follows the order of SetFields, not of the constructor arguments. The last row passes
  // false and no argument, which cannot be told from an untouched payload, so its list is empty.
  const struct
  {
    ruvoEvent Event;
    Fields Expected;
  } cases[] = {
    { ruvoEvent(&sender, OP_RUN, 3), { "arg" } },
    { ruvoEvent(&sender, OP_RUN, 0.5, 3), { "arg", "double" } },
    { ruvoEvent(&sender, OP_RUN, &text, 3), { "arg", "string" } },
    { ruvoEvent(&sender, OP_RUN, Fake<vtkObject>(0x10), 3), { "arg", "vtkobj" } },
    { ruvoEvent(&sender, OP_RUN, Fake<wxObject>(0x10), 3), { "arg", "wxobj" } },
    { ruvoEvent(&sender, OP_RUN, Fake<wxUpdateUIEvent>(0x10), 3), { "arg", "uievent" } },
    { ruvoEvent(&sender, OP_RUN, Fake<wxWindow>(0x10), 3), { "arg", "window" } },
    { ruvoEvent(&sender, OP_RUN, true, 3), { "arg", "bool" } },
    { ruvoEvent(&sender, OP_RUN, false), {} },
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.Event.GetSender(), &sender);
    EXPECT_EQ(c.Event.GetId(), OP_RUN);
    EXPECT_EQ(c.Event.GetChannel(), MCH_UP);
    EXPECT_EQ(SetFields(c.Event), c.Expected);
  }
  // A VTK subclass picks the VTK constructor, not the bool one.
  vtkNew<vtkDoubleArray> poly;
  // For a pointer argument, C++ ranks the conversion to a base class pointer ahead of the
  // conversion to bool. Without the vtkObject overload this call could silently become a bool
  // event.
  ruvoEvent vtkEvent(&sender, OP_RUN, poly.GetPointer());
  EXPECT_EQ(SetFields(vtkEvent), (Fields{ "vtkobj" }));
}

TEST(ruvoEvent, BaseDeepCopyTakesSenderDataAndIdButKeepsTheChannel)
{
  int sender = 0;
  int data = 0;
  ruvoEventBase source(&sender, VME_SELECT, &data, MCH_NODE);
  // The target differs from the source in all four values, so a field that is not copied, or a
  // channel that is, shows up below.
  ruvoEventBase target(nullptr, 0, nullptr, MCH_DOWN);
  target.DeepCopy(&source);
  EXPECT_EQ(target.GetSender(), &sender);
  EXPECT_EQ(target.GetData(), &data);
  EXPECT_EQ(target.GetId(), VME_SELECT);
  EXPECT_EQ(target.GetChannel(), MCH_DOWN);
}

TEST(ruvoEvent, CopyLeavesDataChannelUiEventPropertyPointersAndAcceptTestBehind)
{
  int sender = 0;
  ruvoEvent source(&sender, VME_CHOOSE);
  FillAll(source);
  source.SetChannel(MCH_NODE);

  ruvoEvent target;
  // Source, target and the default channel are all different. Finding MCH_DOWN afterwards proves
  // that the copy neither took the source's channel nor reset the target to MCH_UP.
  target.SetChannel(MCH_DOWN);
  // Through the virtual slot, as a receiver holding a base pointer would.
  static_cast<ruvoEventBase&>(target).DeepCopy(&source);

  EXPECT_EQ(target.GetSender(), &sender);
  EXPECT_EQ(target.GetId(), VME_CHOOSE);
  EXPECT_EQ(target.GetChannel(), MCH_DOWN);
  // FillAll sets 27 fields and 22 arrive. Missing are data, pointers, accept, uievent and
  // property.
  EXPECT_EQ(SetFields(target),
            (Fields{ "arg",     "bool",   "double", "string", "vme",   "view",  "op",   "matrix",
                     "matrix2", "object", "int1",   "int2",   "long1", "long2", "int3", "x",
                     "y",       "width",  "height", "window", "wxobj", "vtkobj" }));
  // SetFields only tells that a field is set, so two values are compared as well. The matrix check
  // would fail if the first matrix, 0x60, landed in the second slot, which holds 0x70.
  EXPECT_EQ(target.GetMatrix2(), source.GetMatrix2());
  EXPECT_EQ(target.GetLong2(), 4);

  // From a plain record only the base fields arrive, data included.
  ruvoEventBase plain(&sender, OP_RUN_OK, Fake<void>(0x10));
  ruvoEvent fromPlain;
  // The source is no ruvoEvent, so there is no payload to read from it. Data does arrive on this
  // path, although a copy between two full events leaves it behind.
  fromPlain.DeepCopy(&plain);
  EXPECT_EQ(fromPlain.GetId(), OP_RUN_OK);
  EXPECT_EQ(SetFields(fromPlain), (Fields{ "data" }));
}

TEST(ruvoEvent, SafeDownCastAcceptsEventsAndTheirSubclassesOnly)
{
  ruvoEventBase base;
  ruvoEvent event;
  TestEvent derived;
  TestObject other;
  // The cast goes by the real class of the object: a plain base record is not a ruvoEvent, even
  // though every ruvoEvent is a base record.
  EXPECT_EQ(ruvoEvent::SafeDownCast(&base), nullptr);
  EXPECT_EQ(ruvoEvent::SafeDownCast(&event), &event);
  EXPECT_EQ(ruvoEvent::SafeDownCast(&derived), &derived);
  EXPECT_EQ(ruvoEvent::SafeDownCast(&other), nullptr);
  EXPECT_EQ(ruvoEvent::SafeDownCast(static_cast<ruvoObject*>(nullptr)), nullptr);
}

TEST(ruvoEvent, LogLineOfAPlainEvent)
{
  EventLog log;
  ruvoEvent(nullptr, 10161, 5).Log();
  EXPECT_EQ(log.Text(), "[EV] sender= 0 ID= OP_RUN_OK arg= 5\n");

  log.Clear();
  // Low 32 bits of the sender as a signed number; allocated IDs as numbers.
  ruvoEvent(Fake<void>(0x1ffffffffu), 17400, -2).Log();
  // The low half of 0x1ffffffff is 0xffffffff, which reads as -1 in a signed 32-bit number.
  EXPECT_EQ(log.Text(), "[EV] sender= -1 ID= 17400 arg= -2\n");
}

TEST(ruvoEvent, LogLineNamesEveryFieldThatIsSetInOrder)
{
  EventLog log;
  // The resolvers ignore their argument, which is what allows the fake node and operation
  // addresses below to be logged without being dereferenced.
  ruvoEvent::SetNodeNameResolver([](ruvoVME*) { return "Femur"; });
  ruvoEvent::SetOperationLabelResolver([](ruvoOp*) { return "Import CDB"; });

  TestView view;
  TestObject object;
  vtkNew<vtkDoubleArray> poly;
  ruvoString text("Choose volume");
  ruvoEvent e(Fake<void>(0x100), VME_CHOOSE, &text, 2);
  e.SetBool(true);
  e.SetDouble(0.1);
  e.SetView(&view);
  e.SetX(3);
  e.SetHeight(-4);
  e.SetVme(Fake<ruvoVME>(0x200));
  e.SetOp(Fake<ruvoOp>(0x300));
  e.SetWindow(Fake<wxWindow>(0x400));
  e.SetUpdateUIEvent(Fake<wxUpdateUIEvent>(0x500));
  e.SetWxObj(Fake<wxObject>(0x600));
  e.SetProperty(Fake<void>(0x700));
  e.SetMatrix(Fake<ruvoMatrix>(0x800));
  e.SetMatrix2(Fake<ruvoMatrix>(0x900));
  e.SetVtkObj(poly);
  e.SetRuvoObject(&object);
  e.Log();

  // The view, the array and the object are real, and their addresses change from run to run. The
  // expected text therefore has to be computed, with the same cut to 32 signed bits as in the log.
  auto low = [](const void* p) {
    return std::to_string(
      static_cast<int>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p))));
  };
  // The fake addresses appear in decimal, for example 0x200 as 512 and 0x700 as 1792. The y and
  // width fields were never set, so nothing is printed for them between x and height.
  EXPECT_EQ(log.Text(),
            "[EV] sender= 256 ID= VME_CHOOSE arg= 2 bool= 1 double= 0.1"
            " string= Choose volume view= " +
              low(&view) +
              " : Surface view x= 3 height= -4 vme= 512 : Femur op= 768 : Import CDB"
              " win= 1024 ui_evt= 1280 wxobj= 1536 prop= 1792 matrix= 2048"
              " matrix= 2304 vtkobj= " +
              low(poly.GetPointer()) + " : vtkDoubleArray ruvoobj= " + low(&object) +
              " : TestObject\n");

  // Without resolvers the name part stays empty.
  ruvoEvent::SetNodeNameResolver(nullptr);
  // Clearing both resolvers also keeps them from outliving this test, since they are shared by all
  // events.
  ruvoEvent::SetOperationLabelResolver(nullptr);
  log.Clear();
  ruvoEvent bare(nullptr, OP_RUN);
  bare.SetVme(Fake<ruvoVME>(0x200));
  bare.SetOp(Fake<ruvoOp>(0x300));
  bare.Log();
  EXPECT_EQ(log.Text(), "[EV] sender= 0 ID= OP_RUN vme= 512 :  op= 768 : \n");
}

TEST(ruvoEvent, LogLinePrintsANotANumberDouble)
{
  EventLog log;
  ruvoEvent(nullptr, OP_RUN, std::numeric_limits<double>::quiet_NaN()).Log();
  // A search with rfind limited to position 0 is a prefix test. The rest is only searched for
  // "nan", because C libraries may print a sign or more text around it.
  EXPECT_EQ(log.Text().rfind("[EV] sender= 0 ID= OP_RUN double= ", 0), 0u);
  EXPECT_NE(log.Text().find("nan"), std::string::npos);
}
