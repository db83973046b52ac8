#ifndef ruvoAxes_h
#define ruvoAxes_h

#include <vtkSmartPointer.h>

class ruvoVME;
class vtkActor2D;
class vtkAxes;
class vtkCoordinate;
class vtkLookupTable;
class vtkPolyDataMapper2D;
class vtkRenderer;
class vtkRUVOAnnotatedCubeActor;
class vtkRUVOGlobalAxesPolydataActor;
class vtkRUVOOrientationMarkerWidget;

// The orientation marker of a view, of one of four kinds: the world (or a
// data node's) axes as three coloured 2-D lines, an annotated cube in the
// lower-left corner, or a head or body model in the lower-right corner. The
// renderer and the node are borrowed; the marker's own VTK objects are
// owned. A head or body marker needs the renderer's render window to have
// its interactor already.
class ruvoAxes
{
public:
  enum AxesType
  {
    AXES_LINES = 0,
    AXES_CUBE = 1,
    AXES_HEAD = 2,
    AXES_BODY = 3
  };

  // Types outside 0 to 3 build nothing.
  ruvoAxes(vtkRenderer* renderer, ruvoVME* node = nullptr, int type = AXES_LINES);
  virtual ~ruvoAxes();
  ruvoAxes(const ruvoAxes&) = delete;
  ruvoAxes& operator=(const ruvoAxes&) = delete;

  // Shows or hides the lines or the cube; the head and body stay as they are.
  void SetVisibility(bool show);

  int GetType() const { return m_Type; }
  // The parts of the marker (null when its kind has none).
  vtkActor2D* GetAxesActor() const;
  vtkCoordinate* GetCoordinate() const;
  vtkRUVOOrientationMarkerWidget* GetMarkerWidget() const;
  vtkRUVOAnnotatedCubeActor* GetCube() const;
  vtkRUVOGlobalAxesPolydataActor* GetModel() const;

protected:
  void BuildLines();
  void BuildCube();
  void BuildModel();
  // Puts the prop into the widget's corner viewport of the renderer's window.
  void AttachWidget(double minX, double minY, double maxX, double maxY);

  ruvoVME* m_Node;
  vtkRenderer* m_Renderer;
  int m_Type;
  vtkSmartPointer<vtkAxes> m_AxesSource;
  vtkSmartPointer<vtkPolyDataMapper2D> m_Mapper;
  vtkSmartPointer<vtkCoordinate> m_Coordinate;
  vtkSmartPointer<vtkActor2D> m_AxesActor;
  vtkSmartPointer<vtkLookupTable> m_LookupTable;
  vtkSmartPointer<vtkRUVOOrientationMarkerWidget> m_MarkerWidget;
  vtkSmartPointer<vtkRUVOAnnotatedCubeActor> m_Cube;
  vtkSmartPointer<vtkRUVOGlobalAxesPolydataActor> m_Model;
};

#endif
