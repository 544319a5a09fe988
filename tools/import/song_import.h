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
    "  tiles) and writes them as the packaged tile set OUT.json. --version defaults to 1.\n"
    "       orvane-import --own FILE [--melody N] [--difficulty easy|normal|hard] [--tile-length TICKS]\n"
    "                     [--from-bar B] [--to-bar B] [--no-drums] [--report] [-o DATA_DIR]\n"
    "  Imports FILE as the player's own song, with the choices the import popup proposes unless given\n"
    "  (--melody: an index of the file's parts, by track then channel; bars count from 0, --to-bar is\n"
    "  not played). With --report it prints one JSON line about the song and writes nothing; otherwise\n"
    "  it adds the song to the data folder DATA_DIR (default: the game's).\n";

// The options of an own-song import (--own).
struct OwnOptions {
    std::string input;
    std::string dataFolder;
    std::int32_t melody = -1;  // -1: the proposal
    std::string difficulty = "normal";
    std::int32_t tickPerTile = 0;  // 0: the difficulty's
    std::int32_t fromBar = -1;     // -1: the proposal
    std::int32_t toBar = -1;
    bool drums = true;
    bool report = false;
};
std::optional<OwnOptions> ParseOwnArguments(const std::vector<std::string>& arguments, std::string& error);

// The whole --own command (see USAGE). Exit status: 0 imported or reported, 1 refused or not written,
// 2 bad command line.
int RunOwn(const std::vector<std::string>& arguments, std::string& out, std::string& err);

// The options of a command line (argv[0] excluded); nullopt with `error` set when it is not valid.
std::optional<ImportOptions> ParseArguments(const std::vector<std::string>& arguments, std::string& error);

struct ImportResult {
    MidiData midi;
    SongTileData tiles;
};

// Extraction and preparation of one file; nullopt with `error` set for a file that is not a MIDI file,
// has no notes in its tile track, or whose tiles would be none or sound nothing.
std::optional<ImportResult> ImportSong(std::span<const std::uint8_t> midiFile, const ImportOptions& options,
                                       std::string& error);

// Several lines: tempo, notes per track, tiles by kind and by subtype, length.
std::string Summary(const ImportResult& result);

// The whole command: reads, prepares, writes, prints the summary to `out` and errors to `err`.
// Exit status: 0 done, 1 bad input or a failed write, 2 bad command line.
int Run(const std::vector<std::string>& arguments, std::string& out, std::string& err);

}  // namespace Kesto::Orvane::Import
