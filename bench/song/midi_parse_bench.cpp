// midi_parse_bench N FILE...: reads each file into memory, extracts its notes N times and prints one
// JSON line per file: {"peer":"orvane","file":...,"bytes":...,"notes":...,"median_ns":...}.
// midi_parse_bench --write-samples DIR: writes synthetic songs of several sizes to DIR.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/song/synthetic_song.h"
#include "engine/files.h"
#include "engine/json.h"
#include "song/midi_parser.h"

namespace {

int Usage() {
    std::fputs("usage: midi_parse_bench N FILE...\n       midi_parse_bench --write-samples DIR\n", stderr);
    return 2;
}

int WriteSamples(const std::filesystem::path& folder) {
    for (std::size_t notes : {2000u, 20000u, 200000u}) {
        const std::vector<std::uint8_t> bytes = Kesto::Orvane::Bench::SyntheticSong(notes, 9);
        const std::filesystem::path path = folder / ("synthetic_" + std::to_string(notes) + ".mid");
        if (!Engine::Files::WriteAtomic(path,
                                        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
            return 1;
        std::printf("%s\n", path.string().c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--write-samples") return WriteSamples(argv[2]);
    if (argc < 3) return Usage();
    const int repeats = std::atoi(argv[1]);
    if (repeats <= 0) return Usage();
    int status = 0;
    for (int f = 2; f < argc; ++f) {
        const std::optional<std::string> file = Engine::Files::Read(argv[f]);
        if (!file) {
            std::fprintf(stderr, "midi_parse_bench: cannot read %s\n", argv[f]);
            status = 1;
            continue;
        }
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file->data()), file->size());
        std::vector<std::int64_t> times;
        std::size_t notes = 0;
        bool ok = true;
        for (int r = 0; r < repeats && ok; ++r) {
            MidiData midi;
            const auto start = std::chrono::steady_clock::now();
            ok = Kesto::Orvane::MidiParser::ParseNotesData(bytes, midi) == 0;
            const auto end = std::chrono::steady_clock::now();
            times.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
            notes = 0;
            for (const auto& [track, list] : midi.notesData) notes += list.size();
        }
        if (!ok) {
            std::fprintf(stderr, "midi_parse_bench: %s is not a usable MIDI file\n", argv[f]);
            status = 1;
            continue;
        }
        std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
        Engine::Json::Value line = Engine::Json::Value::object();
        line["peer"] = "orvane";
        line["file"] = std::filesystem::path(argv[f]).filename().string();
        line["bytes"] = file->size();
        line["notes"] = notes;
        line["median_ns"] = times[times.size() / 2];
        std::printf("%s\n", Engine::Json::Dump(line).c_str());
    }
    return status;
}
