/*
 * Checks that an XPM picture, given as an array of strings, is a complete 15 by 15 icon. The
 * header comes first because its counts tell where the colour rows end and the pixel rows begin.
 */
#ifndef ruvoVMEIconTestSupport_h
#define ruvoVMEIconTestSupport_h

// The check of the small pictures data-object types give themselves.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <set>
#include <string>

// Checks the XPM layout: header "15 15 <colours> <chars>", one row per
// colour, 15 pixel rows of 15 pixels using only declared colours.
inline ::testing::AssertionResult ruvoTestIsIcon15(const char* const* xpm)
{
  if (xpm == nullptr) {
    return ::testing::AssertionFailure() << "no picture";
  }
  int width = 0, height = 0, colours = 0, chars = 0;
  // The array carries no length, so a caller must pass at least 1 + colours + 15 strings.
  if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &chars) != 4 || width != 15 ||
      height != 15 || colours < 1 || chars < 1) {
    return ::testing::AssertionFailure() << "header \"" << xpm[0] << "\"";
  }
  std::set<std::string> codes;
  for (int i = 1; i <= colours; ++i) {
    const std::string row = xpm[i];
    // The search starts behind the code because a code may itself hold blanks: with two characters
    // per pixel, the code " c" would otherwise match at 0 instead of 2.
    if (row.size() < static_cast<std::size_t>(chars) + 3 ||
        row.find(" c ", chars) != std::size_t(chars)) {
      return ::testing::AssertionFailure() << "colour row \"" << row << "\"";
    }
    codes.insert(row.substr(0, chars));
  }
  if (codes.size() != static_cast<std::size_t>(colours)) {
    return ::testing::AssertionFailure() << "duplicate colour codes";
  }
  for (int y = 0; y < 15; ++y) {
    // With 3 colours, pixel row 0 is string 4.
    const std::string row = xpm[1 + colours + y];
    if (row.size() != static_cast<std::size_t>(15 * chars)) {
      return ::testing::AssertionFailure() << "pixel row " << y << " \"" << row << "\"";
    }
    for (int x = 0; x < 15; ++x) {
      // With 2 characters per pixel, x = 3 reads characters 6 and 7.
      if (codes.count(row.substr(x * chars, chars)) == 0) {
        return ::testing::AssertionFailure() << "undeclared pixel in row " << y;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

#endif
