#include "comfort/menu_focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/input.h"
#include "engine/world.h"
#include "gameplay/orvane_game_play.h"
#include "ui/button.h"
#include "ui/screen_manager.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {
namespace {

constexpr float HIGHLIGHT_MARGIN = 14.0f;
constexpr Engine::Color HIGHLIGHT_COLOR = Engine::Color::Rgba8(255, 208, 92, 110);

Engine::Vec2 Centre(const Ui::Button& button) {
    const Engine::Rect rect = button.WorldRect();
    return {rect.x + rect.w * 0.5f, rect.y + rect.h * 0.5f};
}

void Collect(const Engine::Node& node, std::vector<Ui::Button*>& out) {
    if (!node.IsActiveSelf()) return;
    for (const auto& component : node.Components())
        if (auto* button = dynamic_cast<Ui::Button*>(component.get()); button && button->IsInteractable())
            out.push_back(button);
    for (const auto& child : node.Children()) Collect(*child, out);
}

}  // namespace

bool MenuFocus::RunInPlay() const {
    const OrvaneGamePlay* run = OrvaneGamePlay::Instance();
    if (!run) return false;
    const GameState state = run->CurrentGameStage();
    return state == GameState::Playing || state == GameState::AutoPlay || state == GameState::Continue;
}

std::vector<Ui::Button*> MenuFocus::Candidates() const {
    std::vector<Ui::Button*> buttons;
    Engine::World& world = GetWorld();
    const auto* screens = Ui::ScreenManager::TryInstance();
    const std::vector<std::string> popups = screens ? screens->PopupNames() : std::vector<std::string>{};
    if (!popups.empty()) {
        if (const Engine::Node* top = world.SceneRoot(popups.back())) Collect(*top, buttons);
        return buttons;
    }
    for (const auto& child : world.Root().Children())
        if (child.get() != &world.PersistentRoot() && child->IsActiveSelf()) Collect(*child, buttons);
    return buttons;
}

Ui::Button* MenuFocus::Focused() const {
    const Engine::Node* node = GetWorld().Find(focused);
    if (!node || !node->IsActiveInHierarchy()) return nullptr;
    Ui::Button* button = node->GetComponent<Ui::Button>();
    return button && button->IsInteractable() ? button : nullptr;
}

bool MenuFocus::Move(Engine::Vec2 direction) {
    const std::vector<Ui::Button*> buttons = Candidates();
    if (buttons.empty()) return false;
    Ui::Button* from = Focused();
    if (from && std::find(buttons.begin(), buttons.end(), from) == buttons.end()) from = nullptr;
    Ui::Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    if (!from) {
        for (Ui::Button* button : buttons) {
            const Engine::Vec2 c = Centre(*button);
            const float score = c.y * 4.0f + c.x;  // the first row first, then its left end
            if (score < bestScore) bestScore = score, best = button;
        }
    } else {
        const float length = std::hypot(direction.x, direction.y);
        if (length <= 0.0f) return false;
        const Engine::Vec2 d{direction.x / length, direction.y / length};
        const Engine::Vec2 origin = Centre(*from);
        for (Ui::Button* button : buttons) {
            if (button == from) continue;
            const Engine::Vec2 c = Centre(*button);
            const Engine::Vec2 v{c.x - origin.x, c.y - origin.y};
            const float along = v.x * d.x + v.y * d.y;
            if (along <= 1.0f) continue;
            const float across = std::fabs(v.x * d.y - v.y * d.x);
            // Straight ahead wins over nearer but sideways.
            const float score = along + 2.5f * across;
            if (score < bestScore) bestScore = score, best = button;
        }
    }
    if (!best) return false;
    Show(best);
    return true;
}

bool MenuFocus::Press() {
    Ui::Button* button = Focused();
    if (!button || releasePending) return false;
    Engine::World& world = GetWorld();
    pressedAt = Centre(*button);
    world.GetInput().QueueTouch(FINGER_ID, Engine::TouchPhase::Began, pressedAt,
                                world.GetTime().RealtimeSinceStartup());
    releasePending = true;
    return true;
}

void MenuFocus::Show(Ui::Button* button) {
    Hide();
    focused = button->GetNode().Id();
    Engine::Node& ring = button->GetNode().AddChild("FocusHighlight");
    Ui::Sprite& sprite = ring.AddComponent<Ui::Sprite>();
    sprite.size = {button->size.x + 2.0f * HIGHLIGHT_MARGIN, button->size.y + 2.0f * HIGHLIGHT_MARGIN};
    sprite.pivot = button->pivot;
    sprite.look.color = HIGHLIGHT_COLOR;
    sprite.raycastTarget = false;
    highlight = ring.Id();
}

void MenuFocus::Hide() {
    if (Engine::Node* ring = GetWorld().Find(highlight)) ring->Destroy();
    highlight = {};
    focused = {};
}

void MenuFocus::SetHeld(bool value) {
    if (value && !held) Hide();
    held = value;
}

void MenuFocus::Update(float) {
    Engine::World& world = GetWorld();
    Engine::Input& input = world.GetInput();
    if (releasePending) {
        input.QueueTouch(FINGER_ID, Engine::TouchPhase::Ended, pressedAt, world.GetTime().RealtimeSinceStartup());
        releasePending = false;
    }
    for (const Engine::Touch& touch : input.Touches())
        if (touch.phase == Engine::TouchPhase::Began && touch.fingerId != FINGER_ID) Hide();
    if (highlight.IsValid() && !Focused()) Hide();  // its button went away or was switched off
    if (held || RunInPlay()) return;
    struct Arrow {
        Engine::Key key;
        Engine::Vec2 direction;
    };
    static constexpr Arrow ARROWS[] = {{Engine::Key::Up, {0.0f, -1.0f}},
                                       {Engine::Key::Down, {0.0f, 1.0f}},
                                       {Engine::Key::Left, {-1.0f, 0.0f}},
                                       {Engine::Key::Right, {1.0f, 0.0f}}};
    for (const Arrow& arrow : ARROWS)
        if (input.KeyDown(arrow.key)) Move(arrow.direction);
    if (input.KeyDown(Engine::Key::Enter)) Press();
}

}  // namespace Kesto::Orvane
