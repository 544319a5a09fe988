// orvane-import: MIDI file to packaged tile set (see tools/import/song_import.h).

#include <cstdio>
#include <string>
#include <vector>

#include "engine/log.h"
#include "tools/import/song_import.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // The command reports its own errors; the library's log lines would repeat them.
    Engine::Log::SetSink([](Engine::LogLevel level, std::string_view message) {
        if (level == Engine::LogLevel::Warning)
            std::fprintf(stderr, "orvane-import: warning: %.*s\n", static_cast<int>(message.size()), message.data());
    });
    std::string out;
    std::string err;
    const int status = Kesto::Orvane::Import::Run(arguments, out, err);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return status;
}
