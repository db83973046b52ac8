/*
 * Checks how the volume property owns, replaces and copies its 2D transfer function. The first
 * test follows reference counts and modification times while one function is set, set again,
 * changed and released. The second copies between properties and checks which settings come along,
 * and which sources leave the target as it was.
 */
#include "vtkVolumeProperty2.h"

#include "vtkRUVOTransferFunction2D.h"

#include <vtkImageData.h> // vtkVolumeProperty::GetTransferFunction2D
#include <vtkNew.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Sets the upper bounds and peaks only; the other fields keep the defaults of the widget type.
TransferFunction2DWidget MakeWidget()
{
  TransferFunction2DWidget w;
  w.ValueMax = 10.0;
  w.ValuePeak = 5.0;
  w.GradientMax = 10.0;
  w.GradientPeak = 5.0;
  return w;
}

TEST(VolumeProperty2, HoldsOneFunctionByReferenceAndFollowsItsTime)
{
  vtkNew<vtkVolumeProperty2> property;
  EXPECT_EQ(nullptr, property->GetRUVOTransferFunction2D());
  EXPECT_STREQ("vtkVolumeProperty2", property->GetClassName());
  EXPECT_TRUE(property->IsA("vtkVolumeProperty"));

  vtkNew<vtkRUVOTransferFunction2D> function;
  // Later counts are compared with this one, so the test does not depend on how many references a
  // new object starts with.
  int count = function->GetReferenceCount();
  vtkMTimeType before = property->GetMTime();
  property->SetRUVOTransferFunction2D(function);
  EXPECT_EQ(function.Get(), property->GetRUVOTransferFunction2D());
  EXPECT_EQ(count + 1, function->GetReferenceCount());
  EXPECT_GT(property->GetMTime(), before);

  // The time is read again because the first set has already raised it.
  before = property->GetMTime();
  property->SetRUVOTransferFunction2D(function);
  EXPECT_EQ(count + 1, function->GetReferenceCount());
  EXPECT_EQ(before, property->GetMTime()) << "setting the held function changes nothing";

  function->AddWidget(MakeWidget());
  EXPECT_GT(property->GetMTime(), before) << "a change of the function changes the property";

  // VTK's own (image) transfer function is a separate member, still reachable.
  EXPECT_EQ(nullptr, property->GetTransferFunction2D());

  // Setting null must give back the reference the property took, which returns the count to its
  // start.
  property->SetRUVOTransferFunction2D(nullptr);
  EXPECT_EQ(count, function->GetReferenceCount());
}

TEST(VolumeProperty2, DeepCopyMakesAnOwnFunctionAndCopiesTheShadeOnly)
{
  vtkNew<vtkVolumeProperty2> source;
  vtkNew<vtkRUVOTransferFunction2D> function;
  function->AddWidget(MakeWidget());
  source->SetRUVOTransferFunction2D(function);
  source->SetShade(0, 1);
  // A value other than VTK's default ambient of 0.1, so that the check on the copy can tell a
  // copied value from an untouched one.
  source->SetAmbient(0, 0.7);

  vtkNew<vtkVolumeProperty2> copy;
  copy->DeepCopy(source);
  vtkRUVOTransferFunction2D* copied = copy->GetRUVOTransferFunction2D();
  ASSERT_NE(nullptr, copied);
  EXPECT_NE(function.Get(), copied) << "a function of its own";
  ASSERT_EQ(1, copied->GetNumberOfWidgets());
  // SaveToString hands over a char array, so the pointer type must be the array form that frees
  // with delete[].
  std::unique_ptr<char[]> a(function->SaveToString());
  std::unique_ptr<char[]> b(copied->SaveToString());
  // Equal saved text stands for equal content, without comparing the widgets field by field.
  EXPECT_EQ(std::string(a.get()), std::string(b.get()));
  EXPECT_EQ(1, copy->GetShade(0));
  EXPECT_NE(0.7, copy->GetAmbient(0)) << "nothing else of the volume property";

  // A source without a function gives an own, empty one.
  vtkNew<vtkVolumeProperty2> empty;
  copy->DeepCopy(empty);
  ASSERT_NE(nullptr, copy->GetRUVOTransferFunction2D());
  EXPECT_NE(copied, copy->GetRUVOTransferFunction2D());
  EXPECT_EQ(0, copy->GetRUVOTransferFunction2D()->GetNumberOfWidgets());
  // The shade copied before as 1 goes back to 0, so the shade is taken from a source without a
  // function too.
  EXPECT_EQ(0, copy->GetShade(0));

  // Plain volume properties, null and the property itself are ignored.
  vtkNew<vtkVolumeProperty> plain;
  // Shading is on here and off in the copy, so a DeepCopy that accepted this source would show in
  // the last check.
  plain->SetShade(0, 1);
  vtkRUVOTransferFunction2D* held = copy->GetRUVOTransferFunction2D();
  copy->DeepCopy(plain);
  copy->DeepCopy(nullptr);
  copy->DeepCopy(copy);
  EXPECT_EQ(held, copy->GetRUVOTransferFunction2D());
  EXPECT_EQ(0, copy->GetShade(0));
}

} // namespace
