#ifndef ruvoVMELandmarkCloud_h
#define ruvoVMELandmarkCloud_h

#include "ruvoVMEPointSet.h"

#include <map>
#include <vector>

class ruvoVMELandmark;
class vtkDataObject;
class vtkPolyData;

// Landmark cloud: a named set of landmarks (ruvoVMELandmark children, each
// with its own pose and visibility over time), addressed by index or by a
// name unique in the cloud. The cloud mirrors its landmarks in its own data:
// at every time stamp a vtkPolyData with one point per landmark, a
// one-component vtkBitArray of point scalars (bit i set when landmark i is
// visible) and one single-point vertex cell per visible point. The tree owns
// the landmarks; the cloud refers to them by pointer and index.
//
// A cloud read from an older document (tag "QZT_VME_LANDMARK_CLOUD_STATE"
// 1 and no "RUVO_LMC_VERSION") knows its landmarks only as points; Open
// turns them into children, which initialization does by itself. Links of
// other nodes to a landmark by cloud and index are answered through the
// accessor this class registers with ruvoVME at start-up.
//
// The four point operations that would bypass the landmarks are refused
// (use SetLandmark, SetNumberOfLandmarks, AddChild and RemoveChild).
class ruvoVMELandmarkCloud : public ruvoVMEPointSet
{
public:
  ruvoObjectMacro(ruvoVMELandmarkCloud, ruvoVMEPointSet);

  // Named event IDs sent through the cloud's broadcaster (sender the cloud).
  static int CLOUD_RADIUS_MODIFIED;
  static int CLOUD_SPHERE_RES;

  // Owner IDs of the cloud panel's widgets.
  enum LANDMARK_CLOUD_WIDGET_ID
  {
    ID_LM_RADIUS = MINID + 4,
    ID_LM_SPHERE_RESOLUTION
  };

  // The type's 15x15 XPM picture.
  static const char* const* GetIcon();

  // The landmark of a cloud node at `index` (null when `cloud` is not a
  // landmark cloud or the index is out of range): the sub-id link accessor.
  static ruvoVME* AccessLandmark(ruvoVME* cloud, int index);

  // ---- Tree ----
  // A landmark child is appended to the cloud's list and mirrored into its
  // data; 1 when the child refuses the cloud (e.g. a duplicate name).
  int AddChild(ruvoVME* node) override;
  // A landmark child leaves the list and its point leaves every data item.
  void RemoveChild(ruvoVME* node) override;
  // By position: the same bookkeeping as the removal by node.
  void RemoveChild(int idx, bool onlyVisible = false) override;

  void Print(std::ostream& os, const int indent = 0) const override;
  int DeepCopy(ruvoVME* source) override;
  bool Equals(ruvoVME* other) override;
  bool IsDataAvailable() override;
  // "ruvoPipeLandmarkCloud".
  ruvoString GetVisualPipe() override;
  ruvoGUI* CreateGui() override;
  void OnEvent(ruvoEventBase* event) override;
  // The latest of the cloud's own and of every landmark's.
  vtkMTimeType GetMTime() override;

  // The point-set test.
  int SetData(vtkDataObject* data, double t, int mode = 0) override;
  using ruvoVMEPointSet::SetData;

  // ---- Point API ----
  // Appends like the point set, then one visibility bit (the default
  // visibility) per new point and, when visible, its vertex cell.
  int AppendPoint(vtkPolyData* polydata, double x, double y, double z, int count = 1) override;
  // Refused: "Unsupported function, use AppendLandmark instead!", -1.
  int AppendPoint(double x, double y, double z, double t = -1) override;
  // The point set's removal of a point.
  int RemovePoint(vtkPolyData* polydata, int idx) override;
  // Refused: "Unsupported function, use RemoveLandmark instead!", 1.
  int RemovePoint(int idx, double t = -1) override;
  // Refused: "Unsupported function, use SetLandmark instead!", 1.
  int SetPoint(int idx, double xyz[3], double t = -1) override;
  int SetPoint(int idx, double x, double y, double z, double t = -1) override;
  using ruvoVMEPointSet::SetPoint;
  // Refused: "Unsupported function, use SetNumberOfLandmarks instead!".
  void SetNumberOfPoints(int num, double t = -1) override;
  // An empty poly data at t with every landmark at the origin, visible by
  // default.
  vtkPolyData* NewPolyData(double t) override;

  // ---- Landmarks ----
  // Grows or shrinks every data item to n points: 0, or 1 on failure.
  virtual int SetNumberOfLandmarks(int num);
  // The name of landmark `idx`, null when out of range.
  virtual const char* GetLandmarkName(int idx);
  // Renames landmark `idx` (refused by the landmark for a sibling's name).
  virtual void SetLandmarkName(int idx, const char* name);
  // Radius and resolution of the spheres that draw the landmarks; a change
  // (or force) marks the cloud modified and sends its event.
  virtual void SetRadius(double radius, bool force = false);
  virtual double GetRadius();
  virtual void SetSphereResolution(int res, bool force = false);
  virtual int GetSphereResolution();
  // Bit and vertex cell of point `idx` in `polydata`: 0, or 1 on failure.
  virtual int SetLandmarkVisibility(vtkPolyData* polydata, int idx, bool visible);
  // The landmark's visibility at t (t used as given) and its point there.
  virtual int SetVisibility(int idx, bool visible, double t);
  // Bit `idx` of the point scalars; true when they are missing.
  virtual bool GetLandmarkVisibility(vtkPolyData* polydata, int idx);
  virtual bool GetVisibility(int idx, double t);

  // Turns a point-only cloud into landmark children.
  void Open();
  // Landmark `idx`, or null.
  ruvoVMELandmark* GetLandmark(int idx);
  // Absolute position of landmark `idx` at the current time (t unused):
  // 1 written, 0 when out of range.
  int GetLandmarkPosition(int idx, double pos[3], double t = -1);
  // Lowest index of that exact name, -1 when none.
  int FindLandmarkIndex(const char* name);
  // The landmark's index, -1 when it is not attached.
  int GetLandmarkIndex(ruvoVMELandmark* landmark);
  int GetNumberOfLandmarks() const { return m_NumberOfLandmarks; }
  // Moves landmark `idx` to (x, y, z) at t (negative: now): 0, or 1.
  int SetLandmark(int idx, double x, double y, double z, double t = -1);

  // Default visibility bit of appended points.
  int GetDefaultVisibility() const { return m_DefaultVisibility; }

  // "RUVO_LMC_VERSION" = 2, the generic content, "LM_SPHERE_RESOLUTION"
  // and "LM_RADIUS"; 1 at the first failing step.
  int InternalStore(ruvoStorageElement* parent) override;
  int InternalRestore(ruvoStorageElement* node) override;

protected:
  ruvoVMELandmarkCloud();
  ~ruvoVMELandmarkCloud() override;

  // Opens a marked point-only cloud or makes the current item; writes the
  // state tag 2; attaches the material.
  int InternalInitialize() override;

  int m_NumberOfLandmarks = 0;
  int m_DefaultVisibility = 1;
  int m_SphereResolution = 15;
  double m_Radius = 1.0;
  std::vector<ruvoVMELandmark*> m_LMChildren;
  std::vector<bool> m_LMFlags;
  std::map<ruvoVMELandmark*, int> m_LMIndexes;
  // Set while InternalRestore runs: restored landmarks are not mirrored
  // into new items, the restored items hold them.
  bool m_Restoring = false;
  // Set while the base removes a child (it calls the removal by position).
  bool m_Removing = false;
  // Positions of stored landmarks that a partial restore left out; their
  // points leave the items when the cloud is initialized.
  std::vector<int> m_LandmarksLeftOut;
};

#endif
