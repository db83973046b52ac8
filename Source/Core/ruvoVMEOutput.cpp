/*
 * Answers questions about a node's results: its local and absolute pose, its bounds, its data set
 * and a small panel. Poses come from the node's matrix pipes, or from an own transform when there
 * is no matrix pipe; bounds come from the data pipe, or from a stored box. Questions about another
 * time move the pipe to that time, copy the result and move it back, so the node itself keeps its
 * time. A negative time stands for the node's current one. The subtree and 4D bounds are built by
 * merging the single boxes.
 */
#include "ruvoVMEOutput.h"

#include "ruvoAbsMatrixPipe.h"
#include "ruvoDataPipe.h"
#include "ruvoGUI.h"
#include "ruvoIndent.h"
#include "ruvoMatrix.h"
#include "ruvoMatrixPipe.h"
#include "ruvoTransform.h"
#include "ruvoVME.h"
#include "ruvoVMEIterator.h"

#include <vector>

ruvoVMEOutput::ruvoVMEOutput()
  : m_Transform(ruvoTransform::New())
{
  m_Transform->Register(this);
}

ruvoVMEOutput::~ruvoVMEOutput()
{
  if (m_Gui) {
    // m_Gui is cleared before the delete, so the destroy handler bound in CreateGui finds no match
    // and leaves the member alone.
    ruvoGUI* gui = m_Gui;
    m_Gui = nullptr;
    delete gui;
  }
  if (m_Transform) {
    m_Transform->UnRegister(this);
    m_Transform = nullptr;
  }
}

ruvoMatrix* ruvoVMEOutput::GetMatrix()
{
  ruvoTransformBase* transform = GetTransform();
  if (transform == nullptr) {
    return nullptr;
  }
  // GetMatrix updates; a pose pipe skips that while it computes.
  return transform->GetMatrix();
}

// Without a matrix pipe `t` has no effect and the current matrix is copied. If there is no matrix
// at all, the argument keeps its value.
void ruvoVMEOutput::GetMatrix(ruvoMatrix& matrix, double t)
{
  ruvoMatrixPipe* pipe = m_VME ? m_VME->GetMatrixPipe() : nullptr;
  if (pipe && t >= 0 && t != m_VME->GetTimeStamp()) {
    // Read at another time without telling anyone, then go back.
    const bool send = pipe->GetSendUpdateEvent();
    pipe->SetSendUpdateEvent(false);
    pipe->SetTimeStamp(t);
    // Copied before the time is put back, because the pipe's matrix follows its time. With the
    // node at time 2 and t = 5, the pipe goes to 5, is read, and returns to 2.
    matrix.DeepCopy(pipe->GetMatrix());
    pipe->SetTimeStamp(m_VME->GetTimeStamp());
    pipe->SetSendUpdateEvent(send);
    return;
  }
  if (ruvoMatrix* current = GetMatrix()) {
    matrix.DeepCopy(current);
  }
}

// The matrix pipe takes precedence, so m_Transform is what callers get only while the node has
// none.
ruvoTransformBase* ruvoVMEOutput::GetTransform()
{
  if (m_VME && m_VME->GetMatrixPipe()) {
    return m_VME->GetMatrixPipe();
  }
  return m_Transform;
}

void ruvoVMEOutput::SetTransform(ruvoTransform* transform)
{
  if (transform == m_Transform) {
    return;
  }
  if (transform) {
    transform->Register(this);
  }
  // The old transform is released last: the absolute pipe may go on using it until SetVME has
  // rebound the pipe to the new m_Transform.
  ruvoTransform* old = m_Transform;
  m_Transform = transform;
  // The absolute pipe composes the local transform: rebind it to the new
  // one, or it would keep following (and holding) the old one.
  if (m_VME && m_VME->GetAbsMatrixPipe()) {
    m_VME->GetAbsMatrixPipe()->SetVME(m_VME);
  }
  if (old) {
    old->UnRegister(this);
  }
}

ruvoAbsMatrixPipe* ruvoVMEOutput::GetAbsTransform()
{
  return m_VME ? m_VME->GetAbsMatrixPipe() : nullptr;
}

ruvoMatrix* ruvoVMEOutput::GetAbsMatrix()
{
  ruvoAbsMatrixPipe* pipe = GetAbsTransform();
  if (pipe == nullptr) {
    // Without a node there is no parent: the absolute pose is the local one.
    return GetMatrix();
  }
  return pipe->GetMatrix();
}

void ruvoVMEOutput::GetAbsMatrix(ruvoMatrix& matrix, double t)
{
  ruvoAbsMatrixPipe* pipe = GetAbsTransform();
  if (pipe == nullptr) {
    GetMatrix(matrix, t);
    return;
  }
  // m_VME is not null here, since GetAbsTransform gives a null pipe without a node. The rest works
  // like the timed GetMatrix, with events held back while the pipe is away from its time.
  if (t >= 0 && t != m_VME->GetTimeStamp()) {
    const bool send = pipe->GetSendUpdateEvent();
    pipe->SetSendUpdateEvent(false);
    pipe->SetTimeStamp(t);
    matrix.DeepCopy(pipe->GetMatrix());
    pipe->SetTimeStamp(m_VME->GetTimeStamp());
    pipe->SetSendUpdateEvent(send);
    return;
  }
  matrix.DeepCopy(pipe->GetMatrix());
}

namespace {
void SplitPose(const double position[3],
               const double orientation[3],
               double& x,
               double& y,
               double& z,
               double& rx,
               double& ry,
               double& rz)
{
  x = position[0];
  y = position[1];
  z = position[2];
  rx = orientation[0];
  ry = orientation[1];
  rz = orientation[2];
}
} // namespace

void ruvoVMEOutput::GetPose(double& x,
                            double& y,
                            double& z,
                            double& rx,
                            double& ry,
                            double& rz,
                            double t)
{
  double position[3];
  double orientation[3];
  GetPose(position, orientation, t);
  SplitPose(position, orientation, x, y, z, rx, ry, rz);
}

void ruvoVMEOutput::GetPose(double position[3], double orientation[3], double t)
{
  // Both arrays are required here, whereas GetAbsPose accepts null for either one and fills the
  // other.
  if (position == nullptr || orientation == nullptr) {
    return;
  }
  ruvoMatrix matrix;
  GetMatrix(matrix, t);
  ruvoTransform::GetPosition(matrix, position);
  ruvoTransform::GetOrientation(matrix, orientation);
}

void ruvoVMEOutput::GetAbsPose(double& x,
                               double& y,
                               double& z,
                               double& rx,
                               double& ry,
                               double& rz,
                               double t)
{
  double position[3];
  double orientation[3];
  GetAbsPose(position, orientation, t);
  SplitPose(position, orientation, x, y, z, rx, ry, rz);
}

void ruvoVMEOutput::GetAbsPose(double position[3], double orientation[3], double t)
{
  ruvoMatrix matrix;
  GetAbsMatrix(matrix, t);
  if (position) {
    ruvoTransform::GetPosition(matrix, position);
  }
  if (orientation) {
    ruvoTransform::GetOrientation(matrix, orientation);
  }
}

double ruvoVMEOutput::GetTimeStamp() const
{
  return m_VME ? m_VME->GetTimeStamp() : 0.0;
}

vtkDataSet* ruvoVMEOutput::GetVTKData()
{
  if (m_VME && m_VME->GetDataPipe()) {
    return m_VME->GetDataPipe()->GetVTKData();
  }
  return nullptr;
}

void ruvoVMEOutput::Update()
{
  if (m_VME) {
    m_VME->Update();
  }
}

// An iterator decides through its virtual IsVisible, so a derived iterator can apply its own rule;
// without one the node's own flag counts. An output with no node is visible, which lets its stored
// box be used.
bool ruvoVMEOutput::IsNodeVisible(ruvoVMEIterator* iter) const
{
  if (m_VME == nullptr) {
    return true;
  }
  return iter ? iter->IsVisible(m_VME) : m_VME->GetVisibleToTraverse();
}

// The box is in the node's own coordinates. It is reset first, so a hidden node gives an empty
// box.
void ruvoVMEOutput::GetVMELocalBounds(ruvoOBB& bounds, double t, ruvoVMEIterator* iter)
{
  if (t < 0) {
    t = GetTimeStamp();
  }
  bounds.Reset();
  if (IsNodeVisible(iter)) {
    GetLocalBounds(bounds, t);
  }
}

void ruvoVMEOutput::GetVMEBounds(ruvoOBB& bounds, double t, ruvoVMEIterator* iter)
{
  if (!IsNodeVisible(iter)) {
    // The box is left untouched for a hidden node, unlike in GetVMELocalBounds, so callers should
    // pass in a fresh one.
    return;
  }
  ruvoMatrix pose;
  GetAbsMatrix(pose, t);
  GetVMELocalBounds(bounds, t, iter);
  // Turns the local box into an absolute one in place, so it has to follow GetVMELocalBounds,
  // which resets and refills the box.
  ruvoOBB::ApplyTransform(pose, bounds);
}

void ruvoVMEOutput::GetBounds(ruvoOBB& bounds, double t, ruvoVMEIterator* iter)
{
  // The time is settled here once and handed down, so the whole subtree is measured at the same
  // moment: with this node at 3, a call with -1 measures the children at 3 whatever their own
  // times are.
  if (t < 0) {
    t = GetTimeStamp();
  }
  // The node's own box comes before the children, as computing it resets `bounds` and would wipe
  // anything merged earlier. A hidden node still has its children merged.
  GetVMEBounds(bounds, t, iter);
  if (m_VME == nullptr) {
    return;
  }
  for (int i = 0; i < m_VME->GetNumberOfChildren(); ++i) {
    ruvoVME* child = m_VME->GetChild(i);
    ruvoVMEOutput* output = child ? child->GetOutput() : nullptr;
    if (output == nullptr) {
      continue;
    }
    ruvoOBB childBounds;
    output->GetBounds(childBounds, t);
    bounds.MergeBounds(childBounds);
  }
}

void ruvoVMEOutput::GetLocalBounds(ruvoOBB& bounds, double t)
{
  ruvoDataPipe* pipe = m_VME ? m_VME->GetDataPipe() : nullptr;
  if (pipe == nullptr) {
    bounds.DeepCopy(m_Bounds);
    return;
  }
  const double previous = pipe->GetTimeStamp();
  pipe->SetTimeStamp(t);
  pipe->UpdateBounds();
  // Taken before the pipe goes back to the node's time, since UpdateBounds then recomputes the
  // box. If the pipe was already at `t`, there is nothing to put back.
  bounds.DeepCopy(pipe->GetBounds());
  if (t != previous) {
    pipe->SetTimeStamp(m_VME->GetTimeStamp());
    pipe->UpdateBounds();
  }
}

// Merges the box of the node and its subtree at each of the node's time stamps; with stamps 0, 1
// and 2 that is three boxes. No stamps gives an empty box.
void ruvoVMEOutput::GetVME4DBounds(ruvoOBB& bounds)
{
  bounds.Reset();
  if (m_VME == nullptr) {
    return;
  }
  std::vector<double> times;
  m_VME->GetTimeStamps(times);
  for (double t : times) {
    ruvoOBB at;
    GetBounds(at, t);
    bounds.MergeBounds(at);
  }
}

void ruvoVMEOutput::GetBounds(double bounds[6])
{
  ruvoOBB box;
  // -1 asks for the current time, and a null iterator leaves visibility to the node's own flag.
  GetBounds(box, -1, nullptr);
  box.GetBounds(bounds);
}

void ruvoVMEOutput::GetVMEBounds(double bounds[6])
{
  ruvoOBB box;
  GetVMEBounds(box, -1, nullptr);
  box.GetBounds(bounds);
}

void ruvoVMEOutput::GetVMELocalBounds(double bounds[6])
{
  ruvoOBB box;
  GetVMELocalBounds(box, -1, nullptr);
  box.GetBounds(bounds);
}

// Builds a new panel on each call and deletes the previous one, so earlier pointers become
// invalid. The output stays the owner unless the panel is destroyed first by its container.
ruvoGUI* ruvoVMEOutput::CreateGui()
{
  if (m_Gui) {
    ruvoGUI* old = m_Gui;
    m_Gui = nullptr;
    delete old;
  }
  ruvoGUI* gui = new ruvoGUI(m_VME ? static_cast<ruvoObserver*>(m_VME) : nullptr);
  // A container that takes the panel may destroy it before us.
  gui->Bind(wxEVT_DESTROY, [this, gui](wxWindowDestroyEvent& event) {
    // Destroy events of child windows also travel up to this panel, so the event object is
    // compared first. The second test ignores a panel that has been replaced or is being deleted
    // here.
    if (event.GetEventObject() == gui && m_Gui == gui) {
      m_Gui = nullptr;
    }
    // Lets other handlers of the destroy event run as well.
    event.Skip();
  });
  gui->Label("Type:", GetTypeName());
  gui->Divider(0);
  m_Gui = gui;
  return m_Gui;
}

void ruvoVMEOutput::Print(std::ostream& os, const int indent) const
{
  // Printing brings the poses and bounds up to date.
  ruvoVMEOutput* self = const_cast<ruvoVMEOutput*>(this);
  const ruvoIndent here(indent);
  const ruvoIndent deeper = here.GetNextIndent();

  os << here << "Current Time: " << GetTimeStamp() << "\n";

  os << here << "Current Matrix:\n";
  if (ruvoMatrix* local = self->GetMatrix()) {
    local->Print(os, deeper);
  }

  os << here << "Current Absolute Matrix:\n";
  ruvoMatrix absolute;
  if (ruvoMatrix* current = self->GetAbsMatrix()) {
    absolute.DeepCopy(current);
  }
  absolute.Print(os, deeper);

  // Without a node both ends stay at GetTimeStamp, which is then 0.
  double timeBounds[2] = { GetTimeStamp(), GetTimeStamp() };
  if (m_VME) {
    m_VME->GetLocalTimeBounds(timeBounds);
  }
  os << here << "Time Bounds: (" << timeBounds[0] << "," << timeBounds[1] << "]\n";

  os << here << "VME 3D Bounds:\n";
  ruvoOBB bounds3D;
  self->GetVMEBounds(bounds3D, -1, nullptr);
  bounds3D.Print(os, deeper);

  os << here << "VME 4D Bounds:\n";
  ruvoOBB bounds4D;
  // The costliest part of printing: the pipes of the node and its subtree are moved through all of
  // the node's time stamps and back.
  self->GetVME4DBounds(bounds4D);
  bounds4D.Print(os, deeper);

  os << here << "DataType: " << m_DataType.GetCStr() << "\n";
}
