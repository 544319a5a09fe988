#pragma once
// The look shared by the economy popups (lives, daily reward, lucky spin): a dark purple rounded card,
// rounded pink buttons, heart and diamond icons. The art is generated once per world as small textures
// (anti-aliased shapes) and drawn as nine-slices and stretched sprites; without graphics (logic-only
// worlds) the same widgets exist with solid colours, so tests see the real layout.
//
// Also the one place the economy opens its popups from, so the navigation behind it can change alone.

#include <string>
#include <string_view>

#include "engine/graphics.h"
#include "engine/service.h"
#include "engine/types.h"
#include "ui/scene_controller.h"

namespace Ui {
class Button;
class Label;
class Sprite;
}  // namespace Ui

namespace Kesto::Orvane::EconomyUi {

inline constexpr Engine::Color CARD_TOP = Engine::Color::Rgba8(58, 26, 110);
inline constexpr Engine::Color CARD_BOTTOM = Engine::Color::Rgba8(30, 14, 64);
inline constexpr Engine::Color CARD_EDGE = Engine::Color::Rgba8(140, 96, 230);
inline constexpr Engine::Color SLOT = Engine::Color::Rgba8(76, 40, 140);
inline constexpr Engine::Color PINK = Engine::Color::Rgba8(255, 92, 141);
inline constexpr Engine::Color GREEN = Engine::Color::Rgba8(52, 224, 161);
inline constexpr Engine::Color GOLD = Engine::Color::Rgba8(255, 206, 84);
inline constexpr Engine::Color HEART = Engine::Color::Rgba8(255, 72, 110);
inline constexpr Engine::Color DIAMOND = Engine::Color::Rgba8(90, 210, 255);
inline constexpr Engine::Color TEXT = Engine::Color::Rgba8(245, 240, 255);
inline constexpr Engine::Color SOFT_TEXT = Engine::Color::Rgba8(185, 194, 255);

// HeartEdge is the heart grown by a tenth of its size all round: drawn under a heart, a rim around it.
// Video: a screen with a play sign cut out of it, the mark of a button that plays a video.
enum class Shape { Rounded, Disc, Heart, Diamond, Lock, Check, Ring, Pointer, HeartEdge, Video };

// Textures of the current world's graphics, made on first use; ids are 0 without graphics.
class EconomyArt final : public Engine::Service<EconomyArt> {
public:
    const Engine::TextureInfo& Get(Shape shape);
    // Corner size of the Rounded texture, in texels (its nine-slice border).
    static constexpr float ROUNDED_CORNER = 36.0f;

private:
    Engine::TextureInfo textures[10]{};
    bool made[10]{};
};

// A sprite of `shape` tinted `color`, `size` units, centred on `position` under `parent`.
Ui::Sprite& AddShape(Engine::Node& parent, std::string name, Shape shape, Engine::Vec2 position, Engine::Vec2 size,
                     Engine::Color color);
// The height of a card's header bar, centred on the top edge of the card's `size`.
inline constexpr float HEADER_HEIGHT = 118.0f;

// The popup card: a dim-proof rounded panel with a lighter edge, centred on the screen, under a header bar
// as wide as the card that holds the title ("Title") and the close button.
Engine::Node& AddCard(Engine::Node& parent, Engine::Vec2 size, std::string_view title);
Ui::Label& AddLabel(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size, std::string text,
                    float fontSize, Engine::Color color = TEXT);
// A rounded button with a centred caption; the returned button's node holds the face sprite.
Ui::Button& AddButton(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size,
                      std::string caption, Engine::Color face = PINK);
// A round close button (an "x") at the right end of the card's header bar.
Ui::Button& AddCloseButton(Engine::Node& card, Engine::Vec2 cardSize);

// Shows the text of localisation `key` in `label`, with `argument` in place of "{0}", and again in each
// new language; while the table lacks the key (or before it is read) the label shows `fallback`, with
// the same placeholder. Replaces any text binding the label had.
void SetLocalText(Ui::Label& label, std::string key, std::string fallback, std::string argument = {});
// The label of a card's title or a button's caption (the child `name` of `node`), or null.
Ui::Label* ChildLabel(Engine::Node& node, std::string_view name);

// Opens `scene` as a popup through the game's scene navigation (which reports it to analytics),
// registering the economy's scenes first when the world does not know them yet.
void OpenPopup(std::string_view scene, Ui::SceneData data = {});
// Registers the lives, daily reward and lucky spin popups with the current world (idempotent).
void RegisterScenes();

}  // namespace Kesto::Orvane::EconomyUi
