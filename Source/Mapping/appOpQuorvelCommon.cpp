#include "appOpQuorvelCommon.h"

#include "QuorvelConfigurationXML.h"
#include "QuorvelLegacyConfiguration.h"
#include "ruvoAbsLogicManager.h"
#include "ruvoEvent.h"
#include "ruvoIds.h"
#include "ruvoLog.h"
#include "ruvoTextMode.h"
#include "ruvoVMEIterator.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEVolumeGray.h"
#include "ruvoXMLString.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>

XERCES_CPP_NAMESPACE_USE

appOpQuorvelCommon::appOpQuorvelCommon(const char* label)
  : ruvoOp(label)
{
  m_OpType = OPTYPE_OP;
  m_Canundo = false;
  m_Gui = nullptr;
}

appOpQuorvelCommon::~appOpQuorvelCommon()
{
  if (m_OutputMesh != nullptr) {
    m_OutputMesh->UnRegister(this);
    m_OutputMesh = nullptr;
  }
}

bool appOpQuorvelCommon::Accept(ruvoVME* node)
{
  return node != nullptr && ruvoVMEMesh::SafeDownCast(node) != nullptr;
}

ruvoVME* appOpQuorvelCommon::GetOutput()
{
  return m_OutputMesh;
}

bool appOpQuorvelCommon::AcceptHUSource(ruvoVME* node)
{
  return node != nullptr && node->IsA("ruvoVMEVolumeGray");
}

int appOpQuorvelCommon::LoadConfigurationFile(const char* path)
{
  ruvoString name(path != nullptr ? path : "");
  if (name.EndsWith(".conf")) {
    return LoadLegacyConfigurationFile(name.GetCStr());
  }
  return LoadXMLConfigurationFile(name.GetCStr());
}

int appOpQuorvelCommon::LoadXMLConfigurationFile(const char* path)
{
  return QuorvelReadConfigurationXML(path, m_Configuration);
}

int appOpQuorvelCommon::LoadLegacyConfigurationFile(const char* path)
{
  bool dialogs = !m_TestMode && ruvoCanShowDialogs();
  return QuorvelReadLegacyConfiguration(path, m_Configuration, dialogs);
}

bool appOpQuorvelCommon::IsElementNamed(DOMNode* node, const char* name)
{
  if (node == nullptr || name == nullptr || node->getNodeType() != DOMNode::ELEMENT_NODE) {
    return false;
  }
  ruvoXMLString tag(static_cast<DOMElement*>(node)->getTagName());
  const char* text = tag.GetCStr();
  return text != nullptr && std::string(text) == name;
}

double appOpQuorvelCommon::GetDoubleAttribute(DOMElement* element, const char* name)
{
  if (element == nullptr || name == nullptr) {
    return 0;
  }
  ruvoXMLString key(name);
  ruvoXMLString value(element->getAttribute(key.GetXMLStr()));
  const char* text = value.GetCStr();
  if (text == nullptr) {
    return 0;
  }
  // Longest leading number, C locale; nothing readable gives 0.
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double number = 0;
  in >> number;
  return in.fail() ? 0 : number;
}

void appOpQuorvelCommon::CreateOutputMesh()
{
  ruvoVMEMesh* input = ruvoVMEMesh::SafeDownCast(m_Input);
  if (input == nullptr) {
    return;
  }
  std::string name = std::string(input->GetName()) + " Quorvel";
  // The previous result stays where OpDo put it; only this operation's
  // reference to it goes.
  if (m_OutputMesh != nullptr) {
    m_OutputMesh->UnRegister(this);
    m_OutputMesh = nullptr;
  }
  m_OutputMesh = ruvoVMEMesh::New();
  m_OutputMesh->Register(this);
  m_OutputMesh->DeepCopy(input);
  m_OutputMesh->SetName(name.c_str());
  m_OutputMesh->ReparentTo(input->GetParent());
  m_OutputMesh->Update();
}

void appOpQuorvelCommon::ChooseHUSource()
{
  m_HUSource = nullptr;
  if (m_Input == nullptr) {
    return;
  }
  ruvoVMERoot* root = ruvoVMERoot::SafeDownCast(m_Input->GetRoot());
  if (root == nullptr) {
    return;
  }
  int accepted = 0;
  ruvoVMEIterator* iterator = root->NewIterator();
  for (ruvoVME* node = iterator->GetFirstNode(); node != nullptr; node = iterator->GetNextNode()) {
    if (m_AcceptHUSource != nullptr && m_AcceptHUSource(node)) {
      if (accepted == 0) {
        m_HUSource = node;
      }
      ++accepted;
    }
  }
  iterator->Delete();
  if (accepted > 1) {
    m_HUSource = nullptr;
    ruvoString title("Choose HU source");
    ruvoEvent event(this, VME_CHOOSE, &title);
    event.SetNodeAccept(m_AcceptHUSource);
    SendToListener(&event);
    m_HUSource = event.GetVme();
  }
  if (m_HUSource != nullptr) {
    ruvoVMEOutput* output = m_HUSource->GetOutput();
    if (output != nullptr && output->GetVTKData() != nullptr) {
      output->Update();
    }
    m_HUSource->Update();
  }
}

void appOpQuorvelCommon::OpRun()
{
  CreateGui();
  ChooseHUSource();
  if (m_HUSource != nullptr) {
    if (m_Gui != nullptr) {
      ShowGui();
    }
    EnableWidgets();
    return;
  }
  if (!m_TestMode) {
    ruvoShowWarningMessage("%s", "Cannot find HU Source to perform Quorvel");
  } else {
    ruvoLogWarning(
      "Application\\appOpQuorvelCommon", 170, "Cannot find HU Source to perform Quorvel");
  }
  OpStop(OP_RUN_CANCEL);
}

void appOpQuorvelCommon::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (e != nullptr) {
    if (e->GetId() == 4) {
      if (Execute() == 0) {
        GetLogicManager()->VmeSelect(m_OutputMesh);
        GetLogicManager()->VmeShow(m_OutputMesh, true);
        OpStop(OP_RUN_OK);
      } else {
        OpStop(OP_RUN_CANCEL);
      }
      return;
    }
    if (e->GetId() == 16) {
      OpStop(OP_RUN_CANCEL);
      return;
    }
  }
  ruvoOp::OnEvent(event);
}

void appOpQuorvelCommon::OpStop(int result)
{
  if (result == OP_RUN_CANCEL && m_OutputMesh != nullptr) {
    m_OutputMesh->ReparentTo(nullptr);
  }
  if (m_OutputMesh != nullptr) {
    m_OutputMesh->UnRegister(this);
    m_OutputMesh = nullptr;
  }
  if (m_Gui != nullptr) {
    HideGui();
  }
  ruvoEvent event(this, result);
  SendToListener(&event);
}
