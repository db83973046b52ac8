#ifndef ruvoVTKLegacyParser_h
#define ruvoVTKLegacyParser_h

// The grammar of legacy VTK data files (versions up to 5.1, ASCII or
// binary, the five data-set kinds), walked once the way VTK's legacy
// readers walk it: header, data-set keyword, each section with its counts,
// types and data, cell lists and offsets, attributes, array metadata. It
// refuses, on the first fault in file order, what those readers would
// misread or crash on, and says what and where. On the way it builds the
// unstructured grid of a file in the common subset (fixed-size cells,
// numeric arrays, POINT_DATA and CELL_DATA with SCALARS, VECTORS and FIELD
// arrays) the way VTK's reader would; for anything else the file is only
// checked and left to VTK's readers. The pieces of the grammar live in
// ruvoVTKLegacyParser.cpp (header, sections, attributes),
// ruvoVTKLegacyArrays.cpp (array data) and ruvoVTKLegacyCells.cpp (cell
// lists, dimensions and the grid).

#include "ruvoVTKLegacyLexer.h"

#include <vtkSmartPointer.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class vtkDataArray;
class vtkDataSetAttributes;
class vtkTypeInt64Array;
class vtkUnsignedCharArray;
class vtkUnstructuredGrid;

namespace ruvoVTKLegacy {

using Int = long long;

// The readers take lines into 256-byte buffers; longer ones are cut, so
// they are refused.
constexpr std::size_t kMaxLine = 254;
// The most components an array may have.
constexpr Int kMaxComponents = INT_MAX;

// Whether a * b fits an Int and is not negative; the product in `product`.
inline bool MultiplyFits(Int a, Int b, Int& product)
{
  return !__builtin_mul_overflow(a, b, &product) && product >= 0;
}

enum class Class
{
  Bit,
  Signed,
  Unsigned,
  Real,
  String
};

// A data type keyword of the format as VTK 9.1's reader takes it.
struct Type
{
  const char* Name;
  int Bytes; // binary size of one value; 0 for bit and string
  Class Kind;
  Int Min;           // ASCII range of an integer value
  std::uint64_t Max; //
};

// The type of a lower-case type keyword, or null.
const Type* FindType(const std::string& name);

enum class Kind
{
  PolyData,
  StructuredPoints,
  StructuredGrid,
  RectilinearGrid,
  UnstructuredGrid
};

class Parser
{
public:
  // `build`: build the unstructured grid when the file allows it.
  Parser(const char* data, std::size_t size, bool build, std::size_t blockSize);
  ~Parser();

  // Whether the file's structure holds.
  bool Run();
  // What is wrong and where, after Run gave false.
  std::string Reason() const;
  // What the grid leaves out, where the reading ended early as VTK's
  // reader ends it (at attribute data of a type it does not read), or
  // empty.
  const std::string& LeftOut() const { return m_LeftOut; }
  // VTK's code of the data-set kind (0 poly data ... 4 unstructured grid),
  // -1 before the kind is read.
  int KindCode() const;
  // The grid built, or null.
  vtkSmartPointer<vtkUnstructuredGrid> Grid() const;

  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

private:
  // The checks of a run of integer values, given in order, `first` the
  // index of values[0]: false with `bad` the index in `values` of the first
  // refused one and the message in m_Pending.
  using Sink =
    std::function<bool(const Int* values, std::size_t n, std::size_t first, std::size_t& bad)>;

  bool Fail(const std::string& what);
  // Ends the reading at attribute data of the type `typeName` (written
  // `raw`, when given), which VTK's reader does not read: it keeps what
  // came before and reads nothing after. False, as a fault is, but Run
  // then succeeds.
  bool EndAtUnreadType(const std::string& typeName, std::string_view raw);
  // "legacy VTK file, <section> (line N)" for the byte at `pos`.
  std::string Where(std::size_t pos) const;
  // Stops building; the file is still checked.
  void NoGrid();
  // Whether a word is one the grid builder reads as VTK's reader does (not
  // too long, no control bytes, no METADATA look-alike).
  static bool Plain(std::string_view word);
  // A name as VTK's writer encodes it (%XX for a byte), or false.
  static bool DecodeName(std::string_view word, std::string& name);

  // Reading in the readers' units; `raw` receives the word as written.
  bool Word(std::string_view& word) { return m_Text.Word(word); }
  bool Keyword(std::string& keyword, const char* what, std::string_view* raw = nullptr);
  bool Name(const char* what, std::string_view* raw = nullptr);
  bool Integer(Int& value, Int min, Int max, const char* what);
  bool Real(const char* what);
  bool Line(std::string_view& line) { return m_Text.Line(line); }
  bool BlankRestOfLine(bool needNewline);
  bool Skip(std::uint64_t bytes);

  // Sections (ruvoVTKLegacyParser.cpp).
  bool Header();
  bool Geometry();
  bool Attributes(bool pointData, std::string_view raw);
  bool Scalars(Int tuples);
  bool Metadata(Int components);
  bool Peek(Int components, vtkDataArray* built);
  bool Field(Int tuples);
  bool LookupTable();
  // Adds a built array to the current point or cell data, named; a name
  // taken twice there stops the building.
  void AddToGrid(vtkDataArray* array, const std::string& name, int attribute);

  // Array data (ruvoVTKLegacyArrays.cpp). `rawType` is the type as
  // written; with `target` the values are stored in a new array when the
  // grid is being built (*target null otherwise; a stored array is handed
  // over even when the building stopped after it); `sink` checks integer
  // values.
  bool Array(const std::string& typeName,
             std::string_view rawType,
             Int tuples,
             Int components,
             vtkSmartPointer<vtkDataArray>* target = nullptr,
             const Sink* sink = nullptr);
  bool TypedArray(Int tuples,
                  Int components,
                  bool allowBit,
                  bool allowString,
                  vtkSmartPointer<vtkDataArray>* target = nullptr);
  bool DataArray(Int tuples, Int components, bool allowBit, bool allowString);
  bool Strings(Int count);
  // `count` values of `type` into `out`, or only checked when `out` is null.
  template<class T>
  bool Stored(const Type& type, std::size_t count, T* out, const Sink* sink);
  // `count` integers of `type` in runs to `sink`; ASCII faults are told as
  // "the <what> ..." when `what` is given, as array values otherwise.
  bool Integers(const Type& type, std::size_t count, const char* what, const Sink& sink);
  // The fault of an ASCII value that `scan` found (false), or true; `first`
  // is the index of the scan's first value in the array.
  bool ScanFault(const ScanResult& scan, const Type& type, std::size_t first, const char* what);
  // Refuses value `index` of the run being read: the cursor past it (ASCII)
  // or at the run's start (binary), then the message.
  bool Refuse(std::size_t index, const std::string& what);

  // Cells and other geometry (ruvoVTKLegacyCells.cpp).
  bool CellList(Int& cells, bool keepSizes, Int minimum);
  bool Offsets(Int first, Int second, Int minimum, bool keepSizes);
  bool LegacyCells(Int first, Int second, Int minimum, bool keepSizes);
  bool CellTypes();
  bool Dimensions();
  bool EndGeometry();
  bool EndCells();
  bool EndStructured();

  Lexer m_Text;
  bool m_Binary = false;
  int m_Major = 0;
  Kind m_Kind = Kind::PolyData;
  bool m_KindRead = false;
  std::string m_Section = "header";
  std::string m_Error;
  std::size_t m_ErrorPos = 0;
  // Inside POINT_DATA or CELL_DATA; the reading ended early there.
  bool m_InAttributes = false;
  bool m_Ended = false;
  std::string m_LeftOut;

  // The run of values being read: its first byte (binary); what a sink
  // refused.
  std::size_t m_RunStart = 0;
  std::string m_Pending;

  // What the geometry declared.
  Int m_Points = -1;
  Int m_Cells = 0;
  Int m_MaxId = -1;
  Int m_Dims[3] = { -1, -1, -1 };
  Int m_Coordinates[3] = { -1, -1, -1 };
  bool m_CellsRead = false;
  // The cell sizes when the offsets are not stored.
  std::vector<int> m_CellSizes;
  vtkSmartPointer<vtkUnsignedCharArray> m_CellTypes;
  bool m_TypesRead = false;
  std::vector<std::string> m_Seen;

  // The grid being built: false once the file leaves the common subset.
  bool m_Build;
  // The next section the grid builder takes: 0 POINTS, 1 CELLS,
  // 2 CELL_TYPES, 3 attributes.
  int m_Step = 0;
  vtkSmartPointer<vtkDataArray> m_PointArray;
  // Kept, once stored, until the end of the geometry: it gives the cell
  // sizes then.
  vtkSmartPointer<vtkTypeInt64Array> m_Offsets;
  vtkSmartPointer<vtkTypeInt64Array> m_Connectivity;
  vtkSmartPointer<vtkUnstructuredGrid> m_Grid;
  vtkDataSetAttributes* m_Current = nullptr;
  std::set<std::string> m_Names[2];
  std::set<std::string>* m_CurrentNames = nullptr;
};

} // namespace ruvoVTKLegacy

#endif
