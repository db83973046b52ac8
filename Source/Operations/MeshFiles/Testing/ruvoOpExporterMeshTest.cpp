/*
 * Tests the mesh writer by building small meshes in memory, writing them to a temporary folder and
 * comparing the text files with exact strings or reading them back. Text-mode cases mostly go
 * through WriteText, which sets input, file names and options before Write and hands back its
 * result, 0 for success and 1 for failure. Cases needing another setting, such as a density law or
 * local coordinates, set up their own writer. The last case drives the same output through the
 * panel, with a prepared dialog answer and a listener that records event ids.
 */
#include "ruvoOpExporterMesh.h"

#include "ruvoAutoPointer.h"
#include "ruvoEvent.h"
#include "ruvoIds.h"
#include "ruvoMatrix.h"
#include "ruvoMeshGridTestSupport.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoObserver.h"
#include "ruvoTestLog.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEMeshAnsysTextExporter.h"
#include "ruvoVMEMeshAnsysTextImporter.h"
#include "ruvoVMEOutputMesh.h"
#include "ruvoFileDialogAnswer.h"
#include "ruvoWriterTestSupport.h"

#include <gtest/gtest.h>

#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkFieldData.h>
#include <vtkIdList.h>
#include <vtkMatrix4x4.h>
#include <vtkPointData.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <filesystem>
#include <string>

using ruvoMeshGridTest::MakeMesh;
using ruvoMeshGridTest::MeshRecipe;
using ruvoMeshTest::FileExists;
using ruvoMeshTest::ReadText;
using ruvoMeshTest::TempFolder;
using ruvoWriterTest::MakeBox;

namespace {

struct Paths
{
  std::string Nodes;
  std::string Elements;
  std::string Materials;
};

// The three names differ by suffix alone, so several meshes can share one folder as long as their
// base names differ.
Paths PathsIn(const TempFolder& folder, const std::string& name)
{
  return { folder.File(name + "_NODES.txt"),
           folder.File(name + "_ELEMENTS.txt"),
           folder.File(name + "_MATERIALS.txt") };
}

// Writes the mesh as the console run does (text mode, no listener).
int WriteText(ruvoVMEMesh* mesh, const Paths& paths, int backCalculation = 0, double gap = 50.0)
{
  ruvoMeshTest::ModeScope mode(true, false);
  ruvoOpExporterMesh* writer = new ruvoOpExporterMesh("mesh exporter");
  writer->SetTestMode(true);
  writer->SetInput(mesh);
  writer->SetFileNodes(paths.Nodes.c_str());
  writer->SetFileElements(paths.Elements.c_str());
  writer->SetFileMaterials(paths.Materials.c_str());
  writer->SetBackCalculation(backCalculation);
  writer->SetElasticityGap(gap);
  const int result = writer->Write();
  // Deleting here, before the return, means the writer is gone before the mode scope above ends.
  delete writer;
  return result;
}

// Three tetrahedra on four nodes 7..10, elements 10..12 on cards 1..3.
MeshRecipe ThreeCards()
{
  MeshRecipe data;
  data.Points = {
    { 1, 2.5, -3 }, { 0.1, 1.0 / 3.0, 1e-20 }, { -0.30000000000000004, 0, 1 }, { 4, 5, 6 }
  };
  // Cells refer to points by index 0..3, while the files must show these ids. Starting at 7 keeps
  // the two apart, so an index printed by mistake would fail the comparison.
  data.NodeIds = { 7, 8, 9, 10 };
  data.Cells = { { 0, 1, 2, 3 }, { 0, 1, 2, 3 }, { 0, 1, 2, 3 } };
  data.ElementIds = { 10, 11, 12 };
  // Neighbouring moduli differ by far more than the default gap of 50 (20000 to 15000 is 5000), so
  // no two elements share a card. They already run from high to low, which matches the card order
  // 1, 2, 3.
  data.EX = { 1234567, 20000, 15000 };
  data.NUXY = { 0.3, 0.3, 0.3 };
  data.DENS = { 1.8e-9, 2, 1.25 };
  return data;
}

} // namespace

TEST(ruvoOpExporterMesh, WritesNodesElementsAndCardsInFullPrecision)
{
  TempFolder folder;
  const Paths paths = PathsIn(folder, "femur");
  ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(ThreeCards());
  ASSERT_EQ(0, WriteText(mesh, paths));
  // The numbers carry enough digits to give back the same double: six digits would turn 1/3 into
  // 0.333333 and -0.30000000000000004 into -0.3. Each row ends with a space before the line break,
  // and the comparison includes it.
  EXPECT_EQ("7 1 2.5 -3 \n"
            "8 0.1 0.3333333333333333 1e-20 \n"
            "9 -0.30000000000000004 0 1 \n"
            "10 4 5 6 \n",
            ReadText(paths.Nodes));
  // Columns are element id, card number, then node ids, so "11 2 7 8 9 10" is element 11 on card
  // 2.
  EXPECT_EQ("10 1 7 8 9 10 \n"
            "11 2 7 8 9 10 \n"
            "12 3 7 8 9 10 \n",
            ReadText(paths.Elements));
  EXPECT_EQ("MAT_N\tEx\tNUxy\tDens\n"
            "1\t1234567\t0.3\t1.8e-09\n"
            "2\t20000\t0.3\t2\n"
            "3\t15000\t0.3\t1.25\n",
            ReadText(paths.Materials));
  // Only the three files are left in the folder.
  int files = 0;
  // Counting directory entries catches leftovers under names the test does not know, such as a
  // temporary file.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(3, files);
}

TEST(ruvoOpExporterMesh, MeshWithoutModuliHasNoMaterialColumnAndNoMaterialsFile)
{
  TempFolder folder;
  const Paths paths = PathsIn(folder, "plain");
  // With no NodeIds and no EX, the writer has to number the nodes itself and has no cards to refer
  // to.
  MeshRecipe data;
  data.Points = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
  data.Cells = { { 0, 1, 2, 3 } };
  data.ElementIds = { 12 };
  ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(data);
  ruvoTestLog log;
  ASSERT_EQ(0, WriteText(mesh, paths));
  // Here the second number is already a node: element 12 on nodes 1 to 4. With moduli present, a
  // card number would stand in that place.
  EXPECT_EQ("12 1 2 3 4 \n", ReadText(paths.Elements));
  EXPECT_EQ("1 0 0 0 \n2 1 0 0 \n3 0 1 0 \n4 0 0 1 \n", ReadText(paths.Nodes));
  EXPECT_FALSE(FileExists(paths.Materials));
  EXPECT_TRUE(log.Contains("material informations not found in vtk unstructured grid!"));
  EXPECT_TRUE(
    log.Contains("nodesID informations not found in vtk unstructured grid!    Temporary"));

  // A mesh without elements gives an empty elements file.
  MeshRecipe empty;
  empty.Points = { { 1, 1, 1 } };
  empty.NodeIds = { 5 };
  ruvoAutoPointer<ruvoVMEMesh> lonely = MakeMesh(empty);
  const Paths none = PathsIn(folder, "none");
  ASSERT_EQ(0, WriteText(lonely, none));
  EXPECT_EQ("5 1 1 1 \n", ReadText(none.Nodes));
  // The file must exist as well as be empty, so that an element count of zero can be told from a
  // write that produced nothing.
  EXPECT_TRUE(FileExists(none.Elements));
  EXPECT_EQ("", ReadText(none.Elements));
}

TEST(ruvoOpExporterMesh, NodesAreWrittenInAbsoluteCoordinatesUnlessTurnedOff)
{
  TempFolder folder;
  MeshRecipe data;
  data.Points = { { 1, 2, 3 } };
  data.NodeIds = { 1 };
  ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(data);
  ruvoMatrix pose;
  // The pose is a quarter turn about x plus a shift of 10 along x. Point (1, 2, 3) becomes x = 1 +
  // 10 = 11, y = -3, z = 2, so a swapped axis or a lost sign or shift changes the expected row.
  pose.GetVTKMatrix()->SetElement(0, 3, 10.0);
  pose.GetVTKMatrix()->SetElement(1, 1, 0.0);
  pose.GetVTKMatrix()->SetElement(1, 2, -1.0);
  pose.GetVTKMatrix()->SetElement(2, 1, 1.0);
  pose.GetVTKMatrix()->SetElement(2, 2, 0.0);
  mesh->SetAbsMatrix(pose);

  const Paths moved = PathsIn(folder, "moved");
  ASSERT_EQ(0, WriteText(mesh, moved));
  EXPECT_EQ("1 11 -3 2 \n", ReadText(moved.Nodes));

  ruvoMeshTest::ModeScope mode(true, false);
  ruvoOpExporterMesh writer("mesh exporter");
  writer.SetTestMode(true);
  writer.SetInput(mesh);
  const Paths local = PathsIn(folder, "local");
  writer.SetFileNodes(local.Nodes.c_str());
  writer.SetFileElements(local.Elements.c_str());
  // With the absolute matrix off, the same posed mesh gives its own point (1, 2, 3). No materials
  // name is set because this mesh has no moduli.
  writer.SetAbsoluteMatrix(0);
  ASSERT_EQ(0, writer.Write());
  EXPECT_EQ("1 1 2 3 \n", ReadText(local.Nodes));
}

TEST(ruvoOpExporterMesh, FailuresAreReportedAndLeaveNoPartialFiles)
{
  TempFolder folder;
  ruvoTestLog log;

  // Elements of two node counts cannot share one elements file.
  {
    MeshRecipe data = ThreeCards();
    data.Points.push_back({ 7, 7, 7 });
    data.Points.push_back({ 8, 8, 8 });
    // The two extra points need ids as well, so the list grows to six. The only irregularity left
    // is the third cell, with six nodes against four in the others.
    data.NodeIds = { 1, 2, 3, 4, 5, 6 };
    data.Cells[2] = { 0, 1, 2, 3, 4, 5 };
    ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(data);
    const Paths paths = PathsIn(folder, "mixed");
    EXPECT_EQ(1, WriteText(mesh, paths));
    EXPECT_FALSE(FileExists(paths.Nodes));
    EXPECT_FALSE(FileExists(paths.Elements));
    // The 3 in the message is the element's position counted from 1, not its id, which is 12 in
    // this recipe.
    EXPECT_TRUE(log.Contains("Element 3 has 6 nodes")) << log.Text();
  }
  // A nodes file that cannot be written: no elements file either.
  {
    ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(ThreeCards());
    Paths paths = PathsIn(folder, "nofolder");
    // The folder "missing" is not created in this test, so opening a file inside it fails.
    paths.Nodes = folder.File("missing/n.txt");
    EXPECT_EQ(1, WriteText(mesh, paths));
    EXPECT_FALSE(FileExists(paths.Elements));
    EXPECT_FALSE(FileExists(paths.Materials));
  }
  // A materials file that cannot be written fails the write, saying why;
  // the nodes and elements files are whole.
  {
    ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(ThreeCards());
    Paths paths = PathsIn(folder, "nomaterials");
    paths.Materials = folder.File("missing/m.txt");
    // Clearing drops the messages of the earlier blocks, so the text found below must come from
    // this write.
    log.Clear();
    EXPECT_EQ(1, WriteText(mesh, paths));
    EXPECT_TRUE(FileExists(paths.Elements));
    EXPECT_TRUE(log.Contains("missing/m.txt: No such file or directory")) << log.Text();
  }
  // An undefined back-calculated density: nothing at all is written.
  {
    ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(ThreeCards());
    const Paths paths = PathsIn(folder, "nan");
    ruvoMeshTest::ModeScope mode(true, false);
    ruvoOpExporterMesh writer("mesh exporter");
    writer.SetTestMode(true);
    writer.SetInput(mesh);
    writer.SetFileNodes(paths.Nodes.c_str());
    writer.SetFileElements(paths.Elements.c_str());
    writer.SetFileMaterials(paths.Materials.c_str());
    // The moduli of this mesh, at most 1234567, all lie below the 1e7 set here. Together with the
    // 2 on the next line, that leaves no defined density for them.
    QuorvelConfiguration law;
    law.a_OneInterval = 1e7;
    law.c_OneInterval = 2;
    writer.SetConfiguration(law);
    // Without back calculation the stored DENS values would be written and the law would play no
    // part.
    writer.SetBackCalculation(1);
    EXPECT_EQ(1, writer.Write());
    EXPECT_FALSE(FileExists(paths.Nodes));
    EXPECT_FALSE(FileExists(paths.Elements));
    EXPECT_FALSE(FileExists(paths.Materials));
  }
}

TEST(ruvoOpExporterMesh, FileNamesComeFromTheChosenPath)
{
  // The suffix goes in front of the last dot, and the dot in the folder "v1.2" is left alone. A
  // path with no dot ends up whole behind the suffix, as "noextension" becomes
  // "_NODES.noextension".
  const struct
  {
    const char* Chosen;
    const char* Nodes;
    const char* Elements;
    const char* Materials;
  } cases[] = {
    { "/data/femur.txt",
      "/data/femur_NODES.txt",
      "/data/femur_ELEMENTS.txt",
      "/data/femur_MATERIALS.txt" },
    { "/data/v1.2/bone.lis",
      "/data/v1.2/bone_NODES.lis",
      "/data/v1.2/bone_ELEMENTS.lis",
      "/data/v1.2/bone_MATERIALS.lis" },
    { "noextension", "_NODES.noextension", "_ELEMENTS.noextension", "_MATERIALS.noextension" },
  };
  for (const auto& c : cases) {
    ruvoString nodes, elements, materials;
    ruvoOpExporterMesh::MakeFileNames(c.Chosen, nodes, elements, materials);
    EXPECT_STREQ(c.Nodes, nodes.GetCStr());
    EXPECT_STREQ(c.Elements, elements.GetCStr());
    EXPECT_STREQ(c.Materials, materials.GetCStr());
  }
}

TEST(ruvoOpExporterMesh, AcceptsNodesWithAMeshOutputAndCopiesKeepTheLabel)
{
  ruvoOpExporterMesh writer("mesh exporter");
  ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(ThreeCards());
  EXPECT_TRUE(writer.Accept(mesh));
  EXPECT_FALSE(writer.Accept(nullptr));
  // The caller owns the copy and deletes it below; the same holds for the object from
  // NewObjectInstance.
  ruvoOp* copy = writer.Copy();
  ASSERT_NE(nullptr, copy);
  EXPECT_STREQ("mesh exporter", copy->GetLabel());
  EXPECT_STREQ("ruvoOpExporterMesh", copy->GetTypeName());
  delete copy;
  ruvoObject* made = writer.NewObjectInstance();
  // A new instance starts with the default label "MeshExporter", whereas Copy carries over the
  // label of its source, "mesh exporter".
  EXPECT_STREQ("MeshExporter", ruvoOpExporterMesh::SafeDownCast(made)->GetLabel());
  delete made;
}

// What the writer produces reads back through the generic text reader with
// the same nodes, connectivity, ids and card values.
TEST(ruvoOpExporterMesh, RoundTripThroughTheTextReaderKeepsEveryValue)
{
  TempFolder folder;
  MeshRecipe data = MakeBox(3, 2, 2, 1.0, 1.0 / 3.0, 0.7, ruvoWriterTest::BoxCells::Tetrahedra);
  for (auto& p : data.Points) {
    // The tiny shift in z, proportional to x, puts significant digits far behind the decimal
    // point, so rounded output would not read back equal.
    p[2] += 1e-9 * p[0];
  }
  for (size_t i = 0; i < data.Cells.size(); ++i) {
    // The moduli cycle through eleven values, 5000 to 5973 in steps of 97.3. With the gap of 150
    // used below, two neighbouring values may share a card, but three cannot, being 194.6 apart.
    data.EX.push_back(5000.0 + 97.3 * static_cast<double>(i % 11));
    data.NUXY.push_back(0.3);
    data.DENS.push_back(1.8e-9);
  }
  ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(data);
  const Paths paths = PathsIn(folder, "box");
  // Back-calculated densities (the default law gives density = modulus).
  ASSERT_EQ(0, WriteText(mesh, paths, 1, 150.0));

  ruvoVMEMeshAnsysTextImporter reader;
  reader.SetNodesFileName(paths.Nodes);
  reader.SetElementsFileName(paths.Elements);
  reader.SetMaterialsFileName(paths.Materials);
  ASSERT_EQ(0, reader.Read());
  ASSERT_NE(nullptr, reader.GetMesh());
  vtkUnstructuredGrid* read = reader.GetMesh()->GetUnstructuredGridData();
  ASSERT_NE(nullptr, read);
  vtkUnstructuredGrid* written = mesh->GetUnstructuredGridData();

  ASSERT_EQ(written->GetNumberOfPoints(), read->GetNumberOfPoints());
  for (vtkIdType p = 0; p < read->GetNumberOfPoints(); ++p) {
    double a[3], b[3];
    written->GetPoint(p, a);
    read->GetPoint(p, b);
    for (int c = 0; c < 3; ++c) {
      // Equality is exact, without tolerance, because the text must restore the same double. It
      // also relies on the mesh having no pose here: the writer puts out absolute coordinates,
      // which then equal the mesh's own points.
      EXPECT_EQ(a[c], b[c]) << "point " << p;
    }
  }
  ASSERT_EQ(written->GetNumberOfCells(), read->GetNumberOfCells());
  vtkDataArray* ex = read->GetCellData()->GetArray("EX");
  vtkDataArray* dens = read->GetCellData()->GetArray("DENS");
  ASSERT_NE(nullptr, ex);
  ASSERT_NE(nullptr, dens);
  vtkDataArray* originalEx = written->GetCellData()->GetArray("EX");
  vtkNew<vtkIdList> a, b;
  for (vtkIdType c = 0; c < read->GetNumberOfCells(); ++c) {
    written->GetCellPoints(c, a);
    read->GetCellPoints(c, b);
    ASSERT_EQ(a->GetNumberOfIds(), b->GetNumberOfIds());
    for (vtkIdType j = 0; j < a->GetNumberOfIds(); ++j) {
      EXPECT_EQ(a->GetId(j), b->GetId(j));
    }
    // The card's modulus is the smallest of its run, at most the gap below
    // the element's own; its density is its modulus.
    EXPECT_LE(ex->GetComponent(c, 0), originalEx->GetComponent(c, 0));
    // For example, an element of 5973 may come back with its card's 5875.7, since that is not
    // below 5973 - 150 = 5823.
    EXPECT_GE(ex->GetComponent(c, 0), originalEx->GetComponent(c, 0) - 150.0);
    // Equal values also show that the density was back-calculated, as the stored DENS was 1.8e-9
    // throughout.
    EXPECT_EQ(ex->GetComponent(c, 0), dens->GetComponent(c, 0));
  }
  vtkDataArray* ids = read->GetCellData()->GetArray("Id");
  ASSERT_NE(nullptr, ids);
  // Ids run from 1 for the first cell to the cell count for the last.
  EXPECT_EQ(1, ids->GetComponent(0, 0));
  EXPECT_EQ(static_cast<double>(read->GetNumberOfCells()),
            ids->GetComponent(read->GetNumberOfCells() - 1, 0));
}

namespace {

// Keeps the ids of the events it receives in order of arrival, so a test can look for one after
// the operation has ended.
class Recorder : public ruvoObserver
{
public:
  void OnEvent(ruvoEventBase* event) override { Ids.push_back(event->GetId()); }
  std::vector<int> Ids;
};

} // namespace

// The interactive path: the panel's Ok asks for a path with the save dialog
// and writes the three files named after it.
TEST(ruvoOpExporterMesh, PanelOkWritesTheFilesNamedAfterTheChosenPath)
{
  ASSERT_TRUE(ruvoTestStartGUI());
  ruvoMeshTest::ModeScope mode(false, true);
  TempFolder folder;
  ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(ThreeCards());
  mesh->SetName("femur");
  // Declared outside the block below so that it outlives the writer that holds its address, and
  // can still be read afterwards.
  Recorder listener;
  {
    ruvoOpExporterMesh writer("mesh exporter");
    writer.SetListener(&listener);
    writer.SetInput(mesh);
    writer.SetBackCalculation(0);
    writer.OpRun();
    ASSERT_NE(nullptr, writer.GetGui());
    // The answer has to be in place before the Ok event, because the dialog is opened while
    // OnEvent runs. "bone" differs from the mesh name "femur", so the file names checked below
    // prove that the chosen path was used.
    ruvoFileDialogAnswer answer(folder.File("bone.txt"));
    ruvoEvent ok(&writer, 4);
    writer.OnEvent(&ok);
    // One dialog serves all three files; their names are derived from the single answer.
    EXPECT_EQ(1, answer.Dialogs);
    EXPECT_EQ("lis files (*.txt)|*.txt|All Files (*.*)|*.*", answer.Wildcard);
    // The name proposed to the user is the mesh name with ".txt" added.
    EXPECT_EQ("femur.txt", answer.Name);
  }
  EXPECT_EQ("10 1 7 8 9 10 \n11 2 7 8 9 10 \n12 3 7 8 9 10 \n",
            ReadText(folder.File("bone_ELEMENTS.txt")));
  EXPECT_TRUE(FileExists(folder.File("bone_NODES.txt")));
  EXPECT_TRUE(FileExists(folder.File("bone_MATERIALS.txt")));
  // Other events may be recorded too; the check asks just that OP_RUN_OK is among them.
  EXPECT_NE(listener.Ids.end(), std::find(listener.Ids.begin(), listener.Ids.end(), OP_RUN_OK));
}
