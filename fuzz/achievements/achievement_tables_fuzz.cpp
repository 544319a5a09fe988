// Input: the property table, the achievement table, a property dump and an unlocked-and-claimed dump,
// separated by 0x00 bytes (missing parts are empty). The engine is built from the tables, the dumps are
// restored, progress is logged and the daily quests reset; then the dumps must read back into a fresh
// engine of the same tables exactly as they were written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "achievements/achievement_manager.h"
#include "achievements/achievement_tables.h"
#include "engine/log.h"

using Achievement::AchievementManager;
using Achievement::AchievementModel;
using Achievement::AchievementTables;
using Achievement::PropertyModel;

namespace {

struct Definitions {
    std::vector<std::shared_ptr<PropertyModel>> props;
    std::vector<std::shared_ptr<AchievementModel>> achs;
};

Definitions Read(std::string_view properties, std::string_view achievements) {
    Definitions d;
    AchievementTables::ReadPropertyTable(properties, d.props);
    AchievementTables::ReadAchievementTable(achievements, d.achs);
    return d;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::Log::SetSink([](Engine::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view parts[4];
    std::size_t start = 0;
    for (int i = 0; i < 4 && start <= input.size(); ++i) {
        const std::size_t end = i == 3 ? input.size() : std::min(input.find('\0', start), input.size());
        parts[i] = input.substr(start, end - start);
        start = end + 1;
    }

    Definitions first = Read(parts[0], parts[1]);
    AchievementManager manager;
    manager.Initialize(first.props, first.achs);
    AchievementTables::RestoreUnlockedAndClaimed(manager, parts[3]);
    AchievementTables::RestoreProperties(manager, parts[2]);
    for (const auto& property : manager.GetAllPropertiesData()) manager.IncreaseAchievementProperty(property->ID, 1);
    manager.ResetAchievementsByTag("daily");
    for (const auto& achievement : manager.GetAllAchievementsData()) {
        const float progress = manager.GetAchievementProgress(achievement->ID);
        Check(progress == progress);
    }

    const std::string propertyDump = AchievementTables::DumpProperties(manager.GetAllPropertiesData());
    const std::string unlockedDump = AchievementTables::DumpUnlockedAndClaimed(manager.GetAllAchievementsData());

    Definitions second = Read(parts[0], parts[1]);
    AchievementManager restored;
    restored.Initialize(second.props, second.achs);
    AchievementTables::RestoreUnlockedAndClaimed(restored, unlockedDump);
    Check(AchievementTables::DumpUnlockedAndClaimed(restored.GetAllAchievementsData()) == unlockedDump);
    AchievementTables::RestoreProperties(restored, propertyDump);
    Check(AchievementTables::DumpProperties(restored.GetAllPropertiesData()) == propertyDump);
    return 0;
}
