// The volume types: the data each accepts (gray, colour, the base), their
// volume material, and the gray volume's transfer-function request.

#include "ruvoVMEVolumeGray.h"

#include "qxaVolumeMaterial.h"
#include "ruvoAutoPointer.h"
#include "ruvoDataVector.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUIDialogTransferFunction2D.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"
#include "ruvoTextMode.h"
#include "ruvoVMEDataTestSupport.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEOutputVolume.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEVolumeRGB.h"
#include "ruvoViewTestSupport.h"

#include <gtest/gtest.h>

#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>

#include <wx/timer.h>
#include <wx/toplevel.h>

#include <thread>

namespace {

// Adds a further point array filled with 1.0, one tuple for each point. VTK's AddArray does not
// make it the active scalars, so a test can raise the total number of components without touching
// the active array. The point data keeps its own reference after the local one ends.
void AddArray(vtkDataSet* data, const char* name, int components)
{
  vtkNew<vtkFloatArray> array;
  array->SetName(name);
  array->SetNumberOfComponents(components);
  array->SetNumberOfTuples(data->GetNumberOfPoints());
  array->Fill(1.0);
  data->GetPointData()->AddArray(array);
}

// Cancels every transfer-function editor that opens, once its previews are
// shown, and counts them.
struct EditorCloser : wxTimer
{
  // Fires every 10 ms. OnEvent does not return while the modal editor is open, so the closing has
  // to come from a timer served by the dialog's own event loop.
  EditorCloser() { Start(10); }
  ~EditorCloser() override { Stop(); }
  void Notify() override
  {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* editor = dynamic_cast<ruvoGUIDialogTransferFunction2D*>(window);
      // An editor is cancelled only once it is modal and its slice state has reached 2. The
      // comparison with Closing keeps a later tick from counting the same editor twice while it is
      // still in the window list.
      if (editor && editor->IsModal() && editor->GetSliceState() == 2 && editor != Closing) {
        Closing = editor;
        ++Opened;
        wxCommandEvent cancel(wxEVT_BUTTON, 16);
        // Handled at once instead of queued, so the editor has processed the button before the
        // loop goes on.
        editor->GetEventHandler()->ProcessEvent(cancel);
      }
    }
  }
  // The last editor cancelled. It is only compared by address and never dereferenced, since the
  // dialog may be gone by the next tick.
  ruvoGUIDialogTransferFunction2D* Closing = nullptr;
  int Opened = 0;
};

} // namespace

TEST(ruvoVMEVolume, UnstructuredGridsPassTheBaseButNotTheConcreteVolumes)
{
  auto grid = ruvoTestData::Unstructured();
  ruvoAutoPointer<ruvoVMEVolumeGray> gray = ruvoVMEVolumeGray::New();
  ruvoAutoPointer<ruvoVMEVolumeRGB> rgb = ruvoVMEVolumeRGB::New();

  ruvoTestLog log;
  EXPECT_EQ(1, gray->SetData(grid.Get(), 0, 1));
  EXPECT_TRUE(log.Contains("Error in: Source\\VME\\ruvoVMEVolumeGray, line "));
  EXPECT_TRUE(log.Contains(
    "Trying to set the wrong type of data inside a ruvoVMEVolumeGray :vtkUnstructuredGrid"));
  log.Clear();
  // The cast selects the general overload; this type also has overloads for images and rectilinear
  // grids.
  EXPECT_EQ(1, rgb->SetData(static_cast<vtkDataObject*>(grid.Get()), 0, 1));
  EXPECT_TRUE(log.Contains("Error in: Source\\VME\\ruvoVMEVolumeRGB, line "));
  EXPECT_TRUE(log.Contains(
    "Trying to set the wrong type of data inside a ruvoVMEVolumeRGB :vtkUnstructuredGrid"));
  EXPECT_EQ(0, gray->GetDataVector()->GetNumberOfItems());

  // The base takes it, and the volume output hands it out as such.
  log.Clear();
  // The qualified name bypasses the virtual call, so the base's wider test runs on a gray node
  // that has just refused the same grid.
  EXPECT_EQ(0, gray->ruvoVMEVolume::SetData(grid.Get(), 0, 1));
  EXPECT_EQ("", log.Text());
  auto* output = ruvoVMEOutputVolume::SafeDownCast(gray->GetOutput());
  ASSERT_NE(nullptr, output);
  ASSERT_NE(nullptr, output->GetUnstructuredData());
  EXPECT_EQ(1, output->GetUnstructuredData()->GetNumberOfPoints());
  // The volume output has one getter for each kind of data, and the one that does not fit answers
  // null.
  EXPECT_EQ(nullptr, output->GetStructuredData());

  auto polydata = ruvoTestData::Poly(3);
  // The base refuses poly data too. Its message gives the base as the source but still names the
  // node's real type, ruvoVMEVolumeGray.
  EXPECT_EQ(1, gray->ruvoVMEVolume::SetData(polydata.Get(), 0, 1));
  EXPECT_TRUE(log.Contains("Error in: Source\\VME\\ruvoVMEVolume, line "));
  EXPECT_TRUE(
    log.Contains("Trying to set the wrong type of data inside a ruvoVMEVolumeGray :vtkPolyData"));
}

// An importer trying candidate types probes: a refusal then logs nothing,
// on that thread only, and a real caller's refusal logs again afterwards.
TEST(ruvoVMEVolume, RefusalsWhileProbingLogNothing)
{
  auto grid = ruvoTestData::Unstructured();
  auto polydata = ruvoTestData::Poly(3);
  ruvoAutoPointer<ruvoVMEVolumeGray> gray = ruvoVMEVolumeGray::New();
  ruvoAutoPointer<ruvoVMEVolumeRGB> rgb = ruvoVMEVolumeRGB::New();
  ruvoAutoPointer<ruvoVMEMesh> mesh = ruvoVMEMesh::New();
  ruvoTestLog log;
  {
    // Probing lasts as long as this object lives, so the block's braces decide which refusals stay
    // silent.
    ruvoVMEGeneric::Probe probe;
    {
      // Ends before the refusals below. They must still be silent, so the end of an inner probe
      // may not switch off the outer one.
      ruvoVMEGeneric::Probe nested;
    }
    EXPECT_EQ(1, gray->SetData(grid.Get(), 0, 1));
    EXPECT_EQ(1, rgb->SetData(static_cast<vtkDataObject*>(grid.Get()), 0, 1));
    EXPECT_EQ(1, mesh->SetData(polydata.Get(), 0, 1));
    EXPECT_EQ(1, gray->ruvoVMEVolume::SetData(polydata.Get(), 0, 1));
    // Joined inside the block, so the other thread asks while this thread is certainly still
    // probing.
    std::thread other([&] { EXPECT_FALSE(ruvoVMEGeneric::IsProbing()); });
    other.join();
  }
  EXPECT_EQ("", log.Text());
  EXPECT_FALSE(ruvoVMEGeneric::IsProbing());
  // The same two refusals as in the block, now outside it, to show that logging has come back.
  EXPECT_EQ(1, gray->SetData(grid.Get(), 0, 1));
  EXPECT_EQ(1, mesh->SetData(polydata.Get(), 0, 1));
  EXPECT_TRUE(log.Contains("inside a ruvoVMEVolumeGray :vtkUnstructuredGrid")) << log.Text();
  EXPECT_TRUE(log.Contains("inside a VME Mesh :vtkPolyData")) << log.Text();
}

TEST(ruvoVMEVolume, ColourOverloadsCountEveryPointArray)
{
  ruvoAutoPointer<ruvoVMEVolumeRGB> rgb = ruvoVMEVolumeRGB::New();
  // Sets the two ways into SetData side by side: the overloads for images and grids, and the
  // general form for any data object.
  struct Case
  {
    const char* name;
    vtkSmartPointer<vtkDataSet> data;
    bool overloadAccepts;
    bool generalAccepts;
  };
  // The overloads go by the components of all point arrays together, the general form by the
  // active scalars. Here 1 + 2 = 3 passes the overload, but the active array with 1 component
  // fails the general form. With colour plus one more, 3 + 1 = 4 fails the overload while the
  // active 3 pass.
  auto oneAndTwo = ruvoTestData::Image(4, 4, 4, 1);
  AddArray(oneAndTwo, "extra", 2);
  auto threeSingles = ruvoTestData::Image(4, 4, 4, 1);
  // The names have to differ, because VTK replaces an array when another of the same name is
  // added.
  AddArray(threeSingles, "b", 1);
  AddArray(threeSingles, "c", 1);
  auto gridOneAndTwo = ruvoTestData::Grid(1);
  AddArray(gridOneAndTwo, "extra", 2);
  auto colourAndMore = ruvoTestData::Image(4, 4, 4, 3);
  AddArray(colourAndMore, "extra", 1);
  const Case cases[] = {
    { "active 1 + other 2", oneAndTwo, true, false },
    { "three single arrays", threeSingles, true, false },
    { "grid, active 1 + other 2", gridOneAndTwo, true, false },
    { "colour plus one more", colourAndMore, false, true },
    { "colour", ruvoTestData::Image(4, 4, 4, 3), true, true },
    { "no arrays", ruvoTestData::Image(4, 4, 4, 0), false, false },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ruvoTestLog log;
    int overload = 1;
    // The overload is chosen at compile time, so the data must be cast back to its own class
    // first. What is not an image in this table is a rectilinear grid.
    if (auto* image = vtkImageData::SafeDownCast(c.data)) {
      overload = rgb->SetData(image, 0, 1);
    } else {
      overload = rgb->SetData(vtkRectilinearGrid::SafeDownCast(c.data), 0, 1);
    }
    EXPECT_EQ(c.overloadAccepts ? 0 : 1, overload);
    EXPECT_EQ(c.generalAccepts ? 0 : 1,
              rgb->SetData(static_cast<vtkDataObject*>(c.data.Get()), 1, 1));
    // One refusal out of the two calls is enough to leave the message, so it is missing only when
    // both accept.
    EXPECT_EQ(!c.overloadAccepts || !c.generalAccepts, log.Contains("ruvoVMEVolumeRGB :vtk"));
    // The node is shared by all cases, so what one case stored is removed before the next.
    rgb->GetDataVector()->RemoveAllItems();
  }
}

TEST(ruvoVMEVolume, VolumeMaterialIsMadeOnceAndReachesTheOutput)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  root->Initialize();
  ruvoVMEVolumeGray* gray = ruvoVMEVolumeGray::New();
  gray->SetData(ruvoTestData::Image(3, 3, 3).Get(), 0, 0);
  root->AddChild(gray);
  auto* material = qxaVolumeMaterial::SafeDownCast(gray->GetAttribute("VolumeMaterialAttributes"));
  ASSERT_NE(nullptr, material);
  // A volume carries its own kind of material, and joining the tree must not give it the surface
  // kind as well.
  EXPECT_EQ(nullptr, gray->GetAttribute("MaterialAttributes"));
  EXPECT_EQ(material, gray->GetMaterial());
  EXPECT_EQ(material, ruvoVMEOutputVolume::SafeDownCast(gray->GetOutput())->GetMaterial());
  gray->Shutdown();
  ASSERT_EQ(0, gray->Initialize());
  EXPECT_EQ(material, gray->GetAttribute("VolumeMaterialAttributes"));

  // Never initialized: GetMaterial makes it and hands it to the output.
  ruvoAutoPointer<ruvoVMEVolumeRGB> rgb = ruvoVMEVolumeRGB::New();
  // Fetched before the material is made, to show that GetMaterial also reaches an existing output.
  auto* output = ruvoVMEOutputVolume::SafeDownCast(rgb->GetOutput());
  qxaVolumeMaterial* made = rgb->GetMaterial();
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(made, rgb->GetAttribute("VolumeMaterialAttributes"));
  EXPECT_EQ(made, output->GetMaterial());
  EXPECT_EQ(made, rgb->GetMaterial());
}

TEST(ruvoVMEVolume, OnlyTheNodesOwnPanelOpensTheTransferFunctionEditor)
{
  ASSERT_TRUE(ruvoViewTesting::StartGUI());
  // Has to be running before any event is sent: without it, an editor that opened would wait for a
  // user and the test would hang.
  EditorCloser closer;
  ruvoAutoPointer<ruvoVMEVolumeGray> gray = ruvoVMEVolumeGray::New();
  vtkNew<vtkImageData> image;
  image->SetDimensions(4, 4, 4);
  image->AllocateScalars(VTK_SHORT, 1);
  image->GetPointData()->GetScalars()->Fill(10);
  ASSERT_EQ(0, gray->SetData(image, 0));
  ruvoAutoPointer<ruvoVMEVolumeGray> other = ruvoVMEVolumeGray::New();

  // The sender is the node itself, not a panel, and no panel exists yet to match it against.
  ruvoEvent early(gray.GetPointer(), ruvoVMEVolumeGray::ID_TRANSFER_FUNCTION_2D);
  gray->OnEvent(&early); // no panel yet
  EXPECT_EQ(0, closer.Opened);

  ruvoGUI* panel = gray->CreateGui();
  ASSERT_NE(nullptr, panel);
  ruvoGUI* otherPanel = other->CreateGui();
  // Carries the same id as the request that succeeds below, so only the sender can be the reason
  // for ignoring it.
  ruvoEvent fromOther(otherPanel, 13237);
  gray->OnEvent(&fromOther);
  EXPECT_EQ(0, closer.Opened);
  // The reverse case: the right panel with an id one higher.
  ruvoEvent wrongId(panel, 13238);
  gray->OnEvent(&wrongId);
  EXPECT_EQ(0, closer.Opened);
  ruvoEvent request(panel, 13237);
  gray->OnEvent(&request); // returns once the editor is closed
  EXPECT_EQ(1, closer.Opened);

  // The same event that has just opened the editor is sent again, so the text mode alone makes the
  // difference. The mode is reset straight after, as it is not tied to this node and would carry
  // over into later tests.
  ruvoSetTextMode(true);
  gray->OnEvent(&request); // text mode: no dialog
  ruvoSetTextMode(false);
  EXPECT_EQ(1, closer.Opened);
  gray->DeleteGui();
  other->DeleteGui();
}
