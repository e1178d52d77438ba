// Sorting runs by start in place; see runs_by_start.h.
//
// Two steps. The runs go first to their block of 256 starts, by
// swaps within the list: each block's runs fill its part of the list from the front, and a run
// picked up from a place it does not belong is carried on to the next free place of its own block,
// so that each swap puts one run where it stays. Then each block's runs are sorted by the low bits
// of their start: a few by insertion, more by counting through a copy of that block alone.
#include "runs_by_start.h"

#include "work_counts.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quintara::hangul {

namespace {

constexpr unsigned BLOCK_BITS = 8;
constexpr std::uint32_t BLOCK_MASK = (std::uint32_t{1} << BLOCK_BITS) - 1;
// Blocks of up to this many runs are sorted by insertion, which costs less
// than clearing 257 counts.
constexpr std::size_t INSERTION_RUNS = 16;

// Sorts one block's runs; returns the steps taken, at most INSERTION_RUNS
// or 257 / INSERTION_RUNS + 2 per run.
std::size_t sort_block(RepetitionRun* runs, std::size_t size, RunsSortBuffers& buffers)
{
    if (size <= INSERTION_RUNS) {
        std::size_t moves = 0;
        for (std::size_t i = 1; i < size; ++i) {
            const RepetitionRun run = runs[i];
            std::size_t j = i;
            for (; j > 0 && runs[j - 1].begin > run.begin; --j)
                runs[j] = runs[j - 1];
            runs[j] = run;
            moves += i - j;
        }
        return size + moves;
    }
    // On the stack, where the compiler sees that no run aliases a count.
    std::array<std::uint32_t, BLOCK_MASK + 2> counts{};
    buffers.block.assign(runs, runs + size);
    const RepetitionRun* const copy = buffers.block.data();
    for (std::size_t i = 0; i < size; ++i)
        ++counts[(copy[i].begin & BLOCK_MASK) + 1];
    for (std::size_t x = 1; x < counts.size(); ++x)
        counts[x] += counts[x - 1];
    for (std::size_t i = 0; i < size; ++i)
        runs[counts[copy[i].begin & BLOCK_MASK]++] = copy[i];
    return counts.size() + 2 * size;
}

} // namespace

void sort_runs_by_start(std::vector<RepetitionRun>& runs, std::size_t length,
                        RunsSortBuffers& buffers)
{
    if (runs.size() < 2)
        return;
    // Every start is below length, and there are fewer runs than code
    // units, so the bounds fit in 32 bits.
    const std::size_t blocks = (length >> BLOCK_BITS) + 1;
    std::vector<std::uint32_t>& bounds = buffers.bounds;
    bounds.assign(blocks + 1, 0);
    for (const RepetitionRun& run : runs)
        ++bounds[(run.begin >> BLOCK_BITS) + 1];
    for (std::size_t b = 1; b <= blocks; ++b)
        bounds[b] += bounds[b - 1];
    std::vector<std::uint32_t>& next = buffers.next;
    next.assign(bounds.begin(), bounds.end() - 1);

    RepetitionRun* const list = runs.data();
    std::uint32_t* const free_at = next.data();
    std::size_t steps = 2 * blocks + 2 * runs.size();
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::uint32_t begin = bounds[b];
        const std::uint32_t end = bounds[b + 1];
        // Block b's cursor is kept here, the others' in free_at; every
        // block before b is complete, so no run left in place belongs there.
        for (std::uint32_t at = free_at[b]; at < end; ++at) {
            std::size_t k = list[at].begin >> BLOCK_BITS;
            if (k == b)
                continue;
            RepetitionRun run = list[at];
            do {
                RepetitionRun& slot = list[free_at[k]++];
                const RepetitionRun held = slot;
                slot = run;
                run = held;
                k = run.begin >> BLOCK_BITS;
            } while (k != b);
            list[at] = run;
        }
        // Sorted while its runs are still in the cache.
        if (end - begin > 1)
            steps += sort_block(list + begin, end - begin, buffers);
    }
    count_work(WorkStage::runs_sweep, steps);
}

} // namespace quintara::hangul
