#ifndef ruvoColor_h
#define ruvoColor_h

// A colour held both as red, green and blue and as hue, saturation and value,
// plus a transparency byte (0 opaque, 255 fully transparent). Every setter
// converts the representation it sets into the other, so both stay in step.
// The real-number interface exchanges opacity in [0, 1] (1 - a / 255).
// Plain copyable value; the fields are public.
class ruvoColor
{
public:
  // Opaque black.
  ruvoColor() = default;
  // Red, green, blue and transparency, each clamped to [0, 255].
  ruvoColor(int red, int green, int blue, int alpha);

  // Integer red, green, blue (clamped to [0, 255]); a transparency of -1
  // keeps the stored one, any other is clamped to [0, 255].
  void SetRGB(int red, int green, int blue, int alpha = -1);

  // Components and opacity in [0, 1]; an opacity of -1 keeps the stored
  // transparency. The array form takes red, green, blue, opacity.
  void SetRGBA(double red, double green, double blue, double opacity = -1);
  void SetRGBA(const double rgba[4]);
  void GetRGBA(double& red, double& green, double& blue, double& opacity) const;

  // Hue in degrees (normalised into [0, 360]), saturation and value clamped
  // to [0, 255]. The transparency is not touched.
  void SetHSV(int hue, int saturation, int value);

  // Recompute one representation from the other.
  void RGBToHSV();
  void HSVToRGB();
  static void HSVToRGB(int hue, int saturation, int value, int& red, int& green, int& blue);

  // The colour at t between c1 (t = 0) and c2 (t = 1); t is not clamped.
  // The HSV form follows the shorter arc of the hue circle.
  static ruvoColor InterpolateRGB(const ruvoColor& c1, const ruvoColor& c2, double t);
  static ruvoColor InterpolateHSV(const ruvoColor& c1, const ruvoColor& c2, double t);

  int r = 0;
  int g = 0;
  int b = 0;
  int h = 0;
  int s = 0;
  int v = 0;
  int a = 0;
};

#endif
