#ifndef vtkRUVOTransferFunction2D_h
#define vtkRUVOTransferFunction2D_h

#include <vtkDataObject.h>

// A two-dimensional transfer function over (scalar value, gradient
// magnitude): up to 16 widgets, each giving colour and opacity to the points
// that fall inside its value and gradient ranges. The function evaluates one
// widget at a point, samples all widgets onto a value-by-gradient table for
// the renderers (Rasterize), and writes and reads itself as text (the
// content of the tag "VOLUME_TRANSFER_FUNCTION"). The widget table is a
// fixed array: no operation allocates per widget. A widget's index is its
// identity; removing one moves the later ones down.

// One widget of the function, a plain record copied by value.
struct TransferFunction2DWidget
{
  char Name[32] = { 0 }; // at most 31 characters, zero-terminated
  int Interpolation = 0; // across the gradient range: 0 flat top, 1 tent
  double Ratio = 1.0;    // 0..2: value ramp change along the gradient axis
  double ValueMin = 0.0; // value range and the value of full weight
  double ValueMax = 0.0;
  double ValuePeak = 0.0;
  double GradientMin = 0.0; // gradient range and the magnitude of full weight
  double GradientMax = 0.0;
  double GradientPeak = 0.0;
  double Color[3] = { 1.0, 1.0, 1.0 }; // red, green, blue in 0..1
  double Opacity = 1.0;                // 0..1
  double Diffuse = 0.0;                // 0..1
  bool Visible = true;                 // hidden widgets weigh 0

  // Derived by vtkRUVOTransferFunction2D::UpdateWidgetCoefficients.
  double ValueSlopeBelow = 0.0;
  double ValueSlopeAbove = 0.0;
  double GradientSlopeBelow = 0.0;
  double GradientSlopeAbove = 0.0;
  double RatioSlope = 0.0;
};

class vtkRUVOTransferFunction2D : public vtkDataObject
{
public:
  static vtkRUVOTransferFunction2D* New();
  vtkTypeMacro(vtkRUVOTransferFunction2D, vtkDataObject);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  enum
  {
    MaximumNumberOfWidgets = 16,
    // The data-object type number this function reports.
    DataObjectType = 20
  };

  // Widgets by index. AddWidget appends a valid record (an empty name
  // becomes "widget #<index>") and returns its index, or -1 when the
  // function is full or the record is invalid. SetWidget replaces a record
  // (the name is taken as it is); RemoveWidget moves the later ones down.
  int AddWidget(const TransferFunction2DWidget& widget);
  bool SetWidget(int index, const TransferFunction2DWidget& widget);
  bool RemoveWidget(int index);
  int GetNumberOfWidgets() const { return this->NumberOfWidgets; }
  const TransferFunction2DWidget& GetWidget(int index) const { return this->Widgets[index]; }

  // Field setters of one widget. Values are limited to their ranges; an
  // unchanged value changes nothing. Each is false for an index that is not
  // a widget in use; SetWidgetInterpolation also for a mode other than 0, 1.
  // The range setters take (minimum, maximum, peak).
  bool SetWidgetColor(int index, double red, double green, double blue);
  bool SetWidgetOpacity(int index, double opacity);
  bool SetWidgetDiffuse(int index, double diffuse);
  bool SetWidgetRatio(int index, double ratio);
  bool SetWidgetInterpolation(int index, int interpolation);
  bool SetWidgetValueRange(int index, double minimum, double maximum, double peak);
  bool SetWidgetGradientRange(int index, double minimum, double maximum, double peak);

  // Operations on a lone record: the validity test (ratio in 0..2, peaks
  // inside their ranges, opacity and diffuse in 0..1), the derived
  // coefficients, and the widget's weight (0..1) at a point.
  static bool ValidateWidget(const TransferFunction2DWidget& widget);
  static void UpdateWidgetCoefficients(TransferFunction2DWidget& widget);
  static double EvaluateWidget(const TransferFunction2DWidget& widget,
                               double value,
                               double gradientMagnitude);

  // The value and gradient ranges covered by the visible widgets with some
  // opacity; read them after UpdateRange. Empty ranges have minimum >
  // maximum.
  void UpdateRange();
  const double* GetValueRange() const { return this->ValueRange; }
  const double* GetGradientRange() const { return this->GradientRange; }

  // Samples the function at nV ascending values by nG ascending gradient
  // magnitudes. Both tables have nV x nG cells, value index fastest: the
  // opacity table one double per cell, the colour table four bytes per cell
  // (red, green, blue, diffuse factor). With weighByOpacity each widget's
  // share is multiplied by its opacity. False, nothing written, for a count
  // below 1 or a missing array.
  bool Rasterize(int nV,
                 const double* values,
                 int nG,
                 const double* gradients,
                 double* opacityTable,
                 unsigned char* colorTable,
                 bool weighByOpacity);

  // The text form. SaveToString returns a new buffer that the caller
  // releases with delete[]. LoadFromString replaces the widgets by those of
  // the text and is false for a malformed text (the widgets completed before
  // the fault stay: load into a scratch function and copy it on success).
  char* SaveToString() const;
  bool LoadFromString(const char* text);

  // No widgets; does not mark the function modified.
  void Initialize() override;
  int GetDataObjectType() override { return DataObjectType; }
  // Both copy every widget of another function, then the data-object part.
  void ShallowCopy(vtkDataObject* source) override;
  void DeepCopy(vtkDataObject* source) override;

  // The widget table (the first NumberOfWidgets records are in use), read
  // directly by the editor and the renderers.
  TransferFunction2DWidget Widgets[MaximumNumberOfWidgets];
  int NumberOfWidgets = 0;

  // Range cache: valid until a widget changes.
  bool RangeValid = false;
  double ValueRange[2] = { 1e299, -1e299 };
  double GradientRange[2] = { 1e299, -1e299 };
  // The names the volume-view tools use for the same cache.
  double (&WidgetValueRange)[2] = ValueRange;
  double (&WidgetGradientRange)[2] = GradientRange;

protected:
  vtkRUVOTransferFunction2D();
  ~vtkRUVOTransferFunction2D() override;

  bool IsWidgetIndex(int index) const { return index >= 0 && index < this->NumberOfWidgets; }
  // Copies the widgets of `source` when it is a function; then the
  // data-object part (deep or shallow), the cache and the time.
  void CopyFunction(vtkDataObject* source, bool deep);
  void WidgetChanged();
  // The one-value setters: clamps `value` to [0, maximum], stores it when it
  // differs, refreshes the coefficients when asked, and marks the change.
  bool SetWidgetValue(int index,
                      double TransferFunction2DWidget::*field,
                      double value,
                      double maximum,
                      bool coefficients);
  // The range setters: orders (minimum, maximum, peak) into the three fields.
  bool SetWidgetRange(int index,
                      double TransferFunction2DWidget::*low,
                      double TransferFunction2DWidget::*high,
                      double TransferFunction2DWidget::*top,
                      double minimum,
                      double maximum,
                      double peak);

private:
  vtkRUVOTransferFunction2D(const vtkRUVOTransferFunction2D&) = delete;
  void operator=(const vtkRUVOTransferFunction2D&) = delete;
};

#endif
