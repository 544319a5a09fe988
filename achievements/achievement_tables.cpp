#include "achievements/achievement_tables.h"

#include <charconv>
#include <limits>
#include <utility>

#include "data/csv_reader.h"
#include "engine/json.h"
#include "engine/log.h"

namespace Achievement {

namespace {

using Kesto::Orvane::CSVReader;

bool IsBlankLine(const std::vector<std::string>& cells) {
    for (const std::string& cell : cells)
        if (!cell.empty()) return false;
    return true;
}

std::optional<std::int32_t> IntegerOf(const Engine::Json::Value& value) {
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
        return static_cast<std::int32_t>(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return static_cast<std::int32_t>(n);
    }
    return std::nullopt;
}

// [[propertyID, expression, target], ...]
std::optional<std::vector<OperatorModel>> ReadConditions(std::string_view text) {
    const std::optional<Engine::Json::Value> parsed = Engine::Json::Parse(text);
    if (!parsed || !parsed->is_array()) return std::nullopt;
    std::vector<OperatorModel> conditions;
    for (const Engine::Json::Value& item : *parsed) {
        if (!item.is_array() || item.size() < 3 || !item[0].is_string() || !item[1].is_string()) return std::nullopt;
        const std::optional<std::int32_t> target = IntegerOf(item[2]);
        if (!target) return std::nullopt;
        OperatorModel condition;
        condition.propertyID = item[0].get<std::string>();
        condition.expressionString = item[1].get<std::string>();
        condition.targetValue = *target;
        conditions.push_back(std::move(condition));
    }
    return conditions;
}

// [[value, type], ...]
std::optional<std::vector<AchievementRewardModel>> ReadRewards(std::string_view text) {
    const std::optional<Engine::Json::Value> parsed = Engine::Json::Parse(text);
    if (!parsed || !parsed->is_array()) return std::nullopt;
    std::vector<AchievementRewardModel> rewards;
    for (const Engine::Json::Value& item : *parsed) {
        if (!item.is_array() || item.size() < 2 || !item[1].is_string()) return std::nullopt;
        const std::optional<std::int32_t> value = IntegerOf(item[0]);
        if (!value) return std::nullopt;
        rewards.push_back({item[1].get<std::string>(), *value});
    }
    return rewards;
}

// The lines of one table that cannot be read, told in one warning when the table is done: how many,
// and the first few reasons.
class SkippedLines {
public:
    explicit SkippedLines(std::string_view tableName) : table(tableName) {}
    ~SkippedLines() {
        if (count == 0) return;
        std::string line = std::string(table) + ": skipped " + std::to_string(count) +
                           (count == 1 ? " line that cannot be read: " : " lines that cannot be read: ") + reasons;
        if (count > SHOWN) line += "; and " + std::to_string(count - SHOWN) + " more";
        Engine::Log::Warning(line);
    }
    void Add(const std::string& reason) {
        if (count < SHOWN) reasons += (count == 0 ? "" : "; ") + reason;
        ++count;
    }

private:
    static constexpr int SHOWN = 3;
    std::string_view table;
    std::string reasons;
    int count = 0;
};

}  // namespace

std::optional<std::int32_t> AchievementTables::ParseInteger(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string AchievementTables::QuoteCell(std::string_view cell) {
    if (cell.find_first_of(",\"\n\r") == std::string_view::npos) return std::string(cell);
    std::string quoted = "\"";
    for (const char c : cell) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void AchievementTables::ReadPropertyTable(std::string_view csv, std::vector<std::shared_ptr<PropertyModel>>& out) {
    SkippedLines skipped("The achievement property table");
    CSVReader::LoadFromString(csv, [&out, &skipped](int lineIndex, const std::vector<std::string>& cells) {
        if (lineIndex == 0 || IsBlankLine(cells)) return;
        const std::string line = std::to_string(lineIndex);
        if (cells.size() < 2 || cells[0].empty()) {
            skipped.Add("Achievement property line " + line + " has no ID or initial value, skipping...");
            return;
        }
        const std::optional<std::int32_t> initValue = ParseInteger(cells[1]);
        if (!initValue) {
            skipped.Add("Achievement property " + cells[0] +
                        " has an initial value that is not an integer: " + cells[1] + ", skipping...");
            return;
        }
        auto model = std::make_shared<PropertyModel>();
        model->ID = cells[0];
        model->initValue = *initValue;
        model->currentValue = *initValue;
        if (cells.size() >= 3) model->tag = cells[2];
        out.push_back(std::move(model));
    });
}

void AchievementTables::ReadAchievementTable(std::string_view csv,
                                             std::vector<std::shared_ptr<AchievementModel>>& out) {
    SkippedLines skipped("The achievement table");
    CSVReader::LoadFromString(csv, [&out, &skipped](int lineIndex, const std::vector<std::string>& cells) {
        if (lineIndex == 0 || IsBlankLine(cells)) return;
        const std::string line = std::to_string(lineIndex);
        if (cells.size() < 6 || cells[0].empty()) {
            skipped.Add("Achievement line " + line + " has too few columns or no ID, skipping...");
            return;
        }
        const std::optional<std::vector<OperatorModel>> conditions = ReadConditions(cells[4]);
        if (!conditions) {
            skipped.Add("Achievement " + cells[0] + " has conditions that cannot be read: " + cells[4] +
                        ", skipping...");
            return;
        }
        if (conditions->empty()) {
            skipped.Add("Trying to add new achievement with NULL data, skipping...");
            return;
        }
        const std::optional<std::vector<AchievementRewardModel>> rewards = ReadRewards(cells[5]);
        if (!rewards) {
            skipped.Add("Achievement " + cells[0] + " has rewards that cannot be read: " + cells[5] + ", skipping...");
            return;
        }
        auto model = std::make_shared<AchievementModel>();
        model->ID = cells[0];
        model->title = cells[1];
        model->description = cells[2];
        model->icon = cells[3];
        model->listConditions = *conditions;
        model->listReward = *rewards;
        model->isActive = cells.size() > 6 && !cells[6].empty();
        model->isHidden = cells.size() > 7 && !cells[7].empty();
        if (cells.size() >= 9) model->tag = cells[8];
        out.push_back(std::move(model));
    });
}

std::string AchievementTables::DumpProperties(const std::vector<std::shared_ptr<PropertyModel>>& properties) {
    std::string dump = PROPERTY_DUMP_HEADER;
    for (const auto& property : properties) {
        dump += '\n';
        dump += QuoteCell(property->ID);
        dump += ',';
        dump += std::to_string(property->currentValue);
    }
    return dump;
}

std::string AchievementTables::DumpUnlockedAndClaimed(
    const std::vector<std::shared_ptr<AchievementModel>>& achievements) {
    std::string dump = UNLOCKED_AND_CLAIMED_DUMP_HEADER;
    for (const auto& achievement : achievements) {
        if (!achievement->isUnlocked && !achievement->isClaimed) continue;
        dump += '\n';
        dump += QuoteCell(achievement->ID);
        dump += achievement->isUnlocked ? ",x" : ",";
        dump += achievement->isClaimed ? ",x" : ",";
    }
    return dump;
}

void AchievementTables::RestoreUnlockedAndClaimedLine(AchievementManager& manager, int lineIndex,
                                                      const std::vector<std::string>& cells) {
    if (lineIndex == 0 || cells.empty()) return;
    const std::string& id = cells[0];
    if (cells.size() > 1 && !cells[1].empty()) manager.MarkAchievementAsUnlocked(id);
    if (cells.size() > 2 && !cells[2].empty()) manager.MarkAchievementAsClaimed(id);
}

void AchievementTables::RestoreUnlockedAndClaimed(AchievementManager& manager, std::string_view dump) {
    CSVReader::LoadFromString(dump, [&manager](int lineIndex, const std::vector<std::string>& cells) {
        RestoreUnlockedAndClaimedLine(manager, lineIndex, cells);
    });
}

void AchievementTables::RestoreProperties(AchievementManager& manager, std::string_view dump) {
    SkippedLines skipped("The saved achievement progress");
    CSVReader::LoadFromString(dump, [&manager, &skipped](int lineIndex, const std::vector<std::string>& cells) {
        if (lineIndex == 0 || IsBlankLine(cells)) return;
        const std::optional<std::int32_t> value = cells.size() >= 2 ? ParseInteger(cells[1]) : std::nullopt;
        if (!value) {
            skipped.Add("Saved achievement property " + cells[0] + " has no integer value, skipping...");
            return;
        }
        manager.SetPropertyValue(cells[0], *value);
    });
}

}  // namespace Achievement
