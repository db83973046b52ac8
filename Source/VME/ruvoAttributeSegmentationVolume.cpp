/*
 * Keeps the settings of a segmentation volume and moves them between objects, a text dump and a
 * storage element. Scalars are stored under fixed keys, while each list becomes a count followed
 * by keys numbered from 0, so storing and restoring must agree on the key names. Restoring runs in
 * stages: base part, emptied lists, scalars, ranges, then seeds. The double-threshold flag has to
 * be read before the ranges, because it decides whether upper thresholds are read. A refused list
 * leaves both lists empty, but scalars read by then keep their new values.
 */
#include "ruvoAttributeSegmentationVolume.h"

#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoStorageElement.h"

#include <string>

namespace {

// UTF-8 bytes of the degree sign, printed after the number of a range or seed.
const char* const kDegree = "\xC2\xB0";

// A stored count is usable when it is not negative and each counted entry
// can have its child element.
bool CheckCount(ruvoStorageElement* element, const char* key, int count)
{
  // One child per entry is a loose bound, since a range is stored as three children, but it stops
  // a damaged count before the loop starts: with 12 children a count of 500 is refused, while 0
  // passes and means an empty list.
  if (count >= 0 && count <= static_cast<int>(element->GetChildren().size())) {
    return true;
  }
  ruvoLogMessage("Segmentation settings refused: \"%s\" is %d", key, count);
  return false;
}

// The child `name` as an integer or a double; the value is kept when the
// child is missing.
void RestoreIfPresent(ruvoStorageElement* element, const char* name, int& value)
{
  if (element->FindNestedElement(name) != nullptr) {
    element->RestoreInteger(name, value);
  }
}

// The type of the field passed in picks the overload, so changing a field from int to double also
// changes how its key is read.
void RestoreIfPresent(ruvoStorageElement* element, const char* name, double& value)
{
  if (element->FindNestedElement(name) != nullptr) {
    element->RestoreDouble(name, value);
  }
}

// Builds the key of one list entry: "RANGE_" and 0 give "RANGE_0". Callers pass c_str() of the
// returned temporary, which lives until the full expression ends.
std::string Indexed(const char* prefix, int i)
{
  return std::string(prefix) + std::to_string(i);
}

} // namespace

ruvoAttributeSegmentationVolume::ruvoAttributeSegmentationVolume()
{
  m_Name = "SegmentationVolumeData";
}

ruvoAttributeSegmentationVolume::~ruvoAttributeSegmentationVolume() = default;

void ruvoAttributeSegmentationVolume::AddRange(int startSlice,
                                               int endSlice,
                                               double threshold,
                                               double upperThreshold)
{
  // Order, overlap and a start after the end are not checked; the position in the list becomes the
  // index used by GetRange and by the stored keys.
  m_Ranges.push_back(Range{ startSlice, endSlice, threshold, upperThreshold });
}

int ruvoAttributeSegmentationVolume::GetRange(int index,
                                              int& startSlice,
                                              int& endSlice,
                                              double& threshold) const
{
  // The sign is tested before the cast to size_t below, where -1 would become a huge index. On
  // refusal the output arguments stay untouched.
  if (index < 0 || index >= static_cast<int>(m_Ranges.size())) {
    return 1;
  }
  const Range& range = m_Ranges[static_cast<std::size_t>(index)];
  startSlice = range.m_StartSlice;
  endSlice = range.m_EndSlice;
  threshold = range.m_Threshold;
  return 0;
}

void ruvoAttributeSegmentationVolume::DeepCopy(const ruvoAttribute* other)
{
  const ruvoAttributeSegmentationVolume* source =
    ruvoAttributeSegmentationVolume::SafeDownCast(other);
  // Checked before the base copy, so an attribute of another class changes nothing here, not even
  // the name.
  if (source == nullptr || source == this) {
    return;
  }
  ruvoAttribute::DeepCopy(other);
  m_UseDoubleThreshold = source->m_UseDoubleThreshold;
  m_ThresholdModality = source->m_ThresholdModality;
  m_GlobalThreshold = source->m_GlobalThreshold;
  m_GlobalUpperThreshold = source->m_GlobalUpperThreshold;
  m_Ranges = source->m_Ranges;
  m_RegionGrowingUpperThreshold = source->m_RegionGrowingUpperThreshold;
  m_RegionGrowingLowerThreshold = source->m_RegionGrowingLowerThreshold;
  m_Seeds = source->m_Seeds;
}

void ruvoAttributeSegmentationVolume::Print(std::ostream& os, const int indent) const
{
  ruvoAttribute::Print(os, indent);
  const ruvoIndent ind(indent);
  os << ind << "SegmentationVolumeData:\n";
  os << ind << "AutomaticSegmentationThresholdModality: "
     << (m_ThresholdModality == 0 ? "GLOBAL" : "RANGE") << "\n";
  os << ind << (m_UseDoubleThreshold != 0 ? "Double threshold active" : "Single threshold active")
     << "\n";
  os << ind << "Global Threshold: " << m_GlobalThreshold << "\n";
  for (std::size_t i = 0; i < m_Ranges.size(); ++i) {
    const Range& range = m_Ranges[i];
    // Printed numbers start at 1 and stored keys at 0: the range shown as 1 is kept under RANGE_0.
    os << ind << "Range " << i + 1 << kDegree << ":\n";
    os << ind << "Start Slice " << range.m_StartSlice << "\n";
    os << ind << "End Slice " << range.m_EndSlice << "\n";
    if (m_UseDoubleThreshold != 0) {
      os << ind << "Threshold " << range.m_Threshold << "\n";
    }
  }
  os << ind << "Region Growing Upper Threshold: " << m_RegionGrowingUpperThreshold << "\n";
  os << ind << "Region Growing Lower Threshold: " << m_RegionGrowingLowerThreshold << "\n";
  for (std::size_t i = 0; i < m_Seeds.size(); ++i) {
    os << ind << "Seed " << i + 1 << kDegree << ":\n";
    os << ind << "x " << m_Seeds[i][0] << "\n";
    os << ind << "y " << m_Seeds[i][1] << "\n";
    os << ind << "z " << m_Seeds[i][2] << "\n";
  }
}

int ruvoAttributeSegmentationVolume::InternalStore(ruvoStorageElement* element)
{
  if (ruvoAttribute::InternalStore(element) != 0) {
    return 1;
  }
  element->StoreInteger("AUTOMATIC_SEGMENTATION_THRESHOLD_MODALITY", m_ThresholdModality);
  element->StoreInteger("USE_DOUBLE_THRESHOLD", m_UseDoubleThreshold);
  element->StoreDouble("AUTOMATIC_SEGMENTATION_GLOBAL_THRESHOLD", m_GlobalThreshold);
  element->StoreDouble("AUTOMATIC_SEGMENTATION_GLOBAL_UPPER_THRESHOLD", m_GlobalUpperThreshold);
  // The count tells the restore how many numbered keys to ask for. Two ranges give NUM_OF_RANGES
  // 2, then RANGE_0, THRESHOLD_0, UPPER_THRESHOLD_0 and the same three keys ending in 1.
  element->StoreInteger("NUM_OF_RANGES", static_cast<int>(m_Ranges.size()));
  for (std::size_t i = 0; i < m_Ranges.size(); ++i) {
    const int index = static_cast<int>(i);
    const int slices[2] = { m_Ranges[i].m_StartSlice, m_Ranges[i].m_EndSlice };
    element->StoreVectorN(Indexed("RANGE_", index).c_str(), slices, 2);
    element->StoreDouble(Indexed("THRESHOLD_", index).c_str(), m_Ranges[i].m_Threshold);
    element->StoreDouble(Indexed("UPPER_THRESHOLD_", index).c_str(), m_Ranges[i].m_UpperThreshold);
  }
  element->StoreDouble("REGION_GROWING_UPPER_THRESHOLD", m_RegionGrowingUpperThreshold);
  element->StoreDouble("REGION_GROWING_LOWER_THRESHOLD", m_RegionGrowingLowerThreshold);
  element->StoreInteger("NUM_OF_SEEDS", static_cast<int>(m_Seeds.size()));
  for (std::size_t i = 0; i < m_Seeds.size(); ++i) {
    element->StoreVectorN(Indexed("SEED_", static_cast<int>(i)).c_str(), m_Seeds[i].data(), 3);
  }
  return 0;
}

int ruvoAttributeSegmentationVolume::InternalRestore(ruvoStorageElement* element)
{
  if (ruvoAttribute::InternalRestore(element) != 0) {
    return 1;
  }
  // Restoring twice gives the same lists, not two copies of them.
  m_Ranges.clear();
  m_Seeds.clear();

  RestoreIfPresent(element, "AUTOMATIC_SEGMENTATION_THRESHOLD_MODALITY", m_ThresholdModality);
  // An element without this key counts as single-threshold: the flag is forced to 0 instead of
  // keeping its earlier value, because it steers the reads of the upper thresholds below.
  if (element->FindNestedElement("USE_DOUBLE_THRESHOLD") == nullptr) {
    ruvoLogMessage("Old file version loaded  for retro-compatility please save it again");
    m_UseDoubleThreshold = 0;
  } else {
    element->RestoreInteger("USE_DOUBLE_THRESHOLD", m_UseDoubleThreshold);
  }
  RestoreIfPresent(element, "AUTOMATIC_SEGMENTATION_GLOBAL_THRESHOLD", m_GlobalThreshold);
  if (m_UseDoubleThreshold != 0) {
    RestoreIfPresent(
      element, "AUTOMATIC_SEGMENTATION_GLOBAL_UPPER_THRESHOLD", m_GlobalUpperThreshold);
  }

  // Starting at 0 makes a missing count mean an empty list.
  int ranges = 0;
  RestoreIfPresent(element, "NUM_OF_RANGES", ranges);
  if (!CheckCount(element, "NUM_OF_RANGES", ranges)) {
    return 1;
  }
  for (int i = 0; i < ranges; ++i) {
    int slices[2] = { 0, 0 };
    // The slice pair is the required part of a range. The lookup comes first, so the read is
    // skipped for a missing child.
    if (element->FindNestedElement(Indexed("RANGE_", i).c_str()) == nullptr ||
        element->RestoreVectorN(Indexed("RANGE_", i).c_str(), slices, 2) != 0) {
      ruvoLogMessage("Segmentation settings refused: range %d is missing", i);
      // Drops the ranges read so far, so that no partial list remains; the seeds are still empty
      // at this point.
      m_Ranges.clear();
      return 1;
    }
    Range range;
    range.m_StartSlice = slices[0];
    range.m_EndSlice = slices[1];
    RestoreIfPresent(element, Indexed("THRESHOLD_", i).c_str(), range.m_Threshold);
    // With a single threshold a stored upper value is skipped and the range keeps the 0 it was
    // built with.
    if (m_UseDoubleThreshold != 0) {
      RestoreIfPresent(element, Indexed("UPPER_THRESHOLD_", i).c_str(), range.m_UpperThreshold);
    }
    m_Ranges.push_back(range);
  }

  RestoreIfPresent(element, "REGION_GROWING_UPPER_THRESHOLD", m_RegionGrowingUpperThreshold);
  RestoreIfPresent(element, "REGION_GROWING_LOWER_THRESHOLD", m_RegionGrowingLowerThreshold);

  int seeds = 0;
  RestoreIfPresent(element, "NUM_OF_SEEDS", seeds);
  if (!CheckCount(element, "NUM_OF_SEEDS", seeds)) {
    // The ranges were complete by now, yet they go too, so that a failure leaves both lists empty.
    m_Ranges.clear();
    return 1;
  }
  for (int i = 0; i < seeds; ++i) {
    std::array<int, 3> seed = { 0, 0, 0 };
    // A gap ends the restore: with a count of 3 and SEED_1 absent, SEED_0 is dropped as well and 1
    // is returned.
    if (element->FindNestedElement(Indexed("SEED_", i).c_str()) == nullptr ||
        element->RestoreVectorN(Indexed("SEED_", i).c_str(), seed.data(), 3) != 0) {
      ruvoLogMessage("Segmentation settings refused: seed %d is missing", i);
      m_Ranges.clear();
      m_Seeds.clear();
      return 1;
    }
    m_Seeds.push_back(seed);
  }
  return 0;
}
