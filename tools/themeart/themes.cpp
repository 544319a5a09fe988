#include "tools/themeart/themes.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "tools/themeart/canvas.h"

namespace ThemeArt {
namespace {

constexpr int TILE_W = 272;
constexpr int TILE_H = 480;
constexpr float INSET = 5.0f;
constexpr int BG_W = 540;
constexpr int BG_H = 960;
const Rgba WHITE = Hex(0xFFFFFF);

enum class Detail { Plain, Stripes, Dots, Stars, Frost, Bevel };
enum class Scenery { Hills, Clouds, Grid, Nebula, Drifts, Waves, Blossom };
enum class Decor { None, Notes, Cat, Unicorn, Space, Snow };

// One background layer: the sky gradient, a light rising from below and how many small lights it holds.
struct Sky {
    Rgba top, bottom, glow;
    int sparkles;
    std::uint32_t seed;
};

struct Look {
    Rgba tileTop, tileBottom, rim;  // a normal tile
    Rgba accent, accent2;           // the long tile's node and its held colours
    Rgba startTop, startBottom;
    float radius;  // corner radius of every tile
    Detail detail;
    Scenery scenery;
    Rgba sceneryTint;
    Sky skies[5];
    int skyCount;  // the layers the theme's index uses
    Decor decor;
};

// Folder 2 .. 9 (theme index 1 .. 8). The layer counts follow the play screen's background table:
// theme 5 shows layers 1-3, themes 6-8 layers 1-2, the others all five.
Look LookOf(int folder) {
    switch (folder) {
        case 2:  // a cosy cat evening: warm plum and peach, round tiles with dots
            return {Hex(0x3A2146),
                    Hex(0x170B1F),
                    Hex(0xFFB48A),
                    Hex(0xFF9E6B),
                    Hex(0xFFD27F),
                    Hex(0xFF8F70),
                    Hex(0xD94F8A),
                    44.0f,
                    Detail::Dots,
                    Scenery::Hills,
                    Hex(0x5A2A5E),
                    {{Hex(0x1E0E2C), Hex(0x6A2B55), Hex(0xFF9E6B), 24, 0xC201},
                     {Hex(0x140A24), Hex(0x4B2160), Hex(0xE36A8A), 30, 0xC202},
                     {Hex(0x24102A), Hex(0x7A3450), Hex(0xFFC07A), 18, 0xC203},
                     {Hex(0x0E0818), Hex(0x3A1A4A), Hex(0xB05AA0), 40, 0xC204},
                     {Hex(0x1A0C20), Hex(0x5E2440), Hex(0xFF8F70), 22, 0xC205}},
                    5,
                    Decor::Cat};
        case 3:  // unicorn pastel dream: lilac and mint, candy stripes
            return {Hex(0x3B2C6E),
                    Hex(0x1A1238),
                    Hex(0xF6C6FF),
                    Hex(0x9BF6E0),
                    Hex(0xFFB3E6),
                    Hex(0xB38CFF),
                    Hex(0x7DE3D0),
                    36.0f,
                    Detail::Stripes,
                    Scenery::Clouds,
                    Hex(0xE9D8FF),
                    {{Hex(0x2A1B5C), Hex(0x8F5FC2), Hex(0xFFB3E6), 30, 0xC301},
                     {Hex(0x1F1650), Hex(0x6C4AB8), Hex(0x9BF6E0), 26, 0xC302},
                     {Hex(0x2C1A58), Hex(0xA066C0), Hex(0xFFD6F5), 34, 0xC303},
                     {Hex(0x181244), Hex(0x5B3FA8), Hex(0x7DE3D0), 40, 0xC304},
                     {Hex(0x251858), Hex(0x8A5AC8), Hex(0xFFC3E0), 28, 0xC305}},
                    5,
                    Decor::Unicorn};
        case 4:  // neon grid: black and electric green, square-ish bevelled tiles
            return {Hex(0x0F2A24),
                    Hex(0x030A09),
                    Hex(0x39FFB0),
                    Hex(0x39FFB0),
                    Hex(0x00C2FF),
                    Hex(0x1DE9B6),
                    Hex(0x0077B6),
                    14.0f,
                    Detail::Bevel,
                    Scenery::Grid,
                    Hex(0x39FFB0),
                    {{Hex(0x020807), Hex(0x06302A), Hex(0x1DE9B6), 10, 0xC401},
                     {Hex(0x03060C), Hex(0x082A40), Hex(0x00C2FF), 12, 0xC402},
                     {Hex(0x050A06), Hex(0x17361A), Hex(0x7CFF5A), 8, 0xC403},
                     {Hex(0x04040A), Hex(0x1A1040), Hex(0x8A5CFF), 16, 0xC404},
                     {Hex(0x020A0A), Hex(0x0A3A3A), Hex(0x39FFB0), 10, 0xC405}},
                    5,
                    Decor::None};
        case 5:  // deep space: indigo and gold, starred tiles
            return {Hex(0x1B1F4F),
                    Hex(0x06081C),
                    Hex(0x8FA8FF),
                    Hex(0xFFD166),
                    Hex(0xFF9F1C),
                    Hex(0x5B6CFF),
                    Hex(0x2A1B80),
                    26.0f,
                    Detail::Stars,
                    Scenery::Nebula,
                    Hex(0x6A4CFF),
                    {{Hex(0x02030E), Hex(0x120C3A), Hex(0x5B3FD0), 60, 0xC501},
                     {Hex(0x030210), Hex(0x24104A), Hex(0xC04AC0), 70, 0xC502},
                     {Hex(0x01040F), Hex(0x0B2248), Hex(0x2F8FD0), 55, 0xC503},
                     {Hex(0x050212), Hex(0x200A30), Hex(0xFF7A5A), 50, 0xC504},
                     {Hex(0x02020A), Hex(0x0E1030), Hex(0xFFD166), 65, 0xC505}},
                    5,
                    Decor::Space};
        case 6:  // winter night: ice blue and white, frosted tiles, snow drifts
            return {Hex(0x23406A),
                    Hex(0x0B1630),
                    Hex(0xDDF3FF),
                    Hex(0x9FE3FF),
                    Hex(0xFFFFFF),
                    Hex(0x6FC3FF),
                    Hex(0x3A7BD5),
                    32.0f,
                    Detail::Frost,
                    Scenery::Drifts,
                    Hex(0xE8F6FF),
                    {{Hex(0x0A1634), Hex(0x2E5A8E), Hex(0x9FE3FF), 30, 0xC601},
                     {Hex(0x081026), Hex(0x234A7A), Hex(0xC9EEFF), 40, 0xC602},
                     {Hex(0x0C1A3A), Hex(0x3A6AA0), Hex(0xFFFFFF), 24, 0xC603},
                     {},
                     {}},
                    3,
                    Decor::Snow};
        case 7:  // festive frost: berry red and pine green on snow
            return {Hex(0x5A1A2A),
                    Hex(0x230810),
                    Hex(0xFFE3E3),
                    Hex(0xFF4D6D),
                    Hex(0x3DDC97),
                    Hex(0xE63950),
                    Hex(0x1B7A4E),
                    30.0f,
                    Detail::Frost,
                    Scenery::Drifts,
                    Hex(0xF5FBFF),
                    {{Hex(0x10202A), Hex(0x3A2040), Hex(0xFF4D6D), 26, 0xC701},
                     {Hex(0x0A1A18), Hex(0x1E4A3A), Hex(0x3DDC97), 30, 0xC702},
                     {},
                     {},
                     {}},
                    2,
                    Decor::Snow};
        case 8:  // ocean melody: teal and coral, wavy stripes
            return {Hex(0x0E3B4F),
                    Hex(0x041621),
                    Hex(0x7FF3FF),
                    Hex(0xFF8A65),
                    Hex(0x4DD0E1),
                    Hex(0xFF7A8A),
                    Hex(0x1E88A8),
                    40.0f,
                    Detail::Stripes,
                    Scenery::Waves,
                    Hex(0x1FA3B8),
                    {{Hex(0x031A2A), Hex(0x0B4A60), Hex(0x4DD0E1), 20, 0xC801},
                     {Hex(0x04122A), Hex(0x1A3A70), Hex(0xFF8A65), 24, 0xC802},
                     {},
                     {},
                     {}},
                    2,
                    Decor::Notes};
        default:  // 9: blossom: rose and cream, dotted petals
            return {Hex(0x4A1F3A),
                    Hex(0x1C0A16),
                    Hex(0xFFD1E0),
                    Hex(0xFFC857),
                    Hex(0xFF6FA8),
                    Hex(0xFF9EC4),
                    Hex(0xC2417A),
                    48.0f,
                    Detail::Dots,
                    Scenery::Blossom,
                    Hex(0xFF9EC4),
                    {{Hex(0x1E0A1A), Hex(0x6A2050), Hex(0xFF9EC4), 24, 0xC901},
                     {Hex(0x160A22), Hex(0x4A1A5A), Hex(0xFFC857), 28, 0xC902},
                     {},
                     {},
                     {}},
                    2,
                    Decor::Notes};
    }
}

Distance TileShape(int w, int h, float radius) {
    return RoundedBox(w * 0.5f, h * 0.5f, w * 0.5f - INSET, h * 0.5f - INSET, std::min(radius, h * 0.5f - INSET));
}

// The theme's own marking inside a tile.
void DetailOn(Canvas& c, const Look& look, float opacity) {
    const int w = c.Width(), h = c.Height();
    const Rgba tint = Mix(look.rim, WHITE, 0.3f);
    switch (look.detail) {
        case Detail::Plain: break;
        case Detail::Stripes:
            for (float y = -w; y < h + w; y += 46.0f)
                c.Fill(Rotated(RoundedBox(w * 0.5f, y, w, 7.0f, 3.0f), w * 0.5f, y, 24.0f), Solid(tint),
                       opacity * 0.5f);
            break;
        case Detail::Dots:
            for (float y = 26.0f; y < h; y += 44.0f)
                for (float x = (static_cast<int>(y / 44.0f) % 2 ? 40.0f : 62.0f); x < w - 20.0f; x += 44.0f)
                    c.Fill(Circle(x, y, 5.0f), Solid(tint), opacity * 0.55f);
            break;
        case Detail::Stars: {
            Dice dice(static_cast<std::uint32_t>(w * 31 + h));
            for (int i = 0; i < h / 24; ++i) {
                const float x = dice.Range(16.0f, w - 16.0f), y = dice.Range(16.0f, h - 16.0f);
                c.Fill(Sparkle(x, y, dice.Range(5.0f, 11.0f), 1.6f), Solid(tint), opacity * dice.Range(0.4f, 0.9f));
            }
            break;
        }
        case Detail::Frost:
            c.Fill(RoundedBox(w * 0.5f, INSET + 10.0f, w * 0.5f - INSET - 6.0f, 12.0f, 10.0f),
                   Solid(Rgba{1, 1, 1, 0.85f}), opacity);
            for (float x = 28.0f; x < w - 20.0f; x += 38.0f)
                c.Fill(RoundedBox(x, INSET + 24.0f, 5.0f, 10.0f + std::fmod(x * 7.0f, 11.0f), 5.0f),
                       Solid(Rgba{1, 1, 1, 0.8f}), opacity);
            break;
        case Detail::Bevel:
            c.Stroke(RoundedBox(w * 0.5f, h * 0.5f, w * 0.5f - INSET - 12.0f, h * 0.5f - INSET - 12.0f, 6.0f), 2.0f,
                     Solid(tint), opacity * 0.6f);
            break;
    }
}

void DarkTile(Canvas& c, const Look& look, Rgba top, Rgba bottom) {
    const int w = c.Width(), h = c.Height();
    const Distance shape = TileShape(w, h, look.radius);
    c.Fill(shape, Vertical(top, bottom, INSET, h - INSET));
    DetailOn(c, look, 0.35f);
    c.Fill(RoundedBox(w * 0.5f, h * 0.16f, w * 0.5f - INSET - 10.0f, h * 0.11f, std::max(4.0f, look.radius - 8.0f)),
           Vertical(Rgba{1, 1, 1, 0.10f}, Rgba{1, 1, 1, 0.0f}, h * 0.05f, h * 0.27f));
    c.Stroke(shape, 3.0f, Vertical(look.rim, Mix(look.rim, bottom, 0.6f), 0, static_cast<float>(h)), 0.7f);
    c.Clip(shape);
}

Canvas Tile(const Look& look) {
    Canvas c(TILE_W, TILE_H);
    DarkTile(c, look, look.tileTop, look.tileBottom);
    return c;
}

Canvas StartTile(const Look& look) {
    Canvas c(TILE_W, TILE_H);
    const Distance shape = TileShape(TILE_W, TILE_H, look.radius);
    c.Fill(shape, Vertical(look.startTop, look.startBottom, INSET, TILE_H - INSET));
    DetailOn(c, look, 0.3f);
    c.Glow(Circle(TILE_W * 0.5f, TILE_H * 0.5f, 40.0f), 60.0f, WHITE, 0.18f);
    const float cx = TILE_W * 0.5f, cy = TILE_H * 0.72f;
    c.Stroke(Circle(cx, cy, 44.0f), 5.0f, Solid(WHITE), 0.85f);
    c.Fill(Triangle(cx - 14.0f, cy - 22.0f, cx + 24.0f, cy, cx - 14.0f, cy + 22.0f), Solid(WHITE), 0.95f);
    c.Stroke(shape, 3.0f, Vertical(Rgba{1, 1, 1, 0.8f}, Rgba{1, 1, 1, 0.25f}, 0, TILE_H));
    c.Clip(shape);
    return c;
}

Canvas LongBody(const Look& look, float lift, float track) {
    Canvas c(TILE_W, TILE_H);
    DarkTile(c, look, Mix(look.tileTop, look.accent2, lift), Mix(look.tileBottom, look.accent2, lift * 0.5f));
    const float cx = TILE_W * 0.5f;
    c.Glow(RoundedBox(cx, TILE_H * 0.5f, 2.0f, TILE_H, 2.0f), 10.0f, look.accent2, track * 0.5f);
    c.Fill(RoundedBox(cx, TILE_H * 0.5f, 3.0f, TILE_H, 3.0f), Solid(Mix(look.accent2, WHITE, 0.5f)), track);
    c.Clip(TileShape(TILE_W, TILE_H, look.radius));
    return c;
}

Canvas ClickBody(const Look& look) {
    Canvas c(TILE_W, TILE_H);
    const Distance shape = TileShape(TILE_W, TILE_H, look.radius);
    c.Fill(shape, Vertical(Mix(look.accent2, WHITE, 0.1f), look.accent, INSET, TILE_H - INSET));
    c.Fill(RoundedBox(TILE_W * 0.5f, TILE_H * 0.5f, 10.0f, TILE_H, 10.0f), Solid(Rgba{1, 1, 1, 0.35f}));
    c.Stroke(shape, 4.0f, Solid(Rgba{1, 1, 1, 0.7f}));
    c.Clip(shape);
    return c;
}

Canvas Head(const Look& look, int h) {
    Canvas c(TILE_W, h);
    DarkTile(c, look, Mix(look.tileTop, WHITE, 0.05f), look.tileBottom);
    const float cx = TILE_W * 0.5f, cy = h * 0.55f, r = std::min(TILE_W, h) * 0.24f;
    c.Glow(Circle(cx, cy, r), r * 0.7f, look.accent, 0.85f);
    c.Fill(Circle(cx, cy, r), Vertical(Mix(look.accent, WHITE, 0.45f), look.accent, cy - r, cy + r));
    c.Fill(Circle(cx - r * 0.3f, cy - r * 0.35f, r * 0.35f), Solid(Rgba{1, 1, 1, 0.35f}));
    c.Clip(TileShape(TILE_W, h, look.radius));
    return c;
}

Canvas ClickHead(const Look& look, float ringRadius, float ringOpacity, float t) {
    const int h = TILE_W;
    Canvas c(TILE_W, h);
    const Distance shape = TileShape(TILE_W, h, look.radius);
    c.Fill(shape, Vertical(Mix(look.accent, WHITE, 0.2f), look.accent2, INSET, h - INSET));
    const float cx = TILE_W * 0.5f, cy = h * 0.5f, r = 58.0f;
    c.Glow(Circle(cx, cy, r), 40.0f, WHITE, 0.5f);
    c.Fill(Circle(cx, cy, r), Vertical(WHITE, Mix(look.accent, look.accent2, t), cy - r, cy + r));
    c.Stroke(Ring(cx, cy, ringRadius, 6.0f), 6.0f, Solid(WHITE), ringOpacity);
    c.Stroke(shape, 4.0f, Solid(Rgba{1, 1, 1, 0.75f}));
    c.Clip(shape);
    return c;
}

Canvas ClickBar(Rgba core, Rgba edge) {
    constexpr int H = 48;
    Canvas c(TILE_W, H);
    const Distance bar = RoundedBox(TILE_W * 0.5f, H * 0.5f, TILE_W * 0.5f - 18.0f, 8.0f, 8.0f);
    c.Glow(bar, 9.0f, edge, 0.9f);
    c.Fill(bar, Vertical(Mix(core, WHITE, 0.6f), core, H * 0.5f - 8.0f, H * 0.5f + 8.0f));
    c.Fill(RoundedBox(TILE_W * 0.5f, H * 0.5f - 3.0f, TILE_W * 0.5f - 30.0f, 2.0f, 2.0f), Solid(WHITE), 0.8f);
    return c;
}

Canvas ClickAnim(const Look& look) {
    Canvas c(TILE_W, TILE_W);
    const float m = TILE_W * 0.5f;
    c.Glow(Ring(m, m, m * 0.62f, 8.0f), 18.0f, Mix(look.accent, WHITE, 0.5f), 0.8f);
    c.Fill(Ring(m, m, m * 0.62f, 8.0f), Solid(WHITE), 0.95f);
    return c;
}

Canvas BlinkPoint(const Look& look) {
    Canvas c(96, 96);
    c.Glow(Circle(48, 48, 6.0f), 12.0f, Mix(look.accent2, WHITE, 0.5f), 0.9f);
    c.Fill(Sparkle(48, 48, 44.0f, 8.0f), Solid(WHITE));
    c.Fill(Circle(48, 48, 7.0f), Solid(WHITE));
    return c;
}

// The scenery along the bottom (or across) a background layer.
void SceneryOn(Canvas& c, const Look& look, Dice& dice, int layer) {
    const Rgba tint = look.sceneryTint;
    const float shift = layer * 57.0f;
    switch (look.scenery) {
        case Scenery::Hills:
            c.Fill(Circle(BG_W * 0.2f + shift * 0.3f, BG_H * 1.25f, BG_H * 0.42f), Solid(tint), 0.55f);
            c.Fill(Circle(BG_W * 0.85f - shift * 0.2f, BG_H * 1.3f, BG_H * 0.45f), Solid(Mix(tint, WHITE, 0.08f)),
                   0.5f);
            break;
        case Scenery::Clouds:
            for (int i = 0; i < 5; ++i) {
                const float x = dice.Range(0.0f, BG_W), y = dice.Range(BG_H * 0.2f, BG_H * 0.9f),
                            s = dice.Range(30, 60);
                c.Fill(Union(Union(Circle(x, y, s), Circle(x + s, y + s * 0.2f, s * 0.8f)),
                             Circle(x - s, y + s * 0.3f, s * 0.7f)),
                       Solid(tint), 0.12f);
            }
            break;
        case Scenery::Grid:
            for (float y = BG_H * 0.62f, step = 14.0f; y < BG_H; y += step, step *= 1.18f)
                c.Fill(RoundedBox(BG_W * 0.5f, y, BG_W, 0.8f, 0.0f), Solid(tint), 0.35f);
            for (int i = -8; i <= 8; ++i)
                c.Fill(Rotated(RoundedBox(BG_W * 0.5f + i * 60.0f, BG_H * 0.82f, 0.8f, BG_H * 0.2f, 0.0f),
                               BG_W * 0.5f + i * 60.0f, BG_H * 0.62f, i * 6.0f),
                       Solid(tint), 0.3f);
            break;
        case Scenery::Nebula:
            for (int i = 0; i < 2; ++i)
                c.Glow(Circle(dice.Range(0.0f, BG_W), dice.Range(BG_H * 0.1f, BG_H * 0.8f), 30.0f), 120.0f,
                       Mix(tint, look.skies[layer].glow, dice.Next01()), 0.22f);
            c.Fill(Circle(BG_W * 0.78f, BG_H * 0.2f + shift, 46.0f),
                   Vertical(look.accent, look.accent2, BG_H * 0.2f - 46.0f + shift, BG_H * 0.2f + 46.0f + shift),
                   0.55f);
            break;
        case Scenery::Drifts:
            c.Fill(Circle(BG_W * 0.15f, BG_H * 1.35f, BG_H * 0.46f), Solid(tint), 0.85f);
            c.Fill(Circle(BG_W * 0.9f, BG_H * 1.4f, BG_H * 0.5f), Solid(Mix(tint, look.skies[0].bottom, 0.15f)), 0.85f);
            for (int i = 0; i < 6; ++i) {
                const float x = dice.Range(0.0f, BG_W), base = BG_H * dice.Range(0.9f, 0.97f);
                c.Fill(Triangle(x, base - 70.0f, x + 26.0f, base, x - 26.0f, base), Solid(Hex(0x16354A)), 0.8f);
            }
            break;
        case Scenery::Waves:
            for (int i = 0; i < 4; ++i) {
                const float y0 = BG_H * (0.72f + i * 0.07f);
                c.Fill([=](float x, float y) { return y0 + std::sin(x * 0.02f + i + layer) * 12.0f - y; },
                       Solid(Mix(tint, look.skies[layer].bottom, i * 0.2f)), 0.35f);
            }
            break;
        case Scenery::Blossom:
            for (int i = 0; i < 14; ++i) {
                const float x = dice.Range(0.0f, BG_W), y = dice.Range(0.0f, BG_H), s = dice.Range(4.0f, 9.0f);
                c.Fill(Rotated(RoundedBox(x, y, s, s * 0.55f, s * 0.5f), x, y, dice.Range(0, 180)), Solid(tint), 0.45f);
            }
            break;
    }
}

Canvas Background(const Look& look, int layer) {
    const Sky& sky = look.skies[layer];
    Canvas c(BG_W, BG_H);
    c.Fill(RoundedBox(BG_W * 0.5f, BG_H * 0.5f, BG_W, BG_H, 0.0f), Vertical(sky.top, sky.bottom, 0, BG_H));
    c.Glow(Circle(BG_W * 0.5f, BG_H * 1.05f, 120.0f), 230.0f, sky.glow, 0.5f);
    Dice dice(sky.seed);
    for (int i = 0; i < sky.sparkles; ++i) {
        const float x = dice.Range(0.0f, BG_W), y = dice.Range(0.0f, BG_H * 0.85f), r = dice.Range(0.5f, 1.6f);
        const float opacity = dice.Range(0.25f, 0.8f) * (1.0f - y / BG_H);
        c.Fill(Circle(x, y, r), Solid(WHITE), opacity);
        if (i % 13 == 0) c.Fill(Sparkle(x, y, 7.0f, 1.4f), Solid(WHITE), opacity);
    }
    SceneryOn(c, look, dice, layer);
    c.Fill(RoundedBox(BG_W * 0.5f, BG_H * 0.5f, BG_W, BG_H, 0.0f), [](float, float y) {
        const float t = std::max(0.0f, (0.16f - y / BG_H) / 0.16f);
        return Rgba{0.02f, 0.02f, 0.08f, t * t * 0.5f};
    });
    return c;
}

// ---- decorations (drawn over the backgrounds, transparent around) ----------------------------------

Distance Note(float x, float y, float s) {
    // A quaver: an oval head, a stem and a flag.
    const Distance head = Rotated(RoundedBox(x, y, s * 0.6f, s * 0.42f, s * 0.42f), x, y, 20.0f);
    const Distance stem = RoundedBox(x + s * 0.5f, y - s * 1.3f, s * 0.09f, s * 1.3f, s * 0.05f);
    const Distance flag = Rotated(RoundedBox(x + s * 0.85f, y - s * 2.2f, s * 0.42f, s * 0.14f, s * 0.1f), x + s * 0.5f,
                                  y - s * 2.5f, -35.0f);
    return Union(Union(head, stem), flag);
}

Canvas Notes(const Look& look) {
    Canvas c(256, 256);
    const Rgba tints[] = {look.accent, look.accent2, look.rim};
    Dice dice(0xA0 + static_cast<std::uint32_t>(look.radius));
    for (int i = 0; i < 5; ++i) {
        const float x = dice.Range(40, 210), y = dice.Range(90, 230), s = dice.Range(14, 26);
        c.Glow(Note(x, y, s), 6.0f, tints[i % 3], 0.5f);
        c.Fill(Note(x, y, s), Solid(Mix(tints[i % 3], WHITE, 0.4f)), 0.9f);
    }
    return c;
}

Canvas Cat(const Look& look) {
    Canvas c(256, 256);
    const Distance body = Union(RoundedBox(128, 190, 62, 50, 48), Circle(128, 118, 48));
    // Rounded ears: a glow around a triangle's corner would streak.
    const Distance ears = Union(Rotated(RoundedBox(92, 84, 14, 26, 10), 92, 84, -22.0f),
                                Rotated(RoundedBox(164, 84, 14, 26, 10), 164, 84, 22.0f));
    const Distance tail = Rotated(RoundedBox(200, 210, 40, 9, 9), 180, 220, -40.0f);
    const Distance cat = Union(Union(body, ears), tail);
    const Rgba fur = Hex(0x1A0E22);
    c.Glow(cat, 10.0f, look.accent, 0.5f);
    c.Fill(cat, Solid(fur));
    c.Fill(Rotated(RoundedBox(110, 116, 9, 5, 5), 110, 116, 0.0f), Solid(look.accent2));
    c.Fill(Rotated(RoundedBox(146, 116, 9, 5, 5), 146, 116, 0.0f), Solid(look.accent2));
    c.Fill(Circle(128, 132, 4), Solid(look.startBottom));
    return c;
}

Canvas Unicorn(const Look& look) {
    Canvas c(256, 256);
    const Distance head = Rotated(RoundedBox(120, 150, 46, 64, 40), 120, 150, -25.0f);
    const Distance muzzle = Circle(88, 196, 30);
    const Distance ear = Rotated(RoundedBox(138, 88, 10, 22, 9), 138, 88, 15.0f);
    const Distance horn = Triangle(150, 22, 162, 88, 138, 82);
    const Distance shape = Union(Union(head, muzzle), ear);
    c.Glow(shape, 12.0f, look.accent2, 0.5f);
    c.Fill(shape, Vertical(WHITE, Hex(0xF1E6FF), 60, 230));
    const Rgba mane[] = {look.accent, look.accent2, look.startBottom, look.rim};
    for (int i = 0; i < 4; ++i)
        c.Fill(Rotated(RoundedBox(168 + i * 9.0f, 120 + i * 22.0f, 16, 30, 16), 168 + i * 9.0f, 120 + i * 22.0f, 30.0f),
               Solid(mane[i]), 0.95f);
    c.Fill(horn, Vertical(Hex(0xFFE08A), Hex(0xFFB347), 22, 88));
    c.Fill(Circle(116, 140, 6), Solid(Hex(0x2B1055)));
    return c;
}

// Space: a ringed planet with stars whose twinkle moves across four frames.
Canvas Space(const Look& look, int frame) {
    Canvas c(256, 256);
    Dice dice(0x5ACE);
    for (int i = 0; i < 18; ++i) {
        const float x = dice.Range(8, 248), y = dice.Range(8, 248), phase = dice.Next01();
        const float twinkle = 0.5f + 0.5f * std::cos((phase + frame / 4.0f) * 6.2831853f);
        c.Fill(Sparkle(x, y, 4.0f + 6.0f * twinkle, 1.3f), Solid(WHITE), 0.3f + 0.7f * twinkle);
    }
    const float cx = 128, cy = 128;
    c.Glow(Circle(cx, cy, 52), 20.0f, look.accent2, 0.4f);
    c.Fill(Circle(cx, cy, 52), Vertical(look.accent, look.startBottom, cy - 52, cy + 52));
    const float tilt = -18.0f + frame * 4.0f;
    const Distance ring = Rotated(
        [=](float x, float y) {
            const float dx = (x - cx) / 100.0f, dy = (y - cy) / 22.0f;
            return (std::sqrt(dx * dx + dy * dy) - 1.0f) * 22.0f;
        },
        cx, cy, tilt);
    c.Stroke(ring, 6.0f, Solid(Mix(look.accent, WHITE, 0.5f)), 0.85f);
    return c;
}

Canvas Snow(int seed) {
    Canvas c(256, 256);
    Dice dice(static_cast<std::uint32_t>(seed));
    for (int i = 0; i < 26; ++i) {
        const float x = dice.Range(6, 250), y = dice.Range(6, 250), r = dice.Range(1.5f, 5.0f);
        c.Glow(Circle(x, y, r), 3.0f, WHITE, 0.4f);
        c.Fill(Circle(x, y, r), Solid(WHITE), dice.Range(0.6f, 1.0f));
        if (i % 6 == 0) {
            Distance flake = RoundedBox(x, y, r * 3.0f, 0.9f, 0.5f);
            flake = Union(flake, Rotated(RoundedBox(x, y, r * 3.0f, 0.9f, 0.5f), x, y, 60.0f));
            flake = Union(flake, Rotated(RoundedBox(x, y, r * 3.0f, 0.9f, 0.5f), x, y, 120.0f));
            c.Fill(flake, Solid(WHITE), 0.9f);
        }
    }
    return c;
}

// Undithered: each theme stays well under a megabyte.
bool Save(const Canvas& c, const std::filesystem::path& folder, const std::string& name, bool opaque = false) {
    const bool ok = c.SavePng(folder / (name + ".png"), opaque, false);
    if (ok) std::cout << (folder / (name + ".png")).string() << "\n";
    return ok;
}

}  // namespace

bool DrawDefaultNotes(const std::filesystem::path& assets, Rgba accent, Rgba accent2, Rgba rim) {
    Look look{};
    look.accent = accent;
    look.accent2 = accent2;
    look.rim = rim;
    look.radius = 30.0f;
    const std::filesystem::path decor = assets / "Themes" / "Theme1" / "Decor";
    std::error_code error;
    std::filesystem::create_directories(decor, error);
    if (error) {
        std::cerr << "themeart: cannot make " << decor << ": " << error.message() << "\n";
        return false;
    }
    return Save(Notes(look), decor, "notes");
}

bool DrawTheme(int folder, const std::filesystem::path& assets) {
    const Look look = LookOf(folder);
    const std::filesystem::path theme = assets / "Themes" / ("Theme" + std::to_string(folder));
    const std::filesystem::path bgs = theme / "Bgs", decor = theme / "Decor";
    std::error_code error;
    std::filesystem::create_directories(bgs, error);
    if (!error && look.decor != Decor::None) std::filesystem::create_directories(decor, error);
    if (error) {
        std::cerr << "themeart: cannot make " << theme << ": " << error.message() << "\n";
        return false;
    }
    bool ok = true;
    ok &= Save(Tile(look), theme, "tile");
    ok &= Save(StartTile(look), theme, "tile_start");
    ok &= Save(LongBody(look, 0.08f, 0.55f), theme, "longtile_body");
    ok &= Save(LongBody(look, 0.2f, 0.75f), theme, "longtile_body2");
    ok &= Save(ClickBody(look), theme, "longtile_click_body");
    ok &= Save(Head(look, 160), theme, "longtile_head");
    ok &= Save(Head(look, 120), theme, "longtile_head_43");
    ok &= Save(ClickBar(look.accent, Mix(look.accent, WHITE, 0.3f)), theme, "longtile_click_head");
    ok &= Save(ClickHead(look, 96.0f, 0.55f, 0.3f), theme, "longtile_click_head1");
    ok &= Save(ClickHead(look, 110.0f, 0.3f, 1.0f), theme, "longtile_click_head2");
    ok &= Save(ClickBar(Mix(look.accent, WHITE, 0.8f), WHITE), theme, "longtile_click_head_clicked");
    ok &= Save(ClickAnim(look), theme, "longtile_click_anim");
    ok &= Save(BlinkPoint(look), theme, "longtile_click_blink_point");
    for (int i = 0; i < look.skyCount; ++i)
        ok &= Save(Background(look, i), bgs, "ingame_bg" + std::to_string(i + 1), true);
    switch (look.decor) {
        case Decor::None: break;
        case Decor::Notes: ok &= Save(Notes(look), decor, "notes"); break;
        case Decor::Cat: ok &= Save(Cat(look), decor, "cat"); break;
        case Decor::Unicorn: ok &= Save(Unicorn(look), decor, "unicorn"); break;
        case Decor::Space:
            for (int f = 0; f < 4; ++f) ok &= Save(Space(look, f), decor, "space_" + std::to_string(f));
            break;
        case Decor::Snow:
            ok &= Save(Snow(folder * 101), decor, "snow");
            ok &= Save(Snow(folder * 101 + 7), decor, "snow_far");
            break;
    }
    return ok;
}

}  // namespace ThemeArt
