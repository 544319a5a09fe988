#pragma once
// What the result screen shows of the run that has just ended beside its totals: how its correct
// touches were judged. The play screen fills it when the run ends for good; main thread only.

#include "engine/service.h"
#include "gameplay/run_summary.h"

namespace Kesto::Orvane {

class RunOutcome final : public Engine::Service<RunOutcome> {
public:
    JudgementCounts judgements;
};

}  // namespace Kesto::Orvane
