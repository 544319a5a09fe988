#include <chrono>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "audio/capturing_audio_plugin.h"
#include "startup/game_initializer.h"
#include "data/game_manager.h"
#include "startup/game_services.h"
#include "data/profile_helper.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/graphics.h"
#include "tests/data_profile/data_test_support.h"
#include "ui/reference_font.h"
#include "ui/screen_manager.h"

namespace {

using namespace Kesto::Orvane;
namespace fs = std::filesystem;
using DataTest::StoredProfile;
using DataTest::TempFolder;
using Engine::LogCapture;
using Engine::LogLevel;

// A game world with the menu scenes registered empty, so the way into the menus can be watched.
struct StartedGame {
    explicit StartedGame(const fs::path& dataFolder, const fs::path& assetsRoot = {})
        : world(DataTest::OptionsFor(dataFolder, assetsRoot)) {
        audio.loaded = true;
        world.Services().Register<Kesto::Utils::IAudioPlugin>(&audio);
        initializer = &InstallGameServices(world);
        initializer->systemLanguage = "English";
        for (const char* scene : {SplashScreenController::MAIN_MENU_SCENE, SplashScreenController::WELCOME_PANEL_SCENE,
                                  SplashScreenController::HOME_SCENE})
            world.RegisterScene(scene, [](Engine::Node&) {});
    }
    // Steps 1/60 s frames until the menus are entered (or 10 s pass); the real time that took.
    std::chrono::duration<double, std::milli> RunUntilEntered() {
        const auto started = std::chrono::steady_clock::now();
        for (int frame = 0; frame < 600 && !initializer->EnteredAfter(); ++frame) world.Step(1.0f / 60.0f);
        for (int frame = 0; frame < 3; ++frame) world.Step(1.0f / 60.0f);  // the screens load at the frame's end
        return std::chrono::steady_clock::now() - started;
    }
    ~StartedGame() { world.Services().Unregister<Kesto::Utils::IAudioPlugin>(&audio); }
    Kesto::Utils::CapturingAudioPlugin audio;
    Engine::World world;
    GameInitializer* initializer = nullptr;
};

TEST(Startup, AFirstStartEntersTheWelcomePanelAfterTheFixedWaits) {
    TempFolder temp;
    StartedGame game(temp.Path());
    LogCapture log;
    const auto work = game.RunUntilEntered();
    GameInitializer& initializer = *game.initializer;
    ASSERT_TRUE(initializer.EnteredAfter());
    EXPECT_GE(*initializer.EnteredAfter(), 1.2 - 1e-6);
    EXPECT_LT(*initializer.EnteredAfter(), 1.3);
    EXPECT_TRUE(initializer.AllStepsDone());
    EXPECT_EQ(Ui::ScreenManager::Instance().CurrentScreen(), SplashScreenController::WELCOME_PANEL_SCENE);
    EXPECT_TRUE(Ui::ScreenManager::Instance().IsMenuLoaded());

    GameManager& manager = GameManager::Instance();
    EXPECT_EQ(manager.GameConfigs().configVersion, 1) << "the packaged configuration";
    EXPECT_EQ(manager.VersionsData().store, 1);
    EXPECT_FALSE(manager.StoreData().listAllSongs.empty());
    EXPECT_EQ(manager.StoreData().version, 1);
    ASSERT_NE(manager.sessionData, nullptr);
    EXPECT_EQ(manager.CurrentFontResource(), "Fonts/fontDefault");
    EXPECT_EQ(ProfileHelper::Instance().CurrentLife(), 20);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "User Consent Not Set"));
    std::optional<std::string> state = DataTest::ReadFile(temp / GameManager::GAME_STATE_DATA_FILE);
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, "{\"numStart\":1,\"lastPlaySongID\":\"\"}");
    std::printf("start-up: menus entered after %.3f s of game time; %.1f ms of real work over the frames\n",
                *initializer.EnteredAfter(), work.count());
}

TEST(Startup, TheWaitsKeepToTheirScheduleWhenFramesEndThemLate) {
    // Long frames that land past every wait's end: the overshoot of one wait must not add to the next.
    for (const float frame : {0.07f, 0.11f, 0.13f}) {
        SCOPED_TRACE("frames of " + std::to_string(frame) + " s");
        TempFolder temp;
        StartedGame game(temp.Path());
        for (int step = 0; step < 100 && !game.initializer->EnteredAfter(); ++step) game.world.Step(frame);
        ASSERT_TRUE(game.initializer->EnteredAfter());
        EXPECT_GE(*game.initializer->EnteredAfter(), 1.2 - 1e-6);
        EXPECT_LT(*game.initializer->EnteredAfter(), 1.2 + 2 * frame + 1e-6)
            << "a frame or two after the 1.2 s schedule";
    }
}

TEST(Startup, AReturningPlayerGoesHomeWithTheSavedProfileAndTheStartCounted) {
    TempFolder temp;
    {
        StartedGame game(temp.Path());
        game.RunUntilEntered();
        ProfileHelper::Instance().SetCurrentDiamond(31);
        game.world.Settings().SetInt(SplashScreenController::WELCOME_PANEL_SETTING, 1);
        game.world.RequestQuit();
    }
    const int savedVersion = StoredProfile(temp / GameManager::USER_DATA_FILE)->dataVersion;
    StartedGame game(temp.Path());
    game.RunUntilEntered();
    EXPECT_EQ(Ui::ScreenManager::Instance().CurrentScreen(), SplashScreenController::HOME_SCENE);
    EXPECT_EQ(GameManager::Instance().GameData().numStart, 2);
    EXPECT_EQ(ProfileHelper::Instance().CurrentDiamond(), 31);
    EXPECT_EQ(ProfileHelper::Instance().RawUserData()->dataVersion, savedVersion);
}

TEST(Startup, TheGamesNavigationTakesOverWhenItIsHookedIn) {
    TempFolder temp;
    Kesto::Utils::CapturingAudioPlugin audio;
    audio.loaded = true;
    Engine::World world(DataTest::OptionsFor(temp.Path()));
    world.Services().Register<Kesto::Utils::IAudioPlugin>(&audio);
    std::vector<std::string> calls;
    StartupHooks hooks;
    hooks.initializeTweens = [&] { calls.push_back("tweens"); };
    hooks.initializeSceneManager = [&] { calls.push_back("navigation"); };
    hooks.initializeAnalytics = [&](std::int32_t numStart) {
        calls.push_back("analytics " + std::to_string(numStart));
    };
    hooks.initializeAdvertising = [&] { calls.push_back("adverts"); };
    hooks.initializeLives = [&] { calls.push_back("lives"); };
    hooks.enterMenus = [&](const std::string& first) { calls.push_back("menus " + first); };
    world.Settings().SetInt(GameInitializer::USER_CONSENT_SETTING, 1);
    GameInitializer& initializer = InstallGameServices(world, hooks);
    for (int frame = 0; frame < 120; ++frame) world.Step(1.0f / 60.0f);
    world.Services().Unregister<Kesto::Utils::IAudioPlugin>(&audio);
    ASSERT_TRUE(initializer.EnteredAfter());
    EXPECT_EQ(calls, (std::vector<std::string>{"tweens", "navigation", "adverts", "analytics 1", "lives",
                                               "menus WelcomPanel"}));
    EXPECT_EQ(Ui::ScreenManager::TryInstance(), nullptr) << "the bare package is left to the game's navigation";
}

TEST(Startup, TheMenusWaitForTheAudioToBeReady) {
    TempFolder temp;
    StartedGame game(temp.Path());
    game.audio.loaded = false;
    for (int frame = 0; frame < 120; ++frame) game.world.Step(1.0f / 60.0f);
    EXPECT_TRUE(game.initializer->AllStepsDone());
    EXPECT_FALSE(game.initializer->EnteredAfter());
    EXPECT_EQ(Ui::ScreenManager::Instance().CurrentScreen(), "");
    game.audio.loaded = true;
    game.RunUntilEntered();
    ASSERT_TRUE(game.initializer->EnteredAfter());
    EXPECT_GT(*game.initializer->EnteredAfter(), 2.0);
    EXPECT_LT(*game.initializer->EnteredAfter(), 2.0 + 0.2 + 1e-6) << "seen at the next audio poll";
    EXPECT_EQ(Ui::ScreenManager::Instance().CurrentScreen(), SplashScreenController::WELCOME_PANEL_SCENE);
}

TEST(Startup, MissingMenuScenesAreReportedAndDoNotStopTheSequence) {
    TempFolder temp;
    Kesto::Utils::CapturingAudioPlugin audio;
    audio.loaded = true;
    Engine::World world(DataTest::OptionsFor(temp.Path()));
    world.Services().Register<Kesto::Utils::IAudioPlugin>(&audio);
    GameInitializer& initializer = InstallGameServices(world);
    LogCapture log;
    for (int frame = 0; frame < 120; ++frame) world.Step(1.0f / 60.0f);
    world.Services().Unregister<Kesto::Utils::IAudioPlugin>(&audio);
    ASSERT_TRUE(initializer.EnteredAfter());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "MainMenu"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "WelcomPanel"));
}

// With nothing packaged every step falls back and completes: defaults, an empty catalogue, no table.
TEST(Startup, AnEmptyPackageStillReachesTheMenus) {
    TempFolder temp;
    TempFolder emptyAssets;
    StartedGame game(temp.Path(), emptyAssets.Path());
    LogCapture log;
    game.RunUntilEntered();
    ASSERT_TRUE(game.initializer->EnteredAfter());
    EXPECT_LT(*game.initializer->EnteredAfter(), 1.3);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Error : Could not load localization data"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Can't load Game font from resource"));
    GameManager& manager = GameManager::Instance();
    EXPECT_EQ(manager.GameConfigs().configVersion, 0);
    EXPECT_EQ(manager.GameConfigs().maxLifeGuestUser, 20);
    EXPECT_TRUE(manager.StoreData().listAllSongs.empty());
    EXPECT_EQ(ProfileHelper::Instance().CurrentDiamond(), 20);
    EXPECT_EQ(Ui::ScreenManager::Instance().CurrentScreen(), SplashScreenController::WELCOME_PANEL_SCENE);
}

// Language choice from the device language and the stored choice.
TEST(Startup, TheLanguageComesFromTheStoredChoiceOrTheDeviceWhenTheConfigurationListsIt) {
    struct Case {
        const char* device;
        const char* cached;  // null: never stored
        const char* font;
        const char* storedAfter;  // null: nothing stored
    } cases[] = {
        {"German", nullptr, "Fonts/fontDefault", "German"},
        {"Vietnamese", nullptr, "Fonts/fontDefault", nullptr},
        {"French", "Korean", "Fonts/fontKorean", "Korean"},
        {"Japanese", nullptr, "Fonts/fontJapanese", "Japanese"},
        {"Arabic", nullptr, "Fonts/fontArabic", "Arabic"},
        {"Chinese", "", "Fonts/fontChinese", "Chinese"},  // an empty stored choice counts as none
        {"", nullptr, "Fonts/fontDefault", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        TempFolder temp;
        Engine::World world(DataTest::OptionsFor(temp.Path()));
        if (c.cached) world.Settings().SetString(GameInitializer::CACHE_LANGUAGE_SETTING, c.cached);
        GameManager::Instance().LoadGameConfigDataFromLocal();
        GameInitializer& initializer = world.PersistentRoot().AddChild("Init").AddComponent<GameInitializer>();
        initializer.systemLanguage = c.device;
        initializer.LoadLanguageConfig();
        EXPECT_EQ(GameManager::Instance().CurrentFontResource(), c.font);
        if (c.storedAfter) {
            EXPECT_EQ(world.Settings().GetString(GameInitializer::CACHE_LANGUAGE_SETTING), c.storedAfter);
            Engine::StoredSettings reread(temp.Path());
            EXPECT_EQ(reread.GetString(GameInitializer::CACHE_LANGUAGE_SETTING), c.storedAfter) << "saved at once";
        } else {
            EXPECT_EQ(world.Settings().GetString(GameInitializer::CACHE_LANGUAGE_SETTING, "unset"),
                      c.cached ? c.cached : "unset");
        }
    }
}

TEST(Startup, AMissingFontIsReportedAndLeavesTheFontInPlace) {
    TempFolder temp;
    TempFolder emptyAssets;
    Engine::World world(DataTest::OptionsFor(temp.Path(), emptyAssets.Path()));
    GameManager& manager = GameManager::Instance();
    struct Case {
        const char* language;
        const char* message;
    } cases[] = {
        {"Arabic", "Can't load Arabic font from resource"},     {"Chinese", "Can't load Chinese font from resource"},
        {"Japanese", "Can't load Japanese font from resource"}, {"Korean", "Can't load Korean font from resource"},
        {"English", "Can't load Game font from resource"},      {"Klingon", "Can't load Game font from resource"}};
    for (const Case& c : cases) {
        LogCapture log;
        manager.SetupGameFont(c.language);
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << c.language;
        EXPECT_EQ(manager.CurrentFontResource(), "") << c.language;
    }
}

// Records the fonts the game asks for; each load answers a new id.
class FontRecorder final : public Engine::IGraphics {
public:
    Engine::TextureInfo LoadTexture(const fs::path&) override { return {}; }
    Engine::TextureInfo CreateTexture(int, int, const std::uint8_t*) override { return {}; }
    Engine::FontId LoadFont(const fs::path& file, int faceIndex) override {
        loads.push_back(file.filename().string() + "#" + std::to_string(faceIndex));
        return static_cast<Engine::FontId>(loads.size());
    }
    void SetDefaultFont(Engine::FontId) override {}
    Engine::Vec2 MeasureText(Engine::FontId, float, std::string_view, float) override { return {}; }
    void Render(const Engine::DrawList&) override {}
    std::vector<std::string> loads;
};

TEST(Startup, TheChosenNotoFaceBecomesTheReferenceFontAndIsLoadedOnce) {
    TempFolder temp;
    FontRecorder graphics;
    Engine::WorldOptions options = DataTest::OptionsFor(temp.Path());
    options.graphics = &graphics;
    Engine::World world(options);
    GameManager& manager = GameManager::Instance();
    struct Case {
        const char* language;
        const char* face;
    } cases[] = {{"Japanese", "NotoSansCJK-Regular.ttc#0"},
                 {"Korean", "NotoSansCJK-Regular.ttc#1"},
                 {"Chinese", "NotoSansCJK-Regular.ttc#2"},
                 {"Arabic", "NotoSansArabic-Regular.ttf#0"},
                 {"Russian", "NotoSans-Regular.ttf#0"}};
    for (const Case& c : cases) {
        manager.SetupGameFont(c.language);
        ASSERT_FALSE(graphics.loads.empty());
        EXPECT_EQ(graphics.loads.back(), c.face) << c.language;
        EXPECT_EQ(Ui::ReferenceFont::Instance().Current(), graphics.loads.size()) << c.language;
    }
    manager.SetupGameFont("Japanese");
    EXPECT_EQ(graphics.loads.size(), 5u) << "a font already loaded is reused";
    EXPECT_EQ(Ui::ReferenceFont::Instance().Current(), 1u);
}

TEST(Startup, FontsAndLocaleNamesMapByLanguage) {
    struct FontCase {
        const char* language;
        const char* font;
    } fonts[] = {
        {"English", "Fonts/fontDefault"}, {"Russian", "Fonts/fontDefault"},    {"Indonesian", "Fonts/fontDefault"},
        {"Arabic", "Fonts/fontArabic"},   {"Chinese", "Fonts/fontChinese"},    {"Japanese", "Fonts/fontJapanese"},
        {"Korean", "Fonts/fontKorean"},   {"Vietnamese", "Fonts/fontDefault"}, {"", "Fonts/fontDefault"}};
    for (const FontCase& c : fonts) EXPECT_EQ(GameManager::FontResourceFor(c.language), c.font) << c.language;

    struct LocaleCase {
        const char* locale;
        const char* language;
    } locales[] = {{"de_DE.UTF-8", "German"},
                   {"pt_BR", "Portuguese"},
                   {"zh_CN.UTF-8", "Chinese"},
                   {"EN_us", "English"},
                   {"ja", "Japanese"},
                   {"vi_VN", "Vietnamese"},
                   {"C", ""},
                   {"POSIX", ""},
                   {"C.UTF-8", ""},
                   {"xx_YY", ""},
                   {"", ""}};
    for (const LocaleCase& c : locales) EXPECT_EQ(LanguageFromLocale(c.locale), c.language) << c.locale;
}

}  // namespace
