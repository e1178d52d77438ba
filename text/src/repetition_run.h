// A run of a string: a maximal repetition [begin, end) with smallest period
// `period` and end - begin >= 2 * period. The runs finders report them in 32
// bits, for strings of fewer than RUN_UNITS_LIMIT code units (RunFinder
// checks it), which is half the room a run held in machine words takes on a
// stretch of a million syllables with a run at nearly every position. A run
// of a stretch of any length, as the windowed sweep holds it, is a
// StretchRun.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quintara::hangul {

inline constexpr std::size_t RUN_UNITS_LIMIT = UINT32_MAX;

struct RepetitionRun {
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t period;
};

struct StretchRun {
    std::size_t begin;
    std::size_t end;
    std::size_t period;
};

} // namespace quintara::hangul
