#include "flow/result_scenes.h"

#include "achievements/achievement_helper.h"
#include "data/game_manager.h"
#include "data/high_score_manager.h"
#include "data/profile_helper.h"
#include "economy/lives_manager.h"
#include "economy/theme_manager.h"
#include "engine/world.h"
#include "flow/continue_popup.h"
#include "flow/main_game_scene_controller.h"
#include "flow/pause_popup.h"
#include "flow/practice.h"
#include "flow/result_scene_controller.h"
#include "flow/result_scene_style.h"
#include "gameplay/ingame_display.h"
#include "gameplay/play_scene.h"
#include "services/analytics_helper.h"
#include "ui/button.h"
#include "ui/labels_at_one_size.h"
#include "ui/panel.h"
#include "ui/right_to_left.h"

namespace Kesto::Orvane {

namespace {

RunLinks PlayFlowRunLinks() {
    RunLinks links;
    links.highScore = [](std::string_view storeID) {
        return HighScoreManager::Instance().GetHighScore(storeID, ScoreType::Score);
    };
    // A practice run keeps nothing: no lives or diamonds from bonus tiles, no achievement counters.
    links.addBonus = [](bool life) {
        if (PracticeMode::Practicing()) return;
        if (life) {
            Utils::LivesManager::Instance().AddLife();
            return;
        }
        ProfileHelper& profile = ProfileHelper::Instance();
        profile.SetCurrentDiamond(profile.CurrentDiamond() + 1);
    };
    links.diamonds = [] { return ProfileHelper::Instance().CurrentDiamond(); };
    links.logAchievement = [](std::string_view key, std::int32_t value) {
        if (PracticeMode::Practicing()) return;
        AchievementHelper::Instance().LogAchievement(key, value);
    };
    links.logItem = [](std::string_view item) { Utils::AnalyticsHelper::Instance().LogClickItem(item); };
    return links;
}

void BuildMainGame(Engine::Node& root, const SingleRunSetup* single) {
    PlaySceneOptions options;
    const auto& level = GameManager::Instance().SessionData().currentLevel;
    if (level && level->songData) {
        options.storeID = level->songData->storeID;
        // The controller below reads the song's tiles across frames (or downloads a served song), so the
        // screen itself reads none.
        options.packaged = false;
    }
    options.links = PlayFlowRunLinks();
    options.logSongStart = [](std::string_view name) { Utils::AnalyticsHelper::Instance().LogSongstart(name); };
    if (single && single->adjust) single->adjust(options);
    ThemeManager::Instance();  // the field wears the applied theme
    PlayScreen& screen = BuildPlayScreen(root, options);
    if (single && single->built) single->built(screen);

    MainGameSceneController& controller = root.AddComponent<MainGameSceneController>();
    controller.gamelogic = screen.gameplay;
    if (single) controller.onSingleRunOver = single->over;
    controller.autoplay = options.autoplay;
    if (screen.display) {
        controller.bannerStart = screen.display->bannerStart;
        controller.bannerThemes = screen.display->bannerThemes;
        if (Banner* themes = screen.display->bannerThemes) {
            // The banner is the button: it shows and hides with it.
            Engine::Node& tap = themes->GetNode().AddChild("Tap");
            Ui::Button& button = tap.AddComponent<Ui::Button>();
            button.size = themes->size;
            button.pressScale = 1.0f;
            controller.themesButton = &button;
        }
    }

    Engine::Node& panel = root.AddChild("LoadingPanel");
    panel.renderLayer = 0;
    panel.SetDrawOrder(20);
    Ui::Sprite& backdrop = ResultStyle::AddBackdrop(panel);
    backdrop.raycastTarget = true;  // the field below takes no touches while the song loads
    controller.lbMessage = &ResultStyle::AddText(panel, "Message", {540.0f, 900.0f}, {900.0f, 200.0f}, "", 54.0f);
    Engine::Node& barNode = panel.AddChild("Progress");
    barNode.transform.position = {540.0f, 1060.0f};
    Ui::ProgressBar& bar = barNode.AddComponent<Ui::ProgressBar>();
    bar.size = {720.0f, 28.0f};
    bar.background.color = ResultStyle::MUTED;
    bar.foreground.color = ResultStyle::PINK;
    controller.progressbar = &bar;
    // In a right-to-left language the bar fills from the right and Back stands at the top right.
    const bool rightToLeft = Ui::RightToLeft();
    if (rightToLeft) bar.foreground.fillOrigin = Ui::FillOrigin::Right;
    controller.backButton = &ResultStyle::AddButton(panel, "Back", {rightToLeft ? 1080.0f - 170.0f : 170.0f, 140.0f},
                                                    {240.0f, 110.0f}, "loading_back", ResultStyle::MUTED);
    controller.loadingPanel = panel.Id();

    // Over the field, below the score: the run waits for the touch that resumes it.
    Engine::Node& hintNode = root.AddChild("TapToContinue");
    hintNode.renderLayer = 0;
    hintNode.SetDrawOrder(15);
    controller.tapToContinue =
        &ResultStyle::AddText(hintNode, "Hint", {540.0f, 1180.0f}, {900.0f, 110.0f}, "", 64.0f, ResultStyle::GOLD);
    controller.tapToContinue->SetKey("ingame_tap_to_continue");
    controller.tapToContinue->GetNode().SetActive(false);

    // How to play: over the field and the loading panel until a tap anywhere, on an opaque backdrop so
    // that neither the loading texts nor the play screen read through between its lines.
    Engine::Node& howTo = root.AddChild("HowToPlay");
    howTo.renderLayer = 0;
    howTo.SetDrawOrder(25);
    ResultStyle::AddBackdrop(howTo);
    ResultStyle::AddText(howTo, "Title", {540.0f, 800.0f}, {900.0f, 130.0f}, "", 80.0f, ResultStyle::GOLD)
        .SetKey("howto_title");
    const char* steps[] = {MainGameSceneController::HOWTO_TAP, "howto_hold", "howto_miss"};
    // The three rules at one size, each with room for two lines at a large text size.
    constexpr float STEP_SIZE = 52.0f;
    Ui::LabelsAtOneSize& rules = howTo.AddComponent<Ui::LabelsAtOneSize>();
    rules.fontSize = STEP_SIZE;
    for (int i = 0; i < 3; ++i) {
        Ui::Label& line =
            ResultStyle::AddText(howTo, std::string("Step") + std::to_string(i + 1),
                                 {540.0f, 975.0f + 180.0f * static_cast<float>(i)}, {900.0f, 170.0f}, "", STEP_SIZE);
        line.wrap = true;
        line.SetKey(steps[i]);
        controller.howToSteps.push_back(&line);
        rules.labels.push_back(&line);
    }
    ResultStyle::AddText(howTo, "Dismiss", {540.0f, 1560.0f}, {900.0f, 100.0f}, "", 48.0f, ResultStyle::PINK)
        .SetKey("howto_dismiss");
    Engine::Node& tapNode = howTo.AddChild("Tap");
    tapNode.transform.position = {540.0f, 960.0f};
    Ui::Button& tap = tapNode.AddComponent<Ui::Button>();
    tap.size = {1080.0f, 1920.0f};
    tap.pressScale = 1.0f;
    controller.howToPlayButton = &tap;
    controller.howToPlay = howTo.Id();
    howTo.SetActive(false);

    Engine::Node& practiceNode = root.AddChild("Practice");
    practiceNode.renderLayer = 0;
    practiceNode.SetDrawOrder(15);
    practiceNode.transform.position = {540.0f, 84.0f};
    const Engine::Vec2 practiceBox{760.0f, 70.0f};
    controller.practiceLabel =
        &ResultStyle::AddText(practiceNode, "PracticeLabel", {}, practiceBox, "", 44.0f, ResultStyle::GOLD);
    controller.practiceLabel->GetNode().SetActive(false);
    // On a dark pill, so a tile passing behind it never hides it.
    LabelBacking& backing = practiceNode.AddComponent<LabelBacking>();
    backing.size = practiceBox;
    backing.label = controller.practiceLabel;
}

}  // namespace

void RegisterResultScenes(Engine::World& world) {
    world.RegisterScene(MainGameSceneController::SCENE_NAME, [](Engine::Node& root) { BuildMainGame(root, nullptr); });
    world.RegisterScene(ContinuePopUpController::SCENE_NAME, &ContinuePopUpController::Build);
    world.RegisterScene(PausePopUpController::SCENE_NAME, &PausePopUpController::Build);
    world.RegisterScene(ResultSceneController::SCENE_NAME, &ResultSceneController::Build);
}

void RegisterSingleRunScene(Engine::World& world, SingleRunSetup setup) {
    world.RegisterScene(MainGameSceneController::SCENE_NAME,
                        [setup = std::move(setup)](Engine::Node& root) { BuildMainGame(root, &setup); });
}

}  // namespace Kesto::Orvane
