#pragma once
// The lucky spin (scene "SpinWheel"): a wheel of eight slices, each paying diamonds or lives. The very
// first opening of the popup on this installation offers one free spin ("FIRSTTIMEOPENING"); every
// later spin is unlocked by watching a rewarded video to its end. A spin turns the wheel for 5 or 10
// seconds and eases it to a stop on a slice drawn uniformly at random; the slice that passed the needle
// last is the reward, shown in the reward panel and paid by its claim, which closes the popup.
//
// Sections: rewards · rewarded videos · Chunk (one slice) · SpinController (the wheel) ·
// WheelManager (the popup) · scene builder.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/routine.h"
#include "engine/signal.h"
#include "engine/world.h"
#include "services/rewarded_video.h"
#include "ui/scene_controller.h"

namespace Ui {
class Button;
class Label;
class Sprite;
}  // namespace Ui

namespace Kesto::Orvane {

// ---- rewards ------------------------------------------------------------------------------------

enum class SpinRewardType : std::int32_t {
    Diamond1 = 0,
    Diamond2 = 1,
    Diamond3 = 2,
    Diamond4 = 3,
    Heart1 = 4,
    Heart2 = 5,
    Heart3 = 6,
    Heart4 = 7,
};

// What a type pays; the amounts are fixed by the type.
struct SpinPayout {
    bool diamonds = true;  // false: lives
    std::int32_t amount = 0;
};
SpinPayout PayoutOf(SpinRewardType type);
// The reward panel's text: "x 20".
std::string RewardText(SpinRewardType type);

// One slice's reward: the number printed on it and the type that decides the payment.
struct RewardSpinItem {
    std::int32_t rewardQuantity = 0;
    SpinRewardType spiNrewardType = SpinRewardType::Diamond1;
};

// ---- rewarded videos ----------------------------------------------------------------------------

// The wheel's rewarded videos come through the game's rewarded-video gate (services/rewarded_video.h),
// which a platform or a test can give its own IRewardedVideoSource.
using Kesto::Utils::IRewardedVideoSource;

// ---- Chunk --------------------------------------------------------------------------------------

// One slice of the wheel with its three pegs on the rim.
class Chunk final : public Engine::Component {
public:
    static constexpr const char* SPRITE_NORMAL = "chunk";
    static constexpr const char* SPRITE_ACTIVE = "chunk_active";
    static constexpr const char* DOT_UNLIT = "dot";
    static constexpr const char* DOT_LIT = "dot_light";

    Ui::Sprite* spRend = nullptr;
    Ui::Label* valueText = nullptr;
    std::array<Ui::Sprite*, 3> pointCollider{};
    int myIndex = 0;
    Engine::Color normalColor, activeColor;

    // "chunk" or "chunk_active".
    void SetSprite(bool active);
    const char* SpriteName() const { return active ? SPRITE_ACTIVE : SPRITE_NORMAL; }
    void SetDot(std::size_t peg, bool lit);
    const char* DotName(std::size_t peg) const { return dotLit[peg] ? DOT_LIT : DOT_UNLIT; }
    // The pegs light in turn, 0.1 s each, until stopped (all unlit).
    void AnimatePoints(bool animate);

private:
    Engine::Routine PointsLoop();
    bool active = false;
    std::array<bool, 3> dotLit{};
    Engine::RoutineHandle pointsRoutine;
};

// ---- SpinController -----------------------------------------------------------------------------

class WheelManager;

// The rotating wheel: the spin, the selection under the needle, the peg sound and the idle lights.
class SpinController final : public Engine::Component {
public:
    static constexpr int SLICE_COUNT = 8;
    static constexpr float RESULT_DELAY = 0.2f;
    static constexpr std::int32_t PEG_NOTE = 96;  // a high piano key for each peg the needle hits
    static constexpr float PEG_VOLUME = 0.35f;
    static constexpr float PEG_NOTE_SECONDS = 0.05f;  // a peg sounds only once the last one is done
    static constexpr int PEGS_PER_SLICE = 3;

    WheelManager* manager = nullptr;
    Engine::NodeId wheel;  // the node that turns (parent of the slices)
    std::vector<Chunk*> chunkSlices;
    bool spinning = false;
    int anglePerItem = 45;
    int randomTime = 1;        // spin multiplier of the last spin (1 or 2)
    int lastSlot = 0;          // slot drawn by the last spin
    int count = 0;             // steps of the idle loop
    int pegHits = 0;           // pegs the needle has hit, for the sound and its tests
    bool resultReady = false;  // the reward panel shows an unpaid result

    // The spin's easing: from 0 at t = 0 to 1 at t = 1, rising throughout, slowing to a stop.
    static float SpinCurve(float t);
    // Index of the slice under the needle at wheel rotation `degrees` (slice i sits at -anglePerItem x i;
    // a slice counts as under the needle from the moment its leading edge reaches it).
    static int SliceUnderNeedle(float degrees, int sliceCount = SLICE_COUNT);
    // Pegs passed by the needle when the wheel turns from `fromDegrees` to `toDegrees` (forwards).
    static int PegsPassed(float fromDegrees, float toDegrees, int sliceCount = SLICE_COUNT);

    // Popup shown: slices placed, lights on.
    void SetupWheel();
    // Draws the spin's length and slot and starts it; ignored while spinning.
    void StartSpin();
    // Turns the wheel from its rotation now to `target` degrees over `time` seconds.
    Engine::Routine SpinTheWheel(float time, float target);
    void ShowResult();
    // Pays the selected reward once the result is shown (once per result) and closes the popup.
    void RewardPlayer();
    void WheelAnimation(bool play);
    void Reset();

    int SelectedReward() const { return selectReward; }
    void SetSelectedReward(int index);
    float WheelRotation() const;

    void OnDisable() override;

private:
    Engine::Routine PlayLoopRoutine();
    Engine::Routine DelayedResult();
    void TrackNeedle(float previous, float now);
    void PlayHitClip();
    void SetWheelRotation(float degrees);
    int selectReward = 0;
    Engine::RoutineHandle lightRoutine;
    double lastHitRealtime = -1.0;
    int litPeg = -1;
};

// ---- WheelManager -------------------------------------------------------------------------------

class WheelManager final : public Ui::SceneController {
public:
    static constexpr const char* SCENE_NAME = "SpinWheel";
    static constexpr const char* FIRST_TIME_SETTING = "FIRSTTIMEOPENING";
    // The wheel's rewards in slice order (authoring data of the popup).
    static const std::array<RewardSpinItem, SpinController::SLICE_COUNT> DEFAULT_REWARDS;

    std::array<RewardSpinItem, SpinController::SLICE_COUNT> rewarItem = DEFAULT_REWARDS;
    int speed = 2;  // full turns per spin unit
    Engine::NodeId SpinPanel, RewardPanel, btnSpinFree, btnSpinAds, DiamondIcon, HeartIcon, needle;
    Ui::Label* RewardNumber = nullptr;
    SpinController* spin = nullptr;
    std::vector<Engine::Subscription> buttonSubscriptions;  // the layout's button handlers

    // The home screen's spin button: opens the popup, with or without the network. Only a spin needs
    // the free turn or a video; the video-spin button shows why no video can play.
    static void OpenSpinPopUp();

    void OnShown() override;
    void OnHidden() override;

    void OnClickFreeSpin();
    void OnClickAdsSpin();
    void HandleAdResult(bool completed);
    void SetupRewardPanel();
    void OnClaimClicked();
    // Closes the popup unless the wheel is spinning.
    void ClosePanel();

private:
};

void BuildSpinWheel(Engine::Node& sceneRoot);

}  // namespace Kesto::Orvane
