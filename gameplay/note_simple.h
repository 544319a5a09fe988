#pragma once
// The tiles of the note field: the short tile (NoteSimple, the base), the long tile held while the
// field scrolls (NoteMulti), the bonus tile (NoteBonus), the red marker of a wrong touch (NoteDie) and
// the start tile's side that the field drives (NoteStartBase).
//
// A tile is a component on its own node, with a touch area (collision layer 11) on the same node. The
// note field (InGameUIController) creates, positions, pools, presses and recycles tiles; tiles report
// to the run controller (OrvaneGamePlay). Positions are field units under the field's line root: a
// tile's node position is its bottom-left corner. Tiles draw themselves with the current theme's images,
// or solid colours where a theme image is missing; while the player's high-contrast switch is on, with
// the shapes and patterns of gameplay/field_contrast.h instead.

#include <cstdint>
#include <string>

#include "engine/graphics.h"
#include "engine/node.h"
#include "engine/touch_area.h"
#include "gameplay/game_state.h"
#include "song/song_data_model.h"

namespace Kesto::Orvane {

class InGameUIController;
class OrvaneGamePlay;
class NoteTouchEffectManagement;

// A value moving linearly from `from` to `to` over `duration` seconds of game time.
struct Fade {
    float value = 1.0f;
    float from = 1.0f;
    float to = 1.0f;
    float duration = 0.0f;
    float elapsed = 0.0f;
    bool running = false;

    void Start(float target, float seconds);
    void Set(float v) {
        value = v;
        running = false;
    }
    void Advance(float dt);
};

class NoteSimple : public Engine::Component {
public:
    static constexpr float BASE_COLLIDER_WIDTH = 322.0f;
    static constexpr float BASE_COLLIDER_HEIGHT = 480.0f;
    static constexpr float MAX_COLLIDER_EXPAND = 1.2f;
    static constexpr int TILE_LAYER = 11;

    void Awake() override;
    void Update(float deltaTime) override;
    void Draw(Engine::DrawContext& context) override;

    // Called by the note field for every new tile: data, spawn position (the bottom edge is y + 1140),
    // index in the run, column and height.
    virtual void Setup(TileData* tileData, Engine::Vec2 spawnPos, std::int32_t index, std::int32_t column,
                       std::int32_t tileHeight);
    // Back under the pool root at position 0, clickable, not finished.
    virtual void Reset();
    // A touch allowed by the order of play, the listening mode's finger record, or null (bonus tiles).
    virtual void Press(const TouchCover* touch);
    // A touch on the tile's area while the run takes touches, handed over by the note field: a short or
    // long tile plays when the order of play allows it (`inOrder`); `rootHit` is the touch in the
    // field's root, where a long tile's hold begins.
    virtual void Touched(const TouchCover& touch, bool inOrder, Engine::Vec2 rootHit);
    // The listening mode presses the tile by itself, with no finger.
    virtual void PressedByListening() { Press(nullptr); }
    // Each frame of the listening mode, with the field's scroll of that frame (field units): a long tile
    // the mode holds grows with it.
    virtual void FollowListening(float /*scrolled*/) {}
    // Bonus tiles stand aside for the tile the order of play asks for under the same finger.
    virtual bool IsBonusTile() const { return false; }
    virtual void OnKeepTouch() {}
    virtual void OnReleaseTouch() {}
    virtual void EffectWhenFinish();
    // How far above its bottom edge the tile may pass the bottom of the screen untouched.
    virtual float GetDistanceAcceptPass() const { return 480.0f; }

    void SetupInPool(Engine::Node& rootPool);
    void ResetClickable() { isClickable = true; }
    bool GetFinish() const { return isFinish; }
    bool IsClickable() const { return isClickable; }
    // The line below which the unfinished tile counts as missed (listening mode: 200 below its bottom).
    float GetTopHeightForPass() const;
    // The line below which a finished tile is recycled: 400 above its top.
    float GetTopHeightForReset() const { return Bottom() + static_cast<float>(height) + 400.0f; }

    float Bottom() const { return GetNode().transform.position.y; }
    float Top() const { return Bottom() + static_cast<float>(height); }
    float Left() const { return GetNode().transform.position.x; }

    // Set by the field when the tile is made.
    InGameUIController* field = nullptr;
    bool isLongNote = false;
    bool isBonus = false;
    bool isNoteSimple = true;
    // Shown or hidden (the failure blink); a hidden tile still takes part in play. While flashes are
    // calmed the blink does not hide the tile: once it has begun, the tile is drawn with a steady red
    // frame instead (missMarked, until the tile is set up again).
    bool visible = true;
    bool missMarked = false;

    TileData* data = nullptr;
    std::int32_t indexColumn = 0;
    std::int32_t height = 480;
    bool isClickable = true;
    TouchCover touchCover;
    bool isFinish = false;
    Engine::TouchArea* box = nullptr;
    Engine::Vec2 colliderOffset{136.0f, 240.0f};
    std::int32_t tileIndex = 0;
    Engine::Node* poolRoot = nullptr;
    Fade bodyFade;

protected:
    // Whether Draw shows the tile now (see visible).
    bool ShownNow() const;
    // The steady frame of a tile the failure blink would flash, while flashes are calmed.
    void DrawMissMark(Engine::DrawContext& context) const;
    void PlaceOnField(TileData* tileData, Engine::Vec2 spawnPos, std::int32_t index, std::int32_t column);
    // Plays the tile's notes at the run's speed ratio, from the moment of `touch` when it carries one,
    // else from the frame's tap time (AudioManager::NoteTime).
    void SoundNotes(const TouchCover* touch) const;
    void LogAchievement(const char* key) const;
    float SpeedRatio() const;
    // The field's screen-ratio factor (1 on the 9:16 reference screen).
    float FieldScale() const;
    // The run this tile is played in, through its field; none for a tile outside a field.
    OrvaneGamePlay* Run() const;
};

class NoteMulti final : public NoteSimple {
public:
    static constexpr float MAX_COLLIDER_ADDITIONAL_SIZE = 240.0f;

    NoteMulti() {
        isLongNote = true;
        colliderOffset = {136.0f, 350.0f};
    }
    void Update(float deltaTime) override;
    void Draw(Engine::DrawContext& context) override;

    void Setup(TileData* tileData, Engine::Vec2 spawnPos, std::int32_t index, std::int32_t column,
               std::int32_t tileHeight) override;
    void Reset() override;
    void Press(const TouchCover* touch) override;
    // Played in order: the hold begins where the finger is.
    void Touched(const TouchCover& touch, bool inOrder, Engine::Vec2 rootHit) override;
    // Held from its bottom edge, as no finger says where the hold begins.
    void PressedByListening() override;
    void FollowListening(float scrolled) override;
    void OnKeepTouch() override {}
    // The hold reached the top: scores the rest of the tile, once.
    void OnReleaseTouch() override;
    void EffectWhenFinish() override;
    float GetDistanceAcceptPass() const override { return 700.0f; }

    // Right after a press: the held part starts 160 above the finger (field position), at least 320 high.
    void OnShowUIWhenPress(Engine::Vec2 posTouch);
    // The held part grows by the camera's movement of this frame (field units).
    void IncreaseActiveHeight(float addY);
    // The finger lifted: the hold stops; a hold that has not completed silences the tile's later notes.
    void OnKeepTouchEnd();
    bool IsMoveCompleted() const { return isMoveComplete; }
    // The held height drawn: min(cacheYHeight, height).
    float HeldHeight() const;
    // "+N", built once per score.
    static const std::string& ScoreText(std::int32_t score);

    NoteTouchEffectManagement* touchKeepEffect = nullptr;
    float cacheYHeight = 0.0f;
    bool isMoveComplete = false;
    bool isActiveAuto = false;
    bool objActive = false;   // the held group is shown
    bool blinking = false;    // the held state's blink effect
    bool labelShown = false;  // the "+N" label at the top
    bool headCompleted = false;
    Fade labelFade;
    float blinkTime = 0.0f;
    float heldScaleY = 0.0f;  // the held part's vertical scale (image 4.8 units high)
    float heldMarkerY = 0.0f;

private:
    void SetupActiveHeight();
    void DrawThemed(Engine::DrawContext& context) const;
    void DrawContrast(Engine::DrawContext& context) const;
};

class NoteBonus final : public NoteSimple {
public:
    NoteBonus() { isNoteSimple = false; }
    void Draw(Engine::DrawContext& context) override;
    void Setup(TileData* tileData, Engine::Vec2 spawnPos, std::int32_t index, std::int32_t column,
               std::int32_t tileHeight) override;
    // One diamond (or life) however often it is touched.
    void Press(const TouchCover* touch) override;
    // Paid by any touch, whatever the order of play.
    void Touched(const TouchCover&, bool, Engine::Vec2) override { Press(nullptr); }
    bool IsBonusTile() const override { return true; }

    BonusType bonusType = BonusType::Diamond;
};

// The red marker of a wrong touch, destroyed by the field 2 s after it appears.
class NoteDie final : public Engine::Component {
public:
    void Draw(Engine::DrawContext& context) override;
    // Vertical scale: the integer part of height / 480 x 100 (a 480-high row gives 100).
    void Setup(float markerHeight);

    float verticalScale = 100.0f;
};

// The start tile as the note field and the run controller drive it. Its node's name contains "start".
class NoteStartBase : public NoteSimple {
public:
    // Any touch on it starts the run (it refuses while loading).
    void Touched(const TouchCover& touch, bool, Engine::Vec2) override { Press(&touch); }
    // Shown, opaque, not finished, clickable.
    virtual void ResetForNewGame() = 0;
    // While shown, the loading animation plays and the tile refuses touches.
    virtual void SetLoading(bool show) = 0;
};

}  // namespace Kesto::Orvane
