/*
 * Checks three rules of the polyline node: joining an initialised tree gives it one material, its
 * output shares that same material whether it was made before or after, and the two SetData
 * overloads treat a polygon without lines differently.
 */
#include "ruvoVMEPolyline.h"

#include "qxaMaterial.h"
#include "ruvoAutoPointer.h"
#include "ruvoDataVector.h"
#include "ruvoVMEDataTestSupport.h"
#include "ruvoVMEOutputPolyline.h"
#include "ruvoVMERoot.h"

#include <gtest/gtest.h>

TEST(ruvoVMEPolyline, InitializationMakesOneMaterialThatALaterOutputShows)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  root->Initialize();
  ruvoVMEPolyline* polyline = ruvoVMEPolyline::New();
  root->AddChild(polyline);

  auto* material = qxaMaterial::SafeDownCast(polyline->GetAttribute("MaterialAttributes"));
  ASSERT_NE(nullptr, material);
  EXPECT_EQ(qxaMaterial::MATERIAL_PLAIN_COLOR, material->m_MaterialType);
  auto* output = ruvoVMEOutputPolyline::SafeDownCast(polyline->GetOutput());
  ASSERT_NE(nullptr, output);
  EXPECT_EQ(material, output->GetMaterial());

  // A second Initialize after Shutdown must find the same material object again, not put a new one
  // in its place.
  polyline->Shutdown();
  ASSERT_EQ(0, polyline->Initialize());
  EXPECT_EQ(material, polyline->GetAttribute("MaterialAttributes"));
}

TEST(ruvoVMEPolyline, InitializationHandsTheMaterialToAnExistingOutput)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  root->Initialize();
  ruvoVMEPolyline* polyline = ruvoVMEPolyline::New();
  // The output is asked for before the node joins the tree, so initialisation has to hand its
  // material to an output that already exists.
  auto* output = ruvoVMEOutputPolyline::SafeDownCast(polyline->GetOutput());
  root->AddChild(polyline);
  EXPECT_EQ(polyline->GetAttribute("MaterialAttributes"), output->GetMaterial());
}

TEST(ruvoVMEPolyline, PolyDataOverloadStoresWithoutTheLinesTest)
{
  ruvoAutoPointer<ruvoVMEPolyline> polyline = ruvoVMEPolyline::New();
  auto triangle = ruvoTestData::Poly(3, {}, {}, { { 0, 1, 2 } });
  // The cast picks the vtkDataObject overload, which returns 1 for a triangle without lines; the
  // vtkPolyData overload returns 0 for the same data. The single item counted afterwards shows
  // that only the second call stored anything.
  EXPECT_EQ(1, polyline->SetData(static_cast<vtkDataObject*>(triangle.Get()), 0, 1));
  EXPECT_EQ(0, polyline->SetData(triangle.Get(), 0, 1));
  EXPECT_EQ(1, polyline->GetDataVector()->GetNumberOfItems());
}
