/*
 * Maps a real range onto the whole-number positions of a native slider. SetRange derives a rounded
 * step and a tick count, SetValue turns a value into the nearest position, and GetSliderValue
 * turns the position back.
 */
#include "ruvoGUIFloatSlider.h"

#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(ruvoGUIFloatSlider, wxSlider);

namespace {
// 10^j, exact for the negative powers as 1 / 10^-j.
double PowerOfTen(int j)
{
  if (j == 0) {
    return 1.0;
  }
  if (j < 0) {
    return 1.0 / std::pow(10.0, -j);
  }
  return std::pow(10.0, j);
}
}

ruvoGUIFloatSlider::ruvoGUIFloatSlider()
  : m_NumberOfSteps(50)
  , m_Ticks(1)
  , m_Value(0.0)
  , m_Step(1.0)
  , m_Max(1.0)
  , m_Min(0.0)
{
  SetRange(0.0, 1.0);
}

ruvoGUIFloatSlider::ruvoGUIFloatSlider(wxWindow* parent,
                                       int id,
                                       double value,
                                       double min,
                                       double max,
                                       const wxPoint& pos,
                                       const wxSize& size,
                                       long style)
  : wxSlider(parent, id, 0, 0, 1, pos, size, style, wxDefaultValidator, wxSliderNameStr)
  , m_NumberOfSteps(50)
  , m_Ticks(1)
  , m_Value(0.0)
  , m_Step(1.0)
  , m_Max(1.0)
  , m_Min(0.0)
{
  // The range comes first because SetValue needs its limits and step.
  SetRange(min, max);
  SetValue(value);
}

// The mantissa is rounded down to 1, 2 or 5. For 0 to 15 in 50 steps, d is 0.3, k truncates to 0,
// g becomes 3 with exponent -1, and the step is 0.2, giving 75 ticks.
double ruvoGUIFloatSlider::ComputeStep(double min, double max, int numberOfSteps)
{
  const double d = (max - min) / numberOfSteps;
  if (d == 0.0) {
    // An empty range has no logarithm, and a step of 0 would make SetRange divide by zero.
    return 1.0;
  }
  const double a = std::fabs(d);
  const int k = static_cast<int>(std::log10(a)); // truncated toward zero
  const double f = a / PowerOfTen(k);
  double g = f;
  int exponent = k;
  if (f < 1.0) {
    g = 10.0 * f;
    exponent = k - 1;
  }
  const double mantissa = g < 2.0 ? 1.0 : (g < 5.0 ? 2.0 : 5.0);
  const double step = mantissa * PowerOfTen(exponent);
  return d < 0.0 ? -step : step;
}

void ruvoGUIFloatSlider::SetRange(double min, double max)
{
  m_Min = min;
  m_Max = max;
  m_Step = ComputeStep(min, max, m_NumberOfSteps);
  m_Ticks = static_cast<int>(std::ceil((max - min) / m_Step));
  if (GetHandle()) {
    wxSlider::SetRange(0, m_Ticks);
  }
}

void ruvoGUIFloatSlider::SetNumberOfSteps(int n)
{
  if (n < 1) {
    return;
  }
  m_NumberOfSteps = n;
  SetRange(m_Min, m_Max);
}

void ruvoGUIFloatSlider::SetValue(double value)
{
  double v = value;
  if (v < m_Min) {
    v = m_Min;
  }
  if (v > m_Max) {
    v = m_Max;
  }
  m_Value = v;
  if (GetHandle()) {
    // The native slider stays within 0 to m_Ticks.
    double position = std::floor((value - m_Min) / m_Step + 0.5);
    // Written as a negation so that NaN also lands on 0; both limits apply before the cast to int.
    if (!(position > 0.0)) {
      position = 0.0;
    }
    if (position > m_Ticks) {
      position = m_Ticks;
    }
    wxSlider::SetValue(static_cast<int>(position));
  }
}

double ruvoGUIFloatSlider::GetSliderValue()
{
  const int t = GetHandle() ? wxSlider::GetValue() : 0;
  if (t == 0) {
    m_Value = m_Min;
  } else if (t == m_Ticks) {
    // The last tick reads as the exact maximum: 0 to 105 with step 2 has 53 ticks, and 53 * 2
    // would give 106.
    m_Value = m_Max;
  } else {
    m_Value = m_Min + t * m_Step;
  }
  return m_Value;
}
