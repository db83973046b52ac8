/*
 * Checks the conversion of code page 437 bytes to UTF-8. Fixed pairs pin known characters, then
 * loops cover the byte range: 1 to 127 must come back unchanged, and 128 to 255 must each give one
 * character of their own. The last test covers repeated characters and whole strings.
 */
#include "ruvoConsole.h"

#include <gtest/gtest.h>

#include <string>

TEST(ruvoConsole, FrameAndBarBytesBecomeBoxDrawingCharacters)
{
  struct Case
  {
    unsigned char Byte;
    const char* Text;
  };
  const Case cases[] = {
    { 218, "\u250c" }, { 196, "\u2500" }, { 191, "\u2510" }, { 179, "\u2502" },
    { 192, "\u2514" }, { 217, "\u2518" }, { 177, "\u2592" }, { 219, "\u2588" },
    { 128, "\u00c7" }, { 225, "\u00df" }, { 255, "\u00a0" }, { 158, "\u20a7" },
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(ruvoConsole::CP437ToUTF8(c.Byte), c.Text) << int(c.Byte);
  }
}

TEST(ruvoConsole, AsciiBytesStayThemselves)
{
  // Byte 0 is checked apart from the loop, because it gives an empty string and not a string of
  // one null character.
  for (int b = 1; b < 128; ++b) {
    const std::string text = ruvoConsole::CP437ToUTF8(static_cast<unsigned char>(b));
    ASSERT_EQ(text, std::string(1, static_cast<char>(b))) << b;
  }
  EXPECT_STREQ(ruvoConsole::CP437ToUTF8(0), "");
}

TEST(ruvoConsole, EveryUpperByteIsOneDistinctCharacter)
{
  std::string all;
  for (int b = 128; b < 256; ++b) {
    const std::string text = ruvoConsole::CP437ToUTF8(static_cast<unsigned char>(b));
    ASSERT_GE(text.size(), 2u) << b;
    // One character: a lead byte followed only by continuation bytes.
    EXPECT_NE(static_cast<unsigned char>(text[0]) & 0xC0, 0x80) << b;
    for (size_t i = 1; i < text.size(); ++i) {
      EXPECT_EQ(static_cast<unsigned char>(text[i]) & 0xC0, 0x80) << b;
    }
    // Comparing with the lower bytes alone still covers each pair once.
    for (int other = 128; other < b; ++other) {
      ASSERT_NE(text, ruvoConsole::CP437ToUTF8(static_cast<unsigned char>(other))) << b;
    }
  }
}

TEST(ruvoConsole, RepeatAndTextConversion)
{
  EXPECT_EQ(ruvoConsole::Repeat(196, 3), "\u2500\u2500\u2500");
  EXPECT_EQ(ruvoConsole::Repeat(196, 0), "");
  EXPECT_EQ(ruvoConsole::Repeat(196, -2), "");
  EXPECT_EQ(ruvoConsole::Repeat('x', 2), "xx");
  // The space ends the last hex escape, which would otherwise take in the digits of 50.
  EXPECT_EQ(ruvoConsole::ToUTF8("\xb3\xb1\xb1\xb3 50%"), "\u2502\u2592\u2592\u2502 50%");
}
