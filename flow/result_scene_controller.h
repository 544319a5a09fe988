#pragma once
// The result screen (ResultUI), opened when a run has ended for good. Before anything is shown it
// stores the run: the song as the last played one, its best score (and, with a new best, its best stars
// and crowns), achievement counters and analytics; a run that scored nothing gives its life back. Then
// the score counts up, the stars or crowns light, the best score or the new-best effect shows, songs the
// new star total unlocked are announced, and the replay and menu buttons slide in.
//
// Timeline of a showing (game time): score counts from 0.5 s to 1.5 s; new-best effect at 2.0 s;
// unlocked-songs popup at 2.5 s; buttons after 2.0 s (3.0 s after a new best), or once the
// unlocked-songs popup has closed.
//
// Button positions are measured upward from the button bar at the bottom of the screen.
//
// After a practice run (practice.h) the screen stores nothing, gives no life back (none was taken),
// shows no advert, labels itself "Practice" with the speed, and its replay starts the same practice
// again. Replays are plain for a free, bought or star-unlocked song; only a priced song still locked
// needs a rewarded video. The timing line shows the shares of Perfect, Great and Cool judgements.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/message.h"
#include "engine/node.h"
#include "engine/routine.h"
#include "engine/signal.h"
#include "engine/tween.h"
#include "flow/result_scene_records.h"
#include "gameplay/run_summary.h"
#include "ui/scene_controller.h"

namespace Ui {
class Button;
class Label;
}  // namespace Ui

namespace Kesto::Orvane {

class ResultSceneController final : public Ui::SceneController {
public:
    static constexpr const char* SCENE_NAME = "ResultUI";
    static constexpr const char* OLD_SCORE_SETTING = "OldScore";
    static constexpr float SCORE_DELAY = 0.5f;
    static constexpr float SCORE_SECONDS = 1.0f;
    static constexpr float NEW_BEST_DELAY = 2.0f;
    static constexpr float UNLOCKED_DELAY = 2.5f;
    static constexpr float BUTTONS_DELAY = 2.0f;
    static constexpr float BUTTONS_DELAY_AFTER_NEW_BEST = 3.0f;
    static constexpr float POPUP_SETTLE_SECONDS = 1.5f;
    static constexpr float POPUP_POLL_SECONDS = 0.1f;
    static constexpr float POPUP_CLOSED_SECONDS = 0.8f;
    static constexpr float BUTTONS_LAST_WAIT = 0.25f;
    static constexpr float SLIDE_IN_SECONDS = 0.6f;
    static constexpr float SLIDE_OUT_SECONDS = 0.3f;
    static constexpr float NOTICE_SECONDS = 3.0f;
    static constexpr float BUTTON_Y = 350.0f;
    static constexpr float BUTTON_Y_WITH_BANNER = 425.0f;
    static constexpr float BUTTON_Y_HIDDEN = -100.0f;  // wholly below the window (the buttons are 150 high)
    static constexpr float HOME_X = -150.0f;
    static constexpr float RETRY_X = 150.0f;
    // The caption of homeBtn, which opens the song list: the name the tab bar gives that screen.
    static constexpr const char* SONG_LIST_KEY = "menu_songs";

    // Builds the screen's nodes under `sceneRoot` (the world's scene builder for ResultUI).
    static void Build(Engine::Node& sceneRoot);

    ResultSceneController();
    ~ResultSceneController() override;

    void OnShown() override;
    // Whichever way the screen is left, its banner goes with it (also one still loading).
    void OnHidden() override;
    // Keeps the buttons clear of the banner when it comes on screen (or goes) after they slid in.
    void Update(float deltaTime) override;

    void Replay();
    void ReplayByVideo();
    void Menu();
    void ShowVideoReward();
    // The video button's caption with this game's reward.
    void ShowVideoRewardCaption();

    // Lights the first `lit` of the three slots under `slots` (children: lit, unlit, lit, unlit, ...).
    static void LightSlots(Engine::Node& slots, std::int32_t lit);
    // The local position of a bar button at (x, y measured upward).
    static Engine::Vec2 BarPosition(float x, float y) { return {x, -y}; }

    Ui::Label* songName = nullptr;
    Ui::Label* lbScore = nullptr;
    Ui::Label* lbHighScore = nullptr;
    Ui::Label* lbPractice = nullptr;  // shown after a practice run
    Ui::Label* lbTiming = nullptr;    // shares of the judgements; hidden when nothing was judged
    Engine::NodeId starImages;
    Engine::NodeId crownImages;
    Engine::NodeId imgNewBest;  // the new-best effect
    Ui::Button* RetryBtn = nullptr;
    Ui::Button* RetryBtnVideo = nullptr;
    Ui::Button* homeBtn = nullptr;
    // Free diamonds for a rewarded video (ShowVideoReward); its caption names the reward.
    Ui::Button* videoRewardBtn = nullptr;
    Engine::NodeId bannerBg;
    Engine::NodeId noInternetPanel;
    Engine::NodeId noVideoPanel;

    std::int32_t score = 0;
    std::int32_t star = 0;
    std::int32_t crown = 0;
    bool newBest = false;
    bool isNavigatingAway = false;
    bool hasNewSongsUnlocked = false;
    bool buttonsShown = false;   // the button routine has slid the buttons in
    bool buttonsLifted = false;  // the buttons stand above the banner
    bool practiced = false;      // the run shown was a practice run

    // The timing line for `shares`: the localised "result_timing" with {0}, {1}, {2} replaced.
    static std::string TimingText(const JudgementShares& shares);

private:
    void DisplaySongResult();
    void DisplayPracticeResult();
    void ShowCountUpAndRecords(const RunTotals& totals);
    void ShowTiming();
    Engine::Routine C_UnlockedSongs(float delay);
    Engine::Routine C_Buttons(float delay);
    Engine::Routine C_NewBestEffect();
    Engine::Routine C_HideNotice(Engine::NodeId panel);
    void ShowNotice(Engine::NodeId panel);
    void SlideButtons(float y, float seconds);
    void HideBanner();

    std::shared_ptr<Utils::Message> saveUserDataMessage;
    std::shared_ptr<Utils::Message> gameDataChangedMessage;
    std::vector<Engine::Subscription> subscriptions;
    Engine::Tween scoreTween;
};

}  // namespace Kesto::Orvane
