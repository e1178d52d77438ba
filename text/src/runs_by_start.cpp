// Sorting runs by start in place; see runs_by_start.h.
//
// Two steps. The runs go first to their block of 256 starts, by
// swaps within the list: each block's runs fill its part of the list from the front, and a run
// picked up from a place it does not belong is carried on to the next free place of its own block,
// so that each swap puts one run where it stays. Then each block's runs are sorted by the low bits
// of their start: a few by insertion, more by counting through a copy of that block alone. The
// second step can wait for each block until its runs are needed in order.
#include "runs_by_start.h"

#include "work_counts.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quintara::hangul {

namespace {

constexpr unsigned BLOCK_BITS = RUN_BLOCK_BITS;
constexpr std::uint32_t BLOCK_MASK = (std::uint32_t{1} << BLOCK_BITS) - 1;
// Blocks of up to this many runs are sorted by insertion, which costs less
// than clearing 256 counts.
constexpr std::size_t INSERTION_RUNS = 16;

// Sorts one block's runs; returns the steps taken: at most INSERTION_RUNS
// per run by insertion, and by counting 256 + 2 * size for a block of more
// than INSERTION_RUNS runs, under 18 per run.
template <typename Run>
std::size_t sort_block(Run* runs, std::size_t size, std::vector<Run>& scratch)
{
    if (size <= INSERTION_RUNS) {
        std::size_t moves = 0;
        for (std::size_t i = 1; i < size; ++i) {
            const Run run = runs[i];
            std::size_t j = i;
            for (; j > 0 && start_of(runs[j - 1]) > start_of(run); --j)
                runs[j] = runs[j - 1];
            runs[j] = run;
            moves += i - j;
        }
        return size + moves;
    }
    // On the stack, where the compiler sees that no run aliases a count.
    std::array<std::uint32_t, BLOCK_MASK + 1> counts{};
    scratch.assign(runs, runs + size);
    const Run* const copy = scratch.data();
    for (std::size_t i = 0; i < size; ++i)
        ++counts[start_of(copy[i]) & BLOCK_MASK];
    // Four at a time: the counts are a multiple of four, and the loop's own
    // steps would cost as much as the sums.
    static_assert(std::tuple_size_v<decltype(counts)> % 4 == 0);
    std::uint32_t sum = 0;
    for (std::size_t x = 0; x < counts.size(); x += 4) {
        const std::uint32_t a = counts[x];
        const std::uint32_t b = counts[x + 1];
        const std::uint32_t c = counts[x + 2];
        const std::uint32_t d = counts[x + 3];
        counts[x] = sum;
        counts[x + 1] = sum + a;
        counts[x + 2] = sum + a + b;
        counts[x + 3] = sum + a + b + c;
        sum += a + b + c + d;
    }
    for (std::size_t i = 0; i < size; ++i)
        runs[counts[start_of(copy[i]) & BLOCK_MASK]++] = copy[i];
    return counts.size() + 2 * size;
}

// Step one, and with `sort_blocks` step two for every block.
template <typename Run>
void sort_in_place(std::vector<Run>& runs, std::size_t length, RunsSortBuffers& buffers,
                   std::vector<Run>& scratch, bool sort_blocks)
{
    buffers.bounds.clear();
    if (runs.size() < 2)
        return;
    // Every start is below length, and there are fewer runs than code
    // units, so the bounds fit in 32 bits.
    const std::size_t blocks = (length >> BLOCK_BITS) + 1;
    std::vector<std::uint32_t>& bounds = buffers.bounds;
    bounds.assign(blocks + 1, 0);
    for (const Run& run : runs)
        ++bounds[(start_of(run) >> BLOCK_BITS) + 1];
    for (std::size_t b = 1; b <= blocks; ++b)
        bounds[b] += bounds[b - 1];
    std::vector<std::uint32_t>& next = buffers.next;
    next.assign(bounds.begin(), bounds.end() - 1);

    Run* const list = runs.data();
    std::uint32_t* const free_at = next.data();
    std::size_t steps = 2 * blocks + 2 * runs.size();
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::uint32_t begin = bounds[b];
        const std::uint32_t end = bounds[b + 1];
        // Block b's cursor is kept here, the others' in free_at; every
        // block before b is complete, so no run left in place belongs there.
        for (std::uint32_t at = free_at[b]; at < end; ++at) {
            std::size_t k = start_of(list[at]) >> BLOCK_BITS;
            if (k == b)
                continue;
            Run run = list[at];
            do {
                Run& slot = list[free_at[k]++];
                const Run held = slot;
                slot = run;
                run = held;
                k = start_of(run) >> BLOCK_BITS;
            } while (k != b);
            list[at] = run;
        }
        // Sorted while its runs are still in the cache.
        if (sort_blocks && end - begin > 1)
            steps += sort_block(list + begin, end - begin, scratch);
    }
    count_work(WorkStage::runs_sweep, steps);
}

} // namespace

void sort_runs_by_start(std::vector<RepetitionRun>& runs, std::size_t length,
                        RunsSortBuffers& buffers)
{
    sort_in_place(runs, length, buffers, buffers.block, true);
}

void sort_runs_by_start(std::vector<PackedRun>& runs, std::size_t length, RunsSortBuffers& buffers)
{
    sort_in_place(runs, length, buffers, buffers.packed_block, true);
}

void group_runs_by_block(std::vector<PackedRun>& runs, std::size_t length, RunsSortBuffers& buffers)
{
    sort_in_place(runs, length, buffers, buffers.packed_block, false);
}

void sort_runs_of_block(std::vector<PackedRun>& runs, std::size_t block, RunsSortBuffers& buffers)
{
    const std::uint32_t begin = buffers.bounds[block];
    const std::uint32_t end = buffers.bounds[block + 1];
    if (end - begin > 1)
        count_work(WorkStage::runs_sweep,
                   sort_block(runs.data() + begin, end - begin, buffers.packed_block));
}

} // namespace quintara::hangul
