/*
 * Builds, copies and logs the typed event record. A constructor fills the base fields, the integer
 * argument and at most one other payload; setters supply the rest. Copies are shallow, so source
 * and copy point at the same objects. Log gathers the set fields into one line and follows the
 * string, view, VTK and framework object pointers for their text, so those objects must still be
 * alive when it runs.
 */
#include "ruvoEvent.h"

#include "ruvoLog.h"
#include "ruvoString.h"
#include "ruvoView.h"

#include <vtkObject.h>

#include <atomic>

namespace {
// Shared by all events. Both start null by constant initialisation, so registering or logging
// during static start-up is well defined.
std::atomic<ruvoEvent::NodeNameResolver> g_NodeNameResolver{ nullptr };
std::atomic<ruvoEvent::OperationLabelResolver> g_OperationLabelResolver{ nullptr };

// Low 32 bits of a pointer as a signed decimal.
int LowBits(const void* p)
{
  // Pointers that differ only in their upper half print alike, and the value can be negative:
  // 0x7f00fffffff0 keeps 0xfffffff0 and prints -16.
  return static_cast<int>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)));
}

// A null name drops the " : " part, while an empty one keeps it, which marks an object that has no
// name to show.
void AppendPointer(ruvoString& line, const char* label, const void* p, const char* name)
{
  line << label << LowBits(p);
  if (name != nullptr) {
    line << " : " << name;
  }
}

} // namespace

ruvoEvent::ruvoEvent()
  : ruvoEventBase(nullptr, 9999)
{
}

ruvoEvent::ruvoEvent(void* sender, int id, int arg)
  : ruvoEventBase(sender, id)
  , m_Arg(arg)
{
}

ruvoEvent::ruvoEvent(void* sender, int id, double value, int arg)
  : ruvoEventBase(sender, id)
  , m_Arg(arg)
  , m_Double(value)
{
}

ruvoEvent::ruvoEvent(void* sender, int id, ruvoString* string, int arg)
  : ruvoEventBase(sender, id)
  , m_Arg(arg)
  , m_String(string)
{
}

ruvoEvent::ruvoEvent(void* sender, int id, vtkObject* vtkObj, int arg)
  : ruvoEventBase(sender, id)
  , m_Arg(arg)
  , m_VtkObj(vtkObj)
{
}

ruvoEvent::ruvoEvent(void* sender, int id, wxObject* wxObj, int arg)
  : ruvoEventBase(sender, id)
  , m_Arg(arg)
  , m_WxObj(wxObj)
{
}

ruvoEvent::ruvoEvent(void* sender, int id, wxUpdateUIEvent* uiEvent, int arg)
  : ruvoEventBase(sender, id)
  , m_Arg(arg)
  , m_UpdateUIEvent(uiEvent)
{
}

ruvoEvent::ruvoEvent(void* sender, int id, wxWindow* window, int arg)
  : ruvoEventBase(sender, id)
  , m_Arg(arg)
  , m_Window(window)
{
}

// A pointer type that no other overload accepts converts to bool and arrives here, so such
// payloads go through their setters.
ruvoEvent::ruvoEvent(void* sender, int id, bool value, int arg)
  : ruvoEventBase(sender, id)
  , m_Arg(arg)
  , m_Bool(value)
{
}

ruvoEvent::~ruvoEvent() = default;

void ruvoEvent::DeepCopy(const ruvoEventBase* other)
{
  if (const ruvoEvent* e = ruvoEvent::SafeDownCast(other)) {
    Copy(e);
  } else {
    // Unlike Copy, this branch transfers the data pointer, and it leaves the typed payload of this
    // event as it was.
    ruvoEventBase::DeepCopy(other);
  }
}

void ruvoEvent::Copy(const ruvoEvent* other)
{
  if (other == nullptr || other == this) {
    return;
  }
  m_Sender = other->m_Sender;
  m_Id = other->m_Id;
  m_Arg = other->m_Arg;
  m_Bool = other->m_Bool;
  m_Double = other->m_Double;
  m_String = other->m_String;
  m_Vme = other->m_Vme;
  m_View = other->m_View;
  m_Op = other->m_Op;
  m_Matrix = other->m_Matrix;
  m_Matrix2 = other->m_Matrix2;
  m_Object = other->m_Object;
  m_Int1 = other->m_Int1;
  m_Int2 = other->m_Int2;
  m_Long1 = other->m_Long1;
  m_Long2 = other->m_Long2;
  m_Int3 = other->m_Int3;
  m_X = other->m_X;
  m_Y = other->m_Y;
  m_Width = other->m_Width;
  m_Height = other->m_Height;
  m_Window = other->m_Window;
  m_WxObj = other->m_WxObj;
  m_VtkObj = other->m_VtkObj;
}

void ruvoEvent::SetNodeNameResolver(NodeNameResolver resolver)
{
  g_NodeNameResolver.store(resolver);
}

void ruvoEvent::SetOperationLabelResolver(OperationLabelResolver resolver)
{
  g_OperationLabelResolver.store(resolver);
}

void ruvoEvent::Log() const
{
  ruvoString line("[EV]");
  line << " sender= " << LowBits(m_Sender);
  line << " ID= " << ruvoGetIdName(m_Id).c_str();
  if (m_Arg != 0) {
    line << " arg= " << m_Arg;
  }
  if (m_Bool) {
    line << " bool= " << 1;
  }
  if (m_Double != 0.0) // a NaN is printed too
  {
    line << " double= " << m_Double;
  }
  if (m_String != nullptr) {
    line << " string= " << m_String->GetCStr();
  }
  if (m_View != nullptr) {
    const char* name = m_View->GetName();
    AppendPointer(line, " view= ", m_View, name != nullptr ? name : "");
  }
  const struct
  {
    const char* Label;
    int Value;
  } geometry[] = {
    { " x= ", m_X }, { " y= ", m_Y }, { " width= ", m_Width }, { " height= ", m_Height }
  };
  for (const auto& g : geometry) {
    if (g.Value != 0) {
      line << g.Label << g.Value;
    }
  }
  if (m_Vme != nullptr) {
    // Loaded once into a local, so a resolver cleared by another thread between the test and the
    // call cannot turn into a null call.
    NodeNameResolver resolve = g_NodeNameResolver.load();
    const char* name = resolve != nullptr ? resolve(m_Vme) : nullptr;
    AppendPointer(line, " vme= ", m_Vme, name != nullptr ? name : "");
  }
  if (m_Op != nullptr) {
    OperationLabelResolver resolve = g_OperationLabelResolver.load();
    const char* label = resolve != nullptr ? resolve(m_Op) : nullptr;
    AppendPointer(line, " op= ", m_Op, label != nullptr ? label : "");
  }
  const struct
  {
    const char* Label;
    const void* Pointer;
  } pointers[] = { { " win= ", m_Window },    { " ui_evt= ", m_UpdateUIEvent },
                   { " wxobj= ", m_WxObj },   { " prop= ", m_Property },
                   { " matrix= ", m_Matrix }, { " matrix= ", m_Matrix2 } };
  // These have no name to print, hence the null. The two matrices share one label and appear in
  // member order.
  for (const auto& p : pointers) {
    if (p.Pointer != nullptr) {
      AppendPointer(line, p.Label, p.Pointer, nullptr);
    }
  }
  if (m_VtkObj != nullptr) {
    AppendPointer(line, " vtkobj= ", m_VtkObj, m_VtkObj->GetClassName());
  }
  if (m_Object != nullptr) {
    AppendPointer(line, " ruvoobj= ", m_Object, m_Object->GetTypeName());
  }
  // Passed as an argument, not as the format, because names and strings in the line may contain
  // percent signs.
  ruvoLogMessage("%s", line.GetCStr());
}
