#include "ruvoVMEGeneric.h"

#include "ruvoAutoPointer.h"
#include "ruvoDataPipeInterpolatorVTK.h"
#include "ruvoDataVector.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMEOutputVTK.h"

#include <vtkDataSet.h>
#include <vtkSmartPointer.h>

namespace {

// clang-format off
const char* const kGenericIcon[] = {
  "15 15 4 1",
  "  c None",
  ". c #000000",
  "X c #C0C0C0",
  "o c #4F7FBF",
  "               ",
  "  ..........   ",
  "  .XXXXXXXX.   ",
  "  .XooooooX.   ",
  "  .XoXXXXoX.   ",
  "  .XoXooXoX.   ",
  "  .XoXooXoX.   ",
  "  .XoXXXXoX.   ",
  "  .XooooooX.   ",
  "  .XXXXXXXX.   ",
  "  ..........   ",
  "               ",
  "   .  .  .  .  ",
  "               ",
  "               ",
};
// clang-format on

thread_local int g_ProbeDepth = 0;

} // namespace

ruvoVMEGeneric::Probe::Probe()
{
  ++g_ProbeDepth;
}

ruvoVMEGeneric::Probe::~Probe()
{
  --g_ProbeDepth;
}

bool ruvoVMEGeneric::IsProbing()
{
  return g_ProbeDepth > 0;
}

ruvoVMEGeneric::ruvoVMEGeneric()
{
  m_DataVector = ruvoDataVector::New();
  m_DataVector->SetItemTypeName("ruvoVMEItemVTK");
  m_DataVector->SetListener(this);
  SetDataPipe(ruvoDataPipeInterpolatorVTK::New());
}

ruvoVMEGeneric::~ruvoVMEGeneric() = default;

const char* const* ruvoVMEGeneric::GetIcon()
{
  return kGenericIcon;
}

ruvoVMEOutput* ruvoVMEGeneric::GetOutput()
{
  if (m_Output == nullptr) {
    SetOutput(ruvoVMEOutputVTK::New());
  }
  return m_Output;
}

int ruvoVMEGeneric::SetData(vtkDataObject* data, double t, int mode)
{
  vtkDataSet* dataSet = vtkDataSet::SafeDownCast(data);
  // Items hold data sets only; a copy needs something to copy.
  if ((data != nullptr && dataSet == nullptr) || (mode == VME_COPY_DATA && dataSet == nullptr)) {
    return 1;
  }

  ruvoAutoPointer<ruvoVMEItemVTK> item = ruvoVMEItemVTK::New();
  switch (mode) {
    case VME_COPY_DATA: {
      // (A VTK 9 data object cannot bring its producer up to date itself;
      // callers hand over updated data.)
      vtkSmartPointer<vtkDataSet> copy = vtkSmartPointer<vtkDataSet>::Take(dataSet->NewInstance());
      copy->DeepCopy(dataSet);
      item->SetData(copy);
      break;
    }
    case VME_REFERENCE_DATA:
      item->SetData(dataSet);
      break;
    case VME_DETACH_DATA:
      // A VTK 9 data object keeps no link to the filter that made it, so
      // sharing it is all that can be done here.
      item->SetData(dataSet);
      break;
    default:
      break;
  }
  item->SetTimeStamp(t);
  m_DataVector->InsertItem(item);
  Modified();
  return 0;
}
