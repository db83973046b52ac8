/*
 * Walks through a complete PLY file in memory and refuses it, with a reason, at the first thing
 * that does not fit. Checker first parses the header into m_Elements and compares the elements
 * with what the reader can take, then steps through the ASCII or binary body record by record in
 * the declared order. All steps share the read position m_Pos, which only moves forward, so the
 * body check must start where the header ended. A failing step stores its reason and returns false
 * up to Run, and the two functions at the end turn that into 0 or 1.
 */
#include "ruvoPLYCheck.h"

#include "ruvoMappedFile.h"
#include "ruvoScan.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The PLY library reads a line into a 4096-byte buffer; longer lines are
// split, so they are refused.
constexpr std::size_t kMaxLine = 4000;
// VTK keeps a face's vertex count in one byte.
constexpr long long kMaxFaceVertices = 255;

struct ScalarType
{
  int Bytes = 0; // 0: unknown
  bool Real = false;
  bool Signed = false;
};

// Both naming schemes give the same type: "uchar" and "uint8" are each one unsigned byte. The
// match is case-sensitive. An unknown name gives Bytes 0, which the header check tests for.
ScalarType TypeOf(std::string_view name)
{
  static const struct
  {
    const char* Name;
    const char* Alias;
    ScalarType Type;
  } kTypes[] = {
    { "char", "int8", { 1, false, true } },    { "uchar", "uint8", { 1, false, false } },
    { "short", "int16", { 2, false, true } },  { "ushort", "uint16", { 2, false, false } },
    { "int", "int32", { 4, false, true } },    { "uint", "uint32", { 4, false, false } },
    { "float", "float32", { 4, true, true } }, { "double", "float64", { 8, true, true } },
  };
  for (const auto& type : kTypes) {
    if (name == type.Name || name == type.Alias) {
      return type.Type;
    }
  }
  return ScalarType();
}

struct Property
{
  std::string Name;
  ScalarType Type;      // the value, or a list's items
  ScalarType CountType; // a list's count; Bytes 0 for a scalar
  // This works because the header refuses a list whose count type is unknown, so Bytes 0 can only
  // mean a scalar.
  bool IsList() const { return CountType.Bytes != 0; }
};

// The properties are kept in declared order, which is also the order of the values in each record
// of the body.
struct Element
{
  std::string Name;
  long long Count = 0;
  std::vector<Property> Properties;
};

// Splits at blanks without copying: the words point into the line and are valid only as long as
// the file's data. Leading, trailing and repeated blanks give no empty words, and a blank line
// gives an empty list.
std::vector<std::string_view> Words(std::string_view line)
{
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && ruvoScan::IsBlank(line[i])) {
      ++i;
    }
    const std::size_t begin = i;
    while (i < line.size() && !ruvoScan::IsBlank(line[i])) {
      ++i;
    }
    if (i > begin) {
      words.push_back(line.substr(begin, i - begin));
    }
  }
  return words;
}

// Only whether the word reads as a number matters; the value is dropped.
bool ParseReal(std::string_view word)
{
  double value = 0.0;
  return ruvoScan::ReadReal(word, value);
}

// Whether an integer fits the scalar type.
bool Fits(long long value, const ScalarType& type)
{
  if (type.Real) {
    return true;
  }
  const int bits = 8 * type.Bytes;
  if (type.Signed) {
    // For one signed byte the limit is 1 << 7 = 128, so -128 to 127 fit.
    const long long limit = 1LL << (bits - 1);
    return value >= -limit && value < limit;
  }
  // For one unsigned byte 0 to 255 fit, so 300 is refused. The test for 63 bits or more comes
  // first because shifting 1LL that far would overflow.
  return value >= 0 && (bits >= 63 || value < (1LL << bits));
}

// Checks one buffer once: the position and the element list are not reset, so a second check needs
// a new object. The buffer is not owned and must outlive the checker.
class Checker
{
public:
  Checker(const char* data, std::size_t size)
    : m_Data(data)
    , m_Size(size)
  {
  }

  // The order matters: Header sets the format, the elements, the vertex count and the position
  // that the body check starts from. If it fails, no body is looked at.
  bool Run() { return Header() && (m_Ascii ? AsciiBody() : BinaryBody()); }
  const std::string& Reason() const { return m_Reason; }

private:
  bool Fail(const std::string& what)
  {
    // Keeps the first reason, the one closest to the cause. The false result lets callers fail and
    // return in one statement.
    if (m_Reason.empty()) {
      m_Reason = what;
    }
    return false;
  }
  bool Line(std::string_view& line);
  bool Header();
  bool CheckElements();
  bool AsciiBody();
  bool BinaryBody();
  // Checks one face's vertex indices and texture coordinate count.
  bool CheckFace(long long face, long long vertices, long long texcoords);
  // A binary value of `type` at the current place, as an integer.
  bool BinaryInteger(const ScalarType& type, long long& value);

  const char* m_Data;
  std::size_t m_Size;
  // Offset of the next unread byte. It never passes m_Size, so the unsigned m_Size - m_Pos used in
  // the checks below cannot wrap around.
  std::size_t m_Pos = 0;
  // Counts the lines taken by Line, so it is 1 after the first one and runs on from the header
  // into an ASCII body.
  long long m_LineNumber = 0;
  bool m_Ascii = true;
  // Has a meaning only when m_Ascii is false.
  bool m_BigEndian = false;
  std::vector<Element> m_Elements;
  // The declared count, set by CheckElements before any body is read; valid indices run from 0 to
  // one less.
  long long m_Vertices = 0;
  // Face vertex indices seen in the current face, checked at its end.
  std::vector<long long> m_FaceIds;
  std::string m_Reason;
};

// Takes the next line as a view into the data and moves past its end. It returns false only when
// nothing is left; an empty line is still a line.
bool Checker::Line(std::string_view& line)
{
  if (m_Pos >= m_Size) {
    return false;
  }
  const void* found = std::memchr(m_Data + m_Pos, '\n', m_Size - m_Pos);
  // Without a further newline the line runs to the end of the data, and the position then stops at
  // m_Size.
  const std::size_t end =
    found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - m_Data) : m_Size;
  line = std::string_view(m_Data + m_Pos, end - m_Pos);
  m_Pos = end < m_Size ? end + 1 : m_Size;
  ++m_LineNumber;
  // Lets files with CR LF line ends pass as well; only the view gets shorter.
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return true;
}

bool Checker::Header()
{
  std::string_view line;
  if (!Line(line) || line != "ply") {
    return Fail("not a PLY file (the first line is not 'ply')");
  }
  bool format = false;
  while (true) {
    if (!Line(line)) {
      return Fail("the header has no end_header line");
    }
    const std::string where = " (header line " + std::to_string(m_LineNumber) + ")";
    if (line.size() > kMaxLine) {
      return Fail("a header line is too long" + where);
    }
    // Tabs are allowed. The cast to unsigned keeps bytes above 0x7f, as in UTF-8 comments, from
    // counting as negative and so as control bytes.
    if (std::any_of(line.begin(), line.end(), [](char c) {
          return (static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7f;
        })) {
      return Fail("the header holds control bytes" + where);
    }
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) {
      return Fail("an empty header line" + where);
    }
    const std::string_view key = words[0];
    // Comments are skipped only here, so the limits on length and control bytes hold for them too.
    if (key == "comment" || key == "obj_info") {
      continue;
    }
    // With further words on the line this is no match, and the line ends as an unknown keyword
    // below.
    if (key == "end_header" && words.size() == 1) {
      break;
    }
    if (key == "format") {
      // Exactly one format line is allowed, but it need not be the second line of the file.
      if (format || words.size() != 3 || (words[2] != "1.0" && words[2] != "1")) {
        return Fail("bad format line" + where);
      }
      if (words[1] == "ascii") {
        m_Ascii = true;
      } else if (words[1] == "binary_little_endian" || words[1] == "binary_big_endian") {
        m_Ascii = false;
        m_BigEndian = words[1] == "binary_big_endian";
      } else {
        // The quoted word is cut to 40 characters, which keeps the message short whatever the file
        // holds.
        return Fail("unknown format '" + std::string(words[1].substr(0, 40)) + "'" + where);
      }
      format = true;
    } else if (key == "element") {
      long long count = -1;
      // The count must lie between 0 and INT_MAX; 0 is valid and means that the body has no
      // records for this element.
      if (words.size() != 3 || !ruvoScan::ReadInteger(words[2], count) || count < 0 || count > INT_MAX) {
        return Fail("bad element line" + where);
      }
      for (const Element& element : m_Elements) {
        // A second "vertex" element would overwrite the vertex count that the face indices are
        // checked against.
        if (element.Name == words[1]) {
          return Fail("the element '" + element.Name + "' is declared twice" + where);
        }
      }
      m_Elements.push_back(Element{ std::string(words[1]), count, {} });
    } else if (key == "property") {
      // A property belongs to the element declared last, so there has to be one.
      if (m_Elements.empty()) {
        return Fail("a property before any element" + where);
      }
      Property property;
      // The number of words tells the two forms apart: "property list uchar int vertex_indices"
      // has five, "property float x" has three.
      if (words.size() == 5 && words[1] == "list") {
        property.CountType = TypeOf(words[2]);
        property.Type = TypeOf(words[3]);
        property.Name = std::string(words[4]);
        // The count type must be a known integer type, since it says how many items follow. The
        // items themselves may be real.
        if (property.CountType.Bytes == 0 || property.CountType.Real || property.Type.Bytes == 0) {
          return Fail("bad list property types" + where);
        }
      } else if (words.size() == 3) {
        property.Type = TypeOf(words[1]);
        property.Name = std::string(words[2]);
        if (property.Type.Bytes == 0) {
          return Fail("unknown property type '" + std::string(words[1].substr(0, 40)) + "'" +
                      where);
        }
      } else {
        return Fail("bad property line" + where);
      }
      // Names must differ within one element only; another element may use the same name again.
      for (const Property& other : m_Elements.back().Properties) {
        if (other.Name == property.Name) {
          return Fail("the property '" + property.Name + "' is declared twice" + where);
        }
      }
      m_Elements.back().Properties.push_back(property);
    } else {
      return Fail("unknown header keyword '" + std::string(key.substr(0, 40)) + "'" + where);
    }
  }
  // m_Ascii starts as true, but that is no default for the file: the format has to be stated.
  if (!format) {
    return Fail("the header has no format line");
  }
  return CheckElements();
}

// The reader takes "vertex" and "face" records only; they must come first so
// that the records it skips lie after them, and its fixed record layouts
// must match.
bool Checker::CheckElements()
{
  bool vertex = false;
  bool others = false;
  for (const Element& element : m_Elements) {
    const bool known = element.Name == "vertex" || element.Name == "face";
    if (!known) {
      others = true;
      continue;
    }
    // With "edge" declared before "vertex" the file is refused, while "edge" after both is fine.
    // The order of "vertex" and "face" between themselves is free, because this loop sets the
    // vertex count before any body is read.
    if (others) {
      return Fail("the element '" + element.Name + "' follows an element the reader skips");
    }
    if (element.Name == "vertex") {
      vertex = true;
      m_Vertices = element.Count;
      // The three coordinates may stand in any order, among other properties, and have any scalar
      // type.
      for (const char* axis : { "x", "y", "z" }) {
        if (std::none_of(element.Properties.begin(),
                         element.Properties.end(),
                         [axis](const Property& p) { return p.Name == axis; })) {
          return Fail(std::string("the vertex element has no ") + axis + " property");
        }
      }
      // Without lists every vertex record has the same number of values.
      for (const Property& property : element.Properties) {
        if (property.IsList()) {
          return Fail("the vertex element has the list property '" + property.Name + "'");
        }
      }
    } else {
      int indexLists = 0;
      for (const Property& property : element.Properties) {
        const bool indices = property.Name == "vertex_indices" || property.Name == "vertex_index";
        const bool list = indices || property.Name == "texcoord";
        // Only the index list and "texcoord" may be lists, and they must be; any other face
        // property has to be a scalar.
        if (property.IsList() != list) {
          return Fail("the face property '" + property.Name + "' is " +
                      (list ? "not a list" : "a list"));
        }
        if (indices) {
          ++indexLists;
          if (property.Type.Real) {
            return Fail("the face vertex indices are not integers");
          }
        }
      }
      // Both spellings count, so a face element with "vertex_indices" and "vertex_index" together
      // is refused just like one with neither.
      if (indexLists != 1) {
        return Fail("the face element needs one vertex_indices list");
      }
    }
  }
  // A missing face element is no error here: points alone pass this check, and the importer turns
  // them down after reading.
  if (!vertex) {
    return Fail("the file has no vertex element");
  }
  return true;
}

// `texcoords` is -1 when the face has no such list, which skips the last check. A list of length 0
// is not the same and fails it.
bool Checker::CheckFace(long long face, long long vertices, long long texcoords)
{
  if (vertices < 3 || vertices > kMaxFaceVertices) {
    return Fail("face " + std::to_string(face) + " has " + std::to_string(vertices) +
                " vertices (3 to " + std::to_string(kMaxFaceVertices) + " are read)");
  }
  for (long long id : m_FaceIds) {
    // With three vertices only 0, 1 and 2 pass; 7 and -1 are both refused.
    if (id < 0 || id >= m_Vertices) {
      return Fail("face " + std::to_string(face) + " names vertex " + std::to_string(id) +
                  ", but the file has " + std::to_string(m_Vertices) + " vertices");
    }
  }
  // Two coordinates belong to each vertex, so a triangle needs exactly 6.
  if (texcoords >= 0 && texcoords != 2 * vertices) {
    return Fail("face " + std::to_string(face) + " has " + std::to_string(texcoords) +
                " texture coordinates for " + std::to_string(vertices) + " vertices");
  }
  return true;
}

// Expects one line per record and checks each word against its declared type, including the
// records of elements that the reader skips.
bool Checker::AsciiBody()
{
  for (const Element& element : m_Elements) {
    const bool face = element.Name == "face";
    for (long long i = 0; i < element.Count; ++i) {
      std::string_view line;
      if (!Line(line)) {
        return Fail("the body ends in element '" + element.Name + "' " + std::to_string(i) +
                    " of " + std::to_string(element.Count));
      }
      const std::string where = " (line " + std::to_string(m_LineNumber) + ")";
      if (line.size() > kMaxLine) {
        return Fail("a body line is too long" + where);
      }
      // The PLY library takes a last row without its line end as the end of
      // the file.
      if (m_Data[m_Pos - 1] != '\n') {
        // Line leaves the position just after the newline, so a different byte before it means
        // that the row ran to the end of the data.
        return Fail("the last row has no line end" + where);
      }
      const std::vector<std::string_view> words = Words(line);
      std::size_t w = 0;
      long long vertices = 0;
      long long texcoords = -1;
      m_FaceIds.clear();
      // Takes the next word of the row and checks it. `integer`, if given, receives the number,
      // and `ids` adds it to the indices of the current face. Every value goes through here, so
      // `w` never passes the number of words.
      auto value = [&](const ScalarType& type, long long* integer, bool ids) {
        if (w >= words.size()) {
          return Fail("too few values in element '" + element.Name + "' " + std::to_string(i) +
                      where);
        }
        const std::string_view word = words[w++];
        long long number = 0;
        const bool good =
          type.Real ? ParseReal(word) : ruvoScan::ReadInteger(word, number) && Fits(number, type);
        if (!good) {
          return Fail("the value '" + std::string(word.substr(0, 40)) + "' does not fit its type" +
                      where);
        }
        if (integer != nullptr) {
          *integer = number;
        }
        if (ids) {
          m_FaceIds.push_back(number);
        }
        return true;
      };
      for (const Property& property : element.Properties) {
        if (!property.IsList()) {
          if (!value(property.Type, nullptr, false)) {
            return false;
          }
          continue;
        }
        long long count = 0;
        if (!value(property.CountType, &count, false)) {
          return false;
        }
        if (count < 0) {
          return Fail("a negative list length" + where);
        }
        // Compares the whole list with the words left before reading any item, so a huge count
        // ends here and not after many steps.
        if (static_cast<unsigned long long>(count) > words.size() - w) {
          return Fail("too few values in element '" + element.Name + "' " + std::to_string(i) +
                      where);
        }
        const bool ids =
          face && (property.Name == "vertex_indices" || property.Name == "vertex_index");
        if (ids) {
          vertices = count;
        } else if (face && property.Name == "texcoord") {
          texcoords = count;
        }
        for (long long k = 0; k < count; ++k) {
          if (!value(property.Type, nullptr, ids)) {
            return false;
          }
        }
      }
      // A row must be used up exactly: "3 0 1 2 2" leaves one word over.
      if (w != words.size()) {
        return Fail("too many values in element '" + element.Name + "' " + std::to_string(i) +
                    where);
      }
      // Done once the whole row is read, because the texture coordinates may come before or after
      // the indices.
      if (face && !CheckFace(i, vertices, texcoords)) {
        return false;
      }
    }
  }
  // Blank lines may follow the last record, but no other text.
  std::string_view line;
  while (Line(line)) {
    if (!Words(line).empty()) {
      return Fail("text after the last element (line " + std::to_string(m_LineNumber) + ")");
    }
  }
  return true;
}

// The caller must have made sure that enough bytes are left, as nothing is checked here. Moves the
// position past the value.
bool Checker::BinaryInteger(const ScalarType& type, long long& value)
{
  const auto* p = reinterpret_cast<const unsigned char*>(m_Data + m_Pos);
  unsigned long long raw = 0;
  for (int b = 0; b < type.Bytes; ++b) {
    // Puts the most significant byte first in either byte order: the little-endian bytes 01 00 00
    // 00 are taken from the last to the first and give 1.
    raw = (raw << 8) | p[m_BigEndian ? b : type.Bytes - 1 - b];
  }
  m_Pos += static_cast<std::size_t>(type.Bytes);
  // A set top bit means a negative number: the signed byte 0xff gives 255 - 256 = -1.
  if (type.Signed && type.Bytes < 8 && (raw >> (8 * type.Bytes - 1)) != 0) {
    value = static_cast<long long>(raw) - (1LL << (8 * type.Bytes));
  } else {
    value = static_cast<long long>(raw);
  }
  return true;
}

bool Checker::BinaryBody()
{
  for (const Element& element : m_Elements) {
    const bool face = element.Name == "face";
    // A record of scalars only has one size: checked at once.
    if (std::none_of(element.Properties.begin(), element.Properties.end(), [](const Property& p) {
          return p.IsList();
        })) {
      // A face element never comes this way, since CheckElements demands an index list in it, so
      // no face misses its check.
      unsigned long long record = 0;
      for (const Property& property : element.Properties) {
        record += static_cast<unsigned long long>(property.Type.Bytes);
      }
      // Three vertices of three floats give 12 * 3 = 36 bytes. An element without records or
      // without properties gives 0 and passes.
      const unsigned long long bytes = record * static_cast<unsigned long long>(element.Count);
      if (bytes > m_Size - m_Pos) {
        return Fail("the binary body stops short in element '" + element.Name + "'");
      }
      m_Pos += static_cast<std::size_t>(bytes);
      continue;
    }
    for (long long i = 0; i < element.Count; ++i) {
      long long vertices = 0;
      long long texcoords = -1;
      m_FaceIds.clear();
      for (const Property& property : element.Properties) {
        if (!property.IsList()) {
          // Scalars are only checked for room, as any bit pattern has the right size; their values
          // are not looked at.
          if (static_cast<std::size_t>(property.Type.Bytes) > m_Size - m_Pos) {
            return Fail("the binary body stops short in element '" + element.Name + "' " +
                        std::to_string(i));
          }
          m_Pos += static_cast<std::size_t>(property.Type.Bytes);
          continue;
        }
        long long count = 0;
        if (static_cast<std::size_t>(property.CountType.Bytes) > m_Size - m_Pos) {
          return Fail("the binary body stops short in element '" + element.Name + "' " +
                      std::to_string(i));
        }
        BinaryInteger(property.CountType, count);
        if (count < 0) {
          return Fail("a negative list length in element '" + element.Name + "' " +
                      std::to_string(i));
        }
        const bool ids =
          face && (property.Name == "vertex_indices" || property.Name == "vertex_index");
        if (ids) {
          vertices = count;
        } else if (face && property.Name == "texcoord") {
          texcoords = count;
        }
        // Even the largest 4-byte count times 8 bytes fits into 64 bits, so the product cannot
        // wrap and slip past the comparison below.
        const unsigned long long bytes = static_cast<unsigned long long>(count) *
                                         static_cast<unsigned long long>(property.Type.Bytes);
        if (bytes > m_Size - m_Pos) {
          return Fail("the binary body stops short in element '" + element.Name + "' " +
                      std::to_string(i));
        }
        if (ids) {
          // CheckFace is sure to fail for such a count and words the reason, so the indices need
          // not be collected first.
          if (count > kMaxFaceVertices) {
            return CheckFace(i, count, texcoords);
          }
          // The room for the whole list was checked above, which is what BinaryInteger requires.
          for (long long k = 0; k < count; ++k) {
            long long id = 0;
            BinaryInteger(property.Type, id);
            m_FaceIds.push_back(id);
          }
        } else {
          // Other lists are stepped over; only their length matters.
          m_Pos += static_cast<std::size_t>(bytes);
        }
      }
      if (face && !CheckFace(i, vertices, texcoords)) {
        return false;
      }
    }
  }
  // The elements must use up the data exactly. Unlike in an ASCII body, even a single line end
  // after the last record is refused.
  if (m_Pos != m_Size) {
    return Fail("the binary body is " + std::to_string(m_Size - m_Pos) +
                " bytes longer than its elements");
  }
  return true;
}

} // namespace

// Returns 0 for a file that may be read and 1 with a reason otherwise. The data is only borrowed
// for the call.
int ruvoCheckPLYBuffer(const char* data, std::size_t size, std::string& reason)
{
  // An accepted file must leave the reason empty, because the importer takes any text in it as a
  // failure.
  reason.clear();
  if (data == nullptr || size == 0) {
    reason = "the file is empty";
    return 1;
  }
  Checker checker(data, size);
  if (checker.Run()) {
    return 0;
  }
  // Copied out, since the checker ends with this function.
  reason = checker.Reason();
  return 1;
}

int ruvoCheckPLYFile(const char* fileName, std::string& reason)
{
  reason.clear();
  // The mapping has to last until the check returns, because the checker works directly on its
  // bytes.
  const ruvoMappedFile file(fileName);
  // Without data the mapping's own error text becomes the reason, so a missing file is reported in
  // the same way as a broken one.
  if (file.Data() == nullptr) {
    reason = file.Error();
    return 1;
  }
  return ruvoCheckPLYBuffer(file.Data(), file.Size(), reason);
}
