// Runs from their Lyndon roots: the next smaller suffix of every position,
// in the alphabet's order and in its reverse, and one test per position.
// Linear in practice; see lyndon_root_runs.cpp for the method and its limit.
#pragma once

#include "repetition_run.h"
#include "work_budget.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quintara::hangul {

class LyndonRootRuns {
public:
    // Appends the runs of `s` to `runs` and returns true; or, once the
    // extensions have cost more comparisons than `budget` allows, leaves
    // `runs` as it was and returns false. `s` is shorter than UINT32_MAX.
    bool find(std::u16string_view s, std::vector<RepetitionRun>& runs, WorkBudget budget);

private:
    template <bool reversed> void find_in_order(std::vector<RepetitionRun>& runs);
    std::size_t extension(std::size_t i, std::size_t d, std::size_t known);
    std::size_t extension_back(std::size_t i, std::size_t d);

    // The next smaller suffix of a position, and the extension it shares
    // with it.
    struct NextSmaller {
        std::uint32_t at;
        std::uint32_t shared;
    };
    // What is known of the matches s[x] == s[x + d] at one distance d: all
    // x in [forward_begin, forward_end) match and forward_end does not;
    // all x in [backward_begin, backward_end) match and backward_begin - 1
    // does not.
    struct MatchBoxes {
        std::uint32_t forward_begin;
        std::uint32_t forward_end;
        std::uint32_t backward_begin;
        std::uint32_t backward_end;
    };

    std::u16string_view s_;
    WorkBudget budget_ = WorkBudget::unlimited(WorkStage::runs_finder);
    std::vector<NextSmaller> next_smaller_;
    std::vector<MatchBoxes> boxes_;
};

} // namespace quintara::hangul
