/*
 * Accepts poly data only when it forms a valid polyline graph. The vtkDataObject overload of
 * SetData sorts out other types and passes poly data to the vtkPolyData overload, which tests it
 * and calls the generic store last. Both refuse with 1, and log the reason unless IsProbing is
 * true, so a probing caller gets the answer without a message.
 */
#include "ruvoVMEPolylineGraph.h"

#include "ruvoLog.h"
#include "ruvoPolylineGraphModel.h"
#include "ruvoUpdateVTKData.h"
#include "ruvoVMEOutputPolyline.h"

#include <vtkCellArray.h>
#include <vtkPolyData.h>

#include <string>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEPolylineGraph";

vtkIdType CellCount(vtkCellArray* cells)
{
  return cells != nullptr ? cells->GetNumberOfCells() : 0;
}

std::string ClassName(vtkDataObject* data)
{
  return data != nullptr ? data->GetClassName() : "NULL";
}

} // namespace

ruvoVMEOutput* ruvoVMEPolylineGraph::GetOutput()
{
  if (m_Output == nullptr) {
    SetOutput(ruvoVMEOutputPolyline::New());
  }
  return m_Output;
}

ruvoString ruvoVMEPolylineGraph::GetVisualPipe()
{
  return ruvoString("ruvoVisualPipePolylineGraph");
}

int ruvoVMEPolylineGraph::SetData(vtkDataObject* data, double t, int mode)
{
  if (vtkPolyData* polydata = vtkPolyData::SafeDownCast(data)) {
    return SetData(polydata, t, mode);
  }
  if (!IsProbing()) {
    const std::string message =
      "Trying to set the wrong type of data inside a ruvoVMEPolylineGraph :" + ClassName(data) +
      "\n";
    ruvoLogError(kSource, __LINE__, message.c_str());
  }
  return 1;
}

int ruvoVMEPolylineGraph::SetData(vtkPolyData* data, double t, int mode)
{
  bool accepted = false;
  if (data != nullptr) {
    ruvoUpdateVTKData(data);
    // The model serves as a validator alone: it is local, and the caller's poly data is what gets
    // stored.
    ruvoPolylineGraphModel model;
    const bool built = model.CopyFromPolydata(data) == 0;
    // The cell tests come first: a polygon is refused without the self-check.
    accepted = CellCount(data->GetPolys()) == 0 && CellCount(data->GetStrips()) == 0 &&
               CellCount(data->GetVerts()) == 0 && built && model.SelfCheck();
  }
  if (!accepted) {
    if (!IsProbing()) {
      const std::string message =
        "Trying to set the wrong type of fata inside a VME Polyline :" + ClassName(data) + "\n";
      ruvoLogError(kSource, __LINE__, message.c_str());
    }
    return 1;
  }
  // The class name is needed here: an unqualified call with a vtkPolyData pointer would select
  // this same overload and recurse without end.
  return ruvoVMEGeneric::SetData(data, t, mode);
}
