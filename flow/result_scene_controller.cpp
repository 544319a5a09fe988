#include "flow/result_scene_controller.h"

#include <cmath>
#include <string>

#include "achievements/achievement_helper.h"
#include "data/game_manager.h"
#include "data/high_score_manager.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "economy/lives_manager.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "flow/result_scene_records.h"
#include "flow/result_scene_style.h"
#include "flow/practice.h"
#include "flow/run_outcome.h"
#include "flow/scene_manager.h"
#include "flow/unlocked_songs_routine.h"
#include "services/ad_helper.h"
#include "services/adverts.h"
#include "services/analytics_helper.h"
#include "services/rewarded_video.h"
#include "services/video_button_state.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/right_to_left.h"

namespace Kesto::Orvane {

namespace {

std::shared_ptr<SongDataModel> CurrentSong() {
    const auto& level = GameManager::Instance().SessionData().currentLevel;
    return level ? level->songData : nullptr;
}

// The bar's buttons stand in reading order: the song list first, on the right in a right-to-left language.
float ReadingSide() { return Ui::RightToLeft() ? -1.0f : 1.0f; }

void ReplaceMarker(std::string& text, const char* marker, int value) {
    const auto at = text.find(marker);
    if (at != std::string::npos) text.replace(at, std::char_traits<char>::length(marker), std::to_string(value));
}

}  // namespace

void ResultSceneController::Build(Engine::Node& sceneRoot) {
    ResultSceneController& screen = sceneRoot.AddComponent<ResultSceneController>();
    ResultStyle::AddBackdrop(sceneRoot);

    screen.songName = &ResultStyle::AddText(sceneRoot, "SongName", {540.0f, 330.0f}, {960.0f, 120.0f}, "", 64.0f);
    screen.lbPractice =
        &ResultStyle::AddText(sceneRoot, "Practice", {540.0f, 420.0f}, {900.0f, 60.0f}, "", 42.0f, ResultStyle::GOLD);
    screen.lbPractice->GetNode().SetActive(false);
    ResultStyle::AddText(sceneRoot, "ScoreTitle", {540.0f, 520.0f}, {700.0f, 80.0f}, "", 44.0f, ResultStyle::SUBTEXT)
        .SetKey("result_score");
    screen.lbScore = &ResultStyle::AddText(sceneRoot, "Score", {540.0f, 660.0f}, {900.0f, 220.0f}, "0", 180.0f);

    Engine::Node& stars = sceneRoot.AddChild("StarImages");
    stars.transform.position = {540.0f, 930.0f};
    Engine::Node& crowns = sceneRoot.AddChild("CrownImages");
    crowns.transform.position = {540.0f, 930.0f};
    for (int i = 0; i < 3; ++i) {
        const Engine::Vec2 at{(i - 1) * 200.0f, i == 1 ? -30.0f : 0.0f};
        ResultStyle::AddSlot(stars, "Star" + std::to_string(i + 1), at, false);
        ResultStyle::AddSlot(crowns, "Crown" + std::to_string(i + 1), at, true);
    }
    // The first star is earned first: on the right in a right-to-left language.
    stars.AddComponent<Ui::MirrorForRightToLeft>();
    crowns.AddComponent<Ui::MirrorForRightToLeft>();
    screen.starImages = stars.Id();
    screen.crownImages = crowns.Id();

    screen.lbHighScore = &ResultStyle::AddText(sceneRoot, "HighScore", {540.0f, 1130.0f}, {900.0f, 90.0f}, "", 50.0f,
                                               ResultStyle::SUBTEXT);
    screen.lbTiming =
        &ResultStyle::AddText(sceneRoot, "Timing", {540.0f, 1250.0f}, {960.0f, 70.0f}, "", 40.0f, ResultStyle::SUBTEXT);
    screen.lbTiming->GetNode().SetActive(false);
    Engine::Node& effect = ResultStyle::AddNewBestEffect(sceneRoot, {540.0f, 1130.0f});
    effect.SetActive(false);
    screen.imgNewBest = effect.Id();

    Engine::Node& bar = sceneRoot.AddChild("Buttons");
    bar.transform.position = {540.0f, 1920.0f};
    const Engine::Vec2 size{270.0f, 150.0f};
    const float side = ReadingSide();
    // It leads to the song list (Menu), so it carries the song list's own name, as the tab bar does.
    screen.homeBtn = &ResultStyle::AddButton(bar, "HomeBtn", BarPosition(side * HOME_X, BUTTON_Y_HIDDEN), size,
                                             SONG_LIST_KEY, ResultStyle::MUTED);
    screen.RetryBtn = &ResultStyle::AddButton(bar, "RetryBtn", BarPosition(side * RETRY_X, BUTTON_Y_HIDDEN), size,
                                              "result_replay", ResultStyle::PINK);
    screen.RetryBtnVideo = &ResultStyle::AddButton(bar, "RetryBtnVideo", BarPosition(side * RETRY_X, BUTTON_Y_HIDDEN),
                                                   size, "result_replay_video", ResultStyle::PINK);
    Utils::VideoButtonState::Attach(*screen.RetryBtnVideo);
    screen.RetryBtn->GetNode().SetActive(false);
    screen.RetryBtnVideo->GetNode().SetActive(false);
    // Between the timing line and the buttons, clear of them also when a banner lifts them.
    screen.videoRewardBtn = &ResultStyle::AddButton(sceneRoot, "VideoRewardBtn", {540.0f, 1345.0f}, {760.0f, 100.0f},
                                                    "ads_video_reward", ResultStyle::GOLD);
    Utils::VideoButtonState::Attach(*screen.videoRewardBtn);

    Engine::Node& bannerBackground = ResultStyle::AddBannerBackground(sceneRoot);
    bannerBackground.SetActive(false);
    screen.bannerBg = bannerBackground.Id();
    screen.noInternetPanel = ResultStyle::AddNotice(sceneRoot, "NoInternetPanel", "notice_no_internet").Id();
    screen.noVideoPanel = ResultStyle::AddNotice(sceneRoot, "NoVideoPanel", "notice_no_video").Id();

    ResultSceneController* self = &screen;
    screen.subscriptions.push_back(screen.RetryBtn->onClick.Subscribe([self] { self->Replay(); }));
    screen.subscriptions.push_back(screen.RetryBtnVideo->onClick.Subscribe([self] { self->ReplayByVideo(); }));
    screen.subscriptions.push_back(screen.homeBtn->onClick.Subscribe([self] { self->Menu(); }));
    screen.subscriptions.push_back(screen.videoRewardBtn->onClick.Subscribe([self] { self->ShowVideoReward(); }));
}

ResultSceneController::ResultSceneController()
    : saveUserDataMessage(std::make_shared<Utils::Message>(Utils::MessageBusType::UserDataChanged)),
      gameDataChangedMessage(std::make_shared<Utils::Message>(Utils::MessageBusType::GameDataChanged)) {}

ResultSceneController::~ResultSceneController() = default;

void ResultSceneController::OnShown() {
    const PracticeMode* practice = PracticeMode::TryInstance();
    practiced = practice && practice->IsPracticing();
    lbPractice->GetNode().SetActive(practiced);
    if (practiced) lbPractice->SetText(PracticeLabelText(*practice->Current()));
    Engine::StoredSettings& settings = GetWorld().Settings();
    if (!practiced) {
        settings.SetInt(OLD_SCORE_SETTING, ProfileHelper::Instance().TotalStars());
        settings.Save();
    }
    isNavigatingAway = false;
    hasNewSongsUnlocked = false;
    buttonsShown = false;
    buttonsLifted = false;
    lbScore->SetText("0");
    ShowTiming();
    ShowVideoRewardCaption();
    if (practiced) {
        DisplayPracticeResult();
        return;
    }
    DisplaySongResult();
    AchievementHelper::Instance().LogAchievement("songFinish", 1);
    if (settings.GetInt(Utils::AdHelper::WELCOME_PANEL_SETTING, -1) >= 0) {
        Utils::AdHelper::Instance().ShowBanner();
    } else {
        settings.SetInt(Utils::AdHelper::WELCOME_PANEL_SETTING, 1);
        settings.Save();
    }
}

void ResultSceneController::DisplaySongResult() {
    Engine::World& world = GetWorld();
    if (Engine::Node* effect = world.Find(imgNewBest)) effect->SetActive(false);
    const RunTotals totals = ReadRunTotals();
    if (totals.score <= 0) Utils::LivesManager::Instance().AddLife();

    const auto song = CurrentSong();
    const std::string storeID = song ? song->storeID : std::string();
    songName->SetText(song ? song->name : std::string());
    ShowCountUpAndRecords(totals);

    GameManager& manager = GameManager::Instance();
    manager.StoreLastPlayLevel();
    newBest = StoreBestResults(storeID, totals);
    if (newBest) StartRoutine(C_UnlockedSongs(UNLOCKED_DELAY));

    Utils::AnalyticsHelper::Instance().LogLevelFinished(song ? song->name : std::string(), score, star, crown);
    Utils::MessageBus::Annouce(saveUserDataMessage);
    ProfileHelper::Instance().PushUserData(false);

    if (newBest) {
        lbHighScore->SetText("");
        if (score > 0) StartRoutine(C_NewBestEffect());
    } else {
        lbHighScore->SetText(Ui::Localization::Instance().Get("result_highscore") + " " +
                             std::to_string(HighScoreManager::Instance().GetHighScore(storeID, ScoreType::Score)));
    }
    LogTurnRecords(totals);
    manager.SaveAchievementValue();
    Utils::MessageBus::Annouce(gameDataChangedMessage);
    StartRoutine(C_Buttons(newBest ? BUTTONS_DELAY_AFTER_NEW_BEST : BUTTONS_DELAY));
    Utils::AdHelper::Instance().ShowFullScreenAd();
}

std::string ResultSceneController::TimingText(const JudgementShares& shares) {
    std::string text = Ui::Localization::Instance().Get("result_timing");
    ReplaceMarker(text, "{0}", shares.perfect);
    ReplaceMarker(text, "{1}", shares.great);
    ReplaceMarker(text, "{2}", shares.cool);
    return text;
}

void ResultSceneController::ShowTiming() {
    const RunOutcome* outcome = RunOutcome::TryInstance();
    const bool judged = outcome && outcome->judgements.Total() > 0;
    lbTiming->GetNode().SetActive(judged);
    lbTiming->SetText(judged ? TimingText(SharesOf(outcome->judgements)) : std::string());
}

void ResultSceneController::ShowCountUpAndRecords(const RunTotals& totals) {
    score = totals.score;
    star = totals.star;
    crown = totals.crown;
    Engine::World& world = GetWorld();
    scoreTween.Kill();
    Ui::Label* label = lbScore;
    scoreTween = world.Tweens()
                     .Value(GetNode(), 0.0f, static_cast<float>(score), SCORE_SECONDS,
                            [label](float v) { label->SetText(std::to_string(std::lround(v))); })
                     .SetEase(Engine::Ease::Linear)
                     .SetDelay(SCORE_DELAY);

    Engine::Node* stars = world.Find(starImages);
    Engine::Node* crowns = world.Find(crownImages);
    if (stars && crowns) {
        const bool showCrowns = crown > 0;
        crowns->SetActive(showCrowns);
        stars->SetActive(!showCrowns);
        LightSlots(showCrowns ? *crowns : *stars, showCrowns ? crown : star);
    }
}

void ResultSceneController::DisplayPracticeResult() {
    if (Engine::Node* effect = GetWorld().Find(imgNewBest)) effect->SetActive(false);
    newBest = false;
    const auto song = CurrentSong();
    songName->SetText(song ? song->name : std::string());
    ShowCountUpAndRecords(ReadRunTotals());
    const std::string storeID = song ? song->storeID : std::string();
    lbHighScore->SetText(Ui::Localization::Instance().Get("result_highscore") + " " +
                         std::to_string(HighScoreManager::Instance().GetHighScore(storeID, ScoreType::Score)));
    StartRoutine(C_Buttons(BUTTONS_DELAY));
}

void ResultSceneController::LightSlots(Engine::Node& slots, std::int32_t lit) {
    const auto& children = slots.Children();
    for (std::size_t i = 0; i < 3 && 2 * i + 1 < children.size(); ++i) {
        const bool on = static_cast<std::int32_t>(i) < lit;
        children[2 * i]->SetActive(on);
        children[2 * i + 1]->SetActive(!on);
    }
}

Engine::Routine ResultSceneController::C_NewBestEffect() {
    const Engine::Wait wait{NEW_BEST_DELAY};
    co_await wait;
    if (Engine::Node* effect = GetWorld().Find(imgNewBest)) {
        effect->SetActive(true);
        ResultStyle::PlayNewBest(*effect);
    }
}

Engine::Routine ResultSceneController::C_UnlockedSongs(float delay) {
    const std::int32_t oldStars = GetWorld().Settings().GetInt(OLD_SCORE_SETTING, 0);
    const std::int32_t newStars = ProfileHelper::Instance().TotalStars();
    if (oldStars >= newStars || isNavigatingAway) co_return;
    const std::vector<std::string>* bought = ProfileHelper::Instance().ListBoughtSongs();
    const SongList unlocked = FindUnlockedSongs(oldStars, newStars, GameManager::Instance().StoreData().listAllSongs,
                                                bought ? *bought : std::vector<std::string>{});
    if (unlocked.empty() || !Utils::LivesManager::Instance().CanPlaySong()) co_return;
    hasNewSongsUnlocked = true;
    GameManager::Instance().SessionData().needAttentionSongList = true;
    const Engine::Wait wait{delay};
    co_await wait;
    // A player who has already left is not stopped by the announcement; the songs stay unlocked.
    if (isNavigatingAway) co_return;
    AchievementHelper::Instance().LogAchievement("numSongPlayed", static_cast<std::int32_t>(unlocked.size()));
    SceneManager::Instance().OpenPopup(Scenes::SongUnlockedPopup, Ui::SceneData(unlocked));
}

Engine::Routine ResultSceneController::C_Buttons(float delay) {
    const Engine::Wait first{delay};
    co_await first;
    if (hasNewSongsUnlocked) {
        const Engine::Wait settle{POPUP_SETTLE_SECONDS};
        co_await settle;
        const std::string self_name = SCENE_NAME;
        while (SceneManager::Instance().LastOpenSceneName.find(self_name) == std::string::npos) {
            const Engine::Wait poll{POPUP_POLL_SECONDS};
            co_await poll;
        }
        const Engine::Wait closed{POPUP_CLOSED_SECONDS};
        co_await closed;
    }
    const Engine::Wait last{BUTTONS_LAST_WAIT};
    co_await last;

    const auto song = CurrentSong();
    ProfileHelper& profile = ProfileHelper::Instance();
    const bool plain = practiced || !song || IsPlainReplay(*song, profile.TotalStars(), profile.ListBoughtSongs());
    RetryBtn->GetNode().SetActive(plain);
    RetryBtnVideo->GetNode().SetActive(!plain);
    buttonsLifted = Utils::Advertisements::Instance().IsBannerOnScreen();
    if (Engine::Node* strip = GetWorld().Find(bannerBg)) strip->SetActive(buttonsLifted);
    SlideButtons(buttonsLifted ? BUTTON_Y_WITH_BANNER : BUTTON_Y, SLIDE_IN_SECONDS);
    buttonsShown = true;
}

void ResultSceneController::Update(float) {
    if (!buttonsShown || isNavigatingAway) return;
    // A banner that loads late (or goes) moves the buttons, so it never covers them.
    const bool banner = Utils::Advertisements::Instance().IsBannerOnScreen();
    if (banner == buttonsLifted) return;
    buttonsLifted = banner;
    if (Engine::Node* strip = GetWorld().Find(bannerBg)) strip->SetActive(banner);
    SlideButtons(banner ? BUTTON_Y_WITH_BANNER : BUTTON_Y, SLIDE_IN_SECONDS);
}

void ResultSceneController::OnHidden() { HideBanner(); }

void ResultSceneController::SlideButtons(float y, float seconds) {
    Engine::TweenManager& tweens = GetWorld().Tweens();
    const float side = ReadingSide();
    tweens.Move(homeBtn->GetNode(), BarPosition(side * HOME_X, y), seconds);
    tweens.Move(RetryBtn->GetNode(), BarPosition(side * RETRY_X, y), seconds);
    tweens.Move(RetryBtnVideo->GetNode(), BarPosition(side * RETRY_X, y), seconds);
}

void ResultSceneController::HideBanner() {
    // Also a banner still loading: hiding stops it from coming on screen over the next one.
    if (Utils::Advertisements* ads = Utils::Advertisements::TryInstance()) ads->HideBanner();
    if (Engine::Node* strip = GetWorld().Find(bannerBg)) strip->SetActive(false);
}

void ResultSceneController::Replay() {
    Utils::AnalyticsHelper::Instance().LogClickItem("Try replay song in RESULT");
    Utils::LivesManager& lives = Utils::LivesManager::Instance();
    if (!practiced && !lives.CanPlaySong()) {
        lives.SuggestRechargeLives();
        return;
    }
    if (isNavigatingAway) return;
    // A practice run's replay is the same practice: it needs no life either.
    PracticeMode* practice = PracticeMode::TryInstance();
    if (practiced && practice && practice->Current()) practice->Arm(*practice->Current());
    HideBanner();
    SlideButtons(BUTTON_Y_HIDDEN, SLIDE_OUT_SECONDS);
    isNavigatingAway = true;
    SceneManager::Instance().OpenScene(Scenes::MainGame, Ui::SceneData(std::string("replay")));
}

void ResultSceneController::ReplayByVideo() {
    if (isNavigatingAway) return;
    const Utils::VideoUnavailable unavailable = Utils::RewardedVideo::Show(GetNode().Id(), [this] { Replay(); });
    if (unavailable == Utils::VideoUnavailable::NoNetwork) ShowNotice(noInternetPanel);
    if (unavailable == Utils::VideoUnavailable::NoVideo) ShowNotice(noVideoPanel);
}

void ResultSceneController::Menu() {
    if (isNavigatingAway) return;
    HideBanner();
    SlideButtons(BUTTON_Y_HIDDEN, SLIDE_OUT_SECONDS);
    isNavigatingAway = true;
    SceneManager::Instance().OpenScene(Scenes::SongList);
}

void ResultSceneController::ShowVideoRewardCaption() {
    auto* caption = videoRewardBtn ? videoRewardBtn->GetNode().GetComponentInChildren<Ui::Label>() : nullptr;
    if (!caption) return;
    const std::int32_t reward = Utils::AdHelper::Instance().diamondsReward;
    std::string text = Ui::Localization::Instance().GetCounted("ads_video_reward", reward);
    if (text == "ads_video_reward") text = "Watch a video to get " + std::to_string(reward) + " diamonds";
    caption->SetText(text);
}

void ResultSceneController::ShowVideoReward() {
    Utils::AnalyticsHelper::Instance().LogClickItem("Video reward in RESULT");
    Utils::AdHelper::Instance().ShowVideoReward();
}

void ResultSceneController::ShowNotice(Engine::NodeId panel) {
    Engine::Node* node = GetWorld().Find(panel);
    if (!node) return;
    node->SetActive(true);
    StartRoutine(C_HideNotice(panel));
}

Engine::Routine ResultSceneController::C_HideNotice(Engine::NodeId panel) {
    const Engine::Wait wait{NOTICE_SECONDS};
    co_await wait;
    if (Engine::Node* node = GetWorld().Find(panel)) node->SetActive(false);
}

}  // namespace Kesto::Orvane
