#pragma once
// A group of labels written at one size: the largest at which each of them fits its box (a long one
// wrapping where it may), so no label of the group stands out smaller than the others. Laid out again
// whenever the font, the text size or a text changes.

#include <string>
#include <vector>

#include "engine/node.h"

namespace Ui {

class Label;

class LabelsAtOneSize final : public Engine::Component {
public:
    std::vector<Label*> labels;
    float fontSize = 0.0f;  // the labels' size at 100 %

    void LateUpdate(float deltaTime) override;

private:
    std::string laidOut;
};

}  // namespace Ui
