// The structural check of legacy VTK files: what VTK's own writers produce
// in both versions, ASCII and binary, for every data-set kind passes; files
// whose counts, sizes, cell lists or keywords lie are refused with a reason;
// every cut of a binary file is either refused or read by VTK without error.

#include "ruvoVTKLegacyCheck.h"
#include "ruvoVTKLegacyTestSupport.h"

#include <gtest/gtest.h>

#include <vtkBitArray.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDataSetReader.h>
#include <vtkDoubleArray.h>
#include <vtkFieldData.h>
#include <vtkFloatArray.h>
#include <vtkIdTypeArray.h>
#include <vtkImageData.h>
#include <vtkIntArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkRectilinearGrid.h>
#include <vtkSmartPointer.h>
#include <vtkStringArray.h>
#include <vtkStructuredGrid.h>
#include <vtkUnstructuredGrid.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using ruvoVTKLegacyTest::Written;

// Point and cell arrays of most kinds the format has, with component names
// (a METADATA block) and strings.
void AddArrays(vtkDataSet* data)
{
  // Both tables are indexed by the same p, 0 for points and 1 for cells, so their order must
  // agree. The counts are read here, so the caller has to give the data set its points and cells
  // first.
  vtkDataSetAttributes* parts[2] = { data->GetPointData(), data->GetCellData() };
  const vtkIdType counts[2] = { data->GetNumberOfPoints(), data->GetNumberOfCells() };
  for (int p = 0; p < 2; ++p) {
    vtkNew<vtkDoubleArray> scalars;
    scalars->SetName("density");
    vtkNew<vtkFloatArray> pairs;
    // The space in the name is deliberate: white space separates the tokens of an array header, so
    // the name has to travel in an encoded form that the check must take as one token.
    pairs->SetName("two parts");
    pairs->SetNumberOfComponents(2);
    pairs->SetComponentName(0, "first");
    pairs->SetComponentName(1, "second");
    vtkNew<vtkIntArray> ids;
    ids->SetName("Id");
    vtkNew<vtkBitArray> bits;
    bits->SetName("flags");
    vtkNew<vtkStringArray> names;
    names->SetName("names");
    vtkNew<vtkFloatArray> vectors;
    vectors->SetName("vectors");
    vectors->SetNumberOfComponents(3);
    vtkNew<vtkIdTypeArray> global;
    global->SetName("global");
    // One tuple goes in per point or cell, as the counts in the written sections must match those
    // of the data set. For Mesh() the loop runs 12 times and then 4 times.
    for (vtkIdType i = 0; i < counts[p]; ++i) {
      scalars->InsertNextValue(1.5 * i - 2.0);
      pairs->InsertNextTuple2(i, -0.25 * i);
      ids->InsertNextValue(static_cast<int>(100 + i));
      bits->InsertNextValue(i % 3 == 0);
      // Even indices give an empty string and odd ones a text with spaces, so the four cells of
      // Mesh() get "", "a name 1", "" and "a name 3". Strings of length zero are thus covered next
      // to ordinary ones.
      names->InsertNextValue(i % 2 != 0 ? "a name " + std::to_string(i) : std::string());
      vectors->InsertNextTuple3(i, 0.0, 1.0);
      global->InsertNextValue(i);
    }
    // The Set calls make an array the active attribute of its kind, while AddArray leaves it a
    // plain field array, so the writer has both attribute sections and a FIELD block to produce.
    parts[p]->SetScalars(scalars);
    parts[p]->AddArray(pairs);
    parts[p]->AddArray(ids);
    parts[p]->AddArray(bits);
    parts[p]->AddArray(names);
    parts[p]->SetVectors(vectors);
    parts[p]->SetGlobalIds(global);
  }
  // Field data belongs to the data set as a whole, so its single tuple does not have to match the
  // number of points or cells.
  vtkNew<vtkFieldData> field;
  vtkNew<vtkDoubleArray> time;
  time->SetName("TIME");
  time->InsertNextValue(2.5);
  field->AddArray(time);
  data->SetFieldData(field);
}

// Four cells of 4, 8, 10 and 5 points, so cell sizes vary and cannot be inferred from a fixed
// stride. Together they hold 27 point ids, which a 4.2 cell list stores as 31 integers because
// each cell is preceded by its count. The shapes mean nothing; only the structure matters here,
// and the ids stay within the 12 points.
vtkSmartPointer<vtkDataSet> Mesh()
{
  auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  vtkNew<vtkPoints> points;
  for (int i = 0; i < 12; ++i) {
    points->InsertNextPoint(i, 0.5 * i, (i * i) % 7);
  }
  grid->SetPoints(points);
  const vtkIdType tetra[4] = { 0, 1, 2, 3 };
  const vtkIdType hexahedron[8] = { 4, 5, 6, 7, 8, 9, 10, 11 };
  const vtkIdType quadratic[10] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
  const vtkIdType polygon[5] = { 0, 2, 4, 6, 8 };
  grid->InsertNextCell(VTK_TETRA, 4, tetra);
  grid->InsertNextCell(VTK_HEXAHEDRON, 8, hexahedron);
  grid->InsertNextCell(VTK_QUADRATIC_TETRA, 10, quadratic);
  grid->InsertNextCell(VTK_POLYGON, 5, polygon);
  return grid;
}

// Fills all four cell lists of poly data, so each of the sections VERTICES, LINES, POLYGONS and
// TRIANGLE_STRIPS appears in the written file.
vtkSmartPointer<vtkDataSet> Surface()
{
  auto poly = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  for (int i = 0; i < 6; ++i) {
    points->InsertNextPoint(i, i % 2, 0.0);
  }
  poly->SetPoints(points);
  vtkNew<vtkCellArray> verts;
  vtkNew<vtkCellArray> lines;
  vtkNew<vtkCellArray> polys;
  vtkNew<vtkCellArray> strips;
  const vtkIdType v[1] = { 5 };
  const vtkIdType l[3] = { 0, 1, 2 };
  // The order 0, 1, 3, 2 walks round the quadrilateral. Points alternate between y = 0 and y = 1,
  // so 0, 1, 2, 3 would give edges that cross.
  const vtkIdType p[4] = { 0, 1, 3, 2 };
  const vtkIdType s[5] = { 0, 1, 2, 3, 4 };
  verts->InsertNextCell(1, v);
  lines->InsertNextCell(3, l);
  polys->InsertNextCell(4, p);
  strips->InsertNextCell(5, s);
  poly->SetVerts(verts);
  poly->SetLines(lines);
  poly->SetPolys(polys);
  poly->SetStrips(strips);
  return poly;
}

// The points follow from the dimensions alone: 4 x 3 x 2 makes 24 points and 3 x 2 x 1 makes 6
// cells, and AddArrays() sizes its arrays by these.
vtkSmartPointer<vtkDataSet> Image()
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(4, 3, 2);
  image->SetSpacing(0.5, 1.0, 2.0);
  image->SetOrigin(-1.0, 2.0, 3.0);
  return image;
}

// The 12 points inserted must equal the product of the dimensions, 3 x 2 x 2. They run with x
// fastest: i = 10 gives column 1, row 1 and layer 1, and the 0.1 * i term shifts y to 2.0, so the
// grid is not a plain lattice.
vtkSmartPointer<vtkDataSet> StructuredGrid()
{
  auto grid = vtkSmartPointer<vtkStructuredGrid>::New();
  grid->SetDimensions(3, 2, 2);
  vtkNew<vtkPoints> points;
  for (int i = 0; i < 12; ++i) {
    points->InsertNextPoint(i % 3, (i / 3) % 2 + 0.1 * i, i / 6);
  }
  grid->SetPoints(points);
  return grid;
}

// Each axis array needs as many values as its dimension, here 3, 2 and 1. The flat z axis still
// needs its one value, 5.0, or the axis would be shorter than the grid declares.
vtkSmartPointer<vtkDataSet> RectilinearGrid()
{
  auto grid = vtkSmartPointer<vtkRectilinearGrid>::New();
  grid->SetDimensions(3, 2, 1);
  vtkNew<vtkDoubleArray> x;
  vtkNew<vtkDoubleArray> y;
  vtkNew<vtkDoubleArray> z;
  for (double v : { 0.0, 1.0, 3.0 }) {
    x->InsertNextValue(v);
  }
  y->InsertNextValue(0.0);
  y->InsertNextValue(2.0);
  z->InsertNextValue(5.0);
  grid->SetXCoordinates(x);
  grid->SetYCoordinates(y);
  grid->SetZCoordinates(z);
  return grid;
}

// Passes the size explicitly because binary files contain zero bytes, which would end a C string
// early. The result is 0 for an accepted buffer and 1 for a refused one, with the cause in
// `reason`.
int Check(const std::string& bytes, std::string& reason)
{
  return ruvoCheckVTKLegacyBuffer(bytes.data(), bytes.size(), reason);
}

// A builder rather than a finished data set, so nothing is made before the test runs and
// AddArrays() changes a fresh object.
struct Kind
{
  const char* Name;
  std::function<vtkSmartPointer<vtkDataSet>()> Make;
};

const Kind kKinds[] = { { "unstructured grid", Mesh },
                        { "poly data", Surface },
                        { "image", Image },
                        { "structured grid", StructuredGrid },
                        { "rectilinear grid", RectilinearGrid } };

// Ends after the DATASET line, so a case appends just the sections it needs. In version 4.2 a cell
// list holds each cell as a count followed by its ids.
const char* const kMeshHeader =
  "# vtk DataFile Version 4.2\nmesh\nASCII\nDATASET UNSTRUCTURED_GRID\n";
// Version 5.1 splits a cell list into OFFSETS and CONNECTIVITY, and the first number after CELLS
// counts offsets, one more than the cells. CELLS 2 4 with offsets 0 and 4 is therefore one cell of
// four ids.
const char* const kMesh51Header =
  "# vtk DataFile Version 5.1\nmesh\nASCII\nDATASET UNSTRUCTURED_GRID\n";
// The valid ids are 0 to 3, which is why the cases use 7, 9 and -1 as ids of missing points.
const char* const kFourPoints = "POINTS 4 float\n0 0 0 1 0 0 0 1 0 0 0 1\n";

} // namespace

TEST(ruvoVTKLegacyCheck, FilesWrittenByVTKPassInBothVersionsAndEncodings)
{
  // Five kinds in two versions and two encodings make 20 files. The arrays are added once per
  // kind, before the inner loops, so the four files of a kind describe the same data.
  for (const Kind& kind : kKinds) {
    vtkSmartPointer<vtkDataSet> data = kind.Make();
    AddArrays(data);
    for (int version : { 42, 51 }) {
      for (bool binary : { false, true }) {
        // Names the combination in a failure message, which would otherwise show only the line
        // inside the loops.
        SCOPED_TRACE(std::string(kind.Name) + " " + std::to_string(version) +
                     (binary ? " binary" : " ASCII"));
        std::string reason;
        EXPECT_EQ(0, Check(Written(data, version, binary), reason)) << reason;
      }
    }
  }
}

TEST(ruvoVTKLegacyCheck, TheFileFormReadsTheFileAndRefusesMissingOrEmptyFiles)
{
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path folder =
    std::filesystem::temp_directory_path() / ("ruvoVTKLegacyCheck." + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string good = (folder / "good.vtk").string();
  const std::string empty = (folder / "empty.vtk").string();
  // The temporary stream is destroyed at the end of the statement, which closes the file, so its
  // bytes are complete before the check opens it. Binary mode keeps line ends from being
  // translated.
  std::ofstream(good, std::ios::binary) << Written(Mesh(), 51, true);
  // Opening for output is what creates the file; nothing is written, so it has zero bytes.
  std::ofstream(empty, std::ios::binary).flush();
  std::string reason;
  EXPECT_EQ(0, ruvoCheckVTKLegacyFile(good.c_str(), reason)) << reason;
  // The folder itself is in the list because some systems let a directory be opened and fail only
  // when it is read, a different path from a missing name.
  for (const std::string& bad : { empty, (folder / "missing.vtk").string(), folder.string() }) {
    EXPECT_EQ(1, ruvoCheckVTKLegacyFile(bad.c_str(), reason)) << bad;
    EXPECT_FALSE(reason.empty());
  }
  // A null name must give the ordinary refusal, not a crash.
  EXPECT_EQ(1, ruvoCheckVTKLegacyFile(nullptr, reason));
  // The checks above are EXPECT and not ASSERT, so a failed one still lets the test reach this
  // removal.
  std::filesystem::remove_all(folder);
}

TEST(ruvoVTKLegacyCheck, FilesWhoseStructureLiesAreRefusedWithTheirFault)
{
  // Held as std::string because two plain character pointers cannot be joined with +.
  const std::string mesh = kMeshHeader;
  const std::string mesh51 = kMesh51Header;
  const std::string points = kFourPoints;
  // One sound tetrahedron for cases whose fault comes later in the file: 5 integers are the count
  // 4 and four ids, and type 10 is VTK_TETRA.
  const std::string tetra = "CELLS 1 5\n4 0 1 2 3\nCELL_TYPES 1\n10\n";
  // Leaves out DIMENSIONS so that cases can omit it or choose their own. With 100000 along each
  // axis the grid has 10^15 points, more than 32 bits can count, and must be refused though
  // POINT_DATA declares none.
  const std::string image = "# vtk DataFile Version 4.2\nimage\nASCII\nDATASET STRUCTURED_POINTS\n";
  struct Case
  {
    const char* Fault;
    std::string Text;
    const char* Reason; // a part of the reason
  };
  // Declared counts are played against content. CELLS 1 6 with "4 0 1 2 3 0" promises six integers
  // for one cell, but that cell uses only five. The value 1e39 is a well-formed number yet lies
  // above the largest float, about 3.4e38. The list "2 0 1" fills its three declared integers
  // exactly and fails only because two points make no polygon.
  const Case cases[] = {
    { "no header", "hello\n", "DataFile Version" },
    { "newer version", "# vtk DataFile Version 6.0\nx\nASCII\nDATASET POLYDATA\n", "version" },
    { "no file type", "# vtk DataFile Version 4.2\nx\nTEXT\nDATASET POLYDATA\n", "ASCII" },
    { "unknown kind", "# vtk DataFile Version 4.2\nx\nASCII\nDATASET GRAPH\n", "kind" },
    { "unknown keyword", mesh + points + "WHATEVER 3\n", "keyword" },
    { "unknown data type", mesh + "POINTS 4 quad\n0 0 0\n", "data type" },
    { "too few point values", mesh + "POINTS 4 float\n0 0 0 1 0 0\n", "stops short" },
    { "point value not a number", mesh + "POINTS 1 float\n0 x 0\n", "not a float" },
    { "float out of range", mesh + "POINTS 1 float\n0 1e39 0\n", "not a float" },
    { "negative point count", mesh + "POINTS -4 float\n", "point count" },
    { "cell names a missing point",
      mesh + points + "CELLS 1 5\n4 0 1 2 7\nCELL_TYPES 1\n10\n",
      "names point 7" },
    { "cell names a negative point",
      mesh + points + "CELLS 1 5\n4 0 -1 2 3\nCELL_TYPES 1\n10\n",
      "names point -1" },
    { "cell list longer than its cells",
      mesh + points + "CELLS 1 6\n4 0 1 2 3 0\nCELL_TYPES 1\n10\n",
      "cells declared" },
    { "cell count running past the list",
      mesh + points + "CELLS 1 5\n9 0 1 2 3\nCELL_TYPES 1\n10\n",
      "points" },
    { "more cell types than cells",
      mesh + points + "CELLS 1 5\n4 0 1 2 3\nCELL_TYPES 2\n10 10\n",
      "cell types" },
    { "cells without types", mesh + points + "CELLS 1 5\n4 0 1 2 3\n", "together" },
    { "unknown cell type",
      mesh + points + "CELLS 1 5\n4 0 1 2 3\nCELL_TYPES 1\n200\n",
      "unsupported type" },
    { "polyhedron",
      mesh + points + "CELLS 1 5\n4 0 1 2 3\nCELL_TYPES 1\n42\n",
      "unsupported type" },
    { "tetra of three points",
      mesh + points + "CELLS 1 4\n3 0 1 2\nCELL_TYPES 1\n10\n",
      "has 3 points" },
    { "offsets not starting at 0",
      mesh51 + points +
        "CELLS 2 4\nOFFSETS vtktypeint64\n1 4\nCONNECTIVITY vtktypeint64\n0 1 2 3\n"
        "CELL_TYPES 1\n10\n",
      "offset 0" },
    { "offsets going back",
      mesh51 + points +
        "CELLS 3 4\nOFFSETS vtktypeint64\n0 4 2\nCONNECTIVITY vtktypeint64\n0 1 2 3\n"
        "CELL_TYPES 2\n10 10\n",
      "offset 2" },
    { "last offset short of the connectivity",
      mesh51 + points +
        "CELLS 2 5\nOFFSETS vtktypeint64\n0 4\nCONNECTIVITY vtktypeint64\n0 1 2 3 0\n"
        "CELL_TYPES 1\n10\n",
      "last offset" },
    { "offsets and connectivity of two types",
      mesh51 + points +
        "CELLS 2 4\nOFFSETS vtktypeint64\n0 4\nCONNECTIVITY int\n0 1 2 3\nCELL_TYPES 1\n10\n",
      "differ" },
    { "connectivity naming a missing point",
      mesh51 + points +
        "CELLS 2 4\nOFFSETS vtktypeint64\n0 4\nCONNECTIVITY vtktypeint64\n0 1 2 9\n"
        "CELL_TYPES 1\n10\n",
      "names point 9" },
    { "point data count off", mesh + points + tetra + "POINT_DATA 5\n", "number of points" },
    { "cell data count off", mesh + points + tetra + "CELL_DATA 2\n", "number of cells" },
    { "scalars stopping short",
      mesh + points + tetra + "POINT_DATA 4\nSCALARS s float\nLOOKUP_TABLE default\n1 2 3\n",
      "stops short" },
    { "scalars without lookup table",
      mesh + points + tetra + "POINT_DATA 4\nSCALARS s float 1\n1 2 3 4\n",
      "LOOKUP_TABLE" },
    { "field array of another length",
      mesh + points + tetra + "POINT_DATA 4\nFIELD f 1\na 1 3 float\n1 2 3\n",
      "tuples" },
    { "huge field array count", mesh + points + "FIELD f 2000000000\n", "field array" },
    { "point data twice",
      mesh + points + tetra + "POINT_DATA 4\nCELL_DATA 1\nPOINT_DATA 4\n",
      "twice" },
    { "bad metadata",
      mesh + "POINTS 1 float\n0 0 0\nMETADATA\nCOMPONENT_NAMES\nx\ny\nz\nJUNK\n\n",
      "METADATA" },
    { "information count beyond its keys",
      mesh + "POINTS 1 float\n0 0 0\nMETADATA\nINFORMATION 2\nNAME a LOCATION b\nDATA 1\n\n",
      "INFORMATION" },
    { "huge image without data",
      image + "DIMENSIONS 100000 100000 100000\nPOINT_DATA 0\n",
      "number of points" },
    { "image data short of its dimensions",
      image + "DIMENSIONS 2 2 2\nPOINT_DATA 8\nSCALARS s short\nLOOKUP_TABLE default\n1 2 3\n",
      "stops short" },
    { "image without dimensions", image + "SPACING 1 1 1\nPOINT_DATA 0\n", "DIMENSIONS" },
    { "short lookup table",
      image + "DIMENSIONS 1 1 1\nPOINT_DATA 1\nSCALARS s float\nLOOKUP_TABLE t\n1\nLOOKUP_TABLE t "
              "2\n0 0 0 0\n",
      "table value" },
    { "structured grid with too few points",
      "# vtk DataFile Version 4.2\ng\nASCII\nDATASET STRUCTURED_GRID\nDIMENSIONS 2 1 1\n"
      "POINTS 1 float\n0 0 0\n",
      "points" },
    { "rectilinear axis of another length",
      "# vtk DataFile Version 4.2\nr\nASCII\nDATASET RECTILINEAR_GRID\nDIMENSIONS 2 1 1\n"
      "X_COORDINATES 3 float\n0 1 2\nY_COORDINATES 1 float\n0\nZ_COORDINATES 1 float\n0\n",
      "X coordinates" },
    { "polygon of two points",
      "# vtk DataFile Version 4.2\np\nASCII\nDATASET POLYDATA\n" + points + "POLYGONS 1 3\n2 0 1\n",
      "points" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Fault);
    std::string reason;
    EXPECT_EQ(1, Check(c.Text, reason));
    // The status alone would also pass if a text were refused for some other fault, so the reason
    // has to mention the intended one. Rewording a message in the check means updating these
    // fragments.
    EXPECT_NE(std::string::npos, reason.find(c.Reason)) << reason;
  }
}

TEST(ruvoVTKLegacyCheck, BinaryDataMustBeExactlyAsLongAsItsCountsSay)
{
  // The unchanged file has to pass first, since refusals prove little about a check that refuses
  // sound binary files too.
  const std::string good = Written(Mesh(), 42, true);
  std::string reason;
  ASSERT_EQ(0, Check(good, reason)) << reason;

  // A string whose length field claims more bytes than the file has.
  const std::string header = "# vtk DataFile Version 4.2\ns\nBINARY\nDATASET POLYDATA\n"
                             "POINTS 0 float\nFIELD f 1\nnames 1 1 string\n";
  // The top two bits of the first byte tell how wide the length is. In 0x3f they are 00, an
  // eight-byte length, so the field also takes in "abc" and the line end, and the huge length it
  // gives has no bytes left behind it.
  EXPECT_EQ(1, Check(header + std::string("\x3f\xff\xff\xff", 4) + "abc\n", reason));
  EXPECT_NE(std::string::npos, reason.find("stops short")) << reason;
  // 0xc3 has the top bits 11, a one-byte length, and 3 in the low six bits, matching "abc". The
  // literal is kept apart from "abc" because a, b and c are hex digits and would be read as part
  // of the escape.
  EXPECT_EQ(0, Check(header + std::string("\xc3", 1) + "abc\n", reason)) << reason;

  // Points of four bytes a value: 3 points need 36 bytes.
  const std::string points = "# vtk DataFile Version 4.2\np\nBINARY\nDATASET POLYDATA\n"
                             "POINTS 3 float\n";
  // One byte short of 3 points x 3 coordinates x 4 bytes. Zero bytes read as 0.0 in either byte
  // order, so only the length can be at fault.
  EXPECT_EQ(1, Check(points + std::string(35, '\0'), reason));
  EXPECT_EQ(0, Check(points + std::string(36, '\0') + "\n", reason)) << reason;
}

TEST(ruvoVTKLegacyCheck, EveryCutOfABinaryFileIsRefusedOrReadCleanlyByVTK)
{
  vtkSmartPointer<vtkDataSet> data = Mesh();
  // The added arrays give the file many kinds of section, so the cuts fall in headers, numbers,
  // strings and metadata.
  AddArrays(data);
  // VTK's complaints about cut files are expected.
  const int warnings = vtkObject::GetGlobalWarningDisplay();
  vtkObject::GlobalWarningDisplayOff();
  for (int version : { 42, 51 }) {
    const std::string full = Written(data, version, true);
    int accepted = 0;
    // Takes each proper prefix, from the empty one to the file without its last byte. The complete
    // file is left out, as it is not a cut.
    for (std::size_t size = 0; size < full.size(); ++size) {
      const std::string cut = full.substr(0, size);
      std::string reason;
      if (Check(cut, reason) != 0) {
        EXPECT_FALSE(reason.empty());
        continue;
      }
      ++accepted;
      vtkNew<vtkDataSetReader> reader;
      reader->ReadFromInputStringOn();
      // The length is passed along because the data contains zero bytes; the reader could not find
      // the end of the buffer by itself.
      reader->SetBinaryInputString(cut.data(), static_cast<int>(cut.size()));
      reader->Update();
      vtkDataSet* read = reader->GetOutput();
      ASSERT_NE(nullptr, read) << size;
      EXPECT_EQ(0, reader->GetErrorCode()) << size;
      // Goes over the points the reader built, so the result is used and not merely found to be
      // non-null.
      read->ComputeBounds();
    }
    // Only cuts between whole sections pass.
    EXPECT_GT(accepted, 0);
    // The limit is a ceiling, not an expected count. It catches a check that lets cuts within data
    // through; more arrays or sections in the written data also raise the number of accepted cuts.
    EXPECT_LT(accepted, 60);
  }
  // The warning switch is global to the process, so the value saved above is put back for the
  // tests that follow.
  vtkObject::SetGlobalWarningDisplay(warnings);
}
