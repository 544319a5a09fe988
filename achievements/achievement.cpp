#include "achievements/achievement.h"

#include <algorithm>
#include <utility>

#include "achievements/achievement_manager.h"
#include "engine/log.h"

namespace Achievement {

Achievement::Achievement(std::shared_ptr<AchievementModel> achievementModel, AchievementManager& manager)
    : model(std::move(achievementModel)) {
    m_TotalOperator = static_cast<int>(model->listConditions.size());
    bool complete = true;
    for (OperatorModel& condition : model->listConditions) {
        Operator* op = manager.AddOperator(condition);
        if (!op) {
            complete = false;
            break;
        }
        operators.push_back(op);
    }
    if (!complete) {
        Engine::Log::Warning("Can NOT find suitable operator, creating Achievement failed for " + model->ID);
        operators.clear();
        return;
    }
    hasLogic = true;
    std::vector<Operator*> connected;
    for (Operator* op : operators) {
        if (std::find(connected.begin(), connected.end(), op) != connected.end()) continue;
        connected.push_back(op);
        if (Engine::Subscription s = op->AddDoneCallback([this](Operator&) { TryUnlockAchievement(); }); s.IsActive())
            subscriptions.push_back(std::move(s));
        if (Engine::Subscription s = op->AddUndoneCallback([](Operator&) {}); s.IsActive())
            subscriptions.push_back(std::move(s));
    }
}

void Achievement::TryUnlockAchievement() {
    if (!hasLogic) return;
    m_OperatorCompleted = static_cast<int>(
        std::count_if(operators.begin(), operators.end(), [](const Operator* op) { return op->IsCompleted(); }));
    if (m_OperatorCompleted != m_TotalOperator) return;
    model->isUnlocked = true;
    OnAchievementCompleted.Emit(*this);
}

float Achievement::GetCurrentProgress() const {
    if (m_TotalOperator == 0) return 0.0f;
    const float share = 1.0f / static_cast<float>(m_TotalOperator);
    float progress = 0.0f;
    for (const Operator* op : operators) {
        if (op->IsCompleted()) {
            progress += share;
        } else if (const std::int32_t target = op->Model().targetValue; target != 0) {
            progress += share * (static_cast<float>(op->CurrentValue()) / static_cast<float>(target));
        }
    }
    return progress;
}

}  // namespace Achievement
