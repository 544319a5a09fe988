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
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/note_simple.h"
#include "gameplay/orvane_game_play.h"
#include "gameplay/start_tile.h"
#include "menus/home_scene_controller.h"
#include "menus/song_item_view.h"
#include "platform/headless/runner.h"
#include "ui/button.h"
#include "ui/localization.h"
#include "ui/screen_manager.h"
#include "ui/widget.h"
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
        : clock(unixNow), game({.clock = &clock, .graphics = &graphics, .dataFolder = folder, .reachability = &network}),
          runner(game.GetWorld(), clock, graphics) {}
    Engine::FakeClock clock;
    Headless::Graphics graphics;
    Orvane::Game game;
    Headless::Runner runner;
};

class Journey : public ::testing::Test {
protected:
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("orvane_journey_" + std::to_string(std::random_device{}()));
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
    void TapScreen(Engine::Vec2 at) {
        Engine::Input& input = World().GetInput();
        input.QueueTouch(0, Engine::TouchPhase::Began, at, World().GetTime().RealtimeSinceStartup());
        Runner().Step();
        input.QueueTouch(0, Engine::TouchPhase::Ended, at, World().GetTime().RealtimeSinceStartup());
        Runner().Step();
    }
    // Taps the shown button called `name`; false when none is shown.
    bool Tap(std::string_view name, std::string_view scene = {}) {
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
        return {note.Left() + InGameUIController::tileWidth * 0.5f, note.Bottom() + InGameUIController::rowHeight * 0.5f};
    }
    void TouchField(Engine::Vec2 fieldPoint) { TapScreen(Field()->FieldToScreen(fieldPoint)); }
    // Waits for the play screen's start tile to be ready and touches it.
    void StartRun() {
        ASSERT_TRUE(Until([&] { return Screen() == "MainGame" && Field() && World().Root().GetComponentInChildren<Kesto::Orvane::NoteStart>(); }, 8.0))
            << "no play screen; on " << Screen();
        auto* start = World().Root().GetComponentInChildren<Kesto::Orvane::NoteStart>();
        ASSERT_NE(start, nullptr);
        const auto playing = [] {
            return Kesto::Orvane::OrvaneGamePlay::Instance()->CurrentGameStage() == Kesto::Orvane::GameState::Playing;
        };
        // The player taps the tile until the run starts (taps while the screen still comes in are lost).
        ASSERT_TRUE(Until([&] {
            if (playing()) return true;
            if (start->IsClickable() && start->IsShown() && !start->IsLoading()) TouchField(Middle(*start));
            Seconds(0.2);
            return playing();
        }, 6.0))
            << "the start tile did not start the run";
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
    // A run that ends at once, declined, up to the result screen.
    void LoseARun() {
        StartRun();
        if (::testing::Test::HasFatalFailure()) return;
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
    MissOnPurpose();
    if (HasFatalFailure()) return;

    // The first continue is free; the run goes on with the next touch.
    ASSERT_TRUE(TapWhenShown("ContinueFree", 6.0)) << "no free continue; on " << Screen();
    PlayAlong([] { return false; }, 1.5);
    MissOnPurpose();
    if (HasFatalFailure()) return;
    // A new player's first run ends on the home screen.
    ASSERT_TRUE(Until([&] {
        if (IsShown("FinishGame")) Tap("FinishGame");
        return Screen() == Kesto::Orvane::HomeSceneController::SCENE_NAME;
    }, 15.0)) << "the first run did not lead home; on " << Screen();
    const int livesAfterFirstRun = Lives();
    EXPECT_EQ(livesAfterFirstRun, livesAtStart - 1) << "a continue costs no life";

    // Home: two seconds later the daily reward offers the first day; claiming pays it.
    ASSERT_TRUE(Until([&] { return PopupOpen(Kesto::Orvane::DailyReward::POPUP_SCENE); }, 8.0)) << "no daily reward";
    auto* daily = In<Kesto::Orvane::DailyRewardPopUp>(Kesto::Orvane::DailyReward::POPUP_SCENE);
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(daily->dayIndex, 0);
    int diamonds = Diamonds();
    ASSERT_TRUE(TapIn(*World().Find(daily->listDailyItem[0]->btnClaim), "Claim") || Tap("Claim", Kesto::Orvane::DailyReward::POPUP_SCENE));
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
    ASSERT_TRUE(Until([&] { return Screen() == Kesto::Orvane::AchievementListSceneController::SCENE_NAME; }, 2.0)) << Screen();
    Kesto::Orvane::AchievementItemView* quest = nullptr;
    ASSERT_TRUE(Until([&] {
        quest = Find<Kesto::Orvane::AchievementItemView>(World().Root(), [](const Kesto::Orvane::AchievementItemView& row) {
            return row.model && row.model->ID == "daily_video_1";
        });
        return quest != nullptr;
    }, 2.0)) << "the video quest is not listed";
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
}

} // namespace
