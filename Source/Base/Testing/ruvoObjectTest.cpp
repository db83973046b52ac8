/*
 * Exercises the object base: reference counting, type queries and printing of ruvoReferenceCounted
 * subclasses, together with ruvoIndent and the holder ruvoAutoPointer. Lifetimes are observed
 * through a global counter that the test class raises in its destructor, and misuse through the
 * captured log. Counts start at 0 after New, so a raw object is freed by Delete, while a holder
 * takes one reference and gives it back at its end.
 */
#include "ruvoAutoPointer.h"
#include "ruvoIndent.h"
#include "ruvoReferenceCounted.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <sstream>
#include <type_traits>
#include <utility>
#include <vector>

namespace {
// Shared by the tests in this process, so a test that reads it has to set it to 0 first.
int g_Destroyed = 0;

class TestCounted : public ruvoReferenceCounted
{
public:
  ruvoObjectMacro(TestCounted, ruvoReferenceCounted);
  TestCounted() = default;
  // Runs for TestDerived objects as well, so those are counted too.
  ~TestCounted() override { ++g_Destroyed; }
};

class TestDerived : public TestCounted
{
public:
  ruvoObjectMacro(TestDerived, TestCounted);
};

// The root forbids copies for every subclass, none of which says so itself.
static_assert(!std::is_copy_constructible_v<TestDerived> &&
              !std::is_copy_assignable_v<TestDerived>);
} // namespace

TEST(ruvoObject, NewThenDeleteFreesSilently)
{
  ruvoTestLog log;
  g_Destroyed = 0;
  TestCounted* o = TestCounted::New();
  EXPECT_TRUE(o->GetHeapFlag());
  // With no references registered, Delete frees the object at once, and an ordinary end of life
  // must not log anything.
  o->Delete();
  EXPECT_EQ(g_Destroyed, 1);
  EXPECT_EQ(log.Text(), "");
}

TEST(ruvoObject, RegisterKeepsObjectAliveUntilLastRelease)
{
  g_Destroyed = 0;
  TestCounted* o = TestCounted::New();
  o->Register(nullptr);
  o->Register(nullptr);
  // Two registrations made the count 2 and Delete lowers it to 1, so the object lives on. The
  // UnRegister below brings it to 0 and destroys it.
  o->Delete();
  EXPECT_EQ(g_Destroyed, 0);
  EXPECT_EQ(o->GetReferenceCount(), 1);
  o->UnRegister(nullptr);
  EXPECT_EQ(g_Destroyed, 1);
}

TEST(ruvoObject, MemberObjectRefusesReferenceCounting)
{
  ruvoTestLog log;
  {
    TestCounted member;
    // The object was not made by New, so counting is refused and the count stays 0; otherwise the
    // last release would free memory that does not come from the heap.
    member.Register(nullptr);
    EXPECT_EQ(member.GetReferenceCount(), 0);
    EXPECT_TRUE(log.Contains("Error in: Source\\Base\\ruvoReferenceCounted, line 72\n"
                             "Trying to Register a non-dynamically allocated object.\n"));
    log.Clear();
    member.Delete(); // Delete of a non-heap object logs and does nothing
    EXPECT_TRUE(log.Contains("line 91\nTrying to UnRegister a non-dynamically allocated object."));
    // Empties the log before the scope ends, so the check after it sees just what the destructor
    // writes.
    log.Clear();
  }
  EXPECT_EQ(log.Text(), ""); // its destruction is silent
}

TEST(ruvoObject, DestroyingReferencedObjectLogsAndGoesOn)
{
  ruvoTestLog log;
  g_Destroyed = 0;
  TestCounted* o = TestCounted::New();
  o->Register(nullptr);
  o->Register(nullptr);
  // Bypasses the counting while two references are still registered. The destructor reports this
  // but cannot stop the destruction, so the counter rises all the same.
  delete o;
  EXPECT_EQ(g_Destroyed, 1);
  EXPECT_TRUE(log.Contains("line 52\nTrying to delete object with non-zero reference count."));
}

TEST(ruvoObject, TypeTestsWalkTheBaseChain)
{
  ruvoAutoPointer<TestDerived> d = TestDerived::New();
  ruvoAutoPointer<TestCounted> b = TestCounted::New();
  EXPECT_STREQ(d->GetTypeName(), "TestDerived");
  EXPECT_TRUE(d->IsA("ruvoObject"));
  EXPECT_TRUE(d->IsA("TestCounted"));
  EXPECT_FALSE(b->IsA("TestDerived"));
  // Type names are compared with regard to case.
  EXPECT_FALSE(b->IsA("testcounted"));
  EXPECT_TRUE(d->IsA(typeid(ruvoReferenceCounted)));
  // The object is a plain TestCounted, so casting it to the derived type gives null; the opposite
  // direction below returns the same address.
  EXPECT_EQ(TestDerived::SafeDownCast(b.GetPointer()), nullptr);
  EXPECT_EQ(TestCounted::SafeDownCast(d.GetPointer()), d.GetPointer());
  EXPECT_EQ(TestCounted::SafeDownCast(static_cast<ruvoObject*>(nullptr)), nullptr);
  EXPECT_TRUE(d->GetTypeId() == typeid(TestDerived));

  // Creates another object of the same type as d, which belongs to the caller and no holder, hence
  // the Delete below.
  TestCounted* sibling = d->NewInstance();
  EXPECT_STREQ(sibling->GetTypeName(), "TestDerived");
  EXPECT_TRUE(sibling->GetHeapFlag());
  sibling->Delete();
}

TEST(ruvoObject, PrintWritesIndentedTypeName)
{
  ruvoAutoPointer<TestCounted> o = TestCounted::New();
  std::ostringstream os;
  // Two levels of two spaces each give the four in front of the text.
  o->Print(os, 2);
  EXPECT_EQ(os.str(), "    Object Type Name: TestCounted\n");
}

TEST(ruvoIndent, ClampsToTwentyLevels)
{
  struct Case
  {
    int Level;
    std::size_t Spaces;
  } cases[] = { { 3, 6 }, { 25, 40 }, { -2, 0 }, { 0, 0 } };
  for (const Case& c : cases) {
    std::ostringstream os;
    os << ruvoIndent(c.Level);
    EXPECT_EQ(os.str(), std::string(c.Spaces, ' ')) << "level " << c.Level;
  }
  // At the limit the next level is the same one, so deeply nested output stops moving to the
  // right.
  EXPECT_EQ(ruvoIndent(20).GetNextIndent().GetLevel(), 20);
  EXPECT_EQ(ruvoIndent(4).GetNextIndent().GetLevel(), 5);
}

TEST(ruvoAutoPointer, HoldsOneReference)
{
  g_Destroyed = 0;
  {
    ruvoAutoPointer<TestCounted> p = TestCounted::New();
    EXPECT_EQ(p->GetReferenceCount(), 1);
    // Copying a holder registers a second reference. The first UnRef gives it back and empties q,
    // so the second finds nothing to release.
    ruvoAutoPointer<TestCounted> q = p;
    EXPECT_EQ(p->GetReferenceCount(), 2);
    q.UnRef();
    q.UnRef(); // empty slot: nothing
    EXPECT_EQ(p->GetReferenceCount(), 1);
  }
  EXPECT_EQ(g_Destroyed, 1);
}

TEST(ruvoAutoPointer, MoveHandsTheReferenceOverAndReleasesWhatTheTargetHeld)
{
  g_Destroyed = 0;
  {
    ruvoAutoPointer<TestCounted> first = TestCounted::New();
    TestCounted* object = first.GetPointer();
    ruvoAutoPointer<TestCounted> moved = std::move(first);
    EXPECT_EQ(first.GetPointer(), nullptr);
    EXPECT_EQ(moved.GetPointer(), object);
    // The reference moved along with the pointer: the count stays 1 and the source is left empty.
    EXPECT_EQ(object->GetReferenceCount(), 1);

    ruvoAutoPointer<TestCounted> other = TestCounted::New();
    other = std::move(moved); // other's own object goes
    EXPECT_EQ(g_Destroyed, 1);
    EXPECT_EQ(other.GetPointer(), object);
    EXPECT_EQ(object->GetReferenceCount(), 1);
    ruvoAutoPointer<TestCounted>& self = other;
    // Moving a holder onto itself must keep the object: releasing the target's old reference first
    // would destroy it.
    other = std::move(self);
    EXPECT_EQ(other.GetPointer(), object);
    EXPECT_EQ(object->GetReferenceCount(), 1);

    // Holders in a growing vector keep one reference each.
    std::vector<ruvoAutoPointer<TestCounted>> held;
    // The vector moves its holders to new storage as it grows, which must neither lose nor add a
    // reference.
    for (int i = 0; i < 20; ++i) {
      held.emplace_back(TestCounted::New());
    }
    // A copy, unlike the moves above, so the object is now held by both other and the vector.
    held.push_back(other);
    EXPECT_EQ(object->GetReferenceCount(), 2);
    for (const auto& p : held) {
      EXPECT_EQ(p->GetReferenceCount(), p.GetPointer() == object ? 2 : 1);
    }
  }
  // One object went when other was assigned, 20 go with the vector and the shared one goes with
  // its last holder: 1 + 20 + 1 = 22.
  EXPECT_EQ(g_Destroyed, 22);
}
