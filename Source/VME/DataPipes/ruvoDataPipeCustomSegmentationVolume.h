#ifndef ruvoDataPipeCustomSegmentationVolume_h
#define ruvoDataPipeCustomSegmentationVolume_h

#include "ruvoDataPipeCustom.h"

#include <vtkSmartPointer.h>

#include <array>
#include <vector>

class ruvoVME;
class vtkDataSet;
class vtkImageData;
class vtkRectilinearGrid;

// Custom data pipe of the segmentation volume: turns the data set of a
// volume node (image data or rectilinear grid) into a mask of 0 (outside)
// and 255 (inside) in up to four chained steps, each feeding the next:
//  - automatic: one global threshold, or one threshold per range of slices;
//  - region growing from seed voxels (connected threshold), united with the
//    automatic mask inside the region-growing slice range;
//  - manual mask: where the mask volume is 255 the result is inverted;
//  - refinement mask: the same on top of the manual result.
// Each step keeps its result; the pipe's data is the last result, of the
// volume's kind. Only the step whose settings changed and the steps after
// it run again. The volume and mask nodes are not owned.
class ruvoDataPipeCustomSegmentationVolume : public ruvoDataPipeCustom
{
public:
  ruvoObjectMacro(ruvoDataPipeCustomSegmentationVolume, ruvoDataPipeCustom);

  enum THRESHOLD_MODALITY
  {
    GLOBAL = 0,
    RANGE = 1
  };

  // One slice range of the range modality with its two thresholds.
  struct Range
  {
    int m_FirstSlice = 0;
    int m_LastSlice = 0;
    double m_LowerThreshold = 0.0;
    double m_UpperThreshold = 0.0;
  };

  // The volume to segment. 1, with nothing changed, for null, for a node
  // without data or with data other than image data or a rectilinear grid;
  // otherwise the final result of that kind becomes the pipe's data, the
  // region-growing slice range becomes the whole volume and 0 is returned.
  int SetVolume(ruvoVME* volume);
  ruvoVME* GetVolume() const { return m_Volume; }

  // Mask nodes (null clears them); the steps from theirs on run again.
  void SetManualVolumeMask(ruvoVME* mask);
  ruvoVME* GetManualVolumeMask() const { return m_ManualVolumeMask; }
  void SetRefinementVolumeMask(ruvoVME* mask);
  ruvoVME* GetRefinementVolumeMask() const { return m_RefinementVolumeMask; }

  // Automatic step settings.
  void SetAutomaticSegmentationThresholdModality(int modality);
  int GetAutomaticSegmentationThresholdModality() const { return m_ThresholdModality; }
  // Non-zero: inside when lower <= value <= upper; zero: when value >= lower.
  void SetUseDoubleThreshold(int useDouble);
  int GetUseDoubleThreshold() const { return m_UseDoubleThreshold; }
  void SetAutomaticSegmentationGlobalThreshold(double lower, double upper);
  double GetAutomaticSegmentationGlobalThreshold() const { return m_GlobalLowerThreshold; }
  double GetAutomaticSegmentationGlobalUpperThreshold() const { return m_GlobalUpperThreshold; }

  // Appends a slice range: 1 (nothing added) when the node's data is not
  // available or CheckNewRange refuses it, else 0.
  int AddRange(int firstSlice, int lastSlice, double lowerThreshold, double upperThreshold);
  // 0 when [first, last] is a valid range that overlaps no existing range
  // (the one at `skipIndex` aside), else 1 with the reason logged.
  int CheckNewRange(int firstSlice, int lastSlice, int skipIndex = -1) const;
  void RemoveAllRanges();
  const std::vector<Range>& GetRanges() const { return m_Ranges; }

  // Region-growing settings: the voxel value interval, the seeds (voxel
  // indices) and the slices [first, last] where the grown region is added.
  void SetRegionGrowingThresholds(double lower, double upper);
  double GetRegionGrowingLowerThreshold() const { return m_RegionGrowingLowerThreshold; }
  double GetRegionGrowingUpperThreshold() const { return m_RegionGrowingUpperThreshold; }
  void AddSeed(int i, int j, int k);
  void RemoveAllSeeds();
  const std::vector<std::array<int, 3>>& GetSeeds() const { return m_Seeds; }
  void SetRegionGrowingSliceRange(int first, int last);
  int GetRegionGrowingFirstSlice() const { return m_RegionGrowingFirstSlice; }
  int GetRegionGrowingLastSlice() const { return m_RegionGrowingLastSlice; }

  // Base copy (same class), then every setting: nodes, thresholds, ranges,
  // seeds and the slice range; every step runs again.
  int DeepCopy(ruvoDataPipe* pipe) override;

  // Step results of the volume's kind (null before a volume is set).
  vtkDataSet* GetAutomaticResult() const;
  vtkDataSet* GetRegionGrowingResult() const;
  vtkDataSet* GetManualResult() const;
  vtkDataSet* GetRefinementResult() const;
  vtkDataSet* GetFinalResult() const;

protected:
  ruvoDataPipeCustomSegmentationVolume();
  ~ruvoDataPipeCustomSegmentationVolume() override;

  // Runs the steps whose inputs changed and those after them.
  void PreExecute() override;

  // A grid form and an image form of one result.
  struct Result
  {
    vtkSmartPointer<vtkRectilinearGrid> m_Grid;
    vtkSmartPointer<vtkImageData> m_Image;
  };

  void AutomaticStep(vtkDataSet* volume);
  void RegionGrowingStep(vtkDataSet* volume);
  // Applies `mask` to `previous` into `result` and the final result;
  // without a usable mask the final result is `previous`. The message names
  // the step.
  void MaskStep(vtkDataSet* volume,
                ruvoVME* mask,
                const Result& previous,
                Result& result,
                const char* message);
  // A data set of the volume's kind and structure holding `values` as its
  // unsigned-char scalars "SCALARS", deep-copied into `result` and into the
  // final result.
  void StoreResult(vtkDataSet* volume, const std::vector<unsigned char>& values, Result& result);
  void CopyResult(vtkDataSet* volume, const Result& source, Result& result);
  vtkDataSet* Form(const Result& result, vtkDataSet* volume) const;
  vtkDataSet* VolumeForm(const Result& result) const;

  Result m_Final;
  Result m_Automatic;
  Result m_Manual;
  Result m_Refinement;
  Result m_RegionGrowing;

  bool m_ManualMaskChanged = false;
  bool m_AutomaticSettingsChanged = false;
  bool m_RefinementChanged = false;
  bool m_SeedsChanged = false;

  ruvoVME* m_Volume = nullptr;
  ruvoVME* m_ManualVolumeMask = nullptr;
  ruvoVME* m_RefinementVolumeMask = nullptr;

  int m_UseDoubleThreshold = 0;
  int m_ThresholdModality = GLOBAL;
  double m_GlobalLowerThreshold = 0.0;
  double m_GlobalUpperThreshold = 0.0;
  std::vector<Range> m_Ranges;
  double m_RegionGrowingUpperThreshold = 0.0;
  double m_RegionGrowingLowerThreshold = 0.0;
  std::vector<std::array<int, 3>> m_Seeds;
  int m_RegionGrowingFirstSlice = 0;
  int m_RegionGrowingLastSlice = 0;
  // Kind of the current volume's data: true for a rectilinear grid.
  bool m_VolumeIsGrid = false;
};

#endif
