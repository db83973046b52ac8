// The helpers the file importers share: the run of a one-file importer, the
// console reports of failures and the release of a made node.

#include "ruvoImporterSupport.h"

#include "ruvoAutoPointer.h"
#include "ruvoIds.h"
#include "ruvoString.h"
#include "ruvoTextMode.h"
#include "ruvoVMEGeneric.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ruvoImporterSupportTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_TextMode = ruvoGetTextMode();
    ruvoSetTextMode(true);
  }
  void TearDown() override { ruvoSetTextMode(m_TextMode); }

  bool m_TextMode = false;
};

} // namespace

TEST_F(ruvoImporterSupportTest, RunImportsTheFileAndGivesTheResultOfTheImport)
{
  struct Case
  {
    const char* file;
    int importResult;
    int calls;
    int expected;
  };
  // No file (no dialog opens in text mode): nothing imported.
  const Case cases[] = {
    { "", 0, 0, OP_RUN_CANCEL },
    { "/data/ct.vtk", 0, 1, OP_RUN_OK },
    { "/data/ct.vtk", 1, 1, OP_RUN_CANCEL },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.importResult));
    ruvoString file = c.file;
    int calls = 0;
    testing::internal::CaptureStdout();
    const int result =
      ruvoImporterRunOnFile(file, "/data", "vtk Data (*.vtk)|*.vtk", "Choose VTK file", true, [&] {
        ++calls;
        return c.importResult;
      });
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.expected, result);
    EXPECT_EQ(c.calls, calls);
    EXPECT_STREQ(c.file, file.GetCStr());
    // The importer reports its own failure; the run adds no box or block.
    EXPECT_EQ(std::string::npos, printed.find("Unsupported file format"));
  }
}

TEST_F(ruvoImporterSupportTest, IOErrorIsPrintedAsTheConsoleBlockWhenNoBoxMayOpen)
{
  testing::internal::CaptureStdout();
  ruvoImporterReportIOError("Error reading VTK file.", false);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, printed.find("-----ERROR-----\nError reading VTK file."));
}

// In text mode no box opens: a failure is a plain line in test mode, the
// console block otherwise.
TEST_F(ruvoImporterSupportTest, ErrorIsALineInTestModeAndTheConsoleBlockWhenNoBoxMayOpen)
{
  for (const bool testMode : { true, false }) {
    testing::internal::CaptureStdout();
    ruvoImporterShowError("Error parsing input files! File not found.", testMode);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              testMode ? "Error parsing input files! File not found.\n"
                       : "-----ERROR-----\nError parsing input files! File not found.\n"
                         "---------------\n");
  }
}

TEST_F(ruvoImporterSupportTest, ReleaseDropsTheReferenceAndTheOutput)
{
  int owner = 0;
  ruvoAutoPointer<ruvoVMEGeneric> kept = ruvoVMEGeneric::New();
  const int held = kept->GetReferenceCount();

  // The released node is the output: both are cleared.
  ruvoVMEGeneric* made = kept.GetPointer();
  made->Register(&owner);
  ruvoVME* output = made;
  ruvoImporterRelease(made, output, &owner);
  EXPECT_EQ(nullptr, made);
  EXPECT_EQ(nullptr, output);
  EXPECT_EQ(held, kept->GetReferenceCount());

  // Another output stays; a null node is ignored.
  ruvoAutoPointer<ruvoVMEGeneric> other = ruvoVMEGeneric::New();
  made = kept.GetPointer();
  made->Register(&owner);
  output = other.GetPointer();
  ruvoImporterRelease(made, output, &owner);
  EXPECT_EQ(other.GetPointer(), output);
  EXPECT_EQ(held, kept->GetReferenceCount());
  ruvoImporterRelease(made, output, &owner);
  EXPECT_EQ(other.GetPointer(), output);
}
