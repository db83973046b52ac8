// The VTK legacy exporter: file type, the absolute pose, the unsigned-short
// cast, and the failures that must not leave a file counted as success.

#include "ruvoOpExporterVTK.h"

#include "ruvoAutoPointer.h"
#include "ruvoEvent.h"
#include "ruvoEventBase.h"
#include "ruvoIds.h"
#include "ruvoImporterTestSupport.h"
#include "ruvoMatrix.h"
#include "ruvoObserver.h"
#include "ruvoTestDialogRecorder.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"
#include "ruvoTextMode.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVMESurface.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkDataSetReader.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkShortArray.h>
#include <vtkSmartPointer.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

// One triangle on three points. The legs differ in length, 1 along x and 2 along y, so swapped
// axes show up in a comparison, and point 0 lies at the origin, where a pose leaves nothing but
// its translation.
vtkSmartPointer<vtkPolyData> Triangle()
{
  auto poly = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(0, 0, 0);
  points->InsertNextPoint(1, 0, 0);
  points->InsertNextPoint(0, 2, 0);
  vtkNew<vtkCellArray> polys;
  const vtkIdType ids[3] = { 0, 1, 2 };
  polys->InsertNextCell(3, ids);
  poly->SetPoints(points);
  poly->SetPolys(polys);
  return poly;
}

// Shorts from -3 upward on a 3 x 2 x 2 grid.
vtkSmartPointer<vtkImageData> ShortVolume()
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(3, 2, 2);
  vtkNew<vtkShortArray> scalars;
  // The point count comes from the dimensions, so they are set first: 3 * 2 * 2 = 12 points, with
  // values from -3 at point 0 to 8 at point 11.
  for (vtkIdType p = 0; p < image->GetNumberOfPoints(); ++p) {
    scalars->InsertNextValue(static_cast<short>(p - 3));
  }
  image->GetPointData()->SetScalars(scalars);
  return image;
}

// Reads the whole file as raw bytes, so a binary data section comes through unchanged. A file that
// can't be opened gives an empty string, which fails the callers' searches.
std::string FileText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The data set written at `path`, read back by VTK.
vtkSmartPointer<vtkDataSet> ReadBack(const std::string& path)
{
  vtkNew<vtkDataSetReader> reader;
  reader->SetFileName(path.c_str());
  reader->Update();
  // The smart pointer returned takes its own reference before the local reader is destroyed, so
  // the data set outlives it. Callers assert that it isn't null before using it.
  return reader->GetOutput();
}

// Keeps the ids of the events received, in order of arrival, so that a test can search them once
// the run has ended.
struct Listener : ruvoObserver
{
  void OnEvent(ruvoEventBase* event) override { ids.push_back(event->GetId()); }
  std::vector<int> ids;
};

using ExporterPointer = ruvoImporterTestPointer<ruvoOpExporterVTK>;

class ruvoOpExporterVTKTest : public ruvoImporterTestFixture
{
protected:
  ruvoOpExporterVTKTest()
    : ruvoImporterTestFixture("vtkexport")
  {
  }

  // A child of the root, so that it has an absolute pose.
  template<class T>
  T* Attach(T* node)
  {
    m_Root->AddChild(node);
    return node;
  }

  // An exporter in test mode, ready for Export(). The panel tests switch test mode off again
  // before OpRun(), and pass an empty path when the name is to be set later.
  ExporterPointer Exporter(ruvoVME* input, const std::string& path)
  {
    ExporterPointer op(new ruvoOpExporterVTK());
    op->SetTestMode(true);
    op->SetInput(input);
    op->SetFileName(path.c_str());
    return op;
  }

  // Only the named files are in the folder (no temporary left over).
  void ExpectFolderHolds(std::initializer_list<std::string> names)
  {
    // Directory entries are distinct, so if each one is among the names and the counts match, no
    // listed name is missing either. Subfolders count as entries too, and an empty list demands an
    // empty folder.
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder)) {
      ++count;
      const std::string name = entry.path().filename().string();
      EXPECT_NE(names.end(), std::find(names.begin(), names.end(), name)) << name;
    }
    EXPECT_EQ(names.size(), count);
  }
};

} // namespace

TEST_F(ruvoOpExporterVTKTest, WritesBinaryByDefaultAndASCIIOnRequest)
{
  ruvoVMESurface* surface = ruvoVMESurface::New();
  ASSERT_EQ(0, surface->SetData(Triangle().Get(), 0.0));
  Attach(surface);
  for (const int binary : { 1, 0 }) {
    SCOPED_TRACE(binary);
    const std::string path = Path(binary ? "binary.vtk" : "ascii.vtk");
    ExporterPointer op = Exporter(surface, path);
    // The binary round never calls SetBinary, so it tests the default and not the setter.
    if (!binary) {
      op->SetBinary(0);
    }
    ASSERT_EQ(0, op->Export());
    const std::string text = FileText(path);
    // The line breaks around the word make it match as a whole header line, not as part of other
    // text.
    EXPECT_NE(std::string::npos, text.find(binary ? "\nBINARY\n" : "\nASCII\n"));
    EXPECT_NE(std::string::npos, text.find("DATASET POLYDATA"));
    vtkSmartPointer<vtkDataSet> back = ReadBack(path);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(3, back->GetNumberOfPoints());
    EXPECT_EQ(1, back->GetNumberOfCells());
  }
  ExpectFolderHolds({ "binary.vtk", "ascii.vtk" });
}

TEST_F(ruvoOpExporterVTKTest, AbsolutePoseMovesThePointsOnlyWhenAsked)
{
  ruvoVMESurface* surface = ruvoVMESurface::New();
  ASSERT_EQ(0, surface->SetData(Triangle().Get(), 0.0));
  Attach(surface);
  surface->SetPose(10, 20, 30, 0, 0, 90);
  const double* pose = surface->GetOutput()->GetAbsMatrix()->GetElements();

  for (const int apply : { 0, 1 }) {
    SCOPED_TRACE(apply);
    const std::string path = Path("moved.vtk");
    ExporterPointer op = Exporter(surface, path);
    op->SetApplyAbsMatrix(apply);
    ASSERT_EQ(0, op->Export());
    vtkSmartPointer<vtkDataSet> back = ReadBack(path);
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(3, back->GetNumberOfPoints());
    vtkSmartPointer<vtkPolyData> source = Triangle();
    for (vtkIdType p = 0; p < 3; ++p) {
      // GetPoint fills three values only; the fourth stays 1, which is what lets the matrix apply
      // its translation.
      double in[4] = { 0, 0, 0, 1 };
      source->GetPoint(p, in);
      // Without the flag, the source point itself is expected, even though the node has a pose.
      double expected[4] = { in[0], in[1], in[2], 1 };
      if (apply) {
        ruvoMatrix::MultiplyPoint(pose, in, expected);
      }
      double written[3];
      back->GetPoint(p, written);
      for (int c = 0; c < 3; ++c) {
        // VTK points are single precision by default, hence a tolerance instead of equality.
        EXPECT_NEAR(expected[c], written[c], 1e-5) << "point " << p << " axis " << c;
      }
    }
    // A check that doesn't rely on the matrix product above: the rotation leaves point 0 at the
    // origin, so the pose (10, 20, 30) must put it at x = 10 and z = 30.
    if (apply) {
      double origin[3];
      back->GetPoint(0, origin);
      EXPECT_NEAR(10.0, origin[0], 1e-5);
      EXPECT_NEAR(30.0, origin[2], 1e-5);
    }
  }
}

TEST_F(ruvoOpExporterVTKTest, UnsignedShortFlagCastsImageScalars)
{
  ruvoVMEVolumeGray* volume = ruvoVMEVolumeGray::New();
  ASSERT_EQ(0, volume->SetData(ShortVolume().Get(), 0.0));
  Attach(volume);
  for (const int force : { 0, 1 }) {
    SCOPED_TRACE(force);
    const std::string path = Path("volume.vtk");
    ExporterPointer op = Exporter(volume, path);
    op->SetForceUnsignedShort(force);
    ASSERT_EQ(0, op->Export());
    vtkSmartPointer<vtkDataSet> back = ReadBack(path);
    ASSERT_NE(nullptr, back);
    vtkDataArray* scalars = back->GetPointData()->GetScalars();
    ASSERT_NE(nullptr, scalars);
    EXPECT_EQ(force ? VTK_UNSIGNED_SHORT : VTK_SHORT, scalars->GetDataType());
    EXPECT_EQ(12, scalars->GetNumberOfTuples());
    // Point 8 holds 8 - 3 = 5, a value both types can represent, so the same number is expected
    // with and without the cast.
    EXPECT_EQ(5.0, scalars->GetTuple1(8));
  }
}

TEST_F(ruvoOpExporterVTKTest, FailedExportReportsFailureAndLeavesNoStaleFile)
{
  ruvoVMESurface* empty = Attach(ruvoVMESurface::New());
  ruvoVMELandmarkCloud* cloud = Attach(ruvoVMELandmarkCloud::New());
  struct Case
  {
    const char* what;
    ruvoVME* input;
    std::string path;
    bool stale;
  };
  const Case cases[] = {
    { "no data", empty, Path("empty.vtk"), true },
    { "empty landmark cloud", cloud, Path("cloud.vtk"), true },
    { "no input", nullptr, Path("none.vtk"), true },
    { "missing folder", empty, Path("no/such/folder/out.vtk"), false },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file in the missing folder can't be created beforehand, so that case starts with nothing
    // at the target.
    if (c.stale) {
      std::ofstream(c.path) << "left from an earlier run\n";
    }
    ruvoTestLog log;
    ExporterPointer op = Exporter(c.input, c.path);
    EXPECT_EQ(1, op->Export());
    // In test mode a failed export also removes what was at the target before. The panel run
    // further down keeps it.
    EXPECT_FALSE(std::filesystem::exists(c.path));
    EXPECT_TRUE(log.Contains("ruvoOpExporterVTK"));
    if (c.input == cloud) {
      EXPECT_TRUE(log.Contains("Data not present!"));
    }
  }
  // With no entry allowed, this also shows that the missing folders weren't created along the way.
  ExpectFolderHolds({});
}

TEST_F(ruvoOpExporterVTKTest, SuccessfulExportReplacesAnEarlierFile)
{
  ruvoVMESurface* surface = ruvoVMESurface::New();
  ASSERT_EQ(0, surface->SetData(Triangle().Get(), 0.0));
  Attach(surface);
  const std::string path = Path("out.vtk");
  std::ofstream(path) << "left from an earlier run\n";
  ExporterPointer op = Exporter(surface, path);
  ASSERT_EQ(0, op->Export());
  // Position 0 means the header starts the file, so the old text was replaced and not appended to.
  EXPECT_EQ(0u, FileText(path).find("# vtk DataFile Version"));
  ExpectFolderHolds({ "out.vtk" });
}

TEST_F(ruvoOpExporterVTKTest, AcceptsDataNodesButNotTheRoot)
{
  ExporterPointer op(new ruvoOpExporterVTK());
  // The surface has no data yet and is still accepted; lack of data is reported by Export().
  ruvoVMESurface* surface = Attach(ruvoVMESurface::New());
  EXPECT_TRUE(op->Accept(surface));
  EXPECT_FALSE(op->Accept(m_Root.GetPointer()));
  EXPECT_FALSE(op->Accept(nullptr));
  EXPECT_STREQ("VTKExporter", op->GetLabel());
  EXPECT_EQ(1, op->GetBinary());
  EXPECT_EQ(0, op->GetApplyAbsMatrix());
  EXPECT_EQ(0, op->GetForceUnsignedShort());
}

TEST_F(ruvoOpExporterVTKTest, PanelOkWritesTheChosenFileAndStopsWithOk)
{
  if (!ruvoTestStartGUI()) {
    GTEST_SKIP() << "no display";
  }
  ruvoVMEVolumeGray* volume = ruvoVMEVolumeGray::New();
  ASSERT_EQ(0, volume->SetData(ShortVolume().Get(), 0.0));
  volume->SetName("ct");
  Attach(volume);
  // Declared before the exporter, so it is destroyed after it and the exporter never holds a
  // dangling listener.
  Listener listener;
  ExporterPointer op = Exporter(volume, "");
  op->SetTestMode(false);
  op->SetListener(&listener);
  op->OpRun();
  ASSERT_NE(nullptr, op->GetGui());
  // The proposed name is the node's, in the last folder used.
  EXPECT_TRUE(ruvoString(op->GetFileName()).EndsWith("/ct.vtk"));
  EXPECT_TRUE(op->OkEnabled());

  // The OK state is checked after the file name event has been sent: an empty name disables OK, a
  // chosen one enables it.
  op->SetFileName("");
  ruvoEvent chosen(op->GetGui(), ruvoOpExporterVTK::ID_CHOOSE_FILENAME);
  op->OnEvent(&chosen);
  EXPECT_FALSE(op->OkEnabled());
  const std::string path = Path("chosen.vtk");
  op->SetFileName(path.c_str());
  op->OnEvent(&chosen);
  EXPECT_TRUE(op->OkEnabled());

  ruvoEvent ok(op->GetGui(), 4);
  op->OnEvent(&ok);
  ruvoTestYield();
  EXPECT_TRUE(std::filesystem::exists(path));
  // The result, then the panel's hiding.
  EXPECT_NE(listener.ids.end(), std::find(listener.ids.begin(), listener.ids.end(), OP_RUN_OK));
  // The search covers the whole list, because the result need not be the last event, and the
  // opposite result must be absent.
  EXPECT_EQ(listener.ids.end(), std::find(listener.ids.begin(), listener.ids.end(), OP_RUN_CANCEL));
}

TEST_F(ruvoOpExporterVTKTest, PanelOkOnAFailedExportKeepsTheFileAtTheTargetAndStopsWithCancel)
{
  if (!ruvoTestStartGUI()) {
    GTEST_SKIP() << "no display";
  }
  // Follows the display check, since message boxes open only with text mode off.
  ruvoSetTextMode(false); // the interactive run; the fixture restores the mode
  const struct
  {
    const char* what;
    ruvoVME* input;
    const char* box;
  } cases[] = {
    { "empty landmark cloud", Attach(ruvoVMELandmarkCloud::New()), "Data not present!" },
    { "surface without data", Attach(ruvoVMESurface::New()), nullptr },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("kept.vtk");
    std::ofstream(path) << "the user's own file\n";
    Listener listener;
    ExporterPointer op = Exporter(c.input, "");
    op->SetTestMode(false);
    op->SetListener(&listener);
    op->OpRun();
    // Set after OpRun(), which proposes a file name of its own when the panel opens.
    op->SetFileName(path.c_str());
    // Created after the panel is up, so only boxes opened by the OK event are counted.
    ruvoTestDialogRecorder boxes;
    ruvoTestLog log;
    ruvoEvent ok(op->GetGui(), 4);
    op->OnEvent(&ok);
    ruvoTestYield();
    EXPECT_EQ("the user's own file\n", FileText(path));
    EXPECT_NE(listener.ids.end(),
              std::find(listener.ids.begin(), listener.ids.end(), OP_RUN_CANCEL));
    EXPECT_EQ(listener.ids.end(), std::find(listener.ids.begin(), listener.ids.end(), OP_RUN_OK));
    // A null box means that no dialog is expected. The assertion stops the test before Dialogs[0]
    // could be read from an empty list.
    ASSERT_EQ(c.box ? 1u : 0u, boxes.Dialogs.size());
    if (c.box) {
      EXPECT_EQ(c.box, boxes.Dialogs[0].Message);
    }
  }
  ExpectFolderHolds({ "kept.vtk" });
}
