#ifndef ruvoDicomWalker_h
#define ruvoDicomWalker_h

// A walk over the element headers of one stream, as both parsers read
// them, before either sees the file: every header complete, its VR one
// GDCM knows, its length within the file or the enclosing item (GDCM sizes
// its buffers by the length fields), undefined lengths only on sequences
// and encapsulated pixel data, items and delimiters where they belong,
// nesting at most kMaxDepth deep. Nothing is allocated from a length
// field. Fails with the first fault found. Part of ruvoDicomFileCheck,
// which walks the meta group and the data set (a deflated one as it
// inflates) through it.

#include "ruvoDicomFrameCheck.h"

#include <gdcmVR.h>

#include <cstdint>
#include <string>

class ruvoDicomByteStream;

class ruvoDicomWalker
{
public:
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
    // Where the items of encapsulated pixel data start (their offset table
    // first), from the stream's start; 0 where there are none.
    std::uint64_t FragmentsAt = 0;
    ruvoDicomFrameCheck::Image Image;
    // A US attribute as GDCM reads it (ReadFirstShort): its first 16-bit
    // value, whatever the length of the value, which Length gives in bytes;
    // Value -1 when absent or empty.
    struct Short
    {
      int Value = -1;
      std::uint32_t Length = 0;
    };
    Short BitsStored;
    Short HighBit;
    Short PixelRepresentation;
    // The SamplesPerPixel of the icon image (IconImageSequence, its first
    // item).
    Short IconSamplesPerPixel;
    bool HasFrames = false;
    std::string Frames;
    std::string SopClass;
    std::string Photometric;
    // At most 64 characters (a longer one is not kept).
    std::string SeriesInstanceUID;
  };

  // Largest inflated data set.
  static constexpr std::uint64_t kMaxInflated = std::uint64_t(2) << 30;
  static constexpr std::uint32_t kGroupLength = 0x00020000u;
  static constexpr std::uint32_t kTransferSyntax = 0x00020010u;

  // With `inflating`, the stream is a data set being inflated: it ends
  // where the stream does, and no value may take it past Budget().
  ruvoDicomWalker(ruvoDicomByteStream& in,
                  bool encapsulated,
                  bool headerOnly,
                  bool inflating = false);

  std::string Reason;
  Attributes Kept;
  // The walk failed on Budget().
  bool OverBudget = false;

  // The most an inflated data set of the image kept so far may hold: its
  // pixel data (Rows x Columns x SamplesPerPixel x BitsAllocated / 8 x
  // NumberOfFrames, 0 until they are known) and the header allowance, at
  // most kMaxInflated.
  std::uint64_t Budget() const;

  // Why the data set inflates past the budget at byte `end`.
  std::string BudgetReason(const std::string& what, std::uint64_t end) const;

  // The meta group (explicit little endian) from the stream's start to
  // the first element of another group or the end: its transfer syntax,
  // where it ends, and that its group length (when given) matches.
  bool WalkMeta(std::string& syntax, std::uint64_t& metaEnd);

  // The top-level data set to the end of the stream (with headerOnly, to
  // the end of the pixel data).
  bool WalkDataSet(const Encoding& encoding);

private:
  bool Fail(const std::string& reason);
  bool CutShort(const char* where = "an element header");

  static std::uint16_t U16(const unsigned char* p, bool big);
  static std::uint32_t U32(const unsigned char* p, bool big);

  bool ReadTag(const Encoding& e, std::uint32_t& tag);
  bool ReadLength32(const Encoding& e, std::uint32_t& length);
  // The rest of an element header after its tag.
  bool ReadVRAndLength(const Encoding& e,
                       std::uint32_t tag,
                       gdcm::VR::VRType& vr,
                       std::uint32_t& length);
  bool Fits(std::uint32_t tag, std::uint64_t length, std::uint64_t end);
  // A value of `length` bytes, the first `limit` of them kept without
  // their padding.
  bool KeepValue(std::uint32_t length, std::uint32_t limit, std::string& kept);
  // A US value of `length` bytes read as GDCM reads it, the rest skipped:
  // its first 16 bits in the stream's byte order, but little endian in VR
  // UN (GDCM swaps no UN value); a value of one byte is that byte, or 0 in
  // big endian (swapped into the high byte, which GDCM does not read).
  // Empty: -1.
  bool ReadFirstShort(const Encoding& e,
                      gdcm::VR::VRType vr,
                      std::uint32_t length,
                      Attributes::Short& kept);

  // Elements up to `end`, or up to an item delimiter when `delimited`.
  bool DataSet(const Encoding& e, int depth, std::uint64_t end, bool delimited);

  bool Element(const Encoding& e,
               int depth,
               std::uint64_t end,
               std::uint32_t tag,
               gdcm::VR::VRType vr,
               std::uint32_t length);

  // Items up to `end` (defined length) or to the sequence delimiter.
  bool Sequence(const Encoding& e,
                int depth,
                std::uint64_t end,
                bool defined,
                bool firstTagRead = false);

  // Encapsulated pixel data: items of defined even length within `end`,
  // then the sequence delimiter. dcmtk reads what they hold.
  bool FragmentItems(std::uint64_t end);

  ruvoDicomByteStream& m_In;
  const bool m_Encapsulated;
  // Stop after the pixel data: their value is not walked (encapsulated, only
  // their items are), but must end within the file.
  const bool m_HeaderOnly;
  const bool m_Inflating;
  bool m_Stopped = false;
  std::uint64_t m_FileEnd = 0;
  bool m_InMeta = false;
  // Walking the elements of the icon image sequence.
  bool m_InIcon = false;
  // Sets m_InIcon while it lives, where `icon` holds.
  class IconScope
  {
  public:
    IconScope(ruvoDicomWalker& walker, bool icon)
      : m_Walker(walker)
      , m_Was(walker.m_InIcon)
    {
      walker.m_InIcon = m_Was || icon;
    }
    ~IconScope() { m_Walker.m_InIcon = m_Was; }
    IconScope(const IconScope&) = delete;
    IconScope& operator=(const IconScope&) = delete;

  private:
    ruvoDicomWalker& m_Walker;
    const bool m_Was;
  };
};

#endif
