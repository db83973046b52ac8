#ifndef ruvoVMESegmentationVolume_h
#define ruvoVMESegmentationVolume_h

#include "ruvoVME.h"

class ruvoAttributeSegmentationVolume;
class ruvoDataPipeCustomSegmentationVolume;
class ruvoTransform;

// A volume node whose data is a 0/255 mask computed by its segmentation
// pipe from the linked volume ("Volume") and an optional manual mask
// ("ManualVolumeMask"), with the settings kept in its attribute
// "SegmentationVolumeData". The node is static: its pose is one transform.
class ruvoVMESegmentationVolume : public ruvoVME
{
public:
  ruvoObjectMacro(ruvoVMESegmentationVolume, ruvoVME);

  // Owner id of the panel's volume button.
  enum SEGMENTATION_VOLUME_WIDGET_ID
  {
    ID_VOLUME_LINK = 13236
  };

  // The volume picture.
  static const char* const* GetIcon();

  // True for volume nodes, the only ones the "Volume" link takes.
  static bool AcceptVolume(ruvoVME* node);

  // The pipe's SetVolume first: 1, with the link unchanged, when it
  // refuses; otherwise the "Volume" link is set and 0 returned.
  int SetVolumeLink(ruvoVME* volume);
  ruvoVME* GetVolumeLink() { return GetLink("Volume"); }
  // The "ManualVolumeMask" link (null removes it), handed to the pipe.
  void SetManualVolumeMaskLink(ruvoVME* mask);
  ruvoVME* GetManualVolumeMaskLink() { return GetLink("ManualVolumeMask"); }

  // The "SegmentationVolumeData" attribute, made and attached when
  // missing. Never null.
  ruvoAttributeSegmentationVolume* GetSegmentationVolumeAttribute();
  // The data pipe (null only while none is bound).
  ruvoDataPipeCustomSegmentationVolume* GetSegmentationPipe() const;

  // Hands the links and the attribute's settings to the pipe.
  void ConfigurePipe();

  // Only another segmentation volume is copied.
  bool CanCopy(ruvoVME* source) override;
  int DeepCopy(ruvoVME* other) override;
  // The node comparison (pose included), the same volume and the same mask.
  bool Equals(ruvoVME* other) override;
  void SetMatrix(const ruvoMatrix& matrix) override;
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override { timeStamps.clear(); }
  bool IsDataAvailable() override;
  ruvoVMEOutput* GetOutput() override;
  ruvoString GetVisualPipe() override;
  // The node panel and a button showing the linked volume's name.
  ruvoGUI* CreateGui() override;
  // The button of the node's own panel asks up the tree for a volume
  // (VME_CHOOSE with AcceptVolume) and links the answer.
  void OnEvent(ruvoEventBase* event) override;

  // The node, then its pose under "Transform" (required on restore).
  int InternalStore(ruvoStorageElement* parent) override;
  int InternalRestore(ruvoStorageElement* node) override;

protected:
  ruvoVMESegmentationVolume();
  ~ruvoVMESegmentationVolume() override;

  int InternalInitialize() override;
  void InternalPreUpdate() override;
  void InternalUpdate() override;
  // Binds the linked volume when the pipe holds another.
  void FollowVolumeLink();

  ruvoString m_VolumeName;
  ruvoTransform* m_Transform = nullptr;
};

#endif
