// The label dialog of ruvoVMELabeledVolume: its controls, its slice
// preview with the highlighted range, and its events.
#include "ruvoVMELabeledVolume.h"

#include "ruvoGUIDialogPreview.h"
#include "ruvoGUIFloatSlider.h"
#include "ruvoGUIValidator.h"
#include "ruvoGetFrame.h"
#include "ruvoRWI.h"

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkDataSet.h>
#include <vtkImageData.h>
#include <vtkLookupTable.h>
#include <vtkPlaneSource.h>
#include <vtkPolyDataMapper.h>
#include <vtkProbeFilter.h>
#include <vtkProperty.h>
#include <vtkRectilinearGrid.h>
#include <vtkRenderer.h>
#include <vtkTexture.h>
#include <vtkWindowLevelLookupTable.h>

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

wxStaticText* NewLabel(wxWindow* parent, const char* text)
{
  return new wxStaticText(parent, wxID_ANY, wxGetTranslation(text));
}

// The validator gets the same id as the button, so that a click can reach the listener under the
// id that OnDialogEvent switches on.
wxButton* NewButton(ruvoObserver* listener, wxWindow* parent, int id, const char* text)
{
  wxButton* button = new wxButton(parent, id, wxGetTranslation(text));
  button->SetValidator(ruvoGUIValidator(listener, id, button));
  return button;
}

} // namespace

// Runs one dialog event to its end: the case brings m_Pos, m_Min or m_Max up to date where needed,
// writes the values back into the controls, then has UpdateSlice or UpdateLut redraw the preview.
void ruvoVMELabeledVolume::OnDialogEvent(int id)
{
  // CreateOpDialog keeps m_Dlg even when it has no window, and returns before making any control.
  // Both conditions are therefore tested.
  if (m_Dlg == nullptr || !m_Dlg->HasWindow()) {
    return;
  }
  switch (id) {
    case ID_RESET_CAMERA:
      if (m_Dlg->m_Rwi != nullptr) {
        vtkRenderer* renderer = m_Dlg->m_Rwi->GetFrontRenderer();
        // Frames the whole volume by the bounds stored in CreateOpDialog, not just the visible
        // slice. The clipping range comes last because it depends on the final camera.
        renderer->ResetCamera(m_Bounds);
        renderer->GetActiveCamera()->Zoom(1.2);
        renderer->ResetCameraClippingRange();
        m_Dlg->m_Rwi->CameraUpdate();
      }
      break;
    case ID_SLICE:
      // The position is read back from the slider, so that entry, slider and preview agree on one
      // value before the slice is sampled again.
      if (m_SliceSlider != nullptr) {
        m_Pos = m_SliceSlider->GetValue();
      }
      m_Dlg->TransferDataToWindow();
      UpdateSlice();
      break;
    case ID_SLICE_SLIDER:
      // Nothing to read here: the slider's validator is bound to m_Pos.
      UpdateSlice();
      break;
    case ID_SLICE_NEXT:
      if (m_Pos < m_SliceMax) {
        // The last step is cut short at the end of the volume: with a maximum of 10 and a step of
        // 0.4, 9.8 goes to 10 and not to 10.2. At the maximum itself nothing is redrawn.
        m_Pos = std::min(m_Pos + m_SliceStep, m_SliceMax);
        m_Dlg->TransferDataToWindow();
        UpdateSlice();
      }
      break;
    case ID_SLICE_PREV:
      if (m_Pos > m_SliceMin) {
        m_Pos = std::max(m_Pos - m_SliceStep, m_SliceMin);
        m_Dlg->TransferDataToWindow();
        UpdateSlice();
      }
      break;
    case ID_OK:
      EnableWidgets(true);
      UpdateLabel();
      break;
    case ID_CANCEL:
      // The label map is rebuilt from the checked labels before the dialog closes. EndModal may
      // only be called while a modal loop runs, hence the test.
      GenerateLabeledVolume();
      if (m_Dlg->IsModal()) {
        m_Dlg->EndModal(5101);
      }
      break;
    case ID_MIN:
    case ID_MIN_SLIDER:
    case ID_MAX:
    case ID_MAX_SLIDER:
      // The changed m_Min or m_Max is written to both controls of its row, then the highlight is
      // painted again. The order of the two limits is not checked here; a minimum above the
      // maximum simply highlights nothing.
      m_Dlg->TransferDataToWindow();
      UpdateLut();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Label dialog

void ruvoVMELabeledVolume::DeleteOpDialog()
{
  // The renderer holds its own reference to the actor, so releasing ours would not take it out of
  // the scene. This needs the dialog's m_Rwi and must come before the dialog is deleted.
  if (m_Dlg != nullptr && m_Dlg->m_Rwi != nullptr && m_SliceActor != nullptr) {
    m_Dlg->m_Rwi->GetFrontRenderer()->RemoveActor(m_SliceActor);
  }
  // Gives up the reference obtained from New() and nulls the member. That makes a second call
  // harmless and lets UpdateLut and UpdateSlice detect that there is no preview.
  auto release = [](auto*& object) {
    if (object != nullptr) {
      object->Delete();
      object = nullptr;
    }
  };
  release(m_SliceActor);
  release(m_SliceMapper);
  release(m_SlicePlane);
  release(m_Texture);
  release(m_ProbeFilter);
  release(m_Slice);
  release(m_LutSlice);
  release(m_Lut);
  delete m_Dlg;
  m_Dlg = nullptr;
  // The controls are children of the dialog and are destroyed with it, so their pointers are only
  // cleared, never deleted.
  m_SliceSlider = nullptr;
  m_MinText = m_MaxText = m_LabelNameCtrl = m_LabelValueCtrl = nullptr;
  m_MinSlider = m_MaxSlider = nullptr;
}

// Replaces any earlier dialog with a new one. The limits (m_DataMin, m_MinMin, m_MaxMax and so on)
// and the start values m_Min, m_Max and m_LabelIntValue are read while the controls are built, so
// they must be set before the call.
void ruvoVMELabeledVolume::CreateOpDialog()
{
  DeleteOpDialog();
  m_Dlg = new ruvoGUIDialogPreview(wxGetTranslation("Insert Label"),
                                   ruvoDIALOG_USE_RWI | ruvoDIALOG_RESIZE | ruvoDIALOG_CLOSE_BOX);
  if (!m_Dlg->HasWindow() || m_Dataset == nullptr) {
    return;
  }
  if (wxWindow* frame = ruvoGetFrame()) {
    m_Dlg->SetPosition(frame->GetPosition() + wxPoint(5, 5));
  }
  m_Dataset->GetBounds(m_Bounds);
  m_Dataset->GetCenter(m_Center);
  // The preview moves along z only, from the lowest to the highest bound, and starts in the
  // middle: bounds of 0 to 90 give a start at 45.
  m_SliceMin = m_Bounds[4];
  m_SliceMax = m_Bounds[5];
  m_Pos = m_Center[2];

  ruvoGUIDialogPreview* d = m_Dlg;
  const wxSize sliderSize(235, 20);
  const wxSize entrySize(60, -1);

  // Slice position.
  wxBoxSizer* sliceRow = new wxBoxSizer(wxHORIZONTAL);
  wxTextCtrl* sliceText = new wxTextCtrl(d, ID_SLICE, "", wxDefaultPosition, entrySize);
  m_SliceSlider = new ruvoGUIFloatSlider(
    d, ID_SLICE_SLIDER, m_Pos, m_SliceMin, m_SliceMax, wxDefaultPosition, sliderSize);
  m_SliceSlider->SetNumberOfSteps(200);
  // The "<" and ">" buttons move by this step. The fallback of 1.0 keeps it positive when the
  // slider reports none.
  m_SliceStep = m_SliceSlider->GetStep() > 0 ? m_SliceSlider->GetStep() : 1.0;
  // Entry and slider share m_Pos and each validator names the other control, so both controls must
  // exist before either validator is set.
  sliceText->SetValidator(
    ruvoGUIValidator(this, ID_SLICE, sliceText, &m_Pos, m_SliceSlider, m_SliceMin, m_SliceMax));
  m_SliceSlider->SetValidator(
    ruvoGUIValidator(this, ID_SLICE_SLIDER, m_SliceSlider, &m_Pos, sliceText));
  sliceRow->Add(NewLabel(d, "slice position: "), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  sliceRow->Add(sliceText, 0, wxALL, 2);
  sliceRow->Add(NewButton(this, d, ID_SLICE_PREV, "<"), 0, wxALL, 2);
  sliceRow->Add(m_SliceSlider, 1, wxEXPAND | wxALL, 2);
  sliceRow->Add(NewButton(this, d, ID_SLICE_NEXT, ">"), 0, wxALL, 2);

  // Name and value.
  wxBoxSizer* nameRow = new wxBoxSizer(wxHORIZONTAL);
  m_LabelNameCtrl = new wxTextCtrl(d, ID_LABEL_NAME, "", wxDefaultPosition, wxSize(120, -1));
  m_LabelNameCtrl->SetValidator(
    ruvoGUIValidator(this, ID_LABEL_NAME, m_LabelNameCtrl, &m_LabelNameValue, false, false));
  m_LabelValueCtrl = new wxTextCtrl(d, ID_LABEL_VALUE, "", wxDefaultPosition, entrySize);
  m_LabelValueCtrl->SetValidator(ruvoGUIValidator(
    this, ID_LABEL_VALUE, m_LabelValueCtrl, &m_LabelIntValue, m_DataMin, m_DataMax));
  nameRow->Add(NewLabel(d, "Label name: "), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  nameRow->Add(m_LabelNameCtrl, 0, wxALL, 2);
  nameRow->Add(NewLabel(d, "Label value: "), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  nameRow->Add(m_LabelValueCtrl, 0, wxALL, 2);
  nameRow->AddStretchSpacer();
  nameRow->Add(NewButton(this, d, ID_RESET_CAMERA, "reset camera"), 0, wxALL, 2);

  // Minimum and maximum: an entry and a slider on the same value. A native
  // slider needs a non-empty range.
  auto rangeRow = [&](const char* label,
                      int entryId,
                      int sliderId,
                      int* var,
                      int low,
                      int high,
                      wxTextCtrl*& entry,
                      wxSlider*& slider) {
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    entry = new wxTextCtrl(d, entryId, "", wxDefaultPosition, entrySize);
    // With low and high both 7 the slider runs from 7 to 8. The same raised upper limit keeps
    // std::clamp valid, which requires that its bounds are not reversed.
    slider = new wxSlider(d,
                          sliderId,
                          std::clamp(*var, low, std::max(low + 1, high)),
                          low,
                          std::max(low + 1, high),
                          wxDefaultPosition,
                          sliderSize);
    entry->SetValidator(ruvoGUIValidator(this, entryId, entry, var, slider, low, high));
    slider->SetValidator(ruvoGUIValidator(this, sliderId, slider, var, entry));
    row->Add(NewLabel(d, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->Add(NewLabel(d, ""), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->Add(entry, 0, wxALL, 2);
    row->Add(slider, 1, wxEXPAND | wxALL, 2);
    return row;
  };
  wxBoxSizer* minRow =
    rangeRow("Min: ", ID_MIN, ID_MIN_SLIDER, &m_Min, m_MinMin, m_MinMax, m_MinText, m_MinSlider);
  wxBoxSizer* maxRow =
    rangeRow("Max: ", ID_MAX, ID_MAX_SLIDER, &m_Max, m_MaxMin, m_MaxMax, m_MaxText, m_MaxSlider);

  wxBoxSizer* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  buttonRow->Add(NewButton(this, d, ID_OK, "ok"), 0, wxALL, 2);
  buttonRow->Add(NewButton(this, d, ID_CANCEL, "cancel"), 0, wxALL, 2);

  wxBoxSizer* sizer = d->GetGuiSizer();
  sizer->Add(sliceRow, 0, wxEXPAND);
  sizer->Add(nameRow, 0, wxEXPAND);
  sizer->Add(minRow, 0, wxEXPAND);
  sizer->Add(maxRow, 0, wxEXPAND);
  sizer->Add(buttonRow, 0, wxALIGN_CENTER);

  // The transfer comes after all validators are attached, since they carry the start values into
  // the controls. Fit follows once the sizer is filled.
  CreateSlicePipeline();
  d->TransferDataToWindow();
  d->Fit();
}

// Builds the preview chain: a one-layer image is filled from the volume by the probe, coloured
// through a lookup table as a texture, and shown on a plane. Without a render window or data it
// does nothing and the preview members stay null.
void ruvoVMELabeledVolume::CreateSlicePipeline()
{
  if (m_Dlg == nullptr || m_Dlg->m_Rwi == nullptr || m_Dataset == nullptr) {
    return;
  }
  double range[2];
  m_Dataset->GetScalarRange(range);
  auto windowLevel = [&range]() {
    vtkWindowLevelLookupTable* lut = vtkWindowLevelLookupTable::New();
    // A range of 0 to 255 gives window 255, level 127.5 and a table from 0 to 255. For constant
    // data the lower limit keeps the window from being zero.
    const float window = std::max(static_cast<float>(range[1] - range[0]), 1e-5f);
    const float level = static_cast<float>((range[0] + range[1]) / 2.0);
    lut->SetWindow(window);
    lut->SetLevel(level);
    lut->SetTableRange(level - window / 2.0, level + window / 2.0);
    lut->Build();
    return lut;
  };
  // Two equal tables: m_Lut stays plain as the base, while m_LutSlice is overwritten with the
  // highlight by UpdateLut.
  m_Lut = windowLevel();
  m_LutSlice = windowLevel();

  int dims[3] = { 1, 1, 1 };
  if (vtkImageData* image = vtkImageData::SafeDownCast(m_Dataset)) {
    image->GetDimensions(dims);
  } else if (vtkRectilinearGrid* grid = vtkRectilinearGrid::SafeDownCast(m_Dataset)) {
    grid->GetDimensions(dims);
  }
  auto spacing = [this](int axis, int n) {
    // n samples span n - 1 gaps: 101 samples over 0 to 100 give a spacing of 1. A single sample
    // would divide by zero and gets 1. For a rectilinear grid this is an even spacing, whatever
    // the distances between its own planes.
    return n > 1 ? static_cast<float>((m_Bounds[2 * axis + 1] - m_Bounds[2 * axis]) / (n - 1))
                 : 1.0f;
  };
  m_Slice = vtkImageData::New();
  m_Slice->SetDimensions(dims[0], dims[1], 1);
  m_Slice->SetSpacing(spacing(0, dims[0]), spacing(1, dims[1]), 1.0);
  m_Slice->SetOrigin(m_Bounds[0], m_Bounds[2], m_Pos);

  m_ProbeFilter = vtkProbeFilter::New();
  // The input supplies the points to sample and the source supplies the values, so the output has
  // the slice's shape with the volume's interpolated scalars.
  m_ProbeFilter->SetInputData(m_Slice);
  m_ProbeFilter->SetSourceData(m_Dataset);
  m_ProbeFilter->Update();

  m_Texture = vtkTexture::New();
  m_Texture->SetInputConnection(m_ProbeFilter->GetOutputPort());
  m_Texture->InterpolateOn();
  m_Texture->SetLookupTable(m_Lut);
  // Sends every scalar type through the lookup table; by default, unsigned char scalars would be
  // taken as colours and the highlight would not show.
  m_Texture->SetColorModeToMapScalars();

  m_SlicePlane = vtkPlaneSource::New();
  // Spans the volume's x and y extent. UpdateSlice moves only the sampled image, so the plane
  // keeps the z position it gets here.
  m_SlicePlane->SetOrigin(m_Bounds[0], m_Bounds[2], m_Pos);
  m_SlicePlane->SetPoint1(m_Bounds[1], m_Bounds[2], m_Pos);
  m_SlicePlane->SetPoint2(m_Bounds[0], m_Bounds[3], m_Pos);

  m_SliceMapper = vtkPolyDataMapper::New();
  m_SliceMapper->SetInputConnection(m_SlicePlane->GetOutputPort());
  m_SliceActor = vtkActor::New();
  m_SliceActor->SetMapper(m_SliceMapper);
  m_SliceActor->SetTexture(m_Texture);
  // Ambient light only: the texture's colours appear unshaded, whatever the angle of the camera.
  m_SliceActor->GetProperty()->SetAmbient(1.0);
  m_SliceActor->GetProperty()->SetDiffuse(0.0);

  m_Dlg->m_Rwi->GetFrontRenderer()->AddActor(m_SliceActor);
  m_Dlg->m_Rwi->CameraReset();
  UpdateLut();
}

// Paints the table entries for m_Min to m_Max red. Each call starts again from the plain m_Lut, so
// nothing of the previous range remains.
void ruvoVMELabeledVolume::UpdateLut()
{
  if (m_Lut == nullptr || m_LutSlice == nullptr || m_Texture == nullptr) {
    return;
  }
  m_LutSlice->DeepCopy(m_Lut);
  // The copy keeps the end colours of the last highlight: rebuild them.
  m_LutSlice->BuildSpecialColors();
  // Values beyond the table share its end entries: the loop covers the
  // table's range only.
  const double* tableRange = m_LutSlice->GetTableRange();
  // With a table from 0 to 100 and a label range of 40 to 500, the loop runs from 40 to 100.
  // Rounding outwards keeps the fractional ends of the table covered.
  const double first = std::max<double>(m_Min, std::floor(tableRange[0]));
  const double last = std::min<double>(m_Max, std::ceil(tableRange[1]));
  for (double v = first; v <= last; v += 1.0) {
    // Neighbouring values can share an entry: with 256 entries over 0 to 1023, the values 0 to 3
    // all fall into entry 0.
    m_LutSlice->SetTableValue(m_LutSlice->GetIndex(v), 1.0, 0.0, 0.0, 1.0);
  }
  m_Texture->SetLookupTable(m_LutSlice);
  // From the second call on the texture already holds this table, so setting it again changes
  // nothing; Modified marks the texture as changed.
  m_Texture->Modified();
  if (m_Dlg != nullptr && m_Dlg->m_Rwi != nullptr) {
    m_Dlg->m_Rwi->CameraUpdate();
  }
}

void ruvoVMELabeledVolume::UpdateSlice()
{
  if (m_Slice == nullptr || m_ProbeFilter == nullptr || m_Dlg == nullptr ||
      m_Dlg->m_Rwi == nullptr) {
    return;
  }
  // Moving the origin marks the image as modified, so the probe samples the volume again at the
  // new z. The texture is connected to the probe's output and takes the new values at the next
  // render.
  m_Slice->SetOrigin(m_Bounds[0], m_Bounds[2], m_Pos);
  m_ProbeFilter->Update();
  m_Dlg->m_Rwi->GetFrontRenderer()->ResetCameraClippingRange();
  m_Dlg->m_Rwi->CameraUpdate();
}
