/*
 * Reads the start of a file once into memory and walks it line by line, splitting each line into a
 * key and a value. Keys found in a table go to CheckValue, which judges the value and stores in a
 * Header what later steps need; the walk ends at ElementDataFile. Then the keys the size
 * calculation depends on must be present, and CheckData compares the bytes the header announces
 * with the bytes on disk. The first failure ends the check with its reason, so later steps can
 * rely on what earlier ones accepted.
 */
#include "ruvoMetaImageCheck.h"

#include "ruvoScan.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The header must end (with ElementDataFile) within this many bytes.
const std::size_t kMaxHeaderBytes = 65536;
// Counted without the newline but with a trailing carriage return, because the length is tested
// before that byte is stripped.
const std::size_t kMaxLineBytes = 1024;
// The text fields MetaIO keeps in fixed buffers of 255 bytes.
const std::size_t kMaxTextBytes = 254;
// Deflate never expands a stream by more than this factor.
const std::uint64_t kMaxDeflateRatio = 1032;

// Selects the case in CheckValue that judges a key's value. DIM_SIZE, VECTOR, MATRIX and
// ORIENTATION take their count from NDims, so they are refused until NDims has been read.
enum Kind
{
  OBJECT_TYPE,
  NDIMS,
  DIM_SIZE,
  VECTOR,      // NDims finite numbers
  MATRIX,      // NDims x NDims finite numbers
  ORIENTATION, // NDims letters
  ELEMENT_TYPE,
  CHANNELS,
  FLAG,        // True or False
  NUMBER,      // one finite number
  INTEGER,     // one integer
  HEADER_SIZE, // -1 or more
  COMPRESSED_SIZE,
  COLOR, // four finite numbers
  MODALITY,
  DISTANCE_UNITS,
  TEXT, // a fixed-size text field
  DATA_FILE
};

struct Key
{
  const char* Name;
  Kind Type;
  // Keys of one group are synonyms: at most one of them per header.
  int Group;
};

// The group number indexes Header::Seen, which is how Offset, Origin and Position (all 6) exclude
// one another. Group 0 has to stay with ObjectType, since the final presence test looks at
// Seen[0].
const Key kKeys[] = {
  { "ObjectType", OBJECT_TYPE, 0 },
  { "ObjectSubType", TEXT, 1 },
  { "NDims", NDIMS, 2 },
  { "DimSize", DIM_SIZE, 3 },
  { "ElementSpacing", VECTOR, 4 },
  { "ElementSize", VECTOR, 5 },
  { "Offset", VECTOR, 6 },
  { "Origin", VECTOR, 6 },
  { "Position", VECTOR, 6 },
  { "TransformMatrix", MATRIX, 7 },
  { "Rotation", MATRIX, 7 },
  { "Orientation", MATRIX, 7 },
  { "CenterOfRotation", VECTOR, 8 },
  { "AnatomicalOrientation", ORIENTATION, 9 },
  { "ElementType", ELEMENT_TYPE, 10 },
  { "ElementNumberOfChannels", CHANNELS, 11 },
  { "BinaryData", FLAG, 12 },
  { "BinaryDataByteOrderMSB", FLAG, 13 },
  { "ElementByteOrderMSB", FLAG, 13 },
  { "CompressedData", FLAG, 14 },
  { "CompressedDataSize", COMPRESSED_SIZE, 15 },
  { "HeaderSize", HEADER_SIZE, 16 },
  { "ElementMin", NUMBER, 17 },
  { "ElementMax", NUMBER, 18 },
  { "Comment", TEXT, 19 },
  { "Name", TEXT, 20 },
  { "ID", INTEGER, 21 },
  { "ParentID", INTEGER, 22 },
  { "Color", COLOR, 23 },
  { "AcquisitionDate", TEXT, 24 },
  { "Modality", MODALITY, 25 },
  { "DistanceUnits", DISTANCE_UNITS, 26 },
  { "ElementDataFile", DATA_FILE, 27 },
};
// Sizes Header::Seen, so it must stay one above the highest group in kKeys (27 now). A new group
// added without raising it would index past the array.
const int kGroups = 28;

struct ElementType
{
  const char* Name;
  unsigned Size;
};

// The scalar element types MetaIO reads, with their sizes in bytes.
const ElementType kElementTypes[] = {
  { "MET_CHAR", 1 },      { "MET_UCHAR", 1 },      { "MET_SHORT", 2 }, { "MET_USHORT", 2 },
  { "MET_INT", 4 },       { "MET_UINT", 4 },       { "MET_LONG", 4 },  { "MET_ULONG", 4 },
  { "MET_LONG_LONG", 8 }, { "MET_ULONG_LONG", 8 }, { "MET_FLOAT", 4 }, { "MET_DOUBLE", 8 },
};

const char* const kModalities[] = { "MET_MOD_CT", "MET_MOD_MR",    "MET_MOD_NM",
                                    "MET_MOD_US", "MET_MOD_OTHER", "MET_MOD_UNKNOWN" };

// The casts to unsigned char are needed because tolower is undefined for negative values, which a
// plain char can hold for bytes above 0x7F.
bool EqualNoCase(const std::string& a, const char* b)
{
  const std::size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) {
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string Trim(const std::string& text)
{
  return std::string(ruvoScan::TrimBlanks(text));
}

// Splits at runs of blanks and tabs, so "512  512 90" gives three tokens and a blank text gives
// none.
std::vector<std::string> Tokens(const std::string& text)
{
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (true) {
    at = text.find_first_not_of(" \t", at);
    if (at == std::string::npos) {
      break;
    }
    // The last token has no blank after it, so the search returns npos; clamping to the text size
    // keeps the length right and lets the next search end the loop.
    const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
    tokens.push_back(text.substr(at, end - at));
    at = end;
  }
  return tokens;
}

// An integer as the header writes it: no plus sign.
bool ParseInteger(const std::string& token, long long& value)
{
  // The empty test comes first because token[0] is looked at next.
  return !token.empty() && token[0] != '+' && ruvoScan::ReadInteger(token, value);
}

bool ParseNumber(const std::string& token, double& value)
{
  return ruvoScan::ReadReal(token, value);
}

// Whether `value` is exactly `count` finite numbers.
bool Numbers(const std::string& value, std::size_t count)
{
  const std::vector<std::string> tokens = Tokens(value);
  if (tokens.size() != count) {
    return false;
  }
  for (const std::string& token : tokens) {
    double number = 0.0;
    if (!ParseNumber(token, number)) {
      return false;
    }
  }
  return true;
}

// Accepts just these spellings, so "tRUE" or "yes" is refused, and `flag` is left untouched on
// failure.
bool ParseFlag(const std::string& value, bool& flag)
{
  if (value == "True" || value == "true" || value == "TRUE" || value == "1") {
    flag = true;
    return true;
  }
  if (value == "False" || value == "false" || value == "FALSE" || value == "0") {
    flag = false;
    return true;
  }
  return false;
}

// A key is printable text without blanks or "=".
bool PlainKey(const std::string& key)
{
  if (key.empty() || key.size() > kMaxTextBytes) {
    return false;
  }
  for (const char c : key) {
    const unsigned char u = static_cast<unsigned char>(c);
    // The conversion to unsigned matters here: bytes from 0x80 up would be negative in a signed
    // char and would be refused by the wrong bound.
    if (u <= 0x20 || u >= 0x7F || c == '=') {
      return false;
    }
  }
  return true;
}

// Filled by CheckValue as the lines are read. Zero or empty in NDims, DimSize, ElementSize and
// CompressedSize means the key was not given, which works because CheckValue refuses zero as a
// written value for them.
struct Header
{
  bool Seen[kGroups] = {};
  long long NDims = 0;
  std::vector<long long> DimSize;
  unsigned ElementSize = 0;
  // Channels, Binary and Compressed start with the values that hold when their keys are absent:
  // one channel of uncompressed binary data.
  long long Channels = 1;
  bool Binary = true;
  bool Compressed = false;
  long long CompressedSize = 0;
  // Tells a missing key from "HeaderSize = 0", as LOCAL data refuse the key whatever its value.
  bool HasHeaderSize = false;
  long long HeaderSize = 0;
  std::string DataFile;
  // Offset of the first byte after the ElementDataFile line.
  std::size_t DataStart = 0;
};

// Checks one known key's value; the header gathers what the data check needs.
bool CheckValue(const Key& key, const std::string& value, Header& header, std::string& reason)
{
  const std::string name = key.Name;
  const std::size_t n = static_cast<std::size_t>(header.NDims);
  // Without this test n would be 0 for these kinds, and an empty value would then match a count of
  // zero.
  switch (key.Type) {
    case VECTOR:
    case MATRIX:
    case ORIENTATION:
    case DIM_SIZE:
      if (header.NDims == 0) {
        reason = name + " comes before NDims";
        return false;
      }
      break;
    default:
      break;
  }
  switch (key.Type) {
    case OBJECT_TYPE:
      if (value != "Image") {
        reason = "ObjectType is \"" + value + "\", not Image";
        return false;
      }
      return true;
    case NDIMS:
      // The number is parsed straight into the header, so a failure puts back 0 and an
      // out-of-range count never stays there to be used as a size.
      if (!ParseInteger(value, header.NDims) || header.NDims < 1 || header.NDims > 3) {
        header.NDims = 0;
        reason = "NDims must be 1, 2 or 3";
        return false;
      }
      return true;
    case DIM_SIZE: {
      const std::vector<std::string> tokens = Tokens(value);
      if (tokens.size() != n) {
        reason = "DimSize needs " + std::to_string(n) + " values";
        return false;
      }
      for (const std::string& token : tokens) {
        long long size = 0;
        // Each axis must fit an int, even though it is stored in a long long.
        if (!ParseInteger(token, size) || size < 1 || size > std::numeric_limits<int>::max()) {
          reason = "DimSize holds \"" + token + "\", not a positive size";
          return false;
        }
        // Sizes are stored before the later tokens are looked at. A partial list does no harm,
        // since a failure here ends the whole check.
        header.DimSize.push_back(size);
      }
      return true;
    }
    case VECTOR:
      if (!Numbers(value, n)) {
        reason = name + " needs " + std::to_string(n) + " finite numbers";
        return false;
      }
      return true;
    case MATRIX:
      // Two dimensions need 4 numbers, three need 9.
      if (!Numbers(value, n * n)) {
        reason = name + " needs " + std::to_string(n * n) + " finite numbers";
        return false;
      }
      return true;
    case ORIENTATION:
      // The letters stand together without blanks, one per axis, such as "RAI" for NDims 3. A
      // question mark is also taken as a letter.
      if (value.size() != n || value.find_first_not_of("RLAPSIrlapsi?") != std::string::npos) {
        reason = name + " needs " + std::to_string(n) + " of the letters R L A P S I";
        return false;
      }
      return true;
    case ELEMENT_TYPE:
      for (const ElementType& type : kElementTypes) {
        if (value == type.Name) {
          header.ElementSize = type.Size;
          return true;
        }
      }
      reason = "Element type \"" + value + "\" is not read";
      return false;
    case CHANNELS:
      if (!ParseInteger(value, header.Channels) || header.Channels < 1 || header.Channels > 4) {
        reason = "ElementNumberOfChannels must be 1 to 4";
        return false;
      }
      return true;
    case FLAG: {
      bool flag = false;
      if (!ParseFlag(value, flag)) {
        reason = name + " must be True or False";
        return false;
      }
      // Only these two flags are kept. The byte order flags are checked for spelling but not
      // stored, because they do not change how many bytes the data take.
      if (name == "BinaryData") {
        header.Binary = flag;
      } else if (name == "CompressedData") {
        header.Compressed = flag;
      }
      return true;
    }
    case NUMBER:
      if (!Numbers(value, 1)) {
        reason = name + " needs a finite number";
        return false;
      }
      return true;
    case INTEGER: {
      long long number = 0;
      // Parsing into a long long lets a value such as 2147483648 be read and then refused by the
      // range test.
      if (!ParseInteger(value, number) || number < std::numeric_limits<int>::min() ||
          number > std::numeric_limits<int>::max()) {
        reason = name + " needs an integer";
        return false;
      }
      return true;
    }
    case HEADER_SIZE:
      if (!ParseInteger(value, header.HeaderSize) || header.HeaderSize < -1 ||
          header.HeaderSize > std::numeric_limits<int>::max()) {
        reason = "HeaderSize must be -1 or a byte count";
        return false;
      }
      header.HasHeaderSize = true;
      return true;
    case COMPRESSED_SIZE:
      if (!ParseInteger(value, header.CompressedSize) || header.CompressedSize < 1) {
        reason = "CompressedDataSize must be a positive byte count";
        return false;
      }
      return true;
    case COLOR:
      if (!Numbers(value, 4)) {
        reason = "Color needs 4 finite numbers";
        return false;
      }
      return true;
    case MODALITY:
      for (const char* modality : kModalities) {
        if (value == modality) {
          return true;
        }
      }
      reason = "Modality \"" + value + "\" is unknown";
      return false;
    case DISTANCE_UNITS:
      if (value != "?" && value != "um" && value != "mm" && value != "cm") {
        reason = "DistanceUnits \"" + value + "\" is unknown";
        return false;
      }
      return true;
    case TEXT:
      if (value.size() > kMaxTextBytes) {
        reason = name + " is longer than " + std::to_string(kMaxTextBytes) + " bytes";
        return false;
      }
      return true;
    case DATA_FILE:
      // LOCAL is settled first, so the file name rules below apply to external data only.
      if (value == "LOCAL") {
        header.DataFile = value;
        return true;
      }
      if (value.empty() || value.size() > kMaxTextBytes) {
        reason = "ElementDataFile names no file";
      } else if (EqualNoCase(value.substr(0, std::min<std::size_t>(4, value.size())), "LIST")) {
        // Only the first four letters are compared, in any case, so "LIST 2" is refused and so is
        // a file name such as "listing.raw".
        reason = "Lists of data files are not read";
      } else if (value.find('%') != std::string::npos) {
        reason = "Numbered data files are not read";
      } else if (value.find_first_of("/\\:") != std::string::npos || value == "." ||
                 value == "..") {
        // CheckData joins this name to the header's own folder. Refusing separators, colons and
        // the two dot names keeps the joined path from leading to another folder.
        reason = "The data file \"" + value + "\" is not a plain file name beside the header";
      } else {
        header.DataFile = value;
        return true;
      }
      return false;
  }
  return false;
}

// Multiplies into `total`, false on overflow past 2^62.
bool Multiply(std::uint64_t& total, std::uint64_t factor)
{
  // Dividing the limit avoids the overflow the test is meant to catch. With a total of 2^40 and a
  // factor of 2^22 the quotient is 2^40, so the product 2^62 is still accepted, while a total one
  // larger is refused.
  const std::uint64_t limit = std::uint64_t(1) << 62;
  if (factor != 0 && total > limit / factor) {
    return false;
  }
  total *= factor;
  return true;
}

// Works out the announced size in bytes and the bytes available, then compares them by the rule
// for compressed or plain data. It needs ElementSize and DimSize set, which the caller tests
// beforehand.
bool CheckData(const std::filesystem::path& file, const Header& header, std::string& reason)
{
  // Starting from the bytes per value, 512 x 512 x 100 voxels of MET_SHORT with one channel come
  // to 2 * 512 * 512 * 100 = 52428800 bytes.
  std::uint64_t expected = header.ElementSize;
  for (const long long size : header.DimSize) {
    if (!Multiply(expected, static_cast<std::uint64_t>(size))) {
      reason = "DimSize announces more voxels than can be held";
      return false;
    }
  }
  if (!Multiply(expected, static_cast<std::uint64_t>(header.Channels))) {
    reason = "DimSize announces more voxels than can be held";
    return false;
  }

  std::error_code error;
  std::uint64_t available = 0;
  // With HeaderSize -1 the data sit at the end of their file, so the length of what precedes them
  // is unknown and only a minimum size can be demanded.
  const bool atEnd = header.HasHeaderSize && header.HeaderSize == -1;
  if (header.DataFile == "LOCAL") {
    if (header.HasHeaderSize) {
      reason = "HeaderSize is not read with LOCAL data";
      return false;
    }
    const std::uint64_t size = std::filesystem::file_size(file, error);
    if (error) {
      reason = "Cannot measure the file";
      return false;
    }
    // The sizes are unsigned, so a plain subtraction would wrap to a huge number if the file were
    // now shorter than the header just read.
    available = size > header.DataStart ? size - header.DataStart : 0;
  } else {
    const std::filesystem::path data = file.parent_path() / header.DataFile;
    if (!std::filesystem::is_regular_file(data, error)) {
      reason = "Cannot open the data file " + data.string();
      return false;
    }
    const std::uint64_t size = std::filesystem::file_size(data, error);
    if (error) {
      reason = "Cannot open the data file " + data.string();
      return false;
    }
    // Both -1 and an absent HeaderSize skip nothing; only a positive count is taken off the file's
    // length.
    const std::uint64_t skip = header.HeaderSize > 0 ? header.HeaderSize : 0;
    if (size < skip) {
      reason = "The data file is shorter than HeaderSize";
      return false;
    }
    available = size - skip;
  }

  if (header.Compressed) {
    if (atEnd) {
      reason = "HeaderSize -1 is not read with compressed data";
      return false;
    }
    // Zero can only mean the key was absent, as CheckValue accepts nothing below 1.
    if (header.CompressedSize == 0) {
      reason = "Compressed data without CompressedDataSize";
      return false;
    }
    const std::uint64_t compressed = static_cast<std::uint64_t>(header.CompressedSize);
    if (compressed > available) {
      reason = "CompressedDataSize is " + std::to_string(compressed) + " bytes, the file holds " +
               std::to_string(available);
      return false;
    }
    // The division rounds down, which favours the file: 52428800 announced bytes give 50803, so a
    // CompressedDataSize of 50803 passes and 50802 is refused.
    if (expected / kMaxDeflateRatio > compressed) {
      reason = "The header announces more voxels than the compressed data can hold";
      return false;
    }
    return true;
  }
  // Surplus bytes are refused unless HeaderSize is -1, where they count as whatever comes before
  // the data.
  if (available < expected || (!atEnd && available != expected)) {
    reason = "The file holds " + std::to_string(available) +
             " bytes of voxels, its header announces " + std::to_string(expected);
    return false;
  }
  return true;
}

} // namespace

// A null name becomes an empty path, which is no regular file, so it ends in the same refusal as a
// missing one. On success `reason` is left empty.
int ruvoCheckMetaImageFile(const char* fileName, std::string& reason)
{
  reason.clear();
  const std::filesystem::path file = fileName != nullptr ? fileName : "";
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    reason = "Not a readable file";
    return 1;
  }
  std::ifstream in(file, std::ios::binary);
  std::string text(kMaxHeaderBytes, '\0');
  in.read(&text[0], static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets the end and fail bits on a good read, so only bad() counts
  // as an error here. The resize below then drops the unused part of the buffer.
  if (in.bad()) {
    reason = "Cannot read the file";
    return 1;
  }
  text.resize(static_cast<std::size_t>(in.gcount()));

  Header header;
  std::set<std::string> textKeys;
  std::size_t at = 0;
  int lineNumber = 0;
  bool ended = false;
  while (!ended) {
    // Reached when the previous line used up the text. A full buffer means the limit stopped the
    // search; a shorter one means the file itself ended.
    if (at >= text.size()) {
      reason = text.size() >= kMaxHeaderBytes ? "No ElementDataFile within the first 64 KiB"
                                              : "The header ends without ElementDataFile";
      return 1;
    }
    ++lineNumber;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    std::size_t end = text.find('\n', at);
    const bool terminated = end != std::string::npos;
    if (!terminated) {
      end = text.size();
    }
    if (end - at > kMaxLineBytes) {
      reason = where + "longer than " + std::to_string(kMaxLineBytes) + " bytes";
      return 1;
    }
    std::string line = text.substr(at, end - at);
    // A last line without a newline moves `at` to the end of the text, so the next pass stops
    // there unless this line was ElementDataFile.
    at = terminated ? end + 1 : end;
    // With the buffer full, an unterminated line may have been cut in the middle, and its value
    // could be a shortened file name that still looks valid.
    if (!terminated && text.size() >= kMaxHeaderBytes) {
      reason = "No ElementDataFile within the first 64 KiB";
      return 1;
    }
    // Has to come before the control character test, which would otherwise refuse every line of a
    // header with CR LF line ends.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    for (const char c : line) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u == 0) {
        reason = where + "NUL byte in the header";
        return 1;
      }
      // Bytes from 0x80 up pass, so values may hold non-ASCII text; PlainKey is stricter for keys.
      if ((u < 0x20 && c != '\t') || u == 0x7F) {
        reason = where + "control character in the header";
        return 1;
      }
    }
    // The first equals sign splits the line, so "Comment = a=b" has the value "a=b".
    const std::size_t equal = line.find('=');
    if (equal == std::string::npos) {
      reason = where + "not a \"Key = Value\" line";
      return 1;
    }
    const std::string key = Trim(line.substr(0, equal));
    const std::string value = Trim(line.substr(equal + 1));
    if (!PlainKey(key)) {
      reason = where + "\"" + key + "\" is not a key";
      return 1;
    }
    const Key* known = nullptr;
    for (const Key& candidate : kKeys) {
      if (key == candidate.Name) {
        known = &candidate;
        break;
      }
      // A known key in the wrong case is refused rather than passed on as free text, where its
      // value would escape CheckValue.
      if (EqualNoCase(key, candidate.Name)) {
        reason = where + "\"" + key + "\" is spelt " + candidate.Name;
        return 1;
      }
    }
    if (known == nullptr) {
      // A free text field.
      if (!textKeys.insert(key).second) {
        reason = where + key + " given twice";
        return 1;
      }
      continue;
    }
    if (header.Seen[known->Group]) {
      reason = where + key + " given twice (or with a synonym)";
      return 1;
    }
    // Marked before the value is judged, which is harmless because a bad value ends the check
    // anyway.
    header.Seen[known->Group] = true;
    if (!CheckValue(*known, value, header, reason)) {
      reason = where + reason;
      return 1;
    }
    if (known->Type == DATA_FILE) {
      ended = true;
      // `at` is already past this line's newline, so this is where LOCAL data begin.
      header.DataStart = at;
    }
  }

  // ObjectType leaves nothing in the header but its Seen mark, so that is tested; the keys below
  // are recognised by their stored values.
  if (!header.Seen[0]) {
    reason = "No ObjectType";
    return 1;
  }
  if (header.NDims == 0) {
    reason = "No NDims";
    return 1;
  }
  if (header.DimSize.empty()) {
    reason = "No DimSize";
    return 1;
  }
  if (header.ElementSize == 0) {
    reason = "No ElementType";
    return 1;
  }
  if (!header.Binary) {
    reason = "Text (BinaryData False) data are not read";
    return 1;
  }
  // For LOCAL data the bytes after the header are voxels and may be anything. With an external
  // file only blanks and line ends may follow, within the part of the file that was read.
  if (header.DataFile != "LOCAL" &&
      text.find_first_not_of(" \t\r\n", header.DataStart) != std::string::npos) {
    reason = "Text follows ElementDataFile, which must be the last header key";
    return 1;
  }
  return CheckData(file, header, reason) ? 0 : 1;
}
