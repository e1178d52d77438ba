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

inline constexpr unsigned PACKED_FIELD_BITS = 21;
inline constexpr std::size_t PACKED_UNITS_LIMIT = std::size_t{1} << PACKED_FIELD_BITS;

// Start, end and period of a run of a string shorter than
// PACKED_UNITS_LIMIT, 21 bits each, the start highest: the words are in
// the order of their starts.
struct PackedRun {
    std::uint64_t bits;
};

inline PackedRun packed(std::uint64_t begin, std::uint64_t end, std::uint64_t period)
{
    return {.bits = begin << (2 * PACKED_FIELD_BITS) | end << PACKED_FIELD_BITS | period};
}

inline std::uint32_t start_of(const RepetitionRun& run)
{
    return run.begin;
}
inline std::uint32_t end_of(const RepetitionRun& run)
{
    return run.end;
}
inline std::uint32_t period_of(const RepetitionRun& run)
{
    return run.period;
}

inline constexpr std::uint64_t PACKED_FIELD_MASK = PACKED_UNITS_LIMIT - 1;
inline std::uint32_t start_of(PackedRun run)
{
    return static_cast<std::uint32_t>(run.bits >> (2 * PACKED_FIELD_BITS));
}
inline std::uint32_t end_of(PackedRun run)
{
    return static_cast<std::uint32_t>(run.bits >> PACKED_FIELD_BITS & PACKED_FIELD_MASK);
}
inline std::uint32_t period_of(PackedRun run)
{
    return static_cast<std::uint32_t>(run.bits & PACKED_FIELD_MASK);
}

struct StretchRun {
    std::size_t begin;
    std::size_t end;
    std::size_t period;
};

inline std::size_t start_of(const StretchRun& run)
{
    return run.begin;
}
inline std::size_t end_of(const StretchRun& run)
{
    return run.end;
}
inline std::size_t period_of(const StretchRun& run)
{
    return run.period;
}

} // namespace quintara::hangul
