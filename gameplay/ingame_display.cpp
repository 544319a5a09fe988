#include "gameplay/ingame_display.h"

#include "data/game_manager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <string>

#include "engine/draw_context.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/world.h"
#include "ui/accessibility.h"
#include "ui/layout_group.h"
#include "ui/localization.h"

namespace Kesto::Orvane {
namespace {

using Engine::Color;
using Engine::Vec2;

constexpr float PI = std::numbers::pi_v<float>;

// Signed distance to a closed polygon (negative inside), in the polygon's units.
template <std::size_t N>
float PolygonDistance(const std::array<Vec2, N>& v, Vec2 p) {
    float d = (p.x - v[0].x) * (p.x - v[0].x) + (p.y - v[0].y) * (p.y - v[0].y);
    float sign = 1.0f;
    for (std::size_t i = 0, j = N - 1; i < N; j = i, ++i) {
        const Vec2 e = v[j] - v[i];
        const Vec2 w = p - v[i];
        const float t = std::clamp((w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y), 0.0f, 1.0f);
        const Vec2 b = w - e * t;
        d = std::min(d, b.x * b.x + b.y * b.y);
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

std::array<Vec2, 10> StarPoints(float cx, float cy, float outer, float inner) {
    std::array<Vec2, 10> points;
    for (int i = 0; i < 10; ++i) {
        const float angle = -PI / 2.0f + static_cast<float>(i) * PI / 5.0f;
        const float r = i % 2 == 0 ? outer : inner;
        points[static_cast<std::size_t>(i)] = {cx + r * std::cos(angle), cy + r * std::sin(angle)};
    }
    return points;
}

// RGBA pixels of a shape given by its distance (pixels, negative inside) with a vertical gradient fill,
// a darker rim of `rim` pixels and a soft outer glow of `glow` pixels.
template <typename Distance>
Engine::TextureInfo MakeIcon(Engine::IGraphics* graphics, int w, int h, Distance distance, Color top, Color bottom,
                             float rim, Color rimColor, float glow = 0.0f) {
    if (graphics == nullptr) return {0, w, h};
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float d = distance(Vec2{x + 0.5f, y + 0.5f});
            const float t = static_cast<float>(y) / static_cast<float>(h);
            Color fill{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
                       top.a + (bottom.a - top.a) * t};
            if (rim > 0.0f) {
                const float inRim = std::clamp(0.5f - (-d - rim), 0.0f, 1.0f);  // 1 within `rim` of the edge
                fill = {fill.r + (rimColor.r - fill.r) * inRim, fill.g + (rimColor.g - fill.g) * inRim,
                        fill.b + (rimColor.b - fill.b) * inRim, fill.a + (rimColor.a - fill.a) * inRim};
            }
            float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            float alpha = fill.a * coverage;
            if (glow > 0.0f && d > 0.0f) alpha = std::max(alpha, 0.45f * std::exp(-d / glow) * top.a);
            std::uint8_t* px =
                &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
            px[0] = static_cast<std::uint8_t>(std::lround(std::clamp(fill.r, 0.0f, 1.0f) * 255.0f));
            px[1] = static_cast<std::uint8_t>(std::lround(std::clamp(fill.g, 0.0f, 1.0f) * 255.0f));
            px[2] = static_cast<std::uint8_t>(std::lround(std::clamp(fill.b, 0.0f, 1.0f) * 255.0f));
            px[3] = static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
        }
    return graphics->CreateTexture(w, h, rgba.data());
}

// Alpha-only soft shapes (white): a radial falloff, a bubble ring with a highlight.
Engine::TextureInfo MakeSoft(Engine::IGraphics* graphics, int size, int kind) {
    if (graphics == nullptr) return {0, size, size};
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 255);
    const float c = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f - c) / c, dy = (y + 0.5f - c) / c;
            const float r = std::sqrt(dx * dx + dy * dy);
            float a = 0.0f;
            if (kind == 0) {  // soft dot
                a = std::clamp(1.0f - r, 0.0f, 1.0f);
                a = a * a;
            } else if (kind == 1) {  // bubble: faint body, bright rim, a highlight
                const float edge = std::clamp((0.92f - r) * c, 0.0f, 1.0f);
                const float rim = std::exp(-std::pow((r - 0.84f) / 0.07f, 2.0f));
                const float hx = dx + 0.35f, hy = dy + 0.35f;
                const float highlight = std::exp(-(hx * hx + hy * hy) / 0.02f);
                a = std::clamp(edge * 0.16f + rim * 0.75f + highlight * 0.9f, 0.0f, 1.0f);
            } else {  // snowflake: a soft dot with six faint arms
                const float angle = std::atan2(dy, dx);
                const float arms = std::pow(std::abs(std::cos(angle * 3.0f)), 24.0f) * std::clamp(1.0f - r, 0.0f, 1.0f);
                const float core = std::clamp(1.0f - r * 2.2f, 0.0f, 1.0f);
                a = std::clamp(core + arms * 0.8f, 0.0f, 1.0f);
            }
            rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4 + 3] =
                static_cast<std::uint8_t>(std::lround(a * 255.0f));
        }
    return graphics->CreateTexture(size, size, rgba.data());
}

Engine::FontId LoadFont(Engine::World& world, const char* path) {
    Engine::IGraphics* graphics = world.Graphics();
    if (graphics == nullptr) return 0;
    const auto file = world.GetResources().FilePath(path);
    return file ? graphics->LoadFont(*file) : 0;
}

// A pill of `size` around the node (centre pivot): two round caps and a stretched middle.
void DrawPill(Engine::DrawContext& context, const Engine::TextureInfo& pill, Vec2 size, Color color, Vec2 offset = {}) {
    const float cap = size.y * 0.5f;  // the texture's caps are half its height wide
    const float capU = 0.25f;
    const float middle = std::max(size.x - 2.0f * cap, 0.0f);
    context.Sprite(pill.id, {cap, size.y}, color, {1.0f, 0.5f}, {offset.x - middle * 0.5f, offset.y}, {0, 0, capU, 1});
    context.Sprite(pill.id, {middle, size.y}, color, {0.5f, 0.5f}, offset, {capU, 0, 1.0f - 2.0f * capU, 1});
    context.Sprite(pill.id, {cap, size.y}, color, {0.0f, 0.5f}, {offset.x + middle * 0.5f, offset.y},
                   {1.0f - capU, 0, capU, 1});
}

Ui::Label& AddLabel(Engine::Node& parent, const char* name, Vec2 position, Vec2 size, float fontSize,
                    Engine::FontId font, Color color) {
    Engine::Node& node = parent.AddChild(name);
    node.transform.position = position;
    Ui::Label& label = node.AddComponent<Ui::Label>();
    label.size = size;
    label.fontSize = fontSize;
    label.font = font;
    label.color = color;
    label.shrinkToFit = true;
    return label;
}

const PlayScreenArt& Art() { return PlayScreenArt::Instance(); }

}  // namespace

Engine::FontId PlayScreenArt::ForLanguage(Engine::FontId own) {
    const Ui::Localization* texts = Ui::Localization::TryInstance();
    const std::string language = texts ? texts->Language() : std::string();
    return GameManager::FontResourceFor(language) == "Fonts/fontDefault" ? own : 0;
}

void SetLocalizedText(Ui::Label& label, const char* key, std::string fallback) {
    if (Ui::Localization::Instance().Has(key))
        label.SetKey(key);
    else
        label.SetText(std::move(fallback));
}

std::string LocalizedText(const char* key, std::string fallback) {
    const Ui::Localization& localization = Ui::Localization::Instance();
    return localization.Has(key) ? localization.Get(key) : std::move(fallback);
}

// ---------------------------------------------------------------------------------------------------
bool PlayScreenArtPieces::MakeNext(Engine::World& world) {
    Engine::IGraphics* g = world.Graphics();
    const auto starShape = [](float size) {
        const auto points = StarPoints(size * 0.5f, size * 0.53f, size * 0.47f, size * 0.2f);
        return [points](Vec2 p) { return PolygonDistance(points, p); };
    };
    switch (made) {
        case 0:
            star = MakeIcon(g, 128, 128, starShape(128), Color::Rgba8(255, 236, 140), Color::Rgba8(255, 170, 40), 5.0f,
                            Color::Rgba8(255, 250, 220), 6.0f);
            break;
        case 1:
            markOff = MakeIcon(g, 128, 128, starShape(128), Color{1, 1, 1, 0.10f}, Color{1, 1, 1, 0.06f}, 4.0f,
                               Color{1, 1, 1, 0.35f});
            break;
        case 2: {
            const std::array<Vec2, 7> crownPoints = {Vec2{14, 108}, Vec2{114, 108}, Vec2{122, 34}, Vec2{90, 66},
                                                     Vec2{64, 18},  Vec2{38, 66},   Vec2{6, 34}};
            crown = MakeIcon(
                g, 128, 128, [crownPoints](Vec2 p) { return PolygonDistance(crownPoints, p) - 3.0f; },
                Color::Rgba8(255, 226, 120), Color::Rgba8(240, 140, 40), 5.0f, Color::Rgba8(255, 248, 210), 6.0f);
            break;
        }
        case 3: {
            const std::array<Vec2, 5> gem = {Vec2{64, 120}, Vec2{8, 48}, Vec2{34, 14}, Vec2{94, 14}, Vec2{120, 48}};
            diamond = MakeIcon(
                g, 128, 128, [gem](Vec2 p) { return PolygonDistance(gem, p) - 2.0f; }, Color::Rgba8(200, 250, 255),
                Color::Rgba8(60, 170, 255), 5.0f, Color::Rgba8(240, 255, 255), 6.0f);
            break;
        }
        case 4:
            ring = MakeIcon(
                g, 256, 256, [](Vec2 p) { return std::abs(std::hypot(p.x - 128.0f, p.y - 128.0f) - 112.0f) - 12.0f; },
                Color::White(), Color::White(), 0.0f, Color::White());
            ringTrack = ring;
            break;
        case 5:
            pill = MakeIcon(
                g, 192, 96,
                [](Vec2 p) {
                    const float qx = std::abs(p.x - 96.0f) - 48.0f, qy = std::abs(p.y - 48.0f);
                    return std::hypot(std::max(qx, 0.0f), qy) - 47.0f + std::min(qx, 0.0f) * 0.0f;
                },
                Color::White(), Color::White(), 0.0f, Color::White());
            break;
        case 6:
            softDot = MakeSoft(g, 64, 0);
            spinnerDot = softDot;
            break;
        case 7: bubble = MakeSoft(g, 96, 1); break;
        case 8: snowflake = MakeSoft(g, 64, 2); break;
        case 9:
            // An eighth note: head, stem and flag.
            musicNote = MakeIcon(
                g, 96, 128,
                [](Vec2 p) {
                    const float head = std::hypot((p.x - 34.0f) / 1.25f, p.y - 100.0f) - 17.0f;
                    const float stem = std::max(std::abs(p.x - 52.0f) - 5.0f, std::abs(p.y - 58.0f) - 44.0f);
                    const float flag = std::max(std::hypot(p.x - 58.0f, p.y - 36.0f) - 26.0f,
                                                -(std::hypot(p.x - 46.0f, p.y - 46.0f) - 26.0f));
                    return std::min({head, stem, std::max(flag, 47.0f - p.x)});
                },
                Color::White(), Color::White(), 0.0f, Color::White());
            break;
        case 10:
            titleFont = LoadFont(world, "Fonts/fontBold");
            bodyFont = LoadFont(world, "Fonts/fontDefault");
            if (titleFont == 0 && g != nullptr) {
                // No bold resource: the bold face beside the default font's file, when the family has one.
                if (const auto regular = world.GetResources().FilePath("Fonts/fontDefault")) {
                    std::string name = regular->filename().string();
                    if (const auto at = name.find("Regular"); at != std::string::npos) {
                        name.replace(at, 7, "Bold");
                        std::error_code error;
                        const std::filesystem::path bold = regular->parent_path() / name;
                        if (std::filesystem::is_regular_file(bold, error)) titleFont = g->LoadFont(bold);
                    }
                }
            }
            break;
        default: return false;
    }
    ++made;
    return true;
}

void PlayScreenArt::Awake() {
    if (PlayScreenArtLoader* loader = PlayScreenArtLoader::TryInstance()) {
        static_cast<PlayScreenArtPieces&>(*this) = loader->pieces;
        loader->GetNode().Destroy();
    }
    while (MakeNext(GetWorld())) {}
}

void PlayScreenArtLoader::Update(float /*deltaTime*/) {
    if (PlayScreenArt::TryInstance()) {
        GetNode().Destroy();
        return;
    }
    if (firstFrame) {
        firstFrame = false;  // it already draws the window's first picture
        return;
    }
    if (!pieces.MakeNext(GetWorld()) || pieces.made == PlayScreenArtPieces::PIECES)
        PlayScreenArt::Instance();  // takes the pieces
}

// ---------------------------------------------------------------------------------------------------
void RecordMark::Draw(Engine::DrawContext& context) {
    const PlayScreenArt& art = Art();
    const Engine::TextureInfo& on = crown ? art.crown : art.star;
    if (isOn)
        context.Sprite(on.id, size, Color::White());
    else
        context.Sprite(art.markOff.id, size * 0.9f, Color::White());
}

void RecordView::Build(int marks, bool crowns) {
    Engine::Node& grid = GetNode().AddChild("Grid");
    Ui::Grid& layout = grid.AddComponent<Ui::Grid>();
    layout.columns = 0;
    layout.cellSize = {markSize * 1.15f, markSize};
    gridLayout = grid.Id();
    widget = GetNode().Id();
    recordItem.clear();
    for (int i = 0; i < marks; ++i) {
        Engine::Node& node = grid.AddChild("Mark" + std::to_string(i));
        RecordMark& mark = node.AddComponent<RecordMark>();
        mark.size = {markSize, markSize};
        mark.crown = crowns;
        recordItem.push_back(node.Id());
    }
    size = {markSize * 1.15f * static_cast<float>(marks), markSize};
    Relayout();
}

bool RecordView::IsShown() const { return GetNode().IsActiveSelf(); }

void RecordView::SetVisible(bool visible, float fadeDuration) {
    Engine::Node& node = GetNode();
    const float target = visible ? 1.0f : 0.0f;
    fade.Kill();
    if (fadeDuration <= 0.0f) {
        node.SetActive(visible);
        node.alpha = target;
        return;
    }
    if (visible) node.SetActive(true);
    const Engine::NodeId id = node.Id();
    Engine::World* world = &GetWorld();
    fade =
        world->Tweens().Fade(node, target, fadeDuration).SetEase(Engine::Ease::Linear).OnComplete([world, id, visible] {
            if (Engine::Node* n = world->Find(id)) n->SetActive(visible);
        });
}

void RecordView::ShowNumRecord(int num, bool hideInactive) {
    if (num > static_cast<int>(recordItem.size())) return;
    for (std::size_t i = 0; i < recordItem.size(); ++i) {
        Engine::Node* node = GetWorld().Find(recordItem[i]);
        if (node == nullptr) continue;
        RecordMark* mark = node->GetComponent<RecordMark>();
        const bool on = static_cast<int>(i) < num;
        if (mark) mark->isOn = on;
        node->SetActive(on || !hideInactive);
    }
    Relayout();
    if (GetNode().IsActiveInHierarchy()) StartRoutine(RelayoutNextFrame());
}

Engine::Routine RecordView::RelayoutNextFrame() {
    co_await Engine::NextFrame{};
    Relayout();
}

void RecordView::Relayout() {
    Engine::Node* grid = GetWorld().Find(gridLayout);
    if (grid == nullptr) return;
    Ui::Grid* layout = grid->GetComponent<Ui::Grid>();
    int shown = 0;
    for (const auto& child : grid->Children()) shown += child->IsActiveSelf();
    // The grid lays cells out to the right of its origin: shift it so the shown marks stay centred.
    grid->transform.position = {-layout->cellSize.x * static_cast<float>(shown) * 0.5f, -layout->cellSize.y * 0.5f};
    layout->Reposition();
}

// ---------------------------------------------------------------------------------------------------
void InfoTile::Awake() {
    size = {760.0f, 190.0f};
    const PlayScreenArt& art = Art();
    lbSongTitle = &AddLabel(GetNode(), "Title", {0.0f, -30.0f}, {680.0f, 80.0f}, 60.0f, art.titleFont, Color::White());
    lbHighScore =
        &AddLabel(GetNode(), "HighScore", {0.0f, 45.0f}, {680.0f, 54.0f}, 38.0f, art.bodyFont, PlayScreenArt::LILAC);
}

void InfoTile::SetSongInfo(const std::string& title, int score) {
    lbSongTitle->SetText(title);
    lbHighScore->SetText(LocalizedText("ingame_best", "Best") + " " + std::to_string(score));
}

void InfoTile::Draw(Engine::DrawContext& context) {
    const PlayScreenArt& art = Art();
    // Darker on the high-contrast field, whose white tiles pass behind it.
    const Color back = Ui::Accessibility::HighContrast() ? TEXT_BACKING : Color{0.05f, 0.04f, 0.14f, 0.55f};
    DrawPill(context, art.pill, size + Vec2{0.0f, 0.0f}, back);
    DrawPill(context, art.pill, {size.x - 120.0f, 4.0f}, PlayScreenArt::PINK.WithAlpha(0.8f),
             {0.0f, size.y * 0.5f - 2.0f});
}

// ---------------------------------------------------------------------------------------------------
void DrawTextBacking(Engine::DrawContext& context, Vec2 textSize, Vec2 centre, float alpha) {
    if (textSize.x <= 0.0f || textSize.y <= 0.0f) return;
    // Round ends half the text's height beyond it at each side.
    DrawPill(context, Art().pill, {textSize.x + textSize.y, textSize.y + 8.0f},
             TEXT_BACKING.WithAlpha(TEXT_BACKING.a * alpha), centre);
}

void LabelBacking::Draw(Engine::DrawContext& context) {
    if (!label || !label->GetNode().IsActiveSelf() || label->Text().empty()) return;
    const Ui::Label::Layout layout = label->ComputeLayout(context.Graphics());
    DrawTextBacking(context, layout.textSize, label->GetNode().transform.position);
}

// ---------------------------------------------------------------------------------------------------
void ScoreDisplay::Awake() {
    size = {600.0f, 200.0f};
    lbScoreDisplay =
        &AddLabel(GetNode(), "Score", {0.0f, 0.0f}, {600.0f, 200.0f}, 150.0f, Art().titleFont, Color::White());
    SetScore(0);
}

void ScoreDisplay::Draw(Engine::DrawContext& context) {
    if (!Ui::Accessibility::HighContrast() || !lbScoreDisplay) return;
    const Ui::Label::Layout layout = lbScoreDisplay->ComputeLayout(context.Graphics());
    const Vec2 pill{std::min(layout.textSize.x + 90.0f, size.x), std::min(layout.textSize.y * 0.8f, size.y)};
    DrawPill(context, Art().pill, pill, Color{0.0f, 0.0f, 0.0f, 0.75f});
}

void ScoreDisplay::SetScore(int score) {
    if (score == shown) return;
    shown = score;
    lbScoreDisplay->SetText(std::to_string(score));
}

void ScoreDisplay::Play() {
    Engine::Node& label = lbScoreDisplay->GetNode();
    pop.Kill();
    if (Ui::Accessibility::ReduceFlashing()) {
        label.transform.scale = {1.0f, 1.0f};  // calm: the number changes without a pop
        return;
    }
    label.transform.scale = {1.22f, 1.22f};
    pop = GetWorld().Tweens().Scale(label, {1.0f, 1.0f}, 0.18f).SetEase(Engine::Ease::OutQuad);
}

// ---------------------------------------------------------------------------------------------------
DiamondEffectController* DiamondEffectController::instance = nullptr;

void DiamondEffectController::Awake() {
    size = {0.0f, 0.0f};
    Engine::Node& root = GetNode();
    Engine::Node& counter = root.AddChild("DiamondCounter");
    counter.transform.position = {400.0f, -700.0f};  // the play screen places the effect; see PlayScene
    tagetTranform = counter.Id();
    countLabel = &AddLabel(counter, "Count", {-86.0f, 0.0f}, {160.0f, 70.0f}, 52.0f, Art().titleFont, Color::White());
    countLabel->align = Engine::TextAlign::Right;
    countLabel->SetText("0");
    Engine::Node& images = root.AddChild("Images");
    for (int i = 0; i < IMAGES; ++i) {
        Engine::Node& image = images.AddChild("Diamond" + std::to_string(i));
        image.transform.position = restPoint;
        image.SetActive(false);
        listDiamondIMG.push_back(image.Id());
    }
}

void DiamondEffectController::OnEnable() { instance = this; }
void DiamondEffectController::OnDisable() {
    if (instance == this) instance = nullptr;
}

Engine::Rect DiamondEffectController::CounterRect() const {
    const Engine::Node* counter = GetWorld().Find(tagetTranform);
    if (counter == nullptr) return {};
    const Engine::Vec2 at = counter->WorldPosition();
    return {at.x + COUNTER_OFFSET.x - COUNTER_SIZE.x * 0.5f, at.y + COUNTER_OFFSET.y - COUNTER_SIZE.y * 0.5f,
            COUNTER_SIZE.x, COUNTER_SIZE.y};
}

void DiamondEffectController::Draw(Engine::DrawContext& context) {
    const PlayScreenArt& art = Art();
    Engine::World& world = GetWorld();
    // The counter's icon.
    if (Engine::Node* counter = world.Find(tagetTranform)) {
        context.SetNode(*counter);
        // Darker on the high-contrast field, whose white tiles pass behind it.
        const Color back = Ui::Accessibility::HighContrast() ? TEXT_BACKING : Color{0.05f, 0.04f, 0.14f, 0.55f};
        DrawPill(context, art.pill, COUNTER_SIZE, back, COUNTER_OFFSET);
        context.Sprite(art.diamond.id, {64.0f, 64.0f}, Color::White(), {0.5f, 0.5f}, {38.0f, 0.0f});
    }
    for (const Engine::NodeId id : listDiamondIMG) {
        Engine::Node* image = world.Find(id);
        if (image == nullptr || !image->IsActiveSelf()) continue;
        context.SetNode(*image);
        context.Sprite(art.softDot.id, {150.0f, 150.0f}, PlayScreenArt::CYAN.WithAlpha(0.5f));
        context.Sprite(art.diamond.id, {84.0f, 84.0f}, Color::White());
    }
    context.SetNode(GetNode());
}

void DiamondEffectController::PlayEffect(Engine::Vec2 /*diamondPos*/) {
    Engine::World& world = GetWorld();
    Engine::Node* free = nullptr;
    for (const Engine::NodeId id : listDiamondIMG)
        if (Engine::Node* image = world.Find(id); image && !image->IsActiveSelf()) {
            free = image;
            break;
        }
    if (free == nullptr) return;
    Engine::Node* counter = world.Find(tagetTranform);
    if (counter == nullptr) return;
    free->SetActive(true);
    free->transform.position = restPoint;
    free->transform.scale = {1.0f, 1.0f};
    anmTop.Kill();
    if (Ui::Accessibility::ReduceFlashing()) {
        counter->transform.scale = {1.0f, 1.0f};
    } else {
        counter->transform.scale = {1.18f, 1.18f};
        anmTop = world.Tweens().Scale(*counter, {1.0f, 1.0f}, 0.25f).SetEase(Engine::Ease::OutBack);
    }
    // The counter in the images' parent space.
    const Engine::Node* parent = free->Parent();
    const Vec2 target = parent->WorldToLocal(counter->LocalToWorld({38.0f, 0.0f}));
    const Engine::NodeId id = free->Id();
    world.Tweens().Move(*free, target, FLIGHT_SECONDS).SetEase(Engine::Ease::InOutQuad).OnComplete([this, id] {
        Arrive(id);
    });
    world.Tweens().Scale(*free, {0.75f, 0.75f}, FLIGHT_SECONDS).SetEase(Engine::Ease::InQuad);
}

void DiamondEffectController::Arrive(Engine::NodeId id) {
    if (Engine::Node* image = GetWorld().Find(id)) {
        image->SetActive(false);
        image->transform.position = restPoint;
        image->transform.scale = {1.0f, 1.0f};
    }
    SetCount(playerDiamonds ? std::min(count + 1, playerDiamonds()) : count + 1);
}

void DiamondEffectController::Update(float /*deltaTime*/) {
    if (!playerDiamonds) return;
    const std::int32_t owned = playerDiamonds();
    if (owned < count || (owned != count && InFlight() == 0)) SetCount(owned);
}

void DiamondEffectController::SetCount(int value) {
    count = value;
    countLabel->SetText(std::to_string(value));
}

int DiamondEffectController::InFlight() const {
    int n = 0;
    for (const Engine::NodeId id : listDiamondIMG)
        if (const Engine::Node* image = GetWorld().Find(id)) n += image->IsActiveSelf();
    return n;
}

// ---------------------------------------------------------------------------------------------------
void CountdownView::Awake() {
    size = {300.0f, 300.0f};
    const PlayScreenArt& art = Art();
    Engine::Node& track = GetNode().AddChild("Track");
    Ui::Sprite& trackSprite = track.AddComponent<Ui::Sprite>();
    trackSprite.SetTexture(art.ringTrack);
    trackSprite.size = size;
    trackSprite.look.color = Color{1, 1, 1, 0.14f};
    Engine::Node& ringNode = GetNode().AddChild("Ring");
    spriteCountdown = &ringNode.AddComponent<Ui::Sprite>();
    spriteCountdown->SetTexture(art.ring);
    spriteCountdown->size = size;
    spriteCountdown->look.color = PlayScreenArt::PINK;
    spriteCountdown->look.fillMethod = Ui::FillMethod::Radial360;
    spriteCountdown->look.fillOrigin = Ui::FillOrigin::Top;
    spriteCountdown->look.clockwise = false;
    lbCountdown = &AddLabel(GetNode(), "Count", {0.0f, 0.0f}, {220.0f, 160.0f}, 130.0f, art.titleFont, Color::White());
}

void CountdownView::DoCountdown(float duration, float timePerStep, std::function<void()> onComplete) {
    StopCountdown();
    Engine::World& world = GetWorld();
    currentCountdown = duration;
    GetNode().SetActive(true);
    lbCountdown->SetText(std::to_string(static_cast<int>(std::ceil(duration))));
    spriteCountdown->SetFillAmount(0.0f);
    onDone = std::move(onComplete);
    running = true;
    partsLeft = 2;
    stepsDone = 0;
    tween = world.Tweens()
                .Value(GetNode(), 0.0f, 1.0f, duration, [this](float v) { spriteCountdown->SetFillAmount(1.0f - v); })
                .SetEase(Engine::Ease::Linear)
                .OnComplete([this] { PartDone(); });
    const int stepCount = timePerStep > 0.0f ? static_cast<int>(std::ceil(duration / timePerStep)) : 0;
    steps = world.Tweens().Sequence(GetNode());
    for (int i = 0; i < stepCount; ++i)
        steps.AppendInterval(timePerStep).AppendCallback([this, duration, timePerStep] {
            ++stepsDone;
            const float left = std::max(duration - static_cast<float>(stepsDone) * timePerStep, 0.0f);
            currentCountdown = left;
            lbCountdown->SetText(std::to_string(static_cast<int>(std::ceil(left))));
        });
    steps.OnComplete([this] { PartDone(); });
    if (stepCount == 0) {
        steps.Kill();
        PartDone();
    }
}

void CountdownView::PartDone() {
    if (--partsLeft > 0) return;
    running = false;
    if (auto done = std::move(onDone)) done();
}

void CountdownView::StopCountdown() {
    if (!running) return;
    running = false;
    onDone = nullptr;
    tween.Kill();
    steps.Kill();
}

// ---------------------------------------------------------------------------------------------------
void Banner::Awake() {
    size = {820.0f, 120.0f};
    label = &AddLabel(GetNode(), "Text", {0.0f, 0.0f}, {700.0f, 90.0f}, 50.0f,
                      PlayScreenArt::ForLanguage(Art().titleFont), Color::White());
}

void Banner::Resize(Vec2 bannerSize) {
    size = bannerSize;
    // The text keeps inside the pill, clear of its rounded ends: half its height from each end, an
    // eighth of its height from top and bottom.
    label->size = {std::max(bannerSize.x - bannerSize.y, 0.0f), bannerSize.y * 0.75f};
}

void Banner::SetText(std::string text) { label->SetText(std::move(text)); }
void Banner::SetText(const char* key, std::string fallback) { SetLocalizedText(*label, key, std::move(fallback)); }

void Banner::Show() {
    fade.Kill();
    GetNode().SetActive(true);
    GetNode().alpha = 0.0f;
    fade = GetWorld().Tweens().Fade(GetNode(), 1.0f, 0.25f);
}

void Banner::Hide() {
    fade.Kill();
    if (!GetNode().IsActiveSelf()) return;
    Engine::World* world = &GetWorld();
    const Engine::NodeId id = GetNode().Id();
    fade = world->Tweens().Fade(GetNode(), 0.0f, 0.2f).OnComplete([world, id] {
        if (Engine::Node* n = world->Find(id)) n->SetActive(false);
    });
}

void Banner::Draw(Engine::DrawContext& context) {
    const PlayScreenArt& art = Art();
    DrawPill(context, art.pill, size + Vec2{24.0f, 24.0f}, color.WithAlpha(0.18f));
    DrawPill(context, art.pill, size, color.WithAlpha(0.92f));
    DrawPill(context, art.pill, {size.x - 40.0f, size.y * 0.42f}, Color{1, 1, 1, 0.12f}, {0.0f, -size.y * 0.2f});
}

// ---------------------------------------------------------------------------------------------------
void EndlessLabel::Awake() {
    size = {900.0f, 160.0f};
    label = &AddLabel(GetNode(), "Text", {0.0f, 0.0f}, size, 120.0f, PlayScreenArt::ForLanguage(Art().titleFont),
                      PlayScreenArt::GOLD);
    SetLocalizedText(*label, "ingame_endless", "ENDLESS");
    GetNode().alpha = 0.0f;
}

void EndlessLabel::Play(float seconds) {
    Engine::Node& node = GetNode();
    sequence.Kill();
    node.SetActive(true);
    node.alpha = 0.0f;
    Engine::TweenManager& tweens = GetWorld().Tweens();
    sequence = tweens.Sequence(node);
    if (Ui::Accessibility::ReduceFlashing()) {
        // Calm: a slow fade in and out at full size, no pop.
        node.transform.scale = {1.0f, 1.0f};
        sequence.Append(tweens.Fade(node, 1.0f, 0.5f))
            .AppendInterval(std::max(seconds - 0.5f, 0.0f))
            .Append(tweens.Fade(node, 0.0f, 0.6f));
        return;
    }
    node.transform.scale = {0.7f, 0.7f};
    sequence.Append(tweens.Fade(node, 1.0f, 0.25f))
        .Join(tweens.Scale(node, {1.0f, 1.0f}, 0.35f).SetEase(Engine::Ease::OutBack))
        .AppendInterval(std::max(seconds - 0.25f, 0.0f))
        .Append(tweens.Fade(node, 0.0f, 0.4f));
}

// ---------------------------------------------------------------------------------------------------
ListenButton::ListenButton() { size = {380.0f, 116.0f}; }

void ListenButton::Awake() {
    Ui::Button::Awake();
    // The text sits right of the note icon, inside the pill.
    label = &AddLabel(GetNode(), "Text", {34.0f, 0.0f}, {size.x - 150.0f, size.y * 0.6f}, 50.0f,
                      PlayScreenArt::ForLanguage(Art().titleFont), Color::White());
    SetLocalizedText(*label, "ingame_listen", "Listen");
}

void ListenButton::Draw(Engine::DrawContext& context) {
    const PlayScreenArt& art = Art();
    const Color face = IsPressed() ? Color{0.38f, 0.25f, 0.72f, 1.0f} : Color{0.46f, 0.31f, 0.86f, 1.0f};
    DrawPill(context, art.pill, size + Vec2{20.0f, 20.0f}, face.WithAlpha(0.2f));
    DrawPill(context, art.pill, size, face);
    DrawPill(context, art.pill, {size.x - 40.0f, size.y * 0.4f}, Color{1, 1, 1, 0.12f}, {0.0f, -size.y * 0.2f});
    const float noteHeight = size.y * 0.56f;
    context.Sprite(art.musicNote.id, {noteHeight * 0.75f, noteHeight}, Color::White(), {0.5f, 0.5f},
                   {-size.x * 0.5f + size.y * 0.62f, 0.0f});
}

// ---------------------------------------------------------------------------------------------------
StopAutoPlayButton::StopAutoPlayButton() { size = {150.0f, 150.0f}; }

void StopAutoPlayButton::Draw(Engine::DrawContext& context) {
    const PlayScreenArt& art = Art();
    const Color face = IsPressed() ? Color{0.85f, 0.3f, 0.47f, 1.0f} : PlayScreenArt::PINK;
    context.Sprite(art.softDot.id, size * 1.5f, PlayScreenArt::PINK.WithAlpha(0.35f));
    DrawPill(context, art.pill, size, face);
    DrawPill(context, art.pill, size * 0.5f, Color::White(), {0.0f, 0.0f});
    context.Sprite(0, size * 0.3f, face);
    context.Sprite(0, size * 0.22f, Color::White());
}

}  // namespace Kesto::Orvane
