/*
 * Runs a modal dialog that edits a copy of a volume's two-dimensional transfer function, with
 * slice, volume and graph previews. ShowModal copies the material's property, builds the controls
 * and starts a thread that prepares the preview pipelines; OnIdle then attaches them on the
 * interface thread. The two state variables carry that handover: 0 is not ready, 1 is prepared, 2
 * is in use. User actions arrive as ids in OnEvent, which changes the copied function and
 * refreshes controls and views. Confirming copies the result back to the material and stores it as
 * a tag, while cancelling drops it. The thread must be joined before ReleaseAll frees what it
 * made.
 */
#include "ruvoGUIDialogTransferFunction2D.h"

#include "qxaVolumeMaterial.h"
#include "ruvoEvent.h"
#include "ruvoGUIRangeSlider.h"
#include "ruvoGetFrame.h"
#include "ruvoIds.h"
#include "ruvoRWIBase.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTextMode.h"
#include "ruvoVME.h"
#include "ruvoVMEOutputVolume.h"
#include "ruvoVMEVolume.h"
#include "vtkRUVOAdaptiveVolumeMapper.h"
#include "vtkRUVOImageMapToWidgetColors.h"
#include "vtkVolumeProperty2.h"
#include "vtkWidgetActor.h"

#include <vtkActor2D.h>
#include <vtkAutoInit.h>
#include <vtkCamera.h>
#include <vtkCoordinate.h>
#include <vtkDataArray.h>
#include <vtkImageCast.h>
#include <vtkImageData.h>
#include <vtkImageMapper.h>
#include <vtkImageResample.h>
#include <vtkPointData.h>
#include <vtkRectilinearGrid.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkTextActor.h>
#include <vtkVolume.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

// The slice preview's "please wait" line needs the text renderer.
VTK_MODULE_INIT(vtkRenderingFreeType);

namespace {
// ShowModal reads the function's text from this tag of the VME and Apply writes it back, so both
// must use the same name.
const char* const TagName = "VOLUME_TRANSFER_FUNCTION";

// The scalar types the ray caster reads directly.
bool IsRayCastType(int type)
{
  // LoadPreview hands data of other types, such as float, to the ray caster through a conversion
  // to short.
  return type == VTK_UNSIGNED_SHORT || type == VTK_SHORT || type == VTK_CHAR ||
         type == VTK_UNSIGNED_CHAR;
}

// An image over a rectilinear grid whose scalars and coordinates allow it
// (uniform spacing from the first two coordinates); null otherwise.
vtkImageData* ImageFromGrid(vtkRectilinearGrid* grid)
{
  vtkDataArray* scalars = grid->GetPointData()->GetScalars();
  vtkDataArray* axes[3] = { grid->GetXCoordinates(),
                            grid->GetYCoordinates(),
                            grid->GetZCoordinates() };
  if (!scalars) {
    return nullptr;
  }
  for (vtkDataArray* axis : axes) {
    // The spacing is the difference of the first two coordinates, so an axis with a single one
    // cannot be used.
    if (!axis || axis->GetNumberOfTuples() < 2) {
      return nullptr;
    }
  }
  // The image takes its scalar type from the shared array; arrays of other
  // classes give no image.
  const char* const known[] = { "vtkUnsignedShortArray", "vtkShortArray", "vtkCharArray",
                                "vtkUnsignedCharArray",  "vtkFloatArray", "vtkDoubleArray" };
  if (std::none_of(std::begin(known), std::end(known), [scalars](const char* name) {
        return std::strcmp(scalars->GetClassName(), name) == 0;
      })) {
    return nullptr;
  }
  // The caller owns this new image and has to release it.
  vtkImageData* image = vtkImageData::New();
  image->SetDimensions(grid->GetDimensions());
  // Shares the scalar arrays with the grid instead of copying the voxels.
  image->GetPointData()->ShallowCopy(grid->GetPointData());
  double origin[3], spacing[3];
  for (int i = 0; i < 3; ++i) {
    origin[i] = axes[i]->GetTuple1(0);
    // Later coordinates are not looked at. An axis of 0, 0.5 and 1.5 gets spacing 0.5, which
    // places its third plane at 1.0.
    spacing[i] = axes[i]->GetTuple1(1) - axes[i]->GetTuple1(0);
  }
  image->SetOrigin(origin);
  image->SetSpacing(spacing);
  return image;
}

// The first 31 characters of a name as at most 31 bytes of UTF-8, never
// splitting a character, into a widget's name field.
void CopyName(const wxString& name, char (&field)[32])
{
  const wxString cut = name.Left(31);
  const wxScopedCharBuffer text = cut.utf8_str();
  // Limits the bytes, as 31 characters may take more than 31 bytes. With 31 two-byte characters n
  // starts at 31, in the middle of a character, and the loop moves it to 30, which keeps 15 whole
  // characters.
  size_t n = std::min<size_t>(text.length(), 31);
  if (n < text.length()) {
    // Back to the start of the character that would be cut.
    while (n > 0 && (static_cast<unsigned char>(text.data()[n]) & 0xC0) == 0x80) {
      --n;
    }
  }
  std::memcpy(field, text.data(), n);
  // n is at most 31, so the terminator fits into the 32 bytes.
  field[n] = '\0';
}

// Drops one reference and clears the pointer, so releasing twice does no harm. ReleaseAll relies
// on this, as it runs after the dialog and again in the destructor.
template<class T>
void ReleaseObject(T*& object)
{
  if (object) {
    object->Delete();
    object = nullptr;
  }
}
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUIDialogTransferFunction2D, ruvoGUIDialog)
  EVT_IDLE(ruvoGUIDialogTransferFunction2D::OnIdle)
  EVT_MOTION(ruvoGUIDialogTransferFunction2D::OnMotion)
  EVT_COMMAND_RANGE(MINID, MAXID, wxEVT_LISTBOX, ruvoGUIDialogTransferFunction2D::OnCommand)
  EVT_COMMAND_RANGE(MINID, MAXID, wxEVT_SLIDER, ruvoGUIDialogTransferFunction2D::OnCommand)
  EVT_COMMAND_RANGE(MINID, MAXID, wxEVT_CHOICE, ruvoGUIDialogTransferFunction2D::OnCommand)
wxEND_EVENT_TABLE()
  // clang-format on

  ruvoGUIDialogTransferFunction2D::ruvoGUIDialogTransferFunction2D()
  : ruvoGUIDialog("Choose Transfer Function", 64)
{
}

ruvoGUIDialogTransferFunction2D::~ruvoGUIDialogTransferFunction2D()
{
  // A run that ended early (or none) still leaves nothing behind.
  if (m_Loader.joinable()) {
    // Destroying a std::thread that is still joinable would terminate the program.
    m_Loader.join();
  }
  ReleaseAll();
}

// Returns 4 when the user confirms and 16 when the user cancels or the dialog cannot be shown.
int ruvoGUIDialogTransferFunction2D::ShowModal(ruvoVME* volume)
{
  // Text mode, or no interface: no dialog and nothing changes.
  if (!volume || !HasWindow() || !ruvoCanShowDialogs()) {
    return 16;
  }
  ruvoVMEOutputVolume* output = ruvoVMEOutputVolume::SafeDownCast(volume->GetOutput());
  qxaVolumeMaterial* material = output ? output->GetMaterial() : nullptr;
  // A volume that never made its material makes it now.
  ruvoVMEVolume* node = ruvoVMEVolume::SafeDownCast(volume);
  if (!material && node) {
    material = node->GetMaterial();
  }
  if (!material || !material->m_VolumeProperty2) {
    return 16;
  }
  m_Vme = volume;
  m_Material = material;
  output->Update();
  m_VolumeData = output->GetVTKData();
  if (m_VolumeData) {
    // Takes a reference of its own, so the data stays alive while the loader thread and the
    // previews use it. ReleaseAll gives it back.
    m_VolumeData->Register(nullptr);
  }

  m_VolumeProperty = vtkVolumeProperty2::New();
  // All editing happens on this copy. The material sees nothing of it until Apply copies the
  // property back.
  m_VolumeProperty->DeepCopy(m_Material->m_VolumeProperty2);
  // A borrowed pointer into the copied property, which is why ReleaseAll just clears it. A
  // function created below is handed to the property and its creation reference dropped at once.
  m_TransferFunction = m_VolumeProperty->GetRUVOTransferFunction2D();
  if (!m_TransferFunction) {
    vtkRUVOTransferFunction2D* function = vtkRUVOTransferFunction2D::New();
    m_VolumeProperty->SetRUVOTransferFunction2D(function);
    function->Delete();
    m_TransferFunction = function;
  }

  m_SelectedWidget = 0;
  std::strcpy(m_EditedWidget.Name, "new");
  // Reset before the controls exist and before the loader starts, since OnIdle and OnEvent decide
  // by these values what they may touch.
  m_RangesReady = false;
  m_SliceState = 0;
  m_VolumeState = 0;

  CreateGui();

  // The stored function replaces the material's only when it parses. It is
  // read before the loader starts, so that the loader never sees the
  // function change.
  ruvoTagArray* tags = m_Vme->GetTagArray();
  if (tags && tags->IsTagPresent(TagName)) {
    const ruvoTagItem* tag = tags->GetTag(TagName);
    const char* text = tag ? tag->GetValue(0) : nullptr;
    // Parsed into a scratch copy, so text that fails halfway cannot leave the edited function
    // partly changed.
    vtkRUVOTransferFunction2D* loaded = vtkRUVOTransferFunction2D::New();
    loaded->DeepCopy(m_TransferFunction);
    if (text && loaded->LoadFromString(text)) {
      m_TransferFunction->DeepCopy(loaded);
    }
    loaded->Delete();
    m_SelectedWidget = 0;
  }

  // The thread works on this object's members, so it has to be joined before they are released or
  // the dialog is destroyed.
  m_Loader = std::thread([this] { LoadPreview(); });

  if (wxWindow* frame = ruvoGetFrame()) {
    const wxPoint p = frame->GetPosition();
    Move(p.x + 5, p.y + 5);
  }

  const int result = ruvoGUIDialog::ShowModal();

  // Wait for a loader still at work, then join it.
  {
    // LoadPreview holds this mutex for its whole run, so taking it waits for a loader at work. The
    // join is still needed, because the thread may not have locked it yet.
    std::lock_guard<std::mutex> wait(m_Section);
  }
  if (m_Loader.joinable()) {
    m_Loader.join();
  }
  ReleaseAll();
  return result;
}

void ruvoGUIDialogTransferFunction2D::ReleaseAll()
{
  ReleaseObject(m_VolumeProperty);
  m_TransferFunction = nullptr;
  ReleaseObject(m_SliceRenderer);
  ReleaseObject(m_VolumeRenderer);
  ReleaseObject(m_GraphRenderer);
  ReleaseObject(m_Resample);
  ReleaseObject(m_ImageMapper);
  ReleaseObject(m_ColorFilter);
  ReleaseObject(m_SliceActor);
  ReleaseObject(m_WaitText);
  ReleaseObject(m_RayCastMapper);
  ReleaseObject(m_Volume);
  ReleaseObject(m_GraphActor);
  ReleaseObject(m_Cast);
  ReleaseObject(m_SliceImage);
  ReleaseObject(m_VolumeData);
  // Holds references to the member pointers, so the loop below clears the members themselves and
  // not copies.
  struct View
  {
    ruvoRWIBase*& Host;
    vtkRenderWindow*& Window;
  };
  View views[] = { { m_SliceView, m_SliceWindow },
                   { m_VolumeView, m_VolumeWindow },
                   { m_GraphView, m_GraphWindow } };
  for (View& view : views) {
    if (view.Host) {
      // Host, window and interactor refer to one another. These links are cut first, so that
      // neither is deleted while the other still points to it.
      view.Host->SetInteractorStyle(nullptr);
      view.Host->SetRenderWindow(nullptr);
    }
    if (view.Window) {
      view.Window->SetInteractor(nullptr);
    }
    delete view.Host;
    view.Host = nullptr;
    ReleaseObject(view.Window);
  }
}

// Runs on the loader thread. It builds the pipelines and reads the ranges but leaves renderers,
// camera and controls to OnIdle on the interface thread.
void ruvoGUIDialogTransferFunction2D::LoadPreview()
{
  const std::lock_guard<std::mutex> hold(m_Section);

  m_Volume = vtkVolume::New();
  m_Volume->SetProperty(m_VolumeProperty);
  m_RayCastMapper = vtkRUVOAdaptiveVolumeMapper::New();

  vtkImageData* image = vtkImageData::SafeDownCast(m_VolumeData);
  if (image) {
    // The extra reference makes both branches alike: m_SliceImage owns one reference whether the
    // image was given or made from a grid.
    image->Register(nullptr);
  } else if (vtkRectilinearGrid* grid = vtkRectilinearGrid::SafeDownCast(m_VolumeData)) {
    image = ImageFromGrid(grid);
    m_SliceConverted = image != nullptr;
  }
  m_SliceImage = image;

  vtkDataArray* scalars = m_VolumeData ? m_VolumeData->GetPointData()->GetScalars() : nullptr;
  if (scalars && IsRayCastType(scalars->GetDataType())) {
    m_RayCastMapper->SetInput(m_VolumeData);
  } else {
    m_Cast = vtkImageCast::New();
    // The conversion drops fractions, so 3.7 becomes 3. It affects the volume preview, while the
    // slice pipeline below reads the unconverted image.
    m_Cast->SetOutputScalarTypeToShort();
    if (image) {
      m_Cast->SetInputData(image);
      m_Cast->Update();
    }
    m_RayCastMapper->SetInput(m_Cast->GetOutput());
  }
  m_RayCastMapper->Update();
  m_Volume->SetMapper(m_RayCastMapper);

  // Read after the mapper's Update, on which the ranges depend. The lower gradient bound is set to
  // 0, whatever the mapper reports.
  const int* data = m_RayCastMapper->GetDataRange();
  const double* gradient = m_RayCastMapper->GetGradientRange();
  m_DataRange[0] = data[0];
  m_DataRange[1] = data[1];
  m_GradientRange[0] = 0.0;
  m_GradientRange[1] = gradient[1];
  m_RangesReady = true;
  m_VolumeState = 1;

  m_SliceActor = vtkActor2D::New();
  m_SliceActor->PickableOff();
  m_ColorFilter = vtkRUVOImageMapToWidgetColors::New();
  if (image) {
    m_ColorFilter->SetInputData(image);
  }
  // The window starts at the full data range: values from -1000 to 3000 give a window of 4000 and
  // a level of 1000.
  m_Window = m_DataRange[1] - m_DataRange[0];
  m_Level = (m_DataRange[1] + m_DataRange[0]) * 0.5;
  m_ColorFilter->SetWindow(m_Window);
  m_ColorFilter->SetLevel(m_Level);
  m_ColorFilter->SetTransferFunction(m_TransferFunction);
  m_ColorFilter->SetWidgetIndex(0);
  m_Resample = vtkImageResample::New();
  m_Resample->SetNumberOfThreads(1);
  m_Resample->SetInputConnection(m_ColorFilter->GetOutputPort());
  m_Resample->SetInterpolationModeToLinear();
  m_ImageMapper = vtkImageMapper::New();
  m_ImageMapper->SetInputConnection(m_Resample->GetOutputPort());
  // Window 255 with level 127.5 maps 0 to 255 onto itself, so the colours from the filter are
  // shown unchanged.
  m_ImageMapper->SetColorWindow(255);
  m_ImageMapper->SetColorLevel(127.5);
  m_SliceActor->SetMapper(m_ImageMapper);

  // Set once the slice pipeline is complete, because OnIdle uses the filter, resampler and actor
  // as soon as it sees 1.
  m_SliceState = 1;
  // The interface thread picks the previews up at its next idle time.
  wxWakeUpIdle();
}

void ruvoGUIDialogTransferFunction2D::OnIdle(wxIdleEvent& event)
{
  event.Skip();
  if (m_SliceState == 1) {
    // Moved on first, so this block runs once per preview.
    m_SliceState = 2;
    UpdateWidgetList();
    // The sliders need their ranges before UpdateControls gives them the selected widget's values,
    // because they limit values to the range.
    InitializeRanges();
    UpdateControls();
    SetCursor(*wxSTANDARD_CURSOR);
    Enable(true);
    FitSliceImage();
    // The waiting text gives way to the slice, which has just been fitted to the view.
    m_SliceRenderer->RemoveActor2D(m_WaitText);
    m_SliceRenderer->AddActor2D(m_SliceActor);
    UpdateViews();
  }
  if (m_VolumeState == 1) {
    m_VolumeState = 2;
    // The camera belongs to the interface thread.
    vtkCamera* camera = m_VolumeRenderer->GetActiveCamera();
    camera->ParallelProjectionOff();
    camera->SetFocalPoint(0, 0, 0);
    camera->SetPosition(0, 0, 1);
    // The bounds come from the mapper because the volume is added to the renderer afterwards.
    m_VolumeRenderer->ResetCamera(m_RayCastMapper->GetBounds());
    m_VolumeRenderer->AddVolume(m_Volume);
    if (m_Vme) {
      if (IsVolumePageShown()) {
        RenderVolume();
      } else {
        RenderSlice();
      }
      UpdateGraphActor();
      RenderGraph();
    }
  }
}

void ruvoGUIDialogTransferFunction2D::OnMotion(wxMouseEvent& event)
{
  // Clears both status fields when the mouse moves over the dialog itself, so that a message from
  // one of the views does not linger.
  SetStatusText("", 0);
  SetStatusText("", 1);
  event.Skip();
}

void ruvoGUIDialogTransferFunction2D::OnSize(wxSizeEvent& event)
{
  // Before the previews are loaded this returns without doing anything, so early size events are
  // harmless.
  FitSliceImage();
  ruvoGUIDialog::OnSize(event);
  event.Skip();
}

void ruvoGUIDialogTransferFunction2D::OnCommand(wxCommandEvent& event)
{
  // List, slider and choice events keep their control id, so OnEvent handles them in the same
  // switch as events from the other controls.
  ruvoEvent e(this, event.GetId());
  OnEvent(&e);
}

void ruvoGUIDialogTransferFunction2D::OnOK(wxCommandEvent& /*event*/)
{
  ruvoEvent e(this, 4);
  OnEvent(&e);
}

void ruvoGUIDialogTransferFunction2D::OnCancel(wxCommandEvent& /*event*/)
{
  ruvoEvent e(this, 16);
  OnEvent(&e);
}

void ruvoGUIDialogTransferFunction2D::SetStatusText(const char* text, int field)
{
  if (m_StatusBar) {
    m_StatusBar->SetStatusText(wxString::FromUTF8(text), field);
  }
}

bool ruvoGUIDialogTransferFunction2D::IsSelected() const
{
  // -1 stands for no selection. The upper bound matters because the function may have lost widgets
  // since the index was set.
  return m_TransferFunction && m_SelectedWidget >= 0 &&
         m_SelectedWidget < m_TransferFunction->GetNumberOfWidgets();
}

bool ruvoGUIDialogTransferFunction2D::IsVolumePageShown() const
{
  return m_Notebook && m_Notebook->GetSelection() == 1;
}

void ruvoGUIDialogTransferFunction2D::RenderSlice()
{
  if (m_SliceView && m_SliceView->IsRenderingReady()) {
    m_SliceWindow->Render();
  }
}

void ruvoGUIDialogTransferFunction2D::RenderVolume()
{
  if (m_VolumeView && m_VolumeView->IsRenderingReady()) {
    m_VolumeWindow->Render();
  }
}

void ruvoGUIDialogTransferFunction2D::RenderGraph()
{
  if (m_GraphView && m_GraphView->IsRenderingReady()) {
    m_GraphWindow->Render();
  }
}

// Draws the notebook page being shown, if its preview is in use, and then the graph. The hidden
// page is not rendered, which saves a volume rendering on each change.
void ruvoGUIDialogTransferFunction2D::UpdateViews()
{
  if (!m_Vme) {
    return;
  }
  if (IsVolumePageShown() && m_VolumeState == 2) {
    RenderVolume();
  }
  if (!IsVolumePageShown() && m_SliceState == 2) {
    RenderSlice();
  }
  UpdateGraphActor();
  RenderGraph();
}

void ruvoGUIDialogTransferFunction2D::UpdateGraphActor()
{
  // The axes need the data ranges, so the actor is created on the first call after the loader has
  // found them.
  if (!m_TransferFunction || !m_RangesReady) {
    return;
  }
  if (!m_GraphActor) {
    m_GraphActor = vtkWidgetActor::New();
    m_GraphActor->SetTransferFunction(m_TransferFunction);
    // A margin of 5 percent on each side: a data range of 0 to 1000 gives an axis from -50 to
    // 1050.
    const double m = 0.05 * (m_DataRange[1] - m_DataRange[0]);
    m_GraphActor->SetValueAxis(m_DataRange[0] - m, m_DataRange[1] + m);
    const double g = 0.05f * (m_GradientRange[1] - m_GradientRange[0]);
    m_GraphActor->SetGradientAxis(m_GradientRange[0] - g, m_GradientRange[1] + g);
    m_GraphRenderer->AddViewProp(m_GraphActor);
  }
  m_GraphActor->SetSelectedWidget(m_SelectedWidget);
}

void ruvoGUIDialogTransferFunction2D::FitSliceImage()
{
  // Also called by early size events, so it checks that loader and view have provided what it
  // needs.
  if (!m_Vme || m_SliceState < 1 || !m_SliceImage || !m_SliceView || !m_SliceActor) {
    return;
  }
  const int* extent = m_SliceImage->GetExtent();
  // A one-voxel-wide image is fitted as if it were two wide.
  const double nx = std::max(1, extent[1] - extent[0]);
  const double ny = std::max(1, extent[3] - extent[2]);
  const wxSize size = m_SliceView->GetClientSize();
  const double w = size.GetWidth();
  const double h = size.GetHeight();
  // The smaller of the two scales, so the whole slice fits without distortion. For nx 511, ny 255
  // and a view of 1022 by 1020 the scales are 2 and 4, and zoom is 2.
  const double zoom = h / ny > w / nx ? w / nx : h / ny;
  m_Resample->SetAxisMagnificationFactor(0, zoom);
  m_Resample->SetAxisMagnificationFactor(1, zoom);
  vtkCoordinate* position = m_SliceActor->GetPositionCoordinate();
  // The reference point at the centre of the view is made once. The position then becomes an
  // offset from it, and resizing changes just the offset.
  if (!position->GetReferenceCoordinate()) {
    vtkCoordinate* centre = vtkCoordinate::New();
    centre->SetCoordinateSystemToNormalizedViewport();
    centre->SetValue(0.5, 0.5);
    position->SetReferenceCoordinate(centre);
    centre->Delete();
  }
  position->SetCoordinateSystemToDisplay();
  // Half the scaled size to the left and down puts the middle of the slice at the centre. In the
  // example above the offset is -511 and -255.
  position->SetValue(-0.5 * nx * zoom, -0.5 * ny * zoom);
}

void ruvoGUIDialogTransferFunction2D::InitializeRanges()
{
  const double* d = m_DataRange;
  const double* g = m_GradientRange;
  // The ranges first: a slider limits every value it takes to its range.
  const double e = 0.05 * (d[1] - d[0]);
  // The same 5 percent margin as on the graph's axes, so slider positions and graph agree.
  const double valueRange[2] = { d[0] - e, d[1] + e };
  m_ValueSlider->SetRange(valueRange);
  const double f = 0.05 * (g[1] - g[0]);
  const double gradientRange[2] = { g[0] - f, g[1] + f };
  m_GradientSlider->SetRange(gradientRange);
  // With no widgets yet, the edited widget spans the whole data and gradient ranges with its peaks
  // in the middle. The first widget added therefore covers everything.
  if (m_TransferFunction && m_TransferFunction->GetNumberOfWidgets() == 0) {
    m_EditedWidget.ValueMin = d[0];
    m_EditedWidget.ValueMax = d[1];
    m_EditedWidget.ValuePeak = (d[0] + d[1]) / 2;
    m_EditedWidget.GradientMin = 0;
    m_EditedWidget.GradientMax = g[1];
    m_EditedWidget.GradientPeak = g[1] / 2;
    // Thumb 0 is the minimum, 1 the peak and 2 the maximum, here and on the gradient slider.
    m_ValueSlider->SetValue(0, d[0]);
    m_ValueSlider->SetValue(2, d[1]);
    m_ValueSlider->SetValue(1, m_EditedWidget.ValuePeak);
    m_GradientSlider->SetValue(0, 0);
    m_GradientSlider->SetValue(2, g[1]);
    m_GradientSlider->SetValue(1, m_EditedWidget.GradientPeak);
  }

  m_WindowSlider->SetRange(valueRange);
  // The ends are level minus and plus half the window: level 1000 and window 4000 give -1000 and
  // 3000.
  m_WindowSlider->SetValue(0, m_Level - m_Window / 2);
  m_WindowSlider->SetValue(2, m_Level + m_Window / 2);
  m_WindowSlider->SetValue(1, m_Level);

  if (m_SliceImage) {
    const int* extent = m_SliceImage->GetExtent();
    // The slider counts from 0 to the number of slices minus one. An image with a single slice
    // gets the range 0 to 0.
    m_SliceSlider->SetRange(0, std::max(0, extent[5] - extent[4]));
  }
}

void ruvoGUIDialogTransferFunction2D::SetEditedWidget(const TransferFunction2DWidget& widget)
{
  // Without a selection the widget is just remembered, and it becomes the one that ID_ADD inserts.
  m_EditedWidget = widget;
  if (m_SelectedWidget >= 0 && m_TransferFunction) {
    m_TransferFunction->SetWidget(m_SelectedWidget, widget);
    UpdateControls();
    UpdateViews();
  }
}

void ruvoGUIDialogTransferFunction2D::UpdateWidgetList()
{
  if (!m_WidgetList) {
    return;
  }
  m_WidgetList->Clear();
  const int n = m_TransferFunction ? m_TransferFunction->GetNumberOfWidgets() : 0;
  for (int i = 0; i < n; ++i) {
    // Rows follow the widget order, so a row number can be used directly as widget index.
    m_WidgetList->Append(
      wxString::Format("%d: %s", i, wxString::FromUTF8(m_TransferFunction->GetWidget(i).Name)));
  }
  // Pulls a stale index back to the last widget. With an empty function it ends at -1, which means
  // no selection.
  while (m_SelectedWidget >= n) {
    --m_SelectedWidget;
  }
  if (m_SelectedWidget >= 0) {
    m_WidgetList->SetSelection(m_SelectedWidget);
  }
  UpdateGraphActor();
}

void ruvoGUIDialogTransferFunction2D::UpdateControls()
{
  if (m_TransferFunction) {
    while (m_SelectedWidget >= m_TransferFunction->GetNumberOfWidgets()) {
      --m_SelectedWidget;
    }
    if (m_SelectedWidget >= 0) {
      // The function is the source of truth: the controls are refilled from it, so a value it
      // refused or adjusted is replaced by the stored one.
      m_EditedWidget = m_TransferFunction->GetWidget(m_SelectedWidget);
      m_WidgetName = wxString::FromUTF8(m_EditedWidget.Name);
      m_WidgetColour =
        wxColour(static_cast<unsigned char>(std::floor(m_EditedWidget.Color[0] * 255)),
                 static_cast<unsigned char>(std::floor(m_EditedWidget.Color[1] * 255)),
                 static_cast<unsigned char>(std::floor(m_EditedWidget.Color[2] * 255)),
                 255);
      // Pushes the name, colour and other bound members into their entries. The sliders and the
      // choice are set by hand below.
      TransferDataToWindow();
      if (m_ValueSlider) {
        m_ValueSlider->SetValue(0, m_EditedWidget.ValueMin);
        m_ValueSlider->SetValue(1, m_EditedWidget.ValuePeak);
        m_ValueSlider->SetValue(2, m_EditedWidget.ValueMax);
        m_GradientSlider->SetValue(0, m_EditedWidget.GradientMin);
        m_GradientSlider->SetValue(1, m_EditedWidget.GradientPeak);
        m_GradientSlider->SetValue(2, m_EditedWidget.GradientMax);
        m_InterpolationChoice->SetSelection(m_EditedWidget.Interpolation);
      }
    }
  } else {
    m_SelectedWidget = -1;
  }

  const bool selected = IsSelected();
  const bool ready = m_RangesReady && m_TransferFunction;
  if (wxWindow* window = FindWindow(ID_WINDOW)) {
    window->Enable(ready);
  }
  // Relies on the ids from ID_COLOUR to ID_INTERPOLATION being consecutive and belonging to the
  // controls that edit a widget. An id inserted among them is switched along with the rest.
  for (int id = ID_COLOUR; id <= ID_INTERPOLATION; ++id) {
    // Every window of the id: the entry and its slider or button.
    for (wxWindow* child : GetChildren()) {
      if (child->GetId() == id) {
        child->Enable(selected);
      }
    }
  }
  if (wxWindow* remove = FindWindow(ID_REMOVE)) {
    remove->Enable(selected);
  }
  if (wxWindow* add = FindWindow(ID_ADD)) {
    // A function takes at most 12 widgets through this dialog; the button is disabled at that
    // number.
    add->Enable(ready && m_TransferFunction->GetNumberOfWidgets() < 12);
  }
  // Until the state reaches 1 the filter may still be under construction on the loader thread.
  if (m_SliceState >= 1 && m_ColorFilter) {
    m_ColorFilter->SetWidgetIndex(m_SelectedWidget);
  }
}

void ruvoGUIDialogTransferFunction2D::Apply()
{
  m_Material->m_VolumeProperty2->DeepCopy(m_VolumeProperty);
  if (m_TransferFunction->GetNumberOfWidgets() > 0) {
    ruvoTagArray* tags = m_Vme->GetTagArray();
    // Removes the former tag first, so that the new text replaces it.
    if (tags->IsTagPresent(TagName)) {
      tags->DeleteTag(TagName);
    }
    // SaveToString returns an array the caller must free, which the unique_ptr does.
    std::unique_ptr<char[]> text(m_TransferFunction->SaveToString());
    ruvoTagItem item;
    item.SetName(TagName);
    item.SetValue(text.get(), 0);
    tags->SetTag(item);
  }
}

void ruvoGUIDialogTransferFunction2D::End(int code)
{
  SetReturnCode(code);
  // EndModal is valid only for a dialog running modally; otherwise the dialog is just hidden.
  if (IsModal()) {
    EndModal(code);
  } else {
    Show(false);
  }
}

void ruvoGUIDialogTransferFunction2D::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  // Until the loader has finished every action is dropped, including OK and Cancel, because the
  // handlers use objects it creates.
  if (!e || m_SliceState == 0) {
    return;
  }
  vtkRUVOTransferFunction2D* f = m_TransferFunction;
  const bool selected = IsSelected();
  // A reference, so the changes below stay in m_EditedWidget and carry over to a widget added
  // later.
  TransferFunction2DWidget& w = m_EditedWidget;
  switch (e->GetId()) {
    case 4:
      Apply();
      End(4);
      break;
    case 16:
      End(16);
      break;
    case ID_SLICE:
      if (m_ImageMapper) {
        // The resample keeps the slices: the image's last z index.
        const int last = m_SliceImage ? m_SliceImage->GetExtent()[5] : 0;
        // Clamped to the image's last z index, and to 0 when there is no image, so the mapper is
        // not given a slice beyond the data.
        m_SliceIndex = std::clamp(m_SliceSlider->GetValue(), 0, std::max(0, last));
        m_ImageMapper->SetZSlice(m_SliceIndex);
        UpdateViews();
      }
      break;
    case ID_WINDOW:
      m_Level = (m_WindowSlider->GetValue(0) + m_WindowSlider->GetValue(2)) / 2;
      m_Window = m_WindowSlider->GetValue(2) - m_WindowSlider->GetValue(0);
      if (m_ColorFilter) {
        // The small addition keeps the window above zero when the end thumbs meet. Both ends at 50
        // give level 50 and window 0.1.
        m_ColorFilter->SetWindow(m_Window + 0.1f);
        m_ColorFilter->SetLevel(m_Level);
        UpdateViews();
      }
      break;
    case ID_WIDGET_LIST:
      // Keeps a row selected as long as the list has one; an empty list gives -1.
      if (m_WidgetList->GetSelection() == wxNOT_FOUND && m_WidgetList->GetCount() > 0) {
        m_WidgetList->SetSelection(0);
      }
      m_SelectedWidget =
        m_WidgetList->GetSelection() == wxNOT_FOUND ? -1 : m_WidgetList->GetSelection();
      UpdateControls();
      UpdateViews();
      break;
    case ID_NAME:
      if (selected) {
        // Writes straight into the function's widget array, bypassing its setters, so Modified has
        // to be called by hand.
        CopyName(m_WidgetName, f->Widgets[m_SelectedWidget].Name);
        f->Modified();
      }
      UpdateWidgetList();
      // Done even without a selection, so the typed name is used for the next widget added.
      CopyName(m_WidgetName, w.Name);
      break;
    case ID_COLOUR:
      if (selected) {
        w.Color[0] = m_WidgetColour.Red() / 255.0;
        w.Color[1] = m_WidgetColour.Green() / 255.0;
        w.Color[2] = m_WidgetColour.Blue() / 255.0;
        f->SetWidgetColor(m_SelectedWidget, w.Color[0], w.Color[1], w.Color[2]);
        UpdateViews();
      }
      break;
    case ID_OPACITY:
      // The setter's result tells whether there is anything to redraw.
      if (selected && f->SetWidgetOpacity(m_SelectedWidget, w.Opacity)) {
        UpdateViews();
      }
      break;
    case ID_DIFFUSE:
      if (selected && f->SetWidgetDiffuse(m_SelectedWidget, w.Diffuse)) {
        // Redrawn on the volume page alone; on the slice page a change of this value triggers no
        // rendering.
        if (IsVolumePageShown()) {
          UpdateViews();
        }
      } else {
        UpdateControls();
      }
      break;
    case ID_VALUE_RANGE:
    case ID_VALUE_MIN:
    case ID_VALUE_PEAK:
    case ID_VALUE_MAX: {
      // Zero means the update rate was not touched, and the restoring step below is then skipped.
      double savedRate = 0.0;
      if (e->GetId() == ID_VALUE_RANGE) {
        w.ValueMin = m_ValueSlider->GetValue(0);
        w.ValueMax = m_ValueSlider->GetValue(2);
        w.ValuePeak = m_ValueSlider->GetValue(1);
        const bool dragging =
          m_ValueSlider->m_DraggedThumb >= 0 || m_ValueSlider->m_DraggedEnd >= 0;
        if (IsVolumePageShown() && dragging && m_VolumeWindow) {
          savedRate = m_VolumeWindow->GetDesiredUpdateRate();
          // While a thumb is dragged the window is asked for 15 frames a second, so the volume
          // mapper can trade quality for speed. The old rate returns right after this rendering.
          m_VolumeWindow->SetDesiredUpdateRate(15);
        }
      }
      if (selected &&
          f->SetWidgetValueRange(m_SelectedWidget, w.ValueMin, w.ValueMax, w.ValuePeak)) {
        UpdateViews();
      }
      if (savedRate != 0.0) {
        m_VolumeWindow->SetDesiredUpdateRate(savedRate);
      }
      // Reads the values back from the function, so slider and entries agree whichever of them was
      // used.
      UpdateControls();
      break;
    }
    case ID_GRADIENT_RANGE:
    case ID_GRADIENT_MIN:
    case ID_GRADIENT_PEAK:
    case ID_GRADIENT_MAX:
      if (e->GetId() == ID_GRADIENT_RANGE) {
        w.GradientMin = m_GradientSlider->GetValue(0);
        w.GradientMax = m_GradientSlider->GetValue(2);
        w.GradientPeak = m_GradientSlider->GetValue(1);
      }
      if (selected && f->SetWidgetGradientRange(
                        m_SelectedWidget, w.GradientMin, w.GradientMax, w.GradientPeak)) {
        UpdateViews();
      }
      UpdateControls();
      break;
    case ID_INTERPOLATION:
      if (selected &&
          f->SetWidgetInterpolation(m_SelectedWidget, m_InterpolationChoice->GetSelection())) {
        UpdateViews();
      }
      UpdateControls();
      break;
    case ID_ADD:
      if (f && f->AddWidget(w) >= 0) {
        // The new widget is the last one and becomes the selection, so further edits go to it.
        m_SelectedWidget = f->GetNumberOfWidgets() - 1;
        UpdateWidgetList();
        UpdateControls();
        UpdateViews();
      }
      break;
    case ID_REMOVE:
      if (selected) {
        f->RemoveWidget(m_SelectedWidget);
        // Selects the widget before the removed one. Removing the first leaves -1, so nothing is
        // selected even if others remain.
        --m_SelectedWidget;
        UpdateWidgetList();
        UpdateControls();
        UpdateViews();
      }
      break;
    case ID_GUI_UPDATE:
      break;
    default:
      // Ids this dialog does not handle go to its listener, if there is one.
      if (m_Listener) {
        m_Listener->OnEvent(e);
      }
  }
}
