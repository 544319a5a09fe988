#include "platform/sdl/sdl_graphics.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/log.h"
#include "engine/text_layout.h"
#include "platform/sdl/sized_copies.h"

namespace Sdl {
namespace {

constexpr int MAX_PIXEL_SIZE = 1024;
constexpr std::uint64_t EVICT_EVERY_FRAMES = 60;
constexpr std::size_t MAX_KEPT_TEXTURE_PIXELS = 256 * 256;
constexpr std::uint64_t KEEP_UNUSED_FRAMES = 120;
constexpr std::size_t MAX_CACHED_TEXTS = 1024;
constexpr std::size_t MAX_CACHED_MEASURES = 4096;
// The time a frame may spend measuring and rasterising strings before new strings that are fading in
// (drawn see-through) wait for a later frame: a screen's first frames, during its fade-in, prepare its
// text in slices.
constexpr double FRAME_TEXT_SECONDS = 0.005;
// What the sized copies' source numbers name: a texture id, a rasterised string, a gradient.
constexpr std::uint64_t TEXT_SOURCE = std::uint64_t{1} << 62;
constexpr std::uint64_t GRADIENT_SOURCE = std::uint64_t{1} << 63;
constexpr std::uint64_t WHITE_SOURCE = GRADIENT_SOURCE | TEXT_SOURCE;  // one white texel: fills
// Arabic faces: drawn larger than asked, since at the same size their letters' bodies are about a
// quarter smaller than Latin ones; and laid out in a line of these heights (in ems) above and below the
// baseline, where Arabic letters and their marks lie, instead of the face's own 2.1 em line, which
// leaves room for marks stacked two and three high. The few marks that reach further (a hamza over an
// alef, by a tenth of an em) are still drawn, over the line's edge.
constexpr float ARABIC_SIZE_SCALE = 1.1f;
constexpr float TALL_LINE_ASCENT = 1.0f;
constexpr float TALL_LINE_DESCENT = 0.46f;
constexpr char32_t ARABIC_ALEF = 0x0627;

std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

SDL_Color ToSdl(const Engine::Color& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

// Glyphs are rasterised at whole pixel sizes, large ones on a coarser ladder (within 4 % of the size
// asked for), so an animated size needs only a few rasters.
int RasterSize(float pixels) {
    const int exact = std::clamp(static_cast<int>(std::lround(pixels)), 1, MAX_PIXEL_SIZE);
    if (exact <= 32) return exact;
    const int step = exact <= 64 ? 2 : 4;
    return std::clamp((exact + step / 2) / step * step, 1, MAX_PIXEL_SIZE);
}

std::uint64_t RegionKey(Engine::TextureId id, const SDL_Rect& source) {
    return (static_cast<std::uint64_t>(id) << 48) | (static_cast<std::uint64_t>(source.x & 0xFFF) << 36) |
           (static_cast<std::uint64_t>(source.y & 0xFFF) << 24) | (static_cast<std::uint64_t>(source.w & 0xFFF) << 12) |
           static_cast<std::uint64_t>(source.h & 0xFFF);
}

bool Intersect(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect& out) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    out = {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
    return x1 > x0 && y1 > y0;
}

bool Contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

template <typename T>
void AppendBytes(std::string& out, const T& value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

}  // namespace

Graphics::Shaping Graphics::ShapingOf(std::string_view utf8) {
    struct Range {
        char32_t first, last;
        const char* script;
        bool rtl;
    };
    static constexpr Range RANGES[] = {
        {0x0370, 0x03FF, "Grek", false}, {0x0400, 0x052F, "Cyrl", false}, {0x0590, 0x05FF, "Hebr", true},
        {0x0600, 0x06FF, "Arab", true},  {0x0750, 0x077F, "Arab", true},  {0x08A0, 0x08FF, "Arab", true},
        {0x0900, 0x097F, "Deva", false}, {0x0E00, 0x0E7F, "Thai", false}, {0x1100, 0x11FF, "Hang", false},
        {0x3040, 0x309F, "Hira", false}, {0x30A0, 0x30FF, "Kana", false}, {0x3130, 0x318F, "Hang", false},
        {0x3400, 0x4DBF, "Hani", false}, {0x4E00, 0x9FFF, "Hani", false}, {0xAC00, 0xD7AF, "Hang", false},
        {0xFB1D, 0xFB4F, "Hebr", true},  {0xFB50, 0xFDFF, "Arab", true},  {0xFE70, 0xFEFF, "Arab", true},
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = Engine::NextCodePoint(utf8, i);
        if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') ||
            (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7))
            return {"Latn", false};
        // Signs and digits of a script (an Arabic percent sign, Arabic-Indic digits) do not choose it.
        if (Engine::IsNeutral(cp) || (cp >= 0x0660 && cp <= 0x0669) || (cp >= 0x06F0 && cp <= 0x06F9)) continue;
        for (const Range& range : RANGES)
            if (cp >= range.first && cp <= range.last) return {range.script, range.rtl};
    }
    return {};
}

void Graphics::Shape(Font* font, const Shaping& shaping) {
    auto [it, inserted] = fontShaping.try_emplace(font, shaping);
    if (!inserted && it->second == shaping) return;
    it->second = shaping;
    TTF_SetFontScriptName(font, shaping.script);
    TTF_SetFontDirection(font, shaping.rightToLeft ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
}

bool Graphics::Provides(Engine::FontId font, char32_t cp) {
    Font* probe = FontAt(font, 32);
    return probe && TTF_GlyphIsProvided32(probe, static_cast<Uint32>(cp));
}

Engine::FontId Graphics::FontFor(Engine::FontId asked, char32_t cp, Engine::FontId current) {
    // Controls, joiners, and signs and digits the piece's font has stay with it ("Orvane 2" is one
    // piece); a letter the asked font has is drawn in it; anything else in the first font that has it.
    if (asked == 0) asked = defaultFont;
    const bool drawsNothing = cp < 0x20 || cp == 0x200D || cp == 0xFE0F;
    const bool weak = Engine::IsNeutral(cp) || (cp >= '0' && cp <= '9');
    if (current != 0 && (drawsNothing || (weak && Provides(current, cp)))) return current;
    if (drawsNothing || Provides(asked, cp)) return asked;
    if (current != 0 && Provides(current, cp)) return current;
    for (Fallback& fallback : fallbacks) {
        if (!fallback.tried) {
            fallback.tried = true;
            fallback.id = LoadFont(fallback.file, fallback.faceIndex);
        }
        if (fallback.id != 0 && fallback.id != asked && Provides(fallback.id, cp)) return fallback.id;
    }
    return current != 0 ? current : asked;
}

std::vector<Graphics::LinePiece> Graphics::Pieces(Engine::FontId asked, int pixelSize, std::string_view line,
                                                  const Shaping& paragraph) {
    if (asked == 0) asked = defaultFont;
    std::vector<LinePiece> pieces;
    for (const Engine::TextPiece& piece :
         Engine::LinePieces(line, paragraph.rightToLeft,
                            [&](char32_t cp, std::uint32_t current) { return FontFor(asked, cp, current); })) {
        Font* font = FontAt(piece.font, pixelSize);
        if (!font) continue;
        Shaping shaping = ShapingOf(piece.text);
        if (piece.rightToLeft) {
            // Signs and spaces of a right-to-left run are shaped with the sentence's script (mirrored brackets).
            shaping = {shaping.rightToLeft ? shaping.script : paragraph.script, true};
        } else {
            // Left to right unless the piece has right-to-left letters: a number with an Arabic percent
            // sign keeps its digits' order.
            bool letters = false;
            for (std::size_t i = 0; !paragraph.rightToLeft && !letters && i < piece.text.size();)
                letters = Engine::IsRightToLeftLetter(Engine::NextCodePoint(piece.text, i));
            shaping.rightToLeft = letters;
        }
        pieces.push_back({std::string(piece.text), piece.font, font, shaping});
    }
    return pieces;
}

Graphics::LineMetrics Graphics::MetricsOf(Engine::FontId id, Font* font) {
    LineMetrics m;
    m.inkAscent = TTF_FontAscent(font);
    m.inkDescent = std::max(TTF_FontHeight(font) - m.inkAscent, 0);
    const FontFace* face = Face(id);
    if (face && face->tallLines) {
        // The face's own line height leaves room for marks stacked two and three high; its letters,
        // marks included, lie within this band.
        const float em = static_cast<float>(TTF_FontHeight(font)) / face->lineEm;
        m.ascent = static_cast<int>(std::lround(em * TALL_LINE_ASCENT));
        m.descent = static_cast<int>(std::lround(em * TALL_LINE_DESCENT));
        m.skip = m.ascent + m.descent;
    } else {
        m.ascent = m.inkAscent;
        m.descent = m.inkDescent;
        m.skip = TTF_FontLineSkip(font);
    }
    return m;
}

void Graphics::Include(LineMetrics& into, Engine::FontId id, Font* font) {
    const LineMetrics m = MetricsOf(id, font);
    into.ascent = std::max(into.ascent, m.ascent);
    into.descent = std::max(into.descent, m.descent);
    into.skip = std::max(into.skip, m.skip);
    into.inkAscent = std::max(into.inkAscent, std::max(m.inkAscent, m.ascent));
    into.inkDescent = std::max(into.inkDescent, std::max(m.inkDescent, m.descent));
}

int Graphics::PiecesWidth(const std::vector<LinePiece>& pieces) {
    int total = 0;
    for (const LinePiece& piece : pieces) {
        Shape(piece.font, piece.shaping);
        int w = 0;
        TTF_SizeUTF8(piece.font, piece.text.c_str(), &w, nullptr);
        total += w;
    }
    return total;
}

SDL_Surface* Graphics::RenderPieces(const std::vector<LinePiece>& pieces, const LineMetrics& metrics) {
    constexpr SDL_Color WHITE{255, 255, 255, 255};
    std::vector<SDL_Surface*> parts;
    int width = 0;
    for (const LinePiece& piece : pieces) {
        Shape(piece.font, piece.shaping);
        SDL_Surface* part =
            piece.text.empty() ? nullptr : TTF_RenderUTF8_Blended(piece.font, piece.text.c_str(), WHITE);
        if (part) width += part->w;
        parts.push_back(part);
    }
    const int height = metrics.inkAscent + metrics.inkDescent;
    SDL_Surface* joined = width > 0 && height > 0
                              ? SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)
                              : nullptr;
    if (joined) {
        // White and clear: blending white glyphs onto it keeps them white, their alpha joined.
        SDL_FillRect(joined, nullptr, 0x00FFFFFF);
        int x = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (!parts[i]) continue;
            // Every piece on the line's baseline.
            SDL_SetSurfaceBlendMode(parts[i], SDL_BLENDMODE_BLEND);
            SDL_Rect at{x, metrics.inkAscent - TTF_FontAscent(pieces[i].font), parts[i]->w, parts[i]->h};
            SDL_BlitSurface(parts[i], nullptr, joined, &at);
            x += parts[i]->w;
        }
    }
    for (SDL_Surface* part : parts) SDL_FreeSurface(part);
    return joined;
}

Engine::Color Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Engine::Color::Clear();
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return Engine::Color::Rgba8(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]);
}

std::filesystem::path Graphics::FindSystemFont(std::string_view fileName) {
    static constexpr const char* FOLDERS[] = {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto",
                                              "/usr/share/fonts/noto", "/system/fonts"};
    for (const char* folder : FOLDERS) {
        std::filesystem::path candidate = std::filesystem::path(folder) / fileName;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return {};
}

std::filesystem::path Graphics::SystemFont(bool bold) {
    return FindSystemFont(bold ? "NotoSans-Bold.ttf" : "NotoSans-Regular.ttf");
}

Graphics::Graphics(SDL_Renderer& sdlRenderer) : renderer(sdlRenderer) {
    if (TTF_Init() != 0) Engine::Log::Error(std::string("Text rendering could not start: ") + TTF_GetError());
    if (const auto font = SystemFont(); !font.empty()) defaultFont = LoadFont(font);
    // Faces for the other scripts of the game's languages; the collection's face 2 is Simplified
    // Chinese, which also has the Japanese and Korean letters.
    static constexpr std::pair<const char*, int> FALLBACKS[] = {
        {"NotoSans-Regular.ttf", 0},     {"NotoSansArabic-Regular.ttf", 0},     {"NotoSansHebrew-Regular.ttf", 0},
        {"NotoSansThai-Regular.ttf", 0}, {"NotoSansDevanagari-Regular.ttf", 0}, {"NotoSansCJK-Regular.ttc", 2},
    };
    for (const auto& [name, face] : FALLBACKS)
        if (auto file = FindSystemFont(name); !file.empty()) fallbacks.push_back({std::move(file), face});
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(&renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0 &&
        (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0) {
        copies = std::make_unique<SizedCopies>(renderer);
        const std::uint8_t texel[4] = {255, 255, 255, 255};
        white = SDL_CreateTexture(&renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
        if (white) SDL_UpdateTexture(white, nullptr, texel, 4);
    }
}

std::size_t Graphics::SizedCopyCount() const { return copies ? copies->Count() : 0; }
std::size_t Graphics::SizedCopyPixels() const { return copies ? copies->Pixels() : 0; }

bool Graphics::Covers(Engine::FontId font, std::string_view utf8) {
    Font* probe = FontAt(font, 32);
    if (!probe) return false;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = Engine::NextCodePoint(utf8, i);
        if (cp < 0x20 || cp == 0x200D || cp == 0xFE0F) continue;  // controls and joiners draw nothing
        if (!TTF_GlyphIsProvided32(probe, static_cast<Uint32>(cp))) return false;
    }
    return true;
}

Engine::FontId Graphics::ResolveFont(Engine::FontId font, std::string_view utf8) {
    if (Covers(font, utf8)) return font;
    for (Fallback& fallback : fallbacks) {
        if (!fallback.tried) {
            fallback.tried = true;
            fallback.id = LoadFont(fallback.file, fallback.faceIndex);
        }
        if (fallback.id != 0 && fallback.id != font && Covers(fallback.id, utf8)) return fallback.id;
    }
    return font;
}

Graphics::~Graphics() {
    for (auto& [key, entry] : textCache)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    for (auto& face : fonts)
        for (auto& [size, font] : face->bySize) TTF_CloseFont(font);
    for (SDL_Texture* texture : textures)
        if (texture) SDL_DestroyTexture(texture);
    for (auto& [key, entry] : gradients)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    copies.reset();
    if (white) SDL_DestroyTexture(white);
    TTF_Quit();
}

Engine::TextureInfo Graphics::LoadTexture(const std::filesystem::path& file) {
    const std::string key = file.lexically_normal().string();
    if (auto it = texturesByFile.find(key); it != texturesByFile.end()) return it->second;
    SDL_Texture* texture = IMG_LoadTexture(&renderer, key.c_str());
    if (!texture) {
        Engine::Log::Error("Texture could not be loaded: " + key + " (" + IMG_GetError() + ")");
        return {};
    }
    int w = 0, h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    textures.push_back(texture);
    const Engine::TextureInfo info{static_cast<Engine::TextureId>(textures.size()), w, h};
    textureInfo.push_back(info);
    textureOpaque.push_back(false);
    texturePixels.emplace_back();
    texturesByFile.emplace(key, info);
    return info;
}

Engine::TextureInfo Graphics::CreateTexture(int width, int height, const std::uint8_t* rgba) {
    if (width <= 0 || height <= 0 || rgba == nullptr) {
        Engine::Log::Error("Texture could not be created: empty pixel data");
        return {};
    }
    SDL_Texture* texture =
        SDL_CreateTexture(&renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture || SDL_UpdateTexture(texture, nullptr, rgba, width * 4) != 0) {
        Engine::Log::Error(std::string("Texture could not be created: ") + SDL_GetError());
        if (texture) SDL_DestroyTexture(texture);
        return {};
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    textures.push_back(texture);
    textureInfo.push_back({static_cast<Engine::TextureId>(textures.size()), width, height});
    bool opaque = true;
    for (std::size_t i = 3; opaque && i < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
         i += 4)
        opaque = rgba[i] == 255;
    textureOpaque.push_back(opaque);
    texturePixels.emplace_back();
    if (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) <= MAX_KEPT_TEXTURE_PIXELS)
        texturePixels.back().assign(rgba,
                                    rgba + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    return textureInfo.back();
}

Engine::FontId Graphics::LoadFont(const std::filesystem::path& file, int faceIndex) {
    for (std::size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i]->file == file && fonts[i]->faceIndex == faceIndex) return static_cast<Engine::FontId>(i + 1);

    auto face = std::make_unique<FontFace>();
    face->file = file;
    face->faceIndex = faceIndex;
    std::ifstream in(file, std::ios::binary);
    face->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) face->bytes.clear();
    Font* probe = nullptr;
    if (!face->bytes.empty() && faceIndex >= 0) {
        SDL_RWops* rw = SDL_RWFromConstMem(face->bytes.data(), static_cast<int>(face->bytes.size()));
        probe = rw ? TTF_OpenFontIndexRW(rw, 1, 32, faceIndex) : nullptr;
    }
    if (!probe) {
        Engine::Log::Error("Font could not be loaded: " + file.string());
        return 0;
    }
    face->lineEm = static_cast<float>(TTF_FontHeight(probe)) / 32.0f;
    face->tallLines = TTF_GlyphIsProvided32(probe, ARABIC_ALEF) != 0 && TTF_GlyphIsProvided32(probe, 'A') == 0;
    if (face->tallLines) {
        face->sizeScale = ARABIC_SIZE_SCALE;
        TTF_CloseFont(probe);
        SDL_RWops* rw = SDL_RWFromConstMem(face->bytes.data(), static_cast<int>(face->bytes.size()));
        probe =
            rw ? TTF_OpenFontIndexRW(rw, 1, static_cast<int>(std::lround(32 * ARABIC_SIZE_SCALE)), faceIndex) : nullptr;
        if (!probe) {
            Engine::Log::Error("Font could not be loaded: " + file.string());
            return 0;
        }
    }
    face->bySize.emplace(32, probe);
    fonts.push_back(std::move(face));
    return static_cast<Engine::FontId>(fonts.size());
}

void Graphics::SetDefaultFont(Engine::FontId font) {
    if (font == 0 || font > fonts.size()) {
        Engine::Log::Warning("Default font left unchanged: unknown font id " + std::to_string(font));
        return;
    }
    defaultFont = font;
    defaultFontLogged = false;
}

Graphics::FontFace* Graphics::Face(Engine::FontId id) {
    if (id == 0) id = defaultFont;
    if (id == 0 || id > fonts.size()) {
        if (!defaultFontLogged) {
            Engine::Log::Error("Text not drawn: no font " + std::to_string(id) + " (is fonts-noto-core installed?)");
            defaultFontLogged = true;
        }
        return nullptr;
    }
    return fonts[id - 1].get();
}

Graphics::Font* Graphics::FontAt(Engine::FontId id, int pixelSize) {
    FontFace* face = Face(id);
    if (!face) return nullptr;
    pixelSize = std::clamp(pixelSize, 1, MAX_PIXEL_SIZE);
    if (auto it = face->bySize.find(pixelSize); it != face->bySize.end()) return it->second;
    SDL_RWops* rw = SDL_RWFromConstMem(face->bytes.data(), static_cast<int>(face->bytes.size()));
    const int opened = static_cast<int>(std::lround(static_cast<float>(pixelSize) * face->sizeScale));
    Font* font = rw ? TTF_OpenFontIndexRW(rw, 1, std::max(opened, 1), face->faceIndex) : nullptr;
    if (font) face->bySize.emplace(pixelSize, font);
    return font;
}

std::vector<std::string> Graphics::Lines(Engine::FontId font, int layoutSize, float layoutScale, std::string_view utf8,
                                         float wrapWidth, const Shaping& paragraph) {
    return Engine::LayoutLines(utf8, wrapWidth, [&](std::string_view text) {
        return static_cast<float>(PiecesWidth(Pieces(font, layoutSize, text, paragraph))) * layoutScale;
    });
}

Graphics::LineMetrics Graphics::TextMetrics(Engine::FontId font, int pixelSize,
                                            const std::vector<std::vector<LinePiece>>& lines) {
    LineMetrics metrics;
    if (Font* asked = FontAt(font, pixelSize)) Include(metrics, font == 0 ? defaultFont : font, asked);
    for (const auto& line : lines)
        for (const LinePiece& piece : line) Include(metrics, piece.id, piece.font);
    return metrics;
}

void Graphics::BuildKey(Engine::FontId font, int pixelSize, float size, float wrapWidth, Engine::TextAlign align,
                        std::string_view utf8) {
    keyBuffer.clear();
    AppendBytes(keyBuffer, font == 0 ? defaultFont : font);
    AppendBytes(keyBuffer, pixelSize);
    // Line breaks depend on the layout size only when the text wraps.
    const int wrap = static_cast<int>(std::lround(std::max(wrapWidth, 0.0f)));
    AppendBytes(keyBuffer, wrap > 0 || pixelSize == 0 ? static_cast<int>(std::lround(size * 64.0f)) : 0);
    AppendBytes(keyBuffer, wrap);
    AppendBytes(keyBuffer, align);
    keyBuffer.append(utf8);
}

bool Graphics::TextTimeSpent() const { return !captureRequested && frameTextSeconds >= FRAME_TEXT_SECONDS; }

Graphics::TextTimer::TextTimer(Graphics& g) : graphics(g), began(SDL_GetPerformanceCounter()) {}

Graphics::TextTimer::~TextTimer() {
    const double spent =
        static_cast<double>(SDL_GetPerformanceCounter() - began) / static_cast<double>(SDL_GetPerformanceFrequency());
    graphics.textSeconds += spent;
    graphics.frameTextSeconds += spent;
}

Engine::Vec2 Graphics::MeasureText(Engine::FontId font, float size, std::string_view utf8, float wrapWidth) {
    if (utf8.empty() || !(size > 0.0f)) return {0.0f, 0.0f};
    BuildKey(font, 0, size, wrapWidth, Engine::TextAlign::Left, utf8);
    if (auto it = measureCache.find(keyBuffer); it != measureCache.end()) return it->second;

    const std::string key = keyBuffer;
    const TextTimer timer(*this);
    const int layoutSize = std::clamp(static_cast<int>(std::lround(size)), 1, MAX_PIXEL_SIZE);
    if (!FontAt(font, layoutSize)) return {0.0f, 0.0f};
    const Shaping shaping = ShapingOf(utf8);
    const float scale = size / static_cast<float>(layoutSize);
    std::vector<std::vector<LinePiece>> lines;
    for (const auto& line : Lines(font, layoutSize, scale, utf8, wrapWidth, shaping))
        lines.push_back(Pieces(font, layoutSize, line, shaping));
    int widest = 0;
    for (const auto& pieces : lines) widest = std::max(widest, PiecesWidth(pieces));
    const LineMetrics metrics = TextMetrics(font, layoutSize, lines);
    const int height = metrics.ascent + metrics.descent + static_cast<int>(lines.size() - 1) * metrics.skip;
    const Engine::Vec2 measured{static_cast<float>(widest) * scale, static_cast<float>(height) * scale};
    if (measureCache.size() >= MAX_CACHED_MEASURES) measureCache.clear();
    measureCache.emplace(key, measured);
    return measured;
}

const Graphics::TextEntry& Graphics::Text(Engine::FontId font, float size, int pixelSize, float wrapWidth,
                                          Engine::TextAlign align, std::string_view utf8) {
    BuildKey(font, pixelSize, size, wrapWidth, align, utf8);
    if (auto it = textCache.find(keyBuffer); it != textCache.end()) {
        it->second.lastUsed = frameNumber;
        return it->second;
    }

    ++rasterisations;
    const TextTimer timer(*this);
    TextEntry entry;
    entry.lastUsed = frameNumber;
    entry.serial = rasterisations;
    const std::string key = keyBuffer;  // finding a fallback font may load it
    const int layoutSize = std::clamp(static_cast<int>(std::lround(size)), 1, MAX_PIXEL_SIZE);
    if (FontAt(font, layoutSize) && FontAt(font, pixelSize)) {
        const Shaping shaping = ShapingOf(utf8);
        std::vector<std::vector<LinePiece>> lines;
        for (const auto& line :
             Lines(font, layoutSize, size / static_cast<float>(layoutSize), utf8, wrapWidth, shaping))
            lines.push_back(Pieces(font, pixelSize, line, shaping));
        const LineMetrics metrics = TextMetrics(font, pixelSize, lines);
        std::vector<SDL_Surface*> rendered;
        int width = 0;
        for (const auto& pieces : lines) {
            SDL_Surface* surface = pieces.empty() ? nullptr : RenderPieces(pieces, metrics);
            if (surface) width = std::max(width, surface->w);
            rendered.push_back(surface);
        }
        // The laid-out block, with the ink that may reach above its first line and below its last.
        const int inkAbove = metrics.inkAscent - metrics.ascent;
        const int layoutHeight = metrics.ascent + metrics.descent + static_cast<int>(lines.size() - 1) * metrics.skip;
        const int height = inkAbove + layoutHeight + (metrics.inkDescent - metrics.descent);
        if (width > 0 && height > 0) {
            SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
            if (block) {
                SDL_FillRect(block, nullptr, 0x00FFFFFF);
                for (std::size_t i = 0; i < rendered.size(); ++i) {
                    if (!rendered[i]) continue;
                    SDL_SetSurfaceBlendMode(rendered[i], SDL_BLENDMODE_BLEND);
                    SDL_Rect at{0, static_cast<int>(i) * metrics.skip, rendered[i]->w, rendered[i]->h};
                    if (align == Engine::TextAlign::Center) at.x = (width - rendered[i]->w) / 2;
                    if (align == Engine::TextAlign::Right) at.x = width - rendered[i]->w;
                    SDL_BlitSurface(rendered[i], nullptr, block, &at);
                }
                entry.texture = SDL_CreateTextureFromSurface(&renderer, block);
                entry.width = width;
                entry.height = height;
                entry.layoutTop = inkAbove;
                entry.layoutHeight = layoutHeight;
                SDL_FreeSurface(block);
            }
        }
        for (SDL_Surface* surface : rendered) SDL_FreeSurface(surface);
        if (entry.texture) {
            SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
        } else if (width > 0) {
            Engine::Log::Error(std::string("Text could not be rasterised: ") + SDL_GetError());
        }
    }
    if (textCache.size() >= MAX_CACHED_TEXTS) EvictStaleText();
    return textCache.emplace(key, entry).first->second;
}

void Graphics::EvictStaleText() {
    const bool full = textCache.size() >= MAX_CACHED_TEXTS;
    for (auto it = textCache.begin(); it != textCache.end();) {
        const bool stale =
            full ? it->second.lastUsed < frameNumber : it->second.lastUsed + KEEP_UNUSED_FRAMES < frameNumber;
        if (stale) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = textCache.erase(it);
        } else {
            ++it;
        }
    }
}

void Graphics::ApplyClip() {
    const ClipRect& c = clipStack.back();
    const SDL_Rect rect{c.x, c.y, std::max(c.w, 0), std::max(c.h, 0)};
    SDL_RenderSetClipRect(&renderer, &rect);
}

void Graphics::DrawText(const Engine::DrawList& list, const Engine::DrawCommand& command) {
    const std::string_view text = list.Text(command);
    if (text.empty() || command.color.a <= 0.0f || !(command.fontSize > 0.0f)) return;
    const float exactPixels = command.fontSize * letterbox.scale;
    const int pixelSize = RasterSize(exactPixels);
    // Fading in and new while this frame has spent its time on text: drawn from a later frame on.
    const bool mayWait = command.color.a < 1.0f && TextTimeSpent();
    if (mayWait) {
        BuildKey(command.font, 0, command.fontSize, 0.0f, Engine::TextAlign::Left, text);
        if (measureCache.find(keyBuffer) == measureCache.end()) {
            frameIncomplete = true;
            ++textsPutOff;
            return;
        }
    }
    // A line that must not wrap, or a box wider than the text, breaks no line: drop the width, so a box
    // that changes size (a label scaled by a tween) keeps its raster and its words.
    float wrapWidth = command.wrap ? command.rect.w : 0.0f;
    if (wrapWidth > 0.0f && text.find('\n') == std::string_view::npos &&
        MeasureText(command.font, command.fontSize, text).x <= wrapWidth)
        wrapWidth = 0.0f;
    if (mayWait) {
        BuildKey(command.font, pixelSize, command.fontSize, wrapWidth, command.align, text);
        if (textCache.find(keyBuffer) == textCache.end()) {
            frameIncomplete = true;
            ++textsPutOff;
            return;
        }
    }
    const TextEntry& entry = Text(command.font, command.fontSize, pixelSize, wrapWidth, command.align, text);
    if (!entry.texture) return;
    // Drawn at the exact size: a pulsing or zooming label stays smooth and reuses its raster.
    const float stretch = exactPixels / static_cast<float>(pixelSize);

    const Engine::Vec2 corner = letterbox.ToWindow({command.rect.x, command.rect.y});
    const float boxWidth = command.rect.w * letterbox.scale;
    const float boxHeight = command.rect.h * letterbox.scale;
    const float w = static_cast<float>(entry.width) * stretch;
    const float h = static_cast<float>(entry.height) * stretch;
    float x = corner.x;
    if (command.align == Engine::TextAlign::Center) x += (boxWidth - w) * 0.5f;
    if (command.align == Engine::TextAlign::Right) x += boxWidth - w;
    // The laid-out lines are centred in the box; ink beyond them (marks of a tall face) overhangs it.
    const float layoutH = static_cast<float>(entry.layoutHeight) * stretch;
    const float top = boxHeight > 0.0f ? corner.y + (boxHeight - layoutH) * 0.5f : corner.y;
    const float y = top - static_cast<float>(entry.layoutTop) * stretch;

    const ClipRect& clip = clipStack.back();
    const SDL_Rect bounds{static_cast<int>(std::floor(x)) - 1, static_cast<int>(std::floor(y)) - 1,
                          static_cast<int>(std::ceil(w)) + 3, static_cast<int>(std::ceil(h)) + 3};
    SDL_Rect drawn{};
    if (!Intersect(bounds, {clip.x, clip.y, clip.w, clip.h}, drawn)) return;
    if (Hidden(drawn)) {
        ++hiddenSkipped;
        return;
    }
    const SDL_Color tint = ToSdl(command.color);
    if (copies) {
        const int at = static_cast<int>(std::lround(w)), high = static_cast<int>(std::lround(h));
        const SDL_Rect sized{static_cast<int>(std::round(x)), static_cast<int>(std::round(y)),
                             stretch == 1.0f ? entry.width : at, stretch == 1.0f ? entry.height : high};
        if (DrawSized(TEXT_SOURCE | entry.serial, entry.texture, {0, 0, entry.width, entry.height}, sized, tint, false))
            return;
    }
    SDL_SetTextureColorMod(entry.texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(entry.texture, tint.a);
    const SDL_FRect target{std::round(x), std::round(y), stretch == 1.0f ? w : std::round(w),
                           stretch == 1.0f ? h : std::round(h)};
    SDL_RenderCopyF(&renderer, entry.texture, nullptr, &target);
}

// An axis-aligned quad of one colour (as DrawList::AddQuad makes them) is drawn as a rectangle between
// whole window pixels: neighbouring quads (nine-slices, tiles side by side) then share their edges
// exactly, with neither gaps nor double-blended seams, and every renderer draws it with a plain copy.
// An untextured quad whose top edge is one colour and bottom edge another is a vertical gradient, drawn
// from a texture made once for its colours and height.
struct Graphics::RectDraw {
    SDL_Rect target{};
    SDL_Rect source{};
    SDL_Color color{};
    SDL_Color bottom{};  // the gradient's bottom colour, when `gradient`
    bool gradient = false;
};

bool Graphics::QuadAsRect(std::uint32_t first, const Engine::TextureInfo* info, RectDraw& out) const {
    const int* q = indexBuffer.data() + first;
    if (q[3] != q[0] || q[4] != q[2]) return false;
    const SDL_Vertex& a = vertexBuffer[static_cast<std::size_t>(q[0])];
    const SDL_Vertex& b = vertexBuffer[static_cast<std::size_t>(q[1])];
    const SDL_Vertex& c = vertexBuffer[static_cast<std::size_t>(q[2])];
    const SDL_Vertex& d = vertexBuffer[static_cast<std::size_t>(q[5])];
    const auto sameColour = [](const SDL_Color& x, const SDL_Color& y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    };
    if (a.position.y != b.position.y || b.position.x != c.position.x || c.position.y != d.position.y ||
        d.position.x != a.position.x || !(a.position.x < b.position.x) || !(a.position.y < d.position.y))
        return false;
    if (!sameColour(a.color, b.color) || !sameColour(c.color, d.color)) return false;
    out.gradient = !sameColour(a.color, c.color);
    if (out.gradient && info) return false;
    out.bottom = c.color;
    const int x0 = static_cast<int>(std::lround(a.position.x));
    const int x1 = static_cast<int>(std::lround(b.position.x));
    const int y0 = static_cast<int>(std::lround(a.position.y));
    const int y1 = static_cast<int>(std::lround(d.position.y));
    out.target = {x0, y0, x1 - x0, y1 - y0};
    out.color = a.color;
    if (!info) return true;
    if (a.tex_coord.y != b.tex_coord.y || b.tex_coord.x != c.tex_coord.x || c.tex_coord.y != d.tex_coord.y ||
        d.tex_coord.x != a.tex_coord.x || a.tex_coord.x > b.tex_coord.x || a.tex_coord.y > d.tex_coord.y ||
        a.tex_coord.x < 0.0f || a.tex_coord.y < 0.0f || b.tex_coord.x > 1.0f || d.tex_coord.y > 1.0f)
        return false;
    const auto w = static_cast<float>(info->width);
    const auto h = static_cast<float>(info->height);
    const int u0 = static_cast<int>(std::lround(a.tex_coord.x * w));
    const int u1 = static_cast<int>(std::lround(b.tex_coord.x * w));
    const int v0 = static_cast<int>(std::lround(a.tex_coord.y * h));
    const int v1 = static_cast<int>(std::lround(d.tex_coord.y * h));
    if (u1 <= u0 || v1 <= v0) return false;
    out.source = {u0, v0, u1 - u0, v1 - v0};
    return true;
}

bool Graphics::OpaqueRegion(Engine::TextureId id, const SDL_Rect& source) {
    if (id == 0 || id > texturePixels.size() || texturePixels[id - 1].empty()) return false;
    const std::uint64_t key = RegionKey(id, source);
    auto it = opaqueRegions.find(key);
    if (it == opaqueRegions.end()) {
        const Engine::TextureInfo& info = textureInfo[id - 1];
        const std::vector<std::uint8_t>& pixels = texturePixels[id - 1];
        bool opaque = source.w > 0 && source.h > 0 && source.x >= 0 && source.y >= 0 &&
                      source.x + source.w <= info.width && source.y + source.h <= info.height;
        // Linear filtering reads one texel beyond the region's edge.
        const int x0 = std::max(source.x - 1, 0), y0 = std::max(source.y - 1, 0);
        const int x1 = std::min(source.x + source.w + 1, info.width),
                  y1 = std::min(source.y + source.h + 1, info.height);
        for (int y = y0; opaque && y < y1; ++y)
            for (int x = x0; opaque && x < x1; ++x)
                opaque = pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(info.width) +
                                 static_cast<std::size_t>(x)) *
                                    4 +
                                3] == 255;
        it = opaqueRegions.emplace(key, opaque).first;
    }
    return it->second;
}

bool Graphics::UniformRegion(Engine::TextureId id, const SDL_Rect& source, SDL_Color& out) {
    constexpr std::uint64_t UNIFORM = std::uint64_t{1} << 32;
    if (id == 0 || id > texturePixels.size() || texturePixels[id - 1].empty()) return false;
    const std::uint64_t key = RegionKey(id, source);
    auto it = uniformRegions.find(key);
    if (it == uniformRegions.end()) {
        const Engine::TextureInfo& info = textureInfo[id - 1];
        const std::vector<std::uint8_t>& pixels = texturePixels[id - 1];
        const auto texel = [&](int x, int y) {
            const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(info.width) +
                                             static_cast<std::size_t>(x)) *
                                            4];
            return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        };
        // Linear filtering reads one texel beyond the region's edge, so the ring around it must match too.
        const int x0 = std::max(source.x - 1, 0), y0 = std::max(source.y - 1, 0);
        const int x1 = std::min(source.x + source.w + 1, info.width),
                  y1 = std::min(source.y + source.h + 1, info.height);
        bool uniform = source.w > 0 && source.h > 0 && source.x >= 0 && source.y >= 0 &&
                       source.x + source.w <= info.width && source.y + source.h <= info.height;
        const std::uint32_t first = uniform ? texel(source.x, source.y) : 0;
        for (int y = y0; uniform && y < y1; ++y)
            for (int x = x0; uniform && x < x1; ++x) uniform = texel(x, y) == first;
        it = uniformRegions.emplace(key, uniform ? UNIFORM | first : 0).first;
    }
    if ((it->second & UNIFORM) == 0) return false;
    const auto c = static_cast<std::uint32_t>(it->second);
    out = {static_cast<Uint8>(c & 0xFF), static_cast<Uint8>(c >> 8 & 0xFF), static_cast<Uint8>(c >> 16 & 0xFF),
           static_cast<Uint8>(c >> 24)};
    return true;
}

Graphics::Gradient Graphics::GradientTexture(const SDL_Color& top, const SDL_Color& bottom, int height) {
    if (height <= 0 || height > 0xFFFF) return {};
    const auto packed = [](const SDL_Color& c) {
        return static_cast<std::uint64_t>(c.r) | static_cast<std::uint64_t>(c.g) << 8 |
               static_cast<std::uint64_t>(c.b) << 16 | static_cast<std::uint64_t>(c.a) << 24;
    };
    const GradientKey key{packed(top) | packed(bottom) << 32, height};
    auto it = gradients.find(key);
    if (it == gradients.end()) {
        GradientEntry entry;
        entry.serial = ++gradientsMade;
        entry.texture = SDL_CreateTexture(&renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, height);
        if (entry.texture) {
            std::vector<std::uint8_t> rows(static_cast<std::size_t>(height) * 4);
            // Each row the colour at its centre, as interpolating between the edges gives it.
            for (int y = 0; y < height; ++y) {
                const float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
                const auto mix = [t](Uint8 from, Uint8 to) {
                    return static_cast<std::uint8_t>(std::lround(
                        static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t));
                };
                std::uint8_t* p = &rows[static_cast<std::size_t>(y) * 4];
                p[0] = mix(top.r, bottom.r);
                p[1] = mix(top.g, bottom.g);
                p[2] = mix(top.b, bottom.b);
                p[3] = mix(top.a, bottom.a);
            }
            SDL_UpdateTexture(entry.texture, nullptr, rows.data(), 4);
            SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeNearest);
            SDL_SetTextureBlendMode(entry.texture,
                                    top.a == 255 && bottom.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        } else {
            Engine::Log::Error(std::string("Gradient texture could not be created: ") + SDL_GetError());
        }
        it = gradients.emplace(key, entry).first;
    }
    it->second.lastUsed = frameNumber;
    return {it->second.texture, it->second.serial};
}

bool Graphics::DrawSized(std::uint64_t source, SDL_Texture* texture, const SDL_Rect& region, const SDL_Rect& target,
                         const SDL_Color& tint, bool opaque) {
    if (!copies) return false;
    // Untinted at its own size it is a plain copy already.
    if (region.w == target.w && region.h == target.h && tint.r == 255 && tint.g == 255 && tint.b == 255 &&
        tint.a == 255)
        return false;
    bool made = false;
    std::uint8_t opacity = 255;
    SDL_Texture* copy = copies->Find({source, region, target.w, target.h, tint}, texture, frameNumber, made, opacity);
    if (made) ApplyClip();
    if (!copy) return false;
    SDL_SetTextureAlphaMod(copy, opacity);
    SDL_SetTextureBlendMode(copy, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    CopyVisible(copy, {0, 0, target.w, target.h}, target);
    return true;
}

void Graphics::CopyVisible(SDL_Texture* texture, const SDL_Rect& region, const SDL_Rect& target) {
    for (const SDL_Rect& part : VisibleParts(target)) {
        const SDL_Rect from{region.x + part.x - target.x, region.y + part.y - target.y, part.w, part.h};
        SDL_RenderCopy(&renderer, texture, &from, &part);
    }
}

bool Graphics::DrawsOpaque(const Engine::DrawCommand& command, SDL_Texture* texture, const RectDraw& rect) {
    if (rect.target.w <= 0 || rect.target.h <= 0 || rect.color.a != 255) return false;
    if (!texture) return !rect.gradient;  // a gradient's texture is made while drawing: not counted on
    SDL_Color uniform{};
    if (UniformRegion(command.texture, rect.source, uniform)) return uniform.a == 255;
    return textureOpaque[command.texture - 1] || OpaqueRegion(command.texture, rect.source);
}

Graphics::ClipRect Graphics::ClipOf(const ClipRect& outer, const Engine::Rect& rect) const {
    const Engine::Vec2 a = letterbox.ToWindow({rect.x, rect.y});
    const Engine::Vec2 b = letterbox.ToWindow({rect.x + rect.w, rect.y + rect.h});
    const int x0 = std::max(outer.x, static_cast<int>(std::floor(a.x)));
    const int y0 = std::max(outer.y, static_cast<int>(std::floor(a.y)));
    const int x1 = std::min(outer.x + outer.w, static_cast<int>(std::ceil(b.x)));
    const int y1 = std::min(outer.y + outer.h, static_cast<int>(std::ceil(b.y)));
    return {x0, y0, x1 - x0, y1 - y0};
}

void Graphics::FindCovers(const Engine::DrawList& list) {
    // Smaller rectangles hide little and would only lengthen the search.
    constexpr long long SMALLEST_COVER = 64 * 64;
    covers.clear();
    if (!skipHidden) return;
    coverClips.assign(1, clipStack.front());
    const auto& commands = list.Commands();
    for (std::size_t c = 0; c < commands.size(); ++c) {
        const Engine::DrawCommand& command = commands[c];
        if (command.kind == Engine::DrawCommand::Kind::PushClip) {
            coverClips.push_back(ClipOf(coverClips.back(), command.rect));
            continue;
        }
        if (command.kind == Engine::DrawCommand::Kind::PopClip) {
            if (coverClips.size() > 1) coverClips.pop_back();
            continue;
        }
        const ClipRect& c0 = coverClips.back();
        if (command.kind != Engine::DrawCommand::Kind::Geometry || c0.w <= 0 || c0.h <= 0 || command.indexCount < 3 ||
            command.firstIndex + command.indexCount > indexBuffer.size())
            continue;
        SDL_Texture* texture = nullptr;
        const Engine::TextureInfo* info = nullptr;
        if (command.texture > 0 && command.texture <= textures.size()) {
            texture = textures[command.texture - 1];
            info = &textureInfo[command.texture - 1];
        }
        const SDL_Rect clip{c0.x, c0.y, c0.w, c0.h};
        const std::uint64_t base = static_cast<std::uint64_t>(c + 1) << 32;
        const std::uint32_t end = command.firstIndex + command.indexCount - command.indexCount % 3;
        for (std::uint32_t i = command.firstIndex; i < end;) {
            RectDraw rect;
            if (i + 6 > end || !QuadAsRect(i, info, rect)) {
                i += 3;
                continue;
            }
            SDL_Rect seen{};
            if (static_cast<long long>(rect.target.w) * rect.target.h >= SMALLEST_COVER &&
                Intersect(rect.target, clip, seen) && DrawsOpaque(command, texture, rect))
                covers.push_back({{seen.x, seen.y, seen.w, seen.h}, base | i});
            i += 6;
        }
    }
}

bool Graphics::Hidden(const SDL_Rect& drawn) const {
    if (!skipHidden) return false;
    for (const Cover& cover : covers)
        if (cover.order > drawing && Contains({cover.rect.x, cover.rect.y, cover.rect.w, cover.rect.h}, drawn))
            return true;
    return false;
}

const std::vector<SDL_Rect>& Graphics::VisibleParts(const SDL_Rect& target) {
    // Each cut adds up to three parts; past this many the rest is drawn whole (still correct).
    constexpr std::size_t MOST_PARTS = 16;
    visibleParts.assign(1, target);
    if (!skipHidden) return visibleParts;
    bool clipped = false;
    for (const Cover& cover : covers) {
        const SDL_Rect covered{cover.rect.x, cover.rect.y, cover.rect.w, cover.rect.h};
        SDL_Rect overlap{};
        if (cover.order <= drawing || !Intersect(covered, target, overlap)) continue;
        if (!clipped) {
            clipped = true;
            const ClipRect& c = clipStack.back();
            if (!Intersect(target, {c.x, c.y, c.w, c.h}, visibleParts[0])) {
                visibleParts.clear();
                return visibleParts;
            }
        }
        if (visibleParts.size() + 3 > MOST_PARTS) break;
        const std::size_t count = visibleParts.size();
        for (std::size_t k = 0; k < count; ++k) {
            const SDL_Rect part = visibleParts[k];
            SDL_Rect hidden{};
            if (!Intersect(part, covered, hidden)) continue;
            // What is left of the part: the rows above and below the hidden block, and the columns beside it.
            SDL_Rect pieces[4] = {
                {part.x, part.y, part.w, hidden.y - part.y},
                {part.x, hidden.y + hidden.h, part.w, part.y + part.h - hidden.y - hidden.h},
                {part.x, hidden.y, hidden.x - part.x, hidden.h},
                {hidden.x + hidden.w, hidden.y, part.x + part.w - hidden.x - hidden.w, hidden.h},
            };
            visibleParts[k].w = 0;  // replaced by its pieces
            for (const SDL_Rect& piece : pieces)
                if (piece.w > 0 && piece.h > 0) visibleParts.push_back(piece);
        }
        std::erase_if(visibleParts, [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; });
        if (visibleParts.empty()) return visibleParts;
    }
    return visibleParts;
}

void Graphics::EvictStaleGradients() {
    for (auto it = gradients.begin(); it != gradients.end();) {
        if (it->second.lastUsed + KEEP_UNUSED_FRAMES < frameNumber) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = gradients.erase(it);
        } else {
            ++it;
        }
    }
}

void Graphics::DrawGeometry(const Engine::DrawCommand& command) {
    if (command.indexCount < 3 || command.firstIndex + command.indexCount > indexBuffer.size()) return;
    SDL_Texture* texture = nullptr;
    const Engine::TextureInfo* info = nullptr;
    if (command.texture > 0 && command.texture <= textures.size()) {
        texture = textures[command.texture - 1];
        info = &textureInfo[command.texture - 1];
    }
    const std::uint32_t end = command.firstIndex + command.indexCount - command.indexCount % 3;
    std::uint32_t pending = command.firstIndex;  // first triangle not drawn yet
    const ClipRect& clip = clipStack.back();
    const SDL_Rect clipRect{clip.x, clip.y, clip.w, clip.h};
    const auto flush = [&](std::uint32_t upTo) {
        if (upTo <= pending) return;
        drawing = commandBase | pending;
        if (skipHidden && !covers.empty()) {
            // The triangles' bounds, whole pixels around them.
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (std::uint32_t k = pending; k < upTo; ++k) {
                const SDL_FPoint& p = vertexBuffer[static_cast<std::size_t>(indexBuffer[k])].position;
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
            }
            const SDL_Rect bounds{static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1,
                                  static_cast<int>(std::ceil(x1 - x0)) + 3, static_cast<int>(std::ceil(y1 - y0)) + 3};
            SDL_Rect drawn{};
            if (Intersect(bounds, clipRect, drawn) && Hidden(drawn)) {
                ++hiddenSkipped;
                pending = upTo;
                return;
            }
        }
        if (texture) {
            SDL_SetTextureColorMod(texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(texture, 255);
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        }
        SDL_RenderGeometry(&renderer, texture, vertexBuffer.data(), static_cast<int>(vertexBuffer.size()),
                           indexBuffer.data() + pending, static_cast<int>(upTo - pending));
        pending = upTo;
    };
    std::uint32_t i = command.firstIndex;
    while (i < end) {
        RectDraw rect;
        if (i + 6 > end || !QuadAsRect(i, info, rect)) {
            i += 3;
            continue;
        }
        flush(i);  // earlier triangles first, to keep the draw order
        drawing = commandBase | i;
        SDL_Rect drawn{};
        const bool hidden =
            rect.target.w > 0 && rect.target.h > 0 && Intersect(rect.target, clipRect, drawn) && Hidden(drawn);
        if (hidden) ++hiddenSkipped;
        if (!hidden && rect.target.w > 0 && rect.target.h > 0) {
            SDL_Color uniform{};
            if (texture && UniformRegion(command.texture, rect.source, uniform)) {
                const auto mod = [](int texel, int tint) { return static_cast<Uint8>(texel * tint / 255); };
                const SDL_Color fill{mod(uniform.r, rect.color.r), mod(uniform.g, rect.color.g),
                                     mod(uniform.b, rect.color.b), mod(uniform.a, rect.color.a)};
                if (fill.a > 0) FillRect(rect.target, fill);
            } else if (rect.gradient) {
                const Gradient shade = GradientTexture(rect.color, rect.bottom, rect.target.h);
                const SDL_Rect whole{0, 0, 1, rect.target.h};
                const SDL_Color untinted{255, 255, 255, 255};
                const bool opaque = rect.color.a == 255 && rect.bottom.a == 255;
                if (shade.texture &&
                    !DrawSized(GRADIENT_SOURCE | shade.serial, shade.texture, whole, rect.target, untinted, opaque))
                    SDL_RenderCopy(&renderer, shade.texture, nullptr, &rect.target);
            } else if (texture) {
                const bool opaque = DrawsOpaque(command, texture, rect);
                if (!DrawSized(command.texture, texture, rect.source, rect.target, rect.color, opaque)) {
                    SDL_SetTextureColorMod(texture, rect.color.r, rect.color.g, rect.color.b);
                    SDL_SetTextureAlphaMod(texture, rect.color.a);
                    SDL_SetTextureBlendMode(texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                    if (rect.source.w == rect.target.w && rect.source.h == rect.target.h)
                        CopyVisible(texture, rect.source, rect.target);  // at its own size: cut exactly
                    else
                        SDL_RenderCopy(&renderer, texture, &rect.source, &rect.target);
                }
            } else if (rect.color.a > 0) {
                FillRect(rect.target, rect.color);
            }
        }
        i += 6;
        pending = i;
    }
    flush(end);
}

bool Graphics::CoversOpaquely(const Engine::DrawList& list, int outputWidth, int outputHeight) const {
    if (list.Commands().empty()) return false;
    const Engine::DrawCommand& first = list.Commands().front();
    RectDraw rect;
    if (first.kind != Engine::DrawCommand::Kind::Geometry || first.texture != 0 || first.indexCount < 6 ||
        first.firstIndex + 6 > indexBuffer.size() || !QuadAsRect(first.firstIndex, nullptr, rect))
        return false;
    return rect.color.a == 255 && (!rect.gradient || rect.bottom.a == 255) && rect.target.x <= 0 &&
           rect.target.y <= 0 && rect.target.x + rect.target.w >= outputWidth &&
           rect.target.y + rect.target.h >= outputHeight;
}

void Graphics::FillRect(const SDL_Rect& target, const SDL_Color& colour) {
    // A see-through fill blends every pixel; its copy blends a little faster. A fill over most of the
    // window (a popup's shade) is drawn directly: its copy, as large as the window, would take the room
    // of the copies that save more.
    static constexpr SDL_Rect TEXEL{0, 0, 1, 1};
    constexpr long long LARGEST_COPIED_FILL = 512 * 512;
    if (colour.a < 255 && white && static_cast<long long>(target.w) * target.h <= LARGEST_COPIED_FILL &&
        DrawSized(WHITE_SOURCE, white, TEXEL, target, colour, false))
        return;
    const std::vector<SDL_Rect>& parts = VisibleParts(target);
    if (parts.empty()) return;
    SDL_SetRenderDrawBlendMode(&renderer, colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(&renderer, colour.r, colour.g, colour.b, colour.a);
    SDL_RenderFillRects(&renderer, parts.data(), static_cast<int>(parts.size()));
    SDL_SetRenderDrawBlendMode(&renderer, SDL_BLENDMODE_BLEND);
}

void Graphics::Draw(const Engine::DrawList& list) {
    ++frameNumber;
    shownValid = false;
    frameIncomplete = false;
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(&renderer, &outputWidth, &outputHeight);
    letterbox = Letterbox::Fit(outputWidth, outputHeight);

    const auto& source = list.Vertices();
    vertexBuffer.resize(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        const Engine::Vec2 p = letterbox.ToWindow(source[i].position);
        vertexBuffer[i] = SDL_Vertex{{p.x, p.y}, ToSdl(source[i].color), {source[i].uv.x, source[i].uv.y}};
    }
    const auto& indices = list.Indices();
    indexBuffer.resize(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i)
        indexBuffer[i] = indices[i] < source.size() ? static_cast<int>(indices[i]) : 0;

    SDL_RenderSetClipRect(&renderer, nullptr);
    SDL_SetRenderDrawBlendMode(&renderer, SDL_BLENDMODE_NONE);
    const Engine::Rect& v = letterbox.viewport;
    const SDL_Color clear = ToSdl(list.clearColor);
    const bool bars = v.x > 0.0f || v.y > 0.0f || v.x + v.w < static_cast<float>(outputWidth) - 0.5f ||
                      v.y + v.h < static_cast<float>(outputHeight) - 0.5f;
    if (!bars && CoversOpaquely(list, outputWidth, outputHeight)) {
        // The first thing drawn hides the whole window: clearing it first would be drawn over unseen.
    } else if (bars) {
        SDL_SetRenderDrawColor(&renderer, 0, 0, 0, 255);
        SDL_RenderClear(&renderer);
        SDL_SetRenderDrawColor(&renderer, clear.r, clear.g, clear.b, 255);
        const SDL_FRect screen{v.x, v.y, v.w, v.h};
        SDL_RenderFillRectF(&renderer, &screen);
    } else {
        SDL_SetRenderDrawColor(&renderer, clear.r, clear.g, clear.b, 255);
        SDL_RenderClear(&renderer);
    }
    SDL_SetRenderDrawBlendMode(&renderer, SDL_BLENDMODE_BLEND);

    clipStack.clear();
    clipStack.push_back({static_cast<int>(v.x), static_cast<int>(v.y),
                         static_cast<int>(std::ceil(v.x + v.w)) - static_cast<int>(v.x),
                         static_cast<int>(std::ceil(v.y + v.h)) - static_cast<int>(v.y)});
    ApplyClip();
    FindCovers(list);

    for (std::size_t index = 0; index < list.Commands().size(); ++index) {
        const Engine::DrawCommand& command = list.Commands()[index];
        commandBase = static_cast<std::uint64_t>(index + 1) << 32;
        drawing = commandBase;
        switch (command.kind) {
            case Engine::DrawCommand::Kind::Geometry: {
                const ClipRect& clip = clipStack.back();
                if (clip.w > 0 && clip.h > 0) DrawGeometry(command);
                break;
            }
            case Engine::DrawCommand::Kind::Text: {
                const ClipRect& clip = clipStack.back();
                if (clip.w > 0 && clip.h > 0) DrawText(list, command);
                break;
            }
            case Engine::DrawCommand::Kind::PushClip:
                clipStack.push_back(ClipOf(clipStack.back(), command.rect));
                ApplyClip();
                break;
            case Engine::DrawCommand::Kind::PopClip:
                if (clipStack.size() > 1) {
                    clipStack.pop_back();
                    ApplyClip();
                }
                break;
        }
    }
    SDL_RenderSetClipRect(&renderer, nullptr);
    if (frameNumber % EVICT_EVERY_FRAMES == 0) {
        EvictStaleText();
        EvictStaleGradients();
        if (copies) copies->Evict(frameNumber);
    }
}

void Graphics::Present() {
    SDL_RenderPresent(&renderer);
    frameTextSeconds = 0.0;  // the next frame's text time begins: its layout, then its drawing
}

bool Graphics::ReadPixels(Image& out) const {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(&renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    out.width = w;
    out.height = h;
    out.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    if (SDL_RenderReadPixels(&renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), w * 4) != 0) {
        Engine::Log::Error(std::string("Frame could not be read: ") + SDL_GetError());
        out = {};
        return false;
    }
    return true;
}

void Graphics::Render(const Engine::DrawList& list) {
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(&renderer, &outputWidth, &outputHeight);
    if (!captureRequested && shownValid && outputWidth == shownWidth && outputHeight == shownHeight && list == shown) {
        lastPresented = false;
        frameTextSeconds = 0.0;
        return;
    }
    Draw(list);
    if (captureRequested) {
        captureRequested = false;
        ReadPixels(captured);
    }
    Present();
    shown = list;
    shownWidth = outputWidth;
    shownHeight = outputHeight;
    shownValid = !frameIncomplete;
    lastPresented = true;
    ++framesPresented;
}

}  // namespace Sdl
