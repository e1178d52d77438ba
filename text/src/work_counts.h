// Counts of the scan's elementary steps, stage by stage: code units read,
// comparisons made and positions visited. They exist only in the counted
// build of the engine (HANGUL_COUNT_WORK), which the test that bounds the
// scan's work links; in every other build count_work() is an empty inline
// function and costs nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quintara::hangul {

// The stages, in the terms of the scan's glossary (hangul_repeat_scan.cpp).
enum class WorkStage : std::size_t {
    prefilter,   // candidate flags, by vector code and by the exact rule
    stretches,   // finding stretches and their starts, decoding them
    literal,     // the literal strategy
    direct,      // the direct scan
    chains,      // roots and leads of chained stretches, chain totals
    runs_finder, // runs from Lyndon roots and from Main-Lorentz
    runs_sweep,  // the runs strategy's sweep and its Z-function
    second_pass, // gathering, assembling and mapping the result's stretches
    release,     // handing on the kept spans
};

inline constexpr std::size_t WORK_STAGES = 9;

struct WorkCounts {
    std::array<std::uint64_t, WORK_STAGES> steps{};

    std::uint64_t total() const
    {
        std::uint64_t sum = 0;
        for (const std::uint64_t s : steps)
            sum += s;
        return sum;
    }
};

#if defined(HANGUL_COUNT_WORK)
// This thread's counts since it started or since the caller last reset them.
inline thread_local WorkCounts work_counts;

inline void count_work(WorkStage stage, std::uint64_t steps)
{
    work_counts.steps[static_cast<std::size_t>(stage)] += steps;
}
#else
inline void count_work(WorkStage, std::uint64_t) {}
#endif

} // namespace quintara::hangul
