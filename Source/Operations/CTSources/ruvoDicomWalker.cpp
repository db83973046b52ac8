/*
 * Walks the bytes of a DICOM file element by element, checking its structure before a parser has
 * to trust it and keeping the few attributes that later checks need in Kept. WalkMeta covers the
 * meta header and yields the transfer syntax and the data set's start; WalkDataSet then recurses
 * through DataSet, Element and Sequence, with FragmentItems for encapsulated pixels. Each step
 * returns false on the first problem, whose text stays in Reason. Lengths are measured against the
 * enclosing end and, while inflating, against a budget computed from the attributes read so far.
 */
#include "ruvoDicomWalker.h"

#include "ruvoDicomByteStream.h"

#include <gdcmDicts.h>
#include <gdcmGlobal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const std::uint32_t kUndefinedLength = 0xffffffffu;
// Sequences nested deeper than this are refused: real files nest a few,
// and both parsers recurse per level (dcmtk's stack overflows some ten
// thousand levels down).
const int kMaxDepth = 32;
// What an inflated data set may hold beside its pixel data: 64 MiB, and
// 16 KiB more for each frame (an enhanced file's per-frame groups). Real
// headers hold a few KiB, and a frame's groups well under one.
const std::uint64_t kHeaderAllowance = std::uint64_t(64) << 20;
const std::uint64_t kFrameAllowance = std::uint64_t(16) << 10;

// Tags are held as one number, the group in the high 16 bits and the element in the low 16, as
// ReadTag builds them.
const std::uint32_t kItem = 0xfffee000u;
const std::uint32_t kItemDelimiter = 0xfffee00du;
const std::uint32_t kSequenceDelimiter = 0xfffee0ddu;
const std::uint32_t kPixelData = 0x7fe00010u;
const std::uint32_t kRecognitionCode = 0x00080010u;
const std::uint32_t kSopClass = 0x00080016u;
const std::uint32_t kSeriesInstanceUID = 0x0020000eu;
const std::uint32_t kPhotometric = 0x00280004u;
const std::uint32_t kSamplesPerPixel = 0x00280002u;
const std::uint32_t kIconImageSequence = 0x00880200u;
const std::uint32_t kNumberOfFrames = 0x00280008u;
const std::uint32_t kRows = 0x00280010u;
const std::uint32_t kColumns = 0x00280011u;
const std::uint32_t kBitsAllocated = 0x00280100u;
const std::uint32_t kBitsStored = 0x00280101u;
const std::uint32_t kHighBit = 0x00280102u;
const std::uint32_t kPixelRepresentation = 0x00280103u;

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
  // Tags in group 0028 and the listed geometry tags get here; the reference is bound once and
  // reused for each lookup.
  static const gdcm::Dicts& dicts = gdcm::Global::GetInstance().GetDicts();
  return dicts.GetDictEntry(gdcm::Tag(tag >> 16, tag & 0xffffu)).GetVR();
}

std::string TagText(std::uint32_t tag)
{
  // The text takes 11 characters and its terminator, for instance (0028,0010) for 0x00280010.
  char text[16];
  std::snprintf(text, sizeof text, "(%04x,%04x)", tag >> 16, tag & 0xffffu);
  return text;
}

} // namespace

ruvoDicomWalker::ruvoDicomWalker(ruvoDicomByteStream& in,
                                 bool encapsulated,
                                 bool headerOnly,
                                 bool inflating)
  : m_In(in)
  , m_Encapsulated(encapsulated)
  , m_HeaderOnly(headerOnly)
  , m_Inflating(inflating)
{
}

// The most bytes an inflated data set may reach, worked out anew at each call from what Kept holds
// by then. One frame of 512 by 512 pixels, one sample of 16 bits, takes 524288 bytes; with
// 67108864 for the header and 16384 for the frame the budget is 67649536.
std::uint64_t ruvoDicomWalker::Budget() const
{
  const ruvoDicomFrameCheck::Image& image = Kept.Image;
  unsigned long long frames = 1;
  if (Kept.HasFrames) {
    char* stop = nullptr;
    frames = std::strtoull(Kept.Frames.c_str(), &stop, 10);
    // Text that is no number parses as 0 and a negative one wraps to a huge value; both count as
    // one frame, so a bad count cannot raise the budget.
    frames = frames >= 1 && frames <= 0x7fffffffull ? frames : 1;
  }
  // The first factor is widened so that the whole product is formed in 128 bits. Four 16-bit
  // values and a 31-bit frame count can need 95 bits, which would wrap in 64 and give a small,
  // wrong budget.
  const unsigned __int128 bits = static_cast<unsigned __int128>(image.Rows) * image.Columns *
                                 image.SamplesPerPixel * image.BitsAllocated * frames;
  const unsigned __int128 budget = (bits + 7) / 8 + kHeaderAllowance + kFrameAllowance * frames;
  return budget < kMaxInflated ? static_cast<std::uint64_t>(budget) : kMaxInflated;
}

// At the cap the budget no longer depends on the image, so only the cap is named. Otherwise `what`
// opens the sentence and has to bring its own trailing space.
std::string ruvoDicomWalker::BudgetReason(const std::string& what, std::uint64_t end) const
{
  const std::uint64_t budget = Budget();
  if (budget == kMaxInflated) {
    return "the deflated data set exceeds 2 GiB";
  }
  return what + "inflates the deflated data set to " + std::to_string(end) +
         " bytes or more, past the " + std::to_string(budget) +
         " that its pixel data and header may take";
}

// Reads the elements of group 0002 up to the first tag of another group or the end of the file. On
// success metaEnd is where the data set starts, which may lie four bytes before the stream's
// position, so the caller must go by metaEnd and not by where the stream stands.
bool ruvoDicomWalker::WalkMeta(std::string& syntax, std::uint64_t& metaEnd)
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
      // The tag just read already belongs to the data set; stepping back its four bytes gives the
      // offset at which that data set begins.
      metaEnd = m_In.Position() - 4;
      break;
    }
    gdcm::VR::VRType vr = gdcm::VR::INVALID;
    std::uint32_t length = 0;
    if (!ReadVRAndLength(little, tag, vr, length)) {
      return false;
    }
    // The meta header holds no sequences, and nothing in this loop could walk one.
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
      // The group length counts the bytes after its own value, so it has to come first and be a
      // single 32-bit number.
      if (!first || vr != gdcm::VR::UL || length != 4 || !m_In.Read(v, 4)) {
        return Fail("a misplaced or malformed group length");
      }
      hasGroupLength = true;
      groupLength = U32(v, false);
      // Counting starts behind the value. If that is offset 144 and the data set begins at 340,
      // the group length must read 196.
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
  // Cleared before the length check, so that the message below, which names the meta header
  // itself, gets no second prefix from Fail.
  m_InMeta = false;
  if (hasGroupLength && metaEnd - groupStart != groupLength) {
    return Fail("the meta group length " + std::to_string(groupLength) +
                " does not match the meta header (" + std::to_string(metaEnd - groupStart) +
                " bytes)");
  }
  return true;
}

// The top level ends where the stream does, not at a delimiter, hence the false.
bool ruvoDicomWalker::WalkDataSet(const Encoding& encoding)
{
  return DataSet(encoding, 0, m_In.Position() + m_In.Left(), false);
}

// Keeps the first reason only: callers further up may fail again while the recursion unwinds, and
// the innermost cause is the useful one. The result is false in every case, so a caller can return
// it directly.
bool ruvoDicomWalker::Fail(const std::string& reason)
{
  if (Reason.empty()) {
    Reason = (m_InMeta ? "damaged meta header: " : "") + reason;
  }
  return false;
}

// Like Fail, for input that ends too early; inside the meta header `where` is ignored.
bool ruvoDicomWalker::CutShort(const char* where)
{
  if (Reason.empty()) {
    Reason = m_InMeta ? std::string("cut short inside the meta header")
                      : std::string("cut short inside ") + where;
  }
  return false;
}

std::uint16_t ruvoDicomWalker::U16(const unsigned char* p, bool big)
{
  return big ? static_cast<std::uint16_t>((p[0] << 8) | p[1])
             : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ruvoDicomWalker::U32(const unsigned char* p, bool big)
{
  return big ? (std::uint32_t(U16(p, true)) << 16) | U16(p + 2, true)
             : (std::uint32_t(U16(p + 2, false)) << 16) | U16(p, false);
}

// Group and element are two separate 16-bit numbers, each in the byte order of the encoding. The
// little-endian bytes 28 00 10 00 give 0x00280010, while U32 would give 0x00100028.
bool ruvoDicomWalker::ReadTag(const Encoding& e, std::uint32_t& tag)
{
  unsigned char b[4];
  if (!m_In.Read(b, 4)) {
    return CutShort();
  }
  tag = (std::uint32_t(U16(b, e.BigEndian)) << 16) | U16(b + 2, e.BigEndian);
  return true;
}

bool ruvoDicomWalker::ReadLength32(const Encoding& e, std::uint32_t& length)
{
  unsigned char b[4];
  if (!m_In.Read(b, 4)) {
    return CutShort();
  }
  length = U32(b, e.BigEndian);
  return true;
}

// Implicit encodings carry no VR, so vr stays INVALID and the length has 32 bits. Explicit ones
// have a two-letter VR and then either a 16-bit length or, for VRs with long values, two reserved
// bytes and a 32-bit length.
bool ruvoDicomWalker::ReadVRAndLength(const Encoding& e,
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
  // The reserved bytes are read and dropped; taken for a length, they would shift every element
  // after this one.
  if (gdcm::VR::GetLength(vr) == 4) {
    return m_In.Read(b, 2) ? ReadLength32(e, length) : CutShort();
  }
  if (!m_In.Read(b, 2)) {
    return CutShort();
  }
  length = U16(b, e.BigEndian);
  return true;
}

// To be called before a value is read or skipped, with the stream not past `end`, as the
// subtraction is unsigned. The budget comes first, so an oversized element in an inflated data set
// also sets OverBudget.
bool ruvoDicomWalker::Fits(std::uint32_t tag, std::uint64_t length, std::uint64_t end)
{
  if (m_Inflating && m_In.Position() + length > Budget()) {
    OverBudget = true;
    return Fail(BudgetReason(TagText(tag) + " of " + std::to_string(length) + " bytes ",
                             m_In.Position() + length));
  }
  // Compared with the bytes left rather than by adding to the position. A length of 10 with 8 left
  // fails, and one of exactly 8 passes.
  if (length > end - m_In.Position()) {
    return Fail(TagText(tag) + " length " + std::to_string(length) + " runs past the end of " +
                (end == m_FileEnd ? "the file" : "its item") + " (" +
                std::to_string(end - m_In.Position()) + " bytes left)");
  }
  return true;
}

// Keeps at most `limit` characters, and never more than the 64 of the buffer, but consumes the
// whole value, so the stream stands at the next element whatever was kept.
bool ruvoDicomWalker::KeepValue(std::uint32_t length, std::uint32_t limit, std::string& kept)
{
  char text[64];
  const std::uint32_t head = std::min<std::uint32_t>({ length, limit, sizeof text });
  if (!m_In.Read(text, head) || !m_In.Skip(length - head)) {
    return CutShort("a value");
  }
  kept.assign(text, head);
  // DICOM pads values to an even length with a space or a null. The UID 1.2.840.10008.1.2 has 17
  // characters and is stored in 18 bytes; without this a comparison with the plain UID would fail.
  while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\0')) {
    kept.pop_back();
  }
  return true;
}

// Keeps the first 16-bit value and the length as written, and skips the rest, so the caller can
// still tell an empty or overlong attribute from a normal one.
bool ruvoDicomWalker::ReadFirstShort(const Encoding& e,
                                     gdcm::VR::VRType vr,
                                     std::uint32_t length,
                                     Attributes::Short& kept)
{
  kept = Attributes::Short();
  kept.Length = length;
  unsigned char b[2] = { 0, 0 };
  const std::uint32_t head = std::min<std::uint32_t>(length, 2);
  if (!m_In.Read(b, head) || !m_In.Skip(length - head)) {
    return CutShort("a value");
  }
  // A value of VR UN is little-endian even inside a big-endian data set.
  const bool swapped = e.BigEndian && vr != gdcm::VR::UN;
  if (head == 2) {
    kept.Value = U16(b, swapped);
  } else if (head == 1) {
    kept.Value = swapped ? 0 : b[0];
  }
  return true;
}

// Walks elements up to `end` or, for a delimited item, up to its item delimiter. `end` is then
// merely the limit of what encloses the item, and reaching it is an error. A stop set by a
// header-only walk also counts as success.
bool ruvoDicomWalker::DataSet(const Encoding& e, int depth, std::uint64_t end, bool delimited)
{
  if (depth == 0) {
    m_FileEnd = end;
  }
  while (!m_Stopped) {
    // An inflating stream reveals its end only when it gets there, so this is tested before the
    // position is compared.
    if (depth == 0 && m_Inflating && m_In.AtEnd()) {
      return true;
    }
    if (m_In.Position() == end) {
      return delimited ? Fail("an item without its delimiter") : true;
    }
    // The shortest element header has 8 bytes: the tag, then either a 32-bit length or a VR with a
    // 16-bit length.
    if (end - m_In.Position() < 8) {
      return CutShort();
    }
    std::uint32_t tag = 0;
    if (!ReadTag(e, tag)) {
      return false;
    }
    // Item and delimiter tags have no VR even in explicit encodings, so their length follows the
    // tag at once.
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

// Handles one element whose header has just been read. Success leaves the stream behind the value,
// except after a header-only stop. The order of the cases matters: undefined lengths go first,
// because Fits and valueEnd need a real length, and the pixel data go before the general cases.
bool ruvoDicomWalker::Element(const Encoding& e,
                              int depth,
                              std::uint64_t end,
                              std::uint32_t tag,
                              gdcm::VR::VRType vr,
                              std::uint32_t length)
{
  // Only the top level counts, so the pixel data of an icon or another nested item never overwrite
  // what Kept says of the image.
  const bool pixelData = depth == 0 && tag == kPixelData;
  // Writers use OB or OW for encapsulated pixel data; both readers take
  // either.
  const bool fragments =
    m_Encapsulated && (!e.Explicit || vr == gdcm::VR::OB || vr == gdcm::VR::OW);
  // GDCM reads the icon's pixel attributes with the image's.
  IconScope icon(*this, depth == 0 && tag == kIconImageSequence);
  if (length == kUndefinedLength) {
    if (pixelData) {
      if (!fragments) {
        return Fail("pixel data of undefined length outside an encapsulated syntax");
      }
      Kept.PixelData = true;
      // Points at the first item, before any fragment is read.
      Kept.FragmentsAt = m_In.Position();
      // This ends the loop in DataSet afterwards; the fragments are still walked to their
      // delimiter even when only the header is wanted.
      m_Stopped = m_HeaderOnly;
      return FragmentItems(end);
    }
    if (tag == kPixelData && fragments && e.Explicit) {
      // An icon's pixel data, encapsulated as the image's are; only GDCM
      // decodes it, and only when asked.
      return FragmentItems(end);
    }
    // Without a VR, an undefined length can only mean a sequence, the pixel data having been dealt
    // with above.
    if (!e.Explicit || vr == gdcm::VR::SQ) {
      return Sequence(e, depth + 1, end, false);
    }
    if (vr == gdcm::VR::UN) {
      // Unknown VR of undefined length: an implicit little-endian sequence.
      return Sequence(Encoding{ false, false }, depth + 1, end, false);
    }
    return Fail(TagText(tag) + " has an undefined length");
  }
  // The length is recorded and checked against the file, but the pixels are not read, and the walk
  // ends here.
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
  // Taken after Fits, so a nested sequence cannot claim bytes beyond its parent.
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
    // Compatible and not equal, since the dictionary allows some tags more than one VR:
    // (0028,0120) may be US or SS.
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
    if (length != 2) {
      return Fail(TagText(tag) + " is not one 16-bit value");
    }
    Attributes::Short value;
    if (!ReadFirstShort(e, vr, length, value)) {
      return false;
    }
    ruvoDicomFrameCheck::Image& image = Kept.Image;
    (tag == kRows            ? image.Rows
     : tag == kColumns       ? image.Columns
     : tag == kBitsAllocated ? image.BitsAllocated
                             : image.SamplesPerPixel) = static_cast<unsigned>(value.Value);
    return true;
  }
  // GDCM judges these by their first value, as written.
  if (m_InIcon && depth == 1 && tag == kSamplesPerPixel && Kept.IconSamplesPerPixel.Value < 0) {
    return ReadFirstShort(e, vr, length, Kept.IconSamplesPerPixel);
  }
  if (depth == 0 && (tag == kBitsStored || tag == kHighBit || tag == kPixelRepresentation)) {
    return ReadFirstShort(e,
                          vr,
                          length,
                          tag == kBitsStored ? Kept.BitsStored
                          : tag == kHighBit  ? Kept.HighBit
                                             : Kept.PixelRepresentation);
  }
  if (depth == 0 && tag == kNumberOfFrames) {
    Kept.HasFrames = true;
    // A longer value is refused rather than cut, because a shortened number would be a different
    // frame count.
    return length <= 16 ? KeepValue(length, 16, Kept.Frames)
                        : Fail("NumberOfFrames is not a number");
  }
  if (depth == 0 && tag == kRecognitionCode) {
    // GDCM fails an assertion on a retired Recognition Code that does not
    // name an ACR-NEMA file.
    std::string code;
    // Eight characters are enough for the comparisons below. An empty value matches none of the
    // names and is refused as well.
    if (!KeepValue(length, 8, code)) {
      return false;
    }
    if (code.compare(0, 8, "ACR-NEMA") != 0 && code.compare(0, 7, "ACRNEMA") != 0 &&
        code.compare(0, 8, "MIPS 2.0") != 0) {
      return Fail("a Recognition Code (0008,0010) that names no ACR-NEMA version");
    }
    return true;
  }
  // A value longer than 64 bytes is not kept but does not fail the walk either; it is passed over
  // further down.
  if (depth == 0 && (tag == kSopClass || tag == kPhotometric || tag == kSeriesInstanceUID) &&
      length <= 64) {
    return KeepValue(length,
                     64,
                     tag == kSopClass      ? Kept.SopClass
                     : tag == kPhotometric ? Kept.Photometric
                                           : Kept.SeriesInstanceUID);
  }
  // Eight bytes are the least that an item's tag and length take. Shorter values are simply
  // skipped.
  if ((!e.Explicit || vr == gdcm::VR::UN) && length >= 8) {
    // A value that opens with an item may be read as a sequence.
    unsigned char b[4];
    if (!m_In.Read(b, 4)) {
      return CutShort("a value");
    }
    // The content of a UN value is implicit little-endian whatever surrounds it; in an implicit
    // data set the encoding stays the same.
    const Encoding inner = e.Explicit ? Encoding{ false, false } : e;
    const std::uint32_t first =
      (std::uint32_t(U16(b, inner.BigEndian)) << 16) | U16(b + 2, inner.BigEndian);
    if (first == kItem) {
      if (length % 2 != 0) {
        return Fail(TagText(tag) + " is a sequence of odd length");
      }
      // The last argument tells Sequence that the first item tag has been consumed by the look
      // ahead.
      return Sequence(inner, depth + 1, valueEnd, true, true);
    }
    // Four bytes of the value are already gone.
    return m_In.Skip(length - 4) ? true : CutShort("a value");
  }
  return m_In.Skip(length) ? true : CutShort("a value");
}

// Walks the items of a sequence. With `defined` it must finish exactly at `end`; otherwise a
// sequence delimiter closes it and `end` is only the limit of the enclosing data. `depth` is the
// level of the elements inside the items.
bool ruvoDicomWalker::Sequence(const Encoding& e,
                               int depth,
                               std::uint64_t end,
                               bool defined,
                               bool firstTagRead)
{
  // Tested on entry, before recursing further. A sequence at the top level comes in with depth 1,
  // so 32 levels pass and the 33rd fails.
  if (depth > kMaxDepth) {
    return Fail("sequences nested too deep");
  }
  while (true) {
    if (defined && m_In.Position() == end) {
      return true;
    }
    // Preset to an item for the case where the caller has read the tag; the flag is cleared below,
    // so this holds for the first item alone.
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
      // An item of undefined length has no end of its own, so it gets that of the sequence and
      // must close with a delimiter.
      if (!DataSet(e, depth, end, true)) {
        return false;
      }
      continue;
    }
    if (length % 2 != 0) {
      return Fail("a sequence item of odd length");
    }
    // Fits runs first, so the end computed for the item lies within the sequence.
    if (!Fits(kItem, length, end) || !DataSet(e, depth, m_In.Position() + length, false)) {
      return false;
    }
  }
}

// Walks the items of encapsulated pixel data up to the sequence delimiter without looking inside
// them. The encoding is fixed because encapsulated syntaxes are little-endian. Items of length 0
// pass, as an empty offset table is legal.
bool ruvoDicomWalker::FragmentItems(std::uint64_t end)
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
    // Fragments cannot nest, so each needs a definite length to be skipped by.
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
