#pragma once
// Labels: a line or block of text in the widget's rectangle, with alignment, wrapping, shrink-to-fit
// and an optional localisation key. A label with a key takes its text from Localization and re-texts
// itself whenever the language changes; setting a text directly drops the key.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/graphics.h"
#include "engine/signal.h"
#include "ui/widget.h"

namespace Ui {

enum class VerticalAlign : std::uint8_t { Top, Middle, Bottom };

// The largest font size in [minSize, maxSize] (whole pixels below maxSize) at which `text` fits in
// `box` (wrapped at box.x when `wrap`); minSize when nothing fits.
float FitFontSize(Engine::IGraphics& graphics, Engine::FontId font, std::string_view text, float maxSize, float minSize,
                  Engine::Vec2 box, bool wrap);

// The size at which text drawn outside a label (field texts drawn straight into the draw list) shows
// at the player's text size: `fontSize` grown by Accessibility::TextScale as far as `box` allows, never
// below `fontSize`; without graphics simply the grown size.
float ScaledFontSize(Engine::IGraphics* graphics, Engine::FontId font, std::string_view text, float fontSize,
                     Engine::Vec2 box, bool wrap = false);

class Label : public Widget {
public:
    Engine::Color color = Engine::Color::White();
    float fontSize = 40.0f;     // local units (reference-screen pixels at scale 1), at text size 100 %
    float minFontSize = 12.0f;  // lower bound of shrink-to-fit
    Engine::TextAlign align = Engine::TextAlign::Center;
    VerticalAlign verticalAlign = VerticalAlign::Middle;
    bool wrap = false;         // break lines at the widget's width
    bool shrinkToFit = false;  // lower the font size until the text fits the widget
    // With shrinkToFit, a floor that follows the player's text size: the font goes no lower than this
    // share of its grown size (0: minFontSize alone), so labels of one list keep about one size.
    float minFontShare = 0.0f;
    // An unwrapped line still too long at the smallest size allowed is cut and ends in an ellipsis,
    // rather than run past its box.
    bool ellipsis = false;
    Engine::FontId font = 0;  // 0: the reference font (ReferenceFont), so language fonts apply

    void SetText(std::string value);
    const std::string& Text() const { return text; }
    // Binds the label to a localisation key and shows its text at once.
    void SetKey(std::string localizationKey);
    const std::string& Key() const { return key; }

    // The font actually used (the reference font when `font` is 0).
    Engine::FontId EffectiveFont() const;

    struct Layout {
        float fontSize = 0.0f;  // after shrink-to-fit
        Engine::Vec2 textSize;  // measured, local units
        Engine::Rect box;       // where the text goes, local space
        std::string shown;      // the text as drawn when an ellipsis cut it, else empty
    };
    // Lays the text out as it will be drawn, at the player's text size (Accessibility::TextScale): the
    // font grows by that factor as far as the box allows (with shrinkToFit down to minFontSize, else
    // never below fontSize); a change of text size re-lays every label at its next draw. Without
    // graphics (logic-only worlds) the text fills the widget at the scaled font size.
    Layout ComputeLayout(Engine::IGraphics* graphics) const;

    void OnEnable() override;
    void OnDisable() override;
    void Draw(Engine::DrawContext& context) override;

private:
    void Bind();
    void Retext();
    Layout MeasureLayout(Engine::IGraphics* graphics, Engine::FontId usedFont, float textScale) const;
    // Whether the last layout was made from what the label is now.
    bool LayoutCached(const Engine::IGraphics* graphics, Engine::FontId usedFont, float textScale) const;
    // The last layout and what it was computed from; text is measured again only when one changes.
    struct LayoutCache {
        const Engine::IGraphics* graphics = nullptr;
        std::string text;
        Engine::FontId font = 0;
        float fontSize = 0.0f, textScale = 0.0f, minFontSize = 0.0f, minFontShare = 0.0f;
        Engine::Vec2 size, pivot;
        Engine::TextAlign align = Engine::TextAlign::Left;
        VerticalAlign verticalAlign = VerticalAlign::Top;
        bool wrap = false, shrinkToFit = false, ellipsis = false, valid = false;
        Layout layout;
    };
    mutable LayoutCache cache;
    std::string text;
    std::string key;
    Engine::Subscription languageSubscription;
};

}  // namespace Ui
