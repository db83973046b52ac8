// Stent nodes: the stent drawn from its builder along the straight default
// and along straight, helical and arc-shaped centre lines in every design
// (line counts against the struts and links, "Rank" as cell data, bounds
// over used points only, nothing on standard output, the centre-line file
// of overlapping builds in the working folder), the centre-line stages,
// the node types the links take, deployed
// points from shorter and longer polylines and from unknown nodes, refused
// parameter sets, the deployment filter's preparation, and the settings
// panel.
#include "ruvoVMEStentTestSupport.h"

#include "ruvoGUI.h"
#include "ruvoStentMeshBuilder.h"
#include "ruvoStentPolyData.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"
#include "ruvoVMEItemVTK.h"
#include "vtkRUVODeformableSimplexMeshFilter.h"

#include <vtkCellData.h>
#include <vtkIdList.h>
#include <vtkIntArray.h>
#include <vtkPointData.h>

#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <sstream>

namespace {

using namespace stentTest;

// Bounds of the builder's mesh points and of the drawing points that follow
// them in `data`.
std::array<double, 6> FilledBounds(const ruvoStentMeshBuilder& builder, vtkPolyData* data)
{
  // The limits start inverted, so the first point added sets both ends of each axis. With no
  // points at all they stay inverted.
  std::array<double, 6> b = {
    std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
    std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
    std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()
  };
  auto add = [&b](const Point& p) {
    for (int a = 0; a < 3; ++a) {
      b[2 * a] = std::min(b[2 * a], p[a]);
      b[2 * a + 1] = std::max(b[2 * a + 1], p[a]);
    }
  };
  const auto* points = builder.GetStentMesh()->GetPoints();
  for (auto it = points->Begin(); it != points->End(); ++it) {
    add({ it.Value()[0], it.Value()[1], it.Value()[2] });
  }
  // Starting at the mesh point count relies on mesh point k lying at index k of the drawing, so
  // whatever comes after that count was added for drawing. Without such points the loop does
  // nothing.
  for (vtkIdType i = points->Size(); i < data->GetNumberOfPoints(); ++i) {
    add(PointOf(data, i));
  }
  return b;
}

// Gives the number of lines the mesh edges should have: a cell with exactly two points counts, and
// a cell of any other size is passed over.
int TwoPointCells(const ruvoStentMeshBuilder& builder)
{
  int count = 0;
  const auto* cells = builder.GetStentMesh()->GetCells();
  for (auto it = cells->Begin(); it != cells->End(); ++it) {
    count += it.Value()->GetNumberOfPoints() == 2 ? 1 : 0;
  }
  return count;
}

// Counts the events a node sends as their sender, by ID.
class EventCounter : public ruvoObserver
{
public:
  // The sender is held as a bare address and is never dereferenced. It has to be the same address
  // the node puts into its events, or nothing is counted.
  explicit EventCounter(void* sender)
    : m_Sender(sender)
  {
  }
  void OnEvent(ruvoEventBase* event) override
  {
    // Events that reach this observer with another sender are dropped, so the counts cover the
    // watched node alone.
    if (event->GetSender() == m_Sender) {
      m_Ids.push_back(event->GetId());
    }
  }
  int Count(int id) const { return static_cast<int>(std::count(m_Ids.begin(), m_Ids.end(), id)); }

private:
  void* m_Sender = nullptr;
  std::vector<int> m_Ids;
};

// ---------------------------------------------------------------------------
// The stent drawn from its builder

struct DesignCase
{
  const char* name;
  // Applied to a newly made stent before its first update, so what it sets takes part in the first
  // build.
  std::function<void(ruvoVMEStent*)> set;
  // Decides what a build is expected to leave behind: a centre-line file in the working folder,
  // and drawing points after the mesh points.
  bool overlapping;
};

// The overlapping entry needs both of its settings, configuration 0 and a link length of 0.8. The
// tests below that need this design repeat the same pair.
std::vector<DesignCase> Designs()
{
  return {
    { "standard", [](ruvoVMEStent*) {}, false },
    { "overlapping crowns",
      [](ruvoVMEStent* s) {
        s->SetIdStentConfig(0);
        s->SetLinkLength(0.8);
      },
      true },
    { "type 2", [](ruvoVMEStent* s) { s->SetStentType(2); }, false },
  };
}

struct LineCase
{
  const char* name;
  std::vector<Point> points; // empty: no centre line
};

// Three designs along four lines make twelve builds, each with a new stent under the same parent.
// What a case adds to the parent it also removes, because the stent finds its centre line by tag.
TEST_F(VMEStent, LinesFollowTheBuildersStrutsAndLinksAlongEveryCentreLine)
{
  const std::vector<LineCase> lines = {
    { "straight default", {} },
    { "straight", Straight(30, 2.0) },
    { "helix", Helix(60) },
    { "circle arc", Arc(40, 40.0, 120.0) },
  };
  const std::string centreLineFile = WorkingFolder() + "/thing_centerline.csv";
  for (const DesignCase& design : Designs()) {
    for (const LineCase& line : lines) {
      SCOPED_TRACE(std::string(design.name) + " / " + line.name);
      ruvoTestLog log;
      ruvoVMEStent* stent = ruvoVMEStent::New();
      ASSERT_EQ(0, m_Parent->AddChild(stent));
      ruvoVMEPolyline* polyline = nullptr;
      // An empty point list leaves the parent without a tagged polyline, and the stent then falls
      // back on its straight default.
      if (!line.points.empty()) {
        polyline = AddPolyline(m_Parent, line.points, "VQ4K_CENTER_LINE");
      }
      design.set(stent);
      // Any file from an earlier build is deleted first, so a file found after the update was
      // written by this one. Removing a name that does not exist is not an error.
      std::filesystem::remove(centreLineFile);
      // The capture spans just the update, and GetCapturedStdout ends it again before the next
      // case starts its own.
      testing::internal::CaptureStdout();
      vtkPolyData* data = Update(stent);
      EXPECT_EQ("", testing::internal::GetCapturedStdout());
      EXPECT_EQ(std::string::npos, log.Text().find("Error")) << log.Text();
      // Only overlapping builds write the centre-line file: one line per
      // centre point, and nothing else is left in the working folder.
      const ruvoStentMeshBuilder& built = *stent->GetMeshBuilder();
      // The whole folder listing is compared rather than the one name, so a stray extra file fails
      // the test too.
      EXPECT_EQ(design.overlapping ? std::vector<std::string>{ "thing_centerline.csv" }
                                   : std::vector<std::string>{},
                ruvoTestListFolder(WorkingFolder()));
      if (design.overlapping) {
        // Inside this block lines and line hide the loop variables of the same names: here they
        // are the file's stream and the text of one row.
        std::istringstream lines(ruvoTestReadFile(centreLineFile));
        std::string line;
        int j = 0;
        for (; std::getline(lines, line); ++j) {
          // This has to stop the test, not just report, since j is used below as an index into the
          // builder's centre points.
          ASSERT_LT(j, built.GetNumberOfCenterPoints());
          std::istringstream fields(line);
          int index = -1;
          Point p{};
          char comma[3] = {};
          fields >> index >> comma[0] >> p[0] >> comma[1] >> p[1] >> comma[2] >> p[2];
          // The stream is true only if all seven reads succeeded, so a short or garbled row fails
          // here before its numbers are compared.
          ASSERT_TRUE(fields && std::string(comma, 3) == ",,,") << line;
          EXPECT_EQ(j, index);
          for (int k = 0; k < 3; ++k) {
            // The tolerance grows with the coordinate because the file holds numbers as text with
            // limited digits: near 0 it is 0.0001, at 57 it is 0.0058.
            EXPECT_NEAR(built.GetCenterPoint(j)[k], p[k], 1e-4 * (1 + std::abs(p[k]))) << line;
          }
        }
        // The bound inside the loop catches too many rows; this catches a file that ends too soon.
        EXPECT_EQ(built.GetNumberOfCenterPoints(), j);
      }
      EXPECT_EQ(polyline != nullptr ? polyline->GetId() : -1, stent->GetCenterLineNodeId());
      EXPECT_EQ(-1, stent->GetVesselNodeId());
      // The extension doubles the point count: 30 points give 60, the helix's 60 give 120, and the
      // straight default with no points gives 0.
      EXPECT_EQ(2 * static_cast<vtkIdType>(line.points.size()),
                stent->GetExtendedCenterLine()->GetNumberOfPoints());

      const ruvoStentMeshBuilder& builder = *stent->GetMeshBuilder();
      const vtkIdType meshPoints = builder.GetStentMesh()->GetNumberOfPoints();
      const auto struts = static_cast<vtkIdType>(builder.GetStrutPairs().size());
      const auto links = static_cast<vtkIdType>(builder.GetLinks().size());
      ASSERT_GT(struts, 0);
      // Each strut and each link is one line cell, also in the overlapping design, where a strut
      // is drawn as a polyline of several points.
      EXPECT_EQ(struts + links, data->GetNumberOfLines());
      EXPECT_EQ(data->GetNumberOfLines(), data->GetNumberOfCells());
      // Mesh point k at index k, then (overlapping) the drawing points.
      for (vtkIdType k : { vtkIdType(0), meshPoints / 2, meshPoints - 1 }) {
        const auto p = builder.GetStentMesh()->GetPoint(k);
        EXPECT_EQ((Point{ p[0], p[1], p[2] }), PointOf(data, k)) << k;
      }
      if (design.overlapping) {
        // Struts come in pairs forming a V, and each V adds at least four drawing points: 32
        // struts are 16 Vs and at least 64 points. It is a lower bound because a V that a link
        // ends on adds six.
        EXPECT_GE(data->GetNumberOfPoints(), meshPoints + 4 * struts / 2);
      } else {
        EXPECT_EQ(meshPoints, data->GetNumberOfPoints());
      }

      // SafeDownCast gives null both for a missing array and for one of another type, so the check
      // below covers both.
      vtkIntArray* ranks = vtkIntArray::SafeDownCast(data->GetCellData()->GetArray("Rank"));
      ASSERT_NE(nullptr, ranks);
      EXPECT_EQ(nullptr, data->GetPointData()->GetArray("Rank"));
      EXPECT_EQ(1, ranks->GetNumberOfComponents());
      EXPECT_EQ(data->GetNumberOfCells(), ranks->GetNumberOfTuples());

      const std::array<double, 6> used = FilledBounds(builder, data);
      double bounds[6];
      // A point left unfilled, at the origin for example, would stretch these bounds beyond those
      // taken from the points known to be filled.
      data->GetBounds(bounds);
      for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(used[i], bounds[i], 1e-9) << i;
      }
      EXPECT_EQ(TwoPointCells(builder), stent->GetMeshEdges()->GetNumberOfLines());
      EXPECT_EQ(meshPoints, stent->GetMeshEdges()->GetNumberOfPoints());
      // Both nodes have to go before the next case. A tagged polyline left behind would be picked
      // up by the next stent: the straight default of the second design, for instance, would
      // follow the arc of the first.
      m_Parent->RemoveChild(stent);
      if (polyline != nullptr) {
        m_Parent->RemoveChild(polyline);
      }
    }
  }
}

// The centre-line file replaces what has its name without following a
// link; a name it cannot take is skipped without a message and the stent
// is built all the same.
TEST_F(VMEStent, CentreLineFileReplacesLinksAndSkipsANameItCannotTake)
{
  const std::string file = WorkingFolder() + "/thing_centerline.csv";
  const std::string elsewhere = m_Folder.File("elsewhere.txt");
  const struct
  {
    const char* name;
    std::function<void()> prepare;
    // True if a regular file is expected under the name after the build.
    bool written;
  } cases[] = {
    { "a link to a file elsewhere",
      [&] {
        ruvoTestWriteFile(elsewhere, "keep");
        // The link points to a file with known content, so a write that went through the link
        // would show up as changed text there.
        std::filesystem::create_symlink(elsewhere, file);
      },
      true },
    { "a folder of that name", [&] { std::filesystem::create_directory(file); }, false },
  };
  // These two settings give the overlapping design, which is the one that writes the centre-line
  // file.
  m_Stent->SetIdStentConfig(0);
  m_Stent->SetLinkLength(0.8);
  // The order of the cases matters: the first creates the file elsewhere, and the second reads it
  // again without writing it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // On a symbolic link this removes the link itself and not its target. It also clears a folder,
    // so each case starts with the name free.
    std::filesystem::remove_all(file);
    c.prepare();
    ruvoTestLog log;
    vtkPolyData* data = Update(m_Stent);
    EXPECT_GT(data->GetNumberOfCells(), 0);
    EXPECT_EQ("", log.Text());
    EXPECT_EQ(std::vector<std::string>{ "thing_centerline.csv" },
              ruvoTestListFolder(WorkingFolder()));
    // symlink_status looks at the entry itself. A plain status would follow a link to the file
    // elsewhere and report a regular file even if the link had never been replaced.
    EXPECT_EQ(c.written, std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
    EXPECT_EQ("keep", ruvoTestReadFile(elsewhere));
  }
}

// The cells hold all struts first and then all links, while the ranks interleave them. Ten crowns
// of 32 struts are cells 0 to 319, and nine rows of 4 links are cells 320 to 355, which makes 356.
TEST_F(VMEStent, StandardRanksRunCrownByCrownWithTheLinksBetween)
{
  vtkPolyData* data = Update(m_Stent);
  ASSERT_EQ(356, data->GetNumberOfCells());
  EXPECT_EQ(10, m_Stent->GetNumberOfCrowns());
  vtkIntArray* ranks = vtkIntArray::SafeDownCast(data->GetCellData()->GetArray("Rank"));
  ASSERT_NE(nullptr, ranks);
  // One crown and the links after it take 36 ranks. Strut 0 of crown 1 is cell 32 but has rank 36,
  // and the last strut, cell 319, has rank 36 * 9 + 31 = 355.
  for (int c = 0; c < 10; ++c) {
    for (int k = 0; k < 32; ++k) {
      ASSERT_EQ(36 * c + k, ranks->GetValue(32 * c + k)) << c << " " << k;
    }
  }
  // Links take the four ranks left free after their crown's 32 struts: the first link is cell 320
  // with rank 32, the last is cell 355 with rank 36 * 8 + 35 = 323.
  for (int r = 0; r < 9; ++r) {
    for (int k = 0; k < 4; ++k) {
      ASSERT_EQ(36 * r + 32 + k, ranks->GetValue(320 + 4 * r + k)) << r << " " << k;
    }
  }
}

TEST_F(VMEStent, OverlappingCrownsDrawTwoPolylinesPerV)
{
  m_Stent->SetIdStentConfig(0);
  m_Stent->SetLinkLength(0.8);
  vtkPolyData* data = Update(m_Stent);
  const ruvoStentMeshBuilder& builder = *m_Stent->GetMeshBuilder();
  ASSERT_EQ(1, builder.IsOverlappingCrownDesign());
  // Collects the mesh points on which a link ends. A V whose tip is among them is drawn with one
  // more point in each half.
  std::set<int> linkEnds;
  for (const auto& link : builder.GetLinks()) {
    linkEnds.insert(link.second);
  }
  const auto& struts = builder.GetStrutPairs();
  vtkIdType expectedPoints = builder.GetStentMesh()->GetNumberOfPoints();
  vtkNew<vtkIdList> ids;
  // Struts g and g + 1 are the two halves of one V, hence the step of two.
  for (std::size_t g = 0; g + 1 < struts.size(); g += 2) {
    const bool linked = linkEnds.count(struts[g].second) != 0;
    // The first and last point of each half are mesh points, so only the inner ones are new: two
    // in each half make 4, or three in each half make 6 at a linked tip.
    expectedPoints += linked ? 6 : 4;
    for (int half = 0; half < 2; ++half) {
      // Struts are the first cells of the drawing and keep the builder's order, so a strut's index
      // is also its cell index.
      data->GetCellPoints(static_cast<vtkIdType>(g + half), ids);
      ASSERT_EQ(linked ? 5 : 4, ids->GetNumberOfIds()) << g;
      EXPECT_EQ(half == 0 ? struts[g].first : struts[g + 1].first, ids->GetId(0));
      EXPECT_EQ(half == 0 ? struts[g].second : struts[g + 1].second,
                ids->GetId(ids->GetNumberOfIds() - 1));
    }
  }
  EXPECT_EQ(expectedPoints, data->GetNumberOfPoints());
}

TEST_F(VMEStent, CentreLineIsExtendedAndCutFromTheStartPosition)
{
  ruvoTestLog log;
  AddPolyline(m_Parent, Straight(10, 3.0), "VQ4K_CENTER_LINE");
  Update(m_Stent);
  EXPECT_EQ(20, m_Stent->GetExtendedCenterLine()->GetNumberOfPoints());
  // Equally spaced points go on with the same spacing.
  EXPECT_NEAR(57.0, PointOf(m_Stent->GetExtendedCenterLine(), 19)[2], 1e-9);
  vtkPolyData* range = m_Stent->GetCenterLineRange();
  EXPECT_EQ(20, range->GetNumberOfPoints());
  EXPECT_EQ(1, range->GetNumberOfLines());
  // The modification time of the copy serves as the sign of copying: it would rise if the data
  // were copied once more.
  const vtkMTimeType copied = m_Stent->GetCenterLineCopy()->GetMTime();
  const vtkIdType lines = m_Stent->GetStentPolyData()->GetNumberOfLines();
  const Point first = PointOf(m_Stent->GetStentPolyData(), 0);

  // Unchanged data is not copied again.
  ASSERT_EQ(0, m_Stent->SetCenterLineVME(m_Stent->GetCenterLine()));
  EXPECT_EQ(copied, m_Stent->GetCenterLineCopy()->GetMTime());

  // The start position is an index into the extended line: of 20 points 16 remain, and the first
  // lies at z = 4 * 3 = 12. The range is the same object as before, filled anew.
  m_Stent->SetStartPos(4);
  Update(m_Stent);
  EXPECT_EQ(16, range->GetNumberOfPoints());
  EXPECT_NEAR(12.0, PointOf(range, 0)[2], 1e-12);
  EXPECT_NE(first, PointOf(m_Stent->GetStentPolyData(), 0));
  const Point moved = PointOf(m_Stent->GetStentPolyData(), 0);

  // One point left: no centre line to lay the stent along; it stays.
  m_Stent->SetStartPos(19);
  // Cleared so that the error looked for below must come from this update.
  log.Clear();
  Update(m_Stent);
  EXPECT_EQ(0, range->GetNumberOfPoints());
  EXPECT_TRUE(log.Contains("Error")) << log.Text();
  EXPECT_EQ(lines, m_Stent->GetStentPolyData()->GetNumberOfLines());
  EXPECT_EQ(moved, PointOf(m_Stent->GetStentPolyData(), 0));
}

TEST(StentPolyData, ExtendingAndCutting)
{
  vtkNew<vtkPolyData> target;
  struct ExtendCase
  {
    std::vector<Point> points;
    double factor;
    vtkIdType count;
    Point last;
  };
  // The new count is the old one times the factor, cut to a whole number: 2 points by 2.6 give 5.2
  // and so 5. A factor of 1 or less leaves the points as they are and never shortens the line.
  const std::vector<ExtendCase> extends = {
    { Straight(10, 1.0), 2.0, 20, { 1, -2, 19 } },
    { Straight(10, 1.0), 1.0, 10, { 1, -2, 9 } },
    { Straight(10, 1.0), 0.5, 10, { 1, -2, 9 } },
    { Straight(2, 1.0), 2.6, 5, { 1, -2, 4 } },
    // The parabola z = x^2 continues.
    { { { 0, 0, 0 }, { 1, 0, 1 }, { 2, 0, 4 } }, 2.0, 6, { 5, 0, 25 } },
  };
  for (const ExtendCase& c : extends) {
    SCOPED_TRACE(c.count);
    auto source = PolylineThrough(c.points);
    // The target is reused from case to case, so the exact counts below also show that earlier
    // points do not linger in it.
    ASSERT_EQ(0, ruvoStentPolyData::ExtendPolyline(source, target, c.factor));
    ASSERT_EQ(c.count, target->GetNumberOfPoints());
    EXPECT_EQ(1, target->GetNumberOfLines());
    EXPECT_EQ(c.count, target->GetCell(0)->GetNumberOfPoints());
    const Point last = PointOf(target, c.count - 1);
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(c.last[a], last[a], 1e-9);
    }
  }

  auto source = PolylineThrough(Straight(20, 1.0));
  struct CutCase
  {
    int first, last;
    vtkIdType count;
    double firstZ;
  };
  // Both ends are inclusive and are cut to the indices there are: 5 to 7 gives three points, -3 to
  // 1 gives points 0 and 1, and 18 onwards gives 18 and 19. A range with fewer than two points
  // comes out empty.
  for (const CutCase& c : { CutCase{ 0, 1000000, 20, 0 },
                            CutCase{ 5, 7, 3, 5 },
                            CutCase{ -3, 1, 2, 0 },
                            CutCase{ 18, 1000000, 2, 18 },
                            CutCase{ 19, 1000000, 0, 0 },
                            CutCase{ 40, 1000000, 0, 0 } }) {
    SCOPED_TRACE(c.first);
    ASSERT_EQ(0, ruvoStentPolyData::ExtractPolylineRange(source, target, c.first, c.last));
    ASSERT_EQ(c.count, target->GetNumberOfPoints());
    EXPECT_EQ(c.count > 0 ? 1 : 0, target->GetNumberOfLines());
    if (c.count > 0) {
      EXPECT_EQ(c.firstZ, PointOf(target, 0)[2]);
    }
  }
  // A missing source or target is answered with the error result 1.
  EXPECT_EQ(1, ruvoStentPolyData::ExtendPolyline(nullptr, target, 2.0));
  EXPECT_EQ(1, ruvoStentPolyData::ExtractPolylineRange(source, nullptr, 0, 3));
}

// ---------------------------------------------------------------------------
// Links to other nodes

TEST_F(VMEStent, LinksTakeOnlyNodesOfTheirType)
{
  ruvoTestLog log;
  // The tags are crossed on purpose: the surface is tagged as centre line and the polyline as
  // vessel, so a search going by tag alone would take both.
  ruvoVMESurface* surface = AddSurface(m_Parent, "VQ4K_CENTER_LINE");
  ruvoVMEPolyline* polyline = AddPolyline(m_Parent, Straight(30, 2.0));
  polyline->GetTagArray()->SetTag("VQ4K_VESSEL", "Surface", 0);

  // Tagged nodes of the wrong type are passed over.
  EXPECT_EQ(nullptr, m_Stent->GetCenterLine());
  EXPECT_EQ(nullptr, m_Stent->GetVessel());
  Update(m_Stent);
  EXPECT_EQ(-1, m_Stent->GetCenterLineNodeId());
  EXPECT_EQ(-1, m_Stent->GetVesselNodeId());
  // Finding no fitting node must not make the stent ask its parent to choose one.
  EXPECT_EQ(0, m_Parent->Requests);

  // Set or chosen directly, they are refused with a reason.
  EXPECT_EQ(1, m_Stent->SetCenterLineVME(surface));
  EXPECT_EQ(1, m_Stent->SetVesselVME(polyline));
  EXPECT_EQ(1, m_Stent->SetCenterLineVME(m_Parent));
  EXPECT_EQ(-1, m_Stent->GetCenterLineNodeId());
  EXPECT_EQ(-1, m_Stent->GetVesselNodeId());
  EXPECT_TRUE(log.Contains("must be a polyline")) << log.Text();
  EXPECT_TRUE(log.Contains("must be a surface")) << log.Text();

  // Answer is the node the test parent hands back when asked to choose. Here it has the wrong
  // type, so the stent must check the result itself even though it passed a filter along.
  m_Parent->Answer = surface;
  EXPECT_EQ(1, m_Stent->ChooseCenterLine());
  EXPECT_EQ(&ruvoVMEStent::AcceptCenterLine, m_Parent->Filter);
  EXPECT_EQ(-1, m_Stent->GetCenterLineNodeId());

  // The right types are taken, tagged, and found again by Id.
  m_Parent->Answer = polyline;
  EXPECT_EQ(0, m_Stent->ChooseCenterLine());
  EXPECT_EQ("Select centerline vme", m_Parent->Title);
  EXPECT_EQ(polyline->GetId(), m_Stent->GetCenterLineNodeId());
  EXPECT_TRUE(polyline->GetTagArray()->IsTagPresent("VQ4K_CENTER_LINE"));
  m_Parent->Answer = surface;
  EXPECT_EQ(0, m_Stent->ChooseVessel());
  EXPECT_EQ("Select vessel vme", m_Parent->Title);
  EXPECT_EQ(surface->GetId(), m_Stent->GetVesselNodeId());
  EXPECT_EQ(surface->GetOutput()->GetVTKData()->GetNumberOfPoints(),
            m_Stent->GetVesselData()->GetNumberOfPoints());
  EXPECT_TRUE(log.Contains("Adding tag to centerline vme")) << log.Text();
  auto* filter = dynamic_cast<vtkRUVOStentDeploymentFilter*>(m_Stent->GetDeploymentFilter());
  ASSERT_NE(nullptr, filter);
  // The filter is compared by address: it works on the stent's own vessel data, and not on a
  // further copy.
  EXPECT_EQ(m_Stent->GetVesselData(), filter->GetVesselSurface());

  // Nothing chosen: the links stay.
  m_Parent->Answer = nullptr;
  EXPECT_EQ(1, m_Stent->ChooseCenterLine());
  EXPECT_EQ(1, m_Stent->ChooseVessel());
  EXPECT_EQ(polyline->GetId(), m_Stent->GetCenterLineNodeId());
  EXPECT_EQ(surface->GetId(), m_Stent->GetVesselNodeId());
  EXPECT_EQ(static_cast<ruvoVME*>(polyline), m_Stent->GetCenterLine());
}

TEST_F(VMEStent, UpdatesNeverRaiseTheChooser)
{
  // An answer is ready and would fit, so if an update did ask, the request count would rise and
  // the polyline would be linked. The polyline has no tag and is therefore not found by search
  // either.
  m_Parent->Answer = AddPolyline(m_Parent, Straight(30, 2.0));
  for (int i = 0; i < 3; ++i) {
    Update(m_Stent);
  }
  EXPECT_EQ(0, m_Parent->Requests);
  EXPECT_EQ(-1, m_Stent->GetCenterLineNodeId());
  // The straight default.
  EXPECT_EQ(356, m_Stent->GetStentPolyData()->GetNumberOfLines());
}

// ---------------------------------------------------------------------------
// Deployed points

TEST_F(VMEStent, DeployedPointsAreTakenAsFarAsBothListsReach)
{
  vtkPolyData* data = Update(m_Stent);
  const vtkIdType n = data->GetNumberOfPoints();
  ASSERT_GT(n, 20);
  const Point kept = PointOf(data, n - 1);
  // One list is shorter than the stent's points and one is longer, so both sides of the limit are
  // met.
  for (vtkIdType deployed : { vtkIdType(10), n + 50 }) {
    SCOPED_TRACE(deployed);
    std::vector<Point> points;
    for (vtkIdType i = 0; i < deployed; ++i) {
      // These x values lie far from the stent, which makes a taken point easy to tell from a built
      // one.
      points.push_back({ 100.0 + i, 0.0, 0.0 });
    }
    ruvoVMEPolyline* polyline = AddPolyline(m_Parent, points);
    m_Stent->SetDeployedPDNodeId(polyline->GetId());
    m_Stent->SetDeployedPDStatus(ruvoVMEStent::DEPLOYED_PENDING);
    Update(m_Stent);
    EXPECT_EQ(ruvoVMEStent::DEPLOYED_TAKEN, m_Stent->GetDeployedPDStatus());
    ASSERT_EQ(n, data->GetNumberOfPoints());
    const vtkIdType taken = std::min(n, deployed);
    EXPECT_EQ(points[0], PointOf(data, 0));
    EXPECT_EQ(points[taken - 1], PointOf(data, taken - 1));
    // With 10 deployed points, indices 0 to 9 are replaced and the rest keep their built places.
    // With the longer list nothing is left over to compare.
    if (taken < n) {
      EXPECT_EQ(kept, PointOf(data, n - 1));
      EXPECT_NE(100.0 + taken, PointOf(data, taken)[0]);
    }
    // The lines themselves stay.
    EXPECT_EQ(356, data->GetNumberOfLines());
    m_Stent->SetDeployedPDStatus(ruvoVMEStent::DEPLOYED_NONE);
    // With the status back at none, setting the diameter to its own value and updating restores
    // the built points. The next round needs this, since it compares against them again.
    m_Stent->SetDiameter(m_Stent->GetDiameter());
    Update(m_Stent);
    EXPECT_EQ(kept, PointOf(data, n - 1));
  }
}

TEST_F(VMEStent, DeployedPointsFromAnUnknownOrWrongNodeAreAnError)
{
  vtkPolyData* data = Update(m_Stent);
  const Point before = PointOf(data, 0);
  ruvoVMESurface* surface = AddSurface(m_Parent);
  // The first two IDs belong to no node; the third belongs to a node that is not a polyline.
  for (int id : { 9999, -1, surface->GetId() }) {
    SCOPED_TRACE(id);
    ruvoTestLog log;
    m_Stent->SetDeployedPDNodeId(id);
    m_Stent->SetDeployedPDStatus(ruvoVMEStent::DEPLOYED_PENDING);
    EXPECT_EQ(1, m_Stent->TakeDeployedPoints());
    Update(m_Stent);
    EXPECT_TRUE(log.Contains("Error in:")) << log.Text();
    // The status stays pending after a failure, so it never claims points that were not taken.
    EXPECT_EQ(ruvoVMEStent::DEPLOYED_PENDING, m_Stent->GetDeployedPDStatus());
    EXPECT_EQ(before, PointOf(data, 0));
  }
}

// ---------------------------------------------------------------------------
// Refused parameter sets

TEST_F(VMEStent, RefusedParameterSetsKeepThePreviousStent)
{
  AddPolyline(m_Parent, Arc(40, 40.0, 120.0), "VQ4K_CENTER_LINE");
  // The stent that has to survive is built with a length and a centre line of its own, so a fall
  // back to the defaults would not pass for keeping it.
  m_Stent->SetDLength(20.0);
  vtkPolyData* data = Update(m_Stent);
  const vtkIdType points = data->GetNumberOfPoints();
  const vtkIdType lines = data->GetNumberOfLines();
  const Point last = PointOf(data, points - 1);
  const int crowns = m_Stent->GetNumberOfCrowns();
  const double strutLength = m_Stent->GetStrutLength();
  ASSERT_GT(lines, 0);

  struct HostileCase
  {
    const char* name;
    std::function<void(ruvoVMEStent*)> set;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<HostileCase> hostile = {
    { "no links", [](ruvoVMEStent* s) { s->SetNumberOfLinks(0); } },
    { "negative links", [](ruvoVMEStent* s) { s->SetNumberOfLinks(-3); } },
    { "one strut", [](ruvoVMEStent* s) { s->SetNumberOfStruts(1); } },
    { "zero crown length", [](ruvoVMEStent* s) { s->SetCrownLength(0.0); } },
    { "negative diameter", [](ruvoVMEStent* s) { s->SetDiameter(-2.0); } },
    { "NaN diameter", [nan](ruvoVMEStent* s) { s->SetDiameter(nan); } },
    { "strut angle of 200 degrees", [](ruvoVMEStent* s) { s->SetStrutAngle(200.0); } },
    { "length for no crown", [](ruvoVMEStent* s) { s->SetDLength(0.5); } },
    { "zero period",
      [](ruvoVMEStent* s) {
        s->SetIdLinkConnection(0);
        s->SetLinkLength(0.0);
      } },
    { "type 2 with 8 struts",
      [](ruvoVMEStent* s) {
        s->SetStentType(2);
        s->SetNumberOfStruts(8);
      } },
    { "unknown connection", [](ruvoVMEStent* s) { s->SetIdLinkConnection(7); } },
  };
  // All cases run on the same stent, one after another. They stay independent because a refusal
  // puts the previous parameters back; otherwise the zero links of the first case would cause the
  // later refusals as well.
  for (const HostileCase& c : hostile) {
    SCOPED_TRACE(c.name);
    ruvoTestLog log;
    c.set(m_Stent);
    Update(m_Stent);
    EXPECT_TRUE(log.Contains("refused")) << log.Text();
    EXPECT_EQ(points, data->GetNumberOfPoints());
    EXPECT_EQ(lines, data->GetNumberOfLines());
    EXPECT_EQ(last, PointOf(data, points - 1));
    EXPECT_EQ(crowns, m_Stent->GetNumberOfCrowns());
    // Compared exactly, because the value has to be the one kept and not one worked out again.
    EXPECT_EQ(strutLength, m_Stent->GetStrutLength());
    // The parameters in effect are those of the stent kept.
    EXPECT_EQ(4, m_Stent->GetNumberOfLinks());
    EXPECT_EQ(16, m_Stent->GetNumberOfStruts());
    EXPECT_EQ(2.0, m_Stent->GetDiameter());
    EXPECT_EQ(20.0, m_Stent->GetDLength());
    EXPECT_EQ(0, m_Stent->GetStentType());
  }

  // A new stent refused from the start draws nothing.
  ruvoTestLog log;
  // With no earlier stent there are no parameters to go back to, so the refused link count of 0
  // stays as it was set.
  ruvoVMEStent* fresh = ruvoVMEStent::New();
  ASSERT_EQ(0, m_Parent->AddChild(fresh));
  fresh->SetNumberOfLinks(0);
  EXPECT_EQ(0, Update(fresh)->GetNumberOfPoints());
  EXPECT_TRUE(log.Contains("refused")) << log.Text();
  EXPECT_EQ(0, fresh->GetNumberOfLinks());
}

TEST_F(VMEStent, TheDeploymentFilterIsPreparedAfterEveryRebuild)
{
  // Fetched once before the loop: the same filter object must be prepared again for each new mesh.
  auto* filter = dynamic_cast<vtkRUVOStentDeploymentFilter*>(m_Stent->GetDeploymentFilter());
  ASSERT_NE(nullptr, filter);
  for (int struts : { 16, 12 }) {
    SCOPED_TRACE(struts);
    m_Stent->SetNumberOfStruts(struts);
    Update(m_Stent);
    const ruvoStentMeshBuilder& builder = *m_Stent->GetMeshBuilder();
    const auto points = static_cast<std::size_t>(builder.GetStentMesh()->GetNumberOfPoints());
    ASSERT_EQ(builder.GetStentMesh(), filter->GetInput(0));
    // Each mesh point has three slots in one flat table, so the partners of point p are at 3 * p
    // to 3 * p + 2.
    EXPECT_EQ(3 * points, filter->GetPartnerTable().size());
    EXPECT_EQ(builder.GetPointSegmentIndex(), filter->GetSegmentTable());
    EXPECT_GT(filter->GetStrutRestLength(), 0.0);
    EXPECT_GT(filter->GetLinkRestLength(), 0.0);
    // The first strut's ends are partners.
    const auto [a, b] = builder.GetStrutPairs().front();
    const std::vector<int>& table = filter->GetPartnerTable();
    // The partner may be in either of the first two slots, so neither order is assumed.
    EXPECT_TRUE(table[3 * a] == b || table[3 * a + 1] == b);
  }
}

// ---------------------------------------------------------------------------
// Panel

class VMEStentPanel : public VMEStent
{
protected:
  void SetUp() override
  {
    // A failed assertion leaves SetUp before the base class has made the stent, yet TearDown is
    // still called.
    ASSERT_TRUE(ruvoTestStartGUI());
    VMEStent::SetUp();
  }
  void TearDown() override
  {
    if (m_Stent == nullptr) { // the display could not be opened
      return;
    }
    // The panel has to go first, while the stent it belongs to still exists.
    m_Stent->DeleteGui();
    VMEStent::TearDown();
  }
  void Press(int ownerId)
  {
    // The event names the panel as its sender, which is how the stent knows it for its own.
    // m_Panel must therefore be set before the first press.
    ruvoEvent e(m_Panel, ownerId);
    m_Stent->OnEvent(&e);
  }
  ruvoGUI* m_Panel = nullptr;
};

// Walks the window tree depth first and keeps the order of the children, so the results come in
// the order the panel added them. The test below relies on that when it picks entries by index.
template<class T>
std::vector<T*> Widgets(wxWindow* window, ruvoGUI* gui, int ownerId)
{
  std::vector<T*> found;
  for (wxWindow* child : window->GetChildren()) {
    if (T* widget = dynamic_cast<T*>(child);
        widget != nullptr && gui->GetOwnerId(child->GetId()) == ownerId) {
      found.push_back(widget);
    }
    for (T* inner : Widgets<T>(child, gui, ownerId)) {
      found.push_back(inner);
    }
  }
  return found;
}

TEST_F(VMEStentPanel, ButtonsChooseTheLinksAndEditsRebuild)
{
  ruvoTestLog log;
  EventCounter events(m_Stent);
  m_Stent->AddObserver(&events);
  m_Panel = m_Stent->CreateGui();
  ASSERT_NE(nullptr, m_Panel);
  // Diameter, crown length, crown count and link length.
  auto entries = Widgets<wxTextCtrl>(m_Panel, m_Panel, ruvoVMEStent::ID_PARAMETER);
  ASSERT_EQ(4u, entries.size());
  EXPECT_EQ("2", entries[0]->GetValue());
  EXPECT_EQ("2.2", entries[1]->GetValue());
  EXPECT_EQ("10", entries[2]->GetValue());
  EXPECT_EQ("1", entries[3]->GetValue());

  ruvoVMEPolyline* polyline = AddPolyline(m_Parent, Straight(30, 2.0));
  m_Parent->Answer = polyline;
  Press(ruvoVMEStent::ID_CHOOSE_CENTERLINE);
  EXPECT_EQ(1, m_Parent->Requests);
  EXPECT_EQ(polyline->GetId(), m_Stent->GetCenterLineNodeId());
  // The line count equals that of the straight default, so it cannot show that the stent moved;
  // the bounds below do.
  EXPECT_EQ(356, m_Stent->GetStentPolyData()->GetNumberOfLines());
  EXPECT_EQ(1, m_Parent->CameraUpdates);
  EXPECT_EQ(1, events.Count(VME_OUTPUT_DATA_UPDATE));
  // Along z now.
  double bounds[6];
  m_Stent->GetStentPolyData()->GetBounds(bounds);
  // The polyline runs along z. A stent of diameter 2 lying across it could not reach 20 in that
  // direction.
  EXPECT_GT(bounds[5] - bounds[4], 20.0);

  ruvoVMESurface* surface = AddSurface(m_Parent);
  m_Parent->Answer = surface;
  Press(ruvoVMEStent::ID_CHOOSE_VESSEL);
  EXPECT_EQ(surface->GetId(), m_Stent->GetVesselNodeId());
  EXPECT_EQ(2, m_Parent->CameraUpdates);

  // A typed crown count gives way to the builder's at the rebuild; a new
  // crown length rebuilds.
  entries[2]->ChangeValue("3");
  entries[2]->GetValidator()->TransferFromWindow();
  entries[1]->ChangeValue("2.5");
  entries[1]->GetValidator()->TransferFromWindow();
  Press(ruvoVMEStent::ID_PARAMETER);
  EXPECT_EQ(2.5, m_Stent->GetCrownLength());
  EXPECT_EQ(10, m_Stent->GetNumberOfCrowns());
  EXPECT_EQ("10", entries[2]->GetValue());
  // One camera update and one data event for each of the three presses so far.
  EXPECT_EQ(3, m_Parent->CameraUpdates);
  EXPECT_EQ(3, events.Count(VME_OUTPUT_DATA_UPDATE));

  // The same id from elsewhere is not the panel's.
  ruvoEvent stray(nullptr, ruvoVMEStent::ID_CHOOSE_CENTERLINE);
  m_Stent->OnEvent(&stray);
  // The two requests are those for the centre line and the vessel; the stray event must not add a
  // third.
  EXPECT_EQ(2, m_Parent->Requests);
  // The counter is a local variable, so the stent has to let go of it before the test returns.
  m_Stent->RemoveObserver(&events);
}

} // namespace
