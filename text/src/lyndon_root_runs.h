// Runs from their Lyndon roots: the next smaller suffix of every position,
// in the alphabet's order and in its reverse, and one test per position.
// Linear in practice; see lyndon_root_runs.cpp for the method and its limit.
#pragma once

#include "repetition_run.h"
#include "work_budget.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace quintara::hangul {

class LyndonRootRuns {
public:
    // Appends the runs of `s` to `runs` and returns true; or, once the
    // extensions have cost more comparisons than `budget` allows, leaves
    // `runs` as it was and returns false. `s` is shorter than UINT32_MAX.
    // In 64 bits each (PackedRun) when `s` is shorter than
    // PACKED_UNITS_LIMIT.
    template <typename Run>
    bool find(std::u16string_view s, std::vector<Run>& runs, WorkBudget budget);

private:
    template <bool reversed, typename Run> void find_in_order(std::vector<Run>& runs);
    std::size_t extension(std::size_t i, std::size_t d, std::size_t known);
    std::size_t extension_back(std::size_t i, std::size_t d);

    // A link of the chain of next smaller suffixes: the next smaller suffix
    // of the position it stands for, and the extension the two share.
    struct ChainLink {
        std::uint32_t next;
        std::uint32_t shared;
    };
    // What is known of the matches s[x] == s[x + d] at one distance d: all
    // x in [forward_begin, forward_end_after - 1) match and
    // forward_end_after - 1 does not; all x in [backward_begin,
    // backward_end) match and backward_begin - 1 does not. The forward end
    // is kept plus one, so that all zero bits are the state before anything
    // is known: no box forward, and the empty box at 0 back.
    struct MatchBoxes {
        std::uint32_t forward_begin;
        std::uint32_t forward_end_after;
        std::uint32_t backward_begin;
        std::uint32_t backward_end;
    };
    struct FreeMemory {
        void operator()(void* memory) const { std::free(memory); }
    };
    void clear_boxes(std::size_t count);
    void reserve_chain(std::size_t count);

    std::u16string_view s_;
    WorkBudget budget_ = WorkBudget::unlimited(WorkStage::runs_finder);
    // The chain from the position last scanned: its next smaller suffix,
    // that one's, and so on, as a stack with the nearest on top. A
    // candidate passed over leaves the chain for good, so it is the only
    // part of the next smaller suffixes still read. Room for one link per
    // code unit, from malloc, of which only the pages the chain reaches
    // become resident.
    std::unique_ptr<ChainLink[], FreeMemory> chain_;
    std::size_t chain_capacity_ = 0;
    // One per distance, from zeroed memory: a long string's boxes come
    // straight from calloc, so that only the pages the distances in use
    // fall on become resident (the stretches' memory benchmark measures
    // it).
    std::unique_ptr<MatchBoxes[], FreeMemory> boxes_;
    std::size_t boxes_capacity_ = 0;
};

} // namespace quintara::hangul
