#include "data/data_files.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "data/csv_reader.h"
#include "data/file_utilities.h"
#include "data/profile_helper.h"
#include "engine/files.h"
#include "engine/log.h"
#include "song/song_json.h"

namespace Kesto::Orvane {

// The stored form of the catalogue (the "store" data file).
ORVANE_JSON_RECORD(StoreDataModel, version, listAllSongs, listHotSongs, listNewSongs, listFavoriteSong)

namespace fs = std::filesystem;

namespace {

// Why `text` is not a stored profile; nothing when it is one.
std::optional<std::string> ProfileProblem(std::string_view text) {
    if (text.empty()) return std::string("it is empty");
    std::string error;
    if (Engine::Json::ReadRecord<UserDataModel>(text, &error)) return std::nullopt;
    return error.empty() ? std::string("it is not a profile") : error;
}

std::optional<std::string> GameStateProblem(std::string_view text) {
    if (text.empty()) return std::string("it is empty");
    std::string error;
    if (Engine::Json::ReadRecord<GameDataModel>(text, &error)) return std::nullopt;
    return error.empty() ? std::string("it is not a game state record") : error;
}

using ProblemOf = std::optional<std::string> (*)(std::string_view);

fs::path PreviousCopyOf(const fs::path& path) { return fs::path(path.string() + DataFiles::PREVIOUS_COPY_SUFFIX); }

// Replaces `path` with `text` atomically; a readable copy already there is kept beside it first. The
// disk step runs on the background writer (engine/files.h); a file that cannot be written fails here.
bool WriteKeepingPrevious(const fs::path& path, std::string_view text, ProblemOf problemOf) {
    if (path.empty()) return false;
    Engine::Files::PreviousCopy previous{PreviousCopyOf(path),
                                         [problemOf](std::string_view current) { return !problemOf(current); }};
    return Engine::Files::WriteAtomicLater(path, std::string(text), std::move(previous));
}

// The text of `path` when it is a valid record; else the previous copy when that is valid; else empty
// text, which means a new record. A damaged file is set aside and told in one error line: what was
// wrong, where it went and what was loaded in its place.
std::string ReadWithFallback(const fs::path& path, ProblemOf problemOf, std::string_view what,
                             std::string_view newRecord) {
    if (path.empty()) return {};
    Engine::Files::AwaitWrite(path);
    std::error_code error;
    const bool exists = fs::symlink_status(path, error).type() != fs::file_type::not_found;
    std::string problem;
    if (exists) {
        if (!fs::is_regular_file(path, error)) {
            problem = "it is not a file";
        } else {
            std::optional<std::string> text = Engine::Files::Read(path, Engine::Files::MAX_DATA_FILE_BYTES);
            if (!text)
                problem = "it cannot be read";
            else if (text->empty())
                problem.clear();  // an interrupted first save: the previous copy decides
            else if (std::optional<std::string> why = problemOf(*text))
                problem = *why;
            else
                return *text;
        }
    }
    std::string line;
    if (!problem.empty()) {
        line = std::string(what) + " " + path.filename().string() + " is damaged (" + problem + ")";
        fs::path movedTo;
        if (Engine::Files::SetAside(path, &movedTo)) line += "; set aside as " + movedTo.filename().string();
    }
    const fs::path previous = PreviousCopyOf(path);
    std::optional<std::string> kept = fs::is_regular_file(previous, error)
                                          ? Engine::Files::Read(previous, Engine::Files::MAX_DATA_FILE_BYTES)
                                          : std::nullopt;
    if (kept && !problemOf(*kept)) {
        if (line.empty())
            Engine::Log::Warning("Loaded the previous copy " + previous.filename().string());
        else
            Engine::Log::Error(line + ", loaded " + previous.filename().string());
        return *kept;
    }
    if (!line.empty()) Engine::Log::Error(line + ", " + std::string(newRecord));
    return {};
}

}  // namespace

DataFiles::DataFiles() {
    storedataWritePath = FileUtilities::GetWritablePath(STORE_DATA_FILE);
    gameconfigWritePath = FileUtilities::GetWritablePath(GAME_CONFIG_FILE);
    gamestateWritePath = FileUtilities::GetWritablePath(GAME_STATE_DATA_FILE);
    gameversionWritePath = FileUtilities::GetWritablePath(GAME_VERSION_DATA_FILE);
    userdataWritePath = FileUtilities::GetWritablePath(USER_DATA_FILE);
    achievementDataWritePath = FileUtilities::GetWritablePath(ACHIEVEMENT_DATA_FILE);
    achievementDataDumpWritePath = FileUtilities::GetWritablePath(ACHIEVEMENT_DATA_DUMP_FILE);
    achievementPropertiesWritePath = FileUtilities::GetWritablePath(ACHIEVEMENT_PROPERTY_DATA_FILE);
    achievementPropertiesDumpWritePath = FileUtilities::GetWritablePath(ACHIEVEMENT_PROPERTY_DATA_DUMP_FILE);
}

DataFiles::~DataFiles() = default;

// ---- game state and profile ---------------------------------------------------------------------

std::optional<GameDataModel> DataFiles::ReadGameData() {
    const std::string text = ReadWithFallback(gamestateWritePath, &GameStateProblem,
                                              "Could not de-serialize game data:", "started a new game state");
    if (text.empty()) return std::nullopt;
    return FileUtilities::DeserializeObjectFromText<GameDataModel>(text);
}

bool DataFiles::WriteGameData(const GameDataModel& data) {
    std::string text = Engine::Json::WriteRecord(data);
    const bool written = WriteKeepingPrevious(gamestateWritePath, text, &GameStateProblem);
    if (written) {
        pendingGameState.reset();
    } else {
        pendingGameState = std::move(text);
        RetryFailedSaves();
    }
    return written;
}

std::string DataFiles::ReadUserDataFile() {
    return ReadWithFallback(userdataWritePath, &ProfileProblem,
                            "Could not de-serialize user data:", "started a new profile");
}

bool DataFiles::WriteUserDataFile(std::string_view json) {
    const bool written = WriteKeepingPrevious(userdataWritePath, json, &ProfileProblem);
    if (written) {
        pendingUserData.reset();
    } else {
        pendingUserData = std::string(json);
        RetryFailedSaves();
    }
    return written;
}

void DataFiles::RetryFailedSaves() {
    if (retrying) return;
    retrying = true;
    StartRoutine(C_RetryFailedSaves());
}

Engine::Routine DataFiles::C_RetryFailedSaves() {
    // Each failed write already logged why; the retries log again only when they fail, once a second.
    while (HasUnsavedData()) {
        co_await Engine::Wait{RETRY_SAVE_SECONDS};
        if (pendingGameState && WriteKeepingPrevious(gamestateWritePath, *pendingGameState, &GameStateProblem))
            pendingGameState.reset();
        if (pendingUserData && WriteKeepingPrevious(userdataWritePath, *pendingUserData, &ProfileProblem))
            pendingUserData.reset();
    }
    retrying = false;
}

// ---- achievements -------------------------------------------------------------------------------

void DataFiles::LoadLocalAchievementData() {
    // Only files are read: anything else in their place is set aside when the tables are chosen.
    const auto load = [](const fs::path& path) {
        return FileUtilities::IsFileExist(path, true)
                   ? FileUtilities::LoadFileWithPassword(path, ENCRYPTION_KEY, true).value_or("")
                   : std::string();
    };
    rawPropertiesData = load(achievementPropertiesWritePath);
    rawAchievementData = load(achievementDataWritePath);
    LoadLocalAchievementValue();
}

void DataFiles::LoadLocalAchievementValue() {
    rawPropertyDump =
        FileUtilities::LoadFileWithPassword(achievementPropertiesDumpWritePath, ENCRYPTION_KEY, true).value_or("");
    rawAchievementDump =
        FileUtilities::LoadFileWithPassword(achievementDataDumpWritePath, ENCRYPTION_KEY, true).value_or("");
}

void DataFiles::SaveAchievementData() {
    // Copies of the packaged tables, which win over them: not worth waiting for the disk in the middle
    // of the start-up.
    constexpr Engine::Files::Flush flush = Engine::Files::Flush::No;
    if (!rawPropertiesData.empty())
        FileUtilities::SaveFileWithPassword(rawPropertiesData, achievementPropertiesWritePath, ENCRYPTION_KEY, true,
                                            flush);
    if (!rawAchievementData.empty())
        FileUtilities::SaveFileWithPassword(rawAchievementData, achievementDataWritePath, ENCRYPTION_KEY, true, flush);
}

namespace {

// An achievement dump as SaveFileWithPassword stores it, its wait for the disk left to the background
// writer: a run's end does not wait for the disk either.
void WriteDump(const fs::path& path, std::string_view dump) {
    if (path.empty()) return;
    const std::string_view password = DataFiles::ENCRYPTION_KEY;
    Engine::Files::WriteAtomicLater(path,
                                    password.empty() ? std::string(dump) : FileUtilities::Encrypt(dump, password));
}

}  // namespace

void DataFiles::WriteAchievementPropertiesDump(std::string_view dump) {
    WriteDump(achievementPropertiesDumpWritePath, dump);
}

void DataFiles::WriteAchievementUnlockedDump(std::string_view dump) { WriteDump(achievementDataDumpWritePath, dump); }

void DataFiles::ChooseAchievementTables(const std::optional<std::string>& packagedProperties,
                                        const std::optional<std::string>& packagedAchievements) {
    rawPropertiesData =
        ChooseAchievementTable(achievementPropertiesWritePath, std::move(rawPropertiesData), packagedProperties);
    rawAchievementData =
        ChooseAchievementTable(achievementDataWritePath, std::move(rawAchievementData), packagedAchievements);
}

std::string DataFiles::ChooseAchievementTable(const fs::path& copyPath, std::string copy,
                                              const std::optional<std::string>& packaged) {
    std::error_code error;
    const bool present = !copyPath.empty() && fs::symlink_status(copyPath, error).type() != fs::file_type::not_found;
    if (present) {
        std::optional<std::string> problem =
            fs::is_regular_file(copyPath, error)
                ? AchievementTableProblem(copy, packaged ? *packaged : std::string_view())
                : std::optional<std::string>("it is not a file");
        if (problem) {
            std::string line =
                "The achievement table " + copyPath.filename().string() + " is damaged (" + *problem + ")";
            fs::path movedTo;
            if (Engine::Files::SetAside(copyPath, &movedTo)) line += "; set aside as " + movedTo.filename().string();
            Engine::Log::Error(line + (packaged ? ", loaded the packaged table" : ", no table loaded"));
            return packaged.value_or("");
        }
    }
    if (packaged) return *packaged;
    return present ? std::move(copy) : std::string();
}

std::optional<std::string> DataFiles::AchievementTableProblem(std::string_view table, std::string_view packaged) {
    if (table.empty()) return std::string("it is empty");
    const auto firstLine = [](std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); };
    if (!packaged.empty() && firstLine(table) != firstLine(packaged))
        return std::string("its header is not the packaged table's");
    std::size_t columns = 0;
    int rows = 0;
    std::optional<std::string> problem;
    CSVReader::LoadFromString(table, [&](int lineIndex, const std::vector<std::string>& cells) {
        if (problem) return;
        if (lineIndex == 0) {
            columns = cells.size();
            return;
        }
        if (std::all_of(cells.begin(), cells.end(), [](const std::string& cell) { return cell.empty(); })) return;
        if (cells.size() != columns)
            problem = "line " + std::to_string(lineIndex + 1) + " has " + std::to_string(cells.size()) +
                      " cells, the header " + std::to_string(columns);
        ++rows;
    });
    if (problem) return problem;
    if (rows == 0) return std::string("it holds no rows");
    return std::nullopt;
}

// ---- records of the remote refresh --------------------------------------------------------------

bool DataFiles::SaveGameConfigData(const GameConfigModel* configs) {
    return FileUtilities::SerializeObjectToFile(configs, gameconfigWritePath, ENCRYPTION_KEY, true).has_value();
}

bool DataFiles::SaveStoreData(const StoreDataModel* storeData) {
    return FileUtilities::SerializeObjectToFile(storeData, storedataWritePath, ENCRYPTION_KEY, true).has_value();
}

bool DataFiles::SaveGameVersionsData(const GameVersionModel* versions) {
    return FileUtilities::SerializeObjectToFile(versions, gameversionWritePath, ENCRYPTION_KEY, true).has_value();
}

std::optional<std::pair<StoreDataModel, GameVersionModel>> DataFiles::ReadRefreshedCatalogue() const {
    if (!FileUtilities::IsFileExist(storedataWritePath, true) ||
        !FileUtilities::IsFileExist(gameversionWritePath, true))
        return std::nullopt;
    std::optional<StoreDataModel> saved =
        FileUtilities::DeserializeObjectFromFile<StoreDataModel>(storedataWritePath, ENCRYPTION_KEY, true);
    std::optional<GameVersionModel> versions =
        FileUtilities::DeserializeObjectFromFile<GameVersionModel>(gameversionWritePath, ENCRYPTION_KEY, true);
    if (!saved || !versions) return std::nullopt;
    return std::make_pair(std::move(*saved), std::move(*versions));
}

}  // namespace Kesto::Orvane
