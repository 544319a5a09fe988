#include "flow/practice.h"

#include <algorithm>
#include <memory>

#include "data/game_manager.h"
#include "data/profile_helper.h"
#include "engine/log.h"
#include "flow/result_scene_records.h"
#include "flow/scene_manager.h"
#include "ui/localization.h"

namespace Kesto::Orvane {

PracticeOptions ClampPractice(PracticeOptions options) {
    options.speedPercent =
        std::clamp(options.speedPercent, PracticeOptions::MIN_SPEED_PERCENT, PracticeOptions::MAX_SPEED_PERCENT);
    return options;
}

std::string PracticeLabelText(const PracticeOptions& options) {
    std::string text = Ui::Localization::Instance().Get("practice_label");
    const std::string speed = std::to_string(ClampPractice(options).speedPercent);
    const auto at = text.find("{0}");
    if (at == std::string::npos) return text + " " + speed + "%";
    return text.replace(at, 3, speed);
}

void PracticeMode::Arm(PracticeOptions options) { armed = ClampPractice(options); }

std::optional<PracticeOptions> PracticeMode::TakeArmed() {
    current = armed;
    armed.reset();
    return current;
}

bool PracticeMode::Practicing() {
    const PracticeMode* mode = TryInstance();
    return mode && mode->IsPracticing();
}

bool StartPracticeRun(const std::string& storeId, PracticeOptions options) {
    // Navigation ignores opening the screen already shown; the options would then wait for a later,
    // normal start.
    if (SceneManager::Instance().CurrentScene == Scenes::MainGame) return false;
    GameManager& manager = GameManager::Instance();
    std::shared_ptr<SongDataModel> song;
    for (const auto& entry : manager.StoreData().listAllSongs)
        if (entry && entry->storeID == storeId) song = entry;
    if (!song) {
        Engine::Log::Warning("Practice: no song " + storeId + " in the catalogue");
        return false;
    }
    ProfileHelper& profile = ProfileHelper::Instance();
    if (!IsSongPlayable(*song, profile.TotalStars(), profile.ListBoughtSongs())) {
        Engine::Log::Warning("Practice: the song " + storeId + " is locked");
        return false;
    }
    auto level = std::make_shared<LevelDataModel>();
    level->songData = song;
    manager.SessionData().currentLevel = std::move(level);
    PracticeMode::Instance().Arm(options);
    SceneManager::Instance().OpenScene(Scenes::MainGame);
    return true;
}

}  // namespace Kesto::Orvane
