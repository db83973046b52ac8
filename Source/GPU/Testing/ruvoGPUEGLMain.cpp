// The graphics-card cases without any display server: DISPLAY goes before
// anything looks at it, so the off-screen context takes the EGL back end.

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
