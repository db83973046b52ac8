#ifndef qxaVolumeMaterial_h
#define qxaVolumeMaterial_h

#include "ruvoAttribute.h"

class vtkColorTransferFunction;
class vtkLookupTable;
class vtkPiecewiseFunction;
class vtkVolumeProperty;
class vtkVolumeProperty2;

// Display material of the volumes, kept by a node under
// "VolumeMaterialAttributes": a colour lookup table with its window and
// level, a gamma value, scalar-opacity, gradient-opacity and colour transfer
// functions, interpolation and shading flags, a vtkVolumeProperty (wired to
// the three functions by DeepCopy) and the vtkVolumeProperty2 that carries a
// two-dimensional transfer function. The material owns all six VTK objects;
// it never changes m_VolumeProperty2 itself.
//
// The members are public: volumes, the slicer and the transfer-function
// editor use them directly.
class qxaVolumeMaterial : public ruvoAttribute
{
public:
  ruvoObjectMacro(qxaVolumeMaterial, ruvoAttribute);

  // Reads hue, saturation and number of colours back from m_ColorLut, the
  // table range too unless it is still unset (0, -1), then recomputes
  // level and window.
  void UpdateFromTables();

  // From another qxaVolumeMaterial (anything else is ignored): name and
  // scalar fields; then wires m_VolumeProperty to the own functions and
  // re-applies the table settings. Functions, table entries and properties
  // of the other are not copied.
  void DeepCopy(const ruvoAttribute* other) override;
  // Same class and name, same material name and equal scalar fields; the
  // table entries, functions and properties are not compared.
  virtual bool Equals(const ruvoAttribute* other) const;

  // The attribute's one line ("Name: ...").
  void Print(std::ostream& os, const int indent = 0) const override;

  // 0, or 1 when the base part ("Name") fails; other keys are not checked.
  int InternalStore(ruvoStorageElement* element) override;
  int InternalRestore(ruvoStorageElement* element) override;

  vtkLookupTable* m_ColorLut = nullptr;
  vtkPiecewiseFunction* m_OpacityTransferFunction = nullptr;
  vtkPiecewiseFunction* m_GradientTransferFunction = nullptr;
  vtkColorTransferFunction* m_ColorTransferFunction = nullptr;
  vtkVolumeProperty* m_VolumeProperty = nullptr;
  vtkVolumeProperty2* m_VolumeProperty2 = nullptr;
  ruvoString m_MaterialName;
  double m_Level_LUT = 0.5;
  double m_Window_LUT = 1.0;
  double m_GammaCorrection = 1.0;
  double m_HueRange[2] = { 0.0, 0.6667 };
  double m_SaturationRange[2] = { 0.0, 1.0 };
  int m_NumValues = 128;
  int m_InterpolationType = 0; // 0 nearest, 1 linear
  int m_Shade = 0;
  int m_NumOpacityValues = 0;  // points of the opacity function, as last stored or restored
  int m_NumGradientValues = 0; // points of the gradient function, likewise
  double m_TableRange[2] = { 0.0, -1.0 }; // (0, -1): never set

protected:
  qxaVolumeMaterial();
  ~qxaVolumeMaterial() override;

  // Window and level from m_TableRange.
  void UpdateLevelAndWindow();
  // Puts m_TableRange on m_ColorLut (table range and scalar range).
  void ApplyTableRange();
};

#endif
