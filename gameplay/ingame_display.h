#pragma once
// The play screen's displays on the UI layer: star and crown records, the song information card, the
// score with its pop, the diamond fly-out and counter, the continue countdown ring, the banners, the
// endless-phase label, the listening mode's start and stop buttons. The run controller and the play scene
// drive them; each builds its own child nodes when added (Awake) and draws with PlayScreenArt.
//
// Sections: PlayScreenArt · RecordMark · RecordView · InfoTile · ScoreDisplay · DiamondEffectController ·
// CountdownView · Banner · EndlessLabel · ListenButton · StopAutoPlayButton.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/graphics.h"
#include "engine/service.h"
#include "engine/signal.h"
#include "engine/tween.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/sprite.h"
#include "ui/widget.h"

namespace Kesto::Orvane {

// The icons and fonts of the play screen, made one piece at a time, so that the making can be spread
// over frames (PlayScreenArtLoader).
struct PlayScreenArtPieces {
    static constexpr int PIECES = 11;

    Engine::TextureInfo star, crown, diamond;  // filled, gold / gold / cyan
    Engine::TextureInfo markOff;               // an unreached record: a dim star outline
    Engine::TextureInfo ring, ringTrack;       // a thick full ring and its faint track
    Engine::TextureInfo pill;                  // white rounded bar (tinted per use)
    Engine::TextureInfo softDot, bubble, snowflake, musicNote, spinnerDot;
    Engine::FontId titleFont = 0;  // bold when the resource "Fonts/fontBold" exists
    Engine::FontId bodyFont = 0;
    int made = 0;  // pieces made so far

    // Makes the next piece in `world`; false once every piece is made (nothing is made then).
    bool MakeNext(Engine::World& world);
};

// Icons and fonts of the play screen, drawn once per world when the world has graphics (ids stay 0,
// sizes are kept, without). Generated, so the theme folders hold only the field's art. Created on first
// use: it takes the pieces a PlayScreenArtLoader has made so far and makes the others at once.
class PlayScreenArt : public Engine::Service<PlayScreenArt>, public PlayScreenArtPieces {
public:
    void Awake() override;

    // The font for a localised text drawn in `own`: `own` while the language in force is written in
    // the Latin or Cyrillic letters the play screen's fonts have, else 0, the language's own font.
    static Engine::FontId ForLanguage(Engine::FontId own);

    static constexpr Engine::Color PINK = {1.0f, 0.36f, 0.553f, 1.0f};
    static constexpr Engine::Color GOLD = {1.0f, 0.82f, 0.35f, 1.0f};
    static constexpr Engine::Color LILAC = {0.725f, 0.76f, 1.0f, 1.0f};
    static constexpr Engine::Color CYAN = {0.37f, 0.9f, 1.0f, 1.0f};
};

// Makes the play screen's art a piece a frame from its second frame on, during frames that wait anyway
// (the start-up's), so the first play screen's build finds it made instead of drawing every icon in one
// frame. Once every piece is made it hands them to PlayScreenArt and its node goes; it also goes when
// PlayScreenArt exists.
class PlayScreenArtLoader : public Engine::Service<PlayScreenArtLoader> {
public:
    void Update(float deltaTime) override;
    PlayScreenArtPieces pieces;

private:
    bool firstFrame = true;
};

// Shows the text of localisation key `key` (and follows language changes) when the table has it,
// else `fallback`.
void SetLocalizedText(Ui::Label& label, const char* key, std::string fallback);
// The text of `key` in the language in force, or `fallback` when the table lacks it.
std::string LocalizedText(const char* key, std::string fallback);

// One record mark: a star or crown that is on (reached) or off.
class RecordMark : public Ui::Widget {
public:
    bool isOn = false;
    bool crown = false;
    void Draw(Engine::DrawContext& context) override;
};

// A row of record marks (stars or crowns) that fades in and out.
class RecordView : public Ui::Widget {
public:
    // Builds `marks` marks laid out by gridLayout, centred on the node; all off.
    void Build(int marks, bool crowns);

    // Shown at once (fadeDuration 0) or after a fade of the view's opacity to 1 / 0.
    void SetVisible(bool visible, float fadeDuration);
    // Marks below `num` shown and on; the others off, and hidden when hideInactive. More marks than
    // the view has: nothing changes. Laid out again at once and once more on the next frame.
    void ShowNumRecord(int num, bool hideInactive);
    bool IsShown() const;

    Engine::NodeId gridLayout;
    std::vector<Engine::NodeId> recordItem;
    Engine::NodeId widget;  // the faded root: this node

private:
    Engine::Routine RelayoutNextFrame();
    void Relayout();
    Engine::Tween fade;
    float markSize = 96.0f;
};

// The song's title and best score, on a card above the field.
class InfoTile : public Ui::Widget {
public:
    void Awake() override;
    void SetSongInfo(const std::string& title, int score);
    void Draw(Engine::DrawContext& context) override;
    Ui::Label* lbSongTitle = nullptr;
    Ui::Label* lbHighScore = nullptr;
};

// Texts at the top of the field stay readable while light tiles pass behind them (the high-contrast
// field's tiles are white): each sits on a dark pill. DrawTextBacking draws one behind a text of
// `textSize` centred on `centre`, in the current node's local space, `alpha` times its full strength.
inline constexpr Engine::Color TEXT_BACKING{0.0f, 0.0f, 0.0f, 0.78f};
void DrawTextBacking(Engine::DrawContext& context, Engine::Vec2 textSize, Engine::Vec2 centre, float alpha = 1.0f);

// The dark pill behind `label`, a child of this node, as wide as its text, while the label is shown.
class LabelBacking : public Ui::Widget {
public:
    Ui::Label* label = nullptr;
    void Draw(Engine::DrawContext& context) override;
};

// The run's score at the top of the screen, with a pop when it changes.
class ScoreDisplay : public Ui::Widget {
public:
    void Awake() override;
    void SetScore(int score);
    // The pop animation (anmScoreDisplay): a short scale-up and settle; none while flashes are calmed.
    void Play();
    // On the high-contrast field a dark pill sits under the number, so it stays readable over white tiles.
    void Draw(Engine::DrawContext& context) override;
    Ui::Label* lbScoreDisplay = nullptr;

private:
    Engine::Tween pop;
    int shown = -1;
};

// Diamond images that fly from their rest point to the diamond counter, one per image in flight.
class DiamondEffectController : public Ui::Widget {
public:
    static DiamondEffectController* Instance() { return instance; }
    static constexpr float FLIGHT_SECONDS = 0.8f;
    static constexpr int IMAGES = 5;
    static constexpr Engine::Vec2 COUNTER_SIZE{250.0f, 84.0f};   // the counter's pill
    static constexpr Engine::Vec2 COUNTER_OFFSET{-40.0f, 0.0f};  // its centre from the counter's place

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Draw(Engine::DrawContext& context) override;

    // The first image at rest flies to the counter (nothing when all are in flight); the counter pops
    // (not while flashes are calmed),
    // and counts one up when the image arrives. The images start from their rest point whatever
    // `diamondPos` is.
    void PlayEffect(Engine::Vec2 diamondPos);
    // The number the counter shows.
    void SetCount(int count);
    int Count() const { return count; }
    int InFlight() const;
    // The counter's pill in reference pixels (y down); empty before the counter exists.
    Engine::Rect CounterRect() const;
    // The player's diamonds, which the counter shows when set: a spend shows at once, a picked
    // diamond when its image reaches the counter. Without it the counter counts the arrivals.
    std::function<std::int32_t()> playerDiamonds;
    void Update(float deltaTime) override;

    std::vector<Engine::NodeId> listDiamondIMG;
    Engine::NodeId tagetTranform;  // the counter
    Engine::Vec2 restPoint{1.0f, 1.0f};

private:
    void Arrive(Engine::NodeId image);
    static DiamondEffectController* instance;
    Ui::Label* countLabel = nullptr;
    Engine::Tween anmTop;
    int count = 0;
};

// A draining ring with a number: the continue offer's countdown.
class CountdownView : public Ui::Widget {
public:
    void Awake() override;
    // Stops any running countdown, shows the view with `duration` as text and a full ring, empties the
    // ring evenly over `duration` seconds while a sequence of ceil(duration / timePerStep) steps runs;
    // when both are done, onComplete. The label shows the whole seconds left, ticking each step.
    void DoCountdown(float duration, float timePerStep, std::function<void()> onComplete);
    // Kills a running countdown without completing it (no onComplete).
    void StopCountdown();
    bool IsRunning() const { return running; }

    Ui::Label* lbCountdown = nullptr;
    Ui::Sprite* spriteCountdown = nullptr;
    float currentCountdown = 0.0f;

private:
    void PartDone();
    Engine::Tween tween;
    Engine::Tween steps;
    std::function<void()> onDone;
    int partsLeft = 0;
    int stepsDone = 0;
    bool running = false;
};

// A rounded banner with a line of text; Show and Hide fade it.
class Banner : public Ui::Widget {
public:
    void Awake() override;
    // The pill's size, with the text's box inside it.
    void Resize(Engine::Vec2 bannerSize);
    void SetText(std::string text);
    // A localised text (see SetLocalizedText).
    void SetText(const char* key, std::string fallback);
    void Show();
    void Hide();
    void Draw(Engine::DrawContext& context) override;
    Engine::Color color = PlayScreenArt::PINK;
    Ui::Label* label = nullptr;

private:
    Engine::Tween fade;
};

// "ENDLESS": flashes once when the song starts its endless repeat (fades in and out slowly while
// flashes are calmed).
class EndlessLabel : public Ui::Widget {
public:
    void Awake() override;
    // Pops in, stays `seconds`, fades out.
    void Play(float seconds = 1.25f);
    Ui::Label* label = nullptr;

private:
    Engine::Tween sequence;
};

// The listening mode's start button, shown before the run: a lilac pill with a music note and "Listen".
class ListenButton : public Ui::Button {
public:
    ListenButton();
    void Awake() override;
    void Draw(Engine::DrawContext& context) override;
    Ui::Label* label = nullptr;
};

// The listening mode's stop button: a pink round button with a stop mark.
class StopAutoPlayButton : public Ui::Button {
public:
    StopAutoPlayButton();
    void Draw(Engine::DrawContext& context) override;
};

}  // namespace Kesto::Orvane
