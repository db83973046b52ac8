// Wrapped meter nodes: copies, comparisons, round trips through a document
// on disk (restored twice) and documents that spoil the meter's keys.
#include "ruvoVMEWrappedMeterTestSupport.h"

#include "ruvoMatrix.h"
#include "ruvoTestLog.h"
#include "ruvoVMELandmark.h"
#include "ruvoVMELandmarkCloud.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace wrappedMeterTest;

// ---------------------------------------------------------------------------
// Copy and compare

TEST_F(VMEWrappedMeter, CopyAndCompare)
{
  // Together with a and b this gives the path (0, 0), (0, 10), (10, 10), (10, 0), which is 10 + 10
  // + 10 = 30.
  Ends({ 0, 0, 0 }, { 10, 0, 0 });
  m_Meter->SetMeterLink("a", At({ 0, 10, 0 }, "a"));
  m_Meter->SetMeterLink("b", At({ 10, 10, 0 }, "b"));
  Sphere({ 50, 50, 50 }, 2);
  m_Meter->SetWrapSide(1);
  ruvoMatrix pose;
  pose.GetElements()[11] = 3;
  // The element was written through a pointer, which the matrix cannot notice by itself, so the
  // change is announced by hand.
  pose.Modified();
  m_Meter->SetMatrix(pose);
  Measure();

  ruvoVMEWrappedMeter* copy = ruvoVMEWrappedMeter::New();
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(copy));
  // Shows that the two differ at first, so the equality below is the work of DeepCopy.
  EXPECT_FALSE(copy->Equals(m_Meter));
  ASSERT_EQ(0, copy->DeepCopy(m_Meter));
  EXPECT_TRUE(copy->Equals(m_Meter));
  EXPECT_EQ(1, copy->GetWrapSide());
  ASSERT_EQ(2u, copy->GetMiddlePointNames().size());
  EXPECT_STREQ("b", copy->GetMiddlePointNames()[1].GetCStr());
  // The copy measures through its own output. Reaching 30 shows that both ends and both middle
  // points came across in the right order.
  copy->GetOutput()->Update();
  copy->GetOutput()->GetVTKData();
  EXPECT_DOUBLE_EQ(30.0, copy->GetDistance());

  ruvoVME* other = At({ 9, 9, 9 }, "other");
  // Each row alters one part of a fresh copy, and Equals has to notice it. The new values are
  // chosen to differ from the source, whose side is 1 while its wrap mode and reverse flag are
  // still 0.
  const struct
  {
    const char* what;
    std::function<void(ruvoVMEWrappedMeter*)> change;
  } changes[] = {
    { "the pose",
      [](ruvoVMEWrappedMeter* m) {
        ruvoMatrix p;
        p.GetElements()[3] = 1e-3;
        p.Modified();
        m->SetMatrix(p);
      } },
    { "the start", [other](ruvoVMEWrappedMeter* m) { m->SetMeterLink("StartVME", other); } },
    { "the wrapped node", [](ruvoVMEWrappedMeter* m) { m->RemoveMeterLink("WrappedVME"); } },
    { "the wrap mode", [](ruvoVMEWrappedMeter* m) { m->SetWrapMode(2); } },
    { "the side", [](ruvoVMEWrappedMeter* m) { m->SetWrapSide(0); } },
    { "the reverse flag", [](ruvoVMEWrappedMeter* m) { m->SetWrapReverse(1); } },
    { "a middle point less", [](ruvoVMEWrappedMeter* m) { m->RemoveMeterLink("a"); } },
    { "the order",
      [](ruvoVMEWrappedMeter* m) {
        // The node is fetched before its link is removed, as the name no longer leads to it
        // afterwards. Linking it again puts it at the end, so a, b becomes b, a with the same set
        // of nodes.
        ruvoVME* a = m->GetLink("a");
        m->RemoveMeterLink("a");
        m->SetMeterLink("a", a);
      } },
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    // Copying over the altered meter has to undo the previous row, for example bring back the
    // removed "a". The assertion after it makes sure each row starts from equality.
    ASSERT_EQ(0, copy->DeepCopy(m_Meter));
    ASSERT_TRUE(copy->Equals(m_Meter));
    c.change(copy);
    EXPECT_FALSE(copy->Equals(m_Meter));
    // Checked both ways, since a comparison that only walks its own links would miss a point that
    // just the other meter has.
    EXPECT_FALSE(m_Meter->Equals(copy));
  }
}

TEST_F(VMEWrappedMeter, CopyFromAnotherTypeFailsWithOne)
{
  // A source of another type is refused with 1 and leaves the target's name as it was. A null
  // source gives the same result.
  ruvoVME* group = At({ 1, 2, 3 }, "group");
  ruvoTestLog log;
  EXPECT_EQ(1, m_Meter->DeepCopy(group));
  EXPECT_TRUE(
    log.Contains("Cannot copy VME of type ruvoVMEGroup into a VME of type ruvoVMEWrappedMeter"));
  EXPECT_STREQ("wrapped meter", m_Meter->GetName());
  EXPECT_EQ(1, m_Meter->DeepCopy(nullptr));
}

// ---------------------------------------------------------------------------
// Storage

TEST_F(VMEWrappedMeter, RoundTripRestoredTwice)
{
  Ends({ 0, 0, 0 }, { 20, 0, 0 });
  ruvoVME* p1 = At({ 0, 10, 0 }, "P1");
  m_Meter->SetMeterLink("P1", p1);
  ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::New();
  cloud->SetName("L");
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(cloud));
  // The landmark named like the cloud and the link is the last one, at index 3. Only that one is
  // placed at (20, 10, 0), so picking any other would show in the distance.
  for (const char* name : { "L0", "L1", "L2", "L" }) {
    ruvoVMELandmark* landmark = ruvoVMELandmark::New();
    landmark->SetName(name);
    ASSERT_EQ(0, cloud->AddChild(landmark));
  }
  ASSERT_EQ(0, cloud->SetLandmark(3, 20, 10, 0));
  m_Meter->SetMeterLink("L", cloud);
  Sphere({ 100, 0, 0 }, 1);
  m_Meter->SetWrapSide(1);
  m_Meter->SetWrapReverse(1);
  ruvoMatrix pose;
  pose.GetElements()[3] = 0.5;
  pose.Modified();
  m_Meter->SetMatrix(pose);
  ASSERT_EQ(0, m_Storage->Store());
  // Storing builds no panel.
  EXPECT_EQ(nullptr, m_Meter->GetGuiIfAny());
  // A plain node takes one value, its id, while a cloud takes two, its id and the landmark's
  // index. Two middle points therefore give three values here.
  const std::vector<int> order{ p1->GetId(), cloud->GetId(), 3 };
  EXPECT_EQ(order, m_Meter->GetOrderMiddlePointVme());

  ruvoVMEStorage* loaded = ruvoVMEStorage::New();
  loaded->SetURL(m_Folder.File("wrapped.kdx").c_str());
  ASSERT_EQ(0, loaded->Restore());
  // The second Restore has to replace what the first one read. If it appended instead, the order
  // would hold more than three values.
  ASSERT_EQ(0, loaded->Restore());
  ruvoVMEWrappedMeter* restored = ruvoVMEWrappedMeter::SafeDownCast(loaded->GetRoot()->GetChild(0));
  ASSERT_NE(nullptr, restored);
  EXPECT_EQ(order, restored->GetOrderMiddlePointVme());
  EXPECT_EQ(1, restored->GetWrapSide());
  EXPECT_EQ(1, restored->GetWrapReverse());
  // Compares meters from two different trees, so the links must match without being the same node
  // objects.
  EXPECT_TRUE(restored->Equals(m_Meter));
  restored->GetOutput()->Update();
  restored->GetOutput()->GetVTKData();
  ASSERT_EQ(2u, restored->GetMiddlePointNames().size());
  EXPECT_STREQ("P1", restored->GetMiddlePointNames()[0].GetCStr());
  EXPECT_STREQ("L", restored->GetMiddlePointNames()[1].GetCStr());
  // The path runs s (0, 0), P1 (0, 10), landmark 3 (20, 10), e (20, 0).
  EXPECT_NEAR(10 + 20 + 10, restored->GetDistance(), 1e-9);

  // Stored again untouched, the restored meter keeps its middle points.
  loaded->SetURL(m_Folder.File("again.kdx").c_str());
  ASSERT_EQ(0, loaded->Store());
  ruvoVMEStorage* again = ruvoVMEStorage::New();
  again->SetURL(m_Folder.File("again.kdx").c_str());
  ASSERT_EQ(0, again->Restore());
  ruvoVMEWrappedMeter* second = ruvoVMEWrappedMeter::SafeDownCast(again->GetRoot()->GetChild(0));
  ASSERT_NE(nullptr, second);
  // The order held by a restored meter must survive another Store, with no panel opened and no
  // link touched in between.
  EXPECT_EQ(order, second->GetOrderMiddlePointVme());
  again->Delete();
  loaded->Delete();
}

TEST_F(VMEWrappedMeter, StoredKeysOrderAndDefaults)
{
  ASSERT_EQ(0, m_Storage->Store());
  const std::string text = ruvoTestReadFile(m_Folder.File("wrapped.kdx"));
  // The search begins at the meter's own element, so keys of nodes stored ahead of it do not
  // count.
  const std::size_t node = text.find("Type=\"ruvoVMEWrappedMeter\"");
  ASSERT_NE(std::string::npos, node);
  const char* keys[] = { "<Transform",           "<OrderMiddlePointVmeNumberOfElements>0<",
                         "<OrderMiddlePointVme", "<WrapMode>0<",
                         "<WrapSide>0<",         "<WrapReverse>0<" };
  // `at` never moves back, so a WrapSide stored ahead of WrapMode, for example, would not be
  // found. Keys ending in ">0<" check the default value as well.
  std::size_t at = node;
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    const std::size_t next = text.find(key, at);
    ASSERT_NE(std::string::npos, next);
    at = next;
  }
}

// Stores the meter with two middle points, lets `edit` spoil the document
// text, and restores it.
class VMEWrappedMeterDocument : public VMEWrappedMeter
{
protected:
  // Returns -1 if the document cannot be stored, otherwise the result of Restore. `restored` is
  // filled in even when Restore fails, and is null if the first child is no wrapped meter. It
  // belongs to m_Loaded and is valid only as long as that is.
  int RestoreEdited(const std::function<void(std::string&)>& edit, ruvoVMEWrappedMeter** restored)
  {
    Ends({ 0, 0, 0 }, { 10, 0, 0 });
    m_Meter->SetMeterLink("a", At({ 0, 10, 0 }, "a"));
    m_Meter->SetMeterLink("b", At({ 10, 10, 0 }, "b"));
    // Differs from the default 0, so a test can tell a mode that was read from one that was left
    // at its default.
    m_Meter->SetWrapMode(1);
    if (m_Storage->Store() != 0) {
      return -1;
    }
    std::string text = ruvoTestReadFile(m_Folder.File("wrapped.kdx"));
    edit(text);
    ruvoTestWriteFile(m_Folder.File("edited.kdx"), text);
    m_Loaded = ruvoVMEStorage::New();
    m_Loaded->SetURL(m_Folder.File("edited.kdx").c_str());
    const int result = m_Loaded->Restore();
    *restored = ruvoVMEWrappedMeter::SafeDownCast(m_Loaded->GetRoot()->GetChild(0));
    return result;
  }
  void TearDown() override
  {
    if (m_Loaded != nullptr) {
      m_Loaded->Delete();
    }
    VMEWrappedMeter::TearDown();
  }

  // Replaces the content of the meter's element `name`.
  static void Replace(std::string& text, const std::string& name, const std::string& content)
  {
    const std::size_t node = text.find("Type=\"ruvoVMEWrappedMeter\"");
    // The closing ">" is part of the search, so "OrderMiddlePointVme" does not match the longer
    // element "OrderMiddlePointVmeNumberOfElements".
    const std::size_t open = text.find("<" + name + ">", node);
    ASSERT_NE(std::string::npos, open);
    // Skips the name and its two brackets: "<WrapMode>" is 8 + 2 = 10 characters long.
    const std::size_t begin = open + name.size() + 2;
    const std::size_t end = text.find("</" + name + ">", begin);
    ASSERT_NE(std::string::npos, end);
    text.replace(begin, end - begin, content);
  }

  ruvoVMEStorage* m_Loaded = nullptr;
};

TEST_F(VMEWrappedMeterDocument, MiddlePointCountThatDisagreesWithTheValuesDropsThem)
{
  // The untouched document announces 2 values, one for each of a and b. A null leaves that element
  // as stored. 2000000000 still fits an int, so only a comparison with the values present can rule
  // it out, while 99999999999 exceeds the largest 32-bit int, 2147483647.
  const struct
  {
    const char* what;
    const char* count;
    const char* values;
  } cases[] = {
    { "more announced than stored", "3", nullptr },
    { "fewer announced than stored", "1", nullptr },
    { "a value too large for an int", nullptr, "1 99999999999" },
    { "a huge count", "2000000000", nullptr },
    { "a negative count", "-5", nullptr },
    { "values that are no numbers", nullptr, "x y" },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ruvoVMEWrappedMeter* restored = nullptr;
    ruvoTestLog log;
    ASSERT_EQ(0,
              RestoreEdited(
                [&c](std::string& text) {
                  if (c.count != nullptr) {
                    Replace(text, "OrderMiddlePointVmeNumberOfElements", c.count);
                  }
                  if (c.values != nullptr) {
                    Replace(text, "OrderMiddlePointVme", c.values);
                  }
                },
                &restored));
    ASSERT_NE(nullptr, restored);
    // Bad middle points are dropped as a whole, and none of the readable ones are kept. The
    // restore still succeeds, and the wrap mode of 1 is read as stored.
    EXPECT_TRUE(restored->GetOrderMiddlePointVme().empty());
    EXPECT_EQ(1, restored->GetWrapMode());
    // The next row overwrites m_Loaded, so this storage is released now. The null keeps TearDown
    // from deleting it again after the last row.
    m_Loaded->Delete();
    m_Loaded = nullptr;
  }
}

TEST_F(VMEWrappedMeterDocument, MissingKeys)
{
  ruvoVMEWrappedMeter* restored = nullptr;
  ASSERT_EQ(0,
            RestoreEdited(
              [](std::string& text) {
                for (const char* key : { "WrapMode", "WrapSide", "WrapReverse" }) {
                  const std::size_t at = text.find(std::string("<") + key + ">");
                  ASSERT_NE(std::string::npos, at);
                  // Erases from the opening tag to the end of the closing one, which is the key
                  // plus the three characters "</" and ">".
                  text.erase(
                    at, text.find("</" + std::string(key) + ">", at) + std::strlen(key) + 3 - at);
                }
              },
              &restored));
  ASSERT_NE(nullptr, restored);
  // The document was stored with mode 1, so 0 shows that a missing key falls back to the default.
  // The middle points are not affected.
  EXPECT_EQ(0, restored->GetWrapMode());
  EXPECT_EQ(2u, restored->GetOrderMiddlePointVme().size());
}

TEST_F(VMEWrappedMeterDocument, MissingTransformFailsTheRestore)
{
  ruvoVMEWrappedMeter* restored = nullptr;
  ruvoTestLog log;
  EXPECT_NE(0,
            RestoreEdited(
              [](std::string& text) {
                // The inner search finds the meter first, so the transform removed is the meter's
                // and not that of a node stored ahead of it.
                const std::size_t at =
                  text.find("<Transform", text.find("Type=\"ruvoVMEWrappedMeter\""));
                ASSERT_NE(std::string::npos, at);
                // "</Transform>" is 12 characters long, so the whole element goes. Unlike the wrap
                // keys, it has no default to fall back on.
                text.erase(at, text.find("</Transform>", at) + 12 - at);
              },
              &restored));
}

} // namespace
