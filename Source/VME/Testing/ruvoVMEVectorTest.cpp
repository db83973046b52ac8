/*
 * Checks that the vector's poly data overload takes a line of two points and refuses three points
 * or none. One node serves all steps, so the refusals come first, while its item count must still
 * be zero.
 */
#include "ruvoVMEVector.h"

#include "ruvoAutoPointer.h"
#include "ruvoDataVector.h"
#include "ruvoVMEDataTestSupport.h"
#include "ruvoVMEOutputPolyline.h"

#include <gtest/gtest.h>

TEST(ruvoVMEVector, PolyDataOverloadKeepsTheTwoPointTest)
{
  ruvoAutoPointer<ruvoVMEVector> vector = ruvoVMEVector::New();
  EXPECT_EQ(1, vector->SetData(ruvoTestData::Poly(3, {}, { { 0, 1, 2 } }).Get(), 0, 0));
  EXPECT_EQ(1, vector->SetData(vtkSmartPointer<vtkPolyData>::New().Get(), 0, 0)); // no points
  EXPECT_EQ(0, vector->GetDataVector()->GetNumberOfItems());
  EXPECT_EQ(0, vector->SetData(ruvoTestData::Poly(2, {}, { { 0, 1 } }).Get(), 0, 0));
  EXPECT_EQ(1, vector->GetDataVector()->GetNumberOfItems());
  // The polyline's output.
  EXPECT_NE(nullptr, ruvoVMEOutputPolyline::SafeDownCast(vector->GetOutput()));
}
