#include "ruvoVMELabeledVolume.h"

#include "qxaVolumeMaterial.h"
#include "ruvoDataPipeCustom.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUICheckListBox.h"
#include "ruvoGUIDialogPreview.h"
#include "ruvoGUIFloatSlider.h"
#include "ruvoGUIValidator.h"
#include "ruvoGetFrame.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoRWI.h"
#include "ruvoStorageElement.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTextMode.h"
#include "ruvoTransform.h"
#include "ruvoVMEOutputVolume.h"
#include "ruvoVMEVolume.h"

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkImageData.h>
#include <vtkLookupTable.h>
#include <vtkPlaneSource.h>
#include <vtkPointData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProbeFilter.h>
#include <vtkProperty.h>
#include <vtkRectilinearGrid.h>
#include <vtkRenderer.h>
#include <vtkTexture.h>
#include <vtkWindowLevelLookupTable.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// After wx/msgdlg.h, which it needs.
#include <wx/generic/msgdlgg.h>

namespace {

const char* const kLabelsTag = "LABELS";
const char* const kVolumeLink = "VolumeLink";

// The fields of a label text split at single spaces (empty fields kept).
std::vector<std::string> SplitFields(const char* text)
{
  std::vector<std::string> fields(1);
  for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c) {
    if (*c == ' ') {
      fields.emplace_back();
    } else {
      fields.back() += *c;
    }
  }
  return fields;
}

// Truncation toward zero into the int range (NaN gives 0).
int ToInt(double value)
{
  if (std::isnan(value)) {
    return 0;
  }
  value = std::trunc(value);
  if (value <= static_cast<double>(INT_MIN)) {
    return INT_MIN;
  }
  if (value >= static_cast<double>(INT_MAX)) {
    return INT_MAX;
  }
  return static_cast<int>(value);
}

// One label as the label map reads it.
struct LabelRange
{
  double Value;
  double Min;
  double Max;
};

// Parses "name value min max": the value as an integer, the bounds as
// numbers truncated toward zero. False for a text with fewer fields.
bool ParseLabel(const char* text, LabelRange& label)
{
  const std::vector<std::string> fields = SplitFields(text);
  if (fields.size() < 4) {
    return false;
  }
  label.Value = ToInt(ruvoStorageElement::ParseDouble(fields[1].c_str()));
  label.Min = std::trunc(ruvoStorageElement::ParseDouble(fields[2].c_str()));
  label.Max = std::trunc(ruvoStorageElement::ParseDouble(fields[3].c_str()));
  return true;
}

// The scalar type of the label copy: the source's own when it holds -1000,
// else the smallest signed type that holds the source's values and -1000.
int LabelScalarType(vtkDataArray* source)
{
  switch (source->GetDataType()) {
    case VTK_SHORT:
    case VTK_INT:
    case VTK_LONG:
    case VTK_LONG_LONG:
    case VTK_ID_TYPE:
    case VTK_FLOAT:
    case VTK_DOUBLE:
      return source->GetDataType();
    case VTK_BIT:
    case VTK_CHAR:
    case VTK_SIGNED_CHAR:
    case VTK_UNSIGNED_CHAR:
      return VTK_SHORT;
    case VTK_UNSIGNED_SHORT:
      return VTK_INT;
    case VTK_UNSIGNED_INT:
      return VTK_LONG_LONG;
    default: {
      double range[2];
      source->GetRange(range, 0);
      return range[1] < 9.2e18 ? VTK_LONG_LONG : VTK_DOUBLE;
    }
  }
}

vtkDataArray* ActiveScalars(vtkDataSet* data)
{
  return data != nullptr && data->GetPointData() != nullptr ? data->GetPointData()->GetScalars()
                                                            : nullptr;
}

void FillUnlabeled(vtkDataArray* scalars)
{
  const vtkIdType n = scalars->GetNumberOfTuples();
  for (vtkIdType i = 0; i < n; ++i) {
    scalars->SetComponent(i, 0, ruvoVMELabeledVolume::UNLABELED);
  }
  scalars->Modified();
}

wxStaticText* NewLabel(wxWindow* parent, const char* text)
{
  return new wxStaticText(parent, wxID_ANY, wxGetTranslation(text));
}

wxButton* NewButton(ruvoObserver* listener, wxWindow* parent, int id, const char* text)
{
  wxButton* button = new wxButton(parent, id, wxGetTranslation(text));
  button->SetValidator(ruvoGUIValidator(listener, id, button));
  return button;
}

} // namespace

ruvoVMELabeledVolume::ruvoVMELabeledVolume()
{
  m_Transform = ruvoTransform::New();
  m_Transform->Register(this);
  ruvoVMEOutputVolume* output = ruvoVMEOutputVolume::New();
  output->SetTransform(m_Transform);
  SetOutput(output);
  ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::New();
  pipe->SetDependOnAbsPose(1);
  SetDataPipe(pipe);
}

ruvoVMELabeledVolume::~ruvoVMELabeledVolume()
{
  DeleteOpDialog();
  if (ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(GetDataPipe())) {
    pipe->SetInput(nullptr);
  }
  if (m_Dataset != nullptr) {
    m_Dataset->Delete();
    m_Dataset = nullptr;
  }
  SetOutput(nullptr);
  m_Transform->UnRegister(this);
  m_Transform = nullptr;
}

const char* const* ruvoVMELabeledVolume::GetIcon()
{
  return ruvoVMEVolume::GetIcon();
}

// ---------------------------------------------------------------------------
// Node operations

bool ruvoVMELabeledVolume::IsDataAvailable()
{
  ruvoVME* link = GetLink(kVolumeLink);
  return link != nullptr && link->IsDataAvailable();
}

void ruvoVMELabeledVolume::GetLocalTimeStamps(std::vector<double>& timeStamps)
{
  timeStamps.clear();
}

void ruvoVMELabeledVolume::SetMatrix(const ruvoMatrix& matrix)
{
  m_Transform->SetMatrix(matrix);
  Modified();
}

int ruvoVMELabeledVolume::DeepCopy(ruvoVME* source)
{
  if (ruvoVME::DeepCopy(source) != 0) {
    return 1;
  }
  ruvoVMELabeledVolume* other = SafeDownCast(source);
  if (other == nullptr) {
    return 1;
  }
  if (other == this) {
    return 0;
  }
  if (ruvoVME* link = other->GetLink(kVolumeLink)) {
    SetLink(kVolumeLink, link);
    InitializeFromLink();
    Modified();
  }
  m_Transform->SetMatrix(*other->m_Transform->GetMatrix());
  return 0;
}

bool ruvoVMELabeledVolume::Equals(ruvoVME* other)
{
  ruvoVMELabeledVolume* volume = SafeDownCast(other);
  if (volume == nullptr || !ruvoVME::Equals(other) ||
      !m_Transform->GetMatrix()->Equals(volume->m_Transform->GetMatrix())) {
    return false;
  }
  // The same node: the same object, or the node of the same Id in a tree
  // restored from the same document.
  ruvoVME* mine = GetLink(kVolumeLink);
  ruvoVME* theirs = volume->GetLink(kVolumeLink);
  if (mine == nullptr || theirs == nullptr) {
    return mine == theirs;
  }
  return mine == theirs || (mine->GetId() != -1 && mine->GetId() == theirs->GetId());
}

int ruvoVMELabeledVolume::InternalStore(ruvoStorageElement* parent)
{
  if (ruvoVME::InternalStore(parent) != 0) {
    return 1;
  }
  parent->StoreMatrix("Transform", m_Transform->GetMatrix());
  return 0;
}

int ruvoVMELabeledVolume::InternalRestore(ruvoStorageElement* node)
{
  if (ruvoVME::InternalRestore(node) != 0) {
    return 1;
  }
  ruvoMatrix matrix;
  if (node->RestoreMatrix("Transform", &matrix) != 0) {
    return 1;
  }
  m_Transform->SetMatrix(matrix);
  // A restored node shows its labels unchecked; the label copy is made
  // again from the (restored) link at the next update.
  m_LabelNameVector.clear();
  m_CheckedVector.clear();
  if (m_LabelCheckBox != nullptr) {
    m_LabelCheckBox->Clear();
  }
  m_ItemSelected = -1;
  m_ItemLabel = "";
  m_VolumeLinked = false;
  return 0;
}

// ---------------------------------------------------------------------------
// Label map

ruvoTagItem* ruvoVMELabeledVolume::LabelsTag()
{
  return GetTagArray()->GetTag(kLabelsTag);
}

vtkDataSet* ruvoVMELabeledVolume::LinkedData()
{
  m_Link = GetLink(kVolumeLink);
  if (m_Link == nullptr || m_Link->GetOutput() == nullptr) {
    return nullptr;
  }
  m_Link->GetOutput()->Update();
  return m_Link->GetOutput()->GetVTKData();
}

void ruvoVMELabeledVolume::InitializeFromLink()
{
  if (GetLink(kVolumeLink) == nullptr) {
    return;
  }
  vtkDataSet* data = LinkedData();
  if (data == nullptr) {
    return;
  }
  vtkDataSet* copy = data->NewInstance();
  copy->DeepCopy(data);
  if (vtkDataArray* source = ActiveScalars(copy)) {
    const int type = LabelScalarType(source);
    if (type != source->GetDataType()) {
      vtkDataArray* scalars = vtkDataArray::CreateDataArray(type);
      scalars->DeepCopy(source);
      copy->GetPointData()->SetScalars(scalars);
      scalars->Delete();
    }
  }
  if (m_Dataset != nullptr) {
    m_Dataset->Delete();
  }
  m_Dataset = copy;
  if (ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(GetDataPipe())) {
    pipe->SetInput(m_Dataset);
  }

  if (LabelsTag() == nullptr) {
    ruvoTagItem tag;
    tag.SetName(kLabelsTag);
    tag.SetType(RUVO_STRING_TAG);
    GetTagArray()->SetTag(tag);
  }
  m_VolumeLinked = true;

  double range[2] = { 0.0, 0.0 };
  if (vtkDataArray* scalars = ActiveScalars(m_Dataset)) {
    FillUnlabeled(scalars);
    scalars->GetRange(range, 0);
  }

  qxaVolumeMaterial* material =
    qxaVolumeMaterial::SafeDownCast(GetAttribute("VolumeMaterialAttributes"));
  ruvoVMEOutputVolume* output = ruvoVMEOutputVolume::SafeDownCast(GetOutput());
  if (material == nullptr) {
    material = qxaVolumeMaterial::New();
    SetAttribute("VolumeMaterialAttributes", material);
    if (output != nullptr) {
      output->SetMaterial(material);
    }
  }
  if (ruvoVMEVolume* volume = ruvoVMEVolume::SafeDownCast(m_Link)) {
    material->DeepCopy(volume->GetMaterial());
  }
  material->UpdateFromTables();
  if (output == nullptr) {
    return;
  }
  qxaVolumeMaterial* held = output->GetMaterial();
  if (held != nullptr && held != material) {
    held->DeepCopy(material);
  } else {
    output->SetMaterial(material);
    output->Update();
  }
  if (qxaVolumeMaterial* shown = output->GetMaterial()) {
    shown->m_ColorLut->SetTableRange(range);
    shown->UpdateFromTables();
  }
}

void ruvoVMELabeledVolume::ResetLabels()
{
  vtkDataSet* data = LinkedData();
  EnableWidgets(m_Link != nullptr);
  vtkDataArray* labels = ActiveScalars(m_Dataset);
  if (m_Link != nullptr) {
    vtkDataArray* source = ActiveScalars(data);
    if (labels != nullptr && source != nullptr) {
      // Converts into the copy's own (signed) type.
      labels->DeepCopy(source);
      labels->Modified();
    }
    return;
  }
  if (labels != nullptr) {
    FillUnlabeled(labels);
    m_Dataset->GetPointData()->SetScalars(labels);
    m_Dataset->Modified();
  }
}

void ruvoVMELabeledVolume::GenerateLabeledVolume()
{
  ResetLabels();
  if (m_Link == nullptr) {
    return;
  }
  vtkDataArray* scalars = ActiveScalars(m_Dataset);
  if (scalars == nullptr) {
    return;
  }

  std::vector<LabelRange> checked;
  for (std::size_t i = 0; i < m_LabelNameVector.size() && i < m_CheckedVector.size(); ++i) {
    LabelRange label;
    if (m_CheckedVector[i] && ParseLabel(m_LabelNameVector[i].GetCStr(), label)) {
      // Label values are written clamped into the copy's type.
      label.Value = std::clamp(label.Value, scalars->GetDataTypeMin(), scalars->GetDataTypeMax());
      checked.push_back(label);
      m_MinValue = ToInt(label.Min);
      m_MaxValue = ToInt(label.Max);
    }
  }

  const vtkIdType n = scalars->GetNumberOfTuples();
  if (checked.empty()) {
    FillUnlabeled(scalars);
  } else {
    for (vtkIdType i = 0; i < n; ++i) {
      const double x = scalars->GetComponent(i, 0);
      double value = UNLABELED;
      for (const LabelRange& label : checked) {
        if (label.Min <= x && x <= label.Max) {
          value = label.Value;
        }
      }
      scalars->SetComponent(i, 0, value);
    }
  }
  scalars->Modified();
  m_Dataset->GetPointData()->SetScalars(scalars);
  m_Dataset->Modified();
  double range[2];
  scalars->GetRange(range, 0);

  if (ruvoVMEOutputVolume* output = ruvoVMEOutputVolume::SafeDownCast(GetOutput())) {
    if (qxaVolumeMaterial* material = output->GetMaterial()) {
      material->m_ColorLut->SetTableRange(range);
      material->UpdateFromTables();
    }
  }
  ruvoEventBase cameraUpdate(this, CAMERA_UPDATE, nullptr, MCH_UP);
  ForwardUpEvent(&cameraUpdate);
}

void ruvoVMELabeledVolume::InternalPreUpdate()
{
  if (!m_VolumeLinked && GetLink(kVolumeLink) != nullptr) {
    InitializeFromLink();
  }
}

void ruvoVMELabeledVolume::InternalUpdate()
{
  m_Link = GetLink(kVolumeLink);
  EnableWidgets(m_Link != nullptr);
  if (m_Link == nullptr) {
    return;
  }
  if (!m_VolumeLinked) {
    InitializeFromLink();
  }
  GenerateLabeledVolume();
}

// ---------------------------------------------------------------------------
// Panel

void ruvoVMELabeledVolume::EnableWidgets(bool enable)
{
  if (m_Gui == nullptr) {
    return;
  }
  ruvoTagItem* tag = LabelsTag();
  const bool labels =
    enable && GetLink(kVolumeLink) != nullptr && tag != nullptr && tag->GetNumberOfComponents() > 0;
  m_Gui->Enable(ID_INSERT_LABEL, enable);
  m_Gui->Enable(ID_REMOVE_LABEL, labels);
  m_Gui->Enable(ID_EDIT_LABEL, labels);
  m_Gui->FitGui();
}

ruvoGUI* ruvoVMELabeledVolume::CreateGui()
{
  const bool linked = GetLink(kVolumeLink) != nullptr;
  if (linked) {
    InitializeFromLink();
  }
  m_LabelCheckBox = nullptr;
  ruvoVME::CreateGui();
  m_Gui->TwoButtons(ID_INSERT_LABEL, ID_REMOVE_LABEL, "Add Label", "Remove Label");
  m_Gui->Button(ID_EDIT_LABEL, "Edit label", "", "Edit a label");
  if (linked) {
    EnableWidgets(true);
  }
  m_Gui->Divider(2);
  m_LabelCheckBox = m_Gui->CheckList(ID_LABELS, "Labels", 360, "Chose label to visualize");

  // The panel lists the stored labels afresh, all unchecked.
  m_LabelNameVector.clear();
  m_CheckedVector.clear();
  m_ItemSelected = -1;
  m_ItemLabel = "";
  if (linked) {
    if (ruvoTagItem* tag = LabelsTag()) {
      const int count = tag->GetNumberOfComponents();
      for (int i = 0; i < count; ++i) {
        const char* text = tag->GetValue(i);
        if (text == nullptr || *text == '\0') {
          continue;
        }
        if (m_LabelCheckBox->GetNumberOfItems() >= ruvoGUICheckListBox::MAX_ITEMS) {
          ruvoLogMessage("Labeled volume: only the first %d labels are listed",
                         static_cast<int>(ruvoGUICheckListBox::MAX_ITEMS));
          break;
        }
        m_LabelCheckBox->AddItem(m_CheckListId++, wxString::FromUTF8(text), false);
        m_LabelNameVector.emplace_back(text);
        m_CheckedVector.push_back(false);
      }
    }
  }
  m_Gui->FitGui();
  return m_Gui;
}

// ---------------------------------------------------------------------------
// Events

void ruvoVMELabeledVolume::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (e == nullptr) {
    ruvoVME::OnEvent(event);
    return;
  }
  const int id = e->GetId();
  switch (id) {
    case VME_PICKED:
      return;
    case ID_INSERT_LABEL: {
      ResetLabels();
      vtkDataArray* scalars = ActiveScalars(m_Dataset);
      if (m_Link == nullptr || scalars == nullptr) {
        return;
      }
      m_EditMode = false;
      double range[2];
      scalars->GetRange(range, 0);
      m_DataMin = ToInt(range[0]);
      m_DataMax = ToInt(range[1]);
      m_MinMin = m_MaxMin = m_DataMin;
      m_MinMax = m_MaxMax = m_DataMax;
      m_Min = m_Max = ToInt((static_cast<double>(m_DataMin) + m_DataMax) / 2.0);
      m_LabelNameValue = "";
      m_LabelIntValue = 1;
      CreateOpDialog();
      m_Dlg->ShowModal();
      return;
    }
    case ID_REMOVE_LABEL: {
      if (m_LabelCheckBox == nullptr || m_ItemSelected < 0 ||
          m_ItemSelected >= static_cast<int>(m_LabelNameVector.size())) {
        return;
      }
      m_LabelCheckBox->RemoveItem(m_LabelCheckBox->GetItemId(m_ItemSelected));
      m_LabelNameVector.erase(m_LabelNameVector.begin() + m_ItemSelected);
      m_CheckedVector.erase(m_CheckedVector.begin() + m_ItemSelected);
      if (ruvoTagItem* tag = LabelsTag()) {
        for (int i = tag->GetNumberOfComponents() - 1; i >= 0; --i) {
          const char* text = tag->GetValue(i);
          if (text != nullptr && m_ItemLabel == text) {
            tag->RemoveValue(i);
          }
        }
      }
      m_ItemSelected = -1;
      m_ItemLabel = "";
      EnableWidgets(true);
      GenerateLabeledVolume();
      return;
    }
    case ID_EDIT_LABEL: {
      if (GetLink(kVolumeLink) == nullptr) {
        return;
      }
      ruvoTagItem* tag = LabelsTag();
      const char* found = nullptr;
      for (int i = 0; tag != nullptr && i < tag->GetNumberOfComponents(); ++i) {
        const char* text = tag->GetValue(i);
        if (text != nullptr && m_ItemLabel == text) {
          found = text;
          break;
        }
      }
      if (found == nullptr || m_ItemLabel == "") {
        return;
      }
      const std::vector<std::string> fields = SplitFields(found);
      m_EditMode = true;
      ResetLabels();
      vtkDataArray* scalars = ActiveScalars(m_Dataset);
      if (scalars == nullptr) {
        return;
      }
      double range[2];
      scalars->GetRange(range, 0);
      m_DataMin = ToInt(range[0]);
      m_DataMax = ToInt(range[1]);
      m_MinMin = m_MaxMin = m_DataMin;
      m_MinMax = m_MaxMax = m_DataMax;
      auto field = [&fields](std::size_t i) {
        return i < fields.size() ? fields[i] : std::string();
      };
      m_LabelNameValue = field(0).c_str();
      m_LabelValueValue = field(1).c_str();
      m_LabelIntValue = ToInt(ruvoStorageElement::ParseDouble(field(1).c_str()));
      m_Min = ToInt(ruvoStorageElement::ParseDouble(field(2).c_str()));
      m_Max = ToInt(ruvoStorageElement::ParseDouble(field(3).c_str()));
      CreateOpDialog();
      m_Dlg->ShowModal();
      return;
    }
    case ID_LABELS: {
      if (m_LabelCheckBox == nullptr) {
        return;
      }
      const int item = e->GetArg();
      m_ItemSelected = m_LabelCheckBox->FindItemIndex(item);
      m_ItemLabel = m_LabelCheckBox->GetItemLabel(item);
      const int count =
        std::min(static_cast<int>(m_CheckedVector.size()), m_LabelCheckBox->GetNumberOfItems());
      for (int i = 0; i < count; ++i) {
        const bool checked = m_LabelCheckBox->IsItemChecked(i);
        if (m_CheckedVector[i] != checked) {
          m_CheckedVector[i] = checked;
          GenerateLabeledVolume();
          InvokeEvent(this, VME_OUTPUT_DATA_UPDATE);
          return;
        }
      }
      return;
    }
    default:
      if (id >= ID_RESET_CAMERA && id <= ID_MAX_SLIDER) {
        OnDialogEvent(id);
        return;
      }
      ruvoVME::OnEvent(event);
  }
}

void ruvoVMELabeledVolume::OnDialogEvent(int id)
{
  if (m_Dlg == nullptr || !m_Dlg->HasWindow()) {
    return;
  }
  switch (id) {
    case ID_RESET_CAMERA:
      if (m_Dlg->m_Rwi != nullptr) {
        vtkRenderer* renderer = m_Dlg->m_Rwi->GetFrontRenderer();
        renderer->ResetCamera(m_Bounds);
        renderer->GetActiveCamera()->Zoom(1.2);
        renderer->ResetCameraClippingRange();
        m_Dlg->m_Rwi->CameraUpdate();
      }
      break;
    case ID_SLICE:
      if (m_SliceSlider != nullptr) {
        m_Pos = m_SliceSlider->GetValue();
      }
      m_Dlg->TransferDataToWindow();
      UpdateSlice();
      break;
    case ID_SLICE_SLIDER:
      UpdateSlice();
      break;
    case ID_SLICE_NEXT:
      if (m_Pos < m_SliceMax) {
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
      GenerateLabeledVolume();
      if (m_Dlg->IsModal()) {
        m_Dlg->EndModal(5101);
      }
      break;
    case ID_MIN:
    case ID_MIN_SLIDER:
    case ID_MAX:
    case ID_MAX_SLIDER:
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
  if (m_Dlg != nullptr && m_Dlg->m_Rwi != nullptr && m_SliceActor != nullptr) {
    m_Dlg->m_Rwi->GetFrontRenderer()->RemoveActor(m_SliceActor);
  }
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
  m_SliceSlider = nullptr;
  m_MinText = m_MaxText = m_LabelNameCtrl = m_LabelValueCtrl = nullptr;
  m_MinSlider = m_MaxSlider = nullptr;
}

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
  m_SliceStep = m_SliceSlider->GetStep() > 0 ? m_SliceSlider->GetStep() : 1.0;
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

  CreateSlicePipeline();
  d->TransferDataToWindow();
  d->Fit();
}

void ruvoVMELabeledVolume::CreateSlicePipeline()
{
  if (m_Dlg == nullptr || m_Dlg->m_Rwi == nullptr || m_Dataset == nullptr) {
    return;
  }
  double range[2];
  m_Dataset->GetScalarRange(range);
  auto windowLevel = [&range]() {
    vtkWindowLevelLookupTable* lut = vtkWindowLevelLookupTable::New();
    const float window = std::max(static_cast<float>(range[1] - range[0]), 1e-5f);
    const float level = static_cast<float>((range[0] + range[1]) / 2.0);
    lut->SetWindow(window);
    lut->SetLevel(level);
    lut->SetTableRange(level - window / 2.0, level + window / 2.0);
    lut->Build();
    return lut;
  };
  m_Lut = windowLevel();
  m_LutSlice = windowLevel();

  int dims[3] = { 1, 1, 1 };
  if (vtkImageData* image = vtkImageData::SafeDownCast(m_Dataset)) {
    image->GetDimensions(dims);
  } else if (vtkRectilinearGrid* grid = vtkRectilinearGrid::SafeDownCast(m_Dataset)) {
    grid->GetDimensions(dims);
  }
  auto spacing = [this](int axis, int n) {
    return n > 1 ? static_cast<float>((m_Bounds[2 * axis + 1] - m_Bounds[2 * axis]) / (n - 1))
                 : 1.0f;
  };
  m_Slice = vtkImageData::New();
  m_Slice->SetDimensions(dims[0], dims[1], 1);
  m_Slice->SetSpacing(spacing(0, dims[0]), spacing(1, dims[1]), 1.0);
  m_Slice->SetOrigin(m_Bounds[0], m_Bounds[2], m_Pos);

  m_ProbeFilter = vtkProbeFilter::New();
  m_ProbeFilter->SetInputData(m_Slice);
  m_ProbeFilter->SetSourceData(m_Dataset);
  m_ProbeFilter->Update();

  m_Texture = vtkTexture::New();
  m_Texture->SetInputConnection(m_ProbeFilter->GetOutputPort());
  m_Texture->InterpolateOn();
  m_Texture->SetLookupTable(m_Lut);
  m_Texture->SetColorModeToMapScalars();

  m_SlicePlane = vtkPlaneSource::New();
  m_SlicePlane->SetOrigin(m_Bounds[0], m_Bounds[2], m_Pos);
  m_SlicePlane->SetPoint1(m_Bounds[1], m_Bounds[2], m_Pos);
  m_SlicePlane->SetPoint2(m_Bounds[0], m_Bounds[3], m_Pos);

  m_SliceMapper = vtkPolyDataMapper::New();
  m_SliceMapper->SetInputConnection(m_SlicePlane->GetOutputPort());
  m_SliceActor = vtkActor::New();
  m_SliceActor->SetMapper(m_SliceMapper);
  m_SliceActor->SetTexture(m_Texture);
  m_SliceActor->GetProperty()->SetAmbient(1.0);
  m_SliceActor->GetProperty()->SetDiffuse(0.0);

  m_Dlg->m_Rwi->GetFrontRenderer()->AddActor(m_SliceActor);
  m_Dlg->m_Rwi->CameraReset();
  UpdateLut();
}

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
  const double first = std::max<double>(m_Min, std::floor(tableRange[0]));
  const double last = std::min<double>(m_Max, std::ceil(tableRange[1]));
  for (double v = first; v <= last; v += 1.0) {
    m_LutSlice->SetTableValue(m_LutSlice->GetIndex(v), 1.0, 0.0, 0.0, 1.0);
  }
  m_Texture->SetLookupTable(m_LutSlice);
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
  m_Slice->SetOrigin(m_Bounds[0], m_Bounds[2], m_Pos);
  m_ProbeFilter->Update();
  m_Dlg->m_Rwi->GetFrontRenderer()->ResetCameraClippingRange();
  m_Dlg->m_Rwi->CameraUpdate();
}

bool ruvoVMELabeledVolume::AskYesNo(const char* title, const char* message)
{
  if (!ruvoCanShowDialogs()) {
    // The safe answer.
    ruvoLogMessage("%s: %s", title, message);
    return false;
  }
  wxWindow* parent = m_Dlg != nullptr && m_Dlg->HasWindow() ? m_Dlg : ruvoGetFrame();
  wxGenericMessageDialog box(
    parent, wxGetTranslation(message), wxGetTranslation(title), wxYES_NO | wxICON_ERROR);
  return box.ShowModal() == wxID_YES;
}

void ruvoVMELabeledVolume::UpdateLabel()
{
  if (m_LabelNameCtrl != nullptr && m_LabelNameCtrl->GetValidator() != nullptr) {
    m_LabelNameCtrl->GetValidator()->TransferFromWindow();
  }
  if (m_LabelValueCtrl != nullptr && m_LabelValueCtrl->GetValidator() != nullptr) {
    m_LabelValueCtrl->GetValidator()->TransferFromWindow();
  }
  if (m_Max < m_Min) {
    const char* message = "Wrong values for Min and Max parameters";
    if (ruvoCanShowDialogs()) {
      wxWindow* parent = m_Dlg != nullptr && m_Dlg->HasWindow() ? m_Dlg : ruvoGetFrame();
      wxGenericMessageDialog box(
        parent, wxGetTranslation(message), wxGetTranslation("Error"), wxOK | wxICON_ERROR);
      box.ShowModal();
    } else {
      ruvoPrintErrorBlock(message);
    }
    return;
  }

  std::string name = m_LabelNameValue.GetCStr();
  std::replace(name.begin(), name.end(), ' ', '_');
  if (name.empty()) {
    name = "no_name";
  }

  ruvoTagItem* tag = LabelsTag();
  if (!m_EditMode && tag != nullptr) {
    for (int i = 0; i < tag->GetNumberOfComponents(); ++i) {
      const std::vector<std::string> fields = SplitFields(tag->GetValue(i));
      if (fields[0] == name) {
        if (!AskYesNo("Warning", "The name of this label already exists - Continue?")) {
          m_LabelNameValue = "";
          if (m_Dlg != nullptr) {
            m_Dlg->TransferDataToWindow();
          }
          return;
        }
        break;
      }
      if (fields.size() > 1 &&
          ToInt(ruvoStorageElement::ParseDouble(fields[1].c_str())) == m_LabelIntValue) {
        if (!AskYesNo("Warning", "The value for this label already exists - Continue?")) {
          m_LabelIntValue = 1;
          if (m_Dlg != nullptr) {
            m_Dlg->TransferDataToWindow();
          }
          return;
        }
        break;
      }
    }
  }

  ruvoString text;
  text.Printf("%s %d %d %d", name.c_str(), m_LabelIntValue, m_Min, m_Max);
  if (m_Dlg != nullptr && m_Dlg->IsModal()) {
    m_Dlg->EndModal(5100);
  }

  if (m_EditMode) {
    if (m_ItemSelected >= 0 && m_ItemSelected < static_cast<int>(m_LabelNameVector.size())) {
      if (m_LabelCheckBox != nullptr) {
        const int item = m_LabelCheckBox->GetItemId(m_ItemSelected);
        m_LabelCheckBox->SetItemLabel(item, text);
        m_LabelCheckBox->CheckItem(item, true);
        m_LabelCheckBox->Refresh();
      }
      m_LabelNameVector[m_ItemSelected] = text;
      m_CheckedVector[m_ItemSelected] = true;
    }
    if (tag != nullptr) {
      for (int i = 0; i < tag->GetNumberOfComponents(); ++i) {
        const char* old = tag->GetValue(i);
        if (old != nullptr && m_ItemLabel == old) {
          tag->SetValue(text, i);
        }
      }
    }
    m_ItemLabel = text;
  } else {
    if (m_LabelCheckBox != nullptr) {
      m_LabelCheckBox->AddItem(m_CheckListId, wxString::FromUTF8(text.GetCStr()), true);
      m_LabelCheckBox->Refresh();
    }
    ++m_CheckListId;
    m_LabelNameVector.push_back(text);
    m_CheckedVector.push_back(true);
    if (tag != nullptr) {
      tag->SetValue(text, tag->GetNumberOfComponents());
    }
  }
  GenerateLabeledVolume();
}
