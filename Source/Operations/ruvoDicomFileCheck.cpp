/*
 * Checks the structure of a DICOM file byte by byte, then has dcmtk parse it, and reports the
 * first fault as text. Check runs three steps under ruvoAssertGuard, each only if the one before
 * passed: ReadLayout reads the meta group and settles the encoding, WalkDataSet sends a Walker
 * through the data set, and ParseWithDcmtk loads the file. A Layout carries the data set's start,
 * encoding and codec from the first step to the others. The Walker's methods share one ByteStream
 * that moves only forward, so each must leave it right behind the value it handled. Image
 * attributes met on the way are kept in the Walker and later held against the pixel data.
 */
#include "ruvoDicomFileCheck.h"

#include "ruvoAssertGuard.h"

#include <dcmtk/config/osconfig.h>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcobject.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/oflog/oflog.h>

#include <gdcmDicts.h>
#include <gdcmGlobal.h>
#include <gdcmMediaStorage.h>
#include <gdcmPhotometricInterpretation.h>
#include <gdcmTransferSyntax.h>
#include <gdcmVR.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// An element or item with this length ends at a delimiter, not after a count of bytes.
const std::uint32_t kUndefinedLength = 0xffffffffu;
// Sequences nested deeper than this are refused (real files nest a few).
const int kMaxDepth = 32;
// Largest inflated data set, and largest decoded encapsulated pixel data.
const std::uint64_t kMaxInflated = std::uint64_t(2) << 30;
const std::uint64_t kMaxDecoded = std::uint64_t(2) << 30;
// dcmtk leaves longer values in the file.
const Uint32 kMaxReadLength = 4096;

// Tags are held with the group in the high and the element in the low 16 bits: (7fe0,0010) is
// 0x7fe00010, and `tag >> 16` gives the group.
const std::uint32_t kItem = 0xfffee000u;
const std::uint32_t kItemDelimiter = 0xfffee00du;
const std::uint32_t kSequenceDelimiter = 0xfffee0ddu;
const std::uint32_t kPixelData = 0x7fe00010u;
const std::uint32_t kGroupLength = 0x00020000u;
const std::uint32_t kTransferSyntax = 0x00020010u;
const std::uint32_t kRecognitionCode = 0x00080010u;
const std::uint32_t kSopClass = 0x00080016u;
const std::uint32_t kPhotometric = 0x00280004u;
const std::uint32_t kSamplesPerPixel = 0x00280002u;
const std::uint32_t kNumberOfFrames = 0x00280008u;
const std::uint32_t kRows = 0x00280010u;
const std::uint32_t kColumns = 0x00280011u;
const std::uint32_t kBitsAllocated = 0x00280100u;

// The dictionary VR of the tags GDCM reads into typed attributes when it
// builds an image (it stops the process on any other VR): the image pixel
// group and the geometry tags. INVALID for every other tag.
gdcm::VR::VRType CheckedVR(std::uint32_t tag)
{
  switch (tag) {
    case 0x00180050u: // SliceThickness
    case 0x00180088u: // SpacingBetweenSlices
    case 0x00181164u: // ImagerPixelSpacing
    case 0x00182010u: // NominalScannedPixelSpacing
    case 0x0018602cu: // PhysicalDeltaX
    case 0x0018602eu: // PhysicalDeltaY
    case 0x00200032u: // ImagePositionPatient
    case 0x00200037u: // ImageOrientationPatient
    case 0x3004000cu: // GridFrameOffsetVector
      break;
    default:
      // Every tag of group 0028 goes on to the dictionary. For INVALID, Element leaves the
      // comparison out.
      if ((tag >> 16) != 0x0028) {
        return gdcm::VR::INVALID;
      }
  }
  static const gdcm::Dicts& dicts = gdcm::Global::GetInstance().GetDicts();
  return dicts.GetDictEntry(gdcm::Tag(tag >> 16, tag & 0xffffu)).GetVR();
}

// The text takes 11 characters and a null, as in "(0028,0010)", which fits the buffer.
std::string TagText(std::uint32_t tag)
{
  char text[16];
  std::snprintf(text, sizeof text, "(%04x,%04x)", tag >> 16, tag & 0xffffu);
  return text;
}

// dcmtk's strict parsing settings and a silent logger, once per process.
void ConfigureDcmtk()
{
  // The flags below are global to dcmtk, so they also govern any other use of it in this process.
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

// Sequential reading of a file from an offset, inflated when asked, with
// the position counted and every read and skip kept within `Size`.
class ByteStream
{
public:
  // The size starts at 0, so Read and Skip refuse any bytes until SetSize is called. With
  // `inflate`, positions and sizes count inflated bytes from `offset`, not bytes of the file.
  ByteStream(const char* fileName, std::uint64_t offset, bool inflate)
    : m_In(fileName, static_cast<offile_off_t>(offset))
  {
    m_Good = m_In.good();
    if (m_Good && inflate) {
      m_Good = m_In.installCompressionFilter(ESC_zlib).good();
    }
  }

  bool Good() const { return m_Good; }
  std::uint64_t Position() const { return m_Position; }
  std::uint64_t Left() const { return m_Size - m_Position; }
  void SetSize(std::uint64_t size) { m_Size = size; }

  // A request beyond Left() fails before anything is consumed and leaves the stream usable. A read
  // that fails underneath clears m_Good, after which every Read and Skip fails.
  bool Read(void* data, std::uint64_t n)
  {
    if (!m_Good || n > Left()) {
      return false;
    }
    unsigned char* p = static_cast<unsigned char*>(data);
    while (n > 0) {
      // The stream may hand over fewer bytes than asked for, hence the loop.
      const offile_off_t got = m_In.read(p, static_cast<offile_off_t>(n));
      if (got <= 0 || !m_In.good()) {
        m_Good = false;
        return false;
      }
      p += got;
      n -= static_cast<std::uint64_t>(got);
      m_Position += static_cast<std::uint64_t>(got);
    }
    return true;
  }

  bool Skip(std::uint64_t n)
  {
    if (!m_Good || n > Left()) {
      return false;
    }
    while (n > 0) {
      // Steps of at most 1 GiB keep each request within a signed 32-bit offset.
      const std::uint64_t chunk = std::min<std::uint64_t>(n, std::uint64_t(1) << 30);
      const offile_off_t got = m_In.skip(static_cast<offile_off_t>(chunk));
      if (got <= 0 || !m_In.good()) {
        m_Good = false;
        return false;
      }
      n -= static_cast<std::uint64_t>(got);
      m_Position += static_cast<std::uint64_t>(got);
    }
    return true;
  }

  // Skips to the end of the stream; false when it is damaged or longer than
  // `limit`. The bytes skipped become the size.
  bool MeasureToEnd(std::uint64_t limit)
  {
    m_Size = limit + 1;
    while (m_Good && !m_In.eos()) {
      const offile_off_t got = m_In.skip(static_cast<offile_off_t>(1) << 20);
      if (!m_In.good()) {
        m_Good = false;
        break;
      }
      if (got <= 0) {
        break;
      }
      m_Position += static_cast<std::uint64_t>(got);
      // Tested after each step of at most 1 MiB, so data that inflate enormously are given up soon
      // after the limit. The position stays above `limit`, by which WalkDataSet tells "too large"
      // from "damaged".
      if (m_Position > limit) {
        return false;
      }
    }
    m_Size = m_Position;
    return m_Good;
  }

  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

private:
  DcmInputFileStream m_In;
  bool m_Good = false;
  std::uint64_t m_Position = 0;
  std::uint64_t m_Size = 0;
};

// How element headers are written: `Explicit` means that two VR letters follow the tag. The
// default, explicit little endian, is what Fragments and FragmentItems use for their items.
struct Encoding
{
  bool Explicit = true;
  bool BigEndian = false;
};

// The walk over one data set stream. Fails with the first fault found.
class Walker
{
public:
  // The compressed streams whose frame headers are checked.
  enum Codec
  {
    // Also the value for RLE, which is marked by m_Rle and checked by RleFrame instead.
    NO_CODEC,
    JPEG_CODEC,
    JPEG_LS_CODEC,
    JPEG2000_CODEC
  };

  // Keeps a reference to the stream, which must outlive the walker and have its size set before
  // WalkFile.
  Walker(ByteStream& in, bool encapsulated, bool rle, Codec codec, bool headerOnly)
    : m_In(in)
    , m_Encapsulated(encapsulated)
    , m_Rle(rle)
    , m_Codec(codec)
    , m_HeaderOnly(headerOnly)
  {
  }

  // Stays empty when a skip fails without a call to Fail, as in FragmentItems; WalkDataSet then
  // puts in a general text.
  std::string Reason;

  bool HasPixelData() const { return m_HasPixelData; }
  // The top-level SOP class and photometric interpretation, without their
  // padding; empty when absent.
  const std::string& GetSopClass() const { return m_SopClass; }
  const std::string& GetPhotometric() const { return m_Photometric; }

  // The top-level data set to the end of the stream, then the pixel data
  // against the image attributes.
  bool WalkFile(const Encoding& encoding)
  {
    // CheckPixelData has to come last, since it compares counts and lengths that the walk
    // collects.
    return DataSet(encoding, 0, m_In.Position() + m_In.Left(), false) && CheckPixelData();
  }

private:
  // Returns false so that callers can write `return Fail(...)`. The first reason wins, so the text
  // of an inner method is not replaced by a broader one from its caller.
  bool Fail(const std::string& reason)
  {
    if (Reason.empty()) {
      Reason = reason;
    }
    return false;
  }

  std::uint16_t U16(const unsigned char* p, bool big) const
  {
    return big ? static_cast<std::uint16_t>((p[0] << 8) | p[1])
               : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
  std::uint32_t U32(const unsigned char* p, bool big) const
  {
    return big ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                   (std::uint32_t(p[2]) << 8) | p[3]
               : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) |
                   (std::uint32_t(p[1]) << 8) | p[0];
  }

  bool ReadTag(const Encoding& e, std::uint32_t& tag)
  {
    unsigned char b[4];
    if (!m_In.Read(b, 4)) {
      return Fail("cut short inside an element header");
    }
    // A tag is two 16-bit numbers, each in the stream's byte order, and not one 32-bit number: the
    // little-endian bytes 28 00 10 00 give 0x00280010.
    tag = (std::uint32_t(U16(b, e.BigEndian)) << 16) | U16(b + 2, e.BigEndian);
    return true;
  }
  bool ReadLength32(const Encoding& e, std::uint32_t& length)
  {
    unsigned char b[4];
    if (!m_In.Read(b, 4)) {
      return Fail("cut short inside an element header");
    }
    length = U32(b, e.BigEndian);
    return true;
  }
  bool Fits(std::uint32_t tag, std::uint64_t length, std::uint64_t end)
  {
    if (length > end - m_In.Position()) {
      // Items of undefined length take over the end of what encloses them, so the message names
      // the file when no defined length has narrowed `end` on the way down.
      return Fail(TagText(tag) + " length " + std::to_string(length) + " runs past the end of " +
                  (end == m_FileEnd ? "the file" : "its item") + " (" +
                  std::to_string(end - m_In.Position()) + " bytes left)");
    }
    return true;
  }

  // Elements up to `end`, or up to an item delimiter when `delimited`.
  bool DataSet(const Encoding& e, int depth, std::uint64_t end, bool delimited)
  {
    // Sequence passes on a depth of at least 1, so only the outermost call sets the end of the
    // file.
    if (depth == 0) {
      m_FileEnd = end;
    }
    // Element sets m_Stopped when a header-only walk meets the pixel data; what follows them is
    // then left unread and the data set counts as good.
    while (!m_Stopped) {
      // A delimited item must have met its delimiter before this point. Without one, arriving
      // exactly at `end` is the normal finish.
      if (m_In.Position() == end) {
        return delimited ? Fail("an item without its delimiter") : true;
      }
      // The shortest header takes 8 bytes: a tag of 4, then either a 4-byte length or VR letters
      // and a 2-byte length.
      if (end - m_In.Position() < 8) {
        return Fail("cut short inside an element header");
      }
      std::uint32_t tag = 0;
      if (!ReadTag(e, tag)) {
        return false;
      }
      // Items and delimiters carry no VR even in explicit encoding, so they are sorted out before
      // the VR is read. Only the delimiter that closes the present item belongs here.
      if ((tag >> 16) == 0xfffe) {
        std::uint32_t length = 0;
        if (!ReadLength32(e, length)) {
          return false;
        }
        if (tag == kItemDelimiter && delimited) {
          return length == 0 ? true : Fail("an item delimiter with a length");
        }
        return Fail(TagText(tag) + " outside a sequence");
      }
      gdcm::VR::VRType vr = gdcm::VR::INVALID;
      std::uint32_t length = 0;
      if (e.Explicit) {
        char code[2];
        if (!m_In.Read(code, 2)) {
          return Fail("cut short inside an element header");
        }
        vr = gdcm::VR::GetVRTypeFromFile(code);
        if (vr == gdcm::VR::INVALID || vr == gdcm::VR::VR_END) {
          return Fail(TagText(tag) + " has no valid VR");
        }
        // VRs with a 4-byte length field have two reserved bytes before it, which makes a header
        // of 12 bytes; the others have a 2-byte length and a header of 8.
        if (gdcm::VR::GetLength(vr) == 4) {
          unsigned char reserved[2];
          if (!m_In.Read(reserved, 2) || !ReadLength32(e, length)) {
            return Fail("cut short inside an element header");
          }
        } else {
          unsigned char b[2];
          if (!m_In.Read(b, 2)) {
            return Fail("cut short inside an element header");
          }
          length = U16(b, e.BigEndian);
        }
      } else if (!ReadLength32(e, length)) {
        return false;
      }
      // Element consumes the whole value, so the next turn begins at a header.
      if (!Element(e, depth, end, tag, vr, length)) {
        return false;
      }
    }
    return true;
  }

  // Handles one value and leaves the stream behind it. Undefined length is settled first, because
  // 0xffffffff is no byte count that Fits could compare; after that every value has to fit within
  // `end` before any of it is read or skipped.
  bool Element(const Encoding& e,
               int depth,
               std::uint64_t end,
               std::uint32_t tag,
               gdcm::VR::VRType vr,
               std::uint32_t length)
  {
    // Pixel data inside a sequence, such as an icon's, do not count as the image's and leave the
    // walker's image fields alone.
    const bool pixelData = depth == 0 && tag == kPixelData;
    if (length == kUndefinedLength) {
      if (pixelData) {
        // Writers use OB or OW for encapsulated pixel data; both readers
        // take either.
        if (!m_Encapsulated || (e.Explicit && vr != gdcm::VR::OB && vr != gdcm::VR::OW)) {
          return Fail("pixel data of undefined length outside an encapsulated syntax");
        }
        m_HasPixelData = true;
        if (m_HeaderOnly) {
          // Only the fragments' items: the pixel data must end in the file.
          m_Stopped = true;
          return FragmentItems(end);
        }
        return Fragments(end);
      }
      if (tag == kPixelData && m_Encapsulated && e.Explicit &&
          (vr == gdcm::VR::OB || vr == gdcm::VR::OW)) {
        // An icon's pixel data, encapsulated as the image's are; only GDCM
        // decodes it, and only when asked.
        return FragmentItems(end);
      }
      // Implicit encoding names no VR, so an undefined length is itself taken as the sign of a
      // sequence.
      if (!e.Explicit || vr == gdcm::VR::SQ) {
        return Sequence(e, depth + 1, end, false);
      }
      if (vr == gdcm::VR::UN) {
        // Unknown VR of undefined length: an implicit little-endian sequence.
        return Sequence(Encoding{ false, false }, depth + 1, end, false);
      }
      return Fail(TagText(tag) + " has an undefined length");
    }
    // In a header-only walk the value is not read: its length is noted for CheckPixelData, and
    // Fits makes sure that it ends within the file.
    if (pixelData && m_HeaderOnly) {
      if (m_Encapsulated) {
        return Fail("encapsulated pixel data of defined length");
      }
      m_HasPixelData = true;
      m_PixelLength = length;
      m_Stopped = true;
      return Fits(tag, length, end);
    }
    if (!Fits(tag, length, end)) {
      return false;
    }
    // Items of a defined-length sequence are held to the end of this value, not to that of the
    // enclosing data set.
    const std::uint64_t valueEnd = m_In.Position() + length;
    if (e.Explicit && vr == gdcm::VR::SQ) {
      if (length % 2 != 0) {
        return Fail(TagText(tag) + " is a sequence of odd length");
      }
      return Sequence(e, depth + 1, valueEnd, true);
    }
    if (pixelData) {
      if (m_Encapsulated) {
        return Fail("encapsulated pixel data of defined length");
      }
      m_HasPixelData = true;
      m_PixelLength = length;
      // Fits has already passed, so a failure here means that the stream itself gave out.
      return m_In.Skip(length) ? true : Fail("cut short inside the pixel data");
    }
    // UN names no type that could be compared with the dictionary.
    if (e.Explicit && vr != gdcm::VR::UN) {
      const gdcm::VR::VRType expected = CheckedVR(tag);
      // Some dictionary entries allow two VRs, such as US or SS, so compatibility is asked for and
      // not equality.
      if (expected != gdcm::VR::INVALID && !gdcm::VR(expected).Compatible(gdcm::VR(vr))) {
        return Fail(TagText(tag) + " has VR " + gdcm::VR::GetVRString(vr) + " where " +
                    gdcm::VR::GetVRString(expected) + " belongs");
      }
    }
    // Taken at the top level alone, so an icon's Rows cannot replace the image's. Exactly two
    // bytes are required, which also refuses an empty value. CodecFragment and RleFrame need these
    // values while they walk the pixel data, so the attributes must come first, as ascending tag
    // order has it.
    if (depth == 0 && ((tag >> 16) == 0x0028) &&
        (tag == kRows || tag == kColumns || tag == kBitsAllocated || tag == kSamplesPerPixel)) {
      unsigned char b[2];
      if (length != 2 || !m_In.Read(b, 2)) {
        return Fail(TagText(tag) + " is not one 16-bit value");
      }
      const std::uint16_t value = U16(b, e.BigEndian);
      if (tag == kRows) {
        m_Rows = value;
      } else if (tag == kColumns) {
        m_Columns = value;
      } else if (tag == kBitsAllocated) {
        m_BitsAllocated = value;
      } else {
        m_SamplesPerPixel = value;
      }
      return true;
    }
    if (depth == 0 && tag == kRecognitionCode) {
      // GDCM stops the process on a retired Recognition Code that does not
      // name an ACR-NEMA file.
      char text[8] = { 0 };
      // Eight characters are enough for the comparisons below; a longer value is skipped past
      // them.
      const std::uint32_t head = std::min<std::uint32_t>(length, sizeof text);
      if (!m_In.Read(text, head) || !m_In.Skip(length - head)) {
        return Fail("cut short inside a value");
      }
      const std::string code(text, head);
      // A value shorter than these names, the empty one included, matches none of them and is
      // refused.
      if (code.compare(0, 8, "ACR-NEMA") != 0 && code.compare(0, 7, "ACRNEMA") != 0 &&
          code.compare(0, 8, "MIPS 2.0") != 0) {
        return Fail("a Recognition Code (0008,0010) that names no ACR-NEMA version");
      }
      return true;
    }
    if (depth == 0 && tag == kNumberOfFrames) {
      // One byte more than the longest accepted value, so the text stays null-terminated.
      char text[17] = { 0 };
      if (length > 16 || !m_In.Read(text, length)) {
        return Fail("NumberOfFrames is not a number");
      }
      m_Frames = text;
      // Tells an absent attribute, which means one frame, from an empty one, which FrameCount
      // refuses.
      m_HasFrames = true;
      return true;
    }
    // Eight bytes are an item's tag and length; a shorter value cannot hold an item.
    if ((!e.Explicit || vr == gdcm::VR::UN) && length >= 8) {
      // A value that opens with an item is read as a sequence.
      unsigned char b[4];
      if (!m_In.Read(b, 4)) {
        return Fail("cut short inside a value");
      }
      // UN values in an explicit data set hold their sequences in implicit little endian; an
      // implicit data set keeps its own encoding.
      const Encoding inner = e.Explicit ? Encoding{ false, false } : e;
      const std::uint32_t first =
        (std::uint32_t(U16(b, inner.BigEndian)) << 16) | U16(b + 2, inner.BigEndian);
      if (first == kItem) {
        if (length % 2 != 0) {
          return Fail(TagText(tag) + " is a sequence of odd length");
        }
        // The stream cannot step back over the item tag just read, so the last argument tells
        // Sequence to go straight on to the length. In the other case KeepText is given the four
        // bytes.
        return Sequence(inner, depth + 1, valueEnd, true, true);
      }
      return KeepText(depth, tag, length, std::string(reinterpret_cast<char*>(b), 4));
    }
    return KeepText(depth, tag, length, std::string());
  }

  // The rest of a value whose first bytes were `read`: kept when it is the
  // top-level SOP class or photometric interpretation, else skipped.
  bool KeepText(int depth, std::uint32_t tag, std::uint32_t length, std::string read)
  {
    std::string* kept = nullptr;
    if (depth == 0 && tag == kSopClass) {
      kept = &m_SopClass;
    } else if (depth == 0 && tag == kPhotometric) {
      kept = &m_Photometric;
    }
    // `read` is empty or holds 4 bytes of a value of at least 8, so the subtraction does not wrap.
    // A wanted value longer than 64 bytes is skipped and its string stays empty, as if it were
    // absent.
    if (!kept || length > 64) {
      return m_In.Skip(length - read.size()) ? true : Fail("cut short inside a value");
    }
    char text[64];
    const std::size_t rest = length - read.size();
    if (!m_In.Read(text, rest)) {
      return Fail("cut short inside a value");
    }
    *kept = read + std::string(text, rest);
    // DICOM pads values to an even length, UIDs with a null and text with a space; the lookups by
    // name in WalkDataSet need them without it.
    while (!kept->empty() && (kept->back() == ' ' || kept->back() == '\0')) {
      kept->pop_back();
    }
    return true;
  }

  // Items up to `end` (defined length) or to the sequence delimiter.
  bool Sequence(const Encoding& e,
                int depth,
                std::uint64_t end,
                bool defined,
                bool firstTagRead = false)
  {
    // Bounds the recursion from Sequence through DataSet and Element back to Sequence. A top-level
    // sequence has depth 1, so 32 levels pass and the 33rd is refused.
    if (depth > kMaxDepth) {
      return Fail("sequences nested too deep");
    }
    while (true) {
      // Tested before a tag is read, so an empty sequence of defined length passes at once.
      if (defined && m_In.Position() == end) {
        return true;
      }
      // Preset for the case where the caller has already read the first item tag; the loop then
      // goes on with that item's length.
      std::uint32_t tag = kItem;
      if (!firstTagRead && !ReadTag(e, tag)) {
        return false;
      }
      firstTagRead = false;
      std::uint32_t length = 0;
      if (!ReadLength32(e, length)) {
        return false;
      }
      if (tag == kSequenceDelimiter) {
        if (defined) {
          return Fail("a sequence delimiter in a sequence of defined length");
        }
        return length == 0 ? true : Fail("a sequence delimiter with a length");
      }
      if (tag != kItem) {
        return Fail(TagText(tag) + " where a sequence item belongs");
      }
      if (length == kUndefinedLength) {
        // An item of undefined length has no end of its own: it is bounded by the sequence's `end`
        // and closed by its delimiter.
        if (!DataSet(e, depth, end, true)) {
          return false;
        }
        continue;
      }
      if (length % 2 != 0) {
        return Fail("a sequence item of odd length");
      }
      if (!Fits(kItem, length, end)) {
        return false;
      }
      // The end is worked out after the item header was read, so it lies exactly `length` bytes
      // further on.
      if (!DataSet(e, depth, m_In.Position() + length, false)) {
        return false;
      }
    }
  }

  // Encapsulated pixel data: the offset table and the fragments, each an
  // item of defined even length, then the sequence delimiter.
  bool Fragments(std::uint64_t end)
  {
    const Encoding little;
    unsigned long long frames = 1;
    // Needed before the first item, because the offset table must have one entry per frame.
    if (!FrameCount(frames)) {
      return false;
    }
    // Frame starts from the offset table, counted from the first fragment.
    std::vector<std::uint32_t> starts;
    std::size_t nextStart = 0;
    std::uint64_t first = 0;
    int items = 0;
    while (true) {
      // Taken before the tag, because table entries point at item headers and not at the data
      // behind them.
      const std::uint64_t itemStart = m_In.Position();
      std::uint32_t tag = 0;
      std::uint32_t length = 0;
      if (!ReadTag(little, tag) || !ReadLength32(little, length)) {
        return false;
      }
      if (tag == kSequenceDelimiter) {
        if (length != 0) {
          return Fail("a sequence delimiter with a length");
        }
        // The first item is the offset table, which may be empty but must be there.
        if (items == 0) {
          return Fail("encapsulated pixel data without an offset table");
        }
        // Entries left over here point at or beyond the end of the last fragment, where no frame
        // can begin.
        if (nextStart != starts.size()) {
          return Fail("an offset table that points between fragments");
        }
        // CodecFragment finds a missing end marker when the next frame begins, so the last frame
        // has to be tested here. With `items` at 1 there is a table but no fragment.
        if (m_Codec == JPEG_LS_CODEC && items > 1 && !m_StreamEnded) {
          return Fail("a JPEG-LS frame without its end marker");
        }
        // The offset table was counted as an item but is no fragment.
        m_Fragments = items - 1;
        return true;
      }
      if (tag != kItem || length == kUndefinedLength) {
        return Fail("encapsulated pixel data with a damaged fragment");
      }
      // Table entries are 32-bit numbers, hence the multiple of 4 for the first item.
      if (length % 2 != 0 || (items == 0 && length % 4 != 0)) {
        return Fail("encapsulated pixel data with a fragment of odd length");
      }
      if (!Fits(kItem, length, end)) {
        return false;
      }
      if (items == 0) {
        // An empty table is allowed; `starts` then stays empty and frames are recognised by their
        // start markers.
        if (length > 0 && !OffsetTable(length, frames, starts)) {
          return false;
        }
        // Offsets count from here, the header of the first fragment, whose own offset is therefore
        // 0.
        first = m_In.Position();
      } else {
        // With an offset table, every frame must start at a fragment.
        bool frameStart = false;
        if (!starts.empty()) {
          const std::uint64_t offset = itemStart - first;
          // A first fragment of 1000 bytes takes 1008 with its header, so the second starts at
          // offset 1008. A table entry of 1008 matches it; an entry of 1000 has been passed by
          // then and fails.
          if (nextStart < starts.size() && offset > starts[nextStart]) {
            return Fail("an offset table that points between fragments");
          }
          frameStart = nextStart < starts.size() && offset == starts[nextStart];
          nextStart += frameStart ? 1 : 0;
        }
        if (m_Rle) {
          // Each fragment is taken as one whole RLE frame; CheckPixelData later compares the two
          // counts.
          if (!RleFrame(length)) {
            return false;
          }
        } else if (m_Codec != NO_CODEC) {
          if (!CodecFragment(length, items == 1, !starts.empty(), frameStart)) {
            return false;
          }
        } else if (!m_In.Skip(length)) {
          return Fail("encapsulated pixel data cut short");
        }
      }
      ++items;
    }
  }

  // Encapsulated pixel data walked by their items alone: items of defined
  // even length within `end`, then the sequence delimiter.
  bool FragmentItems(std::uint64_t end)
  {
    // The offset table gets no special treatment here: it is skipped like a fragment, so its
    // entries are not compared with the frames.
    const Encoding little;
    while (true) {
      std::uint32_t tag = 0;
      std::uint32_t length = 0;
      if (!ReadTag(little, tag) || !ReadLength32(little, length)) {
        return false;
      }
      if (tag == kSequenceDelimiter) {
        return length == 0 ? true : Fail("a sequence delimiter with a length");
      }
      if (tag != kItem || length == kUndefinedLength) {
        return Fail("encapsulated pixel data with a damaged fragment");
      }
      if (length % 2 != 0) {
        return Fail("encapsulated pixel data with a fragment of odd length");
      }
      if (!Fits(kItem, length, end) || !m_In.Skip(length)) {
        return false;
      }
    }
  }

  // The basic offset table of `length` bytes: one offset per frame, the
  // first 0, increasing.
  bool OffsetTable(std::uint32_t length,
                   unsigned long long frames,
                   std::vector<std::uint32_t>& starts)
  {
    // A count that differs would leave frames without a start, or starts without a frame.
    if (length / 4 != frames) {
      return Fail("an offset table of " + std::to_string(length / 4) + " entries for " +
                  std::to_string(frames) + " frames");
    }
    starts.resize(length / 4);
    for (std::uint32_t& start : starts) {
      unsigned char b[4];
      if (!m_In.Read(b, 4)) {
        return Fail("encapsulated pixel data cut short");
      }
      start = U32(b, false);
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
      // Equal or falling offsets would make two frames share a fragment, and the forward pass in
      // Fragments could not match them.
      if ((i == 0 && starts[0] != 0) || (i > 0 && starts[i] <= starts[i - 1])) {
        return Fail("an offset table that points between fragments");
      }
    }
    return true;
  }

  // A fragment of a JPEG family stream. A frame's first fragment (from the
  // offset table; without one, every fragment that opens with the stream's
  // start marker) must describe the image of the attributes: GDCM decodes
  // into a buffer sized by them, and a larger stream overruns it. A JPEG-LS
  // frame's last fragment must end with the end marker: the decoder spends
  // seconds on a stream that stops short of it.
  bool CodecFragment(std::uint32_t length, bool firstFragment, bool table, bool frameStart)
  {
    // At most 256 KiB of a fragment are kept. The header, and for JPEG all segments up to the
    // first scan, must lie within them, or the frame is refused as unreadable.
    const std::size_t head = std::min<std::uint32_t>(length, 262144);
    std::vector<unsigned char> bytes(head);
    std::vector<unsigned char> tail;
    // For the other codecs the tail is empty, so m_StreamEnded stays false and is not consulted.
    const std::uint32_t tailLength =
      m_Codec == JPEG_LS_CODEC ? std::min<std::uint32_t>(length, 16) : 0;
    if (!m_In.Read(bytes.data(), head)) {
      return Fail("encapsulated pixel data cut short");
    }
    if (length - head >= tailLength) {
      tail.resize(tailLength);
      if (!m_In.Skip(length - head - tailLength) || !m_In.Read(tail.data(), tailLength)) {
        return Fail("encapsulated pixel data cut short");
      }
    } else {
      // The tail lies within the head.
      if (!m_In.Skip(length - head)) {
        return Fail("encapsulated pixel data cut short");
      }
      tail.assign(bytes.end() - tailLength, bytes.end());
    }
    // Saved before it is overwritten: the test at a new frame asks whether the fragment before
    // this one closed its stream.
    const bool previousEnded = m_StreamEnded;
    m_StreamEnded = EndsWithEndMarker(tail);
    if (m_Codec == JPEG2000_CODEC) {
      // Some writers wrap the codestream in JP2 boxes, which GDCM reads.
      Jp2Codestream(bytes);
    }
    // JPEG and JPEG-LS streams open with ff d8, JPEG 2000 codestreams with ff 4f.
    const bool opens =
      head >= 4 && bytes[0] == 0xff && bytes[1] == (m_Codec == JPEG2000_CODEC ? 0x4f : 0xd8);
    // Without a table the marker itself decides. The first fragment must open a frame, while a
    // later one that does not open with the marker continues the frame before it.
    if (!table) {
      frameStart = opens;
      if (firstFragment && !opens) {
        return Fail("compressed pixel data that do not open with a frame");
      }
    } else if (frameStart && !opens) {
      return Fail("compressed pixel data whose frame does not open with its marker");
    }
    // A continuation holds no header to compare.
    if (!frameStart) {
      return true;
    }
    // A new frame makes the previous fragment the last one of the frame before, so that one must
    // have ended its stream.
    if (m_Codec == JPEG_LS_CODEC && m_FrameStarts > 0 && !previousEnded) {
      return Fail("a JPEG-LS frame without its end marker");
    }
    ++m_FrameStarts;
    StreamImage image;
    if (!(m_Codec == JPEG2000_CODEC ? ReadSiz(bytes, image) : ReadSof(bytes, image))) {
      return Fail("a compressed frame without a readable frame header");
    }
    // Columns, rows and components must match exactly, while precision has to fit: 12 bits in 16
    // allocated pass, 16 bits in 8 do not. Attributes that have not been met yet are still 0 and
    // fail here too.
    if (image.Columns != m_Columns || image.Rows != m_Rows ||
        image.Components != m_SamplesPerPixel || image.Precision < 1 ||
        image.Precision > m_BitsAllocated) {
      return Fail("a compressed frame of " + std::to_string(image.Columns) + " x " +
                  std::to_string(image.Rows) + " x " + std::to_string(image.Components) + " at " +
                  std::to_string(image.Precision) + " bits where the attributes say " +
                  std::to_string(m_Columns) + " x " + std::to_string(m_Rows) + " x " +
                  std::to_string(m_SamplesPerPixel) + " at up to " +
                  std::to_string(m_BitsAllocated) + " bits");
    }
    return true;
  }

  // True when `tail` holds the end marker followed by nothing but zeros
  // (padding to an even length).
  static bool EndsWithEndMarker(const std::vector<unsigned char>& tail)
  {
    // A tail of "ff d9 00" passes, since the padding zero is dropped first; an empty tail gives
    // false.
    std::size_t end = tail.size();
    while (end > 0 && tail[end - 1] == 0) {
      --end;
    }
    return end >= 2 && tail[end - 2] == 0xff && tail[end - 1] == 0xd9;
  }

  // The image as the stream's own header describes it, for comparison with the attributes.
  struct StreamImage
  {
    unsigned long long Columns = 0;
    unsigned long long Rows = 0;
    unsigned Components = 0;
    unsigned Precision = 0;
  };

  // Streams of the JPEG family hold big-endian numbers whatever the data set's byte order. Callers
  // check beforehand that the bytes are there.
  static unsigned BE16(const std::vector<unsigned char>& b, std::size_t at)
  {
    return (unsigned(b[at]) << 8) | b[at + 1];
  }
  static unsigned long long BE32(const std::vector<unsigned char>& b, std::size_t at)
  {
    return (static_cast<unsigned long long>(BE16(b, at)) << 16) | BE16(b, at + 2);
  }

  // The marker segments of a JPEG or JPEG-LS stream up to its first scan,
  // held to what GDCM's decoders take without stopping the process: one
  // frame header (JPEG: baseline, extended or progressive DCT at 8 or 12
  // bits, or lossless at 2 to 16; JPEG-LS: SOF55 at 2 to 16), well-formed
  // tables, and a first scan whose components and tables the headers
  // define. No other marker may come before that scan.
  bool ReadSof(const std::vector<unsigned char>& b, StreamImage& image) const
  {
    const bool ls = m_Codec == JPEG_LS_CODEC;
    bool haveFrame = false;
    unsigned process = 0;
    unsigned componentIds[4] = { 0, 0, 0, 0 };
    unsigned quantTables[4] = { 0, 0, 0, 0 };
    bool quant[4] = { false, false, false, false };
    bool dc[4] = { false, false, false, false };
    bool ac[4] = { false, false, false, false };
    // Starts behind the two-byte start marker, which CodecFragment has already tested.
    std::size_t at = 2;
    while (true) {
      while (at + 1 < b.size() && b[at] == 0xff && b[at + 1] == 0xff) {
        ++at; // fill bytes
      }
      if (at + 4 > b.size() || b[at] != 0xff) {
        return false;
      }
      const unsigned marker = b[at + 1];
      const std::size_t length = BE16(b, at + 2);
      const std::size_t seg = at + 4;
      // The length counts its own two bytes but not the marker: a segment at 2 with length 17 ends
      // at 21, where the next marker must stand.
      const std::size_t end = at + 2 + length;
      if (length < 2 || end > b.size()) {
        return false;
      }
      if ((marker >= 0xe0 && marker <= 0xef) || marker == 0xfe) {
        // Application data and comments.
      } else if (marker == 0xdd) {
        // The restart interval is one 16-bit number after the 2-byte length.
        if (length != 4) {
          return false;
        }
      } else if (ls && marker == 0xf8) {
        // JPEG-LS preset parameters.
      } else if (!ls && marker == 0xdb) {
        // One segment may define several tables, one after another.
        for (std::size_t p = seg; p < end;) {
          const unsigned precision = b[p] >> 4;
          const unsigned table = b[p] & 0x0f;
          if (precision > 1 || table > 3) {
            return false;
          }
          quant[table] = true;
          // A byte for precision and table number, then 64 entries of one or two bytes: 65 bytes
          // in all, or 129.
          p += 1 + 64 * (precision + 1);
          if (p > end) {
            return false;
          }
        }
      } else if (!ls && marker == 0xc4) {
        for (std::size_t p = seg; p < end;) {
          if (p + 17 > end) {
            return false;
          }
          const unsigned tableClass = b[p] >> 4;
          const unsigned table = b[p] & 0x0f;
          std::size_t codes = 0;
          for (int i = 1; i <= 16; ++i) {
            // The 16 bytes after the table byte say how many codes there are of each length; their
            // sum is the number of symbol bytes that follow.
            codes += b[p + i];
          }
          if (tableClass > 1 || table > 3 || codes > 256) {
            return false;
          }
          (tableClass == 0 ? dc : ac)[table] = true;
          // With 12 codes a table takes 29 bytes: the table byte, 16 counts and 12 symbols.
          p += 17 + codes;
          if (p > end) {
            return false;
          }
        }
      } else if (ls ? marker == 0xf7 : marker >= 0xc0 && marker <= 0xc3) {
        // A second frame header is refused. The least length of 8 makes sure that the six bytes
        // read below lie within the segment.
        if (haveFrame || length < 8) {
          return false;
        }
        haveFrame = true;
        process = marker;
        image.Precision = b[seg];
        image.Rows = BE16(b, seg + 1);
        image.Columns = BE16(b, seg + 3);
        image.Components = b[seg + 5];
        const unsigned p = image.Precision;
        const bool lossless = ls || marker == 0xc3;
        const bool precisionOk =
          lossless ? p >= 2 && p <= 16 : (marker == 0xc0 ? p == 8 : p == 8 || p == 12);
        if (!precisionOk || image.Components < 1 || image.Components > 4 ||
            length != 8 + 3 * std::size_t(image.Components)) {
          return false;
        }
        for (unsigned c = 0; c < image.Components; ++c) {
          const std::size_t q = seg + 6 + 3 * c;
          // The sampling factors share one byte, horizontal in the high and vertical in the low
          // half; both must be 1 to 4.
          const unsigned h = b[q + 1] >> 4;
          const unsigned v = b[q + 1] & 0x0f;
          componentIds[c] = b[q];
          quantTables[c] = b[q + 2];
          if (h < 1 || h > 4 || v < 1 || v > 4 || quantTables[c] > 3) {
            return false;
          }
          for (unsigned d = 0; d < c; ++d) {
            // Scans name components by identifier, so a repeated one would make the lookup below
            // ambiguous.
            if (componentIds[d] == componentIds[c]) {
              return false;
            }
          }
        }
      } else if (marker == 0xda) {
        // The scan refers to components of the frame header, so that header has to come first.
        if (!haveFrame || length < 6) {
          return false;
        }
        const unsigned n = b[seg];
        if (n < 1 || n > image.Components || length != 6 + 2 * std::size_t(n)) {
          return false;
        }
        // The lossless processes do not quantise, so they need no quantisation table.
        const bool dct = !ls && process != 0xc3;
        for (unsigned i = 0; i < n; ++i) {
          const unsigned id = b[seg + 1 + 2 * i];
          const unsigned tables = b[seg + 2 + 2 * i];
          unsigned c = 0;
          while (c < image.Components && componentIds[c] != id) {
            ++c;
          }
          // The search ran through all components, so the scan names one that the frame does not
          // have.
          if (c == image.Components) {
            return false;
          }
          // JPEG-LS has no Huffman or quantisation tables to look up.
          if (ls) {
            continue;
          }
          const unsigned dcTable = tables >> 4;
          const unsigned acTable = tables & 0x0f;
          if (dcTable > 3 || acTable > 3 || !dc[dcTable] || (dct && !quant[quantTables[c]])) {
            return false;
          }
          // A progressive stream sends DC before AC coefficients, so AC tables may still be
          // missing at its first scan.
          if (dct && process != 0xc2 && !ac[acTable]) {
            return false;
          }
        }
        // The only successful way out: a stream whose kept bytes end before a scan header runs
        // into one of the length tests and is refused.
        return true;
      } else {
        return false;
      }
      at = end;
    }
  }

  // When `b` opens with the JP2 signature box, keeps only the contents of
  // its codestream box.
  static void Jp2Codestream(std::vector<unsigned char>& b)
  {
    static const unsigned char signature[12] = {
      0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10
    };
    // A bare codestream does not open with the box and is left as it is.
    if (b.size() < sizeof signature || std::memcmp(b.data(), signature, sizeof signature) != 0) {
      return;
    }
    std::size_t at = 0;
    while (at + 8 <= b.size()) {
      std::uint64_t length = BE32(b, at);
      std::size_t header = 8;
      // A box opens with a 32-bit length and a 4-character type; a length of 1 means that the real
      // length follows as 64 bits, which makes the header 16 bytes long.
      if (length == 1) {
        if (at + 16 > b.size()) {
          break;
        }
        length = (std::uint64_t(BE32(b, at + 8)) << 32) | BE32(b, at + 12);
        header = 16;
      }
      // The type is looked at before the length is tested, because the codestream box may run on
      // past the kept bytes or give 0 for "to the end".
      if (std::memcmp(b.data() + at + 4, "jp2c", 4) == 0) {
        b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(at + header));
        return;
      }
      // Any other box must lie wholly within the kept bytes. As its length is at least that of its
      // header, the loop moves on at every turn. After a break `b` is unchanged and still opens
      // with the signature box.
      if (length < header || length > b.size() - at) {
        break;
      }
      at += static_cast<std::size_t>(length);
    }
  }

  // The SIZ segment that follows SOC in a JPEG 2000 codestream.
  static bool ReadSiz(const std::vector<unsigned char>& b, StreamImage& image)
  {
    if (b.size() < 42 || b[2] != 0xff || b[3] != 0x51) {
      return false;
    }
    const unsigned components = BE16(b, 40);
    // Three bytes per component follow 42 fixed ones: three components need a segment length of 47
    // and at least 51 bytes.
    if (BE16(b, 4) != 38 + 3 * components || b.size() < 42 + 3 * std::size_t(components)) {
      return false;
    }
    const unsigned long long x = BE32(b, 8);
    const unsigned long long y = BE32(b, 12);
    const unsigned long long x0 = BE32(b, 16);
    const unsigned long long y0 = BE32(b, 20);
    // The offsets must lie below the extents or the unsigned subtractions below would wrap. The
    // two other fields are the tile size, which may not be 0.
    if (x <= x0 || y <= y0 || BE32(b, 24) == 0 || BE32(b, 28) == 0 || components == 0) {
      return false;
    }
    // The image is what lies between its offset and the far edge of the grid: an extent of 520
    // with an offset of 8 gives 512 columns.
    image.Columns = x - x0;
    image.Rows = y - y0;
    image.Components = components;
    image.Precision = 0;
    for (unsigned c = 0; c < components; ++c) {
      const std::size_t at = 42 + 3 * std::size_t(c);
      // Every component at full resolution, and the deepest one counts.
      if (b[at + 1] != 1 || b[at + 2] != 1) {
        return false;
      }
      // The low seven bits hold the depth less one and the top bit marks signed values, so 0x0b
      // and 0x8b both mean 12 bits.
      image.Precision = std::max(image.Precision, unsigned(b[at] & 0x7f) + 1);
    }
    return true;
  }

  // One RLE frame (a fragment of `length` bytes): its header and segments,
  // each of which must decode to exactly Rows x Columns bytes (GDCM's
  // decoder stops the process on any other count).
  bool RleFrame(std::uint64_t length)
  {
    // The attributes have to come before the pixel data, as the expected segments and their size
    // are worked out from them.
    if (m_Rows == 0 || m_Columns == 0 || m_BitsAllocated == 0 || m_BitsAllocated % 8 != 0 ||
        m_SamplesPerPixel < 1 || m_SamplesPerPixel > 4) {
      return Fail("RLE pixel data without the image attributes before them");
    }
    const std::uint64_t need = static_cast<std::uint64_t>(m_Rows) * m_Columns;
    // RLE keeps one segment for each byte of each sample: three samples of 16 bits make 6
    // segments, one sample of 8 bits makes 1.
    const std::uint32_t segments = m_SamplesPerPixel * (m_BitsAllocated / 8);
    // The header holds 15 segment offsets.
    if (segments > 15) {
      return Fail("RLE pixel data of " + std::to_string(segments) +
                  " segments a frame where RLE holds at most 15");
    }
    // Sixteen little-endian 32-bit numbers: the count of segments, then the offsets.
    unsigned char header[64];
    if (length < 64 || !m_In.Read(header, 64)) {
      return Fail("an RLE frame without its header");
    }
    if (U32(header, false) != segments) {
      return Fail("an RLE frame of " + std::to_string(U32(header, false)) +
                  " segments where the image has " + std::to_string(segments));
    }
    std::uint64_t offsets[16];
    for (std::uint32_t i = 0; i < segments; ++i) {
      offsets[i] = U32(header + 4 + 4 * i, false);
    }
    // The end of the fragment closes the list, so the last segment's length comes from the same
    // subtraction as the others. At most 15 offsets and this one fill the array.
    offsets[segments] = length;
    // Segments are read straight on from the header, so no gap may lie between them.
    if (offsets[0] != 64) {
      return Fail("an RLE frame whose first segment does not follow its header");
    }
    // As where a writer split a frame over several fragments.
    if (offsets[segments - 1] >= length) {
      return Fail("an RLE frame whose segments run past its fragment");
    }
    for (std::uint32_t i = 0; i < segments; ++i) {
      // Rising offsets keep the lengths below positive. In a fragment of 1064 bytes, offsets 64
      // and 564 give two segments of 500 bytes.
      if (offsets[i + 1] <= offsets[i]) {
        return Fail("an RLE frame with misplaced segments");
      }
    }
    for (std::uint32_t i = 0; i < segments; ++i) {
      if (!RleSegment(offsets[i + 1] - offsets[i], need)) {
        return false;
      }
    }
    return true;
  }

  // Counts the bytes that the segment would decode to without storing them. On success it has
  // consumed exactly `length` bytes, so the next segment can follow.
  bool RleSegment(std::uint64_t length, std::uint64_t need)
  {
    unsigned char buffer[4096];
    std::size_t at = 0;
    std::size_t filled = 0;
    std::uint64_t left = length;
    // Reads the next piece of the segment. `left` holds it to this segment, so the following one
    // stays untouched in the stream.
    auto refill = [&]() {
      if (left == 0) {
        return false;
      }
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof buffer));
      if (!m_In.Read(buffer, n)) {
        return false;
      }
      left -= n;
      at = 0;
      filled = n;
      return true;
    };
    // Passes over input bytes, across buffer refills if needed; false when the segment ends too
    // early.
    auto consume = [&](std::uint64_t count) {
      while (count > 0) {
        if (at == filled && !refill()) {
          return false;
        }
        const std::uint64_t take = std::min<std::uint64_t>(count, filled - at);
        at += static_cast<std::size_t>(take);
        count -= take;
      }
      return true;
    };
    std::uint64_t produced = 0;
    bool complete = true;
    while (produced < need) {
      if (at == filled && !refill()) {
        // The input ran out between runs; `produced` is then below `need` and the segment fails at
        // the end.
        break;
      }
      // The control byte is signed. 0 to 127 copies the next n + 1 bytes, -1 to -127 repeats one
      // byte 1 - n times, and -128 does nothing: fe 07 (n = -2) gives three bytes of 07.
      const int n = static_cast<signed char>(buffer[at++]);
      if (n >= 0) {
        complete = consume(static_cast<std::uint64_t>(n) + 1);
        produced += static_cast<std::uint64_t>(n) + 1;
      } else if (n != -128) {
        complete = consume(1);
        produced += static_cast<std::uint64_t>(1 - n);
      }
      if (!complete) {
        break;
      }
    }
    // Asked first, so that a stream that gave out is not reported as a badly coded segment.
    if (!m_In.Good()) {
      return Fail("encapsulated pixel data cut short");
    }
    // A run that goes past the end of the plane makes `produced` larger than `need` and is refused
    // as well.
    if (!complete || produced != need) {
      return Fail("an RLE segment that does not decode to Rows x Columns bytes");
    }
    // Bytes after the last needed run, such as padding, are passed over.
    return m_In.Skip(left) ? true : Fail("encapsulated pixel data cut short");
  }

  // NumberOfFrames, 1 when absent.
  bool FrameCount(unsigned long long& frames)
  {
    frames = 1;
    if (!m_HasFrames) {
      return true;
    }
    std::string text = m_Frames;
    const std::size_t first = text.find_first_not_of(" ");
    // The length is given because the set contains a null character, which would otherwise end the
    // literal.
    const std::size_t last = text.find_last_not_of(std::string(" \0", 2));
    text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    char* stop = nullptr;
    // std::strtoull accepts a minus sign and wraps the value, so negative text is turned into 0
    // and refused below. For empty text `stop` stays null, which fails too.
    frames = text.empty() || text[0] == '-' ? 0 : std::strtoull(text.c_str(), &stop, 10);
    // " 12 " is trimmed to "12" and gives 12; in "12a" the conversion stops at the letter and
    // fails. The upper limit is the largest 32-bit signed number.
    if (frames < 1 || frames > 0x7fffffffull || !stop || *stop != '\0') {
      return Fail("NumberOfFrames is not a positive number");
    }
    return true;
  }

  bool CheckPixelData()
  {
    // A data set without pixel data is valid; Check reports their absence through its `pixelData`
    // argument.
    if (!m_HasPixelData) {
      return true;
    }
    if (m_Rows == 0 || m_Columns == 0 || m_BitsAllocated == 0) {
      return Fail("pixel data without Rows, Columns or BitsAllocated");
    }
    static const int kBits[] = { 1, 8, 12, 16, 24, 32, 64 };
    if (std::find(std::begin(kBits), std::end(kBits), m_BitsAllocated) == std::end(kBits)) {
      return Fail("BitsAllocated " + std::to_string(m_BitsAllocated) + " is not supported");
    }
    if (m_SamplesPerPixel < 1 || m_SamplesPerPixel > 4) {
      return Fail("SamplesPerPixel " + std::to_string(m_SamplesPerPixel) + " is not supported");
    }
    unsigned long long frames = 1;
    if (!FrameCount(frames)) {
      return false;
    }
    // At the largest attributes the product comes near 2 to the power of 71, more than 64 bits
    // hold, hence the 128-bit type.
    const unsigned __int128 bits = static_cast<unsigned __int128>(m_Rows) * m_Columns *
                                   m_SamplesPerPixel * frames * m_BitsAllocated;
    // Rounded up to whole bytes: a 3 x 3 image of one bit needs 9 bits, so 2 bytes.
    const unsigned __int128 bytes = (bits + 7) / 8;
    if (m_Encapsulated) {
      // A frame may be spread over several fragments, so more fragments than frames are fine here.
      // A header-only walk does not count fragments or frames, so these comparisons are left out
      // for it.
      if (!m_HeaderOnly && static_cast<unsigned long long>(m_Fragments) < frames) {
        return Fail("encapsulated pixel data with fewer fragments than frames");
      }
      if (!m_HeaderOnly && m_Codec != NO_CODEC &&
          static_cast<unsigned long long>(m_FrameStarts) != frames) {
        return Fail("compressed pixel data of " + std::to_string(m_FrameStarts) +
                    " frames where the attributes say " + std::to_string(frames));
      }
      // RLE keeps every frame in one fragment.
      if (!m_HeaderOnly && m_Rle && static_cast<unsigned long long>(m_Fragments) != frames) {
        return Fail("RLE pixel data with another count of fragments than frames");
      }
      // Worked out from the attributes alone, so it also holds for a header-only check.
      if (bytes > kMaxDecoded) {
        return Fail("the decoded pixel data would exceed 2 GiB");
      }
      return true;
    }
    // Longer pixel data are accepted; 512 x 512 pixels of 16 bits need at least 524288 bytes.
    if (bytes > m_PixelLength) {
      return Fail("pixel data of " + std::to_string(m_PixelLength) +
                  " bytes where the image needs " +
                  std::to_string(static_cast<unsigned long long>(bytes)));
    }
    return true;
  }

  ByteStream& m_In;
  const bool m_Encapsulated;
  const bool m_Rle;
  const Codec m_Codec;
  // Frames whose header was reached in the compressed pixel data; it has to equal NumberOfFrames.
  int m_FrameStarts = 0;
  // The last fragment walked ends a JPEG-LS stream.
  bool m_StreamEnded = false;
  // Stop at the pixel data: their value is not walked (encapsulated, only
  // their items are), but must end within the file.
  const bool m_HeaderOnly;
  bool m_Stopped = false;
  // Lets Fits name the file or the enclosing item in its message.
  std::uint64_t m_FileEnd = 0;
  bool m_HasPixelData = false;
  std::uint64_t m_PixelLength = 0;
  // Fragments without the offset table; stays 0 in a header-only walk.
  int m_Fragments = 0;
  unsigned m_Rows = 0;
  unsigned m_Columns = 0;
  unsigned m_BitsAllocated = 0;
  // Counts as 1 when the attribute is absent, while the zeros above mark missing attributes that
  // CheckPixelData refuses.
  unsigned m_SamplesPerPixel = 1;
  bool m_HasFrames = false;
  std::string m_Frames;
  std::string m_SopClass;
  std::string m_Photometric;
};

// What the start of the file and its meta group say.
struct Layout
{
  // Where the data set starts, and how it is encoded.
  std::uint64_t DataSetStart = 0;
  Encoding DataSet;
  bool Deflated = false;
  bool Encapsulated = false;
  bool Rle = false;
  Walker::Codec Codec = Walker::NO_CODEC;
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
  // Room for the 128-byte preamble, the 4-byte marker and the tag that follows it.
  unsigned char head[136] = { 0 };
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  auto group = [&](std::size_t at) {
    // Beyond the bytes read the answer is 0xffff, which matches none of the groups tested, so a
    // very short file ends up as "not a DICOM file".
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
    // A meta group without preamble and marker is accepted and starts at the first byte.
    metaStart = 0;
  } else if (group(0) == 0x0008 && got >= 8) {
    // A data set without meta header: explicit when the first element
    // names a VR where an implicit one holds its length.
    const gdcm::VR::VRType vr =
      gdcm::VR::GetVRTypeFromFile(reinterpret_cast<const char*>(head + 4));
    // Returns before the meta group is parsed; the other Layout fields keep their defaults, which
    // mean neither deflated nor encapsulated.
    layout.Plain = true;
    layout.DataSetStart = 0;
    layout.DataSet = Encoding{ vr != gdcm::VR::INVALID && vr != gdcm::VR::VR_END, false };
    return true;
  } else {
    reason = "not a DICOM file (no DICM marker)";
    return false;
  }

  // The meta group: explicit little endian, elements of group 0002.
  ByteStream in(fileName, metaStart, false);
  in.SetSize(size - metaStart);
  if (!in.Good()) {
    reason = "cannot be opened";
    return false;
  }
  bool hasGroupLength = false;
  std::uint64_t groupLength = 0;
  std::uint64_t groupStart = 0;
  std::string syntax;
  std::uint64_t metaEnd = 0;
  bool first = true;
  while (true) {
    unsigned char h[8];
    // The file ends with its meta group. This passes here, but WalkDataSet refuses the empty data
    // set.
    if (in.Left() == 0) {
      metaEnd = in.Position();
      break;
    }
    if (in.Left() < 8 || !in.Read(h, 4)) {
      reason = "cut short inside the meta header";
      return false;
    }
    const std::uint32_t tag = (std::uint32_t(h[0] | (h[1] << 8)) << 16) | (h[2] | (h[3] << 8));
    if ((tag >> 16) != 0x0002) {
      // The four bytes just read are the first tag of the data set, so the meta group ends before
      // them.
      metaEnd = in.Position() - 4;
      break;
    }
    char code[2];
    if (!in.Read(code, 2)) {
      reason = "cut short inside the meta header";
      return false;
    }
    const gdcm::VR::VRType vr = gdcm::VR::GetVRTypeFromFile(code);
    if (vr == gdcm::VR::INVALID || vr == gdcm::VR::VR_END || vr == gdcm::VR::SQ) {
      reason = "damaged meta header: " + TagText(tag) + " has no valid VR";
      return false;
    }
    std::uint32_t length = 0;
    if (gdcm::VR::GetLength(vr) == 4) {
      // Two reserved bytes come before the 4-byte length, which is why it is taken from h[2] on.
      if (!in.Read(h, 6)) {
        reason = "cut short inside the meta header";
        return false;
      }
      length = std::uint32_t(h[2]) | (std::uint32_t(h[3]) << 8) | (std::uint32_t(h[4]) << 16) |
               (std::uint32_t(h[5]) << 24);
    } else {
      if (!in.Read(h, 2)) {
        reason = "cut short inside the meta header";
        return false;
      }
      length = h[0] | (h[1] << 8);
    }
    // Undefined length has no place here, as the meta group holds no sequences.
    if (length == kUndefinedLength || length > in.Left()) {
      reason = "damaged meta header: " + TagText(tag) + " length " + std::to_string(length) +
               " runs past the end of the file (" + std::to_string(in.Left()) + " bytes left)";
      return false;
    }
    if (length % 2 != 0) {
      reason = "damaged meta header: " + TagText(tag) + " has an odd length";
      return false;
    }
    if (tag == kGroupLength) {
      unsigned char v[4];
      // The group length has to be the first element; `first` is cleared after any element, so a
      // repeated one is refused too.
      if (!first || vr != gdcm::VR::UL || length != 4 || !in.Read(v, 4)) {
        reason = "damaged meta header: a misplaced or malformed group length";
        return false;
      }
      hasGroupLength = true;
      groupLength = std::uint32_t(v[0]) | (std::uint32_t(v[1]) << 8) | (std::uint32_t(v[2]) << 16) |
                    (std::uint32_t(v[3]) << 24);
      // The group length counts the bytes behind its own value, so counting starts here.
      groupStart = in.Position();
    } else if (tag == kTransferSyntax) {
      if (length > 64) {
        reason = "damaged meta header: a transfer syntax UID longer than 64 characters";
        return false;
      }
      char text[65] = { 0 };
      if (!in.Read(text, length)) {
        reason = "cut short inside the meta header";
        return false;
      }
      syntax.assign(text, length);
    } else if (!in.Skip(length)) {
      reason = "cut short inside the meta header";
      return false;
    }
    first = false;
  }
  // The group length may be absent; where it is given it must agree with the end found by walking
  // the elements.
  if (hasGroupLength && metaEnd - groupStart != groupLength) {
    reason = "the meta group length " + std::to_string(groupLength) +
             " does not match the meta header (" + std::to_string(metaEnd - groupStart) + " bytes)";
    return false;
  }
  // UIDs are padded with a null to an even length, and the padding would spoil the lookup by name.
  while (!syntax.empty() && (syntax.back() == '\0' || syntax.back() == ' ')) {
    syntax.pop_back();
  }
  if (syntax.empty()) {
    reason = "the meta header has no transfer syntax";
    return false;
  }
  typedef gdcm::TransferSyntax TS;
  // The syntaxes both libraries read, with the codec whose stream is walked.
  static const struct
  {
    TS::TSType Type;
    Walker::Codec Codec;
  } syntaxes[] = {
    { TS::ImplicitVRLittleEndian, Walker::NO_CODEC },
    { TS::ExplicitVRLittleEndian, Walker::NO_CODEC },
    { TS::DeflatedExplicitVRLittleEndian, Walker::NO_CODEC },
    { TS::ExplicitVRBigEndian, Walker::NO_CODEC },
    { TS::JPEGBaselineProcess1, Walker::JPEG_CODEC },
    { TS::JPEGExtendedProcess2_4, Walker::JPEG_CODEC },
    { TS::JPEGExtendedProcess3_5, Walker::JPEG_CODEC },
    { TS::JPEGSpectralSelectionProcess6_8, Walker::JPEG_CODEC },
    { TS::JPEGFullProgressionProcess10_12, Walker::JPEG_CODEC },
    { TS::JPEGLosslessProcess14, Walker::JPEG_CODEC },
    { TS::JPEGLosslessProcess14_1, Walker::JPEG_CODEC },
    { TS::JPEGLSLossless, Walker::JPEG_LS_CODEC },
    { TS::JPEGLSNearLossless, Walker::JPEG_LS_CODEC },
    { TS::JPEG2000Lossless, Walker::JPEG2000_CODEC },
    { TS::JPEG2000, Walker::JPEG2000_CODEC },
    { TS::JPEG2000Part2Lossless, Walker::JPEG2000_CODEC },
    { TS::JPEG2000Part2, Walker::JPEG2000_CODEC },
    { TS::RLELossless, Walker::NO_CODEC },
  };
  const TS::TSType type = TS::GetTSType(syntax.c_str());
  // A syntax outside the table is refused even when GDCM knows it.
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
  // metaEnd counts from metaStart: with the marker read and a meta group of 200 bytes the data set
  // starts at 332.
  layout.DataSetStart = metaStart + metaEnd;
  layout.DataSet = Encoding{ type != TS::ImplicitVRLittleEndian, type == TS::ExplicitVRBigEndian };
  layout.Deflated = type == TS::DeflatedExplicitVRLittleEndian;
  layout.Encapsulated = ts.IsEncapsulated();
  layout.Rle = type == TS::RLELossless;
  layout.Codec = known->Codec;
  return true;
}

bool WalkDataSet(const char* fileName,
                 std::uint64_t size,
                 const Layout& layout,
                 bool headerOnly,
                 bool& pixelData,
                 std::string& reason)
{
  std::uint64_t dataSetSize = size - layout.DataSetStart;
  if (layout.Deflated) {
    // The file size does not tell the inflated size, which the walk needs as its end. This stream
    // is used up by measuring, so a second one is opened for the walk.
    ByteStream measure(fileName, layout.DataSetStart, true);
    if (!measure.Good() || !measure.MeasureToEnd(kMaxInflated)) {
      reason = measure.Position() > kMaxInflated ? "the deflated data set exceeds 2 GiB"
                                                 : "the deflated data set is damaged";
      return false;
    }
    dataSetSize = measure.Position();
  }
  if (dataSetSize == 0) {
    // GDCM stops the process on a file that ends with its meta header.
    reason = "no data set after the meta header";
    return false;
  }
  ByteStream in(fileName, layout.DataSetStart, layout.Deflated);
  // Must come before the walk: WalkFile takes its end from the bytes left.
  in.SetSize(dataSetSize);
  if (!in.Good()) {
    reason = "cannot be opened";
    return false;
  }
  Walker walker(in, layout.Encapsulated, layout.Rle, layout.Codec, headerOnly);
  if (!walker.WalkFile(layout.DataSet)) {
    reason = walker.Reason.empty() ? "damaged data set" : walker.Reason;
    return false;
  }
  pixelData = walker.HasPixelData();
  // GDCM reads the pixels of a data set without meta header and without
  // an image class it knows as an old ACR-NEMA image, and its raw decoder
  // stops the process on colour models it does not convert.
  typedef gdcm::PhotometricInterpretation PI;
  const PI::PIType photometric = PI::GetPIType(walker.GetPhotometric().c_str());
  // Applies only if a photometric interpretation was found and the SOP class is empty or names no
  // storage class that GDCM knows.
  if (layout.Plain && pixelData && !walker.GetPhotometric().empty() &&
      gdcm::MediaStorage::GetMSType(walker.GetSopClass().c_str()) == gdcm::MediaStorage::MS_END &&
      (photometric == PI::PI_END || photometric == PI::HSV || photometric == PI::CMYK ||
       photometric == PI::YBR_PARTIAL_420)) {
    reason = "a data set without meta header whose PhotometricInterpretation GDCM cannot decode";
    return false;
  }
  return true;
}

bool ParseWithDcmtk(const char* fileName,
                    const Layout& layout,
                    bool headerOnly,
                    std::string& reason)
{
  // The flags steer the parser, so they must be set before the file is loaded.
  ConfigureDcmtk();
  try {
    E_TransferSyntax syntax = EXS_Unknown;
    // EXS_Unknown leaves dcmtk to take the syntax from the meta header; a plain data set has none,
    // so the encoding found by ReadLayout is passed on.
    if (layout.Plain) {
      syntax = layout.DataSet.Explicit ? EXS_LittleEndianExplicit : EXS_LittleEndianImplicit;
    }
    DcmFileFormat file;
    // In header scope the load stops at the pixel data; otherwise the stop tag is (ffff,ffff), the
    // highest there is. A plain file is announced as a bare data set, and the others must have a
    // meta header.
    const OFCondition status =
      file.loadFileUntilTag(OFFilename(fileName),
                            syntax,
                            EGL_noChange,
                            kMaxReadLength,
                            layout.Plain ? ERM_dataset : ERM_fileOnly,
                            headerOnly ? DCM_PixelData : DcmTagKey(0xffff, 0xffff));
    if (status.bad()) {
      reason = std::string("dcmtk: ") + status.text();
      return false;
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory is reported as a failed check and does not leave this function as an
    // exception.
    reason = "dcmtk: out of memory";
    return false;
  }
  return true;
}

} // namespace

bool ruvoDicomFileCheck::Check(const char* fileName,
                               Scope scope,
                               std::string& reason,
                               bool* pixelData)
{
  // The outputs are reset first, so every early return leaves them defined.
  reason.clear();
  if (pixelData) {
    *pixelData = false;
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
  // The checks need a file of fixed size that can be opened several times, which a pipe or device
  // does not offer.
  if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file";
    return false;
  }
  if (info.st_size <= 0) {
    reason = "empty file";
    return false;
  }
  // Taken once and used by both ReadLayout and WalkDataSet as the end of the file.
  const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  const bool headerOnly = scope == HEADER;
  // Filled from within the guarded call and handed to the caller after it has come back.
  bool passed = false;
  bool hasPixelData = false;
  std::string failure;
  // The walk asks GDCM's dictionaries and dcmtk's parser, which assert too.
  if (!ruvoAssertGuard::Run(
        [&] {
          Layout layout;
          // The order matters: the walk needs the layout, and dcmtk gets the file only after the
          // walk has passed.
          passed = ReadLayout(fileName, size, layout, reason) &&
                   WalkDataSet(fileName, size, layout, headerOnly, hasPixelData, reason) &&
                   ParseWithDcmtk(fileName, layout, headerOnly, reason);
        },
        failure)) {
    // The guard's own text replaces anything the steps had written.
    reason = failure;
    return false;
  }
  if (pixelData) {
    *pixelData = passed && hasPixelData;
  }
  return passed;
}
