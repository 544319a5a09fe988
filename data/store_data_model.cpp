#include "data/store_data_model.h"

#include <charconv>
#include <map>
#include <optional>

#include "data/csv_reader.h"
#include "engine/json.h"
#include "engine/log.h"
#include "engine/number_text.h"

namespace Kesto::Orvane {

std::shared_ptr<SongDataModel> StoreDataModel::GetSongDataModelById(std::int32_t id) const {
    for (const auto& song : listAllSongs)
        if (song && song->ID == id) return song;
    return nullptr;
}

SongList StoreDataModel::GetSongDataModelByListStoreId(const std::vector<std::string>& ids) const {
    SongList result;
    for (auto id = ids.rbegin(); id != ids.rend(); ++id)
        for (const auto& song : listAllSongs)
            if (song && song->storeID == *id) result.push_back(song);
    return result;
}

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<std::int32_t> ParseInt(std::string_view text) {
    text = Trimmed(text);
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<float> ParseFloat(std::string_view text) {
    text = Trimmed(text);
    float value = 0.0f;
    auto [end, error] = Engine::NumberText::FromChars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// An empty cell or an empty array leaves the list absent; a cell that is not an array of numbers fails.
bool ParseSpeedPerStar(std::string_view text, std::shared_ptr<std::vector<float>>& out) {
    text = Trimmed(text);
    if (text.empty()) return true;
    auto parsed = Engine::Json::Parse(text);
    if (!parsed || !parsed->is_array()) return false;
    auto values = std::make_shared<std::vector<float>>();
    for (const auto& element : *parsed) {
        if (!element.is_number()) return false;
        values->push_back(element.get<float>());
    }
    if (!values->empty()) out = std::move(values);
    return true;
}

}  // namespace

bool ParseStoreData(std::string_view csv, StoreDataModel& storeData) {
    if (csv.empty()) return false;

    std::map<std::string, std::size_t, std::less<>> columns;
    std::size_t headerSize = 0;
    CSVReader::LoadFromString(csv, [&](int lineIndex, const std::vector<std::string>& cells) {
        if (lineIndex == 0) {
            headerSize = cells.size();
            for (std::size_t i = 0; i < cells.size(); ++i) columns.emplace(std::string(Trimmed(cells[i])), i);
            return;
        }
        if (cells.size() != headerSize) return;

        auto song = std::make_shared<SongDataModel>();
        bool valid = true;
        auto cell = [&](std::string_view column) -> const std::string* {
            auto it = columns.find(column);
            return it == columns.end() ? nullptr : &cells[it->second];
        };
        auto readInt = [&](std::string_view column, std::int32_t& field) {
            if (const std::string* text = cell(column)) {
                if (auto value = ParseInt(*text))
                    field = *value;
                else
                    valid = false;
            }
        };
        auto readText = [&](std::string_view column, std::string& field) {
            if (const std::string* text = cell(column)) field = *text;
        };

        readInt("ID", song->ID);
        readText("name", song->name);
        readText("author", song->author);
        readText("songURL", song->songURL);
        readInt("fileVersion", song->version);
        readText("storeID", song->storeID);
        readInt("price", song->pricePrimary);
        readInt("starsToUnlock", song->starsToUnlock);
        std::int32_t maxBPM = 0;
        readInt("maxBPM", maxBPM);
        song->maxBPM = static_cast<float>(maxBPM);
        readInt("tickPerTile", song->tickPerTile);
        if (const std::string* text = cell("speedModifier")) {
            if (auto value = ParseFloat(*text))
                song->speedModifier = *value;
            else
                valid = false;
        }
        if (const std::string* text = cell("speedPerStar"))
            if (!ParseSpeedPerStar(*text, song->speedPerStar)) valid = false;
        std::int32_t type = 0;
        readInt("type", type);
        song->type = static_cast<SongItemType>(type);

        if (!valid) {
            Engine::Log::Warning("Catalogue line " + std::to_string(lineIndex) +
                                 " has a number that does not parse; skipped");
            return;
        }
        storeData.listAllSongs.push_back(song);
        if (song->type == SongItemType::Hot) storeData.listHotSongs.push_back(song);
        if (song->type == SongItemType::New) storeData.listNewSongs.push_back(song);
    });
    return true;
}

}  // namespace Kesto::Orvane
