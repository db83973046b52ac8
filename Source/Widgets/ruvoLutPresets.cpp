/*
 * Fills a vtkLookupTable with one of 21 numbered colour presets and, in the other direction, finds
 * which preset a table holds. Smooth colour courses are expanded from short key lists into 256-row
 * byte tables at compile time, while hue ramps, 128-entry ramps and small step tables have fill
 * helpers of their own. ruvoLutPreset picks the work by number; ruvoLutPresetIndex fills a scratch
 * table through that same function and compares bytes, so it follows a changed colour by itself.
 * The name array, the Preset enum and kEntries are joined only by position and must keep one
 * order.
 */
#include "ruvoLutPresets.h"

#include "ruvoColor.h"

#include <vtkLookupTable.h>
#include <vtkNew.h>
#include <vtkUnsignedCharArray.h>

#include <array>
#include <cstddef>
#include <cstring>

const char* const ruvoLutPresetNames[ruvoLutPresetCount] = { "default",
                                                             "default step",
                                                             "efield",
                                                             "glow",
                                                             "gray",
                                                             "min max",
                                                             "physicsContour",
                                                             "pure red",
                                                             "pure green",
                                                             "pure blue",
                                                             "run 1",
                                                             "run 2",
                                                             "sar",
                                                             "temperature",
                                                             "tensteps",
                                                             "volren Glow",
                                                             "volren Green",
                                                             "volren RGB",
                                                             "volren Two Level",
                                                             "default blue to red",
                                                             "gray reversed" };

namespace {
// The values index ruvoLutPresetNames and kEntries: TenSteps is 14, which selects "tensteps" and
// 10 entries. A value inserted in the middle renumbers all later presets, and callers pass these
// numbers to ruvoLutPreset.
enum Preset
{
  Default = 0,
  DefaultStep,
  EField,
  Glow,
  Gray,
  MinMax,
  PhysicsContour,
  PureRed,
  PureGreen,
  PureBlue,
  Run1,
  Run2,
  Sar,
  Temperature,
  TenSteps,
  VolrenGlow,
  VolrenGreen,
  VolrenRGB,
  VolrenTwoLevel,
  DefaultBlueToRed,
  GrayReversed
};

// Number of table values each preset sets, by preset number.
constexpr int kEntries[ruvoLutPresetCount] = { 256, 256, 256, 256, 128, 256, 256,
                                               128, 128, 128, 256, 256, 256, 256,
                                               10,  256, 256, 4,   8,   256, 128 };

// N is 3 for opaque colours and 4 when each row carries its own alpha.
template<std::size_t N>
using ByteRows = std::array<std::array<unsigned char, N>, 256>;

// A colour key of a 256-row table: the row and its bytes.
template<std::size_t N>
struct Key
{
  int row;
  unsigned char c[N];
};

// Rows between consecutive keys are blended linearly (rounded); two keys on
// adjacent rows make a jump. The first key is row 0, the last row 255.
template<std::size_t N, std::size_t K>
constexpr ByteRows<N> Blend(const Key<N> (&keys)[K])
{
  ByteRows<N> rows{};
  for (std::size_t k = 0; k + 1 < K; ++k) {
    const int r0 = keys[k].row;
    const int r1 = keys[k + 1].row;
    // Keys must rise strictly by row. Two keys on one row would make len 0, and the division below
    // would then stop the constexpr tables from compiling.
    const int len = r1 - r0;
    // Both ends are included, so a key row between two spans is written twice with the same bytes,
    // and row 255 is reached by the last span.
    for (int i = r0; i <= r1; ++i) {
      for (std::size_t c = 0; c < N; ++c) {
        // Adding len / 2 before the integer division rounds to the nearest byte. Row 1 of
        // kGlowKeys has red (0 * 31 + 62 * 1 + 16) / 32 = 2, where plain division would give 1.
        const int x = (keys[k].c[c] * (r1 - i) + keys[k + 1].c[c] * (i - r0) + len / 2) / len;
        rows[static_cast<std::size_t>(i)][c] = static_cast<unsigned char>(x);
      }
    }
  }
  return rows;
}

constexpr Key<3> kGlowKeys[] = {
  { 0, { 0, 0, 0 } },        { 32, { 62, 4, 10 } },      { 64, { 132, 17, 21 } },
  { 96, { 186, 52, 18 } },   { 128, { 220, 101, 21 } },  { 160, { 240, 158, 48 } },
  { 192, { 248, 212, 97 } }, { 224, { 251, 238, 168 } }, { 255, { 252, 252, 255 } },
};

constexpr Key<3> kEFieldKeys[] = {
  { 0, { 237, 253, 135 } },  { 32, { 160, 236, 178 } }, { 64, { 89, 193, 230 } },
  { 96, { 82, 148, 250 } },  { 128, { 89, 100, 255 } }, { 160, { 128, 64, 254 } },
  { 192, { 167, 36, 249 } }, { 224, { 205, 14, 222 } }, { 255, { 233, 0, 186 } },
};

// Five bands, each from a bright colour towards a darker one.
constexpr Key<3> kPhysicsContourKeys[] = {
  { 0, { 101, 4, 255 } },    { 53, { 9, 40, 128 } },    { 54, { 19, 84, 255 } },
  { 107, { 12, 44, 130 } },  { 108, { 32, 255, 232 } }, { 161, { 18, 130, 118 } },
  { 162, { 133, 255, 25 } }, { 215, { 68, 130, 14 } },  { 216, { 255, 181, 20 } },
  { 255, { 255, 37, 18 } },
};

constexpr Key<3> kSarKeys[] = {
  { 0, { 255, 255, 255 } }, { 32, { 170, 214, 242 } }, { 64, { 77, 165, 225 } },
  { 96, { 20, 198, 200 } }, { 128, { 0, 216, 154 } },  { 160, { 6, 228, 72 } },
  { 192, { 19, 235, 0 } },  { 224, { 239, 244, 0 } },  { 255, { 255, 33, 0 } },
};

constexpr Key<3> kTemperatureKeys[] = {
  { 0, { 255, 255, 255 } }, { 32, { 150, 148, 255 } }, { 64, { 66, 61, 255 } },
  { 96, { 104, 38, 214 } }, { 128, { 140, 22, 168 } }, { 160, { 200, 10, 96 } },
  { 192, { 251, 0, 24 } },  { 224, { 254, 128, 16 } }, { 255, { 255, 249, 12 } },
};

// The alpha bytes equal the row numbers, so opacity rises evenly from 0 at row 0 to 255 at row
// 255.
constexpr Key<4> kRun1Keys[] = {
  { 0, { 0, 0, 0, 0 } },         { 64, { 0, 0, 255, 64 } },   { 128, { 0, 255, 0, 128 } },
  { 192, { 255, 255, 0, 192 } }, { 255, { 255, 0, 0, 255 } },
};

// Alpha runs against the row here, as 255 - row: row 85 has 170 and row 170 has 85.
constexpr Key<4> kRun2Keys[] = {
  { 0, { 255, 255, 255, 255 } },
  { 85, { 255, 170, 0, 170 } },
  { 170, { 170, 0, 85, 85 } },
  { 255, { 0, 0, 85, 0 } },
};

// Alpha gains 40 per 64 rows and ends at 159, so even the last entry stays partly transparent.
constexpr Key<4> kVolrenGreenKeys[] = {
  { 0, { 0, 0, 255, 0 } },         { 64, { 0, 119, 170, 40 } },     { 128, { 0, 239, 85, 80 } },
  { 192, { 107, 255, 112, 120 } }, { 255, { 227, 255, 154, 159 } },
};

// kGlow has to be defined before MakeVolrenGlow, which reads it during compilation.
constexpr ByteRows<3> kGlow = Blend(kGlowKeys);
constexpr ByteRows<3> kEField = Blend(kEFieldKeys);
constexpr ByteRows<3> kPhysicsContour = Blend(kPhysicsContourKeys);
constexpr ByteRows<3> kSar = Blend(kSarKeys);
constexpr ByteRows<3> kTemperature = Blend(kTemperatureKeys);
constexpr ByteRows<4> kRun1 = Blend(kRun1Keys);
constexpr ByteRows<4> kRun2 = Blend(kRun2Keys);
constexpr ByteRows<4> kVolrenGreen = Blend(kVolrenGreenKeys);

// The glow colours with alpha equal to the row; rows 206-213 are one bluer
// and the last row is opaque white.
constexpr ByteRows<4> MakeVolrenGlow()
{
  ByteRows<4> rows{};
  for (std::size_t i = 0; i < 256; ++i) {
    rows[i][0] = kGlow[i][0];
    rows[i][1] = kGlow[i][1];
    rows[i][2] = kGlow[i][2];
    rows[i][3] = static_cast<unsigned char>(i);
    // Blue lies between the key values 97 and 168 in these rows, so adding one cannot wrap the
    // byte.
    if (i >= 206 && i <= 213) {
      rows[i][2] = static_cast<unsigned char>(kGlow[i][2] + 1);
    }
  }
  // This must follow the loop, which leaves 252, 252, 255 in the last row.
  rows[255] = { 255, 255, 255, 255 };
  return rows;
}
constexpr ByteRows<4> kVolrenGlow = MakeVolrenGlow();

constexpr unsigned char kTenSteps[10][3] = { { 29, 0, 134 },  { 0, 18, 163 },  { 0, 74, 188 },
                                             { 0, 159, 195 }, { 0, 201, 150 }, { 0, 209, 12 },
                                             { 141, 217, 0 }, { 220, 221, 0 }, { 226, 138, 0 },
                                             { 231, 48, 0 } };

constexpr unsigned char kVolrenRGB[4][4] = { { 128, 128, 128, 0 },
                                             { 255, 0, 0, 50 },
                                             { 0, 255, 0, 100 },
                                             { 0, 0, 255, 150 } };

// Only entries 2 and 5 have an alpha above 0; the grey entries between them are fully transparent.
constexpr unsigned char kVolrenTwoLevel[8][4] = { { 128, 128, 128, 0 }, { 128, 128, 128, 0 },
                                                  { 255, 255, 0, 50 },  { 128, 128, 128, 0 },
                                                  { 128, 128, 128, 0 }, { 255, 50, 0, 100 },
                                                  { 128, 128, 128, 0 }, { 128, 128, 128, 0 } };

// Takes colour as bytes but alpha already scaled to 0..1, because the callers differ in where
// alpha comes from: a fixed 1.0 or a fourth byte.
void SetBytes(vtkLookupTable* lut, int i, const unsigned char* rgb, double alpha)
{
  lut->SetTableValue(i, rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, alpha);
}

// The pointer parameter carries no array length, so count must not exceed the rows behind it. The
// same holds for FillRGBA.
void FillRGB(vtkLookupTable* lut, const unsigned char (*rows)[3], int count)
{
  lut->SetNumberOfTableValues(count);
  for (int i = 0; i < count; ++i) {
    SetBytes(lut, i, rows[i], 1.0);
  }
}

void FillRGBA(vtkLookupTable* lut, const unsigned char (*rows)[4], int count)
{
  lut->SetNumberOfTableValues(count);
  for (int i = 0; i < count; ++i) {
    SetBytes(lut, i, rows[i], rows[i][3] / 255.0);
  }
}

template<std::size_t N>
void FillRows(vtkLookupTable* lut, const ByteRows<N>& rows)
{
  lut->SetNumberOfTableValues(256);
  for (int i = 0; i < 256; ++i) {
    const auto& row = rows[static_cast<std::size_t>(i)];
    // The index is written N - 1 because this expression is also compiled for three-byte rows,
    // where a plain 3 would be out of range. Those rows get alpha 1.0.
    SetBytes(lut, i, row.data(), N == 4 ? row[N - 1] / 255.0 : 1.0);
  }
}

// The colour of `hue` degrees at full saturation and value.
void SetHue(vtkLookupTable* lut, int i, int hue, double alpha)
{
  ruvoColor c;
  c.SetHSV(hue, 255, 255);
  lut->SetTableValue(i, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

void FillHueRamp(vtkLookupTable* lut, bool reversed)
{
  lut->SetNumberOfTableValues(256);
  for (int i = 0; i < 256; ++i) {
    // The integer scaling maps entry 0 to hue 0 (red), entry 128 to 120 (green) and entry 255 to
    // 240 (blue). Reversing swaps the ends, so entry 0 is blue.
    SetHue(lut, i, (reversed ? 255 - i : i) * 240 / 255, 1.0);
  }
}

// Ramp of 128 entries, entry i at i / 128 in the chosen components (entry
// 127 - i when reversed).
void FillRamp128(vtkLookupTable* lut, bool red, bool green, bool blue, bool reversed)
{
  lut->SetNumberOfTableValues(128);
  for (int i = 0; i < 128; ++i) {
    // The divisor is 128, not 127, so the brightest entry is 127 / 128 = 0.992 and full intensity
    // is not reached.
    const double x = i / 128.0;
    lut->SetTableValue(reversed ? 127 - i : i, red ? x : 0.0, green ? x : 0.0, blue ? x : 0.0, 1.0);
  }
}
} // namespace

void ruvoLutPresetDefault(vtkLookupTable* lut)
{
  ruvoLutPreset(Default, lut);
}

void ruvoLutPreset(int index, vtkLookupTable* lut)
{
  if (lut == nullptr) {
    return;
  }
  // After this the index is within 0..20, and the switch needs no default branch because each of
  // those numbers has a case.
  if (index < 0 || index >= ruvoLutPresetCount) {
    index = Default;
  }
  switch (index) {
    case Default:
      FillHueRamp(lut, false);
      break;
    case DefaultStep:
      FillHueRamp(lut, false);
      // The grey marks overwrite entries 0, 16, ... 240 of the finished ramp, so the ramp has to
      // be filled first. Entry 255 keeps its hue.
      for (int i = 0; i < 256; i += 16) {
        lut->SetTableValue(i, 128 / 255.0, 128 / 255.0, 128 / 255.0, 1.0);
      }
      break;
    case EField:
      FillRows(lut, kEField);
      break;
    case Glow:
      FillRows(lut, kGlow);
      break;
    case Gray:
      FillRamp128(lut, true, true, true, false);
      break;
    case MinMax:
      lut->SetNumberOfTableValues(256);
      for (int i = 0; i < 256; ++i) {
        // Opacity is V-shaped: 1.0 at entry 0, 1 / 128 at entry 127, 0 at entry 128 and 127 / 128
        // at entry 255. The hues are those of the default preset.
        const double alpha = i < 128 ? (128 - i) / 128.0 : (i - 128) / 128.0;
        SetHue(lut, i, i * 240 / 255, alpha);
      }
      break;
    case PhysicsContour:
      FillRows(lut, kPhysicsContour);
      break;
    case PureRed:
      FillRamp128(lut, true, false, false, false);
      break;
    case PureGreen:
      FillRamp128(lut, false, true, false, false);
      break;
    case PureBlue:
      FillRamp128(lut, false, false, true, false);
      break;
    case Run1:
      FillRows(lut, kRun1);
      break;
    case Run2:
      FillRows(lut, kRun2);
      break;
    case Sar:
      FillRows(lut, kSar);
      break;
    case Temperature:
      FillRows(lut, kTemperature);
      break;
    case TenSteps:
      FillRGB(lut, kTenSteps, 10);
      break;
    case VolrenGlow:
      FillRows(lut, kVolrenGlow);
      break;
    case VolrenGreen:
      FillRows(lut, kVolrenGreen);
      break;
    case VolrenRGB:
      FillRGBA(lut, kVolrenRGB, 4);
      break;
    case VolrenTwoLevel:
      FillRGBA(lut, kVolrenTwoLevel, 8);
      break;
    case DefaultBlueToRed:
      FillHueRamp(lut, true);
      break;
    case GrayReversed:
      FillRamp128(lut, true, true, true, true);
      break;
  }
}

// Recognition is exact over all four bytes of each entry: a table edited in a single byte gives
// -1. The search runs upwards, so the lowest matching number wins.
int ruvoLutPresetIndex(vtkLookupTable* lut)
{
  if (lut == nullptr) {
    return -1;
  }
  const vtkIdType count = lut->GetNumberOfTableValues();
  // A table that was never built or filled holds no entries to compare.
  if (count < 1 || lut->GetTable() == nullptr || lut->GetTable()->GetNumberOfTuples() < count) {
    return -1;
  }
  const unsigned char* entries = lut->GetPointer(0);
  const std::size_t bytes = static_cast<std::size_t>(count) * 4;

  // One scratch table serves all candidates, since every fill sets the size anew and rewrites all
  // entries.
  vtkNew<vtkLookupTable> scratch;
  for (int k = 0; k < ruvoLutPresetCount; ++k) {
    // Presets of another size cannot match; no need to fill them.
    if (kEntries[k] != count) {
      // This makes kEntries part of the lookup: if its number differs from the size the preset
      // really fills, that preset is skipped here or rejected below and can never be recognised.
      continue;
    }
    ruvoLutPreset(k, scratch);
    // The size is tested before memcmp because bytes was computed from the caller's table; a
    // shorter scratch table would be read past its end.
    if (scratch->GetNumberOfTableValues() == count &&
        std::memcmp(scratch->GetPointer(0), entries, bytes) == 0) {
      return k;
    }
  }
  return -1;
}

// The match is case-sensitive and includes blanks: "pure red" gives 7, "Pure Red" gives -1.
int ruvoLutPresetNumber(const char* name)
{
  if (name == nullptr) {
    return -1;
  }
  for (int k = 0; k < ruvoLutPresetCount; ++k) {
    if (std::strcmp(ruvoLutPresetNames[k], name) == 0) {
      return k;
    }
  }
  return -1;
}
