#pragma once
// The house look of the game's own full-screen panels and popups (adverts, the message box, the rating
// prompt): a dark purple card with rounded corners, white text and rounded pink buttons. Faces are one
// generated rounded texture per world drawn as a nine-slice; without graphics they are plain colour.

#include <string>

#include "engine/node.h"
#include "engine/types.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace Kesto::Utils::PanelStyle {

inline constexpr Engine::Color DIM = Engine::Color::Rgba8(6, 4, 18, 215);
inline constexpr Engine::Color CARD = Engine::Color::Rgba8(43, 16, 85);
inline constexpr Engine::Color CARD_EDGE = Engine::Color::Rgba8(92, 52, 160);
inline constexpr Engine::Color PINK = Engine::Color::Rgba8(255, 92, 141);
inline constexpr Engine::Color MUTED = Engine::Color::Rgba8(88, 66, 130);
inline constexpr Engine::Color TEXT = Engine::Color::White();
inline constexpr Engine::Color SUBTEXT = Engine::Color::Rgba8(185, 194, 255);
inline constexpr Engine::Color GOLD = Engine::Color::Rgba8(255, 208, 92);

// Gives `sprite` (already sized) the house's rounded face tinted `color`: large corners on large shapes,
// small ones on small shapes; a shape exactly twice the small corner high is a pill with round ends.
void Round(Ui::Sprite& sprite, Engine::Color color);
// A full-screen dimming sprite that takes every touch.
Ui::Sprite& AddDim(Engine::Node& parent, Engine::Color color = DIM);
// A rounded card of `size` centred on `position` (its node's local position).
Ui::Sprite& AddCard(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size,
                    Engine::Color color = CARD);
Ui::Label& AddText(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size, std::string text,
                   float fontSize, Engine::Color color = TEXT);
// A five-pointed star sprite of `size` (a square) centred on `position`; plain square without graphics.
Ui::Sprite& AddStar(Engine::Node& parent, std::string name, Engine::Vec2 position, float size, Engine::Color color);
// A rounded button with a centred caption (child "Label") on a face sprite of `face`.
Ui::Button& AddButton(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size,
                      std::string caption, Engine::Color face = PINK);
// Binds the caption of a button made by AddButton to the localisation key `key`.
void SetCaptionKey(Ui::Button& button, const char* key);
// A button made by AddButton whose caption is the localised text of `key`, shrunk to fit its face.
Ui::Button& AddKeyButton(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size,
                         const char* key, Engine::Color face = PINK);
// The localised text of `key` with {0} replaced by `value`.
std::string LocalizedWith(const char* key, const std::string& value);

}  // namespace Kesto::Utils::PanelStyle
