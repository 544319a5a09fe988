#include "ui/label.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui/accessibility.h"
#include "ui/localization.h"
#include "ui/reference_font.h"

namespace Ui {
namespace {
constexpr float FIT_SLACK = 0.5f;  // measurement rounding

bool Fits(Engine::IGraphics& graphics, Engine::FontId font, std::string_view text, float size, Engine::Vec2 box,
          bool wrap) {
    const Engine::Vec2 measured = graphics.MeasureText(font, size, text, wrap ? box.x : 0.0f);
    return measured.x <= box.x + FIT_SLACK && measured.y <= box.y + FIT_SLACK;
}
// The longest start of `text` (whole letters, trailing spaces dropped) that fits `width` with an
// ellipsis after it; the ellipsis alone when not even one letter does.
std::string CutWithEllipsis(Engine::IGraphics& graphics, Engine::FontId font, float size, std::string_view text,
                            float width) {
    constexpr std::string_view ELLIPSIS = "\u2026";
    std::vector<std::size_t> ends;  // byte offsets after each letter
    for (std::size_t i = 0; i < text.size();) {
        std::size_t next = i + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        ends.push_back(next);
        i = next;
    }
    const auto candidate = [&](std::size_t letters) {
        std::string cut(text.substr(0, letters == 0 ? 0 : ends[letters - 1]));
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        return cut + std::string(ELLIPSIS);
    };
    std::size_t good = 0, bad = ends.size();  // letters known to fit / not to fit
    while (bad - good > 1) {
        const std::size_t mid = good + (bad - good) / 2;
        if (graphics.MeasureText(font, size, candidate(mid), 0.0f).x <= width + FIT_SLACK)
            good = mid;
        else
            bad = mid;
    }
    return candidate(good);
}
}  // namespace

float FitFontSize(Engine::IGraphics& graphics, Engine::FontId font, std::string_view text, float maxSize, float minSize,
                  Engine::Vec2 box, bool wrap) {
    if (maxSize <= minSize) return std::max(maxSize, minSize);
    const Engine::Vec2 full = graphics.MeasureText(font, maxSize, text, wrap ? box.x : 0.0f);
    if (full.x <= box.x + FIT_SLACK && full.y <= box.y + FIT_SLACK) return maxSize;
    const int lo = static_cast<int>(std::ceil(minSize));
    const int hi = static_cast<int>(std::ceil(maxSize)) - 1;
    if (hi < lo) return minSize;
    // Every size measured first costs its glyphs' loading, so few sizes are tried: text grows about in
    // proportion to its size, and the size the full measure scales to is tried first. From there the
    // sizes that fit and those that do not are bracketed in steps that double, then split in halves.
    const float scale = std::min(full.x > 0.0f ? box.x / full.x : 1.0f, full.y > 0.0f ? box.y / full.y : 1.0f);
    const int guess = std::clamp(static_cast<int>(std::floor(maxSize * scale)), lo, hi);
    int good = lo - 1;  // the largest size known to fit (lo - 1: none yet)
    int bad = hi + 1;   // the smallest size known not to fit (hi + 1: none yet)
    const auto fits = [&](int size) { return Fits(graphics, font, text, static_cast<float>(size), box, wrap); };
    if (fits(guess)) {
        good = guess;
        for (int step = 1; good + step < bad; step *= 2) {
            if (!fits(good + step)) {
                bad = good + step;
                break;
            }
            good += step;
        }
    } else {
        bad = guess;
        for (int step = 1; bad - step > good; step *= 2) {
            if (fits(bad - step)) {
                good = bad - step;
                break;
            }
            bad -= step;
        }
    }
    while (bad - good > 1) {
        const int mid = good + (bad - good) / 2;
        if (fits(mid))
            good = mid;
        else
            bad = mid;
    }
    return good < lo ? minSize : static_cast<float>(good);
}

float ScaledFontSize(Engine::IGraphics* graphics, Engine::FontId font, std::string_view text, float fontSize,
                     Engine::Vec2 box, bool wrap) {
    const float scaled = fontSize * Accessibility::TextScale();
    if (scaled <= fontSize) return fontSize;
    if (graphics == nullptr) return scaled;
    return FitFontSize(*graphics, font, text, scaled, fontSize, box, wrap);
}

void Label::SetText(std::string value) {
    key.clear();
    languageSubscription.Reset();
    text = std::move(value);
}

void Label::SetKey(std::string localizationKey) {
    key = std::move(localizationKey);
    languageSubscription.Reset();
    if (IsActiveAndEnabled()) Bind();
    Retext();
}

Engine::FontId Label::EffectiveFont() const {
    if (font != 0) return font;
    const auto* reference = ReferenceFont::TryInstance();
    return reference ? reference->Current() : 0;
}

void Label::Bind() {
    if (key.empty()) return;
    // The service is brought up here if need be, so a label shown before the table loads re-texts then.
    languageSubscription = Localization::Instance().languageChanged.Subscribe([this](const std::string&) { Retext(); });
}

void Label::Retext() {
    if (key.empty()) return;
    const auto* localization = Localization::TryInstance();
    text = localization ? localization->Get(key) : key;
}

void Label::OnEnable() {
    Bind();
    Retext();  // the language may have changed while the label was inactive
}

void Label::OnDisable() { languageSubscription.Reset(); }

bool Label::LayoutCached(const Engine::IGraphics* graphics, Engine::FontId usedFont, float textScale) const {
    return cache.valid && cache.graphics == graphics && cache.font == usedFont && cache.fontSize == fontSize &&
           cache.textScale == textScale && cache.minFontSize == minFontSize && cache.size == size &&
           cache.pivot == pivot && cache.align == align && cache.verticalAlign == verticalAlign && cache.wrap == wrap &&
           cache.shrinkToFit == shrinkToFit && cache.minFontShare == minFontShare && cache.ellipsis == ellipsis &&
           cache.text == text;
}

Label::Layout Label::ComputeLayout(Engine::IGraphics* graphics) const {
    const Engine::FontId usedFont = EffectiveFont();
    const float textScale = Accessibility::TextScale();
    if (LayoutCached(graphics, usedFont, textScale)) return cache.layout;
    cache = {graphics,    text,        usedFont,      fontSize,
             textScale,   minFontSize, minFontShare,  size,
             pivot,       align,       verticalAlign, wrap,
             shrinkToFit, ellipsis,    true,          MeasureLayout(graphics, usedFont, textScale)};
    return cache.layout;
}

Label::Layout Label::MeasureLayout(Engine::IGraphics* graphics, Engine::FontId f, float textScale) const {
    Layout layout;
    const Engine::Rect rect = LocalRect();
    const float scaledSize = fontSize * textScale;
    layout.fontSize = scaledSize;
    if (graphics == nullptr || text.empty()) {
        layout.textSize = {text.empty() ? 0.0f : rect.w, text.empty() ? 0.0f : scaledSize};
        layout.box = rect;
        return layout;
    }
    // The player's text size grows every label, but only as far as its box allows: a shrinking label
    // may go down to its minimum, any other never below the size it was designed with, so a larger
    // text size never pushes text out of a box it fitted.
    if (shrinkToFit) {
        // The share's floor gives way to minFontSize where the text would not fit at it, unless the
        // line may be cut instead.
        const float floor = std::min(scaledSize, std::max(minFontSize, scaledSize * minFontShare));
        layout.fontSize = FitFontSize(*graphics, f, text, scaledSize, floor, size, wrap);
        if (layout.fontSize <= floor && floor > minFontSize && !(ellipsis && !wrap) &&
            !Fits(*graphics, f, text, floor, size, wrap))
            layout.fontSize = FitFontSize(*graphics, f, text, floor, minFontSize, size, wrap);
    } else if (scaledSize > fontSize) {
        layout.fontSize = FitFontSize(*graphics, f, text, scaledSize, fontSize, size, wrap);
    }
    layout.textSize = graphics->MeasureText(f, layout.fontSize, text, wrap ? rect.w : 0.0f);
    if (ellipsis && !wrap && layout.textSize.x > rect.w + FIT_SLACK) {
        layout.shown = CutWithEllipsis(*graphics, f, layout.fontSize, text, rect.w);
        layout.textSize = graphics->MeasureText(f, layout.fontSize, layout.shown, 0.0f);
    }

    const float alignFactor = align == Engine::TextAlign::Left     ? 0.0f
                              : align == Engine::TextAlign::Center ? 0.5f
                                                                   : 1.0f;
    const float vFactor = verticalAlign == VerticalAlign::Top      ? 0.0f
                          : verticalAlign == VerticalAlign::Middle ? 0.5f
                                                                   : 1.0f;
    layout.box.y = rect.y + (rect.h - layout.textSize.y) * vFactor;
    layout.box.h = layout.textSize.y;
    if (wrap) {
        layout.box.x = rect.x;
        layout.box.w = rect.w;
    } else {
        // An unwrapped line is placed by its measured width (and a pixel of slack); it is drawn as a
        // line that never breaks, since a scaled label's box and its text do not grow alike.
        layout.box.x = rect.x + (rect.w - layout.textSize.x) * alignFactor;
        layout.box.w = layout.textSize.x + 1.0f;
    }
    return layout;
}

void Label::Draw(Engine::DrawContext& context) {
    if (text.empty()) return;
    const float alpha = context.Alpha();
    if (alpha <= 0.0f || color.a <= 0.0f) return;
    // Fading in while the frame has spent its time on text: a label not laid out yet waits for a later
    // frame, which its fade draws, so a screen's first frames lay its words out in slices.
    Engine::IGraphics* graphics = context.Graphics();
    if (color.a * alpha < 1.0f && graphics && graphics->TextTimeSpent() &&
        !LayoutCached(graphics, EffectiveFont(), Accessibility::TextScale()))
        return;
    const Layout layout = ComputeLayout(graphics);
    const Affine world = GetWorldTransform();
    const Engine::Camera& camera = context.GetCamera();
    const Engine::Vec2 a = camera.WorldToScreen(world.Apply({layout.box.x, layout.box.y}));
    const Engine::Vec2 b =
        camera.WorldToScreen(world.Apply({layout.box.x + layout.box.w, layout.box.y + layout.box.h}));
    const Engine::Rect screen{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    const float pixelsPerUnit = world.ApplyVector({0.0f, 1.0f}).Length() / camera.UnitsPerPixel();
    context.List().AddText(layout.shown.empty() ? text : layout.shown, screen, EffectiveFont(),
                           layout.fontSize * pixelsPerUnit, color.WithAlpha(color.a * alpha), align, wrap);
}

}  // namespace Ui
