/*
 * Exercises the configuration record through its XML writer and reader, the legacy text reader and
 * the tags on a node. Most input files are made by editing text that the real writer produced, or
 * a list of valid legacy values, so each case differs from a good file by a known slip. Files live
 * in a temporary folder that is removed with its object, and a log object declared just before a
 * load lets the test inspect the messages. The tables compare result code, reason, warning and
 * members, and start from a record with known values so that kept, reset and newly read members
 * can be told apart.
 */
#include "QuorvelConfiguration.h"
#include "QuorvelConfigurationTags.h"
#include "QuorvelConfigurationXML.h"
#include "QuorvelLegacyConfiguration.h"
#include "ruvoAutoPointer.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestConfiguration.h"
#include "ruvoTestLog.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEMesh.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A private folder removed with its files.
class TempFolder
{
public:
  // mkdtemp replaces the X characters in place, so the pattern must be a writable array; the name
  // is copied into m_Path before that array goes away.
  TempFolder()
  {
    char pattern[] = "/tmp/qvlconfXXXXXX";
    m_Path = ::mkdtemp(pattern);
  }
  // The names are collected before the first removal, so the folder is not walked while its
  // entries vanish. The folder itself can only be removed once it is empty.
  ~TempFolder()
  {
    for (const std::string& name : Files()) {
      std::remove((m_Path + "/" + name).c_str());
    }
    ::rmdir(m_Path.c_str());
  }
  // The stream is a temporary, so it is closed at the end of the statement and the content is
  // complete when the path is returned. Binary mode keeps "\r", zero bytes and byte-order marks as
  // given. A file of the same name is overwritten.
  std::string File(const std::string& name, const std::string& content) const
  {
    std::string path = m_Path + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string Path(const std::string& name) const { return m_Path + "/" + name; }
  // Gives bare names without the folder. Tests also count them to see that no temporary file was
  // left behind.
  std::vector<std::string> Files() const
  {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(m_Path.c_str())) {
      while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
          names.push_back(name);
        }
      }
      ::closedir(dir);
    }
    return names;
  }

private:
  std::string m_Path;
};

// A record with every member away from its default.
QuorvelConfiguration Distinct()
{
  QuorvelConfiguration c = ruvoTestDistinctConfiguration(0.1, 1.25, 3);
  c.a_rhoWet = 0.6;
  // One third has no finite decimal form, so it shows whether the written digits are enough to get
  // the same double back.
  c.rhoIntercept = 1.0 / 3.0;
  return c;
}

// The record of the reader tables: each value the writer writes for it
// occurs once in its text, so that an edit hits one place.
QuorvelConfiguration TableRecord()
{
  QuorvelConfiguration c;
  c.rhoIntercept = 0.0012;
  c.rhoSlope = 0.000792;
  c.rhoQCT1 = 0.2;
  c.rhoQCT2 = 0.8;
  c.a_CalibrationCorrection = 0.01;
  c.b_CalibrationCorrection = 0.95;
  c.a_RhoQCTLessThanRhoQCT1 = 0.02;
  c.b_RhoQCTLessThanRhoQCT1 = 0.91;
  c.a_RhoQCTBetweenRhoQCT1AndRhoQCT2 = 0.03;
  c.b_RhoQCTBetweenRhoQCT1AndRhoQCT2 = 0.92;
  c.a_RhoQCTBiggerThanRhoQCT2 = 0.04;
  c.b_RhoQCTBiggerThanRhoQCT2 = 0.93;
  c.a_rhoWet = 0.6;
  // The Poisson ratio keeps its default of 0.3 too, so edits name the attribute as well as the
  // number, as in Rho1="0.3".
  c.rho1 = 0.3;
  c.rho2 = 0.9;
  c.a_OneInterval = 0;
  c.b_OneInterval = 6850;
  c.c_OneInterval = 1.49;
  c.a_RhoLessThanRho1 = 1;
  c.b_RhoLessThanRho1 = 2000;
  c.c_RhoLessThanRho1 = 1.2;
  c.a_RhoBetweenRho1andRho2 = 2;
  c.b_RhoBetweenRho1andRho2 = 5000;
  c.c_RhoBetweenRho1andRho2 = 1.4;
  c.a_RhoBiggerThanRho2 = 3;
  c.b_RhoBiggerThanRho2 = 7000;
  c.c_RhoBiggerThanRho2 = 1.6;
  c.minElasticity = 1;
  c.maxElasticity = 30000;
  return c;
}

// What the writer writes for `record` (lines end in "\r").
std::string WriterText(const QuorvelConfiguration& record)
{
  // The file exists only during this call: its text is read back and returned before the folder is
  // removed. Going through the real writer keeps the test input in step with the format it
  // produces.
  TempFolder folder;
  const std::string path = folder.Path("written.xml");
  EXPECT_EQ(QuorvelWriteConfigurationXML(record, path.c_str()), 0);
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One change of a text: every `from` becomes `to`; with `until`, each text
// from `from` to the end of the next `until` does.
struct Edit
{
  std::string from;
  std::string to;
  // When empty, only `from` itself is replaced; otherwise the span up to and including the next
  // `until` goes, which is how a whole element is taken out.
  std::string until;
};

// The edits run one after the other, each on the result of those before it. An edit may therefore
// work on text that an earlier one put in, and the order in a row counts.
std::string Edited(std::string text, const std::vector<Edit>& edits)
{
  for (const Edit& edit : edits) {
    std::size_t at = text.find(edit.from);
    // A text that is not found fails the test. Otherwise a change in the writer's layout would
    // leave the file unedited and the case would check nothing.
    EXPECT_NE(at, std::string::npos) << edit.from;
    while (at != std::string::npos) {
      std::size_t end = at + edit.from.size();
      if (!edit.until.empty()) {
        end = text.find(edit.until, at);
        EXPECT_NE(end, std::string::npos) << edit.until;
        // Without a closing text the rest of the file is replaced, which keeps the loop going to
        // its end after the failure is noted.
        end = end == std::string::npos ? text.size() : end + edit.until.size();
      }
      text.replace(at, end - at, edit.to);
      // The search goes on behind the inserted text. Many replacements contain their own `from`,
      // such as "<YOUNGMODULE" with an element put before it, and would otherwise be found again
      // without end.
      at = text.find(edit.from, at + edit.to.size());
    }
  }
  return text;
}

// The writer's file of TableRecord with `edits`.
std::string TableFile(const std::vector<Edit>& edits)
{
  // The writer runs once, on the first call; Edited takes its text by value, so each case starts
  // from the same unedited file.
  static const std::string written = WriterText(TableRecord());
  return Edited(written, edits);
}

std::string Repeated(const std::string& text, int times)
{
  // Serves the row with 100000 nested elements, a depth at which a reader that called itself for
  // each level could run out of stack.
  std::string all;
  for (int i = 0; i < times; ++i) {
    all += text;
  }
  return all;
}

// Looks the member up in the field table, so one table can hold expectations for int and double
// members alike. A misspelt name is reported as a test failure, and the 0 only lets the caller go
// on.
double Member(const QuorvelConfiguration& c, const std::string& name)
{
  std::size_t count = 0;
  const QuorvelConfigurationField* fields = QuorvelConfigurationFields(&count);
  for (std::size_t i = 0; i < count; ++i) {
    if (name == fields[i].name) {
      return QuorvelGetField(c, fields[i]);
    }
  }
  ADD_FAILURE() << "no member " << name;
  return 0;
}

std::string ConfigurationXML(const std::string& version, const std::string& body)
{
  return "<?xml version=\"1.0\"?>\n<CONFIGURATION Version=\"" + version + "\">" + body +
         "</CONFIGURATION>\n";
}

} // namespace

// Fixes the values of a fresh record. Other tests rely on them, because a record kept after a
// refusal is compared with a default one, and several rows name a default as the value used.
TEST(QuorvelConfigurationTest, DefaultsMatchTheTable)
{
  QuorvelConfiguration c;
  std::size_t count = 0;
  QuorvelConfigurationFields(&count);
  // The 31 members named by the legacy order, and seven that it lacks: the wet conversion's flag
  // and factor, the two elasticity bounds, the Poisson ratio, the place of the bounds and the
  // density output.
  EXPECT_EQ(count, 38u);
  EXPECT_EQ(c.m_IntegrationSteps, 4);
  EXPECT_DOUBLE_EQ(c.m_PoissonRatio, 0.3);
  EXPECT_DOUBLE_EQ(c.minElasticity, 0.000001);
  EXPECT_DOUBLE_EQ(c.maxElasticity, 1000000);
  EXPECT_EQ(c.rhoSlope, 1);
  EXPECT_EQ(c.a_rhoWet, 1);
  EXPECT_EQ(c.c_RhoBiggerThanRho2, 1);
  EXPECT_EQ(c.a_RhoBiggerThanRho2, 0);
  // The default is 0, while a legacy load with modality 0 sets 1, so the two ways to a record
  // differ here.
  EXPECT_EQ(c.m_DensityOutput, 0);
}

TEST(QuorvelConfigurationTest, XMLWrittenAndReadBackGivesEveryMemberInAnyLocale)
{
  TempFolder folder;
  std::string path = folder.Path("conf.xml");
  QuorvelConfiguration written = Distinct();
  // Where this locale is installed, the C library reads and prints numbers with a decimal comma,
  // so a writer or reader that followed it would spoil the values. Where it is not, setlocale
  // changes nothing and the round trip runs as usual.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  ASSERT_EQ(QuorvelWriteConfigurationXML(written, path.c_str()), 0);
  QuorvelConfiguration read;
  EXPECT_EQ(QuorvelReadConfigurationXML(path.c_str(), read), 0);
  // Put back before the checks, so that the tests after this one run with the decimal point again.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_TRUE(QuorvelConfigurationEqual(read, written));
  // Only the file itself is left in the folder (no temporary).
  EXPECT_EQ(folder.Files().size(), 1u);

  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Sixteen digits and a decimal point, although the file was written under the other locale.
  EXPECT_NE(text.find("0.3333333333333333"), std::string::npos);
  EXPECT_NE(text.find("RhoUsage=\"rhoWet\""), std::string::npos);
  // The writer ends its lines with "\r" alone. The line numbers expected in the messages below
  // count those ends.
  EXPECT_EQ(text.find('\n'), std::string::npos);

  // Selectors read back in canonical form.
  written.rhoCalibrationCorrectionType = 5;
  // The file holds a word, not the number: any 5 can come back only as one of the two values the
  // words stand for, here 1 for three intervals.
  ASSERT_EQ(QuorvelWriteConfigurationXML(written, path.c_str()), 0);
  ASSERT_EQ(QuorvelReadConfigurationXML(path.c_str(), read), 0);
  EXPECT_EQ(read.rhoCalibrationCorrectionType, 1);
}

// Each row is a slip in a writer-made file: refused with its reason (the
// record then stays as it was, the wet conversion off), or read with the
// warning it gives (none at all when empty) and the members it sets.
TEST(QuorvelConfigurationTest, XMLSlipsInAWriterMadeFileAreRefusedOrWarnedAbout)
{
  // One slip and what must follow from it. A row may have both a reason and a warning, since a
  // refused file can first be warned about, as with the misspelt law element.
  struct Row
  {
    const char* name;
    std::vector<Edit> edits;
    std::string reason;  // the refusal; empty: the file is read
    std::string warning; // follows "Configuration file \"<path>\""
    // Member names with the exact values expected after a successful read; a refused row leaves it
    // empty.
    std::vector<std::pair<const char*, double>> record;
  };
  // Includes the attribute that follows, because the correction element has an
  // IntervalsType="SINGLE" of its own. The longer text hits the law's selector alone.
  const std::string single = "IntervalsType=\"SINGLE\" MaxElasticity";
  const Edit threeLaw = { single, "IntervalsType=\"THREE\" MaxElasticity" };
  // The flag starts as false in the table record, so rows that need the correction's elements must
  // switch it on first. While it is off, their absence brings a warning at most.
  const Edit correctionOn = { "ROCalibrationCorrectionIsActive=\"false\"",
                              "ROCalibrationCorrectionIsActive=\"true\"" };
  // Starts with the element's name to reach the correction's selector and leave the law's as it
  // is.
  const Edit correctionThree = { "CORRECTION_OF_CALIBRATION IntervalsType=\"SINGLE\"",
                                 "CORRECTION_OF_CALIBRATION IntervalsType=\"THREE\"" };
  // Switches the file to the older naming, in which the density limits are RhoAsh1 and RhoAsh2.
  // The writer's file still has Rho1 and Rho2, so this edit alone leaves the names at odds with
  // the version.
  const Edit version1 = { "Version=\"2\"", "Version=\"1\"" };
  // The law element exactly as the writer puts it for the table record. Rows use it both to take
  // the element out and to put it back in the wrong place.
  const std::string law = "<DENSITY_SINGLE_INTERVAL a=\"0\" b=\"6850\" c=\"1.49\"/>";
  const std::string versionRule =
    "a file with Version=\"2\" names the limit \"Rho1\", one without it \"RhoAsh1\"";
  const std::string wordsOfFlags = ": the accepted words are \"false\" and \"true\"";
  const std::vector<Row> rows = {
    // The file as written, with the words the writer writes.
    { "as written", {}, "", "", { { "rhoSlope", 0.000792 }, { "c_OneInterval", 1.49 } } },
    { "the other words",
      { threeLaw,
        correctionOn,
        correctionThree,
        { "ROWetConversionIsActive=\"false\"", "ROWetConversionIsActive=\"true\"" },
        { "CalculationModality=\"HU\"", "CalculationModality=\"E\"" },
        { "ElasticityBoundsOnIntegration=\"false\"", "ElasticityBoundsOnIntegration=\"true\"" },
        { "RhoUsage=\"rhoQCT\"", "RhoUsage=\"rhoWet\"" } },
      "",
      "",
      { { "densityIntervalsNumber", 1 },
        { "rhoCalibrationCorrectionIsActive", 1 },
        { "rhoCalibrationCorrectionType", 1 },
        { "rhoWetConversionIsActive", 1 },
        { "m_YoungModuleCalculationModality", 1 },
        { "m_ElasticityBoundsOnInteg", 1 },
        { "m_DensityOutput", 2 } } },
    { "rhoAsh", { { "\"rhoQCT\"", "\"rhoAsh\"" } }, "", "", { { "m_DensityOutput", 1 } } },
    // Elements misspelled, mis-cased, misplaced or missing.
    { "misspelled law element",
      { { "<DENSITY_SINGLE_INTERVAL ", "<DENSITY_SINGLE_INTERVALL " } },
      "The file holds no element DENSITY_SINGLE_INTERVAL inside DENSITY_ELASTICITY_RELATIONSHIP, "
      "which the selected law (IntervalsType \"SINGLE\") needs",
      ": element \"DENSITY_SINGLE_INTERVALL\" on line 17 is not known and is not read",
      {} },
    { "lower-case calibration",
      { { "CT_DENSITOMETRIC_CALIBRATION", "ct_densitometric_calibration" } },
      "Element \"ct_densitometric_calibration\" on line 4 is not read: its name is "
      "\"CT_DENSITOMETRIC_CALIBRATION\", in this letter case, inside CONFIGURATION",
      "",
      {} },
    { "mixed-case law section",
      { { "DENSITY_ELASTICITY_RELATIONSHIP", "Density_Elasticity_Relationship" } },
      "Element \"Density_Elasticity_Relationship\" on line 16 is not read: its name is "
      "\"DENSITY_ELASTICITY_RELATIONSHIP\", in this letter case, inside CONFIGURATION",
      "",
      {} },
    { "law element under the root",
      { { law, "" }, { "<YOUNGMODULE", law + "<YOUNGMODULE" } },
      "Element \"DENSITY_SINGLE_INTERVAL\" on line 24 is not read inside CONFIGURATION: its place "
      "is inside DENSITY_ELASTICITY_RELATIONSHIP",
      "",
      {} },
    { "limits inside the correction",
      { { "<DENSITY_LIMITS Rho1=\"0.3\" Rho2=\"0.9\"/>", "" },
        { "<CALIBRATION_LIMITS",
          "<DENSITY_LIMITS Rho1=\"0.3\" Rho2=\"0.9\"/><CALIBRATION_LIMITS" } },
      "Element \"DENSITY_LIMITS\" on line 8 is not read inside CORRECTION_OF_CALIBRATION: its "
      "place is inside DENSITY_ELASTICITY_RELATIONSHIP",
      "",
      {} },
    { "no law section",
      { { "<DENSITY_ELASTICITY_RELATIONSHIP", "", "</DENSITY_ELASTICITY_RELATIONSHIP>" } },
      "The file holds no element DENSITY_ELASTICITY_RELATIONSHIP, which gives the "
      "density-elasticity law",
      "",
      {} },
    { "no calibration",
      { { "<CT_DENSITOMETRIC_CALIBRATION", "", "/>" } },
      "The file holds no element CT_DENSITOMETRIC_CALIBRATION, which gives the densitometric "
      "calibration",
      "",
      {} },
    { "empty root",
      { { "<CONFIGURATION Version=\"2\">", "<CONFIGURATION Version=\"2\"/>", "</CONFIGURATION>" } },
      "The file holds no element CT_DENSITOMETRIC_CALIBRATION, which gives the densitometric "
      "calibration",
      "",
      {} },
    { "three-interval law without its limits",
      { threeLaw, { "<DENSITY_LIMITS", "", "/>" } },
      "The file holds no element DENSITY_LIMITS inside DENSITY_ELASTICITY_RELATIONSHIP, which the "
      "selected law (IntervalsType \"THREE\") needs",
      "",
      {} },
    { "active correction without its section",
      { correctionOn, { "<CORRECTION_OF_CALIBRATION", "", "</CORRECTION_OF_CALIBRATION>" } },
      "The file holds no element CORRECTION_OF_CALIBRATION, which the active correction "
      "(ROCalibrationCorrectionIsActive \"true\") needs",
      "",
      {} },
    { "active three-interval correction without its limits",
      { correctionOn, correctionThree, { "<CALIBRATION_LIMITS", "", "/>" } },
      "The file holds no element CALIBRATION_LIMITS inside CORRECTION_OF_CALIBRATION, which the "
      "selected correction (IntervalsType \"THREE\") needs",
      "",
      {} },
    { "unknown element",
      { { "<YOUNGMODULE", "<NOTES by=\"me\"/><YOUNGMODULE" } },
      "",
      ": element \"NOTES\" on line 24 is not known and is not read",
      { { "m_IntegrationSteps", 4 } } },
    { "no optional advanced section",
      { { "<ADVANCED", "", "/>" } },
      "",
      " has no element ADVANCED: RhoUsage \"rhoAsh\", PoissonRatio 0.25 and "
      "ElasticityBoundsOnIntegration \"false\" are used",
      { { "m_PoissonRatio", 0.25 }, { "m_DensityOutput", 1 } } },
    { "no optional integration section",
      { { "<YOUNGMODULE", "", "/>" } },
      "",
      " has no element YOUNGMODULE: CalculationModality \"HU\" and StepsNumber 6 are used",
      { { "m_IntegrationSteps", 6 } } },
    { "no wet conversion section",
      { { "<RO_WET_CONVERSION", "", "/>" } },
      "",
      " has no element RO_WET_CONVERSION: the wet conversion is off",
      { { "rhoWetConversionIsActive", 0 }, { "a_rhoWet", 1 } } },
    { "no correction section, correction off",
      { { "<CORRECTION_OF_CALIBRATION", "", "</CORRECTION_OF_CALIBRATION>" } },
      "",
      " has no element CORRECTION_OF_CALIBRATION: the correction is off and keeps its "
      "coefficients",
      { { "a_CalibrationCorrection", 0 }, { "rhoQCT1", 0 } } },
    // Selector and flag words.
    { "IntervalsType single",
      { { single, "IntervalsType=\"single\" MaxElasticity" } },
      "Attribute \"IntervalsType\" of element \"DENSITY_ELASTICITY_RELATIONSHIP\" on line 16 is "
      "\"single\": the accepted words are \"SINGLE\" and \"THREE\"",
      "",
      {} },
    { "correction IntervalsType while off",
      { { "CORRECTION_OF_CALIBRATION IntervalsType=\"SINGLE\"",
          "CORRECTION_OF_CALIBRATION IntervalsType=\"3\"" } },
      "Attribute \"IntervalsType\" of element \"CORRECTION_OF_CALIBRATION\" on line 6 is \"3\": "
      "the accepted words are \"SINGLE\" and \"THREE\"",
      "",
      {} },
    { "correction TRUE",
      { { "ROCalibrationCorrectionIsActive=\"false\"",
          "ROCalibrationCorrectionIsActive=\"TRUE\"" } },
      "Attribute \"ROCalibrationCorrectionIsActive\" of element \"CT_DENSITOMETRIC_CALIBRATION\" "
      "on line 4 is \"TRUE\"" +
        wordsOfFlags,
      "",
      {} },
    { "correction 1",
      { { "ROCalibrationCorrectionIsActive=\"false\"", "ROCalibrationCorrectionIsActive=\"1\"" } },
      "Attribute \"ROCalibrationCorrectionIsActive\" of element \"CT_DENSITOMETRIC_CALIBRATION\" "
      "on line 4 is \"1\"" +
        wordsOfFlags,
      "",
      {} },
    { "wet conversion yes",
      { { "ROWetConversionIsActive=\"false\"", "ROWetConversionIsActive=\"yes\"" } },
      "Attribute \"ROWetConversionIsActive\" of element \"RO_WET_CONVERSION\" on line 14 is "
      "\"yes\"" +
        wordsOfFlags,
      "",
      {} },
    { "bounds on integration TRUE",
      { { "ElasticityBoundsOnIntegration=\"false\"", "ElasticityBoundsOnIntegration=\"TRUE\"" } },
      "Attribute \"ElasticityBoundsOnIntegration\" of element \"ADVANCED\" on line 26 is "
      "\"TRUE\"" +
        wordsOfFlags,
      "",
      {} },
    { "modality e",
      { { "CalculationModality=\"HU\"", "CalculationModality=\"e\"" } },
      "Attribute \"CalculationModality\" of element \"YOUNGMODULE\" on line 24 is \"e\": the "
      "accepted words are \"HU\" and \"E\"",
      "",
      {} },
    { "RhoUsage RhoWet",
      { { "RhoUsage=\"rhoQCT\"", "RhoUsage=\"RhoWet\"" } },
      "Attribute \"RhoUsage\" of element \"ADVANCED\" on line 26 is \"RhoWet\": the accepted "
      "words are \"rhoQCT\", \"rhoAsh\" and \"rhoWet\"",
      "",
      {} },
    // Absent attributes: refused where the selected computation uses them.
    { "RoSlope",
      { { "ROSlope=", "RoSlope=" } },
      "Element \"CT_DENSITOMETRIC_CALIBRATION\" on line 4 has no attribute \"ROSlope\" (it has "
      "\"RoSlope\", in another letter case), which the calibration needs",
      ": attribute \"RoSlope\" of element \"CT_DENSITOMETRIC_CALIBRATION\" on line 4 is not known "
      "and is not read (the known attribute is \"ROSlope\", in this letter case)",
      {} },
    { "C of the selected law",
      { { "c=\"1.49\"", "C=\"1.49\"" } },
      "Element \"DENSITY_SINGLE_INTERVAL\" on line 17 has no attribute \"c\" (it has \"C\", in "
      "another letter case), which the selected law (IntervalsType \"SINGLE\") needs",
      "",
      {} },
    { "no PoissonRatio",
      { { " PoissonRatio=\"0.3\"", "" } },
      "Element \"ADVANCED\" on line 26 has no attribute \"PoissonRatio\", which the material cards "
      "need",
      "",
      {} },
    { "no StepsNumber",
      { { " StepsNumber=\"4\"", "" } },
      "Element \"YOUNGMODULE\" on line 24 has no attribute \"StepsNumber\", which the integration "
      "needs",
      "",
      {} },
    { "no law selector",
      { { single, "MaxElasticity" } },
      "Element \"DENSITY_ELASTICITY_RELATIONSHIP\" on line 16 has no attribute \"IntervalsType\", "
      "which selects the density-elasticity law",
      "",
      {} },
    { "no coefficient of the active correction",
      { correctionOn, { "b=\"0.95\"", "" } },
      "Element \"CALIBRATION_SINGLE_INTERVAL\" on line 7 has no attribute \"b\", which the "
      "selected correction (IntervalsType \"SINGLE\") needs",
      "",
      {} },
    { "no limit of the selected law",
      { threeLaw, { " Rho2=\"0.9\"", "" } },
      "Element \"DENSITY_LIMITS\" on line 18 has no attribute \"Rho2\" (nor \"RhoAsh2\"), which "
      "the "
      "selected law (IntervalsType \"THREE\") needs",
      "",
      {} },
    // Not used: today's rule, with its warning.
    { "C of a law not selected",
      { { "c=\"1.2\"", "C=\"1.2\"" } },
      "",
      ": element \"DENSITY_INTERVAL_1\" on line 19 has no attribute \"c\" (it has \"C\", in "
      "another letter case); 0 is used",
      { { "c_RhoLessThanRho1", 0 }, { "c_OneInterval", 1.49 } } },
    { "no MaxElasticity",
      { { " MaxElasticity=\"30000\"", "" } },
      "",
      ": element \"DENSITY_ELASTICITY_RELATIONSHIP\" on line 16 has no attribute "
      "\"MaxElasticity\"; 1000000 is used",
      { { "maxElasticity", 1000000 } } },
    { "no MinElasticity",
      { { " MinElasticity=\"1\"", "" } },
      "",
      ": element \"DENSITY_ELASTICITY_RELATIONSHIP\" on line 16 has no attribute "
      "\"MinElasticity\"; 0 is used",
      { { "minElasticity", 0 } } },
    { "no correction flag",
      { { "ROCalibrationCorrectionIsActive=\"false\" ", "" } },
      "",
      ": element \"CT_DENSITOMETRIC_CALIBRATION\" on line 4 has no attribute "
      "\"ROCalibrationCorrectionIsActive\"; \"false\" is used",
      { { "rhoCalibrationCorrectionIsActive", 0 } } },
    { "no RhoUsage",
      { { " RhoUsage=\"rhoQCT\"", "" } },
      "",
      ": element \"ADVANCED\" on line 26 has no attribute \"RhoUsage\"; the density output stays "
      "\"rhoAsh\"",
      { { "m_DensityOutput", 1 } } },
    { "unknown attribute",
      { { " PoissonRatio", " Units=\"MPa\" PoissonRatio" } },
      "",
      ": attribute \"Units\" of element \"ADVANCED\" on line 26 is not known and is not read",
      { { "m_PoissonRatio", 0.3 } } },
    // Given twice: the later one wins.
    { "integration given twice",
      { { "<ADVANCED", "<YOUNGMODULE CalculationModality=\"E\" StepsNumber=\"7\"/><ADVANCED" } },
      "",
      ": element \"YOUNGMODULE\" is given on lines 24 and 26: the later one is read",
      { { "m_IntegrationSteps", 7 }, { "m_YoungModuleCalculationModality", 1 } } },
    { "integration given three times",
      { { "<ADVANCED",
          "<YOUNGMODULE CalculationModality=\"E\" StepsNumber=\"7\"/>\r<YOUNGMODULE "
          "CalculationModality=\"HU\" StepsNumber=\"9\"/>\r<ADVANCED" } },
      "",
      ": element \"YOUNGMODULE\" is given on lines 24, 26 and 27: the last one is read",
      { { "m_IntegrationSteps", 9 }, { "m_YoungModuleCalculationModality", 0 } } },
    { "law element inside an unknown one",
      { { law, "<EXTRA>" + law + "</EXTRA>" } },
      "Element \"DENSITY_SINGLE_INTERVAL\" on line 17 is not read inside EXTRA: its place is "
      "inside DENSITY_ELASTICITY_RELATIONSHIP",
      ": element \"EXTRA\" on line 17 is not known and is not read",
      {} },
    { "deeply nested unknown elements",
      { { "<YOUNGMODULE",
          Repeated("<DEEP>", 100000) + Repeated("</DEEP>", 100000) + "<YOUNGMODULE" } },
      "",
      ": element \"DEEP\" on line 24 is not known and is not read",
      { { "m_IntegrationSteps", 4 } } },
    // The version rule of the density limits.
    { "version 1 with RhoAsh1 and RhoAsh2",
      { version1, threeLaw, { "Rho1=\"0.3\" Rho2=\"0.9\"", "RhoAsh1=\"1.5\" RhoAsh2=\"2.5\"" } },
      "",
      "",
      { { "rho1", 1.5 }, { "rho2", 2.5 } } },
    { "version 1 with Rho1 and Rho2 only",
      { version1, threeLaw },
      "",
      ": element \"DENSITY_LIMITS\" on line 18: \"Rho1\" is read, though " + versionRule,
      { { "rho1", 0.3 }, { "rho2", 0.9 } } },
    { "no version, both pairs equal",
      { { " Version=\"2\"", "" }, threeLaw, { "Rho1=\"0.3\"", "Rho1=\"0.3\" RhoAsh1=\"0.3\"" } },
      "",
      ": element \"DENSITY_LIMITS\" on line 18: \"Rho2\" is read, though a file with Version=\"2\" "
      "names the limit \"Rho2\", one without it \"RhoAsh2\"",
      { { "rho1", 0.3 }, { "rho2", 0.9 } } },
    { "version 1 with both pairs differing",
      { version1, threeLaw, { "Rho1=\"0.3\"", "Rho1=\"0.3\" RhoAsh1=\"0.5\"" } },
      "Element \"DENSITY_LIMITS\" on line 18 gives \"RhoAsh1\" 0.5 and \"Rho1\" 0.3: " +
        versionRule + "; give one of them",
      "",
      {} },
    { "version 2 with RhoAsh1 of a law not selected",
      { { "Rho1=\"0.3\"", "RhoAsh1=\"9\"" } },
      "",
      ": element \"DENSITY_LIMITS\" on line 18 has no attribute \"Rho1\" (it has \"RhoAsh1\": " +
        versionRule + "); 0 is used",
      { { "rho1", 0 }, { "rho2", 0.9 } } },
    // Numbers.
    { "underflow",
      { { "ROSlope=\"0.000792\"", "ROSlope=\"1e-400\"" } },
      "Attribute \"ROSlope\" of element \"CT_DENSITOMETRIC_CALIBRATION\" on line 4 is out of "
      "range: \"1e-400\" is not 0 but too close to 0 for a double",
      "",
      {} },
    { "overflow",
      { { "ROSlope=\"0.000792\"", "ROSlope=\"1e999\"" } },
      "Attribute \"ROSlope\" of element \"CT_DENSITOMETRIC_CALIBRATION\" on line 4 is out of "
      "range: \"1e999\" is too large for a double",
      "",
      {} },
    { "subnormal",
      { { "ROSlope=\"0.000792\"", "ROSlope=\"1e-310\"" } },
      "",
      "",
      { { "rhoSlope", 1e-310 } } },
    { "zero written small",
      { { "ROIntercept=\"0.0012\"", "ROIntercept=\"0e-400\"" } },
      "",
      "",
      { { "rhoIntercept", 0 } } },
    // Poisson's ratio within (-1, 0.5).
    { "Poisson -1.5",
      { { "PoissonRatio=\"0.3\"", "PoissonRatio=\"-1.5\"" } },
      "PoissonRatio must be above -1 and below 0.5, not -1.5",
      "",
      {} },
    { "Poisson -1",
      { { "PoissonRatio=\"0.3\"", "PoissonRatio=\"-1\"" } },
      "PoissonRatio must be above -1 and below 0.5, not -1",
      "",
      {} },
    { "Poisson 0.5",
      { { "PoissonRatio=\"0.3\"", "PoissonRatio=\"0.5\"" } },
      "PoissonRatio must be above -1 and below 0.5, not 0.5",
      "",
      {} },
    { "Poisson 0.49",
      { { "PoissonRatio=\"0.3\"", "PoissonRatio=\"0.49\"" } },
      "",
      "",
      { { "m_PoissonRatio", 0.49 } } },
    { "Poisson -0.99",
      { { "PoissonRatio=\"0.3\"", "PoissonRatio=\"-0.99\"" } },
      "",
      "",
      { { "m_PoissonRatio", -0.99 } } },
    // The parser's first message, where it is.
    { "not well-formed",
      { { "<YOUNGMODULE CalculationModality", "<YOUNGMODULE <CalculationModality" } },
      "The file is not well-formed XML (Errors while parsing XML file): line 24, column 16: "
      "unterminated start tag 'YOUNGMODULE'",
      "",
      {} },
  };
  TempFolder folder;
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The index gives each row a file of its own, so a message naming the path can only belong to
    // that row.
    const std::string path =
      folder.File("row" + std::to_string(index++) + ".xml", TableFile(row.edits));
    // These values differ from the defaults and from the file, so a member that was kept can be
    // told from one that was read or reset. Without the ADVANCED element, for example, the ratio
    // must stay 0.25, neither the default nor the file's 0.3.
    QuorvelConfiguration before;
    before.m_PoissonRatio = 0.25;
    before.m_IntegrationSteps = 6;
    before.m_DensityOutput = 1;
    // Switched on so that the rows can show it going off, which happens both on a refusal and when
    // the wet conversion element is missing.
    before.rhoWetConversionIsActive = 1;
    QuorvelConfiguration c = before;
    std::string reason;
    // Made anew for each row just before the load, so messages of earlier rows cannot satisfy or
    // break its checks.
    ruvoTestLog log;
    const int result = QuorvelReadConfigurationXML(path.c_str(), c, &reason);
    // Checked ahead of the refusal branch, because a refused row can expect a warning too.
    if (!row.warning.empty()) {
      // The closing line end pins the end of the message, so words added after the expected ones
      // fail the check.
      EXPECT_TRUE(log.Contains("Configuration file \"" + path + "\"" + row.warning + "\n"))
        << log.Text();
    }
    if (!row.reason.empty()) {
      EXPECT_EQ(result, 1);
      // Compared as a whole: the caller's reason is the bare sentence, whereas the logged error
      // must name the file as well.
      EXPECT_EQ(reason, row.reason);
      EXPECT_TRUE(log.Contains("Error") && log.Contains(path)) << log.Text();
      // The one difference a refusal may make to this record. All other members are compared with
      // what they were before the load.
      before.rhoWetConversionIsActive = 0;
      EXPECT_TRUE(QuorvelConfigurationEqual(c, before));
      continue;
    }
    EXPECT_EQ(result, 0) << log.Text();
    EXPECT_FALSE(log.Contains("Error")) << log.Text();
    if (row.warning.empty()) {
      // An empty warning in a row means that no warning at all may appear, not merely that none is
      // expected.
      EXPECT_FALSE(log.Contains("Warning")) << log.Text();
    }
    for (const auto& member : row.record) {
      // Exact equality holds because the expected literal and the text in the file are the same
      // decimal number.
      EXPECT_EQ(Member(c, member.first), member.second) << member.first;
    }
  }
}

// A limit given under both names, one of them not a number: the refusal
// names that text only, not a value of 0 it never had.
TEST(QuorvelConfigurationTest, XMLLimitThatIsNotANumberIsNotComparedWithItsOtherName)
{
  TempFolder folder;
  // Version 1 with the three-interval law makes RhoAsh1 the expected name and puts the limits to
  // use. Both names are present, so a reader that took "abc" as 0 would report a conflict with
  // 0.3.
  const std::string path =
    folder.File("limits.xml",
                TableFile({ { "Version=\"2\"", "Version=\"1\"" },
                            { "IntervalsType=\"SINGLE\" MaxElasticity",
                              "IntervalsType=\"THREE\" MaxElasticity" },
                            { "Rho1=\"0.3\"", "Rho1=\"0.3\" RhoAsh1=\"abc\"" } }));
  QuorvelConfiguration c;
  std::string reason;
  ruvoTestLog log;
  EXPECT_EQ(QuorvelReadConfigurationXML(path.c_str(), c, &reason), 1);
  EXPECT_EQ(reason,
            "Attribute \"RhoAsh1\" of element \"DENSITY_LIMITS\" on line 18 is not a number: "
            "\"abc\"");
  EXPECT_FALSE(log.Contains("give one of them")) << log.Text();
}

TEST(QuorvelConfigurationTest, XMLFailuresNameTheFileAndKeepTheRecord)
{
  TempFolder folder;
  struct Case
  {
    const char* name;
    std::string content;
    const char* problem;
  };
  // Switches the conversion on inside a file whose version is refused. The flag must be 0
  // afterwards, which shows that nothing from the body was taken over.
  const std::string wet = "<RO_WET_CONVERSION a=\"2\" ROWetConversionIsActive=\"true\"/>";
  // The cases fail at different stages: parsing, root element, version, document type, a single
  // number, and the check of the finished record. Each must name the file and leave the record in
  // the same state.
  const std::vector<Case> cases = {
    { "broken.xml", "<CONFIGURATION Version=\"2\"><YOUNGMODULE", "Errors while parsing" },
    { "root.xml", "<OTHER Version=\"2\"/>", "Wrong check root node" },
    { "version.xml", ConfigurationXML("2.0", wet), "version:2.0" },
    { "number.xml",
      TableFile({ { "PoissonRatio=\"0.3\"", "PoissonRatio=\"abc\"" } }),
      "PoissonRatio" },
    { "steps.xml", TableFile({ { "StepsNumber=\"4\"", "StepsNumber=\"0\"" } }), "StepsNumber" },
    { "wet.xml",
      TableFile({ { "ROWetConversionIsActive=\"false\" a=\"0.6\"",
                    "ROWetConversionIsActive=\"true\" a=\"0\"" } }),
      "wet" },
    { "doctype.xml",
      "<?xml version=\"1.0\"?><!DOCTYPE CONFIGURATION SYSTEM \"file:///etc/passwd\">"
      "<CONFIGURATION Version=\"2\"/>",
      "document type" },
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::string path = folder.File(test.name, test.content);
    QuorvelConfiguration c;
    // On before the load, so the 0 expected below is the effect of the failed read.
    c.rhoWetConversionIsActive = 1;
    c.m_PoissonRatio = 0.4;
    c.m_DensityOutput = 2;
    ruvoTestLog log;
    EXPECT_EQ(QuorvelReadConfigurationXML(path.c_str(), c), 1);
    EXPECT_TRUE(log.Contains(path)) << log.Text();
    EXPECT_TRUE(log.Contains(test.problem)) << log.Text();
    EXPECT_EQ(c.rhoWetConversionIsActive, 0);
    EXPECT_EQ(c.m_PoissonRatio, 0.4);
    EXPECT_EQ(c.m_DensityOutput, 2);
    // Never set by this test, so 4 is the default and must survive the case that offers 0 steps.
    EXPECT_EQ(c.m_IntegrationSteps, 4);
  }
  QuorvelConfiguration c;
  ruvoTestLog log;
  // Only the path is formed and no file is made, so the failure comes from opening it; the message
  // still has to name the path.
  std::string missing = folder.Path("missing.xml");
  EXPECT_EQ(QuorvelReadConfigurationXML(missing.c_str(), c), 1);
  EXPECT_TRUE(log.Contains(missing));
}

// The wet factor is used only while the conversion is on: off, any factor
// (or none) is valid and reads without a warning.
TEST(QuorvelConfigurationTest, XMLWetFactorIsCheckedOnlyWhileTheConversionIsOn)
{
  TempFolder folder;
  struct Case
  {
    const char* name;
    const char* attributes;
    bool accepted;
    int active;
    // The factor expected afterwards. An accepted file gives its own value, or 0 when the
    // attribute is absent. A refused one puts back 1, not the 0.7 the record had before.
    double factor;
  };
  // With the conversion off, a factor of 0, -2 or none is accepted. With it on, 0.5 passes while
  // 0, -1 and a missing factor, which counts as 0, are refused.
  const Case cases[] = {
    { "off-zero.xml", "a=\"0\" ROWetConversionIsActive=\"false\"", true, 0, 0 },
    { "off-missing.xml", "ROWetConversionIsActive=\"false\"", true, 0, 0 },
    { "off-negative.xml", "a=\"-2\" ROWetConversionIsActive=\"false\"", true, 0, -2 },
    { "on-half.xml", "a=\"0.5\" ROWetConversionIsActive=\"true\"", true, 1, 0.5 },
    { "on-zero.xml", "a=\"0\" ROWetConversionIsActive=\"true\"", false, 0, 1 },
    { "on-missing.xml", "ROWetConversionIsActive=\"true\"", false, 0, 1 },
    { "on-negative.xml", "a=\"-1\" ROWetConversionIsActive=\"true\"", false, 0, 1 },
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The edit swaps the whole element, from its name to "/>", so the attributes of the row are
    // the only ones it has.
    const std::string path =
      folder.File(test.name,
                  TableFile({ { "<RO_WET_CONVERSION ",
                                std::string("<RO_WET_CONVERSION ") + test.attributes + "/>",
                                "/>" } }));
    QuorvelConfiguration c;
    c.rhoWetConversionIsActive = 1;
    // Neither the default nor a factor of any row, so both reading and resetting show as a change.
    c.a_rhoWet = 0.7;
    ruvoTestLog log;
    const int result = QuorvelReadConfigurationXML(path.c_str(), c);
    // Both members are checked for refused files too, because a refusal resets the wet conversion
    // instead of keeping it.
    EXPECT_EQ(c.rhoWetConversionIsActive, test.active);
    EXPECT_EQ(c.a_rhoWet, test.factor);
    if (test.accepted) {
      EXPECT_EQ(result, 0);
      EXPECT_FALSE(log.Contains("Warning") || log.Contains("Error")) << log.Text();
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(log.Contains(path) && log.Contains("wet conversion")) << log.Text();
    }
  }
}

// Writes the same 32 values in two layouts, all on one line and one per line among comments, and
// expects equal records. It also pins what a legacy load keeps, what it derives and what it leaves
// in the folder.
TEST(QuorvelConfigurationTest, LegacyFileReadInAnyLayoutLeavesItsCleanedCopy)
{
  TempFolder folder;
  std::ostringstream one;
  std::ostringstream many;
  many << "# legacy configuration\n";
  for (int i = 1; i <= 32; ++i) {
    // Positions of the integer members, counted from 1: the correction's flag and type, the law
    // selector, the modality and the steps. A value such as 3.5 there would be refused.
    bool integer = i == 3 || i == 4 || i == 15 || i == 30 || i == 31;
    // Other positions get their own number plus a half, so a value that lands in the wrong member
    // shows: the 29th must arrive as 29.5. The 32nd is 32.5, which is read and dropped.
    std::string value =
      integer ? (i == 31 ? "6" : (i == 30 ? "0" : "1")) : std::to_string(i) + ".5";
    // Spaces and tabs take turns, since any white space may part the values.
    one << value << (i % 2 ? " " : "\t");
    many << value << "\n#comment " << i << "\n";
  }
  std::string onePath = folder.File("one.conf", one.str() + "\n");
  std::string manyPath = folder.File("many.conf", many.str());

  QuorvelConfiguration a;
  // The legacy form does not hold these three members, so the values set here must still be there
  // after the load.
  a.m_PoissonRatio = 0.2;
  a.maxElasticity = 9;
  a.rhoWetConversionIsActive = 1;
  // The values have a decimal point, so a reader that followed this locale would stop at the point
  // or refuse them.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  ASSERT_EQ(QuorvelReadLegacyConfiguration(onePath.c_str(), a, false), 0);
  std::setlocale(LC_NUMERIC, "C");
  QuorvelConfiguration b = a;
  // Spoiled on purpose: the second load has to bring back 1.5 for the two records to be equal.
  b.rhoIntercept = 0;
  ASSERT_EQ(QuorvelReadLegacyConfiguration(manyPath.c_str(), b, false), 0);
  EXPECT_TRUE(QuorvelConfigurationEqual(a, b));
  EXPECT_EQ(a.rhoIntercept, 1.5);
  EXPECT_EQ(a.c_RhoBiggerThanRho2, 29.5);
  EXPECT_EQ(a.m_YoungModuleCalculationModality, 0);
  EXPECT_EQ(a.m_IntegrationSteps, 6);
  // Derived from modality 0, HU, and not from a value in the file.
  EXPECT_EQ(a.m_DensityOutput, 1);
  EXPECT_EQ(a.m_PoissonRatio, 0.2);
  EXPECT_EQ(a.maxElasticity, 9);
  EXPECT_EQ(a.rhoWetConversionIsActive, 1);
  // Each load leaves the file without its comment lines beside it.
  std::ifstream cache(manyPath + ".Load.cache", std::ios::binary);
  std::string cached((std::istreambuf_iterator<char>(cache)), std::istreambuf_iterator<char>());
  EXPECT_EQ(cached.find('#'), std::string::npos);
  // The copy is split as the reader splits it: 32 tokens show that only comment lines were dropped
  // and no value was lost or joined to another.
  std::istringstream kept(cached);
  std::string token;
  int tokens = 0;
  while (kept >> token) {
    ++tokens;
  }
  EXPECT_EQ(tokens, 32);
  // The two configuration files and one cleaned copy for each; a temporary file left over would
  // raise the count.
  EXPECT_EQ(folder.Files().size(), 4u);

  // Written as XML and read back, the record is the same.
  std::string xml = folder.Path("converted.xml");
  ASSERT_EQ(QuorvelWriteConfigurationXML(a, xml.c_str()), 0);
  QuorvelConfiguration c;
  ASSERT_EQ(QuorvelReadConfigurationXML(xml.c_str(), c), 0);
  a.rhoWetConversionIsActive = 0; // the XML file carries it
  c.rhoWetConversionIsActive = 0;
  EXPECT_TRUE(QuorvelConfigurationEqual(a, c));
}

// Refuses four bad files and compares the record with a default one after each. A good file built
// from the same values shows that the slips alone cause the refusals.
TEST(QuorvelConfigurationTest, LegacyBadValuesFailNamingFileAndLeaveRecord)
{
  TempFolder folder;
  std::string values;
  // Builds the first 29 values. Indices 2, 3 and 14 count from 0 and are the integer members among
  // them, so each case adds only the modality, the steps and the dropped value.
  for (int i = 0; i < 29; ++i) {
    values += (i == 2 || i == 3 || i == 14) ? "0 " : "1.5 ";
  }
  struct Case
  {
    const char* name;
    std::string content;
    const char* problem;
  };
  // The second file has "x" as value 31, so the message must name the steps. In the third the "#"
  // follows a space, which makes it value 1 and not a comment. In the last, 0 steps parse well and
  // are refused by the check of the whole record.
  const std::vector<Case> cases = {
    { "empty.conf", "# only a comment\n\n", "holds no values" },
    { "text.conf", values + "1 x 0", "m_IntegrationSteps" },
    { "comment.conf", " # not a comment\n" + values + "1 4 0", "not a number" },
    { "steps.conf", values + "1 0 0", "StepsNumber" },
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::string path = folder.File(test.name, test.content);
    QuorvelConfiguration c;
    ruvoTestLog log;
    EXPECT_EQ(QuorvelReadLegacyConfiguration(path.c_str(), c, false), 1);
    EXPECT_TRUE(log.Contains(path)) << log.Text();
    EXPECT_TRUE(log.Contains(test.problem)) << log.Text();
    // Unlike a refused XML read, this one leaves the entire record alone, the wet conversion
    // included.
    EXPECT_TRUE(QuorvelConfigurationEqual(c, QuorvelConfiguration()));
  }
  std::string good = folder.File("good.conf", values + "1 4 0");
  QuorvelConfiguration c;
  EXPECT_EQ(QuorvelReadLegacyConfiguration(good.c_str(), c, false), 0);
  // The record check accepts the same values with 4 steps; the modality here is 1.
  EXPECT_EQ(c.m_DensityOutput, 0); // modality E gives rhoQCT
  QuorvelConfiguration d;
  // The file was never made, so opening it fails.
  EXPECT_EQ(QuorvelReadLegacyConfiguration(folder.Path("none.conf").c_str(), d, false), 1);
}

// Each row is a slip in a legacy file: refused with its reason (the record
// then stays as it was), or read with the warning it gives (none at all
// when empty) and the members it sets.
TEST(QuorvelConfigurationTest, LegacySlipsAreRefusedOrWarnedAbout)
{
  // The 32 values of a valid file, in file order, with the numbers of the table record used for
  // XML. The last one is read and dropped.
  const std::vector<std::string> values = {
    "0.0012", "0.000792", "0",    "0",   "0.2", "0.8",  "0.01", "0.95", "0.02", "0.91", "0.03",
    "0.92",   "0.04",     "0.93", "0",   "0.3", "0.9",  "0",    "6850", "1.49", "1",    "2000",
    "1.2",    "2",        "5000", "1.4", "3",   "7000", "1.6",  "0",    "4",    "0"
  };
  // The values with value n (from 1) changed, one line of text.
  auto text = [&](std::vector<std::pair<int, const char*>> changes) {
    std::vector<std::string> changed = values;
    for (const auto& change : changes) {
      // Rows count values from 1 as the messages do, so a change to value 4 goes to index 3.
      changed[change.first - 1] = change.second;
    }
    std::string line;
    for (const std::string& value : changed) {
      line += (line.empty() ? "" : " ") + value;
    }
    return line + "\n";
  };
  // Puts a zero byte beside each ASCII character, before it for big-endian and after it for
  // little-endian. It adds no byte-order mark, so a row that wants one puts it in front.
  auto utf16 = [](const std::string& ascii, bool bigEndian) {
    std::string wide;
    for (char c : ascii) {
      // The zero byte is built by count, because a "\0" literal would be taken as an empty string
      // and add nothing.
      wide += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    }
    return wide;
  };
  struct Row
  {
    const char* name;
    std::string content;
    std::string reason;  // the refusal; empty: the file is read
    std::string warning; // follows "Configuration file \"<path>\""
    std::vector<std::pair<const char*, double>> record;
  };
  // Starts with a comment line, so the big-endian file without a mark begins with 00 23. That lone
  // zero is all that gives it away.
  const std::string plain = "# legacy\n" + text({});
  const std::string utf16Reason =
    "The file is UTF-16 text, which is not read: save it as UTF-8 or ASCII text";
  // A selector of 2 or -1 is a sound whole number and fails only the choice check, whose message
  // quotes the token as written. With every choice at 1 the modality is E, so the density output
  // must be 0. The row with 33 values adds a 7 on a line of its own, which must bring a warning
  // and leave the 32 read as usual.
  const std::vector<Row> rows = {
    { "as written",
      plain,
      "",
      "",
      { { "rhoIntercept", 0.0012 }, { "c_RhoBiggerThanRho2", 1.6 }, { "m_IntegrationSteps", 4 } } },
    { "byte-order mark", "\xEF\xBB\xBF" + text({}), "", "", { { "rhoIntercept", 0.0012 } } },
    { "mark before a comment", "\xEF\xBB\xBF" + plain, "", "", { { "rhoIntercept", 0.0012 } } },
    { "UTF-16 with its mark", "\xFF\xFE" + utf16(plain, false), utf16Reason, "", {} },
    { "UTF-16 big-endian without a mark", utf16(plain, true), utf16Reason, "", {} },
    { "33 values",
      "# legacy\n" + text({}) + "7\n",
      "",
      " holds more than the 32 values: value 33 (\"7\") and those after it are not read",
      { { "m_IntegrationSteps", 4 } } },
    { "correction type 2",
      text({ { 4, "2" } }),
      "Value 4 (rhoCalibrationCorrectionType) must be 0 (single interval) or 1 (three "
      "intervals), not 2",
      "",
      {} },
    { "correction flag -1",
      text({ { 3, "-1" } }),
      "Value 3 (rhoCalibrationCorrectionIsActive) must be 0 (off) or 1 (on), not -1",
      "",
      {} },
    { "correction flag 2",
      text({ { 3, "2" } }),
      "Value 3 (rhoCalibrationCorrectionIsActive) must be 0 (off) or 1 (on), not 2",
      "",
      {} },
    { "law selector 2",
      text({ { 15, "2" } }),
      "Value 15 (densityIntervalsNumber) must be 0 (single interval) or 1 (three intervals), not "
      "2",
      "",
      {} },
    { "modality 2",
      text({ { 30, "2" } }),
      "Value 30 (m_YoungModuleCalculationModality) must be 0 (HU integration) or 1 (E "
      "integration), not 2",
      "",
      {} },
    { "every choice 1",
      text({ { 3, "1" }, { 4, "1" }, { 15, "1" }, { 30, "1" } }),
      "",
      "",
      { { "rhoCalibrationCorrectionIsActive", 1 },
        { "rhoCalibrationCorrectionType", 1 },
        { "densityIntervalsNumber", 1 },
        { "m_YoungModuleCalculationModality", 1 },
        { "m_DensityOutput", 0 } } },
    { "underflow",
      text({ { 2, "1e-400" } }),
      "Value 2 (rhoSlope) is out of range: \"1e-400\" is not 0 but too close to 0 for a double",
      "",
      {} },
    { "overflow",
      text({ { 19, "1e999" } }),
      "Value 19 (b_OneInterval) is out of range: \"1e999\" is too large for a double",
      "",
      {} },
  };
  TempFolder folder;
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = folder.File("row" + std::to_string(index++) + ".conf", row.content);
    QuorvelConfiguration c;
    std::string reason;
    ruvoTestLog log;
    const int result = QuorvelReadLegacyConfiguration(path.c_str(), c, false, &reason);
    if (!row.warning.empty()) {
      EXPECT_TRUE(log.Contains("Configuration file \"" + path + "\"" + row.warning + "\n"))
        << log.Text();
    }
    if (!row.reason.empty()) {
      // The caller's reason is compared whole and has no path, while the log must carry both the
      // word Error and the path.
      EXPECT_EQ(result, 1);
      EXPECT_EQ(reason, row.reason);
      EXPECT_TRUE(log.Contains("Error") && log.Contains(path)) << log.Text();
      // The record was default before the load, so equality with a fresh one shows that values
      // read ahead of the bad one were not kept.
      EXPECT_TRUE(QuorvelConfigurationEqual(c, QuorvelConfiguration()));
      continue;
    }
    EXPECT_EQ(result, 0) << log.Text();
    EXPECT_FALSE(log.Contains("Error")) << log.Text();
    if (row.warning.empty()) {
      // A file with all 32 values must load in silence, including one that starts with a UTF-8
      // mark.
      EXPECT_FALSE(log.Contains("Warning")) << log.Text();
    }
    for (const auto& member : row.record) {
      EXPECT_EQ(Member(c, member.first), member.second) << member.first;
    }
  }
}

// Files of earlier versions hold fewer values: those are read, the later
// members keep theirs, and one warning says so.
TEST(QuorvelConfigurationTest, LegacyFileWithFewerValuesIsReadWithOneWarning)
{
  TempFolder folder;
  struct Case
  {
    int count;
    const char* named; // in the warning
  };
  // Each count stops just before a value of interest. With 31 only the unused one is missing, and
  // the warning must say so. With 30 the steps are the first missing, with 14 the law selector,
  // and with 1 everything after rhoIntercept.
  const Case cases[] = {
    { 31, "the last one" },
    { 30, "m_IntegrationSteps and the members after it" },
    { 14, "densityIntervalsNumber and the members after it" },
    { 1, "rhoSlope and the members after it" },
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.count);
    std::string values;
    for (int i = 1; i <= test.count; ++i) {
      const bool integer = i == 3 || i == 4 || i == 15 || i == 30 || i == 31;
      // The steps are 7 and the other integers 1; the rest are the position plus a half. Only the
      // first `count` values are written.
      values += integer ? (i == 31 ? "7 " : "1 ") : std::to_string(i) + ".5 ";
    }
    const std::string path =
      folder.File("short" + std::to_string(test.count) + ".conf", "# old\n" + values + "\n");
    // Starts from a record away from its defaults, so a kept member cannot be mistaken for one
    // reset to its default.
    QuorvelConfiguration c = Distinct();
    const QuorvelConfiguration before = c;
    ruvoTestLog log;
    ASSERT_EQ(QuorvelReadLegacyConfiguration(path.c_str(), c, false), 0) << log.Text();
    EXPECT_EQ(c.rhoIntercept, 1.5);
    // The value is the second in the file, so it is 2.5 from a count of 2 on and the old one with
    // a count of 1. The lines below use the same rule with the member's own position.
    EXPECT_EQ(c.rhoSlope, test.count >= 2 ? 2.5 : before.rhoSlope);
    EXPECT_EQ(c.rhoQCT2, test.count >= 6 ? 6.5 : before.rhoQCT2);
    EXPECT_EQ(c.densityIntervalsNumber, test.count >= 15 ? 1 : before.densityIntervalsNumber);
    EXPECT_EQ(c.c_RhoBiggerThanRho2, test.count >= 29 ? 29.5 : before.c_RhoBiggerThanRho2);
    EXPECT_EQ(c.m_IntegrationSteps, test.count >= 31 ? 7 : before.m_IntegrationSteps);
    EXPECT_EQ(c.m_PoissonRatio, before.m_PoissonRatio);
    // The density output is derived even when the file ended before the modality; the kept
    // modality then decides it.
    EXPECT_EQ(c.m_DensityOutput, c.m_YoungModuleCalculationModality == 0 ? 1 : 0);
    const std::string& text = log.Text();
    std::size_t warnings = 0;
    // Counts the word in the whole log, since a single check for it would not notice a second
    // warning.
    for (std::size_t at = text.find("Warning"); at != std::string::npos;
         at = text.find("Warning", at + 1)) {
      ++warnings;
    }
    EXPECT_EQ(warnings, 1u) << text;
    EXPECT_TRUE(log.Contains(path) && log.Contains(test.named)) << text;
    EXPECT_TRUE(log.Contains("holds " + std::to_string(test.count) + " of the 32 values")) << text;
    EXPECT_FALSE(log.Contains("Error")) << text;
  }
}

// The cleaned copy is written whole over an old one; where it cannot be put
// the load still works, with a warning naming the copy and the reason.
TEST(QuorvelConfigurationTest, LegacyCacheReplacesAnOldCopyAndIsNoConditionOfTheLoad)
{
  TempFolder folder;
  std::string values;
  // Indices 2, 3 and 14 are the integer members among the first 29 values; the last three are
  // added below.
  for (int i = 0; i < 29; ++i) {
    values += (i == 2 || i == 3 || i == 14) ? "0 " : "1.5 ";
  }
  const std::string content = values + "1 4 0\n";
  const std::string path = folder.File("settings.conf", "# header\n" + content);
  const std::string cache = path + ".Load.cache";
  // Far longer than the new copy, so overwriting in place without cutting the file would leave a
  // tail of x characters for the comparison to find.
  folder.File("settings.conf.Load.cache", std::string(100000, 'x'));
  {
    QuorvelConfiguration c;
    ruvoTestLog log;
    ASSERT_EQ(QuorvelReadLegacyConfiguration(path.c_str(), c, false), 0);
    EXPECT_FALSE(log.Contains("Warning")) << log.Text();
    std::ifstream in(cache, std::ios::binary);
    std::string cached((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Byte for byte the file without its header line: the line ends and the trailing space of the
    // values are kept.
    EXPECT_EQ(cached, content);
    // The configuration file and its copy.
    EXPECT_EQ(folder.Files().size(), 2u); // no temporary file is left
  }
  // A folder in the copy's place: it cannot be replaced.
  const std::string blocked = folder.File("blocked.conf", content);
  // A file cannot be renamed over a folder, so the copy fails at its last step, after the
  // temporary file was written.
  ASSERT_EQ(::mkdir((blocked + ".Load.cache").c_str(), 0700), 0);
  QuorvelConfiguration c;
  ruvoTestLog log;
  // The values come from memory, so the load succeeds and reads the same numbers.
  EXPECT_EQ(QuorvelReadLegacyConfiguration(blocked.c_str(), c, false), 0);
  EXPECT_EQ(c.m_IntegrationSteps, 4);
  EXPECT_EQ(c.rhoIntercept, 1.5);
  // The warning carries the system's own words for the failure, which shows that the reason is
  // passed on from the replacement.
  EXPECT_TRUE(log.Contains("Warning") && log.Contains(blocked + ".Load.cache") &&
              log.Contains("Is a directory"))
    << log.Text();
  ::rmdir((blocked + ".Load.cache").c_str());
}

// Steps beyond the bound would make a run endless; crossed bounds would give
// every element MaxElasticity. Both readers refuse them naming file and value.
TEST(QuorvelConfigurationTest, EndlessStepsAndCrossedBoundsAreRefusedNamingFileAndValue)
{
  TempFolder folder;
  // The attributes in the order the writer gives them, with the maximum first; one edit replaces
  // both.
  const std::string bounds = "MaxElasticity=\"30000\" MinElasticity=\"1\"";
  // Takes the minimum first, though the text puts the maximum first, so elasticity("5000", "1")
  // makes a minimum of 5000 and a maximum of 1.
  auto elasticity = [&](const char* min, const char* max) {
    return Edit{ bounds,
                 std::string("MaxElasticity=\"") + max + "\" MinElasticity=\"" + min + "\"" };
  };
  auto steps = [](const char* value) {
    return Edit{ "StepsNumber=\"4\"", std::string("StepsNumber=\"") + value + "\"" };
  };
  std::string legacy;
  // As in the tests above, the last three values are left to the cases: modality 0, the steps
  // under test and the dropped value.
  for (int i = 0; i < 29; ++i) {
    legacy += (i == 2 || i == 3 || i == 14) ? "0 " : "1.5 ";
  }
  struct Case
  {
    const char* name;
    std::string content;
    bool refused;
    const char* value; // named in the message, or the steps read
  };
  // The steps may run from 1 to 100: both ends are accepted, and 0 and 101 just beyond them are
  // refused. 1e12 does not fit an int, yet the message must print it in full. Equal bounds of 7
  // and 7 are allowed, because only a minimum above the maximum counts as crossed.
  const std::vector<Case> cases = {
    { "steps-0.xml", TableFile({ steps("0") }), true, "not 0" },
    { "steps-101.xml", TableFile({ steps("101") }), true, "not 101" },
    { "steps-1e6.xml", TableFile({ steps("1e6") }), true, "not 1000000" },
    { "steps-1e12.xml", TableFile({ steps("1e12") }), true, "not 1000000000000" },
    { "steps-neg.xml", TableFile({ steps("-3") }), true, "not -3" },
    { "crossed.xml",
      TableFile({ elasticity("5000", "1") }),
      true,
      "MinElasticity 5000 is above MaxElasticity 1" },
    { "steps-100.xml", TableFile({ steps("100") }), false, "100" },
    { "steps-1.xml", TableFile({ steps("1") }), false, "1" },
    { "equal.xml", TableFile({ elasticity("7", "7"), steps("6") }), false, "6" },
    { "steps-0.conf", legacy + "0 0 0", true, "not 0" },
    { "steps-101.conf", legacy + "0 101 0", true, "not 101" },
    { "steps-1e6.conf", legacy + "0 1000000 0", true, "not 1000000" },
    { "steps-100.conf", legacy + "0 100 0", false, "100" },
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string path = folder.File(test.name, test.content);
    // The name's ending picks the reader. The length is tested first so that the subtraction
    // cannot go below zero.
    const bool isLegacy = path.size() > 5 && path.compare(path.size() - 5, 5, ".conf") == 0;
    QuorvelConfiguration c;
    // Neither the default nor a value of any case, so a kept record and a changed one can be told
    // apart.
    c.m_IntegrationSteps = 3;
    ruvoTestLog log;
    const int result = isLegacy ? QuorvelReadLegacyConfiguration(path.c_str(), c, false)
                                : QuorvelReadConfigurationXML(path.c_str(), c);
    if (test.refused) {
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(log.Contains(path)) << log.Text();
      EXPECT_TRUE(log.Contains(test.value)) << log.Text();
      EXPECT_EQ(c.m_IntegrationSteps, 3); // the record is kept
    } else {
      EXPECT_EQ(result, 0) << log.Text();
      // For accepted files the same text serves as the expected number of steps.
      EXPECT_EQ(std::to_string(c.m_IntegrationSteps), test.value);
    }
  }
}

// Stores a full record as tags on a node and loads it back, then looks at the tags themselves:
// their number, types and text, and what a missing one gives.
TEST(QuorvelConfigurationTest, TagsStoredAndLoadedBack)
{
  ruvoVMEGeneric* node = ruvoVMEGeneric::New();
  // Takes a reference for the length of the test; the UnRegister at the end gives it back.
  node->Register(nullptr);
  QuorvelConfiguration untouched = Distinct();
  // Without the flag tag nothing is loaded.
  QuorvelSetConfigurationTag(node, "rhoSlope", 3);
  EXPECT_FALSE(QuorvelLoadConfigurationTags(node, untouched));
  EXPECT_TRUE(QuorvelConfigurationEqual(untouched, Distinct()));

  // A string tag already in the place of a number: storing has to turn it into a numeric tag with
  // one component, as checked below.
  node->GetTagArray()->SetTag("qvlConf_rhoSlope", "text", RUVO_STRING_TAG);
  // Stored twice in a row, first with defaults, to show that the second store replaces the values
  // and adds no further tags.
  QuorvelStoreConfigurationTags(node, QuorvelConfiguration());
  const QuorvelConfiguration stored = Distinct();
  QuorvelStoreConfigurationTags(node, stored);
  ruvoTagArray* tags = node->GetTagArray();
  // One for each of the 38 members and the flag tag.
  EXPECT_EQ(tags->GetNumberOfTags(), 39);
  EXPECT_STREQ(tags->GetTag("QVL_CONFIG_TAG")->GetValue(), "true");
  EXPECT_EQ(tags->GetTag("QVL_CONFIG_TAG")->GetType(), RUVO_MISSING_TAG);
  EXPECT_EQ(tags->GetTag("qvlConf_rhoSlope")->GetType(), RUVO_NUMERIC_TAG);
  EXPECT_EQ(tags->GetTag("qvlConf_rhoSlope")->GetNumberOfComponents(), 1);

  // Starts at the defaults, so every value that differs in `stored` must come from the tags.
  QuorvelConfiguration loaded;
  ASSERT_TRUE(QuorvelLoadConfigurationTags(node, loaded));
  EXPECT_TRUE(QuorvelConfigurationEqual(loaded, stored));

  QuorvelStoreConfigurationTags(node, QuorvelConfiguration());
  EXPECT_STREQ(tags->GetTag("qvlConf_m_PoissonRatio")->GetValue(), "0.3");
  // Tag values are text, and a small number is written in exponent form here while 1000000 below
  // is written out in full.
  EXPECT_STREQ(tags->GetTag("qvlConf_minElasticity")->GetValue(), "1e-06");
  EXPECT_STREQ(tags->GetTag("qvlConf_maxElasticity")->GetValue(), "1000000");
  EXPECT_STREQ(tags->GetTag("qvlConf_m_IntegrationSteps")->GetValue(), "4");

  tags->DeleteTag("qvlConf_m_ElasticityBoundsOnInteg");
  ASSERT_TRUE(QuorvelLoadConfigurationTags(node, loaded));
  // A missing tag reads as -1. It does not keep the value the record had, so a node with only some
  // of the tags changes every member.
  EXPECT_EQ(loaded.m_ElasticityBoundsOnInteg, -1);
  EXPECT_EQ(loaded.m_IntegrationSteps, 4);
  EXPECT_EQ(QuorvelGetConfigurationTag(node, "missing"), -1);
  node->UnRegister(nullptr);
}

// Sets the tags by hand instead of storing a record, to control what is missing and to put
// fractions where the record has int members.
TEST(QuorvelConfigurationTest, TagsAreLoadedOnlyUnderTheFlagTagWithIntsTruncated)
{
  ruvoAutoPointer<ruvoVMEMesh> mesh = ruvoVMEMesh::New();
  QuorvelConfiguration record;
  record.rhoSlope = 7;
  // A null node is answered with false instead of being read.
  EXPECT_FALSE(QuorvelLoadConfigurationTags(nullptr, record));

  ruvoTagArray* tags = mesh->GetTagArray();
  tags->SetTag("qvlConf_rhoSlope", 2.5);
  // Int members drop the fraction toward zero: 5.9 becomes 5, and -1.7 below becomes -1, not -2.
  tags->SetTag("qvlConf_m_IntegrationSteps", 5.9);
  tags->SetTag("qvlConf_m_DensityOutput", -1.7);
  tags->SetTag("qvlConf_m_PoissonRatio", 0.3);
  // The member tags alone do not count. Without the flag tag the load gives false, and the record
  // keeps its 7.
  EXPECT_FALSE(QuorvelLoadConfigurationTags(mesh, record));
  EXPECT_EQ(7, record.rhoSlope);

  // Nothing else changes between the two loads, so this tag alone makes the second one succeed.
  tags->SetTag("QVL_CONFIG_TAG", "true", RUVO_MISSING_TAG);
  ASSERT_TRUE(QuorvelLoadConfigurationTags(mesh, record));
  EXPECT_EQ(2.5, record.rhoSlope);
  EXPECT_EQ(5, record.m_IntegrationSteps);
  EXPECT_EQ(-1, record.m_DensityOutput);
  EXPECT_EQ(0.3, record.m_PoissonRatio);
  // Missing tags read as -1.
  EXPECT_EQ(-1.0, record.rhoIntercept);
  EXPECT_EQ(-1, record.m_ElasticityBoundsOnInteg);
  EXPECT_EQ(-1.0, record.c_RhoBiggerThanRho2);
}
