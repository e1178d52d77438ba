// The counting sort of a string's runs by start, which the sweep of the
// runs strategy needs; linear in the string's length and the runs.
#pragma once

#include "repetition_run.h"

#include <cstddef>
#include <vector>

namespace quintara::hangul {

// Writes `runs`, each starting before `length`, to `sorted` in increasing
// order of start, runs of one start in the order given. `starts` is the
// sort's buffer of length + 1 counts: an Index narrower than std::size_t
// halves it, and must hold runs.size().
template <typename Index>
void sort_runs_by_start(const std::vector<RepetitionRun>& runs, std::size_t length,
                        std::vector<Index>& starts, std::vector<RepetitionRun>& sorted)
{
    starts.assign(length + 1, 0);
    for (const RepetitionRun& run : runs)
        ++starts[run.begin + 1];
    for (std::size_t x = 1; x <= length; ++x)
        starts[x] += starts[x - 1];
    sorted.resize(runs.size());
    for (const RepetitionRun& run : runs)
        sorted[starts[run.begin]++] = run;
}

} // namespace quintara::hangul
