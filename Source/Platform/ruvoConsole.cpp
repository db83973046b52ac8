/*
 * Turns code-page 437 bytes into UTF-8 text, singly or repeated, by looking them up in two static
 * tables.
 */
#include "ruvoConsole.h"

namespace
{
struct Glyph
{
  unsigned char Byte;
  const char* Text;
};

// The code-page 437 line and shade bytes the framework prints.
const Glyph kGlyphs[] = {
  { 176, "\u2591" }, { 177, "\u2592" }, { 178, "\u2593" }, { 179, "\u2502" },
  { 180, "\u2524" }, { 191, "\u2510" }, { 192, "\u2514" }, { 193, "\u2534" },
  { 194, "\u252c" }, { 195, "\u251c" }, { 196, "\u2500" }, { 197, "\u253c" },
  { 217, "\u2518" }, { 218, "\u250c" }, { 219, "\u2588" },
};

// A character and its terminator for each ASCII byte, so a lasting pointer can be returned without
// allocating.
char g_Ascii[128][2];
const bool g_AsciiReady = [] {
  for (int i = 0; i < 128; ++i)
  {
    g_Ascii[i][0] = static_cast<char>(i);
    g_Ascii[i][1] = '\0';
  }
  return true;
}();
} // namespace

const char* ruvoConsole::CP437ToUTF8(unsigned char byte)
{
  if (byte < 128)
  {
    return g_Ascii[byte];
  }
  for (const Glyph& g : kGlyphs)
  {
    if (g.Byte == byte)
    {
      return g.Text;
    }
  }
  // Bytes from 128 up that are not in the table, such as 181, become a question mark.
  return "?";
}

std::string ruvoConsole::Repeat(unsigned char byte, int count)
{
  std::string out;
  const char* glyph = CP437ToUTF8(byte);
  for (int i = 0; i < count; ++i)
  {
    out += glyph;
  }
  return out;
}
