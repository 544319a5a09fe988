#pragma once
// Right-to-left languages: which languages are written right to left, and a component that lays a
// row out mirrored while one of them is in force, as players of those languages read a screen: what
// stands first (an icon, a caption) on the right, what follows (a switch, a value) on the left.

#include <string_view>

#include "engine/node.h"
#include "engine/signal.h"

namespace Ui {

// Whether `language` (a localisation language name, letter case ignored) is written right to left.
bool IsRightToLeftLanguage(std::string_view language);
// Whether the language in force is written right to left (false when no localisation is up).
bool RightToLeft();

// Put on a node whose children are placed about its centre (a row, a card): while the language in
// force is written right to left, every child's x position changes sign and its widgets' horizontal
// pivots turn about their middle (so a widget hung from its left edge hangs from its right), left- and
// right-aligned labels on the children swap their alignment, bars on them filled along the row fill
// from the other end, and a Grid on the node fills its rows from the right.
// Follows every change of language while enabled, and when enabled again.
class MirrorForRightToLeft : public Engine::Component {
public:
    bool Mirrored() const { return mirrored; }

    void OnEnable() override;
    void OnDisable() override;

private:
    void Apply();
    bool mirrored = false;
    Engine::Subscription languageSubscription;
};

}  // namespace Ui
