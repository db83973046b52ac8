/*
 * Checks a VTK source that hands data sets on as shallow copies and reports its pipeline passes to
 * a data pipe. In the information pass it sends a pre-update event, during which the pipe may
 * still supply inputs, and once data has been copied it sends an update event. The pipe answers
 * through its PreExecute and Execute hooks, which the recording pipe counts and lets a test fill
 * in. The source's modification time follows the pipe, so changing the pipe makes filters
 * downstream run again. The fixture connects a fresh pair for each of its tests, and the last test
 * manages its own source to check lifetimes.
 */
#include "vtkRUVODataPipe.h"
#include "ruvoDataPipe.h"
#include "ruvoEventBase.h"
#include "ruvoIds.h"

#include <gtest/gtest.h>

#include <vtkAlgorithmOutput.h>
#include <vtkCallbackCommand.h>
#include <vtkCleanPolyData.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>
#include <vtkWeakPointer.h>

#include <functional>
#include <vector>

namespace {
// A data pipe that records the events its VTK source sends and can act in
// its hooks.
class ruvoRecordingPipe : public ruvoDataPipe
{
public:
  ruvoObjectMacro(ruvoRecordingPipe, ruvoDataPipe);

  void OnEvent(ruvoEventBase* event) override
  {
    // Recorded before the base class handles the event, so the lists keep the order of arrival
    // even if a hook causes further events. Entry i of the three lists describes the same event.
    Events.push_back(event->GetId());
    Senders.push_back(event->GetSender());
    Channels.push_back(event->GetChannel());
    ruvoDataPipe::OnEvent(event);
  }

  std::vector<int> Events;
  std::vector<void*> Senders;
  std::vector<int> Channels;
  int PreExecuteCalls = 0;
  int ExecuteCalls = 0;
  std::function<void()> OnPreExecute;
  std::function<void()> OnExecute;

protected:
  void PreExecute() override
  {
    ++PreExecuteCalls;
    // The hook is optional, and calling an empty std::function would throw.
    if (OnPreExecute) {
      OnPreExecute();
    }
  }
  void Execute() override
  {
    ++ExecuteCalls;
    if (OnExecute) {
      OnExecute();
    }
  }
};

// Returns poly data with points but no cells, which is enough for tests that compare point counts.
// The data set keeps its own reference on the points after the local one is gone.
vtkSmartPointer<vtkPolyData> MakePoints(int count)
{
  vtkNew<vtkPoints> points;
  for (int i = 0; i < count; ++i) {
    points->InsertNextPoint(i, 2.0 * i, 0.5);
  }
  auto poly = vtkSmartPointer<vtkPolyData>::New();
  poly->SetPoints(points);
  return poly;
}

int Count(const std::vector<int>& events, int id)
{
  int n = 0;
  for (int e : events) {
    n += e == id ? 1 : 0;
  }
  return n;
}

class vtkRUVODataPipeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Both objects start with one reference held by the fixture, which TearDown gives back.
    Pipe = ruvoRecordingPipe::New();
    Source = vtkRUVODataPipe::New();
    Source->SetDataPipe(Pipe);
    // As binding to a node does.
    Pipe->Modified();
  }
  void TearDown() override
  {
    // The source goes first, while the pipe it was given still exists.
    Source->Delete();
    Pipe->Delete();
  }

  ruvoRecordingPipe* Pipe = nullptr;
  vtkRUVODataPipe* Source = nullptr;
};
} // namespace

TEST_F(vtkRUVODataPipeTest, OutputIsShallowCopyOfInputOfTheSameClass)
{
  auto input = MakePoints(5);
  Source->SetInput(input);
  Source->Update();

  vtkPolyData* output = vtkPolyData::SafeDownCast(Source->GetOutput());
  ASSERT_NE(output, nullptr);
  EXPECT_NE(output, input.GetPointer());
  // A separate data set object sharing the very same points is what makes the copy shallow.
  EXPECT_EQ(output->GetPoints(), input->GetPoints());
  EXPECT_EQ(output->GetNumberOfPoints(), 5);

  // A change of the input is picked up by the next update.
  input->GetPoints()->InsertNextPoint(9, 9, 9);
  // Inserting a point does not change the modification time, so without this call the pipeline
  // would see nothing new and keep the five points.
  input->Modified();
  Source->Update();
  EXPECT_EQ(Source->GetOutput()->GetNumberOfPoints(), 6);

  // An input of another class gets an output of its class.
  vtkNew<vtkUnstructuredGrid> grid;
  grid->SetPoints(input->GetPoints());
  // The output object has to be replaced here, since poly data cannot hold a copy of an
  // unstructured grid. It is looked up again afterwards instead of using the earlier pointer.
  Source->SetInput(grid);
  Source->Update();
  EXPECT_TRUE(Source->GetOutput()->IsA("vtkUnstructuredGrid"));
}

TEST_F(vtkRUVODataPipeTest, WithoutInputThereIsNoOutputAndNoUpdateEvent)
{
  Source->UpdateInformation();
  Source->Update();
  EXPECT_EQ(Source->GetOutput(), nullptr);
  // An index beyond the existing outputs gives null as well.
  EXPECT_EQ(Source->GetOutput(3), nullptr);
  EXPECT_EQ(Count(Pipe->Events, VME_OUTPUT_DATA_UPDATE), 0);
  // The pre-update is announced even with no input, because that is the pipe's chance to provide
  // one. The number of information passes is left open, hence at least one.
  EXPECT_GE(Count(Pipe->Events, VME_OUTPUT_DATA_PREUPDATE), 1);
  EXPECT_EQ(Pipe->ExecuteCalls, 0);
}

TEST_F(vtkRUVODataPipeTest, EventsComeFromTheSourceOnTheUpChannel)
{
  Source->SetInput(MakePoints(2));
  Source->Update();
  ASSERT_FALSE(Pipe->Events.empty());
  for (std::size_t i = 0; i < Pipe->Events.size(); ++i) {
    // The event stores its sender as an untyped pointer, so the source is converted the same way
    // for the comparison.
    EXPECT_EQ(Pipe->Senders[i], static_cast<void*>(Source));
    EXPECT_EQ(Pipe->Channels[i], MCH_UP);
  }
  EXPECT_EQ(Pipe->Events.front(), VME_OUTPUT_DATA_PREUPDATE);
  // One update with new data reports exactly one copy.
  EXPECT_EQ(Count(Pipe->Events, VME_OUTPUT_DATA_UPDATE), 1);
}

TEST_F(vtkRUVODataPipeTest, PreUpdateRunsTheHookOnlyWhenThePipeChanged)
{
  Source->SetInput(MakePoints(2));
  Source->UpdateInformation();
  Source->UpdateInformation();
  // The second pass sends its event too, but the pipe has not changed in between and skips the
  // hook.
  EXPECT_EQ(Pipe->PreExecuteCalls, 1);
  EXPECT_GE(Count(Pipe->Events, VME_OUTPUT_DATA_PREUPDATE), 2);

  // A new time stamp counts as a change of the pipe and brings the hook back.
  Pipe->SetTimeStamp(4.0);
  Source->UpdateInformation();
  EXPECT_EQ(Pipe->PreExecuteCalls, 2);
}

TEST_F(vtkRUVODataPipeTest, ItemPipeHearsTheUpdateAfterTheCopy)
{
  auto input = MakePoints(4);
  Source->SetInput(input);
  // Stays at -1 if the hook does not run or finds no output, so neither can pass for a real count.
  vtkIdType seen = -1;
  Pipe->OnExecute = [&]() {
    vtkDataSet* output = vtkDataSet::SafeDownCast(Source->GetOutputDataObject(0));
    seen = output ? output->GetNumberOfPoints() : -1;
  };
  Source->Update();
  EXPECT_EQ(seen, 4);
}

TEST_F(vtkRUVODataPipeTest, ChangedPipeMakesADownstreamFilterRunAgain)
{
  Source->SetInput(MakePoints(3));
  vtkNew<vtkCleanPolyData> consumer;
  consumer->SetInputConnection(Source->GetOutputPort());
  // Updating the filter pulls the source through both passes, so each hook runs once.
  consumer->Update();
  EXPECT_EQ(Pipe->PreExecuteCalls, 1);
  EXPECT_EQ(Pipe->ExecuteCalls, 1);

  // Nothing changed: the pipeline does not execute the source again.
  consumer->Update();
  EXPECT_EQ(Pipe->ExecuteCalls, 1);

  // The filter notices this through the source, whose modification time includes the pipe's.
  Pipe->Modified();
  consumer->Update();
  EXPECT_EQ(Pipe->PreExecuteCalls, 2);
  EXPECT_EQ(Pipe->ExecuteCalls, 2);
}

TEST_F(vtkRUVODataPipeTest, NthInputBecomesNthOutputWithItsExtent)
{
  auto points = MakePoints(3);
  vtkNew<vtkImageData> image;
  image->SetDimensions(4, 5, 6);
  image->SetSpacing(0.5, 1, 2);
  image->AllocateScalars(VTK_SHORT, 1);
  Source->SetNthInput(0, points);
  // Slot 1 is skipped on purpose. The number of inputs is the highest slot plus one, so it is 3,
  // and the gap keeps output 2 matched to input 2.
  Source->SetNthInput(2, image);
  EXPECT_EQ(Source->GetNumberOfInputs(), 3);
  Source->Update();

  EXPECT_TRUE(Source->GetOutput(0)->IsA("vtkPolyData"));
  EXPECT_EQ(Source->GetOutput(1), nullptr);
  vtkImageData* output = vtkImageData::SafeDownCast(Source->GetOutput(2));
  ASSERT_NE(output, nullptr);
  int dims[3];
  output->GetDimensions(dims);
  // The dimensions must arrive complete, which for an image relies on its extent being passed
  // along with the data.
  EXPECT_EQ(dims[0], 4);
  EXPECT_EQ(dims[1], 5);
  EXPECT_EQ(dims[2], 6);
  EXPECT_DOUBLE_EQ(output->GetSpacing()[2], 2.0);
}

TEST_F(vtkRUVODataPipeTest, InputsHandedOverDuringThePreUpdateAreUsed)
{
  auto first = MakePoints(7);
  vtkNew<vtkImageData> second;
  second->SetDimensions(2, 2, 2);
  second->AllocateScalars(VTK_FLOAT, 1);
  // No input is set before the update, so both outputs below can come only from this hook. Inputs
  // added during the information pass have to take effect in the same update.
  Pipe->OnPreExecute = [&]() {
    Source->SetNthInput(0, first);
    Source->SetNthInput(1, second);
  };
  // The hook runs inside the information pass, as an item pipe's does.
  Source->Update();
  ASSERT_NE(Source->GetOutput(0), nullptr);
  EXPECT_EQ(Source->GetOutput(0)->GetNumberOfPoints(), 7);
  ASSERT_NE(Source->GetOutput(1), nullptr);
  // 2 * 2 * 2 = 8 points.
  EXPECT_EQ(Source->GetOutput(1)->GetNumberOfPoints(), 8);
}

TEST_F(vtkRUVODataPipeTest, RemovingInputsAndOutputsLeavesHandedOutDataAlone)
{
  Source->SetInput(MakePoints(5));
  Source->Update();
  // The smart pointer keeps the data set alive after the source has dropped it.
  vtkSmartPointer<vtkDataSet> kept = Source->GetOutput();
  Source->RemoveAllInputsAndOutputs();

  EXPECT_EQ(Source->GetNumberOfInputs(), 0);
  EXPECT_EQ(Source->GetOutput(), nullptr);
  EXPECT_EQ(kept->GetNumberOfPoints(), 5);

  // A new input gets a new output; the old one no longer follows.
  Source->SetInput(MakePoints(2));
  Source->Update();
  ASSERT_NE(Source->GetOutput(), nullptr);
  // Comparing addresses is meaningful because the kept data set still exists, so its address
  // cannot have been reused.
  EXPECT_NE(Source->GetOutput(), kept.GetPointer());
  EXPECT_EQ(kept->GetNumberOfPoints(), 5);
}

TEST_F(vtkRUVODataPipeTest, ModificationTimeFollowsTheDataPipe)
{
  const vtkMTimeType before = Source->GetMTime();
  Pipe->Modified();
  EXPECT_GT(Source->GetMTime(), before);
  // The source reports a time at least as late as the pipe's, although nothing was called on the
  // source itself.
  EXPECT_GE(Source->GetMTime(), Pipe->GetMTime());
}

// An empty slot below a used one is filled with a placeholder producer, so that connection numbers
// match slot numbers. This checks that deleting the source frees both the placeholder and the real
// producer.
TEST(vtkRUVODataPipeLifetime, SourceTakesThePlaceholderOfItsEmptySlotsAlong)
{
  struct Case
  {
    const char* name;
    bool updated;
  };
  // Both states are tested because an update makes the pipeline create further objects that could
  // hold references.
  const Case cases[] = { { "never updated", false }, { "updated", true } };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vtkRUVODataPipe* source = vtkRUVODataPipe::New();
    source->SetNthInput(1, MakePoints(2)); // slot 0 stays empty
    // Weak pointers add no reference and turn null when their object is destroyed, so they can be
    // tested after the source is gone.
    vtkWeakPointer<vtkAlgorithm> placeholder = source->GetInputConnection(0, 0)->GetProducer();
    vtkWeakPointer<vtkAlgorithm> producer = source->GetInputConnection(0, 1)->GetProducer();
    ASSERT_NE(placeholder, nullptr);
    if (c.updated) {
      source->Update();
    }
    source->Delete();
    EXPECT_EQ(producer, nullptr);
    EXPECT_EQ(placeholder, nullptr);
  }
}
