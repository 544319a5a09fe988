// themeart: draws the nine themes' sprites, background layers and decorations.
//   themeart <assets folder>   writes <assets>/Themes/Theme1 .. Theme9 (*.png, Bgs/*.png, Decor/*.png)
//
// Tiles are one field column wide (272) and one normal row high (480); the long tile's head and held
// marker have the height the field draws them at.

#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/themeart/canvas.h"
#include "tools/themeart/themes.h"

using namespace ThemeArt;

namespace {

constexpr int TILE_W = 272;
constexpr int TILE_H = 480;
constexpr float INSET = 5.0f;  // gap to the neighbouring column
constexpr float RADIUS = 30.0f;

// The house colours.
const Rgba NIGHT = Hex(0x0B1026);
const Rgba PLUM = Hex(0x2B1055);
const Rgba PINK = Hex(0xFF5C8D);
const Rgba VIOLET = Hex(0xA04DFF);
const Rgba CYAN = Hex(0x5EE7FF);
const Rgba LILAC = Hex(0xB9C2FF);
const Rgba WHITE = Hex(0xFFFFFF);

Distance TileShape(int w, int h, float radius = RADIUS) {
    return RoundedBox(w * 0.5f, h * 0.5f, w * 0.5f - INSET, h * 0.5f - INSET, radius);
}

// Glossy dark tile: a deep indigo gradient, a faint top sheen and a lilac rim.
void DarkTile(Canvas& c, Rgba top, Rgba bottom, float rimOpacity) {
    const int w = c.Width(), h = c.Height();
    const Distance shape = TileShape(w, h);
    c.Fill(shape, Vertical(top, bottom, INSET, h - INSET));
    const Distance sheen = RoundedBox(w * 0.5f, h * 0.16f, w * 0.5f - INSET - 10.0f, h * 0.11f, RADIUS - 8.0f);
    c.Fill(sheen, Vertical(WHITE.a > 0 ? Rgba{1, 1, 1, 0.10f} : WHITE, Rgba{1, 1, 1, 0.0f}, h * 0.05f, h * 0.27f));
    c.Stroke(shape, 3.0f, Vertical(Mix(LILAC, VIOLET, 0.3f), Mix(VIOLET, NIGHT, 0.4f), 0, static_cast<float>(h)),
             rimOpacity);
    c.Clip(shape);
}

bool Save(const Canvas& c, const std::filesystem::path& folder, const std::string& name) {
    const bool ok = c.SavePng(folder / (name + ".png"));
    if (ok) std::cout << (folder / (name + ".png")).string() << "\n";
    return ok;
}

Canvas Tile() {
    Canvas c(TILE_W, TILE_H);
    DarkTile(c, Hex(0x2A2150), Hex(0x0D0B1C), 0.65f);
    return c;
}

Canvas StartTile() {
    Canvas c(TILE_W, TILE_H);
    const Distance shape = TileShape(TILE_W, TILE_H);
    c.Fill(shape, Vertical(Hex(0xFF6F9C), Hex(0xB24CF0), INSET, TILE_H - INSET));
    c.Fill(RoundedBox(TILE_W * 0.5f, TILE_H * 0.15f, TILE_W * 0.5f - 15.0f, TILE_H * 0.1f, 22.0f),
           Vertical(Rgba{1, 1, 1, 0.22f}, Rgba{1, 1, 1, 0.0f}, TILE_H * 0.05f, TILE_H * 0.25f));
    // A soft halo behind where the label goes, and a play mark below it.
    c.Glow(Circle(TILE_W * 0.5f, TILE_H * 0.5f, 40.0f), 60.0f, Rgba{1, 1, 1, 1}, 0.18f);
    const float cx = TILE_W * 0.5f, cy = TILE_H * 0.72f;
    c.Stroke(Circle(cx, cy, 44.0f), 5.0f, Solid(WHITE), 0.85f);
    c.Fill(Triangle(cx - 14.0f, cy - 22.0f, cx + 24.0f, cy, cx - 14.0f, cy + 22.0f), Solid(WHITE), 0.95f);
    c.Stroke(shape, 3.0f, Vertical(Rgba{1, 1, 1, 0.8f}, Rgba{1, 1, 1, 0.25f}, 0, TILE_H));
    c.Clip(shape);
    return c;
}

// The stretched body of a long tile: dark, with a lit track up its middle.
Canvas LongBody(Rgba top, Rgba bottom, float trackOpacity) {
    Canvas c(TILE_W, TILE_H);
    DarkTile(c, top, bottom, 0.55f);
    const float cx = TILE_W * 0.5f;
    c.Glow(RoundedBox(cx, TILE_H * 0.5f, 2.0f, TILE_H, 2.0f), 10.0f, Mix(VIOLET, LILAC, 0.5f), trackOpacity * 0.5f);
    c.Fill(RoundedBox(cx, TILE_H * 0.5f, 3.0f, TILE_H, 3.0f), Solid(Mix(LILAC, WHITE, 0.4f)), trackOpacity);
    c.Clip(TileShape(TILE_W, TILE_H));
    return c;
}

// The lit part of a held long tile.
Canvas ClickBody() {
    Canvas c(TILE_W, TILE_H);
    const Distance shape = TileShape(TILE_W, TILE_H);
    c.Fill(shape, Vertical(Hex(0x5EE7FF, 0.92f), Hex(0xFF5C8D, 0.95f), INSET, TILE_H - INSET));
    c.Fill(RoundedBox(TILE_W * 0.5f, TILE_H * 0.5f, 10.0f, TILE_H, 10.0f), Solid(Rgba{1, 1, 1, 0.35f}));
    c.Stroke(shape, 4.0f, Solid(Rgba{1, 1, 1, 0.7f}));
    c.Clip(shape);
    return c;
}

// A long tile's head: the bottom end with a glowing node the finger lands on.
Canvas Head(int h, Rgba node, float glow) {
    Canvas c(TILE_W, h);
    DarkTile(c, Hex(0x2E2458), Hex(0x120E26), 0.7f);
    const float cx = TILE_W * 0.5f, cy = h * 0.55f;
    const float r = std::min(TILE_W, h) * 0.24f;
    c.Glow(Circle(cx, cy, r), r * 0.7f, node, glow);
    c.Fill(Circle(cx, cy, r), Vertical(Mix(node, WHITE, 0.45f), node, cy - r, cy + r));
    c.Fill(Circle(cx - r * 0.3f, cy - r * 0.35f, r * 0.35f), Solid(Rgba{1, 1, 1, 0.35f}));
    c.Clip(TileShape(TILE_W, h));
    return c;
}

// Held head frames: the node grows and its ring spreads.
Canvas ClickHead(float ringRadius, float ringOpacity, Rgba node) {
    const int h = TILE_W;
    Canvas c(TILE_W, h);
    const Distance shape = TileShape(TILE_W, h);
    c.Fill(shape, Vertical(Hex(0xFF7FAA), Hex(0xC456F5), INSET, h - INSET));
    const float cx = TILE_W * 0.5f, cy = h * 0.5f, r = 58.0f;
    c.Glow(Circle(cx, cy, r), 40.0f, WHITE, 0.5f);
    c.Fill(Circle(cx, cy, r), Vertical(WHITE, node, cy - r, cy + r));
    c.Stroke(Ring(cx, cy, ringRadius, 6.0f), 6.0f, Solid(WHITE), ringOpacity);
    c.Stroke(shape, 4.0f, Solid(Rgba{1, 1, 1, 0.75f}));
    c.Clip(shape);
    return c;
}

// The marker at the top of the held part: a glowing bar across the column.
Canvas ClickBar(Rgba core, Rgba edge) {
    constexpr int H = 48;
    Canvas c(TILE_W, H);
    const Distance bar = RoundedBox(TILE_W * 0.5f, H * 0.5f, TILE_W * 0.5f - 18.0f, 8.0f, 8.0f);
    c.Glow(bar, 9.0f, edge, 0.9f);
    c.Fill(bar, Vertical(Mix(core, WHITE, 0.6f), core, H * 0.5f - 8.0f, H * 0.5f + 8.0f));
    c.Fill(RoundedBox(TILE_W * 0.5f, H * 0.5f - 3.0f, TILE_W * 0.5f - 30.0f, 2.0f, 2.0f), Solid(WHITE), 0.8f);
    return c;
}

// The burst drawn over a head when it is touched: a soft white ring on transparent.
Canvas ClickAnim() {
    Canvas c(TILE_W, TILE_W);
    const float m = TILE_W * 0.5f;
    c.Glow(Ring(m, m, m * 0.62f, 8.0f), 18.0f, Mix(PINK, WHITE, 0.6f), 0.8f);
    c.Fill(Ring(m, m, m * 0.62f, 8.0f), Solid(WHITE), 0.95f);
    return c;
}

Canvas BlinkPoint() {
    Canvas c(96, 96);
    c.Glow(Circle(48, 48, 6.0f), 12.0f, Mix(CYAN, WHITE, 0.5f), 0.9f);
    c.Fill(Sparkle(48, 48, 44.0f, 8.0f), Solid(WHITE));
    c.Fill(Circle(48, 48, 7.0f), Solid(WHITE));
    return c;
}

// Backgrounds: five full pictures (the play screen shows one at a time), drawn at half the reference
// screen; they are soft, so scaling up loses nothing.
constexpr int BG_W = 540;
constexpr int BG_H = 960;

struct Backdrop {
    Rgba top, bottom;     // the sky gradient
    Rgba glow, sideGlow;  // a warm light rising from the bottom, a cool one in a corner
    int lights;           // out-of-focus lights
    int stars;
    std::uint32_t seed;
};

Canvas Background(const Backdrop& look) {
    Canvas c(BG_W, BG_H);
    c.Fill(RoundedBox(BG_W * 0.5f, BG_H * 0.5f, BG_W, BG_H, 0.0f), Vertical(look.top, look.bottom, 0, BG_H));
    c.Glow(Circle(BG_W * 0.5f, BG_H * 1.05f, 120.0f), 230.0f, look.glow, 0.55f);
    c.Glow(Circle(BG_W * 0.12f, BG_H * 0.18f, 40.0f), 170.0f, look.sideGlow, 0.45f);
    Dice dice(look.seed);
    for (int i = 0; i < look.stars; ++i) {
        const float x = dice.Range(0.0f, BG_W), y = dice.Range(0.0f, BG_H * 0.85f);
        const float r = dice.Range(0.5f, 1.5f);
        const float opacity = dice.Range(0.2f, 0.75f) * (1.0f - y / BG_H);
        c.Glow(Circle(x, y, r), 2.0f, LILAC, opacity * 0.4f);
        c.Fill(Circle(x, y, r), Solid(WHITE), opacity);
        if (i % 17 == 0) c.Fill(Sparkle(x, y, 8.0f, 1.5f), Solid(WHITE), opacity);
    }
    const Rgba tints[] = {PINK, VIOLET, CYAN, LILAC};
    for (int i = 0; i < look.lights; ++i) {
        const float r = dice.Range(10.0f, 42.0f);
        const float x = dice.Range(0.0f, BG_W), y = dice.Range(0.0f, BG_H);
        const Rgba tint = tints[i % 4];
        const float opacity = dice.Range(0.04f, 0.10f);
        c.Glow(Circle(x, y, r), r * 0.4f, tint, opacity * 0.6f);
        c.Fill(Circle(x, y, r), Solid(tint), opacity);
        c.Stroke(Circle(x, y, r), 1.5f, Solid(tint), opacity * 1.4f);
    }
    // A darker top edge frames the score.
    c.Fill(RoundedBox(BG_W * 0.5f, BG_H * 0.5f, BG_W, BG_H, 0.0f), [](float, float y) {
        const float t = std::max(0.0f, (0.16f - y / BG_H) / 0.16f);
        return Rgba{0.02f, 0.02f, 0.08f, t * t * 0.5f};
    });
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: themeart <assets folder>\n";
        return 2;
    }
    const std::filesystem::path theme = std::filesystem::path(argv[1]) / "Themes" / "Theme1";
    const std::filesystem::path bgs = theme / "Bgs";
    std::error_code error;
    std::filesystem::create_directories(bgs, error);
    if (error) {
        std::cerr << "themeart: cannot make " << bgs << ": " << error.message() << "\n";
        return 1;
    }
    bool ok = true;
    ok &= Save(Tile(), theme, "tile");
    ok &= Save(StartTile(), theme, "tile_start");
    ok &= Save(LongBody(Hex(0x251D48), Hex(0x100C22), 0.55f), theme, "longtile_body");
    ok &= Save(LongBody(Hex(0x32286A), Hex(0x181235), 0.75f), theme, "longtile_body2");
    ok &= Save(ClickBody(), theme, "longtile_click_body");
    // Heads as the field draws them: 160 high (120 on 4:3 screens); the held marker 48 high.
    ok &= Save(Head(160, PINK, 0.85f), theme, "longtile_head");
    ok &= Save(Head(120, PINK, 0.85f), theme, "longtile_head_43");
    ok &= Save(ClickBar(PINK, Mix(PINK, WHITE, 0.3f)), theme, "longtile_click_head");
    ok &= Save(ClickHead(96.0f, 0.55f, Mix(PINK, VIOLET, 0.4f)), theme, "longtile_click_head1");
    ok &= Save(ClickHead(110.0f, 0.3f, VIOLET), theme, "longtile_click_head2");
    ok &= Save(ClickBar(Hex(0xFFE6F0), WHITE), theme, "longtile_click_head_clicked");
    ok &= Save(ClickAnim(), theme, "longtile_click_anim");
    ok &= Save(BlinkPoint(), theme, "longtile_click_blink_point");
    // The house night, a deep blue, a magenta dusk, a starry sky (the listening mode's) and an aurora.
    const Backdrop looks[5] = {
        {NIGHT, PLUM, Hex(0x8A2D9E), Hex(0x2F3B8F), 18, 20, 0xB001},
        {Hex(0x070C24), Hex(0x1A2A6A), Hex(0x2D6FB0), Hex(0x5B3FA8), 16, 30, 0xB002},
        {Hex(0x160A2A), Hex(0x5A1450), Hex(0xD0407A), Hex(0x4A2A90), 20, 10, 0xB003},
        {Hex(0x04061A), Hex(0x1B1045), Hex(0x6A2FB0), Hex(0x1F4A8F), 6, 140, 0xB004},
        {Hex(0x05161F), Hex(0x2B1055), Hex(0x1FA58F), Hex(0x7A3FC0), 14, 40, 0xB005},
    };
    for (int i = 0; i < 5; ++i) ok &= Save(Background(looks[i]), bgs, "ingame_bg" + std::to_string(i + 1));
    ok &= DrawDefaultNotes(argv[1], PINK, CYAN, LILAC);
    for (int folder = 2; folder <= 9; ++folder) ok &= DrawTheme(folder, argv[1]);
    return ok ? 0 : 1;
}
