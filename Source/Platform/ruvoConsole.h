#ifndef ruvoConsole_h
#define ruvoConsole_h

#include <string>

// Console text. The framework draws frames and bars with code-page 437
// bytes; the console receives the UTF-8 box-drawing characters they stand
// for, so widths are counted in characters, not bytes.
namespace ruvoConsole
{
// The UTF-8 text of one code-page 437 byte (ASCII bytes map to themselves).
const char* CP437ToUTF8(unsigned char byte);

// `count` copies of that character.
std::string Repeat(unsigned char byte, int count);
}

#endif
