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

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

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

  // The forms in the order they are tried; the first whose size matches is
  // read.
  struct Form
  {
    const char* name;
    long long start, count;
  };
  const Form forms[] = { { "half form", kHeaderBytes, half },
                         { "full form with header", kHeaderBytes, points },
                         { "full form without header", 0, points } };
  // 63 or 64 points: the half form and the full form without header fit
  // the same size.
  const Form* read = nullptr;
  const Form* other = nullptr;
  for (const Form& form : forms) {
    if (size != form.start + form.count * 8) {
      continue;
    }
    if (read == nullptr) {
      read = &form;
    } else if (other == nullptr && form.count != read->count) {
      other = &form;
    }
  }
  if (read == nullptr) {
    ReportError("Opened file does not have the right size");
    ruvoLogMessage("Suface inputs point #:%lld, filesize:%lld", points, size);
    return 1;
  }
  const std::string file = m_FileName.GetCStr();
  const auto described = [](const Form& form) {
    return std::string("the ") + form.name + " (" + std::to_string(form.count) +
           " values from byte " + std::to_string(form.start) + ")";
  };
  const bool halfForm = read == &forms[0];
  if (halfForm && points % 2 != 0) {
    // Its values reach points 0 to 2 * half - 1 only.
    std::string text = "The Stradview values file " + file + " of " + std::to_string(size) +
                       " bytes is in the half form for a surface of " + std::to_string(points) +
                       " points: its " + std::to_string(half) + " values reach points 0 to " +
                       std::to_string(2 * half - 1) + " and leave point " +
                       std::to_string(points - 1) +
                       " without a value; the half form needs an even number of points";
    if (other != nullptr) {
      text += " (the size also fits " + described(*other) + ", which comes after it)";
    }
    ReportError(text);
    return 1;
  }
  if (other != nullptr) {
    const std::string text = "The Stradview values file " + file + " of " + std::to_string(size) +
                             " bytes fits two forms for a surface of " + std::to_string(points) +
                             " points: " + described(*read) + " and " + described(*other) +
                             "; it is read as the " + read->name;
    ruvoLogWarning(kSource, 110, text.c_str());
  }
  const long long start = read->start;
  ruvoLogMessage("Stradview values file %s read as the %s: %lld values from byte %lld for "
                 "a surface of %lld points",
                 m_FileName.GetCStr(),
                 read->name,
                 read->count,
                 start,
                 points);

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
