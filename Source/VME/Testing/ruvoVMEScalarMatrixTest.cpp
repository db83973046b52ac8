// Scalar-matrix and analog nodes: the id clamp, the polyline their output
// builds from rows or columns of the current matrix, copies, comparisons,
// the panel, and round trips through documents on disk (restored twice,
// and hostile ones).
#include "ruvoVMEScalarMatrix.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "ruvoDataPipeInterpolatorScalarMatrix.h"
#include "ruvoDataVector.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"
#include "ruvoVMEAnalog.h"
#include "ruvoVMEItemScalarMatrix.h"
#include "ruvoVMEOutputScalarMatrix.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"
#include "ruvoXMLStorage.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>
#include <wx/window.h>

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

void RegisterMatrixClasses()
{
  ruvoTestRegisterStorageClasses();
}

// Element (r, c) is 10 r + c + 0.5, so every value tells where it came from.
vnl_matrix<double> Matrix(unsigned int rows, unsigned int cols)
{
  vnl_matrix<double> m(rows, cols);
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned int c = 0; c < cols; ++c) {
      // The values are unique only up to ten columns; with more, (0, 10) and (1, 0) would both be
      // 10.5.
      m(r, c) = 10.0 * r + c + 0.5;
    }
  }
  return m;
}

// The settings the panel, a copy or a document change, set directly.
class SettableMatrix : public ruvoVMEScalarMatrix
{
public:
  // The class declares no type name of its own, so its nodes still go by the name of the base
  // class and can be stored and restored as plain scalar matrices. MarkHeapObject is called
  // because the object is created with new here and not through the usual macro.
  static SettableMatrix* New()
  {
    SettableMatrix* o = new SettableMatrix;
    ruvoObject::MarkHeapObject(o);
    return o;
  }
  // Where one coordinate comes from: type 0 is the time, 1 the progress number of the point, 2 a
  // row or column of the matrix. The id picks that row or column and counts only for type 2.
  struct Axis
  {
    int type;
    int id;
  };
  // Writes the fields with no range check and no notification, so a test can put values such as
  // type 7 or id 40 into a node and watch what the getters, a copy or a document make of them.
  void Set(Axis x, Axis y, Axis z, int orientation)
  {
    m_XType = x.type;
    m_XID = x.id;
    m_YType = y.type;
    m_YID = y.id;
    m_ZType = z.type;
    m_ZID = z.id;
    m_ScalarArrayOrientationInMatrix = orientation;
  }
  // Reads the field itself. GetScalarIdForX would clamp the id and store the result, which would
  // hide what was there before.
  int StoredIdForX() const { return m_XID; }

protected:
  SettableMatrix() = default;
};

ruvoVMEOutputScalarMatrix* OutputOf(ruvoVMEScalarMatrix* node)
{
  return ruvoVMEOutputScalarMatrix::SafeDownCast(node->GetOutput());
}

// Fetching the data brings the output up to date, so callers see the representation for the node's
// current settings and time.
vtkPolyData* RepresentationOf(ruvoVMEScalarMatrix* node)
{
  return vtkPolyData::SafeDownCast(OutputOf(node)->GetVTKData());
}

std::vector<std::array<double, 3>> PointsOf(vtkPolyData* data)
{
  std::vector<std::array<double, 3>> points;
  for (vtkIdType i = 0; i < data->GetNumberOfPoints(); ++i) {
    std::array<double, 3> p;
    data->GetPoint(i, p.data());
    points.push_back(p);
  }
  return points;
}

std::vector<double> ScalarsOf(vtkPolyData* data)
{
  std::vector<double> values;
  // A representation without scalars gives an empty list, which differs from one that has a zero
  // for each point.
  if (vtkDataArray* scalars = data->GetPointData()->GetScalars()) {
    for (vtkIdType i = 0; i < scalars->GetNumberOfTuples(); ++i) {
      values.push_back(scalars->GetTuple1(i));
    }
  }
  return values;
}

// Every line cell as its point-id pair.
std::vector<std::array<vtkIdType, 2>> LinesOf(vtkPolyData* data)
{
  std::vector<std::array<vtkIdType, 2>> lines;
  vtkCellArray* cells = data->GetLines();
  if (cells == nullptr) {
    return lines;
  }
  vtkNew<vtkIdList> ids;
  cells->InitTraversal();
  while (cells->GetNextCell(ids)) {
    if (ids->GetNumberOfIds() == 2) {
      lines.push_back({ ids->GetId(0), ids->GetId(1) });
    } else {
      // A cell that is not a two-point segment is kept as an impossible pair, so an unexpected
      // polyline or vertex makes the comparison fail where skipping it would hide it.
      lines.push_back({ -1, -1 });
    }
  }
  return lines;
}

class VMEScalarMatrix : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterMatrixClasses();
    m_Node = SettableMatrix::New();
    // The node is in no tree, so the fixture holds a reference of its own and gives it back in
    // TearDown.
    m_Node->Register(nullptr);
  }
  void TearDown() override { m_Node->UnRegister(nullptr); }

  SettableMatrix* m_Node = nullptr;
  ruvoTestFolder m_Folder;
};

TEST_F(VMEScalarMatrix, NewNodeHasItsDefaultsItemTypeAndPipe)
{
  ruvoVMEScalarMatrix* node = ruvoVMEScalarMatrix::New();
  node->Register(nullptr);
  EXPECT_EQ(0, node->GetScalarTypeForX());
  EXPECT_EQ(1, node->GetScalarTypeForY());
  EXPECT_EQ(2, node->GetScalarTypeForZ());
  EXPECT_EQ(0, node->GetScalarIdForX());
  EXPECT_EQ(0, node->GetScalarIdForY());
  EXPECT_EQ(0, node->GetScalarIdForZ());
  EXPECT_EQ(-1, node->GetActiveScalarOnGeometry());
  EXPECT_EQ(0, node->GetScalarArrayOrientation());
  ASSERT_NE(nullptr, node->GetDataVector());
  EXPECT_STREQ("ruvoVMEItemScalarMatrix", node->GetDataVector()->GetItemTypeName());
  EXPECT_NE(nullptr, ruvoDataPipeInterpolatorScalarMatrix::SafeDownCast(node->GetDataPipe()));
  EXPECT_NE(nullptr, OutputOf(node));
  EXPECT_STREQ("ruvoPipeScalarMatrix", node->GetVisualPipe().GetCStr());

  std::ostringstream text;
  node->Print(text, 0);
  EXPECT_NE(std::string::npos, text.str().find("Scalar Array orientation in matrix: Rows\n"));
  EXPECT_NE(std::string::npos, text.str().find("Scalar type for X coordinate: Time\n"));
  EXPECT_NE(std::string::npos, text.str().find("Scalar type for Y coordinate: Progress numbers\n"));
  EXPECT_NE(std::string::npos, text.str().find("Scalar type for Z coordinate: Scalars\n"));
  EXPECT_NE(std::string::npos, text.str().find("Scalar ID for Z coordinate: 0\n"));
  // An id is printed only for an axis that reads from the matrix; x starts out as time, so no line
  // for it may appear.
  EXPECT_EQ(std::string::npos, text.str().find("Scalar ID for X"));
  node->UnRegister(nullptr);
}

TEST_F(VMEScalarMatrix, ScalarIdsAreClampedToTheCurrentMatrix)
{
  const struct
  {
    // With 0 the id counts rows, with 1 columns. The matrix is 3 x 10, so the highest valid ids
    // are 2 and 9; an id that is negative or too large becomes the highest one, as in 5 to 2 and
    // -1 to 9.
    int orientation;
    int id;
    int expected;
  } cases[] = { { 0, 5, 2 },  { 1, 5, 5 }, { 0, -1, 2 }, { 1, -1, 9 },
                { 1, 12, 9 }, { 0, 1, 1 }, { 0, 2, 2 },  { 1, 9, 9 } };

  // Without data the stored id comes back unchanged.
  m_Node->Set({ 2, -1 }, { 1, 0 }, { 0, 0 }, 0);
  // Without a matrix there is no upper limit to clamp to, so even -1 has to survive until data
  // arrives.
  EXPECT_EQ(-1, m_Node->GetScalarIdForX());

  ASSERT_EQ(0, m_Node->SetData(Matrix(3, 10), 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " id " << c.id);
    // The settings are written again for each case, since the getters overwrite the stored id and
    // the next case would otherwise start from a clamped one.
    m_Node->Set({ 2, c.id }, { 2, c.id }, { 2, c.id }, c.orientation);
    EXPECT_EQ(c.expected, m_Node->GetScalarIdForX());
    EXPECT_EQ(c.expected, m_Node->GetScalarIdForY());
    EXPECT_EQ(c.expected, m_Node->GetScalarIdForZ());
    EXPECT_EQ(c.expected, m_Node->StoredIdForX()); // the clamp is stored
  }
}

TEST_F(VMEScalarMatrix, ActiveScalarBelowMinusOneIsStoredAsNone)
{
  m_Node->SetActiveScalarOnGeometry(-7);
  EXPECT_EQ(-1, m_Node->GetActiveScalarOnGeometry());
  const vtkMTimeType before = m_Node->GetMTime();
  m_Node->SetActiveScalarOnGeometry(-1);
  // Setting the value it already holds must not count as a modification, or views would refresh
  // for nothing.
  EXPECT_EQ(before, m_Node->GetMTime());
  m_Node->SetActiveScalarOnGeometry(3);
  // There is no data yet, so no upper limit applies here; only values below -1 are corrected.
  EXPECT_EQ(3, m_Node->GetActiveScalarOnGeometry());
  EXPECT_LT(before, m_Node->GetMTime());
}

struct RepresentationCase
{
  const char* name;
  SettableMatrix::Axis x, y, z;
  int orientation;
  // The row or column whose values colour the points, or -1 for none.
  int active;
  double time;
  std::vector<std::array<double, 3>> points;
  std::vector<double> scalars;
  // The active scalar after the representation was built, which has by then been clamped to the
  // matrix.
  int activeAfter;
};

TEST_F(VMEScalarMatrix, RepresentationTakesItsCoordinatesFromRowsOrColumns)
{
  // The matrix is 3 x 4: M(r, c) = 10 r + c + 0.5.
  const RepresentationCase cases[] = {
    { "row 1 for x, progress for y, time for z; active 9 clamped to the last row",
      { 2, 1 },
      { 1, 0 },
      { 0, 0 },
      0,
      9,
      7,
      { { 10.5, 0, 7 }, { 11.5, 1, 7 }, { 12.5, 2, 7 }, { 13.5, 3, 7 } },
      { 20.5, 21.5, 22.5, 23.5 },
      2 },
    { "no active scalar gives zeros",
      { 2, 0 },
      { 2, 2 },
      { 1, 0 },
      0,
      -1,
      0,
      { { 0.5, 20.5, 0 }, { 1.5, 21.5, 1 }, { 2.5, 22.5, 2 }, { 3.5, 23.5, 3 } },
      { 0, 0, 0, 0 },
      -1 },
    { "columns: column 3 for z, active column 1",
      { 0, 0 },
      { 1, 0 },
      { 2, 3 },
      1,
      1,
      4,
      { { 4, 0, 3.5 }, { 4, 1, 13.5 }, { 4, 2, 23.5 } },
      { 1.5, 11.5, 21.5 },
      1 },
    { "columns: ids past the end are the last column",
      { 2, 40 },
      { 2, -1 },
      { 0, 0 },
      1,
      99,
      2,
      { { 3.5, 3.5, 2 }, { 13.5, 13.5, 2 }, { 23.5, 23.5, 2 } },
      { 3.5, 13.5, 23.5 },
      3 },
    // Only the values that have a point are filled: here none.
    { "no scalar-id axis: nothing, even with an active scalar",
      { 0, 0 },
      { 1, 0 },
      { 1, 0 },
      0,
      1,
      0,
      {},
      {},
      1 },
  };
  // The matrix is set once and the same node serves all cases. Rows give four points, one per
  // column, and columns give three, one per row.
  ASSERT_EQ(0, m_Node->SetData(Matrix(3, 4), 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the first case x reads row 1 (10.5, 11.5, ...), y counts 0 to 3 and z repeats the time 7.
    // Active row 9 becomes 2, so the scalars start at 20.5.
    m_Node->Set(c.x, c.y, c.z, c.orientation);
    m_Node->SetActiveScalarOnGeometry(c.active);
    m_Node->SetTimeStamp(c.time);
    vtkPolyData* data = RepresentationOf(m_Node);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(c.points, PointsOf(data));
    EXPECT_EQ(c.scalars, ScalarsOf(data));
    std::vector<std::array<vtkIdType, 2>> lines;
    // Consecutive points are joined, n points by n - 1 segments. Starting at 1 leaves the list
    // empty for no points, where size() - 1 would wrap around.
    for (std::size_t i = 1; i < c.points.size(); ++i) {
      lines.push_back({ static_cast<vtkIdType>(i - 1), static_cast<vtkIdType>(i) });
    }
    EXPECT_EQ(lines, LinesOf(data));
    // Checked after the representation was read, because fitting 9 to the last row, or 99 to the
    // last column, is expected to have happened by then.
    EXPECT_EQ(c.activeAfter, m_Node->GetActiveScalarOnGeometry());
  }
}

TEST_F(VMEScalarMatrix, RepresentationFollowsTheItemOfTheNodesTime)
{
  m_Node->Set({ 2, 0 }, { 1, 0 }, { 0, 0 }, 0);
  // Before any data arrives the output still has a poly data object, merely an empty one, so
  // callers need not expect null.
  EXPECT_EQ(0, RepresentationOf(m_Node)->GetNumberOfPoints()); // no data yet
  ASSERT_EQ(0, m_Node->SetData(Matrix(1, 2), 0));
  // Twice the usual values: the row 0.5, 1.5, 2.5 becomes 1, 3, 5, which cannot be mistaken for
  // the item at time 0.
  ASSERT_EQ(0, m_Node->SetData(Matrix(1, 3) * 2.0, 1));
  // An empty matrix is accepted as an item; the question is what the output does once the time
  // reaches it.
  ASSERT_EQ(0, m_Node->SetData(vnl_matrix<double>(0, 3), 5));

  const struct
  {
    double time;
    std::vector<double> xs;
    const char* rows;
    const char* cols;
  } cases[] = {
    { 0, { 0.5, 1.5 }, "1", "2" },
    { 1.5, { 1, 3, 5 }, "1", "3" },
    // The empty matrix at 5 leaves the last representation and matrix.
    { 6, { 1, 3, 5 }, "1", "3" },
    { 0.25, { 0.5, 1.5 }, "1", "2" },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    // The item in force is the latest one not after the time, so 1.5 still shows the item at 1.
    // The order of the cases matters: 6 reaches the empty item and must keep what the case before
    // it left, and 0.25 then goes back to the first item.
    m_Node->SetTimeStamp(c.time);
    std::vector<double> xs;
    for (const auto& p : PointsOf(RepresentationOf(m_Node))) {
      xs.push_back(p[0]);
    }
    EXPECT_EQ(c.xs, xs);
    // The row and column texts are read only after an explicit update, so they are compared for
    // the time just set.
    OutputOf(m_Node)->Update();
    EXPECT_STREQ(c.rows, OutputOf(m_Node)->GetRowsText().GetCStr());
    EXPECT_STREQ(c.cols, OutputOf(m_Node)->GetColumnsText().GetCStr());
  }
}

TEST_F(VMEScalarMatrix, OnlyANewTimeRebuildsTheRepresentation)
{
  m_Node->Set({ 2, 0 }, { 1, 0 }, { 0, 0 }, 0);
  ASSERT_EQ(0, m_Node->SetData(Matrix(2, 2), 0));
  vtkPolyData* data = RepresentationOf(m_Node);
  m_Node->SetTimeStamp(-3);
  // A negative time is stored as 0.
  EXPECT_EQ(0.0, m_Node->GetTimeStamp());
  vtkMTimeType stamp = data->GetMTime();
  m_Node->SetTimeStamp(2);
  // Nothing asked the output for data since the time was set, so the rebuild has to happen inside
  // SetTimeStamp, and in the same poly data object, since `data` is not fetched again.
  EXPECT_LT(stamp, data->GetMTime());
  // The z axis shows the time, so its value proves that the points were recomputed and not just
  // marked as changed.
  EXPECT_EQ(2.0, data->GetPoint(0)[2]);
  stamp = data->GetMTime();
  m_Node->SetTimeStamp(2);
  EXPECT_EQ(stamp, data->GetMTime());
}

TEST_F(VMEScalarMatrix, CopyKeepsTheSettingsWithIdsClampedToTheSource)
{
  m_Node->SetName("signals");
  ASSERT_EQ(0, m_Node->SetData(Matrix(3, 4), 0));
  ASSERT_EQ(0, m_Node->SetData(Matrix(3, 4) * 3.0, 2));
  // With three rows, the y id 8 is out of range on purpose; the copy must come out with 2.
  m_Node->Set({ 2, 1 }, { 2, 8 }, { 1, 2 }, 0);
  m_Node->SetActiveScalarOnGeometry(1);

  ruvoVMEScalarMatrix* copy = ruvoVMEScalarMatrix::New();
  copy->Register(nullptr);
  EXPECT_FALSE(copy->Equals(m_Node));
  ASSERT_EQ(0, copy->DeepCopy(m_Node));
  EXPECT_EQ(2, copy->GetScalarTypeForX());
  EXPECT_EQ(2, copy->GetScalarTypeForY());
  EXPECT_EQ(1, copy->GetScalarTypeForZ());
  EXPECT_EQ(1, copy->GetScalarIdForX());
  EXPECT_EQ(2, copy->GetScalarIdForY()); // 8 clamped to the source's rows
  EXPECT_EQ(2, copy->GetScalarIdForZ());
  EXPECT_EQ(1, copy->GetActiveScalarOnGeometry());
  EXPECT_EQ(2, copy->GetDataVector()->GetNumberOfItems());
  // The two are equal although 8 was written to the source and the copy holds 2, so ids are
  // compared as they apply to the matrix.
  EXPECT_TRUE(copy->Equals(m_Node));
  EXPECT_EQ(PointsOf(RepresentationOf(m_Node)), PointsOf(RepresentationOf(copy)));

  // Each setting on its own makes the nodes differ.
  const struct
  {
    const char* what;
    // A function, because some changes go to the copy and others to the source; inequality is
    // expected either way.
    std::function<void()> change;
  } changes[] = {
    { "active scalar", [&] { copy->SetActiveScalarOnGeometry(0); } },
    { "z type",
      [&] {
        m_Node->Set({ 2, 1 }, { 2, 2 }, { 0, 2 }, 0);
      } },
    { "orientation",
      [&] {
        m_Node->Set({ 2, 1 }, { 2, 2 }, { 1, 2 }, 1);
      } },
    { "x id",
      [&] {
        m_Node->Set({ 2, 0 }, { 2, 2 }, { 1, 2 }, 0);
      } },
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    // Undoes the change of the previous round, and the fresh copy below restores equality, so that
    // each round tests one difference alone.
    m_Node->Set({ 2, 1 }, { 2, 2 }, { 1, 2 }, 0);
    ASSERT_EQ(0, copy->DeepCopy(m_Node));
    ASSERT_TRUE(copy->Equals(m_Node));
    c.change();
    EXPECT_FALSE(copy->Equals(m_Node));
  }

  // Out-of-range settings are brought into range by the copy.
  m_Node->Set({ 7, 0 }, { -2, 0 }, { 1, 0 }, 5);
  m_Node->SetActiveScalarOnGeometry(-1);
  ASSERT_EQ(0, copy->DeepCopy(m_Node));
  // Each setting goes to the nearest valid value: type 7 becomes 2, type -2 becomes 0 and
  // orientation 5 becomes 1.
  EXPECT_EQ(2, copy->GetScalarTypeForX());
  EXPECT_EQ(0, copy->GetScalarTypeForY());
  EXPECT_EQ(1, copy->GetScalarArrayOrientation());
  EXPECT_EQ(-1, copy->GetActiveScalarOnGeometry());
  copy->UnRegister(nullptr);
}

// Stores `node` in a new document at `path`; the caller deletes the
// storage (the node stays in its tree until then).
ruvoVMEStorage* StoreDocument(const std::string& path, ruvoVME* node)
{
  ruvoVMEStorage* storage = ruvoVMEStorage::New();
  storage->SetURL(path.c_str());
  // AddChild puts the node into the storage's tree, so a caller that wants to use it after
  // deleting the storage needs its own reference.
  EXPECT_EQ(0, storage->GetRoot()->AddChild(node));
  EXPECT_EQ(0, storage->Store());
  return storage;
}

TEST_F(VMEScalarMatrix, RoundTripRestoredTwice)
{
  const std::string path = m_Folder.File("matrix.kdx");
  SettableMatrix* node = SettableMatrix::New();
  node->SetName("forces");
  // Keeps the node valid for the comparisons at the end, whatever happens to the tree it is stored
  // from.
  node->Register(nullptr);
  ASSERT_EQ(0, node->SetData(Matrix(3, 4), 0));
  // The factor is a power of two, so every product is exact in binary and the points can be
  // compared without a tolerance.
  ASSERT_EQ(0, node->SetData(Matrix(3, 4) * -0.125, 1.5));
  // The X id is past the 4 columns: stored as it is, compared clamped.
  node->Set({ 1, 4 }, { 2, 2 }, { 2, 1 }, 1);
  node->SetActiveScalarOnGeometry(3);
  ruvoVMEStorage* storage = StoreDocument(path, node);
  const std::string text = ruvoTestReadFile(path);
  for (const char* key : { "XID",
                           "YID",
                           "ZID",
                           "Xtype",
                           "Ytype",
                           "Ztype",
                           "ActiveScalar",
                           "ScalarArrayOrientationInMatrix" }) {
    EXPECT_NE(std::string::npos, text.find(std::string("<") + key + ">")) << key;
  }

  ruvoVMEStorage* loaded = ruvoVMEStorage::New();
  loaded->SetURL(path.c_str());
  ASSERT_EQ(0, loaded->Restore());
  // Restoring again must replace what was loaded first, so one child is expected below, not two.
  ASSERT_EQ(0, loaded->Restore());
  ASSERT_EQ(1, loaded->GetRoot()->GetNumberOfChildren());
  ruvoVMEScalarMatrix* restored = ruvoVMEScalarMatrix::SafeDownCast(loaded->GetRoot()->GetChild(0));
  ASSERT_NE(nullptr, restored);
  // The node was written by the test's own subclass, and it comes back as the plain class because
  // the subclass has no type name of its own.
  EXPECT_STREQ("ruvoVMEScalarMatrix", restored->GetTypeName());
  EXPECT_EQ(2, restored->GetDataVector()->GetNumberOfItems());
  EXPECT_EQ(1, restored->GetScalarTypeForX());
  EXPECT_EQ(2, restored->GetScalarTypeForY());
  EXPECT_EQ(2, restored->GetScalarTypeForZ());
  EXPECT_EQ(1, restored->GetScalarArrayOrientation());
  EXPECT_EQ(3, restored->GetActiveScalarOnGeometry());
  EXPECT_EQ(2, restored->GetScalarIdForY());
  EXPECT_EQ(1, restored->GetScalarIdForZ());
  EXPECT_TRUE(restored->Equals(node));
  for (double t : { 0.0, 1.5 }) {
    node->SetTimeStamp(t);
    // Both nodes are moved to the same time, so the second item is compared as well as the first.
    restored->SetTimeStamp(t);
    EXPECT_EQ(PointsOf(RepresentationOf(node)), PointsOf(RepresentationOf(restored))) << t;
    EXPECT_EQ(ScalarsOf(RepresentationOf(node)), ScalarsOf(RepresentationOf(restored))) << t;
  }
  loaded->Delete();
  storage->Delete();
  node->UnRegister(nullptr);
}

TEST_F(VMEScalarMatrix, HostileSettingsAreBroughtIntoRangeOrStopTheRestore)
{
  const std::string path = m_Folder.File("matrix.kdx");
  SettableMatrix* node = SettableMatrix::New();
  node->Register(nullptr);
  ASSERT_EQ(0, node->SetData(Matrix(2, 3), 0));
  node->Set({ 2, 1 }, { 1, 0 }, { 0, 0 }, 0);
  // Deleting the storage at once is fine here: only the file is needed, and the reference taken
  // above keeps the node until the next line releases it.
  StoreDocument(path, node)->Delete();
  node->UnRegister(nullptr);
  const std::string text = ruvoTestReadFile(path);

  // An empty value removes the element altogether, so this helper cannot produce an element that
  // is present but empty.
  const auto replaceKey = [](std::string doc, const std::string& key, const std::string& value) {
    const std::regex element("<" + key + ">[^<]*</" + key + ">");
    return std::regex_replace(
      doc, element, value.empty() ? "" : "<" + key + ">" + value + "</" + key + ">");
  };
  // The result of Restore is not checked, because one of the documents below is meant to be
  // refused; each block judges the tree instead. The caller has to delete the storage.
  const auto load = [&](const std::string& doc) {
    ruvoTestWriteFile(path, doc);
    ruvoVMEStorage* storage = ruvoVMEStorage::New();
    storage->SetURL(path.c_str());
    storage->Restore();
    return storage;
  };

  {
    ruvoTestLog log;
    std::string doc = replaceKey(text, "Xtype", "7");
    doc = replaceKey(doc, "Ytype", "-4");
    doc = replaceKey(doc, "ScalarArrayOrientationInMatrix", "3");
    doc = replaceKey(doc, "ActiveScalar", "-9");
    ruvoVMEStorage* storage = load(doc);
    ASSERT_EQ(1, storage->GetRoot()->GetNumberOfChildren());
    ruvoVMEScalarMatrix* restored =
      ruvoVMEScalarMatrix::SafeDownCast(storage->GetRoot()->GetChild(0));
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(2, restored->GetScalarTypeForX());
    EXPECT_EQ(0, restored->GetScalarTypeForY());
    EXPECT_EQ(1, restored->GetScalarArrayOrientation());
    EXPECT_EQ(-1, restored->GetActiveScalarOnGeometry());
    EXPECT_TRUE(log.Contains("out of range")) << log.Text();
    std::ostringstream printed;
    restored->Print(printed, 0);
    EXPECT_NE(std::string::npos, printed.str().find("Scalar type for X coordinate: Scalars\n"));
    // The corrected settings are really used: type 7 became 2 and orientation 3 became 1, so x
    // reads column 1 of the 2 x 3 matrix and has two points. Reading a row would have given three.
    EXPECT_EQ(2, RepresentationOf(restored)->GetNumberOfPoints()); // column 1 of 2 x 3
    storage->Delete();
  }
  {
    // A node missing a key is refused, with the key named.
    ruvoTestLog log;
    ruvoVMEStorage* storage = load(replaceKey(text, "ZID", ""));
    // The whole node is left out of the tree, so no half-restored node with default settings
    // remains.
    EXPECT_EQ(0, storage->GetRoot()->GetNumberOfChildren());
    EXPECT_TRUE(log.Contains("<ZID>")) << log.Text();
    storage->Delete();
  }
}

TEST_F(VMEScalarMatrix, RestoreStopsAtTheFirstMissingKey)
{
  // The node's own part of a document, without "ZID".
  ruvoTestDocument document;
  ruvoXMLStorage* storage = ruvoXMLStorage::New();
  storage->SetFileType("TEST");
  storage->SetVersion("2.2");
  storage->SetDocument(&document);
  const std::string path = m_Folder.File("node.xml");
  storage->SetURL(path.c_str());
  // Three different ids, so each can be recognised in the text. The node has no data, so nothing
  // clamps them and 6 is stored as 6.
  m_Node->Set({ 1, 4 }, { 2, 5 }, { 0, 6 }, 1);
  m_Node->SetStoreDataVector(false);
  // Only the node's own part is written, by calling InternalStore directly instead of storing a
  // whole tree.
  document.OnStore = [this](ruvoStorageElement* e) { return m_Node->InternalStore(e); };
  ASSERT_EQ(0, storage->Store());
  std::string text = ruvoTestReadFile(path);
  // Makes sure the element is there before it is cut out; otherwise the removal would do nothing
  // and the test would check an intact document.
  ASSERT_NE(std::string::npos, text.find("<ZID>6</ZID>")) << text;
  text = std::regex_replace(text, std::regex("<ZID>6</ZID>"), "");
  ruvoTestWriteFile(path, text);

  ruvoVMEScalarMatrix* fresh = ruvoVMEScalarMatrix::New();
  fresh->Register(nullptr);
  // Neither success nor the expected 1, so a callback that did not run cannot pass for a result.
  int result = -1;
  document.OnRestore = [&](ruvoStorageElement* e) {
    result = fresh->InternalRestore(e);
    // Reports success to the storage whatever the node returned; the node's own answer is kept in
    // `result` and checked afterwards.
    return 0;
  };
  storage->SetParserURL(path.c_str());
  ruvoTestLog log;
  storage->Restore();
  EXPECT_EQ(1, result);
  EXPECT_EQ(0, fresh->GetScalarTypeForX()); // not read
  // Type 1 is both the stored value and the default for y, so this line cannot tell whether the
  // key was read. The x type and the orientation can: they were stored as 2 and 1 and must still
  // be 0.
  EXPECT_EQ(1, fresh->GetScalarTypeForY());
  EXPECT_EQ(0, fresh->GetScalarArrayOrientation());
  fresh->UnRegister(nullptr);
  storage->Delete();
}

TEST_F(VMEScalarMatrix, AnalogTimesAreTheFirstRowOfItsMatrix)
{
  ruvoVMEAnalog* analog = ruvoVMEAnalog::New();
  analog->Register(nullptr);
  EXPECT_STREQ("ruvoVMEAnalog", analog->GetTypeName());
  EXPECT_TRUE(analog->IsA("ruvoVMEScalarMatrix"));
  EXPECT_EQ(ruvoVMEScalarMatrix::GetIcon(), ruvoVMEAnalog::GetIcon());

  std::vector<double> times = { 42 };
  // Starting values that a node without data must overwrite: the list has to be emptied and both
  // bounds set to 0.
  double bounds[2] = { -1, -1 };
  analog->GetLocalTimeStamps(times);
  analog->GetLocalTimeBounds(bounds);
  EXPECT_TRUE(times.empty());
  EXPECT_EQ(0.0, bounds[0]);
  EXPECT_EQ(0.0, bounds[1]);
  EXPECT_FALSE(analog->IsAnimated());

  vnl_matrix<double> signals(2, 3);
  const double rows[2][3] = { { 0.0, 0.5, 1.0 }, { 3, -2, 8 } };
  // copy_in reads the numbers row by row, which matches the layout of the array: the first row
  // holds the times and the second the signal.
  signals.copy_in(&rows[0][0]);
  ASSERT_EQ(0, analog->SetData(signals, 0));
  analog->GetLocalTimeStamps(times);
  analog->GetLocalTimeBounds(bounds);
  // The times come from inside the matrix, although the whole matrix is a single item set at time
  // 0. The bounds are the ends of that row, 0 and 1, and having several times makes the node
  // animated.
  EXPECT_EQ((std::vector<double>{ 0.0, 0.5, 1.0 }), times);
  EXPECT_EQ(0.0, bounds[0]);
  EXPECT_EQ(1.0, bounds[1]);
  EXPECT_TRUE(analog->IsAnimated());

  // Stored and restored as an analog node.
  const std::string path = m_Folder.File("analog.kdx");
  ruvoVMEStorage* storage = StoreDocument(path, analog);
  ruvoVMEStorage* loaded = ruvoVMEStorage::New();
  loaded->SetURL(path.c_str());
  ASSERT_EQ(0, loaded->Restore());
  ASSERT_EQ(0, loaded->Restore());
  ASSERT_EQ(1, loaded->GetRoot()->GetNumberOfChildren());
  // The document must bring back the derived class; as a plain scalar matrix the node would lose
  // its rule for the times.
  ruvoVMEAnalog* restored = ruvoVMEAnalog::SafeDownCast(loaded->GetRoot()->GetChild(0));
  ASSERT_NE(nullptr, restored);
  restored->GetLocalTimeStamps(times);
  EXPECT_EQ((std::vector<double>{ 0.0, 0.5, 1.0 }), times);
  EXPECT_TRUE(restored->Equals(analog));
  loaded->Delete();
  storage->Delete();
  analog->UnRegister(nullptr);
}

// The text entries of `panel` recorded for `ownerId`.
std::vector<wxTextCtrl*> EntriesOf(ruvoGUI* panel, int ownerId)
{
  std::vector<wxTextCtrl*> entries;
  // A std::function and not a plain lambda, because the walk has to call itself by name to reach
  // entries nested in inner windows.
  std::function<void(wxWindow*)> walk = [&](wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
      if (auto* entry = dynamic_cast<wxTextCtrl*>(child)) {
        // The panel gives each control a window id of its own and remembers the owner's id for it,
        // so entries have to be looked up through the panel and not by comparing window ids.
        if (panel->GetOwnerId(entry->GetId()) == ownerId) {
          entries.push_back(entry);
        }
      }
      walk(child);
    }
  };
  walk(panel);
  return entries;
}

TEST_F(VMEScalarMatrix, PanelEnablesAnIdEntryOnlyForAScalarIdAxis)
{
  // Without an X display no window can be created, so the test is skipped and not failed.
  if (std::getenv("DISPLAY") == nullptr) {
    GTEST_SKIP() << "needs a display";
  }
  ASSERT_TRUE(ruvoTestStartGUI());
  ASSERT_EQ(0, m_Node->SetData(Matrix(3, 4), 0));
  m_Node->Set({ 0, 0 }, { 1, 0 }, { 2, 9 }, 0);
  ruvoGUI* panel = m_Node->CreateGui();
  ASSERT_NE(nullptr, panel);
  EXPECT_EQ(m_Node, panel->GetListener());

  const auto enabled = [&](int ownerId) {
    const std::vector<wxTextCtrl*> entries = EntriesOf(panel, ownerId);
    EXPECT_EQ(1u, entries.size()) << ownerId;
    // EXPECT does not stop the function, so the empty list has to be caught here before front() is
    // called.
    return !entries.empty() && entries.front()->IsEnabled();
  };
  EXPECT_FALSE(enabled(ruvoVMEScalarMatrix::ID_SCALAR_X));
  EXPECT_FALSE(enabled(ruvoVMEScalarMatrix::ID_SCALAR_Y));
  EXPECT_TRUE(enabled(ruvoVMEScalarMatrix::ID_SCALAR_Z));
  EXPECT_TRUE(enabled(ruvoVMEScalarMatrix::ID_ACTIVE_SCALAR));

  // A type change from the panel re-enables; the same id from elsewhere
  // is not the panel's.
  m_Node->Set({ 2, 0 }, { 1, 0 }, { 0, 9 }, 0);
  // It carries the id of the type choice but not the panel as its sender. The entry must stay
  // disabled, although x was already switched to a matrix axis above.
  ruvoEvent elsewhere(this, ruvoVMEScalarMatrix::ID_TYPE_X);
  m_Node->OnEvent(&elsewhere);
  EXPECT_FALSE(enabled(ruvoVMEScalarMatrix::ID_SCALAR_X));
  ruvoEvent fromPanel(panel, ruvoVMEScalarMatrix::ID_TYPE_X);
  m_Node->OnEvent(&fromPanel);
  EXPECT_TRUE(enabled(ruvoVMEScalarMatrix::ID_SCALAR_X));
  // A type event for x refreshes the other axes too: z was switched to time above, and its entry
  // is now disabled.
  EXPECT_FALSE(enabled(ruvoVMEScalarMatrix::ID_SCALAR_Z));

  // The clamp shows the clamped id.
  EXPECT_EQ(2, m_Node->GetScalarIdForZ());
  // Three rows allow ids up to 2, so the 9 set above was stored as 2 when the getter ran, and the
  // entry must show the stored value and not the old one.
  const std::vector<wxTextCtrl*> z = EntriesOf(panel, ruvoVMEScalarMatrix::ID_SCALAR_Z);
  ASSERT_EQ(1u, z.size());
  EXPECT_EQ("2", z.front()->GetValue().utf8_string());

  // The output's panel shows the matrix size.
  ASSERT_NE(nullptr, OutputOf(m_Node)->CreateGui());
  EXPECT_STREQ("3", OutputOf(m_Node)->GetRowsText().GetCStr());
  EXPECT_STREQ("4", OutputOf(m_Node)->GetColumnsText().GetCStr());
  m_Node->DeleteGui();

  // The analog panel has no scalar-matrix settings.
  ruvoVMEAnalog* analog = ruvoVMEAnalog::New();
  analog->Register(nullptr);
  ruvoGUI* analogPanel = analog->CreateGui();
  ASSERT_NE(nullptr, analogPanel);
  // The analog node derives from the scalar matrix, but its panel must not inherit these entries,
  // so the search for them comes back empty.
  EXPECT_TRUE(EntriesOf(analogPanel, ruvoVMEScalarMatrix::ID_SCALAR_X).empty());
  analog->DeleteGui();
  analog->UnRegister(nullptr);
}

} // namespace
