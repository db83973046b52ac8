/*
 * Checks when a custom data pipe calls on a node that computes its own data, and what the prober
 * pipe makes of a surface and a volume. A request for the output's data leads to the node's
 * InternalPreUpdate and, if the pipe has an input, to InternalUpdate; the input is copied to the
 * output only after that, so the node can still fill it. ruvoTestComputedNode counts both calls
 * and can run a function of the test in the second. The prober tests read the distance filter
 * directly to see which settings reached it.
 */
#include "ruvoDataPipeCustom.h"
#include "ruvoAbsMatrixPipe.h"
#include "ruvoDataPipeCustomProber.h"
#include "ruvoDataPipeInterpolatorVTK.h"
#include "ruvoMatrix.h"
#include "ruvoTestLog.h"
#include "ruvoTransform.h"
#include "ruvoVME.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEOutputVTK.h"
#include "vtkRUVODataPipe.h"
#include "vtkRUVODistanceFilter.h"

#include <gtest/gtest.h>

#include <vtkCallbackCommand.h>
#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkImageData.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <functional>
#include <string>
#include <vector>

namespace {
// A node that computes its own data: its pose is a plain transform, its
// output a VTK output, and its update hooks count their calls and may act.
class ruvoTestComputedNode : public ruvoVME
{
public:
  ruvoObjectMacro(ruvoTestComputedNode, ruvoVME);

  // Writes into the transform the output was given in the constructor, so the output follows
  // without being set again.
  void SetMatrix(const ruvoMatrix& matrix) override
  {
    m_Pose->SetMatrix(matrix);
    Modified();
  }
  // The node has no time stamps of its own; clearing makes the list empty whatever the caller
  // passed in.
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override { timeStamps.clear(); }

  int PreUpdateCalls = 0;
  int UpdateCalls = 0;
  // Runs inside InternalUpdate, after the count has gone up. Left empty, it is skipped.
  std::function<void()> OnUpdate;

protected:
  // The pose must exist before the output is given it. Register keeps a reference for the node's
  // lifetime, which the destructor gives back.
  ruvoTestComputedNode()
  {
    m_Pose = ruvoTransform::New();
    m_Pose->Register(this);
    ruvoVMEOutputVTK* output = ruvoVMEOutputVTK::New();
    output->SetTransform(m_Pose);
    SetOutput(output);
  }
  ~ruvoTestComputedNode() override
  {
    // The pipe is let go first, while the pose and the rest of this class are still there.
    SetDataPipe(nullptr);
    m_Pose->UnRegister(this);
  }
  void InternalPreUpdate() override { ++PreUpdateCalls; }
  void InternalUpdate() override
  {
    ++UpdateCalls;
    if (OnUpdate) {
      OnUpdate();
    }
  }

  ruvoTransform* m_Pose = nullptr;
};

// A right triangle in the plane of the given z, with no normals set. Its corners run
// counter-clockwise seen from +z, so its normal is +z, which the distance test relies on.
vtkSmartPointer<vtkPolyData> MakeTriangle(double x, double y, double z)
{
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(x, y, z);
  points->InsertNextPoint(x + 1, y, z);
  points->InsertNextPoint(x, y + 1, z);
  vtkNew<vtkCellArray> polys;
  const vtkIdType ids[3] = { 0, 1, 2 };
  polys->InsertNextCell(3, ids);
  auto poly = vtkSmartPointer<vtkPolyData>::New();
  poly->SetPoints(points);
  poly->SetPolys(polys);
  return poly;
}

// 10 x 4 x 4 points, spacing 1, value 10 i + 2 j + 3 k.
vtkSmartPointer<vtkImageData> MakeVolume()
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(10, 4, 4);
  vtkNew<vtkDoubleArray> scalars;
  scalars->SetNumberOfTuples(160);
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 10; ++i) {
        // Point (2, 1, 1) is stored at 2 + 10 * (1 + 4 * 1) = 52 with the value 20 + 2 + 3 = 25.
        // The density test expects this number.
        scalars->SetValue(i + 10 * (j + 4 * k), 10.0 * i + 2.0 * j + 3.0 * k);
      }
    }
  }
  image->GetPointData()->SetScalars(scalars);
  return image;
}

// Register(nullptr) gives the test its own reference to the node, released in TearDown. Pipe is a
// plain pointer used only while the node is alive.
class ruvoDataPipeCustomTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Node = ruvoTestComputedNode::New();
    Node->Register(nullptr);
    Pipe = ruvoDataPipeCustom::New();
    Node->SetDataPipe(Pipe);
  }
  void TearDown() override { Node->UnRegister(nullptr); }

  ruvoTestComputedNode* Node = nullptr;
  ruvoDataPipeCustom* Pipe = nullptr;
};
} // namespace

// The two requests together lead to one InternalPreUpdate and no InternalUpdate, as there is no
// input the node could compute into.
TEST_F(ruvoDataPipeCustomTest, WithoutInputTheNodeIsNeverAskedToCompute)
{
  EXPECT_EQ(Node->GetOutput()->GetVTKData(), nullptr);
  Pipe->Update();
  EXPECT_EQ(Node->UpdateCalls, 0);
  EXPECT_EQ(Node->PreUpdateCalls, 1);
}

TEST_F(ruvoDataPipeCustomTest, NodeComputesIntoTheInputBeforeTheCopy)
{
  vtkNew<vtkPolyData> data;
  Pipe->SetInput(data);
  // Stays at -1 if the hook never runs or finds no output, which tells those cases from an output
  // that is there but empty.
  vtkIdType outputPointsAtUpdate = -1;
  Node->OnUpdate = [&]() {
    auto triangle = MakeTriangle(1, 2, 3);
    // Fills the very object that was set as input. Replacing the input by another object is a
    // different case, tested further down.
    data->DeepCopy(triangle);
    vtkDataSet* output = vtkDataSet::SafeDownCast(Pipe->GetVTKDataPipe()->GetOutputDataObject(0));
    outputPointsAtUpdate = output ? output->GetNumberOfPoints() : -1;
  };
  vtkDataSet* result = Node->GetOutput()->GetVTKData();
  ASSERT_NE(result, nullptr);
  // While the node computes, the input already has 3 points and the output still 0, so the copy
  // can only come afterwards.
  EXPECT_EQ(outputPointsAtUpdate, 0);
  EXPECT_EQ(result->GetNumberOfPoints(), 3);
  EXPECT_EQ(result->GetNumberOfCells(), 1);
  EXPECT_NE(result, data.GetPointer());
}

// A second request without a change calls neither hook; Modified() on the node makes the next
// request call each of them once more.
TEST_F(ruvoDataPipeCustomTest, UnchangedDataAsksTheNodeOnce)
{
  Pipe->SetInput(MakeTriangle(0, 0, 0));
  Node->GetOutput()->GetVTKData();
  Node->GetOutput()->GetVTKData();
  EXPECT_EQ(Node->PreUpdateCalls, 1);
  EXPECT_EQ(Node->UpdateCalls, 1);

  Node->Modified();
  Node->GetOutput()->GetVTKData();
  EXPECT_EQ(Node->PreUpdateCalls, 2);
  EXPECT_EQ(Node->UpdateCalls, 2);
}

TEST_F(ruvoDataPipeCustomTest, BoundsAreThoseOfTheOutput)
{
  Pipe->SetInput(MakeTriangle(1, 2, 3));
  double bounds[6];
  // No data is requested beforehand, so asking for the bounds must itself bring the output up to
  // date. The triangle is flat, hence 3 for both z limits.
  Node->GetOutput()->GetVMELocalBounds(bounds);
  const double expected[6] = { 1, 2, 2, 3, 3, 3 };
  for (int i = 0; i < 6; ++i) {
    EXPECT_DOUBLE_EQ(bounds[i], expected[i]) << i;
  }
}

TEST_F(ruvoDataPipeCustomTest, FurtherInputsPassThroughAsFurtherOutputs)
{
  Pipe->SetInput(MakeTriangle(0, 0, 0));
  auto volume = MakeVolume();
  Pipe->SetNthInput(1, volume);
  Node->GetOutput()->GetVTKData();
  vtkImageData* second = vtkImageData::SafeDownCast(Pipe->GetVTKDataPipe()->GetOutput(1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetNumberOfPoints(), 160);
  // The same array object on both sides: a further input's scalars are shared with its output, not
  // duplicated.
  EXPECT_EQ(second->GetPointData()->GetScalars(), volume->GetPointData()->GetScalars());
}

TEST_F(ruvoDataPipeCustomTest, InputOfAnotherClassMidUpdateIsReportedAndSkipped)
{
  Pipe->SetInput(MakeTriangle(0, 0, 0));
  auto volume = MakeVolume();
  // The pipe starts its update with a polygon input and finds an image once the node has returned,
  // so the output prepared for polygons no longer fits.
  Node->OnUpdate = [&]() { Pipe->SetInput(volume); };
  std::string reported;
  vtkNew<vtkCallbackCommand> command;
  // For an ErrorEvent, VTK passes the message text as call data. The string set as client data
  // collects it, since a lambda used as a plain function pointer cannot capture anything.
  command->SetCallback([](vtkObject*, unsigned long, void* client, void* call) {
    *static_cast<std::string*>(client) += static_cast<const char*>(call);
  });
  command->SetClientData(&reported);
  Pipe->GetVTKDataPipe()->AddObserver(vtkCommand::ErrorEvent, command);

  Node->GetOutput()->GetVTKData();
  // The text is matched literally, backslashes included, so rewording the message breaks this
  // test.
  EXPECT_NE(reported.find("Source\\VME\\DataPipes\\vtkRUVODataPipe, line 177"), std::string::npos)
    << reported;
  EXPECT_NE(reported.find("vtkRUVODataPipe ("), std::string::npos);
  EXPECT_NE(reported.find("DEBUG: NULL output pointer!"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Prober pipe

namespace {
class ruvoDataPipeCustomProberTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Prober = ruvoTestComputedNode::New();
    Prober->Register(nullptr);
    Pipe = ruvoDataPipeCustomProber::New();
    Pipe->DependOnAbsPoseOn();
    Prober->SetDataPipe(Pipe);

    Surface = ruvoVMEGeneric::New();
    Surface->Register(nullptr);
    // All three corners, (2, 1, 1), (3, 1, 1) and (2, 2, 1), fall on grid points of the volume, so
    // the expected densities can be worked out by hand.
    Surface->SetData(MakeTriangle(2, 1, 1), 0, ruvoVMEGeneric::VME_COPY_DATA);
    Volume = ruvoVMEGeneric::New();
    Volume->Register(nullptr);
    Volume->SetData(MakeVolume(), 0, ruvoVMEGeneric::VME_COPY_DATA);
  }
  void TearDown() override
  {
    // The prober goes first, as its pipe refers to the other two nodes.
    Prober->UnRegister(nullptr);
    Surface->UnRegister(nullptr);
    Volume->UnRegister(nullptr);
  }

  ruvoTestComputedNode* Prober = nullptr;
  ruvoDataPipeCustomProber* Pipe = nullptr;
  ruvoVMEGeneric* Surface = nullptr;
  ruvoVMEGeneric* Volume = nullptr;
};
} // namespace

TEST_F(ruvoDataPipeCustomProberTest, SettersRefuseInvalidValues)
{
  ruvoTestLog log;
  // Valid values are set first, so that a refused call can be seen to leave them in place.
  Pipe->SetMode(1);
  Pipe->SetDistanceMode(0);
  Pipe->SetMaxDistance(3);

  Pipe->SetMode(2);
  EXPECT_EQ(Pipe->GetMode(), 1);
  EXPECT_TRUE(log.Contains("Source\\VME\\DataPipes\\ruvoDataPipeCustomProber, line 196"));
  EXPECT_TRUE(log.Contains("trying to set the map mode to invalid type: allowed types are "
                           "DENSITY_MODE & DISTANCE_MODE"));

  Pipe->SetDistanceMode(-1);
  EXPECT_EQ(Pipe->GetDistanceMode(), 0);
  EXPECT_TRUE(log.Contains("line 247"));
  EXPECT_TRUE(log.Contains("trying to set the map distance mode to invalid type: allowed types "
                           "are DISTANCE_MODE_SCALAR & DISTANCE_MODE_VECTOR"));

  // A refused value must not touch the modification time, or the pipe would run again without
  // cause.
  const vtkMTimeType before = Pipe->GetMTime();
  Pipe->SetMaxDistance(-0.5f);
  EXPECT_EQ(Pipe->GetMaxDistance(), 3.0f);
  EXPECT_TRUE(log.Contains("line 228"));
  EXPECT_TRUE(log.Contains("Bad max distance value."));
  EXPECT_EQ(Pipe->GetMTime(), before);

  // Zero is the smallest distance allowed: it is stored and raises the modification time.
  Pipe->SetMaxDistance(0);
  EXPECT_EQ(Pipe->GetMaxDistance(), 0.0f);
  EXPECT_GT(Pipe->GetMTime(), before);
}

// The pipe keeps the distance settings to itself and passes them to the filter during an update in
// distance mode. After the density request the filter still reads 0 and 10, not the 40 and 3 set
// on the pipe.
TEST_F(ruvoDataPipeCustomProberTest, DistanceSettingsReachTheFilterOnlyInDistanceMode)
{
  Pipe->SetSurface(Surface);
  Pipe->SetVolume(Volume);
  vtkRUVODistanceFilter* filter = Pipe->GetDistanceFilter();

  Pipe->SetMode(ruvoDataPipeCustomProber::DENSITY_MODE);
  Pipe->SetDistanceThreshold(40);
  Pipe->SetMaxDistance(3);
  Pipe->SetDistanceMode(ruvoDataPipeCustomProber::DISTANCE_MODE_VECTOR);
  Prober->GetOutput()->GetVTKData();
  EXPECT_EQ(filter->GetFilterMode(), 2);
  EXPECT_EQ(filter->GetThreshold(), 0.0);
  EXPECT_EQ(filter->GetMaxDistance(), 10.0);

  Pipe->SetMode(ruvoDataPipeCustomProber::DISTANCE_MODE);
  Prober->GetOutput()->GetVTKData();
  EXPECT_EQ(filter->GetFilterMode(), 1);
  EXPECT_EQ(filter->GetThreshold(), 40.0);
  EXPECT_EQ(filter->GetMaxDistance(), 3.0);
  // The filter has its own numbering: the vector mode arrives as 2 and the scalar mode as 1.
  EXPECT_EQ(filter->GetDistanceMode(), 2);

  Pipe->SetDistanceMode(ruvoDataPipeCustomProber::DISTANCE_MODE_SCALAR);
  Prober->GetOutput()->GetVTKData();
  EXPECT_EQ(filter->GetDistanceMode(), 1);
}

TEST_F(ruvoDataPipeCustomProberTest, WithoutVolumeTheFilterHasNoSource)
{
  Pipe->SetVolume(Volume);
  // The source is in place right after SetVolume, before the prober's output has been asked for
  // anything.
  EXPECT_EQ(Pipe->GetDistanceFilter()->GetSource(), Volume->GetOutput()->GetVTKData());
  Pipe->SetSurface(Surface);
  Pipe->SetVolume(nullptr);
  // Silences VTK's messages while the filter runs without a source. The switch holds for the whole
  // process, so it is turned back on straight after.
  vtkObject::GlobalWarningDisplayOff();
  Prober->GetOutput()->GetVTKData();
  vtkObject::GlobalWarningDisplayOn();
  EXPECT_EQ(Pipe->GetDistanceFilter()->GetSource(), nullptr);
}

TEST_F(ruvoDataPipeCustomProberTest, DensityIsSampledAtTheProberPoseInTheVolumeFrame)
{
  Pipe->SetSurface(Surface);
  Pipe->SetVolume(Volume);
  Pipe->SetMode(ruvoDataPipeCustomProber::DENSITY_MODE);

  // Field 10 i + 2 j + 3 k at (2, 1, 1), (3, 1, 1), (2, 2, 1), quantised to
  // the filter's table step.
  struct Case
  {
    double proberX;
    double volumeX;
    double expected[3];
  };
  const Case cases[] = {
    { 0, 0, { 25, 35, 27 } },
    { 1, 0, { 35, 45, 37 } }, // prober moved by +1 in x
    { 1, 1, { 25, 35, 27 } }, // volume moved along with it
  };
  // With the prober at x = 1 the first corner falls on (3, 1, 1) of the volume, giving 30 + 2 + 3
  // = 35. Moving the volume by 1 as well cancels the shift and the value is 25 again.
  for (const Case& c : cases) {
    ruvoMatrix prober;
    prober.GetVTKMatrix()->SetElement(0, 3, c.proberX);
    Prober->SetAbsMatrix(prober);
    ruvoMatrix volume;
    volume.GetVTKMatrix()->SetElement(0, 3, c.volumeX);
    Volume->SetAbsMatrix(volume);

    vtkDataSet* result = Prober->GetOutput()->GetVTKData();
    ASSERT_NE(result, nullptr);
    vtkDataArray* scalars = result->GetPointData()->GetScalars();
    ASSERT_NE(scalars, nullptr);
    EXPECT_STREQ(scalars->GetName(), "DistanceFilterScalars");
    ASSERT_EQ(scalars->GetNumberOfTuples(), 3);
    for (int i = 0; i < 3; ++i) {
      // The tolerance of 0.3 allows for the steps of the filter's table.
      EXPECT_NEAR(scalars->GetTuple1(i), c.expected[i], 0.3) << c.proberX << " " << i;
    }
    // The filter's matrix takes the prober's frame into the volume's. For these pure shifts its x
    // entry is the difference of the two, 1 - 1 = 0 in the last case.
    EXPECT_DOUBLE_EQ(Pipe->GetDistanceFilter()->GetInputMatrix()->GetElement(0, 3),
                     c.proberX - c.volumeX);
  }
}

TEST_F(ruvoDataPipeCustomProberTest, DistanceAlongTheSurfaceNormals)
{
  Pipe->SetSurface(Surface);
  Pipe->SetVolume(Volume);
  Pipe->SetMode(ruvoDataPipeCustomProber::DISTANCE_MODE);
  Pipe->SetDistanceMode(ruvoDataPipeCustomProber::DISTANCE_MODE_SCALAR);
  Pipe->SetDistanceThreshold(10);
  Pipe->SetMaxDistance(5);
  // The triangle's normal is +z; the field grows by 3 per unit of z, and
  // at (2, 1, 1) it is already 25: the start voxel reaches the threshold.
  vtkDataSet* result = Prober->GetOutput()->GetVTKData();
  ASSERT_NE(result, nullptr);
  ASSERT_NE(result->GetPointData()->GetScalars(), nullptr);
  EXPECT_EQ(result->GetPointData()->GetScalars()->GetTuple1(0), -6.0);
  // MakeTriangle sets no normals, so those on the output were worked out on the way.
  EXPECT_NE(result->GetPointData()->GetNormals(), nullptr);
}

TEST_F(ruvoDataPipeCustomProberTest, DeepCopyTakesNodesAndSettings)
{
  Pipe->SetSurface(Surface);
  Pipe->SetVolume(Volume);
  Pipe->SetMode(1);
  Pipe->SetDistanceMode(1);
  Pipe->SetMaxDistance(4);
  Pipe->SetDistanceThreshold(7);
  Pipe->SetHighDensity(600);
  Pipe->SetLowDensity(300);

  ruvoDataPipeCustomProber* copy = ruvoDataPipeCustomProber::SafeDownCast(Pipe->MakeACopy());
  ASSERT_NE(copy, nullptr);
  // The copy names the same node, although that node goes on using Pipe.
  EXPECT_EQ(copy->GetVME(), Prober);
  EXPECT_EQ(copy->GetSurface(), Surface);
  EXPECT_EQ(copy->GetVolume(), Volume);
  EXPECT_EQ(copy->GetMode(), 1);
  EXPECT_EQ(copy->GetDistanceMode(), 1);
  EXPECT_EQ(copy->GetMaxDistance(), 4.0f);
  EXPECT_EQ(copy->GetDistanceThreshold(), 7.0f);
  EXPECT_EQ(copy->GetHighDensity(), 600.0f);
  EXPECT_EQ(copy->GetLowDensity(), 300.0f);
  // The copy was never given to a node, so the test deletes it itself.
  copy->Delete();

  ruvoDataPipeCustom* plain = ruvoDataPipeCustom::New();
  // A plain custom pipe has none of the prober's settings, so the copy is refused with 1.
  EXPECT_EQ(Pipe->DeepCopy(plain), 1);
  plain->Delete();
}
