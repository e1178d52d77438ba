// A budget of character comparisons, for work that is cheap on ordinary text
// and costly on repetitive text: the direct scan of a long stretch (the scan
// turns to the runs once it is spent), the extensions of the runs from
// Lyndon roots (the runs finder turns to Main-Lorentz) and Main-Lorentz's
// direct attempt at a crossing (it turns to the Z-functions).
#pragma once

#include "work_counts.h"

#include <cstddef>
#include <cstdint>

namespace quintara::hangul {

class WorkBudget {
public:
    // A budget of `allowance` comparisons, whose work is also counted, in
    // the counted build, as the work of `stage`.
    WorkBudget(std::size_t allowance, WorkStage stage)
        : left_(allowance)
        , stage_(stage)
    {
    }
    static WorkBudget unlimited(WorkStage stage) { return WorkBudget(SIZE_MAX, stage); }

    // Records `work` comparisons; the budget is spent once they exceed
    // what was left. Work is recorded after it is done, so an answer worked
    // out while the budget lasted is whole and can be trusted.
    void charge(std::size_t work)
    {
        count_work(stage_, work);
        if (work > left_) {
            left_ = 0;
            spent_ = true;
        } else {
            left_ -= work;
        }
    }

    bool spent() const { return spent_; }

private:
    std::size_t left_;
    WorkStage stage_;
    bool spent_ = false;
};

} // namespace quintara::hangul
