/*
 * Derives a label volume from a linked volume. InitializeFromLink copies the linked data set into
 * m_Dataset, which the data pipe hands on; GenerateLabeledVolume refills that copy with the
 * source's scalars and replaces them by label values or UNLABELED. The labels are texts "name
 * value min max" in the "LABELS" tag, mirrored by the check list, m_LabelNameVector and
 * m_CheckedVector, whose indexes must stay in step. Panel events and the label dialog change these
 * through OnEvent and UpdateLabel, then generate again. InternalPreUpdate makes the copy where it
 * is missing, before InternalUpdate fills it.
 */
#include "ruvoVMELabeledVolume.h"

#include "qxaVolumeMaterial.h"
#include "ruvoDataPipeCustom.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUICheckListBox.h"
#include "ruvoGUIDialogPreview.h"
#include "ruvoGetFrame.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoStorageElement.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTextMode.h"
#include "ruvoTransform.h"
#include "ruvoVMEOutputVolume.h"
#include "ruvoVMEVolume.h"

#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkLookupTable.h>
#include <vtkPointData.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include <wx/msgdlg.h>
#include <wx/textctrl.h>

// After wx/msgdlg.h, which it needs.
#include <wx/generic/msgdlgg.h>

namespace {

// The name under which the labels are kept in the tag array; with another name, labels already
// stored would not be found.
const char* const kLabelsTag = "LABELS";
const char* const kVolumeLink = "VolumeLink";

// The fields of a label text split at single spaces (empty fields kept).
std::vector<std::string> SplitFields(const char* text)
{
  // Starts with one empty field, so fields[0] exists even for a null or empty text. "a  1" with
  // two spaces gives "a", "" and "1".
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
  // Converting a double outside the int range is undefined, hence the limits below; NaN would slip
  // past both comparisons. 3.9 gives 3, -3.9 gives -3 and 1e12 gives INT_MAX.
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
  // An integer kept as a double, so it can be clamped to the scalar type's limits and written with
  // SetComponent.
  double Value;
  // Both bounds belong to the range.
  double Min;
  double Max;
};

// Parses "name value min max": the value as an integer, the bounds as
// numbers truncated toward zero. False for a text with fewer fields.
bool ParseLabel(const char* text, LabelRange& label)
{
  // "bone 2 100.7 300" gives value 2 and range 100 to 300. Fields are found by position, so a name
  // must not contain a space; UpdateLabel replaces spaces for that reason. Fields after the fourth
  // are ignored.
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
  // The copy first holds the source's values and then the labels, so its type has to fit both.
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
      // Eight-bit types cannot hold -1000, while a short holds it together with values up to 255.
      return VTK_SHORT;
    case VTK_UNSIGNED_SHORT:
      // Values reach 65535, beyond the 32767 of a short.
      return VTK_INT;
    case VTK_UNSIGNED_INT:
      return VTK_LONG_LONG;
    default: {
      double range[2];
      source->GetRange(range, 0);
      // 9.2e18 lies just below the largest signed 64-bit integer, about 9.22e18. Larger values
      // need a double, at the price of exactness.
      return range[1] < 9.2e18 ? VTK_LONG_LONG : VTK_DOUBLE;
    }
  }
}

vtkDataArray* ActiveScalars(vtkDataSet* data)
{
  return data != nullptr && data->GetPointData() != nullptr ? data->GetPointData()->GetScalars()
                                                            : nullptr;
}

// Writes the first component of each tuple. SetComponent does not stamp the array as changed, so
// Modified follows the loop.
void FillUnlabeled(vtkDataArray* scalars)
{
  const vtkIdType n = scalars->GetNumberOfTuples();
  for (vtkIdType i = 0; i < n; ++i) {
    scalars->SetComponent(i, 0, ruvoVMELabeledVolume::UNLABELED);
  }
  scalars->Modified();
}

} // namespace

// The output refers to the same transform object as the node, so SetMatrix reaches the output
// without passing the matrix on.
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

// Users go before what they use: the pipe lets go of the data set before it is deleted, and the
// output is dropped before the transform it refers to.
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
  // The node has no volume of its own, so availability is that of the linked one.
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

// Copies the link first and builds the label copy from it, since InitializeFromLink looks the link
// up itself. The pose is copied with or without a link. A source of another class gives 1.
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
  // An Id of -1 does not identify a node, so two nodes that both have it match only if they are
  // the same object.
  return mine == theirs || (mine->GetId() != -1 && mine->GetId() == theirs->GetId());
}

int ruvoVMELabeledVolume::InternalStore(ruvoStorageElement* parent)
{
  if (ruvoVME::InternalStore(parent) != 0) {
    return 1;
  }
  // The scalars are not stored here; they are made again from the link after a restore.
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
  // Cleared together with the names and the check list, because the three are matched by index.
  m_CheckedVector.clear();
  if (m_LabelCheckBox != nullptr) {
    m_LabelCheckBox->Clear();
  }
  m_ItemSelected = -1;
  m_ItemLabel = "";
  // Makes the next InternalPreUpdate build the label copy from the restored link.
  m_VolumeLinked = false;
  return 0;
}

// ---------------------------------------------------------------------------
// Label map

ruvoTagItem* ruvoVMELabeledVolume::LabelsTag()
{
  return GetTagArray()->GetTag(kLabelsTag);
}

// Also refreshes m_Link, which ResetLabels and InitializeFromLink read afterwards. The linked
// output is updated first, so that its current data is returned.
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
  // A link without data ends the method with m_VolumeLinked still false, so the next update tries
  // again.
  vtkDataSet* data = LinkedData();
  if (data == nullptr) {
    return;
  }
  // A deep copy, because the labels are written over its scalars and the linked volume must keep
  // its own.
  vtkDataSet* copy = data->NewInstance();
  copy->DeepCopy(data);
  if (vtkDataArray* source = ActiveScalars(copy)) {
    const int type = LabelScalarType(source);
    // An unsigned char source, for example, gets a short array here. DeepCopy converts the values
    // into the new array's type, and SetScalars keeps its own reference, so the creating one is
    // dropped.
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

  // An empty tag is made on first use, so that UpdateLabel has a place to append labels to.
  if (LabelsTag() == nullptr) {
    ruvoTagItem tag;
    tag.SetName(kLabelsTag);
    tag.SetType(RUVO_STRING_TAG);
    GetTagArray()->SetTag(tag);
  }
  m_VolumeLinked = true;

  double range[2] = { 0.0, 0.0 };
  if (vtkDataArray* scalars = ActiveScalars(m_Dataset)) {
    // Until GenerateLabeledVolume runs, the copy is wholly unlabeled, so the range read next is
    // -1000 to -1000. Without scalars it stays 0 to 0.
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
  // Another kind of linked node leaves the material as it is.
  if (ruvoVMEVolume* volume = ruvoVMEVolume::SafeDownCast(m_Link)) {
    material->DeepCopy(volume->GetMaterial());
  }
  material->UpdateFromTables();
  if (output == nullptr) {
    return;
  }
  qxaVolumeMaterial* held = output->GetMaterial();
  // When the output holds a different material object, that object is kept and receives the
  // contents; otherwise the attribute itself is set on the output.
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

// Puts the source's scalars back into the copy, or fills it with UNLABELED when there is no link.
// LinkedData comes first because it sets the m_Link tested here.
void ruvoVMELabeledVolume::ResetLabels()
{
  vtkDataSet* data = LinkedData();
  EnableWidgets(m_Link != nullptr);
  vtkDataArray* labels = ActiveScalars(m_Dataset);
  if (m_Link != nullptr) {
    vtkDataArray* source = ActiveScalars(data);
    // If either side has no scalars, the copy is left as it is.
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
  // Ranges are matched against the source's values, so these have to replace the labels of the
  // previous run first.
  ResetLabels();
  if (m_Link == nullptr) {
    return;
  }
  vtkDataArray* scalars = ActiveScalars(m_Dataset);
  if (scalars == nullptr) {
    return;
  }

  // Parses the checked labels once, ahead of the loop over the voxels. Unchecked labels and texts
  // with fewer than four fields are left out.
  std::vector<LabelRange> checked;
  for (std::size_t i = 0; i < m_LabelNameVector.size() && i < m_CheckedVector.size(); ++i) {
    LabelRange label;
    if (m_CheckedVector[i] && ParseLabel(m_LabelNameVector[i].GetCStr(), label)) {
      // Label values are written clamped into the copy's type.
      label.Value = std::clamp(label.Value, scalars->GetDataTypeMin(), scalars->GetDataTypeMax());
      checked.push_back(label);
      // After the loop these hold the range of the last checked label.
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
      // No break here, so where ranges overlap the later label wins. With label 1 for 0 to 100 and
      // label 2 for 50 to 200, 20 becomes 1, 70 becomes 2 and 300 becomes -1000.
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
  // The color table has to span the new values: with labels 1 and 2 and some unlabeled voxels the
  // range is -1000 to 2.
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

// Copies the linked data just when no copy has been made yet, at first use or after a restore.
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
  // Runs on each update with a link, so that changed scalars of the linked volume are labeled
  // anew.
  GenerateLabeledVolume();
}

// ---------------------------------------------------------------------------
// Panel

void ruvoVMELabeledVolume::EnableWidgets(bool enable)
{
  // Updates can come before CreateGui has made a panel; there is nothing to enable then.
  if (m_Gui == nullptr) {
    return;
  }
  ruvoTagItem* tag = LabelsTag();
  // Removing and editing need at least one label in the tag, while adding just needs the link.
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
  // Cleared before the panel is built anew, so that the old check list is not used in the
  // meantime.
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
        // Empty components are skipped, so a row's index can differ from its index in the tag.
        // Removing and editing therefore look a label up in the tag by its text.
        if (text == nullptr || *text == '\0') {
          continue;
        }
        if (m_LabelCheckBox->GetNumberOfItems() >= ruvoGUICheckListBox::MAX_ITEMS) {
          ruvoLogMessage("Labeled volume: only the first %d labels are listed",
                         static_cast<int>(ruvoGUICheckListBox::MAX_ITEMS));
          break;
        }
        // Ids keep counting up across rebuilds, so an id is not a row index; FindItemIndex and
        // GetItemId convert between them.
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
      // The copy may hold label values; the source's scalars are put back so that the range
      // offered in the dialog is that of the volume.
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
      // Starts both limits at the middle of the data, added as doubles so that the sum cannot
      // overflow an int. For -1024 to 3071 the middle is 1023.5, which gives 1023.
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
      // Row, name and check state go together at the same index, since the selection is still
      // needed to find them.
      m_LabelCheckBox->RemoveItem(m_LabelCheckBox->GetItemId(m_ItemSelected));
      m_LabelNameVector.erase(m_LabelNameVector.begin() + m_ItemSelected);
      m_CheckedVector.erase(m_CheckedVector.begin() + m_ItemSelected);
      if (ruvoTagItem* tag = LabelsTag()) {
        // Runs backwards, because removing a component moves the later ones down. Components with
        // the same text as the selected label are removed too.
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
      // Finds the selected label by its whole text; without a selection the text is empty and the
      // edit ends below.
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
      // Tells UpdateLabel to replace the selected label instead of appending one, and to skip the
      // questions about duplicates.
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
      // A label text with missing fields gives empty strings here instead of an index beyond the
      // vector.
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
      // The event carries the item's id, not its row.
      const int item = e->GetArg();
      m_ItemSelected = m_LabelCheckBox->FindItemIndex(item);
      m_ItemLabel = m_LabelCheckBox->GetItemLabel(item);
      const int count =
        std::min(static_cast<int>(m_CheckedVector.size()), m_LabelCheckBox->GetNumberOfItems());
      // Compares the rows with the remembered states and stops at the first difference, as one
      // event stands for one toggled row. A click that changes no check mark just moves the
      // selection.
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
      // Ids of the label dialog's own controls go to its handler; the rest belongs to the base
      // class.
      if (id >= ID_RESET_CAMERA && id <= ID_MAX_SLIDER) {
        OnDialogEvent(id);
        return;
      }
      ruvoVME::OnEvent(event);
  }
}

// ---------------------------------------------------------------------------
// Labels added and edited through the label dialog

bool ruvoVMELabeledVolume::AskYesNo(const char* title, const char* message)
{
  // Without dialogs the answer is no, so a label that repeats a name or value is not added
  // unasked.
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
  // Fetches what was typed but not yet transferred; without it the label would be made from the
  // old field values.
  if (m_LabelNameCtrl != nullptr && m_LabelNameCtrl->GetValidator() != nullptr) {
    m_LabelNameCtrl->GetValidator()->TransferFromWindow();
  }
  if (m_LabelValueCtrl != nullptr && m_LabelValueCtrl->GetValidator() != nullptr) {
    m_LabelValueCtrl->GetValidator()->TransferFromWindow();
  }
  // Refused before the dialog is closed, so the user can correct the limits. Equal limits are
  // allowed and select a single value.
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
  // A space separates the fields of a label text, so "left lung" becomes "left_lung"; otherwise
  // "lung" would be read as the value.
  std::replace(name.begin(), name.end(), ' ', '_');
  if (name.empty()) {
    name = "no_name";
  }

  ruvoTagItem* tag = LabelsTag();
  // Asks about the first label that shares the name or the value, and once at most: a yes ends the
  // search. A no resets the field concerned and leaves the dialog open.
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
  // The form ParseLabel reads back, for example "bone 2 100 300".
  text.Printf("%s %d %d %d", name.c_str(), m_LabelIntValue, m_Min, m_Max);
  if (m_Dlg != nullptr && m_Dlg->IsModal()) {
    m_Dlg->EndModal(5100);
  }

  if (m_EditMode) {
    // The same index serves the check list and both vectors. An edited label becomes checked, so
    // its effect shows at once.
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
        // The tag still holds the old text, so m_ItemLabel may take the new one only after this
        // loop.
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
      // Writing at the index just past the last component appends the label to the tag.
      tag->SetValue(text, tag->GetNumberOfComponents());
    }
  }
  // Applies the new or changed label, starting again from the source's scalars.
  GenerateLabeledVolume();
}
