#pragma once
// What the player feels of a run beyond the score, on the UI layer above the field:
//   - a short burst of the theme's colour where each tile is played;
//   - the count of tiles played in a row (from three on), which a failure breaks;
//   - a bar at the top filling toward the next star, then the next crown, with its mark at the end;
//   - on a touch beside the right tile, a grating second note and a short shake of the field.
// Calm effects keep the bursts still (a steady glow instead of a growing ring) and drop the shake and
// the count's pop; the high-contrast field gets white outlines in place of the theme's colour.
//
// It only watches: the run controller's counts and state and the field's tiles each frame, and the
// field's wrong-touch signal. One per play screen, added by the play scene.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/node.h"
#include "engine/signal.h"
#include "engine/types.h"
#include "gameplay/game_state.h"
#include "ui/theme_look.h"

namespace Kesto::Orvane {

class InGameUIController;
class NoteSimple;
class OrvaneGamePlay;

class RunFeedback final : public Engine::Component {
public:
    static constexpr int COMBO_SHOWN_FROM = 3;
    static constexpr float BURST_SECONDS = 0.3f;
    static constexpr float SHAKE_SECONDS = 0.3f;
    static constexpr float SHAKE_SCENE_UNITS = 0.04f;  // about 19 reference pixels
    static constexpr int MAX_BURSTS = 8;
    static constexpr float BAR_Y = 290.0f;  // reference pixels from the top
    static constexpr Engine::Vec2 BAR_SIZE{320.0f, 20.0f};
    static constexpr float MARK_SIZE = 48.0f;  // the star or crown at the bar's right end
    static constexpr float MARK_GAP = 32.0f;   // from the bar's end to the mark's centre
    static constexpr float COMBO_Y = 560.0f;
    static constexpr std::int32_t WRONG_NOTE_CLASH = 1;  // semitones above the failure note

    // The colour of the bursts in a theme, after its decoration.
    static Engine::Color ThemeColor(ThemeDecoration decoration);

    void Start() override;
    void Update(float deltaTime) override;
    void OnDisable() override;
    void Draw(Engine::DrawContext& context) override;

    // Tiles played in a row since the run started or last failed.
    std::int32_t Combo() const { return combo; }
    // The bar's share in [0, 1] and whether it leads to a crown (else a star); no bar before the run.
    float Progress() const { return progress; }
    bool TowardCrown() const { return towardCrown; }
    bool BarShown() const { return barShown; }
    // Where the star or crown at the bar's end is drawn (reference pixels, y down).
    static Engine::Rect MarkRect();
    // Bursts playing now, and the field's shake offset this frame (scene units).
    int ActiveBursts() const;
    float ShakeOffset() const { return shakeOffset; }

    OrvaneGamePlay* gameplay = nullptr;  // not owned; set by the play scene
    InGameUIController* field = nullptr;

private:
    struct Burst {
        Engine::Vec2 at{};  // reference pixels, y down
        float age = -1.0f;  // < 0: idle
    };
    void WatchTiles();
    void WatchRun(float deltaTime);
    void OnWrongTouch();
    void Shake(float deltaTime);
    void AddBurst(Engine::Vec2 at);
    void LoadText();

    std::array<Burst, MAX_BURSTS> bursts{};
    std::unordered_map<const NoteSimple*, bool> finished;  // each tile's finish as last seen
    Engine::Subscription wrongSubscription;
    Engine::Subscription languageSubscription;
    std::string comboWord;
    std::int32_t combo = 0;
    std::int32_t comboBase = 0;  // tiles consumed when the count last began
    std::int32_t lastConsumed = 0;
    float comboPop = 0.0f;  // seconds of the count's pop left
    float progress = 0.0f;
    bool towardCrown = false;
    bool barShown = false;
    GameState lastState = GameState::Invalid;
    float shakeLeft = 0.0f;
    float shakeOffset = 0.0f;
    float shakeBaseX = 0.0f;
};

}  // namespace Kesto::Orvane
