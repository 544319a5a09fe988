#include "app/startup_screen.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/shapes.h"
#include "engine/draw_context.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/sprite.h"

namespace Orvane {
namespace {

using Engine::Color;
using Engine::Vec2;

constexpr float SCREEN_W = 1080.0f;
constexpr float SCREEN_H = 1920.0f;
constexpr float COLUMN_W = SCREEN_W / 4.0f;

constexpr Color BACKDROP_TOP = Color::Rgba8(11, 16, 38);
constexpr Color BACKDROP_BOTTOM = Color::Rgba8(43, 16, 85);
constexpr Color PINK = Color::Rgba8(255, 92, 141);
constexpr Color GREEN = Color::Rgba8(52, 224, 161);

// The text of `key` once the table has it, else the English `fallback`.
std::string Local(const char* key, const char* fallback) {
    const Ui::Localization* localization = Ui::Localization::TryInstance();
    return localization && localization->Has(key) ? localization->Get(key) : std::string(fallback);
}

void SetLabelText(Engine::World& world, Engine::NodeId id, std::string text) {
    if (Engine::Node* node = world.Find(id))
        if (auto* label = node->GetComponent<Ui::Label>()) label->SetText(std::move(text));
}
constexpr float SHADE = 0.82f;  // the bottom of a shaded shape, relative to its top
constexpr Color TAGLINE_COLOR = Color::Rgba8(185, 194, 255);
constexpr Color READY_TAGLINE_COLOR = Color::Rgba8(150, 255, 214);

Color Faded(Color c, float alpha) { return c.WithAlpha(c.a * alpha); }
Color Shaded(Color c) { return {c.r * SHADE, c.g * SHADE, c.b * SHADE, c.a}; }

// The node's rectangle of `size` (scaled by the node) on the reference screen.
Engine::Rect ScreenRect(const Engine::DrawContext& context, Vec2 size) {
    const Engine::Node& node = context.CurrentNode();
    const Vec2 centre = context.GetCamera().WorldToScreen(node.WorldPosition());
    const Vec2 scale = node.WorldScale();
    const float unitsPerPixel = context.GetCamera().UnitsPerPixel();
    return Engine::Rect::FromCenter(centre, {size.x * scale.x / unitsPerPixel, size.y * scale.y / unitsPerPixel});
}

Ui::Label& AddLabel(Engine::Node& parent, const char* name, Vec2 position, std::string text, Engine::FontId font,
                    float size, Color color) {
    Engine::Node& node = parent.AddChild(name);
    node.transform.position = position;
    Ui::Label& label = node.AddComponent<Ui::Label>();
    label.SetText(std::move(text));
    label.font = font;
    label.fontSize = size;
    label.color = color;
    label.size = {1000.0f, size * 1.6f};
    return label;
}

}  // namespace

// ---- Backdrop ----

void Backdrop::Awake() {
    // A fixed pattern, so every run (and every screenshot) starts from the same picture.
    static constexpr FallingTile PATTERN[] = {
        {0, 180.0f, 460.0f, 260.0f, 0.10f},  {1, 980.0f, 380.0f, 300.0f, 0.08f},  {2, -120.0f, 540.0f, 240.0f, 0.12f},
        {3, 640.0f, 420.0f, 280.0f, 0.09f},  {0, 1320.0f, 400.0f, 260.0f, 0.07f}, {1, -420.0f, 480.0f, 300.0f, 0.11f},
        {2, 1200.0f, 360.0f, 240.0f, 0.08f}, {3, 1700.0f, 500.0f, 280.0f, 0.10f},
    };
    tiles.assign(std::begin(PATTERN), std::end(PATTERN));
}

void Backdrop::Update(float deltaTime) {
    for (FallingTile& tile : tiles) {
        tile.y += tile.speed * deltaTime;
        if (tile.y > SCREEN_H) tile.y -= SCREEN_H + tile.length + 200.0f;
    }
}

void Backdrop::Draw(Engine::DrawContext& context) {
    Engine::DrawList& list = context.List();
    const float alpha = context.Alpha();
    list.clearColor = BACKDROP_TOP;
    if (art.backdrop != 0) {
        const Vec2 corners[4] = {{0.0f, 0.0f}, {SCREEN_W, 0.0f}, {SCREEN_W, SCREEN_H}, {0.0f, SCREEN_H}};
        list.AddQuad(art.backdrop, corners, {0, 0, 1, 1}, Color::White().WithAlpha(alpha));
    } else {
        Shapes::GradientRect(list, {0.0f, 0.0f, SCREEN_W, SCREEN_H}, Faded(BACKDROP_TOP, alpha),
                             Faded(BACKDROP_BOTTOM, alpha));
    }
    for (int line = 1; line < 4; ++line)
        list.AddRect({COLUMN_W * static_cast<float>(line) - 1.0f, 0.0f, 2.0f, SCREEN_H}, Color{1, 1, 1, 0.05f * alpha});
    for (const FallingTile& tile : tiles) {
        const Engine::Rect rect{COLUMN_W * static_cast<float>(tile.column) + 16.0f, tile.y, COLUMN_W - 32.0f,
                                tile.length};
        const Color tint{0.85f, 0.75f, 1.0f, tile.alpha * alpha};
        if (art.tile.id != 0)
            Shapes::NineSlice(list, art.tile, rect, 22.0f, tint);
        else
            Shapes::RoundedRect(list, rect, 22.0f, tint.WithAlpha(tint.a * 0.35f), tint);
    }
}

// ---- Bar ----

void Bar::Draw(Engine::DrawContext& context) {
    const Engine::Rect rect = ScreenRect(context, size);
    const float alpha = context.Alpha();
    if (texture.id != 0)
        Shapes::NineSlice(context.List(), texture, rect, rect.w * 0.5f, Faded(color, alpha));
    else
        Shapes::RoundedRect(context.List(), rect, rect.w * 0.5f, Faded(color, alpha), Faded(color, 0.55f * alpha));
}

// ---- ButtonLight ----

void ButtonLight::Draw(Engine::DrawContext& context) {
    Engine::DrawList& list = context.List();
    const Engine::Rect rect = ScreenRect(context, size);
    const float alpha = context.Alpha();
    if (behind) {
        const float shimmer = 0.5f + 0.5f * std::sin(glow * 2.6f);
        const float spread = 10.0f + 8.0f * shimmer;
        const Engine::Rect halo{rect.x - spread, rect.y - spread, rect.w + 2 * spread, rect.h + 2 * spread};
        const Engine::Rect shadow{rect.x, rect.y + 12.0f, rect.w, rect.h};
        const Color haloTint = Faded(color, 0.16f * alpha);
        const Color shadowTint{0.0f, 0.0f, 0.0f, 0.3f * alpha};
        if (art.pill.id != 0) {
            Shapes::NineSlice(list, art.pill, halo, halo.h * 0.5f, haloTint);
            Shapes::NineSlice(list, art.pill, shadow, shadow.h * 0.5f, shadowTint);
        } else {
            Shapes::RoundedRect(list, halo, halo.h * 0.5f, haloTint, haloTint);
            Shapes::RoundedRect(list, shadow, shadow.h * 0.5f, shadowTint, shadowTint);
        }
        return;
    }
    const Engine::Rect shine{rect.x + rect.h * 0.3f, rect.y + rect.h * 0.05f, rect.w - rect.h * 0.6f, rect.h * 0.36f};
    const Color shineTint{1.0f, 1.0f, 1.0f, 0.28f * alpha};
    if (art.softPill.id != 0)
        Shapes::NineSlice(list, art.softPill, shine, shine.h * 0.5f, shineTint);
    else
        Shapes::RoundedRect(list, shine, shine.h * 0.5f, shineTint, shineTint.WithAlpha(0.0f));
}

// ---- StartupScreen ----

StartupArt StartupArt::Make(Engine::IGraphics* graphics) {
    StartupArt art;
    if (!graphics) return art;
    for (const char* name : {"NotoSansDisplay-Bold.ttf", "NotoSans-Bold.ttf"}) {
        if (const auto file = Shapes::SystemFont(name); !file.empty()) art.titleFont = graphics->LoadFont(file);
        if (art.titleFont != 0) break;
    }
    if (const auto file = Shapes::SystemFont("NotoSans-Regular.ttf"); !file.empty())
        art.bodyFont = graphics->LoadFont(file);

    constexpr int GRADIENT_ROWS = 256;
    std::vector<std::uint8_t> gradient(4 * GRADIENT_ROWS * 4);
    for (int y = 0; y < GRADIENT_ROWS; ++y) {
        const float t = static_cast<float>(y) / (GRADIENT_ROWS - 1);
        const Color c{BACKDROP_TOP.r + (BACKDROP_BOTTOM.r - BACKDROP_TOP.r) * t,
                      BACKDROP_TOP.g + (BACKDROP_BOTTOM.g - BACKDROP_TOP.g) * t,
                      BACKDROP_TOP.b + (BACKDROP_BOTTOM.b - BACKDROP_TOP.b) * t, 1.0f};
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = &gradient[static_cast<std::size_t>(y * 4 + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround(c.r * 255.0f));
            p[1] = static_cast<std::uint8_t>(std::lround(c.g * 255.0f));
            p[2] = static_cast<std::uint8_t>(std::lround(c.b * 255.0f));
            p[3] = 255;
        }
    }
    art.backdrop = graphics->CreateTexture(4, GRADIENT_ROWS, gradient.data()).id;
    art.tile = Shapes::MakeRoundedTexture(*graphics, 128, 256, 24.0f, Color{1, 1, 1, 0.35f}, Color::White());
    art.buttonFace = Shapes::MakeRoundedTexture(*graphics, 560, 170, 85.0f, Color::White(), Shaded(Color::White()));
    art.pill = Shapes::MakeRoundedTexture(*graphics, 384, 192, 96.0f, Color::White(), Color::White());
    art.barPill = Shapes::MakeRoundedTexture(*graphics, 64, 128, 32.0f, Color::White(), Color{1, 1, 1, 0.55f});
    art.softPill = Shapes::MakeRoundedTexture(*graphics, 384, 96, 48.0f, Color::White(), Color{1, 1, 1, 0.0f});
    return art;
}

StartupScreen& StartupScreen::Build(Engine::Node& sceneRoot, const StartupArt& art) {
    StartupScreen& screen = sceneRoot.AddComponent<StartupScreen>();
    screen.BuildNodes(art);
    return screen;
}

StartupScreen& StartupScreen::BuildSplash(Engine::Node& sceneRoot, const StartupArt& art) {
    StartupScreen& screen = sceneRoot.AddComponent<StartupScreen>();
    screen.splash = true;
    screen.BuildNodes(art);
    return screen;
}

void StartupScreen::BuildNodes(const StartupArt& art) {
    Engine::Node& root = GetNode();
    // The table is read while the splash shows; the texts follow it and every change of language.
    languageChanged = Ui::Localization::Instance().languageChanged.Subscribe([this](const std::string&) { Retext(); });
    root.AddChild("Backdrop").AddComponent<Backdrop>().art = art;

    Engine::Node& logo = root.AddChild("Logo");
    logo.transform.position = {540.0f, 430.0f};
    static constexpr Color BAR_TOPS[4] = {Color::Rgba8(120, 140, 255), Color::Rgba8(170, 120, 255),
                                          Color::Rgba8(255, 110, 180), Color::Rgba8(255, 150, 120)};
    for (int i = 0; i < 4; ++i) {
        Engine::Node& barNode = logo.AddChild("Bar" + std::to_string(i));
        barNode.transform.position = {(static_cast<float>(i) - 1.5f) * 86.0f, 0.0f};
        Bar& bar = barNode.AddComponent<Bar>();
        bar.size = {58.0f, 170.0f};
        bar.color = BAR_TOPS[i];
        bar.texture = art.barPill;
    }

    Engine::Node& titleNode = root.AddChild("Title");
    titleNode.transform.position = {540.0f, 700.0f};
    // The title is laid out in its whole box, which the word never fills: scaled by the pulse, the box
    // stays wider than the word, so the word is never broken into the line below.
    for (Ui::Label* label :
         {&AddLabel(titleNode, "Shadow", {0.0f, 10.0f}, "ORVANE", art.titleFont, 200.0f,
                    Color{0.0f, 0.0f, 0.0f, 0.35f}),
          &AddLabel(titleNode, "Text", {0.0f, 0.0f}, "ORVANE", art.titleFont, 200.0f, Color::White())}) {
        label->wrap = true;
        label->size = {1000.0f, 300.0f};
    }
    if (Engine::Node* text = titleNode.Find("Text")) text->SetDrawOrder(1);
    title = titleNode.Id();
    tagline =
        AddLabel(root, "Tagline", {540.0f, 860.0f}, splash ? LOADING_TEXT : TAGLINE, art.bodyFont, 50.0f, TAGLINE_COLOR)
            .GetNode()
            .Id();
    if (splash) {
        AddLabel(root, "Footer", {540.0f, 1850.0f}, "v0.1.0", art.bodyFont, 30.0f, Color::White().WithAlpha(0.3f));
        Retext();
        return;
    }

    Engine::Node& buttonNode = root.AddChild("PlayButton");
    buttonNode.transform.position = {540.0f, 1300.0f};
    constexpr Vec2 BUTTON_SIZE{560.0f, 170.0f};
    ButtonLight& behind = buttonNode.AddComponent<ButtonLight>();
    behind.size = BUTTON_SIZE;
    behind.color = PINK;
    behind.art = art;
    Ui::Sprite& face = buttonNode.AddComponent<Ui::Sprite>();
    face.size = BUTTON_SIZE;
    face.look.color = PINK;
    if (art.buttonFace.id != 0) {
        face.look.texture = art.buttonFace.id;
        face.look.textureSize = {art.buttonFace.width, art.buttonFace.height};
        const float border = art.buttonFace.corner;
        face.look.border = {border, border, border, border};
    }
    ButtonLight& shine = buttonNode.AddComponent<ButtonLight>();
    shine.size = BUTTON_SIZE;
    shine.behind = false;
    shine.art = art;
    Ui::Button& play = buttonNode.AddComponent<Ui::Button>();
    play.size = BUTTON_SIZE;
    play.target = buttonNode.Id();
    play.normalColor = PINK;
    play.pressedColor = Shaded(PINK);
    playClicked = play.onClick.Subscribe([this] { Play(); });
    button = buttonNode.Id();
    buttonLabel =
        AddLabel(buttonNode, "Label", {0.0f, 0.0f}, PLAY_TEXT, art.titleFont, 76.0f, Color::White()).GetNode().Id();

    hint = AddLabel(root, "Hint", {540.0f, 1500.0f}, HINT_TEXT, art.bodyFont, 38.0f, Color::White().WithAlpha(0.55f))
               .GetNode()
               .Id();
    AddLabel(root, "Footer", {540.0f, 1850.0f}, "v0.1.0", art.bodyFont, 30.0f, Color::White().WithAlpha(0.3f));
    Retext();
}

void StartupScreen::Retext() {
    Engine::World& world = GetWorld();
    if (splash) {
        SetLabelText(world, tagline, Local(LOADING_KEY, LOADING_TEXT));
        return;
    }
    SetLabelText(world, buttonLabel, ready ? Local(READY_KEY, READY_TEXT) : Local(PLAY_KEY, PLAY_TEXT));
    SetLabelText(world, tagline, ready ? Local(READY_TAGLINE_KEY, READY_TAGLINE) : Local(TAGLINE_KEY, TAGLINE));
    SetLabelText(world, hint, Local(HINT_KEY, HINT_TEXT));
}

void StartupScreen::Start() {
    Engine::World& world = GetWorld();
    Engine::TweenManager& tweens = world.Tweens();
    if (afterSplash) {
        // Carries on from the splash screen's picture: the title keeps pulsing where it is.
        if (Engine::Node* node = world.Find(title))
            tweens.Scale(*node, {1.045f, 1.045f}, 1.4f)
                .SetEase(Engine::Ease::InOutSine)
                .SetLoops(-1, Engine::LoopType::Yoyo);
        AnimateBars();
        for (Engine::NodeId id : {tagline, button, hint}) {
            if (Engine::Node* node = world.Find(id)) {
                node->alpha = 0.0f;
                tweens.Fade(*node, 1.0f, 0.3f).SetEase(Engine::Ease::OutQuad);
            }
        }
        return;
    }
    if (Engine::Node* node = world.Find(title)) {
        node->alpha = 0.0f;
        tweens.MoveFrom(*node, {540.0f, 610.0f}, {540.0f, 700.0f}, 0.9f).SetEase(Engine::Ease::OutBack);
        tweens.Fade(*node, 1.0f, 0.7f).SetEase(Engine::Ease::OutQuad);
        tweens.Scale(*node, {1.045f, 1.045f}, 1.4f)
            .SetEase(Engine::Ease::InOutSine)
            .SetLoops(-1, Engine::LoopType::Yoyo)
            .SetDelay(0.9f);
    }
    AnimateBars();
    if (Engine::Node* node = world.Find(tagline)) {
        node->alpha = 0.0f;
        tweens.Fade(*node, 1.0f, 0.6f).SetDelay(0.5f);
    }
    if (Engine::Node* node = world.Find(button)) {
        node->alpha = 0.0f;
        tweens.MoveFrom(*node, {540.0f, 1480.0f}, {540.0f, 1300.0f}, 0.7f)
            .SetEase(Engine::Ease::OutBack)
            .SetDelay(0.55f);
        tweens.Fade(*node, 1.0f, 0.4f).SetDelay(0.55f);
    }
    if (Engine::Node* node = world.Find(hint)) {
        node->alpha = 0.0f;
        tweens.Fade(*node, 1.0f, 0.6f).SetDelay(1.1f);
    }
}

void StartupScreen::AnimateBars() {
    Engine::TweenManager& tweens = GetWorld().Tweens();
    if (Engine::Node* logo = GetNode().Find("Logo")) {
        static constexpr float PERIODS[4] = {0.52f, 0.66f, 0.44f, 0.6f};
        for (int i = 0; i < 4; ++i) {
            Engine::Node* bar = logo->Find("Bar" + std::to_string(i));
            if (!bar) continue;
            bar->transform.scale = {1.0f, 0.4f};
            tweens.Scale(*bar, {1.0f, 1.0f}, PERIODS[i])
                .SetEase(Engine::Ease::InOutSine)
                .SetLoops(-1, Engine::LoopType::Yoyo);
        }
    }
}

void StartupScreen::Update(float /*deltaTime*/) {
    const Engine::Input& input = GetWorld().GetInput();
    if (input.KeyDown(Engine::Key::Enter) || input.KeyDown(Engine::Key::Space)) Play();
}

void StartupScreen::Play() {
    if (splash) return;
    ++presses;
    ready = !ready;
    Engine::World& world = GetWorld();
    const Color face = ready ? GREEN : PINK;
    if (Engine::Node* node = world.Find(button)) {
        if (auto* play = node->GetComponent<Ui::Button>()) {
            play->normalColor = face;
            play->pressedColor = Shaded(face);
        }
        if (auto* sprite = node->GetComponent<Ui::Sprite>()) sprite->look.color = face;
        if (auto* light = node->GetComponent<ButtonLight>()) light->color = face;
    }
    if (Engine::Node* node = world.Find(tagline))
        if (auto* label = node->GetComponent<Ui::Label>()) label->color = ready ? READY_TAGLINE_COLOR : TAGLINE_COLOR;
    Retext();
    Engine::Log::Info(std::string("Start-up screen: Play pressed, ") + (ready ? "ready to play" : "back to waiting"));
    if (ready && onPlay) onPlay();
}

}  // namespace Orvane
