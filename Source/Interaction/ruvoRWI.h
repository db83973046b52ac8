#ifndef ruvoRWI_h
#define ruvoRWI_h

#include "ruvoInteractorView.h"
#include "ruvoObserver.h"
#include "ruvoString.h"

#include <wx/colour.h>
#include <wx/weakref.h>
#include <wx/window.h>

class ruvoAxes;
class ruvoGUI;
class ruvoRWIBase;
class ruvoVME;
class vtkCamera;
class vtkLight;
class vtkRenderWindow;
class vtkRenderer;
class vtkRUVOGridActor;
class vtkRUVOProfilingActor;
class vtkRUVOTextOrientator;
class wxBoxSizer;

// The 3-D view: a render-window host (a wx child window of the parent) and
// its render window with the base layer (0, the axes marker), the front
// layer (1, the scene, the grid, the letters and the frame-rate text) and,
// in a two-layer view, the back layer (2). All layers share one camera and
// one camera light. The view places the camera on named positions
// (CameraSet), fits it to the visible props (CameraReset), refreshes it
// (CameraUpdate) and offers a settings panel. Everything here is owned by
// the view; the host and the panel (unless already gone) are destroyed with
// it (delete the view before the host's parent window). Panel events the view does not handle and
// the camera reset notices go to the borrowed listener. Interface thread only.
class ruvoRWI
  : public ruvoObserver
  , public ruvoInteractorView
{
public:
  // Panel ids.
  enum
  {
    ID_SHOW_GRID = 13233,
    ID_GRID_NORMAL,
    ID_GRID_POS,
    ID_GRID_COLOR,
    ID_SHOW_AXES,
    ID_BG_COLOR,
    ID_STEREO_MOVIE_DIR,
    ID_STEREO_MOVIE,
    ID_CAMERA_FRONT,
    ID_CAMERA_BACK,
    ID_CAMERA_LEFT,
    ID_CAMERA_RIGHT,
    ID_CAMERA_TOP,
    ID_CAMERA_BOTTOM,
    ID_FOCAL_POINT,
    ID_PROJECTION,
    ID_POSITION,
    ID_UNUSED,
    ID_ROTATE,
    ID_SHOW_ORIENTATOR,
    ID_SHOW_PROFILING
  };

  // layers 1 gives a two-layer view, anything else a one-layer view.
  ruvoRWI(wxWindow* parent,
          int layers = 0,
          bool showGrid = false,
          bool showAxes = false,
          int stereo = 0,
          bool showOrientator = false,
          int axesType = 0);
  ~ruvoRWI() override;
  ruvoRWI(const ruvoRWI&) = delete;
  ruvoRWI& operator=(const ruvoRWI&) = delete;

  // Position and size of the host window; the size is also its minimum.
  void SetSize(int x, int y, int width, int height);
  void Show(bool show);

  void SetListener(ruvoObserver* listener) { m_Listener = listener; }
  ruvoObserver* GetListener() const { return m_Listener; }
  // The settings panel, built on the first call.
  virtual ruvoGUI* GetGui();
  void OnEvent(ruvoEventBase* event) override;

  // Places the camera on a named position (CAMERA_* ids) and fits it.
  void CameraSet(int cameraId, double zoom = 1);
  // Fits the camera to the visible props (the node is not used without a
  // scene graph); nothing before the render window has its window.
  void CameraReset(ruvoVME* node = nullptr, double zoom = 1);
  // Clipping range over the layers, a render and a movie frame.
  void CameraUpdate();
  // Fits the camera to the given bounds (parallel: the projected extents,
  // perspective: the bounding sphere), zoom 2 halving the distance.
  void FitCamera(const double bounds[6], double zoom = 1);

  void SetBackgroundColour(const wxColour& colour);
  const wxColour& GetBackgroundColour() const { return m_BGColour; }
  // The stereo movie folder, as the panel's "Dir" row sets it: "Start rec"
  // is enabled exactly when it is not empty; the host records there.
  void SetStereoMovieDirectory(const char* folder);
  void SetGridNormal(int axis);
  int GetGridNormal() const { return m_GridNormal; }
  void SetGridVisibility(bool show);
  int GetGridVisibility() const { return m_ShowGrid; }

  // Whether the camera interactor may roll this view's camera (yes by default).
  bool IsCameraRollAllowed() const override { return m_CameraRollAllowed; }
  void SetCameraRollAllowed(bool allowed) { m_CameraRollAllowed = allowed; }

  ruvoRWIBase* GetRwiBase() const { return m_RwiBase; }
  wxWindow* GetWindow() const;
  vtkRenderWindow* GetRenderWindow() const { return m_RenderWindow; }
  vtkRenderer* GetFrontRenderer() const { return m_FrontRenderer; }
  vtkRenderer* GetBackRenderer() const { return m_BackRenderer; }
  vtkRenderer* GetBaseRenderer() const { return m_BaseRenderer; }
  vtkCamera* GetCamera() const { return m_Camera; }
  vtkLight* GetLight() const { return m_Light; }
  ruvoAxes* GetAxes() const { return m_Axes; }
  vtkRUVOGridActor* GetGrid() const { return m_Grid; }
  vtkRUVOTextOrientator* GetOrientator() const { return m_Orientator; }
  vtkRUVOProfilingActor* GetProfiling() const { return m_Profiling; }
  int GetCameraPositionId() const { return m_CameraPositionId; }
  int GetStereoType() const { return m_StereoType; }
  const double* GetCameraPosition() const { return m_CameraPosition; }
  const double* GetCameraFocalPoint() const { return m_CameraFocalPoint; }

protected:
  void CreateRenderingScene(wxWindow* parent, int layers, int stereo, int axesType);
  void SetUpRenderer(vtkRenderer* renderer);
  void CopyCameraToPanel();
  void UpdatePanel();
  // The visible-prop bounds of a renderer; false when it shows none.
  static bool VisibleBounds(vtkRenderer* renderer, double bounds[6]);
  // The camera button presets: perspective, the position, the view-up.
  void ButtonPreset(int cameraId, const double position[3], const double viewUp[3]);

  void* m_SceneGraph;
  ruvoRWIBase* m_RwiBase;
  vtkRenderer* m_FrontRenderer;
  vtkRenderer* m_BackRenderer;
  vtkRenderer* m_BaseRenderer;
  vtkRenderWindow* m_RenderWindow;
  vtkLight* m_Light;
  vtkCamera* m_Camera;
  int m_CameraPositionId;
  double m_CameraPosition[3];
  double m_CameraFocalPoint[3];
  double m_StepCameraOrientation;
  double m_TopBottomAccumulation;
  double m_LeftRightAccumulation;
  double m_TopBottomAccumulationLast;
  double m_LeftRightAccumulationLast;
  ruvoGUI* m_Gui;
  // Whether the panel still exists (its holder may have destroyed it).
  wxWeakRef<wxWindow> m_GuiWindow;
  wxColour m_BGColour;
  wxColour m_GridColour;
  double m_GridPosition;
  wxBoxSizer* m_CameraButtonSizer;
  ruvoAxes* m_Axes;
  vtkRUVOGridActor* m_Grid;
  int m_ShowGrid;
  int m_GridNormal;
  int m_ShowAxes;
  int m_ParallelView;
  int m_StereoType;
  vtkRUVOTextOrientator* m_Orientator;
  int m_ShowProfiling;
  int m_ShowOrientator;
  ruvoObserver* m_Listener;
  vtkRUVOProfilingActor* m_Profiling;
  ruvoString m_StereoMovieDir;
  int m_StereoMovieEnable;
  int m_AxesType;
  bool m_CameraRollAllowed;
};

#endif
