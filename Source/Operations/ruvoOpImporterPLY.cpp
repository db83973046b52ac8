/*
 * Imports PLY polygon files as surface VMEs, one for each file name in m_Files. OpRun asks the
 * user for names when none are set outside test mode, calls Import, and tells the listener whether
 * there was something to import. Import walks each file with CheckPlyFile and lets the VTK reader
 * update only when that check passes; a refused file is logged and still gets a named surface. The
 * surfaces wait in m_ImportedVmes, each with a reference held by the operation, so that OpDo can
 * attach them to the input node and OpUndo can take them out again.
 */
#include "ruvoOpImporterPLY.h"

#include "ruvoAbsLogicManager.h"
#include "ruvoEvent.h"
#include "ruvoGUIBusyInfo.h"
#include "ruvoIds.h"
#include "ruvoLog.h"
#include "ruvoTagArray.h"
#include "ruvoUtilities.h"
#include "ruvoVMESurface.h"

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkPLYReader.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kSource = "Source\\Operations\\ruvoOpImporterPLY";

// Counts the reader's errors, which also keeps them out of VTK's output
// window; they are logged as a warning instead.
struct ReaderErrors
{
  // Holds the joined messages, not a number. Import only asks whether it is empty, which means
  // that the reader raised no error.
  std::string Text;
  static void Collect(vtkObject*, unsigned long, void* clientData, void* callData)
  {
    auto* self = static_cast<ReaderErrors*>(clientData);
    // The fallback word keeps Text non-empty, so that an error without a message still counts as
    // one.
    self->Text += callData != nullptr ? static_cast<const char*>(callData) : "error";
  }
};

// Byte size of a PLY scalar type, 0 when unknown.
int PlyTypeSize(const std::string& type)
{
  if (type == "char" || type == "uchar" || type == "int8" || type == "uint8") {
    return 1;
  }
  if (type == "short" || type == "ushort" || type == "int16" || type == "uint16") {
    return 2;
  }
  if (type == "int" || type == "uint" || type == "int32" || type == "uint32" || type == "float" ||
      type == "float32") {
    return 4;
  }
  if (type == "double" || type == "float64") {
    return 8;
  }
  // Zero makes CheckPlyFile refuse the property line, because a binary body cannot be stepped
  // through with an unknown size.
  return 0;
}

// What the walk through the body needs to know about a property: how far to step. The property's
// name is not kept.
struct PlyProperty
{
  int Size = 0;      // scalar size, or item size of a list
  int CountSize = 0; // size of a list's count; 0 for a scalar
  // Lets a negative list length be recognised as such; read unsigned, it would look like a huge
  // count.
  bool CountSigned = false;
};

// An element has Count rows, each holding the Properties in header order. The order matters, as
// the position in a binary body is the sum of all sizes before it.
struct PlyElement
{
  unsigned long long Count = 0;
  std::vector<PlyProperty> Properties;
};

// A list count stored in `size` bytes at `p`, in the file's byte order.
long long ReadCount(const unsigned char* p, int size, bool bigEndian, bool isSigned)
{
  unsigned long long value = 0;
  for (int i = 0; i < size; ++i) {
    // Picks the most significant byte first in either order. The little-endian bytes 03 00 are
    // taken as p[1] = 0, then p[0] = 3, which gives 3.
    const int b = bigEndian ? i : size - 1 - i;
    value = (value << 8) | p[b];
  }
  // Two's complement by hand: the single byte FF gives 255, its top bit is set, and 255 - 256 is
  // -1. The size test keeps the shifts below 64 bits.
  if (isSigned && size < 8 && (value >> (8 * size - 1)) != 0) {
    return static_cast<long long>(value) - (1LL << (8 * size));
  }
  return static_cast<long long>(value);
}

// Whether the file is a PLY file whose header is complete and whose body
// holds every element the header announces. The VTK reader is given
// nothing else: it fails badly on a header or a body that stops short.
bool CheckPlyFile(const std::string& fileName, std::string& reason)
{
  // Binary mode keeps the bytes as stored. Newline translation on Windows would change the body
  // and shift its offsets.
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    reason = "cannot open the file";
    return false;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  // Cursor shared by the header lines and the binary walk; once the end_header line is taken it
  // stands on the first byte of the body.
  size_t pos = 0;
  // Returns false only when no bytes are left. A blank line is still a line, and so is a last line
  // without a newline.
  auto nextLine = [&](std::string& line) {
    if (pos >= bytes.size()) {
      return false;
    }
    const size_t end = std::find(bytes.begin() + pos, bytes.end(), '\n') - bytes.begin();
    line.assign(bytes.begin() + pos, bytes.begin() + end);
    // Drops the carriage return of a CRLF header, which would otherwise make the comparison with
    // "ply" fail.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    pos = end < bytes.size() ? end + 1 : end;
    return true;
  };

  std::string line;
  if (!nextLine(line) || line != "ply") {
    reason = "not a PLY file";
    return false;
  }
  std::string format;
  std::vector<PlyElement> elements;
  bool ended = false;
  // Lines with another keyword, such as comments, match no branch and are passed over. The loop
  // also stops when the data runs out, which leaves `ended` false.
  while (!ended && nextLine(line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "format") {
      words >> format;
    } else if (key == "element") {
      std::string name;
      long long count = -1;
      words >> name >> count;
      // The stream state catches a missing or non-numeric count, the second test a negative one.
      if (!words || count < 0) {
        reason = "bad element line: " + line;
        return false;
      }
      elements.push_back(PlyElement{ static_cast<unsigned long long>(count), {} });
    } else if (key == "property") {
      std::string type;
      words >> type;
      PlyProperty property;
      if (type == "list") {
        std::string countType, itemType;
        words >> countType >> itemType;
        property.CountSize = PlyTypeSize(countType);
        property.CountSigned = countType == "char" || countType == "int8" || countType == "short" ||
                               countType == "int16" || countType == "int" || countType == "int32";
        property.Size = PlyTypeSize(itemType);
        // Only double has eight bytes here, and it cannot serve as a count. Clearing Size sends
        // this case and an unknown count type to the same refusal below.
        if (property.CountSize == 0 || property.CountSize == 8) {
          property.Size = 0;
        }
      } else {
        property.Size = PlyTypeSize(type);
      }
      // A property belongs to the element line before it. Without one, elements.back() would be
      // called on an empty vector.
      if (property.Size == 0 || elements.empty()) {
        reason = "bad property line: " + line;
        return false;
      }
      elements.back().Properties.push_back(property);
    } else if (key == "end_header") {
      ended = true;
    }
  }
  if (!ended || elements.empty()) {
    reason = "the header is incomplete";
    return false;
  }

  if (format == "ascii") {
    // For text the check is a count of numbers: each must parse, but its value and the line breaks
    // do not matter. Anything after the last expected number is ignored.
    std::istringstream body(std::string(bytes.begin() + pos, bytes.end()));
    double value = 0.0;
    for (const PlyElement& element : elements) {
      for (unsigned long long i = 0; i < element.Count; ++i) {
        for (const PlyProperty& property : element.Properties) {
          // A scalar takes one number. A list takes its length and then that many: "3 0 1 2" reads
          // the 3 and then three items.
          long long items = 1;
          if (property.CountSize != 0) {
            if (!(body >> value) || value < 0) {
              reason = "the body is incomplete";
              return false;
            }
            items = static_cast<long long>(value);
          }
          for (long long n = 0; n < items; ++n) {
            if (!(body >> value)) {
              reason = "the body is incomplete";
              return false;
            }
          }
        }
      }
    }
    return true;
  }
  if (format != "binary_little_endian" && format != "binary_big_endian") {
    reason = "unknown format: " + format;
    return false;
  }
  const bool bigEndian = format == "binary_big_endian";
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  for (const PlyElement& element : elements) {
    for (unsigned long long i = 0; i < element.Count; ++i) {
      for (const PlyProperty& property : element.Properties) {
        unsigned long long need = static_cast<unsigned long long>(property.Size);
        if (property.CountSize != 0) {
          // pos never passes size, since it moves only after a check like this one, so the
          // subtraction cannot wrap. Testing pos + need against size could overflow instead.
          if (size - pos < static_cast<size_t>(property.CountSize)) {
            reason = "the body is incomplete";
            return false;
          }
          const long long count =
            ReadCount(data + pos, property.CountSize, bigEndian, property.CountSigned);
          pos += property.CountSize;
          if (count < 0) {
            reason = "a negative list length";
            return false;
          }
          // Bytes of the list items: a count of 3 with 4-byte items needs 12. A count has at most
          // four bytes and an item at most eight, so the product fits in 64 bits.
          need = static_cast<unsigned long long>(count) * property.Size;
        }
        if (size - pos < need) {
          reason = "the body is incomplete";
          return false;
        }
        pos += need;
      }
    }
  }
  return true;
}

} // namespace

ruvoOpImporterPLY::ruvoOpImporterPLY(const char* label)
  : ruvoOp(label)
{
  m_OpType = OPTYPE_IMPORTER;
  m_Canundo = true;
}

ruvoOpImporterPLY::~ruvoOpImporterPLY()
{
  ReleaseImported();
}

// Gives back the reference that Import took on each surface with Register, then forgets them. The
// same pointer must be passed to both calls.
void ruvoOpImporterPLY::ReleaseImported()
{
  for (ruvoVMESurface* surface : m_ImportedVmes) {
    surface->UnRegister(this);
  }
  m_ImportedVmes.clear();
}

// Takes over the label and the file names but not the imported surfaces, so the copy has to run
// its own import.
ruvoOp* ruvoOpImporterPLY::Copy()
{
  ruvoOpImporterPLY* copy = ruvoOpImporterPLY::New();
  copy->m_Label = m_Label;
  copy->m_Files = m_Files;
  return copy;
}

bool ruvoOpImporterPLY::Accept(ruvoVME* /*node*/)
{
  return true;
}

// Replaces the whole list. A null name becomes an empty entry, which still counts as a file, so
// OpRun opens no dialog for it.
void ruvoOpImporterPLY::SetFileName(const char* name)
{
  m_Files.clear();
  m_Files.emplace_back(name != nullptr ? name : "");
}

void ruvoOpImporterPLY::AddFileName(const char* name)
{
  m_Files.emplace_back(name != nullptr ? name : "");
}

// Hands out plain pointers without adding references; the operation gives up its own at the next
// Import or on destruction.
void ruvoOpImporterPLY::GetImportedVMEs(std::vector<ruvoVME*>& list)
{
  list.assign(m_ImportedVmes.begin(), m_ImportedVmes.end());
}

void ruvoOpImporterPLY::OpRun()
{
  if (!m_TestMode && m_Files.empty()) {
    std::vector<std::string> chosen;
    ruvoGetOpenMultiFiles(
      ruvoGetLastUserFolder().c_str(), "Polygon File Format (*.ply)|*.ply", chosen, "Open Files");
    m_Files.clear();
    for (const std::string& path : chosen) {
      m_Files.emplace_back(path);
    }
  }
  // Cancel stands when the list is still empty, either because nothing was chosen or because test
  // mode had no names.
  int result = OP_RUN_CANCEL;
  if (!m_Files.empty()) {
    Import();
    result = OP_RUN_OK;
  }
  ruvoEvent event(this, result);
  SendToListener(&event);
}

// Import leaves the surfaces outside the tree; they get their parent here.
void ruvoOpImporterPLY::OpDo()
{
  for (ruvoVMESurface* surface : m_ImportedVmes) {
    surface->ReparentTo(m_Input);
  }
  if (ruvoAbsLogicManager* logic = GetLogicManager()) {
    logic->CameraUpdate();
  }
}

// Taking the surfaces out of the tree leaves m_ImportedVmes and its references as they are, which
// lets a later OpDo attach the same surfaces again.
void ruvoOpImporterPLY::OpUndo()
{
  ruvoAbsLogicManager* logic = GetLogicManager();
  if (logic == nullptr) {
    return;
  }
  for (ruvoVMESurface* surface : m_ImportedVmes) {
    logic->VmeRemove(surface);
  }
  logic->CameraUpdate();
}

// Returns 1 if at least one file gave no surface, else 0. A bad file does not stop the ones after
// it.
int ruvoOpImporterPLY::Import()
{
  ruvoGUIBusyInfo wait("Loading file: ...", m_TestMode ? 1 : 0);

  // Results of an earlier run go first, or a second run would list both sets.
  ReleaseImported();

  int result = 0;
  for (const ruvoString& file : m_Files) {
    const std::string fileName = file.GetCStr();
    auto reader = vtkSmartPointer<vtkPLYReader>::New();
    // The reader is handed over before Update, because its progress events are sent while it runs.
    if (m_Listener != nullptr) {
      ruvoEvent bind(this, PROGRESSBAR_BIND, static_cast<vtkObject*>(reader.Get()));
      m_Listener->OnEvent(&bind);
    }
    ReaderErrors errors;
    auto observer = vtkSmartPointer<vtkCallbackCommand>::New();
    // The observer keeps a bare pointer to this local object, so `errors` has to outlive the
    // Update call.
    observer->SetClientData(&errors);
    observer->SetCallback(&ReaderErrors::Collect);
    reader->AddObserver(vtkCommand::ErrorEvent, observer);
    reader->SetFileName(fileName.c_str());
    std::string reason;
    const bool readable = CheckPlyFile(fileName, reason);
    if (readable) {
      reader->Update();
    }

    ruvoVMESurface* surface = ruvoVMESurface::New();
    // This reference is the one that ReleaseImported returns.
    surface->Register(this);
    // The surface is named after the file without folder and extension: "data/skull.ply" gives
    // "skull".
    surface->SetName(std::filesystem::path(fileName).stem().string().c_str());
    vtkPolyData* polydata = readable ? reader->GetOutput() : nullptr;
    // Four cases count as failure: a refused file, a reader error, no output and an output without
    // points. `reason` is set just in the first, so the message may have one line only.
    if (!readable || !errors.Text.empty() || polydata == nullptr ||
        polydata->GetNumberOfPoints() == 0) {
      std::string message = "No surface read from PLY file: " + fileName + "\n";
      if (!reason.empty()) {
        message += reason + "\n";
      }
      ruvoLogError(kSource, 88, message.c_str());
      result = 1;
    }
    // A refused poly data leaves a surface without data, which the caller
    // finds when it needs the data.
    if (polydata != nullptr) {
      surface->SetData(polydata, 0.0, ruvoVMEGeneric::VME_DETACH_DATA);
    }
    surface->GetTagArray()->SetTag("VME_NATURE", "NATURAL", RUVO_STRING_TAG);
    m_ImportedVmes.push_back(surface);
  }
  return result;
}
