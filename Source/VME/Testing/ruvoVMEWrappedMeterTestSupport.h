/*
 * Gives each test a new storage with one meter under its root and a counter already listening to
 * that meter. Tests place nodes with At, Ends and Sphere, which hang them under the root, so their
 * poses are world positions. They then call Measure and read the results from the meter or,
 * through PathLength, from the drawn path. The start, end and obstacle are found by the link names
 * StartVME, EndVME1 and WrappedVME. The helpers return plain pointers that tests do not delete;
 * TearDown deletes the storage.
 */
#ifndef ruvoVMEWrappedMeterTestSupport_h
#define ruvoVMEWrappedMeterTestSupport_h

// The event counter and the fixture (a wrapped meter in a document, with
// the nodes it measures between and the sphere it wraps round) shared by
// the wrapped meter node tests.

#include "ruvoVMEWrappedMeter.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "ruvoEventBase.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEOutputWrappedMeter.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"
#include "ruvoVMESurfaceParametric.h"

#include <gtest/gtest.h>

#include <vtkCell.h>
#include <vtkPolyData.h>

#include <cmath>
#include <vector>

namespace wrappedMeterTest {

// SetUp calls this before every test, so the registration has to bear being repeated within one
// process.
inline void RegisterWrappedMeterClasses()
{
  ruvoTestRegisterStorageClasses();
}

// Counts the events a node sends as their sender, by ID.
class EventCounter : public ruvoObserver
{
public:
  void SetSender(void* sender) { m_Sender = sender; }
  void OnEvent(ruvoEventBase* event) override
  {
    // Events that reach the observer from other senders are dropped, so SetSender has to come
    // before the events to be counted.
    if (event->GetSender() == m_Sender) {
      m_Ids.push_back(event->GetId());
    }
  }
  int Count(int id) const
  {
    int n = 0;
    for (int seen : m_Ids) {
      n += seen == id ? 1 : 0;
    }
    return n;
  }
  void Clear() { m_Ids.clear(); }

private:
  void* m_Sender = nullptr;
  std::vector<int> m_Ids;
};

struct Point
{
  double x, y, z;
};

inline double Length(const double a[3], const double b[3])
{
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

class VMEWrappedMeter : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterWrappedMeterClasses();
    m_Storage = ruvoVMEStorage::New();
    m_Storage->SetURL(m_Folder.File("wrapped.kdx").c_str());
    m_Meter = ruvoVMEWrappedMeter::New();
    m_Meter->SetName("wrapped meter");
    // A failed ASSERT here makes GoogleTest skip the test body, but TearDown still runs.
    ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(m_Meter));
    m_Events.SetSender(m_Meter);
    // Attached after the meter has joined the tree, so events of that step are not counted.
    m_Meter->AddObserver(&m_Events);
  }
  // Runs before the members are destroyed, so the counter and the folder still exist while the
  // storage is deleted.
  void TearDown() override { m_Storage->Delete(); }

  ruvoVME* At(const Point& p, const char* name)
  {
    ruvoVMEGroup* node = ruvoVMEGroup::New();
    node->SetName(name);
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_EQ(0, m_Storage->GetRoot()->AddChild(node));
    node->SetPose(p.x, p.y, p.z, 0, 0, 0);
    return node;
  }

  void Ends(const Point& s, const Point& e)
  {
    m_Meter->SetMeterLink("StartVME", At(s, "start"));
    m_Meter->SetMeterLink("EndVME1", At(e, "end"));
  }

  ruvoVMESurfaceParametric* Sphere(const Point& c, double radius)
  {
    ruvoVMESurfaceParametric* sphere = ruvoVMESurfaceParametric::New();
    sphere->SetName("sphere");
    sphere->SetGeometryType(ruvoVMESurfaceParametric::PARAMETRIC_SPHERE);
    sphere->SetSphereRadius(radius);
    sphere->SetSpherePhiRes(256);
    sphere->SetSphereThetaRes(256);
    EXPECT_EQ(0, m_Storage->GetRoot()->AddChild(sphere));
    sphere->SetPose(c.x, c.y, c.z, 0, 0, 0);
    // Replaces an earlier obstacle link. The sphere has no effect until the test also sets an
    // automated wrap mode.
    m_Meter->SetMeterLink("WrappedVME", sphere);
    return sphere;
  }

  void Measure()
  {
    // Marks the meter as changed so that the update does not rely on noticing what the test
    // altered.
    m_Meter->Modified();
    m_Meter->GetOutput()->Update();
    m_Meter->GetOutput()->GetVTKData();
  }

  // Cells of the path, and their summed length.
  double PathLength(int* cells = nullptr)
  {
    vtkPolyData* path = m_Meter->GetPolylineData();
    double total = 0.0;
    for (vtkIdType i = 0; i < path->GetNumberOfCells(); ++i) {
      // VTK hands out a cell object that it may reuse at the next GetCell, so the cell is used up
      // within this pass.
      vtkCell* cell = path->GetCell(i);
      // Written as j + 1 < count, so a cell with fewer than two points adds nothing.
      for (vtkIdType j = 0; j + 1 < cell->GetNumberOfPoints(); ++j) {
        double a[3], b[3];
        path->GetPoint(cell->GetPointId(j), a);
        path->GetPoint(cell->GetPointId(j + 1), b);
        total += Length(a, b);
      }
    }
    if (cells != nullptr) {
      *cells = static_cast<int>(path->GetNumberOfCells());
    }
    return total;
  }

  qxaMeter* Settings() { return m_Meter->GetMeterAttributes(); }
  ruvoVMEOutputWrappedMeter* Output()
  {
    return ruvoVMEOutputWrappedMeter::SafeDownCast(m_Meter->GetOutput());
  }

  ruvoTestFolder m_Folder;
  ruvoVMEStorage* m_Storage = nullptr;
  ruvoVMEWrappedMeter* m_Meter = nullptr;
  EventCounter m_Events;
};

} // namespace wrappedMeterTest

#endif
