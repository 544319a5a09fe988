/*
 * Runs the life of the tiles: placing them, sizing their touch areas, taking presses, fading and
 * drawing. The field calls Setup with a tile's data and place, hands over touches through Touched,
 * and sends the tile back to its pool with Reset. An accepted Press locks the tile against further
 * presses, then sounds its notes and reports score to the run controller, which is reached through
 * the field. A long tile adds a hold that grows with the scroll and pays the rest of its score at
 * the top; a bonus tile pays a reward instead. Drawing chooses between theme images, solid colours
 * and high-contrast shapes.
 */
#include "gameplay/note_simple.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "audio/audio_manager.h"
#include "audio/midi_player.h"
#include "ui/theme_look.h"
#include "engine/draw_context.h"
#include "gameplay/field_contrast.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/orvane_game_play.h"
#include "ui/label.h"

namespace Kesto::Orvane {

namespace {

// Solid colours for parts whose theme image is missing. DrawImage multiplies their alpha by the
// alpha it is given, so they fade as the images do.
constexpr Engine::Color SHORT_TILE_COLOR{0.08f, 0.08f, 0.11f, 1.0f};
constexpr Engine::Color LONG_TILE_COLOR{0.10f, 0.12f, 0.30f, 1.0f};
constexpr Engine::Color HELD_COLOR{0.35f, 0.75f, 1.0f, 1.0f};
constexpr Engine::Color HEAD_COLOR{0.85f, 0.95f, 1.0f, 1.0f};
// The bonus tile and the wrong-touch marker ask the theme for no image: outside high contrast they
// are drawn in these two colours under any theme.
constexpr Engine::Color BONUS_COLOR{0.30f, 0.85f, 1.0f, 1.0f};
constexpr Engine::Color DIE_COLOR{0.90f, 0.12f, 0.12f, 1.0f};

// Callers test the result for null and then draw the solid colours.
const Ui::ThemeLook* Theme() { return Ui::ThemeLook::Current(); }

// A theme image when the theme has it, else a solid rectangle: the one place tiles choose their look.
void DrawImage(Engine::DrawContext& context, const Engine::TextureInfo* image, Engine::Vec2 size,
               Engine::Color fallback, float alpha, Engine::Vec2 offset = {}) {
    // A size of zero or less draws nothing, so callers can pass computed heights without testing
    // them.
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    // Texture id 0 counts as a missing image, as 0 is also the id the solid rectangle below is
    // drawn with.
    if (image && image->id != 0)
        context.Sprite(image->id, size, Engine::Color::White().WithAlpha(alpha), {0.0f, 0.0f}, offset);
    else
        context.Sprite(0, size, fallback.WithAlpha(fallback.a * alpha), {0.0f, 0.0f}, offset);
}

// The width of a touch area, and the height to add to a tile's base area height.
struct ColliderShape {
    float width;
    float extra;
};

// The touch area grows with the speed ratio: up to 1.2 times the base width and `reach` further.
ColliderShape ColliderFor(float ratio, float reach) {
    // Without a positive ratio the area keeps its base width and gains no height, not even
    // `reach`.
    if (ratio <= 0.0f) return {NoteSimple::BASE_COLLIDER_WIDTH, 0.0f};
    // Ratio 1.1 with a reach of 200 gives 0.1 x 240 + 200 = 224; from ratio 2 upwards the first
    // part stays at 240. Under ratio 1 the first part is negative and eats into the reach: 0.5
    // gives -120 + 200 = 80.
    const float extra =
        std::min((ratio - 1.0f) * NoteMulti::MAX_COLLIDER_ADDITIONAL_SIZE, NoteMulti::MAX_COLLIDER_ADDITIONAL_SIZE) +
        reach;
    // Ratio 1.1 gives 354.2 and anything from 1.2 upwards gives 386.4. A ratio under 1 makes the
    // area narrower than the base width.
    const float width = ratio < NoteSimple::MAX_COLLIDER_EXPAND
                            ? ratio * NoteSimple::BASE_COLLIDER_WIDTH
                            : NoteSimple::BASE_COLLIDER_WIDTH * NoteSimple::MAX_COLLIDER_EXPAND;
    return {width, extra};
}

}  // namespace

// A fade begins at the current value, so one started in the middle of another does not jump. With
// zero or negative seconds the value takes the target at once and Advance has nothing to do.
void Fade::Start(float target, float seconds) {
    from = value;
    to = target;
    duration = seconds;
    elapsed = 0.0f;
    running = seconds > 0.0f;
    if (!running) value = target;
}

void Fade::Advance(float dt) {
    if (!running) return;
    elapsed += dt;
    // The end value is assigned, not computed, so the fade lands on it exactly even when the last
    // frame was long. Start sets `running` only for a positive duration, which keeps the division
    // below from dividing by zero.
    if (elapsed >= duration) {
        value = to;
        running = false;
        return;
    }
    value = from + (to - from) * (elapsed / duration);
}

// ---- NoteSimple ---------------------------------------------------------------------------------

void NoteSimple::Awake() {
    // A node without a touch area leaves box null; the Setup methods then skip the sizing.
    box = GetNode().GetComponent<Engine::TouchArea>();
    if (box) box->layer = TILE_LAYER;
}

void NoteSimple::Update(float deltaTime) {
    bodyFade.Advance(deltaTime);
    // The mark outlasts the blink: a tile shown again keeps it until Setup or Reset clears it.
    if (!visible) missMarked = true;
}

bool NoteSimple::ShownNow() const { return visible || Contrast::Calm(); }

void NoteSimple::DrawMissMark(Engine::DrawContext& context) const {
    if (!missMarked || !Contrast::Calm()) return;
    Contrast::Frame(context, {0.0f, 0.0f}, {InGameUIController::tileWidth, static_cast<float>(height)}, Contrast::BOLD,
                    Contrast::WRONG);
}

void NoteSimple::Draw(Engine::DrawContext& context) {
    if (!ShownNow()) return;
    const Engine::Vec2 size{InGameUIController::tileWidth, static_cast<float>(height)};
    if (Contrast::On()) {
        // The gap comes off both sides, so tiles in neighbouring columns do not touch in high
        // contrast.
        const Engine::Vec2 inner = size - Engine::Vec2{2.0f * Contrast::GAP, 2.0f * Contrast::GAP};
        const Engine::Vec2 origin{Contrast::GAP, Contrast::GAP};
        // A played tile becomes an empty frame here; bodyFade has no part in this look.
        if (isFinish)
            Contrast::Frame(context, origin, inner, Contrast::THIN, Contrast::PLAYED);
        else
            context.Sprite(0, inner, Contrast::TILE, {0.0f, 0.0f}, origin);
    } else {
        const Ui::ThemeLook* theme = Theme();
        const Engine::TextureInfo* image = theme && isNoteSimple ? &theme->tile : nullptr;
        DrawImage(context, image, size, SHORT_TILE_COLOR, bodyFade.value);
    }
    DrawMissMark(context);
}

// A bonus tile is only placed: its data and tileIndex stay as they were. The node goes under the
// line root before the position is set, because that position is measured from the line root;
// column 2 starts at twice the tile width.
void NoteSimple::PlaceOnField(TileData* tileData, Engine::Vec2 spawnPos, std::int32_t index, std::int32_t column) {
    if (!isBonus) {
        data = tileData;
        tileIndex = index;
    }
    indexColumn = column;
    Engine::Node& node = GetNode();
    if (field) node.SetParent(field->LineRoot());
    node.transform.scale = {1.0f, 1.0f};
    node.transform.position = {static_cast<float>(column) * InGameUIController::tileWidth,
                               spawnPos.y + InGameUIController::fixStartHeight};
}

void NoteSimple::Setup(TileData* tileData, Engine::Vec2 spawnPos, std::int32_t index, std::int32_t column,
                       std::int32_t tileHeight) {
    PlaceOnField(tileData, spawnPos, index, column);
    // A short tile is 480 high whatever tileHeight says. At speed ratio 1.1 its touch area becomes
    // 354.2 by 704, and the area's offset rises by 224 / 4 = 56.
    if (data && data->type == TileType::Normal) {
        const ColliderShape shape = ColliderFor(SpeedRatio(), 200.0f);
        if (box) {
            box->size = {shape.width, BASE_COLLIDER_HEIGHT + shape.extra};
            box->offset = {colliderOffset.x, colliderOffset.y + shape.extra / 4.0f};
        }
        height = 480;
    } else {
        height = tileHeight;
    }
    // The tile may come from the pool, where Reset left bodyFade at the value of its last use;
    // without the Set below, a reused tile would start out faded.
    isClickable = true;
    isFinish = false;
    bodyFade.Set(1.0f);
    visible = true;
    missMarked = false;
}

// Data, height and bodyFade are left as they were, so a tile taken from the pool needs Setup
// before it is shown again.
void NoteSimple::Reset() {
    Engine::Node& node = GetNode();
    if (poolRoot) node.SetParent(*poolRoot);
    node.transform.scale = {1.0f, 1.0f};
    node.transform.position = {0.0f, 0.0f};
    isFinish = false;
    isClickable = true;
    visible = true;
    missMarked = false;
}

// The pool root is remembered for later calls of Reset; without one, Reset leaves the tile under
// its present parent.
void NoteSimple::SetupInPool(Engine::Node& rootPool) {
    poolRoot = &rootPool;
    Reset();
}

// The touch is recorded before the clickable test, so touchCover changes even when the press is
// refused.
void NoteSimple::Press(const TouchCover* touch) {
    if (touch) touchCover = *touch;
    if (!isClickable) return;
    // Both flags change before anything is reported, so a second touch in the same frame stops at
    // the test above and the tile scores once.
    isFinish = true;
    isClickable = false;
    SoundNotes(touch);
    if (OrvaneGamePlay* run = Run()) {
        run->IncreaseAndShowScore(1);
        run->TileFinished();
        run->PerfactSystemShow(touch);
    }
    LogAchievement("totalNoteHit");
    EffectWhenFinish();
}

void NoteSimple::EffectWhenFinish() { bodyFade.Start(0.1f, 0.1f); }

// A height in field units that moves with the tile: in normal play a short tile gives 0 when its
// bottom is at -480, a long one when its bottom is at -700.
float NoteSimple::GetTopHeightForPass() const {
    const OrvaneGamePlay* run = Run();
    if (run && run->isListenThisSong) return Bottom() - 200.0f;
    return Bottom() + GetDistanceAcceptPass();
}

void NoteSimple::SoundNotes(const TouchCover* touch) const {
    if (!data) return;
    // Several touches handled in one frame each place their tile's notes at their own moment.
    const std::optional<double> touchTime = touch ? touch->timestamp : std::nullopt;
    // The node's id goes along with the notes so that a long tile let go early can cancel them by
    // the same id in OnKeepTouchEnd.
    Utils::MidiPlayer::Instance().PlayPianoNotes(&data->notes, SpeedRatio(), true, data->soundDelay, touchTime,
                                                 GetNode().Id());
}

void NoteSimple::LogAchievement(const char* key) const {
    const OrvaneGamePlay* run = Run();
    // Only the player's own touches count: the listening mode's presses earn nothing.
    if (run && run->isListenThisSong) return;
    if (run && run->links.logAchievement) run->links.logAchievement(key, 1);
}

float NoteSimple::SpeedRatio() const {
    const OrvaneGamePlay* run = Run();
    return run ? run->GetSpeedRatio() : 1.0f;
}

float NoteSimple::FieldScale() const { return field ? field->scale : 1.0f; }

OrvaneGamePlay* NoteSimple::Run() const { return field ? field->gameplay : nullptr; }

void NoteSimple::Touched(const TouchCover& touch, bool inOrder, Engine::Vec2) {
    if (inOrder) Press(&touch);
}

// ---- NoteMulti ----------------------------------------------------------------------------------

void NoteMulti::Update(float deltaTime) {
    NoteSimple::Update(deltaTime);
    labelFade.Advance(deltaTime);
    // The time stands still while nothing blinks. Press restarts it at 0, where the pulse in
    // DrawThemed is at its brightest.
    if (blinking) blinkTime += deltaTime;
}

void NoteMulti::Draw(Engine::DrawContext& context) {
    if (!ShownNow()) return;
    const float w = InGameUIController::tileWidth;
    const float h = static_cast<float>(height);
    if (Contrast::On()) {
        DrawContrast(context);
    } else {
        DrawThemed(context);
    }
    // The label sits on the tile's top edge, over either look. OnReleaseTouch turns it on, so a
    // hold given up early shows none.
    if (labelShown && data) {
        const std::string& label = ScoreText(data->score);
        const float fontSize = Ui::ScaledFontSize(context.Graphics(), 0, label, 72.0f, {w, 120.0f});
        context.Text(label, {w, 120.0f}, 0, fontSize, Engine::Color::White().WithAlpha(labelFade.value),
                     Engine::TextAlign::Center, {0.0f, 0.0f}, {0.0f, h});
    }
    DrawMissMark(context);
}

void NoteMulti::DrawContrast(Engine::DrawContext& context) const {
    const Engine::Vec2 origin{Contrast::GAP, Contrast::GAP};
    const Engine::Vec2 inner{InGameUIController::tileWidth - 2.0f * Contrast::GAP,
                             static_cast<float>(height) - 2.0f * Contrast::GAP};
    // A long tile counts as finished from the moment of its press, so isFinish alone does not say
    // that the hold is over; objActive tells the two apart.
    if (isFinish && !objActive) {
        Contrast::Frame(context, origin, inner, Contrast::THIN, Contrast::PLAYED);
        return;
    }
    // Stripes inside the frame, so their cut ends stay under it.
    const Engine::Vec2 edge{Contrast::BOLD, Contrast::BOLD};
    Contrast::Hatch(context, origin + edge, inner - edge * 2.0f, Contrast::STRIPE_SPACING, Contrast::STRIPE_WIDTH,
                    Contrast::TILE);
    context.Sprite(0, {inner.x, std::min(inner.y, 160.0f)}, Contrast::TILE, {0.0f, 0.0f}, origin);
    if (objActive) {
        // The fill starts GAP above the tile's bottom, so GAP comes off its height to put its
        // upper edge at HeldHeight: a hold of 320 ends at 320.
        const float held = std::clamp(HeldHeight() - Contrast::GAP, 0.0f, inner.y);
        context.Sprite(0, {inner.x, held}, Contrast::HELD, {0.0f, 0.0f}, origin);
        // The hold's leading edge: a dark bar across the tile.
        context.Sprite(0, {inner.x, 20.0f}, Contrast::DARK, {0.0f, 0.0f},
                       {origin.x, origin.y + std::max(0.0f, held - 20.0f)});
    }
    Contrast::Frame(context, origin, inner, Contrast::BOLD, Contrast::TILE);
}

void NoteMulti::DrawThemed(Engine::DrawContext& context) const {
    const Ui::ThemeLook* theme = Theme();
    const float w = InGameUIController::tileWidth;
    const float h = static_cast<float>(height);
    DrawImage(context, theme ? &theme->longtile_body : nullptr, {w, h}, LONG_TILE_COLOR, bodyFade.value);
    const Engine::TextureInfo* head = nullptr;
    if (theme) head = FieldScale() <= 0.8f ? &theme->longtile_head_43 : &theme->longtile_head;
    DrawImage(context, head, {w, std::min(h, 160.0f)}, LONG_TILE_COLOR, bodyFade.value);
    if (objActive) {
        const float held = HeldHeight();
        // The held images ignore bodyFade, as EffectWhenFinish hides them in the same call that
        // starts the body's fade.
        DrawImage(context, theme ? &theme->longtile_click_body : nullptr, {w, held}, HELD_COLOR, 0.9f);
        const Engine::TextureInfo* marker = nullptr;
        if (theme) marker = headCompleted ? &theme->longtile_click_head_clicked : &theme->longtile_click_head;
        // The held marker pulses while held; calmed, it stays steady.
        const float pulse = blinking && !Contrast::Calm() ? 0.75f + 0.25f * std::cos(blinkTime * 12.0f) : 1.0f;
        // The pulse swings between 0.5 and 1.0 at 12 radians a second, a little under two beats.
        // The max keeps the marker from dropping below the bottom of a very short tile.
        DrawImage(context, marker, {w, 48.0f}, HEAD_COLOR, pulse, {0.0f, std::max(0.0f, heldMarkerY)});
    }
}

void NoteMulti::Setup(TileData* tileData, Engine::Vec2 spawnPos, std::int32_t index, std::int32_t column,
                      std::int32_t tileHeight) {
    NoteSimple::Setup(tileData, spawnPos, index, column, tileHeight);
    // Builds the label's text now, so that the first Draw that shows it only has to look it up.
    // The score must therefore be set before Setup, as GenerateNextTile does.
    if (data) ScoreText(data->score);
    labelShown = false;
    labelFade.Set(1.0f);
    // Puts the real length back, since the base Setup gives a tile of type Normal a height of 480.
    height = tileHeight;
    const ColliderShape shape = ColliderFor(SpeedRatio(), 100.0f);
    if (box) {
        // At speed ratio 1.1 the area is 700 + 24 + 100 = 824 high.
        box->size = {shape.width, 700.0f + shape.extra};
        box->offset = {colliderOffset.x, colliderOffset.y + shape.extra / 4.0f};
    }
    // Reset does not touch the state of the hold, so what the last use left has to be cleared
    // here.
    objActive = false;
    headCompleted = false;
    isClickable = true;
    cacheYHeight = 0.0f;
    isFinish = false;
    isMoveComplete = false;
    isActiveAuto = false;
    blinking = false;
    blinkTime = 0.0f;
    heldScaleY = 0.0f;
    heldMarkerY = 0.0f;
    bodyFade.Set(1.0f);
}

void NoteMulti::Reset() { NoteSimple::Reset(); }

// A press pays one point and OnReleaseTouch the other score - 1: a tile of score 4 gives 1 now and
// 3 when the hold reaches the top.
void NoteMulti::Press(const TouchCover* touch) {
    if (touch) touchCover = *touch;
    if (!isClickable) return;
    isFinish = true;
    isClickable = false;
    isMoveComplete = false;
    if (touch && field) field->CacheTouchForNote(*touch, *this);
    SoundNotes(touch);
    OrvaneGamePlay* run = Run();
    if (run) {
        run->IncreaseAndShowScore(1);
        run->TileFinished();
        run->PerfactSystemShow(touch);
    }
    LogAchievement("totalNoteHit");
    const bool listening = run && run->isListenThisSong;
    // This flag lets FollowListening drive the hold; a tile under the player's finger leaves it
    // false.
    if (listening) isActiveAuto = true;
    blinking = true;
    blinkTime = 0.0f;
    if (!listening && touch && touchKeepEffect) touchKeepEffect->OnTouchDown(*this, *touch);
}

void NoteMulti::Touched(const TouchCover& touch, bool inOrder, Engine::Vec2 rootHit) {
    if (!inOrder) return;
    Press(&touch);
    OnShowUIWhenPress(rootHit);
}

// Height 0 takes the place of the finger: with the tile's bottom at 0 the hold starts at the
// minimum of 320, with the bottom at -300 it starts at 460.
void NoteMulti::PressedByListening() {
    Press(nullptr);
    OnShowUIWhenPress({0.0f, 0.0f});
}

void NoteMulti::FollowListening(float scrolled) {
    if (isActiveAuto && !isMoveComplete) IncreaseActiveHeight(scrolled);
}

void NoteMulti::OnShowUIWhenPress(Engine::Vec2 posTouch) {
    // A touch at 500 on a tile whose bottom is at 200 gives 500 + 160 - 200 = 460; a touch at 250
    // would give 210 and is raised to 320. HeldHeight cuts this back on a tile shorter than that.
    cacheYHeight = std::max(posTouch.y + 160.0f - Bottom(), 320.0f);
    SetupActiveHeight();
    objActive = true;
}

float NoteMulti::HeldHeight() const { return std::min(cacheYHeight, static_cast<float>(height)); }

void NoteMulti::SetupActiveHeight() {
    // With h = 480 and a field scale of 1 the scale is 100 - 10 = 90 and the marker lies at 432.
    const float h = HeldHeight();
    heldScaleY = h / 4.8f - 10.0f / FieldScale();
    heldMarkerY = h - 48.0f / FieldScale();
}

// Completes the hold once it reaches the tile's height: at height 960, a hold of 950 that grows by
// 20 passes the top, puts the marker at 912 and is paid through OnReleaseTouch. Later calls do
// nothing.
void NoteMulti::IncreaseActiveHeight(float addY) {
    if (isMoveComplete) return;
    cacheYHeight += addY;
    if (cacheYHeight < static_cast<float>(height)) {
        SetupActiveHeight();
        return;
    }
    headCompleted = true;
    heldScaleY = static_cast<float>(height) / 4.8f;
    heldMarkerY = static_cast<float>(height) - 48.0f / FieldScale();
    OnReleaseTouch();
}

void NoteMulti::OnReleaseTouch() {
    if (isMoveComplete) return;
    // Set before scoring, so the rest of the tile is paid once. A tile whose score was rounded
    // down to 0 passes -1 here, which IncreaseAndShowScore ignores.
    isMoveComplete = true;
    labelShown = true;
    OrvaneGamePlay* run = Run();
    if (run && data) run->IncreaseAndShowScore(data->score - 1);
    EffectWhenFinish();
}

// Hiding the held group also switches the high-contrast look to the empty played frame. The label
// fades over 0.5 s, five times as long as the body, so it can still be read.
void NoteMulti::EffectWhenFinish() {
    objActive = false;
    bodyFade.Start(0.25f, 0.1f);
    labelFade.Start(0.1f, 0.5f);
    blinking = false;
}

void NoteMulti::OnKeepTouchEnd() {
    blinking = false;
    objActive = false;
    if (touchKeepEffect) touchKeepEffect->OnTouchUp(*this);
    // A completed hold keeps its remaining notes. One given up early loses them, and its other
    // score - 1 points are not paid.
    if (!isMoveComplete) Utils::MidiPlayer::Instance().CancelNotes(GetNode().Id());
}

const std::string& NoteMulti::ScoreText(std::int32_t score) {
    // Shared by all long tiles. Adding to a std::map does not move its elements, so references
    // handed out earlier stay valid.
    static std::map<std::int32_t, std::string> listScoreText;
    auto it = listScoreText.find(score);
    if (it == listScoreText.end()) it = listScoreText.emplace(score, "+" + std::to_string(score)).first;
    return it->second;
}

// ---- NoteBonus ----------------------------------------------------------------------------------

void NoteBonus::Draw(Engine::DrawContext& context) {
    if (!ShownNow()) return;
    const Engine::Vec2 centre{InGameUIController::tileWidth * 0.5f, InGameUIController::rowHeight * 0.5f};
    if (Contrast::On()) {
        Contrast::Diamond(context, centre, 112.0f, isFinish ? Contrast::PLAYED : Contrast::BONUS);
        // The second diamond lies over the first: on a picked bonus it leaves only a thin outline,
        // on a waiting one a dark centre.
        Contrast::Diamond(context, centre, isFinish ? 96.0f : 40.0f, isFinish ? Contrast::BACKDROP : Contrast::DARK);
        DrawMissMark(context);
        return;
    }
    const float size = 180.0f;
    context.Sprite(0, {size, size}, BONUS_COLOR.WithAlpha(bodyFade.value), {0.5f, 0.5f},
                   {InGameUIController::tileWidth * 0.5f, InGameUIController::rowHeight * 0.5f});
}

void NoteBonus::Setup(TileData* tileData, Engine::Vec2 spawnPos, std::int32_t index, std::int32_t column,
                      std::int32_t tileHeight) {
    NoteSimple::Setup(tileData, spawnPos, index, column, tileHeight);
    // The base Setup may have taken the height of the tile beside it, while a bonus fills one row
    // of 480.
    height = 480;
    // One normal row whatever the tile beside it (a long tile's row leaves the area as it was made).
    if (box) {
        const ColliderShape shape = ColliderFor(SpeedRatio(), 200.0f);
        box->size = {shape.width, BASE_COLLIDER_HEIGHT + shape.extra};
        box->offset = {colliderOffset.x, colliderOffset.y + shape.extra / 4.0f};
        box->enabled = true;
    }
}

// Reports neither score nor a finished tile, so a bonus does not move the run towards its stars.
// The flags change before the payment, which limits it to one however many touches land here.
void NoteBonus::Press(const TouchCover* touch) {
    if (touch) touchCover = *touch;
    if (!isClickable) return;
    isFinish = true;
    isClickable = false;
    OrvaneGamePlay* run = Run();
    if (run) {
        run->ProcessBonusTile(*this);
        if (run->display) run->display->PlayDiamondEffect(GetNode().WorldPosition());
    }
    // A picked diamond keeps its area: a second touch there is taken (and gives nothing), rather than
    // falling through to the row beside it as a wrong touch.
    EffectWhenFinish();
    LogAchievement("pickDiamondInGame");
}

// ---- NoteDie ------------------------------------------------------------------------------------

void NoteDie::Setup(float markerHeight) { verticalScale = std::floor(markerHeight / 480.0f * 100.0f); }

void NoteDie::Draw(Engine::DrawContext& context) {
    // The scale is whole hundredths of a 480-high row: a marker height of 500 gives floor(104.17)
    // = 104 and is drawn 499.2 high.
    const Engine::Vec2 size{InGameUIController::tileWidth, verticalScale * 4.8f};
    if (!Contrast::On()) {
        context.Sprite(0, size, DIE_COLOR.WithAlpha(0.85f), {0.0f, 0.0f});
        return;
    }
    const Engine::Vec2 origin{Contrast::GAP, Contrast::GAP};
    const Engine::Vec2 inner = size - Engine::Vec2{2.0f * Contrast::GAP, 2.0f * Contrast::GAP};
    context.Sprite(0, inner, Contrast::WRONG, {0.0f, 0.0f}, origin);
    const Engine::Vec2 edge{Contrast::BOLD, Contrast::BOLD};
    Contrast::Cross(context, origin + edge, inner - edge * 2.0f, Contrast::CROSS_WIDTH, Contrast::MARK);
    // Comes last so that the frame covers the ends of the cross.
    Contrast::Frame(context, origin, inner, Contrast::BOLD, Contrast::MARK);
}

}  // namespace Kesto::Orvane
