/*
 * Gives a node without data a pose held in two places: the inherited pose vector with the history
 * and a transform with the current pose. The constructor links the transform to the node's output,
 * and SetMatrix updates vector and transform together. Copying, comparing, storing and restoring
 * run the generic node's part first and then treat the transform.
 */
#include "ruvoVMEGroup.h"

#include "ruvoEventBase.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoMatrixVector.h"
#include "ruvoStorageElement.h"
#include "ruvoTransform.h"
#include "ruvoVMEOutputNULL.h"

#include <string>

namespace {

const char* const kSource = "ruvoVMEGroup";

const char* const kIcon[] = {
  "15 15 3 1",       "  c None",        "o c #5A4A1E",     "+ c #E6C864",     "               ",
  "               ", " oooo          ", " o++o          ", " o++ooooooooo  ", " o+++++++++++o ",
  " o+++++++++++o ", " o+++++++++++o ", " o+++++++++++o ", " o+++++++++++o ", " o+++++++++++o ",
  " o+++++++++++o ", " ooooooooooooo ", "               ", "               "
};

} // namespace

ruvoVMEGroup::ruvoVMEGroup()
{
  m_Transform = ruvoTransform::New();
  // The group holds its own reference to the transform until the destructor gives it up.
  m_Transform->Register(this);
  ruvoMatrix identity;
  identity.SetTimeStamp(0.0);
  // Goes straight into the vector, because SetMatrix would ask for the output and so make one
  // before the one below is bound.
  m_MatrixVector->SetMatrix(identity);
  ruvoVMEOutputNULL* output = ruvoVMEOutputNULL::New();
  output->SetTransform(m_Transform);
  SetOutput(output);
}

ruvoVMEGroup::~ruvoVMEGroup()
{
  // The output refers to the transform, so it is released first.
  SetOutput(nullptr);
  m_Transform->UnRegister(this);
  m_Transform = nullptr;
}

const char* const* ruvoVMEGroup::GetIcon()
{
  return kIcon;
}

void ruvoVMEGroup::SetMatrix(const ruvoMatrix& matrix)
{
  // After poses for times 0 and 5 are set in that order, the vector holds both while the transform
  // holds the one for 5.
  ruvoVMEGenericAbstract::SetMatrix(matrix);
  m_Transform->SetMatrix(matrix);
}

ruvoVMEOutput* ruvoVMEGroup::GetOutput()
{
  if (m_Output == nullptr) {
    SetOutput(ruvoVMEOutputNULL::New());
  }
  return m_Output;
}

int ruvoVMEGroup::DeepCopy(ruvoVME* other)
{
  ruvoVMEGroup* group = ruvoVMEGroup::SafeDownCast(other);
  if (group == nullptr) {
    return RefuseCopy(other, kSource, 1);
  }
  if (ruvoVMEGenericAbstract::DeepCopy(other) != 0) {
    return 1;
  }
  // The base copy brings only the history, so the current pose is copied separately; a self copy
  // has nothing left to do.
  if (group != this) {
    m_Transform->SetMatrix(*group->m_Transform->GetMatrix());
  }
  return 0;
}

bool ruvoVMEGroup::Equals(ruvoVME* other)
{
  ruvoVMEGroup* group = ruvoVMEGroup::SafeDownCast(other);
  if (group == nullptr || !ruvoVMEGenericAbstract::Equals(other)) {
    return false;
  }
  // The base comparison covers the histories only, and two groups with equal histories can still
  // differ in their current pose.
  return m_Transform->GetMatrix()->Equals(group->m_Transform->GetMatrix());
}

void ruvoVMEGroup::Print(std::ostream& os, const int indent) const
{
  ruvoVMEGenericAbstract::Print(os, indent);
  const ruvoIndent ind(indent);
  os << ind << "Transform:\n";
  m_Transform->GetMatrix()->Print(os, ind.GetNextIndent());
}

int ruvoVMEGroup::InternalStore(ruvoStorageElement* parent)
{
  if (ruvoVMEGenericAbstract::InternalStore(parent) != 0) {
    return 1;
  }
  parent->StoreMatrix("Transform", m_Transform->GetMatrix());
  return 0;
}

int ruvoVMEGroup::InternalRestore(ruvoStorageElement* node)
{
  // The pose vector restore adds to the poses held: the identity a new
  // group starts with (or a first restore's poses) must not stay behind.
  m_MatrixVector->RemoveAllItems();
  if (ruvoVMEGenericAbstract::InternalRestore(node) != 0) {
    return 1;
  }
  ruvoMatrix pose;
  pose.SetTimeStamp(0.0);
  // A missing element is warned about by the element and leaves the
  // identity.
  node->RestoreMatrix("Transform", &pose);
  SetMatrix(pose);
  return 0;
}

void ruvoVMEGroup::OnEvent(ruvoEventBase* event)
{
  if (event == nullptr) {
    return;
  }
  const int channel = event->GetChannel();
  // Down events bypass the generic handler, so its reaction to a storage rename does not run for a
  // group.
  if (channel == MCH_DOWN) {
    ForwardDownEvent(event);
  } else if (channel == MCH_UP || channel == MCH_NODE) {
    ruvoVMEGenericAbstract::OnEvent(event);
  }
}
