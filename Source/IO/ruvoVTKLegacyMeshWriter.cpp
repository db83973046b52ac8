/*
 * Writes an unstructured grid as a legacy VTK 5.1 file, ASCII or binary. Covers must be asked
 * first: it refuses grids with content these writers have no form for, and Write then uses names,
 * types and 64-bit cell arrays without checking them again. Write opens the file and hands it to a
 * Writer, whose Grid emits points, cells, cell types, cell data and point data in that order.
 * Values are formatted in parallel blocks but reach the file in order through Put. One shared flag
 * records the first failure, and nothing more is written after it.
 */
#include "ruvoVTKLegacyMeshWriter.h"

#include "ruvoThreads.h"
#include "ruvoVTKLegacyMeshTypes.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkInformation.h>
#include <vtkInformationDoubleKey.h>
#include <vtkInformationDoubleVectorKey.h>
#include <vtkInformationIdTypeKey.h>
#include <vtkInformationIntegerKey.h>
#include <vtkInformationIntegerVectorKey.h>
#include <vtkInformationIterator.h>
#include <vtkInformationStringKey.h>
#include <vtkInformationStringVectorKey.h>
#include <vtkInformationUnsignedLongKey.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkTypeInt64Array.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Longest array name written here.
constexpr std::size_t kMaxName = 200;
// Values per block: whole lines of nine in ASCII.
constexpr std::size_t kBlock = 9 * 1024;

// The type word for a header line, or null for a type that has none. CoversArray uses the null as
// its test for unsupported arrays, and the header code joins the result to strings, so a null must
// never get that far. The switch in Writer::Array handles the same types; a type added to one has
// to be added to the other.
const char* TypeName(int type)
{
  switch (type) {
    case VTK_UNSIGNED_CHAR:
      return "unsigned_char";
    case VTK_CHAR:
      return "char";
    case VTK_SIGNED_CHAR:
      return "signed_char";
    case VTK_SHORT:
      return "short";
    case VTK_UNSIGNED_SHORT:
      return "unsigned_short";
    case VTK_INT:
      return "int";
    case VTK_UNSIGNED_INT:
      return "unsigned_int";
    case VTK_LONG:
      return "long";
    case VTK_UNSIGNED_LONG:
      return "unsigned_long";
    case VTK_LONG_LONG:
      return "vtktypeint64";
    case VTK_UNSIGNED_LONG_LONG:
      return "vtktypeuint64";
    case VTK_ID_TYPE:
      return "vtkIdType";
    case VTK_FLOAT:
      return "float";
    case VTK_DOUBLE:
      return "double";
    default:
      return nullptr;
  }
}

// The name as VTK's writer encodes it: %XX for blanks, controls, bytes
// above 126, '"' and '%'.
std::string Encoded(const char* name)
{
  std::string text;
  for (const char* p = name; *p != 0; ++p) {
    // Without the cast, a byte above 127 would be negative where char is signed, and would print
    // as more than two hex digits.
    const auto c = static_cast<unsigned char>(*p);
    if (c < 33 || c > 126 || c == '"' || c == '%') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", c);
      // A blank would end the name early in a header line split at blanks, and a bare '%' would
      // read as the start of a code. The name "a b%" becomes "a%20b%25".
      text += '%';
      text += hex;
    } else {
      text += *p;
    }
  }
  return text;
}

// Tells whether the key is of one of the types whose value would need its own entry in the
// METADATA block. MetadataOf turns down an array with such a key, since only the empty block is
// written here.
bool IsWritableKey(vtkInformationKey* key)
{
  return vtkInformationDoubleKey::SafeDownCast(key) != nullptr ||
         vtkInformationDoubleVectorKey::SafeDownCast(key) != nullptr ||
         vtkInformationIdTypeKey::SafeDownCast(key) != nullptr ||
         vtkInformationIntegerKey::SafeDownCast(key) != nullptr ||
         vtkInformationIntegerVectorKey::SafeDownCast(key) != nullptr ||
         vtkInformationStringKey::SafeDownCast(key) != nullptr ||
         vtkInformationStringVectorKey::SafeDownCast(key) != nullptr ||
         vtkInformationUnsignedLongKey::SafeDownCast(key) != nullptr;
}

// 0: no METADATA block; 1: the block VTK writes for information without a
// key it writes; -1: a block this writer does not make.
int MetadataOf(vtkAbstractArray* array)
{
  if (array->HasAComponentName()) {
    return -1;
  }
  // HasInformation comes first because GetInformation creates the object when there is none, which
  // would change the caller's array just by asking.
  if (!array->HasInformation() || array->GetInformation()->GetNumberOfKeys() == 0) {
    return 0;
  }
  auto it = vtkSmartPointer<vtkInformationIterator>::New();
  it->SetInformationWeak(array->GetInformation());
  for (it->InitTraversal(); !it->IsDoneWithTraversal(); it->GoToNextItem()) {
    if (IsWritableKey(it->GetCurrentKey())) {
      return -1;
    }
  }
  return 1;
}

// Appends a number in the shortest form that fits its precision, independent of the locale: 6
// significant digits for float, 11 for double. The float 1234567 gives "1.23457e+06" and the
// double 1/3 gives "0.33333333333". The buffer of 32 holds the longest results, such as a signed
// 64-bit integer of 20 characters.
template<class T>
void AppendText(std::string& out, T value)
{
  char buffer[32];
  std::to_chars_result r;
  if constexpr (std::is_same_v<T, float>) {
    r = std::to_chars(
      buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::general, 6);
  } else if constexpr (std::is_same_v<T, double>) {
    r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 11);
  } else if constexpr (sizeof(T) == 1) {
    // One-byte types go through int so that they appear as numbers; to_chars has an overload for
    // char, but the cast keeps every one-byte type on the same path.
    r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int>(value));
  } else {
    r = std::to_chars(buffer, buffer + sizeof buffer, value);
  }
  out.append(buffer, r.ptr);
}

// Holds the open file and the state of one write. The file is borrowed: Write opens and closes it.
class Writer
{
public:
  Writer(FILE* file, bool binary)
    : m_File(file)
    , m_Binary(binary)
  {
  }

  bool Grid(vtkUnstructuredGrid* grid);

private:
  bool Put(const std::string& text)
  {
    // Once m_Good is false the fwrite is skipped, so callers may ignore the results of a run of
    // Put calls and look only at the last one.
    m_Good =
      m_Good && (text.empty() || std::fwrite(text.data(), 1, text.size(), m_File) == text.size());
    return m_Good;
  }
  // The values of [0, n) formatted by format(begin, end, text) in blocks
  // of kBlock values, in parallel, and written in order.
  template<class Format>
  bool Blocks(std::size_t n, Format&& format);
  // Values as text (nine a line) or big-endian bytes, then a line feed.
  template<class T, class FileT>
  bool Values(const T* values, std::size_t n);
  // Here `n` counts single values, not tuples: 10 points make 30.
  bool Array(vtkDataArray* array, std::size_t n);
  bool Metadata(vtkAbstractArray* array);
  bool Attributes(vtkDataSetAttributes* data, const char* label, vtkIdType count);

  FILE* m_File;
  bool m_Binary;
  bool m_Good = true;
};

// The formatter runs for several blocks at once, so it may touch only its own range and its own
// text. The outcome is read from m_Good, which Put clears on a short write.
template<class Format>
bool Writer::Blocks(std::size_t n, Format&& format)
{
  if (m_Good) {
    ruvoThreads::WriteInOrder(
      n,
      kBlock,
      4,
      format,
      [this](const std::string& text) { return Put(text); },
      [](std::size_t, std::size_t) { return true; });
  }
  return m_Good;
}

// T is the type in memory and FileT the type in the file; they differ for ids, which are stored as
// int, and for cell types in binary.
template<class T, class FileT>
bool Writer::Values(const T* values, std::size_t n)
{
  if (m_Binary) {
    Blocks(n, [&](std::size_t begin, std::size_t end, std::string& text) {
      text.resize((end - begin) * sizeof(FileT));
      char* to = &text[0];
      for (std::size_t i = begin; i < end; ++i, to += sizeof(FileT)) {
        ruvoVTKLegacyMeshTypes::ToBigEndian(static_cast<FileT>(values[i]), to);
      }
    });
  } else {
    Blocks(n, [&](std::size_t begin, std::size_t end, std::string& text) {
      // The reserve is only an estimate of 8 characters a value; longer numbers make the text
      // grow.
      text.reserve((end - begin) * 8);
      for (std::size_t i = begin; i < end; ++i) {
        AppendText(text, static_cast<FileT>(values[i]));
        text += ' ';
        // The break depends on the index in the whole array, not in the block, so lines stay at
        // nine values across block borders. With 10 values, the first nine fill a line and the
        // tenth is closed by the final line feed; with 9, that line feed leaves an empty line.
        if ((i + 1) % 9 == 0) {
          text += '\n';
        }
      }
    });
  }
  return Put("\n");
}

// Picks the element type at run time and writes the values, then the array's metadata, which has
// to follow its own values directly. An unsupported type clears m_Good and so fails the whole
// write.
bool Writer::Array(vtkDataArray* array, std::size_t n)
{
  void* p = array->GetVoidPointer(0);
  switch (array->GetDataType()) {
    case VTK_UNSIGNED_CHAR:
      Values<unsigned char, unsigned char>(static_cast<unsigned char*>(p), n);
      break;
    case VTK_CHAR:
      Values<char, signed char>(static_cast<char*>(p), n);
      break;
    case VTK_SIGNED_CHAR:
      Values<signed char, signed char>(static_cast<signed char*>(p), n);
      break;
    case VTK_SHORT:
      Values<short, short>(static_cast<short*>(p), n);
      break;
    case VTK_UNSIGNED_SHORT:
      Values<unsigned short, unsigned short>(static_cast<unsigned short*>(p), n);
      break;
    case VTK_INT:
      Values<int, int>(static_cast<int*>(p), n);
      break;
    case VTK_UNSIGNED_INT:
      Values<unsigned int, unsigned int>(static_cast<unsigned int*>(p), n);
      break;
    case VTK_LONG:
      Values<long, long>(static_cast<long*>(p), n);
      break;
    case VTK_UNSIGNED_LONG:
      Values<unsigned long, unsigned long>(static_cast<unsigned long*>(p), n);
      break;
    case VTK_LONG_LONG:
      Values<long long, long long>(static_cast<long long*>(p), n);
      break;
    case VTK_UNSIGNED_LONG_LONG:
      Values<unsigned long long, unsigned long long>(static_cast<unsigned long long*>(p), n);
      break;
    case VTK_ID_TYPE:
      // VTK writes ids as ints.
      Values<vtkIdType, int>(static_cast<vtkIdType*>(p), n);
      break;
    case VTK_FLOAT:
      Values<float, float>(static_cast<float*>(p), n);
      break;
    case VTK_DOUBLE:
      Values<double, double>(static_cast<double*>(p), n);
      break;
    default:
      m_Good = false;
      break;
  }
  return Metadata(array);
}

bool Writer::Metadata(vtkAbstractArray* array)
{
  return MetadataOf(array) == 1 ? Put("METADATA\nINFORMATION 0\n\n") : m_Good;
}

// Writes one data section, or nothing, not even the label, when there are no arrays. Active
// scalars and vectors get their own headers, which is how a reader knows them as active.
bool Writer::Attributes(vtkDataSetAttributes* data, const char* label, vtkIdType count)
{
  if (data->GetNumberOfArrays() == 0) {
    return m_Good;
  }
  Put(std::string(label) + " " + std::to_string(count) + "\n");
  if (vtkDataArray* scalars = data->GetScalars()) {
    std::string header =
      "SCALARS " + Encoded(scalars->GetName()) + " " + TypeName(scalars->GetDataType());
    // The component count is left out when it is 1: "SCALARS t float" against "SCALARS t float 3".
    if (scalars->GetNumberOfComponents() != 1) {
      header += " " + std::to_string(scalars->GetNumberOfComponents());
    }
    Put(header + "\nLOOKUP_TABLE default\n");
    Array(scalars, static_cast<std::size_t>(count) * scalars->GetNumberOfComponents());
  }
  if (vtkDataArray* vectors = data->GetVectors()) {
    Put("VECTORS " + Encoded(vectors->GetName()) + " " + TypeName(vectors->GetDataType()) + "\n");
    Array(vectors, static_cast<std::size_t>(count) * 3);
  }
  // Arrays already written as scalars or vectors are attributes and are left out here, so they
  // don't appear twice. The list is built first because the FIELD line states its length.
  std::vector<vtkDataArray*> fields;
  for (int i = 0; i < data->GetNumberOfArrays(); ++i) {
    if (data->IsArrayAnAttribute(i) < 0) {
      fields.push_back(data->GetArray(i));
    }
  }
  if (!fields.empty()) {
    Put("FIELD FieldData " + std::to_string(fields.size()) + "\n");
    for (vtkDataArray* field : fields) {
      Put(Encoded(field->GetName()) + " " + std::to_string(field->GetNumberOfComponents()) + " " +
          std::to_string(field->GetNumberOfTuples()) + " " + TypeName(field->GetDataType()) + "\n");
      Array(field, static_cast<std::size_t>(field->GetNumberOfValues()));
    }
  }
  return m_Good;
}

bool Writer::Grid(vtkUnstructuredGrid* grid)
{
  Put(std::string("# vtk DataFile Version 5.1\nvtk output\n") + (m_Binary ? "BINARY" : "ASCII") +
      "\nDATASET UNSTRUCTURED_GRID\n");
  vtkPoints* points = grid->GetPoints();
  const vtkIdType n = points->GetNumberOfPoints();
  Put("POINTS " + std::to_string(n) + " " + TypeName(points->GetDataType()) + "\n");
  Array(points->GetData(), static_cast<std::size_t>(n) * 3);

  vtkCellArray* cells = grid->GetCells();
  // These 64-bit arrays exist only with 64-bit storage, which Covers requires.
  vtkTypeInt64Array* offsets = cells->GetOffsetsArray64();
  vtkTypeInt64Array* connectivity = cells->GetConnectivityArray64();
  const vtkIdType offsetCount = cells->GetNumberOfOffsets();
  const vtkIdType connectivityCount = cells->GetNumberOfConnectivityIds();
  // The first number counts offsets, one more than the cells. A tetra and a triangle have offsets
  // 0 4 7, so the line reads "CELLS 3 7".
  Put("CELLS " + std::to_string(offsetCount) + " " + std::to_string(connectivityCount) +
      "\nOFFSETS vtktypeint64\n");
  Values<vtkTypeInt64, long long>(offsets->GetPointer(0), static_cast<std::size_t>(offsetCount));
  Metadata(offsets);
  Put("CONNECTIVITY vtktypeint64\n");
  Values<vtkTypeInt64, long long>(connectivity->GetPointer(0),
                                  static_cast<std::size_t>(connectivityCount));
  Metadata(connectivity);

  const vtkIdType cellCount = grid->GetNumberOfCells();
  const unsigned char* types = grid->GetCellTypesArray()->GetPointer(0);
  Put("CELL_TYPES " + std::to_string(cellCount) + "\n");
  // Binary cell types are 4-byte ints although the grid holds them as bytes: a tetra, type 10,
  // becomes 00 00 00 0A. ASCII puts one type on each line.
  if (m_Binary) {
    Values<unsigned char, int>(types, static_cast<std::size_t>(cellCount));
  } else {
    Blocks(static_cast<std::size_t>(cellCount),
           [&](std::size_t b, std::size_t e, std::string& text) {
             for (std::size_t i = b; i < e; ++i) {
               AppendText(text, static_cast<int>(types[i]));
               text += '\n';
             }
           });
    Put("\n");
  }

  Attributes(grid->GetCellData(), "CELL_DATA", cellCount);
  Attributes(grid->GetPointData(), "POINT_DATA", n);
  return m_Good;
}

// Checks that an array can be written with a plain header: a known numeric type, a non-empty name,
// the expected tuple count and metadata that is absent or empty. The name's length is measured
// before encoding, which can triple it.
bool CoversArray(vtkAbstractArray* abstract, vtkIdType tuples)
{
  vtkDataArray* array = vtkDataArray::SafeDownCast(abstract);
  return array != nullptr && TypeName(array->GetDataType()) != nullptr &&
         array->GetName() != nullptr && array->GetName()[0] != 0 &&
         std::strlen(array->GetName()) <= kMaxName && array->GetNumberOfTuples() == tuples &&
         MetadataOf(array) >= 0;
}

bool CoversAttributes(vtkDataSetAttributes* data, vtkIdType tuples)
{
  for (int i = 0; i < data->GetNumberOfArrays(); ++i) {
    if (!CoversArray(data->GetAbstractArray(i), tuples)) {
      return false;
    }
  }
  // SCALARS and VECTORS come before NORMALS in VTK's list, so this loop refuses every other active
  // attribute; Attributes has no header for them and would drop them from both its parts.
  for (int a = vtkDataSetAttributes::NORMALS; a < vtkDataSetAttributes::NUM_ATTRIBUTES; ++a) {
    if (data->GetAbstractAttribute(a) != nullptr) {
      return false;
    }
  }
  vtkDataArray* scalars = data->GetScalars();
  // VTK writes unsigned char scalars as COLOR_SCALARS, and Attributes names only the default
  // lookup table, so neither case fits its SCALARS header.
  if (scalars != nullptr &&
      (scalars->GetDataType() == VTK_UNSIGNED_CHAR || scalars->GetLookupTable() != nullptr)) {
    return false;
  }
  vtkDataArray* vectors = data->GetVectors();
  return vectors == nullptr || vectors->GetNumberOfComponents() == 3;
}

} // namespace

namespace ruvoVTKLegacyMeshWriter {

// The null tests stand first because the later ones use these objects. The cell type count must
// match the cell count, as Grid reads that many types. Grid has no section for the grid's own
// field data, so any array there means a refusal.
bool Covers(vtkUnstructuredGrid* grid)
{
  if (grid == nullptr || grid->GetPoints() == nullptr || grid->GetCells() == nullptr ||
      grid->GetCellTypesArray() == nullptr || grid->GetFaces() != nullptr) {
    return false;
  }
  vtkPoints* points = grid->GetPoints();
  const vtkIdType n = points->GetNumberOfPoints();
  const int type = points->GetDataType();
  vtkCellArray* cells = grid->GetCells();
  const vtkIdType cellCount = cells->GetNumberOfCells();
  if (n < 1 || (type != VTK_FLOAT && type != VTK_DOUBLE) ||
      points->GetData()->GetNumberOfComponents() != 3 || MetadataOf(points->GetData()) < 0 ||
      cellCount < 1 || !cells->IsStorage64Bit() ||
      grid->GetCellTypesArray()->GetNumberOfValues() != cellCount ||
      MetadataOf(cells->GetOffsetsArray()) < 0 || MetadataOf(cells->GetConnectivityArray()) < 0) {
    return false;
  }
  const vtkFieldData* field = grid->GetFieldData();
  if (field != nullptr && const_cast<vtkFieldData*>(field)->GetNumberOfArrays() > 0) {
    return false;
  }
  return CoversAttributes(grid->GetPointData(), n) &&
         CoversAttributes(grid->GetCellData(), cellCount);
}

// Needs a grid that Covers accepted. On false, a partly written file may remain at `fileName`.
bool Write(vtkUnstructuredGrid* grid, bool binary, const char* fileName)
{
  FILE* file = std::fopen(fileName, "wb");
  if (file == nullptr) {
    return false;
  }
  Writer writer(file, binary);
  bool good = writer.Grid(grid);
  // fclose can change errno even when it succeeds, so the value left by the write is kept and put
  // back. If fclose itself fails, for instance while flushing buffered data, the result turns
  // false and its own errno stands.
  const int error = errno;
  if (std::fclose(file) != 0) {
    good = false;
  } else if (!good) {
    errno = error;
  }
  return good;
}

} // namespace ruvoVTKLegacyMeshWriter
