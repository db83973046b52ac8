/*
 * Keeps a colour as RGB and HSV at once, with channels as whole numbers from 0 to 255 and hue in
 * degrees from 0 to 360. A setter limits its input, writes one form and then derives the other, so
 * code that writes the fields directly must run the matching conversion afterwards. Conversions
 * truncate, so a round trip can lose a step.
 */
#include "ruvoColor.h"

#include <algorithm>

namespace {
int ClampByte(int x)
{
  return std::clamp(x, 0, 255);
}

// trunc(x * 255) limited to [0, 255]; NaN counts as 0.
int UnitToByte(double x)
{
  const double scaled = x * 255.0;
  // Written as a negated comparison so that NaN, for which every comparison is false, also ends
  // here; converting NaN to int is undefined.
  if (!(scaled > 0.0)) {
    return 0;
  }
  if (scaled >= 255.0) {
    return 255;
  }
  return static_cast<int>(scaled);
}

// Truncates: halfway between 0 and 255 gives 127.
int Blend(int x1, int x2, double t)
{
  return static_cast<int>(x1 * (1.0 - t) + x2 * t);
}
} // namespace

ruvoColor::ruvoColor(int red, int green, int blue, int alpha)
{
  SetRGB(red, green, blue, alpha);
}

void ruvoColor::SetRGB(int red, int green, int blue, int alpha)
{
  r = ClampByte(red);
  g = ClampByte(green);
  b = ClampByte(blue);
  // -1 means that the alpha held so far stays.
  if (alpha != -1) {
    a = ClampByte(alpha);
  }
  RGBToHSV();
}

void ruvoColor::SetRGBA(double red, double green, double blue, double opacity)
{
  r = UnitToByte(red);
  g = UnitToByte(green);
  b = UnitToByte(blue);
  if (opacity != -1.0) {
    // The stored alpha runs opposite to opacity: opacity 1 gives 0, and 0.25 gives 191.
    a = UnitToByte(1.0 - opacity);
  }
  RGBToHSV();
}

void ruvoColor::SetRGBA(const double rgba[4])
{
  SetRGBA(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void ruvoColor::GetRGBA(double& red, double& green, double& blue, double& opacity) const
{
  red = r / 255.0;
  green = g / 255.0;
  blue = b / 255.0;
  opacity = 1.0 - a / 255.0;
}

void ruvoColor::SetHSV(int hue, int saturation, int value)
{
  // Wraps into the circle but keeps 360 as a value of its own: -30 becomes 330, 361 becomes 1 and
  // 720 becomes 360.
  if (hue < 0) {
    hue = (hue % 360 + 360) % 360;
  } else if (hue > 360) {
    hue = (hue - 1) % 360 + 1;
  }
  h = hue;
  s = ClampByte(saturation);
  v = ClampByte(value);
  HSVToRGB();
}

void ruvoColor::RGBToHSV()
{
  const float maxC = static_cast<float>(std::max({ r, g, b }));
  const float minC = static_cast<float>(std::min({ r, g, b }));
  const float delta = maxC - minC;
  v = static_cast<int>(maxC);
  // Greys have no hue. Returning here also avoids dividing by zero below, for black as well.
  if (delta == 0.0f) {
    s = 0;
    h = 0;
    return;
  }
  s = static_cast<int>(delta / maxC * 255.0f);

  float hue;
  if (maxC == static_cast<float>(r)) {
    hue = static_cast<float>(g - b) / delta;
  } else if (maxC == static_cast<float>(g)) {
    hue = static_cast<float>(b - r) / delta + 2.0f;
  } else {
    hue = static_cast<float>(r - g) / delta + 4.0f;
  }
  h = static_cast<int>(hue * 60.0f);
  // Happens when red is largest and blue exceeds green: 255,0,128 gives about -30 and so 330.
  if (h < 0) {
    h = 360 - static_cast<int>(-hue * 60.0f);
  }
}

void ruvoColor::HSVToRGB()
{
  HSVToRGB(h, s, v, r, g, b);
}

void ruvoColor::HSVToRGB(int hue, int saturation, int value, int& red, int& green, int& blue)
{
  red = green = blue = value;
  if (saturation == 0) {
    return;
  }
  // 360 is the same red as 0 and must not pass the last sector.
  const float hh = static_cast<float>(hue == 360 ? 0 : hue) / 60.0f;
  const float ss = static_cast<float>(saturation) / 255.0f;
  int sector = 0;
  while (sector < 5 && hh >= static_cast<float>(sector + 1)) {
    ++sector;
  }
  const float f = hh - static_cast<float>(sector);
  const float vv = static_cast<float>(value);
  // p is the lowest channel, q falls and t rises across the sector. Hue 30 at full saturation and
  // value gives 255,127,0.
  const int p = static_cast<int>((1.0f - ss) * vv);
  const int q = static_cast<int>((1.0f - f * ss) * vv);
  const int t = static_cast<int>((1.0f - (1.0f - f) * ss) * vv);
  switch (sector) {
    case 0:
      red = value, green = t, blue = p;
      break;
    case 1:
      red = q, green = value, blue = p;
      break;
    case 2:
      red = p, green = value, blue = t;
      break;
    case 3:
      red = p, green = q, blue = value;
      break;
    case 4:
      red = t, green = p, blue = value;
      break;
    default:
      red = value, green = p, blue = q;
      break;
  }
}

ruvoColor ruvoColor::InterpolateRGB(const ruvoColor& c1, const ruvoColor& c2, double t)
{
  ruvoColor c;
  c.r = Blend(c1.r, c2.r, t);
  c.g = Blend(c1.g, c2.g, t);
  c.b = Blend(c1.b, c2.b, t);
  c.a = Blend(c1.a, c2.a, t);
  c.RGBToHSV();
  return c;
}

ruvoColor ruvoColor::InterpolateHSV(const ruvoColor& c1, const ruvoColor& c2, double t)
{
  double hueA = c1.h;
  double hueB = c2.h;
  // Takes the shorter way round: from 350 to 10, the 10 becomes 370, and t = 0.75 gives 365,
  // brought back to 5 below.
  if (hueB - hueA > 180.0) {
    hueA += 360.0;
  }
  if (hueA - hueB > 180.0) {
    hueB += 360.0;
  }
  ruvoColor c;
  c.h = static_cast<int>(hueA * (1.0 - t) + hueB * t);
  if (c.h > 360) {
    c.h -= 360;
  }
  c.s = Blend(c1.s, c2.s, t);
  c.v = Blend(c1.v, c2.v, t);
  c.a = Blend(c1.a, c2.a, t);
  c.HSVToRGB();
  return c;
}
