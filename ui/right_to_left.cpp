#include "ui/right_to_left.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "ui/label.h"
#include "ui/layout_group.h"
#include "ui/localization.h"
#include "ui/panel.h"
#include "ui/sprite.h"

namespace Ui {
namespace {

// A bar filled along the row fills from its other end.
void MirrorFill(SpriteLook& look) {
    if (look.fillMethod != FillMethod::Horizontal) return;
    if (look.fillOrigin == FillOrigin::Left)
        look.fillOrigin = FillOrigin::Right;
    else if (look.fillOrigin == FillOrigin::Right)
        look.fillOrigin = FillOrigin::Left;
}

}  // namespace

bool IsRightToLeftLanguage(std::string_view language) {
    static constexpr std::string_view RIGHT_TO_LEFT[] = {"arabic", "hebrew", "persian", "farsi", "urdu"};
    std::string lower(language);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(std::begin(RIGHT_TO_LEFT), std::end(RIGHT_TO_LEFT), lower) != std::end(RIGHT_TO_LEFT);
}

bool RightToLeft() {
    const Localization* localization = Localization::TryInstance();
    return localization && IsRightToLeftLanguage(localization->Language());
}

void MirrorForRightToLeft::OnEnable() {
    languageSubscription = Localization::Instance().languageChanged.Subscribe([this](const std::string&) { Apply(); });
    Apply();
}

void MirrorForRightToLeft::OnDisable() { languageSubscription.Reset(); }

void MirrorForRightToLeft::Apply() {
    const bool want = RightToLeft();
    if (want == mirrored) return;
    mirrored = want;
    Engine::Node& node = GetNode();
    for (const auto& child : node.Children()) {
        child->transform.position.x = -child->transform.position.x;
        for (const auto& component : child->Components()) {
            // A widget hung from one side (a left pivot) hangs from the other.
            if (auto* widget = dynamic_cast<Widget*>(component.get())) widget->pivot.x = 1.0f - widget->pivot.x;
            if (auto* label = dynamic_cast<Label*>(component.get())) {
                if (label->align == Engine::TextAlign::Left)
                    label->align = Engine::TextAlign::Right;
                else if (label->align == Engine::TextAlign::Right)
                    label->align = Engine::TextAlign::Left;
            } else if (auto* sprite = dynamic_cast<Sprite*>(component.get())) {
                MirrorFill(sprite->look);
            } else if (auto* bar = dynamic_cast<ProgressBar*>(component.get())) {
                MirrorFill(bar->foreground);
            }
        }
    }
    if (Grid* grid = node.GetComponent<Grid>()) {
        grid->rightToLeft = mirrored;
        grid->Reposition();
    }
}

}  // namespace Ui
