#ifndef ruvoVMEOutput_h
#define ruvoVMEOutput_h

#include "ruvoOBB.h"
#include "ruvoObject.h"
#include "ruvoString.h"

class ruvoAbsMatrixPipe;
class ruvoGUI;
class ruvoMatrix;
class ruvoTransform;
class ruvoTransformBase;
class ruvoVME;
class ruvoVMEIterator;
class vtkDataSet;

// Read-only view of one node: its local and absolute pose now or at another
// time, its data set and its bounds (the node alone in its own or the world
// frame, its whole subtree, and over all time stamps). Poses come from the
// node's pose pipes; a node without a matrix pipe reports the output's own
// transform. The node owns its output (not reference counted) and sets
// itself as the output's node; the output owns its panel and holds one
// reference to its own transform. Typed outputs derive from it.
class ruvoVMEOutput : public ruvoObject
{
public:
  ruvoTypeMacro(ruvoVMEOutput, ruvoObject);

  ~ruvoVMEOutput() override;

  // Current time, poses, time bounds, 3D and 4D bounds and data type.
  void Print(std::ostream& os, const int indent = 0) const override;

  // The node viewed; set by the node's SetOutput.
  void SetVME(ruvoVME* vme) { m_VME = vme; }
  ruvoVME* GetVME() const { return m_VME; }

  // The current local pose (owned by its producer), brought up to date.
  ruvoMatrix* GetMatrix();
  // Copies the local pose at time t (negative: the current time).
  virtual void GetMatrix(ruvoMatrix& matrix, double t = -1);
  void GetMatrix(ruvoMatrix* matrix, double t = -1)
  {
    if (matrix) {
      GetMatrix(*matrix, t);
    }
  }

  // The producer of the local pose: the node's matrix pipe, or the output's
  // own transform when there is none.
  virtual ruvoTransformBase* GetTransform();
  // Replaces the output's own transform (held; null keeps none) and
  // rebinds the node's absolute pipe to it.
  virtual void SetTransform(ruvoTransform* transform);
  // The node's absolute matrix pipe.
  virtual ruvoAbsMatrixPipe* GetAbsTransform();

  // The node's data set at its current time, or null.
  virtual vtkDataSet* GetVTKData();
  // The text printed after "DataType: "; empty in the base.
  virtual const char* GetTypeDescription() const { return m_DataType.GetCStr(); }
  // Brings the node up to date.
  virtual void Update();

  // Box of the node and its subtree in the world frame at time t
  // (negative: now). The iterator, when given, decides only whether the
  // node itself counts; children are seen by their own visibility.
  virtual void GetBounds(ruvoOBB& bounds, double t = -1, ruvoVMEIterator* iter = nullptr);
  // The node alone, in the world frame; an invisible node leaves the box
  // as it was.
  virtual void GetVMEBounds(ruvoOBB& bounds, double t = -1, ruvoVMEIterator* iter = nullptr);
  // The node alone, in its local frame; empty for an invisible node.
  virtual void GetVMELocalBounds(ruvoOBB& bounds, double t = -1, ruvoVMEIterator* iter = nullptr);

  // The output's settings panel (type name); kept by the output.
  virtual ruvoGUI* CreateGui();
  ruvoGUI* GetGui() const { return m_Gui; }

  // The node's data bounds at time t in its local frame, or the stored
  // bounds when the node has no data pipe.
  virtual void GetLocalBounds(ruvoOBB& bounds, double t);

  // Union of GetBounds over every time stamp of the node's subtree.
  void GetVME4DBounds(ruvoOBB& bounds);

  // The box forms at the current time as six doubles (xmin, xmax, ymin,
  // ymax, zmin, zmax).
  void GetBounds(double bounds[6]);
  void GetVMEBounds(double bounds[6]);
  void GetVMELocalBounds(double bounds[6]);

  // The current absolute pose (owned by the pipe), brought up to date.
  ruvoMatrix* GetAbsMatrix();
  // Copies the absolute pose at time t (negative: the current time).
  void GetAbsMatrix(ruvoMatrix& matrix, double t = -1);
  void GetAbsMatrix(ruvoMatrix* matrix, double t = -1)
  {
    if (matrix) {
      GetAbsMatrix(*matrix, t);
    }
  }

  // Translation and Euler angles (degrees) of the local pose at time t.
  void GetPose(double& x, double& y, double& z, double& rx, double& ry, double& rz, double t = -1);
  void GetPose(double position[3], double orientation[3], double t = -1);
  // The same for the absolute pose; the array form skips a null array.
  void
  GetAbsPose(double& x, double& y, double& z, double& rx, double& ry, double& rz, double t = -1);
  void GetAbsPose(double position[3], double orientation[3], double t = -1);

  // The node's current time (0 without a node).
  double GetTimeStamp() const;

protected:
  ruvoVMEOutput();

  // Whether the node counts for a bounds query.
  bool IsNodeVisible(ruvoVMEIterator* iter) const;

  ruvoVME* m_VME = nullptr;
  ruvoString m_DataType;
  ruvoOBB m_Bounds;
  ruvoGUI* m_Gui = nullptr;
  ruvoTransform* m_Transform = nullptr;
};

#endif
