#ifndef ruvoVMEPointSet_h
#define ruvoVMEPointSet_h

#include "ruvoVMEGeneric.h"

class vtkDataObject;
class vtkPolyData;

// Point-set data object: at every time stamp a vtkPolyData whose points are
// the set's points, edited through the point API below. It accepts poly
// data without polygon, strip or line cells (vertex cells and bare points
// pass). Point operations never add or remove cells. A negative time means
// the node's current time in every operation that takes a time, except
// GetPolyData. The node owns its "MaterialAttributes" material and its
// ruvoVMEOutputPointSet.
//
// The static PolyData* helpers hold the poly-data editing that the point
// cloud shares; `source` is the framework path their errors name.
class ruvoVMEPointSet : public ruvoVMEGeneric
{
public:
  ruvoObjectMacro(ruvoVMEPointSet, ruvoVMEGeneric);

  // The type's 15x15 XPM picture.
  static const char* const* GetIcon();

  // The point-set output, made on first request.
  ruvoVMEOutput* GetOutput() override;

  // The point-set test, then the generic store: 0 stored, 1 refused.
  int SetData(vtkDataObject* data, double t, int mode = 0) override;
  virtual int SetData(vtkPolyData* data, double t, int mode = 0);

  // ---- Point API ----
  // Appends (x, y, z) `count` times; the index of the last point appended,
  // or -1.
  virtual int AppendPoint(vtkPolyData* polydata, double x, double y, double z, int count = 1);
  // Appends to the poly data at t (made when missing); its index, or -1.
  virtual int AppendPoint(double x, double y, double z, double t = -1);
  // Removes point `idx` (later points move down): 0, or 1 on failure.
  virtual int RemovePoint(vtkPolyData* polydata, int idx);
  virtual int RemovePoint(int idx, double t = -1);
  // Overwrites point `idx` of the poly data at t (made when missing).
  virtual int SetPoint(int idx, double xyz[3], double t = -1);
  virtual int SetPoint(int idx, double x, double y, double z, double t = -1);
  // Reads point `idx` at t: 0, or 1 on failure (outputs then untouched).
  virtual int GetPoint(int idx, double xyz[3], double t = -1);
  virtual int GetPoint(int idx, double& x, double& y, double& z, double t = -1);
  // Points of the poly data at t; 0 when there is none.
  virtual int GetNumberOfPoints(double t = -1);
  // Grows with points at the origin or shrinks from the end.
  virtual void SetNumberOfPoints(int num, double t = -1);
  // A new empty poly data stored at t in reference mode (null when the
  // store is refused); owned by its data item.
  virtual vtkPolyData* NewPolyData(double t);

  // The poly data of the item stored at exactly t (t used as given), or
  // null; owned by the item.
  vtkPolyData* GetPolyData(double t);
  // Overwrites point `idx` of `polydata`: 0, or 1 on failure.
  int SetPoint(vtkPolyData* polydata, int idx, double x, double y, double z);
  // Reads point `idx` of `polydata` (brought up to date): 0, or 1.
  int GetPoint(vtkPolyData* polydata, int idx, double xyz[3]);

  // Shared poly-data editing (see the class comment).
  static int PolyDataAppendPoint(vtkPolyData* polydata,
                                 double x,
                                 double y,
                                 double z,
                                 int count,
                                 const char* source);
  static int PolyDataRemovePoint(vtkPolyData* polydata, int idx, const char* source);
  static int PolyDataSetPoint(vtkPolyData* polydata,
                              int idx,
                              double x,
                              double y,
                              double z,
                              const char* source);
  static int PolyDataGetPoint(vtkPolyData* polydata, int idx, double xyz[3], const char* source);
  // The poly data of the item stored at exactly t in `node`'s data vector.
  static vtkPolyData* PolyDataAt(ruvoVMEGeneric* node, double t);

protected:
  ruvoVMEPointSet();
  ~ruvoVMEPointSet() override;

  // Makes the material when missing and hands it to the output.
  int InternalInitialize() override;
};

#endif
