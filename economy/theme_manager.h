#pragma once
// Themes of the play field: the sprites of every tile kind, the start tile, five background layers and
// a decoration, loaded from the packaged folder "Themes/Theme" + (index + 1). There are nine themes,
// 0 to 8; any other index uses the first folder with its own backgrounds.
//
// Sections: ThemeDecoration · ThemeResourcePaths · ThemeItemState · ThemeManager · ThemePictureLoader.
//
// Textures are loaded through the world's graphics (none in logic-only worlds: ids stay 0, the paths are
// still resolved) and each theme's set is loaded once per manager. A sprite missing from a theme's
// folder falls back to the same name of "Themes/Theme1" (one warning per theme load); missing there too
// it stays id 0 with one error line. A decoration picture missing from both is a warning: it is not drawn.

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/graphics.h"
#include "engine/node.h"
#include "engine/resources.h"
#include "engine/service.h"
#include "engine/signal.h"
#include "ui/theme_look.h"

// The tile sprite names of a theme folder, in the order of ThemeSprites' fields.
inline constexpr std::array<const char*, 13> THEME_TILE_SPRITES = {"longtile_body",
                                                                   "longtile_body2",
                                                                   "longtile_click_anim",
                                                                   "longtile_click_blink_point",
                                                                   "longtile_click_body",
                                                                   "longtile_click_head_clicked",
                                                                   "longtile_click_head",
                                                                   "longtile_click_head1",
                                                                   "longtile_click_head2",
                                                                   "longtile_head_43",
                                                                   "longtile_head",
                                                                   "tile",
                                                                   "tile_start"};

// What a theme index resolves to: resource paths (no extension) and its decoration.
struct ThemeResourcePaths {
    int folder = 1;                     // N of "Themes/ThemeN"
    std::array<std::string, 13> tiles;  // "Themes/ThemeN/<name>" for THEME_TILE_SPRITES
    std::array<std::string, 5> bgs;     // bg1 .. bg5: "Themes/ThemeN/Bgs/ingame_bgK"
    ThemeDecoration decoration = ThemeDecoration::Notes;
    // The decoration's pictures, "Themes/ThemeN/Decor/<name>": notes, cat, unicorn, the space
    // animation's four frames space_0 .. space_3, or snow and snow_far; none for ThemeDecoration::None.
    std::vector<std::string> decorationPictures;
    bool playSpaceAnimation = false;  // theme 4: "SpaceAnimation" from normalised time 0.25
    float animationStart = 0.0f;
};
ThemeResourcePaths ThemeResourcesFor(int themeIndex);

// The loaded sprites of one theme.
struct ThemeSprites {
    Engine::TextureInfo longtile_body, longtile_body2, longtile_click_anim, longtile_click_blink_point,
        longtile_click_body, longtile_click_head_clicked, longtile_click_head, longtile_click_head1,
        longtile_click_head2, longtile_head_43, longtile_head, tile, tile_start;
    std::array<Engine::TextureInfo, 5> bgs;               // bg1 .. bg5
    std::vector<Engine::TextureInfo> decorationPictures;  // as ThemeResourcePaths::decorationPictures
    // By index into THEME_TILE_SPRITES.
    Engine::TextureInfo& Tile(std::size_t i);
};

// The carousel item the start tile consults before a run (the carousel's centred item, the first one
// until a centring ends). The carousel keeps it up to date and clears ThemeManager::sharedThemeItem
// before the item goes; ThemeManager only reads it.
struct ThemeItemState {
    int themeIndex = 0;
    bool adsBlock = false;           // a theme that needs a video
    bool isThisThemeUnlock = false;  // available now
};

class ThemeManager : public Engine::Service<ThemeManager>, public Ui::ThemeLook {
public:
    // Registers as the world's look.
    ThemeManager();
    ~ThemeManager() override;

    // Loads currentTheme.
    void OnEnable() override;

    // Loads theme `themeIndex`'s resources (once) and makes them the current sprites of the look.
    void GetResourceTheme(int themeIndex);
    // With at least one OnThemeChange listener: GetResourceTheme, then OnThemeChange(themeIndex).
    // With none: nothing at all.
    void ChangeTheme(int themeIndex);
    void ShowThemeDemo(int themeIndex);

    // Whether the start tile must refuse to start: the shared item is not available, no theme is
    // applied (isThemeUnlock false), and the item is a video theme other than theme 0.
    bool IsPreviewedThemeLocked() const override;
    void ShowThemeLockedLabel(float seconds = 1.0f) override;
    bool IsThemeLockedLabelShown() const { return themeLockedShown; }

    const ThemeResourcePaths& CurrentPaths() const { return currentPaths; }

    int currentTheme = 0;
    bool centering = false;  // a carousel move is running

    // Run-wide theme state: the theme applied to play (not stored: every start begins with 0), and
    // false while a locked theme is being previewed.
    int idTheme = 0;
    bool isThemeUnlock = true;
    // The shared carousel item, or null when no carousel was built (nothing is then locked).
    const ThemeItemState* sharedThemeItem = nullptr;

    // Theme loads that touched the graphics (each theme at most once).
    int LoadCount() const { return loads; }

private:
    const ThemeSprites& Load(int themeIndex);
    Engine::TextureInfo LoadSprite(const std::string& path, const std::string& fallback, bool& usedFallback);
    void Apply(const ThemeSprites& sprites, const ThemeResourcePaths& paths);
    Engine::Routine HideLockedLabelAfter(float seconds);

    std::map<int, ThemeSprites> loaded;  // by folder-resolved theme index
    ThemeResourcePaths currentPaths;
    Engine::RoutineHandle lockedLabelRoutine;
    bool themeLockedShown = false;
    int loads = 0;
    Engine::World* lookWorld;  // where this manager is registered as the look
};

// The image files of theme `themeIndex`'s pictures (tiles, backgrounds, decoration) as ThemeManager
// resolves them: the theme's own file, else the first folder's of the same name; a picture missing from
// both is left out. Each file once, in load order.
std::vector<std::filesystem::path> ThemePictureFiles(const Engine::Resources& resources, int themeIndex);

// Decodes a theme's pictures into the world's graphics ahead of the scene that first wears the theme,
// one picture a frame, so that scene's build finds them ready (the graphics keeps one texture per file)
// instead of decoding them all in one frame. Its node goes once every picture is loaded. Without
// graphics it does nothing and goes at once.
class ThemePictureLoader : public Engine::Component {
public:
    // A loader of theme `themeIndex` on its own node under the world's persistent root.
    static ThemePictureLoader& Start(Engine::World& world, int themeIndex);

    void Update(float deltaTime) override;
    // Every picture loaded (or nothing to load).
    bool Done() const { return files && next >= files->size(); }

    int themeIndex = 0;

private:
    std::optional<std::vector<std::filesystem::path>> files;  // listed in the first frame, loaded from the next
    std::size_t next = 0;
};
