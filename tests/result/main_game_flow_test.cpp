// The play screen around a run: starting a packaged song, refusing a missing or outdated one, the
// choice between the continue offer and ending the game, the first-run ending, the commands handed by
// navigation, and the song import's loading states.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "economy/theme_carousel.h"
#include "economy/theme_item_view.h"
#include "economy/theme_manager.h"
#include "engine/log.h"
#include "flow/main_game_scene_controller.h"
#include "flow/pause_popup.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/ingame_display.h"
#include "gameplay/orvane_game_play.h"
#include "gameplay/run_feedback.h"
#include "song/song_json.h"
#include "tests/result/play_flow_world.h"
#include "ui/accessibility.h"
#include "ui/button.h"
#include "ui/localization.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/sprite.h"

namespace {

using Kesto::Orvane::MainGameSceneController;
using Kesto::Orvane::ScoreType;
using State = MainGameSceneController::UIState;
using ProjectConstants::Scenes;

class PlayScreenFlow : public PlayFlow::PlayFlowWorld {
protected:
    PlayScreenFlow() {
        FinishFirstRun();
        SetWallet(5, 0);
    }

    MainGameSceneController& OpenPlayScreen(double seconds) {
        Nav().OpenScene(Scenes::MainGame);
        StepSeconds(seconds);
        MainGameSceneController* game = ControllerIn<MainGameSceneController>("MainGame");
        EXPECT_NE(game, nullptr);
        return *game;
    }
    bool LoadingShown(const MainGameSceneController& game) { return Active(game.loadingPanel); }
    bool ProgressShown(const MainGameSceneController& game) { return game.progressbar->GetNode().IsActiveSelf(); }
};

TEST_F(PlayScreenFlow, PackagedSongStartsARunThatCostsOneLife) {
    ChoosePackagedSong("fur_elise");
    MainGameSceneController& game = OpenPlayScreen(0.45);  // 0.3 s navigation delay, then shown
    EXPECT_EQ(game.currentState, State::Downloading);
    EXPECT_TRUE(LoadingShown(game));
    EXPECT_EQ(Profile().CurrentLife(), 5);
    StepSeconds(0.4);
    EXPECT_EQ(game.currentState, State::TransitioningToGamePlay);
    EXPECT_EQ(Profile().CurrentLife(), 4);
    EXPECT_TRUE(game.NoteField()->gameStarted);
    ASSERT_NE(game.gamelogic->listTilesData, nullptr);
    EXPECT_FALSE(game.gamelogic->listTilesData->empty());
    EXPECT_TRUE(LoadingShown(game));
    StepSeconds(1.05);
    EXPECT_FALSE(LoadingShown(game));

    // A late second start changes nothing.
    game.StartNewGame();
    EXPECT_EQ(Profile().CurrentLife(), 4);
}

TEST_F(PlayScreenFlow, AReplayFromTheResultScreenStartsAtOnceOnTheTilesStillInPlace) {
    ChoosePackagedSong("fur_elise");
    MainGameSceneController& first = OpenPlayScreen(1.0);
    ASSERT_EQ(first.currentState, State::TransitioningToGamePlay);
    const auto* tiles = first.gamelogic->listTilesData.get();
    first.QuitRun();
    StepSeconds(0.5);
    ASSERT_EQ(Package().CurrentScreen(), "ResultUI");
    const int lives = Profile().CurrentLife();

    // The result screen's replay: the play screen comes after the navigation's 0.3 s and starts its run
    // in the frame it is shown, on the same tiles.
    Nav().OpenScene(Scenes::MainGame, Ui::SceneData(std::string("replay")));
    StepSeconds(0.3);
    StepFrames(2);
    MainGameSceneController* replay = ControllerIn<MainGameSceneController>("MainGame");
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->currentState, State::TransitioningToGamePlay);
    EXPECT_EQ(replay->gamelogic->listTilesData.get(), tiles);
    EXPECT_EQ(Profile().CurrentLife(), lives - 1);
    EXPECT_TRUE(LoadingShown(*replay));  // for the 1 s after the start, as after any start
    EXPECT_EQ(replay->progressbar->Value(), 1.0f) << "the song is ready";
    StepSeconds(1.05);
    EXPECT_FALSE(LoadingShown(*replay));

    // Another screen in between: the tiles went with it, and the same song is read again.
    Nav().OpenScene(Scenes::SongList);
    StepSeconds(0.2);
    MainGameSceneController& again = OpenPlayScreen(0.45);
    EXPECT_EQ(again.currentState, State::Downloading);
    StepSeconds(0.4);
    EXPECT_EQ(again.currentState, State::TransitioningToGamePlay);
    EXPECT_NE(again.gamelogic->listTilesData.get(), tiles);
}

TEST_F(PlayScreenFlow, MissingOrOutdatedTileSetsSendThePlayerBackWithoutCharging) {
    struct Case {
        const char* name;
        std::string storeID;
        int versionShift;
        std::string logged;
    };
    const Case cases[] = {
        {"not packaged", "no_such_song", 0, "tileData null"},
        {"other version", "fur_elise", 1, "tileData version  >> "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.storeID == "fur_elise") {
            ChoosePackagedSong(c.storeID)->version += c.versionShift;
        } else {
            auto song = std::make_shared<Kesto::Orvane::SongDataModel>();
            song->storeID = c.storeID;
            ChooseSong(song);
        }
        Engine::LogCapture log;
        MainGameSceneController& game = OpenPlayScreen(1.0);
        EXPECT_EQ(game.currentState, State::Downloading);
        StepSeconds(1.2);  // 2.2 s: the player still sees the loading panel
        EXPECT_EQ(Package().CurrentScreen(), "MainGame");
        StepSeconds(0.6);
        EXPECT_EQ(Package().CurrentScreen(), "SongList");
        EXPECT_EQ(Profile().CurrentLife(), 5);
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, c.logged));
    }
}

TEST_F(PlayScreenFlow, RunEndOffersAContinueOnlyWhenOneIsPossible) {
    struct Case {
        const char* name;
        bool listening;
        int continuesTaken;
        int lives;  // after the run took its own
        bool online;
        int diamonds;
        bool offer;
    };
    // The house adverts play offline too: the network counts only for adverts that come over it.
    const Case cases[] = {
        {"online", false, 0, 1, true, 0, true},
        {"offline, house adverts", false, 1, 1, false, 0, true},
        {"fetched adverts, offline with diamonds for the price", false, 1, 1, false, 4, true},
        {"fetched adverts, offline and short of the price", false, 1, 1, false, 3, false},
        {"listening mode", true, 0, 1, true, 99, false},
        {"every continue taken", false, 3, 1, true, 99, false},
        {"no life left", false, 0, 0, true, 99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.name).starts_with("fetched")) AdvertsOverTheNetwork();
        ChoosePackagedSong("fur_elise");
        SetWallet(c.lives + 1, c.diamonds);
        MainGameSceneController& game = OpenPlayScreen(1.2);
        ASSERT_EQ(game.currentState, State::TransitioningToGamePlay);
        network.online = c.online;
        game.gamelogic->isListenThisSong = c.listening;
        game.gamelogic->numContinue = c.continuesTaken;
        SetRun(40, 1);
        game.gamelogic->ProcessGameOverEvent();
        const bool fieldStarted = game.NoteField()->gameStarted;  // the screen goes away when the game ends
        StepFrames(3);
        EXPECT_EQ(world.SceneRoot("ContinuePopup") != nullptr, c.offer);
        EXPECT_EQ(fieldStarted, c.offer || c.listening);
        if (c.offer) {
            EXPECT_FALSE(game.NoteField()->canTouch);
            Nav().CloseScene();
            StepFrames(2);
        } else if (c.listening) {
            // Nothing is recorded: the song waits on its start tile to be played.
            StepFrames(2);
            EXPECT_EQ(Package().CurrentScreen(), "MainGame");
            EXPECT_EQ(game.gamelogic->CurrentGameStage(), Kesto::Orvane::GameState::Initialized);
            EXPECT_FALSE(game.gamelogic->isListenThisSong);
        } else {
            StepFrames(2);
            EXPECT_EQ(Package().CurrentScreen(), "ResultUI");
        }
        Nav().OpenScene(Scenes::SongList);
        StepSeconds(0.5);
        network.online = true;
    }
}

TEST_F(PlayScreenFlow, FirstRunEndsAtHomeWithItsResultsSavedAndTheNextShowsTheResultScreen) {
    world.Settings().DeleteKey(Kesto::Utils::AdHelper::WELCOME_PANEL_SETTING);
    AdvertsOverTheNetwork();
    network.online = false;  // no continue: straight to the end
    const auto song = ChoosePackagedSong("fur_elise");
    MainGameSceneController& first = OpenPlayScreen(1.2);
    EXPECT_EQ(Profile().CurrentLife(), 4);
    SetRun(0, 0);
    first.gamelogic->ProcessGameOverEvent();
    StepFrames(3);
    EXPECT_EQ(Package().CurrentScreen(), "HomeUI");
    EXPECT_EQ(WelcomePanel(), 1);
    EXPECT_EQ(Profile().CurrentLife(), 5);  // nothing scored: the life comes back
    EXPECT_EQ(Manager().GameData().lastPlaySongID, song->storeID);

    MainGameSceneController& second = OpenPlayScreen(1.2);
    SetRun(321, 5);
    second.gamelogic->ProcessGameOverEvent();
    StepFrames(3);
    EXPECT_EQ(Package().CurrentScreen(), "ResultUI");
    EXPECT_EQ(Scores().GetHighScore(song->storeID, ScoreType::Score), 321);
    EXPECT_EQ(Scores().GetHighScore(song->storeID, ScoreType::Star), 3);
    EXPECT_EQ(Scores().GetHighScore(song->storeID, ScoreType::Crown), 2);
    EXPECT_EQ(Profile().CurrentLife(), 4);
}

TEST_F(PlayScreenFlow, FirstRunEndingStoresTheBestResultsInOrder) {
    world.Settings().DeleteKey(Kesto::Utils::AdHelper::WELCOME_PANEL_SETTING);
    AdvertsOverTheNetwork();
    network.online = false;
    const auto song = ChoosePackagedSong("fur_elise");
    Profile().ListHighScore()->push_back({900, 1, 0, song->storeID});
    MainGameSceneController& game = OpenPlayScreen(1.2);
    SetRun(500, 6);  // no new best score: the better stars and crowns are not kept
    game.gamelogic->ProcessGameOverEvent();
    StepFrames(3);
    EXPECT_EQ(Package().CurrentScreen(), "HomeUI");
    EXPECT_EQ(Scores().GetHighScore(song->storeID, ScoreType::Score), 900);
    EXPECT_EQ(Scores().GetHighScore(song->storeID, ScoreType::Star), 1);
    EXPECT_EQ(Scores().GetHighScore(song->storeID, ScoreType::Crown), 0);
    EXPECT_EQ(Profile().CurrentLife(), 4);
}

TEST_F(PlayScreenFlow, ContinueCommandResumesAsAfterAPauseAndEndsEmpty) {
    ChoosePackagedSong("fur_elise");
    MainGameSceneController& game = OpenPlayScreen(1.2);
    game.OnSet(Ui::SceneData(std::string("continue please")));
    EXPECT_TRUE(game.command.empty());
    EXPECT_EQ(game.gamelogic->numContinue, 0);  // a pause's resume is not a paid continue
    StepSeconds(0.6);
    EXPECT_EQ(game.gamelogic->CurrentGameStage(), Kesto::Orvane::GameState::Continue);
}

TEST_F(PlayScreenFlow, ASongThatCannotBeReadIsReportedThenTheListComesBack) {
    auto song = std::make_shared<Kesto::Orvane::SongDataModel>();
    song->storeID = "served";
    song->name = "Served";
    song->version = 1;
    song->songURL = "Songs/served.mid";
    ChooseSong(song);
    MainGameSceneController& game = OpenPlayScreen(0.45);
    Engine::LogCapture log;
    // The file arrived but lacks its two tracks.
    game.OnSongParsed(false, nullptr);
    EXPECT_EQ(game.currentState, State::DownloadError);
    EXPECT_TRUE(game.lbMessage->GetNode().IsActiveSelf());
    EXPECT_EQ(game.lbMessage->Key(), "loading_download_error");
    StepSeconds(MainGameSceneController::ERROR_SHOWN_SECONDS - 0.5);
    EXPECT_EQ(Package().CurrentScreen(), "MainGame");
    StepSeconds(1.5);
    EXPECT_EQ(Package().CurrentScreen(), "SongList");
    EXPECT_EQ(Profile().CurrentLife(), 5);  // no run, no life
}

TEST_F(PlayScreenFlow, SongImportShowsItsProgressAndErrorsAndStartsWhenThePreparationEnds) {
    ChoosePackagedSong("fur_elise");
    MainGameSceneController& game = OpenPlayScreen(0.45);

    game.OnSongDownloading(0.4f);
    EXPECT_FLOAT_EQ(game.progressbar->Value(), 0.4f);
    game.OnSongDownloadError("offline");
    EXPECT_EQ(game.currentState, State::DownloadError);
    EXPECT_FALSE(ProgressShown(game));
    EXPECT_TRUE(game.lbMessage->GetNode().IsActiveSelf());
    EXPECT_EQ(game.lbMessage->Key(), "loading_download_error");

    Nav().OpenScene(Scenes::SongList);
    StepSeconds(0.5);
    auto song = std::make_shared<Kesto::Orvane::SongDataModel>();
    song->storeID = "imported";
    song->name = "Imported";
    song->version = 1;
    song->tickPerTile = 96;
    ChooseSong(song);
    MainGameSceneController& imported = OpenPlayScreen(0.35);
    auto parsed = std::make_shared<Kesto::Orvane::LevelDataModel>();
    parsed->BPM = 120.0f;
    parsed->tickPerQuarterNote = 96;
    parsed->denominator = 2;
    parsed->noteData = std::make_shared<NoteList>();
    parsed->playbackData = std::make_shared<NoteList>();
    for (int i = 40; i >= 0; --i) {  // out of order on purpose
        const NoteData note{0.5f * i, 60 + i % 12, 0.25f, 96, 96 * i, 0.8f};
        parsed->noteData->push_back(note);
        parsed->playbackData->push_back(note);
    }
    imported.OnSongParsed(false, parsed);
    EXPECT_NE(imported.currentState, State::ParsingLevelData);
    imported.OnSongParsed(true, parsed);
    EXPECT_EQ(imported.currentState, State::ParsingLevelData);
    EXPECT_TRUE(ProgressShown(imported));
    EXPECT_TRUE(std::is_sorted(imported.levelData->noteData->begin(), imported.levelData->noteData->end(),
                               [](const auto& a, const auto& b) { return a.timeAppear < b.timeAppear; }));
    EXPECT_EQ(Manager().SessionData().currentLevel, imported.levelData);
    const int lives = Profile().CurrentLife();
    StepSeconds(1.0);
    EXPECT_EQ(imported.currentState, State::TransitioningToGamePlay);
    EXPECT_FLOAT_EQ(imported.progressbar->Value(), 1.0f);
    EXPECT_EQ(Profile().CurrentLife(), lives - 1);
}

TEST_F(PlayScreenFlow, ThemeBannerOpensTheCarouselAndALockedPreviewKeepsTheRunWaiting) {
    ChoosePackagedSong("fur_elise");
    MainGameSceneController& game = OpenPlayScreen(1.2);
    StepSeconds(1.1);  // the loading panel has gone
    ASSERT_TRUE(game.bannerThemes->GetNode().IsActiveInHierarchy());
    Tap(*game.themesButton);
    StepFrames(40);  // the strip settles on the applied theme
    ASSERT_TRUE(game.IsThemeCarouselOpen());
    Engine::Node* carouselNode = world.Find(game.themeCarousel);
    EXPECT_EQ(carouselNode->Parent(), world.SceneRoot("MainGame"));  // over the play screen
    game.OpenThemes();                                               // a second tap opens no second carousel
    StepFrames(1);
    const auto& children = world.SceneRoot("MainGame")->Children();
    const auto carousels =
        std::count_if(children.begin(), children.end(), [](const auto& c) { return c->Name() == "ThemeCarousel"; });
    EXPECT_EQ(carousels, 1);

    // A theme that needs a video, only previewed: the start tile refuses.
    ThemeManager& themes = ThemeManager::Instance();
    int shown = -1;  // the theme the play field last switched to
    const Engine::Subscription watch = themes.OnThemeChange.Subscribe([&shown](int index) { shown = index; });
    ThemeCarousel& carousel = *carouselNode->GetComponent<ThemeCarousel>();
    carousel.ItemForTheme(5)->SelectTheme();
    StepFrames(40);
    EXPECT_EQ(shown, 5);
    ASSERT_TRUE(themes.IsPreviewedThemeLocked());
    game.NoteField()->StartTile()->Press(nullptr);
    StepFrames(2);
    EXPECT_EQ(game.gamelogic->CurrentGameStage(), Kesto::Orvane::GameState::Initialized);
    EXPECT_TRUE(themes.IsThemeLockedLabelShown());

    // Closed on the locked preview, the carousel no longer holds the start back: the field returns to
    // the applied theme, so the locked one is not played for free.
    const int applied = themes.idTheme;
    ASSERT_NE(applied, 5);
    carouselNode->Destroy();
    StepFrames(2);
    EXPECT_FALSE(game.IsThemeCarouselOpen());
    EXPECT_EQ(shown, applied);
    EXPECT_TRUE(themes.isThemeUnlock);

    // Opened again with a free theme applied by its Select button: the same touch starts the run.
    Tap(*game.themesButton);
    StepFrames(40);
    ThemeCarousel& again = *world.Find(game.themeCarousel)->GetComponent<ThemeCarousel>();
    again.ItemForTheme(1)->ApplyTheme();
    StepFrames(40);
    ASSERT_FALSE(themes.IsPreviewedThemeLocked());
    EXPECT_EQ(themes.idTheme, 1);
    game.NoteField()->StartTile()->Press(nullptr);
    StepFrames(2);
    EXPECT_EQ(game.gamelogic->CurrentGameStage(), Kesto::Orvane::GameState::Playing);
}

}  // namespace

TEST_F(PlayScreenFlow, ANewPlayerSeesHowToPlayUntilATapAndAReturningOneDoesNot) {
    world.Settings().DeleteKey(Kesto::Utils::AdHelper::WELCOME_PANEL_SETTING);
    ChoosePackagedSong("fur_elise");
    MainGameSceneController& first = OpenPlayScreen(1.2);
    ASSERT_TRUE(first.IsHowToPlayShown());
    // Nothing of the loading panel or the play screen reads through between its lines.
    const Ui::Sprite* backdrop = world.Find(first.howToPlay)->GetComponentInChildren<Ui::Sprite>();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_FLOAT_EQ(backdrop->look.color.a, 1.0f);
    EXPECT_GE(backdrop->size.x, 1080.0f);
    EXPECT_GE(backdrop->size.y, 1920.0f);
    StepSeconds(1.0);
    EXPECT_TRUE(first.IsHowToPlayShown()) << "it waits for the player";
    Tap(*first.howToPlayButton);
    EXPECT_FALSE(first.IsHowToPlayShown());
    EXPECT_EQ(first.gamelogic->CurrentGameStage(), Kesto::Orvane::GameState::Initialized) << "the tap starts nothing";

    Nav().OpenScene(Scenes::SongList);
    StepSeconds(0.5);
    FinishFirstRun();
    MainGameSceneController& later = OpenPlayScreen(1.2);
    EXPECT_FALSE(later.IsHowToPlayShown());
}

TEST_F(PlayScreenFlow, HowToPlayNamesTheTilesAsTheFieldDrawsThem) {
    Ui::Localization::Instance().LoadCsv(
        "Key,English\nhowto_tap,Tap the black tiles\nhowto_tap_contrast,Tap the white tiles\n");
    ChoosePackagedSong("fur_elise");
    for (const bool contrast : {false, true}) {
        SCOPED_TRACE(contrast ? "high-contrast field" : "theme's field");
        Ui::Accessibility::SetHighContrast(contrast);
        world.Settings().DeleteKey(Kesto::Utils::AdHelper::WELCOME_PANEL_SETTING);
        MainGameSceneController& game = OpenPlayScreen(1.2);
        ASSERT_TRUE(game.IsHowToPlayShown());
        EXPECT_EQ(game.howToSteps.front()->Text(), contrast ? "Tap the white tiles" : "Tap the black tiles");
        Nav().OpenScene(Scenes::SongList);
        StepSeconds(0.5);
    }
}

TEST_F(PlayScreenFlow, TheStartHintLeavesTheFirstTileInView) {
    ChoosePackagedSong("fur_elise");
    MainGameSceneController& game = OpenPlayScreen(1.2);
    ASSERT_NE(game.bannerStart, nullptr);
    ASSERT_TRUE(game.bannerStart->GetNode().IsActiveInHierarchy());
    // The first tile to play sits in the row above the start tile, the two lowest rows of the screen.
    const Engine::Rect hint = game.bannerStart->WorldRect();
    const float firstRowTop = 1920.0f - 2.0f * Kesto::Orvane::InGameUIController::rowHeight;
    EXPECT_LE(hint.y + hint.h, firstRowTop) << "the hint covers the first tile";
    EXPECT_GE(hint.y, 0.0f);
}

TEST_F(PlayScreenFlow, TheProgressMarkStandsClearOfTheDiamondCounter) {
    ChoosePackagedSong("fur_elise");
    OpenPlayScreen(1.2);
    const auto* diamonds = Kesto::Orvane::DiamondEffectController::Instance();
    ASSERT_NE(diamonds, nullptr);
    const Engine::Rect counter = diamonds->CounterRect();
    const Engine::Rect mark = Kesto::Orvane::RunFeedback::MarkRect();
    ASSERT_GT(counter.w, 0.0f);
    const bool apart = mark.x + mark.w < counter.x || counter.x + counter.w < mark.x || mark.y + mark.h < counter.y ||
                       counter.y + counter.h < mark.y;
    EXPECT_TRUE(apart) << "the star at the bar's end touches the diamond counter";
}

namespace {

// Escape as the player presses it: down one frame, up the next.
void PressBack(Engine::World& world) {
    const double t = world.GetTime().RealtimeSinceStartup();
    world.GetInput().QueueKey(Engine::Key::Escape, true, t);
    world.Step();
    world.GetInput().QueueKey(Engine::Key::Escape, false, t + 1.0 / 60.0);
    world.Step();
}

TEST_F(PlayScreenFlow, BackBeforeTheStartTileLeavesForTheSongListAndDuringTheRunPauses) {
    struct Case {
        const char* name;
        double shownFor;  // seconds after the play screen was asked for
        bool touchStart;
        const char* screenAfter;
        bool paused;
    };
    const Case cases[] = {
        {"while the song loads", 0.45, false, "SongList", false},
        {"on the start tile", 2.4, false, "SongList", false},
        {"in the run", 2.4, true, "MainGame", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChoosePackagedSong("fur_elise");
        MainGameSceneController& game = OpenPlayScreen(c.shownFor);
        if (c.touchStart) {
            game.NoteField()->StartTile()->Press(nullptr);
            StepFrames(2);
            ASSERT_EQ(game.gamelogic->CurrentGameStage(), Kesto::Orvane::GameState::Playing);
        }
        PressBack(world);
        StepSeconds(0.3);
        EXPECT_EQ(Package().CurrentScreen(), c.screenAfter);
        EXPECT_EQ(world.SceneRoot(Kesto::Orvane::PausePopUpController::SCENE_NAME) != nullptr, c.paused)
            << "nothing to pause before the start";
        if (c.paused) Nav().CloseScene();
        Nav().OpenScene(Scenes::SongList);
        StepSeconds(0.5);
    }
}

TEST_F(PlayScreenFlow, BackClosesTheThemeCarouselBeforeItLeaves) {
    ChoosePackagedSong("fur_elise");
    MainGameSceneController& game = OpenPlayScreen(2.4);
    Tap(*game.themesButton);
    StepFrames(10);
    ASSERT_TRUE(game.IsThemeCarouselOpen());
    PressBack(world);
    StepFrames(2);
    EXPECT_FALSE(game.IsThemeCarouselOpen());
    EXPECT_EQ(Package().CurrentScreen(), "MainGame");
    PressBack(world);
    StepSeconds(0.3);
    EXPECT_EQ(Package().CurrentScreen(), "SongList");
}

}  // namespace

namespace {

TEST_F(PlayScreenFlow, TheDiamondCounterShowsThePlayersDiamonds) {
    SetWallet(5, 37);
    ChoosePackagedSong("fur_elise");
    OpenPlayScreen(2.4);
    auto* counter = ControllerIn<Kesto::Orvane::DiamondEffectController>("MainGame");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->Count(), 37);
    Profile().SetCurrentDiamond(12);
    StepFrames(2);
    EXPECT_EQ(counter->Count(), 12);
}

// A clock that moves on a millisecond each time it is read, so the song's reading spends its budget a
// few dozen tiles in, as on a slow device.
class TickingClock final : public Engine::IClock {
public:
    double Realtime() const override { return now += 0.001; }
    std::int64_t UnixSeconds() const override { return 1767225600; }

private:
    mutable double now = 0.0;
};

struct WithTickingClock {
    TickingClock clock;
};

class SlicedSongFlow : private WithTickingClock, public PlayFlow::PlayFlowWorld {
protected:
    SlicedSongFlow() : PlayFlowWorld(&clock) {
        FinishFirstRun();
        SetWallet(5, 0);
    }
};

// The song's tiles are read a slice a frame while the loading panel shows the share read so far; the
// run then holds every tile of the set.
TEST_F(SlicedSongFlow, APackagedSongIsReadAcrossFramesWithItsProgressShown) {
    const auto song = ChoosePackagedSong("can_can");
    Engine::Resources& resources = world.GetResources();
    const auto whole = Kesto::Orvane::SaveBinarySongDataSystem::LoadTileDataFromResource(
        "can_can", [&resources](const std::string& path) { return resources.LoadText(path); });
    ASSERT_TRUE(whole);
    Nav().OpenScene(Scenes::MainGame);
    MainGameSceneController* game = nullptr;
    std::vector<float> shown;
    for (int frame = 0; frame < 20000; ++frame) {
        StepFrames(1);
        if (!game) game = ControllerIn<MainGameSceneController>("MainGame");
        if (!game) continue;
        if (game->currentState == State::TransitioningToGamePlay) break;
        const float value = game->progressbar->Value();
        if (value > 0.0f && value < 1.0f && (shown.empty() || shown.back() != value)) shown.push_back(value);
    }
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->currentState, State::TransitioningToGamePlay);
    EXPECT_GE(shown.size(), 3u);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    // The run writes each tile's score as it generates it; everything else is the set as read in one piece.
    const auto& tiles = game->gamelogic->listTilesData;
    ASSERT_NE(tiles, nullptr);
    ASSERT_EQ(tiles->size(), whole->titledata->size());
    int differing = 0;
    for (std::size_t i = 0; i < tiles->size(); ++i) {
        Kesto::Orvane::TileData tile = (*tiles)[i];
        tile.score = (*whole->titledata)[i].score;
        if (Engine::Json::WriteRecord(tile) != Engine::Json::WriteRecord((*whole->titledata)[i])) ++differing;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(Profile().CurrentLife(), 4);
    EXPECT_EQ(game->gamelogic->currentLevelData->songData, song);
}

}  // namespace
