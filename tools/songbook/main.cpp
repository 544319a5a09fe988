// orvane-songbook: compiles a songbook source to a Standard MIDI File, prints its header for scripts,
// prints the figures of the tiles it makes, and checks a generated tile set against it.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/songbook/midi_writer.h"
#include "tools/songbook/songbook.h"
#include "tools/songbook/tile_check.h"
#include "tools/songbook/tile_plan.h"

namespace {

using namespace Kesto::Orvane::Songbook;

constexpr const char* USAGE =
    "usage: orvane-songbook SOURCE -o OUT.mid      compile a source to a MIDI file\n"
    "       orvane-songbook SOURCE --meta          print the header as key=value lines\n"
    "       orvane-songbook SOURCE --stats         print the figures of the tiles it makes\n"
    "       orvane-songbook SOURCE --check TILES   check a generated tile set against the source\n";

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int Fail(const std::string& message) {
    std::cerr << "orvane-songbook: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << USAGE;
        return 2;
    }
    const std::string source = argv[1];
    const std::string mode = argv[2];
    const bool needsArgument = mode == "-o" || mode == "--check";
    if ((needsArgument && argc != 4) || (!needsArgument && argc != 3) ||
        (!needsArgument && mode != "--meta" && mode != "--stats")) {
        std::cerr << USAGE;
        return 2;
    }
    std::string text;
    if (!ReadFile(source, text)) return Fail("cannot read " + source);
    ParseResult parsed = Parse(text);
    if (!parsed.Ok()) {
        std::cerr << FormatDiagnostics(parsed.errors, source);
        return 1;
    }
    const Song& song = parsed.song;
    const SongHeader& h = song.header;
    if (mode == "--meta") {
        std::cout << "title=" << h.title << "\ncomposer=" << h.composer << "\nid=" << h.storeId
                  << "\nversion=" << h.version << "\ntempo=" << h.tempo << "\nmetre=" << h.metreBeats << "/"
                  << h.metreUnit << "\nticks-per-quarter=" << h.ticksPerQuarter << "\ntile=" << h.tickPerTile
                  << "\ntiles=" << (h.tiles ? "yes" : "no") << "\n";
        return 0;
    }
    if (!h.tiles && mode != "-o") return Fail(source + " is a chord sequence ('tiles: no'): it makes no tiles");
    const TilePlan plan = h.tiles ? PlanTiles(song) : TilePlan{};
    if (!plan.errors.empty()) {
        std::cerr << FormatDiagnostics(plan.errors, source);
        return 1;
    }
    if (mode == "-o") {
        const auto bytes = WriteMidi(song);
        std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) return Fail(std::string("cannot write ") + argv[3]);
        return 0;
    }
    if (mode == "--stats") {
        const double end = static_cast<double>(song.totalTicks) * song.SecondsPerTick();
        std::cout << h.storeId << ": " << Describe(Measure(Timings(song, plan), end)) << "\n";
        return 0;
    }
    std::string tiles;
    if (!ReadFile(argv[3], tiles)) return Fail(std::string("cannot read ") + argv[3]);
    const TileSetCheck check = CheckTileSet(song, tiles);
    for (const auto& p : check.problems) std::cerr << argv[3] << ": " << p << "\n";
    if (!check.problems.empty()) return 1;
    std::cout << h.storeId << ": " << Describe(Measure(check.tiles, check.songEnd)) << "\n";
    return 0;
}
