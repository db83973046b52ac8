#ifndef ruvoVMELabeledVolume_h
#define ruvoVMELabeledVolume_h

#include "ruvoVME.h"

#include <vector>

class ruvoGUICheckListBox;
class ruvoGUIDialogPreview;
class ruvoGUIFloatSlider;
class ruvoTagItem;
class ruvoTransform;
class vtkActor;
class vtkDataSet;
class vtkImageData;
class vtkPlaneSource;
class vtkPolyDataMapper;
class vtkProbeFilter;
class vtkTexture;
class vtkWindowLevelLookupTable;
class wxSlider;
class wxTextCtrl;

// A volume shown as a label map. The node links to a volume ("VolumeLink")
// and keeps its own copy of that volume's data (the label copy, served by a
// custom data pipe): every voxel whose linked value lies in the inclusive
// range of a checked label takes that label's value, every other voxel
// -1000; a later checked label wins over an earlier one. The labels are the
// components of the string tag "LABELS", each "name value min max" (names
// hold no spaces; an empty name is "no_name"). Which labels take part is
// chosen in the panel's check list and is not stored: after a restore every
// label is unchecked.
//
// The label copy's scalars are of a type that holds -1000: a source whose
// scalar type cannot (unsigned types, signed char) gets the smallest signed
// type that holds both its range and -1000 (short, int or a 64-bit integer;
// double beyond that). Label values are clamped into that type.
//
// Labels are added and edited in a modal "Insert Label" preview dialog
// whose slice preview paints the voxels of the label's range red.
class ruvoVMELabeledVolume : public ruvoVME
{
public:
  ruvoObjectMacro(ruvoVMELabeledVolume, ruvoVME);

  // Owner IDs of the panel (13236 to 13239) and of the label dialog (13240
  // to 13252).
  enum LABELED_VOLUME_WIDGET_ID
  {
    ID_INSERT_LABEL = ID_LAST,
    ID_REMOVE_LABEL,
    ID_EDIT_LABEL,
    ID_LABELS,
    ID_RESET_CAMERA,
    ID_SLICE,
    ID_SLICE_SLIDER,
    ID_SLICE_NEXT,
    ID_SLICE_PREV,
    ID_OK,
    ID_CANCEL,
    ID_LABEL_NAME,
    ID_LABEL_VALUE,
    ID_MIN,
    ID_MAX,
    ID_MIN_SLIDER,
    ID_MAX_SLIDER
  };

  // Value of every voxel outside the checked labels.
  static constexpr int UNLABELED = -1000;

  // The volume picture.
  static const char* const* GetIcon();

  // The linked node's answer; false without a link.
  bool IsDataAvailable() override;
  // Static: no time stamps.
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override;
  // The transform takes the matrix; the node is marked modified.
  void SetMatrix(const ruvoMatrix& matrix) override;
  // The node copy, then the other's link (initialising the copy from it)
  // and its pose; 1 when the node copy fails.
  int DeepCopy(ruvoVME* source) override;
  // The node comparison, equal poses and the same linked node.
  bool Equals(ruvoVME* other) override;
  ruvoGUI* CreateGui() override;
  void OnEvent(ruvoEventBase* event) override;

  int InternalStore(ruvoStorageElement* parent) override;
  // Labels are dropped from the panel and the copy is made again from the
  // link at the next update; 1 when "Transform" is missing.
  int InternalRestore(ruvoStorageElement* node) override;

  // Copies the linked volume's data into the label copy (all -1000), makes
  // the "LABELS" tag when missing and gives the output the copied material.
  // Nothing without a link.
  void InitializeFromLink();
  // The label copy takes the linked volume's values again (all -1000 when
  // the link is gone).
  void ResetLabels();
  // Rebuilds the label map from the checked labels.
  virtual void GenerateLabeledVolume();

  // The label copy (null before the node is initialised from a link).
  vtkDataSet* GetLabeledData() const { return m_Dataset; }
  ruvoTransform* GetTransform() const { return m_Transform; }
  // The label texts in check-list order and their checked flags.
  const std::vector<ruvoString>& GetLabels() const { return m_LabelNameVector; }
  const std::vector<bool>& GetCheckedLabels() const { return m_CheckedVector; }
  ruvoGUICheckListBox* GetCheckListBox() const { return m_LabelCheckBox; }
  // The label dialog of the last add or edit (null before the first).
  ruvoGUIDialogPreview* GetDialog() const { return m_Dlg; }
  // The texture of the dialog's slice preview and its highlight table.
  vtkTexture* GetPreviewTexture() const { return m_Texture; }
  vtkWindowLevelLookupTable* GetHighlightLut() const { return m_LutSlice; }

protected:
  ruvoVMELabeledVolume();
  ~ruvoVMELabeledVolume() override;

  // A linked node not yet initialised copies its link's data first (the
  // custom pipe runs no update while it has no input).
  void InternalPreUpdate() override;
  void InternalUpdate() override;

  // Add and Remove/Edit follow `enable` (the latter two only with a link
  // and at least one label).
  void EnableWidgets(bool enable);
  // Builds the label dialog and its preview.
  void CreateOpDialog();
  void DeleteOpDialog();
  void CreateSlicePipeline();
  void UpdateSlice();
  void UpdateLut();
  // On "ok": checks the range and the name and value, then adds or edits.
  void UpdateLabel();
  void OnDialogEvent(int id);
  // Asks a Yes/No question; No without a GUI.
  bool AskYesNo(const char* title, const char* message);
  // The "LABELS" tag, or null.
  ruvoTagItem* LabelsTag();
  // The data of the linked volume, brought up to date, or null.
  vtkDataSet* LinkedData();

  // Label dialog controls.
  wxTextCtrl* m_MinText = nullptr;
  wxTextCtrl* m_MaxText = nullptr;
  wxTextCtrl* m_LabelNameCtrl = nullptr;
  wxTextCtrl* m_LabelValueCtrl = nullptr;
  wxSlider* m_MinSlider = nullptr;
  wxSlider* m_MaxSlider = nullptr;

  // Editing state of the label dialog.
  int m_DataMin = 0;
  int m_DataMax = 0;
  int m_Min = 0;
  int m_Max = 0;
  int m_MinMin = 0;
  int m_MinMax = 0;
  int m_MaxMin = 0;
  int m_MaxMax = 0;
  int m_MinValue = 0;
  int m_MaxValue = 0;
  int m_ItemSelected = -1;
  int m_LabelIntValue = 1;
  bool m_EditMode = false;
  bool m_VolumeLinked = false;

  // Labels in check-list order with their checked flags; the next item ID.
  std::vector<ruvoString> m_LabelNameVector;
  std::vector<bool> m_CheckedVector;
  int m_CheckListId = 0;

  ruvoGUICheckListBox* m_LabelCheckBox = nullptr;
  ruvoGUIDialogPreview* m_Dlg = nullptr;
  ruvoGUIFloatSlider* m_SliceSlider = nullptr;
  ruvoVME* m_Link = nullptr;
  ruvoTransform* m_Transform = nullptr;

  ruvoString m_LabelNameValue;
  ruvoString m_LabelValueValue;

  // Slice preview.
  double m_Pos = 0.0;
  double m_SliceMin = 0.0;
  double m_SliceMax = 0.0;
  double m_SliceStep = 1.0;
  double m_Bounds[6] = { 0, 0, 0, 0, 0, 0 };
  double m_Center[3] = { 0, 0, 0 };

  ruvoString m_ItemLabel;

  vtkWindowLevelLookupTable* m_Lut = nullptr;
  vtkWindowLevelLookupTable* m_LutSlice = nullptr;
  vtkImageData* m_Slice = nullptr;
  vtkProbeFilter* m_ProbeFilter = nullptr;
  vtkTexture* m_Texture = nullptr;
  vtkPlaneSource* m_SlicePlane = nullptr;
  vtkPolyDataMapper* m_SliceMapper = nullptr;
  vtkActor* m_SliceActor = nullptr;

  vtkDataSet* m_Dataset = nullptr;
};

#endif
