// Scanco ISQ and AIM files synthesised byte by byte from their header
// layout, read back through the importer: geometry, header tags, the
// processing log, the three compressions, rescaling into a type that holds
// the result, the AIM position, scout views, and files that are short,
// truncated or not Scanco at all.

#include "ruvoOpImporterScancoImageIO.h"

#include "ruvoAutoPointer.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestLog.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Little-endian byte image of a file.
struct Bytes
{
  // Grows on demand as fields are written, so its size at the end is the size of the file that
  // Write puts on disk.
  std::vector<unsigned char> b;

  // Zero fill matters: a header field that a test does not set reads back as 0, and a text shorter
  // than its field is followed by zero bytes.
  explicit Bytes(std::size_t size = 0)
    : b(size, 0)
  {
  }
  // Only enlarges, so fields may be written in any order and a later write at a low offset cannot
  // cut off what lies beyond it.
  void Grow(std::size_t end)
  {
    if (b.size() < end) {
      b.resize(end, 0);
    }
  }
  // Shifting the value instead of copying its memory gives the same bytes on any host: 0x20002
  // becomes 02 00 02 00.
  void U32(std::size_t at, std::uint32_t v)
  {
    Grow(at + 4);
    for (int i = 0; i < 4; ++i) {
      b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }
  }
  // The cast wraps modulo 2^32, so -200 is stored in two's complement as 38 FF FF FF.
  void I32(std::size_t at, std::int32_t v) { U32(at, static_cast<std::uint32_t>(v)); }
  void U64(std::size_t at, std::uint64_t v)
  {
    U32(at, static_cast<std::uint32_t>(v));
    U32(at + 4, static_cast<std::uint32_t>(v >> 32));
  }
  // The high byte goes through an unsigned type so that a negative value is not sign-extended into
  // the shift: -3 gives FD FF.
  void I16(std::size_t at, std::int16_t v)
  {
    Grow(at + 2);
    b[at] = static_cast<unsigned char>(v & 0xff);
    b[at + 1] = static_cast<unsigned char>((static_cast<std::uint16_t>(v) >> 8) & 0xff);
  }
  // Writes no terminator. What follows the text is whatever the buffer already held there, so
  // neighbouring fields have to be kept clear by the caller.
  void Text(std::size_t at, const std::string& text)
  {
    Grow(at + text.size());
    std::memcpy(b.data() + at, text.data(), text.size());
  }
  // Appends at the current end rather than at an offset, so the header and log must have reached
  // their full size before voxel data is added.
  void Raw(const std::vector<unsigned char>& bytes)
  {
    b.insert(b.end(), bytes.begin(), bytes.end());
  }
  // VAX G double: 4 x value as IEEE bits, written as four words, the most
  // significant first, each little-endian.
  void VaxG(std::size_t at, double value)
  {
    // A VAX G exponent is biased so that the same bits mean a quarter of the IEEE value, hence the
    // factor 4. For 2.5 the bits are those of 10.0, 0x4024000000000000, stored as 24 40 followed
    // by six zero bytes.
    const double d = value * 4.0;
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    // Word w takes the 16 bits starting at bit 48 - 16w, so w = 0 carries sign, exponent and top
    // mantissa bits.
    for (int w = 0; w < 4; ++w) {
      const auto word = static_cast<std::uint16_t>(bits >> (48 - 16 * w));
      I16(at + 2 * w, static_cast<std::int16_t>(word));
    }
  }
  // VAX F float: 4 x value as IEEE single bits, high word first.
  void VaxF(std::size_t at, float value)
  {
    // Same factor as for the G format, in single precision: 0.0625 becomes the bits of 0.25,
    // 0x3E800000, stored as 80 3E 00 00.
    const float f = value * 4.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    I16(at, static_cast<std::int16_t>(bits >> 16));
    I16(at + 2, static_cast<std::int16_t>(bits & 0xffff));
  }
};

// ISQ header of the volume layout: short voxels, sizes in micrometres.
Bytes IsqHeader(const int dims[3], const int phys[3], int muScaling, int dataOffset = 0)
{
  // The data offset counts 512-byte blocks after the first one, so offset 3 makes a header of 2048
  // bytes. The voxels appended next then start exactly where the header says they do.
  Bytes h(512 * (dataOffset + 1));
  // The signature has 16 characters and fills bytes 0 to 15, so the data type follows directly at
  // 16.
  h.Text(0, "CTDATA-HEADER_V1");
  // Data type 3 is the ordinary volume; tests that need a scout view overwrite this field with 9.
  h.I32(16, 3);
  for (int i = 0; i < 3; ++i) {
    h.I32(44 + 4 * i, dims[i]);
    // Physical sizes are the extent of the whole volume, not of a voxel: 400 over 4 voxels means
    // 100 micrometres each.
    h.I32(56 + 4 * i, phys[i]);
  }
  h.I32(88, muScaling);
  // Only the two low bytes of the offset are written, enough for the small offsets used here. The
  // bytes at 510 and 511 stay 0 unless a test sets them.
  h.b[508] = static_cast<unsigned char>(dataOffset & 0xff);
  h.b[509] = static_cast<unsigned char>((dataOffset >> 8) & 0xff);
  return h;
}

// Appends at the end, so call it after the last header field is in place; a header write past the
// current end would otherwise land among or behind the voxels.
void AppendShorts(Bytes& file, const std::vector<short>& values)
{
  for (short v : values) {
    // The end is taken anew for each value because I16 grows the buffer by two bytes.
    const std::size_t at = file.b.size();
    file.I16(at, v);
  }
}

// AIM file: pre-header, image structure, processing log, then `data`.
// Version 3 fields are 8 bytes apart, version 2 fields 4.
Bytes Aim(bool v3,
          std::uint32_t typeCode,
          const int dims[3],
          const double sizes[3],
          const std::string& log,
          const std::vector<unsigned char>& data)
{
  Bytes f;
  // After the type code come numbered integers, this many bytes apart: 0 to 2 are the position, 3
  // to 5 the dimensions and 21 to 23 the voxel sizes. Tests that patch a field compute its offset
  // by the same rule.
  const std::size_t step = v3 ? 8 : 4;
  const std::uint32_t pre = v3 ? 24 : 20;
  const std::uint32_t structure = v3 ? 280 : 140;
  // Version 3 puts a 16-byte signature before the pre-header, so its structure starts at 40; in
  // version 2 it starts at 20.
  const std::size_t structStart = v3 ? 16 + pre : pre;
  if (v3) {
    // The explicit length 16 keeps the final zero byte, at which the plain string constructor
    // would stop. The pre-header then begins at 16.
    f.Text(0, std::string("AIMDATA_V030   \0", 16));
    f.U64(16, pre);
    f.U64(24, structure);
    f.U64(32, log.size());
  } else {
    // Three sizes take 12 of the 20 pre-header bytes; the other 8 stay zero.
    f.U32(0, pre);
    f.U32(4, structure);
    f.U32(8, static_cast<std::uint32_t>(log.size()));
  }
  // This gives byte 52 in version 3 and byte 40 in version 2.
  const std::size_t code = structStart + (v3 ? 12 : 20);
  f.U32(code, typeCode);
  for (int i = 0; i < 3; ++i) {
    // With the type code at 52, the version 3 dimensions land at 80, 88 and 96. Only the low 32
    // bits are written and the high half stays zero, so a negative 64-bit value has to be patched
    // in with U64.
    f.I32(code + 4 + (3 + i) * step, dims[i]);
    const std::size_t at = code + 4 + (21 + i) * step;
    if (v3) {
      // Version 3 stores millimetres times 10^6 as an integer: 0.025 becomes 25000. Rounding is
      // needed because a product such as 0.03 x 10^6 may come out just below the whole number.
      f.I32(at, static_cast<std::int32_t>(std::lround(sizes[i] * 1e6)));
    } else {
      f.VaxF(at, static_cast<float>(sizes[i]));
    }
  }
  // The last field written ends before the structure does. Growing to the declared size puts the
  // log at the offset that the pre-header sizes imply, 320 in version 3 and 160 in version 2.
  f.Grow(structStart + structure);
  f.Text(structStart + structure, log);
  f.Grow(structStart + structure + log.size());
  // Correct only because the buffer ends exactly with the log here, so the voxel data follows
  // without a gap.
  f.Raw(data);
  return f;
}

// Gives the low `width` bytes of the value, low byte first. It serves both for voxels of 1, 2 or 4
// bytes and for the size field in front of compressed data.
std::vector<unsigned char> Le(std::uint64_t value, int width)
{
  std::vector<unsigned char> out;
  for (int i = 0; i < width; ++i) {
    out.push_back(static_cast<unsigned char>(value >> (8 * i)));
  }
  return out;
}

using OpPtr = std::unique_ptr<ruvoOpImporterScancoImageIO>;
// Each test case takes a fresh importer, so no header, tags or output of an earlier import can
// reach the next one.
OpPtr NewOp()
{
  return std::make_unique<ruvoOpImporterScancoImageIO>();
}

// The header reading alone, for headers whose import is refused.
class HeaderReader : public ruvoOpImporterScancoImageIO
{
public:
  using ruvoOpImporterScancoImageIO::ReadHeader;
};

// A missing tag array or tag gives NaN, which fails every equality and tolerance check. A tag that
// was not written therefore cannot pass for a 0.
double TagOf(ruvoTagArray* tags, const char* name, int i = 0)
{
  const ruvoTagItem* item = tags != nullptr ? tags->GetTag(name) : nullptr;
  return item ? item->GetValueAsDouble(i) : std::nan("");
}

// Gives every test its own temporary directory and an empty tree. A test writes a synthesised file
// with Write, runs it through Import, and inspects the resulting node with the static helpers.
// Googletest builds a new fixture for each test, so nothing carries over between tests, but cases
// looping inside one test share the directory and the root.
class ScancoImport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/ruvoScancoXXXXXX";
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs without its
    // directory.
    ASSERT_NE(nullptr, mkdtemp(pattern));
    m_Dir = pattern;
    m_Root = ruvoVMERoot::New();
    m_Root->Initialize();
  }
  void TearDown() override
  {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, so cleanup trouble does
    // not turn into a test failure.
    std::filesystem::remove_all(m_Dir, ignored);
  }

  // Replaces an existing file of the same name, which lets looped cases reuse one. The stream is
  // closed when the function returns, so the bytes are on file before the caller opens the path.
  std::string Write(const std::string& name, const Bytes& bytes)
  {
    const std::string path = m_Dir + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.b.data()),
              static_cast<std::streamsize>(bytes.b.size()));
    return path;
  }

  // Imports `path` in test mode under the root.
  int Import(const OpPtr& op, const std::string& path)
  {
    // Test mode, input and file name all have to be set before Import runs. The return value is 0
    // for success and 1 for failure.
    op->SetTestMode(true);
    op->SetInput(m_Root);
    op->m_FileName = path.c_str();
    return op->Import();
  }

  // Null both for a missing node and for an output that is not image data, so callers assert on
  // the result before using it.
  static vtkImageData* Image(ruvoVME* node)
  {
    return node ? vtkImageData::SafeDownCast(node->GetOutput()->GetVTKData()) : nullptr;
  }
  // Needs a node that is not null. As in TagOf, NaN for a missing tag makes the comparison fail;
  // `i` picks the component of a tag with several values, such as DataRange.
  static double Tag(ruvoVME* node, const char* name, int i = 0)
  {
    const ruvoTagItem* item = node->GetTagArray()->GetTag(name);
    return item ? item->GetValueAsDouble(i) : std::nan("");
  }
  static std::string TagText(ruvoVME* node, const char* name)
  {
    const ruvoTagItem* item = node->GetTagArray()->GetTag(name);
    // The marker differs from every text the tests expect, so a missing tag fails and shows up as
    // such in the message.
    return item ? item->GetValue(0) : std::string("<none>");
  }
  // Converts any scalar type to double, so one expected list works whatever type the importer
  // chose; the type is checked separately. The order is that of VTK points, x fastest, then y,
  // then z.
  static std::vector<double> Values(vtkImageData* image)
  {
    std::vector<double> out;
    vtkDataArray* s = image->GetPointData()->GetScalars();
    for (vtkIdType i = 0; i < s->GetNumberOfTuples(); ++i) {
      out.push_back(s->GetTuple1(i));
    }
    return out;
  }

  std::string m_Dir;
  // Parent of each imported volume. Its number of children shows whether a refused import left
  // anything in the tree.
  ruvoAutoPointer<ruvoVMERoot> m_Root;
};

// Mu scaling 4096 without calibration: Hounsfield units from the stored
// values (truncated), spacing from the physical sizes, 27 tags.
TEST_F(ScancoImport, IsqVolumeLayoutGivesHounsfieldUnitsGeometryAndTags)
{
  const int dims[3] = { 4, 3, 2 };
  // Divided by the dimensions and by 1000 this gives the spacings checked below: 400/4 is 0.1 mm,
  // 600/3 is 0.2 mm and 700/2 is 0.35 mm.
  const int phys[3] = { 400, 600, 700 };
  Bytes file = IsqHeader(dims, phys, 4096);
  file.I32(28, 17);   // patient index
  file.I32(32, 3401); // scanner id
  file.I32(68, 340);  // slice thickness, stays 0.34
  // 0.349 is 0.001 away from the slice step of 0.35 and is returned as the step, while the
  // thickness of 0.34 is 0.01 away and is kept.
  file.I32(72, 349);  // slice increment, snaps to the step 0.35
  file.I32(80, -200); // data range
  file.I32(84, 9000);
  file.I32(168, 45000); // energy
  // The trailing blanks are part of the test: the tag is expected without them.
  file.Text(128, "Jane Doe   ");
  std::vector<short> voxels;
  for (int i = 0; i < 24; ++i) {
    // Runs from -3000 to 13100. With a slope of about 0.3471 the results lie between -2041 and
    // 3547, so they fit a short and the voxel type is kept.
    voxels.push_back(static_cast<short>(i * 700 - 3000));
  }
  AppendShorts(file, voxels);
  const std::string path = Write("knee_scan.isq", file);

  OpPtr op = NewOp();
  EXPECT_STREQ("Importer SCANCO", op->GetLabel());
  ASSERT_EQ(0, Import(op, path));
  ruvoVME* volume = op->GetOutput();
  ASSERT_NE(nullptr, ruvoVMEVolumeGray::SafeDownCast(volume));
  EXPECT_EQ(m_Root.GetPointer(), volume->GetParent());
  // The node is named after the file, without directory and extension.
  EXPECT_STREQ("knee_scan", volume->GetName());
  EXPECT_EQ("NATURAL", TagText(volume, "VME_NATURE"));

  vtkImageData* image = Image(volume);
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(VTK_SHORT, image->GetScalarType());
  int d[3];
  image->GetDimensions(d);
  EXPECT_EQ(4, d[0]);
  EXPECT_EQ(3, d[1]);
  EXPECT_EQ(2, d[2]);
  EXPECT_NEAR(0.1, image->GetSpacing()[0], 1e-12);
  EXPECT_NEAR(0.2, image->GetSpacing()[1], 1e-12);
  EXPECT_NEAR(0.35, image->GetSpacing()[2], 1e-12);

  // The default mu water is held in single precision, and the slope is checked to 1e-12. Writing
  // 0.7033 as a double here would shift the slope by about 4e-10 and fail that check.
  const double slope = 1000.0 / (4096.0 * static_cast<double>(0.7033f));
  const std::vector<double> values = Values(image);
  ASSERT_EQ(24u, values.size());
  for (int i = 0; i < 24; ++i) {
    // Truncation is toward zero, not downward: the first voxel, -3000, gives about -2041.4 and is
    // stored as -2041.
    EXPECT_EQ(std::trunc(slope * voxels[i] - 1000.0), values[i]) << i;
  }

  EXPECT_EQ("CTDATA-HEADER_V1", TagText(volume, "Version"));
  EXPECT_EQ("Jane Doe", TagText(volume, "PatientName"));
  EXPECT_EQ(17.0, Tag(volume, "PatientIndex"));
  EXPECT_EQ(3401.0, Tag(volume, "ScannerID"));
  // The time stamp was left at 0, which is the start of the VMS calendar and still yields a date,
  // not a missing tag.
  EXPECT_EQ("17-NOV-1858 00:00:00.000", TagText(volume, "CreationDate"));
  EXPECT_EQ("17-NOV-1858 00:00:00.000", TagText(volume, "ModificationDate"));
  EXPECT_NEAR(0.34, Tag(volume, "SliceThickness"), 1e-12);
  EXPECT_NEAR(0.35, Tag(volume, "SliceIncrement"), 1e-12);
  EXPECT_EQ(-200.0, Tag(volume, "DataRange", 0));
  EXPECT_EQ(9000.0, Tag(volume, "DataRange", 1));
  EXPECT_EQ(4096.0, Tag(volume, "MuScaling"));
  EXPECT_NEAR(45.0, Tag(volume, "Energy"), 1e-12);
  EXPECT_NEAR(slope, Tag(volume, "RescaleSlope"), 1e-12);
  EXPECT_EQ(-1000.0, Tag(volume, "RescaleIntercept"));
  EXPECT_NEAR(0.7033, Tag(volume, "MuWater"), 1e-7);
  // Without a calibration entry there is no unit, yet the tag exists and is marked as missing, so
  // the number of tags does not depend on the file's content.
  EXPECT_EQ(RUVO_MISSING_TAG, volume->GetTagArray()->GetTag("RescaleUnits")->GetType());
  // 27 header tags and the nature tag, in the node's own tag array.
  EXPECT_EQ(28, volume->GetTagArray()->GetNumberOfTags());
  EXPECT_STREQ("TagArray", volume->GetTagArray()->GetName());
}

TEST_F(ScancoImport, IsqCreationTimeBecomesCalendarDate)
{
  struct Case
  {
    std::uint64_t stamp;
    const char* text;
  };
  // 2000-01-01 is day 51544 after 17 November 1858.
  const std::uint64_t y2k = (51544ull * 86400000ull + 45296789ull) * 10000ull;
  // Stamps count units of 100 ns, hence the factor 10000 on milliseconds. 45296789 ms is
  // 12:34:56.789. Adding 59 days to 1 January 2000 reaches 29 February, which checks that the year
  // 2000 is taken as a leap year.
  const Case cases[] = { { 0, "17-NOV-1858 00:00:00.000" },
                         { y2k, "1-JAN-2000 12:34:56.789" },
                         { y2k + 10000ull * 86400000ull * 59, "29-FEB-2000 12:34:56.789" } };
  for (const Case& c : cases) {
    const int dims[3] = { 1, 1, 1 };
    const int phys[3] = { 10, 10, 10 };
    Bytes file = IsqHeader(dims, phys, 1);
    file.U64(36, c.stamp);
    AppendShorts(file, { 5 });
    OpPtr op = NewOp();
    ASSERT_EQ(0, Import(op, Write("date.isq", file)));
    EXPECT_EQ(c.text, TagText(op->GetOutput(), "CreationDate"));
    EXPECT_EQ(c.text, TagText(op->GetOutput(), "ModificationDate"));
    // Takes the volume out of the shared root, so volumes of earlier cases do not collect in the
    // tree while the loop goes on.
    op->GetOutput()->ReparentTo(nullptr);
  }
}

// Every integer field of the two ISQ layouts reaches its tag, scaled from
// micrometres (and the like) where the field is one. The type-9 layout is
// that of a scout view, which the import refuses: its header is read alone.
TEST_F(ScancoImport, IsqHeaderFieldsOfBothLayoutsBecomeTheirTags)
{
  // One header integer: where it is stored, the tag it must reach, the component within that tag,
  // and the factor from stored to tag value.
  struct Field
  {
    std::size_t offset;
    const char* tag;
    int index;
    double scale;
  };
  const Field volumeLayout[] = {
    { 28, "PatientIndex", 0, 1 },        { 32, "ScannerID", 0, 1 },
    { 68, "SliceThickness", 0, 0.001 },  { 72, "SliceIncrement", 0, 0.001 },
    { 80, "DataRange", 0, 1 },           { 84, "DataRange", 1, 1 },
    { 88, "MuScaling", 0, 1 },           { 92, "NumberOfSamples", 0, 1 },
    { 96, "NumberOfProjections", 0, 1 }, { 100, "ScanDistance", 0, 0.001 },
    { 104, "ScannerType", 0, 1 },        { 108, "SampleTime", 0, 0.001 },
    { 112, "MeasurementIndex", 0, 1 },   { 116, "Site", 0, 1 },
    { 120, "ReferenceLine", 0, 0.001 },  { 124, "ReconstructionAlg", 0, 1 },
    { 168, "Energy", 0, 0.001 },         { 172, "Intensity", 0, 0.001 },
  };
  // Several offsets change their meaning against the volume layout: 68 is the slice thickness
  // there and the measurement index here, and 80 is the lower data range there and the mu scaling
  // here.
  const Field typeNineLayout[] = {
    { 28, "PatientIndex", 0, 1 },     { 32, "ScannerID", 0, 1 },
    { 68, "MeasurementIndex", 0, 1 }, { 72, "DataRange", 0, 1 },
    { 76, "DataRange", 1, 1 },        { 80, "MuScaling", 0, 1 },
    { 132, "SampleTime", 0, 0.001 },  { 136, "Energy", 0, 0.001 },
    { 140, "Intensity", 0, 0.001 },   { 144, "ReferenceLine", 0, 0.001 },
  };
  struct Layout
  {
    int dataType;
    const Field* fields;
    std::size_t count;
    // The patient name moves with the layout as well, to 128 or 84.
    std::size_t nameAt;
  };
  const Layout layouts[] = {
    { 3, volumeLayout, std::size(volumeLayout), 128 },
    { 9, typeNineLayout, std::size(typeNineLayout), 84 },
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.dataType);
    const int dims[3] = { 1, 1, 1 };
    const int phys[3] = { 10, 10, 10 };
    // Mu scaling is passed as 0 because offset 88 lies directly behind the four letters of the
    // name in the type-9 layout. Any other value would add characters to it. In the volume layout
    // the loop below fills the field.
    Bytes file = IsqHeader(dims, phys, 0);
    file.I32(16, layout.dataType);
    for (std::size_t f = 0; f < layout.count; ++f) {
      // The value is derived from the offset and so differs for each field, which exposes a read
      // from the wrong place. Energy at 168 is stored as 1687 and must come back as 1.687.
      file.I32(layout.fields[f].offset, static_cast<int>(layout.fields[f].offset * 10 + 7));
    }
    file.Text(layout.nameAt, "Name");
    AppendShorts(file, { 5 });
    // Calls the header reading directly, since Import would refuse the type-9 file before its tags
    // could be inspected.
    HeaderReader reader;
    reader.m_FileName = Write("fields.isq", file).c_str();
    ASSERT_EQ(0, reader.ReadHeader());
    ruvoTagArray* tags = reader.GetHeaderTags();
    for (std::size_t f = 0; f < layout.count; ++f) {
      const Field& field = layout.fields[f];
      EXPECT_NEAR((field.offset * 10 + 7) * field.scale, TagOf(tags, field.tag, field.index), 1e-9)
        << field.tag << " at " << field.offset;
    }
    EXPECT_EQ(std::string("Name"), tags->GetTag("PatientName")->GetValue(0));
  }
}

// Data type 9, or a physical size z of 0, makes a scout view: its header
// is read with the type-9 layout, and the import is refused with the
// reason, no volume made.
TEST_F(ScancoImport, IsqScoutViewsAreRefusedWithTheirReason)
{
  struct Case
  {
    int dataType;
    int physZ;
    const char* reason;
  };
  // Either sign alone is enough for a refusal, and when both apply the message names both.
  const Case cases[] = {
    { 9, 500, "(data type 9)" },
    { 3, 0, "(physical size z 0)" },
    { 9, 0, "(data type 9, physical size z 0)" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const int dims[3] = { 4, 2, 3 };
    const int phys[3] = { 400000, 100000, c.physZ };
    Bytes file = IsqHeader(dims, phys, 0);
    file.I32(16, c.dataType);
    // In the volume layout this offset is the slice thickness. Finding 77 in MeasurementIndex
    // therefore proves that the type-9 layout was chosen, also for the case with data type 3 and
    // physical size z 0.
    file.I32(68, 77); // measurement index
    file.I32(80, 1);  // mu scaling: no rescaling
    // All 4 x 2 x 3 voxels are present, so the refusal cannot come from a truncated file.
    AppendShorts(file, std::vector<short>(24, 7));
    const std::string path = Write("scout.isq", file);

    HeaderReader reader;
    reader.m_FileName = path.c_str();
    // Reading the header succeeds for a scout view; only the import that follows turns it down.
    ASSERT_EQ(0, reader.ReadHeader());
    EXPECT_EQ(77.0, TagOf(reader.GetHeaderTags(), "MeasurementIndex"));

    ruvoTestLog log;
    OpPtr op = NewOp();
    EXPECT_EQ(1, Import(op, path));
    EXPECT_EQ(nullptr, op->GetOutput());
    EXPECT_EQ(0, m_Root->GetNumberOfChildren());
    EXPECT_TRUE(log.Contains(std::string("The ISQ file is a scout view ") + c.reason +
                             ", not a CT volume: " + path))
      << log.Text();
  }
}

// The calibration entry of the extended header, with and without the
// multi-header list; its slope and intercept rescale, values beyond the
// short range into int voxels.
TEST_F(ScancoImport, IsqCalibrationEntryRescalesIntoATypeThatHoldsIt)
{
  for (const bool multi : { false, true }) {
    const int dims[3] = { 2, 2, 1 };
    const int phys[3] = { 200, 200, 100 };
    // The multi-header list takes one more 512-byte block, which moves the calibration list from
    // 512 to 1024 and its data from 1024 to 1536. In both forms 1024 bytes are left for the data
    // before the voxels begin.
    const int dataOffset = multi ? 4 : 3;
    Bytes file = IsqHeader(dims, phys, 1, dataOffset);
    std::size_t list = 512;
    std::size_t data = 1024;
    if (multi) {
      // Names are padded with blanks to 16 characters, so the integer after this one sits at 520 +
      // 16 = 536. The calibration name below follows the same rule.
      file.Text(520, "MultiHeader     ");
      file.I32(536, 0);
      list = 1024;
      data = 1536;
    }
    file.Text(list + 8, "Calibration     ");
    file.I32(list + 24, 2);
    file.Text(data + 28, "HA phantom 2020   ");
    file.I32(data + 632, 2);
    file.Text(data + 648, "mg HA/ccm   ");
    // These three doubles come back as slope, intercept and mu water. The values 2.5, -50 and 0.5
    // are exact in binary, so the tags can be compared for equality.
    file.VaxG(data + 664, 2.5);
    file.VaxG(data + 672, -50.0);
    file.VaxG(data + 688, 0.5);
    // Writing past the end would silently enlarge the header and push the voxels away from the
    // declared offset. This check catches a wrong field offset before the import is blamed for it.
    ASSERT_EQ(static_cast<std::size_t>(512 * (dataOffset + 1)), file.b.size());
    // 100 x 2.5 - 50 is 200, and -3 gives -57.5, truncated to -57. The last two reach 49950 and
    // -50050, beyond a short, which forces int voxels.
    const std::vector<short> voxels = { 100, -3, 20000, -20000 };
    AppendShorts(file, voxels);

    OpPtr op = NewOp();
    ASSERT_EQ(0, Import(op, Write("calib.isq", file))) << multi;
    ruvoVME* volume = op->GetOutput();
    EXPECT_EQ("HA phantom 2020", TagText(volume, "CalibrationData"));
    EXPECT_EQ("mg HA/ccm", TagText(volume, "RescaleUnits"));
    EXPECT_EQ(2.0, Tag(volume, "RescaleType"));
    EXPECT_EQ(2.5, Tag(volume, "RescaleSlope"));
    EXPECT_EQ(-50.0, Tag(volume, "RescaleIntercept"));
    EXPECT_EQ(0.5, Tag(volume, "MuWater"));
    const std::vector<double> expected = { 200.0, -57.0, 49950.0, -50050.0 };
    EXPECT_EQ(expected, Values(Image(volume))) << "multi " << multi;
    EXPECT_EQ(VTK_INT, Image(volume)->GetScalarType());
    volume->ReparentTo(nullptr);
  }
}

// Version 3 with a processing log: keys, an ignored "!" line, a last line
// without terminator, Mu_Scaling and mu water giving Hounsfield units.
TEST_F(ScancoImport, AimVersion3ReadsStructureAndProcessingLog)
{
  const int dims[3] = { 3, 2, 2 };
  const double sizes[3] = { 0.025, 0.03, 0.04 };
  // Mu_Scaling is read as an integer; the calibration text keeps 64
  // characters.
  const std::string log = "\n!-------------------------------\n"
                          "!Mu_Scaling  4\n"
                          "Time                          1-JAN-2020 10:00:00.000\n"
                          "Original Creation-Date        5-MAR-2019 08:00:00.000\n"
                          "Patient Name                  Foo Bar   \r\n"
                          "Index Patient                 42\n"
                          "Scanner ID                    3401\n"
                          "Site                          4\n"
                          "Scan Distance [um]            20480\n"
                          "Energy [V]                    45000\n"
                          "Mu_Scaling                    8192.75\n"
                          "HU: mu water                  0.5\n"
                          "Minimum data value            -100.5\n"
                          "Maximum data value            3000.25\n"
                          "Density: unit                 mg HA/ccm\n"
                          "Density: intercept            5\n"
                          "Index Measurement             43\n"
                          "Scanner type                  10\n"
                          "No. samples                   1024\n"
                          "No. projections per 180       500\n"
                          "Integration time [us]         300\n"
                          "Reference line [um]           1234\n"
                          "Reconstruction-Alg.           3\n"
                          "Intensity [uA]                177\n"
                          "Calib. default unit type      2\n"
                          "Calibration Data              " +
                          std::string(60, 'c') +
                          "123456789\n"
                          "\n"
                          "Site                          9";
  std::vector<unsigned char> data;
  std::vector<short> voxels;
  for (int i = 0; i < 12; ++i) {
    // Runs from -2000 to 9000, giving about -1488 to 1197 after rescaling, so the voxels stay
    // short.
    voxels.push_back(static_cast<short>(i * 1000 - 2000));
    const auto v = static_cast<std::uint16_t>(voxels.back());
    data.push_back(static_cast<unsigned char>(v & 0xff));
    data.push_back(static_cast<unsigned char>(v >> 8));
  }
  const Bytes file = Aim(true, 0x20002, dims, sizes, log, data);
  OpPtr op = NewOp();
  ASSERT_EQ(0, Import(op, Write("bone.aim", file)));
  ruvoVME* volume = op->GetOutput();
  vtkImageData* image = Image(volume);
  ASSERT_NE(nullptr, image);
  EXPECT_STREQ("bone", volume->GetName());
  EXPECT_EQ(VTK_SHORT, image->GetScalarType());
  int d[3];
  image->GetDimensions(d);
  EXPECT_EQ(3, d[0]);
  EXPECT_EQ(2, d[2]);
  EXPECT_NEAR(0.025, image->GetSpacing()[0], 1e-12);
  EXPECT_NEAR(0.04, image->GetSpacing()[2], 1e-12);

  EXPECT_EQ(std::string("AIMDATA_V030   "), TagText(volume, "Version"));
  EXPECT_EQ("1-JAN-2020 10:00:00.000", TagText(volume, "ModificationDate"));
  EXPECT_EQ("5-MAR-2019 08:00:00.000", TagText(volume, "CreationDate"));
  // The log line ends in blanks and a carriage return, and neither may reach the tag.
  EXPECT_EQ("Foo Bar", TagText(volume, "PatientName"));
  EXPECT_EQ(42.0, Tag(volume, "PatientIndex"));
  EXPECT_EQ(3401.0, Tag(volume, "ScannerID"));
  EXPECT_EQ(4.0, Tag(volume, "Site")) << "a last line without terminator is ignored";
  EXPECT_NEAR(20.48, Tag(volume, "ScanDistance"), 1e-12);
  EXPECT_NEAR(45.0, Tag(volume, "Energy"), 1e-12);
  // The log says 8192.75. The fraction is dropped, and the slope below is built from 8192 as well.
  EXPECT_EQ(8192.0, Tag(volume, "MuScaling"));
  // Unlike the mu scaling, the data range keeps its fraction.
  EXPECT_EQ(-100.5, Tag(volume, "DataRange", 0));
  EXPECT_EQ("mg HA/ccm", TagText(volume, "RescaleUnits"));
  // The log has no line for thickness or increment; both are expected to equal the z voxel size.
  EXPECT_NEAR(0.04, Tag(volume, "SliceThickness"), 1e-12);
  EXPECT_NEAR(0.04, Tag(volume, "SliceIncrement"), 1e-12);
  EXPECT_EQ(3000.25, Tag(volume, "DataRange", 1));
  EXPECT_EQ(43.0, Tag(volume, "MeasurementIndex"));
  EXPECT_EQ(10.0, Tag(volume, "ScannerType"));
  EXPECT_EQ(1024.0, Tag(volume, "NumberOfSamples"));
  EXPECT_EQ(500.0, Tag(volume, "NumberOfProjections"));
  EXPECT_NEAR(0.3, Tag(volume, "SampleTime"), 1e-12);
  EXPECT_NEAR(1.234, Tag(volume, "ReferenceLine"), 1e-12);
  EXPECT_EQ(3.0, Tag(volume, "ReconstructionAlg"));
  EXPECT_NEAR(0.177, Tag(volume, "Intensity"), 1e-12);
  EXPECT_EQ(2.0, Tag(volume, "RescaleType"));
  // The log line carries 69 characters, 60 letters and 9 digits, of which the first 64 are kept.
  EXPECT_EQ(std::string(60, 'c') + "1234", TagText(volume, "CalibrationData"));

  const double slope = 1000.0 / (8192.0 * 0.5);
  EXPECT_DOUBLE_EQ(slope, Tag(volume, "RescaleSlope"));
  // The log also gives a density intercept of 5. With both Mu_Scaling and mu water present, the
  // Hounsfield rescaling takes its place.
  EXPECT_EQ(-1000.0, Tag(volume, "RescaleIntercept"));
  const std::vector<double> values = Values(image);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(std::trunc(slope * voxels[i] - 1000.0), values[i]) << i;
  }
}

TEST_F(ScancoImport, AimVersion2ReadsVaxFloatSizesAndKeepsCharVoxels)
{
  const int dims[3] = { 2, 2, 2 };
  const double sizes[3] = { 0.05, 0.0625, 0.1 };
  // Includes 128 and 255 to show that voxels of this type are signed: they read back as -128 and
  // -1.
  const std::vector<unsigned char> data = { 0, 1, 127, 128, 255, 10, 20, 30 };
  const Bytes file = Aim(false, 0x10001, dims, sizes, "", data);
  OpPtr op = NewOp();
  ASSERT_EQ(0, Import(op, Write("v2.aim", file)));
  ruvoVME* volume = op->GetOutput();
  vtkImageData* image = Image(volume);
  ASSERT_NE(nullptr, image);
  // A version 2 file carries no signature, so this text is supplied by the importer and not read
  // from the file.
  EXPECT_EQ(std::string("AIMDATA_V020   "), TagText(volume, "Version"));
  // An empty log holds no scaling, so the values and the char type pass through unchanged.
  EXPECT_EQ(VTK_CHAR, image->GetScalarType());
  // Sizes are stored in single precision here, hence a wider tolerance than for the integer sizes
  // of version 3.
  EXPECT_NEAR(0.05, image->GetSpacing()[0], 1e-7);
  EXPECT_NEAR(0.0625, image->GetSpacing()[1], 1e-7);
  EXPECT_NEAR(0.1, image->GetSpacing()[2], 1e-7);
  const std::vector<double> expected = { 0, 1, 127, -128, -1, 10, 20, 30 };
  EXPECT_EQ(expected, Values(image));
}

// The three compressed forms, each decoded by hand.
TEST_F(ScancoImport, AimCompressedVoxelsDecode)
{
  struct Case
  {
    const char* name;
    bool v3;
    std::uint32_t code;
    int dims[3];
    std::vector<unsigned char> block;
    std::vector<double> expected;
  };
  std::vector<double> twoValue(3, 0.0);
  // The runs of 254 and 2 belong together because a length byte of 255 does not switch the value:
  // 3 + 254 + 2 makes the 259 voxels.
  twoValue.insert(twoValue.end(), 256, 100.0);
  std::vector<double> bits(18, 0.0);
  // The index is x + 3y + 9z, so (2,0,1) is 11. It comes from the second byte, 0x10: bit 4 is the
  // first voxel of the upper slice in the block that starts at x = 2. The third byte is the block
  // at y = 2 and sets (0,2,0).
  bits[0] = bits[6] = bits[11] = 127.0; // (0,0,0), (0,2,0), (2,0,1)

  const Case cases[] = {
    // 178: values 0 and 100, runs 3, 255 (254, same value), 2.
    { "twovalue", false, 0x150001, { 259, 1, 1 }, { 0, 100, 3, 255, 2 }, twoValue },
    // 194: (count, value) pairs, the last cut at the voxels left.
    { "pairs",
      true,
      0x80002,
      { 5, 2, 1 },
      { 3, 7, 4, 9, 10, 1 },
      { 7, 7, 7, 9, 9, 9, 9, 1, 1, 1 } },
    // 177: 2x2x2 blocks of bits, last byte 0 gives 127.
    { "bits", false, 0x60001, { 3, 3, 2 }, { 0x01, 0x10, 0x01, 0x00, 0x00 }, bits },
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> data;
    // The two run-length forms start with their size, which counts the size field itself: 5 bytes
    // of data give 9 in version 2, and 6 bytes give 14 in version 3. The bit form has no such
    // field, its length following from the dimensions.
    if (c.code != 0x60001) {
      const int width = c.v3 ? 8 : 4;
      data = Le(c.block.size() + width, width);
    }
    data.insert(data.end(), c.block.begin(), c.block.end());
    const double sizes[3] = { 0.01, 0.01, 0.01 };
    const Bytes file = Aim(c.v3, c.code, c.dims, sizes, "", data);
    OpPtr op = NewOp();
    ASSERT_EQ(0, Import(op, Write(std::string(c.name) + ".aim", file))) << c.name;
    vtkImageData* image = Image(op->GetOutput());
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(VTK_CHAR, image->GetScalarType());
    EXPECT_EQ(c.expected, Values(image)) << c.name;
    op->GetOutput()->ReparentTo(nullptr);
  }
}

// Stored values to Hounsfield units (or the file's calibration), truncated
// toward zero: the file's type where every value fits it, otherwise the
// narrowest wider type that holds them all (short or int, float for 32-bit
// sources, then double). Negative units from unsigned voxels, and units
// above a char's range, among them.
TEST_F(ScancoImport, RescaledValuesAreHeldInATypeThatHoldsThemAll)
{
  // A case gives voxels as stored, the log lines that set the rescaling, and the values and scalar
  // type expected from them.
  struct Case
  {
    const char* name;
    std::uint32_t code;
    int width;
    int muScaling;           // 0: not in the log
    const char* muWater;     // null: not in the log (0.7033)
    const char* calibration; // a further log line, or ""
    std::vector<double> stored;
    std::vector<double> expected;
    int type;
  };
  // Several cases sit right at a limit. A slope of -1 turns -32768 into 32768, one too many for a
  // short, so int is chosen. The int case shows single precision: near 10^9 floats are 64 apart,
  // so the largest result is 1013451136. Past the int range, 32-bit sources move to float but
  // 16-bit ones to double, and 1e40 exceeds a float and needs double.
  const Case cases[] = {
    // 1000 / (8192 x 0.2409) = 0.50672...: air and fat below 0 HU.
    { "ushort, below water",
      0x170002,
      2,
      8192,
      "0.2409",
      "",
      { 0, 1000, 2000, 65535 },
      { -1000, -493, 13, 32208 },
      VTK_SHORT },
    { "ushort, all at or above water",
      0x170002,
      2,
      8192,
      "0.2409",
      "",
      { 1974, 2000, 3000, 60000 },
      { 0, 13, 520, 29403 },
      VTK_UNSIGNED_SHORT },
    // 1000 / (100 x 0.5) = 20: a grey AIM reaching 1000 HU and beyond.
    { "uchar grey",
      0x160001,
      1,
      100,
      "0.5",
      "",
      { 0, 50, 100, 255 },
      { -1000, 0, 1000, 4100 },
      VTK_SHORT },
    { "char grey",
      0x10001,
      1,
      100,
      "0.5",
      "",
      { -128, 0, 100, 127 },
      { -3560, -1000, 1000, 1540 },
      VTK_SHORT },
    // The whole short range fits: the usual case keeps its type.
    { "short, default mu water",
      0x20002,
      2,
      4096,
      nullptr,
      "",
      { -32768, 0, 1024, 32767 },
      { -12374, -1000, -644, 10374 },
      VTK_SHORT },
    { "short, beyond its range",
      0x20002,
      2,
      8192,
      "0.01",
      "",
      { -32768, 0, 32767 },
      { -401000, -1000, 398987 },
      VTK_INT },
    { "short, negative slope",
      0x20002,
      2,
      0,
      nullptr,
      "Density: slope  -1\n",
      { -32768, 0, 5 },
      { 32768, 0, -5 },
      VTK_INT },
    // 32-bit sources go through single precision.
    { "int",
      0x30004,
      4,
      8192,
      "0.2409",
      "",
      { 0, 4096, 2000000000 },
      { -1000, 1075, 1013451136 },
      VTK_INT },
    { "int, beyond its range",
      0x30004,
      4,
      0,
      nullptr,
      "Density: slope  4\n",
      { 2000000000, -5, 7 },
      { 8e9, -20, 28 },
      VTK_FLOAT },
    { "ushort, beyond int",
      0x170002,
      2,
      0,
      nullptr,
      "Density: slope  100000\n",
      { 65535, 1, 0 },
      { 6553500000.0, 100000, 0 },
      VTK_DOUBLE },
    { "float",
      0x1A0004,
      4,
      0,
      nullptr,
      "Density: slope  0.5\n",
      { 1.5, -2.25, 8 },
      { 0.75, -1.125, 4 },
      VTK_FLOAT },
    { "float, beyond its range",
      0x1A0004,
      4,
      0,
      nullptr,
      "Density: slope  1e30\n",
      { 1e10, 0, 1 },
      { 1e40, 0, 1e30 },
      VTK_DOUBLE },
    // Vector types are read as scalars, with a warning.
    { "char vector",
      0x60003,
      1,
      0,
      nullptr,
      "Density: intercept  100\n",
      { 100, -100, 3 },
      { 200, 0, 103 },
      VTK_SHORT },
    { "uchar vector",
      0x120003,
      1,
      0,
      nullptr,
      "Density: slope  2\n",
      { 5, 250, 100 },
      { 10, 500, 200 },
      VTK_SHORT },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log = c.calibration;
    // A line is left out, not written as 0, so that cases without it reach the importer's
    // defaults.
    if (c.muScaling != 0) {
      log += "Mu_Scaling  " + std::to_string(c.muScaling) + "\n";
    }
    if (c.muWater != nullptr) {
      log += std::string("HU: mu water  ") + c.muWater + "\n";
    }
    std::vector<unsigned char> data;
    for (double v : c.stored) {
      std::uint32_t bits = 0;
      // Float voxels are stored as their bit pattern, the others as integers.
      if (c.code == 0x1A0004) {
        const float f = static_cast<float>(v);
        std::memcpy(&bits, &f, 4);
      } else {
        // Goes through a signed 64-bit integer because converting a negative double straight to an
        // unsigned type is undefined. Le then keeps the low bytes: -128 becomes 0xFFFFFF80 and is
        // written as 80 in one byte.
        bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(v));
      }
      const auto le = Le(bits, c.width);
      data.insert(data.end(), le.begin(), le.end());
    }
    // One row is enough, since rescaling treats each voxel by itself; the length follows the list.
    const int dims[3] = { static_cast<int>(c.stored.size()), 1, 1 };
    const double sizes[3] = { 0.01, 0.01, 0.01 };
    const Bytes file = Aim(true, c.code, dims, sizes, log, data);
    OpPtr op = NewOp();
    ASSERT_EQ(0, Import(op, Write("rescale.aim", file)));
    vtkImageData* image = Image(op->GetOutput());
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(c.expected, Values(image));
    EXPECT_EQ(c.type, image->GetScalarType());
    // The array name must hold whether the values kept their type or went into a new one.
    EXPECT_STREQ("Scalars", image->GetPointData()->GetScalars()->GetName());
    op->GetOutput()->ReparentTo(nullptr);
  }
}

// The first triple of the AIM image structure places the stored block in
// the scan: the volume stays at the origin, the position is its tag, and
// a position other than 0 is warned about in voxels and in mm.
TEST_F(ScancoImport, AimPositionIsWarnedAboutAndTaggedAndTheVolumeStaysAtTheOrigin)
{
  struct Case
  {
    bool v3;
    std::int32_t position[3];
    const char* warning; // null: none
  };
  // The millimetre part is voxels times voxel size: 3 x 0.025 is 0.075 and -4 x 0.025 is -0.1. The
  // last case shows that position 0 gives no warning.
  const Case cases[] = {
    { true, { 3, 2, 1 }, "(3, 2, 1) voxels, (0.075, 0.06, 0.04) mm" },
    { false, { -4, 0, 10 }, "(-4, 0, 10) voxels, (-0.1, 0, 0.4) mm" },
    { true, { 0, 0, 0 }, nullptr },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v3 ? "version 3" : "version 2");
    const int dims[3] = { 2, 1, 1 };
    const double sizes[3] = { 0.025, 0.03, 0.04 };
    Bytes file = Aim(c.v3, 0x10001, dims, sizes, "", { 5, 6 });
    // Start of the integers after the type code, 56 in version 3 and 44 in version 2, the same
    // places Aim counts from.
    const std::size_t first = c.v3 ? 40 + 12 + 4 : 20 + 20 + 4;
    for (int i = 0; i < 3; ++i) {
      // Version 3 holds 64-bit integers. The detour through int64_t extends the sign, so a
      // negative position would fill the high half as well.
      if (c.v3) {
        file.U64(first + 8 * i,
                 static_cast<std::uint64_t>(static_cast<std::int64_t>(c.position[i])));
      } else {
        file.I32(first + 4 * i, c.position[i]);
      }
    }
    const std::string path = Write("cropped.aim", file);
    ruvoTestLog log;
    OpPtr op = NewOp();
    // The position is only warned about; the import itself must succeed.
    ASSERT_EQ(0, Import(op, path));
    ruvoVME* volume = op->GetOutput();
    vtkImageData* image = Image(volume);
    ASSERT_NE(nullptr, image);
    // The origin stays 0 although the position is known, so a caller who needs the place in the
    // scan has to take it from the Position tag.
    EXPECT_EQ(0.0, image->GetOrigin()[0]);
    EXPECT_EQ(0.0, image->GetOrigin()[1]);
    EXPECT_EQ(0.0, image->GetOrigin()[2]);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(c.position[i], Tag(volume, "Position", i)) << i;
    }
    if (c.warning != nullptr) {
      EXPECT_TRUE(log.Contains("Warning: AIM file " + path + ": its block lies at position " +
                               c.warning +
                               ", in the scan; the volume is placed from the origin (0, 0, 0)"))
        << log.Text();
    } else {
      EXPECT_FALSE(log.Contains("Warning")) << log.Text();
    }
    EXPECT_FALSE(log.Contains("Error")) << log.Text();
    volume->ReparentTo(nullptr);
  }
}

TEST_F(ScancoImport, CopyKeepsTheLabelAndTheFileName)
{
  ruvoOpImporterScancoImageIO op("my import");
  op.m_FileName = "/data/knee.isq";
  // The caller owns the copy, hence the unique_ptr; the same goes for the new instance further
  // down.
  const std::unique_ptr<ruvoOp> copy(op.Copy());
  auto* scanco = ruvoOpImporterScancoImageIO::SafeDownCast(copy.get());
  ASSERT_NE(nullptr, scanco);
  EXPECT_STREQ("my import", scanco->GetLabel());
  EXPECT_STREQ("/data/knee.isq", scanco->GetFileName());
  EXPECT_EQ(ruvoOp::OPTYPE_IMPORTER, scanco->GetType());
  // In contrast to Copy, a new instance starts with the default label and not with "my import".
  const std::unique_ptr<ruvoObject> made(op.NewObjectInstance());
  EXPECT_STREQ("Importer SCANCO",
               ruvoOpImporterScancoImageIO::SafeDownCast(made.get())->GetLabel());
}

// Every failure: result 1, no volume in the tree, the reason logged (and
// for cut voxel data printed as the console error block).
TEST_F(ScancoImport, UnreadableShortOrTruncatedFilesFailWithoutVolume)
{
  const int dims[3] = { 4, 4, 2 };
  const int phys[3] = { 400, 400, 200 };
  Bytes isq = IsqHeader(dims, phys, 1);
  // 4 x 4 x 2 voxels need 64 bytes and 60 are written, which gives the 4 missing bytes named in
  // the message.
  AppendShorts(isq, std::vector<short>(30, 1)); // two voxels (4 bytes) short

  // The signature is right, but 300 bytes do not fill the first 512-byte block.
  Bytes shortIsq(300);
  shortIsq.Text(0, "CTDATA-HEADER_V1");

  Bytes bigOffset = IsqHeader(dims, phys, 1, 40); // header beyond the file
  // Offset 40 declares a header of 41 x 512 = 20992 bytes, while only 1024 are left.
  bigOffset.b.resize(1024);

  const int aimDims[3] = { 2, 2, 1 };
  const double sizes[3] = { 0.01, 0.01, 0.01 };
  // 0x1234 is 4660, the number the message must show.
  Bytes unknownType = Aim(false, 0x1234, aimDims, sizes, "", { 1, 2, 3, 4 });
  Bytes logBeyond = Aim(false, 0x10001, aimDims, sizes, "", { 1, 2, 3, 4 });
  // Overwrites the log size in the version 2 pre-header, so the log would run far past the end of
  // the file.
  logBeyond.U32(8, 100000);
  // The size field declares 48 bytes including its own 8, and nothing follows it, so 40 are
  // missing.
  Bytes runsBeyond = Aim(true, 0x80002, aimDims, sizes, "", Le(8 + 40, 8));
  // Version 3 fields are 64-bit: the integer k of the structure is at
  // 40 + 12 + 4 + 8 k, the voxel sizes follow the 21 integers.
  const std::size_t v3Int = 40 + 12 + 4;
  const std::size_t v2Int = 20 + 20 + 4;
  Bytes badDims = Aim(true, 0x10001, aimDims, sizes, "", { 1, 2, 3, 4 });
  // Integer 3 is the x dimension, here -2 over the full 64 bits. It is reported as invalid, unlike
  // the low-half variant below.
  badDims.U64(v3Int + 3 * 8, static_cast<std::uint64_t>(-2));
  Bytes hugeDims = Aim(true, 0x10001, aimDims, sizes, "", { 1, 2, 3, 4 });
  for (int k = 3; k < 6; ++k) {
    // Each dimension fits 32 bits, but the voxel count would be 8 x 10^27, beyond 64 bits. The
    // importer has to notice this before using the product as a size.
    hugeDims.I32(v3Int + k * 8, 2000000000);
  }
  // -2 in the low half only: the 64-bit count is 2^32 - 2, not cut to -2.
  Bytes wideDims = Aim(true, 0x10001, aimDims, sizes, "", { 1, 2, 3, 4 });
  wideDims.I32(v3Int + 4 * 8, -2);
  Bytes zeroDimV2 = Aim(false, 0x10001, aimDims, sizes, "", { 1, 2, 3, 4 });
  // Integer 5 is the z dimension; the version 2 fields are 4 bytes apart.
  zeroDimV2.I32(v2Int + 5 * 4, 0);
  Bytes negativeDimV2 = Aim(false, 0x10001, aimDims, sizes, "", { 1, 2, 3, 4 });
  negativeDimV2.I32(v2Int + 3 * 4, -2);
  const double zeroSize[3] = { 0.01, 0.0, 0.01 };
  Bytes zeroVoxelV2 = Aim(false, 0x10001, aimDims, zeroSize, "", { 1, 2, 3, 4 });
  const double negativeSize[3] = { 0.01, 0.01, -0.01 };
  Bytes negativeVoxelV3 = Aim(true, 0x10001, aimDims, negativeSize, "", { 1, 2, 3, 4 });
  // Aim writes only the low 32 bits, which alone would read as the large positive number
  // 4294957296. Writing -10000 over all 64 bits makes the z size truly negative.
  negativeVoxelV3.U64(v3Int + 23 * 8, static_cast<std::uint64_t>(-10000));
  Bytes widePreHeader = Aim(true, 0x10001, aimDims, sizes, "", { 1, 2, 3, 4 });
  // The low half is still the correct 280, so a reader that cut the size to 32 bits would accept
  // this file.
  widePreHeader.U64(24, (std::uint64_t(1) << 32) + 280);

  // ISQ counts and physical sizes of 0 or less, and a data offset wider
  // than 24 bits, are refused rather than replaced.
  auto isqWith = [&](int x, int y, int z, int px, int py, int pz) {
    const int d[3] = { x, y, z };
    const int p[3] = { px, py, pz };
    Bytes file = IsqHeader(d, p, 1);
    // These are all the voxels of a 4 x 4 x 2 volume, so files with those dimensions cannot fail
    // for being truncated.
    AppendShorts(file, std::vector<short>(32, 1));
    return file;
  };
  const Bytes negativeDimIsq = isqWith(-4, 4, 2, 400, 400, 200);
  const Bytes zeroDimIsq = isqWith(4, 4, 0, 400, 400, 200);
  const Bytes zeroPhysIsq = isqWith(4, 4, 2, 0, 400, 200);
  const Bytes negativePhysIsq = isqWith(4, 4, 2, 400, 400, -200);
  Bytes wideOffsetIsq = isqWith(4, 4, 2, 400, 400, 200);
  // Byte 511 is the top byte of the data offset, so the value becomes 2^24 blocks.
  wideOffsetIsq.b[511] = 1;
  // Longer than one 512-byte header block, so it is turned down for its content and not for its
  // size.
  Bytes garbage(600);
  garbage.Text(0, "not a scanco file at all");
  // A rescale that is no finite number.
  Bytes nanSlope = Aim(true, 0x20002, aimDims, sizes, "Density: slope  nan\n", Le(0, 8));
  // The eight zero bytes are the full 2 x 2 x 1 short voxels, so only the rescaling can be the
  // cause of the failure.
  Bytes infWater =
    Aim(true, 0x20002, aimDims, sizes, "Mu_Scaling  8192\nHU: mu water  inf\n", Le(0, 8));

  struct Case
  {
    // An empty name leaves the importer without any file name, which is a different failure from a
    // file that does not exist.
    const char* name;
    const Bytes* bytes; // null: the file does not exist
    const char* logged;
    // Null means that the console output is not checked for this case.
    const char* printed;
  };
  const Case cases[] = {
    { "", nullptr, "FileName has not been set.", nullptr },
    { "missing.isq", nullptr, "Unrecognized header in: ", nullptr },
    { "garbage.isq", &garbage, "Unrecognized header in: ", nullptr },
    { "short.isq", &shortIsq, "cut short", nullptr },
    { "offset.isq", &bigOffset, "cut short", nullptr },
    { "truncated.isq",
      &isq,
      "File is truncated, 4 bytes are missing",
      "File is truncated, 4 bytes are missing" },
    { "type.aim", &unknownType, "Unrecognized data type in AIM file: 4660", nullptr },
    { "log.aim", &logBeyond, "cut short", nullptr },
    { "runs.aim", &runsBeyond, "File is truncated, 40 bytes are missing", "-----ERROR-----" },
    { "dims.aim", &badDims, "Invalid dimensions in AIM file", nullptr },
    { "huge.aim", &hugeDims, "out of range", nullptr },
    { "wide.aim", &wideDims, "out of range", nullptr },
    { "zero2.aim", &zeroDimV2, "Invalid dimensions in AIM file", nullptr },
    { "negative2.aim", &negativeDimV2, "Invalid dimensions in AIM file", nullptr },
    { "voxel2.aim", &zeroVoxelV2, "Invalid voxel size in AIM file", nullptr },
    { "voxel3.aim", &negativeVoxelV3, "Invalid voxel size in AIM file", nullptr },
    { "pre.aim", &widePreHeader, "Inconsistent header sizes", nullptr },
    { "negative.isq", &negativeDimIsq, "Invalid dimensions in ISQ file (-4 x 4 x 2)", nullptr },
    { "zero.isq", &zeroDimIsq, "Invalid dimensions in ISQ file (4 x 4 x 0)", nullptr },
    { "phys.isq", &zeroPhysIsq, "Invalid physical size in ISQ file (0 x 400 x 200)", nullptr },
    { "negphys.isq", &negativePhysIsq, "Invalid physical size in ISQ file", nullptr },
    { "offset24.isq", &wideOffsetIsq, "Invalid data offset in ISQ file", nullptr },
    { "nan.aim",
      &nanSlope,
      "The rescale slope (nan) or intercept (0) is not a finite number in: ",
      nullptr },
    { "inf.aim", &infWater, "The mu water (inf) is not a finite number in: ", nullptr },
  };
  for (const Case& c : cases) {
    std::string path;
    if (*c.name != '\0') {
      // For a case without bytes the path is built but nothing is written, so the import meets a
      // missing file.
      path = c.bytes != nullptr ? Write(c.name, *c.bytes) : m_Dir + "/" + c.name;
    }
    ruvoTestLog log;
    testing::internal::CaptureStdout();
    OpPtr op = NewOp();
    // This must not be a fatal assertion: returning here would leave the capture of stdout
    // running.
    EXPECT_EQ(1, Import(op, path)) << c.name;
    // Ends the capture before the remaining checks, so that their failure messages reach the
    // console and do not mix with the importer's text. Googletest allows one stdout capture at a
    // time, so every pass has to end its own.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, op->GetOutput()) << c.name;
    EXPECT_EQ(0, m_Root->GetNumberOfChildren()) << c.name;
    EXPECT_TRUE(log.Contains(c.logged)) << c.name << ": " << log.Text();
    if (c.printed != nullptr) {
      EXPECT_NE(std::string::npos, out.find(c.printed)) << c.name << ": " << out;
    }
  }
}

} // namespace
