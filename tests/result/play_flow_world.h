#pragma once
// A world running the play flow: the game's scene manager with the play screen, the continue offer and
// the result screen registered (other screens are stand-ins), a loaded profile, best scores, the house
// adverts, a switchable network, analytics that keeps what it is sent, and taps through the real input.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/game_manager.h"
#include "data/high_score_manager.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "engine/input.h"
#include "engine/resources.h"
#include "engine/stored_settings.h"
#include "engine/web.h"
#include "engine/world.h"
#include "flow/flow_scenes.h"
#include "flow/orvane_scene_manager.h"
#include "flow/result_scenes.h"
#include "flow/scene_manager.h"
#include "gameplay/game_state.h"
#include "services/ad_helper.h"
#include "services/adverts.h"
#include "services/analytics_helper.h"
#include "services/house_ads.h"
#include "song/save_binary_song_data_system.h"
#include "ui/localization.h"
#include "ui/ui_input.h"
#include "tests/support/fetched_adverts.h"
#include "tests/support/widget_tap.h"
#include "ui/widget.h"

namespace PlayFlow {

// The flag is public so a test can go offline or online in the middle of a run; the world holds a
// pointer to this object, so the next query sees the change.
class Network final : public Engine::IReachability {
public:
    bool IsReachable() override { return online; }
    bool online = true;
};

struct SentEvent {
    std::string name;
    Engine::Json::Value parameters;
};

// Writes into a vector owned by the fixture, because the backend itself is handed over to
// AnalyticsHelper and the tests still need to read what arrived.
class KeptEvents final : public Kesto::Utils::IAnalyticsBackend {
public:
    explicit KeptEvents(std::vector<SentEvent>& out) : events(out) {}
    void SendEvent(std::string_view name, const Engine::Json::Value& parameters) override {
        // The name comes as a view, so it is copied into a string that stays valid after the call.
        events.push_back({std::string(name), parameters});
    }
    void Flush() override {}

private:
    std::vector<SentEvent>& events;
};

class StandIn final : public Ui::SceneController {};

class PlayFlowWorld : public ::testing::Test {
protected:
    // `clock`: the world's time source (null: its own fake clock, stepped 1/60 s a frame).
    explicit PlayFlowWorld(Engine::IClock* clock = nullptr) : world(Options(clock)) {
        auto& package =
            world.PersistentRoot().AddChild("ScreenManager").AddComponent<Kesto::Orvane::OrvaneSceneManager>();
        package.popupFadeSeconds = 0.0f;
        Kesto::Orvane::RegisterFlowScenes(world);
        Kesto::Orvane::RegisterResultScenes(world);
        for (const char* name : {"SplashScreen", "WelcomPanel", "MainMenu", "HomeUI", "SongList", "SettingUI",
                                 "AchievementListUI", "LivesPopup", "SongUnlockedPopup"})
            world.RegisterScene(name, [](Engine::Node& root) { root.AddComponent<StandIn>(); });
        Kesto::Utils::AnalyticsHelper::Instance().SetBackend(std::make_unique<KeptEvents>(events));
        Kesto::Utils::MessageBus::Instance().Initialize();
        Ui::UiInput::Instance();
        Manager().configs = std::make_shared<Kesto::Orvane::GameConfigModel>();
        Kesto::Orvane::ProfileHelper::Instance().InitializeUserData();
        Kesto::Orvane::HighScoreManager::Instance().Initialize();
        Ui::Localization::Instance().LoadCsv("Key,English\nresult_highscore,Best\n");
        Nav().Initialize();
        Kesto::Orvane::Counter::Clear();
        StepFrames(1);
    }
    ~PlayFlowWorld() override { Kesto::Orvane::Counter::Clear(); }

    Engine::WorldOptions Options(Engine::IClock* clock) {
        Engine::WorldOptions options;
        options.clock = clock;
        options.reachability = &network;
        return options;
    }

    Kesto::Orvane::SceneManager& Nav() { return Kesto::Orvane::SceneManager::Instance(); }
    Ui::ScreenManager& Package() { return Ui::ScreenManager::Instance(); }
    Kesto::Orvane::GameManager& Manager() { return Kesto::Orvane::GameManager::Instance(); }
    Kesto::Orvane::ProfileHelper& Profile() { return Kesto::Orvane::ProfileHelper::Instance(); }
    Kesto::Orvane::HighScoreManager& Scores() { return Kesto::Orvane::HighScoreManager::Instance(); }
    Kesto::Utils::HouseAds& House() { return *Kesto::Utils::Advertisements::Instance().House(); }

    void StepFrames(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step();
    }
    // Counts 60 steps to a second and rounds to the nearest frame: 0.45 s gives 27 steps.
    void StepSeconds(double seconds) { StepFrames(static_cast<int>(seconds * 60.0 + 0.5)); }

    // The player's lives and diamonds; the rest of the profile (best scores included) stays.
    void SetWallet(int lives, int diamonds) {
        Profile().SetCurrentLife(lives);
        Profile().SetCurrentDiamond(diamonds);
    }
    void FinishFirstRun() { world.Settings().SetInt(Kesto::Utils::AdHelper::WELCOME_PANEL_SETTING, 1); }
    // The fallback of -1 lets a test tell a setting that was never written from a stored one.
    int WelcomePanel() { return world.Settings().GetInt(Kesto::Utils::AdHelper::WELCOME_PANEL_SETTING, -1); }

    // Makes a packaged song the current level, with its catalogue entry as the tile set records it.
    std::shared_ptr<Kesto::Orvane::SongDataModel> ChoosePackagedSong(const std::string& storeID) {
        Engine::Resources& resources = world.GetResources();
        auto tiles = Kesto::Orvane::SaveBinarySongDataSystem::LoadTileDataFromResource(
            storeID, [&resources](const std::string& path) { return resources.LoadText(path); });
        EXPECT_TRUE(tiles && tiles->songDataModel) << storeID;
        // Copies the song so that a test's changes stay out of the loaded tile set. The returned
        // pointer is also the one in the current level, so a price set afterwards reaches the
        // screens.
        auto song = std::make_shared<Kesto::Orvane::SongDataModel>(*tiles->songDataModel);
        ChooseSong(song);
        return song;
    }
    void ChooseSong(std::shared_ptr<Kesto::Orvane::SongDataModel> song) {
        auto level = std::make_shared<Kesto::Orvane::LevelDataModel>();
        level->songData = std::move(song);
        Manager().SessionData().currentLevel = level;
    }
    // The run's totals as the run controller leaves them.
    static void SetRun(int score, int starTotal) {
        // Clearing first keeps totals left by an earlier run out of the new ones.
        Kesto::Orvane::Counter::Clear();
        Kesto::Orvane::Counter::Count(Kesto::Orvane::Counter::KeyScore, score);
        Kesto::Orvane::Counter::Count(Kesto::Orvane::Counter::KeyStar, starTotal);
    }

    void Tap(const Ui::Widget& widget) { Testing::TapWidget(world, widget); }

    // Gives null when the scene is not open or holds no such component, so callers check the
    // result before using it.
    template <typename T>
    T* ControllerIn(const char* scene) {
        Engine::Node* root = world.SceneRoot(scene);
        return root ? root->GetComponentInChildren<T>() : nullptr;
    }
    // Looks the node up by id on each call, so a node that no longer exists counts as inactive
    // instead of leaving a stale pointer.
    bool Active(Engine::NodeId id) {
        Engine::Node* node = world.Find(id);
        return node && node->IsActiveInHierarchy();
    }
    // The items of the "Click" events sent so far.
    std::vector<std::string> Clicks() const {
        std::vector<std::string> items;
        for (const SentEvent& e : events)
            if (e.name == "Click") items.push_back(e.parameters.value("item", std::string()));
        return items;
    }
    // Searches all clicks since the test began, not just the latest tap.
    bool Clicked(const std::string& item) const {
        for (const std::string& i : Clicks())
            if (i == item) return true;
        return false;
    }

    // The adverts come over the network, as from a mediation layer, instead of from the house: offline
    // no video can be offered.
    void AdvertsOverTheNetwork() { Kesto::Utils::Advertisements::Instance().SetSdk(fetched); }

    Network network;
    Testing::FetchedAdverts fetched;
    std::vector<SentEvent> events;
    Engine::World world;
};

}  // namespace PlayFlow
