#include "gameplay/play_scene.h"

#include <algorithm>
#include <optional>

#include "ui/theme_look.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/touch_area.h"
#include "gameplay/backgrounds.h"
#include "gameplay/field_contrast.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/ingame_display.h"
#include "gameplay/orvane_game_play.h"
#include "gameplay/packaged_song.h"
#include "gameplay/particles.h"
#include "gameplay/run_feedback.h"
#include "gameplay/start_tile.h"
#include "gameplay/touch_bot.h"
#include "ui/accessibility.h"
#include "ui/ui_input.h"

namespace Kesto::Orvane {
namespace {

using Engine::Vec2;

template <typename T>
T& AddWidget(Engine::Node& parent, const char* name, Vec2 position) {
    Engine::Node& node = parent.AddChild(name);
    node.transform.position = position;
    return node.AddComponent<T>();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
void PlayDisplay::ShowScore(std::int32_t total, bool pop) {
    score->SetScore(total);
    if (pop) score->Play();
}

void PlayDisplay::HideRecords() {
    StopRoutine(hideRecords);
    for (RecordView* view : {recordviewCrowns, recordviewStars}) {
        view->ShowNumRecord(0, true);
        view->SetVisible(false, 0.0f);
    }
}

void PlayDisplay::ShowRecordProgress(std::int32_t k) {
    // The stars are shown while they are being earned, the crowns after them: a reached star is never
    // left unseen.
    if (k <= 3) {
        recordviewCrowns->SetVisible(false, 0.0f);
        recordviewStars->SetVisible(true, RECORD_FADE_SECONDS);
        recordviewStars->ShowNumRecord(std::max(k, 0), false);
    } else {
        recordviewStars->SetVisible(false, 0.0f);
        recordviewCrowns->SetVisible(true, RECORD_FADE_SECONDS);
        recordviewCrowns->ShowNumRecord(k - 3, true);
    }
    StopRoutine(hideRecords);
    hideRecords = StartRoutine(HideRecordsLater(RECORD_SHOWN_SECONDS));
}

Engine::Routine PlayDisplay::HideRecordsLater(float seconds) {
    co_await Engine::Wait{seconds};
    for (RecordView* view : {recordviewCrowns, recordviewStars})
        if (view->IsShown()) view->SetVisible(false, RECORD_FADE_SECONDS);
}

void PlayDisplay::SetBackground(int index) { background->SetBackground(index); }

void PlayDisplay::SetBubbles(bool on, int limit) {
    particleBubble->SetEmitting(on, limit);
    if (!on) particleBubble->Clear();
}

void PlayDisplay::SetSnow(bool on) {
    particleSnow->SetEmitting(on);
    if (!on) particleSnow->Clear();
}

void PlayDisplay::SetSongInfo(const std::string& title, std::int32_t highScore) {
    infoTile->SetSongInfo(title, highScore);
}

void PlayDisplay::ShowBanners(bool shown) {
    // The song card belongs with the banners: it shows before the run and clears the field once it runs.
    for (Banner* banner : {bannerStart, bannerThemes}) {
        if (shown)
            banner->Show();
        else
            banner->Hide();
    }
    btnListen->GetNode().SetActive(shown);
    Engine::Node& card = infoTile->GetNode();
    if (shown) {
        card.SetActive(true);
        card.alpha = 1.0f;
    } else if (card.IsActiveSelf()) {
        Engine::World* world = &GetWorld();
        const Engine::NodeId id = card.Id();
        world->Tweens().Fade(card, 0.0f, 0.3f).OnComplete([world, id] {
            if (Engine::Node* n = world->Find(id)) n->SetActive(false);
        });
    }
}

void PlayDisplay::ShowStopAutoPlay(bool shown) { btnStopAutoPlay->GetNode().SetActive(shown); }

void PlayDisplay::ShowEndlessLabel(float seconds) { endlessLabel->Play(seconds); }

void PlayDisplay::PlayDiamondEffect(Engine::Vec2 scenePosition) { diamonds->PlayEffect(scenePosition); }

// ---------------------------------------------------------------------------------------------------
void PlayScreen::Start() {
    if (!tileSet) return;
    gameplay->Initialize();
    gameplay->SetLevelData(level);
    gameplay->SetTilesData(tileSet.get());
    gameplay->PrepareNewGame();
    field->gameStarted = true;  // touches reach the field from now on
    if (options.autoplay) field->PlayAutoGame();
}

PlayScreen& BuildPlayScreen(Engine::Node& root, const PlaySceneOptions& options) {
    Engine::World& world = root.GetWorld();
    PlayScreenArt::Instance();
    Ui::UiInput::Instance();        // the stop button takes its touches even where no screen manager runs
    Ui::Accessibility::Instance();  // the field asks for the player's switches on every frame

    // The background camera: the UI camera's view, drawn before everything else.
    Engine::Camera& backgroundCamera = world.Camera(BACKGROUND_LAYER);
    backgroundCamera.yUp = false;
    backgroundCamera.position = {540.0f, 960.0f};
    backgroundCamera.orthographicSize = 960.0f;
    backgroundCamera.depth = -2;

    Engine::Node& screenNode = root.AddChild("PlayScreen");
    PlayScreen& screen = screenNode.AddComponent<PlayScreen>();
    screen.options = options;

    Engine::Node& backgroundNode = root.AddChild("Background");
    backgroundNode.renderLayer = BACKGROUND_LAYER;
    backgroundNode.SetDrawOrder(-10);
    PlayBackground& background = backgroundNode.AddComponent<PlayBackground>();
    ParticleField& bubbles = AddWidget<ParticleField>(backgroundNode, "ParticleBubble", {});
    bubbles.kind = ParticleKind::Bubble;
    bubbles.spawnPerSecond = 8.0f;
    ParticleField& snow = AddWidget<ParticleField>(backgroundNode, "ParticleSnow", {});
    snow.kind = ParticleKind::Snow;
    snow.spawnPerSecond = 14.0f;

    // The note field and its start tile, then the run controller that drives them.
    Engine::Node& fieldNode = root.AddChild("NoteField");
    InGameUIController& field = fieldNode.AddComponent<InGameUIController>();
    world.Camera(InGameUIController::NOTE_LAYER).depth = -1;
    // The high-contrast field: plain and dark below the tiles, over the theme's background.
    Engine::Node& contrastNode = fieldNode.AddChild("ContrastBackdrop");
    contrastNode.SetDrawOrder(-1);
    contrastNode.AddComponent<FieldContrastBackdrop>().field = &field;
    Engine::Node& startNode = root.AddChild(NoteStart::NODE_NAME);
    Engine::TouchArea& startArea = startNode.AddComponent<Engine::TouchArea>();
    startArea.size = {InGameUIController::tileWidth, InGameUIController::rowHeight};
    startArea.offset = {InGameUIController::tileWidth * 0.5f, InGameUIController::rowHeight * 0.5f};
    NoteStart& start = startNode.AddComponent<NoteStart>();
    start.logSongStart = options.logSongStart;
    field.SetStartTile(&start);

    Engine::Node& gameplayNode = root.AddChild("GamePlay");
    OrvaneGamePlay& gameplay = gameplayNode.AddComponent<OrvaneGamePlay>();
    gameplay.field = &field;
    gameplay.links = options.links;
    if (!gameplay.links.highScore) {
        const std::int32_t best = options.highScore;
        gameplay.links.highScore = [best](std::string_view) { return best; };
    }

    if (options.bot) {
        // After the run controller on its node: it sees the field as this frame's logic left it.
        TouchBot& bot = gameplayNode.AddComponent<TouchBot>();
        bot.gameplay = &gameplay;
        bot.field = &field;
        bot.missAfter = options.botMissAfter;
        screen.bot = &bot;
    }

    // Displays on the UI layer, above the field.
    Engine::Node& hud = root.AddChild("Hud");
    hud.renderLayer = 0;
    hud.SetDrawOrder(10);
    PlayDisplay& display = hud.AddComponent<PlayDisplay>();
    display.background = &background;
    display.particleBubble = &bubbles;
    display.particleSnow = &snow;
    display.infoTile = &AddWidget<InfoTile>(hud, "InfoTile", {540.0f, 520.0f});
    display.bannerThemes = &AddWidget<Banner>(hud, "BannerThemes", {540.0f, 700.0f});
    display.bannerThemes->SetText("ingame_banner_themes", "New looks in Themes");
    display.bannerThemes->color = {0.56f, 0.36f, 1.0f, 1.0f};
    display.bannerThemes->Resize({640.0f, 96.0f});
    // Above the row over the start tile: the first tile a player must play stays in full view under it.
    display.bannerStart = &AddWidget<Banner>(hud, "BannerStart", {540.0f, 900.0f});
    display.bannerStart->SetText("ingame_banner_start", "Tap START to play");
    display.score = &AddWidget<ScoreDisplay>(hud, "ScoreDisplay", {540.0f, 190.0f});
    display.recordviewStars = &AddWidget<RecordView>(hud, "RecordStars", {540.0f, 345.0f});
    display.recordviewStars->Build(3, false);
    display.recordviewCrowns = &AddWidget<RecordView>(hud, "RecordCrowns", {540.0f, 345.0f});
    display.recordviewCrowns->Build(3, true);
    display.endlessLabel = &AddWidget<EndlessLabel>(hud, "EndlessLabel", {540.0f, 800.0f});
    display.diamonds = &AddWidget<DiamondEffectController>(hud, "DiamondEffect", {540.0f, 960.0f});
    display.diamonds->playerDiamonds = options.links.diamonds;
    display.btnListen = &AddWidget<ListenButton>(hud, "BtnListen", {540.0f, 360.0f});
    display.btnListen->GetNode().SetActive(false);
    display.btnStopAutoPlay = &AddWidget<StopAutoPlayButton>(hud, "BtnStopAutoPlay", {110.0f, 130.0f});
    display.btnStopAutoPlay->GetNode().SetActive(false);
    Banner& locked = AddWidget<Banner>(hud, "ThemeLocked", {540.0f, 1000.0f});
    locked.SetText("ingame_theme_locked", "Unlock this theme to play it");
    locked.color = {0.12f, 0.08f, 0.26f, 1.0f};
    locked.GetNode().SetActive(false);
    if (Ui::ThemeLook* themes = Ui::ThemeLook::Current()) themes->themelb = locked.GetNode().Id();

    RunFeedback& feedback = AddWidget<RunFeedback>(hud, "RunFeedback", {});
    feedback.gameplay = &gameplay;
    feedback.field = &field;

    gameplay.display = &display;
    OrvaneGamePlay* gameplayPtr = &gameplay;
    screen.stopSubscription =
        display.btnStopAutoPlay->onClick.Subscribe([gameplayPtr] { gameplayPtr->StopAutoPlay(); });

    InGameUIController* fieldPtr = &field;
    screen.listenSubscription = display.btnListen->onClick.Subscribe([gameplayPtr, fieldPtr] {
        if (gameplayPtr->CurrentGameStage() == GameState::Initialized) fieldPtr->PlayAutoGame();
    });

    screen.gameplay = &gameplay;
    screen.field = &field;
    screen.startTile = &start;
    screen.display = &display;

    // The song: its packaged tile set with the catalogue's record of it.
    if (!options.packaged) return screen;
    std::optional<PackagedSong> song = LoadPackagedSong(world.GetResources(), options.storeID);
    if (!song) {
        Engine::Log::Error("Play screen: no packaged song " + options.storeID);
        return screen;
    }
    screen.level = song->level;
    screen.tileSet = song->tileSet;
    return screen;
}

void RegisterPlayScene(Engine::World& world, PlaySceneOptions options) {
    world.RegisterScene(PLAY_SCENE, [options](Engine::Node& root) { BuildPlayScreen(root, options); });
}

}  // namespace Kesto::Orvane
