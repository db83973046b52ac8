#include "ruvoDicomFileCheck.h"

#include "ruvoAssertGuard.h"
#include "ruvoDicomByteStream.h"
#include "ruvoDicomFrameCheck.h"
#include "ruvoDicomWalker.h"

#include <dcmtk/config/osconfig.h>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcobject.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/oflog/oflog.h>

#include <gdcmMediaStorage.h>
#include <gdcmPhotometricInterpretation.h>
#include <gdcmPixelFormat.h>
#include <gdcmTransferSyntax.h>
#include <gdcmVR.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>

namespace {

// Largest decoded encapsulated pixel data.
const std::uint64_t kMaxDecoded = std::uint64_t(2) << 30;
// dcmtk leaves longer values in the file.
const Uint32 kMaxReadLength = 4096;

typedef ruvoDicomWalker Walker;
typedef Walker::Encoding Encoding;
typedef Walker::Attributes Attributes;
const std::uint64_t kMaxInflated = Walker::kMaxInflated;
const std::uint32_t kGroupLength = Walker::kGroupLength;
const std::uint32_t kTransferSyntax = Walker::kTransferSyntax;

typedef ruvoDicomFrameCheck::Codec Codec;

// dcmtk's strict parsing settings and a silent logger, once per process.
void ConfigureDcmtk()
{
  static std::once_flag once;
  std::call_once(once, [] {
    OFLog::getLogger("dcmtk").setLogLevel(OFLogger::OFF_LOG_LEVEL);
    dcmIgnoreParsingErrors.set(OFFalse);
    dcmIgnoreFileMetaInformationGroupLength.set(OFFalse);
    dcmAutoDetectDatasetXfer.set(OFFalse);
    dcmAcceptUnexpectedImplicitEncoding.set(OFFalse);
    dcmPreferVRFromDataDictionary.set(OFFalse);
    dcmPreferLengthFieldSizeFromDataDictionary.set(OFFalse);
    dcmReadImplPrivAttribMaxLengthAsSQ.set(OFFalse);
    dcmReplaceWrongDelimitationItem.set(OFFalse);
    dcmConvertUndefinedLengthOBOWtoSQ.set(OFFalse);
    dcmConvertVOILUTSequenceOWtoSQ.set(OFFalse);
    dcmUseExplLengthPixDataForEncTS.set(OFFalse);
    // Odd lengths are read as written, not rounded up into the next element.
    dcmAcceptOddAttributeLength.set(OFTrue);
    // Only the structure matters here; the values are not kept.
    dcmEnableAutomaticInputDataCorrection.set(OFFalse);
  });
}

// What the start of the file and its meta group say.
struct Layout
{
  // Where the meta group and the data set start, and how the data set is
  // encoded.
  std::uint64_t MetaStart = 0;
  std::uint64_t DataSetStart = 0;
  Encoding DataSet;
  bool Deflated = false;
  bool Encapsulated = false;
  Codec Stream = ruvoDicomFrameCheck::NO_CODEC;
  // No meta group: a plain little-endian data set.
  bool Plain = false;
};

bool ReadLayout(const char* fileName, std::uint64_t size, Layout& layout, std::string& reason)
{
  std::FILE* file = std::fopen(fileName, "rb");
  if (!file) {
    reason = "cannot be opened";
    return false;
  }
  unsigned char head[136] = { 0 };
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  auto group = [&](std::size_t at) {
    return at + 2 <= got ? static_cast<unsigned>(head[at] | (head[at + 1] << 8)) : 0xffffu;
  };
  std::uint64_t metaStart = 0;
  if (got >= 132 && std::memcmp(head + 128, "DICM", 4) == 0) {
    metaStart = 132;
    if (group(132) != 0x0002) {
      reason = "no meta header after the DICM marker";
      return false;
    }
  } else if (group(0) == 0x0002) {
    metaStart = 0;
  } else if (group(0) == 0x0008 && got >= 8) {
    // A data set without meta header: explicit when the first element
    // names a VR where an implicit one holds its length.
    const gdcm::VR::VRType vr =
      gdcm::VR::GetVRTypeFromFile(reinterpret_cast<const char*>(head + 4));
    layout.Plain = true;
    layout.DataSetStart = 0;
    layout.DataSet = Encoding{ vr != gdcm::VR::INVALID && vr != gdcm::VR::VR_END, false };
    return true;
  } else {
    reason = "not a DICOM file (no DICM marker)";
    return false;
  }

  // The meta group: explicit little endian, elements of group 0002.
  ruvoDicomByteStream in(fileName, metaStart, false);
  in.SetSize(size - metaStart);
  if (!in.Good()) {
    reason = "cannot be opened";
    return false;
  }
  Walker walker(in, false, false);
  std::string syntax;
  std::uint64_t metaEnd = 0;
  if (!walker.WalkMeta(syntax, metaEnd)) {
    reason = walker.Reason;
    return false;
  }
  if (syntax.empty()) {
    reason = "the meta header has no transfer syntax";
    return false;
  }
  typedef gdcm::TransferSyntax TS;
  // The syntaxes both libraries read, with the codec whose frames are checked.
  static const struct
  {
    TS::TSType Type;
    Codec Stream;
  } syntaxes[] = {
    { TS::ImplicitVRLittleEndian, ruvoDicomFrameCheck::NO_CODEC },
    { TS::ExplicitVRLittleEndian, ruvoDicomFrameCheck::NO_CODEC },
    { TS::DeflatedExplicitVRLittleEndian, ruvoDicomFrameCheck::NO_CODEC },
    { TS::ExplicitVRBigEndian, ruvoDicomFrameCheck::NO_CODEC },
    { TS::JPEGBaselineProcess1, ruvoDicomFrameCheck::JPEG_CODEC },
    { TS::JPEGExtendedProcess2_4, ruvoDicomFrameCheck::JPEG_CODEC },
    { TS::JPEGExtendedProcess3_5, ruvoDicomFrameCheck::JPEG_CODEC },
    { TS::JPEGSpectralSelectionProcess6_8, ruvoDicomFrameCheck::JPEG_CODEC },
    { TS::JPEGFullProgressionProcess10_12, ruvoDicomFrameCheck::JPEG_CODEC },
    { TS::JPEGLosslessProcess14, ruvoDicomFrameCheck::JPEG_CODEC },
    { TS::JPEGLosslessProcess14_1, ruvoDicomFrameCheck::JPEG_CODEC },
    { TS::JPEGLSLossless, ruvoDicomFrameCheck::JPEG_LS_CODEC },
    { TS::JPEGLSNearLossless, ruvoDicomFrameCheck::JPEG_LS_CODEC },
    { TS::JPEG2000Lossless, ruvoDicomFrameCheck::JPEG2000_CODEC },
    { TS::JPEG2000, ruvoDicomFrameCheck::JPEG2000_CODEC },
    { TS::JPEG2000Part2Lossless, ruvoDicomFrameCheck::JPEG2000_CODEC },
    { TS::JPEG2000Part2, ruvoDicomFrameCheck::JPEG2000_CODEC },
    { TS::RLELossless, ruvoDicomFrameCheck::RLE_CODEC },
  };
  const TS::TSType type = TS::GetTSType(syntax.c_str());
  const auto* known = std::find_if(std::begin(syntaxes),
                                   std::end(syntaxes),
                                   [type](const auto& entry) { return entry.Type == type; });
  if (known == std::end(syntaxes)) {
    reason = "transfer syntax " + syntax + " is not supported";
    return false;
  }
  // GDCM and dcmtk must agree on the name.
  if (DcmXfer(syntax.c_str()).getXfer() == EXS_Unknown) {
    reason = "transfer syntax " + syntax + " is not supported";
    return false;
  }
  const TS ts(type);
  layout.MetaStart = metaStart;
  layout.DataSetStart = metaStart + metaEnd;
  layout.DataSet = Encoding{ type != TS::ImplicitVRLittleEndian, type == TS::ExplicitVRBigEndian };
  layout.Deflated = type == TS::DeflatedExplicitVRLittleEndian;
  layout.Encapsulated = ts.IsEncapsulated();
  layout.Stream = known->Stream;
  return true;
}

// The start of the file up to its data set with the transfer syntax in the
// meta group renamed explicit VR little endian (the group length to
// match), for the inflated data set to follow; false when it cannot be
// read. The meta group was walked.
bool ExplicitHead(const char* fileName, const Layout& layout, std::string& head)
{
  std::string bytes(static_cast<std::size_t>(layout.DataSetStart), '\0');
  std::FILE* file = std::fopen(fileName, "rb");
  const bool read = file && std::fread(&bytes[0], 1, bytes.size(), file) == bytes.size();
  if (file) {
    std::fclose(file);
  }
  if (!read) {
    return false;
  }
  static const char kExplicit[] = "1.2.840.10008.1.2.1";
  std::string group;
  bool groupLength = false;
  for (std::size_t at = static_cast<std::size_t>(layout.MetaStart); at < bytes.size();) {
    if (bytes.size() - at < 8) {
      return false;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    const std::uint32_t tag = (std::uint32_t(p[0] | (p[1] << 8)) << 16) | (p[2] | (p[3] << 8));
    const gdcm::VR::VRType vr = gdcm::VR::GetVRTypeFromFile(bytes.data() + at + 4);
    const bool wide = gdcm::VR::GetLength(vr) == 4;
    if (wide && bytes.size() - at < 12) {
      return false;
    }
    const std::size_t header = wide ? 12 : 8;
    const std::size_t length = wide ? (std::size_t(p[8]) | (std::size_t(p[9]) << 8) |
                                       (std::size_t(p[10]) << 16) | (std::size_t(p[11]) << 24))
                                    : (std::size_t(p[6]) | (std::size_t(p[7]) << 8));
    if (length > bytes.size() - at - header) {
      return false;
    }
    if (tag == kGroupLength) {
      groupLength = true;
    } else if (tag == kTransferSyntax) {
      group.append(bytes, at, 4);
      group.append("UI\x14\0", 4);
      group.append(kExplicit, sizeof kExplicit);
    } else {
      group.append(bytes, at, header + length);
    }
    at += header + length;
  }
  head.assign(bytes, 0, static_cast<std::size_t>(layout.MetaStart));
  if (groupLength) {
    const std::uint32_t n = static_cast<std::uint32_t>(group.size());
    const char length[] = { static_cast<char>(n & 0xff),
                            static_cast<char>((n >> 8) & 0xff),
                            static_cast<char>((n >> 16) & 0xff),
                            static_cast<char>(n >> 24) };
    head.append("\x02\0\0\0UL\x04\0", 8);
    head.append(length, 4);
  }
  head += group;
  return true;
}

// The walk over a data set held in `in`, keeping its attributes (those it
// read before a fault too).
bool WalkKept(ruvoDicomByteStream& in,
              const Layout& layout,
              bool headerOnly,
              Attributes& kept,
              std::string& reason)
{
  Walker walker(in, layout.Encapsulated, headerOnly);
  const bool walked = walker.WalkDataSet(layout.DataSet);
  kept = walker.Kept;
  if (!walked) {
    reason = walker.Reason.empty() ? "damaged data set" : walker.Reason;
    return false;
  }
  return true;
}

// A deflated data set, inflated once into `image` after the file's start
// (ExplicitHead). It is walked as it inflates, so that a value that would
// take it past the budget of its image is refused before it is inflated,
// then walked again in memory, where its size is known, for the verdict
// any other data set gets.
bool WalkInflated(const char* fileName,
                  const Layout& layout,
                  bool headerOnly,
                  Attributes& kept,
                  std::string& reason,
                  std::string& image)
{
  if (!ExplicitHead(fileName, layout, image)) {
    reason = "cannot be opened";
    return false;
  }
  const std::size_t start = image.size();
  {
    ruvoDicomByteStream in(fileName, layout.DataSetStart, true, &image);
    in.SetSize(kMaxInflated + 1);
    if (!in.Good()) {
      reason = "cannot be opened";
      return false;
    }
    Walker walker(in, layout.Encapsulated, headerOnly, true);
    const bool walked = walker.WalkDataSet(layout.DataSet);
    kept = walker.Kept;
    // Stopped after the pixel data's header: the rest is only inflated.
    if (walked && !in.AtEnd() && !in.MeasureToEnd(walker.Budget()) && !in.Damaged()) {
      reason = walker.BudgetReason("what follows the pixel data ", in.Position());
      return false;
    }
    if (walker.OverBudget) {
      reason = walker.Reason;
      return false;
    }
    if (in.Damaged()) {
      reason = "the deflated data set is damaged";
      return false;
    }
    if (!walked && !in.AtEnd()) {
      reason = walker.Reason.empty() ? "damaged data set" : walker.Reason;
      return false;
    }
  }
  if (image.size() == start) {
    // GDCM fails an assertion on a file that ends with its meta header.
    reason = "no data set after the meta header";
    return false;
  }
  ruvoDicomByteStream in(image.data() + start, image.size() - start);
  return WalkKept(in, layout, headerOnly, kept, reason);
}

// The walk over the data set; a deflated one is inflated into `image`.
bool WalkDataSet(const char* fileName,
                 std::uint64_t size,
                 const Layout& layout,
                 bool headerOnly,
                 Attributes& kept,
                 std::string& reason,
                 std::string& image)
{
  if (layout.Deflated) {
    return WalkInflated(fileName, layout, headerOnly, kept, reason, image);
  }
  const std::uint64_t dataSetSize = size - layout.DataSetStart;
  if (dataSetSize == 0) {
    // GDCM fails an assertion on a file that ends with its meta header.
    reason = "no data set after the meta header";
    return false;
  }
  ruvoDicomByteStream in(fileName, layout.DataSetStart, false);
  in.SetSize(dataSetSize);
  if (!in.Good()) {
    reason = "cannot be opened";
    return false;
  }
  const bool walked = WalkKept(in, layout, headerOnly, kept, reason);
  if (kept.FragmentsAt != 0) {
    kept.FragmentsAt += layout.DataSetStart;
  }
  return walked;
}

// NumberOfFrames, 1 when absent.
bool FrameCount(const Attributes& a, unsigned long long& frames, std::string& reason)
{
  frames = 1;
  if (!a.HasFrames) {
    return true;
  }
  const std::size_t first = a.Frames.find_first_not_of(" ");
  const std::string text = first == std::string::npos ? "" : a.Frames.substr(first);
  char* stop = nullptr;
  frames = text.empty() || text[0] == '-' ? 0 : std::strtoull(text.c_str(), &stop, 10);
  if (frames < 1 || frames > 0x7fffffffull || !stop || *stop != '\0') {
    reason = "NumberOfFrames is not a positive number";
    return false;
  }
  return true;
}

// A US attribute and its value for a reason ("BitsStored 12"), with notes in
// parentheses: first how a value that is not one 16-bit value was read.
std::string Named(const char* name, const Attributes::Short& value, const std::string& note = "")
{
  std::string notes;
  if (value.Length % 2 != 0) {
    notes = "read from a value of " + std::to_string(value.Length) + " bytes";
  } else if (value.Length > 2) {
    notes = "the first of " + std::to_string(value.Length / 2) + " values";
  }
  if (!note.empty()) {
    notes += (notes.empty() ? "" : ", ") + note;
  }
  return std::string(name) + " " + std::to_string(value.Value) +
         (notes.empty() ? "" : " (" + notes + ")");
}

// The stored bits of pixel data as GDCM reads them (its pixel format takes
// a BitsStored or HighBit that does not fit as the largest that does). Its
// pixel format fails an assertion on signed values of 1 bit; its raw and
// RLE decoders (and its JPEG codec, in 8 bits allocated) fail one on fewer
// bits stored than allocated, except in 16 bits allocated.
bool CheckStoredBits(const Layout& layout, const Attributes& a, std::string& reason)
{
  const unsigned allocated = a.Image.BitsAllocated;
  if (allocated == 1 && a.PixelRepresentation.Value > 0) {
    reason =
      Named("PixelRepresentation", a.PixelRepresentation, "signed") + " with BitsAllocated 1";
    return false;
  }
  gdcm::PixelFormat format;
  format.SetBitsAllocated(static_cast<unsigned short>(allocated));
  if (a.BitsStored.Value >= 0) {
    format.SetBitsStored(static_cast<unsigned short>(a.BitsStored.Value));
  }
  const bool cleaned = !layout.Encapsulated || layout.Stream == ruvoDicomFrameCheck::RLE_CODEC ||
                       (layout.Stream == ruvoDicomFrameCheck::JPEG_CODEC && allocated == 8);
  if (!cleaned || allocated == 16 || format.GetBitsStored() >= allocated) {
    return true;
  }
  reason = Named("BitsStored",
                 a.BitsStored,
                 format.GetBitsStored() != a.BitsStored.Value
                   ? "read as " + std::to_string(format.GetBitsStored())
                   : std::string());
  if (a.HighBit.Value >= 0) {
    reason += " with " + Named("HighBit", a.HighBit);
  }
  reason += " in BitsAllocated " + std::to_string(allocated) + ", which GDCM reads only with all " +
            std::to_string(allocated) + " bits stored";
  return false;
}

// The attributes of pixel data: those their decoding needs, at least as
// many bytes as the frames need (uncompressed; packed 12-bit values, no
// more than their whole 3-byte groups and a pad byte), at most 2 GiB once
// decoded (encapsulated), stored bits GDCM reads (CheckStoredBits), and a
// colour model GDCM's raw decoder converts where it reads the file as an
// ACR-NEMA image.
bool CheckAttributes(const Layout& layout, Attributes& a, std::string& reason)
{
  if (!a.PixelData) {
    return true;
  }
  // GDCM's pixel format fails an assertion on any other, the icon's too.
  const int icon = a.IconSamplesPerPixel.Value;
  if (icon >= 0 && icon != 1 && icon != 3 && icon != 4) {
    reason = "an icon image of " + Named("SamplesPerPixel", a.IconSamplesPerPixel) +
             ", which GDCM cannot read";
    return false;
  }
  ruvoDicomFrameCheck::Image& image = a.Image;
  if (image.Rows == 0 || image.Columns == 0 || image.BitsAllocated == 0) {
    reason = "pixel data without Rows, Columns or BitsAllocated";
    return false;
  }
  // GDCM reads no other (24 as three samples of 8 bits, 64 not at all).
  static const unsigned kBits[] = { 1, 8, 12, 16, 32 };
  if (std::find(std::begin(kBits), std::end(kBits), image.BitsAllocated) == std::end(kBits)) {
    reason = "BitsAllocated " + std::to_string(image.BitsAllocated) + " is not supported";
    return false;
  }
  if (image.SamplesPerPixel < 1 || image.SamplesPerPixel > 4) {
    reason = "SamplesPerPixel " + std::to_string(image.SamplesPerPixel) + " is not supported";
    return false;
  }
  if (!FrameCount(a, image.Frames, reason)) {
    return false;
  }
  const unsigned __int128 bits = static_cast<unsigned __int128>(image.Rows) * image.Columns *
                                 image.SamplesPerPixel * image.Frames * image.BitsAllocated;
  const unsigned __int128 bytes = (bits + 7) / 8;
  if (layout.Encapsulated && bytes > kMaxDecoded) {
    reason = "the decoded pixel data would exceed 2 GiB";
    return false;
  }
  if (!layout.Encapsulated && bytes > a.PixelLength) {
    reason = "pixel data of " + std::to_string(a.PixelLength) + " bytes where the image needs " +
             std::to_string(static_cast<unsigned long long>(bytes));
    return false;
  }
  // GDCM's raw decoder unpacks 12-bit values from exactly 3 bytes for every
  // 2 values and fails an assertion on pixel data of any other length; the
  // slice reader hands it the whole groups. Passed: the bytes of the values
  // (the last group half used for an odd count) up to their whole groups
  // and a pad byte to an even length.
  const unsigned __int128 values = bits / image.BitsAllocated;
  const unsigned __int128 groups = (values + 1) / 2 * 3;
  if (!layout.Encapsulated && image.BitsAllocated == 12 && a.PixelLength > groups + groups % 2) {
    reason = "BitsAllocated 12 over pixel data of " + std::to_string(a.PixelLength) +
             " bytes for " + std::to_string(static_cast<unsigned long long>(values)) +
             " values, where GDCM unpacks exactly 3 bytes for every 2";
    return false;
  }
  // GDCM reads the pixels of a data set without meta header and without
  // an image class it knows as an old ACR-NEMA image, and its raw decoder
  // fails an assertion on colour models it does not convert.
  typedef gdcm::PhotometricInterpretation PI;
  const PI::PIType photometric = PI::GetPIType(a.Photometric.c_str());
  if (layout.Plain && !a.Photometric.empty() &&
      gdcm::MediaStorage::GetMSType(a.SopClass.c_str()) == gdcm::MediaStorage::MS_END &&
      (photometric == PI::PI_END || photometric == PI::HSV || photometric == PI::CMYK ||
       photometric == PI::YBR_PARTIAL_420)) {
    reason = "a data set without meta header whose PhotometricInterpretation GDCM cannot decode";
    return false;
  }
  return CheckStoredBits(layout, a, reason);
}

// dcmtk reads the file (with headerOnly, up to the pixel data, or to their
// end when encapsulated) under strict settings, with values over
// kMaxReadLength left in the file; the frames of encapsulated pixel data
// must match the attributes. A deflated file is read from its inflated
// image.
bool ParseWithDcmtk(const char* fileName,
                    const Layout& layout,
                    bool headerOnly,
                    const Attributes& attributes,
                    const std::string& image,
                    std::string& reason,
                    std::vector<std::uint32_t>& frameStarts)
{
  ConfigureDcmtk();
  try {
    E_TransferSyntax syntax = EXS_Unknown;
    if (layout.Plain) {
      syntax = layout.DataSet.Explicit ? EXS_LittleEndianExplicit : EXS_LittleEndianImplicit;
    }
    // Encapsulated frames are checked at either scope: the header read
    // takes the pixel data's items, and stops after them.
    const bool frames = attributes.PixelData && layout.Encapsulated;
    const DcmTagKey stop = !headerOnly ? DcmTagKey(0xffff, 0xffff)
                           : frames    ? DcmTagKey(0x7fe0, 0x0011)
                                       : DCM_PixelData;
    DcmFileFormat file;
    OFCondition status;
    if (layout.Deflated) {
      DcmInputBufferStream stream;
      stream.setBuffer(image.data(), static_cast<offile_off_t>(image.size()));
      stream.setEos();
      file.setReadMode(ERM_fileOnly);
      file.transferInit();
      status = file.readUntilTag(stream, EXS_Unknown, EGL_noChange, kMaxReadLength, stop);
      file.transferEnd();
    } else {
      status = file.loadFileUntilTag(OFFilename(fileName),
                                     syntax,
                                     EGL_noChange,
                                     kMaxReadLength,
                                     layout.Plain ? ERM_dataset : ERM_fileOnly,
                                     stop);
    }
    if (status.bad()) {
      reason = std::string("dcmtk: ") + status.text();
      return false;
    }
    if (!frames) {
      return true;
    }
    DcmElement* element = nullptr;
    DcmPixelSequence* fragments = nullptr;
    if (file.getDataset()->findAndGetElement(DCM_PixelData, element).good() && element &&
        element->ident() == EVR_PixelData) {
      DcmPixelData* pixels = static_cast<DcmPixelData*>(element);
      E_TransferSyntax original = EXS_Unknown;
      const DcmRepresentationParameter* parameter = nullptr;
      pixels->getOriginalRepresentationKey(original, parameter);
      pixels->getEncapsulatedRepresentation(original, parameter, fragments);
    }
    if (!fragments) {
      reason = "dcmtk: no encapsulated pixel data";
      return false;
    }
    return ruvoDicomFrameCheck::Check(
      *fragments, attributes.Image, layout.Stream, reason, &frameStarts);
  } catch (const std::bad_alloc&) {
    reason = "dcmtk: out of memory";
    return false;
  }
}

} // namespace

bool ruvoDicomFileCheck::Check(const char* fileName,
                               Scope scope,
                               std::string& reason,
                               Contents* contents)
{
  reason.clear();
  if (contents) {
    *contents = Contents();
  }
  if (!fileName || !*fileName) {
    reason = "no file name";
    return false;
  }
  struct stat info;
  if (::stat(fileName, &info) != 0) {
    reason = "cannot be opened";
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file";
    return false;
  }
  if (info.st_size <= 0) {
    reason = "empty file";
    return false;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  const bool headerOnly = scope == HEADER;
  bool passed = false;
  Contents found;
  std::string failure;
  // dcmtk's parser asserts too. What the work fills lives outside it: a
  // failed assertion abandons its frames.
  Layout layout;
  Attributes attributes;
  std::string image;
  if (!ruvoAssertGuard::Run(
        [&] {
          passed = ReadLayout(fileName, size, layout, reason) &&
                   WalkDataSet(fileName, size, layout, headerOnly, attributes, reason, image) &&
                   CheckAttributes(layout, attributes, reason) &&
                   ParseWithDcmtk(
                     fileName, layout, headerOnly, attributes, image, reason, found.FrameStarts);
          found.PixelData = attributes.PixelData;
          found.Deflated = layout.Deflated;
          found.Codec = ruvoDicomFrameCheck::Name(layout.Stream);
          found.FragmentsAt = layout.Deflated ? 0 : attributes.FragmentsAt;
          if (passed && layout.Deflated) {
            found.Inflated = std::make_shared<const std::string>(std::move(image));
          }
        },
        failure)) {
    reason = failure;
    return false;
  }
  if (contents && passed) {
    *contents = found;
  }
  if (contents) {
    contents->SopClass = attributes.SopClass;
    contents->SeriesInstanceUID = attributes.SeriesInstanceUID;
  }
  return passed;
}
