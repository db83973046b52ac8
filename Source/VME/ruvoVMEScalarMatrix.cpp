/*
 * Holds matrices by time as items of the data vector, and the settings that choose which rows or
 * columns become the x, y and z coordinates of the output's picture. SetData adds an item, and a
 * new time or a coming update makes the output rebuild its representation. The scalar ids are
 * checked against the current matrix only when read through their getters, which write the
 * corrected id back. Copying and comparing use those getters, while printing and storing take the
 * ids as they stand. The panel edits the same fields directly.
 */
#include "ruvoVMEScalarMatrix.h"

#include "ruvoAutoPointer.h"
#include "ruvoDataPipeInterpolatorScalarMatrix.h"
#include "ruvoDataVector.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoStorageElement.h"
#include "ruvoVMEItemScalarMatrix.h"
#include "ruvoVMEOutputScalarMatrix.h"

#include <wx/intl.h>
#include <wx/string.h>

#include <algorithm>
#include <climits>
#include <string>

namespace {

const char* const kSource = "ruvoVMEScalarMatrix";

const char* const kIcon[] = {
  "15 15 3 1",       "  c None",        "o c #1E3C78",     "+ c #C83232",     "               ",
  " o             ", " o        +    ", " o       + +   ", " o  +   +   +  ", " o + + +     + ",
  " o+   +       +", " o             ", " o             ", " o             ", " o             ",
  " o             ", " ooooooooooooo ", "               ", "               "
};

const char* const kTypeNames[] = { "Time", "Progress numbers", "Scalars" };

ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}

// The range test keeps a type outside 0 to 2 from indexing past the name table.
const char* TypeName(int type)
{
  return type >= 0 && type <= 2 ? kTypeNames[type] : "Unknown";
}

} // namespace

ruvoVMEScalarMatrix::ruvoVMEScalarMatrix()
{
  m_DataVector = ruvoDataVector::New();
  m_DataVector->SetItemTypeName("ruvoVMEItemScalarMatrix");
  // The node listens to its own data vector, so changes to the items are reported to it.
  m_DataVector->SetListener(this);
  SetDataPipe(ruvoDataPipeInterpolatorScalarMatrix::New());
}

ruvoVMEScalarMatrix::~ruvoVMEScalarMatrix()
{
  SetOutput(nullptr);
}

const char* const* ruvoVMEScalarMatrix::GetIcon()
{
  return kIcon;
}

int ruvoVMEScalarMatrix::SetData(const vnl_matrix<double>& matrix, double t)
{
  // The auto pointer holds the item during this call. Matrix and time are set before the
  // insertion, so the vector receives a finished item.
  ruvoAutoPointer<ruvoVMEItemScalarMatrix> item = ruvoVMEItemScalarMatrix::New();
  item->SetData(matrix);
  item->SetTimeStamp(t);
  m_DataVector->InsertItem(item);
  Modified();
  return 0;
}

// Works on the stored field through the reference, so reading an id can change it, without a call
// to Modified. The id counts columns when the orientation is 1 and rows otherwise: for a matrix of
// 4 rows and 6 columns, id 9 becomes 3 by rows and 5 by columns. Without an output or with an
// empty matrix the id stays as it is, since there is no last row or column to fall back on.
int ruvoVMEScalarMatrix::ClampScalarId(int& id)
{
  ruvoVMEOutputScalarMatrix* output = ruvoVMEOutputScalarMatrix::SafeDownCast(GetOutput());
  if (output != nullptr) {
    const vnl_matrix<double> m = output->GetScalarData();
    if (m.rows() > 0 && m.cols() > 0 && m.data_block() != nullptr) {
      const unsigned int count = m_ScalarArrayOrientationInMatrix == 1 ? m.cols() : m.rows();
      // Compared unsigned: a negative id is also past the end.
      if (static_cast<unsigned int>(id) >= count) {
        id = static_cast<int>(count) - 1;
      }
    }
  }
  // The panel is refreshed even when the id was already in range.
  if (m_Gui != nullptr) {
    m_Gui->Update();
  }
  return id;
}

int ruvoVMEScalarMatrix::GetScalarIdForX()
{
  return ClampScalarId(m_XID);
}

int ruvoVMEScalarMatrix::GetScalarIdForY()
{
  return ClampScalarId(m_YID);
}

int ruvoVMEScalarMatrix::GetScalarIdForZ()
{
  return ClampScalarId(m_ZID);
}

void ruvoVMEScalarMatrix::SetActiveScalarOnGeometry(int active)
{
  if (active == m_ActiveScalar) {
    return;
  }
  m_ActiveScalar = std::max(active, -1);
  Modified();
}

ruvoVMEOutput* ruvoVMEScalarMatrix::GetOutput()
{
  // The output is created on the first request, so callers such as ClampScalarId and
  // UpdateRepresentation can bring it into being.
  if (m_Output == nullptr) {
    SetOutput(ruvoVMEOutputScalarMatrix::New());
  }
  return m_Output;
}

ruvoString ruvoVMEScalarMatrix::GetVisualPipe()
{
  return ruvoString("ruvoPipeScalarMatrix");
}

void ruvoVMEScalarMatrix::UpdateRepresentation()
{
  if (ruvoVMEOutputScalarMatrix* output = ruvoVMEOutputScalarMatrix::SafeDownCast(GetOutput())) {
    output->UpdateVTKRepresentation();
  }
}

void ruvoVMEScalarMatrix::SetTimeStamp(double t)
{
  t = std::max(t, 0.0);
  // Since the time is already clamped, -3 at time 0 returns here and spares the rebuild.
  if (t == GetTimeStamp()) {
    return;
  }
  ruvoVMEGenericAbstract::SetTimeStamp(t);
  UpdateRepresentation();
}

void ruvoVMEScalarMatrix::InternalPreUpdate()
{
  UpdateRepresentation();
}

int ruvoVMEScalarMatrix::DeepCopy(ruvoVME* other)
{
  if (ruvoVMEGenericAbstract::DeepCopy(other) != 0) {
    return 1;
  }
  ruvoVMEScalarMatrix* source = ruvoVMEScalarMatrix::SafeDownCast(other);
  if (source == nullptr || source == this) {
    return 0;
  }
  m_XType = std::clamp(source->m_XType, 0, 2);
  m_YType = std::clamp(source->m_YType, 0, 2);
  m_ZType = std::clamp(source->m_ZType, 0, 2);
  m_ScalarArrayOrientationInMatrix = std::clamp(source->m_ScalarArrayOrientationInMatrix, 0, 1);
  // The source's getters clamp against the source's matrix and orientation, so this node receives
  // ids that fit the data being copied. They also write the clamped ids back into the source.
  m_XID = source->GetScalarIdForX();
  m_YID = source->GetScalarIdForY();
  m_ZID = source->GetScalarIdForZ();
  m_ActiveScalar = std::max(source->m_ActiveScalar, -1);
  Modified();
  return 0;
}

bool ruvoVMEScalarMatrix::Equals(ruvoVME* other)
{
  if (!ruvoVMEGenericAbstract::Equals(other)) {
    return false;
  }
  // The getters may alter the stored ids of both nodes, so a comparison is not free of side
  // effects. The cheap type tests come first and end it early when they differ. Ids count even for
  // a coordinate whose type is not 2.
  ruvoVMEScalarMatrix* node = ruvoVMEScalarMatrix::SafeDownCast(other);
  // Both sides clamped: a stored id past the matrix equals its clamp on
  // the other side, so identical nodes compare equal.
  return node != nullptr && m_XType == node->m_XType && m_YType == node->m_YType &&
         m_ZType == node->m_ZType && GetScalarIdForX() == node->GetScalarIdForX() &&
         GetScalarIdForY() == node->GetScalarIdForY() &&
         GetScalarIdForZ() == node->GetScalarIdForZ() && m_ActiveScalar == node->m_ActiveScalar &&
         m_ScalarArrayOrientationInMatrix == node->m_ScalarArrayOrientationInMatrix;
}

void ruvoVMEScalarMatrix::Print(std::ostream& os, const int indent) const
{
  ruvoVMEGenericAbstract::Print(os, indent);
  const ruvoIndent ind(indent);
  os << ind << "Scalar Array orientation in matrix: "
     << (m_ScalarArrayOrientationInMatrix == 1 ? "Columns" : "Rows") << "\n";
  const char axes[3] = { 'X', 'Y', 'Z' };
  const int types[3] = { m_XType, m_YType, m_ZType };
  // These are the raw ids: the clamping getters are not const and cannot be called from here. An
  // id past the matrix is therefore printed unchanged.
  const int ids[3] = { m_XID, m_YID, m_ZID };
  for (int a = 0; a < 3; ++a) {
    os << ind << "Scalar type for " << axes[a] << " coordinate: " << TypeName(types[a]) << "\n";
    if (types[a] == 2) {
      os << ind << "Scalar ID for " << axes[a] << " coordinate: " << ids[a] << "\n";
    }
  }
}

ruvoGUI* ruvoVMEScalarMatrix::CreateGui()
{
  ruvoGUI* gui = ruvoVMEGenericAbstract::CreateGui();
  if (gui == nullptr) {
    return nullptr;
  }
  // The position of each choice is the type value the combo writes, so the order must stay time 0,
  // progress number 1, scalar ID 2, matching kTypeNames and the tests for type 2.
  const wxString choices[3] = { _("time"), _("progress number"), _("scalar ID") };
  gui->Label(Tr("Parameters used for"));
  gui->Label(Tr("VTK representation"));
  gui->Divider(1);
  gui->Label(Tr("x coord"));
  gui->Combo(ID_TYPE_X, Tr("type"), &m_XType, 3, choices);
  gui->Integer(ID_SCALAR_X,
               Tr("scalar id"),
               &m_XID,
               0,
               2147483647,
               Tr("Scalar ID associated to the X coordinate \nof the VTK representation"));
  gui->Label(Tr("y coord"));
  gui->Combo(ID_TYPE_Y, Tr("type"), &m_YType, 3, choices);
  gui->Integer(ID_SCALAR_Y,
               Tr("scalar id"),
               &m_YID,
               0,
               2147483647,
               Tr("Scalar ID associated to the Y coordinate \nof the VTK representation"));
  gui->Label(Tr("z coord"));
  gui->Combo(ID_TYPE_Z, Tr("type"), &m_ZType, 3, choices);
  gui->Integer(ID_SCALAR_Z,
               Tr("scalar id"),
               &m_ZID,
               0,
               2147483647,
               Tr("Scalar ID associated to the Z coordinate \nof the VTK representation"));
  gui->Divider(0);
  gui->Label(Tr("scalar for geometry."));
  // The lower limit is -1 here, unlike the 0 of the coordinate ids, because -1 is a valid setting
  // that turns the scalar off.
  gui->Integer(ID_ACTIVE_SCALAR,
               Tr("scalat id"),
               &m_ActiveScalar,
               -1,
               2147483647,
               Tr("Active scalar to use with geometry;\n -1 means no scalar active."));
  gui->Divider(0);
  // Sets the initial state of the id entries; with the default types only the z entry is enabled.
  // It works on m_Gui, not on the local pointer, and does nothing while m_Gui is null.
  EnableScalarIdEntries();
  return gui;
}

void ruvoVMEScalarMatrix::EnableScalarIdEntries()
{
  if (m_Gui == nullptr) {
    return;
  }
  m_Gui->Enable(ID_SCALAR_X, m_XType == 2);
  m_Gui->Enable(ID_SCALAR_Y, m_YType == 2);
  m_Gui->Enable(ID_SCALAR_Z, m_ZType == 2);
}

void ruvoVMEScalarMatrix::OnEvent(ruvoEventBase* event)
{
  if (event == nullptr) {
    return;
  }
  if (ruvoEvent::SafeDownCast(event) != nullptr) {
    const int id = event->GetId();
    // The range test relies on the panel ids being consecutive, from ID_SCALAR_X to
    // ID_ACTIVE_SCALAR. An id added outside that range would pass on to ruvoVME. The sender is
    // compared as well, so the same number from another sender is not taken for this panel's.
    if (m_Gui != nullptr && event->GetSender() == m_Gui && id >= ID_SCALAR_X &&
        id <= ID_ACTIVE_SCALAR) {
      // Only a change of type affects which id entries are usable.
      if (id == ID_TYPE_X || id == ID_TYPE_Y || id == ID_TYPE_Z) {
        EnableScalarIdEntries();
      }
      return;
    }
    // Other events of type ruvoEvent go straight to ruvoVME, bypassing the handler of
    // ruvoVMEGenericAbstract, which gets the remaining event types below.
    ruvoVME::OnEvent(event);
    return;
  }
  ruvoVMEGenericAbstract::OnEvent(event);
}

int ruvoVMEScalarMatrix::InternalStore(ruvoStorageElement* parent)
{
  if (ruvoVMEGenericAbstract::InternalStore(parent) != 0) {
    return 1;
  }
  // The key names must match the table in InternalRestore, which fails on a key it cannot read.
  const struct
  {
    const char* key;
    int value;
  } keys[] = { { "XID", m_XID },
               { "YID", m_YID },
               { "ZID", m_ZID },
               { "Xtype", m_XType },
               { "Ytype", m_YType },
               { "Ztype", m_ZType },
               { "ActiveScalar", m_ActiveScalar },
               { "ScalarArrayOrientationInMatrix", m_ScalarArrayOrientationInMatrix } };
  for (const auto& k : keys) {
    if (parent->StoreInteger(k.key, k.value) != 0) {
      return 1;
    }
  }
  return 0;
}

int ruvoVMEScalarMatrix::InternalRestore(ruvoStorageElement* node)
{
  if (ruvoVMEGenericAbstract::InternalRestore(node) != 0) {
    return 1;
  }
  // Types and orientation index names and choose rows or columns: values
  // outside their range are brought into it, as a copy does.
  const struct
  {
    const char* key;
    int* field;
    int low;
    int high;
  } keys[] = { { "XID", &m_XID, INT_MIN, INT_MAX },
               { "YID", &m_YID, INT_MIN, INT_MAX },
               { "ZID", &m_ZID, INT_MIN, INT_MAX },
               { "Xtype", &m_XType, 0, 2 },
               { "Ytype", &m_YType, 0, 2 },
               { "Ztype", &m_ZType, 0, 2 },
               { "ActiveScalar", &m_ActiveScalar, -1, INT_MAX },
               { "ScalarArrayOrientationInMatrix", &m_ScalarArrayOrientationInMatrix, 0, 1 } };
  // The coordinate ids accept the full int range, as their limit depends on the matrix and is
  // applied by the getters. The others are clamped with a warning: a stored "Xtype" of 7 becomes
  // 2, and an "ActiveScalar" of -4 becomes -1.
  for (const auto& k : keys) {
    int value = 0;
    // A key that cannot be read ends the restore, and the fields set by earlier rounds keep their
    // new values.
    if (node->RestoreInteger(k.key, value) != 0) {
      return 1;
    }
    if (value < k.low || value > k.high) {
      const std::string message = std::string("Stored ") + k.key + " " + std::to_string(value) +
                                  " is out of range; " +
                                  std::to_string(std::clamp(value, k.low, k.high)) + " is used";
      ruvoLogWarning(kSource, __LINE__, message.c_str());
    }
    *k.field = std::clamp(value, k.low, k.high);
  }
  return 0;
}
