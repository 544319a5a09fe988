// Entry point of every test program: sets the environment the tests expect (a display-less video
// driver, a silent audio device, where the source tree is) unless the caller already set it, so a test
// program behaves the same under ctest and when run by hand.
#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

// The offscreen video driver loads the system's EGL and software GL driver, which keep a few
// allocations for the life of the process and are unloaded before the leak check runs, so their
// allocations would be reported as leaks from an unknown module. Keeping them loaded leaves those
// allocations reachable, and every leak that remains is ours.
static void KeepGraphicsDriversLoaded() {
    const char* libraries[] = {"libEGL.so.1", "libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0",
                               "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};
    for (const char* library : libraries) dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
}

// The synthesizer's GLib keeps small caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }
#else
static void KeepGraphicsDriversLoaded() {}
#endif

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ORVANE_SOURCE_DIR", ORVANE_TEST_SOURCE_DIR, 0);
    KeepGraphicsDriversLoaded();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
