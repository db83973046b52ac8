/*
 * Sets up the document, event sink and input geometry that stent node tests work on. SetUp
 * registers the classes first, then hangs a chooser under a storage's root and a stent under the
 * chooser, so events that climb from the stent reach the chooser's counters. The curve helpers
 * return plain point lists, which AddPolyline turns into VTK lines and stores in a node at time 0.
 * Every storage made through NewStorage goes into one list, and TearDown deletes that list after
 * the process has left the private working folder.
 */
#ifndef ruvoVMEStentTestSupport_h
#define ruvoVMEStentTestSupport_h

// Centre lines, the choosing parent and the fixture (a stent under it in a
// document, in a private working folder) shared by the stent node tests.

#include "ruvoVMEStent.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "qxaMaterialTestSupport.h"
#include "ruvoEvent.h"
#include "ruvoTagArray.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMEPolyline.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"
#include "ruvoVMESurface.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkSphereSource.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace stentTest {

using Point = std::array<double, 3>;
const double kPi = std::acos(-1.0);

// A parent that answers node choices with `Answer` and counts the requests
// and the view refreshes it is sent.
class ruvoTestStentChooser : public ruvoVMEGroup
{
public:
  ruvoObjectMacro(ruvoTestStentChooser, ruvoVMEGroup);

  // Handles the two counted ids here and stops them; anything else, including an event that is not
  // a ruvoEvent, goes to the group so normal tree handling still works.
  void OnEvent(ruvoEventBase* event) override
  {
    ruvoEvent* e = ruvoEvent::SafeDownCast(event);
    if (e != nullptr && e->GetId() == VME_CHOOSE) {
      ++Requests;
      // A request without a string must clear the title, or the one from an earlier request would
      // remain.
      Title = e->GetString() != nullptr ? e->GetString()->GetCStr() : "";
      Filter = e->GetNodeAccept();
      // The reply travels back inside the event. While Answer is null the sender reads back a null
      // node.
      e->SetVme(Answer);
      return;
    }
    if (e != nullptr && e->GetId() == CAMERA_UPDATE) {
      ++CameraUpdates;
      return;
    }
    ruvoVMEGroup::OnEvent(event);
  }

  ruvoVME* Answer = nullptr;
  int Requests = 0;
  int CameraUpdates = 0;
  std::string Title;
  ruvoEvent::NodeAcceptFunction Filter = nullptr;

protected:
  ruvoTestStentChooser() = default;
};

inline void RegisterStentClasses()
{
  // The static initialiser runs once per process, so the factory is not registered again for every
  // test that calls SetUp.
  static bool registered = [] {
    ruvoTestRegisterStorageClasses();
    qxaTestRegisterMaterials();
    ruvoTestFactory* factory = ruvoTestFactory::New();
    factory->RegisterNewObject("ruvoTestStentChooser", "", &ruvoTestCreate<ruvoTestStentChooser>);
    ruvoObjectFactory::RegisterFactory(factory);
    return true;
  }();
  (void)registered;
}

inline vtkSmartPointer<vtkPolyData> PolylineThrough(const std::vector<Point>& points)
{
  auto data = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> pts;
  // vtkPoints stores floats by default, which would round the coordinates the tests compare with.
  pts->SetDataTypeToDouble();
  vtkNew<vtkCellArray> lines;
  for (const Point& p : points) {
    pts->InsertNextPoint(p.data());
  }
  // The cell announces its point count first, so exactly that many InsertCellPoint calls must
  // follow.
  lines->InsertNextCell(static_cast<vtkIdType>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) {
    lines->InsertCellPoint(static_cast<vtkIdType>(i));
  }
  data->SetPoints(pts);
  data->SetLines(lines);
  return data;
}

inline std::vector<Point> Straight(int count, double step)
{
  std::vector<Point> points;
  for (int i = 0; i < count; ++i) {
    // Straight(3, 2.0) gives z values 0, 2 and 4 at x 1, y -2; a count of 0 gives an empty list.
    points.push_back({ 1.0, -2.0, step * i });
  }
  return points;
}

inline std::vector<Point> Helix(int count)
{
  std::vector<Point> points;
  for (int i = 0; i < count; ++i) {
    // Each point turns 0.1 radian on a radius of 15 and climbs 0.2, so neighbours lie about 1.51
    // apart and a full turn takes about 63 points.
    const double a = 0.1 * i;
    points.push_back({ 15.0 * std::cos(a), 15.0 * std::sin(a), 2.0 * a });
  }
  return points;
}

inline std::vector<Point> Arc(int count, double radius, double degrees)
{
  std::vector<Point> points;
  for (int i = 0; i < count; ++i) {
    // Both ends are included: Arc(3, 10, 90) has points at 0, 45 and 90 degrees. The count must be
    // at least 2, since the step divides by count - 1.
    const double a = degrees * kPi / 180.0 * i / (count - 1);
    points.push_back({ radius * std::cos(a), radius * std::sin(a), 0.0 });
  }
  return points;
}

inline Point PointOf(vtkPolyData* data, vtkIdType i)
{
  Point p{};
  data->GetPoint(i, p.data());
  return p;
}

class VMEStent : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterStentClasses();
    m_Storage = NewStorage("stent.kdx");
    m_Parent = ruvoTestStentChooser::New();
    m_Parent->SetName("folder");
    ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(m_Parent));
    m_Stent = ruvoVMEStent::New();
    m_Stent->SetName("stent");
    ASSERT_EQ(0, m_Parent->AddChild(m_Stent));
    // Overlapping builds write their centre-line file into the working
    // folder: a private one, apart from the documents.
    m_OldWorkingFolder = std::filesystem::current_path();
    // The folder has to exist before it can become the current one; current_path throws otherwise.
    std::filesystem::create_directory(WorkingFolder());
    std::filesystem::current_path(WorkingFolder());
  }
  void TearDown() override
  {
    // Done first, so the process no longer stands inside m_Folder when that member is destroyed
    // after TearDown.
    std::filesystem::current_path(m_OldWorkingFolder);
    // Only storages are deleted here; the nodes are left to the trees they were added to.
    for (ruvoVMEStorage* storage : m_Storages) {
      storage->Delete();
    }
  }

  std::string WorkingFolder() const { return m_Folder.File("work"); }

  // The fixture keeps ownership, so a test must not delete the storage it gets back.
  ruvoVMEStorage* NewStorage(const std::string& name)
  {
    ruvoVMEStorage* storage = ruvoVMEStorage::New();
    storage->SetURL(m_Folder.File(name).c_str());
    m_Storages.push_back(storage);
    return storage;
  }
  ruvoVMEPolyline* AddPolyline(ruvoVME* parent,
                               const std::vector<Point>& points,
                               const char* tag = nullptr)
  {
    ruvoVMEPolyline* polyline = ruvoVMEPolyline::New();
    polyline->SetName("polyline");
    EXPECT_EQ(0, parent->AddChild(polyline));
    EXPECT_EQ(0, polyline->SetData(PolylineThrough(points), 0));
    // The tag is optional; with a null tag the node carries its data only.
    if (tag != nullptr) {
      polyline->GetTagArray()->SetTag(tag, "Polyline", 0);
    }
    return polyline;
  }
  ruvoVMESurface* AddSurface(ruvoVME* parent, const char* tag = nullptr)
  {
    vtkNew<vtkSphereSource> sphere;
    sphere->SetRadius(5);
    // The source has to run before its output holds any points to copy into the node.
    sphere->Update();
    ruvoVMESurface* surface = ruvoVMESurface::New();
    surface->SetName("vessel");
    EXPECT_EQ(0, parent->AddChild(surface));
    EXPECT_EQ(0, surface->SetData(sphere->GetOutput(), 0));
    if (tag != nullptr) {
      surface->GetTagArray()->SetTag(tag, "Surface", 0);
    }
    return surface;
  }
  // The stent as its output hands it out.
  vtkPolyData* Update(ruvoVMEStent* stent)
  {
    // Marking the stent modified makes it out of date, so the request on the next line has a
    // reason to rebuild it.
    stent->Modified();
    stent->GetOutput()->GetVTKData();
    return stent->GetStentPolyData();
  }

  ruvoTestFolder m_Folder;
  std::filesystem::path m_OldWorkingFolder;
  std::vector<ruvoVMEStorage*> m_Storages;
  ruvoVMEStorage* m_Storage = nullptr;
  ruvoTestStentChooser* m_Parent = nullptr;
  ruvoVMEStent* m_Stent = nullptr;
};

} // namespace stentTest

#endif
