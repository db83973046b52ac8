#ifndef ruvoAttributeSegmentationVolume_h
#define ruvoAttributeSegmentationVolume_h

#include "ruvoAttribute.h"

#include <array>
#include <vector>

// Settings of a segmentation volume, kept under "SegmentationVolumeData":
// the automatic thresholds (one global pair or one pair per slice range),
// the region-growing thresholds and the region-growing seeds (voxel
// indices).
class ruvoAttributeSegmentationVolume : public ruvoAttribute
{
public:
  ruvoObjectMacro(ruvoAttributeSegmentationVolume, ruvoAttribute);

  // One slice range with its lower and upper threshold.
  struct Range
  {
    int m_StartSlice = 0;
    int m_EndSlice = 0;
    double m_Threshold = 0.0;
    double m_UpperThreshold = 0.0;
  };

  void SetUseDoubleThreshold(int useDouble) { m_UseDoubleThreshold = useDouble; }
  int GetUseDoubleThreshold() const { return m_UseDoubleThreshold; }
  // 0 one global threshold, non-zero one threshold per range.
  void SetAutomaticSegmentationThresholdModality(int modality) { m_ThresholdModality = modality; }
  int GetAutomaticSegmentationThresholdModality() const { return m_ThresholdModality; }
  void SetAutomaticSegmentationGlobalThreshold(double threshold) { m_GlobalThreshold = threshold; }
  double GetAutomaticSegmentationGlobalThreshold() const { return m_GlobalThreshold; }
  void SetAutomaticSegmentationGlobalUpperThreshold(double threshold)
  {
    m_GlobalUpperThreshold = threshold;
  }
  double GetAutomaticSegmentationGlobalUpperThreshold() const { return m_GlobalUpperThreshold; }

  void AddRange(int startSlice, int endSlice, double threshold, double upperThreshold = 0.0);
  void RemoveAllRanges() { m_Ranges.clear(); }
  int GetNumberOfRanges() const { return static_cast<int>(m_Ranges.size()); }
  const std::vector<Range>& GetRanges() const { return m_Ranges; }
  // 1 for an index outside the list; otherwise the range and 0.
  int GetRange(int index, int& startSlice, int& endSlice, double& threshold) const;

  void SetRegionGrowingUpperThreshold(double threshold)
  {
    m_RegionGrowingUpperThreshold = threshold;
  }
  double GetRegionGrowingUpperThreshold() const { return m_RegionGrowingUpperThreshold; }
  void SetRegionGrowingLowerThreshold(double threshold)
  {
    m_RegionGrowingLowerThreshold = threshold;
  }
  double GetRegionGrowingLowerThreshold() const { return m_RegionGrowingLowerThreshold; }

  void AddSeed(int x, int y, int z) { m_Seeds.push_back({ x, y, z }); }
  void RemoveAllSeeds() { m_Seeds.clear(); }
  const std::vector<std::array<int, 3>>& GetSeeds() const { return m_Seeds; }

  // Every field of another segmentation attribute replaces this one's.
  void DeepCopy(const ruvoAttribute* other) override;
  void Print(std::ostream& os, const int indent = 0) const override;

  // The name, the flags and thresholds, then the counted ranges and seeds.
  int InternalStore(ruvoStorageElement* element) override;
  // Replaces the lists by the stored ones; a missing scalar key leaves its
  // field. 1 when a count does not fit the element or a counted range or
  // seed is missing, with the lists left empty.
  int InternalRestore(ruvoStorageElement* element) override;

protected:
  ruvoAttributeSegmentationVolume();
  ~ruvoAttributeSegmentationVolume() override;

private:
  int m_UseDoubleThreshold = 0;
  int m_ThresholdModality = 0;
  double m_GlobalThreshold = 0.0;
  double m_GlobalUpperThreshold = 0.0;
  std::vector<Range> m_Ranges;
  double m_RegionGrowingUpperThreshold = 0.0;
  double m_RegionGrowingLowerThreshold = 0.0;
  std::vector<std::array<int, 3>> m_Seeds;
};

#endif
