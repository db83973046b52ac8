#ifndef ruvoEvent_h
#define ruvoEvent_h

#include "ruvoEventBase.h"

#include <cstdint>
#include <vector>

class ruvoMatrix;
class ruvoOp;
class ruvoString;
class ruvoVME;
class ruvoView;
class vtkObject;
class wxObject;
class wxUpdateUIEvent;
class wxWindow;

// An event record with typed payload: an integer argument, a bool, a
// double, a string, a data node, a view, an operation, two matrices, a
// framework object, geometry (x, y, width, height), widget-library and VTK
// pointers, and a few free values for interaction code. Every pointer is
// borrowed except the pointer list, which the event owns. Constructors take
// the sender and ID first and the integer argument last; everything not
// given starts zero or null, on channel MCH_UP.
//
// Base cannot see nodes or operations, so Log prints their names through
// resolvers that the layers defining them register at start-up; without
// one the name part is empty.
class ruvoEvent : public ruvoEventBase
{
public:
  ruvoObjectMacro(ruvoEvent, ruvoEventBase);

  // Chooser filter carried by VME_CHOOSE requests: true offers the node.
  typedef bool (*NodeAcceptFunction)(ruvoVME* node);
  typedef const char* (*NodeNameResolver)(ruvoVME* node);
  typedef const char* (*OperationLabelResolver)(ruvoOp* op);

  // No sender, ID 9999.
  ruvoEvent();
  ruvoEvent(void* sender, int id, int arg = 0);
  ruvoEvent(void* sender, int id, double value, int arg = 0);
  ruvoEvent(void* sender, int id, ruvoString* string, int arg = 0);
  ruvoEvent(void* sender, int id, vtkObject* vtkObj, int arg = 0);
  ruvoEvent(void* sender, int id, wxObject* wxObj, int arg = 0);
  ruvoEvent(void* sender, int id, wxUpdateUIEvent* uiEvent, int arg = 0);
  ruvoEvent(void* sender, int id, wxWindow* window, int arg = 0);
  ruvoEvent(void* sender, int id, bool value, int arg = 0);
  // A C text would silently become the bool payload; pass a ruvoString.
  ruvoEvent(void* sender, int id, const char* text, int arg = 0) = delete;
  ~ruvoEvent() override;

  // Copy when `other` is a ruvoEvent, the base copy otherwise.
  void DeepCopy(const ruvoEventBase* other) override;
  // Copies sender, ID and the payload, but not the data pointer, the
  // channel, the interface-update event, the property, the pointer list or
  // the node accept test.
  void Copy(const ruvoEvent* other);

  // Logs the event as one "[EV] sender= ... ID= ..." line, naming only the
  // fields that are set.
  void Log() const;

  // Name resolvers used by Log; null clears one.
  static void SetNodeNameResolver(NodeNameResolver resolver);
  static void SetOperationLabelResolver(OperationLabelResolver resolver);

  // Scalar payload.
  int GetArg() const { return m_Arg; }
  void SetArg(int arg) { m_Arg = arg; }
  bool GetBool() const { return m_Bool; }
  void SetBool(bool value) { m_Bool = value; }
  double GetDouble() const { return m_Double; }
  void SetDouble(double value) { m_Double = value; }

  // Framework objects carried (borrowed).
  ruvoString* GetString() const { return m_String; }
  void SetString(ruvoString* string) { m_String = string; }
  ruvoVME* GetVme() const { return m_Vme; }
  void SetVme(ruvoVME* node) { m_Vme = node; }
  ruvoView* GetView() const { return m_View; }
  void SetView(ruvoView* view) { m_View = view; }
  ruvoOp* GetOp() const { return m_Op; }
  void SetOp(ruvoOp* op) { m_Op = op; }
  ruvoMatrix* GetMatrix() const { return m_Matrix; }
  void SetMatrix(ruvoMatrix* matrix) { m_Matrix = matrix; }
  ruvoMatrix* GetMatrix2() const { return m_Matrix2; }
  void SetMatrix2(ruvoMatrix* matrix) { m_Matrix2 = matrix; }
  ruvoObject* GetRuvoObject() const { return m_Object; }
  void SetRuvoObject(ruvoObject* object) { m_Object = object; }

  // Untyped pointers owned by the event (the pointed-to objects are not).
  std::vector<void*>& GetPointers() { return m_Pointers; }
  const std::vector<void*>& GetPointers() const { return m_Pointers; }

  // Free values for interaction code; copied by Copy.
  int GetInt1() const { return m_Int1; }
  void SetInt1(int v) { m_Int1 = v; }
  int GetInt2() const { return m_Int2; }
  void SetInt2(int v) { m_Int2 = v; }
  std::int64_t GetLong1() const { return m_Long1; }
  void SetLong1(std::int64_t v) { m_Long1 = v; }
  std::int64_t GetLong2() const { return m_Long2; }
  void SetLong2(std::int64_t v) { m_Long2 = v; }
  int GetInt3() const { return m_Int3; }
  void SetInt3(int v) { m_Int3 = v; }

  // Filter of a node chooser request; not copied by Copy.
  NodeAcceptFunction GetNodeAccept() const { return m_NodeAccept; }
  void SetNodeAccept(NodeAcceptFunction accept) { m_NodeAccept = accept; }

  // Geometry.
  int GetX() const { return m_X; }
  void SetX(int x) { m_X = x; }
  int GetY() const { return m_Y; }
  void SetY(int y) { m_Y = y; }
  int GetWidth() const { return m_Width; }
  void SetWidth(int w) { m_Width = w; }
  int GetHeight() const { return m_Height; }
  void SetHeight(int h) { m_Height = h; }

  // Widget-library and VTK pointers (borrowed).
  wxWindow* GetWindow() const { return m_Window; }
  void SetWindow(wxWindow* window) { m_Window = window; }
  wxUpdateUIEvent* GetUpdateUIEvent() const { return m_UpdateUIEvent; }
  void SetUpdateUIEvent(wxUpdateUIEvent* e) { m_UpdateUIEvent = e; }
  wxObject* GetWxObj() const { return m_WxObj; }
  void SetWxObj(wxObject* o) { m_WxObj = o; }
  void* GetProperty() const { return m_Property; }
  void SetProperty(void* property) { m_Property = property; }
  vtkObject* GetVtkObj() const { return m_VtkObj; }
  void SetVtkObj(vtkObject* o) { m_VtkObj = o; }

protected:
  int m_Arg = 0;
  bool m_Bool = false;
  double m_Double = 0.0;
  ruvoString* m_String = nullptr;
  ruvoVME* m_Vme = nullptr;
  ruvoView* m_View = nullptr;
  ruvoOp* m_Op = nullptr;
  ruvoMatrix* m_Matrix = nullptr;
  ruvoMatrix* m_Matrix2 = nullptr;
  ruvoObject* m_Object = nullptr;
  std::vector<void*> m_Pointers;
  int m_Int1 = 0;
  int m_Int2 = 0;
  std::int64_t m_Long1 = 0;
  std::int64_t m_Long2 = 0;
  int m_Int3 = 0;
  NodeAcceptFunction m_NodeAccept = nullptr;
  int m_X = 0;
  int m_Y = 0;
  int m_Width = 0;
  int m_Height = 0;
  wxWindow* m_Window = nullptr;
  wxUpdateUIEvent* m_UpdateUIEvent = nullptr;
  wxObject* m_WxObj = nullptr;
  void* m_Property = nullptr;
  vtkObject* m_VtkObj = nullptr;
};

#endif
