/*
 * Builds a mask of 0 and 255 over the voxels of a node's volume in four steps: thresholds per
 * slice, region growing from seeds, a manual mask and a refinement mask. The setters store
 * parameters, raise a changed flag and mark the pipe modified; PreExecute reads the flags, runs
 * the steps concerned in that order and lowers the flags. The steps write m_Final besides their
 * own result, and SetVolume makes m_Final the input of the VTK source. Results exist as image data
 * and as a rectilinear grid, and the volume's type picks the form in use.
 */
#include "ruvoDataPipeCustomSegmentationVolume.h"

#include "ruvoLog.h"
#include "ruvoProgressBarHelper.h"
#include "ruvoVME.h"
#include "ruvoVMEOutput.h"

#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkRectilinearGrid.h>
#include <vtkUnsignedCharArray.h>

#include <itkConnectedThresholdImageFilter.h>
#include <itkImage.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>

namespace {

using ImageType = itk::Image<double, 3>;

// The node's data set, brought up to date; null without one.
vtkDataSet* NodeData(ruvoVME* node)
{
  if (node == nullptr || node->GetOutput() == nullptr) {
    return nullptr;
  }
  ruvoVMEOutput* output = node->GetOutput();
  output->Update();
  return output->GetVTKData();
}

// Point dimensions of image data or a rectilinear grid; false otherwise.
bool Dimensions(vtkDataSet* data, int dims[3])
{
  // SafeDownCast gives null for a null pointer too, so a missing data set ends in false and
  // callers need no check of their own.
  if (vtkImageData* image = vtkImageData::SafeDownCast(data)) {
    image->GetDimensions(dims);
    return true;
  }
  if (vtkRectilinearGrid* grid = vtkRectilinearGrid::SafeDownCast(data)) {
    grid->GetDimensions(dims);
    return true;
  }
  return false;
}

bool SameDimensions(vtkDataSet* a, vtkDataSet* b)
{
  int da[3] = { 0, 0, 0 };
  int db[3] = { 0, 0, 0 };
  // Compared axis by axis: 10x20x5 and 20x10x5 both have 1000 points but do not match.
  return Dimensions(a, da) && Dimensions(b, db) && std::equal(da, da + 3, db);
}

// The point scalars of `data` when it has one value per point, else null.
vtkDataArray* PointScalars(vtkDataSet* data)
{
  if (data == nullptr || data->GetPointData() == nullptr) {
    return nullptr;
  }
  vtkDataArray* scalars = data->GetPointData()->GetScalars();
  // The steps index this array by point number, so a shorter one would be read past its end.
  if (scalars == nullptr || scalars->GetNumberOfTuples() != data->GetNumberOfPoints()) {
    return nullptr;
  }
  return scalars;
}

} // namespace

ruvoDataPipeCustomSegmentationVolume::ruvoDataPipeCustomSegmentationVolume()
{
  // Both forms are made up front, so the steps can DeepCopy into either one without a null check.
  for (Result* result : { &m_Final, &m_Automatic, &m_Manual, &m_Refinement, &m_RegionGrowing }) {
    result->m_Grid = vtkSmartPointer<vtkRectilinearGrid>::New();
    result->m_Image = vtkSmartPointer<vtkImageData>::New();
  }
  // Without an input the base class returns null data until SetVolume accepts a node.
  SetInput(nullptr);
}

ruvoDataPipeCustomSegmentationVolume::~ruvoDataPipeCustomSegmentationVolume()
{
  SetInput(nullptr);
}

// Takes a node if its data is image data or a rectilinear grid. For other nodes, null included, it
// returns 1 and leaves the earlier volume and settings as they were.
int ruvoDataPipeCustomSegmentationVolume::SetVolume(ruvoVME* volume)
{
  vtkDataSet* data = NodeData(volume);
  int dims[3] = { 0, 0, 0 };
  if (data == nullptr || !Dimensions(data, dims)) {
    return 1;
  }
  m_Volume = volume;
  m_VolumeIsGrid = data->IsA("vtkRectilinearGrid") != 0;
  // The source is connected to the m_Final object itself. The steps later fill that same object by
  // DeepCopy, so the connection stays valid while the contents change.
  if (m_VolumeIsGrid) {
    SetInput(m_Final.m_Grid);
  } else {
    SetInput(m_Final.m_Image);
  }
  // Growing is first allowed in the whole volume: 40 slices give 0 to 39. This discards an earlier
  // SetRegionGrowingSliceRange, which therefore has to come after SetVolume.
  m_RegionGrowingFirstSlice = 0;
  m_RegionGrowingLastSlice = std::max(dims[2] - 1, 0);
  m_AutomaticSettingsChanged = true;
  Modified();
  return 0;
}

void ruvoDataPipeCustomSegmentationVolume::SetManualVolumeMask(ruvoVME* mask)
{
  m_ManualVolumeMask = mask;
  // This flag reruns the manual and refinement steps; the automatic and grown results are kept.
  m_ManualMaskChanged = true;
  Modified();
}

void ruvoDataPipeCustomSegmentationVolume::SetRefinementVolumeMask(ruvoVME* mask)
{
  m_RefinementVolumeMask = mask;
  m_RefinementChanged = true;
  Modified();
}

void ruvoDataPipeCustomSegmentationVolume::SetAutomaticSegmentationThresholdModality(int modality)
{
  // With a value other than RANGE the automatic step uses the global thresholds.
  m_ThresholdModality = modality;
  m_AutomaticSettingsChanged = true;
  Modified();
}

void ruvoDataPipeCustomSegmentationVolume::SetUseDoubleThreshold(int useDouble)
{
  m_UseDoubleThreshold = useDouble;
  m_AutomaticSettingsChanged = true;
  Modified();
}

void ruvoDataPipeCustomSegmentationVolume::SetAutomaticSegmentationGlobalThreshold(double lower,
                                                                                   double upper)
{
  m_GlobalLowerThreshold = lower;
  m_GlobalUpperThreshold = upper;
  m_AutomaticSettingsChanged = true;
  Modified();
}

int ruvoDataPipeCustomSegmentationVolume::AddRange(int firstSlice,
                                                   int lastSlice,
                                                   double lowerThreshold,
                                                   double upperThreshold)
{
  // Needs an owner node with available data. The index -1 skips nothing, so the new range is
  // compared with all stored ones. Slices beyond the volume are not refused; they simply match
  // nothing later.
  if (m_VME == nullptr || !m_VME->IsDataAvailable() ||
      CheckNewRange(firstSlice, lastSlice, -1) != 0) {
    return 1;
  }
  m_Ranges.push_back(Range{ firstSlice, lastSlice, lowerThreshold, upperThreshold });
  m_AutomaticSettingsChanged = true;
  Modified();
  return 0;
}

// Checks a range whose two ends are both included, and returns 0 if it is free or 1 after logging
// the reason. skipIndex leaves one stored range out, so that an existing range can be checked
// against the others without clashing with itself.
int ruvoDataPipeCustomSegmentationVolume::CheckNewRange(int firstSlice,
                                                        int lastSlice,
                                                        int skipIndex) const
{
  if (firstSlice > lastSlice) {
    ruvoLogMessage("Lower slice index is higher than upper slice index");
    return 1;
  }
  for (std::size_t i = 0; i < m_Ranges.size(); ++i) {
    if (static_cast<int>(i) == skipIndex) {
      continue;
    }
    const Range& range = m_Ranges[i];
    // An equal first or last slice is already an overlap; it is tested first so that it gets its
    // own message.
    if (range.m_LastSlice == lastSlice || range.m_FirstSlice == firstSlice) {
      ruvoLogMessage("Slice already inserted in the automatic segmentation");
      return 1;
    }
    // Any shared slice, a range inside the other included.
    if (firstSlice <= range.m_LastSlice && range.m_FirstSlice <= lastSlice) {
      // With 5 to 10 stored, 8 to 12 ends here since 8 <= 10 and 5 <= 12, while 11 to 15 passes
      // since 11 > 10.
      ruvoLogMessage("Overlaps of slices range");
      return 1;
    }
  }
  return 0;
}

void ruvoDataPipeCustomSegmentationVolume::RemoveAllRanges()
{
  // With no ranges left, the RANGE modality gives an automatic mask of zeros.
  m_Ranges.clear();
  m_AutomaticSettingsChanged = true;
  Modified();
}

void ruvoDataPipeCustomSegmentationVolume::SetRegionGrowingThresholds(double lower, double upper)
{
  m_RegionGrowingLowerThreshold = lower;
  m_RegionGrowingUpperThreshold = upper;
  // The thresholds share the flag of the seeds: both call for region growing and the steps after
  // it, but not for the automatic step.
  m_SeedsChanged = true;
  Modified();
}

void ruvoDataPipeCustomSegmentationVolume::AddSeed(int i, int j, int k)
{
  // Stored unchecked as voxel indices; RegionGrowingStep leaves out seeds that lie outside the
  // volume.
  m_Seeds.push_back({ i, j, k });
  m_SeedsChanged = true;
  Modified();
}

void ruvoDataPipeCustomSegmentationVolume::RemoveAllSeeds()
{
  m_Seeds.clear();
  m_SeedsChanged = true;
  Modified();
}

void ruvoDataPipeCustomSegmentationVolume::SetRegionGrowingSliceRange(int first, int last)
{
  // Both ends are included. With first above last no slice qualifies, and the grown result equals
  // the automatic one.
  m_RegionGrowingFirstSlice = first;
  m_RegionGrowingLastSlice = last;
  m_SeedsChanged = true;
  Modified();
}

int ruvoDataPipeCustomSegmentationVolume::DeepCopy(ruvoDataPipe* pipe)
{
  if (Superclass::DeepCopy(pipe) != 0) {
    return 1;
  }
  ruvoDataPipeCustomSegmentationVolume* source =
    ruvoDataPipeCustomSegmentationVolume::SafeDownCast(pipe);
  if (source == nullptr) {
    return 1;
  }
  // Going on would let SetVolume reset the slice range before it is copied from this same object.
  if (source == this) {
    return 0;
  }
  // SetVolume comes before the other fields because it resets the region growing slices, which are
  // copied further down. If the node is null or has no usable data, the pointer alone is taken
  // over.
  if (source->m_Volume == nullptr || SetVolume(source->m_Volume) != 0) {
    m_Volume = source->m_Volume;
  }
  m_ManualVolumeMask = source->m_ManualVolumeMask;
  m_RefinementVolumeMask = source->m_RefinementVolumeMask;
  m_UseDoubleThreshold = source->m_UseDoubleThreshold;
  m_ThresholdModality = source->m_ThresholdModality;
  m_GlobalLowerThreshold = source->m_GlobalLowerThreshold;
  m_GlobalUpperThreshold = source->m_GlobalUpperThreshold;
  m_Ranges = source->m_Ranges;
  m_RegionGrowingLowerThreshold = source->m_RegionGrowingLowerThreshold;
  m_RegionGrowingUpperThreshold = source->m_RegionGrowingUpperThreshold;
  m_Seeds = source->m_Seeds;
  m_RegionGrowingFirstSlice = source->m_RegionGrowingFirstSlice;
  m_RegionGrowingLastSlice = source->m_RegionGrowingLastSlice;
  // The results themselves are not copied; the raised flags make the next PreExecute compute them
  // here.
  m_AutomaticSettingsChanged = true;
  m_SeedsChanged = true;
  m_ManualMaskChanged = true;
  m_RefinementChanged = true;
  Modified();
  return 0;
}

vtkDataSet* ruvoDataPipeCustomSegmentationVolume::VolumeForm(const Result& result) const
{
  if (m_Volume == nullptr) {
    return nullptr;
  }
  // Goes by the type noted in SetVolume, so that reading a result does not request the volume's
  // data. Form goes by the data set it is given.
  if (m_VolumeIsGrid) {
    return result.m_Grid;
  }
  return result.m_Image;
}

vtkDataSet* ruvoDataPipeCustomSegmentationVolume::GetAutomaticResult() const
{
  return VolumeForm(m_Automatic);
}

vtkDataSet* ruvoDataPipeCustomSegmentationVolume::GetRegionGrowingResult() const
{
  return VolumeForm(m_RegionGrowing);
}

vtkDataSet* ruvoDataPipeCustomSegmentationVolume::GetManualResult() const
{
  return VolumeForm(m_Manual);
}

vtkDataSet* ruvoDataPipeCustomSegmentationVolume::GetRefinementResult() const
{
  return VolumeForm(m_Refinement);
}

vtkDataSet* ruvoDataPipeCustomSegmentationVolume::GetFinalResult() const
{
  return VolumeForm(m_Final);
}

vtkDataSet* ruvoDataPipeCustomSegmentationVolume::Form(const Result& result,
                                                       vtkDataSet* volume) const
{
  if (volume != nullptr && volume->IsA("vtkRectilinearGrid")) {
    return result.m_Grid;
  }
  return result.m_Image;
}

void ruvoDataPipeCustomSegmentationVolume::StoreResult(vtkDataSet* volume,
                                                       const std::vector<unsigned char>& values,
                                                       Result& result)
{
  // A fresh data set is filled and then deep copied twice. The step's result and m_Final so share
  // no arrays, and the existing objects, one of them the source's input, stay in place.
  vtkNew<vtkUnsignedCharArray> scalars;
  scalars->SetName("SCALARS");
  scalars->SetNumberOfTuples(static_cast<vtkIdType>(values.size()));
  std::copy(values.begin(), values.end(), scalars->GetPointer(0));
  vtkSmartPointer<vtkDataSet> made;
  if (volume->IsA("vtkRectilinearGrid")) {
    made = vtkSmartPointer<vtkRectilinearGrid>::New();
  } else {
    made = vtkSmartPointer<vtkImageData>::New();
  }
  // CopyStructure takes over the dimensions and geometry but not the volume's scalars, so the mask
  // is the one array in the result.
  made->CopyStructure(volume);
  made->GetPointData()->SetScalars(scalars);
  Form(result, volume)->DeepCopy(made);
  Form(m_Final, volume)->DeepCopy(made);
}

void ruvoDataPipeCustomSegmentationVolume::CopyResult(vtkDataSet* volume,
                                                      const Result& source,
                                                      Result& result)
{
  // For a step that adds nothing. Its result still has to be filled, because the next step reads
  // it.
  Form(result, volume)->DeepCopy(Form(source, volume));
  Form(m_Final, volume)->DeepCopy(Form(source, volume));
}

void ruvoDataPipeCustomSegmentationVolume::PreExecute()
{
  if (m_Volume == nullptr) {
    // Dropping the input makes the pipe's data null instead of an outdated mask.
    SetInput(nullptr);
    return;
  }
  vtkDataSet* volume = NodeData(m_Volume);
  int dims[3] = { 0, 0, 0 };
  if (volume == nullptr || !Dimensions(volume, dims) || PointScalars(volume) == nullptr) {
    // Returning before the flags are lowered keeps the pending work for a later pass.
    return;
  }
  const bool any =
    m_AutomaticSettingsChanged || m_SeedsChanged || m_ManualMaskChanged || m_RefinementChanged;
  // A step builds on the stored result of the one before, so a change also reruns what follows.
  // New seeds, for example, leave the thresholds alone but rerun the growing and both masks.
  if (m_AutomaticSettingsChanged) {
    AutomaticStep(volume);
  }
  if (m_AutomaticSettingsChanged || m_SeedsChanged) {
    RegionGrowingStep(volume);
  }
  if (m_AutomaticSettingsChanged || m_SeedsChanged || m_ManualMaskChanged) {
    MaskStep(
      volume, m_ManualVolumeMask, m_RegionGrowing, m_Manual, "Error! Wrong manual volume mask");
  }
  if (any) {
    // The refinement works on what the steps before it left.
    Result previous;
    previous.m_Grid = vtkSmartPointer<vtkRectilinearGrid>::New();
    previous.m_Image = vtkSmartPointer<vtkImageData>::New();
    Form(previous, volume)->DeepCopy(Form(m_Final, volume));
    MaskStep(volume,
             m_RefinementVolumeMask,
             previous,
             m_Refinement,
             "Error! Wrong refinement volume mask");
  }
  // Lowered after the last step, because the conditions above combine several flags.
  m_AutomaticSettingsChanged = false;
  m_SeedsChanged = false;
  m_ManualMaskChanged = false;
  m_RefinementChanged = false;
}

void ruvoDataPipeCustomSegmentationVolume::AutomaticStep(vtkDataSet* volume)
{
  int dims[3] = { 0, 0, 0 };
  Dimensions(volume, dims);
  vtkDataArray* scalars = PointScalars(volume);
  // Points are numbered along x, then y, then z. A 4x3x2 volume has slices of 12 points, and slice
  // 1 covers points 12 to 23.
  const vtkIdType sliceSize = static_cast<vtkIdType>(dims[0]) * dims[1];
  std::vector<unsigned char> values(static_cast<std::size_t>(volume->GetNumberOfPoints()), 0);

  ruvoProgressBarHelper progress(m_VME);
  progress.SetTextMode(false);
  progress.InitProgressBar("");
  for (int k = 0; k < dims[2]; ++k) {
    progress.UpdateProgressBar(k * 100 / dims[2]);
    double lower = m_GlobalLowerThreshold;
    double upper = m_GlobalUpperThreshold;
    if (m_ThresholdModality == RANGE) {
      // CheckNewRange keeps the stored ranges from overlapping, so at most one contains the slice
      // and the first hit is enough.
      auto range = std::find_if(m_Ranges.begin(), m_Ranges.end(), [k](const Range& r) {
        return r.m_FirstSlice <= k && k <= r.m_LastSlice;
      });
      if (range == m_Ranges.end()) {
        // A slice in no range keeps the zeros the mask was created with.
        continue;
      }
      lower = range->m_LowerThreshold;
      upper = range->m_UpperThreshold;
    }
    for (vtkIdType n = k * sliceSize; n < (k + 1) * sliceSize; ++n) {
      const double value = scalars->GetComponent(n, 0);
      // Both bounds are inclusive. With 100 and 200, a value of 250 is outside under the double
      // threshold but inside when the lower one counts alone.
      const bool inside =
        m_UseDoubleThreshold != 0 ? (lower <= value && value <= upper) : value >= lower;
      values[static_cast<std::size_t>(n)] = inside ? 255 : 0;
    }
  }
  StoreResult(volume, values, m_Automatic);
  progress.CloseProgressBar();
}

void ruvoDataPipeCustomSegmentationVolume::RegionGrowingStep(vtkDataSet* volume)
{
  ruvoProgressBarHelper progress(m_VME);
  progress.SetTextMode(false);
  progress.InitProgressBar("");
  int dims[3] = { 0, 0, 0 };
  Dimensions(volume, dims);

  // Seeds outside the volume would index past it: they take no part.
  std::vector<ImageType::IndexType> seeds;
  for (const std::array<int, 3>& seed : m_Seeds) {
    if (seed[0] < 0 || seed[1] < 0 || seed[2] < 0 || seed[0] >= dims[0] || seed[1] >= dims[1] ||
        seed[2] >= dims[2]) {
      ruvoLogMessage("Region growing seed outside the volume ignored");
      continue;
    }
    ImageType::IndexType index;
    index[0] = seed[0];
    index[1] = seed[1];
    index[2] = seed[2];
    seeds.push_back(index);
  }
  if (seeds.empty()) {
    // With no usable seed the automatic result moves on unchanged, and no ITK image is built.
    CopyResult(volume, m_Automatic, m_RegionGrowing);
    progress.CloseProgressBar();
    return;
  }

  progress.UpdateProgressBar(5);
  vtkDataArray* scalars = PointScalars(volume);
  const vtkIdType count = volume->GetNumberOfPoints();
  std::vector<double> grown;
  try {
    ImageType::Pointer image = ImageType::New();
    ImageType::RegionType region;
    ImageType::SizeType size;
    size[0] = static_cast<ImageType::SizeValueType>(dims[0]);
    size[1] = static_cast<ImageType::SizeValueType>(dims[1]);
    size[2] = static_cast<ImageType::SizeValueType>(dims[2]);
    region.SetSize(size);
    image->SetRegions(region);
    image->Allocate();
    // ITK's buffer also runs along x first, so one index serves both arrays.
    double* buffer = image->GetBufferPointer();
    for (vtkIdType n = 0; n < count; ++n) {
      buffer[n] = scalars->GetComponent(n, 0);
    }
    progress.UpdateProgressBar(10);

    using FilterType = itk::ConnectedThresholdImageFilter<ImageType, ImageType>;
    FilterType::Pointer filter = FilterType::New();
    filter->SetLower(m_RegionGrowingLowerThreshold);
    filter->SetUpper(m_RegionGrowingUpperThreshold);
    // The filter writes this value to voxels that are connected to a seed and lie between the two
    // thresholds, and 0 elsewhere. The merge below tests for the same 255.
    filter->SetReplaceValue(255);
    for (const ImageType::IndexType& seed : seeds) {
      filter->AddSeed(seed);
    }
    filter->SetInput(image);
    progress.UpdateProgressBar(15);
    filter->Update();
    ImageType* output = filter->GetOutput();
    // The buffer is read if it covers the whole volume; otherwise grown stays empty and the
    // automatic result is used.
    if (output->GetBufferedRegion().GetNumberOfPixels() == static_cast<std::size_t>(count)) {
      grown.assign(output->GetBufferPointer(), output->GetBufferPointer() + count);
    }
  } catch (const itk::ExceptionObject& e) {
    // itk::ExceptionObject derives from std::exception, so this handler has to come first to be
    // reached.
    ruvoLogMessage("ExceptionObject caught ! %s", e.GetDescription());
    grown.clear();
  } catch (const std::exception& e) {
    ruvoLogMessage("Region growing failed: %s", e.what());
    grown.clear();
  }
  progress.UpdateProgressBar(65);

  vtkDataArray* automatic = PointScalars(Form(m_Automatic, volume));
  if (grown.empty() || automatic == nullptr || automatic->GetNumberOfTuples() != count) {
    // Nothing grown: the automatic result stands.
    CopyResult(volume, m_Automatic, m_RegionGrowing);
    progress.CloseProgressBar();
    return;
  }
  const vtkIdType sliceSize = static_cast<vtkIdType>(dims[0]) * dims[1];
  std::vector<unsigned char> values(static_cast<std::size_t>(count), 0);
  // The filter grew through the whole volume; the slice range limits where its result is merged.
  // With a range of 2 to 4, a grown voxel in slice 3 becomes 255, while one in slice 6 keeps its
  // automatic value.
  for (vtkIdType n = 0; n < count; ++n) {
    const int k = static_cast<int>(n / sliceSize);
    const bool a = automatic->GetComponent(n, 0) == 255;
    if (k < m_RegionGrowingFirstSlice || k > m_RegionGrowingLastSlice) {
      values[static_cast<std::size_t>(n)] = a ? 255 : 0;
    } else {
      values[static_cast<std::size_t>(n)] =
        (a || grown[static_cast<std::size_t>(n)] == 255) ? 255 : 0;
    }
  }
  progress.UpdateProgressBar(85);
  StoreResult(volume, values, m_RegionGrowing);
  progress.CloseProgressBar();
}

// Inverts the voxels of the previous result where the mask holds 255. The manual and refinement
// masks share this code and differ in their arguments and in the message logged for a mask that
// does not fit.
void ruvoDataPipeCustomSegmentationVolume::MaskStep(vtkDataSet* volume,
                                                    ruvoVME* maskNode,
                                                    const Result& previous,
                                                    Result& result,
                                                    const char* message)
{
  // Without a usable mask the data is what the step before gave.
  Form(m_Final, volume)->DeepCopy(Form(previous, volume));
  if (maskNode == nullptr) {
    return;
  }
  vtkDataSet* mask = NodeData(maskNode);
  // NodeData may give null here, which PointScalars passes on as null.
  vtkDataArray* maskValues = PointScalars(mask);
  // The same point count is not enough: the voxels must line up.
  if (maskValues == nullptr || !SameDimensions(volume, mask)) {
    ruvoLogMessage("%s", message);
    return;
  }
  vtkDataArray* before = PointScalars(Form(previous, volume));
  const vtkIdType count = volume->GetNumberOfPoints();
  if (before == nullptr || before->GetNumberOfTuples() != count) {
    return;
  }
  ruvoProgressBarHelper progress(m_VME);
  progress.SetTextMode(false);
  progress.InitProgressBar("");
  std::vector<unsigned char> values(static_cast<std::size_t>(count), 0);
  for (vtkIdType n = 0; n < count; ++n) {
    progress.UpdateProgressBar(static_cast<int>(n * 100 / count));
    // Under a mask value of 255, 0 becomes 255 and 255 becomes 0; other mask values keep the
    // voxel. One mask can thus both add and remove voxels, and the result still holds just 0 and
    // 255.
    const int p = static_cast<int>(before->GetComponent(n, 0));
    values[static_cast<std::size_t>(n)] =
      static_cast<unsigned char>(maskValues->GetComponent(n, 0) == 255 ? 255 - p : p);
  }
  StoreResult(volume, values, result);
  progress.CloseProgressBar();
}
