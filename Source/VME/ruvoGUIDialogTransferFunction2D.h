#ifndef ruvoGUIDialogTransferFunction2D_h
#define ruvoGUIDialogTransferFunction2D_h

#include "ruvoGUIDialog.h"
#include "ruvoTransferFunction2DEditor.h"
#include "vtkRUVOTransferFunction2D.h"

#include <atomic>
#include <mutex>
#include <thread>

#include <wx/colour.h>
#include <wx/string.h>

class qxaVolumeMaterial;
class ruvoGUIButton;
class ruvoGUIRangeSlider;
class ruvoRWIBase;
class ruvoVME;
class vtkDataSet;
class vtkImageCast;
class vtkImageData;
class vtkRenderWindow;
class vtkRUVOAdaptiveVolumeMapper;
class vtkTextActor;
class vtkVolume;
class vtkVolumeProperty2;
class wxChoice;
class wxListBox;
class wxNotebook;
class wxSlider;
class wxStatusBar;

// Modal editor "Choose Transfer Function" of a gray volume's
// two-dimensional transfer function. It works on a copy of the material's
// volume property and shows three previews: a slice coloured by the
// selected widget ("XY"), a ray-cast rendering ("3D") and the value/gradient
// graph in which widgets are dragged. A loader thread builds the previews
// (the ray caster's preparation is long) and announces them through two
// states the idle handler reads; the dialog joins it before freeing
// anything. "ok" copies the edited function into the material and into the
// volume's tag "VOLUME_TRANSFER_FUNCTION"; "cancel" changes nothing. The
// dialog owns its working property, renderers and pipeline objects; the
// volume and its material are borrowed. Created, run once and deleted by
// its caller.
class ruvoGUIDialogTransferFunction2D
  : public ruvoGUIDialog
  , public ruvoTransferFunction2DEditor
{
public:
  // Control ids (the owner ids of the panel's bindings).
  enum
  {
    ID_SLICE = 13233,
    ID_WINDOW,
    ID_WIDGET_LIST,
    ID_NAME,
    ID_COLOUR,
    ID_OPACITY,
    ID_DIFFUSE,
    ID_VALUE_RANGE,
    ID_VALUE_MIN,
    ID_VALUE_PEAK,
    ID_VALUE_MAX,
    ID_GRADIENT_RANGE,
    ID_GRADIENT_MIN,
    ID_GRADIENT_PEAK,
    ID_GRADIENT_MAX,
    ID_INTERPOLATION,
    ID_ADD,
    ID_REMOVE
  };

  ruvoGUIDialogTransferFunction2D();
  ~ruvoGUIDialogTransferFunction2D() override;

  // Runs the editor on the volume; 4 after "ok", 16 after "cancel" (and
  // when no dialog can be shown).
  using ruvoGUIDialog::ShowModal;
  int ShowModal(ruvoVME* volume);

  // The panel's events (ids above, 4 ok, 16 cancel).
  void OnEvent(ruvoEventBase* event) override;

  // Refreshes of the list, the controls from the selected widget, the shown
  // previews and the graph actor.
  void UpdateWidgetList() override;
  void UpdateControls() override;
  void UpdateViews() override;
  void UpdateGraphActor();
  void SetEditedWidget(const TransferFunction2DWidget& widget) override;

  // What the preview styles read.
  int GetSliceState() const override { return m_SliceState; }
  int GetVolumeState() const { return m_VolumeState; }
  bool GetRangesReady() const { return m_RangesReady; }
  const double* GetDataRange() const override { return m_DataRange; }
  const double* GetGradientRange() const override { return m_GradientRange; }
  const TransferFunction2DWidget& GetEditedWidget() const override { return m_EditedWidget; }
  int GetSelectedWidget() const override { return m_SelectedWidget; }
  void SetSelectedWidget(int index) override { m_SelectedWidget = index; }
  vtkRUVOTransferFunction2D* GetTransferFunction() const override { return m_TransferFunction; }
  vtkRenderer* GetSliceRenderer() const override { return m_SliceRenderer; }
  vtkRenderer* GetGraphRenderer() const override { return m_GraphRenderer; }
  vtkActor2D* GetSliceActor() const override { return m_SliceActor; }
  vtkImageResample* GetSliceResample() const override { return m_Resample; }
  vtkImageMapper* GetSliceMapper() const override { return m_ImageMapper; }
  vtkRUVOImageMapToWidgetColors* GetSliceColors() const override { return m_ColorFilter; }
  vtkWidgetActor* GetGraphActor() const override { return m_GraphActor; }
  void SetStatusText(const char* text, int field) override;
  void RenderGraph() override;

  // The controls (for the views' owners and tests).
  wxListBox* GetWidgetListBox() const { return m_WidgetList; }
  ruvoGUIRangeSlider* GetValueRangeSlider() const { return m_ValueSlider; }
  ruvoGUIRangeSlider* GetGradientRangeSlider() const { return m_GradientSlider; }
  ruvoGUIRangeSlider* GetWindowSlider() const { return m_WindowSlider; }
  wxWindow* GetControl(int id) const { return FindWindow(id); }
  double GetWindow() const { return m_Window; }
  double GetLevel() const { return m_Level; }

  void OnSize(wxSizeEvent& event) override;
  void OnOK(wxCommandEvent& event) override;
  void OnCancel(wxCommandEvent& event) override;

protected:
  void CreateGui();
  ruvoRWIBase* CreateView(wxWindow* parent,
                          const wxSize& size,
                          vtkRenderer* renderer,
                          vtkRenderWindow*& window);
  void LoadPreview();
  void OnIdle(wxIdleEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnCommand(wxCommandEvent& event);
  void FitSliceImage();
  void InitializeRanges();
  void Apply();
  void End(int code);
  void RenderSlice();
  void RenderVolume();
  bool IsSelected() const;
  bool IsVolumePageShown() const;
  void ReleaseAll();

  ruvoVME* m_Vme = nullptr;
  qxaVolumeMaterial* m_Material = nullptr;
  vtkDataSet* m_VolumeData = nullptr; // the volume's data, referenced
  vtkVolumeProperty2* m_VolumeProperty = nullptr;
  vtkRUVOTransferFunction2D* m_TransferFunction = nullptr;
  TransferFunction2DWidget m_EditedWidget;
  wxString m_WidgetName;
  wxColour m_WidgetColour;
  int m_SelectedWidget = -1;
  int m_SliceIndex = 0;
  double m_Window = 1.0;
  double m_Level = 0.5;
  double m_DataRange[2] = { 0.0, 1.0 };
  double m_GradientRange[2] = { 0.0, 1.0 };
  std::atomic<bool> m_RangesReady{ false };
  std::atomic<int> m_SliceState{ 0 };
  std::atomic<int> m_VolumeState{ 0 };
  bool m_SliceConverted = false; // the slice image was made from a grid
  std::mutex m_Section;
  std::thread m_Loader;

  wxNotebook* m_Notebook = nullptr;
  wxStatusBar* m_StatusBar = nullptr;
  wxSlider* m_SliceSlider = nullptr;
  ruvoGUIRangeSlider* m_WindowSlider = nullptr;
  wxListBox* m_WidgetList = nullptr;
  ruvoGUIRangeSlider* m_ValueSlider = nullptr;
  ruvoGUIRangeSlider* m_GradientSlider = nullptr;
  wxChoice* m_InterpolationChoice = nullptr;

  ruvoRWIBase* m_SliceView = nullptr;
  vtkRenderWindow* m_SliceWindow = nullptr;
  vtkRenderer* m_SliceRenderer = nullptr;
  vtkTextActor* m_WaitText = nullptr;
  vtkImageData* m_SliceImage = nullptr;
  vtkImageResample* m_Resample = nullptr;
  vtkImageMapper* m_ImageMapper = nullptr;
  vtkRUVOImageMapToWidgetColors* m_ColorFilter = nullptr;
  vtkActor2D* m_SliceActor = nullptr;

  ruvoRWIBase* m_VolumeView = nullptr;
  vtkRenderWindow* m_VolumeWindow = nullptr;
  vtkRenderer* m_VolumeRenderer = nullptr;
  vtkImageCast* m_Cast = nullptr;
  vtkRUVOAdaptiveVolumeMapper* m_RayCastMapper = nullptr;
  vtkVolume* m_Volume = nullptr;
  bool m_CameraSet = false;

  ruvoRWIBase* m_GraphView = nullptr;
  vtkRenderWindow* m_GraphWindow = nullptr;
  vtkRenderer* m_GraphRenderer = nullptr;
  vtkWidgetActor* m_GraphActor = nullptr;

private:
  wxDECLARE_EVENT_TABLE();
};

#endif
