/*
 * Feeds a distance filter with a surface and its point normals, and with a volume as the source,
 * and makes the filter's output input 0 of the VTK source. The connections are made once in the
 * constructor. Later PreExecute brings both nodes up to date and passes their data, the mode
 * settings and the pose to the filters, so a changed mode or distance reaches the filter there and
 * not in its setter.
 */
#include "ruvoDataPipeCustomProber.h"

#include "ruvoAbsMatrixPipe.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoTransformFrame.h"
#include "ruvoVME.h"
#include "ruvoVMEOutput.h"
#include "vtkRUVODataPipe.h"
#include "vtkRUVODistanceFilter.h"

#include <vtkDataSet.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>
#include <vtkSmartPointer.h>

namespace {
const char* const kProberSource = "Source\\VME\\DataPipes\\ruvoDataPipeCustomProber";

// The node's current data set, or null.
vtkDataSet* NodeData(ruvoVME* node)
{
  if (node == nullptr || node->GetOutput() == nullptr) {
    return nullptr;
  }
  return node->GetOutput()->GetVTKData();
}
} // namespace

ruvoDataPipeCustomProber::ruvoDataPipeCustomProber()
{
  m_Normals = vtkPolyDataNormals::New();
  // Without a surface the normals filter runs on an empty one, so that the
  // output empties instead of keeping the last result.
  m_Normals->SetInputData(vtkSmartPointer<vtkPolyData>::New());
  m_DistanceFilter = vtkRUVODistanceFilter::New();
  m_DistanceFilter->SetInputConnection(m_Normals->GetOutputPort());
  m_VTKDataPipe->SetNthInputConnection(0, m_DistanceFilter->GetOutputPort());
}

ruvoDataPipeCustomProber::~ruvoDataPipeCustomProber()
{
  // The source is disconnected while the filter still exists; the base class destroys the source
  // after this destructor.
  m_VTKDataPipe->SetNthInputConnection(0, nullptr);
  m_DistanceFilter->Delete();
  m_Normals->Delete();
}

void ruvoDataPipeCustomProber::SetSurface(ruvoVME* surface)
{
  m_Surface = surface;
  vtkDataSet* data = NodeData(surface);
  // The temporary empty surface lives until the call ends, and by then the filter holds its own
  // reference.
  m_Normals->SetInputData(data != nullptr ? data : vtkSmartPointer<vtkPolyData>::New().Get());
}

void ruvoDataPipeCustomProber::SetVolume(ruvoVME* volume)
{
  m_Volume = volume;
  m_DistanceFilter->SetSource(NodeData(volume));
}

void ruvoDataPipeCustomProber::SetMode(int mode)
{
  // A refused value keeps the mode in force and does not mark the pipe modified. The initial -1 is
  // refused as well, so it cannot be set again.
  if (mode != DENSITY_MODE && mode != DISTANCE_MODE) {
    ruvoLogError(kProberSource,
                 196,
                 "trying to set the map mode to invalid type: allowed types are DENSITY_MODE & "
                 "DISTANCE_MODE");
    return;
  }
  m_Mode = mode;
  Modified();
}

void ruvoDataPipeCustomProber::SetDistanceMode(int mode)
{
  if (mode != DISTANCE_MODE_SCALAR && mode != DISTANCE_MODE_VECTOR) {
    ruvoLogError(kProberSource,
                 247,
                 "trying to set the map distance mode to invalid type: allowed types are "
                 "DISTANCE_MODE_SCALAR & DISTANCE_MODE_VECTOR");
    return;
  }
  m_DistanceMode = mode;
  Modified();
}

void ruvoDataPipeCustomProber::SetMaxDistance(float maxDistance)
{
  // Zero is accepted.
  if (maxDistance < 0) {
    ruvoLogError(kProberSource, 228, "Bad max distance value.");
    return;
  }
  m_MaxDistance = maxDistance;
  Modified();
}

void ruvoDataPipeCustomProber::SetDistanceThreshold(float threshold)
{
  m_DistanceThreshold = threshold;
  Modified();
}

void ruvoDataPipeCustomProber::SetHighDensity(float highDensity)
{
  m_HighDensity = highDensity;
  Modified();
}

void ruvoDataPipeCustomProber::SetLowDensity(float lowDensity)
{
  m_LowDensity = lowDensity;
  Modified();
}

int ruvoDataPipeCustomProber::DeepCopy(ruvoDataPipe* pipe)
{
  if (Superclass::DeepCopy(pipe) != 0) {
    return 1;
  }
  ruvoDataPipeCustomProber* prober = ruvoDataPipeCustomProber::SafeDownCast(pipe);
  if (prober == nullptr) {
    return 1;
  }
  // The nodes are shared with the other pipe, not cloned. The filters are left out because
  // PreExecute sets them up from these fields.
  m_Surface = prober->m_Surface;
  m_Volume = prober->m_Volume;
  m_DistanceThreshold = prober->m_DistanceThreshold;
  m_MaxDistance = prober->m_MaxDistance;
  m_DistanceMode = prober->m_DistanceMode;
  m_Mode = prober->m_Mode;
  m_HighDensity = prober->m_HighDensity;
  m_LowDensity = prober->m_LowDensity;
  return 0;
}

void ruvoDataPipeCustomProber::PreExecute()
{
  if (m_Surface == nullptr || m_Volume == nullptr) {
    // A node taken away after a probe must not leave its data connected to the filters.
    m_DistanceFilter->SetSource(nullptr);
    m_Normals->SetInputData(vtkSmartPointer<vtkPolyData>::New());
    return;
  }
  ruvoVMEOutput* volumeOutput = m_Volume->GetOutput();
  ruvoVMEOutput* surfaceOutput = m_Surface->GetOutput();
  if (volumeOutput == nullptr || surfaceOutput == nullptr) {
    return;
  }
  volumeOutput->Update();
  surfaceOutput->Update();
  vtkDataSet* volume = volumeOutput->GetVTKData();
  vtkDataSet* surface = surfaceOutput->GetVTKData();
  if (volume == nullptr || surface == nullptr) {
    return;
  }

  m_Normals->SetInputData(surface);
  m_Normals->ComputePointNormalsOn();
  // Splitting would duplicate points along sharp edges; without it the output keeps the surface's
  // points, with one normal for each.
  m_Normals->SplittingOff();
  m_Normals->Update();

  m_DistanceFilter->SetSource(volume);
  // A mode other than DENSITY_MODE, the initial -1 included, takes the distance branch, and there
  // an unset distance mode counts as vector. The threshold and the maximum distance are passed on
  // in that branch alone.
  if (m_Mode == DENSITY_MODE) {
    m_DistanceFilter->SetFilterMode(vtkRUVODistanceFilter::DENSITY_FILTER_MODE);
  } else {
    m_DistanceFilter->SetFilterMode(vtkRUVODistanceFilter::DISTANCE_FILTER_MODE);
    m_DistanceFilter->SetThreshold(m_DistanceThreshold);
    m_DistanceFilter->SetMaxDistance(m_MaxDistance);
    m_DistanceFilter->SetDistanceMode(m_DistanceMode == DISTANCE_MODE_SCALAR
                                        ? vtkRUVODistanceFilter::DISTANCE_MODE_SCALAR
                                        : vtkRUVODistanceFilter::DISTANCE_MODE_VECTOR);
  }

  // The prober's pose expressed in the volume's frame.
  if (m_VME == nullptr || m_VME->GetAbsMatrixPipe() == nullptr ||
      m_Volume->GetAbsMatrixPipe() == nullptr) {
    return;
  }
  // Both absolute poses have to be current before the frame combines them. With the prober at x =
  // 5 and the volume at x = 2, neither rotated, the result is a shift of 3.
  m_VME->GetAbsMatrixPipe()->Update();
  m_Volume->GetAbsMatrixPipe()->Update();
  ruvoTransformFrame* frame = ruvoTransformFrame::New();
  frame->SetInput(m_VME->GetAbsMatrixPipe());
  frame->SetTargetFrame(m_Volume->GetAbsMatrixPipe());
  frame->Update();
  vtkMatrix4x4* pose = vtkMatrix4x4::New();
  // Copied because the frame that provides the matrix is deleted below.
  pose->DeepCopy(frame->GetMatrix()->GetVTKMatrix());
  m_DistanceFilter->SetInputMatrix(pose);
  pose->Delete();
  frame->Delete();
}
