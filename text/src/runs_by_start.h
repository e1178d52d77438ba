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

// The blocks of starts the sort goes through first: 2^RUN_BLOCK_BITS each.
inline constexpr unsigned RUN_BLOCK_BITS = 8;

// The sort's own buffers, kept for the next list: two counts per 256 code
// units and the runs of one block. After a sort of more than one run,
// bounds[b] is where the runs of block b begin in the list, and
// bounds[b + 1] where they end.
struct RunsSortBuffers {
    std::vector<std::uint32_t> bounds;
    std::vector<std::uint32_t> next;
    std::vector<RepetitionRun> block;
    std::vector<PackedRun> packed_block;
};

// Sorts `runs`, the runs of a string of `length` code units, by start; runs
// with the same start are left in no particular order. Work: linear in the
// runs and in length / 256. A counting sort through a copy of the list costs
// fewer instructions, and is what a short string's runs take.
void sort_runs_by_start(std::vector<RepetitionRun>& runs, std::size_t length,
                        RunsSortBuffers& buffers);
void sort_runs_by_start(std::vector<PackedRun>& runs, std::size_t length, RunsSortBuffers& buffers);

// The sort in two halves, for a sweep that meets only some blocks with a
// position inside them: the runs grouped by block, the blocks in order but
// each block's runs in no particular order; then the runs of one block
// sorted, in place, once a position lies in it.
void group_runs_by_block(std::vector<PackedRun>& runs, std::size_t length,
                         RunsSortBuffers& buffers);
void sort_runs_of_block(std::vector<PackedRun>& runs, std::size_t block, RunsSortBuffers& buffers);

} // namespace quintara::hangul
