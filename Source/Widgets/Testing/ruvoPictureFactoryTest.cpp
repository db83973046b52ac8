/*
 * Checks how pictures are registered by name and fetched again from the one shared factory. Button
 * pictures (AddPic, GetBmp) and type pictures (AddVmePic, GetVmePic) are kept apart, and an
 * unknown name gives an invalid picture. The factory outlives each test, so tests use names of
 * their own.
 */
#include "ruvoPictureFactory.h"

#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// XPM data: the first string gives width, height, number of colours and characters per pixel, here
// 2 by 3 with one colour.
const char* const kRed2x3[] = {
  "2 3 1 1", ". c #FF0000", "..", "..", "..",
};

// The row "gbgb" makes pixel 0 green and pixel 1 blue, which tells it from the red picture by both
// size and colour.
const char* const kGreenBlue4x1[] = {
  "4 1 2 1",
  "g c #00FF00",
  "b c #0000FF",
  "gbgb",
};
} // namespace

TEST(ruvoPictureFactory, OneInstanceWithoutPicturesInUse)
{
  ruvoPictureFactory* factory = ruvoPictureFactory::GetPictureFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(ruvoPictureFactory::GetPictureFactory(), factory);
  // Asking for the factory must not by itself mark the pictures as initialised.
  EXPECT_FALSE(ruvoPictureFactory::GetPicsInitialized());
}

TEST(ruvoPictureFactory, UnknownNameLogsOnceAndGivesNullBitmap)
{
  ruvoTestLog log;
  const wxBitmap bmp = ruvoPictureFactory::GetPictureFactory()->GetBmp("OP_HELP");
  EXPECT_FALSE(bmp.IsOk());
  const std::string line = "ruvoPictureFactory: bmp with id = OP_HELP not found\n";
  const std::string& text = log.Text();
  ASSERT_GE(text.size(), line.size());
  EXPECT_EQ(text.substr(text.size() - line.size()), line); // after the time stamp, if any
  // First and last occurrence at the same place means the message was logged once.
  EXPECT_EQ(text.find("not found"), text.rfind("not found"));

  // A type picture is not served as a button picture.
  ruvoPictureFactory::GetPictureFactory()->AddVmePic("ruvoVMEPictureOnlyType", kRed2x3);
  // Without clearing, text from the first lookup would still be in the log.
  log.Clear();
  EXPECT_FALSE(ruvoPictureFactory::GetPictureFactory()->GetBmp("ruvoVMEPictureOnlyType").IsOk());
  EXPECT_TRUE(log.Contains("bmp with id = ruvoVMEPictureOnlyType not found"));
}

TEST(ruvoPictureFactory, AddVmePicReplacesThePictureOfTheSameName)
{
  ruvoPictureFactory* factory = ruvoPictureFactory::GetPictureFactory();
  EXPECT_FALSE(factory->GetVmePic("ruvoVMETestType").IsOk());

  factory->AddVmePic("ruvoVMETestType", kRed2x3);
  wxImage first = factory->GetVmePic("ruvoVMETestType");
  ASSERT_TRUE(first.IsOk());
  EXPECT_EQ(first.GetWidth(), 2);
  EXPECT_EQ(first.GetHeight(), 3);
  // Column 1, row 2 is the last pixel, so the whole picture was read.
  EXPECT_EQ(first.GetRed(1, 2), 255);

  factory->AddVmePic("ruvoVMETestType", kGreenBlue4x1);
  wxImage second = factory->GetVmePic("ruvoVMETestType");
  ASSERT_TRUE(second.IsOk());
  EXPECT_EQ(second.GetWidth(), 4);
  EXPECT_EQ(second.GetHeight(), 1);
  EXPECT_EQ(second.GetGreen(0, 0), 255);
  EXPECT_EQ(second.GetBlue(1, 0), 255);

  // Names are case-sensitive.
  EXPECT_FALSE(factory->GetVmePic("ruvovmetesttype").IsOk());
}

TEST(ruvoPictureFactory, StoredPictureBecomesBitmapWhenGUIRuns)
{
  // wxBitmap needs a running GUI, unlike the wxImage used for type pictures.
  ASSERT_TRUE(ruvoTestStartGUI());
  ruvoTestLog log;
  ruvoPictureFactory* factory = ruvoPictureFactory::GetPictureFactory();
  factory->AddPic("PIC_TEST", kRed2x3);
  const wxBitmap bmp = factory->GetBmp("PIC_TEST");
  ASSERT_TRUE(bmp.IsOk());
  EXPECT_EQ(bmp.GetWidth(), 2);
  EXPECT_EQ(bmp.GetHeight(), 3);
  EXPECT_EQ(log.Text(), "");
  EXPECT_FALSE(factory->GetBmp("pic_test").IsOk());
}
