#pragma once
// A named integer counter that game code increases; every change is announced, also when the value
// stays the same.

#include <cstdint>
#include <memory>

#include "achievements/achievement_models.h"
#include "engine/signal.h"

namespace Achievement {

class Property {
public:
    explicit Property(std::shared_ptr<PropertyModel> model);

    const PropertyModel& Model() const { return *model; }
    const std::shared_ptr<PropertyModel>& SharedModel() const { return model; }
    const std::string& ID() const { return model->ID; }
    std::int32_t Value() const { return model->currentValue; }
    // Stores the value in the model and raises OnValueChanged.
    void SetValue(std::int32_t value);
    // Back to the initial value (announced like any change).
    void Reset();

    Engine::Signal<Property&> OnValueChanged;

private:
    std::shared_ptr<PropertyModel> model;
};

}  // namespace Achievement
