/*
 * Turns a legacy VTK file into one data object under the input node. Import maps the file and has
 * ruvoVTKLegacyReader check it; that pass either returns a finished grid or leaves the loading to
 * the VTK reader picked by ReaderForKind, whose complaints ScopedReaderMessages gathers. A helper
 * suited to the data set's type then moves an image direction into a pose, drops flat cells from a
 * mixed grid or reverses descending axes, and the candidates are tried in a fixed order. Import
 * fills the candidate members and ReleaseCandidates lets them go, so the latter has to run before
 * each refill and at destruction.
 */
#include "ruvoOpImporterVTK.h"

#include "ruvoEvent.h"
#include "ruvoGUIBusyInfo.h"
#include "ruvoIds.h"
#include "ruvoImporterSupport.h"
#include "ruvoLineBlocks.h"
#include "ruvoLog.h"
#include "ruvoMappedFile.h"
#include "ruvoMatrix.h"
#include "ruvoTagArray.h"
#include "ruvoUtilities.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEImage.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEPolyline.h"
#include "ruvoVMESurface.h"
#include "ruvoVMEVolumeGray.h"
#include "ruvoVMEVolumeRGB.h"
#include "ruvoVTKLegacyReader.h"

#include <vtkCell.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkCellTypes.h>
#include <vtkDataArray.h>
#include <vtkDataReader.h>
#include <vtkGenericCell.h>
#include <vtkIdList.h>
#include <vtkImageData.h>
#include <vtkMatrix3x3.h>
#include <vtkNew.h>
#include <vtkOutputWindow.h>
#include <vtkPointData.h>
#include <vtkPolyDataReader.h>
#include <vtkRectilinearGrid.h>
#include <vtkRectilinearGridReader.h>
#include <vtkSmartPointer.h>

#include <vtkStructuredGridReader.h>
#include <vtkStructuredPointsReader.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>
#include <vtkUnstructuredGridReader.h>
#include <wx/string.h>

#include <array>
#include <filesystem>
#include <string>

namespace {

const char* const kSource = "Source\\Operations\\ruvoOpImporterVTK";

// While it lives, takes the place of VTK's output window and collects the
// errors and warnings VTK reports, which the legacy readers use for short
// or malformed data (some without naming the reader). The console run is
// single-threaded, so the process-wide window may be swapped here.
class ReaderMessages : public vtkOutputWindow
{
public:
  // Returns an object with a reference count of one, which the caller has to take over;
  // ScopedReaderMessages does so with Take. InitializeObjectBase is the step VTK expects after a
  // plain new.
  static ReaderMessages* New()
  {
    auto* o = new ReaderMessages;
    o->InitializeObjectBase();
    return o;
  }
  // Plain text is dropped, so that only errors and warnings make Text() non-empty; Import rejects
  // the file on non-empty text.
  void DisplayText(const char*) override {}
  void DisplayErrorText(const char* text) override { Add(text); }
  void DisplayWarningText(const char* text) override { Add(text); }
  void DisplayGenericWarningText(const char* text) override { Add(text); }

  const std::string& Text() const { return m_Text; }

private:
  // Messages are joined in the order they come, with nothing put between them. The null test
  // matters because appending a null pointer to a std::string is undefined.
  void Add(const char* text)
  {
    if (text != nullptr) {
      m_Text += text;
    }
  }
  std::string m_Text;
};

class ScopedReaderMessages
{
public:
  // The current window is fetched while the members are initialised, before SetInstance in the
  // body replaces it. GetInstance makes a default window when there is none yet, so the destructor
  // has one to put back.
  ScopedReaderMessages()
    : m_Previous(vtkOutputWindow::GetInstance())
    , m_Messages(vtkSmartPointer<ReaderMessages>::Take(ReaderMessages::New()))
  {
    vtkOutputWindow::SetInstance(m_Messages);
  }
  ~ScopedReaderMessages() { vtkOutputWindow::SetInstance(m_Previous); }
  const std::string& Text() const { return m_Messages->Text(); }

  // A copy would put the previous window back a second time, possibly while the original is still
  // collecting.
  ScopedReaderMessages(const ScopedReaderMessages&) = delete;
  ScopedReaderMessages& operator=(const ScopedReaderMessages&) = delete;

private:
  // Held, so that swapping back finds it alive.
  vtkSmartPointer<vtkOutputWindow> m_Previous;
  vtkSmartPointer<ReaderMessages> m_Messages;
};

// The reader for VTK's data-set kind code, or null.
vtkSmartPointer<vtkDataReader> ReaderForKind(int kind)
{
  // The codes are the data object types of vtkType.h, from VTK_POLY_DATA = 0 to
  // VTK_UNSTRUCTURED_GRID = 4, so the cases must not be renumbered.
  switch (kind) {
    case 0:
      return vtkSmartPointer<vtkPolyDataReader>::New();
    case 1:
      return vtkSmartPointer<vtkStructuredPointsReader>::New();
    case 2:
      return vtkSmartPointer<vtkStructuredGridReader>::New();
    case 3:
      return vtkSmartPointer<vtkRectilinearGridReader>::New();
    case 4:
      return vtkSmartPointer<vtkUnstructuredGridReader>::New();
    default:
      return nullptr;
  }
}

// 1 ascending, -1 descending, 0 neither (a single value is ascending).
int AxisOrder(vtkDataArray* coords)
{
  if (coords == nullptr) {
    return 0;
  }
  const vtkIdType n = coords->GetNumberOfTuples();
  // Both flags start true and a pair of neighbours can only clear them. 0, 1, 3 gives 1 and 3, 1,
  // 0 gives -1, while 0, 1, 1 gives 0, because equal neighbours clear both; a NaN does the same.
  // An empty axis counts as ascending.
  bool up = true;
  bool down = true;
  for (vtkIdType i = 1; i < n; ++i) {
    const double a = coords->GetComponent(i - 1, 0);
    const double b = coords->GetComponent(i, 0);
    up = up && b > a;
    down = down && b < a;
  }
  return n <= 1 || up ? 1 : (down ? -1 : 0);
}

// Copies every array of `from` into the same array of `to` with the
// structured index reversed along the flipped axes.
void CopyFlipped(vtkDataSetAttributes* from,
                 vtkDataSetAttributes* to,
                 const int dims[3],
                 const bool flip[3])
{
  // Arrays are paired by index, so `to` must hold the same arrays in the same order;
  // WithAscendingAxes ensures this with a deep copy.
  for (int a = 0; a < from->GetNumberOfArrays(); ++a) {
    vtkAbstractArray* source = from->GetAbstractArray(a);
    vtkAbstractArray* target = to->GetAbstractArray(a);
    // An array whose length does not match the grid is left as it stands in `to`, since the index
    // arithmetic below would run past its end. The cast comes before the products, so that they
    // are formed in vtkIdType rather than int.
    if (source == nullptr || target == nullptr ||
        source->GetNumberOfTuples() != static_cast<vtkIdType>(dims[0]) * dims[1] * dims[2]) {
      continue;
    }
    for (int k = 0; k < dims[2]; ++k) {
      const int sk = flip[2] ? dims[2] - 1 - k : k;
      for (int j = 0; j < dims[1]; ++j) {
        const int sj = flip[1] ? dims[1] - 1 - j : j;
        for (int i = 0; i < dims[0]; ++i) {
          const int si = flip[0] ? dims[0] - 1 - i : i;
          // x runs fastest, then y, then z. With dims 3, 2, 1 and x flipped, the target i = 0, j =
          // 1 is tuple 3 and takes its values from tuple 5, the other end of the same row.
          const vtkIdType dst = (static_cast<vtkIdType>(k) * dims[1] + j) * dims[0] + i;
          const vtkIdType src = (static_cast<vtkIdType>(sk) * dims[1] + sj) * dims[0] + si;
          target->SetTuple(dst, src, source);
        }
      }
    }
  }
}

// A rectilinear grid with every axis ascending: the grid itself when it is
// already so, a reordered copy when an axis descends, null when an axis is
// not monotonic.
vtkSmartPointer<vtkRectilinearGrid> WithAscendingAxes(vtkRectilinearGrid* grid)
{
  vtkDataArray* axes[3] = { grid->GetXCoordinates(),
                            grid->GetYCoordinates(),
                            grid->GetZCoordinates() };
  bool flip[3] = { false, false, false };
  bool any = false;
  for (int a = 0; a < 3; ++a) {
    const int order = AxisOrder(axes[a]);
    // A missing coordinate array ends here as well, because AxisOrder gives 0 for null.
    if (order == 0) {
      return nullptr;
    }
    flip[a] = order < 0;
    any = any || flip[a];
  }
  if (!any) {
    return grid;
  }

  auto result = vtkSmartPointer<vtkRectilinearGrid>::New();
  // The copy must be deep: tuples are read from `grid` while their mirrored places are written in
  // `result`, and shared arrays would be overwritten before they had been read.
  result->DeepCopy(grid);
  int dims[3];
  grid->GetDimensions(dims);
  CopyFlipped(grid->GetPointData(), result->GetPointData(), dims, flip);
  int cellDims[3];
  for (int a = 0; a < 3; ++a) {
    // An axis with n points has n - 1 cells, but a flat axis still counts as one layer: 4 x 3 x 1
    // points make 3 x 2 x 1 cells.
    cellDims[a] = dims[a] > 1 ? dims[a] - 1 : 1;
  }
  CopyFlipped(grid->GetCellData(), result->GetCellData(), cellDims, flip);

  vtkDataArray* resultAxes[3] = { result->GetXCoordinates(),
                                  result->GetYCoordinates(),
                                  result->GetZCoordinates() };
  for (int a = 0; a < 3; ++a) {
    if (!flip[a]) {
      continue;
    }
    // The coordinates are reversed to match the values moved above, so 5, 2, 0 becomes 0, 2, 5 and
    // each value stays at its own position in space.
    const vtkIdType n = axes[a]->GetNumberOfTuples();
    for (vtkIdType i = 0; i < n; ++i) {
      resultAxes[a]->SetComponent(i, 0, axes[a]->GetComponent(n - 1 - i, 0));
    }
  }
  // Writing array elements in place does not change the grid's time stamp, so the change is
  // announced here.
  result->Modified();
  return result;
}

// The grid without its cells that are not three-dimensional (vertices,
// lines, surfaces) when it also holds solids, each cell type left out with
// one warning; their points and every other cell with its cell data stay,
// in order. A grid without solids, or with polyhedra, is the grid itself.
vtkSmartPointer<vtkUnstructuredGrid> WithSolidCellsOnly(vtkUnstructuredGrid* grid,
                                                        const std::string& fileName)
{
  vtkUnsignedCharArray* types = grid->GetCellTypesArray();
  // The result below is built from types and connectivity alone, which would lose the face lists
  // that polyhedra need; such a grid is therefore passed through untouched.
  if (types == nullptr || grid->GetFaces() != nullptr) {
    return grid;
  }
  const vtkIdType cells = types->GetNumberOfValues();
  const unsigned char* type = types->GetPointer(0);
  std::array<vtkIdType, 256> count{};
  for (vtkIdType c = 0; c < cells; ++c) {
    ++count[type[c]];
  }
  std::array<bool, 256> lower{};
  vtkIdType skipped = 0;
  vtkIdType solids = 0;
  for (int t = 0; t < 256; ++t) {
    if (count[t] == 0) {
      continue;
    }
    // The dimension VTK gives the type (an unknown type is none of these).
    vtkSmartPointer<vtkCell> cell =
      vtkSmartPointer<vtkCell>::Take(vtkGenericCell::InstantiateCell(t));
    // For these types `lower` stays false, so their cells are kept, but they do not count as
    // solids either.
    if (cell == nullptr || cell->GetCellType() != t || t == VTK_EMPTY_CELL) {
      continue;
    }
    lower[t] = cell->GetCellDimension() < 3;
    (lower[t] ? skipped : solids) += count[t];
  }
  // A grid made only of triangles or lines is meant to stay whole. Ten tetrahedra with four
  // triangles lose the triangles; four triangles alone come back unchanged.
  if (skipped == 0 || solids == 0) {
    return grid;
  }
  for (int t = 0; t < 256; ++t) {
    if (lower[t]) {
      const char* name = vtkCellTypes::GetClassNameFromTypeId(t);
      const std::string text =
        "VTK file " + fileName + ": cell type " + std::to_string(t) + " (" +
        (name != nullptr ? name : "") + ") is not a three-dimensional solid type; its " +
        std::to_string(count[t]) + (count[t] == 1 ? " cell is" : " cells are") + " skipped";
      ruvoLogWarning(kSource, 240, text.c_str());
    }
  }

  const vtkIdType kept = cells - skipped;
  vtkCellArray* from = grid->GetCells();
  vtkNew<vtkCellArray> to;
  vtkNew<vtkUnsignedCharArray> keptTypes;
  keptTypes->SetNumberOfValues(kept);
  vtkNew<vtkIdList> fromIds;
  vtkNew<vtkIdList> toIds;
  fromIds->SetNumberOfIds(kept);
  toIds->SetNumberOfIds(kept);
  vtkIdType connectivity = 0;
  // Adds up the point ids of the kept cells, so that the new cell array is allocated once at its
  // exact size. Two tetrahedra and a triangle give 2 cells and 4 + 4 = 8 ids.
  for (vtkIdType c = 0; c < cells; ++c) {
    connectivity += lower[type[c]] ? 0 : from->GetCellSize(c);
  }
  to->AllocateExact(kept, connectivity);
  vtkNew<vtkIdList> points;
  vtkIdType k = 0;
  // `c` walks the old cells and `k` the kept ones. For the types triangle, tetrahedron,
  // tetrahedron, fromIds becomes 1, 2 and toIds 0, 1, the pairs by which the cell data is copied
  // below.
  for (vtkIdType c = 0; c < cells; ++c) {
    if (lower[type[c]]) {
      continue;
    }
    from->GetCellAtId(c, points);
    to->InsertNextCell(points);
    keptTypes->SetValue(k, type[c]);
    fromIds->SetId(k, c);
    toIds->SetId(k, k);
    ++k;
  }
  auto result = vtkSmartPointer<vtkUnstructuredGrid>::New();
  // The points are shared and not renumbered, so the copied point ids stay valid even where a
  // point no longer belongs to a cell.
  result->SetPoints(grid->GetPoints());
  result->GetPointData()->ShallowCopy(grid->GetPointData());
  result->GetFieldData()->ShallowCopy(grid->GetFieldData());
  result->SetCells(keptTypes, to);
  vtkCellData* cellData = result->GetCellData();
  // Without this VTK leaves some attributes, such as global ids, out of tuple copies. It has to
  // come before CopyAllocate, which decides which arrays the target gets.
  cellData->CopyAllOn();
  cellData->CopyAllocate(grid->GetCellData(), kept);
  cellData->CopyData(grid->GetCellData(), fromIds, toIds);
  return result;
}

// The comparison is exact, with no tolerance: a direction that is off only by rounding counts as a
// rotation and goes into the pose.
bool IsIdentity(vtkMatrix3x3* m)
{
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      if (m->GetElement(r, c) != (r == c ? 1.0 : 0.0)) {
        return false;
      }
    }
  }
  return true;
}

} // namespace

ruvoOpImporterVTK::ruvoOpImporterVTK(const char* label)
  : ruvoOp(label)
{
  m_OpType = OPTYPE_IMPORTER;
  m_Canundo = true;
  m_FileDir = ruvoGetLastUserFolder();
}

ruvoOpImporterVTK::~ruvoOpImporterVTK()
{
  ReleaseCandidates();
}

// Each release names `this` as the owner, the same one Import passes to Register; the two must
// stay matched.
void ruvoOpImporterVTK::ReleaseCandidates()
{
  ruvoImporterRelease(m_VmeLandmarkCloud, m_Output, this);
  ruvoImporterRelease(m_VmePolyLine, m_Output, this);
  ruvoImporterRelease(m_VmeSurface, m_Output, this);
  ruvoImporterRelease(m_VmeImage, m_Output, this);
  ruvoImporterRelease(m_VmeGrayVol, m_Output, this);
  ruvoImporterRelease(m_VmeRGBVol, m_Output, this);
  ruvoImporterRelease(m_VmeMesh, m_Output, this);
  ruvoImporterRelease(m_VmeGeneric, m_Output, this);
}

void ruvoOpImporterVTK::SetFileName(const char* name)
{
  m_File = name != nullptr ? name : "";
}

ruvoOp* ruvoOpImporterVTK::Copy()
{
  ruvoOpImporterVTK* copy = new ruvoOpImporterVTK(m_Label.GetCStr());
  copy->m_File = m_File;
  return copy;
}

const char** ruvoOpImporterVTK::GetIcon()
{
  return ruvoVTKFileIcon();
}

bool ruvoOpImporterVTK::Accept(ruvoVME* /*node*/)
{
  return true;
}

void ruvoOpImporterVTK::OpStop(int result)
{
  ruvoEvent event(this, result);
  SendToListener(&event);
}

void ruvoOpImporterVTK::OpRun()
{
  // The result of the helper goes straight to OpStop. The callback takes no argument because
  // Import reads the file name from m_File.
  OpStop(ruvoImporterRunOnFile(
    m_File, m_FileDir.GetCStr(), "vtk Data (*.vtk)|*.vtk", "Choose VTK file", m_TestMode, [this] {
      return Import();
    }));
}

// The candidates are made only once a usable data set is at hand, and each failure returns before
// that point, so m_Output is null after a failed run and cannot show the result of an earlier one.
int ruvoOpImporterVTK::Import()
{
  ruvoGUIBusyInfo wait(ruvoImporterTranslate("Loading file: ..."), m_TestMode ? 1 : 0);

  // The release is given m_Output along with each candidate, so it has to run while m_Output still
  // names the previous result, and only then is that cleared.
  ReleaseCandidates();
  m_Output = nullptr;

  const std::string fileName = m_File.GetCStr();
  // One pass over the file: an unstructured grid in the common subset is
  // built on the worker threads; any other file is checked, and VTK's
  // legacy reader of its kind, which trusts the file's counts and cell
  // lists, gets it only when its whole structure holds.
  ruvoVTKLegacyReader::Result parsed;
  {
    // The mapping lasts only for this block and is closed before VTK's reader opens the same file
    // by name.
    const ruvoMappedFile file(fileName.c_str());
    if (file.Data() != nullptr) {
      parsed =
        ruvoVTKLegacyReader::Read(file.Data(), file.Size(), true, ruvoLineBlocks::GetBlockSize());
    } else {
      // Only the reason is set here; the check below counts on a default Result having a non-zero
      // Status.
      parsed.Reason = file.Error();
    }
  }
  if (parsed.Status != 0) {
    const std::string message = "Cannot read VTK file: " + fileName + "\n" + parsed.Reason + "\n";
    ruvoLogError(kSource, 262, message.c_str());
    ruvoImporterReportIOError("Error reading VTK file.", m_TestMode);
    return 1;
  }
  vtkSmartPointer<vtkDataSet> data = parsed.Grid;
  const int kind = parsed.Kind;
  // Made even when the grid is already built: the listener is given the reader in both cases, and
  // a kind outside 0 to 4 stops the import.
  vtkSmartPointer<vtkDataReader> reader = ReaderForKind(kind);
  if (reader == nullptr) {
    const std::string message = "Cannot tell the data-set kind of VTK file: " + fileName + "\n";
    ruvoLogError(kSource, 164, message.c_str());
    return 1;
  }

  // Sent before Update, because the reader does its work there and a later binding would miss the
  // progress. A run may have no listener.
  if (m_Listener != nullptr) {
    ruvoEvent bind(this, PROGRESSBAR_BIND, static_cast<vtkObject*>(reader.Get()));
    m_Listener->OnEvent(&bind);
  }

  std::string errors;
  if (data == nullptr) {
    {
      // The inner block gives VTK its own window back as soon as the read is over. The text is
      // copied out first, since it belongs to the collector.
      ScopedReaderMessages messages;
      reader->SetFileName(fileName.c_str());
      reader->Update();
      errors = messages.Text();
    }
    data = reader->GetNumberOfOutputPorts() > 0
             ? vtkDataSet::SafeDownCast(reader->GetOutputDataObject(0))
             : nullptr;
    // Where the structure held up to data VTK does not read, what VTK
    // reports is its stop there.
    if (!parsed.LeftOut.empty()) {
      errors.clear();
    }
  }
  // Without a data set the import fails below, so a warning about parts left out would mislead.
  if (data != nullptr && !parsed.LeftOut.empty()) {
    ruvoLogWarning(kSource, 266, ("VTK file " + fileName + ": " + parsed.LeftOut).c_str());
  }
  // A data set that came with VTK errors is refused as a whole, even if part of it was read.
  if (data != nullptr && errors.empty()) {
    // Geometry the data objects cannot hold as it is: an image direction
    // becomes the pose, descending rectilinear axes are reordered.
    double pose[16];
    ruvoMatrix::Identity(pose);
    bool rotated = false;
    if (vtkImageData* image = vtkImageData::SafeDownCast(data)) {
      vtkMatrix3x3* direction = image->GetDirectionMatrix();
      if (direction != nullptr && !IsIdentity(direction)) {
        auto copy = vtkSmartPointer<vtkImageData>::New();
        copy->DeepCopy(image);
        double inverse[9];
        // VTK places a sample at origin + D * offset, whereas the pose gives D * (local + offset),
        // so local must be the inverse of D times the origin. For a quarter turn about z and the
        // origin (10, 0, 0), local is (0, -10, 0), which the pose turns back into (10, 0, 0). The
        // pose therefore needs no translation.
        vtkMatrix3x3::Invert(direction->GetData(), inverse);
        double origin[3];
        image->GetOrigin(origin);
        double local[3];
        for (int r = 0; r < 3; ++r) {
          local[r] = inverse[3 * r] * origin[0] + inverse[3 * r + 1] * origin[1] +
                     inverse[3 * r + 2] * origin[2];
          for (int c = 0; c < 3; ++c) {
            pose[4 * r + c] = direction->GetElement(r, c);
          }
        }
        copy->SetOrigin(local);
        // The direction now lives in the pose; left in the image as well, it would be applied
        // twice.
        copy->SetDirectionMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1);
        data = copy;
        rotated = true;
      }
    } else if (vtkUnstructuredGrid* mesh = vtkUnstructuredGrid::SafeDownCast(data)) {
      data = WithSolidCellsOnly(mesh, fileName);
    } else if (vtkRectilinearGrid* grid = vtkRectilinearGrid::SafeDownCast(data)) {
      vtkSmartPointer<vtkRectilinearGrid> ordered = WithAscendingAxes(grid);
      // Clearing `data` skips the candidates and leads to the common failure report at the end,
      // with this reason in it.
      if (ordered == nullptr) {
        errors = "A rectilinear axis is not monotonic";
        data = nullptr;
      } else {
        data = ordered;
      }
    }
    if (data != nullptr) {
      // Only the last extension is cut: "a.b.vtk" gives "a.b".
      const std::string name = std::filesystem::path(fileName).stem().string();

      m_VmeLandmarkCloud = ruvoVMELandmarkCloud::New();
      m_VmePolyLine = ruvoVMEPolyline::New();
      m_VmeSurface = ruvoVMESurface::New();
      m_VmeImage = ruvoVMEImage::New();
      m_VmeGrayVol = ruvoVMEVolumeGray::New();
      m_VmeRGBVol = ruvoVMEVolumeRGB::New();
      m_VmeMesh = ruvoVMEMesh::New();
      m_VmeGeneric = ruvoVMEGeneric::New();
      // The array order is the order of preference, so moving an entry can change which type a
      // file becomes. The generic object is left out because it is used only after all of these
      // refuse.
      ruvoVMEGeneric* typed[] = { m_VmeLandmarkCloud, m_VmePolyLine, m_VmeSurface, m_VmeImage,
                                  m_VmeGrayVol,       m_VmeRGBVol,   m_VmeMesh };
      for (ruvoVMEGeneric* candidate : typed) {
        candidate->Register(this);
      }
      m_VmeGeneric->Register(this);

      // The first typed candidate that accepts the data set; the generic
      // data object takes what none accepts. Refusals are no errors here.
      {
        // The probe ends with this block, so the generic SetData below runs without it.
        ruvoVMEGeneric::Probe probe;
        for (ruvoVMEGeneric* candidate : typed) {
          if (candidate->SetData(data, 0.0, ruvoVMEGeneric::VME_DETACH_DATA) == 0) {
            m_Output = candidate;
            break;
          }
        }
      }
      if (m_Output == nullptr) {
        m_VmeGeneric->SetData(data, 0.0, ruvoVMEGeneric::VME_DETACH_DATA);
        m_Output = m_VmeGeneric;
      } else if (m_Output == m_VmeLandmarkCloud) {
        m_VmeLandmarkCloud->Open();
      }

      m_Output->GetTagArray()->SetTag("VME_NATURE", "NATURAL", RUVO_STRING_TAG);
      m_Output->ReparentTo(m_Input);
      // Done after ReparentTo, so that the absolute pose is set with the final parent in place.
      if (rotated) {
        ruvoMatrix matrix;
        for (int i = 0; i < 16; ++i) {
          matrix.GetElements()[i] = pose[i];
        }
        // The elements were written straight through a pointer, so the matrix has to be told that
        // it changed.
        matrix.Modified();
        m_Output->SetAbsMatrix(matrix);
      }
      m_Output->SetName(name.c_str());
      return 0;
    }
  }

  // Reached when there is no data set, when VTK reported errors or when an axis was refused. In
  // the first case there may be no further text, and the log then names only the file.
  std::string message = "Cannot read VTK file: " + fileName + "\n";
  if (!errors.empty()) {
    message += errors + "\n";
  }
  ruvoLogError(kSource, 213, message.c_str());
  ruvoImporterReportIOError("Error reading VTK file.", m_TestMode);
  return 1;
}
