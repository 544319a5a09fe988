#include "song/save_binary_song_data_system.h"

#include <algorithm>
#include <fstream>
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

struct TileSetLoad::File {
    std::filesystem::path path;
    std::ifstream in;
    FileText kind = FileText::Utf8;
    std::uintmax_t size = 0;  // as the file said at the start (only for the progress)
    std::string text;
};

TileSetLoad::TileSetLoad(std::string text, std::string source_) : reader(std::move(text)), source(std::move(source_)) {}

TileSetLoad::TileSetLoad(const std::filesystem::path& path, FileText kind, std::string source_)
    : file(std::make_unique<File>()), source(std::move(source_)), fromFile(true) {
    file->path = path;
    file->kind = kind;
    std::error_code ec;
    file->size = std::filesystem::file_size(path, ec);
    if (ec) file->size = 0;
    // Room for the last chunk too, so the text never moves while it is read.
    file->text.reserve(static_cast<std::size_t>(file->size) + CHUNK_BYTES);
    file->in.open(path, std::ios::binary);
    if (!file->in) {
        Engine::Log::Error("Tile data: cannot read " + path.string());
        failed = true;
        file.reset();
    }
}

TileSetLoad::TileSetLoad(TileSetLoad&&) noexcept = default;
TileSetLoad& TileSetLoad::operator=(TileSetLoad&&) noexcept = default;
TileSetLoad::~TileSetLoad() = default;

bool TileSetLoad::ReadChunks(double budgetSeconds, const std::function<double()>& now, double start) {
    std::string& text = file->text;
    while (true) {
        const std::size_t before = text.size();
        text.resize(before + CHUNK_BYTES);
        file->in.read(text.data() + before, static_cast<std::streamsize>(CHUNK_BYTES));
        const auto got = static_cast<std::size_t>(file->in.gcount());
        text.resize(before + got);
        if (file->kind == FileText::Ascii) {
            for (std::size_t k = before; k < text.size(); ++k)
                if (static_cast<unsigned char>(text[k]) > 127) text[k] = '?';
        }
        if (file->in.bad()) {
            Engine::Log::Error("Tile data: cannot read " + file->path.string());
            failed = true;
            file.reset();
            return true;
        }
        if (file->in.eof()) break;
        if (now() - start >= budgetSeconds) return false;
    }
    if (file->kind == FileText::Utf8 && text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    reader.emplace(std::move(text));
    file.reset();
    return true;
}

bool TileSetLoad::ReadFor(double budgetSeconds, const std::function<double()>& now) {
    if (failed) return true;
    if (!file) return reader->ReadFor(budgetSeconds, now);
    const double start = now();
    if (!ReadChunks(budgetSeconds, now, start)) return false;
    if (failed) return true;
    // The document is read with what is left of the budget, or from the next slice on.
    const double left = budgetSeconds - (now() - start);
    return left > 0.0 && reader->ReadFor(left, now);
}

float TileSetLoad::Progress() const {
    if (failed) return 1.0f;
    if (file) {
        if (file->size == 0) return 0.0f;
        const double read = static_cast<double>(file->text.size()) / static_cast<double>(file->size);
        return static_cast<float>(std::min(read, 1.0) * 0.5);
    }
    return fromFile ? 0.5f + 0.5f * reader->Progress() : reader->Progress();
}

std::optional<SongTileData> TileSetLoad::Finish() {
    while (file) {
        const std::function<double()> never = [] { return 0.0; };
        ReadChunks(1.0, never, 0.0);
    }
    if (failed) return std::nullopt;
    std::string error;
    std::optional<SongTileData> data = reader->Take(&error);
    if (!data) Engine::Log::Warning(source + " is not a valid tile set (" + error + ")");
    return data;
}

std::optional<TileSetLoad> SaveBinarySongDataSystem::StartLoadTileData(const std::filesystem::path& dataFolder,
                                                                       std::string_view name) {
    if (RefuseName(name) || !IsTileDataExist(dataFolder, name)) return std::nullopt;
    const std::filesystem::path path = GetSavePath(dataFolder, name);
    return TileSetLoad(path, TileSetLoad::FileText::Ascii, "Tile file " + path.filename().string());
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

std::optional<TileSetLoad> SaveBinarySongDataSystem::StartLoadTileDataFromResource(std::string_view storeID,
                                                                                   const Engine::Resources& resources) {
    std::optional<std::filesystem::path> file;
    if (IsSafeName(storeID)) file = resources.FilePath("songs/" + std::string(storeID));
    std::error_code ec;
    if (!file || !std::filesystem::is_regular_file(*file, ec)) {
        Engine::Log::Warning("NULLLL: " + ToAscii(storeID.substr(0, 64)));
        return std::nullopt;
    }
    return TileSetLoad(*file, TileSetLoad::FileText::Utf8, "Packaged tile set songs/" + std::string(storeID));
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
