#include "achievements/operator.h"

#include <string>
#include <utility>

#include "engine/log.h"

namespace Achievement {

Operator::Operator(const OperatorModel* data, Property* watched) {
    if (!data) {
        Engine::Log::Warning("Trying to initialize an Achievement Operator with null data. Skipping...");
        return;
    }
    model = *data;
    if (!watched) {
        Engine::Log::Warning("Trying to initialize an Achievement Operator with a null property. Skipping...");
        return;
    }
    property = watched;
    currentValue = watched->Value();
    const std::string& e = model.expressionString;
    if (e != "=" && e != ">" && e != "<") {
        Engine::Log::Warning("Trying to initialize an Achievement Operator with an invalid expression string of " + e +
                             ". Skipping...");
        return;
    }
    valid = true;
    propertySubscription = watched->OnValueChanged.Subscribe([this](Property& p) { Evaluate(p.Value()); });
}

bool Operator::Satisfies(std::int32_t value) const {
    if (!valid) return false;
    const std::int32_t target = model.targetValue;
    switch (model.expressionString[0]) {
        case '=': return value >= target;
        case '>': return value > target;
        default: return value < target;
    }
}

void Operator::Evaluate(std::int32_t value) {
    currentValue = value;
    const bool satisfied = Satisfies(value);
    if (satisfied && !m_IsCompleted) {
        m_IsCompleted = true;
        OnOperatorDone.Emit(*this);
    } else if (!satisfied && m_IsCompleted) {
        m_IsCompleted = false;
        OnOperatorUndone.Emit(*this);
    }
}

void Operator::ResetCompletion() {
    m_IsCompleted = false;
    OnOperatorUndone.Emit(*this);
}

Engine::Subscription Operator::AddDoneCallback(Callback handler) {
    if (!handler) {
        Engine::Log::Warning("You are trying to set call back for this Operator ({ID}) as null, skipping...");
        return {};
    }
    if (model.isSoloUse && doneHandlers > 0) {
        Engine::Log::Warning("You are trying to set another call back for a Solo Operator ({ID}), skipping...");
        return {};
    }
    ++doneHandlers;
    return OnOperatorDone.Subscribe(std::move(handler));
}

Engine::Subscription Operator::AddUndoneCallback(Callback handler) {
    if (!handler) {
        Engine::Log::Warning("You are trying to set call back for this Operator ({ID}) as null, skipping...");
        return {};
    }
    return OnOperatorUndone.Subscribe(std::move(handler));
}

}  // namespace Achievement
