// One ray of the adaptive volume mapper, and the image lattice of one tile.
#include "vtkRUVOAdaptiveVolumeMapper.h"

#include <vtkMatrix4x4.h>

#include <algorithm>
#include <cmath>

namespace {
// p' = M p with the perspective division (a vanishing fourth component
// divides by 1).
void TransformPoint(const vtkMatrix4x4* matrix, const double in[4], double out[3])
{
  double p[4];
  for (int r = 0; r < 4; ++r) {
    p[r] = matrix->GetElement(r, 0) * in[0] + matrix->GetElement(r, 1) * in[1] +
           matrix->GetElement(r, 2) * in[2] + matrix->GetElement(r, 3) * in[3];
  }
  double w = 1.0 / p[3];
  // The negated comparison also holds for NaN, so an infinite and an undefined reciprocal both
  // fall back to 1.
  if (!(std::fabs(w) <= 1e299)) {
    w = 1.0;
  }
  out[0] = p[0] * w;
  out[1] = p[1] * w;
  out[2] = p[2] * w;
}

// Clamps to 0..255 and truncates, so 191.25 becomes 191. The negated test sends NaN to 0 too.
unsigned char ToByte(double value)
{
  if (!(value > 0)) {
    return 0;
  }
  return value >= 255 ? 255 : static_cast<unsigned char>(value);
}

// Weight of a sample of opacity `a` over a segment of the given length,
// for a ray of transmittance t: t (1 - (1 - a)^length), within [0, t].
double SegmentWeight(double t, double a, double segment)
{
  a = std::min(std::max(a, 0.0), 1.0);
  segment = std::max(segment, 0.0);
  const double x = a * segment;
  double w;
  // With a = 0.01 and length 2, x is 0.02 and the result 0.0199 t, which equals 1 - 0.99^2,
  // without a call to pow().
  if (x < 0.05) {
    // Second-order expansion, accurate to x^3 / 6 here.
    w = t * (x - 0.5 * x * (x - a));
  } else {
    w = t * (1.0 - std::pow(1.0 - a, segment));
  }
  return std::min(std::max(w, 0.0), t);
}
} // namespace

// Builds the ray of a pixel and clips it against the volume box, one pair of faces at a time.
// pixel[2] is the device depth at which the ray ends. start comes out in voxel units measured from
// the lower bounds, and tDelta is the ray distance that crosses one voxel along each axis, before
// any ZStep factor. The result is the distance from the entry to the ray's end: -1 for a missed
// box, and also negative when the end lies before the entry.
double vtkRUVOAdaptiveVolumeMapper::InitializeRay(const double pixel[3],
                                                  double direction[3],
                                                  double start[3],
                                                  double origin[3],
                                                  double tDelta[3]) const
{
  const double nx = (pixel[0] + 0.5) * this->PixelToNDC[0] - 1.0;
  const double ny = (pixel[1] + 0.5) * this->PixelToNDC[1] - 1.0;
  const double farDevice[4] = { nx, ny, pixel[2], 1.0 };
  double farPoint[3];
  TransformPoint(this->NDCToVolume, farDevice, farPoint);
  // Parallel rays each start at their own point of the near plane, while perspective rays share
  // the camera position.
  if (this->ParallelProjection) {
    const double nearDevice[4] = { nx, ny, -1.0, 1.0 };
    TransformPoint(this->NDCToVolume, nearDevice, origin);
  } else {
    origin[0] = this->CameraPosition[0];
    origin[1] = this->CameraPosition[1];
    origin[2] = this->CameraPosition[2];
  }
  double v[3] = { farPoint[0] - origin[0], farPoint[1] - origin[1], farPoint[2] - origin[2] };
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int a = 0; a < 3; ++a) {
    direction[a] = length > 0.0001f ? v[a] / length : v[a];
  }

  double offsets[6];
  double entry = -1e299, exit = 1e299;
  for (int a = 0; a < 3; ++a) {
    offsets[2 * a] = (this->VolumeBounds[2 * a] - origin[a]) * this->AxisScale[a];
    offsets[2 * a + 1] = (this->VolumeBounds[2 * a + 1] - origin[a]) * this->AxisScale[a];
    const double d = direction[a] * this->AxisScale[a];
    if (std::fabs(d) < 1e-20) {
      // Parallel to the slab: inside it or a miss.
      if (offsets[2 * a] > 0 || offsets[2 * a + 1] < 0) {
        return -1;
      }
      tDelta[a] = 1e20f;
      continue;
    }
    const double inverse = 1.0 / d;
    const double t1 = inverse * offsets[2 * a];
    const double t2 = inverse * offsets[2 * a + 1];
    // The ray is inside the box between the latest entry and the earliest exit over the axes.
    // Sorting t1 and t2 makes this work for either sign of the direction.
    entry = std::max(entry, std::min(t1, t2));
    exit = std::min(exit, std::max(t1, t2));
    tDelta[a] = std::min(std::fabs(inverse), double(1e20f));
  }
  // An origin inside the box gives a negative entry; the ray then starts at the origin itself.
  entry = std::max(entry, 0.0);
  if (entry > exit) {
    return -1;
  }
  for (int a = 0; a < 3; ++a) {
    // offsets[2 * a] is already scaled. With lower bound 10, origin 0, direction 1 and scale 2,
    // the entry at 10 gives 10 * 1 * 2 - 20 = 0. The clamp absorbs rounding at the faces.
    const double s = entry * direction[a] * this->AxisScale[a] - offsets[2 * a];
    start[a] = std::min(std::max(s, 0.0), this->ClampLimit[a]);
  }
  if (this->NonUniformZ) {
    const double distance = entry * direction[2] - offsets[4];
    const double scaled = std::floor(distance * this->ZLookupScale);
    // The index can equal ZLookupSize, so the table needs ZLookupSize + 1 entries.
    const int index = static_cast<int>(std::min(std::max(scaled, 0.0), double(this->ZLookupSize)));
    start[2] = std::min(this->ZLookup[index], this->ClampLimit[2]);
  }
  return length - entry;
}

// Walks the cells along the ray from front to back, crossing the nearest cell face next, and
// composites one sample per cell weighted by the distance travelled in it. c is the current cell,
// tMax[a] the distance at which the ray leaves it along axis a, and previous the distance covered
// so far, both measured from the entry point. The walk ends when little transmittance is left, at
// the ray's end or on leaving the volume.
template<typename T>
void vtkRUVOAdaptiveVolumeMapper::CastRay(const double pixel[3],
                                          unsigned char* rgba,
                                          const T* scalars)
{
  double direction[3], start[3], origin[3], tDelta[3];
  const double length = this->InitializeRay(pixel, direction, start, origin, tDelta);
  // A missed box, or a ray that ends before reaching it, leaves rgba untouched and is not counted
  // in RaysCast.
  if (length <= 0) {
    return;
  }
  const int dx = this->Dimensions[0];
  const int slice = dx * this->Dimensions[1];
  const bool uniform = !this->NonUniformZ;
  const int threshold = this->OpacityThresholdValue;
  const int dataMin = this->DataRange[0];
  const int* valueColumn = this->ValueColumn.data();
  const int* gradientRow = this->GradientRow.data();
  const double* opacity = this->OpacityTable.data();
  const unsigned char* color = this->ColorTable.data();
  const double early = this->EarlyTerminationThreshold;

  int c[3], step[3];
  double tMax[3];
  // Measured from start rather than added up, so it also serves after a jump over a block. With
  // start 3.5, cell 5, step 1 and tDelta 2 the exit is at (6 - 3.5) * 2 = 5.
  auto cellExit = [&](int a) {
    double t = (step[a] > 0 ? c[a] + 1 - start[a] : start[a] - c[a]) * tDelta[a];
    if (!uniform && a == 2) {
      t *= this->ZStep[4 * c[2]];
    }
    return t;
  };
  for (int a = 0; a < 3; ++a) {
    c[a] = std::min(static_cast<int>(start[a]), this->LastIndex[a]);
    step[a] = direction[a] > 0 ? 1 : -1;
    tMax[a] = cellExit(a);
  }
  auto blockOf = [&]() {
    // Blocks are 8 cells wide on each axis: cells 16 to 23 share block coordinate 2.
    return (c[0] >> 3) + (c[1] >> 3) * this->BlockStride[1] + (c[2] >> 3) * this->BlockStride[2];
  };
  int block = blockOf();

  double transmittance = 1.0, red = 0, green = 0, blue = 0, previous = 0;
  while (transmittance > early && previous < length) {
    // This needs even z spacing, because the exit distance below applies one tDelta[2] to all
    // eight layers of the block.
    if (uniform && this->SkipLevel[block] == 3) {
      // A transparent block is crossed in one step, to the face it leaves by.
      int corner[3];
      double leave[3];
      for (int a = 0; a < 3; ++a) {
        corner[a] = (c[a] >> 3) << 3;
        leave[a] = (step[a] > 0 ? corner[a] + 8 - start[a] : start[a] - corner[a]) * tDelta[a];
      }
      int a = 0;
      if (leave[1] < leave[a]) {
        a = 1;
      }
      if (leave[2] < leave[a]) {
        a = 2;
      }
      // Keeps the covered distance from shrinking through rounding.
      previous = std::max(previous, leave[a]);
      for (int b = 0; b < 3; ++b) {
        if (b == a) {
          continue;
        }
        // Where the ray stands on the other two axes when it leaves. The clamp holds the cell
        // inside the block just crossed, so rounding cannot slip it into a neighbour whose skip
        // level was not tested.
        const double at = start[b] + previous * step[b] / tDelta[b];
        const int cell = static_cast<int>(std::floor(at));
        c[b] = std::min(std::max(cell, corner[b]), std::min(corner[b] + 7, this->LastIndex[b]));
        tMax[b] = cellExit(b);
      }
      c[a] = step[a] > 0 ? corner[a] + 8 : corner[a] - 1;
      if (c[a] < 0 || c[a] > this->LastIndex[a]) {
        break;
      }
      tMax[a] = cellExit(a);
      block = blockOf();
      continue;
    }

    int a = 0;
    // The strict comparisons give a tie to the lower axis. The other face then follows in the next
    // pass with a segment of length 0, which adds no opacity.
    if (tMax[1] < tMax[0]) {
      a = 1;
    }
    if (tMax[2] < tMax[a]) {
      a = 2;
    }
    const double next = tMax[a];
    const double segment = next - previous;

    // Blocks that stay below the opacity threshold are still walked cell by cell here, but nothing
    // is sampled in them.
    if (this->BlockMaximum[block] >= threshold) {
      const int voxel = c[0] + c[1] * dx + c[2] * slice;
      const int value = scalars[voxel];
      const int gradient = this->GradientIndex[voxel];
      double alpha = 0, r = 0, g = 0, b = 0, diffuse = 0;
      int normalVoxel = -1, normalGradient = 0;
      if (gradient < this->EdgeAverageThreshold) {
        if (value >= threshold) {
          // The value gives the column offset and the gradient the row offset of one index shared
          // by the opacity and colour tables. The fourth colour byte is the diffuse share.
          const int e = valueColumn[value - dataMin] + gradientRow[gradient];
          alpha = opacity[e];
          if (alpha > 0) {
            r = color[4 * e];
            g = color[4 * e + 1];
            b = color[4 * e + 2];
            diffuse = color[4 * e + 3] / 255.0;
            if (color[4 * e + 3] != 0) {
              normalVoxel = voxel;
              normalGradient = gradient;
            }
          }
        }
      } else {
        // Strong edge: the average of the eight corners of the cell.
        static const int cornerSteps[8][3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 },
                                               { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } };
        double sum = 0, sr = 0, sg = 0, sb = 0, su = 0;
        int strongest = voxel, strongestGradient = gradient;
        for (int k = 0; k < 8; ++k) {
          if (c[0] + cornerSteps[k][0] > this->LastIndex[0] ||
              c[1] + cornerSteps[k][1] > this->LastIndex[1] ||
              c[2] + cornerSteps[k][2] > this->LastIndex[2]) {
            continue;
          }
          const int cv = voxel + this->CornerOffsets[k];
          const int cg = this->GradientIndex[cv];
          // Done before the threshold test, so a corner that adds no colour can still supply the
          // normal.
          if (cg > strongestGradient) {
            strongestGradient = cg;
            strongest = cv;
          }
          const int cs = scalars[cv];
          if (cs < threshold) {
            continue;
          }
          const int e = valueColumn[cs - dataMin] + gradientRow[cg];
          const double ca = opacity[e];
          if (ca > 0) {
            sum += ca;
            sr += ca * color[4 * e];
            sg += ca * color[4 * e + 1];
            sb += ca * color[4 * e + 2];
            su += ca * color[4 * e + 3] / 255.0;
          }
        }
        if (sum > 0) {
          // Corners that are transparent or outside the volume still count in the 8, but not in
          // the colour: four corners of opacity 0.4 and four of none give alpha 0.2 and the
          // average colour of the four.
          alpha = sum / 8;
          r = sr / sum;
          g = sg / sum;
          b = sb / sum;
          diffuse = su / sum;
          if (diffuse > 0) {
            normalVoxel = strongest;
            normalGradient = strongestGradient;
          }
        }
      }
      if (alpha > 0) {
        // The diffuse share is scaled by the lights and the rest is not: diffuse 0.25 with lit 0.8
        // gives 0.75 + 0.2 = 0.95.
        double shade = 1.0 - diffuse;
        if (normalVoxel >= 0 && this->LightCount > 0) {
          // Splits the flat index again, since the strongest corner need not be c. With 10 by 10
          // slices, voxel 345 is at (5, 4, 3).
          const int at[3] = { normalVoxel % dx,
                              (normalVoxel / dx) % this->Dimensions[1],
                              normalVoxel / slice };
          const double reciprocal = this->GradientReciprocal[normalGradient];
          double n[3];
          for (int k = 0; k < 3; ++k) {
            const int i = at[k];
            n[k] = (double(scalars[normalVoxel + this->ForwardOffset[k][i]]) -
                    double(scalars[normalVoxel + this->BackwardOffset[k][i]])) *
                   this->GradientWeight[k][i] * reciprocal;
          }
          double lit = 0;
          for (int l = 0; l < this->LightCount; ++l) {
            const Light& light = this->Lights[l];
            // A positional light is taken to shine along the ray. The absolute value below lights
            // a surface from both sides.
            const double* d = light.Positional ? direction : light.Direction;
            lit += std::fabs(n[0] * d[0] + n[1] * d[1] + n[2] * d[2]) * light.Intensity;
          }
          shade += diffuse * lit;
        }
        const double w = SegmentWeight(transmittance, alpha, segment);
        // The same weight drives transmittance and colour, so the colours come out already
        // multiplied by opacity.
        transmittance -= w;
        red += r * shade * w;
        green += g * shade * w;
        blue += b * shade * w;
      }
    }

    previous = next;
    c[a] += step[a];
    if (c[a] < 0 || c[a] > this->LastIndex[a]) {
      break;
    }
    // c[2] has already moved, so the z step used is that of the layer being entered.
    tMax[a] += tDelta[a] * ((!uniform && a == 2) ? this->ZStep[4 * c[2]] : 1.0);
    // The block changes only on stepping up to a multiple of 8 or down to one below it, as from 7
    // to 8 or from 16 to 15.
    if ((c[a] & 7) == (step[a] > 0 ? 0 : 7)) {
      block = blockOf();
    }
  }
  rgba[0] = ToByte(red);
  rgba[1] = ToByte(green);
  rgba[2] = ToByte(blue);
  rgba[3] = ToByte(255.0 * (1.0 - transmittance));
  ++this->RaysCast;
}

// Selects the CastRay instance for the scalar type. VTK_CHAR is read as signed whatever the
// platform's plain char is, and a type not listed leaves rgba unchanged.
void vtkRUVOAdaptiveVolumeMapper::CastPixel(const double pixel[3], unsigned char* rgba)
{
  switch (this->ScalarType) {
    case VTK_CHAR:
    case VTK_SIGNED_CHAR:
      this->CastRay(pixel, rgba, static_cast<const signed char*>(this->Scalars));
      break;
    case VTK_UNSIGNED_CHAR:
      this->CastRay(pixel, rgba, static_cast<const unsigned char*>(this->Scalars));
      break;
    case VTK_SHORT:
      this->CastRay(pixel, rgba, static_cast<const short*>(this->Scalars));
      break;
    case VTK_UNSIGNED_SHORT:
      this->CastRay(pixel, rgba, static_cast<const unsigned short*>(this->Scalars));
      break;
    default:
      break;
  }
}

// Casts every fourth pixel in both directions and fills the rest from four neighbours where these
// agree, casting where they do not. tile holds the inclusive bounds x0, x1, y0, y1. Pixels whose
// mask is 17 are neither cast nor filled.
void vtkRUVOAdaptiveVolumeMapper::RenderTile(const int tile[4])
{
  // The fill pattern around each lattice point: offset, neighbour distance
  // (as a shift) and whether the neighbours lie on the axes or diagonals.
  struct Entry
  {
    int Dx, Dy, Shift;
    bool Axis;
  };
  // The order matters: each entry averages pixels finished by earlier entries, earlier lattice
  // points or the lattice itself. The first takes four lattice points, the next two also use such
  // centres. Modulo 4 the offsets cover the 15 positions off the lattice once each, so no pixel is
  // filled twice.
  static const Entry pattern[15] = {
    { -2, -2, 1, false }, { -2, -4, 1, true },  { -4, -2, 1, true },  { -3, -3, 0, false },
    { -3, -5, 0, false }, { -5, -3, 0, false }, { -5, -5, 0, false }, { -3, -4, 0, true },
    { -4, -3, 0, true },  { -4, -5, 0, true },  { -5, -4, 0, true },  { -3, -6, 0, false },
    { -6, -3, 0, false }, { -5, -6, 0, false }, { -6, -5, 0, false }
  };
  // Largest difference per byte between a neighbour and the mean. Neighbours 100, 104, 108, 112
  // have mean 106 and pass at 6; 99, 104, 108, 113 have the same mean and are cast.
  const int agree = this->ReuseImage ? 1 : (this->LODActive ? 24 : 6);
  const int x0 = tile[0], y0 = tile[2];
  const int w = tile[1] - tile[0] + 1, h = tile[3] - tile[2] + 1;
  const int rowLength = this->W;

  auto slot = [&](int c, int r) {
    return static_cast<size_t>(y0 + r - this->Y0) * rowLength + (x0 + c - this->X0);
  };
  auto depthChanged = [&](size_t i) {
    // An unordered comparison counts as a change.
    return !(this->DepthBuffer[i] == this->PreviousDepthBuffer[i]);
  };
  auto request = [&](int c, int r) {
    const size_t i = slot(c, r);
    // When the image is reused, a pixel is cast again only if other props are present and its
    // depth changed.
    if (this->ReuseImage && !(this->HasOtherProps && depthChanged(i))) {
      return;
    }
    // Maps buffer depth 0..1 to device depth -1..1, so the ray stops at the other props' geometry.
    // Without such props it runs to the far plane.
    const double depth = this->HasOtherProps ? 2.0 * this->DepthBuffer[i] - 1.0 : 1.0;
    const double pixel[3] = { double(x0 + c), double(y0 + r), depth };
    this->CastPixel(pixel, &this->Image[4 * i]);
  };

  // The pattern reaches back by up to 6 pixels, so the lattice must run past the tile's edge to
  // fill its last rows and columns.
  for (int r = 0; r < h + 8; r += 4) {
    for (int c = 0; c < w + 8; c += 4) {
      if (r < h && c < w && this->BlockMask[slot(c, r)] != 17) {
        request(c, r);
      }
      if (r == 0 || c == 0) {
        continue;
      }
      for (const Entry& e : pattern) {
        const int n = c + e.Dx, p = r + e.Dy;
        if (n < 0 || n >= w || p < 0 || p >= h) {
          continue;
        }
        const size_t i = slot(n, p);
        if (this->BlockMask[i] == 17) {
          continue;
        }
        // Tested before the averaging, which would otherwise overwrite a pixel that is to be kept.
        if (this->ReuseImage && !(this->HasOtherProps && depthChanged(i))) {
          continue;
        }
        const int d = 1 << e.Shift;
        bool filled = false;
        // Testing n and p against 0 is enough on the low side: entries with distance 2 fall on
        // even coordinates, so a positive one is at least 2.
        if (n > 0 && p > 0 && n + d < w && p + d < h) {
          const int around[4][2] = { { 0, -d }, { -d, 0 }, { d, 0 }, { 0, d } };
          const int diagonal[4][2] = { { -d, -d }, { d, -d }, { -d, d }, { d, d } };
          const int(*offsets)[2] = e.Axis ? around : diagonal;
          const unsigned char* q[4];
          for (int k = 0; k < 4; ++k) {
            q[k] = &this->Image[4 * slot(n + offsets[k][0], p + offsets[k][1])];
          }
          unsigned char* target = &this->Image[4 * i];
          bool close = true;
          for (int b = 0; b < 4; ++b) {
            const int mean = (int(q[0][b]) + q[1][b] + q[2][b] + q[3][b]) / 4;
            target[b] = static_cast<unsigned char>(mean);
            for (int k = 0; k < 4 && close; ++k) {
              close = std::abs(int(q[k][b]) - mean) <= agree;
            }
          }
          if (close) {
            ++this->PixelsInterpolated;
            filled = true;
          }
        }
        if (!filled) {
          request(n, p);
        }
      }
    }
  }
}
