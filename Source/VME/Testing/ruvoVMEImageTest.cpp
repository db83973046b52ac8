/*
 * Tests that an image node provides itself with a lookup-table material and that its output shows
 * the same object, whether the node joins a tree or is asked for the material on its own. A
 * material set beforehand has to be kept. One more test compares the two SetData overloads on a
 * volume.
 */
#include "ruvoVMEImage.h"

#include "qxaMaterial.h"
#include "ruvoAutoPointer.h"
#include "ruvoDataVector.h"
#include "ruvoVMEDataTestSupport.h"
#include "ruvoVMEOutputImage.h"
#include "ruvoVMERoot.h"

#include <gtest/gtest.h>

TEST(ruvoVMEImage, JoiningATreeGivesALookupTableMaterialShownByTheOutput)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  root->Initialize();
  ruvoVMEImage* image = ruvoVMEImage::New();
  root->AddChild(image);

  auto* material = qxaMaterial::SafeDownCast(image->GetAttribute("MaterialAttributes"));
  ASSERT_NE(nullptr, material);
  EXPECT_EQ(qxaMaterial::MATERIAL_LOOKUP_TABLE, material->m_MaterialType);
  auto* output = ruvoVMEOutputImage::SafeDownCast(image->GetOutput());
  ASSERT_NE(nullptr, output);
  EXPECT_EQ(material, output->GetMaterial());

  // Starting the node a second time must find the material it has, not replace it with a new one.
  image->Shutdown();
  ASSERT_EQ(0, image->Initialize());
  EXPECT_EQ(material, image->GetMaterial());
}

TEST(ruvoVMEImage, GetMaterialOutsideATreeMakesTheLookupTableMaterialAndOutput)
{
  ruvoAutoPointer<ruvoVMEImage> image = ruvoVMEImage::New();
  // Without a tree nothing has initialised the node, so GetMaterial has to create the material
  // itself.
  qxaMaterial* material = image->GetMaterial();
  ASSERT_NE(nullptr, material);
  EXPECT_EQ(qxaMaterial::MATERIAL_LOOKUP_TABLE, material->m_MaterialType);
  EXPECT_EQ(material, ruvoVMEOutputImage::SafeDownCast(image->GetOutput())->GetMaterial());
  EXPECT_EQ(material, image->GetMaterial());
}

TEST(ruvoVMEImage, ImageOverloadStoresAVolumeWithoutTheFlatnessTest)
{
  ruvoAutoPointer<ruvoVMEImage> image = ruvoVMEImage::New();
  auto volume = ruvoTestData::Image(10, 10, 10);
  // The cast selects the vtkDataObject overload, which refuses a volume with 1 and stores nothing.
  // The same object passed uncast below is accepted, and 10 x 10 x 10 = 1000 points show that no
  // slice was dropped.
  EXPECT_EQ(1, image->SetData(static_cast<vtkDataObject*>(volume.Get()), 0, 1));
  EXPECT_EQ(0, image->GetDataVector()->GetNumberOfItems());
  EXPECT_EQ(0, image->SetData(volume.Get(), 0, 1));
  EXPECT_EQ(1, image->GetDataVector()->GetNumberOfItems());
  auto* shown = vtkImageData::SafeDownCast(image->GetOutput()->GetVTKData());
  ASSERT_NE(nullptr, shown);
  EXPECT_EQ(1000, shown->GetNumberOfPoints());
}

TEST(ruvoVMEImage, AMaterialItAlreadyHasIsKeptAndShown)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  root->Initialize();
  ruvoVMEImage* image = ruvoVMEImage::New();
  qxaMaterial* restored = qxaMaterial::New(); // as a document restore leaves it
  restored->m_MaterialType = qxaMaterial::MATERIAL_LOOKUP_TABLE;
  // Set before AddChild, because joining the tree is the step that would otherwise create a
  // material.
  image->SetAttribute("MaterialAttributes", restored);
  root->AddChild(image);
  EXPECT_EQ(restored, image->GetMaterial());
  EXPECT_EQ(restored, ruvoVMEOutputImage::SafeDownCast(image->GetOutput())->GetMaterial());
}
