/*
 * Checks that a material keeps its own fields, its VTK property and its lookup table in step, and
 * that it survives copying and storage. UpdateProp pushes the fields into the two VTK objects and
 * UpdateFromTables reads table settings back, so the tests change one side, call one of these and
 * look at the other. The storage tests write a material through the fixture, compare the ordered
 * list of keys, then restore it from that document or from a hand-written body. The material type
 * decides which keys follow the common ones and which are read back.
 */
#include "qxaMaterial.h"

#include "qxaMaterialTestSupport.h"
#include "ruvoAutoPointer.h"
#include "ruvoTestLog.h"

#include <vtkImageData.h>
#include <vtkLookupTable.h>
#include <vtkNew.h>
#include <vtkProperty.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The table keeps each component in 8 bits and returns it as a double from 0 to 1, which is why
// entries are mostly compared with a tolerance of 1 / 255.
std::vector<double> Entry(vtkLookupTable* lut, int i)
{
  double rgba[4];
  lut->GetTableValue(i, rgba);
  return { rgba[0], rgba[1], rgba[2], rgba[3] };
}

TEST(Material, FirstMaterialsOfAProcessTakeTheFirstPresetColours)
{
  // The colour cycle is process-wide: check it in a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style starts the test binary again for the child, so materials made earlier in
  // this process have not advanced the colour cycle there. The child reports through its exit
  // code: 0 when both colours match, 1 otherwise.
  EXPECT_EXIT(
    {
      qxaMaterial* first = qxaMaterial::New();
      qxaMaterial* second = qxaMaterial::New();
      bool ok = first->m_Diffuse[0] == 224 / 255.0 && first->m_Diffuse[1] == 86 / 255.0 &&
                first->m_Diffuse[2] == 86 / 255.0 && second->m_Diffuse[0] == 87 / 255.0 &&
                second->m_Diffuse[1] == 224 / 255.0 && second->m_Diffuse[2] == 198 / 255.0;
      // Released before exit, which skips the destructors of this scope.
      second->Delete();
      first->Delete();
      std::exit(ok ? 0 : 1);
    },
    testing::ExitedWithCode(0),
    "");
}

TEST(Material, NewMaterialHasItsDefaultsPushedIntoPropertyAndTable)
{
  ruvoAutoPointer<qxaMaterial> material = qxaMaterial::New();
  EXPECT_STREQ("MaterialAttributes", material->GetName());
  EXPECT_STREQ("new material", material->m_MaterialName.GetCStr());
  EXPECT_STREQ("qxaMaterial", material->GetTypeName());
  EXPECT_TRUE(material->IsA("ruvoAttribute"));
  EXPECT_EQ(0, material->m_MaterialType);
  EXPECT_EQ(-1, material->m_TextureID);

  // The test makes no UpdateProp call here, so these values show that construction itself fills
  // the property and the table.
  vtkProperty* prop = material->m_Prop;
  double color[3];
  prop->GetAmbientColor(color);
  EXPECT_EQ(1.0, color[0]);
  prop->GetSpecularColor(color);
  EXPECT_EQ(1.0, color[2]);
  prop->GetDiffuseColor(color);
  EXPECT_EQ(material->m_Diffuse[1], color[1]);
  EXPECT_EQ(1.0, prop->GetOpacity());
  EXPECT_EQ(1.0, prop->GetDiffuse());
  EXPECT_EQ(0.0, prop->GetAmbient());
  EXPECT_EQ(2, prop->GetRepresentation());

  // Preset "gray": 128 entries i / 128, opaque.
  vtkLookupTable* lut = material->m_ColorLut;
  // The ramp divides by 128 and not by 127, so entry 64 is 0.5 and the last entry is about 0.992,
  // just short of white.
  ASSERT_EQ(128, lut->GetNumberOfTableValues());
  EXPECT_NEAR(0.0, Entry(lut, 0)[0], 1 / 255.0);
  EXPECT_NEAR(64 / 128.0, Entry(lut, 64)[1], 1 / 255.0);
  EXPECT_NEAR(127 / 128.0, Entry(lut, 127)[2], 1 / 255.0);
  EXPECT_EQ(1.0, Entry(lut, 127)[3]);
  // The table carries the default ranges although its entries are the gray preset, so ranges and
  // entries need not describe the same colours.
  EXPECT_EQ(0.6667, lut->GetHueRange()[1]);
  EXPECT_EQ(1.0, lut->GetTableRange()[1]);
}

TEST(Material, UpdatePropPushesFieldsAndTruncatesTheRepresentation)
{
  ruvoAutoPointer<qxaMaterial> material = qxaMaterial::New();
  // 1.9 tells truncation from rounding: the property gets 1, where rounding would give 2.
  material->m_Representation = 1.9;
  material->m_Opacity = 0.25;
  material->m_SpecularPower = 12.0;
  material->m_Ambient[1] = 0.5;
  material->m_HueRange[1] = 0.3;
  material->m_TableRange[0] = -10.0;
  material->m_TableRange[1] = 40.0;
  material->UpdateProp();

  EXPECT_EQ(1, material->m_Prop->GetRepresentation());
  EXPECT_EQ(1.9, material->m_Representation) << "the field keeps the value given";
  EXPECT_EQ(0.25, material->m_Prop->GetOpacity());
  EXPECT_EQ(12.0, material->m_Prop->GetSpecularPower());
  EXPECT_EQ(0.5, material->m_Prop->GetAmbientColor()[1]);
  EXPECT_EQ(0.3, material->m_ColorLut->GetHueRange()[1]);
  EXPECT_EQ(-10.0, material->m_ColorLut->GetTableRange()[0]);
  // The hue and table ranges have changed but the count is still 128, so the entries are not
  // rebuilt and the gray ramp stays.
  EXPECT_NEAR(127 / 128.0, Entry(material->m_ColorLut, 127)[0], 1 / 255.0)
    << "a table of the same size keeps its entries";

  // A resized table gets defined entries (rebuilt from its ranges).
  material->m_NumValues = 200;
  // Going from 128 to 200 adds entries that the preset never filled. Entry 199 is one of them, so
  // its components are checked to be valid colour values.
  material->UpdateProp();
  ASSERT_EQ(200, material->m_ColorLut->GetNumberOfTableValues());
  for (double c : Entry(material->m_ColorLut, 199)) {
    EXPECT_TRUE(c >= 0.0 && c <= 1.0) << c;
  }

  // Fields read back from the table.
  material->m_ColorLut->SetTableRange(5, 6);
  material->m_ColorLut->SetNumberOfTableValues(16);
  material->UpdateFromTables();
  EXPECT_EQ(16, material->m_NumValues);
  EXPECT_EQ(5.0, material->m_TableRange[0]);
  EXPECT_EQ(0.3, material->m_HueRange[1]);
}

TEST(Material, TextureIsKeptWithoutAReferenceAndWithoutChangingTheType)
{
  ruvoAutoPointer<qxaMaterial> material = qxaMaterial::New();
  vtkNew<vtkImageData> image;
  int count = image->GetReferenceCount();
  // -1 is already the default, so another value is set first to make the reset by
  // SetMaterialTexture visible.
  material->m_TextureID = 7;
  material->SetMaterialTexture(image);
  EXPECT_EQ(image.Get(), material->m_TextureImage);
  EXPECT_EQ(-1, material->m_TextureID);
  EXPECT_EQ(0, material->m_MaterialType);
  // The material takes no reference, so whoever supplies the image must keep it alive for as long
  // as the material uses it. The type stays 0 as well and has to be set separately.
  EXPECT_EQ(count, image->GetReferenceCount());
}

TEST(Material, DeepCopyGivesAnEqualMaterialAndEqualsHasNoTolerance)
{
  ruvoAutoPointer<qxaMaterial> source = qxaMaterial::New();
  source->m_MaterialName = "bone";
  source->m_Opacity = 0.5;
  source->m_Value = 3.0;
  source->m_MaterialType = 1;
  source->m_NumValues = 64;
  source->m_TableRange[1] = 255.0;
  source->UpdateProp();
  // Written after UpdateProp has brought the table to 64 entries, because a change of size
  // rebuilds them.
  source->m_ColorLut->SetTableValue(0, 1, 0, 0, 1);

  ruvoAutoPointer<qxaMaterial> copy = qxaMaterial::SafeDownCast(source->MakeCopy());
  ASSERT_NE(nullptr, copy.GetPointer());
  // Equal although entry 0 is red only in the source: the comparison does not look at table
  // entries.
  EXPECT_TRUE(copy->Equals(source));
  EXPECT_TRUE(source->Equals(copy));
  EXPECT_STREQ("bone", copy->m_MaterialName.GetCStr());
  EXPECT_EQ(0.5, copy->m_Prop->GetOpacity()) << "UpdateProp after the copy";
  EXPECT_EQ(64, copy->m_ColorLut->GetNumberOfTableValues());
  EXPECT_NE(0.0, Entry(copy->m_ColorLut, 0)[1]) << "table entries are not copied";

  copy->m_Opacity += 1e-12;
  EXPECT_FALSE(copy->Equals(source));
  // Copying again undoes the previous change, so each comparison that follows fails for one
  // difference only.
  copy->DeepCopy(source);
  EXPECT_TRUE(copy->Equals(source));
  copy->m_MaterialName = "other";
  EXPECT_FALSE(copy->Equals(source));
  copy->DeepCopy(source);
  copy->SetName("OtherName");
  EXPECT_FALSE(copy->Equals(source));

  ruvoAutoPointer<qxaVolumeMaterial> volume = qxaVolumeMaterial::New();
  // Given the source's name, so that the class is what makes the two unequal.
  volume->SetName("MaterialAttributes");
  EXPECT_FALSE(source->Equals(volume));
  copy->DeepCopy(volume); // another class is ignored
  EXPECT_STREQ("OtherName", copy->GetName());
}

TEST(Material, PrintWritesTheNameLineOnly)
{
  ruvoAutoPointer<qxaMaterial> material = qxaMaterial::New();
  std::ostringstream out;
  material->Print(out);
  EXPECT_EQ("Name: MaterialAttributes\n", out.str());
}

using MaterialStorage = qxaMaterialStorageTest;

TEST_F(MaterialStorage, PlainMaterialWritesTheCommonKeysEndingWithTheType)
{
  ruvoAutoPointer<qxaMaterial> material = qxaMaterial::New();
  std::string text = StoreMaterial(material);
  EXPECT_NE(text.find("<Material Type=\"qxaMaterial\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<MaterialType>0</MaterialType>"), std::string::npos) << text;
  // The 18 keys before "MaterialType" are common to every type. The tests below count on that
  // number, so a new common key also changes their 18 and 21.
  const std::vector<std::string> expected = {
    "Name",
    "MaterialName",
    "Value",
    "Ambient0",
    "Ambient1",
    "Ambient2",
    "AmbientIntensity",
    "Diffuse0",
    "Diffuse1",
    "Diffuse2",
    "DiffuseIntensity",
    "Specular0",
    "Specular1",
    "Specular2",
    "SpecularIntensity",
    "SpecularPower",
    "Opacity",
    "Representation",
    "MaterialType",
  };
  EXPECT_EQ(expected, StoredKeys());
}

TEST_F(MaterialStorage, LookupTableMaterialRoundTripsItsEntries)
{
  ruvoAutoPointer<qxaMaterial> material = qxaMaterial::New();
  material->m_MaterialType = 1;
  material->m_MaterialName = "ct";
  material->m_NumValues = 4;
  material->m_HueRange[0] = 0.1;
  material->m_SaturationRange[1] = 0.5;
  material->m_TableRange[0] = -1000.0;
  material->m_TableRange[1] = 3000.0;
  // Values that "%.16g" writes exactly.
  material->m_Diffuse[0] = 0.25;
  material->m_Diffuse[1] = 0.5;
  material->m_Diffuse[2] = 0.75;
  // Sizes the table to 4 before the entries are set; set earlier, they would be lost when the
  // table shrinks from 128.
  material->UpdateProp();
  const double colours[4][4] = {
    { 1, 0, 0, 1 }, { 0, 1, 0, 0.5 }, { 0, 0, 1, 1 }, { 0.2, 0.4, 0.6, 0.8 }
  };
  for (int i = 0; i < 4; ++i) {
    material->m_ColorLut->SetTableValue(i, colours[i]);
  }

  StoreMaterial(material);
  std::vector<std::string> keys = StoredKeys();
  const std::vector<std::string> tail = { "HueRange0",        "HueRange1",   "SaturationRange0",
                                          "SaturationRange1", "TableRange0", "TableRange1",
                                          "NumValues",        "LUT_VALUE_0", "LUT_VALUE_1",
                                          "LUT_VALUE_2",      "LUT_VALUE_3", "MaterialType" };
  // Fatal, because stepping 18 keys into a shorter list would be out of range.
  ASSERT_EQ(18u + tail.size(), keys.size());
  EXPECT_EQ(tail, std::vector<std::string>(keys.begin() + 18, keys.end()));

  qxaMaterial* restored = RestoreMaterial<qxaMaterial>();
  ASSERT_NE(nullptr, restored);
  // RestoreMaterial leaves deletion to the caller, and this pointer takes that over.
  ruvoAutoPointer<qxaMaterial> hold = restored;
  EXPECT_TRUE(restored->Equals(material)) << "every number exactly, through %.16g";
  ASSERT_EQ(4, restored->m_ColorLut->GetNumberOfTableValues());
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 4; ++c) {
      // An alpha of 0.5 is 127.5 in 8 bits and cannot be kept exactly; either neighbour is about
      // 0.002 away, within the tolerance of about 0.004.
      EXPECT_NEAR(colours[i][c], Entry(restored->m_ColorLut, i)[c], 1 / 255.0);
    }
  }
  EXPECT_EQ(-1000.0, restored->m_ColorLut->GetTableRange()[0]);
  EXPECT_EQ(0.5, restored->m_ColorLut->GetSaturationRange()[1]);
}

TEST_F(MaterialStorage, TextureMaterialStoresItsIdAndMappingMode)
{
  ruvoAutoPointer<qxaMaterial> material = qxaMaterial::New();
  material->m_MaterialType = 2;
  material->m_TextureID = 3;
  material->m_TextureMappingMode = 1;
  StoreMaterial(material);
  std::vector<std::string> keys = StoredKeys();
  // 18 common keys, two for the texture and the type at the end; fatal because two of them are
  // indexed next.
  ASSERT_EQ(21u, keys.size());
  EXPECT_EQ("TextureID", keys[18]);
  EXPECT_EQ("TextureMappingMode", keys[19]);

  ruvoAutoPointer<qxaMaterial> restored = RestoreMaterial<qxaMaterial>();
  ASSERT_NE(nullptr, restored.GetPointer());
  EXPECT_EQ(3, restored->m_TextureID);
  EXPECT_EQ(1, restored->m_TextureMappingMode);
  EXPECT_EQ(2, restored->m_MaterialType);
}

TEST_F(MaterialStorage, RestoreOfAShortTableAndOfMissingKeys)
{
  ruvoTestLog log; // the warnings of the missing keys
  ruvoAutoPointer<qxaMaterial> material = qxaMaterial::New();
  // The type stands before the table keys here but last in a stored file, so restoring does not
  // depend on the order of the keys.
  EXPECT_EQ(0,
            RestoreFromBody(material,
                            "<Name>MaterialAttributes</Name><MaterialType>1</MaterialType>"
                            "<NumValues>3</NumValues><LUT_VALUE_0>1 0 0 1</LUT_VALUE_0>"
                            "<LUT_VALUE_1>0 1 0 1</LUT_VALUE_1><LUT_VALUE_2>0 0 1 0.5</LUT_VALUE_2>"
                            "<Opacity>0.75</Opacity>"));
  ASSERT_EQ(3, material->m_ColorLut->GetNumberOfTableValues());
  EXPECT_EQ(1.0, Entry(material->m_ColorLut, 2)[2]);
  EXPECT_NEAR(0.5, Entry(material->m_ColorLut, 2)[3], 1 / 255.0);
  EXPECT_EQ(1.0, Entry(material->m_ColorLut, 1)[1]);
  EXPECT_EQ(3, material->m_NumValues);
  EXPECT_EQ(0.75, material->m_Opacity);
  EXPECT_EQ(0.75, material->m_Prop->GetOpacity()) << "UpdateProp after restore";
  EXPECT_EQ(1.0, material->m_Value) << "missing keys leave their fields";

  // No type: only the common keys take effect.
  ruvoAutoPointer<qxaMaterial> plain = qxaMaterial::New();
  // Without a type the count of 3 and the texture 5 are passed over, leaving the defaults 128 and
  // -1, and the restore still succeeds.
  EXPECT_EQ(0,
            RestoreFromBody(plain,
                            "<Name>Mat</Name><NumValues>3</NumValues>"
                            "<TextureID>5</TextureID>"));
  EXPECT_STREQ("Mat", plain->GetName());
  EXPECT_EQ(0, plain->m_MaterialType);
  EXPECT_EQ(128, plain->m_NumValues);
  EXPECT_EQ(-1, plain->m_TextureID);

  // Without its name the attribute fails.
  ruvoAutoPointer<qxaMaterial> nameless = qxaMaterial::New();
  EXPECT_EQ(1, RestoreFromBody(nameless, "<Opacity>0.5</Opacity>"));
  // The failed restore has not applied the 0.5 that the body holds.
  EXPECT_EQ(1.0, nameless->m_Opacity);
}

TEST_F(MaterialStorage, ImpossibleTableCountsDoNotSizeTheTable)
{
  for (const char* count : { "1000000000", "0", "-5", "4" }) {
    SCOPED_TRACE(count);
    // A new log for each count, so a message from one count cannot satisfy the check for the next.
    ruvoTestLog log;
    ruvoAutoPointer<qxaMaterial> material = qxaMaterial::New();
    // "4" claims more entries than the element could hold with the other keys missing.
    EXPECT_EQ(0,
              RestoreFromBody(material,
                              std::string("<Name>M</Name><MaterialType>1</MaterialType>"
                                          "<NumValues>") +
                                count + "</NumValues>"));
    // A bad count is no failure: the restore returns 0 with a warning, and field and table both
    // stay at 128 and so agree. The count of 3 in the test above is accepted because its three
    // entries are present.
    EXPECT_EQ(128, material->m_ColorLut->GetNumberOfTableValues());
    EXPECT_EQ(128, material->m_NumValues);
    EXPECT_TRUE(log.Contains("wrong number of values")) << log.Text();
  }
}

} // namespace
