#pragma once
// What the run controller shows and whom it tells, as seen from gameplay: the play screen's displays
// (score label, record displays, banners, backgrounds, particles, the diamond fly-out) implement
// IPlayDisplay; RunLinks carries the calls into the profile, the best scores, achievements and analytics.
// The play scene sets both on OrvaneGamePlay; without them the run plays with nothing shown or told.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/types.h"

namespace Kesto::Orvane {

class IPlayDisplay {
public:
    virtual ~IPlayDisplay() = default;
    // The score total as text; `pop` plays the label's pop animation.
    virtual void ShowScore(std::int32_t total, bool pop) = 0;
    // Reset of a run: both record displays show 0 records (inactive ones hidden) and hide at once.
    virtual void HideRecords() = 0;
    // After the k-th star or crown: the crown display fades in (0.25 s) showing k - 3 records, and both
    // record displays fade out (0.25 s) 1.25 s later.
    virtual void ShowRecordProgress(std::int32_t k) = 0;
    // Background image Bg1 .. Bg5 (index 1 to 5).
    virtual void SetBackground(int index) = 0;
    // Bubble particles on or off; `limit` > 0 caps their number.
    virtual void SetBubbles(bool on, int limit) = 0;
    virtual void SetSnow(bool on) = 0;
    // The song information tile.
    virtual void SetSongInfo(const std::string& title, std::int32_t highScore) = 0;
    // The start banner and the theme banner.
    virtual void ShowBanners(bool shown) = 0;
    // The stop button of the listening mode.
    virtual void ShowStopAutoPlay(bool shown) = 0;
    // The label of the endless phase, shown for `seconds`.
    virtual void ShowEndlessLabel(float seconds) = 0;
    // The diamond fly-out for a picked diamond at a point of the note field's scene.
    virtual void PlayDiamondEffect(Engine::Vec2 scenePosition) = 0;
};

struct RunLinks {
    // The song's best score (ScoreType Score) for the information tile.
    std::function<std::int32_t(std::string_view storeID)> highScore;
    // One life (`life` true) or one diamond more in the profile.
    std::function<void(bool life)> addBonus;
    // The player's diamonds now, for the play screen's diamond counter.
    std::function<std::int32_t()> diamonds;
    // Achievement properties ("totalMiss", "totalNoteHit", "pickDiamondInGame") by `value`.
    std::function<void(std::string_view key, std::int32_t value)> logAchievement;
    // Analytics items ("Auto Play") and the start of a song (its name).
    std::function<void(std::string_view item)> logItem;
};

}  // namespace Kesto::Orvane
