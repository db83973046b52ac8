#ifndef ruvoVMEPolylineSpline_h
#define ruvoVMEPolylineSpline_h

#include "ruvoVME.h"

#include <vtkSmartPointer.h>

class ruvoTransform;
class vtkPoints;
class vtkPolyData;

// A smooth, densely sampled curve through the points of a linked polyline
// or landmark cloud ("PolylineSource", a mandatory link). Each coordinate is
// interpolated by a cardinal spline over the point index and sampled
// SamplesPerPoint times per source point, evenly from the first point to
// the last; the samples form one polyline of consecutive line cells.
// Options turn a polyline source round so that it runs in increasing x, y
// or z (AxisReorder 1, 2, 3), and close a landmark-cloud source back to its
// first landmark (ClosePolyline non-zero). A landmark-cloud curve is made of
// the landmarks' cloud-local positions, so the node takes the cloud's
// absolute pose.
//
// The curve carries no point or cell arrays of its source: they cannot
// follow the points once these are turned round and resampled.
//
// Ownership: the node holds one reference on its pose transform, owns the
// curve poly data (input 0 of its custom data pipe) and the sample points,
// and hands its output and data pipe to ruvoVME. The source is not owned.
class ruvoVMEPolylineSpline : public ruvoVME
{
public:
  ruvoObjectMacro(ruvoVMEPolylineSpline, ruvoVME);

  // Owner ids of the panel: the source button, "Degree" and
  // "Close Polyline".
  enum POLYLINE_SPLINE_WIDGET_ID
  {
    ID_LINK_POLYLINE = ID_LAST,
    ID_DEGREE,
    ID_CLOSE_POLYLINE
  };

  // Samples per source point at most: the degree is clamped into
  // 0..MAX_SAMPLES_PER_POINT.
  static constexpr int MAX_SAMPLES_PER_POINT = 1000;

  ~ruvoVMEPolylineSpline() override;

  // The type's 15x15 XPM picture.
  static const char* const* GetIcon();

  // True for polylines and landmark clouds (and types derived from them),
  // the nodes the "PolylineSource" link takes.
  static bool AcceptPolylineOrLandmarkCloud(ruvoVME* node);

  // The source: a mandatory link (null removes it); Modified.
  void SetPolylineLink(ruvoVME* source);
  ruvoVME* GetPolylineLink() { return GetLink("PolylineSource"); }

  // Samples per source point, clamped into 0..MAX_SAMPLES_PER_POINT; 0
  // gives a curve without points. Not stored.
  int GetSamplesPerPoint() const { return m_SamplesPerPoint; }
  void SetSamplesPerPoint(int samples);
  // 0 keeps the polyline's order; 1, 2, 3 turn it to run in increasing x,
  // y or z. Other values are ignored.
  int GetAxisReorder() const { return m_AxisReorder; }
  void SetAxisReorder(int axis);
  // Non-zero closes a landmark-cloud source back to its first landmark.
  int GetClosePolyline() const { return m_ClosePolyline; }
  void SetClosePolyline(int close);

  // The node's pose (never null) and the curve (owned; empty until the
  // first update from a source).
  ruvoTransform* GetTransform() const { return m_Transform; }
  vtkPolyData* GetSplineData() const { return m_Polyline; }

  // The spline update: the curve from the source as it is now. Nothing
  // changes without a source of an accepted type.
  void UpdateSpline();

  // The node's print, then the pose one level deeper.
  void Print(std::ostream& os, const int indent = 0) const override;
  // The node copy (the link included), the pose and the three settings;
  // 1 (logged, nothing changed) when the source is not a spline.
  int DeepCopy(ruvoVME* source) override;
  // The node comparison, equal poses, the same source and equal settings.
  bool Equals(ruvoVME* other) override;
  // The pose takes a copy of the matrix; Modified.
  void SetMatrix(const ruvoMatrix& matrix) override;
  // None: the node is static.
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override;
  // The source's answer; false without a source.
  bool IsDataAvailable() override;
  // "ruvoPipePolyline".
  ruvoString GetVisualPipe() override;

  // The node panel, "Degree", the source button and "Close Polyline".
  ruvoGUI* CreateGui() override;
  // The source button asks up the tree for a source (VME_CHOOSE with
  // AcceptPolylineOrLandmarkCloud) and links the answer; "Degree" and
  // "Close Polyline" rebuild the curve. Everything else goes to the node's
  // base handling.
  void OnEvent(ruvoEventBase* event) override;

  // The node keys, then "Transform", "AxisReorder" and "ClosePolyline".
  int InternalStore(ruvoStorageElement* parent) override;
  // 1 when the node keys or "Transform" cannot be read; a missing or
  // unfitting "AxisReorder" or "ClosePolyline" keeps its value.
  int InternalRestore(ruvoStorageElement* node) override;

protected:
  ruvoVMEPolylineSpline();

  void InternalUpdate() override;

  // The source's points: a copy of the polyline's (turned round by
  // AxisReorder), or the landmarks' local positions (and the cloud's pose
  // taken); null without a source of an accepted type.
  vtkSmartPointer<vtkPoints> SourcePoints();
  // The curve becomes the samples through `points`, joined by consecutive
  // line cells.
  void Resample(vtkPoints* points);
  // The rebuild after a panel change: curve, output, node, views.
  void Rebuild();

  ruvoTransform* m_Transform = nullptr;
  vtkPolyData* m_Polyline = nullptr;
  vtkPoints* m_SplinePoints = nullptr;
  ruvoString m_PolylineName;
  int m_SamplesPerPoint = 100;
  int m_AxisReorder = 0;
  int m_ClosePolyline = 0;
};

#endif
