/*
 * Compares what a buffered number writer puts in a file, byte for byte, with text built in memory,
 * and checks that a failed write shows in both Flush() and Failed().
 */
#include "ruvoCacheLineWriter.h"

#include "ruvoMeshTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(ruvoCacheLineWriter, WritesExactNumbersAcrossBlockBoundaries)
{
  ruvoMeshTest::TempFolder folder;
  const std::string path = folder.File("cache.lis");
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(nullptr, file);
  std::string expected;
  {
    ruvoCacheLineWriter out(file);
    // More than one 64 KiB block, so the flushes in between are covered.
    for (int i = 0; i < 5000; ++i) {
      out.Int(-1234567890123LL + i);
      out.Char(' ');
      out.Real(0.1);
      out.Char(' ');
      out.Scientific(1.0 / 3.0);
      out.Char('\n');
      expected += std::to_string(-1234567890123LL + i) + " 0.1 3.3333333333333331e-01\n";
    }
    out.MaterialLine(3, 17000.5, 0.3, 1.8e-9);
    expected += "3 17000.5 0.3 1.8e-09\n";
    EXPECT_TRUE(out.Flush());
    EXPECT_FALSE(out.Failed());
  }
  // Closing first pushes out what stdio may still hold, so the text read back is complete.
  std::fclose(file);
  EXPECT_EQ(expected, ruvoMeshTest::ReadText(path));
}

TEST(ruvoCacheLineWriter, ReportsAFailedWrite)
{
  FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) {
    GTEST_SKIP() << "no /dev/full";
  }
  // Unbuffered, the few bytes of 2.5 go straight to the device, which refuses them; in stdio's
  // buffer the error could stay hidden until fclose. This has to come before any other use of the
  // stream.
  std::setvbuf(full, nullptr, _IONBF, 0);
  {
    ruvoCacheLineWriter out(full);
    out.Real(2.5);
    EXPECT_FALSE(out.Flush());
    EXPECT_TRUE(out.Failed());
    // A failure stays reported.
    EXPECT_FALSE(out.Flush());
  }
  std::fclose(full);
  // No file: nothing is written and nothing fails.
  ruvoCacheLineWriter none(nullptr);
  none.Int(1);
  EXPECT_TRUE(none.Flush());
}
