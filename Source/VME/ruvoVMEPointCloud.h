#ifndef ruvoVMEPointCloud_h
#define ruvoVMEPointCloud_h

#include "ruvoVMESurface.h"

class vtkDataObject;
class vtkPolyData;

// Point-cloud data object: a surface whose poly data at every time stamp is
// edited point by point through the same point API as ruvoVMEPointSet. Any
// vtkPolyData is accepted. Output and material are the surface's. Unlike
// the point set, GetPoint reads the item stored at exactly the time asked.
class ruvoVMEPointCloud : public ruvoVMESurface
{
public:
  ruvoObjectMacro(ruvoVMEPointCloud, ruvoVMESurface);

  // The type's 15x15 XPM picture.
  static const char* const* GetIcon();

  // "ruvoPipePointCloud".
  ruvoString GetVisualPipe() override;

  // Any poly data (brought up to date) is stored: 0, or 1 when not poly data.
  int SetData(vtkDataObject* data, double t, int mode = 0) override;
  int SetData(vtkPolyData* data, double t, int mode = 0) override;

  // ---- Point API (as ruvoVMEPointSet) ----
  virtual int AppendPoint(vtkPolyData* polydata, double x, double y, double z, int count = 1);
  virtual int AppendPoint(double x, double y, double z, double t = -1);
  virtual int RemovePoint(vtkPolyData* polydata, int idx);
  virtual int RemovePoint(int idx, double t = -1);
  virtual int SetPoint(int idx, double xyz[3], double t = -1);
  virtual int SetPoint(int idx, double x, double y, double z, double t = -1);
  virtual int GetPoint(int idx, double xyz[3], double t = -1);
  virtual int GetPoint(int idx, double& x, double& y, double& z, double t = -1);
  virtual int GetNumberOfPoints(double t = -1);
  virtual void SetNumberOfPoints(int num, double t = -1);
  virtual vtkPolyData* NewPolyData(double t);

  // The poly data stored at exactly t, or null.
  vtkPolyData* GetPolyData(double t);
  int SetPoint(vtkPolyData* polydata, int idx, double x, double y, double z);
  int GetPoint(vtkPolyData* polydata, int idx, double xyz[3]);

protected:
  ruvoVMEPointCloud();
  ~ruvoVMEPointCloud() override;

  int InternalInitialize() override;
};

#endif
