/*
 * Pins down the integer arithmetic of ruvoColor, which holds one colour both as RGB and as HSV
 * together with a transparency. Setting either form must bring the other up to date, and the
 * expected numbers show that fractions are cut off, not rounded. Components, saturation, value and
 * transparency run from 0 to 255 and hue from 0 to 360. The real-number interface speaks of
 * opacity, the reverse of the stored transparency.
 */
#include "ruvoColor.h"

#include <gtest/gtest.h>

namespace {
// One colour in both forms, read from RGB to HSV by one test and from HSV to RGB by another. The
// two ways are not exact inverses: (255, 0, 128) gives hue 330, but hue 330 gives (255, 0, 127).
struct RGBCase
{
  int r, g, b;
  int h, s, v;
};

// A failure is reported at these lines, not at the caller's, so the loops over cases add a
// SCOPED_TRACE.
void ExpectRGB(const ruvoColor& c, int r, int g, int b)
{
  EXPECT_EQ(c.r, r);
  EXPECT_EQ(c.g, g);
  EXPECT_EQ(c.b, b);
}

void ExpectHSV(const ruvoColor& c, int h, int s, int v)
{
  EXPECT_EQ(c.h, h);
  EXPECT_EQ(c.s, s);
  EXPECT_EQ(c.v, v);
}
} // namespace

TEST(ruvoColor, DefaultIsOpaqueBlack)
{
  ruvoColor c;
  ExpectRGB(c, 0, 0, 0);
  ExpectHSV(c, 0, 0, 0);
  EXPECT_EQ(c.a, 0);
}

TEST(ruvoColor, SetRGBComputesHueSaturationValue)
{
  // For (100, 50, 50) the saturation is 255 * 50 / 100 = 127.5, cut to 127. For (255, 0, 128) the
  // hue is -60 * 128 / 255 = -30.1, cut to -30 before 360 is added; cutting after the addition
  // would give 329.
  const RGBCase cases[] = {
    { 255, 0, 0, 0, 255, 255 },     { 100, 50, 50, 0, 127, 100 },   { 0, 255, 0, 120, 255, 255 },
    { 0, 0, 255, 240, 255, 255 },   { 255, 0, 128, 330, 255, 255 }, // negative sector wraps by 360
    { 255, 255, 0, 60, 255, 255 },                                  // red wins the tie with green
    { 0, 255, 255, 180, 255, 255 },                                 // green wins the tie with blue
    { 128, 128, 128, 0, 0, 128 },                                   // grey
    { 0, 0, 0, 0, 0, 0 },           { 255, 1, 0, 0, 255, 255 }, // hue below one degree truncates to
                                                                // 0
  };
  for (const RGBCase& k : cases) {
    SCOPED_TRACE(testing::Message() << k.r << "," << k.g << "," << k.b);
    ruvoColor c;
    c.SetRGB(k.r, k.g, k.b, 0);
    ExpectHSV(c, k.h, k.s, k.v);
    ExpectRGB(c, k.r, k.g, k.b);
  }
}

TEST(ruvoColor, SetRGBKeepsTransparencyOnMinusOneAndClampsOtherwise)
{
  ruvoColor c(10, 20, 30, 77);
  c.SetRGB(255, 0, 0);
  EXPECT_EQ(c.a, 77);
  ExpectHSV(c, 0, 255, 255);

  c.SetRGB(300, -5, 10, 999);
  ExpectRGB(c, 255, 0, 10);
  EXPECT_EQ(c.a, 255);
  // Only -1 asks to keep the transparency; -2 is clamped to 0.
  c.SetRGB(1, 2, 3, -2);
  EXPECT_EQ(c.a, 0);

  ruvoColor clamped(-1, 256, 128, 300);
  ExpectRGB(clamped, 0, 255, 128);
  EXPECT_EQ(clamped.a, 255);
}

TEST(ruvoColor, HSVToRGBRecoversRGBFromConvertedHSV)
{
  ruvoColor c;
  c.SetRGB(100, 50, 50, 0);
  // Clears RGB behind the object's back, leaving HSV at (0, 127, 100), so the conversion has to
  // rebuild it: 100 * (255 - 127) / 255 = 50.2, cut to 50.
  c.r = c.g = c.b = 0;
  c.HSVToRGB();
  ExpectRGB(c, 100, 50, 50);

  int r = -1, g = -1, b = -1;
  ruvoColor::HSVToRGB(240, 255, 255, r, g, b);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 255);
  ruvoColor::HSVToRGB(77, 0, 90, r, g, b); // no saturation: grey
  EXPECT_EQ(r, 90);
  EXPECT_EQ(g, 90);
  EXPECT_EQ(b, 90);
}

TEST(ruvoColor, SetHSVCoversEverySector)
{
  // The hues halfway through a sector show the cut: at 90 red is 255 * 0.5 = 127.5, stored as 127.
  const RGBCase cases[] = {
    { 255, 0, 0, 0, 255, 255 },     { 255, 0, 0, 360, 255, 255 }, // 360 is the hue of 0
    { 255, 255, 0, 60, 255, 255 },  { 127, 255, 0, 90, 255, 255 },  { 0, 255, 127, 150, 255, 255 },
    { 0, 127, 255, 210, 255, 255 }, { 127, 0, 255, 270, 255, 255 }, { 255, 0, 127, 330, 255, 255 },
    { 100, 50, 50, 0, 127, 100 },
  };
  for (const RGBCase& k : cases) {
    SCOPED_TRACE(testing::Message() << "hue " << k.h);
    ruvoColor c(0, 0, 0, 42);
    c.SetHSV(k.h, k.s, k.v);
    ExpectRGB(c, k.r, k.g, k.b);
    EXPECT_EQ(c.h, k.h);
    EXPECT_EQ(c.a, 42);
  }
}

TEST(ruvoColor, SetHSVNormalisesHueAndClampsSaturationAndValue)
{
  // Wrapping differs by sign: hues above 360 come back into 1 to 360, negative ones into 0 to 359,
  // so 720 gives 360 but -720 gives 0.
  const int cases[][2] = { { -1, 359 },  { -360, 0 }, { -361, 359 }, { -720, 0 }, { 0, 0 },
                           { 360, 360 }, { 361, 1 },  { 720, 360 },  { 721, 1 } };
  for (const auto& k : cases) {
    ruvoColor c;
    c.SetHSV(k[0], 255, 255);
    EXPECT_EQ(c.h, k[1]) << "hue " << k[0];
  }
  ruvoColor c;
  c.SetHSV(120, 300, -4);
  EXPECT_EQ(c.s, 255);
  EXPECT_EQ(c.v, 0);
  ExpectRGB(c, 0, 0, 0);
}

TEST(ruvoColor, RealInterfaceExchangesOpacity)
{
  ruvoColor c;
  c.SetRGBA(1.0, 0.5, 0.0, 1.0);
  ExpectRGB(c, 255, 127, 0);
  EXPECT_EQ(c.a, 0);
  double r, g, b, o;
  c.GetRGBA(r, g, b, o);
  EXPECT_DOUBLE_EQ(r, 1.0);
  EXPECT_DOUBLE_EQ(g, 127 / 255.0);
  EXPECT_DOUBLE_EQ(b, 0.0);
  EXPECT_DOUBLE_EQ(o, 1.0);

  // Transparency is 255 * (1 - 0.25) = 191.25, cut to 191.
  c.SetRGBA(0.2, 0.2, 0.2, 0.25);
  EXPECT_EQ(c.a, 191);
  c.SetRGBA(2.0, -1.0, 0.1); // opacity -1 keeps the transparency
  ExpectRGB(c, 255, 0, 25);
  EXPECT_EQ(c.a, 191);
  // The hue is -60 * 25 / 255 = -5.9, cut to -5, then 355.
  ExpectHSV(c, 355, 255, 255);

  const double rgba[4] = { 0.0, 0.0, 1.0, 0.0 };
  c.SetRGBA(rgba);
  ExpectRGB(c, 0, 0, 255);
  EXPECT_EQ(c.a, 255);
  c.GetRGBA(r, g, b, o);
  EXPECT_DOUBLE_EQ(o, 0.0);
}

TEST(ruvoColor, InterpolateRGBBlendsComponentsAndTransparency)
{
  const ruvoColor c1(255, 0, 0, 0);
  const ruvoColor c2(0, 0, 255, 200);
  const ruvoColor at0 = ruvoColor::InterpolateRGB(c1, c2, 0.0);
  ExpectRGB(at0, 255, 0, 0);
  EXPECT_EQ(at0.a, 0);
  const ruvoColor at1 = ruvoColor::InterpolateRGB(c1, c2, 1.0);
  ExpectRGB(at1, 0, 0, 255);
  EXPECT_EQ(at1.a, 200);
  ExpectHSV(at1, 240, 255, 255);

  const ruvoColor mid = ruvoColor::InterpolateRGB(c1, c2, 0.5);
  ExpectRGB(mid, 127, 0, 127);
  EXPECT_EQ(mid.a, 100);
  // HSV follows from the blended RGB: red wins the tie with blue, so the hue is -60 + 360 = 300.
  ExpectHSV(mid, 300, 255, 127);
}

TEST(ruvoColor, InterpolateHSVTakesTheShorterHueArc)
{
  ruvoColor c1, c2;
  c1.SetHSV(350, 255, 255);
  c2.SetHSV(10, 255, 255);
  const ruvoColor mid = ruvoColor::InterpolateHSV(c1, c2, 0.5);
  // The short arc from 350 to 10 is 20 degrees long, and its middle is reported as 360, not 0,
  // from both ends.
  EXPECT_EQ(mid.h, 360);
  ExpectRGB(mid, 255, 0, 0);
  const ruvoColor back = ruvoColor::InterpolateHSV(c2, c1, 0.5);
  EXPECT_EQ(back.h, 360);

  ruvoColor d1(0, 0, 0, 0), d2(0, 0, 0, 100);
  d1.SetHSV(0, 255, 255);
  d2.SetHSV(120, 55, 155);
  const ruvoColor quarter = ruvoColor::InterpolateHSV(d1, d2, 0.25);
  // A quarter of the way: hue 0 + 30, saturation 255 - 50, value 255 - 25, transparency 0 + 25.
  EXPECT_EQ(quarter.h, 30);
  EXPECT_EQ(quarter.s, 205);
  EXPECT_EQ(quarter.v, 230);
  EXPECT_EQ(quarter.a, 25);
  int r, g, b;
  ruvoColor::HSVToRGB(30, 205, 230, r, g, b);
  ExpectRGB(quarter, r, g, b);

  // Past the wrap, the hue comes back into [0, 360].
  ruvoColor e1, e2;
  e1.SetHSV(300, 255, 255);
  e2.SetHSV(60, 255, 255);
  // The short arc is 120 degrees upwards: 300 + 0.75 * 120 = 390, which wraps to 30.
  EXPECT_EQ(ruvoColor::InterpolateHSV(e1, e2, 0.75).h, 30);
}
