// Info-text nodes: the text through copies, comparisons and round trips
// through a document on disk (restored twice), also from documents written
// before the version key or without a text.
#include "ruvoVMEInfoText.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "ruvoGUI.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/textctrl.h>

namespace {

void RegisterInfoTextClasses()
{
  ruvoTestRegisterStorageClasses();
}

// Each test starts with one note in the tree of m_Storage. Restored trees live in storages of
// their own, kept in m_Loaded until TearDown, so a note returned by RoundTrip stays valid for the
// rest of the test.
class VMEInfoText : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterInfoTextClasses();
    m_Storage = ruvoVMEStorage::New();
    m_Storage->SetURL(m_Folder.File("text.kdx").c_str());
    m_Node = ruvoVMEInfoText::New();
    m_Node->SetName("note");
    ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(m_Node));
  }
  void TearDown() override
  {
    for (ruvoVMEStorage* storage : m_Loaded) {
      storage->Delete();
    }
    m_Storage->Delete();
  }

  // Stores the tree, lets `edit` change the document text, and restores it
  // `times` times; the restored note or null.
  ruvoVMEInfoText* RoundTrip(const std::function<void(std::string&)>& edit, int times = 1)
  {
    EXPECT_EQ(0, m_Storage->Store());
    std::string text = ruvoTestReadFile(m_Folder.File("text.kdx"));
    edit(text);
    // The edited text goes to a second file, so text.kdx keeps exactly what Store wrote and can be
    // checked afterwards.
    ruvoTestWriteFile(m_Folder.File("edited.kdx"), text);
    ruvoVMEStorage* loaded = ruvoVMEStorage::New();
    m_Loaded.push_back(loaded);
    loaded->SetURL(m_Folder.File("edited.kdx").c_str());
    for (int i = 0; i < times; ++i) {
      // Repeated restores use the same storage, which shows whether anything read from the
      // document piles up.
      EXPECT_EQ(0, loaded->Restore());
    }
    return ruvoVMEInfoText::SafeDownCast(loaded->GetRoot()->GetChild(0));
  }

  ruvoTestFolder m_Folder;
  ruvoVMEStorage* m_Storage = nullptr;
  std::vector<ruvoVMEStorage*> m_Loaded;
  ruvoVMEInfoText* m_Node = nullptr;
};

TEST_F(VMEInfoText, HasAnOutputWithoutData)
{
  ASSERT_NE(nullptr, m_Node->GetOutput());
  EXPECT_EQ(nullptr, m_Node->GetOutput()->GetVTKData());
  EXPECT_STREQ("", m_Node->GetText());
}

// Notes of version 2 come back as written; older ones (no "Version", or
// another) end in the node's x position, appended once however often the
// document is read.
TEST_F(VMEInfoText, RoundTripsOfEveryDocumentVersion)
{
  // The x position is what older documents get appended to their text, with six decimals: -1 turns
  // "cortex" into "cortex-1.000000".
  m_Node->SetPose(-1, 0, 0, 0, 0, 0);
  const struct
  {
    const char* what;
    const char* text;
    std::function<void(std::string&)> edit;
    const char* restored;
  } cases[] = {
    { "as written", "Femur head\nleft side", [](std::string&) {}, "Femur head\nleft side" },
    { "without version",
      "Femur head",
      [](std::string& text) {
        // The search starts at the node's type name, so a Version attribute earlier in the
        // document is passed over. The 12 characters erased are the leading blank and the
        // attribute.
        const std::size_t at = text.find(" Version=\"2\"", text.find("ruvoVMEInfoText"));
        ASSERT_NE(std::string::npos, at);
        text.erase(at, 12);
      },
      "Femur head-1.000000" },
    { "older version",
      "cortex",
      [](std::string& text) {
        const std::size_t at = text.find("Version=\"2\"", text.find("ruvoVMEInfoText"));
        ASSERT_NE(std::string::npos, at);
        // The pattern lacks the leading blank here, hence 11 characters instead of 12.
        text.replace(at, 11, "Version=\"1\"");
      },
      "cortex-1.000000" },
    { "without text",
      "lost",
      [](std::string& text) {
        const std::size_t at = text.find("<Label0>");
        ASSERT_NE(std::string::npos, at);
        // The 9 added is the length of the closing tag, so the whole element goes. Version 2 stays
        // in place, and the result is therefore an empty text without the x position.
        text.erase(at, text.find("</Label0>") + 9 - at);
      },
      "" },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_Node->SetText(c.text);
    ruvoVMEInfoText* restored = RoundTrip(c.edit, 2);
    ASSERT_NE(nullptr, restored);
    EXPECT_STREQ(c.restored, restored->GetText());
    double position[3];
    restored->GetOutput()->GetAbsPose(position, nullptr);
    // Reading the position into the text must not use it up: the pose itself comes back too.
    EXPECT_EQ(-1.0, position[0]);
  }
  // Looks at the unedited file, since the edits above may have removed or changed the version.
  EXPECT_NE(std::string::npos, ruvoTestReadFile(m_Folder.File("text.kdx")).find("Version=\"2\""));
}

TEST_F(VMEInfoText, RestoredNoteEqualsTheOriginal)
{
  m_Node->SetText("Greater trochanter");
  m_Node->SetPose(2.5, 1, 0, 0, 0, 0);
  ruvoVMEInfoText* restored = RoundTrip([](std::string&) {}, 2);
  ASSERT_NE(nullptr, restored);
  EXPECT_TRUE(restored->Equals(m_Node));
}

TEST_F(VMEInfoText, CopyAndCompare)
{
  m_Node->SetText("Text");
  ruvoVMEInfoText* copy = ruvoVMEInfoText::New();
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(copy));
  ASSERT_EQ(0, copy->DeepCopy(m_Node));
  EXPECT_STREQ("Text", copy->GetText());
  EXPECT_TRUE(copy->Equals(m_Node));
  // Differs from "Text" in case alone, so the comparison has to be case-sensitive, and it is tried
  // from both sides.
  copy->SetText("text");
  EXPECT_FALSE(copy->Equals(m_Node));
  EXPECT_FALSE(m_Node->Equals(copy));

  ruvoVMEGroup* group = ruvoVMEGroup::New();
  group->SetName("group");
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(group));
  EXPECT_FALSE(m_Node->Equals(group));
  ruvoTestLog log;
  // A refused copy returns 1 and must leave the target untouched: the name stays "note", from the
  // earlier copy, and the text stays "text".
  EXPECT_EQ(1, copy->DeepCopy(group));
  EXPECT_TRUE(log.Contains("into a VME of type ruvoVMEInfoText"));
  EXPECT_STREQ("note", copy->GetName());
  EXPECT_STREQ("text", copy->GetText());
  EXPECT_EQ(1, copy->DeepCopy(nullptr));
}

} // namespace

namespace {

// The text entry of the panel bound to `ownerId`.
wxTextCtrl* OwnedEntry(ruvoGUI* gui, int ownerId)
{
  // Walks the window tree with a stack of its own, as the entry may sit several levels below the
  // panel. A control's window id is not the id its owner knows it by, so GetOwnerId translates
  // before the comparison.
  std::vector<wxWindow*> stack{ gui };
  while (!stack.empty()) {
    wxWindow* w = stack.back();
    stack.pop_back();
    wxTextCtrl* entry = dynamic_cast<wxTextCtrl*>(w);
    if (entry != nullptr && gui->GetOwnerId(w->GetId()) == ownerId) {
      return entry;
    }
    for (wxWindow* child : w->GetChildren()) {
      stack.push_back(child);
    }
  }
  return nullptr;
}

TEST_F(VMEInfoText, PanelEditsTheText)
{
  // The wx controls of the panel need a running application.
  ASSERT_TRUE(ruvoTestStartGUI());
  m_Node->SetText("first line\nsecond line");
  ruvoGUI* panel = m_Node->CreateGui();
  wxTextCtrl* entry = OwnedEntry(panel, ruvoVMEInfoText::ID_TEXT);
  ASSERT_NE(nullptr, entry);
  EXPECT_TRUE(entry->IsMultiLine());
  EXPECT_EQ("first line\nsecond line", entry->GetValue().ToStdString());

  entry->SetValue("edited\nnote");
  // A multi-line entry commits on Return or Tab.
  wxKeyEvent tab(wxEVT_CHAR);
  tab.m_keyCode = WXK_TAB;
  tab.SetEventObject(entry);
  // Setting the value does not count as a commit. The key event goes straight to the entry's
  // handler, so the test depends on neither keyboard focus nor a running event loop.
  entry->GetEventHandler()->ProcessEvent(tab);
  EXPECT_STREQ("edited\nnote", m_Node->GetText());
  // The panel goes while the node it edits still exists; TearDown deletes the node's tree
  // afterwards.
  m_Node->DeleteGui();
}

} // namespace
