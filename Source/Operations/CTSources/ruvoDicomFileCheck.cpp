#include "ruvoDicomFileCheck.h"

#include "ruvoAssertGuard.h"
#include "ruvoDicomByteStream.h"
#include "ruvoDicomFrameCheck.h"

#include <dcmtk/config/osconfig.h>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcobject.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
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
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>

namespace {

const std::uint32_t kUndefinedLength = 0xffffffffu;
// Sequences nested deeper than this are refused: real files nest a few,
// and both parsers recurse per level (dcmtk's stack overflows some ten
// thousand levels down).
const int kMaxDepth = 32;
// Largest inflated data set, and largest decoded encapsulated pixel data.
const std::uint64_t kMaxInflated = std::uint64_t(2) << 30;
const std::uint64_t kMaxDecoded = std::uint64_t(2) << 30;
// What an inflated data set may hold beside its pixel data: 64 MiB, and
// 16 KiB more for each frame (an enhanced file's per-frame groups). Real
// headers hold a few KiB, and a frame's groups well under one.
const std::uint64_t kHeaderAllowance = std::uint64_t(64) << 20;
const std::uint64_t kFrameAllowance = std::uint64_t(16) << 10;
// dcmtk leaves longer values in the file.
const Uint32 kMaxReadLength = 4096;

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
// builds an image: the image pixel group and the geometry tags. INVALID for
// every other tag. In another VR GDCM misreads them (a pixel spacing it
// cannot read becomes 1 mm) or asserts, so such a file is skipped at the
// scan with its reason.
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
      if ((tag >> 16) != 0x0028) {
        return gdcm::VR::INVALID;
      }
  }
  static const gdcm::Dicts& dicts = gdcm::Global::GetInstance().GetDicts();
  return dicts.GetDictEntry(gdcm::Tag(tag >> 16, tag & 0xffffu)).GetVR();
}

typedef ruvoDicomFrameCheck::Codec Codec;

std::string TagText(std::uint32_t tag)
{
  char text[16];
  std::snprintf(text, sizeof text, "(%04x,%04x)", tag >> 16, tag & 0xffffu);
  return text;
}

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

struct Encoding
{
  bool Explicit = true;
  bool BigEndian = false;
};

// What the walk keeps of the top-level data set: the image attributes and
// a few texts (without their padding; empty when absent).
struct Attributes
{
  bool PixelData = false;
  // The length of uncompressed pixel data.
  std::uint64_t PixelLength = 0;
  ruvoDicomFrameCheck::Image Image;
  bool HasFrames = false;
  std::string Frames;
  std::string SopClass;
  std::string Photometric;
};

// A walk over the element headers of one stream, as both parsers read
// them, before either sees the file: every header complete, its VR one
// GDCM knows, its length within the file or the enclosing item (GDCM sizes
// its buffers by the length fields), undefined lengths only on sequences
// and encapsulated pixel data, items and delimiters where they belong,
// nesting at most kMaxDepth deep. Nothing is allocated from a length
// field. Fails with the first fault found.
class Walker
{
public:
  // With `inflating`, the stream is a data set being inflated: it ends
  // where the stream does, and no value may take it past Budget().
  Walker(ruvoDicomByteStream& in, bool encapsulated, bool headerOnly, bool inflating = false)
    : m_In(in)
    , m_Encapsulated(encapsulated)
    , m_HeaderOnly(headerOnly)
    , m_Inflating(inflating)
  {
  }

  std::string Reason;
  Attributes Kept;
  // The walk failed on Budget().
  bool OverBudget = false;

  // The most an inflated data set of the image kept so far may hold: its
  // pixel data (Rows x Columns x SamplesPerPixel x BitsAllocated / 8 x
  // NumberOfFrames, 0 until they are known) and the header allowance, at
  // most kMaxInflated.
  std::uint64_t Budget() const
  {
    const ruvoDicomFrameCheck::Image& image = Kept.Image;
    unsigned long long frames = 1;
    if (Kept.HasFrames) {
      char* stop = nullptr;
      frames = std::strtoull(Kept.Frames.c_str(), &stop, 10);
      frames = frames >= 1 && frames <= 0x7fffffffull ? frames : 1;
    }
    const unsigned __int128 bits = static_cast<unsigned __int128>(image.Rows) * image.Columns *
                                   image.SamplesPerPixel * image.BitsAllocated * frames;
    const unsigned __int128 budget = (bits + 7) / 8 + kHeaderAllowance + kFrameAllowance * frames;
    return budget < kMaxInflated ? static_cast<std::uint64_t>(budget) : kMaxInflated;
  }

  // Why the data set inflates past the budget at byte `end`.
  std::string BudgetReason(const std::string& what, std::uint64_t end) const
  {
    const std::uint64_t budget = Budget();
    if (budget == kMaxInflated) {
      return "the deflated data set exceeds 2 GiB";
    }
    return what + "inflates the deflated data set to " + std::to_string(end) +
           " bytes or more, past the " + std::to_string(budget) +
           " that its pixel data and header may take";
  }

  // The meta group (explicit little endian) from the stream's start to
  // the first element of another group or the end: its transfer syntax,
  // where it ends, and that its group length (when given) matches.
  bool WalkMeta(std::string& syntax, std::uint64_t& metaEnd)
  {
    m_InMeta = true;
    m_FileEnd = m_In.Position() + m_In.Left();
    const Encoding little;
    bool first = true;
    bool hasGroupLength = false;
    std::uint64_t groupLength = 0;
    std::uint64_t groupStart = 0;
    while (true) {
      std::uint32_t tag = 0;
      if (m_In.Left() == 0) {
        metaEnd = m_In.Position();
        break;
      }
      if (m_In.Left() < 8 || !ReadTag(little, tag)) {
        return CutShort();
      }
      if ((tag >> 16) != 0x0002) {
        metaEnd = m_In.Position() - 4;
        break;
      }
      gdcm::VR::VRType vr = gdcm::VR::INVALID;
      std::uint32_t length = 0;
      if (!ReadVRAndLength(little, tag, vr, length)) {
        return false;
      }
      if (vr == gdcm::VR::SQ) {
        return Fail(TagText(tag) + " has no valid VR");
      }
      if (!Fits(tag, length, m_FileEnd)) {
        return false;
      }
      if (length % 2 != 0) {
        return Fail(TagText(tag) + " has an odd length");
      }
      unsigned char v[4];
      if (tag == kGroupLength) {
        if (!first || vr != gdcm::VR::UL || length != 4 || !m_In.Read(v, 4)) {
          return Fail("a misplaced or malformed group length");
        }
        hasGroupLength = true;
        groupLength = U32(v, false);
        groupStart = m_In.Position();
      } else if (tag == kTransferSyntax) {
        if (length > 64) {
          return Fail("a transfer syntax UID longer than 64 characters");
        }
        if (!KeepValue(length, 64, syntax)) {
          return false;
        }
      } else if (!m_In.Skip(length)) {
        return CutShort("a value");
      }
      first = false;
    }
    m_InMeta = false;
    if (hasGroupLength && metaEnd - groupStart != groupLength) {
      return Fail("the meta group length " + std::to_string(groupLength) +
                  " does not match the meta header (" + std::to_string(metaEnd - groupStart) +
                  " bytes)");
    }
    return true;
  }

  // The top-level data set to the end of the stream (with headerOnly, to
  // the end of the pixel data).
  bool WalkDataSet(const Encoding& encoding)
  {
    return DataSet(encoding, 0, m_In.Position() + m_In.Left(), false);
  }

private:
  bool Fail(const std::string& reason)
  {
    if (Reason.empty()) {
      Reason = (m_InMeta ? "damaged meta header: " : "") + reason;
    }
    return false;
  }
  bool CutShort(const char* where = "an element header")
  {
    if (Reason.empty()) {
      Reason = m_InMeta ? std::string("cut short inside the meta header")
                        : std::string("cut short inside ") + where;
    }
    return false;
  }

  static std::uint16_t U16(const unsigned char* p, bool big)
  {
    return big ? static_cast<std::uint16_t>((p[0] << 8) | p[1])
               : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
  static std::uint32_t U32(const unsigned char* p, bool big)
  {
    return big ? (std::uint32_t(U16(p, true)) << 16) | U16(p + 2, true)
               : (std::uint32_t(U16(p + 2, false)) << 16) | U16(p, false);
  }

  bool ReadTag(const Encoding& e, std::uint32_t& tag)
  {
    unsigned char b[4];
    if (!m_In.Read(b, 4)) {
      return CutShort();
    }
    tag = (std::uint32_t(U16(b, e.BigEndian)) << 16) | U16(b + 2, e.BigEndian);
    return true;
  }
  bool ReadLength32(const Encoding& e, std::uint32_t& length)
  {
    unsigned char b[4];
    if (!m_In.Read(b, 4)) {
      return CutShort();
    }
    length = U32(b, e.BigEndian);
    return true;
  }
  // The rest of an element header after its tag.
  bool ReadVRAndLength(const Encoding& e,
                       std::uint32_t tag,
                       gdcm::VR::VRType& vr,
                       std::uint32_t& length)
  {
    vr = gdcm::VR::INVALID;
    if (!e.Explicit) {
      return ReadLength32(e, length);
    }
    char code[2];
    if (!m_In.Read(code, 2)) {
      return CutShort();
    }
    vr = gdcm::VR::GetVRTypeFromFile(code);
    if (vr == gdcm::VR::INVALID || vr == gdcm::VR::VR_END) {
      return Fail(TagText(tag) + " has no valid VR");
    }
    unsigned char b[2];
    if (gdcm::VR::GetLength(vr) == 4) {
      return m_In.Read(b, 2) ? ReadLength32(e, length) : CutShort();
    }
    if (!m_In.Read(b, 2)) {
      return CutShort();
    }
    length = U16(b, e.BigEndian);
    return true;
  }
  bool Fits(std::uint32_t tag, std::uint64_t length, std::uint64_t end)
  {
    if (m_Inflating && m_In.Position() + length > Budget()) {
      OverBudget = true;
      return Fail(BudgetReason(TagText(tag) + " of " + std::to_string(length) + " bytes ",
                               m_In.Position() + length));
    }
    if (length > end - m_In.Position()) {
      return Fail(TagText(tag) + " length " + std::to_string(length) + " runs past the end of " +
                  (end == m_FileEnd ? "the file" : "its item") + " (" +
                  std::to_string(end - m_In.Position()) + " bytes left)");
    }
    return true;
  }
  // A value of `length` bytes, the first `limit` of them kept without
  // their padding.
  bool KeepValue(std::uint32_t length, std::uint32_t limit, std::string& kept)
  {
    char text[64];
    const std::uint32_t head = std::min<std::uint32_t>({ length, limit, sizeof text });
    if (!m_In.Read(text, head) || !m_In.Skip(length - head)) {
      return CutShort("a value");
    }
    kept.assign(text, head);
    while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\0')) {
      kept.pop_back();
    }
    return true;
  }

  // Elements up to `end`, or up to an item delimiter when `delimited`.
  bool DataSet(const Encoding& e, int depth, std::uint64_t end, bool delimited)
  {
    if (depth == 0) {
      m_FileEnd = end;
    }
    while (!m_Stopped) {
      if (depth == 0 && m_Inflating && m_In.AtEnd()) {
        return true;
      }
      if (m_In.Position() == end) {
        return delimited ? Fail("an item without its delimiter") : true;
      }
      if (end - m_In.Position() < 8) {
        return CutShort();
      }
      std::uint32_t tag = 0;
      if (!ReadTag(e, tag)) {
        return false;
      }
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
      if (!ReadVRAndLength(e, tag, vr, length) || !Element(e, depth, end, tag, vr, length)) {
        return false;
      }
    }
    return true;
  }

  bool Element(const Encoding& e,
               int depth,
               std::uint64_t end,
               std::uint32_t tag,
               gdcm::VR::VRType vr,
               std::uint32_t length)
  {
    const bool pixelData = depth == 0 && tag == kPixelData;
    // Writers use OB or OW for encapsulated pixel data; both readers take
    // either.
    const bool fragments =
      m_Encapsulated && (!e.Explicit || vr == gdcm::VR::OB || vr == gdcm::VR::OW);
    if (length == kUndefinedLength) {
      if (pixelData) {
        if (!fragments) {
          return Fail("pixel data of undefined length outside an encapsulated syntax");
        }
        Kept.PixelData = true;
        m_Stopped = m_HeaderOnly;
        return FragmentItems(end);
      }
      if (tag == kPixelData && fragments && e.Explicit) {
        // An icon's pixel data, encapsulated as the image's are; only GDCM
        // decodes it, and only when asked.
        return FragmentItems(end);
      }
      if (!e.Explicit || vr == gdcm::VR::SQ) {
        return Sequence(e, depth + 1, end, false);
      }
      if (vr == gdcm::VR::UN) {
        // Unknown VR of undefined length: an implicit little-endian sequence.
        return Sequence(Encoding{ false, false }, depth + 1, end, false);
      }
      return Fail(TagText(tag) + " has an undefined length");
    }
    if (pixelData && m_HeaderOnly) {
      if (m_Encapsulated) {
        return Fail("encapsulated pixel data of defined length");
      }
      Kept.PixelData = true;
      Kept.PixelLength = length;
      m_Stopped = true;
      return Fits(tag, length, end);
    }
    if (!Fits(tag, length, end)) {
      return false;
    }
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
      Kept.PixelData = true;
      Kept.PixelLength = length;
      return m_In.Skip(length) ? true : Fail("cut short inside the pixel data");
    }
    if (e.Explicit && vr != gdcm::VR::UN) {
      const gdcm::VR::VRType expected = CheckedVR(tag);
      if (expected != gdcm::VR::INVALID && !gdcm::VR(expected).Compatible(gdcm::VR(vr))) {
        return Fail(TagText(tag) + " has VR " + gdcm::VR::GetVRString(vr) + " where " +
                    gdcm::VR::GetVRString(expected) + " belongs");
      }
    }
    if (depth == 0 &&
        (tag == kRows || tag == kColumns || tag == kBitsAllocated || tag == kSamplesPerPixel)) {
      // The pixel data are sized by these.
      if (e.Explicit && vr != gdcm::VR::US && vr != gdcm::VR::UN) {
        return Fail(TagText(tag) + " has VR " + gdcm::VR::GetVRString(vr) + " where US belongs");
      }
      unsigned char b[2];
      if (length != 2 || !m_In.Read(b, 2)) {
        return Fail(TagText(tag) + " is not one 16-bit value");
      }
      ruvoDicomFrameCheck::Image& image = Kept.Image;
      const unsigned value = U16(b, e.BigEndian);
      (tag == kRows            ? image.Rows
       : tag == kColumns       ? image.Columns
       : tag == kBitsAllocated ? image.BitsAllocated
                               : image.SamplesPerPixel) = value;
      return true;
    }
    if (depth == 0 && tag == kNumberOfFrames) {
      Kept.HasFrames = true;
      return length <= 16 ? KeepValue(length, 16, Kept.Frames)
                          : Fail("NumberOfFrames is not a number");
    }
    if (depth == 0 && tag == kRecognitionCode) {
      // GDCM fails an assertion on a retired Recognition Code that does not
      // name an ACR-NEMA file.
      std::string code;
      if (!KeepValue(length, 8, code)) {
        return false;
      }
      if (code.compare(0, 8, "ACR-NEMA") != 0 && code.compare(0, 7, "ACRNEMA") != 0 &&
          code.compare(0, 8, "MIPS 2.0") != 0) {
        return Fail("a Recognition Code (0008,0010) that names no ACR-NEMA version");
      }
      return true;
    }
    if (depth == 0 && (tag == kSopClass || tag == kPhotometric) && length <= 64) {
      return KeepValue(length, 64, tag == kSopClass ? Kept.SopClass : Kept.Photometric);
    }
    if ((!e.Explicit || vr == gdcm::VR::UN) && length >= 8) {
      // A value that opens with an item may be read as a sequence.
      unsigned char b[4];
      if (!m_In.Read(b, 4)) {
        return CutShort("a value");
      }
      const Encoding inner = e.Explicit ? Encoding{ false, false } : e;
      const std::uint32_t first =
        (std::uint32_t(U16(b, inner.BigEndian)) << 16) | U16(b + 2, inner.BigEndian);
      if (first == kItem) {
        if (length % 2 != 0) {
          return Fail(TagText(tag) + " is a sequence of odd length");
        }
        return Sequence(inner, depth + 1, valueEnd, true, true);
      }
      return m_In.Skip(length - 4) ? true : CutShort("a value");
    }
    return m_In.Skip(length) ? true : CutShort("a value");
  }

  // Items up to `end` (defined length) or to the sequence delimiter.
  bool Sequence(const Encoding& e,
                int depth,
                std::uint64_t end,
                bool defined,
                bool firstTagRead = false)
  {
    if (depth > kMaxDepth) {
      return Fail("sequences nested too deep");
    }
    while (true) {
      if (defined && m_In.Position() == end) {
        return true;
      }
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
        if (!DataSet(e, depth, end, true)) {
          return false;
        }
        continue;
      }
      if (length % 2 != 0) {
        return Fail("a sequence item of odd length");
      }
      if (!Fits(kItem, length, end) || !DataSet(e, depth, m_In.Position() + length, false)) {
        return false;
      }
    }
  }

  // Encapsulated pixel data: items of defined even length within `end`,
  // then the sequence delimiter. dcmtk reads what they hold.
  bool FragmentItems(std::uint64_t end)
  {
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

  ruvoDicomByteStream& m_In;
  const bool m_Encapsulated;
  // Stop after the pixel data: their value is not walked (encapsulated, only
  // their items are), but must end within the file.
  const bool m_HeaderOnly;
  const bool m_Inflating;
  bool m_Stopped = false;
  std::uint64_t m_FileEnd = 0;
  bool m_InMeta = false;
};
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

// The walk over a data set held in `in`, keeping its attributes.
bool WalkKept(ruvoDicomByteStream& in,
              const Layout& layout,
              bool headerOnly,
              Attributes& kept,
              std::string& reason)
{
  Walker walker(in, layout.Encapsulated, headerOnly);
  if (!walker.WalkDataSet(layout.DataSet)) {
    reason = walker.Reason.empty() ? "damaged data set" : walker.Reason;
    return false;
  }
  kept = walker.Kept;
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
  return WalkKept(in, layout, headerOnly, kept, reason);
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

// The attributes of pixel data: those their decoding needs, at least as
// many bytes as the frames need (uncompressed), at most 2 GiB once decoded
// (encapsulated), and a colour model GDCM's raw decoder converts where it
// reads the file as an ACR-NEMA image.
bool CheckAttributes(const Layout& layout, Attributes& a, std::string& reason)
{
  if (!a.PixelData) {
    return true;
  }
  ruvoDicomFrameCheck::Image& image = a.Image;
  if (image.Rows == 0 || image.Columns == 0 || image.BitsAllocated == 0) {
    reason = "pixel data without Rows, Columns or BitsAllocated";
    return false;
  }
  static const unsigned kBits[] = { 1, 8, 12, 16, 24, 32, 64 };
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
  return true;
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
                    std::string& reason)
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
    return ruvoDicomFrameCheck::Check(*fragments, attributes.Image, layout.Stream, reason);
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
  // dcmtk's parser asserts too.
  if (!ruvoAssertGuard::Run(
        [&] {
          Layout layout;
          Attributes attributes;
          std::string image;
          passed = ReadLayout(fileName, size, layout, reason) &&
                   WalkDataSet(fileName, size, layout, headerOnly, attributes, reason, image) &&
                   CheckAttributes(layout, attributes, reason) &&
                   ParseWithDcmtk(fileName, layout, headerOnly, attributes, image, reason);
          found.PixelData = attributes.PixelData;
          found.Deflated = layout.Deflated;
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
  return passed;
}
