#include "tools/import/song_import.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

#include "engine/files.h"
#include "engine/world.h"
#include "song/midi_parser.h"
#include "song/save_binary_song_data_system.h"
#include "song/tile_preparation.h"
#include "songimport/midi_analysis.h"
#include "songimport/own_song_report.h"
#include "songimport/own_songs.h"

#include <chrono>

namespace Kesto::Orvane::Import {
namespace {

constexpr std::int32_t PLAYBACK_TRACK = 0;
constexpr std::int32_t NOTE_TRACK = 1;
constexpr float TICK_TOLERANCE = 0.125f;

bool ParseInt(const std::string& text, std::int32_t& value) {
    const char* end = text.data() + text.size();
    auto [next, problem] = std::from_chars(text.data(), end, value);
    return problem == std::errc{} && next == end && !text.empty();
}

const char* TileTypeName(TileType type) {
    switch (type) {
        case TileType::Empty: return "Empty";
        case TileType::Normal: return "Normal";
        case TileType::Tapped: return "Tapped";
        case TileType::Bonus: return "Bonus";
        case TileType::Heart: return "Heart";
        case TileType::Error: return "Error";
        case TileType::LongNoteHead: return "LongNoteHead";
        case TileType::LongNote: return "LongNote";
        case TileType::LongNoteTapped: return "LongNoteTapped";
        case TileType::Dual: return "Dual";
        case TileType::Big: return "Big";
    }
    return "?";
}

std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

std::optional<ImportOptions> ParseArguments(const std::vector<std::string>& arguments, std::string& error) {
    ImportOptions options;
    bool haveTickPerTile = false;
    std::map<std::string, bool> seen;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() > 1 && argument[0] == '-') {
            const bool known = argument == "-o" || argument == "--store-id" || argument == "--tick-per-tile" ||
                               argument == "--version" || argument == "--name" || argument == "--author";
            if (!known) {
                error = "unknown option " + argument;
                return std::nullopt;
            }
            if (seen[argument]) {
                error = "option " + argument + " is given twice";
                return std::nullopt;
            }
            seen[argument] = true;
            if (i + 1 >= arguments.size()) {
                error = "option " + argument + " needs a value";
                return std::nullopt;
            }
            const std::string& value = arguments[++i];
            if (argument == "-o") {
                options.output = value;
            } else if (argument == "--store-id") {
                options.storeID = value;
            } else if (argument == "--name") {
                options.name = value;
            } else if (argument == "--author") {
                options.author = value;
            } else if (argument == "--tick-per-tile") {
                if (!ParseInt(value, options.tickPerTile) || options.tickPerTile <= 0) {
                    error = "--tick-per-tile must be a whole number above 0, not \"" + value + "\"";
                    return std::nullopt;
                }
                haveTickPerTile = true;
            } else if (!ParseInt(value, options.version)) {
                error = "--version must be a whole number, not \"" + value + "\"";
                return std::nullopt;
            }
        } else if (options.input.empty()) {
            options.input = argument;
        } else {
            error = "more than one input file (" + options.input + ", " + argument + ")";
            return std::nullopt;
        }
    }
    if (options.input.empty())
        error = "no input MIDI file";
    else if (options.output.empty())
        error = "no output file (-o OUT.json)";
    else if (options.storeID.empty())
        error = "no store id (--store-id ID)";
    else if (!SaveBinarySongDataSystem::IsSafeName(options.storeID))
        error = "--store-id must be letters, digits, '_', '-' or '.', not starting with '.'";
    else if (!haveTickPerTile)
        error = "no tile length (--tick-per-tile N)";
    if (!error.empty()) return std::nullopt;
    return options;
}

std::optional<ImportResult> ImportSong(std::span<const std::uint8_t> midiFile, const ImportOptions& options,
                                       std::string& error) {
    ImportResult result;
    std::string parseError;
    if (MidiParser::ParseNotesData(midiFile, result.midi, nullptr, &parseError) != 0) {
        error = parseError;
        return std::nullopt;
    }
    auto tileTrack = result.midi.notesData.find(NOTE_TRACK);
    if (tileTrack == result.midi.notesData.end() || tileTrack->second.empty()) {
        error = tileTrack == result.midi.notesData.end() ? "the file has no track 1, the track whose notes become tiles"
                                                         : "track 1, the track whose notes become tiles, has no notes";
        return std::nullopt;
    }
    NoteList tileNotes = tileTrack->second;
    NoteList playback;
    if (auto it = result.midi.notesData.find(PLAYBACK_TRACK); it != result.midi.notesData.end()) playback = it->second;
    SortByTimeAppear(tileNotes);
    SortByTimeAppear(playback);

    auto song = std::make_shared<SongDataModel>();
    song->name = options.name;
    song->author = options.author;
    song->storeID = options.storeID;
    song->version = options.version;
    song->tickPerTile = options.tickPerTile;
    result.tiles.songDataModel = song;
    result.tiles.titledata = std::make_shared<TileList>(
        PrepareTiles(tileNotes, playback, TileWindowFor(options.tickPerTile, TICK_TOLERANCE)));
    const TileList& tiles = *result.tiles.titledata;
    if (tiles.empty()) {
        const TileWindow window = TileWindowFor(options.tickPerTile, TICK_TOLERANCE);
        error = "track 1, the track whose notes become tiles, makes no tile at " + std::to_string(options.tickPerTile) +
                " ticks per tile: none of its " + std::to_string(tileNotes.size()) + " notes lasts " +
                std::to_string(window.minTickPerTile) + " ticks or more";
        return std::nullopt;
    }
    const auto silent = static_cast<std::size_t>(
        std::count_if(tiles.begin(), tiles.end(), [](const TileData& tile) { return tile.notes.empty(); }));
    if (silent > 0) {
        const auto first =
            std::find_if(tiles.begin(), tiles.end(), [](const TileData& tile) { return tile.notes.empty(); });
        error = std::to_string(silent) + " of the " + std::to_string(tiles.size()) +
                " tiles sound nothing: track 0, the track that sounds, has no note where they start (the first at " +
                Format("%.2f", first->startTime) + " s, tick " + Format("%.0f", first->startTimeInTicks) + ")";
        return std::nullopt;
    }
    result.tiles.BPM = result.midi.beatsPerMinute;
    result.tiles.tickPerQuarterNote = static_cast<std::int32_t>(result.midi.deltaTickPerQuarterNote);
    result.tiles.denominator = result.midi.denominator;
    return result;
}

std::string Summary(const ImportResult& result) {
    const SongTileData& set = result.tiles;
    std::string text = set.songDataModel->storeID + ": " + Format("%g", set.BPM) + " BPM (beats of 1/" +
                       std::to_string(1LL << std::clamp(set.denominator, 0, 30)) + "), " +
                       std::to_string(set.tickPerQuarterNote) + " ticks per quarter note, " +
                       std::to_string(set.songDataModel->tickPerTile) + " ticks per tile\n";
    text += "notes:";
    float end = 0.0f;
    for (const auto& [track, notes] : result.midi.notesData) {
        text += " track " + std::to_string(track) + " " + std::to_string(notes.size()) + ";";
        for (const NoteData& note : notes) end = std::max(end, note.timeAppear + note.duration);
    }
    text.back() = '\n';
    std::map<TileType, std::size_t> kinds;
    std::map<TileType, std::size_t> subTypes;
    for (const TileData& tile : *set.titledata) {
        ++kinds[tile.type];
        ++subTypes[tile.subType];
    }
    text += "tiles: " + std::to_string(set.titledata->size());
    const char* separator = " (";
    for (const auto& [type, count] : kinds) {
        text += separator + std::string(TileTypeName(type)) + " " + std::to_string(count);
        separator = ", ";
    }
    separator = "; subtypes ";
    for (const auto& [type, count] : subTypes) {
        text += separator + std::string(TileTypeName(type)) + " " + std::to_string(count);
        separator = ", ";
    }
    text += set.titledata->empty() ? "\n" : ")\n";
    text += "length: " + Format("%.2f", end) + " s\n";
    return text;
}

std::optional<OwnOptions> ParseOwnArguments(const std::vector<std::string>& arguments, std::string& error) {
    OwnOptions options;
    std::map<std::string, bool> seen;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool flag = argument == "--report" || argument == "--no-drums";
        const bool valued = argument == "--own" || argument == "--melody" || argument == "--difficulty" ||
                            argument == "--tile-length" || argument == "-o" || argument == "--from-bar" ||
                            argument == "--to-bar";
        if (!flag && !valued) {
            error = argument.size() > 1 && argument[0] == '-' ? "unknown option " + argument
                                                              : "unexpected argument " + argument;
            return std::nullopt;
        }
        if (seen[argument]) {
            error = "option " + argument + " is given twice";
            return std::nullopt;
        }
        seen[argument] = true;
        if (argument == "--report") {
            options.report = true;
            continue;
        }
        if (argument == "--no-drums") {
            options.drums = false;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            error = "option " + argument + " needs a value";
            return std::nullopt;
        }
        const std::string& value = arguments[++i];
        auto number = [&](std::int32_t& out, std::int32_t least) {
            if (!ParseInt(value, out) || out < least) {
                error = argument + " must be a whole number of at least " + std::to_string(least) + ", not \"" + value +
                        "\"";
                return false;
            }
            return true;
        };
        if (argument == "--own")
            options.input = value;
        else if (argument == "-o")
            options.dataFolder = value;
        else if (argument == "--melody") {
            if (!number(options.melody, 0)) return std::nullopt;
        } else if (argument == "--tile-length") {
            if (!number(options.tickPerTile, 1)) return std::nullopt;
        } else if (argument == "--from-bar") {
            if (!number(options.fromBar, 0)) return std::nullopt;
        } else if (argument == "--to-bar") {
            if (!number(options.toBar, 1)) return std::nullopt;
        } else {
            if (value != "easy" && value != "normal" && value != "hard") {
                error = "--difficulty must be easy, normal or hard, not \"" + value + "\"";
                return std::nullopt;
            }
            options.difficulty = value;
        }
    }
    if (options.input.empty()) {
        error = "no input MIDI file (--own FILE)";
        return std::nullopt;
    }
    if (options.fromBar >= 0 && options.toBar >= 0 && options.toBar <= options.fromBar) {
        error = "--to-bar must come after --from-bar";
        return std::nullopt;
    }
    return options;
}

// Exit code 2 with the message and the usage, for a command line that cannot be read.
int CommandLineError(const std::string& error, std::string& err) {
    err = "orvane-import: " + error + "\n" + USAGE;
    return 2;
}

// The input MIDI file's bytes; none, with the message in `err`, when it cannot be read (exit code 1).
std::optional<std::string> ReadInput(const std::string& path, std::string& err) {
    std::optional<std::string> bytes = Engine::Files::Read(path);
    if (!bytes) err = "orvane-import: cannot read " + path + "\n";
    return bytes;
}

int RunOwn(const std::vector<std::string>& arguments, std::string& out, std::string& err) {
    std::string error;
    std::optional<OwnOptions> options = ParseOwnArguments(arguments, error);
    if (!options) return CommandLineError(error, err);
    std::optional<std::string> bytes = ReadInput(options->input, err);
    if (!bytes) return 1;
    OwnSongReport report;
    report.file = options->input;
    auto refuse = [&](ImportProblem problem) {
        report.refused = std::string(ImportProblemKey(problem));
        if (options->report) out = Engine::Json::Dump(ReportJson(report)) + "\n";
        err += "orvane-import: " + options->input + " refused (" + report.refused + ")\n";
        return 1;
    };
    const auto started = std::chrono::steady_clock::now();
    ImportProblem problem = ImportProblem::None;
    std::optional<MidiAnalysis> analysis =
        AnalyseMidi(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), problem);
    if (!analysis) return refuse(problem);
    const ImportDifficulty difficulty = options->difficulty == "easy"   ? ImportDifficulty::Easy
                                        : options->difficulty == "hard" ? ImportDifficulty::Hard
                                                                        : ImportDifficulty::Normal;
    ImportChoice choice = DefaultChoice(*analysis, difficulty);
    if (options->melody >= 0) {
        if (static_cast<std::size_t>(options->melody) >= analysis->parts.size()) {
            err = "orvane-import: --melody " + std::to_string(options->melody) + ": the file has " +
                  std::to_string(analysis->parts.size()) + " parts\n";
            return 2;
        }
        choice.melody = options->melody;
        choice.layout = false;
        choice.tickPerTile = TickPerTileFor(*analysis, difficulty);
    }
    if (options->tickPerTile > 0) choice.tickPerTile = options->tickPerTile;
    if (options->fromBar >= 0) choice.fromBar = options->fromBar;
    if (options->toBar >= 0) choice.toBar = options->toBar;
    choice.drums = options->drums;
    report.title = SongName(analysis->title, options->input);
    report.format = analysis->format;
    report.parts = static_cast<std::int32_t>(analysis->parts.size());
    if (choice.melody >= 0) report.melody = &analysis->parts[static_cast<std::size_t>(choice.melody)];
    report.tickPerTile = choice.tickPerTile;
    std::optional<ImportPlan> plan = MakePlan(*analysis, choice, problem);
    if (!plan) return refuse(problem);
    TileList tiles = PrepareTiles(plan->tileNotes, plan->playbackNotes, plan->window);
    report.computeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    report.figures = MeasurePlay(*analysis, *plan, tiles);
    if (tiles.empty()) return refuse(ImportProblem::NoTiles);
    if (options->report) {
        out = Engine::Json::Dump(ReportJson(report)) + "\n";
        return 0;
    }

    Engine::WorldOptions worldOptions;
    worldOptions.dataFolder =
        options->dataFolder.empty() ? Engine::Files::DefaultDataFolder() : std::filesystem::path(options->dataFolder);
    if (!Engine::Files::EnsureFolder(worldOptions.dataFolder)) {
        err = "orvane-import: cannot write the data folder " + worldOptions.dataFolder.string() + "\n";
        return 1;
    }
    Engine::World world(worldOptions);
    SongTileData set = TileSetOf(*plan, std::move(tiles));
    set.songDataModel = std::make_shared<SongDataModel>();
    set.songDataModel->tickPerTile = plan->tickPerTile;
    set.songDataModel->maxBPM = plan->maxBPM;
    std::optional<OwnSongEntry> added =
        OwnSongs::Instance().Add(set, report.title, analysis->copyright, options->input);
    if (!added) {
        err = "orvane-import: cannot write the song into " + worldOptions.dataFolder.string() + "\n";
        return 1;
    }
    out = "added " + added->storeID + " \"" + added->name + "\": " + std::to_string(report.figures.tiles) + " tiles, " +
          Format("%.1f", report.figures.firstPassSeconds) + " s a pass\n";
    return 0;
}

int Run(const std::vector<std::string>& arguments, std::string& out, std::string& err) {
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        out = USAGE;
        return 0;
    }
    if (std::find(arguments.begin(), arguments.end(), "--own") != arguments.end()) return RunOwn(arguments, out, err);
    std::string error;
    std::optional<ImportOptions> options = ParseArguments(arguments, error);
    if (!options) return CommandLineError(error, err);
    std::optional<std::string> bytes = ReadInput(options->input, err);
    if (!bytes) return 1;
    std::optional<ImportResult> result =
        ImportSong(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), *options, error);
    if (!result) {
        err = "orvane-import: " + options->input + ": " + error + "\n";
        return 1;
    }
    const std::string text = SaveBinarySongDataSystem::PackagedText(result->tiles);
    if (!Engine::Files::WriteAtomic(options->output, text)) {
        err = "orvane-import: cannot write " + options->output + "\n";
        return 1;
    }
    out = Summary(*result) + "wrote " + options->output + " (" + std::to_string(text.size()) + " bytes)\n";
    return 0;
}

}  // namespace Kesto::Orvane::Import
