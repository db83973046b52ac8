#include "appOpSurfaceDensityFromStradwin.h"

#include "ruvoAbsLogicManager.h"
#include "ruvoEvent.h"
#include "ruvoIds.h"
#include "ruvoLog.h"
#include "ruvoTextMode.h"
#include "ruvoUtilities.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMESurface.h"

#include <vtkDoubleArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

const char* const kSource = "Application\\appOpSurfaceDensityFromStradwin";
constexpr long long kHeaderBytes = 256;

// The error box, or the console error block when no box may open.
void ReportError(const std::string& message)
{
  if (ruvoCanShowDialogs()) {
    ruvoShowErrorMessage("%s", message.c_str());
  } else {
    ruvoPrintErrorBlock(message.c_str());
  }
}

// One little-endian IEEE 754 double; false at the end of the file.
bool ReadDouble(std::istream& in, double& value)
{
  unsigned char bytes[8];
  if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
    return false;
  }
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) {
    bits = (bits << 8) | bytes[i];
  }
  std::memcpy(&value, &bits, sizeof value);
  return true;
}

// "1 value", "2 values".
std::string Counted(long long count, const char* noun)
{
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// "a, b or c".
std::string Listed(const std::vector<std::string>& items)
{
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
  }
  return text;
}

// A form of the file: where its values start and how many it holds.
struct Form
{
  const char* name;
  long long start, count;
};

long long Bytes(const Form& form)
{
  return form.start + form.count * 8;
}

// The forms for a surface of `points` points, in the order they are tried:
// the first whose size matches is read.
std::array<Form, 3> Forms(long long points)
{
  return { { { "half form", kHeaderBytes, points / 2 },
             { "full form with header", kHeaderBytes, points },
             { "full form without header", 0, points } } };
}

std::string Described(const Form& form)
{
  return std::string("the ") + form.name + " (" + Counted(form.count, "value") + " from byte " +
         std::to_string(form.start) + ")";
}

std::string FileOf(const std::string& file, long long size)
{
  return "Stradview values file " + file + " of " + Counted(size, "byte");
}

std::string SurfaceOf(long long points)
{
  return "for a surface of " + Counted(points, "point");
}

// The refusal of a size that fits no form, with the sizes that are read.
std::string NoFormText(const std::string& file, long long size, long long points)
{
  const std::array<Form, 3> forms = Forms(points);
  const bool oddSurface = points % 2 != 0;
  std::vector<std::string> sizes;
  for (const Form& form : forms) {
    // A size is read as the first form that has it.
    const Form* first = forms.data();
    while (Bytes(*first) != Bytes(form)) {
      ++first;
    }
    if (first == &form && !(first == &forms[0] && oddSurface)) {
      sizes.push_back(Counted(Bytes(form), "byte") + " (the " + form.name + ")");
    }
  }
  std::string text = "Opened file does not have the right size: the " + FileOf(file, size) +
                     " fits no form " + SurfaceOf(points) +
                     ": its values are read from a file of " + Listed(sizes);
  if (oddSurface) {
    text += "; " + Counted(Bytes(forms[0]), "byte") + ", the size of the half form" +
            (Bytes(forms[2]) == Bytes(forms[0]) ? " and of the full form without header" : "") +
            ", is refused, since the half form needs an even number of points";
  }
  return text;
}

// The refusal of the half form on a surface of an odd number of points,
// whose last point would get no value; `other` is the later form of the
// same size, or null.
std::string OddHalfText(const std::string& file,
                        long long size,
                        long long points,
                        const Form* other)
{
  const long long half = points / 2;
  std::string text =
    "The " + FileOf(file, size) + " is in the half form " + SurfaceOf(points) + ": ";
  if (half == 0) {
    text += "it holds no values and leaves";
  } else if (half == 1) {
    text += "its 1 value reaches points 0 and 1 and leaves";
  } else {
    text += "its " + std::to_string(half) + " values reach points 0 to " +
            std::to_string(2 * half - 1) + " and leave";
  }
  text += " point " + std::to_string(points - 1) +
          " without a value; the half form needs an even number of points";
  if (other != nullptr) {
    // The full form without header: the same values behind a header have
    // a size of their own.
    text += " (the size also fits " + Described(*other) + ", which comes after it); the same " +
            Counted(other->count, "value") + " written in the full form with its " +
            std::to_string(kHeaderBytes) + "-byte header (" +
            Counted(Bytes(Forms(points)[1]), "byte") + ") are read as they are";
  }
  return text;
}

} // namespace

appOpSurfaceDensityFromStradwin::appOpSurfaceDensityFromStradwin(const char* label)
  : ruvoOp(label)
{
}

appOpSurfaceDensityFromStradwin::~appOpSurfaceDensityFromStradwin() = default;

ruvoOp* appOpSurfaceDensityFromStradwin::Copy()
{
  appOpSurfaceDensityFromStradwin* copy = appOpSurfaceDensityFromStradwin::New();
  copy->m_Label = m_Label;
  return copy;
}

bool appOpSurfaceDensityFromStradwin::Accept(ruvoVME* node)
{
  return ruvoVMESurface::SafeDownCast(node) != nullptr;
}

int appOpSurfaceDensityFromStradwin::LoadBinFile()
{
  std::ifstream in(m_FileName.GetCStr(), std::ios::in | std::ios::binary);
  if (!in) {
    ReportError(std::string("Cannot open .bin file: ") + m_FileName.GetCStr());
    return 1;
  }
  in.seekg(0, std::ios::end);
  const long long size = static_cast<long long>(in.tellg());
  in.seekg(0, std::ios::beg);
  if (size < 0 || !in) {
    ReportError(std::string("Cannot open .bin file: ") + m_FileName.GetCStr());
    return 1;
  }

  ruvoVMESurface* surface = ruvoVMESurface::SafeDownCast(m_Input);
  vtkPolyData* polydata =
    surface != nullptr ? vtkPolyData::SafeDownCast(surface->GetOutput()->GetVTKData()) : nullptr;
  if (polydata == nullptr) {
    ruvoLogError(kSource, 92, "The input is not a surface\n");
    return 1;
  }
  const long long points = static_cast<long long>(polydata->GetNumberOfPoints());
  const long long half = points / 2;

  const std::array<Form, 3> forms = Forms(points);
  // 63 or 64 points: the half form and the full form without header fit
  // the same size.
  const Form* read = nullptr;
  const Form* other = nullptr;
  for (const Form& form : forms) {
    if (size != Bytes(form)) {
      continue;
    }
    if (read == nullptr) {
      read = &form;
    } else if (other == nullptr && form.count != read->count) {
      other = &form;
    }
  }
  const std::string file = m_FileName.GetCStr();
  if (read == nullptr) {
    ReportError(NoFormText(file, size, points));
    ruvoLogMessage("Suface inputs point #:%lld, filesize:%lld", points, size);
    return 1;
  }
  const bool halfForm = read == &forms[0];
  // The half form puts each value on two points: on an odd surface it
  // would leave the last point without one.
  if (halfForm && points % 2 != 0) {
    ReportError(OddHalfText(file, size, points, other));
    return 1;
  }
  if (other != nullptr) {
    const std::string text = "The " + FileOf(file, size) + " fits two forms " + SurfaceOf(points) +
                             ": " + Described(*read) + " and " + Described(*other) +
                             "; it is read as the " + read->name;
    ruvoLogWarning(kSource, 110, text.c_str());
  }
  const long long start = read->start;
  ruvoLogMessage("Stradview values file %s read as the %s: %s from byte %lld %s",
                 m_FileName.GetCStr(),
                 read->name,
                 Counted(read->count, "value").c_str(),
                 start,
                 SurfaceOf(points).c_str());

  vtkNew<vtkDoubleArray> values;
  values->SetName("HU");
  values->SetNumberOfComponents(1);
  values->SetNumberOfTuples(points);
  in.seekg(start, std::ios::beg);
  const long long count = read->count;
  for (long long k = 0; k < count; ++k) {
    double value = 0.0;
    if (!ReadDouble(in, value)) {
      ReportError(std::string("Cannot read .bin file: ") + m_FileName.GetCStr());
      return 1;
    }
    values->SetValue(k, value);
    if (halfForm) {
      values->SetValue(half + k, value);
    }
  }

  // Work on a copy so that a refused store leaves the surface as it was.
  vtkNew<vtkPolyData> result;
  result->DeepCopy(polydata);
  // AddArray replaces an array of the same name in its slot, so the active
  // scalars stay what they were.
  result->GetPointData()->AddArray(values);
  result->Modified();
  if (surface->SetData(result.Get(), 0.0, 0) != 0) {
    ruvoLogError(kSource, 131, "The surface refused the data with the \"HU\" values\n");
    return 1;
  }
  if (ruvoAbsLogicManager* logic = GetLogicManager()) {
    logic->VmeVisualModeChanged(surface);
  }
  return 0;
}

void appOpSurfaceDensityFromStradwin::OpRun()
{
  m_FileName = "";
  const std::string chosen =
    ruvoGetOpenFile("", "Stradview bin files (*.bin)|*.bin", "Open File", nullptr);
  std::error_code error;
  int result = OP_RUN_CANCEL;
  if (!chosen.empty() && std::filesystem::is_regular_file(chosen, error)) {
    m_FileName = chosen;
    LoadBinFile();
    result = OP_RUN_OK;
  }
  ruvoEvent event(this, result);
  SendToListener(&event);
}
