#ifndef ruvoInteractorDICOMImporter_h
#define ruvoInteractorDICOMImporter_h

#include "ruvoInteractorCameraMove.h"

#include <vtkSmartPointer.h>

class ruvoRWI;
class ruvoRWIBase;
class vtkActor;
class vtkPlaneSource;

// The crop rectangle of a slice preview: a plane in the slice plane (z = 0,
// slice coordinates from 0) drawn as a red outline. Hovering sets the
// cursor for what a press would do; a press inside the slice starts a new
// rectangle, a press near an edge or a corner drags it, the release
// normalises it (origin the minimum corner) and replaces an empty one by
// the whole slice. Every camera gesture of the camera-move interactor stays
// available. The plane and the outline are owned; the renderer and the
// cursor window (the view's host) are borrowed. Interface thread only.
class ruvoInteractorDICOMImporter : public ruvoInteractorCameraMove
{
public:
  ruvoObjectMacro(ruvoInteractorDICOMImporter, ruvoInteractorCameraMove);

  // What a point hits (the hover cursor in brackets).
  enum Handle
  {
    HANDLE_NONE = 0,   // outside the slice (arrow)
    HANDLE_INSIDE = 1, // inside the slice (pencil)
    HANDLE_Y0 = 2,     // edge y = y0 (north-south)
    HANDLE_X1_Y0 = 3,  // corner (north-east south-west)
    HANDLE_X1 = 4,     // edge x = x1 (west-east)
    HANDLE_X1_Y1 = 5,  // corner (north-west south-east)
    HANDLE_Y1 = 6,     // edge y = y1
    HANDLE_X0_Y1 = 7,  // corner
    HANDLE_X0 = 8,     // edge x = x0
    HANDLE_X0_Y0 = 9   // corner
  };
  // What the left button is doing.
  enum Mode
  {
    MODE_HOVER = 0,
    MODE_DRAW = 1,
    MODE_DRAG = 2
  };

  ~ruvoInteractorDICOMImporter() override;

  // Attaches to the view's front renderer; the view's host gets the cursors.
  void SetRWI(ruvoRWI* view);
  // The inherited binding, and the outline goes into the renderer.
  void SetRendererAndView(vtkRenderer* renderer, ruvoInteractorView* view) override;

  // Slice extent from bounds (xmin, xmax, ymin, ymax); the rectangle becomes
  // the whole slice from (0, 0).
  void SetSliceBounds(double bounds[4]);
  void PlaneVisibilityOn();
  void PlaneVisibilityOff();
  bool GetPlaneVisibility() const { return m_Visible; }
  // Bounds of the rectangle (xmin, xmax, ymin, ymax, 0, 0).
  void GetPlaneBounds(double bounds[6]);

  // What a slice point hits, for the current rectangle and tolerance.
  int HitTest(double x, double y) const;
  // The stock cursor for a handle.
  static int GetCursorForHandle(int handle);

  void OnEvent(ruvoEventBase* event) override;
  void OnMouseMove() override;

  int GetMode() const { return m_Mode; }
  int GetHandle() const { return m_Handle; }
  double GetTolerance() const { return m_Tolerance; }
  int GetCursor() const { return m_Cursor; }
  vtkPlaneSource* GetPlane() const;
  vtkActor* GetActor() const;

protected:
  ruvoInteractorDICOMImporter();

  void OnLeftButtonDown(ruvoEventInteraction* event) override;
  void OnLeftButtonUp(ruvoEventInteraction* event) override;

  // Display position to slice point (x, y).
  void DisplayToSlice(const int display[2], double point[2]) const;
  // Puts the corners into the plane; the outline is hidden while they span
  // no rectangle (the plane source cannot make one of them).
  void ApplyCorners();
  void ResetToSlice();
  void Render();
  // Gives the cursor window the stock cursor.
  virtual void ApplyCursor(int cursor);

  vtkSmartPointer<vtkPlaneSource> m_Plane;
  vtkSmartPointer<vtkActor> m_Actor;
  int m_Mode;
  bool m_Visible;
  int m_Handle;
  double m_SliceWidth;
  double m_SliceHeight;
  double m_Tolerance;
  ruvoRWIBase* m_CursorWindow;
  int m_Cursor;
  // The rectangle's origin, point 1 and point 2 (z = 0).
  double m_Origin[3];
  double m_Point1[3];
  double m_Point2[3];
};

#endif
