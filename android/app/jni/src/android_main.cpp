// SDL_main of the Android app: points the game at its unpacked resources and its data folder, then runs
// the game's own main (app/main.cpp, compiled as OrvaneMain) with the window filling the screen.

#include <cstdlib>
#include <string>

#include <SDL.h>
#include <SDL_main.h>

#include "android/app/jni/src/android_platform.h"

int OrvaneMain(int argc, char** argv);

extern "C" int SDL_main(int argc, char** argv) {
    const std::string assets = Android::AssetsFolder();
    const std::string data = Android::DataFolder();
    if (!assets.empty()) ::setenv("ORVANE_ASSETS_DIR", assets.c_str(), 1);
    std::string dataArgument = "--data-dir=" + data + "/orvane";
    char* arguments[] = {argc > 0 ? argv[0] : const_cast<char*>("orvane"), dataArgument.data(), nullptr};
    return OrvaneMain(data.empty() ? 1 : 2, arguments);
}
