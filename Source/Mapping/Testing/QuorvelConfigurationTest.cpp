#include "QuorvelConfiguration.h"
#include "QuorvelConfigurationTags.h"
#include "QuorvelConfigurationXML.h"
#include "QuorvelLegacyConfiguration.h"
#include "ruvoAutoPointer.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestLog.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEMesh.h"
#include "ruvoTestConfiguration.h"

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
  TempFolder()
  {
    char pattern[] = "/tmp/qvlconfXXXXXX";
    m_Path = ::mkdtemp(pattern);
  }
  ~TempFolder()
  {
    for (const std::string& name : Files()) {
      std::remove((m_Path + "/" + name).c_str());
    }
    ::rmdir(m_Path.c_str());
  }
  std::string File(const std::string& name, const std::string& content) const
  {
    std::string path = m_Path + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string Path(const std::string& name) const { return m_Path + "/" + name; }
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
  c.rhoIntercept = 1.0 / 3.0;
  return c;
}

std::string ConfigurationXML(const std::string& version, const std::string& body)
{
  return "<?xml version=\"1.0\"?>\n<CONFIGURATION Version=\"" + version + "\">" + body +
         "</CONFIGURATION>\n";
}

} // namespace

TEST(QuorvelConfigurationTest, DefaultsMatchTheTable)
{
  QuorvelConfiguration c;
  std::size_t count = 0;
  QuorvelConfigurationFields(&count);
  EXPECT_EQ(count, 38u);
  EXPECT_EQ(c.m_IntegrationSteps, 4);
  EXPECT_DOUBLE_EQ(c.m_PoissonRatio, 0.3);
  EXPECT_DOUBLE_EQ(c.minElasticity, 0.000001);
  EXPECT_DOUBLE_EQ(c.maxElasticity, 1000000);
  EXPECT_EQ(c.rhoSlope, 1);
  EXPECT_EQ(c.a_rhoWet, 1);
  EXPECT_EQ(c.c_RhoBiggerThanRho2, 1);
  EXPECT_EQ(c.a_RhoBiggerThanRho2, 0);
  EXPECT_EQ(c.m_DensityOutput, 0);
}

TEST(QuorvelConfigurationTest, XMLWrittenAndReadBackGivesEveryMemberInAnyLocale)
{
  TempFolder folder;
  std::string path = folder.Path("conf.xml");
  QuorvelConfiguration written = Distinct();
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  ASSERT_EQ(QuorvelWriteConfigurationXML(written, path.c_str()), 0);
  QuorvelConfiguration read;
  EXPECT_EQ(QuorvelReadConfigurationXML(path.c_str(), read), 0);
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_TRUE(QuorvelConfigurationEqual(read, written));
  // Only the file itself is left in the folder (no temporary).
  EXPECT_EQ(folder.Files().size(), 1u);

  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("0.3333333333333333"), std::string::npos);
  EXPECT_NE(text.find("RhoUsage=\"rhoWet\""), std::string::npos);
  EXPECT_EQ(text.find('\n'), std::string::npos);

  // Selectors read back in canonical form.
  written.rhoCalibrationCorrectionType = 5;
  ASSERT_EQ(QuorvelWriteConfigurationXML(written, path.c_str()), 0);
  ASSERT_EQ(QuorvelReadConfigurationXML(path.c_str(), read), 0);
  EXPECT_EQ(read.rhoCalibrationCorrectionType, 1);
}

TEST(QuorvelConfigurationTest, XMLReadRules)
{
  TempFolder folder;
  QuorvelConfiguration c;
  c.rho1 = 7;
  std::string v1 = folder.File(
    "v1.xml",
    ConfigurationXML("1",
                     "<DENSITY_ELASTICITY_RELATIONSHIP IntervalsType=\"single\" "
                     "MinElasticity=\"2\"><DENSITY_LIMITS RhoAsh1=\"1.5\" RhoAsh2=\"2.5\"/>"
                     "</DENSITY_ELASTICITY_RELATIONSHIP><ADVANCED RhoUsage=\"other\" "
                     "PoissonRatio=\"0.25\" ElasticityBoundsOnIntegration=\"true\"/>"));
  ruvoTestLog log;
  ASSERT_EQ(QuorvelReadConfigurationXML(v1.c_str(), c), 0);
  EXPECT_EQ(c.rho1, 1.5);
  EXPECT_EQ(c.rho2, 2.5);
  EXPECT_EQ(c.densityIntervalsNumber, 1);
  EXPECT_EQ(c.maxElasticity, 1000000);
  EXPECT_EQ(c.m_DensityOutput, 0);
  EXPECT_EQ(c.m_ElasticityBoundsOnInteg, 1);
  EXPECT_DOUBLE_EQ(c.m_PoissonRatio, 0.25);
  // The absent attribute is named in a warning.
  EXPECT_TRUE(log.Contains("MaxElasticity"));

  std::string v2 =
    folder.File("v2.xml",
                ConfigurationXML("2",
                                 "<DENSITY_ELASTICITY_RELATIONSHIP IntervalsType=\"SINGLE\" "
                                 "MinElasticity=\"1\" MaxElasticity=\"5\"><DENSITY_LIMITS "
                                 "RhoAsh1=\"9\" Rho2=\"3\"/></DENSITY_ELASTICITY_RELATIONSHIP>"));
  ASSERT_EQ(QuorvelReadConfigurationXML(v2.c_str(), c), 0);
  EXPECT_EQ(c.rho1, 0); // absent Rho1
  EXPECT_EQ(c.rho2, 3);
  EXPECT_EQ(c.densityIntervalsNumber, 0);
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
  const std::string wet = "<RO_WET_CONVERSION a=\"2\" ROWetConversionIsActive=\"true\"/>";
  const std::vector<Case> cases = {
    { "broken.xml", "<CONFIGURATION Version=\"2\"><YOUNGMODULE", "Errors while parsing" },
    { "root.xml", "<OTHER Version=\"2\"/>", "Wrong check root node" },
    { "version.xml", ConfigurationXML("2.0", wet), "version:2.0" },
    { "number.xml",
      ConfigurationXML("2",
                       wet + "<ADVANCED RhoUsage=\"rhoAsh\" PoissonRatio=\"abc\" "
                             "ElasticityBoundsOnIntegration=\"false\"/>"),
      "PoissonRatio" },
    { "steps.xml",
      ConfigurationXML("2", "<YOUNGMODULE CalculationModality=\"E\" StepsNumber=\"0\"/>"),
      "StepsNumber" },
    { "wet.xml",
      ConfigurationXML("2", "<RO_WET_CONVERSION a=\"0\" ROWetConversionIsActive=\"true\"/>"),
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
    EXPECT_EQ(c.m_IntegrationSteps, 4);
  }
  QuorvelConfiguration c;
  ruvoTestLog log;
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
    double factor;
  };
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
    const std::string path = folder.File(
      test.name,
      ConfigurationXML("2", std::string("<RO_WET_CONVERSION ") + test.attributes + "/>"));
    QuorvelConfiguration c;
    c.rhoWetConversionIsActive = 1;
    c.a_rhoWet = 0.7;
    ruvoTestLog log;
    const int result = QuorvelReadConfigurationXML(path.c_str(), c);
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

TEST(QuorvelConfigurationTest, LegacyFileReadInAnyLayoutLeavesItsCleanedCopy)
{
  TempFolder folder;
  std::ostringstream one;
  std::ostringstream many;
  many << "# legacy configuration\n";
  for (int i = 1; i <= 32; ++i) {
    bool integer = i == 3 || i == 4 || i == 15 || i == 30 || i == 31;
    std::string value =
      integer ? (i == 31 ? "6" : (i == 30 ? "0" : "1")) : std::to_string(i) + ".5";
    one << value << (i % 2 ? " " : "\t");
    many << value << "\n#comment " << i << "\n";
  }
  std::string onePath = folder.File("one.conf", one.str() + "\n");
  std::string manyPath = folder.File("many.conf", many.str());

  QuorvelConfiguration a;
  a.m_PoissonRatio = 0.2;
  a.maxElasticity = 9;
  a.rhoWetConversionIsActive = 1;
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  ASSERT_EQ(QuorvelReadLegacyConfiguration(onePath.c_str(), a, false), 0);
  std::setlocale(LC_NUMERIC, "C");
  QuorvelConfiguration b = a;
  b.rhoIntercept = 0;
  ASSERT_EQ(QuorvelReadLegacyConfiguration(manyPath.c_str(), b, false), 0);
  EXPECT_TRUE(QuorvelConfigurationEqual(a, b));
  EXPECT_EQ(a.rhoIntercept, 1.5);
  EXPECT_EQ(a.c_RhoBiggerThanRho2, 29.5);
  EXPECT_EQ(a.m_YoungModuleCalculationModality, 0);
  EXPECT_EQ(a.m_IntegrationSteps, 6);
  EXPECT_EQ(a.m_DensityOutput, 1);
  EXPECT_EQ(a.m_PoissonRatio, 0.2);
  EXPECT_EQ(a.maxElasticity, 9);
  EXPECT_EQ(a.rhoWetConversionIsActive, 1);
  // Each load leaves the file without its comment lines beside it.
  std::ifstream cache(manyPath + ".Load.cache", std::ios::binary);
  std::string cached((std::istreambuf_iterator<char>(cache)), std::istreambuf_iterator<char>());
  EXPECT_EQ(cached.find('#'), std::string::npos);
  std::istringstream kept(cached);
  std::string token;
  int tokens = 0;
  while (kept >> token) {
    ++tokens;
  }
  EXPECT_EQ(tokens, 32);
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

TEST(QuorvelConfigurationTest, LegacyBadValuesFailNamingFileAndLeaveRecord)
{
  TempFolder folder;
  std::string values;
  for (int i = 0; i < 29; ++i) {
    values += (i == 2 || i == 3 || i == 14) ? "0 " : "1.5 ";
  }
  struct Case
  {
    const char* name;
    std::string content;
    const char* problem;
  };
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
    EXPECT_TRUE(QuorvelConfigurationEqual(c, QuorvelConfiguration()));
  }
  std::string good = folder.File("good.conf", values + "1 4 0");
  QuorvelConfiguration c;
  EXPECT_EQ(QuorvelReadLegacyConfiguration(good.c_str(), c, false), 0);
  EXPECT_EQ(c.m_DensityOutput, 0); // modality E gives rhoQCT
  QuorvelConfiguration d;
  EXPECT_EQ(QuorvelReadLegacyConfiguration(folder.Path("none.conf").c_str(), d, false), 1);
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
      values += integer ? (i == 31 ? "7 " : "1 ") : std::to_string(i) + ".5 ";
    }
    const std::string path =
      folder.File("short" + std::to_string(test.count) + ".conf", "# old\n" + values + "\n");
    QuorvelConfiguration c = Distinct();
    const QuorvelConfiguration before = c;
    ruvoTestLog log;
    ASSERT_EQ(QuorvelReadLegacyConfiguration(path.c_str(), c, false), 0) << log.Text();
    EXPECT_EQ(c.rhoIntercept, 1.5);
    EXPECT_EQ(c.rhoSlope, test.count >= 2 ? 2.5 : before.rhoSlope);
    EXPECT_EQ(c.rhoQCT2, test.count >= 6 ? 6.5 : before.rhoQCT2);
    EXPECT_EQ(c.densityIntervalsNumber, test.count >= 15 ? 1 : before.densityIntervalsNumber);
    EXPECT_EQ(c.c_RhoBiggerThanRho2, test.count >= 29 ? 29.5 : before.c_RhoBiggerThanRho2);
    EXPECT_EQ(c.m_IntegrationSteps, test.count >= 31 ? 7 : before.m_IntegrationSteps);
    EXPECT_EQ(c.m_PoissonRatio, before.m_PoissonRatio);
    EXPECT_EQ(c.m_DensityOutput, c.m_YoungModuleCalculationModality == 0 ? 1 : 0);
    const std::string& text = log.Text();
    std::size_t warnings = 0;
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
  for (int i = 0; i < 29; ++i) {
    values += (i == 2 || i == 3 || i == 14) ? "0 " : "1.5 ";
  }
  const std::string content = values + "1 4 0\n";
  const std::string path = folder.File("settings.conf", "# header\n" + content);
  const std::string cache = path + ".Load.cache";
  folder.File("settings.conf.Load.cache", std::string(100000, 'x'));
  {
    QuorvelConfiguration c;
    ruvoTestLog log;
    ASSERT_EQ(QuorvelReadLegacyConfiguration(path.c_str(), c, false), 0);
    EXPECT_FALSE(log.Contains("Warning")) << log.Text();
    std::ifstream in(cache, std::ios::binary);
    std::string cached((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(cached, content);
    EXPECT_EQ(folder.Files().size(), 2u); // no temporary file is left
  }
  // A folder in the copy's place: it cannot be replaced.
  const std::string blocked = folder.File("blocked.conf", content);
  ASSERT_EQ(::mkdir((blocked + ".Load.cache").c_str(), 0700), 0);
  QuorvelConfiguration c;
  ruvoTestLog log;
  EXPECT_EQ(QuorvelReadLegacyConfiguration(blocked.c_str(), c, false), 0);
  EXPECT_EQ(c.m_IntegrationSteps, 4);
  EXPECT_EQ(c.rhoIntercept, 1.5);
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
  auto elasticity = [](const char* min, const char* max) {
    return std::string(
             "<DENSITY_ELASTICITY_RELATIONSHIP IntervalsType=\"SINGLE\" MinElasticity=\"") +
           min + "\" MaxElasticity=\"" + max + "\"/>";
  };
  auto steps = [](const char* value) {
    return std::string("<YOUNGMODULE CalculationModality=\"HU\" StepsNumber=\"") + value + "\"/>";
  };
  std::string legacy;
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
  const std::vector<Case> cases = {
    { "steps-0.xml", ConfigurationXML("2", steps("0")), true, "not 0" },
    { "steps-101.xml", ConfigurationXML("2", steps("101")), true, "not 101" },
    { "steps-1e6.xml", ConfigurationXML("2", steps("1e6")), true, "not 1000000" },
    { "steps-1e12.xml", ConfigurationXML("2", steps("1e12")), true, "not 1000000000000" },
    { "steps-neg.xml", ConfigurationXML("2", steps("-3")), true, "not -3" },
    { "crossed.xml",
      ConfigurationXML("2", elasticity("5000", "1")),
      true,
      "MinElasticity 5000 is above MaxElasticity 1" },
    { "steps-100.xml", ConfigurationXML("2", steps("100")), false, "100" },
    { "steps-1.xml", ConfigurationXML("2", steps("1")), false, "1" },
    { "equal.xml", ConfigurationXML("2", elasticity("7", "7") + steps("6")), false, "6" },
    { "steps-0.conf", legacy + "0 0 0", true, "not 0" },
    { "steps-101.conf", legacy + "0 101 0", true, "not 101" },
    { "steps-1e6.conf", legacy + "0 1000000 0", true, "not 1000000" },
    { "steps-100.conf", legacy + "0 100 0", false, "100" },
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string path = folder.File(test.name, test.content);
    const bool isLegacy = path.size() > 5 && path.compare(path.size() - 5, 5, ".conf") == 0;
    QuorvelConfiguration c;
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
      EXPECT_EQ(std::to_string(c.m_IntegrationSteps), test.value);
    }
  }
}

TEST(QuorvelConfigurationTest, TagsStoredAndLoadedBack)
{
  ruvoVMEGeneric* node = ruvoVMEGeneric::New();
  node->Register(nullptr);
  QuorvelConfiguration untouched = Distinct();
  // Without the flag tag nothing is loaded.
  QuorvelSetConfigurationTag(node, "rhoSlope", 3);
  EXPECT_FALSE(QuorvelLoadConfigurationTags(node, untouched));
  EXPECT_TRUE(QuorvelConfigurationEqual(untouched, Distinct()));

  node->GetTagArray()->SetTag("qvlConf_rhoSlope", "text", RUVO_STRING_TAG);
  QuorvelStoreConfigurationTags(node, QuorvelConfiguration());
  const QuorvelConfiguration stored = Distinct();
  QuorvelStoreConfigurationTags(node, stored);
  ruvoTagArray* tags = node->GetTagArray();
  EXPECT_EQ(tags->GetNumberOfTags(), 39);
  EXPECT_STREQ(tags->GetTag("QVL_CONFIG_TAG")->GetValue(), "true");
  EXPECT_EQ(tags->GetTag("QVL_CONFIG_TAG")->GetType(), RUVO_MISSING_TAG);
  EXPECT_EQ(tags->GetTag("qvlConf_rhoSlope")->GetType(), RUVO_NUMERIC_TAG);
  EXPECT_EQ(tags->GetTag("qvlConf_rhoSlope")->GetNumberOfComponents(), 1);

  QuorvelConfiguration loaded;
  ASSERT_TRUE(QuorvelLoadConfigurationTags(node, loaded));
  EXPECT_TRUE(QuorvelConfigurationEqual(loaded, stored));

  QuorvelStoreConfigurationTags(node, QuorvelConfiguration());
  EXPECT_STREQ(tags->GetTag("qvlConf_m_PoissonRatio")->GetValue(), "0.3");
  EXPECT_STREQ(tags->GetTag("qvlConf_minElasticity")->GetValue(), "1e-06");
  EXPECT_STREQ(tags->GetTag("qvlConf_maxElasticity")->GetValue(), "1000000");
  EXPECT_STREQ(tags->GetTag("qvlConf_m_IntegrationSteps")->GetValue(), "4");

  tags->DeleteTag("qvlConf_m_ElasticityBoundsOnInteg");
  ASSERT_TRUE(QuorvelLoadConfigurationTags(node, loaded));
  EXPECT_EQ(loaded.m_ElasticityBoundsOnInteg, -1);
  EXPECT_EQ(loaded.m_IntegrationSteps, 4);
  EXPECT_EQ(QuorvelGetConfigurationTag(node, "missing"), -1);
  node->UnRegister(nullptr);
}

TEST(QuorvelConfigurationTest, TagsAreLoadedOnlyUnderTheFlagTagWithIntsTruncated)
{
  ruvoAutoPointer<ruvoVMEMesh> mesh = ruvoVMEMesh::New();
  QuorvelConfiguration record;
  record.rhoSlope = 7;
  EXPECT_FALSE(QuorvelLoadConfigurationTags(nullptr, record));

  ruvoTagArray* tags = mesh->GetTagArray();
  tags->SetTag("qvlConf_rhoSlope", 2.5);
  tags->SetTag("qvlConf_m_IntegrationSteps", 5.9);
  tags->SetTag("qvlConf_m_DensityOutput", -1.7);
  tags->SetTag("qvlConf_m_PoissonRatio", 0.3);
  EXPECT_FALSE(QuorvelLoadConfigurationTags(mesh, record));
  EXPECT_EQ(7, record.rhoSlope);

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
