#include "songimport/own_songs.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "data/high_score_manager.h"
#include "engine/files.h"
#include "engine/log.h"
#include "song/save_binary_song_data_system.h"

namespace Kesto::Orvane {
namespace {

std::string Trim(std::string text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.pop_back();
    std::size_t first = 0;
    while (first < text.size() && blank(static_cast<unsigned char>(text[first]))) ++first;
    return text.substr(first);
}

}  // namespace

OwnSongs::OwnSongs() = default;
OwnSongs::~OwnSongs() = default;

std::filesystem::path OwnSongs::ListPath() const { return GetWorld().DataFolder() / FILE_NAME; }

void OwnSongs::Load() {
    if (loaded) return;
    loaded = true;
    const std::filesystem::path path = ListPath();
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        std::string error;
        std::optional<OwnSongsData> read;
        if (std::optional<std::string> text = Engine::Files::Read(path))
            read = Engine::Json::ReadRecord<OwnSongsData>(*text, &error);
        else
            error = "cannot read the file";
        if (read) {
            // Entries that name no own-song tile file are dropped, so the list never points outside the data folder.
            std::erase_if(read->songs, [](const OwnSongEntry& entry) {
                return !IsOwnSongStoreID(entry.storeID) || entry.fileName != entry.storeID + ".bytes";
            });
            data = std::move(*read);
        } else {
            Engine::Log::Error("Own songs list unreadable, set aside: " + error);
            Engine::Files::SetAside(path);
        }
    }
    // New IDs pass every own song the game has ever seen, listed or not (a list set aside, a tile file or a
    // best result left behind), so no new song inherits an old one's file or results.
    auto passID = [this](std::string_view storeID) {
        if (!IsOwnSongStoreID(storeID)) return;
        const std::string digits(storeID.substr(OWN_SONG_STORE_PREFIX.size()));
        if (digits.size() > 9) return;
        data.nextID = std::max(data.nextID, std::stoi(digits) + 1);
    };
    for (const OwnSongEntry& entry : data.songs) passID(entry.storeID);
    for (const auto& file : std::filesystem::directory_iterator(GetWorld().DataFolder(), ec))
        if (file.path().extension() == ".bytes") passID(file.path().stem().string());
    if (HighScoreManager* scores = HighScoreManager::TryInstance())
        if (const std::vector<ScoreItemModel>* list = scores->GetCurrentHighScoreList())
            for (const ScoreItemModel& item : *list) passID(item.itemName);
}

bool OwnSongs::Save() {
    if (!Engine::Files::WriteAtomic(ListPath(), Engine::Json::WriteRecord(data))) {
        Engine::Log::Error("Own songs list could not be written");
        return false;
    }
    return true;
}

const std::vector<OwnSongEntry>& OwnSongs::List() {
    Load();
    return data.songs;
}

const OwnSongEntry* OwnSongs::Find(std::string_view storeID) {
    Load();
    for (const OwnSongEntry& entry : data.songs)
        if (entry.storeID == storeID) return &entry;
    return nullptr;
}

std::optional<OwnSongEntry> OwnSongs::Add(const SongTileData& tiles, std::string name, std::string author,
                                          std::string source) {
    Load();
    if (!tiles.titledata || tiles.titledata->empty()) {
        Engine::Log::Error("Own song not added: it has no tiles");
        return std::nullopt;
    }
    OwnSongEntry entry;
    entry.ID = data.nextID;
    entry.storeID = OwnSongStoreID(entry.ID);
    entry.name = Trim(std::move(name));
    if (entry.name.empty()) entry.name = entry.storeID;
    entry.author = Trim(std::move(author));
    entry.fileName = entry.storeID + ".bytes";
    entry.source = std::move(source);
    entry.tickPerTile = tiles.songDataModel ? tiles.songDataModel->tickPerTile : 0;
    entry.BPM = tiles.BPM;
    entry.maxBPM = tiles.songDataModel ? tiles.songDataModel->maxBPM : 0.0f;
    entry.dateAdded = static_cast<double>(GetWorld().GetTime().UnixNow());

    SongTileData stored = tiles;
    stored.songDataModel = SongData(entry);
    if (!SaveBinarySongDataSystem::SaveTileData(GetWorld().DataFolder(), stored, entry.storeID)) return std::nullopt;
    data.nextID = entry.ID + 1;
    data.songs.push_back(entry);
    if (!Save()) {
        data.songs.pop_back();
        std::error_code ec;
        std::filesystem::remove(SaveBinarySongDataSystem::GetSavePath(GetWorld().DataFolder(), entry.storeID), ec);
        return std::nullopt;
    }
    Engine::Log::Info("Own song added: " + entry.storeID);
    OnChanged.Emit();
    return entry;
}

bool OwnSongs::Rename(std::string_view storeID, std::string name) {
    Load();
    name = Trim(std::move(name));
    if (name.empty()) return false;
    for (OwnSongEntry& entry : data.songs) {
        if (entry.storeID != storeID) continue;
        std::string before = std::move(entry.name);
        entry.name = std::move(name);
        if (!Save()) {
            entry.name = std::move(before);
            return false;
        }
        OnChanged.Emit();
        return true;
    }
    return false;
}

bool OwnSongs::Remove(std::string_view storeID) {
    Load();
    auto it = std::find_if(data.songs.begin(), data.songs.end(),
                           [storeID](const OwnSongEntry& entry) { return entry.storeID == storeID; });
    if (it == data.songs.end()) return false;
    const OwnSongEntry removed = *it;
    data.songs.erase(it);
    if (!Save()) {
        data.songs.insert(data.songs.begin(), removed);
        return false;
    }
    std::error_code ec;
    std::filesystem::remove(SaveBinarySongDataSystem::GetSavePath(GetWorld().DataFolder(), removed.storeID), ec);
    if (HighScoreManager* scores = HighScoreManager::TryInstance()) {
        if (std::vector<ScoreItemModel>* list = scores->GetCurrentHighScoreList())
            std::erase_if(*list, [&removed](const ScoreItemModel& item) { return item.itemName == removed.storeID; });
    }
    OnChanged.Emit();
    return true;
}

std::shared_ptr<SongDataModel> OwnSongs::SongData(const OwnSongEntry& entry) {
    auto song = std::make_shared<SongDataModel>();
    song->ID = entry.ID;
    song->name = entry.name;
    song->author = entry.author;
    song->storeID = entry.storeID;
    song->version = entry.version;
    song->tickPerTile = entry.tickPerTile;
    song->maxBPM = entry.maxBPM > 0.0f ? entry.maxBPM : MAX_BPM;
    song->speedModifier = SPEED_MODIFIER;
    return song;
}

std::vector<std::shared_ptr<SongDataModel>> OwnSongs::Songs() {
    std::vector<std::shared_ptr<SongDataModel>> out;
    for (const OwnSongEntry& entry : List()) out.push_back(SongData(entry));
    return out;
}

std::optional<SongTileData> OwnSongs::LoadTiles(std::string_view storeID) {
    if (!Find(storeID)) return std::nullopt;
    return SaveBinarySongDataSystem::LoadTileData(GetWorld().DataFolder(), storeID);
}

}  // namespace Kesto::Orvane
