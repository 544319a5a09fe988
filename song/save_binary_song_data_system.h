#pragma once
// Reads and writes the stored form of a song's prepared tiles (a SongTileData document):
//   - tile files in the writable data folder, "<storeID>.bytes", written by tile preparation and read
//     back by the next preparation of the same song; 7-bit ASCII text (a character outside ASCII is
//     written as '?', a byte above 127 reads as '?');
//   - packaged tile sets, the resource "songs/<storeID>", UTF-8 text.
// A document is compact JSON with every member written in declaration order. A document that is not a
// valid tile set counts as absent (one log line). A store id that is not a plain file name (letters,
// digits, '_', '-', '.', not starting with '.') names no file: it is refused with one log line, so
// catalogue data can never point a read or a write outside the data folder.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/resources.h"
#include "song/song_data_model.h"
#include "song/tile_set_reader.h"

namespace Kesto::Orvane {

// Loads a packaged text resource by resource path ("songs/123"); nullopt when there is none.
using ResourceTextLoader = std::function<std::optional<std::string>(const std::string& resourcePath)>;

// One tile set loaded across frames: its file is read in chunks, then its document a slice at a time
// (or only the document, when its text is at hand already). Finish gives what the load in one piece
// gives, with the same log line when the document is not a tile set.
class TileSetLoad {
public:
    static constexpr std::size_t CHUNK_BYTES = 153600;  // read from the file between two looks at the clock

    // How a file's bytes become the document's text: a tile file's bytes above 127 read as '?', a
    // packaged tile set loses a leading byte order mark.
    enum class FileText { Ascii, Utf8 };

    TileSetLoad(std::string text, std::string source);
    TileSetLoad(const std::filesystem::path& file, FileText kind, std::string source);
    TileSetLoad(TileSetLoad&&) noexcept;
    TileSetLoad& operator=(TileSetLoad&&) noexcept;
    ~TileSetLoad();

    // Reads for about `budgetSeconds` on `now` (seconds); true when the whole document is read.
    bool ReadFor(double budgetSeconds, const std::function<double()>& now);
    // The share done, 0 to 1: the file's bytes read and the document's text read count alike.
    float Progress() const;
    // Reads what is left and gives the tile set, or nullopt after one log line. Once.
    std::optional<SongTileData> Finish();

private:
    struct File;
    // Reads chunks until the file is read or the budget is spent; true when the file is read.
    bool ReadChunks(double budgetSeconds, const std::function<double()>& now, double start);

    std::unique_ptr<File> file;           // while the file is being read
    std::optional<TileSetReader> reader;  // once the text is at hand
    std::string source;                   // names the document in the warning
    bool failed = false;                  // the file could not be read (logged)
    bool fromFile = false;
};

class SaveBinarySongDataSystem {
public:
    // Writes `saveGame` as the tile file `name` (atomic replacement). False, after one log line, when the
    // name is refused or the file cannot be written.
    static bool SaveTileData(const std::filesystem::path& dataFolder, const SongTileData& saveGame,
                             std::string_view name);
    // The tile file `name`, or nullopt when it is missing, unreadable or not a valid tile set.
    static std::optional<SongTileData> LoadTileData(const std::filesystem::path& dataFolder, std::string_view name);
    // The packaged tile set "songs/" + storeID, or nullopt (logs "NULLLL: " + storeID when there is none).
    static std::optional<SongTileData> LoadTileDataFromResource(std::string_view storeID,
                                                                const ResourceTextLoader& loadText);
    // The same two loads, to be read across frames: nullopt when the file or resource is missing or the
    // name refused (logged as above); the document's own faults come from TileSetLoad::Finish.
    static std::optional<TileSetLoad> StartLoadTileData(const std::filesystem::path& dataFolder, std::string_view name);
    static std::optional<TileSetLoad> StartLoadTileDataFromResource(std::string_view storeID,
                                                                    const ResourceTextLoader& loadText);
    // The packaged tile set's file, read in chunks as well; `resources` must outlive nothing: the file
    // is found at once.
    static std::optional<TileSetLoad> StartLoadTileDataFromResource(std::string_view storeID,
                                                                    const Engine::Resources& resources);
    static bool IsTileDataExist(const std::filesystem::path& dataFolder, std::string_view name);
    // dataFolder / (name + ".bytes"); empty when the name is refused.
    static std::filesystem::path GetSavePath(const std::filesystem::path& dataFolder, std::string_view name);

    // The document as a tile file holds it (ASCII) and as a packaged tile set holds it (UTF-8).
    static std::string TileFileText(const SongTileData& saveGame);
    static std::string PackagedText(const SongTileData& saveGame);
    // Parses a document; its song record and tile list are always present in the result. nullopt, with
    // the reason in *error, for text that is not a valid tile set.
    static std::optional<SongTileData> ParseDocument(std::string_view text, std::string* error = nullptr);

    // Whether `name` may name a tile file or a packaged tile set.
    static bool IsSafeName(std::string_view name);
};

}  // namespace Kesto::Orvane
