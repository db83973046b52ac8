#ifndef ruvoInteractor_h
#define ruvoInteractor_h

#include "ruvoAgent.h"

#include <vtkSmartPointer.h>

class ruvoDevice;
class ruvoEventInteraction;
class ruvoInteractorView;
class vtkRenderer;

// Base of the interactors: turns a device's button-down and button-up
// input (MCH_INPUT) into the start and stop of an interaction, and reports
// INTERACTION_STARTED / INTERACTION_STOPPED and its own events on MCH_UP.
// A start needs the start button (any with -1) and every modifier of the
// mask; the stop comes from the device of the interaction. The interactor
// holds a reference to the renderer under the pointer and borrows the view
// and the device. Abstract; interface thread only.
class ruvoInteractor : public ruvoAgent
{
  ruvoTypeMacro(ruvoInteractor, ruvoAgent);

public:
  // "ruvoInteractor::BUTTON_DOWN", "::BUTTON_UP", "::INTERACTION_STARTED",
  // "::INTERACTION_STOPPED".
  static const int BUTTON_DOWN;
  static const int BUTTON_UP;
  static const int INTERACTION_STARTED;
  static const int INTERACTION_STOPPED;

  ~ruvoInteractor() override;

  // Keeps a reference to `renderer` (dropping the previous one) and the view.
  virtual void SetRendererAndView(vtkRenderer* renderer, ruvoInteractorView* view);
  vtkRenderer* GetRenderer() const;
  ruvoInteractorView* GetView() const { return m_View; }

  // Binds the interactor to `device` (subscribing on MCH_INPUT; null
  // unbinds); returns whether a device is now bound.
  virtual bool SetDevice(ruvoDevice* device);
  ruvoDevice* GetDevice() const { return m_Device; }
  bool IsDeviceSet() const { return m_DeviceIsSet; }

  // 1 when the interaction was started (or stopped), 0 when refused.
  virtual int StartInteraction(ruvoDevice* device);
  virtual int StopInteraction(ruvoDevice* device);
  virtual bool IsInteracting(ruvoDevice* device) const;
  virtual bool IsInteracting() const;

  // Start and stop events, and the device events that start and stop.
  void SetStartEventId(int id) { m_StartEventId = id; }
  int GetStartEventId() const { return m_StartEventId; }
  void SetStopEventId(int id) { m_StopEventId = id; }
  int GetStopEventId() const { return m_StopEventId; }

  // The button that may start (-1 any) and the modifiers that must be held.
  void SetStartButton(int button) { m_StartButton = button; }
  int GetStartButton() const { return m_StartButton; }
  void SetModifiersMask(int mask) { m_ModifiersMask = mask; }
  int GetModifiersMask() const { return m_ModifiersMask; }

  // Button and modifiers of the current interaction (-1 and 0 after a stop).
  int GetCurrentButton() const { return m_CurrentButton; }
  int GetCurrentModifiers() const { return m_CurrentModifiers; }

  void OnEvent(ruvoEventBase* event) override;

protected:
  ruvoInteractor();

  // Start or stop the interaction for the event's device; 1 when done.
  virtual int OnStartInteraction(ruvoEventInteraction* event);
  virtual int OnStopInteraction(ruvoEventInteraction* event);
  // Forward a copy of the device event on MCH_UP as BUTTON_DOWN / BUTTON_UP.
  virtual void OnButtonDown(ruvoEventInteraction* event);
  virtual void OnButtonUp(ruvoEventInteraction* event);

  void ForwardCopyUp(ruvoEventInteraction* event, int id);

  ruvoDevice* m_Device = nullptr;
  bool m_DeviceIsSet = false;
  int m_StartEventId;
  int m_StopEventId;
  int m_Interacting = 0;
  int m_StartButton = 0;
  int m_ModifiersMask = 0;
  int m_CurrentButton = 0;
  int m_CurrentModifiers = 0;
  int m_StartCount = 0;
  ruvoInteractorView* m_View = nullptr;
  vtkSmartPointer<vtkRenderer> m_Renderer;
};

#endif
