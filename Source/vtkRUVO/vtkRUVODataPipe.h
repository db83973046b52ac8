#ifndef vtkRUVODataPipe_h
#define vtkRUVODataPipe_h

#include "vtkDataSetAlgorithm.h"
#include "vtkTimeStamp.h"

class ruvoDataPipe;
class vtkAlgorithmOutput;
class vtkTrivialProducer;

// The VTK source through which a framework data pipe hands its current data
// set to VTK pipelines. Input n (connection n of the one input port, a data
// set or an upstream output port) is passed through as output port n, a
// shallow copy of the same class. VTK's requests reach the data pipe as
// framework events: every information pass (the pipeline modification-time
// request) first sends VME_OUTPUT_DATA_PREUPDATE, and the execution pass
// sends VME_OUTPUT_DATA_UPDATE before the copies for a custom pipe (whose
// node fills the inputs then) and after them for any other pipe. The
// modification time includes the data pipe's, so a change of the pipe or
// of what it depends on makes the next request run again. The data pipe is
// not owned; the pipe that creates the source sets it at once.
class vtkRUVODataPipe : public vtkDataSetAlgorithm
{
public:
  static vtkRUVODataPipe* New();
  vtkTypeMacro(vtkRUVODataPipe, vtkDataSetAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // The data pipe served (not owned).
  void SetDataPipe(ruvoDataPipe* pipe) { m_DataPipe = pipe; }
  ruvoDataPipe* GetDataPipe() const { return m_DataPipe; }

  // Input n; null leaves the slot empty (its output is not made). Inputs
  // past the last one are added, with empty slots between.
  void SetNthInput(int num, vtkDataSet* input);
  // Input n as an upstream output port, updated by the pipeline first.
  void SetNthInputConnection(int num, vtkAlgorithmOutput* input);
  using Superclass::SetNthInputConnection;
  // Input 0.
  void SetInput(vtkDataSet* input) { SetNthInput(0, input); }
  // The data set of input n, or null.
  vtkDataSet* GetNthInput(int num);
  // The number of input slots, empty ones included.
  int GetNumberOfInputs();
  // Drops every input and lets go of every output: data sets handed out
  // before stay with their holders and no longer follow this source. The
  // data pipe is marked modified, so its next request hands data on anew.
  void RemoveAllInputsAndOutputs();

  // Sends the pre-update event, then runs VTK's information pass when the
  // source has an input.
  void UpdateInformation() override;
  // The same guard around VTK's update; a call made while the source is
  // executing does nothing.
  using Superclass::Update;
  void Update(int port) override;

  // Output 0 or output n; when it does not exist yet, the information pass
  // runs first. Null while there is no such output.
  vtkDataSet* GetOutput();
  vtkDataSet* GetOutput(int num);

  // Own modification time and the data pipe's.
  vtkMTimeType GetMTime() override;
  // When the outputs' information was last computed.
  vtkMTimeType GetInformationTime() const { return m_InformationTime.GetMTime(); }

  // Marks the source as executing a request, so that re-entrant updates
  // from the data pipe's node do nothing.
  vtkTypeBool ProcessRequest(vtkInformation* request,
                             vtkInformationVector** inputVector,
                             vtkInformationVector* outputVector) override;

  vtkRUVODataPipe(const vtkRUVODataPipe&) = delete;
  void operator=(const vtkRUVODataPipe&) = delete;

protected:
  vtkRUVODataPipe();
  ~vtkRUVODataPipe() override;

  // The placeholder producer is reported to the garbage collector, which
  // may release it (and null the pointer) before the destructor runs.
  void ReportReferences(vtkGarbageCollector* collector) override;

  // The information pass of the pipeline: pre-update event, then the
  // modification time.
  int ComputePipelineMTime(vtkInformation* request,
                           vtkInformationVector** inInfoVec,
                           vtkInformationVector* outInfoVec,
                           int requestFromOutputPort,
                           vtkMTimeType* mtime) override;
  int FillInputPortInformation(int port, vtkInformation* info) override;
  int FillOutputPortInformation(int port, vtkInformation* info) override;
  // Output n of the class of input n, made when missing (or of another
  // class) and kept.
  int RequestDataObject(vtkInformation* request,
                        vtkInformationVector** inputVector,
                        vtkInformationVector* outputVector) override;
  // Resets the error code; output n takes the extent, spacing and origin
  // of input n.
  int RequestInformation(vtkInformation* request,
                         vtkInformationVector** inputVector,
                         vtkInformationVector* outputVector) override;
  // Every structured input is asked for its whole extent.
  int RequestUpdateExtent(vtkInformation* request,
                          vtkInformationVector** inputVector,
                          vtkInformationVector* outputVector) override;
  // Update event and shallow copies of input n into output n.
  int RequestData(vtkInformation* request,
                  vtkInformationVector** inputVector,
                  vtkInformationVector* outputVector) override;

  // Sends one framework event (MCH_UP, no payload) to the data pipe.
  void SendEvent(int id);
  // Output ports follow the input slots (at least one).
  void AdjustOutputPorts();
  bool HasInput();
  bool IsEmptySlot(int num);

  ruvoDataPipe* m_DataPipe = nullptr;
  // Producer of the empty data set that stands in an empty input slot.
  vtkTrivialProducer* m_EmptySlot = nullptr;
  // Set while UpdateInformation or Update has already sent the pre-update
  // event.
  bool m_PreUpdateSent = false;
  bool m_InRequest = false;
  vtkTimeStamp m_InformationTime;
};

#endif
