/*
 * Turns 8- and 16-bit scalar images into RGB bytes in two stages. RequestData first makes sure
 * that GradientCache holds a gradient magnitude for each voxel of the requested extent, then hands
 * over to the threaded base class, which calls ThreadedRequestData. MapVoxels there combines the
 * voxel value, the cached gradient and the chosen widget. The mapping reads the cache without
 * checking it, so the fill has to come first, and both stages must agree on GradientCacheExtent
 * and voxel order.
 */
#include "vtkRUVOImageMapToWidgetColors.h"

#include "vtkRUVOTransferFunction2D.h"

#include <vtkDataArray.h>
#include <vtkDataSetAttributes.h>
#include <vtkImageData.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkStreamingDemandDrivenPipeline.h>

#include <algorithm>
#include <cmath>

vtkStandardNewMacro(vtkRUVOImageMapToWidgetColors);
vtkCxxSetObjectMacro(vtkRUVOImageMapToWidgetColors, TransferFunction, vtkRUVOTransferFunction2D);

namespace {
// Keep this list in step with the cases in ThreadedRequestData: one guards the gradient pass, the
// other the mapping.
bool IsSupportedType(int type)
{
  return type == VTK_SIGNED_CHAR || type == VTK_CHAR || type == VTK_UNSIGNED_CHAR ||
         type == VTK_SHORT || type == VTK_UNSIGNED_SHORT;
}

// One axis of the gradient: central differences inside, one-sided at the
// ends, 0 along an axis of one voxel.
template<class T>
double AxisDerivative(const T* p, vtkIdType step, int index, int first, int last, double spacing)
{
  // A single slice has no neighbour to read along this axis, and its derivative counts as 0.
  if (last <= first) {
    return 0.0;
  }
  if (index == first) {
    return (double(p[step]) - double(p[0])) / spacing;
  }
  if (index == last) {
    return (double(p[0]) - double(p[-step])) / spacing;
  }
  // The step counts scalars, not bytes, since p is typed. For values 10, 14, 20 at spacing 2 the
  // results are 2 at the first, 10 / 4 = 2.5 in the middle and 3 at the last.
  return (double(p[step]) - double(p[-step])) / (2.0 * spacing);
}
} // namespace

vtkRUVOImageMapToWidgetColors::vtkRUVOImageMapToWidgetColors()
{
  // The cache is filled in one pass and read in voxel order.
  this->SetNumberOfThreads(1);
  this->EnableSMP = false;
  this->SetOutputFormatToRGB();
}

vtkRUVOImageMapToWidgetColors::~vtkRUVOImageMapToWidgetColors()
{
  // Setting null releases the reference taken by the object setter.
  this->SetTransferFunction(nullptr);
}

vtkMTimeType vtkRUVOImageMapToWidgetColors::GetMTime()
{
  vtkMTimeType t = this->Superclass::GetMTime();
  if (this->TransferFunction) {
    // The pipeline compares this time with that of the last output, so an edit inside the function
    // re-runs the filter although none of its own setters was called.
    t = std::max(t, this->TransferFunction->GetMTime());
  }
  return t;
}

int vtkRUVOImageMapToWidgetColors::RequestInformation(vtkInformation* /*request*/,
                                                      vtkInformationVector** /*inputVector*/,
                                                      vtkInformationVector* outputVector)
{
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  // The base class allocates the output from this information, and MapVoxels writes exactly three
  // bytes per voxel.
  vtkDataObject::SetPointDataActiveScalarInfo(outInfo, VTK_UNSIGNED_CHAR, 3);
  return 1;
}

int vtkRUVOImageMapToWidgetColors::RequestData(vtkInformation* request,
                                               vtkInformationVector** inputVector,
                                               vtkInformationVector* outputVector)
{
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  vtkImageData* output = vtkImageData::SafeDownCast(outInfo->Get(vtkDataObject::DATA_OBJECT()));
  vtkImageData* input = vtkImageData::GetData(inputVector[0]);
  if (!output || !input) {
    return 0;
  }
  if (this->DataWasPassed) {
    output->GetPointData()->SetScalars(nullptr);
    this->DataWasPassed = 0;
  }

  int extent[6];
  outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_EXTENT(), extent);
  // An inverted range such as 0 to -1 counts as 0 voxels. The first factor is widened so that the
  // product is not computed in int.
  const vtkIdType n = vtkIdType(std::max(0, extent[1] - extent[0] + 1)) *
                      std::max(0, extent[3] - extent[2] + 1) *
                      std::max(0, extent[5] - extent[4] + 1);

  const int type = input->GetScalarType();
  // Window, level and widget are absent from this test: changing them re-runs the filter but keeps
  // the gradients. A newer input or a different extent forces a refill.
  const bool cacheValid = !this->GradientCache.empty() && this->GradientCacheSize >= n &&
                          this->GradientCacheTime.GetMTime() >= input->GetMTime() &&
                          std::equal(extent, extent + 6, this->GradientCacheExtent);
  if (!cacheValid) {
    if (!IsSupportedType(type)) {
      vtkErrorMacro(<< "Execute: Unknown ScalarType");
      return 1;
    }
    // The buffer only grows. A smaller extent uses the front of it, which works because positions
    // are computed from GradientCacheExtent and not from the buffer's size.
    if (this->GradientCacheSize < n) {
      this->GradientCache.assign(size_t(n), 0.0);
      this->GradientCacheSize = int(n);
    }
    // ComputeGradients reads its loop bounds from this member, so it must be set before the call.
    std::copy(extent, extent + 6, this->GradientCacheExtent);
    switch (type) {
      vtkTemplateMacro(this->ComputeGradients(input, static_cast<VTK_TT*>(nullptr)));
    }
    // Stamped after the fill, so the cache counts as newer than the input it was made from.
    this->GradientCacheTime.Modified();
    ++this->GradientPasses;
  }
  // This skips the direct parent vtkImageMapToColors, whose version works with a lookup table, and
  // goes to the class that allocates the output and runs ThreadedRequestData.
  return this->vtkThreadedImageAlgorithm::RequestData(request, inputVector, outputVector);
}

template<class T>
void vtkRUVOImageMapToWidgetColors::ComputeGradients(vtkImageData* input, const T* /*type*/)
{
  const int* e = this->GradientCacheExtent;
  // Neighbours are limited by the input's extent, not the cached one, so the border of a smaller
  // request still gets central differences where the input has data beyond it.
  const int* in = input->GetExtent();
  double spacing[3];
  input->GetSpacing(spacing);
  vtkIdType inc[3];
  input->GetIncrements(inc);
  double* g = this->GradientCache.data();
  // The magnitudes are stored with i running fastest, then j, then k; the offset formula in
  // MapVoxels depends on this order.
  for (int k = e[4]; k <= e[5]; ++k) {
    for (int j = e[2]; j <= e[3]; ++j) {
      for (int i = e[0]; i <= e[1]; ++i) {
        const T* p = static_cast<const T*>(input->GetScalarPointer(i, j, k));
        const double gx = AxisDerivative(p, inc[0], i, in[0], in[1], spacing[0]);
        const double gy = AxisDerivative(p, inc[1], j, in[2], in[3], spacing[1]);
        const double gz = AxisDerivative(p, inc[2], k, in[4], in[5], spacing[2]);
        *g++ = std::sqrt(gx * gx + gy * gy + gz * gz);
      }
    }
  }
}

void vtkRUVOImageMapToWidgetColors::ThreadedRequestData(vtkInformation* /*request*/,
                                                        vtkInformationVector** /*inputVector*/,
                                                        vtkInformationVector* /*outputVector*/,
                                                        vtkImageData*** inData,
                                                        vtkImageData** outData,
                                                        int outExt[6],
                                                        int /*threadId*/)
{
  vtkImageData* input = inData[0][0];
  switch (input->GetScalarType()) {
    case VTK_CHAR:
    case VTK_SIGNED_CHAR:
    case VTK_UNSIGNED_CHAR:
    case VTK_SHORT:
    case VTK_UNSIGNED_SHORT:
      // The outer cases restrict the macro, which would otherwise expand to further scalar types,
      // to those that RequestData accepts.
      switch (input->GetScalarType()) {
        vtkTemplateMacro(this->MapVoxels(input, outData[0], outExt, static_cast<VTK_TT*>(nullptr)));
      }
      break;
    default:
      vtkErrorMacro(<< "Execute: Unknown ScalarType");
  }
}

template<class T>
void vtkRUVOImageMapToWidgetColors::MapVoxels(vtkImageData* input,
                                              vtkImageData* output,
                                              const int extent[6],
                                              const T* /*type*/)
{
  TransferFunction2DWidget widget;
  // With no function or an index out of range, red stays 0 and only the grey is shown.
  const bool hasWidget = this->TransferFunction && this->WidgetIndex >= 0 &&
                         this->WidgetIndex < this->TransferFunction->GetNumberOfWidgets();
  if (hasWidget) {
    widget = this->TransferFunction->GetWidget(this->WidgetIndex);
    // Done once per call, ahead of the loops, so that the voxels share the same prepared widget.
    vtkRUVOTransferFunction2D::UpdateWidgetCoefficients(widget);
  }
  const int* c = this->GradientCacheExtent;
  const vtkIdType cx = c[1] - c[0] + 1;
  const vtkIdType cy = c[3] - c[2] + 1;
  // The window maps linearly to 0..255 from its lower edge. With window 100 and level 50, low is 0
  // and scale 2.55, so value 50 gives 127.5, cut to 127: blue 127 and green 63. A negative window
  // inverts the ramp.
  const double scale = 255.0 / this->Window;
  const double low = this->Level - 0.5 * this->Window;
  for (int k = extent[4]; k <= extent[5]; ++k) {
    for (int j = extent[2]; j <= extent[3]; ++j) {
      const T* in = static_cast<const T*>(input->GetScalarPointer(extent[0], j, k));
      const int components = input->GetNumberOfScalarComponents();
      unsigned char* out = static_cast<unsigned char*>(output->GetScalarPointer(extent[0], j, k));
      // The mapped extent may be part of the cached one, hence the offset from the cache's corner.
      // With a cache of 10 by 5 voxels per slice starting at 0, voxel (2, 3, 1) is at (1 * 5 + 3)
      // * 10 + 2 = 82.
      const double* g =
        this->GradientCache.data() + ((k - c[4]) * cy + (j - c[2])) * cx + (extent[0] - c[0]);
      for (int i = extent[0]; i <= extent[1]; ++i, in += components, out += 3, ++g) {
        // Only the first component is read; the input pointer then skips the others.
        const double v = double(*in);
        // NaN (a zero window at the level) and the limits clamp before truncation.
        double grey = std::trunc((v - low) * scale);
        grey = grey >= 0.0 ? std::min(grey, 255.0) : 0.0;
        const int level = int(grey);
        int red = 0;
        if (hasWidget) {
          const double w = vtkRUVOTransferFunction2D::EvaluateWidget(widget, v, *g);
          // The weight is clamped before scaling so that the product fits a byte: 0.5 gives 127,
          // and anything from 1 up gives 255.
          red = int(std::clamp(w, 0.0, 1.0) * 255.0);
        }
        out[0] = static_cast<unsigned char>(red);
        out[1] = static_cast<unsigned char>(level / 2);
        out[2] = static_cast<unsigned char>(level);
      }
    }
  }
}

void vtkRUVOImageMapToWidgetColors::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "vtkRUVOImageMapToWidgetColors $Revision: 1.2 $\n";
}
