#include "gameplay/run_feedback.h"

#include <algorithm>
#include <cmath>

#include "audio/midi_player.h"
#include "engine/camera.h"
#include "engine/draw_context.h"
#include "engine/world.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/ingame_display.h"
#include "gameplay/note_simple.h"
#include "gameplay/orvane_game_play.h"
#include "ui/accessibility.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/theme_look.h"

namespace Kesto::Orvane {

namespace {

using Engine::Color;
using Engine::Vec2;

constexpr Color TRACK{1.0f, 1.0f, 1.0f, 0.3f};
constexpr Color BED{0.05f, 0.04f, 0.14f, 0.55f};
constexpr Color SHADOW{0.0f, 0.0f, 0.0f, 0.7f};
constexpr Color WHITE{1.0f, 1.0f, 1.0f, 1.0f};

bool Running(GameState state) {
    return state == GameState::Playing || state == GameState::AutoPlay || state == GameState::Continue ||
           state == GameState::Paused;
}

}  // namespace

Color RunFeedback::ThemeColor(ThemeDecoration decoration) {
    switch (decoration) {
        case ThemeDecoration::Cat: return {1.0f, 0.6f, 0.3f, 1.0f};       // orange
        case ThemeDecoration::Unicorn: return {0.95f, 0.6f, 1.0f, 1.0f};  // orchid
        case ThemeDecoration::Space: return {0.37f, 0.9f, 1.0f, 1.0f};    // cyan
        case ThemeDecoration::Snow: return {0.8f, 0.93f, 1.0f, 1.0f};     // frost
        case ThemeDecoration::Notes:
        case ThemeDecoration::None: break;
    }
    return {1.0f, 0.36f, 0.55f, 1.0f};  // pink
}

void RunFeedback::Start() {
    if (field) wrongSubscription = field->onWrongTouch.Subscribe([this](Vec2) { OnWrongTouch(); });
    LoadText();
    languageSubscription =
        Ui::Localization::Instance().languageChanged.Subscribe([this](const std::string&) { LoadText(); });
}

void RunFeedback::LoadText() { comboWord = LocalizedText("ingame_combo", "Combo"); }

void RunFeedback::OnDisable() {
    // The field is left where it belongs.
    if (shakeLeft > 0.0f && field) field->NoteCamera().position.x = shakeBaseX;
    shakeLeft = 0.0f;
    shakeOffset = 0.0f;
}

void RunFeedback::Update(float deltaTime) {
    for (Burst& burst : bursts)
        if (burst.age >= 0.0f) {
            burst.age += deltaTime;
            if (burst.age >= BURST_SECONDS) burst.age = -1.0f;
        }
    comboPop = std::max(0.0f, comboPop - deltaTime);
    WatchTiles();
    WatchRun(deltaTime);
    Shake(deltaTime);
}

void RunFeedback::WatchTiles() {
    if (!field) return;
    for (const NoteSimple* note : field->ActiveNotes()) {
        const bool now = note->GetFinish();
        bool& was = finished[note];
        if (now && !was) {
            // The played tile's lowest row, kept on the screen (a long tile's start may have left it).
            Vec2 at = field->FieldToScreen({note->Left() + InGameUIController::tileWidth * 0.5f,
                                            note->Bottom() + InGameUIController::rowHeight * 0.5f});
            at.y = std::clamp(at.y, 120.0f, 1800.0f);
            AddBurst(at);
        }
        was = now;
    }
}

void RunFeedback::WatchRun(float /*deltaTime*/) {
    if (!gameplay) return;
    const GameState state = gameplay->CurrentGameStage();
    const std::int32_t consumed = gameplay->numTileConsumed;
    if (consumed < lastConsumed || state == GameState::Initialized) comboBase = consumed;  // a new run
    if (state == GameState::GameOver && lastState != GameState::GameOver) comboBase = consumed;
    // The listening mode plays the song by itself: it earns nothing, so nothing counts or fills.
    const bool listening = state == GameState::AutoPlay || gameplay->isListenThisSong;
    if (listening) comboBase = consumed;
    const std::int32_t before = combo;
    combo = std::max(0, consumed - comboBase);
    if (combo > before && combo >= COMBO_SHOWN_FROM && !Ui::Accessibility::ReduceFlashing()) comboPop = 0.15f;
    lastConsumed = consumed;
    lastState = state;

    barShown = !listening && (Running(state) || state == GameState::GameOver);
    const std::int32_t k = std::clamp(gameplay->currentNumStar, 0, 6);
    towardCrown = k >= 3;
    if (k >= 6) {
        progress = 1.0f;
        return;
    }
    const std::int32_t from = k == 0 ? 0 : gameplay->starRecords[k - 1];
    const std::int32_t to = gameplay->starRecords[k];
    progress =
        to > from ? std::clamp(static_cast<float>(consumed - from) / static_cast<float>(to - from), 0.0f, 1.0f) : 0.0f;
}

Engine::Rect RunFeedback::MarkRect() {
    const float x = 540.0f + BAR_SIZE.x * 0.5f + MARK_GAP;
    return {x - MARK_SIZE * 0.5f, BAR_Y - MARK_SIZE * 0.5f, MARK_SIZE, MARK_SIZE};
}

void RunFeedback::OnWrongTouch() {
    Utils::MidiPlayer::Instance().PlayPianoNote(InGameUIController::PIANO_NOTE_GAME_OVER + WRONG_NOTE_CLASH, 0.8f);
    if (Ui::Accessibility::ReduceFlashing() || !field) return;
    if (shakeLeft <= 0.0f) shakeBaseX = field->NoteCamera().position.x;
    shakeLeft = SHAKE_SECONDS;
}

void RunFeedback::Shake(float deltaTime) {
    if (shakeLeft <= 0.0f || !field) return;
    shakeLeft = std::max(0.0f, shakeLeft - deltaTime);
    Engine::Camera& camera = field->NoteCamera();
    if (shakeLeft <= 0.0f) {
        shakeOffset = 0.0f;
        camera.position.x = shakeBaseX;
        return;
    }
    // A few quick swings that die away.
    const float t = SHAKE_SECONDS - shakeLeft;
    shakeOffset = SHAKE_SCENE_UNITS * (shakeLeft / SHAKE_SECONDS) * std::sin(t * 2.0f * 3.14159265f * 18.0f);
    camera.position.x = shakeBaseX + shakeOffset;
}

void RunFeedback::AddBurst(Vec2 at) {
    Burst* slot = &bursts[0];
    for (Burst& burst : bursts) {
        if (burst.age < 0.0f) {
            slot = &burst;
            break;
        }
        if (burst.age > slot->age) slot = &burst;  // all busy: the oldest gives way
    }
    slot->at = at;
    slot->age = 0.0f;
}

int RunFeedback::ActiveBursts() const {
    return static_cast<int>(std::count_if(bursts.begin(), bursts.end(), [](const Burst& b) { return b.age >= 0.0f; }));
}

void RunFeedback::Draw(Engine::DrawContext& context) {
    const PlayScreenArt& art = PlayScreenArt::Instance();
    const Vec2 origin = GetNode().WorldPosition();
    const auto local = [&origin](Vec2 p) { return Vec2{p.x - origin.x, p.y - origin.y}; };
    const bool calm = Ui::Accessibility::ReduceFlashing();
    const bool contrast = Ui::Accessibility::HighContrast();
    const Ui::ThemeLook* look = Ui::ThemeLook::Current();
    const Color tint = contrast ? WHITE : ThemeColor(look ? look->decoration : ThemeDecoration::Notes);

    for (const Burst& burst : bursts) {
        if (burst.age < 0.0f) continue;
        const float t = burst.age / BURST_SECONDS;
        const float fade = 1.0f - t;
        // Calm: a steady glow that only fades; else a ring that grows as it fades.
        const float size = calm ? 200.0f : 140.0f + 160.0f * t;
        Color ring = tint;
        ring.a = (calm ? 0.5f : 0.9f) * fade;
        context.Sprite(art.ring.id, {size, size}, ring, {0.5f, 0.5f}, local(burst.at));
        if (!contrast) {
            Color glow = tint;
            glow.a = 0.45f * fade;
            context.Sprite(art.softDot.id, {size * 0.8f, size * 0.8f}, glow, {0.5f, 0.5f}, local(burst.at));
        }
    }

    if (barShown) {
        const Vec2 centre{540.0f, BAR_Y};
        // A dark bed under the track keeps the bar in sight over light tiles and backgrounds; wider and
        // darker on the high-contrast field, whose tiles are white.
        const Vec2 bed =
            contrast ? Vec2{BAR_SIZE.x + 24.0f, BAR_SIZE.y + 24.0f} : Vec2{BAR_SIZE.x + 10.0f, BAR_SIZE.y + 10.0f};
        context.Sprite(art.pill.id, bed, contrast ? TEXT_BACKING : BED, {0.5f, 0.5f}, local(centre));
        context.Sprite(art.pill.id, BAR_SIZE, TRACK, {0.5f, 0.5f}, local(centre));
        // Once started, the fill is at least as long as it is high, so it is a pill and never a dot.
        const float width = progress > 0.0f ? std::max(BAR_SIZE.x * progress, BAR_SIZE.y) : 0.0f;
        if (width > 1.0f) {
            const Color fill = contrast ? WHITE : PlayScreenArt::GOLD;
            context.Sprite(art.pill.id, {width, BAR_SIZE.y}, fill, {0.0f, 0.5f},
                           local({centre.x - BAR_SIZE.x * 0.5f, centre.y}));
        }
        const Engine::TextureInfo& mark = towardCrown ? art.crown : art.star;
        const Engine::Rect place = MarkRect();
        context.Sprite(mark.id, {place.w, place.h}, progress >= 1.0f ? WHITE : PlayScreenArt::GOLD, {0.5f, 0.5f},
                       local({place.x + place.w * 0.5f, place.y + place.h * 0.5f}));
    }

    if (combo >= COMBO_SHOWN_FROM && gameplay && Running(gameplay->CurrentGameStage())) {
        const float pop = 1.0f + comboPop / 0.15f * 0.15f;
        const std::string number = std::to_string(combo);
        const Vec2 numberBox{400.0f, 110.0f};
        const float numberSize = Ui::ScaledFontSize(context.Graphics(), art.titleFont, number, 84.0f * pop, numberBox);
        const Vec2 numberAt{540.0f, COMBO_Y};
        const Vec2 wordBox{400.0f, 60.0f};
        const Engine::FontId wordFont = PlayScreenArt::ForLanguage(art.bodyFont);
        const float wordSize = Ui::ScaledFontSize(context.Graphics(), wordFont, comboWord, 40.0f, wordBox);
        const Vec2 wordAt{540.0f, COMBO_Y + 80.0f};
        if (contrast && context.Graphics()) {
            // One dark pill under the count and its word.
            const Vec2 numberInk = context.Graphics()->MeasureText(art.titleFont, numberSize, number);
            const Vec2 wordInk = context.Graphics()->MeasureText(wordFont, wordSize, comboWord);
            const float top = numberAt.y - numberInk.y * 0.5f, bottom = wordAt.y + wordInk.y * 0.5f;
            DrawTextBacking(context, {std::max(numberInk.x, wordInk.x), bottom - top},
                            local({540.0f, (top + bottom) * 0.5f}));
        }
        context.Text(number, numberBox, art.titleFont, numberSize, SHADOW, Engine::TextAlign::Center, {0.5f, 0.5f},
                     local({numberAt.x + 4.0f, numberAt.y + 4.0f}));
        context.Text(number, numberBox, art.titleFont, numberSize, WHITE, Engine::TextAlign::Center, {0.5f, 0.5f},
                     local(numberAt));
        context.Text(comboWord, wordBox, wordFont, wordSize, SHADOW, Engine::TextAlign::Center, {0.5f, 0.5f},
                     local({wordAt.x + 3.0f, wordAt.y + 3.0f}));
        context.Text(comboWord, wordBox, wordFont, wordSize, PlayScreenArt::GOLD, Engine::TextAlign::Center,
                     {0.5f, 0.5f}, local(wordAt));
    }
}

}  // namespace Kesto::Orvane
