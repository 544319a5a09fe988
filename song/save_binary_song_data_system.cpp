#include "song/save_binary_song_data_system.h"

#include <algorithm>
#include <system_error>

#include "engine/files.h"
#include "engine/json.h"
#include "engine/log.h"
#include "song/song_json.h"
#include "song/tile_set_reader.h"
#include "song/tile_set_writer.h"

namespace Kesto::Orvane {
namespace {

constexpr std::size_t MAX_NAME_LENGTH = 200;

// One '?' per character outside ASCII: a UTF-8 lead byte starts a character, continuation bytes follow it.
std::string ToAscii(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out.push_back(c);
        else if ((byte & 0xC0) != 0x80)
            out.push_back('?');
    }
    return out;
}

bool RefuseName(std::string_view name) {
    if (SaveBinarySongDataSystem::IsSafeName(name)) return false;
    Engine::Log::Error("Tile data: refused store id \"" + ToAscii(name.substr(0, 64)) + "\"");
    return true;
}

}  // namespace

bool SaveBinarySongDataSystem::IsSafeName(std::string_view name) {
    if (name.empty() || name.size() > MAX_NAME_LENGTH || name.front() == '.') return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::filesystem::path SaveBinarySongDataSystem::GetSavePath(const std::filesystem::path& dataFolder,
                                                            std::string_view name) {
    if (!IsSafeName(name)) return {};
    return dataFolder / (std::string(name) + ".bytes");
}

std::string SaveBinarySongDataSystem::TileFileText(const SongTileData& saveGame) {
    std::string text = WriteTileSet(saveGame);
    // Most documents are ASCII already: only the song's texts can hold other letters.
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? text : ToAscii(text);
}

std::string SaveBinarySongDataSystem::PackagedText(const SongTileData& saveGame) { return WriteTileSet(saveGame); }

std::optional<SongTileData> SaveBinarySongDataSystem::ParseDocument(std::string_view text, std::string* error) {
    return ReadTileSet(text, error);
}

bool SaveBinarySongDataSystem::SaveTileData(const std::filesystem::path& dataFolder, const SongTileData& saveGame,
                                            std::string_view name) {
    if (RefuseName(name)) return false;
    return Engine::Files::WriteAtomic(GetSavePath(dataFolder, name), TileFileText(saveGame));
}

bool SaveBinarySongDataSystem::IsTileDataExist(const std::filesystem::path& dataFolder, std::string_view name) {
    if (!IsSafeName(name)) return false;
    std::error_code ignored;
    return std::filesystem::is_regular_file(GetSavePath(dataFolder, name), ignored);
}

TileSetLoad::TileSetLoad(std::string text, std::string source_) : reader(std::move(text)), source(std::move(source_)) {}

std::optional<SongTileData> TileSetLoad::Finish() {
    std::string error;
    std::optional<SongTileData> data = reader.Take(&error);
    if (!data) Engine::Log::Warning(source + " is not a valid tile set (" + error + ")");
    return data;
}

std::optional<TileSetLoad> SaveBinarySongDataSystem::StartLoadTileData(const std::filesystem::path& dataFolder,
                                                                       std::string_view name) {
    if (RefuseName(name) || !IsTileDataExist(dataFolder, name)) return std::nullopt;
    const std::filesystem::path path = GetSavePath(dataFolder, name);
    std::optional<std::string> bytes = Engine::Files::Read(path);
    if (!bytes) return std::nullopt;
    for (char& c : *bytes) {
        if (static_cast<unsigned char>(c) > 127) c = '?';
    }
    return TileSetLoad(std::move(*bytes), "Tile file " + path.filename().string());
}

std::optional<TileSetLoad> SaveBinarySongDataSystem::StartLoadTileDataFromResource(std::string_view storeID,
                                                                                   const ResourceTextLoader& loadText) {
    std::optional<std::string> text;
    if (IsSafeName(storeID) && loadText) text = loadText("songs/" + std::string(storeID));
    if (!text) {
        Engine::Log::Warning("NULLLL: " + ToAscii(storeID.substr(0, 64)));
        return std::nullopt;
    }
    return TileSetLoad(std::move(*text), "Packaged tile set songs/" + std::string(storeID));
}

std::optional<SongTileData> SaveBinarySongDataSystem::LoadTileData(const std::filesystem::path& dataFolder,
                                                                   std::string_view name) {
    std::optional<TileSetLoad> load = StartLoadTileData(dataFolder, name);
    return load ? load->Finish() : std::nullopt;
}

std::optional<SongTileData> SaveBinarySongDataSystem::LoadTileDataFromResource(std::string_view storeID,
                                                                               const ResourceTextLoader& loadText) {
    std::optional<TileSetLoad> load = StartLoadTileDataFromResource(storeID, loadText);
    return load ? load->Finish() : std::nullopt;
}

}  // namespace Kesto::Orvane
