#ifndef ruvoVMEScalarMatrix_h
#define ruvoVMEScalarMatrix_h

#include "ruvoVMEGenericAbstract.h"

#include <vnl/vnl_matrix.h>

// A matrix of doubles per time stamp (ruvoVMEItemScalarMatrix items in the
// data vector, delivered by a ruvoDataPipeInterpolatorScalarMatrix). Its
// output shows the current matrix as a polyline: each coordinate is the
// node's time (type 0), the point's number (type 1) or the values of the
// row or column chosen by that coordinate's scalar id (type 2); rows or
// columns by the scalar-array orientation (0 rows, 1 columns).
class ruvoVMEScalarMatrix : public ruvoVMEGenericAbstract
{
public:
  ruvoTypeMacro(ruvoVMEScalarMatrix, ruvoVMEGenericAbstract);

  // Panel widget ids.
  enum VME_SCALAR_MATRIX_WIDGET_ID
  {
    ID_SCALAR_X = 13237,
    ID_TYPE_X = 13238,
    ID_SCALAR_Y = 13239,
    ID_TYPE_Y = 13240,
    ID_SCALAR_Z = 13241,
    ID_TYPE_Z = 13242,
    ID_ACTIVE_SCALAR = 13243
  };

  static ruvoVMEScalarMatrix* New()
  {
    ruvoVMEScalarMatrix* o = new ruvoVMEScalarMatrix;
    ruvoObject::MarkHeapObject(o);
    return o;
  }
  ruvoObject* NewObjectInstance() const override { return ruvoVMEScalarMatrix::New(); }

  ~ruvoVMEScalarMatrix() override;

  static const char* const* GetIcon();

  // A new item holding a copy of `matrix` at time t; 0.
  int SetData(const vnl_matrix<double>& matrix, double t);

  // The stored ids clamped to the current matrix (the last row or column
  // when not below the count; unchanged for an empty matrix); the panel
  // shows the clamped value.
  int GetScalarIdForX();
  int GetScalarIdForY();
  int GetScalarIdForZ();

  // The row or column carried as point scalars (-1 none); values below -1
  // are stored as -1.
  int GetActiveScalarOnGeometry() const { return m_ActiveScalar; }
  void SetActiveScalarOnGeometry(int active);

  // Coordinate sources (0 time, 1 progress number, 2 scalar id) and the
  // scalar-array orientation (0 rows, 1 columns).
  int GetScalarTypeForX() const { return m_XType; }
  int GetScalarTypeForY() const { return m_YType; }
  int GetScalarTypeForZ() const { return m_ZType; }
  int GetScalarArrayOrientation() const { return m_ScalarArrayOrientationInMatrix; }

  ruvoVMEOutput* GetOutput() override;
  ruvoString GetVisualPipe() override;
  // A negative time is 0; a new time rebuilds the output's representation.
  void SetTimeStamp(double t) override;

  // The node copy, then the settings (types and orientation clamped, the
  // ids clamped to the other's matrix).
  int DeepCopy(ruvoVME* other) override;
  // The node comparison and the same settings (ids compared clamped).
  bool Equals(ruvoVME* other) override;
  void Print(std::ostream& os, const int indent = 0) const override;
  ruvoGUI* CreateGui() override;
  void OnEvent(ruvoEventBase* event) override;

  // The node, then "XID", "YID", "ZID", "Xtype", "Ytype", "Ztype",
  // "ActiveScalar", "ScalarArrayOrientationInMatrix"; 1 at the first
  // failure.
  int InternalStore(ruvoStorageElement* parent) override;
  int InternalRestore(ruvoStorageElement* node) override;

protected:
  ruvoVMEScalarMatrix();
  void InternalPreUpdate() override;
  void UpdateRepresentation();
  // Clamps `id` to the current matrix.
  int ClampScalarId(int& id);
  // Each id entry is enabled while its type is 2.
  void EnableScalarIdEntries();

  int m_XID = 0;
  int m_YID = 0;
  int m_ZID = 0;
  int m_XType = 0;
  int m_YType = 1;
  int m_ZType = 2;
  int m_ActiveScalar = -1;
  int m_ScalarArrayOrientationInMatrix = 0;
};

#endif
