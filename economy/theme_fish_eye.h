#pragma once
// The size effect of one carousel item: the nearer the item is to the carousel's centre, the wider it
// is (cellWidth at the centre, cellWidth - cellWidth * downScale one cell away and beyond); and what an
// item does when a centring move of the carousel ends.

#include "engine/node.h"

class ThemeCarousel;
class ThemeItemView;

// The item width at `pos` units from the centre, rounded to the nearest integer with halves to even.
float FishEyeWidth(float pos, float cellWidth, float downScale);

class ThemeFishEyeView final : public Engine::Component {
public:
    Engine::NodeId myPanel;   // the carousel's scroll view
    Engine::NodeId myWidget;  // the item's widget (resized)
    Engine::NodeId myTrans;   // the item's node (its x along the strip)
    float cellWidth = 270.0f;
    float downScale = 0.1f;
    float pos = 0.0f;  // the item's distance from the centre, signed
    float dist = 0.0f;
    ThemeCarousel* center = nullptr;
    ThemeItemView* themeItemView = nullptr;
    bool isSelected = false;  // the first centring after being shown was handled

    void OnEnable() override;
    void LateUpdate(float deltaTime) override;

    // Centres the carousel on this item.
    void RecenterItemView();
    // Called by the carousel for every item when a centring move ends.
    void OnFinishCenter();
    // Recomputes pos, dist and the width now.
    void UpdateSize();
};
