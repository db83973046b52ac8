#ifndef ruvoInteractorCameraMove_h
#define ruvoInteractorCameraMove_h

#include "ruvoInteractor.h"
#include "ruvoMTime.h"

class ruvoDeviceButtonsPadMouse;
class vtkCamera;

// Moves the camera of the renderer under the pointer: with a button held,
// left rotates (control: rolls, shift: pans, both: dollies), middle pans,
// right dollies; the wheel zooms. After every change it resets the
// clipping range over the view's layers (base, main and top renderer of
// the render window, in its order), sends CAMERA_MOVED with the camera as
// data on MCH_UP and renders. Any button starts an interaction. The camera
// is borrowed. Interface thread only.
class ruvoInteractorCameraMove : public ruvoInteractor
{
public:
  ruvoObjectMacro(ruvoInteractorCameraMove, ruvoInteractor);

  // The gesture in progress.
  enum GestureState
  {
    STATE_NONE = 0,
    STATE_ROTATE = 1,
    STATE_PAN = 2,
    STATE_SPIN = 3,
    STATE_DOLLY = 4,
    STATE_ZOOM = 5
  };

  ~ruvoInteractorCameraMove() override;

  void OnEvent(ruvoEventBase* event) override;

  // Takes the renderer under the mouse's last position and the mouse's
  // view; 1 when a renderer (and so a camera) results.
  virtual int BindToMouse(ruvoDeviceButtonsPadMouse* mouse);

  // Gesture steps, applied from the current and last positions.
  virtual void OnMouseMove();
  virtual void Rotate();
  virtual void Spin();
  virtual void Pan();
  virtual void Dolly();
  virtual void OnMouseWheel(ruvoEventBase* event);

  // Each start acts only from STATE_NONE, each end only from its own state.
  virtual void StartRotate() { StartState(STATE_ROTATE); }
  virtual void EndRotate() { EndStateIf(STATE_ROTATE); }
  virtual void StartZoom() { StartState(STATE_ZOOM); }
  virtual void EndZoom() { EndStateIf(STATE_ZOOM); }
  virtual void StartPan() { StartState(STATE_PAN); }
  virtual void EndPan() { EndStateIf(STATE_PAN); }
  virtual void StartSpin() { StartState(STATE_SPIN); }
  virtual void EndSpin() { EndStateIf(STATE_SPIN); }
  virtual void StartDolly() { StartState(STATE_DOLLY); }
  virtual void EndDolly() { EndStateIf(STATE_DOLLY); }
  virtual void StartState(int state);
  virtual void StopState();
  int GetState() const { return m_State; }

  // Reset the clipping range after each change (on by default).
  virtual void AutoResetClippingRangeOn() { m_AutoResetClippingRange = true; }
  virtual void AutoResetClippingRangeOff() { m_AutoResetClippingRange = false; }
  bool GetAutoResetClippingRange() const { return m_AutoResetClippingRange; }

  // Rotation and dolly speed (10 by default).
  void SetMotionFactor(float factor) { m_MotionFactor = factor; }
  float GetMotionFactor() const { return m_MotionFactor; }

  vtkCamera* GetCamera() const { return m_Camera; }
  vtkMTimeType GetMTime() const { return m_MTime.GetMTime(); }

protected:
  ruvoInteractorCameraMove();

  // Button handlers, chosen by button; the modifiers choose the left gesture.
  void OnButtonDown(ruvoEventInteraction* event) override;
  void OnButtonUp(ruvoEventInteraction* event) override;
  virtual void OnLeftButtonDown(ruvoEventInteraction* event);
  virtual void OnLeftButtonUp(ruvoEventInteraction* event);
  virtual void OnMiddleButtonDown(ruvoEventInteraction* event);
  virtual void OnMiddleButtonUp(ruvoEventInteraction* event);
  virtual void OnRightButtonDown(ruvoEventInteraction* event);
  virtual void OnRightButtonUp(ruvoEventInteraction* event);

  void EndStateIf(int state);
  // Takes the event's position (truncated) as the current position, runs
  // OnMouseMove, then makes it the last position.
  void MoveTo(ruvoEventInteraction* event);
  // Clipping range, CAMERA_MOVED and a render, after every camera change.
  void CameraChanged();
  void ResetClippingRangeOverLayers();

  float m_MotionFactor = 10.0f;
  int m_State = STATE_NONE;
  int m_CurrentPosition[2] = { 0, 0 };
  int m_LastPosition[2] = { 0, 0 };
  int m_PressedButton = 0;
  vtkCamera* m_Camera = nullptr;
  ruvoMTime m_MTime;
  bool m_AutoResetClippingRange = true;
};

#endif
