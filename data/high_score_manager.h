#pragma once
// Best results per song and the totals of stars and crowns that unlock songs. The records are the
// profile's own high-score list (read through ProfileHelper, never copied). A change of either total
// announces UserPlayRecordChanged. Main thread only.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "data/message.h"
#include "data/profile_helper.h"
#include "engine/service.h"
#include "engine/signal.h"
#include "song/song_data_model.h"

namespace Kesto::Orvane {

class HighScoreManager final : public Engine::Service<HighScoreManager> {
public:
    HighScoreManager();
    ~HighScoreManager() override;

    // Called by the start-up sequence once the profile is loaded: subscribes once, then RefreshMetric.
    void Initialize();
    // Recomputes the totals (stars clamped to 0..3 per song, crowns as stored; the player's own songs,
    // data/own_song_id.h, are left out); announces
    // UserPlayRecordChanged when either total changed. Warns and stops without a profile.
    void RefreshMetric();
    void OnUserPlayRecordChanged(const Utils::Message& message);

    // The selected field of the song's first record; 0 when not initialised, unknown or another type.
    std::int32_t GetHighScore(std::string_view levelName, ScoreType type) const;
    // True when `scoreValue` beats the stored value (strictly) or the song had no record; false and
    // nothing changed otherwise or before initialisation.
    bool UpdateHighScore(std::string_view levelName, std::int32_t scoreValue, ScoreType type);
    static std::int32_t GetScore(const ScoreItemModel& model, ScoreType type);
    // Stores the field; a star or crown change refreshes the totals.
    void SetScore(ScoreItemModel& model, ScoreType type, std::int32_t score);
    // The profile's list, or null before the profile is loaded.
    std::vector<ScoreItemModel>* GetCurrentHighScoreList() const;

    std::int32_t TotalStars() const { return totalStar; }
    std::int32_t TotalCrowns() const { return totalCrown; }
    bool IsInit() const { return isInit; }

    std::int32_t oldNumStar = 0;
    std::int32_t oldNumCrown = 0;

private:
    bool isInit = false;
    std::int32_t totalStar = 0;
    std::int32_t totalCrown = 0;
    Engine::Subscription recordSubscription;
    std::shared_ptr<Utils::Message> MSG_USER_PLAY_RECORD_CHANGED;
};

}  // namespace Kesto::Orvane
