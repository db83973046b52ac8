#ifndef ruvoOp_h
#define ruvoOp_h

#include "ruvoObject.h"
#include "ruvoObserver.h"
#include "ruvoServiceClient.h"
#include "ruvoString.h"

class ruvoAgent;
class ruvoGUI;
class ruvoGUIHolder;
class ruvoGUISettings;
class ruvoVME;

// Base of every operation (importers, exporters, processing). Protocol:
// construct with a label, set the listener, test mode and input, run
// (OpRun, or the subclass's own Import / Execute / Write), commit (OpDo) or
// undo (OpUndo), stop (OpStop) with a result, delete. Subclasses build the
// panel (m_Gui); ShowGui puts it into a titled holder that the operation
// owns, and HideGui takes both down (the panel dies with the holder). A
// panel never shown stays the subclass's. Input and output nodes are not
// owned. Without a listener every event the base would send is dropped. In
// test mode no dialog or window is opened: progress and messages go to the
// console.
//
// Ownership: operations are not reference counted. Code makes one with
// `new Op(label)` (the factory side makes them with New, Copy or
// NewObjectInstance), hands it to exactly one owner, a
// std::unique_ptr<ruvoOp> (or of the concrete type) or the object that
// runs it and deletes it afterwards, and the owner frees it with delete.
class ruvoOp
  : public ruvoObserver
  , public ruvoObject
  , public ruvoServiceClient
{
public:
  ruvoObjectMacro(ruvoOp, ruvoObject);

  // Operation kinds kept in m_OpType.
  enum OPERATION_TYPE
  {
    OPTYPE_OP = 0,
    OPTYPE_IMPORTER = 1,
    OPTYPE_EXPORTER = 2
  };

  explicit ruvoOp(const char* label);
  // Label "default op name".
  ruvoOp();
  // Hides the panel and forgets the output.
  ~ruvoOp() override;

  // The help button (MINID) asks the listener to open the help page of
  // this type; every other event goes to the listener unchanged.
  void OnEvent(ruvoEventBase* event) override;

  // A new operation of the same kind; null in the base.
  virtual ruvoOp* Copy() { return nullptr; }
  // Interactive run (panel, dialogs); nothing in the base.
  virtual void OpRun() {}
  // Commit: logs "Op Do :<label>"; an output is put under the input and
  // the views are updated.
  virtual void OpDo();
  // An output is removed through the logic manager; views updated.
  virtual void OpUndo();

  virtual ruvoGUI* GetGui() { return m_Gui; }

  // Input and output nodes (not owned).
  virtual void SetInput(ruvoVME* node) { m_Input = node; }
  virtual ruvoVME* GetInput() { return m_Input; }
  virtual ruvoVME* GetOutput() { return m_Output; }
  virtual void SetOutput(ruvoVME* node) { m_Output = node; }

  virtual bool CanUndo() { return m_Canundo; }
  // True when the panel holds, at any depth, an enabled window of id 4
  // (the Ok button).
  virtual bool OkEnabled();
  // Send this operation OP_RUN_OK / OP_RUN_CANCEL.
  virtual void ForceStopWithOk();
  virtual void ForceStopWithCancel();
  // XPM picture; the base is an empty 11 x 11 picture.
  virtual const char** GetIcon();
  // Whether the operation works on `node`; false in the base.
  virtual bool Accept(ruvoVME* /*node*/) { return false; }
  // Ends an interactive run: the panel is disabled, the listener gets the
  // result as event ID; unless cancelled, an undoable operation hides its
  // panel.
  virtual void OpStop(int result);

  // Shows the panel in a titled holder on the main frame / takes it down.
  void ShowGui();
  void HideGui();

  const char* GetLabel() const { return m_Label.GetCStr(); }
  int GetType() const { return m_OpType; }

  // Listener and test mode, set by the code that drives the operation.
  ruvoObserver* GetListener() const { return m_Listener; }
  void SetListener(ruvoObserver* listener) { m_Listener = listener; }
  bool GetTestMode() const { return m_TestMode; }
  void SetTestMode(bool on) { m_TestMode = on; }

  // Receives the operation's events; not owned; may be null.
  ruvoObserver* m_Listener = nullptr;
  // True: no dialogs or windows, console output instead.
  bool m_TestMode = false;
  // Interaction device given by the application; null in a console run.
  ruvoAgent* m_Mouse = nullptr;

protected:
  // Settings object given by the creator through the subclass's setter
  // (DICOM importer); not owned.
  ruvoGUISettings* m_Setting = nullptr;

  // Sends `event` to the listener when there is one.
  void SendToListener(ruvoEventBase* event);

  ruvoString m_Label;
  ruvoVME* m_Input = nullptr;
  ruvoVME* m_Output = nullptr;
  // Settings panel, built and owned by subclasses.
  ruvoGUI* m_Gui = nullptr;
  // Titled holder showing the panel; owned.
  ruvoGUIHolder* m_Guih = nullptr;
  bool m_Canundo = false;
  int m_OpType = OPTYPE_OP;
};

#endif
