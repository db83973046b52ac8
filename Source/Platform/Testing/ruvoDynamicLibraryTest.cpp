/*
 * Takes the C library through open, symbol lookup and close, then checks the failure results: null
 * from a failed open or lookup, and 1 from closing null.
 */
#include "ruvoDynamicLibrary.h"

#include <gtest/gtest.h>

#include <string>

// The C library is always there to load.
TEST(ruvoDynamicLibrary, LoadsLooksUpAndReleasesLibraries)
{
  EXPECT_STREQ(ruvoDynamicLibrary::Suffix(), ".so");

  void* lib = ruvoDynamicLibrary::Open("libc.so.6");
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(ruvoDynamicLibrary::GetSymbol(lib, "strlen"), nullptr);
  EXPECT_EQ(ruvoDynamicLibrary::GetSymbol(lib, "ruvoNoSuchSymbol"), nullptr);
  // The text is read straight after the failed lookup, before another call can replace it.
  EXPECT_NE(std::string(ruvoDynamicLibrary::LastError()), "");
  EXPECT_EQ(ruvoDynamicLibrary::GetSymbol(nullptr, "strlen"), nullptr);
  EXPECT_EQ(ruvoDynamicLibrary::Close(lib), 0);

  EXPECT_EQ(ruvoDynamicLibrary::Open("/nonexistent/libnone.so"), nullptr);
  EXPECT_NE(std::string(ruvoDynamicLibrary::LastError()).find("libnone"), std::string::npos);
  EXPECT_EQ(ruvoDynamicLibrary::Open(nullptr), nullptr);
  EXPECT_EQ(ruvoDynamicLibrary::Close(nullptr), 1);
}
