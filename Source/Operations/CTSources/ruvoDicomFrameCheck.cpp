#include "ruvoDicomFrameCheck.h"

#include <dcmtk/config/osconfig.h>

#include <dcmtk/dcmdata/dcfcache.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef ruvoDicomFrameCheck::Codec Codec;
typedef ruvoDicomFrameCheck::Image Image;

const char* const kHeaderPastData =
  "a JPEG 2000 frame whose main header runs past the frame's data";
const char* const kTilePartPastData =
  "a JPEG 2000 frame whose first tile-part header is damaged: no SOD inside the frame";

const char* const kUnreadableHeader = "a compressed frame without a readable frame header";

// What is read of a frame for its header.
const std::size_t kHeaderBytes = 262144;

// `n` bytes of a fragment's value from `offset`, read from the file when
// dcmtk left them there.
bool ReadPart(DcmPixelItem& fragment,
              DcmFileCache& cache,
              std::uint32_t offset,
              void* data,
              std::uint32_t n)
{
  return n == 0 || (offset <= fragment.getLength() && n <= fragment.getLength() - offset &&
                    fragment.getPartialValue(data, offset, n, &cache).good());
}

std::uint32_t LE32(const unsigned char* p)
{
  return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) |
         p[0];
}

unsigned BE16(const std::vector<unsigned char>& b, std::size_t at)
{
  return (unsigned(b[at]) << 8) | b[at + 1];
}

unsigned long long BE32(const std::vector<unsigned char>& b, std::size_t at)
{
  return (static_cast<unsigned long long>(BE16(b, at)) << 16) | BE16(b, at + 2);
}

struct StreamImage
{
  unsigned long long Columns = 0;
  unsigned long long Rows = 0;
  unsigned Components = 0;
  unsigned Precision = 0;
};

// The parameters of a first scan header of `components` components (Ss,
// Se, then Ah and Al in one byte) against the process of its frame header
// (SOF0 to SOF3) and the frame's precision: a lossless scan names a
// predictor (Ss 1 to 7), Se 0, Ah 0 and a point transform Al below the
// precision; a sequential DCT scan covers the whole block (Ss 0, Se 63)
// without successive approximation (Ah and Al 0), or gives 0 for all four
// (some baseline writers do, and the decoders read the block whole); a
// progressive scan is a
// DC band (Ss and Se 0) or an AC band of one component (Ss 1 to Se, Se up
// to 63), refines by one bit (Ah 0, or Al one below it) and takes Al up to
// 13. The lossless decoder only warns of other values and decodes the
// frame wrong; the progressive decoder gives up on them. Empty, or why not.
std::string ScanParameters(unsigned process,
                           unsigned precision,
                           unsigned components,
                           unsigned ss,
                           unsigned se,
                           unsigned ahal)
{
  const unsigned ah = ahal >> 4;
  const unsigned al = ahal & 0x0f;
  bool good = false;
  std::string rule;
  std::string kind;
  if (process == 0xc3) {
    kind = "lossless";
    good = ss >= 1 && ss <= 7 && se == 0 && ah == 0 && al < precision;
    rule = "Ss 1 to 7, Se 0, Ah 0 and Al below " + std::to_string(precision);
  } else if (process == 0xc2) {
    kind = "progressive";
    const bool band = ss == 0 ? se == 0 : ss <= se && se <= 63 && components == 1;
    good = band && (ah == 0 || al + 1 == ah) && al <= 13;
    rule = "a DC band of Ss and Se 0 or an AC band of one component of Ss 1 to Se, Se up to 63; "
           "Ah 0 or Al + 1; Al up to 13";
  } else {
    kind = process == 0xc0 ? "baseline" : "extended sequential";
    good = ss == 0 && (se == 63 || se == 0) && ah == 0 && al == 0;
    rule = "Ss 0, Se 63, Ah 0 and Al 0";
  }
  if (good) {
    return std::string();
  }
  return "a JPEG frame whose scan header gives Ss " + std::to_string(ss) + ", Se " +
         std::to_string(se) + ", Ah " + std::to_string(ah) + " and Al " + std::to_string(al) +
         ", which " + (process == 0xc1 ? "an " : "a ") + kind + " frame of " +
         std::to_string(precision) + " bits does not take (" +
         rule + ")";
}

// The marker segments of a JPEG or JPEG-LS stream up to its first scan,
// held to what GDCM's decoders take without stopping the process: one
// frame header (JPEG: baseline, extended or progressive DCT at 8 or 12
// bits, or lossless at 2 to 16; JPEG-LS: SOF55 at 2 to 16), well-formed
// tables, and a first scan whose components and tables the headers
// define, with the parameters of its process (see ScanParameters). No
// other marker may come before that scan. A JFIF segment (APP0) names
// major version 1: on another, GDCM's JPEG codec fails an assertion.
// Empty, or why not. When the bytes end before the first scan header does,
// `open` is set (and the reason is that of a header that ends there).
std::string ReadSof(const std::vector<unsigned char>& b, bool ls, StreamImage& image, bool& open)
{
  open = false;
  bool haveFrame = false;
  unsigned process = 0;
  unsigned componentIds[4] = { 0, 0, 0, 0 };
  unsigned quantTables[4] = { 0, 0, 0, 0 };
  bool quant[4] = { false, false, false, false };
  bool dc[4] = { false, false, false, false };
  bool ac[4] = { false, false, false, false };
  std::size_t at = 2;
  while (true) {
    while (at + 1 < b.size() && b[at] == 0xff && b[at + 1] == 0xff) {
      ++at; // fill bytes
    }
    if (at < b.size() && b[at] != 0xff) {
      return kUnreadableHeader;
    }
    if (at + 4 > b.size()) {
      open = true;
      return kUnreadableHeader;
    }
    const unsigned marker = b[at + 1];
    const std::size_t length = BE16(b, at + 2);
    const std::size_t seg = at + 4;
    const std::size_t end = at + 2 + length;
    if (length < 2) {
      return kUnreadableHeader;
    }
    if (end > b.size()) {
      open = true;
      return kUnreadableHeader;
    }
    if (!ls && marker == 0xe0 && length >= 16 && std::memcmp(&b[seg], "JFIF", 5) == 0 &&
        b[seg + 5] != 1) {
      return "a JPEG frame of JFIF version " + std::to_string(b[seg + 5]) + "." +
             std::to_string(b[seg + 6]) + ", which GDCM's JPEG codec does not read";
    }
    if (!ls && (marker == 0xcc || (marker >= 0xc9 && marker <= 0xcb) ||
                (marker >= 0xcd && marker <= 0xcf))) {
      // Arithmetic conditioning, and the frame headers of arithmetic coding.
      return "a JPEG frame in arithmetic coding, which GDCM does not decode";
    }
    if ((marker >= 0xe0 && marker <= 0xef) || marker == 0xfe) {
      // Application data and comments.
    } else if (marker == 0xdd) {
      if (length != 4) {
        return kUnreadableHeader;
      }
    } else if (ls && marker == 0xf8) {
      // JPEG-LS preset parameters.
    } else if (!ls && marker == 0xdb) {
      for (std::size_t p = seg; p < end;) {
        const unsigned precision = b[p] >> 4;
        const unsigned table = b[p] & 0x0f;
        if (precision > 1 || table > 3) {
          return kUnreadableHeader;
        }
        quant[table] = true;
        p += 1 + 64 * (precision + 1);
        if (p > end) {
          return kUnreadableHeader;
        }
      }
    } else if (!ls && marker == 0xc4) {
      for (std::size_t p = seg; p < end;) {
        if (p + 17 > end) {
          return kUnreadableHeader;
        }
        const unsigned tableClass = b[p] >> 4;
        const unsigned table = b[p] & 0x0f;
        std::size_t codes = 0;
        for (int i = 1; i <= 16; ++i) {
          codes += b[p + i];
        }
        if (tableClass > 1 || table > 3 || codes > 256) {
          return kUnreadableHeader;
        }
        (tableClass == 0 ? dc : ac)[table] = true;
        p += 17 + codes;
        if (p > end) {
          return kUnreadableHeader;
        }
      }
    } else if (ls ? marker == 0xf7 : marker >= 0xc0 && marker <= 0xc3) {
      if (haveFrame || length < 8) {
        return kUnreadableHeader;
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
        return kUnreadableHeader;
      }
      for (unsigned c = 0; c < image.Components; ++c) {
        const std::size_t q = seg + 6 + 3 * c;
        const unsigned h = b[q + 1] >> 4;
        const unsigned v = b[q + 1] & 0x0f;
        componentIds[c] = b[q];
        quantTables[c] = b[q + 2];
        if (h < 1 || h > 4 || v < 1 || v > 4 || quantTables[c] > 3) {
          return kUnreadableHeader;
        }
        for (unsigned d = 0; d < c; ++d) {
          if (componentIds[d] == componentIds[c]) {
            return kUnreadableHeader;
          }
        }
      }
    } else if (marker == 0xda) {
      if (!haveFrame || length < 6) {
        return kUnreadableHeader;
      }
      const unsigned n = b[seg];
      if (n < 1 || n > image.Components || length != 6 + 2 * std::size_t(n)) {
        return kUnreadableHeader;
      }
      const bool dct = !ls && process != 0xc3;
      for (unsigned i = 0; i < n; ++i) {
        const unsigned id = b[seg + 1 + 2 * i];
        const unsigned tables = b[seg + 2 + 2 * i];
        unsigned c = 0;
        while (c < image.Components && componentIds[c] != id) {
          ++c;
        }
        if (c == image.Components) {
          return kUnreadableHeader;
        }
        if (ls) {
          continue;
        }
        const unsigned dcTable = tables >> 4;
        const unsigned acTable = tables & 0x0f;
        if (dcTable > 3 || acTable > 3 || !dc[dcTable] || (dct && !quant[quantTables[c]])) {
          return kUnreadableHeader;
        }
        if (dct && process != 0xc2 && !ac[acTable]) {
          return kUnreadableHeader;
        }
      }
      return ls ? std::string()
                : ScanParameters(process, image.Precision, n, b[end - 3], b[end - 2], b[end - 1]);
    } else {
      return kUnreadableHeader;
    }
    at = end;
  }
}

// Where the codestream starts in `b`: when it opens with the JP2 signature
// box, at the contents of its codestream box; else at 0.
std::size_t Jp2Codestream(const std::vector<unsigned char>& b)
{
  static const unsigned char signature[12] = { 0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10 };
  if (b.size() < sizeof signature || std::memcmp(b.data(), signature, sizeof signature) != 0) {
    return 0;
  }
  std::size_t at = 0;
  while (at + 8 <= b.size()) {
    std::uint64_t length = BE32(b, at);
    std::size_t header = 8;
    if (length == 1) {
      if (at + 16 > b.size()) {
        break;
      }
      length = (std::uint64_t(BE32(b, at + 8)) << 32) | BE32(b, at + 12);
      header = 16;
    }
    if (std::memcmp(b.data() + at + 4, "jp2c", 4) == 0) {
      return at + header;
    }
    if (length < header || length > b.size() - at) {
      break;
    }
    at += static_cast<std::size_t>(length);
  }
  return 0;
}

// The code-block style of a COD or COC segment: the decoder reads the
// styles of the first part of the standard (bits 0 to 5) only, not the
// high-throughput ones (bits 6 and 7). Empty, or why not.
std::string CodeBlockStyle(unsigned style)
{
  if ((style & 0xc0) == 0) {
    return std::string();
  }
  char text[128];
  std::snprintf(text,
                sizeof text,
                "a JPEG 2000 frame in code blocks of style 0x%02x (high-throughput), which the "
                "decoder cannot read",
                style);
  return text;
}

// The marker segments of a JPEG 2000 main header of `components`
// components from `at` (after SIZ) to the first tile part, as the decoder
// needs them: well-formed, a coding style (COD) whose progression order,
// layers, decomposition levels and code-block size and style it takes, the
// same of each component's own coding style (COC), and quantization (QCD).
// Empty, or why not. When the bytes end before the first tile part (within
// a segment or between two), `open` is set: what follows them is judged by
// the caller. `tilePart` is set where the first tile part starts.
std::string MainHeader(const std::vector<unsigned char>& b,
                       std::size_t at,
                       unsigned components,
                       bool& open,
                       std::size_t& tilePart)
{
  open = false;
  tilePart = 0;
  bool codingStyle = false;
  bool quantization = false;
  while (at + 4 <= b.size()) {
    const unsigned marker = b[at + 1];
    if (b[at] != 0xff || marker < 0x30) {
      return kUnreadableHeader;
    }
    if (marker <= 0x3f) {
      // Reserved markers without a segment.
      return std::string();
    }
    if (marker == 0x90) {
      tilePart = at;
      return codingStyle && quantization ? std::string() : kUnreadableHeader;
    }
    const std::size_t length = BE16(b, at + 2);
    if (marker == 0x4f || marker == 0x51 || marker == 0x93 || marker == 0xd9 || length < 2) {
      return kUnreadableHeader;
    }
    if (at + 2 + length > b.size()) {
      open = true;
      return std::string();
    }
    if (marker == 0x52) {
      if (length < 12) {
        return kUnreadableHeader;
      }
      const unsigned order = b[at + 5];
      const unsigned layers = BE16(b, at + 6);
      const unsigned levels = b[at + 9];
      const unsigned width = b[at + 10];
      const unsigned height = b[at + 11];
      if (order > 4 || layers == 0 || levels > 32 || width > 8 || height > 8 ||
          width + height > 8) {
        return kUnreadableHeader;
      }
      const std::string style = CodeBlockStyle(b[at + 12]);
      if (!style.empty()) {
        return style;
      }
      codingStyle = true;
    } else if (marker == 0x53) {
      // The component index takes two bytes from 257 components on.
      const std::size_t index = components < 257 ? 1 : 2;
      if (length < 8 + index) {
        return kUnreadableHeader;
      }
      const std::string style = CodeBlockStyle(b[at + 8 + index]);
      if (!style.empty()) {
        return style;
      }
    } else if (marker == 0x5c) {
      quantization = length >= 3;
    }
    at += 2 + length;
  }
  open = true;
  return std::string();
}

const char* const kTilePartDamaged = "a JPEG 2000 frame whose first tile-part header is damaged: ";

// The header of the first tile part, from its SOT at `at` up to SOD. GDCM
// walks it by the segments' lengths, whatever the bytes at each, and reads
// on past the frame where one of them is damaged: SOT of length 10, then
// whole marker segments. Empty, or why not; `open` as in MainHeader.
std::string TilePartHeader(const std::vector<unsigned char>& b, std::size_t at, bool& open)
{
  open = false;
  if (at + 4 > b.size()) {
    open = true;
    return std::string();
  }
  const unsigned lsot = BE16(b, at + 2);
  if (lsot != 10) {
    return kTilePartDamaged + ("SOT of length " + std::to_string(lsot));
  }
  at += 12;
  while (at + 2 <= b.size()) {
    const unsigned marker = b[at + 1];
    if (b[at] == 0xff && marker == 0x93) {
      return std::string();
    }
    // Markers without a segment, and those of no tile-part header.
    const bool segment = b[at] == 0xff && marker >= 0x40 && marker != 0x4f && marker != 0x90 &&
                         marker != 0x92 && marker != 0xd9;
    if (segment && at + 4 > b.size()) {
      break;
    }
    if (!segment || BE16(b, at + 2) < 2) {
      return kTilePartDamaged +
             ("a damaged marker at byte " + std::to_string(at) + " of the codestream");
    }
    at += 2 + BE16(b, at + 2);
  }
  open = true;
  return std::string();
}

// The SIZ segment that follows SOC in a JPEG 2000 codestream, the rest of
// its main header (see MainHeader) and the header of its first tile part
// (see TilePartHeader): empty, or why not. When the bytes end within SIZ
// or either header, `open` names the reason if the frame ends there.
std::string ReadSiz(const std::vector<unsigned char>& b, StreamImage& image, const char*& open)
{
  open = nullptr;
  if (b.size() >= 4 && (b[2] != 0xff || b[3] != 0x51)) {
    return kUnreadableHeader;
  }
  if (b.size() < 42) {
    open = kUnreadableHeader;
    return std::string();
  }
  const unsigned components = BE16(b, 40);
  if (BE16(b, 4) != 38 + 3 * components) {
    return kUnreadableHeader;
  }
  if (b.size() < 42 + 3 * std::size_t(components)) {
    open = kUnreadableHeader;
    return std::string();
  }
  const unsigned long long x = BE32(b, 8);
  const unsigned long long y = BE32(b, 12);
  const unsigned long long x0 = BE32(b, 16);
  const unsigned long long y0 = BE32(b, 20);
  if (x <= x0 || y <= y0 || BE32(b, 24) == 0 || BE32(b, 28) == 0 || components == 0) {
    return kUnreadableHeader;
  }
  image.Columns = x - x0;
  image.Rows = y - y0;
  image.Components = components;
  image.Precision = 0;
  for (unsigned c = 0; c < components; ++c) {
    const std::size_t at = 42 + 3 * std::size_t(c);
    // Every component at full resolution, and the deepest one counts.
    if (b[at + 1] != 1 || b[at + 2] != 1) {
      return kUnreadableHeader;
    }
    image.Precision = std::max(image.Precision, unsigned(b[at] & 0x7f) + 1);
  }
  bool headerOpen = false;
  std::size_t tilePart = 0;
  const std::string main = MainHeader(b, 4 + BE16(b, 4), components, headerOpen, tilePart);
  if (!main.empty() || headerOpen || tilePart == 0) {
    open = headerOpen ? kHeaderPastData : nullptr;
    return main;
  }
  const std::string tile = TilePartHeader(b, tilePart, headerOpen);
  open = headerOpen ? kTilePartPastData : nullptr;
  return tile;
}

// The fragments of one pixel data element against the attributes.
class Frames
{
public:
  Frames(const Image& image, Codec codec)
    : m_Image(image)
    , m_Codec(codec)
  {
  }

  std::string Reason;
  // The index of each frame's first fragment (0 the first after the
  // offset table).
  std::vector<std::uint32_t> FrameStarts;

  bool Check(DcmPixelSequence& fragments)
  {
    // GDCM's JPEG and JPEG-LS codecs fail an assertion on more.
    if ((m_Codec == ruvoDicomFrameCheck::JPEG_CODEC ||
         m_Codec == ruvoDicomFrameCheck::JPEG_LS_CODEC) &&
        m_Image.BitsAllocated > 16) {
      return Fail(std::string("a ") + ruvoDicomFrameCheck::Name(m_Codec) +
                  " frame of BitsAllocated " + std::to_string(m_Image.BitsAllocated) +
                  ": the codec holds at most 16 bits");
    }
    const unsigned long items = fragments.card();
    if (items == 0) {
      return Fail("encapsulated pixel data without an offset table");
    }
    // Frame starts from the offset table, counted from the first fragment.
    std::vector<std::uint32_t> starts;
    std::size_t nextStart = 0;
    std::uint64_t offset = 0;
    // Item by item from the last one (getItem walks the list from its start).
    DcmObject* object = nullptr;
    for (unsigned long i = 0; i < items; ++i) {
      object = fragments.nextInContainer(object);
      DcmPixelItem* item = dynamic_cast<DcmPixelItem*>(object);
      if (!item) {
        return Fail("encapsulated pixel data with a damaged fragment");
      }
      DcmPixelItem& fragment = *item;
      const std::uint32_t length = fragment.getLength();
      if (i == 0) {
        if (length % 4 != 0) {
          return Fail("encapsulated pixel data with a fragment of odd length");
        }
        if (length > 0 && !OffsetTable(fragment, starts)) {
          return false;
        }
        continue;
      }
      // With an offset table, every frame must start at a fragment.
      bool frameStart = false;
      if (!starts.empty()) {
        if (nextStart < starts.size() && offset > starts[nextStart]) {
          return Fail("an offset table that points between fragments");
        }
        frameStart = nextStart < starts.size() && offset == starts[nextStart];
        nextStart += frameStart ? 1 : 0;
      }
      offset += 8 + std::uint64_t(length);
      if (m_Codec == ruvoDicomFrameCheck::RLE_CODEC) {
        if (!RleFrame(fragment)) {
          return false;
        }
        FrameStarts.push_back(static_cast<std::uint32_t>(i - 1));
      } else if (m_Codec != ruvoDicomFrameCheck::NO_CODEC) {
        if (!CodecFragment(fragment, i, items - 1, !starts.empty(), frameStart)) {
          return false;
        }
      }
    }
    if (m_Header.Open) {
      return Fail(m_Header.Open);
    }
    if (nextStart != starts.size()) {
      return Fail("an offset table that points between fragments");
    }
    if (EndMarked() && items > 1 && !m_End.Ended()) {
      return Fail(WithoutEndMarker());
    }
    const unsigned long long count = items - 1;
    if (count < m_Image.Frames) {
      return Fail("encapsulated pixel data with fewer fragments than frames");
    }
    if (m_Codec != ruvoDicomFrameCheck::NO_CODEC && m_Codec != ruvoDicomFrameCheck::RLE_CODEC &&
        static_cast<unsigned long long>(FrameStarts.size()) != m_Image.Frames) {
      return Fail("compressed pixel data of " + std::to_string(FrameStarts.size()) +
                  " frames where the attributes say " + std::to_string(m_Image.Frames));
    }
    // RLE keeps every frame in one fragment.
    if (m_Codec == ruvoDicomFrameCheck::RLE_CODEC && count != m_Image.Frames) {
      return Fail("RLE pixel data with another count of fragments than frames");
    }
    return true;
  }

private:
  // JPEG and JPEG-LS frames end with the end marker.
  bool EndMarked() const
  {
    return m_Codec == ruvoDicomFrameCheck::JPEG_CODEC ||
           m_Codec == ruvoDicomFrameCheck::JPEG_LS_CODEC;
  }

  std::string WithoutEndMarker() const
  {
    return std::string("a ") + ruvoDicomFrameCheck::Name(m_Codec) + " frame without its end marker";
  }

  bool Fail(const std::string& reason)
  {
    if (Reason.empty()) {
      Reason = reason;
    }
    return false;
  }

  // The basic offset table: one offset per frame, the first 0, increasing.
  bool OffsetTable(DcmPixelItem& table, std::vector<std::uint32_t>& starts)
  {
    const std::uint32_t entries = table.getLength() / 4;
    if (entries != m_Image.Frames) {
      return Fail("an offset table of " + std::to_string(entries) + " entries for " +
                  std::to_string(m_Image.Frames) + " frames");
    }
    starts.resize(entries);
    unsigned char b[4096];
    for (std::uint32_t i = 0; i < entries; ++i) {
      if (i % 1024 == 0 &&
          !ReadPart(table, m_Cache, 4 * i, b, 4 * std::min<std::uint32_t>(entries - i, 1024))) {
        return Fail("encapsulated pixel data cut short");
      }
      starts[i] = LE32(b + 4 * (i % 1024));
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
      if ((i == 0 && starts[0] != 0) || (i > 0 && starts[i] <= starts[i - 1])) {
        return Fail("an offset table that points between fragments");
      }
    }
    return true;
  }

  // Fragment `index` (from 1) of the `count` after the offset table, of a
  // JPEG family stream. A frame's first fragment (from the offset table;
  // without one, see ruvoDicomFrameCheck::Check) must open a header that
  // describes the image of the attributes: GDCM decodes into a buffer
  // sized by them, and a larger stream overruns it. The header may go on
  // in the frame's next fragments. A JPEG or JPEG-LS frame must end with
  // the end marker: the JPEG-LS decoder spends seconds on a stream that
  // stops short of it, and the JPEG decoder makes up the values of a
  // stream cut short or zero-filled.
  bool CodecFragment(DcmPixelItem& fragment,
                     unsigned long index,
                     unsigned long count,
                     bool table,
                     bool frameStart)
  {
    const bool firstFragment = index == 1;
    const std::uint32_t length = fragment.getLength();
    const std::uint32_t head = std::min<std::uint32_t>(length, kHeaderBytes);
    std::vector<unsigned char> bytes(head);
    if (!ReadPart(fragment, m_Cache, 0, bytes.data(), head)) {
      return Fail("encapsulated pixel data cut short");
    }
    const bool j2k = m_Codec == ruvoDicomFrameCheck::JPEG2000_CODEC;
    // Some writers wrap the codestream in JP2 boxes, which GDCM reads.
    const std::size_t stream = j2k ? Jp2Codestream(bytes) : 0;
    const bool opens = bytes.size() >= stream + 2 && bytes[stream] == 0xff &&
                       bytes[stream + 1] == (j2k ? 0x4f : 0xd8);
    // Where a JPEG 2000 frame ends tells where the next one starts.
    const bool findEnds = j2k && !table && m_Image.Frames > 1 && count != m_Image.Frames;
    if (!table) {
      if (firstFragment) {
        if (!opens) {
          return Fail("compressed pixel data that do not open with a frame");
        }
        frameStart = true;
      } else if (m_Image.Frames == 1) {
        frameStart = false;
      } else {
        frameStart = opens && (!findEnds || m_End.Ended());
      }
    } else if (frameStart && !opens) {
      return Fail("compressed pixel data whose frame does not open with its marker");
    }
    // A frame's header is judged from its first fragment on, while the
    // fragments read leave it open.
    const bool header = frameStart || m_Header.Open;
    if (frameStart) {
      if (m_Header.Open) {
        return Fail(m_Header.Open);
      }
      if (EndMarked() && !FrameStarts.empty() && !m_End.Ended()) {
        return Fail(WithoutEndMarker());
      }
      FrameStarts.push_back(static_cast<std::uint32_t>(index - 1));
      m_End = StreamEnd();
      m_Header = Header();
      m_Header.Bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(stream), bytes.end());
    } else if (m_Header.Open) {
      const std::size_t more =
        std::min<std::size_t>(bytes.size(), kHeaderBytes - m_Header.Bytes.size());
      m_Header.Bytes.insert(m_Header.Bytes.end(), bytes.begin(), bytes.begin() + more);
    }
    if ((EndMarked() || findEnds) &&
        !FollowEnd(fragment, length, head == length ? &bytes : nullptr)) {
      return false;
    }
    // A whole fragment read: the header may go on in the next one.
    return !header || FrameHeader(head == length);
  }

  // The JPEG family header of the frame read so far (m_Header, from the
  // codestream's start), judged when it is whole; `more` when the frame's
  // next fragment may carry on what the bytes leave open.
  bool FrameHeader(bool more)
  {
    const std::vector<unsigned char>& b = m_Header.Bytes;
    const bool j2k = m_Codec == ruvoDicomFrameCheck::JPEG2000_CODEC;
    const bool ls = m_Codec == ruvoDicomFrameCheck::JPEG_LS_CODEC;
    StreamImage image;
    const char* open = nullptr;
    std::string unreadable;
    if (j2k) {
      unreadable = ReadSiz(b, image, open);
    } else {
      bool ends = false;
      unreadable = ReadSof(b, ls, image, ends);
      if (ends) {
        open = kUnreadableHeader;
        unreadable.clear();
      }
    }
    if (!unreadable.empty()) {
      return Fail(unreadable);
    }
    m_Header.Open = nullptr;
    if (open) {
      if (more && m_Header.Bytes.size() < kHeaderBytes) {
        m_Header.Open = open;
        return true;
      }
      // A JPEG 2000 header longer than what is read of it is judged no
      // further than SIZ.
      if (!j2k || open == kUnreadableHeader) {
        return Fail(open);
      }
    }
    if (image.Columns != m_Image.Columns || image.Rows != m_Image.Rows ||
        image.Components != m_Image.SamplesPerPixel || image.Precision < 1 ||
        image.Precision > m_Image.BitsAllocated) {
      return Fail("a compressed frame of " + std::to_string(image.Columns) + " x " +
                  std::to_string(image.Rows) + " x " + std::to_string(image.Components) + " at " +
                  std::to_string(image.Precision) + " bits where the attributes say " +
                  std::to_string(m_Image.Columns) + " x " + std::to_string(m_Image.Rows) + " x " +
                  std::to_string(m_Image.SamplesPerPixel) + " at up to " +
                  std::to_string(m_Image.BitsAllocated) + " bits");
    }
    // GDCM's JPEG-LS codec fails an assertion on a frame of 8 bits or fewer
    // in more bits allocated.
    if (ls && image.Precision <= 8 && m_Image.BitsAllocated > 8) {
      return Fail("a JPEG-LS frame of " + std::to_string(image.Precision) +
                  " bits in BitsAllocated " + std::to_string(m_Image.BitsAllocated) +
                  ": GDCM decodes a frame of 8 bits or fewer only into BitsAllocated 8");
    }
    return true;
  }

  // Follows the end of the frame's stream over its fragment of `length`
  // bytes: its last bytes other than zeros (padding), read from the file
  // or from `whole` (the whole fragment, where it was read). False where
  // they cannot be read.
  bool FollowEnd(DcmPixelItem& fragment,
                 std::uint32_t length,
                 const std::vector<unsigned char>* whole)
  {
    if (length == 0) {
      return true;
    }
    // The fragment's byte at `at`, or -1 where it cannot be read.
    const auto byteAt = [&](std::uint32_t at) {
      unsigned char b = 0;
      if (whole) {
        return int((*whole)[at]);
      }
      return ReadPart(fragment, m_Cache, at, &b, 1) ? int(b) : -1;
    };
    unsigned char chunk[4096];
    std::uint32_t end = length;
    while (end > 0) {
      const std::uint32_t n = std::min<std::uint32_t>(end, sizeof chunk);
      const std::uint32_t from = end - n;
      const unsigned char* c = whole ? whole->data() + from : chunk;
      if (!whole && !ReadPart(fragment, m_Cache, from, chunk, n)) {
        return Fail("encapsulated pixel data cut short");
      }
      std::uint32_t i = n;
      while (i > 0 && c[i - 1] == 0) {
        --i;
      }
      if (i > 0) {
        const std::uint32_t last = from + i - 1;
        const int before = last > 0 ? byteAt(last - 1) : m_End.Last;
        if (last > 0 && before < 0) {
          return Fail("encapsulated pixel data cut short");
        }
        m_End.Marker[0] = before;
        m_End.Marker[1] = c[i - 1];
        m_End.Last = last + 1 == length ? c[i - 1] : 0;
        return true;
      }
      end = from;
    }
    // Zeros only: they follow what the stream had.
    m_End.Last = 0;
    return true;
  }

  // One RLE frame (a fragment): its header and segments, each of which
  // must decode to exactly Rows x Columns bytes (GDCM's decoder stops the
  // process on any other count).
  bool RleFrame(DcmPixelItem& fragment)
  {
    const Image& a = m_Image;
    if (a.Rows == 0 || a.Columns == 0 || a.BitsAllocated == 0 || a.BitsAllocated % 8 != 0 ||
        a.SamplesPerPixel < 1 || a.SamplesPerPixel > 4) {
      return Fail("RLE pixel data without the image attributes before them");
    }
    const std::uint64_t length = fragment.getLength();
    const std::uint64_t need = static_cast<std::uint64_t>(a.Rows) * a.Columns;
    const std::uint32_t segments = a.SamplesPerPixel * (a.BitsAllocated / 8);
    // The header holds 15 segment offsets.
    if (segments > 15) {
      return Fail("RLE pixel data of " + std::to_string(segments) +
                  " segments a frame where RLE holds at most 15");
    }
    unsigned char header[64];
    if (length < 64 || !ReadPart(fragment, m_Cache, 0, header, 64)) {
      return Fail("an RLE frame without its header");
    }
    if (LE32(header) != segments) {
      return Fail("an RLE frame of " + std::to_string(LE32(header)) +
                  " segments where the image has " + std::to_string(segments));
    }
    std::uint64_t offsets[16];
    for (std::uint32_t i = 0; i < segments; ++i) {
      offsets[i] = LE32(header + 4 + 4 * i);
    }
    offsets[segments] = length;
    if (offsets[0] != 64) {
      return Fail("an RLE frame whose first segment does not follow its header");
    }
    // As where a writer split a frame over several fragments.
    if (offsets[segments - 1] >= length) {
      return Fail("an RLE frame whose segments run past its fragment");
    }
    for (std::uint32_t i = 0; i < segments; ++i) {
      if (offsets[i + 1] <= offsets[i]) {
        return Fail("an RLE frame with misplaced segments");
      }
    }
    for (std::uint32_t i = 0; i < segments; ++i) {
      if (!RleSegment(fragment,
                      static_cast<std::uint32_t>(offsets[i]),
                      static_cast<std::uint32_t>(offsets[i + 1] - offsets[i]),
                      need)) {
        return false;
      }
    }
    return true;
  }

  // The segment of `length` bytes at `start` of the fragment.
  bool RleSegment(DcmPixelItem& fragment,
                  std::uint32_t start,
                  std::uint32_t length,
                  std::uint64_t need)
  {
    unsigned char buffer[16384];
    std::size_t at = 0;
    std::size_t filled = 0;
    std::uint32_t left = length;
    bool good = true;
    auto refill = [&]() {
      if (left == 0) {
        return false;
      }
      const std::uint32_t n = std::min<std::uint32_t>(left, sizeof buffer);
      if (!ReadPart(fragment, m_Cache, start + (length - left), buffer, n)) {
        good = false;
        return false;
      }
      left -= n;
      at = 0;
      filled = n;
      return true;
    };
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
        break;
      }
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
    if (!good) {
      return Fail("encapsulated pixel data cut short");
    }
    if (!complete || produced != need) {
      return Fail("an RLE segment that does not decode to Rows x Columns bytes");
    }
    return true;
  }

  const Image& m_Image;
  const Codec m_Codec;
  DcmFileCache m_Cache;

  // The end of a JPEG or JPEG-LS stream read so far: its last two bytes
  // before the zeros that follow them (-1 where there are none), and its
  // last byte.
  struct StreamEnd
  {
    int Marker[2] = { -1, -1 };
    int Last = -1;

    bool Ended() const { return Marker[0] == 0xff && Marker[1] == 0xd9; }
  };
  StreamEnd m_End;

  // The header of the frame being read, from its first fragment on (from
  // the codestream's start), up to kHeaderBytes.
  struct Header
  {
    std::vector<unsigned char> Bytes;
    // The bytes read end within it, so that it goes on in the frame's next
    // fragment: the reason if the frame ends there.
    const char* Open = nullptr;
  };
  Header m_Header;
};

} // namespace

const char* ruvoDicomFrameCheck::Name(Codec codec)
{
  switch (codec) {
    case RLE_CODEC:
      return "RLE";
    case JPEG_CODEC:
      return "JPEG";
    case JPEG_LS_CODEC:
      return "JPEG-LS";
    case JPEG2000_CODEC:
      return "JPEG 2000";
    default:
      return nullptr;
  }
}

bool ruvoDicomFrameCheck::Check(DcmPixelSequence& fragments,
                                const Image& image,
                                Codec codec,
                                std::string& reason,
                                std::vector<std::uint32_t>* frameStarts)
{
  Frames frames(image, codec);
  if (frames.Check(fragments)) {
    if (frameStarts) {
      *frameStarts = std::move(frames.FrameStarts);
    }
    return true;
  }
  reason = frames.Reason.empty() ? "damaged encapsulated pixel data" : frames.Reason;
  return false;
}
