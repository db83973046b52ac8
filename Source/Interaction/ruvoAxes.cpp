/*
 * Puts an orientation aid into a renderer: coloured axis lines, an annotated cube, or a head or
 * body model. The constructor builds just the objects its type needs. Lines are a 2D actor added
 * to the renderer, while the other kinds go through AttachWidget into a marker widget, which needs
 * the interactor of the renderer's window. The destructor undoes whichever of the two was set up.
 */
#include "ruvoAxes.h"

#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoTextMode.h"
#include "ruvoVME.h"
#include "ruvoVMEOutput.h"
#include "vtkRUVOAnnotatedCubeActor.h"
#include "vtkRUVOGlobalAxesPolydataActor.h"
#include "vtkRUVOGlobalAxisCoordinate.h"
#include "vtkRUVOLocalAxisCoordinate.h"
#include "vtkRUVOOrientationMarkerWidget.h"

#include <vtkActor2D.h>
#include <vtkAxes.h>
#include <vtkLookupTable.h>
#include <vtkPolyDataMapper2D.h>
#include <vtkProperty2D.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include <string>

#include <wx/msgdlg.h>

#include <sys/stat.h>

namespace {
// A missing path or a directory gives false; stat follows symbolic links, so a link to a file
// counts.
bool IsRegularFile(const std::string& path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

// A type outside the four cases builds nothing, and the getters then return null.
ruvoAxes::ruvoAxes(vtkRenderer* renderer, ruvoVME* node, int type)
  : m_Node(node)
  , m_Renderer(renderer)
  , m_Type(type)
{
  switch (m_Type) {
    case AXES_LINES:
      BuildLines();
      break;
    case AXES_CUBE:
      BuildCube();
      break;
    case AXES_HEAD:
    case AXES_BODY:
      BuildModel();
      break;
    default:
      break;
  }
}

ruvoAxes::~ruvoAxes()
{
  // A marker widget without an interactor was never enabled and needs no teardown. Otherwise it is
  // disabled while it still has the interactor, which is cleared afterwards.
  if (m_MarkerWidget != nullptr && m_MarkerWidget->GetInteractor() != nullptr) {
    m_MarkerWidget->SetEnabled(0);
    m_MarkerWidget->SetInteractor(nullptr);
  }
  if (m_AxesActor != nullptr && m_Renderer != nullptr) {
    m_Renderer->RemoveActor2D(m_AxesActor);
  }
}

// With a node that has output, the axes follow its pose and data; otherwise they use the global
// coordinate.
void ruvoAxes::BuildLines()
{
  m_AxesSource = vtkSmartPointer<vtkAxes>::New();
  m_AxesSource->SetScaleFactor(1);

  if (m_Node != nullptr && m_Node->GetOutput() != nullptr) {
    ruvoVMEOutput* output = m_Node->GetOutput();
    // The output is brought up to date before its matrix and data are read.
    output->Update();
    auto local = vtkSmartPointer<vtkRUVOLocalAxisCoordinate>::New();
    ruvoMatrix* pose = output->GetAbsMatrix();
    local->SetMatrix(pose != nullptr ? pose->GetVTKMatrix() : nullptr);
    local->SetDataSet(output->GetVTKData());
    m_Coordinate = local;
  } else {
    m_Coordinate = vtkSmartPointer<vtkRUVOGlobalAxisCoordinate>::New();
  }

  m_LookupTable = vtkSmartPointer<vtkLookupTable>::New();
  m_LookupTable->SetNumberOfTableValues(3);
  m_LookupTable->SetTableValue(0, 1, 0, 0, 1);
  m_LookupTable->SetTableValue(1, 0, 1, 0, 1);
  m_LookupTable->SetTableValue(2, 0, 0, 1, 1);

  m_Mapper = vtkSmartPointer<vtkPolyDataMapper2D>::New();
  m_Mapper->SetInputConnection(m_AxesSource->GetOutputPort());
  m_Mapper->SetScalarMode(VTK_SCALAR_MODE_USE_POINT_DATA);
  m_Mapper->SetTransformCoordinate(m_Coordinate);
  m_Mapper->SetLookupTable(m_LookupTable);
  // vtkAxes marks its x, y and z lines with the scalars 0, 0.25 and 0.5. Over this range 0.25 maps
  // to 0.25 / 0.5 * 3 = 1.5, entry 1, so the lines come out red, green and blue.
  m_Mapper->SetScalarRange(0, 0.5);
  m_Mapper->ScalarVisibilityOn();

  m_AxesActor = vtkSmartPointer<vtkActor2D>::New();
  m_AxesActor->SetMapper(m_Mapper);
  m_AxesActor->GetProperty()->SetLineWidth(2);
  // Hidden until SetVisibility(true).
  m_AxesActor->SetVisibility(0);
  m_AxesActor->PickableOff();
  if (m_Renderer != nullptr) {
    m_Renderer->AddActor2D(m_AxesActor);
  }
}

void ruvoAxes::BuildCube()
{
  m_MarkerWidget = vtkSmartPointer<vtkRUVOOrientationMarkerWidget>::New();
  // The cube has to exist before AttachWidget, which picks the marker by testing m_Cube.
  m_Cube = vtkSmartPointer<vtkRUVOAnnotatedCubeActor>::New();
  m_Cube->SetFaceTextScale(0.5);
  AttachWidget(0, 0, 0.4, 0.4);
}

void ruvoAxes::BuildModel()
{
  const bool head = m_Type == AXES_HEAD;
  m_Model = vtkSmartPointer<vtkRUVOGlobalAxesPolydataActor>::New();
  m_Model->SetType(head ? vtkRUVOGlobalAxesPolydataActor::Head
                        : vtkRUVOGlobalAxesPolydataActor::Body);
  m_MarkerWidget = vtkSmartPointer<vtkRUVOOrientationMarkerWidget>::New();
  if (m_Node != nullptr && m_Node->GetOutput() != nullptr) {
    ruvoMatrix* pose = m_Node->GetOutput()->GetAbsMatrix();
    if (pose != nullptr) {
      m_Model->ApplyPoseMatrix(pose->GetVTKMatrix());
    }
  }

  // The model object exists and is posed even if its file is missing, but then the widget gets no
  // marker and no interactor.
  const std::string path = m_Model->GetABSFileName();
  if (IsRegularFile(path)) {
    if (head) {
      // Viewport fractions: the head takes the lower right quarter of width and height, the body a
      // narrower strip in the same corner.
      AttachWidget(0.75, 0, 1, 0.25);
    } else {
      AttachWidget(0.9, 0, 1, 0.18);
    }
    return;
  }
  const std::string text =
    std::string(head ? "Head" : "Body") + " VTK file not found: " + path +
    (head ? " cannot create 3d head marker" : " cannot create 3d body marker");
  // A message box waits for an answer, so where dialogs cannot be shown the text goes to the log.
  if (ruvoCanShowDialogs()) {
    wxMessageBox(wxString::FromUTF8(text), "Message", wxOK | wxCENTRE, nullptr);
  } else {
    ruvoLogMessage("%s", text.c_str());
  }
}

// Needs m_MarkerWidget and either m_Cube or m_Model. Marker and interactor are set before the
// widget is enabled. Without an interactor it logs and returns, leaving the widget disabled.
void ruvoAxes::AttachWidget(double minX, double minY, double maxX, double maxY)
{
  if (m_Cube != nullptr) {
    m_MarkerWidget->SetOrientationMarker(m_Cube);
  } else {
    m_MarkerWidget->SetOrientationMarker(m_Model);
  }
  vtkRenderWindow* window = m_Renderer != nullptr ? m_Renderer->GetRenderWindow() : nullptr;
  vtkRenderWindowInteractor* interactor = window != nullptr ? window->GetInteractor() : nullptr;
  if (interactor == nullptr) {
    ruvoLogMessage("ruvoAxes: the renderer's window has no interactor; the marker is not shown.");
    return;
  }
  m_MarkerWidget->SetInteractor(interactor);
  m_MarkerWidget->SetEnabled(1);
  m_MarkerWidget->InteractiveOff();
  m_MarkerWidget->SetViewport(minX, minY, maxX, maxY);
}

// Acts on lines and cube; for the head and body types the call has no effect.
void ruvoAxes::SetVisibility(bool show)
{
  if (m_Type == AXES_LINES && m_AxesActor != nullptr) {
    m_AxesActor->SetVisibility(show ? 1 : 0);
  } else if (m_Type == AXES_CUBE && m_Cube != nullptr) {
    m_Cube->SetVisibility(show ? 1 : 0);
  }
}

// Null unless the type is AXES_LINES. This object keeps its reference, so a caller that outlives
// it must take its own.
vtkActor2D* ruvoAxes::GetAxesActor() const
{
  return m_AxesActor;
}

vtkCoordinate* ruvoAxes::GetCoordinate() const
{
  return m_Coordinate;
}

// Set for the cube, head and body types, even when the widget could not be enabled.
vtkRUVOOrientationMarkerWidget* ruvoAxes::GetMarkerWidget() const
{
  return m_MarkerWidget;
}

vtkRUVOAnnotatedCubeActor* ruvoAxes::GetCube() const
{
  return m_Cube;
}

vtkRUVOGlobalAxesPolydataActor* ruvoAxes::GetModel() const
{
  return m_Model;
}
