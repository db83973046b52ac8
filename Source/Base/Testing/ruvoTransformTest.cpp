/*
 * Exercises the transform classes through their public calls: lazy recomputation in the base, pose
 * arithmetic on 4x4 matrices, moving a pose between frames, and the adaptor that shows a transform
 * to VTK. Small helpers build matrices, hold references and compare elements, and the tests then
 * check results against products worked out separately. Much of it follows one path: a setter
 * raises the modification time, the next GetMatrix sees that the last update is older, and
 * InternalUpdate rebuilds the matrix. The later tests chain such objects and check that a change
 * at one end reaches the other, and that references and back pointers end correctly.
 */
#include "ruvoTransform.h"
#include "ruvoMatrix.h"
#include "ruvoTransformFrame.h"
#include "vtkRUVOToLinearTransform.h"

#include <gtest/gtest.h>

#include <vtkMatrix4x4.h>
#include <vtkSmartPointer.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <sstream>
#include <thread>
#include <vector>

namespace {
// A transform that counts its computations.
class CountingTransform : public ruvoTransformBase
{
public:
  ruvoObjectMacro(CountingTransform, ruvoTransformBase);
  int Updates = 0;

protected:
  // Does no matrix work, so Updates equals the number of times the base class decided that its
  // result was stale.
  void InternalUpdate() override { ++Updates; }
};

// Always out of date; flags any two computations that overlap.
class OverlapProbe : public ruvoTransformBase
{
public:
  ruvoObjectMacro(OverlapProbe, ruvoTransformBase);
  // With the largest possible time no update can count as newer, so each GetMatrix call runs
  // InternalUpdate again.
  vtkMTimeType GetMTime() override { return std::numeric_limits<vtkMTimeType>::max(); }
  std::atomic<int> Inside{ 0 };
  std::atomic<bool> Overlapped{ false };
  // A plain int, unlike the two atomics: its total comes out exact if the base class runs the
  // computations one after another.
  int Updates = 0;

protected:
  void InternalUpdate() override
  {
    // fetch_add returns the old value, so anything but 0 means that another thread is already
    // between this line and the fetch_sub.
    if (Inside.fetch_add(1) != 0) {
      Overlapped = true;
    }
    // Yielding gives the other threads many chances to enter while this one is inside; without it
    // an overlap could easily go unnoticed.
    for (int i = 0; i < 50; ++i) {
      std::this_thread::yield();
    }
    // Counted before Inside drops, so the increment is part of the stretch being watched.
    ++Updates;
    Inside.fetch_sub(1);
  }
};

// Releases a framework object at the end of a scope.
template<class T>
struct Owned
{
  // New() hands out an object with no reference counted yet (HoldsAReferenceToEachInput shows the
  // arithmetic), so this Register takes the first one and the destructor gives it back.
  explicit Owned(T* o)
    : Object(o)
  {
    Object->Register(nullptr);
  }
  ~Owned() { Object->UnRegister(nullptr); }
  T* operator->() const { return Object; }
  // Lets an Owned be passed where a plain pointer is expected; the reference stays with the Owned.
  operator T*() const { return Object; }
  T* Object;
};

// Starts from the identity a default matrix holds, so the rotation part stays the unit matrix.
ruvoMatrix Translation(double x, double y, double z, double time = 0.0)
{
  ruvoMatrix m;
  const double p[3] = { x, y, z };
  ruvoTransform::SetPosition(m, p);
  m.SetTimeStamp(time);
  return m;
}

// Angles are in degrees, in the order x, y, z. Setting the orientation second works because
// SetOrientation leaves the position alone, which OrientationRoundTrips checks.
ruvoMatrix Posed(const double angles[3], double x, double y, double z, double time = 0.0)
{
  ruvoMatrix m = Translation(x, y, z, time);
  ruvoTransform::SetOrientation(m, angles);
  return m;
}

// Gives a * b for column vectors: b acts on a point first, then a.
ruvoMatrix Product(const ruvoMatrix& a, const ruvoMatrix& b)
{
  ruvoMatrix c;
  ruvoTransform::MultiplyMatrices(a, b, c);
  return c;
}

// Elements are stored row by row: 3, 7 and 11 hold the translation and 12 to 15 the bottom row.
void ExpectElementsNear(const double* actual, const double* expected, double tolerance = 1e-12)
{
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
  }
}

// Compares elements only. Time stamps are left out, so tests that care about them check them
// separately.
void ExpectElementsNear(const ruvoMatrix& actual,
                        const ruvoMatrix& expected,
                        double tolerance = 1e-12)
{
  ExpectElementsNear(actual.GetElements(), expected.GetElements(), tolerance);
}
} // namespace

TEST(ruvoTransformBase, UpdatesOnlyWhenOutOfDate)
{
  Owned<CountingTransform> t(CountingTransform::New());
  // Zero means not computed yet; the object's own modification time is already higher, which makes
  // the first GetMatrix compute.
  EXPECT_EQ(t->GetUpdateTime(), 0u);
  t->GetMatrix();
  EXPECT_EQ(t->Updates, 1) << "a fresh transform computes once";
  t->GetMatrix();
  EXPECT_EQ(t->Updates, 1) << "nothing changed";
  // The update is stamped after the last modification, and this order is what marks the result as
  // current.
  EXPECT_LT(t->GetMTime(), t->GetUpdateTime());

  t->Modified();
  t->GetMatrix();
  EXPECT_EQ(t->Updates, 2);

  t->SetTimeStamp(4.0);
  // The spacing of doubles just above 1 is about 2.2e-16, so 1 + 1e-16 rounds to 1 and the product
  // is exactly 4.0.
  t->SetTimeStamp(4.0 * (1 + 1e-16)); // equal: no change
  EXPECT_EQ(t->GetTimeStamp(), 4.0);
  t->GetMatrix();
  t->GetMatrix();
  // The first SetTimeStamp made the transform stale, the second did not, and two reads cost one
  // computation: 2 + 1 = 3.
  EXPECT_EQ(t->Updates, 3);
}

// Four threads ask one shared transform for its matrix 500 times each, so 2000 computations are
// expected with no two at once.
TEST(ruvoTransformBase, ComputationsNeverOverlapAcrossThreads)
{
  Owned<OverlapProbe> probe(OverlapProbe::New());
  constexpr int kThreads = 4;
  constexpr int kCalls = 500;
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&probe] {
      for (int k = 0; k < kCalls; ++k) {
        probe->GetMatrix();
      }
    });
  }
  // Joining comes before the checks, since Updates is not atomic and may be read here only after
  // the threads have ended.
  for (std::thread& th : threads) {
    th.join();
  }
  EXPECT_FALSE(probe->Overlapped);
  EXPECT_EQ(probe->Updates, kThreads * kCalls);
}

TEST(ruvoTransformBase, TransformPointDividesByHomogeneousW)
{
  Owned<ruvoTransform> t(ruvoTransform::New());
  ruvoMatrix m = Translation(1, 2, 3);
  // Element 12 is the first of the bottom row, which makes w depend on x. For the point (2, 0, 1)
  // below, w = 0.5 * 2 + 1 = 2, and the translated point (3, 2, 4) is halved.
  m.GetElements()[12] = 0.5; // w = 0.5 x + 1
  t->SetMatrix(m);

  double p[3] = { 2, 0, 1 };
  // Input and output are the same array, so the method has to read the coordinates before it
  // overwrites them.
  t->TransformPoint(p, p); // in place
  EXPECT_DOUBLE_EQ(p[0], 3.0 / 2);
  EXPECT_DOUBLE_EQ(p[1], 2.0 / 2);
  EXPECT_DOUBLE_EQ(p[2], 4.0 / 2);

  const float fin[3] = { 0.1f, 0.2f, 0.3f };
  float fout[3];
  t->TransformPoint(fin, fout);
  // The float literals are kept on purpose of equality: widened to double they are the very values
  // in fin, while 0.1 as a double would be a different number.
  const double din[3] = { 0.1f, 0.2f, 0.3f };
  double dout[3];
  t->TransformPoint(din, dout);
  for (int i = 0; i < 3; ++i) {
    // The float overload must match the double result rounded once at the end, hence an exact
    // comparison.
    EXPECT_EQ(fout[i], static_cast<float>(dout[i]));
  }
}

TEST(ruvoTransformBase, PrintShowsTheMatrixOneLevelDeeper)
{
  Owned<ruvoTransform> t(ruvoTransform::New());
  std::ostringstream os;
  t->Print(os);
  EXPECT_EQ(os.str(),
            "Object Type Name: ruvoTransform\n"
            "Matrix:\n"
            "  Object Type Name: ruvoMatrix\n"
            "  TimeStamp: 0\n"
            "  Elements:\n"
            "    1 0 0 0 \n"
            "    0 1 0 0 \n"
            "    0 0 1 0 \n"
            "    0 0 0 1 \n");
  EXPECT_TRUE(t->IsA("ruvoTransformBase"));
  // Goes through the root class pointer, so the cast has to find the type at run time.
  EXPECT_EQ(ruvoTransformBase::SafeDownCast(static_cast<ruvoObject*>(t.Object)), t.Object);
}

TEST(ruvoTransform, SetMatrixCopiesElementsAndTime)
{
  Owned<ruvoTransform> t(ruvoTransform::New());
  ruvoMatrix m = Translation(1, 2, 3, 7.5);
  // Brings the transform up to date first, so the new pose below can appear only if SetMatrix
  // makes that result stale.
  t->GetMatrix();
  const vtkMTimeType before = t->GetMTime();
  t->SetMatrix(m);
  EXPECT_GT(t->GetMTime(), before);
  EXPECT_EQ(t->GetTimeStamp(), 7.5);
  EXPECT_TRUE(t->GetMatrix()->Equals(&m));
  // The transform keeps its own matrix; later changes to m do not reach it.
  EXPECT_NE(t->GetMatrix(), &m);

  t->SetTimeStamp(9.0);
  EXPECT_EQ(t->GetMatrix()->GetTimeStamp(), 9.0) << "the update gives the pose the new time";
}

TEST(ruvoTransform, InvertMarksTheTransformModified)
{
  Owned<ruvoTransform> t(ruvoTransform::New());
  t->SetMatrix(Translation(1, 2, 3));
  t->GetMatrix();
  const vtkMTimeType before = t->GetMTime();
  t->Invert();
  EXPECT_GT(t->GetMTime(), before);
  ExpectElementsNear(*t->GetMatrix(), Translation(-1, -2, -3));

  // Singular: left unchanged.
  Owned<ruvoTransform> singular(ruvoTransform::New());
  // An all-zero matrix has determinant 0 and so no inverse.
  ruvoMatrix zero;
  ruvoMatrix::Zero(zero.GetElements());
  singular->SetMatrix(zero);
  singular->Invert();
  ExpectElementsNear(*singular->GetMatrix(), zero);
}

TEST(ruvoTransform, ConcatenateMultipliesOnTheChosenSide)
{
  const double angles[3] = { 0, 0, 90 };
  const ruvoMatrix rotation = Posed(angles, 0, 0, 0);
  const ruvoMatrix translation = Translation(1, 0, 0);

  Owned<ruvoTransform> post(ruvoTransform::New());
  post->SetMatrix(rotation);
  // A last argument of 1 puts the new matrix on the right (M * T), 0 puts it on the left (T * M).
  post->Concatenate(translation, 1);
  ExpectElementsNear(*post->GetMatrix(), Product(rotation, translation));

  Owned<ruvoTransform> pre(ruvoTransform::New());
  pre->SetMatrix(rotation);
  const vtkMTimeType before = pre->GetMTime();
  pre->Concatenate(translation, 0);
  EXPECT_GT(pre->GetMTime(), before);
  ExpectElementsNear(*pre->GetMatrix(), Product(translation, rotation));

  // The position tells the two orders apart. In R * T the shift (1, 0, 0) is itself turned by 90
  // degrees to (0, 1, 0); in T * R it stays (1, 0, 0).
  double p[3];
  ruvoTransform::GetPosition(*post->GetMatrix(), p);
  EXPECT_NEAR(p[1], 1.0, 1e-12) << "rotation after translation";
  ruvoTransform::GetPosition(*pre->GetMatrix(), p);
  EXPECT_NEAR(p[0], 1.0, 1e-12) << "translation after rotation";
}

TEST(ruvoTransform, OrientationRoundTrips)
{
  // The first angle stays strictly between -90 and 90. At either limit the z and y turns share an
  // axis, and many angle triples would describe the same rotation.
  const double cases[][3] = {
    { 10, 20, 30 }, { -45, 60, 170 }, { 5, -80, -120 }, { 0, 0, 0 }, { 89, 0, 0 },
  };
  for (const auto& angles : cases) {
    ruvoMatrix m = Translation(4, 5, 6);
    ruvoTransform::SetOrientation(m, angles);
    double p[3];
    ruvoTransform::GetPosition(m, p);
    // Compared exactly: setting the orientation must not touch the translation column, not even by
    // rounding.
    EXPECT_EQ(p[0], 4.0);
    EXPECT_EQ(p[1], 5.0);
    EXPECT_EQ(p[2], 6.0);

    double out[3];
    ruvoTransform::GetOrientation(m, out);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(out[i], angles[i], 1e-9)
        << "angle " << i << " of " << angles[0] << "," << angles[1] << "," << angles[2];
    }
  }
}

TEST(ruvoTransform, OrientationRotationIsZThenXThenY)
{
  const double angles[3] = { 10, 20, 30 };
  ruvoMatrix m;
  ruvoTransform::SetOrientation(m, angles);

  ruvoMatrix expected;
  // Source and target are the same matrix, so the three calls accumulate in place. Each multiplies
  // on the right, giving Rz * Rx * Ry, which turns a point about y first.
  ruvoTransform::RotateWXYZ(expected, expected, 30, 0, 0, 1, 1);
  ruvoTransform::RotateWXYZ(expected, expected, 10, 1, 0, 0, 1);
  ruvoTransform::RotateWXYZ(expected, expected, 20, 0, 1, 0, 1);
  ExpectElementsNear(m, expected);

  // The bottom row is reset as well.
  ruvoMatrix projective;
  // Element 13 lies in the bottom row, which SetOrientation must bring back to 0 0 0 1.
  projective.GetElements()[13] = 3;
  ruvoTransform::SetOrientation(projective, angles);
  ExpectElementsNear(projective, expected);
}

TEST(ruvoTransform, OrientationIgnoresScaleAndMirror)
{
  const double angles[3] = { 10, 20, 30 };
  ruvoMatrix m;
  ruvoTransform::SetOrientation(m, angles);
  double* e = m.GetElements();
  for (int i = 0; i < 3; ++i) {
    // Index 4 * i + 0 walks down the first column and 4 * i + 2 down the third. The matrix ends up
    // stretched and left-handed, yet the angles must come out as they went in.
    e[4 * i + 0] *= 3.0;
    e[4 * i + 2] *= -1.0; // mirrored third axis
  }
  double out[3];
  ruvoTransform::GetOrientation(m, out);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(out[i], angles[i], 1e-9) << "angle " << i;
  }
}

TEST(ruvoTransform, RotateWXYZ)
{
  ruvoMatrix source, target;
  ruvoTransform::RotateWXYZ(source, target, 90, 0, 0, 1, 1);
  const double in[4] = { 1, 0, 0, 1 };
  double out[4];
  // A quarter turn about z takes the x axis to the y axis.
  ruvoMatrix::MultiplyPoint(target.GetElements(), in, out);
  EXPECT_NEAR(out[0], 0.0, 1e-15);
  EXPECT_NEAR(out[1], 1.0, 1e-15);
  EXPECT_NEAR(out[2], 0.0, 1e-15);

  // Unnormalised axis gives the same rotation.
  ruvoMatrix scaledAxis;
  // The side differs from the call above as well, but that has no effect because source is the
  // identity.
  ruvoTransform::RotateWXYZ(source, scaledAxis, 90, 0, 0, 5, 0);
  ExpectElementsNear(scaledAxis, target);

  // Nothing happens for a zero angle or axis, not even a copy.
  ruvoMatrix moved = Translation(1, 2, 3);
  // Holds other values than moved, so that a copy from the source would show.
  ruvoMatrix untouched = Translation(7, 8, 9);
  const vtkMTimeType before = untouched.GetMTime();
  ruvoTransform::RotateWXYZ(moved, untouched, 0, 0, 0, 1, 1);
  ruvoTransform::RotateWXYZ(moved, untouched, 45, 0, 0, 0, 0);
  ExpectElementsNear(untouched, Translation(7, 8, 9));
  // An unchanged modification time shows that objects depending on the target are not made to
  // recompute.
  EXPECT_EQ(untouched.GetMTime(), before);

  // Pre- and post-multiplication.
  ruvoMatrix rotation;
  ruvoTransform::RotateWXYZ(rotation, rotation, 90, 0, 0, 1, 1);
  ruvoMatrix post, pre;
  ruvoTransform::RotateWXYZ(moved, post, 90, 0, 0, 1, 1);
  ruvoTransform::RotateWXYZ(moved, pre, 90, 0, 0, 1, 0);
  ExpectElementsNear(post, Product(moved, rotation));
  ExpectElementsNear(pre, Product(rotation, moved));
}

TEST(ruvoTransformFrame, MovesPoseBetweenFrames)
{
  const double poseAngles[3] = { 10, -20, 35 };
  const double frameAngles[3] = { -60, 15, 80 };
  const ruvoMatrix pose = Posed(poseAngles, 1, 2, 3, 3.0);
  const ruvoMatrix frameMatrix = Posed(frameAngles, -4, 0.5, 2);

  Owned<ruvoTransformFrame> frame(ruvoTransformFrame::New());
  frame->SetInput(&pose);
  frame->SetInputFrame(&frameMatrix);
  ruvoMatrix* result = frame->GetMatrix();
  // The result is inverse(target frame) * input frame * input; with no target frame set the first
  // factor drops out.
  ExpectElementsNear(*result, Product(frameMatrix, pose));
  EXPECT_EQ(result->GetTimeStamp(), 3.0);

  // With the same matrix as input frame and target frame the two cancel, and the original pose
  // returns.
  frame->SetTargetFrame(&frameMatrix);
  ExpectElementsNear(*frame->GetMatrix(), pose);
  EXPECT_EQ(frame->GetMatrix()->GetTimeStamp(), 3.0);
}

TEST(ruvoTransformFrame, MissingPartsActAsIdentity)
{
  const double angles[3] = { 30, 40, 50 };
  const ruvoMatrix f = Posed(angles, 1, 2, 3);
  const ruvoMatrix t = Translation(5, 0, 0);
  // Copied first, because Invert then works in place on the copy while t stays in use as the
  // target frame.
  ruvoMatrix inverseT = t;
  ruvoMatrix::Invert(inverseT.GetElements(), inverseT.GetElements());

  {
    Owned<ruvoTransformFrame> frame(ruvoTransformFrame::New());
    frame->SetInputFrame(&f);
    ExpectElementsNear(*frame->GetMatrix(), f);
  }
  {
    Owned<ruvoTransformFrame> frame(ruvoTransformFrame::New());
    frame->SetTargetFrame(&t);
    ExpectElementsNear(*frame->GetMatrix(), inverseT);
    frame->SetInputFrame(&f);
    ExpectElementsNear(*frame->GetMatrix(), Product(inverseT, f));
  }
  {
    Owned<ruvoTransformFrame> frame(ruvoTransformFrame::New());
    frame->SetTimeStamp(6.0);
    ExpectElementsNear(*frame->GetMatrix(), ruvoMatrix());
    EXPECT_EQ(frame->GetMatrix()->GetTimeStamp(), 6.0) << "no input: the frame's own time";
  }
}

TEST(ruvoTransformFrame, SingularTargetFrameCountsAsIdentity)
{
  const ruvoMatrix pose = Translation(1, 2, 3);
  ruvoMatrix singular;
  // Cannot be inverted, so the frame change is skipped and the pose passes through.
  ruvoMatrix::Zero(singular.GetElements());
  Owned<ruvoTransformFrame> frame(ruvoTransformFrame::New());
  frame->SetInput(&pose);
  frame->SetTargetFrame(&singular);
  ExpectElementsNear(*frame->GetMatrix(), pose);
}

TEST(ruvoTransformFrame, FollowsChangesOfItsInputs)
{
  Owned<ruvoTransform> input(ruvoTransform::New());
  Owned<ruvoTransform> parent(ruvoTransform::New());
  input->SetMatrix(Translation(1, 0, 0, 2.0));
  parent->SetMatrix(Translation(0, 10, 0));

  Owned<ruvoTransformFrame> frame(ruvoTransformFrame::New());
  frame->SetInput(input);
  frame->SetInputFrame(parent);
  ExpectElementsNear(*frame->GetMatrix(), Translation(1, 10, 0));

  // Nothing is called on the frame itself, so it has to notice the newer time of its input.
  input->SetMatrix(Translation(2, 0, 0, 5.0));
  ExpectElementsNear(*frame->GetMatrix(), Translation(2, 10, 0));
  EXPECT_EQ(frame->GetMatrix()->GetTimeStamp(), 5.0);

  // Turns (0, 10, 0) into (0, -10, 0), which moves the result to (2, -10, 0).
  parent->Invert();
  ExpectElementsNear(*frame->GetMatrix(), Translation(2, -10, 0));

  // A frame of frames follows the whole chain.
  Owned<ruvoTransformFrame> outer(ruvoTransformFrame::New());
  outer->SetInput(frame.Object);
  ExpectElementsNear(*outer->GetMatrix(), Translation(2, -10, 0));
  // The outer frame takes its input transform's own time, not its matrix's.
  EXPECT_EQ(outer->GetMatrix()->GetTimeStamp(), 0.0);
  frame->SetTimeStamp(8.0);
  EXPECT_EQ(outer->GetMatrix()->GetTimeStamp(), 8.0);
  // The 8.0 set on the frame reaches the outer matrix, while the frame's own matrix still carries
  // the 5.0 of its input.
  EXPECT_EQ(frame->GetMatrix()->GetTimeStamp(), 5.0);
}

TEST(ruvoTransformFrame, ReplacingAnInputRecomputes)
{
  // Made before the frame's last update, so its own time is older.
  Owned<ruvoTransform> older(ruvoTransform::New());
  older->SetMatrix(Translation(0, 0, 7));
  Owned<ruvoTransform> olderFrame(ruvoTransform::New());
  olderFrame->SetMatrix(Translation(0, 3, 0));

  const ruvoMatrix first = Translation(1, 0, 0);
  Owned<ruvoTransformFrame> frame(ruvoTransformFrame::New());
  frame->SetInput(&first);
  ExpectElementsNear(*frame->GetMatrix(), first);

  // Comparing times alone would miss this change, as the new input is older than the last update;
  // replacing an input must itself make the frame stale.
  frame->SetInput(older);
  ExpectElementsNear(*frame->GetMatrix(), Translation(0, 0, 7));
  // A target frame enters inverted, so y becomes -3. The same transform as input frame further
  // down gives +3.
  frame->SetTargetFrame(olderFrame.Object);
  ExpectElementsNear(*frame->GetMatrix(), Translation(0, -3, 7));
  // The cast picks the overload for transforms; a bare nullptr would fit the matrix overload just
  // as well.
  frame->SetTargetFrame(static_cast<ruvoTransformBase*>(nullptr));
  ExpectElementsNear(*frame->GetMatrix(), Translation(0, 0, 7));
  frame->SetInputFrame(olderFrame.Object);
  ExpectElementsNear(*frame->GetMatrix(), Translation(0, 3, 7));
}

TEST(ruvoTransformFrame, HoldsAReferenceToEachInput)
{
  ruvoTransform* input = ruvoTransform::New();
  // Takes a reference for the test itself, so the object outlives the frame and its count can
  // still be read.
  input->Register(nullptr);
  {
    Owned<ruvoTransformFrame> frame(ruvoTransformFrame::New());
    frame->SetInput(input);
    frame->SetInputFrame(input);
    // One reference from the test and one for each of the two slots, even though both hold the
    // same object.
    EXPECT_EQ(input->GetReferenceCount(), 3);
    frame->SetInput(input); // same: no extra reference
    EXPECT_EQ(input->GetReferenceCount(), 3);
  }
  EXPECT_EQ(input->GetReferenceCount(), 1);
  // Gives up the last reference; input must not be used after this.
  input->UnRegister(nullptr);
}

TEST(vtkRUVOToLinearTransform, WithoutInputIsIdentity)
{
  vtkSmartPointer<vtkRUVOToLinearTransform> adaptor =
    vtkSmartPointer<vtkRUVOToLinearTransform>::New();
  EXPECT_TRUE(adaptor->GetMatrix()->IsIdentity());
  adaptor->Inverse();
  EXPECT_TRUE(adaptor->GetMatrix()->IsIdentity());
  EXPECT_STREQ(adaptor->GetClassName(), "vtkRUVOToLinearTransform");
}

TEST(vtkRUVOToLinearTransform, FollowsTheFrameworkTransform)
{
  Owned<ruvoTransform> t(ruvoTransform::New());
  t->SetMatrix(Translation(1, 2, 3));
  // A borrowed pointer: the transform keeps the adaptor, and the test does not release it.
  vtkRUVOToLinearTransform* adaptor = t->GetVTKTransform();
  EXPECT_EQ(t->GetVTKTransform(), adaptor) << "made once";
  EXPECT_EQ(adaptor->GetInputTransform(), t.Object);
  ExpectElementsNear(adaptor->GetMatrix()->GetData(), t->GetMatrix()->GetElements());

  t->SetMatrix(Translation(4, 5, 6));
  double p[3] = { 0, 0, 0 };
  // Moving the origin yields the translation itself. No update is asked for, so the adaptor has to
  // pick up the new pose on its own.
  adaptor->TransformPoint(p, p);
  EXPECT_EQ(p[0], 4.0);
  EXPECT_EQ(p[1], 5.0);
  EXPECT_EQ(p[2], 6.0);

  t->Invert();
  EXPECT_EQ(adaptor->GetMatrix()->GetElement(0, 3), -4.0) << "an inverted pose reaches VTK";

  // VTK's own inverse goes through MakeTransform and InternalDeepCopy.
  vtkLinearTransform* inverse = adaptor->GetLinearInverse();
  EXPECT_EQ(inverse->GetMatrix()->GetElement(0, 3), 4.0);
  t->SetMatrix(Translation(-1, 0, 0));
  // The inverse taken earlier follows the transform too: an x shift of -1 gives +1.
  EXPECT_EQ(inverse->GetMatrix()->GetElement(0, 3), 1.0);
}

TEST(vtkRUVOToLinearTransform, FollowsAFrameworkMatrixInverted)
{
  Owned<ruvoMatrix> m(ruvoMatrix::New());
  const double angles[3] = { 20, 30, 40 };
  *m.Object = Posed(angles, 1, 2, 3);
  vtkSmartPointer<vtkRUVOToLinearTransform> adaptor =
    vtkSmartPointer<vtkRUVOToLinearTransform>::New();
  adaptor->SetInputMatrix(m);
  // One reference from the Owned and one from the adaptor.
  EXPECT_EQ(m->GetReferenceCount(), 2);
  const vtkMTimeType before = adaptor->GetMTime();
  adaptor->SetInputMatrix(m);
  EXPECT_EQ(adaptor->GetMTime(), before) << "the same matrix again changes nothing";

  const vtkMTimeType t0 = adaptor->GetMTime();
  // Switches the adaptor to the inverse without altering m; the second call below switches it
  // back.
  adaptor->Inverse();
  const vtkMTimeType t1 = adaptor->GetMTime();
  // Works on a copy, so that m keeps the pose the adaptor reads.
  ruvoMatrix inverse = *m.Object;
  ruvoMatrix::Invert(inverse.GetElements(), inverse.GetElements());
  ExpectElementsNear(adaptor->GetMatrix()->GetData(), inverse.GetElements());
  adaptor->Inverse();
  EXPECT_GT(t1, t0);
  EXPECT_GT(adaptor->GetMTime(), t1);
  ExpectElementsNear(adaptor->GetMatrix()->GetData(), m->GetElements());

  m->GetElements()[3] = 50;
  // Writing through the element pointer does not by itself tell the adaptor; Modified raises the
  // time it compares.
  m->Modified();
  EXPECT_EQ(adaptor->GetMatrix()->GetElement(0, 3), 50.0);

  adaptor = nullptr;
  EXPECT_EQ(m->GetReferenceCount(), 1) << "the adaptor let its matrix go";
}

TEST(vtkRUVOToLinearTransform, OutlivingItsTransformYieldsIdentity)
{
  vtkSmartPointer<vtkRUVOToLinearTransform> adaptor;
  {
    Owned<ruvoTransform> t(ruvoTransform::New());
    t->SetMatrix(Translation(1, 2, 3));
    // The smart pointer adds a reference, which keeps the adaptor alive after the transform is
    // gone.
    adaptor = t->GetVTKTransform();
    EXPECT_EQ(adaptor->GetMatrix()->GetElement(0, 3), 1.0);
  }
  // The adaptor does not keep its transform alive; its pointer is cleared when the transform goes,
  // and the matrix falls back to identity.
  EXPECT_EQ(adaptor->GetInputTransform(), nullptr);
  EXPECT_TRUE(adaptor->GetMatrix()->IsIdentity());
}

TEST(vtkRUVOToLinearTransform, CopiesOutlivingTheTransformAreIdentity)
{
  // VTK's inverse and deep copies are what VTK filters keep of an adaptor;
  // the inverse also keeps the adaptor itself alive.
  for (const bool keepInverse : { true, false }) {
    SCOPED_TRACE(keepInverse ? "with the inverse" : "copies only");
    std::vector<vtkSmartPointer<vtkAbstractTransform>> kept;
    {
      Owned<ruvoTransform> t(ruvoTransform::New());
      t->SetMatrix(Translation(1, 2, 3));
      vtkRUVOToLinearTransform* adaptor = t->GetVTKTransform();
      if (keepInverse) {
        // Stored first, so index 0 is the inverse in this pass, which the sign in the loop below
        // relies on.
        kept.emplace_back(adaptor->GetLinearInverse());
      }
      vtkSmartPointer<vtkAbstractTransform> copy;
      // MakeTransform returns an object whose reference belongs to the caller; TakeReference
      // adopts it without adding a second, which would leak.
      copy.TakeReference(adaptor->MakeTransform());
      copy->DeepCopy(adaptor);
      vtkSmartPointer<vtkAbstractTransform> copyOfCopy;
      copyOfCopy.TakeReference(copy->MakeTransform());
      // A copy made from a copy must be tied to the transform as well, both for following it and
      // for learning of its end.
      copyOfCopy->DeepCopy(copy);
      kept.push_back(copy);
      kept.push_back(copyOfCopy);

      t->SetMatrix(Translation(4, 0, 0));
      for (std::size_t i = 0; i < kept.size(); ++i) {
        double p[3] = { 0, 0, 0 };
        kept[i]->TransformPoint(p, p);
        EXPECT_EQ(p[0], keepInverse && i == 0 ? -4.0 : 4.0) << "each follows the transform";
      }
    }
    // The transform is gone here, so the point must come back unchanged from each object kept.
    for (vtkAbstractTransform* c : kept) {
      double p[3] = { 1, 2, 3 };
      c->TransformPoint(p, p);
      EXPECT_EQ(p[0], 1.0);
      EXPECT_EQ(p[1], 2.0);
      EXPECT_EQ(p[2], 3.0);
    }
  }
}

TEST(vtkRUVOToLinearTransform, PrintShowsInputsAndFlag)
{
  vtkSmartPointer<vtkRUVOToLinearTransform> adaptor =
    vtkSmartPointer<vtkRUVOToLinearTransform>::New();
  adaptor->Inverse();
  std::ostringstream os;
  adaptor->Print(os);
  // Null inputs print as 0. The flag below reads 1 although there is nothing to invert.
  EXPECT_NE(os.str().find("InputMatrix: 0\n"), std::string::npos) << os.str();
  EXPECT_NE(os.str().find("InputTransform: 0\n"), std::string::npos);
  EXPECT_NE(os.str().find("InverseFlag: 1\n"), std::string::npos);

  std::ostringstream revisions;
  adaptor->PrintRevisions(revisions);
  EXPECT_EQ(revisions.str(), "vtkRUVOToLinearTransform $Revision: 1.5.4.1 $\n");
}
