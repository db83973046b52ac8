/*
 * Exercises ruvoOBB, a box made of six bounds (min and max per axis) and a pose matrix. Boxes are
 * built by MakeBox with an identity pose, changed by merging, transforming, copying or resetting,
 * and read back by ExpectBounds. Where a call changes the box or must leave it alone, the modified
 * time is compared as well.
 */
#include "ruvoOBB.h"

#include <gtest/gtest.h>

#include <vtkMatrix4x4.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {
ruvoOBB MakeBox(double x0, double x1, double y0, double y1, double z0, double z1)
{
  ruvoOBB box;
  const double b[6] = { x0, x1, y0, y1, z0, z1 };
  box.SetBounds(b);
  return box;
}

// With the default tolerance of 0 the comparison is exact; a tolerance is passed where the
// expected bounds come from rounded trigonometry.
void ExpectBounds(const ruvoOBB& box, const double expected[6], double tolerance = 0.0)
{
  double b[6];
  box.GetBounds(b);
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(b[i], expected[i], tolerance) << "bound " << i;
  }
}
} // namespace

TEST(ruvoOBB, NewBoxIsEmptyWithIdentityPose)
{
  ruvoOBB box;
  // An empty box is marked by a minimum above its maximum, here 0 and -1 on each axis.
  const double empty[6] = { 0, -1, 0, -1, 0, -1 };
  ExpectBounds(box, empty);
  EXPECT_FALSE(box.IsValid());
  EXPECT_TRUE(box.GetMatrix().GetVTKMatrix()->IsIdentity());
  EXPECT_STREQ(box.GetTypeName(), "ruvoOBB");
}

TEST(ruvoOBB, ValidityNeedsEveryMinAtMostMax)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Minimum equal to maximum is valid, so a single point counts as a box. One reversed axis or a
  // NaN, which fails each ordered comparison, makes the whole box invalid.
  EXPECT_TRUE(MakeBox(0, 0, 0, 0, 0, 0).IsValid());
  EXPECT_FALSE(MakeBox(0, 1, 0, 1, 2, 1).IsValid());
  EXPECT_FALSE(MakeBox(0, 1, nan, 1, 0, 1).IsValid());
}

TEST(ruvoOBB, MergeIntoEmptyBoxCopiesBoundsAndPose)
{
  ruvoOBB valid = MakeBox(1, 2, 3, 4, 5, 6);
  valid.GetMatrix().GetElements()[3] = 10;
  valid.GetMatrix().SetTimeStamp(2);

  ruvoOBB box;
  const vtkMTimeType before = box.GetMTime();
  // An empty target has nothing to keep, so it takes over the pose and its time stamp along with
  // the bounds.
  box.MergeBounds(valid);
  EXPECT_TRUE(box.Equals(valid));
  EXPECT_GT(box.GetMTime(), before);
}

TEST(ruvoOBB, MergeOfEmptyBoxChangesNothing)
{
  ruvoOBB box = MakeBox(0, 1, 0, 1, 0, 1);
  const vtkMTimeType before = box.GetMTime();
  ruvoOBB empty;
  box.MergeBounds(empty);
  const double unit[6] = { 0, 1, 0, 1, 0, 1 };
  ExpectBounds(box, unit);
  // Taking extremes with 0 and -1 would leave the unit box as it is anyway, so the unchanged
  // modified time is the sharper sign that the merge was skipped.
  EXPECT_EQ(box.GetMTime(), before);
}

TEST(ruvoOBB, MergeTakesPerAxisExtremesAndKeepsPose)
{
  ruvoOBB box = MakeBox(0, 1, 0, 1, 0, 1);
  box.GetMatrix().GetElements()[7] = 4;
  ruvoOBB other = MakeBox(2, 3, -1, 0.5, 0, 0);
  other.GetMatrix().GetElements()[7] = -9;
  const vtkMTimeType before = box.GetMTime();
  box.MergeBounds(other);
  // On x min(0,2) = 0 and max(1,3) = 3, on y min(0,-1) = -1 and max(1,0.5) = 1. The differing
  // poses play no part: the bounds are merged as plain numbers and the target's pose stays.
  const double expected[6] = { 0, 3, -1, 1, 0, 1 };
  ExpectBounds(box, expected);
  EXPECT_EQ(box.GetMatrix().GetElements()[7], 4.0);
  EXPECT_GT(box.GetMTime(), before);
}

TEST(ruvoOBB, ApplyTransformBoundsTheMappedCorners)
{
  ruvoOBB box = MakeBox(0, 1, 0, 1, 0, 1);
  box.GetMatrix().GetElements()[3] = 100; // ignored: only M is applied
  box.GetMatrix().Modified();

  ruvoMatrix rotation;
  const double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4);
  double* e = rotation.GetElements();
  // The upper left 2x2 block turns by 45 degrees about z, written to the row-major indices 0, 1, 4
  // and 5.
  e[0] = c;
  e[1] = -s;
  e[4] = s;
  e[5] = c;

  const vtkMTimeType before = box.GetMTime();
  ruvoOBB::ApplyTransform(rotation, box);
  // The corner (1,0) goes to (0.707, 0.707), (0,1) to (-0.707, 0.707) and (1,1) to (0, 1.414). The
  // new bounds enclose all of these, so the result is wider than the turned box itself.
  const double expected[6] = { -std::sqrt(0.5), std::sqrt(0.5), 0, std::sqrt(2.0), 0, 1 };
  ExpectBounds(box, expected, 1e-12);
  EXPECT_TRUE(box.GetMatrix().GetVTKMatrix()->IsIdentity());
  EXPECT_GT(box.GetMTime(), before);
}

TEST(ruvoOBB, ApplyTransformOfOwnPoseMovesBoxIntoParentFrame)
{
  ruvoOBB box = MakeBox(0, 1, 0, 2, 0, 3);
  double* e = box.GetMatrix().GetElements();
  e[3] = 10;
  e[7] = -5;
  // The transform is a reference into the box being changed, so its values must be used before the
  // pose is reset. The bounds shift by the old translation: x becomes 0 + 10 to 1 + 10 and y 0 - 5
  // to 2 - 5.
  ruvoOBB::ApplyTransform(box.GetMatrix(), box);
  const double expected[6] = { 10, 11, -5, -3, 0, 3 };
  ExpectBounds(box, expected);
}

TEST(ruvoOBB, ApplyTransformOfEmptyBoxKeepsItEmpty)
{
  // Only x is reversed, which is enough to make the box empty. The output drops the y and z bounds
  // too and returns to 0 and -1 on each axis.
  ruvoOBB box = MakeBox(1, 0, 5, 6, 7, 8);
  ruvoMatrix translation;
  translation.GetElements()[3] = 3;
  const vtkMTimeType before = box.GetMTime();
  ruvoOBB::ApplyTransform(translation, box);
  const double empty[6] = { 0, -1, 0, -1, 0, -1 };
  ExpectBounds(box, empty);
  EXPECT_GT(box.GetMTime(), before);
}

TEST(ruvoOBB, EqualsComparesBoundsAndPose)
{
  ruvoOBB a = MakeBox(0, 1, 0, 1, 0, 1);
  // 1 + 1e-16 rounds to 1.0, so it must compare equal, whereas the 1e-12 below survives rounding
  // and must not.
  ruvoOBB b = MakeBox(0, 1 + 1e-16, 0, 1, 0, 1);
  EXPECT_TRUE(a.Equals(b));
  ruvoOBB c = MakeBox(0, 1 + 1e-12, 0, 1, 0, 1);
  EXPECT_FALSE(a.Equals(c));
  b.GetMatrix().SetTimeStamp(1);
  EXPECT_FALSE(a.Equals(b)) << "pose time stamps differ";
}

TEST(ruvoOBB, ResetAndDeepCopy)
{
  ruvoOBB source = MakeBox(1, 2, 3, 4, 5, 6);
  source.GetMatrix().GetElements()[11] = 8;
  source.GetMatrix().SetTimeStamp(3);

  ruvoOBB copy;
  copy.DeepCopy(source);
  EXPECT_TRUE(copy.Equals(source));

  const vtkMTimeType before = copy.GetMTime();
  copy.Reset();
  EXPECT_FALSE(copy.IsValid());
  // Only the bounds are emptied; code that reuses a box after Reset still has its old pose.
  EXPECT_EQ(copy.GetMatrix().GetElements()[11], 8.0) << "Reset keeps the pose";
  EXPECT_GT(copy.GetMTime(), before);
}

TEST(ruvoOBB, PrintShowsBoundsThenMatrix)
{
  ruvoOBB box;
  std::ostringstream os;
  box.Print(os);
  // The matrix prints itself one indent level below the box, hence the two leading spaces.
  EXPECT_EQ(os.str(),
            "Bounds: [0,-1,0,-1,0,-1]\n"
            "Matrix: \n"
            "  Object Type Name: ruvoMatrix\n"
            "  TimeStamp: 0\n"
            "  Elements:\n"
            "    1 0 0 0 \n"
            "    0 1 0 0 \n"
            "    0 0 1 0 \n"
            "    0 0 0 1 \n");
}
