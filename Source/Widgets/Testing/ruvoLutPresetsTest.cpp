/*
 * Pins down the built-in colour tables: their numbering, sizes, bytes and behaviour on bad input.
 * A name is turned into a number by ruvoLutPresetNumber, ruvoLutPreset fills a table from that
 * number, and ruvoLutPresetIndex goes back from a table's contents to the number. Small helpers
 * copy the table's bytes out so that whole presets can be compared. Several tests use fixed
 * numbers, such as 4 for "gray" and 12 for "sar", so they depend on the order checked first.
 */
#include "ruvoLutPresets.h"

#include <gtest/gtest.h>

#include <vtkLookupTable.h>
#include <vtkNew.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

namespace {
using Bytes = std::array<int, 4>;

// The bytes are widened to int, so failures print as numbers and differences between entries can
// be negative. The index must lie inside the table.
Bytes Entry(vtkLookupTable* lut, int i)
{
  const unsigned char* p = lut->GetPointer(i);
  return { p[0], p[1], p[2], p[3] };
}

std::vector<Bytes> Entries(vtkLookupTable* lut)
{
  std::vector<Bytes> all;
  for (int i = 0; i < lut->GetNumberOfTableValues(); ++i) {
    all.push_back(Entry(lut, i));
  }
  return all;
}

// Each call fills a new table, so the result cannot contain anything left by an earlier preset.
std::vector<Bytes> PresetEntries(int index)
{
  vtkNew<vtkLookupTable> lut;
  ruvoLutPreset(index, lut);
  return Entries(lut);
}
} // namespace

TEST(ruvoLutPresets, NamesAreNumberedInPresetOrder)
{
  // The position in this list is the preset's number. Inserting a name in the middle would shift
  // the numbers after it, along with the counts and literal numbers in the tests below.
  const std::string expected[ruvoLutPresetCount] = { "default",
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
  for (int k = 0; k < ruvoLutPresetCount; ++k) {
    EXPECT_EQ(ruvoLutPresetNames[k], expected[k]);
    EXPECT_EQ(ruvoLutPresetNumber(expected[k].c_str()), k);
  }
  // Lookup is by exact case: "Gray" is unknown although "gray" is 4. An empty or null name also
  // gives -1 and not an error.
  EXPECT_EQ(ruvoLutPresetNumber("Gray"), -1);
  EXPECT_EQ(ruvoLutPresetNumber(""), -1);
  EXPECT_EQ(ruvoLutPresetNumber(nullptr), -1);
}

TEST(ruvoLutPresets, EachPresetSetsItsEntryCountAndIsFoundAgain)
{
  // Indexed by preset number: 14 ("tensteps") has 10 entries, 17 ("volren RGB") has 4 and 18
  // ("volren Two Level") has 8.
  const int counts[ruvoLutPresetCount] = { 256, 256, 256, 256, 128, 256, 256, 128, 128, 128, 256,
                                           256, 256, 256, 10,  256, 256, 4,   8,   256, 128 };
  // One table is reused for all presets, so each fill has to resize it, for example from 256
  // entries down to 10 and up to 256 again.
  vtkNew<vtkLookupTable> lut;
  for (int k = 0; k < ruvoLutPresetCount; ++k) {
    ruvoLutPreset(k, lut);
    EXPECT_EQ(lut->GetNumberOfTableValues(), counts[k]) << ruvoLutPresetNames[k];
    // This holds only while no two presets have identical entries; a duplicate could not be told
    // apart by its contents.
    EXPECT_EQ(ruvoLutPresetIndex(lut), k) << ruvoLutPresetNames[k];
  }
}

TEST(ruvoLutPresets, IndexOutsideTheRangeFillsDefault)
{
  const std::vector<Bytes> expected = PresetEntries(0);
  ASSERT_EQ(expected.size(), 256u);
  // Valid numbers are 0 to 20, so 21 is the first one past the end. The extreme values would
  // expose index arithmetic that overflows.
  for (int index : { 21, -1, INT_MIN, INT_MAX }) {
    vtkNew<vtkLookupTable> lut;
    // Filling with "gray" first leaves 128 entries, so a call that ignored the bad index would
    // fail the comparison with the 256 of "default".
    ruvoLutPreset(4, lut);
    ruvoLutPreset(index, lut);
    EXPECT_EQ(Entries(lut), expected) << index;
  }
  vtkNew<vtkLookupTable> lut;
  ruvoLutPresetDefault(lut);
  EXPECT_EQ(Entries(lut), expected);
}

TEST(ruvoLutPresets, EntriesMatchTheirDefinition)
{
  struct Case
  {
    const char* preset;
    int entry;
    Bytes bytes;
  };
  // The gray ramp rises by 255/128 per entry: entry 64 is 127.5, stored as 128, and entry 127 is
  // about 253, so it ends just short of white. In "min max" the alpha is lowest in the middle,
  // falling from 255 at entry 0 to 0 at entry 128 and rising to 253 at entry 255.
  const Case cases[] = {
    { "default", 0, { 255, 0, 0, 255 } },
    { "default", 255, { 0, 0, 255, 255 } },
    { "default", 64, { 255, 255, 0, 255 } }, // hue 60
    { "default blue to red", 0, { 0, 0, 255, 255 } },
    { "default blue to red", 255, { 255, 0, 0, 255 } },
    { "gray", 0, { 0, 0, 0, 255 } },
    { "gray", 64, { 128, 128, 128, 255 } },
    { "gray", 127, { 253, 253, 253, 255 } },
    { "gray reversed", 0, { 253, 253, 253, 255 } },
    { "gray reversed", 127, { 0, 0, 0, 255 } },
    { "pure red", 127, { 253, 0, 0, 255 } },
    { "pure green", 127, { 0, 253, 0, 255 } },
    { "pure blue", 127, { 0, 0, 253, 255 } },
    { "min max", 0, { 255, 0, 0, 255 } },
    { "min max", 64, { 255, 255, 0, 128 } },
    { "min max", 128, { 0, 255, 0, 0 } },
    { "min max", 255, { 0, 0, 255, 253 } },
    { "tensteps", 0, { 29, 0, 134, 255 } },
    { "tensteps", 9, { 231, 48, 0, 255 } },
    { "volren RGB", 0, { 128, 128, 128, 0 } },
    { "volren RGB", 3, { 0, 0, 255, 150 } },
    { "volren Two Level", 2, { 255, 255, 0, 50 } },
    { "volren Two Level", 5, { 255, 50, 0, 100 } },
    { "volren Two Level", 7, { 128, 128, 128, 0 } },
    { "glow", 0, { 0, 0, 0, 255 } },
    { "glow", 64, { 132, 17, 21, 255 } },
    { "glow", 128, { 220, 101, 21, 255 } },
    { "glow", 192, { 248, 212, 97, 255 } },
    { "glow", 255, { 252, 252, 255, 255 } },
    { "volren Glow", 0, { 0, 0, 0, 0 } },
    { "volren Glow", 128, { 220, 101, 21, 128 } },
    { "volren Glow", 192, { 248, 212, 97, 192 } },
    { "volren Glow", 255, { 255, 255, 255, 255 } },
    { "efield", 0, { 237, 253, 135, 255 } },
    { "efield", 64, { 89, 193, 230, 255 } },
    { "efield", 128, { 89, 100, 255, 255 } },
    { "efield", 192, { 167, 36, 249, 255 } },
    { "efield", 255, { 233, 0, 186, 255 } },
    { "physicsContour", 0, { 101, 4, 255, 255 } },
    { "physicsContour", 53, { 9, 40, 128, 255 } },
    { "physicsContour", 54, { 19, 84, 255, 255 } },
    { "physicsContour", 108, { 32, 255, 232, 255 } },
    { "physicsContour", 162, { 133, 255, 25, 255 } },
    { "physicsContour", 216, { 255, 181, 20, 255 } },
    { "physicsContour", 255, { 255, 37, 18, 255 } },
    { "sar", 0, { 255, 255, 255, 255 } },
    { "sar", 64, { 77, 165, 225, 255 } },
    { "sar", 128, { 0, 216, 154, 255 } },
    { "sar", 192, { 19, 235, 0, 255 } },
    { "sar", 224, { 239, 244, 0, 255 } },
    { "sar", 255, { 255, 33, 0, 255 } },
    { "temperature", 0, { 255, 255, 255, 255 } },
    { "temperature", 64, { 66, 61, 255, 255 } },
    { "temperature", 128, { 140, 22, 168, 255 } },
    { "temperature", 192, { 251, 0, 24, 255 } },
    { "temperature", 255, { 255, 249, 12, 255 } },
    { "volren Green", 0, { 0, 0, 255, 0 } },
    { "volren Green", 64, { 0, 119, 170, 40 } },
    { "volren Green", 128, { 0, 239, 85, 80 } },
    { "volren Green", 192, { 107, 255, 112, 120 } },
    { "volren Green", 255, { 227, 255, 154, 159 } },
  };
  vtkNew<vtkLookupTable> lut;
  for (const Case& c : cases) {
    const int k = ruvoLutPresetNumber(c.preset);
    // A misspelt name gives -1, and ruvoLutPreset would then fill "default". Stopping here keeps
    // that from showing up as a puzzling colour mismatch.
    ASSERT_GE(k, 0) << c.preset;
    ruvoLutPreset(k, lut);
    EXPECT_EQ(Entry(lut, c.entry), c.bytes) << c.preset << " entry " << c.entry;
  }
}

TEST(ruvoLutPresets, ByteTablesHaveTheirShape)
{
  // "physicsContour" darkens within each band and jumps up at each new band.
  const std::vector<Bytes> contour = PresetEntries(ruvoLutPresetNumber("physicsContour"));
  // The sum of the three colour channels is enough to compare neighbouring rows; alpha is left
  // out.
  auto brightness = [&](int i) { return contour[i][0] + contour[i][1] + contour[i][2]; };
  for (int start : { 0, 54, 108, 162, 216 }) {
    // Bands are 54 rows long, except the last, which has the 40 rows from 216 to 255. At the first
    // border the sum jumps from 177 in row 53 (9+40+128) to 358 in row 54 (19+84+255).
    const int end = start == 216 ? 255 : start + 53;
    EXPECT_GT(brightness(start), brightness(end)) << start;
    if (start > 0) {
      EXPECT_GT(brightness(start), brightness(start - 1)) << start;
    }
  }

  // "volren Glow" is "glow" with alpha = row, one bluer in rows 206-213.
  const std::vector<Bytes> glow = PresetEntries(ruvoLutPresetNumber("glow"));
  const std::vector<Bytes> volren = PresetEntries(ruvoLutPresetNumber("volren Glow"));
  // Row 255 is left out because it breaks the pattern: "glow" ends at 252,252,255 and "volren
  // Glow" at pure white.
  for (int i = 0; i < 255; ++i) {
    EXPECT_EQ(volren[i][3], i);
    EXPECT_EQ(volren[i][0], glow[i][0]);
    EXPECT_EQ(volren[i][1], glow[i][1]);
    const int blueStep = (i >= 206 && i <= 213) ? 1 : 0;
    EXPECT_EQ(volren[i][2] - glow[i][2], blueStep) << i;
  }
}

TEST(ruvoLutPresets, DefaultStepDiffersFromDefaultInSixteenGreyEntries)
{
  const std::vector<Bytes> plain = PresetEntries(0);
  const std::vector<Bytes> step = PresetEntries(1);
  int differing = 0;
  for (int i = 0; i < 256; ++i) {
    if (plain[i] != step[i]) {
      ++differing;
      EXPECT_EQ(i % 16, 0) << i;
      EXPECT_EQ(step[i], (Bytes{ 128, 128, 128, 255 })) << i;
    }
  }
  // The loop looks only at entries that differ, so the count is what proves that all 16 multiples
  // of 16, from 0 to 240, are grey.
  EXPECT_EQ(differing, 16);
}

TEST(ruvoLutPresets, FillingKeepsRangeAndRampSettings)
{
  vtkNew<vtkLookupTable> lut;
  lut->SetNumberOfTableValues(256);
  lut->SetTableRange(-1000, 3000);
  lut->SetHueRange(0.1, 0.2);
  lut->SetSaturationRange(0.3, 0.4);
  lut->SetValueRange(0.5, 0.6);
  lut->SetAlphaRange(0.7, 0.8);
  lut->SetRampToLinear();
  // Building first gives the table entries computed from the ranges above, which the preset then
  // has to replace without touching the ranges themselves.
  lut->Build();

  ruvoLutPreset(ruvoLutPresetNumber("gray"), lut);
  EXPECT_EQ(lut->GetNumberOfTableValues(), 128);
  EXPECT_EQ(lut->GetTableRange()[0], -1000);
  EXPECT_EQ(lut->GetTableRange()[1], 3000);
  EXPECT_EQ(lut->GetHueRange()[0], 0.1);
  EXPECT_EQ(lut->GetSaturationRange()[1], 0.4);
  EXPECT_EQ(lut->GetValueRange()[0], 0.5);
  EXPECT_EQ(lut->GetAlphaRange()[1], 0.8);
  EXPECT_EQ(lut->GetRamp(), VTK_RAMP_LINEAR);

  // A later Build keeps the preset's entries.
  lut->Build();
  // Recomputed from the hue and saturation ranges set above, this entry would be coloured and not
  // an even grey. vtkLookupTable leaves entries alone that were set after its last build.
  EXPECT_EQ(Entry(lut, 127), (Bytes{ 253, 253, 253, 255 }));
  EXPECT_EQ(ruvoLutPresetIndex(lut), 4);
}

TEST(ruvoLutPresets, ReverseLookupFailsOnAnyDifference)
{
  vtkNew<vtkLookupTable> lut;
  // Four presets of different sizes: 256, 128, 10 and 4 entries.
  for (int k : { 0, 4, 14, 17 }) {
    ruvoLutPreset(k, lut);
    // Changing the last entry proves that the comparison runs to the end of the table and does not
    // stop at the first matches.
    const int last = static_cast<int>(lut->GetNumberOfTableValues()) - 1;
    for (int component = 0; component < 4; ++component) {
      unsigned char* p = lut->GetPointer(last) + component;
      // The byte moves by one, the smallest possible difference. A 255 goes down to 254, since
      // adding one would wrap to 0.
      const unsigned char original = *p;
      *p = static_cast<unsigned char>(original == 255 ? 254 : original + 1);
      EXPECT_EQ(ruvoLutPresetIndex(lut), -1) << k << " component " << component;
      *p = original;
    }
    // With every byte put back the preset is recognised again, so the failures above came from the
    // single changed byte.
    EXPECT_EQ(ruvoLutPresetIndex(lut), k);
  }

  // Sizes that no preset has.
  for (int count : { 0, 1, 64, 255 }) {
    vtkNew<vtkLookupTable> other;
    // A count of 0 gives an empty table, which must be reported as unknown and not match by having
    // nothing to compare.
    other->SetNumberOfTableValues(count);
    for (int i = 0; i < count; ++i) {
      other->SetTableValue(i, 0, 0, 0, 1);
    }
    EXPECT_EQ(ruvoLutPresetIndex(other), -1) << count;
  }
  vtkNew<vtkLookupTable> unfilled; // 256 entries that were never set
  EXPECT_EQ(ruvoLutPresetIndex(unfilled), -1);
  EXPECT_EQ(ruvoLutPresetIndex(nullptr), -1);
  ruvoLutPreset(4, nullptr); // ignored
}

TEST(ruvoLutPresets, ReverseLookupLeavesTheTableUnchanged)
{
  vtkNew<vtkLookupTable> lut;
  ruvoLutPreset(ruvoLutPresetNumber("sar"), lut);
  const std::vector<Bytes> before = Entries(lut);
  // The modification time also rules out a rewrite with the same values, which the comparison of
  // bytes could not detect.
  const vtkMTimeType mtime = lut->GetMTime();
  EXPECT_EQ(ruvoLutPresetIndex(lut), 12);
  EXPECT_EQ(lut->GetMTime(), mtime);
  EXPECT_EQ(Entries(lut), before);
}
