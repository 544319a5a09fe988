#include "economy/lucky_spin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "services/video_button_state.h"
#include "audio/midi_player.h"
#include "data/profile_helper.h"
#include "economy/lives_popup_style.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/service.h"
#include "engine/stored_settings.h"
#include "engine/tween.h"
#include "engine/web.h"
#include "services/ad_helper.h"
#include "services/adverts.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/right_to_left.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

using Engine::Color;
using Engine::Vec2;
using namespace EconomyUi;

// ---- rewards ------------------------------------------------------------------------------------

SpinPayout PayoutOf(SpinRewardType type) {
    switch (type) {
        case SpinRewardType::Diamond1: return {true, 5};
        case SpinRewardType::Diamond2: return {true, 10};
        case SpinRewardType::Diamond3: return {true, 15};
        case SpinRewardType::Diamond4: return {true, 20};
        case SpinRewardType::Heart1: return {false, 2};
        case SpinRewardType::Heart2: return {false, 4};
        case SpinRewardType::Heart3: return {false, 6};
        case SpinRewardType::Heart4: return {false, 8};
    }
    return {true, 0};
}

std::string RewardText(SpinRewardType type) { return "x " + std::to_string(PayoutOf(type).amount); }

const std::array<RewardSpinItem, SpinController::SLICE_COUNT> WheelManager::DEFAULT_REWARDS{{
    {5, SpinRewardType::Diamond1},
    {2, SpinRewardType::Heart1},
    {10, SpinRewardType::Diamond2},
    {4, SpinRewardType::Heart2},
    {15, SpinRewardType::Diamond3},
    {6, SpinRewardType::Heart3},
    {20, SpinRewardType::Diamond4},
    {8, SpinRewardType::Heart4},
}};

namespace {

constexpr Vec2 CARD_SIZE{960.0f, 1420.0f};
constexpr float WHEEL_RADIUS = 390.0f;
constexpr float SPIN_VIDEO_ICON_X = 212.0f;  // the video mark's distance from the video button's middle
constexpr float PEG_RADIUS = WHEEL_RADIUS - 22.0f;
constexpr Color SLICE_COLORS[2] = {Color::Rgba8(120, 60, 200), Color::Rgba8(255, 92, 141)};
constexpr Color DOT_UNLIT_COLOR = Color::Rgba8(120, 100, 160);
constexpr Color DOT_LIT_COLOR = Color::Rgba8(255, 244, 180);

// Degrees of the wheel's rotation at which the needle meets peg k: every 15 degrees, half a peg step
// off the slice centres.
constexpr float PEG_STEP = 45.0f / SpinController::PEGS_PER_SLICE;
constexpr float PEG_OFFSET = PEG_STEP * 0.5f;

int FloorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }
int PositiveMod(int a, int b) { return ((a % b) + b) % b; }

Color Lighter(Color c) {
    return {c.r + (1.0f - c.r) * 0.45f, c.g + (1.0f - c.g) * 0.45f, c.b + (1.0f - c.b) * 0.45f, c.a};
}

// ---- the wheel's art ----------------------------------------------------------------------------
// Drawn once per world, one texel per reference unit (twice the pixels of the default window), with
// edges anti-aliased from their exact distance, so neither the slices' edges nor the rim step or blur
// as the wheel turns. A slice reaches a little past its neighbours' edges (the next one drawn covers
// it), so no seam of the background shows between two slices; the rim, drawn over the slices' outer
// ends, hides where they stop.

constexpr float RIM_INNER = WHEEL_RADIUS - 4.0f;
constexpr float RIM_OUTER = WHEEL_RADIUS + 28.0f;
constexpr float SLICE_HALF_ANGLE = 22.5f + 1.0f;  // degrees: half a slice, and the overlap
constexpr float SLICE_REACH = WHEEL_RADIUS + 2.0f;
constexpr float SLICE_MESH_MARGIN = 0.03f;  // radians the drawn fan reaches past the slice's edges
constexpr float ART_DENSITY = 1.0f;         // texels per reference unit: twice the default window's pixels
constexpr int ART_PAD = 3;                  // texels of transparent margin

float Coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

class WheelArt final : public Engine::Service<WheelArt> {
public:
    // One slice, white (tinted by the slice's colour): its tip at the wheel's centre, at `SliceTip()` of
    // the texture, centred on the upward axis; a little darker towards the rim.
    const Engine::TextureInfo& Slice() {
        if (sliceMade) return slice;
        sliceMade = true;
        Engine::IGraphics* graphics = GetWorld().Graphics();
        if (!graphics) return slice;
        const float half = SLICE_HALF_ANGLE * std::numbers::pi_v<float> / 180.0f;
        const float reach = SLICE_REACH * ART_DENSITY;  // texels, as every length below
        const float margin = half + SLICE_MESH_MARGIN;
        const int w = static_cast<int>(std::ceil(2.0f * (reach + ART_PAD) * std::sin(margin))) + 2 * ART_PAD;
        const int h = static_cast<int>(std::ceil(reach)) + 2 * ART_PAD;
        const float tipX = static_cast<float>(w) * 0.5f, tipY = static_cast<float>(h - ART_PAD);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float px = static_cast<float>(x) + 0.5f - tipX, up = tipY - (static_cast<float>(y) + 0.5f);
                const float r = std::hypot(px, up);
                // Outside the arc, or outside either straight edge (the line through the tip at `half`).
                const float side = std::fabs(px) * std::cos(half) - up * std::sin(half);
                const float alpha = up < 0.0f ? 0.0f : Coverage(std::max(r - reach, side));
                const float shade = 1.0f - 0.12f * (r / reach) * (r / reach);
                Put(pixels, w, x, y, shade, shade, shade, alpha);
            }
        slice = graphics->CreateTexture(w, h, pixels.data());
        sliceTip = {tipX, tipY};
        return slice;
    }
    // The texel of Slice() at the wheel's centre.
    Vec2 SliceTip() const { return sliceTip; }

    // The golden rim, a ring from RIM_INNER to RIM_OUTER around the texture's centre: rounded like a
    // tube, lit from above, with a thin dark line where it meets the slices.
    const Engine::TextureInfo& Rim() {
        if (rimMade) return rim;
        rimMade = true;
        Engine::IGraphics* graphics = GetWorld().Graphics();
        if (!graphics) return rim;
        const float inner = RIM_INNER * ART_DENSITY, outer = RIM_OUTER * ART_DENSITY;  // texels
        const int size = static_cast<int>(std::ceil(2.0f * outer)) + 2 * ART_PAD;
        const float c = static_cast<float>(size) * 0.5f;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float dx = static_cast<float>(x) + 0.5f - c, dy = static_cast<float>(y) + 0.5f - c;
                const float r = std::hypot(dx, dy);
                const float alpha = Coverage(std::max(r - outer, inner - r));
                if (alpha <= 0.0f) continue;
                const float across = std::clamp((r - inner) / (outer - inner), 0.0f, 1.0f);
                float light = 0.78f + 0.32f * std::sin(across * std::numbers::pi_v<float>) - 0.10f * dy / outer;
                // The dark inner line where the ring meets the slices.
                const float line = ART_DENSITY;
                light *= 1.0f - 0.45f * Coverage(std::fabs(r - inner - 2.0f * ART_DENSITY) - line);
                Put(pixels, size, x, y, GOLD.r * light, GOLD.g * light, GOLD.b * light, alpha);
            }
        rim = graphics->CreateTexture(size, size, pixels.data());
        return rim;
    }

private:
    static void Put(std::vector<std::uint8_t>& pixels, int width, int x, int y, float r, float g, float b, float a) {
        std::uint8_t* p =
            &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
        const auto byte = [](float v) {
            return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        };
        p[0] = byte(r);
        p[1] = byte(g);
        p[2] = byte(b);
        p[3] = byte(a);
    }

    Engine::TextureInfo slice{}, rim{};
    Vec2 sliceTip;
    bool sliceMade = false, rimMade = false;
};

// A slice is drawn as a fan that covers its shape only, rather than the square of its texture, whose
// transparent texels would cost as much as the slice on a software renderer (the texture is turned with
// the wheel, so no faster copy applies). `origin` is the texel at the node's position.
class WheelMesh final : public Ui::Sprite {
public:
    Vec2 origin;
    Vec2 textureSize;
    std::vector<Vec2> points;                 // local positions
    std::vector<std::uint32_t> shape;         // three indices into `points` per triangle
    static constexpr std::size_t BATCH = 60;  // vertices per emitted batch, within the emitter's 64

    void Draw(Engine::DrawContext& context) override {
        const float alpha = context.Alpha();
        if (alpha <= 0.0f || look.color.a <= 0.0f || look.texture == 0 || points.empty()) return;
        const Ui::Affine world = GetWorldTransform();
        // Batches of whole triangles, each with its own copy of the vertices it uses.
        for (std::size_t first = 0; first < shape.size(); first += BATCH) {
            const std::size_t end = std::min(shape.size(), first + BATCH);
            batch.Clear();
            for (std::size_t i = first; i < end; ++i) {
                const Vec2 p = points[shape[i]];
                batch.vertices.push_back(
                    {p,
                     look.color,
                     {(origin.x + p.x * ART_DENSITY) / textureSize.x, (origin.y + p.y * ART_DENSITY) / textureSize.y}});
                batch.indices.push_back(static_cast<std::uint32_t>(i - first));
            }
            Ui::EmitSpriteGeometry(context, world, batch, look.texture, alpha);
        }
    }

private:
    Ui::SpriteGeometry batch;
};

WheelMesh& AddMesh(Engine::Node& parent, std::string name, const Engine::TextureInfo& texture, Vec2 origin,
                   Color color) {
    Engine::Node& node = parent.AddChild(std::move(name));
    WheelMesh& mesh = node.AddComponent<WheelMesh>();
    mesh.textureSize = {static_cast<float>(texture.width), static_cast<float>(texture.height)};
    mesh.size = mesh.textureSize * (1.0f / ART_DENSITY);
    mesh.origin = origin;
    mesh.look.texture = texture.id;
    mesh.look.color = color;
    return mesh;
}

// A slice: a fan from the wheel's centre over the slice, a little past its edges and its arc.
WheelMesh& AddSliceMesh(Engine::Node& parent, WheelArt& art, Color color) {
    const Engine::TextureInfo& texture = art.Slice();  // made first: it places the tip
    WheelMesh& mesh = AddMesh(parent, "Wedge", texture, art.SliceTip(), color);
    constexpr int STEPS = 16;
    const float half = SLICE_HALF_ANGLE * std::numbers::pi_v<float> / 180.0f + SLICE_MESH_MARGIN;
    // Each chord between two points stays outside the arc.
    const float out = (SLICE_REACH + 1.5f) / std::cos(half / STEPS);
    mesh.points.push_back({0.0f, 0.0f});
    for (int i = 0; i <= STEPS; ++i) {
        const float a = -half + 2.0f * half * static_cast<float>(i) / STEPS;
        mesh.points.push_back({out * std::sin(a), -out * std::cos(a)});
    }
    for (std::uint32_t i = 1; i <= STEPS; ++i) mesh.shape.insert(mesh.shape.end(), {0, i, i + 1});
    return mesh;
}

void SetActive(Engine::World& world, Engine::NodeId id, bool active) {
    if (Engine::Node* node = world.Find(id)) node->SetActive(active);
}

// Keeps a slice's number upright on screen while the wheel turns under it.
class Upright final : public Engine::Component {
public:
    void LateUpdate(float /*deltaTime*/) override { Straighten(); }
    void Start() override { Straighten(); }

private:
    void Straighten() {
        const Engine::Node* parent = GetNode().Parent();
        GetNode().transform.rotation = parent ? -parent->WorldRotation() : 0.0f;
    }
};

}  // namespace

// ---- Chunk --------------------------------------------------------------------------------------

void Chunk::SetSprite(bool value) {
    active = value;
    if (spRend) spRend->look.color = active ? activeColor : normalColor;
}

void Chunk::SetDot(std::size_t peg, bool lit) {
    if (peg >= dotLit.size()) return;
    dotLit[peg] = lit;
    if (pointCollider[peg]) pointCollider[peg]->look.color = lit ? DOT_LIT_COLOR : DOT_UNLIT_COLOR;
}

void Chunk::AnimatePoints(bool animate) {
    StopRoutine(pointsRoutine);
    pointsRoutine = {};
    for (std::size_t i = 0; i < dotLit.size(); ++i) SetDot(i, false);
    if (animate) pointsRoutine = StartRoutine(PointsLoop());
}

Engine::Routine Chunk::PointsLoop() {
    while (true) {
        for (std::size_t i = 0; i < dotLit.size(); ++i) {
            if (i > 0) SetDot(i - 1, false);
            SetDot(i, true);
            co_await Engine::Wait{0.1f};
        }
        SetDot(dotLit.size() - 1, false);
        co_await Engine::Wait{0.1f};
    }
}

// ---- SpinController -----------------------------------------------------------------------------

float SpinController::SpinCurve(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // A short smooth start, then a long glide to the stop.
    const float glide = 1.0f - std::pow(1.0f - t, 4.0f);
    const float start = t * t * (3.0f - 2.0f * t);
    const float blend = std::min(t / 0.12f, 1.0f);
    return start + (glide - start) * blend;
}

int SpinController::SliceUnderNeedle(float degrees, int sliceCount) {
    if (sliceCount <= 0 || !std::isfinite(degrees)) return 0;
    const float angle = 360.0f / static_cast<float>(sliceCount);
    const auto index = static_cast<long long>(std::floor((degrees + angle * 0.5f) / angle));
    return static_cast<int>(((index % sliceCount) + sliceCount) % sliceCount);
}

int SpinController::PegsPassed(float fromDegrees, float toDegrees, int sliceCount) {
    if (!std::isfinite(fromDegrees) || !std::isfinite(toDegrees) || toDegrees <= fromDegrees) return 0;
    const float step = 360.0f / static_cast<float>(sliceCount * PEGS_PER_SLICE);
    const float offset = step * 0.5f;
    return static_cast<int>(std::floor((toDegrees - offset) / step) - std::floor((fromDegrees - offset) / step));
}

void SpinController::SetupWheel() {
    spinning = false;
    anglePerItem = 360 / SLICE_COUNT;
    for (Chunk* chunk : chunkSlices) {
        chunk->GetNode().transform.rotation = -static_cast<float>(anglePerItem * chunk->myIndex);
        if (manager && chunk->valueText)
            chunk->valueText->SetText(
                std::to_string(manager->rewarItem[static_cast<std::size_t>(chunk->myIndex)].rewardQuantity));
    }
    WheelAnimation(true);
}

void SpinController::StartSpin() {
    if (spinning) return;
    Engine::Random& random = GetWorld().GetRandom();
    randomTime = random.Range(1, 3);
    lastSlot = random.Range(0, SLICE_COUNT);
    WheelAnimation(false);
    const int turns = manager ? manager->speed : 2;
    const float target = static_cast<float>(randomTime * turns * 360 + anglePerItem * lastSlot);
    spinning = true;  // at once, so a second tap in this frame is ignored too
    StartRoutine(SpinTheWheel(static_cast<float>(randomTime) * 5.0f, target));
}

Engine::Routine SpinController::SpinTheWheel(float time, float target) {
    spinning = true;
    float timer = 0.0f;
    const float start = WheelRotation();
    const float travel = target - start;
    float previous = start;
    TrackNeedle(start, start);
    while (timer < time) {
        const float now = start + travel * SpinCurve(timer / time);
        SetWheelRotation(now);
        TrackNeedle(previous, now);
        previous = now;
        timer += GetWorld().GetTime().DeltaTime();
        co_await Engine::NextFrame{};
    }
    SetWheelRotation(start + travel);
    TrackNeedle(previous, start + travel);
    WheelAnimation(true);
    // The slice under the needle keeps its light while the result comes up.
    if (selectReward < static_cast<int>(chunkSlices.size()))
        chunkSlices[static_cast<std::size_t>(selectReward)]->SetSprite(true);
    spinning = false;
    co_await Engine::Wait{RESULT_DELAY};
    ShowResult();
}

void SpinController::TrackNeedle(float previous, float now) {
    // The slice that reached the needle last is the selected one, lit while it is under the needle.
    const int under = SliceUnderNeedle(now, SLICE_COUNT);
    if (under != selectReward && selectReward < static_cast<int>(chunkSlices.size()))
        chunkSlices[static_cast<std::size_t>(selectReward)]->SetSprite(false);
    SetSelectedReward(under);
    if (under < static_cast<int>(chunkSlices.size())) chunkSlices[static_cast<std::size_t>(under)]->SetSprite(true);

    const int passed = PegsPassed(previous, now, SLICE_COUNT);
    if (passed <= 0) return;
    pegHits += passed;
    // Light the last peg the needle met; the one before goes dark.
    const int k = static_cast<int>(std::floor((now - PEG_OFFSET) / PEG_STEP));
    const int slice = PositiveMod(FloorDiv(k + 2, PEGS_PER_SLICE), SLICE_COUNT);
    const int peg = PositiveMod(k + 2, PEGS_PER_SLICE);
    if (litPeg >= 0)
        chunkSlices[static_cast<std::size_t>(litPeg / PEGS_PER_SLICE)]->SetDot(
            static_cast<std::size_t>(litPeg % PEGS_PER_SLICE), false);
    if (slice < static_cast<int>(chunkSlices.size())) {
        chunkSlices[static_cast<std::size_t>(slice)]->SetDot(static_cast<std::size_t>(peg), true);
        litPeg = slice * PEGS_PER_SLICE + peg;
    }
    PlayHitClip();
}

void SpinController::PlayHitClip() {
    const double now = GetWorld().GetTime().RealtimeSinceStartup();
    if (lastHitRealtime >= 0.0 && now - lastHitRealtime < PEG_NOTE_SECONDS) return;
    lastHitRealtime = now;
    Utils::MidiPlayer::Instance().PlayPianoNote(PEG_NOTE, PEG_VOLUME);
    if (manager) {
        if (Engine::Node* pointer = GetWorld().Find(manager->needle)) {
            // The needle flicks back at each peg and settles again.
            pointer->transform.rotation = -9.0f;
            GetWorld().Tweens().Rotate(*pointer, 0.0f, 0.12f).SetEase(Engine::Ease::OutQuad);
        }
    }
}

void SpinController::ShowResult() {
    resultReady = true;
    if (manager) {
        SetActive(GetWorld(), manager->SpinPanel, false);
        SetActive(GetWorld(), manager->RewardPanel, true);
        manager->SetupRewardPanel();
    }
    Reset();
}

void SpinController::RewardPlayer() {
    // One payment per result, however often the claim button is pressed before the popup has gone.
    if (!manager || !resultReady) return;
    resultReady = false;
    const SpinPayout payout = PayoutOf(manager->rewarItem[static_cast<std::size_t>(selectReward)].spiNrewardType);
    ProfileHelper& profile = ProfileHelper::Instance();
    if (payout.diamonds)
        profile.SetCurrentDiamond(profile.CurrentDiamond() + payout.amount);
    else
        profile.SetCurrentLife(profile.CurrentLife() + payout.amount);
    manager->Close();
}

void SpinController::WheelAnimation(bool play) {
    for (Chunk* chunk : chunkSlices) {
        chunk->AnimatePoints(play);
        chunk->SetSprite(false);
    }
    litPeg = -1;
    StopRoutine(lightRoutine);
    lightRoutine = {};
    if (play) lightRoutine = StartRoutine(PlayLoopRoutine());
}

Engine::Routine SpinController::PlayLoopRoutine() {
    bool swapped = false;
    while (true) {
        co_await Engine::Wait{0.2f};
        ++count;
        for (Chunk* chunk : chunkSlices) chunk->SetSprite((chunk->myIndex % 2 == 0) != swapped);
        if (count < GetWorld().GetRandom().Range(10, 25)) {
            swapped = !swapped;
            continue;
        }
        // The chase: one lit slice runs round the wheel.
        for (Chunk* chunk : chunkSlices) chunk->SetSprite(false);
        for (Chunk* chunk : chunkSlices) {
            chunk->SetSprite(true);
            co_await Engine::Wait{0.1f};
            chunk->SetSprite(false);
            co_await Engine::NextFrame{};
        }
        count = 0;
        swapped = false;
    }
}

void SpinController::Reset() { SetWheelRotation(0.0f); }

void SpinController::SetSelectedReward(int index) { selectReward = std::clamp(index, 0, SLICE_COUNT - 1); }

float SpinController::WheelRotation() const {
    const Engine::Node* node = GetWorld().Find(wheel);
    return node ? node->transform.rotation : 0.0f;
}

void SpinController::SetWheelRotation(float degrees) {
    if (Engine::Node* node = GetWorld().Find(wheel)) node->transform.rotation = degrees;
}

void SpinController::OnDisable() { spinning = false; }

// ---- WheelManager -------------------------------------------------------------------------------

void WheelManager::OpenSpinPopUp() { OpenPopup(SCENE_NAME); }

void WheelManager::OnShown() {
    Engine::World& world = GetWorld();
    SetActive(world, SpinPanel, true);
    SetActive(world, RewardPanel, false);
    if (Engine::Node* pointer = world.Find(needle)) pointer->transform.rotation = 0.0f;
    Engine::StoredSettings& settings = world.Settings();
    const bool firstTime = settings.GetInt(FIRST_TIME_SETTING, 1) == 1;
    SetActive(world, btnSpinFree, firstTime);
    SetActive(world, btnSpinAds, !firstTime);
    if (firstTime) {
        settings.SetInt(FIRST_TIME_SETTING, 0);
        settings.Save();
    }
    if (spin) spin->SetupWheel();
}

void WheelManager::OnHidden() {
    if (spin) spin->WheelAnimation(false);
}

void WheelManager::OnClickFreeSpin() {
    if (!spin || spin->spinning) return;
    // The unlocked spin is used up by this turn.
    SetActive(GetWorld(), btnSpinFree, false);
    spin->StartSpin();
}

void WheelManager::OnClickAdsSpin() {
    if (!spin || spin->spinning) return;
    const Utils::VideoUnavailable unavailable =
        Utils::RewardedVideo::Show(GetNode().Id(), [this] { HandleAdResult(true); });
    if (unavailable == Utils::VideoUnavailable::NoNetwork) Utils::AdHelper::Instance().onNetworkError.Emit();
    if (unavailable == Utils::VideoUnavailable::NoVideo) {
        Engine::Log::Info("No rewarded video to unlock a spin.");
        Utils::AdHelper::Instance().onNoVideo.Emit();
    }
}

void WheelManager::HandleAdResult(bool completed) {
    if (!completed) {
        Engine::Log::Info("Ads Video Closed");
        return;
    }
    Engine::Log::Info("Video Completed");
    SetActive(GetWorld(), btnSpinFree, true);
    SetActive(GetWorld(), btnSpinAds, false);
}

void WheelManager::SetupRewardPanel() {
    const int selected = spin ? spin->SelectedReward() : 0;
    const SpinRewardType type = rewarItem[static_cast<std::size_t>(selected)].spiNrewardType;
    if (RewardNumber) RewardNumber->SetText(RewardText(type));
    const bool diamonds = PayoutOf(type).diamonds;
    SetActive(GetWorld(), DiamondIcon, diamonds);
    SetActive(GetWorld(), HeartIcon, !diamonds);
}

void WheelManager::OnClaimClicked() {
    if (spin) spin->RewardPlayer();
}

void WheelManager::ClosePanel() {
    if (spin && spin->spinning) return;
    Close();
}

// ---- scene builder ------------------------------------------------------------------------------

void BuildSpinWheel(Engine::Node& sceneRoot) {
    WheelManager& manager = sceneRoot.AddComponent<WheelManager>();
    Engine::Node& card = AddCard(sceneRoot, CARD_SIZE, "LUCKY SPIN");
    if (Ui::Label* title = ChildLabel(card, "Title")) SetLocalText(*title, "spin_title", "LUCKY SPIN");

    Engine::Node& spinPanel = card.AddChild("SpinPanel");
    manager.SpinPanel = spinPanel.Id();
    Engine::Node& stand = spinPanel.AddChild("Wheel");
    stand.transform.position = {0.0f, -70.0f};
    Engine::Node& wheel = stand.AddChild("Chunks");
    SpinController& spin = wheel.AddComponent<SpinController>();
    spin.manager = &manager;
    spin.wheel = wheel.Id();
    manager.spin = &spin;
    WheelArt& art = WheelArt::Instance();
    for (int i = 0; i < SpinController::SLICE_COUNT; ++i) {
        Engine::Node& sliceNode = wheel.AddChild("Chunk" + std::to_string(i));
        Chunk& chunk = sliceNode.AddComponent<Chunk>();
        chunk.myIndex = i;
        chunk.normalColor = SLICE_COLORS[i % 2];
        chunk.activeColor = Lighter(chunk.normalColor);
        // The slice, centred on its node's upward axis, its tip at the wheel's centre.
        chunk.spRend = &AddSliceMesh(sliceNode, art, chunk.normalColor);
        const bool diamonds = PayoutOf(manager.rewarItem[static_cast<std::size_t>(i)].spiNrewardType).diamonds;
        const Vec2 iconAt{0.0f, -WHEEL_RADIUS * 0.42f};
        // A heart is red on a pink slice: a white edge around it keeps it apart.
        if (!diamonds)
            AddShape(sliceNode, "IconEdge", Shape::HeartEdge, iconAt, Vec2{74.0f, 74.0f} * (1.0f / 0.8f), TEXT);
        AddShape(sliceNode, "Icon", diamonds ? Shape::Diamond : Shape::Heart, iconAt, {74.0f, 74.0f},
                 diamonds ? DIAMOND : HEART);
        chunk.valueText = &AddLabel(sliceNode, "Value", {0.0f, -WHEEL_RADIUS * 0.68f}, {130.0f, 80.0f}, "", 60.0f);
        chunk.valueText->GetNode().AddComponent<Upright>();
        // Pegs on the rim at 22.5, 7.5 and -7.5 degrees from the slice's axis.
        for (int p = 0; p < SpinController::PEGS_PER_SLICE; ++p) {
            Engine::Node& arm = sliceNode.AddChild("Peg" + std::to_string(p));
            arm.transform.rotation = 22.5f - 15.0f * static_cast<float>(p);
            chunk.pointCollider[static_cast<std::size_t>(p)] =
                &AddShape(arm, "Dot", Shape::Disc, {0.0f, -PEG_RADIUS}, {26.0f, 26.0f}, DOT_UNLIT_COLOR);
        }
        spin.chunkSlices.push_back(&chunk);
    }
    // Over the slices' outer ends; round, so it need not turn with them.
    // Round and upright, so one square of its texture (the renderer's fastest shape) is enough.
    const Engine::TextureInfo& rim = art.Rim();
    Ui::Sprite& rimSprite = stand.AddChild("Rim").AddComponent<Ui::Sprite>();
    rimSprite.size = Vec2{static_cast<float>(rim.width), static_cast<float>(rim.height)} * (1.0f / ART_DENSITY);
    if (rim.id != 0) rimSprite.SetTexture(rim);
    AddShape(stand, "Hub", Shape::Disc, {}, {150.0f, 150.0f}, GOLD);
    AddShape(stand, "HubFace", Shape::Disc, {}, {118.0f, 118.0f}, CARD_TOP);
    AddShape(stand, "HubStar", Shape::Diamond, {}, {64.0f, 64.0f}, DIAMOND);

    Engine::Node& needleNode = stand.AddChild("Needle");
    needleNode.transform.position = {0.0f, -WHEEL_RADIUS - 20.0f};
    AddShape(needleNode, "Pointer", Shape::Pointer, {0.0f, 26.0f}, {92.0f, 120.0f}, PINK);
    AddShape(needleNode, "Cap", Shape::Disc, {}, {48.0f, 48.0f}, TEXT);
    manager.needle = needleNode.Id();

    Ui::Button& freeSpin = AddButton(spinPanel, "SpinFree", {0.0f, 520.0f}, {520.0f, 140.0f}, "SPIN FREE", PINK);
    if (Ui::Label* caption = ChildLabel(freeSpin.GetNode(), "Caption"))
        SetLocalText(*caption, "spin_free", "SPIN FREE");
    manager.btnSpinFree = freeSpin.GetNode().Id();
    manager.buttonSubscriptions.push_back(freeSpin.onClick.Subscribe([&manager] { manager.OnClickFreeSpin(); }));
    Ui::Button& ads = AddButton(spinPanel, "SpinAds", {0.0f, 520.0f}, {560.0f, 140.0f}, "WATCH VIDEO TO SPIN", PINK);
    // The video mark before the caption (on its right in a right-to-left language): this spin plays a video.
    const float reading = Ui::RightToLeft() ? -1.0f : 1.0f;
    AddShape(ads.GetNode(), "VideoIcon", Shape::Video, {reading * -SPIN_VIDEO_ICON_X, 0.0f}, {64.0f, 64.0f}, TEXT);
    if (Ui::Label* caption = ChildLabel(ads.GetNode(), "Caption")) {
        caption->GetNode().transform.position.x = reading * 36.0f;
        caption->size.x = 560.0f - 2.0f * 36.0f - 120.0f;
        SetLocalText(*caption, "spin_video", "WATCH VIDEO TO SPIN");
    }
    Utils::VideoButtonState::Attach(ads);
    manager.btnSpinAds = ads.GetNode().Id();
    manager.buttonSubscriptions.push_back(ads.onClick.Subscribe([&manager] { manager.OnClickAdsSpin(); }));

    Engine::Node& rewardPanel = card.AddChild("RewardPanel");
    manager.RewardPanel = rewardPanel.Id();
    SetLocalText(AddLabel(rewardPanel, "YouWon", {0.0f, -360.0f}, {800.0f, 90.0f}, "", 72.0f, GOLD), "spin_you_won",
                 "YOU WON");
    AddShape(rewardPanel, "Glow", Shape::Disc, {0.0f, -90.0f}, {380.0f, 380.0f}, Color{1.0f, 1.0f, 1.0f, 0.08f});
    manager.DiamondIcon =
        AddShape(rewardPanel, "DiamondIcon", Shape::Diamond, {0.0f, -90.0f}, {240.0f, 240.0f}, DIAMOND).GetNode().Id();
    manager.HeartIcon =
        AddShape(rewardPanel, "HeartIcon", Shape::Heart, {0.0f, -90.0f}, {240.0f, 240.0f}, HEART).GetNode().Id();
    manager.RewardNumber = &AddLabel(rewardPanel, "RewardNumber", {0.0f, 150.0f}, {500.0f, 120.0f}, "", 96.0f);
    Ui::Button& claim = AddButton(rewardPanel, "Claim", {0.0f, 400.0f}, {460.0f, 140.0f}, "CLAIM", GREEN);
    if (Ui::Label* caption = ChildLabel(claim.GetNode(), "Caption")) SetLocalText(*caption, "spin_claim", "CLAIM");
    manager.buttonSubscriptions.push_back(claim.onClick.Subscribe([&manager] { manager.OnClaimClicked(); }));
    rewardPanel.SetActive(false);

    Ui::Button& close = AddCloseButton(card, CARD_SIZE);
    if (Ui::RightToLeft())
        close.GetNode().transform.position.x = -close.GetNode().transform.position.x;  // the title's left
    manager.buttonSubscriptions.push_back(close.onClick.Subscribe([&manager] { manager.ClosePanel(); }));
}

}  // namespace Kesto::Orvane
