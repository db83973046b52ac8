/*
 * Exposes a scalar matrix node's current matrix as row and column counts and as a polyline plotted
 * from its rows or columns. The matrix comes from the node's interpolating data pipe, which is
 * updated before it is read. GetVTKData rebuilds the polyline on each call from the node's
 * settings: each axis takes a matrix series, the point index or the node's time, and one further
 * series becomes the point scalars.
 */
#include "ruvoVMEOutputScalarMatrix.h"

#include "ruvoDataPipeInterpolatorScalarMatrix.h"
#include "ruvoGUI.h"
#include "ruvoVMEItemScalarMatrix.h"
#include "ruvoVMEScalarMatrix.h"

#include <wx/intl.h>

#include <vtkCellArray.h>
#include <vtkDoubleArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <array>
#include <vector>

namespace {

ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}

ruvoDataPipeInterpolatorScalarMatrix* PipeOf(ruvoVME* node)
{
  return node != nullptr ? ruvoDataPipeInterpolatorScalarMatrix::SafeDownCast(node->GetDataPipe())
                         : nullptr;
}

// Row `index` of `m` (orientation 0) or column `index` (orientation 1);
// empty when the index is outside the matrix.
std::vector<double> Series(const vnl_matrix<double>& m, int orientation, int index)
{
  std::vector<double> values;
  // Rejected before the cast, since a negative index would turn into a large unsigned one.
  if (index < 0) {
    return values;
  }
  const unsigned int i = static_cast<unsigned int>(index);
  if (orientation == 1) {
    if (i < m.cols()) {
      values.reserve(m.rows());
      for (unsigned int r = 0; r < m.rows(); ++r) {
        values.push_back(m(r, i));
      }
    }
  } else if (i < m.rows()) {
    values.reserve(m.cols());
    for (unsigned int c = 0; c < m.cols(); ++c) {
      values.push_back(m(i, c));
    }
  }
  return values;
}

} // namespace

ruvoVMEOutputScalarMatrix::ruvoVMEOutputScalarMatrix()
  : m_NumberOfRows("0")
  , m_NumberOfColumns("0")
  , m_Representation(vtkSmartPointer<vtkPolyData>::New())
{
}

ruvoVMEOutputScalarMatrix::~ruvoVMEOutputScalarMatrix() = default;

vnl_matrix<double>& ruvoVMEOutputScalarMatrix::GetScalarData()
{
  ruvoDataPipeInterpolatorScalarMatrix* pipe = PipeOf(m_VME);
  if (pipe == nullptr) {
    // Without a pipe the reference must still refer to something that outlives the call, so an
    // emptied member is returned and the sizes read 0.
    m_Empty.clear();
    return m_Empty;
  }
  pipe->Update();
  return pipe->GetScalarData();
}

vtkDataSet* ruvoVMEOutputScalarMatrix::GetVTKData()
{
  UpdateVTKRepresentation();
  return m_Representation;
}

void ruvoVMEOutputScalarMatrix::UpdateSizeTexts()
{
  const vnl_matrix<double> m = GetScalarData();
  m_NumberOfRows.Printf("%d", static_cast<int>(m.rows()));
  m_NumberOfColumns.Printf("%d", static_cast<int>(m.cols()));
}

void ruvoVMEOutputScalarMatrix::Update()
{
  UpdateSizeTexts();
  if (m_Gui != nullptr) {
    m_Gui->Update();
  }
}

ruvoGUI* ruvoVMEOutputScalarMatrix::CreateGui()
{
  ruvoGUI* gui = ruvoVMEOutput::CreateGui();
  if (m_VME != nullptr && m_VME->GetDataPipe() != nullptr) {
    Update();
  }
  // Run even without a data pipe, when the Update above is skipped, so the labels show 0 instead
  // of older sizes.
  UpdateSizeTexts();
  gui->Label(Tr("Rows:"), &m_NumberOfRows);
  gui->Label(Tr("Columns:"), &m_NumberOfColumns);
  gui->Divider(0);
  return gui;
}

void ruvoVMEOutputScalarMatrix::UpdateVTKRepresentation()
{
  ruvoVMEScalarMatrix* node = ruvoVMEScalarMatrix::SafeDownCast(m_VME);
  ruvoDataPipeInterpolatorScalarMatrix* pipe = PipeOf(m_VME);
  // An early return leaves m_Representation as it was: empty before the first build, otherwise the
  // last polyline.
  if (node == nullptr || pipe == nullptr) {
    return;
  }
  int active = node->GetActiveScalarOnGeometry();
  pipe->Update();
  // Selected for the pipe's time now, so that a first build after new data
  // or a time change does not see a stale (or no) item.
  pipe->UpdateCurrentItem();
  ruvoVMEItemScalarMatrix* item = ruvoVMEItemScalarMatrix::SafeDownCast(pipe->GetCurrentItem());
  if (item == nullptr || item->GetData().rows() * item->GetData().cols() == 0) {
    return;
  }

  const vnl_matrix<double> m = pipe->GetScalarData();
  if (m.rows() * m.cols() == 0) {
    return;
  }
  const int orientation = node->GetScalarArrayOrientation();
  const std::array<int, 3> types = { node->GetScalarTypeForX(),
                                     node->GetScalarTypeForY(),
                                     node->GetScalarTypeForZ() };
  // Type 2 reads a matrix series, and its length sets the number of points: in a 3 x 5 matrix,
  // orientation 0 with id 1 takes row 1 and gives 5 points. Without a type 2 axis n stays 0 and
  // the polyline is empty.
  std::array<std::vector<double>, 3> axes;
  std::size_t n = 0;
  for (int a = 0; a < 3; ++a) {
    if (types[a] != 2) {
      continue;
    }
    const int id = a == 0   ? node->GetScalarIdForX()
                   : a == 1 ? node->GetScalarIdForY()
                            : node->GetScalarIdForZ();
    axes[a] = Series(m, orientation, id);
    n = axes[a].size();
  }
  const double t = node->GetTimeStamp();

  vtkNew<vtkDoubleArray> scalars;
  scalars->SetNumberOfComponents(1);
  scalars->SetNumberOfTuples(static_cast<vtkIdType>(n));
  // SetNumberOfTuples leaves the values unset; the zeros remain when active is negative or its
  // series is shorter than n.
  scalars->Fill(0.0);
  if (active >= 0) {
    const unsigned int count = orientation == 1 ? m.cols() : m.rows();
    // Clamped to the last series and stored back in the node: with 3 rows and orientation 0, 7
    // becomes 2. The matrix is not empty here, so count is at least 1.
    if (static_cast<unsigned int>(active) >= count) {
      active = static_cast<int>(count) - 1;
    }
    node->SetActiveScalarOnGeometry(active);
    const std::vector<double> values = Series(m, orientation, active);
    // Only the values that have a point.
    for (std::size_t i = 0; i < values.size() && i < n; ++i) {
      scalars->SetValue(static_cast<vtkIdType>(i), values[i]);
    }
  }

  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> lines;
  for (std::size_t i = 0; i < n; ++i) {
    // With types 2, 1, 0 for X, Y, Z, a series 7, 8 and time 4, the points are (7, 0, 4) and (8,
    // 1, 4).
    double xyz[3];
    for (int a = 0; a < 3; ++a) {
      if (types[a] == 2) {
        xyz[a] = i < axes[a].size() ? axes[a][i] : 0.0;
      } else if (types[a] == 1) {
        xyz[a] = static_cast<double>(i);
      } else {
        xyz[a] = t;
      }
    }
    points->InsertNextPoint(xyz);
    if (i >= 1) {
      const vtkIdType ids[2] = { static_cast<vtkIdType>(i - 1), static_cast<vtkIdType>(i) };
      lines->InsertNextCell(2, ids);
    }
  }
  m_Representation->SetPoints(points);
  m_Representation->SetLines(lines);
  m_Representation->GetPointData()->SetScalars(scalars);
  m_Representation->Modified();
}
