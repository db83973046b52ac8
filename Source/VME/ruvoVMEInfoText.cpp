/*
 * Keeps a free text on a node that has poses but no data. The text is copied, compared and stored
 * after the generic node's part, and the panel edits it in place. Restoring depends on the stored
 * version, since older documents get a coordinate added to the text, which needs the poses to be
 * restored first.
 */
#include "ruvoVMEInfoText.h"

#include "ruvoGUI.h"
#include "ruvoLog.h"
#include "ruvoStorageElement.h"
#include "ruvoVMEOutputNULL.h"

#include <wx/intl.h>

#include <string>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEInfoText";

const char* const kIcon[] = {
  "15 15 3 1",       "  c None",        "o c #303030",     "+ c #FFFFE0",     "               ",
  " ooooooooooooo ", " o+++++++++++o ", " o+ooooooooo+o ", " o+++++++++++o ", " o+ooooooo+++o ",
  " o+++++++++++o ", " o+ooooooooo+o ", " o+++++++++++o ", " o+ooooo+++++o ", " o+++++++++++o ",
  " ooooooooooooo ", "               ", "               ", "               "
};

ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}

} // namespace

ruvoVMEInfoText::~ruvoVMEInfoText()
{
  SetOutput(nullptr);
}

const char* const* ruvoVMEInfoText::GetIcon()
{
  return kIcon;
}

ruvoVMEOutput* ruvoVMEInfoText::GetOutput()
{
  if (m_Output == nullptr) {
    // The output has no data but still answers for the node's pose, which InternalRestore relies
    // on.
    SetOutput(ruvoVMEOutputNULL::New());
  }
  return m_Output;
}

int ruvoVMEInfoText::DeepCopy(ruvoVME* other)
{
  ruvoVMEInfoText* text = ruvoVMEInfoText::SafeDownCast(other);
  if (text == nullptr) {
    return RefuseCopy(other, kSource, __LINE__);
  }
  if (ruvoVMEGenericAbstract::DeepCopy(other) != 0) {
    return 1;
  }
  if (text != this) {
    m_Text = text->m_Text;
  }
  return 0;
}

bool ruvoVMEInfoText::Equals(ruvoVME* other)
{
  ruvoVMEInfoText* text = ruvoVMEInfoText::SafeDownCast(other);
  return text != nullptr && ruvoVMEGenericAbstract::Equals(other) && m_Text == text->m_Text;
}

int ruvoVMEInfoText::InternalStore(ruvoStorageElement* parent)
{
  if (ruvoVMEGenericAbstract::InternalStore(parent) != 0) {
    return 1;
  }
  parent->StoreText("Label0", m_Text.GetCStr());
  // Tells InternalRestore that the text is complete, so nothing is appended when it is read back.
  parent->SetAttribute("Version", "2");
  return 0;
}

int ruvoVMEInfoText::InternalRestore(ruvoStorageElement* node)
{
  if (ruvoVMEGenericAbstract::InternalRestore(node) != 0) {
    return 1;
  }
  // Starts empty, so a missing label clears the text the note had before.
  ruvoString text("");
  if (node->FindNestedElement("Label0") != nullptr) {
    node->RestoreText("Label0", text);
  }
  // Notes of documents before version 2 end in the node's x position.
  ruvoString version;
  // A missing version counts as an old one. The position is absolute and printed with six
  // decimals: the text "Tip" at x = 12.5 becomes "Tip12.500000".
  if (!node->GetAttribute("Version", version) || !(version == "2")) {
    double position[3];
    double orientation[3];
    GetOutput()->GetAbsPose(position, orientation);
    ruvoString x;
    x.Printf("%f", position[0]);
    text.Append(x.GetCStr());
  }
  m_Text = text;
  return 0;
}

ruvoGUI* ruvoVMEInfoText::CreateGui()
{
  ruvoGUI* gui = ruvoVME::CreateGui();
  gui->SetListener(this);
  gui->Divider();
  gui->Label(Tr("Text:"));
  // The field gets the address of m_Text, so it works on the note's own string and not on a copy.
  gui->String(ID_TEXT, "", &m_Text, Tr("Info Text"), true);
  gui->Divider();
  gui->Update();
  return gui;
}
