#pragma once
// ThemeLook: the pictures of the play-field theme in force, as the play screen draws them (tiles, the
// start tile, five background layers and a decoration), and the theme-lock check the start tile makes
// before a run. The game's theme manager is the world's look: it registers itself when it is made and
// keeps these fields current as themes are applied. Without one (logic-only worlds), the play screen
// draws plain shapes. Main thread only.

#include <array>

#include "engine/graphics.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "engine/world.h"

enum class ThemeDecoration { None, Notes, Cat, Unicorn, Space, Snow };

namespace Ui {

class ThemeLook {
public:
    virtual ~ThemeLook() = default;

    // Whether the start tile must refuse to start (a locked theme is being previewed).
    virtual bool IsPreviewedThemeLocked() const = 0;
    // Shows the theme-locked label (themelb) for `seconds`.
    virtual void ShowThemeLockedLabel(float seconds = 1.0f) = 0;

    // Raised with the theme index after its sprites became current; tile views subscribe while shown.
    Engine::Signal<int> OnThemeChange;
    // The label node the play screen made for themelb; shown and hidden by ShowThemeLockedLabel.
    Engine::NodeId themelb;

    // Current sprites (the tile views read these).
    Engine::TextureInfo longtile_body, longtile_body2, longtile_click_anim, longtile_click_blink_point,
        longtile_click_body, longtile_click_head_clicked, longtile_click_head, longtile_click_head1,
        longtile_click_head2, longtile_head_43, longtile_head, tile;
    Engine::TextureInfo noteStart;  // the start tile's sprite ("tile_start")
    Engine::TextureInfo bgMain;     // mirrors bg1
    Engine::TextureInfo bg1, bg2, bg3, bg4, bg5;
    ThemeDecoration decoration = ThemeDecoration::Notes;
    // The current decoration's pictures; only the shown decoration's are set, the others are id 0.
    Engine::TextureInfo notes, cat, unicorn, snow, snowFar;
    std::array<Engine::TextureInfo, 4> space;  // the space animation's frames, in order
    bool spaceAnimationPlaying = false;
    float spaceAnimationTime = 0.0f;  // normalised start time of the space animation

    // The current world's look, or null where no theme manager runs.
    static ThemeLook* Current() {
        Engine::World* world = Engine::World::TryCurrent();
        return world ? world->Services().Find<ThemeLook>() : nullptr;
    }
};

}  // namespace Ui
