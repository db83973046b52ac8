#ifndef ruvoOpImporterDicom_h
#define ruvoOpImporterDicom_h

#include "ruvoOp.h"
#include "ruvoString.h"

#include <set>
#include <string>
#include <vector>

namespace gdcm {
class DataSet;
class Tag;
}
class ruvoGUI;
class ruvoGUIDicomSettings;
class ruvoGUIWizard;
class ruvoGUIWizardPageNew;
class ruvoInteractorDICOMImporter;
class ruvoTagArray;
class ruvoVMEVolumeGray;
class vtkActor;
class vtkActor2D;
class vtkDataSet;
class vtkImageData;
class vtkLookupTable;
class vtkPlaneSource;
class vtkPolyDataMapper;
class vtkTextMapper;
class vtkTexture;
class wxListBox;
class wxSlider;
struct ruvoDicomSeries;
struct ruvoDicomSlice;
struct ruvoDicomStudyList;

// Imports a folder of DICOM files (any transfer syntax GDCM decodes) as a
// gray volume or as a group of images. The scan reads only a few header
// values of every file under the folder (listed in sorted order) and groups
// the slices into studies and series; a chosen series is sorted by trigger
// time and position along its normal, its header tags are copied, and its
// slices are decoded, rescaled and stacked in the slice frame, with the
// orientation as the volume's pose. Unevenly spaced slices give a
// rectilinear grid, resampled onto a regular grid when the settings ask.
// The scan's header reads and the build's slice decoding (straight into the
// stack's scalars) run on every thread (ruvoThreads); what each file logs,
// and what GDCM and VTK write to standard error meanwhile, is logged in file
// and slice order afterwards, so the log and the result do not depend on the
// thread count.
//
// A console run calls CreateSliceVTKPipeline, OpenDir,
// SelectSeriesWithMostSlices, ImportDicomTags, CalculateCropExtent and
// BuildVMEVolume in that order, then OpDo. The settings object (m_Setting)
// is the creator's; the study list, tags, preview objects and the output
// are the importer's.
//
// The interactive run (OpRun, never in text mode) asks for a folder and
// leads through the "DICOM Importer" wizard: a load page (study, series,
// slice, output type, with a slice preview) and, unless the settings skip
// it, a crop page (a rectangle drawn on the preview with the crop
// interactor, a slice range, the result's name). Finishing builds the
// volume or the images; OpStop then releases the wizard, its panels, the
// preview objects and the scan, and tells the listener the result. The
// wizard, pages and panels are the importer's; the interaction device
// (m_Mouse) is the application's.
//
// The members are defined by concern: the operation itself here, the
// folder scan and the series choice in ruvoOpImporterDicomScan.cpp, the
// slices, preview, crop and build in ruvoOpImporterDicomBuild.cpp, the
// tags in ruvoOpImporterDicomTags.cpp and the interactive run in
// ruvoOpImporterDicomWizard.cpp.
class ruvoOpImporterDicom : public ruvoOp
{
public:
  ruvoObjectMacro(ruvoOpImporterDicom, ruvoOp);

  // Ids of the interactive run: the crop page's slice range, the wizard's
  // page changes, and the importer's own panel widgets.
  enum
  {
    ID_RANGE_MODIFIED = 12600,
    ID_PAGE_CHANGING = 13233,
    ID_PAGE_CHANGED = 13234,
    ID_STUDY = 13236,
    ID_SERIES = 13237,
    ID_TIME = 13239,
    ID_SLICE = 13240,
    ID_VME_OUTPUT = 13241,
    ID_SHOW_INFO = 13242,
    ID_UPDATE_NAME = 13243
  };

  explicit ruvoOpImporterDicom(const char* label = "Importer DICOM", bool singleVolume = false);
  ~ruvoOpImporterDicom() override;

  ruvoOp* Copy() override;
  // The importer's own 11 x 11 picture.
  const char** GetIcon() override;
  // Puts the output under the input node.
  void OpDo() override;
  // Nothing to undo: the output dies with the importer.
  void OpUndo() override {}
  // False only when single-volume mode is on and the node's tree already
  // holds a gray volume.
  bool Accept(ruvoVME* node) override;
  // Releases the crop interactor, the preview objects, the tags, the scan
  // and (outside text mode) the wizard with its pages and panels, then
  // stops as every operation does (the listener hears the result).
  void OpStop(int result) override;
  // Interactive run: folder dialog, then RunOnFolder. In text mode it only
  // stops with OP_RUN_CANCEL.
  void OpRun() override;
  // The wizard's, the pages' and the panels' events; others go to the
  // listener.
  void OnEvent(ruvoEventBase* event) override;

  // Stacks the selected series' slices ZStart..ZEnd of every frame into a
  // gray volume, the output. OP_RUN_OK, or 1 when nothing can be built
  // (no series, an unreadable or mismatching slice: no volume is made).
  virtual int BuildVMEVolume();
  // One image per slice in a group under the input node (needs the
  // settings object). OP_RUN_OK, or 1 as above.
  virtual int BuildVMEImages();
  // The preview objects; before OpenDir.
  virtual void CreateSliceVTKPipeline();
  // Extra elements a derived importer wants read by ImportDicomTags.
  virtual void RequestExtraTags(std::set<gdcm::Tag>& /*tags*/) {}
  // Stores a derived importer's extra tags.
  virtual void ImportExtraTags(ruvoTagArray* /*tags*/, const gdcm::DataSet& /*dataSet*/) {}
  // Makes the series the one to build: sorts it, sets the range of one
  // frame and shows its first slice.
  virtual void SelectSeries(ruvoDicomSeries* series);
  // Runs the wizard; the build's result, or OP_RUN_CANCEL.
  virtual int RunWizard();

  // The interactive run after the folder choice: wizard, pages, scan and
  // wizard run, ended by OpStop. Not in text mode.
  void RunOnFolder(const char* folder);

  // Scans the folder; false when it holds no usable slice. Then selects the
  // first series of the first study.
  bool OpenDir(const char* folder);
  // Selects the first series with most slices: 0, or 1 when there is none.
  int SelectSeriesWithMostSlices();
  // What the run warns of when the scan set aside files of the selected
  // series (of its SeriesInstanceUID, where the scan could read theirs;
  // files that hold no image aside): how many, and the first with its
  // reason. Empty when there are none.
  std::string GetSetAsideWarning() const;
  // Copies the header tags of the selected series' first slice into the
  // importer's tag array, with "VME_NATURE" = "NATURAL".
  void ImportDicomTags();
  // Crop extent and flag from the preview slice (and crop rectangle).
  void CalculateCropExtent();
  // The result's name from the first slice of the selected series.
  void ComposeVMEName();
  // Loads sorted slice i of the selected series as the preview slice.
  void ShowSlice(int i);
  // The slice's pixels, rescaled, as a new image at its patient position
  // (the caller owns it), or null (the failure logged; warnings are left to
  // the volume, which reads the slice again).
  vtkImageData* ReadSliceImage(const ruvoDicomSlice* slice);

  // The element's bytes up to the first NUL; empty when the data set lacks
  // it or it holds no bytes.
  static ruvoString DicomTagAsString(const gdcm::Tag& tag, const gdcm::DataSet& dataSet);

  // The settings object (not owned); the same as m_Setting.
  void SetSettings(ruvoGUIDicomSettings* settings);
  ruvoGUIDicomSettings* GetSettings() const;

  // Results of the steps.
  ruvoDicomStudyList* GetStudyList() const { return m_StudyList; }
  ruvoDicomSeries* GetSelectedSeries() const { return m_SelectedSeries; }
  ruvoTagArray* GetTagArray() const { return m_TagArray; }
  vtkImageData* GetPreviewSlice() const { return m_SliceImage; }
  const ruvoString& GetOutputName() const { return m_OutputName; }
  int GetZStart() const { return m_ZStart; }
  int GetZEnd() const { return m_ZEnd; }
  void SetZRange(int start, int end)
  {
    m_ZStart = start;
    m_ZEnd = end;
  }
  bool GetCropFlag() const { return m_CropFlag; }
  const int* GetCropExtent() const { return m_CropExtent; }
  // Sets a crop rectangle in slice coordinates (what the crop interactor
  // gives), used by CalculateCropExtent; with `crop` the flag follows it.
  void SetCropBounds(const double bounds[4], bool crop);

  // The interactive objects (null outside an interactive run).
  ruvoGUIWizard* GetWizard() const { return m_Wizard; }
  ruvoGUIWizardPageNew* GetLoadPage() const { return m_LoadPage; }
  ruvoGUIWizardPageNew* GetCropPage() const { return m_CropWizardPage; }
  ruvoInteractorDICOMImporter* GetCropInteractor() const { return m_CropInteractor; }
  vtkActor* GetSliceActor() const { return m_SliceActor; }
  int GetOutputType() const { return m_OutputType; }
  int GetCurrentSlice() const { return m_CurrentSlice; }
  int GetLastShownSlice() const { return m_LastShownSlice; }

  ruvoOpImporterDicom(const ruvoOpImporterDicom&) = delete;
  ruvoOpImporterDicom& operator=(const ruvoOpImporterDicom&) = delete;

protected:
  // Scans the folder tree into a new study list; false when it is empty.
  bool ReadDirectory(const char* folder);
  // The header record of one file, or null (logged).
  ruvoDicomSlice* ReadDicomSlice(const char* fileName);
  // Resamples an unevenly spaced stack onto a regular grid; a new image.
  vtkImageData* ResampleStack(vtkDataSet* grid);
  // Frees the study list, the files the scan set aside and the selection.
  void ClearStudies();
  // True when nothing may be shown (console run or no GUI).
  bool IsTextMode() const;

  // Wizard parts.
  void CreateLoadPage();
  void CreateCropPage();
  // Slider panels of both pages and the load page's output-type panel, for
  // the selected series.
  void CreateSliderPanels();
  void CreateOutputPanel();
  void CreateNamePanel();
  void FillStudyList();
  void FillSeriesList();
  void ChooseStudy(int index);
  void ChooseSeries(int index);
  // The slice (and frame) the sliders name, shown.
  void ShowChosenSlice();
  void OnRangeModified();
  void OnPageChanging();
  void OnPageChanged();
  void UpdatePageWindowing();
  void UpdateGuis();
  void UpdateNextButton();
  // Releases the wizard, its pages and the panels.
  void DestroyWizard();

  vtkLookupTable* m_SliceLookupTable = nullptr;
  vtkPlaneSource* m_SlicePlane = nullptr;
  vtkPolyDataMapper* m_SliceMapper = nullptr;
  vtkTexture* m_SliceTexture = nullptr;
  vtkActor* m_SliceActor = nullptr;
  vtkImageData* m_SliceImage = nullptr;
  vtkActor2D* m_TextActor = nullptr;
  vtkTextMapper* m_TextMapper = nullptr;
  // The interactive run's wizard and its parts.
  ruvoInteractorDICOMImporter* m_CropInteractor = nullptr;
  ruvoGUIWizard* m_Wizard = nullptr;
  ruvoGUIWizardPageNew* m_LoadPage = nullptr;
  ruvoGUIWizardPageNew* m_CropWizardPage = nullptr;
  ruvoGUI* m_LoadSliderGui = nullptr;
  ruvoGUI* m_StudyGui = nullptr;
  ruvoGUI* m_CropSliderGui = nullptr;
  ruvoGUI* m_NameGui = nullptr;
  ruvoGUI* m_OutputGui = nullptr;
  ruvoGUI* m_SeriesGui = nullptr;
  wxListBox* m_StudyListBox = nullptr;
  wxListBox* m_SeriesListBox = nullptr;
  wxSlider* m_LoadSliceSlider = nullptr;
  wxSlider* m_CropSliceSlider = nullptr;

  int m_OutputType = 0;
  int m_NameDescription = 1;
  int m_NamePatient = 1;
  int m_NameSize = 1;
  ruvoString m_OutputName;
  ruvoDicomStudyList* m_StudyList = nullptr;
  // The files the scan set aside whose SeriesInstanceUID it read, in file
  // order: that UID and why (the logged message without "Warning: ").
  struct SetAsideFile
  {
    std::string SeriesInstanceUID;
    std::string Reason;
  };
  std::vector<SetAsideFile> m_SetAside;
  ruvoDicomSeries* m_SelectedSeries = nullptr;
  int m_SelectedStudy = -1;
  int m_ZStart = 0;
  int m_ZEnd = 0;
  int m_CurrentSlice = 2147483647;
  int m_CurrentTime = 0;
  ruvoTagArray* m_TagArray = nullptr;
  double m_SliceBounds[6] = { 0, 0, 0, 0, 0, 0 };
  bool m_CropFlag = false;
  int m_CropExtent[6] = { 0, 0, 0, 0, 0, 0 };
  // Crop rectangle given by the interactive crop (none in a console run).
  bool m_HasCropBounds = false;
  bool m_CropPage = false;
  double m_CropBounds[4] = { 0, 0, 0, 0 };
  int m_ShowInfo = 0;
  int m_LastShownSlice = 0;
  bool m_SingleVolume = false;
  double m_ScalarRange[2] = { 0, 0 };
  double m_Window[2] = { 9.999999680285692e37, -9.999999680285692e37 };
  // The built volume or group, referenced until the importer dies.
  ruvoVME* m_BuiltOutput = nullptr;
};

#endif
