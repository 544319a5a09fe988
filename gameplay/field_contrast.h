#pragma once
// The play field's high-contrast look, drawn instead of the theme's art while the player's
// high-contrast switch is on (Ui::Accessibility::HighContrast). Every kind of tile differs in shape or
// pattern, not in colour alone:
//   short tile       solid light fill with a dark gap around it
//   long tile        bold light frame with diagonal stripes and a solid head; the held part is solid
//   bonus tile       a diamond shape (a square on its point) with a dark centre
//   played tile      a thin hollow frame, no fill
//   wrong touch      red fill crossed by a bold light X inside a light frame
//   start tile       its colour with a bold light frame and its text, no glow
// The field behind the tiles is plain and dark with strong separators between the four columns
// (FieldContrastBackdrop).
//
// Sections: palette · shapes · FieldContrastBackdrop.

#include "engine/draw_context.h"
#include "engine/node.h"
#include "engine/types.h"

namespace Kesto::Orvane {

class InGameUIController;

namespace Contrast {

// ---- palette ------------------------------------------------------------------------------------
inline constexpr Engine::Color BACKDROP{0.02f, 0.02f, 0.03f, 1.0f};
inline constexpr Engine::Color SEPARATOR{0.80f, 0.80f, 0.80f, 1.0f};
inline constexpr Engine::Color TILE{0.97f, 0.97f, 0.97f, 1.0f};
inline constexpr Engine::Color HELD{1.0f, 0.84f, 0.0f, 1.0f};
inline constexpr Engine::Color BONUS{0.30f, 0.90f, 1.0f, 1.0f};
inline constexpr Engine::Color PLAYED{0.50f, 0.50f, 0.50f, 1.0f};
inline constexpr Engine::Color WRONG{0.85f, 0.05f, 0.05f, 1.0f};
inline constexpr Engine::Color MARK{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Engine::Color DARK{0.0f, 0.0f, 0.0f, 1.0f};

inline constexpr float GAP = 8.0f;    // dark gap around a tile, field units
inline constexpr float BOLD = 16.0f;  // frame of long tiles, the wrong-touch marker, the start tile
inline constexpr float THIN = 8.0f;   // frame of a played tile
inline constexpr float STRIPE_SPACING = 64.0f;
inline constexpr float STRIPE_WIDTH = 18.0f;
inline constexpr float CROSS_WIDTH = 30.0f;
inline constexpr float SEPARATOR_WIDTH = 10.0f;

// Whether the field draws this look now; whether flashes give way to calm forms now.
bool On();
bool Calm();

// ---- shapes -------------------------------------------------------------------------------------
// All in the current node's local space (the node's scale and the camera applied), multiplied by the
// node's alpha.

// A straight band of `width` from `from` to `to`.
void Band(Engine::DrawContext& context, Engine::Vec2 from, Engine::Vec2 to, float width, Engine::Color color);
// The outline of the rectangle at `origin` (its smallest corner) of `size`, `width` thick inside it.
void Frame(Engine::DrawContext& context, Engine::Vec2 origin, Engine::Vec2 size, float width, Engine::Color color);
// Stripes rising left to right at 45 degrees, clipped to the rectangle.
void Hatch(Engine::DrawContext& context, Engine::Vec2 origin, Engine::Vec2 size, float spacing, float width,
           Engine::Color color);
// A bold X from corner to corner of the rectangle.
void Cross(Engine::DrawContext& context, Engine::Vec2 origin, Engine::Vec2 size, float width, Engine::Color color);
// A square standing on its point, centred on `centre`, `radius` from the centre to each point.
void Diamond(Engine::DrawContext& context, Engine::Vec2 centre, float radius, Engine::Color color);

}  // namespace Contrast

// The plain dark field with its column separators, drawn below the tiles on the note layer while the
// high-contrast look is on. The play screen adds it beside the field's tiles.
class FieldContrastBackdrop final : public Engine::Component {
public:
    void Draw(Engine::DrawContext& context) override;
    InGameUIController* field = nullptr;  // not owned; the play screen's field, on the same scene
};

}  // namespace Kesto::Orvane
