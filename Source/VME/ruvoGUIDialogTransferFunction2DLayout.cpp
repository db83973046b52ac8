// The layout of ruvoGUIDialogTransferFunction2D: the notebook with the
// slice and volume previews, the value/gradient graph, the widget list, the
// selected widget's settings, the closing buttons and the status bar.
#include "ruvoGUIDialogTransferFunction2D.h"

#include "ruvoGUIButton.h"
#include "ruvoGUIFloatSlider.h"
#include "ruvoGUIPicButton.h"
#include "ruvoGUIRangeSlider.h"
#include "ruvoGUIValidator.h"
#include "ruvoRWIBase.h"
#include "vtkInteractorStylePreviewImage.h"
#include "vtkInteractorStyleWidget.h"

#include <vtkCamera.h>
#include <vtkCoordinate.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkTextActor.h>

#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

// Builds one preview host inside parent and hands back two results: the host as return value and
// its new render window through the window reference. CreateGui stores both in members, for the
// slice, volume and graph views alike. Whatever window pointed to before is overwritten without
// being released, so call this once per view member.
ruvoRWIBase* ruvoGUIDialogTransferFunction2D::CreateView(wxWindow* parent,
                                                         const wxSize& size,
                                                         vtkRenderer* renderer,
                                                         vtkRenderWindow*& window)
{
  ruvoRWIBase* host =
    new ruvoRWIBase(parent, wxID_ANY, wxDefaultPosition, size, wxWANTS_CHARS, "panel");
  window = ruvoRWIBase::NewRenderWindow();
  renderer->SetBackground(0, 0, 0);
  window->AddRenderer(renderer);
  // The window already contains the renderer here, and the host receives the window before
  // Initialize runs; keep that order when adding steps.
  host->SetRenderWindow(window);
  host->Initialize();
  // The sizers read the minimum size when CreateGui fits the dialog at its end, so this is what
  // stops a preview from collapsing. SetSize alone would be overridden by the next layout.
  host->SetMinSize(size);
  host->SetSize(size);
  host->Show();
  return host;
}

// Builds the controls from the inside out: each sizer is filled, then nested in its parent, and
// only the last step attaches everything to m_GuiSizer, which must already exist along with
// m_DialogSizer. Nothing here reads the volume. The validators receive addresses of dialog members
// such as m_EditedWidget.Opacity, so that widget has to be changed in place for the controls to
// keep showing it.
void ruvoGUIDialogTransferFunction2D::CreateGui()
{
  const wxSize entry(-1, 20);
  wxBoxSizer* main = new wxBoxSizer(wxVERTICAL);
  wxBoxSizer* upper = new wxBoxSizer(wxHORIZONTAL);
  wxBoxSizer* left = new wxBoxSizer(wxVERTICAL);
  wxBoxSizer* right = new wxBoxSizer(wxVERTICAL);

  // Left column: the notebook with the slice and volume previews, the graph.
  m_Notebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(360, 360), 0, "notebook");
  wxPanel* slicePage = new wxPanel(
    m_Notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL);
  // The view sits top left, the slice slider to its right and the window slider below. Only column
  // 0 and row 0 grow, so extra space goes to the view while both sliders keep their thickness.
  wxFlexGridSizer* grid = new wxFlexGridSizer(2, 2, 0, 0);
  grid->AddGrowableCol(0);
  grid->AddGrowableRow(0);
  m_SliceRenderer = vtkRenderer::New();
  m_SliceRenderer->LightFollowCameraOff();
  m_SliceRenderer->GetActiveCamera()->ParallelProjectionOn();
  m_SliceView = CreateView(slicePage, wxSize(350, 320), m_SliceRenderer, m_SliceWindow);
  m_WaitText = vtkTextActor::New();
  m_WaitText->SetInput("Initializing. Please wait...");
  // Normalized coordinates keep the text in place when the view is resized: in a view 350 pixels
  // wide, 0.35 starts it about 122 pixels from the left edge.
  m_WaitText->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
  m_WaitText->GetPositionCoordinate()->SetValue(0.35, 0.5);
  m_SliceRenderer->AddActor2D(m_WaitText);
  vtkInteractorStylePreviewImage* sliceStyle = vtkInteractorStylePreviewImage::New();
  sliceStyle->SetDialog(this);
  m_SliceView->SetInteractorStyle(sliceStyle);
  // Drops the reference obtained from New, so from here on the style lives through the one the
  // view holds. The graph style below is handled in the same way.
  sliceStyle->Delete();
  m_SliceSlider = new wxSlider(slicePage,
                               ID_SLICE,
                               0,
                               0,
                               1000,
                               wxDefaultPosition,
                               wxDefaultSize,
                               wxSL_VERTICAL,
                               wxDefaultValidator,
                               "slider");
  m_WindowSlider =
    new ruvoGUIRangeSlider(slicePage, ID_WINDOW, wxDefaultPosition, wxSize(-1, 30), wxBORDER_NONE);
  // This slider has two handles, whereas the value and gradient sliders further down keep the
  // class's default count and are paired with three entries each.
  m_WindowSlider->m_NumberOfValues = 2;
  m_WindowSlider->SetListener(this);
  grid->Add(m_SliceView, 0, wxEXPAND);
  grid->Add(m_SliceSlider, 0, wxEXPAND);
  grid->Add(m_WindowSlider, 0, wxEXPAND);
  grid->AddSpacer(0);
  slicePage->SetSizer(grid);
  m_Notebook->AddPage(slicePage, "XY");

  wxPanel* volumePage = new wxPanel(m_Notebook);
  wxBoxSizer* volumeSizer = new wxBoxSizer(wxVERTICAL);
  m_VolumeRenderer = vtkRenderer::New();
  m_VolumeView = CreateView(volumePage, wxSize(350, 350), m_VolumeRenderer, m_VolumeWindow);
  volumeSizer->Add(m_VolumeView, 1, wxEXPAND);
  volumePage->SetSizer(volumeSizer);
  m_Notebook->AddPage(volumePage, "3D");
  // The notebook has weight 2 and the graph weight 1, so a column 600 pixels high splits into 400
  // and 200 where the minimum sizes allow it.
  left->Add(m_Notebook, 2, wxEXPAND);

  wxStaticBoxSizer* graphBox = new wxStaticBoxSizer(wxVERTICAL, this, "Value / Gradient graph");
  m_GraphRenderer = vtkRenderer::New();
  m_GraphRenderer->LightFollowCameraOff();
  m_GraphRenderer->GetActiveCamera()->ParallelProjectionOn();
  // The graph is a child of the dialog and not of a notebook page, so it stays visible whichever
  // preview is selected.
  m_GraphView = CreateView(this, wxSize(350, 180), m_GraphRenderer, m_GraphWindow);
  vtkInteractorStyleWidget* graphStyle = vtkInteractorStyleWidget::New();
  graphStyle->SetDialog(this);
  m_GraphView->SetInteractorStyle(graphStyle);
  graphStyle->Delete();
  graphBox->Add(m_GraphView, 1, wxEXPAND);
  left->Add(graphBox, 1, wxEXPAND);

  // Right column: the widget list and the selected widget's settings.
  wxBoxSizer* controls = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* widgetBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Widget: ");
  m_WidgetList = new wxListBox(this,
                               ID_WIDGET_LIST,
                               wxDefaultPosition,
                               wxSize(-1, 70),
                               0,
                               nullptr,
                               0,
                               wxDefaultValidator,
                               "listBox");
  widgetBox->Add(m_WidgetList, 1, wxEXPAND);
  wxBoxSizer* buttons = new wxBoxSizer(wxVERTICAL);
  ruvoGUIButton* add = new ruvoGUIButton(this, ID_ADD, "add", wxDefaultPosition, wxSize(40, 20));
  ruvoGUIButton* remove =
    new ruvoGUIButton(this, ID_REMOVE, "remove", wxDefaultPosition, wxSize(40, 20));
  add->SetListener(this);
  remove->SetListener(this);
  buttons->Add(add, 0, wxALL, 6);
  buttons->Add(remove, 0, wxALL, 6);
  widgetBox->Add(buttons, 0);
  controls->Add(widgetBox, 1, wxEXPAND);
  controls->Add(new wxStaticText(this, wxID_ANY, ""), 0, wxALIGN_CENTER_HORIZONTAL);

  // Starts a labelled line, adds it to controls at once and returns it for the caller to append
  // its own controls. The order of the calls is therefore the order of the rows on screen. A
  // labelWidth of -1 gives the label its natural width.
  auto row = [this, controls](const char* label, int labelWidth = -1) {
    wxBoxSizer* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(new wxStaticText(this, wxID_ANY, label, wxDefaultPosition, wxSize(labelWidth, -1)),
              0,
              wxALIGN_CENTER_VERTICAL);
    controls->Add(line, 0, wxEXPAND);
    return line;
  };

  wxTextCtrl* name = new wxTextCtrl(
    this, ID_NAME, "", wxDefaultPosition, entry, wxBORDER_NONE, wxDefaultValidator, "text");
  name->SetValidator(ruvoGUIValidator(this, ID_NAME, name, &m_WidgetName, false, false));
  row("Name: ")->Add(name, 1, wxEXPAND);

  // The read-only swatch and the pick button share ID_COLOUR, so an event of either carries the
  // same id. GetControl(ID_COLOUR) finds the swatch, because it is created first.
  wxTextCtrl* swatch = new wxTextCtrl(
    this, ID_COLOUR, "", wxDefaultPosition, wxSize(-1, 16), wxTE_READONLY | wxBORDER_NONE);
  ruvoGUIPicButton* pick = new ruvoGUIPicButton(this, "10003", ID_COLOUR);
  pick->SetValidator(ruvoGUIValidator(this, ID_COLOUR, pick, &m_WidgetColour, swatch));
  wxBoxSizer* colourRow = row("Colour: ");
  colourRow->Add(swatch, 1, wxALIGN_CENTER_VERTICAL);
  colourRow->Add(pick, 0);

  // One row of the table for settings between 0 and 1. Var points into m_EditedWidget, so both
  // controls of a row work on the same number.
  struct Unit
  {
    const char* Label;
    int Id;
    double* Var;
  };
  const Unit units[] = { { "Opacity: ", ID_OPACITY, &m_EditedWidget.Opacity },
                         { "Diffuse: ", ID_DIFFUSE, &m_EditedWidget.Diffuse } };
  for (const Unit& unit : units) {
    wxTextCtrl* text = new wxTextCtrl(this, unit.Id, "", wxDefaultPosition, wxSize(35, 20));
    ruvoGUIFloatSlider* slider =
      new ruvoGUIFloatSlider(this, unit.Id, *unit.Var, 0.0, 1.0, wxDefaultPosition, wxSize(40, 20));
    // Each validator is also given the partner control, which ties the text and the slider to each
    // other as well as to the variable. Both use the same id, and GetControl returns the text
    // because it is created first.
    text->SetValidator(ruvoGUIValidator(this, unit.Id, text, unit.Var, slider, 0.0, 1.0));
    slider->SetValidator(ruvoGUIValidator(this, unit.Id, slider, unit.Var, text));
    wxBoxSizer* line = row(unit.Label);
    line->Add(text, 0);
    line->Add(slider, 1, wxEXPAND);
  }

  // Slider is the address of a member pointer, which lets the loop store each new slider in
  // m_ValueSlider or m_GradientSlider. Vars must be listed as minimum, peak, maximum to match the
  // ids computed in the loop.
  struct RangeBox
  {
    const char* Title;
    int SliderId;
    ruvoGUIRangeSlider** Slider;
    double* Vars[3];
  };
  const RangeBox boxes[] = {
    { "Value range",
      ID_VALUE_RANGE,
      &m_ValueSlider,
      { &m_EditedWidget.ValueMin, &m_EditedWidget.ValuePeak, &m_EditedWidget.ValueMax } },
    { "Gradient range",
      ID_GRADIENT_RANGE,
      &m_GradientSlider,
      { &m_EditedWidget.GradientMin, &m_EditedWidget.GradientPeak, &m_EditedWidget.GradientMax } },
  };
  for (const RangeBox& box : boxes) {
    wxStaticBoxSizer* sizer = new wxStaticBoxSizer(wxVERTICAL, this, box.Title);
    ruvoGUIRangeSlider* slider =
      new ruvoGUIRangeSlider(this, box.SliderId, wxDefaultPosition, wxSize(-1, 30), wxBORDER_NONE);
    slider->SetListener(this);
    *box.Slider = slider;
    sizer->Add(slider, 0, wxEXPAND);
    wxBoxSizer* entries = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 3; ++i) {
      // Relies on the enum placing the minimum, peak and maximum ids directly after their slider's
      // id. ID_VALUE_RANGE is 13240, so i = 2 gives 13243, which is ID_VALUE_MAX. An id inserted
      // between them would bind the entries to the wrong controls.
      const int id = box.SliderId + 1 + i;
      wxTextCtrl* text = new wxTextCtrl(this, id, "", wxDefaultPosition, entry);
      text->SetValidator(ruvoGUIValidator(this, id, text, box.Vars[i], -99999.0, 99999.0, 0));
      entries->Add(text, 1);
    }
    sizer->Add(entries, 0, wxEXPAND);
    // Only the gradient box gets the interpolation choice, so m_InterpolationChoice is created
    // exactly once.
    if (box.SliderId == ID_GRADIENT_RANGE) {
      wxBoxSizer* line = new wxBoxSizer(wxHORIZONTAL);
      line->Add(
        new wxStaticText(this, wxID_ANY, "interpolation: ", wxDefaultPosition, wxSize(70, 20)),
        0,
        wxALIGN_CENTER_VERTICAL);
      // The position in this array is the selection index: 0 is constant, 1 is linear. Reordering
      // the items changes what a stored index means.
      const wxString items[] = { "constant", "linear" };
      m_InterpolationChoice = new wxChoice(this,
                                           ID_INTERPOLATION,
                                           wxDefaultPosition,
                                           entry,
                                           2,
                                           items,
                                           0,
                                           wxDefaultValidator,
                                           "choice");
      m_InterpolationChoice->SetSelection(0);
      line->Add(m_InterpolationChoice, 1);
      sizer->Add(line, 0, wxEXPAND);
    }
    controls->Add(sizer, 0, wxEXPAND);
  }
  right->Add(controls, 1, wxEXPAND);

  wxBoxSizer* closing = new wxBoxSizer(wxHORIZONTAL);
  // The ids 4 and 16 equal the results ShowModal documents for "ok" and "cancel", and lie well
  // below the control ids that start at 13233.
  ruvoGUIButton* ok = new ruvoGUIButton(this, 4, "ok", wxDefaultPosition, entry);
  ruvoGUIButton* cancel = new ruvoGUIButton(this, 16, "cancel", wxDefaultPosition, entry);
  closing->Add(ok, 0, wxALL, 12);
  closing->Add(cancel, 0, wxALL, 12);
  right->Add(closing, 0, wxALIGN_CENTER);

  upper->Add(left, 3, wxEXPAND);
  upper->Add(right, 2, wxEXPAND);
  main->Add(upper, 1, wxEXPAND);

  m_StatusBar = new wxStatusBar(this, wxID_ANY, 0, "statusBar");
  // Field 0 is 70 pixels wide; the negative width makes field 1 take the rest of the bar.
  const int widths[2] = { 70, -1 };
  m_StatusBar->SetFieldsCount(2, widths);
  m_StatusBar->SetMinHeight(18);
  main->Add(m_StatusBar, 0, wxEXPAND);

  m_GuiSizer->Add(main, 1, wxEXPAND);
  SetAutoLayout(true);
  // Fit and SetSizeHints measure the finished layout, so they have to follow the last Add. The
  // hints also keep the user from shrinking the dialog below that size.
  m_DialogSizer->Fit(this);
  m_DialogSizer->SetSizeHints(this);
  // Runs last because the list, sliders and choice it may touch are null until the code above has
  // created them.
  UpdateControls();
  // The dialog leaves this function disabled and accepts no input until a later Enable(true).
  Enable(false);
}
