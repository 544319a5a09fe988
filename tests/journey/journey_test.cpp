// A new player's first hours with the game, lived through the real screens on the headless platform:
// every step is a tap on a button found by its name (or a touch on the note field), the way a person
// plays. The fake clock carries the wall-clock time the player waits (lives recharging), and a second
// game on the same data folder checks that a restart keeps everything the player earned.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "achievements/achievement_helper.h"
#include "app/game.h"
#include "data/game_manager.h"
#include "data/profile_helper.h"
#include "economy/daily_reward.h"
#include "economy/daily_reward_popup.h"
#include "economy/lives_manager.h"
#include "economy/lucky_spin.h"
#include "economy/theme_manager.h"
#include "ui/project_constants.h"
#include "flow/scene_manager.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "gameplay/game_state.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/note_simple.h"
#include "gameplay/orvane_game_play.h"
#include "gameplay/start_tile.h"
#include "menus/home_scene_controller.h"
#include "menus/song_item_view.h"
#include "menus/unlocked_songs_popup.h"
#include "platform/headless/runner.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/screen_manager.h"
#include "ui/widget.h"
#include "ui/ui_input.h"
#include "services/house_ads.h"
#include "achievements/achievement_list.h"
#include "economy/theme_item_view.h"

namespace {

using Kesto::Orvane::InGameUIController;
using Kesto::Orvane::NoteSimple;
using Kesto::Orvane::ProfileHelper;

constexpr std::int64_t MORNING = 1772528400;  // 2026-03-03T09:00:00Z

struct Network final : Engine::IReachability {
    bool online = false;
    bool IsReachable() override { return online; }
};

// One start of the game on the player's data folder.
struct Session {
    Session(const std::filesystem::path& folder, std::int64_t unixNow, Network& network)
        : clock(unixNow),
          game({.clock = &clock, .graphics = &graphics, .dataFolder = folder, .reachability = &network}),
          runner(game.GetWorld(), clock, graphics) {}
    Engine::FakeClock clock;
    Headless::Graphics graphics;
    Orvane::Game game;
    Headless::Runner runner;
};

class Journey : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvane_journey_" + std::to_string(std::random_device{}()));
    Network network;
    std::unique_ptr<Session> session;

    void TearDown() override {
        session.reset();
        std::filesystem::remove_all(folder);
    }

    void Start(std::int64_t unixNow) {
        session = std::make_unique<Session>(folder, unixNow, network);
        ASSERT_TRUE(Runner().RunUntil([&] { return session->game.StartupDone(); }, 5.0)) << "start-up never ended";
    }
    Headless::Runner& Runner() { return session->runner; }
    Engine::World& World() { return session->game.GetWorld(); }
    void Seconds(double s) { Runner().RunSeconds(s); }
    bool Until(const std::function<bool()>& done, double seconds) { return Runner().RunUntil(done, seconds); }

    static std::string Screen() { return Ui::ScreenManager::Instance().CurrentScreen(); }
    static bool PopupOpen(const std::string& name) {
        const std::vector<std::string> popups = Ui::ScreenManager::Instance().PopupNames();
        return std::find(popups.begin(), popups.end(), name) != popups.end();
    }
    static ProfileHelper& Profile() { return ProfileHelper::Instance(); }

    // The first node called `name` that is shown (active down from the root), under `under` when given.
    static Engine::Node* Shown(Engine::Node& from, std::string_view name) {
        if (!from.IsActiveInHierarchy()) return nullptr;
        if (from.Name() == name) return &from;
        for (const auto& child : from.Children())
            if (Engine::Node* found = Shown(*child, name)) return found;
        return nullptr;
    }
    Engine::Node* Shown(std::string_view name, std::string_view scene = {}) {
        Engine::Node* root = scene.empty() ? &World().Root() : World().SceneRoot(scene);
        return root ? Shown(*root, name) : nullptr;
    }
    bool IsShown(std::string_view name, std::string_view scene = {}) { return Shown(name, scene) != nullptr; }

    // A finger down and up on the centre of a widget, one frame each, then a moment for the answer.
    void TapWidget(const Ui::Widget& widget) {
        const Engine::Rect r = widget.WorldRect();
        TapScreen({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
        Seconds(0.3);
    }
    // A finger pulled from `from` to `to` over a third of a second, then lifted after the list settles.
    void Drag(Engine::Vec2 from, Engine::Vec2 to) {
        Engine::Input& input = World().GetInput();
        input.QueueTouch(0, Engine::TouchPhase::Began, from, World().GetTime().RealtimeSinceStartup());
        Runner().Step();
        for (int i = 1; i <= 20; ++i) {
            const float t = static_cast<float>(i) / 20.0f;
            input.QueueTouch(0, Engine::TouchPhase::Moved, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t},
                             World().GetTime().RealtimeSinceStartup());
            Runner().Step();
        }
        Seconds(0.2);  // held still: no fling
        input.QueueTouch(0, Engine::TouchPhase::Ended, to, World().GetTime().RealtimeSinceStartup());
        Runner().Step();
        Seconds(0.5);
    }
    void PressKey(Engine::Key key) {
        Engine::Input& input = World().GetInput();
        input.QueueKey(key, true, World().GetTime().RealtimeSinceStartup());
        Runner().Step();
        input.QueueKey(key, false, World().GetTime().RealtimeSinceStartup());
        Runner().Step();
    }
    void TapScreen(Engine::Vec2 at) {
        Engine::Input& input = World().GetInput();
        input.QueueTouch(0, Engine::TouchPhase::Began, at, World().GetTime().RealtimeSinceStartup());
        Runner().Step();
        input.QueueTouch(0, Engine::TouchPhase::Ended, at, World().GetTime().RealtimeSinceStartup());
        Runner().Step();
    }
    // An interstitial advert in front (the result screen shows them now and then): the player waits
    // until it may be closed and closes it.
    void CloseInterstitial() {
        Engine::Node* panel = World().FindByName("HouseInterstitial");
        if (!panel || !panel->IsActiveInHierarchy()) return;
        auto* ads = World().Root().GetComponentInChildren<Kesto::Utils::HouseAds>();
        Seconds(ads ? ads->interstitialCloseDelay + 0.2 : 3.5);
        EXPECT_TRUE(TapIn(*panel, "Close")) << "the advert cannot be closed";
        Seconds(0.3);
    }
    // The rating prompt comes up after some runs: the player says "not now".
    void CloseRatingPrompt() {
        if (!PopupOpen("RatePopUp")) return;
        Seconds(0.5);
        Engine::Node* root = World().SceneRoot("RatePopUp");
        EXPECT_TRUE(root && TapIn(*root, "Close")) << "the rating prompt cannot be closed";
        Seconds(0.5);
    }
    // Taps the shown button called `name`; false when none is shown.
    bool Tap(std::string_view name, std::string_view scene = {}) {
        Until([&] { return !IsShown("LoadingPanel"); }, 8.0);  // a song still loading covers the screen
        CloseInterstitial();
        CloseRatingPrompt();
        Engine::Node* node = Shown(name, scene);
        const Ui::Widget* widget = node ? node->GetComponent<Ui::Button>() : nullptr;
        if (!widget && node) widget = node->GetComponentInChildren<Ui::Button>();
        if (!widget && node) widget = node->GetComponent<Ui::Widget>();
        if (!widget) return false;
        TapWidget(*widget);
        return true;
    }
    bool TapWhenShown(std::string_view name, double seconds, std::string_view scene = {}) {
        return Until([&] { return IsShown(name, scene); }, seconds) && Tap(name, scene);
    }

    // ---- the note field, played by touch -------------------------------------------------------
    static InGameUIController* Field() {
        Kesto::Orvane::OrvaneGamePlay* run = Kesto::Orvane::OrvaneGamePlay::Instance();
        return run ? &run->Field() : nullptr;
    }
    static Engine::Vec2 Middle(const NoteSimple& note) {
        return {note.Left() + InGameUIController::tileWidth * 0.5f,
                note.Bottom() + InGameUIController::rowHeight * 0.5f};
    }
    void TouchField(Engine::Vec2 fieldPoint) { TapScreen(Field()->FieldToScreen(fieldPoint)); }
    // Waits for the play screen's start tile to be ready and touches it.
    void StartRun() {
        ASSERT_TRUE(Until(
            [&] {
                return Screen() == "MainGame" && Field() &&
                       World().Root().GetComponentInChildren<Kesto::Orvane::NoteStart>();
            },
            8.0))
            << "no play screen; on " << Screen();
        auto* start = World().Root().GetComponentInChildren<Kesto::Orvane::NoteStart>();
        ASSERT_NE(start, nullptr);
        const auto playing = [] {
            return Kesto::Orvane::OrvaneGamePlay::Instance()->CurrentGameStage() == Kesto::Orvane::GameState::Playing;
        };
        // The player taps the tile until the run starts (taps while the screen still comes in are lost).
        ASSERT_TRUE(Until(
            [&] {
                if (playing()) return true;
                if (start->IsClickable() && start->IsShown() && !start->IsLoading()) TouchField(Middle(*start));
                Seconds(0.2);
                return playing();
            },
            6.0))
            << "the start tile did not start the run" << (IsShown("ThemeCarousel") ? " (themes open)" : "") << " lives "
            << Lives();
    }
    // Plays every tile as it comes near the bottom until `done` holds or `seconds` pass.
    bool PlayAlong(const std::function<bool()>& done, double seconds) {
        const int frames = static_cast<int>(seconds * 60.0);
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            InGameUIController* field = Field();
            NoteSimple* next = field ? field->GetLastNoteCanTouch() : nullptr;
            if (next && next->Bottom() < field->GetBottomPosition().y + 500.0f) {
                TouchField(Middle(*next));
            } else {
                Runner().Step();
            }
        }
        return done();
    }
    // A touch two columns away from the tile to play: the run ends.
    void MissOnPurpose() {
        InGameUIController* field = Field();
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(Until([&] { return field->GetLastNoteCanTouch() != nullptr; }, 3.0));
        NoteSimple* next = field->GetLastNoteCanTouch();
        const int column = static_cast<int>(std::floor(next->Left() / InGameUIController::tileWidth + 0.5f));
        const int wrong = (column + 2) % 4;
        TouchField({(static_cast<float>(wrong) + 0.5f) * InGameUIController::tileWidth, next->Bottom() + 240.0f});
    }
    bool TapIn(Engine::Node& under, std::string_view name) {
        Engine::Node* node = Shown(under, name);
        const Ui::Button* button = node ? node->GetComponent<Ui::Button>() : nullptr;
        if (!button) return false;
        TapWidget(*button);
        return true;
    }
    // Watches the rewarded video that is showing to its end and closes it.
    void WatchVideoToTheEnd() {
        auto* ads = World().Root().GetComponentInChildren<Kesto::Utils::HouseAds>();
        ASSERT_NE(ads, nullptr);
        Engine::Node* panel = World().FindByName("HouseVideo");
        ASSERT_TRUE(panel && panel->IsActiveInHierarchy()) << "no video is showing";
        Seconds(ads->videoSeconds + 0.5);
        ASSERT_TRUE(TapIn(*panel, "Close")) << "the video cannot be closed";
        Seconds(0.5);
    }
    // What a tap on the shown `name` would reach instead, for failure messages.
    std::string Blocker(std::string_view name) {
        Engine::Node* node = Shown(name);
        const Ui::Widget* widget = node ? node->GetComponent<Ui::Widget>() : nullptr;
        if (!widget) return std::string(name) + " not shown";
        const Engine::Rect r = widget->WorldRect();
        const Ui::Widget* hit = Ui::UiInput::Instance().HitTest({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
        std::string popups;
        for (const std::string& popup : Ui::ScreenManager::Instance().PopupNames()) popups += popup + " ";
        return "a tap reaches " +
               (hit ? hit->GetNode().Name() + (hit->GetNode().Parent() ? " in " + hit->GetNode().Parent()->Name() : "")
                    : std::string("nothing")) +
               "; popups: " + popups;
    }
    // The result screen's retry, tapped until the play screen comes (an advert may come up first).
    void Retry() {
        ASSERT_TRUE(Until(
            [&] {
                if (Screen() == "MainGame") return true;
                Tap("RetryBtn");
                Seconds(0.5);
                return Screen() == "MainGame";
            },
            12.0))
            << "the retry did not open the play screen; on " << Screen() << " " << Blocker("RetryBtn");
    }
    // A run that ends at once, declined, up to the result screen.
    void LoseARun() {
        StartRun();
        if (::testing::Test::HasFatalFailure()) return;
        // One tile played, then a wrong touch: a run that scored costs its life.
        ASSERT_TRUE(
            PlayAlong([] { return Kesto::Orvane::Counter::GetQuantity(Kesto::Orvane::Counter::KeyScore) >= 1; }, 5.0));
        MissOnPurpose();
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(Until([&] { return IsShown("FinishGame") || IsShown("RetryBtn"); }, 8.0)) << "on " << Screen();
        if (IsShown("FinishGame")) Tap("FinishGame");
        ASSERT_TRUE(Until([&] { return IsShown("RetryBtn"); }, 8.0)) << "no result screen; on " << Screen();
    }
    // The first shown component T below `from` that `wanted` accepts.
    template <typename T>
    static T* Find(Engine::Node& from, const std::function<bool(const T&)>& wanted) {
        if (!from.IsActiveInHierarchy()) return nullptr;
        if (T* own = from.GetComponent<T>(); own && wanted(*own)) return own;
        for (const auto& child : from.Children())
            if (T* found = Find<T>(*child, wanted)) return found;
        return nullptr;
    }
    template <typename T>
    T* In(std::string_view scene) {
        Engine::Node* root = World().SceneRoot(scene);
        return root ? root->GetComponentInChildren<T>() : nullptr;
    }
    Kesto::Orvane::SongItemView* HomeRow(const std::function<bool(const Kesto::Orvane::SongItemView&)>& wanted) {
        auto* home = In<Kesto::Orvane::HomeSceneController>(Kesto::Orvane::HomeSceneController::SCENE_NAME);
        if (!home) return nullptr;
        for (Kesto::Orvane::SongItemView* row : home->SongItems())
            if (row->Model() && wanted(*row)) return row;
        return nullptr;
    }
    int Lives() { return Kesto::Utils::LivesManager::Instance().CurrentLife(); }
    int Diamonds() { return Profile().CurrentDiamond(); }
};

TEST_F(Journey, ANewPlayersFirstHoursAndARestartThatKeepsThem) {
    Start(MORNING);
    if (HasFatalFailure()) return;

    // First start: the welcome panel, whose play button starts the first song.
    ASSERT_TRUE(Until([&] { return Screen() == "WelcomPanel"; }, 2.0)) << Screen();
    const int livesAtStart = Lives();
    ASSERT_GT(livesAtStart, 0);
    ASSERT_TRUE(TapWhenShown("Play", 8.0, "WelcomPanel")) << "no play button on the welcome panel";
    StartRun();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Lives(), livesAtStart - 1) << "a run costs a life";
    PlayAlong([] { return false; }, 2.0);
    // Escape pauses into the menu; Resume counts 3-2-1, then the field asks for the touch that plays on.
    PressKey(Engine::Key::Escape);
    ASSERT_TRUE(TapWhenShown("Resume", 2.0, "PausePopup")) << "no pause menu";
    ASSERT_TRUE(Until([&] { return IsShown("Hint", "MainGame"); }, 5.0)) << "no \"Tap to continue\"";
    TouchField(Middle(*Field()->GetLastNoteCanTouch()));
    EXPECT_EQ(Kesto::Orvane::OrvaneGamePlay::Instance()->CurrentGameStage(), Kesto::Orvane::GameState::Playing);
    PlayAlong([] { return false; }, 1.0);
    MissOnPurpose();
    if (HasFatalFailure()) return;

    // The first continue is free; the run goes on with the next touch.
    ASSERT_TRUE(TapWhenShown("ContinueFree", 6.0)) << "no free continue; on " << Screen();
    PlayAlong([] { return false; }, 1.5);
    MissOnPurpose();
    if (HasFatalFailure()) return;
    // A new player's first run ends on the home screen.
    ASSERT_TRUE(Until(
        [&] {
            if (IsShown("FinishGame")) Tap("FinishGame");
            return Screen() == Kesto::Orvane::HomeSceneController::SCENE_NAME;
        },
        15.0))
        << "the first run did not lead home; on " << Screen();
    const int livesAfterFirstRun = Lives();
    EXPECT_EQ(livesAfterFirstRun, livesAtStart - 1) << "a continue costs no life";

    // Home: two seconds later the daily reward offers the first day; claiming pays it.
    ASSERT_TRUE(Until([&] { return PopupOpen(Kesto::Orvane::DailyReward::POPUP_SCENE); }, 8.0)) << "no daily reward";
    auto* daily = In<Kesto::Orvane::DailyRewardPopUp>(Kesto::Orvane::DailyReward::POPUP_SCENE);
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(daily->dayIndex, 0);
    int diamonds = Diamonds();
    ASSERT_TRUE(TapIn(*World().Find(daily->listDailyItem[0]->btnClaim), "Claim") ||
                Tap("Claim", Kesto::Orvane::DailyReward::POPUP_SCENE));
    ASSERT_TRUE(Until([&] { return !PopupOpen(Kesto::Orvane::DailyReward::POPUP_SCENE); }, 2.0));
    EXPECT_GT(Diamonds(), diamonds) << "the first day pays diamonds";
    const std::string dailyClaim = World().Settings().GetString(Kesto::Orvane::DailyReward::SETTING);
    EXPECT_FALSE(dailyClaim.empty());

    // Online now: a video for free diamonds, watched to the end; it counts for the daily video quest.
    network.online = true;
    diamonds = Diamonds();
    ASSERT_TRUE(TapWhenShown("FreeDiamonds", 3.0, Kesto::Orvane::HomeSceneController::SCENE_NAME));
    WatchVideoToTheEnd();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Diamonds(), diamonds + 10);
    EXPECT_EQ(Kesto::Orvane::AchievementHelper::Instance().Manager()->GetPropertyValue("watchVideoDiamond"), 1);

    // A song bought with diamonds from its row.
    Kesto::Orvane::SongItemView* forSale = HomeRow([&](const Kesto::Orvane::SongItemView& row) {
        return row.IsLocked() && row.Model()->pricePrimary > 0 && row.Model()->pricePrimary <= Diamonds();
    });
    ASSERT_NE(forSale, nullptr) << "no song to buy for " << Diamonds() << " diamonds";
    const std::string bought = forSale->Model()->storeID;
    const int price = forSale->Model()->pricePrimary;
    diamonds = Diamonds();
    TapWidget(*forSale->btnBuy);
    if (IsShown("Yes")) Tap("Yes");
    const std::vector<std::string> owned = *Profile().ListBoughtSongs();
    EXPECT_NE(std::find(owned.begin(), owned.end(), bought), owned.end()) << bought << " was not bought";
    EXPECT_EQ(Diamonds(), diamonds - price);

    // The achievements screen: the video quest is done and pays once when claimed.
    ASSERT_TRUE(Tap("Achievements"));
    ASSERT_TRUE(Until([&] { return Screen() == Kesto::Orvane::AchievementListSceneController::SCENE_NAME; }, 2.0))
        << Screen();
    Kesto::Orvane::AchievementItemView* quest = nullptr;
    ASSERT_TRUE(Until(
        [&] {
            quest = Find<Kesto::Orvane::AchievementItemView>(World().Root(),
                                                             [](const Kesto::Orvane::AchievementItemView& row) {
                                                                 return row.model && row.model->ID == "daily_video_1";
                                                             });
            return quest != nullptr;
        },
        2.0))
        << "the video quest is not listed";
    diamonds = Diamonds();
    // The quest sits low in the list: the player scrolls it up into view first.
    for (int i = 0; i < 6 && quest->btnClaim->WorldRect().y + quest->btnClaim->WorldRect().h > 1650.0f; ++i)
        Drag({540.0f, 1500.0f}, {540.0f, 1100.0f});
    ASSERT_LT(quest->btnClaim->WorldRect().y + quest->btnClaim->WorldRect().h, 1650.0f) << "the list does not scroll";
    TapWidget(*quest->btnClaim);
    EXPECT_TRUE(quest->model->isClaimed);
    EXPECT_EQ(Diamonds(), diamonds + 3);
    TapWidget(*quest->btnClaim);  // not offered again
    EXPECT_EQ(Diamonds(), diamonds + 3);

    // The lucky spin: its first opening spins for free; the claim pays the slice and closes it.
    ASSERT_TRUE(Tap("Home"));
    ASSERT_TRUE(Until([&] { return Screen() == Kesto::Orvane::HomeSceneController::SCENE_NAME; }, 2.0));
    ASSERT_TRUE(TapWhenShown("LuckySpin", 2.0, Kesto::Orvane::HomeSceneController::SCENE_NAME));
    ASSERT_TRUE(Until([&] { return PopupOpen(Kesto::Orvane::WheelManager::SCENE_NAME); }, 2.0)) << "no spin";
    const int wealth = Diamonds() + Lives();
    ASSERT_TRUE(TapWhenShown("SpinFree", 2.0, Kesto::Orvane::WheelManager::SCENE_NAME));
    ASSERT_TRUE(TapWhenShown("Claim", 12.0, Kesto::Orvane::WheelManager::SCENE_NAME)) << "the wheel never stopped";
    ASSERT_TRUE(Until([&] { return !PopupOpen(Kesto::Orvane::WheelManager::SCENE_NAME); }, 2.0));
    EXPECT_GT(Diamonds() + Lives(), wealth) << "the slice paid nothing";

    // A free song played well: its stars lift the player's total past the next song's threshold, and
    // the result screen announces the newly unlocked song.
    // The first song past the open ones opens at a few stars of the player's total.
    std::string nextSong;
    int nextStars = 0;
    for (const auto& song : Kesto::Orvane::GameManager::Instance().StoreData().listAllSongs) {
        if (song->starsToUnlock > 0 && (nextSong.empty() || song->starsToUnlock < nextStars)) {
            nextSong = song->storeID;
            nextStars = song->starsToUnlock;
        }
    }
    ASSERT_LE(nextStars, 3) << nextSong;
    ASSERT_LT(Profile().TotalStars(), nextStars);
    Kesto::Orvane::SongItemView* free = HomeRow([&](const Kesto::Orvane::SongItemView& row) {
        return !row.IsLocked() && row.Model()->pricePrimary == 0 && row.Model()->storeID != bought;
    });
    ASSERT_NE(free, nullptr) << "no free song on the home screen";
    TapWidget(*free->btnPlay);
    StartRun();
    if (HasFatalFailure()) return;
    // Three stars take one pass of the song, up to three and a half minutes.
    ASSERT_TRUE(PlayAlong([] { return Kesto::Orvane::OrvaneGamePlay::Instance()->currentNumStar >= 3; }, 240.0))
        << "three stars never came";
    MissOnPurpose();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(TapWhenShown("FinishGame", 8.0)) << "no continue offer; on " << Screen();
    ASSERT_TRUE(Until([&] { return PopupOpen(Kesto::Orvane::UnlockSongPopupController::SCENE_NAME); }, 12.0))
        << "no song was announced; on " << Screen();
    Seconds(1.0);  // the popup comes in
    auto* announced =
        In<Kesto::Orvane::UnlockSongPopupController>(Kesto::Orvane::UnlockSongPopupController::SCENE_NAME);
    ASSERT_NE(announced, nullptr);
    std::vector<std::string> announcedIds;
    for (const auto* row : announced->listSongItems)
        if (row->Model() && row->GetNode().IsActiveInHierarchy()) announcedIds.push_back(row->Model()->storeID);
    EXPECT_NE(std::find(announcedIds.begin(), announcedIds.end(), nextSong), announcedIds.end()) << nextSong;
    ASSERT_TRUE(Tap("Close", Kesto::Orvane::UnlockSongPopupController::SCENE_NAME));
    ASSERT_TRUE(Until([&] { return IsShown("RetryBtn"); }, 4.0)) << "the result screen is gone; on " << Screen();

    // Again: on the play screen a video theme is unlocked by a video for ten minutes and applied.
    Retry();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Until([&] { return Screen() == "MainGame" && IsShown("BannerThemes", "MainGame"); }, 6.0))
        << "no theme banner; on " << Screen();
    Seconds(0.5);
    ASSERT_TRUE(Tap("BannerThemes", "MainGame"));  // the "new looks" banner opens the carousel
    ThemeItemView* videoTheme = nullptr;
    ASSERT_TRUE(Until(
        [&] {
            videoTheme = Find<ThemeItemView>(World().Root(), [](const ThemeItemView& item) { return item.adsBlock; });
            return videoTheme != nullptr;
        },
        3.0))
        << "no theme needs a video";
    const int themeIndex = videoTheme->themeIndex;
    Engine::Node* adsButton = World().Find(videoTheme->btnAds);
    ASSERT_TRUE(adsButton && adsButton->IsActiveInHierarchy());
    // The carousel opens on the applied theme; a swipe brings the video theme to the middle (a preview
    // only: the applied theme stays), where its video button can be reached.
    const int appliedBefore = ThemeManager::Instance().idTheme;
    Drag({900.0f, 870.0f}, {900.0f - 270.0f * static_cast<float>(themeIndex - appliedBefore), 870.0f});
    Seconds(0.5);
    EXPECT_EQ(ThemeManager::Instance().idTheme, appliedBefore) << "a swipe applied a theme";
    // Its video button plays the video.
    for (int i = 0; i < 3 && !World().FindByName("HouseVideo"); ++i) {
        TapWidget(*adsButton->GetComponent<Ui::Button>());
        Seconds(1.0);
    }
    const std::int64_t unlockedAt = session->clock.UnixSeconds();
    WatchVideoToTheEnd();
    if (HasFatalFailure()) return;
    ThemeManager& themes = ThemeManager::Instance();
    EXPECT_EQ(themes.idTheme, themeIndex);
    EXPECT_NEAR(static_cast<double>(Profile().TimeToLockTheme()), static_cast<double>(unlockedAt + 600), 30.0);
    const std::int64_t themeLock = Profile().TimeToLockTheme();
    Engine::Node* carousel = World().FindByName("ThemeCarousel");
    ASSERT_NE(carousel, nullptr);
    ASSERT_TRUE(TapIn(*carousel, "Close"));
    ASSERT_FALSE(IsShown("ThemeCarousel")) << "the carousel stays open";

    // Lives spent run after run down to none; the last retry offers more lives instead of a run.
    int runs = 0;
    while (Lives() > 0 && runs < 30) {
        if (Screen() != "MainGame") {
            Retry();
            if (HasFatalFailure()) return;
        }
        LoseARun();
        if (HasFatalFailure()) return;
        ++runs;
    }
    EXPECT_EQ(Lives(), 0);
    ASSERT_TRUE(Tap("RetryBtn"));
    ASSERT_TRUE(Until([&] { return PopupOpen(Kesto::Utils::LivesManager::LIVES_POPUP_SCENE); }, 3.0))
        << "no lives, yet no offer of lives; on " << Screen();
    ASSERT_TRUE(Tap("Close", Kesto::Utils::LivesManager::LIVES_POPUP_SCENE));

    // Ten minutes away from the game bring two lives back.
    World().SetApplicationPaused(true);
    session->clock.Advance(600.0);
    World().SetApplicationPaused(false);
    Seconds(0.5);
    EXPECT_EQ(Lives(), 2);

    // Out to the song list, then the settings: the player reads the game in French from now on.
    ASSERT_TRUE(TapWhenShown("HomeBtn", 3.0)) << "on " << Screen();
    ASSERT_TRUE(Until([&] { return Screen() == "SongList"; }, 4.0)) << Screen();
    ASSERT_TRUE(Tap("Settings"));
    ASSERT_TRUE(TapWhenShown("Language", 3.0, "SettingUI"));
    ASSERT_TRUE(TapWhenShown("French", 3.0, "ChooseLanguagePopUp"));
    Seconds(0.5);
    EXPECT_EQ(Ui::Localization::Instance().Language(), "French");

    // What the player has now, and a restart on the same device.
    const int livesKept = Lives();
    const int diamondsKept = Diamonds();
    // A countdown that runs out in the half minute away brings one life back.
    const Kesto::Utils::LivesManager& livesManager = Kesto::Utils::LivesManager::Instance();
    const int livesBack = livesManager.IsCountingDown() && livesManager.SecondsRemaining() <= 30 ? 1 : 0;
    session->game.RequestQuit();
    Runner().Step();
    const std::int64_t closedAt = session->clock.UnixSeconds();
    session.reset();

    Start(closedAt + 30);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Until([&] { return Screen() == Kesto::Orvane::HomeSceneController::SCENE_NAME; }, 3.0))
        << "a returning player starts at home, not on " << Screen();
    EXPECT_EQ(Ui::Localization::Instance().Language(), "French");
    Engine::Node* homeTab = Shown("Home");
    ASSERT_NE(homeTab, nullptr);
    ASSERT_NE(homeTab->GetComponentInChildren<Ui::Label>(), nullptr);
    EXPECT_EQ(homeTab->GetComponentInChildren<Ui::Label>()->Text(), "Accueil") << "the menus speak French";
    EXPECT_EQ(Diamonds(), diamondsKept);
    EXPECT_EQ(Lives(), livesKept + livesBack);
    const std::vector<std::string> ownedAfter = *Profile().ListBoughtSongs();
    EXPECT_NE(std::find(ownedAfter.begin(), ownedAfter.end(), bought), ownedAfter.end());
    EXPECT_EQ(Profile().TimeToLockTheme(), themeLock);
    EXPECT_EQ(World().Settings().GetString(Kesto::Orvane::DailyReward::SETTING), dailyClaim);
    bool claimedKept = false;
    for (const auto& model : Kesto::Orvane::AchievementHelper::Instance().GetListAchievements())
        if (model->ID == "daily_video_1") claimedKept = model->isClaimed;
    EXPECT_TRUE(claimedKept);
    EXPECT_GE(Profile().TotalStars(), 3) << "the stars stay earned, and the songs they unlocked stay open";
    Seconds(3.0);
    EXPECT_FALSE(PopupOpen(Kesto::Orvane::DailyReward::POPUP_SCENE)) << "the same day offers no second reward";
}

}  // namespace

namespace {

// A path on which a player once met a blank screen: first start, the first song missed, the daily reward, the Hot
// song from Home failed at 12, its advert closed, Replay to two stars, the advert and "New songs
// unlocked" closed, then Home on the result screen. The song list must come up, whole and usable.
// How the result screen is left at the end of the path.
enum class Ending { HomeAfterThePopup, HomeWhileThePopupCloses, ReplayThenHome };

class BlankScreenJourney : public Journey, public ::testing::WithParamInterface<Ending> {};

TEST_P(BlankScreenJourney, FromAReplayThroughTheUnlockedSongsToTheSongList) {
    const Ending ending = GetParam();
    Start(MORNING);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(TapWhenShown("Play", 8.0, "WelcomPanel")) << "no welcome panel; on " << Screen();
    StartRun();
    if (HasFatalFailure()) return;
    MissOnPurpose();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Until(
        [&] {
            if (IsShown("FinishGame")) Tap("FinishGame");
            return Screen() == Kesto::Orvane::HomeSceneController::SCENE_NAME;
        },
        15.0))
        << "the first run did not lead home; on " << Screen();

    ASSERT_TRUE(Until([&] { return PopupOpen(Kesto::Orvane::DailyReward::POPUP_SCENE); }, 8.0)) << "no daily reward";
    ASSERT_TRUE(Tap("Claim", Kesto::Orvane::DailyReward::POPUP_SCENE));
    ASSERT_TRUE(Until([&] { return !PopupOpen(Kesto::Orvane::DailyReward::POPUP_SCENE); }, 2.0));

    Kesto::Orvane::SongItemView* hot = HomeRow([](const Kesto::Orvane::SongItemView& row) {
        return !row.IsLocked() && row.Model()->type == Kesto::Orvane::SongItemType::Hot;
    });
    ASSERT_NE(hot, nullptr) << "no Hot song to play on the home screen";
    TapWidget(*hot->btnPlay);
    StartRun();
    if (HasFatalFailure()) return;
    using Kesto::Orvane::Counter;
    ASSERT_TRUE(PlayAlong([] { return Counter::GetQuantity(Counter::KeyScore) >= 12; }, 30.0));
    MissOnPurpose();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(TapWhenShown("FinishGame", 8.0)) << "no continue offer; on " << Screen();
    ASSERT_TRUE(Until([&] { return IsShown("RetryBtn"); }, 10.0)) << "no result screen; on " << Screen();
    CloseInterstitial();

    Retry();
    if (HasFatalFailure()) return;
    StartRun();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PlayAlong([] { return Kesto::Orvane::OrvaneGamePlay::Instance()->currentNumStar >= 2; }, 150.0))
        << "two stars never came";
    MissOnPurpose();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(TapWhenShown("FinishGame", 8.0)) << "no continue offer; on " << Screen();
    ASSERT_TRUE(Until([&] { return IsShown("HomeBtn", "ResultUI"); }, 12.0)) << "no result screen; on " << Screen();
    CloseInterstitial();
    if (Until([&] { return PopupOpen(Kesto::Orvane::UnlockSongPopupController::SCENE_NAME); }, 4.0)) {
        Seconds(1.0);
        ASSERT_TRUE(Tap("Close", Kesto::Orvane::UnlockSongPopupController::SCENE_NAME));
        if (ending != Ending::HomeWhileThePopupCloses) Seconds(1.0);
    }
    if (ending == Ending::ReplayThenHome) {
        ASSERT_TRUE(TapWhenShown("RetryBtn", 6.0, "ResultUI")) << Blocker("RetryBtn");
        Seconds(0.1);
        Tap("HomeBtn", "ResultUI");  // a second tap while the replay is on its way
        ASSERT_TRUE(Until([&] { return Screen() == "MainGame"; }, 6.0)) << "on " << Screen();
        ASSERT_TRUE(Until([&] { return !IsShown("LoadingPanel"); }, 8.0));
        // The run is left through the pause menu's way home: the song list.
        Kesto::Orvane::SceneManager::Instance().OpenScene(ProjectConstants::Scenes::SongList);
    } else {
        ASSERT_TRUE(Until(
            [&] {
                Tap("HomeBtn", "ResultUI");
                return Screen() != "ResultUI";
            },
            6.0))
            << Blocker("HomeBtn");
    }

    // The song list, with its rows, and it answers: its Home tab leads home.
    ASSERT_TRUE(Until([&] { return Screen() == "SongList"; }, 4.0)) << "on " << Screen();
    Seconds(1.0);
    auto* list = World().SceneRoot("SongList");
    ASSERT_NE(list, nullptr);
    EXPECT_NE(Find<Kesto::Orvane::SongItemView>(
                  *list, [](const Kesto::Orvane::SongItemView& row) { return row.Model() != nullptr; }),
              nullptr)
        << "the song list shows no song";
    ASSERT_TRUE(Tap("Home")) << Blocker("Home");
    EXPECT_TRUE(Until([&] { return Screen() == Kesto::Orvane::HomeSceneController::SCENE_NAME; }, 3.0))
        << "on " << Screen();
}

INSTANTIATE_TEST_SUITE_P(Endings, BlankScreenJourney,
                         ::testing::Values(Ending::HomeAfterThePopup, Ending::HomeWhileThePopupCloses,
                                           Ending::ReplayThenHome),
                         [](const ::testing::TestParamInfo<Ending>& testInfo) {
                             switch (testInfo.param) {
                                 case Ending::HomeAfterThePopup: return std::string("HomeAfterThePopup");
                                 case Ending::HomeWhileThePopupCloses: return std::string("HomeWhileThePopupCloses");
                                 case Ending::ReplayThenHome: return std::string("ReplayThenHome");
                             }
                             return std::string("Unknown");
                         });

}  // namespace
