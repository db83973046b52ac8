#ifndef vtkRUVOLocalAxisCoordinate_h
#define vtkRUVOLocalAxisCoordinate_h

#include "vtkCoordinate.h"

class vtkDataSet;
class vtkMatrix4x4;

// A user-defined coordinate that draws a unit axes triad at a data node's
// pose, sized after the node's data, as the view's camera sees it: a value
// v becomes the display position of the world point M (L v), with L one
// eighth of the data set's diagonal (100 without a data set) and M the pose
// (the identity without a matrix). Set as the transform coordinate of a 2D
// poly-data mapper over the triad. Holds one reference on each of the data
// set and the matrix.
class vtkRUVOLocalAxisCoordinate : public vtkCoordinate
{
public:
  static vtkRUVOLocalAxisCoordinate* New();
  vtkTypeMacro(vtkRUVOLocalAxisCoordinate, vtkCoordinate);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // The data whose size gives the triad's length.
  virtual void SetDataSet(vtkDataSet* data);
  vtkGetObjectMacro(DataSet, vtkDataSet);
  // Pose of the triad (local to world).
  virtual void SetMatrix(vtkMatrix4x4* matrix);
  vtkGetObjectMacro(Matrix, vtkMatrix4x4);

  // Display position (x, y in pixels, z the depth) of the current value.
  double* GetComputedUserDefinedValue(vtkViewport* viewport) override;

  vtkRUVOLocalAxisCoordinate(const vtkRUVOLocalAxisCoordinate&) = delete;
  void operator=(const vtkRUVOLocalAxisCoordinate&) = delete;

protected:
  vtkRUVOLocalAxisCoordinate();
  ~vtkRUVOLocalAxisCoordinate() override;

  vtkDataSet* DataSet;
  vtkMatrix4x4* Matrix;
};

#endif
