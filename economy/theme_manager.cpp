#include "economy/theme_manager.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/world.h"

namespace {

constexpr int THEME_COUNT = 9;

std::string Folder(int n) { return "Themes/Theme" + std::to_string(n); }

}  // namespace

ThemeResourcePaths ThemeResourcesFor(int themeIndex) {
    ThemeResourcePaths paths;
    const bool known = themeIndex >= 0 && themeIndex < THEME_COUNT;
    paths.folder = known ? themeIndex + 1 : 1;
    const std::string folder = Folder(paths.folder);
    for (std::size_t i = 0; i < THEME_TILE_SPRITES.size(); ++i) paths.tiles[i] = folder + "/" + THEME_TILE_SPRITES[i];

    // Backgrounds by layer: which of the folder's five background pictures each layer shows.
    std::array<int, 5> layers{1, 2, 3, 4, 5};
    if (themeIndex == 5)
        layers = {1, 2, 3, 1, 2};
    else if (themeIndex >= 6 && themeIndex <= 8)
        layers = {1, 2, 1, 2, 1};
    for (std::size_t i = 0; i < layers.size(); ++i)
        paths.bgs[i] = folder + "/Bgs/ingame_bg" + std::to_string(layers[i]);

    std::vector<const char*> pictures;
    switch (known ? themeIndex : 0) {
        case 1:
            paths.decoration = ThemeDecoration::Cat;
            pictures = {"cat"};
            break;
        case 2:
            paths.decoration = ThemeDecoration::Unicorn;
            pictures = {"unicorn"};
            break;
        case 3: paths.decoration = ThemeDecoration::None; break;
        case 4:
            paths.decoration = ThemeDecoration::Space;
            paths.playSpaceAnimation = true;
            paths.animationStart = 0.25f;
            pictures = {"space_0", "space_1", "space_2", "space_3"};
            break;
        case 5:
        case 6:
            paths.decoration = ThemeDecoration::Snow;
            pictures = {"snow", "snow_far"};
            break;
        default:
            paths.decoration = ThemeDecoration::Notes;
            pictures = {"notes"};
            break;
    }
    for (const char* picture : pictures) paths.decorationPictures.push_back(folder + "/Decor/" + picture);
    return paths;
}

Engine::TextureInfo& ThemeSprites::Tile(std::size_t i) {
    Engine::TextureInfo* fields[] = {&longtile_body,
                                     &longtile_body2,
                                     &longtile_click_anim,
                                     &longtile_click_blink_point,
                                     &longtile_click_body,
                                     &longtile_click_head_clicked,
                                     &longtile_click_head,
                                     &longtile_click_head1,
                                     &longtile_click_head2,
                                     &longtile_head_43,
                                     &longtile_head,
                                     &tile,
                                     &tile_start};
    return *fields[i];
}

ThemeManager::ThemeManager() : lookWorld(&Engine::World::Current()) {
    lookWorld->Services().Register<Ui::ThemeLook>(this);
}
ThemeManager::~ThemeManager() { lookWorld->Services().Unregister<Ui::ThemeLook>(this); }

void ThemeManager::OnEnable() { GetResourceTheme(currentTheme); }

void ThemeManager::GetResourceTheme(int themeIndex) {
    const ThemeSprites& sprites = Load(themeIndex);
    Apply(sprites, ThemeResourcesFor(themeIndex));
}

void ThemeManager::ChangeTheme(int themeIndex) {
    if (OnThemeChange.HandlerCount() == 0) return;
    GetResourceTheme(themeIndex);
    OnThemeChange.Emit(themeIndex);
}

void ThemeManager::ShowThemeDemo(int themeIndex) { ChangeTheme(themeIndex); }

bool ThemeManager::IsPreviewedThemeLocked() const {
    if (sharedThemeItem == nullptr) return false;
    return !sharedThemeItem->isThisThemeUnlock && !isThemeUnlock && sharedThemeItem->themeIndex != 0 &&
           sharedThemeItem->adsBlock;
}

void ThemeManager::ShowThemeLockedLabel(float seconds) {
    StopRoutine(lockedLabelRoutine);
    themeLockedShown = true;
    if (Engine::Node* label = GetWorld().Find(themelb)) label->SetActive(true);
    lockedLabelRoutine = StartRoutine(HideLockedLabelAfter(seconds));
}

Engine::Routine ThemeManager::HideLockedLabelAfter(float seconds) {
    co_await Engine::Wait{seconds};
    themeLockedShown = false;
    if (Engine::Node* label = GetWorld().Find(themelb)) label->SetActive(false);
}

const ThemeSprites& ThemeManager::Load(int themeIndex) {
    const int key = themeIndex >= 0 && themeIndex < THEME_COUNT ? themeIndex : -1;
    if (auto it = loaded.find(key); it != loaded.end()) return it->second;

    const ThemeResourcePaths paths = ThemeResourcesFor(themeIndex);
    const ThemeResourcePaths fallback = ThemeResourcesFor(0);
    ThemeSprites sprites;
    bool usedFallback = false;
    for (std::size_t i = 0; i < paths.tiles.size(); ++i)
        sprites.Tile(i) = LoadSprite(paths.tiles[i], fallback.tiles[i], usedFallback);
    for (std::size_t i = 0; i < paths.bgs.size(); ++i) {
        // The default folder's layer of the same picture number.
        const std::string name = paths.bgs[i].substr(paths.bgs[i].rfind('/'));
        sprites.bgs[i] = LoadSprite(paths.bgs[i], Folder(1) + "/Bgs" + name, usedFallback);
    }
    // A decoration only adorns the field: one missing from both folders is a warning, the play goes on.
    for (const std::string& path : paths.decorationPictures) {
        const std::string fallbackPath = Folder(1) + path.substr(path.find("/Decor/"));
        Engine::Resources& resources = GetWorld().GetResources();
        if (!resources.FilePath(path) && !resources.FilePath(fallbackPath)) {
            Engine::Log::Warning("Theme decoration missing: " + path);
            sprites.decorationPictures.emplace_back();
            continue;
        }
        sprites.decorationPictures.push_back(LoadSprite(path, fallbackPath, usedFallback));
    }
    if (usedFallback)
        Engine::Log::Warning("Theme " + std::to_string(themeIndex) + " lacks sprites; using those of " + Folder(1));
    ++loads;
    return loaded.emplace(key, sprites).first->second;
}

Engine::TextureInfo ThemeManager::LoadSprite(const std::string& path, const std::string& fallback, bool& usedFallback) {
    Engine::World& world = GetWorld();
    Engine::Resources& resources = world.GetResources();
    std::optional<std::filesystem::path> file = resources.FilePath(path);
    if (!file && path != fallback) {
        file = resources.FilePath(fallback);
        usedFallback = true;
    }
    if (!file) {
        Engine::Log::Error("Theme sprite missing: " + path);
        return {};
    }
    Engine::IGraphics* graphics = world.Graphics();
    return graphics ? graphics->LoadTexture(*file) : Engine::TextureInfo{};
}

void ThemeManager::Apply(const ThemeSprites& s, const ThemeResourcePaths& paths) {
    longtile_body = s.longtile_body;
    longtile_body2 = s.longtile_body2;
    longtile_click_anim = s.longtile_click_anim;
    longtile_click_blink_point = s.longtile_click_blink_point;
    longtile_click_body = s.longtile_click_body;
    longtile_click_head_clicked = s.longtile_click_head_clicked;
    longtile_click_head = s.longtile_click_head;
    longtile_click_head1 = s.longtile_click_head1;
    longtile_click_head2 = s.longtile_click_head2;
    longtile_head_43 = s.longtile_head_43;
    longtile_head = s.longtile_head;
    tile = s.tile;
    noteStart = s.tile_start;
    bg1 = s.bgs[0];
    bg2 = s.bgs[1];
    bg3 = s.bgs[2];
    bg4 = s.bgs[3];
    bg5 = s.bgs[4];
    bgMain = bg1;
    decoration = paths.decoration;
    notes = cat = unicorn = snow = snowFar = Engine::TextureInfo{};
    space.fill(Engine::TextureInfo{});
    const auto picture = [&](std::size_t i) {
        return i < s.decorationPictures.size() ? s.decorationPictures[i] : Engine::TextureInfo{};
    };
    switch (decoration) {
        case ThemeDecoration::Notes: notes = picture(0); break;
        case ThemeDecoration::Cat: cat = picture(0); break;
        case ThemeDecoration::Unicorn: unicorn = picture(0); break;
        case ThemeDecoration::Space:
            for (std::size_t i = 0; i < space.size(); ++i) space[i] = picture(i);
            break;
        case ThemeDecoration::Snow:
            snow = picture(0);
            snowFar = picture(1);
            break;
        case ThemeDecoration::None: break;
    }
    spaceAnimationPlaying = paths.playSpaceAnimation;
    spaceAnimationTime = paths.animationStart;
    currentPaths = paths;
}

std::vector<std::filesystem::path> ThemePictureFiles(const Engine::Resources& resources, int themeIndex) {
    const ThemeResourcePaths paths = ThemeResourcesFor(themeIndex);
    const std::string folder = Folder(paths.folder);
    std::vector<std::string> names(paths.tiles.begin(), paths.tiles.end());
    names.insert(names.end(), paths.bgs.begin(), paths.bgs.end());
    names.insert(names.end(), paths.decorationPictures.begin(), paths.decorationPictures.end());
    std::vector<std::filesystem::path> files;
    for (const std::string& name : names) {
        std::optional<std::filesystem::path> file = resources.FilePath(name);
        if (!file) file = resources.FilePath(Folder(1) + name.substr(folder.size()));
        if (file && std::find(files.begin(), files.end(), *file) == files.end()) files.push_back(*file);
    }
    return files;
}

ThemePictureLoader& ThemePictureLoader::Start(Engine::World& world, int themeIndex) {
    ThemePictureLoader& loader =
        world.PersistentRoot().AddChild("ThemePictureLoader").AddComponent<ThemePictureLoader>();
    loader.themeIndex = themeIndex;
    return loader;
}

void ThemePictureLoader::Update(float /*deltaTime*/) {
    Engine::World& world = GetWorld();
    Engine::IGraphics* graphics = world.Graphics();
    if (!files) {
        // The first frame only lists them: it already draws the window's first picture.
        files = graphics ? ThemePictureFiles(world.GetResources(), themeIndex) : std::vector<std::filesystem::path>{};
        if (!files->empty()) return;
    }
    if (next < files->size()) graphics->LoadTexture((*files)[next++]);
    if (Done()) GetNode().Destroy();
}
