#ifndef ruvoGUIFloatSlider_h
#define ruvoGUIFloatSlider_h

#include <wx/slider.h>

// Slider over a real-valued range, stepped in rounded 1-2-5 steps: the range
// is split into about GetNumberOfSteps() steps, and the native slider runs
// from 0 to the number of ticks. The value and the thumb are kept apart: the
// value is the last one set or read.
class ruvoGUIFloatSlider : public wxSlider
{
public:
  // Unattached slider (range 0 to 1), for creation by class name.
  ruvoGUIFloatSlider();
  ruvoGUIFloatSlider(wxWindow* parent,
                     int id,
                     double value,
                     double min,
                     double max,
                     const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize,
                     long style = wxSL_HORIZONTAL);

  // New range; the value and the thumb are not touched.
  void SetRange(double min, double max);
  // Wanted number of steps over the range (positive); recomputes the step.
  void SetNumberOfSteps(int n);
  int GetNumberOfSteps() const { return m_NumberOfSteps; }

  // Stores the value limited to the range and moves the thumb near it.
  void SetValue(double value);
  // The last value set or read.
  double GetValue() { return m_Value; }
  // Reads the value at the thumb position and stores it.
  double GetSliderValue();

  // The range, the step and the number of ticks.
  double GetRangeMin() const { return m_Min; }
  double GetRangeMax() const { return m_Max; }
  double GetStep() const { return m_Step; }
  int GetTicks() const { return m_Ticks; }

  // The 1-2-5 step for a range split into `numberOfSteps` steps.
  static double ComputeStep(double min, double max, int numberOfSteps);

protected:
  int m_NumberOfSteps;
  int m_Ticks;
  double m_Value;
  double m_Step;
  double m_Max;
  double m_Min;

private:
  wxDECLARE_DYNAMIC_CLASS(ruvoGUIFloatSlider);
};

#endif
