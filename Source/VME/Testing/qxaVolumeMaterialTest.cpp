/*
 * Checks that a volume material keeps its scalar settings, colour table and transfer functions
 * consistent when it is created, refreshed from its table, deep-copied, compared and stored. The
 * first tests work on objects in memory; the storage tests write a material to text, look at the
 * elements written and restore a second material to compare with the first. Two rules run through
 * them. A table range of 0 to -1 means "unset" and is not replaced by the range of the lookup
 * table. The material's own functions and flags are separate from its volume property until
 * DeepCopy connects them.
 */
#include "qxaVolumeMaterial.h"

#include "qxaMaterialTestSupport.h"
#include "ruvoAutoPointer.h"
#include "ruvoTestLog.h"
#include "vtkRUVOTransferFunction2D.h"
#include "vtkVolumeProperty2.h"

#include <vtkColorTransferFunction.h>
#include <vtkLookupTable.h>
#include <vtkPiecewiseFunction.h>
#include <vtkVolumeProperty.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Reduces a curve to its (x, y) pairs so that two curves can be compared with ==. GetNodeValue
// fills four doubles (x, y, midpoint, sharpness), so the buffer needs all four even though the
// last two are dropped; a difference in midpoint or sharpness is not seen by callers.
std::vector<std::vector<double>> Points(vtkPiecewiseFunction* function)
{
  std::vector<std::vector<double>> points;
  for (int i = 0; i < function->GetSize(); ++i) {
    double node[4];
    function->GetNodeValue(i, node);
    points.push_back({ node[0], node[1] });
  }
  return points;
}

TEST(VolumeMaterial, NewMaterialOwnsUnwiredObjectsAndAGrayTable)
{
  ruvoAutoPointer<qxaVolumeMaterial> material = qxaVolumeMaterial::New();
  EXPECT_STREQ("VolumeMaterialAttributes", material->GetName());
  EXPECT_STREQ("new material", material->m_MaterialName.GetCStr());
  EXPECT_EQ(128, material->m_NumValues);
  EXPECT_EQ(128, material->m_ColorLut->GetNumberOfTableValues());
  EXPECT_EQ(0.0, material->m_TableRange[0]);
  // A maximum below the minimum is the mark of an unset range. The other tests rely on this pair,
  // 0 and -1.
  EXPECT_EQ(-1.0, material->m_TableRange[1]);
  EXPECT_EQ(0, material->m_OpacityTransferFunction->GetSize());
  ASSERT_NE(nullptr, material->m_VolumeProperty2);
  EXPECT_EQ(nullptr, material->m_VolumeProperty2->GetRUVOTransferFunction2D());
  // The property does not return null here: VTK makes a default opacity function on demand, so the
  // check is that this one is not the material's own.
  EXPECT_NE(material->m_OpacityTransferFunction, material->m_VolumeProperty->GetScalarOpacity(0))
    << "wired only by DeepCopy";

  std::ostringstream out;
  material->Print(out);
  EXPECT_EQ("Name: VolumeMaterialAttributes\n", out.str());

  EXPECT_EQ(material.GetPointer(), qxaVolumeMaterial::SafeDownCast(material.GetPointer()));
  // An object of the base type shows that the cast looks at the dynamic type; a null pointer
  // passes through as null.
  ruvoAutoPointer<qxaMaterial> surface = qxaMaterial::New();
  EXPECT_EQ(nullptr, qxaVolumeMaterial::SafeDownCast(surface.GetPointer()));
  EXPECT_EQ(nullptr, qxaVolumeMaterial::SafeDownCast(static_cast<ruvoObject*>(nullptr)));
}

TEST(VolumeMaterial, UpdateFromTablesKeepsAnUnsetRange)
{
  // The range stays unset because 0 is above -1, so the table's -1000 to 3000 is not taken. Window
  // and level are still derived from it: -1 - 0 = -1 and (0 + -1) / 2 = -0.5. The hue range does
  // not depend on this and is taken from the table.
  ruvoAutoPointer<qxaVolumeMaterial> unset = qxaVolumeMaterial::New();
  unset->m_ColorLut->SetTableRange(-1000, 3000);
  unset->m_ColorLut->SetHueRange(0.2, 0.4);
  unset->UpdateFromTables();
  EXPECT_EQ(0.0, unset->m_TableRange[0]);
  EXPECT_EQ(-1.0, unset->m_TableRange[1]);
  EXPECT_EQ(-1.0, unset->m_Window_LUT);
  EXPECT_EQ(-0.5, unset->m_Level_LUT);
  EXPECT_EQ(0.4, unset->m_HueRange[1]);

  ruvoAutoPointer<qxaVolumeMaterial> set = qxaVolumeMaterial::New();
  // Raising the maximum to 1 makes the range count as set, which lets UpdateFromTables take the
  // table's range. The window is then 3000 - (-1000) = 4000 and the level (-1000 + 3000) / 2 =
  // 1000.
  set->m_TableRange[1] = 1.0;
  set->m_ColorLut->SetTableRange(-1000, 3000);
  set->m_ColorLut->SetNumberOfTableValues(256);
  set->UpdateFromTables();
  EXPECT_EQ(-1000.0, set->m_TableRange[0]);
  EXPECT_EQ(3000.0, set->m_TableRange[1]);
  EXPECT_EQ(4000.0, set->m_Window_LUT);
  EXPECT_EQ(1000.0, set->m_Level_LUT);
  EXPECT_EQ(256, set->m_NumValues);
}

TEST(VolumeMaterial, DeepCopyCopiesScalarsAndWiresItsOwnFunctions)
{
  ruvoAutoPointer<qxaVolumeMaterial> source = qxaVolumeMaterial::New();
  source->m_MaterialName = "ct";
  // Range, level and window are set to agree with each other: 300 - (-100) = 400 wide, centred on
  // 100.
  source->m_TableRange[0] = -100.0;
  source->m_TableRange[1] = 300.0;
  source->m_Level_LUT = 100.0;
  source->m_Window_LUT = 400.0;
  source->m_InterpolationType = 1;
  source->m_Shade = 1;
  source->m_GammaCorrection = 2.2;
  // One opacity point and one 2D function are put in the source only, to show below that neither
  // reaches the copy.
  source->m_OpacityTransferFunction->AddPoint(0, 0);
  vtkNew<vtkRUVOTransferFunction2D> function;
  source->m_VolumeProperty2->SetRUVOTransferFunction2D(function);

  ruvoAutoPointer<qxaVolumeMaterial> copy = qxaVolumeMaterial::New();
  copy->DeepCopy(source);
  EXPECT_TRUE(copy->Equals(source));
  EXPECT_STREQ("ct", copy->m_MaterialName.GetCStr());
  EXPECT_EQ(400.0, copy->m_Window_LUT);
  EXPECT_EQ(100.0, copy->m_Level_LUT);
  EXPECT_EQ(2.2, copy->m_GammaCorrection);
  EXPECT_EQ(0, copy->m_OpacityTransferFunction->GetSize()) << "functions are not copied";
  EXPECT_EQ(nullptr, copy->m_VolumeProperty2->GetRUVOTransferFunction2D());

  // These checks compare pointers, not contents. The copy's property must refer to the copy's own
  // functions; if it referred to others, editing the copy's curves would not change what the
  // property uses.
  vtkVolumeProperty* property = copy->m_VolumeProperty;
  EXPECT_EQ(copy->m_OpacityTransferFunction, property->GetScalarOpacity(0));
  EXPECT_EQ(copy->m_GradientTransferFunction, property->GetGradientOpacity(0));
  EXPECT_EQ(copy->m_ColorTransferFunction, property->GetRGBTransferFunction(0));
  EXPECT_EQ(1, property->GetInterpolationType());
  EXPECT_EQ(1, property->GetShade(0));
  // The copied range is pushed into the copy's lookup table as well, so table and material agree.
  EXPECT_EQ(-100.0, copy->m_ColorLut->GetTableRange()[0]);
  EXPECT_EQ(300.0, copy->m_ColorLut->GetTableRange()[1]);

  // A copy of an unset range leaves the table's range alone, without a VTK error.
  ruvoAutoPointer<qxaVolumeMaterial> fresh = qxaVolumeMaterial::New();
  ruvoAutoPointer<qxaVolumeMaterial> target = qxaVolumeMaterial::New();
  target->DeepCopy(fresh);
  // The unset mark survives the copy. Passing it on to the table would fail, since VTK rejects a
  // range whose minimum is above its maximum.
  EXPECT_EQ(-1.0, target->m_Window_LUT);
  EXPECT_EQ(-1.0, target->m_TableRange[1]);
}

TEST(VolumeMaterial, EqualsComparesScalarsButNotFunctions)
{
  ruvoAutoPointer<qxaVolumeMaterial> a = qxaVolumeMaterial::New();
  ruvoAutoPointer<qxaVolumeMaterial> b = qxaVolumeMaterial::New();
  // An opacity point, a gradient point and a table colour now differ, and Equals still says true.
  // Equal materials can therefore look different when rendered.
  a->m_OpacityTransferFunction->AddPoint(0, 0);
  b->m_GradientTransferFunction->AddPoint(5, 1);
  b->m_ColorLut->SetTableValue(3, 1, 0, 0, 1);
  EXPECT_TRUE(a->Equals(b));

  // Each scalar is put back before the next one is changed, so every false result comes from a
  // single difference.
  b->m_Shade = 1;
  EXPECT_FALSE(a->Equals(b));
  b->m_Shade = 0;
  b->m_Level_LUT = 0.5 + 1e-12;
  EXPECT_FALSE(a->Equals(b));
  b->m_Level_LUT = a->m_Level_LUT;
  b->m_MaterialName = "other";
  EXPECT_FALSE(a->Equals(b));

  ruvoAutoPointer<qxaMaterial> surface = qxaMaterial::New();
  // Gives the base-type material the same object name, so that a matching name is shown not to be
  // enough for equality.
  surface->SetName("VolumeMaterialAttributes");
  EXPECT_FALSE(a->Equals(surface));
}

using VolumeMaterialStorage = qxaMaterialStorageTest;

TEST_F(VolumeMaterialStorage, NewMaterialStoresAnUnsetRangeAndTheGrayTable)
{
  ruvoAutoPointer<qxaVolumeMaterial> material = qxaVolumeMaterial::New();
  std::string text = StoreMaterial(material);
  EXPECT_NE(text.find("<TableRange0>0</TableRange0>"), std::string::npos) << text;
  EXPECT_NE(text.find("<TableRange1>-1</TableRange1>"), std::string::npos);
  EXPECT_NE(text.find("<Window_LUT>-1</Window_LUT>"), std::string::npos);
  EXPECT_NE(text.find("<Level_LUT>-0.5</Level_LUT>"), std::string::npos);
  EXPECT_NE(text.find("<NumOpacityValues>0</NumOpacityValues>"), std::string::npos);

  std::vector<std::string> keys = StoredKeys();
  // The order of the elements is part of what is checked: twelve scalars, then the table entries,
  // then four closing elements.
  const std::vector<std::string> head = {
    "Name",        "MaterialName", "Level_LUT",        "Window_LUT",
    "HueRange0",   "HueRange1",    "SaturationRange0", "SaturationRange1",
    "TableRange0", "TableRange1",  "GammaCorrection",  "NumValues",
    "LUT_VALUE_0"
  };
  // 12 scalars, 128 table entries and 4 closing elements make 144 keys. Table entry i is at index
  // 12 + i, so entry 127 is at 139 and the closing elements start at 140.
  ASSERT_EQ(12u + 128u + 4u, keys.size());
  EXPECT_EQ(head, std::vector<std::string>(keys.begin(), keys.begin() + 13));
  EXPECT_EQ("LUT_VALUE_127", keys[139]);
  EXPECT_EQ((std::vector<std::string>{
              "InterpolationType", "Shade", "NumOpacityValues", "NumGradientValues" }),
            std::vector<std::string>(keys.begin() + 140, keys.end()));

  qxaVolumeMaterial* restored = RestoreMaterial<qxaVolumeMaterial>();
  ASSERT_NE(nullptr, restored);
  ruvoAutoPointer<qxaVolumeMaterial> hold = restored;
  EXPECT_TRUE(restored->Equals(material));
  for (int i : { 0, 1, 64, 127 }) {
    double rgba[4];
    restored->m_ColorLut->GetTableValue(i, rgba);
    // The gray ramp is i / 128, but the table keeps eight bits per channel. Entry 64 should be
    // 0.5, which no byte gives exactly, hence the tolerance of one step. An alpha of 1 is exact.
    EXPECT_NEAR(i / 128.0, rgba[0], 1 / 255.0);
    EXPECT_NEAR(i / 128.0, rgba[2], 1 / 255.0);
    EXPECT_EQ(1.0, rgba[3]);
  }
}

TEST_F(VolumeMaterialStorage, OpacityAndGradientPointsRoundTripInOrder)
{
  ruvoAutoPointer<qxaVolumeMaterial> material = qxaVolumeMaterial::New();
  // The points are added out of order on purpose. The function sorts them by x, so they are stored
  // as 0, 100, 200.
  material->m_OpacityTransferFunction->AddPoint(100, 0.5);
  material->m_OpacityTransferFunction->AddPoint(0, 0);
  material->m_OpacityTransferFunction->AddPoint(200, 1);
  material->m_GradientTransferFunction->AddPoint(10, 0.25);
  // Only the table is resized here; m_NumValues is not set by hand, and storing has to bring it to
  // 4.
  material->m_ColorLut->SetNumberOfTableValues(4);
  material->m_ColorLut->SetTableValue(2, 0.2, 0.4, 0.6, 0.8);
  material->m_ColorLut->SetTableRange(-1024, 3071);
  material->m_TableRange[1] = 1.0; // set: the table's range is stored
  material->m_InterpolationType = 1;
  material->m_Shade = 1;

  std::string text = StoreMaterial(material);
  EXPECT_EQ(3, material->m_NumOpacityValues);
  EXPECT_EQ(1, material->m_NumGradientValues);
  EXPECT_EQ(4, material->m_NumValues) << "refreshed from the table before writing";
  EXPECT_LT(text.find("<OPACITY_VALUE_0>0 0 </OPACITY_VALUE_0>"),
            text.find("<OPACITY_VALUE_1>100 0.5 </OPACITY_VALUE_1>"))
    << text;
  EXPECT_NE(text.find("<OPACITY_VALUE_2>200 1 </OPACITY_VALUE_2>"), std::string::npos);
  EXPECT_NE(text.find("<GRADIENT_VALUE_0>10 0.25 </GRADIENT_VALUE_0>"), std::string::npos);
  // The window comes from the table's range: 3071 - (-1024) = 4095.
  EXPECT_NE(text.find("<Window_LUT>4095</Window_LUT>"), std::string::npos);

  ruvoAutoPointer<qxaVolumeMaterial> restored = RestoreMaterial<qxaVolumeMaterial>();
  ASSERT_NE(nullptr, restored.GetPointer());
  // Exact comparison works because these coordinates and values are written and parsed without
  // rounding.
  EXPECT_EQ(Points(material->m_OpacityTransferFunction),
            Points(restored->m_OpacityTransferFunction));
  EXPECT_EQ(Points(material->m_GradientTransferFunction),
            Points(restored->m_GradientTransferFunction));
  EXPECT_EQ(3, restored->m_NumOpacityValues);
  // The size is asserted before entry 2 is read, since a smaller table would not have that entry.
  ASSERT_EQ(4, restored->m_ColorLut->GetNumberOfTableValues());
  double rgba[4];
  restored->m_ColorLut->GetTableValue(2, rgba);
  EXPECT_NEAR(0.6, rgba[2], 1 / 255.0);
  EXPECT_EQ(-1024.0, restored->m_ColorLut->GetTableRange()[0]);
  EXPECT_EQ(1, restored->m_Shade);
  EXPECT_TRUE(restored->Equals(material));
  // Restore does not push the flags into the volume property.
  EXPECT_EQ(0, restored->m_VolumeProperty->GetShade(0));
}

TEST_F(VolumeMaterialStorage, ImpossibleCountsAreIgnoredWithAWarning)
{
  ruvoTestLog log;
  ruvoAutoPointer<qxaVolumeMaterial> material = qxaVolumeMaterial::New();
  // The result is 0 although three counts are impossible: a bad count drops its own list and the
  // restore goes on. The opacity list is refused as a whole, so even the OPACITY_VALUE_0 that is
  // present is not added, and the table keeps its 128 entries.
  EXPECT_EQ(0,
            RestoreFromBody(material,
                            "<Name>V</Name><NumValues>2000000000</NumValues>"
                            "<NumOpacityValues>2147483647</NumOpacityValues>"
                            "<OPACITY_VALUE_0>1 1</OPACITY_VALUE_0>"
                            "<NumGradientValues>-3</NumGradientValues>"));
  EXPECT_EQ(128, material->m_ColorLut->GetNumberOfTableValues());
  EXPECT_EQ(128, material->m_NumValues);
  EXPECT_EQ(0, material->m_OpacityTransferFunction->GetSize());
  EXPECT_EQ(0, material->m_GradientTransferFunction->GetSize());
  EXPECT_TRUE(log.Contains("\"NumOpacityValues\" is 2147483647")) << log.Text();
  EXPECT_TRUE(log.Contains("\"NumGradientValues\" is -3")) << log.Text();

  // A missing point is skipped; the others are added.
  log.Clear();
  ruvoAutoPointer<qxaVolumeMaterial> partial = qxaVolumeMaterial::New();
  EXPECT_EQ(0,
            RestoreFromBody(partial,
                            "<Name>V</Name><NumOpacityValues>2</NumOpacityValues>"
                            "<OPACITY_VALUE_1>5 0.5</OPACITY_VALUE_1>"));
  EXPECT_EQ((std::vector<std::vector<double>>{ { 5, 0.5 } }),
            Points(partial->m_OpacityTransferFunction));
  // The name is required, unlike the counts and points above: without it the restore returns 1.
  EXPECT_EQ(1, RestoreFromBody(partial, "<NumValues>4</NumValues>")) << "no name";
}

} // namespace
