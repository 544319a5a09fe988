#include "ui/labels_at_one_size.h"

#include <algorithm>

#include "engine/world.h"
#include "ui/accessibility.h"
#include "ui/label.h"
#include "ui/reference_font.h"

namespace Ui {

void LabelsAtOneSize::LateUpdate(float /*deltaTime*/) {
    Engine::IGraphics* graphics = GetWorld().Graphics();
    const ReferenceFont* reference = ReferenceFont::TryInstance();
    const float scale = Accessibility::TextScale();
    std::string key = std::to_string(reference ? reference->Current() : 0) + "|" + std::to_string(scale);
    for (const Label* label : labels) key += "|" + label->Text();
    if (graphics == nullptr || key == laidOut) return;
    laidOut = std::move(key);
    float shared = fontSize * scale;
    for (Label* label : labels) {
        label->fontSize = fontSize;
        if (!label->Text().empty()) shared = std::min(shared, label->ComputeLayout(graphics).fontSize);
    }
    for (Label* label : labels) label->fontSize = shared / scale;
}

}  // namespace Ui
