/*
 * Passes each data set connected to the single input port through to the output port of the same
 * index, and turns pipeline passes into events for the data pipe it serves. Empty slots are filled
 * by one shared placeholder producer, which the accessors hide again as null. A pull through
 * Update or UpdateInformation sends the pre-update event itself; a pull from a downstream filter
 * sends it in ComputePipelineMTime. Two flags, m_PreUpdateSent and m_InRequest, keep that event
 * from being sent twice and stop event handlers from re-entering the pipeline.
 */
#include "vtkRUVODataPipe.h"

#include "vtkRUVOPipelineSupport.h"

#include "ruvoDataPipe.h"
#include "ruvoEventBase.h"
#include "ruvoIds.h"

#include <vtkAlgorithmOutput.h>
#include <vtkDataObject.h>
#include <vtkDataObjectTypes.h>
#include <vtkDataSet.h>
#include <vtkExecutive.h>
#include <vtkGarbageCollector.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkObjectFactory.h>
#include <vtkPolyData.h>
#include <vtkStreamingDemandDrivenPipeline.h>
#include <vtkTrivialProducer.h>

#include <algorithm>
#include <cstring>
#include <sstream>

vtkObjectFactoryNewMacro(vtkRUVODataPipe);

namespace {
// Restores a flag when leaving a scope.
class FlagGuard
{
public:
  FlagGuard(bool& flag, bool value)
    : m_Flag(flag)
    , m_Old(flag)
  {
    // The old value was taken in the initializer list, before this write, so nested guards on one
    // flag unwind to the value the outer scope had set.
    m_Flag = value;
  }
  ~FlagGuard() { m_Flag = m_Old; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

private:
  bool& m_Flag;
  bool m_Old;
};

// Copies one information entry, or removes it when the input has none.
template<class Key>
void CopyOrRemove(vtkInformation* to, vtkInformation* from, Key* key)
{
  if (from != nullptr && from->Has(key)) {
    to->CopyEntry(from, key);
  } else {
    // Output information outlives a single pass, so an entry left by an earlier input would
    // otherwise still describe the new one.
    to->Remove(key);
  }
}
} // namespace

vtkRUVODataPipe::vtkRUVODataPipe()
{
  m_EmptySlot = vtkTrivialProducer::New();
  vtkPolyData* empty = vtkPolyData::New();
  m_EmptySlot->SetOutput(empty);
  // The producer holds its own reference to the empty poly data, so the local one is given up
  // here.
  empty->Delete();
  SetNumberOfInputPorts(1);
  SetNumberOfOutputPorts(1);
}

vtkRUVODataPipe::~vtkRUVODataPipe()
{
  m_DataPipe = nullptr;
  // Null when the garbage collector has already let go of the placeholder;
  // the connections hold its producer as long as they need it.
  if (vtkTrivialProducer* slot = m_EmptySlot) {
    m_EmptySlot = nullptr;
    slot->UnRegister(this);
  }
}

void vtkRUVODataPipe::ReportReferences(vtkGarbageCollector* collector)
{
  Superclass::ReportReferences(collector);
  // Connected empty slots make the placeholder part of this source's
  // reference graph.
  vtkGarbageCollectorReport(collector, m_EmptySlot, "EmptySlot");
}

void vtkRUVODataPipe::PrintSelf(ostream& os, vtkIndent indent)
{
  Superclass::PrintSelf(os, indent);
  os << indent << "DataPipe: " << static_cast<void*>(m_DataPipe) << "\n";
}

int vtkRUVODataPipe::FillInputPortInformation(int, vtkInformation* info)
{
  info->Set(vtkAlgorithm::INPUT_REQUIRED_DATA_TYPE(), "vtkDataSet");
  // Optional lets the source execute with nothing connected; repeatable lets port 0 carry many
  // connections, which serve as the numbered input slots.
  info->Set(vtkAlgorithm::INPUT_IS_OPTIONAL(), 1);
  info->Set(vtkAlgorithm::INPUT_IS_REPEATABLE(), 1);
  return 1;
}

int vtkRUVODataPipe::FillOutputPortInformation(int, vtkInformation* info)
{
  // Only the abstract type is declared, because the concrete class is not known until
  // RequestDataObject sees the input.
  info->Set(vtkDataObject::DATA_TYPE_NAME(), "vtkDataSet");
  return 1;
}

// ---------------------------------------------------------------------------
// Inputs

int vtkRUVODataPipe::GetNumberOfInputs()
{
  return GetNumberOfInputConnections(0);
}

vtkDataSet* vtkRUVODataPipe::GetNthInput(int num)
{
  // The range test comes first, so IsEmptySlot is asked only about connections that exist. The
  // placeholder is reported as null, never as a data set.
  if (num < 0 || num >= GetNumberOfInputs() || IsEmptySlot(num)) {
    return nullptr;
  }
  return vtkDataSet::SafeDownCast(GetInputDataObject(0, num));
}

bool vtkRUVODataPipe::IsEmptySlot(int num)
{
  vtkAlgorithmOutput* connection = GetInputConnection(0, num);
  // The producer's identity decides, not the content: a real input without any points still counts
  // as an input.
  return connection == nullptr || connection->GetProducer() == m_EmptySlot;
}

bool vtkRUVODataPipe::HasInput()
{
  const int count = GetNumberOfInputs();
  for (int i = 0; i < count; ++i) {
    if (!IsEmptySlot(i)) {
      return true;
    }
  }
  return false;
}

void vtkRUVODataPipe::SetNthInput(int num, vtkDataSet* input)
{
  if (num < 0) {
    return;
  }
  if (input == nullptr) {
    SetNthInputConnection(num, nullptr);
    return;
  }
  // The same data set set again keeps its connection.
  if (num < GetNumberOfInputs()) {
    // A bare data set is stored behind a trivial producer, so finding it again means looking
    // through the connection's producer. Connections from other kinds of producers fail the cast
    // and are replaced.
    if (vtkAlgorithmOutput* current = GetInputConnection(0, num)) {
      vtkTrivialProducer* producer = vtkTrivialProducer::SafeDownCast(current->GetProducer());
      if (producer != nullptr && producer->GetOutputDataObject(0) == input) {
        return;
      }
    }
  }
  vtkTrivialProducer* producer = vtkTrivialProducer::New();
  producer->SetOutput(input);
  SetNthInputConnection(num, producer->GetOutputPort());
  producer->Delete();
}

void vtkRUVODataPipe::SetNthInputConnection(int num, vtkAlgorithmOutput* input)
{
  if (num < 0) {
    return;
  }
  const int count = GetNumberOfInputs();
  // Clearing a slot past the end must not create it, nor the empty slots before it.
  if (num >= count && input == nullptr) {
    return;
  }
  // The pipeline wants a data object behind every connection: empty slots
  // get the placeholder.
  for (int i = count; i < num; ++i) {
    // With one slot present and num 3, slots 1 and 2 get the placeholder here and the input is
    // appended as connection 3. That makes four slots, and AdjustOutputPorts then makes four
    // output ports.
    AddInputConnection(0, m_EmptySlot->GetOutputPort());
  }
  vtkAlgorithmOutput* connection = input != nullptr ? input : m_EmptySlot->GetOutputPort();
  if (num < count) {
    Superclass::SetNthInputConnection(0, num, connection);
  } else {
    AddInputConnection(0, connection);
  }
  AdjustOutputPorts();
}

void vtkRUVODataPipe::AdjustOutputPorts()
{
  // Port n always belongs to slot n, so empty slots count too. With no slots at all one port
  // remains.
  const int wanted = std::max(1, GetNumberOfInputs());
  if (GetNumberOfOutputPorts() != wanted) {
    SetNumberOfOutputPorts(wanted);
  }
}

void vtkRUVODataPipe::RemoveAllInputsAndOutputs()
{
  // Placeholders are connections as well, so this leaves no slots. The outputs are detached while
  // their ports still exist, and only then is the port count cut to one.
  RemoveAllInputConnections(0);
  for (int i = 0; i < GetNumberOfOutputPorts(); ++i) {
    GetExecutive()->SetOutputData(i, nullptr);
  }
  SetNumberOfOutputPorts(1);
  Modified();
  // The data pipe must hand its data on again at the next request.
  if (m_DataPipe != nullptr) {
    m_DataPipe->Modified();
  }
}

// ---------------------------------------------------------------------------
// Requests

void vtkRUVODataPipe::SendEvent(int id)
{
  if (m_DataPipe == nullptr) {
    return;
  }
  // The event lives on the stack and is gone once OnEvent returns.
  ruvoEventBase event(this, id, nullptr, MCH_UP);
  m_DataPipe->OnEvent(&event);
}

void vtkRUVODataPipe::UpdateInformation()
{
  if (m_InRequest) {
    return;
  }
  SendEvent(VME_OUTPUT_DATA_PREUPDATE);
  // Inputs are checked after the event, so those the data pipe's node sets while handling it
  // already count in this pass.
  if (!HasInput()) {
    return;
  }
  // Tells ComputePipelineMTime, reached through the superclass call, that the event has already
  // gone out. The guard clears the flag again even if the call throws.
  FlagGuard sent(m_PreUpdateSent, true);
  Superclass::UpdateInformation();
}

void vtkRUVODataPipe::Update(int port)
{
  if (m_InRequest) {
    return;
  }
  SendEvent(VME_OUTPUT_DATA_PREUPDATE);
  if (!HasInput()) {
    return;
  }
  FlagGuard sent(m_PreUpdateSent, true);
  Superclass::Update(port);
}

vtkDataSet* vtkRUVODataPipe::GetOutput()
{
  return GetOutput(0);
}

vtkDataSet* vtkRUVODataPipe::GetOutput(int num)
{
  if (num < 0) {
    return nullptr;
  }
  // Looks only at what the executive already holds and starts no pass. The port count is tested at
  // each call, because the information pass below can change it.
  auto current = [this, num]() -> vtkDataSet* {
    if (num >= GetNumberOfOutputPorts()) {
      return nullptr;
    }
    return vtkDataSet::SafeDownCast(
      GetExecutive()->GetOutputInformation(num)->Get(vtkDataObject::DATA_OBJECT()));
  };
  if (current() == nullptr) {
    UpdateInformation();
  }
  // A port whose input slot is empty carries only a placeholder.
  if (GetNthInput(num) == nullptr) {
    return nullptr;
  }
  return current();
}

vtkMTimeType vtkRUVODataPipe::GetMTime()
{
  vtkMTimeType mtime = Superclass::GetMTime();
  if (m_DataPipe != nullptr) {
    mtime = std::max(mtime, m_DataPipe->GetMTime());
  }
  return mtime;
}

vtkTypeBool vtkRUVODataPipe::ProcessRequest(vtkInformation* request,
                                            vtkInformationVector** inputVector,
                                            vtkInformationVector* outputVector)
{
  FlagGuard busy(m_InRequest, true);
  return Superclass::ProcessRequest(request, inputVector, outputVector);
}

int vtkRUVODataPipe::ComputePipelineMTime(vtkInformation*,
                                          vtkInformationVector**,
                                          vtkInformationVector*,
                                          int,
                                          vtkMTimeType* mtime)
{
  // When a downstream filter pulls, neither Update nor UpdateInformation of this source has run,
  // so the event is sent from here. m_InRequest is raised meanwhile, which makes a handler that
  // calls Update return at once. The time is read after the event, so changes made by handlers are
  // part of the result.
  if (!m_PreUpdateSent && !m_InRequest) {
    FlagGuard busy(m_InRequest, true);
    SendEvent(VME_OUTPUT_DATA_PREUPDATE);
  }
  if (mtime != nullptr) {
    *mtime = GetMTime();
  }
  return 1;
}

int vtkRUVODataPipe::RequestDataObject(vtkInformation*,
                                       vtkInformationVector** inputVector,
                                       vtkInformationVector* outputVector)
{
  const int inputs = inputVector[0]->GetNumberOfInformationObjects();
  for (int i = 0; i < outputVector->GetNumberOfInformationObjects(); ++i) {
    vtkInformation* outInfo = outputVector->GetInformationObject(i);
    vtkDataSet* input = i < inputs ? vtkDataSet::GetData(inputVector[0], i) : nullptr;
    // An empty slot arrives as the placeholder's data object; it is treated as no input, so an
    // output that already exists on the port is kept whatever its class.
    if (input == m_EmptySlot->GetOutputDataObject(0)) {
      input = nullptr;
    }
    vtkDataObject* output = outInfo->Get(vtkDataObject::DATA_OBJECT());
    vtkDataObject* made = nullptr;
    if (input != nullptr) {
      // The exact class name is compared, so a subclass counts as different. If slot 0 changes
      // from poly data to image data, the old output is replaced by a new image data object; if
      // the class stays, holders of the output keep a valid pointer.
      if (output == nullptr || std::strcmp(output->GetClassName(), input->GetClassName()) != 0) {
        made = input->NewInstance();
      }
    } else if (output == nullptr) {
      // The pipeline wants a data object on every port.
      made = vtkDataObjectTypes::NewDataObject("vtkPolyData");
    }
    if (made != nullptr) {
      outInfo->Set(vtkDataObject::DATA_OBJECT(), made);
      // The output information now holds the reference.
      made->Delete();
    }
  }
  return 1;
}

int vtkRUVODataPipe::RequestInformation(vtkInformation*,
                                        vtkInformationVector** inputVector,
                                        vtkInformationVector* outputVector)
{
  SetErrorCode(0);
  const int inputs = inputVector[0]->GetNumberOfInformationObjects();
  for (int i = 0; i < outputVector->GetNumberOfInformationObjects(); ++i) {
    vtkInformation* outInfo = outputVector->GetInformationObject(i);
    vtkInformation* inInfo = i < inputs ? inputVector[0]->GetInformationObject(i) : nullptr;
    CopyOrRemove(outInfo, inInfo, vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT());
    CopyOrRemove(outInfo, inInfo, vtkDataObject::ORIGIN());
    CopyOrRemove(outInfo, inInfo, vtkDataObject::SPACING());
    CopyOrRemove(outInfo, inInfo, vtkDataObject::DIRECTION());
    CopyOrRemove(outInfo, inInfo, vtkDataObject::POINT_DATA_VECTOR());
    CopyOrRemove(outInfo, inInfo, vtkDataObject::CELL_DATA_VECTOR());
  }
  m_InformationTime.Modified();
  return 1;
}

int vtkRUVODataPipe::RequestUpdateExtent(vtkInformation*,
                                         vtkInformationVector** inputVector,
                                         vtkInformationVector*)
{
  for (int i = 0; i < inputVector[0]->GetNumberOfInformationObjects(); ++i) {
    vtkRUVORequestWholeExtent(inputVector[0]->GetInformationObject(i));
  }
  return 1;
}

int vtkRUVODataPipe::RequestData(vtkInformation*,
                                 vtkInformationVector** inputVector,
                                 vtkInformationVector* outputVector)
{
  // Having no input is not an error: the request succeeds, no update event is sent and the outputs
  // stay untouched.
  if (!HasInput()) {
    return 1;
  }
  // A custom pipe's node computes its data into the inputs first; item
  // pipes tell their node once the data has been passed on.
  const bool custom = m_DataPipe != nullptr && m_DataPipe->IsA("ruvoDataPipeCustom");
  // The event runs before the inputs are read below, so what the node writes into them is included
  // in this pass's copies.
  if (custom) {
    SendEvent(VME_OUTPUT_DATA_UPDATE);
  }
  const int inputs = inputVector[0]->GetNumberOfInformationObjects();
  for (int i = 0; i < inputs; ++i) {
    vtkDataSet* input = vtkDataSet::GetData(inputVector[0], i);
    // Empty slots are passed over and whatever their output port carries is left as it is.
    if (input == nullptr || input == m_EmptySlot->GetOutputDataObject(0)) {
      continue;
    }
    vtkDataSet* output = i < outputVector->GetNumberOfInformationObjects()
                           ? vtkDataSet::GetData(outputVector, i)
                           : nullptr;
    // The copy needs an output of the same class. Otherwise the slot is skipped, with a message
    // only when VTK's global warning display is on; the remaining slots are still copied and the
    // request still reports success.
    if (output == nullptr || std::strcmp(output->GetClassName(), input->GetClassName()) != 0) {
      if (vtkObject::GetGlobalWarningDisplay()) {
        std::ostringstream message;
        message << GetClassName() << " (" << static_cast<void*>(this)
                << "): DEBUG: NULL output pointer!";
        vtkOutputWindowDisplayErrorText(
          "Source\\VME\\DataPipes\\vtkRUVODataPipe", 177, message.str().c_str(), this);
      }
      continue;
    }
    // The output shares the input's arrays instead of duplicating them.
    output->ShallowCopy(input);
  }
  if (!custom) {
    SendEvent(VME_OUTPUT_DATA_UPDATE);
  }
  return 1;
}
