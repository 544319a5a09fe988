#pragma once
// One comparison of a property with a target value. The operator re-evaluates on every change of its
// property and announces the moments it becomes satisfied (done) and stops being satisfied (undone).
// Expressions: "=" holds once the value has reached the target (value >= target), ">" when the value is
// greater, "<" when it is smaller. An operator that could not be set up (no property, unknown
// expression) never evaluates and so never completes.

#include <cstdint>
#include <functional>

#include "achievements/achievement_models.h"
#include "achievements/property.h"
#include "engine/signal.h"

namespace Achievement {

class Operator {
public:
    using Callback = std::function<void(Operator&)>;

    // `data` and `property` may be null: the operator logs why and stays inert.
    Operator(const OperatorModel* data, Property* property);

    const OperatorModel& Model() const { return model; }
    const std::string& ID() const { return model.ID; }
    Property* WatchedProperty() const { return property; }
    bool IsValid() const { return valid; }
    bool IsCompleted() const { return m_IsCompleted; }
    // The property's value at the last evaluation.
    std::int32_t CurrentValue() const { return currentValue; }

    // Whether `value` satisfies the comparison.
    bool Satisfies(std::int32_t value) const;
    void Evaluate(std::int32_t value);
    // Marks the operator not completed, announcing undone.
    void ResetCompletion();

    // Handlers for done / undone. An empty handler, or a second done handler on a solo operator, is
    // refused with a log line and answers an inactive subscription.
    [[nodiscard]] Engine::Subscription AddDoneCallback(Callback handler);
    [[nodiscard]] Engine::Subscription AddUndoneCallback(Callback handler);

private:
    OperatorModel model;
    Property* property = nullptr;
    std::int32_t currentValue = 0;
    bool m_IsCompleted = false;
    bool valid = false;
    int doneHandlers = 0;
    Engine::Signal<Operator&> OnOperatorDone;
    Engine::Signal<Operator&> OnOperatorUndone;
    Engine::Subscription propertySubscription;
};

}  // namespace Achievement
