// The PLY importer: one surface per file in list order, ASCII and binary,
// kept off the tree until the commit; the list handling; files without
// faces or without a readable body.

#include "ruvoOpImporterPLY.h"

#include "ruvoAutoPointer.h"
#include "ruvoImporterTestSupport.h"
#include "ruvoTagArray.h"
#include "ruvoTestLog.h"
#include "ruvoTextMode.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVMESurface.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPLYWriter.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A square of two triangles (or its corners alone), shifted by `shift`.
vtkSmartPointer<vtkPolyData> Square(double shift, bool faces = true)
{
  // Corner 2 lies at (shift + 1, 1, 0.5), so it alone shows both the shift in x and the height in
  // z. The import test reads that corner back.
  auto poly = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(shift, 0, 0);
  points->InsertNextPoint(shift + 1, 0, 0);
  points->InsertNextPoint(shift + 1, 1, 0.5);
  points->InsertNextPoint(shift, 1, 0.5);
  poly->SetPoints(points);
  vtkNew<vtkCellArray> cells;
  if (faces) {
    // Both triangles share the edge from corner 0 to corner 2, so four points are enough for the
    // two faces.
    const vtkIdType a[3] = { 0, 1, 2 };
    const vtkIdType b[3] = { 0, 2, 3 };
    cells->InsertNextCell(3, a);
    cells->InsertNextCell(3, b);
    poly->SetPolys(cells);
  } else {
    // One vertex cell per corner: the data then has cells but no polygons, which is what the
    // importer must tell apart from a surface.
    for (vtkIdType i = 0; i < 4; ++i) {
      cells->InsertNextCell(1, &i);
    }
    poly->SetVerts(cells);
  }
  return poly;
}

using ImporterPointer = ruvoImporterTestPointer<ruvoOpImporterPLY>;

class ruvoOpImporterPLYTest : public ruvoImporterTestFixture
{
protected:
  ruvoOpImporterPLYTest()
    : ruvoImporterTestFixture("plyimport")
  {
  }

  // Written by VTK's PLY writer.
  std::string Write(const std::string& name, vtkPolyData* poly, bool binary)
  {
    return WriteWith<vtkPLYWriter>(name, poly, binary);
  }

  // Test mode keeps OpRun from asking for files. The root is the input, so it is the node that
  // OpDo puts the surfaces under and whose children the tests count.
  ImporterPointer Importer()
  {
    ImporterPointer op(new ruvoOpImporterPLY());
    op->SetTestMode(true);
    op->SetInput(m_Root.GetPointer());
    return op;
  }

  // The node must have an output, since it is used unchecked. Null comes back when the node holds
  // no data or the data is not poly data, and the tests for refused files rely on that.
  static vtkPolyData* Data(ruvoVME* node)
  {
    return vtkPolyData::SafeDownCast(node->GetOutput()->GetVTKData());
  }
};

} // namespace

// Follows two files through the whole life of the operation: import, inspection of the list,
// commit, and destruction of the operation.
TEST_F(ruvoOpImporterPLYTest, EachFileBecomesASurfaceAttachedOnlyOnCommit)
{
  const std::string ascii = Write("ascii.ply", Square(0.0), false);
  const std::string binary = Write("binary.ply", Square(5.0), true);
  ImporterPointer op = Importer();
  // SetFileName starts the list and AddFileName appends to it, so the ASCII file comes first. The
  // loop below relies on this order.
  op->SetFileName(ascii.c_str());
  op->AddFileName(binary.c_str());
  ASSERT_EQ(0, op->Import());
  EXPECT_EQ(nullptr, op->GetOutput());
  EXPECT_EQ(0, m_Root->GetNumberOfChildren());

  // The list starts with a null entry on purpose: GetImportedVMEs must replace the contents, so
  // the size is 2 and not 3.
  std::vector<ruvoVME*> surfaces{ nullptr };
  op->GetImportedVMEs(surfaces);
  ASSERT_EQ(2u, surfaces.size());
  // The surface names are the file names without folder and extension.
  const char* names[2] = { "ascii", "binary" };
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(names[s]);
    ASSERT_NE(nullptr, ruvoVMESurface::SafeDownCast(surfaces[s]));
    EXPECT_STREQ(names[s], surfaces[s]->GetName());
    const ruvoTagItem* nature = surfaces[s]->GetTagArray()->GetTag("VME_NATURE");
    ASSERT_NE(nullptr, nature);
    EXPECT_STREQ("NATURAL", nature->GetValue(0));
    vtkPolyData* poly = Data(surfaces[s]);
    ASSERT_NE(nullptr, poly);
    ASSERT_EQ(4, poly->GetNumberOfPoints());
    EXPECT_EQ(2, poly->GetNumberOfPolys());
    double p[3];
    poly->GetPoint(2, p);
    // Corner 2 has x = shift + 1, and the shifts are 0 and 5: 1 for the first file, 6 for the
    // second. The comparison is made in float because the coordinates pass through a file.
    EXPECT_FLOAT_EQ(5.0f * s + 1.0f, static_cast<float>(p[0]));
    EXPECT_FLOAT_EQ(0.5f, static_cast<float>(p[2]));
  }

  op->OpDo();
  // OpDo walks the list in file order, so the children have the same order and are the very
  // objects listed before the commit, not copies.
  ASSERT_EQ(2, m_Root->GetNumberOfChildren());
  EXPECT_EQ(surfaces[0], m_Root->GetChild(0));
  EXPECT_EQ(surfaces[1], m_Root->GetChild(1));
  // Destroying the operation gives back its own reference to each surface.
  op.reset();
  // The tree keeps the committed surfaces.
  EXPECT_EQ(2, m_Root->GetNumberOfChildren());
}

TEST_F(ruvoOpImporterPLYTest, SecondImportReleasesTheFirstSurfaces)
{
  const std::string path = Write("first.ply", Square(0.0), true);
  ImporterPointer op = Importer();
  op->SetFileName(path.c_str());
  ASSERT_EQ(0, op->Import());
  std::vector<ruvoVME*> first;
  op->GetImportedVMEs(first);
  ASSERT_EQ(1u, first.size());
  // The count is 2: one reference from the operation and one from this pointer. The pointer also
  // keeps the first surface alive through the second import.
  ruvoAutoPointer<ruvoVME> held = first[0];
  EXPECT_EQ(2, held->GetReferenceCount());

  ASSERT_EQ(0, op->Import());
  // Import releases the old list before it reads anything, which leaves only the reference held
  // here.
  EXPECT_EQ(1, held->GetReferenceCount());
  std::vector<ruvoVME*> second;
  op->GetImportedVMEs(second);
  ASSERT_EQ(1u, second.size());
  // The comparison means something only because the first surface still exists: a freed address
  // could have been used again for the new one.
  EXPECT_NE(held.GetPointer(), second[0]);
}

// The names need not exist as files, because nothing is imported here; only the list and its copy
// are looked at.
TEST_F(ruvoOpImporterPLYTest, SetFileNameLeavesOnlyTheNewName)
{
  ImporterPointer op = Importer();
  op->AddFileName("a.ply");
  op->AddFileName("b.ply");
  op->AddFileName("c.ply");
  op->SetFileName("d.ply");
  ASSERT_EQ(1u, op->GetFileNames().size());
  EXPECT_STREQ("d.ply", op->GetFileNames()[0].GetCStr());

  // Copy returns the base class pointer, but the object it makes is a PLY importer, so the static
  // cast holds. The label comes from the constructor's default.
  ImporterPointer copy(static_cast<ruvoOpImporterPLY*>(op->Copy()));
  EXPECT_STREQ("PLYImporter", copy->GetLabel());
  ASSERT_EQ(1u, copy->GetFileNames().size());
  EXPECT_STREQ("d.ply", copy->GetFileNames()[0].GetCStr());
}

TEST_F(ruvoOpImporterPLYTest, FilesWithoutFacesOrBodyGiveSurfacesWithoutData)
{
  // Vertices only (written by VTK, with no face element, or with none in
  // it): read, but no surface, and the import says so, naming the file.
  // Missing or broken files: nothing read, and the import says so.
  const std::string vertices = Write("vertices.ply", Square(0.0, false), false);
  // The header declares no face element at all, while the next file declares one with a count of
  // 0. Both pass the structure check and are turned down later for having no faces.
  const std::string noFaceElement = Path("noface.ply");
  std::ofstream(noFaceElement) << "ply\nformat ascii 1.0\nelement vertex 3\n"
                                  "property float x\nproperty float y\nproperty float z\n"
                                  "end_header\n0 0 0\n1 0 0\n0 1 0\n";
  const std::string noFaces = Path("nofaces.ply");
  std::ofstream(noFaces) << "ply\nformat ascii 1.0\nelement vertex 3\n"
                            "property float x\nproperty float y\nproperty float z\n"
                            "element face 0\nproperty list uchar int vertex_indices\n"
                            "end_header\n0 0 0\n1 0 0\n0 1 0\n";
  // The header stops before end_header, so the structure check refuses the file and the reader
  // never runs.
  const std::string broken = Path("broken.ply");
  std::ofstream(broken) << "ply\nformat ascii 1.0\nelement vertex 3\n";
  // The header is complete but no byte follows it, while three vertices of three floats need 36.
  const std::string nobody = Path("nobody.ply");
  std::ofstream(nobody) << "ply\nformat binary_little_endian 1.0\nelement vertex 3\n"
                           "property float x\nproperty float y\nproperty float z\n"
                           "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
  struct Case
  {
    std::string path;
    int result;
    const char* reason; // logged after the file's name, or null
  };
  const Case cases[] = {
    { vertices, 1, "The file has 4 vertices and no faces: it is not a surface" },
    { noFaceElement, 1, "The file has 3 vertices and no faces: it is not a surface" },
    { noFaces, 1, "The file has 3 vertices and no faces: it is not a surface" },
    { broken, 1, nullptr },
    { nobody, 1, nullptr },
    { Path("missing.ply"), 1, nullptr },
  };
  // A new log and a new importer per case, so that a message or a surface from one file cannot
  // satisfy the checks of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ruvoTestLog log;
    ImporterPointer op = Importer();
    op->SetFileName(c.path.c_str());
    EXPECT_EQ(c.result, op->Import());
    std::vector<ruvoVME*> surfaces;
    op->GetImportedVMEs(surfaces);
    // A failed file still yields its surface, so the list keeps one entry per file.
    ASSERT_EQ(1u, surfaces.size());
    EXPECT_EQ(std::filesystem::path(c.path).stem().string(), surfaces[0]->GetName());
    vtkPolyData* poly = Data(surfaces[0]);
    // Either no data at all or data without polygons is accepted here; the exact reason is checked
    // through the log.
    EXPECT_TRUE(poly == nullptr || poly->GetNumberOfPolys() == 0);
    if (c.result != 0) {
      EXPECT_TRUE(log.Contains("No surface read from PLY file"));
    }
    // Compares the whole message, file name and reason on lines of their own, and not just a part
    // of it.
    if (c.reason != nullptr) {
      EXPECT_TRUE(log.Contains("No surface read from PLY file: " + c.path + "\n" + c.reason + "\n"))
        << log.Text();
    }
  }
}

TEST_F(ruvoOpImporterPLYTest, FilesWhoseStructureLiesAreRefusedBeforeVTKReadsThem)
{
  // The parts below are joined into small files that differ from a good one in a single respect. A
  // vertex record is three floats, 12 bytes in binary.
  const std::string vertex = "element vertex 3\nproperty float x\nproperty float y\n"
                             "property float z\n";
  const std::string face = "element face 1\nproperty list uchar int vertex_indices\n";
  const std::string ascii = "ply\nformat ascii 1.0\n" + vertex + face + "end_header\n";
  const std::string points = "0 0 0\n1 0 0\n0 1 0\n";
  // The 36 zero bytes are the three vertices (3 * 12), so a case has to add only the face: one
  // count byte and three 4-byte indices, 13 bytes. With 9 bytes the body is short, with 14 it is
  // one byte too long.
  const std::string little = "ply\nformat binary_little_endian 1.0\n" + vertex + face +
                             "end_header\n" + std::string(36, '\0');
  // The list count is a signed char here, so the single byte 0xff appended below reads as -1.
  const std::string signedCount = "ply\nformat binary_little_endian 1.0\n" + vertex +
                                  "element face 1\nproperty list char int vertex_indices\n"
                                  "end_header\n" +
                                  std::string(36, '\0');
  // Reason is a fragment of the expected message, and null marks the one file that must import. In
  // "count_too_big.ply" the count 300 is above 255, the largest uchar, so it fails as a value
  // before it is used as a length.
  const struct
  {
    const char* Name;
    std::string Text;
    const char* Reason;
  } cases[] = {
    { "good.ply", ascii + points + "3 0 1 2\n", nullptr },
    { "outside.ply", ascii + points + "3 0 1 7\n", "names vertex 7" },
    { "negative.ply", ascii + points + "3 0 -1 2\n", "names vertex -1" },
    { "empty_face.ply", ascii + points + "0\n", "has 0 vertices" },
    { "few_values.ply", ascii + points + "3 0 1\n", "too few values" },
    { "many_values.ply", ascii + points + "3 0 1 2 2\n", "too many values" },
    { "short_vertex.ply", ascii + "0 0 0\n1 0\n0 1 0\n3 0 1 2\n", "too few values" },
    { "no_line_end.ply", ascii + points + "3 0 1 2", "no line end" },
    { "not_a_number.ply", ascii + "0 0 0\n1 x 0\n0 1 0\n3 0 1 2\n", "does not fit" },
    { "count_too_big.ply", ascii + points + "300 0 1 2\n", "does not fit" },
    { "unknown_type.ply",
      "ply\nformat ascii 1.0\nelement vertex 1\nproperty quad x\nend_header\n",
      "unknown property type" },
    { "float_count.ply",
      "ply\nformat ascii 1.0\n" + vertex +
        "element face 1\nproperty list float int vertex_indices\n"
        "end_header\n" +
        points + "3 0 1 2\n",
      "list property types" },
    { "property_first.ply",
      "ply\nformat ascii 1.0\nproperty float x\nend_header\n",
      "before any element" },
    { "scalar_indices.ply",
      "ply\nformat ascii 1.0\n" + vertex +
        "element face 1\nproperty int vertex_indices\n"
        "end_header\n" +
        points + "1\n",
      "not a list" },
    { "no_indices.ply",
      "ply\nformat ascii 1.0\n" + vertex + "element face 1\nproperty uchar red\nend_header\n" +
        points + "1\n",
      "vertex_indices" },
    { "no_xyz.ply",
      "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nend_header\n"
      "0 0\n",
      "no z property" },
    { "skipped_first.ply",
      "ply\nformat ascii 1.0\nelement edge 1\nproperty int a\n" + vertex + "end_header\n1\n" +
        points,
      "follows an element" },
    { "no_end.ply", "ply\nformat ascii 1.0\n" + vertex, "end_header" },
    { "bad_format.ply",
      "ply\nformat binary_middle_endian 1.0\n" + vertex + "end_header\n",
      "unknown format" },
    { "binary_short.ply",
      little + std::string("\x03\x00\x00\x00\x00\x01\x00\x00\x00", 9),
      "stops short" },
    { "binary_long.ply",
      little + std::string("\x03\0\0\0\0\x01\0\0\0\x02\0\0\0\0", 14),
      "longer than its elements" },
    { "binary_outside.ply",
      little + std::string("\x03\0\0\0\0\x01\0\0\0\x09\0\0\0", 13),
      "names vertex 9" },
    { "binary_negative_count.ply", signedCount + "\xff", "negative list length" },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Path(c.Name);
    // Binary mode keeps the bytes as they are; with line end translation the body sizes could
    // change on Windows.
    std::ofstream(path, std::ios::binary) << c.Text;
    ruvoTestLog log;
    ImporterPointer op = Importer();
    op->SetFileName(path.c_str());
    EXPECT_EQ(c.Reason == nullptr ? 0 : 1, op->Import());
    if (c.Reason != nullptr) {
      EXPECT_TRUE(log.Contains(c.Reason)) << log.Text();
      std::vector<ruvoVME*> surfaces;
      op->GetImportedVMEs(surfaces);
      ASSERT_EQ(1u, surfaces.size());
      // A refused file never reaches the reader, so there must be no data at all, not merely data
      // without polygons.
      EXPECT_EQ(nullptr, Data(surfaces[0]));
    }
  }
}
