// The data of the arrays of a legacy VTK file: ASCII values scanned on the
// worker threads, binary values swapped on them, strings and bits checked
// for their length; stored in the array VTK's reader would make when the
// grid is being built.
#include "ruvoVTKLegacyParser.h"

#include "ruvoVTKLegacyMeshTypes.h"

#include <vtkCharArray.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkIdTypeArray.h>
#include <vtkIntArray.h>
#include <vtkLongArray.h>
#include <vtkShortArray.h>
#include <vtkTypeInt64Array.h>
#include <vtkTypeUInt64Array.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnsignedIntArray.h>
#include <vtkUnsignedLongArray.h>
#include <vtkUnsignedShortArray.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <type_traits>

namespace ruvoVTKLegacy {

using namespace ruvoVTKLegacyScan;
using ruvoVTKLegacyMeshTypes::FromBigEndian;

namespace {

// Values swapped per task in binary data.
constexpr std::size_t kBinaryGrain = 1 << 16;
// Integer values checked per run when they are not stored.
constexpr std::size_t kRun = 1 << 20;

// The array VTK's reader makes for a data type as written, or null for the
// types the grid builder does not take.
vtkSmartPointer<vtkDataArray> NewArray(std::string_view type)
{
  // The match is exact and respects case, so callers pass the type as it stands in the file and
  // not the lower-case keyword. Both char and signed_char give a vtkCharArray. A name that is not
  // listed gives null, and Array then gives up the grid but still checks the values.
  static const struct
  {
    const char* Name;
    vtkDataArray* (*Make)();
  } kArrays[] = {
    { "unsigned_char", [] { return static_cast<vtkDataArray*>(vtkUnsignedCharArray::New()); } },
    { "char", [] { return static_cast<vtkDataArray*>(vtkCharArray::New()); } },
    { "signed_char", [] { return static_cast<vtkDataArray*>(vtkCharArray::New()); } },
    { "short", [] { return static_cast<vtkDataArray*>(vtkShortArray::New()); } },
    { "unsigned_short", [] { return static_cast<vtkDataArray*>(vtkUnsignedShortArray::New()); } },
    { "int", [] { return static_cast<vtkDataArray*>(vtkIntArray::New()); } },
    { "unsigned_int", [] { return static_cast<vtkDataArray*>(vtkUnsignedIntArray::New()); } },
    { "long", [] { return static_cast<vtkDataArray*>(vtkLongArray::New()); } },
    { "unsigned_long", [] { return static_cast<vtkDataArray*>(vtkUnsignedLongArray::New()); } },
    { "vtktypeint64", [] { return static_cast<vtkDataArray*>(vtkTypeInt64Array::New()); } },
    { "vtktypeuint64", [] { return static_cast<vtkDataArray*>(vtkTypeUInt64Array::New()); } },
    { "vtkIdType", [] { return static_cast<vtkDataArray*>(vtkIdTypeArray::New()); } },
    { "float", [] { return static_cast<vtkDataArray*>(vtkFloatArray::New()); } },
    { "double", [] { return static_cast<vtkDataArray*>(vtkDoubleArray::New()); } },
  };
  for (const auto& a : kArrays) {
    if (type == a.Name) {
      // New() returns an array that already carries one reference; Take adopts it, where a plain
      // assignment would add a second one and leak the array.
      return vtkSmartPointer<vtkDataArray>::Take(a.Make());
    }
  }
  return nullptr;
}

// One ASCII value of `type`, stored in `out` (may be null) as T: 0 taken,
// 1 sound but not what the grid builder takes (VTK's reader then reads the
// file), 2 refused.
template<class T>
inline __attribute__((always_inline)) int ParseValue(const Type& type,
                                                     const char* b,
                                                     const char* e,
                                                     T* out)
{
  // A real value is stored only when T is a floating type. When the values are merely checked, T
  // is Int, and the text is tested for being a real of the right width without being stored.
  if (type.Kind == Class::Real) {
    if constexpr (std::is_floating_point_v<T>) {
      T value;
      if (ParseReal(b, e, value)) {
        if (out != nullptr) {
          *out = value;
        }
        return 0;
      }
      // A float the builder refuses (an underflow) may still be sound.
      return std::is_same_v<T, float> && IsReal(b, e, true) ? 1 : 2;
    } else {
      return IsReal(b, e, type.Bytes == 4) ? 0 : 2;
    }
  }
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!ParseInteger(b, e, negative, magnitude) ||
      !InRange(negative, magnitude, type.Min, type.Max)) {
    return 2;
  }
  if constexpr (std::is_integral_v<T>) {
    if (out != nullptr) {
      *out =
        negative ? static_cast<T>(SignedValue(negative, magnitude)) : static_cast<T>(magnitude);
    }
  }
  // The builder reads unsigned values wider than a byte without a sign.
  return negative && type.Min == 0 && type.Bytes > 1 ? 1 : 0;
}

// Binary values of `type` at `from` into `out`, on the worker threads.
template<class FileT, class T>
void Swap(const char* from, std::size_t count, T* out)
{
  // Each index is written by exactly one task, so the workers need no lock. Values lie
  // sizeof(FileT) bytes apart in the file whatever the width of T: with 4-byte values, index 3 is
  // read at byte 12.
  ruvoThreads::For(count, kBinaryGrain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      out[i] = static_cast<T>(FromBigEndian<FileT>(from + i * sizeof(FileT)));
    }
  });
}

// Picks the type that matches the width in the file, then lets Swap convert to T. The caller must
// have made sure that count * type.Bytes bytes are there, as nothing is tested here.
template<class T>
void SwapAs(const Type& type, const char* from, std::size_t count, T* out)
{
  if (type.Kind == Class::Real) {
    if (type.Bytes == 4) {
      Swap<float>(from, count, out);
    } else {
      Swap<double>(from, count, out);
    }
    return;
  }
  // The sign matters only where T is wider than the value in the file. The bytes FF FF FF FF read
  // as a signed 32-bit value widen to -1, but read as unsigned they would widen to 4294967295 and
  // a negative id would go unnoticed.
  switch (type.Bytes) {
    case 1:
      Swap<std::uint8_t>(from, count, out);
      break;
    case 2:
      Swap<std::uint16_t>(from, count, out);
      break;
    case 4:
      // Ids are written as 32-bit ints and widened with their sign.
      if (type.Kind == Class::Signed) {
        Swap<std::int32_t>(from, count, out);
      } else {
        Swap<std::uint32_t>(from, count, out);
      }
      break;
    default:
      Swap<std::uint64_t>(from, count, out);
      break;
  }
}

} // namespace

// Fails with `what` after moving the position to where the message should point. For ASCII, that
// is behind the refused value, with `index` counted within the last scan; for binary data the
// index is not used and the position goes back to the start of the block.
bool Parser::Refuse(std::size_t index, const std::string& what)
{
  m_Text.SetPos(m_Binary ? m_RunStart : m_Text.PositionAfter(index));
  return Fail(what);
}

// Turns a bad value of a scan into the error message and returns true when there was none. With
// `what` set, the message names the entry and the range allowed; without it, the value is named by
// its number. `first` is the count of values in earlier runs: a bad value at 5 in the second run
// of 1048576 is reported as value 1048581.
bool Parser::ScanFault(const ScanResult& scan,
                       const Type& type,
                       std::size_t first,
                       const char* what)
{
  if (scan.Bad != ScanResult::kNone) {
    if (what != nullptr) {
      return Fail(std::string("the ") + what + " " + Quoted(scan.Word) +
                  " is not an integer from " + std::to_string(type.Min) + " to " +
                  std::to_string(type.Max));
    }
    return Fail("value " + std::to_string(first + scan.Bad) + " " + Quoted(scan.Word) +
                " is not a " + type.Name + " value");
  }
  return true;
}

// Feeds integers to the sink in runs of at most kRun values, so the memory used does not grow with
// the declared count. A sink must therefore carry its own state from run to run. When it refuses a
// value, it sets `bad` to the index within the run, puts the message in m_Pending and returns
// false. For binary data the caller must already have checked that the whole block lies within the
// file.
bool Parser::Integers(const Type& type, std::size_t count, const char* what, const Sink& sink)
{
  // Not zeroed: the workers fill it.
  const std::size_t size = std::min(count, kRun);
  const std::unique_ptr<Int[]> run(new Int[size]);
  std::size_t bad = 0;
  if (m_Binary) {
    m_RunStart = m_Text.Pos();
    for (std::size_t first = 0; first < count; first += size) {
      const std::size_t n = std::min(size, count - first);
      SwapAs(type, m_Text.Data() + m_RunStart + first * type.Bytes, n, run.get());
      if (!sink(run.get(), n, first, bad)) {
        return Refuse(bad, m_Pending);
      }
    }
    // Binary reading goes through the raw pointer and leaves the position alone, so the block is
    // stepped over here: 3 values of 4 bytes move it by 12.
    m_Text.SetPos(m_RunStart + count * type.Bytes);
    return true;
  }
  for (std::size_t first = 0; first < count; first += size) {
    const std::size_t n = std::min(size, count - first);
    const ScanResult scan = m_Text.Scan(n, [&](std::size_t i, const char* b, const char* e) {
      return ParseValue(type, b, e, &run[i]);
    });
    // The sink gets the sound values in front of a bad one before the bad one is reported, so the
    // fault that comes first in the file is the one named. With a bad value at index 7 it sees
    // values 0 to 6.
    const std::size_t good = std::min(scan.Found, scan.Bad);
    if (good > 0 && !sink(run.get(), good, first, bad)) {
      return Refuse(bad, m_Pending);
    }
    if (!ScanFault(scan, type, first, what)) {
      return false;
    }
    if (scan.Found < n) {
      if (what != nullptr) {
        return Fail(std::string("the file ends before the ") + what);
      }
      return Fail("the data stops short: " + std::to_string(count) + " values declared, " +
                  std::to_string(first + scan.Found) + " found");
    }
  }
  return true;
}

// Reads the whole array in one go into `out`, or only checks it when `out` is null. A sink needs
// the values in memory, so without `out` the work goes to Integers and its buffer. As in Integers,
// the size of binary data must have been checked before.
template<class T>
bool Parser::Stored(const Type& type, std::size_t count, T* out, const Sink* sink)
{
  if (out == nullptr && sink != nullptr) {
    return Integers(type, count, nullptr, *sink);
  }
  std::size_t bad = 0;
  if (m_Binary) {
    m_RunStart = m_Text.Pos();
    // Without `out` there is nothing to do for binary numbers but step over them, since this code
    // refuses no bit pattern.
    if (out != nullptr) {
      SwapAs(type, m_Text.Data() + m_RunStart, count, out);
    }
    // A sink takes Int values, so the call is compiled only for that element type.
    if constexpr (std::is_same_v<T, Int>) {
      if (sink != nullptr && !(*sink)(out, count, 0, bad)) {
        return Refuse(bad, m_Pending);
      }
    }
    m_Text.SetPos(m_RunStart + count * type.Bytes);
    return true;
  }
  const ScanResult scan = m_Text.Scan(count, [&](std::size_t i, const char* b, const char* e) {
    return ParseValue(type, b, e, out != nullptr ? out + i : nullptr);
  });
  // Some value was sound but not one the grid builder takes. The file is still checked to the end;
  // only the grid is given up.
  if (scan.Unusual) {
    NoGrid();
  }
  if constexpr (std::is_same_v<T, Int>) {
    // As in Integers, the sink sees the values in front of a bad one first, so the earlier fault
    // is reported.
    const std::size_t good = std::min(scan.Found, scan.Bad);
    if (sink != nullptr && good > 0 && !(*sink)(out, good, 0, bad)) {
      return Refuse(bad, m_Pending);
    }
  }
  if (!ScanFault(scan, type, 0, nullptr)) {
    return false;
  }
  if (scan.Found < count) {
    return Fail("the data stops short: " + std::to_string(count) + " values declared, " +
                std::to_string(scan.Found) + " found");
  }
  return true;
}

// Steps over `count` strings without keeping them. In ASCII each string is one line of at most
// kMaxLine characters; in binary each one starts with its length, packed into 1, 2, 4 or 8 bytes.
bool Parser::Strings(Int count)
{
  if (!m_Binary) {
    for (Int i = 0; i < count; ++i) {
      std::string_view line;
      if (!Line(line) || line.size() > kMaxLine) {
        return Fail("the strings stop short or a string line is too long");
      }
    }
    return true;
  }
  const char* data = m_Text.Data();
  for (Int i = 0; i < count; ++i) {
    const std::size_t pos = m_Text.Pos();
    if (pos >= m_Text.Size()) {
      return Fail("the binary strings stop short");
    }
    const auto first = static_cast<unsigned char>(data[pos]);
    // The top two bits of the first byte tell how many bytes hold the length: 3 means one, 2 means
    // two, 1 means four and 0 means eight. The byte C5 has 3 on top, so the length is the
    // remaining six bits, 5.
    const int header = first >> 6;
    const int bytes = header == 3 ? 1 : header == 2 ? 2 : header == 1 ? 4 : 8;
    if (static_cast<std::size_t>(bytes) > m_Text.Left()) {
      return Fail("the binary strings stop short");
    }
    std::uint64_t length = 0;
    for (int b = 0; b < bytes; ++b) {
      length = (length << 8) | static_cast<unsigned char>(data[pos + b]);
    }
    if (bytes < 8) {
      // Removes the two marker bits. The bytes 81 2C make 812C, and the mask for two bytes is
      // 3FFF, which leaves 12C, a length of 300. Eight bytes need no mask, because their marker
      // bits are zero.
      length &= (1ULL << (8 * bytes - 2)) - 1;
    }
    m_Text.SetPos(pos + static_cast<std::size_t>(bytes));
    if (!Skip(length)) {
      return false;
    }
  }
  return true;
}

// Reads the data that follow an array's header. The type and the counts are checked first, then
// the array is made if a grid is being built, and then the values are read into it or only
// checked. `target` is set to null at the start and filled at the very end, so it stays null on
// failure. It may also be null on success, when no grid is being built or the array does not suit
// one, so callers must test it.
bool Parser::Array(const std::string& typeName,
                   std::string_view rawType,
                   Int tuples,
                   Int components,
                   vtkSmartPointer<vtkDataArray>* target,
                   const Sink* sink)
{
  if (target != nullptr) {
    *target = nullptr;
  }
  const Type* type = FindType(typeName);
  if (type == nullptr) {
    // The sized type names of newer writers: in attribute data VTK 9.1's
    // reader stops at them, keeping what it read before and reading
    // nothing after.
    static const char* const kSized[] = { "vtktypeint8",    "vtktypeuint8",  "vtktypeint16",
                                          "vtktypeuint16",  "vtktypeint32",  "vtktypeuint32",
                                          "vtktypefloat32", "vtktypefloat64" };
    if (m_InAttributes &&
        std::find(std::begin(kSized), std::end(kSized), typeName) != std::end(kSized)) {
      return EndAtUnreadType(typeName, rawType);
    }
    return Fail("unknown data type '" + typeName.substr(0, 40) + "'");
  }
  if (tuples < 0 || components < 1 || components > kMaxComponents) {
    return Fail("bad tuple or component count");
  }
  Int count = 0;
  // Everything below works with this product, so it must be known to fit before it is used for a
  // size or a loop.
  if (!MultiplyFits(tuples, components, count)) {
    return Fail("the value count overflows");
  }
  // Binary values and strings begin on the next line, and an empty array has nothing more to read,
  // so the rest of this line must be blank. ASCII numbers are separated by any white space and may
  // start on the same line.
  if (count == 0 || m_Binary || type->Kind == Class::String) {
    if (!BlankRestOfLine(count > 0)) {
      return false;
    }
  }
  // The array of the grid, made when its values fit in what is left.
  vtkSmartPointer<vtkDataArray> array;
  if (target != nullptr && m_Build) {
    array = NewArray(rawType);
    // An ASCII value takes at least one byte, so this bounds the count by what the file can hold,
    // and a false count cannot cause a huge allocation. A million doubles declared with 500 bytes
    // left get no array. Dividing avoids an overflow, and the null test comes first so that types
    // without an array never reach the division.
    const std::size_t bytes = m_Binary ? static_cast<std::size_t>(type->Bytes) : 1;
    if (array == nullptr || static_cast<std::uint64_t>(count) > m_Text.Left() / bytes) {
      NoGrid();
      array = nullptr;
    } else {
      array->SetNumberOfComponents(static_cast<int>(components));
      array->SetNumberOfTuples(tuples);
    }
  }
  if (count > 0) {
    if (m_Binary && type->Kind == Class::Bit) {
      // Bits are packed eight to a byte and the last byte may be partly used: 10 bits take 2
      // bytes. Written this way, the rounding cannot overflow as count + 7 could.
      if (!Skip(static_cast<std::uint64_t>(count / 8 + (count % 8 != 0 ? 1 : 0)))) {
        return false;
      }
    } else if (type->Kind == Class::String) {
      if (!Strings(count)) {
        return false;
      }
    } else {
      if (m_Binary) {
        Int bytes = 0;
        if (!MultiplyFits(count, type->Bytes, bytes)) {
          return Fail("the data size overflows");
        }
        // Integers and Stored read binary data without a bounds test of their own, so a block
        // larger than the rest of the file must be stopped here.
        if (static_cast<std::uint64_t>(bytes) > m_Text.Left()) {
          return Skip(static_cast<std::uint64_t>(bytes));
        }
      }
      const auto n = static_cast<std::size_t>(count);
      bool good = false;
      if (array == nullptr) {
        good = Stored<Int>(*type, n, nullptr, sink);
      } else {
        // The macro expands to one case per VTK element type and names that type VTK_TT, so the
        // values go straight into the array's memory. `good` stays false for a type without a
        // case.
        switch (array->GetDataType()) {
          vtkTemplateMacro(
            good = Stored(*type, n, static_cast<VTK_TT*>(array->GetVoidPointer(0)), sink));
        }
      }
      if (!good) {
        return false;
      }
    }
  }
  if (!Peek(components, array)) {
    return false;
  }
  if (target != nullptr) {
    *target = array;
  }
  return true;
}

// "<type>" and the data of an array.
bool Parser::TypedArray(Int tuples,
                        Int components,
                        bool allowBit,
                        bool allowString,
                        vtkSmartPointer<vtkDataArray>* target)
{
  std::string type;
  std::string_view raw;
  if (!Keyword(type, "data type", &raw)) {
    return false;
  }
  // An unknown type passes this test on purpose: Array reports it, or ends the reading there if it
  // is one of the sized names.
  const Type* found = FindType(type);
  if (found != nullptr && ((found->Kind == Class::Bit && !allowBit) ||
                           (found->Kind == Class::String && !allowString))) {
    return Fail("data type '" + type + "' is not allowed here");
  }
  return Array(type, raw, tuples, components, target);
}

// "<name> <type>" and the data of an attribute array.
bool Parser::DataArray(Int tuples, Int components, bool allowBit, bool allowString)
{
  return Name("array name") && TypedArray(tuples, components, allowBit, allowString);
}

} // namespace ruvoVTKLegacy
