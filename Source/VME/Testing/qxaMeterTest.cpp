// Meter settings: defaults, copies, exact comparison and the threshold
// preparation every meter update starts with.
#include "qxaMeter.h"

#include <gtest/gtest.h>

namespace {

TEST(qxaMeter, DefaultsCopyAndExactCompare)
{
  qxaMeter* a = qxaMeter::New();
  EXPECT_STREQ("MeterAttributes", a->GetName());
  EXPECT_EQ(10.0, a->m_DeltaPercent);
  EXPECT_EQ(1.0, a->m_TubeRadius);
  EXPECT_EQ(1, a->m_LabelVisibility);
  EXPECT_EQ(1.0, a->m_DistanceRange[1]);

  qxaMeter* b = qxaMeter::New();
  // Each change touches one member, so a failure names the member that Equals or DeepCopy leaves
  // out.
  const struct
  {
    const char* what;
    void (*change)(qxaMeter*);
  } changes[] = {
    { "mode", [](qxaMeter* m) { m->m_MeterMode = 2; } },
    { "colour mode", [](qxaMeter* m) { m->m_ColorMode = 1; } },
    { "representation", [](qxaMeter* m) { m->m_Representation = 1; } },
    { "capping", [](qxaMeter* m) { m->m_Capping = 1; } },
    { "measure type", [](qxaMeter* m) { m->m_MeasureType = 1; } },
    { "generate event", [](qxaMeter* m) { m->m_GenerateEvent = 1; } },
    { "threshold event", [](qxaMeter* m) { m->m_ThresholdEvent = 1; } },
    { "reference", [](qxaMeter* m) { m->m_InitMeasure = 3; } },
    { "percent", [](qxaMeter* m) { m->m_DeltaPercent = 11; } },
    { "tube radius by 1e-12", [](qxaMeter* m) { m->m_TubeRadius += 1e-12; } },
    { "range start", [](qxaMeter* m) { m->m_DistanceRange[0] = -1; } },
    { "range end", [](qxaMeter* m) { m->m_DistanceRange[1] = 2; } },
    { "labels", [](qxaMeter* m) { m->m_LabelVisibility = 0; } },
    { "name", [](qxaMeter* m) { m->SetName("Other"); } },
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    b->DeepCopy(a);
    ASSERT_TRUE(b->Equals(a));
    c.change(b);
    EXPECT_FALSE(b->Equals(a));
    EXPECT_FALSE(a->Equals(b));
    // The change is copied back, so changes pile up in `a`: after "mode" it keeps mode 2 for all
    // later rounds. A new entry must therefore differ from the value reached so far, not just from
    // the default.
    a->DeepCopy(b);
    EXPECT_TRUE(a->Equals(b));
  }
  EXPECT_FALSE(a->Equals(nullptr));
  a->Delete();
  b->Delete();
}

TEST(qxaMeter, ThresholdPreparation)
{
  // The percentage is cut toward zero, then applied to the reference: 50.9 becomes 50 and 40 + 50%
  // gives 60, while -2.5 becomes -2, not -3, and gives 98.
  const struct
  {
    int generate;
    double delta;
    double init;
    double truncated;
    double threshold;
  } cases[] = {
    { 1, 50.9, 40, 50, 60 },
    { 0, 10.7, 10, 10, 11 },
    { 1, -2.5, 100, -2, 98 },
    { 1, 0, 0, 0, 0 },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delta);
    qxaMeter* m = qxaMeter::New();
    m->m_GenerateEvent = c.generate;
    // Starts as the opposite of the expected value, so PrepareThreshold must overwrite it from
    // m_GenerateEvent.
    m->m_ThresholdEvent = 1 - c.generate;
    m->m_DeltaPercent = c.delta;
    m->m_InitMeasure = c.init;
    EXPECT_DOUBLE_EQ(c.threshold, m->PrepareThreshold());
    EXPECT_EQ(c.generate, m->m_ThresholdEvent);
    // The cut value is written back into the member, so the fraction is gone after the call.
    EXPECT_EQ(c.truncated, m->m_DeltaPercent);
    m->Delete();
  }
}

} // namespace
