#include "gameplay/start_tile.h"

#include <cmath>
#include <numbers>

#include "ui/theme_look.h"
#include "engine/draw_context.h"
#include "gameplay/field_contrast.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/ingame_display.h"
#include "gameplay/orvane_game_play.h"
#include "ui/label.h"
#include "ui/localization.h"

namespace Kesto::Orvane {

void NoteStart::Awake() {
    NoteSimple::Awake();
    text = LocalizedText("ingame_start", "START");
    languageSubscription = Ui::Localization::Instance().languageChanged.Subscribe(
        [this](const std::string&) { text = LocalizedText("ingame_start", "START"); });
}

void NoteStart::Update(float deltaTime) {
    NoteSimple::Update(deltaTime);
    clock += deltaTime;
}

void NoteStart::Press(const TouchCover* /*touch*/) {
    if (!isClickable) return;
    if (Ui::ThemeLook* themes = Ui::ThemeLook::Current(); themes && themes->IsPreviewedThemeLocked()) {
        themes->ShowThemeLockedLabel(LOCKED_LABEL_SECONDS);
        return;
    }
    if (field != nullptr) field->isGameStarted = true;
    if (startGame)
        startGame();
    else if (field != nullptr && field->gameplay != nullptr)
        field->gameplay->StartGame();
    isClickable = false;
    isFinish = true;
    visible = false;
    if (logSongStart) {
        OrvaneGamePlay* gameplay = Run();
        const auto& level = gameplay != nullptr ? gameplay->currentLevelData : nullptr;
        logSongStart(level && level->songData ? std::string_view(level->songData->name) : std::string_view());
    }
    // Out of play: no touch area, and the column keys no longer aim at it.
    GetNode().SetActive(false);
}

void NoteStart::ResetForNewGame() {
    GetNode().SetActive(true);
    visible = true;
    bodyFade.Set(1.0f);
    isFinish = false;
    isClickable = true;
}

void NoteStart::SetLoading(bool show) {
    isClickable = !show;
    loading = show;
}

void NoteStart::Draw(Engine::DrawContext& context) {
    if (!visible) return;
    const Engine::Vec2 size{272.0f, static_cast<float>(height)};
    const float alpha = bodyFade.value;
    const Ui::ThemeLook* look = Ui::ThemeLook::Current();
    const Engine::TextureInfo sprite = look ? look->noteStart : Engine::TextureInfo{};
    const PlayScreenArt& art = PlayScreenArt::Instance();
    const Engine::Vec2 centre{size.x * 0.5f, size.y * 0.5f};
    if (Contrast::On()) {
        // A plain tile with a bold frame: no glow around it on the dark field.
        const Engine::Vec2 origin{Contrast::GAP, Contrast::GAP};
        const Engine::Vec2 inner = size - Engine::Vec2{2.0f * Contrast::GAP, 2.0f * Contrast::GAP};
        context.Sprite(0, inner, PlayScreenArt::PINK.WithAlpha(alpha), {0.0f, 0.0f}, origin);
        Contrast::Frame(context, origin, inner, Contrast::BOLD, Contrast::MARK.WithAlpha(alpha));
    } else {
        // A slow breathing glow invites the first touch; calmed, it glows steadily.
        const float breath = loading ? 0.0f : Contrast::Calm() ? 0.5f : 0.5f + 0.5f * std::sin(clock * 3.2f);
        context.Sprite(art.softDot.id, {size.x * 1.5f, size.y * 1.2f},
                       PlayScreenArt::PINK.WithAlpha(0.18f + 0.17f * breath), {0.5f, 0.5f}, centre);
        if (sprite.id != 0)
            context.Sprite(sprite.id, size, Engine::Color::White().WithAlpha(alpha), {0.0f, 0.0f});
        else
            context.Sprite(0, size - Engine::Vec2{10.0f, 10.0f}, PlayScreenArt::PINK.WithAlpha(alpha), {0.5f, 0.5f},
                           centre);
    }

    if (loading) {
        // Eight dots turning, the leading one brightest.
        constexpr int DOTS = 8;
        const float turn = clock * 1.4f;
        for (int i = 0; i < DOTS; ++i) {
            const float angle = (static_cast<float>(i) / DOTS + turn) * 2.0f * std::numbers::pi_v<float>;
            const float fade = static_cast<float>(i + 1) / DOTS;
            const Engine::Vec2 at = centre + Engine::Vec2{std::cos(angle), std::sin(angle)} * 46.0f;
            context.Sprite(art.softDot.id, {34.0f, 34.0f}, Engine::Color::White().WithAlpha(alpha * fade), {0.5f, 0.5f},
                           at);
        }
        return;
    }
    const Engine::Vec2 textBox{size.x - 2.0f * Contrast::BOLD, 90.0f};
    float fontSize = Ui::ScaledFontSize(context.Graphics(), art.titleFont, text, 64.0f, textBox);
    // A word longer than the tile in the player's language goes down in size until it fits on one line,
    // with a margin each side.
    const float fitWidth = textBox.x - 24.0f;
    if (Engine::IGraphics* graphics = context.Graphics();
        graphics && graphics->MeasureText(art.titleFont, fontSize, text).x > fitWidth)
        fontSize = Ui::FitFontSize(*graphics, art.titleFont, text, fontSize, 32.0f, {fitWidth, 1.0e6f}, false);
    context.Text(text, textBox, art.titleFont, fontSize, Engine::Color::White().WithAlpha(alpha),
                 Engine::TextAlign::Center, {0.5f, 0.5f}, {centre.x, centre.y + 20.0f});
}

}  // namespace Kesto::Orvane
