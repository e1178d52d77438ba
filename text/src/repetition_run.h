// A run of a string: a maximal repetition [begin, end) with smallest period
// `period` and end - begin >= 2 * period.
#pragma once

#include <cstddef>

namespace quintara::hangul {

struct RepetitionRun {
    std::size_t begin;
    std::size_t end;
    std::size_t period;
};

} // namespace quintara::hangul
