/*
 * Tests settings objects that keep their values in groups of one shared store on disk and offer a
 * panel to edit them. A small settings class sets defaults, selects its group and then lets stored
 * values override them; its event handler writes changed values back and passes other ids to a
 * listener. The fixture points the store at a temporary home directory, and resetting the store
 * makes it read its file again as a new program run would. That reset is what separates values
 * that reached the disk from values that merely sat in memory.
 */
#include "ruvoGUISettings.h"

#include "ruvoGUI.h"
#include "ruvoSettingsStore.h"
#include "ruvoTextMode.h"

#include "ruvoTestEventRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <wx/checkbox.h>
#include <wx/confbase.h>

namespace {
// A settings class following the pattern every settings class follows.
class TestSettings : public ruvoGUISettings
{
public:
  enum
  {
    ID_LEVEL = MINID,
    ID_ON
  };

  // The order matters: defaults first, then the group, then the read. Reading before SetPath would
  // look in the wrong group, and setting defaults last would overwrite stored values.
  explicit TestSettings(ruvoObserver* listener, const char* group = "Test Settings")
    : ruvoGUISettings(listener, "Test")
  {
    Level = 3;
    On = 1;
    Name = "abc";
    m_Config->SetPath(group);
    InitializeSettings();
  }

  // A stored value replaces the default; a missing key is written with the default instead. With
  // Level absent the field stays 3 and 3 is stored, with 7 in the store the field becomes 7.
  void InitializeSettings() override
  {
    long level = 0;
    if (m_Config->Read("Level", &level))
      Level = static_cast<int>(level);
    else
      m_Config->Write("Level", static_cast<long>(Level));
    long on = 0;
    if (m_Config->Read("On", &on))
      On = static_cast<int>(on);
    else
      m_Config->Write("On", static_cast<long>(On));
    wxString name;
    if (m_Config->Read("Name", &name))
      Name = name;
    else
      m_Config->Write("Name", Name);
  }

  void CreateGui() override
  {
    // The panel reports to this object, so OnEvent receives ids already translated to ID_LEVEL and
    // ID_ON.
    m_Gui = new ruvoGUI(this);
    m_Gui->Integer(ID_LEVEL, "level", &Level, 0, 10);
    m_Gui->Bool(ID_ON, "on", &On, true);
  }

  // The binding has stored the new value in the field before the event arrives, so the handler
  // only copies the field to the store.
  void OnEvent(ruvoEventBase* event) override
  {
    switch (event->GetId()) {
      case ID_LEVEL:
        m_Config->Write("Level", static_cast<long>(Level));
        break;
      case ID_ON:
        m_Config->Write("On", static_cast<long>(On));
        break;
      default:
        if (m_Listener)
          m_Listener->OnEvent(event);
        break;
    }
    // Writes the file at once, so a change is on disk without waiting for the object or the
    // program to end.
    m_Config->Flush();
  }

  int Level;
  int On;
  wxString Name;
};

// A fresh, private HOME with the store reopened under it.
class SettingsTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char pattern[] = "/tmp/ruvoGUISettingsTest.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Home = pattern;
    if (const char* old = std::getenv("HOME"))
      OldHome = old;
    // HOME has to change before the reset, because the store is then reopened under the new
    // directory. XDG_CONFIG_HOME is removed so that it cannot lead the path elsewhere.
    setenv("HOME", Home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    ruvoSettingsStoreReset();
  }
  void TearDown() override
  {
    // Reset while HOME still names the temporary directory, so that the store lets go of its file
    // there before the directory is removed.
    ruvoSettingsStoreReset();
    setenv("HOME", OldHome.c_str(), 1);
    std::filesystem::remove_all(Home);
  }

  // A new run: the store is read again from its file.
  static void NewRun() { ruvoSettingsStoreReset(); }

  static std::string FileText()
  {
    std::ifstream in(ruvoSettingsStorePath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string Home;
  std::string OldHome;
  ruvoTestEventRecorder Listener;
};
} // namespace

TEST_F(SettingsTest, FirstConstructionKeepsDefaultsAndWritesEveryKey)
{
  // rfind with position 0 matches only at the start, so this asserts that the store lies under the
  // temporary home before anything is written.
  ASSERT_EQ(ruvoSettingsStorePath().rfind(Home, 0), 0u);
  {
    TestSettings s(&Listener);
    EXPECT_EQ(s.Level, 3);
    EXPECT_EQ(s.On, 1);
    EXPECT_EQ(s.Name, "abc");
    EXPECT_EQ(s.GetLabel(), "Test");
  }
  const std::string text = FileText();
  EXPECT_NE(text.find("[Test\\ Settings]") /* the file escapes blanks */, std::string::npos)
    << text;
  EXPECT_NE(text.find("Level=3"), std::string::npos) << text;
  EXPECT_NE(text.find("On=1"), std::string::npos) << text;
  EXPECT_NE(text.find("Name=abc"), std::string::npos) << text;
}

TEST_F(SettingsTest, StoredValuesWinOnTheNextRun)
{
  {
    TestSettings s(nullptr);
    s.Level = 7;
    s.Name = "changed";
    // Assigning the field stores nothing by itself; the write has to be made explicitly, or
    // through OnEvent.
    s.GetConfig()->Write("Level", 7L);
    s.GetConfig()->Write("Name", s.Name);
  }
  NewRun();
  TestSettings again(nullptr);
  EXPECT_EQ(again.Level, 7);
  EXPECT_EQ(again.Name, "changed");
  EXPECT_EQ(again.On, 1);
}

TEST_F(SettingsTest, ObjectsSharingTheStoreKeepTheirOwnGroups)
{
  TestSettings alpha(nullptr, "Alpha");
  TestSettings beta(nullptr, "Beta");
  // Someone else moves the shared store's group meanwhile.
  ruvoSettingsStore().SetPath("/Elsewhere");

  alpha.GetConfig()->Write("Level", 1L);
  beta.GetConfig()->Write("Level", 2L);
  alpha.GetConfig()->Write("Extra", "a");
  EXPECT_EQ(ruvoSettingsStore().GetPath(), "/Elsewhere");
  EXPECT_EQ(alpha.GetConfig()->GetPath(), "/Alpha");
  EXPECT_EQ(beta.GetConfig()->GetPath(), "/Beta");
  EXPECT_TRUE(alpha.GetConfig()->HasEntry("Extra"));
  EXPECT_FALSE(beta.GetConfig()->HasEntry("Extra"));
  // Level, On and Name from the constructor, plus Extra.
  EXPECT_EQ(alpha.GetConfig()->GetNumberOfEntries(), 4u);
  ruvoSettingsStore().SetPath("/");

  NewRun();
  TestSettings alphaAgain(nullptr, "Alpha");
  TestSettings betaAgain(nullptr, "Beta");
  EXPECT_EQ(alphaAgain.Level, 1);
  EXPECT_EQ(betaAgain.Level, 2);
  // Neither write followed the group that the shared store had selected at the time.
  EXPECT_FALSE(ruvoSettingsStore().HasEntry("/Elsewhere/Level"));
  EXPECT_EQ(ruvoSettingsStore().Read("/Alpha/Extra", ""), "a");
}

TEST_F(SettingsTest, GroupPathsAreRelativeToTheObjectsOwnGroup)
{
  TestSettings s(nullptr, "Outer");
  s.GetConfig()->SetPath("Inner");
  EXPECT_EQ(s.GetConfig()->GetPath(), "/Outer/Inner");
  s.GetConfig()->Write("Key", 5L);
  s.GetConfig()->SetPath("..");
  EXPECT_EQ(s.GetConfig()->GetPath(), "/Outer");
  EXPECT_TRUE(s.GetConfig()->HasGroup("Inner"));
  EXPECT_EQ(ruvoSettingsStore().ReadLong("/Outer/Inner/Key", 0), 5);
}

TEST_F(SettingsTest, BaseForwardsEveryEventToItsListener)
{
  ruvoGUISettings base(&Listener, "Base");
  ruvoEvent e(nullptr, MINID + 9, 4);
  // The base class handles no ids itself, so even an id from the widget range arrives unchanged.
  base.OnEvent(&e);
  ASSERT_EQ(Listener.Events.size(), 1u);
  EXPECT_EQ(Listener.Events[0].Id, MINID + 9);
  EXPECT_EQ(Listener.Events[0].Arg, 4);
  EXPECT_EQ(base.GetConfig()->GetPath(), ""); // the base selects no group

  ruvoGUISettings lonely(nullptr, "Lonely");
  lonely.OnEvent(&e); // dropped
}

TEST_F(SettingsTest, WithoutListenerOwnIdsAreStoredAndOthersDropped)
{
  {
    TestSettings s(nullptr);
    s.Level = 9;
    ruvoEvent own(nullptr, TestSettings::ID_LEVEL, 0);
    s.OnEvent(&own);
    ruvoEvent other(nullptr, MINID + 50, 0);
    s.OnEvent(&other);
  }
  NewRun();
  TestSettings again(nullptr);
  EXPECT_EQ(again.Level, 9);
}

TEST_F(SettingsTest, PanelChangeIsWrittenToTheStoreAtOnce)
{
  ASSERT_TRUE(ruvoTestStartWidgets());
  TestSettings s(&Listener);
  ruvoGUI* gui = s.GetGui();
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(s.GetGui(), gui); // built once
  gui->Update();
  wxCheckBox* box = nullptr;
  for (wxWindow* child : gui->GetChildren()) {
    if (!box)
      box = dynamic_cast<wxCheckBox*>(child);
  }
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->GetValue());
  // SetValue sends no event, so the command below is what drives the binding and then OnEvent.
  box->SetValue(false);
  ruvoTestSendCommand(box, wxEVT_CHECKBOX, 0);
  EXPECT_EQ(s.On, 0);
  EXPECT_TRUE(Listener.Events.empty()); // handled by the settings object
  EXPECT_NE(FileText().find("On=0"), std::string::npos) << FileText();
  // Deleted while s is alive, since its rows are bound to fields of s and it reports to s.
  delete gui;
}

TEST_F(SettingsTest, NoPanelIsBuiltWithoutAGUI)
{
  const bool wasStarted = ruvoIsGUIAvailable();
  ruvoSetGUIStarted(false);
  ruvoGUISettings base(nullptr, "Base");
  EXPECT_EQ(base.GetGui(), nullptr);
  // The flag is shared by the process, so it is put back for the tests that do build panels.
  ruvoSetGUIStarted(wasStarted);
}
