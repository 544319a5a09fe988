// Entry point of every test program: sets the environment the tests expect (a display-less video
// driver, a silent audio device, where the source tree is) unless the caller already set it, so a test
// program behaves the same under ctest and when run by hand.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ORVANE_SOURCE_DIR", ORVANE_TEST_SOURCE_DIR, 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
