#pragma once
// orvane-import: turns a Standard MIDI File into a packaged tile set with the game's own note extraction
// and tile preparation (track 0 sounds, track 1 becomes tiles), and describes the result.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "song/song_data_model.h"

namespace Kesto::Orvane::Import {

struct ImportOptions {
    std::string input;
    std::string output;
    std::string storeID;
    std::int32_t tickPerTile = 0;
    std::int32_t version = 1;
    std::string name;
    std::string author;
};

inline constexpr const char* USAGE =
    "usage: orvane-import SONG.mid -o OUT.json --store-id ID --tick-per-tile N\n"
    "                     [--version V] [--name TITLE] [--author AUTHOR]\n"
    "  Prepares the tiles of SONG.mid (track 0: the notes that sound, track 1: the notes that become\n"
    "  tiles) and writes them as the packaged tile set OUT.json. --version defaults to 1.\n";

// The options of a command line (argv[0] excluded); nullopt with `error` set when it is not valid.
std::optional<ImportOptions> ParseArguments(const std::vector<std::string>& arguments, std::string& error);

struct ImportResult {
    MidiData midi;
    SongTileData tiles;
};

// Extraction and preparation of one file; nullopt with `error` set for a file that is not a MIDI file or
// has no notes in its tile track.
std::optional<ImportResult> ImportSong(std::span<const std::uint8_t> midiFile, const ImportOptions& options,
                                       std::string& error);

// Several lines: tempo, notes per track, tiles by kind and by subtype, length.
std::string Summary(const ImportResult& result);

// The whole command: reads, prepares, writes, prints the summary to `out` and errors to `err`.
// Exit status: 0 done, 1 bad input or a failed write, 2 bad command line.
int Run(const std::vector<std::string>& arguments, std::string& out, std::string& err);

} // namespace Kesto::Orvane::Import
