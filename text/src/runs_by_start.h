// Sorting a string's runs by start where they lie, for the sweep of the runs
// strategy: a long stretch's runs are its largest buffer, so the sort moves
// them within their own list instead of into a copy, and what it holds
// beside them is a few bytes per block of starts.
#pragma once

#include "repetition_run.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quintara::hangul {

// The sort's own buffers, kept for the next list: two counts per 256 code
// units and the runs of one block.
struct RunsSortBuffers {
    std::vector<std::uint32_t> bounds;
    std::vector<std::uint32_t> next;
    std::vector<RepetitionRun> block;
};

// Sorts `runs`, the runs of a string of `length` code units, by start; runs
// with the same start are left in no particular order. Work: linear in the
// runs and in length / 256. A counting sort through a copy of the list costs
// fewer instructions, and is what a short string's runs take.
void sort_runs_by_start(std::vector<RepetitionRun>& runs, std::size_t length,
                        RunsSortBuffers& buffers);

} // namespace quintara::hangul
