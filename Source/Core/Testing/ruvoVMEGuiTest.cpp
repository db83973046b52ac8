/*
 * Drives a node's GUI panel by sending it the events the panel would send, with no user involved.
 * The node acts on a panel event only if its own panel is the sender, and the test follows the
 * effects into the node's name, the logic manager, the log and the parent. Help goes up the tree:
 * the parent first answers whether a help page exists, then receives the request to open it.
 */
#include "ruvoAutoPointer.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"
#include "ruvoVMETestNodes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A parent that answers the help-page query and records the help request.
class ruvoTestHelpDesk : public ruvoTestNode
{
public:
  ruvoObjectMacro(ruvoTestHelpDesk, ruvoTestNode);
  void OnEvent(ruvoEventBase* event) override
  {
    if (ruvoEvent* e = ruvoEvent::SafeDownCast(event)) {
      if (e->GetId() == HELP_PAGE_QUERY) {
        // The 1 is the positive answer to the query; the request to open the page follows from it.
        e->SetArg(1);
        return;
      }
      if (e->GetId() == OPEN_HELP_PAGE && e->GetString() != nullptr) {
        HelpAskedFor = e->GetString()->GetCStr();
        return;
      }
    }
    ruvoTestNode::OnEvent(event);
  }
  std::string HelpAskedFor;

protected:
  ruvoTestHelpDesk() = default;
};

} // namespace

TEST(ruvoVMEGui, ThePanelRenamesTheNodePrintsItAndAsksForItsHelpPage)
{
  ASSERT_TRUE(ruvoTestStartGUI());
  ruvoTestLog log; // before anything logs: the GUI's own log target would open a box
  ruvoTestLogicManager manager;
  ruvoAutoPointer<ruvoTestHelpDesk> desk = ruvoTestHelpDesk::New();
  ruvoTestNode* node = ruvoTestNode::New();
  node->SetName("Old");
  desk->AddChild(node);

  ruvoGUI* gui = node->GetGui();
  ASSERT_NE(nullptr, gui);
  EXPECT_EQ(gui, node->GetGui());

  // An id from elsewhere is not the panel's.
  node->SetGuiName("New");
  // The right id but no sender: the name typed into the panel must not reach the node yet.
  ruvoEvent foreign(nullptr, ruvoVME::ID_NAME);
  node->OnEvent(&foreign);
  EXPECT_STREQ("Old", node->GetName());

  ruvoEvent rename(gui, ruvoVME::ID_NAME);
  node->OnEvent(&rename);
  EXPECT_STREQ("New", node->GetName());
  EXPECT_EQ(node, manager.Modified.back());

  // Empties the log so that the match below can only come from the print event.
  log.Clear();
  ruvoEvent print(gui, ruvoVME::ID_PRINT_INFO);
  node->OnEvent(&print);
  EXPECT_TRUE(log.Contains("[VME PRINTOUT:]"));

  ruvoEvent help(gui, ruvoVME::ID_HELP);
  node->OnEvent(&help);
  EXPECT_EQ("ruvoTestNode", desk->HelpAskedFor);
}
