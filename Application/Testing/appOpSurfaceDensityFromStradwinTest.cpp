// The Stradview value loader: the three file forms told by size, the
// refused sizes and files, and the cancelled interactive run.

#include "appOpSurfaceDensityFromStradwin.h"

#include "ruvoAutoPointer.h"
#include "ruvoEventBase.h"
#include "ruvoIds.h"
#include "ruvoObserver.h"
#include "ruvoTestLog.h"
#include "ruvoTextMode.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMESurface.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A surface of `points` points joined by one polygon.
ruvoVMESurface* MakeSurface(int points)
{
  // The number of points is what matters to the loader. The polygon only makes the surface
  // complete, and for one or two points it is degenerate. Callers put the result into a
  // ruvoAutoPointer, which holds it for the test.
  vtkNew<vtkPolyData> poly;
  vtkNew<vtkPoints> pts;
  vtkNew<vtkCellArray> polys;
  std::vector<vtkIdType> ids;
  for (int i = 0; i < points; ++i) {
    pts->InsertNextPoint(i, i % 3, 0.5 * i);
    ids.push_back(i);
  }
  poly->SetPoints(pts);
  polys->InsertNextCell(static_cast<vtkIdType>(ids.size()), ids.data());
  poly->SetPolys(polys);
  ruvoVMESurface* surface = ruvoVMESurface::New();
  EXPECT_EQ(0, surface->SetData(poly.Get(), 0.0));
  return surface;
}

// The pointer is borrowed from the surface's output, so it may be used only while the surface is
// alive.
vtkPolyData* Data(ruvoVMESurface* surface)
{
  return vtkPolyData::SafeDownCast(surface->GetOutput()->GetVTKData());
}

// Writes `header` bytes of 0xAB followed by the doubles 1000 + k, k = 0 .. count-1,
// little-endian; `extra` bytes of 0 are appended.
void WriteBin(const std::string& path, int header, int count, int extra = 0)
{
  // Truncates, because the tests write one file name again and again: a longer file from the row
  // before must not leave bytes behind, as the size decides the form.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < header; ++i) {
    out.put(static_cast<char>(0xAB));
  }
  for (int k = 0; k < count; ++k) {
    // Each value tells its own index, and a fraction of 0.25 is exact in binary, so the tests can
    // compare with equality and no tolerance.
    const double value = 1000.0 + k + 0.25;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int b = 0; b < 8; ++b) {
      // Shifts the lowest byte out first, which gives the same file whatever the byte order of the
      // machine.
      out.put(static_cast<char>((bits >> (8 * b)) & 0xFF));
    }
  }
  for (int i = 0; i < extra; ++i) {
    out.put('\0');
  }
}

// Gives each test an empty folder and switches the program to text mode, in which errors are
// printed to standard output where they can be captured. The mode is shared by the whole process,
// so the old one is stored and put back.
class TextModeFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_TextMode = ruvoGetTextMode();
    ruvoSetTextMode(true);
    char pattern[] = "/tmp/stradwinXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    m_Folder = pattern;
  }
  void TearDown() override
  {
    ruvoSetTextMode(m_TextMode);
    std::error_code error;
    // The overload with an error code does not throw, so a failed clean-up cannot end the test
    // run.
    std::filesystem::remove_all(m_Folder, error);
  }

  std::string Path(const char* name) const { return m_Folder + "/" + name; }

  bool m_TextMode = false;
  std::string m_Folder;
};

using OpPointer = std::unique_ptr<appOpSurfaceDensityFromStradwin>;

// Stores the identifiers in the order of arrival and not the events, so nothing depends on how
// long an event lives.
struct Listener : ruvoObserver
{
  void OnEvent(ruvoEventBase* event) override { ids.push_back(event->GetId()); }
  std::vector<int> ids;
};

} // namespace

using appOpSurfaceDensityFromStradwinTest = TextModeFixture;

// For N points the half form has 256 + 8 * (N / 2) bytes, the full form with header 256 + 8 * N
// and the full form without header 8 * N. For 64 points the first and the last are both 512, so
// the order in which the forms are tried decides.
TEST_F(appOpSurfaceDensityFromStradwinTest, FileSizeChoosesTheFormAndEveryPointGetsAValue)
{
  struct Case
  {
    int points, header, count;
    bool half;
  };
  const Case cases[] = {
    { 100, 256, 50, true },   // 656 bytes
    { 100, 256, 100, false }, // 1056 bytes
    { 100, 0, 100, false },   // 800 bytes
    { 64, 0, 64, true },      // 512 bytes fit both half and full: half wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << " points, " << c.header << "+" << c.count);
    ruvoAutoPointer<ruvoVMESurface> surface = MakeSurface(c.points);
    const std::string path = Path("values.bin");
    WriteBin(path, c.header, c.count);
    OpPointer op(new appOpSurfaceDensityFromStradwin);
    op->SetInput(surface.GetPointer());
    op->SetFileName(path.c_str());
    ASSERT_EQ(0, op->LoadBinFile());

    vtkDataArray* hu = Data(surface)->GetPointData()->GetArray("HU");
    ASSERT_NE(nullptr, hu);
    ASSERT_EQ(c.points, hu->GetNumberOfTuples());
    const int half = c.points / 2;
    // The half and header forms read from byte 256 whatever was written there.
    const int start = c.half || c.header > 0 ? 256 : 0;
    // Index of the first value read, turned into the value itself. A file written with its header
    // gives (256 - 256) / 8 = 0, so 1000.25. The 64-point row has no header but is read from byte
    // 256, so it skips 32 values and starts at 1032.25.
    const double first = 1000.25 + (start - c.header) / 8;
    for (int p = 0; p < c.points; ++p) {
      double expected;
      if (!c.half) {
        expected = first + p;
      } else if (p < half) {
        expected = first + p;
      } else {
        // The half form holds values for the first half of the points, and the second half repeats
        // them: with 100 points, points 0 and 50 both get 1000.25, and points 49 and 99 both get
        // 1049.25.
        expected = first + (p - half);
      }
      ASSERT_EQ(expected, hu->GetTuple1(p)) << "point " << p;
    }
  }
}

// The form read is logged with its value count; a size that fits two
// forms (64 points) is read as the first of the order and warned, naming
// both; a file made for another surface is still read when its size fits a
// form, and the log shows how. The half form of an odd surface would leave
// its last point without a value: refused, and on 63 points, where its size
// is the full form's without header too, the block names the size read. A
// size of no form is refused with the sizes read for the surface.
TEST_F(appOpSurfaceDensityFromStradwinTest, TheFormReadIsLoggedAndASizeOfTwoFormsIsWarned)
{
  struct Case
  {
    int points;
    // Written below as bytes / 8 doubles followed by bytes % 8 zero bytes: 503 gives 62 doubles
    // and 7 zeros.
    long long bytes;
    const char* form;  // null: refused
    long long count;   // values read
    long long start;   // their first byte
    // Null in a row that is read means that the size fits one form only, and then no warning may
    // appear.
    const char* other; // the second form the size fits, or the refusal of <file>
  };
  // The half form divides with truncation, so 27 points give 256 + 8 * 13 = 360 bytes and one
  // point gives 256, a header without values. It has the size of the full form without header when
  // N - N / 2 is 32, which holds for 63 and 64 points: 64 is read with a warning, 63 is refused
  // because it is odd.
  const Case cases[] = {
    { 63,
      504,
      nullptr,
      0,
      0,
      "The Stradview values file <file> of 504 bytes is in the half form for a surface of 63 "
      "points: its 31 values reach points 0 to 61 and leave point 62 without a value; the half "
      "form needs an even number of points (the size also fits the full form without header (63 "
      "values from byte 0), which comes after it); the same 63 values written in the full form "
      "with its 256-byte header (760 bytes) are read as they are" },
    { 63, 760, "full form with header", 63, 256, nullptr },
    { 63,
      503,
      nullptr,
      0,
      0,
      "Opened file does not have the right size: the Stradview values file <file> of 503 bytes "
      "fits no form for a surface of 63 points: its values are read from a file of 760 bytes "
      "(the full form with header); 504 bytes, the size of the half form and of the full form "
      "without header, is refused, since the half form needs an even number of points" },
    { 27,
      360,
      nullptr,
      0,
      0,
      "The Stradview values file <file> of 360 bytes is in the half form for a surface of 27 "
      "points: its 13 values reach points 0 to 25 and leave point 26 without a value; the half "
      "form needs an even number of points" },
    { 27, 472, "full form with header", 27, 256, nullptr },
    { 27, 216, "full form without header", 27, 0, nullptr },
    { 3,
      264,
      nullptr,
      0,
      0,
      "The Stradview values file <file> of 264 bytes is in the half form for a surface of 3 "
      "points: its 1 value reaches points 0 and 1 and leaves point 2 without a value; the half "
      "form needs an even number of points" },
    { 3, 24, "full form without header", 3, 0, nullptr },
    { 2, 264, "half form", 1, 256, nullptr },
    { 1,
      256,
      nullptr,
      0,
      0,
      "The Stradview values file <file> of 256 bytes is in the half form for a surface of 1 "
      "point: it holds no values and leaves point 0 without a value; the half form needs an even "
      "number of points" },
    { 1, 8, "full form without header", 1, 0, nullptr },
    { 1,
      9,
      nullptr,
      0,
      0,
      "Opened file does not have the right size: the Stradview values file <file> of 9 bytes "
      "fits no form for a surface of 1 point: its values are read from a file of 264 bytes (the "
      "full form with header) or 8 bytes (the full form without header); 256 bytes, the size of "
      "the half form, is refused, since the half form needs an even number of points" },
    { 64, 512, "half form", 32, 256, "full form without header (64 values from byte 0)" },
    { 64, 768, "full form with header", 64, 256, nullptr },
    { 64,
      520,
      nullptr,
      0,
      0,
      "Opened file does not have the right size: the Stradview values file <file> of 520 bytes "
      "fits no form for a surface of 64 points: its values are read from a file of 512 bytes "
      "(the half form) or 768 bytes (the full form with header)" },
    { 100, 656, "half form", 50, 256, nullptr },
    { 100, 1056, "full form with header", 100, 256, nullptr },
    { 100, 800, "full form without header", 100, 0, nullptr },
    { 100,
      801,
      nullptr,
      0,
      0,
      "Opened file does not have the right size: the Stradview values file <file> of 801 bytes "
      "fits no form for a surface of 100 points: its values are read from a file of 656 bytes "
      "(the half form), 1056 bytes (the full form with header) or 800 bytes (the full form "
      "without header)" },
  };
  // Builds the singular and plural as the log does: "1 value" but "32 values".
  const auto counted = [](long long n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << " points, " << c.bytes << " bytes");
    ruvoAutoPointer<ruvoVMESurface> surface = MakeSurface(c.points);
    const std::string path = Path("values.bin");
    // Values written from byte 0 on: a form is told by the size alone.
    WriteBin(path, 0, static_cast<int>(c.bytes / 8), static_cast<int>(c.bytes % 8));
    OpPointer op(new appOpSurfaceDensityFromStradwin);
    op->SetInput(surface.GetPointer());
    op->SetFileName(path.c_str());
    // Must exist before the load, as it collects what is logged during it.
    ruvoTestLog log;
    testing::internal::CaptureStdout();
    const int result = op->LoadBinFile();
    const std::string printed = testing::internal::GetCapturedStdout();
    vtkDataArray* hu = Data(surface)->GetPointData()->GetArray("HU");
    if (c.form == nullptr) {
      EXPECT_EQ(1, result);
      std::string why = c.other;
      // The folder's name differs from run to run, so the table holds a mark of six characters in
      // its place. Each refused row must contain it, since replace throws when find returns npos.
      why.replace(why.find("<file>"), 6, path);
      EXPECT_NE(std::string::npos, printed.find("-----ERROR-----\n" + why + "\n")) << printed;
      // A refusal must be complete: no line about a form that was read, no warning about two
      // forms, and no array on the surface.
      EXPECT_FALSE(log.Contains("read as the")) << log.Text();
      EXPECT_FALSE(log.Contains("Warning")) << log.Text();
      EXPECT_EQ(nullptr, hu);
      // The checks that follow are about values that were read, and a refused row has none.
      continue;
    }
    ASSERT_EQ(0, result) << log.Text();
    EXPECT_TRUE(log.Contains("Stradview values file " + path + " read as the " + c.form + ": " +
                             counted(c.count, "value") + " from byte " + std::to_string(c.start) +
                             " for a surface of " + counted(c.points, "point") + "\n"))
      << log.Text();
    if (c.other != nullptr) {
      EXPECT_TRUE(log.Contains("Warning in: Application\\appOpSurfaceDensityFromStradwin"))
        << log.Text();
      EXPECT_TRUE(log.Contains(
        "The Stradview values file " + path + " of " + std::to_string(c.bytes) +
        " bytes fits two forms for a surface of " + std::to_string(c.points) + " points: the " +
        c.form + " (" + std::to_string(c.count) + " values from byte " + std::to_string(c.start) +
        ") and the " + c.other + "; it is read as the " + c.form + "\n"))
        << log.Text();
    } else {
      EXPECT_FALSE(log.Contains("Warning")) << log.Text();
    }
    // The first value read is the one at the form's start.
    ASSERT_NE(nullptr, hu);
    // Dividing the first byte by 8 gives the index of the first value. The 64-point half form
    // starts at byte 256, so point 0 gets 1000.25 + 32 = 1032.25, and its last value, on point 31,
    // is 1063.25.
    EXPECT_EQ(1000.25 + c.start / 8, hu->GetTuple1(0));
    EXPECT_EQ(1000.25 + c.start / 8 + c.count - 1, hu->GetTuple1(c.count - 1));
  }
}

TEST_F(appOpSurfaceDensityFromStradwinTest, AnExistingHUArrayIsReplacedAndTheActiveScalarsKept)
{
  // Runs once with the old HU array as the active scalars and once with another array, as
  // replacing HU must not change which name is active in either case.
  for (const bool huActive : { true, false }) {
    SCOPED_TRACE(huActive ? "HU active" : "other active");
    vtkNew<vtkPolyData> poly;
    // The temporary pointer keeps the surface alive until the end of this statement. The deep copy
    // is finished by then and shares no data with it.
    poly->DeepCopy(Data(ruvoAutoPointer<ruvoVMESurface>(MakeSurface(4))));
    vtkNew<vtkDoubleArray> old, other;
    old->SetName("HU");
    other->SetName("Other");
    // The old HU values are negative and the file's are above 1000, so a value that was not
    // replaced shows at once.
    for (int i = 0; i < 4; ++i) {
      old->InsertNextValue(-5);
      other->InsertNextValue(7);
    }
    poly->GetPointData()->AddArray(other);
    poly->GetPointData()->AddArray(old);
    // Comes after both AddArray calls, because the active array is looked up by its name among
    // those already present.
    poly->GetPointData()->SetActiveScalars(huActive ? "HU" : "Other");
    ruvoAutoPointer<ruvoVMESurface> surface = ruvoVMESurface::New();
    ASSERT_EQ(0, surface->SetData(poly.Get(), 0.0));

    const std::string path = Path("values.bin");
    // 4 values make 32 bytes, the full form without header for 4 points; the half form would need
    // 272.
    WriteBin(path, 0, 4);
    OpPointer op(new appOpSurfaceDensityFromStradwin);
    op->SetInput(surface.GetPointer());
    op->SetFileName(path.c_str());
    ASSERT_EQ(0, op->LoadBinFile());

    vtkPointData* data = Data(surface)->GetPointData();
    EXPECT_EQ(1000.25, data->GetArray("HU")->GetTuple1(0));
    ASSERT_NE(nullptr, data->GetScalars());
    EXPECT_STREQ(huActive ? "HU" : "Other", data->GetScalars()->GetName());
    // GetArray returns one match for a name, so a second array called HU would go unnoticed
    // without this count.
    int huArrays = 0;
    for (int i = 0; i < data->GetNumberOfArrays(); ++i) {
      huArrays += std::string("HU") == data->GetArrayName(i) ? 1 : 0;
    }
    EXPECT_EQ(1, huArrays);
  }
}

TEST_F(appOpSurfaceDensityFromStradwinTest, ErrorsArePrintedAsBlocksAndLeaveTheSurface)
{
  ruvoAutoPointer<ruvoVMESurface> surface = MakeSurface(100);
  // One operation and one surface serve all the rows and the missing file, so a refusal must also
  // leave the operation ready for the next name.
  OpPointer op(new appOpSurfaceDensityFromStradwin);
  op->SetInput(surface.GetPointer());

  struct Case
  {
    int header, count, extra;
    const char* message;
  };
  // A surface of 100 points takes 656, 1056 or 800 bytes. The rows miss these by one byte too
  // many, by one value too few (256 + 8 * 49 = 648) and by having no bytes at all.
  const Case cases[] = {
    { 0, 100, 1, "Opened file does not have the right size" },  // 801 bytes
    { 256, 49, 0, "Opened file does not have the right size" }, // 648 bytes
    { 0, 0, 0, "Opened file does not have the right size" },    // empty
  };
  for (const Case& c : cases) {
    const std::string path = Path("bad.bin");
    WriteBin(path, c.header, c.count, c.extra);
    op->SetFileName(path.c_str());
    ruvoTestLog log;
    testing::internal::CaptureStdout();
    EXPECT_EQ(1, op->LoadBinFile());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("-----ERROR-----")) << out;
    EXPECT_NE(std::string::npos, out.find(c.message)) << out;
    const long long size = c.header + 8LL * c.count + c.extra;
    // The spelling is that of the program's log line and must stay the same in both places. The
    // line is expected for refused files too, so the size is logged even when no form fits.
    EXPECT_TRUE(log.Contains("Suface inputs point #:100, filesize:" + std::to_string(size)))
      << log.Text();
    EXPECT_EQ(nullptr, Data(surface)->GetPointData()->GetArray("HU"));
  }

  // A file that cannot be opened has a message of its own, with the path in it, and is not
  // reported as a wrong size.
  const std::string missing = Path("missing.bin");
  op->SetFileName(missing.c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(1, op->LoadBinFile());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, out.find("-----ERROR-----"));
  EXPECT_NE(std::string::npos, out.find("Cannot open .bin file: " + missing));
  EXPECT_EQ(nullptr, Data(surface)->GetPointData()->GetArray("HU"));
}

TEST_F(appOpSurfaceDensityFromStradwinTest, AcceptsSurfacesAndACancelledRunChangesNothing)
{
  ruvoAutoPointer<ruvoVMESurface> surface = MakeSurface(4);
  ruvoAutoPointer<ruvoVMEGeneric> generic = ruvoVMEGeneric::New();
  OpPointer op(new appOpSurfaceDensityFromStradwin);
  EXPECT_STREQ("appOpSurfaceDensityFromStradwin", op->GetTypeName());
  EXPECT_TRUE(op->Accept(surface));
  EXPECT_FALSE(op->Accept(generic));
  EXPECT_FALSE(op->Accept(nullptr));

  EXPECT_STREQ("Load Density from Stradview Bin", op->GetLabel());
  // The operation that is copied is destroyed at the end of this statement, so the checks below
  // also show that the copy, with its label, stands on its own. The caller owns the copy.
  std::unique_ptr<ruvoOp> copy(OpPointer(new appOpSurfaceDensityFromStradwin("loader"))->Copy());
  EXPECT_NE(nullptr, appOpSurfaceDensityFromStradwin::SafeDownCast(copy.get()));
  EXPECT_STREQ("loader", copy->GetLabel());

  // In text mode no dialog opens: the run is cancelled.
  Listener listener;
  op->SetListener(&listener);
  op->SetInput(surface.GetPointer());
  // A name left from before: the run must clear it, so that a cancelled run cannot leave an old
  // file to be loaded. It is empty again after OpRun.
  op->SetFileName("stale.bin");
  op->OpRun();
  // Exactly one event may arrive. The size is asserted first because the next line reads element
  // 0.
  ASSERT_EQ(1u, listener.ids.size());
  EXPECT_EQ(OP_RUN_CANCEL, listener.ids[0]);
  EXPECT_STREQ("", op->GetFileName().GetCStr());
  EXPECT_EQ(nullptr, Data(surface)->GetPointData()->GetArray("HU"));
}
