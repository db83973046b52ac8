/*
 * Maintains a list of widgets that each map a value and a gradient magnitude to a weight, and
 * turns them into opacity and colour tables. Widgets enter through validated or clamped setters,
 * which also refresh the slopes stored in each widget. Rasterisation uses a cached range over the
 * contributing widgets to limit its work, then blends overlapping widgets by their share of the
 * total weight. The list can also be written to and read from a line-based text, and copied
 * between objects. Every change to a widget must drop the cached range, and every change to its
 * ranges or ratio must recompute its slopes.
 */
#include "vtkRUVOTransferFunction2D.h"

#include "ruvoScan.h"

#include <vtkObjectFactory.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

vtkObjectFactoryNewMacro(vtkRUVOTransferFunction2D);

namespace {

// Stands for "unbounded": it limits the ends in OrderRange and seeds the inverted, empty range in
// UpdateRange.
const double HugeValue = 1e299;
// Thresholds that the renderers compare in single precision.
const double RatioThreshold = static_cast<double>(0.01f);
const double OpacityThreshold = static_cast<double>(1e-5f);
const double FactorThreshold = static_cast<double>(1e-4f);

// The line feed is part of the match, so a text whose first line merely begins like this is
// rejected on loading.
const char Header[] = "vtk volume property 2\n";
const char Footer[] = "end of vtk volume property 2\n";

// Limited to [0, 1]; NaN (a zero-width side at its boundary) counts as 0.
double Clamp01(double x)
{
  // The negated test is true for NaN, which x <= 0.0 would let through.
  if (!(x > 0.0)) {
    return 0.0;
  }
  return x < 1.0 ? x : 1.0;
}

// Truncated towards zero and limited to [0, 255]; NaN gives 0.
unsigned char ToByte(double x)
{
  if (!(x > 0.0)) {
    return 0;
  }
  if (x >= 255.0) {
    return 255;
  }
  return static_cast<unsigned char>(x);
}

// A tent over the gradient range: 0 at either end, 1 at the peak, negative outside when the sides
// have width. With range 0 to 10 and peak 4 the slopes are 1/4 and -1/6, so g = 2 gives 0.5, g = 7
// gives (-3) * (-1/6) = 0.5 and g = 12 gives -1/3. The peak itself belongs to the lower side.
double GradientTerm(const TransferFunction2DWidget& w, double g)
{
  return g > w.GradientPeak ? (g - w.GradientMax) * w.GradientSlopeAbove
                            : (g - w.GradientMin) * w.GradientSlopeBelow;
}

// The same tent as GradientTerm, taken over the value range.
double ValueTerm(const TransferFunction2DWidget& w, double v)
{
  return v > w.ValuePeak ? (v - w.ValueMax) * w.ValueSlopeAbove
                         : (v - w.ValueMin) * w.ValueSlopeBelow;
}

// Contributing widget of a rasterisation: its spans and per-sample factors.
struct WidgetSamples
{
  // Points into the function's own widget array, so the widgets must not be changed or moved while
  // these samples are in use.
  const TransferFunction2DWidget* Widget;
  // Indices into the full sample arrays; the vectors below start at the low index, hence the
  // subtractions in Contribution.
  int ValueLow, ValueHigh, GradientLow, GradientHigh; // inclusive spans
  std::vector<double> ValueWeights;                   // ValueLow..ValueHigh
  std::vector<double> GradientWeights;                // GradientLow..GradientHigh
  // Reciprocals of the ratio interpolated along the gradient, so that the inner loops multiply
  // instead of dividing.
  std::vector<double> RatioFactors;                   // GradientLow..GradientHigh

  // Narrows the value tent by the ratio at this gradient and takes the smaller of it and the
  // gradient weight. A value weight of 0.75 at ratio 0.5 has factor 2 and becomes 1 - 0.25 * 2 =
  // 0.5.
  double Contribution(int i, int j) const
  {
    double n = RatioFactors[j - GradientLow];
    if (!(n > FactorThreshold)) {
      return 0.0;
    }
    double y = 1.0 - (1.0 - ValueWeights[i - ValueLow]) * n;
    // Also catches NaN, which arises at the peak when the ratio is 0: there 1 - weight is 0 and
    // the factor is infinite.
    if (!(y > 0.0)) {
      y = 0.0;
    }
    return std::min(GradientWeights[j - GradientLow], y);
  }
};

// First index from `start`, below `limit`, whose sample is not below
// `bound`; `limit` when there is none.
int FirstNotBelow(const double* samples, int start, int limit, double bound)
{
  // Expects ascending samples. For 0, 10, 20, 30 with limit 3, a bound of 15 gives 2, and a bound
  // of 50 gives 3 without sample 3 being compared.
  int i = start;
  while (i < limit && samples[i] < bound) {
    ++i;
  }
  return i;
}

// Six significant digits, with a decimal point whatever the locale: 0.123456789 is written as
// 0.123457. A saved function therefore reloads with rounded numbers.
void AppendNumber(std::string& text, double value)
{
  char buffer[64];
  std::to_chars_result r =
    std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
  text.append(buffer, r.ptr);
}

// Reads a decimal number ([sign] digits [. digits] [exponent]) at `pos`
// after white space, as a scanf conversion would.
template<typename T>
bool ScanNumber(std::string_view line, size_t& pos, T& value)
{
  const char* const end = line.data() + line.size();
  const char* const p = ruvoScan::SkipSpaces(line.data() + pos, end);
  // Parsed into a local first, so that value and pos stay untouched when the conversion fails.
  T parsed{};
  ruvoScan::Result r;
  if constexpr (std::is_floating_point_v<T>) {
    r = ruvoScan::Real(p, end, parsed);
  } else {
    r = ruvoScan::Integer(p, end, parsed);
  }
  if (!r.Ok()) {
    return false;
  }
  value = parsed;
  pos = static_cast<size_t>(r.Stop - line.data());
  return true;
}

// Matches `line` against a scanf-style pattern of literal characters,
// blanks (any run of white space, also none) and "%lf" / "%d" conversions
// (stored in order into doubles / ints). True when every conversion
// succeeded; what follows the pattern is ignored.
bool ScanLine(std::string_view line, const char* pattern, double* doubles, int* ints)
{
  size_t pos = 0;
  int nd = 0;
  int ni = 0;
  for (const char* p = pattern; *p != '\0';) {
    if (*p == ' ') {
      while (pos < line.size() && ruvoScan::IsSpace(line[pos])) {
        ++pos;
      }
      ++p;
    } else if (std::strncmp(p, "%lf", 3) == 0) {
      // Numbers stored before a later mismatch stay in the output array, so callers should pass
      // scratch space and use it only on success.
      if (!ScanNumber(line, pos, doubles[nd++])) {
        return false;
      }
      p += 3;
    } else if (std::strncmp(p, "%d", 2) == 0) {
      if (!ScanNumber(line, pos, ints[ni++])) {
        return false;
      }
      p += 2;
    } else {
      if (pos >= line.size() || line[pos] != *p) {
        return false;
      }
      ++pos;
      ++p;
    }
  }
  return true;
}

// Sets the fields of one "key: values" line; false when no pattern fits.
bool ScanField(std::string_view line, TransferFunction2DWidget& w)
{
  // Six doubles suit the longest pattern, the range line. The patterns share this scratch space,
  // and the widget is written only after a whole pattern has matched.
  double d[6];
  int n[1];
  if (ScanLine(line, "color: %lf, %lf, %lf", d, n)) {
    std::copy(d, d + 3, w.Color);
  } else if (ScanLine(line, "range: %lf, %lf, %lf %lf, %lf, %lf", d, n)) {
    // The text order is minimum, maximum, peak, for the value first and then the gradient. Nothing
    // is checked here; AddWidget validates the finished widget.
    w.ValueMin = d[0];
    w.ValueMax = d[1];
    w.ValuePeak = d[2];
    w.GradientMin = d[3];
    w.GradientMax = d[4];
    w.GradientPeak = d[5];
  } else if (ScanLine(line, "ratio: %lf", d, n)) {
    w.Ratio = d[0];
  } else if (ScanLine(line, "ginterpolation: %d", d, n)) {
    w.Interpolation = n[0];
  } else if (ScanLine(line, "opacity: %lf", d, n)) {
    w.Opacity = d[0];
  } else if (ScanLine(line, "diffuse: %lf", d, n)) {
    w.Diffuse = d[0];
  } else if (ScanLine(line, "visible: %d", d, n)) {
    w.Visible = n[0] != 0;
  } else {
    return false;
  }
  return true;
}

} // namespace

vtkRUVOTransferFunction2D::vtkRUVOTransferFunction2D() = default;

vtkRUVOTransferFunction2D::~vtkRUVOTransferFunction2D() = default;

void vtkRUVOTransferFunction2D::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "NumberOfWidgets: " << this->NumberOfWidgets << "\n";
  for (int i = 0; i < this->NumberOfWidgets; ++i) {
    const TransferFunction2DWidget& w = this->Widgets[i];
    os << indent << "Widget " << i << ": '" << w.Name << "' value (" << w.ValueMin << ", "
       << w.ValueMax << ", " << w.ValuePeak << ") gradient (" << w.GradientMin << ", "
       << w.GradientMax << ", " << w.GradientPeak << ") opacity " << w.Opacity << "\n";
  }
}

// Drops the cached range along with marking the object modified; without the first, Rasterize
// would keep using the window of the old widgets.
void vtkRUVOTransferFunction2D::WidgetChanged()
{
  this->RangeValid = false;
  this->Modified();
}

// A peak may coincide with either end of its range, which leaves a side of zero width that the
// evaluation has to cope with.
bool vtkRUVOTransferFunction2D::ValidateWidget(const TransferFunction2DWidget& w)
{
  // Written as positive tests so that NaN fails them.
  return w.Ratio >= 0.0 && w.Ratio <= 2.0 && w.ValueMin <= w.ValuePeak &&
         w.ValuePeak <= w.ValueMax && w.GradientMin <= w.GradientPeak &&
         w.GradientPeak <= w.GradientMax && w.Opacity >= 0.0 && w.Opacity <= 1.0 &&
         w.Diffuse >= 0.0 && w.Diffuse <= 1.0;
}

// Must run after any change to the ranges or the ratio, since the evaluation reads only these
// stored slopes. A zero-width side divides by zero and stores an infinity. For a gradient range of
// 0 to 10 and ratio 0.5 the ratio slope is 0.05, so the ratio grows from 0.5 at the minimum to 1
// at the maximum.
void vtkRUVOTransferFunction2D::UpdateWidgetCoefficients(TransferFunction2DWidget& w)
{
  w.ValueSlopeBelow = 1.0 / (w.ValuePeak - w.ValueMin);
  w.ValueSlopeAbove = 1.0 / (w.ValuePeak - w.ValueMax);
  w.GradientSlopeBelow = 1.0 / (w.GradientPeak - w.GradientMin);
  w.GradientSlopeAbove = 1.0 / (w.GradientPeak - w.GradientMax);
  w.RatioSlope =
    w.GradientMax > w.GradientMin ? (1.0 - w.Ratio) / (w.GradientMax - w.GradientMin) : 0.0;
}

// Gives the widget's weight at one point, without its opacity. With value and gradient ranges 0 to
// 10, both peaks at 5, ratio 0.5 and interpolation 1, value 4 and gradient 2 give g = 0.4 and v =
// 0.8; t is 0.6, v becomes 1 - 0.2 / 0.6 = 0.667, and the result is 0.4.
double vtkRUVOTransferFunction2D::EvaluateWidget(const TransferFunction2DWidget& w,
                                                 double value,
                                                 double gradientMagnitude)
{
  if (!w.Visible) {
    return 0.0;
  }
  double g = GradientTerm(w, gradientMagnitude);
  // Interpolation 0 makes the gradient weight flat: any positive weight counts as full.
  if (w.Interpolation == 0 && g > 0.0) {
    g = 1.0;
  }
  double v = ValueTerm(w, value);
  // A ratio of 1 has slope 0 and so t = 1 everywhere, which would leave v as it is.
  if (w.Ratio != 1.0) {
    double t = (gradientMagnitude - w.GradientMin) * w.RatioSlope + w.Ratio;
    if (t > RatioThreshold) {
      // Keeps the peak at 1 and moves the zero crossing to v = 1 - t, so a smaller t gives a
      // narrower tent.
      double shifted = 1.0 - (1.0 - v) / t;
      v = shifted < 0.0 ? 0.0 : std::min(1.0, shifted);
    } else {
      v = 0.0;
    }
  }
  // NaN from a zero-width side counts as outside.
  if (!(v >= 0.0) || !(g >= 0.0)) {
    return 0.0;
  }
  return std::min(g, v);
}

// Stores a copy of the widget and returns its index, or -1 when the list is full or the widget is
// invalid.
int vtkRUVOTransferFunction2D::AddWidget(const TransferFunction2DWidget& widget)
{
  if (this->NumberOfWidgets >= MaximumNumberOfWidgets || !ValidateWidget(widget)) {
    return -1;
  }
  int index = this->NumberOfWidgets;
  TransferFunction2DWidget& w = this->Widgets[index];
  w = widget;
  // The caller's array may be filled to its last byte, so the end of the string is enforced.
  w.Name[sizeof(w.Name) - 1] = '\0';
  if (w.Name[0] == '\0') {
    std::snprintf(w.Name, sizeof(w.Name), "widget #%d", index);
  }
  // Replaces whatever slopes came with the caller's widget.
  UpdateWidgetCoefficients(w);
  this->WidgetChanged();
  ++this->NumberOfWidgets;
  return index;
}

// Replaces a whole widget, under the same validation as AddWidget; a rejected widget leaves the
// old one in place.
bool vtkRUVOTransferFunction2D::SetWidget(int index, const TransferFunction2DWidget& widget)
{
  if (!this->IsWidgetIndex(index) || !ValidateWidget(widget)) {
    return false;
  }
  this->WidgetChanged();
  TransferFunction2DWidget& w = this->Widgets[index];
  w = widget;
  w.Name[sizeof(w.Name) - 1] = '\0';
  UpdateWidgetCoefficients(w);
  return true;
}

// Closes the gap by moving the later widgets down, so their indices drop by one: removing 1 of
// four turns 2 and 3 into 1 and 2.
bool vtkRUVOTransferFunction2D::RemoveWidget(int index)
{
  if (!this->IsWidgetIndex(index)) {
    return false;
  }
  this->WidgetChanged();
  for (int i = index; i + 1 < this->NumberOfWidgets; ++i) {
    this->Widgets[i] = this->Widgets[i + 1];
  }
  --this->NumberOfWidgets;
  return true;
}

bool vtkRUVOTransferFunction2D::SetWidgetColor(int index, double red, double green, double blue)
{
  if (!this->IsWidgetIndex(index)) {
    return false;
  }
  double* color = this->Widgets[index].Color;
  // Compares the values as given, before clamping. An unchanged colour succeeds without marking
  // the object modified, which spares dependent updates.
  if (color[0] == red && color[1] == green && color[2] == blue) {
    return true;
  }
  color[0] = std::clamp(red, 0.0, 1.0);
  color[1] = std::clamp(green, 0.0, 1.0);
  color[2] = std::clamp(blue, 0.0, 1.0);
  this->WidgetChanged();
  return true;
}

// Shared body of the scalar setters; the member pointer selects the field, which is limited to
// 0..maximum. Pass true for coefficients when a stored slope depends on the field, as with the
// ratio. The result tells only whether the index was valid, not whether anything changed.
bool vtkRUVOTransferFunction2D::SetWidgetValue(int index,
                                               double TransferFunction2DWidget::*field,
                                               double value,
                                               double maximum,
                                               bool coefficients)
{
  if (!this->IsWidgetIndex(index)) {
    return false;
  }
  TransferFunction2DWidget& w = this->Widgets[index];
  if (w.*field != value) {
    w.*field = std::clamp(value, 0.0, maximum);
    if (coefficients) {
      UpdateWidgetCoefficients(w);
    }
    this->WidgetChanged();
  }
  return true;
}

bool vtkRUVOTransferFunction2D::SetWidgetOpacity(int index, double opacity)
{
  return this->SetWidgetValue(index, &TransferFunction2DWidget::Opacity, opacity, 1.0, false);
}

bool vtkRUVOTransferFunction2D::SetWidgetDiffuse(int index, double diffuse)
{
  return this->SetWidgetValue(index, &TransferFunction2DWidget::Diffuse, diffuse, 1.0, false);
}

bool vtkRUVOTransferFunction2D::SetWidgetRatio(int index, double ratio)
{
  return this->SetWidgetValue(index, &TransferFunction2DWidget::Ratio, ratio, 2.0, true);
}

// Unlike the scalar setters, this rejects an unsupported value instead of clamping it.
bool vtkRUVOTransferFunction2D::SetWidgetInterpolation(int index, int interpolation)
{
  if (!this->IsWidgetIndex(index) || (interpolation != 0 && interpolation != 1)) {
    return false;
  }
  TransferFunction2DWidget& w = this->Widgets[index];
  if (w.Interpolation != interpolation) {
    w.Interpolation = interpolation;
    UpdateWidgetCoefficients(w);
    this->WidgetChanged();
  }
  return true;
}

namespace {
// The ordering rule of the range setters (a: minimum, b: maximum, c: peak).
void OrderRange(double a, double b, double c, double& minimum, double& maximum, double& peak)
{
  // A peak outside the range trades places with the end it passes: 0, 10 with peak 12 becomes 0 to
  // 12 with peak 10, and 5, 10 with peak 2 becomes 2 to 10 with peak 5. The inputs are copies, so
  // writing the widget's fields does not disturb the later lines.
  minimum = a < -HugeValue ? -HugeValue : std::min(a, c);
  maximum = c > b ? c : std::min(b, HugeValue);
  peak = a > c ? a : std::min(b, c);
}
} // namespace

// Shared body of the value and gradient range setters, with the three fields chosen by member
// pointers. Setting identical numbers succeeds without a modification.
bool vtkRUVOTransferFunction2D::SetWidgetRange(int index,
                                               double TransferFunction2DWidget::*low,
                                               double TransferFunction2DWidget::*high,
                                               double TransferFunction2DWidget::*top,
                                               double minimum,
                                               double maximum,
                                               double peak)
{
  if (!this->IsWidgetIndex(index)) {
    return false;
  }
  TransferFunction2DWidget& w = this->Widgets[index];
  if (w.*low == minimum && w.*high == maximum && w.*top == peak) {
    return true;
  }
  OrderRange(minimum, maximum, peak, w.*low, w.*high, w.*top);
  UpdateWidgetCoefficients(w);
  this->WidgetChanged();
  return true;
}

bool vtkRUVOTransferFunction2D::SetWidgetValueRange(int index,
                                                    double minimum,
                                                    double maximum,
                                                    double peak)
{
  return this->SetWidgetRange(index,
                              &TransferFunction2DWidget::ValueMin,
                              &TransferFunction2DWidget::ValueMax,
                              &TransferFunction2DWidget::ValuePeak,
                              minimum,
                              maximum,
                              peak);
}

bool vtkRUVOTransferFunction2D::SetWidgetGradientRange(int index,
                                                       double minimum,
                                                       double maximum,
                                                       double peak)
{
  return this->SetWidgetRange(index,
                              &TransferFunction2DWidget::GradientMin,
                              &TransferFunction2DWidget::GradientMax,
                              &TransferFunction2DWidget::GradientPeak,
                              minimum,
                              maximum,
                              peak);
}

// Finds the smallest rectangle enclosing the ranges of the visible widgets that are not
// practically transparent. It must run before ValueRange or GradientRange is read, as changes only
// clear the flag. Value ranges 0 to 50 and 30 to 90 give 0 to 90.
void vtkRUVOTransferFunction2D::UpdateRange()
{
  if (this->RangeValid) {
    return;
  }
  // Starts inverted, so the first widget sets both ends. If no widget contributes, the minimum
  // stays above the maximum and Rasterize finds an empty window.
  this->ValueRange[0] = this->GradientRange[0] = HugeValue;
  this->ValueRange[1] = this->GradientRange[1] = -HugeValue;
  for (int i = 0; i < this->NumberOfWidgets; ++i) {
    const TransferFunction2DWidget& w = this->Widgets[i];
    if (!w.Visible || !(w.Opacity > 1e-5)) {
      continue;
    }
    this->ValueRange[0] = std::min(this->ValueRange[0], w.ValueMin);
    this->ValueRange[1] = std::max(this->ValueRange[1], w.ValueMax);
    this->GradientRange[0] = std::min(this->GradientRange[0], w.GradientMin);
    this->GradientRange[1] = std::max(this->GradientRange[1], w.GradientMax);
  }
  // A gradient magnitude cannot be negative, so the range is cut off at 0.
  this->GradientRange[0] = std::max(this->GradientRange[0], 0.0);
  this->GradientRange[1] = std::max(this->GradientRange[1], 0.0);
  this->RangeValid = true;
}

// Fills an opacity table of nV * nG doubles and a colour table of four bytes per cell, with the
// value index running fastest. The samples in v and g must ascend. False means unusable arguments;
// when nothing contributes the result is true with both tables zero.
bool vtkRUVOTransferFunction2D::Rasterize(int nV,
                                          const double* v,
                                          int nG,
                                          const double* g,
                                          double* opacityTable,
                                          unsigned char* colorTable,
                                          bool weighByOpacity)
{
  if (nV < 1 || nG < 1 || v == nullptr || g == nullptr || opacityTable == nullptr ||
      colorTable == nullptr) {
    return false;
  }
  // Widened before multiplying, so that large tables do not overflow int.
  const size_t cells = static_cast<size_t>(nV) * static_cast<size_t>(nG);
  // Cleared ahead of the early returns below, which leave these zeros as the result.
  std::fill(opacityTable, opacityTable + cells, 0.0);
  std::memset(colorTable, 0, cells * 4);

  this->UpdateRange();

  // The window of samples covered by the contributing widgets.
  int i0 = FirstNotBelow(v, 0, nV - 1, this->ValueRange[0]);
  // Samples at or above the upper end are dropped: for 0, 10, 20, 30, 40 and a range of 10 to 30
  // the window is indices 1 to 2.
  int i1 = nV - 1;
  while (i1 > i0 && v[i1] >= this->ValueRange[1]) {
    --i1;
  }
  int j0 = FirstNotBelow(g, 0, nG - 1, this->GradientRange[0]);
  int j1 = nG - 1;
  while (j1 > j0 && g[j1] >= this->GradientRange[1]) {
    --j1;
  }
  // At least two samples are needed along each axis; a narrower window leaves the tables cleared.
  if (i0 >= i1 || j0 >= j1) {
    return true;
  }

  std::vector<WidgetSamples> contributing;
  for (int k = 0; k < this->NumberOfWidgets; ++k) {
    const TransferFunction2DWidget& w = this->Widgets[k];
    if (!w.Visible || !(w.Opacity >= OpacityThreshold)) {
      continue;
    }
    WidgetSamples s;
    s.Widget = &w;
    // Each span stays inside the window and holds at least one sample, as the high index is
    // searched from the low one. Clamping the weights below keeps a sample outside a sloping side
    // at 0.
    s.ValueLow = FirstNotBelow(v, i0, i1, w.ValueMin);
    s.ValueHigh = FirstNotBelow(v, s.ValueLow, i1, w.ValueMax);
    s.GradientLow = FirstNotBelow(g, j0, j1, w.GradientMin);
    s.GradientHigh = FirstNotBelow(g, s.GradientLow, j1, w.GradientMax);
    // The value and gradient weights depend on one axis each, so they are computed once per row or
    // column rather than per cell.
    for (int i = s.ValueLow; i <= s.ValueHigh; ++i) {
      s.ValueWeights.push_back(Clamp01(ValueTerm(w, v[i])));
    }
    for (int j = s.GradientLow; j <= s.GradientHigh; ++j) {
      double m = Clamp01(GradientTerm(w, g[j]));
      if (w.Interpolation == 0 && m > 0.0) {
        m = 1.0;
      }
      s.GradientWeights.push_back(m);
      s.RatioFactors.push_back(1.0 / ((g[j] - w.GradientMin) * w.RatioSlope + w.Ratio));
    }
    contributing.push_back(std::move(s));
  }
  if (contributing.empty()) {
    return true;
  }

  // Sum of the contributions over the window, then each widget's share.
  const int windowWidth = i1 - i0 + 1;
  std::vector<double> sum(static_cast<size_t>(windowWidth) * (j1 - j0 + 1), 0.0);
  // Maps table indices to the window: with i0 = 2, j0 = 1 and a width of 4, cell (3, 2) is entry 1
  // * 4 + 1 = 5.
  auto sumAt = [&](int i, int j) -> double& {
    return sum[static_cast<size_t>(j - j0) * windowWidth + (i - i0)];
  };
  // The totals must be complete before the next loop, which divides each contribution by them.
  for (const WidgetSamples& s : contributing) {
    for (int j = s.GradientLow; j <= s.GradientHigh; ++j) {
      for (int i = s.ValueLow; i <= s.ValueHigh; ++i) {
        sumAt(i, j) += s.Contribution(i, j);
      }
    }
  }
  for (const WidgetSamples& s : contributing) {
    const TransferFunction2DWidget& w = *s.Widget;
    const double h = weighByOpacity ? w.Opacity : 1.0;
    // The diffuse factor travels as the fourth colour component.
    const double components[4] = { w.Color[0], w.Color[1], w.Color[2], w.Diffuse };
    unsigned char bytes[4];
    for (int c = 0; c < 4; ++c) {
      bytes[c] = ToByte(components[c] * 255.0);
    }
    for (int j = s.GradientLow; j <= s.GradientHigh; ++j) {
      for (int i = s.ValueLow; i <= s.ValueHigh; ++i) {
        const double total = sumAt(i, j);
        // Skips cells with practically no weight, which also keeps the division below away from
        // zero; the negated form skips NaN too.
        if (!(total >= 1e-4)) {
          continue;
        }
        const double x = s.Contribution(i, j);
        // A sole contributor gets exactly 1, which selects the plain colour copy below.
        const double f = x == total ? 1.0 : Clamp01(x / total);
        const size_t cell = static_cast<size_t>(j) * nV + i;
        // Each contribution is weighted by its own share. Contributions 0.6 and 0.2 have shares
        // 0.75 and 0.25 and add up to 0.45 + 0.05 = 0.5 when opacity is not weighed in.
        opacityTable[cell] += f * x * h;
        unsigned char* color = colorTable + 4 * cell;
        if (f == 1.0) {
          std::copy(bytes, bytes + 4, color);
        } else {
          for (int c = 0; c < 4; ++c) {
            // Every addition is truncated to a byte, so a blended colour can end slightly below
            // the exact mix: a share of 0.75 of full red adds 191, not 191.25.
            color[c] = ToByte(f * components[c] * 255.0 + color[c]);
          }
        }
      }
    }
  }
  return true;
}

// Writes the header, one block per widget and the footer, in the line forms that LoadFromString
// and ScanField accept; a change to a key or separator must be made on both sides.
char* vtkRUVOTransferFunction2D::SaveToString() const
{
  std::string text = Header;
  for (int k = 0; k < this->NumberOfWidgets; ++k) {
    const TransferFunction2DWidget& w = this->Widgets[k];
    // Bounded by the array size, so the name is read without relying on its terminator.
    std::string name(w.Name, strnlen(w.Name, sizeof(w.Name) - 1));
    // A line feed inside the name would end its line early.
    std::replace(name.begin(), name.end(), '\n', ' ');
    text += "  widget '" + name + "'\n";
    text += "    color: ";
    AppendNumber(text, w.Color[0]);
    text += ", ";
    AppendNumber(text, w.Color[1]);
    text += ", ";
    AppendNumber(text, w.Color[2]);
    text += "\n    range: ";
    AppendNumber(text, w.ValueMin);
    text += ", ";
    AppendNumber(text, w.ValueMax);
    text += ", ";
    AppendNumber(text, w.ValuePeak);
    text += "   ";
    AppendNumber(text, w.GradientMin);
    text += ", ";
    AppendNumber(text, w.GradientMax);
    text += ", ";
    AppendNumber(text, w.GradientPeak);
    text += "\n    ratio: ";
    AppendNumber(text, w.Ratio);
    text += "\n    ginterpolation: " + std::to_string(w.Interpolation);
    text += "\n    opacity: ";
    AppendNumber(text, w.Opacity);
    text += "\n    diffuse: ";
    AppendNumber(text, w.Diffuse);
    text += w.Visible ? "\n    visible: 1\n" : "\n    visible: 0\n";
    text += "  widget end\n";
  }
  text += Footer;

  // The caller releases the buffer as an array; 64 zero bytes follow the text.
  auto buffer = std::make_unique<char[]>(text.size() + 64);
  // make_unique fills the array with zeros, so the copied text is already terminated.
  std::memcpy(buffer.get(), text.data(), text.size());
  return buffer.release();
}

// A null text or wrong header leaves the widgets alone. Past that point the old widgets are gone,
// and a later failure returns false while keeping the widgets read so far.
bool vtkRUVOTransferFunction2D::LoadFromString(const char* text)
{
  if (text == nullptr || !ruvoScan::StartsWith(text, Header)) {
    return false;
  }
  while (this->NumberOfWidgets > 0) {
    this->RemoveWidget(0);
  }

  // Reused for all blocks, so a field absent from one widget keeps the value of the block before
  // it.
  TransferFunction2DWidget working; // defaults of a new widget
  const char* p = text + std::strlen(Header);
  for (;;) {
    // Tested before blanks are skipped, so the footer is recognised only at the very start of a
    // line.
    if (ruvoScan::StartsWith(p, Footer)) {
      return true;
    }
    while (*p == ' ') {
      ++p;
    }
    if (*p == '\n') {
      ++p;
      continue;
    }
    const char* end = std::strchr(p, '\n');
    // Every line needs its line feed; a text that stops before the footer ends here.
    if (end == nullptr) {
      return false;
    }
    std::string_view line(p, static_cast<size_t>(end - p));
    if (line.substr(0, 8) == "widget '") {
      // From after the first quote up to the closing quote (the last
      // character of the line), at most 31 characters.
      size_t first = line.find('\'') + 1;
      // For "widget 'bone'" the size is 13 and first is 8, giving 13 - 1 - 8 = 4 characters.
      // Counting from the end of the line lets a name contain quotes.
      size_t length = line.size() > first ? line.size() - 1 - first : 0;
      length = std::min(length, sizeof(working.Name) - 1);
      // Clears the rest of a longer earlier name and supplies the terminator.
      std::memset(working.Name, 0, sizeof(working.Name));
      std::memcpy(working.Name, line.data() + first, length);
    } else if (line == "widget end") {
      // The block takes effect only here; AddWidget validates it and computes its slopes, and a
      // rejected widget ends the load.
      if (this->NumberOfWidgets >= MaximumNumberOfWidgets || this->AddWidget(working) < 0) {
        return false;
      }
    } else if (!ScanField(line, working)) {
      return false;
    }
    p = end + 1;
  }
}

void vtkRUVOTransferFunction2D::Initialize()
{
  this->NumberOfWidgets = 0;
  this->RangeValid = false;
}

// Common part of both copies. A source of another type leaves the widgets as they are and copies
// only the base-class data; a null source only warns, but still marks this object modified.
void vtkRUVOTransferFunction2D::CopyFunction(vtkDataObject* source, bool deep)
{
  if (source == this) {
    return;
  }
  if (vtkRUVOTransferFunction2D* function = vtkRUVOTransferFunction2D::SafeDownCast(source)) {
    this->NumberOfWidgets = function->NumberOfWidgets;
    // The slots include the computed slopes, so nothing needs recomputing except the range, which
    // is dropped below.
    std::copy(function->Widgets, function->Widgets + MaximumNumberOfWidgets, this->Widgets);
  }
  if (source == nullptr) {
    vtkWarningMacro("Attempted to copy a transfer function from null.");
  } else if (deep) {
    this->Superclass::DeepCopy(source);
  } else {
    this->Superclass::ShallowCopy(source);
  }
  this->RangeValid = false;
  this->Modified();
}

// The widgets are held by value and copied in full here too; the two kinds of copy differ only in
// the base-class part.
void vtkRUVOTransferFunction2D::ShallowCopy(vtkDataObject* source)
{
  this->CopyFunction(source, false);
}

void vtkRUVOTransferFunction2D::DeepCopy(vtkDataObject* source)
{
  this->CopyFunction(source, true);
}
