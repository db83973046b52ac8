// The generated CT of the mapping benchmarks: 512 x 512 x 300 voxels of
// 0.5 mm, 16-bit values that vary in every direction.
#ifndef quorvelBenchVolume_h
#define quorvelBenchVolume_h

#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedShortArray.h>

#include <cstdint>

namespace quorvelBench {
const int kDims[3] = { 512, 512, 300 };
const double kSpacing[3] = { 0.5, 0.5, 0.5 };

inline vtkSmartPointer<vtkImageData> MakeVolume()
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(kDims[0], kDims[1], kDims[2]);
  image->SetSpacing(kSpacing[0], kSpacing[1], kSpacing[2]);
  auto values = vtkSmartPointer<vtkUnsignedShortArray>::New();
  values->SetName("HU");
  values->SetNumberOfTuples(vtkIdType(kDims[0]) * kDims[1] * kDims[2]);
  unsigned short* v = values->GetPointer(0);
  for (int64_t k = 0, n = 0; k < kDims[2]; ++k)
    for (int64_t j = 0; j < kDims[1]; ++j)
      for (int64_t i = 0; i < kDims[0]; ++i, ++n)
        v[n] = static_cast<unsigned short>((i * 7 + j * 13 + k * 3) % 2000 + 500);
  image->GetPointData()->SetScalars(values);
  return image;
}
} // namespace quorvelBench

#endif
