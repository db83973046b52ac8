#ifndef ruvoConsole_h
#define ruvoConsole_h

#include <string>

// Console text. The framework draws frames and bars with code-page 437
// bytes; the console receives the UTF-8 characters they stand for (the
// box-drawing and shade characters among them), so widths are counted in
// characters, not bytes.
namespace ruvoConsole {
// The UTF-8 text of one code-page 437 byte (ASCII bytes map to themselves,
// byte 0 to the empty text).
const char* CP437ToUTF8(unsigned char byte);

// `count` copies of that character (none for count <= 0).
std::string Repeat(unsigned char byte, int count);

// A text of code-page 437 bytes in UTF-8.
std::string ToUTF8(const std::string& cp437);
}

#endif
