#pragma once
// IGraphics over SDL_Renderer: textures through SDL_image, text through SDL_ttf, the frame's draw list
// through SDL_RenderGeometry, the reference screen letterboxed into the window.
//
// Text is laid out at its reference size (so line breaks never depend on the window) and rasterised at
// the window's scale; each rasterised string is kept as a texture and reused while it is drawn, and
// strings not drawn for a while are freed. FontId 0 is the default font: Noto Sans from the system's
// fonts until SetDefaultFont replaces it. Letters the font cannot show (Chinese in a Latin font, a Latin
// name in an Arabic sentence) are drawn in the first of the system's Noto fonts that has them: each line
// is cut into pieces of one font and one direction (Engine::LinePieces), shaped apart and set on one
// baseline, and measured the same way.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/graphics.h"
#include "platform/sdl/letterbox.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_Rect;
struct SDL_Color;
struct _TTF_Font;
struct SDL_Surface;

namespace Sdl {

class SizedCopies;

// Tightly packed RGBA8 pixels, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // {r, g, b, a} of one pixel; {0, 0, 0, 0} outside the image.
    Engine::Color At(int x, int y) const;
};

class Graphics final : public Engine::IGraphics {
public:
    // Draws with `renderer`, which must outlive this object.
    explicit Graphics(SDL_Renderer& renderer);
    ~Graphics() override;
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    Engine::TextureInfo LoadTexture(const std::filesystem::path& file) override;
    Engine::TextureInfo CreateTexture(int width, int height, const std::uint8_t* rgba) override;
    Engine::FontId LoadFont(const std::filesystem::path& file, int faceIndex = 0) override;
    void SetDefaultFont(Engine::FontId font) override;
    Engine::Vec2 MeasureText(Engine::FontId font, float size, std::string_view utf8, float wrapWidth = 0.0f) override;
    // Draw, then capture (when asked) and present. A list equal to the last one presented, at the same
    // output size, is not drawn again: the window still shows it (see Invalidate).
    void Render(const Engine::DrawList& list) override;
    // Whether the last Render drew and presented a frame (false: it was the frame already shown).
    bool LastFramePresented() const { return lastPresented; }
    // The window's picture was lost (exposed, restored): the next Render draws whatever it is given.
    void Invalidate() { shownValid = false; }
    std::uint64_t FramesPresented() const { return framesPresented; }

    // Draws the list into the back buffer without presenting.
    void Draw(const Engine::DrawList& list);
    void Present();
    // Reads the back buffer (call between Draw and Present).
    bool ReadPixels(Image& out) const;
    // The next Render keeps a copy of its frame, read before presenting.
    void CaptureNextFrame() { captureRequested = true; }
    const Image* CapturedFrame() const { return captured.width > 0 ? &captured : nullptr; }

    // The window's letterbox of the last drawn frame (output pixels).
    const Letterbox& CurrentLetterbox() const { return letterbox; }
    // Rasterised strings currently kept, and strings rasterised since start (cache misses).
    std::size_t CachedTextCount() const { return textCache.size(); }
    std::uint64_t TextRasterisations() const { return rasterisations; }
    // Seconds spent measuring and rasterising strings since start.
    double TextSeconds() const { return textSeconds; }
    // Strings left out of a frame since start: new, fading in and past the frame's text time, they are
    // rasterised in a later frame (the frame is drawn again even when its list is the same).
    std::uint64_t TextsPutOff() const { return textsPutOff; }
    // The frame's text time (measuring while its list is built, then rasterising while it is drawn) is
    // spent: text new and fading in waits for a later frame. Never while a capture is asked for.
    bool TextTimeSpent() const override;
    // Draws hidden by an opaque rectangle drawn later in the same frame are skipped, and fills and
    // copies drawn at their own size are drawn only where none hides them (on unless turned off).
    void SetSkipHiddenDraws(bool skip) { skipHidden = skip; }
    // Draws skipped whole since start because a later opaque rectangle hid them.
    std::uint64_t HiddenDrawsSkipped() const { return hiddenSkipped; }
    // Regions kept at the size and tint they are drawn with (software renderer only; else 0).
    std::size_t SizedCopyCount() const;
    std::size_t SizedCopyPixels() const;  // their pixels together

    // How a string is shaped: the ISO 15924 script of its first letter with a script of its own (Latin
    // when none) and whether that script runs right to left. Text is shaped per string, so Arabic
    // joins and runs right to left in the same font that shows Latin text left to right.
    struct Shaping {
        const char* script = "Latn";
        bool rightToLeft = false;
        bool operator==(const Shaping&) const = default;
    };
    static Shaping ShapingOf(std::string_view utf8);

    // The system's Noto Sans (regular or bold), or an empty path when it is not installed.
    static std::filesystem::path SystemFont(bool bold = false);
    // A font file of the system's Noto collection by name, or an empty path.
    static std::filesystem::path FindSystemFont(std::string_view fileName);
    // The font that draws `utf8`: `font` when it has every letter, else the first fallback that has.
    Engine::FontId ResolveFont(Engine::FontId font, std::string_view utf8);
    // The font that draws code point `cp` of a text asked in `asked`, continuing a piece in `current`.
    Engine::FontId FontFor(Engine::FontId asked, char32_t cp, Engine::FontId current = 0);

private:
    using Font = _TTF_Font;
    struct FontFace {
        std::filesystem::path file;
        int faceIndex = 0;
        std::vector<std::uint8_t> bytes;  // the fonts below read from it
        std::unordered_map<int, Font*> bySize;
        float lineEm = 1.0f;     // the face's own line height, in ems
        float sizeScale = 1.0f;  // opened this much larger than asked
        bool tallLines = false;  // an Arabic face: laid out in a tighter band than its own line
    };
    // A piece of a line: its text, font and shaping.
    struct LinePiece {
        std::string text;
        Engine::FontId id = 0;
        Font* font = nullptr;
        Shaping shaping;
    };
    // Vertical metrics in pixels: the laid-out band (ascent, descent, line skip) and how far the glyphs'
    // own boxes may reach above and below the baseline.
    struct LineMetrics {
        int ascent = 0;
        int descent = 0;
        int skip = 0;
        int inkAscent = 0;
        int inkDescent = 0;
    };
    // One rasterised string: white glyphs, tinted per draw.
    struct TextEntry {
        SDL_Texture* texture = nullptr;  // null: nothing to draw (empty, or failed once and logged)
        int width = 0;
        int height = 0;
        int layoutTop = 0;         // rows above the first laid-out line (overhanging ink)
        int layoutHeight = 0;      // the laid-out lines' height, centred in the box
        std::uint64_t serial = 0;  // which rasterisation: names its pixels for the sized copies
        std::uint64_t lastUsed = 0;
    };
    Font* FontAt(Engine::FontId id, int pixelSize);
    bool Covers(Engine::FontId font, std::string_view utf8);
    bool Provides(Engine::FontId font, char32_t cp);
    void Shape(Font* font, const Shaping& shaping);
    // A line cut into pieces at `pixelSize`, in drawing order; `paragraph` is the whole text's shaping.
    std::vector<LinePiece> Pieces(Engine::FontId asked, int pixelSize, std::string_view line, const Shaping& paragraph);
    LineMetrics MetricsOf(Engine::FontId id, Font* font);
    void Include(LineMetrics& into, Engine::FontId id, Font* font);
    // The metrics of a text's lines: of the asked font and of every piece's font.
    LineMetrics TextMetrics(Engine::FontId font, int pixelSize, const std::vector<std::vector<LinePiece>>& lines);
    int PiecesWidth(const std::vector<LinePiece>& pieces);
    // One line rendered white, its pieces on the baseline `metrics` sets.
    SDL_Surface* RenderPieces(const std::vector<LinePiece>& pieces, const LineMetrics& metrics);
    FontFace* Face(Engine::FontId id);
    const TextEntry& Text(Engine::FontId font, float size, int pixelSize, float wrapWidth, Engine::TextAlign align,
                          std::string_view utf8);
    void BuildKey(Engine::FontId font, int pixelSize, float size, float wrapWidth, Engine::TextAlign align,
                  std::string_view utf8);
    std::vector<std::string> Lines(Engine::FontId font, int layoutSize, float layoutScale, std::string_view utf8,
                                   float wrapWidth, const Shaping& paragraph);
    void DrawText(const Engine::DrawList& list, const Engine::DrawCommand& command);
    struct RectDraw;
    void DrawGeometry(const Engine::DrawCommand& command);
    bool QuadAsRect(std::uint32_t first, const Engine::TextureInfo* info, RectDraw& out) const;
    // Whether `source` of texture `id` is one colour (`out`); answered from the kept pixels, remembered.
    bool UniformRegion(Engine::TextureId id, const SDL_Rect& source, SDL_Color& out);
    // Whether every texel of `source` of texture `id`, and the ring linear filtering reads around it, is
    // fully opaque; answered from the kept pixels (false without them), remembered.
    bool OpaqueRegion(Engine::TextureId id, const SDL_Rect& source);
    // Whether a quad of `command` (texture `texture`) covers its rectangle with opaque pixels.
    bool DrawsOpaque(const Engine::DrawCommand& command, SDL_Texture* texture, const RectDraw& rect);
    // Finds the frame's large opaque rectangles (see covers) before it is drawn.
    void FindCovers(const Engine::DrawList& list);
    // Whether `drawn` (window pixels, clipped) is hidden by an opaque rectangle drawn after the draw
    // being made.
    bool Hidden(const SDL_Rect& drawn) const;
    // The parts of `target` inside the clip that no later opaque rectangle hides.
    const std::vector<SDL_Rect>& VisibleParts(const SDL_Rect& target);
    // Copies `region` of `texture` onto `target` at the same size, only where it is not hidden.
    void CopyVisible(SDL_Texture* texture, const SDL_Rect& region, const SDL_Rect& target);
    struct ClipRect {
        int x, y, w, h;
    };
    ClipRect ClipOf(const ClipRect& outer, const Engine::Rect& rect) const;
    // A texture one pixel wide and `height` rows high shaded from `top` to `bottom`, opacity included,
    // and the number that names its pixels for the sized copies.
    struct Gradient {
        SDL_Texture* texture = nullptr;
        std::uint64_t serial = 0;
    };
    Gradient GradientTexture(const SDL_Color& top, const SDL_Color& bottom, int height);
    // Draws `region` of `texture` (whose pixels `source` names) into `target`, tinted, from its sized
    // copy; false when there is none (the renderer scales and tints cheaply, or the copy is not kept
    // yet): the caller draws it.
    bool DrawSized(std::uint64_t source, SDL_Texture* texture, const SDL_Rect& region, const SDL_Rect& target,
                   const SDL_Color& tint, bool opaque);
    void EvictStaleGradients();
    void ApplyClip();
    // A rectangle of one colour, blended when see-through.
    void FillRect(const SDL_Rect& target, const SDL_Color& colour);
    // Whether the list's first draw is an opaque rectangle hiding the whole window (no clear needed).
    bool CoversOpaquely(const Engine::DrawList& list, int outputWidth, int outputHeight) const;
    void EvictStaleText();

    SDL_Renderer& renderer;
    std::vector<SDL_Texture*> textures;  // TextureId - 1
    std::vector<Engine::TextureInfo> textureInfo;
    std::vector<bool> textureOpaque;  // every pixel fully opaque: copied without blending when untinted
    // The pixels of small generated textures (empty for the others), to find their one-colour regions
    // (a nine-slice's centre), which are drawn as fills instead of scaled, tinted copies.
    std::vector<std::vector<std::uint8_t>> texturePixels;
    std::unordered_map<std::uint64_t, std::uint64_t> uniformRegions;  // region -> rgba | 1 << 32 when uniform
    std::unordered_map<std::uint64_t, bool> opaqueRegions;            // region -> every texel opaque
    // Vertical gradients drawn once into textures, by colours (top, bottom) and height.
    struct GradientEntry {
        SDL_Texture* texture = nullptr;
        std::uint64_t serial = 0;
        std::uint64_t lastUsed = 0;
    };
    struct GradientKey {
        std::uint64_t colours = 0;
        int height = 0;
        bool operator==(const GradientKey&) const = default;
    };
    struct GradientKeyHash {
        std::size_t operator()(const GradientKey& key) const {
            return std::hash<std::uint64_t>()(key.colours ^ (static_cast<std::uint64_t>(key.height) << 40));
        }
    };
    std::unordered_map<GradientKey, GradientEntry, GradientKeyHash> gradients;
    std::uint64_t gradientsMade = 0;
    // Regions kept at the size and tint they are drawn with; only with a software renderer.
    std::unique_ptr<SizedCopies> copies;
    SDL_Texture* white = nullptr;  // one white texel, the source of see-through fills' copies
    std::unordered_map<std::string, Engine::TextureInfo> texturesByFile;
    std::vector<std::unique_ptr<FontFace>> fonts;  // FontId - 1
    Engine::FontId defaultFont = 0;
    struct Fallback {
        std::filesystem::path file;
        int faceIndex = 0;
        Engine::FontId id = 0;  // loaded on first need
        bool tried = false;
    };
    std::vector<Fallback> fallbacks;
    bool defaultFontLogged = false;

    // Keyed by font, pixel size, layout size and wrap width (packed) followed by the text; the lookup
    // key is built in a reused buffer, so drawing a cached string allocates nothing.
    std::unordered_map<std::string, TextEntry> textCache;
    std::unordered_map<std::string, Engine::Vec2> measureCache;
    std::unordered_map<Font*, Shaping>
        fontShaping;  // what each open font is set to now  // same keys, without pixel size
    std::string keyBuffer;
    std::uint64_t frameNumber = 0;
    std::uint64_t rasterisations = 0;
    double textSeconds = 0.0;
    double frameTextSeconds = 0.0;  // in the frame being drawn
    // Adds the time from its making to its end to the text's time.
    struct TextTimer {
        explicit TextTimer(Graphics& graphics);
        ~TextTimer();
        TextTimer(const TextTimer&) = delete;
        TextTimer& operator=(const TextTimer&) = delete;
        Graphics& graphics;
        std::uint64_t began;
    };
    bool frameIncomplete = false;  // a string was put off: the frame must be drawn again
    std::uint64_t textsPutOff = 0;

    Letterbox letterbox;
    std::vector<ClipRect> clipStack;
    // The frame's opaque rectangles large enough to hide draws under them, clipped, in drawing order;
    // `order` is the command's index (from 1) above the quad's first index.
    struct Cover {
        ClipRect rect{};
        std::uint64_t order = 0;
    };
    std::vector<Cover> covers;
    std::uint64_t drawing = 0;      // the order of the draw being made
    std::uint64_t commandBase = 0;  // the order of the command being drawn
    std::vector<SDL_Rect> visibleParts;
    std::vector<ClipRect> coverClips;
    bool skipHidden = true;
    std::uint64_t hiddenSkipped = 0;
    std::vector<SDL_Vertex> vertexBuffer;  // kept between frames
    std::vector<int> indexBuffer;

    bool captureRequested = false;
    Image captured;
    Engine::DrawList shown;  // the list on screen now, valid while shownValid
    int shownWidth = 0;
    int shownHeight = 0;
    bool shownValid = false;
    bool lastPresented = false;
    std::uint64_t framesPresented = 0;
};

}  // namespace Sdl
