#pragma once
// The look of the play-flow screens (result screen, play screen loading panel): the dark purple
// gradient backdrop, the house text and rounded pink buttons, the star and crown slots, the new-best
// badge, the notices. Without graphics every face is a plain colour.

#include <string>

#include "engine/node.h"
#include "engine/types.h"
#include "services/adverts_panel_style.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace Kesto::Orvane::ResultStyle {

inline constexpr Engine::Color BACKDROP_TOP = Engine::Color::Rgba8(11, 16, 38);
inline constexpr Engine::Color BACKDROP_BOTTOM = Engine::Color::Rgba8(43, 16, 85);
inline constexpr Engine::Color PINK = Utils::PanelStyle::PINK;
inline constexpr Engine::Color MUTED = Utils::PanelStyle::MUTED;
inline constexpr Engine::Color SUBTEXT = Utils::PanelStyle::SUBTEXT;
inline constexpr Engine::Color GOLD = Utils::PanelStyle::GOLD;
inline constexpr Engine::Color UNLIT = Engine::Color::Rgba8(88, 66, 130, 160);

// A full-screen sprite, the gradient from BACKDROP_TOP to BACKDROP_BOTTOM.
Ui::Sprite& AddBackdrop(Engine::Node& parent);
Ui::Label& AddText(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size, std::string text,
                   float fontSize, Engine::Color color = Utils::PanelStyle::TEXT);
// A rounded button whose caption is the localised text of `key`.
Ui::Button& AddButton(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size, const char* key,
                      Engine::Color face);
// One record slot: a node `name` holding nothing, and under `parent` the two children "<name>On"
// (lit) and "<name>Off" (unlit), in that order.
void AddSlot(Engine::Node& parent, const std::string& name, Engine::Vec2 position, bool crown);
// The new-best badge (a gold pill with the localised "result_new_best"); PlayNewBest pops it in.
Engine::Node& AddNewBestEffect(Engine::Node& parent, Engine::Vec2 position);
void PlayNewBest(Engine::Node& effect);
// The strip behind the bottom banner advert.
Engine::Node& AddBannerBackground(Engine::Node& parent);
// A notice card with the localised text of `key`, hidden.
Engine::Node& AddNotice(Engine::Node& parent, std::string name, const char* key);

}  // namespace Kesto::Orvane::ResultStyle
