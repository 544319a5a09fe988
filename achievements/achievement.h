#pragma once
// One achievement: unlocks when every one of its conditions (operators) holds at the same time. An
// achievement whose conditions cannot all be built keeps no logic and never unlocks.

#include <memory>
#include <vector>

#include "achievements/achievement_models.h"
#include "achievements/operator.h"
#include "engine/signal.h"

namespace Achievement {

class AchievementManager;

class Achievement {
public:
    // Builds (or reuses) an operator of `manager` for every condition of `model`.
    Achievement(std::shared_ptr<AchievementModel> model, AchievementManager& manager);

    AchievementModel& Model() const { return *model; }
    const std::shared_ptr<AchievementModel>& SharedModel() const { return model; }
    const std::string& ID() const { return model->ID; }
    bool HasLogic() const { return hasLogic; }
    // The operators of the conditions, in condition order (empty without logic).
    const std::vector<Operator*>& Operators() const { return operators; }

    // Counts the completed operators; with all of them completed marks the model unlocked and raises
    // OnAchievementCompleted (again on every later done while all hold).
    void TryUnlockAchievement();
    // Share 1/n per condition: whole for a completed operator, else scaled by its value over its target.
    // Not clamped; a condition with target 0 that is not completed adds nothing.
    float GetCurrentProgress() const;

    Engine::Signal<Achievement&> OnAchievementCompleted;

private:
    std::shared_ptr<AchievementModel> model;
    std::vector<Operator*> operators;
    std::vector<Engine::Subscription> subscriptions;
    int m_TotalOperator = 0;
    int m_OperatorCompleted = 0;
    bool hasLogic = false;
};

}  // namespace Achievement
