// The runs finder: the runs from their Lyndon roots, and from Main-Lorentz
// where the first search's extensions cost more than their budget.
#include "repetition_runs.h"

#include "lyndon_root_runs.h"
#include "main_lorentz_runs.h"
#include "work_budget.h"

#include <cstdint>

namespace quintara::hangul {

RunFinder::RunFinder(std::size_t lyndon_budget)
    : lyndon_budget_(lyndon_budget)
{
}

RunFinder::~RunFinder() = default;

void RunFinder::find(std::u16string_view s, std::vector<RepetitionRun>& runs)
{
    if (s.size() < 2)
        return;
    // The Lyndon-root search keeps its positions in 32 bits.
    if (lyndon_budget_ > 0 && s.size() < UINT32_MAX) {
        if (!lyndon_)
            lyndon_ = std::make_unique<LyndonRootRuns>();
        const WorkBudget budget = lyndon_budget_ > SIZE_MAX / s.size()
                                      ? WorkBudget::unlimited()
                                      : WorkBudget(lyndon_budget_ * s.size());
        if (lyndon_->find(s, runs, budget))
            return;
    }
    if (!main_lorentz_)
        main_lorentz_ = std::make_unique<MainLorentzRuns>();
    main_lorentz_->find(s, runs);
}

} // namespace quintara::hangul
