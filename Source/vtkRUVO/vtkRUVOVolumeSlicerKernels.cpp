// The processor slice kernels of vtkRUVOVolumeSlicer: one per pair of input
// and output scalar types, each walking the image over the per-axis tables
// built by the volume preparation.

#include "vtkRUVOVolumeSlicer.h"

#include "ruvoSliceValue.h"

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkType.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {
// Carries a scalar type into a generic lambda as an empty value; the lambda reads the type back
// with decltype, so no object of type T is made.
template<class T>
struct TypeTag
{
  using type = T;
};

// Calls f with the tag of the C++ type of a VTK scalar type; false for a
// type that has no numeric array.
template<class F>
bool DispatchScalarType(int type, F&& f)
{
  switch (type) {
    case VTK_CHAR:
      f(TypeTag<char>{});
      return true;
    case VTK_SIGNED_CHAR:
      f(TypeTag<signed char>{});
      return true;
    case VTK_UNSIGNED_CHAR:
      f(TypeTag<unsigned char>{});
      return true;
    case VTK_SHORT:
      f(TypeTag<short>{});
      return true;
    case VTK_UNSIGNED_SHORT:
      f(TypeTag<unsigned short>{});
      return true;
    case VTK_INT:
      f(TypeTag<int>{});
      return true;
    case VTK_UNSIGNED_INT:
      f(TypeTag<unsigned int>{});
      return true;
    case VTK_LONG:
      f(TypeTag<long>{});
      return true;
    case VTK_UNSIGNED_LONG:
      f(TypeTag<unsigned long>{});
      return true;
    case VTK_LONG_LONG:
      f(TypeTag<long long>{});
      return true;
    case VTK_UNSIGNED_LONG_LONG:
      f(TypeTag<unsigned long long>{});
      return true;
    // VTK_ID_TYPE is a constant of its own, so it needs this case even though vtkIdType is an
    // alias of an integer type handled above.
    case VTK_ID_TYPE:
      f(TypeTag<vtkIdType>{});
      return true;
    case VTK_FLOAT:
      f(TypeTag<float>{});
      return true;
    case VTK_DOUBLE:
      f(TypeTag<double>{});
      return true;
    default:
      return false;
  }
}

// Keeps positions that fall exactly on a sample from dropping one table
// position through rounding.
constexpr double kPositionSlack = 1e-6;
// One past the last of the 64001 table entries: position 64000.4 still reads the last entry,
// 64001.0 is outside.
constexpr double kTableEnd = 64001.0;
} // namespace

// Two nested dispatches choose the kernel, the input type outside and the output type inside, so
// one kernel is instantiated per pair. The output's scalars must already be allocated with
// NumberOfComponents values per pixel, because the kernel writes by that count. With an
// unsupported type on either side no kernel runs and the output is left as it was.
void vtkRUVOVolumeSlicer::SliceOnProcessor(vtkDataArray* scalars, vtkImageData* output)
{
  vtkDataArray* result = output->GetPointData()->GetScalars();
  const bool known = DispatchScalarType(scalars->GetDataType(), [&](auto inTag) {
    using TIn = typename decltype(inTag)::type;
    const TIn* in = static_cast<const TIn*>(scalars->GetVoidPointer(0));
    const bool outKnown = DispatchScalarType(result->GetDataType(), [&](auto outTag) {
      using TOut = typename decltype(outTag)::type;
      SliceKernel<TIn, TOut>(in, static_cast<TOut*>(result->GetVoidPointer(0)), output);
    });
    if (!outKnown) {
      vtkErrorMacro("vtkRUVOVolumeSlicer: Scalar type is not supported");
    }
  });
  if (!known) {
    vtkErrorMacro("vtkRUVOVolumeSlicer: Scalar type is not supported");
  }
}

template<class TIn, class TOut>
void vtkRUVOVolumeSlicer::SliceKernel(const TIn* in, TOut* out, vtkImageData* output) const
{
  int dims[3];
  output->GetDimensions(dims);
  const int nx = dims[0];
  const int ny = dims[1];
  const int c = NumberOfComponents;
  const double* spacing = output->GetSpacing();
  // The loop skips pixels outside the volume, so this fill is what gives them their 0.
  std::memset(out, 0, sizeof(TOut) * size_t(nx) * size_t(ny) * size_t(c));

  // Table position of pixel (i, j) on each axis: start + i column + j row.
  double column[3], row[3], start[3];
  // Combines world spacing, axis direction and table scale once, which leaves one multiply and add
  // per axis for a pixel. With spacing 0.5, an axis component of 1 and a scale of 640, column is
  // 320: the next pixel lies 320 table positions further.
  for (int a = 0; a < 3; ++a) {
    column[a] = spacing[0] * GlobalPlaneAxisX[a] * SamplingScale[a];
    row[a] = spacing[1] * GlobalPlaneAxisY[a] * SamplingScale[a];
    start[a] = (GlobalPlaneOrigin[a] - WalkOrigin[a]) * SamplingScale[a] + kPositionSlack;
  }
  const vtkIdType* offX = VoxelOffsets[0].data();
  const vtkIdType* offY = VoxelOffsets[1].data();
  const vtkIdType* offZ = VoxelOffsets[2].data();
  const float* wX = VoxelWeights[0].data();
  const float* wY = VoxelWeights[1].data();
  const float* wZ = VoxelWeights[2].data();
  // A step of 0, on an axis with one sample, makes the upper neighbour the lower sample itself.
  // The two weights sum to 1, so that axis leaves the value unchanged and nothing beyond the data
  // is read.
  const vtkIdType sx = UpperStep[0];
  const vtkIdType sy = UpperStep[1];
  const vtkIdType sz = UpperStep[2];

  for (int j = 0; j < ny; ++j) {
    const double r0 = start[0] + j * row[0];
    const double r1 = start[1] + j * row[1];
    const double r2 = start[2] + j * row[2];
    TOut* pixel = out + vtkIdType(j) * nx * c;
    for (int i = 0; i < nx; ++i, pixel += c) {
      // Multiplying by i, instead of adding column repeatedly, keeps rounding errors from growing
      // along the row.
      const double q0 = r0 + i * column[0];
      const double q1 = r1 + i * column[1];
      const double q2 = r2 + i * column[2];
      // Inside when every position truncates to 0 .. 64000 (also false for
      // NaN).
      if (!(q0 > -1.0 && q0 < kTableEnd && q1 > -1.0 && q1 < kTableEnd && q2 > -1.0 &&
            q2 < kTableEnd)) {
        continue;
      }
      // The casts round toward zero, so -0.4 reads entry 0. They must follow the range test, since
      // converting NaN or a value too large for int is undefined.
      const int t0 = static_cast<int>(q0);
      const int t1 = static_cast<int>(q1);
      const int t2 = static_cast<int>(q2);
      // The three offsets add up to the first component of the cell's lower corner; the other
      // seven corners are reached from there with sx, sy and sz.
      const TIn* v = in + (offX[t0] + offY[t1] + offZ[t2]);
      const double wx = wX[t0];
      const double wy = wY[t1];
      const double wz = wZ[t2];
      const double ux = 1.0 - wx;
      const double uy = 1.0 - wy;
      // Components are interleaved, so advancing v by one element moves all eight corners to the
      // next component.
      for (int k = 0; k < c; ++k, ++v) {
        // The weights belong to the lower samples: with wx 0.25 and neighbours 10 and 20 along x,
        // the result is 10 x 0.25 + 20 x 0.75 = 17.5.
        const double lower = (double(v[0]) * wx + double(v[sx]) * ux) * wy +
                             (double(v[sy]) * wx + double(v[sx + sy]) * ux) * uy;
        const double upper = (double(v[sz]) * wx + double(v[sx + sz]) * ux) * wy +
                             (double(v[sy + sz]) * wx + double(v[sx + sy + sz]) * ux) * uy;
        pixel[k] = ruvoSliceValue<TOut>(lower * wz + upper * (1.0 - wz));
      }
    }
  }
}
